#pragma once

#include <qcoro/qcorofwd.h>

#include <QPointer>
#include <QWidget>

#include <memory>

class AccountPageLayouts;
class GlassContainer;
class QLabel;
class QLineEdit;
class QPushButton;
class Spinner;

// The sign-in page: identifier and password, validated when submitted; signs in through
// the session service and opens the first screen of the user's role with every other
// page removed. Wide windows (above 900 px) show a branding half beside the form,
// narrow ones a blue header over it. Storage and connection problems are explained in
// the error box and, where a fix exists, in the problem dialog.
class LoginScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideAbove = 900;
    static constexpr int kFullWidthUpTo = 600;
    static constexpr int kColumnWidth = 460;

    explicit LoginScreen(QWidget* parent = nullptr);
    ~LoginScreen() override;

    bool isWide() const { return wide_; }
    bool isBusy() const { return busy_; }
    QString failureMessage() const { return failure_; }

    QLineEdit* identifierField() const { return identifier_; }
    QLineEdit* passwordField() const { return password_; }
    QPushButton* loginButton() const { return loginButton_; }
    QLabel* identifierError() const { return identifierError_; }
    QLabel* passwordError() const { return passwordError_; }
    QLabel* errorBox() const { return errorBox_; }
    QPushButton* forgotLink() const { return forgot_; }
    QWidget* registerRow() const { return registerRow_; }

    // Starts a sign-in (the "Login" button and Enter in the password field).
    void submit();

    // The first screen for the signed-in role, the one the start-up would show: every
    // way in lands on the same screen. None when it could not be built.
    static QWidget* buildSignedInScreen();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    static QCoro::Task<void> login(QPointer<LoginScreen> self);
    bool validate();
    void setBusy(bool busy);
    void setFailure(const QString& message);
    void applyLayout();
    void applyEdition();
    void navigateToPanel();
    void goBack();
    QWidget* buildForm();

    bool wide_ = false;
    bool busy_ = false;
    QString failure_;

    std::unique_ptr<AccountPageLayouts> layouts_;
    GlassContainer* glass_ = nullptr;

    QLabel* errorBox_ = nullptr;
    QLineEdit* identifier_ = nullptr;
    QLabel* identifierError_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLabel* passwordError_ = nullptr;
    class QAction* identifierIcon_ = nullptr;
    class QAction* eyeAction_ = nullptr;
    QPushButton* loginButton_ = nullptr;
    Spinner* spinner_ = nullptr;
    QPushButton* forgot_ = nullptr;
    QWidget* registerRow_ = nullptr;
};
