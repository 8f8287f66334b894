/*
 * Turns video bitrates in kbps into label text and slider positions, using integer arithmetic
 * throughout.
 */
#include "app/models/live/live_quality.h"

QString LiveQuality::bitrateLabel(int kbps)
{
    if (kbps < 1000)
        return QString::number(kbps) + QStringLiteral(" kbps");
    if (kbps % 1000 == 0)
        return QString::number(kbps / 1000) + QStringLiteral(" Mbps");
    // Rounds to tenths: 2550 gives 26, shown as 2.6 Mbps.
    const int tenths = (kbps + 50) / 100;
    return QStringLiteral("%1.%2 Mbps").arg(tenths / 10).arg(tenths % 10);
}

int LiveQuality::sliderStep(int kbps)
{
    return ((kbps + kStepKbps / 2) / kStepKbps) * kStepKbps;
}
