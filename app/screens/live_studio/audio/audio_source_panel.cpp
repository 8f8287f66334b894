/*
 * Shows the settings of one audio source, the one named by the key in the desk state. resolve()
 * turns that key into a kind with a slot, box or scene audio, makeUp() folds the shown settings
 * into one text, and rebuild() swaps the body and runs the builder for the kind. After each
 * studioChanged signal refresh() compares that text with the stored one and rebuilds just when
 * they differ. The controls hold no state of their own: their handlers look up LiveAudioDesk again
 * through a guarded screen pointer and pass the change to it.
 */
#include "app/screens/live_studio/audio/audio_source_panel.h"

#include "app/screens/live_studio/canvas/pc_box_menu.h"
#include "app/screens/live_studio/base/desk_kit.h"
#include "app/screens/live_studio/graphics/live_panel_parts.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/audio/live_audio_desk.h"
#include "app/screens/live_studio/audio/mixer_glyph.h"
#include "app/widgets/desk/gain_slider.h"
#include "app/widgets/desk/zq_empty.h"
#include "app/widgets/desk/zq_section.h"
#include "app/widgets/desk/zq_sheet.h"
#include "app/widgets/desk/zq_switch_row.h"
#include "app/widgets/desk/zq_tile.h"

#include <qcoro/qcorotask.h>

#include <QMenu>
#include <cmath>
#include <QSlider>
#include <QVBoxLayout>

namespace {

// The key's number: the integer after the first ":", -1 when there is none or it is not one.
int audioPanelNumber(const QString& key)
{
    // "win:3" gives 3, "win:3:x" also 3, while "mic" and "own:abc" give -1. A negative number such
    // as "win:-2" comes back as it stands, so callers test for n >= 0.
    const int colon = key.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return -1;
    const QString part = key.mid(colon + 1).section(QLatin1Char(':'), 0, 0);
    bool ok = false;
    const int n = part.toInt(&ok);
    return ok ? n : -1;
}

// The result points into the scene's own list, so use it at once and keep the ids, not the
// pointer, for anything that runs later. A null scene counts as one without audio.
const LiveSceneAudio* audioPanelFind(const LiveScene* scene, const QString& id)
{
    if (!scene)
        return nullptr;
    for (const LiveSceneAudio& a : scene->audios)
        if (a.id == id)
            return &a;
    return nullptr;
}

// The mixer's own speaker and headphones, as one-colour icons for the switch rows.
ZqIcon audioPanelSpeakerIcon()
{
    return ZqIcon(MixerGlyph::icon(MixerGlyph::Kind::speaker, 0xFF000000u, 16));
}

ZqIcon audioPanelHeadphonesIcon()
{
    return ZqIcon(MixerGlyph::icon(MixerGlyph::Kind::headphones, 0xFF000000u, 16));
}

ZqSwitchRow* audioPanelSwitch(const QString& label, const ZqIcon& icon, bool on, const QString& name,
                              std::function<void()> action, QWidget* parent)
{
    auto* row = new ZqSwitchRow(label, on, parent);
    row->setObjectName(name);
    row->setIcon(icon);
    // The new switch position is dropped: the action asks the desk to flip its own value. With the
    // parent as context, the connection ends when the section is deleted.
    QObject::connect(row, &ZqSwitchRow::toggled, parent, [action](bool) {
        if (action)
            action();
    });
    return row;
}

// Runs a coroutine without waiting for it. A QCoro task starts at the call and goes on after its
// Task object is destroyed, so dropping the local here does not stop it. Nobody receives its
// result, and the coroutine has to guard for itself whatever it touches after a co_await.
void audioPanelFire(QCoro::Task<void>&& task)
{
    auto started = std::move(task);
    Q_UNUSED(started);
}

// A gain or volume slider: each report goes to `report`, the release saves the book.
GainSlider* audioPanelGain(double value, double maximum, std::function<void(double)> report,
                           QPointer<LiveStudio> screen, QWidget* parent)
{
    auto* gain = new GainSlider(value, parent);
    gain->setObjectName(QStringLiteral("audioGain"));
    // File volumes end at 1.0, so the slider's top becomes kSteps steps instead of its wider
    // default. The value is set again afterwards because it was first placed on the old range.
    if (maximum < 2.0) {
        gain->slider()->setMaximum(int(std::lround(maximum * GainControl::kSteps)));
        gain->setValue(value);
    }
    // Unlike the action of a switch, `report` is called without a check, so it must never be
    // empty.
    QObject::connect(gain, &GainControl::reported, gain, [report](double g) { report(g); });
    QObject::connect(gain, &GainControl::finished, gain, [screen](double) {
        if (screen)
            screen->saveScenes();
    });
    return gain;
}

} // namespace

