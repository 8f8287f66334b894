/*
 * Shows a new-password field and, on request, a second field for the user's own password, then
 * returns both texts untouched. `ask` creates the dialog, awaits its result and reads the fields
 * before the dialog is deleted.
 */
#include "app/widgets/plain_password_dialog.h"

#include <qcoro/qcorotask.h>

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/widgets/dialog_run.h"
#include "app/widgets/dialog_style.h"
#include "app/widgets/themed_style.h"

PlainPasswordDialog::PlainPasswordDialog(QWidget* parent, const QString& login, bool askOwnPassword) : QDialog(parent)
{
    setObjectName(QStringLiteral("plainPasswordDialog"));
    setWindowTitle(QStringLiteral("Reset password"));
    setMinimumWidth(340);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 14);
    auto* title = new QLabel(QStringLiteral("Reset password"), this);
    DialogStyle::makeTitle(title);
    column->addWidget(title);
    auto* lead = new QLabel(QStringLiteral("New password for \"%1\"").arg(login), this);
    lead->setTextFormat(Qt::PlainText);
    lead->setWordWrap(true);
    column->addWidget(lead);
    new_ = new QLineEdit(this);
    new_->setObjectName(QStringLiteral("plainPasswordNew"));
    new_->setPlaceholderText(QStringLiteral("New password (min 6)"));
    column->addWidget(new_);
    // When not asked for, `own_` stays null; ask() tests for that, and ownField() returns the null
    // pointer.
    if (askOwnPassword) {
        own_ = new QLineEdit(this);
        own_->setObjectName(QStringLiteral("plainPasswordOwn"));
        own_->setPlaceholderText(QStringLiteral("Your account password"));
        own_->setEchoMode(QLineEdit::Password);
        column->addWidget(own_);
        auto* note = new QLabel(QStringLiteral("Confirm it is you"), this);
        ThemedStyle::set(note, QStringLiteral("color: #757575; font-size: 11px;"));
        column->addWidget(note);
    }
    // Only the object name is added here; the click stays as addCancelAndMain wired it, with no
    // check in between.
    DialogStyle::addCancelAndMain(this, column, QStringLiteral("Update"))->setObjectName(QStringLiteral("plainPasswordUpdate"));
    new_->setFocus();
}

QCoro::Task<std::optional<PlainPasswordDialog::Answer>> PlainPasswordDialog::ask(QWidget* parent, QString login, bool askOwnPassword)
{
    QPointer<PlainPasswordDialog> dialog = new PlainPasswordDialog(parent, login, askOwnPassword);
    auto showing = runDialog(dialog);
    const int result = co_await showing;
    // The dialog may have been deleted together with its parent during the wait; its fields must
    // not be read then.
    if (!dialog)
        co_return std::nullopt;
    std::optional<Answer> out;
    // Nothing is trimmed: " ab " comes back with its four characters. An empty `ownPassword` can
    // mean that the field was absent or was left blank.
    if (result == QDialog::Accepted)
        out = Answer{dialog->new_->text(), dialog->own_ ? dialog->own_->text() : QString()};
    dialog->deleteLater();
    co_return out;
}
