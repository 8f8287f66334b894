/*
 * Runs a password reset on one page whose three step forms are built up front and shown one at a
 * time. Sending the code and setting the password follow the same path: a guard on the busy flag,
 * the step and the fields, then the page turns busy, drops its old messages and starts a coroutine
 * that awaits the auth service. The coroutine either shows an error or moves on through setStep(),
 * and ends the busy state last. The step, the busy flag and the two messages are shared by all of
 * this, and setStep() shows the stored messages again whenever it runs.
 */
#include "app/screens/forgot_password_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <cmath>

#include "app/config/app_theme.h"
#include "app/widgets/account_chrome.h"
#include "app/widgets/navigator.h"
#include "app/widgets/screen_icons.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/services/network_error_handler.h"
#include "app/widgets/glass_container.h"
#include "app/widgets/painted_icons.h"
#include "app/widgets/spinner.h"

namespace {

using Json = nlohmann::ordered_json;

// The same green is written as rgba(46, 125, 50) in the style sheets below (0x2E is 46, 0x7D is
// 125, 0x32 is 50), so a change here has to be repeated there to keep the tick and its disc
// matched.
const QColor kGreen(0xFF2E7D32u);
// The note's words and mail sign sit on the box's pale green wash, where kGreen reads
// under 4:1; this deeper green reads 5:1 there, and the dark look takes its own ink of it.
const QColor kNoteGreen(0xFF1B5E20u);

// The code lifetime of the reply: a whole number of minutes, else the default.
int lifetimeOf(const Json& reply)
{
    // find() also returns end() when the reply is not a JSON object, so that case takes the
    // default as well.
    auto it = reply.find("expiry_min");
    if (it == reply.end())
        return ForgotPasswordScreen::kDefaultLifetimeMin;
    if (it->is_number_integer())
        return int(it->get<long long>());
    // JSON may carry a whole number as a float: 15.0 gives 15, while 7.5 falls through to the
    // default of 10. The 1e6 bound keeps the cast to int within range.
    if (it->is_number_float() && std::trunc(it->get<double>()) == it->get<double>() && std::abs(it->get<double>()) < 1e6)
        return int(it->get<double>());
    // A number sent as text counts too: " 15 " gives 15, while "soon" leaves ok false and ends at
    // the default.
    if (it->is_string()) {
        bool ok = false;
        const int v = QString::fromStdString(it->get<std::string>()).trimmed().toInt(&ok);
        if (ok)
            return v;
    }
    return ForgotPasswordScreen::kDefaultLifetimeMin;
}

QLabel* paragraph(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    l->setProperty("role", QStringLiteral("secondary"));
    return l;
}

} // namespace

