/*
 * Turns the fields of a text box into what gets rendered: the lines to show, one JSON style shared
 * by them, and a signature string per line that spells out the text and the whole style. The build
 * step picks the lines first, fits the font size to the box when asked, then writes style and
 * signatures from the same values and stores all three back in the text. Fill settings come from a
 * helper whose result feeds both style and signature. A separate reader turns a JSON array into
 * text objects with fresh ids, leaving out entries it can't use.
 */
#include "app/services/live/live_text_build.h"

#include "app/config/app_assets.h"
#include "app/models/live/live_ids.h"
#include "app/models/live/live_text.h"
#include "app/services/font_service.h"
#include "app/utils/color_parser.h"
#include "app/utils/pango_line_height.h"
#include "app/utils/tolerant_clamp.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

QString liveTextFirstFamily(const QString& families)
{
    return families.section(QLatin1Char(','), 0, 0).trimmed();
}

// Empty and whitespace-only count alike; a zero-width space is not whitespace to trimmed(), so
// kBlankLine itself is not blank here.
bool liveTextBlank(const QString& s)
{
    return s.trimmed().isEmpty();
}

// The colour with its alpha scaled by the fill opacity, halves away from zero.
std::int64_t liveTextFillArgb(std::int64_t argb, double opacity)
{
    // NaN has no place in an ordering, so it is settled before the clamp and counts as full
    // opacity.
    if (std::isnan(opacity))
        opacity = 1;
    const double scale = tolerantClamp(opacity, 0.0, 1.0);
    const auto colour = static_cast<std::uint32_t>(argb);
    // Only the top byte is scaled: 0x80FFFFFF at opacity 0.5 gives 128 x 0.5 = 64, so 0x40FFFFFF.
    const double alpha = double(colour >> 24) * scale;
    const auto a = static_cast<std::uint32_t>(tolerantClamp<long>(std::lround(alpha), 0, 255));
    return std::int64_t((a << 24) | (colour & 0x00FFFFFFu));
}

QString liveTextSigValue(const Json& v)
{
    if (v.is_boolean())
        return v.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    // Integers must be tested before the general number case, which also accepts them and would
    // send them through a double, losing digits past 2^53.
    if (v.is_number_integer())
        return QString::number(v.get<std::int64_t>());
    if (v.is_number())
        return LiveTextBuild::sigNumber(v.get<double>());
    if (v.is_string())
        return QString::fromStdString(v.get<std::string>());
    return QString::fromStdString(v.dump());
}

// The first `n` characters, never splitting a surrogate pair.
QString liveTextHead(const QString& s, int n)
{
    qsizetype end = 0;
    // `taken` counts characters and `end` counts UTF-16 units: with n = 3, one letter, an emoji
    // and two more letters give a cut at 1 + 2 + 1 = 4 units.
    for (int taken = 0; taken < n && end < s.size(); ++taken)
        end += (s[end].isHighSurrogate() && end + 1 < s.size()) ? 2 : 1;
    return s.left(end);
}

} // namespace

const QString LiveTextBuild::kBlankLine = QString(QChar(0x200B));

Json LiveTextBuild::fillStyle(const LiveText& t)
{
    const bool picture = t.fillImage && !t.fillImage->isEmpty();
    // A named mode wins over a picture; the picture decides only when fillMode is neither
    // "gradient" nor "solid".
    int mode = 0;
    if (t.fillMode == QLatin1String("gradient"))
        mode = 2;
    else if (t.fillMode == QLatin1String("solid"))
        mode = 1;
    else if (picture)
        mode = 3;
    Json m = Json::object();
    m["fillMode"] = mode;
    // Without a fill only the mode is given, so changes to the unused colours, angle or radius
    // leave the signatures as they were.
    if (mode == 0)
        return m;
    // Opacity has no key of its own: it reaches the style and the signatures through the alpha of
    // these two colours.
    m["fillColor"] = liveTextFillArgb(t.fillColor, t.fillOpacity);
    m["fillColor2"] = liveTextFillArgb(t.fillColor2, t.fillOpacity);
    m["fillAngle"] = t.fillAngle;
    m["fillRadius"] = t.fillRadius;
    m["fillGroup"] = t.fillGroup;
    // This depends on the picture, not on the mode, so a gradient or solid fill with a picture set
    // carries these keys too.
    if (picture) {
        m["fillImage"] = t.fillImage->toStdString();
        m["fillImageTile"] = t.fillImageTile;
        m["fillImageContain"] = t.fillImageContain;
    }
    return m;
}

