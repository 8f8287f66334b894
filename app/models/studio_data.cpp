/*
 * Holds a studio edit: a foreground clip cut into kept segments, with a background, an overlay and
 * chroma settings, stored as JSON or flattened into a map for the engine. Two time scales meet
 * here: source time inside the clip, and composite time, in which the kept segments play back to
 * back. The timeline methods start from effectiveSegments(), which stands in for a clip without
 * cuts, and walk the list while adding up durations. Splitting and deleting store their result in
 * fgSegments, which later calls then use.
 */
#include "app/models/studio_data.h"

#include "app/utils/app_dirs.h"

#include <cmath>
#include <limits>

using namespace jsonread;

StudioTransform StudioTransform::fromJson(const Json& map)
{
    requireMap(map, "transform");
    StudioTransform t;
    t.posX = real(map, "posX", 0.5);
    t.posY = real(map, "posY", 0.5);
    t.scale = real(map, "scale", 0.5);
    t.rotationDeg = real(map, "rotationDeg", 0);
    return t;
}

Json StudioTransform::toJson() const
{
    Json m = Json::object();
    m["posX"] = posX;
    m["posY"] = posY;
    m["scale"] = scale;
    m["rotationDeg"] = rotationDeg;
    return m;
}

StudioChroma StudioChroma::fromJson(const Json& map)
{
    requireMap(map, "chroma");
    StudioChroma c;
    c.enabled = flag(map, "enabled", true);
    c.color = colour(map, "color", 0xFF00FF00u);
    c.similarity = real(map, "similarity", 0.3);
    c.softness = real(map, "softness", 0.05);
    c.spill = real(map, "spill", 0.5);
    c.clipBlack = real(map, "clipBlack", 0);
    c.clipWhite = real(map, "clipWhite", 1);
    return c;
}

// chromaMattePreview is not written, so it returns to its initial value after a read or a copy();
// toEngineMap() does pass it on.
Json StudioChroma::toJson() const
{
    Json m = Json::object();
    m["enabled"] = enabled;
    m["color"] = color;
    m["similarity"] = similarity;
    m["softness"] = softness;
    m["spill"] = spill;
    m["clipBlack"] = clipBlack;
    m["clipWhite"] = clipWhite;
    return m;
}

// The two times are taken as they are, with no check that the end follows the start.
StudioSegment StudioSegment::fromJson(const Json& map)
{
    requireMap(map, "segment");
    return StudioSegment{real(map, "s", 0), real(map, "e", 0)};
}

Json StudioSegment::toJson() const
{
    Json m = Json::object();
    m["s"] = s;
    m["e"] = e;
    return m;
}

StudioData StudioData::fromJson(const Json& map)
{
    requireMap(map, "studio");
    StudioData d;
    d.bgPath = optString(map, "bgPath");
    d.bgIsImage = flag(map, "bgIsImage", true);
    // Without this map the transform keeps the initial value set in StudioData. With a map
    // present, missing keys take the defaults of StudioTransform::fromJson() instead.
    if (const Json* t = optMap(map, "bgTransform"))
        d.bgTransform = within("bgTransform", [&] { return StudioTransform::fromJson(*t); });
    d.fgPath = string(map, "fgPath");
    d.fgDurationSec = real(map, "fgDurationSec", 0);
    d.fgSourceFps = real(map, "fgSourceFps", 30);
    d.fgRotationMeta = int32(map, "fgRotationMeta", 0);
    d.fgIsImage = flag(map, "fgIsImage", false);
    d.fgVolumeDb = real(map, "fgVolumeDb", 0);
    if (const Json* t = optMap(map, "fgTransform"))
        d.fgTransform = within("fgTransform", [&] { return StudioTransform::fromJson(*t); });
    if (const Json* c = optMap(map, "chroma"))
        d.chroma = within("chroma", [&] { return StudioChroma::fromJson(*c); });
    d.fgCropX = int32(map, "fgCropX", 0);
    d.fgCropY = int32(map, "fgCropY", 0);
    d.fgCropW = int32(map, "fgCropW", 0);
    d.fgCropH = int32(map, "fgCropH", 0);
    d.fgCropRaw = flag(map, "fgCropRaw", false);
    d.fgScaleMode = string(map, "fgScaleMode", QStringLiteral("manual"));
    d.fgSourceFit = flag(map, "fgSourceFit", false);
    d.trimOnly = flag(map, "trimOnly", false);
    // The list order is kept, and it is the order in which the segments play in composite time.
    if (const Json* list = optList(map, "fgSegments")) {
        for (std::size_t i = 0; i < list->size(); ++i)
            d.fgSegments.push_back(within(indexed("fgSegments", i), [&] { return StudioSegment::fromJson((*list)[i]); }));
    }
    d.overlayPath = optString(map, "overlayPath");
    if (const Json* t = optMap(map, "overlayTransform"))
        d.overlayTransform = within("overlayTransform", [&] { return StudioTransform::fromJson(*t); });
    return d;
}

