#pragma once

#include <optional>

class QSslConfiguration;
class QString;

// Process-wide HTTP trust: installed once at start-up (after the data root exists),
// it makes every request that does not carry a TLS configuration of its own use the
// video-call trust context (the system roots plus the two built-in anchors), widened
// by the certificate authorities of the PEM file named by TARNWICK_EXTRA_CA_FILE
// (a private bucket or a test stand-in). Trust only ever widens: certificates are
// still verified and host names still checked.
class AppTrustOverrides {
public:
    static void install();
    static bool installed();
    // The TLS configuration a new client gets: `own` when given, else the video-call
    // context, else the platform default; the extra anchors added to either of the last two.
    static QSslConfiguration configurationFor(const std::optional<QSslConfiguration>& own);
    // Adds the CA certificates of a PEM file (others are skipped) to the default
    // configuration and to what configurationFor hands out; the number added.
    static int addExtraAnchors(const QString& pemPath);
};
