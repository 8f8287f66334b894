/*
 * Works out deployment settings at the moment they are asked for: each getter reads the
 * environment again and falls back to a compiled-in text, so nothing read there is cached. The
 * base address and the app secret have one more layer on top, two process-wide optionals that
 * setOverrides fills and clearOverrides empties. Whatever builds on baseUrl(), such as apiBase and
 * fileUrl, follows an override of it at once. Those optionals carry no lock, so change them only
 * while no other thread reads the settings.
 */
#include "app/config/env.h"

#include <QString>
#include <QUrl>

#include <cstdlib>

#ifndef TARNWICK_BACKEND_URL
#define TARNWICK_BACKEND_URL "https://api.tarnwick.app"
#endif
#ifndef TARNWICK_APP_SECRET
#define TARNWICK_APP_SECRET ""
#endif
// The seed of the project-document scrambler when the edition has no project secret.
// Every program that writes or reads those documents must use the same text, so it is
// deployment configuration (61 ASCII characters), overridable at run time.
#ifndef TARNWICK_PROJECT_SEED
#define TARNWICK_PROJECT_SEED "tarnwick-project-scramble-seed-v1:4f9c2e71a8d3b6054e1f7a9c2d8"
#endif
// The pass phrase of live scene and project packages (62 printable ASCII characters).
// Packages move between installations only when both use the same text; it obscures
// the package body and protects nothing.
#ifndef TARNWICK_MBVT_PHRASE
#define TARNWICK_MBVT_PHRASE "hdao.r0::Bzkarkta-Otux-Cxtitspg::Jd5%Wn8r^Bg3uYc6*Fx2kTs9=Ma4v"
#endif
#ifndef TARNWICK_LIVE_PACKAGE_PHRASE
#define TARNWICK_LIVE_PACKAGE_PHRASE "tarnwick-live-package-obfuscation-phrase-v1:93c1e07b5a4d28f6e1"
#endif

namespace {

// Built on first use, so it can also be asked for while other statics are still being initialised.
// An engaged optional counts as an override even when its text is empty.
std::optional<QString>& baseOverride()
{
    static std::optional<QString> v;
    return v;
}

std::optional<QString>& secretOverride()
{
    static std::optional<QString> v;
    return v;
}

QString fromEnv(const char* name, const char* fallback)
{
    // A variable that is set but empty counts as unset, so the environment can replace a default
    // but not blank it. The null test must come first, as getenv returns null for an unknown name.
    if (const char* v = std::getenv(name); v && *v)
        return QString::fromUtf8(v);
    return QString::fromUtf8(fallback);
}

QString stripTrailingSlashes(QString s)
{
    while (s.endsWith(QLatin1Char('/')))
        s.chop(1);
    return s;
}

} // namespace

QString Env::baseUrl()
{
    if (baseOverride())
        return stripTrailingSlashes(*baseOverride());
    return stripTrailingSlashes(fromEnv("TARNWICK_BACKEND_URL", TARNWICK_BACKEND_URL));
}

QString Env::apiBase()
{
    return baseUrl() + QStringLiteral("/v19");
}

QString Env::appSecret()
{
    // Returned as given, so an empty override yields an empty secret, which an empty environment
    // variable cannot do.
    if (secretOverride())
        return *secretOverride();
    return fromEnv("TARNWICK_APP_SECRET", TARNWICK_APP_SECRET);
}

QString Env::projectScrambleSeed()
{
    return fromEnv("TARNWICK_PROJECT_SEED", TARNWICK_PROJECT_SEED);
}

QString Env::livePackagePassPhrase()
{
    return fromEnv("TARNWICK_LIVE_PACKAGE_PHRASE", TARNWICK_LIVE_PACKAGE_PHRASE);
}

QString Env::mbvtPassPhrase()
{
    return fromEnv("TARNWICK_MBVT_PHRASE", TARNWICK_MBVT_PHRASE);
}

bool Env::isAbsoluteUrl(const QString& text)
{
    // Case-sensitive and limited to these two schemes; text with any other scheme is treated as a
    // path by fileUrl and joinFileUrl.
    return text.startsWith(QLatin1String("http://")) || text.startsWith(QLatin1String("https://"));
}

std::optional<QString> Env::fileUrl(const QString& serverPath)
{
    if (serverPath.isEmpty())
        return std::nullopt;
    if (isAbsoluteUrl(serverPath))
        return serverPath;
    // baseUrl() never ends in a slash, so one is put in here: "a/b.png" becomes the base followed
    // by "/a/b.png".
    return baseUrl() + QLatin1Char('/') + serverPath;
}

QString Env::joinFileUrl(const QString& base, const QString& path)
{
    if (path.isEmpty())
        return QString();
    if (isAbsoluteUrl(path))
        return path;
    // No separator is added, so the base or the path has to bring the slash.
    return base + path;
}

QString Env::localFileUrl(const QString& localPath)
{
    return QUrl::fromLocalFile(localPath).toString(QUrl::FullyEncoded);
}

void Env::setOverrides(const std::optional<QString>& baseUrl, const std::optional<QString>& appSecret)
{
    // An empty argument leaves an earlier override standing, so successive calls add up until
    // clearOverrides.
    if (baseUrl)
        baseOverride() = *baseUrl;
    if (appSecret)
        secretOverride() = *appSecret;
}

void Env::clearOverrides()
{
    baseOverride().reset();
    secretOverride().reset();
}

QString Env::groqApiBase() { return stripTrailingSlashes(fromEnv("TARNWICK_GROQ_API", "https://api.groq.com")); }
QString Env::geminiApiBase()
{
    return stripTrailingSlashes(fromEnv("TARNWICK_GEMINI_API", "https://generativelanguage.googleapis.com"));
}
QString Env::groqKeysPage() { return fromEnv("TARNWICK_GROQ_KEYS_PAGE", "https://console.groq.com/keys"); }
QString Env::geminiKeysPage() { return fromEnv("TARNWICK_GEMINI_KEYS_PAGE", "https://aistudio.google.com/apikey"); }
QString Env::groqLimitsPage() { return fromEnv("TARNWICK_GROQ_LIMITS_PAGE", "https://console.groq.com/settings/limits"); }
// Not stripped like the API origins: the digits follow directly, so a replacement value must bring
// its own trailing slash.
QString Env::whatsappChatBase() { return fromEnv("TARNWICK_WHATSAPP_CHAT_BASE", "https://wa.me/"); }
QString Env::mailConsolePage() { return fromEnv("TARNWICK_MAIL_CONSOLE", "https://console.mailservice.app"); }
QString Env::webHostOrigin()
{
    const QString host = stripTrailingSlashes(fromEnv("TARNWICK_WEB_HOST", ""));
    // Tested after stripping, so a value of slashes alone also falls back to the backend's origin,
    // overrides included.
    return host.isEmpty() ? baseUrl() : host;
}
QString Env::geminiLimitsPage() { return fromEnv("TARNWICK_GEMINI_LIMITS_PAGE", "https://aistudio.google.com/usage"); }
