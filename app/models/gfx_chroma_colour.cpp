/*
 * Reduces a JSON colour, whether integer, float or hexadecimal text, to one 64-bit number, then
 * builds an opaque 32-bit colour from it.
 */
#include "app/models/gfx_chroma_colour.h"

#include <QString>

#include <cmath>

std::optional<std::uint32_t> gfxChromaColour(const Json& value)
{
    qulonglong c = 0;
    if (value.is_number_unsigned()) {
        c = value.get<qulonglong>();
    } else if (value.is_number_integer()) {
        c = qulonglong(value.get<long long>());
    } else if (value.is_number_float()) {
        const double d = value.get<double>();
        if (!std::isfinite(d) || d < 0)
            return std::nullopt;
        c = qulonglong(d);
    } else if (value.is_string()) {
        QString text = QString::fromStdString(value.get<std::string>()).trimmed();
        text.remove(QLatin1Char('#')).remove(QLatin1String("0x"));
        bool ok = false;
        c = text.toULongLong(&ok, 16);
        if (!ok)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    // Only the low 24 bits survive, so 65280 becomes 0xFF00FF00 and any alpha in the input is
    // replaced.
    return std::uint32_t((c & 0xFFFFFFu) | 0xFF000000u);
}
