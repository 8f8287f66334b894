#include "app/services/media_normalize_service.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

#include "app/utils/app_dirs.h"
#include "app/services/ffmpeg_service.h"
#include "app/services/media_normalize_index.h"
#include "app/utils/bounded_process.h"
#include "app/utils/json_reader.h"
#include "app/utils/task_race.h"

using Json = nlohmann::ordered_json;

namespace {

const QString kLibx264 = QStringLiteral("libx264");
const QString kCameraTag = QStringLiteral("mts1080p30");

QString& chosenEncoder()
{
    static QString encoder;
    return encoder;
}

QStringList& encoderCandidates()
{
    static QStringList candidates{QStringLiteral("h264_nvenc"), QStringLiteral("h264_qsv"), QStringLiteral("h264_amf")};
    return candidates;
}

std::shared_ptr<TaskSettle>& detectionInFlight()
{
    static std::shared_ptr<TaskSettle> settle;
    return settle;
}

QString text(const Json& map, const char* key)
{
    auto it = map.find(key);
    return it != map.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

double number(const Json& map, const char* key)
{
    auto it = map.find(key);
    return it != map.end() && it->is_number() ? it->get<double>() : 0.0;
}

NormalizeProbe failedProbe(const QString& path, qint64 size, qint64 mtime, const QString& error)
{
    NormalizeProbe p;
    p.path = path;
    p.codec = p.pixFmt = QStringLiteral("unknown");
    p.sizeBytes = size;
    p.mtimeMs = mtime;
    p.probeFailed = true;
    p.probeError = error;
    p.noVideoStream = error == QLatin1String("no video stream");
    return p;
}

// Transfer, primaries (of the video stream) and the audio codec; later streams win.
void readColourAndAudio(const Json& document, NormalizeProbe& p)
{
    const Json streams = document.is_object() ? document.value("streams", Json::array()) : Json::array();
    if (!streams.is_array())
        return;
    for (const auto& s : streams) {
        if (!s.is_object())
            continue;
        const QString type = text(s, "codec_type");
        if (type == QLatin1String("video")) {
            p.colorTransfer = text(s, "color_transfer");
            p.colorPrimaries = text(s, "color_primaries");
        } else if (type == QLatin1String("audio")) {
            p.audioCodec = text(s, "codec_name");
        }
    }
}

QCoro::Task<NormalizeProbe> probeStreams(QString path, qint64 size, qint64 mtime)
{
    auto run = BoundedRun::run(FFmpegService::ffprobePath(),
                               {"-v", "quiet", "-print_format", "json", "-show_format", "-show_streams", path},
                               MediaNormalizeService::kProbeLimitMs);
    const BoundedRun r = co_await run;
    if (!r.finished || r.exitCode != 0) {
        const QString error = r.finished ? QStringLiteral("ffprobe failed") : QStringLiteral("probe timeout");
        qWarning().noquote() << "[Normalize] probe FAILED (" + error + ") — marking as probeFailed";
        co_return failedProbe(path, size, mtime, error);
    }
    const Json map = FFmpegService::parseProbeJson(r.out);
    if (map.contains("error")) {
        const QString error = text(map, "error");
        qWarning().noquote() << "[Normalize] probe FAILED (" + error + ") — marking as probeFailed";
        co_return failedProbe(path, size, mtime, error);
    }
    NormalizeProbe p;
    p.path = path;
    p.codec = text(map, "codec");
    p.pixFmt = text(map, "pix_fmt");
    p.width = int(number(map, "width"));
    p.height = int(number(map, "height"));
    p.durationSec = number(map, "duration");
    p.rotation = int(number(map, "rotation"));
    p.fps = number(map, "fps");
    p.sizeBytes = size;
    p.mtimeMs = mtime;
    JsonReadFailure failure;
    if (std::optional<Json> probed = readJson(r.out, kJsonToolOutputCap, &failure)) {
        try {
            readColourAndAudio(*probed, p);
        } catch (const std::exception& e) {
            qWarning().noquote() << "[Normalize] colour metadata unreadable:" << e.what();
        }
    } else {
        qWarning().noquote() << "[Normalize] colour metadata unreadable:" << failure.reason << failure.detail;
    }
    if (!(p.durationSec > 0)) {
        auto duration = awaitWithin(FFmpegService::getVideoDuration(path),
                                    std::chrono::milliseconds(MediaNormalizeService::kProbeLimitMs));
        p.durationSec = (co_await duration).value_or(0.0);
    }
    co_return p;
}

QCoro::Task<MediaNormalizeService::FrameTiming> scanFrameTiming(QString path)
{
    auto run = BoundedRun::run(FFmpegService::ffprobePath(),
                               {"-v", "error", "-select_streams", "v:0", "-read_intervals", "%+5", "-show_entries",
                                "frame=pts_time", "-of", "csv=p=0", path},
                               MediaNormalizeService::kScanLimitMs);
    const BoundedRun r = co_await run;
    if (!r.finished || r.exitCode != 0)
        co_return MediaNormalizeService::FrameTiming{};
    co_return MediaNormalizeService::analyseFrameTimes(MediaNormalizeService::parsePtsLines(QString::fromUtf8(r.out)));
}

void applyFrameTiming(NormalizeProbe& p, const MediaNormalizeService::FrameTiming& t)
{
    if (!t.isVfr && !t.isBroken)
        return;
    p.isVfr = true;
    p.cfrFps = t.isBroken ? 30.0 : MediaNormalizeService::nearestStandardFps(t.avgFps);
    qInfo().noquote() << QStringLiteral("[Normalize] %1 detected: %2 avgFps=%3 -> CFR %4")
                             .arg(t.isBroken ? "BROKEN-PTS" : "VFR", p.displayName())
                             .arg(t.avgFps, 0, 'f', 2)
                             .arg(std::lround(p.cfrFps));
}

int capOf(const std::optional<VideoFixOptions>& o)
{
    return o ? o->maxHeight : 0;
}

bool isStreamCopy(const NormalizeProbe& p, const std::optional<VideoFixOptions>& o)
{
    return p.isMtsContainer() && o && o->fastConvert && !p.isVfr && capOf(o) <= 0;
}

// Every re-encode ends at even sides: a cap rounds the height down to even, and an
// odd-sized source gets a rounding scale even without a cap.
QStringList scaleArgs(int cap, const NormalizeProbe& p)
{
    if (cap > 0)
        return {"-vf", QStringLiteral("scale=-2:'2*trunc(min(ih,%1)/2)'").arg(cap)};
    if (p.width % 2 || p.height % 2)
        return {"-vf", QStringLiteral("scale='2*trunc(iw/2)':'2*trunc(ih/2)'")};
    return {};
}

QStringList tail(const QString& out)
{
    return {"-movflags", "+faststart", "-f", "mp4", out};
}

QString cacheNameFor(const NormalizeProbe& p, const std::optional<VideoFixOptions>& o)
{
    return MediaNormalizeService::computeCacheFilename(p.path, p.sizeBytes, p.mtimeMs, p.displayName(),
                                                       p.isMtsContainer() ? kCameraTag : QString(),
                                                       o ? o->cacheTag() : QString());
}

QCoro::Task<bool> verifyEncoderRuns(QString encoder)
{
    if (encoder == kLibx264)
        co_return true;
    const QString dir = AppDirs::cacheSubDirSync(QStringLiteral("normalize_probe"));
    if (dir.isEmpty())
        co_return false;
    const QString out = dir + QStringLiteral("/probe_") + encoder + QStringLiteral(".mp4");
    auto run = FFmpegService::run({"-f", "lavfi", "-i", "color=c=black:s=320x240:d=0.04:r=25", "-frames:v", "1", "-c:v",
                                   encoder, "-pix_fmt", "yuv420p", out});
    const auto result = co_await run;
    QFile::remove(out);
    co_return result.ok;
}

QCoro::Task<QString> runDetection()
{
    // One listing answers for every candidate.
    auto listing = FFmpegService::encoderList();
    const QString listed = co_await listing;
    for (const QString& name : QStringList(encoderCandidates())) {
        if (!listed.contains(name))
            continue;
        auto verify = verifyEncoderRuns(name);
        if (co_await verify) {
            qInfo().noquote() << "[Normalize] Encoder selected:" << name;
            co_return name;
        }
        qInfo().noquote() << "[Normalize] Encoder" << name << "listed but failed runtime test";
    }
    qInfo().noquote() << "[Normalize] Encoder selected:" << kLibx264;
    co_return kLibx264;
}

// One ffmpeg run of the conversion in its own run group, stopped by the token.
QCoro::Task<FFmpegService::RunResult> runConversion(QStringList args, FFmpegService::Group group, qint64 totalMs,
                                                    MediaNormalizeService::Progress onProgress,
                                                    std::shared_ptr<NormalizeCancelToken> token)
{
    if (token->isCancelled())
        co_return FFmpegService::RunResult{false, -1, QStringLiteral("cancelled")};
    auto once = std::make_shared<bool>(false);
    auto kill = [group, once] {
        if (std::exchange(*once, true))
            return;
        FFmpegService::cancelAll(group); // completes at once: it only kills
    };
    token->onCancel = kill;
    // Without its version banner the converter's error output is the error alone.
    if (!args.contains(QStringLiteral("-hide_banner")))
        args.prepend(QStringLiteral("-hide_banner"));
    auto run = FFmpegService::run(
        args, group,
        [token, kill, onProgress](double f) {
            if (token->isCancelled())
                kill();
            if (onProgress)
                onProgress(f);
        },
        totalMs);
    const auto result = co_await run;
    token->onCancel = nullptr;
    co_return result;
}

// The second attempt after a failed first run; an empty list when there is none.
QCoro::Task<QStringList> retryCommand(NormalizeProbe probe, QString encoder, QString part, QString src)
{
    if (probe.isMtsContainer()) {
        qWarning().noquote() << "[Normalize] MTS re-encode failed - retrying without scale/fps caps";
        if (encoder.isEmpty()) {
            auto detect = MediaNormalizeService::detectEncoder();
            encoder = co_await detect;
        }
        co_return QStringList{"-i", src, "-c:v", encoder} + MediaNormalizeService::videoQualityArgs(encoder, "balanced")
            + QStringList{"-pix_fmt", "yuv420p"} + scaleArgs(0, probe) + QStringList{"-c:a", "aac", "-b:a", "192k"}
            + tail(part);
    }
    if (encoder == kLibx264)
        co_return QStringList{};
    qWarning().noquote() << "[Normalize] HW encoder" << encoder << "failed — retrying with libx264";
    chosenEncoder() = kLibx264;
    co_return MediaNormalizeService::buildCommand(kLibx264, probe, part, std::nullopt);
}

QCoro::Task<NormalizeResult> finishCopy(NormalizeProbe probe, QString part, QString finalPath, QString name)
{
    QFile::remove(finalPath);
    if (!QFile::rename(part, finalPath)) {
        QFile::remove(part);
        co_return NormalizeResult{false, {}, QStringLiteral("cannot rename the converted copy")};
    }
    auto check = FFmpegService::probeVideoInfo(finalPath);
    const Json info = co_await check;
    if (info.contains("error")) {
        // As ffmpeg "converts" a file without a picture into a sound-only copy.
        QFile::remove(finalPath);
        co_return NormalizeResult{false, {}, QStringLiteral("the converted copy has no picture (%1)").arg(text(info, "error"))};
    }
    ConvertedEntry entry;
    entry.filename = name;
    entry.sourcePath = probe.path;
    entry.sourceSize = probe.sizeBytes;
    entry.sourceMtimeMs = probe.mtimeMs;
    entry.convertedSize = QFileInfo(finalPath).size();
    entry.durationSec = number(info, "duration");
    entry.width = int(number(info, "width"));
    entry.height = int(number(info, "height"));
    entry.convertedAtMs = QDateTime::currentMSecsSinceEpoch();
    entry.reason = probe.reasonChip();
    auto add = MediaNormalizeIndex::add(entry);
    co_await add;
    co_return NormalizeResult{true, finalPath, {}};
}

NormalizeResult cancelledResult(const QString& part)
{
    QFile::remove(part);
    return NormalizeResult{false, {}, QStringLiteral("cancelled")};
}

QCoro::Task<NormalizeResult> convertSteps(NormalizeProbe probe, std::optional<VideoFixOptions> options,
                                          MediaNormalizeService::Progress onProgress,
                                          std::shared_ptr<NormalizeCancelToken> token)
{
    if (probe.noVideoStream)
        co_return NormalizeResult{false, {}, QStringLiteral("no picture (audio only)")};
    const QString name = cacheNameFor(probe, options);
    const QString finalPath = MediaNormalizeService::getStorageDir() + QLatin1Char('/') + name;
    const QString part = finalPath + QStringLiteral(".part");
    QFile::remove(part);
    QString encoder;
    if (!isStreamCopy(probe, options)) {
        auto detect = MediaNormalizeService::detectEncoder();
        encoder = co_await detect;
    }
    const QStringList command = MediaNormalizeService::buildCommand(encoder, probe, part, options);
    const qint64 totalMs = std::llround(probe.durationSec * 1000);
    if (token->isCancelled())
        co_return cancelledResult(part);

    const auto group = FFmpegService::newGroup();
    auto first = runConversion(command, group, totalMs, onProgress, token);
    auto result = co_await first;
    if (token->isCancelled())
        co_return cancelledResult(part);
    if (!result.ok) {
        QFile::remove(part);
        auto makeRetry = retryCommand(probe, encoder, part, probe.path);
        const QStringList retry = co_await makeRetry;
        if (retry.isEmpty())
            co_return NormalizeResult{false, {}, QStringLiteral("FFmpeg failed: ") + MediaNormalizeService::failureText(result.error)};
        // The retry stays under the token: a cancel now stops it too.
        auto second = runConversion(retry, group, totalMs, onProgress, token);
        result = co_await second;
        if (token->isCancelled())
            co_return cancelledResult(part);
        if (!result.ok) {
            QFile::remove(part);
            co_return NormalizeResult{false, {}, QStringLiteral("FFmpeg failed: ") + MediaNormalizeService::failureText(result.error)};
        }
    }
    auto finish = finishCopy(probe, part, finalPath, name);
    co_return co_await finish;
}

} // namespace

// ---- NormalizeProbe -------------------------------------------------------------

QString NormalizeProbe::displayName() const
{
    return MediaNormalizeService::lastSegment(path);
}

QString MediaNormalizeService::lastSegment(const QString& path)
{
    return path.mid(std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1);
}

bool NormalizeProbe::isMtsContainer() const
{
    const QString lower = displayName().toLower();
    return lower.endsWith(QLatin1String(".mts")) || lower.endsWith(QLatin1String(".m2ts"));
}

bool NormalizeProbe::isHevc() const
{
    const QString c = codec.toLower();
    return c == QLatin1String("hevc") || c == QLatin1String("h265");
}

bool NormalizeProbe::is10Bit() const
{
    return pixFmt.contains(QLatin1String("p10")) || pixFmt.contains(QLatin1String("p12"))
        || pixFmt.contains(QLatin1String("p16"));
}

bool NormalizeProbe::isHdr() const
{
    static const QStringList hdr{"arib-std-b67", "smpte2084", "bt2020-10", "bt2020-12"};
    return hdr.contains(colorTransfer.toLower());
}

bool NormalizeProbe::needsConversion() const
{
    return isMtsContainer() || probeFailed || isHdr() || is10Bit() || isHevc() || isVfr;
}

bool NormalizeProbe::isVfrOnly() const
{
    return isVfr && !(isMtsContainer() || probeFailed || isHdr() || is10Bit() || isHevc());
}

bool NormalizeProbe::isHighResOnly() const
{
    return width > 0 && height > 0 && std::max(width, height) > 1920
        && !(isMtsContainer() || probeFailed || isHdr() || is10Bit() || isHevc() || isVfr);
}

QString NormalizeProbe::reasonChip() const
{
    if (isMtsContainer())
        return QStringLiteral("MTS");
    if (isHdr())
        return QStringLiteral("HDR");
    if (is10Bit())
        return QStringLiteral("10-bit");
    if (isHevc())
        return QStringLiteral("HEVC");
    const int side = std::max(width, height);
    if (width > 0 && height > 0 && side > 1920)
        return side < 3840 ? QStringLiteral("HD") : QStringLiteral("4K");
    if (isVfr)
        return QStringLiteral("Smooth");
    if (probeFailed)
        return QStringLiteral("Unknown");
    return {};
}

QString VideoFixOptions::cacheTag() const
{
    return QStringLiteral("h%1_%2%3").arg(maxHeight).arg(quality, fastConvert ? QStringLiteral("_fast") : QString());
}

VideoFixOptions VideoFixOptions::fast()
{
    return VideoFixOptions{0, QStringLiteral("balanced"), true};
}

void NormalizeCancelToken::cancel()
{
    if (cancelled_)
        return;
    cancelled_ = true;
    Q_EMIT cancelled();
    if (onCancel) {
        try {
            onCancel();
        } catch (...) {
        }
    }
}

// ---- MediaNormalizeService ----------------------------------------------------------

QString MediaNormalizeService::getStorageDir()
{
    QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (downloads.isEmpty())
        downloads = QDir::homePath() + QStringLiteral("/Downloads");
    const QString dir = downloads + QStringLiteral("/tempfileconverted");
    QDir().mkpath(dir);
    return dir;
}

QCoro::Task<std::optional<NormalizeProbe>> MediaNormalizeService::probe(QString path, bool skipVfr)
{
    const QFileInfo info(path);
    const bool present = info.exists();
    const qint64 size = present ? info.size() : -1;
    const qint64 mtime = present ? info.lastModified().toMSecsSinceEpoch() : 0;
    auto streams = probeStreams(path, size, mtime);
    NormalizeProbe p = co_await streams;
    if (!skipVfr && !p.probeFailed) {
        auto scan = scanFrameTiming(path);
        applyFrameTiming(p, co_await scan);
    }
    co_return p;
}

QCoro::Task<MediaNormalizeService::VfrCheck> MediaNormalizeService::detectVfr(QString path)
{
    auto scan = scanFrameTiming(path);
    const FrameTiming t = co_await scan;
    if (!t.isVfr && !t.isBroken)
        co_return VfrCheck{};
    co_return VfrCheck{t.isBroken ? 30.0 : nearestStandardFps(t.avgFps), t.isBroken, t.isVfr};
}

std::vector<double> MediaNormalizeService::parsePtsLines(const QString& output)
{
    std::vector<double> times;
    for (const auto& line : output.split(QLatin1Char('\n'))) {
        // A frame with side data ends its line with an empty field.
        bool ok = false;
        const double t = line.section(QLatin1Char(','), 0, 0).trimmed().toDouble(&ok);
        if (ok)
            times.push_back(t);
    }
    return times;
}

MediaNormalizeService::FrameTiming MediaNormalizeService::analyseFrameTimes(std::vector<double> times)
{
    if (times.size() < 6)
        return {};
    std::sort(times.begin(), times.end());
    std::vector<double> intervals;
    int duplicates = 0;
    for (size_t i = 1; i < times.size(); ++i) {
        const double d = times[i] - times[i - 1];
        if (d > 0)
            intervals.push_back(d);
        else
            ++duplicates;
    }
    const size_t n = intervals.size();
    double mean = 0;
    for (double d : intervals)
        mean += d;
    mean = n ? mean / double(n) : 0;
    if (n < 4 || !(mean > 0))
        return {0, true, false};
    double variance = 0;
    for (double d : intervals)
        variance += (d - mean) * (d - mean);
    variance /= double(n);
    const double cv = variance > 0 ? std::sqrt(variance) / mean : 0;
    const double avgFps = 1 / mean;
    std::vector<double> sorted = intervals;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[n / 2];
    const bool hugeGap = median > 0 && sorted.back() > 20 * median;
    const bool broken = avgFps > 1000 || avgFps < 1 || double(duplicates) / double(duplicates + int(n)) > 0.25 || hugeGap;
    return {avgFps, broken, !broken && cv > 0.05};
}

double MediaNormalizeService::nearestStandardFps(double fps)
{
    if (!(fps > 0) || std::isinf(fps))
        return 30;
    double best = 24;
    for (double c : {24.0, 25.0, 30.0, 50.0, 60.0})
        if (std::abs(c - fps) < std::abs(best - fps))
            best = c;
    return best;
}

QString MediaNormalizeService::shortHash(const QString& text)
{
    quint32 h = 5381;
    for (const QChar c : text)
        h = (h * 33u) ^ quint32(c.unicode());
    return QStringLiteral("%1").arg(h, 8, 16, QLatin1Char('0'));
}

QString MediaNormalizeService::computeCacheFilename(const QString& sourcePath, qint64 sourceSize, qint64 mtimeMs,
                                                    const QString& displayName, const QString& cameraTag,
                                                    const QString& optionsTag)
{
    QString base = displayName;
    if (base.isEmpty())
        base = lastSegment(sourcePath);
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        base.truncate(dot);
    for (QChar& c : base) {
        const char16_t u = c.unicode();
        const bool keep = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.'
            || u == '_' || u == '-';
        if (!keep)
            c = QLatin1Char('_');
    }
    const QString key = QStringList{QString::number(sourceSize), QString::number(mtimeMs), optionsTag, cameraTag}.join('|');
    return base + QLatin1Char('_') + shortHash(key) + QStringLiteral(".mp4");
}

QStringList MediaNormalizeService::videoQualityArgs(const QString& encoder, const QString& quality)
{
    const int level = quality == QLatin1String("fast") ? 0 : quality == QLatin1String("best") ? 2 : 1;
    static const QStringList x264[] = {{"-crf", "20", "-preset", "veryfast"}, {"-crf", "18", "-preset", "medium"},
                                       {"-crf", "15", "-preset", "slow"}};
    static const QStringList nvenc[] = {{"-rc", "vbr", "-cq", "22", "-b:v", "0", "-preset", "p3"},
                                        {"-rc", "vbr", "-cq", "19", "-b:v", "0", "-preset", "p6"},
                                        {"-rc", "vbr", "-cq", "16", "-b:v", "0", "-preset", "p7"}};
    static const QStringList qsv[] = {{"-global_quality", "22", "-preset", "veryfast"},
                                      {"-global_quality", "19", "-preset", "medium"},
                                      {"-global_quality", "16", "-preset", "slow"}};
    static const QStringList amf[] = {{"-rc", "cqp", "-qp_i", "22", "-qp_p", "22", "-qp_b", "24", "-quality", "speed"},
                                      {"-rc", "cqp", "-qp_i", "19", "-qp_p", "19", "-qp_b", "21", "-quality", "balanced"},
                                      {"-rc", "cqp", "-qp_i", "17", "-qp_p", "17", "-qp_b", "19", "-quality", "quality"}};
    if (encoder == QLatin1String("h264_nvenc"))
        return nvenc[level];
    if (encoder == QLatin1String("h264_qsv"))
        return qsv[level];
    if (encoder == QLatin1String("h264_amf"))
        return amf[level];
    return x264[level];
}

QStringList MediaNormalizeService::mtsQualityArgs(const QString& encoder)
{
    if (encoder == QLatin1String("h264_nvenc"))
        return {"-rc", "vbr", "-cq", "17", "-b:v", "0", "-preset", "p3"};
    if (encoder == QLatin1String("h264_qsv"))
        return {"-global_quality", "17", "-preset", "veryfast"};
    if (encoder == QLatin1String("h264_amf"))
        return {"-rc", "cqp", "-qp_i", "18", "-qp_p", "18", "-qp_b", "20", "-quality", "speed"};
    return {"-crf", "17", "-preset", "veryfast"};
}

QString MediaNormalizeService::failureText(const QString& errorOutput)
{
    QStringList lines;
    for (const QString& line : errorOutput.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts))
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    QString text = lines.mid(std::max<qsizetype>(0, lines.size() - kFailureTextLines)).join(QStringLiteral(" / "));
    if (text.size() > kFailureTextChars)
        text = QStringLiteral("…") + text.right(kFailureTextChars - 1);
    return text;
}

