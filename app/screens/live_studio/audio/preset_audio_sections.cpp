/*
 * Builds a panel with an audio and a video section, where preset microphones, files, calls and
 * clips are shown and changed. The presets live in LiveAudioDesk; the rows read them while being
 * built and call back into the desk when used. Each studioChanged leads to refresh, which compares
 * a text summary of the presets with the one last shown and rebuilds the whole body only if they
 * differ. Handlers hold a guarded screen pointer and, where needed, a slot number instead of
 * references into the presets, because the screen or a slot's content can change while a row is
 * up.
 */
#include "app/screens/live_studio/audio/preset_audio_sections.h"

#include "app/config/zq_colors.h"
#include "app/screens/live_studio/audio/audio_source_panel.h"
#include "app/screens/live_studio/audio/mixer_glyph.h"
#include "app/screens/live_studio/base/desk_kit.h"
#include "app/screens/live_studio/graphics/live_panel_parts.h"
#include "app/screens/live_studio/base/studio_desk.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/audio/live_audio_desk.h"
#include "app/screens/live_studio/scenes/scene_audio.h"
#include "app/services/live/call_desk_guests.h"
#include "app/widgets/desk/m_gain.h"
#include "app/widgets/desk/zq_button.h"
#include "app/widgets/desk/zq_section.h"
#include "app/widgets/desk/zq_switch_row.h"
#include "app/widgets/desk/zq_tile.h"

#include "app/utils/logged_task.h"

#include <qcoro/qcorotask.h>

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSlider>
#include <QVBoxLayout>

