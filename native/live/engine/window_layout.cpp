#include "live/engine/window_layout.h"

#include <algorithm>
#include <array>
#include <utility>

#include "live/common/live_numbers.h"

namespace tarnwicklive {

LiveBox layoutWindowBox(double x, double y, double w, double h, const LiveMargins& margins,
                        int32_t canvasWidth, int32_t canvasHeight)
{
    const double kx = std::max(std::min(1.0 - margins.left - margins.right, 1.0), 0.05);
    const double ky = std::max(std::min(1.0 - margins.top - margins.bottom, 1.0), 0.05);
    const double cw = canvasWidth;
    const double ch = canvasHeight;
    LiveBox box;
    box.x = saturatingInt((kx * x + margins.left) * cw + 0.5);
    box.y = saturatingInt((ky * y + margins.top) * ch + 0.5);
    box.width = std::max(saturatingInt(kx * w * cw + 0.5), 1);
    box.height = std::max(saturatingInt(ky * h * ch + 0.5), 1);
    return box;
}

int32_t sourceKindFromName(std::string_view name)
{
    static constexpr std::array<std::pair<std::string_view, int32_t>, 9> kSourceKindNames {{
        {"camera", kLiveSourceCamera},
        {"video", kLiveSourceClips},
        {"image", kLiveSourcePicture},
        {"guest", kLiveSourceGuest},
        {"browser", kLiveSourcePage},
        {"network", kLiveSourceNetwork},
        {"decklink", kLiveSourceDeckLink},
        {"screen", kLiveSourceScreen},
        {"studio", kLiveSourceStudio},
    }};
    for (const auto& [text, kind] : kSourceKindNames)
        if (text == name)
            return kind;
    return kLiveSourceNone;
}

LiveRgb unpackRgb(uint32_t argb)
{
    return {static_cast<float>((argb >> 16) & 255u) / 255.0f, static_cast<float>((argb >> 8) & 255u) / 255.0f,
            static_cast<float>(argb & 255u) / 255.0f};
}

} // namespace tarnwicklive
