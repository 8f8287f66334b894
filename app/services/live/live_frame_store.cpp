#include "app/services/live/live_frame_store.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QRegularExpression>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <cmath>

#include "app/models/studio_data.h"
#include "app/utils/app_dirs.h"
#include "app/services/ffmpeg_service.h"
#include "app/utils/tolerant_clamp.h"

namespace {

std::optional<QString> liveFrameOptionalText(const Json& map, const char* key)
{
    const Json* v = jsonread::find(map, key);
    if (!v || !v->is_string())
        return std::nullopt;
    return QString::fromStdString(v->get<std::string>());
}

Json liveFrameObjects(const Json& map, const char* key)
{
    Json out = Json::array();
    if (const Json* v = jsonread::find(map, key); v && v->is_array())
        for (const Json& e : *v)
            if (e.is_object())
                out.push_back(e);
    return out;
}

double liveFrameNumber(const Json& map, const char* key)
{
    const Json* v = jsonread::find(map, key);
    return v && v->is_number() ? v->get<double>() : 0.0;
}

} // namespace

std::optional<LiveFrameEntry> LiveFrameEntry::fromJson(const Json& map, const QString& path)
{
    if (!map.is_object())
        return std::nullopt;
    LiveFrameEntry e;
    e.video = liveFrameOptionalText(map, "video").value_or(QString());
    if (e.video.isEmpty())
        return std::nullopt;
    e.created = std::int64_t(liveFrameNumber(map, "created"));
    e.durationSec = liveFrameNumber(map, "durationSec");
    if (const Json* s = jsonread::find(map, "studio"); s && s->is_object())
        e.studio = *s;
    e.rects = liveFrameObjects(map, "rects");
    e.texts = liveFrameObjects(map, "texts");
    e.thumb = liveFrameOptionalText(map, "thumb");
    e.keyedPng = liveFrameOptionalText(map, "keyedPng");
    e.name = liveFrameOptionalText(map, "name").value_or(QString());
    e.canvasW = int(liveFrameNumber(map, "canvasW"));
    e.canvasH = int(liveFrameNumber(map, "canvasH"));
    e.path = path;
    return e;
}

Json LiveFrameEntry::toJson() const
{
    const auto text = [](const std::optional<QString>& s) { return s ? Json(s->toStdString()) : Json(nullptr); };
    return Json{{"v", 1},
                {"video", video.toStdString()},
                {"created", created},
                {"durationSec", durationSec},
                {"studio", studio},
                {"rects", rects},
                {"texts", texts},
                {"thumb", text(thumb)},
                {"keyedPng", text(keyedPng)},
                {"name", name.toStdString()},
                {"canvasW", canvasW},
                {"canvasH", canvasH}};
}

QString LiveFrameStore::folder()
{
    return AppDirs::files() + QStringLiteral("/live_frames");
}

QStringList LiveFrameStore::clipArguments(bool isGif, const QString& source, double seconds, const QString& output)
{
    const QString even = QStringLiteral("scale=trunc(iw/2)*2:trunc(ih/2)*2");
    QStringList args{QStringLiteral("-y")};
    if (isGif) {
        args << QStringLiteral("-i") << source << QStringLiteral("-vf") << QStringLiteral("fps=25,") + even;
    } else {
        args << QStringLiteral("-loop") << QStringLiteral("1") << QStringLiteral("-framerate") << QStringLiteral("25")
             << QStringLiteral("-t") << QString::number(tolerantClamp(seconds, 1.0, 60.0), 'f', 2) << QStringLiteral("-i")
             << source << QStringLiteral("-vf") << even;
    }
    args << QStringLiteral("-an") << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
         << QStringLiteral("veryfast") << QStringLiteral("-crf") << QStringLiteral("18") << QStringLiteral("-pix_fmt")
         << QStringLiteral("yuv420p") << QStringLiteral("-movflags") << QStringLiteral("+faststart") << output;
    return args;
}

