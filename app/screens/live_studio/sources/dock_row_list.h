#pragma once
// The sources dock's list of media or text rows: one DockRow per row, 4 px above and
// below, scrolled at the desk's shared dock offset. A row's handle starts a drag of the
// row under this program's own MIME type; a drop is taken only from this very list, and
// the dock decides what the move does.

#include "app/screens/live_studio/sources/sources_dock_rows.h"

#include <QScrollArea>

#include <functional>
#include <vector>

class DockRow;
class QVBoxLayout;

class DockRowList : public QScrollArea {
    Q_OBJECT
public:
    static constexpr const char* kMime = "application/x-live-desk-dock-row";


    DockRowList(std::vector<SourcesDockRow> rows, const std::vector<bool>& selected, bool editable,
                QWidget* parent = nullptr);

    const std::vector<SourcesDockRow>& rows() const { return rows_; }
    DockRow* rowWidget(int index) const;
    // The drop gap (0 .. rows) under a point of the viewport.
    int gapAt(int viewportY) const;

    std::function<void(const SourcesDockRow&, Qt::KeyboardModifiers)> onPick;
    std::function<void(const SourcesDockRow&)> onRemove;
    // A drop of row `from` at gap `to` (the dragged row counted).
    std::function<void(int from, int to)> onMove;
    // The scroll offset moved (the dock keeps it for the next list).
    std::function<void(int offset)> onScrolled;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void startDrag(int index);
    bool ours(const QDropEvent* event) const;

    std::vector<SourcesDockRow> rows_;
    std::vector<DockRow*> widgets_;
};
