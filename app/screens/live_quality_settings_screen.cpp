/*
 * Edits the stored quality settings for live streaming. build lays out a spinner page and a page
 * of cards, and load reads the four stored values and then reveals the cards. Each setter takes
 * one path: change the member, redraw, write to SettingsService, read back, and let keepStored
 * deal with a difference. redraw derives the changing parts of the page from the members, so a
 * change to them has to be followed by it. The coroutines can outlast the screen, so each checks a
 * QPointer after waiting, before it touches a member.
 */
#include "app/screens/live_quality_settings_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <algorithm>

#include "app/config/live_palette.h"
#include "app/models/live/live_quality.h"
#include "app/services/settings_service.h"
#include "app/utils/logged_task.h"
#include "app/widgets/desk/zq_icon.h"
#include "app/widgets/desk/zq_switch.h"
#include "app/widgets/live_device_form.h"
#include "app/widgets/live_dialog.h"
#include "app/widgets/live_dialog_button.h"
#include "app/widgets/navigator.h"
#include "app/widgets/notice.h"

namespace {

constexpr quint32 kQualityAmber = 0xFFB26A00;

QString qualityCss(quint32 argb) { return LiveDeviceForm::css(argb); }

QLabel* qualityText(const QString& text, quint32 color, int px = 13, bool bold = false)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    // Wrapping suits the long explanations; the bitrate value switches it off again to stay on one
    // line.
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; %3")
                             .arg(qualityCss(color))
                             .arg(px)
                             .arg(bold ? QStringLiteral("font-weight: 600;") : QString()));
    return label;
}

// A card frame around `content`.
QWidget* qualityWrap(QLayout* content, const LivePalette& pal)
{
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("qualityCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    // The id selector limits the frame to the card; without it the labels and buttons inside would
    // get the border too.
    card->setStyleSheet(QStringLiteral("#qualityCard { background: %1; border: 1px solid %2; border-radius: 14px; }")
                            .arg(qualityCss(pal.panel), qualityCss(pal.line)));
    content->setContentsMargins(16, 14, 16, 14);
    card->setLayout(content);
    return card;
}

QLabel* qualitySection(const QString& heading, const LivePalette& pal)
{
    auto* label = qualityText(heading.toUpper(), pal.textMuted, 11, true);
    // Extends the style qualityText has set, which ends with a semicolon, rather than replacing
    // its colour and size.
    label->setStyleSheet(label->styleSheet() + QStringLiteral(" letter-spacing: 1.5px; padding: 10px 4px 0 4px;"));
    return label;
}

} // namespace

LiveQualitySettingsScreen::LiveQualitySettingsScreen(int resolution, QWidget* parent)
    : QWidget(parent)
    , resolution_(resolution)
{
    setObjectName(QStringLiteral("liveQualitySettingsScreen"));
    build();
    // Has to follow build, since load ends in redraw and that needs the widgets.
    runLogged(load(), "LiveQuality");
}

