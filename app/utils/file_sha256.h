#pragma once

#include <qcoro/qcorofwd.h>

#include <QString>

#include <optional>

// The SHA-256 of a file as lower-case hex, read in pieces; none when it cannot be read.
namespace FileSha256 {

std::optional<QString> of(const QString& path);
// The same on a worker thread, so a large installer never holds up the window.
QCoro::Task<std::optional<QString>> onWorker(QString path);

} // namespace FileSha256
