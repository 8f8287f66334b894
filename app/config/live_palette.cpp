/*
 * Picks one of two compile-time colour sets from a process-wide mode and, when that mode is
 * system, from the desktop's reported scheme. followMode stores the mode, of() reads it on each
 * call, and forLook holds the choice itself, free of any global state. Callers get references to
 * constants, which stay valid for the whole run.
 */
#include "app/config/live_palette.h"

#include "platform/desktop_color_scheme.h"

#include <QColor>
#include <QPalette>

namespace {

// Values are matched to the struct's fields by position, and nearly all share one type, so a field
// added or moved there shifts colours silently unless both sets change with it.
constexpr LivePalette kLivePaletteDark{
    LiveBrightness::dark,
    0xFF141A26, 0xFF0C1019, 0xFF1B2232, 0xFF1B2232, 0xFF141A26, 0xFF232C40, 0xFF97A1B6,
    {{0.0, 0xFF1B2232}, {0.55, 0xFF141A26}, {1.0, 0xFF111723}},
    0xFFEEF1F7, 0xFFC3CAD8, 0xFF97A1B6, 0xFF97A1B6, 0xFF33405C, 0xFF273046, 0xFF0C1019, 0x33000000,
    0xFFFF5C5F, 0xFFFFFFFF, 0xFFD32F2F,
};

// The light set's text and line colours are one near-black (0x15171C) at several opacities.
// The faintest text and the accent are still words on the panels (a row's number, a PIN,
// the open tab): 4.5:1 on the grounds they are written on, in both sets.
constexpr LivePalette kLivePaletteLight{
    LiveBrightness::light,
    0xFFF1F2F5, 0xFFE7E9ED, 0xFFFFFFFF, 0xFFE2E4EA, 0xFFFFFFFF, 0xFFD7DAE1, 0xFF4A4E57,
    {{0.0, 0xFFFDFDFE}, {0.55, 0xFFEDEEF2}, {1.0, 0xFFDADCE2}},
    0xFF101216, 0xC415171C, 0xA615171C, 0xC415171C, 0x5415171C, 0x2415171C, 0x2E15171C, 0x1415171C,
    0xFFBF2626, 0xFFFFFFFF, 0xFFD32F2F,
};

ThemeMode gLivePaletteMode = ThemeMode::light;

} // namespace

const LivePalette& LivePalette::dark()
{
    return kLivePaletteDark;
}

const LivePalette& LivePalette::light()
{
    return kLivePaletteLight;
}

const LivePalette& LivePalette::forLook(ThemeMode mode, std::optional<LiveBrightness> desktop)
{
    switch (mode) {
    case ThemeMode::dark: return kLivePaletteDark;
    case ThemeMode::light: return kLivePaletteLight;
    case ThemeMode::system: break;
    }
    // An empty optional equals no value, so an unknown desktop falls to the dark set.
    return desktop == LiveBrightness::light ? kLivePaletteLight : kLivePaletteDark;
}

const LivePalette& LivePalette::of(const QWidget*)
{
    // A fixed mode is answered without asking the desktop at all.
    if (gLivePaletteMode != ThemeMode::system)
        return forLook(gLivePaletteMode, std::nullopt);
    switch (platform::DesktopColorScheme::instance().scheme()) {
    case platform::DesktopColorScheme::Scheme::light: return forLook(ThemeMode::system, LiveBrightness::light);
    case platform::DesktopColorScheme::Scheme::dark: return forLook(ThemeMode::system, LiveBrightness::dark);
    case platform::DesktopColorScheme::Scheme::unknown: break;
    }
    return forLook(ThemeMode::system, std::nullopt);
}

ThemeMode LivePalette::currentMode()
{
    return gLivePaletteMode;
}

void LivePalette::followMode(ThemeMode mode)
{
    // Only stores the mode; no repaint is requested here, so views show it when they next draw.
    gLivePaletteMode = mode;
}

QPalette LivePalette::inkPalette(QPalette base) const
{
    // fromRgba keeps the alpha byte, which the plain QColor(QRgb) constructor drops: the light
    // set's textSoft has alpha 0xC4, 196 of 255. Roles not set here stay as in the caller's
    // palette.
    base.setColor(QPalette::Window, QColor::fromRgba(bg));
    base.setColor(QPalette::WindowText, QColor::fromRgba(text));
    base.setColor(QPalette::Text, QColor::fromRgba(text));
    base.setColor(QPalette::PlaceholderText, QColor::fromRgba(textSoft));
    return base;
}
