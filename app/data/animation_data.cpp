/*
 * Holds the fixed table of animation presets, built once on first use and kept for the rest of the
 * run. getAnimationById searches that table in order and hands out a copy, while the "None" entry
 * lives apart from it, so listing the presets does not show it.
 */
#include "app/data/animation_data.h"

#include <vector>

namespace {

// The preview name goes into the asset path separately from the id, so the two may differ:
// "slideright" gives "assets/animationgif/output_slideright.gif". The id fills both the first and
// the last field.
AnimationConfig animationPreset(const char* id, const char* label, const char* preview)
{
    const QString key = QString::fromLatin1(id);
    return {key, QString::fromLatin1(label),
            QStringLiteral("assets/animationgif/output_") + QString::fromLatin1(preview) + QStringLiteral(".gif"), key};
}

} // namespace

std::span<const AnimationConfig> animationPresets()
{
    // The two horizontal slides show each other's picture: the card of "slideleft" is
    // drawn travelling towards the right, and the preview files are named by motion.
    static const std::vector<AnimationConfig> presets{
        animationPreset("fade", "Fade", "fade"),
        animationPreset("fadefast", "Fade Fast", "fadefast"),
        animationPreset("fadeslow", "Fade Slow", "fadeslow"),
        animationPreset("slideleft", "Slide Left", "slideright"),
        animationPreset("slideright", "Slide Right", "slideleft"),
        animationPreset("slideup", "Slide Up", "slideup"),
        animationPreset("slidedown", "Slide Down", "slidedown"),
        animationPreset("smoothleft", "Smooth Left", "smoothleft"),
        animationPreset("smoothright", "Smooth Right", "smoothright"),
        animationPreset("smoothup", "Smooth Up", "smoothup"),
        animationPreset("smoothdown", "Smooth Down", "smoothdown"),
        animationPreset("zoomin", "Zoom In", "zoomin"),
        animationPreset("circlecrop", "Circle Crop", "circlecrop"),
        animationPreset("rectcrop", "Rect Crop", "rectcrop"),
        animationPreset("wipeleft", "Wipe Left", "wipeleft"),
        animationPreset("wiperight", "Wipe Right", "wiperight"),
        animationPreset("wipeup", "Wipe Up", "wipeup"),
        animationPreset("wipedown", "Wipe Down", "wipedown"),
        animationPreset("wipetl", "Wipe Top-Left", "wipetl"),
        animationPreset("wipetr", "Wipe Top-Right", "wipetr"),
        animationPreset("wipebl", "Wipe Bottom-Left", "wipebl"),
        animationPreset("wipebr", "Wipe Bottom-Right", "wipebr"),
        animationPreset("dissolve", "Dissolve", "dissolve"),
        animationPreset("pixelize", "Pixelize", "pixelize"),
        animationPreset("squeezeh", "Squeeze H", "squeezeh"),
    };
    // The span only points into the static vector, which is never changed after it is built, so
    // spans and references to its entries stay valid.
    return presets;
}

const AnimationConfig& noAnimation()
{
    // Unlike a preset, its first and last fields differ: empty and "none".
    static const AnimationConfig none{QString(), QStringLiteral("None"), QString(), QStringLiteral("none")};
    return none;
}

std::optional<AnimationConfig> getAnimationById(const QString& id)
{
    // An exact, case-sensitive match: "fade" is found, "Fade" is not.
    for (const AnimationConfig& preset : animationPresets())
        if (preset.id == id)
            return preset;
    // Neither an empty id nor "none" is in the table, so both end here, and the caller decides
    // whether to use noAnimation().
    return std::nullopt;
}
