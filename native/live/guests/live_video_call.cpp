#include "live/guests/live_video_call.h"

#include <cstdio>
#include <utility>

#include "live/engine/live_status_text.h"
#include "live/guests/live_guest_source_win.h"
#include "live/sources/live_clock.h"

namespace tarnwicklive {

namespace {

constexpr std::size_t kEventsBeforeTrim = 200;
constexpr std::size_t kEventsTrimmed = 100;
constexpr int64_t kHostPictureEveryMs = 65; // about 15 host pictures a second

} // namespace

LiveVideoCall::LiveVideoCall()
    : factory_(&createLiveWebrtcTransport), clock_(&nowMs), sync_(std::make_unique<LiveSync>(clock_))
{
}

// Release first, then let every task run (the transport's stop among them) before the
// queue's worker is joined.
LiveVideoCall::~LiveVideoCall()
{
    release();
    queue_.waitIdle();
    queue_.stop();
}

void LiveVideoCall::setTransportFactory(LiveTransportFactory factory)
{
    std::lock_guard lock(stateLock_);
    factory_ = std::move(factory);
}

void LiveVideoCall::setClock(Clock clock)
{
    std::lock_guard lock(stateLock_);
    clock_ = clock ? std::move(clock) : Clock(&nowMs);
    sync_ = std::make_unique<LiveSync>(clock_);
}

void LiveVideoCall::post(std::function<void()> task)
{
    queue_.post(std::move(task));
}

std::shared_ptr<ILiveWebrtcTransport> LiveVideoCall::currentTransport() const
{
    std::lock_guard lock(stateLock_);
    return transport_;
}

std::shared_ptr<LiveGuestSourceWin> LiveVideoCall::shareOf(const std::string& guestId) const
{
    std::lock_guard lock(stateLock_);
    auto it = guests_.find(guestId);
    return it == guests_.end() ? nullptr : it->second;
}

LiveTransportCallbacks LiveVideoCall::makeCallbacks()
{
    LiveTransportCallbacks c;
    c.onPicture = [this](const std::string& guest, const uint8_t* rgba, int32_t w, int32_t h) {
        if (auto share = shareOf(guest))
            share->pushPicture(rgba, w, h);
    };
    c.onSound = [this](const std::string& guest, const float* samples, int32_t frames, int32_t rate, int32_t ch) {
        if (auto share = shareOf(guest))
            share->pushSound(samples, frames, rate, ch);
    };
    c.onState = [this](const std::string& guest, const std::string& state) { onPeerState(guest, state); };
    c.onControl = [this](const std::string& guest, const std::string& text) { onCtrl(guest, text); };
    c.onCandidate = [this](const std::string& guest, const std::string& candidate, const std::string& mid,
                           int32_t index) { onCandidate(guest, candidate, mid, index); };
    c.onVideoSize = [this](const std::string& guest, int32_t w, int32_t h) { onVideoSize(guest, w, h); };
    c.onAvSample = [this](const std::string& guest, const LiveAvSample& sample) {
        if (auto share = shareOf(guest))
            sync_->onSample(guest, sample, *share);
    };
    return c;
}

std::shared_ptr<ILiveWebrtcTransport> LiveVideoCall::ensureTransport()
{
    {
        std::lock_guard lock(stateLock_);
        if (transport_ || !armed_)
            return transport_;
    }
    std::lock_guard start(startLock_);
    std::string ice;
    LiveTransportFactory factory;
    {
        std::lock_guard lock(stateLock_);
        if (transport_ || !armed_)
            return transport_;
        ice = iceList_;
        factory = factory_;
    }
    std::unique_ptr<ILiveWebrtcTransport> made = factory ? factory() : nullptr;
    if (!made) {
        std::fprintf(stderr, "[LiveVC] no call transport in this build — guests will not connect\n");
        return nullptr;
    }
    bool started = false;
    {
        const LiveTransportCallbacks callbacks = makeCallbacks();
        started = made->start(ice, callbacks);
    }
    if (!started) {
        std::fprintf(stderr, "[LiveVC] call transport failed to start\n");
        return nullptr;
    }
    {
        std::lock_guard lock(stateLock_);
        if (armed_) {
            transport_ = std::shared_ptr<ILiveWebrtcTransport>(std::move(made));
            transport_->setTalkback(talkback_);
            transport_->setHostPicture(hostPicture_);
            transport_->setMicToGuests(micToGuests_);
            std::fprintf(stderr, "[LiveVC] call transport ready\n");
            return transport_;
        }
    }
    std::fprintf(stderr, "[LiveVC] the call closed while the media engine was starting — dropping it\n");
    made->stop();
    return nullptr;
}

void LiveVideoCall::init(const std::string& iceListJson)
{
    std::shared_ptr<ILiveWebrtcTransport> transport;
    {
        std::lock_guard lock(stateLock_);
        iceList_ = iceListJson;
        armed_ = true;
        transport = transport_;
    }
    if (transport) {
        transport->setIceServers(iceListJson);
        std::fprintf(stderr, "[LiveVC] call already up — ICE list updated for new guests\n");
    } else {
        std::fprintf(stderr, "[LiveVC] call armed — the media engine starts with the first guest\n");
    }
}

void LiveVideoCall::release()
{
    std::shared_ptr<ILiveWebrtcTransport> transport;
    std::map<std::string, std::shared_ptr<LiveGuestSourceWin>> guests;
    {
        std::lock_guard lock(stateLock_);
        transport = std::move(transport_);
        transport_.reset();
        guests.swap(guests_);
        events_.clear();
        armed_ = false;
        iceList_.clear();
    }
    if (transport)
        post([transport] { transport->stop(); });
}

bool LiveVideoCall::armed() const
{
    std::lock_guard lock(stateLock_);
    return armed_;
}

std::shared_ptr<LiveGuestSourceWin> LiveVideoCall::addGuest(const std::string& guestId, const std::string& boxId)
{
    if (guestId.empty())
        return nullptr;
    const std::string box = boxId.empty() ? guestId : boxId;
    std::vector<std::string> displaced;
    std::shared_ptr<LiveGuestSourceWin> share;
    {
        std::lock_guard lock(stateLock_);
        if (auto it = guests_.find(guestId); it != guests_.end())
            return it->second;
        for (const auto& [id, source] : guests_)
            if (source->boxId() == box)
                displaced.push_back(id);
        for (const std::string& id : displaced)
            guests_.erase(id);
        share = std::make_shared<LiveGuestSourceWin>(guestId, box, clock_);
        guests_[guestId] = share;
    }
    for (const std::string& id : displaced)
        sync_->forget(id);
    post([this, guestId, displaced] {
        auto transport = ensureTransport();
        if (!transport) {
            std::fprintf(stderr, "[LiveVC] guest %s has a box but no call transport — nothing will connect\n",
                         guestId.c_str());
            return;
        }
        for (const std::string& id : displaced)
            transport->closePeer(id);
        transport->addPeer(guestId);
    });
    std::fprintf(stderr, "[LiveVC] guest %s joined box %s%s\n", guestId.c_str(), box.c_str(),
                 displaced.empty() ? "" : " (replacing the previous peer)");
    return share;
}

void LiveVideoCall::removeGuest(const std::string& guestId)
{
    std::shared_ptr<LiveGuestSourceWin> share;
    {
        std::lock_guard lock(stateLock_);
        if (auto it = guests_.find(guestId); it != guests_.end()) {
            share = std::move(it->second);
            guests_.erase(it);
        }
    }
    sync_->forget(guestId);
    // Also for ids not in the table: tunnel guests have a peer but no share.
    post([this, guestId] {
        if (auto transport = currentTransport())
            transport->closePeer(guestId);
    });
}

void LiveVideoCall::addTunnel(const std::string& guestId, int32_t port)
{
    // A port past 65535 would wrap to another local server.
    if (guestId.empty() || port <= 0 || port > 65535)
        return;
    post([this, guestId, port] {
        auto transport = ensureTransport();
        if (!transport) {
            std::fprintf(stderr, "[LiveVC] tunnel %s: no call transport — the page cannot connect\n", guestId.c_str());
            return;
        }
        transport->addTunnel(guestId, port);
        transport->addPeer(guestId);
    });
    std::fprintf(stderr, "[LiveVC] tunnel %s to local port %d\n", guestId.c_str(), port);
}

void LiveVideoCall::addPublicTunnel(const std::string& guestId, int32_t port, const std::string& iceListJson)
{
    // A port past 65535 would wrap to another local server.
    if (guestId.empty() || port <= 0 || port > 65535)
        return;
    post([this, guestId, port, iceListJson] {
        auto transport = ensureTransport();
        if (!transport) {
            std::fprintf(stderr, "[LiveVC] tunnel %s: no call transport — the page cannot connect\n", guestId.c_str());
            return;
        }
        transport->addPublicTunnel(guestId, port, iceListJson);
        transport->addPeer(guestId);
    });
    std::fprintf(stderr, "[LiveVC] tunnel %s to local port %d (public mode)\n", guestId.c_str(), port);
}

void LiveVideoCall::setPeerIce(const std::string& guestId, const std::string& iceListJson)
{
    if (guestId.empty())
        return;
    post([this, guestId, iceListJson] {
        if (auto transport = ensureTransport())
            transport->setPeerIce(guestId, iceListJson);
    });
}

std::string LiveVideoCall::handleOffer(const std::string& guestId, const std::string& sdp)
{
    if (guestId.empty())
        return {};
    auto transport = ensureTransport();
    return transport ? transport->handleOffer(guestId, sdp) : std::string();
}

void LiveVideoCall::handleOfferOnQueue(const std::string& guestId, const std::string& sdp,
                                       std::function<void(std::string)> done)
{
    post([this, guestId, sdp, done = std::move(done)] {
        std::string answer = handleOffer(guestId, sdp);
        if (done)
            done(std::move(answer));
    });
}

// No peer has an empty id: such an offer gets no answer and leaves none to take.
void LiveVideoCall::handleOfferAsync(const std::string& guestId, const std::string& sdp)
{
    if (guestId.empty())
        return;
    {
        // An older answer must never be taken for this offer.
        std::lock_guard lock(answersLock_);
        answers_.erase(guestId);
    }
    post([this, guestId, sdp] {
        std::string answer = handleOffer(guestId, sdp);
        std::lock_guard lock(answersLock_);
        answers_[guestId] = std::move(answer);
    });
}

bool LiveVideoCall::takeAnswer(const std::string& guestId, std::string& answer)
{
    std::lock_guard lock(answersLock_);
    auto it = answers_.find(guestId);
    if (it == answers_.end())
        return false;
    answer = std::move(it->second);
    answers_.erase(it);
    return true;
}

void LiveVideoCall::handleAnswer(const std::string& guestId, const std::string& sdp)
{
    if (auto transport = currentTransport())
        transport->handleAnswer(guestId, sdp);
}

void LiveVideoCall::addCandidate(const std::string& guestId, const std::string& candidate, const std::string& sdpMid,
                                 int32_t sdpMLineIndex)
{
    if (auto transport = currentTransport())
        transport->addCandidate(guestId, candidate, sdpMid, sdpMLineIndex);
}

bool LiveVideoCall::sendCtrl(const std::string& guestId, const std::string& text)
{
    auto transport = currentTransport();
    return transport && transport->sendCtrl(guestId, text);
}

void LiveVideoCall::setMuted(const std::string& guestId, bool muted)
{
    std::shared_ptr<ILiveWebrtcTransport> transport;
    {
        std::lock_guard lock(stateLock_);
        if (auto it = guests_.find(guestId); it != guests_.end())
            it->second->muted.store(muted);
        transport = transport_;
    }
    if (transport)
        transport->setMuted(guestId, muted);
}

void LiveVideoCall::setHostCam(bool on)
{
    std::lock_guard lock(stateLock_);
    hostPicture_ = on;
    if (transport_)
        transport_->setHostPicture(on);
}

void LiveVideoCall::setTalkback(bool on)
{
    std::lock_guard lock(stateLock_);
    talkback_ = on;
    if (transport_)
        transport_->setTalkback(on);
}

void LiveVideoCall::setMicToGuests(bool on)
{
    std::lock_guard lock(stateLock_);
    micToGuests_ = on;
    if (transport_)
        transport_->setMicToGuests(on);
}

bool LiveVideoCall::audioAlive() const
{
    std::lock_guard lock(stateLock_);
    for (const auto& [id, share] : guests_)
        if (share->soundSeen() && !share->soundAlive())
            return false;
    return true;
}

void LiveVideoCall::pushEvent(const std::string& guestId, const std::string& type, const std::string& data)
{
    std::string event = "{\"guest\":" + jsonQuote(guestId) + ",\"type\":" + jsonQuote(type) + ",\"data\":" + data + "}";
    std::lock_guard lock(stateLock_);
    // The application may stop polling: keep the newest events only.
    if (events_.size() > kEventsBeforeTrim)
        events_.erase(events_.begin(), events_.begin() + long(kEventsTrimmed));
    events_.push_back(std::move(event));
}

std::string LiveVideoCall::takeEvents()
{
    std::vector<std::string> events;
    {
        std::lock_guard lock(stateLock_);
        events.swap(events_);
    }
    std::string out = "[";
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (i)
            out += ',';
        out += events[i];
    }
    return out + "]";
}

