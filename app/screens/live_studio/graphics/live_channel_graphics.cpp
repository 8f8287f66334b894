/*
 * Holds the working settings of the logo, overlay, tickers, clock, stickers and scene background,
 * and sends them to the live engine and to the Preview monitor. attach() hangs the object into the
 * studio's hooks, through which the studio loads, applies and replays the layers. Logo, clock and
 * ticker places exist twice, as a global place and as the place applied to the program scene,
 * which may have its own entry in layerPos. Edits change the working copy, go out as detached
 * engine calls, are saved to the settings or the scene book, and end in refresh(), which publishes
 * the state and then signals the panels.
 */
#include "app/screens/live_studio/graphics/live_channel_graphics.h"

#include "app/models/live/elements/channel_graphic_names.h"
#include "app/models/live/live_ids.h"
#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/graphics/live_background_panel.h"
#include "app/screens/live_studio/base/live_graphics_state.h"
#include "app/screens/live_studio/graphics/live_logo_panel.h"
#include "app/screens/live_studio/graphics/live_overlay_panel.h"
#include "app/screens/live_studio/graphics/live_scene_graphics_view.h"
#include "app/screens/live_studio/graphics/live_scroll_frame_layer.h"
#include "app/screens/live_studio/graphics/live_scroll_panel.h"
#include "app/screens/live_studio/graphics/live_stable_copy.h"
#include "app/screens/live_studio/graphics/live_stamp_panel.h"
#include "app/screens/live_studio/graphics/live_sticker_inspector.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/services/live/live_preview_session.h"
#include "app/services/live/live_stream_service.h"
#include "app/services/settings_service.h"
#include "app/utils/json_reader.h"
#include "app/utils/tolerant_clamp.h"

#include <qcoro/qcorotask.h>

#include <QDebug>
#include <QFileInfo>
#include <QImageReader>
#include <QTimer>

#include <cmath>

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;

namespace {
namespace live_channel_graphics_parts {

// Starts a step without waiting for it; what it lets out is logged, never rethrown.
QCoro::Task<void> detachedStep(QCoro::Task<void> step, const char* what)
{
    try {
        co_await std::move(step);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[LiveChannelGraphics]" << what << "failed:" << e.what();
    } catch (...) {
        qWarning().noquote() << "[LiveChannelGraphics]" << what << "failed";
    }
}

// QCoro tasks start at once, so the step has already run to its first real wait when it arrives
// here. Dropping the handle does not stop it; callers get neither its end nor its failure.
void detach(QCoro::Task<void> step, const char* what)
{
    auto started = detachedStep(std::move(step), what);
    Q_UNUSED(started);
}

// Gives nothing for a missing scene, a missing entry or a value of another type, so callers can
// fall back for one number at a time.
std::optional<double> layerValue(const LiveScene* scene, const QString& layerKey, const char* name)
{
    if (!scene || !scene->layerPos.is_object())
        return std::nullopt;
    const auto entry = scene->layerPos.find(layerKey.toStdString());
    if (entry == scene->layerPos.end() || !entry->is_object())
        return std::nullopt;
    const auto value = entry->find(name);
    if (value == entry->end() || !value->is_number())
        return std::nullopt;
    return value->get<double>();
}

// Each number falls back alone: an entry that holds only cx 0.2 gives 0.2 together with the global
// cy and scale.
LiveLogoPos logoOn(const LiveScene* scene, const LiveLogoPos& global)
{
    const QString& key = channelGraphicNames(ChannelGraphic::logo).layerPosKey;
    return {layerValue(scene, key, "cx").value_or(global.cx), layerValue(scene, key, "cy").value_or(global.cy),
            layerValue(scene, key, "scale").value_or(global.scale)};
}

std::pair<double, double> stampOn(const LiveScene* scene, double globalX, double globalY)
{
    const QString& key = channelGraphicNames(ChannelGraphic::clock).layerPosKey;
    return {layerValue(scene, key, "x").value_or(globalX), layerValue(scene, key, "y").value_or(globalY)};
}

bool pictureThere(const std::optional<QString>& path)
{
    return path && !path->isEmpty() && QFileInfo(*path).isFile();
}

// Halves round away from zero: 0.0625 s is 62.5 ms and becomes 63.
std::int64_t wholeMs(double seconds)
{
    return std::llround(seconds * 1000.0);
}

// Both arguments are taken by value, because the coroutine may still need them after the caller
// has returned.
QCoro::Task<void> readyFont(std::function<QCoro::Task<void>(QString)> ensure, QString family)
{
    if (!ensure)
        co_return;
    try {
        co_await ensure(family);
    } catch (...) {
        // A font that cannot be made ready does not stop the apply.
    }
}

} // namespace live_channel_graphics_parts
} // namespace

namespace lcg = live_channel_graphics_parts;

// ---- Creation ----

LiveChannelGraphics::LiveChannelGraphics(LiveStudio* screen)
    : QObject(screen)
    , screen_(screen)
{
    // of() searches the screen's direct children for exactly this name, so the two texts must stay
    // equal; otherwise attach() would create a second instance.
    setObjectName(QStringLiteral("liveChannelGraphics"));
    fontSource = [](const QString& families) { return FontService::liveFontSource(families); };
    ensureFont = [](QString family) { return FontService::ensureFontReadyForExport(std::move(family)); };
}

// Coroutines copy this shared flag before their first wait and test it afterwards, which lets them
// notice the end of the object without touching it.
LiveChannelGraphics::~LiveChannelGraphics()
{
    *alive_ = false;
}

LiveChannelGraphics* LiveChannelGraphics::of(const LiveStudio* screen)
{
    return screen ? screen->findChild<LiveChannelGraphics*>(QStringLiteral("liveChannelGraphics"),
                                                            Qt::FindDirectChildrenOnly)
                  : nullptr;
}

