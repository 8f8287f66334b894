#pragma once
// A call guest inside the test process: a webrtcbin peer with test pictures (VP8), a test
// tone (Opus) and a data channel made before the offer. ICE is held to host candidates on
// 127.0.0.1 over UDP with no STUN or TURN server, so no call leaves the machine; a guest
// given a relay (a TURN server the test runs on 127.0.0.1) gathers relay candidates only.
// The guest offers at once; the test carries the offer, the answer and the candidates.

#include <gst/gst.h>
#define GST_USE_UNSTABLE_API
#include <gst/webrtc/webrtc.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

class LoopbackGuest {
public:
    // With flashAndBeep the picture is black with one white frame at each whole second of
    // the guest's media time, and the sound silent but for a 1 kHz beep 200 ms later; the
    // pictures leave pictureDelayMs after their time (a slow camera).
    // relayUri: "turn://user:credential@host:port", user and credential percent-encoded.
    // videoPattern: the test picture of a guest with media (a videotestsrc pattern name),
    // sent at pictureWidth x pictureHeight.
    explicit LoopbackGuest(bool withMedia, const char* label = "ctrl", bool flashAndBeep = false, int pictureDelayMs = 0,
                           std::string relayUri = {}, std::string videoPattern = "ball", int pictureWidth = 320,
                           int pictureHeight = 240);
    ~LoopbackGuest();
    LoopbackGuest(const LoopbackGuest&) = delete;
    LoopbackGuest& operator=(const LoopbackGuest&) = delete;

    // Drops the peer connection and makes a fresh one with a new offer (what the guest page
    // does when the host asks it to offer again); texts received so far are kept.
    void restart();

    // Holds every picture and sound back before the encoders while on (a guest whose
    // machine stalls: the link stays, nothing is sent); off, they flow again.
    void holdMedia(bool hold);

    // Empty until the offer is made; an offer that could not be made is asked for again.
    std::string takeOffer();
    void applyAnswer(const std::string& sdp);
    void addCandidate(unsigned index, const std::string& candidate);
    std::vector<std::pair<unsigned, std::string>> takeCandidates();

    // Sends a text on the "ctrl" channel; false while it is not open.
    bool send(const std::string& text);
    bool channelOpen(GstWebRTCDataChannel* channel = nullptr);
    // The peer connection's state ("new", "connecting", "connected", …).
    std::string connectionState();
    // ICE gathering ("new", "gathering", "complete"): once complete no further local
    // candidate comes.
    std::string iceGatheringState();
    // The texts the guest received on its data channels, in order.
    std::vector<std::string> receivedTexts();

    // A further data channel for tunnel streams, with the page's framing (type, stream id).
    GstWebRTCDataChannel* openChannel(const char* label);
    void sendTunnel(GstWebRTCDataChannel* channel, uint8_t type, uint32_t id, const std::string& payload = {});
    // What a tunnel stream carried, once the host ended it; empty before.
    std::string received(uint32_t id);

    // What the guest got of the host's feed, decoded.
    struct HostMedia {
        int pictures = 0;
        int width = 0, height = 0;
        int leftLuma = -1, rightLuma = -1; // of the last picture, mid-height at a quarter and three quarters
        int64_t soundFrames = 0;
        int16_t soundPeak = 0;
        int16_t recentPeak = 0; // since the last takeHostMedia()
    };
    HostMedia hostMedia();
    // As hostMedia(), and starts the recent peak again.
    HostMedia takeHostMedia();

private:
    void build();
    void askOffer();
    std::uint64_t currentGeneration();
    void release();
    static void onTunnelMessage(GstWebRTCDataChannel* channel, GBytes* bytes, gpointer self);
    static GstPadProbeReturn onFlashFrame(GstPad* pad, GstPadProbeInfo* info, gpointer);
    static GstPadProbeReturn onBeepSound(GstPad* pad, GstPadProbeInfo* info, gpointer);
    static void onIncomingPad(GstElement* webrtc, GstPad* pad, gpointer self);
    static void onDecodedPad(GstElement* decodebin, GstPad* pad, gpointer self);
    static GstFlowReturn onHostSample(GstElement* sink, gpointer self);

    bool withMedia_;
    bool flashAndBeep_;
    int pictureDelayMs_;
    std::string label_;
    std::string relayUri_;
    std::string videoPattern_;
    int pictureWidth_, pictureHeight_;
    std::mutex lock_;
    std::string offer_;
    std::uint64_t generation_ = 0; // the peer connection's, one more at each restart
    bool offerFailed_ = false;     // the last create-offer answered without an offer
    std::vector<std::pair<unsigned, std::string>> candidates_;
    std::vector<std::string> texts_;
    std::map<uint32_t, std::string> tunnel_;
    std::map<uint32_t, bool> ended_;
    HostMedia host_;
    GstElement* pipeline_ = nullptr;
    GstElement* webrtc_ = nullptr;
    GstWebRTCDataChannel* channel_ = nullptr;
};

} // namespace testsupport
