/*
 * Checks how a failure becomes what the user sees: a sentence, an optional problem code and, for
 * certificate date errors, a clock skew exception with a dialog. Small helpers wrap each kind of
 * failure in an exception_ptr, and a table sends these through friendly() and problemCode().
 * Separate tests cover handle(), which either replaces the failure or hands back the same pointer.
 * The dialog presenter is static state, so the test that installs one also takes it out. The last
 * test makes a real request to a closed local port and, like the dialog test, needs a
 * QCoreApplication to exist.
 */
#include <QCoreApplication>
#include <QNetworkReply>
#include <QSslError>
#include <QString>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <stdexcept>

#include "app/services/network_error_handler.h"
#include "app/services/network_failure.h"

using H = NetworkErrorHandler;

namespace {

struct MappingCase {
    const char* name;
    // A factory instead of a ready pointer, so the exception is built inside the running test and
    // not during static initialisation.
    std::function<std::exception_ptr()> make;
    QString sentence;
    const char* code; // nullptr: no problem code
};

class ErrorMappingTest : public ::testing::TestWithParam<MappingCase> {};

TEST_P(ErrorMappingTest, GivesTheSentenceAndTheProblemCode)
{
    const auto failure = GetParam().make();
    EXPECT_EQ(H::friendly(failure), GetParam().sentence);
    const auto code = H::problemCode(failure);
    if (GetParam().code)
        EXPECT_EQ(code.value_or(QStringLiteral("<none>")), QString::fromLatin1(GetParam().code));
    else
        EXPECT_FALSE(code.has_value()) << code->toStdString();
}

std::exception_ptr net(QNetworkReply::NetworkError e, const char* text)
{
    return std::make_exception_ptr(NetworkFailure::fromNetworkError(e, QString::fromLatin1(text)));
}

std::exception_ptr tls(QSslError::SslError e)
{
    return std::make_exception_ptr(NetworkFailure::fromSslErrors({QSslError(e)}));
}

// The action and the path are the same in all cases, so only the errno can decide which sentence
// comes out.
std::exception_ptr os(int err)
{
    return std::make_exception_ptr(NetworkFailure::fromErrno(err, QStringLiteral("Cannot open file"), QStringLiteral("/home/u/x.json")));
}

// A runtime_error carries no error number or kind, so the handler has only the text to go by.
std::exception_ptr plain(const std::string& text)
{
    return std::make_exception_ptr(std::runtime_error(text));
}

// The plain text rows fix when a message may be shown as it is: "Exception: Invalid code" loses
// its prefix, 140 characters pass and 141 do not, and a '#', a path, a line break or an escaped
// "\n" gives the generic sentence. An expired certificate counts as a secure connection failure
// here, because friendly() gets it directly; only handle() turns it into clock skew.
const MappingCase kCases[] = {
    {"HostNotFound", [] { return net(QNetworkReply::HostNotFoundError, "Host api.example not found"); }, H::offlineSentence(), "LG-1"},
    {"ConnectionRefused", [] { return net(QNetworkReply::ConnectionRefusedError, "Connection refused"); }, H::offlineSentence(), "LG-1"},
    {"RemoteClosed", [] { return net(QNetworkReply::RemoteHostClosedError, "closed"); }, H::offlineSentence(), "LG-1"},
    {"QtTimeout", [] { return net(QNetworkReply::TimeoutError, "Socket operation timed out"); }, H::timeoutSentence(), "LG-4"},
    {"ClientTimeout", [] { return std::make_exception_ptr(NetworkFailure::timeout(QStringLiteral("GET auth/me"))); }, H::timeoutSentence(), "LG-4"},
    {"TlsExpiredAsSeen", [] { return tls(QSslError::CertificateExpired); }, H::secureFailureSentence(), "LG-3"},
    {"TlsUntrusted", [] { return tls(QSslError::UnableToGetLocalIssuerCertificate); }, H::secureFailureSentence(), "LG-3"},
    {"TlsSelfSigned", [] { return tls(QSslError::SelfSignedCertificate); }, H::secureFailureSentence(), "LG-3"},
    {"HandshakeFailed", [] { return net(QNetworkReply::SslHandshakeFailedError, "SSL handshake failed"); }, H::secureFailureSentence(), "LG-3"},
    {"ServerError5xx", [] { return std::make_exception_ptr(NetworkFailure::fromHttpStatus(502)); }, QStringLiteral("Server error (502)"), nullptr},
    {"Html5xxBody", [] { return plain("<html>\r\n<head><title>502 Bad Gateway</title></head>\r\n<body>\r\n<center><h1>502 Bad Gateway</h1></center>\r\n<hr><center>nginx/1.22.1</center>\r\n</body>\r\n</html>\r\n"); }, H::genericSentence(), nullptr},
    {"Http404", [] { return net(QNetworkReply::ContentNotFoundError, "Error transferring https://h/v19/index.php/x - server replied: Not Found"); }, H::genericSentence(), "LG-4"},
    {"Eacces", [] { return os(EACCES); }, H::accessDeniedSentence(), "LG-2"},
    {"Erofs", [] { return os(EROFS); }, H::accessDeniedSentence(), "LG-2"},
    {"Eperm", [] { return os(EPERM); }, H::accessDeniedSentence(), "LG-2"},
    {"Enospc", [] { return os(ENOSPC); }, H::diskFullSentence(), "LG-2"},
    {"Eio", [] { return os(EIO); }, H::genericSentence(), nullptr},
    {"ShortMessage", [] { return plain("Exception: Invalid code"); }, QStringLiteral("Invalid code"), nullptr},
    {"TooLong", [] { return plain(std::string(141, 'a')); }, H::genericSentence(), nullptr},
    {"Exactly140", [] { return plain(std::string(140, 'a')); }, QString(140, QLatin1Char('a')), nullptr},
    {"Hash", [] { return plain("error #42"); }, H::genericSentence(), nullptr},
    {"PathLike", [] { return plain("cannot read /home/user/file"); }, H::genericSentence(), nullptr},
    {"EscapedNewline", [] { return plain("bad\\nthing"); }, H::genericSentence(), nullptr},
    {"RealNewline", [] { return plain("Invalid code\nTry later"); }, H::genericSentence(), nullptr},
    {"CarriageReturn", [] { return plain("Invalid code\r"); }, H::genericSentence(), nullptr},
    {"Empty", [] { return plain(""); }, H::genericSentence(), nullptr},
    {"SocketExceptionText", [] { return plain("SocketException: something odd"); }, H::genericSentence(), nullptr},
    {"FailedHostLookupText", [] { return plain("ClientException: Failed host lookup: 'x'"); }, H::offlineSentence(), "LG-1"},
    {"ClockSkew", [] { return std::make_exception_ptr(ClockSkewException()); }, H::clockSkewSentence(), nullptr},
};

// The case name becomes part of the test name, so it must be unique and hold only characters gtest
// accepts there.
INSTANTIATE_TEST_SUITE_P(Failures, ErrorMappingTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NetworkErrorHandlerTest, ExpiredOrNotYetValidCertificateBecomesClockSkewAndShowsOneDialog)
{
    int shown = 0;
    H::setDialogPresenter([&shown] { ++shown; });
    // Three date failures arrive with no event processing between them, which is what lets them
    // share one dialog.
    for (auto e : {QSslError::CertificateExpired, QSslError::CertificateNotYetValid, QSslError::CertificateExpired}) {
        auto raised = H::handle(tls(e));
        try {
            // Rethrowing is the way to find out which type an exception_ptr holds.
            std::rethrow_exception(raised);
        } catch (const ClockSkewException& skew) {
            EXPECT_EQ(H::friendly(skew), H::clockSkewSentence());
            EXPECT_FALSE(H::problemCode(skew).has_value());
        } catch (...) {
            ADD_FAILURE() << "expected ClockSkewException";
        }
    }
    // The same failure as a reply reports it (the text of the verification error only).
    auto fromReply = H::handle(net(QNetworkReply::SslHandshakeFailedError, "SSL handshake failed: The certificate has expired"));
    EXPECT_THROW(std::rethrow_exception(fromReply), ClockSkewException);
    // Events run before the count is read, so a presenter call that was posted is included. Four
    // failures so far must add up to 1.
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, 1);

