// The cloud voice page's generation: the progress while the service works, the done
// stage with its player, and the result handed back to the opener.
#include "app/screens/cloud_tts/cloud_tts_rules.h"
#include "app/screens/cloud_tts/cloud_tts_screen.h"

#include "app/services/app_error_hooks.h"
#include "app/services/settings_service.h"
#include "app/services/wav_player.h"
#include "app/widgets/audio_editor_sheet/progress_ring.h"
#include "app/widgets/spinner.h"

#include <qcoro/qcorotask.h>

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

// Runs one generation from the text box to a finished file, moving stage_ from generating to done,
// or back to ready on failure. Each await is followed by a test of self and alive(), since the
// page may have been left meanwhile.
QCoro::Task<void> CloudTtsScreen::generate()
{
    const QString text = textBox_->toPlainText().trimmed();
    if (text.isEmpty() || !model_ || !voice_ || generating_)
        co_return;
    QPointer<CloudTtsScreen> self(this);
    // Set before the first await, so a second press during the storing of the style is already
    // turned away by the test above.
    generating_ = true;
    disposePlayer();
    // Model and voice id are copied because the selections are members and could change while the
    // coroutine is suspended.
    const TtsModel model = *model_;
    const QString voice = voice_->id;
    // Three cases reach the service: no value when the model takes no style, an empty text when
    // the box is blank, and otherwise the text as typed. Only with a value is the setting stored.
    const std::optional<QString> style = model.supportsStyle ? std::optional<QString>(styleBox_->toPlainText()) : std::nullopt;
    if (style) {
        auto storing = SettingsService::setGeminiTtsStyle(*style);
        co_await storing;
        if (!self || !alive()) {
            // The object can still exist when alive() already says no; the flag is cleared only in
            // that case, as otherwise there is no member left to write.
            if (self)
                generating_ = false;
            co_return;
        }
    }
    // Everything the progress view reads is reset before rebuild(), so figures or a wait notice
    // from an earlier run do not flash up.
    stage_ = Stage::generating;
    progress_ = 0;
    part_ = 0;
    partCount_ = 0;
    joining_ = false;
    quotaBanner_ = false;
    previewing_.reset();
    waitNotice_.clear();
    rebuild();

    // Leaving the page stops the run: no further request spends the user's allowance.
    auto cancelled = std::make_shared<bool>(false);
    // The page and the running request share this bool: the page can set it through cancelFlag_,
    // and the last callback passed to synthesize reads it. A fresh one per run keeps a late cancel
    // of an old run from stopping a new one.
    cancelFlag_ = cancelled;
    auto asking = CloudTtsService::synthesize(
        provider_, model.id, voice, text, style,
        [self](int done, int count, bool joining) {
            // The callbacks are held by the service's task, which can report after the page has
            // gone, so each of them tests self and alive() before touching a member.
            if (!self || !self->alive())
                return;
            self->part_ = done;
            self->partCount_ = count;
            self->joining_ = joining;
            self->rebuild();
        },
        [self](double fraction) {
            if (!self || !self->alive())
                return;
            self->progress_ = fraction;
            self->rebuild();
        },
        [self](const QString& message) {
            if (!self || !self->alive())
                return;
            self->waitNotice_ = message;
            self->rebuild();
        },
        [cancelled] { return *cancelled; });
    const CloudTtsResult result = co_await asking;
    if (!self || !self->alive()) {
        // The page is gone: nobody will take the file.
        if (result.path)
            QFile::remove(*result.path);
        if (self)
            self->generating_ = false;
        co_return;
    }
    generating_ = false;
    // Replaced only when the result carries rate information; a run without it leaves the earlier
    // figures in place.
    if (result.rateInfo)
        rateInfo_ = result.rateInfo;
    auto limits = refreshLimits();
    co_await limits;
    // Refreshing the limits was another await, and generated_ does not hold the file yet. If the
    // page went away during it, the file has to be removed here or nobody would.
    if (!self || !self->alive()) {
        if (result.path)
            QFile::remove(*result.path);
        co_return;
    }
    if (!result.path || result.error) {
        stage_ = Stage::ready;
        rebuild();
        handleError(result);
        co_return;
    }
    // From here the page owns the file: redo() deletes it, and use() passes its path to the
    // opener.
    generated_ = result.path;
    stage_ = Stage::done;
    rebuild();
}

