/*
 * Exports the open scene as markup for a dialog and turns pasted markup back into texts, boxes and
 * channel graphics. The dialog gets the markup, a guide and a callback that leads into the apply
 * road. Applying binds and bakes the parsed texts while they are still apart, checks the ticket
 * taken before the waits, and then writes texts, background, boxes and graphics in that order
 * before one commit. Renders and variable pictures of the new texts are asked for after the
 * commit, by text id. The coroutines hold a QPointer to this object, because a wait can outlive
 * it.
 */
#include "app/screens/live_studio/canvas/live_scene_code.h"

#include "app/models/live/elements/canvas_space.h"
#include "app/models/live/elements/scene_code.h"
#include "app/models/live/elements/scene_element_writer.h"
#include "app/models/live/elements/scene_elements.h"
#include "app/models/live/elements/shape_spec.h"
#include "app/models/live/live_scene.h"
#include "app/models/live/live_variable.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/canvas/live_shapes.h"
#include "app/screens/live_studio/canvas/pc_box_fit.h"
#include "app/screens/live_studio/base/desk_hooks.h"
#include "app/screens/live_studio/graphics/live_channel_graphics.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/graphics/scene_presets.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/screens/live_studio/texts/live_text_renderer.h"
#include "app/screens/live_studio/texts/live_variable_feed.h"
#include "app/utils/tolerant_clamp.h"

#include <qcoro/qcorotask.h>

#include <QPointer>

#include <algorithm>
#include <string>

namespace {
namespace live_scene_code_parts {

// Starts work nobody waits for. A QCoro task runs as soon as it is called and goes on after its
// Task object is destroyed, so dropping the task here does not cancel it.
void codeFire(QCoro::Task<void> task)
{
    Q_UNUSED(task);
}

// Splits variables in two kinds: those that give lines to a text, and the others, which this code
// uses as image or video media.
bool textVariable(const LiveVariable& v)
{
    return v.type == LiveVarType::singleLine || v.type == LiveVarType::multiLine;
}

// Plain picture boxes, table cells, locked and pinned texts stay under the replace switch.
bool replaced(const LiveText& t)
{
    // The last group lets a picture box go only when it is a shape or is bound to a variable. An
    // ordinary text passes through !imageBox.
    return !t.tableId && !t.locked && !t.pinned && (t.shape || !t.imageBox || t.variable);
}

// Gives the wished id when it is free, otherwise the first free numbered one: with "title" and
// "title_2" in the scene, the answer is "title_3". It looks only at texts already in the scene, so
// each new text must be pushed before the next one asks.
QString freeTextId(const LiveScene& scene, const QString& wish)
{
    const auto taken = [&scene](const QString& id) {
        return std::any_of(scene.texts.begin(), scene.texts.end(), [&id](const LiveText& t) { return t.id == id; });
    };
    QString id = wish;
    for (int n = 2; taken(id); ++n)
        id = wish + QLatin1Char('_') + QString::number(n);
    return id;
}

// The length is counted in UTF-16 units, so 1999 pass and 2000 do not. The scheme is compared
// case-sensitively.
bool webAddress(const std::optional<QString>& url)
{
    return url && url->size() < 2000
        && (url->startsWith(QLatin1String("https://")) || url->startsWith(QLatin1String("http://")));
}

// The markup numbers the tickers from one and the graphics' keys number them from zero, so
// "scroll2" becomes "scroll1". Other names are used as they are.
QString graphicKeyOf(const QString& markupName)
{
    if (markupName == QLatin1String("scroll"))
        return QStringLiteral("scroll0");
    if (markupName == QLatin1String("scroll2"))
        return QStringLiteral("scroll1");
    return markupName;
}

} // namespace live_scene_code_parts
} // namespace

namespace lsc = live_scene_code_parts;

