#pragma once
// The request plumbing the two Drive clients share: the API host and stall time-out
// settings, authorised requests, waiting for a reply, and deleting a file.
//
// The token goes only into the "Authorization" header; nothing here logs a request's
// address or headers, and a transport failure is raised without the address's query
// (an upload session address carries its secret there).

#include <qcoro/qcorofwd.h>

#include <QByteArray>
#include <QString>

class QNetworkReply;
class QNetworkRequest;

struct DriveReply {
    int status = 0;
    QByteArray body;
    QByteArray location;
};

class DriveHttp {
public:
    static constexpr int kDefaultStallMs = 60000;

    // Setting "drive_api_base" (default https://www.googleapis.com), without a trailing "/".
    static QCoro::Task<QString> apiBase();
    // Setting "drive_stall_timeout_ms" (default 60 s): a request that moves no byte for
    // that long is abandoned.
    static QCoro::Task<int> stallTimeoutMs();

    // `url` is already encoded. `timeoutMs` above 0 abandons the request after that long
    // without a byte moving.
    static QNetworkRequest request(const QString& url, const QString& token, int timeoutMs);
    // Waits for the reply (deleted later); a transport failure, also one after the
    // status line (a connection dropped mid-body), raises NetworkFailure.
    static QCoro::Task<DriveReply> finish(QNetworkReply* reply);
    static bool transportFailed(const QNetworkReply& reply);

    // DELETE /drive/v3/files/<id>: 200, 204 and 404 count as gone. Never raises.
    static QCoro::Task<bool> deleteFile(QString token, QString fileId, int connectMs);

    static QString web(const QString& path); // the Drive web host's address of a path
};
