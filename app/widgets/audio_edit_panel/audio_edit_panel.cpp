/*
 * Shows and edits one audio track of a project step, either background music or voice-over, and
 * writes the user's choices straight into that step. The state lives in the step and in a few
 * members, and rebuild() draws a new view from it, with source buttons when no file is set and
 * file controls otherwise. Pickers, speech screens and the editor are reached through replaceable
 * functions in AudioPanelSeams and awaited; their results come together in takeNewFile(), which
 * stores the path, redraws, measures the length and reports the change. Since the panel can be
 * closed or destroyed during a wait, the coroutines check for that before they touch it again.
 */
#include "app/widgets/audio_edit_panel/audio_edit_panel.h"
#include "app/widgets/saved_parts_sheet.h"

#include "app/config/app_theme.h"
#include "app/models/project_model.h"
#include "app/models/step_data.h"
#include "app/models/video_file_item.h"
#include "app/services/editor_globals.h"
#include "app/services/media_service.h"
#include "app/services/saved_parts_store.h"
#include "app/services/wav_player.h"
#include "app/widgets/reported_task.h"
#include "app/widgets/ad_banner_widget.h"
#include "app/widgets/audio_edit_panel/audio_panel_seams.h"
#include "app/widgets/audio_editor_sheet/audio_editor_sheet.h"
#include "app/widgets/bottom_sheet.h"
#include "app/widgets/notice.h"
#include "app/widgets/unified_picker_sheet.h"
#include "app/widgets/voice_recorder/floating_recorder_bar.h"
#include "app/widgets/voice_recorder/recorder_result.h"
#include "app/widgets/themed_style.h"
#include "app/widgets/voice_recorder/voice_icons.h"
#include "app/widgets/voice_recorder/voice_recorder_sheet.h"

#include <qcoro/qcorotask.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace {
constexpr auto kPanelTag = "AudioPanel";
// How much of the track's colour tints the header.
constexpr double kAudioHeaderTint = 36.0 / 255.0;

// A wrapping row: lays its children left to right and starts a new line when full.
class ChipFlow : public QWidget {
public:
    explicit ChipFlow(QWidget* parent, bool centred = false) : QWidget(parent), centred_(centred) {}
    // Chips arrive without a parent, so the row adopts them here. updateGeometry() makes the
    // surrounding layout ask for the height again.
    void add(QWidget* w)
    {
        w->setParent(this);
        items_.push_back(w);
        updateGeometry();
    }
    // Tells the surrounding layout that the height depends on the width, so it asks
    // heightForWidth() instead of relying on the hint alone.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return arrange(w, false); }
    // Takes 300 pixels as a typical width, since a hint has to be given before the real width is
    // known.
    QSize sizeHint() const override { return {300, heightForWidth(300)}; }

protected:
    void resizeEvent(QResizeEvent*) override { arrange(width(), true); }

private:
    // Measures and places with the same code, so the height promised to the layout matches the
    // placement; children move only when apply is set. With width 300 and three 120 x 30 chips,
    // two fit (120 + 8 + 120 = 248) and the third wraps, which gives 30 + 8 + 30 = 68. Centred,
    // the first line starts at x = 26.
    int arrange(int width, bool apply) const
    {
        const int gap = 8;
        int y = 0, lineH = 0;
        std::vector<std::pair<QWidget*, QSize>> line;
        auto flush = [&](int usedW) {
            int x = centred_ ? std::max(0, (width - usedW) / 2) : 0;
            for (auto& [w, s] : line) {
                if (apply)
                    w->setGeometry(x, y, s.width(), s.height());
                x += s.width() + gap;
            }
            y += lineH + gap;
            line.clear();
            lineH = 0;
        };
        int used = 0;
        for (QWidget* w : items_) {
            const QSize s = w->sizeHint();
            // The check for an empty line lets a chip wider than the whole row have a line to
            // itself instead of wrapping without end.
            if (!line.empty() && used + s.width() > width) {
                // used already includes the gap after the last chip, which must not count when the
                // line is centred.
                flush(used - gap);
                used = 0;
            }
            line.emplace_back(w, s);
            used += s.width() + gap;
            lineH = std::max(lineH, s.height());
        }
        if (!line.empty())
            flush(used - gap);
        // Takes off the gap added after the last line. With no chips y is 0, and the result is
        // held at 0 instead of -8.
        return std::max(0, y - gap);
    }
    std::vector<QWidget*> items_;
    bool centred_;
};

