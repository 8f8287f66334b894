#pragma once

#include <climits>

#include "live/web/browser_helper_client.h"
#include "live/web/live_cef_source_win.h"
#include "live/web/live_player_page.h"

namespace tarnwicklive {

// The page client of one open page: its own page host process, the picture queue and
// the page's sound with its clock. It outlives the source's reference while an operation
// still holds a copy; after detach() it no longer touches the source.
class LiveCefSourceWin::Impl {
public:
    static constexpr int64_t kPageId = 1;
    static constexpr size_t kQueueFrames = 12;
    static constexpr size_t kMaxSoundFloats = 48000;
    static constexpr int32_t kNoLead = INT32_MIN;

    Impl(LiveCefSourceWin* owner, int32_t width, int32_t height);
    ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // Starts the page host and opens the page in it.
    bool open(const std::string& helperPath, const std::string& url, int32_t fps, std::string* error);
    // Stops the page host; from here on the source is not touched.
    void detach();

    tarnwick::web::BrowserHelperClient* client() { return client_.get(); }

    // One picture painted by the page: BGRA rows of the given stride.
    void paint(const uint8_t* bgra, int32_t w, int32_t h, size_t stride);
    bool takePicture(std::vector<uint8_t>& pixels, int32_t& width, int32_t& height, int32_t frameIntervalMs,
                     int32_t soundDelayMs);

    // A block of page sound: one float array per channel, pts in ms (0 = none).
    void audioPacket(const float* const* data, int channels, int frames, int64_t pts);
    void audioStreamStopped();
    void pull(float* dst, int32_t frames, bool silent);
    int64_t bufferedAudioMs() const;
    int32_t pageClockValue() const;
    PageClockMode clockMode() const { return clockMode_.load(); }
    int32_t clockLeadMs() const { return clockLeadMs_.load(); }
    int32_t clockScore() const { return clockScore_.load(); }
    int64_t headPageMs() const;
    int64_t receivedFrames() const { return receivedFrames_.load(); }
    int64_t consumedFrames() const { return consumedFrames_.load(); }

    std::string title() const;
    // A page query: "tkestate:" lines of the player page's own main frame set the
    // player state; from any other page or frame they are answered and change nothing.
    // False when the request is not one of ours.
    bool query(const std::string& frameUrl, const std::string& request);
    PagePlayerState media() const;
    // Sets what is known at once, so the reported state follows a command before the
    // page's next line.
    void updateMedia(const std::function<void(PagePlayerState&)>& change);
    std::atomic<int32_t> viewWidth;
    std::atomic<int32_t> viewHeight;
    std::atomic<int32_t> pictureAgeMs{-1};
    // The page host draws from the moment it starts, a blank picture until the page has
    // loaded; a picture that arrives after the load finished is the page's own.
    std::atomic<bool> loaded{false};
    std::atomic<bool> painted{false};
    std::atomic<int32_t> avSkewMs{0};

private:
    struct SoundMark {
        uint64_t frames;
        int64_t pageMs;
    };
    void onEvent(const tarnwick::web::BrowserEvent& event);
    void advanceSoundClock(int64_t frames);

    std::mutex ownerLock_;
    LiveCefSourceWin* owner_;

    std::unique_ptr<tarnwick::web::BrowserHelperClient> client_;
    int64_t soundRoute_ = 0; // the page's sink on the private sound server; 0: none
    tarnwick::web::BrowserFrame scratch_; // reader thread only

    mutable std::mutex soundLock_;
    std::deque<float> samples_;
    std::deque<SoundMark> soundMarks_;
    int64_t headPageMs_ = 0;
    std::atomic<int64_t> receivedFrames_{0};
    std::atomic<int64_t> consumedFrames_{0};
    std::atomic<PageClockMode> clockMode_{PageClockMode::None};
    std::atomic<int32_t> clockLeadMs_{kNoLead};
    std::atomic<int32_t> clockScore_{0};
    std::atomic<bool> clockLogged_{false};

    std::mutex pictureLock_;
    std::deque<PageFrame> pictureQueue_;
    PageFrame shownFrame_;

    mutable std::mutex mediaLock_;
    PagePlayerState media_;

    mutable std::mutex titleLock_;
    std::string pageTitle_;
};

} // namespace tarnwicklive
