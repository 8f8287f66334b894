#pragma once

#include <exception>
#include <optional>

class QNetworkAccessManager;
class QSslConfiguration;

// The TLS trust of the video-call client: the platform's trusted roots plus two
// built-in certificate-authority roots, so a device whose root list is out of date
// can still verify the call server. Trust is only ever widened: no certificate that
// fails verification is accepted anywhere.
class VcTrust {
public:
    // The trust context, made once on first use ("trust anchors added: N of 2" is
    // logged under "VideoCall"); absent when TLS is not available at all.
    static const std::optional<QSslConfiguration>& context();
    // The request client of the video-call session (lives for the whole process).
    static QNetworkAccessManager* client();
    // True for a TLS failure, or a failure whose text names an untrusted certificate.
    static bool isTrustFailure(const std::exception& failure);
    // Number of built-in anchors (for the log line).
    static int anchorCount();
};
