/*
 * Runs the editor's still preview and its playback on one shared engine. A build turns the
 * selected step into a parameter map plus a work folder; startEngine() hands the map over and then
 * drops the older folders. Stills and playback both go through those two steps, and playback adds
 * a loop that polls the engine's clock. Position, busy and playing values live in the page's
 * EditorScreenState, so the page and the launch bar follow the same data. The long work is done in
 * coroutines, which hold a QPointer to this object across their waits, while loopGeneration_
 * retires an older play loop.
 */
#include "app/screens/editor_screen/editor_preview_control.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QPointer>

#include <algorithm>
#include <chrono>
#include <utility>

#include "app/services/editor_globals.h"
#include "app/screens/editor_screen/editor_screen_state.h"
#include "app/screens/editor_screen/preview_launch_bar.h"
#include "app/screens/editor_screen/preview_quality_sheet.h"
#include "app/screens/step_preview_screen.h"
#include "app/utils/app_dirs.h"
#include "app/services/canvas_bridge.h"
#include "app/services/preview_engine.h"
#include "app/services/preview_sections.h"
#include "app/widgets/reported_task.h"
#include "engine_qt/texture_view.h"

namespace {

// Polls without a position after which the busy mark goes (about 5 s).
constexpr int kEditorPreviewQuietPolls = 83;

// The task is taken by value, so it lives in this coroutine's frame until it ends. `what` stays a
// bare pointer and is read after the wait, so it must outlive the task; the callers pass string
// literals. Exceptions not derived from std::exception pass through to the awaiting side.
QCoro::Task<void> editorPreviewLogged(QCoro::Task<void> task, const char* what)
{
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        qWarning().noquote() << what << e.what();
    }
}

void editorPreviewDetach(QCoro::Task<void> task, const char* what)
{
    runReported(editorPreviewLogged(std::move(task), what), nullptr, "[Preview]");
}

} // namespace

// The project and state are held by reference and must outlive this object. tsSegments_ starts as
// an empty array rather than null, because builds and timestampSegments() dereference it without a
// check.
EditorPreviewControl::EditorPreviewControl(ProjectModel& project, EditorScreenState& state, Hooks hooks,
                                           std::shared_ptr<PreviewEngine> engine, QObject* parent)
    : QObject(parent),
      project_(project),
      state_(state),
      hooks_(std::move(hooks)),
      engine_(engine ? std::move(engine) : PreviewEngine::channel()),
      tsSegments_(std::make_unique<Json>(Json::array()))
{
}

// Defined here because the header only forward-declares the JSON type, and deleting the unique_ptr
// members needs its full definition.
EditorPreviewControl::~EditorPreviewControl() = default;

QString EditorPreviewControl::tempRoot() const { return tempRoot_.isEmpty() ? AppDirs::cache() : tempRoot_; }

QString EditorPreviewControl::tsPreviewDir() const
{
    return tsDir_.isEmpty() ? TimestampRenderer::previewDir() : tsDir_;
}

void EditorPreviewControl::changed() { emit playStateChanged(); }

void EditorPreviewControl::transition()
{
    // Playing hides the canvas's edit handles: the page is laid out again.
    if (hooks_.rebuild && shown())
        hooks_.rebuild();
    // Sent after the rebuild, so that a launch bar connected during it also gets the new state.
    emit playStateChanged();
}

// Without a hook the page counts as shown. After shutDown() the answer is false whatever the hook
// says, which is what stops coroutines still waiting at that moment.
bool EditorPreviewControl::shown() const { return !shutDown_ && (!hooks_.shown || hooks_.shown()); }

void EditorPreviewControl::sweepStaleWorkDirs() const { PreviewParamsBuilder::removeWorkDirs(tempRoot(), ownDirs_); }

