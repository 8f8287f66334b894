/*
 * Decodes one music file on its own thread into a buffer of interleaved stereo floats, from which
 * the audio thread pulls. The thread opens the file, then decodes a frame at a time until about a
 * second is unread; pullAudio() moves the read position and wakes it. lock_ guards the buffer and
 * the read position, but the FFmpeg objects have no lock: the decode thread uses them while it
 * runs, and stop() frees them only after joining it. At the end of the file the thread rewinds or
 * idles, depending on loop.
 */
#include "live/sources/live_music_source_win.h"
#include "live/sources/live_sound_resampler.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace tarnwicklive {

namespace {
constexpr size_t kMusicRefill = 96000; // 1 s of stereo floats
constexpr size_t kMusicWake = 48000;   // 0.5 s
constexpr size_t kMusicCompact = 96000;
} // namespace

LiveMusicSourceWin::LiveMusicSourceWin(std::string id, std::string path, double gainValue, bool loopOn)
    : id_(std::move(id)), path_(std::move(path))
{
    gain = std::clamp(gainValue, 0.0, 1.0);
    loop = loopOn;
}

LiveMusicSourceWin::~LiveMusicSourceWin()
{
    stop();
}

bool LiveMusicSourceWin::start()
{
    // A thread that has ended but was not joined is still joinable, so after a failed open a new
    // thread starts only once stop() has been called.
    if (thread_.joinable())
        return true;
    stopRequested_ = false;
    try {
        thread_ = std::thread([this] { decodeThread(); });
    } catch (const std::system_error& e) {
        failed = true;
        std::fprintf(stderr, "[LiveMusic] decode thread could not start: %s\n", e.what());
        return false;
    }
    return true;
}

void LiveMusicSourceWin::stop()
{
    {
        std::lock_guard guard(lock_);
        // Set under the lock so that the change cannot fall between a waiter's test of the flag
        // and its going to sleep, where the notify would be missed.
        stopRequested_ = true;
    }
    spaceFree_.notify_all();
    if (thread_.joinable())
        thread_.join();
    closeFile();
    std::lock_guard guard(lock_);
    buffer_.clear();
    readPos_ = 0;
    ready = false;
}

void LiveMusicSourceWin::pause(int ms)
{
    std::unique_lock guard(lock_);
    spaceFree_.wait_for(guard, std::chrono::milliseconds(ms), [this] { return stopRequested_.load(); });
}

bool LiveMusicSourceWin::openFile()
{
    closeFile();
    // Music is a file: a scene must never make it fetch a URL or read through concat:.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int opened = avformat_open_input(&input_, path_.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) {
        input_ = nullptr;
        return false;
    }
    const AVCodec* decoder = nullptr;
    if (avformat_find_stream_info(input_, nullptr) < 0 ||
        (streamIndex_ = av_find_best_stream(input_, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0)) < 0 || !decoder) {
        closeFile();
        return false;
    }
    codec_ = avcodec_alloc_context3(decoder);
    if (!codec_ || avcodec_parameters_to_context(codec_, input_->streams[streamIndex_]->codecpar) < 0 ||
        avcodec_open2(codec_, decoder, nullptr) < 0) {
        closeFile();
        return false;
    }
    resampler_ = openDeskResampler(codec_);
    if (!resampler_) {
        closeFile();
        return false;
    }
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!frame_ || !packet_) {
        closeFile();
        return false;
    }
    draining_ = false;
    return true;
}

void LiveMusicSourceWin::closeFile()
{
    // These calls accept null and reset the pointers they free, so a half-finished openFile() can
    // be undone here and closing twice does no harm.
    swr_free(&resampler_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&codec_);
    avformat_close_input(&input_);
    streamIndex_ = -1;
}