// The standard wiring of the panel to the screens it opens. An empty optional means that nothing
// was chosen, and the panel then leaves the track as it is.
AudioPanelSeams defaultAudioPanelSeams()
{
    AudioPanelSeams s;
    s.pickAudio = [](QWidget* context) -> QCoro::Task<std::optional<QString>> {
        // The picker reports through a callback, so the result sits in shared storage that both
        // the callback and this coroutine hold. It stays empty if the picker closes without a
        // choice.
        auto chosen = std::make_shared<std::optional<QString>>();
        auto open = UnifiedPickerSheet::open(context, PickerMode::audioOnly, false, {}, [chosen](QString p) { *chosen = p; });
        co_await open;
        auto copy = *chosen;
        co_return copy;
    };
    s.pickVideo = [](QWidget* context) -> QCoro::Task<std::optional<QString>> {
        auto chosen = std::make_shared<std::optional<QString>>();
        auto open = UnifiedPickerSheet::open(context, PickerMode::videoOnly, false, [chosen](std::vector<VideoFileItem> items) {
            // Only the first clip counts, because a track holds one file; an empty path is treated
            // as no choice.
            if (!items.empty() && !items.front().path.isEmpty())
                *chosen = items.front().path;
        });
        co_await open;
        auto copy = *chosen;
        co_return copy;
    };
    s.hasSavedParts = [] {
        const ProjectModel* project = SavedPartsStore::instance().project();
        // With no project in the store there is nothing to offer, and the Saved Part button stays
        // away.
        return project && !project->savedParts.empty();
    };
    s.pickSavedPart = [](QWidget* context) -> QCoro::Task<std::optional<SavedVideoPart>> {
        auto pick = SavedPartsSheet::pick(context);
        co_return co_await pick;
    };
    // The cloud voice page lives above the widgets: the application installs it.
    s.openCloudTts = [](QWidget*, CloudTtsProvider) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    // Yields no file until another function is installed in its place.
    s.openSystemTts = [](QWidget*) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    s.openAudioEditor = [](QWidget* context, QString path, QColor accent, QString title) {
        return AudioEditorSheet::open(context, path, accent, title);
    };
    s.mediaDurationSec = [](QString path) { return MediaService::getMediaDurationSec(path); };
    return s;
}
} // namespace

AudioPanelSeams& AudioPanelSeams::current()
{
    // Created on first use and handed out by reference, so assigning to a member replaces that
    // screen for every panel from then on.
    static AudioPanelSeams seams = defaultAudioPanelSeams();
    return seams;
}

// Puts back the whole default set, which also drops functions the application installed, such as
// the cloud voice page.
void AudioPanelSeams::reset() { current() = defaultAudioPanelSeams(); }

// ---- frame --------------------------------------------------------------------------

