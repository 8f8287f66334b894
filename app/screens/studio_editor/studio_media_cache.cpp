/*
 * Loads filmstrip thumbnails and audio peaks per media path in coroutines, keeps them in maps and
 * emits changed() once a result is stored. Both loads return at once if the path is empty, already
 * stored or already loading, or if the cache is disposed. Otherwise they mark the path as loading,
 * await the decoder and check that the object still exists before touching its members. A waveform
 * is read from its peak file if there is one; failing that, FFmpeg decodes the sound to a
 * temporary file, which is reduced to peaks and saved for later runs.
 */
#include "app/screens/studio_editor/studio_media_cache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QtEndian>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>

#include "app/utils/app_logger.h"
#include "app/utils/app_dirs.h"
#include "app/services/ffmpeg_service.h"
#include "app/services/frame_forge_service.h"

namespace {

const QString kMediaCacheTag = QStringLiteral("studio waveform");

QCoro::Task<StudioMediaCache::WaveRun> runWaveThroughFfmpeg(QStringList args)
{
    auto task = FFmpegService::run(std::move(args));
    const FFmpegService::RunResult r = co_await task;
    co_return StudioMediaCache::WaveRun{r.ok, r.error};
}

// One runner shared by all caches, created on first use. While it is empty, loadWaveform falls
// back to runWaveThroughFfmpeg.
StudioMediaCache::WaveRunner& installedWaveRunner()
{
    static StudioMediaCache::WaveRunner runner;
    return runner;
}

QImage imageOfRgba(const FrameForgeService::Frame& f)
{
    // The product is computed in qsizetype because a large frame could overflow int. A buffer that
    // is too short gives a null image, which loadThumbs skips.
    if (f.width <= 0 || f.height <= 0 || f.rgba.size() < qsizetype(f.width) * f.height * 4)
        return {};
    // A QImage built on a foreign buffer does not own it, so copy() is needed for the picture to
    // outlive the frame.
    return QImage(reinterpret_cast<const uchar*>(f.rgba.constData()), f.width, f.height, f.width * 4,
                  QImage::Format_RGBA8888)
        .copy();
}

} // namespace

StudioMediaCache::StudioMediaCache(QObject* parent)
    : QObject(parent)
{
}

StudioMediaCache::~StudioMediaCache() = default;

void StudioMediaCache::dispose()
{
    // Loads waiting on a decoder see this flag when they resume. The waves_ map is left alone, so
    // peaks() still answers for stored paths.
    disposed_ = true;
    thumbs_.clear();
}

void StudioMediaCache::setWaveRunner(WaveRunner runner)
{
    installedWaveRunner() = std::move(runner);
}

std::vector<double> StudioMediaCache::thumbTimes(double durationSec)
{
    // A zero, negative or tiny duration is treated as 5 seconds, so the times still spread out.
    const double d = durationSec < 0.1 ? 5.0 : durationSec;
    std::vector<double> times;
    // Takes the middle of each of the equal slices: a 12 s clip gives 1, 3, 5, 7, 9 and 11.
    for (int i = 0; i < kThumbCount; ++i)
        times.push_back((i + 0.5) * d / kThumbCount);
    return times;
}

QCoro::Task<void> StudioMediaCache::loadThumbs(QString path, double durationSec)
{
    if (path.isEmpty() || thumbs_.count(path) || thumbsLoading_.contains(path) || disposed_)
        co_return;
    const std::vector<double> times = thumbTimes(durationSec);
    thumbsLoading_.insert(path);
    // Becomes null if the cache is deleted during the await; after that no member may be touched.
    QPointer<StudioMediaCache> self(this);
    std::vector<StudioThumb> list;
    try {
        auto task = FrameForgeService::extractFrames(times, path);
        const std::vector<FrameForgeService::Frame> frames = co_await task;
        // The i-th usable frame pairs with the i-th asked time, whatever was dropped.
        for (const FrameForgeService::Frame& f : frames) {
            if (!self || self->disposed_)
                break;
            QImage img = imageOfRgba(f);
            if (img.isNull())
                continue;
            // The index is clamped to the last time, in case more frames come back than were asked
            // for.
            list.push_back({std::move(img), times[std::min(list.size(), times.size() - 1)]});
        }
    } catch (const std::exception& e) {
        AppLogger::warn(QStringLiteral("studio filmstrip"), QString::fromUtf8(e.what()));
    }
    if (!self)
        co_return;
    thumbsLoading_.remove(path);
    if (disposed_)
        co_return;
    // After a failed extraction an empty list is stored too. The path then counts as loaded, so
    // later calls do not decode it again.
    thumbs_[path] = std::move(list);
    emit changed();
}

