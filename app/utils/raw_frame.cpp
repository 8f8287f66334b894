/*
 * Checks a raw picture and views it inside the caller's buffer; only image() copies pixels.
 */
#include "app/utils/raw_frame.h"

#include <QImage>
#include <QtEndian>

std::optional<RawFrame> RawFrame::read(QByteArrayView bytes)
{
    constexpr qint64 kHeaderBytes = 8;
    if (bytes.size() <= kHeaderBytes)
        return std::nullopt;
    const auto* d = reinterpret_cast<const uchar*>(bytes.data());
    const qint64 w = qFromLittleEndian<qint32>(d);
    const qint64 h = qFromLittleEndian<qint32>(d + 4);
    if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide)
        return std::nullopt;
    // At most 16384 × 16384 × 4 = 1073741824, and the product is taken in 64 bits.
    const qint64 pixelBytes = w * h * 4;
    // Extra bytes after the last row are accepted and left out of pixels.
    if (qint64(bytes.size()) < kHeaderBytes + pixelBytes)
        return std::nullopt;
    RawFrame frame;
    frame.width = int(w);
    frame.height = int(h);
    frame.pixels = bytes.sliced(kHeaderBytes, pixelBytes);
    return frame;
}

QImage RawFrame::image() const
{
    const QImage view(reinterpret_cast<const uchar*>(pixels.data()), width, height, width * 4,
                      QImage::Format_RGBA8888);
    return view.copy();
}
