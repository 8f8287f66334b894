/*
 * Takes a project from the resource check to a finished video. start() wraps run(), whose stages
 * follow one another: prepareStep() leaves the clips, pictures and frame rates that renderStep()
 * turns into one segment file per step, and finish() joins those segments in order. A stage
 * answers false once the run is cancelled or has failed, and run() then simply returns. cancel()
 * can arrive during a wait, so the stages ask stopped() again before they go on. Failures they
 * foresee go to setError(), while exceptions that escape run() go through crashed().
 */
#include "app/services/export_run.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <cmath>
#include <exception>

#include "app/utils/app_dirs.h"
#include "app/utils/app_logger.h"
#include "app/services/export_cmd_builder.h"
#include "app/services/export_handoff.h"
#include "app/services/export_log.h"
#include "app/services/export_scratch_dir.h"
#include "app/services/export_stall_watch.h"
#include "app/services/export_step_audio.h"
#include "app/services/ffmpeg_service.h"
#include "app/services/frame_forge_service.h"
#include "app/services/media_service.h"
#include "app/services/network_error_handler.h"
#include "app/services/project_service.h"
#include "app/services/smart_logger.h"
#include "app/services/text_renderer.h"
#include "app/services/wakelock_service.h"
#include "app/services/editor_globals.h"

using Json = nlohmann::ordered_json;

namespace {

const QString kInterruptedMessage = QStringLiteral(
    "Export was interrupted (temporary files got removed). Please close background apps / battery savers and try again.");
const QString kJoinFailedMessage = QStringLiteral("Joining segments failed. Tap bug icon for logs.");

std::string exportRunText(const QString& s)
{
    return s.toStdString();
}

// Pads to eight digits so that leading zeros survive: 255 gives "000000ff".
QString exportRunHex8(std::uint32_t v)
{
    return QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0'));
}

// 1081 gives 1080, and an even value stays as it is.
int exportRunFloorEven(int v)
{
    return v - (v % 2);
}

// The index counts from 0 and the label from 1: index 0 of 3 gives "Exporting step 1/3...", while
// a single step gets no count.
QString exportRunStepsLabel(const QString& what, int i, int n)
{
    return n == 1 ? what + QStringLiteral("...") : QStringLiteral("%1 %2/%3...").arg(what).arg(i + 1).arg(n);
}

} // namespace

ExportRun::ExportRun(ProjectModel project, ExportRenderSettings settings)
    : project_(std::move(project)), settings_(std::move(settings)), scratch_(std::make_unique<ExportScratchDir>())
{
}

// Defined here, where the scratch folder and stall watch types are complete, as deleting through a
// unique_ptr requires.
ExportRun::~ExportRun() = default;

// Built on first use, which may be cancel() before any step has rendered. Its log callback holds a
// bare pointer to the run; the run owns the watch, so the two go together.
ExportStallWatch& ExportRun::stallWatch()
{
    if (!stallWatch_)
        stallWatch_ = std::make_unique<ExportStallWatch>([this](const QString& line) { log(line); });
    return *stallWatch_;
}

qint64 ExportRun::elapsedMs() const
{
    // 0 before the first start. After a success the frozen time is returned, so a label that keeps
    // asking does not count on.
    if (!stopwatch_.isValid())
        return 0;
    return stopwatchStopped_ ? stoppedAtMs_ : stopwatch_.elapsed();
}

void ExportRun::log(const QString& line) const
{
    ExportLog::log(line);
}

void ExportRun::changed() const
{
    if (mounted() && hooks_.changed)
        hooks_.changed();
}

// The common end of a failed run. The outcome, the log entry and the clean-up happen with or
// without a screen; the phase, the message and the hooks are touched only while mounted. It does
// not unwind anything itself, so callers leave their stage right after it.
void ExportRun::setError(const QString& message)
{
    Json data = {{"error", exportRunText(message)}};
    SmartLogger::error(QStringLiteral("Export"), QStringLiteral("Failed"), &data);
    state_.end = End::error;
    // A failed run's scratch folder is of no use to a retry (which makes its own).
    cleanupTempDir();
    if (mounted()) {
        state_.phase = Phase::error;
        state_.errorMessage = message;
        if (hooks_.setError)
            hooks_.setError(message);
        changed();
    }
}

// ---- labels ---------------------------------------------------------------------------

QString ExportRun::encoderLabel(const Json& result)
{
    // The encoder id decides first. An id that is absent, not a number or not in the table falls
    // through to encoderType, where 1 means hardware and any other value software: id 7 with type
    // 1 gives "Hardware (HW)". With no type either, the label says that no report came.
    const auto id = result.find("encoderId");
    if (id != result.end() && id->is_number()) {
        switch (int(id->get<double>())) {
        case 1: return QStringLiteral("NVIDIA NVENC (HW)");
        case 2: return QStringLiteral("Intel Quick Sync (HW)");
        case 3: return QStringLiteral("AMD AMF (HW)");
        case 10: return QStringLiteral("Android MediaCodec (HW)");
        case 11: return QStringLiteral("Apple VideoToolbox (HW)");
        case 0: return QStringLiteral("Software x264 (SW)");
        default: break;
        }
    }
    const auto type = result.find("encoderType");
    if (type == result.end())
        return QStringLiteral("unknown (engine sent no report)");
    return type->is_number() && int(type->get<double>()) == 1 ? QStringLiteral("Hardware (HW)")
                                                              : QStringLiteral("Software (SW)");
}

// Seconds are rounded down, negative input counts as 0, and hours appear only from one hour on:
// 59.9 gives "00:59" and 3725 gives "1:02:05".
QString ExportRun::formatDuration(double seconds)
{
    const qint64 total = qint64(std::floor(std::max(0.0, seconds)));
    const qint64 h = total / 3600;
    const QString ms = QStringLiteral("%1:%2").arg((total / 60) % 60, 2, 10, QLatin1Char('0')).arg(total % 60, 2, 10, QLatin1Char('0'));
    return h > 0 ? QStringLiteral("%1:").arg(h) + ms : ms;
}

// Assumes the rest runs at the average pace so far: 25% after 30 s means 120 s in total, so 90 s
// remain and the label is "About 1m 30s left". Below 3% there is no label, which also keeps a
// progress of zero out of the division.
QString ExportRun::etaLabel(double progress, qint64 elapsedMs, bool running)
{
    if (!running || progress < 0.03 || elapsedMs <= 0)
        return {};
    const double remaining = double(elapsedMs) / progress - double(elapsedMs);
    if (remaining <= 0)
        return QStringLiteral("Almost done…");
    const qint64 seconds = std::llround(remaining / 1000.0);
    const qint64 minutes = seconds / 60;
    const qint64 rest = seconds % 60;
    if (minutes < 1)
        return QStringLiteral("About %1s left").arg(rest);
    return QStringLiteral("About %1m %2s left").arg(minutes).arg(rest);
}

QString ExportRun::totalLengthLabel() const
{
    if (state_.totalDurationSec <= 0)
        return {};
    // Rounded to milliseconds first because formatDuration() rounds down: a sum of step lengths
    // such as 59.9999999 would otherwise show "00:59" instead of "01:00".
    return formatDuration(std::round(state_.totalDurationSec * 1000.0) / 1000.0);
}

// ---- cancel and clean-up ---------------------------------------------------------------

