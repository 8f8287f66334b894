#include "live/output/live_muxer.h"

#include "core/util/ffmpeg_log.h"
#include "platform/thread_name.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <cstdio>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

namespace tarnwicklive {

namespace {

std::string muxerErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

bool isRtmps(const std::string& url)
{
    return url.size() >= 8 && (url.compare(0, 8, "rtmps://") == 0 || url.compare(0, 8, "RTMPS://") == 0);
}

} // namespace

// One open destination: the FFmpeg output, the packet queue and the writer thread.
class LiveMuxer::Session : public std::enable_shared_from_this<LiveMuxer::Session> {
public:
    ~Session();

    bool openFlv(const std::string& url, const AVCodecContext* videoCodec, const AVCodecContext* audioCodec);
    bool openMp4(const std::string& path, const AVCodecContext* videoCodec, const AVCodecContext* audioCodec);
    bool write(const AVPacket* packet, bool isVideo);
    // True when the writer came back within `deadlineMs` (then `trailer` says whether it
    // wrote one); false when it was left behind.
    bool close(int deadlineMs, bool* trailer);

    void setDropMode(bool on) { dropMode_ = on; }
    void setStallMs(int ms) { stallMs_.store(ms); }
    void setCaFile(std::string path) { caFile_ = std::move(path); }
    void setAbort(bool on) { abort_.store(on); }
    void noteError(std::string text);

    std::string lastError() const;
    bool writeFailed() const { return writeFailed_.load(); }
    int64_t droppedPackets() const { return droppedPackets_.load(); }
    int64_t bytesWritten() const { return bytesWritten_.load(); }
    size_t queuedPackets() const;
    size_t queuedPictures() const;

private:
    struct Entry {
        AVPacket* packet;
        bool isVideo;
    };

    bool open(const std::string& target, const char* formatName, bool isNetwork, const AVCodecContext* videoCodec,
              const AVCodecContext* audioCodec);
    void writerLoop();
    void drainQueue();
    bool writeTrailer();
    bool stopWriter(int deadlineMs);
    void freeOutput();
    void recordWriteError(const char* message, int code);
    void failStalled();
    void failOutput();
    static int interrupted(void* self);

