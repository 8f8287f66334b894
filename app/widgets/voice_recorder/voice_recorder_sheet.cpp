/*
 * Runs the recorder sheet from choosing a microphone to handing over or reviewing a take. The
 * state lives in members such as phase_, takePath_ and labelMs_; actions change them and then call
 * refresh(), which brings the widgets in line. Slow work runs in coroutines on the sheet, and
 * since it can be closed or deleted while they wait, they test a QPointer and finished_ before
 * touching members again. Every planned ending goes through finish(), which delivers the result
 * once. handedOver_ must be set before finish() when a take is still running, or the destructor
 * cancels that take.
 */
#include "app/widgets/voice_recorder/voice_recorder_sheet.h"

#include "app/services/editor_globals.h"
#include "app/utils/app_dirs.h"
#include "app/utils/app_logger.h"
#include "app/services/ffmpeg_service.h"
#include "app/services/playable_wav.h"
#include "app/services/wav_player.h"
#include "app/services/voice_recorder_service.h"
#include "app/widgets/reported_task.h"
#include "app/widgets/bottom_sheet.h"
#include "app/widgets/notice.h"
#include "app/widgets/spinner.h"
#include "app/widgets/voice_recorder/centred_card_overlay.h"
#include "app/widgets/voice_recorder/recorder_result.h"
#include "app/widgets/voice_recorder/teleprompter_sheet.h"
#include "app/widgets/voice_recorder/voice_icons.h"

#include <qcoro/qcorotask.h>

#include <QComboBox>
#include <QDateTime>
#include <QFrame>
#include <QPainter>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr auto kSheetTag = "VoiceRecorder";
const QColor kSheetRed(0xD3, 0x2F, 0x2F);
const QColor kSheetTeal(0x00, 0x96, 0x88);

// Fills the style template with the two colours. QColor::name() gives plain #rrggbb, so an alpha
// value in either colour would be lost.
QString sheetButtonStyle(const QColor& fill, const QColor& text)
{
    return QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:10px;padding:10px 14px;font-weight:600}"
                          "QPushButton:disabled{background:#9e9e9e;color:#eeeeee}")
        .arg(fill.name(), text.name());
}

// The 16 resting level bars of the sheet (a take runs in the floating bar).
class SheetLevelBars : public QWidget {
public:
    explicit SheetLevelBars(QWidget* parent) : QWidget(parent) { setFixedHeight(40); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const int n = 16;
        const double barW = 4, gap = 4;
        // 16 bars and 15 gaps of 4 make 124. In a widget 480 wide the first bar starts at 178 and
        // the last ends at 302.
        const double total = n * barW + (n - 1) * gap;
        double x = (width() - total) / 2;
        for (int i = 0; i < n; ++i, x += barW + gap) {
            const double h = 6;
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(kSheetRed.red(), kSheetRed.green(), kSheetRed.blue(), 90));
            p.drawRoundedRect(QRectF(x, (height() - h) / 2, barW, h), 2, 2);
        }
    }
};
} // namespace

VoiceRecorderSheet::VoiceRecorderSheet(bool inDialog, std::optional<QString> takePath, qint64 elapsedMs, QWidget* parent)
    : QWidget(parent), inDialog_(inDialog)
{
    setObjectName(QStringLiteral("voiceRecorderSheet"));
    // This comes before build(), whose closing refresh() already reads the phase and the time
    // label. An empty path counts as no take, and the sheet then starts idle.
    if (takePath && !takePath->isEmpty()) {
        phase_ = Phase::recorded;
        takePath_ = takePath;
        if (elapsedMs > 0)
            labelMs_ = elapsedMs;
    }
    build();
    loadCapabilities();
    // The listing arrives later through the coroutine; until then devices_ is empty and the
    // microphone row stays hidden.
    runReported(loadInputDevices(), nullptr, kSheetTag);
}

// Defined here, where WavPlayer is a complete type, because the unique_ptr member needs that to
// delete it.
VoiceRecorderSheet::~VoiceRecorderSheet()
{
    // Set first, so that nothing run during teardown can deliver a result or repaint the widgets.
    finished_ = true;
    releasePlayer();
    // A take this sheet started but never handed over has no owner left.
    if (!handedOver_ && VoiceRecorderService::isRecording())
        runReported(VoiceRecorderService::cancelRecording(), nullptr, kSheetTag);
}

