/*
 * Converts one styled text line to a JSON object and back. Reading checks that the value is an
 * object, fills a default item key by key and gives missing keys a fallback; writing puts out the
 * same keys and leaves out an absent pngBase64. The main colour travels as text through colorToHex
 * and colorFromHex, while the stroke and shadow colours are written as plain numbers.
 */
#include "app/models/text_data_item.h"

using namespace jsonread;

QString TextDataItem::colorToHex(std::uint32_t argb)
{
    // The number conversion drops leading zeros, so 0x00FF0000 comes out as "FF0000"; the padding
    // restores the alpha digits and gives "#00FF0000".
    return QLatin1Char('#') + QString::number(argb, 16).toUpper().rightJustified(8, QLatin1Char('0'));
}

std::uint32_t TextDataItem::colorFromHex(const std::optional<QString>& text)
{
    if (!text || text->size() < 2)
        return 0xFFFFFFFFu;
    const QString digits = text->mid(1);
    // Sixteen digits fill the 64 bits of v exactly, so no digit is shifted out in the loop below.
    if (digits.size() > 16)
        throw JsonReadError("color", "colour text has too many digits");
    std::uint64_t v = 0;
    for (QChar c : digits) {
        const ushort u = c.unicode();
        int d = -1;
        if (u >= '0' && u <= '9')
            d = u - '0';
        else if (u >= 'a' && u <= 'f')
            d = u - 'a' + 10;
        else if (u >= 'A' && u <= 'F')
            d = u - 'A' + 10;
        if (d < 0)
            throw JsonReadError("color", "colour text is not hexadecimal");
        v = (v << 4) | static_cast<std::uint64_t>(d);
    }
    // A text with more than eight digits keeps its last eight: "#AABBCCDDEE" gives 0xBBCCDDEE.
    return static_cast<std::uint32_t>(v & 0xFFFFFFFFu);
}

TextDataItem TextDataItem::fromJson(const Json& map)
{
    requireMap(map, "textItem");
    TextDataItem t;
    t.text = string(map, "text");
    t.fontFamily = string(map, "fontFamily", QStringLiteral("Poppins"));
    t.fontSize = real(map, "fontSize", 40.0);
    t.color = colorFromHex(optString(map, "color"));
    t.animation = string(map, "animation", QStringLiteral("slideleft"));
    t.duration = strictInt32(map, "duration", 3000);
    t.isBold = flag(map, "isBold", true);
    t.isItalic = flag(map, "isItalic", false);
    // isBold must be read before this line, because it picks the default: a line with isBold false
    // and no fontWeight gets 400, not the member's initial 700.
    t.fontWeight = strictInt32(map, "fontWeight", t.isBold ? 700 : 400);
    t.textAlign = string(map, "textAlign", QStringLiteral("center"));
    t.lineHeight = real(map, "lineHeight", 1.0);
    t.strokeEnabled = flag(map, "strokeEnabled", false);
    t.strokeColor = colour(map, "strokeColor", 0xFF000000u);
    t.strokeWidth = real(map, "strokeWidth", 2.0);
    t.shadowEnabled = flag(map, "shadowEnabled", false);
    t.shadowColor = colour(map, "shadowColor", 0x80000000u);
    t.shadowBlur = real(map, "shadowBlur", 4.0);
    t.shadowDx = real(map, "shadowDx", 2.0);
    t.shadowDy = real(map, "shadowDy", 2.0);
    t.pngBase64 = optString(map, "pngBase64");
    return t;
}

Json TextDataItem::toJson() const
{
    Json m = Json::object();
    m["text"] = ss(text);
    m["fontFamily"] = ss(fontFamily);
    m["fontSize"] = fontSize;
    m["color"] = ss(colorToHex(color));
    m["animation"] = ss(animation);
    m["duration"] = duration;
    m["isBold"] = isBold;
    m["isItalic"] = isItalic;
    m["fontWeight"] = fontWeight;
    m["textAlign"] = ss(textAlign);
    m["lineHeight"] = lineHeight;
    m["strokeEnabled"] = strokeEnabled;
    m["strokeColor"] = strokeColor;
    m["strokeWidth"] = strokeWidth;
    m["shadowEnabled"] = shadowEnabled;
    m["shadowColor"] = shadowColor;
    m["shadowBlur"] = shadowBlur;
    m["shadowDx"] = shadowDx;
    m["shadowDy"] = shadowDy;
    if (pngBase64)
        m["pngBase64"] = ss(*pngBase64);
    return m;
}
