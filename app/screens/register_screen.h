#pragma once

#include <qcoro/qcorofwd.h>

#include <QPointer>
#include <QWidget>

#include <memory>

class AccountPageLayouts;
class GlassContainer;
class QBoxLayout;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class Spinner;

// Creates an account: name, e-mail, mobile number and password, with the terms
// accepted. Validates when submitted, registers through the session service (which
// signs the new user in) and opens the first screen of the user's role with every
// other page removed. Wide windows (above 900 px) show a branding half beside the
// form, narrow ones a blue header over it; the two password fields stand side by side
// above 600 px.
class RegisterScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideAbove = 900;
    static constexpr int kSideBySideAbove = 600;
    static constexpr int kColumnWidth = 480;
    static constexpr int kMobileMax = 16;

    explicit RegisterScreen(QWidget* parent = nullptr);
    ~RegisterScreen() override;

    bool isWide() const { return wide_; }
    bool passwordsSideBySide() const { return sideBySide_; }
    bool isBusy() const { return busy_; }
    QString failureMessage() const { return failure_; }

    QLineEdit* nameField() const { return name_; }
    QLineEdit* emailField() const { return email_; }
    QLineEdit* mobileField() const { return mobile_; }
    QLineEdit* passwordField() const { return password_; }
    QLineEdit* confirmField() const { return confirm_; }
    QLabel* nameError() const { return nameError_; }
    QLabel* emailError() const { return emailError_; }
    QLabel* mobileError() const { return mobileError_; }
    QLabel* passwordError() const { return passwordError_; }
    QLabel* confirmError() const { return confirmError_; }
    QLabel* errorBox() const { return errorBox_; }
    QCheckBox* termsBox() const { return terms_; }
    QPushButton* termsLink() const { return termsLink_; }
    QPushButton* createButton() const { return create_; }
    QPushButton* loginLink() const { return loginLink_; }

    // Validates the form and registers ("Create Account", Enter in the confirm field).
    void submit();
    // Runs the field rules of the current layout; true when every field passes.
    bool validate();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    static QCoro::Task<void> registerAccount(QPointer<RegisterScreen> self);
    QWidget* buildForm();
    void applyLayout();
    void refreshButton();
    void setBusy(bool busy);
    void setFailure(const QString& message);
    void navigateToPanel();
    void goBack();

    bool wide_ = false;
    bool sideBySide_ = true;
    bool busy_ = false;
    QString failure_;

    std::unique_ptr<AccountPageLayouts> layouts_;
    GlassContainer* glass_ = nullptr;
    QBoxLayout* passwordRow_ = nullptr;

    QLabel* errorBox_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* email_ = nullptr;
    QLineEdit* mobile_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLineEdit* confirm_ = nullptr;
    QLabel* nameError_ = nullptr;
    QLabel* emailError_ = nullptr;
    QLabel* mobileError_ = nullptr;
    QLabel* passwordError_ = nullptr;
    QLabel* confirmError_ = nullptr;
    QCheckBox* terms_ = nullptr;
    QPushButton* termsLink_ = nullptr;
    QPushButton* create_ = nullptr;
    Spinner* spinner_ = nullptr;
    QPushButton* loginLink_ = nullptr;
};
