/*
 * Lets the user choose which stretch of a long clip to use, by moving a box of fixed length along
 * a track while the muted clip plays inside that stretch. Mouse input on the track becomes a new
 * start time through setStart(), which seeks the player and calls refresh(); positions from the
 * player come in through onPosition(), which moves the play head or sends playback back to the
 * start of the box. Every way out goes through finish(), which stores the choice, releases the
 * player and emits done(), the signal open() waits for.
 */
#include "app/screens/frame_trim_screen.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaPlayer>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QVideoWidget>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>

#include "app/services/video_controller.h"
#include "app/widgets/video_widget_feed.h"

namespace {

// Returned by reference so that setOpener() can replace it. While it is empty, open() shows the
// real screen.
FrameTrimScreen::Opener& installedTrimOpener()
{
    static FrameTrimScreen::Opener opener;
    return opener;
}

// The clip's track: the window box and the play head; a tap centres the box, a drag moves it.
class FrameTrimTrackView : public QWidget {
public:
    explicit FrameTrimTrackView(FrameTrimScreen& screen, QWidget* parent)
        : QWidget(parent)
        , s_(screen)
    {
        setObjectName(QStringLiteral("trimTrack"));
        setFixedHeight(54);
        setCursor(Qt::SizeHorCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double w = width();
        QPainterPath bar;
        bar.addRoundedRect(rect(), 8, 8);
        p.fillPath(bar, QColor(0x26, 0x26, 0x26));
        const auto [left, bw] = s_.boxOnTrack(w);
        // Pulled in by 1 px on each side, so the 2 px outline is not cut off at the edge of the
        // widget.
        const QRectF box(left + 1, 1, bw - 2, height() - 2);
        QPainterPath b;
        b.addRoundedRect(box, 8, 8);
        const QColor green(0x9C, 0xE6, 0x9E);
        QColor fill = green;
        fill.setAlphaF(0.22);
        p.fillPath(b, fill);
        p.setPen(QPen(green, 2));
        p.drawPath(b);
        p.setPen(Qt::white);
        QFont f = p.font();
        f.setPixelSize(16);
        p.setFont(f);
        // In a narrower box the arrows would run into the grip in the middle.
        if (bw > 40) {
            p.drawText(box.adjusted(4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("‹"));
            p.drawText(box.adjusted(0, 0, -4, 0), Qt::AlignVCenter | Qt::AlignRight, QStringLiteral("›"));
        }
        p.drawText(box, Qt::AlignCenter, QStringLiteral("⋮⋮"));
        const double d = s_.playPos();
        // Read from the dynamic property that the screen's constructor sets; without it the value
        // would be 0 and the head would be placed as on a clip of one second.
        const double dur = std::max(s_.property("durationSec").toDouble(), 0.0);
        const double D = dur > 0.01 ? dur : 1;
        // Stops 2 px short of the right edge so the head stays visible at the end: on a 600 px
        // track with a 60 s clip, 30 s is at 300 and 60 s at 598.
        const double x = std::clamp(d / D * w, 0.0, std::max(0.0, w - 2));
        p.fillRect(QRectF(x, 2, 2, height() - 4), Qt::white);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        last_ = e->position().x();
        moved_ = false;
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        // Mouse tracking is off by default, so moves arrive only with a button held. Each one
        // passes on just the distance since the last, and a single move makes the gesture a drag.
        const double dx = e->position().x() - last_;
        last_ = e->position().x();
        moved_ = true;
        s_.dragTrack(dx, width());
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (!moved_)
            s_.tapTrack(e->position().x(), width());
    }

private:
    FrameTrimScreen& s_;
    double last_ = 0;
    bool moved_ = false;
};

} // namespace

void FrameTrimScreen::setOpener(Opener opener)
{
    installedTrimOpener() = std::move(opener);
}

QCoro::Task<std::optional<FrameTrimChoice>> FrameTrimScreen::open(QWidget* parent, QString path, double durationSec,
                                                                 double windowSec)
{
    // An installed opener takes over completely, and no window is created here.
    if (installedTrimOpener()) {
        auto task = installedTrimOpener()(parent, std::move(path), durationSec, windowSec);
        std::optional<FrameTrimChoice> choice = co_await task;
        co_return choice;
    }
    // Created without a parent, so it is a window of its own; the parent given to open() only sets
    // the size. A parent window of 1200 x 600 gives 1200 x 700.
    QPointer<FrameTrimScreen> screen = new FrameTrimScreen(std::move(path), durationSec, windowSec);
    screen->setWindowModality(Qt::ApplicationModal);
    screen->resize(parent && parent->window() ? parent->window()->size().expandedTo(QSize(900, 700)) : QSize(1000, 760));
    screen->show();
    co_await qCoro(screen.data(), &FrameTrimScreen::done);
    std::optional<FrameTrimChoice> result;
    // If the window is gone by now, the result stays empty, which is the same as a cancel.
    if (screen) {
        result = screen->result();
        screen->hide();
        // Not a plain delete: done() is emitted from inside finish(), so the screen's own
        // functions can still be on the call stack here.
        screen->deleteLater();
    }
    co_return result;
}

FrameTrimScreen::FrameTrimScreen(QString path, double durationSec, double windowSec, QWidget* parent)
    : QWidget(parent)
    , path_(std::move(path))
    , durationSec_(durationSec)
    , windowSec_(windowSec)
{
    setProperty("durationSec", durationSec_);
    setWindowTitle(QStringLiteral("Pick the best part"));
    // A QWidget subclass without its own paintEvent() needs this for the style sheet background to
    // be painted.
    setAttribute(Qt::WA_StyledBackground);
    setObjectName(QStringLiteral("frameTrimScreen"));
    setStyleSheet(QStringLiteral("#frameTrimScreen{background:black;} QLabel{color:white;}"
                                 "#trimBar,#trimFooter{background:#151515;}"));
    build();
    // Comes after build(), because the opening needs the video widget. The coroutine runs on when
    // its task object is dropped.
    auto opening = openPlayer();
    Q_UNUSED(opening);
    refresh();
}

FrameTrimScreen::~FrameTrimScreen()
{
    releasePlayer();
}

// Runs from finish() and again from the destructor; the second call finds no player and returns.
void FrameTrimScreen::releasePlayer()
{
    if (!player_)
        return;
    // Out of the member first: an opening that resumes inside release() sees no player.
    const std::unique_ptr<VideoController> player = std::move(player_);
    // The listener goes first, then the player.
    player->disconnect(this);
    player->release();
}

double FrameTrimScreen::win() const
{
    // The box length in seconds, at least 1 and otherwise no longer than the clip: a window of 15
    // gives 15 on a 60 s clip and 8 on an 8 s clip. The inner max keeps the upper bound from
    // falling below the lower one, which std::clamp does not allow.
    return std::clamp(windowSec_, 1.0, std::max(1.0, durationSec_));
}

double FrameTrimScreen::maxStart() const
{
    // The last start at which the box still fits: 45 for a 15 s box on a 60 s clip, and 0 when the
    // box covers the clip, so it cannot be moved.
    return std::max(0.0, durationSec_ - win());
}

double FrameTrimScreen::endSec() const
{
    // Capped at the clip's length, which matters below one second: a 0.4 s clip has a box of 1 s
    // but ends at 0.4.
    return std::clamp(startSec_ + win(), 0.0, std::max(0.0, durationSec_));
}

QString FrameTrimScreen::clock(double sec)
{
    // Rounds down and has no hours: 75.9 gives "1:15", 3661 gives "61:01", and a negative time
    // "0:00".
    const int whole = int(std::floor(std::max(sec, 0.0)));
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

QString FrameTrimScreen::warningText(double windowSec)
{
    const QString n = QString::number(qRound(windowSec));
    return QStringLiteral("Your video is longer than ") + n
           + QStringLiteral(" seconds. A long frame can make your live slow or jerky, so ") + n
           + QStringLiteral(" seconds is picked for you — move the box to choose which ") + n + QStringLiteral(".");
}

void FrameTrimScreen::build()
{
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("trimBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 6, 12, 6);
    auto* close = new QToolButton(bar);
    close->setObjectName(QStringLiteral("trimClose"));
    close->setText(QStringLiteral("✕"));
    close->setStyleSheet(QStringLiteral("color:white;font-size:18px;border:none;"));
    auto* title = new QLabel(QStringLiteral("Pick the best part"), bar);
    title->setStyleSheet(QStringLiteral("font-size:18px;font-weight:600;"));
    auto* use = new QPushButton(QStringLiteral("Use these %1s").arg(qRound(win())), bar);
    use->setObjectName(QStringLiteral("trimUseWindow"));
    use->setStyleSheet(QStringLiteral("QPushButton{background:#2E7D32;color:white;border-radius:6px;padding:6px 14px;"
                                      "font-weight:600;}"));
    row->addWidget(close);
    row->addWidget(title, 1);
    row->addWidget(use);
    col->addWidget(bar);

    auto* picture = new QWidget(this);
    auto* stack = new QVBoxLayout(picture);
    video_ = new QVideoWidget(picture);
    video_->setAspectRatioMode(Qt::KeepAspectRatio);
    video_->hide();
    spinner_ = new QLabel(QStringLiteral("◌"), picture);
    spinner_->setAlignment(Qt::AlignCenter);
    spinner_->setStyleSheet(QStringLiteral("color:rgba(255,255,255,0.6);font-size:28px;"));
    // Video and spinner share the space by turns: refresh() shows one and hides the other, and a
    // hidden widget takes no room in the layout.
    stack->addWidget(video_, 1);
    stack->addWidget(spinner_, 1);
    col->addWidget(picture, 1);

    auto* block = new QWidget(this);
    auto* blockCol = new QVBoxLayout(block);
    blockCol->setContentsMargins(16, 10, 16, 10);
    auto* ends = new QHBoxLayout;
    auto* zero = new QLabel(QStringLiteral("0:00"), block);
    auto* total = new QLabel(clock(durationSec_), block);
    for (QLabel* l : {zero, total})
        l->setStyleSheet(QStringLiteral("color:rgba(255,255,255,0.7);font-size:11px;"));
    ends->addWidget(zero);
    ends->addStretch(1);
    ends->addWidget(total);
    blockCol->addLayout(ends);
    track_ = new FrameTrimTrackView(*this, block);
    blockCol->addWidget(track_);
    span_ = new QLabel(block);
    span_->setObjectName(QStringLiteral("trimSpan"));
    span_->setAlignment(Qt::AlignCenter);
    span_->setStyleSheet(QStringLiteral("color:rgba(255,255,255,0.8);font-size:12px;"));
    blockCol->addWidget(span_);
    col->addWidget(block);

    auto* footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("trimFooter"));
    footer->setAttribute(Qt::WA_StyledBackground);
    auto* foot = new QVBoxLayout(footer);
    foot->setContentsMargins(16, 10, 16, 12);
    auto* warnRow = new QHBoxLayout;
    auto* icon = new QLabel(QStringLiteral("⚠"), footer);
    icon->setStyleSheet(QStringLiteral("color:#FFB300;font-size:18px;"));
    auto* warn = new QLabel(warningText(windowSec_), footer);
    warn->setWordWrap(true);
    warn->setStyleSheet(QStringLiteral("font-size:12px;"));
    warnRow->addWidget(icon, 0, Qt::AlignTop);
    warnRow->addWidget(warn, 1);
    foot->addLayout(warnRow);
    auto* whole = new QPushButton(QStringLiteral("Use the whole ") + clock(durationSec_) + QStringLiteral(" anyway"), footer);
    whole->setObjectName(QStringLiteral("trimUseWhole"));
    whole->setFixedHeight(38);
    whole->setStyleSheet(QStringLiteral("QPushButton{color:white;border:1px solid rgba(255,255,255,0.5);"
                                        "border-radius:6px;background:transparent;}"));
    foot->addWidget(whole);
    col->addWidget(footer);

    // An empty choice means cancelled. The times for the other button are read at the click, not
    // when the button is built.
    connect(close, &QToolButton::clicked, this, [this] { finish(std::nullopt); });
    connect(use, &QPushButton::clicked, this, [this] { finish(FrameTrimChoice{false, startSec_, endSec()}); });
    connect(whole, &QPushButton::clicked, this, [this] { finish(FrameTrimChoice::whole()); });
}

QCoro::Task<void> FrameTrimScreen::openPlayer()
{
    QPointer<FrameTrimScreen> self(this);
    // "content://" addresses are plain paths on this system.
    player_ = videoControllerForPath(path_);
    QPointer<VideoController> player = player_.get();
    if (QMediaPlayer* media = player_->mediaPlayer())
        feedVideoWidget(*media, *video_);
    // The clip loops as a whole; the position listener keeps it inside the window.
    player_->setLooping(true);
    auto init = player_->initialize();
    const bool ok = co_await init;
    // The wait may outlast the screen, the choice or the player. self must be tested first, as the
    // other tests read members of the screen.
    if (!self || done_ || !player || player != player_.get())
        co_return;
    // The spinner stays in place of the picture, and no position listener is connected.
    if (!ok) {
        ready_ = false;
        refresh();
        co_return;
    }
    player_->setVolume(0);
    player_->seekTo(qRound64(startSec_ * 1000));
    player_->play();
    // The current time is handed in as an argument, so onPosition() reads no clock of its own.
    connect(player_.get(), &VideoController::positionChanged, this,
            [this](qint64 ms) { onPosition(ms, QDateTime::currentMSecsSinceEpoch()); });
    ready_ = true;
    refresh();
}

// Returns true only when it sent the player back to the start of the box.
bool FrameTrimScreen::onPosition(qint64 positionMs, qint64 nowMs)
{
    if (!player_ || !player_->isReady() || done_)
        return false;
    const double p = positionMs / 1000.0;
    // The 0.25 s of slack accepts a seek that lands a little early, which would otherwise be
    // repeated. With a box from 10 to 25 s, 9.8 is accepted, while 9.7 and 25.1 go back to 10.
    if (p >= startSec_ - 0.25 && p <= endSec()) {
        // Limits repaints to one per 90 ms. Leaving the box is handled below and is not held back
        // by this.
        if (nowMs - lastPosUpdateMs_ < 90)
            return false;
        lastPosUpdateMs_ = nowMs;
        playPos_ = p;
        refresh();
        return false;
    }
    player_->seekTo(qRound64(startSec_ * 1000));
    return true;
}

void FrameTrimScreen::setStart(double sec)
{
    const double v = std::clamp(sec, 0.0, maxStart());
    // Changes under a hundredth of a second are dropped, so pushing the box against either end
    // causes no further seeks or repaints.
    if (std::abs(v - startSec_) < 0.01)
        return;
    startSec_ = v;
    if (player_)
        player_->seekTo(qRound64(v * 1000));
    refresh();
}

std::pair<double, double> FrameTrimScreen::boxOnTrack(double trackW) const
{
    const double D = durationSec_ > 0.01 ? durationSec_ : 1;
    // On a 600 px track, a 15 s box of a 60 s clip is 150 px wide. In a 600 s clip it would be 15
    // px, too thin to grab, so it is raised to 24, or to the whole track if that is narrower.
    const double b = std::clamp(win() / D * trackW, std::min(24.0, trackW), trackW);
    // The widened box has to stay on the track: in that long clip the last start, 585 s, would be
    // at 585 px but is drawn at 576.
    const double left = std::clamp(startSec_ / D * trackW, 0.0, std::max(0.0, trackW - b));
    return {left, b};
}

void FrameTrimScreen::tapTrack(double x, double trackW)
{
    if (trackW <= 0)
        return;
    const double D = durationSec_ > 0.01 ? durationSec_ : 1;
    // Half the box is taken off so that it is centred on the tap: 300 px on a 600 px track with a
    // 60 s clip and a 150 px box gives (300 - 75) / 600 * 60 = 22.5 s. setStart() clamps taps near
    // the ends.
    setStart((x - boxOnTrack(trackW).second / 2) / trackW * D);
}

void FrameTrimScreen::dragTrack(double dx, double trackW)
{
    if (trackW <= 0)
        return;
    const double D = durationSec_ > 0.01 ? durationSec_ : 1;
    // Relative to the present start, so the box does not jump to the pointer: 10 px of 600 on a 60
    // s clip moves it by 1 s.
    setStart(startSec_ + dx / trackW * D);
}

void FrameTrimScreen::refresh()
{
    video_->setVisible(ready_);
    spinner_->setVisible(!ready_);
    span_->setText(QStringLiteral("Drag the green box to the part you want   ·   ") + clock(startSec_)
                   + QStringLiteral(" – ") + clock(endSec()));
    track_->update();
    emit changed();
}

void FrameTrimScreen::finish(std::optional<FrameTrimChoice> choice)
{
    // The first choice wins: a close event after a button press must not replace it with a cancel.
    if (done_)
        return;
    // Flag and result are set before the two calls below: an opening that resumes during the
    // release sees done_ and stops, and open() reads the result once done() is emitted.
    done_ = true;
    result_ = choice;
    releasePlayer();
    emit done();
}

void FrameTrimScreen::closeEvent(QCloseEvent* event)
{
    // Closing the window itself counts as a cancel; without this, open() would go on waiting for
    // done().
    finish(std::nullopt);
    QWidget::closeEvent(event);
}
