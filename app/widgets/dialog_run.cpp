#include "app/widgets/dialog_run.h"

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <QDialog>

#include <memory>

QCoro::Task<int> runDialog(QDialog* dialog)
{
    auto result = std::make_shared<int>(-1);
    // The wait ends on the dialog's end or on its deletion (its screen closed under it),
    // whichever comes first: a relay of our own goes in either case.
    auto* relay = new QObject;
    QObject::connect(dialog, &QDialog::finished, relay, [relay, result](int r) {
        *result = r;
        relay->deleteLater();
    });
    QObject::connect(dialog, &QObject::destroyed, relay, [relay] { relay->deleteLater(); });
    dialog->setWindowModality(Qt::WindowModal);
    dialog->adjustSize();
    if (QWidget* over = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr)
        dialog->move(over->geometry().center() - QPoint(dialog->width() / 2, dialog->height() / 2));
    dialog->open();
    co_await qCoro(relay, &QObject::destroyed);
    co_return *result;
}
