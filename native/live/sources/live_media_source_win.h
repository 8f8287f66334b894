#pragma once

#include "live/sources/live_clip_command.h"
#include "live/sources/live_clip_decoder.h"
#include "live/sources/live_clip_frame.h"
#include "live/sources/live_clip_frame_pool.h"
#include "live/sources/live_clip_generation.h"
#include "live/sources/live_clip_picture.h"
#include "live/sources/live_deblock_choice.h"
#include "live/sources/live_sound_block.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tarnwick {
class VideoDecoder;
}

namespace tarnwicklive {

// A scene window's clip playlist (videos and still pictures). One decode thread reads ahead
// into a picture queue and a sound queue; the compose thread takes the due picture and the
// audio desk thread pulls the sound, whose pulls move the clip clock. Every opening of a
// clip is a new generation, so stale queue entries are known by their number.
class LiveMediaSourceWin {
public:
    LiveMediaSourceWin();
    ~LiveMediaSourceWin();
    LiveMediaSourceWin(const LiveMediaSourceWin&) = delete;
    LiveMediaSourceWin& operator=(const LiveMediaSourceWin&) = delete;

    bool open(const std::vector<std::string>& paths, bool loopOn);
    // Opens playing from `seconds` into the playlist entry `clipIndex` (a window leaving a
    // playback it shared goes on where that playback was).
    bool openAt(const std::vector<std::string>& paths, bool loopOn, int32_t clipIndex, double seconds);
    void stop();

    int32_t clipInfo();
    int64_t durationMs();
    int64_t positionMs();
    // The generation the consumers play (-1: none yet).
    int32_t generation();
    void seek(double fraction);
    void selectClip(int32_t index);
    void setLoop(bool on);
    // Back to the playlist's first picture for a reader that takes this playback over: it
    // is given nothing of the course the playback had before (a cued window shows the
    // clip's start, never a picture from where another window left it).
    void rewindFor(const void* reader);
    // The same without moving the playback yet: the reader is given the kept first picture
    // of its last opening from the start, and nothing of the course it has now, until a
    // seek or a jump brings a newer opening. False, and nothing changed, when no first
    // picture is kept.
    bool showKeptFirstFor(const void* reader);

    // Compose thread of one reader. The picture that the clock has reached; false when it
    // is the one that reader was last given.
    bool currentPicture(LiveClipPicture& out);
    // The same for one of several readers (compose threads of different engines), each
    // known by its key and paced by its own calls: a reader composing 20 slots a second
    // passes over pictures that one composing 30 still shows. The pictures stay valid while
    // the reader holds `out.keep`.
    bool currentPicture(LiveClipPicture& out, const void* reader);
    // The reader reads no more: the pictures kept for it go.
    void forgetReader(const void* reader);
    // Audio desk thread only; always fills 2 * frames floats.
    void pullAudio(float* out, int32_t frames);
    // A reader asks for its pictures as RGBA of the part and size its window shows: the
    // decode thread converts the pictures it decodes from then on (out.shown), so the
    // compose threads only draw them. An empty part withdraws the reader's ask.
    void askShownPart(const void* reader, const LiveShownPart& part);

    int32_t clipCount() const { return clipCount_.load(); }
    bool running() const { return running_.load(); }

    static bool isStillPicture(const std::string& path);
    // Clip playlists with a running decode thread in this process.
    static int32_t runningDecoders();
    // Pictures the decode threads of this process decoded too late to be shown, and so
    // dropped before they were converted (a busy machine's CPU per shown frame is that
    // much lower).
    static int64_t latePicturesDropped();
    // Pictures the decode threads of this process decoded, the dropped ones included (a
    // playback that fell behind and jumped ahead decodes fewer).
    static int64_t picturesDecoded();
    // The playlist as opened.
    const std::vector<std::string>& playlist() const { return playlist_; }
    // Nothing moved this playback off its course since it opened: no seek, no jump to an
    // entry, no restart. A window of another engine opening the same clips may join it.
    bool untouched() const { return !commanded_.load(); }
    // Seconds played since the current clip's start (the clock the sound pulls move).
    double positionSeconds();
    // A decoded picture waits to be shown (a paused playback opened ahead has its first).
    bool pictureQueued();
    // A picture is there for a reader that joins now: one waits, or one was shown.
    bool pictureAtHand();
    // Whether the playback should be bringing new pictures: a video opening or playing,
    // neither paused nor at its end. One that brings none has frozen (a file that stopped
    // delivering, a decoder held up): what a viewer sees as a stopped picture.
    bool picturesDue();
    // Tests: holds every decode thread of the process where it stands, as a stalled file
    // or a decoder that gets no CPU would.
    static void holdDecoding(bool held);
    // Benches: every clip decoder of the process keeps its loop filter, whatever it measures.
    static void keepLoopFilter(bool kept);
    // Clip decoders of this process decoding without the loop filter now.
    static int32_t loopFiltersOff();
    // Playing playbacks of this process whose picture queue runs short now (their decoder
    // is behind what the clock takes): while there are any, cued ones decode nothing past
    // their first picture, nor lingering ones further, for a while. `noted` is the
    // caller's own record of what it counted (a playback's decode thread keeps one).
    static void noteRunningShort(bool runningShort, bool& noted);
    // Decoded pictures waiting in the queue.
    size_t picturesQueued();

