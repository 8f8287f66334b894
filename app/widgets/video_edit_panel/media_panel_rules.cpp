/*
 * Holds the decisions behind the media panel as free functions over the models, with no state of
 * their own. An edit makes a round trip: splitEditorComposite() turns an item into a composite for
 * the editor, and applySplitResult() writes the edited composite back, using judgeSegments() to
 * choose how the trim is stored and applyWatermarkMap() for the watermark. The remaining functions
 * answer separate questions about preview position, output size, fills and which files a project
 * names.
 */
#include "app/widgets/video_edit_panel/media_panel_rules.h"

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

#include "app/models/project_model.h"
#include "app/models/template_input.h"
#include "app/models/video_file_item.h"

namespace MediaPanelRules {

// Items of 4 s and 6 s with index 1 give 4 + 2 = 6; were the second one 1.5 s long, it would add
// 1.4. A negative index gives 0, and an index past the end gives the sum of all lengths.
double clipStartSec(const std::vector<VideoFileItem>& items, int index)
{
    double start = 0;
    for (int i = 0; i < index && i < int(items.size()); ++i)
        start += items[size_t(i)].effectiveDurationSec();
    if (index >= 0 && index < int(items.size())) {
        const double d = items[size_t(index)].effectiveDurationSec();
        if (d > 0)
            start += std::clamp(d - 0.1, 0.0, 2.0);
    }
    return start;
}

SegmentVerdict judgeSegments(const std::vector<StudioSegment>& kept, double fgDurationSec)
{
    SegmentVerdict v;
    // No ranges means nothing was cut, so the verdict is the whole clip with contiguous left true.
    if (kept.empty()) {
        v.wholeClip = true;
        v.last = fgDurationSec;
        return v;
    }
    for (size_t i = 1; i < kept.size(); ++i)
        if (std::abs(kept[i].s - kept[i - 1].e) > 0.05)
            v.contiguous = false;
    v.first = kept.front().s;
    v.last = kept.back().e;
    // With a length of 0.01 s or less there is no end to compare with, so the start alone decides.
    // Ranges 0-3 and 3.04-10 of a 10 s clip count as the whole clip.
    v.wholeClip = v.first <= 0.05 && (fgDurationSec <= 0.01 || v.last >= fgDurationSec - 0.05);
    return v;
}

namespace {

// An item without a crop writes zeros, which applySplitResult() reads back as "no crop" because it
// tests for a width or height below 1.
void takeItemCrop(StudioData& s, const VideoFileItem& item)
{
    s.fgCropX = item.cropData ? item.cropData->x : 0;
    s.fgCropY = item.cropData ? item.cropData->y : 0;
    s.fgCropW = item.cropData ? item.cropData->width : 0;
    s.fgCropH = item.cropData ? item.cropData->height : 0;
    s.fgCropRaw = item.cropIsRawSpace;
    s.fgScaleMode = cropModeName(item.cropMode);
}

// Inverse of cropModeName(), found by trying the three modes; an unknown name gives nothing, and
// the caller picks the fallback.
std::optional<CropMode> cropModeNamed(const QString& name)
{
    for (CropMode mode : {CropMode::manual, CropMode::stretch, CropMode::fit})
        if (cropModeName(mode) == name)
            return mode;
    return std::nullopt;
}

} // namespace

StudioData splitEditorComposite(const VideoFileItem& item)
{
    if (item.studioData) {
        StudioData s = item.studioData->copy();
        // A full composite keeps its own crop. Only a plain trim takes the item's, and only if the
        // item has a crop or a mode other than manual; otherwise the stored values stand.
        if (item.studioData->trimOnly && (item.cropData || item.cropMode != CropMode::manual))
            takeItemCrop(s, item);
        return s;
    }
    StudioData s;
    s.fgPath = item.path;
    s.fgIsImage = item.isImage;
    // A missing length, below 1 ms, is opened as 5 seconds.
    s.fgDurationSec = item.durationMs < 1 ? 5.0 : double(item.durationMs) / 1000.0;
    s.fgRotationMeta = item.videoRotation;
    s.fgTransform = StudioTransform{0.5, 0.5, 1.0, 0};
    s.chroma = StudioChroma{};
    s.chroma.enabled = false;
    takeItemCrop(s, item);
    s.fgSourceFit = true;
    // The list of ranges wins over the single range when an item carries both.
    if (item.trimSegments && !item.trimSegments->empty()) {
        for (const VideoSplitData& t : *item.trimSegments)
            s.fgSegments.push_back({t.startSec, t.endSec});
    } else if (item.splitData) {
        s.fgSegments.push_back({item.splitData->startSec, item.splitData->endSec});
    }
    return s;
}

bool applySplitResult(VideoFileItem& item, const StudioData& result)
{
    const std::vector<StudioSegment> kept = result.effectiveSegments();
    const SegmentVerdict v = judgeSegments(kept, result.fgDurationSec);
    // Both forms are cleared first, so at most one is set afterwards and an uncut result leaves
    // neither. Touching ranges merge: 2-5 and 5-8 of a 10 s clip become the single split 2-8,
    // while 0-2 and 6-10 stay a list. Images get no trim.
    item.splitData.reset();
    item.trimSegments.reset();
    if (!item.isImage && !(v.contiguous && v.wholeClip)) {
        if (v.contiguous) {
            item.splitData = VideoSplitData{v.first, v.last};
        } else {
            std::vector<VideoSplitData> trims;
            for (const StudioSegment& k : kept)
                trims.push_back({k.s, k.e});
            item.trimSegments = std::move(trims);
            item.durationMs = std::llround(result.keptDurationSec() * 1000);
        }
    }
    item.studioData.reset();
    if (result.effectEdited)
        item.trackingEffect = result.effect;
    // An edited watermark with no map is a removal: applyWatermarkMap() then clears the item's
    // picture. Unedited, the item's fields stay as they are.
    if (result.wmEdited)
        applyWatermarkMap(item, result.wm);
    if (result.fgCropW < 1 || result.fgCropH < 1) {
        item.cropData.reset();
        // Here an unknown mode name keeps the item's present mode, whereas with a real crop below
        // it falls back to manual.
        if (const auto mode = cropModeNamed(result.fgScaleMode))
            item.cropMode = *mode;
    } else {
        item.cropData = CropData{result.fgCropX, result.fgCropY, result.fgCropW, result.fgCropH};
        item.cropIsRawSpace = result.fgCropRaw;
        item.cropMode = cropModeNamed(result.fgScaleMode).value_or(CropMode::manual);
    }
    if (!result.thumbBytes)
        return false;
    item.thumbnail = *result.thumbBytes;
    item.thumbnailPreCropped = true;
    return true;
}

std::optional<Json> watermarkMapOf(const VideoFileItem& item)
{
    if (!item.watermarkPngPath)
        return std::nullopt;
    Json m = Json::object();
    m["pngPath"] = item.watermarkPngPath->toStdString();
    m["posX"] = item.watermarkPosX;
    m["posY"] = item.watermarkPosY;
    m["scale"] = item.watermarkScale;
    m["opacity"] = item.watermarkOpacity;
    m["behavior"] = item.watermarkBehavior;
    m["scrollSpeed"] = item.watermarkScrollSpeed;
    m["type"] = item.watermarkType;
    m["text"] = item.watermarkText.toStdString();
    m["textStyle"] = item.watermarkTextStyle;
    m["textColor"] = item.watermarkTextColor;
    m["bgColor"] = item.watermarkBgColor;
    m["fontSize"] = item.watermarkFontSize;
    m["textMultiline"] = item.watermarkTextMultiline;
    m["photoLayout"] = item.watermarkPhotoLayout;
    // A missing image path is written as null so that the key is present; wmText() reads null as
    // absent, which restores the empty field.
    m["imagePath"] = item.watermarkImagePath ? Json(item.watermarkImagePath->toStdString()) : Json(nullptr);
    m["effectiveW"] = item.watermarkEffectiveW;
    return m;
}

namespace {

std::optional<QString> wmText(const Json& m, const char* key)
{
    const auto it = m.find(key);
    if (it == m.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

template <typename T>
void wmNumber(const Json& m, const char* key, T& field)
{
    // Reading as double accepts both 2 and 2.0 for an integer field and drops any fraction. JSON
    // booleans are not numbers, which is why textMultiline is read separately. A missing or
    // mistyped key leaves the field untouched.
    const auto it = m.find(key);
    if (it != m.end() && it->is_number())
        field = T(it->get<double>());
}

void wmColour(const Json& m, const char* key, std::uint32_t& field)
{
    const auto it = m.find(key);
    // Going through a signed 64-bit integer keeps all 32 bits and also accepts the negative form:
    // -16711936 wraps to 0xFF00FF00.
    if (it != m.end() && it->is_number())
        field = std::uint32_t(it->get<std::int64_t>());
}

} // namespace

void applyWatermarkMap(VideoFileItem& item, const std::optional<Json>& map)
{
    const std::optional<QString> png = map && map->is_object() ? wmText(*map, "pngPath") : std::nullopt;
    if (!png || png->isEmpty()) {
        // Only the picture, image path, text and effective width are reset; position, scale and
        // styling keep their last values.
        item.watermarkPngPath.reset();
        item.watermarkImagePath.reset();
        item.watermarkText.clear();
        item.watermarkEffectiveW = 0;
        return;
    }
    const Json& m = *map;
    item.watermarkPngPath = png;
    wmNumber(m, "posX", item.watermarkPosX);
    wmNumber(m, "posY", item.watermarkPosY);
    wmNumber(m, "scale", item.watermarkScale);
    wmNumber(m, "opacity", item.watermarkOpacity);
    wmNumber(m, "behavior", item.watermarkBehavior);
    wmNumber(m, "scrollSpeed", item.watermarkScrollSpeed);
    wmNumber(m, "type", item.watermarkType);
    // Unlike the numbers, a missing text or image path empties the field instead of keeping the
    // old value.
    item.watermarkText = wmText(m, "text").value_or(QString());
    wmNumber(m, "textStyle", item.watermarkTextStyle);
    wmColour(m, "textColor", item.watermarkTextColor);
    wmColour(m, "bgColor", item.watermarkBgColor);
    wmNumber(m, "fontSize", item.watermarkFontSize);
    if (const auto it = m.find("textMultiline"); it != m.end() && it->is_boolean())
        item.watermarkTextMultiline = it->get<bool>();
    wmNumber(m, "photoLayout", item.watermarkPhotoLayout);
    item.watermarkImagePath = wmText(m, "imagePath");
    wmNumber(m, "effectiveW", item.watermarkEffectiveW);
}

QSize reelOutputSize(double boxWidth, double boxHeight)
{
    const auto side = [](double v, int most) {
        const long long whole = std::llround(v);
        // The integer division rounds down: 1080 becomes 1072, and 10 becomes 0 and is raised to
        // 16. Both upper limits are multiples of 16, so clamping keeps the alignment.
        return int(std::clamp<long long>(whole / 16 * 16, 16, most));
    };
    return {side(boxWidth, 3840), side(boxHeight, 2160)};
}

QSize studioOutputSize(double boxWidth, double boxHeight)
{
    return {StudioData::alignEven(boxWidth > 0 ? boxWidth : 1080), StudioData::alignEven(boxHeight > 0 ? boxHeight : 1920)};
}

QString fillLabel(std::uint32_t colour)
{
    return colour == kFillGreen ? QStringLiteral("Green") : QStringLiteral("Blue");
}

bool hasFill(const TemplateInput& input)
{
    return std::any_of(input.videoFiles.begin(), input.videoFiles.end(),
                       [](const VideoFileItem& item) { return item.path.contains(QLatin1String("fill_")); });
}

bool projectNamesPath(const ProjectModel& project, const QString& path)
{
    // Both sides are made absolute, so a relative and an absolute spelling of one file match.
    // Symbolic links are not resolved, and the file need not exist.
    const QString wanted = QFileInfo(path).absoluteFilePath();
    const auto same = [&wanted](const QString& other) {
        // Empty entries never match, even if the path asked about is empty.
        return !other.isEmpty() && QFileInfo(other).absoluteFilePath() == wanted;
    };
    for (const StepData& step : project.steps)
        for (const TemplateInput& input : step.inputs())
            for (const VideoFileItem& item : input.videoFiles)
                if (same(item.path) || (item.studioData && same(item.studioData->fgPath)))
                    return true;
    return std::any_of(project.savedParts.begin(), project.savedParts.end(),
                       [&same](const SavedVideoPart& part) { return same(part.studio.fgPath); });
}

} // namespace MediaPanelRules
