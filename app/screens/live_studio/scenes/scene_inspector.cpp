/*
 * Builds the properties of the stage scene as a column of sections: layout, graphics, audio, texts
 * and boxes. The sections are static builders that take the studio and the scene, so build() only
 * puts them in order, and key() sums up the scene and studio state in one string. The controls
 * change nothing themselves: a click goes to ScenePanels or to a scene hook, with the scene named
 * by its id. Hooks and panels can be absent, and the handlers test for them before calling.
 */
#include "app/screens/live_studio/scenes/scene_inspector.h"

#include "app/config/zq_colors.h"
#include "app/screens/live_studio/base/desk_kit.h"
#include "app/screens/live_studio/frames/scene_frames.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/base/scene_words.h"
#include "app/screens/live_studio/scenes/scene_audio.h"
#include "app/screens/live_studio/scenes/scene_panels.h"
#include "app/screens/live_studio/graphics/scene_presets.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/widgets/desk/zq_button.h"
#include "app/widgets/desk/zq_switch_row.h"
#include "app/widgets/desk/zq_tag.h"
#include "app/widgets/desk/zq_tile.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QGuiApplication>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

namespace {
namespace scene_inspector_parts {

// Returns the section's widget and hands its column back through `rows`, already holding the
// caption. The widget owns that layout, so callers only add rows to it and must not delete it.
QWidget* section(const QString& caption, QWidget* parent, QVBoxLayout** rows)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 4);
    column->setSpacing(4);
    column->addWidget(DeskKit::sectionLabel(caption, box));
    *rows = column;
    return box;
}

// A box's source as the studio's lists name it; a clip or a picture adds its file name,
// which its label leaves out.
QString sourceLine(const LiveSource& source)
{
    const QString label = SceneWords::sourceLabel(source);
    const bool file = source.type == LiveSourceType::video || source.type == LiveSourceType::image;
    return file && source.path && !source.path->isEmpty()
               ? label + QStringLiteral(" \u00B7 ") + QFileInfo(*source.path).fileName()
               : label;
}

} // namespace scene_inspector_parts
} // namespace

namespace sip = scene_inspector_parts;

SceneInspector::SceneInspector(LiveStudio& screen, QWidget* parent) : KeyedPanel(screen, parent)
{
    setObjectName(QStringLiteral("sceneInspector"));
    setContentsMargins(8, 8, 8, 8);
    // The first refresh belongs in this constructor: while the base constructor runs, virtual
    // calls cannot yet reach the key() and build() of this class.
    refresh();
}

QString SceneInspector::graphicTitle(const QString& key)
{
    if (key == QLatin1String("logo"))
        return tr("Logo");
    if (key == QLatin1String("scroll0"))
        return tr("Ticker 1");
    if (key == QLatin1String("scroll1"))
        return tr("Ticker 2");
    if (key == QLatin1String("clock"))
        return tr("Clock");
    if (key == QLatin1String("ads"))
        return tr("Advertisements");
    // A key without a title here is shown as it is, so "overlay" comes back as "overlay".
    return key;
}

QString SceneInspector::key() const
{
    const LiveStudioState& s = screen_.state();
    const LiveScene* scene = s.stageScene();
    if (!scene)
        return QStringLiteral("none");
    // Three digits for studio mode, on air and portrait come before the scene's JSON. In studio
    // mode, with the scene off air and the studio in portrait, the string starts with "101". Any
    // change in the scene's listing gives a different key.
    return QString::number(s.desk.studioMode) + QString::number(s.sceneOnAir(s.stageIdx())) + QString::number(s.portrait())
           + QString::fromStdString(scene->listingJson().dump());
}

void SceneInspector::build(QWidget* content, QVBoxLayout* column)
{
    column->setSpacing(10);
    const LiveStudioState& s = screen_.state();
    const LiveScene* scene = s.stageScene();
    if (!scene) {
        column->addWidget(DeskKit::sectionLabel(tr("No scene"), content));
    } else {
        column->addWidget(layoutSection(screen_, *scene, content, this));
        // The `master` argument is true outside studio mode and selects the switch rows; in studio
        // mode the section shows the scene's own list.
        column->addWidget(graphicsSection(screen_, *scene, !s.desk.studioMode, content, this));
        column->addWidget(audioSection(screen_, *scene, content, this));
        if (QWidget* texts = textSection(screen_, *scene, content, this))
            column->addWidget(texts);
        column->addWidget(boxList(screen_, content));
    }
    // The stretch takes the spare height, so the sections stay together at the top.
    column->addStretch(1);
}

