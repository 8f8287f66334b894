#pragma once
// One picture file cut to a crop rectangle and stretched over the space it is given:
// the export thumbnail over the canvas box and on its timeline card. Decoded pictures
// are shared through a small process-wide cache keyed by path, so a picture is decoded
// once while the page rebuilds; the cache holds at most 9 pictures and is emptied when
// a tenth is added.

#include <QImage>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/models/crop_data.h"

class QPainter;

class CroppedStill : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCacheLimit = 9;

    CroppedStill(QString path, std::optional<CropData> crop, QWidget* parent = nullptr);

    // A new path loads its picture; a new crop only repaints.
    void setPath(const QString& path);
    void setCrop(std::optional<CropData> crop);
    bool hasPicture() const { return !picture_.isNull(); }
    // What a click on the still does (nothing when unset).
    void setOnTap(std::function<void()> onTap) { onTap_ = std::move(onTap); }

    // The decoded picture of a file, from the cache or read now (then cached); a null
    // image for an empty path, a missing file or one that cannot be decoded.
    static QImage picture(const QString& path);
    static int cachedPictures();
    static void clearCache();

    // The part of a picture of `pictureSize` drawn into an area of `areaSize`: the crop
    // cut to the picture, or without a usable crop (absent, or under 1 pixel wide or
    // high) the largest centred part with the area's shape. Empty when nothing is drawn.
    static QRectF sourceRect(const QSizeF& pictureSize, const QSizeF& areaSize, const std::optional<CropData>& crop);
    // Draws that part into the whole area (nothing for an empty area or source).
    static void paintCropped(QPainter& painter, const QRectF& area, const QImage& picture, const std::optional<CropData>& crop);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void load();

    QString path_;
    std::optional<CropData> crop_;
    QImage picture_;
    std::function<void()> onTap_;
};