namespace {
namespace preset_audio_sections_parts {

using Glyph = MixerGlyph::Kind;

// Paints the symbol at 18 logical pixels on a 36 pixel pixmap, for double-density screens. Colour
// and strike are fixed in the image, so a change of mute state shows only after a rebuild.
ZqIcon glyphIcon(Glyph kind, bool crossed, const QColor& color)
{
    QPixmap pixmap(36, 36);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is copied into an icon.
        QPainter p(&pixmap);
        MixerGlyph::paintGlyph(p, kind, QRectF(0, 0, 18, 18), color, crossed);
    }
    return ZqIcon(QIcon(pixmap));
}

QLabel* trailingGlyph(ZqIcon::Glyph glyph, std::uint32_t argb, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(ZqIcon(glyph).toIcon(16, QColor::fromRgba(argb)).pixmap(16, 16));
    return label;
}

// A tile of the sections: icon, title, the line under it, and what it leads to.
ZqTile* presetTile(const QString& name, const QString& title, const ZqIcon& icon, const QString& line,
                   QWidget* trailing, QWidget* parent)
{
    auto* tile = new ZqTile(title, parent);
    tile->setObjectName(name);
    tile->setIcon(icon);
    tile->setSubtitle(line);
    // Filled slots pass no trailing widget, as their controls follow in rows of their own.
    if (trailing)
        tile->setTrailing(trailing);
    return tile;
}

// An empty slot: "Not set yet" with the accent "+".
ZqTile* emptyTile(const QString& name, const QString& title, const ZqIcon& icon, QWidget* parent)
{
    const ZqColors& c = DeskKit::colors(parent);
    return presetTile(name, title, icon, QObject::tr("Not set yet"), trailingGlyph(ZqIcon::Glyph::add, c.accent, parent),
                      parent);
}

// The "Volume" slider row; `report` hears the drag, the release saves the book.
QWidget* volumeRow(const QString& name, double value, double maximum, std::function<void(double)> report,
                   QPointer<LiveStudio> screen, QWidget* parent)
{
    // The value is clamped for display only: a stored 1.6 in a row with maximum 1.0 shows as 1.0,
    // and building the row writes nothing back.
    auto* row = new QWidget(parent);
    row->setObjectName(name);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(8, 0, 4, 0);
    // The slider row carries its own loudspeaker and "Volume".
    auto* gain = new MGain(std::clamp(value, 0.0, maximum), maximum, row);
    gain->setObjectName(QStringLiteral("presetVolume"));
    // Reports arrive during the drag and go straight to the callback, which has to cope with a
    // missing desk itself.
    QObject::connect(gain, &GainControl::reported, row, [report](double g) { report(g); });
    // Saving waits for the end of the drag, so intermediate steps are not saved from here. The
    // guard covers a screen destroyed before the row.
    QObject::connect(gain, &GainControl::finished, row, [screen](double) {
        if (screen)
            screen->saveScenes();
    });
    line->addWidget(gain, 1);
    return row;
}

ZqSwitchRow* switchRow(const QString& label, bool on, const QString& name, std::function<void(bool)> action,
                       QWidget* parent)
{
    auto* row = new ZqSwitchRow(label, on, parent);
    row->setObjectName(name);
    // The parent serves as the connection's context, so the handler is dropped when either the row
    // or the parent is destroyed.
    QObject::connect(row, &ZqSwitchRow::toggled, parent, [action](bool value) { action(value); });
    return row;
}

// "Replace" and "Remove" side by side.
QWidget* slotButtons(const QString& stem, std::function<void()> replace, std::function<void()> remove, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(8, 2, 4, 6);
    auto* swap = new ZqButton(QObject::tr("Replace"), row);
    // The stem keeps object names distinct per slot: for the first audio file they are
    // presetFile.audio1.replace and presetFile.audio1.remove.
    swap->setObjectName(stem + QStringLiteral(".replace"));
    swap->setIcon(ZqIcon::Glyph::sort);
    swap->setSmall(true);
    QObject::connect(swap, &QAbstractButton::clicked, row, [replace] { replace(); });
    auto* bin = new ZqButton(QObject::tr("Remove"), row);
    bin->setObjectName(stem + QStringLiteral(".remove"));
    bin->setIcon(ZqIcon::Glyph::trash);
    bin->setSmall(true);
    bin->setDanger(true);
    QObject::connect(bin, &QAbstractButton::clicked, row, [remove] { remove(); });
    line->addWidget(swap, 1);
    line->addWidget(bin, 1);
    return row;
}

void openMicMenu(QPointer<LiveStudio> screen, int slot, QWidget* under)
{
    // The desk is looked up at the moment of the click, and without one the click does nothing.
    LiveAudioDesk* desk = LiveAudioDesk::of(screen);
    if (!desk)
        return;
    AudioSourcePanel::openDeviceMenu(*desk, slot, under);
}

// The set microphone's 30 px chooser: a voice-settings icon, the device on one line, a
// down arrow.
QWidget* micChooser(const QString& label, std::function<void(QWidget*)> open, QWidget* parent)
{
    const ZqColors& c = DeskKit::colors(parent);
    auto* box = new ZqTile(label, parent);
    box->setObjectName(QStringLiteral("presetMicChooser"));
    box->setFixedHeight(30);
    box->setIcon(ZqIcon(ZqIcon::Glyph::voiceSettings));
    box->setIconColor(c.textMuted);
    box->setTrailing(trailingGlyph(ZqIcon::Glyph::chevronDown, c.textMuted, box));
    // The box is both the sender and the captured pointer, so it is alive whenever this runs. It
    // is handed to the callback as the widget the device menu opens from.
    QObject::connect(box, &ZqTile::clicked, box, [open, box] { open(box); });
    return box;
}

} // namespace preset_audio_sections_parts
} // namespace

namespace pas = preset_audio_sections_parts;

PresetAudioSections::PresetAudioSections(LiveStudio& screen, QWidget* parent)
    : QWidget(parent)
    , screen_(&screen)
{
    setObjectName(QStringLiteral("presetAudioSections"));
    // The column must exist before rebuild at the end of the constructor, which passes it to
    // swapBody.
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    QPointer<PresetAudioSections> self(this);
    // The signal goes to refresh and not to rebuild, so a studio change that alters nothing shown
    // here leaves the rows alone.
    connect(&screen, &LiveStudio::studioChanged, this, [self] {
        if (self)
            self->refresh();
    });
    // The first fill is done directly, so the panel has its content without waiting for a signal.
    rebuild();
}

// Looked up on every call and not cached; it can be null. rebuild checks it once before calling
// the build methods, which dereference it without a check of their own.
LiveAudioDesk* PresetAudioSections::audio() const
{
    return LiveAudioDesk::of(screen_);
}

// A missing file wins over muting: a muted slot whose file is gone reads "File missing", not
// "Muted". The name appears only when the file exists and is not muted.
QString PresetAudioSections::fileLine(const QString& path, bool muted, const QString& name)
{
    // Only the mobile app's content addresses are not files.
    if (!QFileInfo::exists(path))
        return tr("File missing");
    return muted ? tr("Muted") : name;
}

