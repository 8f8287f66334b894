#pragma once

#include <QColor>
#include <QPixmap>

// Small painted icons of the template browser.
namespace BrowseIcons {
QPixmap heart(int size, const QColor& colour, bool filled);
QPixmap heartBroken(int size, const QColor& colour);
QPixmap dashboard(int size, const QColor& colour);
QPixmap category(int size, const QColor& colour);
QPixmap chevron(int size, const QColor& colour, bool right);
QPixmap plus(int size, const QColor& colour);
QPixmap check(int size, const QColor& colour);
QPixmap lock(int size, const QColor& colour);
QPixmap brokenImage(int size, const QColor& colour);
// Line icons of the browsing screens' states, headers and actions.
enum class Line { offline, search, searchOff, history, folder, bolt, clock, sparkle, gift, giftOutline, play, house,
                  houseOutline, boxEmpty, boxTicked, refresh, support, phone, chat, dots, edit, trash, close };
QPixmap line(Line kind, int size, const QColor& colour);
} // namespace BrowseIcons