void ExportRun::cancel()
{
    // A repeated cancel does nothing, so the kills and the clean-up below are set off once.
    if (state_.cancelled)
        return;
    // Set before anything is stopped. Stopping the native render can wake renderStep() with an
    // exception, and that method reads this flag to tell a cancelled step from a failed one.
    state_.cancelled = true;
    state_.end = End::cancelled;
    ExportStallWatch& watch = stallWatch();
    // The step, fraction and idle time come from the watch, so they are read before it is stopped.
    log(QStringLiteral("Export cancelled by user at %1% (step %2, step progress %3%, no progress for %4s) — native phase: ")
            .arg(std::lround(state_.progress * 100))
            .arg(watch.step())
            .arg(std::lround(watch.stepFraction() * 100))
            .arg(watch.secondsSinceProgress()));
    SmartLogger::flushNow();
    watch.stop();
    state_.previewTextureId = -1;
    // There is no group until run() has made one. The kill is started but not awaited, since this
    // method is no coroutine and must return at once to its caller.
    if (group_) {
        auto kill = FFmpegService::cancelAll(group_);
        Q_UNUSED(kill);
    }
    // The native cancel names no run, so it is sent only while this one is under way.
    if (running_) {
        auto stopNative = FrameForgeService::cancel();
        Q_UNUSED(stopNative);
    }
    cleanupTempDir();
}

void ExportRun::detach()
{
    // Worked out before cancel() can change the state. An outcome other than none means the result
    // is already settled: a screen that closes while succeed() is still saving the project only
    // loses its hooks, and the saving goes on.
    const bool wasRunning = running_ && !state_.cancelled && state_.end == End::none;
    // Dropped before cancel(), so nothing that follows can call back into a screen that is going
    // away.
    hooks_ = {};
    if (wasRunning)
        cancel();
}

void ExportRun::cleanupTempDir()
{
    // Empty until makeScratchFolder() has succeeded, so a run that ends earlier has nothing to
    // remove.
    const QString dir = state_.exportDir;
    if (dir.isEmpty())
        return;
    // The lock goes with the folder; the sweep of a later run takes what is left.
    auto scratch = std::shared_ptr<ExportScratchDir>(scratch_.release());
    // The old object now belongs to the clean-up below, which may outlast this run. A fresh one
    // takes its place, so a retry can create its own folder while the old one is still being
    // deleted.
    scratch_ = std::make_unique<ExportScratchDir>();
    // The lambda captures nothing and takes its data as parameters. Parameters are copied into the
    // coroutine's frame, while captures would live in the lambda object, which is gone after this
    // statement although the coroutine may still be waiting. The task is not awaited, so the
    // caller goes on at once.
    [](QString folder, std::shared_ptr<ExportScratchDir> held) -> QCoro::Task<void> {
        // Four pauses between five attempts, 4 s in all. They matter after a cancel, which does
        // not wait for the processes it stops: these may still hold or write files when the first
        // attempt is made.
        static const int kWaitsMs[] = {400, 800, 1200, 1600};
        for (int attempt = 0; attempt < 5; ++attempt) {
            // A folder that is already gone counts as removed.
            if (!QFileInfo::exists(folder) || QDir(folder).removeRecursively()) {
                held->release();
                QFile::remove(ExportScratchDir::lockFileOf(folder));
                co_return;
            }
            // Leaves after the fifth attempt; without this the next line would read past the four
            // waits.
            if (attempt == 4)
                break;
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(kWaitsMs[attempt]);
            co_await timer;
        }
        // Released even when the folder stays, so that the sweep of a later run can take it.
        held->release();
        ExportLog::log(QStringLiteral("Cleanup error (gave up after retries): cannot delete ") + folder);
    }(dir, scratch);
}

// ---- the run ---------------------------------------------------------------------------

QCoro::Task<void> ExportRun::start()
{
    // Keeps the run alive across its waits even if its owner lets go of it meanwhile. The object
    // must therefore be held by a shared_ptr, or this call throws.
    auto self = shared_from_this();
    // A second start during a run is ignored. A cancelled run cannot be started again, since the
    // flag is not reset here, but one that ended in an error can.
    if (running_ || state_.cancelled)
        co_return;
    running_ = true;
    stopwatch_.start();
    stopwatchStopped_ = false;
    state_.end = End::none;
    // Carries the message out of the handlers, because co_await is not allowed inside a catch
    // block and crashed() has to be awaited.
    std::optional<QString> failure;
    try {
        auto task = run();
        co_await task;
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown failure");
    }
    if (failure) {
        auto crash = crashed(*failure);
        co_await crash;
    }
    running_ = false;
}

QCoro::Task<void> ExportRun::crashed(const QString& what)
{
    // After a cancel, exceptions are a by-product of stopping the work and are not reported as a
    // crash.
    if (state_.cancelled)
        co_return;
    stallWatch().stop();
    log(QStringLiteral("CRASH: ") + what);
    log(QStringLiteral("Stack: (not available)"));
    // Completes whatever the stages had gathered up to the failure, so the written diagnostics
    // show how far the run came.
    diagnostics_["exportCompletedAt"] = exportRunText(QDateTime::currentDateTime().toString(Qt::ISODateWithMs));
    diagnostics_["exportTimeSec"] = double(elapsedMs()) / 1000.0;
    diagnostics_["result"] = "error";
    diagnostics_["error"] = exportRunText(what);
    ExportLog::writeDiagnostics(diagnostics_);
    auto post = ExportHandoff::postSummary(diagnostics_);
    co_await post;
    // Comes last, so the error phase appears after the diagnostics are written and the summary has
    // been handed over.
    setError(what);
}

QCoro::Task<ExportResourceGuard::Result> ExportRun::guardResources()
{
    // Measures, judges and asks until nothing is short or the user decides. Each round measures
    // afresh, so space freed while the dialog was open counts.
    for (;;) {
        ExportResourceGuard::Verdict verdict;
        try {
            if (project_.steps.empty())
                throw std::runtime_error("the project has no steps");
            const QSize size = ExportCmdBuilder::canvasSize(project_);
            // The need is worked out from the preset's bitrate at the real canvas size and the
            // length of all steps together.
            const QString bitrate = settings_.quality.getVideoBitrate(size.width(), size.height());
            auto measuring = ExportCmdBuilder::computeTotalDurationSec(project_.steps, EditorGlobals::liveFrameMode());
            const double duration = co_await measuring;
            auto figuring = ExportResourceGuard::measure();
            const ExportResourceGuard::Figures figures = co_await figuring;
            if (figures.freeDiskMb == 0 || figures.freeRamMb == 0 || figures.totalRamMb == 0)
                log(QStringLiteral("Resource measurement incomplete (free disk %1 MB, free RAM %2 MB, total RAM %3 MB; 0 = unknown)")
                        .arg(figures.freeDiskMb)
                        .arg(figures.freeRamMb)
                        .arg(figures.totalRamMb));
            verdict = ExportResourceGuard::evaluate(ExportResourceGuard::needMb(bitrate, duration), figures);
        } catch (const std::exception& e) {
            // A failed measurement does not block the export: the check gives way and the run
            // proceeds.
            log(QStringLiteral("Resource guard skipped (measurement error): ") + QString::fromUtf8(e.what()));
            co_return ExportResourceGuard::Result::proceed;
        }
        if (!verdict.anyShort())
            co_return ExportResourceGuard::Result::proceed;
        // Something is short and nobody can be asked, so the run is given up instead of going
        // ahead unasked.
        if (!mounted() || !hooks_.askLowResources)
            co_return ExportResourceGuard::Result::cancel;
        auto asking = hooks_.askLowResources(verdict);
        const std::optional<ExportResourceGuard::Result> answer = co_await asking;
        if (!answer) // "recheck": measure again
            continue;
        co_return *answer;
    }
}

