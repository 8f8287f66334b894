/*
 * Turns one step of a project into the JSON parameters of the render engine, and works out how
 * long a step and a whole export last. plainStepJob fills a StepJob with what the project itself
 * can tell; rendered text pictures, graphics and timestamp segments have to be put in before
 * buildFrameForgeParams reads it. That method derives one CanvasScale from the template and canvas
 * sizes, then lets a group of file-local helpers add their keys to the same object. The coroutines
 * do the slow work beforehand: fetching graphics, rendering timestamps and measuring sound files.
 */
#include "app/services/export_cmd_builder.h"

#include "app/models/gfx_chroma_colour.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <cmath>
#include <filesystem>

#include <unistd.h>

#include "app/config/app_assets.h"
#include "app/config/env.h"
#include "app/models/project_type_config.h"
#include "app/models/template_model.h"
#include "app/services/asset_cache_service.h"
#include "app/services/export_render_settings.h"
#include "app/services/ffmpeg_service.h"
#include "app/services/timestamp_renderer.h"
#include "platform/paths.h"

namespace {

std::string ss(const QString& s)
{
    return s.toStdString();
}

// An absent text becomes JSON null, while a text that is present but empty stays an empty string.
Json jobMapTextOrNull(const std::optional<QString>& s)
{
    return s ? Json(ss(*s)) : Json(nullptr);
}

// Halves go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3.
long long roundHalfAway(double v)
{
    return std::llround(v);
}

// Rounds down to an even number, also below zero: 5 gives 4 and -3 gives -4, where plain integer
// division would turn -3 into -2.
long long floorEven(long long v)
{
    return static_cast<long long>(std::floor(static_cast<double>(v) / 2.0)) * 2;
}

// A folder does not count as a file here, and an empty path is refused before the disk is asked.
bool fileExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// Template units to canvas pixels.
struct CanvasScale {
    double x = 1;
    double y = 1;
    double templateW = 1; // unrounded, for the sticker fractions
    double templateH = 1;

