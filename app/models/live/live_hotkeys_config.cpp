/*
 * Turns the desk's hotkey settings into stored JSON text and back, and finds the action a key
 * press belongs to. The names tie the two directions together: encode writes each key under its
 * action's name and decode looks up the same names, so a renamed action loses its stored key. The
 * loops go over kAll, so an action missing from that list is neither stored, read nor matched.
 */
#include "app/models/live/live_hotkeys_config.h"

#include "app/utils/json_reader.h"

#include <QCoreApplication>

namespace liveHotkeyAction {

std::string_view name(LiveHotkeyAction action)
{
    // There is no default label, so a compiler can warn when a new action has no case here. The
    // empty result below is for a value outside the enum.
    switch (action) {
    case LiveHotkeyAction::nextScene:
        return "nextScene";
    case LiveHotkeyAction::prevScene:
        return "prevScene";
    case LiveHotkeyAction::micToggle:
        return "micToggle";
    case LiveHotkeyAction::cameraToggle:
        return "cameraToggle";
    }
    return {};
}

QString label(LiveHotkeyAction action)
{
    switch (action) {
    case LiveHotkeyAction::nextScene:
        return QCoreApplication::translate("LiveHotkeys", "Next scene");
    case LiveHotkeyAction::prevScene:
        return QCoreApplication::translate("LiveHotkeys", "Previous scene");
    case LiveHotkeyAction::micToggle:
        return QCoreApplication::translate("LiveHotkeys", "Mic on / off");
    case LiveHotkeyAction::cameraToggle:
        return QCoreApplication::translate("LiveHotkeys", "Camera on / off");
    }
    return {};
}

std::optional<LiveHotkeyAction> fromName(std::string_view text)
{
    // Searches through name() instead of keeping a second table, so the two directions cannot
    // drift apart. The comparison is case-sensitive.
    for (LiveHotkeyAction action : kAll)
        if (name(action) == text)
            return action;
    return std::nullopt;
}

} // namespace liveHotkeyAction

QString LiveHotkeysConfig::encode() const
{
    Json doc = Json::object();
    doc["on"] = enabled;
    Json keyMap = Json::object();
    for (LiveHotkeyAction action : liveHotkeyAction::kAll)
        if (auto it = keys.find(action); it != keys.end())
            keyMap[std::string(liveHotkeyAction::name(action))] = it->second.toJson();
    doc["keys"] = std::move(keyMap);
    return QString::fromStdString(doc.dump());
}

LiveHotkeysConfig LiveHotkeysConfig::decode(const QString& text)
{
    LiveHotkeysConfig config;
    if (text.trimmed().isEmpty())
        return config;
    const std::optional<Json> doc = readJson(text.toUtf8(), kJsonMessageCap);
    if (!doc || !doc->is_object())
        return config;
    const Json::const_iterator on = doc->find("on");
    // The switch is read before the keys, so a text with a missing or malformed keys member still
    // keeps its on state.
    config.enabled = on != doc->end() && on->is_boolean() && on->get<bool>();
    const Json::const_iterator keyMap = doc->find("keys");
    if (keyMap == doc->end() || !keyMap->is_object())
        return config;
    for (LiveHotkeyAction action : liveHotkeyAction::kAll) {
        const Json::const_iterator entry = keyMap->find(std::string(liveHotkeyAction::name(action)));
        if (entry == keyMap->end())
            continue;
        // A malformed hotkey costs only its own action; the loop goes on with the rest.
        if (std::optional<LiveHotkey> hotkey = LiveHotkey::fromJson(*entry))
            config.keys.emplace(action, *hotkey);
    }
    return config;
}

std::optional<LiveHotkeyAction> LiveHotkeysConfig::actionFor(const QKeyEvent& event) const
{
    // When two actions share a key, the earlier one in kAll wins, for example nextScene over
    // micToggle. The enabled switch is not looked at here, so an action is returned even while it
    // is off.
    for (LiveHotkeyAction action : liveHotkeyAction::kAll)
        if (auto it = keys.find(action); it != keys.end() && it->second.matches(event))
            return action;
    return std::nullopt;
}
