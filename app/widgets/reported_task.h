#pragma once
// Runs a task started by a key, a button or a dialog without waiting for it: a failure
// is logged and shown as a notice over `host` (when it still exists), never lost.

#include <qcoro/qcorofwd.h>

#include <QPointer>
#include <QWidget>

void runReported(QCoro::Task<void> task, QPointer<QWidget> host, const char* logTag);