// Runs once. Labels whose text depends on the settings are made empty here and get their words
// from the redraw at the end.
void LiveQualitySettingsScreen::build()
{
    const LivePalette& pal = LivePalette::of(this);
    setAutoFillBackground(true);
    QPalette bg = palette();
    bg.setColor(QPalette::Window, QColor::fromRgba(pal.bg));
    setPalette(bg);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 8, 8);
    // In a button's text a single ampersand marks a shortcut key, so it is doubled to appear as
    // one. The title below is a plain label without a buddy and needs no doubling.
    auto* back = new QPushButton(QStringLiteral("\u2190  ") + tr("Save && Back"));
    back->setFlat(true);
    // Leaving writes nothing itself: each setter has already handed its change to the store.
    connect(back, &QPushButton::clicked, this, [this] {
        if (Navigator* nav = Navigator::of(Navigator::pageOf(this)))
            nav->remove(this);
    });
    auto* title = qualityText(tr("Camera & Quality"), pal.text, 16, true);
    title->setAlignment(Qt::AlignCenter);
    reset_ = new QPushButton(ZqIcon(ZqIcon::Glyph::undo).toIcon(16, QColor::fromRgba(pal.text)), tr("Reset"));
    reset_->setFlat(true);
    // Flat buttons take the look's text colour, not the desktop palette's.
    for (QPushButton* b : {back, reset_}) {
        b->setProperty("variant", "text");
        b->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 4px 8px; }").arg(qualityCss(pal.text)));
    }
    connect(reset_, &QPushButton::clicked, this, [this] { runLogged(reset(), "LiveQuality"); });
    bar->addWidget(back);
    bar->addWidget(title, 1);
    bar->addWidget(reset_);
    column->addLayout(bar);

    // The order of the pages matters: redraw picks them by index, 0 for the spinner and 1 for the
    // cards.
    states_ = new QStackedLayout;
    auto* spinner = new QProgressBar;
    // An empty range makes the bar a busy indicator without a percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(120, 4);
    auto* spinPage = new QWidget;
    auto* spinColumn = new QVBoxLayout(spinPage);
    spinColumn->addStretch(1);
    spinColumn->addWidget(spinner, 0, Qt::AlignCenter);
    spinColumn->addStretch(1);
    states_->addWidget(spinPage);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget;
    auto* cards = new QVBoxLayout(list);
    cards->setContentsMargins(16, 4, 16, 24);
    cards->setSpacing(10);

    // Automatic
    auto* autoCol = new QVBoxLayout;
    auto* autoRow = new QHBoxLayout;
    autoRow->addWidget(qualityText(tr("Automatic quality"), pal.text, 15, true), 1);
    autoSwitch_ = new ZqSwitch(true);
    autoSwitch_->setOnColor(kMarkRed);
    connect(autoSwitch_, &ZqSwitch::toggled, this, [this](bool on) { runLogged(setAuto(on), "LiveQuality"); });
    autoRow->addWidget(autoSwitch_);
    autoCol->addLayout(autoRow);
    autoText_ = qualityText({}, pal.textSoft);
    autoCol->addWidget(autoText_);
    summary_ = qualityText({}, pal.text, 13, true);
    autoCol->addWidget(summary_);
    cards->addWidget(qualityWrap(autoCol, pal));

    cards->addWidget(qualitySection(tr("Video"), pal));
    auto* fpsCol = new QVBoxLayout;
    fpsTitle_ = qualityText(tr("Frame rate"), pal.text, 14, true);
    fpsCol->addWidget(fpsTitle_);
    fpsCol->addWidget(qualityText(tr("Higher keeps fast movement sharper, because each frame is exposed for less time. "
                                     "It also uses more battery and needs more bitrate."),
                                  pal.textSoft));
    auto* fpsChips = new QHBoxLayout;
    for (int f : {24, 30, 60}) {
        auto* chip = new QPushButton(QStringLiteral("%1 fps").arg(f));
        // In automatic mode styleChip also disables these chips; the test keeps the same rule
        // where the value would change.
        connect(chip, &QPushButton::clicked, this, [this, f] {
            if (!auto_)
                runLogged(setFps(f), "LiveQuality");
        });
        fpsChips_.emplace_back(f, chip);
        fpsChips->addWidget(chip);
    }
    fpsChips->addStretch(1);
    fpsCol->addLayout(fpsChips);
    fpsNote_ = qualityText(QStringLiteral("\u24d8  ") + tr("Not every phone can capture and encode 60 fps. If the picture "
                                                           "stutters, go back to 30."),
                           kQualityAmber);
    fpsCol->addWidget(fpsNote_);
    cards->addWidget(qualityWrap(fpsCol, pal));

    auto* rateCol = new QVBoxLayout;
    auto* rateRow = new QHBoxLayout;
    bitrateTitle_ = qualityText(tr("Video bitrate"), pal.text, 14, true);
    bitrateValue_ = qualityText({}, pal.text, 14, true);
    bitrateValue_->setWordWrap(false);
    rateRow->addWidget(bitrateTitle_, 1);
    rateRow->addWidget(bitrateValue_);
    rateCol->addLayout(rateRow);
    rateCol->addWidget(qualityText(tr("Lower it if your internet is slow and the stream keeps breaking. Raise it for a "
                                      "crisper picture when there is a lot of movement."),
                                   pal.textSoft));
    slider_ = new QSlider(Qt::Horizontal);
    // The slider moves over the same kbps numbers that videoKbps_ holds, so no conversion is
    // needed between them.
    slider_->setRange(LiveQuality::kMinKbps, LiveQuality::kMaxKbps);
    slider_->setSingleStep(LiveQuality::kStepKbps);
    slider_->setPageStep(LiveQuality::kStepKbps);
    slider_->setStyleSheet(QStringLiteral("QSlider::sub-page:horizontal { background: %1; border-radius: 2px; }"
                                          " QSlider::handle:horizontal { background: %1; width: 16px; margin: -6px 0;"
                                          " border-radius: 8px; }"
                                          " QSlider::groove:horizontal { height: 4px; background: %2; border-radius: 2px; }")
                               .arg(qualityCss(kMarkRed), qualityCss(pal.line)));
    // A drag reports many values. sliderStep turns each into a step, and only a step that differs
    // from videoKbps_ is stored, so small movements within one step cause no writes. Until load
    // has finished, movements are ignored, since there is no stored value yet to compare with.
    connect(slider_, &QSlider::valueChanged, this, [this](int v) {
        const int stepped = LiveQuality::sliderStep(v);
        if (!loading_ && stepped != videoKbps_)
            runLogged(setVideoKbps(stepped), "LiveQuality");
    });
    rateCol->addWidget(slider_);
    auto* recRow = new QHBoxLayout;
    recommended_ = qualityText({}, pal.textMuted, 12);
    useRecommended_ = new QPushButton(tr("Use recommended"));
    useRecommended_->setFlat(true);
    useRecommended_->setProperty("variant", "text");
    useRecommended_->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(qualityCss(kMarkRed)));
    // Zero stands for no bitrate of the user's own; effectiveKbps then falls back to the
    // recommended one.
    connect(useRecommended_, &QPushButton::clicked, this, [this] { runLogged(setVideoKbps(0), "LiveQuality"); });
    recRow->addWidget(recommended_, 1);
    recRow->addWidget(useRecommended_);
    rateCol->addLayout(recRow);
    cards->addWidget(qualityWrap(rateCol, pal));

    cards->addWidget(qualitySection(tr("Audio"), pal));
    auto* audioCol = new QVBoxLayout;
    audioCol->addWidget(qualityText(tr("Audio quality"), pal.text, 14, true));
    audioCol->addWidget(qualityText(tr("Higher sounds cleaner and costs very little extra data."), pal.textSoft));
    auto* audioChips = new QHBoxLayout;
    // A chip is marked when its number equals audioBps_ exactly, so a stored value outside this
    // list, such as 96000, leaves all three unmarked.
    const std::pair<int, QString> audio[] = {{128000, tr("Standard")}, {160000, tr("High")}, {192000, tr("Best")}};
    for (const auto& [bps, label] : audio) {
        auto* chip = new QPushButton(label);
        // The init capture gives each lambda its own copy of the number; the array it comes from
        // ends with build. Unlike the frame rate chips there is no test for automatic mode,
        // because that mode does not govern audio.
        connect(chip, &QPushButton::clicked, this, [this, bps = bps] { runLogged(setAudio(bps), "LiveQuality"); });
        audioChips_.emplace_back(bps, chip);
        audioChips->addWidget(chip);
    }
    audioChips->addStretch(1);
    audioCol->addLayout(audioChips);
    cards->addWidget(qualityWrap(audioCol, pal));

    auto* tipsCol = new QVBoxLayout;
    tipsCol->addWidget(qualityText(QStringLiteral("\U0001F4A1  ") + tr("If movement looks blurry"), pal.text, 14, true));
    tipsCol->addWidget(qualityText(tr("Blurry movement is almost always a lighting problem, not a settings problem. In dim "
                                      "light the camera holds each frame open longer, so anything that moves smears.")
                                       + QStringLiteral("\n\n")
                                       + tr("Add more light on the subject first. If you still need sharper motion, raise "
                                            "the frame rate to 60."),
                                   pal.textSoft));
    cards->addWidget(qualityWrap(tipsCol, pal));
    cards->addStretch(1);
    scroll->setWidget(list);
    states_->addWidget(scroll);
    column->addLayout(states_, 1);
    // Fills the labels left empty above and chooses which page of the stack is shown first.
    redraw();
}