// Creates the widgets and keeps pointers to the changing ones in members; refreshGenerating()
// fills them in. The labels have no text until then.
QWidget* CloudTtsScreen::buildGenerating()
{
    const QColor accent = this->accent();
    auto* page = new QWidget();
    page->setObjectName(QStringLiteral("cttsGenerating"));
    auto* column = new QVBoxLayout(page);
    column->setSpacing(14);
    column->addStretch(1);
    auto* rings = new QStackedWidget(page);
    rings->setObjectName(QStringLiteral("cttsRing"));
    rings->setFixedSize(80, 80);
    auto* spinner = new Spinner(80, 6, rings);
    spinner->setColour(accent);
    ring_ = new ProgressRing(accent, rings, 80);
    ring_->setTextColour(accentInk());
    // The order fixes the indices refreshGenerating() relies on: 0 is the spinner, 1 the ring that
    // shows a value.
    rings->addWidget(spinner);
    rings->addWidget(ring_);
    ringSpinner_ = rings;
    column->addWidget(rings, 0, Qt::AlignHCenter);
    statusLabel_ = new QLabel(page);
    statusLabel_->setObjectName(QStringLiteral("cttsStatus"));
    statusLabel_->setAlignment(Qt::AlignCenter);
    QFont statusFont = statusLabel_->font();
    statusFont.setPixelSize(16);
    statusLabel_->setFont(statusFont);
    column->addWidget(statusLabel_);
    waitLabel_ = new QLabel(page);
    waitLabel_->setObjectName(QStringLiteral("cttsWait"));
    waitLabel_->setAlignment(Qt::AlignCenter);
    waitLabel_->setWordWrap(true);
    // Pads the colour to six hex digits: a value of 0x00ff00 becomes "00ff00", where plain
    // formatting would give "ff00", which is no six-digit colour.
    waitLabel_->setStyleSheet(QStringLiteral("color:#%1;font-size:12px;").arg(CloudTtsRules::kWarnRgb, 6, 16, QLatin1Char('0')));
    column->addWidget(waitLabel_);
    partLabel_ = new QLabel(page);
    partLabel_->setObjectName(QStringLiteral("cttsPart"));
    partLabel_->setAlignment(Qt::AlignCenter);
    partLabel_->setStyleSheet(QStringLiteral("color:palette(placeholder-text);font-size:12px;"));
    column->addWidget(partLabel_);
    column->addStretch(2);
    return page;
}

// Needs buildGenerating() to have run, as it uses the pointers stored there; the cast holds
// because ringSpinner_ was given the QStackedWidget.
void CloudTtsScreen::refreshGenerating()
{
    auto* rings = static_cast<QStackedWidget*>(ringSpinner_);
    // Before the first report the ring turns without a value.
    rings->setCurrentIndex(progress_ > 0 ? 1 : 0);
    ring_->setProgress(progress_);
    statusLabel_->setText(joining_ ? QStringLiteral("Joining parts...") : QStringLiteral("Generating voice..."));
    waitLabel_->setText(waitNotice_);
    waitLabel_->setVisible(!waitNotice_.isEmpty());
    partLabel_->setText(QStringLiteral("Part %1 of %2").arg(part_).arg(partCount_));
    // Stays hidden for a count of 0, before the first report, and for a single part; with 3 parts
    // it reads "Part 2 of 3".
    partLabel_->setVisible(partCount_ > 1);
}

