// libFuzzer target: a scene built from the input bytes (texts, shapes, icons, vectors,
// picture boxes and source boxes, each within what the markup carries) is written as
// scene markup and read back; the reader must give back every element and nothing else.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "app/models/live/elements/icon_choices.h"
#include "app/models/live/live_scene.h"
#include "scene_code_invariants.h"

namespace {

// Turns the fuzz input into choices, read from the front. Once the bytes run out, byte() keeps
// answering 0, so pick gives its lower bound and flag gives false, and the builders below still
// finish on short input. It keeps only a pointer, so the data must outlive it.
class RoundTripBytes {
public:
    RoundTripBytes(const uint8_t* data, size_t size)
        : m_data(data)
        , m_size(size)
    {
    }
    bool empty() const { return m_pos >= m_size; }
    unsigned byte() { return m_pos < m_size ? m_data[m_pos++] : 0u; }
    // Takes two bytes whatever the range, and both ends can come up. hi must not be below lo, or
    // the remainder has no valid divisor. With both bytes 1, pick(1, 6) computes 257 % 6 = 5 and
    // gives 6.
    int pick(int lo, int hi) { return lo + static_cast<int>((byte() << 8 | byte()) % unsigned(hi - lo + 1)); }
    bool flag() { return byte() & 1; }
    // Goes through an unsigned 32-bit value before widening, so a colour with its top bit set
    // stays positive.
    std::int64_t colour() { return static_cast<std::int64_t>(std::uint32_t(byte() << 24 | byte() << 16 | byte() << 8 | byte())); }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// Words without white space at their ends, joined by single blanks or line breaks.
QString roundTripLine(RoundTripBytes& in)
{
    // Words that look like tags or entities must come back as plain text: "&lt;" has to return as
    // those four characters, not as "<".
    static const char* const kWords[] = {"news", "A&B", "<b>", "\"q\"", "it's", "&lt;", "é", "😀", "50%", "</tk-text>",
                                         "<p>", "&amp;", "x>y", "&nbsp;", "BREAKING", "<br>", "a/b", "#fff"};
    QString line;
    const int words = in.pick(1, 6);
    for (int i = 0; i < words; ++i) {
        if (i > 0)
            line += in.flag() ? QStringLiteral(" ") : QStringLiteral("\n");
        line += QString::fromUtf8(kWords[in.pick(0, std::size(kWords) - 1)]);
    }
    return line;
}

// Sizes and positions are drawn in whole canvas units and stored as fractions. The position is
// drawn from the room the size leaves, so the element lies fully on the canvas: if the canvas is
// 1920 wide, w = 1900 leaves 0 to 20 for x.
LiveText roundTripPlace(LiveText t, RoundTripBytes& in, const CanvasSpace& c)
{
    // At least 8 px of an element stays on the canvas when it is read back.
    const double w = in.pick(8, int(c.width));
    const double h = in.pick(8, int(c.height));
    t.boxW = w / c.width;
    t.boxH = h / c.height;
    t.x = in.pick(0, int(c.width - w)) / c.width;
    t.y = in.pick(0, int(c.height - h)) / c.height;
    return t;
}

// A glyph (icon or vector) gets a solid fill and neither radius nor stroke. A line or arrow gets a
// stroke and neither fill nor radius. Other shapes draw each part by flag and may end up with
// none; shadow and glow are open to all.
ElementStyle roundTripStyle(RoundTripBytes& in, bool glyph, bool line)
{
    ElementStyle s;
    if (glyph) {
        s.fill = ElementFill{SolidFill{in.colour()}};
    } else if (!line) {
        // Two flags give three outcomes: the first set means solid, only the second set means
        // gradient, neither leaves the shape without a fill.
        if (in.flag())
            s.fill = ElementFill{SolidFill{in.colour()}};
        else if (in.flag())
            s.fill = ElementFill{LinearFill{{{0, in.colour()}, {1, in.colour()}}, double(in.pick(0, 359))}};
        if (in.flag())
            s.radius = CornerRadii::all(in.pick(1, 999));
    }
    if (!glyph && (line || in.flag())) {
        ElementStroke stroke{in.colour(), double(in.pick(1, 80)), {}};
        // Without this flag the dash list stays empty; with it there are two to four entries, none
        // of them zero.
        if (in.flag()) {
            const int dashes = in.pick(2, 4);
            for (int i = 0; i < dashes; ++i)
                stroke.dash.push_back(in.pick(1, 400));
        }
        s.stroke = stroke;
    }
    if (in.flag())
        s.shadow = ElementShadow{in.colour(), double(in.pick(0, 60)), double(in.pick(-60, 60)), double(in.pick(-60, 60))};
    if (in.flag())
        s.glow = ElementGlow{in.colour(), double(in.pick(2, 80)), 0.8};
    return s;
}

// Prints the whole markup before the check, because sceneCodeRequire aborts and shows only the
// rule's name.
void roundTripRequire(bool ok, const char* what, const QString& code)
{
    if (!ok)
        std::fprintf(stderr, "%s\n", code.toUtf8().constData());
    sceneCodeRequire(ok, what);
}

bool roundTripNear(double a, double b, double tolerance)
{
    return std::fabs(a - b) <= tolerance;
}

} // namespace

// Builds the scene, exports it, parses the markup and compares the two. The bytes are consumed in
// one fixed sequence, so adding, removing or moving a draw changes which scene a saved input
// stands for.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RoundTripBytes in(data, size);
    const bool portrait = in.flag();
    const CanvasSpace c = CanvasSpace::of(portrait);
    LiveScene scene(QStringLiteral("s"), QStringLiteral("S"), SceneLayout::full, LiveScene::Windows{});
    // Set even when no box follows, since customRects is dereferenced later to add boxes and to
    // compare the counts.
    scene.customRects = std::vector<SceneRect>{};
    scene.bgColor = in.colour();

