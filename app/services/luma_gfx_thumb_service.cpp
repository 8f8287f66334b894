/*
 * Turns the first frame of a local clip into a PNG whose dark areas are transparent, and remembers
 * the result by key. A request looks in memory, then joins work already running for the same key,
 * then looks on disk, and only then waits for a slot and runs ffmpeg. The maps, the queue and the
 * slot count are shared by all calls and carry no lock, so everything here has to run on one
 * thread.
 */
#include "app/services/luma_gfx_thumb_service.h"

#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QImage>
#include <QImageReader>
#include <QPromise>
#include <QSaveFile>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <memory>

#include "app/utils/app_dirs.h"
#include "app/utils/app_logger.h"
#include "app/services/ffmpeg_service.h"
#include "app/services/gfx_file_cache_service.h"

namespace {

const QString kTag = QStringLiteral("GfxCache");

std::map<QString, QString> g_made; // key -> picture
// One generation shared by all callers that ask for the same key. `result` has to be set before
// the promise finishes, as the waiters read it right after; empty means failure.
struct Work {
    QPromise<void> promise;
    QFuture<void> finished;
    std::optional<QString> result;
};
std::map<QString, std::shared_ptr<Work>> g_pending;
int g_lumaThumbActive = 0;
std::deque<std::shared_ptr<QPromise<void>>> g_queue;

FFmpegService::Group runGroup()
{
    static const FFmpegService::Group group = FFmpegService::newGroup();
    return group;
}

// Takes a free slot at once or waits in line, first come first served. A waiter does not raise the
// count when it wakes, because it inherits the slot of the one that released it.
QCoro::Task<void> acquire()
{
    if (g_lumaThumbActive < LumaGfxThumbService::kSlots) {
        ++g_lumaThumbActive;
        co_return;
    }
    auto turn = std::make_shared<QPromise<void>>();
    turn->start();
    QFuture<void> ready = turn->future();
    g_queue.push_back(turn);
    co_await ready;
}

void releaseLumaThumbSlot()
{
    if (g_queue.empty()) {
        --g_lumaThumbActive;
        return;
    }
    // The slot passes straight to the longest waiter and the count stays as it is; lowering it
    // first would let a newcomer take the slot in between.
    const auto next = g_queue.front();
    g_queue.pop_front();
    next->finish();
}

// The first frame, scaled by ffmpeg, as 24-bit RGB in `framePath`.
QCoro::Task<bool> extractFirstFrame(QString source, QString framePath)
{
    // The -2 lets ffmpeg choose an even height that keeps the aspect ratio.
    QStringList args{QStringLiteral("-i"),
                     source,
                     QStringLiteral("-frames:v"),
                     QStringLiteral("1"),
                     QStringLiteral("-an"),
                     QStringLiteral("-vf"),
                     QStringLiteral("scale=%1:-2,format=rgb24").arg(LumaGfxThumbService::kWidth),
                     QStringLiteral("-y"),
                     framePath};
    auto task = FFmpegService::run(args, runGroup());
    const FFmpegService::RunResult r = co_await task;
    co_return r.ok && QFileInfo(framePath).size() > 0;
}

QCoro::Task<std::optional<QString>> generate(QString key, QString source)
{
    if (!QFileInfo::exists(source))
        co_return std::nullopt;
    const QString dir = AppDirs::filesSubDirSync(QStringLiteral("luma_thumbs"));
    if (dir.isEmpty())
        co_return std::nullopt;
    const QString frame = dir + QStringLiteral("/frame_") + key + QStringLiteral(".png");
    const QString picture = dir + QLatin1Char('/') + key + QStringLiteral(".png");
    // Removes a leftover from an earlier run, so the size check after ffmpeg cannot accept an old
    // frame.
    QFile::remove(frame);
    auto extract = extractFirstFrame(source, frame);
    if (!(co_await extract))
        co_return std::nullopt;
    QImage image = QImageReader(frame).read();
    if (image.isNull())
        co_return std::nullopt;
    // applyLumaKey expects four bytes per pixel in the order R, G, B, A, which this format
    // guarantees.
    image = image.convertToFormat(QImage::Format_RGBA8888);
    LumaGfxThumbService::applyLumaKey(image);
    // The picture appears under its name only on commit. makeOnce accepts any file of that name as
    // finished, so a half-written one must never stand there.
    QSaveFile out(picture);
    if (!out.open(QIODevice::WriteOnly) || !image.save(&out, "PNG") || !out.commit())
        co_return std::nullopt;
    QFile::remove(frame);
    co_return picture;
}

QCoro::Task<std::optional<QString>> makeOnce(QString key, QString source)
{
    const QString existing = LumaGfxThumbService::folder() + QLatin1Char('/') + key + QStringLiteral(".png");
    if (QFileInfo(existing).isFile()) {
        g_made[key] = existing;
        co_return existing;
    }
    // Taken after the disk check, so a picture that already exists never waits for a slot.
    co_await acquire();
    std::optional<QString> result;
    try {
        auto task = generate(key, source);
        result = co_await task;
    } catch (const std::exception& e) {
        AppLogger::warn(kTag, QStringLiteral("Thumbnail failed for %1: %2").arg(source, QString::fromUtf8(e.what())));
    }
    releaseLumaThumbSlot();
    // A failure is not remembered, so the next request for the key tries again.
    if (result)
        g_made[key] = *result;
    co_return result;
}

QCoro::Task<void> runPending(std::shared_ptr<Work> work, QString key, QString source)
{
    try {
        auto task = makeOnce(key, source);
        work->result = co_await task;
    } catch (...) {
        work->result.reset();
    }
    // By now a success is already in g_made, so a later caller finds it there, and after a failure
    // a later caller starts anew. Those already waiting hold the work through their own pointer.
    g_pending.erase(key);
    work->promise.finish();
}

} // namespace

