#pragma once

#include <qcoro/qcorofwd.h>

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <utility>

class QIODevice;
class QNetworkRequest;

struct SpeechHttpReply {
    int status = 0;
    QByteArray body; // empty when streamed into a sink
    QList<std::pair<QByteArray, QByteArray>> headers;
    bool timedOut = false; // the whole exchange outlived its deadline
    bool tooLarge = false; // the body passed its cap
    bool failed = false;   // transport failure (also after the status line)
    QByteArray header(const QByteArray& name) const;
};

// Requests of the speech services and the sample catalogue. The deadline covers the
// whole exchange: a transfer time-out never trips on a body that dribbles in, and a
// reply aborted by it reads as a time-out, never as a cancel. Nothing here logs an
// address, a header or a body.
class SpeechHttp {
public:
    // `verb` "GET" or "POST". With `sink` the body is streamed into it instead of kept.
    static QCoro::Task<SpeechHttpReply> send(QNetworkRequest request, QByteArray verb, QByteArray body,
                                             std::chrono::milliseconds deadline, qint64 maxBytes = -1,
                                             QIODevice* sink = nullptr);
};
