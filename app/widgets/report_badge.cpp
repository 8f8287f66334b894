#include "app/widgets/report_badge.h"
#include "app/widgets/themed_style.h"

namespace {
QString badgeTint(QColor colour, double strength)
{
    colour.setAlphaF(strength);
    return colour.name(QColor::HexArgb);
}
} // namespace

ReportBadge::ReportBadge(const QString& text, const QColor& colour, QWidget* parent)
    : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setObjectName(QStringLiteral("reportBadge"));
    ThemedStyle::set(this, QStringLiteral("QLabel{color:%1;background:%2;border:1px solid %3;border-radius:6px;"
                                 "padding:1px 6px;font-size:9px;font-weight:700;}")
                      .arg(colour.name(), badgeTint(colour, 0.15), badgeTint(colour, 0.40)));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}
