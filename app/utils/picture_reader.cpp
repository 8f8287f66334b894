#include "app/utils/picture_reader.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <libheif/heif.h>

#include <memory>

namespace {

bool isHeif(const QString& path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    return ext == "heic" || ext == "heif" || ext == "avif";
}

// libheif's objects, released in order whatever happens.
struct HeifPrimary {
    std::unique_ptr<heif_context, decltype(&heif_context_free)> context{heif_context_alloc(), &heif_context_free};
    std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle{nullptr,
                                                                                   &heif_image_handle_release};

    explicit HeifPrimary(const QString& path)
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

QImage decodeHeif(const QString& path, QSize box)
{
    HeifPrimary primary(path);
    if (!primary.handle)
        return {};
    // A stored thumbnail is far cheaper to decode than the full picture when it is big enough.
    heif_image_handle* source = primary.handle.get();
    std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> thumb{nullptr,
                                                                                  &heif_image_handle_release};
    heif_item_id thumbId = 0;
    if (heif_image_handle_get_list_of_thumbnail_IDs(source, &thumbId, 1) == 1) {
        heif_image_handle* t = nullptr;
        if (heif_image_handle_get_thumbnail(source, thumbId, &t).code == heif_error_Ok && t) {
            thumb.reset(t);
            if (heif_image_handle_get_width(t) >= box.width() || heif_image_handle_get_height(t) >= box.height())
                source = t;
        }
    }
    heif_image* decoded = nullptr;
    if (heif_decode_image(source, &decoded, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code
        != heif_error_Ok)
        return {};
    std::unique_ptr<heif_image, decltype(&heif_image_release)> image{decoded, &heif_image_release};
    int stride = 0;
    const uint8_t* pixels = heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
    const int w = heif_image_get_width(decoded, heif_channel_interleaved);
    const int h = heif_image_get_height(decoded, heif_channel_interleaved);
    if (!pixels || w <= 0 || h <= 0)
        return {};
    const QImage view(pixels, w, h, stride, QImage::Format_RGBA8888);
    return view.scaled(view.size().boundedTo(view.size().scaled(box, Qt::KeepAspectRatio)), Qt::KeepAspectRatio,
                       Qt::SmoothTransformation);
}

} // namespace

QSize pictureSizeFromHeader(const QString& path)
{
    if (isHeif(path)) {
        HeifPrimary primary(path);
        if (primary.handle)
            return {heif_image_handle_get_width(primary.handle.get()),
                    heif_image_handle_get_height(primary.handle.get())};
    }
    QImageReader reader(path);
    const QSize size = reader.size();
    return size.isValid() && !size.isEmpty() ? size : QSize();
}

QImage decodePictureScaled(const QString& path, QSize box)
{
    if (isHeif(path)) {
        const QImage heif = decodeHeif(path, box);
        if (!heif.isNull())
            return heif;
    }
    QImageReader reader(path);
    const QSize size = reader.size();
    if (size.isValid() && !size.isEmpty())
        reader.setScaledSize(size.boundedTo(size.scaled(box, Qt::KeepAspectRatio)));
    return reader.read();
}
