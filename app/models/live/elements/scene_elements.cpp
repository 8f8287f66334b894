/*
 * Flattens a scene into one list of elements in canvas pixels. A builder walks the scene part by
 * part, and each step appends elements with an id, a pixel frame, a z from its own band,
 * type-specific props and an origin. SceneElements::of runs the steps, adds the channel graphics
 * and sorts by z. The origin is the link back: SceneElementWriter uses its kind, index or ref to
 * find the stored item again, so both sides must agree on them.
 */
#include "app/models/live/elements/scene_elements.h"

#include "app/models/live/elements/canvas_space.h"
#include "app/models/live/elements/scene_code.h"
#include "app/models/live/elements/shape_spec.h"
#include "app/models/live/live_scene.h"
#include "app/utils/tolerant_clamp.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Each kind of element counts up from its own base, so the bases fix the stacking between kinds.
// Global graphics use zBase * 1000 on the same scale: scrolls at 450000, ads at 460000 and the
// clock at 470000 lie under the stickers, the logo at 490000 over them. A band must not grow into
// the next one; plain boxes have 100000 places before they reach the frame.
constexpr int kElementsBoxZ = 100000;
constexpr int kElementsFrameZ = 200000;
constexpr int kElementsAboveFrameZ = 220000;
constexpr int kElementsTextZ = 250000;
constexpr int kElementsStickerZ = 480000;

// One channel graphic: key is matched against the layer's key, hiddenId is looked up in the
// scene's hiddenLayers and presetId in its presetOff. The two sets spell the same graphic
// differently, for instance "time" and "clock", or "scroll2" and "scroll1".
struct SceneGlobalKeyRow {
    const char* key;
    const char* type;
    const char* name;
    int zBase;
    const char* hiddenId;   // nullptr: none
    const char* presetId;
};

constexpr std::array<SceneGlobalKeyRow, 6> kSceneGlobalKeys = {{
    {"logo", "logo", "Logo", 490, "logo", "logo"},
    {"clock", "clock", "Clock", 470, "time", "clock"},
    {"scroll", "scroll", "Scroll 1", 450, "scroll", "scroll0"},
    {"scroll2", "scroll", "Scroll 2", 450, "scroll2", "scroll1"},
    {"ads", "ads", "Advertisement", 460, nullptr, nullptr},
    {"overlay", "frame", "Overlay", 200, nullptr, "overlay"},
}};

Json elementsTextJson(const QString& s)
{
    return s.toStdString();
}

// The stored kind matters only while the box has no source; otherwise the source type gives the
// name.
QString elementsBoxName(const std::optional<LiveSource>& src, const SceneRect& stored)
{
    if (!src)
        return stored.kind == QLatin1String("sticker") ? QStringLiteral("Empty sticker box") : QStringLiteral("Empty box");
    switch (src->type) {
    case LiveSourceType::camera: return QStringLiteral("Camera");
    case LiveSourceType::video: return QStringLiteral("Video");
    case LiveSourceType::image: return QStringLiteral("Image");
    case LiveSourceType::guest: return QStringLiteral("Guest");
    case LiveSourceType::browser: return QStringLiteral("Web page");
    case LiveSourceType::network: {
        // A name of blanks only counts as no name.
        const QString name = src->netName.value_or(QString()).trimmed();
        return name.isEmpty() ? QStringLiteral("Network camera") : name;
    }
    case LiveSourceType::decklink: return QStringLiteral("Capture card");
    case LiveSourceType::screen: return QStringLiteral("Screen");
    case LiveSourceType::ipcam: return QStringLiteral("Phone camera");
    case LiveSourceType::studio: return QStringLiteral("3D studio");
    }
    return QStringLiteral("Empty box");
}

// Collects the elements of one scene in one orientation. It keeps a reference to the scene, which
// must outlive it. The public steps append to out in build order; sorting is left to the caller.
class SceneElementBuilder {
public:
    SceneElementBuilder(const LiveScene& scene, bool portrait)
        : m_scene(scene)
        , m_canvas(CanvasSpace::of(portrait))
        , m_portrait(portrait)
    {
    }

    void background();
    void boxes();
    void frame();
    void textsAndTables();
    void stickers();
    void global(const GlobalLayer& layer);

    std::vector<LiveElement> out;

private:
    LiveElement text(const LiveText& t, int z) const;
    LiveElement table(const LiveTable& t, int z) const;
    QString textName(const LiveText& t) const;
    ElementStyle textBoxStyle(const LiveText& t, const ElementRect& frame) const;

