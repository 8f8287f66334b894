/*
 * Keeps the baked picture of each shape text in step with its spec and size. A save of the book
 * runs a hook that starts a timer, and the newest timer rebakes the shapes of the current scene
 * one by one through a queue. Adding a shape or changing its spec bakes right away and then
 * commits. Each of these takes a ticket first and asks for the scene again after a wait, because
 * scene and text pointers may not survive one.
 */
#include "app/screens/live_studio/canvas/live_shapes.h"

#include "app/models/live/live_ids.h"
#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/screens/live_studio/texts/live_text_boxes.h"
#include "app/screens/live_studio/texts/live_text_renderer.h"
#include "app/services/live/live_shape_bake_queue.h"
#include "app/services/live/live_shape_renderer.h"
#include "app/widgets/live_shape_gallery.h"
#include "app/widgets/live_shape_panel.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace {
namespace live_shapes_parts {

bool hasShape(const LiveScene& scene)
{
    return std::any_of(scene.texts.begin(), scene.texts.end(), [](const LiveText& t) { return t.shape.has_value(); });
}

} // namespace live_shapes_parts
} // namespace

namespace lsh = live_shapes_parts;

LiveShapes::LiveShapes(PcLayout& layout)
    : QObject(&layout)
    , layout_(layout)
{
    // Gallery, bake, timer and render are function members, so each can be replaced without
    // touching the code that calls them.
    gallery = [](QWidget* context) { return showShapeGallery(context); };
    bake = [](ShapeSpec spec, double width, double height, double scale, BakeCancel cancelled) {
        return LiveShapeRenderer::bake(std::move(spec), width, height, scale, std::move(cancelled));
    };
    QPointer<LiveShapes> self(this);
    queue_ = std::make_shared<LiveShapeBakeQueue>(
        [self](ShapeSpec spec, double width, double height, double scale,
               LiveShapeBakeCancel cancelled) -> QCoro::Task<std::optional<QString>> {
            // A running shapeBake shares ownership of the queue, so the queue can call this after
            // the desk is gone; it then goes straight to the renderer. Otherwise the bake member
            // is used, so a replaced one serves the queue as well.
            if (!self)
                return LiveShapeRenderer::bake(std::move(spec), width, height, scale, std::move(cancelled));
            return self->bake(std::move(spec), width, height, scale, std::move(cancelled));
        });
    // The timer is tied to this object, and Qt drops the call when the object is destroyed first.
    startTimer = [this](int ms, std::function<void()> fire) { QTimer::singleShot(ms, this, std::move(fire)); };
    // The text's own render road: it builds the engine lines and then sends them (the
    // scene again when the text was not on the engine yet). A bare build left a new
    // shape out of every scene already pushed, so the engines never drew its picture.
    renderText = [this](const QString& textId) {
        LiveTextBoxes* boxes = LiveTextBoxes::of(&layout_.screen());
        if (LiveTextRenderer* renderer = boxes ? boxes->renderer() : nullptr)
            renderer->scheduleLiveTextRender(textId, 0);
    };
    installHooks();
}

// Puts the rebake behind any step already on the save hook, and fills the desk's add action only
// when it is still empty.
void LiveShapes::installHooks()
{
    StudioHooks& hooks = layout_.screen().hooks();
    // Every save of the book ends here (after whoever listened before).
    StudioHooks::Step before = hooks.bakeShapes;
    QPointer<LiveShapes> self(this);
    hooks.bakeShapes = [self, before] {
        if (before)
            before();
        if (self)
            self->shapesSchedule();
    };
    if (!hooks.desk.addShape) {
        hooks.desk.addShape = [self] {
            if (self) {
                // The task is dropped on purpose: a QCoro coroutine keeps running without its Task
                // object.
                auto adding = self->addShape();
                Q_UNUSED(adding);
            }
        };
    }
}

// ---- Arithmetic ----

double LiveShapes::pxPerCanvasPx(int outW, bool portrait)
{
    // An output without a width yet counts as scale 1. Otherwise an output 1280 wide in landscape
    // gives 1280 / 1920, about 0.67.
    if (outW <= 0)
        return 1.0;
    return outW / (portrait ? 1080.0 : 1920.0);
}

