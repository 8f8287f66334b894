#include "app/screens/live_studio/graphics/live_ticker_settings.h"

#include "app/services/text_renderer.h"

#include <QFileInfo>

#include <cmath>

using engine::EncodableMap;
using engine::EncodableValue;

namespace {
namespace live_ticker_parts {

double number(const Json& map, const char* key, double def)
{
    const auto it = map.find(key);
    return it != map.end() && it->is_number() ? it->get<double>() : def;
}

std::int64_t integer(const Json& map, const char* key, std::int64_t def)
{
    const auto it = map.find(key);
    if (it == map.end() || !it->is_number())
        return def;
    return it->is_number_float() ? std::int64_t(std::llround(it->get<double>())) : it->get<std::int64_t>();
}

bool boolean(const Json& map, const char* key, bool def)
{
    const auto it = map.find(key);
    return it != map.end() && it->is_boolean() ? it->get<bool>() : def;
}

std::optional<QString> text(const Json& map, const char* key)
{
    const auto it = map.find(key);
    if (it == map.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

QString textOr(const Json& map, const char* key, const QString& def)
{
    return text(map, key).value_or(def);
}

bool existingFile(const std::optional<QString>& path)
{
    return path && !path->isEmpty() && QFileInfo(*path).isFile();
}

} // namespace live_ticker_parts
} // namespace

namespace ltp = live_ticker_parts;

LiveTickerFields LiveTickerFields::fromMap(const Json& map, double* posY)
{
    const Json& m = map.is_object() ? map : Json::object();
    LiveTickerFields f;
    f.text = ltp::text(m, "text");
    f.fontSize = ltp::number(m, "fontSize", kDefaultFontSize);
    f.font = ltp::textOr(m, "font", f.font);
    f.color = ltp::integer(m, "color", kDefaultColor);
    f.bg = ltp::integer(m, "bg", kDefaultBg);
    f.height = ltp::number(m, "height", kDefaultHeight);
    const auto per = m.find("perScene");
    f.perScene = per != m.end() && per->is_boolean() && per->get<bool>();
    f.speed = ltp::number(m, "speed", kDefaultSpeed);
    f.gapL = ltp::number(m, "gapL", 0);
    f.gapR = ltp::number(m, "gapR", 0);
    f.bold = ltp::boolean(m, "bold", true);
    f.italic = ltp::boolean(m, "italic", false);
    f.dir = ltp::textOr(m, "dir", f.dir);
    f.img = ltp::text(m, "img");
    if (!ltp::existingFile(f.img))
        f.img.reset();
    f.imgPos = ltp::textOr(m, "imgPos", f.imgPos);
    f.visible = ltp::boolean(m, "visible", true);
    if (posY)
        *posY = tickerPosY(m);
    return f;
}

Json LiveTickerFields::toMap(double globalPosY) const
{
    Json m = Json::object();
    m["text"] = text ? Json(text->toStdString()) : Json();
    m["fontSize"] = double(fontSize);
    m["font"] = font.toStdString();
    m["color"] = color;
    m["bg"] = bg;
    m["height"] = double(height);
    m["posY"] = double(globalPosY);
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
    Json parsed = Json::parse(text->toStdString(), nullptr, false);
    return parsed.is_object() ? parsed : Json::object();
}

bool tickerMovesRight(const QString& dir, const QString& text)
{
    if (dir == QLatin1String("ltr"))
        return true;
    if (dir == QLatin1String("rtl"))
        return false;
    return TextRenderer::containsRtl(text);
}

double tickerHeight(const Json& map)
{
    return map.is_object() ? ltp::number(map, "height", LiveTickerFields::kDefaultHeight)
                           : LiveTickerFields::kDefaultHeight;
}

double tickerPosY(const Json& map)
{
    return map.is_object() ? ltp::number(map, "posY", 0) : 0;
}

double tickerMaxPosY(int outH, double barH)
{
    const double room = double(outH) - barH;
    return room > 1 ? room : 1;
}

int roundAway(double value)
{
    return int(std::lround(value));
}

QString tickerTrimmedText(const Json& map)
{
    return map.is_object() ? ltp::text(map, "text").value_or(QString()).trimmed() : QString();
}

QString tickerFirstFamily(const Json& map)
{
    const QString font = map.is_object() ? ltp::textOr(map, "font", QStringLiteral("Poppins")) : QStringLiteral("Poppins");
    return font.section(QLatin1Char(','), 0, 0).trimmed();
}

TickerMessage tickerMessage(const Json& map, double posY, const LiveFontSource& source)
{
    TickerMessage msg;
    const QString trimmed = tickerTrimmedText(map);
    if (trimmed.isEmpty())
        return msg;
    const LiveTickerFields f = LiveTickerFields::fromMap(map);
    msg.text = trimmed;
    msg.style[EncodableValue("fontPath")] = EncodableValue(source.path.toStdString());
    msg.style[EncodableValue("fakeBold")] = EncodableValue(f.bold && !source.bold);
    msg.style[EncodableValue("italic")] = EncodableValue(f.italic);
    msg.style[EncodableValue("fontSize")] = EncodableValue(f.fontSize);
    msg.style[EncodableValue("color")] = EncodableValue(f.color);
    msg.style[EncodableValue("stripHeight")] = EncodableValue(f.height);
    // The stored path, sent only while its file is there (fromMap has dropped it if not).
    msg.style[EncodableValue("imagePath")] = EncodableValue(f.img.value_or(QString()).toStdString());
    msg.style[EncodableValue("imagePosition")] = EncodableValue(f.imgPos.toStdString());
    msg.bgColor = f.bg;
    msg.barH = roundAway(f.height);
    msg.posY = roundAway(posY);
    msg.speed = f.speed;
    msg.movesRight = tickerMovesRight(f.dir, trimmed);
    msg.gapL = roundAway(f.gapL);
    msg.gapR = roundAway(f.gapR);
    return msg;
}
