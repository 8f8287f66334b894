/*
 * Works on plain texts alone and keeps no state between calls apart from patterns compiled on
 * first use. The filters drop characters that can't belong in a field but don't judge the result,
 * so a filtered text still has to pass its check. The checks answer with a message or an empty
 * string. The generators build an app id from the key or, if that is empty, from a slug of the
 * name, plus random digits.
 */
#include "app/screens/admin_resellers/reseller_form_rules.h"

#include <nlohmann/json.hpp>
#include <openssl/rand.h>

#include <QRegularExpression>

#include <stdexcept>

#include "app/utils/hex_color.h"
#include "app/utils/json_reader.h"

namespace {

QString keepOnly(const QString& text, bool (*keep)(QChar))
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (keep(c))
            out.append(c);
    return out;
}

bool isKeyChar(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_');
}

bool isHexChar(QChar c)
{
    return c == QLatin1Char('#') || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

bool isPhoneChar(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char(' ');
}

// Shared by hexError and swatchColour, so a non-empty text the check accepts is also one the
// swatch tries to parse.
const QRegularExpression& hexPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^#[0-9A-Fa-f]{6}([0-9A-Fa-f]{2})?$"));
    return pattern;
}

} // namespace

QString ResellerFormRules::keyFilter(const QString& text)
{
    // Upper-casing must come first: "ab-1" gives "AB1", while filtering first would drop the small
    // letters and leave "1".
    return keepOnly(text.toUpper(), isKeyChar);
}

QString ResellerFormRules::hexFilter(const QString& text)
{
    // Cut after filtering, so dropped characters don't use up the nine places: "# 11 22 33" gives
    // "#112233".
    return keepOnly(text, isHexChar).left(9);
}

QString ResellerFormRules::phoneFilter(const QString& text)
{
    return keepOnly(text, isPhoneChar);
}

QString ResellerFormRules::nameError(const QString& text)
{
    return text.trimmed().size() < 2 ? QStringLiteral("At least 2 chars") : QString();
}

QString ResellerFormRules::displayNameError(const QString& text)
{
    return text.trimmed().size() < 2 ? QStringLiteral("Required") : QString();
}

QString ResellerFormRules::packageError(const QString& text)
{
    // Needs at least one dot: "com.company" passes, "app" fails. Only the first part must start
    // with a letter, and capitals pass too.
    static const QRegularExpression pattern(QStringLiteral("^[a-z][a-z0-9_]*(\\.[a-z0-9_]+)+$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(text.trimmed()).hasMatch() ? QString() : QStringLiteral("Format: com.company.app");
}

QString ResellerFormRules::keyError(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Z0-9_]{3,32}$"));
    return pattern.match(text.trimmed()).hasMatch() ? QString() : QStringLiteral("3-32 chars (A-Z, 0-9, _)");
}

QString ResellerFormRules::hexError(const QString& text)
{
    const QString t = text.trimmed();
    return t.isEmpty() || hexPattern().match(t).hasMatch() ? QString() : QStringLiteral("Use #RRGGBB or #AARRGGBB");
}

QString ResellerFormRules::storeLinkError(const QString& text)
{
    const QString t = text.trimmed();
    return t.isEmpty() || t.startsWith(QLatin1String("http://")) || t.startsWith(QLatin1String("https://"))
             ? QString()
             : QStringLiteral("Must start with http:// or https://");
}

bool ResellerFormRules::flagsReadable(const QString& text)
{
    const QString t = text.trimmed();
    return t.isEmpty() || readJson(t.toUtf8(), kJsonMessageCap).has_value();
}

QString ResellerFormRules::slugify(const QString& name)
{
    static const QRegularExpression others(QStringLiteral("[^A-Z0-9]+"));
    // A whole run becomes one "_", so removing one at each end is enough: "Café & Co." turns into
    // "CAF_CO_", then "CAF_CO". A name without A-Z or digits ends up empty.
    QString key = name.toUpper().replace(others, QStringLiteral("_"));
    if (key.startsWith(QLatin1Char('_')))
        key.remove(0, 1);
    if (key.endsWith(QLatin1Char('_')))
        key.chop(1);
    return key.left(32);
}

QString ResellerFormRules::randomHex()
{
    static const char digits[] = "0123456789ABCDEF";
    QString out;
    for (int i = 0; i < 6; ++i) {
        unsigned char byte = 0;
        // RAND_bytes reports success with 1; throwing on anything else means no partly random id
        // is returned.
        if (RAND_bytes(&byte, 1) != 1)
            throw std::runtime_error("secure random source failed");
        // One nibble per digit: every digit equally likely.
        out.append(QLatin1Char(digits[byte & 0x0f]));
    }
    return out;
}

QString ResellerFormRules::generateAppId(const QString& key, const QString& name)
{
    // The name counts only when the key is empty: key "acme" gives "RSLR-ACME-" and six digits,
    // whatever the name.
    const QString base = key.isEmpty() ? slugify(name) : key.toUpper();
    return QStringLiteral("RSLR-") + base + QLatin1Char('-') + randomHex();
}

std::optional<QColor> ResellerFormRules::swatchColour(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || !hexPattern().match(t).hasMatch())
        return std::nullopt;
    return parseHexColor(t);
}
