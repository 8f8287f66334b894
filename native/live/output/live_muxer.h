#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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
    static constexpr const char* kSystemCaBundle = "/etc/ssl/certs/ca-certificates.crt";

    LiveMuxer() = default;
    ~LiveMuxer();
    LiveMuxer(const LiveMuxer&) = delete;
    LiveMuxer& operator=(const LiveMuxer&) = delete;

    // audioCodec may be null (no audio stream). On false, lastError() says why.
    bool openFlv(const std::string& url, const AVCodecContext* videoCodec, const AVCodecContext* audioCodec);
    bool openMp4(const std::string& path, const AVCodecContext* videoCodec, const AVCodecContext* audioCodec);

    // Queue a clone of the packet; the caller keeps its own. False when not queued, and
    // when a write has already failed.
    bool writeVideo(const AVPacket* packet) { return write(packet, true); }
    bool writeAudio(const AVPacket* packet) { return write(packet, false); }

    // Stops the writer (writing what is queued unless aborted), writes the trailer and
    // closes the destination. True only when a trailer was written.
    bool close();

    // Copies the audio and video of a (fragmented) MP4 recording into a regular MP4 without
    // re-encoding. Empty on success, else why; the target then does not exist.
    static std::string repackFile(const std::string& sourcePath, const std::string& targetPath,
                                  std::atomic<double>* progress = nullptr);

    // Set before opening: a slow destination loses packets instead of blocking producers.
    void setDropMode(bool on) { dropMode_ = on; }
    // The certificate authorities an rtmps:// peer must be signed by.
    void setCaFile(std::string path) { caFile_ = std::move(path); }
    // Makes every blocking FFmpeg call on this output return at once; any thread.
    void setAbort(bool on) { abort_.store(on); }

    std::string lastError() const;
    bool writeFailed() const { return writeFailed_.load(); }
    int64_t droppedPackets() const { return droppedPackets_.load(); }
    int64_t bytesWritten() const { return bytesWritten_.load(); }
    size_t queuedPackets() const;

private:
    struct Entry {
        AVPacket* packet;
        bool isVideo;
    };

    bool open(const std::string& target, const char* formatName, bool isNetwork, const AVCodecContext* videoCodec,
              const AVCodecContext* audioCodec);
    bool write(const AVPacket* packet, bool isVideo);
    void writerLoop();
    void stopWriter();
    void freeOutput();
    void recordWriteError(const char* message, int code);
    void failStalled();
    static int interrupted(void* self);

    std::thread writerThread_;
    mutable std::mutex queueLock_;
    std::condition_variable packetReady_;
    std::condition_variable spaceFree_;
    std::deque<Entry> queue_;
    bool accepting_ = false;
    bool behindWarned_ = false;
    bool stalled_ = false;
    std::atomic<bool> writeFailed_{false};
    bool dropMode_ = false;
    bool waitForKeyframe_ = false;
    std::atomic<bool> abort_{false};
    std::atomic<int64_t> droppedPackets_{0};
    std::atomic<int64_t> bytesWritten_{0};
    mutable std::mutex writeLock_;
    // Guards lastError_ alone and is never held during I/O: the writer may sit in a hung
    // write holding writeLock_, and neither a stalled producer nor a status reader may
    // wait for it.
    mutable std::mutex errorLock_;
    int errorCount_ = 0;
    std::atomic<bool> isOpen_{false};
    std::atomic<bool> hasAudio_{false};
    std::string lastError_;
    std::string caFile_ = kSystemCaBundle;
    // The stream key and credentials of the open URL, masked in the log while it is open.
    std::vector<std::string> logSecrets_;
    AVFormatContext* output_ = nullptr;
    AVStream* videoStream_ = nullptr;
    AVStream* audioStream_ = nullptr;
    int videoTbNum_ = 0, videoTbDen_ = 1;
    int audioTbNum_ = 0, audioTbDen_ = 1;
};

} // namespace tarnwicklive
