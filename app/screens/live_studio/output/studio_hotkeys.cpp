/*
 * Turns key presses into studio actions. Keys arrive by two ways: the desk's key hook calls onKey,
 * and the desktop grab reports the microphone key from outside the window; desk actions from both
 * meet in runAction, while a scene's own key selects that scene directly. attach creates the
 * object, installs the hook and starts load, which fills config_. The on/off switch is shared
 * through LiveHotkeysOn, so a change of it comes back through followSwitch, which stores and grabs
 * again. After close the object ignores keys and switch changes for good.
 */
#include "app/screens/live_studio/output/studio_hotkeys.h"

#include "app/screens/live_studio/base/studio_desk.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/audio/live_audio_desk.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/services/live/desktop_key_grab.h"
#include "app/services/live/live_hotkeys_on.h"
#include "app/services/live/live_stream_service.h"
#include "app/services/settings_service.h"
#include "app/screens/page_slot_screen.h"
#include "app/widgets/navigator.h"

#include <qcoro/qcorotask.h>

#include <QKeyEvent>
#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcStudioKeys, "tarnwick.live.hotkeys")

StudioHotkeys::PageFactory& hotkeysPageFactory()
{
    static StudioHotkeys::PageFactory factory;
    return factory;
}

// QCoro tasks start running at once, so dropping the handle here leaves the coroutine to finish by
// itself; nobody waits for it.
void fireHotkeyTask(QCoro::Task<void>&& task)
{
    auto started = std::move(task);
    Q_UNUSED(started);
}

} // namespace

StudioHotkeys::StudioHotkeys(LiveStudio* screen)
    : QObject(screen)
    , screen_(screen)
    , desktop_(new DesktopKeyGrab(this))
{
    setObjectName(QStringLiteral("studioHotkeys"));
    connect(desktop_, &DesktopKeyGrab::pressed, this, [this] { runAction(LiveHotkeyAction::micToggle); });
    connect(&LiveHotkeysOn::instance(), &LiveHotkeysOn::changed, this, &StudioHotkeys::followSwitch);
}

void StudioHotkeys::setPageFactory(PageFactory factory)
{
    hotkeysPageFactory() = std::move(factory);
}

QCoro::Task<void> StudioHotkeys::openPage()
{
    Navigator* nav = screen_ ? Navigator::of(screen_) : nullptr;
    if (!nav || closed_)
        co_return;
    // Pointers to the studio's own scenes, not copies, so a key edited on the page is already in
    // the scene book when `changed` runs.
    std::vector<LiveScene*> scenes;
    for (LiveScene& scene : screen_->state().scenes().scenes)
        scenes.push_back(&scene);
    QPointer<StudioHotkeys> self(this);
    auto changed = [self] {
        if (!self || !self->screen_)
            return;
        // The page has edited config_ in place, so this assigns it to itself; the call is made for
        // storing and for grabbing a changed microphone key.
        self->setConfig(self->config_);
        self->screen_->saveScenes();
    };
    QWidget* page = hotkeysPageFactory()
                        ? hotkeysPageFactory()(config_, std::move(scenes), changed)
                        : new PageSlotScreen(tr("Hotkeys"), QStringLiteral("liveHotkeysScreen"),
                                             tr("Keys for the next and previous scene, the microphone, the camera "
                                                "and each scene."));
    auto showing = nav->pushForResult(page);
    co_await showing;
    if (self && self->screen_ && self->screen_->deskFrame())
        self->screen_->deskFrame()->requestBuild();
}

