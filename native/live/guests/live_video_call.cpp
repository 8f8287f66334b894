#include "live/guests/live_video_call.h"

#include <cstdio>

#include "live/guests/live_guest_source_win.h"

namespace tarnwicklive {

LiveVideoCall::LiveVideoCall() = default;

LiveVideoCall::~LiveVideoCall()
{
    release();
    worker_.stop();
}

void LiveVideoCall::init(const std::string& iceListJson)
{
    std::lock_guard lock(mutex_);
    iceList_ = iceListJson;
    armed_ = true;
    std::fprintf(stderr, "[LiveVC] call armed — the media engine starts with the first guest\n");
}

void LiveVideoCall::release()
{
    std::map<std::string, Guest> guests;
    {
        std::lock_guard lock(mutex_);
        guests.swap(guests_);
        tunnels_.clear();
        iceList_.clear();
        armed_ = false;
    }
    for (auto& [id, guest] : guests)
        guest.source->active.store(false);
}

bool LiveVideoCall::armed() const
{
    std::lock_guard lock(mutex_);
    return armed_;
}

std::shared_ptr<LiveGuestSourceWin> LiveVideoCall::addGuest(const std::string& guestId, const std::string& invite)
{
    if (guestId.empty())
        return nullptr;
    auto source = std::make_shared<LiveGuestSourceWin>(guestId);
    {
        std::lock_guard lock(mutex_);
        auto& guest = guests_[guestId];
        if (guest.source)
            guest.source->active.store(false);
        guest.source = source;
        guest.invite = invite;
    }
    std::fprintf(stderr, "[LiveVC] guest %s joined box %s%s\n", guestId.c_str(), invite.c_str(), "");
    return source;
}

void LiveVideoCall::removeGuest(const std::string& guestId)
{
    std::shared_ptr<LiveGuestSourceWin> source;
    {
        std::lock_guard lock(mutex_);
        auto it = guests_.find(guestId);
        if (it == guests_.end())
            return;
        source = std::move(it->second.source);
        guests_.erase(it);
        tunnels_.erase(guestId);
    }
    if (source)
        source->active.store(false);
}

std::shared_ptr<LiveGuestSourceWin> LiveVideoCall::findGuest(const std::string& guestId) const
{
    if (guestId.empty())
        return nullptr;
    std::lock_guard lock(mutex_);
    auto it = guests_.find(guestId);
    return it == guests_.end() ? nullptr : it->second.source;
}

std::vector<std::shared_ptr<LiveGuestSourceWin>> LiveVideoCall::guestShares() const
{
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<LiveGuestSourceWin>> out;
    for (const auto& [id, guest] : guests_)
        out.push_back(guest.source);
    return out;
}

bool LiveVideoCall::addTunnel(const std::string& guestId, int32_t port)
{
    if (guestId.empty() || port < 1 || port > 65535)
        return false;
    {
        std::lock_guard lock(mutex_);
        tunnels_[guestId] = Tunnel{port, false, {}};
    }
    std::fprintf(stderr, "[LiveVC] tunnel %s to local port %d\n", guestId.c_str(), port);
    return true;
}

bool LiveVideoCall::addPublicTunnel(const std::string& guestId, int32_t port, const std::string& iceListJson)
{
    if (guestId.empty() || port < 1 || port > 65535)
        return false;
    {
        std::lock_guard lock(mutex_);
        tunnels_[guestId] = Tunnel{port, true, iceListJson};
    }
    std::fprintf(stderr, "[LiveVC] tunnel %s to local port %d (public mode)\n", guestId.c_str(), port);
    return true;
}

int32_t LiveVideoCall::tunnelPort(const std::string& guestId) const
{
    std::lock_guard lock(mutex_);
    auto it = tunnels_.find(guestId);
    return it == tunnels_.end() ? 0 : it->second.port;
}

void LiveVideoCall::setPeerIce(const std::string& guestId, const std::string& iceListJson)
{
    if (guestId.empty())
        return;
    std::lock_guard lock(mutex_);
    auto it = guests_.find(guestId);
    if (it != guests_.end())
        it->second.iceList = iceListJson;
}

// Without a transport no offer is ever answered.
void LiveVideoCall::handleOfferAsync(const std::string&, const std::string&) {}
bool LiveVideoCall::takeAnswer(const std::string&, std::string&) { return false; }
std::string LiveVideoCall::handleOffer(const std::string&, const std::string&) { return {}; }
void LiveVideoCall::handleAnswer(const std::string&, const std::string&) {}
void LiveVideoCall::addCandidate(const std::string&, const std::string&, const std::string&, int32_t) {}
bool LiveVideoCall::sendCtrl(const std::string&, const std::string&) { return false; }

void LiveVideoCall::setMuted(const std::string& guestId, bool muted)
{
    std::lock_guard lock(mutex_);
    auto it = guests_.find(guestId);
    if (it != guests_.end())
        it->second.muted = muted;
}

void LiveVideoCall::setHostCam(bool on)
{
    std::lock_guard lock(mutex_);
    hostCam_ = on;
}

void LiveVideoCall::setTalkback(bool) {}
void LiveVideoCall::setMicToGuests(bool) {}

// No guest carries sound without a transport, so the guests' sound is never missing.
bool LiveVideoCall::audioAlive() const
{
    return true;
}

std::string LiveVideoCall::takeEvents()
{
    std::vector<std::string> events;
    {
        std::lock_guard lock(mutex_);
        events.swap(events_);
    }
    std::string out = "[";
    for (size_t i = 0; i < events.size(); ++i)
        out += (i ? "," : "") + events[i];
    return out + "]";
}

void LiveVideoCall::startHostFeed() {}

bool LiveVideoCall::wantsHostPicture() const
{
    return false;
}

void LiveVideoCall::sendHostPicture(const uint8_t*, int32_t, int32_t) {}
void LiveVideoCall::sendHostAudio(const float*, int32_t) {}

} // namespace tarnwicklive
