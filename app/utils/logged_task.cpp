/*
 * Wraps a task in a coroutine that awaits it and logs what it throws.
 */
#include "app/utils/logged_task.h"

#include <QDebug>

#include <qcoro/qcorotask.h>

#include <exception>

namespace {

// `task` is taken by value, so it stays alive across suspension.
QCoro::Task<void> loggingTaskRun(QCoro::Task<void> task, const char* logTag)
{
    try {
        co_await task;
    } catch (const std::exception& e) {
        qWarning().noquote() << logTag << e.what();
    }
}

} // namespace

void runLogged(QCoro::Task<void> task, const char* logTag)
{
    loggingTaskRun(std::move(task), logTag);
}
