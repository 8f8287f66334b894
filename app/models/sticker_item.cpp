/*
 * Converts a sticker to and from JSON, and works out its height in the live scene. The reader
 * fills each missing key with a default, and the writer uses this to leave out settings that have
 * no effect at the moment. A round trip can therefore reset such settings, and copyWith(), which
 * is built on one, does the same.
 */
#include "app/models/sticker_item.h"

using namespace jsonread;

// The defaults repeat the member initialisers in the header, so an empty map gives the same
// styling as a new StickerItem. Change both together, or stickers read from a file will differ
// from newly made ones.
StickerItem StickerItem::fromJson(const Json& map)
{
    requireMap(map, "sticker");
    StickerItem s;
    s.id = string(map, "id");
    s.text = string(map, "text");
    // Stored as it comes, without a check against the known kinds; the same goes for the
    // alignment, display mode and animation names.
    s.type = string(map, "type", QStringLiteral("text"));
    s.imagePath = optString(map, "imagePath");
    s.fontFamily = string(map, "fontFamily", QStringLiteral("Roboto"));
    s.fontSize = real(map, "fontSize", 48.0);
    s.textColor = colour(map, "textColor", 0xFFFFFFFFu);
    s.isBold = flag(map, "isBold", true);
    s.isItalic = flag(map, "isItalic", false);
    s.textAlign = string(map, "textAlign", QStringLiteral("center"));
    s.outlineEnabled = flag(map, "outlineEnabled", false);
    s.outlineColor = colour(map, "outlineColor", 0xFF000000u);
    s.outlineWidth = real(map, "outlineWidth", 2.0);
    s.shadowEnabled = flag(map, "shadowEnabled", false);
    s.shadowColor = colour(map, "shadowColor", 0x80000000u);
    s.shadowOffsetX = real(map, "shadowOffsetX", 2.0);
    s.shadowOffsetY = real(map, "shadowOffsetY", 2.0);
    s.shadowBlur = real(map, "shadowBlur", 4.0);
    s.gradientEnabled = flag(map, "gradientEnabled", false);
    s.gradientTopColor = colour(map, "gradientTopColor", 0xFFFFEB3Bu);
    s.gradientBottomColor = colour(map, "gradientBottomColor", 0xFFF44336u);
    s.is3D = flag(map, "is3D", false);
    s.threeDColor = colour(map, "threeDColor", 0xFF333333u);
    s.threeDDepth = real(map, "threeDDepth", 4.0);
    s.bgEnabled = flag(map, "bgEnabled", false);
    s.bgColor = colour(map, "bgColor", 0x80000000u);
    s.bgPadding = real(map, "bgPadding", 8.0);
    s.bgRadius = real(map, "bgRadius", 4.0);
    s.letterSpacing = real(map, "letterSpacing", 0.0);
    s.posX = real(map, "posX", 0.5);
    s.posY = real(map, "posY", 0.5);
    s.scale = real(map, "scale", 0.2);
    s.displayMode = string(map, "displayMode", QStringLiteral("default"));
    s.inDelay = real(map, "inDelay", 0.0);
    s.stayTime = real(map, "stayTime", 3.0);
    s.repeatTime = real(map, "repeatTime", 5.0);
    s.inAnimation = string(map, "inAnimation", QStringLiteral("none"));
    s.outAnimation = string(map, "outAnimation", QStringLiteral("none"));
    s.inAnimDuration = real(map, "inAnimDuration", 0.5);
    s.outAnimDuration = real(map, "outAnimDuration", 0.5);
    s.stickerCanvasW = int32(map, "stickerCanvasW", 500);
    s.stickerCanvasH = int32(map, "stickerCanvasH", 500);
    s.canvasBgColor = colour(map, "canvasBgColor", 0);
    s.canvasBgGradient = flag(map, "canvasBgGradient", false);
    s.canvasBgColor2 = colour(map, "canvasBgColor2", 0xFF000000u);
    s.canvasBgGradientDir = string(map, "canvasBgGradientDir", QStringLiteral("vertical"));
    s.pngPath = optString(map, "pngPath");
    return s;
}

