/*
 * Shows a still image and lets one press choose a colour from it. The constructor converts the
 * image to RGBA8888 once; painting stretches it below a hint strip, and a press goes through
 * tapAt, which maps the point back to an image pixel, stores its colour and accepts the dialog.
 * Painting and hit testing both take their geometry from pictureRect, so the drawn and the sampled
 * picture stay aligned.
 */
#include "app/screens/studio_editor/chroma_pick_dialog.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

#include "app/utils/tolerant_clamp.h"

namespace {
constexpr int kChromaPickHintH = 40;
}

ChromaPickDialog::ChromaPickDialog(QImage frame, QWidget* parent)
    : QDialog(parent)
    , frame_(frame.convertToFormat(QImage::Format_RGBA8888))
{
    setObjectName(QStringLiteral("chromaPickDialog"));
    setWindowTitle(QStringLiteral("Pick color"));
    const int w = std::min(720, std::max(320, frame_.width()));
    // A 1920x1080 frame gives a width of 720 and a height of 40 + 405 = 445. The max(1, ...)
    // avoids a division by zero for a null image.
    resize(w, kChromaPickHintH + int(std::lround(double(w) * frame_.height() / std::max(1, frame_.width()))));
}

QRectF ChromaPickDialog::pictureRect() const
{
    const double w = width();
    const double h = w * frame_.height() / std::max(1, frame_.width());
    return {0, double(kChromaPickHintH), w, h};
}

QPoint ChromaPickDialog::pixelAt(QPointF pos, QSizeF shown, QSize frame)
{
    // The right edge would map to one past the last column (1920 in a 1920 wide frame), so the
    // result is held to 1919.
    const int px = int(tolerantClamp(pos.x() / shown.width() * frame.width(), 0.0, double(frame.width() - 1)));
    const int py = int(tolerantClamp(pos.y() / shown.height() * frame.height(), 0.0, double(frame.height() - 1)));
    return {px, py};
}

std::uint32_t ChromaPickDialog::colourAt(const QImage& frame, QPoint pixel)
{
    const QImage rgba = frame.format() == QImage::Format_RGBA8888 ? frame : frame.convertToFormat(QImage::Format_RGBA8888);
    const uchar* p = rgba.constScanLine(pixel.y()) + pixel.x() * 4;
    // RGBA8888 stores its bytes in the order R, G, B, A on every platform; the stored alpha is
    // ignored and replaced by 0xFF.
    return 0xFF000000u + std::uint32_t(p[0]) * 65536u + std::uint32_t(p[1]) * 256u + std::uint32_t(p[2]);
}

void ChromaPickDialog::tapAt(QPointF pos)
{
    const QRectF r = pictureRect();
    if (frame_.isNull() || !r.contains(pos))
        return;
    picked_ = colourAt(frame_, pixelAt(pos - r.topLeft(), r.size(), frame_.size()));
    accept();
}

void ChromaPickDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, width(), kChromaPickHintH), Qt::AlignCenter, QStringLiteral("Tap the colour you want to remove"));
    p.drawImage(pictureRect(), frame_);
}

void ChromaPickDialog::mousePressEvent(QMouseEvent* e)
{
    tapAt(e->position());
}
