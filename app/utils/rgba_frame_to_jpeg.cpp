#include "app/utils/rgba_frame_to_jpeg.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QtEndian>

std::optional<QByteArray> rgbaFrameToJpeg(const QByteArray& frame, int maxSide, int quality)
{
    if (frame.size() <= 7)
        return std::nullopt;
    const auto* d = reinterpret_cast<const uchar*>(frame.constData());
    const qint64 w = qFromLittleEndian<qint32>(d);
    const qint64 h = qFromLittleEndian<qint32>(d + 4);
    if (w < 1 || h < 1 || frame.size() - 8 < w * h * 4)
        return std::nullopt;
    QImage picture(d + 8, int(w), int(h), int(w * 4), QImage::Format_RGBA8888);
    QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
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
