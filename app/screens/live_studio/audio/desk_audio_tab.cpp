/*
 * Builds a column with two parts that change separately: a host on top for the stopped-microphone
 * notice, and a body with the cards and settings that is replaced as a whole. A studio change goes
 * through refresh, which compares a text made from the shown state and rebuilds only when it
 * differs, while the guest watch rebuilds at once. The cards come from the mixer dock's channel
 * list, followed by the connected guests. Their controls call the callbacks the channels bring or
 * go to the guest service, so the sound state itself stays outside the tab.
 */
#include "app/screens/live_studio/audio/desk_audio_tab.h"

#include "app/config/zq_colors.h"
#include "app/screens/live_studio/audio/audio_mixer_dock.h"
#include "app/screens/live_studio/audio/mixer_glyph.h"
#include "app/screens/live_studio/base/desk_kit.h"
#include "app/screens/live_studio/graphics/live_panel_parts.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/audio/live_audio_desk.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/services/live/audio_levels.h"
#include "app/services/live/live_stream_service.h"
#include "app/services/live/call_desk_guests.h"
#include "app/services/settings_service.h"
#include "app/widgets/desk/m_gain.h"
#include "app/widgets/desk/zq_meter.h"
#include "app/widgets/desk/zq_section.h"
#include "app/widgets/desk/zq_segmented.h"
#include "app/widgets/desk/zq_switch_row.h"

#include <qcoro/qcorotask.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using TabGlyph = MixerGlyph::Kind;

// Style sheet colour with its own opacity: the alpha byte of `argb` is dropped and `alpha` (0 to
// 1) takes its place. 0xFFE53935 with 0.12 gives "rgba(229,57,53,0.12)".
QString tabRgba(std::uint32_t argb, double alpha)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg((argb >> 16) & 0xFF).arg((argb >> 8) & 0xFF).arg(argb & 0xFF).arg(alpha);
}

QToolButton* tabRouteIcon(TabGlyph kind, const QString& tooltip, bool on, const ZqColors& c,
                          const std::function<void()>& action, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setFixedSize(28, 24);
    button->setToolTip(tooltip);
    // 32 device pixels at ratio 2 make 16 logical ones, which is why the glyph is painted into a
    // 16 by 16 rectangle.
    QPixmap pixmap(32, 32);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixmap is copied into the icon; a pixmap
        // should not be shared while it is still being painted on.
        QPainter p(&pixmap);
        MixerGlyph::paintGlyph(p, kind, QRectF(0, 0, 16, 16), QColor::fromRgba(on ? 0xFFFFFFFF : c.textMuted), false);
    }
    button->setIcon(QIcon(pixmap));
    button->setIconSize(QSize(16, 16));
    button->setStyleSheet(on ? QStringLiteral("QToolButton { background: %1; border: none; border-radius: 6px; }").arg(DeskKit::css(c.red))
                             : QStringLiteral("QToolButton { background: %1; border: 1px solid %2; border-radius: 6px; }")
                                   .arg(DeskKit::css(c.panelHi), DeskKit::css(c.border)));
    // Without an action the button is drawn but a click does nothing. The lambda holds a copy of
    // the action, so the caller's may go away.
    if (action)
        QObject::connect(button, &QToolButton::clicked, button, [action] { action(); });
    return button;
}

void tabFire(QCoro::Task<void>&& task)
{
    // A QCoro task runs from the moment it is created and carries on when its handle is dropped,
    // so leaving this scope does not cancel the call.
    auto started = std::move(task);
    Q_UNUSED(started);
}

} // namespace