void ExportRun::startUp()
{
    // Requested but not awaited, as this method is no coroutine.
    auto wake = WakelockService::enable();
    Q_UNUSED(wake);
    state_.phase = Phase::preparing;
    state_.statusText = QStringLiteral("Preparing...");
    state_.progress = 0;
    state_.shortSteps.clear();
    changed();
    // Has to come before the first log line of the run, or that line would land in the file of an
    // earlier run or in none.
    ExportLog::clear();
    // Starts empty for each run and is filled by the later stages. The type keeps keys in the
    // order they are added, so the written text follows the course of the run. It is written out
    // by succeed() or crashed().
    diagnostics_ = Json::object();
    state_.exportMethodLabel = QStringLiteral("C++ GPU");
    const int n = int(project_.steps.size());
    log(QStringLiteral("Starting export (C++ GPU pipeline)... Steps: %1").arg(n));
    log(QStringLiteral("Video codec: ") + settings_.codec);
    log(QStringLiteral("Quality: %1 (audio=%2)").arg(settings_.quality.label, settings_.quality.audioBitrate));
    log(QStringLiteral("FPS: %1").arg(settings_.fps));
    if (safeMode_)
        log(QStringLiteral("Safe Mode export (chosen from low-resource prompt): perfMode=1, gfxCacheBudget=0"));
    Json& d = diagnostics_;
    d["exportStartedAt"] = exportRunText(QDateTime::currentDateTime().toString(Qt::ISODateWithMs));
    d["exportMethod"] = "cpp_gpu";
    d["codec"] = exportRunText(settings_.codec);
    d["quality"] = exportRunText(settings_.quality.label);
    d["audioBitrate"] = exportRunText(settings_.quality.audioBitrate);
    d["fps"] = settings_.fps;
    d["totalSteps"] = n;
    d["projectName"] = exportRunText(project_.name);
    d["projectId"] = exportRunText(project_.id);
    // An absent path is stored as JSON null and not as an empty string, so the two can be told
    // apart in the log; the scroll text below is treated alike.
    d["logo"] = {{"path", project_.logoPath() ? Json(exportRunText(*project_.logoPath())) : Json()},
                 {"isImage", project_.logoIsImage()},
                 {"durationMs", project_.logoDurationMs()},
                 {"posX", project_.logoPosX()},
                 {"posY", project_.logoPosY()},
                 {"scale", project_.logoScale()}};
    d["scroll"] = {{"text", project_.scrollText ? Json(exportRunText(*project_.scrollText)) : Json()},
                   {"height", project_.scrollHeight},
                   {"speed", project_.scrollSpeed},
                   {"bgColor", exportRunText(QStringLiteral("0x") + exportRunHex8(project_.scrollBgColor))},
                   {"fontSize", project_.scrollFontSize}};
    Json lband = Json::array();
    for (const LBandItem& item : project_.lbandItems)
        lband.push_back({{"filePath", exportRunText(item.filePath)},
                         {"repeatTimeSec", item.repeatTimeSec},
                         {"stayTimeSec", item.stayTimeSec},
                         {"enabled", item.enabled}});
    d["lbandItems"] = lband;
    d["projectStructure"] = projectStructure();
}

// Describes the project as it was handed in, before any file is probed or rendered, so that it is
// in the diagnostics even when a later stage fails.
Json ExportRun::projectStructure() const
{
    Json list = Json::array();
    for (size_t i = 0; i < project_.steps.size(); ++i) {
        const StepData& step = project_.steps[i];
        Json videos = Json::array();
        // The muting belongs to the input and not to the file, so each file of an input repeats
        // the same value.
        for (const TemplateInput& input : step.template_.json.videoInputs()) {
            Json files = Json::array();
            for (const VideoFileItem& item : input.videoFiles)
                files.push_back({{"name", exportRunText(item.name)},
                                 {"isImage", item.isImage},
                                 {"durationMs", item.durationMs},
                                 {"audioMuted", input.audioMuted}});
            videos.push_back({{"fileCount", input.videoFiles.size()}, {"files", files}});
        }
        Json texts = Json::array();
        int stickers = 0;
        for (const TemplateInput& input : step.template_.json.inputs) {
            if (input.type == InputType::textInput)
                texts.push_back({{"itemCount", input.textItems.size()},
                                 {"fontFamily", exportRunText(input.fontFamily)},
                                 {"animation", exportRunText(input.animation)}});
            if (input.type == InputType::sticker)
                ++stickers;
        }
        list.push_back({{"step", int(i) + 1},
                        {"templateId", exportRunText(step.template_.id)},
                        {"templateName", exportRunText(step.template_.name)},
                        {"videoInputs", videos},
                        {"textInputs", texts},
                        {"stickerInputs", stickers},
                        {"hasBgMusic", step.bgMusicPath.has_value()},
                        {"hasVoiceOver", step.voiceOverPath.has_value()},
                        {"logoVisible", step.logoVisible},
                        {"scrollVisible", step.scrollVisible}});
    }
    return list;
}

QCoro::Task<bool> ExportRun::makeScratchFolder()
{
    const QString root = AppDirs::files() + QStringLiteral("/export_tmp");
    // Sweeps before creating, so that leftovers do not take up space that this run needs.
    const int swept = ExportScratchDir::sweep(root);
    if (swept > 0)
        log(QStringLiteral("Swept %1 scratch entries left by earlier runs").arg(swept));
    // The exception leaves run() and is turned into an error by start() and crashed().
    if (!scratch_->create(root, QDateTime::currentMSecsSinceEpoch()))
        throw std::runtime_error("cannot create a scratch folder in " + root.toStdString());
    // From here on cleanupTempDir() has a folder to remove.
    state_.exportDir = scratch_->path();
    log(QStringLiteral("Export dir: ") + state_.exportDir);
    co_return !stopped();
}

QCoro::Task<bool> ExportRun::prepareSteps()
{
    // Works out the output size and scales that every later stage reads, then prepares the steps
    // one by one. makeStrips() and renderSteps() depend on these fields, so they must come after
    // it.
    const QSize size = ExportCmdBuilder::canvasSize(project_);
    width_ = size.width();
    height_ = size.height();
    const TemplateJson& first = project_.steps.front().template_.json;
    // The scale leads from the first step's template to the output and is used for every step. An
    // odd width is first made even: a 1281-wide template counts as 1280, so a 1920-wide output
    // gives 1.5. The lower bound of 1 prevents a division by zero.
    scaleX_ = double(width_) / std::max(1, exportRunFloorEven(first.width));
    scaleY_ = double(height_) / std::max(1, exportRunFloorEven(first.height));
    const QString bitrate = settings_.quality.getVideoBitrate(width_, height_);
    diagnostics_["canvasWidth"] = width_;
    diagnostics_["canvasHeight"] = height_;
    diagnostics_["videoBitrate"] = exportRunText(bitrate);
    // The rate the video really has (the settings' frame rate).
    diagnostics_["exportFps"] = settings_.fps;
    log(QStringLiteral("Output: %1x%2, video bitrate: %3").arg(width_).arg(height_).arg(bitrate));
    if (project_.logoPath() && !project_.logoIsImage())
        log(QStringLiteral("Logo: direct decode (C++ engine) — ") + *project_.logoPath());
    // One empty slot per step, which lets prepareStep() write by index and drops what an earlier
    // start left behind.
    prepared_.assign(project_.steps.size(), Prepared{});
    for (int i = 0; i < int(project_.steps.size()); ++i) {
        if (stopped())
            co_return false;
        auto step = prepareStep(i);
        if (!co_await step)
            co_return false;
    }
    co_return !stopped();
}

