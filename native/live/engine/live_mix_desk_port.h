#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "live/engine/live_source_factory.h"

namespace tarnwicklive {

class LiveMixDesk;
class LiveMusicSourceWin;

// The audio desk behind the engine's desk port. The engine names sources by key ("clip:3",
// "page:3", "network:3", "card:…", "guest:…"); for a key the port asks the resolver, else
// the engine's sound finder, for the source whose sound the desk then pulls (a key without
// one still gets an entry, so that its routing and gain are kept). Music files the port
// plays itself unless the engine hands over its own music source.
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
    // The program handler gets every stream block; the host handler gets the guest mix (the
    // studio without the guests' own voices), which goes back to the guests.
    void setBlockHandlers(LiveDeskBlockHandler program, LiveDeskBlockHandler host) override;

    // Routing, gains, devices and peers, straight to the desk.
    void attachBackgroundAudio(int32_t id, const std::shared_ptr<LiveMusicSourceWin>& source, const std::string& path,
                               double gain, bool loop, bool monitor) override;
    void setWindowStream(int32_t id, bool on) override;
    void setWindowMonitor(int32_t id, bool on) override;
    void setWindowDelayMs(int32_t id, int32_t milliseconds) override;
    void setMicCapture(LiveMicPort* mic) override;
    void markMicStarted() override;
    bool micDead() const override;
    std::shared_ptr<LiveExtraMicPort> setExtraMicCapture(int32_t slot, std::shared_ptr<LiveExtraMicPort> mic) override;
    void setExtraMicRouting(int32_t slot, bool stream, bool monitor) override;
    void pullDeviceAudio(float* samples, int32_t frames) override;
    std::string diagnostics() const override;
    void setCallsBus(bool present, bool stream, bool monitor, float gain) override;
    void setPeerListen(const std::string& id, bool on) override;
    void setPeerMuted(const std::string& id, bool muted) override;
    void setGuestGain(const std::string& id, float gain) override;
    void setMonitorOn(bool on) override;
    void setMicToMonitor(bool on) override;
    void setHostMicToGuests(bool on) override;
    void setKeepInStep(bool on) override;
    void setMicGain(double gain) override;
    void setPeers(const std::vector<std::shared_ptr<LiveGuestSourceWin>>& peers) override;
    void setSoundFinder(SoundFinder finder) override;

    LiveMixDesk& desk() { return *desk_; }

private:
    // The microphone's way into the desk: the capture thread pushes through it until the
    // port goes, whatever the capture's own lifetime.
    struct MicInlet {
        std::mutex lock;
        LiveMixDesk* desk = nullptr; // lock
    };

    void attachFound(const Sound& sound, int32_t id, bool stream, bool monitor);

    Resolver resolver_;
    SoundFinder finder_;
    std::unique_ptr<LiveMixDesk> desk_;
    std::shared_ptr<MicInlet> micInlet_;
    std::function<void(const float*, int32_t)> sink_;
    std::map<int32_t, std::shared_ptr<LiveMusicSourceWin>> music_;
    std::mutex extraLock_;
    std::array<std::shared_ptr<LiveExtraMicPort>, 3> extraMics_; // extraLock_
};

} // namespace tarnwicklive