// Builds the host and the sheet inside it, waits until the host has run, then returns what the
// sheet left behind. A null context takes the bottom sheet branch.
QCoro::Task<std::optional<QVariantMap>> VoiceRecorderSheet::open(QWidget* context, std::optional<QString> takePath, qint64 elapsedMs)
{
    // Shared between this coroutine and the callback stored in the sheet, so it lives as long as
    // either needs it. It starts as no result, which is also what the caller gets if the host ends
    // without the sheet calling onFinished.
    auto result = std::make_shared<std::optional<QVariantMap>>();
    const bool dialog = context && context->window()->width() >= kDialogFrom;
    if (dialog) {
        auto* host = new CentredCardOverlay(context, QSize(520, 600));
        host->setObjectName(QStringLiteral("voiceRecorderDialog"));
        auto* sheet = new VoiceRecorderSheet(true, takePath, elapsedMs, host->card());
        host->body()->addWidget(sheet);
        // The result is stored before the host is told to finish, since the waiting coroutine
        // reads it once the host is done.
        sheet->onFinished = [result, host](std::optional<QVariantMap> r) {
            *result = std::move(r);
            host->finish(0);
        };
        co_await CentredCardOverlay::run(host);
    } else {
        auto* host = new BottomSheet(context, {0.7, 0.5, 0.95});
        host->setObjectName(QStringLiteral("voiceRecorderBottomSheet"));
        auto* sheet = new VoiceRecorderSheet(false, takePath, elapsedMs, host->card());
        host->body()->addWidget(sheet);
        sheet->onFinished = [result, host](std::optional<QVariantMap> r) {
            *result = std::move(r);
            host->finish(0);
        };
        co_await BottomSheet::run(host);
    }
    auto copy = *result;
    co_return copy;
}

// The label shows a stored length and does not run by itself: labelMs_ is set from the
// constructor, from the teleprompter's result or back to 0 by retake().
QString VoiceRecorderSheet::timeLabel() const { return RecorderResult::formatElapsed(labelMs_); }

QString VoiceRecorderSheet::deviceText(const AudioInputDevice& device)
{
    return device.label.isEmpty() ? QStringLiteral("Device ") + device.id : device.label;
}

// The single exit of the sheet. Later calls return at once, so a second click or a late coroutine
// cannot deliver another result.
void VoiceRecorderSheet::finish(std::optional<QVariantMap> result)
{
    if (finished_)
        return;
    // Raised before the callback runs, so a call that comes back into finish() from there is
    // ignored.
    finished_ = true;
    releasePlayer();
    if (onFinished)
        onFinished(std::move(result));
    // Emitted after onFinished, so the callback must not delete the sheet directly.
    emit closed();
}

void VoiceRecorderSheet::dismiss() { finish(std::nullopt); }

// Messages from coroutines that end after the sheet has closed are dropped.
void VoiceRecorderSheet::notice(const QString& text, int ms)
{
    if (!finished_)
        Notice::show(this, text, ms);
}

// ---- building ---------------------------------------------------------------------

void VoiceRecorderSheet::build()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, inDialog_ ? 18 : 4, 20, 18);
    column->setSpacing(14);
    column->addWidget(buildHeader());
    column->addWidget(buildAmplitudeBars());
    timeLabel_ = new QLabel(this);
    timeLabel_->setObjectName(QStringLiteral("recorderTime"));
    timeLabel_->setAlignment(Qt::AlignCenter);
    QFont tf(QStringLiteral("DejaVu Sans Mono"));
    tf.setPixelSize(40);
    tf.setWeight(QFont::Light);
    timeLabel_->setFont(tf);
    column->addWidget(timeLabel_);
    column->addWidget(buildAudioSettings());
    column->addStretch(1);
    column->addWidget(buildActionButtons());
    // Must stay last: refresh() uses widgets that the builders above create.
    refresh();
}

