/*
 * Draws frames over stickers on a canvas and lets the user select, drag and resize them. Sticker
 * places are fractions of the overlay's size, while a running gesture keeps its own centre in
 * pixels, which boxOf uses in place of the stored one. Moves are reported live, and a release
 * commits the final values. A mask limits the widget to the frames and the handle, so it must be
 * refreshed whenever a box changes.
 */
#include "app/widgets/sticker_canvas_overlay.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

const QColor kStickerSelectBlue(0x40, 0xC4, 0xFF);

// The lower limit wins if the two cross, a case that std::clamp doesn't allow.
double stickerLimit(double v, double lo, double hi) { return std::max(lo, std::min(v, hi)); }

} // namespace

StickerCanvasOverlay::StickerCanvasOverlay(Callbacks callbacks, QWidget* parent) : QWidget(parent), callbacks_(std::move(callbacks))
{
    setObjectName(QStringLiteral("stickerCanvasOverlay"));
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(false);
}

// Replaces the list and drops a selection outside it. A running gesture is not ended, so the owner
// may hand back new values during a drag without the frame jumping.
void StickerCanvasOverlay::setStickers(std::vector<StickerItem> stickers, std::optional<int> selected)
{
    stickers_ = std::move(stickers);
    selected_ = selected && *selected >= 0 && *selected < int(stickers_.size()) ? selected : std::nullopt;
    updateMask();
    update();
}

double StickerCanvasOverlay::shownScale(int index) const
{
    if (gesture_ != Gesture::none && index == gestureIndex_)
        return dragScale_;
    return stickers_[size_t(index)].scale;
}

// posX and posY give the centre, and scale is the width as a share of the overlay's. In a 400 by
// 300 area, scale 0.25 at (0.5, 0.5) with aspect 1 gives a 100 px square whose top left is (150,
// 100). A bad index or an empty area gives an empty rectangle.
QRectF StickerCanvasOverlay::boxOf(int index) const
{
    const double W = width(), H = height();
    if (index < 0 || index >= int(stickers_.size()) || W <= 0 || H <= 0)
        return {};
    const StickerItem& s = stickers_[size_t(index)];
    // With an area under 4 pixels the limits cross: the lower one wins.
    const double w = std::max(8.0, std::min(shownScale(index) * W, 2 * W));
    const double aspect = callbacks_.aspectFor ? callbacks_.aspectFor(s) : 1.0;
    const double h = std::max(8.0, std::min(aspect * w, 2 * H));
    const bool live = gesture_ != Gesture::none && index == gestureIndex_;
    const double cx = live ? dragX_ : s.posX * W;
    const double cy = live ? dragY_ : s.posY * H;
    return {cx - w / 2, cy - h / 2, w, h};
}

// Centred on the corner, so part of the handle lies outside the sticker's box; updateMask
// therefore adds it separately.
QRectF StickerCanvasOverlay::handleRect() const
{
    if (!selected_)
        return {};
    const QPointF corner = boxOf(*selected_).bottomRight();
    return {corner.x() - kHandle / 2.0, corner.y() - kHandle / 2.0, double(kHandle), double(kHandle)};
}

std::optional<int> StickerCanvasOverlay::stickerAt(const QPointF& pos) const
{
    for (int i = int(stickers_.size()) - 1; i >= 0; --i) // later stickers lie on top
        if (boxOf(i).contains(pos))
            return i;
    return std::nullopt;
}

void StickerCanvasOverlay::updateMask()
{
    QRegion region;
    for (int i = 0; i < int(stickers_.size()); ++i)
        region += boxOf(i).toAlignedRect().adjusted(-1, -1, 1, 1);
    if (selected_)
        region += handleRect().toAlignedRect();
    // An empty region would remove the mask and let the overlay take presses everywhere.
    if (region.isEmpty())
        region = QRegion(-1, -1, 1, 1); // nothing to take: every press goes below
    setMask(region);
}

void StickerCanvasOverlay::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateMask();
}

void StickerCanvasOverlay::paintEvent(QPaintEvent*)
{
    if (width() <= 0 || height() <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < int(stickers_.size()); ++i) {
        const QRectF box = boxOf(i);
        if (selected_ == i) {
            QColor fill = kStickerSelectBlue;
            fill.setAlphaF(0.08f);
            p.setBrush(fill);
            p.setPen(QPen(kStickerSelectBlue, 2));
            p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 3, 3);
            QColor mark(255, 255, 255, 178);
            p.setPen(QPen(mark, 2));
            const QPointF c = box.center();
            p.drawLine(c - QPointF(10, 0), c + QPointF(10, 0));
            p.drawLine(c - QPointF(0, 10), c + QPointF(0, 10));
        } else {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(QColor(255, 255, 255, 138), 1));
            p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        }
    }
    if (selected_) {
        const QRectF h = handleRect().adjusted(1, 1, -1, -1);
        p.setBrush(kStickerSelectBlue);
        p.setPen(QPen(Qt::white, 2));
        p.drawEllipse(h);
        p.setPen(QPen(Qt::white, 1.5));
        const QPointF c = h.center();
        p.drawLine(c + QPointF(-4, -4), c + QPointF(4, 4));
        p.drawLine(c + QPointF(4, 4), c + QPointF(1, 4));
        p.drawLine(c + QPointF(4, 4), c + QPointF(4, 1));
    }
}