ForgotPasswordScreen::ForgotPasswordScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("forgotPasswordScreen"));
    // The order matters down to the last line: setStep() writes to the sent line, the e-mail
    // field, the message boxes and the step pages, so it can run only once they all exist.
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(AccountChrome::topBar(QStringLiteral("Reset password"), QStringLiteral("forgotTopBar"), this, [this] { leave(); }));

    auto* form = new QWidget;
    auto* fv = new QVBoxLayout(form);
    fv->setContentsMargins(0, 0, 0, 0);
    fv->setSpacing(10);
    errorBox_ = AccountChrome::errorBox(QStringLiteral("forgotErrorBox"), form);
    fv->addWidget(errorBox_);

    infoBox_ = new QWidget(form);
    infoBox_->setObjectName(QStringLiteral("forgotInfoBox"));
    // Lets the style sheet paint the background and border of this plain QWidget.
    infoBox_->setAttribute(Qt::WA_StyledBackground);
    infoBox_->setStyleSheet(QStringLiteral("#forgotInfoBox { background: rgba(46, 125, 50, 30); border: 1px solid rgba(46, 125, 50, 120);"
                                           " border-radius: 8px; }"));
    auto* ib = new QHBoxLayout(infoBox_);
    ib->setContentsMargins(12, 10, 12, 10);
    auto* mailIcon = new QLabel(infoBox_);
    const QColor noteInk = AppTheme::ink(kNoteGreen);
    mailIcon->setPixmap(ScreenIcons::mail(noteInk).pixmap(20, 20));
    infoText_ = new QLabel(infoBox_);
    infoText_->setWordWrap(true);
    // The note repeats the address the user typed; as plain text, anything in it that looks like
    // markup is shown as it was entered.
    infoText_->setTextFormat(Qt::PlainText);
    infoText_->setStyleSheet(QStringLiteral("color: %1;").arg(noteInk.name()));
    ib->addWidget(mailIcon, 0, Qt::AlignTop);
    ib->addWidget(infoText_, 1);
    infoBox_->hide();
    fv->addWidget(infoBox_);

    // Only the current step is shown, so the panel takes the height of that step.
    for (QWidget* page : {buildStep0(), buildStep1(), buildStep2()}) {
        // The position in steps_ is the step number that setStep() compares with. A braced list is
        // evaluated from left to right, so the pages are built and stored as 0, 1, 2.
        steps_.push_back(page);
        fv->addWidget(page);
    }

    auto* glass = new GlassContainer(form, 20, QMargins(8, 0, 8, 0), 12);
    glass->setObjectName(QStringLiteral("forgotGlass"));
    // The extra 16 equals the two side margins of 8 given to the glass: 420 + 8 + 8 = 436 leaves
    // the form its full 420.
    v->addWidget(AccountChrome::centredPanel(glass, kMaxWidth + 16, this), 1);
    setStep(0);
}

QWidget* ForgotPasswordScreen::buildStep0()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    const QColor iconColour = AppTheme::current().colors.onSurfaceVariant;
    v->addWidget(AccountChrome::heading(QStringLiteral("Forgot password?"), 22, true, page));
    v->addWidget(paragraph(QStringLiteral("Enter your account email. We'll send a 6-digit OTP to verify it's you."), page));
    v->addSpacing(10);
    email_ = AccountChrome::field(QStringLiteral("forgotEmail"), QStringLiteral("Email"), ScreenIcons::mail(iconColour), page);
    email_->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    emailError_ = AccountChrome::fieldError(QStringLiteral("forgotEmailError"), page);
    v->addWidget(email_);
    v->addWidget(emailError_);
    v->addSpacing(12);
    send_ = AccountChrome::submitButton(QStringLiteral("Send OTP"), QStringLiteral("forgotSend"), page, &sendSpinner_);
    v->addWidget(send_);
    connect(send_, &QPushButton::clicked, this, &ForgotPasswordScreen::sendOtp);
    // Return works even while the button is disabled, which is why sendOtp() tests busy_ itself
    // instead of relying on the button.
    connect(email_, &QLineEdit::returnPressed, this, &ForgotPasswordScreen::sendOtp);
    return page;
}

