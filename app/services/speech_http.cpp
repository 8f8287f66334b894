/*
 * Sends one HTTP request and collects the reply under a time limit and an optional size limit,
 * into memory or into the caller's sink. Handlers on the reply gather data and set the outcome
 * flags while the coroutine waits; after the wait it drains what is left and fills in status,
 * headers and body. With a sink the body stays empty, and the sink must outlive the task.
 */
#include "app/services/speech_http.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotask.h>

#include <memory>

namespace {
QNetworkAccessManager* speechHttpManager()
{
    static QNetworkAccessManager* nam = new QNetworkAccessManager;
    return nam;
}
} // namespace

QByteArray SpeechHttpReply::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

QCoro::Task<SpeechHttpReply> SpeechHttp::send(QNetworkRequest request, QByteArray verb, QByteArray body,
                                              std::chrono::milliseconds deadline, qint64 maxBytes, QIODevice* sink)
{
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = verb == "GET" ? speechHttpManager()->get(request)
                                         : speechHttpManager()->sendCustomRequest(request, verb, body);
    // deleteLater() rather than delete, because the coroutine may resume from inside one of the
    // reply's own signals.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> guard(reply, [](QNetworkReply* r) { r->deleteLater(); });
    auto out = std::make_shared<SpeechHttpReply>();
    QByteArray kept;
    qint64 received = 0;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, reply, [reply, out] {
        out->timedOut = true;
        reply->abort();
    });
    // Captures kept, received and other locals by reference; they live in the coroutine frame, so
    // the handler must be disconnected before the frame ends.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&, reply, out] {
        const QByteArray piece = reply->readAll();
        received += piece.size();
        if (maxBytes >= 0 && received > maxBytes) {
            out->tooLarge = true;
            reply->abort();
            return;
        }
        if (sink) {
            if (sink->write(piece) != piece.size()) {
                out->failed = true;
                reply->abort();
            }
        } else {
            kept += piece;
        }
    });
    // Started once and not restarted by incoming data, so the deadline covers the whole transfer.
    timer.start(deadline);
    if (!reply->isFinished())
        co_await qCoro(reply).waitForFinished();
    timer.stop();
    QObject::disconnect(reply, nullptr, nullptr, nullptr);
    // Takes bytes not yet delivered through readyRead, under the same size limit.
    if (!out->tooLarge && !out->failed && !out->timedOut) {
        const QByteArray rest = reply->readAll();
        received += rest.size();
        if (maxBytes >= 0 && received > maxBytes)
            out->tooLarge = true;
        else if (sink)
            out->failed = sink->write(rest) != rest.size();
        else
            kept += rest;
    }
    out->status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    for (const auto& pair : reply->rawHeaderPairs())
        out->headers.append({pair.first, pair.second});
    const auto code = reply->error();
    // An HTTP error is not a failure here: a 404 answer leaves failed false and is told by status.
    // Status is 0 when no response line arrived.
    if (code != QNetworkReply::NoError && out->status == 0)
        out->failed = true;
    // A connection dropped mid-body is a transport failure even after a status line.
    if (code != QNetworkReply::NoError && int(code) < 100 && !out->timedOut)
        out->failed = true;
    out->body = std::move(kept);
    co_return *out;
}
