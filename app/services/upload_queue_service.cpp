#include "app/services/upload_queue_service.h"

#include <QFile>

#include <qcoro/qcorotask.h>

#include <stdexcept>

#include "app/models/json_read.h"
#include "app/services/app_dirs.h"

UploadQueueService& UploadQueueService::instance()
{
    static UploadQueueService service;
    return service;
}

QString UploadQueueService::stateFile()
{
    return AppDirs::files() + QStringLiteral("/tarnwick_upload_queue.json");
}

QCoro::Task<void> UploadQueueService::ensureLoaded()
{
    if (loaded_)
        co_return;
    QFile file(stateFile());
    if (!file.exists()) {
        loaded_ = true;
        co_return;
    }
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + stateFile().toStdString() + ": " + file.errorString().toStdString());
    const QByteArray bytes = file.readAll();
    UploadTask task = UploadTask::fromJson(jsonread::parseDocument(bytes.toStdString()));
    if (task.isActive()) {
        task.status = QStringLiteral("failed");
        task.errorMsg = QStringLiteral("Upload was interrupted. Tap Resend to continue.");
        task.stageLabel = QStringLiteral("Interrupted");
    }
    current_ = std::move(task);
    loaded_ = true;
}

void UploadQueueService::resetForTesting()
{
    loaded_ = false;
    current_.reset();
}