void EditorPreviewControl::shutDown()
{
    if (shutDown_)
        return;
    shutDown_ = true;
    // A play loop that is asleep now finds another generation when it wakes and ends.
    ++loopGeneration_;
    state_.isPlaying = false;
    editorPreviewDetach(engine_->stopPreview(), "[Preview] stop failed:");
    for (const QString& dir : std::as_const(ownDirs_))
        QDir(dir).removeRecursively();
    ownDirs_.clear();
}

// ---------------------------------------------------------------- builds

QCoro::Task<std::optional<PreviewData>> EditorPreviewControl::buildPreviewParams(bool buildWithoutLength, int quality,
                                                                                std::optional<int> excludeTextIndex,
                                                                                bool forPlayback)
{
    const double d = hooks_.stepDuration ? hooks_.stepDuration() : 0.0;
    // A step of 4.5 s is recorded as 4.5. With a length of 0, a build that may go without one
    // records 1.0 instead, while the others record 0 and stop at the next test.
    state_.previewDurationSec = d > 0 || !buildWithoutLength ? d : 1.0;
    // Written as !(d > 0) so that a NaN length is refused along with zero and negative ones.
    if (!(d > 0) && !buildWithoutLength)
        co_return std::nullopt;
    QPointer<EditorPreviewControl> self(this);
    if (state_.bridge) {
        // The web-page canvas first writes the text pictures its page still holds.
        auto flushing = state_.bridge->flushPendingTextPngs();
        co_await flushing;
        if (!self || !shown())
            co_return std::nullopt;
    }
    PreviewBuildRequest r;
    r.stepIndex = state_.currentStepIndex;
    r.quality = quality;
    r.stepSec = d;
    r.buildWithoutLength = buildWithoutLength;
    r.excludeTextIndex = excludeTextIndex;
    r.forPlayback = forPlayback;
    r.staticEdit = state_.staticEdit;
    r.blankStrips = state_.scrollPanelOpen && state_.scrollDirty && !state_.isPlaying;
    r.liveFrameMode = EditorGlobals::liveFrameMode();
    r.tempRoot = tempRoot();
    r.resolveGfx = hooks_.resolveGfx;
    // The cast turns a negative index into a huge one, so a single comparison rejects both ends of
    // the range.
    if (size_t(r.stepIndex) < project_.steps.size() && hooks_.logoLocked)
        r.logoLocked = hooks_.logoLocked(project_.steps[size_t(r.stepIndex)]);
    // A full-screen build waits for its own stamp pictures. The others take the segments at hand
    // without waiting: ensureTimestampSegments() starts a build if they are out of date, and that
    // build refreshes the still when it ends.
    if (forPlayback) {
        auto stamping = buildTsSegmentsNow();
        r.timestampSegments = co_await stamping;
        if (!self)
            co_return std::nullopt;
    } else {
        ensureTimestampSegments();
        r.timestampSegments = *tsSegments_;
    }
    r.stillShown = [self] { return self && self->shown(); };
    auto building = PreviewParamsBuilder::build(project_, std::move(r));
    std::optional<PreviewData> data = co_await building;
    if (!self)
        co_return std::nullopt; // the build's folder is the sweep's when the editor next opens
    // Recorded in the order the builds finish, which engineNowReads() relies on to tell older
    // folders from newer ones.
    if (data && !forPlayback)
        ownDirs_.append(data->workDir); // a full-screen build's folder belongs to that screen
    co_return data;
}

QCoro::Task<std::optional<qint64>> EditorPreviewControl::startEngine(Json map, QString workDir)
{
    QPointer<EditorPreviewControl> self(this);
    auto starting = engine_->startPreview(std::move(map));
    const std::optional<qint64> id = co_await starting;
    // Without an id the engine isn't known to have moved to the new folder, so the older ones
    // stay.
    if (id && self)
        engineNowReads(workDir);
    co_return id;
}

void EditorPreviewControl::engineNowReads(const QString& workDir)
{
    // Folders built before this one are read by nothing now; newer ones wait for their start.
    const qsizetype at = ownDirs_.indexOf(workDir);
    // With folders A, B, C and C now read, `at` is 2: A and B are deleted and the list becomes
    // just C. An unknown folder gives -1 and a restart on the oldest gives 0; neither deletes
    // anything.
    for (qsizetype i = 0; i < at; ++i)
        QDir(ownDirs_[i]).removeRecursively();
    if (at > 0)
        ownDirs_.remove(0, at);
}

