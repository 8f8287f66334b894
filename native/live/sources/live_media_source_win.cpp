#include "live/sources/live_media_source_win.h"

#include "core/util/heap_return.h"
#include "core/video/video_decoder.h"
#include "live/sources/live_decoder_budget.h"
#include "live/sources/live_shown_reduction.h"
#include "platform/thread_name.h"
#include "platform/thread_priority.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace tarnwicklive {

namespace {
// A third of a second ahead: a heavy clip's key picture, or a spell of the other
// threads taking the CPUs, is absorbed before a picture falls late. Four ahead was tried
// on two CPUs with both engines' clips playing through a fade: the boxes then repeated
// about ten times as many pictures (decoding sat idle on a full short queue, then could
// not catch up after a TAKE), so the read-ahead stays at ten.
constexpr size_t kMaxQueuedPictures = 10;
constexpr double kSoundAheadSeconds = 1.0;
constexpr int kSoundStepsPerPass = 64;
constexpr double kStillSeconds = 4.0;
// A picture this many intervals behind the clock is dropped; a decoder further behind than
// kJumpBehindSeconds moves on to the clock plus kJumpLeadSeconds, once in kJumpSpacing at most.
constexpr double kLateIntervals = 2.0;
constexpr double kJumpBehindSeconds = 1.0;
constexpr double kJumpLeadSeconds = 0.5;
constexpr auto kJumpSpacing = std::chrono::seconds(2);
// A jump lands on the first key picture past the clock when that comes within this: a
// decoder already slower than its clip would otherwise decode from the key picture before
// its point to it, and land late again.
constexpr double kKeyLandingSeconds = 3.0;
// A decoder slower than its clip has every picture late: one still shows when none did for
// this long, so that its window moves on instead of freezing between jumps.
constexpr auto kLateShownAfter = std::chrono::milliseconds(250);
// A decoder late for this many pictures in a row decodes only to drop them: it jumps (a
// decoder slower than its clip never falls a second behind between two shown pictures).
constexpr int32_t kLateRunToJump = 8;
// Decoding gives way to the threads that make the output of its pictures (the compose
// threads, the encoders, the desk): when the CPUs are short a clip loses a picture rather
// than the output a slot (a fade a blend). A playback only a monitor shows goes further
// behind (nice steps).
constexpr int kDecodeBehindOutput = 10;
constexpr int kMonitorBehindOutput = 9;
// A playing playback with fewer pictures than this queued is running short. Meanwhile a
// playback nobody watches move decodes no further pictures, for at most kUnseenGivesWayFor
// at a time: a cued one past its first picture (the studio preview holds the next scene's
// clips so) and one left and lingering for the other engine to take. At a TAKE the preview
// opens the clips of the scene the output left, the output's scene just left lingers, while
// the output's clips, just taken over, play on and the fade composes both scenes: the
// unseen playbacks filling their queues then took the decoding time the output's clips
// lacked, which froze them for a second and more after every TAKE on two CPUs. All decode
// at the same priority (a thread lowered cannot be raised back), so the unseen ones wait
// of their own accord.
constexpr size_t kShortQueuedPictures = kMaxQueuedPictures / 2;
constexpr auto kUnseenGivesWayFor = std::chrono::seconds(3);

std::atomic<int32_t> decodersRunning{0};
std::atomic<int64_t> lateDroppedInProcess{0};
std::atomic<int64_t> decodedInProcess{0};
std::atomic<bool> decodingHeld{false};
std::atomic<bool> loopFilterKept{false};
std::atomic<int32_t> loopFiltersOffInProcess{0};
std::atomic<int32_t> playbacksRunningShort{0};

double clipMsSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}
} // namespace

LiveMediaSourceWin::LiveMediaSourceWin() : video_(std::make_unique<tarnwick::VideoDecoder>())
{
    tarnwick::HeapReturn::boundKeptMemory();
    video_->setHwAccelOff(true);
    // A clip is a file: a scene must never make it fetch a URL or read through concat: or subfile:.
    video_->setOpenOptions({{"protocol_whitelist", "file"}});
}

LiveMediaSourceWin::~LiveMediaSourceWin()
{
    stop();
    soundDecoder_.close();
    video_->close();
}

bool LiveMediaSourceWin::isStillPicture(const std::string& path)
{
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot + 1 >= path.size())
        return false;
    std::string ext = path.substr(dot + 1);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == "jpg" || ext == "jpeg" || ext == "png" || ext == "webp" || ext == "bmp";
}

int32_t LiveMediaSourceWin::runningDecoders()
{
    return decodersRunning.load();
}

int64_t LiveMediaSourceWin::latePicturesDropped()
{
    return lateDroppedInProcess.load();
}

