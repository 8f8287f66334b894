#pragma once
// The live studio's media library: the video and picture files the user used or
// gathered, in library folders, with thumbnails of the videos, kept in
// "<files>/live_media_library.json" and "<files>/live_media_thumbs/<id>.png". It only
// records paths: media files are never copied or deleted.
//
// One object for the process, on the UI loop; `changed` follows every change.

#include <qcoro/qcorofwd.h>

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/services/live_media_folder.h"
#include "app/services/live_media_item.h"

class LiveMediaLibrary : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxItems = 2000;
    static constexpr int kMaxImportFiles = 1000;
    static constexpr int kMaxImportEntries = 200000;
    static constexpr int kImportProgressEvery = 25;
    static constexpr int kThumbsAtOnce = 2;
    static constexpr int kThumbLimitMs = 15000;
    static constexpr int kThumbSaveDelayMs = 2000;

    struct ImportResult {
        std::optional<LiveMediaFolder> folder;
        int added = 0;
        int found = 0;
        // Another import was running: nothing was looked at.
        bool busy = false;
    };
    // Makes the PNG thumbnail of a video; nothing when it cannot.
    using ThumbnailMaker = std::function<QCoro::Task<std::optional<QByteArray>>(QString path)>;

    static LiveMediaLibrary& instance();

    // Reads the index once; later calls find it read.
    QCoro::Task<void> load();
    QCoro::Task<void> add(QString path, bool video);
    // The number of new items; paths of other kinds are skipped.
    QCoro::Task<int> addMany(QStringList paths, std::optional<QString> folderId);
    QCoro::Task<void> remove(LiveMediaItem item);
    QCoro::Task<void> seed(std::vector<std::pair<QString, bool>> entries);
    QCoro::Task<void> deleteFolder(LiveMediaFolder folder);
    QCoro::Task<void> renameFolder(LiveMediaFolder folder, QString name);
    QCoro::Task<void> moveTo(LiveMediaItem item, std::optional<QString> folderId);
    // Items with existing files, newest first, of the folder and kind when given.
    std::vector<LiveMediaItem> view(const std::optional<QString>& folderId, std::optional<bool> video) const;
    int countIn(const QString& folderId) const;
    // Starts making the item's thumbnail in the background when it needs one.
    void ensureThumb(const LiveMediaItem& item);
    // Gathers the videos and pictures below a disk folder into a library folder.
    QCoro::Task<ImportResult> importFolder(QString path);

    const std::vector<LiveMediaItem>& items() const { return items_; }
    const std::vector<LiveMediaFolder>& folders() const { return folders_; }
    bool isLoaded() const { return loaded_; }
    // Whether the item's thumbnail failed in this run (it is not tried again).
    bool thumbFailed(const QString& id) const { return thumbFailed_.contains(id); }
    // Files found by the running import; none when no import runs.
    std::optional<int> importFound() const { return importFound_; }

    static QString indexPath();
    static QString thumbsDir();
    // The identity of a path in the library: the cleaned absolute path, case kept.
    static QString pathKey(const QString& path);
    // "video", "picture" or "" from the extension.
    static QString kindOf(const QString& path);

    // Tests: a thumbnail maker in place of MediaService (empty restores it), and an
    // empty, unloaded library whose background work in flight is dropped.
    static void setThumbnailMakerForTesting(ThumbnailMaker maker);
    void resetForTesting();

signals:
    void changed();

private:
    LiveMediaLibrary() = default;

    void loadNow();
    void save();
    void trim();
    QString newItemId(bool micro);
    void pumpThumbs();
    void startThumb(const QString& id);
    static QCoro::Task<void> runThumbMaker(std::shared_ptr<bool> settled, std::uint64_t generation, QString id,
                                           QString path);
    static QCoro::Task<void> runThumbTimer(std::shared_ptr<bool> settled, std::uint64_t generation, QString id);
    void settleThumb(std::uint64_t generation, QString id, std::optional<QByteArray> png);
    QCoro::Task<void> saveAfterThumbs();
    LiveMediaItem* findItem(const QString& id);

    std::vector<LiveMediaItem> items_;
    std::vector<LiveMediaFolder> folders_;
    bool loaded_ = false;
    std::optional<int> importFound_;
    // Set to end the running walk early.
    std::shared_ptr<std::atomic<bool>> importStop_;
    std::deque<QString> thumbQueue_;
    QSet<QString> thumbQueued_;
    QSet<QString> thumbFailed_;
    int thumbsRunning_ = 0;
    std::uint64_t saveTicket_ = 0;
    std::uint64_t generation_ = 0;
    std::int64_t lastMs_ = 0;
    std::int64_t lastUs_ = 0;
    std::int64_t lastFolderMs_ = 0;
};
