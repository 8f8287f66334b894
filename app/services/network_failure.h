#pragma once

#include <QList>
#include <QString>

#include <exception>
#include <string>

class QNetworkReply;
class QSslError;
class QUrl;

// A failure of a request or of a file operation, as the backend client and the stores
// raise it: what failed (network, TLS, file) with the codes the platform gave, and a
// text form "<kind>: <message>". NetworkErrorHandler turns it into a sentence and a
// problem code.
class NetworkFailure : public std::exception {
public:
    enum class Kind { Network, Timeout, Tls, File, Http, Other };

    NetworkFailure() = default;
    NetworkFailure(Kind kind, QString message);

    // QNetworkReply::NetworkError and its text; TLS errors of the reply when present.
    static NetworkFailure fromReply(const QNetworkReply& reply);
    static NetworkFailure fromNetworkError(int qtNetworkError, const QString& message);
    static NetworkFailure fromSslErrors(const QList<QSslError>& errors);
    // A request that the client gave up on after its time-out.
    static NetworkFailure timeout(const QString& what = QString());
    // errno of a failed file operation, with the operation and the path it concerned.
    static NetworkFailure fromErrno(int osError, const QString& operation, const QString& path = QString());
    // An HTTP reply that carried no usable body ("Server error (<status>)").
    static NetworkFailure fromHttpStatus(int status);
    static NetworkFailure fromText(const QString& text);

    // The address as texts that are shown or logged may carry it: without user name,
    // password, query and fragment (a signed one-time address keeps its secret there).
    static QString shownAddress(const QUrl& url);
    // `text` with `url` (in any of its written forms) and every other address in it cut
    // down to its shown form.
    static QString withoutAddressSecrets(const QString& text, const QUrl& url);

    Kind kind() const { return kind_; }
    int networkError() const { return networkError_; }    // QNetworkReply::NetworkError
    const QList<int>& sslErrors() const { return sslErrors_; } // QSslError::SslError values
    int osError() const { return osError_; }              // errno, 0 when none
    int httpStatus() const { return httpStatus_; }
    const QString& message() const { return message_; }
    // "<kind>: <message>".
    QString text() const;
    const char* what() const noexcept override { return what_.c_str(); }

protected:
    void refreshWhat();

    Kind kind_ = Kind::Other;
    int networkError_ = 0;
    QList<int> sslErrors_;
    int osError_ = 0;
    int httpStatus_ = 0;
    QString message_;
    std::string what_;
};

// Raised in place of a TLS failure that a wrong device clock causes.
class ClockSkewException : public NetworkFailure {
public:
    ClockSkewException();
};
