/*
 * Makes thumbnails by three routes. buildStudioThumb grabs the running preview and returns a JPEG
 * in memory. buildLogoThumb takes one foreground frame through fgFrame, has the engine key out the
 * background when chroma is on, places the result with composeLogoThumb and writes a PNG.
 * writeLiveThumb stores JPEG bytes it is given. Failures come back as an empty optional or a null
 * image, and progress goes to an optional callback.
 */
#include "app/screens/studio_editor/studio_thumbs.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>
#include <QUuid>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include "app/screens/studio_editor/studio_editor_model.h"
#include "app/screens/studio_editor/studio_preview_bridge.h"
#include "app/utils/app_dirs.h"
#include "app/services/frame_forge_service.h"
#include "app/services/media_service.h"
#include "app/utils/rgba_frame_to_jpeg.h"
#include "app/utils/tolerant_clamp.h"

namespace {

void studioThumbsReport(const StudioThumbs::Stage& onStage, double p, const char* label)
{
    // The callback may be empty. Labels are decoded as UTF-8 because they contain an ellipsis
    // character.
    if (onStage)
        onStage(p, QString::fromUtf8(label));
}

QCoro::Task<void> studioThumbsWait(int ms)
{
    QTimer t;
    t.setSingleShot(true);
    t.start(ms);
    co_await t;
}

bool writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile out(path);
    // QSaveFile writes to a temporary file and replaces the target on commit, so a short write or
    // a full disk leaves an earlier file as it was.
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit();
}

int& engineTimeoutSetting()
{
    static int ms = StudioThumbs::kEngineTimeoutMs;
    return ms;
}

} // namespace

int StudioThumbs::engineTimeoutMs()
{
    return engineTimeoutSetting();
}

void StudioThumbs::setEngineTimeoutForTesting(int ms)
{
    // Zero or a negative value restores the default timeout.
    engineTimeoutSetting() = ms > 0 ? ms : kEngineTimeoutMs;
}

QCoro::Task<std::optional<QByteArray>> StudioThumbs::buildStudioThumb(Stage onStage)
{
    studioThumbsReport(onStage, 0.3, "Capturing preview…");
    std::optional<QByteArray> frame;
    // Up to five tries, with 80 ms between the grab request and the fetch to let the picture
    // arrive. An empty or very short answer leads to another try, while a refused grab ends the
    // loop.
    for (int attempt = 0; attempt < 5 && !frame; ++attempt) {
        auto grab = FrameForgeService::requestPreviewGrab(engineTimeoutMs());
        if (!co_await grab)
            break; // no answer in time: the engine is not there
        auto wait = studioThumbsWait(80);
        co_await wait;
        auto full = FrameForgeService::getPreviewFrameFull(engineTimeoutMs());
        std::optional<QByteArray> bytes = co_await full;
        if (bytes && bytes->size() >= 8)
            frame = std::move(bytes);
    }
    if (!frame)
        co_return std::nullopt;
    studioThumbsReport(onStage, 0.6, "Saving thumbnail…");
    std::optional<QByteArray> jpeg = rgbaFrameToJpeg(*frame);
    if (!jpeg)
        co_return std::nullopt;
    studioThumbsReport(onStage, 1.0, "Done");
    co_return jpeg;
}

QCoro::Task<QImage> StudioThumbs::fgFrame(QString path, bool isImage, double t)
{
    const QString lower = path.toLower();
    static const char* const stills[] = {".gif", ".png", ".jpg", ".jpeg", ".webp", ".bmp"};
    // Either the caller's flag or a known extension marks a still, so a GIF is read as its first
    // picture and t is ignored.
    bool still = isImage;
    for (const char* ext : stills)
        still = still || lower.endsWith(QLatin1String(ext));
    if (still) {
        QImageReader reader(path);
        QImage picture = reader.read();
        // A still that Qt cannot decode is not given up here: it falls through to the engine's
        // extraction below.
        if (!picture.isNull())
            co_return picture.convertToFormat(QImage::Format_RGBA8888);
    }
    auto extract = FrameForgeService::extractFrame(path, t);
    const std::optional<FrameForgeService::Frame> f = co_await extract;
    // A buffer smaller than width × height × 4 is refused, since the QImage below would read past
    // its end.
    if (!f || f->width < 1 || f->height < 1 || f->rgba.size() < qsizetype(f->width) * f->height * 4)
        co_return QImage();
    // Only a view of the frame's bytes; copy() gives the returned picture pixels of its own,
    // because f ends with this coroutine.
    QImage picture(reinterpret_cast<const uchar*>(f->rgba.constData()), f->width, f->height, f->width * 4,
                   QImage::Format_RGBA8888);
    // As the clip is seen: a PAL frame of 16:15 pixels is 4:3.
    co_return MediaService::shownPicture(picture.copy(), f->sampleAspect);
}

