/*
 * Lets the user pick a scene's layout in a popup and writes the choice into the scene. The
 * constructor fills the studio hooks that are still empty, and these lead to changeLayout,
 * addSceneWithLayout, startBlankScene and the popup itself. Changing goes from draft to options,
 * through the modal dialog, to applyChoice, which takes the maker's answer as either a blank
 * canvas or a frame map. The popup suspends its caller, so scenes are passed on by id and looked
 * up again after it, and the chooser is held through a QPointer.
 */
#include "app/screens/live_studio/canvas/pc_layout_chooser.h"

#include "app/models/live/live_ids.h"
#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/base/studio_desk.h"
#include "app/screens/live_studio/frames/scene_frames.h"
#include "app/screens/live_studio/frames/server_template_frame.h"
#include "app/screens/live_studio/frames/template_saver.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/scenes/scene_panels.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/widgets/dialog_run.h"

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <QDialog>
#include <QFrame>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {
namespace pc_layout_chooser_parts {

// The pointer leads into `map` itself, so it holds only while that object lives unchanged. A value
// that is no object counts as one without the key.
const Json* member(const Json& map, const char* key)
{
    if (!map.is_object())
        return nullptr;
    const auto found = map.find(key);
    return found == map.end() ? nullptr : &*found;
}

// A missing key and a value of another type both give the empty string, so callers need one test
// for the two.
QString textOf(const Json& map, const char* key)
{
    const Json* value = member(map, key);
    return value && value->is_string() ? QString::fromStdString(value->get<std::string>()) : QString();
}

// Returns a copy, with an empty array standing in for a missing key or a value that is no array.
Json listOf(const Json& map, const char* key)
{
    const Json* value = member(map, key);
    return value && value->is_array() ? *value : Json::array();
}

} // namespace pc_layout_chooser_parts
} // namespace

namespace plc = pc_layout_chooser_parts;

// A child of the layout, which therefore outlives it and can be held by reference.
PcLayoutChooser::PcLayoutChooser(PcLayout& layout)
    : QObject(&layout)
    , layout_(layout)
{
    // The desk frame is asked for at each call, as there may be none at that moment.
    applyOrientationLock = [this] {
        if (StudioDesk* desk = layout_.screen().deskFrame())
            desk->applyOrientationLock();
    };
    installHooks();
}

// A hook that already has a function keeps it, so one set before this object was built wins. The
// functions hold a QPointer because the hooks belong to the screen and can be called after the
// chooser is gone.
void PcLayoutChooser::installHooks()
{
    ScenePanelHooks& hooks = layout_.screen().hooks().scenes;
    QPointer<PcLayoutChooser> self(this);
    if (!hooks.changeLayout) {
        hooks.changeLayout = [self] {
            if (self) {
                // QCoro tasks start at once, so the work is under way when the task object is
                // dropped; nobody waits for its end.
                auto changing = self->changeLayout();
                Q_UNUSED(changing);
            }
        };
    }
    DeskHooks& desk = layout_.screen().hooks().desk;
    if (!desk.addSceneWithLayout) {
        desk.addSceneWithLayout = [self] {
            if (self) {
                auto adding = self->addSceneWithLayout();
                Q_UNUSED(adding);
            }
        };
    }
    if (!hooks.startBlankScene) {
        hooks.startBlankScene = [self](const QString& sceneId) {
            if (self)
                self->startBlankScene(sceneId);
        };
    }
    if (!hooks.lockTemplateParts) {
        hooks.lockTemplateParts = [self](const QString& sceneId) {
            if (!self)
                return;
            if (LiveScene* scene = self->layout_.state().sceneById(sceneId))
                lockTemplateParts(*scene);
        };
    }
    if (!hooks.layoutMakerPopup) {
        // A coroutine lambda keeps its captures in the closure and not in the coroutine's frame,
        // so `self` is read only before a co_await. What is needed afterwards sits in locals.
        hooks.layoutMakerPopup = [self](bool fresh) -> QCoro::Task<std::optional<Json>> {
            if (!self)
                co_return std::nullopt;
            const ProjectTypeConfig* size = canvasSize(self->layout_.state().portrait());
            if (!size)
                co_return std::nullopt;
            if (!self->layout_.state().desk.studioMode) {
                // Outside studio mode the chooser stays the card over the program's screen.
                LiveLayoutMakerScreen::Options o = self->options(self->layout_.state().stageScene(), *size, fresh);
                auto shown = LiveLayoutMakerScreen::popup(&self->layout_.screen(), std::move(o));
                const std::optional<LayoutMakerResult> chosen = co_await shown;
                co_return chosen ? std::optional<Json>(chosen->toSceneMap()) : std::nullopt;
            }
            // With a draft and no fresh request the popup shows that scene's layout; otherwise the
            // empty id and `fresh` let it start without one.
            const LiveScene* edited = self->layout_.draft();
            auto shown = self->layoutMakerPopup(edited && !fresh ? edited->id : QString(), *size, fresh);
            const std::optional<LayoutMakerResult> chosen = co_await shown;
            if (!chosen)
                co_return std::nullopt;
            co_return chosen->toSceneMap();
        };
    }
}