// The handlers take a guarded studio pointer and a copy of the id, not the scene reference,
// because a click can come long after the scene object was replaced. ScenePanels is looked up at
// the click.
QWidget* SceneInspector::layoutSection(LiveStudio& studio, const LiveScene& scene, QWidget* parent, QWidget* owner)
{
    QVBoxLayout* rows = nullptr;
    QWidget* box = sip::section(tr("Layout"), parent, &rows);
    auto* change = new ZqButton(tr("Change layout"), box);
    change->setObjectName(QStringLiteral("msChangeLayout"));
    change->setIcon(ZqIcon::Glyph::layers);
    QPointer<LiveStudio> screen(&studio);
    const QString id = scene.id;
    connect(change, &QAbstractButton::clicked, owner, [screen, id] {
        if (ScenePanels* panels = screen ? ScenePanels::of(*screen) : nullptr)
            panels->openLayoutMaker(id);
    });
    rows->addWidget(change);
    // Outside studio mode a frame made in the news editor, a blank frame or a ready-made
    // design comes from the custom frames list.
    if (!studio.state().desk.studioMode) {
        auto* custom = new ZqButton(tr("Custom frame"), box);
        custom->setObjectName(QStringLiteral("msCustomFrame"));
        custom->setIcon(ZqIcon::Glyph::image);
        connect(custom, &QAbstractButton::clicked, owner, [screen] {
            if (ScenePanels* panels = screen ? ScenePanels::of(*screen) : nullptr) {
                // Dropping the task does not stop the dialog flow: the coroutine has already
                // started and finishes by itself.
                auto adding = panels->frames().addCustomFrame();
                Q_UNUSED(adding);
            }
        });
        rows->addWidget(custom);
    }
    return box;
}

// With `master` false the rows come from the sceneGraphicsList hook, and a placeholder label
// stands in when the hook is unset or returns null. With `master` true each listed graphic gets
// one switch.
QWidget* SceneInspector::graphicsSection(LiveStudio& studio, const LiveScene& scene, bool master, QWidget* parent,
                                         QWidget* owner)
{
    QVBoxLayout* rows = nullptr;
    QWidget* box = sip::section(tr("Graphics"), parent, &rows);
    if (!master) {
        const auto& list = studio.hooks().scenes.sceneGraphicsList;
        QWidget* body = list ? list(scene.id, box) : nullptr;
        rows->addWidget(body ? body : DeskKit::sectionLabel(tr("The scene's graphics will be listed here."), box));
        return box;
    }
    ScenePanels* panels = ScenePanels::of(studio);
    ScenePresets presets(studio);
    for (const char* k : {"logo", "scroll0", "scroll1", "clock", "ads"}) {
        const QString key = QString::fromLatin1(k);
        // The switch shows on only when the scene's own flag and the master are both on. A clock
        // enabled in the scene while its master is off therefore shows as off.
        auto* row = new ZqSwitchRow(graphicTitle(key), ScenePresets::sceneOn(scene, key) && presets.masterOn(key), box);
        row->setObjectName(QStringLiteral("msGraphic.") + key);
        // A graphic with nothing to show, such as a logo without a file, keeps its row but cannot
        // be switched.
        row->setEnabled(presets.ready(key));
        const QString id = scene.id;
        QPointer<LiveStudio> screen(&studio);
        connect(row, &ZqSwitchRow::toggled, owner, [screen, id, key, panels](bool on) {
            // Only this scene's flag is passed on here, under the id copied when the row was
            // built.
            if (screen && panels)
                panels->presets().setScene(id, key, on);
        });
        rows->addWidget(row);
    }
    return box;
}

