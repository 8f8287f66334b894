/*
 * Records the paths the dialog reports as current, latest last, and sorts its selection by that
 * record on request.
 */
#include "app/services/picked_file_order.h"

#include <QDir>
#include <QFileDialog>

PickedFileOrder::PickedFileOrder(QFileDialog* dialog) : QObject(dialog), dialog_(dialog)
{
    connect(dialog, &QFileDialog::currentChanged, this, &PickedFileOrder::noteCurrent);
}

void PickedFileOrder::noteCurrent(const QString& path)
{
    if (path.isEmpty())
        return;
    const QString clean = QDir::cleanPath(path);
    // Drops an earlier entry first, so A, B, A is kept as B, A.
    madeCurrent_.removeAll(clean);
    madeCurrent_.append(clean);
}

QStringList PickedFileOrder::selectedFiles() const
{
    return dialog_ ? inPickedOrder(dialog_->selectedFiles(), madeCurrent_) : QStringList{};
}

QStringList PickedFileOrder::inPickedOrder(const QStringList& selected, const QStringList& madeCurrent)
{
    QStringList rest = selected;
    QStringList ordered;
    ordered.reserve(selected.size());
    for (const QString& path : madeCurrent)
        for (qsizetype i = 0; i < rest.size(); ++i)
            if (QDir::cleanPath(rest.at(i)) == path) {
                // Moves the dialog's own spelling across; a recorded path no longer selected
                // matches nothing and adds nothing.
                ordered.append(rest.takeAt(i));
                break;
            }
    return ordered + rest;
}
