/*
 * Builds the dock for one scene from the desk state, and handles what its rows do. The tab and the
 * editable flag are read once in the constructor, so a tab change is written to the desk state and
 * shows when a rebuild makes a new dock. install() hooks this into the panel and has prepare() run
 * ahead of the earlier built hook. Selection following hands over through desk fields:
 * followSelection() leaves a pending row key, and scrollToSel() consumes it once a list holds that
 * row. Row callbacks check the current draft again before they change it.
 */
#include "app/screens/live_studio/sources/sources_dock.h"

#include "app/config/zq_colors.h"
#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/canvas/live_pc_arrange.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/base/canvas_edit_state.h"
#include "app/screens/live_studio/canvas/pc_box_button_row.h"
#include "app/screens/live_studio/canvas/pc_refl_handles.h"
#include "app/screens/live_studio/canvas/pc_reflections.h"
#include "app/screens/live_studio/base/desk_kit.h"
#include "app/screens/live_studio/base/studio_desk.h"
#include "app/screens/live_studio/frames/frame_switch_row.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/audio/live_audio_desk.h"
#include "app/screens/live_studio/scenes/scene_audio.h"
#include "app/screens/live_studio/sources/dock_rail_tab.h"
#include "app/screens/live_studio/sources/dock_row.h"
#include "app/screens/live_studio/sources/dock_row_list.h"
#include "app/screens/live_studio/sources/source_picker.h"
#include "app/screens/live_studio/sources/sources_tabbed.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/widgets/desk/zq_empty.h"

#include <qcoro/qcorotask.h>

#include <QAbstractScrollArea>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The result refers to the state's own string when one is set, so it follows later writes to
// dockTab.
const QString& dockTabOf(const LiveStudioState& s)
{
    static const QString fallback = QStringLiteral("graphics");
    return s.desk.dockTab.isEmpty() ? fallback : s.desk.dockTab;
}

QString dockTabLabel(const QString& key)
{
    static const std::pair<const char*, const char*> labels[] = {
        {"layers", QT_TRANSLATE_NOOP("SourcesDock", "Layers")}, {"graphics", QT_TRANSLATE_NOOP("SourcesDock", "Graphics")},
        {"stickers", QT_TRANSLATE_NOOP("SourcesDock", "Stickers")}, {"media", QT_TRANSLATE_NOOP("SourcesDock", "Media")},
        {"text", QT_TRANSLATE_NOOP("SourcesDock", "Text")}, {"audio", QT_TRANSLATE_NOOP("SourcesDock", "Audio")},
        {"frame", QT_TRANSLATE_NOOP("SourcesDock", "Frame")},
    };
    for (const auto& [k, label] : labels)
        if (key == QLatin1String(k))
            return QCoreApplication::translate("SourcesDock", label);
    // An unknown key is shown as it is, untranslated.
    return key;
}

bool dockMultiKey(Qt::KeyboardModifiers keys)
{
    // Ctrl+Shift doesn't count: Shift has to be held without Ctrl.
    return (keys & Qt::ShiftModifier) && !(keys & Qt::ControlModifier);
}

// A QCoro task starts at once and runs on after its handle is dropped, so the handle may die here.
// Nobody awaits the result.
void fireDockTask(QCoro::Task<void>&& task)
{
    auto started = std::move(task);
    Q_UNUSED(started);
}

} // namespace

const QStringList& SourcesDock::tabs()
{
    // body() and dockTabLabel() match these strings, so a new key needs a branch and a label there
    // too.
    static const QStringList keys{QStringLiteral("layers"), QStringLiteral("graphics"), QStringLiteral("stickers"),
                                  QStringLiteral("media"),  QStringLiteral("text"),     QStringLiteral("audio"),
                                  QStringLiteral("frame")};
    return keys;
}

SourcesDock::SourcesDock(LiveStudio& screen, const LiveScene& scene,
                         std::function<QWidget*(const QString& tab, QWidget* parent)> tabBody, QWidget* parent)
    : QWidget(parent), screen_(screen), sceneId_(scene.id)
{
    setObjectName(QStringLiteral("pcSourcesObs"));
    const LiveScene* draft = screen.pcLayout().draft();
    // Without a draft, or with another scene's draft, the dock is read-only.
    editable_ = draft && draft->id == scene.id;
    // Must be set before rail() and body() are called below, since both read it.
    tab_ = dockTabOf(screen.state());
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(rail());
    row->addWidget(body(scene, tabBody), 1);
}

