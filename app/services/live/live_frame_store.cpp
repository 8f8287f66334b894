/*
 * Makes, lists and deletes the clips, stills and meta files of the live frames folder. A picture
 * or GIF becomes a clip, a cut list is rendered into a frame clip, and saveEntry then writes a
 * JSON meta file that names the video; list and last read these files back. The disk is the only
 * record, so each listing scans the folder again. Deletion goes through remove, which refuses a
 * path that isStoredFrame does not accept, and a video stays as long as another meta file may
 * still name it.
 */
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

#include <algorithm>
#include <cmath>

#include "app/models/studio_data.h"
#include "app/utils/app_dirs.h"
#include "app/services/ffmpeg_service.h"
#include "app/utils/json_reader.h"
#include "app/utils/tolerant_clamp.h"

namespace {

std::optional<QString> liveFrameOptionalText(const Json& map, const char* key)
{
    // Strict about the type: a number, a null or a missing key gives nothing, while an empty text
    // is returned as an empty text.
    const Json* v = jsonread::find(map, key);
    if (!v || !v->is_string())
        return std::nullopt;
    return QString::fromStdString(v->get<std::string>());
}

Json liveFrameObjects(const Json& map, const char* key)
{
    // Entries that are not objects are dropped one by one, so a single bad element does not cost
    // the rest; a missing key gives an empty array, not null.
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

// Milliseconds for a new "<prefix><ms><suffix>" file: never earlier than the last one
// handed out, and past any name that exists, so two files made in one tick never share a
// name.
qint64 liveFrameStamp(const QString& dir, const QString& prefix, const QString& suffix)
{
    // One counter serves all prefixes and suffixes and also holds when the clock is set back: with
    // `last` at 5000 and the clock at 4990 the next stamp is 5001, or 5002 if a file with 5001 is
    // already there. It starts from 0 with each process, which is why the disk is checked as well.
    static qint64 last = 0;
    qint64 ms = std::max(QDateTime::currentMSecsSinceEpoch(), last + 1);
    while (QFileInfo::exists(dir + QLatin1Char('/') + prefix + QString::number(ms) + suffix))
        ++ms;
    last = ms;
    return ms;
}

// A meta file's decoded document; none when it cannot be read or is not JSON.
std::optional<Json> liveFrameMeta(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    JsonReadFailure failure;
    // The cap bounds how much JSON is accepted; a refused document is logged with its reason and
    // then treated like an unreadable one.
    std::optional<Json> doc = readJson(f.readAll(), kJsonFileCap, &failure);
    if (!doc)
        qWarning().noquote() << "LiveFrameStore: unreadable entry" << path << failure.reason;
    return doc;
}

// The meta files directly in the folder; none when the folder is missing.
QFileInfoList liveFrameMetaFiles()
{
    const QDir dir(LiveFrameStore::folder());
    if (!dir.exists())
        return {};
    QFileInfoList metas;
    // Links are left out, so a meta file counts only when it lies in the folder itself.
    // Sub-folders are not searched.
    for (const QFileInfo& f : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks))
        if (f.fileName().endsWith(QStringLiteral("_meta.json")))
            metas << f;
    return metas;
}

} // namespace

QDateTime LiveFrameEntry::createdTime() const
{
    // `created` counts milliseconds since the epoch, so an entry that lacks it shows as the start
    // of 1970.
    return QDateTime::fromMSecsSinceEpoch(created).toLocalTime();
}

std::optional<LiveFrameEntry> LiveFrameEntry::fromJson(const Json& map, const QString& path)
{
    if (!map.is_object())
        return std::nullopt;
    LiveFrameEntry e;
    // The video is the one field an entry cannot do without. The others fall back to empty, zero
    // or their defaults, so a partly filled meta file still loads.
    e.video = liveFrameOptionalText(map, "video").value_or(QString());
    if (e.video.isEmpty())
        return std::nullopt;
    // The number passes through a double, which holds whole milliseconds exactly up to 2^53, far
    // beyond present-day timestamps.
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
    // The path is where the file was found and is not part of the JSON; deleteEntry needs it to
    // remove the right meta file.
    e.path = path;
    return e;
}

