/*
 * Turns a ticker's stored JSON into typed fields and back, and builds the engine message from it.
 * fromMap() fills in defaults, so tickerMessage() can use each field without checking it again.
 * The position is not one of the fields: it is read by tickerPosY() and handed separately to
 * toMap() and tickerMessage(). The functions keep no state between calls, but reading a map also
 * looks on disk for the picture.
 */
#include "app/screens/live_studio/graphics/live_ticker_settings.h"

#include "app/screens/live_studio/graphics/live_setting_read.h"
#include "app/services/text_renderer.h"
#include "app/utils/json_reader.h"

#include <QFileInfo>

#include <cmath>

using engine::EncodableMap;
using engine::EncodableValue;

namespace {
namespace live_ticker_parts {

bool existingFile(const std::optional<QString>& path)
{
    // isFile() also turns down a path that leads to a directory.
    return path && !path->isEmpty() && QFileInfo(*path).isFile();
}

} // namespace live_ticker_parts
} // namespace

namespace ltp = live_ticker_parts;

LiveTickerFields LiveTickerFields::fromMap(const Json& map, double* posY)
{
    namespace rd = livesetting;
    LiveTickerFields f;
    f.text = rd::text(map, "text");
    f.fontSize = rd::number(map, "fontSize", kDefaultFontSize);
    f.font = rd::text(map, "font").value_or(f.font);
    f.color = rd::integer(map, "color").value_or(kDefaultColor);
    f.bg = rd::integer(map, "bg").value_or(kDefaultBg);
    f.height = rd::number(map, "height", kDefaultHeight);
    f.perScene = rd::exactlyTrue(map, "perScene");
    f.speed = rd::number(map, "speed", kDefaultSpeed);
    f.gapL = rd::number(map, "gapL", 0);
    f.gapR = rd::number(map, "gapR", 0);
    f.bold = rd::flag(map, "bold", true);
    f.italic = rd::flag(map, "italic", false);
    f.dir = rd::text(map, "dir").value_or(f.dir);
    f.img = rd::text(map, "img");
    // After this, a set img means the file was there when the map was read. Writing the fields
    // back with toMap() then stores null for a missing picture.
    if (!ltp::existingFile(f.img))
        f.img.reset();
    f.imgPos = rd::text(map, "imgPos").value_or(f.imgPos);
    f.visible = rd::flag(map, "visible", true);
    if (posY)
        *posY = tickerPosY(map);
    return f;
}

Json LiveTickerFields::toMap(double globalPosY) const
{
    Json m = Json::object();
    // A text that was never set is written as null, which keeps it apart from an empty one.
    m["text"] = text ? Json(text->toStdString()) : Json();
    m["fontSize"] = double(fontSize);
    m["font"] = font.toStdString();
    m["color"] = color;
    m["bg"] = bg;
    m["height"] = double(height);
    m["posY"] = double(globalPosY);
    // Written only when true; an absent key reads back as false.
    if (perScene)
        m["perScene"] = true;
    m["speed"] = double(speed);
    m["gapL"] = double(gapL);
    m["gapR"] = double(gapR);
    m["bold"] = bold;
    m["italic"] = italic;
    m["dir"] = dir.toStdString();
    m["img"] = img ? Json(img->toStdString()) : Json();
    m["imgPos"] = imgPos.toStdString();
    m["visible"] = visible;
    return m;
}

Json decodeTickerText(const std::optional<QString>& text)
{
    if (!text || text->isEmpty())
        return Json::object();
    // Text that fails to parse becomes a null value here, which the object check below turns into
    // an empty map.
    Json parsed = readJson(text->toStdString(), kJsonMessageCap).value_or(Json());
    return parsed.is_object() ? parsed : Json::object();
}

bool tickerMovesRight(const QString& dir, const QString& text)
{
    if (dir == QLatin1String("ltr"))
        return true;
    if (dir == QLatin1String("rtl"))
        return false;
    // Reached for "auto" and for any unknown direction, so the text itself decides.
    return TextRenderer::containsRtl(text);
}

double tickerHeight(const Json& map)
{
    return livesetting::number(map, "height", LiveTickerFields::kDefaultHeight);
}

double tickerPosY(const Json& map)
{
    return livesetting::number(map, "posY", 0);
}

double tickerMaxPosY(int outH, double barH)
{
    // An output 1080 high with a bar of 48 gives 1032. With 40 and 48 the room is -8 and the
    // result is 1, so the limit never falls to zero or below.
    const double room = double(outH) - barH;
    return room > 1 ? room : 1;
}

int roundAway(double value)
{
    // 2.5 becomes 3 and -2.5 becomes -3.
    return int(std::lround(value));
}

QString tickerTrimmedText(const Json& map)
{
    return livesetting::text(map, "text").value_or(QString()).trimmed();
}

QString tickerFirstFamily(const Json& map)
{
    const QString font = livesetting::text(map, "font").value_or(QStringLiteral("Poppins"));
    // "Poppins, Arial" gives "Poppins"; a name without a comma is returned whole.
    return font.section(QLatin1Char(','), 0, 0).trimmed();
}

TickerMessage tickerMessage(const Json& map, double posY, const LiveFontSource& source)
{
    TickerMessage msg;
    const QString trimmed = tickerTrimmedText(map);
    // The message returned here has no text, which is how a removal is told from an update.
    if (trimmed.isEmpty())
        return msg;
    const LiveTickerFields f = LiveTickerFields::fromMap(map);
    msg.text = trimmed;
    msg.style[EncodableValue("fontPath")] = EncodableValue(source.path.toStdString());
    // Bold is imitated only when it is wanted and the font file is not bold already, otherwise it
    // would be applied twice.
    msg.style[EncodableValue("fakeBold")] = EncodableValue(f.bold && !source.bold);
    msg.style[EncodableValue("italic")] = EncodableValue(f.italic);
    msg.style[EncodableValue("fontSize")] = EncodableValue(f.fontSize);
    msg.style[EncodableValue("color")] = EncodableValue(f.color);
    msg.style[EncodableValue("stripHeight")] = EncodableValue(f.height);
    // The stored path, sent only while its file is there (fromMap has dropped it if not).
    msg.style[EncodableValue("imagePath")] = EncodableValue(f.img.value_or(QString()).toStdString());
    msg.style[EncodableValue("imagePosition")] = EncodableValue(f.imgPos.toStdString());
    msg.bgColor = f.bg;
    // The bar height is rounded while stripHeight keeps the fraction: 47.5 is sent as 48 here and
    // as 47.5 in the style.
    msg.barH = roundAway(f.height);
    msg.posY = roundAway(posY);
    msg.speed = f.speed;
    // Judged on the same trimmed text that is sent.
    msg.movesRight = tickerMovesRight(f.dir, trimmed);
    msg.gapL = roundAway(f.gapL);
    msg.gapR = roundAway(f.gapR);
    return msg;
}
