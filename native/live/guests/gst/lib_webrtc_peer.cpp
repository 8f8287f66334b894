/*
 * Runs one guest's WebRTC call on a GStreamer pipeline built around a single webrtcbin. open()
 * builds the pipeline and connects the signals. answerTo() then blocks its caller while three
 * promise callbacks in turn apply the offer, create the answer and make it the local description,
 * and finishAnswer() wakes the caller with the text. Incoming tracks pass through decodebin to an
 * appsink and leave as RGBA pictures or float sound through setup_.callbacks, while data channels
 * carry either control text or tunnel bytes. The callbacks run on GStreamer's threads, so shared
 * state sits behind lock_, tunnelLock_ and handedLock_, and close() stops the pipeline before it
 * takes the pump away.
 */
#include "live/guests/gst/lib_webrtc_peer.h"

#include <gst/app/gstappsink.h>
#include <gst/sdp/sdp.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "live/guests/gst/live_call_stats.h"
#include "live/guests/gst/live_gst_host_feed.h"
#include "live/guests/gst/live_gst_tunnel_channel.h"
#include "live/guests/gst/live_sdp_rewrite.h"
#include "live/guests/live_tunnel_pump.h"
#include "live/sources/live_clock.h"

namespace tarnwicklive {

namespace {

// These strings go to the log, to link_ and to the onState callback, so changing one changes what
// the callback's receiver sees. The default branch also covers the closed state itself.
const char* peerStateName(GstWebRTCPeerConnectionState state)
{
    switch (state) {
    case GST_WEBRTC_PEER_CONNECTION_STATE_NEW:
        return "new";
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTING:
        return "connecting";
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED:
        return "connected";
    case GST_WEBRTC_PEER_CONNECTION_STATE_DISCONNECTED:
        return "disconnected";
    case GST_WEBRTC_PEER_CONNECTION_STATE_FAILED:
        return "failed";
    default:
        return "closed";
    }
}

// A null return tells statsOf() to skip the record, so a new kind of statistic has to be named
// here before it can reach the output.
const char* peerStatsType(GstWebRTCStatsType type)
{
    switch (type) {
    case GST_WEBRTC_STATS_INBOUND_RTP:
        return "inbound-rtp";
    case GST_WEBRTC_STATS_CANDIDATE_PAIR:
        return "candidate-pair";
    case GST_WEBRTC_STATS_LOCAL_CANDIDATE:
        return "local-candidate";
    case GST_WEBRTC_STATS_REMOTE_CANDIDATE:
        return "remote-candidate";
    case GST_WEBRTC_STATS_TRANSPORT:
        return "transport";
    default:
        return nullptr;
    }
}

// Whether a promise was answered without an error (a description's reply may be empty).
bool peerPromiseOk(GstPromise* promise, const GstStructure** reply = nullptr, std::string* why = nullptr)
{
    // The callbacks here get a promise that is already settled, so this wait returns at once for
    // them. An interrupted or expired promise counts as "no reply".
    if (gst_promise_wait(promise) != GST_PROMISE_RESULT_REPLIED) {
        if (why)
            *why = "no reply";
        return false;
    }
    // The promise owns the reply, so the pointer given out through the reply argument is good only
    // until the caller drops the promise.
    const GstStructure* r = gst_promise_get_reply(promise);
    if (r && gst_structure_has_field(r, "error")) {
        if (why) {
            GError* error = nullptr;
            // The structure hands out a copy of the error, which has to be freed here once its
            // message is copied into why.
            gst_structure_get(r, "error", G_TYPE_ERROR, &error, nullptr);
            *why = error && error->message ? error->message : "unknown error";
            if (error)
                g_error_free(error);
        }
        return false;
    }
    if (reply)
        *reply = r;
    return true;
}

// The sender's clock of a buffer, from the reference-timestamp meta rtpbin adds once a
// sender report mapped the stream's RTP time to NTP; 0 without one.
double peerSenderTimeMs(GstBuffer* buffer)
{
    // Built once, on first use, and kept for the life of the process. The picture and sound
    // threads can both get here first; C++ makes the initialisation of a local static thread-safe.
    static GstCaps* const ntp = gst_caps_new_empty_simple("timestamp/x-ntp");
    const GstReferenceTimestampMeta* meta = gst_buffer_get_reference_timestamp_meta(buffer, ntp);
    // The meta counts nanoseconds: 2,500,000 becomes 2.5 ms. Converting to double before the
    // division keeps the fraction.
    return meta ? double(meta->timestamp) / GST_MSECOND : 0;
}

// Which of the sender's moments is being handed on now: the last one handed on, aged by
// the time since. Pictures come every 33 ms and sound every 20 ms, so the last of each is
// of a different age when the statistics are read; without this the gap lip sync sees
// is off by the difference (and jitters with it).
double playoutNow(const LibWebrtcTransport::Peer::Handed& handed, int64_t nowMs)
{
    // The two clocks are never compared with each other; local time only supplies the age. A
    // picture stamped 5000 by the sender, handed on at local 1000 and read at local 1012, gives
    // 5012. A senderMs of 0 means no sender time is known yet, and 0 is passed on.
    return handed.senderMs > 0 ? handed.senderMs + double(nowMs - handed.atMs) : 0;
}

// The pipeline takes ownership of the new element, so callers must not unref the returned pointer.
// Null means the factory could not make one, and nothing was added.
GstElement* peerAddElement(GstElement* pipeline, const char* factory, const char* name = nullptr)
{
    GstElement* e = gst_element_factory_make(factory, name);
    if (e)
        gst_bin_add(GST_BIN(pipeline), e);
    return e;
}

} // namespace

// linkDeadMs is read from the member setup_, not from the moved-from parameter, so setup_ has to
// be initialised before link_. No pipeline exists until open() has run.
LibWebrtcTransport::Peer::Peer(Setup setup)
    : setup_(std::move(setup)), feed_(std::make_shared<LiveGstHostFeed>()), link_(setup_.linkDeadMs)
{
}

// close() comes first because the callbacks hold a bare pointer to this object. Dropping the
// pipeline then releases webrtc_ with it, while control_ carries a reference of its own.
LibWebrtcTransport::Peer::~Peer()
{
    close();
    if (pipeline_)
        gst_object_unref(pipeline_);
    std::lock_guard guard(lock_);
    if (control_)
        gst_object_unref(control_);
}

void LibWebrtcTransport::Peer::close()
{
    // Held to the end, so a second caller returns only after the first has finished stopping the
    // pipeline. closing_ is raised before the state change, which lets callbacks still running
    // give up early.
    std::lock_guard closing(closeLock_);
    closing_ = true;
    if (closed_)
        return;
    closed_ = true;
    // Joins the streaming threads and webrtcbin's own, so no callback is still running.
    if (pipeline_)
        gst_element_set_state(pipeline_, GST_STATE_NULL);
    // Taken only after the pipeline has stopped, because onDataChannel() could otherwise install
    // another pump. It is moved out under tunnelLock_ but destroyed outside it, since closing a
    // pump can take seconds and onTunnelBytes() uses the same lock.
    std::unique_ptr<LiveTunnelPump> pump;
    {
        std::lock_guard guard(tunnelLock_);
        pump = std::move(pump_);
    }
    pump.reset();
}

// Returns false when an element cannot be made or the pipeline refuses to start. Whatever was
// built by then stays in pipeline_ for the destructor to release.
bool LibWebrtcTransport::Peer::open()
{
    pipeline_ = gst_pipeline_new(nullptr);
    webrtc_ = gst_element_factory_make("webrtcbin", nullptr);
    if (!pipeline_ || !webrtc_) {
        LibWebrtcTransport::fault("addPeer");
        // webrtc_ is not in the pipeline yet, so it has to be released by hand.
        if (webrtc_)
            gst_object_unref(webrtc_);
        webrtc_ = nullptr;
        return false;
    }
    // From here the pipeline owns webrtc_, and the plain pointer is valid as long as pipeline_ is.
    gst_bin_add(GST_BIN(pipeline_), webrtc_);
    // Media and data channels share one transport instead of negotiating one for each track.
    g_object_set(webrtc_, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, nullptr);
    // webrtcbin has a single stun-server property, so the first "stun:" entry is used and later
    // ones are skipped. TURN servers are added one by one, and an entry for which turnServerUri()
    // returns an empty text is passed over.
    bool stunSet = false;
    for (const LiveIceServer& server : setup_.ice) {
        if (server.uri.rfind("stun:", 0) == 0) {
            if (!stunSet) {
                g_object_set(webrtc_, "stun-server", stunServerUri(server).c_str(), nullptr);
                stunSet = true;
            }
        } else if (const std::string uri = turnServerUri(server); !uri.empty()) {
            gboolean added = FALSE;
            g_signal_emit_by_name(webrtc_, "add-turn-server", uri.c_str(), &added);
        }
    }
    // Giving the ICE agent an explicit local address stops it from gathering candidates on the
    // machine's other interfaces. TCP candidates are turned off as well. The property read returns
    // a reference, hence the unref.
    if (setup_.loopbackOnly) {
        GstObject* ice = nullptr;
        g_object_get(webrtc_, "ice-agent", &ice, nullptr);
        if (ice) {
            g_object_set(ice, "ice-tcp", FALSE, nullptr);
            gboolean added = FALSE;
            g_signal_emit_by_name(ice, "add-local-ip-address", "127.0.0.1", &added);
            gst_object_unref(ice);
        }
    }
    // The playout estimates for lip sync come from these metas at our sinks.
    if (GstElement* rtpbin = gst_bin_get_by_name(GST_BIN(webrtc_), "rtpbin")) {
        // Without this, peerSenderTimeMs() finds no meta and returns 0, and statsOf() leaves
        // estimatedPlayoutTimestamp out.
        g_object_set(rtpbin, "add-reference-timestamp-meta", TRUE, nullptr);
        gst_object_unref(rtpbin);
    }
    // Connected before the pipeline starts, so no early signal is missed. The handlers get this
    // object without a reference on it, so it has to outlive the running pipeline.
    g_signal_connect(webrtc_, "on-ice-candidate", G_CALLBACK(onIceCandidate), this);
    g_signal_connect(webrtc_, "notify::connection-state", G_CALLBACK(onConnectionState), this);
    g_signal_connect(webrtc_, "on-data-channel", G_CALLBACK(onDataChannel), this);
    g_signal_connect(webrtc_, "pad-added", G_CALLBACK(onIncomingPad), this);
    if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        LibWebrtcTransport::fault("addPeer");
        return false;
    }
    return true;
}