QCoro::Task<std::optional<QString>> LiveFrameStore::clipFromStillOrGif(bool isGif, QString source, double seconds,
                                                                       Progress onProgress)
{
    try {
        auto made = AppDirs::filesSubDir(QStringLiteral("live_frames"));
        const QString dir = co_await made;
        const QString output = dir + QStringLiteral("/still_%1.mp4").arg(QDateTime::currentMSecsSinceEpoch());
        const qint64 expectedMs = std::llround(tolerantClamp(seconds, 1.0, 60.0) * 1000);
        auto run = FFmpegService::run(clipArguments(isGif, FFmpegService::ffmpegInputPath(source), seconds, output), 0,
                                      std::move(onProgress), expectedMs);
        const FFmpegService::RunResult result = co_await run;
        if (!result.ok) {
            qWarning().noquote() << "LiveFrameStore.clipFromStillOrGif failed:" << result.error;
            co_return std::nullopt;
        }
        if (QFileInfo(output).size() <= 1023)
            co_return std::nullopt;
        co_return output;
    } catch (const std::exception& e) {
        qWarning().noquote() << "LiveFrameStore.clipFromStillOrGif failed:" << e.what();
    }
    co_return std::nullopt;
}

bool LiveFrameStore::isStoredFrame(const QString& path)
{
    if (path.isEmpty())
        return false;
    // Resolved on both sides: "..", doubled slashes and links cannot make a foreign file
    // pass for a stored one (or a stored one for foreign).
    const auto resolved = [](const QString& p) {
        const QFileInfo info(p);
        const QString real = info.canonicalFilePath();
        return real.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : real;
    };
    return resolved(path).startsWith(resolved(folder()) + QLatin1Char('/'));
}

bool LiveFrameStore::resolvesInside(const QString& path, const QString& dir)
{
    if (path.isEmpty())
        return false;
    const QString real = QFileInfo(path).canonicalFilePath();
    const QString root = QFileInfo(dir).canonicalFilePath();
    return !real.isEmpty() && !root.isEmpty() && real.startsWith(root + QLatin1Char('/'));
}

bool LiveFrameStore::hasCuts(const std::vector<StudioSegment>& segments, double durationSec)
{
    if (segments.empty())
        return false;
    if (segments.size() >= 2)
        return true;
    return segments.front().s > 0.05 || segments.front().e < durationSec - 0.05;
}