QWidget* VoiceRecorderSheet::buildHeader()
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel(header);
    icon->setPixmap(VoiceIcons::pixmap(VoiceIcons::Mic, 22, kSheetRed));
    auto* title = new QLabel(QStringLiteral("Record Voice Over"), header);
    QFont f = title->font();
    f.setPixelSize(18);
    f.setBold(true);
    title->setFont(f);
    scriptButton_ = new QPushButton(VoiceIcons::icon(VoiceIcons::Script, kSheetTeal), QStringLiteral("Script"), header);
    scriptButton_->setObjectName(QStringLiteral("scriptButton"));
    scriptButton_->setFlat(true);
    connect(scriptButton_, &QPushButton::clicked, this, [this] { runReported(openTeleprompter(), this, kSheetTag); });
    auto* close = new QToolButton(header);
    close->setObjectName(QStringLiteral("recorderClose"));
    close->setIcon(VoiceIcons::icon(VoiceIcons::Close, palette().color(QPalette::WindowText)));
    close->setToolTip(QStringLiteral("Close"));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, [this] { dismiss(); });
    row->addWidget(icon);
    row->addWidget(title, 1);
    row->addWidget(scriptButton_);
    row->addWidget(close);
    return header;
}

QWidget* VoiceRecorderSheet::buildAmplitudeBars() { return new SheetLevelBars(this); }

QWidget* VoiceRecorderSheet::buildAudioSettings()
{
    settingsBox_ = new QFrame(this);
    settingsBox_->setObjectName(QStringLiteral("audioSettings"));
    settingsBox_->setStyleSheet(QStringLiteral("#audioSettings{border:1px solid palette(mid);border-radius:12px}"));
    auto* col = new QVBoxLayout(settingsBox_);
    col->setContentsMargins(14, 12, 14, 12);
    auto* title = new QLabel(QStringLiteral("Audio Settings"), settingsBox_);
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    col->addWidget(title);
    micRow_ = new QWidget(settingsBox_);
    auto* micLine = new QHBoxLayout(micRow_);
    micLine->setContentsMargins(0, 0, 0, 0);
    micLine->addWidget(new QLabel(QStringLiteral("Microphone:"), micRow_));
    micChoice_ = new QComboBox(micRow_);
    micChoice_->setObjectName(QStringLiteral("microphoneChoice"));
    // The activated signal comes from a choice by the user, not from setCurrentIndex() or clear(),
    // so the rebuild in refresh() does not call back into here. The rows follow the order of
    // devices_, which lets the index serve for both.
    connect(micChoice_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < int(devices_.size()))
            selectDevice(devices_[size_t(index)].id);
    });
    micLine->addWidget(micChoice_, 1);
    col->addWidget(micRow_);
    auto* qualityLine = new QHBoxLayout;
    qualityLine->addWidget(new QLabel(QStringLiteral("Quality:"), settingsBox_));
    standardButton_ = new QPushButton(QStringLiteral("Standard"), settingsBox_);
    highButton_ = new QPushButton(QStringLiteral("High"), settingsBox_);
    standardButton_->setObjectName(QStringLiteral("qualityStandard"));
    highButton_->setObjectName(QStringLiteral("qualityHigh"));
    // The chosen quality is filled, the other outlined: the two must not look alike.
    const QString choiceStyle = QStringLiteral(
        "QPushButton { border: 1px solid palette(mid); border-radius: 8px; padding: 5px 14px; background: transparent;"
        " color: palette(window-text); }"
        "QPushButton:checked { border-color: %1; background: %1; color: white; font-weight: 600; }")
                                    .arg(kSheetTeal.name());
    // The buttons are checkable but not in an exclusive group. Clicking "High" while it is already
    // chosen first unchecks it; setHighQuality() then calls refresh(), which checks it again from
    // highQuality_.
    for (QPushButton* b : {standardButton_, highButton_}) {
        b->setCheckable(true);
        b->setStyleSheet(choiceStyle);
        qualityLine->addWidget(b);
    }
    connect(standardButton_, &QPushButton::clicked, this, [this] { setHighQuality(false); });
    connect(highButton_, &QPushButton::clicked, this, [this] { setHighQuality(true); });
    qualityLine->addStretch(1);
    col->addLayout(qualityLine);
    qualityCaption_ = new QLabel(settingsBox_);
    qualityCaption_->setObjectName(QStringLiteral("qualityCaption"));
    col->addWidget(qualityCaption_);
    return settingsBox_;
}

