/*
 * Builds the engine's job map for one step: the step goes through the export's own job builder at
 * preview size, and previewAssemble then takes over what the preview needs from that map. build()
 * runs the stages in order, graphics, text pictures, export map, logo, strips, L-band and sound,
 * with pictures landing in a fresh work folder. After each wait it asks whether the screen is
 * still there. Until the very end a guard owns the folder, so an early return or an exception
 * deletes it; on success the receiver takes it over.
 */
#include "app/services/preview_params_builder.h"

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <cmath>
#include <stdexcept>

#include "app/models/template_model.h"
#include "app/utils/app_dirs.h"
#include "app/services/export_cmd_builder.h"
#include "app/services/export_render_settings.h"
#include "app/services/preview_sections.h"
#include "app/services/text_renderer.h"

namespace {

// Rounds down to an even number: 607 becomes 606.
long long previewEvenDown(long long v) { return v / 2 * 2; }

// Graphics keys of the export map that the preview leaves to the engine's defaults.
const char* const kPreviewDroppedGfxKeys[] = {"gfxGpuDecode", "gfxZeroCopy", "gfxCacheBudgetMB"};

class PreviewPhaseLog {
public:
    PreviewPhaseLog() { clock_.start(); }
    void phase(const char* text) const { qInfo().noquote() << "[PreviewBuild]" << clock_.elapsed() << "ms —" << text; }

private:
    QElapsedTimer clock_;
};

// The name is the prefix plus the time in milliseconds, and a taken name gets _1, _2 and so on.
// removeWorkDirs finds folders by that prefix, so both must go on using workDirPrefix().
QString previewNewWorkDir(const QString& root)
{
    const QString base = QDir(root).filePath(PreviewParamsBuilder::workDirPrefix()
                                             + QString::number(QDateTime::currentMSecsSinceEpoch()));
    // Two builds in one millisecond still get folders of their own.
    QString dir = base;
    for (int n = 1; QFileInfo::exists(dir); ++n)
        dir = base + QStringLiteral("_%1").arg(n);
    if (!QDir().mkpath(dir))
        throw std::runtime_error(("Cannot create " + dir).toStdString());
    return dir;
}

// The file's own picture type decides the extension, so the engine's sequence probe
// reads a WebP still as WebP.
QString previewStillExtension(const QString& path)
{
    const QByteArray format = QImageReader::imageFormat(path);
    if (format == "webp")
        return QStringLiteral("webp");
    if (format == "jpeg" || format == "jpg")
        return QStringLiteral("jpg");
    return QStringLiteral("png");
}

// The parameters are references and are used again after the wait inside, so the caller must keep
// them alive until the task ends; build() does so by awaiting it at once.
QCoro::Task<void> previewPlaceGraphics(StepJob& job, const TemplateModel& templ, const PreviewBuildRequest& request,
                                       const QString& workDir)
{
    auto resolving = request.resolveGfx ? request.resolveGfx(templ) : ExportCmdBuilder::resolveGfxAsset(templ);
    const QString path = co_await resolving;
    job.gfxPngDir = QString();
    job.gfxChroma = templ.hasChromaGfx() ? templ.gfxChroma() : std::nullopt;
    // A missing graphics file is no error: the job goes on without a clip or a picture folder.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        co_return;
    if (!templ.isStillGfx()) {
        job.gfxClipPath = path;
        co_return;
    }
    // A still travels as a sequence of one frame, gfx_0001 in a folder of its own, while moving
    // graphics are used in place without a copy.
    const QString dir = workDir + QStringLiteral("/gfx_png");
    const QString target = dir + QStringLiteral("/gfx_0001.") + previewStillExtension(path);
    if (!QDir().mkpath(dir) || !QFile::copy(path, target))
        throw std::runtime_error(("Cannot copy the graphics to " + target).toStdString());
    job.gfxPngDir = dir;
    job.gfxTotalFrames = 1;
}

// A trimmed segment travels as its start and its length only.
Json previewVideoInputs(Json inputs)
{
    for (Json& input : inputs)
        for (Json& file : input["files"])
            file.erase("splitEndSec");
    return inputs;
}

// The engine's key order: canvas and rates, inputs, graphics, logo, strips, stamp,
// L-band, stickers, sound.
Json previewAssemble(const Json& exportMap, const PreviewCanvas& canvas, double stepSec)
{
    Json p = Json::object();
    p["outputPath"] = "";
    p["canvasWidth"] = canvas.width;
    p["canvasHeight"] = canvas.height;
    p["fps"] = PreviewParamsBuilder::kPreviewFps;
    p["durationSec"] = stepSec;
    p["videoBitrate"] = 0;
    // The export map must hold videoInputs and textInputs: it is const here, and a const lookup of
    // a missing key is undefined in nlohmann::json.
    p["videoInputs"] = previewVideoInputs(exportMap["videoInputs"]);
    p["textInputs"] = exportMap["textInputs"];
    for (const auto& [key, value] : exportMap.items()) {
        if (key.rfind("gfx", 0) == 0
            && std::find(std::begin(kPreviewDroppedGfxKeys), std::end(kPreviewDroppedGfxKeys), key)
                   == std::end(kPreviewDroppedGfxKeys))
            p[key] = value;
    }
    // The engine gets text here and not null; the lookup also adds the key if the export map had
    // none.
    if (p["gfxPngDir"].is_null())
        p["gfxPngDir"] = "";
    return p;
}

// A build that gives no result takes its folder with it: no receiver would ever delete it.
struct PreviewWorkDirGuard {
    QString dir;
    bool keep = false;
    ~PreviewWorkDirGuard()
    {
        if (!keep && !dir.isEmpty())
            QDir(dir).removeRecursively();
    }
};

bool previewGone(const PreviewBuildRequest& request) { return request.stillShown && !request.stillShown(); }

} // namespace