// Feeds packets until the decoder yields one frame, then appends its converted samples to the
// buffer. True means a frame was decoded, even if the resampler gave no samples for it yet; false
// means the end of the stream, a decoder error or no open file.
bool LiveMusicSourceWin::decodeOne()
{
    if (!codec_)
        return false;
    int answer = avcodec_receive_frame(codec_, frame_);
    while (answer == AVERROR(EAGAIN)) {
        // The end takes two turns: a failed read sets the flag, and the next turn sends the null
        // packet that makes the decoder hand out the frames it still holds. After those it answers
        // end of file instead of EAGAIN, which leaves the loop.
        if (draining_) {
            avcodec_send_packet(codec_, nullptr);
            draining_ = false;
        } else if (av_read_frame(input_, packet_) < 0) {
            draining_ = true;
        } else {
            if (packet_->stream_index == streamIndex_)
                avcodec_send_packet(codec_, packet_);
            av_packet_unref(packet_);
        }
        answer = avcodec_receive_frame(codec_, frame_);
    }
    if (answer < 0)
        return false;
    const int capacity = swr_get_out_samples(resampler_, frame_->nb_samples);
    if (capacity > 0) {
        convertBuffer_.resize(static_cast<size_t>(capacity) * 2);
        auto* target = reinterpret_cast<uint8_t*>(convertBuffer_.data());
        const int made = swr_convert(resampler_, &target, capacity, const_cast<const uint8_t**>(frame_->extended_data),
                                     frame_->nb_samples);
        if (made > 0) {
            // The conversion ran into convertBuffer_ without the lock, so the audio thread waits
            // at most for this append.
            std::lock_guard guard(lock_);
            buffer_.insert(buffer_.end(), convertBuffer_.begin(), convertBuffer_.begin() + made * 2);
            soundSinceRewind_ = true;
        }
    }
    av_frame_unref(frame_);
    return true;
}

bool LiveMusicSourceWin::rewind()
{
    soundSinceRewind_ = false;
    if (input_ && av_seek_frame(input_, streamIndex_, 0, AVSEEK_FLAG_BACKWARD) >= 0) {
        // A decoder that was drained takes no more packets until it is flushed.
        avcodec_flush_buffers(codec_);
        draining_ = false;
        return true;
    }
    return openFile();
}

void LiveMusicSourceWin::decodeThread()
{
    try {
        if (!openFile()) {
            failed = true;
            std::fprintf(stderr, "[LiveMusic] open failed: %s\n", path_.c_str());
            return;
        }
        ended = false;
        ready = true;
        soundSinceRewind_ = true;
        std::fprintf(stderr, "[LiveMusic] playing %s (loop=%d)\n", path_.c_str(), loop ? 1 : 0);
        while (!stopRequested_) {
            size_t unread = 0;
            {
                std::lock_guard guard(lock_);
                unread = (buffer_.size() - readPos_) & ~size_t(1);
            }
            if (unread < kMusicRefill) {
                if (ended) {
                    // loop is read again about every 100 ms here, so switching it on after the
                    // music has ended starts it over.
                    if (loop && rewind()) {
                        ended = false;
                        draining_ = false;
                    } else {
                        pause(100);
                    }
                } else if (!decodeOne()) {
                    if (!soundSinceRewind_)
                        pause(100); // the last rewind gave nothing: do not spin on a file that never decodes
                    if (stopRequested_)
                        break;
                    if (loop && rewind())
                        draining_ = false;
                    else
                        ended = true;
                }
                continue;
            }
            std::unique_lock guard(lock_);
            // Wakes early once less than 0.5 s is unread. After a 200 ms timeout the outer loop
            // measures against kMusicRefill instead, so filling also resumes at, say, 80000 unread
            // floats.
            spaceFree_.wait_for(guard, std::chrono::milliseconds(200), [this] {
                return stopRequested_.load() || buffer_.size() - readPos_ < kMusicWake;
            });
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "[LiveMusic] decode thread ended by an error: %s\n", e.what());
    }
}

void LiveMusicSourceWin::pullAudio(float* dst, int32_t frames)
{
    if (frames <= 0)
        return;
    const size_t wanted = static_cast<size_t>(frames) * 2;
    // Silence first: whatever the buffer cannot supply stays zero.
    std::memset(dst, 0, wanted * sizeof(float));
    if (!ready)
        return;
    const double g = gain.load();
    {
        std::lock_guard guard(lock_);
        const size_t n = std::min(buffer_.size() - readPos_, wanted);
        const float* src = buffer_.data() + readPos_;
        // At zero gain neither branch copies, yet the read position still advances, so muted music
        // keeps its course.
        if (g >= 0.999) {
            std::memcpy(dst, src, n * sizeof(float));
        } else if (g > 0.0) {
            const float f = static_cast<float>(g);
            for (size_t i = 0; i < n; ++i)
                dst[i] = src[i] * f;
        }
        readPos_ += n;
        // Drops the read part only when it is larger than the unread rest, which keeps the move
        // cheap: with 180000 floats held and 96960 read, 83040 move down.
        if (readPos_ > kMusicCompact && buffer_.size() < 2 * readPos_) {
            buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(readPos_));
            readPos_ = 0;
        }
    }
    spaceFree_.notify_all();
}

} // namespace tarnwicklive
