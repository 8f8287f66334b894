#include "app/utils/picture_reader.h"

#include "app/utils/heif_picture.h"

#include <QImageReader>

QSize pictureSizeFromHeader(const QString& path)
{
    if (HeifPicture::isHeifFile(path)) {
        const QSize heif = HeifPicture::size(path);
        if (heif.isValid())
            return heif;
    }
    QImageReader reader(path);
    const QSize size = reader.size();
    return size.isValid() && !size.isEmpty() ? size : QSize();
}

QImage decodePictureScaled(const QString& path, QSize box)
{
    if (HeifPicture::isHeifFile(path)) {
        const QImage heif = HeifPicture::decodeToFit(path, box);
        if (!heif.isNull())
            return heif;
    }
    QImageReader reader(path);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return reader.read();
    const QSize fit = size.boundedTo(size.scaled(box, Qt::KeepAspectRatio));
    // A one-bit picture (a plain colour saved with a two-entry palette) comes back from
    // the toolkit's scaled read with the palette lost: black and white noise. Such a
    // picture is read whole and scaled in colour here.
    const QImage::Format stored = reader.imageFormat();
    if (stored != QImage::Format_Mono && stored != QImage::Format_MonoLSB) {
        reader.setScaledSize(fit);
        return reader.read();
    }
    const QImage whole = reader.read();
    if (whole.isNull())
        return whole;
    const QImage::Format colour = whole.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    return whole.convertToFormat(colour).scaled(fit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