QStringList MediaNormalizeService::buildCommand(const QString& encoder, const NormalizeProbe& p, const QString& out,
                                                const std::optional<VideoFixOptions>& options)
{
    const QString src = FFmpegService::ffmpegInputPath(p.path);
    const int cap = capOf(options);
    const QStringList cfr = p.isVfr ? QStringList{"-vsync", "cfr", "-r", QString::number(std::lround(p.cfrFps))}
                                    : QStringList{};
    if (isStreamCopy(p, options))
        return QStringList{"-i", src, "-c:v", "copy", "-c:a", "aac", "-b:a", "192k"} + tail(out);
    if (p.isMtsContainer()) {
        const int effective = cap >= 1 && cap <= 1079 ? cap : 1080;
        QStringList args = QStringList{"-i", src, "-c:v", encoder} + mtsQualityArgs(encoder) + QStringList{"-pix_fmt", "yuv420p"};
        args += scaleArgs(p.height <= 0 || p.height > effective ? effective : 0, p);
        if (p.fps > 30.5)
            args += QStringList{"-vsync", "cfr", "-r", "30"};
        else
            args += cfr;
        return args + QStringList{"-c:a", "aac", "-b:a", "192k"} + tail(out);
    }
    QStringList args = QStringList{"-i", src, "-c:v", encoder}
        + videoQualityArgs(encoder, options ? options->quality : QStringLiteral("balanced"))
        + QStringList{"-pix_fmt", "yuv420p"} + scaleArgs(cap, p) + cfr;
    args += p.audioCodec.toLower() == QLatin1String("aac") ? QStringList{"-c:a", "copy"}
                                                           : QStringList{"-c:a", "aac", "-b:a", "128k"};
    return args + tail(out);
}

