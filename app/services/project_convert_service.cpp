/*
 * Turns a project into a set of upload files: media with flat, unique names plus one project
 * document that refers to them by those names. The work is done on a copy of the project, in which
 * gatherConvertTasks finds the media uses and gives each a callback that writes the new name back.
 * convertProject then takes the uses in order, lets planFor choose between sending the source and
 * rendering a smaller clip into the staging folder, and shares one result among uses with the same
 * key. The document is written last, once the names are in place. The estimate reuses the same
 * bitrate steps without rendering anything.
 */
#include "app/services/project_convert_service.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <cmath>
#include <map>
#include <set>
#include <stdexcept>

#include "app/models/project_model.h"
#include "app/utils/app_dirs.h"
#include "app/services/auth_service.h"
#include "app/services/ffmpeg_service.h"
#include "app/services/frame_forge_service.h"
#include "app/services/jq_cipher.h"
#include "app/services/media_service.h"
#include "app/services/reseller_config_service.h"
#include "app/services/settings_service.h"
#include "app/services/user_roles.h"

namespace {

using Json = nlohmann::ordered_json;

// One use of one media file in the project copy.
struct ConvertMediaTask {
    QString path;
    // Points into the project copy, so the copy must outlive the tasks and its lists must not grow
    // or shrink meanwhile. Null means that crop, rotation and box play no part.
    VideoFileItem* item = nullptr; // items of video inputs only
    bool reencode = false;
    // The even-rounded size of the input's place on the canvas, or 0 for uses that have no box.
    int boxW = 0;
    int boxH = 0;
    bool isImage = false;
    std::function<void(const QString&)> apply; // writes the new name where the path came from
};

// When `path` equals the task's own path the source itself is sent; otherwise it names a rendered
// file in the staging folder. `bakedCrop` says that crop and rotation are already in the pixels.
struct ConvertTaskResult {
    QString path;
    QString name;
    QString mime;
    bool bakedCrop = false;
};

// Drops an odd last unit, so 1081 becomes 1080. Common video encoders work with 4:2:0 chroma,
// which needs even sides.
int convertEvenDown(long v) { return int(v - (v % 2)); }

// Rounds first and evens afterwards: 721.6 gives 722, while 721.4 gives 721 and then 720.
int convertBoxSide(double side) { return convertEvenDown(std::lround(side)); }

QString convertLastComponent(const QString& path)
{
    // Both separators are tried, so a Windows path splits on any platform. With neither present
    // both searches give -1 and the whole text is returned.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

qint64 convertSizeOf(const QString& path)
{
    // Missing files, folders and empty files all give 0, which callers read as "nothing usable
    // here".
    const QFileInfo info(path);
    return info.isFile() ? info.size() : 0;
}

QString convertNullable(const std::optional<qint64>& v) { return v ? QString::number(*v) : QStringLiteral("null"); }

QString convertCropText(const VideoFileItem* item)
{
    // Four placeholders keep the number of fields the same with and without a crop.
    if (!item || !item->cropData)
        return QStringLiteral("null,null,null,null");
    const CropData& c = *item->cropData;
    return QStringLiteral("%1,%2,%3,%4").arg(c.x).arg(c.y).arg(c.width).arg(c.height);
}

QString convertDedupeKey(const ConvertMediaTask& t)
{
    // Without an item the path decides alone, so a music file used in three steps is handled once.
    if (!t.item)
        return t.path;
    // The box is part of the key because the same clip shown in two sizes needs two renders. A
    // typical key is "a.mp4|0,0,640,360|90|true|1280x720".
    return QStringLiteral("%1|%2|%3|%4|%5x%6")
        .arg(t.path, convertCropText(t.item), QString::number(t.item->videoRotation),
             t.reencode ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(t.boxW)
        .arg(t.boxH);
}

QString convertSig(const ConvertMediaTask& t, bool bakedCrop)
{
    // Describes the source file, not the rendered one: its size and modification time come first.
    // A music file of 1000 bytes modified at 5 ms gives
    // "1000|5|b=false|null,null,null,null|r=null|0x0".
    qint64 size = convertSizeOf(t.path);
    // The size stored in the project stands in when the disk gives none.
    if (size == 0 && t.item && t.item->fileSize > 0)
        size = t.item->fileSize;
    const QFileInfo info(t.path);
    const qint64 modified = info.exists() ? info.lastModified().toMSecsSinceEpoch() : 0;
    return QStringLiteral("%1|%2|b=%3|%4|r=%5|%6x%7")
        .arg(size)
        .arg(modified)
        .arg(bakedCrop ? QStringLiteral("true") : QStringLiteral("false"), convertCropText(t.item),
             convertNullable(t.item ? std::optional<qint64>(t.item->videoRotation) : std::nullopt))
        .arg(t.boxW)
        .arg(t.boxH);
}

void convertResetBakedCrop(VideoFileItem& item)
{
    // The rendered pixels are already cropped and turned, so leaving these values in the document
    // would apply them a second time. The source size goes too, as it described the picture before
    // the render.
    item.cropData.reset();
    item.videoRotation = 0;
    item.cropIsRawSpace = false;
    item.sourceWidth.reset();
    item.sourceHeight.reset();
}

// Flat names, unique without regard to letter case, for one conversion.
class ConvertUniqueNames {
public:
    // Names already given out get a number: "Clip.mp4" followed by "clip.mp4" gives "Clip.mp4" and
    // "clip_1.mp4". `forceExt` replaces the source's extension when the content is re-encoded into
    // another container.
    QString make(const QString& path, const QString& forceExt = QString())
    {
        const QString base = convertLastComponent(path);
        const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
        // A dot in first place does not start an extension, so ".abc" is all stem and becomes
        // "_abc".
        QString stem = dot >= 1 ? base.left(dot) : base;
        QString ext = dot >= 1 ? base.mid(dot + 1) : QString();
        if (!forceExt.isEmpty())
            ext = forceExt;
        // Keeps ASCII letters and digits, space, underscore and hyphen; the rest becomes an
        // underscore, so "été" turns into "_t_".
        for (QChar& c : stem)
            if (!(c.isDigit() && c.unicode() < 128) && !(c.unicode() < 128 && c.isLetter()) && c != QLatin1Char(' ')
                && c != QLatin1Char('_') && c != QLatin1Char('-'))
                c = QLatin1Char('_');
        stem = stem.trimmed();
        // A stem made of spaces alone is empty after trimming and still needs a name.
        if (stem.isEmpty())
            stem = QStringLiteral("file");
        const auto join = [&](const QString& s) { return ext.isEmpty() ? s : s + QLatin1Char('.') + ext; };
        QString candidate = join(stem);
        // The comparison uses lower case, because two names differing only in case would collide
        // on a case-insensitive file system. The name returned keeps its own case.
        for (int k = 1; used_.count(candidate.toLower()); ++k)
            candidate = join(stem + QLatin1Char('_') + QString::number(k));
        used_.insert(candidate.toLower());
        return candidate;
    }

private:
    // Lower-cased names given out so far. Nothing is taken out again, even when the file meant for
    // a name was not made.
    std::set<QString> used_;
};

// ---- gathering ----

std::vector<ConvertMediaTask> gatherConvertTasks(ProjectModel& copy, const std::optional<QSet<QString>>& allowed)
{
    // The order here is the order of processing and of the upload items: step by step the clips,
    // sticker inputs, image stickers, music and voice-over, then the project-wide pictures.
    std::vector<ConvertMediaTask> tasks;
    for (StepData& step : copy.steps) {
        for (TemplateInput& input : step.inputs()) {
            if (input.type != InputType::video)
                continue;
            const StudioData* studio = input.studio();
            // A clip under a configured studio is not re-encoded, so its crop and rotation stay in
            // the document as settings.
            const bool composited = studio && studio->isConfigured();
            const int boxW = convertBoxSide(input.position.w);
            const int boxH = convertBoxSide(input.position.h);
            for (VideoFileItem& item : input.videoFiles) {
                // No `allowed` set means that no clip is held back by it, whereas an empty set
                // holds back all of them. Still images are not re-encoded in either case.
                const bool reencode = !composited && !item.isImage && (!allowed || allowed->contains(item.path));
                // The callback holds a reference to the item inside the copy, while `path` is a
                // separate string that stays unchanged after the new name is written.
                tasks.push_back({item.path, &item, reencode, boxW, boxH, false, [&item](const QString& n) { item.path = n; }});
            }
        }
        for (TemplateInput& input : step.inputs()) {
            if (input.type != InputType::sticker)
                continue;
            // A null item keeps these files out of the re-encoding path and makes the path their
            // whole key.
            for (VideoFileItem& item : input.videoFiles)
                tasks.push_back({item.path, nullptr, false, 0, 0, false, [&item](const QString& n) { item.path = n; }});
        }
        for (StickerItem& sticker : step.stickers)
            if (sticker.type == QLatin1String("image") && sticker.imagePath && !sticker.imagePath->isEmpty())
                tasks.push_back({*sticker.imagePath, nullptr, false, 0, 0, true,
                                 [&sticker](const QString& n) { sticker.imagePath = n; }});
        if (step.bgMusicPath && !step.bgMusicPath->isEmpty())
            tasks.push_back({*step.bgMusicPath, nullptr, false, 0, 0, false, [&step](const QString& n) { step.bgMusicPath = n; }});
        if (step.voiceOverPath && !step.voiceOverPath->isEmpty())
            tasks.push_back({*step.voiceOverPath, nullptr, false, 0, 0, false,
                             [&step](const QString& n) { step.voiceOverPath = n; }});
    }
    for (LBandItem& band : copy.lbandItems)
        if (!band.filePath.isEmpty())
            tasks.push_back({band.filePath, nullptr, false, 0, 0, true, [&band](const QString& n) { band.filePath = n; }});
    if (copy.scrollImagePath && !copy.scrollImagePath->isEmpty())
        tasks.push_back({*copy.scrollImagePath, nullptr, false, 0, 0, true,
                         [&copy](const QString& n) { copy.scrollImagePath = n; }});
    return tasks;
}

// ---- one video ----

void throwIfConvertCancelled(const ProjectConvertService::CancelTest& cancelled)
{
    // convertProject recognises a cancel by this exact message, so it must travel up unchanged;
    // any other text counts as a failed clip and leads to sending the original.
    if (cancelled && cancelled())
        throw std::runtime_error(ProjectConvertService::kCancelled);
}

// Describes a render with a single clip at 0,0 filling the whole canvas, and with the overlay
// lists empty and the logo studio off, so nothing but the clip ends up in the picture.
Json convertJobMap(const VideoFileItem& item, const VideoUploadPlan& plan, const QString& output, double d, bool parallel)
{
    // A clip without a crop passes the default CropData values.
    const CropData crop = item.cropData.value_or(CropData{});
    const Json file{{"path", item.path.toStdString()}, {"isImage", false},          {"durationSec", d},
                    {"cropX", crop.x},                  {"cropY", crop.y},           {"cropW", crop.width},
                    {"cropH", crop.height},             {"cropIsRawSpace", item.cropIsRawSpace},
                    {"scaleMode", cropModeName(item.cropMode).toStdString()},        {"rotation", item.videoRotation}};
    return Json{{"outputPath", output.toStdString()},
                {"parallelEncode", parallel},
                {"canvasWidth", plan.width},
                {"canvasHeight", plan.height},
                {"fps", 30},
                {"durationSec", d},
                {"videoBitrate", plan.videoBitrate},
                {"perfMode", 0},
                {"hwAccel", 0},
                {"videoEncoder", "auto"},
                {"studioZeroCopy", false},
                {"gfxGpuDecode", false},
                {"videoInputs", Json::array({Json{{"posX", 0}, {"posY", 0}, {"width", plan.width}, {"height", plan.height},
                                                  {"files", Json::array({file})}}})},
                {"textInputs", Json::array()},
                {"stickerInputs", Json::array()},
                {"templateStickerInputs", Json::array()},
                {"timestampSegments", Json::array()},
                {"lbandImagePaths", Json::array()},
                {"gfxPngDir", ""},
                {"gfxClipPath", ""},
                {"logoClipPath", ""},
                {"scrollPngPath", ""},
                {"gfxTotalFrames", 0},
                {"logoTotalFrames", 0},
                {"gfxLoopDurationSec", 0.0},
                {"logoPath", nullptr},
                {"logoPngDir", nullptr},
                {"logoStudio", Json{{"enabled", false}}}};
}

bool convertUsableFile(const QString& path) { return convertSizeOf(path) > 0; }

// The clip's own sound mixed and muxed into the silent render at `work`; the muxed
// file answered. Raises when either step fails: a re-encoded clip never goes out silent.
QCoro::Task<QString> addConvertSound(const VideoFileItem& item, QString work, double d)
{
    // Cuts four characters, so `work` must end in ".mp4": "a.part.mp4" leads to "a.part_audio.m4a"
    // and "a.part_muxed.mp4".
    const QString base = work.left(work.size() - 4);
    const QString audio = base + QStringLiteral("_audio.m4a");
    const QString muxed = base + QStringLiteral("_muxed.mp4");
    const Json source = Json::array({Json{{"path", item.path.toStdString()}, {"volume", 1.0}, {"startOffsetSec", 0.0},
                                          {"trimStartSec", 0.0}, {"trimEndSec", d}, {"loop", false}, {"muted", false},
                                          {"type", 0}}});
    auto mixing = FrameForgeService::mixAudio(source, audio, d);
    // The file is checked as well as the answer, since a reported success with an empty file would
    // fail later in the mux.
    if (!co_await mixing || !convertUsableFile(audio))
        throw std::runtime_error("the sound could not be mixed");
    // Both streams are copied, so joining them costs no second encode and no quality. "-shortest"
    // ends the file with the shorter stream, and "-y" replaces a leftover of the same name.
    auto muxing = FFmpegService::run({QStringLiteral("-y"), QStringLiteral("-i"), work, QStringLiteral("-i"), audio,
                                      QStringLiteral("-c:v"), QStringLiteral("copy"), QStringLiteral("-c:a"),
                                      QStringLiteral("copy"), QStringLiteral("-shortest"), muxed});
    const FFmpegService::RunResult mux = co_await muxing;
    // The mixed sound is finished with whether or not the mux worked. The silent render is removed
    // here on success alone; after a failure the caller removes it.
    QFile::remove(audio);
    if (!mux.ok || !convertUsableFile(muxed)) {
        QFile::remove(muxed);
        throw std::runtime_error("the sound could not be joined to the video");
    }
    QFile::remove(work);
    co_return muxed;
}

// Renders the item into `output` through a temporary name; false when the native
// conversion gave no usable file. Raises on a native error or a failed sound step.
// A cancel stops the native conversion of this clip alone (an export beside it goes on)
// and raises the cancel marker before the sound is made.
QCoro::Task<bool> renderConvertVideo(const VideoFileItem& item, VideoUploadPlan plan, QString output,
                                     std::function<void(double)> report, ProjectConvertService::CancelTest cancelled)
{
    // An unknown length is rendered as one second, because the job needs a positive duration.
    const double d = plan.durationSec > 0 ? plan.durationSec : 1.0;
    // Work goes to "clip.part.mp4" for an output of "clip.mp4", so the final name appears only
    // after render and sound are both done.
    const QString work = output.left(output.size() - 4) + QStringLiteral(".part.mp4");
    auto parallelTask = SettingsService::getConvertParallel();
    const bool parallel = co_await parallelTask;
    throwIfConvertCancelled(cancelled);
    auto converting = FrameForgeService::convertClipCpp(
        [report](double p) {
            // The picture takes the bar up to 0.85; 0.9 follows when the render is accepted, and
            // 1.0 when the file is in place.
            if (p > 0)
                report(p * 0.85);
        },
        convertJobMap(item, plan, work, d, parallel), cancelled);
    std::optional<Json> answer;
    try {
        answer = co_await converting;
    } catch (...) {
        QFile::remove(work);
        // A cancel can surface as a native error. Testing for it first raises the cancel marker,
        // so the stopped clip is not reported as a failure and replaced by its original.
        throwIfConvertCancelled(cancelled);
        throw;
    }
    if (!answer || !convertUsableFile(work)) {
        QFile::remove(work);
        throwIfConvertCancelled(cancelled);
        // False rather than an error: the caller then sends the source without adding an issue for
        // the user.
        co_return false;
    }
    // The render may have finished just before the cancel came, so the finished work file has to
    // be removed here.
    if (cancelled && cancelled()) {
        QFile::remove(work);
        throw std::runtime_error(ProjectConvertService::kCancelled);
    }
    report(0.9);
    QString finished;
    try {
        auto sounding = addConvertSound(item, work, d);
        finished = co_await sounding;
    } catch (...) {
        // addConvertSound has left the silent render behind when it raises, so it is cleaned up
        // before the error moves on.
        QFile::remove(work);
        throw;
    }
    // QFile::rename does not overwrite, so a file already under the final name has to go first.
    QFile::remove(output);
    if (!QFile::rename(finished, output)) {
        QFile::remove(finished);
        throw std::runtime_error("the converted file could not be put in place");
    }
    report(1.0);
    co_return true;
}

QCoro::Task<VideoUploadPlan> planConvertVideo(const VideoFileItem& item, int boxW, int boxH)
{
    // The stored size is preferred, as decoding a frame is slower. If neither gives a size,
    // planFor receives zeros and, unless a crop supplies one, answers that the clip is to be
    // copied.
    int w = item.sourceWidth.value_or(0);
    int h = item.sourceHeight.value_or(0);
    if (w < 1 || h < 1) {
        auto extracting = FrameForgeService::extractFrame(item.path);
        if (const auto frame = co_await extracting) {
            w = frame->width;
            h = frame->height;
        }
    }
    co_return ProjectConvertService::planFor(item, boxW, boxH, w, h);
}

struct ConvertRun {
    QString staging;
    // Shared by the whole run and passed by reference; a second instance could give the same name
    // to two files.
    ConvertUniqueNames names;
    ProjectConvertService::CancelTest cancelled;
};

ConvertTaskResult unchangedConvertResult(ConvertRun& run, const QString& path)
{
    // `bakedCrop` is false because the pixels are untouched, so the document keeps the clip's crop
    // and rotation.
    return {path, run.names.make(path), ProjectConvertService::mimeFor(path), false};
}

QCoro::Task<ConvertTaskResult> processConvertTask(ConvertRun& run, const ConvertMediaTask& task,
                                                  std::function<void(double)> report)
{
    if (task.reencode && task.item && !task.item->isImage) {
        auto planning = planConvertVideo(*task.item, task.boxW, task.boxH);
        const VideoUploadPlan plan = co_await planning;
        if (!plan.copyOnly) {
            // The name is used up even if no file comes of it: when "clip.mp4" fails to render,
            // its original goes out as "clip_1.mp4".
            const QString name = run.names.make(task.item->path, QStringLiteral("mp4"));
            const QString output = run.staging + QLatin1Char('/') + name;
            auto rendering = renderConvertVideo(*task.item, plan, output, report, run.cancelled);
            // An error raised by the render is not caught here; convertProject decides between
            // cancelling and sending the original.
            if (co_await rendering)
                co_return ConvertTaskResult{output, name, QStringLiteral("video/mp4"), plan.bakesCrop};
        }
    }
    report(1.0);
    co_return unchangedConvertResult(run, task.path);
}

// A file sent as the user has it must be a photo, video or audio file.
QCoro::Task<bool> convertSendableAsIs(QString path)
{
    // The cheap checks come first; a wrong extension ends the matter without starting a probe.
    if (!QFileInfo(path).isFile() || !ProjectConvertService::hasMediaExtension(path))
        co_return false;
    auto probing = FFmpegService::probeVideoInfo(path);
    const Json probe = co_await probing;
    if (!probe.contains("error"))
        co_return true;
    // A failed probe is not final: a file with a readable duration above zero is still accepted.
    auto timing = FFmpegService::getVideoDuration(path);
    co_return co_await timing > 0;
}

void prepareConvertStaging(const QString& folder)
{
    const QString root = QFileInfo(ProjectConvertService::stagingRoot()).absoluteFilePath();
    // The folder is deleted with all its contents below, so it must be a direct child of the
    // staging root and not a link. "root/a" passes, "root/a/b" does not.
    if (QFileInfo(QFileInfo(folder).absolutePath()).absoluteFilePath() != root || QFileInfo(folder).isSymLink())
        throw std::runtime_error("the staging folder is not inside " + root.toStdString());
    if (QFileInfo::exists(folder))
        QDir(folder).removeRecursively(); // a failure is ignored: the folder is made again
    if (!QDir().mkpath(folder))
        throw std::runtime_error("cannot create " + folder.toStdString());
}

// Call this after the media names are written into `copy`, since the document is a snapshot of it.
ConvertedUploadItem writeConvertProjectDocument(const ProjectModel& copy, const QString& staging)
{
    // project.jq is scrambled for the document format the agency side reads; this is
    // obfuscation, not protection (see JqCipher): anyone with the seed can read it.
    const QString agencyKey = UserRoles(AuthService::instance().user()).uploadAgencyKey();
    const QByteArray bytes = JqCipher::encryptJson(QString::fromStdString(copy.toJson().dump()), agencyKey,
                                                   ResellerConfigService::instance().jqSecret());
    const QString path = staging + QStringLiteral("/project.jq");
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and puts it in place at commit, so a failed write does
    // not leave a partial project.jq behind.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error("cannot write " + path.toStdString());
    return {path, QStringLiteral("project.jq"), QStringLiteral("application/octet-stream"), true,
            ProjectConvertService::jqSig(bytes)};
}

} // namespace

// ---- paths ----

QString ProjectConvertService::stagingRoot() { return AppDirs::files() + QStringLiteral("/tarnwick_upload_staging"); }

std::optional<QString> ProjectConvertService::stagingFolderFor(const QString& taskId)
{
    // The id becomes one folder name. An empty id or "." would mean the root itself, ".." its
    // parent, and a separator some deeper or different place, so these give no folder.
    if (taskId.isEmpty() || taskId == QLatin1String(".") || taskId == QLatin1String("..")
        || taskId.contains(QLatin1Char('/')) || taskId.contains(QLatin1Char('\\')) || taskId.contains(QChar(0)))
        return std::nullopt;
    return stagingRoot() + QLatin1Char('/') + taskId;
}

// ---- rules ----

qint64 ProjectConvertService::parseBitrate(const QString& text)
{
    // "2500k" gives 2,500,000 and "3M" gives 3,000,000; a bare number is taken as bits per second.
    // Whole numbers alone are read, so "2.5M" falls back to 1,000,000, while unreadable text
    // without an M falls back to 1,500,000.
    const QString t = text.trimmed();
    bool ok = false;
    if (t.endsWith(QLatin1Char('k')) || t.endsWith(QLatin1Char('K'))) {
        const qint64 n = t.chopped(1).toLongLong(&ok);
        return ok ? n * 1000 : 1'500'000;
    }
    if (t.endsWith(QLatin1Char('M')) || t.endsWith(QLatin1Char('m'))) {
        const qint64 n = t.chopped(1).toLongLong(&ok);
        return ok ? n * 1'000'000 : 1'000'000;
    }
    const qint64 n = t.toLongLong(&ok);
    return ok ? n : 1'500'000;
}

qint64 ProjectConvertService::targetBitrate(qint64 pixels)
{
    // The limits are exclusive and count output pixels: 1920x1080 is 2,073,600 and gets 8 Mbit/s,
    // 1280x720 is 921,600 and gets 5 Mbit/s, 640x360 gets 2.5 Mbit/s.
    if (pixels > 2'200'000)
        return parseBitrate(QStringLiteral("13000k"));
    if (pixels > 1'000'000)
        return parseBitrate(QStringLiteral("8000k"));
    if (pixels > 500'000)
        return parseBitrate(QStringLiteral("5000k"));
    return parseBitrate(QStringLiteral("2500k"));
}

VideoUploadPlan ProjectConvertService::planFor(const VideoFileItem& item, int boxW, int boxH, int w, int h)
{
    // Brings a rotation into 0 to 359, as % keeps the sign in C++: -90 becomes 270 and 450 becomes
    // 90.
    const int r = ((item.videoRotation % 360) + 360) % 360;
    const bool turned = r == 90 || r == 270;
    const bool hasCrop = item.cropData && item.cropData->width >= 1 && item.cropData->height > 0;
    if (hasCrop) {
        // A crop not in raw space is measured on the turned picture, so its sides are swapped back
        // to the stored orientation before the turn below. With a turn of 90, a 400x700 crop
        // becomes w=700, h=400 and is displayed as 400x700 again.
        const bool swap = turned && !item.cropIsRawSpace;
        w = swap ? item.cropData->height : item.cropData->width;
        h = swap ? item.cropData->width : item.cropData->height;
    }
    VideoUploadPlan plan;
    // Without a known picture size no comparison can be made, so the source is sent.
    if (w < 1 || h < 1) {
        plan.copyOnly = true;
        return plan;
    }
    const int dispW = turned ? h : w;
    const int dispH = turned ? w : h;
    int outW = boxW, outH = boxH;
    // Without a usable box the clip keeps its displayed size, evened down and at least 2 on a
    // side.
    if (boxW < 1 || boxH < 1) {
        outW = std::max(2, convertEvenDown(dispW));
        outH = std::max(2, convertEvenDown(dispH));
    }
    if (std::max(outW, outH) > kMaxLongSide) {
        // One factor for both sides keeps the shape, apart from the rounding to even numbers.
        const double scale = double(kMaxLongSide) / std::max(outW, outH);
        outW = std::max(2, convertEvenDown(std::lround(outW * scale)));
        outH = std::max(2, convertEvenDown(std::lround(outH * scale)));
    }
    const qint64 target = targetBitrate(qint64(outW) * outH);
    // Average bits per second from bytes and milliseconds: 15,000,000 bytes over 20,000 ms give
    // 6,000,000. Zero stands for unknown.
    const qint64 source = item.durationMs >= 1 && item.fileSize >= 1
        ? qint64(std::llround(double(item.fileSize) * 8000.0 / double(item.durationMs)))
        : 0;
    // The output is no smaller than the displayed picture; two pixels of slack absorb the rounding
    // to even sides.
    const bool covers = outW >= dispW - 2 && outH >= dispH - 2;
    // Re-encoding is skipped when it would change neither crop, turn nor size and save little. For
    // a 1280x720 output the limit is 5.5 Mbit/s, so a 5.4 Mbit/s clip is copied and a 6 Mbit/s one
    // is rendered. An unknown source rate leads to a render.
    if (!hasCrop && r == 0 && covers && source > 0 && double(source) <= 1.1 * double(target)) {
        plan.copyOnly = true;
        return plan;
    }
    plan.width = outW;
    plan.height = outH;
    // Capped at the source's rate, since extra bits cannot bring back detail: a 4 Mbit/s clip with
    // a 5 Mbit/s target is rendered at 4.
    plan.videoBitrate = source > 0 ? std::min(target, source) : target;
    plan.durationSec = item.durationMs >= 1 ? item.durationMs / 1000.0 : item.effectiveDurationSec();
    plan.bakesCrop = hasCrop || r != 0;
    return plan;
}

QString ProjectConvertService::mimeFor(const QString& path)
{
    static const std::map<QString, QString> table{
        {"png", "image/png"},       {"webp", "image/webp"},       {"gif", "image/gif"},
        {"jpg", "image/jpeg"},      {"jpeg", "image/jpeg"},       {"mov", "video/quicktime"},
        {"webm", "video/webm"},     {"mkv", "video/x-matroska"},  {"avi", "video/x-msvideo"},
        {"mp4", "video/mp4"},       {"m4v", "video/mp4"},         {"mp3", "audio/mpeg"},
        {"m4a", "audio/mp4"},       {"aac", "audio/mp4"},         {"wav", "audio/wav"},
        {"json", "application/json"}};
    // Letter case is ignored, so "A.MP4" is video/mp4. A path without a dot looks up an empty key,
    // which the table lacks, and gets the general binary type.
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const auto it = table.find(dot < 0 ? QString() : path.mid(dot + 1).toLower());
    return it == table.end() ? QStringLiteral("application/octet-stream") : it->second;
}

QString ProjectConvertService::jqSig(const QByteArray& bytes)
{
    quint32 h = 0;
    // The 64-bit product cannot overflow before the mask cuts it to 31 bits, and quint8 makes the
    // result independent of whether char is signed. The bytes "ab" give 97, then 97 * 31 + 98 =
    // 3105, so "jq2_3105".
    for (const char c : bytes)
        h = (quint32(quint64(h) * 31 + quint8(c))) & 0x7FFFFFFFu;
    return QStringLiteral("jq%1_%2").arg(bytes.size()).arg(h);
}

qint64 ProjectConvertService::estConvertedBytes(const VideoFileItem& item, int boxW, int boxH, qint64 size)
{
    // Missing values are assumed to be four seconds and 1280x720, so a clip with little known
    // about it still gets a figure.
    const qint64 durationMs = item.durationMs >= 1 ? item.durationMs : 4000;
    qint64 w = boxW >= 1 ? boxW : 1280;
    qint64 h = boxH >= 1 ? boxH : 720;
    if (std::max(w, h) > kMaxLongSide) {
        const double scale = double(kMaxLongSide) / double(std::max(w, h));
        w = std::llround(double(w) * scale);
        h = std::llround(double(h) * scale);
    }
    const qint64 target = targetBitrate(w * h);
    const qint64 source = size >= 1 ? qint64(std::llround(double(size) * 8000.0 / double(durationMs))) : 0;
    const qint64 rate = source > 0 ? std::min(target, source) : target;
    // Ten seconds at 1280x720 from a 20,000,000-byte file: the source runs at 16 Mbit/s, the
    // target is 5, so 10 * 5,000,000 / 8 = 6,250,000 bytes. Sound is not added.
    const qint64 bytes = std::llround(double(durationMs) / 1000.0 * double(rate) / 8.0);
    // A known source size is the upper bound of the estimate.
    return size >= 1 ? std::min(bytes, size) : bytes;
}

QString ProjectConvertService::shortName(const QString& path)
{
    const QString base = convertLastComponent(path);
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? base.left(dot) : base;
}

// Counts in units of 1024 * 1024, so 1,572,864 bytes read "1.5".
QString ProjectConvertService::mb(qint64 bytes) { return QString::number(double(bytes) / 1048576.0, 'f', 1); }

bool ProjectConvertService::hasMediaExtension(const QString& path)
{
    const QString base = convertLastComponent(path);
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    const QString ext = base.mid(dot + 1).toLower();
    return MediaService::mediaExtensions(false, false).contains(ext) || MediaService::audioExtensions().contains(ext);
}

// ---- the conversion ----

QCoro::Task<ProjectConvertResult> ProjectConvertService::convertProject(const ProjectModel& project,
                                                                        std::optional<QSet<QString>> allowed,
                                                                        CancelTest cancelled, Progress progress,
                                                                        QString stagingFolder)
{
    // Copied before the first co_await, so later steps do not depend on the caller's reference
    // staying alive.
    ProjectModel copy = project.copy();
    // Drops a trailing slash, without which the parent check in prepareConvertStaging would take
    // the folder for its own parent.
    const QString staging = QDir::cleanPath(stagingFolder);
    prepareConvertStaging(staging);
    std::vector<ConvertMediaTask> tasks = gatherConvertTasks(copy, allowed);
    ConvertRun run{staging, {}, cancelled};
    std::map<QString, ConvertTaskResult> done;
    // Keys of files found unsendable, so that further uses are passed over without probing again
    // or repeating the issue.
    std::set<QString> refused;
    ProjectConvertResult result;
    const int n = int(tasks.size());
    const auto report = [&](int i, double f, const QString& name) {
        if (progress)
            progress(i, n, f, name);
    };
    for (int i = 0; i < n; ++i) {
        const ConvertMediaTask& task = tasks[size_t(i)];
        const QString name = convertLastComponent(task.path);
        const QString quoted = QStringLiteral("\"%1\"").arg(shortName(task.path));
        throwIfConvertCancelled(cancelled);
        report(i, 0.0, name);
        // Skipped uses do not reach `apply`, so the document keeps the path they had.
        if (!mediaSourcePresent(task.path)) {
            result.issues << quoted + QStringLiteral(" could not be found on your device — skipped.");
            report(i, 1.0, name);
            continue;
        }
        const bool picture = (task.item && task.item->isImage) || task.isImage;
        if (picture && convertSizeOf(task.path) > kMaxImageBytes) {
            result.issues << QStringLiteral("Image %1 is %2 MB, over the %3 MB limit — skipped. Please use a smaller image.")
                                 .arg(quoted, mb(convertSizeOf(task.path)), mb(kMaxImageBytes));
            report(i, 1.0, name);
            continue;
        }
        const QString key = convertDedupeKey(task);
        if (refused.count(key)) {
            report(i, 1.0, name);
            continue;
        }
        if (const auto seen = done.find(key); seen != done.end()) {
            // A repeated use gets the name already given out and adds no second upload item, but
            // its own item still needs its crop cleared.
            task.apply(seen->second.name);
            if (seen->second.bakedCrop && task.item)
                convertResetBakedCrop(*task.item);
            report(i, 1.0, name);
            continue;
        }
        ConvertTaskResult one;
        try {
            auto processing = processConvertTask(run, task, [&report, i, name](double f) { report(i, f, name); });
            one = co_await processing;
        } catch (const std::exception& e) {
            // A cancel ends the whole conversion; other errors cost just this clip its
            // compression.
            if (QString::fromUtf8(e.what()) == QLatin1String(kCancelled))
                throw;
            // A failure while a cancel is pending counts as the cancel, so no original is queued
            // in its place.
            throwIfConvertCancelled(cancelled);
            qWarning().noquote() << "[ProjectConvert] convert failed for" << name + ":" << e.what() << "— using original";
            result.issues << QStringLiteral("Could not compress %1 — sent the original instead. (%2)")
                                 .arg(quoted, QString::fromUtf8(e.what()));
            one = unchangedConvertResult(run, task.path);
        }
        throwIfConvertCancelled(cancelled);
        // Equal paths mean that the user's own file goes out, so it must prove to be media. Files
        // rendered here skip that test.
        if (one.path == task.path) {
            auto vetting = convertSendableAsIs(task.path);
            if (!co_await vetting) {
                result.issues << quoted + QStringLiteral(" is not a photo, video or audio file — not sent.");
                refused.insert(key);
                report(i, 1.0, name);
                continue;
            }
        }
        // Recorded after the vetting, so `done` holds names that really have an upload item.
        done[key] = one;
        task.apply(one.name);
        if (one.bakedCrop && task.item)
            convertResetBakedCrop(*task.item);
        result.items.push_back({one.path, one.name, one.mime, false, convertSig(task, one.bakedCrop)});
        report(i, 1.0, name);
    }
    // Must follow the loop, because the document takes its media names from the copy as it stands
    // now.
    result.items.push_back(writeConvertProjectDocument(copy, staging));
    co_return result;
}

// ---- the estimate ----

std::vector<UploadFileInfo> ProjectConvertService::estimateUploadFiles(const ProjectModel& project)
{
    std::vector<UploadFileInfo> lines;
    // Keyed by path alone, unlike the conversion: a clip used in two boxes is listed once, with
    // the estimate for the first box met.
    std::set<QString> seen;
    const auto addImage = [&](const QString& path) {
        // insert() reports whether the path was new, so one call both tests and records it. Clips
        // and pictures share the set.
        if (path.isEmpty() || !seen.insert(path).second)
            return;
        const qint64 size = convertSizeOf(path);
        lines.push_back({path, convertLastComponent(path), true, size, size});
    };
    for (const StepData& step : project.steps) {
        for (const TemplateInput& input : step.inputs()) {
            if (input.type != InputType::video)
                continue;
            const long boxW = std::lround(input.position.w);
            const long boxH = std::lround(input.position.h);
            for (const VideoFileItem& item : input.videoFiles) {
                if (item.path.isEmpty() || !seen.insert(item.path).second)
                    continue;
                qint64 size = convertSizeOf(item.path);
                if (size == 0 && item.fileSize > 0)
                    size = item.fileSize;
                // Assumes that each video clip is re-encoded, with the box evened as in the
                // conversion. Still images are counted at full size.
                const qint64 estimated
                    = item.isImage ? size : estConvertedBytes(item, convertEvenDown(boxW), convertEvenDown(boxH), size);
                lines.push_back({item.path, convertLastComponent(item.path), item.isImage, size, estimated});
            }
        }
        for (const StickerItem& sticker : step.stickers)
            if (sticker.type == QLatin1String("image") && sticker.imagePath)
                addImage(*sticker.imagePath);
    }
    for (const LBandItem& band : project.lbandItems)
        addImage(band.filePath);
    if (project.scrollImagePath)
        addImage(*project.scrollImagePath);
    return lines;
}