QStringList LiveTextBuild::previewLines(const LiveText& t, const QString& draft)
{
    if (t.imageBox)
        return {kBlankLine};
    const bool draftBlank = liveTextBlank(draft);
    // all_of is true for an empty list, so a table text with no items also gets the blank line.
    if (t.tableId && draftBlank && std::all_of(t.items.begin(), t.items.end(), liveTextBlank))
        return {kBlankLine};
    // A draft with visible text stands in for all items as a single trimmed line; stored items
    // below keep their own surrounding spaces.
    if (!draftBlank)
        return {draft.trimmed()};
    QStringList lines;
    for (const QString& item : t.items)
        if (!liveTextBlank(item))
            lines << item;
    // May be empty, when a text outside a table has only blank items; build then makes no
    // signatures.
    return lines;
}

double LiveTextBuild::autoFontPx(const LiveText& t, const QStringList& lines, double boxHeightPx, int outH,
                                 const QString& fontFile)
{
    QString sample;
    for (const QString& line : lines) {
        if (!liveTextBlank(line)) {
            sample = liveTextHead(line, 3);
            break;
        }
    }
    if (sample.isEmpty())
        sample = QStringLiteral("Ag");
    // Line height is taken as proportional to font size, so one measurement at 100 is enough: a
    // height of 150 in a box 120 pixels high gives 120 x 100 / 150 = 80.
    const double height = pangoLineHeight(fontFile, liveTextFirstFamily(t.fontFamily), sample, 100);
    if (height > 0)
        return tolerantClamp(boxHeightPx * 100 / height, 8.0, double(outH));
    // With no usable measurement the size comes from the stored fraction instead, under a fixed
    // cap of 500 rather than the output height.
    return tolerantClamp(t.sizeFrac * outH, 8.0, 500.0);
}

QString LiveTextBuild::sigNumber(double value)
{
    // to_chars writes the shortest text that reads back as the same double, whatever the locale,
    // so a signature changes exactly when the number does.
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    if (ec != std::errc())
        return QStringLiteral("0");
    return QString::fromLatin1(buf, int(end - buf));
}

QString LiveTextBuild::fontFile(const LiveFontSource& source)
{
    if (source.path.startsWith(QLatin1String("file:")))
        return source.path.mid(5);
    if (source.path.startsWith(QLatin1String("asset:")))
        return AppAssets::path(source.path.mid(6));
    // Any other prefix, or none, gives an empty path.
    return {};
}

std::optional<double> LiveTextBuild::build(LiveText& t, const LiveFontSource& font, int outW, int outH,
                                           const QString& draft)
{
    const double boxW = tolerantClamp(t.boxW * outW, 20.0, 3.0 * outW);
    const double boxH = tolerantClamp(t.boxH * outH, 12.0, 3.0 * outH);
    const QStringList lines = previewLines(t, draft);
    std::optional<double> fitted;
    // Testing outH here also protects the division by it below.
    if (!t.multiline && t.autoSize && outH > 0) {
        const double px = autoFontPx(t, lines, boxH, outH, fontFile(font));
        // Fitting overwrites the stored fraction, and fontSize below is read from it, so this must
        // come first. The returned size is the one before this clamp: px = 1000 at outH = 1000
        // returns 1000 but stores 0.95, giving a fontSize of 950.
        t.sizeFrac = tolerantClamp(px / outH, 0.01, 0.95);
        fitted = px;
    }
    const double fontSize = tolerantClamp(t.sizeFrac * outH, 8.0, double(outH));
    // Style and signature share these whole pixels, so a box change that rounds away alters
    // neither.
    const long w = std::lround(boxW);
    const long h = std::lround(boxH);

    // Apart from the fill keys, a field added to this style must also be added to `part` below, or
    // a change to it would leave the signatures the same.
    Json style = Json::object();
    style["fontPath"] = font.path.toStdString();
    style["fakeBold"] = !font.bold;
    style["fontSize"] = fontSize;
    style["color"] = t.color;
    style["align"] = t.align;
    style["multiline"] = t.multiline;
    style["w"] = w;
    style["h"] = h;
    style["lineHeight"] = t.lineHeight;
    style["strokeEnabled"] = t.strokeEnabled;
    style["strokeColor"] = t.strokeColor;
    style["strokeWidth"] = t.strokeWidth;
    style["shadowEnabled"] = t.shadowEnabled;
    style["shadowColor"] = t.shadowColor;
    style["shadowBlur"] = t.shadowBlur;
    style["shadowDx"] = t.shadowDx;
    style["shadowDy"] = t.shadowDy;
    style["plateEnabled"] = t.plateEnabled;
    style["plateColor"] = t.plateColor;
    style["plateRadius"] = t.plateRadius;
    const Json fill = fillStyle(t);
    QStringList fillValues;
    // One loop feeds both sides, so a new key in fillStyle reaches the signature by itself; only
    // values are joined, in the object's iteration order.
    for (const auto& [key, value] : fill.items()) {
        style[key] = value;
        fillValues << liveTextSigValue(value);
    }

    // lineHeight comes before the box here, after it in the style map.
    const QStringList part{font.path,
                           font.bold ? QStringLiteral("true") : QStringLiteral("false"),
                           sigNumber(fontSize),
                           QString::number(t.color),
                           QString::number(t.align),
                           t.multiline ? QStringLiteral("true") : QStringLiteral("false"),
                           sigNumber(t.lineHeight),
                           QString::number(w),
                           QString::number(h),
                           liveTextSigValue(style["strokeEnabled"]),
                           QString::number(t.strokeColor),
                           sigNumber(t.strokeWidth),
                           liveTextSigValue(style["shadowEnabled"]),
                           QString::number(t.shadowColor),
                           sigNumber(t.shadowBlur),
                           sigNumber(t.shadowDx),
                           sigNumber(t.shadowDy),
                           liveTextSigValue(style["plateEnabled"]),
                           QString::number(t.plateColor),
                           sigNumber(t.plateRadius),
                           fillValues.join(QLatin1Char(','))};
    const QString stylePart = part.join(QLatin1Char('|'));
    QStringList sigs;
    // Lines and signatures match by index, and two lines with equal text get equal signatures.
    for (const QString& line : lines)
        sigs << line + QLatin1Char('|') + stylePart;
    t.engineLines = lines;
    t.engineLineSignatures = sigs;
    // Moved last, because the signature list above still reads its flags from `style`.
    t.engineStyle = std::move(style);
    return fitted;
}

