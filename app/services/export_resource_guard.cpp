/*
 * Judges whether a device has the disk space and memory for an export. measure() collects the
 * figures, needMb() estimates the space, and evaluate() compares the two and builds the rows shown
 * to the user.
 */
#include "app/services/export_resource_guard.h"

#include <qcoro/qcorotask.h>

#include <sys/statvfs.h>

#include <cmath>

#include "app/utils/app_dirs.h"
#include "app/services/device_resources_service.h"

int ExportResourceGuard::needMb(const QString& videoBitrate, double durationSec)
{
    QString digits = videoBitrate;
    digits.remove(QLatin1Char('k'));
    bool ok = false;
    int kbps = digits.trimmed().toInt(&ok);
    if (!ok)
        kbps = 4000;
    // "2500k" for 60 s is 18,750,000 bytes or 17.9 MB; times 2.5 that is 44.7, rounded up to 45,
    // and the reserve makes it 345. A negative duration counts as 0.
    const double mb = double(kbps) * 1000.0 * std::max(0.0, durationSec) / 8.0 / 1048576.0 * 2.5;
    return int(std::ceil(mb)) + kReserveMb;
}

QString ExportResourceGuard::sizeText(int mb)
{
    if (mb < 1024)
        return QStringLiteral("%1 MB").arg(mb);
    return QStringLiteral("%1 GB").arg(QString::number(mb / 1024.0, 'f', 1));
}

ExportResourceGuard::Verdict ExportResourceGuard::evaluate(int need, const Figures& f)
{
    Verdict v;
    v.needMb = need;
    // Free space equal to the need is enough.
    v.diskShort = f.freeDiskMb >= 1 && f.freeDiskMb < need;
    const bool freeKnown = f.freeRamMb >= 1;
    // 1000 MB free or more does not settle it: a 3072 MB device with 1500 MB free is still short
    // by its total.
    if (freeKnown && f.freeRamMb <= 999)
        v.memoryShort = true;
    else
        v.memoryShort = f.totalRamMb >= 1 && f.totalRamMb <= 3072;
    // Critical memory is also short memory, so its row exists and turns red instead of orange.
    v.memoryCritical = freeKnown && f.freeRamMb <= 799;
    if (v.diskShort)
        v.rows.push_back({QStringLiteral("Storage"),
                          QStringLiteral("Need about %1, free %2").arg(sizeText(need), sizeText(f.freeDiskMb)),
                          QColor(0xE5, 0x39, 0x35)});
    if (v.memoryShort) {
        QString value;
        if (freeKnown) {
            value = QStringLiteral("Free ") + sizeText(f.freeRamMb);
            if (f.totalRamMb >= 1)
                value += QStringLiteral(" of ") + sizeText(f.totalRamMb);
        } else {
            value = QStringLiteral("Total %1 (low)").arg(sizeText(f.totalRamMb));
        }
        v.rows.push_back({QStringLiteral("Memory (RAM)"), value,
                          v.memoryCritical ? QColor(0xE5, 0x39, 0x35) : QColor(0xFF, 0x8C, 0x00)});
    }
    return v;
}

int ExportResourceGuard::freeDiskMb(const QString& folder)
{
    struct statvfs st {};
    if (::statvfs(folder.toLocal8Bit().constData(), &st) != 0)
        return 0;
    const unsigned long long bytes = static_cast<unsigned long long>(st.f_bavail) * st.f_frsize;
    // Capped at the largest int, so a huge volume cannot wrap to a negative figure.
    return int(std::min<unsigned long long>(bytes / 1048576ULL, 0x7fffffffULL));
}

QCoro::Task<ExportResourceGuard::Figures> ExportResourceGuard::measure()
{
    if (measureForTesting) {
        auto measured = measureForTesting();
        co_return co_await measured;
    }
    Figures f;
    f.freeDiskMb = freeDiskMb(AppDirs::files());
    auto freeRam = DeviceResourcesService::freeRamMB();
    f.freeRamMb = co_await freeRam;
    auto totalRam = DeviceResourcesService::totalRamMB();
    f.totalRamMb = co_await totalRam;
    co_return f;
}