Json LiveFrameEntry::toJson() const
{
    // A missing text is written as null, which fromJson reads back as nothing because it accepts
    // only strings there.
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
    // yuv420p halves the colour planes both ways, so libx264 needs even sides. Each side is
    // rounded down: 101 becomes trunc(50.5) * 2 = 100, and 100 stays 100.
    const QString even = QStringLiteral("scale=trunc(iw/2)*2:trunc(ih/2)*2");
    QStringList args{QStringLiteral("-y")};
    if (isGif) {
        // A GIF brings its own length, so `seconds` plays no part here; only the frame rate is
        // evened out to 25.
        args << QStringLiteral("-i") << source << QStringLiteral("-vf") << QStringLiteral("fps=25,") + even;
    } else {
        // These options stand before -i and so apply to the input: the single picture is repeated
        // without end and -t cuts it off. The length is kept within 1 to 60 seconds, so 0.2 is
        // passed as 1.00 and 90 as 60.00.
        args << QStringLiteral("-loop") << QStringLiteral("1") << QStringLiteral("-framerate") << QStringLiteral("25")
             << QStringLiteral("-t") << QString::number(tolerantClamp(seconds, 1.0, 60.0), 'f', 2) << QStringLiteral("-i")
             << source << QStringLiteral("-vf") << even;
    }
    // There is no sound track, and +faststart puts the index at the front of the file so that a
    // player can start before reading all of it.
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
        const qint64 ms = liveFrameStamp(dir, QStringLiteral("still_"), QStringLiteral(".mp4"));
        const QString output = dir + QStringLiteral("/still_%1.mp4").arg(ms);
        // Made under a name of its own and renamed once whole, as in commit.
        const QString partial = dir + QStringLiteral("/still_%1.partial.mp4").arg(ms);
        // Uses the same clamp as clipArguments so that the expected length matches the still's
        // clip. For a GIF it is only an estimate, as its real length is not read here.
        const qint64 expectedMs = std::llround(tolerantClamp(seconds, 1.0, 60.0) * 1000);
        auto run = FFmpegService::run(clipArguments(isGif, FFmpegService::ffmpegInputPath(source), seconds, partial), 0,
                                      std::move(onProgress), expectedMs);
        const FFmpegService::RunResult result = co_await run;
        // The order matters: the size is looked at only after a successful run, and the rename
        // comes last. An output under 1024 bytes counts as failed even if ffmpeg reported success.
        // QFile::rename does not overwrite, and the stamp has picked a name that was free.
        if (result.ok && QFileInfo(partial).size() >= 1024 && QFile::rename(partial, output))
            co_return output;
        QFile::remove(partial);
        qWarning().noquote() << "LiveFrameStore.clipFromStillOrGif failed:"
                             << (result.ok ? QStringLiteral("no whole file") : result.error);
        co_return std::nullopt;
    } catch (const std::exception& e) {
        qWarning().noquote() << "LiveFrameStore.clipFromStillOrGif failed:" << e.what();
    }
    co_return std::nullopt;
}

