/*
 * Plays one WebRTC peer on a GStreamer pipeline around a webrtcbin: it sends test pictures and
 * sound, or opens only a data channel, and records what the other side sends back. build makes the
 * pipeline and asks for an offer; the caller then polls takeOffer, hands the reply to applyAnswer
 * and carries candidates both ways. GStreamer's threads fill the offer, candidates, texts, tunnel
 * bytes and host_ under lock_, and the getters copy them out under the same lock. restart swaps in
 * a fresh connection, and generation_ keeps late offers of the old one from counting for the new.
 */
#include "support/loopback_guest.h"

#include <gst/app/gstappsink.h>
#include <gst/sdp/sdp.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace testsupport {

namespace {

// Counted from each whole second, where the flash falls: the beep sounds from 200 ms up to 300 ms,
// and onBeepSound mutes the rest.
constexpr GstClockTime kGuestBeepAfterFlash = 200 * GST_MSECOND;
constexpr GstClockTime kGuestBeepLength = 100 * GST_MSECOND;

// `name` must be an element of the pipeline with a static src pad. The probe stays on the pad
// after both references are given back, and it gets no user data, so a callback has only the
// buffer to go by.
void guestProbe(GstElement* pipeline, const char* name, GstPadProbeCallback probe)
{
    GstElement* element = gst_bin_get_by_name(GST_BIN(pipeline), name);
    GstPad* pad = gst_element_get_static_pad(element, "src");
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, probe, nullptr, nullptr);
    gst_object_unref(pad);
    gst_object_unref(element);
}

} // namespace

// The settings are kept as members because restart builds from them again. flashAndBeep wins over
// withMedia; the pattern and the picture size count only for the plain media, as the flashing
// pictures are fixed at 320x240.
LoopbackGuest::LoopbackGuest(bool withMedia, const char* label, bool flashAndBeep, int pictureDelayMs, std::string relayUri,
                             std::string videoPattern, int pictureWidth, int pictureHeight)
    : withMedia_(withMedia), flashAndBeep_(flashAndBeep), pictureDelayMs_(pictureDelayMs), label_(label),
      relayUri_(std::move(relayUri)), videoPattern_(std::move(videoPattern)), pictureWidth_(pictureWidth),
      pictureHeight_(pictureHeight)
{
    build();
}

LoopbackGuest::~LoopbackGuest()
{
    release();
}

// Only the state of the handshake is cleared. Received texts, tunnel bytes and host_ live on, so
// counts and peaks run across both connections.
void LoopbackGuest::restart()
{
    // The dropped connection's late answers are told apart before it is taken down.
    {
        std::lock_guard guard(lock_);
        ++generation_;
    }
    // Called without lock_: stopping the pipeline waits for its streaming threads, and one of them
    // may itself be waiting for lock_ in onHostSample.
    release();
    {
        // Cleared once the old pipeline is down, so a candidate it still found while closing is
        // not handed out as the new connection's.
        std::lock_guard guard(lock_);
        offer_.clear();
        offerFailed_ = false;
        candidates_.clear();
    }
    build();
}

