#include "app/widgets/dialog_style.h"

#include <QPalette>
#include <QPushButton>
#include <QWidget>

namespace DialogStyle {

bool isDark(const QWidget* widget)
{
    return widget->palette().color(QPalette::Window).lightness() < 128;
}

QColor primary(const QWidget* widget)
{
    return widget->palette().color(QPalette::Highlight);
}

QColor onPrimary(const QWidget* widget)
{
    return widget->palette().color(QPalette::HighlightedText);
}

QColor error(const QWidget* widget)
{
    return isDark(widget) ? QColor(0xFF, 0xB4, 0xAB) : QColor(0xB3, 0x26, 0x1E);
}

QColor warning()
{
    return QColor(0xFF, 0x98, 0x00);
}

QColor shade(const QWidget* widget)
{
    const QColor base = widget->palette().color(QPalette::Window);
    return isDark(widget) ? base.lighter(135) : base.darker(106);
}

void makeFilled(QPushButton* button)
{
    const QColor bg = primary(button);
    const QColor fg = onPrimary(button);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 16px;"
                                         " padding: 7px 18px; font-weight: 600; }"
                                         "QPushButton:disabled { background: %3; color: %4; }")
                              .arg(bg.name(), fg.name(), bg.lighter(150).name(), fg.name()));
}

void makeText(QPushButton* button)
{
    button->setFlat(true);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 7px 12px; color: %1; font-weight: 600; }"
                                         "QPushButton:disabled { color: %2; }")
                              .arg(primary(button).name(),
                                   button->palette().color(QPalette::Disabled, QPalette::WindowText).name()));
}

} // namespace DialogStyle
