#pragma once

#include <qcoro/qcorofwd.h>

#include <QString>

#include <functional>

class QTimer;

enum class StorageVerdict { ok, low, none };

// The result of StorageGuard::beforeRecording.
struct StorageCheck {
    StorageVerdict verdict = StorageVerdict::ok;
    int minutes = 0;
};

// Turns free space into recording minutes and decides whether a finished file fits on
// its destination. Space is counted in MB of 1048576 bytes and every test keeps a
// reserve of 150 MB. Free space is measured by path (statvfs); a space that could not
// be measured (0) never blocks.
class StorageGuard {
public:
    static constexpr int kReserveMb = 150;
    static constexpr int kDefaultWatchMs = 5000;

    // Both measure the file system of `folder`, the one being written to (the data root
    // when it is empty): recordings may live on a drive of their own.
    static QCoro::Task<StorageCheck> beforeRecording(int kbps, int factor, QString folder = {});
    // A periodic watch; the caller deletes (or stops) the timer when recording ends.
    static QTimer* watch(int kbps, int factor, std::function<int()> elapsedSeconds, std::function<void()> onStop,
                         std::function<void(int minutes)> onLow, int everyMs = kDefaultWatchMs, QString folder = {});
    static QCoro::Task<bool> roomToSave(const QString& destinationFolder, qint64 sizeBytes, const QString& sourcePath);
    // Free MB of the file system holding `path` (or its nearest existing parent); 0 when
    // it cannot be measured.
    static QCoro::Task<qint64> freeMBForPath(const QString& path);

    // Whole recording minutes for F free MB at K kbit/s, factor C, E seconds recorded.
    static int recordingMinutes(qint64 freeMb, int kbps, int factor, double elapsedSeconds);
    static StorageVerdict verdictFor(int minutes);
    // True when both paths (or their nearest existing parents) are on one file system.
    static bool sameFileSystem(const QString& a, const QString& b);

    // Test seam: replaces the free-space measurement (null restores statvfs).
    static void setFreeSpaceFunctionForTesting(std::function<qint64(const QString& path)> fn);
};