QWidget* VoiceRecorderSheet::buildActionButtons()
{
    auto* box = new QWidget(this);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    idleButtons_ = new QPushButton(VoiceIcons::icon(VoiceIcons::Record, Qt::white), QStringLiteral("Start Recording"), box);
    idleButtons_->setObjectName(QStringLiteral("startRecording"));
    idleButtons_->setStyleSheet(sheetButtonStyle(kSheetRed, Qt::white));
    // The member is kept as a plain QWidget, as refresh() just shows or hides it, so the cast is
    // needed to reach the clicked signal.
    connect(static_cast<QPushButton*>(idleButtons_), &QPushButton::clicked, this,
            [this] { runReported(startRecording(), this, kSheetTag); });
    col->addWidget(idleButtons_);

    recordedButtons_ = new QWidget(box);
    auto* recCol = new QVBoxLayout(recordedButtons_);
    recCol->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    playButton_ = new QPushButton(QStringLiteral("Play"), recordedButtons_);
    playButton_->setObjectName(QStringLiteral("playTake"));
    auto* retakeButton = new QPushButton(VoiceIcons::icon(VoiceIcons::Refresh, kSheetRed), QStringLiteral("Retake"), recordedButtons_);
    retakeButton->setObjectName(QStringLiteral("retake"));
    auto* useButton = new QPushButton(QStringLiteral("Use"), recordedButtons_);
    useButton->setObjectName(QStringLiteral("useTake"));
    useButton->setStyleSheet(sheetButtonStyle(kSheetTeal, Qt::white));
    connect(playButton_, &QPushButton::clicked, this, [this] { runReported(togglePlayback(), this, kSheetTag); });
    connect(retakeButton, &QPushButton::clicked, this, [this] { retake(); });
    connect(useButton, &QPushButton::clicked, this, [this] { useRecording(); });
    for (QPushButton* b : {playButton_, retakeButton, useButton}) {
        b->setMinimumHeight(40);
        row->addWidget(b, 1);
    }
    recCol->addLayout(row);
    enhanceButton_ = new QPushButton(VoiceIcons::icon(VoiceIcons::Sparkles, kSheetTeal), QStringLiteral("Enhance Audio"), recordedButtons_);
    enhanceButton_->setObjectName(QStringLiteral("enhanceAudio"));
    enhanceButton_->setMinimumHeight(40);
    // The layout sits inside the button itself: the spinner stays at the left edge and the stretch
    // takes the rest, over the button's own text.
    auto* spinRow = new QHBoxLayout(enhanceButton_);
    spinRow->setContentsMargins(12, 0, 12, 0);
    enhanceSpinner_ = new Spinner(16, 2, enhanceButton_);
    enhanceSpinner_->setColour(kSheetTeal);
    spinRow->addWidget(enhanceSpinner_);
    spinRow->addStretch(1);
    connect(enhanceButton_, &QPushButton::clicked, this, [this] { runReported(enhanceAudio(), this, kSheetTag); });
    recCol->addWidget(enhanceButton_);
    col->addWidget(recordedButtons_);
    return box;
}

// Derives the widgets from the members and changes no state, so it can be called after any change.
// It does nothing once the sheet is finished.
void VoiceRecorderSheet::refresh()
{
    if (finished_)
        return;
    timeLabel_->setText(timeLabel());
    const bool idle = phase_ == Phase::idle;
    scriptButton_->setVisible(idle);
    idleButtons_->setVisible(idle);
    // Both button groups are hidden in any phase other than idle and recorded.
    recordedButtons_->setVisible(phase_ == Phase::recorded);
    micRow_->setVisible(!devices_.empty());
    // The list is rebuilt on each call, which loses the shown choice; it is restored below from
    // selected_ by device id.
    micChoice_->clear();
    for (const AudioInputDevice& d : devices_)
        micChoice_->addItem(deviceText(d), d.id);
    if (selected_)
        micChoice_->setCurrentIndex(micChoice_->findData(selected_->id));
    standardButton_->setChecked(!highQuality_);
    highButton_->setChecked(highQuality_);
    qualityCaption_->setText(highQuality_ ? QStringLiteral("48 kHz / 192 kbps") : QStringLiteral("44.1 kHz / 128 kbps"));
    playButton_->setText(playing_ ? QStringLiteral("Stop") : QStringLiteral("Play"));
    playButton_->setIcon(VoiceIcons::icon(playing_ ? VoiceIcons::Stop : VoiceIcons::Play, kSheetTeal));
    // The device never reports noise suppression here, so the cleanup is always offered.
    enhanceButton_->setVisible(!hasNoiseSuppression_);
    enhanceButton_->setEnabled(!enhancing_);
    enhanceButton_->setText(enhancing_ ? QStringLiteral("Enhancing...") : QStringLiteral("Enhance Audio"));
    enhanceSpinner_->setVisible(enhancing_);
}