// Texts come from guests: jsonQuote keeps them valid JSON (control bytes escaped,
// ill-formed UTF-8 as U+FFFD), so one guest's bytes never spoil the whole list.
void LiveVideoCall::onPeerState(const std::string& guestId, const std::string& state)
{
    // A link that only went quiet ("disconnected": a stalled network, a paused guest) may
    // come back by itself, and until then the boxes keep the guest's last picture, as for
    // any source that fails to deliver. A link that is over ("failed", "closed") is a guest
    // gone: the boxes drop the picture at once, on both engines, and show the guest again
    // with their next picture.
    if (state == "failed" || state == "closed")
        if (auto share = shareOf(guestId))
            share->hidePicture();
    pushEvent(guestId, "state", "{\"state\":" + jsonQuote(state) + "}");
}

void LiveVideoCall::onVideoSize(const std::string& guestId, int32_t width, int32_t height)
{
    pushEvent(guestId, "video", "{\"w\":" + std::to_string(width) + ",\"h\":" + std::to_string(height) + "}");
}

void LiveVideoCall::onCandidate(const std::string& guestId, const std::string& candidate, const std::string& sdpMid,
                                int32_t sdpMLineIndex)
{
    pushEvent(guestId, "candidate",
              "{\"candidate\":" + jsonQuote(candidate) + ",\"sdpMid\":" + jsonQuote(sdpMid) +
                  ",\"sdpMLineIndex\":" + std::to_string(sdpMLineIndex) + "}");
}

