#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

struct AVCodecContext;
struct AVFormatContext;
struct AVPacket;
struct AVStream;

namespace tarnwicklive {

// Writes the encoded live stream to one destination, an FLV stream to an RTMP URL or a
// fragmented MP4 recording, through a queue and a writer thread of its own, so the
// encoders never wait for the network or the disk. Producers on two threads at once.
class LiveMuxer {
public:
    static constexpr size_t kQueueFull = 240;
    static constexpr size_t kQueueWarning = 120;
    // The longest a producer waits for space in normal mode; then the output counts as
    // stalled (a hung disk must not freeze the compose and desk threads).
    static constexpr int kStallMs = 2000;
    // The longest close() waits for the writer to write what is queued and the trailer;
    // a writer still in a write then (a hung disk, a pipe nobody reads) is left behind
    // with its output, which it frees if it ever comes back.
    static constexpr int kCloseDeadlineMs = 10000;
    static constexpr const char* kSystemCaBundle = "/etc/ssl/certs/ca-certificates.crt";

    LiveMuxer();
    ~LiveMuxer();
    LiveMuxer(const LiveMuxer&) = delete;
    LiveMuxer& operator=(const LiveMuxer&) = delete;

    // audioCodec may be null (no audio stream). On false, lastError() says why.
    bool openFlv(const std::string& url, const AVCodecContext* videoCodec, const AVCodecContext* audioCodec);
    bool openMp4(const std::string& path, const AVCodecContext* videoCodec, const AVCodecContext* audioCodec);

    // Queue a clone of the packet; the caller keeps its own. False when not queued, and
    // when a write has already failed.
    bool writeVideo(const AVPacket* packet);
    bool writeAudio(const AVPacket* packet);

    // Stops the writer (writing what is queued unless aborted), writes the trailer and
    // closes the destination, within the close deadline. True only when a trailer was
    // written; false too when the writer was left behind (leftBehind() then says so).
    bool close();

    // Copies the audio and video of a (fragmented) MP4 recording into a regular MP4 without
    // re-encoding. Empty on success, else why; the target then does not exist.
    static std::string repackFile(const std::string& sourcePath, const std::string& targetPath,
                                  std::atomic<double>* progress = nullptr);

    // Set before opening: a slow destination loses packets instead of blocking producers.
    void setDropMode(bool on);
    // The certificate authorities an rtmps:// peer must be signed by.
    void setCaFile(std::string path);
    // Makes every blocking FFmpeg call on this output return at once; any thread.
    void setAbort(bool on);
    // Tests shorten the close deadline.
    void setCloseDeadlineMs(int ms) { closeDeadlineMs_ = ms; }
    // Tests shorten the longest wait for space, on this output and every later one.
    void setStallMsForTesting(int ms);
    int stallMs() const { return stallMs_; }

    std::string lastError() const;
    bool writeFailed() const;
    // The last close gave up on a writer that did not come back.
    bool leftBehind() const { return leftBehind_.load(); }
    int64_t droppedPackets() const;
    int64_t bytesWritten() const;
    size_t queuedPackets() const;
    // The pictures among them.
    size_t queuedPictures() const;

private:
    class Session;
    std::shared_ptr<Session> current() const;

    // One open destination with its queue and writer thread. Shared with that thread, so
    // a writer left behind keeps what it writes to while the muxer opens the next one.
    mutable std::mutex sessionLock_;
    std::shared_ptr<Session> session_;
    bool dropMode_ = false;
    std::string caFile_ = kSystemCaBundle;
    int closeDeadlineMs_ = kCloseDeadlineMs;
    int stallMs_ = kStallMs;
    std::atomic<bool> leftBehind_{false};
};

} // namespace tarnwicklive
