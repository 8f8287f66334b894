/*
 * Narrows text down to web addresses in steps: the clipboard's text goes through the trimming and
 * length test, then through the strict URL check, and a failure at any step ends in no value.
 */
#include "app/utils/clipboard_url.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QUrl>

bool isOpenableWebUrl(const QString& address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

std::optional<QString> webUrlFromText(const QString& text)
{
    const QString trimmed = text.trimmed();
    // The length is tested before the URL is parsed, so a text of 513 characters is refused
    // without parsing.
    if (trimmed.isEmpty() || trimmed.size() > 512 || !isOpenableWebUrl(trimmed))
        return std::nullopt;
    return trimmed;
}

std::optional<QString> clipboardUrl()
{
    // No application object (or no clipboard on this platform) reads as an empty text.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return std::nullopt;
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return std::nullopt;
    return webUrlFromText(clipboard->text());
}
