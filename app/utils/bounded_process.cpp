#include "app/utils/bounded_process.h"

#include <QProcess>

#include <qcoro/qcoroprocess.h>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>

QCoro::Task<BoundedRun> BoundedRun::run(QString program, QStringList args, int limitMs)
{
    BoundedRun r;
    auto proc = std::make_unique<QProcess>();
    proc->start(program, args);
    if (!proc->waitForStarted(10000)) {
        r.failure = proc->errorString();
        co_return r;
    }
    r.started = true;
    const bool ended = proc->state() == QProcess::NotRunning
        || co_await qCoro(proc.get()).waitForFinished(std::chrono::milliseconds(limitMs));
    if (!ended) {
        proc->kill();
        proc->waitForFinished(2000);
        co_return r;
    }
    r.finished = true;
    r.exitCode = proc->exitStatus() == QProcess::NormalExit ? proc->exitCode() : -1;
    r.out = proc->readAllStandardOutput();
    co_return r;
}
