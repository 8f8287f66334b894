#include "app/services/upright_picture.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QString>

#include <libheif/heif.h>

#include <memory>

namespace {

QString extensionOf(const QString& path)
{
    return QFileInfo(path).suffix().toLower();
}

struct HeifContextDeleter {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HeifHandleDeleter {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct HeifImageDeleter {
    void operator()(heif_image* i) const { heif_image_release(i); }
};

QImage loadHeif(const QString& path)
{
    std::unique_ptr<heif_context, HeifContextDeleter> ctx(heif_context_alloc());
    if (!ctx)
        return {};
    const QByteArray file = QFile::encodeName(path);
    if (heif_context_read_from_file(ctx.get(), file.constData(), nullptr).code != heif_error_Ok)
        return {};
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(ctx.get(), &rawHandle).code != heif_error_Ok)
        return {};
    std::unique_ptr<heif_image_handle, HeifHandleDeleter> handle(rawHandle);
    const bool alpha = heif_image_handle_has_alpha_channel(handle.get());
    // Default decoding options apply the file's rotation and mirroring.
    heif_image* rawImage = nullptr;
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
                          alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr)
            .code
        != heif_error_Ok)
        return {};
    std::unique_ptr<heif_image, HeifImageDeleter> image(rawImage);
    int stride = 0;
    const uint8_t* data = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int w = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int h = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (!data || w <= 0 || h <= 0)
        return {};
    const QImage view(data, w, h, stride, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    return view.copy(); // the plane dies with the heif image
}

} // namespace

bool UprightPicture::isHeifFamily(const QString& path)
{
    const QString ext = extensionOf(path);
    return ext == QLatin1String("heic") || ext == QLatin1String("heif") || ext == QLatin1String("avif");
}

QImage UprightPicture::load(const QString& path)
{
    if (isHeifFamily(path))
        return loadHeif(path);
    QImageReader reader(path);
    reader.setAutoTransform(true);
    return reader.read();
}

bool UprightPicture::needsUprightCopy(const QString& path)
{
    if (isHeifFamily(path))
        return true;
    const QString ext = extensionOf(path);
    if (ext != QLatin1String("jpg") && ext != QLatin1String("jpeg"))
        return false;
    QImageReader reader(path);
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
