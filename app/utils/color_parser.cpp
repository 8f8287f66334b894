/*
 * Turns colour text into four fractions and back. Parsing trims and lower-cases the text, then
 * tries the named colours, the two functional forms and the '#' form in turn; text that fits none
 * ends as the default value, transparent black. Names and hex digits pass through a packed
 * 0xAARRGGBB value, while functional text fills the fractions directly, which lets its alpha keep
 * a value outside 0..1.
 */
#include "app/utils/color_parser.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

struct Named {
    const char* name;
    quint32 argb;
};

constexpr Named kNamed[] = {
    {"red", 0xFFF44336u},    {"blue", 0xFF2196F3u},   {"green", 0xFF4CAF50u}, {"black", 0xFF000000u},
    {"white", 0xFFFFFFFFu},  {"yellow", 0xFFFFEB3Bu}, {"orange", 0xFFFF9800u}, {"purple", 0xFF9C27B0u},
    {"pink", 0xFFE91E63u},   {"transparent", 0x00000000u},
};

int byteOf(const QString& part)
{
    bool ok = false;
    const qlonglong value = part.toLongLong(&ok);
    return ok ? static_cast<int>(value & 0xFF) : 0; // 256 gives 0, -1 gives 255
}

// "rgba(" / "rgb(" with exactly `parts` numbers; nothing when the shape differs.
std::optional<ParsedColor> functional(const QString& text, const QString& opening, int parts)
{
    if (!text.startsWith(opening) || !text.endsWith(QLatin1Char(')')))
        return std::nullopt;
    QStringList items = text.mid(opening.size(), text.size() - opening.size() - 1).split(QLatin1Char(','));
    // Empty pieces count too, so "rgb(1,,3)" has its three parts and the blank one reads as 0.
    if (items.size() != parts)
        return std::nullopt;
    for (QString& item : items)
        item = item.trimmed();
    ParsedColor c;
    c.red = byteOf(items[0]) / 255.0;
    c.green = byteOf(items[1]) / 255.0;
    c.blue = byteOf(items[2]) / 255.0;
    c.alpha = 1.0;
    if (parts == 4) {
        bool ok = false;
        const double alpha = items[3].toDouble(&ok);
        // Alpha text that is no finite number counts as opaque, whereas an unreadable colour
        // channel becomes 0.
        c.alpha = ok && std::isfinite(alpha) ? alpha : 1.0;
    }
    return c;
}

ParsedColor hex(QString digits)
{
    if (digits == QLatin1String("0000"))
        return {};
    // The short forms double each digit: "f80c" becomes "ff8800cc", which is alpha ff, red 88,
    // green 00, blue cc.
    if (digits.size() == 3 || digits.size() == 4) {
        QString wide;
        for (const QChar d : digits)
            wide += QString(2, d);
        digits = wide;
    }
    if (digits.size() != 6 && digits.size() != 8)
        return {};
    // toUInt in base 16 also takes a sign or a "0x" prefix, so the characters are tested
    // separately.
    const bool allHex = std::all_of(digits.begin(), digits.end(), [](QChar d) { return d.isDigit() || (d >= QLatin1Char('a') && d <= QLatin1Char('f')); });
    bool ok = false;
    const quint32 value = digits.toUInt(&ok, 16);
    if (!allHex || !ok)
        return {};
    return ParsedColor::fromArgb(digits.size() == 6 ? (0xFF000000u | value) : value);
}

} // namespace

quint32 ParsedColor::argb() const
{
    // Clamping keeps each channel within its eight bits before the shifts; an alpha of 0.5 gives
    // lround(127.5) = 128, or 0x80.
    auto channel = [](double f) { return static_cast<quint32>(std::lround(std::clamp(f, 0.0, 1.0) * 255.0)); };
    return channel(alpha) << 24 | channel(red) << 16 | channel(green) << 8 | channel(blue);
}

QColor ParsedColor::toQColor() const
{
    return QColor::fromRgba(argb());
}

ParsedColor ParsedColor::fromArgb(quint32 argb)
{
    return {((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
            ((argb >> 24) & 0xFF) / 255.0};
}

ParsedColor ColorParser::parse(const QString& text)
{
    const QString t = text.trimmed().toLower();
    if (t.isEmpty())
        return {};
    for (const Named& n : kNamed)
        if (t == QLatin1String(n.name))
            return ParsedColor::fromArgb(n.argb);
    if (auto c = functional(t, QStringLiteral("rgba("), 4))
        return *c;
    if (auto c = functional(t, QStringLiteral("rgb("), 3))
        return *c;
    if (t.startsWith(QLatin1Char('#')))
        return hex(t.mid(1));
    return {};
}

QString ColorParser::toRgbaString(const ParsedColor& c)
{
    auto channel = [](double f) { return QString::number(std::lround(f * 255.0)); };
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(channel(c.red), channel(c.green), channel(c.blue), QString::number(c.alpha, 'f', 2));
}
