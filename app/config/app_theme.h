#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

#include <optional>

// The colours of one theme, generated from a seed colour as a tonal scheme: each role
// is a tone (CIE L*, 0 black .. 100 white) of one of five palettes that keep the seed's
// hue (primary, secondary, tertiary, neutral, neutral variant) plus the error palette.
struct ThemeColors {
    bool dark = false;
    QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
    QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QColor tertiary;
    QColor error, onError, errorContainer, onErrorContainer;
    QColor success; // what went well or is let through (an approval), at the accent tone
    QColor surface, onSurface, surfaceVariant, onSurfaceVariant, surfaceContainer, surfaceContainerHigh;
    QColor outline, outlineVariant;
    QColor inverseSurface, onInverseSurface;
};

// One built theme: its colours, the palette and the application style sheet that carry
// them to every widget. Screens read colours from here (AppTheme::current()), never
// from their own constants.
struct ThemeData {
    ThemeColors colors;
    QPalette palette;
    QString styleSheet;
    QString fontFamily = QStringLiteral("Roboto");
};

class AppTheme {
public:
    static constexpr unsigned kDefaultSeed = 0xFF2196F3u; // the standard material blue

    static ThemeData buildLight(std::optional<QColor> seed = std::nullopt);
    static ThemeData buildDark(std::optional<QColor> seed = std::nullopt);

    // The theme last applied by the root view (light with the default seed before).
    static const ThemeData& current();
    static void setCurrent(const ThemeData& theme);
    // Makes the theme the application's: current(), palette, font and style sheet, as
    // the running app draws every widget.
    static void apply(const ThemeData& theme);

    // A tone (0..100) of the colour's hue at the given chroma, brought into sRGB by
    // lowering the chroma where needed.
    static QColor tone(const QColor& hueSource, double chroma, double tone);
    // CIE L* of a colour (its tone).
    static double toneOf(const QColor& color);

    // A colour chosen for the light theme, as the theme in force shows it: unchanged in
    // light; in dark its tone moves to where the dark scheme puts the same role (page
    // 98 to 6, card 100 to 12, lines 90 to 20, accents 40 to 76, ink 10 to 90), keeping
    // hue and chroma. Translucent black and white (scrims, sheens) stay as they are.
    static QColor ink(const QColor& lightColor);
    static QColor inkFor(const QColor& lightColor, bool dark);
    // The same for every colour a style sheet names (#rgb, #rrggbb, rgb(), rgba(),
    // white, black, grey).
    static QString inkCss(const QString& lightCss);
    static QString inkCssFor(const QString& lightCss, bool dark);

    // WCAG contrast ratio of two opaque colours (1 .. 21).
    static double contrast(const QColor& a, const QColor& b);
    // The colour, its tone moved away from `ground` (hue and chroma kept) until it
    // stands out at least `ratio` : 1; unchanged when it already does.
    static QColor readableOn(const QColor& ink, const QColor& ground, double ratio);
    // The ground text is read on in the theme: the lower-contrast one of its page and
    // card colours, so ink fit for it reads on both.
    static QColor textGround(const ThemeColors& c);

private:
    static ThemeData build(const QColor& seed, bool dark);
    static QString buildStyleSheet(const ThemeColors& c);
};
