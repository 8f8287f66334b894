#pragma once
// The Google Drive client of the export's Drive button: free space, the report folder
// tree and resumable file uploads. Every operation takes the OAuth access token as its
// first argument, sends it only as "Authorization: Bearer <token>" to the Drive API
// host and never writes it to a log; the upload session address (its query carries
// the session's secret) is never logged either, and must lie on the API host.
//
// The API host is the setting "drive_api_base" (default https://www.googleapis.com),
// so tests point it at a loopback fake.

#include <qcoro/qcorofwd.h>

#include <QString>

#include <functional>
#include <optional>

struct DriveUploadResult {
    std::optional<QString> id;
    std::optional<QString> webViewLink; // the reply's, else the web file link of the id
    qint64 size = 0;                    // bytes sent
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
    // A resumable upload: metadata POST, then one streamed PUT. Raises "File not found",
    // the session-expired text, "Upload could not start (<code>): <reply>", "No upload
    // session URL returned", "Upload failed (<code>): <reply>" or "upload_cancelled".
    static QCoro::Task<DriveUploadResult> uploadFile(QString token, QString driveName, QString localPath, Progress progress,
                                                     std::optional<QString> parentId, CancelTest isCancelled = {},
                                                     QString mimeType = QStringLiteral("video/mp4"));

    static QCoro::Task<QString> apiBase();
    static QString webFileLink(const QString& id);
    // The search text of a folder, form-encoded.
    static QString folderQuery(const QString& name, const QString& parent);
};