AudioSourcePanel::AudioSourcePanel(LiveStudio& screen, QWidget* parent)
    : QWidget(parent)
    , screen_(&screen)
{
    setObjectName(QStringLiteral("audioSourcePanel"));
    // The column has to exist before rebuild() below, which puts the first body into it.
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    QPointer<AudioSourcePanel> self(this);
    connect(&screen, &LiveStudio::studioChanged, this, [self] {
        if (self)
            self->refresh();
    });
    rebuild();
}

LiveAudioDesk* AudioSourcePanel::audio() const
{
    return LiveAudioDesk::of(screen_);
}

// Gives a filled result only if the thing the key names exists right now; otherwise the kind stays
// empty and the panel shows its hint. The builders rely on this: they use the desk, the slot and
// the box without testing them again.
AudioSourcePanel::Resolved AudioSourcePanel::resolve() const
{
    Resolved r;
    if (!screen_ || !audio() || !screen_->state().desk.audioKey)
        return r;
    const LiveStudioState& s = screen_->state();
    const QString key = *s.desk.audioKey;
    const QString head = key.section(QLatin1Char(':'), 0, 0);
    const int n = audioPanelNumber(key);
    const LivePresetSet& presets = audio()->presets();
    if (key == QLatin1String("mic")) {
        r.kind = key;
    } else if (head == QLatin1String("mic2") && n >= 0 && n < LivePresetSet::kSlots && presets.extraMics[n]) {
        // "mic2:0" becomes kind "mic2" with slot 0. The range is tested before the slot is read,
        // so a number outside 0 to kSlots - 1 never indexes the array.
        r = {head, n};
    } else if (head == QLatin1String("file") && n >= 0 && n < LivePresetSet::kSlots && presets.presetAudioSlots[n]) {
        r = {head, n};
    } else if (head == QLatin1String("own") && key.size() > 4) {
        // "own:" is four characters long, so the size test above demands a non-empty id. The id is
        // everything after it, further colons included.
        const QString id = key.mid(4);
        // The stage scene's audio first: the desk edits what is staged.
        const LiveScene* stage = s.stageScene();
        const LiveScene* program = s.activeScene();
        // The id of the scene that holds the audio goes into the result, so later edits reach that
        // scene. If neither scene has the audio, the result stays empty.
        const LiveScene* owner = audioPanelFind(stage, id) ? stage : audioPanelFind(program, id) ? program : nullptr;
        if (owner)
            r = {head, -1, owner->id, id};
    } else if (head == QLatin1String("win") && n >= 0) {
        // Boxes are looked up in the program scene alone, by their index in its windows, where an
        // entry may be null.
        const LiveScene* program = s.activeScene();
        if (program && n < int(program->windows.size()) && program->windows[std::size_t(n)])
            r = {head, n};
    }
    return r;
}

// Gains and volumes are left out on purpose of the comparison: moving a slider must not replace
// the panel it sits in. Any other value a builder starts to show has to be added here, or
// refresh() will not notice when it changes.
QString AudioSourcePanel::makeUp() const
{
    if (!screen_ || !audio())
        return {};
    const Resolved r = resolve();
    const LiveAudioDesk& a = *audio();
    // For the microphone list the count stands in, with -1 for a list not there yet, so that its
    // arrival differs even when it is empty and the count is 0.
    QStringList parts{r.kind, QString::number(r.number), r.sceneId, r.audioId, QString::number(a.micMuted()),
                      QString::number(a.micMonitor()), a.micName(), QString::number(a.micId()),
                      QString::number(a.deskMics() ? int(a.deskMics()->size()) : -1)};
    for (const QString& k : a.presets().presetMuted)
        parts << k;
    // An empty slot still adds a "-", which keeps the positions: a microphone moving from slot 0
    // to slot 1 changes the text. All slots go in, so a change in another slot rebuilds this panel
    // too.
    for (const auto& m : a.presets().extraMics)
        parts << (m ? m->label + QString::number(m->device) + QString::number(m->monitor) : QStringLiteral("-"));
    for (const auto& f : a.presets().presetAudioSlots)
        parts << (f ? f->name + QString::number(f->loop) : QStringLiteral("-"));
    if (r.kind == QLatin1String("own"))
        if (const LiveSceneAudio* au = audioPanelFind(screen_->state().sceneById(r.sceneId), r.audioId))
            parts << au->name + QString::number(au->muted) + QString::number(au->loop);
    if (r.kind == QLatin1String("win"))
        if (const LiveScene* program = screen_->state().activeScene()) {
            // resolve() has just checked this index and entry against the same program scene, so
            // neither is tested again.
            const LiveSource& src = *program->windows[std::size_t(r.number)];
            parts << QString::number(src.audioOn) + QString::number(src.monitorOn) + PcBoxMenu::sourceLabel(src);
        }
    // The control character keeps neighbouring parts apart: "ab" and "c" must not read the same as
    // "a" and "bc".
    return parts.join(QLatin1Char('\x1f'));
}