// Gathers what renderStep() needs for one step: the frame rates of its videos, its graphics as a
// clip or a single picture, and its text pictures. Along the way it adds one entry to the
// diagnostics. It answers false when the run was stopped during one of its waits.
QCoro::Task<bool> ExportRun::prepareStep(int i)
{
    const int n = int(project_.steps.size());
    const StepData& step = project_.steps[size_t(i)];
    const TemplateModel& templ = step.template_;
    const TemplateJson& body = templ.json;
    const std::vector<TemplateInput> videoInputs = body.videoInputs();
    int textInputs = 0;
    for (const TemplateInput& input : body.inputs)
        textInputs += input.type == InputType::textInput ? 1 : 0;
    log(QStringLiteral("=== PREPARE STEP %1/%2 ===").arg(i + 1).arg(n));
    log(QStringLiteral("Template: id=%1, name=%2").arg(templ.id, templ.name));
    log(QStringLiteral("Canvas: %1x%2").arg(body.width).arg(body.height));
    log(QStringLiteral("Text inputs: %1, Video inputs: %2").arg(textInputs).arg(videoInputs.size()));

    Json entry = {{"templateId", exportRunText(templ.id)},
                  {"templateName", exportRunText(templ.name)},
                  {"canvasWidth", body.width},
                  {"canvasHeight", body.height},
                  {"textInputCount", textInputs},
                  {"videoInputCount", videoInputs.size()},
                  {"gfxFrameUrl", exportRunText(templ.gfxFrameUrl())},
                  {"logoVisible", step.logoVisible},
                  {"scrollVisible", step.scrollVisible},
                  {"lbandVisible", step.lbandVisible},
                  {"bgMusicPath", step.bgMusicPath ? Json(exportRunText(*step.bgMusicPath)) : Json()},
                  {"voiceOverPath", step.voiceOverPath ? Json(exportRunText(*step.voiceOverPath)) : Json()}};
    Json inputsJson = Json::array();
    for (size_t j = 0; j < videoInputs.size(); ++j) {
        const TemplateInput& input = videoInputs[j];
        log(QStringLiteral("  Video input %1: %2 file(s)").arg(j).arg(input.videoFiles.size()));
        Json files = Json::array();
        for (size_t k = 0; k < input.videoFiles.size(); ++k) {
            const VideoFileItem& item = input.videoFiles[k];
            log(item.isImage ? QStringLiteral("    [%1] %2 (image)").arg(k).arg(item.name)
                             : QStringLiteral("    [%1] %2 (%3ms)").arg(k).arg(item.name).arg(item.durationMs));
            // Reads one crop field through a member pointer, with 0 for an item that has no crop.
            const auto crop = [&](int CropData::*f) { return item.cropData ? item.cropData.value().*f : 0; };
            Json file = {{"name", exportRunText(item.name)},        {"isImage", item.isImage},
                         {"durationMs", item.durationMs},           {"cropX", crop(&CropData::x)},
                         {"cropY", crop(&CropData::y)},             {"cropW", crop(&CropData::width)},
                         {"cropH", crop(&CropData::height)},        {"usingPreprocessed", false}};
            // Images and files that cannot be found are listed without a probe; the step is not
            // refused because of them here.
            if (!item.isImage && !item.path.isEmpty() && QFileInfo::exists(item.path)) {
                auto probing = FFmpegService::probeVideoInfo(item.path);
                const Json probe = co_await probing;
                file["probe"] = probe;
                file["probedFile"] = "original";
                // Only a positive rate is remembered, by path, so a file without an entry is one
                // whose rate is unknown. renderStep() passes the whole map on.
                const double fps = probe.contains("fps") && probe["fps"].is_number() ? probe["fps"].get<double>() : 0.0;
                if (fps > 0)
                    probedFps_[item.path] = fps;
                // Text is taken as it is and other values are dumped as JSON; dumping text too
                // would put quotation marks around a codec name. An absent key prints "null".
                const auto v = [&](const char* key) {
                    return probe.contains(key) ? QString::fromStdString(probe[key].is_string() ? probe[key].get<std::string>()
                                                                                               : probe[key].dump())
                                               : QStringLiteral("null");
                };
                log(QStringLiteral("    [%1] PROBE: codec=%2, %3x%4, fps=%5, bitrate=%6, profile=%7, pix_fmt=%8, rotation=%9")
                        .arg(k)
                        .arg(v("codec"), v("width"), v("height"), v("fps"), v("bitrate"), v("profile"), v("pix_fmt"),
                             v("rotation")));
            }
            files.push_back(file);
        }
        inputsJson.push_back({{"posX", input.position.x},
                              {"posY", input.position.y},
                              {"width", input.position.w},
                              {"height", input.position.h},
                              {"files", files}});
    }
    entry["videoInputs"] = inputsJson;
    // The first step creates the array and the later ones append to it, so its order is the step
    // order.
    if (!diagnostics_.contains("steps"))
        diagnostics_["steps"] = Json::array();
    diagnostics_["steps"].push_back(entry);

    log(QStringLiteral("Resolving GFX..."));
    auto resolving = ExportCmdBuilder::resolveGfxAsset(templ);
    const QString gfx = co_await resolving;
    log(QStringLiteral("GFX: %1 (%2 bytes)").arg(gfx).arg(gfx.isEmpty() ? 0 : QFileInfo(gfx).size()));
    // Asked before mkpath(), which makes parent folders as well and would bring back the export
    // folder that a cancel has just had removed.
    if (stopped())
        co_return false;
    const QString stepFolder = state_.exportDir + QStringLiteral("/step_%1").arg(i);
    QDir().mkpath(stepFolder);
    Prepared& prep = prepared_[size_t(i)];
    // Three cases: a moving graphic is passed on as a clip, a still one becomes a numbered
    // sequence of a single frame, and without a usable file the slot keeps its empty defaults.
    if (!gfx.isEmpty() && QFileInfo(gfx).isFile() && !templ.isStillGfx()) {
        log(QStringLiteral("GFX: H.264 GPU path → ") + gfx);
        prep.gfxClipPath = gfx;
    } else if (!gfx.isEmpty() && QFileInfo(gfx).isFile()) {
        log(QStringLiteral("GFX: Still image — single frame"));
        const QString pngDir = stepFolder + QStringLiteral("/gfx_png");
        QDir().mkpath(pngDir);
        // Copied under a frame number into a folder of its own, since the job takes still graphics
        // as a picture folder with a frame count.
        QFile::copy(gfx, pngDir + QStringLiteral("/gfx_0001.png"));
        prep.gfxPngDir = pngDir;
        prep.gfxTotalFrames = 1;
    } else {
        log(QStringLiteral("GFX: None"));
    }

    log(QStringLiteral("Rendering text PNGs..."));
    // Goes through the function that run() installed unless one was already set. It is given the
    // common scales, so text drawn now fits the output size.
    auto rendering = textPngs_(stepFolder, i, scaleX_, scaleY_);
    prep.textPngs = co_await rendering;
    int pngs = 0;
    for (const auto& [input, paths] : prep.textPngs)
        pngs += int(paths.size());
    log(QStringLiteral("Text PNGs: %1 files").arg(pngs));
    if (stopped())
        co_return false;
    const size_t stickers = project_.steps[size_t(i)].stickers.size();
    if (stickers > 0) {
        log(QStringLiteral("Rendering %1 sticker PNGs...").arg(stickers));
        auto renderingStickers = TextRenderer::renderAllStickerTexts();
        co_await renderingStickers;
        log(QStringLiteral("Sticker PNGs rendered"));
    }
    co_return !stopped();
}