// Depends on the resolution alone, so it does not change while the screen is open.
int LiveQualitySettingsScreen::autoKbps() const { return LiveQuality::recommendedKbps(resolution_); }
// Automatic mode means 30 fps whatever fps_ holds. fps_ itself is kept, so a choice of 60 is back
// as soon as automatic is turned off.
int LiveQualitySettingsScreen::effectiveFps() const { return auto_ ? 30 : fps_; }
// The user's own bitrate counts only with automatic off and a value other than 0. With automatic
// off, 4000 gives 4000 and 0 gives autoKbps(); with it on, both give autoKbps().
int LiveQualitySettingsScreen::effectiveKbps() const { return !auto_ && videoKbps_ != 0 ? videoKbps_ : autoKbps(); }

// Uses the effective values, not the chosen ones: at resolution 720 with automatic on and fps_ at
// 60 it still says 720p and 30 fps.
QString LiveQualitySettingsScreen::summaryText() const
{
    return QStringLiteral("Live will start at %1p \u00b7 %2 fps \u00b7 %3")
        .arg(resolution_)
        .arg(effectiveFps())
        .arg(LiveQuality::bitrateLabel(effectiveKbps()));
}

QString LiveQualitySettingsScreen::bitrateText() const { return bitrateValue_->text(); }
// isHidden reports the label's own state. isVisible would also be false while the spinner page
// covers the cards or the window is not yet shown.
bool LiveQualitySettingsScreen::fpsNoteShown() const { return !fpsNote_->isHidden(); }
bool LiveQualitySettingsScreen::useRecommendedShown() const { return !useRecommended_->isHidden(); }

