#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tarnwicklive {

// One painted picture of a page: straight RGBA rows, stamped with where the page's sound
// and clock were when it was painted.
struct PageFrame {
    std::vector<uint8_t> pixels;
    int32_t width = 0;
    int32_t height = 0;
    int64_t soundStamp = 0; // frames of page sound received when painted
    int64_t pageTimeMs = 0; // page clock when painted; 0 while the page has no clock
    int64_t paintedAt = 0;  // steady clock, ns
};

enum class PageClockMode { None, Unix, Tick };

struct PagePlayerState;

// A web page as the picture (and sound) of a live scene window. Each open page runs in a
// page host process of its own (browser_helper), so its sound can be routed by process;
// pictures come through the host's shared frame region and wait in a short queue until
// the sound painted with them is due.
class LiveCefSourceWin {
public:
    LiveCefSourceWin();
    ~LiveCefSourceWin();
    LiveCefSourceWin(const LiveCefSourceWin&) = delete;
    LiveCefSourceWin& operator=(const LiveCefSourceWin&) = delete;

    // True once per process when the page host beside the program answers its version
    // line; the check runs once, whatever its outcome.
    static bool isAvailable();
    // Tests: the page host to check and start instead of the one beside the program.
    // Only before the first isAvailable or start.
    static void useHelperPath(const std::string& path);
    static std::string helperPath();
    // The address as a log line may show it: no user info, no query, no fragment, one line.
    static std::string loggedAddress(const std::string& url);

    bool start(const std::string& url, int32_t width, int32_t height, int32_t fps);
    void stop();
    void navigate(const std::string& url);
    void resize(int32_t width, int32_t height);
    void setRaw(bool flag);
    void setPaused(bool flag);
    void reload();
    bool currentPicture(std::vector<uint8_t>& pixels, int32_t& width, int32_t& height);
    std::string lastError() const;
    std::string pageTitle() const;
    int32_t pictureAgeMs() const;
    // Whether a picture of the page itself has arrived: one drawn after its load finished,
    // not the blank ones the page host draws while it waits for the server.
    bool pagePainted() const;
    int32_t avSkewMs() const;

    // Page sound (48 kHz stereo float) for the audio desk.
    void pullAudio(float* dst, int32_t frames);
    int64_t bufferedAudioMs() const;
    int32_t pageClockValue() const;
    void setSoundMuted(bool flag);

    // The player page's video.
    void playerPlay(bool play);
    void playerSeek(double seconds);
    void playerVolume(double volume);
    PagePlayerState playerState() const;
    void runPageScript(const std::string& script);

    // The page's own window for working it by hand (in its page host, on the display).
    void setInteractive(bool on);
    bool interactiveOpen() const { return interactiveOpen_.load(); }

    bool isOpen() const { return isOpen_.load(); }
    bool raw() const { return raw_.load(); }
    bool paused() const { return paused_.load(); }
    bool muted() const { return muted_.load(); }
    int32_t width() const { return width_.load(); }
    int32_t height() const { return height_.load(); }
    int32_t frameIntervalMs() const { return frameIntervalMs_.load(); }
    std::string url() const { return url_; }

    // Written by the engine core every compose tick: the desk's delay of this window's
    // sound; pictures are held back by as much.
    std::atomic<int32_t> soundDelayMs{0};

    class Impl;
    std::shared_ptr<Impl> implRef() const;

private:
    void setLastError(const std::string& text);

    mutable std::mutex sourceLock_;
    std::shared_ptr<Impl> impl_;
    std::atomic<bool> isOpen_{false};
    std::atomic<bool> interactiveOpen_{false};
    std::atomic<int32_t> frameIntervalMs_{33};
    std::atomic<bool> raw_{false};
    std::atomic<bool> paused_{false};
    std::atomic<bool> muted_{false};
    std::atomic<int32_t> width_{1280};
    std::atomic<int32_t> height_{720};
    std::string url_;
    mutable std::mutex errorLock_;
    std::string lastError_;
};

} // namespace tarnwicklive
