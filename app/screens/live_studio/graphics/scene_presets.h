#pragma once
// The preset graphics switches of the scene panel: each graphic ("logo", "scroll0",
// "scroll1", "clock", "overlay", "ads") has a master switch of the channel graphics and a
// switch per scene. Turning a graphic on for one scene while its master is off keeps the
// other scenes as they looked: they get it switched off before the master goes on.

#include <QString>

class LiveScene;
class LiveStudio;

class ScenePresets {
public:
    explicit ScenePresets(LiveStudio& screen) : screen_(screen) {}

    bool masterOn(const QString& key) const;
    bool ready(const QString& key) const;
    // Whether the scene shows the graphic (its own switch).
    static bool sceneOn(const LiveScene& scene, const QString& key);
    void setMaster(const QString& key, bool on);
    void setScene(const QString& sceneId, const QString& key, bool on);

private:
    static void setSwitch(LiveScene& scene, const QString& key, bool on);

    LiveStudio& screen_;
};