    std::atomic<bool> loop{false};
    std::atomic<bool> paused{false};
    // Set before open: the decode thread and the decoder's own threads run behind the
    // process's other threads (a playback only a monitor shows gives way to the output's).
    // A thread lowered cannot be raised back, so an on-air reader never joins such a one.
    std::atomic<bool> behindOthers{false};
    std::atomic<bool> ended{false};
    // Left by its last reader, kept open a moment for another engine's window to take.
    std::atomic<bool> lingering{false};

private:
    // Tests play the decode side through it (queues and generation table under the lock).
    friend class LiveClipClockProbe;

    // Decode side.
    void decodeThread();
    void processCommands();
    bool openClip(int32_t index, double seconds, bool jump);
    bool drainSound();
    void decodePicture();
    // A cued playback with its first picture of this opening, or a lingering one, waits for
    // the playing ones that run short before it decodes more.
    bool unseenFillWaits(bool firstPictureAtHand);
    // A picture of the generation being decoded is queued or was given to a reader.
    bool currentPictureAtHandLocked() const;
    // Copies planes the decoder could not lend into the frame's own buffers, rows packed.
    void packPlanes(LiveClipFrame& frame, const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t yStride,
                    int32_t uvStride);
    bool dropLatePicture(std::chrono::steady_clock::time_point t0);
    // Opens the video on the threads its need earns among the decoders running now.
    bool openSizedDecoder(const std::string& path);
    bool moreThreadsWanted() const;
    // Moves a decoder that fell behind on to the first key picture from `keyFrom` on when
    // that comes soon, else to `seconds`, on more threads where they are spare now.
    void jumpAhead(double keyFrom, double seconds);
    void openNextClip();
    double pictureInterval() const;
    double notedPts() const;
    // True when every part asked is at most half the picture's width and height.
    bool convertAskedParts(LiveClipFrame& frame);
    // The loop filter off while the pictures are shown reduced and decoding would fall
    // behind with it (a picture's time on this thread: `millis`).
    void chooseDeblocking(bool shownReduced, double millis);
    // The decoder follows the choice just changed, and the log says why.
    void applyDeblocking();
    // A new clip starts with the filter on and nothing measured.
    void restoreLoopFilter();
    // The decode thread's time for the picture whose decoding began at `t0`: since the
    // last picture, unless it waited for room in the queue since.
    double pictureWorkMs(std::chrono::steady_clock::time_point t0);

    // Consumer side, under stateLock_.
    void pullLocked(float* out, int32_t frames);
    // The clip clock the pictures are chosen by: the position the sound pulls moved it to,
    // moving on between pulls by the time since the last one (at most its length).
    double pictureClock() const;
    void takePendingJump();
    void enterGeneration(int32_t generation);
    bool advanceAtEnd();
    bool followingPictureDue(const LiveClipFrame& front, double due) const;
    // One reader's pacing: when it last asked, its slot and the picture it was given.
    struct ReaderPace {
        // How far the pictures were due at the reader's last call.
        double lastDue = -1e9;
        // The time between its calls, smoothed: a slot as its compose thread keeps it.
        double slotSeconds = 0.0;
        std::shared_ptr<const LiveClipFrame> shown;
        // The number the shown picture was released under (0: none yet).
        uint64_t shownNumber = 0;
        int32_t shownGeneration = -1;
        // The reader takes no picture of an older opening (it asked for a rewind).
        int32_t fromGeneration = -1;
        // `shown` is the playlist's kept first picture, not given to the reader yet.
        bool keptFirstDue = false;
    };
    // The pictures a reader may still take, oldest first: the released ones after its own,
    // then the queued ones.
    size_t candidateCount(const ReaderPace& pace) const;
    const LiveClipFrame& candidate(const ReaderPace& pace, size_t index) const;
    // Gives the reader the candidate, releasing the queued pictures up to it for the others.
    void takeCandidate(ReaderPace& pace, size_t index);
    void keepIfFirst(const std::shared_ptr<const LiveClipFrame>& picture);
    // State lock held: the reader starts over on the next opening, showing the kept first
    // picture meanwhile.
    void holdBackOpeningsFor(const void* reader);
    void trimReleased();
    double phaseHold(ReaderPace& pace, double due, double dueBefore);