// Blocks until the callback chain ends or wait runs out, so it must not be called from one of
// webrtcbin's own callbacks. An empty result means failure, and timedOut separates a timeout from
// an offer that could not be parsed or was turned down. open() must have succeeded first.
std::string LibWebrtcTransport::Peer::answerTo(const std::string& offer, std::chrono::milliseconds wait, bool& timedOut)
{
    timedOut = false;
    GstSDPMessage* sdp = nullptr;
    if (gst_sdp_message_new_from_text(offer.c_str(), &sdp) != GST_SDP_OK) {
        if (sdp)
            gst_sdp_message_free(sdp);
        return {};
    }
    std::fprintf(stderr, "[LiveRTC] guest %s: answering their offer (%zu bytes)\n", setup_.guest.c_str(), offer.size());
    {
        // Cleared before the promise is made, so the result of an earlier offer cannot satisfy the
        // wait below.
        std::lock_guard guard(lock_);
        answerDone_ = false;
        answer_.clear();
    }
    // Here, on the caller's thread and before the offer is applied: webrtcbin answers
    // "recvonly" unless a transceiver already sends one of the offered codecs.
    if (!isTunnel() && !feed_->addTracks(pipeline_, webrtc_, sdp, setup_.hostVideo, setup_.hostAudio))
        std::fprintf(stderr, "[LiveRTC] guest %s: the host tracks could not be added\n", setup_.guest.c_str());
    // The description takes over sdp, so freeing the description releases both. That is why the
    // tracks are added from sdp before this point.
    GstWebRTCSessionDescription* description = gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_OFFER, sdp);
    GstPromise* promise = gst_promise_new_with_change_func(onRemoteSet, this, nullptr);
    g_signal_emit_by_name(webrtc_, "set-remote-description", description, promise);
    gst_webrtc_session_description_free(description);
    std::unique_lock guard(lock_);
    // lock_ is not held while the signal is emitted, because finishAnswer() needs it. The chain
    // may even finish before this line; the answerDone_ check then ends the wait at once, and it
    // also absorbs spurious wakeups.
    if (!answered_.wait_for(guard, wait, [&] { return answerDone_; })) {
        timedOut = true;
        return {};
    }
    return answer_;
}

