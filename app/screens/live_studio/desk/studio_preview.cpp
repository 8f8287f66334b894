#include "app/screens/live_studio/desk/studio_preview.h"


#include <qcoro/qcorotask.h>

#include <algorithm>
#include <array>

#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/base/desk_hooks.h"
#include "app/screens/live_studio/desk/desk_monitors.h"
#include "app/screens/live_studio/frames/scene_frame_data.h"
#include "app/screens/live_studio/graphics/live_channel_graphics.h"
#include "app/screens/live_studio/desk/live_studio_desk.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/base/preview_cue.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/services/live/live_channel_call.h"
#include "app/services/live/live_preview_session.h"
#include "app/services/live/live_stream_service.h"
#include "app/services/live/live_studio_service.h"

namespace {
namespace studio_preview_parts {

constexpr std::array<const char*, 11> kReplayOrder = {
    "setLogoActive", "updateLogo",     "setOverlay",        "updateOverlay",    "setScroll",      "updateScroll",
    "setStamp",      "setLogoVisible", "setOverlayVisible", "setScrollVisible", "setStampVisible",
};

void firePreviewTask(QCoro::Task<void>&& task)
{
    auto started = std::move(task);
    Q_UNUSED(started);
}

int replayRank(const QString& method)
{
    for (std::size_t i = 0; i < kReplayOrder.size(); ++i)
        if (method == QLatin1String(kReplayOrder[i]))
            return static_cast<int>(i);
    return static_cast<int>(kReplayOrder.size());
}

bool passesPreviewGate(const DeskHooks& hooks, const QString& method, const engine::EncodableMap& arguments)
{
    return !hooks.previewGate || hooks.previewGate(method, arguments);
}

engine::EncodableMap forPreview(const DeskHooks& hooks, const QString& method, const engine::EncodableMap& arguments)
{
    return hooks.previewRewrite ? hooks.previewRewrite(method, arguments) : arguments;
}

bool hookSays(const std::function<bool()>& hook)
{
    return hook && hook();
}

// The background the preview engine is sent: an overlay frame hides the scene's own.
std::pair<std::int64_t, std::optional<QString>> previewBackground(const LiveScene& scene)
{
    if (scene.framePath && !scene.framePath->isEmpty())
        return {0, std::nullopt};
    return {scene.bgColor, scene.bgImagePath};
}

// The preview engine reads the same sticker maps as the program engine (picture path,
// centre, scale and timing), not the stored sticker record.
QString stickersText(const LiveScene& scene)
{
    return QString::fromStdString(
        LiveChannelCall::toJsonText(engine::EncodableValue(LiveChannelGraphics::stickerList(scene))));
}

} // namespace studio_preview_parts
} // namespace

namespace svp = studio_preview_parts;

StudioPreview::StudioPreview(LiveStudioDesk& desk)
    : QObject(&desk)
    , desk_(desk)
{
}

StudioPreview::~StudioPreview()
{
    *alive_ = false;
}

std::vector<StudioPreview::LayerMessage> StudioPreview::replayOrder(const std::vector<LayerMessage>& remembered)
{
    std::vector<LayerMessage> messages;
    for (const LayerMessage& m : remembered)
        if (m.first != QLatin1String("logoCfg"))
            messages.push_back(m);
    // Stable: two tickers keep the order they were remembered in.
    std::stable_sort(messages.begin(), messages.end(), [](const LayerMessage& a, const LayerMessage& b) {
        return svp::replayRank(a.first) < svp::replayRank(b.first);
    });
    return messages;
}

QSize StudioPreview::previewCanvas(QSize output, QSize monitor)
{
    if (output.width() < 2 || output.height() < 2)
        return output;
    if (monitor.width() < 2 || monitor.height() < 2)
        monitor = output.width() >= output.height() ? QSize(960, 540) : QSize(540, 960);
    const QSize fitted = output.scaled(monitor, Qt::KeepAspectRatio).boundedTo(output);
    // Even sides, as the encoder-sized pictures of the program.
    return {std::max(2, fitted.width() & ~1), std::max(2, fitted.height() & ~1)};
}

engine::EncodableMap StudioPreview::logoConfig(const std::vector<LayerMessage>& remembered)
{
    for (const LayerMessage& m : remembered)
        if (m.first == QLatin1String("logoCfg"))
            return m.second;
    return {};
}

void StudioPreview::request()
{
    syncTurn_.request(this, [this] { syncNow(); });
}

void StudioPreview::afterBuild()
{
    LiveStudioState& s = desk_.state();
    if (s.desk.studioWorkspaceOpen)
        return;
    followStudioMode();
    followMonitorSize();
    const LiveScene* stage = s.stageScene();
    if (!running_ || !stage)
        return;
    if (s.desk.pvSyncKey.isEmpty() || stage->id != syncedSceneId_)
        request();
}

