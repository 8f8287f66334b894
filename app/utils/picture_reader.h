#pragma once
// Reading local pictures for the editors: the pixel size from the file's header alone,
// and a picture decoded straight to a small size for thumbnails. HEIC / HEIF pictures,
// which the toolkit does not read, go through libheif. Both are safe off the UI thread.

#include <QImage>
#include <QSize>
#include <QString>

// The stored picture's size in pixels; invalid when the file is not a readable picture.
QSize pictureSizeFromHeader(const QString& path);
// The picture scaled to fit `box` (aspect kept, never enlarged); null when unreadable.
QImage decodePictureScaled(const QString& path, QSize box);