void AudioSourcePanel::refresh()
{
    // A slider being dragged keeps its panel; the next change after the release rebuilds.
    if (LivePanelParts::sliderDown(this))
        return;
    if (makeUp() != shownMakeUp_)
        rebuild();
}

void AudioSourcePanel::rebuild()
{
    // Taken before the body is built, so a change that happens during the build, such as the
    // arrival of the microphone list buildExtraMic() asks for, still differs from the stored text
    // at the next refresh().
    shownMakeUp_ = makeUp();
    // The swap comes before the builders, since they parent their widgets to body_ and add them to
    // the layout returned here.
    QVBoxLayout* col = LivePanelParts::swapBody(body_, this, column_);
    col->setSpacing(8);
    const Resolved r = resolve();
    if (r.kind == QLatin1String("mic"))
        buildMic(col);
    else if (r.kind == QLatin1String("mic2"))
        buildExtraMic(col, r.number);
    else if (r.kind == QLatin1String("file"))
        buildPresetFile(col, r.number);
    else if (r.kind == QLatin1String("own"))
        buildOwn(col, r);
    else if (r.kind == QLatin1String("win"))
        buildBox(col, r.number);
    else
        buildEmpty(col);
    // Takes up the spare height, so the sections stay at the top.
    col->addStretch(1);
}

// Reached with no key set, with a key of unknown form, and when the source it names is gone.
void AudioSourcePanel::buildEmpty(QVBoxLayout* col)
{
    auto* empty = new ZqEmpty(ZqIcon(ZqIcon::Glyph::mic), tr("Pick a source in the Audio mixer."), body_);
    empty->setObjectName(QStringLiteral("audioSourceEmpty"));
    col->addWidget(empty, 1);
}

void AudioSourcePanel::buildMic(QVBoxLayout* col)
{
    LiveAudioDesk* a = audio();
    QPointer<LiveStudio> screen(screen_);
    auto* section = new ZqSection(tr("Microphone"), body_);
    // The desk stores "muted" while the switch shows "on air", hence the negation.
    section->addChild(audioPanelSwitch(tr("On air"), ZqIcon(ZqIcon::Glyph::mic), !a->micMuted(), QStringLiteral("audioOnAir"), [screen] {
        if (LiveAudioDesk* d = LiveAudioDesk::of(screen))
            d->toggleMicMute();
    }, section));
    section->addChild(audioPanelSwitch(tr("Monitor"), audioPanelHeadphonesIcon(), a->micMonitor(), QStringLiteral("audioMonitor"), [screen] {
        if (LiveAudioDesk* d = LiveAudioDesk::of(screen))
            d->toggleMicMonitor();
    }, section));
    // Microphones can be raised to 2.0, twice unity, while the file volumes further down stop at
    // 1.0.
    section->addChild(audioPanelGain(a->presets().mic1Gain, 2.0, [screen](double g) {
        if (LiveAudioDesk* d = LiveAudioDesk::of(screen))
            d->setMic1Gain(g);
    }, screen, section));
    col->addWidget(section);
    auto* input = new ZqSection(tr("Input"), body_);
    auto* tile = new ZqTile(a->micName().isEmpty() ? tr("Default mic") : a->micName(), input);
    tile->setObjectName(QStringLiteral("audioInput"));
    tile->setIcon(ZqIcon(ZqIcon::Glyph::mic));
    // The handler captures the screen and not the panel, because the choice can rebuild the panel
    // while the coroutine is still running.
    connect(tile, &ZqTile::clicked, this, [screen] {
        if (screen)
            audioPanelFire(AudioSourcePanel::pickMic(screen));
    });
    input->addChild(tile);
    col->addWidget(input);
}