void SourcesDock::install(LiveStudio& screen)
{
    // The hooks hold a guarded pointer, so a call made after the screen is gone doesn't touch it.
    QPointer<LiveStudio> guard(&screen);
    ScenePanelHooks& h = screen.hooks().scenes;
    // Copied before the hook is replaced; read later, it would be the new hook calling itself.
    auto previousBody = h.sourcesBody;
    // "obs" gives the dock and "tabs" the tabbed view, both only while there is a scene to edit.
    // Any other case goes to the body installed earlier, or gives null if there was none.
    h.sourcesBody = [guard, previousBody](const QString& view, QWidget* parent) -> QWidget* {
        const LiveScene* scene = guard ? guard->state().editScene() : nullptr;
        if (scene && view == QLatin1String("obs"))
            return new SourcesDock(*guard, *scene, [previousBody](const QString&, QWidget* p) {
                // The earlier body is asked for "obs" whichever dock tab wants it; the tab key
                // isn't passed on.
                return previousBody ? previousBody(QStringLiteral("obs"), p) : nullptr;
            }, parent);
        if (scene && view == QLatin1String("tabs")) {
            const LiveStudioState& s = guard->state();
            return new SourcesTabbed(*guard, s.edit(), *scene, int(scene->windows.size()), s.sceneOnAir(s.edit()), parent);
        }
        return previousBody ? previousBody(view, parent) : nullptr;
    };
    // This hook and the add hook are filled only when empty, so one installed earlier stays in
    // force.
    if (!h.srcViewToggle)
        h.srcViewToggle = [guard](QWidget* parent) -> QWidget* {
            return guard ? SourcesTabbed::viewToggle(*guard, parent) : nullptr;
        };
    if (!h.addForTab)
        h.addForTab = [guard](const QString& tab) {
            if (guard)
                addForTab(*guard, tab);
        };
    // Before the panels are refreshed: the dock's tab and pending row follow the selection.
    DeskHooks& desk = screen.hooks().desk;
    // Chained, not replaced: prepare() runs first, so the earlier hook already sees the updated
    // dock fields.
    auto previousBuilt = desk.built;
    desk.built = [guard, previousBuilt] {
        if (guard)
            prepare(*guard);
        if (previousBuilt)
            previousBuilt();
    };
}

// ---- Following the selection ----

void SourcesDock::prepare(LiveStudio& screen)
{
    LiveStudioState& s = screen.state();
    if (!s.desk.studioMode)
        return;
    const LiveScene* scene = s.editScene();
    if (!scene)
        return;
    // Only a change of scene resets the tab; rebuilding the same scene keeps the tab the user
    // chose. The reset comes before the selection is followed, so that the selected row's tab is
    // compared with "graphics" and not with the last scene's tab.
    if (s.desk.dockSceneId != scene->id) {
        s.desk.dockSceneId = scene->id;
        s.desk.dockTab = QStringLiteral("graphics");
    }
    followSelection(screen, *scene);
}

void SourcesDock::followSelection(LiveStudio& screen, const LiveScene& scene)
{
    LiveStudioState& s = screen.state();
    const auto key = SourcesDockRows::selectionKey(s, scene);
    const QString rowKey = key ? key->second : QString();
    // An unchanged selection is followed once. This lets the user open another tab while the item
    // stays selected, and it stops the rebuild queued below from queuing another.
    if (rowKey == s.desk.dockFollowKey)
        return;
    // An empty key is stored too, so deselecting a row and selecting it again counts as a change.
    s.desk.dockFollowKey = rowKey;
    if (!key)
        return;
    // Left pending even if the tab stays, because the row may still be out of view in the current
    // list.
    s.desk.dockScrollKey = key->second;
    const QString& now = dockTabOf(s);
    if (now == key->first || now == QLatin1String("layers"))
        return;
    QPointer<LiveStudio> guard(&screen);
    const QString tab = key->first;
    // This runs from the desk's built hook, so the switch waits for the event loop instead of
    // starting a rebuild inside a build. For example, selecting a text on the media tab finishes
    // this build on media, then sets "text" and rebuilds. The tab is copied because the lambda
    // outlives the key.
    QTimer::singleShot(0, &screen, [guard, tab] {
        if (!guard)
            return;
        guard->state().desk.dockTab = tab;
        guard->pcLayout().rebuild();
    });
}

