/*
 * Reads and writes the JSON entry of a saved live frame, and turns a still picture or GIF into a
 * short silent H.264 clip with ffmpeg. Reading is lenient: an entry needs a non-empty "video", and
 * a field that is absent or of the wrong type falls back to a default. Clips land in the
 * live_frames folder; clipFromStillOrGif builds its command with clipArguments and answers nothing
 * on failure.
 */
#include "app/services/live_frame_store.h"

#include <QDateTime>
#include <QDebug>
#include <QFileInfo>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <cmath>

#include "app/services/app_dirs.h"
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

// Elements that are not objects are dropped and the rest keep their order, so code that walks
// "rects" or "texts" can rely on objects.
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
    // Numbers arrive as double, exact for whole values up to 2^53, and the casts cut fractions: a
    // width of 1280.9 becomes 1280.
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
    // An absent text is written as null, which fromJson reads back as absent because null is not a
    // string.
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
    // The yuv420p format needs even sides for libx264, so each is rounded down: 1281x721 becomes
    // 1280x720.
    const QString even = QStringLiteral("scale=trunc(iw/2)*2:trunc(ih/2)*2");
    QStringList args{QStringLiteral("-y")};
    if (isGif) {
        // A GIF runs for its own length, so `seconds` plays no part in its arguments.
        args << QStringLiteral("-i") << source << QStringLiteral("-vf") << QStringLiteral("fps=25,") + even;
    } else {
        // These options must stand before "-i" to apply to the input. Without "-t" the looped
        // picture would never end; 0.3 seconds is raised to "1.00" and 90 is lowered to "60.00".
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
        // Uses the same limits as clipArguments, so the expected length matches the clip of a
        // still: 0.3 seconds gives 1000 ms.
        const qint64 expectedMs = std::llround(tolerantClamp(seconds, 1.0, 60.0) * 1000);
        auto run = FFmpegService::run(clipArguments(isGif, FFmpegService::ffmpegInputPath(source), seconds, output), 0,
                                      std::move(onProgress), expectedMs);
        const FFmpegService::RunResult result = co_await run;
        if (!result.ok) {
            qWarning().noquote() << "LiveFrameStore.clipFromStillOrGif failed:" << result.error;
            co_return std::nullopt;
        }
        // A run can report success and still leave a missing or near-empty file; a missing one has
        // size 0, so both count as failure here.
        if (QFileInfo(output).size() <= 1023)
            co_return std::nullopt;
        co_return output;
    } catch (const std::exception& e) {
        qWarning().noquote() << "LiveFrameStore.clipFromStillOrGif failed:" << e.what();
    }
    co_return std::nullopt;
}