// Outline, shadow, gradient and 3D values are written even while switched off, so they survive a
// save. The background, timing, animation and canvas gradient values below are conditional.
Json StickerItem::toJson() const
{
    Json m = Json::object();
    m["id"] = ss(id);
    m["text"] = ss(text);
    m["type"] = ss(type);
    if (imagePath)
        m["imagePath"] = ss(*imagePath);
    m["fontFamily"] = ss(fontFamily);
    m["fontSize"] = fontSize;
    m["textColor"] = textColor;
    m["isBold"] = isBold;
    m["isItalic"] = isItalic;
    m["textAlign"] = ss(textAlign);
    m["outlineEnabled"] = outlineEnabled;
    m["outlineColor"] = outlineColor;
    m["outlineWidth"] = outlineWidth;
    m["shadowEnabled"] = shadowEnabled;
    m["shadowColor"] = shadowColor;
    m["shadowOffsetX"] = shadowOffsetX;
    m["shadowOffsetY"] = shadowOffsetY;
    m["shadowBlur"] = shadowBlur;
    m["gradientEnabled"] = gradientEnabled;
    m["gradientTopColor"] = gradientTopColor;
    m["gradientBottomColor"] = gradientBottomColor;
    m["is3D"] = is3D;
    m["threeDColor"] = threeDColor;
    m["threeDDepth"] = threeDDepth;
    // A background that is switched off loses its colour, padding and radius: a padding of 12
    // comes back as 8.
    if (bgEnabled) {
        m["bgEnabled"] = true;
        m["bgColor"] = bgColor;
        m["bgPadding"] = bgPadding;
        m["bgRadius"] = bgRadius;
    }
    if (letterSpacing != 0)
        m["letterSpacing"] = letterSpacing;
    m["posX"] = posX;
    m["posY"] = posY;
    m["scale"] = scale;
    m["displayMode"] = ss(displayMode);
    // The test is against "default" rather than for "once" or "loop", so an unknown mode keeps its
    // delay and stay time too.
    if (displayMode != QLatin1String("default")) {
        m["inDelay"] = inDelay;
        m["stayTime"] = stayTime;
    }
    // Only a looping sticker keeps its repeat time; one shown once with a value of 8 reads back
    // with 5.
    if (displayMode == QLatin1String("loop"))
        m["repeatTime"] = repeatTime;
    // A duration is stored only with its animation, so 0.8 seconds beside "none" returns to 0.5.
    const bool inAnim = inAnimation != QLatin1String("none");
    const bool outAnim = outAnimation != QLatin1String("none");
    if (inAnim)
        m["inAnimation"] = ss(inAnimation);
    if (outAnim)
        m["outAnimation"] = ss(outAnimation);
    if (inAnim)
        m["inAnimDuration"] = inAnimDuration;
    if (outAnim)
        m["outAnimDuration"] = outAnimDuration;
    m["stickerCanvasW"] = stickerCanvasW;
    m["stickerCanvasH"] = stickerCanvasH;
    m["canvasBgColor"] = canvasBgColor;
    // The first canvas colour is always stored, while the second colour and the direction depend
    // on the gradient being on.
    if (canvasBgGradient) {
        m["canvasBgGradient"] = true;
        m["canvasBgColor2"] = canvasBgColor2;
        m["canvasBgGradientDir"] = ss(canvasBgGradientDir);
    }
    if (pngPath)
        m["pngPath"] = ss(*pngPath);
    return m;
}

// Unlike a plain C++ copy, the result may compare unequal to this sticker, because the conditional
// values of toJson() are reset. Use ordinary copying where those must be kept.
StickerItem StickerItem::copyWith() const
{
    return fromJson(toJson());
}

double StickerItem::liveHeightFor(double width) const
{
    // A canvas width of zero or less would give a division by zero or a negative height, so the
    // sticker is treated as square.
    if (stickerCanvasW < 1)
        return width;
    // The product is formed first and in floating point. For a width of 200 and a canvas of 500 by
    // 250 this gives 100, whereas dividing the two integers first would give 0.
    return width * stickerCanvasH / stickerCanvasW;
}
