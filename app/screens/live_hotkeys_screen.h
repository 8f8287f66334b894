#pragma once
// "Hotkeys": the master switch, a key for each of the four desk actions and for each
// scene of the current orientation, edited in place on the desk's own objects.

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "app/models/live/live_hotkeys_config.h"

class LiveScene;
class LiveHotkeyField;
class QVBoxLayout;
class ZqSwitch;

// Who holds `key` already: the action's label in double quotes, or the word scene and
// the scene's name in double quotes; actions first. The action or scene being edited
// does not count.
std::optional<QString> liveHotkeyConflict(const LiveHotkeysConfig& config, const std::vector<LiveScene*>& scenes,
                                          const LiveHotkey& key, const LiveScene* exceptScene = nullptr,
                                          std::optional<LiveHotkeyAction> exceptAction = std::nullopt);

class LiveHotkeysScreen : public QWidget {
    Q_OBJECT
public:
    LiveHotkeysScreen(LiveHotkeysConfig& config, std::vector<LiveScene*> scenes, std::function<void()> onChanged,
                      QWidget* parent = nullptr);

    LiveHotkeyField* actionField(LiveHotkeyAction action) const;
    LiveHotkeyField* sceneField(const LiveScene* scene) const;
    ZqSwitch* masterSwitch() const { return master_; }

private:
    void changed();
    void refresh();

    LiveHotkeysConfig& config_;
    std::vector<LiveScene*> scenes_;
    std::function<void()> onChanged_;
    ZqSwitch* master_;
    std::vector<std::pair<LiveHotkeyAction, LiveHotkeyField*>> actionFields_;
    std::vector<std::pair<const LiveScene*, LiveHotkeyField*>> sceneFields_;
};