// Null for a rate without a chip, such as 25.
QPushButton* LiveQualitySettingsScreen::fpsChip(int fps) const
{
    for (const auto& [f, chip] : fpsChips_)
        if (f == fps)
            return chip;
    return nullptr;
}

QPushButton* LiveQualitySettingsScreen::audioChip(int bps) const
{
    for (const auto& [b, chip] : audioChips_)
        if (b == bps)
            return chip;
    return nullptr;
}

// Collects the four values in locals and assigns them together at the end, so a redraw in between
// cannot show a half-read set. It also serves reset, where loading_ is already false and the cards
// stay in view during the reading.
QCoro::Task<void> LiveQualitySettingsScreen::load()
{
    QPointer<LiveQualitySettingsScreen> self(this);
    auto a = SettingsService::getLiveAutoQuality();
    const bool on = co_await a;
    auto f = SettingsService::getLiveFps();
    const int fps = co_await f;
    auto v = SettingsService::getLiveVideoBitrate();
    const int kbps = co_await v;
    auto b = SettingsService::getLiveAudioBitrate();
    const int bps = co_await b;
    // One test after the last wait is enough, as nothing before it touches a member.
    if (!self)
        co_return;
    auto_ = on;
    fps_ = fps;
    videoKbps_ = kbps;
    audioBps_ = bps;
    // Has to be cleared before redraw, which uses it to leave the spinner and enable Reset. It
    // also lets the slider start storing values.
    loading_ = false;
    redraw();
}