// The choice sets the sample rate and bit rate of the next take and also the bit rate of an
// enhanced copy.
void VoiceRecorderSheet::setHighQuality(bool high)
{
    highQuality_ = high;
    refresh();
}

// An unknown id leaves the earlier choice in place, and refresh() puts the drop-down back on it.
void VoiceRecorderSheet::selectDevice(const QString& id)
{
    for (const AudioInputDevice& d : devices_)
        if (d.id == id) {
            selected_ = d;
            break;
        }
    refresh();
}

// ---- devices ------------------------------------------------------------------------

void VoiceRecorderSheet::loadCapabilities()
{
    const RecorderCapabilities caps = VoiceRecorderService::getDeviceCapabilities();
    hasNoiseSuppression_ = caps.noiseSuppression;
    hasAgc_ = caps.agc;
}

QCoro::Task<void> VoiceRecorderSheet::loadInputDevices()
{
    QPointer<VoiceRecorderSheet> self(this);
    auto listing = VoiceRecorderService::listInputDevices();
    std::vector<AudioInputDevice> devices = co_await listing;
    // self is tested first because finished_ is a member and cannot be read once the sheet is
    // gone. With an empty list selected_ stays unset, and a take is started without a named
    // device.
    if (!self || finished_ || devices.empty())
        co_return;
    devices_ = std::move(devices);
    // The first listed device is the preselected one.
    selected_ = devices_.front();
    refresh();
}

// ---- starting -----------------------------------------------------------------------

QVariantMap VoiceRecorderSheet::minimizeResult(qint64 elapsedMs) const
{
    RecorderResult::BarArgs args;
    args.elapsedMs = elapsedMs;
    args.highQuality = highQuality_;
    args.noiseReductionEnabled = noiseReductionWanted_;
    args.agcEnabled = agcWanted_;
    args.hasNoiseSuppression = hasNoiseSuppression_;
    args.hasAgc = hasAgc_;
    if (selected_)
        args.deviceId = selected_->id;
    return args.toMinimizeRecording();
}

// Asks for permission, starts the take, then closes the sheet with a minimize result so that the
// take runs on elsewhere. phase_ stays idle throughout, which is why starting_ has to block a
// second start.
QCoro::Task<void> VoiceRecorderSheet::startRecording()
{
    if (starting_ || phase_ != Phase::idle || finished_)
        co_return;
    // Raised before the first wait. Each path that leaves the sheet open lowers it again, or the
    // button would stay dead; after success the sheet closes, so it is not lowered there.
    starting_ = true;
    QPointer<VoiceRecorderSheet> self(this);
    auto permission = VoiceRecorderService::requestPermission();
    const bool granted = co_await permission;
    if (!self || finished_) {
        co_return;
    }
    if (!granted) {
        starting_ = false;
        notice(QStringLiteral("Microphone permission denied"), 4000);
        co_return;
    }
    const QString path = VoiceRecorderService::generateOutputPath();
    const int rate = highQuality_ ? VoiceRecorderService::kHighRate : VoiceRecorderService::kStandardRate;
    const int bitRate = highQuality_ ? VoiceRecorderService::kHighBitRate : VoiceRecorderService::kStandardBitRate;
    VoiceRecorderService::StartOutcome outcome;
    try {
        auto start = VoiceRecorderService::startRecording(bitRate, selected_, path, rate, voiceProcessing());
        outcome = co_await start;
    } catch (const NoMicrophoneException&) {
        // The sheet may have been deleted during the wait, so even resetting the flag needs the
        // check.
        if (self) {
            starting_ = false;
            notice(QStringLiteral("Please connect a microphone to start recording"), 4000);
        }
        co_return;
    } catch (...) {
        if (self)
            starting_ = false;
        throw; // the general error handler shows it; the sheet stays idle
    }
    // No take was started by this call, so the running one is left alone and not cancelled.
    if (outcome == VoiceRecorderService::StartOutcome::alreadyRecording) {
        if (self) {
            starting_ = false;
            notice(QStringLiteral("Already recording"), 4000);
        }
        co_return;
    }
    if (const auto& hook = EditorGlobals::animationRestartHook())
        hook();
    if (!self || finished_) {
        // Nobody is left to hand the take to.
        auto cancel = VoiceRecorderService::cancelRecording();
        co_await cancel;
        co_return;
    }
    // Before finish(), because the sheet may be destroyed as a result and its destructor cancels a
    // running take that is not marked as handed over.
    handedOver_ = true;
    finish(minimizeResult(0));
}