// The parent is the screen and not the layout, because of() looks for this object among the
// screen's children.
LiveSceneCode::LiveSceneCode(PcLayout& layout)
    : QObject(&layout.screen())
    , layout_(layout)
{
    // of() finds the object by this name, so both strings must stay equal.
    setObjectName(QStringLiteral("liveSceneCode"));
    dialog = [](QWidget* context, QString code, QString guide, SceneCodeApply apply) {
        return showSceneCodeDialog(context, std::move(code), std::move(guide), std::move(apply));
    };
}

// A second call returns the object of the first, so a screen does not get two of them.
LiveSceneCode* LiveSceneCode::install(LiveStudio& screen)
{
    if (LiveSceneCode* existing = of(screen))
        return existing;
    auto* code = new LiveSceneCode(screen.pcLayout());
    QPointer<LiveSceneCode> guard(code);
    DeskHooks& desk = screen.hooks().desk;
    // An action that somebody set earlier is kept. The guard makes the action do nothing once this
    // object is gone.
    if (!desk.openSceneCode)
        desk.openSceneCode = [guard] {
            if (guard)
                lsc::codeFire(guard->openSceneCode());
        };
    return code;
}

LiveSceneCode* LiveSceneCode::of(const LiveStudio& screen)
{
    return screen.findChild<LiveSceneCode*>(QStringLiteral("liveSceneCode"));
}

// ---- The dialog ----

QCoro::Task<void> LiveSceneCode::openSceneCode()
{
    // In studio mode a locked scene opens no dialog; the call switches to the layout mode and ends
    // there.
    LiveStudioState& s = layout_.state();
    if (s.studioPc() && s.editLocked()) {
        layout_.enterLayoutMode();
        co_return;
    }
    LiveScene* scene = layout_.shapes().shapeScene();
    if (!scene)
        co_return;
    // Only studio mode exports the channel graphics, which matches applySceneCode, where they are
    // also placed in studio mode only.
    const std::vector<GlobalLayer> globals = s.studioPc() ? layout_.layers().layerGlobals(*scene) : std::vector<GlobalLayer>();
    const QString code = SceneCode::exportCode(*scene, globals, s.portrait());
    const QString guide = sceneCodeGuide();
    QPointer<LiveSceneCode> self(this);
    // The dialog may call this after the desk has gone, so it holds a guard and answers none in
    // that case.
    SceneCodeApply apply = [self](QString markup, bool replace) -> QCoro::Task<std::optional<QString>> {
        if (!self)
            co_return std::nullopt;
        auto applying = self->applySceneCode(std::move(markup), replace);
        co_return co_await applying;
    };
    auto showing = dialog(&layout_.screen(), code, guide, std::move(apply));
    co_await showing;
}

// The sync comes before the variables are read, so the guide is written from the list as the sync
// leaves it.
QString LiveSceneCode::sceneCodeGuide()
{
    if (LiveVariableFeed* feed = LiveVariableFeed::of(&layout_.screen()))
        feed->syncElectionVariables();
    const LiveStudioState& s = layout_.state();
    return SceneCode::aiGuide(s.portrait(), s.book.variables);
}

// ---- Applying ----

