#pragma once

#include <cstdint>

#include "app/config/live_brightness.h"

class QWidget;

// The colours of the desk UI kit, the standard live dialogs and the desk panels: two
// constant sets that switch together with LivePalette. None is computed from the
// palette's colours. ARGB, alpha in the top byte.
struct ZqColors {
    LiveBrightness brightness;
    std::uint32_t bg;
    std::uint32_t panel;
    std::uint32_t panelHi;
    std::uint32_t control;
    std::uint32_t border;
    std::uint32_t text;
    std::uint32_t textMuted;
    std::uint32_t red;
    std::uint32_t amber;
    std::uint32_t green;
    std::uint32_t well;
    std::uint32_t scale;
    std::uint32_t onAmber;
    std::uint32_t redText;
    std::uint32_t textFaint;
    std::uint32_t select;
    std::uint32_t onAccent;
    std::uint32_t accent;
    std::uint32_t success;
    // The accent, the red and the green as the ground of white words (a lit chip, a tag):
    // deep enough for them to read at 4.5:1, where the roles above are tuned as ink,
    // lines and dots on the desk's dark or light ground.
    std::uint32_t accentFill;
    std::uint32_t redFill;
    std::uint32_t greenFill;
    // The muted grey and the blue as small words where textMuted and accent fall short of
    // 4.5:1: small print on the control fill (a neutral tag, a number field's arrows, the
    // 3D studio's ruler, its light rings) and a blue word on a section header.
    std::uint32_t mutedInk;
    std::uint32_t accentInk;

    bool isDark() const { return brightness == LiveBrightness::dark; }

    static const ZqColors& dark();
    static const ZqColors& light();
    // The set whose brightness matches LivePalette::of(at); a prebuilt constant.
    static const ZqColors& of(const QWidget* at = nullptr);
};
