#pragma once

#include <QColor>
#include <QString>

class QBoxLayout;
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

} // namespace DialogStyle