QCoro::Task<std::optional<QString>> LiveSceneCode::applySceneCode(QString markup, bool replace)
{
    // Answers a sentence for the user, or none when this object or the shape scene changed during
    // a wait. The refusals come before parsing, so a refused call has touched nothing.
    QPointer<LiveSceneCode> self(this);
    LiveStudioState& s = layout_.state();
    const bool studio = s.studioPc();
    // Outside studio mode being on air blocks the change. In studio mode only the edit lock does.
    if (!studio && s.onAir)
        co_return tr("This cannot change while you are live.");
    if (studio && s.editLocked())
        co_return tr("This scene is on air. Edit it after the show.");
    LiveShapes& shapes = layout_.shapes();
    if (!shapes.shapeScene())
        co_return tr("Open a scene first.");
    SceneCodeResult result = SceneCode::parse(markup, s.portrait());
    const int unused = result.ignored + result.skipped;
    // Graphics count as content only in studio mode, as they are not placed elsewhere. Markup with
    // graphics alone, applied outside studio mode with nothing ignored or skipped, therefore
    // answers "Nothing to add."
    if (result.texts.empty() && result.boxes.empty() && !result.background && (!studio || result.graphics.empty()))
        co_return unused == 0 ? tr("Nothing to add.") : tr("Nothing could be added. Check the code and try again.");
    // Taken before the first wait, so that any change of scene, orientation, load or edit during
    // the bakes shows up in the comparison below.
    const PcEditTicket ticket = shapes.shapeTicket();
    if (LiveVariableFeed* feed = LiveVariableFeed::of(&layout_.screen()))
        feed->syncElectionVariables();

    // The waits, on the new texts while they are apart from the scene.
    std::vector<std::optional<QString>> pictures;
    for (LiveText& text : result.texts) {
        // One entry is pushed for every text, shape or not, so that pictures[i] belongs to
        // added[i] further down.
        pictures.push_back(sceneCodeBind(text));
        if (!text.shape)
            continue;
        const ShapeSpec spec = ShapeSpec::fromJson(*text.shape);
        auto baking = shapes.bake(spec, text.boxW * s.outW(), text.boxH * s.outH(), shapes.shapePxPerCanvasPx(), {});
        const std::optional<QString> path = co_await baking;
        if (!self)
            co_return std::nullopt;
        // A bake without a path leaves the parsed fill alone, and the text is still added.
        if (path) {
            text.fillImage = *path;
            text.fillImageTile = false;
            text.fillImageContain = false;
            text.fillMode = QStringLiteral("none");
        }
    }
    // The scene pointer is fetched only now, after the last wait, since one taken earlier could
    // point into a list that has changed.
    LiveScene* scene = shapes.stillSameShapeScene(ticket);
    if (!scene)
        co_return std::nullopt;

    // One step from here on: nothing waits until the commit.
    if (replace)
        std::erase_if(scene->texts, lsc::replaced);
    std::vector<QString> added;
    for (LiveText& text : result.texts) {
        // The final id is noted before the move, because the entries of result.texts are empty
        // shells afterwards.
        text.id = lsc::freeTextId(*scene, text.id);
        added.push_back(text.id);
        scene->texts.push_back(std::move(text));
    }
    if (result.background)
        scene->bgColor = *result.background;
    if (!result.boxes.empty())
        sceneCodeBoxes(*scene, result.boxes);
    if (studio && !result.graphics.empty())
        sceneCodeGraphics(*scene, result.graphics);
    // The text selection is an index into the list, and the removal above may have shifted it to
    // another text.
    s.selText.reset();
    s.selWindow.reset();
    s.selSticker.reset();
    if (studio) {
        s.desk.frameSelected = false;
        layout_.edit().tableSel.reset();
    }
    shapes.shapeCommit(*scene);

    // The engine's builds of the new texts and their pictures find each text again by
    // its id, and leave a text that is gone meanwhile alone.
    const LiveTextRef base{s.projectId, s.portrait(), scene->id, QString()};
    LiveVariableFeed* feed = LiveVariableFeed::of(&layout_.screen());
    LiveTextRenderer* renderer = LiveTextRenderer::of(&layout_.screen());
    for (std::size_t i = 0; i < added.size(); ++i) {
        LiveTextRef ref = base;
        ref.textId = added[i];
        const LiveText* text = nullptr;
        for (const LiveText& t : scene->texts)
            if (t.id == added[i])
                text = &t;
        // Only a picture box whose binding survived sceneCodeBind gets here. The picture can still
        // be none, when the variable had no filled value.
        if (feed && text && text->imageBox && text->variable)
            lsc::codeFire(feed->applyBoxPicture(ref, pictures[i]));
        // Built and then sent: the commit above went out before these texts had lines.
        if (renderer)
            renderer->scheduleLiveTextRender(ref.textId, 0, false);
    }
    // sceneCodeSource starts with the same test, so this counts the boxes that were left without a
    // source.
    int empty = 0;
    for (const SceneCodeBox& box : result.boxes)
        if (!sceneCodeFills(box))
            ++empty;
    co_return outcome(result.added(), unused, empty);
}

