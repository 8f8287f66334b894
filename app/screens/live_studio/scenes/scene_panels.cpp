/*
 * Connects the scene widgets and scene services to one studio screen. install() creates a
 * ScenePanels object as a child of the screen and chains its functions onto the studio hooks; of()
 * finds that object again by its name. The desk asks for widgets through the fillSlot hook and
 * reports a finished build through the built hook, which leads to refreshPanels(). The frames,
 * presets, audio and automatic switch live as long as this object, not as long as a panel.
 */
#include "app/screens/live_studio/scenes/scene_panels.h"

#include "app/screens/live_studio/scenes/capture_source_panel.h"

#include "app/screens/live_studio/frames/scene_frames.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/scenes/guests_panel.h"
#include "app/screens/live_studio/scenes/scene_audio.h"
#include "app/screens/live_studio/scenes/scene_auto_switch.h"
#include "app/screens/live_studio/scenes/scene_graphics_link.h"
#include "app/screens/live_studio/scenes/scene_inspector.h"
#include "app/screens/live_studio/graphics/scene_presets.h"
#include "app/screens/live_studio/scenes/scenes_panel.h"
#include "app/screens/live_studio/scenes/sources_view.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/screens/video_call_screen/video_call_screen.h"
#include "app/widgets/navigator.h"

#include <qcoro/qcorotask.h>

namespace {
// Set by the constructor and searched for by of(), so both must use this constant.
constexpr const char* kScenePanelsName = "scenePanels";
}

ScenePanels::ScenePanels(LiveStudio& screen)
    : QObject(&screen)
    , screen_(screen)
    , frames_(std::make_unique<SceneFrames>(screen))
    , presets_(std::make_unique<ScenePresets>(screen))
    , audio_(std::make_unique<SceneAudio>(screen))
    , autoSwitch_(std::make_shared<SceneAutoSwitch>(screen))
{
    setObjectName(QString::fromLatin1(kScenePanelsName));
}

// Defined here because the header only forward declares the owned types, and unique_ptr needs them
// complete to delete them.
ScenePanels::~ScenePanels() = default;

ScenePanels* ScenePanels::of(LiveStudio& screen)
{
    // Only direct children are searched, which is where the constructor places the object.
    return screen.findChild<ScenePanels*>(QString::fromLatin1(kScenePanelsName), Qt::FindDirectChildrenOnly);
}

ScenePanels* ScenePanels::install(LiveStudio& screen)
{
    auto* panels = new ScenePanels(screen);
    // The hooks can be called after the panels are destroyed, so the lambdas hold this guard and
    // not the raw pointer.
    QPointer<ScenePanels> guard(panels);
    StudioHooks& hooks = screen.hooks();
    SceneGraphicsLink::install(screen);
    if (!hooks.applyAutoSwitch)
        SceneAutoSwitch::install(screen, panels->autoSwitch_);
    auto previousSlot = hooks.desk.fillSlot;
    // This object's own widgets win. The previous hook is asked only for a slot that fill() does
    // not know.
    hooks.desk.fillSlot = [previousSlot, guard](const QString& slot, QWidget* parent) -> QWidget* {
        if (QWidget* w = guard ? guard->fill(slot, parent) : nullptr)
            return w;
        return previousSlot ? previousSlot(slot, parent) : nullptr;
    };
    auto previousBuilt = hooks.desk.built;
    // The previous step runs first, so the panels are refreshed after whatever it did to the desk.
    hooks.desk.built = [previousBuilt, guard] {
        if (previousBuilt)
            previousBuilt();
        if (guard)
            guard->refreshPanels();
    };
    // Set only when empty, so a hook supplied before install() is kept. It acts on the program
    // scene, which need not be the stage scene the inspector shows.
    if (!hooks.syncBlankFrame)
        hooks.syncBlankFrame = [guard] {
            if (!guard)
                return;
            const LiveStudioState& s = guard->screen_.state();
            if (const LiveScene* program = s.activeScene())
                SceneFrames::syncBlankFrame(*program, s.portrait());
        };
    if (!hooks.scenes.openVideoCall)
        hooks.scenes.openVideoCall = [guard](const QString&) {
            // A page of its own; leaving it keeps the call running.
            if (Navigator* nav = guard ? Navigator::of(&guard->screen_) : nullptr)
                nav->push(new VideoCallScreen);
        };
    return panels;
}

// Each call makes a new widget owned by `parent`. Null means the slot is not one of these and lets
// the caller try elsewhere.
QWidget* ScenePanels::fill(const QString& slot, QWidget* parent)
{
    if (slot == QLatin1String("pcScenesDock") || slot == QLatin1String("portraitScenesGrid"))
        return new ScenesPanel(screen_, parent);
    if (slot == QLatin1String("mSourcesView") || slot == QLatin1String("sourcesView"))
        return new SourcesView(screen_, parent);
    if (slot == QLatin1String("mScene"))
        return new SceneInspector(screen_, parent);
    if (slot == QLatin1String("zqGuestsPanel"))
        return new GuestsPanel(screen_, parent);
    if (slot == QLatin1String("mSource"))
        return new CaptureSourcePanel(screen_, parent);
    return nullptr;
}

void ScenePanels::refreshPanels()
{
    QWidget* root = &screen_;
    for (ScenesPanel* p : root->findChildren<ScenesPanel*>())
        p->refresh();
    // Hidden Sources views are skipped, while the scenes panels and inspectors are refreshed even
    // when hidden.
    for (SourcesView* p : root->findChildren<SourcesView*>())
        if (p->isVisible())
            p->refresh();
    for (SceneInspector* p : root->findChildren<SceneInspector*>())
        p->refresh();
}

void ScenePanels::openLayoutMaker(const QString& sceneId)
{
    // The coroutine goes on without its task object, so this returns before the layout maker is
    // done.
    auto opening = frames_->openLayoutMaker(sceneId);
    Q_UNUSED(opening);
}