QString LumaGfxThumbService::keyFor(qint64 templateId, const QString& localPath)
{
    return QStringLiteral("lumathumb_%1_%2").arg(templateId).arg(GfxFileCacheService::stableHash(localPath));
}

QString LumaGfxThumbService::folder()
{
    return AppDirs::files() + QStringLiteral("/luma_thumbs");
}

// Alpha is 0 up to a brightness of 0.1, 255 from 0.24, and rises linearly between, which softens
// the edges. Grey 43 has brightness 0.169, a fraction of 0.49 and so alpha 125; grey 25 gives 0
// and grey 62 gives 255.
int LumaGfxThumbService::alphaForRgb(int r, int g, int b)
{
    const double brightness = (0.299 * r + 0.587 * g + 0.114 * b) / 255.0;
    double fraction = 0;
    if (brightness >= 0.24)
        fraction = 1;
    else if (brightness > 0.1)
        fraction = (brightness - 0.1) / (0.24 - 0.1);
    return int(std::clamp(std::lround(fraction * 255.0), 0L, 255L));
}

void LumaGfxThumbService::applyLumaKey(QImage& rgba)
{
    for (int y = 0; y < rgba.height(); ++y) {
        // Fetched anew for each row, because rows may be padded. Only the alpha byte is replaced;
        // the colours stay.
        uchar* p = rgba.scanLine(y);
        for (int x = 0; x < rgba.width(); ++x, p += 4)
            p[3] = uchar(alphaForRgb(p[0], p[1], p[2]));
    }
}

QCoro::Task<std::optional<QString>> LumaGfxThumbService::fromLocal(qint64 templateId, QString localPath)
{
    if (localPath.isEmpty())
        co_return std::nullopt;
    const QString key = keyFor(templateId, localPath);
    if (auto it = g_made.find(key); it != g_made.end()) {
        const QString path = it->second;
        co_return path;
    }
    std::shared_ptr<Work> work;
    if (auto it = g_pending.find(key); it != g_pending.end()) {
        work = it->second;
    } else {
        work = std::make_shared<Work>();
        work->promise.start();
        work->finished = work->promise.future();
        // Entered before the work starts, since runPending can run to its end within the call when
        // the picture is on disk, and its erase must find the entry.
        g_pending.emplace(key, work);
        runPending(work, key, localPath);
    }
    QFuture<void> finished = work->finished;
    // Work that ended within the call needs no wait.
    if (!finished.isFinished())
        co_await finished;
    std::optional<QString> result = work->result;
    co_return result;
}

// Does not stop running work, whose later release would lower the count below zero, so call it
// only when nothing is in progress.
void LumaGfxThumbService::resetForTesting()
{
    g_made.clear();
    g_pending.clear();
    g_queue.clear();
    g_lumaThumbActive = 0;
}
