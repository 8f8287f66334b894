#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "live/engine/live_source_factory.h"

namespace tarnwicklive {

class LiveMixDesk;
class LiveMusicSourceWin;

// The audio desk behind the engine's desk port. The engine names sources by key ("clip:3",
// "card:…", "guest:…"); a resolver gives for a key the desk call that attaches its sound
// (a key without one still gets an entry, so that its routing and gain are kept). Music
// files the port plays itself.
class LiveMixDeskPort final : public LiveDeskPort {
public:
    using Attacher = std::function<void(LiveMixDesk& desk, int32_t id, bool stream, bool monitor)>;
    using Resolver = std::function<Attacher(const std::string& key)>;

    explicit LiveMixDeskPort(Resolver resolver = {});
    ~LiveMixDeskPort() override;

    void start() override;
    void stop() override;
    void attach(int32_t id, const std::string& sourceKey) override;
    void attachSource(int32_t id, const std::string& sourceKey, bool stream, bool monitor) override;
    void detach(int32_t id) override;
    void setGain(int32_t id, double gain) override;
    void attachMusic(int32_t id, const std::string& path, double gain, bool loop, bool monitor) override;
    void keepOnly(const std::vector<int32_t>& ids) override;
    void setDelayMs(int32_t milliseconds) override;
    void setStreamSink(std::function<void(const float*, int32_t)> sink) override;
    // The program handler gets every stream block, then the host handler (the host's sound
    // for the guests).
    void setBlockHandlers(LiveDeskBlockHandler program, LiveDeskBlockHandler host) override;

    LiveMixDesk& desk() { return *desk_; }

private:
    Resolver resolver_;
    std::unique_ptr<LiveMixDesk> desk_;
    std::function<void(const float*, int32_t)> sink_;
    std::map<int32_t, std::shared_ptr<LiveMusicSourceWin>> music_;
};

} // namespace tarnwicklive