LiveChannelGraphics* LiveChannelGraphics::attach(LiveStudio* screen)
{
    if (!screen)
        return nullptr;
    // A second attach returns the existing object before any hook is set, so the chained hooks are
    // not wrapped twice.
    if (LiveChannelGraphics* existing = of(screen))
        return existing;
    auto* g = new LiveChannelGraphics(screen);
    QPointer<LiveChannelGraphics> self(g);
    StudioHooks& h = screen->hooks();
    // Turns a member function into a hook that does nothing once this object is gone, because the
    // studio's hooks can be called later than that.
    auto guarded = [self](auto member) {
        return [self, member] {
            if (self)
                (self.data()->*member)();
        };
    };
    h.loadSavedLogo = [self] {
        if (self)
            lcg::detach(self->loadSavedLogo(), "loadSavedLogo");
    };
    h.loadTickers = [self] {
        if (self)
            lcg::detach(self->loadScroll(), "loadScroll");
    };
    h.loadStamp = [self] {
        if (self)
            lcg::detach(self->loadStamp(), "loadStamp");
    };
    h.foldOverlayIntoStickers = guarded(&LiveChannelGraphics::pcFoldOverlayIntoStickers);
    h.applySceneBackground = [self](bool force) {
        if (self)
            self->applySceneBackground(force);
    };
    h.applyLogoForScene = guarded(&LiveChannelGraphics::applyLogoForScene);
    h.applyLayerPositions = [self](bool force) {
        if (self)
            self->applyLayerPositions(force);
    };
    h.pushStickers = guarded(&LiveChannelGraphics::pushStickers);
    h.applySceneLayerHides = guarded(&LiveChannelGraphics::applySceneLayerHides);
    h.replayLayers = guarded(&LiveChannelGraphics::replayLayers);
    // The panels show a position card in studio mode and a switch outside it.
    auto previousModeStep = h.desk.studioModeChanged;
    // The earlier step is kept and runs first, so attaching adds to the hook instead of taking it
    // from whoever set it.
    h.desk.studioModeChanged = [self, previousModeStep] {
        if (previousModeStep)
            previousModeStep();
        if (self)
            self->refresh();
    };
    // The graphics inspectors' panels; other slots go to whoever asked before.
    auto previousSlot = h.desk.fillSlot;
    // Slots are matched by name and the new widget belongs to the given parent. Once this object
    // is gone every name goes to the earlier hook, and a name nobody fills gives null.
    h.desk.fillSlot = [self, previousSlot](const QString& slot, QWidget* parent) -> QWidget* {
        if (self && slot == QLatin1String("mBackground"))
            return new LiveBackgroundPanel(self, parent);
        if (self && slot == QLatin1String("mStamp"))
            return new LiveStampPanel(self, parent);
        if (self && slot == QLatin1String("mScroll"))
            return new LiveScrollPanel(self, parent);
        if (self && slot == QLatin1String("mLogo"))
            return new LiveLogoPanel(self, parent);
        if (self && slot == QLatin1String("mOverlay"))
            return new LiveOverlayPanel(self, parent);
        if (self && slot == QLatin1String("mSticker"))
            return new LiveStickerInspector(self, parent);
        if (self && slot == QLatin1String("presetsTab") && self->screen())
            return new LiveSceneGraphicsView(*self->screen(), LiveSceneGraphicsView::Kind::presets, std::nullopt, parent);
        if (self && slot == QLatin1String("pcScrollFrames")) {
            auto* frames = new LiveScrollFrameLayer(self, parent);
            frames->followStudio();
            return frames;
        }
        // "mAds" belongs to the advertisements' desk.
        return previousSlot ? previousSlot(slot, parent) : nullptr;
    };
    // The studio preview replays and mirrors the layer messages through the gate.
    if (!h.desk.previewRewrite)
        h.desk.previewRewrite = [self](const QString& method, const EncodableMap& arguments) {
            return self ? self->gate(method, arguments) : arguments;
        };
    // This hook, like the preview rewrite and the ticker switch, is set only while empty, so one
    // installed earlier keeps its place.
    if (!h.desk.presetRefresh)
        h.desk.presetRefresh = guarded(&LiveChannelGraphics::pcPvPresetRefresh);
    // The desk's ticker entries open the ticker they name, its fields loaded.
    if (!h.desk.switchScrollTab)
        h.desk.switchScrollTab = [self](int index) {
            if (self)
                self->switchScrollTab(index);
        };
    return g;
}

LiveStudioState& LiveChannelGraphics::state() const
{
    return screen_->state();
}

bool LiveChannelGraphics::previewOn() const
{
    return screen_ && state().previewOn;
}

bool LiveChannelGraphics::previewEngineOn() const
{
    return LivePreviewSession::instance().textureId().has_value();
}

// The work waits for the event loop, so a caller may still change fields after calling this and
// they are published too. Publishing comes before the signal, because listeners read the studio
// state and would otherwise draw old values.
void LiveChannelGraphics::refresh()
{
    afterFrame([this] {
        publishState();
        emit changed();
    });
}

// Copies the working values into the studio's shared graphics state. The places written here are
// the global ones, not those applied to the program scene.
void LiveChannelGraphics::publishState()
{
    if (!screen_)
        return;
    LiveGraphicsState& g = state().graphics;
    g.logoVisible = logo.logoVisible;
    g.logoGlobalCx = logo.logoGlobalPos.cx;
    g.logoGlobalCy = logo.logoGlobalPos.cy;
    g.logoGlobalScale = logo.logoGlobalPos.scale;
    g.stampOn = stamp.on;
    g.stampVisible = stamp.visible;
    g.stampGlobalX = stamp.posX;
    g.stampGlobalY = stamp.posY;
    g.stampSize = stamp.size;
    g.stampFont = stamp.firstFamily();
    g.stampLines = stamp.sampleLines();
    for (int i = 0; i < 2; ++i) {
        // The edited ticker's working copy is newer than its stored map.
        const Json map = i == scrollIdx ? currentScrollMap() : scrolls[std::size_t(i)];
        double posY = 0;
        const LiveTickerFields fields = LiveTickerFields::fromMap(map, &posY);
        LiveTickerSettings& t = g.tickers[i];
        // A ticker without words is taken off the program, so it is not on the canvas either.
        t.visible = fields.visible && !tickerTrimmedText(map).isEmpty();
        t.barH = fields.height;
        t.gapL = fields.gapL;
        t.gapR = fields.gapR;
        t.posY = posY;
    }
    g.overlaySet = logo.overlayPath.has_value();
    g.overlayVisible = logo.overlayVisible;
}

