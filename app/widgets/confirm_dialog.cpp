#include "app/widgets/confirm_dialog.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <memory>

QCoro::Task<bool> ConfirmDialog::ask(QWidget* parent, QString title, QString text, QString cancelText,
                                     QString confirmText, bool destructive)
{
    // Its own window, so a caller that goes away meanwhile cannot delete it under the
    // wait; deleted only after its end was awaited.
    auto box = std::make_unique<QMessageBox>();
    if (parent)
        box->setStyleSheet(parent->window()->styleSheet());
    box->setObjectName(QStringLiteral("confirmDialog"));
    box->setWindowTitle(title);
    box->setText(QStringLiteral("<b>%1</b>").arg(title.toHtmlEscaped()));
    box->setInformativeText(text);
    box->addButton(cancelText, QMessageBox::RejectRole)->setProperty("variant", "text");
    QPushButton* yes = box->addButton(confirmText, QMessageBox::AcceptRole);
    if (destructive)
        yes->setProperty("variant", "danger");
    box->setWindowModality(Qt::ApplicationModal);
    // A window of its own lands where the window system puts it (the screen's centre):
    // place it over the middle of the caller's window.
    QPointer<QWidget> over(parent ? parent->window() : nullptr);
    if (over) {
        box->adjustSize();
        box->move(over->geometry().center() - QPoint(box->width() / 2, box->height() / 2));
    }
    // show(), not open(): open() makes the box window-modal, and a box without a parent
    // window then holds nothing, so the screen behind it (and its navigation) kept taking
    // clicks while the question stood.
    box->show();
    if (over)
        box->move(over->geometry().center() - QPoint(box->width() / 2, box->height() / 2));
    co_await qCoro(box.get(), &QDialog::finished);
    co_return box->clickedButton() == yes;
}