StudioHotkeys* StudioHotkeys::of(const LiveStudio* screen)
{
    return screen ? screen->findChild<StudioHotkeys*>(QStringLiteral("studioHotkeys"), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

StudioHotkeys* StudioHotkeys::attach(LiveStudio* screen)
{
    if (!screen)
        return nullptr;
    if (StudioHotkeys* existing = of(screen))
        return existing;
    auto* keys = new StudioHotkeys(screen);
    QPointer<StudioHotkeys> self(keys);
    screen->hooks().desk.studioKey = [self](QKeyEvent* event) { return self && event && self->onKey(*event); };
    fireHotkeyTask(keys->load());
    return keys;
}

QCoro::Task<void> StudioHotkeys::load()
{
    auto alive = alive_;
    auto reading = SettingsService::getLiveHotkeys();
    const std::optional<QString> text = co_await reading;
    if (!*alive || closed_)
        co_return;
    config_ = LiveHotkeysConfig::decode(text.value_or(QString()));
    loaded_ = true;
    // config_ is filled before the switch is set, so followSwitch finds no difference and does not
    // write back what was just read.
    if (LiveHotkeysOn::value() == config_.enabled)
        regrab();
    else
        LiveHotkeysOn::set(config_.enabled);   // followSwitch grabs
}

void StudioHotkeys::setConfig(const LiveHotkeysConfig& config)
{
    config_ = config;
    store();
    if (LiveHotkeysOn::value() != config_.enabled)
        LiveHotkeysOn::set(config_.enabled);
    else
        regrab();
}

void StudioHotkeys::setOn(bool on)
{
    LiveHotkeysOn::set(on);
}

void StudioHotkeys::followSwitch(bool on)
{
    if (closed_)
        return;
    // Until load has finished, config_ holds just defaults; storing it then would overwrite the
    // saved keys, hence the test of loaded_.
    const bool changed = config_.enabled != on;
    config_.enabled = on;
    // The stored value is what the studio read until the user changes it.
    if (loaded_ && changed)
        store();
    regrab();
}

void StudioHotkeys::store()
{
    fireHotkeyTask(SettingsService::setLiveHotkeys(config_.encode()));
}

void StudioHotkeys::regrab()
{
    const auto mic = config_.keys.find(LiveHotkeyAction::micToggle);
    if (closed_ || !LiveHotkeysOn::value() || mic == config_.keys.end()) {
        desktop_->release();
        return;
    }
    if (desktop_->grab(mic->second))
        return;
    // Wayland, no display, or another program holds the key: it still works in our window.
    static bool logged = false;   // once per run, not once per studio
    if (!logged)
        qCInfo(lcStudioKeys) << "the microphone key works only inside the studio window:" << mic->second.label()
                             << "could not be taken for the whole desktop";
    logged = true;
}

bool StudioHotkeys::desktopKeyTaken() const
{
    return desktop_->active();
}

void StudioHotkeys::close()
{
    closed_ = true;
    *alive_ = false;
    desktop_->release();
}

// Repeats of a held key are refused, or holding the microphone key would flip it on and off. Desk
// actions are looked up first, so a key given to both an action and a scene runs the action; among
// scenes with the same key the first in the list wins.
bool StudioHotkeys::onKey(const QKeyEvent& event)
{
    if (closed_ || !screen_ || !LiveHotkeysOn::value() || event.isAutoRepeat())
        return false;
    if (const std::optional<LiveHotkeyAction> action = config_.actionFor(event)) {
        runAction(*action);
        return true;
    }
    const LiveScenes& list = screen_->state().scenes();
    for (std::size_t i = 0; i < list.scenes.size(); ++i) {
        if (list.scenes[i].hotkey && list.scenes[i].hotkey->matches(event)) {
            fireHotkeyTask(screen_->selectScene(static_cast<int>(i)));
            return true;
        }
    }
    return false;
}

void StudioHotkeys::runAction(LiveHotkeyAction action)
{
    // Tested again here because the desktop grab calls in without passing onKey.
    if (closed_ || !screen_)
        return;
    switch (action) {
    case LiveHotkeyAction::nextScene:
        stepScene(1);
        break;
    case LiveHotkeyAction::prevScene:
        stepScene(-1);
        break;
    case LiveHotkeyAction::micToggle:
        toggleMic();
        break;
    case LiveHotkeyAction::cameraToggle:
        toggleCamera();
        break;
    }
}

void StudioHotkeys::stepScene(int delta)
{
    const LiveScenes& list = screen_->state().scenes();
    const int count = static_cast<int>(list.scenes.size());
    if (count == 0)
        return;
    // From the last scene on to the first, and from the first back to the last.
    const int from = list.active >= 0 && list.active < count ? list.active : 0;
    // C++ keeps the sign in a remainder, so count is added before the second one: with 4 scenes,
    // one back from 0 gives -1, then 3; one on from 3 gives 4, then 0. An active index outside the
    // list starts from 0.
    fireHotkeyTask(screen_->selectScene(((from + delta) % count + count) % count));
}

void StudioHotkeys::toggleMic()
{
    StudioHooks& h = screen_->hooks();
    // A hook takes over completely; without one the audio desk mutes, and with neither the key has
    // no effect.
    if (h.toggleMainMic) {
        h.toggleMainMic();
        return;
    }
    if (LiveAudioDesk* desk = LiveAudioDesk::of(screen_))
        desk->toggleMicMute();
}

void StudioHotkeys::toggleCamera()
{
    StudioHooks& h = screen_->hooks();
    LiveStudioState& s = screen_->state();
    if (h.toggleCamera) {
        h.toggleCamera();
    } else {
        s.cameraOn = !s.cameraOn;
        if (s.previewOn)
            fireHotkeyTask(LiveStreamService::setCameraEnabled(s.cameraOn));
    }
    // Read after either branch, so a hook has to flip s.cameraOn itself before it returns for the
    // text to match.
    screen_->toast(s.cameraOn ? tr("Camera on") : tr("Camera off"));
}
