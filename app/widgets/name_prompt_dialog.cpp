/*
 * Builds a modal dialog around one text field and hands its text to a coroutine caller. ask()
 * creates the dialog, opens it without blocking and waits for its finished signal, which the
 * buttons, an allowed Enter and closing the window all lead to. The dialog's result code then
 * decides between the text and none.
 */
#include "app/widgets/name_prompt_dialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <memory>

#include "app/widgets/dialog_style.h"
#include "app/widgets/themed_style.h"

NamePromptDialog::NamePromptDialog(Setup setup, QWidget* parent) : QDialog(parent), setup_(std::move(setup))
{
    setObjectName(QStringLiteral("namePromptDialog"));
    setWindowTitle(setup_.title);
    setModal(true);
    setMinimumWidth(380);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 14);
    auto* title = new QLabel(setup_.title, this);
    DialogStyle::makeTitle(title, 17);
    column->addWidget(title);
    field_ = new QLineEdit(setup_.text, this);
    field_->setObjectName(QStringLiteral("namePromptField"));
    field_->setPlaceholderText(setup_.hint);
    // A limit of 0 would let nothing be typed, so it is not passed on. Qt cuts a longer starting
    // text: with a limit of 5, "Holiday" becomes "Holid".
    if (setup_.maxLength > 0)
        field_->setMaxLength(setup_.maxLength);
    ThemedStyle::set(field_, QStringLiteral("QLineEdit { border: 1px solid palette(mid); border-radius: 4px; "
                                         "padding: 8px 10px; }"));
    column->addWidget(field_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    // QDialog makes its push buttons auto-default, which would let Enter press one whatever
    // enterConfirms says.
    cancel->setAutoDefault(false);
    DialogStyle::makeText(cancel);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    save_ = new QPushButton(tr("Save"), this);
    save_->setObjectName(QStringLiteral("namePromptSave"));
    save_->setAutoDefault(false);
    DialogStyle::makeFilled(save_);
    connect(save_, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(cancel);
    buttons->addWidget(save_);
    column->addLayout(buttons);
    field_->setFocus();
}

// Handles both Enter keys itself; other keys, such as Escape, keep QDialog's behaviour.
void NamePromptDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (setup_.enterConfirms)
            accept();
        return; // never a default button's accept
    }
    QDialog::keyPressEvent(event);
}

QCoro::Task<std::optional<QString>> NamePromptDialog::ask(QWidget* parent, Setup setup)
{
    // Its own window, deleted only after its end was awaited: the caller may go away
    // meanwhile.
    auto dialog = std::make_unique<NamePromptDialog>(std::move(setup));
    // Without a parent the dialog inherits no style sheet, so it copies the one of the caller's
    // window.
    if (parent)
        dialog->setStyleSheet(parent->window()->styleSheet());
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->open();
    dialog->field()->setFocus();
    const int result = co_await qCoro(dialog.get(), &QDialog::finished);
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    // The text is not trimmed, and an empty field gives an empty string, which differs from none.
    co_return dialog->field()->text();
}