const std::vector<StudioThumb>* StudioMediaCache::thumbs(const QString& path) const
{
    // The pointer stays valid while other paths are added, because std::map does not move its
    // nodes, but dispose() invalidates it.
    const auto it = thumbs_.find(path);
    return it == thumbs_.end() ? nullptr : &it->second;
}

QImage StudioMediaCache::nearestThumb(const QString& path, double t) const
{
    const auto* list = thumbs(path);
    if (!list || list->empty())
        return {};
    const StudioThumb* best = &list->front();
    for (const StudioThumb& th : *list)
        if (std::abs(th.t - t) < std::abs(best->t - t))
            best = &th;
    return best->img;
}

const std::vector<double>* StudioMediaCache::peaks(const QString& path) const
{
    const auto it = waves_.find(path);
    return it == waves_.end() ? nullptr : &it->second;
}

quint64 StudioMediaCache::pathHash(const QString& path)
{
    quint64 h = 14695981039346656037ull;
    for (const char c : path.toUtf8()) {
        // The cast matters where char is signed: a byte above 127 would otherwise be sign-extended
        // and flip the upper bits of the hash.
        h ^= quint8(c);
        h *= 1099511628211ull;
    }
    return h;
}

QString StudioMediaCache::peakFilePath(const QString& mediaPath)
{
    const QFileInfo info(mediaPath);
    // The size is part of the file name, so a media file that changes size gets a new peak file. A
    // missing file counts as size 0.
    const qint64 size = info.exists() ? info.size() : 0;
    return AppDirs::files() + QStringLiteral("/cache/studio_wave/%1_%2.wv3").arg(pathHash(mediaPath)).arg(std::max<qint64>(size, 0));
}

QStringList StudioMediaCache::waveArguments(const QString& input, const QString& pcmOut)
{
    // The output file already exists as an empty temporary file, hence -y. The result is raw mono
    // sound at 1000 samples a second, two little-endian bytes each, which is the layout
    // peaksFromSamples reads.
    return {QStringLiteral("-y"), QStringLiteral("-i"), FFmpegService::ffmpegInputPath(input), QStringLiteral("-vn"),
            QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-ar"), QStringLiteral("1000"),
            QStringLiteral("-f"), QStringLiteral("s16le"), pcmOut};
}

std::vector<double> StudioMediaCache::peaksFromSamples(const QByteArray& s16le)
{
    const qsizetype n = s16le.size() / 2;
    // A 60 s clip has 60000 samples; divided by 167 that rounds to 359 peaks. Short and long clips
    // are held between the minimum and maximum counts.
    const int count = std::clamp(int(std::lround(double(n) / kSamplesPerPeak)), kMinPeaks, kMaxPeaks);
    std::vector<double> peaks(size_t(count), 0.0);
    if (n <= 0)
        return peaks;
    // Rounded up so that the buckets cover every sample. With 60000 samples and 359 peaks a bucket
    // holds 168: index 357 averages the last 24 samples, and index 358 starts past the end and
    // stays 0.
    const qsizetype bucket = std::clamp<qsizetype>(qsizetype(std::ceil(double(n) / count)), 1, n);
    const auto* data = reinterpret_cast<const uchar*>(s16le.constData());
    for (int i = 0; i < count; ++i) {
        const qsizetype start = i * bucket;
        if (start >= n)
            break;
        const qsizetype end = std::min(start + bucket, n);
        double sum = 0;
        for (qsizetype k = start; k < end; ++k)
            sum += std::abs(double(qFromLittleEndian<qint16>(data + 2 * k)));
        // Each value is the mean of the absolute samples in its bucket, not their maximum.
        peaks[size_t(i)] = sum / double(end - start);
    }
    // Scales the loudest bucket to 1. Pure silence is left at zeros, which also avoids dividing by
    // zero.
    const double m = *std::max_element(peaks.begin(), peaks.end());
    if (m > 0)
        for (double& p : peaks)
            p = std::clamp(p / m, 0.0, 1.0);
    return peaks;
}

