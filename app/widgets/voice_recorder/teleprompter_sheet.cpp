/*
 * Shows a full-window page where a script is typed, then read from a scrolling view while the
 * voice is recorded. open() creates the page and waits for closed(); each way out goes through
 * finish(), which delivers the result map, or nothing, and schedules the deletion. The state lives
 * in a few fields (reading_, phase_, autoScroll_, speed_, fontSize_), and refresh() copies it into
 * the widgets, so code that changes a field calls refresh() afterwards. Two timers run during a
 * take, one for the time label and one for the scrolling. Starting and stopping are coroutines, so
 * the page can be finished or deleted while they wait.
 */
#include "app/widgets/voice_recorder/teleprompter_sheet.h"

#include "app/services/editor_globals.h"
#include "app/services/voice_recorder_service.h"
#include "app/widgets/reported_task.h"
#include "app/widgets/notice.h"
#include "app/widgets/voice_recorder/recorder_result.h"
#include "app/widgets/voice_recorder/voice_icons.h"

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {
constexpr auto kPrompterTag = "Teleprompter";
const QColor kPrompterTeal(0x26, 0xA6, 0x9A);
const QColor kPrompterRed(0xE5, 0x39, 0x35);

// The parent owns the button. Icons are drawn white because they sit on the page's black or
// near-black background.
QToolButton* prompterIconButton(VoiceIcons::Kind kind, const QString& tip, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setIcon(VoiceIcons::icon(kind, Qt::white));
    b->setIconSize(QSize(22, 22));
    b->setToolTip(tip);
    b->setAutoRaise(true);
    return b;
}
} // namespace

TeleprompterSheet::TeleprompterSheet(Args args, QWidget* parent) : QWidget(parent), args_(std::move(args))
{
    setObjectName(QStringLiteral("teleprompterSheet"));
    // A child widget does not fill its background by default; with this flag the black Window
    // colour set below is painted over the window behind.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    // The application's style sheet draws labels in the theme's ink, not the page's: on
    // this black page they are white in either appearance.
    setStyleSheet(QStringLiteral("#teleprompterSheet QLabel { color: white; }"));
    // The page needs keyboard focus for keyPressEvent() to see Escape; open() gives it the focus
    // once shown.
    setFocusPolicy(Qt::StrongFocus);
    tickTimer_ = new QTimer(this);
    connect(tickTimer_, &QTimer::timeout, this, [this] { tick(); });
    scrollTimer_ = new QTimer(this);
    // 50 ms is the 0.05 s factor in scrollStep(). Change both together, or speed_ no longer means
    // pixels per second.
    scrollTimer_->setInterval(50);
    connect(scrollTimer_, &QTimer::timeout, this, [this] { scrollStep(); });
    views_ = new QStackedWidget(this);
    views_->addWidget(buildEditorView());
    views_->addWidget(buildReadView());
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(views_);
    // Must come after both views are built, since refresh() writes to widgets of each of them.
    refresh();
}

TeleprompterSheet::~TeleprompterSheet()
{
    // Covers a page deleted without finish(), for example together with its parent window. A
    // running take that was not handed over is cancelled, because no page is left to stop it. The
    // task gets nullptr and not this, as the object is going away.
    finished_ = true;
    tickTimer_->stop();
    scrollTimer_->stop();
    if (!handedOver_ && VoiceRecorderService::isRecording() && phase_ == Phase::recording)
        runReported(VoiceRecorderService::cancelRecording(), nullptr, kPrompterTag);
}