    const LiveScene& m_scene;
    CanvasSpace m_canvas;
    bool m_portrait;
};

void SceneElementBuilder::background()
{
    LiveElement e;
    e.id = QStringLiteral("background");
    e.type = QStringLiteral("background");
    e.name = QStringLiteral("Background");
    e.frame = m_canvas.full();
    e.z = 0;
    // With an overlay frame the background stays in the list but is marked not visible.
    e.visible = !m_scene.hasFrame();
    e.locked = true;
    // An image wins over the colour, and a stored colour of 0 becomes opaque black.
    if (m_scene.bgImagePath && !m_scene.bgImagePath->isEmpty())
        e.style.fill = ElementFill{ImageFill{*m_scene.bgImagePath, false, false}};
    else
        e.style.fill = ElementFill{SolidFill{m_scene.bgColor == 0 ? 0xFF000000 : m_scene.bgColor}};
    e.origin = {QStringLiteral("background"), std::nullopt, std::nullopt};
    out.push_back(std::move(e));
}

void SceneElementBuilder::boxes()
{
    // Two views of the same boxes: the effective rectangles give the place on the canvas, the
    // stored ones the kind, the pin and the userAdded flag.
    const std::vector<SceneRect> eff = m_scene.effectiveRects(m_portrait);
    const std::vector<SceneRect>& stored = m_scene.baseRects(m_portrait);
    int n = 0;
    int m = 0;
    for (const int c : m_scene.drawOrder(m_portrait)) {
        const auto ci = static_cast<std::size_t>(c);
        // The draw order may name a box that has no rectangle; it is skipped, so the lookups below
        // stay in range.
        if (c < 0 || ci >= eff.size())
            continue;
        // The stored list and the window list can be shorter than the effective one, hence a
        // fallback for each.
        const SceneRect& rect = ci < stored.size() ? stored[ci] : eff[ci];
        const std::optional<LiveSource> src = ci < m_scene.windows.size() ? m_scene.windows[ci] : std::nullopt;

        LiveElement e;
        e.id = QStringLiteral("box:%1").arg(c);
        e.type = QStringLiteral("media");
        e.name = elementsBoxName(src, rect);
        e.frame = m_canvas.rectFromFractions(eff[ci].x, eff[ci].y, eff[ci].w, eff[ci].h);
        // Boxes above the frame have their own counter. A draw order of A, B, C with only B above
        // gives 100000, 220000 and 100001, so draw order holds within each group.
        e.z = src && src->aboveFrame ? kElementsAboveFrameZ + m++ : kElementsBoxZ + n++;
        e.rotation = src ? src->boxRotDeg : 0;
        e.opacity = src ? src->alpha : 1;
        e.locked = rect.pinned;
        if (src && src->bgPath && !src->bgPath->isEmpty())
            e.style.fill = ElementFill{ImageFill{*src->bgPath, false, src->bgFit == 1}};

        // A reference into e, so the props must be complete before e is moved into the list.
        Json& p = e.props;
        p["source"] = src ? Json(liveSourceTypeName(src->type)) : Json(nullptr);
        p["slot"] = elementsTextJson(rect.kind);
        p["userAdded"] = rect.userAdded;
        if (src) {
            p["fit"] = src->srcFit;
            p["fitBlur"] = src->fitBlur;
            p["chroma"] = src->chromaOn();
            p["crop"] = Json::array({src->cropL, src->cropT, src->cropR, src->cropB});
            p["contentScale"] = src->scale;
            p["contentOffset"] = Json::array({src->offX, src->offY});
            p["contentRotation"] = src->rotationDeg;
            p["reflection"] = src->refl.has_value();
            if (src->variable)
                p["variable"] = elementsTextJson(*src->variable);
            if (src->type == LiveSourceType::video)
                p["clips"] = src->clips.size();
        }
        // The index is the box's place in the rectangle list, not in the draw order; writeBox uses
        // it to index customRects.
        e.origin = {QStringLiteral("box"), c, std::nullopt};
        out.push_back(std::move(e));
    }
}

