#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QStyle>

#include <functional>

struct ThemeColors;

// One-colour icons made from symbol and emoji glyphs: the glyph is drawn and every
// pixel it covers takes the given colour, so colour emoji become flat silhouettes.
namespace GlyphIcons {

enum Kind {
    Close, Search, Flag, Pin, Translate, Briefcase, Microphone, LiveTv, Film, Brush, Sparkles,
    Dots, Broadcast, Chat, Camera, Cross, Television, Plus, Link, Forward, Check, Error, DropDown,
    Gauge, ThumbUp, HighDefinition, VideoCamera, Computer,
};

QPixmap pixmap(Kind kind, int size, const QColor& colour);
QIcon icon(Kind kind, const QColor& colour);
// The same silhouette of any symbol or emoji text.
QPixmap pixmapOf(const QString& glyph, int size, const QColor& colour);
// The same with its strokes thickened by about a pixel at 18 px, so that the hairlines
// of an outlined symbol cover their pixels and show in their colour.
QPixmap strongPixmapOf(const QString& glyph, int size, const QColor& colour);
// An icon of the glyph in a colour chosen for the light theme, drawn each time in that
// colour as the theme in force shows it (AppTheme::ink), so it follows a theme change.
QIcon themedIcon(const QString& glyph, int size, const QColor& lightColour);
// An icon of the glyph in one colour role of the theme in force (&ThemeColors::onPrimary
// for an icon on a filled button), drawn again in the new theme's after a change.
QIcon roleIcon(const QString& glyph, int size, QColor ThemeColors::*role);
// The same drawn with firmer strokes (strongPixmapOf): for thin outlined symbols.
QIcon strongRoleIcon(const QString& glyph, int size, QColor ThemeColors::*role);
// The style's standard picture as a silhouette in one colour role, drawn the same way: the
// style's own pictures keep fixed tones that sink into a filled button's blue or a dark page.
QIcon roleStandardIcon(QStyle::StandardPixmap picture, QColor ThemeColors::*role);
// An icon that `draw` paints anew at each paint, at most `size` pixels square, in the colour
// `colour` gives at that moment (38 % of it when disabled): the engine under the icons above,
// for pictures drawn elsewhere (the icon font's ligatures).
using IconDraw = std::function<QPixmap(int side, const QColor& ink)>;
QIcon drawnIcon(IconDraw draw, int size, std::function<QColor()> colour);

} // namespace GlyphIcons
