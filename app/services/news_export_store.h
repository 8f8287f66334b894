#pragma once

#include <qcoro/qcorofwd.h>

#include <QString>

#include <functional>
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
// JSON array of entries). UI thread only.
class NewsExportStore {
public:
    static NewsExportStore& instance();

    // Loads the list once. A missing file is an empty list; a file that cannot be read
    // or decoded leaves the list empty and fails (it is read again at the next call),
    // so that nobody takes the empty list for the truth and deletes unsent videos.
    QCoro::Task<void> ensureLoaded();
    const std::vector<UnsentNewsExport>& items() const { return items_; }
    // Puts a video at the front of the list unless its path is already listed; saves
    // the list and tells the listeners. Raises when the list cannot be read or saved.
    QCoro::Task<void> add(QString filePath, QString projectId, QString projectName);
    // Forgets the entry of that path; saves and tells the listeners only when one was
    // removed. Raises when the list cannot be read or saved.
    QCoro::Task<void> removeByPath(QString filePath);
    // Called after every change of the list.
    void addListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }

    static QString storeFile();
    void resetForTesting();

private:
    NewsExportStore() = default;
    QCoro::Task<void> saveAndNotify();
    bool loaded_ = false;
    std::vector<UnsentNewsExport> items_;
    std::vector<std::function<void()>> listeners_;
};