    // The scale is measured against the template size rounded down to even. A template 1921 wide
    // counts as 1920, so on a canvas of 1280 x is 0.6667. A side below 2 rounds to zero or less
    // and leaves the scale at 1, which also avoids a division by zero.
    CanvasScale(const TemplateJson& body, int width, int height)
    {
        const long long tw = floorEven(body.width);
        const long long th = floorEven(body.height);
        x = tw > 0 ? width / static_cast<double>(tw) : 1.0;
        y = th > 0 ? height / static_cast<double>(th) : 1.0;
        templateW = body.width > 0 ? body.width : width;
        templateH = body.height > 0 ? body.height : height;
    }
};

// ---- video inputs ---------------------------------------------------------------------

void addCrop(Json& m, const std::optional<CropData>& crop)
{
    // The four keys are written in any case; without a crop they are all zero.
    m["cropX"] = crop ? crop->x : 0;
    m["cropY"] = crop ? crop->y : 0;
    m["cropW"] = crop ? crop->width : 0;
    m["cropH"] = crop ? crop->height : 0;
}

// Must hold before addWatermark is called, since that function reads the optional path without a
// check of its own.
bool hasWatermark(const VideoFileItem& item)
{
    return item.watermarkPngPath && fileExists(*item.watermarkPngPath);
}

void addWatermark(Json& m, const VideoFileItem& item)
{
    m["watermarkPngPath"] = ss(*item.watermarkPngPath);
    m["watermarkPosX"] = item.watermarkPosX;
    m["watermarkPosY"] = item.watermarkPosY;
    m["watermarkScale"] = item.watermarkScale;
    m["watermarkOpacity"] = item.watermarkOpacity;
    m["watermarkBehavior"] = item.watermarkBehavior;
    m["watermarkScrollSpeed"] = item.watermarkScrollSpeed;
    m["watermarkEffectiveW"] = item.watermarkEffectiveW;
}

// Copies the effect's keys into m and replaces keys of the same name that are already there, so it
// has to run after the values it may override.
void addTracking(Json& m, const TrackingEffectData& effect)
{
    // The keys need a named variable: items() merely refers to its object, and a temporary could
    // be gone before the loop body runs.
    const Json keys = effect.toEngineKeys();
    for (const auto& [key, value] : keys.items())
        m[key] = value;
}

// Describes one media file. The split range, source frame rate, watermark and tracking keys appear
// just when the item has them, so their absence carries meaning, unlike the crop, which is written
// as zeros.
Json fileMap(const VideoFileItem& item, const StepJob& job)
{
    Json m = Json::object();
    m["path"] = ss(item.path);
    m["isImage"] = item.isImage;
    m["durationSec"] = item.effectiveDurationSec();
    addCrop(m, item.cropData);
    m["cropIsRawSpace"] = item.cropIsRawSpace;
    m["scaleMode"] = ss(cropModeName(item.cropMode));
    m["rotation"] = item.videoRotation;
    if (item.splitData) {
        m["splitStartSec"] = item.splitData->startSec;
        m["splitEndSec"] = item.splitData->endSec;
    }
    // Frame rates are looked up by the item's path; a file that was not probed, or whose probe
    // gave zero, gets no sourceFps key.
    if (const auto fps = job.probedFps.find(item.path); fps != job.probedFps.end() && fps->second > 0)
        m["sourceFps"] = fps->second;
    if (hasWatermark(item))
        addWatermark(m, item);
    if (item.trackingEffect)
        addTracking(m, *item.trackingEffect);
    return m;
}

// One map per kept segment when the item has two or more, else the map itself.
void addVideoFileMaps(Json& files, const VideoFileItem& item, const StepJob& job)
{
    const Json base = fileMap(item, job);
    // A list with a single segment is not applied here: the base map goes out with the range that
    // splitData gave it, if any.
    if (!item.trimSegments || item.trimSegments->size() < 2) {
        files.push_back(base);
        return;
    }
    for (const VideoSplitData& seg : *item.trimSegments) {
        // Crop, rotation, watermark and tracking are repeated in the copies; the range and the
        // length are replaced. Segments 2 to 5 s and 8 to 8.05 s give two maps with durationSec 3
        // and 0.1.
        Json copy = base;
        copy["splitStartSec"] = seg.startSec;
        copy["splitEndSec"] = seg.endSec;
        // The floor of 0.1 s keeps a reversed or empty segment from getting a zero or negative
        // length.
        copy["durationSec"] = std::max(seg.endSec - seg.startSec, 0.1);
        files.push_back(std::move(copy));
    }
}

// Writes two progress lines for an item if the job has a log callback. The states in them are
// fixed text; the name and the crop mode are what varies.
void logItem(const StepJob& job, const VideoFileItem& item)
{
    if (!job.log)
        return;
    job.log(QStringLiteral("  [%1] preprocess_status=idle, progress=0.0, outputPath=null").arg(item.name));
    job.log(QStringLiteral("  File: ORIGINAL %1 (ppState=idle, cropMode=%2)").arg(item.name, cropModeName(item.cropMode)));
}

// Needs an input for which hasStudio() is true, because studio() is dereferenced at once. The
// studio map replaces the list of file maps, so tracking and watermark, otherwise kept per file,
// are added to it directly, from the first file that has each.
Json studioMap(const TemplateInput& input)
{
    Json m = input.studio()->toEngineMap();
    for (const VideoFileItem& item : input.videoFiles)
        if (item.trackingEffect) {
            addTracking(m, *item.trackingEffect);
            break;
        }
    // The first item that names a watermark decides. If its picture is not on disk the studio gets
    // none, and later items are not tried.
    for (const VideoFileItem& item : input.videoFiles)
        if (item.watermarkPngPath) {
            if (hasWatermark(item))
                addWatermark(m, item);
            break;
        }
    return m;
}

// Gives one entry per video input that has files, in template order, with the position and size in
// canvas pixels.
Json videoInputs(const TemplateJson& body, const CanvasScale& scale, const StepJob& job)
{
    Json list = Json::array();
    for (const TemplateInput& input : body.videoInputs()) {
        if (input.videoFiles.empty())
            continue;
        const InputPosition& p = input.position;
        const bool studio = input.hasStudio();
        Json m = Json::object();
        m["posX"] = roundHalfAway(p.x * scale.x);
        m["posY"] = roundHalfAway(p.y * scale.y);
        // Sizes are made even, positions are not. A plain input 641 wide at scale 0.5 is 320.5,
        // which rounds to 321 and then drops to 320; the same number as posX stays 321. A studio
        // input leaves the evening to StudioData::alignEven.
        m["width"] = studio ? StudioData::alignEven(p.w * scale.x) : floorEven(roundHalfAway(p.w * scale.x));
        m["height"] = studio ? StudioData::alignEven(p.h * scale.y) : floorEven(roundHalfAway(p.h * scale.y));
        // The files key is present for a studio input too, as an empty array; its content goes
        // under studio instead.
        Json files = Json::array();
        if (!studio)
            for (const VideoFileItem& item : input.videoFiles) {
                logItem(job, item);
                addVideoFileMaps(files, item, job);
            }
        m["files"] = std::move(files);
        if (studio)
            m["studio"] = studioMap(input);
        list.push_back(std::move(m));
    }
    return list;
}

// ---- text inputs ----------------------------------------------------------------------

double stayTimeSec(const InputTiming& timing)
{
    // A stay time that is unset or below 1 ms counts as 3 s; 2500 ms gives 2.5.
    return timing.stayTimeMs < 1 ? 3.0 : timing.stayTimeMs / 1000.0;
}

// Places the text pictures rendered earlier for this step; no text is drawn here. An input without
// pictures in the job is left out.
Json textInputs(const TemplateJson& body, const CanvasScale& scale, const StepJob& job)
{
    Json list = Json::array();
    // The loop runs over all inputs by index, since job.textPngs is keyed by the position in
    // body.inputs. Counting text inputs alone would pick another input's pictures.
    for (int j = 0; j < static_cast<int>(body.inputs.size()); ++j) {
        const TemplateInput& input = body.inputs[j];
        if (input.type != InputType::textInput || input.textItems.empty())
            continue;
        const auto pngs = job.textPngs.find(j);
        if (pngs == job.textPngs.end() || pngs->second.isEmpty())
            continue;
        Json paths = Json::array();
        for (const QString& path : pngs->second)
            paths.push_back(ss(path));
        if (paths.size() == 1) // the engine cross-fades between two pictures
            paths.push_back(paths.front());
        const InputPosition& p = input.position;
        Json m = Json::object();
        // Text boxes are rounded to the nearest pixel and, unlike video inputs, not forced to even
        // sizes.
        m["posX"] = roundHalfAway(p.x * scale.x);
        m["posY"] = roundHalfAway(p.y * scale.y);
        m["width"] = roundHalfAway(p.w * scale.x);
        m["height"] = roundHalfAway(p.h * scale.y);
        m["stayTimeSec"] = stayTimeSec(input.timing);
        m["fadeDurationSec"] = input.animationTimeMs / 1000.0;
        m["inTimeSec"] = input.timing.inTimeMs / 1000.0;
        m["pngPaths"] = std::move(paths);
        m["animation"] = ss(input.animation);
        list.push_back(std::move(m));
    }
    return list;
}

// ---- graphics, logo, bands ----------------------------------------------------------

void addGraphics(Json& m, const TemplateJson& body, const StepJob& job)
{
    // The picture folder may be null, while the clip path is a text in any case, empty when there
    // is no clip.
    m["gfxPngDir"] = jobMapTextOrNull(job.gfxPngDir);
    m["gfxClipPath"] = ss(job.gfxClipPath);
    m["gfxTotalFrames"] = job.gfxTotalFrames;
    // A wipe length below 1 s is taken as unset and becomes a loop of 10 s.
    m["gfxLoopDurationSec"] = body.wipeInfo.videoTimeSec < 1 ? 10.0 : static_cast<double>(body.wipeInfo.videoTimeSec);
    // Set when the job names a picture folder that is not empty, whatever the clip path holds.
    m["gfxStillAlpha"] = job.gfxPngDir.has_value() && !job.gfxPngDir->isEmpty();
    // Without a usable key colour this object is empty and no gfxChroma keys are added at all.
    const Json chroma = ExportCmdBuilder::gfxChromaParams(job.gfxChroma);
    for (const auto& [key, value] : chroma.items())
        m[key] = value;
}

Json disabledStudio()
{
    return Json{{"enabled", false}};
}

// Sorts the logo into at most one of three cases: a still picture, a studio composite or a plain
// clip. The unused cases are still written, as null, an empty text, zero or a disabled studio, so
// the set of keys stays the same when the logo is hidden.
void addLogo(Json& m, const StationLogo& logo, bool visible)
{
    // The path is required for a studio logo as well, although its pictures come from the studio
    // data.
    const bool shown = visible && logo.path && !logo.path->isEmpty();
    // A logo marked as a picture never counts as a studio, and a studio without a foreground falls
    // through to the plain clip case below.
    const bool studio = shown && !logo.isImage && logo.studio && !logo.studio->fgPath.isEmpty();
    const bool still = shown && logo.isImage;
    const bool clip = shown && !still && !studio;
    m["logoPath"] = still ? Json(ss(*logo.path)) : Json(nullptr);
    m["logoPngDir"] = nullptr;
    m["logoClipPath"] = clip ? ss(*logo.path) : std::string();
    m["logoTotalFrames"] = 0;
    // The loop length applies to a plain clip: 4500 ms gives 4.5 s. The other cases write 0.
    m["logoLoopDurationSec"] = clip ? logo.durationMs / 1000.0 : 0.0;
    m["logoPosX"] = logo.posX;
    m["logoPosY"] = logo.posY;
    m["logoScale"] = logo.scale;
    // Export keys the logo exactly as the editor's preview does: never.
    m["logoChromaEnabled"] = false;
    m["logoChromaColor"] = 0xFF00FF00u;
    m["logoChromaThreshold"] = 0.55;
    m["logoChromaSoftness"] = 0.15;
    m["logoStudio"] = studio ? logo.studio->toEngineMap() : disabledStudio();
}

// Heights and vertical positions follow the y scale and speeds the x scale, because the bands move
// sideways. With an x scale of 0.6667 a speed of 120 becomes 80. Both bands take the same time
// offset from the job.
void addBands(Json& m, const ProjectModel& project, const CanvasScale& scale, const StepJob& job)
{
    m["scrollPngPath"] = jobMapTextOrNull(job.scrollPngPath);
    m["scrollBgColor"] = job.scrollBgColor;
    m["scrollHeight"] = roundHalfAway(job.scrollHeight * scale.y);
    m["scrollSpeed"] = roundHalfAway(job.scrollSpeed * scale.x);
    m["scrollPosY"] = roundHalfAway(job.scrollPosY * scale.y);
    m["scrollTimeOffset"] = job.bandTimeOffsetSec;
    m["scrollLeftToRight"] = project.scrollMovesLeftToRight() ? 1 : 0;
    m["exclusivePngPath"] = jobMapTextOrNull(job.exclusivePngPath);
    m["exclusiveBgColor"] = job.exclusiveBgColor;
    m["exclusiveSpeed"] = roundHalfAway(job.exclusiveSpeed * scale.x);
    m["exclusivePosY"] = roundHalfAway(job.exclusivePosY * scale.y);
    m["exclusiveTimeOffset"] = job.bandTimeOffsetSec;
    m["exclusiveLeftToRight"] = project.exclusiveMovesLeftToRight() ? 1 : 0;
    m["exclusiveOpacity"] = job.exclusiveOpacity;
}

void addLband(Json& m, const ProjectModel& project, const CanvasScale& scale, const StepJob& job)
{
    // Stands in when the job has no list, so the loop runs zero times and the arrays stay empty.
    static const std::vector<LBandItem> kNone;
    const std::vector<LBandItem>& items = job.lbandItems ? *job.lbandItems : kNone;
    const long long w = roundHalfAway(job.lbandColumnWidth * scale.x);
    const long long h = roundHalfAway(job.lbandBandHeight * scale.y);
    // These five arrays run in parallel: the same index in each describes the same item. An item
    // must therefore add to all of them or to none.
    Json paths = Json::array(), widths = Json::array(), stretch = Json::array();
    Json repeats = Json::array(), stays = Json::array();
    for (const LBandItem& item : items) {
        paths.push_back(ss(item.filePath));
        // A banner is listed with width 0; other items get the scaled column width.
        widths.push_back(item.type == QLatin1String("banner") ? 0 : w);
        stretch.push_back(item.stretchWidth ? 1 : 0);
        repeats.push_back(item.repeatTimeSec);
        stays.push_back(item.stayTimeSec);
    }
    // The project's L-band switches take effect only with at least one item, so an empty band
    // cannot animate or shrink the logo.
    const bool any = !items.empty();
    // No list gives null, while an empty list gives an empty array.
    m["lbandImagePaths"] = job.lbandItems ? paths : Json(nullptr);
    m["lbandW"] = w;
    m["lbandH"] = h;
    m["lbandWidths"] = std::move(widths);
    m["lbandStretch"] = std::move(stretch);
    m["lbandAnimate"] = project.lbandAnimate && any;
    m["lbandShrinkLogo"] = project.lbandShrinkLogo && any;
    m["lbandBannerTop"] = project.lbandBannerPos == QLatin1String("top") && any;
    // The single values repeat the times of the first item; the arrays further down hold them for
    // all items.
    m["lbandRepeatSec"] = any ? items.front().repeatTimeSec : 0.0;
    m["lbandStaySec"] = any ? items.front().stayTimeSec : 0.0;
    m["lbandRepeatSecs"] = std::move(repeats);
    m["lbandStaySecs"] = std::move(stays);
}

// ---- stickers -------------------------------------------------------------------------

// The template's sticker clips one after another, repeated until the step ends.
Json templateStickerInputs(const TemplateJson& body, double stepSec)
{
    // Positions are written as fractions of the template, not as canvas pixels, so no CanvasScale
    // is needed. A step length of 0 gives an empty list.
    Json list = Json::array();
    for (const TemplateInput& input : body.stickerInputs()) {
        if (input.videoFiles.empty())
            continue;
        const InputPosition& p = input.position;
        const double tw = body.width > 0 ? body.width : 1.0;
        const double th = body.height > 0 ? body.height : 1.0;
        double total = 0;
        for (const VideoFileItem& item : input.videoFiles)
            total += item.effectiveDurationSec();
        // Rounded up so the last pass reaches the step's end: clips of 4 s in total in a step of
        // 10 s need ceil(2.5) = 3 passes. One pass is enough when the clips already fill the step
        // or have no length.
        const int passes = total > 0 && stepSec > total ? static_cast<int>(std::ceil(stepSec / total)) : 1;
        double s = 0;
        for (int pass = 0; pass < passes; ++pass)
            for (const VideoFileItem& item : input.videoFiles) {
                if (s >= stepSec)
                    break;
                if (!item.path.startsWith(QLatin1String("content://")) && !fileExists(item.path))
                    continue;
                // The last clip is cut at the step's end. One clip of 4 s in a step of 10 s starts
                // at 0, 4 and 8 and stays for 4, 4 and 2 s.
                const double v = std::min(item.effectiveDurationSec(), stepSec - s);
                Json m = Json::object();
                m["path"] = ss(item.path);
                // The position is the centre of the box: x 100 and width 200 in a template 1000
                // wide give posX 0.2 and scale 0.2.
                m["posX"] = (p.x + p.w / 2) / tw;
                m["posY"] = (p.y + p.h / 2) / th;
                m["scale"] = p.w / tw;
                m["displayMode"] = "once";
                m["inDelay"] = s;
                m["stayTime"] = v;
                m["repeatTime"] = 5.0;
                addCrop(m, item.cropData);
                list.push_back(std::move(m));
                s += v;
            }
    }
    return list;
}

// Lists the stickers of the step itself. Their positions and scale go out as stored, without a
// CanvasScale, and a job without stickers gives an empty array.
Json stepStickers(const StepJob& job)
{
    Json list = Json::array();
    if (!job.stickers)
        return list;
    for (const StickerItem& sticker : *job.stickers) {
        // An image sticker shows its own file; the other types show the picture in pngPath. A
        // sticker whose picture is not set or not on disk is left out.
        const std::optional<QString>& picture = sticker.type == QLatin1String("image") ? sticker.imagePath : sticker.pngPath;
        if (!picture || !fileExists(*picture))
            continue;
        Json m = Json::object();
        m["path"] = ss(*picture);
        m["posX"] = sticker.posX;
        m["posY"] = sticker.posY;
        m["scale"] = sticker.scale;
        m["displayMode"] = ss(sticker.displayMode);
        m["inDelay"] = sticker.inDelay;
        m["stayTime"] = sticker.stayTime;
        m["repeatTime"] = sticker.repeatTime;
        m["inAnimation"] = ss(sticker.inAnimation);
        m["outAnimation"] = ss(sticker.outAnimation);
        m["inAnimDuration"] = sticker.inAnimDuration;
        m["outAnimDuration"] = sticker.outAnimDuration;
        list.push_back(std::move(m));
    }
    return list;
}

// A number, or a text that reads as one; else the default.
double lenientNumber(const Json& map, const char* key, double fallback)
{
    const auto it = map.find(key);
    if (it == map.end())
        return fallback;
    if (it->is_number())
        return it->get<double>();
    if (it->is_string()) {
        bool ok = false;
        const double v = QString::fromStdString(it->get<std::string>()).trimmed().toDouble(&ok);
        if (ok && std::isfinite(v))
            return v;
    }
    return fallback;
}

// The graphics file of a template shipped with the application, copied once into the
// private temporary folder under a name made from the server's file name. The copy is
// written under a fresh name and moved into place, so a file another process put
// there first is never overwritten or half-read.
QString bundledGfxCopy(const TemplateModel& templ)
{
    // Failures in this function are thrown; resolveGfxAsset catches and logs them. It also makes
    // sure that cachedGfxPath is set before calling.
    std::string refused;
    const std::filesystem::path dir = platform::privateTempDir(platform::editionKey(), &refused);
    if (dir.empty())
        throw std::runtime_error(refused);
    const QString folder = QString::fromStdString(dir.string());
    const QString gfxPath = templ.gfxPath();
    // Takes the last part of the server path: "gfx/a b.mov" becomes export_gfx_a_b.mov.
    const QString target = folder + QStringLiteral("/export_gfx_")
        + ExportCmdBuilder::sanitizedFileName(gfxPath.section(QLatin1Char('/'), -1));
    // A copy from an earlier call is reused, so the bundled file need not be read again.
    if (QFileInfo(target).isFile())
        return target;
    // Looks for the asset on disk first and then under the same name in the Qt resources.
    QFile source(AppAssets::path(*templ.cachedGfxPath));
    if (!source.exists())
        source.setFileName(QStringLiteral(":/") + *templ.cachedGfxPath);
    if (!source.open(QIODevice::ReadOnly))
        throw std::runtime_error("bundled graphics not found: " + templ.cachedGfxPath->toStdString());
    // The work file lies in the target's own folder because a hard link cannot cross file systems.
    // Its temporary name is removed when copy goes out of scope; the linked target remains.
    QTemporaryFile copy(folder + QStringLiteral("/export_gfx_XXXXXX"));
    // The flush matters: without it the link could expose a file whose last bytes are still in the
    // buffer.
    if (!copy.open() || copy.write(source.readAll()) < 0 || !copy.flush())
        throw std::runtime_error("cannot write " + target.toStdString());
    // link() refuses an existing name, where a rename would replace it.
    const QByteArray work = QFile::encodeName(copy.fileName());
    // A failed link is no error if the target exists by now, as another process then finished its
    // copy first.
    if (::link(work.constData(), QFile::encodeName(target).constData()) != 0 && !QFileInfo(target).isFile())
        throw std::runtime_error("cannot write " + target.toStdString());
    return target;
}

} // namespace

