#pragma once

#include <memory>
#include <string>

#include "live/engine/live_source_factory.h"

namespace tarnwicklive {

class LiveCefSourceWin;

// A page window's source on the page host: only http, https and about:blank addresses
// are opened; any other address leaves the window without a page and says why.
class LiveCefPageSource final : public LivePageSource {
public:
    LiveCefPageSource();
    ~LiveCefPageSource() override;

    bool start(const std::string& url, int32_t width, int32_t height, int32_t fps) override;
    void stop() override;
    bool currentPicture(LiveSourcePicture& out) override;
    void setPaused(bool paused) override;
    void setMuted(bool muted) override;
    void setRaw(bool raw) override;
    void resize(int32_t width, int32_t height) override;
    std::string errorText() const override;
    void navigate(const std::string& url) override;
    void setInteractive(bool open) override;
    bool interactiveOpen() const override;
    std::string title() const override;
    bool pagePainted() const override;
    bool playerState(std::string& text) const override;
    void reload() override;
    void playerPlay(bool play) override;
    void playerSeek(double seconds) override;
    void playerVolume(double volume) override;
    void pullAudio(float* samples, int32_t frames) override;

    // The address schemes a page may have.
    static bool addressAllowed(const std::string& url);

    LiveCefSourceWin& page() { return *page_; }

private:
    std::unique_ptr<LiveCefSourceWin> page_;
    std::string refused_; // error text of an address that was not opened
};

} // namespace tarnwicklive