// The screen pointer is passed by value and so lives in the coroutine, where it turns null if the
// screen is deleted while the sheet is open.
QCoro::Task<void> AudioSourcePanel::pickMic(QPointer<LiveStudio> screen)
{
    LiveAudioDesk* a = LiveAudioDesk::of(screen);
    if (!a)
        co_return;
    // The list and the chosen id are copied here and captured by value, so the sheet shows one
    // fixed state even if the desk's list changes meanwhile.
    const std::vector<LiveDevice> mics = a->mics();
    const int chosen = a->micId();
    auto showing = showZqSheet(screen, tr("Microphone input"), [mics, chosen](ZqSheet* sheet) {
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        for (const LiveDevice& mic : mics) {
            auto* tile = new ZqTile(mic.label, body);
            tile->setObjectName(QStringLiteral("micInput.") + QString::number(mic.id));
            tile->setIcon(ZqIcon(ZqIcon::Glyph::mic));
            tile->setSelected(AudioSourcePanel::micMarked(mics, chosen, mic.id));
            const int id = mic.id;
            // The tile's device id is the sheet's answer, and is read back as an int after the
            // co_await.
            QObject::connect(tile, &ZqTile::clicked, sheet, [sheet, id] { sheet->close(QVariant(id)); });
            column->addWidget(tile);
        }
        return body;
    });
    const std::optional<QVariant> answer = co_await showing;
    // Without an answer, or with one that is not a number, the microphone stays as it was.
    if (!answer || !answer->canConvert<int>())
        co_return;
    // The desk is looked up afresh, since the pointer from before the wait may no longer be valid.
    if (LiveAudioDesk* d = LiveAudioDesk::of(screen))
        d->setMicSource(answer->toInt());
}

// Marks the chosen microphone, or the entry with id -1 if the chosen one is not in the list. With
// ids -1, 4 and 7, a choice of 7 marks 7 alone; a choice of 9 matches nothing, so -1 is marked.
bool AudioSourcePanel::micMarked(const std::vector<LiveDevice>& mics, int chosen, int id)
{
    if (id == chosen)
        return true;
    const bool anyChosen = std::any_of(mics.begin(), mics.end(), [chosen](const LiveDevice& d) { return d.id == chosen; });
    return id == -1 && !anyChosen;
}

void AudioSourcePanel::buildExtraMic(QVBoxLayout* col, int slot)
{
    LiveAudioDesk* a = audio();
    // This reference serves the build only. The handlers capture the slot and the key, as the slot
    // may be emptied or refilled before they run.
    const LiveExtraMic& mic = *a->presets().extraMics[slot];
    // Slots count from 0 but names from 2, the main microphone being the first: slot 0 has the
    // settings key "mic2" and the title "Mic 2", slot 1 has "mic3". The panel's own key for slot 1
    // is "mic2:1", so the two forms must not be mixed up.
    const QString key = QStringLiteral("mic") + QString::number(slot + 2);
    QPointer<LiveStudio> screen(screen_);
    auto* section = new ZqSection(QStringLiteral("Mic ") + QString::number(slot + 2), body_);
    section->addChild(audioPanelSwitch(tr("On air"), ZqIcon(ZqIcon::Glyph::mic), !a->audioKeyMuted(key), QStringLiteral("audioOnAir"), [screen, key] {
        if (LiveAudioDesk* d = LiveAudioDesk::of(screen))
            d->toggleAudioKeyMute(key);
    }, section));
    section->addChild(audioPanelSwitch(tr("Monitor"), audioPanelHeadphonesIcon(), mic.monitor, QStringLiteral("audioMonitor"), [screen, slot] {
        // This setter takes the wanted state, so the flip is worked out at the click from the
        // current preset. An empty slot counts as not monitored.
        if (LiveAudioDesk* d = LiveAudioDesk::of(screen))
            d->setExtraMicMonitor(slot, !(d->presets().extraMics[slot] && d->presets().extraMics[slot]->monitor));
    }, section));
    section->addChild(audioPanelGain(mic.gain, 2.0, [screen, slot](double g) {
        if (LiveAudioDesk* d = LiveAudioDesk::of(screen))
            d->setExtraMicGain(slot, g);
    }, screen, section));
    col->addWidget(section);

    auto* input = new ZqSection(tr("Input"), body_);
    auto* tile = new ZqTile(mic.label, input);
    tile->setObjectName(QStringLiteral("audioMicPicker"));
    tile->setIcon(ZqIcon(ZqIcon::Glyph::mic));
    tile->setToolTip(tr("Choose microphone"));
    // Asks for the list just when there is none. Once it arrives, the count in makeUp() moves off
    // -1 and the next refresh() rebuilds the panel.
    if (!a->deskMics())
        audioPanelFire(a->pcLoadMicList());
    // The bare tile pointer holds because the tile itself sends this signal, and so exists when
    // the handler starts.
    connect(tile, &ZqTile::clicked, this, [screen, slot, tile] {
        LiveAudioDesk* d = LiveAudioDesk::of(screen);
        if (!d)
            return;
        openDeviceMenu(*d, slot, tile);
    });
    input->addChild(tile);
    col->addWidget(input);
}

