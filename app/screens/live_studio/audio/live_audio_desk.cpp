/*
 * Keeps the studio's sound settings and carries their changes to the live engine. A change usually
 * sets the field, emits studioChanged so that the panels redraw, saves the scenes and then sends
 * the value, for several settings only while the preview runs. Extra microphones, the calls bus
 * and the guest list are sent only when a text signature differs from the last one sent. The desk
 * is reached through hooks that hold weak pointers, and its coroutines keep a shared alive flag to
 * learn after a wait whether it still exists.
 */
#include "app/screens/live_studio/audio/live_audio_desk.h"

#include "app/models/video_file_item.h"
#include "app/screens/live_studio/audio/audio_mixer_dock.h"
#include "app/screens/live_studio/audio/audio_source_panel.h"
#include "app/screens/live_studio/audio/desk_audio_tab.h"
#include "app/screens/live_studio/audio/guest_audio_row.h"
#include "app/screens/live_studio/audio/mic_dialogs.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/base/scene_media_pick.h"
#include "app/screens/live_studio/base/scene_words.h"
#include "app/screens/live_studio/scenes/scene_audio.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/services/live/live_stream_service.h"
#include "app/services/live/call_desk_guests.h"
#include "app/services/settings_service.h"
#include "app/utils/tolerant_clamp.h"
#include "app/widgets/desk/zq_sheet.h"
#include "app/widgets/desk/zq_tile.h"
#include "app/widgets/unified_picker_sheet.h"

#include <qcoro/qcorotask.h>

#include <QRegularExpression>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace {

// Starts an engine call nobody waits for; the bridge swallows its failures.
void audioDeskFire(QCoro::Task<void>&& task)
{
    // A QCoro task is already running when it arrives here, and dropping its handle does not stop
    // it.
    auto started = std::move(task);
    Q_UNUSED(started);
}

// Waits for one routing send; when the engine did not answer and the signature still
// names what was sent, forgets it so the next push sends the routing again.
QCoro::Task<void> audioDeskForgetUnanswered(QCoro::Task<bool> sending, QPointer<LiveAudioDesk> desk,
                                            QString LivePresetSet::*sent, QString signature)
{
    // The parameters are taken by value because this frame outlives the call that started it.
    const bool answered = co_await sending;
    if (answered || !desk)
        co_return;
    // A newer routing may have been stored during the wait. If A went unanswered but the field
    // already holds B, the field is left alone, since clearing it would only make B go out twice.
    QString& field = desk->presets().*sent;
    if (field == signature)
        field.clear();
}

QString audioDeskFlag(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

// Key numbers are not slot numbers. The main microphone is "mic1", so extra microphone slot 0 is
// "mic2", while audio slot 0 is "audio1".
QString audioDeskSlotKey(const char* stem, int n)
{
    return QLatin1String(stem) + QString::number(n);
}

LiveScene* audioDeskSceneById(LiveStudioState& state, const QString& sceneId)
{
    // The result points into the scene list. It must not be kept across a wait or a change that
    // adds or removes scenes.
    for (LiveScene& scene : state.scenes().scenes)
        if (scene.id == sceneId)
            return &scene;
    return nullptr;
}

} // namespace

LiveAudioDesk::LiveAudioDesk(LiveStudio* screen)
    : QObject(screen)
    , screen_(screen)
{
    // `of` finds the desk by this name, so the two strings must stay the same.
    setObjectName(QStringLiteral("liveAudioDesk"));
}

// Waiting coroutines hold their own share of the flag, so they can still read it once the desk is
// gone.
LiveAudioDesk::~LiveAudioDesk()
{
    *alive_ = false;
}

LiveAudioDesk* LiveAudioDesk::attach(LiveStudio* screen)
{
    if (!screen)
        return nullptr;
    // Attaching twice gives the same desk. A second install would take the desk's own fillSlot
    // hook for the previous one and chain to it.
    if (LiveAudioDesk* existing = of(screen))
        return existing;
    // The studio is the parent and deletes the desk with its other children.
    auto* desk = new LiveAudioDesk(screen);
    desk->install();
    return desk;
}

