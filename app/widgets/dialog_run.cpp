#include "app/widgets/dialog_run.h"

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <QDialog>

#include <memory>

#include "app/widgets/once_signal.h"

QCoro::Task<int> dialogEnded(QDialog* dialog)
{
    // The wait ends on the dialog's end or on its deletion (its screen closed under it),
    // whichever comes first; the relay is ours, so it outlives both.
    auto relay = std::make_unique<OnceSignal>();
    OnceSignal* end = relay.get();
    QObject::connect(dialog, &QDialog::finished, end, [end](int r) { end->fire(r); });
    QObject::connect(dialog, &QObject::destroyed, end, [end] { end->fire(-1); });
    const int result = co_await qCoro(end, &OnceSignal::firedWith);
    co_return result;
}

namespace {

void centreOverItsWindow(QDialog* dialog)
{
    dialog->adjustSize();
    if (QWidget* over = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr)
        dialog->move(over->geometry().center() - QPoint(dialog->width() / 2, dialog->height() / 2));
}

} // namespace

QCoro::Task<int> runDialog(QDialog* dialog)
{
    dialog->setWindowModality(Qt::WindowModal);
    centreOverItsWindow(dialog);
    // Connected before it opens, so an answer given at once is not missed.
    auto ended = dialogEnded(dialog);
    dialog->open();
    const int result = co_await std::move(ended);
    co_return result;
}

QCoro::Task<int> runPopup(QDialog* dialog)
{
    // Not modal: a modal window would keep the click outside from reaching the toolkit,
    // which closes a popup on it. The popup holds the keyboard and the mouse itself.
    dialog->setWindowFlags(Qt::Popup);
    dialog->setWindowModality(Qt::NonModal);
    centreOverItsWindow(dialog);
    auto ended = dialogEnded(dialog);
    dialog->show();
    const int result = co_await std::move(ended);
    co_return result;
}
