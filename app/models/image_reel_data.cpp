/*
 * Converts image reels to and from JSON and computes the motion and timing that playback needs. A
 * reel is read top down, each level checking its own map and handing list entries to the level
 * below, and is written the same way. For motion, a picture's preset selects either its own
 * keyframes or a built-in list, and interpolateKeyframes() turns such a list into the view at one
 * moment. For timing, start times and the playback total share one summing loop with a minimum
 * length per picture, whereas totalDurationSec() uses the raw durations and subtracts the
 * crossfades.
 */
#include "app/models/image_reel_data.h"

#include "app/models/json_read.h"

#include <algorithm>
#include <cmath>

namespace {

// In seconds. A picture stored with a duration of 0 or less still takes up this much of the
// playback axis, so no two pictures start at the same time.
constexpr double kMinPlaybackDuration = 0.01;

// Searches by calling the enum-to-name function on each listed value, so reading and writing share
// one set of names. A new enumerator needs an entry in the value array as well as a case in the
// switch, or its saved name cannot be read back.
template <typename Enum, std::size_t N>
std::optional<Enum> byName(const std::array<Enum, N>& values, const char* (*name)(Enum), std::string_view text)
{
    for (Enum v : values)
        if (text == name(v))
            return v;
    return std::nullopt;
}

// A name read leniently: anything that is not a known text gives the fallback.
template <typename Enum>
Enum enumValue(const Json& map, std::string_view key, std::optional<Enum> (*fromName)(std::string_view),
               Enum fallback)
{
    const Json* v = jsonread::find(map, key);
    if (!v || !v->is_string())
        return fallback;
    // The fallback covers unknown names too: a preset stored as "spin" is read as the fallback
    // instead of failing the whole reel.
    return fromName(v->get_ref<const std::string&>()).value_or(fallback);
}

ReelKeyframe key(double t, double x, double y, double s) { return ReelKeyframe{t, x, y, s}; }

} // namespace

// These texts are the saved format. Renaming one makes existing reels that use it load with the
// fallback value.
const char* reelPresetName(ReelAnimationPreset preset)
{
    // There is no default case, which lets the compiler warn about an enumerator without one; the
    // return after the switch serves values outside the enum.
    switch (preset) {
    case ReelAnimationPreset::static_: return "static_";
    case ReelAnimationPreset::zoomIn: return "zoomIn";
    case ReelAnimationPreset::zoomOut: return "zoomOut";
    case ReelAnimationPreset::panLeft: return "panLeft";
    case ReelAnimationPreset::panRight: return "panRight";
    case ReelAnimationPreset::panUp: return "panUp";
    case ReelAnimationPreset::panDown: return "panDown";
    case ReelAnimationPreset::kenBurns: return "kenBurns";
    case ReelAnimationPreset::custom: return "custom";
    }
    return "static_";
}

const char* reelTransitionName(ReelTransition transition)
{
    switch (transition) {
    case ReelTransition::none: return "none";
    case ReelTransition::fade: return "fade";
    case ReelTransition::zoomIn: return "zoomIn";
    case ReelTransition::slideLeft: return "slideLeft";
    case ReelTransition::slideRight: return "slideRight";
    case ReelTransition::slideUp: return "slideUp";
    }
    return "none";
}

std::optional<ReelAnimationPreset> reelPresetFromName(std::string_view name)
{
    return byName(kReelPresets, reelPresetName, name);
}

std::optional<ReelTransition> reelTransitionFromName(std::string_view name)
{
    return byName(kReelTransitions, reelTransitionName, name);
}

const char* reelPresetLabel(ReelAnimationPreset preset)
{
    switch (preset) {
    case ReelAnimationPreset::static_: return "Static";
    case ReelAnimationPreset::zoomIn: return "Zoom In";
    case ReelAnimationPreset::zoomOut: return "Zoom Out";
    case ReelAnimationPreset::panLeft: return "Pan Left";
    case ReelAnimationPreset::panRight: return "Pan Right";
    case ReelAnimationPreset::panUp: return "Pan Up";
    case ReelAnimationPreset::panDown: return "Pan Down";
    case ReelAnimationPreset::kenBurns: return "Ken Burns";
    case ReelAnimationPreset::custom: return "Keyframe";
    }
    return "";
}

const char* reelTransitionLabel(ReelTransition transition)
{
    switch (transition) {
    case ReelTransition::none: return "None";
    case ReelTransition::fade: return "Fade";
    case ReelTransition::zoomIn: return "Zoom In";
    case ReelTransition::slideLeft: return "Slide Left";
    case ReelTransition::slideRight: return "Slide Right";
    case ReelTransition::slideUp: return "Slide Up";
    }
    return "";
}