    static const char* const kAnims[] = {"none", "fade", "slideleft", "slideright", "slideup", "slidedown",
                                         "zoomin", "zoomout", "wipeleft", "wiperight", "wipeup", "wipedown"};
    static const char* const kFonts[] = {"Poppins", "Baloo2", "Tiro Devanagari Hindi", "Noto Sans"};
    static const char* const kSvgs[] = {"<svg viewBox=\"0 0 10 10\"><path d=\"M0 0 L10 10\"/></svg>",
                                        "<svg><rect width=\"5\" height=\"5\"/></svg >"};
    const int items = in.pick(0, 12);
    // Stops early when the input is used up; otherwise the zeros from byte() would fill the
    // remaining count with identical texts of kind 0.
    for (int i = 0; i < items && !in.empty(); ++i) {
        const QString id = QStringLiteral("t%1").arg(i);
        const int kind = in.pick(0, 4);
        if (kind == 0) {
            QStringList lines;
            const int count = in.pick(1, 3);
            for (int k = 0; k < count; ++k)
                lines << roundTripLine(in);
            LiveText t = roundTripPlace(LiveText(id, lines, QString::fromLatin1(kAnims[in.pick(0, 11)])), in, c);
            t.fontFamily = QString::fromLatin1(kFonts[in.pick(0, 3)]);
            t.sizeFrac = in.pick(8, 400) / c.height;
            t.color = in.colour();
            t.align = in.pick(0, 2);
            // A line holding a break forces multiline, whatever the flag says. The flag is drawn
            // first, so its byte is used in both cases.
            t.multiline = in.flag() || std::any_of(lines.begin(), lines.end(), [](const QString& l) { return l.contains(QLatin1Char('\n')); });
            if (in.flag()) {
                t.variable = QStringLiteral("var_%1").arg(in.pick(0, 99));
                if (in.flag())
                    t.varIndex = in.pick(0, 50);
            }
            // The colours, angle and radius below are drawn for each mode, even "none"; the
            // comparison at the end looks only at those the mode uses.
            const int fill = in.pick(0, 2);
            t.fillMode = fill == 0 ? QStringLiteral("none") : fill == 1 ? QStringLiteral("solid") : QStringLiteral("gradient");
            t.fillColor = in.colour();
            t.fillColor2 = in.colour();
            t.fillAngle = in.pick(0, 359);
            t.fillRadius = in.flag() ? in.pick(0, 50) / 100.0 : 0;
            scene.texts.push_back(t);
        } else if (kind == 1) {
            // A picture box is an image box with a variable and no shape. Shapes are image boxes
            // too, so t.shape is what tells them apart later.
            LiveText t = roundTripPlace(LiveText(id, {QString()}, QStringLiteral("none")), in, c);
            t.imageBox = true;
            t.variable = QStringLiteral("photo_%1").arg(in.pick(0, 9));
            scene.texts.push_back(t);
        } else {
            ShapeSpec spec;
            if (kind == 2) {
                // The cast covers the values 0 to 6 of ShapeKind, so reordering that enum changes
                // what this branch builds. Icons and vectors have their own branches because they
                // need the glyph style.
                spec.kind = static_cast<ShapeKind>(in.pick(0, 6));
                spec.sides = in.pick(3, 12);
                spec.inner = in.pick(20, 90) / 100.0;
                // The flag is read only for lines and arrows, so other kinds use one byte less
                // here.
                spec.diagonal = (spec.kind == ShapeKind::line || spec.kind == ShapeKind::arrow) && in.flag();
                spec.style = roundTripStyle(in, false, spec.kind == ShapeKind::line || spec.kind == ShapeKind::arrow);
            } else if (kind == 3) {
                spec.kind = ShapeKind::icon;
                // Needs iconChoices() to hold at least 40 entries.
                spec.icon = iconChoices()[static_cast<std::size_t>(in.pick(0, 39))].codePoint;
                spec.style = roundTripStyle(in, true, false);
            } else {
                spec.kind = ShapeKind::svg;
                spec.svg = QString::fromLatin1(kSvgs[in.pick(0, 1)]);
                spec.style = roundTripStyle(in, true, false);
            }
            LiveText t = roundTripPlace(LiveText(id, {QString()}, QStringLiteral("none")), in, c);
            t.imageBox = true;
            t.shape = spec.toJson();
            scene.texts.push_back(t);
        }
    }
    // Boxes of falling size keep their index order in the drawing order.
    const int boxes = in.pick(0, 4);
    static const LiveSourceType kTypes[] = {LiveSourceType::camera, LiveSourceType::video, LiveSourceType::image,
                                            LiveSourceType::guest, LiveSourceType::browser, LiveSourceType::network,
                                            LiveSourceType::screen, LiveSourceType::ipcam, LiveSourceType::decklink};
    for (int i = 0; i < boxes; ++i) {
        SceneRect r;
        // Sizes fall from 0.9 to 0.6 while the offsets reach at most 0.03 and 0.06, so each box
        // stays inside the canvas.
        r.w = 0.9 - 0.1 * i;
        r.h = 0.9 - 0.1 * i;
        r.x = 0.01 * i;
        r.y = 0.02 * i;
        scene.customRects->push_back(r);
        // Each rectangle gets exactly one window entry, empty or not. The lookup by box number at
        // the end depends on the two lists staying in step.
        if (in.flag()) {
            scene.windows.push_back(std::nullopt);
            continue;
        }
        LiveSource src(kTypes[in.pick(0, 8)]);
        src.fitBlur = in.flag();
        src.boxRotDeg = in.pick(-180, 180);
        src.alpha = in.pick(0, 100) / 100.0;
        src.srcFit = in.pick(0, 2);
        // The "&" and the quotes in the address have to survive being written into markup and read
        // back.
        if (src.type == LiveSourceType::browser)
            src.browserUrl = QStringLiteral("https://example.org/?a=%1&b=\"x\"").arg(in.pick(0, 9));
        if (in.flag())
            src.variable = QStringLiteral("video_%1").arg(in.pick(1, 3));
        scene.windows.push_back(src);
    }

