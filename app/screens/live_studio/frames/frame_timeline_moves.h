#pragma once
// The frame timeline's keyboard moves in layout mode. Output time is the frame's kept
// parts played one after another; the play head moves by one frame of the frame's
// source (30 per second when it does not say), by one second, or to the previous or next
// mark: 0, the end, each edge between kept parts and each moment a text comes in.
//
// Steps defer their engine seek so that a run of quick steps sends only its last place;
// a jump seeks at once and drops a step's pending seek.

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/models/studio_data.h"

class LiveScene;
class QKeyEvent;

class FrameTimelineMoves {
public:
    static constexpr int kDeferMs = 100;
    static constexpr double kJumpMargin = 0.01;
    static constexpr double kDefaultFps = 30;

    FrameTimelineMoves();
    ~FrameTimelineMoves();
    FrameTimelineMoves(const FrameTimelineMoves&) = delete;
    FrameTimelineMoves& operator=(const FrameTimelineMoves&) = delete;

    // Filled by the desk and the timeline: the scene being edited (none outside layout
    // mode), the kept parts of its frame, a scene's frame composite, and the engine seek
    // at a place in output seconds.
    std::function<const LiveScene*()> draft;
    std::function<std::vector<StudioSegment>()> kept;
    std::function<std::optional<StudioData>(const LiveScene&)> frameData;
    std::function<void(double outputSec)> engineSeek;
    // When the timeline's playback owns the play head: where it stands, and the seek that
    // takes over clamping, deferring and the engine (engineSeek then goes unused).
    std::function<double()> headNow;
    std::function<void(double outputSec, bool now)> seekTo;

    double head() const { return headNow ? headNow() : head_; }
    // The sum of the kept parts' lengths.
    double length() const;

    // Clamps to 0 .. length and moves the play head there; `now` false sends the engine
    // seek only when no other seek follows within kDeferMs. Nothing without a length.
    void seek(double sec, bool now = true);
    void step(int direction, bool seconds);
    void jump(int direction);
    // ",", "." and the arrows while the timeline has a length: true when taken. The up
    // and down arrows (and the side arrows) are the timeline's only after a press in it
    // or while nothing on the canvas is selected.
    bool key(QKeyEvent* event, bool timelineFocus, bool hasSelection);

    // The marks, each clamped to 0 .. length, ascending and each value once.
    static std::vector<double> marks(const std::vector<StudioSegment>& kept, const std::vector<int>& textInMs,
                                     double length);
    static std::optional<double> jumpTarget(const std::vector<double>& marks, double head, int direction);
    // One step's length: a second, or one frame at `fps` (30 when fps is 1 or less).
    static double stepLength(bool seconds, double fps);

private:
    void deferSeek(std::uint64_t ticket, double at);

    double head_ = 0;
    std::uint64_t seekTicket_ = 0;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