// ---------------------------------------------------------------- still, seek, playback

QCoro::Task<void> EditorPreviewControl::refreshNativeCanvas(std::optional<double> jumpToSec, bool silent)
{
    // Needs a texture from an earlier start, and does nothing during playback, whose engine run it
    // would replace.
    if (!shown() || !state_.previewTextureId || state_.isPlaying)
        co_return;
    QPointer<EditorPreviewControl> self(this);
    if (!silent) {
        state_.previewBusy = true;
        changed();
    }
    try {
        auto building = buildPreviewParams(true, state_.previewQuality, state_.liveTextEditIndex);
        std::optional<PreviewData> data = co_await building;
        if (!self)
            co_return;
        if (shown() && data) {
            const double length = data->durationSec;
            // An explicit time wins, then the current position, then 1 s. The clamp keeps it
            // inside the step: a jump to 9 in a 6 s step gives 6, and the default 1 in a 0.5 s
            // step gives 0.5.
            double t = jumpToSec ? *jumpToSec : (state_.playPosSec > 0 ? state_.playPosSec : 1.0);
            if (length > 0)
                t = std::clamp(t, 0.0, length);
            data->params["studioLive"] = true;
            data->params["audioSources"] = Json::array();
            data->params["previewStartSec"] = t;
            auto starting = startEngine(std::move(data->params), data->workDir);
            const std::optional<qint64> id = co_await starting;
            if (!self || !shown())
                co_return;
            state_.playEndSec = length;
            state_.playPosSec = t;
            if (id)
                state_.previewTextureId = id;
            auto composing = composeCanvasAt(t);
            co_await composing;
            if (!self)
                co_return;
            changed();
        }
    } catch (const std::exception& e) {
        qWarning().noquote() << "[FrameForge] refreshNativeCanvas failed:" << e.what();
    }
    if (!silent) {
        state_.previewBusy = false;
        changed();
    }
}

// Sends just the new time to the running preview, with no build and no restart, which is why a
// seek is cheap compared with refreshNativeCanvas().
QCoro::Task<void> EditorPreviewControl::composeCanvasAt(double sec)
{
    Json keys = Json::object();
    keys["scrubSec"] = sec;
    auto updating = engine_->updateStudioPreview(std::move(keys));
    co_await updating;
}

QCoro::Task<void> EditorPreviewControl::seekCanvasToClip(double sec)
{
    if (!state_.previewTextureId || state_.isPlaying)
        co_return;
    if (state_.playEndSec > 0)
        sec = std::clamp(sec, 0.0, state_.playEndSec);
    state_.playPosSec = sec;
    auto composing = composeCanvasAt(sec);
    co_await composing;
}