void SceneElementBuilder::frame()
{
    if (!m_scene.hasFrame())
        return;
    LiveElement e;
    e.id = QStringLiteral("frame");
    e.type = QStringLiteral("frame");
    e.name = QStringLiteral("Overlay");
    e.frame = m_canvas.rectFromFractionList(m_scene.frameRect, m_canvas.full());
    e.z = kElementsFrameZ;
    e.locked = m_scene.frameLocked;
    e.props["keyed"] = true;
    e.props["chroma"] = m_scene.frameStudio.has_value();
    e.props["fromTemplate"] = m_scene.customRects.has_value();
    e.origin = {QStringLiteral("frame"), std::nullopt, std::nullopt};
    out.push_back(std::move(e));
}

void SceneElementBuilder::textsAndTables()
{
    // Tables and texts share one counter. A table goes in just before the first text that belongs
    // to it and so lies under its cells: a title followed by two cells gives title 250000, table
    // 250001, cells 250002 and 250003.
    int n = 0;
    QSet<QString> placed;
    for (const LiveText& t : m_scene.texts) {
        // The set makes sure a table is added once, however many cells name it. A cell whose table
        // does not exist is still added as a text.
        if (t.tableId && !placed.contains(*t.tableId)) {
            for (const LiveTable& table : m_scene.tables) {
                if (table.id == *t.tableId) {
                    out.push_back(this->table(table, kElementsTextZ + n++));
                    placed.insert(table.id);
                    break;
                }
            }
        }
        out.push_back(text(t, kElementsTextZ + n++));
    }
    // Tables that no text refers to come last, above the texts.
    for (const LiveTable& table : m_scene.tables) {
        if (!placed.contains(table.id)) {
            out.push_back(this->table(table, kElementsTextZ + n++));
            placed.insert(table.id);
        }
    }
}

// The order of the tests decides: shape, image, table cell, variable, then the first line that is
// not blank.
QString SceneElementBuilder::textName(const LiveText& t) const
{
    if (t.shape) {
        // Indexed by ShapeKind, so the labels must keep the order and number of its values.
        static constexpr std::array<const char*, 9> kShapeLabels = {
            "Rectangle", "Circle", "Line", "Arrow", "Triangle", "Polygon", "Star", "Icon", "Vector"};
        return QString::fromLatin1(kShapeLabels[static_cast<std::size_t>(ShapeSpec::fromJson(*t.shape).kind)]);
    }
    if (t.imageBox)
        return QStringLiteral("Image");
    if (t.tableId) {
        // Rows -1 and -2 mark header and footer. Other cells count from 0 but are shown from 1:
        // row 0, column 2 reads "Cell 1, 3".
        if (t.cellR == -1)
            return QStringLiteral("Header");
        if (t.cellR == -2)
            return QStringLiteral("Footer");
        return QStringLiteral("Cell %1, %2").arg(t.cellR + 1).arg(t.cellC + 1);
    }
    if (t.variable && !t.variable->isEmpty())
        return *t.variable;
    QString first;
    for (const QString& line : t.items) {
        if (!line.trimmed().isEmpty()) {
            first = line;
            break;
        }
    }
    return SceneElements::_clip(first, QStringLiteral("Text"));
}

ElementStyle SceneElementBuilder::textBoxStyle(const LiveText& t, const ElementRect& frame) const
{
    ElementStyle style;
    // A fill image takes precedence over fillMode; any mode other than solid or gradient leaves
    // the box without a fill.
    if (t.fillImage && !t.fillImage->isEmpty()) {
        style.fill = ElementFill{ImageFill{*t.fillImage, t.fillImageTile, t.fillImageContain}};
    } else if (t.fillMode == QLatin1String("solid")) {
        style.fill = ElementFill{SolidFill{SceneCode::alpha(t.fillColor, t.fillOpacity)}};
    } else if (t.fillMode == QLatin1String("gradient")) {
        LinearFill fill;
        fill.stops = {{0, SceneCode::alpha(t.fillColor, t.fillOpacity)},
                      {1, SceneCode::alpha(t.fillColor2, t.fillOpacity)}};
        fill.angle = t.fillAngle;
        style.fill = ElementFill{fill};
    }
    // The radius is stored as a fraction of the box height, at most half: 0.5 on a box 80 pixels
    // high gives 40. Without a fill no radius is set.
    if (style.fill)
        style.radius = CornerRadii::all(tolerantClamp(t.fillRadius, 0.0, 0.5) * frame.h);
    return style;
}

