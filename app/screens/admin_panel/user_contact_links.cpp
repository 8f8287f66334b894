#include "app/screens/admin_panel/user_contact_links.h"

#include "app/config/env.h"

QString UserContactLinks::whatsappDigits(const QString& phone)
{
    QString digits;
    for (const QChar c : phone)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    return digits.size() == 10 ? QStringLiteral("91") + digits : digits;
}

QUrl UserContactLinks::telUrl(const QString& phone)
{
    QUrl url;
    url.setScheme(QStringLiteral("tel"));
    url.setPath(phone);
    return url;
}

QUrl UserContactLinks::chatUrl(const QString& digits, const QString& text)
{
    if (digits.isEmpty())
        return QUrl();
    QString address = Env::whatsappChatBase() + digits;
    if (!text.isEmpty())
        address += QStringLiteral("?text=") + QString::fromLatin1(QUrl::toPercentEncoding(text));
    return QUrl(address, QUrl::StrictMode);
}

std::optional<QUrl> UserContactLinks::externalUrl(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const bool linkLike = t.startsWith(QLatin1String("http"), Qt::CaseInsensitive) || t.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive)
                          || t.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive);
    const QUrl url(linkLike ? t : QStringLiteral("https://") + t, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    // A scheme that merely starts with "http" ("httpx:", "http-app:") would let the link
    // choose which handler the desktop starts.
    if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty())
        return url;
    if ((scheme == QLatin1String("mailto") || scheme == QLatin1String("tel")) && !url.path().isEmpty())
        return url;
    return std::nullopt;
}