// Summarises what the rows show as one string for refresh to compare. Whatever a row newly
// displays must be added here too, or its changes will not trigger a rebuild. Without a desk the
// result is empty; with one it always contains separators, so the desk's arrival counts as a
// change.
QString PresetAudioSections::makeUp() const
{
    const LiveAudioDesk* a = audio();
    if (!a)
        return {};
    const LivePresetSet& p = a->presets();
    // Gains enter as gainText, so a change too small to alter that text causes no rebuild.
    QStringList parts{QString::number(a->micMuted()), a->micName(), p.presetMuted.join(QLatin1Char(',')),
                      QString::number(CallDeskGuests::connectedGuests()), LiveAudioDesk::gainText(p.callsAudio.gain)};
    // An empty slot still adds a "-", so filling or clearing one changes the summary and the later
    // slots keep their positions.
    for (const auto& m : p.extraMics)
        parts << (m ? m->label + QString::number(m->device) + QString::number(m->monitor) + LiveAudioDesk::gainText(m->gain)
                    : QStringLiteral("-"));
    // Whether the file exists is part of the summary, so one deleted or restored on disk is
    // noticed at the next studioChanged, although the preset itself is unchanged.
    for (const auto& f : p.presetAudioSlots)
        parts << (f ? f->path + f->name + QString::number(f->loop) + QString::number(QFileInfo::exists(f->path))
                          + LiveAudioDesk::gainText(f->volume)
                    : QStringLiteral("-"));
    for (int slot = 0; slot < LivePresetSet::kSlots; ++slot) {
        const auto& v = p.presetVideos[slot];
        // A video slot can be set and still have no path; it then counts as a file that does not
        // exist.
        const QString path = v ? v->path.value_or(QString()) : QString();
        parts << (v ? path + QString::number(v->loop) + QString::number(QFileInfo::exists(path)) : QStringLiteral("-"));
    }
    // A control character separates the parts, so that neighbouring texts cannot run together:
    // "ab" and "c" stay different from "a" and "bc".
    return parts.join(QLatin1Char('\x1f'));
}

void PresetAudioSections::refresh()
{
    // A dragged volume keeps its row; the next change after the release rebuilds.
    if (LivePanelParts::sliderDown(this))
        return;
    // Comparing strings first spares the rows from being replaced on every signal.
    if (makeUp() != shownMakeUp_)
        rebuild();
}

void PresetAudioSections::rebuild()
{
    // Recorded before the rows are made, even when there is no desk. In that case it is empty, so
    // the first refresh after a desk appears sees a difference and builds the sections.
    shownMakeUp_ = makeUp();
    // This has to come before the sections are made, as body_ is their parent and col is the
    // layout they go into.
    QVBoxLayout* col = LivePanelParts::swapBody(body_, this, column_);
    col->setSpacing(2);
    if (!audio())
        return;
    auto* sound = new ZqSection(tr("Audio"), body_);
    sound->setObjectName(QStringLiteral("presetAudioSection"));
    buildMicRows(sound);
    // Rows appear in the order of these calls: microphones, then files, then calls.
    for (int slot = 0; slot < LivePresetSet::kSlots; ++slot)
        buildFileRows(sound, slot);
    buildCallsRows(sound);
    col->addWidget(sound);
    auto* video = new ZqSection(tr("Video"), body_);
    video->setObjectName(QStringLiteral("presetVideoSection"));
    for (int slot = 0; slot < LivePresetSet::kSlots; ++slot)
        buildVideoRows(video, slot);
    col->addWidget(video);
}

