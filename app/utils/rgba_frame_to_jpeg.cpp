/*
 * Wraps the pixels of a raw frame, drops their alpha, shrinks the picture if needed and encodes it
 * in memory.
 */
#include "app/utils/rgba_frame_to_jpeg.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include "app/utils/raw_frame.h"

std::optional<QByteArray> rgbaFrameToJpeg(const QByteArray& frame, int maxSide, int quality)
{
    const std::optional<RawFrame> raw = RawFrame::read(frame);
    if (!raw)
        return std::nullopt;
    const int w = raw->width, h = raw->height;
    // Borrows the bytes of frame, which outlive this call.
    const QImage picture(reinterpret_cast<const uchar*>(raw->pixels.data()), w, h, w * 4, QImage::Format_RGBA8888);
    QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    // Only shrinks: with maxSide 720, 1920 × 1080 becomes 720 × 405, while 640 × 480 keeps its
    // size.
    if (w > maxSide || h > maxSide) {
        rgb = h > w ? rgb.scaledToHeight(maxSide, Qt::SmoothTransformation)
                    : rgb.scaledToWidth(maxSide, Qt::SmoothTransformation);
    }
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(rgb))
        return std::nullopt;
    return out;
}