// A preset entry takes its title from its key and opens its channel when clicked. An entry with
// its own file shows its name with the file name below, and its tile gets no click action. Both
// kinds carry a remove button.
QWidget* SceneInspector::audioSection(LiveStudio& studio, const LiveScene& scene, QWidget* parent, QWidget* owner)
{
    QVBoxLayout* rows = nullptr;
    QWidget* box = sip::section(tr("Audio"), parent, &rows);
    ScenePanels* panels = ScenePanels::of(studio);
    const QString id = scene.id;
    for (const LiveSceneAudio& audio : scene.audios) {
        auto* tile = new ZqTile(audio.preset ? SceneWords::presetTitle(*audio.preset) : audio.name, box);
        tile->setObjectName(QStringLiteral("msAudio.") + audio.id);
        // Keys such as "mic2" get the microphone icon; other presets and the scene's own files get
        // the play icon.
        tile->setIcon(audio.preset && audio.preset->startsWith(QLatin1String("mic")) ? ZqIcon::Glyph::mic : ZqIcon::Glyph::play);
        if (!audio.preset)
            tile->setSubtitle(QFileInfo(audio.path).fileName());
        // Removal goes by the entry's id and not its position, so it still hits the right entry
        // after the list has changed.
        const QString audioId = audio.id;
        auto* remove = DeskKit::iconBtn(ZqIcon::Glyph::trash, tr("Remove from the scene"), [panels, id, audioId] {
            if (panels)
                panels->audio().removeSceneAudio(id, audioId);
        }, tile, 24, 14);
        tile->setTrailing(remove);
        if (audio.preset) {
            const QString preset = *audio.preset;
            connect(tile, &ZqTile::clicked, owner, [panels, preset] {
                if (panels)
                    panels->audio().openPresetAudio(preset);
            });
        }
        rows->addWidget(tile);
    }
    auto* add = new ZqButton(tr("Add audio"), box);
    add->setObjectName(QStringLiteral("msAddOwnAudio"));
    add->setIcon(ZqIcon::Glyph::add);
    add->setSmall(true);
    // `owner` is also passed as the context of the pick, so it has to be a widget that outlives
    // this section's rows.
    connect(add, &QAbstractButton::clicked, owner, [owner, panels, id] {
        if (panels)
            panels->audio().addOwnAudio(id, owner);
    });
    rows->addWidget(add, 0, Qt::AlignLeft);
    return box;
}

// Makes one field per line of each text and tells the hooks which line was edited by text id and
// line index. The index is the position at build time, so the fields have to be rebuilt after
// lines are added or removed.
QWidget* SceneInspector::textSection(LiveStudio& studio, const LiveScene& scene, QWidget* parent, QWidget* owner)
{
    if (scene.texts.empty())
        return nullptr;
    QVBoxLayout* rows = nullptr;
    QWidget* box = sip::section(tr("Texts"), parent, &rows);
    const ScenePanelHooks& hooks = studio.hooks().scenes;
    const QString id = scene.id;
    QPointer<LiveStudio> screen(&studio);
    for (const LiveText& text : scene.texts) {
        // Texts that belong to a table get no fields here.
        if (text.tableId)
            continue;
        const QString textId = text.id;
        for (int line = 0; line < int(text.items.size()); ++line) {
            auto* field = new QLineEdit(text.items[line], box);
            field->setObjectName(QStringLiteral("msTextLine.%1.%2").arg(textId).arg(line));
            // The edit is committed on Return or when the field loses focus, not at each
            // keystroke. The hook is read again at that moment, since it may have been replaced
            // since the build.
            connect(field, &QLineEdit::editingFinished, owner, [screen, id, textId, line, field] {
                if (screen && screen->hooks().scenes.commitSrcTextLine)
                    screen->hooks().scenes.commitSrcTextLine(id, textId, line, field->text());
            });
            // Marking characters in a field also selects its text through the hook.
            connect(field, &QLineEdit::selectionChanged, owner, [screen, id, textId] {
                if (screen && screen->hooks().scenes.selectSrcText)
                    screen->hooks().scenes.selectSrcText(id, textId);
            });
            // Without a commit hook an edit would have nowhere to go, so the field can only be
            // read and copied from.
            field->setReadOnly(!hooks.commitSrcTextLine);
            rows->addWidget(field);
        }
        if (hooks.addSrcTextLine) {
            auto* addLine = new ZqButton(tr("Add line"), box);
            addLine->setSmall(true);
            connect(addLine, &QAbstractButton::clicked, owner, [screen, id, textId] {
                if (screen && screen->hooks().scenes.addSrcTextLine)
                    screen->hooks().scenes.addSrcTextLine(id, textId);
            });
            rows->addWidget(addLine, 0, Qt::AlignLeft);
        }
    }
    return box;
}

