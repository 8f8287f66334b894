// Calls over the real media engine on this machine: an in-process webrtcbin guest with
// test pictures, a test tone and a data channel, host candidates on 127.0.0.1 only and no
// STUN server, so no call leaves the machine.
#include <gtest/gtest.h>

#include <gst/gst.h>
#define GST_USE_UNSTABLE_API
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "live/guests/gst/lib_webrtc_transport.h"
#include "live/guests/gst/live_gst_plugins.h"
#include "support/event_wait.h"

using namespace tarnwicklive;

namespace {

// The guest's side: offers, answers to nothing, trickles candidates and talks on "ctrl".
class LoopbackGuest {
public:
    explicit LoopbackGuest(bool withMedia)
    {
        const std::string media =
            withMedia ? "videotestsrc is-live=true pattern=ball ! video/x-raw,width=320,height=240,framerate=15/1 ! "
                        "videoconvert ! vp8enc deadline=1 ! rtpvp8pay ! "
                        "application/x-rtp,media=video,encoding-name=VP8,payload=96 ! w. "
                        "audiotestsrc is-live=true wave=sine ! audioconvert ! audioresample ! opusenc ! rtpopuspay ! "
                        "application/x-rtp,media=audio,encoding-name=OPUS,payload=97 ! w. "
                      : "";
        GError* error = nullptr;
        GstElement* parsed = gst_parse_launch((media + "webrtcbin name=w bundle-policy=max-bundle").c_str(), &error);
        if (error)
            g_error_free(error);
        if (GST_IS_PIPELINE(parsed)) {
            pipeline_ = parsed;
        } else { // a lone webrtcbin
            pipeline_ = gst_pipeline_new(nullptr);
            gst_bin_add(GST_BIN(pipeline_), parsed);
        }
        webrtc_ = gst_bin_get_by_name(GST_BIN(pipeline_), "w");
        GstObject* ice = nullptr;
        g_object_get(webrtc_, "ice-agent", &ice, nullptr);
        g_object_set(ice, "ice-tcp", FALSE, nullptr);
        gboolean added = FALSE;
        g_signal_emit_by_name(ice, "add-local-ip-address", "127.0.0.1", &added);
        gst_object_unref(ice);
        g_signal_connect(webrtc_, "on-ice-candidate", G_CALLBACK(+[](GstElement*, guint index, gchar* c, gpointer self) {
                             auto* g = static_cast<LoopbackGuest*>(self);
                             std::lock_guard guard(g->lock);
                             g->candidates.emplace_back(index, c);
                         }),
                         this);
        g_signal_connect(webrtc_, "on-negotiation-needed", G_CALLBACK(+[](GstElement* w, gpointer self) {
                             GstPromise* p = gst_promise_new_with_change_func(
                                 [](GstPromise* promise, gpointer me) {
                                     auto* g = static_cast<LoopbackGuest*>(me);
                                     GstWebRTCSessionDescription* offer = nullptr;
                                     gst_structure_get(gst_promise_get_reply(promise), "offer",
                                                       GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &offer, nullptr);
                                     gst_promise_unref(promise);
                                     g_signal_emit_by_name(g->webrtc_, "set-local-description", offer, nullptr);
                                     gchar* text = gst_sdp_message_as_text(offer->sdp);
                                     std::lock_guard guard(g->lock);
                                     g->offer = text;
                                     g_free(text);
                                     gst_webrtc_session_description_free(offer);
                                 },
                                 self, nullptr);
                             g_signal_emit_by_name(w, "create-offer", nullptr, p);
                         }),
                         this);
        gst_element_set_state(pipeline_, GST_STATE_READY);
        g_signal_emit_by_name(webrtc_, "create-data-channel", "ctrl", nullptr, &channel_);
        g_signal_connect(channel_, "on-message-string", G_CALLBACK(+[](GstWebRTCDataChannel*, gchar* t, gpointer self) {
                             auto* g = static_cast<LoopbackGuest*>(self);
                             std::lock_guard guard(g->lock);
                             g->texts.push_back(t);
                         }),
                         this);
        gst_element_set_state(pipeline_, GST_STATE_PLAYING);
    }
    ~LoopbackGuest()
    {
        gst_element_set_state(pipeline_, GST_STATE_NULL);
        if (channel_)
            gst_object_unref(channel_);
        gst_object_unref(webrtc_);
        gst_object_unref(pipeline_);
    }
    std::string takeOffer()
    {
        std::lock_guard guard(lock);
        return offer;
    }
    void applyAnswer(const std::string& text)
    {
        GstSDPMessage* sdp = nullptr;
        gst_sdp_message_new_from_text(text.c_str(), &sdp);
        GstWebRTCSessionDescription* answer = gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_ANSWER, sdp);
        g_signal_emit_by_name(webrtc_, "set-remote-description", answer, nullptr);
        gst_webrtc_session_description_free(answer);
    }
    void addCandidate(guint index, const std::string& candidate)
    {
        g_signal_emit_by_name(webrtc_, "add-ice-candidate", index, candidate.c_str());
    }
    bool send(const std::string& text)
    {
        GstWebRTCDataChannelState state = GST_WEBRTC_DATA_CHANNEL_STATE_CLOSED;
        g_object_get(channel_, "ready-state", &state, nullptr);
        if (state != GST_WEBRTC_DATA_CHANNEL_STATE_OPEN)
            return false;
        gst_webrtc_data_channel_send_string(channel_, text.c_str());
        return true;
    }
    std::vector<std::pair<guint, std::string>> takeCandidates()
    {
        std::lock_guard guard(lock);
        return std::exchange(candidates, {});
    }