QCoro::Task<std::optional<QVariantMap>> TeleprompterSheet::open(QWidget* context, Args args)
{
    // Shared by this coroutine and the page's callback, so the slot lives as long as either still
    // needs it. It stays empty when the page ends without a result.
    auto result = std::make_shared<std::optional<QVariantMap>>();
    QWidget* window = context ? context->window() : nullptr;
    auto* page = new TeleprompterSheet(std::move(args), window);
    page->onFinished = [result](std::optional<QVariantMap> r) { *result = std::move(r); };
    // A QCoro task runs at once up to its first wait, so the page is already being listened to
    // before it is shown. The page is passed as a parameter and not captured: a parameter is
    // copied into the coroutine frame, while captures would die with the temporary lambda.
    QCoro::Task<void> closed = [](TeleprompterSheet* p) -> QCoro::Task<void> {
        co_await qCoro(p, &TeleprompterSheet::closed);
    }(page);
    if (window) {
        page->setGeometry(window->rect());
        // Lets eventFilter() keep the page as large as the window when that is resized. Without a
        // window the page is a top-level widget with a size of its own.
        window->installEventFilter(page);
    } else {
        page->resize(900, 800);
    }
    page->show();
    page->raise();
    page->setFocus();
    co_await std::move(closed);
    auto copy = *result;
    co_return copy;
}

void TeleprompterSheet::finish(std::optional<QVariantMap> result)
{
    // Several paths can end the page, so the first one wins and later calls do nothing.
    if (finished_)
        return;
    finished_ = true;
    tickTimer_->stop();
    stopAutoScroll();
    // The result has to be stored before closed() is emitted, because open() reads it once that
    // signal has resumed it.
    if (onFinished)
        onFinished(std::move(result));
    hide();
    emit closed();
    // Deferred, because finish() can run inside a click handler of one of the page's own buttons
    // or inside stopRecording(), which still need the object until they return.
    deleteLater();
}

void TeleprompterSheet::notice(const QString& text, int ms)
{
    if (!finished_)
        Notice::show(this, text, ms);
}

// ---- views --------------------------------------------------------------------------

QWidget* TeleprompterSheet::buildEditorView()
{
    auto* view = new QWidget(this);
    auto* col = new QVBoxLayout(view);
    col->setContentsMargins(16, 12, 16, 16);
    auto* top = new QHBoxLayout;
    auto* close = prompterIconButton(VoiceIcons::Close, QStringLiteral("Close"), view);
    close->setObjectName(QStringLiteral("teleprompterClose"));
    connect(close, &QToolButton::clicked, this, [this] { closeWithoutResult(); });
    auto* title = new QLabel(QStringLiteral("Teleprompter"), view);
    QFont tf = title->font();
    tf.setPixelSize(20);
    tf.setBold(true);
    title->setFont(tf);
    readButton_ = new QPushButton(VoiceIcons::icon(VoiceIcons::Play, kPrompterTeal), QStringLiteral("Read"), view);
    readButton_->setObjectName(QStringLiteral("readButton"));
    readButton_->setStyleSheet(QStringLiteral("QPushButton{color:#26A69A;font-weight:600;background:transparent;border:none}"
                                              "QPushButton:disabled{color:#555555}"));
    connect(readButton_, &QPushButton::clicked, this, [this] { enterReadMode(); });
    top->addWidget(close);
    top->addWidget(title, 1);
    top->addWidget(readButton_);
    col->addLayout(top);
    auto* info = new QLabel(QStringLiteral("Paste your script in any language. Tap Read to enter the prompter."), view);
    info->setStyleSheet(QStringLiteral("color:#B0B0B0"));
    info->setWordWrap(true);
    col->addWidget(info);
    scriptField_ = new QPlainTextEdit(view);
    scriptField_->setObjectName(QStringLiteral("scriptField"));
    scriptField_->setPlaceholderText(QStringLiteral("Paste or type your script here…"));
    QFont sf = scriptField_->font();
    sf.setPixelSize(18);
    scriptField_->setFont(sf);
    scriptField_->setStyleSheet(QStringLiteral("QPlainTextEdit{color:white;background:rgba(255,255,255,18);border:none;"
                                               "border-radius:12px;padding:12px}"));
    // Each edit goes through refresh(), which enables or disables Read and copies the text to the
    // reading view.
    connect(scriptField_, &QPlainTextEdit::textChanged, this, [this] { refresh(); });
    col->addWidget(scriptField_, 1);
    return view;
}