std::vector<LiveText> LiveTextBuild::lockedTextsFrom(const Json& texts)
{
    std::vector<LiveText> out;
    if (!texts.is_array())
        return out;
    // The suffix is the number of texts accepted so far, so skipped entries use none up; call it
    // before the push.
    auto nextId = [&out] {
        return QStringLiteral("tpl_%1_%2").arg(LiveIds::nextMicros()).arg(out.size());
    };
    // A value of the wrong type, null included, gives the default just as a missing key does.
    auto text = [](const Json& m, const char* key, const QString& def) {
        const auto it = m.find(key);
        return it != m.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : def;
    };
    auto number = [](const Json& m, const char* key, double def) {
        const auto it = m.find(key);
        return it != m.end() && it->is_number() ? it->get<double>() : def;
    };
    for (const Json& entry : texts) {
        if (!entry.is_object())
            continue;
        // A complete record is taken as read except for its id, and none of the short fields or
        // defaults below apply, even when reading it fails.
        if (const auto full = entry.find("full"); full != entry.end() && full->is_object()) {
            try {
                LiveText t = LiveText::fromJson(*full);
                t.id = nextId();
                out.push_back(std::move(t));
            } catch (const JsonReadError&) {
                // A record that does not read is left out like any other non-map entry.
            }
            continue;
        }
        QStringList items;
        if (const auto list = entry.find("items"); list != entry.end() && list->is_array()) {
            // Non-string items are kept as their JSON text, so the number 5 becomes "5".
            for (const Json& e : *list)
                items << (e.is_string() ? QString::fromStdString(e.get<std::string>()) : QString::fromStdString(e.dump()));
        }
        const bool multiline = text(entry, "textType", {}) == QLatin1String("multiline");
        LiveText t(nextId(), items, multiline ? QStringLiteral("zoomin") : QStringLiteral("slideleft"));
        t.fontFamily = text(entry, "fontFamily", QStringLiteral("Poppins"));
        t.sizeFrac = number(entry, "sizeFrac", 0.06);
        t.color = ColorParser::parse(text(entry, "textColor", QStringLiteral("#FFFFFF"))).argb();
        const QString align = text(entry, "textAlign", QStringLiteral("center"));
        // Anything but "left" or "right" is centred.
        t.align = align == QLatin1String("left") ? 0 : align == QLatin1String("right") ? 2 : 1;
        t.multiline = multiline;
        t.x = number(entry, "x", 0.1);
        t.y = number(entry, "y", 0.1);
        t.boxW = number(entry, "boxW", 0.6);
        t.boxH = number(entry, "boxH", 0.16);
        // Clamped while still a double, since converting one outside int's range is undefined;
        // 2.0e9 fits below 2147483647.
        t.inTimeMs = int(tolerantClamp(number(entry, "inTimeMs", 0), -2.0e9, 2.0e9));
        const double stayMs = number(entry, "stayMs", 0);
        // A missing, zero or negative stay becomes 3 seconds; 4000 ms becomes 4.
        t.staySec = stayMs < 1 ? 3 : stayMs / 1000;
        t.locked = true;
        out.push_back(std::move(t));
    }
    return out;
}
