#pragma once
// The desk's guests panel: one card per guest, each followed by the guest's designation
// row and audio row. A card can be dragged onto the canvas as a "guest" item carrying the
// guest's invite id as its path.

#include "app/models/json_read.h"
#include "app/screens/live_studio/base/pc_drop.h"
#include "app/screens/live_studio/scenes/keyed_panel.h"

#include <QPoint>
#include <QString>

class GuestsPanel : public KeyedPanel {
    Q_OBJECT
public:
    static constexpr const char* kDragMime = PcDrop::kMime;

    GuestsPanel(LiveStudio& screen, QWidget* parent = nullptr);

    // The drag data of a guest's card.
    static Json dragData(const QString& inviteId, const QString& label);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    QString key() const override;
    void build(QWidget* content, QVBoxLayout* column) override;

private:
    void startDrag(QWidget* card);

    QPoint pressAt_;
};
