#pragma once
// One assigned key: shows it, captures a new one (refusing a key already in use with
// the name of its user) and removes it.

#include <qcoro/qcorofwd.h>

#include <QWidget>

#include <functional>
#include <optional>

#include "app/models/live/live_hotkey.h"

class QPushButton;
class QToolButton;

class LiveHotkeyField : public QWidget {
    Q_OBJECT
public:
    using OnChanged = std::function<void(std::optional<LiveHotkey>)>;
    // A description of the key's current user, or nothing when the key is free.
    using ConflictOf = std::function<std::optional<QString>(const LiveHotkey&)>;

    LiveHotkeyField(std::optional<LiveHotkey> hotkey, OnChanged onChanged, ConflictOf conflictOf,
                    QWidget* parent = nullptr);

    QCoro::Task<void> capture();
    void setHotkey(std::optional<LiveHotkey> hotkey);
    const std::optional<LiveHotkey>& hotkey() const { return hotkey_; }
    QPushButton* box() const { return box_; }
    QToolButton* removeButton() const { return remove_; }

private:
    void redraw();

    std::optional<LiveHotkey> hotkey_;
    OnChanged onChanged_;
    ConflictOf conflictOf_;
    QPushButton* box_;
    QToolButton* remove_;
};