DeskAudioTab::DeskAudioTab(LiveStudio& screen, QWidget* parent)
    : QWidget(parent)
    , screen_(&screen)
{
    setObjectName(QStringLiteral("deskAudioTab"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(8);
    // The empty host is added before any body exists, so a notice that is created later still
    // lands above the cards.
    noticeHost_ = new QVBoxLayout;
    column_->addLayout(noticeHost_);
    QPointer<DeskAudioTab> self(this);
    connect(&screen, &LiveStudio::studioChanged, this, [self] {
        if (self)
            self->refresh();
    });
    connect(&AudioLevels::instance(), &AudioLevels::changed, this, [self] {
        if (self)
            self->refreshNotice();
    });
    // The watch gets no context object that could end it, unlike the two connections above, so its
    // id is kept and the destructor must give it back. It skips the comparison and the slider test
    // that refresh makes.
    callWatch_ = CallDeskGuests::watch([self] {
        if (self)
            self->rebuild();
    });
    refreshNotice();
    rebuild();
}

DeskAudioTab::~DeskAudioTab()
{
    CallDeskGuests::unwatch(callWatch_);
}

QString DeskAudioTab::guestNote(bool micMuted, const QString& state)
{
    // Mute wins over the scene state: a muted guest whose state is "live" still reads "Muted". A
    // state other than "live" counts as connected but not in a scene.
    if (micMuted)
        return QStringLiteral("Muted");
    return state == QLatin1String("live") ? QStringLiteral("On air") : QStringLiteral("Connected \u2014 not in a scene");
}

void DeskAudioTab::refreshNotice()
{
    const bool dead = AudioLevels::instance().micDead();
    // The pointer doubles as the "notice is shown" flag, so a report that changes nothing ends
    // here, and there is never a second notice.
    if (dead == bool(notice_))
        return;
    if (notice_) {
        // Hidden at once because deleteLater waits for the event loop. The pointer is cleared
        // right away so that the next report sees no notice and can build a new one.
        notice_->hide();
        notice_->deleteLater();
        notice_ = nullptr;
        return;
    }
    const ZqColors& c = DeskKit::colors(this);
    notice_ = new QWidget(this);
    notice_->setObjectName(QStringLiteral("micDeadNotice"));
    notice_->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the background and border on the notice itself; without it they would
    // spread to the label and the button inside.
    notice_->setStyleSheet(QStringLiteral("#micDeadNotice { background: %1; border: 1px solid %2; border-radius: 8px; }")
                               .arg(tabRgba(c.red, 0.12), tabRgba(c.red, 0.5)));
    auto* row = new QHBoxLayout(notice_);
    row->setContentsMargins(8, 6, 8, 6);
    row->addWidget(new MixerGlyph(TabGlyph::mic, QColor::fromRgba(c.red), 16, true, notice_));
    auto* text = new QLabel(tr("Microphone stopped. No sound is being recorded."), notice_);
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(DeskKit::css(c.red)));
    row->addWidget(text, 1);
    auto* retry = new QPushButton(tr("Retry"), notice_);
    retry->setObjectName(QStringLiteral("micRetry"));
    retry->setFlat(true);
    retry->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 600; border: none; }").arg(DeskKit::css(c.red)));
    // Only asks for a new start. The notice stays until the levels report the microphone alive
    // again and refreshNotice takes it away.
    connect(retry, &QPushButton::clicked, this, [] { tabFire(LiveStreamService::retryMic()); });
    row->addWidget(retry);
    noticeHost_->addWidget(notice_);
}

// One text of the state that decides how the tab looks. A channel "win:0" labelled "Clip" that is
// on air, not monitored and not crossed adds "win:0Clip100". Gains and guest volumes are left out,
// so moving a volume does not rebuild the cards. Anything new that a card shows must be added
// here, or refresh will not notice its change.
QString DeskAudioTab::makeUp() const
{
    if (!screen_)
        return {};
    QStringList parts{QString::number(screen_->state().run.monitorOn), QString::number(screen_->state().audioBitrate)};
    for (const AudioMixerDock::Channel& ch : AudioMixerDock::channels(screen_))
        parts << ch.key + ch.label + QString::number(ch.onAir) + QString::number(ch.monitor) + QString::number(ch.crossed);
    for (const CallDeskGuests::Guest& g : CallDeskGuests::guests())
        parts << g.slot + g.shownName() + QString::number(g.micMuted) + g.state;
    // A control character that labels do not normally contain keeps neighbouring entries apart.
    return parts.join(QLatin1Char('\x1f'));
}

void DeskAudioTab::refresh()
{
    // A rebuild would destroy the slider the user is holding. The stored text stays old, so the
    // first studio change after the release still finds the difference.
    if (LivePanelParts::sliderDown(this))
        return;
    if (makeUp() != shownMakeUp_)
        rebuild();
}

