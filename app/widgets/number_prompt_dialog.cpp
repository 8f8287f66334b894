/*
 * Asks for one number and keeps the parsing outside: the caller's read function turns the text
 * into a value or refuses it. Both the confirming button and, if enabled, Enter go through
 * tryConfirm, which alone stores the value and accepts. Cancel and Escape reject, which leaves the
 * value empty.
 */
#include "app/widgets/number_prompt_dialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/widgets/dialog_style.h"
#include "app/widgets/themed_style.h"

NumberPromptDialog::NumberPromptDialog(Setup setup, QWidget* parent) : QDialog(parent), setup_(std::move(setup))
{
    setWindowTitle(setup_.title);
    setModal(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 14);
    auto* title = new QLabel(setup_.title, this);
    DialogStyle::makeTitle(title, 17);
    column->addWidget(title);
    auto* row = new QHBoxLayout;
    field_ = new QLineEdit(setup_.text, this);
    field_->setObjectName(QStringLiteral("numberPromptField"));
    field_->setPlaceholderText(setup_.hint);
    // Typing replaces the first text at once.
    field_->selectAll();
    row->addWidget(field_, 1);
    if (!setup_.suffix.isEmpty())
        row->addWidget(new QLabel(setup_.suffix, this));
    column->addLayout(row);
    if (!setup_.help.isEmpty()) {
        auto* help = new QLabel(setup_.help, this);
        ThemedStyle::set(help, QStringLiteral("color: palette(mid); font-size: 11px;"));
        column->addWidget(help);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    // Auto-default is switched off on both buttons, so that Enter is left to keyPressEvent.
    cancel->setAutoDefault(false);
    DialogStyle::makeText(cancel);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    confirm_ = new QPushButton(setup_.confirm, this);
    confirm_->setAutoDefault(false);
    DialogStyle::makeFilled(confirm_);
    connect(confirm_, &QPushButton::clicked, this, &NumberPromptDialog::tryConfirm);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm_);
    column->addLayout(buttons);
    field_->setFocus();
}

void NumberPromptDialog::tryConfirm()
{
    // A missing read function counts as a refusal, so the dialog then can't be confirmed.
    const std::optional<double> v = setup_.read ? setup_.read(field_->text()) : std::nullopt;
    if (!v)
        return;
    // Stored before accept, so handlers of the closing signals already find the value.
    value_ = v;
    accept();
}

void NumberPromptDialog::keyPressEvent(QKeyEvent* event)
{
    // A line edit passes Return on to its parent after handling it, so the key arrives here even
    // while the field has the focus.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (setup_.enterConfirms)
            tryConfirm();
        return; // never the default button's accept
    }
    QDialog::keyPressEvent(event);
}
