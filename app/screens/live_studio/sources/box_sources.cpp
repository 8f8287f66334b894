/*
 * Puts sources into the boxes of scenes and carries out what follows: the box's look, the layout,
 * the saved book, the engine and the camera. setWindowSource works on the edited scene and also
 * moves the selection; setSceneWindowSource works on any scene and reaches the engine only for the
 * program scene. Both store through placeInBox. install connects these roads to the layout and the
 * scene panel. The variable pickers are coroutines that keep a scene id and box number across the
 * wait and look the box up again afterwards.
 */
#include "app/screens/live_studio/sources/box_sources.h"

#include "app/models/live/live_preset_set.h"
#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/canvas/pc_box_fit.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/base/scene_words.h"
#include "app/screens/live_studio/sources/pc_cameras.h"
#include "app/screens/live_studio/sources/source_picker.h"
#include "app/screens/live_studio/sources/sources_dock.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/screens/live_studio/texts/live_variable_feed.h"
#include "app/services/live_media_library.h"
#include "app/services/video_call_service.h"
#include "app/utils/app_logger.h"
#include "app/widgets/live_variable_picker/live_variable_picker.h"

#include <QPointer>

#include <algorithm>
#include <utility>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <exception>

namespace {
namespace box_sources_parts {

// Starts work nobody waits for: the QCoro task is already running and goes on without its handle.
// Neither its result nor an exception from it comes back to the caller.
void fireBoxTask(QCoro::Task<void>&& task)
{
    auto started = std::move(task);
    Q_UNUSED(started);
}

// The pointer leads into the scene list itself, so it is good only until scenes are added or
// removed.
LiveScene* sceneWithId(LiveStudioState& s, const QString& id)
{
    for (LiveScene& scene : s.scenes().scenes)
        if (scene.id == id)
            return &scene;
    return nullptr;
}

// The answer has two levels: a null pointer means there is no such box, a pointer to an empty
// optional means the box exists and is empty. A null scene is accepted so that a lookup by id can
// be passed straight in.
std::optional<LiveSource>* boxOf(LiveScene* scene, int window)
{
    if (!scene || window < 0 || window >= static_cast<int>(scene->windows.size()))
        return nullptr;
    return &scene->windows[static_cast<std::size_t>(window)];
}

} // namespace box_sources_parts
} // namespace

namespace bsp = box_sources_parts;

BoxSources::BoxSources(LiveStudio* screen) : QObject(screen), screen_(screen)
{
    setObjectName(QStringLiteral("liveBoxSources"));
}

BoxSources* BoxSources::attach(LiveStudio* screen)
{
    return screen_part::attach<BoxSources>(screen);
}

BoxSources* BoxSources::of(const LiveStudio* screen)
{
    return screen_part::find<BoxSources>(screen, QStringLiteral("liveBoxSources"));
}

void BoxSources::install()
{
    // The callbacks below stay stored in the layout and the hooks, so each one has to cope with
    // this part being gone.
    QPointer<BoxSources> self(this);
    PcLayout& layout = screen_->pcLayout();
    layout.pickSourceForWindow = [self](int window) {
        if (self)
            self->pickSourceForWindow(window);
    };
    layout.sourceLabel = [](const LiveSource& source) { return srcLabel(source); };
    layout.scrollToPending = [self](const QStringList& keys, QAbstractScrollArea* list) {
        if (self)
            SourcesDock::scrollToSel(*self->screen_, keys, list);
    };
    layout.setWindowSource = [self](int window, std::optional<LiveSource> source) {
        if (self)
            self->setWindowSource(window, std::move(source));
    };
    ScenePanelHooks& scenes = screen_->hooks().scenes;
    // The scene panel hooks are filled only when nobody has set them yet, whereas the layout's
    // callbacks above are replaced in any case.
    if (!scenes.pickBoxSource)
        scenes.pickBoxSource = [self](const QString& sceneId, int box, bool, ScenePanelHooks::Step stored) {
            if (self)
                self->pickSourceForBox(sceneId, box, std::move(stored));
        };
    if (!scenes.takeBoxLook)
        scenes.takeBoxLook = [self](const QString& sceneId, int box) {
            if (!self)
                return;
            LiveScene* scene = bsp::sceneWithId(self->screen_->state(), sceneId);
            if (!scene)
                return;
            // Only the model is changed and saved here; this hook neither rebuilds the layout nor
            // pushes the scene.
            takeBoxLook(*scene, box, self->screen_->state().studioPc());
            self->save();
        };
    // A coroutine lambda reads its captures from the lambda object and not from its own frame, so
    // `self` is used only before the wait.
    pickVariable = [self](std::optional<QString> current) -> QCoro::Task<std::optional<QString>> {
        if (!self)
            co_return std::nullopt;
        LiveVariableFeed* feed = LiveVariableFeed::of(self->screen_);
        // Without a feed the picker still opens, with an empty election board.
        const ElectionBoard board = feed ? feed->board() : ElectionBoard();
        const LiveVariables variables = self->screen_->state().book.variables;
        auto picking = showLiveVariablePicker(self->screen_, board, true, variables, std::move(current));
        co_return co_await picking;
    };
    addToLibrary = [](const QString& path, bool video) { bsp::fireBoxTask(LiveMediaLibrary::instance().add(path, video)); };
}