QCoro::Task<void> EditorPreviewControl::toggleCanvasPlay()
{
    if (state_.isPlaying) {
        // Cleared before the refresh below, which returns at once while isPlaying is set.
        state_.isPlaying = false;
        ++loopGeneration_;
        state_.staticEdit = true;
        transition();
        auto still = refreshNativeCanvas(state_.playPosSec);
        co_await still;
        co_return;
    }
    // Both flags must change before the build, because buildPreviewParams() reads staticEdit and
    // scrollDirty into the request.
    state_.staticEdit = false;
    state_.scrollDirty = false;
    state_.previewBusy = true;
    changed();
    QPointer<EditorPreviewControl> self(this);
    auto building = buildPreviewParams(false, state_.previewQuality);
    std::optional<PreviewData> data = co_await building;
    if (!self || !shown())
        co_return;
    if (!data || !(data->durationSec > 0)) {
        state_.previewBusy = false;
        state_.staticEdit = true; // nothing played: the editor keeps its still as it was
        changed();
        if (hooks_.showMessage)
            hooks_.showMessage(QString::fromLatin1(kNothingToPlay), 4000);
        co_return;
    }
    const double length = data->durationSec;
    // A start within 0.02 s of the end begins again from 0: in a 10 s step, 9.985 restarts and
    // 9.97 plays the last bit.
    if (state_.playPosSec >= length - 0.02)
        state_.playPosSec = 0;
    const Json& sources = data->params["audioSources"];
    playAudioSources_ = sources.is_array() && !sources.empty() ? std::make_unique<Json>(sources) : nullptr;
    // The map is kept unshifted, with the sound sources beside it, so startEnginePlay() can derive
    // a map for a given start time from the same build.
    playParams_ = std::make_unique<Json>(data->params);
    playWorkDir_ = data->workDir;
    auto starting = startEnginePlay(state_.playPosSec);
    const bool started = co_await starting;
    if (!self || !shown())
        co_return;
    if (!started) {
        // No picture and no clock to follow: back to the still editing state at once.
        state_.previewBusy = false;
        state_.staticEdit = true;
        changed();
        co_return;
    }
    // State first, then the layout, then the loop: the rebuild reads isPlaying, and the loop ends
    // at its first test if it isn't set. previewBusy stays on until the engine reports a position
    // or the quiet limit passes.
    state_.playEndSec = length;
    state_.isPlaying = true;
    transition();
    editorPreviewDetach(canvasPlayLoop(), "[Preview] play loop failed:");
}

QCoro::Task<bool> EditorPreviewControl::startEnginePlay(double startSec)
{
    if (!playParams_)
        co_return false;
    Json map = *playParams_;
    map["previewStartSec"] = startSec;
    map["previewFps"] = 30;
    map["audioSources"] = playAudioSources_ ? shiftedAudioSources(*playAudioSources_, startSec) : Json::array();
    // Reset before the start: until a first position is seen, a negative time means the engine is
    // still starting; afterwards it means the preview ended.
    playPosSeen_ = false;
    QPointer<EditorPreviewControl> self(this);
    auto starting = startEngine(std::move(map), playWorkDir_);
    const std::optional<qint64> id = co_await starting;
    if (!self)
        co_return false;
    if (id)
        state_.previewTextureId = id;
    if (shown()) {
        state_.playPosSec = startSec;
        changed();
    }
    co_return id.has_value();
}

QCoro::Task<void> EditorPreviewControl::canvasPlayLoop()
{
    // Taking a new number ends an earlier loop that is still waiting, so two loops don't both move
    // the position.
    const int generation = ++loopGeneration_;
    const auto running = [this, generation] {
        return generation == loopGeneration_ && state_.isPlaying && shown() && state_.previewTextureId;
    };
    QPointer<EditorPreviewControl> self(this);
    int quietPolls = 0;
    while (running()) {
        auto asking = engine_->getPreviewTime();
        const double p = co_await asking;
        // The state may have changed while the engine answered; a late answer must not overwrite
        // the position left by a pause or a finish.
        if (!self || !running())
            co_return;
        if (p >= 0) {
            playPosSeen_ = true;
            // The clock is sampled, so the end counts as reached 0.03 s early: a reading of 9.98
            // in a 10 s step finishes playback.
            if (p >= state_.playEndSec - 0.03) {
                finishPlayback();
                co_return;
            }
            state_.playPosSec = p;
            state_.previewBusy = false;
            changed();
        } else if (playPosSeen_) {
            finishPlayback(); // the engine ended the preview by itself
            co_return;
        } else if (++quietPolls > kEditorPreviewQuietPolls && state_.previewBusy) {
            // Reached from poll 84 without a position: 83 waits of 60 ms are 4.98 s, plus the time
            // the engine takes to answer. Just the busy mark goes; polling continues.
            state_.previewBusy = false;
            changed();
        }
        co_await QCoro::sleepFor(std::chrono::milliseconds(kPollMs));
        if (!self)
            co_return;
    }
}

