/*
 * Builds the host's sending side towards one guest and feeds it raw pictures and sound. addTracks
 * looks up the offered payload type of each wanted kind and has addBranch put a bin of source,
 * encoder and payloader into the pipeline, linked to a fresh webrtcbin pad. pushPicture and
 * pushSound then hand buffers to those sources. addTracks and the pushes touch the shared source
 * pointers under lock_, while building a branch and pushing a buffer happen outside it.
 */
#include "live/guests/gst/live_gst_host_feed.h"

#define GST_USE_UNSTABLE_API
#include <gst/app/gstappsrc.h>
#include <gst/webrtc/webrtc.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "live/guests/gst/lib_webrtc_transport.h"

namespace tarnwicklive {

namespace {

// A few buffers at most: a slow encoder loses pictures, never the caller's time.
constexpr guint64 kHostVideoQueueBytes = 2 * 960 * 540 * 3 / 2;
// 30,720 bytes: sixteen chunks of 480 frames at 4 bytes a frame (two 16-bit channels), or 160 ms
// at 48 kHz.
constexpr guint64 kHostAudioQueueBytes = 16 * 480 * 4;

// The bin takes over the new element, so the returned pointer is borrowed and needs no release by
// the caller. Null when the element cannot be made.
GstElement* hostFeedElement(GstElement* bin, const char* factory)
{
    GstElement* e = gst_element_factory_make(factory, nullptr);
    if (e)
        gst_bin_add(GST_BIN(bin), e);
    return e;
}

// Uses up both arguments on either path: the buffer goes to the source or is released here, and
// the caller's reference to the source is dropped after the push.
bool hostFeedPushed(GstElement* source, GstBuffer* buffer)
{
    if (!source) { // the guest's offer had no track of this kind
        gst_buffer_unref(buffer);
        return true;
    }
    // The push takes the buffer over even when it returns an error, so it must not be released
    // again here.
    const GstFlowReturn flow = gst_app_src_push_buffer(GST_APP_SRC(source), buffer);
    gst_object_unref(source);
    // A source of a peer being stopped flushes: that is an ending, not a failure.
    return flow == GST_FLOW_OK || flow == GST_FLOW_FLUSHING;
}

} // namespace

LiveGstHostFeed::~LiveGstHostFeed()
{
    if (video_)
        gst_object_unref(video_);
    if (audio_)
        gst_object_unref(audio_);
}

int32_t LiveGstHostFeed::offeredPayloadType(const GstSDPMessage* offer, const char* media, const char* encoding)
{
    if (!offer)
        return -1;
    for (guint m = 0; m < gst_sdp_message_medias_len(offer); ++m) {
        const GstSDPMedia* section = gst_sdp_message_get_media(offer, m);
        if (g_strcmp0(gst_sdp_media_get_media(section), media) != 0)
            continue;
        for (guint a = 0; a < gst_sdp_media_attributes_len(section); ++a) {
            const GstSDPAttribute* attribute = gst_sdp_media_get_attribute(section, a);
            int pt = -1;
            char name[32] = {};
            // With "111 opus/48000/2" the scan gives 111 and "opus", which matches "OPUS" because
            // case is ignored. Both fields must be read, and %31 leaves room in name for the
            // terminating zero.
            if (g_strcmp0(attribute->key, "rtpmap") == 0 && attribute->value &&
                std::sscanf(attribute->value, "%d %31[^/]", &pt, name) == 2 && g_ascii_strcasecmp(name, encoding) == 0)
                return pt;
        }
        return -1;
    }
    return -1;
}

bool LiveGstHostFeed::addTracks(GstElement* pipeline, GstElement* webrtc, const GstSDPMessage* offer, bool video,
                                bool audio)
{
    bool ok = true;
    // A kind that is not wanted, already present or absent from the offer gets -1 and is skipped
    // without counting as a failure.
    const int32_t videoPt = video && !hasVideo() ? offeredPayloadType(offer, "video", "VP8") : -1;
    const int32_t audioPt = audio && !hasAudio() ? offeredPayloadType(offer, "audio", "OPUS") : -1;
    if (videoPt >= 0) {
        GstElement* source = addBranch(pipeline, webrtc, true, videoPt);
        ok = ok && source;
        // The branch is built before the lock is taken, so a push on another thread waits only for
        // the pointer to be stored.
        std::lock_guard guard(lock_);
        video_ = source;
    }
    if (audioPt >= 0) {
        GstElement* source = addBranch(pipeline, webrtc, false, audioPt);
        ok = ok && source;
        std::lock_guard guard(lock_);
        audio_ = source;
    }
    return ok;
}

// appsrc → encoder → payloader → a new webrtcbin sink pad whose transceiver sends and
// receives that codec at the guest's payload type. Returns the source, referenced.
GstElement* LiveGstHostFeed::addBranch(GstElement* pipeline, GstElement* webrtc, bool video, int32_t payloadType)
{
    GstElement* bin = gst_bin_new(video ? "host_video" : "host_audio");
    GstElement* source = hostFeedElement(bin, "appsrc");
    GstElement* convert = video ? nullptr : hostFeedElement(bin, "audioconvert");
    GstElement* encoder = hostFeedElement(bin, video ? "vp8enc" : "opusenc");
    GstElement* payloader = hostFeedElement(bin, video ? "rtpvp8pay" : "rtpopuspay");
    if (!source || !encoder || !payloader || (!video && !convert)) {
        // The elements made so far already belong to the bin, so releasing it frees them too.
        gst_object_unref(bin);
        LibWebrtcTransport::fault("addPeer");
        return nullptr;
    }
    // The picture size here is a starting value; pushPicture sets new caps when the size changes.
    GstCaps* raw = gst_caps_from_string(video ? "video/x-raw,format=I420,width=640,height=360,framerate=30/1"
                                              : "audio/x-raw,format=S16LE,rate=48000,channels=2,layout=interleaved");
    // The caller need not stamp its buffers: do-timestamp gives each one the running time at which
    // it arrives.
    g_object_set(source, "is-live", TRUE, "format", GST_FORMAT_TIME, "do-timestamp", TRUE, "block", FALSE, "max-bytes",
                 video ? kHostVideoQueueBytes : kHostAudioQueueBytes, "caps", raw, nullptr);
    gst_caps_unref(raw);
    // Leaking downstream drops the oldest queued buffers when the queue is full, so the guest gets
    // the most recent media.
    gst_util_set_object_arg(G_OBJECT(source), "leaky-type", "downstream");
    // A deadline of 1 microsecond selects the encoder's realtime mode. The cast matters because
    // the variadic call reads a 64-bit value for this property.
    if (video)
        g_object_set(encoder, "deadline", gint64(1), nullptr);
    else
        gst_util_set_object_arg(G_OBJECT(encoder), "bitrate-type", "vbr");
    g_object_set(payloader, "pt", guint(payloadType), nullptr);
    const bool linked = video ? gst_element_link_many(source, encoder, payloader, nullptr)
                              : gst_element_link_many(source, convert, encoder, payloader, nullptr);
    // The ghost pad gives the bin an outlet that can be linked to webrtcbin outside it. It holds
    // its own reference to the payloader's pad, so the one taken here is dropped.
    GstPad* out = gst_element_get_static_pad(payloader, "src");
    gst_element_add_pad(bin, gst_ghost_pad_new("src", out));
    gst_object_unref(out);
    gst_bin_add(GST_BIN(pipeline), bin);

    // Requesting the pad makes webrtcbin create the transceiver behind it, which is then read back
    // through the pad. That read returns a reference, released once the properties are set.
    GstPad* sink = gst_element_request_pad_simple(webrtc, "sink_%u");
    GstWebRTCRTPTransceiver* transceiver = nullptr;
    if (sink)
        g_object_get(sink, "transceiver", &transceiver, nullptr);
    gchar* codec = g_strdup_printf(video ? "application/x-rtp,media=video,encoding-name=VP8,clock-rate=90000,payload=%d"
                                         : "application/x-rtp,media=audio,encoding-name=OPUS,clock-rate=48000,"
                                           "encoding-params=(string)2,payload=%d",
                                   payloadType);
    GstCaps* preferred = gst_caps_from_string(codec);
    g_free(codec);
    // The host's stream id; webrtcbin writes it with the track's SSRC, which it learns from
    // the first buffer, so an answer made before media flowed carries neither.
    if (sink)
        g_object_set(sink, "msid", "host", nullptr);
    // The preference ties the codec to the guest's own number, for instance payload=96, and must
    // agree with the pt given to the payloader above.
    if (transceiver) {
        g_object_set(transceiver, "direction", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDRECV, "codec-preferences",
                     preferred, nullptr);
        gst_object_unref(transceiver);
    }
    gst_caps_unref(preferred);
    GstPad* binOut = gst_element_get_static_pad(bin, "src");
    const bool padLinked = sink && transceiver && gst_pad_link(binOut, sink) == GST_PAD_LINK_OK;
    gst_object_unref(binOut);
    if (sink)
        gst_object_unref(sink);
    // A newly added bin does not follow the pipeline's state by itself. Syncing comes last, and
    // only after both links succeeded, so the elements start with a complete path.
    if (!linked || !padLinked || !gst_element_sync_state_with_parent(bin)) {
        LibWebrtcTransport::fault("addPeer");
        return nullptr;
    }
    // The bin owns the source; this extra reference belongs to the feed and keeps the pointer
    // valid until the destructor drops it.
    return GST_ELEMENT(gst_object_ref(source));
}

bool LiveGstHostFeed::pushPicture(GstBuffer* i420, int32_t width, int32_t height)
{
    GstElement* source = nullptr;
    bool resized = false;
    {
        // The reference taken under the lock keeps the source alive for the push that follows
        // outside it.
        std::lock_guard guard(lock_);
        if (video_)
            source = GST_ELEMENT(gst_object_ref(video_));
        resized = width != width_ || height != height_;
        width_ = width;
        height_ = height;
    }
    // The caps go in ahead of the buffer, so the encoder learns the new size before the first
    // picture that has it. The stored size starts at 0 × 0, so the first picture counts as a
    // change.
    if (source && resized) {
        GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "I420", "width", G_TYPE_INT, width,
                                            "height", G_TYPE_INT, height, "framerate", GST_TYPE_FRACTION, 30, 1, nullptr);
        gst_app_src_set_caps(GST_APP_SRC(source), caps);
        gst_caps_unref(caps);
    }
    return hostFeedPushed(source, i420);
}

bool LiveGstHostFeed::pushSound(GstBuffer* s16Stereo48k)
{
    GstElement* source = nullptr;
    {
        std::lock_guard guard(lock_);
        if (audio_)
            source = GST_ELEMENT(gst_object_ref(audio_));
    }
    return hostFeedPushed(source, s16Stereo48k);
}

bool LiveGstHostFeed::hasVideo()
{
    std::lock_guard guard(lock_);
    return video_ != nullptr;
}

bool LiveGstHostFeed::hasAudio()
{
    std::lock_guard guard(lock_);
    return audio_ != nullptr;
}

} // namespace tarnwicklive
