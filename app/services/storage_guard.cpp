/*
 * Turns the free space of a file system into whole recording minutes, and answers whether a
 * recording may start, has to stop, or whether a finished file fits at its destination. The
 * measurements run through one helper that yields a number or nothing. Nothing lets a recording or
 * a save go ahead, while a measured 0 counts as a full disk. The minutes come from one
 * calculation, shared by the check before a recording and the timer that watches it. The
 * replacement measurement for tests is state of the whole process, read anew at each measurement.
 */
#include "app/services/storage_guard.h"

#include <QFileInfo>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cmath>
#include <memory>
#include <optional>

#include "app/services/storage_health_service.h"

namespace {

constexpr qint64 kMb = 1048576;

std::function<qint64(const QString&)>& freeSpaceOverride()
{
    static std::function<qint64(const QString&)> fn;
    return fn;
}

// The path itself when it exists, else its nearest existing parent.
QByteArray existingAncestor(const QString& path)
{
    QString p = QFileInfo(path).absoluteFilePath();
    // statvfs and stat need a path that exists, but a target folder may not have been made yet:
    // with only /data present, /data/a/b ends as /data. The root is its own parent, which ends the
    // walk.
    while (!p.isEmpty() && !QFileInfo::exists(p)) {
        const QString parent = QFileInfo(p).absolutePath();
        if (parent == p)
            break;
        p = parent;
    }
    return QFile::encodeName(p);
}

// Free MB of the file system holding `path`, or nothing when it cannot be measured. A
// full disk measures 0 and is told apart from one that could not be measured: the guard
// must stop a recording on it, not skip it as unknown. (A test's stand-in answers 0 or
// less for "not measured".)
std::optional<qint64> measureFreeMb(const QString& path)
{
    if (freeSpaceOverride()) {
        const qint64 mb = freeSpaceOverride()(path);
        return mb > 0 ? std::optional<qint64>(mb) : std::nullopt;
    }
    if (path.isEmpty())
        return std::nullopt;
    struct statvfs st {};
    if (::statvfs(existingAncestor(path).constData(), &st) != 0)
        return std::nullopt;
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize. Both are widened
    // before the product, and the division rounds down, so less than 1 MB free reads as 0.
    return qint64(st.f_bavail) * qint64(st.f_frsize) / kMb;
}

QString measuredFolder(const QString& folder)
{
    return folder.isEmpty() ? StorageHealthService::dataRoot() : folder;
}

} // namespace

int StorageGuard::recordingMinutes(qint64 freeMb, int kbps, int factor, double elapsedSeconds)
{
    if (kbps <= 0)
        return 0;
    const double mbPerMinute = double(kbps) * 60.0 / 8.0 / 1024.0;
    // What is already recorded has left freeMb once, so only its `factor` further shares are held
    // back; a coming minute costs factor + 1 shares. At 8192 kbit/s a minute takes 60 MB: with
    // 1950 MB free, factor 1 and 600 s recorded, room is 1950 - 150 - 600 = 1200, and 1200 / 120
    // gives 10 minutes.
    const double room = double(freeMb) - kReserveMb - elapsedSeconds * mbPerMinute / 60.0 * factor;
    if (room <= 0)
        return 0;
    return int(std::floor(room / (mbPerMinute * (factor + 1))));
}

StorageVerdict StorageGuard::verdictFor(int minutes)
{
    if (minutes <= 2)
        return StorageVerdict::none;
    if (minutes <= 14)
        return StorageVerdict::low;
    return StorageVerdict::ok;
}

QCoro::Task<qint64> StorageGuard::freeMBForPath(const QString& path)
{
    co_return measureFreeMb(path).value_or(0);
}

QCoro::Task<StorageCheck> StorageGuard::beforeRecording(int kbps, int factor, QString folder)
{
    const std::optional<qint64> freeMb = measureFreeMb(measuredFolder(folder));
    if (!freeMb)
        co_return StorageCheck{StorageVerdict::ok, 0};
    const int minutes = recordingMinutes(*freeMb, kbps, factor, 0);
    co_return StorageCheck{verdictFor(minutes), minutes};
}

QTimer* StorageGuard::watch(int kbps, int factor, std::function<int()> elapsedSeconds, std::function<void()> onStop,
                            std::function<void(int)> onLow, int everyMs, QString folder)
{
    // Resolved once, so the watch stays on the same folder until it ends.
    const QString measured = measuredFolder(folder);
    auto* timer = new QTimer;
    timer->setInterval(everyMs);
    struct Flags {
        bool warned = false;
        bool stopped = false;
    };
    // The lambda holds const copies of its captures; the shared block is what lets a tick remember
    // that it warned or stopped.
    auto flags = std::make_shared<Flags>();
    // The measurement is synchronous, so one tick never overlaps another.
    QObject::connect(timer, &QTimer::timeout, timer, [=]() {
        if (flags->stopped)
            return;
        const std::optional<qint64> freeMb = measureFreeMb(measured);
        if (!freeMb)
            return;
        const int minutes = recordingMinutes(*freeMb, kbps, factor, elapsedSeconds ? elapsedSeconds() : 0);
        if (minutes < 1 || *freeMb < kReserveMb) {
            flags->stopped = true;
            // Stopped before the callback, so an event loop run inside onStop gets no second tick.
            timer->stop();
            if (onStop)
                onStop();
            return;
        }
        // Fires at 1 or 2 minutes left, once per watch, even if space recovers and shrinks again.
        if (!flags->warned && minutes < 3) {
            flags->warned = true;
            if (onLow)
                onLow(minutes);
        }
    });
    timer->start();
    return timer;
}

bool StorageGuard::sameFileSystem(const QString& a, const QString& b)
{
    struct stat sa {}, sb {};
    if (::stat(existingAncestor(a).constData(), &sa) != 0 || ::stat(existingAncestor(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev;
}

QCoro::Task<bool> StorageGuard::roomToSave(const QString& destinationFolder, qint64 sizeBytes, const QString& sourcePath)
{
    // A move within one file system needs no room.
    if (sameFileSystem(sourcePath, destinationFolder))
        co_return true;
    const std::optional<qint64> freeMb = measureFreeMb(destinationFolder);
    if (!freeMb)
        co_return true;
    // The sum must stay below the free space: a 500 MB file needs more than 650 MB.
    co_return sizeBytes / kMb + kReserveMb < *freeMb;
}

void StorageGuard::setFreeSpaceFunctionForTesting(std::function<qint64(const QString&)> fn)
{
    freeSpaceOverride() = std::move(fn);
}
