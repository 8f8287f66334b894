// The teleprompter screen's output and reading control: opening and closing the output,
// the status poll, the monitor, the transport bar and the reading actions.

#include "app/screens/teleprompter_pc_screen/teleprompter_pc_screen.h"

#include "app/screens/teleprompter_pc_screen/tp_mirror_view.h"
#include "app/services/teleprompter_remote_server.h"
#include "app/config/app_theme.h"
#include "app/widgets/glyph_icons.h"
#include "app/widgets/themed_style.h"

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The output reports its position only at each poll, about three times a second, while the monitor
// redraws about thirty times a second. Between two answers _mirrorTick works out the position from
// the last reported one, the reading speed and the time gone by.
constexpr int kTpPollMs = 300;
constexpr int kTpTickMs = 33;
constexpr int kTpResizeWaitMs = 350;
constexpr int kTpSizeSlack = 8;
// A share of the whole scroll, not pixels: with an end position of 4460 a move of up to about 9 px
// since the last shown progress does not redraw the page.
constexpr double kTpProgressStep = 0.002;
// In pixels: a position this close to the top still gets a countdown, and one this close to the
// end counts as finished.
constexpr double kTpEdge = 2;
// The limit equals 99 hours, 59 minutes and 59 seconds. It keeps a nearly stopped speed from
// producing a number too large for an int; _clock, which has no hours, would print it as 5999:59.
constexpr int kTpMaxSecondsLeft = 359999;

// The style's pictures on these buttons are drawn in the ink of the button's words (`ink`):
// in their own fixed tones they sank into the filled buttons' blue and the dark page.
QPushButton* tpTextButton(const QString& text, QStyle::StandardPixmap icon, QColor ThemeColors::*ink, const char* name)
{
    auto* button = new QPushButton(GlyphIcons::roleStandardIcon(icon, ink), text);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

} // namespace

qint64 TeleprompterPcScreen::_now() const
{
    // The poll stamps _knownAt and the monitor measures from it with this same clock, so a
    // replaced clock moves both together.
    return _hooks.nowMs ? _hooks.nowMs() : QDateTime::currentMSecsSinceEpoch();
}

// ---- open and close --------------------------------------------------------------------

QCoro::Task<void> TeleprompterPcScreen::_openOn(QString monitorId, bool windowed)
{
    // A script of nothing but white space counts as empty, and this is tested before the output is
    // asked to open.
    if (_script->toPlainText().trimmed().isEmpty()) {
        _message(QStringLiteral("Type the script first."));
        co_return;
    }
    // The page may be destroyed or disposed during a co_await. The QPointer turns null when the
    // widget is destroyed, so self must be tested first; reading _disposed, a member, is valid
    // only after that. The other coroutines here follow the same pattern.
    QPointer<TeleprompterPcScreen> self(this);
    const std::optional<QSize> size = co_await TeleprompterPcService::openOutput(monitorId, windowed);
    if (!self || _disposed)
        co_return;
    if (!size) {
        // Support is asked about only after a failed opening, to choose between "try again" and
        // "not part of this version".
        const bool present = co_await TeleprompterPcService::isSupported();
        if (self && !_disposed)
            _message(present ? QStringLiteral("The teleprompter could not open. Please try again.")
                             : QStringLiteral("The teleprompter screen is not part of this version of the app yet."));
        co_return;
    }
    // Reached only after a successful opening, so a monitor that failed does not replace the
    // remembered one.
    _detach(TeleprompterPcService::setLastMonitor(monitorId));
    _open = true;
    _windowed = windowed;
    // The size the output really got. _outH feeds _endY and with it the progress, the times and
    // the limits of every jump, so it is set before the script is pushed.
    _outW = size->width();
    _outH = size->height();
    _knownY = 0;
    _knownAt = _now();
    _viewY = 0;
    _refresh();
    _pushLook();
    // The poll and the monitor ticker start only after this push has ended, and not at all if the
    // page went away meanwhile.
    co_await _pushScript(false);
    if (!self || _disposed)
        co_return;
    _pushInfo();
    _startStatusPoll();
    _startMirrorTicker();
}