void LiveVideoCall::onCtrl(const std::string& guestId, const std::string& text)
{
    pushEvent(guestId, "ctrl", "{\"msg\":" + jsonQuote(text) + "}");
}

std::vector<std::shared_ptr<LiveGuestSourceWin>> LiveVideoCall::guestShares() const
{
    std::lock_guard lock(stateLock_);
    std::vector<std::shared_ptr<LiveGuestSourceWin>> out;
    out.reserve(guests_.size());
    for (const auto& [id, share] : guests_)
        out.push_back(share);
    return out;
}

std::shared_ptr<LiveGuestSourceWin> LiveVideoCall::findGuest(const std::string& key) const
{
    if (key.empty())
        return nullptr;
    std::lock_guard lock(stateLock_);
    for (const auto& [id, share] : guests_)
        if (share->boxId() == key)
            return share;
    auto it = guests_.find(key);
    return it == guests_.end() ? nullptr : it->second;
}

void LiveVideoCall::requestStats()
{
    {
        std::lock_guard lock(stateLock_);
        if (guests_.empty())
            return;
    }
    post([this] {
        if (auto transport = currentTransport())
            transport->getStats();
    });
}

bool LiveVideoCall::wantsHostPicture() const
{
    std::lock_guard lock(stateLock_);
    return transport_ && hostPicture_ && !guests_.empty() && clock_() - hostPictureMs_ > kHostPictureEveryMs;
}

void LiveVideoCall::sendHostPicture(const uint8_t* rgba, int32_t width, int32_t height)
{
    std::lock_guard lock(stateLock_);
    if (!transport_ || !hostPicture_)
        return;
    hostPictureMs_ = clock_();
    transport_->sendHostPicture(rgba, width, height);
}

void LiveVideoCall::sendHostAudio(const float* samples, int32_t frames)
{
    std::lock_guard lock(stateLock_);
    if (transport_)
        transport_->sendHostAudio(samples, frames);
}

} // namespace tarnwicklive