QCoro::Task<bool> ExportRun::makeStrips()
{
    log(QStringLiteral("Scroll config: text=\"%1\", height=%2, speed=%3, bgColor=0x%4")
            .arg(project_.scrollText.value_or(QString()))
            .arg(project_.scrollHeight)
            .arg(project_.scrollSpeed)
            .arg(exportRunHex8(project_.scrollBgColor)));
    // Cleared first, so a retry whose project or rendering yields no strip does not reuse a
    // picture from a deleted folder.
    scrollPng_.reset();
    exclusivePng_.reset();
    if (!project_.scrollText || project_.scrollText->isEmpty()) {
        log(QStringLiteral("Scroll: NO scrollText configured — scroll will not appear"));
    } else {
        log(QStringLiteral("Rendering scroll text PNG..."));
        auto strip = stripPngs_(QStringLiteral("scroll"), state_.exportDir);
        scrollPng_ = co_await strip;
        // An empty path stands for a strip that could not be drawn. The run goes on without it,
        // and the log line shows why no ticker appears.
        const QString p = scrollPng_.value_or(QString());
        log(QStringLiteral("Scroll PNG: %1 (exists=%2, size=%3 bytes)")
                .arg(p, QFileInfo::exists(p) ? QStringLiteral("true") : QStringLiteral("false"))
                .arg(QFileInfo(p).size()));
    }
    if (project_.exclusiveText && !project_.exclusiveText->isEmpty()) {
        // The strip renderer is told a folder and a style but not the kind of strip, so a folder
        // of its own keeps this picture apart from the ticker's.
        auto strip = stripPngs_(QStringLiteral("exclusive"), state_.exportDir + QStringLiteral("/exclusive"));
        exclusivePng_ = co_await strip;
        log(QStringLiteral("Exclusive PNG: ") + exclusivePng_.value_or(QString()));
    }
    co_return !stopped();
}

QCoro::Task<bool> ExportRun::renderSteps()
{
    const int n = int(project_.steps.size());
    state_.phase = Phase::exportingSteps;
    state_.statusText = exportRunStepsLabel(QStringLiteral("Exporting step"), 0, n);
    if (n == 1)
        state_.statusText = QStringLiteral("Exporting...");
    state_.progress = 0;
    changed();
    // Both counters grow with each rendered step. The first gives the place of a step in the whole
    // video, the second the time for which the ticker has been visible.
    runningSec_ = 0;
    tickerOffset_ = 0;
    timestampBaseMs_ = ExportCmdBuilder::timestampBaseMs(project_);
    segments_.clear();
    auto estimating = ExportCmdBuilder::computeTotalDurationSec(project_.steps, EditorGlobals::liveFrameMode());
    double estimate = co_await estimating;
    // The thumbnail becomes a segment at the front of the video, so its time belongs to the
    // estimate.
    if (ExportCmdBuilder::hasExportThumbnail(project_))
        estimate += ExportCmdBuilder::thumbnailSec(project_);
    if (stopped())
        co_return false;
    // An estimate until succeed() replaces it with the sum of the real step lengths.
    state_.totalDurationSec = estimate;
    changed();
    // Strictly one after another: the timestamp and ticker of a step start from the lengths that
    // the steps before it have added up.
    for (int i = 0; i < n; ++i) {
        if (stopped())
            co_return false;
        auto step = renderStep(i);
        if (!co_await step)
            co_return false;
    }
    co_return !stopped();
}