// ---- public --------------------------------------------------------------------------

StationLogo StationLogo::of(const ProjectModel& project)
{
    // Gathers the logo settings into one value, so addLogo works from the job and does not need
    // the project.
    StationLogo logo;
    logo.path = project.logoPath();
    logo.isImage = project.logoIsImage();
    logo.durationMs = project.logoDurationMs();
    logo.studio = project.logoStudio();
    logo.posX = project.logoPosX();
    logo.posY = project.logoPosY();
    logo.scale = project.logoScale();
    return logo;
}

// job.step must be set, as it is dereferenced at once. The duration is worked out a single time
// and shared by the durationSec key, the timestamp check and the template stickers, which keeps
// them in agreement.
Json ExportCmdBuilder::buildFrameForgeParams(const ProjectModel& project, const StepJob& job,
                                             const ExportRenderSettings& settings)
{
    const StepData& step = *job.step;
    const TemplateJson& body = step.template_.json;
    const CanvasScale scale(body, job.width, job.height);
    const double durationSec = stepDurationSec(body, job.voiceOverSec, job.bgMusicSec, job.liveFrameMode);

    Json m = Json::object();
    m["outputPath"] = ss(job.outputPath);
    m["canvasWidth"] = job.width;
    m["canvasHeight"] = job.height;
    m["fps"] = settings.fps;
    m["durationSec"] = durationSec;
    m["videoBitrate"] = bitrateToBps(settings.quality.getVideoBitrate(job.width, job.height));
    m["perfMode"] = settings.perfModeInt;
    m["hwAccel"] = settings.hwAccelInt;
    m["videoEncoder"] = ss(settings.videoEncoder);
    m["studioZeroCopy"] = settings.studioZeroCopy;
    m["gfxGpuDecode"] = settings.gfxGpuDecode;
    m["gfxZeroCopy"] = settings.gfxZeroCopy;
    m["gfxCacheBudgetMB"] = settings.gfxCacheBudgetMb;
    m["videoInputs"] = videoInputs(body, scale, job);
    m["textInputs"] = textInputs(body, scale, job);
    addGraphics(m, body, job);
    addLogo(m, job.logo, step.logoVisible);
    addBands(m, project, scale, job);
    // Project, step and job must all allow the timestamp, and the step needs a length. Otherwise
    // the key holds an empty array, also when the job's segments are not an array.
    const bool timestamp = project.timestampEnabled && job.timestampVisible && durationSec > 0
                           && job.timestampSegments.is_array();
    m["timestampSegments"] = timestamp ? job.timestampSegments : Json::array();
    addLband(m, project, scale, job);
    m["templateStickerInputs"] = templateStickerInputs(body, durationSec);
    m["stickerInputs"] = stepStickers(job);
    return m;
}