Json StudioData::toJson() const
{
    Json m = Json::object();
    if (bgPath)
        m["bgPath"] = ss(*bgPath);
    m["bgIsImage"] = bgIsImage;
    m["bgTransform"] = bgTransform.toJson();
    m["fgPath"] = ss(fgPath);
    m["fgDurationSec"] = fgDurationSec;
    m["fgSourceFps"] = fgSourceFps;
    m["fgRotationMeta"] = fgRotationMeta;
    if (fgIsImage)
        m["fgIsImage"] = true;
    m["fgVolumeDb"] = fgVolumeDb;
    m["fgTransform"] = fgTransform.toJson();
    m["chroma"] = chroma.toJson();
    // A crop counts only when both its width and height are positive. Otherwise the whole group is
    // left out, and offsets or a raw flag set earlier read back as 0 and false.
    if (fgCropW > 0 && fgCropH > 0) {
        m["fgCropX"] = fgCropX;
        m["fgCropY"] = fgCropY;
        m["fgCropW"] = fgCropW;
        m["fgCropH"] = fgCropH;
        if (fgCropRaw)
            m["fgCropRaw"] = true;
    }
    // The values left out here are the ones the reader fills in by default, so omitting them loses
    // nothing.
    if (fgScaleMode != QLatin1String("manual"))
        m["fgScaleMode"] = ss(fgScaleMode);
    if (fgSourceFit)
        m["fgSourceFit"] = true;
    if (trimOnly)
        m["trimOnly"] = true;
    Json segs = Json::array();
    for (const auto& s : fgSegments)
        segs.push_back(s.toJson());
    m["fgSegments"] = std::move(segs);
    if (overlayPath)
        m["overlayPath"] = ss(*overlayPath);
    m["overlayTransform"] = overlayTransform.toJson();
    return m;
}

// Goes through the JSON form, so whatever toJson() leaves out is reset in the copy.
StudioData StudioData::copy() const
{
    return fromJson(toJson());
}

// Never returns an empty list, which lets callers use the last element without a check. A clip of
// 0.01 seconds or less yields a single segment from 0 to 0.
std::vector<StudioSegment> StudioData::effectiveSegments() const
{
    if (!fgSegments.empty())
        return fgSegments;
    if (fgDurationSec > 0.01)
        return {StudioSegment{0, fgDurationSec}};
    return {StudioSegment{0, 0}};
}

double StudioData::keptDurationSec() const
{
    if (fgPath.isEmpty())
        return 0;
    double sum = 0;
    for (const auto& s : effectiveSegments())
        sum += s.duration();
    // Segments that add up to almost nothing fall back to the full clip length, and 0 is returned
    // only if that is negligible too. A missing foreground path gives 0 before any of this.
    if (sum > 0.01)
        return sum;
    if (fgDurationSec > 0.01)
        return fgDurationSec;
    return 0;
}

// With segments 0 to 2 and 5 to 8, composite time 3 lies 1 second into the second one and maps to
// source time 6. Time 2, on the boundary, already belongs to the second and maps to 5. Times past
// the end map to the end of the last segment, 8.
double StudioData::mapToSource(double t) const
{
    const auto segs = effectiveSegments();
    double sum = 0;
    for (const auto& s : segs) {
        const double d = s.duration();
        if (t < sum + d)
            return s.s + (t - sum);
        sum += d;
    }
    return segs.back().e;
}

// Uses the same walk and boundary rule as mapToSource(), so the two agree on which segment a time
// falls in. Keep them in step when changing either. Times past the end give the last index.
int StudioData::segmentIndexAtComposite(double t) const
{
    const auto segs = effectiveSegments();
    double sum = 0;
    for (std::size_t i = 0; i < segs.size(); ++i) {
        const double d = segs[i].duration();
        if (t < sum + d)
            return static_cast<int>(i);
        sum += d;
    }
    return static_cast<int>(segs.size()) - 1;
}

