/*
 * Builds a settings page of three cards and keeps its three stored sound values in step with the
 * live engine. load() starts from the constructor, reads the values, has build() create the cards
 * on the first pass and then sets the choices; resetAdvanced() goes through it again. A pick in a
 * choice changes its field at once, is stored through SettingsService, and then apply() hands the
 * engine the three values together. These steps suspend, so the page may be closed midway; code
 * that goes on to use it after a wait checks a QPointer first.
 */
#include "app/screens/live_sound_settings_screen.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "app/config/app_theme.h"
#include "app/config/live_palette.h"
#include "app/services/live/live_stream_service.h"
#include "app/services/live_appearance.h"
#include "app/services/settings_service.h"
#include "app/utils/logged_task.h"
#include "app/widgets/desk/zq_icon.h"
#include "app/widgets/glass_container.h"
#include "app/widgets/live_device_form.h"
#include "app/widgets/notice.h"

namespace {

// An outlined button in the studio's look: its words and icon on the card itself, so they
// read as the card's other words do.
void soundOutlineButton(QPushButton* button, const LivePalette& pal)
{
    button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2;"
                                         " border-radius: 8px; padding: 8px 14px; font-size: 13px; }")
                              .arg(LiveDeviceForm::css(pal.text), LiveDeviceForm::css(pal.lineStrong)));
}

// The label is made without a parent and gets one from the layout it is added to. With or without
// the bold part, the style text ends after a semicolon, so a caller can append more declarations,
// as the Advanced warning does.
QLabel* soundText(const QString& text, quint32 color, int px, bool bold = false)
{
    auto* label = new QLabel(text);
    // Plain text keeps Qt from guessing the format, so words holding angle brackets are shown as
    // written and not read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; %3")
                             .arg(LiveDeviceForm::css(color))
                             .arg(px)
                             .arg(bold ? QStringLiteral("font-weight: 600;") : QString()));
    return label;
}

// A glass card: bold title, a line of description, then the content.
QWidget* soundCard(const QString& title, const QString& description, QWidget* content, const LivePalette& pal,
                   QWidget* header = nullptr)
{
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // A header takes the place of both text lines: title and description are ignored then, which
    // is why the Advanced card passes them empty.
    if (header)
        column->addWidget(header);
    else {
        column->addWidget(soundText(title, pal.text, 15, true));
        column->addWidget(soundText(description, pal.textSoft, 12));
    }
    column->addWidget(content);
    // The cards carry the studio's words: drawn in the studio's look, whatever the app's.
    auto* card = new GlassContainer(inner, 16, QMargins(0, 8, 0, 8), 12);
    card->setDarkLook(pal.isDark());
    return card;
}

SegmentedChoice* soundSegments(const std::vector<SegmentedChoice::Segment>& segments, const char* name,
                               const QString& value, const LivePalette& pal)
{
    // Drawn in the studio's look, as the card it sits on.
    static const ThemeColors lightLook = AppTheme::buildLight().colors;
    // Both looks are built once, on first use, and stay for the rest of the run, because the
    // choice is handed a pointer to one of them and not a temporary.
    static const ThemeColors darkLook = AppTheme::buildDark().colors;
    auto* choice = new SegmentedChoice(segments, QString::fromLatin1(name), nullptr, pal.isDark() ? &darkLook : &lightLook);
    choice->setValue(value);
    return choice;
}

} // namespace

LiveSoundSettingsScreen::LiveSoundSettingsScreen(QWidget* parent)
    : SettingsPage(QStringLiteral("Live Sound"), QStringLiteral("liveSoundSettingsScreen"), 760, parent)
{
    // The constructor does not wait for the stored values. Until load() has them the getters
    // answer with the field defaults ("auto", 20 and "auto") and the choice pointers may still be
    // null; loaded() tells when both are settled.
    runLogged(load(), "LiveSound");
}

