#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "live/audio/live_delay_line.h"
#include "live/audio/live_mix_step.h"
#include "live/audio/live_monitor_feed.h"

struct SwrContext;

namespace tarnwicklive {

class LiveMediaSourceWin;
class LiveCefSourceWin;
class LiveMusicSourceWin;
class LiveNetworkSourceWin;
class LiveDeckLinkSourceWin;
class LiveExtraMicWin;
class LiveMixPeer;
class LiveMixPacer;
class LiveMixSound;

// The sound mixer of a live engine. It collects the main microphone, three extra
// microphones, the sound of the scene's windows and the call peers, and every 20 ms makes
// the stream mix (to the engine's output chain), the guest mix (the studio without the
// guests' own voices, to the call) and the monitor mix (to the operator's speaker).
// Configuration calls come from any thread; each takes the one lock of its group and
// releases references that may end a source's threads only after unlocking.
class LiveMixDesk {
public:
    using BlockCallback = std::function<void(const float* samples, int32_t frames)>;
    using MsClock = std::function<int64_t()>;
    using NsClock = std::function<int64_t()>;

    LiveMixDesk();
    ~LiveMixDesk();
    LiveMixDesk(const LiveMixDesk&) = delete;
    LiveMixDesk& operator=(const LiveMixDesk&) = delete;

    // Window sources. An empty reference clears that slot.
    void attachSource(int32_t window, std::shared_ptr<LiveMediaSourceWin> source, bool stream, bool monitor);
    void attachWebPage(int32_t window, std::shared_ptr<LiveCefSourceWin> page, bool stream, bool monitor);
    void attachGuest(int32_t window, std::shared_ptr<LiveMixPeer> guest, const std::string& guestId, bool stream,
                     bool monitor);
    void attachBackgroundAudio(int32_t window, std::shared_ptr<LiveMusicSourceWin> music, bool monitor);
    void attachNetworkStream(int32_t window, std::shared_ptr<LiveNetworkSourceWin> network, bool stream, bool monitor);
    void attachCaptureCard(int32_t window, std::shared_ptr<LiveDeckLinkSourceWin> card, bool stream, bool monitor);
    // A source the desk knows only by its sound (the engine's clip, page or stream behind
    // a factory); it takes the window's other sources.
    void attachSound(int32_t window, std::shared_ptr<LiveMixSound> sound, bool stream, bool monitor);
    void detachWindow(int32_t window);
    void setWindowSources(const std::vector<int32_t>& keep);
    void clearSources();

    void setWindowStream(int32_t window, bool on);
    void setWindowMonitor(int32_t window, bool on);
    void setWindowGain(int32_t window, float gain);
    void setWindowDelayMs(int32_t window, int32_t milliseconds);

    // Returns the previous capture (the caller stops it); an index outside 0 .. 2 gets the
    // given capture back.
    std::shared_ptr<LiveExtraMicWin> setExtraMicCapture(int32_t index, std::shared_ptr<LiveExtraMicWin> capture);
    void setExtraMicRouting(int32_t index, bool on, bool monitor);

    void setPeers(std::vector<std::shared_ptr<LiveMixPeer>> peers);
    void setGuestGain(const std::string& guestId, float gain);
    void setPeerMuted(const std::string& guestId, bool on);
    void setPeerListen(const std::string& guestId, bool on);
    void setCallsBus(bool inScene, bool stream, bool monitor, float gain);

    void setBlockCallback(BlockCallback callback);
    bool start(BlockCallback streamCallback);
    void stop();
    bool running() const { return running_.load(); }

    // Microphone (capture thread) and its delay.
    void pushMicAudio(const float* samples, int32_t frames, int32_t rate, int32_t channels);
    void setDelayMs(int32_t milliseconds);
    void markMicStarted();
    bool micDead() const;

    // The monitor device's read (its own thread).
    int32_t pullDeviceAudio(float* out, int32_t frames);

    // "mic=…|micdead=…|…" for the application's level meters.
    std::string diagnostics();

    // Fields the engine writes directly.
    std::atomic<double> micGain{1.0};
    std::atomic<bool> micToMonitor{false};
    std::atomic<bool> micToGuests{true};
    std::atomic<bool> micTimingCorrection{true};
    std::atomic<bool> monitorMaster{false};

    // What a window holds, for status texts and tests.
    struct WindowView {
        bool exists = false;
        bool source = false, guest = false, page = false, music = false, network = false, card = false;
        bool sound = false;
        bool stream = false, monitor = false;
        int32_t delaySamples = 0;
        std::string guestId;
    };
    WindowView windowView(int32_t window);
    // windowGains[window], 1 when none was set.
    float windowGain(int32_t window);