void StickerCanvasOverlay::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || width() <= 0 || height() <= 0)
        return;
    const QPointF pos = event->position();
    last_ = start_ = pos;
    // The handle is tested before the stickers, as it overlaps its own box and may lie over
    // another one.
    if (selected_ && handleRect().contains(pos)) {
        const QRectF box = boxOf(*selected_); // before the gesture starts: the stored place
        gesture_ = Gesture::scale;
        gestureIndex_ = *selected_;
        startScale_ = dragScale_ = stickers_[size_t(*selected_)].scale;
        dragX_ = box.center().x();
        dragY_ = box.center().y();
        scaleMoved_ = false;
        return;
    }
    const std::optional<int> hit = stickerAt(pos);
    if (!hit)
        return;
    // A press on an unselected sticker only reports it and starts no gesture. The selection
    // changes when the owner calls setStickers, and a later press can then drag.
    if (hit != selected_) {
        if (callbacks_.onSelect)
            callbacks_.onSelect(*hit);
        return;
    }
    const QRectF box = boxOf(*hit);
    gesture_ = Gesture::move;
    gestureIndex_ = *hit;
    dragX_ = box.center().x();
    dragY_ = box.center().y();
    dragScale_ = stickers_[size_t(*hit)].scale;
}

void StickerCanvasOverlay::mouseMoveEvent(QMouseEvent* event)
{
    // The list may have been replaced by a shorter one since the press.
    if (gesture_ == Gesture::none || gestureIndex_ >= int(stickers_.size()))
        return;
    const QPointF pos = event->position();
    const double W = width(), H = height();
    const StickerItem& s = stickers_[size_t(gestureIndex_)];
    if (gesture_ == Gesture::move) {
        // Steps are added to an unclamped centre, so the frame can follow the pointer past the
        // edge while the reported position stays within 0 to 1.
        dragX_ += pos.x() - last_.x();
        dragY_ += pos.y() - last_.y();
        last_ = pos;
        updateMask();
        update();
        if (callbacks_.onLiveMove)
            callbacks_.onLiveMove(gestureIndex_, stickerLimit(dragX_ / W, 0, 1), stickerLimit(dragY_ / H, 0, 1), s.scale);
        return;
    }
    // Right and down grow the sticker, left and up shrink it.
    const QPointF moved = pos - start_;
    // Measured from the press, not from the last move, so clamping doesn't build up an offset. At
    // width 400 and start scale 0.25, a move of (30, 10) gives 100 + 40 = 140 px, or 0.35 if the
    // limits allow it. The centre stays put.
    const double w = stickerLimit(startScale_ * W + moved.x() + moved.y(), kMinScale * W, kMaxScale * W);
    dragScale_ = w / W;
    scaleMoved_ = true;
    updateMask();
    update();
    if (callbacks_.onLiveMove)
        callbacks_.onLiveMove(gestureIndex_, s.posX, s.posY, stickerLimit(dragScale_, kMinScale, kMaxScale));
}

// Ends the gesture and commits its result, even when the pointer never moved. A move keeps the
// stored scale, and a resize keeps the stored position.
void StickerCanvasOverlay::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || gesture_ == Gesture::none)
        return;
    const int index = gestureIndex_;
    const Gesture gesture = gesture_;
    double posX = 0, posY = 0, scale = 0;
    if (index < int(stickers_.size())) {
        const StickerItem& s = stickers_[size_t(index)];
        if (gesture == Gesture::move) {
            posX = stickerLimit(dragX_ / width(), 0, 1);
            posY = stickerLimit(dragY_ / height(), 0, 1);
            scale = s.scale;
        } else {
            posX = s.posX;
            posY = s.posY;
            scale = stickerLimit(scaleMoved_ ? dragScale_ : startScale_, kMinScale, kMaxScale);
        }
        // Until the editor hands the stored values back, show the committed ones.
        stickers_[size_t(index)].posX = posX;
        stickers_[size_t(index)].posY = posY;
        stickers_[size_t(index)].scale = scale;
    }
    // Cleared before the mask is rebuilt and onCommit runs, so that boxOf goes back to the stored
    // values, including those the owner may set from the callback.
    gesture_ = Gesture::none;
    gestureIndex_ = -1;
    updateMask();
    update();
    // Nothing is committed for a sticker that left the list during the gesture.
    if (index < int(stickers_.size()) && callbacks_.onCommit)
        callbacks_.onCommit(index, posX, posY, scale);
}
