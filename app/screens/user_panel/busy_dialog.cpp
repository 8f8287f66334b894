#include "app/screens/user_panel/busy_dialog.h"

#include <QHBoxLayout>
#include <QLabel>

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
    auto* label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("busyDialogText"));
    row->addWidget(label, 1);
}

void BusyDialog::finish()
{
    done(QDialog::Accepted);
    deleteLater();
}
