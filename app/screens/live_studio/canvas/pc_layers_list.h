#pragma once
// The layers list of the desk's sources dock: a scrolling column of row views, 4 px of
// space above and below, rebuilt in place from the layers model on every change of the
// studio (rows are kept by their id, so a row's fade and a pressed button survive). Rows
// are dragged only by their handle: the handle starts a drag of its own type, and only
// a drag from this very list is taken; the drop reorders the scene while the list is
// editable and is ignored otherwise.

#include "app/screens/live_studio/canvas/live_pc_layers.h"

#include <QEvent>
#include <QHash>
#include <QScrollArea>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class LiveScene;
class LiveStudio;
class PcLayerRowView;
class PcLayout;
class QFrame;
class QMimeData;
class QVBoxLayout;

class PcLayersList : public QScrollArea {
public:
    static constexpr int kRowHeight = PcLayers::kRowHeight;
    static constexpr int kPad = PcLayers::kListPad;
    static constexpr const char* kMime = "application/x-live-layer-row";

    // The list of scene `sceneId` (none: the edited scene, else the desk's).
    explicit PcLayersList(PcLayout& layout, QString sceneId = QString(), QWidget* parent = nullptr);
    // Fills the sources dock's Layers tab with the list.
    static void install(LiveStudio& screen);

    void refresh();
    const std::vector<PcLayerRow>& rows() const { return rows_; }
    bool editable() const { return editable_; }
    PcLayerRowView* rowView(const QString& id) const { return views_.value(id); }

    // The drag's data for row `id`: the id and this list's token.
    QMimeData* dragData(const QString& id) const;
    // A drag entering, moving over or dropped on the list at `y` of its content; true
    // when it is taken. `fromThisProgram`: the drag started in this process.
    bool dropAt(QEvent::Type type, const QMimeData* mime, double y, bool fromThisProgram);
    // Starts the drag of a row; tests answer it (the real one runs a QDrag).
    std::function<void(PcLayersList& list, const QString& id)> runDrag;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    LiveScene* shownScene();
    void wire(PcLayerRowView* view);
    void startDrag(const QString& id);
    const PcLayerRow* rowById(const QString& id) const;
    void showGap(std::optional<int> gap);

    PcLayout& layout_;
    QString sceneId_;
    QWidget* content_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QFrame* gapLine_ = nullptr;
    std::vector<PcLayerRow> rows_;
    QHash<QString, PcLayerRowView*> views_;
    bool editable_ = false;
    QString token_;
};
