#pragma once
// The scene panels of one studio screen: it fills the desk's Scenes dock, portrait scene
// grid, Sources panel, scene inspector and guests panel, keeps them in step with each desk
// build, and owns the scene steps those panels start (frames and layouts, graphics
// switches, scene audio, the automatic switch), so a step that waits outlives the panel
// that started it.

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class LiveStudio;
class SceneAudio;
class SceneAutoSwitch;
class SceneFrames;
class ScenePresets;

class ScenePanels : public QObject {
    Q_OBJECT
public:
    // Installs the panels on the screen's hooks; the screen owns the result.
    static ScenePanels* install(LiveStudio& screen);
    static ScenePanels* of(LiveStudio& screen);
    ~ScenePanels() override;

    SceneFrames& frames() { return *frames_; }
    ScenePresets& presets() { return *presets_; }
    SceneAudio& audio() { return *audio_; }
    void openLayoutMaker(const QString& sceneId);

    // Asks every panel shown to bring itself up to date.
    void refreshPanels();

private:
    explicit ScenePanels(LiveStudio& screen);
    QWidget* fill(const QString& slot, QWidget* parent);

    LiveStudio& screen_;
    std::unique_ptr<SceneFrames> frames_;
    std::unique_ptr<ScenePresets> presets_;
    std::unique_ptr<SceneAudio> audio_;
    std::shared_ptr<SceneAutoSwitch> autoSwitch_;
};
