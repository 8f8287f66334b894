/*
 * Classifies exceptions by type, platform code and words in their text, and picks from that a
 * sentence, a problem code or a replacement exception. A caller passes a caught failure through
 * handle() first, which swaps a wrong-clock failure for a ClockSkewException and queues the
 * dialog; friendly() and problemCode() then recognise that type before they test anything else.
 * Both test in the same order: file access and disk space, TLS, offline, then words in the text.
 * The dialog state is shared by the whole process, so failures that arrive together lead to one
 * dialog.
 */
#include "app/services/network_error_handler.h"

#include <QApplication>
#include <QMessageBox>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QSslError>
#include <QStyle>
#include <QTimer>
#include <QWidget>

#include <cerrno>

#include "app/services/network_failure.h"

namespace {

// Scheduled covers the time from the queued timer to its callback, showing the time the dialog is
// open. Neither is synchronised, and the message box needs the GUI thread, so handle() belongs on
// that thread.
bool g_dialogShowing = false;
bool g_dialogScheduled = false;

std::function<void()>& presenter()
{
    static std::function<void()> p;
    return p;
}

// The pointer form of dynamic_cast gives null for a foreign exception instead of throwing. A
// ClockSkewException also passes, with kind Other.
const NetworkFailure* asFailure(const std::exception& e)
{
    return dynamic_cast<const NetworkFailure*>(&e);
}

QString textOf(const std::exception& e)
{
    if (const auto* f = asFailure(e))
        return f->text();
    return QString::fromUtf8(e.what());
}

bool containsAny(const QString& lower, std::initializer_list<const char*> words)
{
    for (const char* w : words)
        if (lower.contains(QLatin1String(w)))
            return true;
    return false;
}

// Goes by the errno stored by NetworkFailure::fromErrno, since the system's message text varies
// with the locale. A used-up quota (EDQUOT) counts like a full disk.
bool isDiskFull(const std::exception& e)
{
    const auto* f = asFailure(e);
    return f && f->kind() == NetworkFailure::Kind::File && (f->osError() == ENOSPC || f->osError() == EDQUOT);
}

// A failure's own text when it reads like a message for people, else nothing.
std::optional<QString> messageLike(QString text)
{
    // The prefix is 11 characters long and is cut before the length test, so "Exception: Project
    // not found" is judged and shown as "Project not found".
    if (text.startsWith(QLatin1String("Exception: ")))
        text = text.mid(11);
    // Needs a separator on both sides of a name: "/home/ann" matches through "/home/", while
    // "and/or" has one slash and passes.
    static const QRegularExpression pathLike(QStringLiteral(R"([/\\]{1}[\w.]+[/\\])"));
    // A line break (or its escaped form from a serialised trace) marks a dump, not a sentence.
    static const QRegularExpression lineBreak(QStringLiteral(R"([\r\n]|\\n)"));
    if (text.isEmpty() || text.size() > 140 || text.contains(QLatin1Char('#')) || lineBreak.match(text).hasMatch()
        || pathLike.match(text).hasMatch())
        return std::nullopt;
    return text;
}

void showDialog()
{
    // Cleared before any early return; otherwise scheduleDialog() would refuse all later requests.
    g_dialogScheduled = false;
    if (g_dialogShowing)
        return;
    if (presenter()) {
        g_dialogShowing = true;
        // An exception from the presenter must not leave the flag set, which would block the
        // dialog for the rest of the run, nor escape into the event loop that called the timer.
        try {
            presenter()();
        } catch (...) {
        }
        g_dialogShowing = false;
        return;
    }
    QWidget* parent = QApplication::activeWindow();
    // Both flags are false here, so the next wrong-clock failure schedules a new attempt.
    if (!parent)
        return; // no window to show it over
    g_dialogShowing = true;
    // exec() runs a nested event loop in which the parent window can be destroyed and take its
    // child box with it. The QPointer then turns null, and the test after exec() avoids touching a
    // deleted box.
    QPointer<QMessageBox> box = new QMessageBox(parent);
    box->setWindowTitle(QStringLiteral("Incorrect Date & Time"));
    box->setText(QStringLiteral("Incorrect Date & Time"));
    box->setInformativeText(NetworkErrorHandler::clockSkewSentence());
    box->setIconPixmap(parent->style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));
    box->setStandardButtons(QMessageBox::Ok);
    box->setWindowModality(Qt::ApplicationModal);
    box->exec();
    if (box)
        box->deleteLater();
    g_dialogShowing = false;
}

