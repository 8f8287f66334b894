#pragma once
// One 34 px row of the layers list: the drag handle's slot, the row's icon and label,
// the globe of a graphic on every scene, then the eye, lock and bin slots. The selected
// row is backed by the accent at 12 %, the change faded over 200 ms. A tap elsewhere on
// the row picks it; the handle starts the drag, which the list runs.

#include "app/screens/live_studio/canvas/pc_layer_row.h"

#include <QWidget>

#include <functional>
#include <optional>

class QToolButton;
class QVariantAnimation;

// What a row shows besides its model row.
struct PcLayerRowLook {
    bool selected = false;
    bool editable = false;      // the list is in layout mode on this scene
    bool draggable = false;
    bool deletable = false;
    std::optional<bool> locked; // none: the row has no lock state
    bool visible = true;        // the element shows (a hidden graphic dims its row)

    bool operator==(const PcLayerRowLook&) const = default;
};

class PcLayerRowView : public QWidget {
public:
    static constexpr int kHandleSlot = 22;
    static constexpr int kButtonSlot = 26;
    static constexpr int kBackingMs = 200;

    explicit PcLayerRowView(QWidget* parent = nullptr);

    void show(const PcLayerRow& row, const PcLayerRowLook& look);
    const PcLayerRow& row() const { return row_; }
    const PcLayerRowLook& look() const { return look_; }
    // The backing's share of the accent now (0 .. 1), as the fade leaves it.
    double backing() const { return backing_; }

    std::function<void(bool multi)> onPick;
    std::function<void()> onEye;
    std::function<void()> onLock;
    std::function<void()> onDelete;
    std::function<void()> onDragStart;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QToolButton* slotButton(const QString& name);
    void placeChildren();
    void restyleButtons();
    QRectF iconBox() const;
    QRectF globeBox() const;

    PcLayerRow row_;
    PcLayerRowLook look_;
    bool shown_ = false;
    double backing_ = 0;
    QVariantAnimation* fade_ = nullptr;
    QWidget* handle_ = nullptr;
    QToolButton* eye_ = nullptr;
    QToolButton* lock_ = nullptr;
    QToolButton* bin_ = nullptr;
    QWidget* globe_ = nullptr;
    QPoint pressAt_;
    bool handlePressed_ = false;
};