QCoro::Task<void> TeleprompterPcScreen::_closeOutput()
{
    QPointer<TeleprompterPcScreen> self(this);
    // The timers stop before the wait below, so no new poll or monitor step begins while the
    // output is closing.
    _pollTimer.stop();
    _tickTimer.stop();
    _resizeTimer.stop();
    // A countdown in _togglePlay may be inside its one-second wait; it reads this flag when it
    // wakes and then gives up instead of starting to play.
    _countdownCancelled = true;
    co_await TeleprompterPcService::closeOutput();
    // This and the stop of the remote server concern state outside the page, so they come before
    // the check of self and happen even if the page is gone by now.
    TeleprompterPcService::live().open = false;
    TeleprompterRemoteServer::instance().stop();
    if (!self || _disposed)
        co_return;
    _operatorOpen = false;
    _readProgress = 0;
    _open = false;
    _windowed = false;
    _playing = false;
    _countdownLeft = 0;
    _syncLive();
    _refresh();
}

QCoro::Task<void> TeleprompterPcScreen::_confirmClose()
{
    // Asks only while reading or counting down; a paused output closes at once. Without a
    // confirmClose hook the answer counts as yes.
    if (_playing || _countdownLeft > 0) {
        QPointer<TeleprompterPcScreen> self(this);
        bool close = true;
        if (_hooks.confirmClose) {
            auto asking = _hooks.confirmClose(this); // named: no co_await inside a conditional
            close = co_await asking;
        }
        if (!close || !self || _disposed)
            co_return;
    }
    co_await _closeOutput();
}

// ---- status poll and monitor -----------------------------------------------------------

void TeleprompterPcScreen::_startStatusPoll()
{
    _pollTimer.stop();
    // The output can be opened several times in the life of the page. Without this, each opening
    // would add one more connection and a single timeout would run _pollTick several times.
    _pollTimer.disconnect(this);
    _pollTimer.setInterval(kTpPollMs);
    connect(&_pollTimer, &QTimer::timeout, this, [this] { _pollTick(); });
    _pollTimer.start();
}

void TeleprompterPcScreen::_pollTick()
{
    // The timer does not wait for answers: a late older answer arriving after a newer one
    // would put the play state and the position back, so one call is out at a time.
    if (_statusPending || !_open)
        return;
    _detach(_poll());
}