    std::mutex lock;
    std::string offer;
    std::vector<std::pair<guint, std::string>> candidates;
    std::vector<std::string> texts;

private:
    GstElement* pipeline_ = nullptr;
    GstElement* webrtc_ = nullptr;
    GstWebRTCDataChannel* channel_ = nullptr;
};

struct HostSide {
    std::mutex lock;
    std::vector<std::string> states, texts;
    std::vector<std::pair<guint, std::string>> candidates;
    std::atomic<int> pictures{0}, soundFrames{0};
    std::atomic<int32_t> width{0}, height{0};
    LiveTransportCallbacks callbacks()
    {
        LiveTransportCallbacks c;
        c.onState = [this](const std::string&, const std::string& s) {
            std::lock_guard guard(lock);
            states.push_back(s);
        };
        c.onCandidate = [this](const std::string&, const std::string& cand, const std::string&, int32_t index) {
            std::lock_guard guard(lock);
            candidates.emplace_back(guint(index), cand);
        };
        c.onControl = [this](const std::string&, const std::string& t) {
            std::lock_guard guard(lock);
            texts.push_back(t);
        };
        c.onPicture = [this](const std::string&, const uint8_t*, int32_t w, int32_t h) {
            width = w;
            height = h;
            ++pictures;
        };
        c.onSound = [this](const std::string&, const float*, int32_t frames, int32_t rate, int32_t channels) {
            if (rate == 48000 && channels == 2)
                soundFrames += frames;
        };
        return c;
    }
    bool saw(const std::string& state)
    {
        std::lock_guard guard(lock);
        return std::find(states.begin(), states.end(), state) != states.end();
    }
};

LibWebrtcTransport::Options loopbackOptions()
{
    LibWebrtcTransport::Options o;
    o.defaultStun.clear();
    o.loopbackOnly = true;
    return o;
}

class LiveCallLoopback : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!checkLiveGstPlugins().library)
            GTEST_SKIP() << "the call elements are not installed (scripts/setup-deps)";
    }
};