void BoxSources::save()
{
    // The change stays in the model when saving fails; the user is told, since it would be lost on
    // closing.
    try {
        screen_->saveScenes();
    } catch (const std::exception& e) {
        AppLogger::warn(QStringLiteral("LiveStudio"), QStringLiteral("scene book not encoded: ") + QString::fromUtf8(e.what()));
        screen_->toast(tr("The scenes could not be saved"));
    }
}

void BoxSources::push()
{
    bsp::fireBoxTask(screen_->pushActiveScene());
}

void BoxSources::cameraOnFor(const std::optional<LiveSource>& source)
{
    // toggleCamera switches both ways, so a camera that is already on must not get this far or it
    // would be turned off.
    if (!source || source->type != LiveSourceType::camera || screen_->state().cameraOn)
        return;
    if (PcCameras* cameras = PcCameras::of(screen_))
        cameras->toggleCamera();
}

void BoxSources::syncElection()
{
    if (LiveVariableFeed* feed = LiveVariableFeed::of(screen_))
        feed->syncElectionVariables();
}

// ---- Putting a source into a box ----

void BoxSources::takeBoxLook(LiveScene& scene, int window, bool studioMode)
{
    PcBoxFit::takeBoxLook(scene, window, studioMode);
}

// Expects `window` to be a valid box of the scene; both callers check that first. The type is read
// before the source is moved away, and the guest and look steps come after the store so that they
// work on the scene with its new content.
void BoxSources::placeInBox(LiveScene& scene, int window, std::optional<LiveSource> source)
{
    const bool guest = source && source->type == LiveSourceType::guest;
    scene.windows[static_cast<std::size_t>(window)] = std::move(source);
    if (guest)
        LivePresetSet::pcCallsWithGuest(scene);
    takeBoxLook(scene, window, screen_->state().studioPc());
}

void BoxSources::setWindowSource(int window, std::optional<LiveSource> source)
{
    LiveStudioState& s = screen_->state();
    auto& list = s.scenes().scenes;
    const int edit = s.edit();
    if (edit < 0 || edit >= static_cast<int>(list.size()))
        return;
    LiveScene& scene = list[static_cast<std::size_t>(edit)];
    std::optional<LiveSource>* box = bsp::boxOf(&scene, window);
    if (!box)
        return;
    const bool studio = s.studioPc();
    // Runs before the store because it reads the old source, which placeInBox overwrites. An empty
    // box passes null.
    if (studio && source)
        PcBoxFit::carrySourceSettings(*box ? &**box : nullptr, *source);
    const bool media = source && (source->type == LiveSourceType::video || source->type == LiveSourceType::image);
    // The pending box is about to take the picture's shape: the picture fills it.
    if (studio && media && !source->variable && s.desk.pendingBoxScene == scene.id && s.desk.pendingBox == window)
        source->srcFit = 2;
    // The source is moved into the box on the next line, while the steps after it still need its
    // type and path.
    const std::optional<LiveSource> kept = source;
    placeInBox(scene, window, std::move(source));
    if (kept) {
        // Filling a box selects it and opens the matching inspector.
        s.selWindow = window;
        s.inspector = kept->type == LiveSourceType::camera ? StudioInspector::camera : StudioInspector::source;
        s.portraitScenesTab = false;
        if (kept->type == LiveSourceType::camera)
            if (PcCameras* cameras = PcCameras::of(screen_))
                bsp::fireBoxTask(cameras->loadPcCameras());
    } else if (s.selWindow == window) {
        // Only emptying the selected box drops the selection; emptying another one leaves
        // selection and inspector alone.
        s.selWindow.reset();
        s.inspector = StudioInspector::scene;
    }
    s.desk.pvSyncKey.clear();
    screen_->pcLayout().rebuild();
    save();
    push();
    cameraOnFor(kept);
    // A source bound to a variable is left out of the library, because its file comes from the
    // variable and was not picked for this box.
    if (media && !kept->variable && kept->path && !kept->path->isEmpty() && addToLibrary)
        addToLibrary(*kept->path, kept->type == LiveSourceType::video);
    if (studio && kept)
        screen_->pcLayout().boxFit().afterSourceSet(window);
    // Runs the step left by pickSourceForBox when this is the box it was asked for. The exchange
    // clears the member before the call, so the step runs once and may itself start another pick
    // without its new step being wiped.
    if (kept && storedAfterPick_ && storedScene_ == scene.id && storedBox_ == window)
        std::exchange(storedAfterPick_, {})();
}