// For 3 added, 1 unused and 2 empty boxes the sentence is "3 items added, 1 could not be used. Put
// a source in the 2 empty boxes."
QString LiveSceneCode::outcome(int added, int unused, int emptyBoxes)
{
    QString text = QString::number(added) + QLatin1Char(' ') + (added == 1 ? tr("item") : tr("items")) + tr(" added");
    if (unused >= 1)
        text += tr(", %1 could not be used").arg(unused);
    text += QLatin1Char('.');
    if (emptyBoxes == 1)
        text += tr(" Put a source in the empty box.");
    else if (emptyBoxes > 1)
        text += tr(" Put a source in the %1 empty boxes.").arg(emptyBoxes);
    return text;
}

// A binding holds only when the kinds fit: a picture box with a media variable, or a text with a
// text variable. An unknown name or a wrong pairing drops the binding and keeps the element.
std::optional<QString> LiveSceneCode::sceneCodeBind(LiveText& text)
{
    if (!text.variable)
        return std::nullopt;
    const LiveVariable* v = layout_.state().book.variables.byName(*text.variable);
    if (text.imageBox && v && !lsc::textVariable(*v)) {
        // The variable's own name is stored in place of the one written in the markup.
        text.variable = v->name;
        // The first value that is not blank wins, so {"", " ", "a.png"} gives "a.png". With only
        // blank values the box stays bound but has no picture yet.
        for (const QString& value : v->values)
            if (!value.trimmed().isEmpty())
                return value;
        return std::nullopt;
    }
    if (!text.imageBox && v && lsc::textVariable(*v)) {
        text.variable = v->name;
        const QStringList lines = text.linesFrom(v->values);
        // Lines that are all blank do not replace the text's items, so the wording from the markup
        // stays visible until the variable has content.
        if (std::any_of(lines.begin(), lines.end(), [](const QString& l) { return !l.trimmed().isEmpty(); }))
            text.items = lines;
        return std::nullopt;
    }
    text.variable.reset();
    return std::nullopt;
}

// ---- Boxes and looks ----

bool LiveSceneCode::sceneCodeFills(const SceneCodeBox& box) const
{
    // Tells whether a box can get a source at once. It decides both what sceneCodeSource builds
    // and how many empty boxes the outcome reports, so a new source kind has to be added in both
    // functions.
    if (box.source == QLatin1String("camera"))
        return true;
    // The reader already keeps only http(s) under 2000 units; asked again, as the
    // address came from outside.
    if (box.source == QLatin1String("web"))
        return lsc::webAddress(box.url);
    if (box.source == QLatin1String("video") || box.source == QLatin1String("image")) {
        // The variable only has to be a media one. A "video" box with an image variable passes,
        // and sceneCodeSource then goes by the variable's type.
        const LiveVariable* v = box.variable ? layout_.state().book.variables.byName(*box.variable) : nullptr;
        return v && !lsc::textVariable(*v);
    }
    return false;
}

std::optional<LiveSource> LiveSceneCode::sceneCodeSource(const SceneCodeBox& box, QStringList& usedVariables) const
{
    // Passing this test means that a web box has an address and a media box has an existing
    // variable, which is why both are dereferenced below without another check.
    if (!sceneCodeFills(box))
        return std::nullopt;
    if (box.source == QLatin1String("camera"))
        return LiveSource(LiveSourceType::camera);
    if (box.source == QLatin1String("web")) {
        LiveSource web(LiveSourceType::browser);
        web.browserUrl = *box.url;
        web.audioOn = true;
        web.monitorOn = false;
        return web;
    }
    const LiveVariable* v = layout_.state().book.variables.byName(*box.variable);
    // Several boxes may show one variable. Its name is noted once, so the caller pushes it once.
    if (!usedVariables.contains(v->name))
        usedVariables << v->name;
    LiveSource media(v->type == LiveVarType::image ? LiveSourceType::image : LiveSourceType::video);
    media.variable = v->name;
    return media;
}