AudioEditPanel::AudioEditPanel(Config config, QWidget* parent) : QWidget(parent), config_(std::move(config))
{
    setObjectName(QStringLiteral("audioEditPanel"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    column_->addWidget(buildHeader());
    // Draws the view at once from what the step already holds; the tasks started below fill in the
    // rest later.
    rebuild();
    // The accent is chosen for the theme: a switch draws the header and the view again.
    // A hidden panel waits for the editor's next configuration: the step it was last
    // given may be gone by then (the editor keeps the panel to hand it the next one).
    ThemedStyle::follow(this, [this, first = true]() mutable {
        // The first call is skipped because the constructor has just drawn both parts.
        // std::exchange clears the flag in the same step, which is why the lambda is mutable.
        if (std::exchange(first, false) || closed_)
            return;
        if (!isVisible()) {
            // Remembered for setConfig(), which then replaces the header even if the track is the
            // same.
            themeStale_ = true;
            return;
        }
        delete column_->takeAt(0)->widget();
        // The header has to stay at index 0, where the next replacement looks for it; rebuild()
        // appends the view below.
        column_->insertWidget(0, buildHeader());
        rebuild();
    });
    runReported(probeAudioDuration(), nullptr, kPanelTag);
    runReported(loadQuickFiles(), nullptr, kPanelTag);
    runReported(checkIfSaved(), nullptr, kPanelTag);
}

AudioEditPanel::~AudioEditPanel()
{
    // Set first, so that rebuild(), notice() and takeNewFile() do nothing if they are reached
    // during teardown.
    closed_ = true;
    // The editor closed (after asking): a take still running in its bar goes with it.
    if (QWidget* w = window(); w && w != this)
        for (FloatingRecorderBar* bar : w->findChildren<FloatingRecorderBar*>(Qt::FindDirectChildrenOnly))
            bar->deleteLater();
    releasePlayer();
    removeBoostCopies();
}

void AudioEditPanel::setConfig(Config config)
{
    // Compared before the old configuration is overwritten. The header depends on the track and
    // the theme, so moving to another step of the same track keeps it.
    const bool trackChanged = config.track != config_.track;
    config_ = std::move(config);
    if (trackChanged || std::exchange(themeStale_, false)) {
        delete column_->takeAt(0)->widget();
        column_->insertWidget(0, buildHeader());
    }
    // The view is drawn again in any case, because the new step may hold another file or none.
    rebuild();
    runReported(probeAudioDuration(), nullptr, kPanelTag);
    runReported(checkIfSaved(), nullptr, kPanelTag);
}

// Any track name other than "bg" is handled as voice-over. The accessors below use this to pick
// between the step's two sets of fields.
bool AudioEditPanel::isBg() const { return config_.track == QLatin1String("bg"); }

// Empty both when no step is set and when the step has no file for this track; rebuild() shows the
// source buttons in either case.
std::optional<QString> AudioEditPanel::filePath() const
{
    if (!config_.step)
        return std::nullopt;
    return isBg() ? config_.step->bgMusicPath : config_.step->voiceOverPath;
}

std::optional<AudioSplitData> AudioEditPanel::splitData() const
{
    if (!config_.step)
        return std::nullopt;
    return isBg() ? config_.step->bgSplitData : config_.step->voSplitData;
}

double AudioEditPanel::currentVolume() const
{
    // Without a step the volume reads as 1.0, the neutral factor.
    if (!config_.step)
        return 1.0;
    return isBg() ? config_.step->bgMusicVolume : config_.step->voiceOverVolume;
}

QString AudioEditPanel::title() const { return isBg() ? QStringLiteral("Background Music") : QStringLiteral("Voice Over"); }
QColor AudioEditPanel::accentColor() const
{
    // The track's colour as the theme in force shows it, and dark or light enough to be
    // read on the theme's ground as text.
    const QColor base = isBg() ? QColor(0xFB, 0x8C, 0x00) : QColor(0x00, 0x96, 0x88);
    return AppTheme::readableOn(AppTheme::ink(base), AppTheme::textGround(AppTheme::current().colors), 4.5);
}

// Also clears the kept range, since its seconds refer to the old file. A range for the new file
// must therefore be set after this call, as takeNewFile() does.
void AudioEditPanel::setFilePath(std::optional<QString> path)
{
    if (!config_.step)
        return;
    (isBg() ? config_.step->bgMusicPath : config_.step->voiceOverPath) = std::move(path);
    (isBg() ? config_.step->bgSplitData : config_.step->voSplitData).reset();
}

// Changes the range alone and leaves the path as it is; without a step it does nothing.
void AudioEditPanel::setSplitData(std::optional<AudioSplitData> range)
{
    if (config_.step)
        (isBg() ? config_.step->bgSplitData : config_.step->voSplitData) = std::move(range);
}

void AudioEditPanel::notice(const QString& text, int ms)
{
    if (!closed_)
        Notice::show(this, text, ms);
}

// Tells the owner that the step was edited. Call it after the step's fields are written, so the
// owner reads the new values.
void AudioEditPanel::changed()
{
    if (config_.onChange)
        config_.onChange();
}

QWidget* AudioEditPanel::buildHeader()
{
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("audioPanelHeader"));
    const QColor accent = accentColor();
    header->setAutoFillBackground(true);
    QPalette pal = header->palette();
    pal.setColor(QPalette::Window, QColor(accent.red(), accent.green(), accent.blue(), int(kAudioHeaderTint * 255)));
    header->setPalette(pal);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(12, 8, 8, 8);
    auto* icon = new QLabel(header);
    icon->setPixmap(VoiceIcons::pixmap(isBg() ? VoiceIcons::Music : VoiceIcons::Mic, 18, accent));
    auto* title = new QLabel(this->title(), header);
    title->setObjectName(QStringLiteral("audioPanelTitle"));
    QFont f = title->font();
    f.setPixelSize(13);
    f.setWeight(QFont::DemiBold);
    title->setFont(f);
    // On the header's tint the title is moved further from its ground where it must be.
    const QColor ground = AppTheme::textGround(AppTheme::current().colors);
    // The header is painted half-transparent, so the title's real background is a mix of ground
    // and accent. The mix is worked out per channel to have a solid colour to compare with: a
    // ground of 1.0 and an accent of 0.0 give about 0.86.
    const QColor tinted = QColor::fromRgbF(ground.redF() * (1 - kAudioHeaderTint) + accent.redF() * kAudioHeaderTint,
                                           ground.greenF() * (1 - kAudioHeaderTint) + accent.greenF() * kAudioHeaderTint,
                                           ground.blueF() * (1 - kAudioHeaderTint) + accent.blueF() * kAudioHeaderTint);
    title->setStyleSheet(QStringLiteral("color:%1").arg(AppTheme::readableOn(accent, tinted, 4.5).name()));
    auto* close = new QToolButton(header);
    close->setObjectName(QStringLiteral("audioPanelClose"));
    close->setIcon(VoiceIcons::icon(VoiceIcons::Close, accent));
    close->setToolTip(QStringLiteral("Close"));
    close->setAutoRaise(true);
    // The panel doesn't hide itself; the owner decides what closing means. The callback is looked
    // up at the click, so a later setConfig() takes effect.
    connect(close, &QToolButton::clicked, this, [this] {
        if (config_.onClose)
            config_.onClose();
    });
    row->addWidget(icon);
    row->addWidget(title, 1);
    row->addWidget(close);
    return header;
}

// Replaces the whole view instead of updating single widgets. Whatever must survive a redraw, such
// as playing_, quickSaved_ or lengthSec_, therefore has to be a member, and pointers to widgets
// inside the view must not be kept across this call.
void AudioEditPanel::rebuild()
{
    if (closed_)
        return;
    QWidget* old = view_;
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("audioPanelView"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // This choice is what allows buildFileView() to read the path without checking it.
    scroll->setWidget(filePath() ? buildFileView() : buildEmptyState());
    view_ = scroll;
    column_->addWidget(view_, 1);
    // Often called from a click on a button inside the old view. Deleting that view at once would
    // destroy the button while it is still sending its signal, so it is hidden now and deleted
    // from the event loop.
    if (old) {
        column_->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    emit rebuilt();
}

QWidget* AudioEditPanel::compactActionBtn(int icon, const QString& label, std::function<void()> tap, std::optional<QColor> iconColour)
{
    const QColor accent = accentColor();
    auto* b = new QPushButton(VoiceIcons::icon(VoiceIcons::Kind(icon), iconColour.value_or(accent)), label);
    // The object name follows the label, as in "chip_Pick Audio", so changing a label also changes
    // the name the button is found by.
    b->setObjectName(QStringLiteral("chip_") + label);
    b->setIconSize(QSize(14, 14));
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton{color:%1;border:1px solid %1;border-radius:14px;padding:5px 12px;background:transparent}")
                         .arg(accent.name()));
    // The action is called without a check and must not be empty. The panel is the connection's
    // context, so the link ends with it.
    connect(b, &QPushButton::clicked, this, [tap = std::move(tap)] { tap(); });
    return b;
}

QWidget* AudioEditPanel::miniIconBtn(int icon, const QString& tooltip, std::function<void()> tap, std::optional<QColor> colour)
{
    auto* b = new QToolButton;
    // Named after the tooltip, so a button with two states changes its name too: "mini_Play"
    // becomes "mini_Stop" while playing.
    b->setObjectName(QStringLiteral("mini_") + tooltip);
    b->setIcon(VoiceIcons::icon(VoiceIcons::Kind(icon), colour.value_or(accentColor())));
    b->setIconSize(QSize(18, 18));
    b->setToolTip(tooltip);
    b->setAutoRaise(true);
    connect(b, &QToolButton::clicked, this, [tap = std::move(tap)] { tap(); });
    return b;
}

QWidget* AudioEditPanel::buildEmptyState()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("audioEmptyState"));
    auto* col = new QVBoxLayout(view);
    col->setContentsMargins(12, 16, 12, 12);
    auto* chips = new ChipFlow(view, true);
    // Turns a member coroutine into a click action. The coroutine starts at the click, not here,
    // and runReported() takes over the task it returns.
    auto run = [this](auto method) {
        return [this, method] { runReported((this->*method)(), this, kPanelTag); };
    };
    chips->add(compactActionBtn(VoiceIcons::FolderAudio, QStringLiteral("Pick Audio"), run(&AudioEditPanel::pickAudio)));
    chips->add(compactActionBtn(VoiceIcons::Film, QStringLiteral("Video Audio"), run(&AudioEditPanel::pickAudioFromVideo)));
    // The function itself may be unset, so that is checked before it is called. The answer is
    // taken while drawing, and a part saved later shows up with the next rebuild.
    if (AudioPanelSeams::current().hasSavedParts && AudioPanelSeams::current().hasSavedParts())
        chips->add(compactActionBtn(VoiceIcons::Parts, QStringLiteral("Saved Part"), run(&AudioEditPanel::pickAudioFromSavedPart)));
    // Left out while the quick list is empty, since there would be nothing to pick from.
    if (!quickFiles_.empty())
        chips->add(compactActionBtn(VoiceIcons::Bolt, QStringLiteral("Quick Pick"), run(&AudioEditPanel::openAudioQuickPick),
                                    QColor(0xFF, 0x98, 0x00)));
    // Recording and speech belong to the voice-over track; music has only the file sources.
    if (!isBg()) {
        chips->add(compactActionBtn(VoiceIcons::Record, QStringLiteral("Record"), run(&AudioEditPanel::openRecorder), QColor(0xE5, 0x39, 0x35)));
        chips->add(compactActionBtn(VoiceIcons::Tts, QStringLiteral("TTS"), run(&AudioEditPanel::openTts)));
    }
    col->addWidget(chips);
    if (!EditorGlobals::liveFrameMode())
        col->addWidget(new AdBannerWidget(QSize(320, 50), view), 0, Qt::AlignHCenter);
    col->addStretch(1);
    return view;
}