// Unlike setWindowSource it leaves the selection, the inspector and the media library alone,
// because the scene need not be the one being edited.
void BoxSources::setSceneWindowSource(int sceneIndex, int window, std::optional<LiveSource> source)
{
    LiveStudioState& s = screen_->state();
    auto& list = s.scenes().scenes;
    if (sceneIndex < 0 || sceneIndex >= static_cast<int>(list.size()))
        return;
    LiveScene& scene = list[static_cast<std::size_t>(sceneIndex)];
    std::optional<LiveSource>* box = bsp::boxOf(&scene, window);
    if (!box)
        return;
    if (s.studioPc() && source)
        PcBoxFit::carrySourceSettings(*box ? &**box : nullptr, *source);
    const std::optional<LiveSource> kept = source;
    placeInBox(scene, window, std::move(source));
    s.desk.pvSyncKey.clear();
    screen_->pcLayout().rebuild();
    save();
    // A scene that is not on program is stored and drawn, but the engine is not told and the
    // camera is not switched on.
    if (!s.isProgramScene(sceneIndex))
        return;
    push();
    cameraOnFor(kept);
}

// Null stands for a missing box and an empty one alike. The pointer leads into the scene, so it
// should be used at once and not kept.
LiveSource* BoxSources::editedBox(LiveStudioState& s, int window)
{
    auto& list = s.scenes().scenes;
    const int edit = s.edit();
    if (edit < 0 || edit >= static_cast<int>(list.size()))
        return nullptr;
    std::optional<LiveSource>* box = bsp::boxOf(&list[static_cast<std::size_t>(edit)], window);
    return box && *box ? &**box : nullptr;
}

LiveSource* BoxSources::sceneBox(LiveStudioState& s, const QString& sceneId, int window)
{
    std::optional<LiveSource>* box = bsp::boxOf(bsp::sceneWithId(s, sceneId), window);
    return box && *box ? &**box : nullptr;
}

// An empty string means that no scene is being edited.
QString BoxSources::editedSceneId(const LiveStudioState& s)
{
    const LiveScene* scene = s.editScene();
    return scene ? scene->id : QString();
}

void BoxSources::pickSourceForWindow(int window)
{
    const LiveScene* scene = screen_->state().editScene();
    const bool videosFull = scene && scene->videoCount(window) >= kMaxLiveVideosPerScene;
    if (SourcePicker* picker = SourcePicker::of(screen_))
        picker->open(window, videosFull);
}

void BoxSources::pickSourceForBox(const QString& sceneId, int box, std::function<void()> stored)
{
    // The picker puts its answer into the edited scene: the scene asked for is edited first.
    LiveStudioState& s = screen_->state();
    const std::vector<LiveScene>& list = s.scenes().scenes;
    const auto found = std::find_if(list.begin(), list.end(), [&](const LiveScene& scene) { return scene.id == sceneId; });
    // A scene that is gone or a box out of range ends the request before the edited scene is
    // switched or the waiting step replaced.
    if (found == list.end() || box < 0 || box >= int(found->windows.size()))
        return;
    const int index = int(found - list.begin());
    if (s.editIdx != index) {
        s.editIdx = index;
        screen_->pcLayout().rebuild();
    }
    // The road into the box takes a stored look itself; `stored` is for what the asker adds.
    storedAfterPick_ = std::move(stored);
    storedScene_ = sceneId;
    storedBox_ = box;
    pickSourceForWindow(box);
}

