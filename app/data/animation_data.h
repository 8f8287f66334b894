#pragma once
// The animations a text or a sticker can enter with: the built-in presets in the order
// the sticker pickers show them, each with its label and looping preview picture.

#include <QString>

#include <optional>
#include <span>

struct AnimationConfig {
    QString id;
    QString label;
    QString previewAsset; // "assets/animationgif/output_<name>.gif"; empty for no animation
    QString value;        // the name stored with a text or sticker

    bool operator==(const AnimationConfig&) const = default;
};

// The 25 presets: the three fades, then the slides, smooth slides, zoom, crops, wipes,
// dissolve, pixelize and squeeze.
std::span<const AnimationConfig> animationPresets();
// The pickers' extra entry for no animation: id "", label "None", no preview, value "none".
const AnimationConfig& noAnimation();
// The first preset whose id equals `id` exactly; nothing for "none", "" or an unknown id.
std::optional<AnimationConfig> getAnimationById(const QString& id);
