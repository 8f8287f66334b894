/*
 * Connects the studio's hooks to the graphics and stickers of a scene and carries out the edits
 * made there. An edit changes the scene through ScenePresets or directly, then hands it to the
 * canvas or the channel graphics to commit. The object holds nothing but a reference to the
 * screen, so the hooks make one for each call. A scene is looked up by its id again after a preset
 * change, not kept as a pointer across it.
 */
#include "app/screens/live_studio/graphics/live_scene_graphics.h"

#include "app/models/live/elements/channel_graphic_names.h"
#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/base/studio_canvas.h"
#include "app/screens/live_studio/base/studio_desk.h"
#include "app/screens/live_studio/graphics/live_channel_graphics.h"
#include "app/screens/live_studio/graphics/live_scene_graphics_view.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/graphics/scene_presets.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/screens/live_studio/base/scene_panel_hooks.h"

#include <QCoreApplication>
#include <QPointer>

void LiveSceneGraphics::install(LiveStudio& screen)
{
    // The hooks are called long after this function returns, so they hold a guarded pointer and do
    // nothing once the studio is gone.
    QPointer<LiveStudio> guard(&screen);
    StudioCanvas& pc = screen.canvas();
    // Only an empty hook is filled, so a handler set earlier keeps its place.
    if (!pc.addGraphic)
        pc.addGraphic = [guard](const QString& key) {
            if (guard)
                LiveSceneGraphics(*guard).addGraphic(key);
        };
    ScenePanelHooks& h = screen.hooks().scenes;
    if (!h.sceneGraphicsList)
        h.sceneGraphicsList = [guard](const QString& sceneId, QWidget* parent) -> QWidget* {
            return guard ? new LiveSceneGraphicsView(*guard, LiveSceneGraphicsView::Kind::sceneList, sceneId, parent)
                         : nullptr;
        };
    // The dock's graphics and stickers tabs in studio mode; other bodies stay whoever's.
    auto previousBody = h.sourcesBody;
    // This hook is wrapped, not replaced: what is not answered here goes to the body set before,
    // or gives null if there was none. The dock's tab is read at each call, so the answer follows
    // the tab that is open then.
    h.sourcesBody = [guard, previousBody](const QString& view, QWidget* parent) -> QWidget* {
        if (guard && view == QLatin1String("obs")) {
            const QString& tab = guard->state().desk.dockTab;
            if (tab == QLatin1String("graphics"))
                return new LiveSceneGraphicsView(*guard, LiveSceneGraphicsView::Kind::switches, std::nullopt, parent);
            if (tab == QLatin1String("stickers"))
                return new LiveSceneGraphicsView(*guard, LiveSceneGraphicsView::Kind::stickers, std::nullopt, parent);
        }
        return previousBody ? previousBody(view, parent) : nullptr;
    };
}

// The table holds marked source texts and the translation happens at each call, so a name follows
// the current language. A key that is not in the table comes back as it is.
QString LiveSceneGraphics::graphicName(const QString& key)
{
    static const std::pair<const char*, const char*> names[] = {
        {"logo", QT_TRANSLATE_NOOP("LiveSceneGraphics", "Logo")},
        {"clock", QT_TRANSLATE_NOOP("LiveSceneGraphics", "Clock")},
        {"scroll0", QT_TRANSLATE_NOOP("LiveSceneGraphics", "Scroll 1")},
        {"scroll1", QT_TRANSLATE_NOOP("LiveSceneGraphics", "Scroll 2")},
        {"ads", QT_TRANSLATE_NOOP("LiveSceneGraphics", "Advertisement")},
        {"overlay", QT_TRANSLATE_NOOP("LiveSceneGraphics", "Overlay")},
    };
    for (const auto& [k, name] : names)
        if (key == QLatin1String(k))
            return QCoreApplication::translate("LiveSceneGraphics", name);
    return key;
}

// A graphic's preset key and its key in layerPos can differ, so code that touches layerPos has to
// go through here.
QString LiveSceneGraphics::ownPositionKey(const QString& key)
{
    const ChannelGraphicNames* names = channelGraphicByPresetKey(key);
    return names ? names->layerPosKey : QString();
}

const QStringList& LiveSceneGraphics::listKeys()
{
    static const QStringList keys{QStringLiteral("logo"), QStringLiteral("scroll0"), QStringLiteral("scroll1"),
                                  QStringLiteral("clock"), QStringLiteral("ads")};
    return keys;
}

const QStringList& LiveSceneGraphics::switchKeys()
{
    static const QStringList keys{QStringLiteral("logo"), QStringLiteral("clock"), QStringLiteral("scroll0"),
                                  QStringLiteral("scroll1"), QStringLiteral("ads")};
    return keys;
}