// Renders one step in three parts: it builds the job from the prepared material, has the native
// engine write the silent-or-not video file, then lets the audio stage work on that same file.
// Only a file that passes the checks at the end is added to the segments. Failures are reported
// through setError() here, so the caller just stops.
QCoro::Task<bool> ExportRun::renderStep(int i)
{
    const int n = int(project_.steps.size());
    StepData& step = project_.steps[size_t(i)];
    const QString stepFile = state_.exportDir + QStringLiteral("/step_%1.mp4").arg(i);
    state_.statusText = n == 1 ? QStringLiteral("Exporting...") : exportRunStepsLabel(QStringLiteral("Exporting step"), i, n);
    changed();
    log(QStringLiteral("=== UNIFIED STEP %1/%2 ===").arg(i + 1).arg(n));
    if (step.bgMusicPath)
        log(QStringLiteral("BG Music: ") + *step.bgMusicPath);
    if (step.voiceOverPath)
        log(QStringLiteral("Voice Over: ") + *step.voiceOverPath);
    log(QStringLiteral("Using C++ GPU pipeline"));

    StepJob job = ExportCmdBuilder::plainStepJob(project_, i, width_, height_, stepFile);
    // A voice-over takes precedence: while it is present, the background music is not measured and
    // its length stays unset in the job.
    const bool hasVoiceOver = step.voiceOverPath && mediaSourcePresent(*step.voiceOverPath);
    if (hasVoiceOver) {
        auto measuring = MediaService::getMediaDurationSec(*step.voiceOverPath);
        const double measured = co_await measuring;
        // The length of a split counts before that of the file. Without a split the measured time
        // is used, and 10 s when the measurement gives nothing.
        job.voiceOverSec = step.voSplitData ? step.voSplitData->durationSec() : (measured > 0 ? measured : 10.0);
        log(QStringLiteral("Voice Over duration: %1s").arg(*job.voiceOverSec));
    } else if (step.bgMusicPath && mediaSourcePresent(*step.bgMusicPath)) {
        auto measuring = MediaService::getMediaDurationSec(*step.bgMusicPath);
        const double measured = co_await measuring;
        job.bgMusicSec = step.bgSplitData ? step.bgSplitData->durationSec() : (measured > 0 ? measured : 10.0);
    }
    const Prepared& prep = prepared_[size_t(i)];
    job.textPngs = prep.textPngs;
    job.gfxClipPath = prep.gfxClipPath;
    job.gfxPngDir = prep.gfxPngDir;
    job.gfxTotalFrames = prep.gfxTotalFrames;
    if (step.template_.hasChromaGfx())
        job.gfxChroma = step.template_.gfxChroma();
    // The strip is made once for the project, and each step decides whether it is shown.
    if (step.scrollVisible)
        job.scrollPngPath = scrollPng_;
    if (step.exclusiveVisible)
        job.exclusivePngPath = exclusivePng_;
    // Lets the ticker go on where the last step that showed it stopped, instead of starting over.
    job.bandTimeOffsetSec = tickerOffset_;
    job.probedFps = probedFps_;
    job.liveFrameMode = EditorGlobals::liveFrameMode();
    job.log = [this](const QString& line) { log(line); };
    // One build of the stamp's pictures per step, from where the step starts in the video.
    const double stepSec = ExportCmdBuilder::stepDurationSec(step.template_.json, job.voiceOverSec, job.bgMusicSec,
                                                             job.liveFrameMode);
    // runningSec_ does not include this step yet, so it is the moment at which the step starts.
    // Adding the length before this call would put the stamp ahead by one step.
    auto stamping = ExportCmdBuilder::stepTimestampSegments(project_, i, width_, height_, timestampBaseMs_, runningSec_,
                                                            stepSec, state_.exportDir);
    job.timestampSegments = co_await stamping;
    if (!job.timestampSegments.empty())
        log(QStringLiteral("Timestamp: %1 segment(s)").arg(job.timestampSegments.size()));
    if (stopped())
        co_return false;
    Json map = ExportCmdBuilder::buildFrameForgeParams(project_, job, settings_);
    // Read back from the built parameters, so the counters, the audio stage and the length check
    // below use the very duration given to the engine.
    const double length = map["durationSec"].get<double>();
    log(QStringLiteral("Step duration: %1s").arg(length));
    runningSec_ += length;
    // Only steps that show the ticker move it on. After 10 s with it and 8 s without, a third step
    // starts its ticker at 10 s, while its timestamp starts at 18 s.
    if (step.scrollVisible && scrollPng_)
        tickerOffset_ += length;

    map["enablePreview"] = true;
    state_.previewAspect = double(width_) / double(std::max(1, height_));
    ExportStallWatch& watch = stallWatch();
    watch.start(i + 1);
    std::optional<Json> answer;
    try {
        // Held by both callbacks, so the run still exists when the engine reports progress or a
        // preview during the render.
        auto self = shared_from_this();
        auto render = FrameForgeService::exportStepCpp(
            [self, i, n](double p) {
                if (self->stopped())
                    return;
                // Rendering fills 85% of a step's share and the rest is left for the audio.
                // Halfway through the second of four steps this is (1 + 0.425) / 4, about 36%.
                self->state_.progress = (double(i) + 0.85 * p) / double(n);
                self->stallWatch().tick(p, self->state_.progress);
                self->changed();
            },
            map,
            [self](qint64 id) {
                // A late picture must not bring back the preview id that cancel() has just reset.
                if (self->stopped())
                    return;
                self->state_.previewTextureId = id;
                self->changed();
            });
        answer = co_await render;
        watch.stop();
        state_.previewTextureId = -1;
        changed();
    } catch (const std::exception& e) {
        watch.stop();
        state_.previewTextureId = -1;
        // Stopping the engine also ends in an exception. After a cancel it is logged with the
        // native code where there is one, and no error is shown.
        if (state_.cancelled) {
            const auto* native = dynamic_cast<const FrameForgeService::FrameForgeError*>(&e);
            log(QStringLiteral("Native step %1 ended after the cancel: %2")
                    .arg(i + 1)
                    .arg(native ? native->code : QString::fromUtf8(e.what())));
            co_return false;
        }
        log(QStringLiteral("NATIVE STEP %1 FAILED: %2").arg(i + 1).arg(QString::fromUtf8(e.what())));
        setError(NetworkErrorHandler::friendly(e));
        co_return false;
    }
    if (answer) {
        // A finished report carries the canvas size, so an answer without it is taken as a step
        // that did not complete.
        if (!answer->contains("canvasWidth"))
            log(QStringLiteral("Timing report not available — the step did not finish (cancelled, killed, or the engine stopped early)."));
        else {
            logTimingReport(*answer);
            // Each step overwrites this key, so the diagnostics end up with the timing of the last
            // one.
            diagnostics_["nativeTiming"] = *answer;
        }
    }
    if (stopped())
        co_return false;

    state_.statusText = n == 1 ? QStringLiteral("Adding audio...") : exportRunStepsLabel(QStringLiteral("Adding audio"), i, n);
    changed();
    // The audio stage gets the step file and its intended length, the process group so that
    // cancel() can reach its processes, and a callback to ask whether the run was stopped.
    ExportStepAudio::Context ctx;
    ctx.step = &step;
    ctx.index = i;
    ctx.stepCount = n;
    ctx.stepFile = stepFile;
    ctx.lengthSec = length;
    ctx.hasVoiceOver = hasVoiceOver;
    ctx.liveFrameMode = EditorGlobals::liveFrameMode();
    ctx.exportDir = state_.exportDir;
    ctx.group = group_;
    ctx.log = [this](const QString& line) { log(line); };
    ctx.cancelled = [this] { return stopped(); };
    auto adding = ExportStepAudio::addToStep(ctx);
    const ExportStepAudio::Result audio = co_await adding;
    // Tested before the failure case, so audio work ended by a cancel is not shown to the user as
    // an error.
    if (audio.outcome == ExportStepAudio::Outcome::cancelled || stopped())
        co_return false;
    if (audio.outcome == ExportStepAudio::Outcome::failed) {
        log(QStringLiteral("STEP %1 AUDIO FAILED: %2").arg(i + 1).arg(audio.error));
        setError(audio.error);
        co_return false;
    }

    // Looks at the file itself, since it can be gone or empty even though both stages reported no
    // failure.
    const QFileInfo file(stepFile);
    if (!file.isFile() || file.size() == 0) {
        log(QStringLiteral("STEP %1 OUTPUT MISSING OR EMPTY: %2").arg(i + 1).arg(stepFile));
        setError(kInterruptedMessage);
        co_return false;
    }
    log(QStringLiteral("Step %1 OK (%2 bytes)").arg(i + 1).arg(file.size()));
    auto measuring = FFmpegService::getVideoDuration(stepFile);
    const double measured = co_await measuring;
    log(QStringLiteral("Step %1 file duration: %2s (expected %3s)")
            .arg(i + 1)
            .arg(measured, 0, 'f', 2)
            .arg(length, 0, 'f', 2));
    // A measured 0 means unknown and raises no alarm. With 10 s expected, 8.9 s is marked as short
    // and 9.0 s is not. The step is only noted in the state and the run continues with it.
    if (measured > 0 && length > 0 && measured < 0.9 * length) {
        log(QStringLiteral("STEP %1 FILE SHORTER THAN EXPECTED").arg(i + 1));
        state_.shortSteps << QString::number(i + 1);
    }
    // Appended in step order, which is the order in which finish() joins them.
    segments_ << stepFile;
    co_return !stopped();
}

