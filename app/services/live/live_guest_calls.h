#pragma once
// What the live studio asks of the video call for its guest boxes and cards: whether the
// call has a room, the box sizes it hands to the guests, links, mute and reconnect. These
// go to the running call (`VideoCallService`) unless another backend is plugged in with
// `install` (the studio's tests do); the slots themselves are always read from the call.

#include <qcoro/qcorofwd.h>

#include <QString>

#include <functional>
#include <optional>

class LiveGuestCalls {
public:
    struct Backend {
        std::function<bool()> hasRoom;
        std::function<void(const QString& slot, int w, int h)> pushGuestBox;
        std::function<void()> forgetGuestBoxes;
        // Null on success, else the sentence to show.
        std::function<QCoro::Task<std::optional<QString>>(QString slot)> createLink;
        std::function<void(const QString& slot, bool muted)> setMuted;
        std::function<void(const QString& slot)> refreshGuest;
    };

    // An empty backend puts the running call back.
    static void install(Backend backend);

    static bool hasRoom();
    static void pushGuestBox(const QString& slot, int w, int h);
    static void forgetGuestBoxes();
    static QCoro::Task<std::optional<QString>> createLink(QString slot);
    static void setMuted(const QString& slot, bool muted);
    static void refreshGuest(const QString& slot);

private:
    static Backend& backend();
};
