#pragma once
// Pictures that fill live text boxes go to the engine as PNG copies no larger than
// 1024 px on their long side, made once per source file version and reused.

#include <qcoro/qcorofwd.h>

#include <QString>

#include <optional>

class LiveFillImage {
public:
    static constexpr qint64 kMaxBytes = 83886080;
    static constexpr int kMaxSide = 1024;

    // The copy in "live_fill_img" of the files folder; none when the file is missing,
    // empty, too large, or cannot be decoded or written. Decodes on a worker.
    static QCoro::Task<std::optional<QString>> optimize(QString path);
    // The same work on the calling thread.
    static std::optional<QString> optimizeNow(const QString& path, const QString& folder);
};
