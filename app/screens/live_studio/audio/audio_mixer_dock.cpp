/*
 * Draws the active scene's sounds as a column of strips, each with a meter, a gain slider and
 * buttons for air, monitoring and settings. channels() turns the studio state into a list of plain
 * values and callbacks, and strip() turns one entry into widgets. When the studio changes,
 * refresh() compares makeUp() with the text kept from the last build: a difference rebuilds the
 * widgets, otherwise just the sliders are moved. The callbacks write to the studio or its audio
 * desk, whose change signal leads back to refresh(), so the studio state stays the source of what
 * is shown.
 */
#include "app/screens/live_studio/audio/audio_mixer_dock.h"

#include "app/config/zq_colors.h"
#include "app/screens/live_studio/audio/mixer_glyph.h"
#include "app/screens/live_studio/canvas/pc_box_menu.h"
#include "app/screens/live_studio/base/desk_kit.h"
#include "app/screens/live_studio/base/studio_desk.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/audio/live_audio_desk.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/services/live/live_stream_service.h"
#include "app/services/live/call_desk_guests.h"
#include "app/widgets/desk/gain_slider.h"
#include "app/widgets/desk/pc_db_scale.h"
#include "app/widgets/desk/pc_meter.h"

#include <qcoro/qcorotask.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <set>

namespace {

using Glyph = MixerGlyph::Kind;

// channels() asks this only for boxes that passed mixerListsBox(), so of those types video is the
// one that falls to the default. A type added there gets the film glyph until it has a case here.
Glyph mixerGlyphForType(LiveSourceType type)
{
    switch (type) {
    case LiveSourceType::browser:
        return Glyph::globe;
    case LiveSourceType::decklink:
        return Glyph::hdmi;
    case LiveSourceType::ipcam:
        return Glyph::phone;
    default:
        return Glyph::film;
    }
}

// A phone camera's sound gets a strip here, though the Audio tab shows it no card.
bool mixerListsBox(const LiveSource& source)
{
    return source.type == LiveSourceType::video || source.type == LiveSourceType::browser ||
           source.type == LiveSourceType::decklink || source.type == LiveSourceType::ipcam;
}

} // namespace