// Motion presets have two keys, at fractions 0 and 1 of the picture's time. Pans move only the
// centre at a constant scale of 1.2, zooms change only the scale, and kenBurns changes both.
std::vector<ReelKeyframe> presetKeyframes(ReelAnimationPreset preset)
{
    switch (preset) {
    case ReelAnimationPreset::zoomIn: return {key(0, 0.5, 0.5, 1.0), key(1, 0.5, 0.5, 1.3)};
    case ReelAnimationPreset::zoomOut: return {key(0, 0.5, 0.5, 1.3), key(1, 0.5, 0.5, 1.0)};
    case ReelAnimationPreset::panLeft: return {key(0, 0.7, 0.5, 1.2), key(1, 0.3, 0.5, 1.2)};
    case ReelAnimationPreset::panRight: return {key(0, 0.3, 0.5, 1.2), key(1, 0.7, 0.5, 1.2)};
    case ReelAnimationPreset::panUp: return {key(0, 0.5, 0.7, 1.2), key(1, 0.5, 0.3, 1.2)};
    case ReelAnimationPreset::panDown: return {key(0, 0.5, 0.3, 1.2), key(1, 0.5, 0.7, 1.2)};
    case ReelAnimationPreset::kenBurns: return {key(0, 0.35, 0.65, 1.0), key(1, 0.55, 0.35, 1.35)};
    case ReelAnimationPreset::static_:
    case ReelAnimationPreset::custom: break;
    }
    return {ReelKeyframe{}};
}

// Keyframes are expected in ascending timeSec order; they are not sorted here. For zoomIn at t =
// 0.25 the scale is 1.0 + (1.3 - 1.0) * 0.25 = 1.075.
ReelKeyframe interpolateKeyframes(const std::vector<ReelKeyframe>& keyframes, double t)
{
    if (keyframes.empty())
        return ReelKeyframe{};
    if (keyframes.size() == 1)
        return keyframes.front();
    const ReelKeyframe* prev = nullptr;
    const ReelKeyframe* next = nullptr;
    // Finds the last key at or before t and the first at or after it. A key exactly at t becomes
    // both, and of several keys sharing that time the first one wins.
    for (const ReelKeyframe& k : keyframes) {
        if (k.timeSec <= t)
            prev = &k;
        if (k.timeSec >= t) {
            next = &k;
            break;
        }
    }
    // Before the first key or after the last, both pointers end up on the same key, so the view
    // holds still there instead of being extrapolated.
    if (!prev)
        prev = &keyframes.front();
    if (!next)
        next = &keyframes.back();
    const double span = next->timeSec - prev->timeSec;
    // Returns the key unchanged, with its own timeSec and not t. The negated test also catches a
    // NaN span, and it keeps the division below from dividing by zero.
    if (prev == next || !(span > 0))
        return *prev;
    const double u = std::clamp((t - prev->timeSec) / span, 0.0, 1.0);
    auto lerp = [u](double a, double b) { return a + (b - a) * u; };
    return ReelKeyframe{t, lerp(prev->centerX, next->centerX), lerp(prev->centerY, next->centerY),
                        lerp(prev->scale, next->scale)};
}

double reelPlaybackDuration(double durationSec) { return std::max(durationSec, kMinPlaybackDuration); }

// ---- ReelKeyframe ----------------------------------------------------------------

Json ReelKeyframe::toJson() const
{
    Json j = Json::object();
    j["timeSec"] = timeSec;
    j["centerX"] = centerX;
    j["centerY"] = centerY;
    j["scale"] = scale;
    return j;
}

ReelKeyframe ReelKeyframe::fromJson(const Json& map)
{
    jsonread::requireMap(map, "keyframe");
    return ReelKeyframe{jsonread::real(map, "timeSec", 0.0), jsonread::real(map, "centerX", 0.5),
                        jsonread::real(map, "centerY", 0.5), jsonread::real(map, "scale", 1.0)};
}

// ---- ReelImage ---------------------------------------------------------------------

ReelImage::ReelImage(QString path, double durationSec, ReelAnimationPreset preset, ReelTransition transitionIn,
                     std::optional<std::vector<ReelKeyframe>> keyframes)
    : path(std::move(path)), durationSec(durationSec), preset(preset), transitionIn(transitionIn),
      keyframes(keyframes ? std::move(*keyframes) : std::vector<ReelKeyframe>{ReelKeyframe{}})
{
}

// Returns a copy, so changing the result does not alter the picture.
std::vector<ReelKeyframe> ReelImage::effectiveKeyframes() const
{
    return preset == ReelAnimationPreset::custom ? keyframes : presetKeyframes(preset);
}

