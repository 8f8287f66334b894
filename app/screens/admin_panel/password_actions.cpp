/*
 * Runs the viewing and resetting of passwords for users, agencies, sub-agencies and reporters. The
 * user and agency members are thin entries to passwordView and passwordReset, with a
 * PasswordWording that carries what differs; both send through passwordCall, which reports
 * failures, and show a password through passwordShow. Sub-agency and reporter resets share
 * plainPasswordReset, which ends in a notice instead of showing the password. A wait can outlast
 * the screen, so the flows hold it in a QPointer and test it before going on.
 */
#include "app/screens/admin_panel/password_actions.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "app/screens/admin_panel/admin_user_record.h"
#include "app/screens/admin_panel/user_contact_links.h"
#include "app/services/admin_reply.h"
#include "app/services/auth_service.h"
#include "app/widgets/dialog_run.h"
#include "app/widgets/notice.h"
#include "app/widgets/password_reset_dialog.h"
#include "app/widgets/password_show_dialog.h"
#include "app/widgets/plain_password_dialog.h"
#include "platform/url_launcher.h"

namespace {
using Json = nlohmann::ordered_json;

const QColor kPasswordKeyColour(0xef, 0x6c, 0x00);
const QColor kPasswordDoneColour(0x2e, 0x7d, 0x32);

// The reply wins over the record the caller held. When the reply yields no text for the key, the
// record's is used, which may be empty as well.
QString passwordFirstText(const Json& reply, const Json& record, const char* key)
{
    const QString said = AdminReply::text(reply, key);
    return said.isEmpty() ? AdminReply::text(record, key) : said;
}

// "No Saved Password" with one "OK".
QCoro::Task<void> passwordNoneSaved(QWidget* screen, QString text)
{
    QPointer<QMessageBox> box = new QMessageBox(screen);
    box->setObjectName(QStringLiteral("noSavedPasswordDialog"));
    box->setWindowTitle(QStringLiteral("No Saved Password"));
    box->setIcon(QMessageBox::Information);
    box->setText(QStringLiteral("<b>No Saved Password</b>"));
    box->setInformativeText(text);
    box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    auto showing = runDialog(box);
    co_await showing;
    if (box)
        box->deleteLater();
}

// Shows a password dialog; the user dialogs send by WhatsApp through the record.
QCoro::Task<void> passwordShow(QWidget* screen, PasswordShowDialog::Content content, std::optional<Json> whatsappRecord)
{
    content.whatsapp = whatsappRecord.has_value();
    QPointer<PasswordShowDialog> dialog = new PasswordShowDialog(screen, content);
    QPointer<QWidget> host = screen;
    // The handler keeps its own copy of the record and reads the password at the time of the
    // click. The raw dialog pointer cannot dangle, because the dialog is also the connection's
    // context and the connection ends with it.
    if (whatsappRecord)
        QObject::connect(dialog, &PasswordShowDialog::whatsappRequested, dialog, [host, record = *whatsappRecord, d = dialog.data()] {
            if (host)
                PasswordActions::sendPasswordWhatsApp(host, record, d->password());
        });
    auto showing = content.closesOnClickOutside ? runPopup(dialog) : runDialog(dialog);
    co_await showing;
    if (dialog)
        dialog->deleteLater();
}

void passwordFailed(QWidget* screen, const QString& text)
{
    Notice::showError(screen, text, 4000);
}
} // namespace

// The two empty strings become blank lines in the joined text. Every value is filled into its own
// line, so a password containing "%1" is passed on unchanged; chained arg calls over the whole
// text could replace it.
QString PasswordActions::whatsappMessage(const QString& name, const QString& email, const QString& password)
{
    return QStringList{QStringLiteral("Hello %1,").arg(name),
                       QStringLiteral("Your account password has been updated. Please note it in a safe place."), QString(),
                       QStringLiteral("Email: %1").arg(email), QStringLiteral("Password: %1").arg(password), QString(),
                       QStringLiteral("If you change your password later, please keep the new one safe too.")}
        .join(QLatin1Char('\n'));
}

void PasswordActions::sendPasswordWhatsApp(QWidget* screen, const Json& record, const QString& password)
{
    // The card's rule: a ten-digit national number gets its country code, so the
    // password never goes to another country's subscriber with the same digits.
    const QString digits = UserContactLinks::whatsappDigits(AdminReply::text(record, "phone"));
    if (digits.isEmpty()) {
        passwordFailed(screen, QStringLiteral("No phone number saved for this user"));
        return;
    }
    const QString message = whatsappMessage(AdminReply::text(record, "name"), AdminReply::text(record, "email"), password);
    QPointer<QWidget> host = screen;
    // The message has line breaks, so the link is written fully encoded. The answer may come after
    // the screen has closed; the callback then finds a null host and stays silent.
    platform::UrlLauncher::open(UserContactLinks::chatUrl(digits, message).toString(QUrl::FullyEncoded), [host](bool opened) {
        if (!opened && host)
            passwordFailed(host, QStringLiteral("Could not open WhatsApp"));
    });
}

