#pragma once
// The sticker outlines over the editor's native canvas while the sticker panel is open:
// a thin frame round every sticker, a tap selects one; the selected sticker is moved by
// dragging its box and scaled by dragging the handle on its bottom-right corner. Each
// pointer move reports the values in between (for the running preview); the release
// hands the final values over. Only the boxes and the handle take the pointer: a press
// anywhere else goes to what lies below.

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "app/models/sticker_item.h"

class StickerCanvasOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHandle = 26;
    static constexpr double kMinScale = 0.02;
    static constexpr double kMaxScale = 1.5;

    struct Callbacks {
        std::function<double(const StickerItem&)> aspectFor; // picture height / width
        std::function<void(int index)> onSelect;
        std::function<void(int index, double posX, double posY, double scale)> onCommit;
        std::function<void(int index, double posX, double posY, double scale)> onLiveMove;
    };
    explicit StickerCanvasOverlay(Callbacks callbacks, QWidget* parent = nullptr);

    // The step's stickers (drawing order) and the selection; a gesture under way stays.
    void setStickers(std::vector<StickerItem> stickers, std::optional<int> selected);
    // Sticker i's box in this widget's pixels: width scale x W within 8..2W, height
    // aspect x width within 8..2H, centred on its place (or the gesture's).
    QRectF boxOf(int index) const;
    // The selected sticker's handle, centred on its box's bottom-right corner.
    QRectF handleRect() const;
    bool dragging() const { return gesture_ != Gesture::none; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum class Gesture { none, move, scale };
    double shownScale(int index) const;
    std::optional<int> stickerAt(const QPointF& pos) const;
    void updateMask();

    Callbacks callbacks_;
    std::vector<StickerItem> stickers_;
    std::optional<int> selected_;
    Gesture gesture_ = Gesture::none;
    int gestureIndex_ = -1;
    QPointF last_;
    QPointF start_;
    double startScale_ = 0;
    double dragX_ = 0, dragY_ = 0, dragScale_ = 0;
    bool scaleMoved_ = false;
};
