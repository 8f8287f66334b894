/*
 * Checks the helpers that turn a user's phone number and profile link into addresses that can be
 * opened. Both tests are tables of raw text and exact result, and a mismatch prints the row's raw
 * text. The first goes from digits to dial and chat links, the second covers which typed links are
 * accepted.
 */
#include <gtest/gtest.h>

#include <QUrl>

#include "app/screens/admin_panel/user_contact_links.h"

TEST(UserContactLinksTable, WhatsappDigitsDialAndChatLinks)
{
    const struct {
        const char* phone;
        // Ten digits gain the 91 prefix: "(987) 654-3210" strips to 9876543210 and becomes
        // 919876543210. Other lengths stay as they are, so the eleven digits with a leading 0 get
        // no prefix.
        const char* digits;
    } numbers[] = {
        {"+91 98765-43210", "919876543210"}, {"98765 43210", "919876543210"}, {"(987) 654-3210", "919876543210"},
        {"09876543210", "09876543210"},      {"12345", "12345"},              {"", ""}, {"call me", ""},
    };
    for (const auto& n : numbers)
        EXPECT_EQ(UserContactLinks::whatsappDigits(QString::fromUtf8(n.phone)), QLatin1String(n.digits)) << n.phone;

    EXPECT_EQ(UserContactLinks::telUrl(QStringLiteral("+91 98765 43210")).toString(QUrl::FullyEncoded),
              QStringLiteral("tel:+91%2098765%2043210"));
    EXPECT_EQ(UserContactLinks::chatUrl(QStringLiteral("919876543210")).toString(QUrl::FullyEncoded),
              QStringLiteral("https://wa.me/919876543210"));
    // The text survives "+", "&", "#" and new lines as itself.
    const QUrl withText = UserContactLinks::chatUrl(QStringLiteral("919876543210"), QStringLiteral("Pass: a+b&c#d\nbye"));
    EXPECT_EQ(withText.toString(QUrl::FullyEncoded), QStringLiteral("https://wa.me/919876543210?text=Pass%3A%20a%2Bb%26c%23d%0Abye"));
    // No digits, no link: a chat address without a number would have no recipient.
    EXPECT_FALSE(UserContactLinks::chatUrl(QString()).isValid());
}

TEST(UserContactLinksTable, OnlyWebMailAndDialLinksAreOpened)
{
    const struct {
        const char* text;
        const char* opened; // "" : refused
    } links[] = {
        {"  https://example.com/me ", "https://example.com/me"},
        {"example.com/me", "https://example.com/me"},
        {"HTTP://Example.com", "http://example.com"},
        {"mailto:asha@example.com", "mailto:asha@example.com"},
        {"tel:+919876543210", "tel:+919876543210"},
        {"httpx://evil.example/run", ""},
        {"http-app:payload", ""},
        {"https://", ""},
        {"file:///etc/passwd", "https://file///etc/passwd"}, // a web address now, never a file
        {"javascript:alert(1)", ""},
        {"   ", ""},
    };
    for (const auto& l : links) {
        const auto url = UserContactLinks::externalUrl(QString::fromUtf8(l.text));
        // A refused link comes back without a value, which is compared as an empty string and so
        // matches the "" rows.
        EXPECT_EQ(url ? url->toString() : QString(), QLatin1String(l.opened)) << l.text;
    }
}