QImage StudioThumbs::composeLogoThumb(const QImage& picture, const StudioData& data, int canvasW, int canvasH)
{
    if (canvasW <= 0 || canvasH <= 0 || picture.isNull())
        return {};
    const int r = data.fgRotationMeta;
    const bool turned = r == 90 || r == 270;
    const double dw = turned ? picture.height() : picture.width();
    const double dh = turned ? picture.width() : picture.height();
    if (dw <= 0 || dh <= 0)
        return {};
    QImage canvas(canvasW, canvasH, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be cleared; what the picture does not
    // cover stays transparent.
    canvas.fill(Qt::transparent);
    QPainter p(&canvas);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const StudioTransform& t = data.fgTransform;
    // Moving the origin to the layer's position first, then rotating, then drawing a rectangle
    // centred on the origin makes the picture turn about its own middle.
    p.translate(t.posX * canvasW, t.posY * canvasH);
    p.rotate(t.rotationDeg + r);
    // The scale is relative to the canvas width and the height follows the picture's aspect. An
    // unturned 1920×1080 picture at scale 0.5 on a canvas 1000 wide is drawn 500 by 281.25.
    const double w = t.scale * canvasW;
    const double h = t.scale * canvasW * dh / dw;
    p.drawImage(QRectF(-w / 2, -h / 2, w, h), picture);
    // Painting has to be finished before the image is handed out.
    p.end();
    return canvas;
}

QCoro::Task<std::optional<QString>> StudioThumbs::buildLogoThumb(const StudioEditorModel& m, Stage onStage)
{
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    // The model is read only before the first wait; copies of the data and canvas size keep later
    // edits from mixing into this thumbnail.
    const StudioData data = m.data;
    const int canvasW = m.canvasW, canvasH = m.canvasH;
    // The scrub time is held within 0 and the clip's duration, then converted from clip time to
    // source time.
    const double t = data.mapToSource(tolerantClamp(m.scrubSec, 0.0, m.dur()));
    studioThumbsReport(onStage, 0.1, "Capturing frame…");
    auto capture = fgFrame(data.fgPath, data.fgIsImage, t);
    QImage picture = co_await capture;
    if (picture.isNull())
        co_return std::nullopt;
    if (data.chroma.enabled) {
        studioThumbsReport(onStage, 0.4, "Saving frame…");
        // The engine reads the frame from a file of this run's own in the private
        // temporary folder.
        const QString dir = AppDirs::cacheSync();
        if (dir.isEmpty())
            co_return std::nullopt;
        const QString src = dir + QStringLiteral("/logo_src_%1_%2.png").arg(ms).arg(QUuid::createUuid().toString(QUuid::Id128));
        {
            // The enclosing block closes the file, and so flushes it, before the engine is asked
            // to read it.
            QFile file(src);
            if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || !picture.save(&file, "PNG")) {
                file.remove();
                co_return std::nullopt;
            }
        }
        studioThumbsReport(onStage, 0.6, "Removing background…");
        auto key = FrameForgeService::processChromaFrame(data.chroma.color, src, data.chroma.softness,
                                                         data.chroma.similarity, engineTimeoutMs());
        const std::optional<QByteArray> keyed = co_await key;
        // Removed before the answer is examined, so the early returns below leave no file behind.
        QFile::remove(src);
        if (!keyed || keyed->size() < 8)
            co_return std::nullopt;
        const QImage decoded = StudioPreviewBridge::decodePulled(*keyed);
        // The size has to match exactly, with eight bytes besides the pixels: a 100×50 picture
        // takes 8 + 20000 = 20008 bytes.
        if (decoded.isNull() || keyed->size() - 8 != qsizetype(decoded.width()) * decoded.height() * 4)
            co_return std::nullopt;
        picture = decoded;
    } else {
        studioThumbsReport(onStage, 0.5, "Preparing…");
    }
    studioThumbsReport(onStage, 0.85, "Finishing…");
    const QImage composed = composeLogoThumb(picture, data, canvasW, canvasH);
    if (composed.isNull())
        co_return std::nullopt;
    const QString files = AppDirs::files();
    QDir().mkpath(files);
    const QString path = files + QStringLiteral("/logo_thumb_%1.png").arg(ms);
    QSaveFile out(path);
    // A failure before commit() leaves no partial PNG under the final name.
    if (!out.open(QIODevice::WriteOnly) || !composed.save(&out, "PNG") || !out.commit())
        co_return std::nullopt;
    studioThumbsReport(onStage, 1.0, "Done");
    co_return path;
}

std::optional<QString> StudioThumbs::writeLiveThumb(const QByteArray& jpeg)
{
    const QString dir = AppDirs::filesSubDirSync(QStringLiteral("live_scene_thumb"));
    if (dir.isEmpty())
        return std::nullopt;
    // The time in the name gives each call its own file; two calls within one millisecond would
    // share a name, and the later one replaces the earlier.
    const QString path = dir + QStringLiteral("/frame_%1.jpg").arg(QDateTime::currentMSecsSinceEpoch());
    if (!writeFileAtomically(path, jpeg))
        return std::nullopt;
    return path;
}