QByteArray StudioMediaCache::peakBytes(const std::vector<double>& peaks)
{
    QByteArray out;
    out.reserve(qsizetype(peaks.size()));
    // One byte per peak, so some precision is lost: 0.5 becomes 128 and is read back as about
    // 0.502.
    for (const double p : peaks)
        out.append(char(quint8(std::clamp(std::lround(p * 255), 0L, 255L))));
    return out;
}

std::vector<double> StudioMediaCache::peaksFromBytes(const QByteArray& bytes)
{
    std::vector<double> peaks;
    peaks.reserve(size_t(bytes.size()));
    for (const char b : bytes)
        peaks.push_back(quint8(b) / 255.0);
    return peaks;
}

QCoro::Task<void> StudioMediaCache::loadWaveform(QString path)
{
    if (path.isEmpty() || waves_.count(path) || wavesLoading_.contains(path) || disposed_)
        co_return;
    wavesLoading_.insert(path);
    const QString peakFile = peakFilePath(path);
    {
        QFile stored(peakFile);
        // A missing file has size 0, so it fails the same test as one that is too short, and both
        // go on to decoding.
        if (stored.size() >= kMinPeakFileBytes && stored.open(QIODevice::ReadOnly)) {
            waves_[path] = peaksFromBytes(stored.readAll());
            wavesLoading_.remove(path);
            emit changed();
            co_return;
        }
    }
    // A unique sample file in the private temp folder: two screens never share one.
    QTemporaryFile pcm(AppDirs::cacheSync() + QStringLiteral("/studio_wave_%1_XXXXXX.pcm").arg(pathHash(path)));
    if (!pcm.open()) {
        AppLogger::warn(kMediaCacheTag, QStringLiteral("[studio waveform] no temporary file: ") + pcm.errorString());
        wavesLoading_.remove(path);
        co_return;
    }
    // Only the handle is closed, so that FFmpeg can write to the path. The object lives on in the
    // coroutine and deletes the file when the coroutine ends, on every path out.
    pcm.close();
    QPointer<StudioMediaCache> self(this);
    const WaveRunner runner = installedWaveRunner() ? installedWaveRunner() : WaveRunner(runWaveThroughFfmpeg);
    auto task = runner(waveArguments(path, pcm.fileName()));
    const WaveRun run = co_await task;
    if (!self || self->disposed_) {
        if (self)
            self->wavesLoading_.remove(path);
        co_return;
    }
    QFile samples(pcm.fileName());
    // Nothing is stored on failure, so unlike thumbnails a later call tries again.
    if (!run.ok || !samples.exists() || !samples.open(QIODevice::ReadOnly)) {
        AppLogger::warn(kMediaCacheTag, QStringLiteral("[studio waveform] FFmpeg failed: ") + run.error);
        wavesLoading_.remove(path);
        co_return;
    }
    const std::vector<double> peaks = peaksFromSamples(samples.readAll());
    waves_[path] = peaks;
    emit changed();
    // A failed write only costs a fresh computation next time.
    if (QDir().mkpath(QFileInfo(peakFile).path())) {
        // QSaveFile replaces the target only on commit(), so an interrupted write leaves no
        // partial peak file to be read later.
        QSaveFile out(peakFile);
        if (!out.open(QIODevice::WriteOnly) || out.write(peakBytes(peaks)) < 0 || !out.commit())
            AppLogger::warn(kMediaCacheTag, QStringLiteral("[studio waveform] cannot write ") + peakFile);
    }
    wavesLoading_.remove(path);
}