QString AudioEditPanel::fileNameOf(const QString& path)
{
    // Accepts both kinds of slash, whichever comes last. With neither, both searches give -1 and
    // the whole string is returned from position 0.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

// Needs a set path: it is read below without a check, which holds because rebuild() calls this
// only when filePath() has a value.
QWidget* AudioEditPanel::buildFileView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("audioFileView"));
    auto* col = new QVBoxLayout(view);
    col->setContentsMargins(12, 12, 12, 12);
    col->setSpacing(12);
    const QColor accent = accentColor();
    auto* fileRow = new QHBoxLayout;
    auto* box = new QLabel(view);
    box->setFixedSize(36, 36);
    box->setAlignment(Qt::AlignCenter);
    box->setStyleSheet(QStringLiteral("background:rgba(%1,%2,%3,40);border-radius:8px").arg(accent.red()).arg(accent.green()).arg(accent.blue()));
    box->setPixmap(VoiceIcons::pixmap(isBg() ? VoiceIcons::Music : VoiceIcons::Mic, 18, accent));
    fileRow->addWidget(box);
    auto* texts = new QVBoxLayout;
    auto* name = new QLabel(view);
    name->setObjectName(QStringLiteral("audioFileName"));
    // Shortened to 170 pixels so that a long name can't push the buttons out of the row; the
    // tooltip keeps the full name.
    name->setText(name->fontMetrics().elidedText(fileNameOf(*filePath()), Qt::ElideRight, 170));
    name->setToolTip(fileNameOf(*filePath()));
    texts->addWidget(name);
    const std::optional<AudioSplitData> range = splitData();
    // A kept range goes before the length of the file: 12.5 to 20 seconds is 7.5 and shows as
    // "00:08". The floor of 0.1 keeps an empty or reversed range from reading as unknown; it shows
    // as "00:00".
    const QString length = formatDurationSec(range ? std::max(0.1, range->endSec - range->startSec) : lengthSec_);
    auto* len = new QLabel(length == QLatin1String("--:--") ? QString() : length, view);
    len->setObjectName(QStringLiteral("audioFileLength"));
    // An unknown length hides the label instead of showing dashes.
    len->setVisible(!len->text().isEmpty());
    texts->addWidget(len);
    fileRow->addLayout(texts, 1);
    auto run = [this](auto method) {
        return [this, method] { runReported((this->*method)(), this, kPanelTag); };
    };
    fileRow->addWidget(miniIconBtn(playing_ ? VoiceIcons::Stop : VoiceIcons::Play, playing_ ? QStringLiteral("Stop") : QStringLiteral("Play"),
                                   run(&AudioEditPanel::togglePreview)));
    fileRow->addWidget(miniIconBtn(VoiceIcons::Scissors, QStringLiteral("Trim"), run(&AudioEditPanel::openAudioEditor)));
    fileRow->addWidget(miniIconBtn(quickSaved_ ? VoiceIcons::BookmarkFilled : VoiceIcons::Bookmark,
                                   quickSaved_ ? QStringLiteral("Remove from Quick Files") : QStringLiteral("Quick Save"),
                                   run(&AudioEditPanel::toggleQuickSave),
                                   quickSaved_ ? std::optional<QColor>(QColor(0xFF, 0xB3, 0x00)) : std::nullopt));
    // removeAudio() is a plain method and not a coroutine, so it is called directly instead of
    // through run.
    fileRow->addWidget(miniIconBtn(VoiceIcons::Bin, QStringLiteral("Remove"), [this] { removeAudio(); }, QColor(0xE5, 0x39, 0x35)));
    col->addLayout(fileRow);

    auto* chips = new ChipFlow(view);
    chips->add(compactActionBtn(VoiceIcons::FolderAudio, QStringLiteral("Replace"), run(&AudioEditPanel::pickAudio)));
    if (isBg()) {
        // Offered only when the owner supplied a callback for it.
        if (config_.onUseOnAllSteps)
            chips->add(compactActionBtn(VoiceIcons::Repeat, QStringLiteral("All steps"), [this] { useOnAllSteps(); }));
    } else {
        chips->add(compactActionBtn(VoiceIcons::Record, QStringLiteral("Re-record"), run(&AudioEditPanel::openRecorder), QColor(0xE5, 0x39, 0x35)));
        chips->add(compactActionBtn(VoiceIcons::Tts, QStringLiteral("TTS"), run(&AudioEditPanel::openTts)));
    }
    col->addWidget(chips);
    col->addWidget(buildVolumeControls(view));
    if (!EditorGlobals::liveFrameMode())
        col->addWidget(new AdBannerWidget(QSize(320, 50), view), 0, Qt::AlignHCenter);
    col->addStretch(1);
    return view;
}

