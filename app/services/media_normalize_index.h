#pragma once

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QString>

#include <optional>
#include <vector>

// One converted copy of a picked video, keyed by its file name in the copies folder.
struct ConvertedEntry {
    QString filename;
    QString sourcePath{};
    qint64 sourceSize = 0;
    qint64 sourceMtimeMs = 0;
    qint64 convertedSize = 0;
    double durationSec = 0.0;
    int width = 0;
    int height = 0;
    qint64 convertedAtMs = 0;
    QString reason{};

    nlohmann::ordered_json toJson() const;
    // Nothing for an element without a text `filename` or with a field of the wrong type.
    static std::optional<ConvertedEntry> fromJson(const nlohmann::ordered_json& map);
};

// The index of converted copies: "<files>/converted_videos_index/_index.json", one JSON
// array in the order the copies were added. Nothing is kept in memory; each change is
// a read-modify-write on the file's write chain, and an element that cannot be read is
// skipped (it never empties the index).
class MediaNormalizeIndex {
public:
    static QString indexFile();
    static QCoro::Task<std::vector<ConvertedEntry>> loadAll();
    // Replaces an entry of the same file name (the new one goes to the end).
    static QCoro::Task<bool> add(ConvertedEntry entry);
    static QCoro::Task<bool> remove(QString filename);
    static QCoro::Task<bool> clear();
};
