// The export of a project folder (its project.json), for checks by hand and by tests.
// Without a mode it runs the whole export in a real export screen (its window shown),
// printing phase and progress lines, and ends with the finished file's path (exit 0)
// or the error text (exit 1); SIGINT cancels like the Cancel button (exit 130).
// --job-maps prints the engine job map of every step as one JSON list;
// --render-steps DIR renders each step's video (no sound) through the real export
// plug-in into DIR/step_<i>.mp4, printing its progress. Rendered text pictures are
// taken from FOLDER/texts/step<i>_text_<input>_<item>.png when present.
// --convert-for-upload TASK converts the project for upload into that task's staging
// folder (every video may be re-encoded) and prints the items, then the issues.
// Every mode exports as the application does: with the stored export settings (--fps and
// --quality override them) and the station logo; the date/time stamp's pictures are
// written beside the step files.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <atomic>
#include <csignal>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <cmath>
#include <cstdio>
#include <exception>

#include "app/models/project_model.h"
#include "app/services/export_cmd_builder.h"
#include "app/services/export_render_settings.h"
#include "app/services/export_scratch_dir.h"
#include "app/services/frame_forge_service.h"
#include "app/models/global_logo_state.h"
#include "app/services/media_service.h"
#include "app/services/project_convert_service.h"
#include "app/screens/export_screen.h"
#include "engine_qt/embedding.h"
#include "frame_forge/frame_forge.h"

namespace {

struct Options {
    QString folder;
    bool jobMaps = false;
    QString renderDir;
    QString uploadTask;
    std::optional<int> fps;
    std::optional<QString> quality;
    ExportRenderSettings settings; // the stored settings with the overrides, once loaded
};

int usage()
{
    std::fprintf(stderr, "usage: export_project FOLDER [--job-maps | --render-steps DIR | --convert-for-upload TASK] [--fps N] "
                         "[--quality ok|good|best]\n");
    return 2;
}

std::optional<Options> parse(const QStringList& args)
{
    Options o;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--job-maps"))
            o.jobMaps = true;
        else if (a == QLatin1String("--render-steps") && hasValue)
            o.renderDir = args[++i];
        else if (a == QLatin1String("--convert-for-upload") && hasValue)
            o.uploadTask = args[++i];
        else if (a == QLatin1String("--fps") && hasValue)
            o.fps = FpsPreset::snap(args[++i].toInt());
        else if (a == QLatin1String("--quality") && hasValue)
            o.quality = args[++i];
        else if (o.folder.isEmpty() && !a.startsWith(QLatin1String("--")))
            o.folder = a;
        else
            return std::nullopt;
    }
    if (o.folder.isEmpty() || int(o.jobMaps) + int(!o.renderDir.isEmpty()) + int(!o.uploadTask.isEmpty()) > 1)
        return std::nullopt;
    return o;
}

QCoro::Task<StepJob> stepJob(const ProjectModel& project, int i, QSize size, QString outDir, QString folder)
{
    StepJob job = ExportCmdBuilder::plainStepJob(project, i, size.width(), size.height(),
                                                 outDir + QStringLiteral("/step_%1.mp4").arg(i));
    job.textPngs = ExportRun::textPngsInFolder(folder, i);
    // The sound that decides the step's length, measured as the export run measures it.
    const StepData& step = project.steps[size_t(i)];
    if (step.voiceOverPath && mediaSourcePresent(*step.voiceOverPath)) {
        auto measuring = MediaService::getMediaDurationSec(*step.voiceOverPath);
        const double measured = co_await measuring;
        job.voiceOverSec = step.voSplitData ? step.voSplitData->durationSec() : (measured > 0 ? measured : 10.0);
    } else if (step.bgMusicPath && mediaSourcePresent(*step.bgMusicPath)) {
        auto measuring = MediaService::getMediaDurationSec(*step.bgMusicPath);
        const double measured = co_await measuring;
        job.bgMusicSec = step.bgSplitData ? step.bgSplitData->durationSec() : (measured > 0 ? measured : 10.0);
    }
    const TemplateModel& templ = step.template_;
    if (templ.hasGfx() && !templ.isStillGfx()) {
        auto gfx = ExportCmdBuilder::resolveGfxAsset(templ);
        job.gfxClipPath = co_await gfx;
        if (!job.gfxClipPath.isEmpty() && templ.hasChromaGfx())
            job.gfxChroma = templ.gfxChroma();
    }
    co_return job;
}