int64_t LiveMediaSourceWin::picturesDecoded()
{
    return decodedInProcess.load();
}

void LiveMediaSourceWin::holdDecoding(bool held)
{
    decodingHeld.store(held);
}

void LiveMediaSourceWin::keepLoopFilter(bool kept)
{
    loopFilterKept.store(kept);
}

int32_t LiveMediaSourceWin::loopFiltersOff()
{
    return loopFiltersOffInProcess.load();
}

void LiveMediaSourceWin::noteRunningShort(bool runningShort, bool& noted)
{
    if (runningShort == noted)
        return;
    noted = runningShort;
    playbacksRunningShort.fetch_add(runningShort ? 1 : -1);
}

size_t LiveMediaSourceWin::picturesQueued()
{
    std::lock_guard lock(stateLock_);
    return pictures_.size();
}

bool LiveMediaSourceWin::unseenFillWaits(bool firstPictureAtHand)
{
    const bool unseen = lingering.load() || (paused.load() && firstPictureAtHand);
    if (!unseen || playbacksRunningShort.load() == 0) {
        givingWaySince_.reset();
        return false;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!givingWaySince_)
        givingWaySince_ = now;
    return now - *givingWaySince_ < kUnseenGivesWayFor;
}

bool LiveMediaSourceWin::open(const std::vector<std::string>& paths, bool loopOn)
{
    return openAt(paths, loopOn, 0, 0.0);
}

bool LiveMediaSourceWin::openAt(const std::vector<std::string>& paths, bool loopOn, int32_t clipIndex, double seconds)
{
    stop();
    if (paths.empty())
        return false;
    startClip_ = std::clamp(clipIndex, 0, static_cast<int32_t>(paths.size()) - 1);
    startAt_ = std::max(seconds, 0.0);
    commanded_ = startClip_ != 0 || startAt_ > 0.0;
    playlist_ = paths;
    clipCount_ = static_cast<int32_t>(paths.size());
    loop = loopOn;
    stopRequested_ = false;
    ended = false;
    lingering = false;
    lastGeneration_ = -2;
    // Counted from here, so that a count read after the open includes it; the thread's end
    // takes it off.
    decodersRunning.fetch_add(1);
    try {
        thread_ = std::thread([this] { decodeThread(); });
    } catch (const std::system_error& e) {
        decodersRunning.fetch_sub(1);
        std::fprintf(stderr, "[LiveSrc] decode thread could not start: %s\n", e.what());
        playlist_.clear();
        clipCount_ = 0;
        return false;
    }
    running_ = true;
    return true;
}

void LiveMediaSourceWin::stop()
{
    stopRequested_ = true;
    const bool decoded = thread_.joinable();
    if (decoded)
        thread_.join();
    {
        std::lock_guard lock(stateLock_);
        pictures_.clear();
        sound_.clear();
        generations_.clear();
        currentGeneration_ = -1;
        position_ = 0.0;
        lastPullAdvance_ = 0.0;
        for (auto& [reader, pace] : paces_)
            pace = ReaderPace{};
        released_.clear();
        keptFirst_.reset();
        keptFirstGeneration_ = -1;
        soundReadOffset_ = 0;
        waitingForFirstSound_ = false;
        waitingForFirstPicture_ = false;
        silenceSeconds_ = 0.0;
        silenceLogged_ = false;
    }
    {
        std::lock_guard lock(commandLock_);
        commands_.clear();
    }
    playlist_.clear();
    clipCount_ = 0;
    running_ = false;
    ended = false;
    // The decoder's picture pools were freed on its own threads: their arenas give them back.
    if (decoded)
        tarnwick::HeapReturn::noteRelease();
}

int32_t LiveMediaSourceWin::clipInfo()
{
    std::lock_guard lock(stateLock_);
    const auto it = generations_.find(currentGeneration_);
    return it == generations_.end() ? 0 : it->second.clipIndex;
}

int64_t LiveMediaSourceWin::durationMs()
{
    std::lock_guard lock(stateLock_);
    const auto it = generations_.find(currentGeneration_);
    return it == generations_.end() ? 0 : static_cast<int64_t>(it->second.endSeconds * 1000.0);
}

int64_t LiveMediaSourceWin::positionMs()
{
    std::lock_guard lock(stateLock_);
    return static_cast<int64_t>(position_ * 1000.0);
}

int32_t LiveMediaSourceWin::generation()
{
    std::lock_guard lock(stateLock_);
    return currentGeneration_;
}

double LiveMediaSourceWin::positionSeconds()
{
    std::lock_guard lock(stateLock_);
    return position_;
}

bool LiveMediaSourceWin::pictureQueued()
{
    std::lock_guard lock(stateLock_);
    return !pictures_.empty();
}

