#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

struct ThemeColors;
class QAbstractButton;
class QColor;
class QIcon;
class QLabel;
class QWidget;

// Icons drawn from the installed icon font by their ligature name ("folder", "lock",
// "drag_handle"), so no picture files ship for them. When the font is missing the
// name itself shows, which still tells what the icon stands for.
namespace MaterialIcon {

QLabel* label(const QString& name, int pixels, const QString& colour, QWidget* parent);
// The same in a colour chosen for the light theme, shown as the theme in force shows it
// and readable on its ground (ThemedStyle), also after a theme change.
QLabel* themedLabel(const QString& name, int pixels, const QString& lightColour, QWidget* parent);
// Gives a button the icon font and the ligature as its text.
void apply(QAbstractButton* button, const QString& name, int pixels);
// The glyph as a picture, for a button whose text stays words ("Make link").
QIcon icon(const QString& name, int pixels, const QColor& colour);
QString family();
// The ligature as an icon beside a button's words or in a text field, in one colour role
// of the theme in force, drawn again in the new theme's after a change.
QIcon roleIcon(const QString& name, QColor ThemeColors::*role);
// The same in a colour chosen for the light theme, drawn as the theme in force shows it
// (as the words of a style sheet written for the light theme are).
QIcon inkIcon(const QString& name, const QColor& lightColour);

} // namespace MaterialIcon
