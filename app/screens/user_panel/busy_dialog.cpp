/*
 * Shows a modal wait message and turns a press of Cancel or Escape into a single request to stop.
 * Both end in reject(), which never closes the dialog; finish() does that.
 */
#include "app/screens/user_panel/busy_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <utility>

#include "app/widgets/dialog_style.h"
#include "app/widgets/spinner.h"

BusyDialog::BusyDialog(QWidget* parent, const QString& text) : QDialog(parent), text_(text)
{
    setObjectName(QStringLiteral("busyDialog"));
    setModal(true);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(24, 20, 28, 20);
    row->setSpacing(16);
    auto* spinner = new Spinner(28, 3, this);
    spinner->setColour(DialogStyle::primary(this));
    row->addWidget(spinner);
    label_ = new QLabel(text, this);
    label_->setObjectName(QStringLiteral("busyDialogText"));
    row->addWidget(label_, 1);
}

void BusyDialog::allowCancel(std::function<void()> onCancel)
{
    // A second call replaces the callback but keeps the existing button.
    onCancel_ = std::move(onCancel);
    if (cancel_)
        return;
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("busyDialogCancel"));
    layout()->addWidget(cancel_);
    connect(cancel_, &QPushButton::clicked, this, &BusyDialog::reject);
}

void BusyDialog::reject()
{
    if (!onCancel_)
        return;
    // Emptied before the call, so a further Escape finds no callback and is ignored. The local
    // copy stays alive while it runs, even if it calls finish().
    auto onCancel = std::exchange(onCancel_, nullptr);
    cancel_->setEnabled(false);
    label_->setText(QStringLiteral("Cancelling..."));
    onCancel();
}

// The dialog deletes itself, so it must be created with new and not used afterwards.
void BusyDialog::finish()
{
    done(QDialog::Accepted);
    deleteLater();
}