LiveElement SceneElementBuilder::text(const LiveText& t, int z) const
{
    LiveElement e;
    e.id = QStringLiteral("text:") + t.id;
    e.type = t.shape ? QStringLiteral("shape") : t.imageBox ? QStringLiteral("image") : QStringLiteral("text");
    e.name = textName(t);
    e.frame = m_canvas.rectFromFractions(t.x, t.y, t.boxW, t.boxH);
    e.z = z;
    e.locked = t.locked || t.pinned;
    // The parent must be spelled like the id that table() builds, or the cell loses its link to
    // the table.
    if (t.tableId)
        e.parent = QStringLiteral("table:") + *t.tableId;
    e.style = textBoxStyle(t, e.frame);
    if (!t.animation.isEmpty() && t.animation != QLatin1String("none"))
        e.anim.in = AnimStep{t.animation, t.animMs, t.inTimeMs, AnimEasing::easeOut};

    Json& p = e.props;
    // Picture boxes carry none of the wording and lettering props, so a reader must not expect
    // these keys on each text element.
    if (!t.imageBox) {
        Json words = Json::array();
        for (const QString& line : t.items)
            words.push_back(line.toStdString());
        p["words"] = std::move(words);
        p["font"] = t.fontFamily.toStdString();
        // The size is a fraction of the canvas height: 0.05 on a height of 1000 gives 50 pixels.
        p["fontPx"] = t.sizeFrac * m_canvas.height;
        p["color"] = t.color;
        static constexpr std::array<const char*, 3> kAlign = {"left", "centre", "right"};
        // Clamped because it indexes three names; an odd stored value falls to the nearest end.
        p["align"] = kAlign[static_cast<std::size_t>(std::clamp(t.align, 0, 2))];
        p["multiline"] = t.multiline;
        p["autoSize"] = t.autoSize;
        p["lineHeight"] = t.lineHeight;
        p["staySec"] = t.staySec;
        if (t.strokeEnabled)
            p["outline"] = Json{{"color", t.strokeColor}, {"width", t.strokeWidth}};
        if (t.shadowEnabled)
            p["shadow"] = ElementShadow{t.shadowColor, t.shadowBlur, t.shadowDx, t.shadowDy}.toJson();
        if (t.plateEnabled)
            p["plate"] = Json{{"color", t.plateColor}, {"radius", t.plateRadius}};
    }
    if (t.variable)
        p["variable"] = t.variable->toStdString();
    if (t.varIndex)
        p["variableLine"] = *t.varIndex;
    if (t.linkWin) {
        p["linkBox"] = *t.linkWin;
        p["linkField"] = t.linkField.toStdString();
    }
    if (t.tableId)
        p["cell"] = Json::array({t.cellR, t.cellC});
    p["fillMovesWithText"] = t.fillGroup;
    e.origin = {QStringLiteral("text"), std::nullopt, t.id};
    return e;
}

LiveElement SceneElementBuilder::table(const LiveTable& t, int z) const
{
    LiveElement e;
    e.id = QStringLiteral("table:") + t.id;
    e.type = QStringLiteral("table");
    e.name = QStringLiteral("Table");
    e.frame = m_canvas.rectFromFractions(t.x, t.y, t.w, t.h);
    e.z = z;
    e.props["columns"] = t.colW.size();
    e.props["rows"] = t.rowH.size();
    e.props["header"] = t.header;
    e.props["footer"] = t.footer;
    // The gap is a fraction of the canvas width, unlike the font size, which follows the height.
    e.props["gapPx"] = t.gap * m_canvas.width;
    if (t.dataSrc)
        e.props["data"] = t.dataSrc->toStdString();
    e.origin = {QStringLiteral("table"), std::nullopt, t.id};
    return e;
}