// Sets up the scroll area once; later rebuilds replace just the body inside list_.
AudioMixerDock::AudioMixerDock(LiveStudio& screen, QWidget* parent)
    : QWidget(parent)
    , screen_(&screen)
{
    setObjectName(QStringLiteral("audioMixerDock"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("audioMixerScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto* inner = new QWidget(scroll);
    inner->setObjectName(QStringLiteral("audioMixerList"));
    list_ = new QVBoxLayout(inner);
    list_->setContentsMargins(0, 0, 4, 0);
    list_->setSpacing(6);
    scroll->setWidget(inner);
    column->addWidget(scroll, 1);
    QPointer<AudioMixerDock> self(this);
    connect(&screen, &LiveStudio::studioChanged, this, [self] {
        if (self)
            self->refresh();
    });
    // The watcher is a bare callback with no receiver that Qt could disconnect, so it tests the
    // pointer itself and its id is kept for the destructor. A guest change rebuilds outright,
    // without comparing the make-up.
    callWatch_ = CallDeskGuests::watch([self] {
        if (self)
            self->rebuild();
    });
    // The first build is done by hand, as neither the signal nor the watcher has to fire on
    // opening.
    rebuild();
}

AudioMixerDock::~AudioMixerDock()
{
    CallDeskGuests::unwatch(callWatch_);
}

QString AudioMixerDock::readout(double gain, bool onAir)
{
    if (!onAir)
        return QStringLiteral("Muted");
    // Infinity and not-a-number are treated as silence and so end at "-inf dB".
    if (!std::isfinite(gain))
        gain = 0;
    // A slider may stop a hair off full level. 0.999 works out at about -0.009 dB, and this band
    // shows such values as a plain zero without a stray sign.
    if (gain >= 0.999 && gain <= 1.001)
        return QStringLiteral("0.0 dB");
    // The logarithm has no value at zero, so it is taken only above 0.0001, which is -80 dB;
    // anything lower reads as minus infinity.
    if (gain > 0.0001)
        return QString::number(20.0 * std::log10(gain), 'f', 1) + QStringLiteral(" dB");
    return QStringLiteral("-inf dB");
}

QString AudioMixerDock::winMeterTag(const LiveScene& scene, int index)
{
    // The range and the pointer are tested before the type is read. A missing box, an empty one or
    // a bad index therefore gets the "win:" form, while a decklink box at index 2 gives "card:2".
    const bool card = index >= 0 && index < int(scene.windows.size()) && scene.windows[std::size_t(index)] &&
                      scene.windows[std::size_t(index)]->type == LiveSourceType::decklink;
    return (card ? QStringLiteral("card:") : QStringLiteral("win:")) + QString::number(index);
}

LiveAudioDesk* AudioMixerDock::audio() const
{
    return LiveAudioDesk::of(screen_);
}

// Dragging a slider reports a gain, which emits studioChanged and lands here in the middle of the
// drag. Gain is not part of the make-up, so the slider under the mouse survives and is merely set
// to the value it has just reported.
void AudioMixerDock::refresh()
{
    if (makeUp() != shownMakeUp_) {
        rebuild();
        return;
    }
    for (const Channel& channel : channels(screen_)) {
        auto found = sliders_.find(channel.key);
        // A channel without a live slider is passed over; the next rebuild fills the map again.
        if (found != sliders_.end() && found->second)
            found->second->setValue(channel.gain);
    }
}

// Joins what decides the look of the dock, apart from levels, into one text for comparing. A new
// thing drawn in head(), strip() or guestRows() has to be added here too, or a change of it will
// not show until something else forces a rebuild.
QString AudioMixerDock::makeUp() const
{
    QStringList parts;
    if (!screen_)
        return {};
    const LiveStudioState& s = screen_->state();
    // The monitor switch colours the chip in the head, the audio key colours one strip's gear, and
    // the expanded flag decides whether the guest rows are there.
    parts << QString::number(s.run.monitorOn) << s.desk.audioKey.value_or(QString()) << QString::number(s.desk.callsExpanded);
    for (const Channel& c : channels(screen_))
        parts << c.key + QLatin1Char('|') + c.label + QLatin1Char('|') + c.tag + QString::number(c.onAir) +
                     QString::number(c.monitor) + QString::number(c.glyph) + QString::number(c.crossed);
    for (const CallDeskGuests::Guest& g : CallDeskGuests::guests())
        parts << g.slot + g.shownName() + QString::number(g.airMuted) + QString::number(g.listen);
    // The separator is a control character that names hardly contain, so text moving from one part
    // to its neighbour still changes the result.
    return parts.join(QLatin1Char('\x1f'));
}

// Gives a snapshot in strip order: the scene's sound entries first, then its boxes. The list is
// empty without a studio, an audio desk or an active scene. The callbacks outlive the snapshot
// inside the widgets, so they hold a guarded studio pointer and look up the desk when they are
// used.
std::vector<AudioMixerDock::Channel> AudioMixerDock::channels(LiveStudio* screen_)
{
    std::vector<Channel> out;
    if (!screen_ || !LiveAudioDesk::of(screen_))
        return out;
    LiveStudioState& state = screen_->state();
    const LiveScene* program = state.activeScene();
    if (!program)
        return out;
    sceneChannels(screen_, *program, out);
    const int programIndex = state.scenes().active;
    QPointer<LiveStudio> screen(screen_);
    // The index is the box's place in the scene, and skipped boxes still count. With an unlisted
    // box at 0 and a video at 1, the single channel uses index 1 in its key, tag and callbacks.
    for (int i = 0; i < int(program->windows.size()); ++i) {
        const auto& source = program->windows[std::size_t(i)];
        if (!source || !mixerListsBox(*source))
            continue;
        Channel c;
        c.glyph = int(mixerGlyphForType(source->type));
        c.mixerOnly = source->type == LiveSourceType::ipcam;
        c.label = PcBoxMenu::sourceLabel(*source);
        // The key names the strip and its slider, and the same tag addresses the gain in the
        // stream service. The meter tag beside it is made separately because it differs for
        // decklink boxes.
        c.key = winGainTag(i);
        c.tag = winMeterTag(*program, i);
        c.onAir = source->audioOn;
        c.monitor = source->monitorOn;
        c.gain = source->gain;
        c.toggleAir = [screen, i, programIndex] {
            if (LiveAudioDesk* a = LiveAudioDesk::of(screen))
                a->toggleSourceMute(i, programIndex);
        };
        c.toggleMonitor = [screen, i, programIndex] {
            if (LiveAudioDesk* a = LiveAudioDesk::of(screen))
                a->toggleSourceMonitor(i, programIndex);
        };
        const QString sceneId = program->id;
        // Carries the scene's id and the box's index but no pointer to the box, since the scene or
        // the box may be gone by the time the slider reports.
        c.gainReport = [screen, sceneId, i](double gain) {
            if (!screen)
                return;
            LiveScene* scene = screen->state().sceneById(sceneId);
            if (!scene || i >= int(scene->windows.size()) || !scene->windows[std::size_t(i)])
                return;
            // The gain is stored before the signal, because refresh() reads it back during the
            // emit and would otherwise return the slider to the old value. The engine is told
            // afterwards, and its answer is not waited for.
            scene->windows[std::size_t(i)]->gain = gain;
            emit screen->studioChanged();
            auto sending = LiveStreamService::setSourceGain(winGainTag(i), gain);
            Q_UNUSED(sending);
        };
        // Saving waits for the slider's finished signal, so a long drag does not write the scenes
        // at each step.
        c.gainEnd = [screen](double) {
            if (screen)
                screen->saveScenes();
        };
        out.push_back(std::move(c));
    }
    return out;
}

// Relies on the caller having checked that the studio has an audio desk, as channels() does.
// Entries without a preset are files of the scene itself; the others name a shared source, whose
// state comes from the preset set or the desk.
void AudioMixerDock::sceneChannels(LiveStudio* screen_, const LiveScene& scene, std::vector<Channel>& out)
{
    LiveAudioDesk* a = LiveAudioDesk::of(screen_);
    const LivePresetSet& presets = a->presets();
    QPointer<LiveStudio> screen(screen_);
    auto deskOf = [screen] { return LiveAudioDesk::of(screen); };
    // A preset listed twice in the scene gets one strip, at its first place, because both entries
    // would steer the same source. The scene's own files are not checked this way.
    std::set<QString> seen;
    for (const LiveSceneAudio& entry : scene.audios) {
        if (!entry.preset) {
            if (entry.path.isEmpty())
                continue;
            Channel c;
            c.glyph = int(Glyph::note);
            c.crossed = entry.muted;
            // Without a name the last part of the path stands in: "/music/intro.mp3" shows as
            // "intro.mp3".
            c.label = entry.name.isEmpty() ? entry.path.section(QLatin1Char('/'), -1) : entry.name;
            // The key comes from the entry's id and the tag from its path, so one file added twice
            // has two strips with their own volumes while both meters use the same tag.
            c.key = QStringLiteral("own:") + entry.id;
            c.tag = QStringLiteral("musicpath:") + entry.path;
            c.onAir = !entry.muted;
            c.monitor = entry.monitor;
            c.gain = entry.volume;
            // Files stop at full level, with no boost above it; strip() shortens the slider to
            // match.
            c.maximum = 1.0;
            const QString sceneId = scene.id, audioId = entry.id;
            c.toggleAir = [deskOf, sceneId, audioId] {
                if (LiveAudioDesk* d = deskOf())
                    d->toggleOwnAudioMute(sceneId, audioId);
            };
            c.toggleMonitor = [deskOf, sceneId, audioId] {
                if (LiveAudioDesk* d = deskOf())
                    d->toggleFileMonitor(sceneId, audioId);
            };
            c.gainReport = [screen, sceneId, audioId](double gain) {
                if (LiveAudioDesk* d = LiveAudioDesk::of(screen))
                    d->setOwnVolume(sceneId, audioId, gain);
            };
            c.gainEnd = [screen](double) {
                if (screen)
                    screen->saveScenes();
            };
            out.push_back(std::move(c));
            continue;
        }
        const QString key = *entry.preset;
        if (!seen.insert(key).second)
            continue;
        if (key == QLatin1String("calls")) {
            out.push_back(callsChannel(screen_));
            continue;
        }
        // The first microphone is handled apart from the slots below, as its mute, monitor and
        // gain are kept in places of their own.
        if (key == QLatin1String("mic1")) {
            Channel c;
            c.glyph = int(Glyph::mic);
            c.crossed = a->micMuted();
            c.label = QStringLiteral("Mic 1 \u00B7 ") + a->presetDetail(key);
            c.key = c.tag = QStringLiteral("mic");
            c.onAir = !a->micMuted();
            c.monitor = a->micMonitor();
            c.gain = presets.mic1Gain;
            c.toggleAir = [deskOf] {
                if (LiveAudioDesk* d = deskOf())
                    d->toggleMicMute();
            };
            c.toggleMonitor = [deskOf] {
                if (LiveAudioDesk* d = deskOf())
                    d->toggleMicMonitor();
            };
            c.gainReport = [deskOf](double gain) {
                if (LiveAudioDesk* d = deskOf())
                    d->setMic1Gain(gain);
            };
            c.gainEnd = [screen](double) {
                if (screen)
                    screen->saveScenes();
            };
            out.push_back(std::move(c));
            continue;
        }
        // Slot numbers start at 0 but the names do not: slot 0 is "mic2" for a microphone and
        // "audio1" for a file. An entry whose slot has been emptied matches neither branch and
        // gets no strip.
        for (int slot = 0; slot < LivePresetSet::kSlots; ++slot) {
            const QString micKey = QStringLiteral("mic") + QString::number(slot + 2);
            const QString fileKey = QStringLiteral("audio") + QString::number(slot + 1);
            if (key == micKey && presets.extraMics[slot]) {
                const LiveExtraMic& mic = *presets.extraMics[slot];
                Channel c;
                c.glyph = int(Glyph::micOutline);
                c.crossed = presets.isMuted(key);
                // The number goes in first and the device's label last, so a percent sign inside
                // the label is not taken for a placeholder.
                c.label = QStringLiteral("Mic %1 \u00B7 %2").arg(slot + 2).arg(mic.label);
                // Key and tag differ here: the prefix is fixed and the slot follows it, so the
                // microphone in slot 1 has the key "mic2:1" and the tag "mic3".
                c.key = QStringLiteral("mic2:") + QString::number(slot);
                c.tag = key;
                c.onAir = !presets.isMuted(key);
                c.monitor = mic.monitor;
                c.gain = mic.gain;
                c.toggleAir = [deskOf, key] {
                    if (LiveAudioDesk* d = deskOf())
                        d->toggleAudioKeyMute(key);
                };
                c.toggleMonitor = [deskOf, slot] {
                    // The present state is read at the click and then reversed, and the slot is
                    // tested again because it may have been emptied since the strip was drawn. An
                    // empty slot counts as not monitored.
                    if (LiveAudioDesk* d = deskOf())
                        d->setExtraMicMonitor(slot, !(d->presets().extraMics[slot] && d->presets().extraMics[slot]->monitor));
                };
                c.gainReport = [deskOf, slot](double gain) {
                    if (LiveAudioDesk* d = deskOf())
                        d->setExtraMicGain(slot, gain);
                };
                c.gainEnd = [screen](double) {
                    if (screen)
                        screen->saveScenes();
                };
                out.push_back(std::move(c));
            }
            if (key == fileKey && presets.presetAudioSlots[slot]) {
                const LiveSceneAudio& file = *presets.presetAudioSlots[slot];
                Channel c;
                c.glyph = int(Glyph::note);
                c.crossed = presets.isMuted(key);
                c.label = LiveAudioDesk::presetTitle(key) + QStringLiteral(" \u00B7 ") + file.name;
                c.key = QStringLiteral("file:") + QString::number(slot);
                c.tag = QStringLiteral("musicpath:") + file.path;
                c.onAir = !presets.isMuted(key);
                c.monitor = file.monitor;
                c.gain = file.volume;
                c.maximum = 1.0;
                c.toggleAir = [deskOf, key] {
                    if (LiveAudioDesk* d = deskOf())
                        d->toggleAudioKeyMute(key);
                };
                // A preset file belongs to no single scene, so the desk gets an empty scene id and
                // this key in place of an entry id.
                const QString fileRef = c.key;
                c.toggleMonitor = [deskOf, fileRef] {
                    if (LiveAudioDesk* d = deskOf())
                        d->toggleFileMonitor(QString(), fileRef);
                };
                c.gainReport = [deskOf, slot](double gain) {
                    if (LiveAudioDesk* d = deskOf())
                        d->setPresetVolume(slot, gain);
                };
                c.gainEnd = [screen](double) {
                    if (screen)
                        screen->saveScenes();
                };
                out.push_back(std::move(c));
            }
        }
    }
}

// All guests of the call share this one channel; their own levels are in the rows from
// guestRows(). Like sceneChannels(), it needs the audio desk to be there.
AudioMixerDock::Channel AudioMixerDock::callsChannel(LiveStudio* screen_)
{
    LiveAudioDesk* a = LiveAudioDesk::of(screen_);
    const int n = int(CallDeskGuests::guests().size());
    const bool muted = a->audioKeyMuted(QStringLiteral("calls"));
    QPointer<LiveStudio> screen(screen_);
    Channel c;
    c.glyph = int(muted ? Glyph::person : Glyph::group);
    c.crossed = muted;
    // No guests leaves the bare title, one gives "1 guest" and three give "3 guests".
    c.label = n == 0 ? QStringLiteral("Video call audio")
              : n == 1 ? QStringLiteral("Video call audio \u00B7 1 guest")
                       : QStringLiteral("Video call audio \u00B7 %1 guests").arg(n);
    c.key = c.tag = QStringLiteral("calls");
    c.onAir = !muted;
    c.monitor = a->presets().callsAudio.monitor;
    c.gain = a->presets().callsAudio.gain;
    c.toggleAir = [screen] {
        if (LiveAudioDesk* d = LiveAudioDesk::of(screen))
            d->toggleAudioKeyMute(QStringLiteral("calls"));
    };
    c.toggleMonitor = [screen] {
        if (LiveAudioDesk* d = LiveAudioDesk::of(screen))
            d->setCallsMonitor(!d->presets().callsAudio.monitor);
    };
    c.gainReport = [screen](double gain) {
        if (LiveAudioDesk* d = LiveAudioDesk::of(screen))
            d->setCallsGain(gain);
    };
    c.gainEnd = [screen](double) {
        if (screen)
            screen->saveScenes();
    };
    // Without guests the callback stays empty, and strip() takes that as the sign to draw neither
    // the arrow nor the rows, even if the desk still remembers being expanded.
    if (n >= 1) {
        c.expanded = screen_->state().desk.callsExpanded;
        c.onExpand = [screen] {
            if (!screen)
                return;
            screen->state().desk.callsExpanded = !screen->state().desk.callsExpanded;
            // The flag is part of the make-up, so this signal is what makes the dock rebuild with
            // the rows shown or hidden.
            emit screen->studioChanged();
        };
    }
    return c;
}

QWidget* AudioMixerDock::head(QWidget* parent)
{
    const ZqColors& c = DeskKit::colors(this);
    auto* bar = new QWidget(parent);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* title = new QLabel(tr("Audio mixer"), bar);
    title->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 12px; color: %1;").arg(DeskKit::css(c.text)));
    row->addWidget(title, 1);
    QPointer<LiveStudio> screen(screen_);
    const bool monitorOn = screen_->state().run.monitorOn;
    // The hook is tested when clicked, not when the chip is made, so it can be set or cleared
    // while the dock is open.
    QAbstractButton* chip = DeskKit::zqChip(tr("Monitor"), [screen] {
        if (screen && screen->hooks().desk.toggleMonitor)
            screen->hooks().desk.toggleMonitor();
    }, monitorOn, bar);
    chip->setObjectName(QStringLiteral("mixerMonitorChip"));
    chip->setIcon(MixerGlyph::icon(Glyph::headphones, monitorOn ? c.onAccent : c.textMuted, 14));
    row->addWidget(chip);
    auto* master = MixerGlyph::button(Glyph::gear, c.textMuted, false, tr("Master audio"), false, c, [screen] {
        if (screen && screen->deskFrame())
            screen->deskFrame()->setSideTab(QStringLiteral("audio"));
    }, bar);
    master->setObjectName(QStringLiteral("mixerMasterAudio"));
    master->setFixedSize(30, 26);
    row->addWidget(master);
    return bar;
}

// Builds the widgets for one channel. What is drawn from the channel stays fixed until the next
// rebuild, except the slider and the readout, which follow the gain.
QWidget* AudioMixerDock::strip(const Channel& ch, QWidget* parent)
{
    const ZqColors& c = DeskKit::colors(this);
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("mixerStrip.") + ch.key);
    box->setAttribute(Qt::WA_StyledBackground);
    // The property gives the style rule something to match, so the panel and border go to this box
    // and are not inherited by the labels inside it. It is set before the style sheet, since Qt
    // does not restyle by itself when a property changes later.
    box->setProperty("mixerStrip", true);
    box->setStyleSheet(QStringLiteral("*[mixerStrip=\"true\"] { background: %1; border: 1px solid %2; border-radius: 8px; }")
                           .arg(DeskKit::css(c.panelHi), DeskKit::css(c.border)));
    box->setObjectName(QStringLiteral("mixerStrip.") + ch.key);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(8, 6, 8, 6);
    col->setSpacing(3);

    auto* first = new QHBoxLayout;
    first->setSpacing(6);
    if (ch.onExpand) {
        auto* arrow = MixerGlyph::button(ch.expanded ? Glyph::arrowDown : Glyph::arrowRight, c.textMuted, false,
                                  ch.expanded ? tr("Hide guests") : tr("Show guests"), false, c, ch.onExpand, box);
        arrow->setObjectName(QStringLiteral("mixerExpand"));
        first->addWidget(arrow);
    }
    first->addWidget(new MixerGlyph(Glyph(ch.glyph), QColor::fromRgba(ch.onAir ? c.textMuted : c.red), 16, ch.crossed, box));
    auto* label = new QLabel(box);
    label->setObjectName(QStringLiteral("mixerLabel"));
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(DeskKit::css(c.text)));
    label->setMinimumWidth(40);
    // Long names are cut to 220 pixels with an ellipsis and remain whole in the tooltip.
    label->setText(label->fontMetrics().elidedText(ch.label, Qt::ElideRight, 220));
    label->setToolTip(ch.label);
    first->addWidget(label, 1);
    auto* value = new QLabel(readout(ch.gain, ch.onAir), box);
    value->setObjectName(QStringLiteral("mixerReadout"));
    value->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;")
                             .arg(DeskKit::css(ch.onAir ? c.textMuted : c.red)));
    first->addWidget(value);
    col->addLayout(first);

    col->addWidget(new PcMeter(ch.tag, ch.onAir, box));
    // The scale's 9 px figures in the full ink: in the muted one their hair-thin strokes
    // read 3.4:1 on the light desk.
    col->addWidget(new DeskPainterView<PcDbScale>(PcDbScale(c.text, c.scale), PcDbScale::kHeight, box));

    auto* last = new QHBoxLayout;
    last->setSpacing(4);
    auto* slider = new GainSlider(ch.gain, box);
    // The slider counts kSteps positions for a gain of 1.0, so a maximum of 1.0 puts its end at
    // exactly kSteps. Channels that reach 2.0 keep the slider's own range.
    if (ch.maximum < 2.0)
        slider->slider()->setMaximum(int(std::lround(ch.maximum * GainControl::kSteps)));
    slider->setFixedHeight(24);
    slider->setObjectName(QStringLiteral("mixerGain"));
    // Copied out because the channel lives in a temporary list that is gone once rebuild()
    // returns, while the handlers stay with the widgets.
    const auto report = ch.gainReport;
    const auto end = ch.gainEnd;
    QPointer<QLabel> readoutLabel(value);
    const bool onAir = ch.onAir;
    // The readout is written before the report, because the report can set off studioChanged and
    // with it other work in this dock. The box is the receiver, so the connection ends with the
    // strip.
    connect(slider, &GainControl::reported, box, [report, readoutLabel, onAir](double g) {
        if (readoutLabel)
            readoutLabel->setText(readout(g, onAir));
        if (report)
            report(g);
    });
    connect(slider, &GainControl::finished, box, [end](double g) {
        if (end)
            end(g);
    });
    // refresh() finds the slider by this key, so keys must differ between channels; with a shared
    // key just the last slider would be kept.
    sliders_[ch.key] = slider;
    last->addWidget(slider, 1);
    last->addWidget(MixerGlyph::button(Glyph::speaker, ch.onAir ? c.text : c.red, !ch.onAir,
                                ch.onAir ? tr("On air \u2014 click to mute") : tr("Muted \u2014 click to put on air"),
                                false, c, ch.toggleAir, box));
    last->addWidget(MixerGlyph::button(Glyph::headphones, ch.monitor ? c.accent : c.textMuted, false,
                                ch.monitor ? tr("Monitor on") : tr("Monitor off"), ch.monitor, c, ch.toggleMonitor, box));
    QPointer<LiveStudio> screen(screen_);
    const QString key = ch.key;
    // With no key chosen the optional is empty and compares unequal to any text, so no gear is
    // lit.
    const bool open = screen_->state().desk.audioKey == key;
    auto* settings = MixerGlyph::button(Glyph::gear, open ? c.accent : c.textMuted, false, tr("Audio settings"), false, c,
                                 [screen, key] {
                                     if (!screen || !screen->deskFrame())
                                         return;
                                     // The call's settings are on the guests tab, so the chosen
                                     // audio key is left alone here.
                                     if (key == QLatin1String("calls")) {
                                         screen->deskFrame()->setSideTab(QStringLiteral("guests"));
                                         return;
                                     }
                                     // The key is set before the tool opens, so the inspector
                                     // already finds the right channel. The signal then changes
                                     // the make-up, and the rebuild lights this gear and dims the
                                     // former one.
                                     screen->state().desk.audioKey = key;
                                     screen->deskFrame()->zqOpenTool(StudioInspector::audio);
                                     emit screen->studioChanged();
                                 },
                                 box);
    settings->setObjectName(QStringLiteral("mixerSettings"));
    last->addWidget(settings);
    col->addLayout(last);
    if (ch.onExpand && ch.expanded)
        col->addWidget(guestRows(box));
    return box;
}