QCoro::Task<QString> MediaNormalizeService::detectEncoder()
{
    // Copies only: co_return moves from what it names, and these are process-wide.
    if (!chosenEncoder().isEmpty()) {
        QString chosen = chosenEncoder();
        co_return chosen;
    }
    if (auto inFlight = detectionInFlight()) {
        if (!inFlight->done)
            co_await qCoro(inFlight.get(), &TaskSettle::settled);
        QString chosen = chosenEncoder().isEmpty() ? kLibx264 : chosenEncoder();
        co_return chosen;
    }
    auto settle = std::make_shared<TaskSettle>();
    detectionInFlight() = settle;
    auto detection = runDetection();
    chosenEncoder() = co_await detection;
    detectionInFlight().reset();
    settle->finish();
    QString chosen = chosenEncoder();
    co_return chosen;
}

QCoro::Task<NormalizeResult> MediaNormalizeService::convert(NormalizeProbe probe, std::optional<VideoFixOptions> options,
                                                            Progress onProgress, std::shared_ptr<NormalizeCancelToken> token)
{
    if (!token)
        token = std::make_shared<NormalizeCancelToken>();
    try {
        auto steps = convertSteps(probe, options, onProgress, token);
        co_return co_await steps;
    } catch (const std::exception& e) {
        qWarning().noquote() << "[Normalize] convert error:" << e.what();
        co_return NormalizeResult{false, {}, QString::fromUtf8(e.what())};
    }
}

QCoro::Task<std::optional<QString>> MediaNormalizeService::findValidCached(NormalizeProbe probe,
                                                                           std::optional<VideoFixOptions> options)
{
    const QString name = cacheNameFor(probe, options);
    const QString path = getStorageDir() + QLatin1Char('/') + name;
    const QFileInfo info(path);
    if (!info.exists())
        co_return std::nullopt;
    if (info.size() == 0) {
        QFile::remove(path);
        co_return std::nullopt;
    }
    auto duration = FFmpegService::getVideoDuration(path);
    if (co_await duration > 0)
        co_return path;
    QFile::remove(path);
    auto remove = MediaNormalizeIndex::remove(name);
    co_await remove;
    co_return std::nullopt;
}

void MediaNormalizeService::setEncoderForTesting(QString encoder)
{
    chosenEncoder() = std::move(encoder);
}

void MediaNormalizeService::setEncoderCandidatesForTesting(QStringList candidates)
{
    encoderCandidates() = std::move(candidates);
}

QString MediaNormalizeService::cachedEncoder()
{
    return chosenEncoder();
}
