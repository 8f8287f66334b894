// Scene markup writer and the colour helpers shared with the element view.

#include "app/models/live/elements/scene_code.h"

#include "app/models/live/elements/icon_choices.h"
#include "app/models/live/elements/scene_elements.h"
#include "app/models/live/elements/shape_spec.h"
#include "app/models/live/live_scene.h"
#include "app/utils/tolerant_clamp.h"

#include <algorithm>
#include <cmath>

namespace {

// Writes a colour held as ARGB with the alpha moved to the end, as the markup wants it: 0x80FF0000
// becomes "#ff000080", while the opaque 0xFF112233 drops its alpha and becomes "#112233".
QString codeColourHex(std::int64_t argb)
{
    // The cast keeps the low 32 bits, so a colour stored as a negative number reads the same as
    // its unsigned form: -1 gives 0xFFFFFFFF, opaque white.
    const auto c = static_cast<std::uint32_t>(argb);
    const std::uint32_t a = c >> 24;
    QString out = QStringLiteral("#%1").arg(c & 0xFFFFFFu, 6, 16, QLatin1Char('0'));
    if (a != 255)
        out += QStringLiteral("%1").arg(a, 2, 16, QLatin1Char('0'));
    return out;
}

// Maps a source to the markup's own vocabulary, which differs from the enum in places: browser is
// "web", ipcam is "phone", decklink is "capture". A missing source and a value outside the switch
// both end as "empty".
const char* codeSourceKind(const std::optional<LiveSource>& src)
{
    if (!src)
        return "empty";
    switch (src->type) {
    case LiveSourceType::camera: return "camera";
    case LiveSourceType::video: return "video";
    case LiveSourceType::image: return "image";
    case LiveSourceType::guest: return "guest";
    case LiveSourceType::browser: return "web";
    case LiveSourceType::network: return "network";
    case LiveSourceType::screen: return "screen";
    case LiveSourceType::ipcam: return "phone";
    case LiveSourceType::decklink: return "capture";
    case LiveSourceType::studio: return "studio";
    }
    return "empty";
}

// The look kept for an empty box; none when absent or unreadable.
std::optional<LiveSource> codeBoxLook(const LiveScene& scene, int index)
{
    if (!scene.boxLooks.is_object())
        return std::nullopt;
    // Looks are keyed by the zero-based box index written as a decimal string, so the look of
    // "box-3" sits under "2".
    const auto it = scene.boxLooks.find(std::to_string(index));
    if (it == scene.boxLooks.end() || !it->is_object())
        return std::nullopt;
    // A look that cannot be read costs the box its look and nothing more; the exception stops here
    // and the export goes on.
    try {
        return LiveSource::fromJson(*it);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The stored angle counts from left to right, while the markup's 90deg means left to right, hence
// the quarter turn: stored 0 is written as 90deg. The sum is not wrapped, so stored 300 gives
// 390deg.
QString codeGradient(double storedAngle, std::int64_t first, std::int64_t last)
{
    return QStringLiteral("linear-gradient(%1deg, %2, %3)")
        .arg(SceneCode::n(storedAngle + 90), SceneCode::hex(first), SceneCode::hex(last));
}

// Escapes the style itself, so callers hand it over raw. The name goes in unescaped and must be a
// plain tag name.
QString codeSingleTag(const char* name, const QString& style)
{
    return QStringLiteral("<%1 style=\"%2\"/>").arg(QLatin1String(name), SceneCode::attr(style));
}

} // namespace

std::int64_t SceneCode::alpha(std::int64_t argb, double opacity)
{
    const auto c = static_cast<std::uint32_t>(argb);
    // NaN is turned into 0, fully transparent, before the conversion below, because converting NaN
    // to an integer is undefined.
    const double o = std::isnan(opacity) ? 0.0 : tolerantClamp(opacity, 0.0, 1.0);
    // An alpha of 0x80 at opacity 0.5 is 128 * 0.5 = 64, so 0x80FFFFFF becomes 0x40FFFFFF.
    const auto a = static_cast<std::uint32_t>(std::round(double(c >> 24) * o));
    return static_cast<std::int64_t>((a << 24) | (c & 0xFFFFFFu));
}

QString SceneCode::n(double value, int decimals)
{
    // Infinity and NaN are written as 0 so that no "inf" or "nan" lands in a style.
    if (!std::isfinite(value))
        return QStringLiteral("0");
    if (decimals <= 0) {
        const double r = std::round(value);
        // Minus zero compares equal to 0, so -0.3, which rounds to -0, takes this branch and loses
        // its sign.
        return r == 0 ? QStringLiteral("0") : QString::number(r, 'f', 0);
    }
    const double scale = std::pow(10.0, decimals);
    // With two decimals 0.456 becomes 45.6, then 46, then 0.46.
    const double r = std::round(value * scale) / scale;
    if (r == 0)
        return QStringLiteral("0");
    QString s = QString::number(r, 'f', decimals);
    // The string has a decimal point here, since decimals is above 0, so the loop cannot reach
    // zeros of the whole part: "100.00" is cut to "100." and the next step makes it "100".
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s;
}

QString SceneCode::hex(std::int64_t argb)
{
    return codeColourHex(argb);
}

QString SceneCode::attr(const QString& value)
{
    QString s = value;
    // The ampersand must go first; done later it would escape the entities made by the other
    // steps, turning "&lt;" into "&amp;lt;".
    s.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    s.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    s.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    s.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return s;
}

QString SceneCode::text(const QString& value)
{
    QString s = value;
    s.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    s.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    s.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    // Line breaks come after the angle brackets are escaped, or the new "<br>" would itself be
    // escaped.
    s.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return s;
}

// Has no leading space and ends in a semicolon, so the declarations added after it, which start
// with a space, can simply be appended.
QString SceneCode::pos(const ElementRect& r)
{
    return QStringLiteral("left: %1px; top: %2px; width: %3px; height: %4px;").arg(n(r.x), n(r.y), n(r.w), n(r.h));
}

// Returns raw declarations; the caller escapes them together with the geometry. A glyph takes its
// solid fill as "color" and has no stroke or radius, while shadow and glow are written for both
// forms.
QString SceneCode::lookCss(const ElementStyle& style, bool glyph)
{
    QString out;
    if (!glyph) {
        QString fill = QStringLiteral("none");
        if (style.fill) {
            if (const auto* solid = std::get_if<SolidFill>(&style.fill->value)) {
                fill = hex(solid->color);
            } else if (const auto* lin = std::get_if<LinearFill>(&style.fill->value)) {
                // The markup gradient has two colours, so the first and last stops are kept and
                // those between are dropped. With no stops the fill stays "none".
                if (!lin->stops.empty())
                    fill = codeGradient(lin->angle, lin->stops.front().color, lin->stops.back().color);
            } else if (const auto* rad = std::get_if<RadialFill>(&style.fill->value)) {
                // A radial fill is written as a flat colour, that of its first stop.
                if (!rad->stops.empty())
                    fill = hex(rad->stops.front().color);
            }
        }
        out += QStringLiteral(" fill: %1;").arg(fill);
        if (style.stroke) {
            out += QStringLiteral(" stroke: %1; stroke-width: %2px;").arg(hex(style.stroke->color), n(style.stroke->width));
            if (style.stroke->dash.size() >= 2) {
                QStringList parts;
                for (const double d : style.stroke->dash)
                    parts << n(d);
                out += QStringLiteral(" stroke-dasharray: %1;").arg(parts.join(QLatin1Char(' ')));
            }
        }
        // One radius stands for the four corners, taken from the top left.
        if (!style.radius.isZero())
            out += QStringLiteral(" border-radius: %1px;").arg(n(style.radius.topLeft));
    } else if (style.fill) {
        if (const auto* solid = std::get_if<SolidFill>(&style.fill->value))
            out += QStringLiteral(" color: %1;").arg(hex(solid->color));
    }
    if (style.shadow) {
        const ElementShadow& s = *style.shadow;
        out += QStringLiteral(" shadow: %1px %2px %3px %4;").arg(n(s.dx), n(s.dy), n(s.blur), hex(s.color));
    }
    if (style.glow)
        out += QStringLiteral(" glow: %1px %2;").arg(n(style.glow->blur), hex(style.glow->color));
    return out;
}

QString SceneCode::textCode(const LiveText& t, const ElementRect& rect, const CanvasSpace& canvas)
{
    const QString geometry = pos(rect);
    // The order of the tests decides the tag: a shape wins over an image box, and what is neither
    // is written as words.
    if (t.shape) {
        const ShapeSpec spec = ShapeSpec::fromJson(*t.shape);
        const bool glyph = spec.kind == ShapeKind::icon || spec.kind == ShapeKind::svg;
        const QString style = attr(geometry + lookCss(spec.style, glyph));
        // The drawing is child markup, not a value, so it goes in unescaped; escaping would turn
        // its tags into text.
        if (spec.kind == ShapeKind::svg)
            return QStringLiteral("<tk-vector style=\"%1\">%2</tk-vector>").arg(style, spec.svg.trimmed());
        if (spec.kind == ShapeKind::icon)
            return QStringLiteral("<tk-icon name=\"%1\" style=\"%2\"/>")
                .arg(attr(iconNameOf(spec.icon).value_or(QStringLiteral("Star"))), style);
        QString tag = QStringLiteral("<tk-shape kind=\"%1\"").arg(QLatin1String(shapeKindName(spec.kind)));
        if (spec.kind == ShapeKind::polygon || spec.kind == ShapeKind::star)
            tag += QStringLiteral(" sides=\"%1\"").arg(spec.sides);
        // Two decimals are needed because this is a fraction; whole-number rounding would write
        // 0.4 as 0.
        if (spec.kind == ShapeKind::star)
            tag += QStringLiteral(" inner=\"%1\"").arg(n(spec.inner, 2));
        if ((spec.kind == ShapeKind::line || spec.kind == ShapeKind::arrow) && spec.diagonal)
            tag += QStringLiteral(" diagonal");
        return tag + QStringLiteral(" style=\"%1\"/>").arg(style);
    }
    if (t.imageBox) {
        QString tag = QStringLiteral("<tk-image");
        if (t.variable)
            tag += QStringLiteral(" data-variable=\"%1\"").arg(attr(*t.variable));
        return tag + QStringLiteral(" style=\"%1\"/>").arg(attr(geometry));
    }

    QString tag = QStringLiteral("<tk-text");
    if (!t.animation.isEmpty() && t.animation != QLatin1String("none"))
        tag += QStringLiteral(" animation=\"%1\"").arg(attr(t.animation));
    if (t.multiline)
        tag += QStringLiteral(" multiline");
    if (t.variable) {
        tag += QStringLiteral(" data-variable=\"%1\"").arg(attr(*t.variable));
        if (t.varIndex)
            tag += QStringLiteral(" data-line=\"%1\"").arg(*t.varIndex);
    }
    static const char* const kAlign[] = {"left", "center", "right"};
    // Only the first family of a comma list is kept, so "Poppins, Arial" gives "Poppins". The size
    // is a fraction of the canvas height: 0.05 on a height of 1080 is 54px. Clamping keeps align
    // within kAlign, so 7 reads as right and -1 as left.
    QString style = geometry
        + QStringLiteral(" font-family: %1; font-size: %2px; color: %3; text-align: %4;")
              .arg(t.fontFamily.section(QLatin1Char(','), 0, 0).trimmed(), n(t.sizeFrac * canvas.height), hex(t.color),
                   QLatin1String(kAlign[std::clamp(t.align, 0, 2)]));
    if (t.fillMode == QLatin1String("solid"))
        style += QStringLiteral(" background: %1;").arg(hex(alpha(t.fillColor, t.fillOpacity)));
    else if (t.fillMode == QLatin1String("gradient"))
        style += QStringLiteral(" background: %1;")
                     .arg(codeGradient(t.fillAngle, alpha(t.fillColor, t.fillOpacity), alpha(t.fillColor2, t.fillOpacity)));
    // The radius is a fraction of the box height: 0.25 on a box 80 high is 20px.
    if (t.fillMode != QLatin1String("none") && t.fillRadius > 0)
        style += QStringLiteral(" border-radius: %1px;").arg(n(t.fillRadius * rect.h));
    tag += QStringLiteral(" style=\"%1\">").arg(attr(style));
    // Two or more items become paragraphs, a single one is written bare, and an empty list leaves
    // the tag without content.
    if (t.items.size() >= 2) {
        for (const QString& line : t.items)
            tag += QStringLiteral("<p>") + text(line) + QStringLiteral("</p>");
    } else if (t.items.size() == 1) {
        tag += text(t.items.front());
    }
    return tag + QStringLiteral("</tk-text>");
}

QString SceneCode::boxCode(const LiveScene& scene, int index, const QString& geometry)
{
    std::optional<LiveSource> placed;
    // The sign is tested before the cast, since -1, which exportCode passes for an element without
    // an index, would become a huge unsigned number.
    if (index >= 0 && static_cast<std::size_t>(index) < scene.windows.size())
        placed = scene.windows[static_cast<std::size_t>(index)];
    // The look falls back to the one kept for an empty box, but the source word and the data
    // attributes below come from the placed source alone, so such a box is still written as
    // "empty" with its fit, turn and reflection.
    const std::optional<LiveSource> look = placed ? placed : codeBoxLook(scene, index);

    QString tag = QStringLiteral("<tk-box id=\"box-%1\" source=\"%2\"").arg(index + 1).arg(QLatin1String(codeSourceKind(placed)));
    if (placed && placed->variable)
        tag += QStringLiteral(" data-variable=\"%1\"").arg(attr(*placed->variable));
    if (placed && placed->type == LiveSourceType::browser && placed->browserUrl
        && placed->browserUrl->startsWith(QLatin1String("http")))
        tag += QStringLiteral(" url=\"%1\"").arg(attr(*placed->browserUrl));
    QString style = geometry;
    if (look) {
        if (look->fitBlur)
            tag += QStringLiteral(" fit-blur");
        if (look->aboveFrame)
            tag += QStringLiteral(" above-overlay");
        // Offsets are written in thousandths of the stored fraction: 0.012 becomes 12. A negative
        // target names no box, and reflect-on is then left out.
        if (look->refl) {
            const LiveReflection& r = *look->refl;
            tag += QStringLiteral(" reflection=\"%1\"")
                       .arg(attr(QStringLiteral("strength: %1; fade: %2; softness: %3; offset-x: %4; offset-y: %5")
                                     .arg(n(r.strength, 2), n(r.fade, 2), n(r.blur, 2), n(r.dx * 1000), n(r.dy * 1000))));
            // Box ids count from one, as in the id above, so target 0 is "box-1".
            if (r.target >= 0)
                tag += QStringLiteral(" reflect-on=\"box-%1\"").arg(r.target + 1);
        }
        // Defaults are left out of the style: no turn, full opacity and fit 0. Fit 1 is contain,
        // and other non-zero values become fill.
        if (look->boxRotDeg != 0)
            style += QStringLiteral(" rotate: %1deg;").arg(n(look->boxRotDeg));
        if (look->alpha != 1)
            style += QStringLiteral(" opacity: %1;").arg(n(look->alpha, 2));
        if (look->srcFit != 0)
            style += look->srcFit == 1 ? QStringLiteral(" object-fit: contain;") : QStringLiteral(" object-fit: fill;");
    }
    return tag + QStringLiteral(" style=\"%1\"/>").arg(attr(style));
}

QString SceneCode::exportCode(const LiveScene& scene, const std::vector<GlobalLayer>& globals, bool portrait)
{
    const CanvasSpace canvas = CanvasSpace::of(portrait);
    // A background of 0 counts as not set and is written as opaque black.
    QString out = QStringLiteral("<tk-scene version=\"1\" width=\"%1\" height=\"%2\" background=\"%3\">\n")
                      .arg(n(canvas.width), n(canvas.height), hex(scene.bgColor == 0 ? 0xFF000000 : scene.bgColor));
    for (const LiveElement& e : SceneElements::of(scene, portrait, globals)) {
        // Elements that have a parent get no line of their own.
        if (e.parent)
            continue;
        const QString& kind = e.origin.kind;
        QString tag;
        if (kind == QLatin1String("box")) {
            tag = boxCode(scene, e.origin.index.value_or(-1), pos(e.frame));
        } else if (kind == QLatin1String("frame")) {
            tag = codeSingleTag("tk-overlay", pos(e.frame));
        } else if (kind == QLatin1String("table")) {
            tag = codeSingleTag("tk-table", pos(e.frame));
        } else if (kind == QLatin1String("sticker")) {
            tag = codeSingleTag("tk-sticker", pos(e.frame));
        } else if (kind == QLatin1String("global")) {
            if (e.visible)
                tag = QStringLiteral("<tk-graphic name=\"%1\" style=\"%2\"/>")
                          .arg(attr(e.origin.ref.value_or(QString())), attr(pos(e.frame)));
        } else if (kind == QLatin1String("text")) {
            // The element carries a reference, not the words, so the text is looked up by id and
            // the first match is taken. Without a match the tag stays empty.
            for (const LiveText& t : scene.texts) {
                if (e.origin.ref && t.id == *e.origin.ref) {
                    tag = textCode(t, e.frame, canvas);
                    break;
                }
            }
        }
        // An empty tag means nothing to write: a hidden graphic, a text that was not found, or a
        // kind with no branch above.
        if (!tag.isEmpty())
            out += QStringLiteral("  ") + tag + QLatin1Char('\n');
    }
    return out + QStringLiteral("</tk-scene>");
}