QMenu* AudioSourcePanel::deviceMenu(LiveAudioDesk& desk, int slot, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("audioDeviceMenu"));
    fillDeviceMenu(menu, desk, slot);
    QPointer<LiveAudioDesk> guard(&desk);
    // One handler on the menu serves all entries through their data, so it keeps working after
    // fillDeviceMenu() has replaced them.
    connect(menu, &QMenu::triggered, menu, [guard, slot](QAction* action) {
        if (!guard)
            return;
        const int id = action->data().toInt();
        // Tested before the device search, so kRemoveDevice must never equal a real device id.
        if (id == kRemoveDevice) {
            guard->pcSetMicDevice(slot, std::nullopt);
            return;
        }
        // The id is looked up in the list as it is at the click; a microphone that has left it
        // changes nothing. The loop runs over a copy, so `mic` stays valid while the desk takes
        // it.
        for (const LiveDevice& mic : guard->deskMics().value_or(std::vector<LiveDevice>{}))
            if (mic.id == id) {
                guard->pcSetMicDevice(slot, mic);
                return;
            }
    });
    return menu;
}

// Can be run again on an open menu, as refillWhenListed() does, because it clears the old entries
// first.
void AudioSourcePanel::fillDeviceMenu(QMenu* menu, LiveAudioDesk& desk, int slot)
{
    menu->clear();
    const std::vector<LiveDevice> mics = desk.deskMics().value_or(std::vector<LiveDevice>{});
    const auto& current = desk.presets().extraMics[slot];
    if (mics.empty())
        menu->addAction(tr("No microphones found"))->setEnabled(false);
    for (const LiveDevice& mic : mics) {
        QAction* entry = menu->addAction(mic.label.isEmpty() ? tr("Microphone") : mic.label);
        entry->setCheckable(true);
        entry->setChecked(current && current->device == mic.id);
        entry->setData(mic.id);
    }
    // An empty slot has nothing to remove, so the entry is offered for a filled one alone.
    if (current) {
        menu->addSeparator();
        menu->addAction(tr("Remove"))->setData(kRemoveDevice);
    }
}

void AudioSourcePanel::openDeviceMenu(LiveAudioDesk& desk, int slot, QWidget* under)
{
    // The menu belongs to the window, not to the tile: the answer rebuilds the desk, and
    // the tile with it.
    QMenu* menu = deviceMenu(desk, slot, under->window());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // popup() returns at once, so the menu opens under the tile with the list known so far. The
    // refill has to start after it, since it skips a menu that is not visible.
    menu->popup(under->mapToGlobal(QPoint(0, under->height())));
    audioPanelFire(refillWhenListed(QPointer<LiveAudioDesk>(&desk), slot, QPointer<QMenu>(menu)));
}

QCoro::Task<void> AudioSourcePanel::refillWhenListed(QPointer<LiveAudioDesk> desk, int slot, QPointer<QMenu> menu)
{
    // The desk is used unchecked here because the coroutine runs up to its first wait inside the
    // caller's call.
    auto loading = desk->pcLoadMicList();
    co_await loading;
    // During the wait the desk may go and the menu may close. A closed menu can exist a little
    // longer until its deferred deletion, hence the visibility test besides the pointer.
    if (desk && menu && menu->isVisible())
        fillDeviceMenu(menu, *desk, slot);
}