std::pair<double, double> LiveShapes::presetSize(double w, double h, bool portrait)
{
    // Preset sizes are fractions of a landscape canvas, so landscape takes them as they are.
    if (!portrait)
        return {w, h};
    // Portrait keeps the shape's pixel size, shrunk evenly when it is wider than the limit and
    // never enlarged. At k = 1, 0.25 by 0.2 is 480 by 216 pixels, which becomes 480 / 1080 = 0.444
    // by 216 / 1920 = 0.1125. A width of zero skips the division.
    const double a = w * 1920;
    const double k = a > 0 ? std::clamp(kPortraitMaxWidthPx / a, 0.0, 1.0) : 1.0;
    return {a * k / 1080, h * 1080 * k / 1920};
}

// ---- The shape scene ----

LiveScene* LiveShapes::shapeScene()
{
    // The scene that shape work applies to: the draft in studio mode, otherwise the scene on
    // stage, or null when the index is out of range. The latter pointer leads into the scene list,
    // so fetch it again after a wait.
    LiveStudioState& s = layout_.state();
    if (s.desk.studioMode)
        return layout_.draft();
    const int index = s.stageIdx();
    LiveScenes& list = s.scenes();
    if (index < 0 || index >= static_cast<int>(list.scenes.size()))
        return nullptr;
    return &list.scenes[static_cast<std::size_t>(index)];
}

double LiveShapes::shapePxPerCanvasPx() const
{
    const LiveStudioState& s = layout_.state();
    return pxPerCanvasPx(s.outW(), s.portrait());
}

// Notes what must stay the same during a wait: orientation, scene id, and the load and edit
// counters. Without a scene the id is empty, and stillSameShapeScene refuses such a ticket.
PcEditTicket LiveShapes::shapeTicket()
{
    if (layout_.state().desk.studioMode)
        return layout_.editTicket();
    const LiveStudioState& s = layout_.state();
    const LiveScene* scene = shapeScene();
    return PcEditTicket{s.portrait(), scene ? scene->id : QString(), s.loadEpoch, layout_.edit().editEpoch};
}

// Gives the current scene only when everything in the ticket still matches. A scene with the same
// id from a later load does not pass.
LiveScene* LiveShapes::stillSameShapeScene(const PcEditTicket& ticket)
{
    LiveStudioState& s = layout_.state();
    if (s.desk.studioMode)
        return layout_.stillSameDraft(ticket);
    LiveScene* scene = shapeScene();
    if (!scene || ticket.sceneId.isEmpty() || scene->id != ticket.sceneId || s.portrait() != ticket.portrait
        || s.loadEpoch != ticket.loadEpoch || layout_.edit().editEpoch != ticket.editEpoch)
        return nullptr;
    return scene;
}

// The pointer leads into the scene's text list and is void once texts are added or removed, so
// callers search again by id after a wait.
LiveText* LiveShapes::textIn(LiveScene& scene, const QString& textId)
{
    const auto found = std::find_if(scene.texts.begin(), scene.texts.end(), [&](const LiveText& t) { return t.id == textId; });
    return found == scene.texts.end() ? nullptr : &*found;
}

// ---- Baking ----

QCoro::Task<bool> LiveShapes::shapeBake(PcEditTicket ticket, QString textId)
{
    // Answers true only when the text got a different picture. The caller then has to render the
    // text and commit; nothing is saved here.
    QPointer<LiveShapes> self(this);
    LiveScene* scene = stillSameShapeScene(ticket);
    const LiveText* text = scene ? textIn(*scene, textId) : nullptr;
    if (!text || !text->shape)
        co_return false;
    const ShapeSpec spec = ShapeSpec::fromJson(*text->shape);
    const LiveStudioState& s = layout_.state();
    // Noted before the wait, so that forgetGoneShapes can cancel this bake if the shape leaves the
    // scene meanwhile.
    if (std::find(shapeIds_.begin(), shapeIds_.end(), textId) == shapeIds_.end())
        shapeIds_.push_back(textId);
    // The queue is held here too: the desk may go while the bake runs.
    const std::shared_ptr<LiveShapeBakeQueue> queue = queue_;
    // Box sizes are fractions of the output and the bake wants pixels: 0.5 of an output 1920 wide
    // is 960.
    const double width = text->boxW * s.outW(), height = text->boxH * s.outH(), scale = shapePxPerCanvasPx();
    auto baking = queue->bake(textId, spec, width, height, scale);
    const std::optional<QString> path = co_await baking;
    if (!self)
        co_return false;
    // Art refused (too detailed, or its paint ran out of time) keeps the old picture: say why.
    if (!path)
        if (const QString why = LiveShapeRenderer::bakeRefusal(spec, width, height, scale); !why.isEmpty())
            layout_.screen().toast(why);
    scene = stillSameShapeScene(ticket);
    LiveText* again = scene ? textIn(*scene, textId) : nullptr;
    // The same path as before counts as no change. This ends the circle of a save that starts a
    // rebake that saves: the second round finds equal paths and stops.
    if (!again || !path || again->fillImage == path)
        co_return false;
    again->fillImage = *path;
    again->fillImageTile = false;
    again->fillImageContain = false;
    again->fillMode = QStringLiteral("none");
    co_return true;
}