// An empty text reports failure. Each failing step has to come through here, or answerTo() would
// sit out its whole wait.
void LibWebrtcTransport::Peer::finishAnswer(std::string answer)
{
    {
        std::lock_guard guard(lock_);
        answer_ = std::move(answer);
        answerDone_ = true;
    }
    answered_.notify_all();
}

// Each step starts the next from its promise's callback; waiting for a promise inside
// another of the same webrtcbin never returns.
void LibWebrtcTransport::Peer::onRemoteSet(GstPromise* promise, gpointer self)
{
    auto* peer = static_cast<Peer*>(self);
    // peerPromiseOk() overwrites this text only on failure, so it is still right when the promise
    // succeeded but the call is closing.
    std::string why = "the call is closing";
    const bool ok = peerPromiseOk(promise, nullptr, &why);
    gst_promise_unref(promise);
    if (!ok || peer->closing_) {
        std::fprintf(stderr, "[LiveRTC] offer rejected: %s\n", why.c_str());
        peer->finishAnswer({});
        return;
    }
    std::fprintf(stderr, "[LiveRTC] their offer accepted, building the answer\n");
    // Neither the next step nor finishAnswer() runs in this case, so answerTo() waits its full
    // time and reports a timeout.
    if (peer->setup_.stallAnswers)
        return;
    GstPromise* next = gst_promise_new_with_change_func(onAnswerCreated, self, nullptr);
    g_signal_emit_by_name(peer->webrtc_, "create-answer", nullptr, next);
    std::fprintf(stderr, "[LiveRTC] answer requested\n");
}