// ---- length -------------------------------------------------------------------------

QString AudioEditPanel::formatDurationSec(double seconds)
{
    // Written as a negated comparison so that NaN is caught together with zero and negative
    // values.
    if (!(seconds > 0))
        return QStringLiteral("--:--");
    // Rounds to whole seconds, so 75.4 becomes "01:15". Minutes aren't carried into hours: 3600
    // seconds read "60:00".
    const qint64 s = qint64(std::llround(seconds));
    return QStringLiteral("%1:%2").arg(s / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
}

QCoro::Task<void> AudioEditPanel::probeAudioDuration()
{
    const std::optional<QString> path = filePath();
    if (path && mediaSourcePresent(*path)) {
        // This file is already measured or being measured. Without the check, each setConfig() for
        // the same file would measure it again.
        if (measuredPath_ == path)
            co_return;
        // Noted before the wait, so a second call during the measurement stops at the check above.
        measuredPath_ = path;
        QPointer<AudioEditPanel> self(this);
        auto measure = AudioPanelSeams::current().mediaDurationSec(*path);
        const double seconds = co_await measure;
        // During the wait the panel may have been destroyed or given another file, and a late
        // length must not be shown for the wrong one. self is tested first because the other two
        // conditions read members.
        if (!self || closed_ || filePath() != path)
            co_return;
        // Zero stands for an unknown length, so a failed measurement hides the label.
        lengthSec_ = seconds > 0 ? seconds : 0;
        rebuild();
        co_return;
    }
    // With no file, or one that isn't there, the note is cleared so that the same path is measured
    // once it is present again.
    measuredPath_.reset();
    // Redraws only if a length was showing.
    if (lengthSec_ != 0) {
        lengthSec_ = 0;
        rebuild();
    }
}

// ---- file sources -------------------------------------------------------------------

void AudioEditPanel::takeNewFile(const QString& path, std::optional<AudioSplitData> range)
{
    if (closed_)
        return;
    // Forgets the measurement even if the path is the same, because the file behind it may have
    // new content.
    measuredPath_.reset();
    setFilePath(path);
    // Has to follow setFilePath(), which clears the range. Without a range the whole file is used.
    if (range)
        setSplitData(range);
    rebuild();
    runReported(probeAudioDuration(), nullptr, kPanelTag);
    runReported(checkIfSaved(), nullptr, kPanelTag);
    // Comes after the path and range are stored, so the owner sees the finished state.
    changed();
}

QCoro::Task<void> AudioEditPanel::pickAudio()
{
    QPointer<AudioEditPanel> self(this);
    auto pick = AudioPanelSeams::current().pickAudio(this);
    const std::optional<QString> path = co_await pick;
    // A cancelled picker gives no path, and the track stays as it was.
    if (self && !closed_ && path && !path->isEmpty())
        takeNewFile(*path);
}

QCoro::Task<void> AudioEditPanel::pickAudioFromVideo()
{
    QPointer<AudioEditPanel> self(this);
    auto pick = AudioPanelSeams::current().pickVideo(this);
    const std::optional<QString> path = co_await pick;
    // The clip itself becomes the track: its sound plays and mixes from it.
    if (self && !closed_ && path && !path->isEmpty())
        takeNewFile(*path);
}

QCoro::Task<void> AudioEditPanel::pickAudioFromSavedPart()
{
    QPointer<AudioEditPanel> self(this);
    auto pick = AudioPanelSeams::current().pickSavedPart(this);
    const std::optional<SavedVideoPart> part = co_await pick;
    if (!self || closed_ || !part)
        co_return;
    const QString source = part->studio.fgPath;
    if (source.isEmpty() || !mediaSourcePresent(source)) {
        // Stops before anything is written, so the current track is kept.
        notice(QStringLiteral("Original file not found — can't use this part."), 4000);
        co_return;
    }
    const double start = part->srcStartSec(), end = part->srcEndSec();
    std::optional<AudioSplitData> range;
    // A part from 3 to 8 seconds keeps that stretch of the source. If the end isn't after the
    // start there is no usable range, and the whole source is taken.
    if (end > start) {
        range = AudioSplitData{};
        range->startSec = start;
        range->endSec = end;
    }
    takeNewFile(source, range);
}

// ---- recording ----------------------------------------------------------------------

QCoro::Task<void> AudioEditPanel::openRecorder()
{
    // Playback ends before the recorder opens, so the preview doesn't sound during the take.
    stopPreview();
    QPointer<AudioEditPanel> self(this);
    auto shown = VoiceRecorderSheet::open(this);
    std::optional<QVariantMap> result = co_await shown;
    // Checking self is enough here, because the loop in handleRecorderResult() tests for a closed
    // panel and an empty result itself.
    if (!self)
        co_return;
    auto handle = handleRecorderResult(std::move(result));
    co_await handle;
}

QCoro::Task<void> AudioEditPanel::handleRecorderResult(std::optional<QVariantMap> result)
{
    QPointer<AudioEditPanel> self(this);
    // Each step of the voice-over road hands its result on to the next screen.
    while (self && !closed_ && result) {
        const QString action = RecorderResult::actionOf(*result);
        // A minimised take moves to the floating bar, and what the bar returns goes through the
        // loop again. So minimise, then review, then accept makes three passes, with takeNewFile()
        // called in the last.
        if (action == QLatin1String("minimize_recording")) {
            auto bar = FloatingRecorderBar::open(this, RecorderResult::BarArgs::fromMap(*result));
            result = co_await bar;
            continue;
        }
        const std::optional<QString> path = RecorderResult::pathOf(*result);
        if (action == QLatin1String("review")) {
            if (!path)
                co_return;
            // Opens the recorder again with the finished take and its elapsed time, so it can be
            // judged before it is used.
            auto review = VoiceRecorderSheet::open(this, path, RecorderResult::elapsedOf(*result));
            result = co_await review;
            continue;
        }
        // Other actions end the loop. A path becomes the track; without one, nothing changes.
        if (path)
            takeNewFile(*path);
        co_return;
    }
}

// ---- speech -------------------------------------------------------------------------

QCoro::Task<std::optional<AudioEditPanel::TtsSource>> AudioEditPanel::showTtsSourceChooser()
{
    // Shows a sheet with the three speech sources and gives back the chosen one, or nothing if it
    // was dismissed. The sheet finishes with a number: the row's source value, or -1 from the
    // close button.
    auto* sheet = new BottomSheet(this, {0.4, 0.3, 0.7});
    sheet->setObjectName(QStringLiteral("ttsSourceChooser"));
    auto* head = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Text to Speech"), sheet->card());
    QFont f = title->font();
    f.setPixelSize(18);
    f.setBold(true);
    title->setFont(f);
    auto* close = new QToolButton(sheet->card());
    close->setIcon(VoiceIcons::icon(VoiceIcons::Close, palette().color(QPalette::WindowText)));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, sheet, [sheet] { sheet->finish(-1); });
    head->addWidget(title, 1);
    head->addWidget(close);
    sheet->body()->addLayout(head);
    struct Row {
        QString title;
        VoiceIcons::Kind icon;
        QColor tint;
        // Has to match the numbers that are turned into TtsSource after the sheet closes.
        int source;
        QString note;
    };
    const QString cloudNote = QStringLiteral("AI voices — your own free API key");
    for (const Row& r : {Row{QStringLiteral("Google AI Studio"), VoiceIcons::Sparkles, QColor(0x1E, 0x88, 0xE5), 0, cloudNote},
                         Row{QStringLiteral("Groq"), VoiceIcons::Equalizer, QColor(0xF4, 0x51, 0x1E), 1, cloudNote},
                         Row{QStringLiteral("System voices"), VoiceIcons::Tts, QColor(0x2E, 0x7D, 0x32), 2,
                             QStringLiteral("Voices on this computer — no key needed")}}) {
        auto* button = new QPushButton(sheet->card());
        button->setObjectName(QStringLiteral("tts_") + r.title);
        button->setFlat(true);
        button->setMinimumHeight(64);
        auto* line = new QHBoxLayout(button);
        auto* icon = new QLabel(button);
        icon->setFixedSize(40, 40);
        icon->setAlignment(Qt::AlignCenter);
        // The source's colour as the theme shows it, standing out from its own tint.
        const QColor tint = AppTheme::ink(r.tint);
        constexpr double kTileTint = 40.0 / 255.0;
        const QColor card = AppTheme::textGround(AppTheme::current().colors);
        // The solid colour that the half-transparent tile gives on the card, needed to choose a
        // readable icon colour. A card channel of 1.0 under a tint of 0.0 becomes about 0.84.
        const QColor tile = QColor::fromRgbF(card.redF() + (tint.redF() - card.redF()) * kTileTint,
                                             card.greenF() + (tint.greenF() - card.greenF()) * kTileTint,
                                             card.blueF() + (tint.blueF() - card.blueF()) * kTileTint);
        icon->setStyleSheet(QStringLiteral("background:rgba(%1,%2,%3,40);border-radius:10px").arg(tint.red()).arg(tint.green()).arg(tint.blue()));
        icon->setPixmap(VoiceIcons::pixmap(r.icon, 22, AppTheme::readableOn(tint, tile, 3.5)));
        auto* text = new QLabel(QStringLiteral("<b>%1</b><br><span style='font-size:12px'>%2</span>").arg(r.title, r.note), button);
        auto* chevron = new QLabel(button);
        chevron->setPixmap(VoiceIcons::pixmap(VoiceIcons::Chevron, 18, palette().color(QPalette::WindowText)));
        // Lets the mouse pass through the labels, so the whole row works as one button.
        for (QLabel* l : {icon, text, chevron})
            l->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(icon);
        line->addWidget(text, 1);
        line->addWidget(chevron);
        // The number is copied because r no longer exists when the click comes.
        connect(button, &QPushButton::clicked, sheet, [sheet, source = r.source] { sheet->finish(source); });
        sheet->body()->addWidget(button);
    }
    sheet->body()->addStretch(1);
    // The code after this wait uses none of the panel's members, so it doesn't matter here whether
    // the panel still exists; openTts() checks that.
    const int chosen = co_await BottomSheet::run(sheet);
    if (chosen == 0)
        co_return TtsSource::gemini;
    if (chosen == 1)
        co_return TtsSource::groq;
    if (chosen == 2)
        co_return TtsSource::system;
    co_return std::nullopt;
}

