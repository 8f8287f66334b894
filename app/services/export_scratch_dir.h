#pragma once
// The scratch folder of one export run, "<files>/export_tmp/tke_export_<ms>", held by a
// lock file beside it for as long as the run lives. The start-up sweep of a new run
// deletes only the folders whose lock nobody holds (left by runs that ended or died).

#include <QString>

#include <memory>

class QLockFile;

class ExportScratchDir {
public:
    ExportScratchDir();
    ~ExportScratchDir();
    ExportScratchDir(const ExportScratchDir&) = delete;
    ExportScratchDir& operator=(const ExportScratchDir&) = delete;

    // Makes and locks "<root>/tke_export_<ms>" (a suffix when that name is taken).
    // False when the folder or its lock cannot be made.
    bool create(const QString& root, qint64 ms);
    QString path() const { return path_; }
    // Gives up the lock (the folder itself is removed by the caller's clean-up).
    void release();

    // Deletes every entry of `root` that is not a scratch folder held by a live run,
    // and the stale lock files; the number of entries deleted. Failures are skipped.
    static int sweep(const QString& root);
    static QString lockFileOf(const QString& folder) { return folder + QStringLiteral(".lock"); }

private:
    QString path_;
    std::unique_ptr<QLockFile> lock_;
};