// sceneCodeBoxes stores a waiting look only when this answers false. The comparison is exact, so
// an opacity of 0.99 already counts as a look, and so does any reflection.
bool LiveSceneCode::defaultLook(const LiveSource& look)
{
    return look.alpha == 1 && look.srcFit == 0 && !look.fitBlur && look.boxRotDeg == 0 && !look.aboveFrame && !look.refl;
}

void LiveSceneCode::sceneCodeBoxes(LiveScene& scene, const std::vector<SceneCodeBox>& boxes)
{
    LiveStudioState& s = layout_.state();
    const bool studio = s.studioPc();
    const bool portrait = s.portrait();
    // A scene without rectangles of its own gets them before boxes are added. Studio mode asks the
    // layout first; the plain layout rectangles are the fallback when that gave none, and the only
    // way outside studio mode.
    if (!scene.customRects) {
        if (studio)
            layout_.materialize(scene);
        if (!scene.customRects)
            scene.customRects = layoutRects(scene.layout, portrait);
        // Window slots are matched to rectangles by index, so the missing ones are filled with
        // empty slots: 4 rectangles and 1 window give 3 empty slots.
        while (scene.windows.size() < scene.customRects->size())
            scene.windows.push_back(std::nullopt);
    }
    std::vector<int> indices;
    std::map<QString, int> byId;
    // All boxes are added in a first pass, because a reflection may name a box that comes later in
    // the markup.
    for (const SceneCodeBox& box : boxes) {
        const int n = scene.addBox();
        indices.push_back(n);
        const QString elementId = QStringLiteral("box:%1").arg(n);
        for (const LiveElement& e : SceneElements::of(scene, portrait))
            if (e.id == elementId) {
                SceneElementWriter::setFrame(scene, e, box.rect, portrait);
                break;
            }
        // Ids are compared in lower case. When two boxes share an id, the later one is the one a
        // reflection finds.
        if (box.id)
            byId[box.id->toLower()] = n;
    }
    QStringList used;
    bool camera = false;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const SceneCodeBox& box = boxes[i];
        const int n = indices[i];
        // This source only carries the display settings; whether the box gets content is decided
        // separately below.
        LiveSource look(LiveSourceType::image);
        look.alpha = box.opacity;
        look.srcFit = box.fit;
        look.fitBlur = box.fitBlur;
        look.boxRotDeg = box.rotation;
        look.aboveFrame = box.aboveOverlay;
        if (box.reflection) {
            LiveReflection refl = *box.reflection;
            // The target stays -1 for no name, "overlay", an unknown id or the box itself. If the
            // box named "a" was added at index 3, a reflection on "A" gets target 3.
            refl.target = -1;
            const QString on = box.reflectOn ? box.reflectOn->toLower() : QString();
            const auto it = byId.find(on);
            if (!on.isEmpty() && on != QLatin1String("overlay") && it != byId.end() && it->second != n)
                refl.target = it->second;
            look.refl = refl;
        }
        std::optional<LiveSource> source = sceneCodeSource(box, used);
        if (!source) {
            // The window stays empty and the look waits under the box's index, as text, for the
            // first source put there. A default look needs no entry.
            if (!defaultLook(look))
                scene.boxLooks[std::to_string(n)] = look.toJson();
            continue;
        }
        const bool monitor = source->monitorOn;
        sceneCodeLook(look, *source);
        // A look carries display settings only; a web page stays off the monitor.
        source->monitorOn = monitor;
        scene.windows[static_cast<std::size_t>(n)] = std::move(source);
        camera = camera || box.source == QLatin1String("camera");
    }
    // The push comes after the loop, when every window that uses a variable is in place.
    if (LiveVariableFeed* feed = LiveVariableFeed::of(&layout_.screen()))
        for (const QString& name : used)
            feed->pushVariableToBoxes(name);
    // The call is a toggle, so it runs once however many camera boxes there are, and not at all
    // when the camera is already on.
    if (camera && !s.cameraOn)
        if (layout_.toggleCamera)
            layout_.toggleCamera();
}

