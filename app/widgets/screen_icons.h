#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

struct ThemeColors;

// Line icons of the account screens, drawn with QPainter at any size.
namespace ScreenIcons {

QIcon backArrow(const QColor& colour);
QIcon mail(const QColor& colour);
QIcon person(const QColor& colour);
QIcon lock(const QColor& colour);
QIcon eye(const QColor& colour);
QIcon eyeOff(const QColor& colour);
QIcon phone(const QColor& colour);
// Three dots in a rounded box: a one-time code.
QIcon pin(const QColor& colour);
// The edition's mark when its logo picture is missing: a rounded square in the brand
// colour with the first letter of the name.
QPixmap editionMark(int size, const QColor& colour, const QString& name);
// One of the icons above in a colour role of the theme in force, drawn again in the new
// theme's colour after a change (ScreenIcons::themed(ScreenIcons::eye, &ThemeColors::onSurfaceVariant)).
QIcon themed(QIcon (*make)(const QColor&), QColor ThemeColors::*role);

} // namespace ScreenIcons
