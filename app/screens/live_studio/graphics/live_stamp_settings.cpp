/*
 * Carries the clock's settings between stored JSON, the style map for the engine and an estimate
 * of the box the clock fills. Reading and writing use the same key names, so a key changed in one
 * must change in the other. The box size does not come from the running clock: sample texts for
 * the chosen patterns are measured in the first font family, and the widest line sets the width.
 * The pattern tables feed that estimate, and their first entries serve as the fallback for unknown
 * patterns.
 */
#include "app/screens/live_studio/graphics/live_stamp_settings.h"

#include "app/screens/live_studio/graphics/live_setting_read.h"
#include "app/utils/tolerant_clamp.h"

#include <QFont>
#include <QFontMetricsF>

#include <cmath>

using engine::EncodableMap;
using engine::EncodableValue;

namespace {
namespace live_stamp_parts {

// An unknown pattern gives the first sample, so a stored format that is no longer in the table
// still measures as something. The list must not be empty, because first() has no element to
// return then; both tables passed here are fixed and filled.
QString sampleOf(const QList<std::pair<QString, QString>>& list, const QString& pattern)
{
    for (const auto& [p, sample] : list)
        if (p == pattern)
            return sample;
    return list.first().second;
}

} // namespace live_stamp_parts
} // namespace

namespace lsp = live_stamp_parts;

// Starts from a default-built object and hands each field's own default to its read as the
// fallback, so the defaults live only in the struct.
LiveStampSettings LiveStampSettings::fromJson(const Json& object)
{
    namespace rd = livesetting;
    LiveStampSettings s;
    s.on = rd::flag(object, "on", s.on);
    s.visible = rd::flag(object, "visible", s.visible);
    s.type = rd::text(object, "type").value_or(s.type);
    s.customText = rd::text(object, "customText").value_or(s.customText);
    s.dateFormat = rd::text(object, "dateFormat").value_or(s.dateFormat);
    s.timeFormat = rd::text(object, "timeFormat").value_or(s.timeFormat);
    s.live = rd::flag(object, "live", s.live);
    // Stays optional instead of falling back to a number, which keeps "no time was ever set" apart
    // from a set time of 0.
    s.customEpochMs = rd::integer(object, "customEpochMs");
    s.rect = rd::integer(object, "rect").value_or(s.rect);
    s.color = rd::integer(object, "color").value_or(s.color);
    s.font = rd::text(object, "font").value_or(s.font);
    s.size = rd::number(object, "size", s.size);
    s.bold = rd::flag(object, "bold", s.bold);
    s.posX = rd::number(object, "posX", s.posX);
    s.posY = rd::number(object, "posY", s.posY);
    s.perScene = rd::exactlyTrue(object, "perScene");
    s.altSec = rd::number(object, "altSec", s.altSec);
    return s;
}

Json LiveStampSettings::toJson() const
{
    Json o = Json::object();
    o["on"] = on;
    o["visible"] = visible;
    o["type"] = type.toStdString();
    o["customText"] = customText.toStdString();
    o["dateFormat"] = dateFormat.toStdString();
    o["timeFormat"] = timeFormat.toStdString();
    o["live"] = live;
    // An unset time is written as null, so the key is still there and reads back as unset.
    o["customEpochMs"] = customEpochMs ? Json(*customEpochMs) : Json();
    o["rect"] = rect;
    o["color"] = color;
    o["font"] = font.toStdString();
    o["size"] = size;
    o["bold"] = bold;
    o["posX"] = posX;
    o["posY"] = posY;
    // Written only when true; an absent key reads back as false.
    if (perScene)
        o["perScene"] = true;
    o["altSec"] = altSec;
    return o;
}

