#pragma once

#include <qcoro/qcorofwd.h>

#include <QString>

#include <functional>
#include <optional>
#include <vector>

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

    // Hands an exported news video to the queue: false while the current task is
    // active; otherwise a news task ("news_<project id>_<ms>", the one MP4 file, no
    // conversion) becomes the current task and is saved. The queue's sending picks it
    // up from the saved state; until it runs the task waits there, queued.
    QCoro::Task<bool> enqueueNews(QString videoPath, QString projectId, QString projectName);
    // Called after every change of the current task.
    void addListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }

    static QString stateFile();
    void resetForTesting();

private:
    UploadQueueService() = default;
    bool loaded_ = false;
    bool installing_ = false;
    std::optional<UploadTask> current_;
    std::vector<std::function<void()>> listeners_;
};