// A graphic whose master switch is off counts as out of the scene even if the scene allows it, so
// addGraphic then takes its full path and does not just open the panel.
bool LiveSceneGraphics::graphicIn(const LiveScene& scene, const QString& key) const
{
    const ScenePresets presets(screen_);
    return presets.ready(key) && presets.masterOn(key) && ScenePresets::sceneOn(scene, key);
}

void LiveSceneGraphics::addGraphic(const QString& key)
{
    StudioCanvas& pc = screen_.canvas();
    LiveScene* draft = pc.draft();
    // Without a draft nothing is added and no panel opens; the user is asked into layout mode
    // first.
    if (!draft) {
        pc.enterLayoutMode();
        return;
    }
    // A graphic that is already in the scene is not edited, so a position of its own survives and
    // only its panel opens.
    if (!graphicIn(*draft, key)) {
        // The graphic comes in at its global place.
        const QString own = ownPositionKey(key);
        if (!own.isEmpty() && draft->layerPos.is_object())
            draft->layerPos.erase(own.toStdString());
        // The id is copied because the draft pointer is not used after setScene. The scene is
        // fetched again below, and the commit is left out if it no longer exists.
        const QString id = draft->id;
        ScenePresets(screen_).setScene(id, key, true);
        // Runs after the scene's own position was erased, so the graphic is placed from the global
        // one. The hook may be empty.
        if (const auto& apply = screen_.hooks().applyLayerPositions)
            apply(true);
        if (LiveScene* again = screen_.state().sceneById(id))
            pc.editCommit(*again);
    }
    openGraphic(key);
}

// Opens nothing without a desk frame or for an unknown key. The two tickers share one tool and
// differ only in the tab number, 0 or 1.
void LiveSceneGraphics::openGraphic(const QString& key)
{
    StudioDesk* desk = screen_.deskFrame();
    if (!desk)
        return;
    if (key == QLatin1String("logo"))
        desk->zqOpenTool(StudioInspector::logo);
    else if (key == QLatin1String("clock"))
        desk->zqOpenTool(StudioInspector::stamp);
    else if (key == QLatin1String("ads"))
        desk->zqOpenTool(StudioInspector::ads);
    else if (key == QLatin1String("overlay"))
        desk->zqOpenTool(StudioInspector::overlay);
    else if (key == QLatin1String("scroll0"))
        desk->zqOpenScroll(0);
    else if (key == QLatin1String("scroll1"))
        desk->zqOpenScroll(1);
}

// Works on any scene by id, not just the draft. An own position in layerPos is not touched here;
// addGraphic drops it when the graphic comes back.
void LiveSceneGraphics::removeGraphic(const QString& sceneId, const QString& key)
{
    if (!screen_.state().sceneById(sceneId))
        return;
    ScenePresets(screen_).setScene(sceneId, key, false);
    if (LiveScene* scene = screen_.state().sceneById(sceneId))
        screen_.canvas().editCommit(*scene);
}

bool LiveSceneGraphics::removeLocked() const
{
    // In this state the scene on the stage is the one on air, so a delete would change the running
    // programme.
    const LiveStudioState& s = screen_.state();
    return s.studioPc() && s.onAir && s.stageIdx() == s.scenes().active;
}

void LiveSceneGraphics::openSticker(int index)
{
    // The selection comes first, so the listeners of changed and the sticker tool opened last both
    // find the new sticker selected.
    screen_.canvas().selectOnly(index);
    if (LiveChannelGraphics* graphics = LiveChannelGraphics::of(&screen_))
        emit graphics->changed();
    if (StudioDesk* desk = screen_.deskFrame())
        desk->zqOpenTool(StudioInspector::sticker);
}

// `editable` tells whether the caller's scene is the one being edited. If not, the sticker stays
// and layout mode is asked for.
void LiveSceneGraphics::removeSticker(const QString& sceneId, int index, bool editable)
{
    if (!editable) {
        screen_.canvas().enterLayoutMode();
        return;
    }
    LiveScene* scene = screen_.state().sceneById(sceneId);
    // The index was taken when the list was drawn, and the scene may have changed since, so it is
    // checked against the present stickers.
    if (!scene || index < 0 || index >= int(scene->stickers.size()))
        return;
    scene->stickers.erase(scene->stickers.begin() + index);
    // The selection is an index too and would now point at the wrong sticker: with three stickers
    // and the last selected, erasing the first leaves index 2 past the end.
    screen_.state().selSticker.reset();
    // With channel graphics present they are told and do what follows from the change; without
    // them the scenes are saved from here.
    if (LiveChannelGraphics* graphics = LiveChannelGraphics::of(&screen_))
        graphics->onStickersChanged();
    else
        screen_.saveScenes();
}