void LibWebrtcTransport::Peer::onAnswerCreated(GstPromise* promise, gpointer self)
{
    auto* peer = static_cast<Peer*>(self);
    GstWebRTCSessionDescription* answer = nullptr;
    const GstStructure* reply = nullptr;
    std::string why = "no answer in the reply";
    // The structure gives out its own copy of the answer, so it survives the promise being dropped
    // and has to be freed on both paths below.
    if (peerPromiseOk(promise, &reply, &why) && reply)
        gst_structure_get(reply, "answer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &answer, nullptr);
    gst_promise_unref(promise);
    if (!answer || peer->closing_) {
        if (answer)
            gst_webrtc_session_description_free(answer);
        std::fprintf(stderr, "[LiveRTC] answer failed: %s\n", peer->closing_ ? "the call is closing" : why.c_str());
        peer->finishAnswer({});
        return;
    }
    gchar* text = gst_sdp_message_as_text(answer->sdp);
    gst_webrtc_session_description_free(answer);
    // The answer is rewritten as text and parsed again, so the local description and the text sent
    // to the guest say the same thing.
    const std::string munged = mungeSdp(text ? text : "");
    g_free(text);
    GstSDPMessage* sdp = nullptr;
    if (gst_sdp_message_new_from_text(munged.c_str(), &sdp) != GST_SDP_OK) {
        if (sdp)
            gst_sdp_message_free(sdp);
        LibWebrtcTransport::fault("handleOffer");
        peer->finishAnswer({});
        return;
    }
    {
        // Filled before the local description is set, because that starts candidate gathering and
        // onIceCandidate() needs the mids. They are kept in the order of the media sections, so
        // the index of a section finds its mid. For "a=mid:video0" found at 100, the line ends at
        // 112 and 112 - 100 - 6 gives the six characters of "video0".
        std::lock_guard guard(peer->lock_);
        peer->mids_.clear();
        for (std::size_t at = munged.find("a=mid:"); at != std::string::npos; at = munged.find("a=mid:", at + 1)) {
            const std::size_t end = munged.find_first_of("\r\n", at);
            peer->mids_.push_back(munged.substr(at + 6, end == std::string::npos ? std::string::npos : end - at - 6));
        }
        // The next callback receives nothing but the promise and this object, so the text waits
        // here for onLocalSet().
        peer->localAnswer_ = munged;
    }
    // The guest gets the answer only once it is our local description.
    GstWebRTCSessionDescription* local = gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_ANSWER, sdp);
    GstPromise* set = gst_promise_new_with_change_func(onLocalSet, self, nullptr);
    g_signal_emit_by_name(peer->webrtc_, "set-local-description", local, set);
    gst_webrtc_session_description_free(local);
}

void LibWebrtcTransport::Peer::onLocalSet(GstPromise* promise, gpointer self)
{
    auto* peer = static_cast<Peer*>(self);
    std::string why = "the call is closing";
    const bool ok = peerPromiseOk(promise, nullptr, &why) && !peer->closing_;
    gst_promise_unref(promise);
    std::string answer;
    {
        std::lock_guard guard(peer->lock_);
        // Swapping takes the text and leaves localAnswer_ empty, on failure too, so no old answer
        // stays behind.
        answer.swap(peer->localAnswer_);
    }
    if (!ok) {
        std::fprintf(stderr, "[LiveRTC] set local failed: %s\n", why.c_str());
        peer->finishAnswer({});
        return;
    }
    std::fprintf(stderr, "[LiveRTC] answer ready (%zu bytes)\n", answer.size());
    // Done before finishAnswer(), so the feed has been told by the time answerTo() returns.
    peer->feed_->markAnswered();
    peer->finishAnswer(std::move(answer));
}

std::string LibWebrtcTransport::Peer::midOf(guint index)
{
    std::lock_guard guard(lock_);
    // An index without a known mid falls back to its number as text: 2 becomes "2".
    return index < mids_.size() ? mids_[index] : std::to_string(index);
}

void LibWebrtcTransport::Peer::onIceCandidate(GstElement*, guint index, gchar* candidate, gpointer self)
{
    auto* peer = static_cast<Peer*>(self);
    if (peer->closing_ || !candidate || !peer->setup_.callbacks.onCandidate)
        return;
    // midOf() has released lock_ again before the callback runs, so the receiver is not called
    // with the lock held.
    peer->setup_.callbacks.onCandidate(peer->setup_.guest, candidate, peer->midOf(index), int32_t(index));
}

void LibWebrtcTransport::Peer::onConnectionState(GObject* webrtc, GParamSpec*, gpointer self)
{
    auto* peer = static_cast<Peer*>(self);
    GstWebRTCPeerConnectionState state = GST_WEBRTC_PEER_CONNECTION_STATE_NEW;
    g_object_get(webrtc, "connection-state", &state, nullptr);
    std::fprintf(stderr, "[LiveRTC] guest %s: %s\n", peer->setup_.guest.c_str(), peerStateName(state));
    // link_ follows the state even while the call is closing; only the outside callback is held
    // back then.
    peer->link_.onState(peerStateName(state), nowMs());
    if (!peer->closing_ && peer->setup_.callbacks.onState)
        peer->setup_.callbacks.onState(peer->setup_.guest, peerStateName(state));
}

