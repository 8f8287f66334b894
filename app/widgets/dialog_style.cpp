/*
 * Turns the current theme's colours into style sheets, fonts and palettes for dialog widgets.
 * Apart from the fixed warning orange, colours are read from AppTheme at the time of the call, and
 * the widget passed to a colour getter is not consulted. makeFilled(), makeText() and
 * themeCalendar() write the colours into the widget, so one styled before a theme change keeps the
 * old ones until it is styled again.
 */
#include "app/widgets/dialog_style.h"

#include <cmath>

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QDialog>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QTextCharFormat>
#include <QWidget>

#include "app/config/app_theme.h"

namespace DialogStyle {

namespace {
const ThemeColors& colours()
{
    return AppTheme::current().colors;
}
} // namespace

bool isDark(const QWidget*)
{
    return colours().dark;
}

QColor primary(const QWidget*)
{
    return colours().primary;
}

QColor onPrimary(const QWidget*)
{
    return colours().onPrimary;
}

QColor error(const QWidget*)
{
    return colours().error;
}

QColor warning()
{
    return QColor(0xFF, 0x98, 0x00);
}

QColor shade(const QWidget*)
{
    // Dialogs stand on surfaceContainerHigh themselves: a box inside one is that ground
    // with a little of the text colour over it, so it reads as a box in both themes.
    const ThemeColors& c = colours();
    const QColor& ground = c.surfaceContainerHigh;
    const QColor& ink = c.onSurface;
    constexpr double kInk = 0.08;
    // Each channel is blended on its own and rounded: ground 40 under ink 230 gives 36.8 + 18.4 =
    // 55.2, so 55. The result is opaque and does not depend on what lies behind the box.
    const auto mix = [](int g, int i) { return int(std::lround(g * (1.0 - kInk) + i * kInk)); };
    return QColor(mix(ground.red(), ink.red()), mix(ground.green(), ink.green()), mix(ground.blue(), ink.blue()));
}

void makeFilled(QPushButton* button)
{
    const QColor bg = primary(button);
    const QColor fg = onPrimary(button);
    QColor disabled = colours().onSurface;
    disabled.setAlphaF(0.12);
    QColor disabledText = colours().onSurface;
    disabledText.setAlphaF(0.38);
    // name() yields #rrggbb and would lose the alpha, so the translucent disabled colours are
    // spelt out as rgba() with alpha on the 0 to 255 scale; 0.12 comes to about 30.
    auto rgba = [](const QColor& c) {
        return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
    };
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 18px;"
                                         " padding: 8px 20px; font-weight: 600; }"
                                         "QPushButton:disabled { background: %3; color: %4; }")
                              .arg(bg.name(), fg.name(), rgba(disabled), rgba(disabledText)));
}

void makeText(QPushButton* button)
{
    button->setFlat(true);
    QColor disabledText = colours().onSurface;
    disabledText.setAlphaF(0.38);
    button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; padding: 8px 12px;"
                                         " color: %1; font-weight: 600; }"
                                         "QPushButton:disabled { color: rgba(%2, %3, %4, %5); }")
                              .arg(primary(button).name())
                              .arg(disabledText.red())
                              .arg(disabledText.green())
                              .arg(disabledText.blue())
                              .arg(disabledText.alpha()));
}

void makeTitle(QLabel* label, int pixelSize)
{
    // Starting from the label's own font keeps its family. The pixel size must be above zero, or
    // Qt does not take it.
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    f.setWeight(QFont::DemiBold);
    label->setFont(f);
}

QPushButton* addCancelAndMain(QDialog* dialog, QBoxLayout* column, const QString& mainText)
{
    auto* buttons = new QHBoxLayout();
    // The stretch comes first and takes the spare width, which pushes both buttons to the right.
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    makeText(cancel);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // The dialog owns the button; a caller can disable the returned pointer to block this way of
    // accepting.
    auto* main = new QPushButton(mainText, dialog);
    makeFilled(main);
    QObject::connect(main, &QPushButton::clicked, dialog, &QDialog::accept);
    buttons->addWidget(cancel);
    buttons->addWidget(main);
    column->addLayout(buttons);
    return main;
}

void themeCalendar(QCalendarWidget* calendar)
{
    const ThemeColors& c = colours();
    QTextCharFormat weekend;
    weekend.setForeground(AppTheme::readableOn(c.error, c.surface, 4.5));
    calendar->setWeekdayTextFormat(Qt::Saturday, weekend);
    calendar->setWeekdayTextFormat(Qt::Sunday, weekend);
    calendar->setStyleSheet(QStringLiteral("QWidget#qt_calendar_navigationbar { background: %1; }"
                                           "QWidget#qt_calendar_navigationbar QToolButton { color: %2; }"
                                           "QWidget#qt_calendar_navigationbar QToolButton:hover { background: %3; }")
                                .arg(c.primary.name(), c.onPrimary.name(), c.primaryContainer.name()));
    // The days of the months either side are drawn in the day grid's disabled ink; they
    // can be chosen, so they are read in the quieter ink of the theme instead. Set on
    // the grid after the sheet, which would otherwise bring the application's back.
    QAbstractItemView* grid = calendar->findChild<QAbstractItemView*>();
    // Without an item view the calendar itself is the target. The palette is copied and one role
    // changed, so its other colours stay.
    QWidget* target = grid ? static_cast<QWidget*>(grid) : calendar;
    QPalette palette = target->palette();
    palette.setColor(QPalette::Disabled, QPalette::Text, c.onSurfaceVariant);
    target->setPalette(palette);
}

// Goes with markedDayInk(): the theme pairs the two as a container and the text on it.
QColor markedDayFill()
{
    return colours().primaryContainer;
}

QColor markedDayInk()
{
    return colours().onPrimaryContainer;
}

} // namespace DialogStyle
