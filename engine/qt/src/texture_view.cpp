/*
 * Shows one embedding texture, chosen by id, in a widget. The notifier's signals only mark the
 * view dirty and schedule a repaint; the pixels are copied in paintEvent, at the widget's size in
 * device pixels, and kept in frame_. A paint with no new frame behind it redraws that copy,
 * centred on black.
 */
#include "engine_qt/texture_view.h"

#include <QPainter>

#include <cmath>

#include "engine_qt/embedding.h"
#include "engine_qt/texture_notifier.h"

namespace engine_qt {

TextureView::TextureView(QWidget* parent, Embedding* embedding)
    : QWidget(parent), embedding_(embedding ? embedding : Embedding::current())
{
    // Qt no longer clears the background before a paint, so paintEvent has to cover the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (embedding_) {
        connect(embedding_->textureNotifier(), &TextureNotifier::frameAvailable, this,
                &TextureView::onFrameAvailable);
        connect(embedding_->textureNotifier(), &TextureNotifier::textureRemoved, this,
                &TextureView::onTextureRemoved);
    }
}

void TextureView::setTextureId(qint64 textureId)
{
    textureId_ = textureId;
    frame_ = QImage();
    dirty_ = textureId >= 0;
    update();
}

void TextureView::onFrameAvailable(qint64 textureId)
{
    if (textureId != textureId_)
        return;
    dirty_ = true;
    update(); // coalesces bursts of frames into one paint
}

void TextureView::onTextureRemoved(qint64 textureId)
{
    if (textureId != textureId_)
        return;
    // frame_ is kept, so the last picture stays up until another id is set.
    textureId_ = -1;
    dirty_ = false;
    update();
}

void TextureView::paintEvent(QPaintEvent*)
{
    if (dirty_ && embedding_ && textureId_ >= 0) {
        // Cleared before the copy: if that yields a null image, the old frame is drawn and nothing
        // is retried until the next signal.
        dirty_ = false;
        const qreal dpr = devicePixelRatioF();
        QImage next = embedding_->copyTextureFrame(textureId_, size_t(width() * dpr),
                                                   size_t(height() * dpr));
        if (!next.isNull()) {
            frame_ = std::move(next);
            ++framesShown_;
        }
    }
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (frame_.isNull())
        return;
    // A 200x100 frame in a 400x400 widget becomes 400x200, drawn 100 down.
    QSizeF fitted = QSizeF(frame_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    if (devicePixelRatioF() == 1.0 && std::abs(fitted.width() - frame_.width()) <= 1.0 &&
        std::abs(fitted.height() - frame_.height()) <= 1.0) {
        // Already at the shown size (the texture scaled it): a plain copy, where a rounding
        // pixel of scale would filter every pixel, on the toolkit's worker threads.
        p.drawImage(QPoint((width() - frame_.width()) / 2, (height() - frame_.height()) / 2), frame_);
        return;
    }
    QRectF target(QPointF((width() - fitted.width()) / 2.0, (height() - fitted.height()) / 2.0),
                  fitted);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, frame_);
}

} // namespace engine_qt