// Reports changes that link_ works out from silence rather than from webrtcbin's own state. now
// must come from the same clock as nowMs(), which stamps what onState() and onMedia() feed into
// link_. An empty state means there is nothing to report.
void LibWebrtcTransport::Peer::watchLink(int64_t now)
{
    int64_t silentMs = 0;
    const std::string state = link_.check(now, silentMs);
    if (state.empty() || closing_)
        return;
    if (state == "connected")
        std::fprintf(stderr, "[LiveRTC] guest %s: media again — connected\n", setup_.guest.c_str());
    else
        std::fprintf(stderr, "[LiveRTC] guest %s: nothing received for %lld ms — %s\n", setup_.guest.c_str(),
                     static_cast<long long>(silentMs), state.c_str());
    if (setup_.callbacks.onState)
        setup_.callbacks.onState(setup_.guest, state);
}

void LibWebrtcTransport::Peer::onDataChannel(GstElement*, GstWebRTCDataChannel* channel, gpointer self)
{
    auto* peer = static_cast<Peer*>(self);
    gchar* label = nullptr;
    g_object_get(channel, "label", &label, nullptr);
    // Both the label and the kind of guest must match. On a guest that is not a tunnel, a channel
    // labelled "tun" is treated as a control channel like any other.
    const bool tunnel = label && std::strcmp(label, "tun") == 0 && peer->isTunnel();
    g_free(label);
    if (tunnel) {
        auto pump = std::make_unique<LiveTunnelPump>(std::make_shared<LiveGstTunnelChannel>(channel),
                                                     peer->setup_.tunnelPort);
        std::unique_ptr<LiveTunnelPump> old;
        {
            std::lock_guard guard(peer->tunnelLock_);
            old = std::move(peer->pump_);
            peer->pump_ = std::move(pump);
        }
        // Closing a pump may wait up to 2 s: never here, on a streaming thread.
        if (old && peer->setup_.reaper)
            peer->setup_.reaper->post([dead = std::make_shared<std::unique_ptr<LiveTunnelPump>>(std::move(old))] {
                dead->reset();
            });
        // Connected once the new pump is in place, so the first bytes find it there.
        g_signal_connect(channel, "on-message-data", G_CALLBACK(onTunnelBytes), self);
        return;
    }
    {
        // The newest channel wins. The reference taken here keeps it alive for sendText(), which
        // uses it under the same lock.
        std::lock_guard guard(peer->lock_);
        if (peer->control_)
            gst_object_unref(peer->control_);
        peer->control_ = GST_WEBRTC_DATA_CHANNEL(gst_object_ref(channel));
    }
    g_signal_connect(channel, "on-message-string", G_CALLBACK(onControlText), self);
}

void LibWebrtcTransport::Peer::onControlText(GstWebRTCDataChannel*, gchar* text, gpointer self)
{
    auto* peer = static_cast<Peer*>(self);
    // Control text also counts as a sign of life on the link. The false sets it apart from decoded
    // pictures and sound, which pass true.
    peer->link_.onMedia(nowMs(), false);
    if (!peer->closing_ && text && peer->setup_.callbacks.onControl)
        peer->setup_.callbacks.onControl(peer->setup_.guest, text);
}

void LibWebrtcTransport::Peer::onTunnelBytes(GstWebRTCDataChannel*, GBytes* bytes, gpointer self)
{
    auto* peer = static_cast<Peer*>(self);
    if (!bytes)
        return;
    gsize size = 0;
    const auto* data = static_cast<const uint8_t*>(g_bytes_get_data(bytes, &size));
    // Held through onMessage(), so neither close() nor a new channel can take the pump away in the
    // middle of the call. The data belongs to bytes and is borrowed for the call.
    std::lock_guard guard(peer->tunnelLock_);
    if (peer->pump_)
        peer->pump_->onMessage(data, size);
}

// False means there is no control channel or it is not open. True means the text was handed to the
// channel, not that the guest has received it.
bool LibWebrtcTransport::Peer::sendText(const std::string& text)
{
    std::lock_guard guard(lock_);
    if (!control_)
        return false;
    GstWebRTCDataChannelState state = GST_WEBRTC_DATA_CHANNEL_STATE_CLOSED;
    g_object_get(control_, "ready-state", &state, nullptr);
    if (state != GST_WEBRTC_DATA_CHANNEL_STATE_OPEN)
        return false;
    gst_webrtc_data_channel_send_string(control_, text.c_str());
    return true;
}

bool LibWebrtcTransport::Peer::setRemoteAnswer(const std::string& text)
{
    GstSDPMessage* sdp = nullptr;
    if (gst_sdp_message_new_from_text(text.c_str(), &sdp) != GST_SDP_OK) {
        if (sdp)
            gst_sdp_message_free(sdp);
        return false;
    }
    GstWebRTCSessionDescription* description = gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_ANSWER, sdp);
    // No promise is passed, so the method's true says only that the text parsed; whether webrtcbin
    // accepts the answer is not reported back.
    g_signal_emit_by_name(webrtc_, "set-remote-description", description, nullptr);
    gst_webrtc_session_description_free(description);
    return true;
}