bool LiveMediaSourceWin::currentPictureAtHandLocked() const
{
    const auto ofThisOpening = [this](const LiveClipFrame& f) { return f.generation == decodeGeneration_; };
    return std::any_of(pictures_.begin(), pictures_.end(), ofThisOpening) ||
           std::any_of(released_.begin(), released_.end(), [&](const auto& r) { return ofThisOpening(*r.second); });
}

bool LiveMediaSourceWin::pictureAtHand()
{
    std::lock_guard lock(stateLock_);
    return !pictures_.empty() || !released_.empty();
}

bool LiveMediaSourceWin::picturesDue()
{
    if (!running_.load() || paused.load() || ended.load())
        return false;
    std::lock_guard lock(stateLock_);
    const auto it = generations_.find(currentGeneration_);
    // Before its first generation the clip opens: its first picture is awaited.
    if (it == generations_.end())
        return true;
    const size_t clip = size_t(std::max(it->second.clipIndex, 0));
    return clip >= playlist_.size() || !isStillPicture(playlist_[clip]);
}

void LiveMediaSourceWin::seek(double fraction)
{
    commanded_ = true;
    std::lock_guard lock(commandLock_);
    commands_.push_back({LiveClipCommand::Seek, fraction, 0});
}

void LiveMediaSourceWin::rewindFor(const void* reader)
{
    {
        std::lock_guard lock(stateLock_);
        holdBackOpeningsFor(reader);
    }
    selectClip(0);
}

bool LiveMediaSourceWin::showKeptFirstFor(const void* reader)
{
    std::lock_guard lock(stateLock_);
    if (!keptFirst_)
        return false;
    holdBackOpeningsFor(reader);
    return true;
}

void LiveMediaSourceWin::holdBackOpeningsFor(const void* reader)
{
    int32_t newest = currentGeneration_;
    if (!generations_.empty())
        newest = std::max(newest, generations_.rbegin()->first);
    ReaderPace& pace = paces_[reader];
    pace = ReaderPace{};
    pace.fromGeneration = newest + 1;
    if (keptFirst_) {
        pace.shown = keptFirst_;
        pace.shownGeneration = keptFirst_->generation;
        pace.keptFirstDue = true;
    }
}

void LiveMediaSourceWin::selectClip(int32_t index)
{
    commanded_ = true;
    std::lock_guard lock(commandLock_);
    commands_.push_back({LiveClipCommand::SelectClip, 0.0, index});
}

void LiveMediaSourceWin::setLoop(bool on)
{
    loop = on;
    if (on && (ended.load() || lastGeneration_.load() >= 0)) {
        commanded_ = true;
        std::lock_guard lock(commandLock_);
        commands_.push_back({LiveClipCommand::Restart, 0.0, 0});
    }
}

