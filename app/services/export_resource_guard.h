#pragma once
// The check made before an export starts: the disk space the video needs against the
// free space of the files folder, and the free and total memory. Figures are whole
// megabytes (1 MB = 1,048,576 bytes); 0 means the figure is unknown, and an unknown
// figure alone never makes a resource short.

#include <qcoro/qcorofwd.h>

#include <QColor>
#include <QString>

#include <functional>
#include <vector>

class ExportResourceGuard {
public:
    enum class Result { proceed, safeMode, cancel };

    struct Figures {
        int freeDiskMb = 0;
        int freeRamMb = 0;
        int totalRamMb = 0;
    };
    // One line of the "Device resources low" dialog.
    struct Row {
        QString title;
        QString value;
        QColor color;
    };
    struct Verdict {
        int needMb = 300;
        bool diskShort = false;
        bool memoryShort = false;
        bool memoryCritical = false;
        std::vector<Row> rows;
        bool anyShort() const { return diskShort || memoryShort; }
    };

    static constexpr int kReserveMb = 300;

    // ceil(kbit/s × 1000 × seconds / 8 / MiB × 2.5) + 300; the bitrate text loses every
    // "k" and reads as kbit/s, 4000 when it is no number.
    static int needMb(const QString& videoBitrate, double durationSec);
    static Verdict evaluate(int needMb, const Figures& figures);
    // "512 MB", "1.5 GB".
    static QString sizeText(int mb);

    // Free space of the file system that holds `folder` (statvfs), 0 when unknown.
    static int freeDiskMb(const QString& folder);
    // Free disk of the files folder, then free and total memory. Tests replace it.
    static QCoro::Task<Figures> measure();
    static inline std::function<QCoro::Task<Figures>()> measureForTesting;
};