bool LibWebrtcTransport::Peer::addCandidate(const std::string& candidate, int32_t sdpMLineIndex)
{
    // A negative index has to stop here, because the cast to guint would turn -1 into 4294967295.
    if (candidate.empty() || sdpMLineIndex < 0)
        return false;
    g_signal_emit_by_name(webrtc_, "add-ice-candidate", guint(sdpMLineIndex), candidate.c_str());
    return true;
}

// Incoming media: the first video and the first audio track are decoded for the guest's
// share; any further track ends in a fakesink so the session keeps flowing.
void LibWebrtcTransport::Peer::onIncomingPad(GstElement*, GstPad* pad, gpointer self)
{
    auto* peer = static_cast<Peer*>(self);
    // pad-added also fires for the sink pads of tracks we send, and those have nothing to decode.
    if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC || peer->closing_)
        return;
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (!caps)
        caps = gst_pad_query_caps(pad, nullptr);
    const GstStructure* s = caps ? gst_caps_get_structure(caps, 0) : nullptr;
    const gchar* media = s ? gst_structure_get_string(s, "media") : nullptr;
    // Stays 0 when the caps carry no ssrc; statsOf() treats 0 as matching no track.
    guint ssrc = 0;
    if (s)
        gst_structure_get_uint(s, "ssrc", &ssrc);
    const bool video = media && std::strcmp(media, "video") == 0;
    const bool audio = media && std::strcmp(media, "audio") == 0;
    std::fprintf(stderr, "[LiveRTC] guest %s: a track arrived\n", peer->setup_.guest.c_str());
    std::fprintf(stderr, "[LiveRTC] guest %s: attaching their %s\n", peer->setup_.guest.c_str(),
                 media ? media : "media");
    // Not before this point, because s and media point into caps.
    if (caps)
        gst_caps_unref(caps);
    GstElement* target = nullptr;
    // exchange() returns the earlier value, so just one video pad gets a decoder even if two
    // arrive together. Testing the kind first keeps an audio pad from using up the video slot.
    if (video && !peer->videoLinked_.exchange(true)) {
        peer->videoSsrc_ = ssrc;
        target = peerAddElement(peer->pipeline_, "decodebin");
    } else if (audio && !peer->audioLinked_.exchange(true)) {
        peer->audioSsrc_ = ssrc;
        target = peerAddElement(peer->pipeline_, "decodebin");
    } else {
        target = peerAddElement(peer->pipeline_, "fakesink");
    }
    if (!target) {
        LibWebrtcTransport::fault("addPeer");
        return;
    }
    // decodebin creates its output pad only once it has recognised the stream, so the rest of the
    // chain is built in onDecodedPad(). A fakesink has no output to wait for.
    if (std::strcmp(G_OBJECT_TYPE_NAME(target), "GstDecodeBin") == 0)
        g_signal_connect(target, "pad-added", G_CALLBACK(onDecodedPad), self);
    // An element added to a running pipeline does not start by itself. It is started before the
    // link is made, so the first packets meet an element ready to take them.
    gst_element_sync_state_with_parent(target);
    GstPad* sink = gst_element_get_static_pad(target, "sink");
    if (gst_pad_link(pad, sink) != GST_PAD_LINK_OK)
        LibWebrtcTransport::fault("addPeer");
    gst_object_unref(sink);
}

// Builds the tail of a track: converter, then a resampler for sound, then a capsfilter and an
// appsink. Caps that do not begin with "video/" are handled as sound.
void LibWebrtcTransport::Peer::onDecodedPad(GstElement*, GstPad* pad, gpointer self)
{
    auto* peer = static_cast<Peer*>(self);
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (!caps)
        caps = gst_pad_query_caps(pad, nullptr);
    const std::string name = caps ? gst_structure_get_name(gst_caps_get_structure(caps, 0)) : "";
    if (caps)
        gst_caps_unref(caps);
    const bool video = name.rfind("video/", 0) == 0;
    GstElement* convert = peerAddElement(peer->pipeline_, video ? "videoconvert" : "audioconvert");
    GstElement* resample = video ? nullptr : peerAddElement(peer->pipeline_, "audioresample");
    GstElement* filter = peerAddElement(peer->pipeline_, "capsfilter");
    GstElement* sink = peerAddElement(peer->pipeline_, "appsink");
    if (!convert || !filter || !sink || (!video && !resample)) {
        LibWebrtcTransport::fault("addPeer");
        return;
    }
    // The sample handlers rely on these formats: four bytes per pixel for pictures, and
    // interleaved 16-bit stereo at 48000 Hz for sound. A change here needs the same change there.
    GstCaps* want = gst_caps_from_string(video ? "video/x-raw,format=RGBA"
                                               : "audio/x-raw,format=S16LE,rate=48000,channels=2,layout=interleaved");
    g_object_set(filter, "caps", want, nullptr);
    gst_caps_unref(want);
    // The guest's sound never reaches a sound device of ours: only the share plays it.
    g_object_set(sink, "emit-signals", TRUE, "sync", FALSE, "max-buffers", 4u, "drop", TRUE, nullptr);
    g_signal_connect(sink, "new-sample", G_CALLBACK(video ? onVideoSample : onAudioSample), self);
    const bool linked = video ? gst_element_link_many(convert, filter, sink, nullptr)
                              : gst_element_link_many(convert, resample, filter, sink, nullptr);
    // resample is null for video, hence the test. The chain is started before the decoder's pad is
    // linked to it.
    for (GstElement* e : {convert, resample, filter, sink})
        if (e)
            gst_element_sync_state_with_parent(e);
    GstPad* in = gst_element_get_static_pad(convert, "sink");
    if (!linked || gst_pad_link(pad, in) != GST_PAD_LINK_OK)
        LibWebrtcTransport::fault("addPeer");
    gst_object_unref(in);
}

