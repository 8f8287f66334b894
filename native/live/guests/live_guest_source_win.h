#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "live/audio/live_mix_peer.h"
#include "live/guests/live_sample_ring.h"

namespace tarnwicklive {

// One remote guest's pictures and sound, shared between the call controller, the program
// and preview engines, the guest's texture and the audio desk (which hears it as a call
// peer). Sound passes a cushion that grows after underruns and shrinks while the network
// is calm, and a delay line; pictures may wait in a delayed queue: lip sync sets both
// delays. The picture lock and the sound lock are never held together, and nothing is
// called out while either is held.
class LiveGuestSourceWin final : public LiveMixPeer {
public:
    using Clock = std::function<int64_t()>;

    static constexpr int32_t kMaxSide = 16384;
    static constexpr std::size_t kMaxQueuedSamples = 28800; // 300 ms of stereo
    static constexpr std::size_t kMaxDelayedPictures = 16;

    // An empty box id is the guest id; without a clock the monotonic one is used.
    explicit LiveGuestSourceWin(std::string guestId, std::string boxId = {}, Clock clock = {});
    LiveGuestSourceWin(const LiveGuestSourceWin&) = delete;
    LiveGuestSourceWin& operator=(const LiveGuestSourceWin&) = delete;

    const std::string& guestId() const { return guestId_; }
    const std::string& boxId() const { return boxId_; }

    std::atomic<bool> muted{false};
    // Set whenever a picture becomes current, cleared when the guest's texture copies it.
    std::atomic<bool> newPicture{false};

    // Transport thread: RGBA, rows top first. A side of 0 or above kMaxSide is ignored.
    void pushPicture(const uint8_t* rgba, int32_t width, int32_t height);
    // Program engine's compose thread only: the newest picture by buffer swap, valid until
    // its next call; the picture stays taken when nothing newer came. takenSequence, when
    // given, tells which picture it is (the sequence takePicture counts), so a caller can
    // skip uploading one it already has.
    bool swapPicture(const uint8_t*& rgba, int32_t& width, int32_t& height, uint64_t* takenSequence = nullptr);
    // Preview engine: a copy when the picture changed since lastSeen (which it advances).
    bool takePicture(std::vector<uint8_t>& out, int32_t& width, int32_t& height, uint64_t& lastSeen);
    // The guest's texture: a copy of the newest picture; clears the new-picture flag.
    bool takePictureForTexture(std::vector<uint8_t>& out, int32_t& width, int32_t& height);
    // The link is over: the last picture is no longer the guest's, so none is shown (the
    // window falls back to the photo or the empty box) until a new one arrives.
    void hidePicture();
    // A picture is there to show (false before the first one and while hidden).
    bool showsPicture();

    // Transport thread: any rate and channel count; other than 48 kHz stereo is resampled.
    void pushSound(const float* samples, int32_t frames, int32_t rate, int32_t channels);
    // LiveMixPeer (desk thread): 2 × frames floats, silence on an underrun. The desk knows
    // a guest by its box (the studio's slot name): its level, gain, mute and listen tags.
    std::string id() const override { return boxId_.empty() ? guestId_ : boxId_; }
    void pullSound(float* samples, int32_t frames) override;

    bool soundSeen() const { return soundSeen_.load(); }
    // Sound arrived within the last 3 s.
    bool soundAlive() const;

    // Lip sync: how long the sound and the pictures are held back.
    void setSyncDelays(int32_t heldSoundMs, int32_t pictureDelayMs);
    int32_t heldSoundMs() const { return heldSoundMs_.load(); }
    int32_t pictureDelayMs() const { return pictureDelayMs_.load(); }
    // Smoothed waits inside the share that lip sync adds to the measured gap.
    int32_t cushionMs() const { return cushionMs_.load(); }
    int32_t pictureWaitMs() const { return pictureWaitMs_.load(); }

    // The cushion bounds of every share: "low", "safe", else the default.
    static void setGuestCushion(const std::string& name);

    // What the cushion holds and aims at, in samples (tests and the bench read them).
    std::size_t queuedSamples();
    int64_t cushionTargetSamples();

private:
    struct DelayedPicture {
        std::vector<uint8_t> pixels;
        int32_t width = 0;
        int32_t height = 0;
        int64_t arrivalMs = 0;
    };

    int64_t now() const { return clock_(); }
    void advancePictures(int64_t nowMs);
    bool copyNewest(std::vector<uint8_t>& out, int32_t& width, int32_t& height) const;
    void trimSpares();
    void appendResampled(const float* samples, int32_t frames, int32_t rate, int32_t channels);
    void pullThroughCushion(float* out, int32_t frames);
    void holdBack(float* out, int32_t frames);

    const std::string guestId_;
    const std::string boxId_;
    const Clock clock_;

    std::atomic<bool> soundSeen_{false};
    std::atomic<int64_t> lastSoundMs_{0};
    std::atomic<int32_t> heldSoundMs_{0};
    std::atomic<int32_t> pictureDelayMs_{0};
    std::atomic<int32_t> cushionMs_{0};
    std::atomic<int32_t> pictureWaitMs_{0};

    std::mutex pictureLock_;
    std::vector<uint8_t> current_;
    int32_t currentWidth_ = 0;
    int32_t currentHeight_ = 0;
    bool currentIsNew_ = false;
    uint64_t sequence_ = 0;
    int64_t currentMs_ = 0;
    std::vector<uint8_t> taken_;
    int32_t takenWidth_ = 0;
    int32_t takenHeight_ = 0;
    uint64_t takenSequence_ = 0;
    bool hidden_ = false;
    std::deque<DelayedPicture> delayed_;
    std::vector<std::vector<uint8_t>> spares_;

    std::mutex soundLock_;
    LiveSampleRing queue_;
    LiveSampleRing delayLine_;
    int64_t target_ = 0;
    int64_t afterLastPull_ = 0; // what the queue held when the last pull left it
    // The newest push: when it came and how much sound was queued ahead of it, until a
    // pull that plays measures its wait.
    int64_t newestAtMs_ = 0;
    int64_t newestAhead_ = 0;
    bool newestWaiting_ = false;
    bool primed_ = false;
    int32_t goodBlocks_ = 0;
    bool catchingUp_ = false;
    double resamplePosition_ = 0.0;
    // The last input frame of the previous push, so interpolation spans pushes.
    float carried_[2] = {0.0f, 0.0f};
};

} // namespace tarnwicklive
