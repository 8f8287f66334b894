/*
 * Grows a request path and its query in one string. The public adders encode or check a value and
 * hand it to append, which picks the separator from hasQuery_ and returns the object for chaining.
 * Names are written as given, so a caller must pass names that need no encoding.
 */
#include "app/utils/query_string.h"

#include <QByteArray>
#include <QUrl>

#include <stdexcept>

// A path that already has items keeps them: for "/a?x=1" pathLength_ is 2 and the next item is
// joined with "&".
QueryString::QueryString(QString path)
    : text_(std::move(path)), pathLength_(text_.indexOf(QLatin1Char('?'))), hasQuery_(pathLength_ >= 0)
{
    // Without a "?" the path ends where the first append will put one, so query() skips exactly
    // that character.
    if (pathLength_ < 0)
        pathLength_ = text_.size();
}

QString QueryString::formEncode(const QString& value)
{
    // toPercentEncoding keeps exactly the unreserved set (letters, digits, "-._~");
    // the blank is kept too and turned into "+" afterwards, so a "+" in the text is
    // already "%2B" by then.
    QByteArray encoded = QUrl::toPercentEncoding(value, QByteArrayLiteral(" "));
    encoded.replace(' ', '+');
    return QString::fromLatin1(encoded);
}

QString QueryString::componentEncode(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value, QByteArrayLiteral("!*'()")));
}

QueryString& QueryString::append(const char* name, const QString& encodedValue)
{
    text_ += QLatin1Char(hasQuery_ ? '&' : '?');
    text_ += QLatin1String(name);
    text_ += QLatin1Char('=');
    text_ += encodedValue;
    hasQuery_ = true;
    return *this;
}

QueryString& QueryString::form(const char* name, const QString& value)
{
    return append(name, formEncode(value));
}

QueryString& QueryString::component(const char* name, const QString& value)
{
    return append(name, componentEncode(value));
}

QueryString& QueryString::number(const char* name, qint64 value)
{
    return append(name, QString::number(value));
}

QueryString& QueryString::word(const char* name, const QString& value, std::initializer_list<const char*> accepted)
{
    for (const char* word : accepted)
        if (value == QLatin1String(word))
            return append(name, value);
    throw std::invalid_argument(std::string("unknown value for '") + name + "': " + value.toStdString());
}
