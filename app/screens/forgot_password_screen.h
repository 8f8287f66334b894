/*
 * Declares a page that keeps its three forms as children and its progress in a few plain members.
 * The public actions check that state and start static coroutines, which write the result back;
 * the getters let callers read the state and reach the controls.
 */
#pragma once

#include <qcoro/qcorofwd.h>

#include <QPointer>
#include <QWidget>

#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class Spinner;

// Resets a forgotten password with a code the backend mails: step 0 asks for the
// e-mail and requests the code, step 1 takes the code and the new password twice,
// step 2 confirms and leads back to the sign-in page. Signs nobody in.
class ForgotPasswordScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 420;
    // In minutes; used until a reply names a usable lifetime, and again when a later reply has
    // none.
    static constexpr int kDefaultLifetimeMin = 10;

    explicit ForgotPasswordScreen(QWidget* parent = nullptr);

    int step() const { return step_; }
    bool isBusy() const { return busy_; }
    int lifetimeMinutes() const { return lifetimeMin_; }
    QString errorMessage() const { return error_; }
    QString infoMessage() const { return info_; }

    // The controls are created in the constructor and owned by the widget tree, so these pointers
    // are set from then on and valid only as long as the page.
    QLineEdit* emailField() const { return email_; }
    QLineEdit* codeField() const { return code_; }
    QLineEdit* newPasswordField() const { return newPassword_; }
    QLineEdit* confirmField() const { return confirm_; }
    QLabel* emailError() const { return emailError_; }
    QLabel* codeError() const { return codeError_; }
    QLabel* newPasswordError() const { return newPasswordError_; }
    QLabel* confirmError() const { return confirmError_; }
    QLabel* errorBox() const { return errorBox_; }
    QWidget* infoBox() const { return infoBox_; }
    QLabel* sentLine() const { return sentLine_; }
    QPushButton* sendButton() const { return send_; }
    QPushButton* resetButton() const { return reset_; }
    QPushButton* differentEmailButton() const { return differentEmail_; }
    QPushButton* backToLoginButton() const { return backToLogin_; }

    // Each returns without effect while a request runs. sendOtp() also needs step 0 and
    // resetPassword() step 1, and both need valid fields.
    void sendOtp();
    void resetPassword();
    void useDifferentEmail();

private:
    // Static, with a guarded pointer in place of this, because the page can be destroyed while the
    // coroutine waits; self must be tested again after every wait.
    static QCoro::Task<void> requestCode(QPointer<ForgotPasswordScreen> self);
    static QCoro::Task<void> setNewPassword(QPointer<ForgotPasswordScreen> self);
    QWidget* buildStep0();
    QWidget* buildStep1();
    QWidget* buildStep2();
    bool validateStep0();
    bool validateStep1();
    void setStep(int step);
    void setBusy(bool busy);
    void setMessages(const QString& error, const QString& info);
    void leave();

    int step_ = 0;
    bool busy_ = false;
    int lifetimeMin_ = kDefaultLifetimeMin;
    // The texts now on show, empty for none. They are stored so that setStep() can show them
    // again.
    QString error_;
    QString info_;

    // Indexed by step number.
    std::vector<QWidget*> steps_;
    QLabel* errorBox_ = nullptr;
    QWidget* infoBox_ = nullptr;
    QLabel* infoText_ = nullptr;
    QLineEdit* email_ = nullptr;
    QLabel* emailError_ = nullptr;
    QPushButton* send_ = nullptr;
    Spinner* sendSpinner_ = nullptr;
    QLabel* sentLine_ = nullptr;
    QLineEdit* code_ = nullptr;
    QLabel* codeError_ = nullptr;
    QLineEdit* newPassword_ = nullptr;
    QLabel* newPasswordError_ = nullptr;
    QLineEdit* confirm_ = nullptr;
    QLabel* confirmError_ = nullptr;
    QPushButton* reset_ = nullptr;
    Spinner* resetSpinner_ = nullptr;
    QPushButton* differentEmail_ = nullptr;
    QPushButton* backToLogin_ = nullptr;
};