// Steps queued in one turn share a single zero timer and run in their order; they are not merged,
// so three refreshes signal three times.
void LiveChannelGraphics::afterFrame(std::function<void()> step)
{
    afterFrame_.push_back(std::move(step));
    if (afterFramePending_)
        return;
    afterFramePending_ = true;
    QTimer::singleShot(0, this, [this] {
        afterFramePending_ = false;
        std::vector<std::function<void()>> steps;
        // The queue is emptied before the steps run. A step that queues another one therefore
        // starts a new timer and does not change the list being walked.
        steps.swap(afterFrame_);
        for (const auto& step : steps)
            step();
    });
}

// ---- Scroll tickers ----

QCoro::Task<void> LiveChannelGraphics::loadScroll()
{
    // Both texts are read before anything is assigned, so the tickers change together. After each
    // wait the flag is tested first, since the members may be gone by then.
    auto alive = alive_;
    auto first = SettingsService::getLiveScroll();
    const std::optional<QString> one = co_await first;
    if (!*alive)
        co_return;
    auto second = SettingsService::getLiveScroll2();
    const std::optional<QString> two = co_await second;
    if (!*alive || !screen_)
        co_return;
    scrolls = {decodeTickerText(one), decodeTickerText(two)};
    scrollFieldsFromMap(scrolls[std::size_t(scrollIdx)]);
    // Forced, because the stored key knows the scene and its own places but not the global ones
    // that were just loaded.
    applyLayerPositions(true);
    refresh();
}

// Sets the applied place to the global one for the moment. Both callers run
// applyLayerPositions(true) next, which brings in the program scene's own place if it has one.
void LiveChannelGraphics::scrollFieldsFromMap(const Json& map)
{
    double posY = 0;
    scrollFields = LiveTickerFields::fromMap(map, &posY);
    scrollGlobalPosY = posY;
    scrollPosY = posY;
}

// Writes the global place and not the applied one, so a place that belongs to one scene does not
// leak into the shared ticker.
Json LiveChannelGraphics::currentScrollMap() const
{
    return scrollFields.toMap(scrollGlobalPosY);
}

// The applied place goes to its owner: to the program scene when it has an entry for this ticker,
// otherwise to the global place. This must happen before the map is built, because the map takes
// its posY from the global place.
void LiveChannelGraphics::saveScroll()
{
    const QString& key = tickerGraphicNames(scrollIdx).layerPosKey;
    if (ownLayerPos(state().activeScene(), key))
        storeLayerPos(key, Json{{"posY", scrollPosY}});
    else
        scrollGlobalPosY = scrollPosY;
    scrolls[std::size_t(scrollIdx)] = currentScrollMap();
    saveScrollSlot(scrollIdx);
    publishState();
}

void LiveChannelGraphics::saveScrollSlot(int index)
{
    const QString text = QString::fromStdString(scrolls[std::size_t(index == 1 ? 1 : 0)].dump());
    lcg::detach(index == 1 ? SettingsService::setLiveScroll2(text) : SettingsService::setLiveScroll(text),
                "saveScrollSlot");
}

void LiveChannelGraphics::applyScroll()
{
    lcg::detach(applyScrollMap(scrollIdx, currentScrollMap(), scrollPosY), "applyScroll");
}

// The ticker that is not being edited has no working copy, so its stored map is the source for
// text, place and visibility.
void LiveChannelGraphics::applyOtherScroll()
{
    if (!previewOn())
        return;
    const int other = 1 - scrollIdx;
    const Json& map = scrolls[std::size_t(other)];
    lcg::detach(applyScrollMap(other, map, otherScrollPosY()), "applyOtherScroll");
    // A missing or non-boolean flag counts as visible.
    const auto v = map.find("visible");
    const bool visible = v == map.end() || !v->is_boolean() || v->get<bool>();
    lcg::detach(LiveStreamService::setScrollVisible(state().layerShown(tickerGraphicNames(other).hiddenLayer, visible),
                                                    other),
                "setScrollVisible");
}

QCoro::Task<void> LiveChannelGraphics::applyScrollMap(int index, Json map, double posY)
{
    auto alive = alive_;
    const std::size_t slot = index == 1 ? 1 : 0;
    // The number is raised for removals too. If apply 4 waits for its font while the text is
    // emptied as apply 5, number 4 finds 5 on waking and stops, so the removed ticker does not
    // come back. Each ticker counts separately.
    const int serial = ++tickerSerial_[slot];
    if (tickerTrimmedText(map).isEmpty()) {
        auto removing = LiveStreamService::setScroll(index, std::nullopt, {}, 0, 0, 0, 0, false, 0, 0);
        co_await removing;
        co_return;
    }
    auto ready = lcg::readyFont(ensureFont, tickerFirstFamily(map));
    co_await ready;
    if (!*alive || serial != tickerSerial_[slot])
        co_return;
    const LiveTickerFields fields = LiveTickerFields::fromMap(map);
    // The font source is asked only after the font was made ready, as the message carries what it
    // returns.
    const TickerMessage msg = tickerMessage(map, posY, fontSource ? fontSource(fields.font) : LiveFontSource{});
    auto sending = LiveStreamService::setScroll(index, msg.text, msg.style, msg.bgColor, msg.barH, msg.posY, msg.speed,
                                                msg.movesRight, msg.gapL, msg.gapR);
    co_await sending;
}

double LiveChannelGraphics::scrollMaxPosY() const
{
    return tickerMaxPosY(state().outH(), scrollFields.height);
}

// Takes the program scene's own place, else the one in the stored map, and limits it with this
// ticker's own height rather than that of the edited one.
double LiveChannelGraphics::otherScrollPosY() const
{
    const int other = 1 - scrollIdx;
    const Json& map = scrolls[std::size_t(other)];
    const double own = lcg::layerValue(state().activeScene(), tickerGraphicNames(other).layerPosKey, "posY")
                           .value_or(tickerPosY(map));
    return tolerantClamp(own, 0.0, tickerMaxPosY(state().outH(), tickerHeight(map)));
}

// Answers for the stage scene, which may differ from the program. Its own place wins; without one
// the edited ticker uses the working global place, which is newer than its map.
double LiveChannelGraphics::pvScrollPosY(int index) const
{
    const LiveScene* stage = state().stageScene();
    if (const auto own = lcg::layerValue(stage, tickerGraphicNames(index).layerPosKey, "posY"))
        return *own;
    return index == scrollIdx ? scrollGlobalPosY : tickerPosY(scrolls[std::size_t(index == 1 ? 1 : 0)]);
}

