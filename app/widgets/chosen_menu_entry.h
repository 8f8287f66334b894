#pragma once

class QIcon;
class QMenu;
class QString;
class QWidgetAction;

// The menu entry of the value in force among a chooser's options: its icon, then its text
// in bold in the theme's primary colour and a check mark at the row's right end (a plain
// menu action takes the menu's one text colour and puts its mark at the left). The
// action is checkable and checked; a mouse click closes the menu and triggers it, the
// keyboard's Enter triggers it through the menu as for any entry.
QWidgetAction* chosenMenuEntry(const QIcon& icon, const QString& text, QMenu* menu);
