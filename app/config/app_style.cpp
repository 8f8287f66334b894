#include "app/config/app_style.h"

#include "app/config/app_theme.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>

namespace {
namespace app_style_parts {

// A box or a dot with the theme's outline when empty, filled with the primary colour and
// its mark in the colour on it when set; at 38 % when disabled, as the theme's other
// disabled controls.
void drawMark(QPainter* painter, const QStyleOption* option, const ThemeColors& c, bool round)
{
    const bool on = option->state & (QStyle::State_On | QStyle::State_NoChange);
    const bool enabled = option->state & QStyle::State_Enabled;
    QColor edge = on ? c.primary : c.onSurfaceVariant;
    QColor fill = on ? c.primary : QColor(Qt::transparent);
    QColor mark = c.onPrimary;
    if (!enabled) {
        edge = c.onSurface;
        edge.setAlphaF(0.38f);
        fill = on ? edge : QColor(Qt::transparent);
        mark = c.surface;
    }
    const QRectF box = QRectF(option->rect).adjusted(1.5, 1.5, -1.5, -1.5);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QPen(edge, 2));
    painter->setBrush(fill);
    if (round) {
        painter->drawEllipse(box);
        if (on) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(mark);
            const double r = box.width() / 4;
            painter->drawEllipse(box.center(), r, r);
        }
    } else {
        painter->drawRoundedRect(box, 2, 2);
        painter->setPen(QPen(mark, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        if (option->state & QStyle::State_NoChange) {
            painter->drawLine(QPointF(box.left() + box.width() * 0.25, box.center().y()),
                              QPointF(box.right() - box.width() * 0.25, box.center().y()));
        } else if (on) {
            QPainterPath tick;
            tick.moveTo(box.left() + box.width() * 0.22, box.top() + box.height() * 0.52);
            tick.lineTo(box.left() + box.width() * 0.42, box.top() + box.height() * 0.72);
            tick.lineTo(box.left() + box.width() * 0.78, box.top() + box.height() * 0.30);
            painter->setBrush(Qt::NoBrush);
            painter->drawPath(tick);
        }
    }
    painter->restore();
}

} // namespace app_style_parts
} // namespace

namespace asp = app_style_parts;

AppStyle::AppStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
}

void AppStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const
{
    const ThemeColors& c = AppTheme::current().colors;
    if (element == PE_IndicatorCheckBox || element == PE_IndicatorRadioButton) {
        asp::drawMark(painter, option, c, element == PE_IndicatorRadioButton);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

int AppStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                        QStyleHintReturn* returnData) const
{
    // The desktop's own order would put "Delete" before "Cancel" on some and after it on
    // others; every dialog of the app asks with the cancel first.
    if (hint == SH_DialogButtonLayout)
        return QDialogButtonBox::GnomeLayout;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void AppStyle::install()
{
    static bool installed = false;
    if (installed || !qApp || !qApp->styleSheet().isEmpty())
        return;
    installed = true;
    QApplication::setStyle(new AppStyle);
}