void LiveSceneCode::sceneCodeLook(const LiveSource& look, LiveSource& source) const
{
    // Outside studio mode only opacity, fit and blur reach the source; turn, place above the frame
    // and reflection are left out for a box that has one.
    if (layout_.state().studioPc()) {
        PcBoxFit::carrySourceSettings(&look, source);
        return;
    }
    source.alpha = look.alpha;
    source.srcFit = look.srcFit;
    source.fitBlur = look.fitBlur;
}

void LiveSceneCode::takeBoxLook(LiveScene& scene, int index)
{
    PcBoxFit::takeBoxLook(scene, index, layout_.state().studioPc());
}

// ---- Channel graphics ----

void LiveSceneCode::sceneCodeGraphics(LiveScene& scene, const std::map<QString, ElementRect>& graphics)
{
    // Switches each named graphic on for the scene, then converts its canvas rectangle into the
    // units of its own setter and saves it.
    LiveStudioState& s = layout_.state();
    const CanvasSpace canvas = CanvasSpace::of(s.portrait());
    // An output without a height yet falls back to the canvas height, so ticker positions can
    // still be worked out.
    const double outH = s.outH() > 0 ? s.outH() : canvas.height;
    ScenePresets presets(layout_.screen());
    LiveChannelGraphics* g = LiveChannelGraphics::of(&layout_.screen());
    const QString sceneId = scene.id;
    for (const auto& [name, rect] : graphics) {
        const QString key = lsc::graphicKeyOf(name);
        if (!presets.ready(key))
            continue;
        // The scene is looked up by id for each graphic and not kept as a pointer across the
        // setters and saves. If it is gone, the rest is dropped.
        LiveScene* target = s.sceneById(sceneId);
        if (!target)
            return;
        if (target->presetOff.contains(key) || !presets.masterOn(key))
            presets.setScene(sceneId, key, true);
        // Without the graphics part the graphic is still switched on, but keeps its place.
        if (!g)
            continue;
        // On the program scene the engine takes the scene's own place between the set
        // and its save; otherwise the save would write the old place back.
        const auto settle = [&] {
            if (s.sceneById(sceneId) == s.activeScene())
                g->applyLayerPositions(true);
        };
        // Logo and clock are placed by their centre as a fraction of the canvas: x 960 and width
        // 480 on a canvas 1920 wide give (960 + 240) / 1920 = 0.625.
        const double cx = (rect.x + rect.w / 2) / canvas.width;
        const double cy = (rect.y + rect.h / 2) / canvas.height;
        if (key == QLatin1String("logo")) {
            // The logo's width is a fraction too and is kept between 0.03 and 0.9, so one drawn
            // across the whole canvas ends at 0.9.
            g->pvSetLogo(cx, cy, tolerantClamp(rect.w / canvas.width, 0.03, 0.9));
            settle();
            lsc::codeFire(g->saveLogo());
        } else if (key == QLatin1String("clock")) {
            g->pvSetStamp(cx, cy);
            settle();
            g->saveStamp();
        } else {
            const int ticker = key == QLatin1String("scroll1") ? 1 : 0;
            // A ticker is placed by the gap between its lower edge and the bottom of the output.
            // With a canvas height of 1080, an output height of 720, y 900 and height 72, the
            // lower edge is at 648 and the gap is 72.
            const double posY = tolerantClamp(outH - ((rect.y + rect.h) / canvas.height) * outH, 0.0, outH);
            // saveScroll is not told which ticker to save, so the tab is switched before the
            // position is set and saved.
            g->switchScrollTab(ticker);
            g->pvSetScroll(ticker, posY);
            settle();
            g->saveScroll();
        }
    }
}