    // A failure after the dialog closed shows it again.
    (void)H::handle(tls(QSslError::CertificateExpired));
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, 2);
    // The presenter refers to the local counter, so it must be gone before this function returns.
    H::setDialogPresenter(nullptr);
}

TEST(NetworkErrorHandlerTest, OtherFailuresKeepTheirKind)
{
    auto original = tls(QSslError::SelfSignedCertificate);
    // Equal exception_ptrs point to the same exception object, so a copy with the same text would
    // fail here.
    EXPECT_EQ(H::handle(original), original);
    auto timeout = std::make_exception_ptr(NetworkFailure::timeout());
    EXPECT_EQ(H::handle(timeout), timeout);
}

TEST(NetworkErrorHandlerTest, OfflineTextIsRecognisedWithSpacesAround)
{
    EXPECT_TRUE(H::isOfflineText(QStringLiteral("  ") + H::offlineSentence() + QStringLiteral(" \n")));
    EXPECT_FALSE(H::isOfflineText(std::nullopt));
    // Part of the wording is not enough; apart from outer whitespace the whole sentence has to
    // match.
    EXPECT_FALSE(H::isOfflineText(QStringLiteral("No internet")));
    EXPECT_FALSE(H::isOffline(nullptr));
}

} // namespace

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTcpServer>
#include <QUrl>

namespace {

TEST(NetworkErrorHandlerTest, RefusedLoopbackRequestIsOffline)
{
    // A port that was just free: nothing listens there any more.
    QTcpServer probe;
    // Port 0 lets the system choose a free port, which is read back before the socket is closed.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();

    QNetworkAccessManager nam;
    QNetworkReply* reply = nam.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(port))));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The reply finishes asynchronously, so connecting after get() misses nothing and the loop
    // ends on success or error alike.
    loop.exec();
    const NetworkFailure failure = NetworkFailure::fromReply(*reply);
    // The caller has to dispose of the reply; the failure was taken from it first and is a value
    // of its own.
    reply->deleteLater();
    EXPECT_EQ(H::friendly(failure), H::offlineSentence());
    EXPECT_EQ(H::problemCode(failure).value_or(QStringLiteral("<none>")), QStringLiteral("LG-1"));
}

} // namespace
