/*
 * Brings hex text to eight digits, alpha first, and reads them as one number.
 */
#include "app/utils/hex_color.h"

#include <QString>

std::optional<QColor> parseHexColor(const QString& text)
{
    QString t = text.trimmed();
    if (t.startsWith(QLatin1Char('#')))
        t.remove(0, 1);
    // Six digits become opaque: "336699" is read as "FF336699".
    if (t.size() == 6)
        t.prepend(QStringLiteral("FF"));
    if (t.size() != 8)
        return std::nullopt;
    bool ok = false;
    const uint argb = t.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    return QColor::fromRgba(argb);
}