void AudioSourcePanel::buildPresetFile(QVBoxLayout* col, int slot)
{
    LiveAudioDesk* a = audio();
    const LiveSceneAudio& file = *a->presets().presetAudioSlots[slot];
    // Slots count from 0 and these keys from 1: the panel key "file:0" belongs to the settings key
    // "audio1".
    const QString key = QStringLiteral("audio") + QString::number(slot + 1);
    QPointer<LiveStudio> screen(screen_);
    auto* section = new ZqSection(LiveAudioDesk::presetTitle(key), body_);
    auto* name = new ZqTile(file.name, section);
    name->setIcon(ZqIcon(ZqIcon::Glyph::play));
    // The tile just displays the file's name; there is no picker behind it.
    name->setTappable(false);
    section->addChild(name);
    section->addChild(audioPanelSwitch(tr("On air"), audioPanelSpeakerIcon(), !a->audioKeyMuted(key), QStringLiteral("audioOnAir"), [screen, key] {
        if (LiveAudioDesk* d = LiveAudioDesk::of(screen))
            d->toggleAudioKeyMute(key);
    }, section));
    section->addChild(audioPanelGain(file.volume, 1.0, [screen, slot](double g) {
        if (LiveAudioDesk* d = LiveAudioDesk::of(screen))
            d->setPresetVolume(slot, g);
    }, screen, section));
    section->addChild(audioPanelSwitch(tr("Loop"), ZqIcon(), file.loop, QStringLiteral("audioLoop"), [screen, slot] {
        if (LiveAudioDesk* d = LiveAudioDesk::of(screen))
            d->setPresetLoop(slot);
    }, section));
    col->addWidget(section);
}

void AudioSourcePanel::buildOwn(QVBoxLayout* col, const Resolved& r)
{
    LiveStudioState& s = screen_->state();
    const LiveSceneAudio* own = audioPanelFind(s.sceneById(r.sceneId), r.audioId);
    // The audio is searched again by its ids, and if it is not found the hint is shown in place of
    // the section.
    if (!own) {
        buildEmpty(col);
        return;
    }
    QPointer<LiveStudio> screen(screen_);
    // Copies for the handlers, which outlive both `r` and `own`. With the scene id kept, a click
    // still reaches the same audio after another scene goes on stage or on air.
    const QString sceneId = r.sceneId, audioId = r.audioId;
    auto* section = new ZqSection(own->name, body_);
    section->addChild(audioPanelSwitch(tr("On air"), audioPanelSpeakerIcon(), !own->muted, QStringLiteral("audioOnAir"), [screen, sceneId, audioId] {
        if (LiveAudioDesk* d = LiveAudioDesk::of(screen))
            d->toggleOwnAudioMute(sceneId, audioId);
    }, section));
    section->addChild(audioPanelGain(own->volume, 1.0, [screen, sceneId, audioId](double g) {
        if (LiveAudioDesk* d = LiveAudioDesk::of(screen))
            d->setOwnVolume(sceneId, audioId, g);
    }, screen, section));
    section->addChild(audioPanelSwitch(tr("Loop"), ZqIcon(), own->loop, QStringLiteral("audioLoop"), [screen, sceneId, audioId] {
        if (LiveAudioDesk* d = LiveAudioDesk::of(screen))
            d->setOwnLoop(sceneId, audioId);
    }, section));
    col->addWidget(section);
}

void AudioSourcePanel::buildBox(QVBoxLayout* col, int box)
{
    const LiveStudioState& s = screen_->state();
    const LiveSource& source = *s.activeScene()->windows[std::size_t(box)];
    // The scene index is fixed at build time together with the box index, since a box number means
    // nothing without its scene. A click therefore names the scene the switch was built for, even
    // if another has become active.
    const int program = s.scenes().active;
    QPointer<LiveStudio> screen(screen_);
    auto* section = new ZqSection(PcBoxMenu::sourceLabel(source), body_);
    // A box stores "audio on" rather than "muted", so the value goes to the switch without a
    // negation.
    section->addChild(audioPanelSwitch(tr("On air"), audioPanelSpeakerIcon(), source.audioOn, QStringLiteral("audioOnAir"), [screen, box, program] {
        if (LiveAudioDesk* d = LiveAudioDesk::of(screen))
            d->toggleSourceMute(box, program);
    }, section));
    section->addChild(audioPanelSwitch(tr("Monitor"), audioPanelHeadphonesIcon(), source.monitorOn, QStringLiteral("audioMonitor"),
                                       [screen, box, program] {
                                           if (LiveAudioDesk* d = LiveAudioDesk::of(screen))
                                               d->toggleSourceMonitor(box, program);
                                       },
                                       section));
    col->addWidget(section);
}
