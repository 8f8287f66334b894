#pragma once
// The records of an image reel: pictures shown one after another, each with its own
// pan-and-zoom motion and a transition from the picture before it.
//
// Time axis: picture i starts at the plain sum of the durations before it (no overlap
// subtracted); the engine seeks, plays, exports and reports its total on that axis
// (`playbackSumSec`), and a saved reel records that length too. `totalDurationSec`
// subtracts one crossfade per join, a length no rendered reel has.

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <array>
#include <optional>
#include <string_view>
#include <vector>

// One pan-and-zoom key of a picture. `timeSec` is a fraction 0..1 of the picture's own
// showing time; the centre is a fraction of the picture's width and height; `scale` is
// a zoom over the cover fit (below 1 draws as 1).
struct ReelKeyframe {
    double timeSec = 0.0;
    double centerX = 0.5;
    double centerY = 0.5;
    double scale = 1.0;

    ReelKeyframe copy() const { return *this; }
    nlohmann::ordered_json toJson() const;
    // Throws JsonReadError on a value of the wrong kind.
    static ReelKeyframe fromJson(const nlohmann::ordered_json& map);
    bool operator==(const ReelKeyframe&) const = default;
};

enum class ReelAnimationPreset { static_, zoomIn, zoomOut, panLeft, panRight, panUp, panDown, kenBurns, custom };
enum class ReelTransition { none, fade, zoomIn, slideLeft, slideRight, slideUp };

inline constexpr std::array<ReelAnimationPreset, 9> kReelPresets = {
    ReelAnimationPreset::static_, ReelAnimationPreset::zoomIn,  ReelAnimationPreset::zoomOut,
    ReelAnimationPreset::panLeft, ReelAnimationPreset::panRight, ReelAnimationPreset::panUp,
    ReelAnimationPreset::panDown, ReelAnimationPreset::kenBurns, ReelAnimationPreset::custom};
inline constexpr std::array<ReelTransition, 6> kReelTransitions = {
    ReelTransition::none,      ReelTransition::fade,       ReelTransition::zoomIn,
    ReelTransition::slideLeft, ReelTransition::slideRight, ReelTransition::slideUp};

// The stored name of a value ("static_", "kenBurns", "slideUp"...).
const char* reelPresetName(ReelAnimationPreset preset);
const char* reelTransitionName(ReelTransition transition);
// The name shown to the user ("Zoom In", "Keyframe", "Slide Left"...).
const char* reelPresetLabel(ReelAnimationPreset preset);
const char* reelTransitionLabel(ReelTransition transition);
// Exact, case-sensitive match; anything else gives nothing.
std::optional<ReelAnimationPreset> reelPresetFromName(std::string_view name);
std::optional<ReelTransition> reelTransitionFromName(std::string_view name);

// A fresh list of the keyframes a preset plays; `static_` and `custom` give the one
// centred keyframe.
std::vector<ReelKeyframe> presetKeyframes(ReelAnimationPreset preset);
// The keyframe in force at fraction t of a picture's time (linear, no easing). Always a
// new value; an empty list gives the centred keyframe.
ReelKeyframe interpolateKeyframes(const std::vector<ReelKeyframe>& keyframes, double t);

struct ReelImage {
    QString path;
    double durationSec = 4.0;
    ReelAnimationPreset preset = ReelAnimationPreset::static_;
    ReelTransition transitionIn = ReelTransition::none;
    std::vector<ReelKeyframe> keyframes{ReelKeyframe{}};

    ReelImage() = default;
    explicit ReelImage(QString path, double durationSec = 4.0,
                       ReelAnimationPreset preset = ReelAnimationPreset::static_,
                       ReelTransition transitionIn = ReelTransition::none,
                       std::optional<std::vector<ReelKeyframe>> keyframes = std::nullopt);

    // The keyframes the engine plays: the picture's own when its preset is `custom`,
    // else the preset's.
    std::vector<ReelKeyframe> effectiveKeyframes() const;

    nlohmann::ordered_json toJson() const;
    static ReelImage fromJson(const nlohmann::ordered_json& map);
    bool operator==(const ReelImage&) const = default;
};

struct ImageReelData {
    std::vector<ReelImage> images;
    int outputWidth = 1920;
    int outputHeight = 1080;
    int fps = 30;
    double crossfadeSec = 0.5;

    // The sum of the durations minus one crossfade per join, never below 0; not the
    // engine's time axis, nor the length of the rendered video.
    double totalDurationSec() const;
    // The engine's total: the plain sum of the durations, each at least 0.01 s.
    double playbackSumSec() const;
    // Where picture `index` starts on the engine's axis.
    double startOfImageSec(int index) const;

    nlohmann::ordered_json toJson() const;
    QString toJsonString() const;
    // Throw JsonReadError on a value of the wrong kind or text that is not JSON; the
    // reel is never partly built.
    static ImageReelData fromJson(const nlohmann::ordered_json& map);
    static ImageReelData fromJsonString(const QString& text);
    bool operator==(const ImageReelData&) const = default;
};

// A reel time as m:ss.s, rounded to tenths before it is split (59.96 reads 1:00.0);
// negative or undefined counts as 0.
QString reelTimeText(double seconds);

// Length of one picture on the engine's axis.
double reelPlaybackDuration(double durationSec);