// The position comes from the caller and posX and posY are not read here, since the applied
// position may differ from the global one.
EncodableMap LiveStampSettings::style(const LiveFontSource& source, double appliedX, double appliedY) const
{
    EncodableMap m;
    m[EncodableValue("fontPath")] = EncodableValue(source.path.toStdString());
    // Synthetic bold is asked for only when bold is wanted and the font file is not bold itself; a
    // bold file with it on top would be thickened twice.
    m[EncodableValue("fakeBold")] = EncodableValue(bold && !source.bold);
    m[EncodableValue("fontSize")] = EncodableValue(size);
    m[EncodableValue("textColor")] = EncodableValue(color);
    m[EncodableValue("rectColor")] = EncodableValue(rect);
    m[EncodableValue("type")] = EncodableValue(type.toStdString());
    m[EncodableValue("dateFormat")] = EncodableValue(dateFormat.toStdString());
    m[EncodableValue("timeFormat")] = EncodableValue(timeFormat.toStdString());
    m[EncodableValue("customText")] = EncodableValue(customText.toStdString());
    m[EncodableValue("alternateSec")] = EncodableValue(altSec);
    // 0 stands for the live clock, whatever time is still stored. A clock that is not live but has
    // no stored time also sends 0.
    m[EncodableValue("baseEpochMs")] = EncodableValue(std::int64_t(live ? 0 : customEpochMs.value_or(0)));
    m[EncodableValue("posX")] = EncodableValue(appliedX);
    m[EncodableValue("posY")] = EncodableValue(appliedY);
    return m;
}

// Takes the text before the first comma, so "Poppins, Arial" gives "Poppins"; without a comma the
// whole name is used.
QString LiveStampSettings::firstFamily() const
{
    return font.section(QLatin1Char(','), 0, 0).trimmed();
}

// Every sample shows the same day, so the patterns compare fairly. The first entry is the fallback
// of sampleOf and matches the default dateFormat, so reordering the list changes what unknown
// patterns measure as.
const QList<std::pair<QString, QString>>& LiveStampSettings::datePatterns()
{
    static const QList<std::pair<QString, QString>> list{
        {QStringLiteral("dd/MM/yyyy"), QStringLiteral("18/06/2026")},
        {QStringLiteral("dd-MM-yyyy"), QStringLiteral("18-06-2026")},
        {QStringLiteral("MM/dd/yyyy"), QStringLiteral("06/18/2026")},
        {QStringLiteral("dd MMM yyyy"), QStringLiteral("18 Jun 2026")},
        {QStringLiteral("MMM dd, yyyy"), QStringLiteral("Jun 18, 2026")},
        {QStringLiteral("dd MMMM yyyy"), QStringLiteral("18 June 2026")},
        {QStringLiteral("EEE, dd MMM"), QStringLiteral("Thu, 18 Jun")},
    };
    return list;
}

const QList<std::pair<QString, QString>>& LiveStampSettings::timePatterns()
{
    static const QList<std::pair<QString, QString>> list{
        {QStringLiteral("hh:mm a"), QStringLiteral("04:30 PM")},
        {QStringLiteral("HH:mm"), QStringLiteral("16:30")},
    };
    return list;
}

// An unknown type counts as "time". The custom words are trimmed and may be empty, which boxOn
// skips.
QStringList LiveStampSettings::sampleLines() const
{
    const QString time = lsp::sampleOf(timePatterns(), timeFormat);
    const QString date = lsp::sampleOf(datePatterns(), dateFormat);
    const QString words = customText.trimmed();
    if (type == QLatin1String("date"))
        return {date};
    if (type == QLatin1String("both"))
        return {time, date};
    if (type == QLatin1String("all"))
        return {time, date, words};
    if (type == QLatin1String("custom"))
        return {words};
    return {time};
}

double LiveStampSettings::measureWithQt(const QString& line, const QString& family, double px, bool bold)
{
    if (px <= 0)
        return 0;
    QFont face(family);
    face.setWeight(bold ? QFont::Bold : QFont::Normal);
    // Whole pixel sizes only: lay out at 100 px and scale, so fractional sizes measure too.
    face.setPixelSize(100);
    return QFontMetricsF(face).horizontalAdvance(line) * px / 100.0;
}

QSizeF LiveStampSettings::boxOn(double canvasW, double canvasH, int outH, const Measure& measure) const
{
    const double out = outH > 0 ? double(outH) : 1.0;
    // The font size is given in output pixels and scaled to the canvas: size 28 on a 540 high
    // canvas of a 1080 output gives 28 * 540 / 1080 = 14.
    const double fs = size * canvasH / out;
    double widest = 0;
    for (const QString& line : sampleLines())
        if (!line.isEmpty())
            widest = std::max(widest, measure(line, firstFamily(), fs, bold));
    // Padding grows with the font: at 14 px the width gets 11.2 extra and the height is 24.5. The
    // lower bounds of 24 and 18 keep a box for blank custom text, where the widest line is 0.
    return {tolerantClamp(widest + 0.8 * fs, 24.0, canvasW), tolerantClamp(1.75 * fs, 18.0, canvasH)};
}
