#include "app/screens/disclaimer_popup.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include "app/services/settings_service.h"
#include "app/widgets/dialog_style.h"

QCoro::Task<void> showDisclaimerPopup(QWidget* context)
{
    if (!context)
        co_return;
    // Deleted after its close has been awaited (see the server connection dialog).
    QPointer<QDialog> dialog = new QDialog(context->window());
    dialog->setObjectName(QStringLiteral("disclaimerDialog"));
    dialog->setWindowTitle(QStringLiteral("Disclaimer"));
    dialog->setModal(true);
    dialog->setMaximumWidth(520);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    auto* title = new QLabel(QStringLiteral("Disclaimer"), dialog);
    DialogStyle::makeTitle(title);
    auto* text = new QLabel(
        QStringLiteral("You are responsible for the content you create, publish and stream with this app. "
                       "Use only pictures, videos, music and fonts that you own or are allowed to use, and "
                       "respect the laws and the rights of others."),
        dialog);
    text->setWordWrap(true);
    auto* agree = new QPushButton(QStringLiteral("I Agree"), dialog);
    agree->setObjectName(QStringLiteral("disclaimerAgree"));
    QObject::connect(agree, &QPushButton::clicked, dialog, &QDialog::accept);
    layout->addWidget(title);
    layout->addWidget(text);
    layout->addWidget(agree, 0, Qt::AlignRight);
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    if (dialog)
        dialog->deleteLater();
    if (result == QDialog::Accepted)
        co_await SettingsService::setDisclaimerAccepted();
}
