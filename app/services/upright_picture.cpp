/*
 * Decodes photos upright and writes upright copies of them. Both load and needsUprightCopy ask
 * isHeifFamily first, which decides between HeifPicture and Qt's reader. The copy's extension and
 * its written format both follow the alpha channel, so copyExtension and write must be changed
 * together.
 */
#include "app/services/upright_picture.h"

#include "app/utils/heif_picture.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QString>

bool UprightPicture::isHeifFamily(const QString& path)
{
    return HeifPicture::isHeifFile(path);
}

QImage UprightPicture::load(const QString& path)
{
    if (isHeifFamily(path))
        return HeifPicture::decode(path);
    QImageReader reader(path);
    // Off by default in QImageReader; without it the EXIF orientation would be ignored.
    reader.setAutoTransform(true);
    return reader.read();
}

bool UprightPicture::needsUprightCopy(const QString& path)
{
    if (isHeifFamily(path))
        return true;
    // Lower-cased so that "IMG.JPG" is recognised too.
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext != QLatin1String("jpg") && ext != QLatin1String("jpeg"))
        return false;
    QImageReader reader(path);
    // An unreadable JPEG gives false.
    return reader.canRead() && reader.transformation() != QImageIOHandler::TransformationNone;
}

const char* UprightPicture::copyExtension(const QImage& picture)
{
    return picture.hasAlphaChannel() ? "png" : "jpg";
}

bool UprightPicture::write(const QImage& picture, const QString& path)
{
    if (picture.hasAlphaChannel())
        return picture.save(path, "PNG");
    return picture.convertToFormat(QImage::Format_RGB888).save(path, "JPEG", 92);
}