QWidget* TeleprompterSheet::buildReadView()
{
    auto* view = new QWidget(this);
    auto* col = new QVBoxLayout(view);
    col->setContentsMargins(0, 0, 0, 12);
    auto* bar = new QWidget(view);
    bar->setAutoFillBackground(true);
    bar->setStyleSheet(QStringLiteral("background:#151515"));
    auto* row = new QHBoxLayout(bar);
    backButton_ = prompterIconButton(VoiceIcons::Back, QStringLiteral("Edit script"), bar);
    backButton_->setObjectName(QStringLiteral("editScript"));
    connect(backButton_, &QToolButton::clicked, this, [this] { backToEdit(); });
    hideButton_ = prompterIconButton(VoiceIcons::Down, QStringLiteral("Hide script"), bar);
    hideButton_->setObjectName(QStringLiteral("hideScript"));
    connect(hideButton_, &QToolButton::clicked, this, [this] { minimizeToFloating(); });
    auto* smallerButton = prompterIconButton(VoiceIcons::Smaller, QStringLiteral("Smaller"), bar);
    smallerButton->setObjectName(QStringLiteral("smaller"));
    connect(smallerButton, &QToolButton::clicked, this, [this] { smaller(); });
    fontLabel_ = new QLabel(bar);
    fontLabel_->setObjectName(QStringLiteral("fontSize"));
    fontLabel_->setStyleSheet(QStringLiteral("color:white"));
    auto* largerButton = prompterIconButton(VoiceIcons::Larger, QStringLiteral("Larger"), bar);
    largerButton->setObjectName(QStringLiteral("larger"));
    connect(largerButton, &QToolButton::clicked, this, [this] { larger(); });
    // Created blank: text, icon and colours depend on autoScroll_ and are set in refresh().
    autoChip_ = new QPushButton(bar);
    autoChip_->setObjectName(QStringLiteral("autoChip"));
    connect(autoChip_, &QPushButton::clicked, this, [this] { toggleAutoScroll(); });
    auto* topButton = prompterIconButton(VoiceIcons::Top, QStringLiteral("Top"), bar);
    topButton->setObjectName(QStringLiteral("scrollTop"));
    connect(topButton, &QToolButton::clicked, this, [this] { resetScroll(); });
    // The element type is spelled out because the list mixes QToolButton and QLabel pointers, from
    // which no common type can be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{backButton_, hideButton_, smallerButton, fontLabel_, largerButton})
        row->addWidget(w);
    row->addStretch(1);
    row->addWidget(autoChip_);
    row->addWidget(topButton);
    col->addWidget(bar);

    speedRow_ = new QWidget(view);
    auto* speedLine = new QHBoxLayout(speedRow_);
    speedLine->setContentsMargins(16, 0, 16, 0);
    auto* speedIcon = new QLabel(speedRow_);
    speedIcon->setPixmap(VoiceIcons::pixmap(VoiceIcons::Speed, 18, Qt::white));
    speedLine->addWidget(speedIcon);
    speedLine->addWidget(new QLabel(QStringLiteral("Speed"), speedRow_));
    speedSlider_ = new QSlider(Qt::Horizontal, speedRow_);
    speedSlider_->setObjectName(QStringLiteral("speedSlider"));
    // The slider counts steps, not pixels per second: position v stands for kMinSpeed + v *
    // kSpeedStep, and refresh() does the reverse.
    speedSlider_->setRange(0, int((kMaxSpeed - kMinSpeed) / kSpeedStep)); // 22 divisions
    // Writes speed_ directly, and the next scrollStep() picks it up, so dragging takes effect
    // during a running scroll. speedValue_ is created further down, so the slider must not change
    // value before that.
    connect(speedSlider_, &QSlider::valueChanged, this, [this](int v) {
        speed_ = kMinSpeed + v * kSpeedStep;
        speedSlider_->setToolTip(QStringLiteral("%1 px/s").arg(int(speed_)));
        speedValue_->setText(QString::number(int(std::lround(speed_))));
    });
    speedLine->addWidget(speedSlider_, 1);
    speedValue_ = new QLabel(speedRow_);
    speedValue_->setObjectName(QStringLiteral("speedValue"));
    speedLine->addWidget(speedValue_);
    col->addWidget(speedRow_);

    scroller_ = new QScrollArea(view);
    scroller_->setObjectName(QStringLiteral("scriptScroller"));
    // The label takes the width of the viewport, so long lines wrap and the text grows downwards.
    // The vertical bar's maximum is then the overflow height, which scrollStep() uses as the end
    // of the script.
    scroller_->setWidgetResizable(true);
    scroller_->setFrameShape(QFrame::NoFrame);
    scroller_->setStyleSheet(QStringLiteral("QScrollArea{background:black}"));
    scriptText_ = new QLabel(scroller_);
    scriptText_->setObjectName(QStringLiteral("scriptText"));
    scriptText_->setWordWrap(true);
    scriptText_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The room around the script lives in the style sheet: a style sheet on the label
    // replaces margins set on it in code.
    scriptText_->setStyleSheet(QStringLiteral("background:black;color:white;padding:80px 24px 200px 24px"));
    scroller_->setWidget(scriptText_);
    col->addWidget(scroller_, 1);

    timeText_ = new QLabel(view);
    timeText_->setObjectName(QStringLiteral("prompterTime"));
    timeText_->setAlignment(Qt::AlignCenter);
    QFont tf(QStringLiteral("DejaVu Sans Mono"));
    tf.setPixelSize(34);
    tf.setWeight(QFont::Light);
    timeText_->setFont(tf);
    col->addWidget(timeText_);
    recordButton_ = new QPushButton(view);
    recordButton_->setObjectName(QStringLiteral("prompterRecord"));
    recordButton_->setMinimumHeight(48);
    // One button both starts and stops; phase_ is read at the moment of the click. A slot cannot
    // wait for a coroutine, so the task is handed to runReported().
    connect(recordButton_, &QPushButton::clicked, this, [this] {
        if (phase_ == Phase::recording)
            runReported(stopRecording(), this, kPrompterTag);
        else
            runReported(startRecording(), this, kPrompterTag);
    });
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(16, 0, 16, 0);
    buttonRow->addWidget(recordButton_);
    col->addLayout(buttonRow);
    return view;
}

