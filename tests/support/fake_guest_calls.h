#pragma once
// The studio's side of the video call without a server: a room that a test opens or
// closes, the guest box sizes handed over (and, like the call, sent only when a slot's
// size changed since the last one or since the sizes were forgotten), scripted link
// answers, and the mute and reconnect requests. The slots themselves stay in the real
// call's lists, which a test fills.

#include <QString>

#include <qcoro/qcorotask.h>

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "app/services/live/live_guest_calls.h"
#include "app/services/video_call_service.h"

namespace testsupport {

class FakeGuestCalls {
public:
    struct Box {
        QString slot;
        int w = 0;
        int h = 0;
        bool operator==(const Box&) const = default;
    };

    FakeGuestCalls()
    {
        LiveGuestCalls::Backend b;
        b.hasRoom = [this] { return room; };
        b.pushGuestBox = [this](const QString& slot, int w, int h) {
            asked.push_back({slot, w, h});
            auto& last = remembered[slot];
            if (last == std::make_pair(w, h))
                return;
            last = {w, h};
            sent.push_back({slot, w, h});
        };
        b.forgetGuestBoxes = [this] {
            ++forgets;
            remembered.clear();
        };
        b.createLink = [this](QString slot) -> QCoro::Task<std::optional<QString>> {
            linkAsks.push_back(slot);
            if (const auto it = linkErrors.find(slot); it != linkErrors.end())
                co_return it->second;
            if (VcGuest* g = VideoCallService::instance().guestBySlot(slot)) {
                g->inviteId = QStringLiteral("inv-") + slot;
                g->link = QStringLiteral("https://call.example.test/j/") + slot;
            }
            co_return std::nullopt;
        };
        b.setMuted = [this](const QString& slot, bool on) { muted.emplace_back(slot, on); };
        b.refreshGuest = [this](const QString& slot) { refreshed.push_back(slot); };
        LiveGuestCalls::install(std::move(b));
    }
    ~FakeGuestCalls() { LiveGuestCalls::install({}); }
    FakeGuestCalls(const FakeGuestCalls&) = delete;
    FakeGuestCalls& operator=(const FakeGuestCalls&) = delete;

    bool room = true;
    std::vector<Box> asked;
    std::vector<Box> sent;
    int forgets = 0;
    std::map<QString, std::pair<int, int>> remembered;
    std::map<QString, QString> linkErrors;
    std::vector<QString> linkAsks;
    std::vector<std::pair<QString, bool>> muted;
    std::vector<QString> refreshed;
};

} // namespace testsupport
