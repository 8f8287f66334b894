#pragma once
// HEIC, HEIF and AVIF pictures, which the toolkit's readers do not take, through
// libheif: the primary image's size and the primary image decoded, whole or shrunk
// through its embedded thumbnail. Decoding applies the file's own turn and mirror.
// Safe off the UI thread.

#include <QImage>
#include <QSize>

class QString;

class HeifPicture {
public:
    // True for the extensions of the HEIF family (heic, heif, avif), in any case.
    static bool isHeifFile(const QString& path);
    // The primary image's size in pixels; invalid when the file cannot be read.
    static QSize size(const QString& path);
    // The whole primary image (RGBA when it has alpha, else RGB); null on failure.
    static QImage decode(const QString& path);
    // The picture scaled to fit `box` (aspect kept, never enlarged), decoded from the
    // embedded thumbnail when that covers the box; null on failure.
    static QImage decodeToFit(const QString& path, QSize box);
};