LiveAudioDesk* LiveAudioDesk::of(const LiveStudio* screen)
{
    return screen ? screen->findChild<LiveAudioDesk*>(QStringLiteral("liveAudioDesk"), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

// Fills the studio's hooks with calls into this desk. The hooks may be called after the desk has
// gone, so each lambda that needs the desk tests its weak pointer first and otherwise does nothing
// or returns an empty value.
void LiveAudioDesk::install()
{
    StudioHooks& h = screen_->hooks();
    QPointer<LiveAudioDesk> self(this);
    h.bookOwners.presetAudio.load = [self](const Json& value) {
        if (self)
            self->loadPresetAudio(value);
    };
    h.bookOwners.presetAudio.save = [self]() -> Json { return self ? self->presets_.pcPresetAudioJson() : Json(); };
    h.bookOwners.presetVideo.load = [self](const Json& value) {
        if (self)
            self->presets_.pcPresetVideoLoad(value);
    };
    h.bookOwners.presetVideo.save = [self]() -> Json { return self ? self->presets_.pcPresetVideoJson() : Json(); };
    // The migrations run after both loaders, so they test the slots of the same book.
    h.bookOwners.migrate = [self](const Json& presetAudio, LiveScenes& landscape, LiveScenes& portrait) {
        if (!self)
            return;
        self->presets_.pcMigrateAudioRule(presetAudio, landscape, portrait);
        LivePresetSet::pcMigrateCallsAudio(presetAudio, landscape, portrait);
    };
    h.loadMics = [self] {
        if (self)
            audioDeskFire(self->loadMics());
    };
    h.applyExtraMics = [self] {
        if (self)
            self->pcApplyExtraMics();
    };
    h.applyCallsAudio = [self] {
        if (self)
            self->pcApplyCallsAudio();
    };
    h.syncDeskPeers = [self] {
        if (self)
            self->pcSyncDeskPeers();
    };
    h.applyMicStreamRule = [self] {
        if (self)
            self->applyMicStreamRule();
    };
    h.applyMicMonitor = [self] {
        if (self)
            audioDeskFire(LiveStreamService::setMicMonitor(self->micMonitor_));
    };
    h.maybeShowMicTip = [self] {
        if (self)
            audioDeskFire(self->maybeShowMicTip());
    };
    h.applyMicSource = [self] {
        if (!self)
            return;
        // The engine (re)started or an output begins: its routing is sent in full.
        self->presets_.extraMicsSent.clear();
        // An empty signature never equals a newly built one, so the next push of each routing goes
        // out even if no setting has changed.
        self->presets_.callsBusSent.clear();
        self->presets_.deskPeersSent.clear();
        self->applyMicSource();
    };
    // The desk's sound panels; other slots go to whoever asked before.
    auto previousSlot = h.desk.fillSlot;
    // The earlier hook is captured by copy before it is overwritten. It gets the slots not named
    // here, and the named ones as well once the desk is gone; without an earlier hook the answer
    // is null.
    h.desk.fillSlot = [self, previousSlot](const QString& slot, QWidget* parent) -> QWidget* {
        if (self && self->screen_ && slot == QLatin1String("pcMixer"))
            return new AudioMixerDock(*self->screen_, parent);
        if (self && self->screen_ && slot == QLatin1String("pcAudioSourcePanel"))
            return new AudioSourcePanel(*self->screen_, parent);
        if (self && self->screen_ && slot == QLatin1String("mAudio"))
            return new DeskAudioTab(*self->screen_, parent);
        return previousSlot ? previousSlot(slot, parent) : nullptr;
    };
    // A guest's invite is its slot in the call.
    h.scenes.guestAudioRow = [](const QString& inviteId, QWidget* parent) { return GuestAudioRow::forSlot(inviteId, parent); };
    // The "Pick audio" sheet's two tiles: an audio file, or the sound of one video.
    h.scenes.pickAudioFile = [self](std::function<void(QString)> done) {
        if (self && self->screen_)
            audioDeskFire(UnifiedPickerSheet::open(self->screen_, PickerMode::audioOnly, false, {}, std::move(done)));
    };
    h.scenes.pickAudioFromVideo = [self](std::function<void(QString)> done) {
        if (!self || !self->screen_)
            return;
        // The picker hands back a list, of which only the first path is used. An empty list means
        // nothing was picked, and `done` is not called.
        UnifiedPickerSheet::MediaCallback picked = [done](std::vector<VideoFileItem> items) {
            if (!items.empty() && done)
                done(items.front().path);
        };
        audioDeskFire(UnifiedPickerSheet::open(self->screen_, PickerMode::videoOnly, false, std::move(picked)));
    };
    h.scenes.presetSlotFilled = [self](const QString& key) { return self && self->presetSet(key); };
    h.scenes.pickPresetAudio = [self](const QString& key) {
        // Turns the key back into a slot: "audio1" opens the picker for slot 0. A key that matches
        // no audio slot opens nothing.
        for (int slot = 0; self && slot < LivePresetSet::kSlots; ++slot)
            if (key == audioDeskSlotKey("audio", slot + 1))
                self->pcPickPresetAudio(slot);
    };
    h.presetAudioEngine = [self]() -> Json {
        if (!self || !self->screen_)
            return Json::array();
        const LiveScene* active = self->screen_->state().activeScene();
        return active ? self->presets_.pcPresetAudioEngine(*active) : Json::array();
    };
    // A book read before the desk came keeps its presets as they were stored.
    if (!screen_->state().projectId.isEmpty()) {
        loadPresetAudio(screen_->state().book.presetAudio);
        presets_.pcPresetVideoLoad(screen_->state().book.presetVideo);
    }
}

void LiveAudioDesk::loadPresetAudio(const Json& value)
{
    presets_.pcPresetAudioLoad(value);
    if (!screen_)
        return;
    // The main microphone's gain is held both in the presets and in the studio state. Both must be
    // set together, here and in setMic1Gain.
    screen_->state().mic1Gain = presets_.mic1Gain;
    if (screen_->state().previewOn)
        audioDeskFire(LiveStreamService::setSourceGain(QStringLiteral("mic"), presets_.mic1Gain));
}

// ---- The main microphone ----

QCoro::Task<void> LiveAudioDesk::loadMics()
{
    // `this` may be gone when the wait ends, so the coroutine keeps its own share of the flag and
    // tests it before it reads a member.
    auto alive = alive_;
    auto listing = LiveStreamService::availableMics();
    std::vector<LiveDevice> mics = co_await listing;
    if (!*alive || !screen_)
        co_return;
    // Keeps at least one entry to choose from, with the same id -1 that stands for no fixed
    // choice.
    if (mics.empty())
        mics.push_back({-1, QStringLiteral("Automatic")});
    // A chosen microphone that has disappeared falls back to automatic: with micId_ 3 and a list
    // of ids 0 and 1, `chosen` becomes -1.
    const int chosen =
        std::any_of(mics.begin(), mics.end(), [&](const LiveDevice& d) { return d.id == micId_; }) ? micId_ : -1;
    // The desk is drawn again only when the list or the choice changed.
    if (mics != mics_ || chosen != micId_) {
        mics_ = std::move(mics);
        micId_ = chosen;
        emit screen_->studioChanged();
    }
    // Asked even when the list is the same, because the device in use can change without it. The
    // desk is redrawn only for a new name.
    auto naming = refreshMicName();
    co_await naming;
}

QCoro::Task<void> LiveAudioDesk::refreshMicName()
{
    auto alive = alive_;
    auto asking = LiveStreamService::currentMic();
    const QString name = co_await asking;
    if (!*alive || !screen_ || name == micName_)
        co_return;
    micName_ = name;
    emit screen_->studioChanged();
}

void LiveAudioDesk::applyMicSource()
{
    audioDeskFire(LiveStreamService::setMicSource(micId_));
    audioDeskFire(loadMics());
}

bool LiveAudioDesk::activeHasMic1() const
{
    const LiveScene* active = screen_ ? screen_->state().activeScene() : nullptr;
    // With no active scene there is nothing that leaves the microphone out, so it counts as
    // present and is not silenced.
    return !active || LivePresetSet::sceneHasAudio(*active, QStringLiteral("mic1"));
}

// Two reasons silence the microphone in the program: the user's mute, or a scene without "mic1".
bool LiveAudioDesk::micStreamMuted() const
{
    return micMuted_ || !activeHasMic1();
}

void LiveAudioDesk::applyMicStreamRule()
{
    // Without a preview nothing is sent. The flags keep their values, and a later call of this
    // rule sends them.
    if (!screen_ || !screen_->state().previewOn)
        return;
    // A scene without the main microphone keeps it out of the program sound, yet the
    // guests still hear the host; only the user's mute silences it for them too.
    audioDeskFire(LiveStreamService::setMicMuted(micStreamMuted()));
    // In a scene without "mic1" and with no mute, the call above sends muted = true and this one
    // still sends true. After the user's mute the guests get false.
    audioDeskFire(LiveStreamService::vcSetMicToGuests(!micMuted_));
}

void LiveAudioDesk::toggleMicMute()
{
    micMuted_ = !micMuted_;
    applyMicStreamRule();
    if (screen_)
        emit screen_->studioChanged();
}

void LiveAudioDesk::toggleMicMonitor()
{
    micMonitor_ = !micMonitor_;
    if (screen_)
        emit screen_->studioChanged();
    audioDeskFire(LiveStreamService::setMicMonitor(micMonitor_));
    // Only switching on can cause an echo, so switching off asks nothing.
    if (micMonitor_)
        audioDeskFire(warnEcho());
}

QCoro::Task<void> LiveAudioDesk::warnEcho()
{
    auto alive = alive_;
    bool turnOff = false;
    // `askEcho`, when set, takes the place of the dialog. In both cases true means that monitoring
    // should be turned off again.
    if (askEcho) {
        auto asking = askEcho();
        turnOff = co_await asking;
    } else if (screen_) {
        auto asking = MicDialogs::echoWarning(screen_);
        turnOff = co_await asking;
    }
    // The answer counts only while the studio is still open.
    if (!turnOff || !*alive || !screen_ || !micMonitor_)
        co_return;
    // Monitoring is still on here: an answer that comes after the user has switched it off by hand
    // is dropped above.
    micMonitor_ = false;
    emit screen_->studioChanged();
    audioDeskFire(LiveStreamService::setMicMonitor(false));
}

// Returns the scene only when both indexes are in range and the box holds a source, so callers may
// use windows[box] without testing it again.
LiveScene* LiveAudioDesk::switchTarget(int box, int scene) const
{
    if (!screen_)
        return nullptr;
    LiveScenes& list = screen_->state().scenes();
    if (scene < 0 || scene >= int(list.scenes.size()))
        return nullptr;
    LiveScene& target = list.scenes[std::size_t(scene)];
    if (box < 0 || box >= int(target.windows.size()) || !target.windows[std::size_t(box)])
        return nullptr;
    return &target;
}

void LiveAudioDesk::toggleSourceMute(int box, int scene)
{
    LiveScene* target = switchTarget(box, scene);
    if (!target)
        return;
    // A switch in a scene that is not on air is only stored; the engine hears nothing of it.
    const bool program = screen_->state().isProgramScene(scene);
    target->setWindowAudio(box, !target->windows[std::size_t(box)]->audioOn);
    emit screen_->studioChanged();
    screen_->saveScenes();
    if (!program)
        return;
    // A box turned on may have silenced other videos: every audible box is resent in order.
    for (int i = 0; i < int(target->windows.size()); ++i) {
        const auto& source = target->windows[std::size_t(i)];
        if (!source)
            continue;
        // Only these types are sent a sound switch. Boxes of other types are passed over, whatever
        // their flag says.
        switch (source->type) {
        case LiveSourceType::video:
        case LiveSourceType::guest:
        case LiveSourceType::browser:
        case LiveSourceType::decklink:
        case LiveSourceType::ipcam:
            audioDeskFire(LiveStreamService::setWindowAudioEnabled(i, source->audioOn));
            break;
        default:
            break;
        }
    }
    applyMicStreamRule();
}

void LiveAudioDesk::toggleSourceMonitor(int box, int scene)
{
    LiveScene* target = switchTarget(box, scene);
    if (!target)
        return;
    LiveSource& source = *target->windows[std::size_t(box)];
    source.monitorOn = !source.monitorOn;
    // Copied before the signal, because its handlers run at once and may change the scene behind
    // the reference.
    const bool on = source.monitorOn;
    emit screen_->studioChanged();
    screen_->saveScenes();
    if (screen_->state().isProgramScene(scene))
        audioDeskFire(LiveStreamService::setWindowMonitor(box, on));
}

void LiveAudioDesk::setMicSource(int id)
{
    micId_ = id;
    if (screen_)
        emit screen_->studioChanged();
    audioDeskFire(LiveStreamService::setMicSource(id));
    // The choice alone does not tell which device is in use, least of all with -1 for automatic,
    // so the engine is asked for the name again.
    audioDeskFire(refreshMicName());
}

QCoro::Task<void> LiveAudioDesk::maybeShowMicTip()
{
    auto alive = alive_;
    auto reading = SettingsService::getLiveMicTipSeen();
    const bool seen = co_await reading;
    if (seen || !*alive || !screen_)
        co_return;
    // `showMicTip`, when set, takes the place of the built-in dialog.
    if (showMicTip) {
        auto showing = showMicTip();
        co_await showing;
    } else {
        auto showing = MicDialogs::micTip(screen_);
        co_await showing;
    }
    // Written however the tip closed, even when the studio has gone meanwhile.
    auto writing = SettingsService::setLiveMicTipSeen();
    co_await writing;
}

// ---- Preset keys and the routing ----

bool LiveAudioDesk::audioKeyMuted(const QString& key) const
{
    // The main microphone's mute lives in this object, that of the other keys in the presets. Code
    // that asks for a key's mute should come through here.
    return key == QLatin1String("mic1") ? micMuted_ : presets_.isMuted(key);
}

bool LiveAudioDesk::pcMicOn(const LiveScene* scene, int slot) const
{
    // An extra microphone is on air only if its slot is filled, the scene lists its key and the
    // key is not muted. For slot 0 that key is "mic2". A null scene gives false.
    if (!scene || slot < 0 || slot >= LivePresetSet::kSlots || !presets_.extraMics[slot])
        return false;
    const QString key = audioDeskSlotKey("mic", slot + 2);
    return LivePresetSet::sceneHasAudio(*scene, key) && !presets_.isMuted(key);
}

QString LiveAudioDesk::gainText(double gain)
{
    // Three decimals set how fine the signatures are: 1.0001 and 1.0 both become "1.000", so a
    // change that small is not sent again.
    return QString::number(gain, 'f', 3);
}

QString LiveAudioDesk::extraMicSignature(int device, bool on, bool monitor, double gain)
{
    // Device 2, on air, not monitored, at normal gain gives "2/true/false/1.000". Each value that
    // setExtraMic sends must be in this text, or a change of it alone would never go out.
    return QString::number(device) + QLatin1Char('/') + audioDeskFlag(on) + QLatin1Char('/') + audioDeskFlag(monitor) +
           QLatin1Char('/') + gainText(gain);
}

QString LiveAudioDesk::callsBusSignature(bool present, bool stream, bool monitor, double gain)
{
    // Calls in the scene, not muted, not monitored, at normal gain give "true/true/false/1.000".
    return audioDeskFlag(present) + QLatin1Char('/') + audioDeskFlag(stream) + QLatin1Char('/') +
           audioDeskFlag(monitor) + QLatin1Char('/') + gainText(gain);
}

// Collects the routing of all extra microphone slots, compares it with what was last sent and
// sends it only when it differs. It is therefore cheap to call after any change that might concern
// these microphones.
void LiveAudioDesk::pcApplyExtraMics()
{
    if (!screen_ || !screen_->state().previewOn)
        return;
    struct Routing {
        int device;
        bool on, monitor;
        double gain;
    };
    const LiveScene* active = screen_->state().activeScene();
    std::array<Routing, LivePresetSet::kSlots> routes{};
    QStringList parts;
    for (int i = 0; i < LivePresetSet::kSlots; ++i) {
        const auto& mic = presets_.extraMics[i];
        // An empty slot is sent too, as device -2, off and with gain 1.0. That is how the engine
        // learns that a microphone was taken out.
        routes[i] = {mic ? mic->device : -2, pcMicOn(active, i), mic && mic->monitor, mic ? mic->gain : 1.0};
        parts << extraMicSignature(routes[i].device, routes[i].on, routes[i].monitor, routes[i].gain);
    }
    const QString signature = parts.join(QLatin1Char(';'));
    if (signature == presets_.extraMicsSent)
        return;
    // Stored before the sends, so a call that comes while they are waiting does not send the same
    // routing twice. A send without an answer clears it again.
    presets_.extraMicsSent = signature;
    // One signature covers all slots, so a change in one slot sends them all.
    for (int i = 0; i < LivePresetSet::kSlots; ++i) {
        const Routing& r = routes[i];
        audioDeskFire(audioDeskForgetUnanswered(LiveStreamService::setExtraMic(i, r.device, r.on, r.monitor, r.gain),
                                                this, &LivePresetSet::extraMicsSent, signature));
    }
}

void LiveAudioDesk::pcApplyCallsAudio()
{
    if (!screen_ || !screen_->state().previewOn)
        return;
    const LiveScene* active = screen_->state().activeScene();
    const bool present = active && LivePresetSet::sceneHasAudio(*active, QStringLiteral("calls"));
    // Presence in the scene and mute are sent as separate values: muted calls are still reported
    // as present.
    const bool stream = !audioKeyMuted(QStringLiteral("calls"));
    const bool monitor = presets_.callsAudio.monitor;
    const double gain = presets_.callsAudio.gain;
    const QString signature = callsBusSignature(present, stream, monitor, gain);
    if (signature == presets_.callsBusSent)
        return;
    presets_.callsBusSent = signature;
    audioDeskFire(audioDeskForgetUnanswered(LiveStreamService::vcSetCallsBus(present, stream, monitor, gain), this,
                                            &LivePresetSet::callsBusSent, signature));
}

void LiveAudioDesk::pcSyncDeskPeers()
{
    if (!screen_ || !screen_->state().previewOn)
        return;
    QStringList parts;
    // The text lists slot and peer, such as "a=7,b=9". If the guest in slot a comes back as peer
    // 12 it becomes "a=12,b=9" and no longer matches.
    for (const CallDeskGuests::Peer& peer : CallDeskGuests::allPeers())
        parts << peer.slot + QLatin1Char('=') + peer.peerId;
    const QString signature = parts.join(QLatin1Char(','));
    if (signature == presets_.deskPeersSent)
        return;
    presets_.deskPeersSent = signature;
    // A guest that rejoined has a new peer id and gets its desk settings back.
    CallDeskGuests::reapplyDeskAudio();
}

void LiveAudioDesk::toggleOwnAudioMute(const QString& sceneId, const QString& audioId)
{
    if (!screen_)
        return;
    LiveStudioState& state = screen_->state();
    LiveScene* scene = audioDeskSceneById(state, sceneId);
    if (!scene)
        return;
    auto entry = std::find_if(scene->audios.begin(), scene->audios.end(),
                              [&](const LiveSceneAudio& a) { return a.id == audioId; });
    if (entry == scene->audios.end())
        return;
    entry->muted = !entry->muted;
    // Copied before the signal and the save, so that the values sent below do not depend on an
    // iterator that a handler could make invalid.
    const LiveSceneAudio now = *entry;
    const bool onAir = state.activeScene() == scene;
    emit screen_->studioChanged();
    screen_->saveScenes();
    // Mute goes out as volume 0 while the stored volume stays. A file at 0.8 sends 0.0 when muted
    // and 0.8 again when unmuted.
    if (state.previewOn && onAir)
        audioDeskFire(LiveStreamService::updateSceneAudio(now.id, now.muted ? 0.0 : tolerantClamp(now.volume, 0.0, 1.0),
                                                          now.loop));
}

void LiveAudioDesk::toggleAudioKeyMute(const QString& key)
{
    // The main microphone's mute is not a preset flag and also decides what the guests hear, so it
    // takes its own way.
    if (key == QLatin1String("mic1")) {
        toggleMicMute();
        return;
    }
    if (!screen_)
        return;
    // The flag is stored before the pushes below, which read it back to work out what to send.
    presets_.setMuted(key, !presets_.isMuted(key));
    emit screen_->studioChanged();
    screen_->saveScenes();
    if (key == QLatin1String("calls")) {
        pcApplyCallsAudio();
        return;
    }
    // Extra microphones go out through the shared signature, a preset file directly by its id. A
    // muted key of an empty audio slot is stored and saved, but nothing is sent for it.
    for (int slot = 0; slot < LivePresetSet::kSlots; ++slot) {
        if (key == audioDeskSlotKey("mic", slot + 2)) {
            pcApplyExtraMics();
            return;
        }
        if (key == audioDeskSlotKey("audio", slot + 1) && presets_.presetAudioSlots[slot]) {
            const LiveSceneAudio& audio = *presets_.presetAudioSlots[slot];
            audioDeskFire(LiveStreamService::updateSceneAudio(audio.id, presets_.presetGain(slot), audio.loop));
            return;
        }
    }
}

void LiveAudioDesk::toggleFileMonitor(const QString& sceneId, const QString& audioId)
{
    if (!screen_)
        return;
    LiveSceneAudio* audio = nullptr;
    // A preset file comes with an empty scene id and an id such as "file:1". The five characters
    // of "file:" are skipped and the rest is the slot counted from 0, so this one means the second
    // slot and the key "audio2". Text that is not a number, or an empty slot, leaves `audio` null
    // and nothing changes.
    if (sceneId.isEmpty() && audioId.startsWith(QLatin1String("file:"))) {
        bool ok = false;
        const int slot = audioId.mid(5).toInt(&ok);
        if (ok && slot >= 0 && slot < LivePresetSet::kSlots && presets_.presetAudioSlots[slot])
            audio = &*presets_.presetAudioSlots[slot];
    } else if (LiveScene* scene = audioDeskSceneById(screen_->state(), sceneId)) {
        for (LiveSceneAudio& entry : scene->audios)
            if (entry.id == audioId)
                audio = &entry;
    }
    if (!audio)
        return;
    audio->monitor = !audio->monitor;
    emit screen_->studioChanged();
    screen_->saveScenes();
    // The engine takes the file's monitor with the scene's audio list.
    if (screen_->state().previewOn)
        audioDeskFire(screen_->pushActiveScene());
}

void LiveAudioDesk::setMic1Gain(double gain)
{
    if (!screen_)
        return;
    presets_.mic1Gain = gain;
    screen_->state().mic1Gain = gain;
    emit screen_->studioChanged();
    if (screen_->state().previewOn)
        audioDeskFire(LiveStreamService::setSourceGain(QStringLiteral("mic"), gain));
}

// Stores the gain and lets the signature decide whether to send. The scenes are not saved here,
// unlike in setExtraMicMonitor, so a caller that wants the gain kept has to save them.
void LiveAudioDesk::setExtraMicGain(int slot, double gain)
{
    if (!screen_ || slot < 0 || slot >= LivePresetSet::kSlots || !presets_.extraMics[slot])
        return;
    // Held between silence and double level: 2.5 is stored as 2.0.
    presets_.extraMics[slot]->gain = tolerantClamp(gain, 0.0, 2.0);
    emit screen_->studioChanged();
    pcApplyExtraMics();
}

void LiveAudioDesk::setExtraMicMonitor(int slot, bool on)
{
    if (!screen_ || slot < 0 || slot >= LivePresetSet::kSlots || !presets_.extraMics[slot])
        return;
    presets_.extraMics[slot]->monitor = on;
    emit screen_->studioChanged();
    screen_->saveScenes();
    pcApplyExtraMics();
}

void LiveAudioDesk::setCallsGain(double gain)
{
    if (!screen_)
        return;
    // Has the same range as an extra microphone, and likewise does not save the scenes.
    presets_.callsAudio.gain = tolerantClamp(gain, 0.0, 2.0);
    emit screen_->studioChanged();
    pcApplyCallsAudio();
}

void LiveAudioDesk::setCallsMonitor(bool on)
{
    if (!screen_)
        return;
    presets_.callsAudio.monitor = on;
    emit screen_->studioChanged();
    screen_->saveScenes();
    pcApplyCallsAudio();
}

void LiveAudioDesk::setPresetVolume(int slot, double volume)
{
    if (!screen_ || slot < 0 || slot >= LivePresetSet::kSlots || !presets_.presetAudioSlots[slot])
        return;
    LiveSceneAudio& audio = *presets_.presetAudioSlots[slot];
    // A file can only be lowered, so 1.0 is its top, not 2.0 as for a microphone.
    audio.volume = tolerantClamp(volume, 0.0, 1.0);
    emit screen_->studioChanged();
    audioDeskFire(LiveStreamService::updateSceneAudio(audio.id, presets_.presetGain(slot), audio.loop));
}

void LiveAudioDesk::setOwnVolume(const QString& sceneId, const QString& audioId, double volume)
{
    if (!screen_)
        return;
    LiveStudioState& state = screen_->state();
    LiveScene* scene = audioDeskSceneById(state, sceneId);
    if (!scene)
        return;
    for (LiveSceneAudio& audio : scene->audios) {
        if (audio.id != audioId)
            continue;
        audio.volume = tolerantClamp(volume, 0.0, 1.0);
        emit screen_->studioChanged();
        // The volume is stored for any scene but sent only for the active one. A muted file keeps
        // sending 0 while its stored volume moves.
        if (state.previewOn && state.activeScene() == scene)
            audioDeskFire(LiveStreamService::updateSceneAudio(audio.id, audio.muted ? 0.0 : audio.volume, audio.loop));
        return;
    }
}

void LiveAudioDesk::setPresetLoop(int slot)
{
    if (!screen_ || slot < 0 || slot >= LivePresetSet::kSlots || !presets_.presetAudioSlots[slot])
        return;
    LiveSceneAudio& audio = *presets_.presetAudioSlots[slot];
    // Flips the flag; the caller passes no value. The gain goes along in the call below because
    // the engine takes volume and loop together.
    audio.loop = !audio.loop;
    emit screen_->studioChanged();
    audioDeskFire(LiveStreamService::updateSceneAudio(audio.id, presets_.presetGain(slot), audio.loop));
    screen_->saveScenes();
}

void LiveAudioDesk::setOwnLoop(const QString& sceneId, const QString& audioId)
{
    if (!screen_)
        return;
    LiveScene* scene = audioDeskSceneById(screen_->state(), sceneId);
    if (!scene)
        return;
    for (LiveSceneAudio& audio : scene->audios) {
        if (audio.id != audioId)
            continue;
        // Also flips the flag. The volume sent with it respects the mute, so changing the loop
        // does not make a muted file audible.
        audio.loop = !audio.loop;
        emit screen_->studioChanged();
        if (screen_->state().previewOn)
            audioDeskFire(LiveStreamService::updateSceneAudio(audio.id, audio.muted ? 0.0 : audio.volume, audio.loop));
        screen_->saveScenes();
        return;
    }
}

QCoro::Task<void> LiveAudioDesk::pcLoadMicList()
{
    auto alive = alive_;
    auto listing = LiveStreamService::availableMics();
    std::vector<LiveDevice> all = co_await listing;
    if (!*alive || !screen_)
        co_return;
    std::vector<LiveDevice> real;
    // Drops entries with a negative id, such as "Automatic" (-1): an extra microphone needs a real
    // device.
    std::copy_if(all.begin(), all.end(), std::back_inserter(real), [](const LiveDevice& d) { return d.id >= 0; });
    deskMics_ = std::move(real);
    emit screen_->studioChanged();
}

void LiveAudioDesk::pcSetMicDevice(int slot, const std::optional<LiveDevice>& mic)
{
    if (!screen_ || slot < 0 || slot >= LivePresetSet::kSlots)
        return;
    auto& current = presets_.extraMics[slot];
    // No device empties the slot, together with its gain and monitor; a microphone put there later
    // starts from the defaults.
    if (!mic) {
        current.reset();
    } else {
        LiveExtraMic next;
        next.device = mic->id;
        next.label = mic->label.isEmpty() ? QStringLiteral("Microphone") : mic->label;
        // Another device in a filled slot takes over the gain and the monitor switch. A slot that
        // was empty starts at 1.0 with the monitor off. These are read before `current` is
        // overwritten.
        next.gain = current ? current->gain : 1.0;
        next.monitor = current ? current->monitor : false;
        current = next;
    }
    emit screen_->studioChanged();
    screen_->saveScenes();
    // The device id is part of the signature, so a changed device is sent, and an emptied slot
    // goes out as device -2.
    pcApplyExtraMics();
}

QString LiveAudioDesk::presetTitle(const QString& key)
{
    return SceneWords::presetTitle(key);
}

QString LiveAudioDesk::presetAudioTitle(int slot)
{
    return SceneWords::presetAudioTitle(slot);
}

bool LiveAudioDesk::presetSet(const QString& key) const
{
    // The main microphone and the calls have no slot that could be empty. The other keys depend on
    // their slot, and an unknown key gives false.
    if (key == QLatin1String("mic1") || key == QLatin1String("calls"))
        return true;
    for (int slot = 0; slot < LivePresetSet::kSlots; ++slot) {
        if (key == audioDeskSlotKey("mic", slot + 2))
            return presets_.extraMics[slot].has_value();
        if (key == audioDeskSlotKey("audio", slot + 1))
            return presets_.presetAudioSlots[slot].has_value();
    }
    return false;
}

void LiveAudioDesk::addPresetToScene(const QString& sceneId, const QString& key)
{
    if (!screen_)
        return;
    LiveScene* scene = screen_->state().sceneById(sceneId);
    // A scene holds a preset key at most once; adding it again does nothing.
    if (!scene || LivePresetSet::sceneHasAudio(*scene, key))
        return;
    scene->audios.push_back(LiveSceneAudio::presetRef(key));
    emit screen_->studioChanged();
    screen_->msCommit();
    // Both routings are offered whichever key was added. The one that has not changed is stopped
    // by its signature.
    pcApplyExtraMics();
    pcApplyCallsAudio();
}

void LiveAudioDesk::pcAddAudioKey(const QString& sceneId, const QString& key)
{
    // Only an audio key whose slot is still empty needs a file first. In that case the key is
    // added to the scene after a file has been stored, so closing the picker leaves the scene as
    // it was. Other keys are added at once.
    for (int slot = 0; slot < LivePresetSet::kSlots; ++slot) {
        if (key != audioDeskSlotKey("audio", slot + 1) || presets_.presetAudioSlots[slot])
            continue;
        QPointer<LiveAudioDesk> self(this);
        pcPickPresetAudio(slot, [self, sceneId, key] {
            if (self)
                self->addPresetToScene(sceneId, key);
        });
        return;
    }
    addPresetToScene(sceneId, key);
}

QString LiveAudioDesk::presetAudioName(const QString& path, int slot)
{
    // Splits at both kinds of slash, so paths from Windows work as well.
    QString name = path.section(QRegularExpression(QStringLiteral("[/\\\\]")), -1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // Cuts only the last ending: "song.v2.mp3" becomes "song.v2". A name that ends in a dot stays
    // whole, and ".mp3" becomes empty and gets the slot's title instead.
    if (dot >= 0 && dot < name.size() - 1)
        name.truncate(dot);
    return name.isEmpty() ? presetAudioTitle(slot) : name;
}

void LiveAudioDesk::pcPickPresetAudio(int slot, std::function<void()> then)
{
    if (!screen_ || slot < 0 || slot >= LivePresetSet::kSlots)
        return;
    QPointer<LiveAudioDesk> self(this);
    // Runs when the picker answers, perhaps much later, so it tests the desk and the studio again.
    // An empty path changes nothing, and `then` is not called.
    auto stored = [self, slot, then](QString path) {
        path = path.trimmed();
        if (!self || !self->screen_ || path.isEmpty())
            return;
        // A reference to the slot itself, so volume, loop and monitor must be read from it before
        // the slot is overwritten below.
        const auto& previous = self->presets_.presetAudioSlots[slot];
        LiveSceneAudio audio;
        // The id depends on the slot and not on the file: slot 0 is "preset-audio-1", and a
        // replaced file keeps it.
        audio.id = QStringLiteral("preset-audio-") + QString::number(slot + 1);
        audio.path = path;
        audio.name = presetAudioName(path, slot);
        // A voice over plays once by default; music beds loop.
        audio.volume = previous ? previous->volume : 1.0;
        audio.loop = previous ? previous->loop : slot != 0;
        audio.monitor = previous ? previous->monitor : true;
        self->presets_.presetAudioSlots[slot] = std::move(audio);
        emit self->screen_->studioChanged();
        self->screen_->saveScenes();
        audioDeskFire(self->screen_->pushActiveScene());
        if (then)
            then();
    };
    // `pickAudio`, when set, takes the place of the studio's own picker.
    if (pickAudio) {
        pickAudio(std::move(stored));
        return;
    }
    SceneAudio(*screen_).pickLiveAudio(screen_, std::move(stored));
}

void LiveAudioDesk::pcRemovePresetAudio(int slot)
{
    if (!screen_ || slot < 0 || slot >= LivePresetSet::kSlots)
        return;
    // Only the slot is emptied. Scenes that list its key are not touched, so a file picked for the
    // slot later is used by them again.
    presets_.presetAudioSlots[slot].reset();
    emit screen_->studioChanged();
    screen_->saveScenes();
    audioDeskFire(screen_->pushActiveScene());
}

void LiveAudioDesk::pcRemovePresetVideo(int slot)
{
    if (!screen_ || slot < 0 || slot >= LivePresetSet::kSlots)
        return;
    presets_.presetVideos[slot].reset();
    // With the slot empty, this frees the boxes that followed it, then redraws, saves and pushes
    // the scene.
    pcPresetVideoSync(slot);
}

QString LiveAudioDesk::presetDetail(const QString& key) const
{
    return presets_.presetDetail(key, micName_, CallDeskGuests::connectedGuests());
}

// ---- Preset videos ----

std::vector<LiveAudioDesk::PresetVideoRow> LiveAudioDesk::presetVideoRows(int box) const
{
    std::vector<PresetVideoRow> rows;
    const LiveScene* scene = screen_ ? screen_->state().editScene() : nullptr;
    for (int slot = 0; slot < LivePresetSet::kSlots; ++slot) {
        const QString key = LivePresetSet::presetVideoKey(slot);
        bool inScene = false;
        // The box being filled is left out, so a preset it already plays does not count as taken
        // and can be picked for it again.
        if (scene)
            for (int i = 0; i < int(scene->windows.size()); ++i)
                inScene = inScene || (i != box && scene->windows[i] && scene->windows[i]->presetVideo == key);
        PresetVideoRow row;
        row.title = QStringLiteral("Video ") + QString::number(slot + 1);
        row.inScene = inScene;
        // Being in the scene comes before the state of the slot; the file name is shown only for a
        // filled slot that is still free to use.
        row.subtitle = inScene ? QStringLiteral("Already in this scene")
                       : !presets_.presetVideos[slot] ? QStringLiteral("Pick a file")
                                                      : presets_.pcPresetVideoName(slot);
        rows.push_back(row);
    }
    return rows;
}

QCoro::Task<void> LiveAudioDesk::pickPresetVideoFor(int box)
{
    auto alive = alive_;
    if (!screen_ || !screen_->state().editScene())
        co_return;
    // The user may open another scene during the waits below, so the target is remembered by id.
    // The load epoch tells later whether another book has been loaded in the meantime.
    const QString sceneId = screen_->state().editScene()->id;
    const std::uint64_t epoch = screen_->state().loadEpoch;
    std::vector<PresetVideoRow> rows = presetVideoRows(box);
    std::optional<int> chosen;
    // `chooseSlot`, when set, takes the place of the sheet. It gets the same rows and answers with
    // a slot or nothing.
    if (chooseSlot) {
        auto choosing = chooseSlot(rows);
        chosen = co_await choosing;
    } else {
        QPointer<LiveStudio> at(screen_);
        auto showing = showZqSheet(screen_, QStringLiteral("Preset video"), [rows](ZqSheet* sheet) {
            auto* body = new QWidget;
            auto* column = new QVBoxLayout(body);
            column->setContentsMargins(0, 0, 0, 0);
            for (int slot = 0; slot < int(rows.size()); ++slot) {
                auto* tile = new ZqTile(rows[slot].title, body);
                tile->setSubtitle(rows[slot].subtitle);
                tile->setIcon(rows[slot].inScene ? ZqIcon::Glyph::check : ZqIcon::Glyph::add);
                tile->setTappable(!rows[slot].inScene);
                // The tile's slot is the sheet's answer. Closing the sheet without a tile leaves
                // `chosen` empty, and the box stays as it is.
                QObject::connect(tile, &ZqTile::clicked, sheet, [sheet, slot] { sheet->close(QVariant(slot)); });
                column->addWidget(tile);
            }
            return body;
        });
        const std::optional<QVariant> answer = co_await showing;
        if (answer && answer->canConvert<int>())
            chosen = answer->toInt();
    }
    if (!*alive || !screen_ || !chosen || *chosen < 0 || *chosen >= LivePresetSet::kSlots)
        co_return;
    // The sheet makes such a tile untappable, but an answer from `chooseSlot` has not been through
    // that.
    if (rows[*chosen].inScene)
        co_return;
    // An empty slot asks for its file first; without one the box is not changed.
    if (!presets_.presetVideos[*chosen]) {
        auto picking = pcPickPresetVideo(*chosen);
        const bool stored = co_await picking;
        if (!stored || !*alive || !screen_)
            co_return;
    }
    // Tested again after the last wait: in another book the remembered scene id and slot would no
    // longer mean the same thing.
    if (screen_->state().loadEpoch != epoch || !presets_.presetVideos[*chosen])
        co_return;
    const LiveSource& preset = *presets_.presetVideos[*chosen];
    LiveSource source(LiveSourceType::video, preset.path, preset.clips);
    source.loop = preset.loop;
    // The box gets its own copy of the file, clips and loop. This key ties it to the slot, so that
    // pcPresetVideoSync can update it later.
    source.presetVideo = LivePresetSet::presetVideoKey(*chosen);
    placeIntoBox(sceneId, box, std::move(source));
}

QCoro::Task<bool> LiveAudioDesk::pcPickPresetVideo(int slot)
{
    auto alive = alive_;
    if (!screen_ || slot < 0 || slot >= LivePresetSet::kSlots)
        co_return false;
    std::optional<PickedMedia> picked;
    if (pickMedia) {
        auto picking = pickMedia();
        picked = co_await picking;
    } else {
        // The studio's own picker: a picked video is normalised before a box plays it.
        auto picking = SceneMediaPick::pickMedia(screen_, true);
        const std::optional<VideoFileItem> item = co_await picking;
        if (item)
            picked = PickedMedia{item->path, item->isImage};
    }
    // Nothing picked, or a desk or studio that has gone during the wait, gives false, which tells
    // pickPresetVideoFor to stop.
    if (!picked || picked->path.isEmpty() || !*alive || !screen_)
        co_return false;
    // The picker can return a picture too, but a preset video slot takes only a video. The slot
    // keeps what it had.
    if (picked->picture) {
        screen_->toast(QStringLiteral("Please pick a video."));
        co_return false;
    }
    const auto& previous = presets_.presetVideos[slot];
    LiveSource video(LiveSourceType::video, picked->path);
    // A replaced video keeps the loop setting and a first one loops. It is read through a
    // reference to the slot, so before the assignment below.
    video.loop = previous ? previous->loop : true;
    presets_.presetVideos[slot] = std::move(video);
    pcPresetVideoSync(slot);
    co_return true;
}

void LiveAudioDesk::pcPresetVideoSync(int slot)
{
    if (!screen_ || slot < 0 || slot >= LivePresetSet::kSlots)
        return;
    const QString key = LivePresetSet::presetVideoKey(slot);
    const auto& preset = presets_.presetVideos[slot];
    LiveStudioState& state = screen_->state();
    // Goes through both orientations, not only the one being shown, so that the same preset does
    // not play different files in the two.
    for (LiveScenes* list : {&state.book.landscape, &state.book.portrait}) {
        for (LiveScene& scene : list->scenes) {
            for (auto& box : scene.windows) {
                if (!box || box->presetVideo != key)
                    continue;
                if (!preset) {
                    // The box keeps its last file but no longer follows the slot.
                    box->presetVideo.reset();
                    continue;
                }
                // Only file, clips and loop follow the slot. The box's other settings, such as its
                // sound switch, are its own and stay.
                box->path = preset->path;
                box->clips = preset->clips;
                box->loop = preset->loop;
            }
        }
    }
    emit screen_->studioChanged();
    screen_->saveScenes();
    audioDeskFire(screen_->pushActiveScene());
}

void LiveAudioDesk::placeIntoBox(const QString& sceneId, int box, LiveSource source)
{
    // The scene is looked up again by id because it may have been deleted or have lost boxes while
    // the user was choosing; then the source is dropped. screen_ is not tested here, so the caller
    // must have done it.
    LiveScene* scene = audioDeskSceneById(screen_->state(), sceneId);
    if (!scene || box < 0 || box >= int(scene->windows.size()))
        return;
    // Replaces the whole box, including the sound and monitor switches of the source that was
    // there.
    scene->windows[box] = std::move(source);
    emit screen_->studioChanged();
    screen_->saveScenes();
    audioDeskFire(screen_->pushActiveScene());
}