// The end state mirrors a pause, but stands at the end of the step. The flags are cleared before
// the refresh, which would otherwise return because of isPlaying.
void EditorPreviewControl::finishPlayback()
{
    ++loopGeneration_;
    state_.isPlaying = false;
    state_.previewBusy = false;
    state_.playPosSec = state_.playEndSec;
    state_.staticEdit = true;
    transition();
    editorPreviewDetach(refreshNativeCanvas(state_.playEndSec), "[FrameForge] refreshNativeCanvas failed:");
}

Json EditorPreviewControl::shiftedAudioSources(const Json& sources, double startSec)
{
    return PreviewSections::shiftedAudioSources(sources, startSec);
}

// ---------------------------------------------------------------- live moves

void EditorPreviewControl::pushLive(Json keys)
{
    if (!state_.previewTextureId)
        return;
    Json map = Json::object();
    // The current position is the default time; update() writes the caller's keys over it, so a
    // key named scrubSec would win.
    map["scrubSec"] = state_.playPosSec;
    map.update(keys);
    editorPreviewDetach(engine_->updateStudioPreview(std::move(map)), "[Preview] live update failed:");
}

void EditorPreviewControl::pushLiveTimestamp(double x, double y)
{
    pushLive(Json{{"liveTimestamp", true}, {"timestampPosX", x}, {"timestampPosY", y}});
}

void EditorPreviewControl::pushLiveLogo(double x, double y, double scale)
{
    pushLive(Json{{"liveLogo", true}, {"logoPosX", x}, {"logoPosY", y}, {"logoScale", scale}});
}

// The step's sticker index and the engine's can differ, so it is translated before being sent; a
// step index out of range sends nothing.
void EditorPreviewControl::pushLiveSticker(int stickerIndex, double x, double y, double scale)
{
    if (size_t(state_.currentStepIndex) >= project_.steps.size())
        return;
    const std::optional<int> k = PreviewSections::engineStickerIndex(project_.steps[size_t(state_.currentStepIndex)],
                                                                      stickerIndex);
    if (!k)
        return; // the engine never got this sticker
    pushLive(Json{{"liveStickerIndex", *k}, {"stickerPosX", x}, {"stickerPosY", y}, {"stickerScale", scale}});
}

// ---------------------------------------------------------------- stamp segments

const Json& EditorPreviewControl::timestampSegments() const { return *tsSegments_; }

double EditorPreviewControl::tsScale() const
{
    const TemplateJson& body = project_.steps.at(size_t(state_.currentStepIndex)).template_.json;
    return PreviewCanvas::of(body.width, body.height, state_.previewQuality).meanScale();
}

// Joins what the stamp pictures depend on into one string. Equal strings mean the pictures can be
// reused, so a new setting that affects them has to be added here. The length is rounded to two
// decimals: 4.001 and 4.004 both give 4.00 and cause no rebuild.
QString EditorPreviewControl::tsSignature() const
{
    const ProjectModel& p = project_;
    const double length = hooks_.stepDuration ? hooks_.stepDuration() : 0.0;
    return QStringList{p.timestampType,
                       p.timestampCustomText,
                       p.timestampDateFormat,
                       p.timestampTimeFormat,
                       p.timestampFontFamily,
                       QString::number(p.timestampFontSize),
                       p.timestampBold ? QStringLiteral("true") : QStringLiteral("false"),
                       QString::number(p.timestampRectColor),
                       QString::number(p.timestampTextColor),
                       QString::number(p.timestampAlternateSec),
                       p.timestampSource,
                       p.timestampCustomEpochMs ? QString::number(*p.timestampCustomEpochMs) : QStringLiteral("null"),
                       QString::number(length, 'f', 2),
                       QString::number(state_.currentStepIndex),
                       QString::number(state_.previewQuality)}
        .join(QLatin1Char('|'));
}