void StudioPreview::followMonitorSize()
{
    if (!running_ || starting_ || restarting_ || !desk_.monitors())
        return;
    const LiveStudioState& s = desk_.state();
    const QSize monitor = desk_.monitors()->previewMonitorPixels();
    if (monitor.isEmpty())
        return;
    // Only growth counts, and only by more than a tenth: a canvas larger than its monitor
    // is taken down sharply, and each start costs the engine a moment.
    const QSize wanted = previewCanvas(QSize(s.outW(), s.outH()), monitor);
    if (wanted.width() * 10 > canvas_.width() * 11)
        svp::firePreviewTask(restartEngine());
}

QCoro::Task<void> StudioPreview::restartEngine()
{
    auto alive = alive_;
    restarting_ = true;
    auto stopping = stopEngine();
    co_await stopping;
    if (!*alive)
        co_return;
    restarting_ = false;
    // The monitors let the old picture go; the new engine brings its own.
    desk_.requestBuild();
    followStudioMode();
}

// ---- The engine ----

void StudioPreview::followStudioMode()
{
    const LiveStudioState& s = desk_.state();
    const bool wanted = s.desk.studioMode && s.previewOn;
    if (wanted && !running_ && !starting_)
        svp::firePreviewTask(startEngine());
    else if (!wanted && (running_ || starting_))
        svp::firePreviewTask(stopEngine());
}

QCoro::Task<void> StudioPreview::startEngine()
{
    auto alive = alive_;
    starting_ = true;
    const LiveStudioState& s = desk_.state();
    const std::vector<LayerMessage> remembered = LiveStreamService::studioLayers();
    // Composed at the size its monitor shows; the layers it is sent keep the output's
    // pixels, which the engine scales by the design size.
    const QSize output(s.outW(), s.outH());
    const QSize canvas = previewCanvas(output, desk_.monitors() ? desk_.monitors()->previewMonitorPixels() : QSize());
    engine::EncodableMap extra = logoConfig(remembered);
    extra[engine::EncodableValue("designWidth")] = engine::EncodableValue(output.width());
    extra[engine::EncodableValue("designHeight")] = engine::EncodableValue(output.height());
    canvas_ = canvas;
    auto starting = LivePreviewSession::instance().start(s.desk.quality, canvas.height(), canvas.width(), extra);
    const std::optional<std::int64_t> texture = co_await starting;
    if (!*alive)
        co_return;
    starting_ = false;
    // Studio mode or the engine preview may have ended while the engine started.
    if (!texture || !desk_.state().desk.studioMode || !desk_.state().previewOn) {
        if (texture) {
            auto stopping = LivePreviewSession::instance().stop();
            co_await stopping;
        }
        co_return;
    }
    running_ = true;
    idleSent_.reset();
    DeskState& d = desk_.state().desk;
    // A new engine has been sent nothing yet.
    d.pvSyncKey.clear();
    d.previewSentScene.clear();
    d.previewSentStickers.clear();
    d.previewSentBackground.clear();
    d.previewSentFrame.clear();
    d.previewSentFrameRect.clear();
    const DeskHooks& hooks = desk_.hooks();
    for (const LayerMessage& m : replayOrder(LiveStreamService::studioLayers()))
        if (svp::passesPreviewGate(hooks, m.first, m.second))
            svp::firePreviewTask(
                LivePreviewSession::instance().layer(m.first, svp::forPreview(hooks, m.first, m.second)));
    installTap();
    desk_.requestBuild();
    request();
}

void StudioPreview::installTap()
{
    auto alive = alive_;
    LiveStreamService::layerTap = [this, alive](const QString& method, const engine::EncodableMap& arguments) {
        if (!*alive || !running_ || method == QLatin1String("logoCfg"))
            return;
        if (svp::passesPreviewGate(desk_.hooks(), method, arguments))
            svp::firePreviewTask(
                LivePreviewSession::instance().layer(method, svp::forPreview(desk_.hooks(), method, arguments)));
    };
}

QCoro::Task<void> StudioPreview::stopEngine()
{
    // The tap goes first: no layer message may chase an engine that is stopping.
    LiveStreamService::layerTap = nullptr;
    running_ = false;
    starting_ = false;
    canvas_ = QSize();
    idleSent_.reset();
    auto stopping = LivePreviewSession::instance().stop();
    co_await stopping;
}

// ---- The sync ----

QString StudioPreview::sceneText(const LiveScene& scene, bool portrait) const
{
    const LiveStudioState& s = desk_.state();
    const StudioHooks& hooks = desk_.screen().hooks();
    Json map = scene.toNativePayload(portrait, hooks.adsPayload ? hooks.adsPayload(scene) : std::nullopt,
                                     &LiveStudioService::link());
    const bool timeline = svp::hookSays(hooks.desk.timelineOn);
    if (s.desk.pvCue || timeline)
        PreviewCue::mark(map, timeline, s.desk.pvPlaying);
    return QString::fromStdString(map.dump());
}