// The zero timer runs the dialog once control is back in the event loop, so handle() returns its
// exception without waiting for the user. If five requests fail in one turn, the first call sets
// the flag and the other four return at once.
void scheduleDialog()
{
    if (g_dialogShowing || g_dialogScheduled)
        return;
    g_dialogScheduled = true;
    QTimer::singleShot(0, [] { showDialog(); });
}

} // namespace

const QString& NetworkErrorHandler::clockSkewSentence()
{
    static const QString s = QStringLiteral(
        "Your device date & time appear to be incorrect.\n\nPlease set the correct date & time in Settings, then try again.");
    return s;
}
const QString& NetworkErrorHandler::offlineSentence()
{
    static const QString s = QStringLiteral("No internet connection. Please check your network and try again.");
    return s;
}
const QString& NetworkErrorHandler::accessDeniedSentence()
{
    static const QString s = QStringLiteral(
        "This app cannot save files on this computer. Check that your home folder is writable and not read-only, or contact support.");
    return s;
}
const QString& NetworkErrorHandler::diskFullSentence()
{
    static const QString s = QStringLiteral("This app cannot save files: the disk is full. Free some space, then try again.");
    return s;
}
const QString& NetworkErrorHandler::secureFailureSentence()
{
    static const QString s =
        QStringLiteral("Secure connection failed. Check the PC date and time, or turn off HTTPS scanning in your antivirus.");
    return s;
}
const QString& NetworkErrorHandler::timeoutSentence()
{
    static const QString s = QStringLiteral("The server is taking too long. Please try again.");
    return s;
}
const QString& NetworkErrorHandler::genericSentence()
{
    static const QString s = QStringLiteral("Something went wrong. Please try again.");
    return s;
}

// True only for kind Tls, so the ClockSkewException that handle() produces, which has kind Other,
// is not matched again.
bool NetworkErrorHandler::isClockSkew(const std::exception& e)
{
    const auto* f = asFailure(e);
    if (!f || f->kind() != NetworkFailure::Kind::Tls)
        return false;
    for (int code : f->sslErrors())
        if (code == QSslError::CertificateExpired || code == QSslError::CertificateNotYetValid)
            return true;
    // Fallback for a TLS failure without a matching code. Both the verification marker and a date
    // phrase are required, because a failed verification alone can have other causes, such as an
    // unknown issuer.
    const QString lower = f->text().toLower();
    return lower.contains(QLatin1String("certificate_verify_failed"))
        && (lower.contains(QLatin1String("not yet valid")) || lower.contains(QLatin1String("has expired")));
}

// A null pointer means there is no failure and counts as not offline. Exceptions of other types
// are judged by their text, compared in lower case, so the words in the list must stay lower case.
bool NetworkErrorHandler::isOffline(const std::exception* e)
{
    if (!e)
        return false;
    if (const auto* f = asFailure(*e); f && f->kind() == NetworkFailure::Kind::Network)
        return true;
    return containsAny(textOf(*e).toLower(), {"failed host lookup", "no address associated", "network is unreachable",
                                              "connection refused", "connection closed", "connection reset"});
}

// The text test is case-sensitive and serves exceptions that are not NetworkFailure or carry the
// TLS error only as text. Wrong-clock failures that did not pass through handle() match here too.
bool NetworkErrorHandler::isSecureFailure(const std::exception& e)
{
    if (const auto* f = asFailure(e); f && f->kind() == NetworkFailure::Kind::Tls)
        return true;
    const QString t = textOf(e);
    return t.contains(QLatin1String("CERTIFICATE_VERIFY_FAILED")) || t.contains(QLatin1String("HandshakeException"));
}

