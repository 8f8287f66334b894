/*
 * Writes a QImage as an 8-bit PNG through libpng. writePng() converts the pixels and owns the
 * FILE, while encode() only writes into it and frees its libpng structs on success and failure
 * alike.
 */
#include "support/png_file.h"

#include <QFile>
#include <QImage>
#include <QString>

#include <png.h>

#include <csetjmp>
#include <cstdio>

namespace testsupport {

namespace {

// libpng reports a fault by a long jump to here: nothing with a destructor lives in this
// frame after setjmp.
bool encode(FILE* file, const QImage& rows, bool alpha)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    // setjmp returns 0 at first; a later libpng fault comes back here with another value and takes
    // the cleanup path.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(rows.width()), png_uint_32(rows.height()), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (rows.dotsPerMeterX() > 0 && rows.dotsPerMeterY() > 0)
        png_set_pHYs(png, info, png_uint_32(rows.dotsPerMeterX()), png_uint_32(rows.dotsPerMeterY()), PNG_RESOLUTION_METER);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    // Scan lines are padded to 4 bytes, so each row is looked up: 3 RGB pixels fill 9 bytes of a
    // 12-byte line.
    for (int y = 0; y < rows.height(); ++y)
        png_write_row(png, rows.constScanLine(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool writePng(const QImage& image, const QString& path)
{
    if (image.isNull())
        return false;
    // Picks both the pixel format and the PNG colour type, which must agree on bytes per pixel.
    const bool alpha = image.hasAlphaChannel();
    // Bytes in the file's order: R, G, B (and A, not premultiplied).
    const QImage rows = image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file)
        return false;
    const bool written = encode(file, rows, alpha);
    // Closing flushes buffered bytes, so a full disk may show only here.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed)
        QFile::remove(path);
    return written && closed;
}

} // namespace testsupport