// Needs a desk, which rebuild has checked. Mic 1 is the studio's main microphone and gets a single
// tile leading to its own settings; the extra microphones follow, each as an empty tile or as a
// tile with its controls.
void PresetAudioSections::buildMicRows(ZqSection* section)
{
    LiveAudioDesk& a = *audio();
    const ZqColors& c = DeskKit::colors(this);
    const QColor ink = QColor::fromRgba(c.text);
    QPointer<LiveStudio> screen(screen_);
    ZqTile* main = pas::presetTile(QStringLiteral("presetMic.mic1"), QStringLiteral("Mic 1"),
                                   pas::glyphIcon(pas::Glyph::mic, a.micMuted(), ink),
                                   a.micMuted() ? tr("Muted") : a.presetDetail(QStringLiteral("mic1")),
                                   pas::trailingGlyph(ZqIcon::Glyph::chevronRight, c.textMuted, section), section);
    connect(main, &ZqTile::clicked, this, [screen] {
        if (screen)
            SceneAudio(*screen).openPresetAudio(QStringLiteral("mic1"));
    });
    section->addChild(main);
    for (int slot = 0; slot < LivePresetSet::kSlots; ++slot) {
        // Extra microphones are numbered after the main one, so slot 0 has the key "mic2" and slot
        // 1 has "mic3".
        const QString key = QStringLiteral("mic") + QString::number(slot + 2);
        const QString title = LiveAudioDesk::presetTitle(key);
        const auto& mic = a.presets().extraMics[slot];
        // Shared by the empty tile and the filled slot's chooser, so setting and changing a device
        // take the same path.
        auto open = [screen, slot](QWidget* under) { pas::openMicMenu(screen, slot, under); };
        if (!mic) {
            ZqTile* empty = pas::emptyTile(QStringLiteral("presetMic.") + key, title, pas::glyphIcon(pas::Glyph::mic, false, ink),
                                           section);
            connect(empty, &ZqTile::clicked, this, [open, empty] { open(empty); });
            section->addChild(empty);
            continue;
        }
        const bool muted = a.audioKeyMuted(key);
        ZqTile* tile = pas::presetTile(QStringLiteral("presetMic.") + key, title, pas::glyphIcon(pas::Glyph::mic, muted, ink),
                                       muted ? tr("Muted") : mic->label, nullptr, section);
        // The tile of a filled slot only shows its state; clicks belong to the chooser below it.
        tile->setTappable(false);
        section->addChild(tile);
        section->addChild(pas::micChooser(mic->label, open, section));
        // Microphones can be raised to 2.0, while the file rows stop at 1.0.
        section->addChild(pas::volumeRow(QStringLiteral("presetMicVolume.") + key, mic->gain, 2.0, [screen, slot](double g) {
            if (LiveAudioDesk* d = LiveAudioDesk::of(screen))
                d->setExtraMicGain(slot, g);
        }, screen, section));
        section->addChild(pas::switchRow(tr("Hear in headphones"), mic->monitor, QStringLiteral("presetMicMonitor.") + key,
                                         [screen, slot](bool on) {
                                             if (LiveAudioDesk* d = LiveAudioDesk::of(screen))
                                                 d->setExtraMicMonitor(slot, on);
                                         },
                                         section));
    }
}

void PresetAudioSections::buildFileRows(ZqSection* section, int slot)
{
    LiveAudioDesk& a = *audio();
    const ZqColors& c = DeskKit::colors(this);
    const QColor ink = QColor::fromRgba(c.text);
    // File keys count from one, so slot 0 is "audio1". The same key looks up the mute state and
    // names the row's widgets.
    const QString key = QStringLiteral("audio") + QString::number(slot + 1);
    const QString title = LiveAudioDesk::presetAudioTitle(slot);
    const QString name = QStringLiteral("presetFile.") + key;
    QPointer<LiveStudio> screen(screen_);
    // Used for both the empty tile and "Replace", so picking a first file and swapping one run the
    // same call.
    auto pick = [screen, slot] {
        if (LiveAudioDesk* d = LiveAudioDesk::of(screen))
            d->pcPickPresetAudio(slot);
    };
    const auto& file = a.presets().presetAudioSlots[slot];
    if (!file) {
        ZqTile* empty = pas::emptyTile(name, title, pas::glyphIcon(pas::Glyph::note, false, ink), section);
        connect(empty, &ZqTile::clicked, this, pick);
        section->addChild(empty);
        // An empty slot ends here; the code below relies on the file being set.
        return;
    }
    const bool muted = a.audioKeyMuted(key);
    ZqTile* tile = pas::presetTile(name, title, pas::glyphIcon(pas::Glyph::note, muted, ink),
                                   fileLine(file->path, muted, file->name), nullptr, section);
    tile->setTappable(false);
    section->addChild(tile);
    section->addChild(pas::volumeRow(QStringLiteral("presetFileVolume.") + key, file->volume, 1.0, [screen, slot](double g) {
        if (LiveAudioDesk* d = LiveAudioDesk::of(screen))
            d->setPresetVolume(slot, g);
    }, screen, section));
    // The switch's new value is dropped because setPresetLoop takes only the slot, unlike the
    // microphone and video switches, which pass theirs on.
    section->addChild(pas::switchRow(tr("Loop"), file->loop, QStringLiteral("presetFileLoop.") + key, [screen, slot](bool) {
        if (LiveAudioDesk* d = LiveAudioDesk::of(screen))
            d->setPresetLoop(slot);
    }, section));
    section->addChild(pas::slotButtons(name, pick, [screen, slot] {
        if (LiveAudioDesk* d = LiveAudioDesk::of(screen))
            d->pcRemovePresetAudio(slot);
    }, section));
}

