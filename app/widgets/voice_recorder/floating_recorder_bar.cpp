/*
 * Controls a voice recording that is already running when the bar opens. A timer drives tick(),
 * which reads the input level and redraws, while the buttons start coroutines that ask the
 * recorder service to pause, resume, stop or restart. The shown time is a base plus a stopwatch,
 * or a frozen value during a pause. Each coroutine checks after a wait that the bar still exists
 * and has not finished. finish() is the single way to close with a result, and open() hands that
 * result to the caller.
 */
#include "app/widgets/voice_recorder/floating_recorder_bar.h"

#include "app/services/editor_globals.h"
#include "app/services/voice_recorder_service.h"
#include "app/widgets/reported_task.h"
#include "app/widgets/notice.h"
#include "app/widgets/spotlight_scrim_painter.h"
#include "app/widgets/voice_recorder/rec_pulse.h"
#include "app/widgets/voice_recorder/voice_icons.h"

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QToolButton>

#include <cmath>

namespace {
constexpr auto kBarTag = "VoiceRecorder";
const QColor kBarRed(0xD3, 0x2F, 0x2F);

QToolButton* barButton(VoiceIcons::Kind kind, const QString& tip, const QColor& colour, int size, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setIcon(VoiceIcons::icon(kind, colour));
    b->setIconSize(QSize(size, size));
    b->setToolTip(tip);
    b->setAutoRaise(true);
    // Keeps the keyboard focus on the bar itself, whose keyPressEvent() absorbs the keys. A
    // focused button would react to the space bar.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}
} // namespace

// Maps 0..1 to 4..34 px, so silence still shows a short bar. Level 0.5 gives 19, and levels
// outside the range are clamped.
double FloatingRecorderBar::barHeightFor(double level) { return 4.0 + 30.0 * std::clamp(level, 0.0, 1.0); }

int FloatingRecorderBar::barAlphaFor(double level)
{
    // Maps 0..1 to 150..255 and rounds to the nearest integer: level 0.5 gives 202.5, which
    // becomes 203.
    return int(std::floor(150.0 + 105.0 * std::clamp(level, 0.0, 1.0) + 0.5));
}

FloatingRecorderBar::FloatingRecorderBar(RecorderResult::BarArgs args, QWidget* window)
    : QWidget(window), args_(std::move(args))
{
    setObjectName(QStringLiteral("floatingRecorder"));
    setAccessibleName(QStringLiteral("Floating recorder"));
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    bar_ = new QWidget(this);
    bar_->setObjectName(QStringLiteral("recorderBar"));
    bar_->setAutoFillBackground(true);
    bar_->setStyleSheet(QStringLiteral("#recorderBar{background:palette(window);border:1px solid palette(mid);border-radius:14px}"));
    auto* row = new QHBoxLayout(bar_);
    row->setContentsMargins(16, 8, 12, 8);
    row->setSpacing(10);
    pulse_ = new RecPulse(bar_);
    meter_ = new RecLevelMeter(bar_);
    time_ = new QLabel(bar_);
    time_->setObjectName(QStringLiteral("barTime"));
    QFont tf(QStringLiteral("DejaVu Sans Mono"));
    tf.setPixelSize(20);
    time_->setFont(tf);
    pauseButton_ = barButton(VoiceIcons::Pause, QStringLiteral("Pause"), palette().color(QPalette::WindowText), 22, bar_);
    pauseButton_->setObjectName(QStringLiteral("barPause"));
    resetButton_ = barButton(VoiceIcons::Refresh, QStringLiteral("Reset take"), palette().color(QPalette::WindowText), 22, bar_);
    resetButton_->setObjectName(QStringLiteral("barReset"));
    stopButton_ = barButton(VoiceIcons::Stop, QStringLiteral("Stop & save"), kBarRed, 30, bar_);
    stopButton_->setObjectName(QStringLiteral("barStop"));
    connect(pauseButton_, &QToolButton::clicked, this, [this] { runReported(togglePause(), this, kBarTag); });
    connect(resetButton_, &QToolButton::clicked, this, [this] { runReported(reset(), this, kBarTag); });
    connect(stopButton_, &QToolButton::clicked, this, [this] { runReported(stop(), this, kBarTag); });
    row->addWidget(pulse_);
    row->addWidget(meter_);
    row->addWidget(time_);
    row->addStretch(1);
    row->addWidget(pauseButton_);
    row->addWidget(resetButton_);
    row->addWidget(stopButton_);

    stopwatchStart_ = RecorderSeams::current().nowMs();
    // The take may have run for a while before the bar was created, so the time already elapsed
    // becomes the base and the stopwatch counts only from here.
    baseMs_ = args_.elapsedMs;
    tick_ = new QTimer(this);
    connect(tick_, &QTimer::timeout, this, [this] { tick(); });
    tick_->start(RecorderSeams::current().tickMs);
    if (window)
        window->installEventFilter(this);
    // Only reset() needs the device, so the lookup runs in the background and does not hold up the
    // display.
    runReported(resolveDevice(), nullptr, kBarTag);
    refresh();
}

// Covers a bar that is destroyed without finish(), for example together with its window. A
// recording still running would have no controls left, so it is cancelled.
FloatingRecorderBar::~FloatingRecorderBar()
{
    finished_ = true;
    tick_->stop();
    if (VoiceRecorderService::isRecording())
        runReported(VoiceRecorderService::cancelRecording(), nullptr, kBarTag);
}

QCoro::Task<std::optional<QVariantMap>> FloatingRecorderBar::open(QWidget* context, RecorderResult::BarArgs args)
{
    // Shared between the callback and this coroutine, so the result stays valid after the bar has
    // deleted itself.
    auto result = std::make_shared<std::optional<QVariantMap>>();
    QWidget* window = context ? context->window() : nullptr;
    auto* bar = new FloatingRecorderBar(std::move(args), window);
    bar->onFinished = [result](std::optional<QVariantMap> r) { *result = std::move(r); };
    // Starts listening before the bar is shown. The bar is passed as a parameter because a capture
    // would not survive the temporary lambda.
    QCoro::Task<void> closed = [](FloatingRecorderBar* b) -> QCoro::Task<void> { co_await qCoro(b, &FloatingRecorderBar::closed); }(bar);
    bar->place();
    bar->show();
    bar->raise();
    bar->setFocus();
    // The canvas is measured once the bar has been drawn.
    QTimer::singleShot(0, bar, [bar] { bar->measureCanvas(); });
    co_await std::move(closed);
    auto copy = *result;
    co_return copy;
}

// The flag is set first, so a nested or later call returns at once. The result must be stored
// through onFinished before closed() is emitted, because that signal lets open() go on and read
// it.
void FloatingRecorderBar::finish(std::optional<QVariantMap> result)
{
    if (finished_)
        return;
    finished_ = true;
    tick_->stop();
    if (onFinished)
        onFinished(std::move(result));
    hide();
    emit closed();
    deleteLater();
}

void FloatingRecorderBar::place()
{
    if (!parentWidget())
        return;
    setGeometry(parentWidget()->rect());
    const int h = 60;
    // The bar is 60 px high with a 10 px margin. In a 1000x700 window it sits at (10, 630) and is
    // 980 px wide. The max() keeps a very narrow window from giving a negative width.
    bar_->setGeometry(10, height() - h - 10, std::max(0, width() - 20), h);
}

void FloatingRecorderBar::measureCanvas()
{
    QWidget* canvas = EditorGlobals::canvasKey();
    // A canvas that is hidden, empty or in another window has no usable place under this overlay.
    // canvasRect_ then stays unset and no area is left clear.
    if (!canvas || !canvas->isVisible() || canvas->width() <= 0 || canvas->height() <= 0 || canvas->window() != window())
        return;
    // Window coordinates can be used directly in paintEvent(), since place() lays the overlay over
    // the window's whole area.
    canvasRect_ = QRect(canvas->mapTo(window(), QPoint(0, 0)), canvas->size());
    update();
}

// ---- time ---------------------------------------------------------------------------

qint64 FloatingRecorderBar::stopwatchMs() const
{
    // Once stop() has halted the stopwatch, the stored end time replaces the clock, so the value
    // no longer grows.
    return (stopwatchRunning_ ? RecorderSeams::current().nowMs() : stopwatchStoppedAt_) - stopwatchStart_;
}

// The stopwatch itself keeps running during a pause. Only the displayed value is frozen, and
// togglePause() corrects the base on resuming.
qint64 FloatingRecorderBar::currentElapsedMs() const { return paused_ ? pausedAtMs_ : baseMs_ + stopwatchMs(); }

QString FloatingRecorderBar::timeLabel() const { return RecorderResult::formatElapsed(currentElapsedMs()); }

void FloatingRecorderBar::tick()
{
    if (finished_)
        return;
    // No level is read during a pause, so the meter keeps its last levels.
    if (!paused_)
        runReported(readLevel(), nullptr, kBarTag);
    refresh();
}

QCoro::Task<void> FloatingRecorderBar::readLevel()
{
    QPointer<FloatingRecorderBar> self(this);
    auto read = VoiceRecorderService::getAmplitude();
    const double level = co_await read;
    if (!self || finished_)
        co_return;
    // Shifts the history left by one. The oldest level wraps round to the last slot and is
    // overwritten there by the new one.
    std::rotate(levels_.begin(), levels_.begin() + 1, levels_.end());
    levels_.back() = level;
    meter_->setLevels(levels_.data(), kLevels, paused_);
}

void FloatingRecorderBar::refresh()
{
    time_->setText(timeLabel());
    time_->setStyleSheet(paused_ ? QString() : QStringLiteral("color:#D32F2F"));
    pulse_->setActive(!paused_);
    pauseButton_->setIcon(VoiceIcons::icon(paused_ ? VoiceIcons::Play : VoiceIcons::Pause, palette().color(QPalette::WindowText)));
    pauseButton_->setToolTip(paused_ ? QStringLiteral("Resume") : QStringLiteral("Pause"));
    meter_->setLevels(levels_.data(), kLevels, paused_);
}

// ---- actions ------------------------------------------------------------------------

QCoro::Task<void> FloatingRecorderBar::togglePause()
{
    if (busy_ || finished_)
        co_return;
    // Shared with reset(), so a second click or a restart cannot overlap a request that the
    // recorder has not answered yet.
    busy_ = true;
    QPointer<FloatingRecorderBar> self(this);
    if (!paused_) {
        // Taken before the wait, so the time the recorder needs to answer is not counted as
        // recorded.
        const qint64 at = currentElapsedMs();
        auto pause = VoiceRecorderService::pauseRecording();
        const bool ok = co_await pause;
        if (!self || finished_)
            co_return;
        // The display follows what the recorder did: a refused pause changes nothing.
        if (ok) {
            pausedAtMs_ = at;
            paused_ = true;
        }
    } else {
        auto resume = VoiceRecorderService::resumeRecording();
        const bool ok = co_await resume;
        if (!self || finished_)
            co_return;
        if (ok) {
            // Picks the base so that the time continues where it was frozen. Paused at 5000 with
            // the stopwatch now at 12000, the base becomes -7000, and -7000 + 12000 is 5000 again.
            // A negative base is therefore normal.
            baseMs_ = pausedAtMs_ - stopwatchMs();
            paused_ = false;
        }
    }
    busy_ = false;
    refresh();
}

QCoro::Task<void> FloatingRecorderBar::stop()
{
    if (finished_)
        co_return;
    tick_->stop();
    // Read before the stopwatch is halted, so the reported length excludes the time spent waiting
    // for the file. During a pause it is the frozen time.
    const qint64 elapsed = currentElapsedMs();
    stopwatchStoppedAt_ = RecorderSeams::current().nowMs();
    stopwatchRunning_ = false;
    QPointer<FloatingRecorderBar> self(this);
    auto stopping = VoiceRecorderService::stopRecording();
    const std::optional<QString> path = co_await stopping;
    if (self && !finished_)
        finish(RecorderResult::review(path, elapsed));
}

// Discards the current take and starts another with the same settings. The display is cleared as
// soon as the cancel completes, before the new recording has started.
QCoro::Task<void> FloatingRecorderBar::reset()
{
    if (busy_ || finished_)
        co_return;
    busy_ = true;
    QPointer<FloatingRecorderBar> self(this);
    auto cancel = VoiceRecorderService::cancelRecording();
    co_await cancel;
    if (!self || finished_)
        co_return;
    levels_.fill(0);
    baseMs_ = pausedAtMs_ = 0;
    stopwatchStart_ = RecorderSeams::current().nowMs();
    stopwatchRunning_ = true;
    paused_ = false;
    refresh();
    const QString path = VoiceRecorderService::generateOutputPath();
    const int bitRate = args_.highQuality ? VoiceRecorderService::kHighBitRate : VoiceRecorderService::kStandardBitRate;
    const int rate = args_.highQuality ? VoiceRecorderService::kHighRate : VoiceRecorderService::kStandardRate;
    // A feature counts only if the device has it and the user enabled it. Noise suppression
    // present but switched off, with gain control enabled but absent, gives false.
    const bool processing = (args_.hasNoiseSuppression && args_.noiseReductionEnabled) || (args_.hasAgc && args_.agcEnabled);
    try {
        // device_ is empty if no device was requested, if the requested one was not found, or if
        // the lookup has not finished.
        auto start = VoiceRecorderService::startRecording(bitRate, device_, path, rate, processing);
        co_await start;
    } catch (const NoMicrophoneException&) {
        // Without a microphone there is no take left to control, so the bar closes with a cancel
        // result.
        if (self && !finished_) {
            Notice::show(window(), QStringLiteral("Please connect a microphone to start recording"), 4000);
            finish(RecorderResult::cancel());
        }
        co_return;
    }
    if (!self || finished_) {
        // The bar went away while the new take was starting: nobody could stop it.
        auto drop = VoiceRecorderService::cancelRecording();
        co_await drop;
        co_return;
    }
    // Released only once the new take runs, so a pause cannot be requested between the two takes.
    busy_ = false;
    // The hook is optional, so it is tested before the call.
    if (const auto& hook = EditorGlobals::animationRestartHook())
        hook();
    refresh();
}

QCoro::Task<void> FloatingRecorderBar::resolveDevice()
{
    if (!args_.deviceId)
        co_return;
    QPointer<FloatingRecorderBar> self(this);
    auto listing = VoiceRecorderService::listInputDevices();
    const std::vector<AudioInputDevice> devices = co_await listing;
    if (!self || finished_)
        co_return;
    // If no id matches, device_ stays empty and nothing is reported.
    for (const AudioInputDevice& d : devices)
        if (d.id == *args_.deviceId) {
            device_ = d;
            break;
        }
}

// ---- input and painting -------------------------------------------------------------

void FloatingRecorderBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Black at 55 % over the window; the editor canvas stays clear.
    const std::optional<QRectF> spotlight = canvasRect_ ? std::optional<QRectF>(QRectF(*canvasRect_)) : std::nullopt;
    // 255 * 0.55 is 140.25, so the alpha is 140.
    SpotlightScrimPainter(spotlight, QColor(0, 0, 0, int(std::lround(255 * 0.55)))).paint(p, size());
}

void FloatingRecorderBar::keyPressEvent(QKeyEvent* event)
{
    // Escape must not throw a running take away; every other key is absorbed as well.
    event->accept();
}

// Accepting the press keeps it from propagating to the parent window, so clicks on the dimmed area
// do nothing.
void FloatingRecorderBar::mousePressEvent(QMouseEvent* event) { event->accept(); }

bool FloatingRecorderBar::eventFilter(QObject* watched, QEvent* event)
{
    // Refits the overlay and its bar whenever the window changes size.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}
