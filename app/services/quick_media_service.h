#pragma once
// The user's short list of photos and clips kept at hand across projects
// ("<files>/tarnwick_quick_media.json"): newest first, at most 30, one entry per path,
// with a small thumbnail file each in "<files>/quick_media_thumbs". It keeps references
// to the user's files, never copies. Every call reads the file anew; a save or remove
// runs its read, change and write on the file's write chain. An element that does not
// read as an entry is skipped and the others are kept.

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

struct QuickMediaEntry {
    QString path; // a file path, or a content address ("content://...")
    QString name; // the item's name without its last extension
    bool isImage = false;
    QString savedAt; // local time, ISO-8601 without a zone
    std::optional<QString> thumbnailPath;

    nlohmann::ordered_json toJson() const;
    // Missing keys read as empty text (isImage: false); a value of the wrong type: nothing.
    static std::optional<QuickMediaEntry> fromJson(const nlohmann::ordered_json& json);
};

class QuickMediaService {
public:
    static constexpr int kMaxEntries = 30;

    static QCoro::Task<std::vector<QuickMediaEntry>> getAll();
    // Adds the item at the front (a repeat moves there with a fresh thumbnail); an empty
    // path or a missing file changes nothing.
    static QCoro::Task<void> save(QString path, bool isImage, QString name, QByteArray thumbnail = {});
    static QCoro::Task<void> remove(QString path);
    static QCoro::Task<bool> isSaved(QString path);

    static QString file();
    static QString thumbDir();
    // "qm_" + |32-bit hash of the path| in base 36 (without ".png").
    static QString thumbStem(const QString& path);
    static qint64 pathHash(const QString& path);
    // The name without its last extension, unless its only dot opens it.
    static QString stripExtension(const QString& name);
};