QStringList LiveFrameStore::commitArguments(const std::vector<StudioSegment>& segments, const QString& source,
                                            double durationSec, const QString& output)
{
    if (!hasCuts(segments, durationSec))
        return {QStringLiteral("-y"), QStringLiteral("-i"), source, QStringLiteral("-an"), QStringLiteral("-c:v"),
                QStringLiteral("copy"), QStringLiteral("-movflags"), QStringLiteral("+faststart"), output};
    QString graph;
    QString labels;
    for (size_t i = 0; i < segments.size(); ++i) {
        graph += QStringLiteral("[0:v]trim=start=%1:end=%2,setpts=PTS-STARTPTS[v%3];")
                     .arg(segments[i].s, 0, 'f', 3)
                     .arg(segments[i].e, 0, 'f', 3)
                     .arg(i);
        labels += QStringLiteral("[v%1]").arg(i);
    }
    graph += labels + QStringLiteral("concat=n=%1:v=1:a=0[out]").arg(segments.size());
    return {QStringLiteral("-y"), QStringLiteral("-i"), source, QStringLiteral("-filter_complex"), graph,
            QStringLiteral("-map"), QStringLiteral("[out]"), QStringLiteral("-an"), QStringLiteral("-c:v"),
            QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("veryfast"), QStringLiteral("-crf"),
            QStringLiteral("18"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-movflags"),
            QStringLiteral("+faststart"), output};
}

QCoro::Task<std::optional<QString>> LiveFrameStore::commit(std::vector<StudioSegment> segments, QString source,
                                                           double durationSec, Progress onProgress)
{
    try {
        auto made = AppDirs::filesSubDir(QStringLiteral("live_frames"));
        const QString dir = co_await made;
        const qint64 ms = QDateTime::currentMSecsSinceEpoch();
        const QString output = dir + QStringLiteral("/frame_%1.mp4").arg(ms);
        // Rendered under a name of its own and renamed once whole: a cut-off run never
        // leaves a frame clip behind.
        const QString partial = dir + QStringLiteral("/frame_%1.partial.mp4").arg(ms);
        double expected = 0;
        if (hasCuts(segments, durationSec))
            for (const StudioSegment& s : segments)
                expected += s.duration();
        else
            expected = durationSec;
        qint64 expectedMs = std::llround(expected * 1000);
        if (expectedMs <= 0)
            expectedMs = 1000;
        auto run = FFmpegService::run(commitArguments(segments, FFmpegService::ffmpegInputPath(source), durationSec, partial),
                                      0, std::move(onProgress), expectedMs);
        const FFmpegService::RunResult result = co_await run;
        if (result.ok && QFileInfo(partial).size() >= 1024 && QFile::rename(partial, output))
            co_return output;
        QFile::remove(partial);
        qWarning().noquote() << "LiveFrameStore.commit failed:" << (result.ok ? QStringLiteral("no whole file") : result.error);
    } catch (const std::exception& e) {
        qWarning().noquote() << "LiveFrameStore.commit failed:" << e.what();
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> LiveFrameStore::copyStill(QString path)
{
    if (isStoredFrame(path))
        co_return path;
    if (!QFileInfo::exists(path))
        co_return std::nullopt;
    try {
        auto made = AppDirs::filesSubDir(QStringLiteral("live_frames"));
        const QString dir = co_await made;
        // Only the final suffix, and only plain letters and digits, becomes the copy's.
        QString ext = QFileInfo(path).suffix().toLower();
        if (ext.isEmpty() || ext.contains(QRegularExpression(QStringLiteral("[^a-z0-9]"))))
            ext = QStringLiteral("jpg");
        // Two copies in one millisecond (a frame's background and overlay) get names of their own.
        const qint64 ms = QDateTime::currentMSecsSinceEpoch();
        QString out = dir + QStringLiteral("/still_%1.%2").arg(ms).arg(ext);
        for (int n = 1; QFileInfo::exists(out) && n < 100; ++n)
            out = dir + QStringLiteral("/still_%1_%2.%3").arg(ms).arg(n).arg(ext);
        if (QFile::copy(path, out) && QFileInfo(out).size() >= 64)
            co_return out;
        qWarning().noquote() << "LiveFrameStore.copyStill failed: cannot copy" << path;
    } catch (const std::exception& e) {
        qWarning().noquote() << "LiveFrameStore.copyStill failed:" << e.what();
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<LiveFrameEntry>> LiveFrameStore::saveEntry(QString video, double durationSec, Json studio,
                                                                     Json rects, Json texts,
                                                                     std::optional<QString> thumb,
                                                                     std::optional<QString> keyedPng, int canvasW,
                                                                     int canvasH)
{
    try {
        auto made = AppDirs::filesSubDir(QStringLiteral("live_frames"));
        const QString dir = co_await made;
        LiveFrameEntry e;
        e.video = video;
        e.created = QDateTime::currentMSecsSinceEpoch();
        e.durationSec = durationSec;
        e.studio = std::move(studio);
        e.rects = std::move(rects);
        e.texts = std::move(texts);
        e.thumb = std::move(thumb);
        e.keyedPng = std::move(keyedPng);
        e.canvasW = canvasW;
        e.canvasH = canvasH;
        e.path = dir + QStringLiteral("/frame_%1_meta.json").arg(e.created);
        QSaveFile f(e.path);
        const QByteArray bytes = QByteArray::fromStdString(e.toJson().dump());
        if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit())
            co_return e;
        qWarning().noquote() << "LiveFrameStore.saveEntry failed:" << f.errorString();
    } catch (const std::exception& e) {
        qWarning().noquote() << "LiveFrameStore.saveEntry failed:" << e.what();
    }
    co_return std::nullopt;
}
