#pragma once

class QImage;
class QString;

// Photos as the user sees them: decoded with their orientation applied. HEIC, HEIF and
// AVIF go through libheif (which applies the file's turn and mirror); every other
// format through the toolkit's readers with the EXIF orientation applied.
class UprightPicture {
public:
    // The upright picture, or a null image when the file cannot be decoded.
    static QImage load(const QString& path);
    // True for a photo the render engine would draw wrongly as it lies: a HEIC, HEIF
    // or AVIF file, or a JPEG whose EXIF orientation is not the normal one.
    static bool needsUprightCopy(const QString& path);
    // The extension of the upright copy of this picture: "png" when it has alpha,
    // else "jpg".
    static const char* copyExtension(const QImage& picture);
    // Writes the picture (JPEG quality 92, or PNG for pictures with alpha).
    static bool write(const QImage& picture, const QString& path);
    static bool isHeifFamily(const QString& path);
};
