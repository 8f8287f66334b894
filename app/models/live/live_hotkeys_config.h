#pragma once
// The studio's own hotkeys: four desk actions, each with at most one key, behind one
// master switch. Stored as the text of the setting "live_hotkeys".

#include "app/models/live/live_hotkey.h"

#include <QString>

#include <array>
#include <map>
#include <optional>
#include <string_view>

enum class LiveHotkeyAction { nextScene, prevScene, micToggle, cameraToggle };

namespace liveHotkeyAction {

// Every action, in the order the hotkeys page lists them and the settings store them.
inline constexpr std::array<LiveHotkeyAction, 4> kAll{LiveHotkeyAction::nextScene, LiveHotkeyAction::prevScene,
                                                      LiveHotkeyAction::micToggle, LiveHotkeyAction::cameraToggle};

// "nextScene", ...: the stored name.
std::string_view name(LiveHotkeyAction action);
// "Next scene", ...: the label the user reads.
QString label(LiveHotkeyAction action);
std::optional<LiveHotkeyAction> fromName(std::string_view name);

} // namespace liveHotkeyAction

class LiveHotkeysConfig {
public:
    bool enabled = false;
    // An action without a key has no entry; there are no default keys.
    std::map<LiveHotkeyAction, LiveHotkey> keys;

    // {"on": enabled, "keys": {action name: hotkey, ...}} with the actions in their order.
    QString encode() const;
    // Off with no keys for an empty or unreadable text; entries that are no hotkey are
    // left out, and only JSON true switches it on.
    static LiveHotkeysConfig decode(const QString& text);

    // The action whose key this is, if any.
    std::optional<LiveHotkeyAction> actionFor(const QKeyEvent& event) const;

    bool operator==(const LiveHotkeysConfig&) const = default;
};
