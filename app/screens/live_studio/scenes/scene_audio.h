#pragma once
// The audio of a scene as the scene panel edits it: the scene's own files, the "Pick
// audio" sheet, the removal of an entry, and where a preset channel row leads ("calls" to
// the guests, microphones and preset files to their panel, or to filling an empty slot).

#include <QString>

#include <functional>
#include <optional>

class LiveStudio;
class QWidget;

class SceneAudio {
public:
    explicit SceneAudio(LiveStudio& screen) : screen_(screen) {}

    // Where a preset key leads: a side tab, the audio source panel on a key, or the pick
    // of an empty preset slot; nothing for an unknown key.
    struct Route {
        std::optional<QString> sideTab;
        std::optional<QString> audioKey;
        std::optional<QString> pickSlot;
        bool operator==(const Route&) const = default;
    };
    // `filled` answers whether the slot of "mic2".."mic4" / "audio1".."audio3" holds something.
    static Route presetRoute(const QString& key, const std::function<bool(const QString&)>& filled);
    void openPresetAudio(const QString& key);

    // The "Pick audio" sheet: "Pick audio file" and "Pick audio from video". `done` runs
    // with the trimmed path while the studio is open and the path is not blank.
    void pickLiveAudio(QWidget* context, std::function<void(QString)> done);
    // Adds a picked audio file to the scene's own audio.
    void addOwnAudio(const QString& sceneId, QWidget* context);
    void addOwnAudioPath(const QString& sceneId, const QString& path);
    void removeSceneAudio(const QString& sceneId, const QString& audioId);

private:
    LiveStudio& screen_;
};