void StudioData::splitAtComposite(double t)
{
    auto segs = effectiveSegments();
    double sum = 0;
    for (std::size_t i = 0; i < segs.size(); ++i) {
        // Taken by value, because the entry is overwritten below while its original end is still
        // needed.
        const StudioSegment seg = segs[i];
        const double d = seg.duration();
        // A cut has to lie more than 0.05 seconds from both ends of its segment, which avoids
        // sliver pieces and makes a cut on an existing boundary do nothing. In that case
        // fgSegments stays untouched.
        if (t > sum + 0.05 && t < sum + d - 0.05) {
            // The cut is converted to source time: with segments 0 to 2 and 5 to 8, splitting at 3
            // cuts at 6 and leaves 5 to 6 and 6 to 8.
            const double cut = seg.s + (t - sum);
            segs[i] = StudioSegment{seg.s, cut};
            segs.insert(segs.begin() + static_cast<std::ptrdiff_t>(i) + 1, StudioSegment{cut, seg.e});
            fgSegments = std::move(segs);
            return;
        }
        sum += d;
    }
}

void StudioData::deleteSegmentByIndex(int i)
{
    auto segs = effectiveSegments();
    // The last remaining segment cannot be deleted: an empty fgSegments stands for the whole uncut
    // clip, so removing it would bring everything back. An index out of range is ignored.
    if (segs.size() > 1 && i >= 0 && static_cast<std::size_t>(i) < segs.size()) {
        segs.erase(segs.begin() + i);
        fgSegments = std::move(segs);
    }
}

// Rounds to the nearest even number, with 2 as the minimum. For 1079, half is 539.5, which rounds
// to 540 and gives 1080.
int StudioData::alignEven(double v)
{
    const double b = std::round(v / 2);
    // Written as a negation so that NaN, which fails every comparison, also ends up as 2.
    if (!(b > 0))
        return 2;
    // Caps the result at the largest even int, 2147483646, before the cast and the doubling could
    // overflow.
    if (b >= std::numeric_limits<int>::max() / 2)
        return (std::numeric_limits<int>::max() / 2) * 2;
    return 2 * static_cast<int>(b);
}

// Unlike toJson(), this writes each of its keys every time, with an empty text for a missing path.
// Some names differ from the fields: similarity goes out as "chromaThreshold" and fgRotationMeta
// as "fgRotation", separate from the transform's "fgRotationDeg".
Json StudioData::toEngineMap() const
{
    Json m = Json::object();
    m["enabled"] = !fgPath.isEmpty();
    m["bgPath"] = bgPath ? ss(*bgPath) : std::string();
    m["bgIsImage"] = bgIsImage;
    m["bgPosX"] = bgTransform.posX;
    m["bgPosY"] = bgTransform.posY;
    m["bgScale"] = bgTransform.scale;
    m["bgRotationDeg"] = bgTransform.rotationDeg;
    m["fgPath"] = ss(fgPath);
    m["fgIsImage"] = fgIsImage;
    m["fgDurationSec"] = fgDurationSec;
    m["fgSourceFps"] = fgSourceFps;
    m["fgRotation"] = fgRotationMeta;
    m["fgPosX"] = fgTransform.posX;
    m["fgPosY"] = fgTransform.posY;
    m["fgScale"] = fgTransform.scale;
    m["fgRotationDeg"] = fgTransform.rotationDeg;
    m["fgCropX"] = fgCropX;
    m["fgCropY"] = fgCropY;
    m["fgCropW"] = fgCropW;
    m["fgCropH"] = fgCropH;
    m["fgCropRaw"] = fgCropRaw;
    m["fgScaleMode"] = ss(fgScaleMode);
    m["fgSourceFit"] = fgSourceFit;
    Json segs = Json::array();
    // The effective segments are sent rather than the stored ones, so the engine gets at least one
    // segment even for an uncut clip.
    for (const auto& s : effectiveSegments())
        segs.push_back(s.toJson());
    m["fgSegments"] = std::move(segs);
    m["chromaEnabled"] = chroma.enabled;
    m["chromaColor"] = chroma.color;
    m["chromaThreshold"] = chroma.similarity;
    m["chromaSoftness"] = chroma.softness;
    m["chromaSpill"] = chroma.spill;
    m["chromaClipBlack"] = chroma.clipBlack;
    m["chromaClipWhite"] = chroma.clipWhite;
    m["chromaMattePreview"] = chroma.chromaMattePreview;
    m["overlayPath"] = overlayPath ? ss(*overlayPath) : std::string();
    m["overlayPosX"] = overlayTransform.posX;
    m["overlayPosY"] = overlayTransform.posY;
    m["overlayScale"] = overlayTransform.scale;
    m["overlayRotationDeg"] = overlayTransform.rotationDeg;
    return m;
}

// Only builds the name and touches no file; 1500 gives "frame_1500.jpg", so each millisecond value
// has its own picture.
QString StudioData::liveThumbnailPath(std::int64_t ms)
{
    return AppDirs::files() + QStringLiteral("/live_scene_thumb/frame_") + QString::number(static_cast<qint64>(ms))
        + QStringLiteral(".jpg");
}