QCoro::Task<void> LiveSoundSettingsScreen::load()
{
    // The answers below are kept in locals and no field is touched until the last one is in, so a
    // single check after the final wait covers the whole read.
    QPointer<LiveSoundSettingsScreen> self(this);
    // The cards are drawn in the studio's look: read the stored choice first, as the
    // studio does, so a dark studio is dark here before the studio was opened this run.
    auto look = LiveAppearance::instance().load();
    co_await look;
    auto e = SettingsService::getLiveSoundEngine();
    const QString engine = co_await e;
    auto m = SettingsService::getLiveMonitorBufferMs();
    const int ms = co_await m;
    auto g = SettingsService::getLiveGuestCushion();
    const QString cushion = co_await g;
    if (!self)
        co_return;
    // The fields are set before build() runs, since it reads them for the first state of the
    // choices, the note and the fold.
    engine_ = engine;
    monitorMs_ = ms;
    guestCushion_ = cushion;
    // A stored old interface word ("winmm") or a longer delay means someone needed the
    // rescue switches: show them.
    advancedOpen_ = !(engine == QLatin1String("auto") && ms == 20);
    // A second pass, such as the one after a reset, keeps the existing cards and only moves their
    // values; building again would add a second set of cards to the column.
    if (!built_)
        build();
    cushionChoice_->setValue(guestCushion_);
    engineChoice_->setValue(engine_);
    delayChoice_->setValue(QString::number(monitorMs_));
    // The field is declared as a plain QWidget, hence the cast; build() stores a QLabel in it, and
    // it is null before that.
    static_cast<QLabel*>(cushionNoteLabel_)->setText(cushionNote());
    setLoading(false);
    // Sent last, when the fields, the choices and the note agree. It is sent again after a reset,
    // because that also runs load().
    emit loaded();
}

// The text follows guestCushion_, so the field has to be changed before this is called. Words
// other than "low" and "safe" get the automatic text, including one that is not offered as a
// segment.
QString LiveSoundSettingsScreen::cushionNote() const
{
    if (guestCushion_ == QLatin1String("low"))
        return tr("Keeps the conversation as immediate as possible. On a weak connection the guest may break up.");
    if (guestCushion_ == QLatin1String("safe"))
        return tr("Rides out a poor connection. The guest is heard a moment later than you see them.");
    return tr("Finds its own size: tight while the line is good, wider the moment the guest starts breaking up, and "
              "back again once it clears. Leave it here unless a guest keeps breaking up.");
}

