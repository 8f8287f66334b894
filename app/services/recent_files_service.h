#pragma once

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QString>

#include <vector>

// One recently used audio file.
struct RecentFileEntry {
    QString path;
    QString name;
    bool isImage = false;
    qint64 durationMs = 0;
    qint64 fileSize = 0;
    qint64 pickedAt = 0; // ms since the Unix epoch

    // Keys in the order path, name, isImage, durationMs, fileSize, pickedAt.
    nlohmann::ordered_json toJson() const;
};

// The recently used audio files of "<files>/tarnwick_recent_files.json" (read only).
// Nothing is ever taken over from a temporary folder: a file of that name there could
// have been put there by anyone.
class RecentFilesService {
public:
    static constexpr int kMaxRecent = 20;
    static QString filePath();
    // Newest first, at most 20; an entry whose path or name is not text is skipped, and
    // a missing or unreadable file gives an empty list.
    static QCoro::Task<std::vector<RecentFileEntry>> getRecent();
    // The entries of a decoded document, newest first, at most 20.
    static std::vector<RecentFileEntry> entriesOf(const nlohmann::ordered_json& document);
};