// Builds one card for a channel or a guest. Each callback may be empty: with neither `stream` nor
// `monitor` the card has no route buttons, and an empty `change` or `end` is skipped when the
// volume reports.
QWidget* DeskAudioTab::sourceCard(const QString& label, int glyph, bool crossed, const QString& tag, bool streaming,
                                  bool monitored, const std::function<void()>& stream,
                                  const std::function<void()>& monitor, double gain, double maximum,
                                  const std::function<void(double)>& change, const std::function<void(double)>& end,
                                  QWidget* parent, std::optional<bool> heard)
{
    const ZqColors& c = DeskKit::colors(this);
    auto* card = new QWidget(parent);
    card->setObjectName(QStringLiteral("audioCard"));
    card->setProperty("audioCard", true);
    card->setProperty("streaming", streaming);
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("*[audioCard=\"true\"] { background: %1; border: 1px solid %2; border-radius: 8px; }")
                            .arg(DeskKit::css(c.panelHi), streaming ? tabRgba(c.red, 0.55) : DeskKit::css(c.border)));
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(8, 6, 8, 6);
    col->setSpacing(4);
    auto* head = new QHBoxLayout;
    head->setSpacing(6);
    // A given `heard` replaces the default. A guest with an open microphone who is not on air
    // passes true and gets a lit head with a plain border.
    const bool lit = heard.value_or(streaming || monitored);
    card->setProperty("heard", lit);
    auto* iconBox = new QWidget(card);
    iconBox->setFixedSize(22, 22);
    iconBox->setStyleSheet(QStringLiteral("background: %1; border-radius: 5px;").arg(lit ? tabRgba(c.red, 0.12) : DeskKit::css(c.control)));
    auto* iconLayout = new QHBoxLayout(iconBox);
    iconLayout->setContentsMargins(3, 3, 3, 3);
    iconLayout->addWidget(new MixerGlyph(TabGlyph(glyph), QColor::fromRgba(lit ? c.red : c.textMuted), 16, crossed, iconBox));
    head->addWidget(iconBox);
    auto* name = new QLabel(label, card);
    name->setObjectName(QStringLiteral("audioCardLabel"));
    name->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(DeskKit::css(c.text)));
    // The small minimum lets the layout squeeze the label, and the text is cut to 170 pixels so
    // that a long name cannot widen the card.
    name->setMinimumWidth(30);
    name->setText(name->fontMetrics().elidedText(label, Qt::ElideRight, 170));
    head->addWidget(name, 1);
    if (stream || monitor) {
        head->addWidget(tabRouteIcon(TabGlyph::broadcast, tr("Stream"), streaming, c, stream, card));
        head->addWidget(tabRouteIcon(TabGlyph::headphones, tr("Monitor"), monitored, c, monitor, card));
    }
    col->addLayout(head);
    col->addWidget(new ZqMeter({tag}, heard.value_or(streaming), card));
    auto* volume = new MGain(gain, maximum, card);
    volume->setObjectName(QStringLiteral("audioCardGain"));
    connect(volume, &GainControl::reported, card, [change](double g) {
        if (change)
            change(g);
    });
    connect(volume, &GainControl::finished, card, [end](double g) {
        if (end)
            end(g);
    });
    col->addWidget(volume);
    return card;
}

