/*
 * Turns C++ values into script source text. A string goes through escape, which copies it one
 * UTF-16 unit at a time, and quoted only adds the quotes around that result.
 */
#include "app/utils/js_literal.h"

#include <QLocale>

#include <cmath>

QString JsLiteral::escape(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '\'': out += QLatin1String("\\'"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case 0x2028: out += QLatin1String("\\u2028"); break;
        case 0x2029: out += QLatin1String("\\u2029"); break;
        default:
            // Other control characters (tab, NUL, ...) as \u escapes: a page never sees them raw.
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                out += QStringLiteral("\\u%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out;
}

QString JsLiteral::quoted(const QString& text) { return QLatin1Char('\'') + escape(text) + QLatin1Char('\''); }

QString JsLiteral::number(double value)
{
    // QString::number would spell these as "nan" or "inf", which are not numeric literals in a
    // script.
    if (!std::isfinite(value))
        return QStringLiteral("0.0");
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // A text with an exponent stays as it is: 5 becomes "5.0", but "1e+21" gets no suffix, since
    // "1e+21.0" would not parse.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QLatin1String(".0");
    return text;
}
