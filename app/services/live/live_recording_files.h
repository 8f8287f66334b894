#pragma once
// The files of live recordings on the application's side: the record folder the engine
// writes into ("<files>/live_recordings"), the names of an unfinished recording
// ("<stem>.part.mp4") and of a finished one ("<stem>.mp4"), the repack between them, the
// index of recordings saved to the user's folder ("<files>/live_recordings_index.json",
// newest first, at most 200), the housekeeping sweep, the move out of the older folder
// and the folder size. Nothing is kept in memory: every call reads the disk anew.

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class LiveRecordingFiles {
public:
    using Json = nlohmann::ordered_json;
    using Progress = std::function<void(double fraction)>;

    static constexpr int kMaxSaved = 200;
    static constexpr qint64 kChunkBytes = 4 * 1024 * 1024;
    // A repack that leaves no more than this did not work.
    static constexpr qint64 kMinFinishedBytes = 4096;
    // A part file up to this size and older than an hour is a failed start.
    static constexpr qint64 kStalePartBytes = 16384;

    // The record folder, created with its parents; raises std::runtime_error when it
    // cannot be made.
    static QString recordDir();
    // "live_rec" in the private temporary folder, where older versions recorded. Only
    // ever looked for there, never at a fixed name in the shared temporary folder.
    static QString legacyDir();
    // The record folder, then the older one while it exists.
    static QStringList recordDirs();
    static QString indexPath();

    static bool isPart(const QString& path);
    static QString partPathFor(const QString& path);
    static QString finalPathFor(const QString& path);

    // The index entries (objects as stored), dropping those saved to "files" whose copy is
    // gone and writing the rest back. A missing or unreadable index gives none and is
    // not written.
    static QCoro::Task<Json> saved();
    // The recordings in the record folders, by path descending (the newest first), the
    // recording in progress and its part file left out.
    static QCoro::Task<QStringList> unsaved(QString inProgress = {});
    // The same with several recordings left out (each by its final path), such as the one
    // being written and the one being saved.
    static QCoro::Task<QStringList> unsaved(QStringList inProgress);
    static QCoro::Task<qint64> folderBytes();
    // Deletes failed starts (small part files over an hour old), the leftovers of cut
    // repacks and leftovers of recordings whose saved copy exists; answers the bytes freed.
    static QCoro::Task<qint64> sweep(QString inProgress = {});
    static QCoro::Task<qint64> sweep(QStringList inProgress);
    // Moves recordings of the older folder into the record folder, never over a file.
    static QCoro::Task<void> migrateLegacy();
    static QCoro::Task<void> markSaved(QString path, std::optional<qint64> sizeBytes = std::nullopt);
    // Enters a recording that could not be finished and stays in the record folder (its
    // part file kept for the next start's recovery): "where" is "app", "finished" false,
    // with the reason. The entry goes once neither its part file nor its final file is
    // there any more (saved, or deleted).
    static QCoro::Task<void> markUnfinished(QString finalPath, QString reason);
    static QCoro::Task<void> forget(QString path);
    // What `finalize` did: true when a finished recording is at the final path; otherwise
    // why not (the repack's own text, such as "write header: No space left on device").
    struct Finished {
        bool done = false;
        QString error;
        explicit operator bool() const { return done; }
        // The recording could not be finished for want of room on its disk.
        bool diskFull() const;
    };
    // Turns the part file of `finalPath` into the finished recording by the engine's
    // repack, written to `repackPathFor` and renamed to `finalPath` once its size is
    // right. When that fails the part file stays as it was for the next try: a
    // fragmented file under the final name would be taken for a finished one, and one
    // cut inside a fragment plays shorter than it says or not at all.
    static QCoro::Task<Finished> finalize(QString finalPath, Progress onProgress = {});
    static QString repackPathFor(const QString& finalPath);
    // The hidden name a copy into the save folder is written under ("." + name + ".copying").
    static QString copyPathFor(const QString& destination);
    // Moves a recording into the user's save folder under a free name, never replacing a
    // file there; on another file system it is copied under the hidden name, then renamed.
    // Records it in the index and answers the saved path, or nothing when it stays where
    // it was.
    static QCoro::Task<std::optional<QString>> saveToUserPlace(QString file, Progress onProgress);
    // The copy branch of `saveToUserPlace`: the saved path, or nothing (only the hidden
    // file it wrote is removed).
    static QCoro::Task<std::optional<QString>> copyIntoFolder(QString source, QString folder, QString name,
                                                              Progress onProgress);
    // Copies `source` to the new file `destination` in chunks of 4 MiB, one progress call
    // per chunk and never more than one chunk in memory, on a worker thread (the progress
    // calls arrive on the application's thread). An existing destination is
    // never overwritten. Raises std::runtime_error when the copy fails, removing what it
    // wrote.
    static QCoro::Task<void> copyChunked(QString source, QString destination, Progress onProgress);

    // Test seam: replaces the no-replace rename of recordings (null restores it). Answers
    // 0 on success or an errno value.
    using RenameFunction = std::function<int(const QString& from, const QString& to)>;
    static void setRenameFunctionForTesting(RenameFunction fn);
};
