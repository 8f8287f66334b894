#pragma once
// The Google Drive client for sending: folders found or made by exact name (and the
// three folder trees the app uses), resumable file uploads streamed from disk, short
// texts as "script.txt", the free space, a file looked up by exact name in its folder,
// and deleting a file. Every operation takes the OAuth access token as its first
// argument, sends it only as "Authorization: Bearer <token>" to the Drive API host and
// never writes it to a log; the upload session address (its query carries the
// session's secret) is never logged either, and must lie on the API host.
//
// The API host is the setting "drive_api_base" (default https://www.googleapis.com), so
// tests point it at a loopback fake; every request gives up after the stall time-out
// (setting "drive_stall_timeout_ms", 60 s) without a byte moving.

#include <qcoro/qcorofwd.h>

#include <QString>

#include <functional>
#include <optional>
#include <vector>

struct DriveUploadResult {
    std::optional<QString> id;
    std::optional<QString> webViewLink; // the reply's, else the web file link of the id
    qint64 size = 0;                    // bytes sent
};

// A file found on Drive by name.
struct DriveFileMatch {
    QString id;
    std::optional<qint64> size; // none when Drive gave no size
};

class DriveUploadService {
public:
    using Progress = std::function<void(double fraction)>;
    using CancelTest = std::function<bool()>;

    static constexpr const char* kSessionExpired = "Drive session expired. Please reconnect Google Drive.";
    static constexpr const char* kCancelled = "upload_cancelled";
    static constexpr int kFreeSpaceConnectMs = 15000;
    static constexpr int kUploadConnectMs = 30000;

    // Quota limit minus usage (at least 0), or nothing when unknown or on any failure.
    static QCoro::Task<std::optional<qint64>> freeSpaceBytes(QString token);
    // The folder `name` under `parentId` ("root" when none), found or made. Raises the
    // session-expired text on a 401 search and "Could not create folder (<name>): <reply>".
    static QCoro::Task<QString> ensureFolder(QString token, QString name, std::optional<QString> parentId);
    // "News Reports" / `date` / "report_<id>"; the last folder's id.
    static QCoro::Task<QString> ensureReportFolder(QString token, QString date, qint64 reportId);
    // "Project Uploads" / `date` / "<clean title>_<id>".
    static QCoro::Task<QString> ensureProjectUploadFolder(QString token, QString date, qint64 reportId, QString title);
    // "Raw Reports" / `date` / "raw_<id>" / "<clean title>".
    static QCoro::Task<QString> ensureRawReportFolder(QString token, QString date, qint64 rawReportId, QString title);
    // A resumable upload: metadata POST, then one PUT streamed from the file. Raises
    // "File not found", the session-expired text, "Upload could not start (<code>):
    // <reply>", "No upload session URL returned", "Upload failed (<code>): <reply>" or
    // "upload_cancelled" (a cancel aborts the PUT at once).
    static QCoro::Task<DriveUploadResult> uploadFile(QString token, QString driveName, QString localPath, Progress progress,
                                                     std::optional<QString> parentId, CancelTest isCancelled = {},
                                                     QString mimeType = QStringLiteral("video/mp4"));
    // A file "script.txt" holding `text`; its id. Raises "Script upload failed (<code>): <reply>".
    static QCoro::Task<QString> uploadText(QString token, QString text, std::optional<QString> parentId);
    // The files of exactly that name in the folder (never searched outside it), by one
    // search asking for files(id,name,size). Raises on a failed search: the caller must
    // not take "could not look" for "not there".
    static QCoro::Task<std::vector<DriveFileMatch>> findFilesInFolder(QString token, QString name, QString folderId);
    // Gone (200, 204, 404) or not; true at once for an empty id. Never raises.
    static QCoro::Task<bool> deleteFile(QString token, QString fileId);

    static QCoro::Task<QString> apiBase();
    static QString webFileLink(const QString& id);
    static QString webFolderLink(const QString& id);
    // The search text of a folder / a file of that name under `parent`, form-encoded.
    static QString folderQuery(const QString& name, const QString& parent);
    static QString fileQuery(const QString& name, const QString& parent);
    // Trimmed, "\" and "/" as "-", `fallback` when empty, cut to `maxUnits` UTF-16 units.
    static QString cleanFolderTitle(const QString& title, const QString& fallback, int maxUnits);
};
