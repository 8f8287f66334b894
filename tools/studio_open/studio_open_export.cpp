/*
 * Turns a composite or a clip editor's result into a project with one step and one media item,
 * then renders that project into a video file. Both export functions first build the media item,
 * wrap it in the same project skeleton and hand it to one shared render coroutine. They differ in
 * the item: one carries the composite itself, the other has the result applied to a plain clip.
 * Render exceptions end here as a false result.
 */
#include "studio_open_export.h"

#include <QDateTime>
#include <QFileInfo>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <cmath>
#include <cstdio>

#include "app/models/clip_hand_back.h"
#include "app/services/export_cmd_builder.h"
#include "app/services/export_render_settings.h"
#include "app/services/frame_forge_service.h"

namespace {

// The source map describes a single input whose box starts at 0,0 and has the canvas size. That
// one entry is the input the item is added to below.
ProjectModel studioOpenProjectWith(VideoFileItem item, QSize canvas)
{
    const Json box{{"x", 0}, {"y", 0}, {"w", canvas.width()}, {"h", canvas.height()}};
    Json body{{"name", "Composite"},
              {"width", canvas.width()},
              {"height", canvas.height()},
              {"isvideo", "false"},
              {"path", ""},
              {"img", ""},
              {"input", Json::array({Json{{"type", "video"}, {"diplayname", "Composite"}, {"postions", box}}})}};
    const Json source{{"id", 1}, {"name", "Composite"}, {"size", std::to_string(canvas.height())},
                      {"base_url", ""}, {"json", std::move(body)}};
    StepData step(source, TemplateModel::fromJson(source), QStringLiteral("1"));
    step.inputs()[0].videoFiles.push_back(std::move(item));
    std::vector<StepData> steps;
    steps.push_back(std::move(step));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return ProjectModel(QStringLiteral("studio_open"), QStringLiteral("Composite"), now, now, std::move(steps), 0, false);
}

QCoro::Task<bool> studioOpenRender(ProjectModel project, QString outputPath)
{
    const QSize size = ExportCmdBuilder::canvasSize(project);
    const StepJob job = ExportCmdBuilder::plainStepJob(project, 0, size.width(), size.height(), outputPath);
    Json map = ExportCmdBuilder::buildFrameForgeParams(project, job, ExportRenderSettings{});
    // The duration must be read before the map is moved into the export call.
    std::printf("export: %dx%d, %.3f s\n", size.width(), size.height(), map["durationSec"].get<double>());
    std::fflush(stdout);
    try {
        auto render = FrameForgeService::exportStepCpp(
            [](double p) {
                // Progress arrives as a fraction, so 0.5 prints as 50%.
                std::printf("export: %3d%%\n", int(std::lround(p * 100)));
                std::fflush(stdout);
            },
            std::move(map));
        co_await render;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "export failed: %s\n", e.what());
        co_return false;
    }
    // QFileInfo reports size 0 for a file that does not exist, so a missing and an empty output
    // both count as failure.
    co_return QFileInfo(outputPath).size() > 0;
}

} // namespace

ProjectModel studioOpenProject(const StudioData& composite, QSize canvas)
{
    // Seconds become whole milliseconds by rounding: 12.3456 s gives 12346.
    const auto keptMs = std::int64_t(std::llround(composite.keptDurationSec() * 1000));
    VideoFileItem item(composite.fgPath, QFileInfo(composite.fgPath).fileName(), keptMs,
                       QFileInfo(composite.fgPath).size(), composite.fgIsImage);
    item.id = QStringLiteral("composite");
    item.studioData = composite;
    return studioOpenProjectWith(std::move(item), canvas);
}

QCoro::Task<bool> studioOpenExport(StudioData composite, QSize canvas, QString outputPath)
{
    auto run = studioOpenRender(studioOpenProject(composite, canvas), std::move(outputPath));
    co_return co_await run;
}

VideoFileItem studioOpenClipItem(const StudioData& result)
{
    // The item starts with the clip's full length, a negative duration counting as 0; the editor's
    // result is applied to it afterwards.
    const auto fullMs = std::int64_t(std::llround(std::max(result.fgDurationSec, 0.0) * 1000));
    VideoFileItem item(result.fgPath, QFileInfo(result.fgPath).fileName(), fullMs, QFileInfo(result.fgPath).size(),
                       result.fgIsImage);
    item.id = QStringLiteral("clip");
    ClipHandBack::applyToItem(item, result);
    return item;
}

QCoro::Task<bool> studioOpenExportClip(StudioData result, QSize canvas, QString outputPath)
{
    auto run = studioOpenRender(studioOpenProjectWith(studioOpenClipItem(result), canvas), std::move(outputPath));
    co_return co_await run;
}
