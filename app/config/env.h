#pragma once

#include <optional>

class QString;

// The backend's address and the rule that turns server file paths into URLs.
//
// The base address and the app secret are deployment configuration: built-in defaults
// (TARNWICK_BACKEND_URL / TARNWICK_APP_SECRET at build time), overridden by the same
// names in the environment, or by setOverrides (tests, tools).
class Env {
public:
    // HTTPS origin without a trailing slash.
    static QString baseUrl();
    // baseUrl() + "/v19".
    static QString apiBase();
    // Value of the X-App-Secret header (empty when none is configured).
    static QString appSecret();

    // The default seed of the project-document scrambler (JqCipher): build
    // configuration, overridden by TARNWICK_PROJECT_SEED.
    static QString projectScrambleSeed();
    // The pass phrase whose SHA-256 keys the body of live packages: the same in every
    // build that exchanges them, so it hides the body from a casual look and nothing
    // more. Build configuration, overridden by TARNWICK_LIVE_PACKAGE_PHRASE.
    static QString livePackagePassPhrase();
    // The same for live template packages (.mbvt): every installation shares it so a
    // template saved on one computer opens on another; obfuscation, not protection.
    // Overridden by TARNWICK_MBVT_PHRASE.
    static QString mbvtPassPhrase();
    static bool isAbsoluteUrl(const QString& text);
    // Nothing for an empty path; an absolute URL unchanged; else base + "/" + path.
    static std::optional<QString> fileUrl(const QString& serverPath);
    // "" for an empty path; an absolute URL unchanged; else base and path run together.
    static QString joinFileUrl(const QString& base, const QString& path);
    // A local file as a file:// URL (spaces, '#' and '%' encoded properly).
    static QString localFileUrl(const QString& localPath);

    // Replaces the configured values for this process (empty optional = keep).
    static void setOverrides(const std::optional<QString>& baseUrl, const std::optional<QString>& appSecret);
    static void clearOverrides();

    // The two cloud speech services: API origins (no trailing slash) and the pages where
    // users make keys and see their limits. Built-in defaults, overridden by
    // TARNWICK_GROQ_API, TARNWICK_GEMINI_API, TARNWICK_GROQ_KEYS_PAGE, TARNWICK_GEMINI_KEYS_PAGE,
    // TARNWICK_GROQ_LIMITS_PAGE and TARNWICK_GEMINI_LIMITS_PAGE.
    static QString groqApiBase();
    static QString geminiApiBase();
    static QString groqKeysPage();
    static QString geminiKeysPage();
    static QString groqLimitsPage();
    static QString geminiLimitsPage();
    // The click-to-chat address a phone number's digits are appended to; the published
    // one by default, overridden by TARNWICK_WHATSAPP_CHAT_BASE.
    static QString whatsappChatBase();
    // The mail service's console, named in the edition editor's note on mail keys;
    // overridden by TARNWICK_MAIL_CONSOLE.
    static QString mailConsolePage();
    // The organisation's web host (HTTPS origin) that serves the Drive sign-in callback;
    // the backend's origin unless TARNWICK_WEB_HOST names another.
    static QString webHostOrigin();
};