// Called by load() once the stored values are in the fields. The widgets made here have no parent
// at first and are taken over by the layouts and cards they are put in.
void LiveSoundSettingsScreen::build()
{
    built_ = true;
    const LivePalette& pal = LivePalette::of(this);

    auto* callBody = new QWidget;
    auto* callColumn = new QVBoxLayout(callBody);
    callColumn->setContentsMargins(0, 4, 0, 0);
    // The first word of each segment is the value that gets stored and sent to the engine, and
    // cushionNote() compares against the same words. The translated title is for display, so
    // changing a title is harmless but changing a word is not.
    cushionChoice_ = soundSegments({{QStringLiteral("low"), tr("Tight"), ZqIcon(ZqIcon::Glyph::send).toIcon(14, QColor::fromRgba(pal.text))},
                                    {QStringLiteral("auto"), tr("Automatic")},
                                    {QStringLiteral("safe"), tr("Steady"), ZqIcon(ZqIcon::Glyph::lock).toIcon(14, QColor::fromRgba(pal.text))}},
                                   "guestCushion", guestCushion_, pal);
    connect(cushionChoice_, &SegmentedChoice::chosen, this,
            [this](const QString& v) { runLogged(setGuestCushion(v), "LiveSound"); });
    callColumn->addWidget(cushionChoice_);
    auto* note = soundText(cushionNote(), pal.textSoft, 12);
    cushionNoteLabel_ = note;
    callColumn->addWidget(note);
    column()->addWidget(soundCard(tr("Video call"), tr("How much of a guest\u2019s voice is held before it plays."),
                                  callBody, pal));

    // Advanced: folds open on its header.
    auto* header = new QToolButton;
    header->setObjectName(QStringLiteral("advancedHeader"));
    header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header->setIcon(ZqIcon(ZqIcon::Glyph::settings).toIcon(18, QColor::fromRgba(pal.text)));
    header->setText(tr("Advanced") + QStringLiteral("\n") + tr("Only if sound will not start, or breaks up on this PC"));
    header->setAutoRaise(true);
    header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    header->setStyleSheet(QStringLiteral("QToolButton { color: %1; text-align: left; font-size: 13px; }")
                              .arg(LiveDeviceForm::css(pal.text)));
    // Kept as a field because the header's click handler and the first visibility setting below
    // both need it.
    advancedBody_ = new QWidget;
    auto* adv = new QVBoxLayout(advancedBody_);
    adv->setContentsMargins(0, 4, 0, 0);
    adv->setSpacing(8);
    auto* warning = soundText(tr("These are rescue switches for a PC whose sound card will not work on the normal "
                                 "settings. On a healthy PC they change nothing, and the wrong one can stop sound "
                                 "altogether. Change one at a time, and use Reset if anything gets worse."),
                              // Amber ink that reads on the amber wash over either look's card.
                              pal.isDark() ? 0xFFFFD180 : 0xFF6B4400, 12);
    // Appended to the style soundText() made, since setStyleSheet() replaces the whole text and
    // would otherwise drop the colour and the font size.
    warning->setStyleSheet(warning->styleSheet() + QStringLiteral(" background: #33FFB300; border-radius: 8px; padding: 8px;"));
    adv->addWidget(warning);
    adv->addWidget(soundText(tr("Sound engine"), pal.text, 12, true));
    // These words are stored and sent as they stand. A stored word outside the four still makes
    // load() ask for the Advanced section to be open, because it differs from "auto".
    engineChoice_ = soundSegments({{QStringLiteral("auto"), tr("Automatic")},
                                   {QStringLiteral("pulse"), tr("Modern")},
                                   {QStringLiteral("alsa"), tr("Older")},
                                   {QStringLiteral("jack"), tr("Oldest")}},
                                  "soundEngine", engine_, pal);
    connect(engineChoice_, &SegmentedChoice::chosen, this, [this](const QString& v) { runLogged(setEngine(v), "LiveSound"); });
    adv->addWidget(engineChoice_);
    adv->addWidget(soundText(tr("Automatic tries the modern way first and drops to an older one by itself. Pick one only "
                                "if your microphone or speaker will not start at all."),
                             pal.textSoft, 12));
    adv->addWidget(soundText(tr("Headphone delay"), pal.text, 12, true));
    // The choice works with text, so the delay travels as digits: 20 becomes "20" here and in
    // load(), and toInt() turns a pick of "60" back into 60. A value added here must therefore be
    // a whole number.
    delayChoice_ = soundSegments({{QStringLiteral("20"), tr("Shortest")},
                                  {QStringLiteral("30"), tr("Short")},
                                  {QStringLiteral("60"), tr("Longer")},
                                  {QStringLiteral("0"), tr("Whatever the device wants")}},
                                 "monitorBuffer", QString::number(monitorMs_), pal);
    connect(delayChoice_, &SegmentedChoice::chosen, this,
            [this](const QString& v) { runLogged(setMonitorMs(v.toInt()), "LiveSound"); });
    adv->addWidget(delayChoice_);
    adv->addWidget(soundText(tr("Shortest is best and is what everyone gets. Move up only if what you hear on your "
                                "headphones crackles \u2014 this changes ONLY your headphones, never the recording or "
                                "the stream."),
                             pal.textSoft, 12));
    auto* resetButton = new QPushButton(ZqIcon(ZqIcon::Glyph::undo).toIcon(16, QColor::fromRgba(pal.text)),
                                        tr("Reset advanced settings"));
    resetButton->setObjectName(QStringLiteral("resetAdvanced"));
    soundOutlineButton(resetButton, pal);
    connect(resetButton, &QPushButton::clicked, this, [this] { runLogged(resetAdvanced(), "LiveSound"); });
    adv->addWidget(resetButton, 0, Qt::AlignLeft);
    // The card holds this wrapper and the fold hides just the body inside it, so the card and its
    // header stay on the page for the next click.
    auto* advancedHolder = new QWidget;
    auto* holder = new QVBoxLayout(advancedHolder);
    holder->setContentsMargins(0, 0, 0, 0);
    holder->addWidget(advancedBody_);
    // load() has already decided this: "auto" with 20 starts folded, while "alsa" with 20 or
    // "auto" with 60 starts open.
    advancedBody_->setVisible(advancedOpen_);
    connect(header, &QToolButton::clicked, this, [this] {
        advancedOpen_ = !advancedOpen_;
        advancedBody_->setVisible(advancedOpen_);
    });
    column()->addWidget(soundCard({}, {}, advancedHolder, pal, header));

    auto* copy = new QPushButton(ZqIcon(ZqIcon::Glyph::copy).toIcon(16, QColor::fromRgba(pal.text)), tr("Copy sound report"));
    copy->setObjectName(QStringLiteral("copySoundReport"));
    soundOutlineButton(copy, pal);
    connect(copy, &QPushButton::clicked, this, [this] { runLogged(copyReport(), "LiveSound"); });
    auto* copyRow = new QWidget;
    auto* copyLine = new QHBoxLayout(copyRow);
    copyLine->setContentsMargins(0, 4, 0, 0);
    copyLine->addWidget(copy);
    copyLine->addStretch(1);
    column()->addWidget(soundCard(tr("Sound report"),
                                  tr("What this PC\u2019s sound actually settled on. Send it to support if you are "
                                     "asked for it."),
                                  copyRow, pal));
    // The stretch takes the spare height, so the cards stay together at the top of a tall window.
    column()->addStretch(1);
}

