/*
 * Carries an edited clip back to its media item and converts the item's watermark to and from a
 * JSON map. The kept parts become either a list of trims, a single range or nothing at all, and
 * the watermark goes through the same map routine that other callers can use directly. Effect and
 * watermark are touched only when the result marks them as edited.
 */
#include "app/models/clip_hand_back.h"

#include <cmath>

void ClipHandBack::applyToItem(VideoFileItem& item, const StudioData& result)
{
    const auto parts = result.effectiveSegments();
    // Both are cleared first, so at most one of them is set afterwards, and a clip kept whole ends
    // with neither.
    item.splitData.reset();
    item.trimSegments.reset();
    if (!result.fgIsImage && !parts.empty()) {
        bool contiguous = true;
        // A gap of up to 0.05 s between neighbours counts as none: parts 0 to 4 and 4.03 to 9 are
        // one run.
        for (size_t i = 1; i < parts.size(); ++i)
            contiguous = contiguous && parts[i].s - parts[i - 1].e <= 0.05;
        const double first = parts.front().s, last = parts.back().e;
        // A duration of 0.01 s or less is taken as unknown, and then only the start decides.
        const bool whole = first <= 0.05 && (result.fgDurationSec <= 0.01 || last >= result.fgDurationSec - 0.05);
        // Real gaps need each part listed. With a 10 s clip, 0 to 3 and 6 to 10 give two trims,
        // while 2 to 5 and 5 to 8 give the single range 2 to 8.
        if (!contiguous) {
            std::vector<VideoSplitData> trims;
            for (const StudioSegment& p : parts)
                trims.push_back(VideoSplitData{p.s, p.e});
            item.trimSegments = std::move(trims);
            item.durationMs = std::int64_t(std::llround(result.keptDurationSec() * 1000));
        } else if (!whole) {
            item.splitData = VideoSplitData{first, last};
        }
    }
    // The result is still read below, so it must not be the object held in this field.
    item.studioData.reset();
    if (result.effectEdited)
        item.trackingEffect = result.effect;
    if (result.wmEdited)
        applyWmMap(item, result.wm);
}

void ClipHandBack::applyWmMap(VideoFileItem& item, const std::optional<Json>& wm)
{
    // Gives nothing for an absent, non-text or empty value. It dereferences the map, so it may be
    // called only once the map is known to exist.
    const auto str = [&](const char* key) -> std::optional<QString> {
        const auto it = wm->find(key);
        if (it == wm->end() || !it->is_string() || it->get_ref<const std::string&>().empty())
            return std::nullopt;
        return QString::fromStdString(it->get<std::string>());
    };
    // The order of these tests matters: the first two stop an empty optional from reaching the
    // lambda.
    if (!wm || !wm->is_object() || !str("pngPath")) {
        item.watermarkPngPath.reset();
        item.watermarkImagePath.reset();
        item.watermarkText.clear();
        item.watermarkEffectiveW = 0;
        return;
    }
    // An absent or non-numeric key keeps the default, which for most fields is the item's present
    // value, so a partial map leaves those alone.
    const auto num = [&](const char* key, double def) {
        const auto it = wm->find(key);
        return it != wm->end() && it->is_number() ? it->get<double>() : def;
    };
    item.watermarkPngPath = str("pngPath");
    item.watermarkPosX = num("posX", item.watermarkPosX);
    item.watermarkPosY = num("posY", item.watermarkPosY);
    item.watermarkScale = num("scale", item.watermarkScale);
    item.watermarkOpacity = num("opacity", item.watermarkOpacity);
    item.watermarkBehavior = int(num("behavior", item.watermarkBehavior));
    item.watermarkScrollSpeed = num("scrollSpeed", item.watermarkScrollSpeed);
    item.watermarkType = int(num("type", item.watermarkType));
    // Unlike the numbers above, an absent text is cleared rather than kept.
    item.watermarkText = str("text").value_or(QString());
    item.watermarkTextStyle = int(num("textStyle", item.watermarkTextStyle));
    // The step through a signed 64-bit integer lets negative colours wrap: -16777216 becomes
    // 4278190080.
    item.watermarkTextColor = std::uint32_t(std::int64_t(num("textColor", item.watermarkTextColor)));
    item.watermarkBgColor = std::uint32_t(std::int64_t(num("bgColor", item.watermarkBgColor)));
    item.watermarkFontSize = num("fontSize", item.watermarkFontSize);
    const auto multi = wm->find("textMultiline");
    item.watermarkTextMultiline = multi != wm->end() && multi->is_boolean() && multi->get<bool>();
    item.watermarkPhotoLayout = int(num("photoLayout", item.watermarkPhotoLayout));
    item.watermarkImagePath = str("imagePath");
    item.watermarkEffectiveW = int(num("effectiveW", 0));
}

// Writes the keys that applyWmMap reads, so a key renamed here must be renamed there too.
std::optional<Json> ClipHandBack::wmMapFromItem(const VideoFileItem& item)
{
    if (!item.watermarkPngPath)
        return std::nullopt;
    // A missing path is written as JSON null, which reads back as no path.
    const auto orNull = [](const std::optional<QString>& s) { return s ? Json(s->toStdString()) : Json(nullptr); };
    Json j = Json::object();
    j["pngPath"] = orNull(item.watermarkPngPath);
    j["posX"] = item.watermarkPosX;
    j["posY"] = item.watermarkPosY;
    j["scale"] = item.watermarkScale;
    j["opacity"] = item.watermarkOpacity;
    j["behavior"] = item.watermarkBehavior;
    j["scrollSpeed"] = item.watermarkScrollSpeed;
    j["type"] = item.watermarkType;
    j["text"] = item.watermarkText.toStdString();
    j["textStyle"] = item.watermarkTextStyle;
    j["textColor"] = std::int64_t(item.watermarkTextColor);
    j["bgColor"] = std::int64_t(item.watermarkBgColor);
    j["fontSize"] = item.watermarkFontSize;
    j["textMultiline"] = item.watermarkTextMultiline;
    j["photoLayout"] = item.watermarkPhotoLayout;
    j["imagePath"] = orNull(item.watermarkImagePath);
    j["effectiveW"] = item.watermarkEffectiveW;
    return j;
}