// ---- Live variables ----

QCoro::Task<void> BoxSources::addDynamicSource(int window, bool videosFull)
{
    QPointer<BoxSources> self(this);
    // The picker may stay open while the desk switches scenes: the answer goes to the box it was asked for.
    const LiveScene* asked = screen_->state().editScene();
    if (!asked || !pickVariable)
        co_return;
    // Copied now, because the pointer to the scene may no longer be valid after the wait.
    const QString sceneId = asked->id;
    // Brings the election variables up to date before the picker takes its copy of the list.
    syncElection();
    auto picking = pickVariable(std::nullopt);
    const std::optional<QString> name = co_await picking;
    if (!self || !name || name->isEmpty())
        co_return;
    LiveStudioState& s = screen_->state();
    // Looked up after the wait, since the picker returns only a name and the variable may have
    // gone in the meantime.
    const LiveVariable* variable = s.book.variables.byName(*name);
    if (!variable)
        co_return;
    const bool picture = variable->type == LiveVarType::image;
    // The limit concerns videos only, so an image variable is let through. `videosFull` is the
    // caller's answer from before the picker opened.
    if (!picture && videosFull) {
        screen_->toast(tr("This scene already has %1 videos.").arg(kMaxLiveVideosPerScene));
        co_return;
    }
    // setWindowSource writes into whichever scene is edited now, so the answer is dropped when
    // that is no longer the scene it was asked for.
    const LiveScene* edited = s.editScene();
    if (!edited || edited->id != sceneId || window < 0 || window >= static_cast<int>(edited->windows.size()))
        co_return;
    const QStringList filled = variable->filled();
    LiveSource source(picture ? LiveSourceType::image : LiveSourceType::video);
    source.variable = variable->name;
    // A video variable with clips a, b and c gives path a and all three as clips; an image
    // variable gives only its first path. With nothing filled in, the source has no path but is
    // still bound by name.
    source.path = filled.isEmpty() ? std::nullopt : std::optional<QString>(filled.first());
    source.clips = picture ? QStringList() : filled;
    source.audioOn = !picture;
    source.monitorOn = !picture;
    setWindowSource(window, std::move(source));
}

QCoro::Task<void> BoxSources::pickSourceVariable(QString sceneId, int window)
{
    QPointer<BoxSources> self(this);
    // This pointer serves only up to the wait; bindSourceToVariable finds the box again by id
    // afterwards.
    const std::optional<LiveSource>* box = bsp::boxOf(bsp::sceneWithId(screen_->state(), sceneId), window);
    if (!box || !*box || !pickVariable)
        co_return;
    syncElection();
    auto picking = pickVariable((*box)->variable);
    const std::optional<QString> name = co_await picking;
    if (!self || !name)
        co_return;
    // An empty name is the choice of no variable and removes the binding, whereas a closed picker
    // has returned above and changes nothing.
    bindSourceToVariable(sceneId, window, name->isEmpty() ? std::nullopt : name);
}

void BoxSources::bindSourceToVariable(const QString& sceneId, int window, const std::optional<QString>& name)
{
    LiveStudioState& s = screen_->state();
    std::optional<LiveSource>* box = bsp::boxOf(bsp::sceneWithId(s, sceneId), window);
    if (!box || !*box)
        return;
    // A name that is not in the book counts as no name, so the box never keeps a binding to an
    // unknown variable. Unbinding clears only the name: path and clips stay, and the box goes on
    // showing what it had.
    const LiveVariable* variable = name ? s.book.variables.byName(*name) : nullptr;
    (*box)->variable = variable ? std::optional<QString>(variable->name) : std::nullopt;
    screen_->pcLayout().rebuild();
    if (!variable) {
        save();
        return;
    }
    // The feed brings the variable's content into the boxes; without one the new binding is at
    // least saved.
    if (LiveVariableFeed* feed = LiveVariableFeed::of(screen_))
        feed->pushVariableToBoxes(variable->name);
    else
        save();
}

// ---- Labels ----

QString BoxSources::shortHost(const QString& text)
{
    // The three label helpers only forward to SceneWords, so a change of wording belongs there.
    return SceneWords::shortHost(text);
}

QString BoxSources::pcScreenLabel(const LiveSource& source)
{
    return SceneWords::screenLabel(source);
}

QString BoxSources::srcLabel(const LiveSource& source)
{
    return SceneWords::sourceLabel(source);
}