namespace {
// What differs between the user and the agency members of view and reset.
struct PasswordWording {
    QString viewTitle;
    QString noneSaved;
    // Stands in for an empty name in the reset question and the user's lead line; the agency
    // result shows the record's name as it is.
    QString nameFallback;
    QString fieldNote;
    QString infoNote;
    bool userResult = false; // the lead line, the note and WhatsApp of the user dialogs
};

// The values are matched to the fields by position, so a field added or moved in PasswordWording
// has to be moved here and in passwordAgencyWording too. Five of them are texts, and the compiler
// would not notice a swap.
PasswordWording passwordUserWording()
{
    return {QStringLiteral("User Password"),
            QStringLiteral("No viewable password for this user. Use \"Reset Password\" to assign one."),
            QStringLiteral("this user"),
            QStringLiteral("Min 6 characters. This password is permanent — you can view it again later."),
            QStringLiteral("User's current password stops working immediately. This new one is permanent — share it with them (you can "
                           "view it again anytime)."),
            true};
}

// The closing false selects the agency form: a result dialog that closes on a click outside in
// passwordView, and no WhatsApp in either flow.
PasswordWording passwordAgencyWording()
{
    return {QStringLiteral("Agency Password"), QStringLiteral("No saved password for this agency. Use \"Reset Password\" to set one."),
            QStringLiteral("this agency"), QStringLiteral("Min 6 characters. You can view this password again later."),
            QStringLiteral("The old password stops working at once. Share the new one with the agency."), false};
}

// Awaits the call; a failure or a refusal is told in red (the reply's message, else
// `refusal`) and gives none, as does a screen closed meanwhile.
QCoro::Task<std::optional<Json>> passwordCall(QPointer<QWidget> host, QCoro::Task<Json> sending, QString refusal)
{
    Json reply;
    try {
        // A failure inside the call is kept in the task and rethrown here, so the handler below
        // covers it although the task was made by the caller.
        reply = co_await sending;
    } catch (...) {
        if (host)
            passwordFailed(host, AdminReply::failureText(std::current_exception()));
        co_return std::nullopt;
    }
    if (!host)
        co_return std::nullopt;
    if (!AdminReply::ok(reply)) {
        passwordFailed(host, AdminReply::message(reply, refusal));
        co_return std::nullopt;
    }
    co_return reply;
}

// Asks the server for the saved password and shows it. An accepted reply can still say that there
// is none; that is told in its own box and not as an error.
QCoro::Task<void> passwordView(QWidget* screen, Json record, PasswordWording wording)
{
    const qint64 id = AdminUserRecord::userId(record);
    // userId gives 0 for an id that does not parse, so no request is sent for such a record.
    if (id <= 0)
        co_return;
    QPointer<QWidget> host = screen;
    auto asking = passwordCall(host, AuthService::instance().viewUserPassword(id), QStringLiteral("Failed to fetch password"));
    const std::optional<Json> answered = co_await asking;
    if (!answered)
        co_return;
    const Json& reply = *answered;
    if (!AdminReply::flag(reply, "available")) {
        auto telling = passwordNoneSaved(host, AdminReply::message(reply, wording.noneSaved));
        co_await telling;
        co_return;
    }
    PasswordShowDialog::Content content;
    content.title = wording.viewTitle;
    content.glyph = QStringLiteral("🔑");
    content.glyphColour = kPasswordKeyColour;
    content.name = passwordFirstText(reply, record, "name");
    content.email = passwordFirstText(reply, record, "email");
    content.password = AdminReply::text(reply, "password");
    content.closesOnClickOutside = !wording.userResult;
    auto showing = passwordShow(host, content, wording.userResult ? std::optional<Json>(record) : std::nullopt);
    co_await showing;
}

// Asks for the new password first, sends it, then shows the one in force. Leaving the question
// without a password, or closing the screen meanwhile, ends the flow before anything is sent.
QCoro::Task<void> passwordReset(QWidget* screen, Json record, PasswordWording wording)
{
    const qint64 id = AdminUserRecord::userId(record);
    if (id <= 0)
        co_return;
    QString name = AdminReply::text(record, "name");
    if (name.isEmpty())
        name = wording.nameFallback;
    QPointer<QWidget> host = screen;
    auto asking = PasswordResetDialog::ask(screen, {name, wording.fieldNote, wording.infoNote});
    const std::optional<QString> typed = co_await asking;
    if (!typed || !host)
        co_return;
    auto sending = passwordCall(host, AuthService::instance().resetUserPassword(id, *typed), QStringLiteral("Failed to reset password"));
    const std::optional<Json> answered = co_await sending;
    if (!answered)
        co_return;
    const Json& reply = *answered;
    const QString inForce = AdminReply::text(reply, "new_password");
    PasswordShowDialog::Content content;
    content.title = QStringLiteral("Password Reset");
    content.glyph = QStringLiteral("✔");
    content.glyphColour = kPasswordDoneColour;
    // The server has the last word: if it answers with new_password, that text is shown and, for a
    // user, offered for WhatsApp; otherwise the typed one is.
    content.password = inForce.isEmpty() ? *typed : inForce;
    if (wording.userResult) {
        content.leadLine = QStringLiteral("Share this with %1:").arg(name);
        content.note = QStringLiteral("This password is permanent. You can view or re-send it anytime from \"View Password\".");
    } else {
        content.name = AdminReply::text(record, "name");
        content.email = AdminReply::text(record, "email");
    }
    auto showing = passwordShow(host, content, wording.userResult ? std::optional<Json>(record) : std::nullopt);
    co_await showing;
}
} // namespace

