/*
 * Keeps one timer that moves the program from its current scene to the scene it names. The
 * installed hook calls apply(), which checks that the target exists and arms or clears the timer.
 * When the time is up, fire() looks at the program again before it selects the target. Both work
 * on armedFor_ and wait_, which are set and cleared together.
 */
#include "app/screens/live_studio/scenes/scene_auto_switch.h"

#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/base/studio_hooks.h"

#include <qcoro/qcorotask.h>

namespace {

// The index of the scene with that id in the list, or -1.
int autoSwitchTarget(const LiveScenes& list, const QString& id)
{
    for (std::size_t i = 0; i < list.scenes.size(); ++i)
        if (list.scenes[i].id == id)
            return static_cast<int>(i);
    return -1;
}

} // namespace

SceneAutoSwitch::SceneAutoSwitch(LiveStudio& screen) : screen_(screen) {}

void SceneAutoSwitch::install(LiveStudio& screen, const std::shared_ptr<SceneAutoSwitch>& autoSwitch)
{
    // The hook holds a weak pointer, so it does not keep the switch alive and does nothing once
    // the switch is gone.
    std::weak_ptr<SceneAutoSwitch> weak = autoSwitch;
    screen.hooks().applyAutoSwitch = [weak] {
        if (auto self = weak.lock())
            self->apply();
    };
}

void SceneAutoSwitch::apply()
{
    LiveStudioState& s = screen_.state();
    const LiveScene* program = s.activeScene();
    const bool switches = program && program->autoSwitchSec > 0 && program->autoSwitchTo
                          && *program->autoSwitchTo != program->id
                          && autoSwitchTarget(s.scenes(), *program->autoSwitchTo) >= 0;
    if (!switches) {
        armedFor_.clear();
        wait_.reset();
        return;
    }
    // Scene "a" with 10 seconds to "b" gives "a|10|b", so a new time or target restarts the wait.
    const QString key = program->id + QLatin1Char('|') + QString::number(program->autoSwitchSec) + QLatin1Char('|')
                        + *program->autoSwitchTo;
    if (key == armedFor_ && wait_)
        return;
    armedFor_ = key;
    wait_ = LivePollClock::every(program->autoSwitchSec * 1000, [this] { fire(); });
}

void SceneAutoSwitch::fire()
{
    // Once only: the switch is armed again by the push of the scene it switches to.
    const QString armed = armedFor_;
    wait_.reset();
    armedFor_.clear();
    LiveStudioState& s = screen_.state();
    const LiveScene* program = s.activeScene();
    // The program may have changed since arming. The separator keeps id "a1" from matching a wait
    // armed for "a12".
    if (!program || !program->autoSwitchTo || !armed.startsWith(program->id + QLatin1Char('|')))
        return;
    const int target = autoSwitchTarget(s.scenes(), *program->autoSwitchTo);
    if (target < 0)
        return;
    auto switching = screen_.selectScene(target);
    Q_UNUSED(switching);
}
