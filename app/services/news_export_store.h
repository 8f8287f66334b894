#pragma once

#include <qcoro/qcorofwd.h>

#include <QString>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

// One exported news video that was not sent yet.
struct UnsentNewsExport {
    QString id;
    QString projectId;
    QString projectName = QStringLiteral("News");
    QString filePath;
    qint64 sizeBytes = 0;
    qint64 createdAtMs = 0;
};

// The exported news videos not sent yet, from "<files>/tarnwick_unsent_news.json" (a
// JSON array of entries, newest first). UI thread only.
class NewsExportStore {
public:
    static NewsExportStore& instance();

    // Loads the list once per run and drops entries whose video is gone (the file keeps
    // them until the next change), then tells the listeners. A missing file is an empty
    // list. A file that fails as a whole (and its backup) is kept aside and the store
    // goes on empty, but `unreadable` stays true for the run: the list can no longer
    // say which exported videos are unsent, so nothing may sweep them.
    QCoro::Task<void> ensureLoaded();
    bool unreadable() const { return unreadable_; }
    // A copy, newest first. Does not load.
    std::vector<UnsentNewsExport> items() const { return items_; }
    // Puts a video at the front of the list unless its exact path is already listed;
    // saves the list and tells the listeners. Raises when the list cannot be saved.
    QCoro::Task<void> add(QString filePath, QString projectId, QString projectName);
    // Forgets the first entry with that id; with `deleteFile` its video goes too (only a
    // regular file; a failure there is ignored). Raises when the list cannot be saved.
    QCoro::Task<void> remove(QString id, bool deleteFile = false);
    // Forgets every entry of exactly that path; saves and tells the listeners only when
    // one was removed. Raises when the list cannot be saved.
    QCoro::Task<void> removeByPath(QString filePath);
    // Called after the load and after every change of the list; the id removes it again.
    int addListener(std::function<void()> listener)
    {
        listeners_.emplace_back(++lastListener_, std::move(listener));
        return lastListener_;
    }
    void removeListener(int id) { std::erase_if(listeners_, [id](const auto& l) { return l.first == id; }); }

    static QString storeFile();
    void resetForTesting();
    // Milliseconds since the epoch for new ids and times (null restores the wall clock).
    void setClockForTesting(std::function<std::int64_t()> nowMs) { clock_ = std::move(nowMs); }

private:
    NewsExportStore() = default;
    QCoro::Task<void> saveAndNotify();
    void notify();
    bool loaded_ = false;
    bool unreadable_ = false;
    std::int64_t lastIdMs_ = 0;
    std::function<std::int64_t()> clock_;
    std::vector<UnsentNewsExport> items_;
    std::vector<std::pair<int, std::function<void()>>> listeners_;
    int lastListener_ = 0;
};
