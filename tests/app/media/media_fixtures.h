#pragma once
// Media fixtures made at test time: lavfi clips, photos with an orientation, and
// pixel checks of pictures that should stand upright.

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <libheif/heif.h>

#include <cstring>

#include "support/ffmpeg_tool.h"
#include "support/isolated_home.h"
#include "support/test_files.h"

namespace mediafixtures {

// Runs ffmpeg with these arguments; true when it succeeded.
inline bool ffmpeg(const QStringList& args) { return testsupport::ffmpeg(args, 120000); }

// Standard output of ffprobe with these arguments.
inline QString ffprobe(const QStringList& args) { return testsupport::ffprobe(args); }

// Points the user's Downloads folder (where converted copies go) inside the home.
inline void keepDownloadsInside(const testsupport::IsolatedHome& home)
{
    testsupport::writeFile(home.path("config/user-dirs.dirs"),
                           QStringLiteral("XDG_DOWNLOAD_DIR=\"%1\"\n").arg(home.path("Downloads")).toUtf8());
}

// A one-second HEVC clip (a reason to convert).
inline bool hevcClip(const QString& path)
{
    return ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x96:rate=25:duration=1", "-c:v", "libx265", "-x265-params",
                   "log-level=error", "-pix_fmt", "yuv420p", path});
}

// Left half red, right half blue: turned a quarter clockwise it is red on top.
inline QImage halves(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, x < w / 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    return img;
}

inline bool reddish(QRgb c) { return qRed(c) > 160 && qBlue(c) < 100; }
inline bool bluish(QRgb c) { return qBlue(c) > 160 && qRed(c) < 100; }

// Red on top, blue below: the halves picture turned a quarter clockwise.
inline bool upright(const QImage& img)
{
    return !img.isNull() && img.height() > img.width() && reddish(img.pixel(img.width() / 2, img.height() / 4))
        && bluish(img.pixel(img.width() / 2, img.height() * 3 / 4));
}

// A JPEG with an EXIF segment carrying the given orientation.
inline QByteArray jpegWithOrientation(const QImage& picture, int orientation)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", 95);
    const unsigned char exif[] = {0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0x00, 0x2A, 0, 0, 0, 8,
                                  0x00, 0x01, 0x01, 0x12, 0x00, 0x03, 0, 0, 0, 1, 0x00, (unsigned char)orientation,
                                  0, 0, 0, 0, 0, 0};
    jpeg.insert(2, reinterpret_cast<const char*>(exif), sizeof(exif));
    return jpeg;
}

// A HEIC written through libheif whose stored orientation asks for a turn.
inline bool writeHeic(const QImage& picture, const QString& path, heif_orientation orientation)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    heif_context* ctx = heif_context_alloc();
    heif_image* image = nullptr;
    heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, rgb.width(), rgb.height(), 8);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(plane + y * stride, rgb.constScanLine(y), size_t(rgb.width()) * 3);
    heif_encoder* encoder = nullptr;
    bool ok = heif_context_get_encoder_for_format(ctx, heif_compression_HEVC, &encoder).code == heif_error_Ok;
    if (ok) {
        heif_encoder_set_lossy_quality(encoder, 95);
        heif_encoding_options* options = heif_encoding_options_alloc();
        options->image_orientation = orientation;
        ok = heif_context_encode_image(ctx, image, encoder, options, nullptr).code == heif_error_Ok
            && heif_context_write_to_file(ctx, path.toUtf8().constData()).code == heif_error_Ok;
        heif_encoding_options_free(options);
        heif_encoder_release(encoder);
    }
    heif_image_release(image);
    heif_context_free(ctx);
    return ok;
}

} // namespace mediafixtures