Json ExportCmdBuilder::templateStickerInputsFor(const TemplateJson& body, double stepSec)
{
    return templateStickerInputs(body, stepSec);
}

// The custom time counts only when the source is "custom" and a time is stored; otherwise the
// clock is read. Two calls can then differ, so steps that should share one time line need the same
// result passed on as baseMs.
std::int64_t ExportCmdBuilder::timestampBaseMs(const ProjectModel& project)
{
    if (project.timestampSource == QLatin1String("custom") && project.timestampCustomEpochMs)
        return *project.timestampCustomEpochMs;
    return QDateTime::currentMSecsSinceEpoch();
}

// The project and the folder are taken by value: the coroutine can be suspended while pictures are
// made, and step refers into its own copy of the project. An index out of range raises
// std::out_of_range through at().
QCoro::Task<Json> ExportCmdBuilder::stepTimestampSegments(ProjectModel project, int stepIndex, int width, int height,
                                                          std::int64_t baseMs, double startSec, double lengthSec,
                                                          QString folder)
{
    const StepData& step = project.steps.at(static_cast<size_t>(stepIndex));
    // Written as a negated comparison so that a length that is not a number also ends here.
    if (!project.timestampEnabled || !step.timestampVisible || !(lengthSec > 0))
        co_return Json::array();
    const CanvasScale scale(step.template_.json, width, height);
    // The renderer takes one scale, so the two axes are averaged: 0.5 and 0.6 give 0.55.
    const double meanScale = (scale.x + scale.y) / 2;
    auto building = TimestampRenderer::buildSegments(baseMs, QStringLiteral("ts_step%1").arg(stepIndex), folder, project,
                                                     startSec, meanScale, lengthSec);
    const QList<TimestampSegment> segments = co_await building;
    co_return TimestampRenderer::toJson(segments);
}