QCoro::Task<void> TeleprompterPcScreen::_poll()
{
    QPointer<TeleprompterPcScreen> self(this);
    // Set before the wait and cleared right after it, ahead of the other early returns. If an
    // empty answer left it set, _pollTick would refuse every later poll.
    _statusPending = true;
    const QVariantMap status = co_await TeleprompterPcService::status();
    if (!self || _disposed)
        co_return;
    _statusPending = false;
    // An empty map means no answer rather than a closed output, so the known state stays. An
    // output closed during the wait makes the answer out of date.
    if (status.isEmpty() || !_open)
        co_return;
    if (!TeleprompterPcService::statusFlag(status, QStringLiteral("open"))) {
        // The output went away by itself; the phone remote keeps running.
        _pollTimer.stop();
        _open = false;
        _playing = false;
        _countdownLeft = 0;
        // Ends a countdown that is still waiting in _togglePlay, which would otherwise go on for
        // an output that is gone.
        _countdownCancelled = true;
        _syncLive();
        _refresh();
        co_return;
    }
    const bool playing = TeleprompterPcService::statusFlag(status, QStringLiteral("playing"));
    const bool operatorOpen = TeleprompterPcService::statusFlag(status, QStringLiteral("operatorOpen"));
    // The operator window can change without this page's button, so its state is taken from the
    // answer. That switches the built-in monitor and the button's text.
    if (operatorOpen != _operatorOpen) {
        _operatorOpen = operatorOpen;
        _refresh();
    }
    // Position and time belong together: _mirrorTick adds the distance read since _knownAt to
    // _knownY, so one must not be changed without the other.
    _knownY = TeleprompterPcService::statusScrollY(status);
    _knownAt = _now();
    const int w = status.value(QStringLiteral("width")).toInt();
    const int h = status.value(QStringLiteral("height")).toInt();
    if (w > 0 && h > 0 && (std::abs(w - _outW) > kTpSizeSlack || std::abs(h - _outH) > kTpSizeSlack)) {
        _resizeTo = QSize(w, h);
        _resizeTimer.start(kTpResizeWaitMs);
    }
    // Several polls fall into the same second, but the info line shows whole seconds, so it is
    // sent at most once for each of them.
    const qint64 second = _now() / 1000;
    if (second != _infoSecond) {
        _infoSecond = second;
        _pushInfo();
    }
    // The share of the way to _endY. With a scroll length of 5000 and an output 1080 high the end
    // is 4460, so position 2230 gives 0.5. A script with no way to scroll has end 0 and stays at 0
    // instead of dividing by it.
    const double end = _endY();
    const double progress = end > 0 ? std::clamp(_knownY / end, 0.0, 1.0) : 0.0;
    // Spares a _refresh when nothing visible changed. _readProgress keeps its old value here, so
    // slow movement adds up over several polls until it passes the step.
    if (playing == _playing && std::abs(progress - _readProgress) <= kTpProgressStep)
        co_return;
    // While a countdown runs, or _togglePlay holds the value at -1 waiting for its answer, the
    // play state belongs to _togglePlay and the polled one is not taken over.
    if (_countdownLeft == 0)
        _playing = playing;
    _readProgress = progress;
    _refresh();
}

void TeleprompterPcScreen::_adoptSize()
{
    if (_disposed || !_open)
        return;
    _outW = _resizeTo.width();
    _outH = _resizeTo.height();
    _refresh();
    _detach(_pushScript(true));
}

void TeleprompterPcScreen::_startMirrorTicker()
{
    _tickTimer.stop();
    _tickTimer.disconnect(this);
    _tickTimer.setInterval(kTpTickMs);
    connect(&_tickTimer, &QTimer::timeout, this, [this] { _mirrorTick(); });
    _tickTimer.start();
}

// Estimates the position between polls. At 100 pixels a second and 150 ms after the last answer it
// shows _knownY plus 15. Paused or counting down, it shows _knownY itself; the next answer
// corrects any drift.
void TeleprompterPcScreen::_mirrorTick()
{
    if (!_open)
        return;
    double y = _knownY;
    if (_playing && _countdownLeft == 0)
        y += _pixelsPerSecond() * double(_now() - _knownAt) / 1000.0;
    _setViewY(y);
}

void TeleprompterPcScreen::_setViewY(double y)
{
    // The estimate can run past the end, so it is limited to 0 through _endY. The exact comparison
    // below is enough to skip redrawing while paused, when the same value comes back on each tick.
    const double limited = std::clamp(y, 0.0, _endY());
    if (limited == _viewY)
        return;
    _viewY = limited;
    _showViewY();
}

