#pragma once
// The user's short list of saved audio files ("<files>/tarnwick_quick_audio.json"): newest
// first, at most 30, no two with the same path. Every call reads the file anew; a save
// or remove runs its read, change and write on the file's write chain, so two quick
// saves in a row keep both. An element that is not an object with text values is
// skipped when read; the others stay.

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QString>

#include <optional>
#include <vector>

struct QuickAudioEntry {
    QString path; // a file path, or a content address ("content://...")
    QString name; // the file name without its extension
    QString savedAt; // local time, ISO-8601 without a zone

    nlohmann::ordered_json toJson() const;
    // Missing or null keys read as empty text; anything else that is not text: nothing.
    static std::optional<QuickAudioEntry> fromJson(const nlohmann::ordered_json& json);
};

class QuickAudioService {
public:
    static constexpr int kMaxEntries = 30;

    static QString filePath();
    static QCoro::Task<std::vector<QuickAudioEntry>> getAll();
    // Puts the file at the front; an empty path or a missing file changes nothing.
    static QCoro::Task<void> save(QString path);
    static QCoro::Task<void> remove(QString path);
    static QCoro::Task<bool> isSaved(QString path);

    // The display name: the last path segment, cut before its last dot unless that dot
    // opens the name.
    static QString nameOf(const QString& path);
    static bool isContentUri(const QString& path);
};