void SceneElementBuilder::stickers()
{
    const double W = m_canvas.width;
    const double H = m_canvas.height;
    for (std::size_t i = 0; i < m_scene.stickers.size(); ++i) {
        const StickerItem& s = m_scene.stickers[i];
        // Height over width of the sticker's own canvas; a width below 1 counts as square, which
        // avoids dividing by zero.
        const double a = s.stickerCanvasW < 1 ? 1.0 : double(s.stickerCanvasH) / double(s.stickerCanvasW);
        const double w = s.scale * W;

        LiveElement e;
        e.id = QStringLiteral("sticker:") + s.id;
        e.type = QStringLiteral("sticker");
        e.name = s.type == QLatin1String("text") ? SceneElements::_clip(s.text, QStringLiteral("Sticker"))
                                                 : QStringLiteral("Sticker");
        // posX and posY are the centre. On a width of 1000, scale 0.2 and posX 0.5 give w 200 and
        // a left edge at 400; writeSticker does the reverse.
        e.frame = {s.posX * W - w / 2, s.posY * H - a * w / 2, w, a * w};
        e.z = kElementsStickerZ + static_cast<int>(i);
        // Sticker times are in seconds and become whole milliseconds, 0.35 to 350. The leaving
        // step has no delay.
        if (s.inAnimation != QLatin1String("none"))
            e.anim.in = AnimStep{s.inAnimation, static_cast<int>(std::round(s.inAnimDuration * 1000)),
                                 static_cast<int>(std::round(s.inDelay * 1000)), AnimEasing::easeOut};
        if (s.outAnimation != QLatin1String("none"))
            e.anim.out = AnimStep{s.outAnimation, static_cast<int>(std::round(s.outAnimDuration * 1000)), 0,
                                  AnimEasing::easeOut};
        e.props["kind"] = s.type.toStdString();
        e.props["display"] = s.displayMode.toStdString();
        e.props["staySec"] = s.stayTime;
        e.props["repeatSec"] = s.repeatTime;
        // writeSticker finds the sticker by this index, so the element is valid only while the
        // sticker list keeps its order.
        e.origin = {QStringLiteral("sticker"), static_cast<int>(i), s.id};
        out.push_back(std::move(e));
    }
}

void SceneElementBuilder::global(const GlobalLayer& layer)
{
    const SceneGlobalKeyRow* row = nullptr;
    for (const SceneGlobalKeyRow& r : kSceneGlobalKeys) {
        if (layer.key == QLatin1String(r.key))
            row = &r;
    }
    // A layer with a key outside the table is dropped without notice.
    if (!row)
        return;
    // Any one of the three switches hides the graphic. It stays in the list with visible false, so
    // it can still be shown as a layer.
    const bool hidden = (row->hiddenId && m_scene.hiddenLayers.contains(QLatin1String(row->hiddenId)))
        || (row->presetId && m_scene.presetOff.contains(QLatin1String(row->presetId)))
        || (layer.key == QLatin1String("ads") && m_scene.adsOff);

    LiveElement e;
    e.id = layer.key;
    e.type = QLatin1String(row->type);
    e.name = QLatin1String(row->name);
    // Taken over without conversion: the layer's rectangle must already be in pixels of this
    // canvas.
    e.frame = layer.rect;
    // Both scrolls have the same base; the extra 1 keeps the second above the first whatever order
    // the caller passes.
    e.z = row->zBase * 1000 + (layer.key == QLatin1String("scroll2") ? 1 : 0);
    e.visible = !hidden;
    e.scope = ElementScope::global;
    e.props["masterOn"] = true;
    e.props["hiddenOnThisScene"] = hidden;
    e.props["movedOnThisScene"] = layer.movedOnThisScene;
    if (layer.key == QLatin1String("ads") && !m_scene.hiddenAds.isEmpty())
        e.props["adsHiddenHere"] = m_scene.hiddenAds.size();
    e.origin = {QStringLiteral("global"), std::nullopt, layer.key};
    out.push_back(std::move(e));
}

} // namespace

std::vector<LiveElement> SceneElements::of(const LiveScene& scene, bool portrait, const std::vector<GlobalLayer>& globals)
{
    SceneElementBuilder b(scene, portrait);
    b.background();
    b.boxes();
    b.frame();
    b.textsAndTables();
    b.stickers();
    for (const GlobalLayer& layer : globals)
        b.global(layer);
    std::stable_sort(b.out.begin(), b.out.end(), [](const LiveElement& a, const LiveElement& c) { return a.z < c.z; });
    // The list is a member of b, not a local variable, so without the move it would be copied.
    return std::move(b.out);
}

std::vector<LiveElement> SceneElements::layersTopFirst(const LiveScene& scene, const std::vector<GlobalLayer>& globals,
                                                       bool portrait)
{
    // The whole list is reversed, so elements with equal z swap their order too, as a top-first
    // list needs.
    std::vector<LiveElement> list = of(scene, portrait, globals);
    std::reverse(list.begin(), list.end());
    return list;
}

QString SceneElements::_clip(const QString& text, const QString& fallback)
{
    const QString s = text.simplified();
    if (s.isEmpty())
        return fallback;
    // Counting code points keeps a character outside the 16-bit range from being cut in half. A
    // text of 31 becomes 29 plus the ellipsis, 30 in all.
    const QList<uint> points = s.toUcs4();
    if (points.size() <= 30)
        return s;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), 29) + QStringLiteral("…");
}
