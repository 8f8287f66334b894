#pragma once
// The studio's hotkeys while the studio is open: the stored configuration (read when the
// studio opens, written whenever the master switch or a key changes), the keys of the
// four desk actions and of the scenes in the desk's key handler, and the microphone key
// also taken for the whole desktop while the switch is on, so the host can mute from
// any window.

#include "app/models/live/live_hotkeys_config.h"

#include <qcoro/qcorofwd.h>

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class DesktopKeyGrab;
class LiveScene;
class LiveStudio;
class QKeyEvent;

class StudioHotkeys : public QObject {
    Q_OBJECT
public:
    // The hotkeys page: it edits the configuration and the scenes' keys in place and calls
    // `changed` after every change. Until one is registered a placeholder page opens.
    using PageFactory =
        std::function<QWidget*(LiveHotkeysConfig& config, std::vector<LiveScene*> scenes, std::function<void()> changed)>;
    static void setPageFactory(PageFactory factory);

    static StudioHotkeys* attach(LiveStudio* screen);
    static StudioHotkeys* of(const LiveStudio* screen);

    // Reads "live_hotkeys" and sets the shared master switch from it.
    QCoro::Task<void> load();
    const LiveHotkeysConfig& config() const { return config_; }
    // A new configuration from the hotkeys page: stored, and the desktop key follows.
    void setConfig(const LiveHotkeysConfig& config);
    void setOn(bool on);

    // For the desk's key handler, after the desk's own keys: whether the key was taken.
    bool onKey(const QKeyEvent& event);
    void runAction(LiveHotkeyAction action);

    // Pushes the hotkeys page over the studio; its changes are stored with the scene book,
    // and the studio is built again when it closes.
    QCoro::Task<void> openPage();

    // Whether the microphone key is taken for the whole desktop now.
    bool desktopKeyTaken() const;
    // Gives every key back (the studio is closing).
    void close();

private:
    explicit StudioHotkeys(LiveStudio* screen);
    void followSwitch(bool on);
    void store();
    void regrab();
    void stepScene(int delta);
    void toggleMic();
    void toggleCamera();

    QPointer<LiveStudio> screen_;
    LiveHotkeysConfig config_;
    DesktopKeyGrab* desktop_ = nullptr;
    bool loaded_ = false;
    bool closed_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