void ExportRun::logTimingReport(const Json& a)
{
    // Prints "null" for a key that is absent or not a number, so a partial report still gives
    // every line. Whole values are rounded: 29.97 becomes "30".
    const auto num = [&](const char* key, bool whole) {
        const auto it = a.find(key);
        if (it == a.end() || !it->is_number())
            return QStringLiteral("null");
        return whole ? QString::number(std::llround(it->get<double>())) : QString::number(it->get<double>());
    };
    const auto ms = [&](const char* key) { return num(key, true) + QStringLiteral("ms"); };
    log(QStringLiteral("═══ C++ EXPORT TIMING REPORT ═══"));
    log(QStringLiteral("Canvas: %1x%2 @ %3fps").arg(num("canvasWidth", true), num("canvasHeight", true), num("fps", true)));
    log(QStringLiteral("Duration: %1s (%2 frames)").arg(num("durationSec", false), num("totalFrames", true)));
    log(QStringLiteral("Encoder: ") + encoderLabel(a));
    log(QStringLiteral("Inputs: video=%1, text=%2, gfx=%3, stickers=%4")
            .arg(num("videoInputCount", true), num("textInputCount", true), num("gfxFrameCount", true),
                 num("stickerCount", true)));
    log(QStringLiteral("─── Time Breakdown ───"));
    log(QStringLiteral("  Asset load:   ") + ms("assetLoadMs"));
    log(QStringLiteral("  Video decode: ") + ms("videoDecodeMs"));
    log(QStringLiteral("  GFX upload:   ") + ms("gfxUploadMs"));
    log(QStringLiteral("  GL draw:      ") + ms("glDrawMs"));
    log(QStringLiteral("  Encode:       ") + ms("encodeMs"));
    log(QStringLiteral("  Render loop:  ") + ms("renderLoopMs"));
    log(QStringLiteral("  ─────────────"));
    log(QStringLiteral("  TOTAL:        ") + ms("totalMs"));
    // Formatted on its own with one decimal, because rounding to whole milliseconds would hide
    // most of a small per-frame time.
    const auto perFrame = a.find("msPerFrame");
    log(QStringLiteral("  Per frame:    %1ms")
            .arg(perFrame != a.end() && perFrame->is_number() ? QString::number(perFrame->get<double>(), 'f', 1)
                                                              : QStringLiteral("null")));
    log(QStringLiteral("═══════════════════════════════"));
}

QCoro::Task<bool> ExportRun::finish()
{
    if (stopped())
        co_return false;
    if (ExportCmdBuilder::hasExportThumbnail(project_)) {
        state_.statusText = QStringLiteral("Adding thumbnail...");
        changed();
        ExportStepAudio::ThumbnailJob thumb;
        thumb.project = &project_;
        thumb.settings = &settings_;
        thumb.width = width_;
        thumb.height = height_;
        thumb.seconds = ExportCmdBuilder::thumbnailSec(project_);
        thumb.exportDir = state_.exportDir;
        thumb.group = group_;
        thumb.log = [this](const QString& line) { log(line); };
        thumb.cancelled = [this] { return stopped(); };
        auto rendering = ExportStepAudio::renderThumbnailSegment(thumb);
        const std::optional<QString> segment = co_await rendering;
        if (stopped())
            co_return false;
        // Without a segment the video is made without a thumbnail; this is not treated as a
        // failure.
        if (segment) {
            // Goes in front of all steps, and its length is added so that the final total matches
            // the file.
            segments_.prepend(*segment);
            runningSec_ += thumb.seconds;
        }
    }
    auto outDir = AppDirs::filesSubDir(QStringLiteral("exports"));
    const QString exportsDir = co_await outDir;
    // The millisecond stamp gives each export its own name, so an earlier video is not overwritten
    // by a later one.
    const QString finalPath = exportsDir + QStringLiteral("/news_%1.mp4").arg(QDateTime::currentMSecsSinceEpoch());
    state_.phase = Phase::concatenating;
    // A single segment needs no joining and is copied. A one-step project with a thumbnail has two
    // segments and takes the other branch.
    if (segments_.size() == 1) {
        log(QStringLiteral("Single step — copying to output..."));
        state_.statusText = QStringLiteral("Finishing...");
        changed();
        const QFileInfo source(segments_.front());
        // Checked again although renderStep() has done so, because the scratch file may have
        // vanished since; the user then gets the message about the interruption and not the one
        // about joining.
        if (!source.isFile() || source.size() == 0) {
            log(QStringLiteral("FINAL COPY SOURCE MISSING: ") + segments_.front());
            setError(kInterruptedMessage);
            co_return false;
        }
        if (const std::optional<QString> failure = ExportStepAudio::copySegment(segments_.front(), finalPath)) {
            log(QStringLiteral("FINAL COPY FAILED: ") + *failure);
            setError(kJoinFailedMessage);
            co_return false;
        }
    } else {
        state_.statusText = QStringLiteral("Joining segments...");
        changed();
        log(QStringLiteral("=== CONCAT %1 SEGMENTS ===").arg(segments_.size()));
        const QString listFile = state_.exportDir + QStringLiteral("/concat_list.txt");
        // Logged for diagnosis only, like the command after it; joinSegments() is given the
        // segments and the paths and does the work.
        log(QStringLiteral("Concat list:\n") + ExportStepAudio::concatListContent(segments_));
        log(QStringLiteral("--- CMD CONCAT ---"));
        log(ExportStepAudio::concatArgs(listFile, ExportStepAudio::temporaryNameFor(finalPath)).join(QLatin1Char(' ')));
        qInfo().noquote() << QStringLiteral("TWK-CONCAT joining %1 segments → %2").arg(segments_.size()).arg(finalPath);
        // Runs in the same process group as the rest of the run, so a cancel ends the joining too.
        auto joining = ExportStepAudio::joinSegments(segments_, listFile, finalPath, group_);
        const std::optional<QString> failure = co_await joining;
        qInfo().noquote() << (failure ? "TWK-CONCAT result=FAIL" : "TWK-CONCAT result=OK");
        // Comes before the failure test, as a join that was killed by a cancel also reports a
        // failure.
        if (stopped())
            co_return false;
        if (failure) {
            log(QStringLiteral("CONCAT FAILED!"));
            log(QStringLiteral("FFmpeg stderr:\n") + *failure);
            setError(kJoinFailedMessage);
            co_return false;
        }
    }
    auto success = succeed(finalPath);
    co_await success;
    co_return true;
}

QCoro::Task<void> ExportRun::succeed(const QString& finalPath)
{
    const int n = int(project_.steps.size());
    state_.outputPath = finalPath;
    // The clock is frozen first, so the log, the diagnostics and the label agree, and saving the
    // project below is not counted as export time.
    stoppedAtMs_ = stopwatch_.elapsed();
    stopwatchStopped_ = true;
    const qint64 bytes = QFileInfo(finalPath).size();
    const double seconds = double(stoppedAtMs_) / 1000.0;
    log(QStringLiteral("EXPORT SUCCESS! File: ") + finalPath);
    log(QStringLiteral("File size: %1 bytes").arg(bytes));
    log(QStringLiteral("Export time: %1s using %2").arg(seconds, 0, 'f', 1).arg(state_.exportMethodLabel));
    // The one line scripts watching the console wait for.
    qInfo().noquote() << QStringLiteral("TWK-SAVE output=%1 size=%2 bytes elapsed=%3s").arg(finalPath).arg(bytes).arg(seconds, 0, 'f', 1);
    diagnostics_["exportCompletedAt"] = exportRunText(QDateTime::currentDateTime().toString(Qt::ISODateWithMs));
    diagnostics_["exportTimeSec"] = seconds;
    diagnostics_["outputFileSize"] = bytes;
    diagnostics_["result"] = "success";
    if (mounted() && hooks_.celebrate)
        hooks_.celebrate();
    Json data = {{"output", exportRunText(finalPath)}, {"steps", n}};
    SmartLogger::info(QStringLiteral("Export"), QStringLiteral("Complete"), &data);
    state_.phase = Phase::success;
    state_.statusText = QStringLiteral("Export complete!");
    state_.progress = 1;
    // The summed lengths of the thumbnail and the steps take the place of the estimate.
    state_.totalDurationSec = runningSec_;
    // Set before the waits below. From here on detach() sees a settled run and does not cancel it
    // while the project is being saved.
    state_.end = End::success;
    changed();
    if (mounted() && hooks_.succeeded)
        hooks_.succeeded();
    project_.modifiedAt = QDateTime::currentDateTime();
    try {
        auto saving = ProjectService::saveProject(project_);
        // The video is already in place, so a failed save is logged and does not turn the success
        // into an error.
        co_await saving;
    } catch (const std::exception& e) {
        log(QStringLiteral("Project save after export failed: ") + QString::fromUtf8(e.what()));
    }
    // The final file lies in the exports folder, so the scratch folder with the segments is no
    // longer needed.
    cleanupTempDir();
    ExportLog::writeDiagnostics(diagnostics_);
    auto post = ExportHandoff::postSummary(diagnostics_);
    co_await post;
}