// Draws the monitor and the time labels for the current _viewY. Both are null until
// _buildTransportBar has made them, hence the two checks.
void TeleprompterPcScreen::_showViewY()
{
    if (_mirror) {
        _mirror->setAspect(TpMirrorView::aspect(_outW, _outH));
        // Without pictures the frame gets a null pointer and width 0, and a switched-off cue line
        // is passed as position 0.
        _mirror->show(TpMirrorView::Frame{_pics ? &*_pics : nullptr, _viewY, _pics && _outW >= 1 ? double(_outW) : 0,
                                          _cueLine ? _cuePos : 0});
    }
    if (!_timeLeft)
        return;
    const std::optional<int> left = _secondsLeft();
    _timeLeft->setText(left ? _clock(*left) + QStringLiteral(" left") : QStringLiteral("\u2014"));
    const std::optional<QString> elapsed = _elapsedOfTotal();
    _timeElapsed->setText(elapsed.value_or(QString()));
    _timeElapsed->setVisible(elapsed.has_value());
    QString end;
    // Zero must be tested before the 15-second case, which also covers it. Less than half a second
    // rounds to zero, so the end text can appear slightly before the end.
    if (left && *left == 0)
        end = _loop ? QStringLiteral("Starting again") : QStringLiteral("End of script");
    else if (left && *left <= 15)
        end = QStringLiteral("Ending soon");
    _timeEnd->setText(end);
    QString colour = QStringLiteral("#5b6270");
    // The narrower limit comes first: 4 seconds left is red, 12 is orange, 20 keeps the grey.
    if (left && *left <= 5)
        colour = QStringLiteral("#c62828");
    else if (left && *left <= 15)
        colour = QStringLiteral("#ef6c00");
    const QString sheet = QStringLiteral("color: %1; font-weight: bold;").arg(colour);
    ThemedStyle::set(_timeLeft, sheet);
    ThemedStyle::set(_timeEnd, sheet);
}

// ---- times -----------------------------------------------------------------------------

std::optional<int> TeleprompterPcScreen::_secondsLeft() const
{
    const double pps = _pixelsPerSecond();
    if (pps <= 0 || _scrollLength <= 0)
        return std::nullopt;
    const double t = (_readEndY() - _viewY) / pps;
    if (!std::isfinite(t))
        return std::nullopt;
    return int(std::lround(std::clamp(t, 0.0, double(kTpMaxSecondsLeft))));
}

std::optional<QString> TeleprompterPcScreen::_elapsedOfTotal() const
{
    const double pps = _pixelsPerSecond();
    const double end = _readEndY();
    if (pps <= 0 || end <= 0)
        return std::nullopt;
    // The position is capped at the reading end, so the elapsed time stops at the total while the
    // scroll runs on. View 1000, end 4000 and 100 pixels a second give "0:10 / 0:40".
    return _clock(int(std::lround(std::min(_viewY, end) / pps))) + QStringLiteral(" / ") + _clock(int(std::lround(end / pps)));
}

