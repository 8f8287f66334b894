#pragma once
// "Pick the best part": a long clip plays muted, looping inside a movable window (10 s
// for live frames) over a track of the whole clip. It completes with the window, with
// the wish to keep the whole clip, or with nothing when closed.

#include <QWidget>

#include <qcoro/qcorofwd.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QVideoWidget;
class VideoController;

struct FrameTrimChoice {
    bool useWhole = false;
    double startSec = 0;
    double endSec = 0;
    static FrameTrimChoice whole() { return {true, 0, 0}; }
};

class FrameTrimScreen : public QWidget {
    Q_OBJECT
public:
    using Opener = std::function<QCoro::Task<std::optional<FrameTrimChoice>>(QWidget* parent, QString path,
                                                                             double durationSec, double windowSec)>;
    // Opens the screen in a window of its own and completes with its answer.
    static QCoro::Task<std::optional<FrameTrimChoice>> open(QWidget* parent, QString path, double durationSec,
                                                           double windowSec = 10);
    // Tests put their own in place (null restores the real one).
    static void setOpener(Opener opener);

    FrameTrimScreen(QString path, double durationSec, double windowSec = 10, QWidget* parent = nullptr);
    ~FrameTrimScreen() override;

    double win() const;
    double maxStart() const;
    double startSec() const { return startSec_; }
    double endSec() const;
    double playPos() const { return playPos_; }
    bool ready() const { return ready_; }
    VideoController* player() const { return player_.get(); }
    // Moves the window (kept within 0 .. maxStart; a move under 0.01 s does nothing).
    void setStart(double sec);
    // The track's window box (left, width) on a track `trackW` wide.
    std::pair<double, double> boxOnTrack(double trackW) const;
    // A tap centres the box at x; a drag moves it by dx pixels.
    void tapTrack(double x, double trackW);
    void dragTrack(double dx, double trackW);
    // One player position report (ms) at wall time nowMs: inside the window (from 0.25 s
    // before its start) the shown position follows, at most every 90 ms; anywhere else
    // the player goes back to the window start. True when it sought back.
    bool onPosition(qint64 positionMs, qint64 nowMs);

    // m:ss, minutes without an hours part.
    static QString clock(double sec);
    static QString warningText(double windowSec);

    const std::optional<FrameTrimChoice>& result() const { return result_; }
    bool isDone() const { return done_; }
    void finish(std::optional<FrameTrimChoice> choice);

signals:
    void done();
    void changed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    // Opens the clip muted at the window start and plays it; the ring stays on failure.
    QCoro::Task<void> openPlayer();
    void releasePlayer();
    void refresh();

    QString path_;
    double durationSec_;
    double windowSec_;
    double startSec_ = 0;
    double playPos_ = 0;
    qint64 lastPosUpdateMs_ = 0;
    bool ready_ = false;
    bool done_ = false;
    std::optional<FrameTrimChoice> result_;
    std::unique_ptr<VideoController> player_;
    QVideoWidget* video_ = nullptr;
    QLabel* spinner_ = nullptr;
    QWidget* track_ = nullptr;
    QLabel* span_ = nullptr;
};