// The picture's own keyframes are written whatever the preset, so they survive saving while a
// built-in preset is active and apply again once it is set back to custom.
Json ReelImage::toJson() const
{
    Json list = Json::array();
    for (const ReelKeyframe& k : keyframes)
        list.push_back(k.toJson());
    Json j = Json::object();
    j["path"] = path.toStdString();
    j["durationSec"] = durationSec;
    j["preset"] = reelPresetName(preset);
    j["transitionIn"] = reelTransitionName(transitionIn);
    j["keyframes"] = std::move(list);
    return j;
}

ReelImage ReelImage::fromJson(const Json& map)
{
    jsonread::requireMap(map, "image");
    ReelImage image(jsonread::string(map, "path", QString()), jsonread::real(map, "durationSec", 4.0),
                    enumValue(map, "preset", reelPresetFromName, ReelAnimationPreset::static_),
                    enumValue(map, "transitionIn", reelTransitionFromName, ReelTransition::none));
    // A present list replaces the single centred keyframe that the constructor put in, hence the
    // clear; an empty list leaves the picture with no keyframes, which interpolateKeyframes()
    // accepts.
    if (const Json* list = jsonread::optList(map, "keyframes")) {
        image.keyframes.clear();
        for (std::size_t i = 0; i < list->size(); ++i)
            image.keyframes.push_back(
                jsonread::within(jsonread::indexed("keyframes", i), [&] { return ReelKeyframe::fromJson((*list)[i]); }));
    }
    return image;
}

// ---- ImageReelData -------------------------------------------------------------------

double ImageReelData::totalDurationSec() const
{
    // Needed before the subtraction below: the size is unsigned, so 0 - 1 would wrap to a huge
    // number of joins.
    if (images.empty())
        return 0.0;
    double sum = 0.0;
    for (const ReelImage& image : images)
        sum += image.durationSec;
    // Three pictures of 4 s with a 0.5 s crossfade give 12 - 2 * 0.5 = 11, while playbackSumSec()
    // gives 12.
    return std::max(0.0, sum - crossfadeSec * double(images.size() - 1));
}

// An index one past the last picture sums all of them, so the total is where a further picture
// would start.
double ImageReelData::playbackSumSec() const { return startOfImageSec(int(images.size())); }

// Durations of 4, 0 and 3 s put picture 2 at 4.01, as the empty one counts 0.01. A negative index
// gives 0 and one past the end gives the total.
double ImageReelData::startOfImageSec(int index) const
{
    double sum = 0.0;
    for (int i = 0; i < index && i < int(images.size()); ++i)
        sum += reelPlaybackDuration(images[std::size_t(i)].durationSec);
    return sum;
}

Json ImageReelData::toJson() const
{
    Json list = Json::array();
    for (const ReelImage& image : images)
        list.push_back(image.toJson());
    Json j = Json::object();
    j["images"] = std::move(list);
    j["outputWidth"] = outputWidth;
    j["outputHeight"] = outputHeight;
    j["fps"] = fps;
    j["crossfadeSec"] = crossfadeSec;
    return j;
}

QString ImageReelData::toJsonString() const { return QString::fromStdString(toJson().dump()); }

ImageReelData ImageReelData::fromJson(const Json& map)
{
    jsonread::requireMap(map, "reel");
    ImageReelData reel;
    if (const Json* list = jsonread::optList(map, "images"))
        for (std::size_t i = 0; i < list->size(); ++i)
            reel.images.push_back(
                jsonread::within(jsonread::indexed("images", i), [&] { return ReelImage::fromJson((*list)[i]); }));
    // These fallbacks repeat the member defaults in the struct; keep the two in step, or a new
    // reel and a loaded one would differ.
    reel.outputWidth = jsonread::int32(map, "outputWidth", 1920);
    reel.outputHeight = jsonread::int32(map, "outputHeight", 1080);
    reel.fps = jsonread::int32(map, "fps", 30);
    reel.crossfadeSec = jsonread::real(map, "crossfadeSec", 0.5);
    return reel;
}

ImageReelData ImageReelData::fromJsonString(const QString& text)
{
    return fromJson(jsonread::parseDocument(text.toStdString()));
}

QString reelTimeText(double seconds)
{
    // Infinity is caught here as well as NaN, since std::lround has no meaningful result for
    // either.
    if (!std::isfinite(seconds) || seconds < 0)
        seconds = 0;
    // Working in whole tenths keeps the seconds part below 60. For 65.43 s this gives 654 tenths,
    // so 1 minute and 54 tenths, shown as 1:05.4 with the seconds padded to four characters.
    const long tenths = std::lround(seconds * 10.0);
    const long minutes = tenths / 600;
    const double rest = double(tenths % 600) / 10.0;
    return QStringLiteral("%1:%2").arg(minutes).arg(rest, 4, 'f', 1, QChar('0'));
}
