#pragma once
// The player side of the frame trim dialog: the clip plays without sound, the dialog's
// kept parts are what it plays (a cut-away stretch is skipped while playing, and the end
// of the last part loops to the first), and the play head it shows is redrawn at most
// every 80 ms. The probed length wins unless the player's differs by more than half a
// second. Opening and releasing are its own; the dialog's bar, ruler and buttons use it.

#include <qcoro/qcorofwd.h>

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "app/models/studio_data.h"

class VideoController;

class FrameTrimPlayer : public QObject {
    Q_OBJECT
public:
    static constexpr double kPartLead = 0.05;
    static constexpr double kDurationSlack = 0.5;
    static constexpr std::int64_t kRedrawMs = 80;

    // `givenDuration`: the clip's length as probed, 0 when the probe failed.
    FrameTrimPlayer(QString path, double givenDuration, QObject* parent = nullptr);
    ~FrameTrimPlayer() override;

    bool ready() const { return ready_; }
    bool failed() const { return failed_; }
    double duration() const { return duration_; }
    // The play head shown, in the clip's own seconds.
    double position() const { return position_; }
    const std::vector<StudioSegment>& segments() const { return segs_; }
    void setSegments(std::vector<StudioSegment> segs) { segs_ = std::move(segs); }
    VideoController* controller() const { return controller_; }

    // Opens the clip; ready() or failed() once it has settled.
    QCoro::Task<void> open();
    void play();
    void pause();
    bool playing() const;
    // Clamps to 0 .. duration, seeks to whole milliseconds and shows the place.
    void seek(double sec);
    // Stops and lets go of the clip; safe to call twice.
    void release();

    // What the player's notifications do (the controller's are fed through here).
    void takeDuration(double playerSec);
    void takePosition(double sec, bool isPlaying);

    // At least a part's start minus 0.05 s and below its end.
    static bool insidePart(const std::vector<StudioSegment>& segs, double sec);
    // Where a play head outside every part goes: the first part starting after it, else
    // the first part; none when nothing is kept.
    static std::optional<double> skipTarget(const std::vector<StudioSegment>& segs, double sec);

signals:
    // The shown place, the length or the state changed: the dialog redraws.
    void changed();

private:
    QString path_;
    QPointer<VideoController> controller_;
    bool ready_ = false;
    bool failed_ = false;
    double givenDuration_ = 0;
    double duration_ = 0;
    double position_ = 0;
    std::vector<StudioSegment> segs_;
    std::int64_t lastRedrawMs_ = 0;
    // A skip seek not yet reached: a seek to a part's start may land on an earlier key
    // frame, and the positions on the way there must not seek again.
    std::optional<double> pendingSkip_;
};