GstFlowReturn LibWebrtcTransport::Peer::onVideoSample(GstElement* appsink, gpointer self)
{
    auto* peer = static_cast<Peer*>(self);
    GstSample* sample = gst_app_sink_pull_sample(GST_APP_SINK(appsink));
    if (!sample)
        return GST_FLOW_OK;
    const GstStructure* s = gst_caps_get_structure(gst_sample_get_caps(sample), 0);
    int w = 0, h = 0;
    gst_structure_get_int(s, "width", &w);
    gst_structure_get_int(s, "height", &h);
    GstMapInfo map;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    if (w > 0 && h > 0 && buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        // The receiver gets a width and height but no byte count, so a buffer too short for them
        // is skipped. A 1280x720 picture needs 3,686,400 bytes. Multiplying as size_t keeps large
        // sizes from overflowing int.
        if (map.size >= std::size_t(w) * std::size_t(h) * 4 && !peer->closing_) {
            peer->link_.onMedia(nowMs(), true);
            if (peer->framesDecoded_++ == 0)
                std::fprintf(stderr, "[LiveRTC] guest %s: first picture in (%dx%d)\n", peer->setup_.guest.c_str(), w, h);
            // Until a sender time is known this is 0, and videoHanded_ keeps its earlier value.
            if (const double sent = peerSenderTimeMs(buffer); sent > 0)
                peer->handOn(peer->videoHanded_, sent);
            // The new size is announced before the first picture that has it. width_ and height_
            // are stored for statsOf() as well.
            if ((w != peer->width_ || h != peer->height_) && peer->setup_.callbacks.onVideoSize)
                peer->setup_.callbacks.onVideoSize(peer->setup_.guest, w, h);
            peer->width_ = w;
            peer->height_ = h;
            // The buffer is unmapped right after this, so the pointer is good only during the
            // callback.
            if (peer->setup_.callbacks.onPicture)
                peer->setup_.callbacks.onPicture(peer->setup_.guest, map.data, w, h);
        }
        gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

GstFlowReturn LibWebrtcTransport::Peer::onAudioSample(GstElement* appsink, gpointer self)
{
    auto* peer = static_cast<Peer*>(self);
    GstSample* sample = gst_app_sink_pull_sample(GST_APP_SINK(appsink));
    if (!sample)
        return GST_FLOW_OK;
    GstMapInfo map;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        // Counts single values over both channels. A 20 ms buffer of 3840 bytes holds 1920 of
        // them, and the callback below is told 960 frames.
        const std::size_t samples = map.size / 2;
        peer->link_.onMedia(nowMs(), true);
        if (const double sent = peerSenderTimeMs(buffer); sent > 0)
            peer->handOn(peer->audioHanded_, sent);
        // The storage is reused from buffer to buffer, so the pointer given to onSound holds this
        // sound only until the next sample arrives.
        peer->sound_.resize(samples);
        const auto* in = reinterpret_cast<const int16_t*>(map.data);
        int peak = 0;
        for (std::size_t i = 0; i < samples; ++i) {
            // Scales to -1 up to just under 1: -32768 gives -1.0 and 16384 gives 0.5. The peak is
            // taken as int, where the absolute value of -32768 still fits.
            peer->sound_[i] = float(in[i]) / 32768.0f;
            peak = std::max(peak, std::abs(int(in[i])));
        }
        // The level is tested first, so a quiet buffer does not use up the one log line.
        if (peak > 64 && !peer->voiceHeard_.exchange(true))
            std::fprintf(stderr, "[LiveRTC] guest %s: their voice is reaching the desk (peak %d)\n",
                         peer->setup_.guest.c_str(), peak);
        if (!peer->closing_ && samples >= 2 && peer->setup_.callbacks.onSound)
            peer->setup_.callbacks.onSound(peer->setup_.guest, peer->sound_.data(), int32_t(samples / 2), 48000, 2);
        gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

// Both fields change together under the lock, and handed() copies them under the same lock.
// Otherwise a reader could pair a new sender time with an old local time and get the wrong age.
void LibWebrtcTransport::Peer::handOn(Handed& stream, double senderMs)
{
    std::lock_guard guard(handedLock_);
    stream = {senderMs, nowMs()};
}

LibWebrtcTransport::Peer::Handed LibWebrtcTransport::Peer::handed(const Handed& stream)
{
    std::lock_guard guard(handedLock_);
    return stream;
}

// Turns webrtcbin's reply, one nested structure per statistic, into flat records of texts and
// numbers. Entries that are not structures or whose kind has no name are skipped, and a null reply
// gives an empty list.
std::vector<StatsRecord> LibWebrtcTransport::Peer::statsOf(const GstStructure* reply)
{
    std::vector<StatsRecord> out;
    if (!reply)
        return out;
    // Read once, so the picture and sound estimates are aged to the same moment and can be
    // compared.
    const int64_t now = nowMs();
    const int fields = gst_structure_n_fields(reply);
    out.reserve(std::size_t(fields));
    for (int i = 0; i < fields; ++i) {
        const GValue* value = gst_structure_get_value(reply, gst_structure_nth_field_name(reply, i));
        if (!value || !GST_VALUE_HOLDS_STRUCTURE(value))
            continue;
        const GstStructure* s = gst_value_get_structure(value);
        GstWebRTCStatsType type{};
        if (!gst_structure_get_enum(s, "type", GST_TYPE_WEBRTC_STATS_TYPE, reinterpret_cast<gint*>(&type)))
            continue;
        const char* typeName = peerStatsType(type);
        if (!typeName)
            continue;
        StatsRecord r;
        r.type = typeName;
        if (const gchar* id = gst_structure_get_string(s, "id"))
            r.id = id;
        double ms = 0;
        gst_structure_get_double(s, "timestamp", &ms);
        // Milliseconds to microseconds: 1234.5 becomes 1234500. A record without a timestamp gets
        // 0.
        r.timestampUs = int64_t(ms * 1000.0);
        for (int f = 0; f < gst_structure_n_fields(s); ++f) {
            const gchar* field = gst_structure_nth_field_name(s, f);
            const GValue* v = gst_structure_get_value(s, field);
            const std::string name = LiveCallStats::memberName(field);
            double number = 0;
            bool isNumber = true;
            switch (G_VALUE_TYPE(v)) {
            case G_TYPE_STRING:
                if (const gchar* text = g_value_get_string(v))
                    r.texts[name] = text;
                isNumber = false;
                break;
            case G_TYPE_BOOLEAN:
                number = g_value_get_boolean(v) ? 1 : 0;
                break;
            case G_TYPE_INT:
                number = g_value_get_int(v);
                break;
            case G_TYPE_UINT:
                number = g_value_get_uint(v);
                break;
            case G_TYPE_INT64:
                number = double(g_value_get_int64(v));
                break;
            case G_TYPE_UINT64:
                number = double(g_value_get_uint64(v));
                break;
            case G_TYPE_DOUBLE:
                number = g_value_get_double(v);
                break;
            // Other value types, such as the enum in "type", have no place in either map and are
            // left out.
            default:
                isNumber = false;
            }
            // A value of -1 is not stored, so readers find the number missing instead of a
            // misleading -1.
            if (isNumber && number != -1)
                r.numbers[name] = number;
        }
        if (r.type == "inbound-rtp") {
            // The media engine names both kinds alike: the pads' SSRCs tell them apart.
            const auto ssrc = uint32_t(r.number("ssrc", 0));
            // Zero is ruled out first, because onIncomingPad() stores 0 for a track without an
            // ssrc and two unknowns would otherwise match.
            if (ssrc && ssrc == videoSsrc_) {
                r.texts["kind"] = "video";
                // These come from our own counters and replace whatever webrtcbin reported under
                // the same names. Pictures are counted as they leave the appsink, so ones dropped
                // from its queue are not included.
                r.numbers["framesDecoded"] = double(framesDecoded_.load());
                r.numbers["frameWidth"] = width_.load();
                r.numbers["frameHeight"] = height_.load();
                if (const double playout = playoutNow(handed(videoHanded_), now); playout > 0)
                    r.numbers["estimatedPlayoutTimestamp"] = playout;
            } else if (ssrc && ssrc == audioSsrc_) {
                r.texts["kind"] = "audio";
                if (const double playout = playoutNow(handed(audioHanded_), now); playout > 0)
                    r.numbers["estimatedPlayoutTimestamp"] = playout;
            } else {
                // A track that matches neither pad, such as one sent to a fakesink, gets an empty
                // kind so that it is not taken for the picture or sound being shown.
                r.texts["kind"].clear();
                r.texts["mediaType"].clear();
            }
        }
        out.push_back(std::move(r));
    }
    return out;
}

} // namespace tarnwicklive