QWidget* ForgotPasswordScreen::buildStep1()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    const QColor iconColour = AppTheme::current().colors.onSurfaceVariant;
    v->addWidget(AccountChrome::heading(QStringLiteral("Enter OTP & new password"), 22, true, page));
    // Left empty here because the address and the lifetime are not known yet; setStep() fills it.
    sentLine_ = paragraph(QString(), page);
    sentLine_->setObjectName(QStringLiteral("forgotSentLine"));
    sentLine_->setTextFormat(Qt::PlainText);
    v->addWidget(sentLine_);
    v->addSpacing(10);

    code_ = AccountChrome::field(QStringLiteral("forgotCode"), QStringLiteral("OTP"), ScreenIcons::pin(iconColour), page);
    // Keeps letters out and stops at eight digits. Zero digits must be allowed: a line edit emits
    // returnPressed only for input its validator accepts, so a minimum here would make Return do
    // nothing on a short code. The lower limit of four is checked in validateStep1().
    code_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,8}")), code_));
    code_->setInputMethodHints(Qt::ImhDigitsOnly);
    codeError_ = AccountChrome::fieldError(QStringLiteral("forgotCodeError"), page);
    newPassword_ = AccountChrome::field(QStringLiteral("forgotNewPassword"), QStringLiteral("New password"), ScreenIcons::lock(iconColour), page);
    newPasswordError_ = AccountChrome::fieldError(QStringLiteral("forgotNewPasswordError"), page);
    confirm_ = AccountChrome::field(QStringLiteral("forgotConfirm"), QStringLiteral("Confirm password"), ScreenIcons::lock(iconColour), page);
    confirmError_ = AccountChrome::fieldError(QStringLiteral("forgotConfirmError"), page);
    AccountChrome::addPasswordEye(newPassword_, {newPassword_, confirm_}, QStringLiteral("forgotPasswordEye"));
    for (auto [field, error] : {std::pair{code_, codeError_}, std::pair{newPassword_, newPasswordError_}, std::pair{confirm_, confirmError_}}) {
        v->addWidget(field);
        v->addWidget(error);
        v->addSpacing(6);
    }
    v->addSpacing(6);
    reset_ = AccountChrome::submitButton(QStringLiteral("Reset password"), QStringLiteral("forgotReset"), page, &resetSpinner_);
    v->addWidget(reset_);
    differentEmail_ = new QPushButton(ScreenIcons::backArrow(AppTheme::current().colors.primary), QStringLiteral("Use a different email"), page);
    differentEmail_->setObjectName(QStringLiteral("forgotDifferentEmail"));
    differentEmail_->setProperty("variant", QStringLiteral("text"));
    differentEmail_->setIconSize(QSize(16, 16));
    differentEmail_->setCursor(Qt::PointingHandCursor);
    v->addWidget(differentEmail_, 0, Qt::AlignHCenter);

    // Return walks from the code to the new password to the confirmation, and only the last field
    // submits. qOverload<>() picks the setFocus() that takes no argument.
    connect(code_, &QLineEdit::returnPressed, newPassword_, qOverload<>(&QWidget::setFocus));
    connect(newPassword_, &QLineEdit::returnPressed, confirm_, qOverload<>(&QWidget::setFocus));
    connect(confirm_, &QLineEdit::returnPressed, this, &ForgotPasswordScreen::resetPassword);
    connect(reset_, &QPushButton::clicked, this, &ForgotPasswordScreen::resetPassword);
    connect(differentEmail_, &QPushButton::clicked, this, &ForgotPasswordScreen::useDifferentEmail);
    return page;
}

QWidget* ForgotPasswordScreen::buildStep2()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, 8, 0, 0);
    v->setSpacing(10);
    auto* mark = new QLabel(page);
    mark->setFixedSize(72, 72);
    mark->setAlignment(Qt::AlignCenter);
    mark->setPixmap(PaintedIcons::tick(40, kGreen));
    // The radius is half of the 72 px side, which turns the square label into a disc.
    mark->setStyleSheet(QStringLiteral("background: rgba(46, 125, 50, 40); border-radius: 36px;"));
    v->addWidget(mark, 0, Qt::AlignHCenter);
    auto* title = AccountChrome::heading(QStringLiteral("Password reset"), 22, true, page);
    title->setAlignment(Qt::AlignCenter);
    v->addWidget(title);
    auto* text = paragraph(QStringLiteral("You can now log in with your new password."), page);
    text->setAlignment(Qt::AlignCenter);
    v->addWidget(text);
    v->addSpacing(12);
    // submitButton() needs a place to store its spinner. This button starts no request, so the
    // pointer is not kept and setBusy() only enables or disables the button.
    Spinner* unused = nullptr;
    backToLogin_ = AccountChrome::submitButton(QStringLiteral("Back to login"), QStringLiteral("forgotBackToLogin"), page, &unused);
    v->addWidget(backToLogin_);
    connect(backToLogin_, &QPushButton::clicked, this, [this] {
        if (!busy_)
            leave();
    });
    return page;
}