// The scale factors come from the rounded sizes, so positions fit the real canvas. 1920x1080 at 33
// percent gives 633.6 and 356.4, rounded to 634 and 356; sx is then 634/1920, about 0.3302, and sy
// 356/1080, about 0.3296. A template side below 2 leaves its factor at 1.
PreviewCanvas PreviewCanvas::of(int templateWidth, int templateHeight, int quality)
{
    PreviewCanvas c;
    c.width = int(previewEvenDown(std::llround(templateWidth * quality / 100.0)));
    c.height = int(previewEvenDown(std::llround(templateHeight * quality / 100.0)));
    const long long tw = previewEvenDown(templateWidth);
    const long long th = previewEvenDown(templateHeight);
    c.sx = tw > 0 ? c.width / double(tw) : 1.0;
    c.sy = th > 0 ? c.height / double(th) : 1.0;
    return c;
}

QCoro::Task<std::optional<PreviewData>> PreviewParamsBuilder::build(ProjectModel project, PreviewBuildRequest request)
{
    if (request.stepIndex < 0 || size_t(request.stepIndex) >= project.steps.size())
        co_return std::nullopt;
    double stepSec = request.stepSec;
    // Written as a negation so that NaN counts as no length too.
    if (!(stepSec > 0)) {
        if (!request.buildWithoutLength)
            co_return std::nullopt;
        stepSec = 1;
    }
    const PreviewPhaseLog log;
    qInfo().noquote() << QStringLiteral("[PreviewBuild] START duration=%1s quality=%2%").arg(stepSec).arg(request.quality);
    try {
        // Refers into project, which was passed by value and so lives in the coroutine across all
        // its waits.
        const StepData& step = project.steps[size_t(request.stepIndex)];
        const TemplateJson& body = step.template_.json;
        const QString workDir = previewNewWorkDir(request.tempRoot.isEmpty() ? AppDirs::cache() : request.tempRoot);
        PreviewWorkDirGuard folderGuard{workDir};
        if (previewGone(request))
            co_return std::nullopt;
        const PreviewCanvas canvas = PreviewCanvas::of(body.width, body.height, request.quality);
        qInfo().noquote() << QStringLiteral("[PreviewBuild] canvas: %1x%2 (%3% of %4x%5)")
                                 .arg(canvas.width).arg(canvas.height).arg(request.quality).arg(body.width).arg(body.height);
        StepJob job = ExportCmdBuilder::plainStepJob(project, request.stepIndex, canvas.width, canvas.height, QString());

        log.phase("resolving GFX...");
        auto placing = previewPlaceGraphics(job, step.template_, request, workDir);
        co_await placing;
        if (previewGone(request))
            co_return std::nullopt;

        log.phase("rendering text PNGs...");
        auto rendering = TextRenderer::renderAllTextInputs(workDir, body, canvas.sx, canvas.sy);
        TextRenderResult texts = co_await rendering;
        if (previewGone(request))
            co_return std::nullopt;
        // Dropped before the paths move on, so the job never gets the picture of the text box
        // being edited.
        if (request.excludeTextIndex)
            texts.paths.erase(*request.excludeTextIndex);
        job.textPngs = std::move(texts.paths);

        log.phase("rendering stickers...");
        const Json templateStickers = ExportCmdBuilder::templateStickerInputsFor(body, stepSec);

        log.phase("building video inputs...");
        const Json exportMap = ExportCmdBuilder::buildFrameForgeParams(project, job, ExportRenderSettings{});
        Json p = previewAssemble(exportMap, canvas, stepSec);

        log.phase("resolving logo...");
        PreviewSections::addLogo(p, project, request.logoLocked || step.logoVisible);

        log.phase("rendering scroll...");
        auto strips = PreviewSections::renderStrips(project, request.stepIndex, workDir, canvas);
        const PreviewSections::Strips drawn = co_await strips;
        PreviewSections::addBands(p, project, step, canvas, drawn, request.blankStrips);

        // All three must hold; null segments fail the array test, and the engine then gets an
        // empty list.
        const bool stamp = project.timestampEnabled && step.timestampVisible && request.timestampSegments.is_array();
        p["timestampSegments"] = stamp ? request.timestampSegments : Json::array();
        if (previewGone(request))
            co_return std::nullopt;
        // One track list feeds both the engine's audioSources and the result's audioTracks, so the
        // two agree.
        const Json tracks = PreviewSections::audioTracks(step, request.liveFrameMode);
        // With the request's defaults, forPlayback false and staticEdit true, the last argument is
        // false and the L-band stays out.
        PreviewSections::addLband(p, project, step, canvas, request.forPlayback || !request.staticEdit);
        p["videoFreeze"] = false;
        p["stickerInputs"] = exportMap["stickerInputs"];
        p["templateStickerInputs"] = templateStickers;
        p["previewFps"] = PreviewParamsBuilder::kPreviewFps;
        p["audioSources"] = PreviewSections::audioSources(tracks, step);

        PreviewData data;
        data.params = std::move(p);
        data.durationSec = stepSec;
        data.aspectRatio = canvas.aspectRatio();
        data.audioTracks = tracks;
        data.workDir = workDir;
        log.phase("params ready, returning PreviewData");
        // Set last: a throw in any step above still has to delete the folder.
        folderGuard.keep = true;
        co_return data;
    } catch (const std::exception& e) {
        qWarning().noquote() << "[Preview] Build params error:" << e.what();
    }
    co_return std::nullopt;
}

void PreviewParamsBuilder::removeWorkDirs(const QString& root, const QStringList& keep)
{
    const QDir dir(root);
    for (const QString& name : dir.entryList({workDirPrefix() + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString path = dir.filePath(name);
        // Whole strings are compared, so keep must spell a path just as root plus name does here;
        // the same folder written another way is deleted.
        if (!keep.contains(path))
            QDir(path).removeRecursively();
    }
}
