#pragma once

#include <qcoro/qcorofwd.h>

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QObject;

// The SHA-256 of a file as lower-case hex, read in pieces; none when it cannot be read.
namespace FileSha256 {

// Bytes hashed so far and the file's size.
using Progress = std::function<void(std::int64_t done, std::int64_t total)>;

// `progress`, when given, hears of each whole percent on the calling thread; `stop`
// turning true ends the reading with none.
std::optional<QString> of(const QString& path, const Progress& progress = {}, const std::atomic<bool>* stop = nullptr);
// The same on a worker thread, so a large installer never holds up the window;
// `progress` runs on `context`'s thread and not at all once `context` is gone.
QCoro::Task<std::optional<QString>> onWorker(QString path, QObject* context = nullptr, Progress progress = {},
                                             std::shared_ptr<std::atomic<bool>> stop = {});

} // namespace FileSha256
