/*
 * Turns files chosen in a dialog into clip items, and makes, turns and crops their PNG thumbnails.
 * A pick runs in stages: the dialog gives paths, each path is settled to a readable file or to a
 * copy in the picked folder, then duration and thumbnail are probed under time limits, and the
 * items are built in the order picked. The dialog folders, the test chooser and a list of names
 * live in function-local statics, so they last for the process and are shared by its callers.
 * Picture helpers report failure with a null or empty value, while file copies and deletions that
 * fail throw std::system_error.
 */
#include "app/services/media_service.h"

#include <QBuffer>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QApplication>
#include <QFileDialog>
#include <QPointer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <QTransform>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <memory>
#include <system_error>

#include "app/models/crop_data.h"
#include "app/models/video_file_item.h"
#include "app/utils/app_dirs.h"
#include "app/services/ffmpeg_service.h"
#include "app/services/frame_forge_service.h"
#include "app/services/picked_file_order.h"
#include "app/services/upright_picture.h"
#include "app/utils/task_race.h"
#include "app/utils/tolerant_clamp.h"

namespace {

// Handed out by reference so that pickFromStorage can both read it and assign to it. It is empty
// until the first pick, and chooseFiles then opens the home folder instead.
QString& lastMediaFolder()
{
    static QString folder;
    return folder;
}

QString& lastAudioFolder()
{
    static QString folder;
    return folder;
}

MediaService::FileChooser& mediaFileChooser()
{
    static MediaService::FileChooser chooser;
    return chooser;
}

QStringList& unsupportedMtsFiles()
{
    static QStringList names;
    return names;
}

// Round to the nearest integer, halves away from zero.
int roundAway(double v)
{
    return int(std::lround(v));
}

// Bytes that cannot be decoded leave the picture null, which callers must test before they use its
// size.
QImage decodeFirstFrame(const QByteArray& bytes)
{
    QImage picture;
    picture.loadFromData(bytes);
    return picture;
}

// Both cases of an extension are listed, so a case-sensitive match also finds A.MP4. For the label
// Media and the extension mp4 the result is "Media (*.mp4 *.MP4)".
QString nameFilter(const QString& label, const QStringList& extensions)
{
    QStringList globs;
    for (const auto& e : extensions)
        globs << QStringLiteral("*.") + e << QStringLiteral("*.") + e.toUpper();
    return label + QStringLiteral(" (") + globs.join(QLatin1Char(' ')) + QLatin1Char(')');
}

[[noreturn]] void throwFileError(const QString& what, const QString& path)
{
    // Must run right after the failed call, since later library calls can overwrite errno. EIO
    // stands in when errno is 0, because an error code of 0 would read as success.
    throw std::system_error(errno ? errno : EIO, std::generic_category(), (what + QStringLiteral(": ") + path).toStdString());
}

// Path components of a resolved path: symbolic links of the folders are followed, the
// file name itself is kept (a link in the folder is the link, not its target).
QStringList resolvedComponents(const QString& path)
{
    // The path is made absolute and its ".." parts are removed before the folder is resolved. A
    // folder that does not exist has no canonical path, so the result is then an empty list.
    const QFileInfo info(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (folder.isEmpty())
        return {};
    return (folder + QLatin1Char('/') + info.fileName()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// The defaults are also the fallback: a photo, or a video whose duration cannot be read, keeps the
// photo duration and has no thumbnail.
struct Probe {
    qint64 durationMs = MediaService::kPhotoDurationMs;
    std::optional<QByteArray> thumbnail;
};

// A photo needs only a thumbnail. A video is asked for its duration first, and the frame is
// extracted only if that succeeds, so an unreadable video does not cost a second wait.
QCoro::Task<Probe> probeFile(QString path, bool isImage)
{
    using std::chrono::milliseconds;
    Probe p;
    if (isImage) {
        auto thumb = awaitWithin(MediaService::extractThumbnail(path, true), milliseconds(MediaService::kThumbLimitMs));
        // Two optionals are nested here: the outer one is empty when awaitWithin gave no result,
        // the inner one when the picture could not be made. Both end as a missing thumbnail, not
        // as an error.
        if (auto t = co_await thumb)
            p.thumbnail = *t;
        co_return p;
    }
    auto durationTask = awaitWithin(FFmpegService::getVideoDuration(path), milliseconds(MediaService::kDurationLimitMs));
    const double seconds = (co_await durationTask).value_or(0.0);
    // Written as a negated comparison so that NaN is caught together with zero and negative
    // values.
    if (!(seconds > 0))
        co_return p;
    p.durationMs = std::llround(seconds * 1000);
    auto thumb = awaitWithin(MediaService::extractThumbnail(path, false), milliseconds(MediaService::kThumbLimitMs));
    if (auto t = co_await thumb)
        p.thumbnail = *t;
    co_return p;
}

} // namespace

QString MediaService::pickedDir()
{
    return AppDirs::files() + QStringLiteral("/picked_videos");
}

QStringList MediaService::mediaExtensions(bool imagesOnly, bool videosOnly)
{
    static const QStringList images{"jpg", "jpeg", "png", "gif", "bmp", "webp", "heic", "heif", "avif"};
    static const QStringList videos{"mp4", "mov", "avi", "mkv", "webm", "flv", "3gp", "mts", "m2ts"};
    if (imagesOnly)
        return images;
    if (videosOnly)
        return videos;
    return videos + images;
}

QString MediaService::mediaNameFilter(bool imagesOnly, bool videosOnly)
{
    return nameFilter(QStringLiteral("Media"), mediaExtensions(imagesOnly, videosOnly));
}

const QStringList& MediaService::audioExtensions()
{
    static const QStringList audio{"mp3", "mpeg", "mpga", "mp2", "mpa",  "m2a",  "m4a",  "m4b", "aac", "wav", "flac", "ogg",
                                   "oga", "opus", "weba", "wma", "amr", "aiff", "aif", "aifc", "caf", "mka", "ac3"};
    return audio;
}

// Tells from the path text alone whether a file can be used where it lies; existence is for the
// caller to check. The picked folder is tested first because its own path may contain "/com." and
// "/files/", which the last test refuses. For example, /data/com.x/files/picked_videos/a.mp4 is
// usable, but /data/com.x/files/a.mp4 is not.
bool MediaService::isDirectlyUsable(const QString& path)
{
    if (path.contains(QLatin1String("/picked_videos/")) || path.contains(QLatin1String("\\picked_videos\\")))
        return true;
    const QString lower = path.toLower();
    if (lower.contains(QLatin1String("/cache/")) || lower.contains(QLatin1String("\\cache\\")))
        return false;
    return !(lower.contains(QLatin1String("/com.")) && lower.contains(QLatin1String("/files/")));
}

std::optional<QString> MediaService::parentDir(const QString& path)
{
    // Accepts both kinds of separator and cuts at the later one. A bare name gives -1 and a file
    // in the root gives 0, and neither yields a folder: "/home/u/a.mp4" gives "/home/u", but
    // "/a.mp4" gives nothing.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    if (cut <= 0)
        return std::nullopt;
    return path.left(cut);
}

// The time prefix keeps equal names from different picks apart, and characters outside the plain
// set become underscores. With 1700 and "my clip(1).mp4" the result is "1700_my_clip_1_.mp4".
QString MediaService::storedName(qint64 epochMs, const QString& pickedName)
{
    static const QRegularExpression other(QStringLiteral("[^A-Za-z0-9_.\\-]"));
    QString safe = pickedName;
    safe.replace(other, QStringLiteral("_"));
    return QString::number(epochMs) + QLatin1Char('_') + safe;
}

namespace {

// A free name in the picked folder: the stored name, else the same with "_<n>" before
// the extension. Two files picked within one millisecond never share a copy.
QString freeTarget(const QString& folder, const QString& name)
{
    QString candidate = folder + QLatin1Char('/') + name;
    const QFileInfo info(name);
    // Only the last suffix counts as the extension, so "5_a.tar.gz" becomes "5_a.tar_1.gz" when
    // the first name is taken. The number grows until a name is free.
    const QString stem = info.completeBaseName();
    const QString ext = info.suffix();
    for (int n = 1; QFileInfo::exists(candidate); ++n)
        candidate = folder + QLatin1Char('/') + stem + QLatin1Char('_') + QString::number(n)
            + (ext.isEmpty() ? QString() : QLatin1Char('.') + ext);
    return candidate;
}

QString ensurePickedDir()
{
    const QString folder = MediaService::pickedDir();
    // mkpath also succeeds when the folder is already there, so this can be called before each
    // write.
    if (!QDir().mkpath(folder))
        throwFileError(QStringLiteral("cannot create the picked media folder"), folder);
    return folder;
}

} // namespace

QString MediaService::copyToAppStorage(const QString& path, const QString& pickedName)
{
    const QString folder = pickedDir();
    // A file already in the picked folder is returned as it is, so picking it again makes no
    // second copy. The slash in the prefix keeps a sibling such as picked_videos_old from
    // matching.
    if (path.startsWith(folder + QLatin1Char('/')))
        return path;
    ensurePickedDir();
    const QString target = freeTarget(folder, storedName(QDateTime::currentMSecsSinceEpoch(), pickedName));
    // QFile::copy refuses to overwrite an existing file, which is why the target comes from
    // freeTarget.
    if (!QFile::copy(path, target))
        throwFileError(QStringLiteral("cannot copy the picked file"), path);
    return target;
}

// The upright check comes before the shortcut for usable paths: a photo that needs turning gets a
// copy even if its original could be read in place. If it cannot be decoded, it goes on through
// the ordinary rules. A failed write throws instead of falling back.
QString MediaService::usablePath(const QString& path, const QString& pickedName)
{
    if (VideoFileItem::isImageFile(pickedName) && UprightPicture::needsUprightCopy(path)) {
        const QImage upright = UprightPicture::load(path);
        if (!upright.isNull()) {
            const QString folder = ensurePickedDir();
            // The old extension is dropped because the copy's format is chosen from the decoded
            // picture and may differ from the original's.
            const QString name = storedName(QDateTime::currentMSecsSinceEpoch(), QFileInfo(pickedName).completeBaseName())
                + QLatin1Char('.') + QLatin1String(UprightPicture::copyExtension(upright));
            const QString target = freeTarget(folder, name);
            if (!UprightPicture::write(upright, target))
                throwFileError(QStringLiteral("cannot write the upright copy"), target);
            qInfo().noquote() << "[PICKER] upright copy of" << pickedName << "->" << QFileInfo(target).fileName();
            return target;
        }
        qWarning().noquote() << "[PICKER] cannot decode" << pickedName << "- used as it is";
    }
    if (QFileInfo::exists(path) && isDirectlyUsable(path))
        return path;
    return copyToAppStorage(path, pickedName);
}

QImage MediaService::rotateImage(const QImage& picture, int rotationDeg)
{
    const int w = picture.width(), h = picture.height();
    // Brings the angle into 0 to 359, since % keeps the sign in C++: -90 gives -90 + 360 = 270,
    // and 450 gives 90.
    const int turn = ((rotationDeg % 360) + 360) % 360;
    // Quarter turns move whole pixels, and 90 or 270 swaps width and height. Other angles take the
    // painter path below, which keeps the original size, so corners that turn outside are cut off
    // and uncovered areas stay transparent.
    if (turn % 90 == 0)
        return picture.transformed(QTransform().rotate(turn));
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    // The origin moves to the centre before the turn, and the picture is drawn half its size up
    // and left, so it turns about its middle and not about its top left corner.
    painter.translate(w / 2.0, h / 2.0);
    painter.rotate(rotationDeg);
    painter.drawImage(QPointF(-w / 2.0, -h / 2.0), picture);
    return out;
}

std::optional<QByteArray> MediaService::pngOf(const QImage& picture)
{
    if (picture.isNull())
        return std::nullopt;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // An encoder failure and an empty result are treated alike, so a returned value holds at least
    // one byte.
    if (!picture.save(&buffer, "PNG") || png.isEmpty())
        return std::nullopt;
    return png;
}

std::optional<QByteArray> MediaService::downsamplePng(const QImage& picture)
{
    const int w = picture.width(), h = picture.height();
    if (w <= 0 || h <= 0)
        return std::nullopt;
    // The cap of 1.0 means small pictures are never enlarged.
    const double scale = std::min(1.0, double(kMaxThumbSide) / std::max(w, h));
    // A very flat picture could round to zero on one side: at scale 0.1, 4000 x 3 gives 400 x 0,
    // which is raised to 400 x 1.
    const QSize target(std::max(1, roundAway(w * scale)), std::max(1, roundAway(h * scale)));
    if (target == picture.size())
        return pngOf(picture);
    return pngOf(picture.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

// Exceptions from decoding or frame extraction are logged and become an empty result, so one bad
// file does not end the probing of a whole pick.
QCoro::Task<std::optional<QByteArray>> MediaService::extractThumbnail(QString path, bool isImage)
{
    try {
        if (isImage) {
            const QImage picture = UprightPicture::load(path);
            if (picture.isNull())
                co_return std::nullopt;
            // The width is fixed and the height follows the proportions, so unlike downsamplePng
            // this can also enlarge a small photo. The null check above keeps the division from
            // meeting a zero width.
            const int height = std::max(1, roundAway(double(picture.height()) * kPhotoThumbWidth / picture.width()));
            co_return pngOf(picture.scaled(kPhotoThumbWidth, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        }
        QElapsedTimer clock;
        clock.start();
        auto extract = FrameForgeService::extractFrame(path, 0.0);
        const auto frame = co_await extract;
        // The image made below reads width * height * 4 bytes straight from this buffer, so a
        // shorter one would be read past its end. The product is computed in qsizetype because it
        // could overflow an int.
        if (!frame || frame->width < 1 || frame->height < 1
            || frame->rgba.size() < qsizetype(frame->width) * frame->height * 4) {
            qWarning().noquote() << "[PICK-TIME] no frame for" << QFileInfo(path).fileName()
                                 << FrameForgeService::lastExtractFrameError;
            co_return std::nullopt;
        }
        // This constructor does not copy: the image borrows the frame's bytes, and shownPicture
        // may return an image that still shares them. The frame must therefore stay alive until
        // the PNG has been written.
        const QImage raw(reinterpret_cast<const uchar*>(frame->rgba.constData()), frame->width, frame->height,
                         frame->width * 4, QImage::Format_RGBA8888);
        // Seen at its sample aspect and turned as the export draws the clip. A crop kept in
        // stored pixels still maps onto it by proportion (cropInThumbnail).
        const QImage shown = shownPicture(raw, frame->sampleAspect);
        // The aspect has to be applied before the turn, because it stretches the stored width. A
        // 720 x 576 frame with aspect 1.4222 becomes 1024 x 576 and, after a turn of 90, 576 x
        // 1024. The size limit comes last, so it applies to the final shape.
        const auto png = downsamplePng(frame->rotation ? rotateImage(shown, frame->rotation) : shown);
        qInfo().noquote() << "[PICK-TIME] clip thumbnail" << clock.elapsed() << "ms," << (png ? png->size() : 0)
                          << "bytes";
        co_return png;
    } catch (const std::exception& e) {
        qWarning().noquote() << "[PICK-TIME] thumbnail failed:" << e.what();
    }
    co_return std::nullopt;
}

QImage MediaService::shownPicture(const QImage& stored, double sampleAspect)
{
    // An aspect that is zero, negative, NaN or within 0.001 of 1 counts as square pixels, which
    // also saves a needless rescale. Otherwise only the width changes.
    if (stored.isNull() || !(sampleAspect > 0) || std::abs(sampleAspect - 1.0) < 1e-3)
        return stored;
    const int width = std::max(1, roundAway(stored.width() * sampleAspect));
    return stored.scaled(width, stored.height(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Falls back to the bytes it was given when they cannot be decoded or encoded again, so the caller
// keeps its old thumbnail instead of losing it.
QCoro::Task<QByteArray> MediaService::rotateThumbnail(QByteArray bytes, int rotationDeg)
{
    if (rotationDeg == 0)
        co_return bytes;
    const QImage picture = decodeFirstFrame(bytes);
    if (picture.isNull())
        co_return bytes;
    co_return pngOf(rotateImage(picture, rotationDeg)).value_or(bytes);
}

// Maps a crop to thumbnail pixels. Unless the crop is in raw space, the rectangle is first turned
// clockwise with its frame, and the reference sides swap at 90 and 270. For a 1920 x 1080 source,
// rotation 90 and a crop at (100, 200) of 300 x 400, left is 1080 - 200 - 400 = 480, top is 100
// and the size is 400 x 300. On a 540 x 960 thumbnail this halves to (240, 50) and 200 x 150.
QRectF MediaService::cropInThumbnail(const CropData& crop, int sourceWidth, int sourceHeight, bool cropIsRawSpace,
                                     int rotationDeg, int thumbWidth, int thumbHeight)
{
    double left = crop.x, top = crop.y, width = crop.width, height = crop.height;
    double refW = sourceWidth, refH = sourceHeight;
    // Only exactly 90, 180 and 270 are handled, so the rotation must already be in that form;
    // other values are mapped by plain proportion.
    if (!cropIsRawSpace && rotationDeg == 90) {
        left = sourceHeight - crop.y - crop.height;
        top = crop.x;
        std::swap(width, height);
        std::swap(refW, refH);
    } else if (!cropIsRawSpace && rotationDeg == 180) {
        left = sourceWidth - crop.x - crop.width;
        top = sourceHeight - crop.y - crop.height;
    } else if (!cropIsRawSpace && rotationDeg == 270) {
        left = crop.y;
        top = sourceWidth - crop.x - crop.width;
        std::swap(width, height);
        std::swap(refW, refH);
    }
    // An unknown source size cannot be divided by. The empty rectangle tells cropThumbnail to give
    // no picture.
    if (refW <= 0 || refH <= 0)
        return {};
    // Positions may be 0, but sizes have a lower bound of 1, so a very thin crop still covers a
    // pixel of the thumbnail.
    return QRectF(tolerantClamp(left * thumbWidth / refW, 0.0, double(thumbWidth)),
                  tolerantClamp(top * thumbHeight / refH, 0.0, double(thumbHeight)),
                  tolerantClamp(width * thumbWidth / refW, 1.0, double(thumbWidth)),
                  tolerantClamp(height * thumbHeight / refH, 1.0, double(thumbHeight)));
}

QCoro::Task<std::optional<QByteArray>> MediaService::cropThumbnail(QByteArray bytes, CropData crop, int sourceWidth,
                                                                   int sourceHeight, bool cropIsRawSpace, int rotationDeg)
{
    const QImage thumb = decodeFirstFrame(bytes);
    if (thumb.isNull())
        co_return std::nullopt;
    const QRectF source =
        cropInThumbnail(crop, sourceWidth, sourceHeight, cropIsRawSpace, rotationDeg, thumb.width(), thumb.height());
    if (source.isEmpty())
        co_return std::nullopt;
    const int outW = tolerantClamp(roundAway(source.width()), 1, thumb.width());
    const int outH = tolerantClamp(roundAway(source.height()), 1, thumb.height());
    QImage out(outW, outH, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    {
        QPainter painter(&out);
        painter.drawImage(QRectF(0, 0, outW, outH), thumb, source);
    }
    // A crop that is not in raw space was already turned by cropInThumbnail, so turning the pixels
    // here would turn them twice. A raw crop is cut first and turned afterwards.
    if (!cropIsRawSpace || rotationDeg == 0)
        co_return pngOf(out);
    co_return pngOf(rotateImage(out, rotationDeg));
}

QCoro::Task<std::optional<QByteArray>> MediaService::downsampleImageBytes(QByteArray bytes)
{
    const QImage picture = decodeFirstFrame(bytes);
    if (picture.isNull()) {
        qWarning().noquote() << "[MediaService] downsampleImageBytes error: the bytes are no picture";
        co_return std::nullopt;
    }
    co_return downsamplePng(picture);
}

QCoro::Task<qint64> MediaService::getVideoDurationMsByUri(QString)
{
    co_return 0;
}

QCoro::Task<double> MediaService::getMediaDurationSec(QString path)
{
    if (path.startsWith(QLatin1String("content://"))) {
        auto task = getVideoDurationMsByUri(path);
        const qint64 ms = co_await task;
        // Divides by a floating-point number to keep the fraction: 1500 ms gives 1.5 s. A count
        // below 1 becomes 0.0.
        co_return ms < 1 ? 0.0 : ms / 1000.0;
    }
    auto task = FFmpegService::getVideoDuration(path);
    co_return co_await task;
}

// Deletes a file only if it really lies below the picked folder, with folder links resolved on
// both sides. A path elsewhere, a missing file or a folder is ignored without an error; only a
// removal that fails throws.
QCoro::Task<void> MediaService::deleteAppVideo(QString path)
{
    // resolvedComponents follows links in the parent only, so a dummy last name is added to get
    // the picked folder itself resolved. The comparison below leaves that name out again.
    const QStringList folder = resolvedComponents(pickedDir() + QStringLiteral("/x"));
    const QStringList target = resolvedComponents(path);
    // With the dummy name included, this size demands at least one component below the folder, so
    // the folder itself cannot match. It also keeps std::equal from running past the end of the
    // target.
    if (folder.isEmpty() || target.size() < folder.size())
        co_return;
    // Whole components are compared, not text, so picked_videos_old does not pass as
    // picked_videos. Files in subfolders are accepted as well.
    if (!std::equal(folder.begin(), folder.end() - 1, target.begin()))
        co_return;
    const QString resolved = QLatin1Char('/') + target.join(QLatin1Char('/'));
    if (!QFileInfo(resolved).isFile())
        co_return;
    if (!QFile::remove(resolved))
        throwFileError(QStringLiteral("cannot delete"), resolved);
}

// Copies are made one after another before any probe starts, since the probes read the settled
// paths. If a file cannot be copied, the exception ends the whole call and no items are returned.
QCoro::Task<std::vector<VideoFileItem>> MediaService::itemsForPickedFiles(QStringList paths)
{
    QElapsedTimer clock;
    clock.start();
    struct Picked {
        QString used, name;
        qint64 size = 0;
        bool isImage = false;
    };
    std::vector<Picked> picked;
    for (const auto& path : paths) {
        Picked p;
        p.name = QFileInfo(path).fileName();
        p.used = usablePath(path, p.name);
        p.size = QFileInfo(p.used).size();
        // Judged by the picked name, as usablePath does, and not by the name of the copy, so both
        // decide alike.
        p.isImage = VideoFileItem::isImageFile(p.name);
        picked.push_back(p);
    }
    qInfo().noquote() << "[PICK-TIME] copies ready" << clock.elapsed() << "ms";

    // Sized in advance so that each probe writes to its own slot. The vector never grows while
    // probes run, and results stay matched to their files whatever order they finish in.
    auto probes = std::make_shared<std::vector<Probe>>(picked.size());
    // At most kProbeWidth probes are meant to run at once. The lambda refers to the local list of
    // picked files, so this coroutine must wait for the run to end before it leaves.
    auto run = forEachBounded(int(picked.size()), kProbeWidth, [&picked, probes](int i) -> QCoro::Task<void> {
        auto task = probeFile(picked[size_t(i)].used, picked[size_t(i)].isImage);
        (*probes)[size_t(i)] = co_await task;
    });
    co_await run;
    qInfo().noquote() << "[PICK-TIME] probes done" << clock.elapsed() << "ms";

    std::vector<VideoFileItem> items;
    for (size_t i = 0; i < picked.size(); ++i) {
        VideoFileItem item(picked[i].used, picked[i].name, (*probes)[i].durationMs, picked[i].size, picked[i].isImage);
        item.thumbnail = (*probes)[i].thumbnail;
        items.push_back(std::move(item));
    }
    co_return items;
}

// An empty chooser brings the real dialog back, because chooseFiles tests whether one is set.
void MediaService::setFileChooserForTesting(FileChooser chooser)
{
    mediaFileChooser() = std::move(chooser);
}

QString MediaService::audioNameFilter()
{
    return nameFilter(QStringLiteral("Audio"), audioExtensions());
}

QCoro::Task<QStringList> MediaService::chooseFiles(FileChoice choice)
{
    if (mediaFileChooser()) {
        auto chosen = mediaFileChooser()(choice);
        co_return co_await chosen;
    }
    // Not deleted on close: a dialog deleted on close cannot be awaited.
    const QString folder = choice.folder.isEmpty() ? QDir::homePath() : choice.folder;
    // The active window owns the dialog and may be destroyed during the wait, taking the dialog
    // with it. QPointer then becomes null, where a plain pointer would dangle.
    QPointer<QFileDialog> dialog = new QFileDialog(QApplication::activeWindow(), choice.title, folder);
    dialog->setObjectName(QStringLiteral("MediaFileDialog"));
    dialog->setFileMode(choice.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog->setNameFilters(choice.nameFilters);
    // A window with a face of its own (the reel editor's black one) gives every label
    // inside it that face's ink; the dialog's own ground is the app's, so are its names.
    dialog->setStyleSheet(QStringLiteral("QLabel { color: palette(window-text); }"));
    auto* order = new PickedFileOrder(dialog);
    // open() returns at once and leaves the event loop running, so the coroutine can wait for the
    // finished signal without blocking the interface.
    dialog->open();
    auto finished = qCoro(dialog.data(), &QFileDialog::finished);
    const int result = co_await finished;
    QStringList files;
    // If the dialog is gone, the list stays empty, just as after a cancel. The selection must be
    // read before the deletion is requested, and deleteLater is used because the code may be
    // resuming from inside the dialog's own signal.
    if (dialog) {
        if (result == QDialog::Accepted)
            files = order->selectedFiles();
        dialog->deleteLater();
    }
    co_return files;
}

QCoro::Task<std::vector<VideoFileItem>> MediaService::pickFromStorage(bool allowMultiple, bool imagesOnly, bool videosOnly)
{
    auto choose = chooseFiles({QStringLiteral("Choose media"), lastMediaFolder(),
                               {mediaNameFilter(imagesOnly, videosOnly)}, allowMultiple});
    QStringList chosen = co_await choose;
    // The dialog already limits the choice, but a chooser set for testing may return more files
    // than asked for.
    if (!allowMultiple && chosen.size() > 1)
        chosen = chosen.mid(0, 1);
    qInfo().noquote() << "[PICKER] picked" << chosen.size() << "files";
    if (chosen.isEmpty())
        co_return {};
    // Remembered before the files are copied, so the next dialog opens here even if this pick then
    // fails.
    if (auto parent = parentDir(chosen.first()))
        lastMediaFolder() = *parent;
    auto task = itemsForPickedFiles(chosen);
    co_return co_await task;
}

// Works like a media pick without probing or items: it returns one path, either the original or
// its copy. The folder is remembered apart from the media one, so the two dialogs do not move each
// other.
QCoro::Task<std::optional<QString>> MediaService::pickAudioFromStorage()
{
    auto choose = chooseFiles({QStringLiteral("Choose audio"), lastAudioFolder(), {audioNameFilter()}, false});
    const QStringList chosen = co_await choose;
    if (chosen.isEmpty() || chosen.first().isEmpty())
        co_return std::nullopt;
    const QString path = chosen.first();
    if (auto parent = parentDir(path))
        lastAudioFolder() = *parent;
    if (QFileInfo::exists(path) && isDirectlyUsable(path))
        co_return path;
    co_return copyToAppStorage(path, QFileInfo(path).fileName());
}

QStringList MediaService::takeUnsupportedMtsFiles()
{
    // Reading also empties the list, so names are handed out once and a second call in a row gets
    // nothing.
    return std::exchange(unsupportedMtsFiles(), QStringList());
}

QCoro::Task<bool> MediaService::saveVideoToGalleryCompat(QString)
{
    co_return false;
}
