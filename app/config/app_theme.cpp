#include "app/config/app_theme.h"

#include "app/config/app_style.h"
#include "app/config/style_change_hold.h"

#include "app/data/icon_font_glyphs.h"

#include <QApplication>
#include <QFont>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// ---- sRGB <-> CIE Lab (D65) -------------------------------------------------------------
double linear(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double gammaOf(double c)
{
    return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
}

constexpr double kXn = 0.95047, kYn = 1.0, kZn = 1.08883;

double labF(double t)
{
    return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0;
}

double labFInv(double t)
{
    const double t3 = t * t * t;
    return t3 > 216.0 / 24389.0 ? t3 : (116.0 * t - 16.0) / (24389.0 / 27.0);
}

struct Lch {
    double l, c, h; // h in radians
};

Lch toLch(const QColor& color)
{
    const double r = linear(color.redF()), g = linear(color.greenF()), b = linear(color.blueF());
    const double x = 0.4124564 * r + 0.3575761 * g + 0.1804375 * b;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = 0.0193339 * r + 0.1191920 * g + 0.9503041 * b;
    const double fx = labF(x / kXn), fy = labF(y / kYn), fz = labF(z / kZn);
    const double l = 116.0 * fy - 16.0, a = 500.0 * (fx - fy), bb = 200.0 * (fy - fz);
    return {l, std::hypot(a, bb), std::atan2(bb, a)};
}

// False when the colour lies outside sRGB.
bool fromLch(double l, double c, double h, QColor* out)
{
    const double a = c * std::cos(h), bb = c * std::sin(h);
    const double fy = (l + 16.0) / 116.0, fx = fy + a / 500.0, fz = fy - bb / 200.0;
    const double x = kXn * labFInv(fx), y = kYn * labFInv(fy), z = kZn * labFInv(fz);
    const double r = 3.2404542 * x - 1.5371385 * y - 0.4985314 * z;
    const double g = -0.9692660 * x + 1.8760108 * y + 0.0415560 * z;
    const double b = 0.0556434 * x - 0.2040259 * y + 1.0572252 * z;
    constexpr double eps = 1e-4;
    const bool inside = r >= -eps && r <= 1 + eps && g >= -eps && g <= 1 + eps && b >= -eps && b <= 1 + eps;
    auto ch = [](double v) { return std::clamp(gammaOf(std::clamp(v, 0.0, 1.0)), 0.0, 1.0); };
    *out = QColor::fromRgbF(float(ch(r)), float(ch(g)), float(ch(b)));
    return inside;
}

QString css(const QColor& c)
{
    if (c.alpha() == 255)
        return c.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QColor withAlpha(QColor c, double alpha)
{
    c.setAlphaF(float(alpha));
    return c;
}

} // namespace

QColor AppTheme::tone(const QColor& hueSource, double chroma, double t)
{
    const double h = toLch(hueSource).h;
    if (t <= 0)
        return QColor(0, 0, 0);
    if (t >= 100)
        return QColor(255, 255, 255);
    QColor out;
    // Lower the chroma until the colour fits into sRGB (binary search).
    if (fromLch(t, chroma, h, &out))
        return out;
    double lo = 0, hi = chroma;
    for (int i = 0; i < 24; ++i) {
        const double mid = (lo + hi) / 2;
        if (fromLch(t, mid, h, &out))
            lo = mid;
        else
            hi = mid;
    }
    fromLch(t, lo, h, &out);
    return out;
}

double AppTheme::toneOf(const QColor& color)
{
    return toLch(color).l;
}

namespace {

// Light tone -> dark tone for the same role, linear between the anchors.
double darkToneOf(double t)
{
    static constexpr double anchors[][2] = {
        {0, 96}, {10, 90}, {25, 84}, {40, 76}, {50, 66}, {60, 54}, {70, 42},
        {80, 30}, {90, 20}, {95, 10}, {98, 6}, {100, 12},
    };
    t = std::clamp(t, 0.0, 100.0);
    for (size_t i = 1; i < std::size(anchors); ++i) {
        if (t <= anchors[i][0]) {
            const double span = anchors[i][0] - anchors[i - 1][0];
            const double f = span > 0 ? (t - anchors[i - 1][0]) / span : 0;
            return anchors[i - 1][1] + f * (anchors[i][1] - anchors[i - 1][1]);
        }
    }
    return anchors[std::size(anchors) - 1][1];
}

} // namespace

QColor AppTheme::inkFor(const QColor& lightColor, bool dark)
{
    if (!dark || !lightColor.isValid())
        return lightColor;
    const Lch lch = toLch(lightColor);
    if (lightColor.alpha() < 255 && lch.c < 2 && (lch.l < 1 || lch.l > 99))
        return lightColor;
    QColor out = lch.c < 2 ? tone(QColor(128, 128, 128), 0, darkToneOf(lch.l)) : tone(lightColor, lch.c, darkToneOf(lch.l));
    out.setAlpha(lightColor.alpha());
    return out;
}

QColor AppTheme::ink(const QColor& lightColor)
{
    return inkFor(lightColor, current().colors.dark);
}

QString AppTheme::inkCssFor(const QString& lightCss, bool dark)
{
    if (!dark)
        return lightCss;
    // Hex after a selector's '#' is an object name, not a colour: only values (after ':'
    // or inside a value) are taken, which the lookbehind on the name's characters gives.
    static const QRegularExpression colour(QStringLiteral(
        "#([0-9a-fA-F]{8}|[0-9a-fA-F]{6}|[0-9a-fA-F]{3})(?![\\w-])"
        "|rgba?\\(\\s*(\\d+)\\s*,\\s*(\\d+)\\s*,\\s*(\\d+)\\s*(?:,\\s*([0-9.]+%?)\\s*)?\\)"
        "|(?<![\\w-])(white|black|gr[ae]y)(?![\\w-])"));
    QString out;
    out.reserve(lightCss.size());
    qsizetype last = 0;
    auto it = colour.globalMatch(lightCss);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        QColor c;
        if (!m.captured(1).isEmpty()) {
            // A selector: "#name" right after start, '{', ',' or white space with a '{' to come.
            const qsizetype colon = lightCss.lastIndexOf(QLatin1Char(':'), m.capturedStart());
            const qsizetype brace = std::max(lightCss.lastIndexOf(QLatin1Char('{'), m.capturedStart()),
                                             lightCss.lastIndexOf(QLatin1Char(';'), m.capturedStart()));
            const qsizetype close = lightCss.lastIndexOf(QLatin1Char('}'), m.capturedStart());
            if (colon < 0 || colon < brace || colon < close)
                continue;
            const QString hex = m.captured(1);
            // Style sheets write #aarrggbb with the alpha first, as QColor reads it.
            c = QColor(QLatin1Char('#') + hex);
        } else if (!m.captured(2).isEmpty()) {
            c = QColor(m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
            const QString a = m.captured(5);
            if (!a.isEmpty()) {
                if (a.endsWith(QLatin1Char('%')))
                    c.setAlphaF(float(std::clamp(a.chopped(1).toDouble() / 100.0, 0.0, 1.0)));
                else if (a.contains(QLatin1Char('.')) || a.toDouble() <= 1.0)
                    c.setAlphaF(float(std::clamp(a.toDouble(), 0.0, 1.0)));
                else
                    c.setAlpha(std::clamp(a.toInt(), 0, 255));
            }
        } else {
            const QString name = m.captured(6).toLower();
            c = name == QLatin1String("white") ? QColor(255, 255, 255)
                : name == QLatin1String("black") ? QColor(0, 0, 0)
                                                 : QColor(128, 128, 128);
        }
        if (!c.isValid())
            continue;
        out += QStringView(lightCss).mid(last, m.capturedStart() - last);
        out += css(inkFor(c, true));
        last = m.capturedEnd();
    }
    out += QStringView(lightCss).mid(last);
    return out;
}

double AppTheme::contrast(const QColor& a, const QColor& b)
{
    const auto lum = [](const QColor& c) {
        const double r = linear(c.redF()), g = linear(c.greenF()), bl = linear(c.blueF());
        return 0.2126 * r + 0.7152 * g + 0.0722 * bl;
    };
    const double la = lum(a), lb = lum(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor AppTheme::readableOn(const QColor& ink, const QColor& ground, double ratio)
{
    if (!ink.isValid() || !ground.isValid() || contrast(ink, ground) >= ratio)
        return ink;
    const Lch lch = toLch(ink);
    const bool darker = toLch(ground).l >= 50;
    for (double t = lch.l; t >= 0 && t <= 100; t += darker ? -1.0 : 1.0) {
        QColor c = lch.c < 2 ? tone(QColor(128, 128, 128), 0, t) : tone(ink, lch.c, t);
        if (contrast(c, ground) >= ratio) {
            c.setAlpha(ink.alpha());
            return c;
        }
    }
    QColor end = darker ? QColor(0, 0, 0) : QColor(255, 255, 255);
    end.setAlpha(ink.alpha());
    return end;
}

QColor AppTheme::textGround(const ThemeColors& c)
{
    // Light: cards (container) are darker than the page; dark: the raised card is lighter.
    return c.dark ? c.surfaceContainerHigh : c.surfaceContainer;
}

QString AppTheme::inkCss(const QString& lightCss)
{
    return inkCssFor(lightCss, current().colors.dark);
}

ThemeData AppTheme::buildLight(std::optional<QColor> seed)
{
    return build(seed && seed->isValid() ? *seed : QColor::fromRgba(kDefaultSeed), false);
}

ThemeData AppTheme::buildDark(std::optional<QColor> seed)
{
    return build(seed && seed->isValid() ? *seed : QColor::fromRgba(kDefaultSeed), true);
}

namespace {
ThemeData& currentTheme()
{
    static ThemeData theme = AppTheme::buildLight();
    return theme;
}
} // namespace

const ThemeData& AppTheme::current()
{
    return currentTheme();
}

void AppTheme::setCurrent(const ThemeData& theme)
{
    currentTheme() = theme;
}

void AppTheme::apply(const ThemeData& theme)
{
    setCurrent(theme);
    AppStyle::install();
    QApplication::setPalette(theme.palette);
    QFont font = QApplication::font();
    font.setFamily(theme.fontFamily);
    font.setPixelSize(14);
    QApplication::setFont(font);
    // Changing one sheet for another repolishes every widget once per widget above it
    // (about a second on a full window); going through no sheet restyles each once.
    if (!qApp->styleSheet().isEmpty() && qApp->styleSheet() != theme.styleSheet) {
        const StyleChangeHold hold;
        qApp->setStyleSheet(QString());
        qApp->setStyleSheet(theme.styleSheet);
        return;
    }
    qApp->setStyleSheet(theme.styleSheet);
}

ThemeData AppTheme::build(const QColor& seed, bool dark)
{
    const double seedChroma = toLch(seed).c;
    // Chromas of the palettes, in Lab units (roughly the scheme-from-seed proportions).
    const double pc = std::max(seedChroma, 48.0), sc = 16.0, nc = 4.0, nvc = 8.0;
    const QColor tertiaryHue = QColor::fromHslF(std::fmod(seed.hslHueF() + 60.0 / 360.0 + 1.0, 1.0), 0.6f, 0.5f);
    const QColor errorHue(0xB3, 0x26, 0x1E);
    auto P = [&](double t) { return tone(seed, pc, t); };
    auto S = [&](double t) { return tone(seed, sc, t); };
    auto N = [&](double t) { return tone(seed, nc, t); };
    auto NV = [&](double t) { return tone(seed, nvc, t); };
    auto E = [&](double t) { return tone(errorHue, 84, t); };
    const QColor successHue(0x2E, 0x7D, 0x32);
    auto G = [&](double t) { return tone(successHue, 56, t); };

    ThemeColors c;
    c.dark = dark;
    if (!dark) {
        c.primary = P(40); c.onPrimary = P(100); c.primaryContainer = P(90); c.onPrimaryContainer = P(10);
        c.secondary = S(40); c.onSecondary = S(100); c.secondaryContainer = S(90); c.onSecondaryContainer = S(10);
        c.tertiary = tone(tertiaryHue, 24, 40);
        c.error = E(40); c.onError = E(100); c.errorContainer = E(90); c.onErrorContainer = E(10);
        c.success = G(40);
        c.surface = N(98); c.onSurface = N(10); c.surfaceVariant = NV(90); c.onSurfaceVariant = NV(30);
        c.surfaceContainer = N(94); c.surfaceContainerHigh = N(92);
        c.outline = NV(50); c.outlineVariant = NV(80);
        c.inverseSurface = N(20); c.onInverseSurface = N(95);
    } else {
        c.primary = P(80); c.onPrimary = P(20); c.primaryContainer = P(30); c.onPrimaryContainer = P(90);
        c.secondary = S(80); c.onSecondary = S(20); c.secondaryContainer = S(30); c.onSecondaryContainer = S(90);
        c.tertiary = tone(tertiaryHue, 24, 80);
        c.error = E(80); c.onError = E(20); c.errorContainer = E(30); c.onErrorContainer = E(90);
        c.success = G(80);
        c.surface = N(6); c.onSurface = N(90); c.surfaceVariant = NV(30); c.onSurfaceVariant = NV(80);
        c.surfaceContainer = N(12); c.surfaceContainerHigh = N(17);
        c.outline = NV(60); c.outlineVariant = NV(30);
        c.inverseSurface = N(90); c.onInverseSurface = N(20);
    }

    ThemeData theme;
    theme.colors = c;
    QPalette& p = theme.palette;
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = g == QPalette::Disabled;
        const QColor text = disabled ? withAlpha(c.onSurface, 0.38) : c.onSurface;
        p.setColor(g, QPalette::Window, c.surface);
        p.setColor(g, QPalette::WindowText, text);
        p.setColor(g, QPalette::Base, c.surface);
        p.setColor(g, QPalette::AlternateBase, c.surfaceContainer);
        p.setColor(g, QPalette::Text, text);
        // Opaque: a see-through placeholder read under 4.5:1 on the raised grounds of dark.
        p.setColor(g, QPalette::PlaceholderText, c.onSurfaceVariant);
        p.setColor(g, QPalette::Button, c.surfaceContainerHigh);
        p.setColor(g, QPalette::ButtonText, disabled ? withAlpha(c.onSurface, 0.38) : c.primary);
        p.setColor(g, QPalette::BrightText, c.onPrimary);
        p.setColor(g, QPalette::Highlight, c.primary);
        p.setColor(g, QPalette::HighlightedText, c.onPrimary);
        p.setColor(g, QPalette::Link, c.primary);
        p.setColor(g, QPalette::ToolTipBase, c.inverseSurface);
        p.setColor(g, QPalette::ToolTipText, c.onInverseSurface);
        p.setColor(g, QPalette::Light, c.surfaceContainerHigh);
        p.setColor(g, QPalette::Midlight, c.surfaceContainer);
        p.setColor(g, QPalette::Mid, c.outlineVariant);
        p.setColor(g, QPalette::Dark, c.outline);
        p.setColor(g, QPalette::Shadow, QColor(0, 0, 0));
    }
    theme.styleSheet = buildStyleSheet(c);
    return theme;
}

QString AppTheme::buildStyleSheet(const ThemeColors& c)
{
    // Text fields: outlined, radius 10, padding 12 vertical / 14 horizontal. Cards: flat,
    // radius 12. Scroll bars: thumb always shown, 6 thick, radius 10, grey at 40 %.
    // Buttons take a role through the "variant" property: "filled" (default for
    // QPushButton), "tonal", "text" (link-like), "outlined", "danger", "dangerText",
    // "chip" and "tab" (the last two checkable). A button that gives itself a text colour
    // takes a variant without a fill ("text", "outlined") so the default fill never
    // lies under it.
    const QString grey40 = QStringLiteral("rgba(158, 158, 158, 102)");
    QString s;
    // The text family comes from the application font (apply()): a family rule on every
    // widget here would also override the icon font an icon label sets for itself, and
    // the label would show the icon's name.
    const QString iconFamily = iconFontFamily();
    if (!iconFamily.isEmpty())
        s += QStringLiteral("*[materialIcon=\"true\"] { font-family: \"%1\"; }\n").arg(iconFamily);
    s += QStringLiteral("QDialog, QMessageBox { background: %1; color: %2; }\n").arg(css(c.surfaceContainerHigh), css(c.onSurface));
    // Plain labels take their colour from the palette (WindowText is onSurface), so a
    // part of the window with a look of its own (the studio's dark desk) sets its palette
    // and its labels follow it.
    s += QStringLiteral("QLabel { background: transparent; }\n");
    s += QStringLiteral("QLabel[role=\"secondary\"] { color: %1; }\n").arg(css(c.onSurfaceVariant));
    s += QStringLiteral("QLabel[role=\"error\"] { color: %1; }\n").arg(css(c.error));
    s += QStringLiteral("QLabel[role=\"errorBox\"] { color: %1; background: %2; border: 1px solid %3; border-radius: 8px; padding: 10px 12px; }\n")
             .arg(css(c.onErrorContainer), css(c.errorContainer), css(withAlpha(c.error, 0.5)));
    // No text colour here: the palette's Text is the same ink, and a style sheet colour
    // makes the toolkit draw the placeholder in it at half opacity (3.1:1 in light),
    // not in the palette's placeholder colour.
    s += QStringLiteral("QLineEdit { font-size: 15px; background: transparent; border: 1px solid %1; border-radius: 10px; padding: 12px 14px; selection-background-color: %2; selection-color: %3; }\n")
             .arg(css(c.outline), css(c.primary), css(c.onPrimary));
    s += QStringLiteral("QLineEdit:focus { border: 2px solid %1; padding: 11px 13px; }\n").arg(css(c.primary));
    s += QStringLiteral("QLineEdit[invalid=\"true\"] { border: 2px solid %1; padding: 11px 13px; }\n").arg(css(c.error));
    // Search fields in a fixed 38-40 px bar: the form fields' 12 px top and bottom padding
    // would leave less than one line of text and cut the placeholder's lower half.
    s += QStringLiteral("QLineEdit[compact=\"true\"] { padding-top: 2px; padding-bottom: 2px; }\n");
    s += QStringLiteral("QLineEdit[compact=\"true\"]:focus { padding-top: 1px; padding-bottom: 1px; }\n");
    s += QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 20px; padding: 10px 24px; font-weight: 500; }\n")
             .arg(css(c.primary), css(c.onPrimary));
    s += QStringLiteral("QPushButton:hover { background: %1; }\n").arg(css(c.primary.lighter(c.dark ? 108 : 112)));
    s += QStringLiteral("QPushButton:disabled { background: %1; color: %2; }\n")
             .arg(css(withAlpha(c.onSurface, 0.12)), css(withAlpha(c.onSurface, 0.38)));
    // A flat button has no fill: drawn as a text button, whatever colour it gives itself.
    s += QStringLiteral("QPushButton:flat { background: transparent; color: %1; padding: 6px 8px; border-radius: 8px; }\n").arg(css(c.primary));
    s += QStringLiteral("QPushButton:flat:hover { background: %1; }\n").arg(css(withAlpha(c.primary, 0.08)));
    s += QStringLiteral("QPushButton:flat:disabled { background: transparent; color: %1; }\n").arg(css(withAlpha(c.onSurface, 0.38)));
    s += QStringLiteral("QPushButton[variant=\"text\"] { background: transparent; color: %1; padding: 6px 8px; border-radius: 8px; }\n").arg(css(c.primary));
    s += QStringLiteral("QPushButton[variant=\"text\"]:hover { background: %1; }\n").arg(css(withAlpha(c.primary, 0.08)));
    s += QStringLiteral("QPushButton[variant=\"text\"]:disabled { background: transparent; color: %1; }\n").arg(css(withAlpha(c.onSurface, 0.38)));
    s += QStringLiteral("QPushButton[variant=\"outlined\"] { background: transparent; color: %1; border: 1px solid %2; border-radius: 20px; }\n").arg(css(c.primary), css(c.outline));
    s += QStringLiteral("QPushButton[variant=\"outlined\"]:hover { background: %1; }\n").arg(css(withAlpha(c.primary, 0.08)));
    s += QStringLiteral("QPushButton[variant=\"outlined\"]:disabled { background: transparent; color: %1; border-color: %2; }\n")
             .arg(css(withAlpha(c.onSurface, 0.38)), css(withAlpha(c.onSurface, 0.12)));
    // A quieter filled button for second actions beside a filled one.
    s += QStringLiteral("QPushButton[variant=\"tonal\"] { background: %1; color: %2; }\n").arg(css(c.secondaryContainer), css(c.onSecondaryContainer));
    s += QStringLiteral("QPushButton[variant=\"tonal\"]:hover { background: %1; }\n").arg(css(c.secondaryContainer.darker(c.dark ? 80 : 106)));
    // Destructive actions: filled in the error colour, or as text in it.
    s += QStringLiteral("QPushButton[variant=\"danger\"] { background: %1; color: %2; }\n").arg(css(c.error), css(c.onError));
    s += QStringLiteral("QPushButton[variant=\"danger\"]:hover { background: %1; }\n").arg(css(c.error.lighter(c.dark ? 108 : 112)));
    s += QStringLiteral("QPushButton[variant=\"dangerText\"] { background: transparent; color: %1; padding: 6px 8px; border-radius: 8px; }\n").arg(css(c.error));
    s += QStringLiteral("QPushButton[variant=\"dangerText\"]:hover { background: %1; }\n").arg(css(withAlpha(c.error, 0.08)));
    // Filter chips (checkable): outlined when off, filled with the secondary container when on.
    s += QStringLiteral("QPushButton[variant=\"chip\"] { background: transparent; color: %1; border: 1px solid %2; border-radius: 8px; padding: 5px 12px; font-weight: 500; }\n")
             .arg(css(c.onSurfaceVariant), css(c.outline));
    s += QStringLiteral("QPushButton[variant=\"chip\"]:hover { background: %1; }\n").arg(css(withAlpha(c.onSurface, 0.08)));
    s += QStringLiteral("QPushButton[variant=\"chip\"]:checked { background: %1; color: %2; border-color: %1; }\n")
             .arg(css(c.secondaryContainer), css(c.onSecondaryContainer));
    // A chip that stands for the filter a whole list is read through is filled with the
    // primary colour when on, so the filter in force reads at a glance; some also set
    // their label bold then.
    s += QStringLiteral("QPushButton[variant=\"chip\"][fill=\"primary\"]:checked { background: %1; color: %2; border-color: %1; }\n")
             .arg(css(c.primary), css(c.onPrimary));
    s += QStringLiteral("QPushButton[variant=\"chip\"][boldWhenOn=\"true\"]:checked { font-weight: 700; }\n");
    // Tabs drawn as buttons (checkable): the checked one underlined in the primary colour.
    s += QStringLiteral("QPushButton[variant=\"tab\"] { background: transparent; color: %1; border: none; border-bottom: 2px solid transparent; border-radius: 0; padding: 8px 12px; }\n")
             .arg(css(c.onSurfaceVariant));
    s += QStringLiteral("QPushButton[variant=\"tab\"]:hover { background: %1; }\n").arg(css(withAlpha(c.onSurface, 0.08)));
    s += QStringLiteral("QPushButton[variant=\"tab\"]:checked { color: %1; border-bottom: 2px solid %1; font-weight: 700; }\n").arg(css(c.primary));
    s += QStringLiteral("QToolButton { background: transparent; border: none; border-radius: 20px; padding: 6px; color: %1; }\n").arg(css(c.onSurfaceVariant));
    s += QStringLiteral("QToolButton:hover { background: %1; }\n").arg(css(withAlpha(c.onSurface, 0.08)));
    // A tool button that cannot act is dimmed like every other disabled control.
    s += QStringLiteral("QToolButton:disabled { color: %1; }\n").arg(css(withAlpha(c.onSurface, 0.38)));
    s += QStringLiteral("QFrame[card=\"true\"] { background: %1; border: none; border-radius: 12px; }\n").arg(css(c.surfaceContainer));
    s += QStringLiteral("QFrame[divider=\"true\"] { background: %1; max-height: 1px; min-height: 1px; border: none; }\n").arg(css(c.outlineVariant));
    s += QStringLiteral("QScrollArea { background: transparent; border: none; }\n");
    s += QStringLiteral("QScrollArea > QWidget > QWidget { background: transparent; }\n");
    s += QStringLiteral("QScrollBar:vertical { background: transparent; width: 6px; margin: 0; }\n");
    s += QStringLiteral("QScrollBar:horizontal { background: transparent; height: 6px; margin: 0; }\n");
    s += QStringLiteral("QScrollBar::handle { background: %1; border-radius: 3px; min-height: 24px; min-width: 24px; }\n").arg(grey40);
    s += QStringLiteral("QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }\n");
    s += QStringLiteral("QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }\n");
    s += QStringLiteral("QToolTip { background: %1; color: %2; border: none; padding: 4px 8px; }\n").arg(css(c.inverseSurface), css(c.onInverseSurface));
    return s;
}