// Sends the fields as they are at the moment of the call, not the value of one particular change.
// Callers must have updated the fields first, and must know that the page still exists.
QCoro::Task<void> LiveSoundSettingsScreen::apply()
{
    // The engine's own call always keeps the sound in step.
    auto sending = LiveStreamService::setLiveSoundEngine(engine_, guestCushion_, monitorMs_);
    co_await sending;
}

// Stored first, so the choice outlives the page; the engine hears of it only while the page
// is still open.
QCoro::Task<void> LiveSoundSettingsScreen::storeThenApply(QCoro::Task<void> storing)
{
    // The task to wait for is owned by this coroutine, but the page is not; closing it during the
    // wait leaves the value stored and skips the engine.
    QPointer<LiveSoundSettingsScreen> self(this);
    co_await storing;
    if (!self)
        co_return;
    auto sending = apply();
    co_await sending;
}

QCoro::Task<void> LiveSoundSettingsScreen::setGuestCushion(QString mode)
{
    // The field changes before anything is stored, because the note below and the later apply()
    // both read it. The label exists only after build(), so this must not be called before the
    // first load has finished.
    guestCushion_ = mode;
    static_cast<QLabel*>(cushionNoteLabel_)->setText(cushionNote());
    auto storing = storeThenApply(SettingsService::setLiveGuestCushion(mode));
    co_await storing;
}

QCoro::Task<void> LiveSoundSettingsScreen::setEngine(QString engine)
{
    // Set ahead of the wait so that apply() sends the new engine word. Nothing of the page is used
    // after the wait here, so the check in storeThenApply() is enough.
    engine_ = engine;
    auto storing = storeThenApply(SettingsService::setLiveSoundEngine(engine));
    co_await storing;
}

QCoro::Task<void> LiveSoundSettingsScreen::setMonitorMs(int ms)
{
    monitorMs_ = ms;
    auto storing = storeThenApply(SettingsService::setLiveMonitorBufferMs(ms));
    co_await storing;
}

QCoro::Task<void> LiveSoundSettingsScreen::resetAdvanced()
{
    QPointer<LiveSoundSettingsScreen> self(this);
    auto resetting = SettingsService::resetLiveSoundEngine();
    co_await resetting;
    if (!self)
        co_return;
    // The values are read back from the settings and not assumed here, so the choices show what
    // the reset really left. This has to come before apply(), which would otherwise send the old
    // fields to the engine.
    auto loading = load();
    co_await loading;
    if (!self)
        co_return;
    auto sending = apply();
    co_await sending;
    // Three waits lie behind this line, each of which may have outlived the page, so the pointer
    // is tested again before the notice uses it as its parent.
    if (self)
        Notice::show(this, tr("Advanced settings back to automatic"), 4000);
}

QCoro::Task<void> LiveSoundSettingsScreen::copyReport()
{
    QPointer<LiveSoundSettingsScreen> self(this);
    auto asking = LiveStreamService::soundDiagnostics();
    const QString report = co_await asking;
    if (!self)
        co_return;
    // An empty report leaves the clipboard as it was, so whatever the user had copied before is
    // not replaced by nothing.
    if (report.isEmpty()) {
        Notice::show(this, tr("Open Live once, then try again"), 4000);
        co_return;
    }
    QGuiApplication::clipboard()->setText(report);
    Notice::show(this, tr("Sound report copied"), 4000);
}