// A window of 1280 × 800 gives 1152 × 704 before the caps and 980 × 680 after them.
QSize PcLayoutChooser::popupSize(QSize screen)
{
    return {std::min(int(0.9 * screen.width()), 980), std::min(int(0.88 * screen.height()), 680)};
}

// The lookup can find nothing, so the callers here test the pointer and give up before any popup
// opens.
const ProjectTypeConfig* PcLayoutChooser::canvasSize(bool portrait)
{
    return portrait ? ProjectTypeConfig::lookup(720, 1280) : ProjectTypeConfig::lookup(1280, 720);
}

// Collects what the maker needs to know about the scene and the ways it can fetch templates.
// `scene` may be null, which gives the same options as a fresh scene.
LiveLayoutMakerScreen::Options PcLayoutChooser::options(const LiveScene* scene, const ProjectTypeConfig& size,
                                                        bool fresh) const
{
    LiveLayoutMakerScreen::Options o;
    o.isPortrait = layout_.state().portrait();
    o.canvasSize = size;
    o.returnPresets = true;
    // A blank canvas comes back as an answer like the others, and applyChoice has a branch of its
    // own for it.
    o.blankAsResult = true;
    // `size` is captured by value because the maker calls this long after the reference given here
    // may have ended.
    o.onPickTemplate = [size](QWidget* context) { return ServerTemplateFrame::_pcServerTemplateResult(context, size); };
    QPointer<TemplateSaver> templates(&layout_.templates());
    o.onSavedTemplates = [templates](QWidget* context) -> QCoro::Task<std::optional<Json>> {
        if (!templates)
            co_return std::nullopt;
        auto showing = templates->savedTemplates(context);
        co_return co_await std::move(showing);
    };
    // Only an existing scene brings its present boxes and the mark that it has a frame; an empty
    // frame path counts as no frame.
    if (scene && !fresh) {
        o.currentRects = scene->effectiveRects(o.isPortrait);
        o.hasTemplate = scene->framePath && !scene->framePath->isEmpty();
    }
    return o;
}