// A shape that left the shape scene has its bake in flight cancelled.
void LiveShapes::forgetGoneShapes(const LiveScene* scene)
{
    // Without a scene the new list stays empty, so every known shape is forgotten.
    std::vector<QString> now;
    if (scene)
        for (const LiveText& t : scene->texts)
            if (t.shape)
                now.push_back(t.id);
    for (const QString& id : shapeIds_)
        if (std::find(now.begin(), now.end(), id) == now.end())
            queue_->forget(id);
    shapeIds_ = std::move(now);
}

void LiveShapes::shapesSchedule()
{
    const LiveScene* scene = shapeScene();
    // Comes before the early return, so that removing the last shape also cancels its bake.
    forgetGoneShapes(scene);
    if (!scene || !lsh::hasShape(*scene))
        return;
    // Every call makes the earlier timers stale. After three quick saves only the third timer
    // still matches the generation and starts a rebake.
    const std::uint64_t generation = ++timerGeneration_;
    pending_ = true;
    QPointer<LiveShapes> self(this);
    startTimer(kRebakeMs, [self, generation] {
        if (!self || generation != self->timerGeneration_)
            return;
        self->pending_ = false;
        auto running = self->rebake(generation);
        Q_UNUSED(running);
    });
}

QCoro::Task<void> LiveShapes::rebake(std::uint64_t)
{
    QPointer<LiveShapes> self(this);
    // One ticket covers the whole run, so an edit between two bakes ends it before the next shape.
    const PcEditTicket ticket = shapeTicket();
    LiveScene* scene = stillSameShapeScene(ticket);
    if (!scene)
        co_return;
    // The ids are copied first, because the text list may change while a bake is awaited.
    std::vector<QString> ids;
    for (const LiveText& t : scene->texts) {
        if (t.shape)
            ids.push_back(t.id);
    }
    bool changed = false;
    for (const QString& id : ids) {
        auto baking = shapeBake(ticket, id);
        const bool picture = co_await baking;
        if (!self || !stillSameShapeScene(ticket))
            co_return;
        if (picture) {
            renderText(id);
            changed = true;
        }
    }
    // Without a new picture there is no save, and so no further rebake.
    if (!changed)
        co_return;
    scene = stillSameShapeScene(ticket);
    LiveStudioState& s = layout_.state();
    if (s.desk.studioMode) {
        // The preview engine gets the whole scene again: its picture files changed.
        s.desk.pvSyncKey.clear();
        layout_.rebuild();
        layout_.editCommit(*scene);
        co_return;
    }
    layout_.rebuild();
    layout_.screen().saveScenes();
    // Only the active scene is pushed. The comparison is by address, which works because the scene
    // comes from the list itself.
    if (scene == s.activeScene()) {
        auto pushing = layout_.screen().pushActiveScene();
        Q_UNUSED(pushing);
    }
}

// ---- Adding and changing ----