bool LiveFrameStore::isStoredFrame(const QString& path)
{
    if (path.isEmpty())
        return false;
    // By path components, never a text prefix: "..", doubled slashes, sub-folders and
    // links cannot make a foreign file pass for a stored one.
    const QString root = QFileInfo(folder()).canonicalFilePath();
    // A missing frames folder has an empty canonical path, so nothing counts as stored then. A
    // path ending in a slash has no file name, and "." or ".." would name a folder.
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (root.isEmpty() || name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // The parent is compared after resolving links and "..", so the file must lie directly in the
    // folder: live_frames/sub/a.mp4 fails, while live_frames/sub/../a.mp4 passes if sub exists.
    if (QFileInfo(info.absolutePath()).canonicalFilePath() != root)
        return false;
    // A name that does not exist yet passes, which lets remove treat a vanished file as done; a
    // directory does not pass.
    if (!info.isSymLink())
        return !info.exists() || info.isFile();
    // A link passes only if it ends at a regular file directly in the folder. A broken link has no
    // canonical path and is refused.
    const QFileInfo target(info.canonicalFilePath());
    return target.isFile() && target.absolutePath() == root;
}

bool LiveFrameStore::resolvesInside(const QString& path, const QString& dir)
{
    if (path.isEmpty())
        return false;
    // Unlike isStoredFrame this accepts any depth below `dir`, but the path must exist, since a
    // missing one has no canonical form. The added slash keeps a sibling out: /a/frames2/x starts
    // with /a/frames but not with /a/frames/.
    const QString real = QFileInfo(path).canonicalFilePath();
    const QString root = QFileInfo(dir).canonicalFilePath();
    return !real.isEmpty() && !root.isEmpty() && real.startsWith(root + QLatin1Char('/'));
}

bool LiveFrameStore::hasCuts(const std::vector<StudioSegment>& segments, double durationSec)
{
    // An empty list means the whole clip is kept, not that nothing is left.
    if (segments.empty())
        return false;
    if (segments.size() >= 2)
        return true;
    // A single segment counts as a cut only if it trims more than 0.05 s at either end. For a 10 s
    // clip, 0.03 to 9.97 is still the whole clip, while 0 to 9.9 is a cut.
    return segments.front().s > 0.05 || segments.front().e < durationSec - 0.05;
}

QStringList LiveFrameStore::commitArguments(const std::vector<StudioSegment>& segments, const QString& source,
                                            double durationSec, const QString& output)
{
    // Without cuts the video stream is copied as it is, which is quick and loses no quality; only
    // the sound is dropped and the index moved to the front.
    if (!hasCuts(segments, durationSec))
        return {QStringLiteral("-y"), QStringLiteral("-i"), source, QStringLiteral("-an"), QStringLiteral("-c:v"),
                QStringLiteral("copy"), QStringLiteral("-movflags"), QStringLiteral("+faststart"), output};
    QString graph;
    QString labels;
    for (size_t i = 0; i < segments.size(); ++i) {
        // Each piece is trimmed out of the same input and its timestamps restarted at zero, since
        // concat expects its segments to begin there. Pieces 0 to 2 and 5 to 8 become [v0] and
        // [v1], joined in list order as "[v0][v1]concat=n=2:v=1:a=0[out]".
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
        const qint64 ms = liveFrameStamp(dir, QStringLiteral("frame_"), QStringLiteral(".mp4"));
        const QString output = dir + QStringLiteral("/frame_%1.mp4").arg(ms);
        // Rendered under a name of its own and renamed once whole: a cut-off run never
        // leaves a frame clip behind.
        const QString partial = dir + QStringLiteral("/frame_%1.partial.mp4").arg(ms);
        double expected = 0;
        // Follows the same hasCuts decision as commitArguments, so the expected length fits the
        // command that runs. Pieces with durations of 2 and 3 seconds give 5000 ms.
        if (hasCuts(segments, durationSec))
            for (const StudioSegment& s : segments)
                expected += s.duration();
        else
            expected = durationSec;
        qint64 expectedMs = std::llround(expected * 1000);
        // An unknown or zero length still hands the run a positive expectation.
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
    // A picture already in the folder is used where it is, so committing the same still again does
    // not pile up copies.
    if (isStoredFrame(path))
        co_return path;
    if (!QFileInfo::exists(path))
        co_return std::nullopt;
    try {
        auto made = AppDirs::filesSubDir(QStringLiteral("live_frames"));
        const QString dir = co_await made;
        // Only the final suffix, and only plain letters and digits, becomes the copy's.
        QString ext = QFileInfo(path).suffix().toLower();
        // "Photo.JPG" gives jpg and "a.tar.gz" gives gz, while a missing suffix or one like "jp_g"
        // falls back to jpg. The fallback changes only the name; the bytes are copied unconverted.
        if (ext.isEmpty() || ext.contains(QRegularExpression(QStringLiteral("[^a-z0-9]"))))
            ext = QStringLiteral("jpg");
        // Two copies in one millisecond (a frame's background and overlay) get names of their own.
        const qint64 ms = liveFrameStamp(dir, QStringLiteral("still_"), QLatin1Char('.') + ext);
        const QString out = dir + QStringLiteral("/still_%1.%2").arg(ms).arg(ext);
        // The size check refuses a source of fewer than 64 bytes, which cannot be a useful
        // picture, even though the copy itself worked.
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
        // The stamp is both the number in the file name and the creation time that list sorts by,
        // so two entries made in the same millisecond still have a clear order.
        e.created = liveFrameStamp(dir, QStringLiteral("frame_"), QStringLiteral("_meta.json"));
        e.durationSec = durationSec;
        e.studio = std::move(studio);
        e.rects = std::move(rects);
        e.texts = std::move(texts);
        e.thumb = std::move(thumb);
        e.keyedPng = std::move(keyedPng);
        e.canvasW = canvasW;
        e.canvasH = canvasH;
        e.path = dir + QStringLiteral("/frame_%1_meta.json").arg(e.created);
        // QSaveFile writes to a temporary file and puts it in place on commit, so list never meets
        // a half-written meta file under its final name.
        QSaveFile f(e.path);
        // dump throws when a text is not valid UTF-8; the catch below turns that into no entry.
        const QByteArray bytes = QByteArray::fromStdString(e.toJson().dump());
        if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit())
            co_return e;
        qWarning().noquote() << "LiveFrameStore.saveEntry failed:" << f.errorString();
    } catch (const std::exception& e) {
        qWarning().noquote() << "LiveFrameStore.saveEntry failed:" << e.what();
    }
    co_return std::nullopt;
}

std::vector<LiveFrameEntry> LiveFrameStore::list()
{
    std::vector<LiveFrameEntry> entries;
    for (const QFileInfo& meta : liveFrameMetaFiles()) {
        const std::optional<Json> doc = liveFrameMeta(meta.filePath());
        if (!doc || !doc->is_object())
            continue;
        std::optional<LiveFrameEntry> e = LiveFrameEntry::fromJson(*doc, meta.filePath());
        // An entry whose video has gone is left out of the list, but its meta file stays on disk.
        if (e && QFileInfo::exists(e->video))
            entries.push_back(std::move(*e));
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const LiveFrameEntry& a, const LiveFrameEntry& b) { return a.created > b.created; });
    return entries;
}