// `shown` is the member itself, passed by reference, so assigning to it corrects the screen's
// state. If 60 fps was chosen but the store still answers 30, fps_ goes back to 30, redraw marks
// that chip again and the notice appears. Equal values mean the write held, and nothing happens.
template <typename T>
void LiveQualitySettingsScreen::keepStored(T& shown, T stored)
{
    if (shown == stored)
        return;
    // The store logs a refused write and answers nothing: reading it back is how the
    // screen learns the change did not stick.
    shown = stored;
    redraw();
    Notice::showError(this, tr("The setting could not be saved."));
}

QCoro::Task<void> LiveQualitySettingsScreen::setAuto(bool on)
{
    // The new state is shown before it is written, so the switch and the cards react at once;
    // keepStored takes it back if the store disagrees.
    auto_ = on;
    redraw();
    // Must be taken before the first wait, while `this` is certain to exist.
    QPointer<LiveQualitySettingsScreen> self(this);
    auto writing = SettingsService::setLiveAutoQuality(on);
    co_await writing;
    auto reading = SettingsService::getLiveAutoQuality();
    const bool stored = co_await reading;
    if (self && auto_ == on)
        keepStored(auto_, stored);
}

QCoro::Task<void> LiveQualitySettingsScreen::setFps(int fps)
{
    fps_ = fps;
    redraw();
    QPointer<LiveQualitySettingsScreen> self(this);
    auto writing = SettingsService::setLiveFps(fps);
    co_await writing;
    auto reading = SettingsService::getLiveFps();
    const int stored = co_await reading;
    // With 30 and then 60 tapped quickly, the first call may find fps_ at 60 when it resumes. It
    // then leaves the value alone, and the second call does its own check.
    if (self && fps_ == fps)
        keepStored(fps_, stored);
}

// Called with a stepped value from the slider, or with 0 from the button for the recommended
// bitrate; both are written and read back alike.
QCoro::Task<void> LiveQualitySettingsScreen::setVideoKbps(int kbps)
{
    videoKbps_ = kbps;
    redraw();
    QPointer<LiveQualitySettingsScreen> self(this);
    auto writing = SettingsService::setLiveVideoBitrate(kbps);
    co_await writing;
    auto reading = SettingsService::getLiveVideoBitrate();
    const int stored = co_await reading;
    // A later step of a drag owns the value by now.
    if (self && videoKbps_ == kbps)
        keepStored(videoKbps_, stored);
}

QCoro::Task<void> LiveQualitySettingsScreen::setAudio(int bps)
{
    audioBps_ = bps;
    redraw();
    QPointer<LiveQualitySettingsScreen> self(this);
    auto writing = SettingsService::setLiveAudioBitrate(bps);
    co_await writing;
    auto reading = SettingsService::getLiveAudioBitrate();
    const int stored = co_await reading;
    // As in the other setters, only the call whose value is still shown may correct it.
    if (self && audioBps_ == bps)
        keepStored(audioBps_, stored);
}

QCoro::Task<void> LiveQualitySettingsScreen::reset()
{
    QPointer<LiveQualitySettingsScreen> self(this);
    LiveDialog* dialog = new LiveDialog(tr("Reset settings?"));
    dialog->setMessage(tr("Frame rate, video bitrate, audio quality and the recording sound timing go back to their "
                          "default values, and Automatic is turned back on."));
    dialog->setActions({LiveDialog::quietAction(tr("Cancel"), [dialog] { dialog->close(false); }),
                        LiveDialog::filledAction(tr("Reset"), [dialog] { dialog->close(true); })});
    auto asking = LiveDialog::run(this, dialog);
    const std::optional<QVariant> answer = co_await asking;
    // A dialog that ends without an answer counts as Cancel: only an explicit true goes on to the
    // reset.
    if (!self || !answer || !answer->toBool())
        co_return;
    auto resetting = SettingsService::resetLiveQuality();
    co_await resetting;
    // The screen can be left during each wait, so it is tested again before load is called on it.
    if (!self)
        co_return;
    // The defaults are not repeated here; reading the store again shows whatever the reset has put
    // there.
    auto loading = load();
    co_await loading;
    if (self)
        Notice::show(this, tr("Settings reset to default"), 4000);
}

