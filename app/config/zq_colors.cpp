#include "app/config/zq_colors.h"

#include "app/config/live_palette.h"

namespace {

// The dark desk's muted ink is light enough for the small print it carries (the meter's
// 9 px scale read 3.8:1 in a darker grey).
constexpr ZqColors kZqColorsDark{
    LiveBrightness::dark,
    0xFF0E1117, 0xFF161A22, 0xFF1C212B, 0xFF262C38, 0xFF2A3140, 0xFFEDF0F5, 0xFFB3BBC8,
    0xFFEF4444, 0xFFE5A23A, 0xFF2FBF71, 0xFF12161D, 0xFF39425A, 0xFF1A1206, 0xFFFF7A7C,
    0xFF4A5468, 0xFF4C8DFF, 0xFFFFFFFF, 0xFF4C8DFF, 0xFF2FBF71,
    0xFF2A66D9, 0xFFD32F2F, 0xFF17874B,
};

// The light desk's muted ink carries the meter's 9 px scale too: darker than a caption grey.
// The light blue carries white words (a lit toggle) and is itself a word on the panels
// ("Find again"): 4.5:1 both ways.
constexpr ZqColors kZqColorsLight{
    LiveBrightness::light,
    0xFFEEF0F4, 0xFFFFFFFF, 0xFFF6F7F9, 0xFFE6E9EF, 0xFFDCE0E7, 0xFF1F2430, 0xFF363C48,
    0xFFD32F2F, 0xFFB7791F, 0xFF17874B, 0xFFF7F8FA, 0xFFC9CED8, 0xFF1F1405, 0xFFB42323,
    0xFFB4BCCB, 0xFF2563D9, 0xFFFFFFFF, 0xFF2563D9, 0xFF17874B,
    0xFF2563D9, 0xFFD32F2F, 0xFF17874B,
};

} // namespace

const ZqColors& ZqColors::dark()
{
    return kZqColorsDark;
}

const ZqColors& ZqColors::light()
{
    return kZqColorsLight;
}

const ZqColors& ZqColors::of(const QWidget* at)
{
    return LivePalette::of(at).isDark() ? kZqColorsDark : kZqColorsLight;
}