std::optional<LiveFrameEntry> LiveFrameStore::last(int canvasW, int canvasH)
{
    // Both sides must be given for the size to count; otherwise the newest entry of any size is
    // taken.
    const bool sized = canvasW >= 1 && canvasH >= 1;
    // list sorts newest first, so the first match is the latest one. An entry that does not record
    // its canvas size fits any request: asking for 1080 x 1920 accepts a stored 0 x 0 but not 1920
    // x 1080.
    for (LiveFrameEntry& e : list())
        if (!sized || e.canvasW <= 0 || e.canvasH <= 0 || (e.canvasW == canvasW && e.canvasH == canvasH))
            return std::move(e);
    return std::nullopt;
}

bool LiveFrameStore::deleteEntry(const LiveFrameEntry& entry)
{
    // The meta file goes first, or the count below would find this entry itself and keep the video
    // for ever. If it cannot be removed, the video is left alone and the entry stays usable. An
    // entry without a path has no meta file to remove.
    if (!entry.path.isEmpty() && (!entry.path.endsWith(QStringLiteral("_meta.json")) || !remove(entry.path)))
        return false;
    int users = 0;
    for (const QFileInfo& meta : liveFrameMetaFiles()) {
        const std::optional<Json> doc = liveFrameMeta(meta.filePath());
        // What cannot be read may name the video: keep it.
        if (!doc || !doc->is_object()) {
            ++users;
            continue;
        }
        // Reads the raw document instead of using list, so an entry that would not be listed still
        // counts as a user. The paths are compared as exact text.
        const Json* video = jsonread::find(*doc, "video");
        if (video && video->is_string() && QString::fromStdString(video->get<std::string>()) == entry.video)
            ++users;
    }
    // Still a success: the entry is gone and its video belongs to others. If two entries share a
    // clip, deleting the first leaves one user and the file; deleting the second leaves none and
    // removes it.
    if (users > 0)
        return true;
    return remove(entry.video);
}

bool LiveFrameStore::remove(const QString& path)
{
    if (!isStoredFrame(path))
        return false;
    const QFileInfo info(path);
    // A file that has already gone counts as removed, so deleting it twice succeeds.
    if (!info.exists() && !info.isSymLink())
        return true;
    return QFile::remove(path);
}

qint64 LiveFrameStore::sizeBytes(const QString& path)
{
    const QFileInfo info(path);
    // Folders and missing files count as 0 bytes.
    return info.isFile() ? info.size() : 0;
}

QString LiveFrameStore::formatSize(qint64 bytes)
{
    if (bytes < 1)
        return QStringLiteral("0 MB");
    const double mb = double(bytes) / 1048576.0;
    // Megabytes are 1048576 bytes here, and sizes from a tenth of one upwards are shown in them:
    // 5242880 gives "5.0 MB", while 51200 falls below and gives "50 KB".
    if (mb >= 0.1)
        return QString::number(mb, 'f', 1) + QStringLiteral(" MB");
    return QString::number(std::llround(double(bytes) / 1024.0)) + QStringLiteral(" KB");
}