// Red needs both marked and tappable. In automatic mode with fps_ at 60, the 60 chip gets the line
// colour as its fill, muted ink and bold type, so the kept choice can still be seen, while 24 and
// 30 get the plain tint.
void LiveQualitySettingsScreen::styleChip(QPushButton* chip, bool marked, bool tappable) const
{
    const LivePalette& pal = LivePalette::of(this);
    const bool red = marked && tappable;
    const quint32 fill = red ? kMarkRed : (marked ? pal.line : pal.tint);
    const quint32 border = red ? kMarkRed : pal.line;
    const quint32 ink = red ? 0xFFFFFFFFu : (tappable ? pal.text : pal.textMuted);
    chip->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid %2; color: %3; border-radius: 16px;"
                                       " padding: 6px 14px; %4 }")
                            .arg(qualityCss(fill), qualityCss(border), qualityCss(ink),
                                 marked ? QStringLiteral("font-weight: 700;") : QString()));
    chip->setEnabled(tappable);
}

// Can be called at any time after build and any number of times, because it works from the members
// alone and stores nothing.
void LiveQualitySettingsScreen::redraw()
{
    const LivePalette& pal = LivePalette::of(this);
    states_->setCurrentIndex(loading_ ? 0 : 1);
    reset_->setEnabled(!loading_);
    autoSwitch_->setValue(auto_);
    autoText_->setText(auto_ ? tr("The app is choosing the best frame rate and bitrate for your selected resolution. "
                                  "Recommended for most users.")
                             : tr("You are setting the frame rate and bitrate yourself. Turn this back on if the stream "
                                  "misbehaves."));
    summary_->setText(QStringLiteral("\u26a1 ") + summaryText());
    // This replaces the titles' whole style sheet, so size and weight are given again; the values
    // match those used in build.
    const QString dimmed = QStringLiteral("color: %1; font-size: 14px; font-weight: 600;")
                               .arg(qualityCss(auto_ ? pal.textFaint : pal.text));
    fpsTitle_->setStyleSheet(dimmed);
    bitrateTitle_->setStyleSheet(dimmed);
    for (const auto& [f, chip] : fpsChips_)
        styleChip(chip, f == fps_, !auto_);
    // Always tappable: audio quality stays the user's choice in automatic mode too.
    for (const auto& [b, chip] : audioChips_)
        styleChip(chip, b == audioBps_, true);
    // With automatic on the note is hidden even if fps_ is 60, since 30 is what will be used.
    fpsNote_->setVisible(!auto_ && fps_ == 60);
    {
        // Without the blocker, setValue would emit valueChanged, and the slider's handler could
        // store the displayed number as the user's own bitrate. The braces end the blocking
        // straight after, so that real drags are heard again.
        const QSignalBlocker quiet(slider_);
        // The clamp applies to the handle only; the label below shows the unclamped number.
        slider_->setValue(std::clamp(shownKbps(), LiveQuality::kMinKbps, LiveQuality::kMaxKbps));
    }
    slider_->setEnabled(!auto_);
    bitrateValue_->setText(LiveQuality::bitrateLabel(shownKbps()));
    recommended_->setText(QStringLiteral("Recommended for %1p: %2").arg(resolution_).arg(LiveQuality::bitrateLabel(autoKbps())));
    // With videoKbps_ at 0 the recommended bitrate is already in use, so the button would have
    // nothing to do.
    useRecommended_->setVisible(!auto_ && videoKbps_ != 0);
    // Sent last, so a listener finds all widgets up to date.
    emit redrawn();
}
