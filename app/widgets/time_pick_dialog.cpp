/*
 * Lets a coroutine wait for the user to choose a time. When a replacement function is set, pick()
 * returns its answer and builds no window; otherwise it opens the dialog, suspends until finished
 * is emitted, and reads the editor only if the dialog was accepted.
 */
#include "app/widgets/time_pick_dialog.h"

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "app/utils/font_sizes.h"
#include "app/widgets/dialog_style.h"

namespace {
// An empty function selects the real dialog, so setting an empty one switches back to it.
TimePickDialog::Seam& timePickSeam()
{
    static TimePickDialog::Seam seam;
    return seam;
}
} // namespace

TimePickDialog::TimePickDialog(QWidget* parent, QTime initial) : QDialog(parent)
{
    setObjectName(QStringLiteral("timePickDialog"));
    setWindowTitle(QStringLiteral("Pick a time"));
    auto* column = new QVBoxLayout(this);
    edit_ = new QTimeEdit(initial, this);
    edit_->setDisplayFormat(QStringLiteral("HH:mm"));
    edit_->setMinimumHeight(36);
    QFont big = edit_->font();
    big = FontSizes::grown(big, 6);
    edit_->setFont(big);
    column->addWidget(edit_);
    QPushButton* ok = DialogStyle::addCancelAndMain(this, column, QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("timePickOk"));
    setMinimumWidth(260);
}

void TimePickDialog::setSeamForTesting(Seam seam)
{
    timePickSeam() = std::move(seam);
}

QCoro::Task<std::optional<QTime>> TimePickDialog::pick(QWidget* parent, QTime initial)
{
    if (timePickSeam())
        co_return timePickSeam()(initial);
    // The parent may delete the dialog during the wait, so the pointer is tested again before the
    // editor is read.
    QPointer<TimePickDialog> dialog = new TimePickDialog(parent, initial);
    dialog->setModal(true);
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    if (!dialog)
        co_return std::nullopt;
    std::optional<QTime> out;
    if (result == QDialog::Accepted)
        out = dialog->edit_->time();
    // Deferred, because the coroutine may resume while the dialog is still emitting finished.
    dialog->deleteLater();
    co_return out;
}
