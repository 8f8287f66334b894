#pragma once

#include <qcoro/qcorofwd.h>

class QDialog;

// Shows `dialog` window-modal, centred over its parent's window, and completes with its
// result once it has finished; -1 when it was deleted meanwhile (its screen closed).
// The caller keeps ownership.
QCoro::Task<int> runDialog(QDialog* dialog);