// Width and height are settled separately: an override wins, else the first step's template
// counts, and the result is rounded down to even, 1081 to 1080. With neither an override nor a
// step that side is 0.
QSize ExportCmdBuilder::canvasSize(const ProjectModel& project)
{
    int w = project.overrideWidth.value_or(0);
    int h = project.overrideHeight.value_or(0);
    if (!project.overrideWidth && !project.steps.empty())
        w = project.steps.front().template_.json.width;
    if (!project.overrideHeight && !project.steps.empty())
        h = project.steps.front().template_.json.height;
    return {static_cast<int>(floorEven(w)), static_cast<int>(floorEven(h))};
}

// The returned job points into project.steps, so the project must outlive it and its steps must
// not be moved or resized meanwhile. Text pictures, graphics and timestamp segments are not filled
// in here.
StepJob ExportCmdBuilder::plainStepJob(const ProjectModel& project, int stepIndex, int width, int height,
                                       const QString& outputPath)
{
    const StepData& step = project.steps.at(static_cast<size_t>(stepIndex));
    const TemplateJson& body = step.template_.json;
    StepJob job;
    job.step = &step;
    job.stepIndex = stepIndex;
    job.outputPath = outputPath;
    job.width = width;
    job.height = height;
    // A length is taken from a kept range alone. A whole sound file is not measured here, so its
    // field keeps its default until a caller sets it.
    if (step.voiceOverPath && step.voSplitData)
        job.voiceOverSec = step.voSplitData->durationSec();
    if (step.bgMusicPath && step.bgSplitData)
        job.bgMusicSec = step.bgSplitData->durationSec();
    // A template size without a row in the table gets no L-band at all, even if the project has
    // items.
    if (const ProjectTypeConfig* row = ProjectTypeConfig::lookup(body.width, body.height)) {
        job.lbandColumnWidth = row->lbandColumnWidth;
        job.lbandBandHeight = row->bottomBandHeight;
        std::vector<LBandItem> items;
        for (const LBandItem& item : project.lbandItems)
            if (item.enabled && !step.hiddenLbandIds.contains(item.id))
                items.push_back(item);
        // When no item is left the list stays unset, which addLband writes as null paths and not
        // as an empty array.
        if (step.lbandVisible && !items.empty())
            job.lbandItems = std::move(items);
    }
    if (!step.stickers.empty())
        job.stickers = step.stickers;
    job.timestampVisible = step.timestampVisible;
    job.scrollBgColor = project.scrollBgColor;
    job.scrollHeight = project.scrollHeight;
    job.scrollPosY = project.scrollPosY;
    job.scrollSpeed = static_cast<int>(std::llround(project.scrollSpeed));
    job.exclusiveBgColor = project.exclusiveBgColor;
    job.exclusiveOpacity = project.exclusiveOpacity;
    job.exclusiveSpeed = static_cast<int>(std::llround(project.exclusiveSpeed));
    job.exclusivePosY = project.exclusivePosYFor(body.height);
    job.logo = StationLogo::of(project);
    return job;
}

