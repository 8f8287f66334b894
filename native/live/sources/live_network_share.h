#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tarnwicklive {

class LiveNetworkSourceWin;
class LiveNetworkShareConnection;

// One engine's view of a stream address that every engine of the process reads over one
// connection: a camera, encoder or phone that serves a single client would otherwise go to
// whichever engine connected first, and the preview could take it from the program. Each
// reader gets every new picture for itself; only the newest on-air reader takes the sound.
class LiveNetworkReader {
public:
    LiveNetworkReader(std::shared_ptr<LiveNetworkShareConnection> connection, bool onAir);
    ~LiveNetworkReader();
    LiveNetworkReader(const LiveNetworkReader&) = delete;
    LiveNetworkReader& operator=(const LiveNetworkReader&) = delete;

    // Starts the connection when it is not running yet.
    void start();
    // Leaves the connection; the last reader to leave stops it.
    void stop();
    // The newest picture this reader has not had yet; `keep` holds the pixels alive.
    bool currentPicture(const uint8_t** pixels, int32_t* width, int32_t* height, std::shared_ptr<const void>* keep);
    // Desk thread: the stream's sound while this reader takes it, silence otherwise.
    void pullAudio(float* dst, int32_t frames);
    void reconnect();
    std::string stateName() const;
    std::string statusText() const;
    int32_t failures() const;
    // The stream itself for the desk of the reader that takes its sound; null for others.
    std::shared_ptr<LiveNetworkSourceWin> soundStream() const;

private:
    // The connection while this reader holds it (the desk thread asks too).
    std::shared_ptr<LiveNetworkShareConnection> connection() const;

    mutable std::mutex lock_;
    std::shared_ptr<LiveNetworkShareConnection> connection_;
    const bool onAir_;
    uint64_t seen_ = 0;
};

// The process's connections by stream address.
class LiveNetworkShare {
public:
    static LiveNetworkShare& process();
    // A reader of the address's connection, made (not started) when no reader holds one.
    std::shared_ptr<LiveNetworkReader> open(const std::string& url, bool onAir);
    // How many connections are open now.
    size_t connections();

private:
    std::mutex lock_;
    std::vector<std::pair<std::string, std::weak_ptr<LiveNetworkShareConnection>>> connections_;
};

} // namespace tarnwicklive
