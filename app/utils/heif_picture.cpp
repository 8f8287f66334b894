/*
 * Reads pictures through libheif, with smart pointers releasing each libheif object on every way
 * out. The size and decoding calls each open the file anew through Primary, and a null handle
 * there becomes their empty result. Both decoding calls share one routine that copies the pixels
 * into a QImage; the fitting one first chooses between thumbnail and full picture, then scales
 * down. Nothing is kept between calls.
 */
#include "app/utils/heif_picture.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <libheif/heif.h>

#include <memory>

namespace {

using ContextPtr = std::unique_ptr<heif_context, decltype(&heif_context_free)>;
using HandlePtr = std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)>;
using ImagePtr = std::unique_ptr<heif_image, decltype(&heif_image_release)>;

// The file's context and primary image; the handle is null when either cannot be read.
struct Primary {
    // Declared before the handle, so that the handle is released first and the context last.
    ContextPtr context{heif_context_alloc(), &heif_context_free};
    HandlePtr handle{nullptr, &heif_image_handle_release};

    explicit Primary(const QString& path)
    {
        if (!context
            || heif_context_read_from_file(context.get(), QFile::encodeName(path).constData(), nullptr).code
                   != heif_error_Ok)
            return;
        heif_image_handle* h = nullptr;
        if (heif_context_get_primary_image_handle(context.get(), &h).code == heif_error_Ok)
            handle.reset(h);
    }
};

// The first embedded thumbnail of the image, or null.
HandlePtr thumbnailOf(heif_image_handle* image)
{
    HandlePtr thumb{nullptr, &heif_image_handle_release};
    heif_item_id id = 0;
    heif_image_handle* t = nullptr;
    // Room for one ID is given, so the count returned is 1 when a thumbnail exists and 0
    // otherwise.
    if (heif_image_handle_get_list_of_thumbnail_IDs(image, &id, 1) == 1
        && heif_image_handle_get_thumbnail(image, id, &t).code == heif_error_Ok)
        thumb.reset(t);
    return thumb;
}

// Decodes one image item to a QImage that owns its pixels (default options apply
// the file's turn and mirror).
QImage decodeHandle(heif_image_handle* handle)
{
    // The alpha flag picks both the layout asked of libheif and the QImage format below; the two
    // must agree, or pixels would be read with the wrong number of bytes.
    const bool alpha = heif_image_handle_has_alpha_channel(handle);
    heif_image* raw = nullptr;
    if (heif_decode_image(handle, &raw, heif_colorspace_RGB,
                          alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr)
            .code
        != heif_error_Ok)
        return {};
    const ImagePtr image{raw, &heif_image_release};
    int stride = 0;
    const uint8_t* pixels = heif_image_get_plane_readonly(raw, heif_channel_interleaved, &stride);
    const int w = heif_image_get_width(raw, heif_channel_interleaved);
    const int h = heif_image_get_height(raw, heif_channel_interleaved);
    if (!pixels || w <= 0 || h <= 0)
        return {};
    // The stride is passed along because rows may be padded beyond w * 3 or w * 4 bytes.
    const QImage view(pixels, w, h, stride, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    return view.copy(); // the plane dies with the heif image
}

} // namespace

bool HeifPicture::isHeifFile(const QString& path)
{
    // Only the name is looked at; the file is not opened.
    const QString ext = QFileInfo(path).suffix().toLower();
    return ext == QLatin1String("heic") || ext == QLatin1String("heif") || ext == QLatin1String("avif");
}

QSize HeifPicture::size(const QString& path)
{
    const Primary primary(path);
    if (!primary.handle)
        return {};
    return {heif_image_handle_get_width(primary.handle.get()), heif_image_handle_get_height(primary.handle.get())};
}

QImage HeifPicture::decode(const QString& path)
{
    const Primary primary(path);
    return primary.handle ? decodeHandle(primary.handle.get()) : QImage();
}

QImage HeifPicture::decodeToFit(const QString& path, QSize box)
{
    const Primary primary(path);
    if (!primary.handle)
        return {};
    // A stored thumbnail is far cheaper to decode than the full picture when it is big enough.
    const HandlePtr thumb = thumbnailOf(primary.handle.get());
    // One side reaching the box is enough, because fitting with the aspect kept then never
    // enlarges: a 320x240 thumbnail for a 300x300 box shrinks to 300x225.
    const bool thumbCovers = thumb
        && (heif_image_handle_get_width(thumb.get()) >= box.width()
            || heif_image_handle_get_height(thumb.get()) >= box.height());
    const QImage whole = decodeHandle(thumbCovers ? thumb.get() : primary.handle.get());
    if (whole.isNull())
        return {};
    // boundedTo stops enlargement: for a 100x50 picture and a 300x300 box the fitted size is
    // 300x150, and the smaller 100x50 is used.
    return whole.scaled(whole.size().boundedTo(whole.size().scaled(box, Qt::KeepAspectRatio)), Qt::KeepAspectRatio,
                        Qt::SmoothTransformation);
}
