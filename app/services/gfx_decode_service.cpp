#include "app/services/gfx_decode_service.h"

#include <QProcess>

#include <qcoro/qcorotask.h>

#include <algorithm>

GfxDecodeService& GfxDecodeService::instance()
{
    static GfxDecodeService* service = new GfxDecodeService();
    return *service;
}

void GfxDecodeService::track(QProcess* process)
{
    if (!process)
        return;
    processes_.push_back(process);
    auto forget = [this, process] {
        processes_.erase(std::remove(processes_.begin(), processes_.end(), process), processes_.end());
    };
    connect(process, &QProcess::finished, this, forget);
    connect(process, &QObject::destroyed, this, forget);
}

int GfxDecodeService::runningCount() const
{
    return int(std::count_if(processes_.begin(), processes_.end(),
                             [](QProcess* p) { return p->state() != QProcess::NotRunning; }));
}

QCoro::Task<void> GfxDecodeService::clearGfxStates()
{
    GfxDecodeService& self = instance();
    const std::vector<QProcess*> running = self.processes_;
    for (QProcess* p : running) {
        try {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(2000);
            }
        } catch (...) {
        }
    }
    emit self.statesCleared();
    co_return;
}
