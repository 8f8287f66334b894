#pragma once
// Live template packages (.mbvt): one file holding a frame template saved from
// the live studio. The layout, all integers little-endian:
//   "MBVT", u16 version (1), u16 reserved (0), u32 H, H bytes of header JSON
//   (plain), T thumbnail bytes, 16-byte IV, M manifest bytes (enciphered),
//   16-byte IV, V video bytes (enciphered).
// The sections are AES-256-CTR under the SHA-256 of a pass phrase every
// installation shares (Env::mbvtPassPhrase), so templates move between
// computers: obfuscation, not protection. Counter mode carries no MAC, so every
// field of a package read here is hostile: lengths are bounded against the file
// before anything is allocated or written, and manifest paths other than the
// video are kept only when they name an existing file outside the application's
// own folders; of an imported package only those inside the unpack folder.

#include <nlohmann/json.hpp>
#include <qcoro/qcorofwd.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

#include "app/services/live/mbvt_item.h"
#include "app/services/live/mbvt_template.h"

class MbvtStore {
public:
    static constexpr quint32 kMaxHeaderBytes = 1u << 20;
    static constexpr qint64 kMaxManifestBytes = qint64(64) << 20;
    static constexpr qint64 kMaxThumbBytes = 20971520; // exclusive
    static constexpr qint64 kBlockBytes = qint64(1) << 20;
    static constexpr int kHeadBytes = 12;

    // SHA-256 of the configured pass phrase.
    static QByteArray key();
    static bool isMagic(const QByteArray& bytes);
    // The counter-mode transform of a whole array (enciphers and deciphers
    // alike).
    static QByteArray ctr(const QByteArray& key, const QByteArray& iv, QByteArray bytes);
    // "<files>/mbvt_cache".
    static QString cacheFolder();
    // The first 16 hex digits of SHA-1 of "<absolute clean path>|<size>|<mtime
    // ms>".
    static QString cacheKey(const QString& path, qint64 size, qint64 mtimeMs);

    // Writes a package to `path` from the header's six fields (name to videoExt),
    // the thumbnail, the manifest text and exactly the bytes the video had when
    // packing began. The package takes its name only when whole; the old one
    // stays otherwise. False with an empty `error` when the video is missing;
    // false with a reason after any other failure (nothing is left behind).
    static bool pack(const QString& path, const nlohmann::ordered_json& header, const QByteArray& thumb,
                     const QByteArray& manifestText, const QString& videoPath, const QByteArray& key,
                     QString* error = nullptr);

    // The list entry from the plain head and header (and the thumbnail on
    // request). Any version is listed; nothing for a foreign or damaged head.
    static std::optional<MbvtItem> readHeaderSync(const QString& path, bool withThumb = false);
    static QCoro::Task<std::optional<MbvtItem>> readHeader(QString path, bool withThumb = false);

    struct Unpacked {
        QString videoPath;
        nlohmann::ordered_json manifest;
        QString name;
        int clearedPaths = 0;
    };
    // Deciphers the manifest and, unless "<cacheFolder>/<cacheKey>.<ext>" already
    // holds the whole video, the video into it (through a temporary name).
    // Nothing, with a reason, for a package of a later version, lengths the file
    // cannot hold, a cut video or any read or write failure; then no cache file
    // is left.
    static std::optional<Unpacked> unpack(const QString& path, const QString& cacheFolder, const QString& cacheKey,
                                          const QByteArray& key, const QStringList& ownFolders,
                                          QString* error = nullptr, const QString& onlyInside = QString());

    // The opened package, unpacked on a worker; nothing (logged) when it cannot
    // be used.
    static QCoro::Task<std::optional<MbvtTemplate>> open(QString path);

    // The store: "<files>/mbvt_store.json" with the chosen folder and the index (the
    // most recent first). Every read-modify-write is one step of the file's write
    // chain, and a damaged file is kept aside before anything saves over it.
    static QString storeFile();
    // The chosen folder, else defaultFolder().
    static QCoro::Task<QString> folder();
    // "<home>/<safe edition name>/My Templates".
    static QString defaultFolder();
    static QCoro::Task<bool> setFolder(QString folder);
    static bool folderChosen();
    // Packs on a worker and remembers the package first in the index; nothing (with a
    // "[mbvt] save failed: " line on standard error) after any failure.
    static QCoro::Task<std::optional<MbvtItem>> save(QString name, QString target, nlohmann::ordered_json manifest,
                                                     int canvasW, int canvasH, double durationSec,
                                                     std::optional<QString> sceneId, QString thumbPath,
                                                     QString videoPath);
    // Whether the index holds the package as copied in by import().
    static bool wasImported(const QString& path);
    // The first index entry saved from the scene whose file still exists.
    static std::optional<MbvtItem> forScene(const QString& sceneId);
    // Copies an outside package into the store folder (through a temporary name) and
    // remembers it; a package already indexed is given as it is.
    static QCoro::Task<std::optional<MbvtItem>> import(QString path);
    // The index plus packages found directly in the folder, existing ones, newest first.
    // Found packages are merged into the index as read inside the step that writes it.
    static QCoro::Task<QList<MbvtItem>> list();
    // Puts the item first in the index, dropping entries with its path.
    static QCoro::Task<bool> remember(MbvtItem item);
    // The index entries of a store document; unreadable elements are skipped and logged.
    static QList<MbvtItem> indexItems(const nlohmann::ordered_json& store);

    // Store folder helpers.
    // Forbidden file-name characters and control characters as blanks, trimmed, white
    // space runs as one blank; "Templates" when nothing is left.
    static QString safeName(const QString& name);
    // "<folder>/<safe name>.mbvt", or with " (2)", " (3)" … the first that is free.
    static QString newPath(const QString& folder, const QString& name);
    // Whether the folder lies in a cloud-synchronised folder: under a sync client's
    // variable (OneDrive, OneDriveConsumer, OneDriveCommercial) when set, or below a
    // folder named OneDrive, Google Drive, Dropbox or iCloud Drive (followed by the end,
    // a blank or a hyphen). Case-insensitive, on the absolute path.
    static bool isCloudSynced(const QString& folder);
    // "SSD", "HDD" or "" for the disk holding `path`, from sysfs without any process;
    // answers are kept per device number.
    static QString driveType(const QString& path);
    // The answer of one block device's sysfs folder (its queue, or its disk's for a
    // partition): "SSD" for "0", "HDD" for "1", else "".
    static QString rotationalAt(const QString& blockDir);
    // How many answers driveType has worked out rather than taken from its cache.
    static int driveTypeLookups();

    // Letters and digits of the text, lower case, at most 5; "mp4" when none
    // remain.
    static QString cleanExt(const QString& text);
};