void DeskAudioTab::rebuild()
{
    // Stored first, so a rebuild that came from the guest watch is not repeated by the next studio
    // change.
    shownMakeUp_ = makeUp();
    QVBoxLayout* col = LivePanelParts::swapBody(body_, this, column_);
    col->setSpacing(8);
    // The stretch belongs to the widget in the layout, so it has to be set again for each new
    // body.
    column_->setStretchFactor(body_, 1);
    if (!screen_)
        return;
    const ZqColors& c = DeskKit::colors(this);
    auto* mixer = new ZqSection(tr("Mixer"), body_);
    bool anyWindow = false;
    for (const AudioMixerDock::Channel& ch : AudioMixerDock::channels(screen_)) {
        if (ch.key == QLatin1String("calls") || ch.mixerOnly)
            continue;   // the guest cards stand for the call; a phone camera is mixed on the mixer only
        // Set after the skip above: a window channel that is mixed on the mixer only does not
        // count, and the "No video sound" line can still appear.
        anyWindow = anyWindow || ch.key.startsWith(QLatin1String("win:"));
        // The mixer's strip names the microphone's device too; here the card says "Mic 1".
        const QString label = ch.key == QLatin1String("mic") ? LiveAudioDesk::presetTitle(QStringLiteral("mic1")) : ch.label;
        // The mixer strip marks a video window with a film; its card here with a video camera.
        const int glyph = ch.key.startsWith(QLatin1String("win:")) && ch.glyph == int(TabGlyph::film)
                              ? int(TabGlyph::videoCamera)
                              : ch.glyph;
        QWidget* card = sourceCard(label, glyph, ch.crossed, ch.tag, ch.onAir, ch.monitor, ch.toggleAir,
                                   ch.toggleMonitor, ch.gain, ch.maximum, ch.gainReport, ch.gainEnd, mixer);
        // Replaces the common name set by sourceCard. The card's style selects by the "audioCard"
        // property and not by name, so it survives this.
        card->setObjectName(QStringLiteral("audioCard.") + ch.key);
        mixer->addChild(card);
    }
    if (!anyWindow) {
        auto* none = new QLabel(tr("No video sound in this scene"), mixer);
        none->setObjectName(QStringLiteral("audioNoVideo"));
        none->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(DeskKit::css(c.textMuted)));
        mixer->addChild(none);
    }
    for (const CallDeskGuests::Guest& guest : CallDeskGuests::guests()) {
        // Heard whenever the guest's microphone is open; the red border only while also on air.
        const bool live = !guest.micMuted;
        // A guest has no route callbacks, so the card shows no route buttons. The volume may go up
        // to 2.0, twice the normal level, and is sent while it moves; nothing is done at the end
        // of the move.
        QWidget* card = sourceCard(guest.shownName() + QStringLiteral("\n") + guestNote(guest.micMuted, guest.state),
                                   int(TabGlyph::person), guest.micMuted, QStringLiteral("guest:") + guest.slot,
                                   live && guest.state == QLatin1String("live"), false, {}, {}, guest.volume, 2.0,
                                   [guest](double g) { CallDeskGuests::setVolume(guest, g); }, {}, mixer, live);
        card->setObjectName(QStringLiteral("mmix-") + guest.slot);
        if (auto* name = card->findChild<QLabel*>(QStringLiteral("audioCardLabel"))) {
            // sourceCard has cut the label to one short line; this puts the name and the note back
            // in full, on two lines.
            name->setText(guest.shownName() + QStringLiteral("\n") + guestNote(guest.micMuted, guest.state));
            name->setWordWrap(true);
        }
        if (auto* meter = card->findChild<ZqMeter*>())
            meter->setProperty("guestLive", live);
        mixer->addChild(card);
    }
    col->addWidget(mixer);

    auto* monitor = new ZqSection(tr("Monitor"), body_);
    auto* speaker = new ZqSwitchRow(tr("Hear on speaker"), screen_->state().run.monitorOn, monitor);
    speaker->setObjectName(QStringLiteral("audioHearOnSpeaker"));
    QPointer<LiveStudio> screen(screen_);
    // The hook flips the monitor and takes no value, so the row's own bool is not used. It is
    // looked up at the click, so a hook set after this build works too.
    connect(speaker, &ZqSwitchRow::toggled, this, [screen](bool) {
        if (screen && screen->hooks().desk.toggleMonitor)
            screen->hooks().desk.toggleMonitor();
    });
    monitor->addChild(speaker);
    col->addWidget(monitor);

    auto* quality = new ZqSection(tr("Audio quality"), body_);
    auto* choice = new ZqSegmented({{kQualities[0], tr("Standard")}, {kQualities[1], tr("High")}, {kQualities[2], tr("Best")}},
                                   screen_->state().audioBitrate, quality);
    choice->setObjectName(QStringLiteral("audioQuality"));
    connect(choice, &ZqSegmented::tapped, this, [this](const QVariant& v) { chooseQuality(v.toInt()); });
    quality->addChild(choice);
    col->addWidget(quality);
    // Takes up the spare height so that the sections stay together at the top.
    col->addStretch(1);
}

void DeskAudioTab::chooseQuality(int bps)
{
    if (!screen_)
        return;
    // The state is set before the signal because refresh reads it from there: the new bitrate
    // changes the text and the tab is drawn with the new choice. Saving the setting and telling
    // the engine then run side by side, and neither waits for the other.
    screen_->state().audioBitrate = bps;
    emit screen_->studioChanged();
    tabFire(SettingsService::setLiveAudioBitrate(bps));
    tabFire(LiveStreamService::setAudioBitrate(bps));
}