// Sends height, place, speed and gaps without text or style, so a drag does not send the whole
// ticker again. A call inside the time window is dropped, not queued; force sends regardless. A
// negative last time means that nothing was sent yet.
void LiveChannelGraphics::nudgeScrollLive(bool force)
{
    const std::int64_t now = monotonicMs ? monotonicMs() : LivePollClock::steadyNow();
    // A clock that stepped back counts as a full window gone, never as one still running.
    if (!force && lastNudgeMs_ >= 0 && now >= lastNudgeMs_ && now - lastNudgeMs_ < kNudgeMs)
        return;
    lastNudgeMs_ = now;
    lcg::detach(LiveStreamService::updateScroll(scrollIdx, roundAway(scrollFields.height), roundAway(scrollPosY),
                                                scrollFields.speed, roundAway(scrollFields.gapL),
                                                roundAway(scrollFields.gapR)),
                "updateScroll");
}

// Applies the edited ticker after the delay. The tick reads the fields when it fires, so edits
// made while it was waiting are included.
void LiveChannelGraphics::scheduleScrollApply(int delayMs)
{
    scrollApplyTimer_ = LivePollClock::every(delayMs, [this] {
        // One shot: the handle goes once its tick has returned.
        std::shared_ptr<LivePollClock::Ticker> done(scrollApplyTimer_.release());
        // The callback runs from the ticker it has just released, so the empty timer step holds a
        // reference until the next turn of the event loop.
        QTimer::singleShot(0, this, [done] {});
        applyScroll();
    });
}

// Saving has to come before the index changes, because saveScroll() writes the working fields to
// the slot of scrollIdx. Going from 0 to 1 in the other order would store the first ticker's text
// in the second slot. An index other than 0 or 1 is ignored.
void LiveChannelGraphics::switchScrollTab(int index)
{
    if (index == scrollIdx || (index != 0 && index != 1))
        return;
    saveScroll();
    scrollIdx = index;
    state().desk.scrollTab = index;
    scrollFieldsFromMap(scrolls[std::size_t(index)]);
    applyLayerPositions(true);
    refresh();
}

// ---- Clock ----

QCoro::Task<void> LiveChannelGraphics::loadStamp()
{
    auto alive = alive_;
    auto reading = SettingsService::getLiveStamp();
    const std::optional<QString> text = co_await reading;
    // With no stored text the clock keeps the settings it was created with, and nothing is
    // signalled.
    if (!*alive || !screen_ || !text || text->isEmpty())
        co_return;
    const Json parsed = readJson(text->toStdString(), kJsonMessageCap).value_or(Json());
    if (!parsed.is_object()) {
        qWarning().noquote() << "[LiveChannelGraphics] live_stamp is not a JSON object; the clock keeps its settings";
        co_return;
    }
    stamp = LiveStampSettings::fromJson(parsed);
    // The applied place starts at the loaded global one; the forced pass below replaces it when
    // the program scene has its own.
    stampAppliedX = stamp.posX;
    stampAppliedY = stamp.posY;
    applyLayerPositions(true);
    refresh();
}

// A scene's own place is stored in that scene and leaves the shared clock place alone. The other
// settings are shared and are written in both cases.
void LiveChannelGraphics::saveStamp()
{
    const QString& key = channelGraphicNames(ChannelGraphic::clock).layerPosKey;
    if (ownLayerPos(state().activeScene(), key)) {
        storeLayerPos(key, Json{{"x", stampAppliedX}, {"y", stampAppliedY}});
    } else {
        stamp.posX = stampAppliedX;
        stamp.posY = stampAppliedY;
    }
    lcg::detach(SettingsService::setLiveStamp(QString::fromStdString(stamp.toJson().dump())), "saveStamp");
    publishState();
}

void LiveChannelGraphics::applyStamp()
{
    // Raised before the switch is tested, so turning the clock off also stops an apply that still
    // waits for its font and would put the clock back.
    const int serial = ++stampSerial_;
    if (!stamp.on) {
        lcg::detach(LiveStreamService::setStamp(std::nullopt), "setStamp");
        return;
    }
    lcg::detach(applyStampTask(serial), "applyStamp");
}

// The number is tested after both the font wait and the send, so only the newest apply goes on to
// the visibility. The style is built after the font wait and uses the settings and place of that
// moment.
QCoro::Task<void> LiveChannelGraphics::applyStampTask(int serial)
{
    auto alive = alive_;
    auto ready = lcg::readyFont(ensureFont, stamp.firstFamily());
    co_await ready;
    if (!*alive || !screen_ || serial != stampSerial_)
        co_return;
    const EncodableMap style =
        stamp.style(fontSource ? fontSource(stamp.font) : LiveFontSource{}, stampAppliedX, stampAppliedY);
    auto sending = LiveStreamService::setStamp(style);
    co_await sending;
    if (!*alive || !screen_ || serial != stampSerial_)
        co_return;
    const bool shown = state().layerShown(channelGraphicNames(ChannelGraphic::clock).hiddenLayer, stamp.visible);
    auto showing = LiveStreamService::setStampVisible(shown);
    co_await showing;
}

QSizeF LiveChannelGraphics::pcClockSize(double canvasW, double canvasH) const
{
    return stamp.boxOn(canvasW, canvasH, state().outH(), measure);
}

std::pair<double, double> LiveChannelGraphics::pvStamp() const
{
    return lcg::stampOn(state().stageScene(), stamp.posX, stamp.posY);
}

// Moves the clock for the stage scene, with three outcomes. If the stage scene has its own place,
// only that entry changes. If not, the global place changes, and the program's clock moves along
// only when the program scene has no own place either. With stage A using the global place and
// program B its own, the global place moves and B stays where it is on air.
void LiveChannelGraphics::pvSetStamp(double x, double y)
{
    LiveStudioState& s = state();
    if (!s.stageScene())
        return;
    const QString& key = channelGraphicNames(ChannelGraphic::clock).layerPosKey;
    bool send = false;
    LiveScene& stage = s.scenes().scenes[std::size_t(s.stageIdx())];
    if (ownLayerPos(&stage, key)) {
        stage.layerPos[key.toStdString()] = Json{{"x", x}, {"y", y}};
    } else {
        stamp.posX = x;
        stamp.posY = y;
        if (!ownLayerPos(s.activeScene(), key)) {
            stampAppliedX = x;
            stampAppliedY = y;
            send = true;
        }
    }
    refresh();
    if (send)
        applyStamp();
}

