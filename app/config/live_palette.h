#pragma once

#include <cstdint>
#include <optional>

#include "app/config/live_brightness.h"
#include "app/config/theme_mode.h"

class QPalette;
class QWidget;

// The colours of the live studio's full screens and their dialogs: two constant sets,
// dark and light, picked by the live appearance mode and, in system mode, by the
// desktop's brightness. Colours are ARGB, alpha in the top byte.
struct LivePalette {
    struct Stop {
        double at;
        std::uint32_t argb;
    };

    LiveBrightness brightness;
    std::uint32_t bg;
    std::uint32_t bgDeep;
    std::uint32_t panel;
    std::uint32_t field;
    std::uint32_t popup;
    std::uint32_t raised;
    std::uint32_t thumbInk;
    // Top centre to bottom centre, padded outside its range.
    Stop bgGradient[3];
    std::uint32_t text;
    std::uint32_t textSoft;
    std::uint32_t textMuted;
    std::uint32_t textFaint;
    std::uint32_t lineStrong;
    std::uint32_t line;
    std::uint32_t divider;
    std::uint32_t tint;
    std::uint32_t accent;
    std::uint32_t onAccent;
    // The accent as the ground of words (a filled button): deep enough for onAccent to
    // read at 4.5:1, where the accent itself is tuned to stand out as a dot or a ring.
    std::uint32_t accentFill;

    bool isDark() const { return brightness == LiveBrightness::dark; }
    // `base` with this set's ground, words and hints: for a page shown over the studio
    // rather than in the app's own theme.
    QPalette inkPalette(QPalette base) const;

    static const LivePalette& dark();
    static const LivePalette& light();

    // The set for the current live appearance mode and desktop brightness. Called by
    // every view on every redraw: a lookup of a prebuilt constant, nothing allocated.
    // `at` is the asking view (the desktop's brightness is one for the whole process).
    static const LivePalette& of(const QWidget* at = nullptr);

    // The rule behind of(): dark and light as chosen; system follows the desktop and is
    // dark when the desktop says nothing.
    static const LivePalette& forLook(ThemeMode mode, std::optional<LiveBrightness> desktop);

    // The live appearance mode of()'s lookups use; LiveAppearance keeps it in step with
    // its own value.
    static ThemeMode currentMode();
    static void followMode(ThemeMode mode);
};
