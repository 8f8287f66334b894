#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The links the cards, the info sheet and the password dialogs hand to the URL
// launcher: a dial link, a chat link for a phone number, and any profile link, which
// must not be able to pick an arbitrary program through its scheme.
class UserContactLinks {
public:
    // Digits 0-9 only; exactly ten get the national code "91" in front, any other count
    // is returned as it is.
    static QString whatsappDigits(const QString& phone);
    // "tel:" with the phone text as its path (blanks and the like percent-encoded).
    static QUrl telUrl(const QString& phone);
    // The chat address for the digits, with `text` (when given) percent-encoded as the
    // only query item; invalid for no digits.
    static QUrl chatUrl(const QString& digits, const QString& text = QString());
    // A profile link as typed: trimmed, "https://" put in front when it has no "http"
    // prefix; only http or https with a host, "mailto:" and "tel:" come back.
    static std::optional<QUrl> externalUrl(const QString& text);
};
