/*
 * Takes a row id apart: the number after its first colon, or the key after "gfx:".
 */
#include "app/screens/live_studio/canvas/pc_layer_row.h"

int PcLayerRow::index() const
{
    const qsizetype colon = id.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return -1;
    // Text such as a table's id may not be a number.
    bool ok = false;
    const int n = id.mid(colon + 1).toInt(&ok);
    return ok ? n : -1;
}

QString PcLayerRow::graphicKey() const
{
    return id.startsWith(QLatin1String("gfx:")) ? id.mid(4) : QString();
}