    // Control state.
    std::vector<std::string> playlist_; // written only while no decode thread runs
    std::atomic<int32_t> clipCount_{0};
    std::atomic<bool> running_{false};
    std::atomic<int32_t> lastGeneration_{-2};
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> commanded_{false};
    int32_t startClip_ = 0;
    double startAt_ = 0.0;
    std::thread thread_;

    std::mutex commandLock_;
    std::vector<LiveClipCommand> commands_;

    // Shared playback state.
    std::mutex stateLock_;
    std::deque<LiveClipFrame> pictures_;
    std::vector<std::pair<const void*, LiveShownPart>> askedParts_;
    std::deque<LiveSoundBlock> sound_;
    std::map<int32_t, LiveClipGeneration> generations_;
    int32_t currentGeneration_ = -1;
    double position_ = 0.0;
    // The last sound pull: when it came and how far it moved the clock.
    std::chrono::steady_clock::time_point lastPullAt_{};
    double lastPullAdvance_ = 0.0;
    // Each reader's pacing, by its key (the playback's own reader: null).
    std::map<const void*, ReaderPace> paces_;
    // Pictures some reader took out of the queue, numbered in their order, kept while
    // another reader may still show them; the newest taken one stays for a reader that joins.
    std::deque<std::pair<uint64_t, std::shared_ptr<const LiveClipFrame>>> released_;
    uint64_t releasedCount_ = 0;
    bool currentHasSound_ = false;
    uint64_t soundReadOffset_ = 0;
    bool waitingForFirstSound_ = false;
    int32_t firstSoundBudget_ = 0;
    bool waitingForFirstPicture_ = false;
    int32_t firstPictureBudget_ = 0;
    double silenceSeconds_ = 0.0;
    bool silenceLogged_ = false;
    // Frames the readers let go, filled again by the decode thread.
    std::shared_ptr<LiveClipFramePool> framePool_ = std::make_shared<LiveClipFramePool>();
    // The newest generation any reader was shown a picture of.
    int32_t lastShownGeneration_ = -1;
    // The first picture of the last opening from the playlist's start: a reader rewound
    // there has it at once, while the decoder seeks back to it.
    std::shared_ptr<const LiveClipFrame> keptFirst_;
    int32_t keptFirstGeneration_ = -1;

    // Decode-thread state.
    std::unique_ptr<tarnwick::VideoDecoder> video_;
    LiveClipDecoder soundDecoder_;
    int32_t clipIndex_ = -1;
    // The open clip's decode need and the threads its decoder runs on (decode thread).
    double decodeNeed_ = 0.0;
    int32_t decoderThreads_ = 1;
    int32_t decodeGeneration_ = 0;
    int32_t generationCounter_ = 0;
    bool active_ = false;
    bool videoEnded_ = false;
    bool soundEnded_ = false;
    bool still_ = false;
    double startSeconds_ = 0.0;
    double videoClock_ = 0.0;
    double soundClock_ = 0.0;
    double soundEnd_ = 0.0;
    LiveClipDecoder::ColourPath colour_;
    std::vector<uint8_t> rgbaBuffer_;
    LivePlaneScaler shownScaler_;
    std::vector<float> convertBuffer_;
    double decodeMillis_ = 0.0;
    int32_t decodedCount_ = 0;
    std::optional<std::chrono::steady_clock::time_point> lastStatsTime_;
    int32_t lateDropped_ = 0;
    int32_t jumps_ = 0;
    std::optional<std::chrono::steady_clock::time_point> lastJumpTime_;
    // When the decode thread last kept a picture or waited for room in the queue.
    std::optional<std::chrono::steady_clock::time_point> lastKeptTime_;
    bool noPlanesLogged_ = false;
    // Counted among the playbacks running short; since when a cued fill waits for them.
    bool runningShort_ = false;
    std::optional<std::chrono::steady_clock::time_point> givingWaySince_;
    // The open clip's loop filter choice, and the largest part its pictures are shown at
    // (decode thread).
    LiveDeblockChoice deblock_;
    int32_t shownWidth_ = 0;
    int32_t shownHeight_ = 0;
    std::optional<std::chrono::steady_clock::time_point> workSince_;
    // Pictures in a row decoded later than they were due (decode thread).
    int32_t lateRun_ = 0;
};

} // namespace tarnwicklive
