/*
 * Builds failure objects from Qt network errors, certificate errors, errno values, HTTP statuses
 * and plain text. Each factory picks a kind, composes the message and stores the platform code;
 * the kind's name then becomes the prefix of the text. NetworkErrorHandler searches both the codes
 * and that text, so the wording here decides which sentence and problem code come out. The what()
 * string is a cached copy of the text and must be refreshed after a change of kind or message.
 */
#include "app/services/network_failure.h"

#include <QNetworkReply>
#include <QRegularExpression>
#include <QSslError>
#include <QUrl>

#include <cstring>

#include "app/services/network_error_handler.h"

namespace {

// NetworkErrorHandler looks for several of these names: "HandshakeException" marks a TLS failure,
// and "TimeoutException" matches its search for "timeout". Renaming one can change the
// classification of exceptions known only by their text.
QString kindName(NetworkFailure::Kind kind)
{
    switch (kind) {
    case NetworkFailure::Kind::Network:
        return QStringLiteral("SocketException");
    case NetworkFailure::Kind::Timeout:
        return QStringLiteral("TimeoutException");
    case NetworkFailure::Kind::Tls:
        return QStringLiteral("HandshakeException");
    case NetworkFailure::Kind::File:
        return QStringLiteral("FileSystemException");
    case NetworkFailure::Kind::Http:
        return QStringLiteral("HttpException");
    case NetworkFailure::Kind::Other:
        break;
    }
    return QStringLiteral("Exception");
}

// Lists the errors where the connection could not be made or broke off, which the user sees as
// being offline. Other codes, such as the one for a 404 reply, give false and become kind Http.
bool isSocketLevel(int code)
{
    switch (static_cast<QNetworkReply::NetworkError>(code)) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
        return true;
    default:
        return false;
    }
}

} // namespace

NetworkFailure::NetworkFailure(Kind kind, QString message)
    : kind_(kind), message_(std::move(message))
{
    refreshWhat();
}

// what() is noexcept and returns a bare pointer, so the string is built beforehand and kept in the
// object. A pointer taken from what() earlier may dangle after this call.
void NetworkFailure::refreshWhat()
{
    what_ = text().toStdString();
}

// Kind Other has no prefix, which lets its message reach the user unchanged; "HttpException: " in
// front would make friendly() choose the generic sentence.
QString NetworkFailure::text() const
{
    if (kind_ == Kind::Other)
        return message_;
    return kindName(kind_) + QStringLiteral(": ") + message_;
}

NetworkFailure NetworkFailure::fromNetworkError(int code, const QString& message)
{
    Kind kind = Kind::Http;
    switch (static_cast<QNetworkReply::NetworkError>(code)) {
    case QNetworkReply::SslHandshakeFailedError:
        kind = Kind::Tls;
        break;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
        kind = Kind::Timeout;
        break;
    default:
        kind = isSocketLevel(code) ? Kind::Network : Kind::Http;
        break;
    }
    NetworkFailure f(kind, message);
    f.networkError_ = code;
    if (kind == Kind::Tls) {
        // The reply only keeps the text of the verification errors ("SSL handshake
        // failed: The certificate has expired"); recover the kinds that matter here.
        const QString lower = message.toLower();
        // The text "SSL handshake failed: The certificate has expired" lacks the
        // CERTIFICATE_VERIFY_FAILED marker that isClockSkew() requires in its text test, so the
        // code added here is what makes it count as a wrong clock.
        if (lower.contains(QLatin1String("certificate has expired")))
            f.sslErrors_ << static_cast<int>(QSslError::CertificateExpired);
        if (lower.contains(QLatin1String("certificate is not yet valid")))
            f.sslErrors_ << static_cast<int>(QSslError::CertificateNotYetValid);
    }
    // Guarantees the words "timed out" in the message: "Proxy error" becomes "Proxy error (timed
    // out)", while "Socket operation timed out" stays as it is.
    if (kind == Kind::Timeout && !message.contains(QLatin1String("timed out"), Qt::CaseInsensitive))
        f.message_ = message + QStringLiteral(" (timed out)");
    // The constructor cached the text before the message could be extended above.
    f.refreshWhat();
    return f;
}

