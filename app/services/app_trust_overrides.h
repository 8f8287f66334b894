#pragma once

#include <optional>

class QSslConfiguration;

// Process-wide HTTP trust: installed once at start-up (after the data root exists),
// it makes every request that does not carry a TLS configuration of its own use the
// video-call trust context (the system roots plus the two built-in anchors).
class AppTrustOverrides {
public:
    static void install();
    static bool installed();
    // The TLS configuration a new client gets: `own` when given, else the video-call
    // context, else the platform default.
    static QSslConfiguration configurationFor(const std::optional<QSslConfiguration>& own);
};