// ---- Logo, overlays, stickers ----

QCoro::Task<void> LiveChannelGraphics::loadSavedLogo()
{
    auto alive = alive_;
    auto reading = SettingsService::getLiveLogo();
    const std::optional<QString> text = co_await reading;
    if (!*alive || !screen_ || !text || text->isEmpty())
        co_return;
    const Json parsed = readJson(text->toStdString(), kJsonMessageCap).value_or(Json());
    if (!parsed.is_object()) {
        // Remembers that the stored text could not be used, so a later save with nothing to write
        // does not erase it. saveLogo() lifts this when files change or a real value is written.
        logoValueKept_ = true;
        qWarning().noquote() << "[LiveChannelGraphics] live_logo is not a JSON object; it is kept as it is";
        co_return;
    }
    logo = logo.readFrom(parsed, liveLogoSourcePresent);
    if (const std::optional<QString> active = logo.overlayPath) {
        // Reading the picture's size opens the file, so it waits until after this turn. Another
        // overlay may be active by then, hence the comparison of the path before the aspect is
        // stored; list items with the same path get the aspect too.
        QPointer<LiveChannelGraphics> self(this);
        const QString path = *active;
        afterFrame([self, path] {
            if (!self)
                return;
            const double aspect = overlayAspectOf(path);
            if (self->logo.overlayPath != path)
                return;
            self->logo.overlayAspect = aspect;
            for (LiveOverlayItem& item : self->logo.overlays)
                if (item.path == path)
                    item.aspect = aspect;
            self->refresh();
        });
    }
    state().logoPath = logo.logoPath;
    state().logoIsVideo = logo.logoIsVideo;
    state().logoChroma = logo.logoChroma;
    // The places come first, then the overlay is folded; both need the logo settings read above.
    applyLayerPositions(true);
    pcFoldOverlayIntoStickers();
    refresh();
}

// Writes the logo and overlay settings. The part up to the first wait runs during the call, so the
// place and the published state are current when the caller goes on, even if it does not wait for
// the task.
QCoro::Task<void> LiveChannelGraphics::saveLogo(bool filesChanged)
{
    auto alive = alive_;
    if (filesChanged)
        logoValueKept_ = false;
    // Brings the active overlay's values into the list before the settings are turned into JSON;
    // in the other order the saved entry could hold old values.
    logo.syncActiveOverlay();
    const QString& key = channelGraphicNames(ChannelGraphic::logo).layerPosKey;
    if (ownLayerPos(state().activeScene(), key))
        storeLayerPos(key, Json{{"cx", logo.logoPos.cx}, {"cy", logo.logoPos.cy}, {"scale", logo.logoPos.scale}});
    else
        logo.logoGlobalPos = logo.logoPos;
    publishState();
    const std::optional<Json> value = logo.toJson();
    if (value) {
        logoValueKept_ = false;
        auto writing = SettingsService::setLiveLogo(QString::fromStdString(value->dump()));
        // When there is no value the setting is cleared, unless an unreadable text is being kept.
        co_await writing;
    } else if (!logoValueKept_) {
        auto clearing = SettingsService::clearLiveLogo();
        co_await clearing;
    }
    Q_UNUSED(alive);
}

QCoro::Task<QString> LiveChannelGraphics::stableLogo(QString source)
{
    return LiveStableCopy::stableLogo(std::move(source));
}

QCoro::Task<QString> LiveChannelGraphics::stableOverlay(QString source)
{
    return LiveStableCopy::stableOverlay(std::move(source));
}

// Gives height divided by width, so 1920 by 1080 is 0.5625. A file whose size cannot be read
// counts as square. Asking the reader for the size avoids decoding the whole picture where the
// format allows it.
double LiveChannelGraphics::overlayAspectOf(const QString& path)
{
    const QSize size = QImageReader(path).size();
    if (!size.isValid() || size.width() < 1)
        return 1.0;
    return double(size.height()) / double(size.width());
}

// Turns the one shared overlay into a sticker of each scene, in the landscape and the portrait
// book. The overlay key in presetOff marks a scene as done, so another run adds no second sticker.
void LiveChannelGraphics::pcFoldOverlayIntoStickers()
{
    if (!screen_)
        return;
    const QString& overlayKey = channelGraphicNames(ChannelGraphic::overlay).presetKey;
    const bool shown = logo.overlayPath && logo.overlayVisible && QFileInfo(*logo.overlayPath).isFile();
    bool changedAny = false;
    for (LiveScenes* list : {&state().book.landscape, &state().book.portrait}) {
        for (LiveScene& scene : list->scenes) {
            if (scene.presetOff.contains(overlayKey))
                continue;
            if (shown) {
                StickerItem sticker;
                sticker.id = QStringLiteral("ovl") + QString::number(LiveIds::nextMicros())
                    + QString::number(scene.stickers.size());
                sticker.type = QStringLiteral("image");
                sticker.imagePath = *logo.overlayPath;
                sticker.text = QString();
                // Place and scale are brought into range on the way: an overlay scale of 1.4
                // becomes 1.0, and 0 becomes 0.02.
                sticker.posX = tolerantClamp(logo.overlayCx, 0.0, 1.0);
                sticker.posY = tolerantClamp(logo.overlayCy, 0.0, 1.0);
                sticker.scale = tolerantClamp(logo.overlayScale, 0.02, 1.0);
                scene.stickers.push_back(std::move(sticker));
            }
            // A scene is marked even when no overlay is shown, so an overlay switched on later is
            // not folded into it.
            scene.presetOff.push_back(overlayKey);
            changedAny = true;
        }
    }
    // When every scene was marked before, nothing is saved or sent, which makes repeated calls
    // cheap.
    if (!changedAny)
        return;
    screen_->saveScenes();
    lcg::detach(LiveStreamService::reapplyPresetGates(), "reapplyPresetGates");
    pushStickers();
    pcPvPresetRefresh();
    refresh();
}

