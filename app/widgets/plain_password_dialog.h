#pragma once

#include <qcoro/qcorofwd.h>

#include <QDialog>

#include <optional>

class QLineEdit;

// The agency screens' reset: "New password for "<login>"" with the new password shown
// in clear and, for a distributor, its own account password (obscured) to confirm it is
// them. Nothing is checked here: the caller counts the characters as typed.
class PlainPasswordDialog : public QDialog {
    Q_OBJECT
public:
    struct Answer {
        QString newPassword;
        QString ownPassword;
    };
    PlainPasswordDialog(QWidget* parent, const QString& login, bool askOwnPassword);

    // None when cancelled or closed.
    static QCoro::Task<std::optional<Answer>> ask(QWidget* parent, QString login, bool askOwnPassword);

    QLineEdit* newField() const { return new_; }
    QLineEdit* ownField() const { return own_; }

private:
    QLineEdit* new_ = nullptr;
    QLineEdit* own_ = nullptr;
};