// One expired certificate gives the message "CERTIFICATE_VERIFY_FAILED: The certificate has
// expired" and one stored code. An empty list still gives a TLS failure, with no codes and nothing
// after the marker.
NetworkFailure NetworkFailure::fromSslErrors(const QList<QSslError>& errors)
{
    QStringList texts;
    NetworkFailure f(Kind::Tls, QString());
    f.networkError_ = QNetworkReply::SslHandshakeFailedError;
    for (const auto& e : errors) {
        f.sslErrors_ << static_cast<int>(e.error());
        texts << e.errorString();
    }
    f.message_ = QStringLiteral("CERTIFICATE_VERIFY_FAILED: ") + texts.join(QStringLiteral("; "));
    f.refreshWhat();
    return f;
}

// The text is cut down before the failure is built, so message(), text() and what() all hold the
// short form. fromNetworkError() does no such cutting itself.
NetworkFailure NetworkFailure::fromReply(const QNetworkReply& reply)
{
    // Qt's text names the whole address ("Error transferring <url> - server replied:
    // Forbidden"), and this text reaches logs and dialogs.
    return fromNetworkError(reply.error(), withoutAddressSecrets(reply.errorString(), reply.url()));
}

QString NetworkFailure::shownAddress(const QUrl& url)
{
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}

QString NetworkFailure::withoutAddressSecrets(const QString& text, const QUrl& url)
{
    QString out = text;
    if (url.isValid() && !url.isEmpty()) {
        const QString shown = shownAddress(url);
        // The whole address in each spelling a message may use; a whole address cannot be
        // asked of QUrl fully decoded (it warns and answers the pretty form), so that one is
        // decoded from the encoded form.
        const QString encoded = url.toString(QUrl::FullyEncoded);
        // The given address is replaced literally first, because its decoded query may contain
        // spaces, where the pattern below would stop and leave the rest. Empty forms are skipped,
        // since replacing an empty string would insert the address between all characters.
        for (const QString& form : {url.toString(QUrl::PrettyDecoded), encoded, QUrl::fromPercentEncoding(encoded.toUtf8())})
            if (!form.isEmpty())
                out.replace(form, shown);
        // The display form lacks the password but keeps user name and query, so it can differ from
        // the three forms above.
        out.replace(url.toDisplayString(), shown);
    }
    // Any other address: scheme and host stay, "user:password@" and "?query#fragment"
    // go (a colon that ends the address in the sentence stays).
    static const QRegularExpression address(
        QStringLiteral(R"(\b([a-zA-Z][a-zA-Z0-9+.-]*://)(?:[^\s/?#@]*@)?([^\s?#]*)(?:[?#]\S*?)?(?=:?(?:\s|$)))"));
    // Group 1 is the scheme with "://", group 2 the host, port and path; what matched outside the
    // groups is dropped.
    out.replace(address, QStringLiteral("\\1\\2"));
    return out;
}

// "upload" gives the message "upload timed out". Both variants contain the words that friendly()
// and problemCode() search for.
NetworkFailure NetworkFailure::timeout(const QString& what)
{
    NetworkFailure f(Kind::Timeout, what.isEmpty() ? QStringLiteral("the request timed out") : what + QStringLiteral(" timed out"));
    f.networkError_ = QNetworkReply::TimeoutError;
    f.refreshWhat();
    return f;
}

NetworkFailure NetworkFailure::fromErrno(int osError, const QString& operation, const QString& path)
{
    QString msg = operation;
    if (!path.isEmpty())
        msg += QStringLiteral(", path = '%1'").arg(path);
    // The arguments fill only this literal, which is appended afterwards, so a percent sign in the
    // path is not taken for a placeholder.
    msg += QStringLiteral(" (OS Error: %1, errno = %2)").arg(QString::fromLocal8Bit(std::strerror(osError))).arg(osError);
    NetworkFailure f(Kind::File, msg);
    // Kept as a number because the handler's disk-full test compares it, and its access test does
    // so before looking at words.
    f.osError_ = osError;
    f.refreshWhat();
    return f;
}

// Kind Other rather than Http keeps the prefix away, so friendly() can show "Server error (503)"
// itself.
NetworkFailure NetworkFailure::fromHttpStatus(int status)
{
    NetworkFailure f(Kind::Other, QStringLiteral("Server error (%1)").arg(status));
    f.httpStatus_ = status;
    f.refreshWhat();
    return f;
}

NetworkFailure NetworkFailure::fromText(const QString& text)
{
    return NetworkFailure(Kind::Other, text);
}

// Carries no TLS code and is known by its type alone, so copying it into a plain NetworkFailure
// loses the wrong-clock meaning.
ClockSkewException::ClockSkewException()
    : NetworkFailure(Kind::Other, NetworkErrorHandler::clockSkewSentence())
{
}
