#pragma once
// The shared master switch of the live hotkeys: off at start; the live studio sets it from
// its stored settings, the teleprompter reads it, follows it and sets it.

#include <QObject>

class LiveHotkeysOn : public QObject {
    Q_OBJECT
public:
    static LiveHotkeysOn& instance();
    static bool value() { return instance()._on; }
    static void set(bool on);

signals:
    void changed(bool on);

private:
    LiveHotkeysOn() = default;
    bool _on = false;
};
