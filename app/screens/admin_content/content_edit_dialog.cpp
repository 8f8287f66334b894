/*
 * Carries the shared half of an add/edit dialog: it builds the button row, starts the subclass's
 * save and turns the reply into either a closed dialog or a notice. A click on the save button
 * runs the virtual save(), which is expected to pass its request to finishSave. The buttons exist
 * only after addButtons, so a subclass calls that before a save can run.
 */
#include "app/screens/admin_content/content_edit_dialog.h"

#include "app/services/admin_reply.h"
#include "app/services/app_error_hooks.h"
#include "app/widgets/notice.h"

#include <qcoro/qcorotask.h>

#include <QBoxLayout>
#include <QPushButton>

ContentEditDialog::ContentEditDialog(QString editionKey, QString editionLabel, std::optional<nlohmann::ordered_json> existing,
                                     QWidget* snackHost, QWidget* parent)
    : QDialog(parent)
    , key_(std::move(editionKey))
    , label_(std::move(editionLabel))
    , existing_(std::move(existing))
    , snackHost_(snackHost)
{
}

void ContentEditDialog::addButtons(QBoxLayout* column)
{
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("contentEditCancel"));
    // The way out reads as text beside the filled action, not as a second action.
    cancel_->setProperty("variant", QStringLiteral("text"));
    save_ = new QPushButton(this);
    save_->setObjectName(QStringLiteral("contentEditSave"));
    save_->setDefault(true);
    buttons->addWidget(cancel_);
    buttons->addWidget(save_);
    column->addLayout(buttons);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // A click handler cannot await, so the coroutine is handed to runGuarded.
    connect(save_, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(save()); });
    setSaving(false);
}

// Disabling the button keeps a second click from sending the request twice. An existing entry
// brings back "Save", a new one "Add".
void ContentEditDialog::setSaving(bool saving)
{
    cancel_->setEnabled(!saving);
    save_->setEnabled(!saving);
    save_->setText(saving ? QStringLiteral("⏳") : existing_ ? QStringLiteral("Save") : QStringLiteral("Add"));
}

QCoro::Task<void> ContentEditDialog::finishSave(QCoro::Task<nlohmann::ordered_json> request, QString successText)
{
    // The dialog may be destroyed while the request is under way, so self is checked before
    // members are touched again.
    QPointer<ContentEditDialog> self = this;
    setSaving(true);
    try {
        const nlohmann::ordered_json reply = co_await std::move(request);
        if (!self)
            co_return;
        if (AdminReply::ok(reply)) {
            // The snack goes to the host because this dialog is about to close; accept() then
            // emits accepted, on which the opener can reload.
            if (snackHost_)
                Notice::show(snackHost_, successText, 2000);
            accept();
            co_return;
        }
        Notice::show(this, AdminReply::message(reply, QStringLiteral("Failed to save")));
    } catch (...) {
        if (self)
            Notice::show(self, AdminReply::failureText(std::current_exception()));
    }
    // Reached after a refusal or an exception, so the user can correct the entry and try again.
    if (self)
        setSaving(false);
}
