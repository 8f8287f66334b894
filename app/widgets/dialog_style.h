#pragma once

#include <QColor>
#include <QString>

class QBoxLayout;
class QCalendarWidget;
class QDialog;
class QLabel;
class QPushButton;
class QWidget;

// Colours and button looks the shared dialogs take from the application's palette
// (which the theme sets), so they follow light and dark mode.
namespace DialogStyle {

bool isDark(const QWidget* widget);
QColor primary(const QWidget* widget);
QColor onPrimary(const QWidget* widget);
QColor error(const QWidget* widget);
QColor warning();
// A shaded surface for boxes inside a dialog.
QColor shade(const QWidget* widget);

void makeFilled(QPushButton* button);
void makeText(QPushButton* button);
// The semibold heading of a dialog or notice card.
void makeTitle(QLabel* label, int pixelSize = 20);
// Adds the right-aligned "Cancel" (rejects) and main (accepts) buttons under `column`;
// returns the main button.
QPushButton* addCancelAndMain(QDialog* dialog, QBoxLayout* column, const QString& mainText);
// A calendar in the theme's colours: its month bar's ink on the bar's accent, the
// weekend days and the days of the months either side readable on the day grid (the
// toolkit's own red and greyed days are not, in either appearance).
void themeCalendar(QCalendarWidget* calendar);
// The fill and ink of the days a calendar marks (a chosen range).
QColor markedDayFill();
QColor markedDayInk();

} // namespace DialogStyle