    const QString code = SceneCode::exportCode(scene, {}, portrait);
    const SceneCodeResult r = SceneCode::parse(code, portrait);
    // The general limits are checked before the comparison, with the same orientation the markup
    // was written and read in.
    sceneCodeCheck(r, portrait);
    roundTripRequire(r.ignored == 0 && r.skipped == 0, "nothing ignored or skipped", code);
    // Has to pass before the loop below, which uses positions in r.texts to index scene.texts.
    roundTripRequire(r.texts.size() == scene.texts.size(), "every text back", code);
    roundTripRequire(r.boxes.size() == scene.customRects->size(), "every box back", code);
    // A background of 0 comes back as opaque black; other colours must return unchanged.
    roundTripRequire(r.background == (scene.bgColor == 0 ? 0xFF000000 : scene.bgColor), "background back", code);
    for (std::size_t i = 0; i < r.texts.size(); ++i) {
        const LiveText& a = scene.texts[i];
        const LiveText& b = r.texts[i];
        // A place may shift by rounding to the nearest whole unit, at most 0.5, but not by a full
        // unit; 0.51 leaves a little room for floating-point error.
        roundTripRequire(roundTripNear(a.x, b.x, 0.51 / c.width) && roundTripNear(a.boxW, b.boxW, 0.51 / c.width)
                             && roundTripNear(a.y, b.y, 0.51 / c.height) && roundTripNear(a.boxH, b.boxH, 0.51 / c.height),
                         "place back", code);
        roundTripRequire(a.imageBox == b.imageBox && a.variable == b.variable, "kind and variable back", code);
        if (a.shape) {
            // Both sides are compared after ShapeSpec::fromJson, so a property that toJson leaves
            // out, such as one the kind does not use, cannot cause a mismatch.
            roundTripRequire(ShapeSpec::fromJson(*a.shape) == ShapeSpec::fromJson(*b.shape), "shape back", code);
            continue;
        }
        // Picture boxes stop here: their text look was never set, so it is not compared.
        if (a.imageBox)
            continue;
        roundTripRequire(a.items == b.items, "lines back", code);
        roundTripRequire(a.animation == b.animation && a.fontFamily == b.fontFamily && a.color == b.color
                             && a.align == b.align && a.multiline == b.multiline && a.varIndex == b.varIndex
                             && roundTripNear(a.sizeFrac, b.sizeFrac, 1e-9),
                         "text look back", code);
        roundTripRequire(a.fillMode == b.fillMode, "plate mode back", code);
        if (a.fillMode == QLatin1String("solid"))
            roundTripRequire(b.fillColor == a.fillColor, "plate colour back", code);
        if (a.fillMode == QLatin1String("gradient"))
            roundTripRequire(b.fillColor == a.fillColor && b.fillColor2 == a.fillColor2 && b.fillAngle == a.fillAngle,
                             "gradient back", code);
        // The radius is a share of the box height, so the tolerance of 0.51 units is divided by
        // that height: a box 100 high allows 0.0051.
        if (a.fillMode != QLatin1String("none"))
            roundTripRequire(roundTripNear(b.fillRadius, a.fillRadius, 0.51 / (a.boxH * c.height)), "plate radius back", code);
    }
    for (const SceneCodeBox& b : r.boxes) {
        // Boxes are matched by id, not by position. The first four characters are dropped and the
        // rest is a number counted from 1, so a 3 there means index 2. A missing id or a tail that
        // is no number gives -1 and breaks the next rule.
        const int index = b.id ? b.id->mid(4).toInt() - 1 : -1;
        roundTripRequire(index >= 0 && index < int(scene.windows.size()), "box id back", code);
        const std::optional<LiveSource>& src = scene.windows[static_cast<std::size_t>(index)];
        // A rectangle without a source must come back marked "empty", and has no look to compare.
        if (!src) {
            roundTripRequire(b.source == QLatin1String("empty") && !b.reflection, "empty box back", code);
            continue;
        }
        // Rotation and fit were drawn as whole numbers and must match exactly; only the opacity, a
        // fraction, gets a tolerance.
        roundTripRequire(b.fitBlur == src->fitBlur && b.rotation == src->boxRotDeg && roundTripNear(b.opacity, src->alpha, 1e-9)
                             && b.fit == src->srcFit && b.variable == src->variable && b.url == src->browserUrl,
                         "box look back", code);
    }
    return 0;
}