void SourcesDock::scrollToSel(LiveStudio& screen, const QStringList& keys, QAbstractScrollArea* list)
{
    LiveStudioState& s = screen.state();
    // A list without the row also gives -1 and leaves the key pending, so a list built later,
    // perhaps on another tab, can still use it.
    const int index = s.desk.dockScrollKey.isEmpty() ? -1 : int(keys.indexOf(s.desk.dockScrollKey));
    if (index < 0)
        return;
    // Cleared at once so that the row is scrolled to a single time and later rebuilds don't pull
    // the list back.
    s.desk.dockScrollKey.clear();
    QPointer<QAbstractScrollArea> guard(list);
    // Deferred until the list has been laid out; before that, the viewport height and the bar's
    // maximum aren't reliable. If the list is deleted first, nothing happens.
    QTimer::singleShot(0, list, [guard, index] {
        if (!guard)
            return;
        QScrollBar* bar = guard->verticalScrollBar();
        const auto target = SourcesDockRows::scrollTarget(index, bar->value(), guard->viewport()->height(), bar->maximum());
        if (!target)
            return;
        // The animation belongs to the bar, so it dies with the list or deletes itself when it
        // ends. It starts from the bar's current value, as no start value is set.
        auto* glide = new QPropertyAnimation(bar, "value", bar);
        glide->setDuration(200);
        glide->setEasingCurve(QEasingCurve::OutCubic);
        glide->setEndValue(*target);
        glide->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

void SourcesDock::addForTab(LiveStudio& screen, const QString& tab)
{
    // Handled before the picker is looked up, as stickers open a desk tool and need no picker.
    if (tab == QLatin1String("stickers")) {
        if (StudioDesk* desk = screen.deskFrame())
            desk->zqOpenTool(StudioInspector::sticker);
        return;
    }
    SourcePicker* picker = SourcePicker::of(&screen);
    if (!picker)
        return;
    if (tab == QLatin1String("audio")) {
        picker->open(-1, false, QStringLiteral("audio"));
        return;
    }
    // Only media and text have their own filter; graphics, layers, frame and unknown tabs all open
    // with "all".
    const QString filter = tab == QLatin1String("media") || tab == QLatin1String("text") ? tab : QStringLiteral("all");
    fireDockTask(picker->addSource(filter));
}

// ---- The rail and the bodies ----

QWidget* SourcesDock::rail()
{
    auto* rail = new QWidget(this);
    rail->setObjectName(QStringLiteral("dockRail"));
    rail->setFixedWidth(kRailW);
    auto* column = new QVBoxLayout(rail);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(0);
    QPointer<LiveStudio> screen(&screen_);
    for (const QString& key : tabs()) {
        auto* tab = new DockRailTab(key, dockTabLabel(key), key == tab_, rail);
        // The key is captured by value because the lambda outlives the loop. The click changes the
        // shared state, not tab_, and the rebuild brings the new tab in.
        connect(tab, &QAbstractButton::clicked, this, [screen, key] {
            if (!screen)
                return;
            screen->state().desk.dockTab = key;
            screen->pcLayout().rebuild();
        });
        column->addWidget(tab);
    }
    column->addStretch(1);
    return rail;
}

QWidget* SourcesDock::body(const LiveScene& scene, const std::function<QWidget*(const QString&, QWidget*)>& tabBody)
{
    if (tab_ == QLatin1String("media") || tab_ == QLatin1String("text"))
        return rowList(scene, tab_ == QLatin1String("media"));
    if (tab_ == QLatin1String("audio"))
        return audioList(scene);
    if (tab_ == QLatin1String("frame")) {
        auto* box = new QWidget(this);
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, SourcesDockRows::kListPad, 0, 0);
        column->addWidget(new FrameSwitchRow(screen_.pcLayout(), scene, editable_, box));
        column->addStretch(1);
        return box;
    }
    if (tab_ == QLatin1String("layers")) {
        // The layers list is the canvas's; this is its place in the dock.
        const auto& layers = screen_.hooks().scenes.layersList;
        // Both an unset hook and a hook that returns null end in the note below.
        if (QWidget* list = layers ? layers(scene.id, editable_, this) : nullptr)
            return list;
        return note(tr("Layers"));
    }
    // Reached by graphics, stickers and any unknown key. With no body to show, the tab's label
    // serves as the note.
    if (QWidget* w = tabBody ? tabBody(tab_, this) : nullptr)
        return w;
    return note(dockTabLabel(tab_));
}

QWidget* SourcesDock::note(const QString& text)
{
    auto* empty = new ZqEmpty(ZqIcon::Glyph::inbox, text, this);
    empty->setObjectName(QStringLiteral("dockNote"));
    // Plain text keeps Qt from reading markup into the note, which can be a raw tab key.
    empty->label()->setTextFormat(Qt::PlainText);
    return empty;
}

QWidget* SourcesDock::audioList(const LiveScene& scene)
{
    if (scene.audios.empty())
        return note(tr("No audio in this scene. Press + to add audio."));
    const LiveStudioState& s = screen_.state();
    auto* area = new QScrollArea(this);
    area->setObjectName(QStringLiteral("dockAudioList"));
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget(area);
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, SourcesDockRows::kListPad, 0, SourcesDockRows::kListPad);
    column->setSpacing(0);
    const LiveAudioDesk* desk = LiveAudioDesk::of(&screen_);
    QPointer<LiveStudio> screen(&screen_);
    const QString sceneId = scene.id;
    for (const LiveSceneAudio& audio : scene.audios) {
        QString icon = QStringLiteral("note");
        QString title = audio.name;
        if (audio.preset) {
            // "calls" must match exactly, while any preset starting with "mic" gets the
            // microphone; the rest keep the note icon.
            icon = *audio.preset == QLatin1String("calls") ? QStringLiteral("group")
                   : audio.preset->startsWith(QLatin1String("mic")) ? QStringLiteral("mic")
                                                                    : QStringLiteral("note");
            title = LiveAudioDesk::presetTitle(*audio.preset);
            const QString detail = desk ? desk->presetDetail(*audio.preset) : QString();
            if (!detail.isEmpty())
                title += QStringLiteral(" · ") + detail;
        }
        const QString key = SourcesDockRows::audioKey(audio.id, audio.preset);
        // Both must hold: audioKey alone can remain from earlier while the inspector shows
        // something else.
        const bool open = s.inspector == StudioInspector::audio && s.desk.audioKey == key;
        auto* row = new DockRow(icon, title, open, false, editable_ ? tr("Remove from this scene") : QString(), list);
        row->setProperty("rowKey", key);
        // Copied because the callbacks outlive this pass of the loop. The modifiers are ignored,
        // so audio rows have no multi-selection.
        const std::optional<QString> preset = audio.preset;
        const QString audioId = audio.id;
        row->onPick = [screen, preset, key](Qt::KeyboardModifiers) {
            if (!screen)
                return;
            if (preset) {
                SceneAudio(*screen).openPresetAudio(*preset);
                return;
            }
            // These are the two fields tested for `open` above, so the rebuilt list marks this
            // row.
            screen->state().inspector = StudioInspector::audio;
            screen->state().desk.audioKey = key;
            screen->pcLayout().rebuild();
        };
        row->onDelete = [screen, sceneId, audioId] {
            if (screen)
                SceneAudio(*screen).removeSceneAudio(sceneId, audioId);
        };
        column->addWidget(row);
    }
    column->addStretch(1);
    area->setWidget(list);
    return area;
}

QWidget* SourcesDock::rowList(const LiveScene& scene, bool media)
{
    const LiveStudioState& s = screen_.state();
    std::vector<SourcesDockRow> rows = media ? SourcesDockRows::mediaRows(scene, s.portrait()) : SourcesDockRows::textRows(scene);
    if (rows.empty())
        return note(media ? tr("No media in this scene. Press + to add a source.") : tr("No text in this scene."));
    std::vector<bool> selected;
    PcArrange& arrange = screen_.pcLayout().arrange();
    for (const SourcesDockRow& row : rows) {
        const std::optional<QString> group = row.groupId(scene);
        // Group membership counts only on the editable scene; a row selected in the desk state is
        // marked either way. One flag is pushed per row, so both vectors keep the same indexes.
        selected.push_back((editable_ && group && arrange.inGroup(scene, *group)) || SourcesDockRows::selected(s, row));
    }
    auto* list = new DockRowList(rows, selected, editable_, this);
    list->setObjectName(media ? QStringLiteral("dockMediaList") : QStringLiteral("dockTextList"));
    QPointer<SourcesDock> self(this);
    list->onPick = [self](const SourcesDockRow& row, Qt::KeyboardModifiers keys) {
        if (self)
            self->pick(row, keys);
    };
    list->onRemove = [self](const SourcesDockRow& row) {
        if (self)
            self->remove(row);
    };
    // The rows are captured by copy, so `from` and `to` refer to the order this list was built
    // with.
    list->onMove = [self, rows](int from, int to) {
        if (self)
            self->move(rows, from, to);
    };
    // The lists share one scroll offset, as the desk keeps it.
    list->verticalScrollBar()->setValue(int(s.desk.dockScroll));
    // Set after the first restore, so an offset clamped there isn't written back over the kept
    // one.
    QPointer<LiveStudio> screen(&screen_);
    list->onScrolled = [screen](int offset) {
        if (screen)
            screen->state().desk.dockScroll = offset;
    };
    // The bar may not have its full range yet, and a value set above it is clamped, so the offset
    // is set again after layout. It is captured by value, and with the list as context the call is
    // dropped if the list is deleted.
    QTimer::singleShot(0, list, [list, offset = int(s.desk.dockScroll)] { list->verticalScrollBar()->setValue(offset); });
    // Called after the restore is queued, so the glide starts from the kept offset and not from
    // the top.
    scrollToSel(screen_, SourcesDockRows::keys(rows), list);
    return list;
}

// ---- Rows ----

void SourcesDock::pick(const SourcesDockRow& row, Qt::KeyboardModifiers keys)
{
    PcLayout& pc = screen_.pcLayout();
    LiveStudioState& s = screen_.state();
    LiveScene* draft = pc.draft();
    // Checked against the draft at the time of the click, as it may have changed since editable_
    // was set.
    const bool editable = draft && draft->id == sceneId_;
    // When the row has no group, or the toggle returns false, the click goes on as an ordinary
    // pick.
    if (editable && dockMultiKey(keys) && pc.multiToggle)
        if (const std::optional<QString> group = row.groupId(*draft))
            if (pc.multiToggle(*group))
                return;
    if (row.kind == QLatin1String("box")) {
        pc.layoutSelectBox(row.index);
        return;
    }
    if (row.kind == QLatin1String("refl")) {
        PcReflHandles::select(pc, row.index);
        return;
    }
    // Only text and table rows get this far. The window and frame selections are cleared first,
    // then each branch clears the other's, so one item is left selected. Texts are kept by index,
    // tables by id.
    s.selWindow.reset();
    s.desk.frameSelected = false;
    s.desk.sideTab = QStringLiteral("props");
    if (row.kind == QLatin1String("text")) {
        s.selText = row.index;
        pc.edit().tableSel.reset();
        s.inspector = StudioInspector::text;
    } else {
        s.selText.reset();
        pc.edit().tableSel = row.tableId;
    }
    pc.rebuild();
}

void SourcesDock::remove(const SourcesDockRow& row)
{
    PcLayout& pc = screen_.pcLayout();
    LiveStudioState& s = screen_.state();
    LiveScene* draft = pc.draft();
    if (!draft || draft->id != sceneId_)
        return;
    if (row.kind == QLatin1String("box") || row.kind == QLatin1String("text")) {
        const bool box = row.kind == QLatin1String("box");
        // layoutDelete() is given the layout but no row, so the row is made the selection first.
        // Removing box 2 sets selWindow to 2 and empties selText.
        s.selWindow = box ? std::optional<int>(row.index) : std::nullopt;
        s.selText = box ? std::nullopt : std::optional<int>(row.index);
        PcBoxButtonRow::layoutDelete(pc);
        return;
    }
    if (row.kind == QLatin1String("refl")) {
        // The row may be older than the draft, so its index is checked again: with three windows 0
        // to 2 pass, and an empty slot is skipped.
        if (row.index >= 0 && row.index < int(draft->windows.size()) && draft->windows[std::size_t(row.index)])
            PcReflections::remove(pc, row.index);
        return;
    }
    if (const LiveTable* table = draft->tableById(row.tableId)) {
        // A copy, because the pointer leads into the draft that removeTable() is about to change.
        // An id that is no longer found leaves the draft as it is.
        const LiveTable gone = *table;
        draft->removeTable(gone);
        pc.edit().tableSel.reset();
        pc.layoutChanged();
    }
}

void SourcesDock::move(const std::vector<SourcesDockRow>& rows, int from, int to)
{
    PcLayout& pc = screen_.pcLayout();
    LiveScene* draft = pc.draft();
    if (!draft || draft->id != sceneId_)
        return;
    // A refused move returns here, leaving selection and layout untouched.
    if (!SourcesDockRows::reorder(*draft, rows, from, to))
        return;
    LiveStudioState& s = screen_.state();
    // Both selections are indexes and would point at other items after the reorder: with texts 0
    // and 1 swapped, selText 1 would mean the former text 0. The table selection is an id and can
    // stay.
    s.selWindow.reset();
    s.selText.reset();
    pc.rebuild();
    pc.layoutChanged();
}