// Adds up the files within an input and takes the longest sum across inputs. Inputs of 4 + 3 s and
// 5 s give 7; a muted input of 20 s would not change that. If all inputs are muted the result is
// 0.
double ExportCmdBuilder::videoInputsDurationSec(const TemplateJson& body)
{
    double longest = 0;
    for (const TemplateInput& input : body.videoInputs()) {
        if (input.audioMuted)
            continue;
        double sum = 0;
        for (const VideoFileItem& item : input.videoFiles)
            sum += item.effectiveDurationSec();
        longest = std::max(longest, sum);
    }
    return longest;
}

// The first source that applies decides: in live frame mode the texts, or 10 s without any;
// otherwise the voice-over, the unmuted videos, then the music. A voice-over length is used even
// when it is 0, while videos and music must be above 0. With no source the result is 0.
double ExportCmdBuilder::stepDurationSec(const TemplateJson& body, std::optional<double> voiceOverSec,
                                         std::optional<double> bgMusicSec, bool liveFrameMode)
{
    if (liveFrameMode) {
        const double text = textDrivenDurationSec(body);
        return text > 0 ? text : 10.0;
    }
    if (voiceOverSec)
        return *voiceOverSec;
    const double video = videoInputsDurationSec(body);
    if (video > 0)
        return video;
    if (bgMusicSec && *bgMusicSec > 0)
        return *bgMusicSec;
    return 0;
}