QCoro::Task<void> AudioEditPanel::openTts()
{
    QPointer<AudioEditPanel> self(this);
    auto choose = showTtsSourceChooser();
    const std::optional<TtsSource> source = co_await choose;
    if (!self || closed_ || !source)
        co_return;
    // Stopped only after a source was chosen, so dismissing the chooser leaves the preview
    // playing.
    stopPreview();
    // System voices have a screen of their own, while the two cloud sources share one and differ
    // in the provider passed to it.
    auto screen = *source == TtsSource::system
                      ? AudioPanelSeams::current().openSystemTts(this)
                      : AudioPanelSeams::current().openCloudTts(this, *source == TtsSource::gemini ? CloudTtsProvider::gemini
                                                                                                 : CloudTtsProvider::groq);
    const std::optional<QString> path = co_await screen;
    if (self && !closed_ && path && !path->isEmpty())
        takeNewFile(*path);
}

// ---- editing and removing -----------------------------------------------------------

QCoro::Task<void> AudioEditPanel::openAudioEditor()
{
    // A copy taken before the wait, to tell afterwards whether the editor returned the same file.
    const std::optional<QString> path = filePath();
    if (!path)
        co_return;
    stopPreview();
    QPointer<AudioEditPanel> self(this);
    auto edit = AudioPanelSeams::current().openAudioEditor(this, *path, accentColor(),
                                                           isBg() ? QStringLiteral("Edit Background Music") : QStringLiteral("Edit Voice Over"));
    const std::optional<AudioEditorResult> result = co_await edit;
    if (!self || closed_ || !result || result->path.isEmpty())
        co_return;
    // The editor worked on the whole file: an unchanged file keeps its kept range.
    if (result->path == *path && filePath() == path)
        co_return;
    takeNewFile(result->path);
}

void AudioEditPanel::removeAudio()
{
    // The player lets go of the file before the path is cleared.
    releasePlayer();
    measuredPath_.reset();
    // Clears the range as well, and makes the rebuild below show the source buttons.
    setFilePath(std::nullopt);
    playing_ = false;
    lengthSec_ = 0;
    rebuild();
    changed();
}

void AudioEditPanel::useOnAllSteps()
{
    if (playing_)
        stopPreview();
    // Checked again here because the configuration may have changed since the button was drawn.
    // The copying to other steps is left to the owner.
    if (config_.onUseOnAllSteps)
        config_.onUseOnAllSteps();
}
