/*
 * Turns typed text, dates, times and file names into the forms the user list needs, without
 * keeping any state. sanitizeSearchInput() sorts its input into address, phone number or other
 * text and cleans each differently; freePath() is the one function that looks at the disk.
 */
#include "app/screens/admin_panel/user_list_rules.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

QString UserListRules::sanitizeSearchInput(const QString& raw)
{
    QString text = raw.trimmed();
    if (text.isEmpty())
        return QString();
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    if (text.contains(QLatin1Char('@')))
        return text.remove(blanks);
    qsizetype phoneLike = 0;
    for (char32_t c : text.toUcs4()) {
        const bool asciiDigit = c >= U'0' && c <= U'9';
        if (asciiDigit || c == U'+' || c == U'-' || c == U'(' || c == U')' || QChar::isSpace(c))
            ++phoneLike;
    }
    // "98765 abc" has 6 phone-like characters out of 9, a share of 0.67, and is therefore treated
    // as ordinary text.
    if (double(phoneLike) / double(text.size()) < 0.8)
        return text.replace(blanks, QStringLiteral(" "));
    static const QRegularExpression phoneNoise(QStringLiteral("[\\s\\-()]"));
    text.remove(phoneNoise);
    // Blanks, hyphens and brackets are gone by now, so a length of 12 means "91" and ten more
    // characters. A ten-digit number that merely begins with 91 stays whole.
    if (text.startsWith(QLatin1String("+91")))
        text.remove(0, 3);
    else if (text.startsWith(QLatin1String("91")) && text.size() == 12)
        text.remove(0, 2);
    if (text.startsWith(QLatin1Char('+')))
        text.remove(0, 1);
    return text;
}

QString UserListRules::fmtShort(const QDate& date)
{
    return QStringLiteral("%1/%2").arg(date.day()).arg(date.month());
}

QString UserListRules::exportFileName(const QDateTime& localTime)
{
    return QStringLiteral("users_all_%1_%2.xlsx")
        .arg(QString::number(localTime.date().year())
                 + QStringLiteral("%1%2")
                       .arg(localTime.date().month(), 2, 10, QLatin1Char('0'))
                       .arg(localTime.date().day(), 2, 10, QLatin1Char('0')))
        .arg(localTime.time().toString(QStringLiteral("HHmm")));
}

QString UserListRules::freePath(const QString& folder, const QString& name)
{
    const QDir dir(folder);
    QString path = dir.filePath(name);
    const QFileInfo info(name);
    // The complete base name keeps inner dots: "a.b.xlsx" becomes "a.b (2).xlsx".
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(QStringLiteral("%1 (%2).%3").arg(info.completeBaseName()).arg(n).arg(info.suffix()));
    return path;
}