TEST_F(LiveCallLoopback, AGuestIsAnsweredConnectsAndItsPicturesSoundAndTextsArrive)
{
    HostSide host;
    LibWebrtcTransport transport(loopbackOptions());
    ASSERT_TRUE(transport.start("[]", host.callbacks()));
    LoopbackGuest guest(true);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !guest.takeOffer().empty(); }));
    const std::string answer = transport.handleOffer("g", guest.takeOffer());
    ASSERT_FALSE(answer.empty());
    const std::size_t fmtp = answer.find("a=fmtp:97 ");
    ASSERT_NE(fmtp, std::string::npos) << answer;
    const std::string opus = answer.substr(fmtp, answer.find('\r', fmtp) - fmtp);
    for (const char* parameter : {";stereo=1", "sprop-stereo=1", "maxaveragebitrate=128000", "useinbandfec=1", "usedtx=0",
                                  "maxplaybackrate=48000"})
        EXPECT_NE(opus.find(parameter), std::string::npos) << parameter << " in " << opus;
    guest.applyAnswer(answer);
    // Candidates both ways, once both sides have their descriptions.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        for (const auto& [index, c] : guest.takeCandidates())
            transport.addCandidate("g", c, "", int32_t(index));
        std::vector<std::pair<guint, std::string>> mine;
        {
            std::lock_guard guard(host.lock);
            mine.swap(host.candidates);
        }
        for (const auto& [index, c] : mine)
            guest.addCandidate(index, c);
        return host.saw("connected");
    }));
    EXPECT_TRUE(testsupport::waitUntil([&] { return host.pictures.load() > 5 && host.soundFrames.load() > 4800; }));
    EXPECT_EQ(host.width.load(), 320);
    EXPECT_EQ(host.height.load(), 240);

    ASSERT_TRUE(testsupport::waitUntil([&] { return guest.send("hello host"); }));
    EXPECT_TRUE(testsupport::waitUntil([&] {
        std::lock_guard guard(host.lock);
        return !host.texts.empty() && host.texts.front() == "hello host";
    }));
    EXPECT_TRUE(testsupport::waitUntil([&] { return transport.sendCtrl("g", "hello guest"); }));
    EXPECT_TRUE(testsupport::waitUntil([&] {
        std::lock_guard guard(guest.lock);
        return !guest.texts.empty() && guest.texts.front() == "hello guest";
    }));

    ::testing::internal::CaptureStderr();
    transport.closePeer("g");
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("[LiveRTC] guest g closed"), std::string::npos);
    transport.stop();
}

TEST_F(LiveCallLoopback, OffersWithoutAPeerRefusedAndStalledGetEmptyAnswers)
{
    HostSide host;
    {
        LibWebrtcTransport notStarted(loopbackOptions());
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(notStarted.handleOffer("g", "v=0"), "");
        EXPECT_NE(::testing::internal::GetCapturedStderr().find(
                      "[LiveRTC] guest g: an offer arrived with no peer to answer it"),
                  std::string::npos);
    }
    {
        LibWebrtcTransport transport(loopbackOptions());
        ASSERT_TRUE(transport.start("[]", host.callbacks()));
        ::testing::internal::CaptureStderr();
        // A media section without ICE credentials or a fingerprint cannot be answered.
        const std::string refused = transport.handleOffer(
            "g", "v=0\r\no=- 1 1 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111\r\n"
                 "c=IN IP4 0.0.0.0\r\na=mid:0\r\na=rtpmap:111 opus/48000/2\r\na=sendonly\r\n");
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(refused, "");
        EXPECT_EQ(log.find("no answer in 6s"), std::string::npos) << log;
    }
    {
        LibWebrtcTransport::Options o = loopbackOptions();
        o.stallAnswers = true;
        o.answerWait = std::chrono::milliseconds(300);
        LibWebrtcTransport transport(o);
        ASSERT_TRUE(transport.start("[]", host.callbacks()));
        LoopbackGuest guest(false);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !guest.takeOffer().empty(); }));
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(transport.handleOffer("g", guest.takeOffer()), "");
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("[LiveRTC] guest g: no answer in 6s — the peer is dropped"), std::string::npos) << log;
        EXPECT_NE(log.find("[LiveRTC] guest g closed"), std::string::npos) << "dropped before the empty answer";
        EXPECT_FALSE(transport.sendCtrl("g", "x")) << "no peer is left";
    }
}

} // namespace