// Reads the stage scene itself instead of taking one, and adds a tile for each window in order.
// With no stage scene only the caption is left.
QWidget* SceneInspector::boxList(LiveStudio& screen, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* rows = new QVBoxLayout(box);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    rows->addWidget(DeskKit::sectionLabel(tr("Boxes"), box));
    const LiveStudioState& s = screen.state();
    const LiveScene* scene = s.stageScene();
    if (scene) {
        const bool onAir = s.sceneOnAir(s.stageIdx());
        for (int i = 0; i < int(scene->windows.size()); ++i)
            rows->addWidget(srcBoxTile(screen, s.stageIdx(), i, onAir, box));
    }
    rows->addStretch(1);
    return box;
}

// Makes the tile of one box, numbered from 1 for the user and from 0 in the code: box 0 reads "Box
// 1" and is named "msSrcBox.0".
QWidget* SceneInspector::srcBoxTile(LiveStudio& screen, int sceneIndex, int box, bool onAir, QWidget* parent)
{
    const auto& list = screen.state().scenes().scenes;
    // An index outside the list gives a blank widget instead of null, so callers can add the
    // result to a layout unchecked.
    if (sceneIndex < 0 || sceneIndex >= int(list.size()))
        return new QWidget(parent);
    const LiveScene& scene = list[std::size_t(sceneIndex)];
    // A box beyond the scene's windows is treated like an empty one. The two branches differ in
    // type, so the result is a temporary copy that the reference keeps alive to the end of this
    // function.
    const std::optional<LiveSource>& source = box < int(scene.windows.size()) ? scene.windows[std::size_t(box)] : std::nullopt;
    auto* tile = new ZqTile(tr("Box %1").arg(box + 1), parent);
    tile->setObjectName(QStringLiteral("msSrcBox.%1").arg(box));
    tile->setIcon(source ? DeskKit::thumbIcon(&*source) : ZqIcon::Glyph::add);
    tile->setSubtitle(source ? sip::sourceLine(*source) : tr("Empty: add a source"));
    // An empty box gets no mark even when its scene is on air.
    if (onAir && source)
        tile->setTrailing(new ZqTag(tr("ON AIR"), ZqTone::red, tile));
    QPointer<LiveStudio> guard(&screen);
    const QString id = scene.id;
    const bool filled = source.has_value();
    // The click uses the scene's id, since its index may have moved by then, while `filled` keeps
    // the state the tile was built with. The tile is the context of its own connection, so no
    // owner is needed.
    QObject::connect(tile, &ZqTile::clicked, tile, [guard, id, box, filled] {
        if (!guard)
            return;
        // The tile's click carries no modifiers: the keyboard's state of that click.
        const Qt::KeyboardModifiers mods = QGuiApplication::keyboardModifiers();
        const auto& toggle = guard->hooks().scenes.multiToggle;
        // Shift without Ctrl offers the box to the multiple selection, as "box:0" for the first.
        // If the hook is unset or returns false, the click goes on as a plain one.
        if ((mods & Qt::ShiftModifier) && !(mods & Qt::ControlModifier) && toggle
            && toggle(QStringLiteral("box:%1").arg(box)))
            return;
        if (filled)
            changeSource(*guard, id, box);
        else
            addSource(*guard, id, box);
    });
    return tile;
}

// Does nothing without a pick hook. The callback handed to the picker checks the studio again,
// because picking can end after the screen has closed, and then passes the box to takeBoxLook.
void SceneInspector::addSource(LiveStudio& screen, const QString& sceneId, int box)
{
    const auto& pick = screen.hooks().scenes.pickBoxSource;
    if (!pick)
        return;
    QPointer<LiveStudio> guard(&screen);
    pick(sceneId, box, false, [guard, sceneId, box] {
        if (guard && guard->hooks().scenes.takeBoxLook)
            guard->hooks().scenes.takeBoxLook(sceneId, box);
    });
}

void SceneInspector::changeSource(LiveStudio& screen, const QString& sceneId, int box)
{
    const auto& pick = screen.hooks().scenes.pickBoxSource;
    if (!pick)
        return;
    QPointer<LiveStudio> guard(&screen);
    // The `true` here is the one difference from addSource(): it tells the picker that the box
    // already has a source.
    pick(sceneId, box, true, [guard, sceneId, box] {
        if (guard && guard->hooks().scenes.takeBoxLook)
            guard->hooks().scenes.takeBoxLook(sceneId, box);
    });
}
