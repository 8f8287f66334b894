/*
 * Gives an export run a folder of its own, with a lock file beside it as the sign that the run is
 * alive. create() drops any lock held from before, then takes the new lock and makes the folder;
 * release() or the destructor gives the lock up. sweep() uses the same lock names to tell live
 * folders from abandoned ones.
 */
#include "app/services/export_scratch_dir.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>

ExportScratchDir::ExportScratchDir() = default;

ExportScratchDir::~ExportScratchDir()
{
    release();
}

bool ExportScratchDir::create(const QString& root, qint64 ms)
{
    release();
    if (!QDir().mkpath(root))
        return false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate = root + QStringLiteral("/tke_export_%1").arg(ms)
            + (attempt ? QStringLiteral("_%1").arg(attempt) : QString());
        if (QFileInfo::exists(candidate))
            continue;
        // The lock is taken before the folder exists, so a sweep that sees the folder also finds
        // its lock held.
        auto lock = std::make_unique<QLockFile>(lockFileOf(candidate));
        // Zero turns off expiry by age, so a long run keeps its lock; the lock of a dead process
        // can still be taken over.
        lock->setStaleLockTime(0);
        if (!lock->tryLock(0))
            continue;
        if (!QDir().mkpath(candidate))
            return false;
        path_ = candidate;
        lock_ = std::move(lock);
        return true;
    }
    return false;
}

void ExportScratchDir::release()
{
    // path_ keeps its value, so the caller can still find the folder to remove.
    if (lock_)
        lock_->unlock();
    lock_.reset();
}

int ExportScratchDir::sweep(const QString& root)
{
    QDir dir(root);
    if (!dir.exists())
        return 0;
    int deleted = 0;
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        if (entry.fileName().endsWith(QLatin1String(".lock")))
            continue;
        const QString lockPath = lockFileOf(entry.absoluteFilePath());
        if (QFileInfo::exists(lockPath)) {
            // A lock whose owner still runs (this process or another) keeps its folder.
            QLockFile probe(lockPath);
            probe.setStaleLockTime(0);
            if (!probe.tryLock(0))
                continue;
            probe.unlock();
        }
        // A symbolic link is removed itself and its target left alone.
        const bool gone = entry.isDir() && !entry.isSymLink() ? QDir(entry.absoluteFilePath()).removeRecursively()
                                                              : QFile::remove(entry.absoluteFilePath());
        if (gone)
            ++deleted;
    }
    // Lock files left without their folder.
    for (const QFileInfo& entry : dir.entryInfoList({QStringLiteral("*.lock")}, QDir::Files | QDir::Hidden)) {
        // Cutting the five characters of ".lock" turns "tke_export_7.lock" into "tke_export_7".
        const QString folder = entry.absoluteFilePath().chopped(5);
        if (QFileInfo::exists(folder))
            continue;
        QLockFile probe(entry.absoluteFilePath());
        probe.setStaleLockTime(0);
        if (probe.tryLock(0))
            probe.unlock(); // unlock removes the file
    }
    return deleted;
}