    std::thread writerThread_;
    mutable std::mutex queueLock_;
    std::condition_variable packetReady_;
    std::condition_variable spaceFree_;
    std::condition_variable writerExited_;
    std::deque<Entry> queue_;
    bool accepting_ = false;
    bool behindWarned_ = false;
    bool stalled_ = false;
    // Under queueLock_: the writer has finished (trailer included); the muxer gave up on it.
    bool writerDone_ = false;
    bool trailerWritten_ = false;
    bool abandoned_ = false;
    std::atomic<bool> writeFailed_{false};
    bool dropMode_ = false;
    std::atomic<int> stallMs_{kStallMs};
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

// ---- The muxer: a handle on the current session ----

LiveMuxer::LiveMuxer() : session_(std::make_shared<Session>()) {}

LiveMuxer::~LiveMuxer()
{
    close();
}

std::shared_ptr<LiveMuxer::Session> LiveMuxer::current() const
{
    std::lock_guard guard(sessionLock_);
    return session_;
}

bool LiveMuxer::openFlv(const std::string& url, const AVCodecContext* videoCodec, const AVCodecContext* audioCodec)
{
    return current()->openFlv(url, videoCodec, audioCodec);
}

bool LiveMuxer::openMp4(const std::string& path, const AVCodecContext* videoCodec, const AVCodecContext* audioCodec)
{
    return current()->openMp4(path, videoCodec, audioCodec);
}

bool LiveMuxer::writeVideo(const AVPacket* packet)
{
    return current()->write(packet, true);
}

bool LiveMuxer::writeAudio(const AVPacket* packet)
{
    return current()->write(packet, false);
}

bool LiveMuxer::close()
{
    const std::shared_ptr<Session> session = current();
    bool trailer = false;
    if (session->close(closeDeadlineMs_, &trailer)) {
        leftBehind_.store(false);
        return trailer;
    }
    // The writer keeps the old session; the next open gets a fresh one, which carries
    // the reason until then.
    leftBehind_.store(true);
    const std::string why = "the output did not finish within " + std::to_string(closeDeadlineMs_ / 1000)
                            + " s: its writer was left behind and the file is not finished";
    std::fprintf(stderr, "[LiveMux] %s\n", why.c_str());
    auto fresh = std::make_shared<Session>();
    fresh->setDropMode(dropMode_);
    fresh->setStallMs(stallMs_);
    fresh->setCaFile(caFile_);
    fresh->noteError(why);
    std::lock_guard guard(sessionLock_);
    session_ = std::move(fresh);
    return false;
}

void LiveMuxer::setDropMode(bool on)
{
    dropMode_ = on;
    current()->setDropMode(on);
}

void LiveMuxer::setStallMsForTesting(int ms)
{
    stallMs_ = ms;
    current()->setStallMs(ms);
}

void LiveMuxer::setCaFile(std::string path)
{
    caFile_ = path;
    current()->setCaFile(std::move(path));
}

void LiveMuxer::setAbort(bool on)
{
    current()->setAbort(on);
}

std::string LiveMuxer::lastError() const
{
    return current()->lastError();
}

bool LiveMuxer::writeFailed() const
{
    return current()->writeFailed();
}

int64_t LiveMuxer::droppedPackets() const
{
    return current()->droppedPackets();
}

int64_t LiveMuxer::bytesWritten() const
{
    return current()->bytesWritten();
}

size_t LiveMuxer::queuedPackets() const
{
    return current()->queuedPackets();
}

size_t LiveMuxer::queuedPictures() const
{
    return current()->queuedPictures();
}

// ---- The session ----

LiveMuxer::Session::~Session()
{
    bool trailer = false;
    close(kCloseDeadlineMs, &trailer);
}

bool LiveMuxer::Session::openFlv(const std::string& url, const AVCodecContext* videoCodec, const AVCodecContext* audioCodec)
{
    // Streams go to RTMP servers only: a file: address would overwrite a local file with FLV.
    auto scheme = [&url](const char* prefix) {
        const size_t n = std::char_traits<char>::length(prefix);
        if (url.size() < n)
            return false;
        for (size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i])
                return false;
        return true;
    };
    if (!scheme("rtmp://") && !scheme("rtmps://")) {
        bool trailer = false;
        close(kCloseDeadlineMs, &trailer);
        std::lock_guard guard(errorLock_);
        lastError_ = "connect failed: only rtmp:// and rtmps:// addresses can be streamed to";
        return false;
    }
    return open(url, "flv", true, videoCodec, audioCodec);
}

bool LiveMuxer::Session::openMp4(const std::string& path, const AVCodecContext* videoCodec, const AVCodecContext* audioCodec)
{
    return open(path, "mp4", false, videoCodec, audioCodec);
}

int LiveMuxer::Session::interrupted(void* self)
{
    return static_cast<Session*>(self)->abort_.load() ? 1 : 0;
}

std::string LiveMuxer::Session::lastError() const
{
    std::lock_guard guard(errorLock_);
    return lastError_;
}

size_t LiveMuxer::Session::queuedPackets() const
{
    std::lock_guard guard(queueLock_);
    return queue_.size();
}

size_t LiveMuxer::Session::queuedPictures() const
{
    std::lock_guard guard(queueLock_);
    return static_cast<size_t>(std::count_if(queue_.begin(), queue_.end(), [](const Entry& e) { return e.isVideo; }));
}

bool LiveMuxer::Session::open(const std::string& target, const char* formatName, bool isNetwork,
                     const AVCodecContext* videoCodec, const AVCodecContext* audioCodec)
{
    bool trailer = false;
    if (isOpen_ || output_ || writerThread_.joinable())
        close(kCloseDeadlineMs, &trailer);
    tarnwick::installFfmpegLog();
    auto fail = [this](const std::string& why) {
        {
            std::lock_guard guard(errorLock_);
            lastError_ = why;
        }
        bool closed = false;
        close(kCloseDeadlineMs, &closed);
        return false;
    };
    {
        std::lock_guard guard(errorLock_);
        lastError_.clear();
        errorCount_ = 0;
    }
    if (!videoCodec)
        return fail("no video encoder");
    if (isNetwork) {
        logSecrets_ = tarnwick::urlSecrets(target);
        for (const auto& secret : logSecrets_)
            tarnwick::addLogSecret(secret);
        static std::once_flag networkOnce;
        std::call_once(networkOnce, [] { avformat_network_init(); });
    }
    AVFormatContext* output = nullptr;
    if (avformat_alloc_output_context2(&output, nullptr, formatName, target.c_str()) < 0 || !output)
        return fail("alloc_output_context failed");
    output_ = output;
    output_->interrupt_callback.callback = &Session::interrupted;
    output_->interrupt_callback.opaque = this;
    {
        std::lock_guard guard(queueLock_);
        waitForKeyframe_ = dropMode_;
        stalled_ = false;
    }

    videoStream_ = avformat_new_stream(output_, nullptr);
    if (!videoStream_)
        return fail("new video stream failed");
    if (avcodec_parameters_from_context(videoStream_->codecpar, videoCodec) < 0)
        return fail("copy video params failed");
    videoStream_->time_base = videoCodec->time_base;
    videoTbNum_ = videoCodec->time_base.num;
    videoTbDen_ = videoCodec->time_base.den;
    if (audioCodec) {
        audioStream_ = avformat_new_stream(output_, nullptr);
        if (!audioStream_)
            return fail("new audio stream failed");
        if (avcodec_parameters_from_context(audioStream_->codecpar, audioCodec) < 0)
            return fail("copy audio params failed");
        audioStream_->time_base = audioCodec->time_base;
        audioTbNum_ = audioCodec->time_base.num;
        audioTbDen_ = audioCodec->time_base.den;
    }

    if (!(output_->oformat->flags & AVFMT_NOFILE)) {
        AVDictionary* ioOptions = nullptr;
        if (isNetwork) {
            av_dict_set(&ioOptions, "rtmp_live", "live", 0);
            av_dict_set(&ioOptions, "rw_timeout", "15000000", 0);
            av_dict_set(&ioOptions, "protocol_whitelist", "rtmp,rtmps,tcp,tls", 0);
            // FFmpeg's TLS accepts any certificate unless told to verify: the stream key
            // would go to whoever sits on the path.
            if (isRtmps(target)) {
                av_dict_set(&ioOptions, "tls_verify", "1", 0);
                av_dict_set(&ioOptions, "ca_file", caFile_.c_str(), 0);
            }
        } else {
            av_dict_set(&ioOptions, "protocol_whitelist", "file", 0);
        }
        const int ret = avio_open2(&output_->pb, target.c_str(), AVIO_FLAG_WRITE, &output_->interrupt_callback,
                                   &ioOptions);
        av_dict_free(&ioOptions);
        if (ret < 0)
            return fail((isNetwork ? "connect failed: " : "file could not be created: ") + muxerErrorText(ret));
    }

    AVDictionary* headerOptions = nullptr;
    if (!isNetwork) {
        // Without it FFmpeg keeps a seekable file's fragments in its I/O buffer and a
        // crash seconds into a show leaves only the 28-byte file type box on disk.
        output_->flush_packets = 1;
        // The sound encoder's priming puts its first packet before 0; shifting every
        // track up to it would stretch the first picture over the gap (a fragmented file
        // has no edit list to hide it).
        output_->avoid_negative_ts = AVFMT_AVOID_NEG_TS_DISABLED;
        av_dict_set(&headerOptions, "movflags", "+frag_keyframe+empty_moov+default_base_moof", 0);
        // A fragment reaches the disk whole, when the next one starts: a killed run loses
        // the one still open. Half a second each keeps that loss under a second of
        // pictures with the packets the interleaving still holds.
        av_dict_set(&headerOptions, "frag_duration", "500000", 0);
    }
    const int header = avformat_write_header(output_, &headerOptions);
    av_dict_free(&headerOptions);
    if (header < 0)
        return fail("write_header failed: " + muxerErrorText(header));

    hasAudio_.store(audioStream_ != nullptr);
    isOpen_ = true;
    {
        std::lock_guard guard(queueLock_);
        accepting_ = true;
        behindWarned_ = false;
        writerDone_ = false;
        trailerWritten_ = false;
    }
    writeFailed_.store(false);
    try {
        // The thread holds the session: left behind, it still has what it writes to.
        writerThread_ = std::thread([self = shared_from_this()] { self->writerLoop(); });
    } catch (const std::system_error& e) {
        std::fprintf(stderr, "[LiveMux] writer thread could not start: %s\n", e.what());
        {
            std::lock_guard guard(queueLock_);
            accepting_ = false;
        }
        return fail("writer thread could not start");
    }
    return true;
}

bool LiveMuxer::Session::write(const AVPacket* packet, bool isVideo)
{
    if (!isOpen_ || !packet)
        return false;
    if (!isVideo && !hasAudio_.load())
        return false;
    AVPacket* clone = av_packet_clone(packet);
    if (!clone)
        return false;
    std::unique_lock guard(queueLock_);
    // A dead output takes nothing more: its writer has stopped and closed it.
    if (stalled_ || writeFailed_.load()) {
        guard.unlock();
        av_packet_free(&clone);
        return false;
    }
    if (dropMode_) {
        if (queue_.size() >= kQueueFull) {
            droppedPackets_ += static_cast<int64_t>(queue_.size());
            for (auto& entry : queue_)
                av_packet_free(&entry.packet);
            queue_.clear();
            if (!waitForKeyframe_)
                std::fprintf(stderr, "[LiveMux] destination too slow - backlog dropped, waiting for the next keyframe\n");
            waitForKeyframe_ = true;
        }
        if (waitForKeyframe_) {
            if (isVideo && (clone->flags & AV_PKT_FLAG_KEY)) {
                waitForKeyframe_ = false;
            } else {
                droppedPackets_ += 1;
                guard.unlock();
                av_packet_free(&clone);
                return !writeFailed_.load();
            }
        }
    } else if (queue_.size() >= kQueueFull) {
        const bool space = spaceFree_.wait_for(guard, std::chrono::milliseconds(stallMs_.load()), [this] {
            return queue_.size() < kQueueFull || !accepting_ || stalled_;
        });
        if (!space && accepting_ && !stalled_) {
            guard.unlock();
            av_packet_free(&clone);
            failStalled();
            return false;
        }
        if (!accepting_ || stalled_) {
            guard.unlock();
            av_packet_free(&clone);
            return false;
        }
    }
    if (!accepting_) {
        guard.unlock();
        av_packet_free(&clone);
        return false;
    }
    queue_.push_back({clone, isVideo});
    if (queue_.size() >= kQueueWarning && !behindWarned_) {
        behindWarned_ = true;
        std::fprintf(stderr, "[LiveMux] the output is falling behind \xE2\x80\x94 %zu packets waiting\n", queue_.size());
    }
    guard.unlock();
    packetReady_.notify_one();
    return !writeFailed_.load();
}

void LiveMuxer::Session::failStalled()
{
    size_t dropped = 0;
    {
        std::lock_guard guard(queueLock_);
        if (stalled_)
            return;
        stalled_ = true;
        dropped = queue_.size();
        droppedPackets_ += static_cast<int64_t>(dropped);
        for (auto& entry : queue_)
            av_packet_free(&entry.packet);
        queue_.clear();
    }
    writeFailed_.store(true);
    spaceFree_.notify_all();
    {
        std::lock_guard guard(errorLock_);
        lastError_ = "the output stalled";
        ++errorCount_;
    }
    std::fprintf(stderr, "[LiveMux] the output stalled for %d ms - %zu queued packets dropped, later packets refused\n",
                 stallMs_.load(), dropped);
}

// The first failed write ends the output: a full disk or a closed connection refuses
// every later packet too, and writing on would only count bytes that never arrive.
// What is queued goes, nothing more is taken, and the writer closes the output at once.
void LiveMuxer::Session::failOutput()
{
    {
        std::lock_guard guard(queueLock_);
        writeFailed_.store(true);
        for (auto& entry : queue_)
            av_packet_free(&entry.packet);
        queue_.clear();
    }
    spaceFree_.notify_all();
}

void LiveMuxer::Session::writerLoop()
{
    drainQueue();
    // The trailer is written here too, so a hung destination holds only this thread.
    bool trailer = false;
    bool leftBehind = false;
    {
        std::lock_guard guard(queueLock_);
        leftBehind = abandoned_;
    }
    if (writeFailed_.load()) {
        // A dead output gets no trailer (it would only fail again): it is closed once, here.
        std::lock_guard guard(writeLock_);
        freeOutput();
    } else if (!leftBehind) {
        trailer = writeTrailer();
    }
    {
        std::lock_guard guard(queueLock_);
        writerDone_ = true;
        trailerWritten_ = trailer;
        leftBehind = abandoned_;
    }
    writerExited_.notify_all();
    if (leftBehind) {
        // Nobody waits for this thread any more: it closes its own output.
        std::lock_guard guard(writeLock_);
        freeOutput();
    }
}

void LiveMuxer::Session::drainQueue()
{
    platform::nameThisThread("live-writer");
    try {
        for (;;) {
            Entry entry{};
            {
                std::unique_lock guard(queueLock_);
                packetReady_.wait(guard, [this] { return !queue_.empty() || !accepting_; });
                if (queue_.empty())
                    return;
                entry = queue_.front();
                queue_.pop_front();
            }
            spaceFree_.notify_all();
            bool failed = false;
            {
                std::lock_guard guard(writeLock_);
                AVStream* stream = entry.isVideo ? videoStream_ : audioStream_;
                if (output_ && isOpen_ && stream) {
                    const AVRational from = entry.isVideo ? AVRational{videoTbNum_, videoTbDen_}
                                                          : AVRational{audioTbNum_, audioTbDen_};
                    av_packet_rescale_ts(entry.packet, from, stream->time_base);
                    entry.packet->stream_index = stream->index;
                    const int size = entry.packet->size;
                    const int ret = av_interleaved_write_frame(output_, entry.packet);
                    if (ret < 0) {
                        recordWriteError(entry.isVideo ? "video write failed" : "audio write failed", ret);
                        failed = true;
                    } else if (size > 0) {
                        bytesWritten_ += size;
                    }
                }
            }
            av_packet_free(&entry.packet);
            if (failed) {
                failOutput();
                return;
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "[LiveMux] writer thread failed: %s\n", e.what());
        writeFailed_.store(true);
    } catch (...) {
        std::fprintf(stderr, "[LiveMux] writer thread failed\n");
        writeFailed_.store(true);
    }
}

bool LiveMuxer::Session::writeTrailer()
{
    std::lock_guard guard(writeLock_);
    if (!output_ || !isOpen_)
        return false;
    const int ret = av_write_trailer(output_);
    if (ret >= 0)
        return true;
    std::lock_guard errorGuard(errorLock_);
    lastError_ = "trailer write failed: " + muxerErrorText(ret);
    return false;
}

void LiveMuxer::Session::noteError(std::string text)
{
    std::lock_guard guard(errorLock_);
    lastError_ = std::move(text);
}

// Called with writeLock held.
void LiveMuxer::Session::recordWriteError(const char* message, int code)
{
    std::lock_guard guard(errorLock_);
    // The first error is the cause; what follows it is only its echo.
    if (++errorCount_ != 1)
        return;
    lastError_ = std::string(message) + ": " + muxerErrorText(code);
    std::fprintf(stderr, "[LiveMux] %s (ret=%d) - every later write will be refused too\n", lastError_.c_str(), code);
}

bool LiveMuxer::Session::stopWriter(int deadlineMs)
{
    {
        std::lock_guard guard(queueLock_);
        if (!accepting_ && !writerThread_.joinable())
            return true;
        accepting_ = false;
        if (abort_.load()) {
            for (auto& entry : queue_)
                av_packet_free(&entry.packet);
            queue_.clear();
        }
    }
    packetReady_.notify_all();
    spaceFree_.notify_all();
    if (writerThread_.joinable()) {
        std::unique_lock guard(queueLock_);
        if (!writerExited_.wait_for(guard, std::chrono::milliseconds(deadlineMs), [this] { return writerDone_; })) {
            // Still in a write: what is queued will never go out, and the writer frees
            // the output when (if) it comes back.
            abandoned_ = true;
            abort_.store(true);
            for (auto& entry : queue_)
                av_packet_free(&entry.packet);
            queue_.clear();
            guard.unlock();
            writerThread_.detach();
            return false;
        }
        guard.unlock();
        writerThread_.join();
    }
    std::lock_guard guard(queueLock_);
    for (auto& entry : queue_)
        av_packet_free(&entry.packet);
    queue_.clear();
    return true;
}

bool LiveMuxer::Session::close(int deadlineMs, bool* trailer)
{
    *trailer = false;
    const bool hadWriter = writerThread_.joinable();
    if (!stopWriter(deadlineMs)) {
        isOpen_ = false;
        hasAudio_ = false;
        for (const auto& secret : logSecrets_)
            tarnwick::removeLogSecret(secret);
        logSecrets_.clear();
        return false;
    }
    {
        std::lock_guard guard(queueLock_);
        *trailer = hadWriter && trailerWritten_;
        trailerWritten_ = false;
    }
    if (output_) {
        std::lock_guard guard(writeLock_);
        freeOutput();
    }
    videoStream_ = nullptr;
    audioStream_ = nullptr;
    isOpen_ = false;
    hasAudio_ = false;
    for (const auto& secret : logSecrets_)
        tarnwick::removeLogSecret(secret);
    logSecrets_.clear();
    return true;
}

void LiveMuxer::Session::freeOutput()
{
    if (!output_)
        return;
    if (!(output_->oformat->flags & AVFMT_NOFILE) && output_->pb)
        avio_closep(&output_->pb);
    avformat_free_context(output_);
    output_ = nullptr;
}

} // namespace tarnwicklive