void ForgotPasswordScreen::leave()
{
    // Without a navigator around the page there is nothing to remove it from, and the call has no
    // effect.
    if (Navigator* nav = Navigator::of(Navigator::pageOf(this)))
        nav->remove(this);
}

void ForgotPasswordScreen::setStep(int step)
{
    // Has to be set before setMessages() below, which reads step_ to keep the green note off step
    // 2.
    step_ = step;
    for (size_t i = 0; i < steps_.size(); ++i)
        steps_[i]->setVisible(int(i) == step);
    sentLine_->setText(QStringLiteral("Sent to ") + email_->text().trimmed() + QStringLiteral(" \u2014 expires in ")
                       + QString::number(lifetimeMin_) + QStringLiteral(" min."));
    // Shows the stored messages again under the new step. Callers that want other texts change
    // error_ and info_ first, as requestCode() and useDifferentEmail() do.
    setMessages(error_, info_);
}

void ForgotPasswordScreen::setBusy(bool busy)
{
    busy_ = busy;
    send_->setEnabled(!busy);
    reset_->setEnabled(!busy);
    differentEmail_->setEnabled(!busy);
    backToLogin_->setEnabled(!busy);
    // Only the button of the current step shows its spinner. With busy false both conditions are
    // false, so both buttons get their labels back even if the step changed during the request.
    AccountChrome::setButtonBusy(send_, sendSpinner_, busy && step_ == 0, QStringLiteral("Send OTP"));
    AccountChrome::setButtonBusy(reset_, resetSpinner_, busy && step_ == 1, QStringLiteral("Reset password"));
}

void ForgotPasswordScreen::setMessages(const QString& error, const QString& info)
{
    error_ = error;
    info_ = info;
    AccountChrome::setBoxMessage(errorBox_, error);
    infoText_->setText(info);
    // An empty note hides the whole box, and with it the mail icon.
    infoBox_->setVisible(!info.isEmpty() && step_ != 2);
}

bool ForgotPasswordScreen::validateStep0()
{
    static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    const QString email = email_->text().trimmed();
    QString message;
    if (email.isEmpty())
        message = QStringLiteral("Email is required");
    else if (!pattern.match(email).hasMatch())
        message = QStringLiteral("Enter a valid email");
    // An empty message is passed on as well, which clears an error left from an earlier try.
    AccountChrome::setFieldError(email_, emailError_, message);
    return message.isEmpty();
}

bool ForgotPasswordScreen::validateStep1()
{
    // Four to eight digits, so "123" fails and "1234" passes.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{4,8}$"));
    const QString code = code_->text().trimmed();
    QString codeMessage, passwordMessage, confirmMessage;
    if (code.isEmpty())
        codeMessage = QStringLiteral("OTP is required");
    else if (!digits.match(code).hasMatch())
        codeMessage = QStringLiteral("Enter the digits from email");
    // Not trimmed, unlike the code: spaces count as characters of the password, and
    // setNewPassword() sends the same untrimmed text that is checked here.
    const QString password = newPassword_->text();
    if (password.isEmpty())
        passwordMessage = QStringLiteral("Password is required");
    else if (password.size() < 6)
        passwordMessage = QStringLiteral("At least 6 characters");
    if (confirm_->text().isEmpty())
        confirmMessage = QStringLiteral("Re-enter the new password");
    else if (confirm_->text() != password)
        confirmMessage = QStringLiteral("Passwords do not match");
    // The three checks do not depend on each other, so one press marks every wrong field at once
    // instead of one field per try.
    AccountChrome::setFieldError(code_, codeError_, codeMessage);
    AccountChrome::setFieldError(newPassword_, newPasswordError_, passwordMessage);
    AccountChrome::setFieldError(confirm_, confirmError_, confirmMessage);
    return codeMessage.isEmpty() && passwordMessage.isEmpty() && confirmMessage.isEmpty();
}

