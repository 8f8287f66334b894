#pragma once

#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

// The first screen when nobody is signed in (also the root view's route "/login"): the
// edition's logo and name on a dark gradient, "Login" (pushes the login screen on top)
// and, outside the brand edition, "Create Account" (pushes the registration screen).
class WelcomeScreen : public QWidget {
    Q_OBJECT
public:
    explicit WelcomeScreen(QWidget* parent = nullptr);

    QPushButton* loginButton() const { return login_; }
    QPushButton* createAccountButton() const { return create_; }
    // The centred column's box and the logo's side at the current size.
    QWidget* column() const { return column_; }
    int logoSide() const;

    // At most 600 wide when the window is wider than 900, else the full width.
    static int columnWidthFor(int windowWidth);
    // 0.4 of the window width, at most 180.
    static int logoSideFor(int windowWidth);
    // Shows the screen as the brand edition (true) or not (false) whatever the build;
    // nothing: as the edition decides.
    static void setBrandEditionForTesting(std::optional<bool> brand);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshEdition();
    QWidget* column_;
    QWidget* logo_;
    QPushButton* login_;
    QPushButton* create_;
    QWidget* glows_[3];
};