// For each text input, the delay before it plus one stay per text that is not blank; the longest
// wins. A delay of 500 ms with three texts of 2000 ms gives 6.5 s. Blank texts alone give 0.
double ExportCmdBuilder::textDrivenDurationSec(const TemplateJson& body)
{
    double longest = 0;
    for (const TemplateInput& input : body.textInputs()) {
        int n = 0;
        for (const TextDataItem& item : input.textItems)
            if (!item.text.trimmed().isEmpty())
                ++n;
        if (n > 0)
            longest = std::max(longest, input.timing.inTimeMs / 1000.0 + n * stayTimeSec(input.timing));
    }
    return longest;
}

namespace {

QCoro::Task<double> defaultProbe(QString path)
{
    auto probe = FFmpegService::getVideoDuration(path);
    co_return co_await probe;
}

// The length of a voice-over or music file: its kept range, else its measured length,
// else 10 s.
QCoro::Task<double> audioSec(const std::optional<AudioSplitData>& split, QString path,
                             const ExportCmdBuilder::DurationProbe& probe)
{
    // split and probe are references, so the caller must keep both alive until this task is done.
    // computeTotalDurationSec does so, as it holds the steps and the probe in its own frame.
    if (split)
        co_return split->durationSec();
    auto measure = probe(path);
    const double d = co_await measure;
    co_return d > 0 ? d : 10.0;
}

} // namespace

// Adds up the steps with the same order of sources as stepDurationSec, but measures sound files
// itself where no range is kept. Steps and probe are taken by value so they last through the
// awaits.
QCoro::Task<double> ExportCmdBuilder::computeTotalDurationSec(std::vector<StepData> steps, bool liveFrameMode,
                                                              DurationProbe probe)
{
    if (!probe)
        probe = defaultProbe;
    double total = 0;
    for (const StepData& step : steps) {
        const TemplateJson& body = step.template_.json;
        if (liveFrameMode) {
            const double text = textDrivenDurationSec(body);
            total += text > 0 ? text : 10.0;
            continue;
        }
        // A voice-over whose file is gone is passed over, and the step falls back to its videos
        // and then its music.
        if (step.voiceOverPath && mediaSourcePresent(*step.voiceOverPath)) {
            auto vo = audioSec(step.voSplitData, *step.voiceOverPath, probe);
            total += co_await vo;
            continue;
        }
        const double video = videoInputsDurationSec(body);
        if (video > 0) {
            total += video;
            continue;
        }
        if (step.bgMusicPath && mediaSourcePresent(*step.bgMusicPath)) {
            auto bg = audioSec(step.bgSplitData, *step.bgMusicPath, probe);
            const double music = co_await bg;
            // Needed for a kept range, which is returned as it stands and may be empty; a measured
            // length is already above 0.
            if (music > 0)
                total += music;
        }
    }
    co_return total;
}

