#pragma once
// Runs a task started by a service without waiting for it: a failure is logged under
// `logTag`, never lost. (Widgets that have someone to tell use runReported.)

#include <qcoro/qcorofwd.h>

void runLogged(QCoro::Task<void> task, const char* logTag);