QString TeleprompterPcScreen::_clock(int seconds)
{
    // Minutes are not split into hours: 75 gives "1:15" and 3725 gives "62:05".
    return QString::number(seconds / 60) + QLatin1Char(':') + QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void TeleprompterPcScreen::_pushInfo()
{
    QString text = QString::number(std::llround(_wpm)) + QStringLiteral(" wpm");
    if (const std::optional<QString> elapsed = _elapsedOfTotal())
        text += QStringLiteral("  \u00B7  ") + *elapsed;
    _detach(TeleprompterPcService::setInfo(text));
}

// ---- reading ---------------------------------------------------------------------------

QCoro::Task<void> TeleprompterPcScreen::_togglePlay()
{
    if (!_open || _countdownLeft > 0)
        co_return;
    QPointer<TeleprompterPcScreen> self(this);
    // Counts as a countdown from here on, so a second press waiting on the same answer is refused.
    _countdownLeft = -1;
    const QVariantMap status = co_await TeleprompterPcService::status();
    if (!self || _disposed)
        co_return;
    _countdownLeft = 0;
    if (!_open)
        co_return;
    // The answer may be newer than the last poll, so it decides between pause and play. With an
    // empty answer the last known state and position are used.
    if (!status.isEmpty())
        _playing = TeleprompterPcService::statusFlag(status, QStringLiteral("playing"));
    double y = status.contains(QStringLiteral("scrollY")) ? TeleprompterPcService::statusScrollY(status) : _knownY;
    const double end = _endY();
    // Starting again at the end means reading from the top: with the end at 4460, a position of
    // 4459 goes back. Setting y to 0 then makes the countdown below apply. A looping script is
    // left where it is.
    if (!_playing && !_loop && end > 0 && y >= end - kTpEdge) {
        co_await _goTop();
        if (!self || _disposed)
            co_return;
        y = 0;
    }
    if (_playing) {
        co_await TeleprompterPcService::pause();
        if (self && !_disposed) {
            _playing = false;
            _refresh();
        }
        co_return;
    }
    // The countdown is only for a start from the top. Resuming in the middle, or a countdown
    // setting of 0, plays immediately.
    if (_countdown < 1 || y > kTpEdge) {
        co_await TeleprompterPcService::play(_pixelsPerSecond());
        if (self && !_disposed) {
            _playing = true;
            _refresh();
        }
        co_return;
    }
    _countdownCancelled = false;
    for (int n = _countdown; n >= 1; --n) {
        // Tested before each number, so a stop takes effect after at most the rest of the current
        // second. The overlay is cleared even when the page is gone, because the number would
        // otherwise stay on the output.
        if (!self || _disposed || !_open || _countdownCancelled) {
            _detach(TeleprompterPcService::setOverlay(QString()));
            if (self && !_disposed) {
                _countdownLeft = 0;
                _refresh();
            }
            co_return;
        }
        _countdownLeft = n;
        _refresh();
        _detach(TeleprompterPcService::setOverlay(TeleprompterPcService::countdownText(_countdownStyle, n)));
        co_await _hooks.wait(1000);
    }
    _detach(TeleprompterPcService::setOverlay(QString()));
    if (!self || _disposed)
        co_return;
    // The loop tests only before a number, so the wait after the last one needs its own test;
    // without it a stop during "1" would still start the read.
    if (!_open || _countdownCancelled) {
        // Stopped during the last second.
        _countdownLeft = 0;
        _refresh();
        co_return;
    }
    _countdownLeft = 0;
    _refresh();
    co_await TeleprompterPcService::play(_pixelsPerSecond());
    if (self && !_disposed) {
        _playing = true;
        _knownAt = _now();
        _refresh();
    }
}

QCoro::Task<void> TeleprompterPcScreen::_stopRead()
{
    if (!_open)
        co_return;
    QPointer<TeleprompterPcScreen> self(this);
    // The flag is set and the overlay cleared before the first wait, so a running countdown is
    // called off and its number disappears without waiting for the pause. The pause comes before
    // the return to the top, so the text is not still moving when it gets there.
    _countdownCancelled = true;
    _detach(TeleprompterPcService::setOverlay(QString()));
    co_await TeleprompterPcService::pause();
    if (!self || _disposed)
        co_return;
    co_await _goTop();
    if (!self || _disposed)
        co_return;
    _playing = false;
    _countdownLeft = 0;
    _refresh();
}

QCoro::Task<void> TeleprompterPcScreen::_goTop()
{
    QPointer<TeleprompterPcScreen> self(this);
    co_await TeleprompterPcService::goToTop();
    if (!self || _disposed)
        co_return;
    // Recorded only once the call has returned. _viewY is not touched; the ticker brings the
    // monitor to the new position.
    _knownY = 0;
    _knownAt = _now();
}

void TeleprompterPcScreen::_jumpTo(double y)
{
    if (!_open)
        return;
    // The known position is moved at once, without waiting for the next poll; otherwise the ticker
    // would pull the monitor back to the old place until then.
    _knownY = std::clamp(y, 0.0, _endY());
    _knownAt = _now();
    _setViewY(_knownY);
    _detach(TeleprompterPcService::seekTo(_knownY));
}

void TeleprompterPcScreen::_scrubBy(double d)
{
    if (!_open)
        return;
    // Starts from _viewY, the position the operator sees, since _knownY may lag behind by a poll
    // while reading. The output gets the distance itself, not the limited position, and applies it
    // to its own.
    _knownY = std::clamp(_viewY + d, 0.0, _endY());
    _knownAt = _now();
    _setViewY(_knownY);
    _detach(TeleprompterPcService::seekBy(d));
}

void TeleprompterPcScreen::_jumpLines(int n)
{
    // One line is font size times line height: 64 and 1.5 make 96 pixels. A negative n goes back.
    _scrubBy(n * _fontSize * _lineHeight);
}

// Only the sign of direction counts; the size of the step depends on the speed: 1 below 10, 5
// below 40, otherwise 10.
void TeleprompterPcScreen::_nudgeSpeed(double direction)
{
    if (direction == 0)
        return;
    const bool up = direction > 0;
    // Going down, the half makes a speed exactly on a limit use the step of the range below it.
    // From 40 it goes up to 50 but down to 35, and from 10 up to 15 but down to 9, so the same
    // stops are met both ways.
    const double reference = up ? _wpm : _wpm - 0.5;
    const double step = reference < 10 ? 1 : reference < 40 ? 5 : 10;
    _wpm = std::clamp(_wpm + (up ? step : -step), 1.0, 260.0);
    _refresh();
    _detach(TeleprompterPcService::setWpm(_wpm));
    // A paused output needs no new speed, because _togglePlay passes the current one with each
    // play.
    if (_playing)
        _detach(TeleprompterPcService::setSpeed(_pixelsPerSecond()));
    _syncLive();
    _pushInfo();
}

QCoro::Task<void> TeleprompterPcScreen::_setOperator(bool open)
{
    // Opening needs an open output, while closing is let through at any time.
    if (open && !_open)
        co_return;
    QPointer<TeleprompterPcScreen> self(this);
    bool result = false;
    if (open)
        result = co_await TeleprompterPcService::openOperator();
    else
        co_await TeleprompterPcService::closeOperator();
    if (!self || _disposed)
        co_return;
    // A failed opening leaves this false, so the monitor stays visible on the page. Closing gives
    // false whatever the service did.
    _operatorOpen = open && result;
    _refresh();
}

// ---- sections --------------------------------------------------------------------------

void TeleprompterPcScreen::_buildTransportBar(QWidget* slot)
{
    auto* outer = new QVBoxLayout(slot);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* box = new QFrame;
    box->setObjectName(QStringLiteral("tpTransport"));
    ThemedStyle::set(box, QStringLiteral("QFrame#tpTransport { background: @primaryContainer/35; border: 1px solid "
                                         "@primary/40; border-radius: 12px; }"));
    outer->addWidget(box);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(12, 10, 12, 12);

    auto* counting = new QLabel;
    counting->setObjectName(QStringLiteral("tpCountingDown"));
    ThemedStyle::set(counting, QStringLiteral("color: @primary; font-size: 20px; font-weight: bold;"));
    layout->addWidget(counting);

    auto* steps = new QHBoxLayout;
    // Makes one icon button, connects it and appends it to the row, so the order of the calls is
    // the order on screen. The speed label is added between two of them.
    auto icon = [&](const QIcon& picture, const QString& tip, const char* name, auto action) {
        auto* b = new QPushButton(picture, QString());
        // Six of them share the 380 px column with the speed: an icon's own width.
        b->setStyleSheet(QStringLiteral("QPushButton { padding: 6px 10px; }"));
        b->setToolTip(tip);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, action);
        steps->addWidget(b);
        return b;
    };
    const auto standard = [](QStyle::StandardPixmap pm) { return GlyphIcons::roleStandardIcon(pm, &ThemeColors::onPrimary); };
    // The style's arrows are drawn on a disc of their own, which in one colour is a disc;
    // solid triangles say up and down at this size.
    const auto arrow = [](const char* glyph) { return GlyphIcons::roleIcon(QString::fromUtf8(glyph), 16, &ThemeColors::onPrimary); };
    icon(standard(QStyle::SP_MediaSkipBackward), QStringLiteral("Go to top"), "tpGoTop", [this] { _detach(_goTop()); });
    icon(arrow("\u25B2"), QStringLiteral("Back one line"), "tpLineBack", [this] { _jumpLines(-1); });
    icon(arrow("\u25BC"), QStringLiteral("Forward one line"), "tpLineForward", [this] { _jumpLines(1); });
    icon(standard(QStyle::SP_MediaSeekBackward), QStringLiteral("Slower"), "tpSlower", [this] { _nudgeSpeed(-10); });
    auto* speed = new QLabel;
    speed->setObjectName(QStringLiteral("tpTransportSpeed"));
    speed->setAlignment(Qt::AlignCenter);
    speed->setStyleSheet(QStringLiteral("font-weight: bold;"));
    steps->addWidget(speed, 1);
    icon(standard(QStyle::SP_MediaSeekForward), QStringLiteral("Faster"), "tpFaster", [this] { _nudgeSpeed(10); });
    layout->addLayout(steps);

    auto* playRow = new QHBoxLayout;
    auto* start = new QPushButton;
    start->setObjectName(QStringLiteral("tpStart"));
    connect(start, &QPushButton::clicked, this, [this] { _detach(_togglePlay()); });
    playRow->addWidget(start, 1);
    auto* stop = tpTextButton(QStringLiteral("Stop"), QStyle::SP_MediaStop, &ThemeColors::error, "tpStop");
    stop->setProperty("variant", "outlined");
    // Every state spelled out: the red words never lie on the filled button's blue.
    ThemedStyle::set(stop, QStringLiteral("QPushButton { background: transparent; color: @error; border: 1px solid @outline;"
                                          " border-radius: 20px; padding: 10px 24px; }"
                                          " QPushButton:hover, QPushButton:pressed { background: @error/8; }"
                                          " QPushButton:disabled { background: transparent; color: @onSurface/38; }"));
    connect(stop, &QPushButton::clicked, this, [this] { _detach(_stopRead()); });
    playRow->addWidget(stop, 1);
    layout->addLayout(playRow);

    // The monitor reports drags as distances, which _scrubBy applies to both the shown position
    // and the output.
    _mirror = new TpMirrorView([this](double d) { _scrubBy(d); });
    _mirror->setObjectName(QStringLiteral("tpMirror"));
    layout->addWidget(_mirror);
    auto* popOut = new QPushButton;
    popOut->setObjectName(QStringLiteral("tpPopOut"));
    connect(popOut, &QPushButton::clicked, this, [this] { _detach(_setOperator(!_operatorOpen)); });
    layout->addWidget(popOut);

    auto* timeRow = new QHBoxLayout;
    auto* timer = new QLabel;
    timer->setPixmap(GlyphIcons::roleStandardIcon(QStyle::SP_BrowserReload, &ThemeColors::onSurfaceVariant).pixmap(16, 16));
    timeRow->addWidget(timer);
    _timeLeft = new QLabel;
    _timeLeft->setObjectName(QStringLiteral("tpTimeLeft"));
    timeRow->addWidget(_timeLeft);
    _timeElapsed = new QLabel;
    _timeElapsed->setObjectName(QStringLiteral("tpTimeElapsed"));
    ThemedStyle::set(_timeElapsed, QStringLiteral("color: @onSurfaceVariant; font-size: 11px;"));
    timeRow->addWidget(_timeElapsed);
    timeRow->addStretch();
    _timeEnd = new QLabel;
    _timeEnd->setObjectName(QStringLiteral("tpTimeEnd"));
    timeRow->addWidget(_timeEnd);
    layout->addLayout(timeRow);

    auto* chips = new QWidget;
    auto* chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(chips);

    auto* progressRow = new QHBoxLayout;
    auto* bar = new QProgressBar;
    bar->setObjectName(QStringLiteral("tpReadProgress"));
    // Thousandths rather than percent, so the bar moves more finely than the number beside it:
    // 0.503 sets it to 503 while the label says 50%.
    bar->setRange(0, 1000);
    bar->setTextVisible(false);
    bar->setFixedHeight(6);
    progressRow->addWidget(bar, 1);
    auto* percent = new QLabel;
    ThemedStyle::set(percent, QStringLiteral("color: @onSurfaceVariant; font-size: 11px;"));
    progressRow->addWidget(percent);
    auto* close = tpTextButton(QStringLiteral("Close"), QStyle::SP_DialogCloseButton, &ThemeColors::error, "tpTransportClose");
    close->setFlat(true);
    ThemedStyle::set(close, QStringLiteral("color: @error;"));
    connect(close, &QPushButton::clicked, this, [this] { _detach(_confirmClose()); });
    progressRow->addWidget(close);
    layout->addLayout(progressRow);

    // The widget pointers are copied, as the local variables are gone when this runs. chipsFor is
    // shared so that it keeps, from one run to the next, the sections the chips were last built
    // for.
    _refreshers.push_back([=, this, chipsFor = std::make_shared<QList<TpSection>>()] {
        slot->setVisible(_open);
        // The -1 that _togglePlay uses while waiting for its answer shows no label, yet it
        // disables the start button below, which needs exactly 0.
        counting->setVisible(_countdownLeft > 0);
        counting->setText(QStringLiteral("Starting in %1\u2026").arg(_countdownLeft));
        speed->setText(QString::number(std::llround(_wpm)) + QStringLiteral(" wpm"));
        start->setEnabled(_countdownLeft == 0);
        start->setText(_playing ? QStringLiteral("Pause") : QStringLiteral("Start"));
        start->setIcon(GlyphIcons::roleStandardIcon(_playing ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay, &ThemeColors::onPrimary));
        _mirror->setVisible(!_operatorOpen);
        popOut->setText(_operatorOpen ? QStringLiteral("Put the monitor back here") : QStringLiteral("Pop out monitor"));
        popOut->setIcon(GlyphIcons::roleStandardIcon(_operatorOpen ? QStyle::SP_TitleBarNormalButton : QStyle::SP_TitleBarMaxButton,
                                                     &ThemeColors::onPrimary));
        bar->setValue(int(std::lround(_readProgress * 1000)));
        percent->setText(QString::number(std::lround(_readProgress * 100)) + QLatin1Char('%'));
        chips->setVisible(!_sections.isEmpty());
        // The chips are made anew only when a title or position changed, since a refresh also
        // comes with each step of the reading progress.
        bool same = chipsFor->size() == _sections.size();
        for (int i = 0; same && i < _sections.size(); ++i)
            same = chipsFor->at(i).title == _sections.at(i).title && chipsFor->at(i).y == _sections.at(i).y;
        if (!same) {
            *chipsFor = _sections;
            // takeAt hands the item over to the caller, so the button and its layout item are both
            // deleted here. The stretch at the end has no widget, and deleting null does nothing.
            while (QLayoutItem* item = chipRow->takeAt(0)) {
                delete item->widget();
                delete item;
            }
            for (const TpSection& section : std::as_const(_sections)) {
                auto* chip = new QPushButton(section.title.isEmpty() ? QStringLiteral("Section") : section.title);
                chip->setIcon(GlyphIcons::roleIcon(QStringLiteral("\u00A7"), 16, &ThemeColors::onPrimary));
                // Copied into the click handler, because the section it comes from may have been
                // replaced by the time of the click.
                const double y = section.y;
                connect(chip, &QPushButton::clicked, this, [this, y] { _jumpTo(y); });
                chipRow->addWidget(chip);
            }
            chipRow->addStretch();
        }
        // Called directly rather than through _setViewY, which returns early when the position is
        // unchanged: a new cue line, loop setting or speed must show even while paused.
        _showViewY();
    });
}
