#pragma once
// The frame clip under the timeline's control while the bottom dock shows the timeline:
// the operator pauses, plays, seeks and scrubs it, and a 150 ms poll of the preview
// engine moves the play head and makes playback jump over the cut-out stretches.
//
// A seek holds the play head for 700 ms so that a poll answer already on its way cannot
// pull it back; seeks in quick succession (a scrub, the wheel) send only the last one.
// One poll is in flight at a time, so two late answers never send two gap seeks.

#include "app/models/studio_data.h"
#include "app/screens/live_studio/frames/frame_timeline_edits.h"

#include <qcoro/qcorofwd.h>

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/services/live/live_poll_clock.h"
#include "app/services/live/live_preview_session.h"

struct DeskState;

class FrameTimelinePlayback : public QObject {
    Q_OBJECT
public:
    static constexpr int kPollMs = 150;
    static constexpr int kHoldMs = 700;
    static constexpr int kSeekDebounceMs = 100;
    // A place this little before a kept part already counts as in it (the engine lands a
    // seek on a key frame a little early).
    static constexpr double kPartLead = 0.05;
    static constexpr double kLengthSlack = 0.01;
    static constexpr int kStaleTickMs = 2000;

    // The preview engine's frame calls; LivePreviewSession's unless a test puts others.
    struct Engine {
        std::function<QCoro::Task<std::optional<LivePreviewSession::FrameStatus>>()> status;
        std::function<void(double fraction)> seek;
        std::function<void(bool paused)> setPaused;
    };

    explicit FrameTimelinePlayback(DeskState& desk, QObject* parent = nullptr);
    ~FrameTimelinePlayback() override;

    // Filled by the desk: the studio screen is there and in studio mode; the edited
    // scene's frame composite (none without an edited scene or frame); the panel's
    // selected frame part is dropped when the poll starts.
    std::function<bool()> studioLive;
    std::function<std::optional<StudioData>()> frameData;
    std::function<void()> clearPart;
    Engine engine;
    // The lanes' view and edits; they live as long as the studio screen.
    FrameTimelineEdits edits;

    // The kept parts of the edited scene's frame as the timeline plays them.
    std::vector<StudioSegment> kept() const;
    double keptTotal() const;
    double toSrc(double timelineSec) const;
    double toOut(double clipSec) const;

    double head() const;
    double length() const;
    bool paused() const;
    bool polling() const { return poll_ != nullptr; }

    // Moves the play head (clamped to 0 .. length) and the clip, leaving the clip paused.
    // Without `now` the engine hears of it only when no other seek follows within 100 ms.
    // Nothing before the length is known.
    void seek(double timelineSec, bool now = true);
    void scrubStart(double timelineSec);
    void scrubUpdate(double timelineSec);
    // The clip lands exactly where the drag ended.
    void scrubEnd();
    void play();

    // (Re)starts the poll; it stops itself once the studio is gone or leaves studio mode.
    void start();
    void stop();

signals:
    void headChanged();
    // The length or the paused state changed: the whole panel rebuilds.
    void rebuild();

private:
    void setHead(double at);
    void setPaused(bool paused);
    void sendSeek(double fraction);
    void tick();
    QCoro::Task<void> runTick();
    void takeStatus(const LivePreviewSession::FrameStatus& status);
    void skipGap(double pos);
    bool live() const;

    DeskState& desk_;
    std::unique_ptr<LivePollClock::Ticker> poll_;
    std::uint64_t seekTicket_ = 0;
    bool tickInFlight_ = false;
    std::uint64_t tickSeq_ = 0;
    std::int64_t tickAskedMs_ = 0;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
