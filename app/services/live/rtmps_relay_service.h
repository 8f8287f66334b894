#pragma once
// Secure stream outputs for an engine that speaks plain RTMP only: a relay listens on a
// free loopback port and forwards each connection over TLS to the "rtmps://" host,
// verifying its certificate chain and host name; a connection whose handshake fails is
// closed without a byte forwarded. Each relay runs on a thread of its own. One single
// relay (`start`) and any number of relays keyed by multistream destination (`startFor`).

#include <qcoro/qcorofwd.h>

#include <QString>
#include <QtGlobal>

#include <optional>

class QByteArray;

class RtmpsRelayService {
public:
    // The trimmed URL begins with "rtmps://" (any case).
    static bool needsRelay(const QString& url);
    // Replaces the single relay; "rtmp://127.0.0.1:<port><path>" or nothing.
    static QCoro::Task<std::optional<QString>> start(QString url);
    // The same for one destination; an earlier relay under the id is stopped first.
    static QCoro::Task<std::optional<QString>> startFor(QString id, QString url);
    // Stops the single relay and every keyed one, closing all their connections.
    // A connection of the single relay was closed because the server's certificate was
    // not trusted.
    static bool certificateRefused();
    static void stop();
    static void stopKeyed();
    // A number that grows with every relay started. A stop that runs a while (the engine
    // finishing its output) reads it when it begins and ends with `stopStartedBy`, so it
    // closes the relays of its own show only, never those of the next show, which may
    // come up while it waits.
    static quint64 generation();
    // Stops the relays (single and keyed) started while `generation` was at most the
    // number given.
    static void stopStartedBy(quint64 generation);

    // The most bytes one connection held unsent toward a slow side since the last reset.
    static qint64 pendingPeakBytes();
    static void resetPendingPeak();
    static constexpr qint64 kBacklogBytes = 4 * 1024 * 1024;

    // Tests: certificate authorities (PEM) trusted besides the system's; empty clears.
    static void setExtraCaCertificatesPem(const QByteArray& pem);
};
