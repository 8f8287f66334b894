/*
 * Sets a badge's whole look once, in the constructor, as a style sheet. The colour and weight are
 * not kept, so another look needs another badge.
 */
#include "app/widgets/report_badge.h"
#include "app/widgets/themed_style.h"

namespace {
// HexArgb puts the alpha first, as Qt style sheets read it: pure red at 0.40 gives #66ff0000.
QString badgeTint(QColor colour, double strength)
{
    colour.setAlphaF(strength);
    return colour.name(QColor::HexArgb);
}
} // namespace

ReportBadge::ReportBadge(const QString& text, const QColor& colour, QWidget* parent, Weight weight)
    : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setObjectName(QStringLiteral("reportBadge"));
    const QString border = weight == Weight::Tag ? QStringLiteral("1px solid ") + badgeTint(colour, 0.40) : QStringLiteral("none");
    ThemedStyle::set(this, QStringLiteral("QLabel{color:%1;background:%2;border:%3;border-radius:6px;"
                                 "padding:1px 6px;font-size:9px;font-weight:700;}")
                      .arg(colour.name(), badgeTint(colour, weight == Weight::Tag ? 0.15 : 0.10), border));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}
