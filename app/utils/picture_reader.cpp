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
    if (size.isValid() && !size.isEmpty())
        reader.setScaledSize(size.boundedTo(size.scaled(box, Qt::KeepAspectRatio)));
    return reader.read();
}
