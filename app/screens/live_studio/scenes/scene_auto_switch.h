#pragma once
// A scene's automatic switch: once a scene that names another (`autoSwitchTo`) and a
// time (`autoSwitchSec`) is on the program, the studio puts that other scene on the
// program by itself after that many seconds, unless the program changed meanwhile.

#include "app/services/live/live_poll_clock.h"

#include <QString>

#include <memory>

class LiveStudio;

class SceneAutoSwitch {
public:
    explicit SceneAutoSwitch(LiveStudio& screen);

    // Fills the studio's automatic-switch step with this switch.
    static void install(LiveStudio& screen, const std::shared_ptr<SceneAutoSwitch>& autoSwitch);

    // Run after every push of the program scene: arms the switch for the program scene
    // (a push of the same scene keeps the time already running), or disarms it.
    void apply();

private:
    void fire();

    LiveStudio& screen_;
    // What the running wait is for: the program scene, its time and its target.
    QString armedFor_;
    std::unique_ptr<LivePollClock::Ticker> wait_;
};
