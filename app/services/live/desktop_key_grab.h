#pragma once
// One key combination taken for the whole desktop, so it works while another program
// has the focus. A thread of its own owns the X connection and the grab; each press
// reaches `pressed` on the thread that owns this object. Without an X display (a
// Wayland session, no display at all) or when another program holds the combination,
// `grab` answers false and nothing is taken; the key still works inside our window.

#include "app/models/live/live_hotkey.h"

#include <QObject>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

class DesktopKeyGrab : public QObject {
    Q_OBJECT
public:
    explicit DesktopKeyGrab(QObject* parent = nullptr);
    ~DesktopKeyGrab() override;

    // Replaces the grab by one of this key; false when it could not be taken.
    bool grab(const LiveHotkey& key);
    // Gives the key back to the desktop; waits for the grab's thread to end.
    void release();
    bool active() const { return thread_.joinable(); }

    // The X keysyms of a toolkit key (letters in lower case); empty when it has none.
    static std::vector<std::uint32_t> keysymsFor(int qtKey);

signals:
    void pressed();

private:
    void watch(void* keys);

    std::thread thread_;
    int wakeFd_ = -1;
};