void LiveMediaSourceWin::decodeThread()
{
    // The decoder's own threads, started from here, carry the name too.
    platform::nameThisThread("clip-decode");
    // Before any decoder opens: its threads inherit the nice value of this one.
    platform::runThisThreadBehindOthers(kDecodeBehindOutput + (behindOthers.load() ? kMonitorBehindOutput : 0));
    try {
        bool opened = false;
        const int32_t count = static_cast<int32_t>(playlist_.size());
        for (int32_t k = 0; k < count && !stopRequested_; ++k) {
            const int32_t i = (startClip_ + k) % count;
            if (openClip(i, k == 0 ? startAt_ : 0.0, true)) {
                opened = true;
                break;
            }
        }
        if (!opened) {
            std::fprintf(stderr, "[LiveSrc] no clip could be opened\n");
            lastGeneration_ = -1;
            ended = true;
        }
        while (!stopRequested_) {
            if (decodingHeld.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            processCommands();
            if (!active_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            bool progress = false;
            if (soundDecoder_.soundOk() && !soundEnded_) {
                for (int step = 0; step < kSoundStepsPerPass; ++step) {
                    if (stopRequested_ || soundEnded_)
                        break;
                    size_t queued = 0;
                    {
                        std::lock_guard lock(stateLock_);
                        for (const auto& block : sound_)
                            queued += block.samples.size();
                    }
                    if (static_cast<double>(queued) / 2.0 / 48000.0 >= kSoundAheadSeconds)
                        break;
                    bool gotSound = false;
                    while (!gotSound) {
                        const auto read = soundDecoder_.readPacket();
                        if (read == LiveClipDecoder::Read::End) {
                            drainSound();
                            soundEnded_ = true;
                            std::lock_guard lock(stateLock_);
                            const auto it = generations_.find(decodeGeneration_);
                            if (it != generations_.end())
                                it->second.decodeFinished = true;
                            break;
                        }
                        if (read == LiveClipDecoder::Read::Sound)
                            gotSound = drainSound();
                    }
                    progress = true;
                }
            }
            if (!videoEnded_) {
                size_t queuedPictures = 0;
                bool firstAtHand = false;
                {
                    std::lock_guard lock(stateLock_);
                    queuedPictures = pictures_.size();
                    firstAtHand = currentPictureAtHandLocked();
                }
                noteRunningShort(!paused.load() && !lingering.load() && !still_ && queuedPictures < kShortQueuedPictures,
                                 runningShort_);
                if (queuedPictures < kMaxQueuedPictures && !unseenFillWaits(firstAtHand)) {
                    decodePicture();
                    progress = true;
                } else {
                    // Waiting for room is no decoding time, and no window waits for a
                    // picture meanwhile.
                    workSince_.reset();
                    lastKeptTime_ = std::chrono::steady_clock::now();
                }
                if (!videoEnded_) {
                    if (!progress)
                        std::this_thread::sleep_for(std::chrono::milliseconds(4));
                    continue;
                }
            }
            noteRunningShort(false, runningShort_);
            if (soundEnded_ || !soundDecoder_.soundOk()) {
                openNextClip();
                continue;
            }
            if (!progress)
                std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "[LiveSrc] decode thread ended by an error: %s\n", e.what());
    }
    noteRunningShort(false, runningShort_);
    soundDecoder_.close();
    video_->close();
    restoreLoopFilter();
    liveForgetDecodeNeed(this);
    decodeNeed_ = 0.0;
    clipIndex_ = -1;
    active_ = false;
    decodersRunning.fetch_sub(1);
}

void LiveMediaSourceWin::processCommands()
{
    std::vector<LiveClipCommand> taken;
    {
        std::lock_guard lock(commandLock_);
        taken.swap(commands_);
    }
    const int32_t count = static_cast<int32_t>(playlist_.size());
    for (const auto& command : taken) {
        if (command.kind == LiveClipCommand::Seek || command.kind == LiveClipCommand::SelectClip) {
            bool done = false;
            if (command.kind == LiveClipCommand::Seek) {
                int32_t clip = clipIndex_;
                double end = 0.0;
                {
                    std::lock_guard lock(stateLock_);
                    const auto it = generations_.find(currentGeneration_);
                    if (it != generations_.end()) {
                        clip = it->second.clipIndex;
                        end = it->second.endSeconds;
                    }
                }
                if (clip >= 0)
                    done = openClip(clip, std::clamp(command.value, 0.0, 1.0) * std::max(end, 0.0), true);
            } else if (count > 0) {
                done = openClip(std::clamp(command.index, 0, count - 1), 0.0, true);
            }
            if (done) {
                lastGeneration_ = -2;
                ended = false;
            }
        } else if (command.kind == LiveClipCommand::Restart && loop && count > 0) {
            if (ended) {
                if (openClip(0, 0.0, true)) {
                    lastGeneration_ = -2;
                    ended = false;
                }
            } else if (lastGeneration_ >= 0 && !active_) {
                if (openClip(0, 0.0, false))
                    lastGeneration_ = -2;
            }
        }
    }
}

bool LiveMediaSourceWin::openClip(int32_t index, double seconds, bool jump)
{
    if (index < 0 || index >= static_cast<int32_t>(playlist_.size()))
        return false;
    const std::string& path = playlist_[static_cast<size_t>(index)];
    const bool still = isStillPicture(path);
    if (still)
        seconds = 0.0;
    const bool seekWanted = seconds > 0.01;
    if (index == clipIndex_ && video_->isOpen()) {
        if (!video_->seek(seconds)) {
            video_->close();
            if (!video_->open(path)) {
                std::fprintf(stderr, "[LiveSrc] clip %d re-open failed\n", index);
                clipIndex_ = -1;
                soundDecoder_.close();
                return false;
            }
            if (seekWanted)
                video_->seek(seconds);
        }
        soundDecoder_.seek(seconds);
    } else {
        video_->close();
        soundDecoder_.close();
        clipIndex_ = -1;
        if (!openSizedDecoder(path)) {
            std::fprintf(stderr, "[LiveSrc] clip %d open failed: %s\n", index, path.c_str());
            return false;
        }
        std::fprintf(stderr, "[LiveSrc] clip %d decodes on %d thread(s) (need %.2f of %.2f, %d clip decoder(s) running)\n",
                     index, decoderThreads_, decodeNeed_, liveTotalDecodeNeed(), decodersRunning.load());
        colour_ = soundDecoder_.open(path);
        if (seekWanted) {
            video_->seek(seconds);
            soundDecoder_.seek(seconds);
        }
        clipIndex_ = index;
        restoreLoopFilter();
        if (colour_.gpu) {
            std::vector<uint8_t>().swap(rgbaBuffer_);
        } else {
            rgbaBuffer_.assign(static_cast<size_t>(std::max(video_->width(), 1)) *
                                   static_cast<size_t>(std::max(video_->height(), 1)) * 4,
                               0);
        }
    }
    videoEnded_ = false;
    soundEnded_ = !soundDecoder_.soundOk();
    startSeconds_ = soundClock_ = videoClock_ = soundEnd_ = seconds;
    const int32_t generation = ++generationCounter_;
    double end = 0.0;
    if (still)
        end = kStillSeconds;
    else if (video_->durationSec() > 0.05)
        end = video_->durationSec();
    still_ = still;
    {
        std::lock_guard lock(stateLock_);
        if (jump) {
            pictures_.clear();
            sound_.clear();
            soundReadOffset_ = 0;
        }
        generations_[generation] =
            LiveClipGeneration{generation, index, seconds, end, soundDecoder_.soundOk(), false, jump, jump && !still};
    }
    decodeGeneration_ = generation;
    active_ = true;
    std::fprintf(stderr, "[LiveSrc] clip %d gen %d from %.2fs%s\n", index, generation, seconds,
                 jump ? " (jump)" : "");
    return true;
}

bool LiveMediaSourceWin::openSizedDecoder(const std::string& path)
{
    // The clip's need is known once it is open: opened on the share of an average clip,
    // and again on its own share when that differs (the file is only probed once more).
    const int32_t cpus = liveProcessCpus();
    const double guess = liveDecodeNeed(1920, 1080, 30.0, 0.0);
    const int32_t first = liveDecoderThreads(cpus, guess, liveTotalDecodeNeed() + guess - decodeNeed_);
    video_->setThreadCount(first);
    if (!video_->open(path))
        return false;
    std::error_code error;
    const auto bytes = std::filesystem::file_size(path, error);
    const double seconds = video_->durationSec();
    const double bits = !error && seconds > 0.1 ? double(bytes) * 8.0 / seconds : 0.0;
    decodeNeed_ = liveDecodeNeed(video_->width(), video_->height(), video_->fps(), bits);
    const int32_t threads = liveDecoderThreads(cpus, decodeNeed_, liveNoteDecodeNeed(this, decodeNeed_));
    decoderThreads_ = first;
    if (threads == first)
        return true;
    video_->close();
    video_->setThreadCount(threads);
    decoderThreads_ = threads;
    return video_->open(path);
}

bool LiveMediaSourceWin::moreThreadsWanted() const
{
    return liveDecoderThreads(liveProcessCpus(), decodeNeed_, liveTotalDecodeNeed()) > decoderThreads_;
}

void LiveMediaSourceWin::jumpAhead(double keyFrom, double seconds)
{
    // A decoder that fell behind takes the threads that clips closed since it opened left
    // spare: opened again on its share before it seeks (the seek decodes from a key picture
    // anyway).
    if (clipIndex_ >= 0 && moreThreadsWanted()) {
        const int32_t before = decoderThreads_;
        video_->close();
        if (!openSizedDecoder(playlist_[static_cast<size_t>(clipIndex_)])) {
            std::fprintf(stderr, "[LiveSrc] clip %d could not open again\n", clipIndex_);
            videoEnded_ = true;
            return;
        }
        std::fprintf(stderr, "[LiveSrc] clip %d behind: decodes on %d thread(s) now (was %d)\n", clipIndex_,
                     decoderThreads_, before);
    }
    if (!video_->seekToKeyFrom(keyFrom, kKeyLandingSeconds))
        video_->seek(seconds);
}

bool LiveMediaSourceWin::drainSound()
{
    bool queuedAny = false;
    LiveClipDecoder::Converted info;
    while (soundDecoder_.receive(convertBuffer_, info)) {
        if (info.hasStamp && std::abs(info.stampSeconds - soundClock_) > 0.08)
            soundClock_ = info.stampSeconds;
        if (info.frames <= 0)
            continue;
        double blockStart = soundClock_;
        soundClock_ = soundEnd_ = blockStart + info.frames / 48000.0;
        size_t skip = 0;
        if (blockStart < startSeconds_) {
            skip = static_cast<size_t>((startSeconds_ - blockStart) * 48000.0);
            if (skip >= static_cast<size_t>(info.frames))
                continue;
            blockStart = startSeconds_;
        }
        // The encoder's padding past the track's end is not the clip's sound: played, it
        // would hold the clip's last picture over it, shown twice wherever the clip loops
        // or the playlist goes on.
        size_t kept = static_cast<size_t>(info.frames);
        const double trackEnd = soundDecoder_.soundEndSeconds();
        if (trackEnd > 0.0 && soundEnd_ > trackEnd) {
            soundEnd_ = std::max(trackEnd, startSeconds_);
            if (blockStart >= trackEnd)
                continue;
            kept = std::min(kept, skip + static_cast<size_t>((trackEnd - blockStart) * 48000.0 + 0.5));
        }
        LiveSoundBlock block{decodeGeneration_, blockStart,
                             std::vector<float>(convertBuffer_.begin() + static_cast<std::ptrdiff_t>(skip * 2),
                                                convertBuffer_.begin() + static_cast<std::ptrdiff_t>(kept * 2))};
        std::lock_guard lock(stateLock_);
        const auto it = generations_.find(decodeGeneration_);
        if (it != generations_.end())
            it->second.endSeconds = std::max(it->second.endSeconds, soundEnd_);
        sound_.push_back(std::move(block));
        queuedAny = true;
    }
    return queuedAny;
}

double LiveMediaSourceWin::pictureInterval() const
{
    return 1.0 / std::max(video_->fps(), 1.0);
}

double LiveMediaSourceWin::notedPts() const
{
    const int64_t us = video_->lastFramePtsUs();
    return us >= 0 ? static_cast<double>(us) / 1000000.0 : videoClock_;
}

void LiveMediaSourceWin::packPlanes(LiveClipFrame& frame, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                                    int32_t yStride, int32_t uvStride)
{
    const size_t w = static_cast<size_t>(video_->width());
    const size_t h = static_cast<size_t>(video_->height());
    const size_t cw = (w + 1) / 2;
    const size_t ch = (h + 1) / 2;
    // A frame given back has its buffers at this size already: nothing is cleared.
    const auto pack = [](std::vector<uint8_t>& dst, const uint8_t* src, int32_t stride, size_t rowBytes,
                         size_t rows) {
        dst.resize(rowBytes * rows);
        for (size_t r = 0; r < rows; ++r)
            std::memcpy(dst.data() + r * rowBytes, src + r * static_cast<size_t>(stride), rowBytes);
    };
    pack(frame.y, y, yStride, w, h);
    if (frame.nv12) {
        pack(frame.u, u, uvStride, cw * 2, ch);
    } else {
        pack(frame.u, u, uvStride, cw, ch);
        pack(frame.v, v, uvStride, cw, ch);
    }
}

void LiveMediaSourceWin::decodePicture()
{
    const auto t0 = std::chrono::steady_clock::now();
    const int32_t w = video_->width();
    const int32_t h = video_->height();
    LiveClipFrame frame = framePool_->take();
    if (colour_.gpu) {
        std::vector<uint8_t>().swap(frame.rgba);
        const uint8_t* y = nullptr;
        const uint8_t* u = nullptr;
        const uint8_t* v = nullptr;
        int32_t yStride = 0;
        int32_t uvStride = 0;
        bool nv12 = false;
        if (!video_->decodeFrameYuv(&y, &u, &v, &yStride, &uvStride, &nv12)) {
            videoEnded_ = true;
            return;
        }
        decodedInProcess.fetch_add(1, std::memory_order_relaxed);
        if (dropLatePicture(t0))
            return;
        if (!y || !u || (!nv12 && !v) || w <= 0 || h <= 0) {
            if (!noPlanesLogged_) {
                noPlanesLogged_ = true;
                std::fprintf(stderr, "[LiveSrc] clip %d: a decoded picture had no planes - skipped\n", clipIndex_);
            }
            return;
        }
        frame.yuv = true;
        frame.nv12 = nv12;
        frame.matrix = colour_.matrix;
        frame.fullRange = colour_.fullRange;
        // The decoded picture is kept as it lies (the decoder writes its next ones
        // elsewhere): no copy of 3 MB per 1080p picture.
        frame.held = video_->holdPlanes();
        if (frame.held) {
            frame.heldY = y;
            frame.heldU = u;
            frame.heldV = nv12 ? nullptr : v;
            frame.heldStrideY = yStride;
            frame.heldStrideUV = uvStride;
        } else {
            packPlanes(frame, y, u, v, yStride, uvStride);
        }
    } else {
        for (std::vector<uint8_t>* plane : {&frame.y, &frame.u, &frame.v})
            std::vector<uint8_t>().swap(*plane);
        if (rgbaBuffer_.size() < static_cast<size_t>(std::max(w, 1)) * static_cast<size_t>(std::max(h, 1)) * 4)
            rgbaBuffer_.assign(static_cast<size_t>(std::max(w, 1)) * static_cast<size_t>(std::max(h, 1)) * 4, 0);
        if (!video_->decodeFrameRgba(rgbaBuffer_.data())) {
            videoEnded_ = true;
            return;
        }
        decodedInProcess.fetch_add(1, std::memory_order_relaxed);
        if (dropLatePicture(t0))
            return;
        frame.rgba = rgbaBuffer_;
    }
    decodeMillis_ += clipMsSince(t0);
    decodedCount_ += 1;
    const auto now = std::chrono::steady_clock::now();
    if (!lastStatsTime_)
        lastStatsTime_ = now;
    if (now - *lastStatsTime_ >= std::chrono::seconds(5)) {
        const double average = decodeMillis_ / (decodedCount_ < 2 ? 1 : decodedCount_);
        const double budget = 1000.0 / std::max(video_->fps(), 1.0);
        std::fprintf(stderr,
                     "[LiveSrc] clip %d: picture %.1f ms/frame, %s colour (budget %.1f ms)%s late-dropped %d, jumps %d, "
                     "loop filter %s (%.1f ms a picture)\n",
                     clipIndex_, average, colour_.gpu ? "GPU" : "CPU", budget, average > budget ? " - BEHIND" : "",
                     lateDropped_, jumps_, deblock_.skip() ? "off" : "on", deblock_.windowMs());
        decodeMillis_ = 0.0;
        decodedCount_ = 0;
        lateDropped_ = 0;
        jumps_ = 0;
        lastStatsTime_ = now;
    }
    const double interval = pictureInterval();
    const double pts = notedPts();
    videoClock_ = pts + interval;
    if (pts < startSeconds_ - interval / 2)
        return;
    frame.generation = decodeGeneration_;
    frame.pts = pts;
    frame.width = w;
    frame.height = h;
    frame.rotation = video_->rotationDeg();
    frame.sampleAspect = video_->sampleAspect();
    chooseDeblocking(convertAskedParts(frame), pictureWorkMs(t0));
    std::lock_guard lock(stateLock_);
    pictures_.push_back(std::move(frame));
    const auto it = generations_.find(decodeGeneration_);
    if (it != generations_.end())
        it->second.endSeconds = std::max(it->second.endSeconds, videoClock_);
}

void LiveMediaSourceWin::askShownPart(const void* reader, const LiveShownPart& part)
{
    std::lock_guard lock(stateLock_);
    const auto it = std::find_if(askedParts_.begin(), askedParts_.end(), [&](const auto& a) { return a.first == reader; });
    const bool withdrawn = part.outWidth <= 0 || part.outHeight <= 0;
    if (it == askedParts_.end()) {
        if (!withdrawn)
            askedParts_.emplace_back(reader, part);
    } else if (withdrawn) {
        askedParts_.erase(it);
    } else {
        it->second = part;
    }
}

double LiveMediaSourceWin::pictureWorkMs(std::chrono::steady_clock::time_point t0)
{
    // A frame-threaded decoder works on its next pictures between the calls: the time
    // since the last picture tells how fast it brings them, the call alone much less.
    const auto now = std::chrono::steady_clock::now();
    const auto since = workSince_ ? std::min(*workSince_, t0) : t0;
    workSince_ = now;
    return std::chrono::duration<double, std::milli>(now - since).count();
}

void LiveMediaSourceWin::restoreLoopFilter()
{
    deblock_.reset();
    workSince_.reset();
    if (!video_->skipLoopFilter())
        return;
    video_->setSkipLoopFilter(false);
    loopFiltersOffInProcess.fetch_sub(1);
}

void LiveMediaSourceWin::chooseDeblocking(bool shownReduced, double millis)
{
    const bool kept = loopFilterKept.load();
    if (deblock_.notePicture(millis, 1000.0 * pictureInterval(), shownReduced && !kept))
        applyDeblocking();
}

void LiveMediaSourceWin::applyDeblocking()
{
    const bool skip = deblock_.skip();
    video_->setSkipLoopFilter(skip);
    loopFiltersOffInProcess.fetch_add(skip ? 1 : -1);
    const std::string name =
        clipIndex_ >= 0 ? std::filesystem::path(playlist_[static_cast<size_t>(clipIndex_)]).filename().string() : "";
    std::fprintf(stderr, "[LiveDecoder] clip %d (%s): loop filter %s: %s (shown at %dx%d of %dx%d)\n", clipIndex_,
                 name.c_str(), skip ? "off" : "on again", deblock_.reason().c_str(), shownWidth_, shownHeight_,
                 video_->width(), video_->height());
}

bool LiveMediaSourceWin::convertAskedParts(LiveClipFrame& frame)
{
    // A turned picture is drawn by the GPU path, which turns it as it converts.
    if (!frame.yuv || frame.rotation != 0)
        return false;
    std::vector<LiveShownPart> parts;
    {
        std::lock_guard lock(stateLock_);
        for (const auto& [reader, part] : askedParts_)
            if (std::find(parts.begin(), parts.end(), part) == parts.end())
                parts.push_back(part);
    }
    // The largest first: a part that another one holds at up to twice its size (the
    // preview's window beside the program's) is reduced from that one's pixels rather
    // than converted from the planes once more.
    std::stable_sort(parts.begin(), parts.end(), [](const LiveShownPart& a, const LiveShownPart& b) {
        return int64_t(a.outWidth) * a.outHeight > int64_t(b.outWidth) * b.outHeight;
    });
    shownWidth_ = parts.empty() ? 0 : parts.front().outWidth;
    shownHeight_ = parts.empty() ? 0 : parts.front().outHeight;
    const bool reduced = !parts.empty() && std::all_of(parts.begin(), parts.end(), [&](const LiveShownPart& p) {
        return p.outWidth * 2 <= frame.width && p.outHeight * 2 <= frame.height;
    });
    const LiveYuvPlanes planes = frame.planes();
    // The buffers of a frame given back are written again: those of the same size first,
    // so that a steady set of parts reuses them as they are.
    std::vector<LiveShownRgba> spare = std::move(frame.shown);
    frame.shown.clear();
    for (const LiveShownPart& part : parts) {
        const size_t bytes = size_t(part.outWidth) * size_t(part.outHeight) * 4;
        auto fit = std::find_if(spare.begin(), spare.end(), [&](const LiveShownRgba& s) { return s.rgba.size() == bytes; });
        if (fit == spare.end() && !spare.empty())
            fit = spare.end() - 1;
        LiveShownRgba shown;
        if (fit != spare.end()) {
            shown = std::move(*fit);
            spare.erase(fit);
        }
        shown.part = part;
        shown.rgba.resize(bytes);
        const auto larger = std::find_if(frame.shown.begin(), frame.shown.end(),
                                         [&](const LiveShownRgba& s) { return liveShownReducible(s.part, part); });
        const bool made = larger != frame.shown.end()
                              ? liveReduceShown(larger->part, larger->rgba.data(), part, shown.rgba.data())
                              : shownScaler_.convert(planes, part, shown.rgba.data());
        if (made)
            frame.shown.push_back(std::move(shown));
    }
    return reduced;
}

bool LiveMediaSourceWin::dropLatePicture(std::chrono::steady_clock::time_point t0)
{
    const double interval = pictureInterval();
    const double pts = notedPts();
    if (pts < startSeconds_ - interval / 2)
        return false;
    double lateness = 0.0;
    double position = 0.0;
    if (!still_ && !paused) {
        std::lock_guard lock(stateLock_);
        position = position_;
        if (currentGeneration_ == decodeGeneration_)
            lateness = position_ - pts;
    }
    const auto now = std::chrono::steady_clock::now();
    if (lateness <= kLateIntervals * interval) {
        lastKeptTime_ = now;
        lateRun_ = 0;
        return false;
    }
    lateRun_ += 1;
    const bool jump = (lateness > kJumpBehindSeconds || lateRun_ >= kLateRunToJump) &&
                      (!lastJumpTime_ || now - *lastJumpTime_ >= kJumpSpacing);
    if (!jump && (!lastKeptTime_ || now - *lastKeptTime_ >= kLateShownAfter)) {
        lastKeptTime_ = now;
        return false;
    }
    videoClock_ = pts + interval;
    if (deblock_.noteLate(pictureWorkMs(t0)))
        applyDeblocking();
    lateDropped_ += 1;
    lateDroppedInProcess.fetch_add(1);
    decodeMillis_ += clipMsSince(t0);
    decodedCount_ += 1;
    if (jump) {
        lastJumpTime_ = now;
        jumps_ += 1;
        lateRun_ = 0;
        jumpAhead(position + interval, position + kJumpLeadSeconds);
    }
    return true;
}

void LiveMediaSourceWin::openNextClip()
{
    if (!still_) {
        std::lock_guard lock(stateLock_);
        const double end = std::max(soundEnd_, videoClock_);
        const auto it = generations_.find(decodeGeneration_);
        if (it != generations_.end() && end > startSeconds_ + 0.05)
            it->second.endSeconds = end;
    }
    const int32_t count = static_cast<int32_t>(playlist_.size());
    const auto nextOf = [&](int32_t i) -> int32_t {
        if (i + 1 < count)
            return i + 1;
        return loop ? 0 : -1;
    };
    int32_t next = nextOf(clipIndex_ < 0 ? count - 1 : clipIndex_);
    for (int32_t tries = 0; tries < count && next >= 0; ++tries) {
        if (openClip(next, 0.0, false))
            return;
        next = nextOf(next);
    }
    lastGeneration_ = decodeGeneration_;
    active_ = false;
}

} // namespace tarnwicklive
