#pragma once

#include <qcoro/qcorofwd.h>

#include <QDialog>

#include <optional>

class QLineEdit;
class QToolButton;

// Asks for a new password for one account: one field, obscured until the eye shows it,
// a dice that fills in a generated password, a note under the field and a tinted note
// below it. "Set Password" returns the trimmed text once it has at least six characters;
// a shorter one keeps the dialog open with a message.
class PasswordResetDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMinLength = 6;
    struct Texts {
        QString name;      // "Set a new password for <name>"
        QString fieldNote; // under the field
        QString infoNote;  // the tinted note
    };
    PasswordResetDialog(QWidget* parent, const Texts& texts);

    // The trimmed password, or none when cancelled or closed.
    static QCoro::Task<std::optional<QString>> ask(QWidget* parent, Texts texts);

    QLineEdit* field() const { return field_; }
    QToolButton* generateButton() const { return generate_; }
    QToolButton* eyeButton() const { return eye_; }
    bool obscured() const { return obscured_; }
    QString chosen() const { return chosen_; }
    // What "Set Password" does.
    void submit();

private:
    void showObscured();

    QLineEdit* field_ = nullptr;
    QToolButton* generate_ = nullptr;
    QToolButton* eye_ = nullptr;
    bool obscured_ = true;
    QString chosen_;
};
