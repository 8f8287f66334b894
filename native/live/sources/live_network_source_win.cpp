/*
 * Plays a network stream with two threads that meet only in locked buffers and atomic flags. The
 * picture thread opens the stream, decodes into a back buffer and counts its attempts; the sound
 * thread waits for such an attempt before it opens a second connection, and falls back to the
 * picture connection's sound if that is refused. Sound from either path ends in one capped queue
 * that pullAudio empties. Each attempt remembers the generation it began under, so reconnect ends
 * it by raising the number, while stop ends both loops for good.
 */
#include "live/sources/live_network_source_win.h"
#include "live/sources/live_net_sound_decoder.h"

#include "core/util/ffmpeg_log.h"
#include "core/video/video_decoder.h"
#include "live/sources/live_clock.h"
#include "live/sources/live_thread_reaper.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <thread>

namespace tarnwicklive {

namespace {

// At 48 kHz stereo, 0.6 s is 28800 frames of two floats.
constexpr size_t kNetSoundCap = 57600; // 0.6 s of stereo floats
constexpr int64_t kNetSlice = 100;
constexpr const char* kNetOpenFailed = "could not open the stream (address, network or server)";
constexpr const char* kNetStopped = "the stream stopped (connection dropped or the server closed it)";

// What a network URL may make FFmpeg read: network protocols and their inner layers, never
// a local file, a pipe or the file-joining protocols.
std::map<std::string, std::string> networkInputOptions(const std::string& url)
{
    // Both the picture and the sound connection open with these options, so a change here reaches
    // the two alike. The time-outs are in microseconds: 10000000 is 10 s.
    std::map<std::string, std::string> options{
        {"protocol_whitelist", "rtsp,rtp,udp,tcp,tls,http,https,hls,crypto,rtmp,rtmps,httpproxy"},
        {"rw_timeout", "10000000"},
        {"rtsp_transport", "tcp"},
        {"fflags", "nobuffer"},
    };
    // RTSP ignores rw_timeout and honours its own socket time-out.
    if (url.rfind("rtsp", 0) == 0)
        options["timeout"] = "10000000";
    return options;
}

// Releases the connection on each return path of playOwnSound; both FFmpeg calls accept a pointer
// that is still null.
struct NetSoundInput {
    AVFormatContext* input = nullptr;
    AVPacket* packet = nullptr;
    LiveNetSoundDecoder sound;
    ~NetSoundInput()
    {
        av_packet_free(&packet);
        avformat_close_input(&input);
    }
};

} // namespace

LiveNetworkSourceWin::LiveNetworkSourceWin(std::string url, double gainValue, LiveNetworkClock clock)
    : url_(std::move(url)), clock_(std::move(clock))
{
    gain = gainValue;
    // Each function left empty gets its real counterpart by itself, so a caller may replace just
    // one; makeLiveNetworkSource passes both empty.
    if (!clock_.nowMs)
        clock_.nowMs = [] { return nowMs(); };
    if (!clock_.sleepMs)
        clock_.sleepMs = [](int64_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
}

LiveNetworkSourceWin::~LiveNetworkSourceWin() = default;

std::shared_ptr<LiveNetworkSourceWin> makeLiveNetworkSource(const std::string& url, double gain)
{
    return std::make_shared<LiveNetworkSourceWin>(url, gain, LiveNetworkClock{});
}

std::string LiveNetworkSourceWin::maskedUrl(const std::string& url)
{
    const size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos)
        return "…";
    const size_t hostStart = schemeEnd + 3;
    // The authority ends at the first slash, question mark or hash, so a query that follows the
    // host directly is cut off as well.
    size_t authorityEnd = url.find_first_of("/?#", hostStart);
    if (authorityEnd == std::string::npos)
        authorityEnd = url.size();
    std::string authority = url.substr(hostStart, authorityEnd - hostStart);
    // The last @ counts, so a user name that itself contains one is still removed whole.
    const size_t at = authority.rfind('@');
    if (at != std::string::npos)
        authority = authority.substr(at + 1);
    std::string path = authorityEnd < url.size() && url[authorityEnd] == '/' ? url.substr(authorityEnd) : "";
    path = path.substr(0, path.find_first_of("?#"));
    std::string masked = url.substr(0, hostStart) + authority;
    // Keeps the folders and hides the final segment, which can hold a stream key: "/live/cam1?k=v"
    // becomes "/live/…".
    if (!path.empty()) {
        const size_t lastSlash = path.rfind('/');
        masked += path.substr(0, lastSlash + 1) + "…";
    }
    return masked;
}

int64_t LiveNetworkSourceWin::backoffMs(int32_t consecutiveFailures)
{
    // Clamping keeps the shift in range for negative or large counts. Counts 0 to 3 give 1000,
    // 2000, 4000 and 8000 ms; from 4 on, 16000 is cut to 10000.
    const int32_t exponent = std::clamp(consecutiveFailures, 0, 4);
    return std::min<int64_t>(int64_t(1000) << exponent, 10000);
}

void LiveNetworkSourceWin::start()
{
    // Only the first call gets past here, since nothing sets started_ back; a source that was
    // stopped is not started again.
    if (started_.exchange(true))
        return;
    // FFmpeg's own lines about the stream go through the masking log as well.
    tarnwick::installFfmpegLog();
    stopRequested_ = false;
    // The copies in the two lambdas keep the object alive until both threads have returned, even
    // if the owner lets go earlier.
    auto self = shared_from_this();
    auto& reaper = LiveThreadReaper::instance();
    const bool picture = reaper.spawn("network pictures", [self] { self->pictureThread(); });
    const bool sound = picture && reaper.spawn("network sound", [self] { self->soundThread(); });
    // If only the picture thread started, the stop request makes it end too, so the source never
    // runs half.
    if (!picture || !sound) {
        setStatus("could not start the stream's threads");
        stopRequested_ = true;
    }
}

void LiveNetworkSourceWin::stop()
{
    stopRequested_ = true;
    std::lock_guard guard(soundLock_);
    sound_.clear();
    readPos_ = 0;
}

void LiveNetworkSourceWin::reconnect()
{
    // Running attempts compare their own generation with this one and give up; zeroing the
    // failures makes the next back-off start short again.
    generation_ += 1;
    consecutiveFailures_ = 0;
}

std::string LiveNetworkSourceWin::stateName() const
{
    if (live_)
        return "live";
    return failureCount_ > 0 ? "reconnecting" : "connecting";
}

std::string LiveNetworkSourceWin::statusText() const
{
    std::lock_guard guard(statusLock_);
    return statusText_;
}

void LiveNetworkSourceWin::setStatus(const std::string& text)
{
    std::lock_guard guard(statusLock_);
    statusText_ = text;
}

bool LiveNetworkSourceWin::interrupted(int32_t generation) const
{
    return stopRequested_.load() || generation_.load() != generation;
}

void LiveNetworkSourceWin::waitDelay(int64_t ms, int32_t generation)
{
    // A fixed end time keeps slices that oversleep from adding up.
    const int64_t until = clock_.nowMs() + ms;
    while (!interrupted(generation)) {
        const int64_t left = until - clock_.nowMs();
        if (left <= 0)
            return;
        clock_.sleepMs(std::min(left, kNetSlice));
    }
}

bool LiveNetworkSourceWin::currentPicture(const uint8_t** pixels, int32_t* width, int32_t* height)
{
    std::lock_guard guard(pictureLock_);
    if (!newPicture_)
        return false;
    // The reader keeps front_ to itself after the swap, so the picture thread can fill back_ while
    // the pixels are being used. The old front goes to back_ and is reused as memory.
    std::swap(front_, back_);
    std::swap(frontW_, backW_);
    std::swap(frontH_, backH_);
    newPicture_ = false;
    *pixels = front_.data();
    *width = frontW_;
    *height = frontH_;
    return !front_.empty() && frontW_ > 0 && frontH_ > 0;
}

bool LiveNetworkSourceWin::takePicture(std::vector<uint8_t>& into, int32_t* width, int32_t* height)
{
    std::lock_guard guard(pictureLock_);
    if (!newPicture_)
        return false;
    // The caller's old buffer becomes back_ and later reaches the picture thread, whatever its
    // size, which is why that thread checks the size after its own swap.
    std::swap(into, back_);
    *width = backW_;
    *height = backH_;
    newPicture_ = false;
    return !into.empty() && backW_ > 0 && backH_ > 0;
}

void LiveNetworkSourceWin::dropSound()
{
    std::lock_guard guard(soundLock_);
    // Queue and read position are reset together: readPos_ must never exceed the queue's size, or
    // the unsigned subtraction in pullAudio would wrap.
    sound_.clear();
    readPos_ = 0;
}

void LiveNetworkSourceWin::pullAudio(float* dst, int32_t frames)
{
    if (frames <= 0)
        return;
    const size_t wanted = static_cast<size_t>(frames) * 2;
    // Silence goes in first, so a queue that runs short leaves the rest of the block at zero.
    std::memset(dst, 0, wanted * sizeof(float));
    std::lock_guard guard(soundLock_);
    const size_t n = std::min(sound_.size() - readPos_, wanted);
    std::memcpy(dst, sound_.data() + readPos_, n * sizeof(float));
    readPos_ += n;
    // Read samples stay in place until more than 57600 have piled up, so the remainder is not
    // moved on each pull.
    if (readPos_ > kNetSoundCap && sound_.size() < 2 * readPos_) {
        sound_.erase(sound_.begin(), sound_.begin() + static_cast<std::ptrdiff_t>(readPos_));
        readPos_ = 0;
    }
}

void LiveNetworkSourceWin::appendSound(const float* samples, size_t floats)
{
    const double g = gain.load();
    std::lock_guard guard(soundLock_);
    const size_t at = sound_.size();
    sound_.insert(sound_.end(), samples, samples + floats);
    // Gain is applied on arrival, so a change does not reach sound already queued. Values from
    // 0.999 up leave samples as they are; there is no amplification.
    if (g < 0.999)
        for (size_t i = at; i < sound_.size(); ++i)
            sound_[i] *= static_cast<float>(g);
    // On overflow the oldest unread sound is skipped, which limits the delay: with 70000 floats
    // unread, readPos_ moves on by 12400 and 57600 remain.
    if (sound_.size() - readPos_ > kNetSoundCap)
        readPos_ = sound_.size() - kNetSoundCap;
    if (readPos_ > kNetSoundCap) {
        sound_.erase(sound_.begin(), sound_.begin() + static_cast<std::ptrdiff_t>(readPos_));
        readPos_ = 0;
    }
}

void LiveNetworkSourceWin::pictureThread()
{
    const std::string masked = maskedUrl(url_);
    std::vector<uint8_t> buffer;
    LiveNetSoundDecoder sharedSound;
    bool sharedSoundTried = false;
    const LiveNetSoundDecoder::Deliver deliver = [this](const float* samples, size_t floats) {
        appendSound(samples, floats);
    };
    while (!stopRequested_) {
        const int32_t generation = generation_.load();
        if (attemptObserver_)
            attemptObserver_(clock_.nowMs());
        tarnwick::VideoDecoder decoder;
        decoder.setHwAccelOff(true);
        decoder.setOpenOptions(networkInputOptions(url_));
        decoder.setInterrupt([this, generation] { return interrupted(generation); });
        decoder.setSoundPacketSink([&](const AVCodecParameters* parameters, const AVPacket* packet) {
            if (!soundFromPicture_)
                return;
            // One try per connection: if the codec cannot be opened, decode returns at once for
            // later packets instead of opening it again each time.
            if (!sharedSoundTried) {
                sharedSoundTried = true;
                sharedSound.open(parameters);
            }
            sharedSound.decode(packet, deliver);
        });
        // A new connection may bring other sound parameters, so the decoder of the last one is
        // dropped and the next packet opens it anew.
        sharedSound.close();
        sharedSoundTried = false;
        const bool opened = decoder.open(url_);
        // Set before pictureOpen_, so a sound thread that sees the connection open also reads the
        // sound flag belonging to it. The attempt is counted last, once its result is known.
        pictureHasSound_ = opened && decoder.hasSound();
        pictureOpen_ = opened;
        pictureAttempts_ += 1;
        if (opened) {
            const int32_t w = std::max(decoder.width(), 1);
            const int32_t h = std::max(decoder.height(), 1);
            const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
            buffer.assign(bytes, 0);
            std::fprintf(stderr, "[LiveNet] video open %dx%d %s\n", w, h, masked.c_str());
            bool delivered = false;
            while (!interrupted(generation)) {
                if (!decoder.decodeFrameRgba(buffer.data()))
                    break;
                // Live before the first picture can be taken, so a caller holding a
                // picture never reads "connecting".
                if (!delivered) {
                    delivered = true;
                    live_ = true;
                    // Only a decoded picture clears the count, so a server that accepts
                    // connections but sends no pictures still meets growing delays.
                    consecutiveFailures_ = 0;
                    setStatus("");
                }
                {
                    std::lock_guard guard(pictureLock_);
                    std::swap(buffer, back_);
                    backW_ = w;
                    backH_ = h;
                    newPicture_ = true;
                }
                // The swap may hand back an empty buffer or one from a connection with another
                // picture size; the decoder needs exactly w * h * 4 bytes.
                if (buffer.size() != bytes)
                    buffer.assign(bytes, 0);
            }
            decoder.close();
            pictureOpen_ = false;
            if (stopRequested_)
                break;
            // A requested reconnect is not a failure: the counter returns to zero and the loop
            // goes round without a delay.
            if (generation_.load() != generation) {
                failureCount_ = 0;
                live_ = false;
                continue;
            }
            if (delivered)
                setStatus(kNetStopped);
        } else {
            if (stopRequested_)
                break;
            if (generation_.load() != generation)
                continue;
            setStatus(kNetOpenFailed);
            std::fprintf(stderr, "[LiveNet] open failed: %s\n", masked.c_str());
        }
        live_ = false;
        // Raised before the delay is computed, so the first failure waits backoffMs(1), 2000 ms.
        consecutiveFailures_ += 1;
        failureCount_ += 1;
        waitDelay(backoffMs(consecutiveFailures_.load()), generation);
    }
    live_ = false;
    pictureOpen_ = false;
}

bool LiveNetworkSourceWin::waitForPictureTurn(int32_t seenAttempts, int32_t generation)
{
    while (!interrupted(generation)) {
        // An open picture connection renews the sound thread's right to yield once. Otherwise a
        // finished attempt, even a failed one, is enough to let sound try alone.
        if (pictureOpen_) {
            soundYielded_ = false;
            return true;
        }
        if (pictureAttempts_.load() != seenAttempts)
            return true;
        clock_.sleepMs(kNetSlice);
    }
    return false;
}

LiveNetworkSourceWin::OwnSound LiveNetworkSourceWin::playOwnSound(int32_t generation, int32_t& seenAttempts)
{
    NetSoundInput in;
    in.input = avformat_alloc_context();
    if (!in.input)
        return OwnSound::Refused;
    std::pair<LiveNetworkSourceWin*, int32_t> interruptArgs{this, generation};
    in.input->interrupt_callback.callback = [](void* opaque) -> int {
        auto* pair = static_cast<std::pair<LiveNetworkSourceWin*, int32_t>*>(opaque);
        return pair->first->interrupted(pair->second) ? 1 : 0;
    };
    in.input->interrupt_callback.opaque = &interruptArgs;
    AVDictionary* options = nullptr;
    for (const auto& [key, value] : networkInputOptions(url_))
        av_dict_set(&options, key.c_str(), value.c_str(), 0);
    const bool connected = avformat_open_input(&in.input, url_.c_str(), nullptr, &options) >= 0;
    av_dict_free(&options);
    if (!connected) {
        in.input = nullptr; // freed by the failed open
        return OwnSound::Refused;
    }
    if (avformat_find_stream_info(in.input, nullptr) < 0)
        return OwnSound::NoSound;
    const int stream = av_find_best_stream(in.input, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    in.packet = av_packet_alloc();
    // The stream index is tested first because a negative one must not reach the streams array.
    if (stream < 0 || !in.packet || !in.sound.open(in.input->streams[stream]->codecpar))
        return OwnSound::NoSound;
    // Holding the only client place of a sender would keep the picture out for good.
    const bool carriesPictures = av_find_best_stream(in.input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0) >= 0;
    const int32_t attemptsAtOpen = pictureAttempts_.load();
    const LiveNetSoundDecoder::Deliver deliver = [this](const float* samples, size_t floats) {
        appendSound(samples, floats);
    };
    // End of stream, a read error and an interruption all end the loop alike and count as Played.
    while (!interrupted(generation) && av_read_frame(in.input, in.packet) >= 0) {
        if (in.packet->stream_index == stream)
            in.sound.decode(in.packet, deliver);
        av_packet_unref(in.packet);
        // Example: sound connects after failed attempt 1, and attempt 2 fails while it plays, so
        // it lets go and waits for attempt 3. If that fails too, soundYielded_ is still set and
        // the next sound connection stays.
        if (carriesPictures && !soundYielded_ && !pictureOpen_ && pictureAttempts_.load() != attemptsAtOpen) {
            soundYielded_ = true;
            seenAttempts = pictureAttempts_.load();
            std::fprintf(stderr, "[LiveNet] sound connection handed back to the pictures %s\n",
                         maskedUrl(url_).c_str());
            break;
        }
    }
    return OwnSound::Played;
}

void LiveNetworkSourceWin::shareSound(int32_t generation)
{
    std::fprintf(stderr, "[LiveNet] sound from the picture connection %s\n", maskedUrl(url_).c_str());
    // The picture thread's packet sink reads this flag and does the decoding; the sound thread
    // merely waits here until that connection closes or is interrupted.
    soundFromPicture_ = true;
    while (pictureOpen_ && !interrupted(generation))
        clock_.sleepMs(kNetSlice);
    soundFromPicture_ = false;
}

void LiveNetworkSourceWin::soundThread()
{
    int32_t seenAttempts = 0;
    while (!stopRequested_) {
        // Read anew each round, so after a reconnect the wait below does not return at once again.
        const int32_t generation = generation_.load();
        if (!waitForPictureTurn(seenAttempts, generation))
            continue;
        seenAttempts = pictureAttempts_.load();
        const OwnSound own = playOwnSound(generation, seenAttempts);
        if (stopRequested_)
            break;
        // A sender that takes one client: the picture connection carries the sound too.
        if (own == OwnSound::Refused && pictureOpen_ && pictureHasSound_) {
            shareSound(generation);
            continue;
        }
        // Sound that played and then ended is retried after one second. Other results follow the
        // picture thread's failure count, which is also one second while that count is zero.
        waitDelay(own == OwnSound::Played ? 1000 : backoffMs(consecutiveFailures_.load()), generation);
    }
}

} // namespace tarnwicklive