bool ExportCmdBuilder::hasExportThumbnail(const ProjectModel& project)
{
    return project.exportThumbnail && !project.exportThumbnail->path.isEmpty()
        && mediaSourcePresent(project.exportThumbnail->path);
}

// Limits the time to 0.1 to 60 s: 0 and 40 ms both give 0.1, 2500 ms gives 2.5 and 90000 ms gives
// 60.
double ExportCmdBuilder::thumbnailSec(const ProjectModel& project)
{
    std::int64_t ms = project.exportThumbnailMs < 1 ? 100 : project.exportThumbnailMs;
    ms = std::min<std::int64_t>(std::max<std::int64_t>(ms, 100), 60000);
    return ms / 1000.0;
}

// Finds the graphics file in three places: a cached file on disk, a bundled asset, then a download
// through the cache. Failures are logged and give an empty path, the same answer as for a template
// without graphics, so callers cannot tell the two apart.
QCoro::Task<QString> ExportCmdBuilder::resolveGfxAsset(TemplateModel templ)
{
    try {
        if (templ.gfxPath().isEmpty())
            co_return QString();
        const std::optional<QString> cached = templ.cachedGfxPath;
        // A cached file that has vanished or is empty is not an error; the code moves on to the
        // download.
        if (cached && isAbsolutePath(*cached) && QFileInfo(*cached).isFile() && QFileInfo(*cached).size() > 0) {
            auto open = AssetCacheService::decryptGfxToTemp(*cached);
            // The await has to stay inside the try block, since that is where a failure of the
            // task is raised.
            co_return co_await open;
        }
        // Bundled files are copied as they are and skip the decrypting step that cached and
        // downloaded files go through.
        if (cached && cached->startsWith(QLatin1String("assets/")))
            co_return bundledGfxCopy(templ);
        auto fetch = AssetCacheService::getFile(Env::joinFileUrl(templ.baseUrl, templ.gfxPath()), CacheType::gfx);
        const QString path = co_await fetch;
        auto open = AssetCacheService::decryptGfxToTemp(path);
        co_return co_await open;
    } catch (const std::exception& e) {
        qWarning().noquote() << "resolveGfxAsset error:" << e.what();
    } catch (...) {
        qWarning().noquote() << "resolveGfxAsset error: unknown";
    }
    co_return QString();
}

bool ExportCmdBuilder::isAbsolutePath(const QString& path)
{
    return path.startsWith(QLatin1Char('/'));
}

// Reads "2500k" as 2500000, "8M" as 8000000 and a bare number as bits per second. Only whole
// numbers are read; anything else falls back by unit, to 1500 k, 1 M or 1500000.
std::int64_t ExportCmdBuilder::bitrateToBps(const QString& text)
{
    const QString t = text.trimmed();
    bool ok = false;
    if (t.endsWith(QLatin1Char('k'), Qt::CaseInsensitive)) {
        const std::int64_t v = t.chopped(1).toLongLong(&ok);
        return (ok ? v : 1500) * 1000;
    }
    if (t.endsWith(QLatin1Char('m'), Qt::CaseInsensitive)) {
        const std::int64_t v = t.chopped(1).toLongLong(&ok);
        return (ok ? v : 1) * 1000000;
    }
    const std::int64_t v = t.toLongLong(&ok);
    return ok ? v : 1500000;
}

// Returns an empty object when there is no key colour or it cannot be read, so callers can merge
// the result without a check.
Json ExportCmdBuilder::gfxChromaParams(const std::optional<Json>& chroma)
{
    Json m = Json::object();
    if (!chroma || !chroma->is_object())
        return m;
    const auto color = chroma->find("color");
    if (color == chroma->end() || color->is_null())
        return m;
    const std::optional<std::uint32_t> colour = gfxChromaColour(*color);
    if (!colour)
        return m;
    // The colour is split into fractions from 0 to 1 and its top byte is ignored: 0xFF00FF00 gives
    // R 0, G 1 and B 0.
    const std::uint32_t c = *colour;
    m["gfxChromaEnabled"] = true;
    m["gfxChromaR"] = ((c >> 16) & 255) / 255.0;
    m["gfxChromaG"] = ((c >> 8) & 255) / 255.0;
    m["gfxChromaB"] = (c & 255) / 255.0;
    m["gfxChromaThreshold"] = lenientNumber(*chroma, "threshold", 0.3);
    m["gfxChromaSoftness"] = lenientNumber(*chroma, "softness", 0.05);
    m["gfxChromaSpill"] = lenientNumber(*chroma, "spill", 0.5);
    return m;
}

// Keeps letters and digits of any script and the signs . - _, and turns the rest, slashes
// included, into underscores: "a b/c.mov" becomes "a_b_c.mov".
QString ExportCmdBuilder::sanitizedFileName(const QString& name)
{
    QString out;
    for (const QChar c : name)
        out += c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('_')
            ? c
            : QLatin1Char('_');
    // An empty text, "." and ".." would name a folder and not a file, so a fixed name takes their
    // place.
    if (out.isEmpty() || out == QLatin1String(".") || out == QLatin1String(".."))
        out = QStringLiteral("gfx");
    return out;
}