void LoopbackGuest::build()
{
    // The probed identity stands before the queue, so a flash is chosen by capture time and
    // delayed afterwards: 50 ms becomes a threshold of 50000000 ns. The queue's size limits are
    // off because a long delay would otherwise fill it before the threshold is reached.
    const std::string flashing =
        "videotestsrc is-live=true pattern=black ! video/x-raw,format=I420,width=320,height=240,framerate=30/1 ! "
        "identity name=flash ! queue max-size-buffers=0 max-size-bytes=0 max-size-time=0 min-threshold-time=" +
        std::to_string(std::int64_t(pictureDelayMs_) * GST_MSECOND) + " ! videoconvert ! vp8enc deadline=1 ! rtpvp8pay ! "
        "application/x-rtp,media=video,encoding-name=VP8,payload=96 ! w. "
        "audiotestsrc is-live=true wave=sine freq=1000 volume=0.5 samplesperbuffer=240 ! "
        "audio/x-raw,format=S16LE,rate=48000,channels=2,layout=interleaved ! identity name=beep ! opusenc ! "
        "rtpopuspay ! application/x-rtp,media=audio,encoding-name=OPUS,payload=97 ! w. ";
    // holdMedia finds its gates by the names holdv and holda, which only the plain media has. With
    // no media at all the string is empty and webrtcbin is parsed alone.
    const std::string media = flashAndBeep_ ? flashing :
        withMedia_ ? "videotestsrc is-live=true pattern=" + videoPattern_ + " ! video/x-raw,width=" + std::to_string(pictureWidth_) +
                         ",height=" + std::to_string(pictureHeight_) + ",framerate=15/1 ! "
                     "identity name=holdv ! videoconvert ! vp8enc deadline=1 ! rtpvp8pay ! "
                     "application/x-rtp,media=video,encoding-name=VP8,payload=96 ! w. "
                     "audiotestsrc is-live=true wave=sine ! identity name=holda ! audioconvert ! audioresample ! opusenc ! rtpopuspay ! "
                     "application/x-rtp,media=audio,encoding-name=OPUS,payload=97 ! w. "
                   : "";
    GError* error = nullptr;
    GstElement* parsed = gst_parse_launch((media + "webrtcbin name=w bundle-policy=max-bundle").c_str(), &error);
    if (error)
        g_error_free(error);
    // Parsing a single element gives that element and not a pipeline; it is wrapped, since
    // onIncomingPad and onDecodedPad need a bin to add to.
    if (GST_IS_PIPELINE(parsed)) {
        pipeline_ = parsed;
    } else { // a lone webrtcbin
        pipeline_ = gst_pipeline_new(nullptr);
        gst_bin_add(GST_BIN(pipeline_), parsed);
    }
    webrtc_ = gst_bin_get_by_name(GST_BIN(pipeline_), "w");
    if (flashAndBeep_) {
        // Sender reports tell the pictures' capture time, as a browser's do, not when they left.
        GstElement* rtpbin = gst_bin_get_by_name(GST_BIN(webrtc_), "rtpbin");
        g_object_set(rtpbin, "rtcp-sync-send-time", FALSE, nullptr);
        gst_object_unref(rtpbin);
        guestProbe(pipeline_, "flash", onFlashFrame);
        guestProbe(pipeline_, "beep", onBeepSound);
    }
    // With one local address given, the ICE agent gathers on that address alone and not on every
    // network interface, so the candidates stay on loopback.
    GstObject* ice = nullptr;
    g_object_get(webrtc_, "ice-agent", &ice, nullptr);
    g_object_set(ice, "ice-tcp", FALSE, nullptr);
    gboolean added = FALSE;
    g_signal_emit_by_name(ice, "add-local-ip-address", "127.0.0.1", &added);
    gst_object_unref(ice);
    // The relay policy leaves direct paths out, so a connection that comes up has gone through the
    // relay.
    if (!relayUri_.empty()) {
        g_signal_emit_by_name(webrtc_, "add-turn-server", relayUri_.c_str(), &added);
        g_object_set(webrtc_, "ice-transport-policy", GST_WEBRTC_ICE_TRANSPORT_POLICY_RELAY, nullptr);
    }
    // Connected before the pipeline starts, so that no early candidate is missed. The handler runs
    // on a GStreamer thread and copies the string, which is the emitter's.
    g_signal_connect(webrtc_, "on-ice-candidate", G_CALLBACK(+[](GstElement*, guint index, gchar* c, gpointer self) {
                         auto* g = static_cast<LoopbackGuest*>(self);
                         std::lock_guard guard(g->lock_);
                         g->candidates_.emplace_back(index, c);
                     }),
                     this);
    g_signal_connect(webrtc_, "pad-added", G_CALLBACK(onIncomingPad), this);
    // webrtcbin makes no data channel while it is in the NULL state, so READY comes first. Opening
    // the channel before the offer is asked for puts it into that offer.
    gst_element_set_state(pipeline_, GST_STATE_READY);
    channel_ = openChannel(label_.c_str());
    gst_element_set_state(pipeline_, GST_STATE_PLAYING);
    // One offer, made here: waiting for negotiation-needed raced with the data channel.
    askOffer();
}

