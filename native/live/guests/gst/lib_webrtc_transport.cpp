/*
 * Keeps one peer per guest and turns the controller's calls into work on it. start checks the
 * plugins, stores the shared settings and launches the watch thread; from then on addPeer or an
 * offer makes a guest's peer, and later calls look it up by guest. Tunnel ports and ICE lists are
 * copied into a peer when it is made, so they have to be set before that. Host sound and pictures
 * take their own path: pick the feeds that can take them, build one buffer, push it to each.
 * Statistics are requested here but answered later, on a promise callback that may outlast the
 * peer.
 */
#include "live/guests/gst/lib_webrtc_transport.h"

#include <cstdio>
#include <utility>

#include "live/guests/gst/lib_webrtc_peer.h"
#include "live/guests/gst/live_gst_host_feed.h"
#include "live/guests/gst/live_host_picture_convert.h"
#include "live/guests/gst/live_gst_plugins.h"
#include "live/sources/live_clock.h"

namespace tarnwicklive {

namespace {

const char* rtcOnOff(bool on)
{
    return on ? "on" : "off";
}


} // namespace

LibWebrtcTransport::LibWebrtcTransport() : LibWebrtcTransport(Options{}) {}

LibWebrtcTransport::LibWebrtcTransport(Options options) : options_(std::move(options)) {}

// The order matters: stop() ends the watch thread, which hands peer references to the reaper, so
// the queue is drained only afterwards and its thread stopped last.
LibWebrtcTransport::~LibWebrtcTransport()
{
    stop();
    reaper_->waitIdle();
    reaper_->stop();
}

// Only logs: no state changes here, and pushToHostFeeds carries on with the next feed after
// calling it.
void LibWebrtcTransport::fault(const char* label)
{
    std::fprintf(stderr, "[LiveRTC] FAULT inside %s (code 0x00000000) - video call off for this session\n", label);
}

bool LibWebrtcTransport::start(const std::string& iceListJson, const LiveTransportCallbacks& callbacks)
{
    callbacks_ = callbacks;
    std::fprintf(stderr, "[LiveRTC] starting the library\n");
    // The checks below go from fatal to optional. The first three missing pieces end the start
    // with false, before started_ is set; a missing sound or picture input merely turns off the
    // host's track of that kind.
    const LiveGstPlugins plugins = checkLiveGstPlugins();
    if (!plugins.started) {
        std::fprintf(stderr, "[LiveRTC] library would not start\n");
        return false;
    }
    std::fprintf(stderr, "[LiveRTC] creating the peer factory\n");
    if (!plugins.webrtc) {
        std::fprintf(stderr, "[LiveRTC] no peer factory\n");
        return false;
    }
    // The peers need ICE, DTLS and SCTP besides webrtcbin itself.
    std::fprintf(stderr, "[LiveRTC] starting the peer factory\n");
    if (!plugins.library) {
        std::fprintf(stderr, "[LiveRTC] peer factory would not start\n");
        return false;
    }
    // Whether the peer element is the one whose signals we drive; a start goes on either way.
    std::fprintf(stderr, "[LiveRTC] vtable check: desktop slot %s\n", plugins.answers ? "ok" : "WRONG");
    std::fprintf(stderr, "[LiveRTC] fetching the audio and video devices\n");
    std::fprintf(stderr, "[LiveRTC] devices: audio %s, video %s\n", plugins.soundIn ? "ok" : "none",
                 plugins.pictureIn ? "ok" : "none");
    std::fprintf(stderr, "[LiveRTC] reading the ice list\n");
    std::vector<LiveIceServer> ice = parseIceServers(iceListJson, options_.defaultStun);
    std::fprintf(stderr, "[LiveRTC] ice ready (%zu servers)\n", ice.size());
    // Only the first kMaxIceServers entries are kept; the count logged above was taken before the
    // cut.
    if (ice.size() > kMaxIceServers)
        ice.resize(kMaxIceServers);
    // The host's tracks are an encoder each, made for every guest that offers the kind.
    std::fprintf(stderr, "[LiveRTC] creating the host microphone track\n");
    // A kind needs both its flags. Peers made later copy the result into their setup, and
    // collectHostFeeds gives no feeds for a kind that is off here.
    const bool hostAudio = plugins.hostAudio && plugins.soundIn;
    std::fprintf(stderr, "[LiveRTC] creating the host picture track\n");
    const bool hostVideo = plugins.hostVideo && plugins.pictureIn;
    {
        // started_ is set in the same locked step as the settings, so makePeer, which reads them
        // under this lock, cannot see a started transport with a half-written ICE list.
        std::lock_guard guard(lock_);
        ice_ = std::move(ice);
        hostAudio_ = hostAudio;
        hostVideo_ = hostVideo;
        started_ = true;
    }
    {
        // Cleared before the thread is created: a flag left over from an earlier stop() would end
        // the new thread at its first wait.
        std::lock_guard guard(watchLock_);
        watchStop_ = false;
    }
    // A second start without a stop finds the thread still joinable and keeps it; assigning over a
    // joinable std::thread would terminate the program.
    if (!watch_.joinable())
        watch_ = std::thread([this] { watchLinks(); });
    std::fprintf(stderr, "[LiveRTC] ready (host audio %s, host video %s)\n", hostAudio ? "yes" : "no",
                 hostVideo ? "yes" : "no");
    return true;
}

void LibWebrtcTransport::stop()
{
    stopWatch();
    // Statistics replies still on their way check this flag and then leave the sink alone.
    alive_->store(false);
    std::map<std::string, std::shared_ptr<Peer>> peers;
    {
        std::lock_guard guard(lock_);
        // The map is emptied under the lock but the peers are closed after it is released, since
        // closing one can wait for threads that are themselves waiting for this lock.
        peers.swap(peers_);
        started_ = false;
    }
    for (auto& [guest, peer] : peers)
        destroyPeer(std::move(peer));
}

void LibWebrtcTransport::stopWatch()
{
    {
        std::lock_guard guard(watchLock_);
        // Set under watchLock_ so the change cannot fall between the watch thread's test of the
        // flag and its going to sleep, which would lose the wake-up.
        watchStop_ = true;
    }
    watchWake_.notify_all();
    // A report made by the watch thread may lead back here, and a thread cannot join itself. In
    // that case it leaves its loop at the next test of the flag, and a later stop from another
    // thread joins it.
    if (watch_.joinable() && watch_.get_id() != std::this_thread::get_id())
        watch_.join();
}

// The peers are judged outside the transport's lock: a report goes to the controller,
// which takes its own.
void LibWebrtcTransport::watchLinks()
{
    std::unique_lock wait(watchLock_);
    // wait_for returns the flag's value: false after 100 ms means another round, true means stop.
    while (!watchWake_.wait_for(wait, std::chrono::milliseconds(100), [this] { return watchStop_; })) {
        // Released for the round so that stopWatch can set its flag while a peer is reporting; the
        // wait needs it locked again at the bottom of the loop.
        wait.unlock();
        std::vector<std::shared_ptr<Peer>> peers;
        {
            std::lock_guard guard(lock_);
            for (const auto& [guest, peer] : peers_)
                peers.push_back(peer);
        }
        const int64_t now = nowMs();
        for (const auto& peer : peers)
            peer->watchLink(now);
        // Should a watched peer have been closed meanwhile, it ends on the reaper's thread.
        if (!peers.empty())
            reaper_->post([dead = std::move(peers)] {});
        wait.lock();
    }
}

void LibWebrtcTransport::setIceServers(const std::string& iceListJson)
{
    std::vector<LiveIceServer> ice = parseIceServers(iceListJson, options_.defaultStun);
    std::fprintf(stderr, "[LiveRTC] ice list updated (%zu servers) for new peers\n", ice.size());
    std::lock_guard guard(lock_);
    ice_ = std::move(ice);
}

// Returns a shared reference, so the peer's memory stays valid for the caller even if closePeer
// takes it out of the map meanwhile.
std::shared_ptr<LibWebrtcTransport::Peer> LibWebrtcTransport::findPeer(const std::string& guest)
{
    std::lock_guard guard(lock_);
    auto it = peers_.find(guest);
    return it == peers_.end() ? nullptr : it->second;
}

// Peers are made without the transport's lock: webrtcbin waits for its own threads, which
// may sit in a callback waiting for the controller, which may wait for this lock.
std::shared_ptr<LibWebrtcTransport::Peer> LibWebrtcTransport::makePeer(const std::string& guest)
{
    // Held until the peer is in the map. Of two calls for one guest, the second waits here, then
    // finds the first one's peer below instead of opening another.
    std::lock_guard making(makeLock_);
    Peer::Setup setup;
    {
        std::lock_guard guard(lock_);
        if (auto it = peers_.find(guest); it != peers_.end())
            return it->second;
        if (!started_)
            return nullptr;
        setup.guest = guest;
        auto port = tunnelPorts_.find(guest);
        // A port of zero or less counts as no tunnel, and the guest gets a media peer.
        setup.tunnelPort = port != tunnelPorts_.end() && port->second > 0 ? port->second : 0;
        // A tunnel guest uses its own public list or no servers at all, never the shared list. A
        // media guest uses its own list if it has one, otherwise the shared one. The guest lists
        // are parsed with an empty default, so the default STUN server is not passed in for them.
        if (setup.tunnelPort > 0) {
            if (auto list = publicIce_.find(guest); list != publicIce_.end())
                setup.ice = parseIceServers(list->second, {});
        } else if (auto list = peerIce_.find(guest); list != peerIce_.end()) {
            setup.ice = parseIceServers(list->second, {});
        } else {
            setup.ice = ice_;
        }
        setup.loopbackOnly = options_.loopbackOnly;
        setup.stallAnswers = options_.stallAnswers;
        setup.linkDeadMs = options_.linkDeadAfterForTesting.count();
        setup.hostVideo = hostVideo_;
        setup.hostAudio = hostAudio_;
        setup.callbacks = callbacks_;
        setup.reaper = reaper_;
    }
    auto peer = std::make_shared<Peer>(std::move(setup));
    if (!peer->open()) {
        std::fprintf(stderr, "[LiveRTC] guest %s: peer could not be created\n", guest.c_str());
        destroyPeer(std::move(peer));
        return nullptr;
    }
    {
        std::lock_guard guard(lock_);
        // stop() may have run while the peer was opening without the lock. Without this second
        // test the peer would enter a map that stop() had already emptied, and nothing would close
        // it there.
        if (!started_) {
            destroyPeer(std::move(peer));
            return nullptr;
        }
        peers_[guest] = peer;
    }
    std::fprintf(stderr, "[LiveRTC] guest %s: peer open\n", guest.c_str());
    return peer;
}

void LibWebrtcTransport::destroyPeer(std::shared_ptr<Peer> peer)
{
    if (peer)
        peer->close(); // here, on a thread of ours, whoever else still holds it
    peer.reset();
}

void LibWebrtcTransport::addPeer(const std::string& guest)
{
    makePeer(guest);
}

// Forgets the guest's port and ICE lists even when no peer was ever made. A later peer for the
// same guest is therefore a media peer on the shared list unless those are set again.
void LibWebrtcTransport::closePeer(const std::string& guest)
{
    std::shared_ptr<Peer> peer;
    {
        std::lock_guard guard(lock_);
        tunnelPorts_.erase(guest);
        publicIce_.erase(guest);
        peerIce_.erase(guest);
        if (auto it = peers_.find(guest); it != peers_.end()) {
            peer = std::move(it->second);
            peers_.erase(it);
        }
    }
    if (!peer)
        return;
    destroyPeer(std::move(peer));
    std::fprintf(stderr, "[LiveRTC] guest %s closed\n", guest.c_str());
}

void LibWebrtcTransport::addTunnel(const std::string& guest, int32_t port)
{
    std::lock_guard guard(lock_);
    tunnelPorts_[guest] = port;
    // Drops the list of an earlier addPublicTunnel, so the next tunnel peer is made without
    // servers.
    publicIce_.erase(guest);
}

void LibWebrtcTransport::addPublicTunnel(const std::string& guest, int32_t port, const std::string& iceListJson)
{
    const bool usable = iceListHasServers(iceListJson);
    std::lock_guard guard(lock_);
    tunnelPorts_[guest] = port;
    // A list that names no server removes the stored one rather than leaving an outdated list in
    // force.
    if (usable)
        publicIce_[guest] = iceListJson;
    else
        publicIce_.erase(guest);
}

void LibWebrtcTransport::setPeerIce(const std::string& guest, const std::string& iceListJson)
{
    const bool usable = iceListHasServers(iceListJson);
    std::lock_guard guard(lock_);
    // Without a usable list the guest falls back to the shared one at its next peer; a peer
    // already open keeps what it was made with.
    if (usable)
        peerIce_[guest] = iceListJson;
    else
        peerIce_.erase(guest);
}

std::string LibWebrtcTransport::handleOffer(const std::string& guest, const std::string& sdp)
{
    // Makes the peer if addPeer has not done so, and otherwise reuses it, so a repeated offer
    // reaches the same webrtcbin.
    std::shared_ptr<Peer> peer = makePeer(guest);
    if (!peer) {
        std::fprintf(stderr, "[LiveRTC] guest %s: an offer arrived with no peer to answer it\n", guest.c_str());
        return {};
    }
    bool timedOut = false;
    // Blocks the calling thread for up to answerWait while the answer chain runs on GStreamer's
    // threads.
    std::string answer = peer->answerTo(sdp, options_.answerWait, timedOut);
    if (timedOut) {
        // A half-answered webrtcbin would refuse the guest's next offer: start afresh.
        std::fprintf(stderr, "[LiveRTC] guest %s: no answer in 6s — the peer is dropped\n", guest.c_str());
        // Our reference goes first, so that closePeer's is the last one unless a statistics reply
        // or the watch thread still holds the peer.
        peer.reset();
        closePeer(guest);
        return {};
    }
    return answer;
}

bool LibWebrtcTransport::handleAnswer(const std::string& guest, const std::string& sdp)
{
    // Unlike an offer, an answer makes no peer: for an unknown guest it is refused with false.
    auto peer = findPeer(guest);
    if (!peer)
        return false;
    if (!peer->setRemoteAnswer(sdp)) {
        std::fprintf(stderr, "[LiveRTC] their answer failed: not an SDP\n");
        return false;
    }
    return true;
}

bool LibWebrtcTransport::addCandidate(const std::string& guest, const std::string& candidate, const std::string&,
                                      int32_t sdpMLineIndex)
{
    auto peer = findPeer(guest);
    // The candidate is placed by its media line index alone; the mid passed in is not used.
    return peer && peer->addCandidate(candidate, sdpMLineIndex);
}

bool LibWebrtcTransport::sendCtrl(const std::string& guest, const std::string& message)
{
    auto peer = findPeer(guest);
    return peer && peer->sendText(message);
}

void LibWebrtcTransport::setTalkback(bool on)
{
    std::lock_guard guard(lock_);
    talkback_ = on;
    std::fprintf(stderr, "[LiveRTC] talkback %s\n", rtcOnOff(on));
}

void LibWebrtcTransport::setHostPicture(bool on)
{
    std::lock_guard guard(lock_);
    // Read by collectHostFeeds at the next picture, so switching takes effect without touching
    // open peers.
    hostPicture_ = on;
    std::fprintf(stderr, "[LiveRTC] host picture to guests %s\n", rtcOnOff(on));
}

void LibWebrtcTransport::setMicToGuests(bool on)
{
    std::lock_guard guard(lock_);
    micToGuests_ = on;
    std::fprintf(stderr, "[LiveRTC] microphone to guests %s\n", rtcOnOff(on));
}

bool LibWebrtcTransport::setMuted(const std::string& guest, bool muted)
{
    auto peer = findPeer(guest);
    if (!peer)
        return false;
    // The flag lives in the peer and is atomic, so no lock is needed; a peer made anew for the
    // guest starts unmuted.
    peer->muted = muted;
    return true;
}

LibWebrtcTransport::HostFeedCounts LibWebrtcTransport::hostFeedCounts() const
{
    return {soundChunksSent_.load(), picturesSent_.load(), guardFailures_.load()};
}

void LibWebrtcTransport::collectHostFeeds(bool video)
{
    feeds_.clear();
    std::lock_guard guard(lock_);
    // Pictures need both the encoder and the switch. The list was cleared first, so returning here
    // leaves no feeds.
    if (video ? !hostVideo_ || !hostPicture_ : !hostAudio_)
        return;
    for (const auto& [guest, peer] : peers_)
        if (!peer->isTunnel() && peer->hostFeed()->answered() &&
            (video ? peer->hostFeed()->hasVideo() : peer->hostFeed()->hasAudio()))
            feeds_.push_back(peer->hostFeed());
}

// One buffer for every guest; each feed encodes it for its own guest.
void LibWebrtcTransport::pushToHostFeeds(GstBuffer* buffer, bool video, int32_t width, int32_t height)
{
    // Takes over the caller's reference to the buffer. Each feed is given one of its own, and the
    // last line gives up the original, so the buffer lives until the slowest feed is done with it.
    // A failed push is counted and the other guests still get theirs.
    for (const auto& feed : feeds_) {
        const bool pushed = video ? feed->pushPicture(gst_buffer_ref(buffer), width, height)
                                  : feed->pushSound(gst_buffer_ref(buffer));
        if (!pushed) {
            ++guardFailures_;
            fault(video ? "OnCapturedFrame" : "CaptureFrame");
        }
    }
    gst_buffer_unref(buffer);
}

// Both run under the controller's and the desk's locks: the transport's lock is held only
// to pick the feeds, and the pushes never wait (the sources drop when full).
void LibWebrtcTransport::sendHostAudio(const float* samples, int32_t frames)
{
    collectHostFeeds(false);
    if (feeds_.empty()) {
        chunker_.clear(); // sound given while nobody listens is not kept
        return;
    }
    chunker_.push(samples, frames, [this](const int16_t* chunk, int32_t chunkFrames) {
        // The size is frames times two channels times two bytes, so 480 frames make 1920 bytes.
        // The buffer holds a copy, independent of the chunker's memory.
        pushToHostFeeds(gst_buffer_new_memdup(chunk, std::size_t(chunkFrames) * 2 * sizeof(int16_t)), false, 0, 0);
        if (++soundChunksSent_ == 1) {
            std::fprintf(stderr, "[LiveRTC] host voice going out to the guests\n");
        }
    });
    // Lets go of the feeds, which would otherwise stay alive until the next call even after their
    // peers had closed.
    feeds_.clear();
}

void LibWebrtcTransport::sendHostPicture(const uint8_t* rgba, int32_t width, int32_t height)
{
    collectHostFeeds(true);
    int32_t w = 0, h = 0;
    // The feeds are tested first, so no picture is converted while nobody can take it. A failed
    // conversion drops the picture uncounted.
    if (feeds_.empty() || !halfSizeI420(rgba, width, height, picture_, w, h)) {
        feeds_.clear();
        return;
    }
    pushToHostFeeds(gst_buffer_new_memdup(picture_.data(), picture_.size()), true, w, h);
    feeds_.clear();
    if (++picturesSent_ == 1) {
        std::fprintf(stderr, "[LiveRTC] host picture going out (%dx%d)\n", w, h);
    }
}

void LibWebrtcTransport::getStats()
{
    std::vector<std::shared_ptr<Peer>> peers;
    {
        std::lock_guard guard(lock_);
        for (const auto& [guest, peer] : peers_)
            if (!peer->isTunnel())
                peers.push_back(peer);
    }
    for (const auto& peer : peers) {
        struct Request {
            // Weak, so a pending request does not keep a closed peer alive; the other members are
            // shared because the reply may arrive after the transport is gone.
            std::weak_ptr<Peer> peer;
            std::shared_ptr<std::atomic<bool>> alive;
            std::shared_ptr<LiveCallStats> stats;
            std::shared_ptr<LiveTaskQueue> reaper;
            LiveCallStats::SampleSink sink;
        };
        auto* request = new Request{peer, alive_, stats_, reaper_, callbacks_.onAvSample};
        GstPromise* promise = gst_promise_new_with_change_func(
            [](GstPromise* p, gpointer data) {
                auto* r = static_cast<Request*>(data);
                // The promise has already settled when this callback runs, so the wait returns at
                // once. An interrupted or expired promise yields no reply and nothing is read.
                const GstStructure* reply =
                    gst_promise_wait(p) == GST_PROMISE_RESULT_REPLIED ? gst_promise_get_reply(p) : nullptr;
                if (auto held = r->peer.lock()) {
                    if (r->alive->load() && reply)
                        r->stats->read(held->guest(), held->statsOf(reply), r->sink);
                    // Should this be the last holder, the peer ends on our thread.
                    r->reaper->post([held] {});
                }
                // Comes last because the reply belongs to the promise; freeing the promise also
                // deletes the request through the notify below.
                gst_promise_unref(p);
            },
            request, [](gpointer data) { delete static_cast<Request*>(data); });
        // A null pad asks for the statistics of the whole webrtcbin.
        g_signal_emit_by_name(peer->webrtc(), "get-stats", nullptr, promise);
    }
}

} // namespace tarnwicklive