// One row per guest, in the order the guest list gives them, added beneath the call's strip while
// it is expanded.
QWidget* AudioMixerDock::guestRows(QWidget* parent)
{
    const ZqColors& c = DeskKit::colors(this);
    auto* rows = new QWidget(parent);
    rows->setObjectName(QStringLiteral("mixerGuestRows"));
    auto* col = new QVBoxLayout(rows);
    col->setContentsMargins(12, 4, 0, 0);
    col->setSpacing(4);
    for (const CallDeskGuests::Guest& guest : CallDeskGuests::guests()) {
        auto* row = new QWidget(rows);
        row->setObjectName(QStringLiteral("mixerGuest.") + guest.slot);
        auto* inner = new QVBoxLayout(row);
        inner->setContentsMargins(0, 0, 0, 0);
        inner->setSpacing(2);
        auto* top = new QHBoxLayout;
        top->addWidget(new MixerGlyph(Glyph::person, QColor::fromRgba(guest.airMuted ? c.red : c.textMuted), 14,
                                      guest.airMuted, row));
        auto* name = new QLabel(guest.shownName(), row);
        name->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(DeskKit::css(c.text)));
        top->addWidget(name, 1);
        if (guest.airMuted) {
            auto* muted = new QLabel(tr("Muted"), row);
            muted->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(DeskKit::css(c.red)));
            top->addWidget(muted);
        }
        inner->addLayout(top);
        inner->addWidget(new PcMeter(QStringLiteral("guest:") + guest.slot, !guest.airMuted, row));
        auto* bottom = new QHBoxLayout;
        auto* gain = new GainSlider(guest.volume, row);
        gain->setFixedHeight(24);
        // The handlers keep a copy of the guest, since the list may change after the row is drawn.
        // The two toggles below send the opposite of the state in that copy, which is why mute and
        // listen are part of the make-up.
        connect(gain, &GainControl::reported, row, [guest](double g) { CallDeskGuests::setVolume(guest, g); });
        bottom->addWidget(gain, 1);
        bottom->addWidget(MixerGlyph::button(Glyph::speaker, guest.airMuted ? c.red : c.text, guest.airMuted,
                                      guest.airMuted ? tr("Muted: click to put on air") : tr("On air: click to mute"),
                                      false, c, [guest] { CallDeskGuests::setAirMuted(guest, !guest.airMuted); }, row));
        bottom->addWidget(MixerGlyph::button(Glyph::headphones, guest.listen ? c.accent : c.textMuted, false,
                                      guest.listen ? tr("Listen on") : tr("Listen off"), guest.listen, c,
                                      [guest] { CallDeskGuests::setListen(guest, !guest.listen); }, row));
        inner->addLayout(bottom);
        col->addWidget(row);
    }
    return rows;
}

// Replaces the whole body. It may be running inside a click on one of the old strips, for instance
// its gear or the expand arrow.
void AudioMixerDock::rebuild()
{
    // Kept before the widgets are made, so the next refresh() compares against the state this
    // build was drawn from.
    shownMakeUp_ = makeUp();
    // Emptied before the old body goes, so refresh() cannot reach a slider that is waiting to be
    // deleted.
    sliders_.clear();
    if (body_) {
        // Deletion is put off until control is back in the event loop, because the button being
        // clicked may belong to this body. Hiding it at once frees its place in the layout, so old
        // and new strips are not shown together.
        body_->hide();
        body_->deleteLater();
    }
    body_ = new QWidget(list_->parentWidget());
    auto* col = new QVBoxLayout(body_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    // Once the studio is gone the body holds nothing but the stretch; head() and strip() read the
    // studio without a check and depend on this one.
    if (screen_) {
        col->addWidget(head(body_));
        for (const Channel& ch : channels(screen_))
            col->addWidget(strip(ch, body_));
    }
    col->addStretch(1);
    list_->addWidget(body_);
}