void TeleprompterSheet::refresh()
{
    // A finished page is hidden and about to be deleted, so late callers change nothing.
    if (finished_)
        return;
    readButton_->setEnabled(readEnabled());
    views_->setCurrentIndex(reading_ ? 1 : 0);
    const bool recording = phase_ == Phase::recording;
    // While a take runs the way back to the editor is shut and Hide script appears, matching the
    // guards in backToEdit() and minimizeToFloating().
    backButton_->setEnabled(!recording);
    hideButton_->setVisible(recording);
    fontLabel_->setText(QString::number(int(fontSize_)));
    autoChip_->setText(autoScroll_ ? QStringLiteral("Auto") : QStringLiteral("Manual"));
    autoChip_->setIcon(VoiceIcons::icon(autoScroll_ ? VoiceIcons::Play : VoiceIcons::Hand, autoScroll_ ? Qt::black : Qt::white));
    autoChip_->setStyleSheet(autoScroll_ ? QStringLiteral("QPushButton{background:#26A69A;color:black;border-radius:14px;padding:4px 12px}")
                                         : QStringLiteral("QPushButton{background:#333333;color:white;border-radius:14px;padding:4px 12px}"));
    speedRow_->setVisible(autoScroll_);
    {
        // Without the blocker setValue() would fire valueChanged, whose handler writes speed_ back
        // from the slider. As the handler is muted, the speed label is set by hand below.
        const QSignalBlocker block(speedSlider_);
        speedSlider_->setValue(int(std::lround((speed_ - kMinSpeed) / kSpeedStep)));
    }
    speedValue_->setText(QString::number(int(std::lround(speed_))));
    QFont sf = scriptText_->font();
    sf.setPixelSize(int(fontSize_));
    sf.setWeight(QFont::Medium);
    scriptText_->setFont(sf);
    // The script is shown as HTML for the line height. Escaping must come before the newline
    // replacement, or the inserted <br> would be escaped too: "a<b", newline, "c" becomes
    // "a&lt;b<br>c".
    scriptText_->setText(QStringLiteral("<div style='line-height:155%'>%1</div>")
                             .arg(script().toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"))));
    timeText_->setText(timeLabel());
    timeText_->setStyleSheet(recording ? QStringLiteral("color:#E53935") : QStringLiteral("color:white"));
    // A single & in button text marks a shortcut letter; the doubled one shows as one plain &.
    recordButton_->setText(recording ? QStringLiteral("Stop && Save") : QStringLiteral("Start Recording"));
    recordButton_->setIcon(VoiceIcons::icon(recording ? VoiceIcons::Stop : VoiceIcons::Record, Qt::white));
    recordButton_->setStyleSheet(recording
                                     ? QStringLiteral("QPushButton{background:#424242;color:white;border-radius:10px;font-weight:600}")
                                     // A deep red: white words read 4.2:1 on the brighter one.
                                     : QStringLiteral("QPushButton{background:#C62828;color:white;border-radius:10px;font-weight:600}"));
}

// ---- state --------------------------------------------------------------------------

QString TeleprompterSheet::script() const { return scriptField_->toPlainText(); }
// Changing the text emits textChanged, so refresh() runs without a call here.
void TeleprompterSheet::setScript(const QString& text) { scriptField_->setPlainText(text); }
// A script of only spaces and line breaks counts as empty.
bool TeleprompterSheet::readEnabled() const { return !script().trimmed().isEmpty(); }
bool TeleprompterSheet::autoScrollRunning() const { return scrollTimer_->isActive(); }
QString TeleprompterSheet::timeLabel() const { return RecorderResult::formatElapsed(labelMs_); }
int TeleprompterSheet::scrollPosition() const { return scroller_->verticalScrollBar()->value(); }

void TeleprompterSheet::setSpeed(double pxPerSec)
{
    // Snaps to the nearest step counted from kMinSpeed: a request 2.6 steps above it lands on step
    // 3. The clamp comes afterwards, so requests outside the range end on one of its limits.
    const double stepped = kMinSpeed + std::lround((pxPerSec - kMinSpeed) / kSpeedStep) * kSpeedStep;
    speed_ = std::clamp(stepped, kMinSpeed, kMaxSpeed);
    refresh();
}

void TeleprompterSheet::enterReadMode()
{
    if (!readEnabled())
        return;
    reading_ = true;
    refresh();
    // Runs on the next pass of the event loop, after the view switch in refresh(), so that each
    // reading starts at the top. With this as context the call is dropped if the page is deleted
    // first.
    QTimer::singleShot(0, this, [this] {
        scrollPos_ = 0;
        scroller_->verticalScrollBar()->setValue(0);
    });
}

void TeleprompterSheet::backToEdit()
{
    // Checked here as well as through the disabled button, so a direct call cannot leave the
    // reading view during a take either.
    if (phase_ == Phase::recording)
        return;
    stopAutoScroll();
    reading_ = false;
    refresh();
}

void TeleprompterSheet::smaller()
{
    // At the limit the size stays put, and larger() does the same at kMaxFont.
    fontSize_ = std::max(kMinFont, fontSize_ - kFontStep);
    refresh();
}

void TeleprompterSheet::larger()
{
    fontSize_ = std::min(kMaxFont, fontSize_ + kFontStep);
    refresh();
}

void TeleprompterSheet::toggleAutoScroll()
{
    autoScroll_ = !autoScroll_;
    // Before a take only the choice is stored, and startRecording() acts on it. During a take the
    // scroll timer follows at once.
    if (phase_ == Phase::recording) {
        if (autoScroll_)
            startAutoScroll();
        else
            stopAutoScroll();
    }
    refresh();
}

void TeleprompterSheet::resetScroll()
{
    QScrollBar* bar = scroller_->verticalScrollBar();
    // No start value is set, so the animation begins at the bar's current place. It deletes itself
    // when it stops.
    auto* anim = new QPropertyAnimation(bar, "value", this);
    anim->setDuration(250);
    anim->setEasingCurve(QEasingCurve::OutCubic);
    anim->setEndValue(0);
    // Zeroed again at the end, because scrollStep() may have raised scrollPos_ while the animation
    // was running.
    connect(anim, &QPropertyAnimation::finished, this, [this] { scrollPos_ = 0; });
    anim->start(QAbstractAnimation::DeleteWhenStopped);
    scrollPos_ = 0;
}

void TeleprompterSheet::startAutoScroll()
{
    // Takes over the place the reader has scrolled to. scrollStep() uses the larger of scrollPos_
    // and the bar, so an old, larger scrollPos_ would make the text jump ahead.
    scrollPos_ = scroller_->verticalScrollBar()->value();
    scrollTimer_->start();
}

void TeleprompterSheet::stopAutoScroll() { scrollTimer_->stop(); }

void TeleprompterSheet::scrollStep()
{
    if (finished_)
        return;
    QScrollBar* bar = scroller_->verticalScrollBar();
    // At the end only the timer stops; autoScroll_ stays on, so the chip still shows Auto. A
    // script that fits the view has a maximum of 0 and stops at the first step.
    if (bar->value() >= bar->maximum()) {
        stopAutoScroll();
        return;
    }
    // The bar holds whole pixels, so the fraction is kept in scrollPos_. At 30 px/s a step adds
    // 1.5: the bar goes to 1, 3, 4, where adding to the bar's own value would give 1, 2, 3 and run
    // a third too slow. The max takes up a reader's own scroll ahead.
    scrollPos_ = std::max(scrollPos_, double(bar->value())) + speed_ * 0.05;
    bar->setValue(int(scrollPos_));
}

// ---- recording ----------------------------------------------------------------------

qint64 TeleprompterSheet::stopwatchMs() const
{
    // During a take this is the time since startedAt_ on the replaceable clock; otherwise it is
    // the last value shown.
    return phase_ == Phase::recording ? RecorderSeams::current().nowMs() - startedAt_ : labelMs_;
}

void TeleprompterSheet::tick()
{
    if (finished_)
        return;
    labelMs_ = stopwatchMs();
    // Only the label text is set, so a tick does not rebuild the script and the style sheets as
    // refresh() would.
    timeText_->setText(timeLabel());
}

QCoro::Task<void> TeleprompterSheet::startRecording()
{
    // A second press while a start is under way must not start a second take.
    if (starting_ || phase_ != Phase::idle || finished_)
        co_return;
    // Covers the time in which phase_ is still idle but permission or the recorder is being waited
    // for. Outcomes that leave the page open clear it again, so another try is possible.
    starting_ = true;
    // The page may be deleted during a co_await. After each one self has to be tested before any
    // member is read, finished_ included, which is why it stands first in the conditions.
    QPointer<TeleprompterSheet> self(this);
    try {
        auto permission = VoiceRecorderService::requestPermission();
        const bool granted = co_await permission;
        if (!self || finished_)
            co_return;
        if (!granted) {
            starting_ = false;
            notice(QStringLiteral("Microphone permission denied"));
            co_return;
        }
        const QString path = VoiceRecorderService::generateOutputPath();
        const int bitRate = args_.highQuality ? VoiceRecorderService::kHighBitRate : VoiceRecorderService::kStandardBitRate;
        const int rate = args_.highQuality ? VoiceRecorderService::kHighRate : VoiceRecorderService::kStandardRate;
        auto start = VoiceRecorderService::startRecording(bitRate, args_.device, path, rate, args_.hasNoiseSuppression || args_.hasAgc);
        const auto outcome = co_await start;
        // Tested before the check for a vanished page: the running take was not started here, so
        // this path must not reach the cancel below.
        if (outcome == VoiceRecorderService::StartOutcome::alreadyRecording) {
            if (self && !finished_) {
                starting_ = false;
                notice(QStringLiteral("Already recording"));
            }
            co_return;
        }
        if (!self || finished_) {
            // The page went away while the take was starting: nobody could stop it.
            auto cancel = VoiceRecorderService::cancelRecording();
            co_await cancel;
            co_return;
        }
        if (const auto& hook = EditorGlobals::animationRestartHook())
            hook();
        starting_ = false;
        // Read only after the recorder has started, so the time spent on the permission prompt is
        // not counted.
        startedAt_ = RecorderSeams::current().nowMs();
        labelMs_ = 0;
        tickTimer_->start(RecorderSeams::current().tickMs);
        // Set before refresh(), which reads it to turn the button into Stop and the time red. No
        // wait lies between the timer start and this line, so no tick sees the old phase.
        phase_ = Phase::recording;
        if (autoScroll_)
            startAutoScroll();
        refresh();
    } catch (const NoMicrophoneException&) {
        // The exception may arrive after a wait, so the page can be gone by now. Clearing
        // starting_ lets the user connect a microphone and press again.
        if (self && !finished_) {
            starting_ = false;
            notice(QStringLiteral("Please connect a microphone to start recording"));
        }
    } catch (const std::exception& e) {
        if (self && !finished_) {
            starting_ = false;
            notice(QStringLiteral("Recording could not start: ") + QString::fromUtf8(e.what()));
        }
    }
}

QCoro::Task<void> TeleprompterSheet::stopRecording()
{
    if (phase_ != Phase::recording || finished_)
        co_return;
    // Taken before the wait below, so the time the recorder needs to finish the file is not added
    // to the length.
    const qint64 elapsed = stopwatchMs();
    labelMs_ = elapsed;
    tickTimer_->stop();
    stopAutoScroll();
    // Set before the wait, because phase_ stays at recording: if the page were deleted meanwhile,
    // the destructor would otherwise cancel the take.
    handedOver_ = true; // the take is this page's result now
    QPointer<TeleprompterSheet> self(this);
    auto stop = VoiceRecorderService::stopRecording();
    const std::optional<QString> path = co_await stop;
    if (self && !finished_) {
        // Reuses the review map for its path and elapsedMs; insert() replaces the value of an
        // existing key, so action changes from "review" to "save". The path is a null value when
        // the recorder returned none.
        QVariantMap saved = RecorderResult::review(path, elapsed);
        saved.insert(QStringLiteral("action"), QStringLiteral("save"));
        finish(saved);
    }
}

void TeleprompterSheet::minimizeToFloating()
{
    if (phase_ != Phase::recording)
        return;
    // The take goes on without this page, so the recorder is not stopped and the destructor must
    // not cancel it.
    handedOver_ = true;
    stopAutoScroll();
    tickTimer_->stop();
    // phase_ is still recording, so stopwatchMs() reads the clock itself and not the last tick's
    // value.
    finish(QVariantMap{{QStringLiteral("action"), QStringLiteral("minimize")}, {QStringLiteral("elapsedMs"), stopwatchMs()}});
}

void TeleprompterSheet::backAction()
{
    // Leaving is refused during a take; the user has to stop it or hide the script.
    if (phase_ == Phase::recording) {
        notice(QStringLiteral("Stop recording first"));
        return;
    }
    closeWithoutResult();
}

// The empty result tells the caller of open() that nothing was recorded for it.
void TeleprompterSheet::closeWithoutResult() { finish(std::nullopt); }

void TeleprompterSheet::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        backAction();
        // Marks Escape as handled, so it does not travel on to the parent widget.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TeleprompterSheet::eventFilter(QObject* watched, QEvent* event)
{
    // Only the size is copied here; the event is passed on, so the window still handles its own
    // resize.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void TeleprompterSheet::closeEvent(QCloseEvent* event)
{
    if (phase_ == Phase::recording && !finished_) {
        // Ignoring the event keeps the page open, with the same rule as backAction() for a close
        // that comes from the window system.
        event->ignore();
        notice(QStringLiteral("Stop recording first"));
        return;
    }
    QWidget::closeEvent(event);
    // A close from outside has not gone through finish() yet, and without it open() would keep
    // waiting for closed().
    if (!finished_)
        closeWithoutResult();
}
