/*
 * Turns script markup into styled runs for a text layout, and derives word counts, scroll speed
 * and reading time. build() goes line by line and lets one helper extend the text and its formats
 * together, so offsets recorded just before a run point at its start. These offsets refer to the
 * built text, not the source, since markers are dropped or rewritten.
 */
#include "app/screens/teleprompter_pc_screen/tp_script_markup.h"

#include "app/services/teleprompter_pc_service.h"

#include <QFont>
#include <QRegularExpression>

#include <cmath>

namespace {

const QRegularExpression& tpNotePattern()
{
    static const QRegularExpression bracket(QStringLiteral("\\[([^\\]]*)\\]"));
    return bracket;
}

QString tpLeadTrimmed(const QString& line)
{
    qsizetype i = 0;
    while (i < line.size() && line.at(i).isSpace())
        ++i;
    return line.mid(i);
}

} // namespace

bool TpScriptMarkup::isTitleLine(const QString& line)
{
    return tpLeadTrimmed(line).startsWith(QLatin1String("## "));
}

QTextCharFormat TpScriptMarkup::styleFormat(const TpBaseStyle& base, quint32 color, int weight, double scale,
                                            bool italic)
{
    QTextCharFormat format;
    QFont font = base.family.isEmpty() ? QFont() : QFont(base.family);
    // Rounded and kept at 1 or more, as Qt needs a positive pixel size: 64 at 0.6 gives 38.
    font.setPixelSize(std::max(1, int(std::lround(base.fontSize * scale))));
    font.setWeight(QFont::Weight(weight));
    font.setItalic(italic);
    format.setFont(font, QTextCharFormat::FontPropertiesAll);
    format.setForeground(QColor::fromRgba(color));
    return format;
}

TpBuiltScript TpScriptMarkup::build(const QString& text, const TpBaseStyle& base)
{
    const QTextCharFormat baseFormat = styleFormat(base, base.color, 600, 1.0, false);
    const QTextCharFormat titleFormat = styleFormat(base, kTitleColor, 800, 0.8, false);
    const QTextCharFormat noteFormat = styleFormat(base, kNoteColor, 500, 0.6, true);
    const QTextCharFormat pauseFormat = styleFormat(base, kPauseColor, 800, 0.6, false);

    TpBuiltScript out;
    // Each run starts where the text ends, so the ranges follow one another without gaps or
    // overlaps.
    auto append = [&out](const QString& run, const QTextCharFormat& format) {
        if (run.isEmpty())
            return;
        out.formats.append({int(out.text.size()), int(run.size()), format});
        out.text += run;
    };
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QString& line = lines.at(n);
        const QString lead = tpLeadTrimmed(line);
        if (lead.startsWith(QLatin1String("## "))) {
            const QString title = lead.mid(3).trimmed();
            out.sections.append({int(out.text.size()), title});
            append(title, titleFormat);
        } else {
            // Marks the end of the last note. "Hi [pause] there" yields "Hi ", the pause mark at
            // offset 3, then " there".
            qsizetype from = 0;
            for (auto it = tpNotePattern().globalMatch(line); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                append(line.mid(from, m.capturedStart() - from), baseFormat);
                const QString inner = m.captured(1).trimmed();
                if (inner.toUpper() == QLatin1String("PAUSE")) {
                    out.pauses.append(int(out.text.size()));
                    append(QStringLiteral("\u25A0 PAUSE"), pauseFormat);
                } else {
                    append(QLatin1Char('[') + inner + QLatin1Char(']'), noteFormat);
                }
                from = m.capturedEnd();
            }
            append(line.mid(from), baseFormat);
        }
        // The last line gets no break, so the built text has as many breaks as the source.
        if (n + 1 < lines.size())
            append(QStringLiteral("\n"), baseFormat);
    }
    return out;
}

QString TpScriptMarkup::spokenText(const QString& text)
{
    QStringList kept;
    for (const QString& line : text.split(QLatin1Char('\n')))
        if (!isTitleLine(line))
            kept.append(line);
    // The space keeps "one[beat]two" from merging into one word.
    return kept.join(QLatin1Char('\n')).replace(tpNotePattern(), QStringLiteral(" "));
}

int TpScriptMarkup::words(const QString& text)
{
    return TeleprompterPcService::wordCount(spokenText(text));
}

// 6000 px of text with 300 words at 150 wpm gives 50 px per second, which covers it in the 120
// seconds of reading. No words or no height gives 0, which also avoids dividing by zero.
double TpScriptMarkup::pixelsPerSecond(double textHeight, int words, double wpm)
{
    if (words <= 0 || textHeight <= 0)
        return 0;
    return textHeight / words * wpm / 60.0;
}

QString TpScriptMarkup::readingTime(int words, double wpm)
{
    if (words == 0 || !(wpm > 0))
        return QStringLiteral("\u2014");
    // Rounded before the split, so 59.6 seconds reads "1m 0s" and not "60s"; 250 words at 120 wpm
    // read "2m 5s".
    const qint64 s = std::llround(words / wpm * 60.0);
    if (s < 60)
        return QString::number(s) + QLatin1Char('s');
    return QString::number(s / 60) + QStringLiteral("m ") + QString::number(s % 60) + QLatin1Char('s');
}
