#include "app/config/zq_colors.h"

#include "app/config/live_palette.h"

namespace {

// The small print that the muted grey does not carry at 4.5:1 (the 3D studio's ruler on
// the control fill) takes the lighter muted ink.
constexpr ZqColors kZqColorsDark{
    LiveBrightness::dark,
    0xFF0E1117, 0xFF161A22, 0xFF1C212B, 0xFF262C38, 0xFF2A3140, 0xFFEDF0F5, 0xFF9AA3B4,
    0xFFEF4444, 0xFFE5A23A, 0xFF2FBF71, 0xFF12161D, 0xFF39425A, 0xFF1A1206, 0xFFFF7A7C,
    0xFF4A5468, 0xFF4C8DFF, 0xFFFFFFFF, 0xFF4C8DFF, 0xFF2FBF71,
    0xFF2A66D9, 0xFFD32F2F, 0xFF17874B,
    0xFFB3BBC8, 0xFF4C8DFF,
};

// The light blue carries white words (a lit toggle) at 4.5:1; as a word on a section
// header ("Find again") it takes the deeper blue ink, and small print on the control fill
// the darker muted ink.
constexpr ZqColors kZqColorsLight{
    LiveBrightness::light,
    0xFFEEF0F4, 0xFFFFFFFF, 0xFFF6F7F9, 0xFFE6E9EF, 0xFFDCE0E7, 0xFF1F2430, 0xFF5B6474,
    0xFFD32F2F, 0xFFB7791F, 0xFF17874B, 0xFFF7F8FA, 0xFFC9CED8, 0xFF1F1405, 0xFFB42323,
    0xFFB4BCCB, 0xFF2F6FEB, 0xFFFFFFFF, 0xFF2F6FEB, 0xFF17874B,
    0xFF2563D9, 0xFFD32F2F, 0xFF17874B,
    0xFF363C48, 0xFF2563D9,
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