// Builds the engine's list in the order of the scene's stickers. Image stickers use their own
// file, other types their rendered picture; an entry whose file is not there is left out, so the
// list can be shorter than the scene's.
EncodableList LiveChannelGraphics::stickerList(const LiveScene& scene)
{
    EncodableList list;
    for (const StickerItem& s : scene.stickers) {
        const std::optional<QString> picture = s.type == QLatin1String("image") ? s.imagePath : s.pngPath;
        if (!lcg::pictureThere(picture))
            continue;
        const bool loop = s.displayMode == QLatin1String("loop");
        EncodableMap m;
        m[EncodableValue("path")] = EncodableValue(picture->toStdString());
        m[EncodableValue("cx")] = EncodableValue(s.posX);
        m[EncodableValue("cy")] = EncodableValue(s.posY);
        m[EncodableValue("scale")] = EncodableValue(s.scale);
        m[EncodableValue("loop")] = EncodableValue(loop);
        m[EncodableValue("once")] = EncodableValue(s.displayMode == QLatin1String("once"));
        // The start delay applies only outside loop mode; a looping sticker is sent with 0. The
        // times are held in seconds and sent as whole milliseconds.
        m[EncodableValue("delayMs")] = EncodableValue(loop ? std::int64_t(0) : lcg::wholeMs(s.inDelay));
        m[EncodableValue("stayMs")] = EncodableValue(lcg::wholeMs(s.stayTime));
        m[EncodableValue("cycleMs")] = EncodableValue(lcg::wholeMs(s.repeatTime));
        m[EncodableValue("inAnim")] = EncodableValue(s.inAnimation.toStdString());
        m[EncodableValue("outAnim")] = EncodableValue(s.outAnimation.toStdString());
        m[EncodableValue("inMs")] = EncodableValue(lcg::wholeMs(s.inAnimDuration));
        m[EncodableValue("outMs")] = EncodableValue(lcg::wholeMs(s.outAnimDuration));
        list.emplace_back(std::move(m));
    }
    return list;
}

// Joins project, orientation, program scene and replay counter. Project "p1" in landscape with
// scene "s2" and counter 3 gives "p1|false|s2|3"; raising the counter changes the key though the
// scene stays the same.
QString LiveChannelGraphics::stickerSceneKey() const
{
    const LiveStudioState& s = state();
    const LiveScene* program = s.activeScene();
    return QStringList{s.projectId.isEmpty() ? QStringLiteral("null") : s.projectId,
                       s.portrait() ? QStringLiteral("true") : QStringLiteral("false"),
                       program ? program->id : QStringLiteral("null"), QString::number(stickerReplay)}
        .join(QLatin1Char('|'));
}

void LiveChannelGraphics::pushStickers()
{
    if (!previewOn())
        return;
    // Without a program scene an empty list is sent, rather than no message at all.
    const LiveScene* program = state().activeScene();
    lcg::detach(LiveStreamService::setStickers(stickerSceneKey(), program ? stickerList(*program) : EncodableList{}),
                "setStickers");
}

void LiveChannelGraphics::onStickersChanged()
{
    if (!screen_)
        return;
    screen_->saveScenes();
    pushStickers();
    refresh();
}

void LiveChannelGraphics::applyLogoForScene()
{
    // The shell clears the flag on every start and stop of the engine preview.
    if (!previewOn() || state().logoActiveSent)
        return;
    // Set before the message goes out, so repeated scene changes do not send it again while the
    // flag stands.
    state().logoActiveSent = true;
    lcg::detach(LiveStreamService::setLogoActive(), "setLogoActive");
}

// ---- Preview-monitor gate ----

bool LiveChannelGraphics::pvSep() const
{
    // The monitors differ only in studio mode and only while the stage scene is another one than
    // the program.
    const LiveStudioState& s = state();
    return s.studioPc() && s.stageIdx() != s.scenes().active;
}

LiveLogoPos LiveChannelGraphics::pvLogo() const
{
    const LiveScene* stage = state().stageScene();
    if (!ownLayerPos(stage, channelGraphicNames(ChannelGraphic::logo).layerPosKey))
        return logo.logoGlobalPos;
    return lcg::logoOn(stage, logo.logoGlobalPos);
}

// Gathers what the gate needs from the stage scene: its switched-off presets and its places for
// logo, clock and both tickers. It is taken afresh for each message, so a changed stage needs no
// separate update here.
PvGateScene LiveChannelGraphics::gateScene() const
{
    PvGateScene g;
    g.separate = pvSep();
    if (const LiveScene* stage = state().stageScene())
        g.stagePresetOff = stage->presetOff;
    const LiveLogoPos l = pvLogo();
    g.logoCx = l.cx;
    g.logoCy = l.cy;
    g.logoScale = l.scale;
    std::tie(g.stampX, g.stampY) = pvStamp();
    g.scrollPosY[0] = pvScrollPosY(0);
    g.scrollPosY[1] = pvScrollPosY(1);
    return g;
}

// Returns the rewritten arguments and sends nothing; pcPvPresetRefresh() and pvRefreshLayer() use
// it before they send.
EncodableMap LiveChannelGraphics::gate(const QString& method, const EncodableMap& arguments) const
{
    return pcPvGate(method, arguments, gateScene());
}

void LiveChannelGraphics::sendToPreview(const QString& method, const EncodableMap& arguments)
{
    lcg::detach(LivePreviewSession::instance().layer(method, arguments), "preview layer");
}

void LiveChannelGraphics::pcPvPresetRefresh()
{
    if (!state().studioPc() || !previewEngineOn())
        return;
    const auto entries = LiveStreamService::studioLayerEntries();
    static const QStringList visibilities{QStringLiteral("setLogoVisible"), QStringLiteral("setOverlayVisible"),
                                          QStringLiteral("setStampVisible"), QStringLiteral("setScrollVisible")};
    static const QStringList positions{QStringLiteral("updateLogo"), QStringLiteral("setStamp"),
                                       QStringLiteral("updateScroll")};
    // The entries are walked twice so that the visibility messages go out before the places.
    // Messages of other methods are not repeated.
    for (const QStringList* methods : {&visibilities, &positions})
        for (const auto& [key, message] : entries)
            if (methods->contains(message.first))
                sendToPreview(message.first, gate(message.first, message.second));
}

// Repeats one remembered layer message with the stage scene's values. If no entry has this key,
// nothing is sent.
void LiveChannelGraphics::pvRefreshLayer(const QString& layerKey)
{
    if (!previewEngineOn())
        return;
    for (const auto& [key, message] : LiveStreamService::studioLayerEntries())
        if (key == layerKey)
            sendToPreview(message.first, gate(message.first, message.second));
}