QCoro::Task<std::optional<QList<TimestampSegment>>> EditorPreviewControl::runTsBuild(QString prefix)
{
    const ProjectModel& p = project_;
    const std::int64_t epoch = p.timestampSource == QLatin1String("custom") && p.timestampCustomEpochMs
                                   ? *p.timestampCustomEpochMs
                                   : QDateTime::currentMSecsSinceEpoch();
    const QString dir = tsPreviewDir();
    if (!QDir().mkpath(dir))
        co_return std::nullopt;
    const double length = hooks_.stepDuration ? hooks_.stepDuration() : 0.0;
    auto building = TimestampRenderer::buildSegments(epoch, prefix, dir, project_, 0.0, tsScale(), length);
    co_return co_await building;
}

void EditorPreviewControl::ensureTimestampSegments()
{
    const bool wanted = project_.timestampEnabled && size_t(state_.currentStepIndex) < project_.steps.size()
                        && project_.steps[size_t(state_.currentStepIndex)].timestampVisible;
    if (!wanted) {
        if (!tsSegments_->empty() || tsSignature_) {
            *tsSegments_ = Json::array();
            // Dropping the signature does two things: a build still running finds it changed and
            // discards its result, and turning the stamp on again starts a fresh build.
            tsSignature_.reset();
            state_.tsGenerating = false;
        }
        return;
    }
    const QString signature = tsSignature();
    // An equal signature covers a build still running, a finished one and a failed one alike, so
    // no other starts until one of the inputs changes.
    if (tsSignature_ == signature)
        return;
    tsSignature_ = signature;
    state_.tsGenerating = true;
    changed();
    editorPreviewDetach(ensureTsAsync(signature), "[Timestamp] build failed:");
}

QCoro::Task<void> EditorPreviewControl::ensureTsAsync(QString signature)
{
    QPointer<EditorPreviewControl> self(this);
    const QString prefix = TimestampRenderer::nextPreviewPrefix();
    std::optional<QList<TimestampSegment>> segments;
    try {
        auto building = runTsBuild(prefix);
        segments = co_await building;
    } catch (const std::exception& e) {
        qWarning().noquote() << "[Timestamp] build failed:" << e.what();
    }
    if (!self)
        co_return;
    if (!shown() || tsSignature_ != signature) {
        TimestampRenderer::removePreviewBuilds(tsPreviewDir(), QStringList{tsPrefix_} + tsKeep_);
        co_return; // a newer request took over
    }
    state_.tsGenerating = false;
    if (!segments) {
        changed();
        co_return;
    }
    // The pictures of the build before stay until the engine has been restarted on these.
    const QString previous = tsPrefix_;
    tsPrefix_ = prefix;
    *tsSegments_ = TimestampRenderer::toJson(*segments);
    // Three sets stay on disk: the new pictures, the previous ones the engine may still read, and
    // those held for full-screen previews.
    TimestampRenderer::removePreviewBuilds(tsPreviewDir(), QStringList{prefix, previous} + tsKeep_);
    changed();
    // The still shows the old stamp until it is rebuilt. That rebuild passes through
    // ensureTimestampSegments() again, where the equal signature keeps it from starting another
    // round.
    if (!segments->isEmpty() && !state_.isPlaying)
        editorPreviewDetach(refreshNativeCanvas(std::nullopt, true), "[FrameForge] refreshNativeCanvas failed:");
}

// Builds a separate set under its own prefix and leaves tsSegments_ and tsPrefix_ alone, so the
// editor's stamps aren't disturbed. A stamp that is off and a failed build both give an empty
// array, so the preview opens without a stamp rather than not at all.
QCoro::Task<Json> EditorPreviewControl::buildTsSegmentsNow()
{
    const bool wanted = project_.timestampEnabled && size_t(state_.currentStepIndex) < project_.steps.size()
                        && project_.steps[size_t(state_.currentStepIndex)].timestampVisible;
    if (!wanted)
        co_return Json::array();
    const QString prefix = TimestampRenderer::nextPreviewPrefix();
    tsKeep_.append(prefix); // read by the full-screen preview until it closes
    try {
        auto building = runTsBuild(prefix);
        const std::optional<QList<TimestampSegment>> segments = co_await building;
        co_return segments ? TimestampRenderer::toJson(*segments) : Json::array();
    } catch (const std::exception& e) {
        qWarning().noquote() << "[Timestamp] build failed:" << e.what();
    }
    co_return Json::array();
}