void ForgotPasswordScreen::sendOtp()
{
    // The field check comes last, so a call during a request or on another step leaves the field
    // errors as they are.
    if (busy_ || step_ != 0 || !validateStep0())
        return;
    // Busy has to be set before the coroutine starts: a QCoro task runs at once up to its first
    // suspension, and it may already end with setBusy(false).
    setBusy(true);
    setMessages(QString(), QString());
    AppErrorHooks::runGuarded(requestCode(QPointer<ForgotPasswordScreen>(this)));
}

void ForgotPasswordScreen::resetPassword()
{
    if (busy_ || step_ != 1 || !validateStep1())
        return;
    setBusy(true);
    setMessages(QString(), QString());
    AppErrorHooks::runGuarded(setNewPassword(QPointer<ForgotPasswordScreen>(this)));
}

void ForgotPasswordScreen::useDifferentEmail()
{
    if (busy_)
        return;
    // The code and both passwords go, with their errors, while the address stays in its field to
    // be corrected.
    code_->clear();
    newPassword_->clear();
    confirm_->clear();
    for (auto [field, error] : {std::pair{code_, codeError_}, std::pair{newPassword_, newPasswordError_}, std::pair{confirm_, confirmError_}})
        AccountChrome::setFieldError(field, error, QString());
    // Cleared directly and not through setMessages(), because setStep(0) shows the stored values
    // right after.
    error_.clear();
    info_.clear();
    setStep(0);
}

QCoro::Task<void> ForgotPasswordScreen::requestCode(QPointer<ForgotPasswordScreen> self)
{
    // Copied before the wait, since the page and its fields may be gone when the reply arrives;
    // the note below uses this copy.
    const QString email = self->email_->text().trimmed();
    std::exception_ptr failure;
    Json reply;
    try {
        QCoro::Task<Json> call = AuthService::instance().forgotPassword(email);
        reply = co_await std::move(call);
    } catch (...) {
        // Kept instead of handled here, so that the one check after the try covers a failure and a
        // reply alike.
        failure = std::current_exception();
    }
    // The user can leave during the request. The null test must come first, and a page that is
    // gone or no longer shown is not touched.
    if (!self || !Navigator::isShown(self))
        co_return;
    if (failure) {
        self->setMessages(NetworkErrorHandler::friendly(failure), QString());
    } else if (AccountChrome::replyOk(reply)) {
        self->lifetimeMin_ = lifetimeOf(reply);
        // Goes straight into info_, since setStep(1) shows it along with the new step. error_ is
        // still empty from sendOtp().
        self->info_ = QStringLiteral("OTP sent to %1. Check your inbox (and spam folder). It expires in %2 minutes.")
                          .arg(email)
                          .arg(self->lifetimeMin_);
        self->setStep(1);
    } else {
        const QString message = AccountChrome::replyMessage(reply);
        self->setMessages(message.isEmpty() ? QStringLiteral("Failed to send OTP") : message, QString());
    }
    self->setBusy(false);
}

QCoro::Task<void> ForgotPasswordScreen::setNewPassword(QPointer<ForgotPasswordScreen> self)
{
    // The address still comes from the field of step 0, which is hidden on this step but keeps its
    // text.
    const QString email = self->email_->text().trimmed();
    const QString password = self->newPassword_->text();
    const QString code = self->code_->text().trimmed();
    std::exception_ptr failure;
    Json reply;
    try {
        QCoro::Task<Json> call = AuthService::instance().resetPassword(email, password, code);
        reply = co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !Navigator::isShown(self))
        co_return;
    if (failure) {
        self->setMessages(NetworkErrorHandler::friendly(failure), QString());
    } else if (AccountChrome::replyOk(reply)) {
        // resetPassword() has already emptied both messages, so step 2 opens without any.
        self->setStep(2);
    } else {
        const QString message = AccountChrome::replyMessage(reply);
        self->setMessages(message.isEmpty() ? QStringLiteral("Could not reset password") : message, QString());
    }
    self->setBusy(false);
}