// Prints "item <driveName> <mime> <stagePath>" per file, then "issue <text>" per note.
QCoro::Task<int> convertForUpload(Options o)
{
    QFile file(o.folder + QStringLiteral("/project.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(file.fileName()));
        co_return 1;
    }
    const ProjectModel project = ProjectModel::parse(file.readAll().toStdString());
    const std::optional<QString> staging = ProjectConvertService::stagingFolderFor(o.uploadTask);
    if (!staging) {
        std::fprintf(stderr, "not a task id: %s\n", qPrintable(o.uploadTask));
        co_return 2;
    }
    auto converting = ProjectConvertService::convertProject(
        project, std::nullopt, {},
        [](int i, int n, double f, const QString& name) {
            std::printf("task %d/%d %3d%% %s\n", i + 1, n, int(std::lround(f * 100)), qPrintable(name));
            std::fflush(stdout);
        },
        *staging);
    const ProjectConvertResult result = co_await converting;
    for (const ConvertedUploadItem& item : result.items)
        std::printf("item %s %s %s\n", qPrintable(item.driveName), qPrintable(item.mime), qPrintable(item.stagePath));
    for (const QString& issue : result.issues)
        std::printf("issue %s\n", qPrintable(issue));
    std::fflush(stdout);
    co_return 0;
}

QCoro::Task<int> run(Options o)
{
    if (!o.uploadTask.isEmpty()) {
        auto converting = convertForUpload(std::move(o));
        co_return co_await converting;
    }
    QFile file(o.folder + QStringLiteral("/project.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(file.fileName()));
        co_return 1;
    }
    const ProjectModel project = ProjectModel::parse(file.readAll().toStdString());
    const QSize size = ExportCmdBuilder::canvasSize(project);
    const QString outDir = o.jobMaps ? QDir(o.folder).absolutePath() : QDir(o.renderDir).absolutePath();
    if (!o.jobMaps && !QDir().mkpath(outDir)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(outDir));
        co_return 1;
    }
    Json maps = Json::array();
    const std::int64_t stampBase = ExportCmdBuilder::timestampBaseMs(project);
    double startSec = 0;
    for (int i = 0; i < int(project.steps.size()); ++i) {
        auto building = stepJob(project, i, size, outDir, o.folder);
        StepJob job = co_await building;
        const double stepSec = ExportCmdBuilder::stepDurationSec(project.steps[size_t(i)].template_.json, job.voiceOverSec,
                                                                 job.bgMusicSec, job.liveFrameMode);
        auto stamping = ExportCmdBuilder::stepTimestampSegments(project, i, size.width(), size.height(), stampBase,
                                                                startSec, stepSec, outDir);
        job.timestampSegments = co_await stamping;
        startSec += stepSec;
        Json map = ExportCmdBuilder::buildFrameForgeParams(project, job, o.settings);
        if (o.jobMaps) {
            maps.push_back(std::move(map));
            continue;
        }
        const double seconds = map["durationSec"].get<double>();
        std::printf("step %d: %dx%d, %.3f s at %d fps\n", i, size.width(), size.height(), seconds, o.settings.fps);
        std::fflush(stdout);
        auto render = FrameForgeService::exportStepCpp(
            [i](double p) {
                std::printf("step %d: %3d%%\n", i, int(std::lround(p * 100)));
                std::fflush(stdout);
            },
            std::move(map));
        co_await render;
        std::printf("step %d: done %s\n", i, qPrintable(job.outputPath));
        std::fflush(stdout);
    }
    if (o.jobMaps)
        std::printf("%s\n", maps.dump(2).c_str());
    co_return 0;
}

std::atomic<bool> g_exportInterrupted{false};

const char* exportPhaseName(ExportRun::Phase phase)
{
    switch (phase) {
    case ExportRun::Phase::settingsSheet: return "settings";
    case ExportRun::Phase::preparing: return "preparing";
    case ExportRun::Phase::exportingSteps: return "exporting";
    case ExportRun::Phase::concatenating: return "joining";
    case ExportRun::Phase::success: return "success";
    case ExportRun::Phase::error: return "error";
    }
    return "?";
}

// The whole export in a real screen; the exit code once it has ended.
int runWholeExport(const Options& o)
{
    QFile file(o.folder + QStringLiteral("/project.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(file.fileName()));
        return 1;
    }
    const ProjectModel project = ProjectModel::parse(file.readAll().toStdString());
    ExportScreen::Options options;
    options.settings = o.settings;
    options.projectFolder = QDir(o.folder).absolutePath();
    options.releaseOnClose = false;
    auto* screen = new ExportScreen(project, options);
    screen->resize(1000, 720);
    screen->show();
    int exitCode = -1;
    QString lastLine;
    const auto report = [&] {
        const ExportRun::State& s = screen->runState();
        const QString line = QStringLiteral("%1 %2% %3").arg(QString::fromLatin1(exportPhaseName(s.phase))).arg(std::lround(s.progress * 100)).arg(s.statusText);
        if (line != lastLine) {
            lastLine = line;
            std::printf("%s\n", qPrintable(line));
            std::fflush(stdout);
        }
        if (exitCode >= 0)
            return;
        if (s.end == ExportRun::End::success && s.phase == ExportRun::Phase::success) {
            exitCode = 0;
        } else if (s.end == ExportRun::End::error) {
            std::fprintf(stderr, "%s\n", qPrintable(s.errorMessage));
            exitCode = 1;
        }
    };
    QObject::connect(screen, &ExportScreen::stateChanged, screen, report);
    QObject::connect(screen, &ExportScreen::closed, screen, [&] {
        if (exitCode < 0) {
            std::fprintf(stderr, "%s\n", screen->runState().cancelled ? "cancelled" : "closed");
            exitCode = 130;
        }
    });
    std::signal(SIGINT, [](int) { g_exportInterrupted = true; });
    QTimer poll;
    poll.setInterval(100);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (g_exportInterrupted.exchange(false))
            screen->cancelExport();
    });
    poll.start();
    // The run keeps going after success (project save, summary); wait for it to settle.
    while (exitCode < 0 || (exitCode == 0 && screen->run().running()))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    // A cancelled run still waits for a probe or a killed converter it started: those
    // end (and are reaped) before the tool does, never left behind as orphans.
    QElapsedTimer settling;
    settling.start();
    while (screen->run().running() && settling.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    // The scratch folder goes after the run, retried while a killed converter still holds
    // its files: wait for it (bounded), or an exit at once would leave it behind.
    const QString scratch = screen->runState().exportDir;
    while (!scratch.isEmpty() && settling.elapsed() < 35000
           && (QFileInfo::exists(scratch) || QFileInfo::exists(ExportScratchDir::lockFileOf(scratch))))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    if (exitCode == 0)
        std::printf("%s\n", qPrintable(screen->runState().outputPath));
    std::fflush(stdout);
    delete screen;
    return exitCode;
}

// The stored export settings with the command line's overrides, and the station logo,
// as the application has them when its export starts.
QCoro::Task<void> loadAsTheAppDoes(Options& o)
{
    auto logo = GlobalLogoState::init();
    co_await logo;
    auto loading = ExportRenderSettings::load();
    o.settings = co_await loading;
    if (o.fps)
        o.settings.fps = *o.fps;
    if (o.quality)
        o.settings.quality = QualityPreset::fromId(*o.quality);
}

QCoro::Task<void> runAndQuit(Options o)
{
    int code = 1;
    try {
        auto loading = loadAsTheAppDoes(o);
        co_await loading;
        if (o.jobMaps || !o.renderDir.isEmpty() || !o.uploadTask.isEmpty()) {
            auto task = run(std::move(o));
            code = co_await task;
        } else {
            code = runWholeExport(o);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "export_project: %s\n", e.what());
    }
    QCoreApplication::exit(code);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    if (qgetenv("EGL_PLATFORM").isEmpty())
        qputenv("EGL_PLATFORM", "surfaceless");
    QApplication app(argc, argv);
    const std::optional<Options> options = parse(app.arguments().mid(1));
    if (!options)
        return usage();
    engine_qt::Embedding embedding;
    FrameForgePluginRegisterWithRegistrar(embedding.pluginRegistry()->registrarForPlugin("FrameForgePlugin"));
    QTimer::singleShot(0, [o = *options] { runAndQuit(o); });
    return app.exec();
}