// Opens the prompter with the current device and quality and waits for it. The sheet stays open
// underneath, so its outcome can either close the sheet or turn it to review.
QCoro::Task<void> VoiceRecorderSheet::openTeleprompter()
{
    if (phase_ != Phase::idle || finished_)
        co_return;
    QPointer<VoiceRecorderSheet> self(this);
    TeleprompterSheet::Args args;
    args.highQuality = highQuality_;
    args.noiseReductionWanted = true;
    args.agcWanted = true;
    args.hasNoiseSuppression = hasNoiseSuppression_;
    args.hasAgc = hasAgc_;
    args.device = selected_;
    auto shown = TeleprompterSheet::open(this, args);
    std::optional<QVariantMap> result = co_await shown;
    if (!self)
        co_return;
    auto handle = handleTeleprompterResult(std::move(result));
    co_await handle;
}

// No result changes nothing, "minimize" closes this sheet too, and a result with a path makes that
// file the take to review.
QCoro::Task<void> VoiceRecorderSheet::handleTeleprompterResult(std::optional<QVariantMap> result)
{
    if (!result || finished_)
        co_return;
    if (RecorderResult::actionOf(*result) == QLatin1String("minimize")) {
        // The teleprompter's running take goes on in the floating bar.
        handedOver_ = true;
        finish(minimizeResult(RecorderResult::elapsedOf(*result)));
        co_return;
    }
    const std::optional<QString> path = RecorderResult::pathOf(*result);
    if (!path)
        co_return;
    takePath_ = path;
    phase_ = Phase::recorded;
    const qint64 elapsed = RecorderResult::elapsedOf(*result);
    // A missing length leaves the label as it was instead of showing zero.
    if (elapsed > 0)
        labelMs_ = elapsed;
    refresh();
}

// ---- review -------------------------------------------------------------------------

void VoiceRecorderSheet::releasePlayer()
{
    if (player_) {
        player_->stop();
        player_.reset();
    }
    playing_ = false;
}

// A press has three cases: a playing take is paused, a loaded but silent one is played again, and
// without a player the take is decoded and loaded first. The player is kept between presses, so
// the decoding is done once per take.
QCoro::Task<void> VoiceRecorderSheet::togglePlayback()
{
    if (!takePath_ || finished_)
        co_return;
    if (player_ && player_->isPlaying()) {
        player_->pause();
        playing_ = false;
        refresh();
        co_return;
    }
    if (player_) {
        player_->play();
        playing_ = true;
        refresh();
        co_return;
    }
    // The take plays from memory, through the WAV copy decoded for it: a media pipeline's
    // loading can deadlock on the UI thread.
    QPointer<VoiceRecorderSheet> self(this);
    // Copied before the wait, because takePath_ may point to another file or to none when decoding
    // ends.
    const QString take = *takePath_;
    auto decoding = PlayableWav::of(take);
    const std::optional<QString> wav = co_await decoding;
    // Gives up if the sheet closed, if another press has loaded a player meanwhile, or if the take
    // was discarded or replaced, so that no stale audio starts.
    if (!self || finished_ || player_ || takePath_ != take)
        co_return;
    auto loaded = std::make_unique<WavPlayer>();
    // The player is still local here; a failed load leaves player_ empty and the next press tries
    // again.
    if (!wav || !loaded->load(*wav)) {
        notice(QStringLiteral("Cannot play recording"), 1000);
        co_return;
    }
    player_ = std::move(loaded);
    WavPlayer* player = player_.get();
    connect(player, &WavPlayer::completed, this, [this, player] {
        // The captured pointer serves as an identity check: a completion from a player that has
        // since been replaced must not clear the state of the current one.
        if (player_.get() == player && playing_) {
            playing_ = false;
            refresh();
        }
    });
    player->play();
    playing_ = true;
    refresh();
}

