#pragma once

#include <QWidget>

class QPushButton;

// The first screen when nobody is signed in (also the root view's route "/login"):
// the edition's mark and name, "Login" (pushes the login screen on top) and, outside
// the brand edition, "Create Account" (pushes the registration screen).
class WelcomeScreen : public QWidget {
    Q_OBJECT
public:
    explicit WelcomeScreen(QWidget* parent = nullptr);

    QPushButton* loginButton() const { return login_; }
    QPushButton* createAccountButton() const { return create_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshEdition();
    QPushButton* login_;
    QPushButton* create_;
};