void PresetAudioSections::buildCallsRows(ZqSection* section)
{
    LiveAudioDesk& a = *audio();
    const ZqColors& c = DeskKit::colors(this);
    const bool muted = a.audioKeyMuted(QStringLiteral("calls"));
    QPointer<LiveStudio> screen(screen_);
    // Calls share one mute state and one gain, so there is a single tile and no slot. When muted,
    // the symbol changes from the group to a crossed single person.
    ZqTile* tile = pas::presetTile(QStringLiteral("presetCalls"), LiveAudioDesk::presetTitle(QStringLiteral("calls")),
                                   pas::glyphIcon(muted ? pas::Glyph::person : pas::Glyph::group, muted, QColor::fromRgba(c.text)),
                                   muted ? tr("Muted") : a.presetDetail(QStringLiteral("calls")),
                                   pas::trailingGlyph(ZqIcon::Glyph::chevronRight, c.textMuted, section), section);
    connect(tile, &ZqTile::clicked, this, [screen] {
        // The desk frame is checked as well as the screen, since a screen may have none at that
        // moment.
        if (screen && screen->deskFrame())
            screen->deskFrame()->setSideTab(QStringLiteral("guests"));
    });
    section->addChild(tile);
    section->addChild(pas::volumeRow(QStringLiteral("presetCallsVolume"), a.presets().callsAudio.gain, 2.0, [screen](double g) {
        if (LiveAudioDesk* d = LiveAudioDesk::of(screen))
            d->setCallsGain(g);
    }, screen, section));
}

void PresetAudioSections::buildVideoRows(ZqSection* section, int slot)
{
    LiveAudioDesk& a = *audio();
    const ZqColors& c = DeskKit::colors(this);
    const QColor ink = QColor::fromRgba(c.text);
    const QString title = QStringLiteral("Video ") + QString::number(slot + 1);
    const QString name = QStringLiteral("presetVideo.") + LivePresetSet::presetVideoKey(slot);
    QPointer<LiveStudio> screen(screen_);
    auto pick = [screen, slot] {
        // Picking a video is asynchronous. The small coroutine awaits the Task<bool> and discards
        // its answer, giving runLogged a Task<void>. The task is passed as a parameter, not
        // captured: parameters live in the coroutine's frame, whereas captures belong to the
        // temporary lambda and would be gone after the first suspension.
        if (LiveAudioDesk* d = LiveAudioDesk::of(screen))
            runLogged([](QCoro::Task<bool> picking) -> QCoro::Task<void> { co_await picking; }(d->pcPickPresetVideo(slot)),
                      "PresetAudio");
    };
    const auto& video = a.presets().presetVideos[slot];
    if (!video) {
        ZqTile* empty = pas::emptyTile(name, title, pas::glyphIcon(pas::Glyph::film, false, ink), section);
        connect(empty, &ZqTile::clicked, this, pick);
        section->addChild(empty);
        return;
    }
    // Video rows show no mute state, so false is passed for muted and for the strike. A slot
    // without a path reads "File missing".
    ZqTile* tile = pas::presetTile(name, title, pas::glyphIcon(pas::Glyph::film, false, ink),
                                   fileLine(video->path.value_or(QString()), false, a.presets().pcPresetVideoName(slot)),
                                   nullptr, section);
    tile->setTappable(false);
    section->addChild(tile);
    section->addChild(pas::switchRow(tr("Loop"), video->loop, QStringLiteral("presetVideoLoop.") + LivePresetSet::presetVideoKey(slot),
                                     [screen, slot](bool on) {
                                         LiveAudioDesk* d = LiveAudioDesk::of(screen);
                                         // The slot may have been emptied since the row was built,
                                         // so it is tested again before it is written to.
                                         if (!d || !d->presets().presetVideos[slot])
                                             return;
                                         // The flag must be stored first: pcPresetVideoSync
                                         // receives only the slot number, so the new value reaches
                                         // it only through the preset.
                                         d->presets().presetVideos[slot]->loop = on;
                                         d->pcPresetVideoSync(slot);
                                     },
                                     section));
    section->addChild(pas::slotButtons(name, pick, [screen, slot] {
        if (LiveAudioDesk* d = LiveAudioDesk::of(screen))
            d->pcRemovePresetVideo(slot);
    }, section));
}