// Not a coroutine itself: it hands on the task of passwordView, which holds the moved record for
// the whole wait.
QCoro::Task<void> PasswordActions::viewUserPassword(QWidget* screen, Json record)
{
    return passwordView(screen, std::move(record), passwordUserWording());
}

QCoro::Task<void> PasswordActions::resetUserPassword(QWidget* screen, Json record)
{
    return passwordReset(screen, std::move(record), passwordUserWording());
}

QCoro::Task<void> PasswordActions::viewAgencyPassword(QWidget* screen, Json agency)
{
    return passwordView(screen, std::move(agency), passwordAgencyWording());
}

QCoro::Task<void> PasswordActions::resetAgencyPassword(QWidget* screen, Json agency)
{
    return passwordReset(screen, std::move(agency), passwordAgencyWording());
}

namespace {
// The agency screens' plain resets: the dialog, the checks counted as typed, the call,
// and its reply as a plain or an error message.
using PlainSend = std::function<QCoro::Task<Json>(const PlainPasswordDialog::Answer&)>;

// The call comes in as a function and not as a started task, because its arguments exist only once
// the dialog has answered and nothing may be sent before both checks pass. A refused entry ends
// the flow after a notice; the dialog is not opened again.
QCoro::Task<void> plainPasswordReset(QWidget* screen, QString login, bool askOwnPassword, PlainSend send, std::function<void()> onSuccess)
{
    QPointer<QWidget> host = screen;
    auto asking = PlainPasswordDialog::ask(screen, login, askOwnPassword);
    const auto answer = co_await asking;
    if (!answer || !host)
        co_return;
    // Blanks are characters of a password here.
    if (answer->newPassword.size() < PasswordResetDialog::kMinLength) {
        // The text names 6 itself, so it has to change along with kMinLength.
        passwordFailed(host, QStringLiteral("Password must be at least 6 characters"));
        co_return;
    }
    if (askOwnPassword && answer->ownPassword.isEmpty()) {
        passwordFailed(host, QStringLiteral("Enter your account password to continue"));
        co_return;
    }
    Json reply;
    try {
        auto sending = send(*answer);
        reply = co_await sending;
    } catch (...) {
        if (host)
            passwordFailed(host, AdminReply::failureText(std::current_exception()));
        co_return;
    }
    if (!host)
        co_return;
    const QString said = AdminReply::message(reply, QStringLiteral("Done"));
    if (!AdminReply::ok(reply)) {
        passwordFailed(host, said);
        co_return;
    }
    Notice::show(host, said, 4000);
    // Reached only with an accepted reply and a live screen. The test matters because
    // resetSubAgencyPassword passes an empty function, and calling that would throw.
    if (onSuccess)
        onSuccess();
}
} // namespace

QCoro::Task<void> PasswordActions::resetSubAgencyPassword(QWidget* screen, Json subAgency)
{
    const qint64 id = AdminReply::intByText(subAgency, "id");
    // A wrong own password is answered 401, which here does not end the session.
    return plainPasswordReset(screen, AdminReply::text(subAgency, "login_id"), true,
                              [id](const PlainPasswordDialog::Answer& a) {
                                  return AuthService::instance().resetSubAgencyPassword(a.ownPassword, a.newPassword, id);
                              },
                              {});
}

// The reporter's reset asks for no password of the signed-in account, so the own-password check is
// skipped and just the new one is sent with the id.
QCoro::Task<void> PasswordActions::resetReporterPassword(QWidget* screen, Json reporter, std::function<void()> reload)
{
    const qint64 id = AdminReply::intByText(reporter, "id");
    return plainPasswordReset(screen, AdminReply::text(reporter, "login_id"), false,
                              [id](const PlainPasswordDialog::Answer& a) { return AuthService::instance().resetReporterPassword(a.newPassword, id); },
                              std::move(reload));
}
