/*
 * Draws a picture file, cut to a crop, over the whole widget and reports clicks on it. load()
 * fetches the image through the shared cache in picture(), and painting asks sourceRect() which
 * part to stretch over the area. The static functions work without a widget, so other painting
 * code can use the same cache and cropping.
 */
#include "app/screens/editor_screen/cropped_still.h"

#include <QDebug>
#include <QFileInfo>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>

#include <map>

namespace {
std::map<QString, QImage>& croppedStillCache()
{
    static std::map<QString, QImage> cache;
    return cache;
}
} // namespace

CroppedStill::CroppedStill(QString path, std::optional<CropData> crop, QWidget* parent)
    : QWidget(parent), path_(std::move(path)), crop_(crop)
{
    setObjectName(QStringLiteral("croppedStill"));
    load();
}

void CroppedStill::setPath(const QString& path)
{
    if (path == path_)
        return;
    path_ = path;
    load();
}

void CroppedStill::setCrop(std::optional<CropData> crop)
{
    if (crop == crop_)
        return;
    crop_ = crop;
    update();
}

void CroppedStill::load()
{
    const QImage loaded = picture(path_);
    if (loaded.isNull())
        return; // what was shown stays
    picture_ = loaded;
    update();
}

// The cache is asked before the disk, so a file changed or removed after its first read still
// gives the old picture until the cache is cleared. Failures are not cached and are tried again on
// the next call.
QImage CroppedStill::picture(const QString& path)
{
    auto& cache = croppedStillCache();
    if (auto it = cache.find(path); it != cache.end())
        return it->second;
    // "content://" documents exist only on phones: there is nothing to copy here.
    if (path.isEmpty() || path.startsWith(QLatin1String("content://")) || !QFileInfo(path).isFile())
        return {};
    QImageReader reader(path);
    const QImage decoded = reader.read();
    if (decoded.isNull()) {
        qWarning().noquote() << QStringLiteral("[Thumbnail] could not load picture: ") + reader.errorString();
        return {};
    }
    // Stills already on screen are unaffected: each holds its own QImage, which keeps the shared
    // pixels alive.
    if (int(cache.size()) >= kCacheLimit)
        cache.clear();
    cache.emplace(path, decoded);
    return decoded;
}

int CroppedStill::cachedPictures() { return int(croppedStillCache().size()); }

void CroppedStill::clearCache() { croppedStillCache().clear(); }

// Without a crop, a 1920 x 1080 picture in a square area first tries the full width, needing a
// height of 1920; as only 1080 is there, it takes 1080 x 1080 starting at x = 420. The area's
// height must not be zero, which paintCropped() checks beforehand.
QRectF CroppedStill::sourceRect(const QSizeF& pictureSize, const QSizeF& areaSize, const std::optional<CropData>& crop)
{
    const double pw = pictureSize.width();
    const double ph = pictureSize.height();
    if (!crop || crop->width < 1 || crop->height < 1) {
        const double aspect = areaSize.width() / areaSize.height();
        double height = pw / aspect;
        double width = pw;
        if (ph < height) {
            height = ph;
            width = aspect * ph;
        }
        return {(pw - width) / 2, (ph - height) / 2, width, height};
    }
    // A crop at x = 1800 that is 300 wide keeps only 120 pixels of a 1920 wide picture, and those
    // are stretched over the full area.
    const QRectF cut = QRectF(crop->x, crop->y, crop->width, crop->height).intersected(QRectF(0, 0, pw, ph));
    if (!(cut.left() < cut.right()) || !(cut.top() < cut.bottom()))
        return {};
    return cut;
}

void CroppedStill::paintCropped(QPainter& painter, const QRectF& area, const QImage& picture, const std::optional<CropData>& crop)
{
    if (area.width() <= 0 || area.height() <= 0 || picture.isNull())
        return;
    const QRectF source = sourceRect(QSizeF(picture.size()), area.size(), crop);
    if (source.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(area, picture, source);
    painter.restore();
}

void CroppedStill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (picture_.isNull()) {
        QFont f = font();
        f.setPixelSize(22);
        painter.setFont(f);
        painter.setPen(QColor(255, 255, 255, 97));
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("🖼"));
        return;
    }
    paintCropped(painter, QRectF(rect()), picture_, crop_);
}

// Qt sends the release to the widget that was pressed even when the pointer has left it, so the
// position is tested to let a drag off the still cancel the click.
void CroppedStill::mouseReleaseEvent(QMouseEvent* event)
{
    if (onTap_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        onTap_();
}
