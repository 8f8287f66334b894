/*
 * Supplies a coroutine with no work in it; the lone co_return is what makes it one.
 */
#include "app/services/wakelock_service.h"

#include <qcoro/qcorotask.h>

QCoro::Task<void> WakelockService::enable()
{
    co_return;
}
