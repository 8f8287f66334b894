#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

namespace tarnwicklive {

// A scene's background music: one audio file decoded ahead (0.5 to 1 s) into 48 kHz stereo
// float on a thread of its own, pulled by the audio desk, optionally looping.
class LiveMusicSourceWin {
public:
    LiveMusicSourceWin(std::string id, std::string path, double gain, bool loop);
    ~LiveMusicSourceWin();
    LiveMusicSourceWin(const LiveMusicSourceWin&) = delete;
    LiveMusicSourceWin& operator=(const LiveMusicSourceWin&) = delete;

    bool start();
    void stop();
    // Desk thread; always fills 2 * frames floats.
    void pullAudio(float* dst, int32_t frames);

    const std::string& id() const { return id_; }
    const std::string& path() const { return path_; }

    std::atomic<double> gain{1.0};
    std::atomic<bool> loop{true};
    std::atomic<bool> ready{false};
    std::atomic<bool> failed{false};
    std::atomic<bool> ended{false};

private:
    void decodeThread();
    bool openFile();
    void closeFile();
    bool decodeOne();
    bool rewind();
    // Sleeps up to ms, woken early by stop.
    void pause(int ms);

    std::string id_;
    std::string path_;
    std::thread thread_;
    std::atomic<bool> stopRequested_{false};

    std::mutex lock_;
    std::condition_variable spaceFree_;
    std::vector<float> buffer_;
    size_t readPos_ = 0;

    AVFormatContext* input_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    SwrContext* resampler_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    int32_t streamIndex_ = -1;
    std::vector<float> convertBuffer_;
    bool draining_ = false;
    // Sound came out since the last rewind; a file that rewinds fine but never decodes
    // must not spin its thread.
    bool soundSinceRewind_ = true;
};

} // namespace tarnwicklive
