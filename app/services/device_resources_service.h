#pragma once

#include <qcoro/qcorofwd.h>

#include <QString>
#include <QStringList>

#include <optional>

// Memory and graphics facts of this computer. Nothing is cached: each call asks again.
// 0, an empty list and nothing mean "no answer".
class DeviceResourcesService {
public:
    static QCoro::Task<int> totalRamMB();
    static QCoro::Task<int> freeRamMB();
    static QCoro::Task<QStringList> gpuNames();
    // The first adapter name that needs the safe graphics path, letter case unchanged.
    static QCoro::Task<std::optional<QString>> oldGpuNeedingSafeGraphics();

    // The value of `key` ("MemTotal", "MemAvailable") of /proc/meminfo text, in whole
    // megabytes; 0 when the line is missing or unreadable.
    static int meminfoMB(const QString& meminfoText, const QString& key);
    static std::optional<QString> oldGpuIn(const QStringList& names);

    // Where the memory figures are read from (tests point it at a file of their own).
    static inline QString meminfoPath = QStringLiteral("/proc/meminfo");
};
