/*
 * Wraps the task in a coroutine that goes on after its returned handle is dropped and owns its
 * arguments until the task ends.
 */
#include "app/widgets/reported_task.h"

#include "app/widgets/notice.h"

#include <QDebug>

#include <qcoro/qcorotask.h>

#include <exception>

namespace {

QCoro::Task<void> reporting(QCoro::Task<void> task, QPointer<QWidget> host, const char* logTag)
{
    try {
        co_await task;
    } catch (const std::exception& e) {
        qWarning().noquote() << logTag << e.what();
        // The host may have been deleted during the wait.
        if (host)
            Notice::show(host, QString::fromUtf8(e.what()), 3000);
    }
}

} // namespace

void runReported(QCoro::Task<void> task, QPointer<QWidget> host, const char* logTag)
{
    reporting(std::move(task), std::move(host), logTag);
}