// The parameters are taken by value since the coroutine goes on after its caller's expressions
// have ended. None comes back when the dialog is closed without a choice or the chooser is gone by
// then.
QCoro::Task<std::optional<LayoutMakerResult>> PcLayoutChooser::layoutMakerPopup(QString sceneId, ProjectTypeConfig size,
                                                                                bool fresh)
{
    QPointer<PcLayoutChooser> self(this);
    LiveStudio& screen = layout_.screen();
    QWidget* window = screen.window();
    LiveLayoutMakerScreen::Options opts = options(fresh ? nullptr : layout_.state().sceneById(sceneId), size, fresh);

    auto* dialog = new QDialog(window);
    dialog->setObjectName(QStringLiteral("liveCustomFrame"));
    dialog->setModal(true);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(tr("Choose a layout"));
    const QSize area = window ? window->size() : QSize(1280, 800);
    const QSize wanted = popupSize(area);
    // The inset matters in small windows only: at 300 px wide the wanted 270 px is cut to 300 − 48
    // = 252. The floor of 1 keeps the size positive when the window is smaller than its insets.
    const QSize inside(std::max(1, area.width() - 2 * kInset), std::max(1, area.height() - 2 * kInset));
    dialog->resize(wanted.boundedTo(inside));
    dialog->setStyleSheet(QStringLiteral("QDialog#liveCustomFrame{background:#1b1d22;border-radius:%1px;}").arg(kRadius));
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(0, 0, 0, 0);

    std::optional<LayoutMakerResult> chosen;
    // The seam gets the open dialog without a maker in it, and its answer goes back through the
    // same check of `self` as a real one.
    if (answer) {
        dialog->open();
        auto answering = answer(dialog, std::move(opts));
        chosen = co_await answering;
        if (dialog)
            dialog->close();
        co_return self ? chosen : std::nullopt;
    }
    auto* maker = new LiveLayoutMakerScreen(std::move(opts), dialog);
    column->addWidget(maker);
    // Shared by this coroutine and the maker's callback. It starts without a value, so a dialog
    // closed by its title bar or Escape reads as no choice.
    auto result = std::make_shared<std::optional<LayoutMakerResult>>();
    QPointer<QDialog> alive(dialog);
    maker->onClose = [alive, result](std::optional<LayoutMakerResult> picked) {
        *result = std::move(picked);
        // The dialog's own result code is not read below; the answer travels in `result`, which
        // must be set before done() ends the wait.
        if (alive)
            alive->done(*result ? QDialog::Accepted : QDialog::Rejected);
    };
    // Centred over the window in screen coordinates: 980 × 680 in 1280 × 800 starts 150 px right
    // of and 60 px below its corner.
    if (window)
        dialog->move(window->mapToGlobal(QPoint((area.width() - dialog->width()) / 2, (area.height() - dialog->height()) / 2)));
    // Deleted once the answer is in: WA_DeleteOnClose would drop the wake-up (see dialogEnded).
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    // The wait is set up before open(), so the end of the dialog cannot come ahead of it.
    auto ended = dialogEnded(dialog);
    dialog->open();
    co_await std::move(ended);
    // The dialog is a child of the window and may have gone with it during the wait.
    if (alive)
        alive->deleteLater();
    if (!self)
        co_return std::nullopt;
    co_return *result;
}

// Asks for another layout for the draft and applies it only if that draft is still the edited one.
// The ticket is taken before the popup and checked after it.
QCoro::Task<void> PcLayoutChooser::changeLayout()
{
    QPointer<PcLayoutChooser> self(this);
    const PcEditTicket ticket = layout_.editTicket();
    LiveScene* scene = layout_.draft();
    if (!scene)
        co_return;
    const ProjectTypeConfig* size = canvasSize(layout_.state().portrait());
    if (!size)
        co_return;
    auto shown = layoutMakerPopup(scene->id, *size, false);
    const std::optional<LayoutMakerResult> result = co_await shown;
    if (!self)
        co_return;
    // Comes before the answer is looked at, so the lock is put back after a cancelled popup as
    // well.
    if (applyOrientationLock)
        applyOrientationLock();
    // The pointer from before the popup is replaced, as the scene may have moved or gone
    // meanwhile; a null here drops the choice.
    scene = layout_.stillSameDraft(ticket);
    if (!result || !scene)
        co_return;
    layout_.edit().keyPickMode = false;
    applyChoice(*scene, *result);
}

// Writes one answer into the scene. A blank canvas is tried first, then a blank frame by its id,
// then a frame with a path and a studio object; an answer that fits none leaves the scene and the
// selection as they were.
void PcLayoutChooser::applyChoice(LiveScene& scene, const LayoutMakerResult& result)
{
    const QString id = scene.id;
    if (result.blankCanvas) {
        scene.framePath.reset();
        scene.frameSrcPath.reset();
        scene.frameStudio.reset();
        // An empty list and not a reset: the scene has a layout of its own with no boxes yet, and
        // the canvas code tests customRects for presence before it works on boxes.
        scene.customRects = std::vector<SceneRect>{};
        scene.windows.clear();
        scene.texts.clear();
        scene.tables.clear();
        scene.boxesEditable = true;
    } else {
        // Without a frame map this is a null value, in which no key is found, so the code ends in
        // the return below.
        const Json map = result.frameMap.value_or(Json());
        ScenePanels* panels = ScenePanels::of(layout_.screen());
        const QString blankId = plc::textOf(map, "blankId");
        const Json* path = plc::member(map, "path");
        const Json* studio = plc::member(map, "studio");
        if (!blankId.isEmpty() && panels) {
            panels->frames().addBlankFrameScene(blankId, plc::listOf(map, "rects"), id);
        } else if (path && path->is_string() && studio && studio->is_object() && panels) {
            SceneFrames::Frame frame;
            frame.path = QString::fromStdString(path->get<std::string>());
            frame.studio = *studio;
            frame.rects = plc::listOf(map, "rects");
            frame.texts = plc::listOf(map, "texts");
            frame.srcPath = plc::textOf(map, "srcPath");
            const Json* editable = plc::member(map, "editableBoxes");
            // Only a JSON true counts; a missing key, a number or a string leaves the boxes fixed.
            frame.editableBoxes = editable && editable->is_boolean() && editable->get<bool>();
            panels->frames().addFrameScene(frame, id);
            // Looked up anew by id, so nothing rests on `scene` still being valid after the frame
            // was added.
            if (LiveScene* again = layout_.state().sceneById(id))
                lockTemplateParts(*again);
        } else {
            return;
        }
    }
    // Reached by the answers that changed the scene. Selections are indexes into the old boxes and
    // texts and would point at other ones now, so they are dropped before the layout is announced.
    LiveStudioState& s = layout_.state();
    s.editBoxes = true;
    s.selWindow.reset();
    s.selText.reset();
    s.desk.frameSelected = false;
    layout_.layoutChanged();
}