// The answer to a create-offer comes on webrtcbin's own thread, possibly after a restart
// made a fresh peer connection: it is set on the connection that was asked, and kept
// only while that connection is still the guest's. A connection dropped before it
// answered, or one asked before its media's formats were known, answers with an error
// and no offer.
void LoopbackGuest::askOffer()
{
    // What the reply handler needs to know about the connection it was asked on, since the guest's
    // members may belong to a newer one by then.
    struct Ask {
        LoopbackGuest* guest;
        GstElement* webrtc;
        std::uint64_t generation;
    };
    // The extra reference keeps the asked webrtcbin valid after release has dropped the guest's
    // own; the destroy callback below gives it back together with the struct.
    auto* ask = new Ask{this, GST_ELEMENT(gst_object_ref(webrtc_)), generation_};
    GstPromise* p = gst_promise_new_with_change_func(
        [](GstPromise* promise, gpointer data) {
            const auto* a = static_cast<const Ask*>(data);
            GstWebRTCSessionDescription* offer = nullptr;
            // The handler also runs when the promise is interrupted or expires. The wait returns
            // at once here, as the result is already settled, and only a replied promise has a
            // structure to read.
            const GstStructure* reply =
                gst_promise_wait(promise) == GST_PROMISE_RESULT_REPLIED ? gst_promise_get_reply(promise) : nullptr;
            // An error reply is a structure too, but without this field, so the type check is what
            // tells success from failure. The offer read out is a copy and outlives the promise.
            if (reply && gst_structure_has_field_typed(reply, "offer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION))
                gst_structure_get(reply, "offer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &offer, nullptr);
            LoopbackGuest* g = a->guest;
            if (!offer) {
                // No offer made (the media's formats not known yet, or the connection closed
                // under it): the page asks again on its next step, as a browser's page retries.
                const GValue* error = reply ? gst_structure_get_value(reply, "error") : nullptr;
                // Copied because the message belongs to the reply, which goes away with the
                // promise.
                gchar* said = error && G_VALUE_HOLDS(error, G_TYPE_ERROR)
                                  ? g_strdup(static_cast<GError*>(g_value_get_boxed(error))->message)
                                  : g_strdup("no answer");
                gst_promise_unref(promise);
                std::lock_guard guard(g->lock_);
                // A failure of a dropped connection must not make takeOffer ask again on the new
                // one.
                if (g->generation_ == a->generation) {
                    g->offerFailed_ = true;
                    std::fprintf(stderr, "[loopback guest] no offer made (%s): asking again\n", said);
                }
                g_free(said);
                return;
            }
            gst_promise_unref(promise);
            // The generation is checked here before the connection is touched and again under the
            // lock below: a restart between the two has already cleared offer_, and the old text
            // would fill it again.
            if (g->currentGeneration() == a->generation) {
                g_signal_emit_by_name(a->webrtc, "set-local-description", offer, nullptr);
                gchar* text = gst_sdp_message_as_text(offer->sdp);
                std::lock_guard guard(g->lock_);
                if (g->generation_ == a->generation)
                    g->offer_ = text;
                g_free(text);
            }
            gst_webrtc_session_description_free(offer);
        },
        ask,
        [](gpointer data) {
            auto* a = static_cast<Ask*>(data);
            gst_object_unref(a->webrtc);
            delete a;
        });
    g_signal_emit_by_name(webrtc_, "create-offer", nullptr, p);
}

std::uint64_t LoopbackGuest::currentGeneration()
{
    std::lock_guard guard(lock_);
    return generation_;
}

// Does nothing when already released. The pipeline goes to NULL before any reference is dropped,
// so its streaming threads have stopped by the time the elements can be freed.
void LoopbackGuest::release()
{
    if (!pipeline_)
        return;
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    if (channel_)
        gst_object_unref(channel_);
    gst_object_unref(webrtc_);
    gst_object_unref(pipeline_);
    channel_ = nullptr;
    webrtc_ = nullptr;
    pipeline_ = nullptr;
}

// Despite its name it leaves the offer in place, so repeated calls return the same text until a
// restart; joinLoopbackCall relies on that. Empty means not ready yet.
std::string LoopbackGuest::takeOffer()
{
    bool again = false;
    {
        std::lock_guard guard(lock_);
        if (!offer_.empty())
            return offer_;
        // Reading the flag also clears it, so one failure leads to one new request, however often
        // the caller polls.
        again = std::exchange(offerFailed_, false);
    }
    // Asked after the lock is released, because the reply handler takes the same lock.
    if (again && webrtc_)
        askOffer();
    return {};
}

// Needs a live connection whose offer was made. The call does not wait for the answer to be
// applied; connectionState shows how it went on.
void LoopbackGuest::applyAnswer(const std::string& text)
{
    GstSDPMessage* sdp = nullptr;
    gst_sdp_message_new_from_text(text.c_str(), &sdp);
    // The description takes over `sdp`, so freeing the description frees both.
    GstWebRTCSessionDescription* answer = gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_ANSWER, sdp);
    g_signal_emit_by_name(webrtc_, "set-remote-description", answer, nullptr);
    gst_webrtc_session_description_free(answer);
}

void LoopbackGuest::addCandidate(unsigned index, const std::string& candidate)
{
    g_signal_emit_by_name(webrtc_, "add-ice-candidate", guint(index), candidate.c_str());
}

// Hands each candidate out once: the list is emptied in the same locked step, so none that arrives
// meanwhile is lost.
std::vector<std::pair<unsigned, std::string>> LoopbackGuest::takeCandidates()
{
    std::lock_guard guard(lock_);
    return std::exchange(candidates_, {});
}

// A text is not queued for later: before the channel is open it is dropped and the result is
// false. True means handed to the channel, not received at the other end.
bool LoopbackGuest::send(const std::string& text)
{
    if (!channelOpen())
        return false;
    gst_webrtc_data_channel_send_string(channel_, text.c_str());
    return true;
}

// A null `channel` stands for the guest's own one, opened in build.
bool LoopbackGuest::channelOpen(GstWebRTCDataChannel* channel)
{
    GstWebRTCDataChannelState state = GST_WEBRTC_DATA_CHANNEL_STATE_CLOSED;
    g_object_get(channel ? channel : channel_, "ready-state", &state, nullptr);
    return state == GST_WEBRTC_DATA_CHANNEL_STATE_OPEN;
}

void LoopbackGuest::holdMedia(bool hold)
{
    std::lock_guard guard(lock_);
    if (!pipeline_)
        return;
    for (const char* name : {"holdv", "holda"})
        if (GstElement* gate = gst_bin_get_by_name(GST_BIN(pipeline_), name)) {
            // At 1.0 the identity drops every buffer and at 0.0 it passes them all. The sources
            // run on meanwhile, so timestamps continue with a gap after a hold.
            g_object_set(gate, "drop-probability", hold ? 1.0f : 0.0f, nullptr);
            gst_object_unref(gate);
        }
}

std::string LoopbackGuest::connectionState()
{
    GstWebRTCPeerConnectionState state = GST_WEBRTC_PEER_CONNECTION_STATE_NEW;
    g_object_get(webrtc_, "connection-state", &state, nullptr);
    // The order must follow GStreamer's enumeration, as its value is the index: 2 gives
    // "connected". A value past the end gives "unknown".
    static const char* const names[] = {"new", "connecting", "connected", "disconnected", "failed", "closed"};
    return unsigned(state) < std::size(names) ? names[state] : "unknown";
}

std::string LoopbackGuest::iceGatheringState()
{
    GstWebRTCICEGatheringState state = GST_WEBRTC_ICE_GATHERING_STATE_NEW;
    g_object_get(webrtc_, "ice-gathering-state", &state, nullptr);
    static const char* const names[] = {"new", "gathering", "complete"};
    return unsigned(state) < std::size(names) ? names[state] : "unknown";
}

std::vector<std::string> LoopbackGuest::receivedTexts()
{
    std::lock_guard guard(lock_);
    return texts_;
}

// Texts and tunnel messages of every channel opened here land in the same texts_ and tunnel_. The
// caller owns the returned reference; release drops the one kept in channel_.
GstWebRTCDataChannel* LoopbackGuest::openChannel(const char* label)
{
    GstWebRTCDataChannel* channel = nullptr;
    g_signal_emit_by_name(webrtc_, "create-data-channel", label, nullptr, &channel);
    g_signal_connect(channel, "on-message-string", G_CALLBACK(+[](GstWebRTCDataChannel*, gchar* t, gpointer self) {
                         auto* g = static_cast<LoopbackGuest*>(self);
                         std::lock_guard guard(g->lock_);
                         g->texts_.push_back(t);
                     }),
                     this);
    g_signal_connect(channel, "on-message-data", G_CALLBACK(onTunnelMessage), this);
    return channel;
}

// A message is one type byte, a four-byte id with the low byte first, then the payload. Type 2
// adds payload to that id's stream and type 3 ends it; other types change nothing.
void LoopbackGuest::onTunnelMessage(GstWebRTCDataChannel* c, GBytes* b, gpointer self)
{
    auto* g = static_cast<LoopbackGuest*>(self);
    gsize size = 0;
    const auto* d = static_cast<const uint8_t*>(g_bytes_get_data(b, &size));
    if (size < 5)
        return;
    // Bytes 1, 1, 0, 0 give 1 + 256 = 257. The last byte is widened first, as shifting it by 24 as
    // an int could overflow the sign bit.
    const uint32_t id = d[1] | d[2] << 8 | d[3] << 16 | uint32_t(d[4]) << 24;
    {
        std::lock_guard guard(g->lock_);
        if (d[0] == 2)
            g->tunnel_[id].append(reinterpret_cast<const char*>(d + 5), size - 5);
        if (d[0] == 3)
            g->ended_[id] = true;
    }
    if (d[0] == 2) { // acknowledged at once, as a page does
        // The acknowledgement repeats the id and gives the payload's length without the header,
        // low byte first: 300 bytes are sent as 44, 1, 0, 0. It goes out on the channel the data
        // came on, after lock_ is released.
        const uint32_t n = uint32_t(size - 5);
        const uint8_t ack[9] = {4, d[1], d[2], d[3], d[4], uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
        GBytes* bytes = g_bytes_new(ack, sizeof ack);
        gst_webrtc_data_channel_send_data(c, bytes);
        g_bytes_unref(bytes);
    }
}

void LoopbackGuest::sendTunnel(GstWebRTCDataChannel* channel, uint8_t type, uint32_t id, const std::string& payload)
{
    // Built from a list of characters, so zero bytes in the id are kept: id 258 becomes 2, 1, 0,
    // 0.
    std::string m{char(type), char(id), char(id >> 8), char(id >> 16), char(id >> 24)};
    m += payload;
    GBytes* bytes = g_bytes_new(m.data(), m.size());
    gst_webrtc_data_channel_send_data(channel ? channel : channel_, bytes);
    g_bytes_unref(bytes);
}

// Both live sources count their time from the same start, so a flash at a whole second
// and a beep 200 ms after it are 200 ms apart when they leave the guest.
GstPadProbeReturn LoopbackGuest::onFlashFrame(GstPad*, GstPadProbeInfo* info, gpointer)
{
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    // Passes only the first frame of each second: at 30 frames a second the next one starts at
    // 33333333 ns, which is the limit itself, and is left black.
    if (!GST_BUFFER_PTS_IS_VALID(buffer) || GST_BUFFER_PTS(buffer) % GST_SECOND >= GST_SECOND / 30)
        return GST_PAD_PROBE_OK;
    // Making the buffer writable may replace it with a copy, so the result has to be put back into
    // the probe for the pipeline to send it on.
    buffer = gst_buffer_make_writable(buffer);
    GST_PAD_PROBE_INFO_DATA(info) = buffer;
    GstMapInfo map;
    if (gst_buffer_map(buffer, &map, GST_MAP_WRITE)) {
        // The size of the brightness plane for the caps set in build; the two must change
        // together. The colour planes behind it are left alone, so the frame turns white.
        const gsize luma = 320 * 240;
        std::fill(map.data, map.data + std::min(luma, map.size), uint8_t(235));
        gst_buffer_unmap(buffer, &map);
    }
    return GST_PAD_PROBE_OK;
}

GstPadProbeReturn LoopbackGuest::onBeepSound(GstPad*, GstPadProbeInfo* info, gpointer)
{
    GstBuffer* buffer = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
    GST_PAD_PROBE_INFO_DATA(info) = buffer;
    const GstClockTime start = GST_BUFFER_PTS(buffer);
    GstMapInfo map;
    if (GST_CLOCK_TIME_IS_VALID(start) && gst_buffer_map(buffer, &map, GST_MAP_WRITE)) {
        auto* samples = reinterpret_cast<int16_t*>(map.data);
        // Each sample frame is two 16-bit channels, four bytes, and is timed by itself, so the
        // beep's edges may fall inside a buffer. In a buffer starting at 1.298 s, frame 96 lies 2
        // ms on, at 300 ms, and is the first one muted.
        for (gsize frame = 0; frame < map.size / 4; ++frame) {
            const GstClockTime at = (start + gst_util_uint64_scale(frame, GST_SECOND, 48000)) % GST_SECOND;
            if (at < kGuestBeepAfterFlash || at >= kGuestBeepAfterFlash + kGuestBeepLength)
                samples[2 * frame] = samples[2 * frame + 1] = 0;
        }
        gst_buffer_unmap(buffer, &map);
    }
    return GST_PAD_PROBE_OK;
}

void LoopbackGuest::onIncomingPad(GstElement*, GstPad* pad, gpointer self)
{
    auto* g = static_cast<LoopbackGuest*>(self);
    // Only source pads carry the host's media; webrtcbin's sink pads take the guest's own.
    if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC)
        return;
    GstElement* decode = gst_element_factory_make("decodebin", nullptr);
    g_signal_connect(decode, "pad-added", G_CALLBACK(onDecodedPad), g);
    gst_bin_add(GST_BIN(g->pipeline_), decode);
    // An element added to a running pipeline stays in its old state until told, and would refuse
    // the data.
    gst_element_sync_state_with_parent(decode);
    GstPad* sink = gst_element_get_static_pad(decode, "sink");
    gst_pad_link(pad, sink);
    gst_object_unref(sink);
}

void LoopbackGuest::onDecodedPad(GstElement*, GstPad* pad, gpointer self)
{
    auto* g = static_cast<LoopbackGuest*>(self);
    GstCaps* caps = gst_pad_query_caps(pad, nullptr);
    // Whatever is not video is taken for sound.
    const bool video = g_str_has_prefix(gst_structure_get_name(gst_caps_get_structure(caps, 0)), "video/");
    gst_caps_unref(caps);
    GError* error = nullptr;
    // The fixed formats are what onHostSample reads byte by byte. sync=false hands samples over as
    // they arrive, not at their playing time, and TRUE gives the bin the "sink" pad linked below.
    GstElement* bin = gst_parse_bin_from_description(
        video ? "videoconvert ! video/x-raw,format=I420 ! appsink name=s emit-signals=true sync=false"
              : "audioconvert ! audioresample ! audio/x-raw,format=S16LE,rate=48000,channels=2 ! appsink name=s "
                "emit-signals=true sync=false",
        TRUE, &error);
    if (error)
        g_error_free(error);
    GstElement* sink = gst_bin_get_by_name(GST_BIN(bin), "s");
    // One handler serves both kinds of sink, and this mark tells it which one called.
    g_object_set_data(G_OBJECT(sink), "video", GINT_TO_POINTER(video));
    g_signal_connect(sink, "new-sample", G_CALLBACK(onHostSample), g);
    gst_object_unref(sink);
    gst_bin_add(GST_BIN(g->pipeline_), bin);
    gst_element_sync_state_with_parent(bin);
    GstPad* in = gst_element_get_static_pad(bin, "sink");
    gst_pad_link(pad, in);
    gst_object_unref(in);
}

GstFlowReturn LoopbackGuest::onHostSample(GstElement* sink, gpointer self)
{
    auto* g = static_cast<LoopbackGuest*>(self);
    GstSample* sample = gst_app_sink_pull_sample(GST_APP_SINK(sink));
    if (!sample)
        return GST_FLOW_OK;
    const bool video = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(sink), "video"));
    std::lock_guard guard(g->lock_);
    if (video) {
        const GstStructure* s = gst_caps_get_structure(gst_sample_get_caps(sample), 0);
        gst_structure_get_int(s, "width", &g->host_.width);
        gst_structure_get_int(s, "height", &g->host_.height);
        ++g->host_.pictures;
        if (GstMapInfo map; gst_buffer_map(gst_sample_get_buffer(sample), &map, GST_MAP_READ)) {
            // I420 rows of a width divisible by 4 have no padding.
            const std::size_t w = std::size_t(g->host_.width), row = std::size_t(g->host_.height / 2) * w;
            if (w % 4 == 0 && row + w <= map.size) {
                g->host_.leftLuma = map.data[row + w / 4];
                g->host_.rightLuma = map.data[row + 3 * w / 4];
            }
            gst_buffer_unmap(gst_sample_get_buffer(sample), &map);
        }
    } else if (GstMapInfo map; gst_buffer_map(gst_sample_get_buffer(sample), &map, GST_MAP_READ)) {
        const auto* samples = reinterpret_cast<const int16_t*>(map.data);
        for (gsize i = 0; i < map.size / 2; ++i) {
            // Taken as an int first: the lowest sample, -32768, has no positive 16-bit counterpart
            // and is capped at 32767.
            const auto level = int16_t(std::min(32767, std::abs(int(samples[i]))));
            g->host_.soundPeak = std::max<int16_t>(g->host_.soundPeak, level);
            g->host_.recentPeak = std::max<int16_t>(g->host_.recentPeak, level);
        }
        // Counts sample frames, four bytes for both channels, so 48000 make one second.
        g->host_.soundFrames += int64_t(map.size / 4);
        gst_buffer_unmap(gst_sample_get_buffer(sample), &map);
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

LoopbackGuest::HostMedia LoopbackGuest::hostMedia()
{
    std::lock_guard guard(lock_);
    return host_;
}

// Starts a new span for recentPeak alone, so a caller can tell whether sound came since its last
// call; soundPeak and the counts run on.
LoopbackGuest::HostMedia LoopbackGuest::takeHostMedia()
{
    std::lock_guard guard(lock_);
    HostMedia now = host_;
    host_.recentPeak = 0;
    return now;
}

// Empty until the stream's end message has come, so a partial stream is not returned. A stream
// that ended without data gives the same empty text.
std::string LoopbackGuest::received(uint32_t id)
{
    std::lock_guard guard(lock_);
    return ended_[id] ? tunnel_[id] : std::string();
}

} // namespace testsupport
