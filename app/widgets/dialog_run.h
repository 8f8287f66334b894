#pragma once

#include <qcoro/qcorofwd.h>

class QDialog;

// Shows `dialog` window-modal, centred over its parent's window, and completes with its
// result once it has finished; -1 when it was deleted meanwhile (its screen closed).
// The caller keeps ownership.
QCoro::Task<int> runDialog(QDialog* dialog);
// The same for a dialog that a click outside it closes (shown as a popup card over
// its window): its result, QDialog::Rejected for the click outside.
QCoro::Task<int> runPopup(QDialog* dialog);

// Completes once an already open `dialog` has finished, with its result; -1 when it was
// deleted first. Awaiting QDialog::finished on the dialog itself is not enough: the wake-up
// is queued on the dialog and dropped if the dialog is deleted before it runs (as with
// WA_DeleteOnClose), so the caller would never resume.
QCoro::Task<int> dialogEnded(QDialog* dialog);