QCoro::Task<void> LiveShapes::addShape(QWidget* context)
{
    QPointer<LiveShapes> self(this);
    LiveStudioState& s = layout_.state();
    // In studio mode a locked scene leads to the layout mode. Outside it, being on air ends the
    // call without a message.
    if (s.desk.studioMode && s.editLocked()) {
        layout_.enterLayoutMode();
        co_return;
    }
    if (!s.desk.studioMode && s.onAir)
        co_return;
    // Taken before the gallery opens, so a shape chosen for one scene cannot land in another that
    // was opened meanwhile.
    const PcEditTicket ticket = shapeTicket();
    if (!stillSameShapeScene(ticket))
        co_return;
    auto choosing = gallery(context ? context : &layout_.screen());
    const std::optional<ShapePreset> preset = co_await choosing;
    if (!self || !preset || !stillSameShapeScene(ticket))
        co_return;
    const auto [w, h] = presetSize(preset->width, preset->height, layout_.state().portrait());
    LiveText text(QStringLiteral("txt_") + LiveIds::next() + QStringLiteral("_shp"), {QString()}, QStringLiteral("none"));
    text.fillMode = QStringLiteral("none");
    text.imageBox = true;
    text.shape = preset->spec.toJson();
    // Centres the box: a width of 0.4 gives x = 0.3.
    text.x = (1 - w) / 2;
    text.y = (1 - h) / 2;
    text.boxW = w;
    text.boxH = h;
    // Copied now, as the text is moved into the scene before the id is used for rendering.
    const QString id = text.id;
    const LiveStudioState& out = layout_.state();
    // Calls the bake directly and not through shapeBake, which needs a text that is already in the
    // scene.
    auto baking = bake(preset->spec, w * out.outW(), h * out.outH(), shapePxPerCanvasPx(), {});
    const std::optional<QString> path = co_await baking;
    if (!self)
        co_return;
    // A shape scene that changed meanwhile gets nothing.
    LiveScene* scene = stillSameShapeScene(ticket);
    if (!scene)
        co_return;
    // A failed bake does not stop the adding; the shape goes in with its spec and without a
    // picture.
    if (path) {
        text.fillImage = *path;
        text.fillImageTile = false;
        text.fillImageContain = false;
    }
    scene->texts.push_back(std::move(text));
    renderText(id);
    LiveStudioState& st = layout_.state();
    // The selection is an index, and the new shape is the last text in the list.
    st.selText = static_cast<int>(scene->texts.size()) - 1;
    st.selWindow.reset();
    st.selSticker.reset();
    st.inspector = StudioInspector::text;
    if (st.desk.studioMode) {
        st.desk.frameSelected = false;
        layout_.edit().tableSel.reset();
        st.desk.sideTab = QStringLiteral("props");
    }
    shapeCommit(*scene);
}

QWidget* LiveShapes::shapePanel(const QString& textId, QWidget* parent)
{
    // Gives null for an unknown id or a text without a shape, so callers have to check.
    LiveScene* scene = shapeScene();
    const LiveText* text = scene ? textIn(*scene, textId) : nullptr;
    if (!text || !text->shape)
        return nullptr;
    const LiveStudioState& s = layout_.state();
    const double outH = text->boxH * s.outH();
    // The aspect is taken from pixels, not from the fractions: 0.5 by 0.5 on 1920 by 1080 is 960 /
    // 540, about 1.78. A box or output without height gives 0.
    const double aspect = text->boxH > 0 && outH > 0 ? text->boxW * s.outW() / outH : 0;
    QPointer<LiveShapes> self(this);
    // The panel's callback keeps the id and not the text pointer, because the text may have moved
    // or gone by the time the user changes something.
    auto* panel = new LiveShapePanel(
        ShapeSpec::fromJson(*text->shape),
        [self, textId](const ShapeSpec& spec) {
            if (self) {
                auto setting = self->shapeSet(textId, spec);
                Q_UNUSED(setting);
            }
        },
        !text->locked && !text->pinned, aspect, parent);
    panel->setObjectName(QStringLiteral("shape:") + textId);
    return panel;
}

QCoro::Task<void> LiveShapes::shapeSet(QString textId, ShapeSpec spec)
{
    QPointer<LiveShapes> self(this);
    const PcEditTicket ticket = shapeTicket();
    LiveScene* scene = stillSameShapeScene(ticket);
    LiveText* text = scene ? textIn(*scene, textId) : nullptr;
    if (!text || text->locked || text->pinned)
        co_return;
    // Stored before the bake, since shapeBake reads the spec from the text.
    text->shape = spec.toJson();
    auto baking = shapeBake(ticket, textId);
    const bool picture = co_await baking;
    if (!self)
        co_return;
    scene = stillSameShapeScene(ticket);
    if (!scene)
        co_return;
    // Only a new picture needs a render, but the commit below runs either way, as the spec itself
    // has changed.
    if (picture)
        renderText(textId);
    shapeCommit(*scene);
}

// In studio mode the layout takes over the change. Otherwise the list is rebuilt and saved, and
// the scene is pushed when it is the active one. Pass the scene from the list and not a copy, as
// that last check compares addresses.
void LiveShapes::shapeCommit(LiveScene& scene)
{
    LiveStudioState& s = layout_.state();
    if (s.desk.studioMode) {
        layout_.layoutChanged();
        return;
    }
    layout_.rebuild();
    layout_.screen().saveScenes();
    if (&scene == s.activeScene()) {
        auto pushing = layout_.screen().pushActiveScene();
        Q_UNUSED(pushing);
    }
}