QWidget* CloudTtsScreen::buildDone()
{
    const QColor accent = this->accent();
    const auto [scroll, page, column] = stagePage(QStringLiteral("cttsDone"));
    auto* check = new QLabel(QStringLiteral("✔"), page);
    check->setAlignment(Qt::AlignCenter);
    check->setFixedSize(72, 72);
    check->setStyleSheet(QStringLiteral("background:%1;color:white;border-radius:36px;font-size:38px;").arg(accent.name()));
    column->addWidget(check, 0, Qt::AlignHCenter);
    column->addWidget(stageTitle(QStringLiteral("Voice ready"), page));

    QColor tint = accent;
    // An alpha of 24 out of 255 is roughly 9 percent. The style sheet below asks for the HexArgb
    // name because the plain name() would drop the alpha and paint the card in the full accent
    // colour.
    tint.setAlpha(24);
    auto* card = new QPushButton(page);
    card->setObjectName(QStringLiteral("cttsPlayPreview"));
    card->setMinimumHeight(56);
    card->setStyleSheet(QStringLiteral("QPushButton{background:%1;border:1px solid %2;border-radius:10px;}")
                            .arg(tint.name(QColor::HexArgb), accent.name()));
    auto* cardRow = new QVBoxLayout(card);
    playLabel_ = new QLabel(card);
    playLabel_->setAlignment(Qt::AlignCenter);
    playLabel_->setStyleSheet(QStringLiteral("color:%1;font-weight:600;font-size:15px;").arg(accentInk().name()));
    // The label covers part of the button; letting mouse events through makes a click on the text
    // count as a click on the card.
    playLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    cardRow->addWidget(playLabel_);
    connect(card, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(toggleGeneratedPlayback()); });
    column->addWidget(card);

    auto* useButton = new QPushButton(QStringLiteral("✔  Use this voice"), page);
    useButton->setObjectName(QStringLiteral("cttsUse"));
    useButton->setMinimumHeight(44);
    useButton->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border:none;border-radius:8px;"
                                            "font-weight:600;font-size:15px;}")
                                 .arg(accent.name()));
    connect(useButton, &QPushButton::clicked, this, [this] { use(); });
    column->addWidget(useButton);
    auto* redoButton = new QPushButton(QStringLiteral("⟳  Generate again"), page);
    redoButton->setObjectName(QStringLiteral("cttsRedo"));
    redoButton->setMinimumHeight(44);
    redoButton->setStyleSheet(QStringLiteral("QPushButton{background:transparent;color:%1;border:1px solid %1;"
                                             "border-radius:8px;font-size:15px;}")
                                  .arg(accentInk().name()));
    connect(redoButton, &QPushButton::clicked, this, [this] { redo(); });
    column->addWidget(redoButton);
    column->addStretch(1);
    scroll->setWidget(page);
    return scroll;
}

void CloudTtsScreen::refreshDone()
{
    playLabel_->setText(generatedPlaying_ ? QStringLiteral("⏸  Playing...") : QStringLiteral("▶  Play preview"));
}

// Pauses when the preview is playing and otherwise plays the generated file from its path. Without
// a file it does nothing.
QCoro::Task<void> CloudTtsScreen::toggleGeneratedPlayback()
{
    if (!generated_)
        co_return;
    if (generatedPlaying_) {
        if (player_)
            player_->pause();
        generatedPlaying_ = false;
        rebuild();
        co_return;
    }
    auto playing = playFile(*generated_, true);
    co_await playing;
}

void CloudTtsScreen::redo()
{
    // The player goes first, since a file that is still open cannot be deleted on Windows.
    disposePlayer();
    // The attempt the user turned down is not kept.
    if (generated_)
        QFile::remove(*generated_);
    // With the path cleared, use() and the preview button have nothing to act on, so neither can
    // reach the deleted file.
    generated_.reset();
    generatedPlaying_ = false;
    stage_ = Stage::ready;
    rebuild();
}

// Closes the page with the file's path as its result and leaves the file on disk for the opener;
// without a generated file the page stays open.
void CloudTtsScreen::use()
{
    if (generated_)
        close(*generated_);
}
