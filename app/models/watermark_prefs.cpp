#include "app/models/watermark_prefs.h"

#include "app/models/json_read.h"

WatermarkPrefs WatermarkPrefs::fromJson(const Json& map)
{
    using namespace jsonread;
    requireMap(map, "watermark prefs");
    WatermarkPrefs p;
    p.pngPath = optString(map, "pngPath");
    p.imagePath = optString(map, "imagePath");
    p.posX = real(map, "posX", p.posX);
    p.posY = real(map, "posY", p.posY);
    p.scale = real(map, "scale", p.scale);
    p.opacity = real(map, "opacity", p.opacity);
    p.behavior = strictInt32(map, "behavior", p.behavior);
    p.scrollSpeed = real(map, "scrollSpeed", p.scrollSpeed);
    p.type = strictInt32(map, "type", p.type);
    p.text = string(map, "text", p.text);
    p.textStyle = strictInt32(map, "textStyle", p.textStyle);
    p.textColor = std::uint32_t(strictInteger(map, "textColor", p.textColor));
    p.bgColor = std::uint32_t(strictInteger(map, "bgColor", p.bgColor));
    p.fontSize = real(map, "fontSize", p.fontSize);
    p.textMultiline = flag(map, "textMultiline", p.textMultiline);
    p.photoLayout = strictInt32(map, "photoLayout", p.photoLayout);
    p.imageScale = real(map, "imageScale", p.imageScale);
    return p;
}

Json WatermarkPrefs::toJson() const
{
    Json j = Json::object();
    if (pngPath)
        j["pngPath"] = pngPath->toStdString();
    if (imagePath)
        j["imagePath"] = imagePath->toStdString();
    j["posX"] = posX;
    j["posY"] = posY;
    j["scale"] = scale;
    j["opacity"] = opacity;
    j["behavior"] = behavior;
    j["scrollSpeed"] = scrollSpeed;
    j["type"] = type;
    j["text"] = text.toStdString();
    j["textStyle"] = textStyle;
    j["textColor"] = std::int64_t(textColor);
    j["bgColor"] = std::int64_t(bgColor);
    j["fontSize"] = fontSize;
    j["textMultiline"] = textMultiline;
    j["photoLayout"] = photoLayout;
    j["imageScale"] = imageScale;
    return j;
}

WatermarkPrefs WatermarkPrefs::copyWith(std::optional<QString> image, std::optional<QString> png) const
{
    WatermarkPrefs p = *this;
    p.imagePath = std::move(image);
    p.pngPath = std::move(png);
    return p;
}
