#pragma once

#include <functional>

class QMenu;
class QString;
class QWidgetAction;

// A menu entry whose text is drawn in the theme's error red (a removal among plain
// entries): a plain menu action takes the menu's one text colour. A mouse click closes
// the menu and runs `clicked`; the keyboard's Enter triggers the action through the
// menu as for any entry.
QWidgetAction* dangerMenuEntry(const QString& text, QMenu* menu, std::function<void()> clicked);
// The same in another colour role of the theme ("primary" for an entry in the accent
// blue), added to `menu` and run by the keyboard's Enter as well as by a click.
QWidgetAction* tintedMenuEntry(const QString& text, const QString& role, QMenu* menu, std::function<void()> run);