// Groups the pictures of one step by the input number in their name: for step 0,
// "step0_text_3_001.png" goes to input 3. A name without a number directly followed by "_" is
// skipped. The underscore in the prefix keeps step 1 from matching files of step 10, and sorting
// by name sets the order within each input.
std::map<int, QStringList> ExportRun::textPngsInFolder(const QString& folder, int stepIndex)
{
    std::map<int, QStringList> out;
    const QDir dir(folder + QStringLiteral("/texts"));
    const QString prefix = QStringLiteral("step%1_text_").arg(stepIndex);
    for (const QString& name : dir.entryList({prefix + QStringLiteral("*.png")}, QDir::Files, QDir::Name)) {
        bool ok = false;
        const int input = name.mid(prefix.size()).section(QLatin1Char('_'), 0, 0).toInt(&ok);
        if (ok)
            out[input] << dir.absoluteFilePath(name);
    }
    return out;
}

namespace {

// The step's text pictures kept in the project folder, or, when it keeps none (an export
// started from the editor), the step's text boxes rendered now into its work folder at
// the export's scale.
QCoro::Task<std::map<int, QStringList>> exportRunStepTexts(QString projectFolder, TemplateJson body, QString stepFolder,
                                                          int stepIndex, double scaleX, double scaleY)
{
    // One kept picture is enough for the whole step to use the kept set, and those are taken as
    // they are, without applying the scales.
    std::map<int, QStringList> kept = ExportRun::textPngsInFolder(projectFolder, stepIndex);
    if (!kept.empty())
        co_return kept;
    auto rendering = TextRenderer::renderAllTextInputs(stepFolder, std::move(body), scaleX, scaleY);
    TextRenderResult rendered = co_await rendering;
    // paths is a member of a local and would be copied by a plain co_return; the move avoids that.
    co_return std::move(rendered.paths);
}

// The ticker or band strip kept in the project folder, or rendered now into `outFolder`;
// none without text or when it cannot be drawn (the video is then made without it).
QCoro::Task<std::optional<QString>> exportRunStripPng(QString projectFolder, QString kind, QString outFolder,
                                                      ScrollTextStyle style)
{
    // A kept picture wins even over an empty text, since it is looked for first.
    const QString kept = projectFolder + QStringLiteral("/texts/%1_text.png").arg(kind);
    if (QFileInfo(kept).isFile())
        co_return kept;
    if (style.text.isEmpty())
        co_return std::nullopt;
    std::optional<QString> drawn;
    // Caught here because an exception would otherwise leave run() and end the export; a strip is
    // not worth that, so a warning and an empty result take its place.
    try {
        auto rendering = TextRenderer::renderScrollTextPng(outFolder, style);
        drawn = co_await rendering;
    } catch (const std::exception& e) {
        AppLogger::warn(QStringLiteral("Export"), QStringLiteral("%1 strip not drawn: %2").arg(kind, QString::fromUtf8(e.what())));
    }
    co_return drawn;
}

} // namespace

ScrollTextStyle ExportRun::stripStyle(const QString& kind) const
{
    // One font size has to serve both directions, so it grows with the mean of the scales: 2.0 and
    // 1.5 give 1.75, which turns size 20 into 35, and a band of that size is 56 high. The scales
    // come from prepareSteps(), so no style may be asked for before it.
    const double mean = (scaleX_ + scaleY_) / 2;
    const ProjectModel& p = project_;
    // Any kind other than "scroll" reads the fields of the exclusive band.
    const bool scroll = kind == QLatin1String("scroll");
    ScrollTextStyle style;
    style.text = (scroll ? p.scrollText : p.exclusiveText).value_or(QString());
    style.fontSize = (scroll ? p.scrollFontSize : p.exclusiveFontSize) * mean;
    // The band is as high as its text needs; the ticker keeps the project's strip height.
    style.stripHeight = scroll ? p.scrollHeight * scaleY_ : 1.6 * style.fontSize;
    style.color = scroll ? p.scrollTextColor : p.exclusiveTextColor;
    style.fontFamily = scroll ? p.scrollFontFamily : p.exclusiveFontFamily;
    style.bold = scroll ? p.scrollBold : p.exclusiveBold;
    style.italic = scroll ? p.scrollItalic : p.exclusiveItalic;
    style.iconPath = scroll ? p.scrollImagePath : p.exclusiveImagePath;
    style.iconPosition = scroll ? p.scrollImagePosition : p.exclusiveImagePosition;
    return style;
}

QCoro::Task<void> ExportRun::run()
{
    // Plain lambdas handing out coroutines that own copies of what they read: the
    // project is read here, never after a wait.
    if (!textPngs_)
        textPngs_ = [this, folder = projectFolder_](QString stepFolder, int stepIndex, double scaleX, double scaleY) {
            // at() throws on a bad step index, which ends the run as a crash instead of reading
            // outside the list.
            return exportRunStepTexts(folder, project_.steps.at(size_t(stepIndex)).template_.json, std::move(stepFolder),
                                      stepIndex, scaleX, scaleY);
        };
    if (!stripPngs_)
        stripPngs_ = [this, folder = projectFolder_](QString kind, QString outFolder) {
            return exportRunStripPng(folder, kind, std::move(outFolder), stripStyle(kind));
        };
    // Made before the first wait, so a cancel at any later point has a group to stop.
    group_ = FFmpegService::newGroup();

    auto guarding = guardResources();
    const ExportResourceGuard::Result guard = co_await guarding;
    if (guard == ExportResourceGuard::Result::cancel) {
        // An end of its own, neither success nor error: no log file or scratch folder has been
        // made for this run yet, so there is nothing to report or clean up.
        state_.end = End::closed;
        if (mounted() && hooks_.closeScreen)
            hooks_.closeScreen();
        co_return;
    }
    if (guard == ExportResourceGuard::Result::safeMode) {
        // Changes the run's own settings, not the stored defaults, and has to happen before
        // renderSteps() builds the engine parameters from them.
        settings_.perfModeInt = 1;
        settings_.gfxCacheBudgetMb = 0;
        safeMode_ = true;
    }
    startUp();
    auto scratch = makeScratchFolder();
    // A false needs no handling here or below: the stage or cancel() has already recorded the
    // outcome and started the clean-up.
    if (!co_await scratch)
        co_return;
    auto preparing = prepareSteps();
    if (!co_await preparing)
        co_return;
    // Needs the scales from prepareSteps() and must be done before renderSteps(), which places the
    // finished strips in each step that shows them.
    auto strips = makeStrips();
    if (!co_await strips)
        co_return;
    auto rendering = renderSteps();
    if (!co_await rendering)
        co_return;
    auto finishing = finish();
    co_await finishing;
}