// Pinned texts do not follow the arrow keys, and a pinned box loses the tap of its Fill canvas
// button.
void PcLayoutChooser::lockTemplateParts(LiveScene& scene)
{
    if (scene.customRects) {
        for (SceneRect& r : *scene.customRects)
            r.pinned = true;
    }
    for (LiveText& t : scene.texts) {
        if (!t.tableId)
            t.pinned = true;
    }
}

// Builds the scene outside the list and hands the frames panel a callback that adds it. If the
// callback is not run, the list stays as it was.
QCoro::Task<void> PcLayoutChooser::addSceneWithLayout()
{
    QPointer<PcLayoutChooser> self(this);
    LiveStudioState& s = layout_.state();
    auto fresh = std::make_shared<LiveScene>(LiveIds::next(),
                                             tr("Scene %1").arg(static_cast<int>(s.scenes().scenes.size()) + 1));
    // A new scene starts with the channel graphics off.
    for (const char* key : {"logo", "scroll0", "scroll1", "clock", "overlay"})
        fresh->presetOff.append(QString::fromLatin1(key));
    fresh->adsOff = true;
    ScenePanels* panels = ScenePanels::of(layout_.screen());
    if (!panels)
        co_return;
    const QString id = fresh->id;
    // Runs when the choice is made, maybe long after the popup opened, so the name is counted
    // again: with three scenes in the list it becomes Scene 4 at index 3. The list gets a copy of
    // `fresh`.
    auto onChosen = [self, fresh] {
        if (!self)
            return;
        LiveStudioState& st = self->layout_.state();
        LiveScenes& list = st.scenes();
        fresh->name = tr("Scene %1").arg(static_cast<int>(list.scenes.size()) + 1);
        list.scenes.push_back(*fresh);
        st.editIdx = static_cast<int>(list.scenes.size()) - 1;
        st.inspector = StudioInspector::scene;
        self->layout_.rebuild();
        self->layout_.screen().saveScenes();
    };
    co_await panels->frames().openLayoutMaker(id, true, onChosen);
}

// An unknown id changes nothing, not even the earlier fresh scene.
void PcLayoutChooser::startBlankScene(const QString& sceneId)
{
    LiveStudioState& s = layout_.state();
    CanvasEditState& c = layout_.edit();
    if (s.sceneIndex(sceneId) < 0)
        return;
    // An earlier fresh scene is left now; it goes (when still empty) before this one is
    // remembered, so the removal can never take the new scene for it.
    if (c.freshSceneId && *c.freshSceneId != sceneId)
        layout_.dropFreshIfEmpty();
    // Removing the earlier fresh scene shifts those after it: with that one at 1, a scene at 3 is
    // now at 2. The index is therefore taken only here.
    const int index = s.sceneIndex(sceneId);
    if (index < 0)
        return;
    LiveScene& scene = s.scenes().scenes[static_cast<std::size_t>(index)];
    scene.customRects = std::vector<SceneRect>{};
    scene.windows.clear();
    scene.texts.clear();
    scene.tables.clear();
    scene.boxesEditable = true;
    s.editIdx = index;
    // No fresh scene is remembered while undoScope() runs; the id is set after it, and before the
    // rebuild and layout mode, which then find it in place.
    c.freshSceneId.reset();
    layout_.undoScope();
    c.freshSceneId = sceneId;
    layout_.rebuild();
    layout_.enterLayoutMode();
}
