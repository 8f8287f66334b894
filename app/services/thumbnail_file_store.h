#pragma once

#include <qcoro/qcorofwd.h>

#include <QByteArray>
#include <QString>

#include <optional>
#include <set>
#include <vector>

// Preview pictures of news-video projects, kept on disk as already encoded JPEG bytes:
//   <files>/tarnwick_thumbs/<project>/step<S>/preview_<I>.jpg   slot previews
//   <files>/tarnwick_thumbs/<project>/files/<item>.jpg          file thumbnails
// Each picture is written to "<path>.tmp" and renamed; writes of one picture run one
// after the other in call order, writes of different pictures side by side.
//
// Project and item ids come from project files that may come from outside, so each
// must be one plain name (no "/", "\", NUL, "." or ".."), and a stored relative path
// must resolve inside its project's folder. A refused one is logged and answered with
// null or nothing; nothing outside the store is ever read, written or deleted.
//
// Nothing fails towards the caller: failures are logged with "[ThumbStore] ".
class ThumbnailFileStore {
public:
    static constexpr qint64 kStaleAfterSeconds = 7 * 24 * 3600;

    // Writes a slot preview; its path, or none when the write failed.
    static QCoro::Task<std::optional<QString>> write(QByteArray jpeg, int slot, QString projectId, int step);
    // Writes a file thumbnail; its relative path ("files/<item>.jpg"), or none.
    static QCoro::Task<std::optional<QString>> writeFileThumb(QByteArray jpeg, QString itemId, QString projectId);
    static QCoro::Task<bool> fileThumbExists(QString itemId, QString projectId);
    static QCoro::Task<std::optional<QByteArray>> readFileThumbBytes(QString projectId, QString relativePath);
    static QCoro::Task<std::optional<QString>> copyFileThumb(QString newItemId, QString projectId, QString oldItemId);

    static QCoro::Task<void> deleteFileThumb(QString itemId, QString projectId);
    static QCoro::Task<void> deleteSlot(int slot, QString projectId, int step);
    static QCoro::Task<void> deleteStep(QString projectId, int step);
    // Makes the per-step folders follow a change of the step list: the folder of old
    // step sources[k] becomes "step<k>" (none for -1, a step without pictures yet), and
    // the folders of old steps not listed are deleted. Runs at once, in one go.
    static void reorderSteps(const QString& projectId, const std::vector<int>& sources);
    static QCoro::Task<void> deleteProject(QString projectId);

    // Deletes the file thumbnails (and their left-over ".jpg.tmp") of the project whose
    // item id is not in `inUse`.
    static QCoro::Task<void> sweepProjectFileOrphans(std::set<QString> inUse, QString projectId);
    // Deletes the folders of projects not in `existing` and every picture older than
    // seven days.
    static QCoro::Task<void> sweepStale(std::set<QString> existing);

    // ---- paths (none for a refused id or path) ----
    static QString rootDir();
    static std::optional<QString> projectDir(const QString& projectId);
    static QString fileThumbRelativePath(const QString& itemId);
    static std::optional<QString> fileThumbAbsolutePath(const QString& itemId, const QString& projectId);
    static std::optional<QString> resolveRelative(const QString& projectId, const QString& relativePath);
    // True for one plain file or folder name.
    static bool isPlainName(const QString& id);

    // Writes queued or running (both tables).
    static int pendingWrites();
};
