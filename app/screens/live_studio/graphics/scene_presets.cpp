/*
 * Reads and changes the graphics switches through the studio's hooks and its scene list.
 * setScene() does the main work: it changes the scene's switch, raises the master if needed,
 * saves, and then has the engine, the desk and the canvas follow. The "ads" key has a flag of its
 * own in the scene, while the other keys are listed in presetOff when they are off.
 */
#include "app/screens/live_studio/graphics/scene_presets.h"

#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/services/live/live_stream_service.h"

#include <qcoro/qcorotask.h>

bool ScenePresets::masterOn(const QString& key) const
{
    const auto& hook = screen_.hooks().scenes.masterOn;
    static const QStringList keys = {QStringLiteral("logo"), QStringLiteral("scroll0"), QStringLiteral("scroll1"),
                                     QStringLiteral("clock"), QStringLiteral("overlay"), QStringLiteral("ads")};
    // An unknown key or an unset hook counts as off.
    return keys.contains(key) && hook && hook(key);
}

bool ScenePresets::ready(const QString& key) const
{
    const auto& hook = screen_.hooks().scenes.ready;
    if (key == QLatin1String("logo") || key == QLatin1String("overlay") || key == QLatin1String("ads"))
        return hook && hook(key);
    // The remaining graphics need no preparation, so they are ready without asking the hook.
    return true;
}

bool ScenePresets::sceneOn(const LiveScene& scene, const QString& key)
{
    if (key == QLatin1String("ads"))
        return !scene.adsOff;
    return !scene.presetOff.contains(key);
}

void ScenePresets::setSwitch(LiveScene& scene, const QString& key, bool on)
{
    if (key == QLatin1String("ads")) {
        scene.adsOff = !on;
        return;
    }
    // Removing first keeps the key from being listed twice when it is switched off again.
    scene.presetOff.removeAll(key);
    if (!on)
        scene.presetOff.append(key);
}

void ScenePresets::setMaster(const QString& key, bool on)
{
    if (const auto& hook = screen_.hooks().scenes.setMaster)
        hook(key, on);
}

void ScenePresets::setScene(const QString& sceneId, const QString& key, bool on)
{
    LiveScenes& list = screen_.state().scenes();
    LiveScene* target = screen_.state().sceneById(sceneId);
    if (!target)
        return;
    setSwitch(*target, key, on);
    if (on && !masterOn(key)) {
        // With scenes A, B and C and the clock's master off, turning it on for B marks it off in A
        // and C. This comes before the master goes on, or the clock would appear in all three.
        for (LiveScene& s : list.scenes)
            if (s.id != sceneId)
                setSwitch(s, key, false);
        setMaster(key, true);
    }
    // A state update: the open panels of the graphic follow the scene's switch.
    emit screen_.studioChanged();
    // One save covers the chosen scene and the others changed above.
    screen_.saveScenes();
    // Ads travel inside the scene's engine map, so they need a scene push; the other graphics only
    // have their gates applied again.
    if (key == QLatin1String("ads")) {
        auto pushing = screen_.pushActiveScene();
        Q_UNUSED(pushing);
    } else if (const auto& gates = screen_.hooks().scenes.reapplyPresetGates) {
        gates();
    } else {
        auto gating = LiveStreamService::reapplyPresetGates();
        Q_UNUSED(gating);
    }
    if (const auto& refresh = screen_.hooks().desk.presetRefresh)
        refresh();
    // The canvas builds a graphic's frame only where the scene lets it show: built again
    // now, or the stage keeps the frames of the switch before.
    emit screen_.studioChanged();
}