bool NetworkErrorHandler::isAccessDenied(const std::exception& e)
{
    const auto* f = asFailure(e);
    if (!f || f->kind() != NetworkFailure::Kind::File)
        return false;
    // A read-only file system (EROFS) counts as denied access; the words below serve file failures
    // whose errno is none of these three.
    if (f->osError() == EACCES || f->osError() == EPERM || f->osError() == EROFS)
        return true;
    const QString lower = f->text().toLower();
    return lower.contains(QLatin1String("access is denied")) || lower.contains(QLatin1String("read-only"))
        || lower.contains(QLatin1String("permission denied"));
}

// Recognises a sentence that friendly() returned earlier, by exact comparison apart from
// surrounding white space. Text that was reworded or embedded in a longer message does not match.
bool NetworkErrorHandler::isOfflineText(const std::optional<QString>& text)
{
    return text && text->trimmed() == offlineSentence();
}

QString NetworkErrorHandler::friendly(const std::exception& e)
{
    // Must be tested by type: the clock sentence contains line breaks, so messageLike() would
    // reject it and the user would get the generic sentence.
    if (dynamic_cast<const ClockSkewException*>(&e))
        return clockSkewSentence();
    if (isAccessDenied(e))
        return accessDeniedSentence();
    if (isDiskFull(e))
        return diskFullSentence();
    if (isSecureFailure(e))
        return secureFailureSentence();
    if (isOffline(&e))
        return offlineSentence();
    const QString text = textOf(e);
    const QString lower = text.toLower();
    if (containsAny(lower, {"timeout", "timed out"}))
        return timeoutSentence();
    // These words mark technical text. The test comes after the TLS and offline tests, because
    // their texts can carry the same names and deserve the more specific sentence.
    if (containsAny(lower, {"uri=", "socketexception", "clientexception", "httpexception", "handshakeexception",
                            "http request failed"}))
        return genericSentence();
    // "Server error (503)" from fromHttpStatus() gets this far and is shown as it stands, while a
    // file error that names "/home/ann/x" falls through to the generic sentence.
    if (auto m = messageLike(text))
        return *m;
    return genericSentence();
}

// Rethrowing is the way to reach the object behind an exception_ptr; catching by reference keeps
// its dynamic type, which the casts in the other overload depend on.
QString NetworkErrorHandler::friendly(std::exception_ptr failure)
{
    if (!failure)
        return genericSentence();
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return friendly(e);
    } catch (...) {
        return genericSentence();
    }
}

// Follows the order of friendly(), so sentence and code agree on the cause; a new category has to
// be placed alike in both. A plain "Server error (503)" matches nothing here and has no code.
std::optional<QString> NetworkErrorHandler::problemCode(const std::exception& e)
{
    if (dynamic_cast<const ClockSkewException*>(&e))
        return std::nullopt;
    if (isAccessDenied(e) || isDiskFull(e))
        return QStringLiteral("LG-2");
    if (isSecureFailure(e))
        return QStringLiteral("LG-3");
    if (isOffline(&e))
        return QStringLiteral("LG-1");
    if (containsAny(textOf(e).toLower(), {"timeout", "timed out", "clientexception", "httpexception", "uri="}))
        return QStringLiteral("LG-4");
    return std::nullopt;
}

std::optional<QString> NetworkErrorHandler::problemCode(std::exception_ptr failure)
{
    if (!failure)
        return std::nullopt;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return problemCode(e);
    } catch (...) {
        return std::nullopt;
    }
}

std::exception_ptr NetworkErrorHandler::handle(std::exception_ptr failure)
{
    if (!failure)
        return failure;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        // The replacement is returned even when a dialog is already queued or open, so each of
        // several failing requests reports the same cause.
        if (isClockSkew(e)) {
            scheduleDialog();
            return std::make_exception_ptr(ClockSkewException());
        }
    } catch (...) {
    }
    // The same pointer goes back, so the original type and codes survive for friendly() and
    // problemCode(). Objects not derived from std::exception also end up here.
    return failure;
}

bool NetworkErrorHandler::dialogShowing()
{
    return g_dialogShowing;
}

void NetworkErrorHandler::setDialogPresenter(std::function<void()> p)
{
    presenter() = std::move(p);
}
