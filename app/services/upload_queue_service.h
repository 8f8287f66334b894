#pragma once

#include <qcoro/qcorofwd.h>

#include <QString>

#include <optional>

#include "app/models/upload_task.h"

// The upload queue's one task, as far as the storage bookkeeping reads it: the task
// saved in "<files>/tarnwick_upload_queue.json" is loaded once per process; a task left
// queued, converting, uploading or finalizing reads as failed with the stage
// "Interrupted". UI thread only.
class UploadQueueService {
public:
    static UploadQueueService& instance();

    // Loads the saved task once. A missing file means no task; a file that cannot be
    // read or does not hold a task fails (and is read again at the next call).
    QCoro::Task<void> ensureLoaded();
    const std::optional<UploadTask>& current() const { return current_; }

    static QString stateFile();
    void resetForTesting();

private:
    UploadQueueService() = default;
    bool loaded_ = false;
    std::optional<UploadTask> current_;
};