// Follows the same ownership as pvSetStamp(): the stage scene's own entry, or else the global
// place. The program's logo moves only when neither scene has an own place.
void LiveChannelGraphics::pvSetLogo(double cx, double cy, double scale)
{
    LiveStudioState& s = state();
    if (!s.stageScene())
        return;
    const QString& key = channelGraphicNames(ChannelGraphic::logo).layerPosKey;
    LiveScene& stage = s.scenes().scenes[std::size_t(s.stageIdx())];
    if (ownLayerPos(&stage, key)) {
        stage.layerPos[key.toStdString()] = Json{{"cx", cx}, {"cy", cy}, {"scale", scale}};
    } else {
        logo.logoGlobalPos = {cx, cy, scale};
        if (!ownLayerPos(s.activeScene(), key)) {
            logo.logoPos = {cx, cy, scale};
            lcg::detach(LiveStreamService::updateLogo(cx, cy, scale), "updateLogo");
        }
    }
    refresh();
    // Always to the Preview monitor: a stage scene with its own place moves there too.
    LivePreviewSession& preview = LivePreviewSession::instance();
    lcg::detach(preview.layer(QStringLiteral("updateLogo"),
                              EncodableMap{{EncodableValue("cx"), EncodableValue(cx)},
                                           {EncodableValue("cy"), EncodableValue(cy)},
                                           {EncodableValue("scale"), EncodableValue(scale)}}),
                "preview updateLogo");
}

// Without an own place on the stage, only the edited ticker can be moved; for the other one the
// values stay and its Preview message is repeated. When the program moves as well, the throttled
// nudge is used; otherwise only the Preview monitor gets a message.
void LiveChannelGraphics::pvSetScroll(int index, double posY)
{
    LiveStudioState& s = state();
    if (!s.stageScene())
        return;
    const QString& key = tickerGraphicNames(index).layerPosKey;
    LiveScene& stage = s.scenes().scenes[std::size_t(s.stageIdx())];
    bool programMoved = false;
    if (ownLayerPos(&stage, key)) {
        stage.layerPos[key.toStdString()] = Json{{"posY", posY}};
    } else if (index == scrollIdx) {
        scrollGlobalPosY = posY;
        if (!ownLayerPos(s.activeScene(), key)) {
            scrollPosY = posY;
            programMoved = true;
        }
    }
    refresh();
    if (programMoved)
        nudgeScrollLive();
    else
        pvRefreshLayer(channelGraphicNames(index == 1 ? ChannelGraphic::scroll2 : ChannelGraphic::scroll1)
                           .rememberedKey(QStringLiteral("updateScroll")));
}

// Stores the result of moves made on the Preview monitor. The pvSet functions change the values
// without saving, so the scene book and the three settings are written here together.
void LiveChannelGraphics::pvSaveLayers()
{
    pvRefreshLayer(channelGraphicNames(ChannelGraphic::clock).rememberedKey(QStringLiteral("setStamp")));
    screen_->saveScenes();
    lcg::detach(saveLogo(), "saveLogo");
    saveStamp();
    saveScroll();
}

// ---- Scene background ----

QString LiveChannelGraphics::backgroundKey(const LiveScene& scene)
{
    // A scene with a frame gets one fixed key, whatever colour and image it holds. Opaque black
    // without an image gives "4278190080|".
    if (scene.framePath && !scene.framePath->isEmpty())
        return QStringLiteral("custom-none");
    return QString::number(scene.bgColor) + QLatin1Char('|') + scene.bgImagePath.value_or(QString());
}

void LiveChannelGraphics::applySceneBackground(bool force)
{
    if (!previewOn())
        return;
    const LiveScene* program = state().activeScene();
    if (!program)
        return;
    const QString key = backgroundKey(*program);
    // An unchanged key means that the engine already got this background. force is for cases where
    // it has to be sent again regardless.
    if (!force && key == lastBackground)
        return;
    lastBackground = key;
    const bool framed = key == QLatin1String("custom-none");
    // A framed scene sends colour 0 and no image, though its own values stay stored in the scene.
    lcg::detach(LiveStreamService::setBackground(framed ? 0 : program->bgColor,
                                                 framed ? std::nullopt : program->bgImagePath),
                "setBackground");
}

// An empty colour or path means "leave as it is". The path is cleared before a new one is set, so
// a path given together with clearPath wins.
void LiveChannelGraphics::setSceneBackground(std::optional<std::int64_t> color, std::optional<QString> path,
                                             bool clearPath)
{
    LiveStudioState& s = state();
    if (!s.editScene())
        return;
    LiveScene& edited = s.scenes().scenes[std::size_t(s.edit())];
    if (color)
        edited.bgColor = *color;
    if (clearPath)
        edited.bgImagePath.reset();
    if (path)
        edited.bgImagePath = *path;
    screen_->saveScenes();
    // Only the program scene goes on air; an off-air stage scene reaches the Preview
    // monitor through the studio preview, which the save of the book asks for.
    applySceneBackground();
    refresh();
}

// Both the picker and the copying can outlive this object, so it is checked after each wait. The
// scene gets the path that the copy step returned, not the one picked.
QCoro::Task<void> LiveChannelGraphics::pickBackgroundImage(QWidget* context)
{
    if (!pickImage)
        co_return;
    QPointer<LiveChannelGraphics> self(this);
    auto picking = pickImage(context);
    const std::optional<QString> picked = co_await picking;
    if (!self || !screen_ || !picked || picked->isEmpty())
        co_return;
    auto copying = LiveStableCopy::stableBackground(*picked);
    const QString stable = co_await copying;
    if (!self || !screen_)
        co_return;
    setSceneBackground(std::nullopt, stable);
}

// ---- Positions per scene ----

bool LiveChannelGraphics::ownLayerPos(const LiveScene* scene, const QString& layerKey)
{
    // The entry's presence alone decides, even if it lacks some numbers; the missing ones are then
    // read from the global place.
    return scene && scene->layerPos.is_object() && scene->layerPos.contains(layerKey.toStdString());
}