void StudioPreview::syncNow()
{
    LiveStudioState& s = desk_.state();
    const StudioHooks& hooks = desk_.screen().hooks();
    // The 3D studio workspace shares the preview engine while it is open.
    if (s.desk.studioWorkspaceOpen)
        return;
    followStudioMode();
    if (!s.desk.studioMode || !s.previewOn)
        return;
    // The session drops calls while its engine is stopped: nothing counts as sent then.
    if (!running_ || !LivePreviewSession::instance().textureId())
        return;
    ++syncs_;
    auto* stage = const_cast<LiveScene*>(s.stageScene());
    if (!stage)
        return;
    // Texts not drawn yet are drawn now; once they are, the sync comes again with them.
    if (hooks.maybeRenderTexts)
        hooks.maybeRenderTexts();
    if (stage->id != s.canvas.pvSceneId) {
        s.canvas.pvSceneId = stage->id;
        s.desk.pvPlaying.clear();
    }
    const LiveScene scene = hooks.normalizeGuestSources ? hooks.normalizeGuestSources(*stage) : *stage;
    syncedSceneId_ = scene.id;
    const QString text = sceneText(scene, s.portrait());
    if (text != s.desk.pvSyncKey || s.desk.previewSentScene.isEmpty()) {
        s.desk.pvSyncKey = text;
        s.desk.previewSentScene = text;
        svp::firePreviewTask(LivePreviewSession::instance().setScene(text));
        if (hooks.desk.presetRefresh)
            hooks.desk.presetRefresh();
    }
    sendChangedParts(scene);
    if (hooks.desk.takeAdTrial) {
        if (const auto trial = hooks.desk.takeAdTrial())
            svp::firePreviewTask(LivePreviewSession::instance().previewAd(trial->first, trial->second));
    }
    sendIdle(s);
    svp::firePreviewTask(LivePreviewSession::instance().setFramePaused(s.desk.tlPaused));
    if (svp::hookSays(hooks.desk.timelineOn) && !svp::hookSays(hooks.desk.timelinePolling) && hooks.desk.timelineStart)
        hooks.desk.timelineStart();
    prepareOnProgram(scene);
}

void StudioPreview::sendChangedParts(const LiveScene& scene)
{
    DeskState& d = desk_.state().desk;
    LivePreviewSession& session = LivePreviewSession::instance();
    const QString stickers = svp::stickersText(scene);
    const QString stickersKey = scene.id + QLatin1Char('|') + stickers;
    if (stickersKey != d.previewSentStickers) {
        d.previewSentStickers = stickersKey;
        svp::firePreviewTask(session.setStickers(scene.id, stickers));
    }
    const auto [colour, picture] = svp::previewBackground(scene);
    const QString background = QStringLiteral("%1|%2").arg(colour).arg(picture ? *picture : QStringLiteral("-"));
    if (background != d.previewSentBackground) {
        d.previewSentBackground = background;
        svp::firePreviewTask(session.setSceneBackground(colour, picture));
    }
    // The frame goes again when its file or its key changes.
    const StudioChroma key = SceneFrameData::key(scene);
    const QString frame = scene.framePath ? *scene.framePath + QString::fromStdString(key.toJson().dump())
                                          : QStringLiteral("-");
    if (frame != d.previewSentFrame) {
        d.previewSentFrame = frame;
        svp::firePreviewTask(session.setFrame(scene.framePath, key.enabled, key.color, key.similarity, key.softness,
                                              key.spill, key.clipBlack, key.clipWhite));
    }
    const QString rect = scene.frameRect ? QString::fromStdString(Json(*scene.frameRect).dump()) : QStringLiteral("none");
    if (rect != d.previewSentFrameRect) {
        d.previewSentFrameRect = rect;
        std::optional<std::vector<std::optional<double>>> numbers;
        if (scene.frameRect)
            numbers.emplace(scene.frameRect->begin(), scene.frameRect->end());
        svp::firePreviewTask(session.setFrameRect(std::move(numbers)));
    }
}

void StudioPreview::sendIdle(const LiveStudioState& s)
{
    const DeskHooks& hooks = desk_.hooks();
    // The program engine draws the program scene: the preview engine has nothing of its
    // own to show, unless a trial advertisement or the timeline works on it, or the frame's
    // key colour is being picked: a resting engine draws no picture to read the colour from.
    const bool idle = s.isProgramScene(s.stageIdx()) && !svp::hookSays(hooks.adTrying) && !svp::hookSays(hooks.timelineOwn)
                      && !s.canvas.keyPickMode;
    if (idleSent_ == idle)
        return;
    idleSent_ = idle;
    svp::firePreviewTask(LivePreviewSession::instance().setIdle(idle));
}

void StudioPreview::prepareOnProgram(const LiveScene& scene)
{
    const LiveStudioState& s = desk_.state();
    if (s.isProgramScene(s.stageIdx())) {
        // Taken to program: a later return to Preview is a new scene to prepare.
        preparedSceneId_.clear();
        return;
    }
    if (!s.previewOn || scene.id == preparedSceneId_)
        return;
    preparedSceneId_ = scene.id;
    const StudioHooks& hooks = desk_.screen().hooks();
    const QString payload = scene.encodeNative(hooks.adsPayload ? hooks.adsPayload(scene) : std::nullopt, s.portrait(),
                                               &LiveStudioService::link());
    svp::firePreviewTask(LiveStreamService::prepareScene(payload));
}