void VoiceRecorderSheet::retake()
{
    // The player lets go of the take before its file is deleted.
    releasePlayer();
    if (takePath_ && QFile::exists(*takePath_))
        QFile::remove(*takePath_);
    takePath_.reset();
    levels_.fill(0);
    labelMs_ = 0;
    phase_ = Phase::idle;
    refresh();
}

// Closes the sheet with the path of the take. The file is not deleted here, since the receiver of
// the result needs it.
void VoiceRecorderSheet::useRecording()
{
    if (!takePath_)
        return;
    releasePlayer();
    finish(RecorderResult::use(*takePath_));
}

// Runs FFmpeg on the take and swaps the cleaned copy in only when it is complete. On failure the
// old take stays in use.
QCoro::Task<void> VoiceRecorderSheet::enhanceAudio()
{
    if (!takePath_ || enhancing_ || finished_)
        co_return;
    enhancing_ = true;
    refresh();
    QPointer<VoiceRecorderSheet> self(this);
    const QString take = *takePath_;
    // The time in the name keeps the output apart from the input, even when the take is itself an
    // earlier enhanced copy.
    const QString output = AppDirs::files() + QStringLiteral("/vo_enhanced_%1.m4a").arg(QDateTime::currentMSecsSinceEpoch());
    // Written under a temporary name, so a failed run never leaves a file that looks done.
    const QString part = output + QStringLiteral(".part");
    // The filters cut below 80 Hz and above 8000 Hz, then reduce noise with a floor of -25 dB. The
    // format is named with -f because FFmpeg cannot derive it from the ".part" ending.
    const QStringList args{QStringLiteral("-y"), QStringLiteral("-i"), take, QStringLiteral("-vn"), QStringLiteral("-af"),
                           QStringLiteral("highpass=f=80,lowpass=f=8000,afftdn=nf=-25"), QStringLiteral("-c:a"),
                           QStringLiteral("aac"), QStringLiteral("-b:a"), highQuality_ ? QStringLiteral("192k") : QStringLiteral("128k"),
                           QStringLiteral("-f"), QStringLiteral("ipod"), part};
    bool ok = false;
    try {
        auto run = FFmpegService::run(args);
        const FFmpegService::RunResult r = co_await run;
        // QFile::rename() does not overwrite, so an existing target is removed first; the comma
        // drops the result of that removal, as a missing target is fine. The steps run left to
        // right and stop at the first failure.
        ok = r.ok && QFile::exists(part) && (QFile::remove(output), QFile::rename(part, output));
    } catch (const std::exception& e) {
        AppLogger::error(kSheetTag, QStringLiteral("[VoiceRecorder] enhance: ") + QString::fromUtf8(e.what()));
    }
    // After a successful rename there is nothing under this name; after a failure it clears away
    // the partial file.
    QFile::remove(part);
    if (!self || finished_) {
        QFile::remove(output); // nobody is left to use the copy
        co_return;
    }
    if (ok) {
        // The player still holds the old take, so it is dropped, and the next Play decodes the new
        // file. The old file is deleted only now that its replacement is in place.
        releasePlayer();
        if (QFile::exists(take))
            QFile::remove(take);
        takePath_ = output;
        notice(QStringLiteral("Audio enhanced"), 1000);
    } else {
        notice(QStringLiteral("Enhancement failed"), 1000);
    }
    enhancing_ = false;
    refresh();
}