// Writes to the program scene, not to the edited or the stage scene. The entry is replaced whole,
// so the position must carry all numbers of its layer. A layerPos that is no object is first made
// an empty one, because a key cannot be set on other JSON types.
void LiveChannelGraphics::storeLayerPos(const QString& layerKey, Json position)
{
    LiveStudioState& s = state();
    if (!s.activeScene())
        return;
    LiveScene& program = s.scenes().scenes[std::size_t(s.scenes().active)];
    if (!program.layerPos.is_object())
        program.layerPos = Json::object();
    program.layerPos[layerKey.toStdString()] = std::move(position);
    screen_->saveScenes();
}

// Works out the places for the program scene, stores them as the applied ones and sends what
// moved. The applied values are updated even while the preview is off, so a later replay starts
// from the right places.
void LiveChannelGraphics::applyLayerPositions(bool force)
{
    if (!screen_)
        return;
    const LiveStudioState& s = state();
    const LiveScene* program = s.activeScene();
    const QString key = s.projectId + QLatin1Char('|') + (s.portrait() ? QLatin1String("p") : QLatin1String("l"))
        + QLatin1Char('|') + (program ? program->id : QString())
        // An undo or a markup apply can change the program scene's own places without
        // another scene going to the program: they must reach the engine all the same.
        + QLatin1Char('|') + (program ? QString::fromStdString(program->layerPos.dump()) : QString());
    // Global places are not part of the key, so code that has just loaded them must force the
    // pass.
    if (!force && key == layerPositionsKey_)
        return;
    layerPositionsKey_ = key;

    const LiveLogoPos logoPos = lcg::logoOn(program, logo.logoGlobalPos);
    const auto [stampX, stampY] = lcg::stampOn(program, stamp.posX, stamp.posY);
    const double ownTicker = lcg::layerValue(program, tickerGraphicNames(scrollIdx).layerPosKey, "posY")
                                 .value_or(scrollGlobalPosY);
    // Limited to the output height and the ticker's own height, since a place saved under another
    // format could lie outside.
    const double tickerPos = tolerantClamp(ownTicker, 0.0, scrollMaxPosY());

    // The comparisons must come before the assignments below, which overwrite the old places.
    const bool logoMoved = !(logoPos == logo.logoPos);
    const bool stampMoved = stampX != stampAppliedX || stampY != stampAppliedY;
    const bool tickerMoved = tickerPos != scrollPosY;
    logo.logoPos = logoPos;
    stampAppliedX = stampX;
    stampAppliedY = stampY;
    scrollPosY = tickerPos;
    // The open panels and the canvas frames show the applied places: a slider left on the
    // old place would move the graphic back there at its first nudge.
    if (logoMoved || stampMoved || tickerMoved)
        refresh();
    if (!previewOn())
        return;
    if (logoMoved)
        lcg::detach(LiveStreamService::updateLogo(logoPos.cx, logoPos.cy, logoPos.scale), "updateLogo");
    // Forced past the time window: a scene change happens once, and a dropped message would leave
    // the ticker at the old scene's place.
    if (tickerMoved)
        nudgeScrollLive(true);
    if (stampMoved && stamp.on)
        applyStamp();
    // No applied place is kept for the other ticker, so there is nothing to compare with and its
    // place is sent on every pass that gets this far. A ticker without words is skipped.
    const int other = 1 - scrollIdx;
    const Json& otherMap = scrolls[std::size_t(other)];
    if (!tickerTrimmedText(otherMap).isEmpty()) {
        const LiveTickerFields f = LiveTickerFields::fromMap(otherMap);
        lcg::detach(LiveStreamService::updateScroll(other, roundAway(f.height), roundAway(otherScrollPosY()), f.speed,
                                                    roundAway(f.gapL), roundAway(f.gapR)),
                    "updateScroll");
    }
}

// Combines each layer's own switch with the program scene's hidden layers. It changes visibility
// only, so it can run on a scene change without sending the contents again.
void LiveChannelGraphics::applySceneLayerHides()
{
    if (!previewOn())
        return;
    const LiveStudioState& s = state();
    lcg::detach(LiveStreamService::setLogoVisible(
                    s.layerShown(channelGraphicNames(ChannelGraphic::logo).hiddenLayer, logo.logoVisible)),
                "setLogoVisible");
    if (stamp.on)
        lcg::detach(LiveStreamService::setStampVisible(
                        s.layerShown(channelGraphicNames(ChannelGraphic::clock).hiddenLayer, stamp.visible)),
                    "setStampVisible");
    for (int i = 0; i < 2; ++i) {
        // The edited ticker's flag comes from the working fields, the other one's from its stored
        // map.
        const bool visible = i == scrollIdx ? scrollFields.visible : LiveTickerFields::fromMap(scrolls[std::size_t(i)]).visible;
        lcg::detach(LiveStreamService::setScrollVisible(s.layerShown(tickerGraphicNames(i).hiddenLayer, visible), i),
                    "setScrollVisible");
    }
}

// Sends the layers again from the working values, using the applied places and not the global
// ones. The content goes out before its place and visibility where both are sent here, as with the
// overlay.
void LiveChannelGraphics::replayLayers()
{
    if (!previewOn())
        return;
    const LiveStudioState& s = state();
    if (logo.logoPath) {
        lcg::detach(LiveStreamService::updateLogo(logo.logoPos.cx, logo.logoPos.cy, logo.logoPos.scale), "updateLogo");
        lcg::detach(LiveStreamService::setLogoVisible(
                        s.layerShown(channelGraphicNames(ChannelGraphic::logo).hiddenLayer, logo.logoVisible)),
                    "setLogoVisible");
    }
    if (logo.overlayPath) {
        lcg::detach(LiveStreamService::setOverlay(logo.overlayPath), "setOverlay");
        lcg::detach(LiveStreamService::updateOverlay(logo.overlayCx, logo.overlayCy, logo.overlayScale,
                                                     logo.overlayZoom, logo.overlayPanX, logo.overlayPanY),
                    "updateOverlay");
        lcg::detach(LiveStreamService::setOverlayVisible(logo.overlayVisible), "setOverlayVisible");
    }
    // A ticker with blank text is not applied here, but its visibility is still sent.
    if (scrollFields.text && !scrollFields.text->trimmed().isEmpty())
        applyScroll();
    lcg::detach(LiveStreamService::setScrollVisible(
                    s.layerShown(tickerGraphicNames(scrollIdx).hiddenLayer, scrollFields.visible), scrollIdx),
                "setScrollVisible");
    applyOtherScroll();
    // Also right for a clock that is off: applyStamp() then sends the removal.
    applyStamp();
}