// ---------------------------------------------------------------- launch bar, full screen

QWidget* EditorPreviewControl::buildPreviewLaunchBar(QWidget* parent)
{
    const double length = hooks_.stepDuration ? hooks_.stepDuration() : 0.0;
    // The bar counts steps from 1, so index 2 becomes 3; live frame mode passes no number.
    auto* bar = new PreviewLaunchBar(
        PreviewLaunchBar::Model{EditorGlobals::liveFrameMode() ? std::nullopt : std::optional<int>(state_.currentStepIndex + 1),
                                length, state_.isPlaying, state_.playPosSec, state_.previewBusy},
        parent);
    QPointer<EditorPreviewControl> self(this);
    connect(bar, &PreviewLaunchBar::previewClicked, this, [self] {
        if (self)
            editorPreviewDetach(self->openFullScreenPreview(), "[Preview] full screen failed:");
    });
    connect(bar, &PreviewLaunchBar::playClicked, this, [self] {
        if (self)
            editorPreviewDetach(self->toggleCanvasPlay(), "[Preview] play failed:");
    });
    connect(this, &EditorPreviewControl::playStateChanged, bar, [self, bar] {
        if (self)
            bar->showPlayback(self->state_.isPlaying, self->state_.playPosSec, self->state_.previewBusy);
    });
    return bar;
}

engine_qt::TextureView* EditorPreviewControl::createPreviewView(QWidget* parent)
{
    auto* view = new engine_qt::TextureView(parent);
    view->setObjectName(QStringLiteral("editorEnginePreview"));
    // The signal also comes with playback polls, so the texture is set only when the id differs;
    // -1 stands for no texture.
    const auto follow = [this, view] {
        const qint64 id = state_.previewTextureId.value_or(-1);
        if (view->textureId() != id)
            view->setTextureId(id);
    };
    follow();
    connect(this, &EditorPreviewControl::playStateChanged, view, follow);
    return view;
}

QCoro::Task<void> EditorPreviewControl::openFullScreenPreview()
{
    QPointer<EditorPreviewControl> self(this);
    auto choosing = hooks_.chooseQuality ? hooks_.chooseQuality(state_.previewQuality)
                                         : PreviewQualitySheet::choose(nullptr, state_.previewQuality);
    const std::optional<int> quality = co_await choosing;
    if (!self || !quality || !shown())
        co_return;
    state_.previewQuality = *quality;
    transition();
    const int q = *quality;
    // The page gets a callback instead of finished data. It holds a QPointer, so a call after the
    // control is gone yields no data. The last argument marks the build as playback, which gives
    // it its own stamps and leaves the work folder to the page.
    auto* page = new StepPreviewScreen(
        [self, q]() -> QCoro::Task<std::optional<PreviewData>> {
            if (!self)
                co_return std::nullopt;
            auto building = self->buildPreviewParams(false, q, std::nullopt, true);
            co_return co_await building;
        },
        engine_);
    page->setWorkRoot(tempRoot());
    // pushPage takes over the page and completes when it has closed. Without the hook nothing
    // would own the page, so it is deleted here.
    if (hooks_.pushPage) {
        auto showing = hooks_.pushPage(page);
        co_await showing;
    } else {
        delete page;
    }
    if (!self)
        co_return;
    // The stamp pictures that preview read go with it.
    const QStringList done = std::exchange(tsKeep_, {});
    for (const QString& prefix : done)
        for (const QString& name : QDir(tsPreviewDir()).entryList({prefix + QStringLiteral("_*.png")}, QDir::Files))
            QFile::remove(QDir(tsPreviewDir()).filePath(name));
}