    // Desk thread steps, public so that tests can mix blocks without the thread.
    void mixBlock(int32_t frames);
    // Hands the block's monitor or listen mix to the monitor feed, or lets the feed go quiet.
    void feedMonitorBlock();
    std::vector<float> pullMicBlock(int32_t frames);
    // Microphone frames waiting: the buffer plus what the timing corrector holds.
    int64_t micHeldFrames();
    const LiveMixStep& step() const { return step_; }
    LiveMonitorFeed& monitorFeed() { return monitor_; }
    std::size_t micBufferedSamples();
    double micResamplePhase();
    int32_t micDelaySamples() const { return micDelaySamples_.load(); }

    // Clocks: set before start (tests inject their own).
    MsClock msClock;
    NsClock nsClock;
    // Makes the desk thread; tests put in one that fails as a system out of threads would.
    std::function<std::thread(std::function<void()>)> threadStarter;

private:
    struct WindowEntry {
        std::shared_ptr<LiveMediaSourceWin> source;
        std::shared_ptr<LiveMixPeer> guest;
        std::shared_ptr<LiveCefSourceWin> page;
        void (*pagePull)(LiveCefSourceWin*, float*, int32_t) = nullptr;
        std::shared_ptr<LiveMusicSourceWin> music;
        std::shared_ptr<LiveNetworkSourceWin> network;
        std::shared_ptr<LiveDeckLinkSourceWin> card;
        std::shared_ptr<LiveMixSound> sound;
        std::string guestId;
        bool stream = false;
        bool monitor = false;
        float level = 0.0f;
        LiveDelayLine delayLine;
        int32_t delaySamples = 0;
        float lastGain = -1.0f;
    };
    struct ExtraMicSlot {
        std::shared_ptr<LiveExtraMicWin> capture;
        bool on = false;
        bool monitor = false;
        float level = 0.0f;
        LiveDelayLine delayLine;
    };
    struct PeerEntry {
        std::shared_ptr<LiveMixPeer> peer;
        std::string id;
        float level = 0.0f;
    };
    // What a released window leaves for after the unlock.
    struct Released {
        std::vector<std::shared_ptr<void>> refs;
        std::vector<std::shared_ptr<LiveMusicSourceWin>> music;
        void finish();
    };

    int64_t msNow() const;
    int64_t nsNow() const;
    WindowEntry& entryFor(int32_t window);
    void deskThread();
    void writeStatusLines(int64_t nowNs, LiveMixPacer& pacer);

    // Thread and callbacks.
    std::thread worker_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stopRequested_{false};
    BlockCallback streamCallback_;
    std::mutex guestFeedLock_;
    BlockCallback guestFeedCallback_;

    // Microphone.
    std::mutex micLock_;
    std::vector<float> micBuffer_;
    double resamplePhase_ = 0.0;
    LiveDelayLine micDelayLine_;
    std::atomic<bool> micStarted_{false};
    std::atomic<int64_t> micLastMs_{0};
    std::atomic<float> micLevel_{0.0f};
    std::atomic<int32_t> micDelaySamples_{0};
    SwrContext* micCorrector_ = nullptr; // desk thread
    bool correctionUnavailable_ = false;
    int32_t correctionBlocks_ = 0;
    std::vector<float> pending_;

    // Windows.
    std::mutex windowsLock_;
    std::map<int32_t, WindowEntry> windows_;
    std::map<int32_t, float> windowGains_;

    // Extra microphones.
    std::mutex extraMicLock_;
    std::array<ExtraMicSlot, 3> extraMics_;

    // Peers and the call bus.
    std::mutex peersLock_;
    std::vector<PeerEntry> peers_;
    std::map<std::string, float> guestGains_;
    std::set<std::string> mutedPeers_;
    std::set<std::string> listenedPeers_;
    bool callsInScene_ = false;
    bool callsStream_ = false;
    bool callsMonitor_ = false;
    float callsGain_ = 1.0f;
    float callsLevel_ = 0.0f;

    // Desk thread state.
    LiveMixStep step_;
    LiveMixCallsBus callsBlock_;
    std::vector<std::shared_ptr<LiveMixPeer>> snapshotPeers_;
    std::vector<LiveMixPeerBlock> snapshot_;
    std::vector<int32_t> windowNumbers_;
    std::vector<LiveMixWindowBlock> windowBlocks_;
    std::array<LiveMixExtraMicBlock, 3> extraBlocks_;
    LiveMonitorFeed monitor_;

    // Sounds pulled in this block, by origin: a source under two windows (a frame clip kept
    // for a fade) is pulled once, so that its clock moves once, and heard in both.
    void pullSoundOnce(LiveMixSound& sound, float* samples, int32_t frames);
    std::vector<std::pair<const void*, std::vector<float>>> soundsPulled_;
    size_t soundsUsed_ = 0;
};

} // namespace tarnwicklive
