#pragma once
// The Google Drive client for fetching: a file downloaded to disk with progress, a file
// read as text, deleting a file. Same token, host and stall time-out rules as
// DriveUploadService.
//
// A download is written to "<name>.part" beside its target and renamed over the target
// only when the whole body arrived, so a failed download never leaves a file at the
// name; the name must be one plain file name that stays inside the target folder.

#include <qcoro/qcorofwd.h>

#include <QString>

#include <functional>
#include <optional>

class DriveDownloadService {
public:
    using Progress = std::function<void(double fraction)>;

    // GET the file's media into `targetDir` (the private temporary folder's
    // "drive_downloads" when none); the written path. Progress is the received share of
    // the reply's length, or of `expectedSize` without one; nothing without either.
    // Raises the session-expired text on 401, "Download failed (<code>): <reply>",
    // "Refused file name: <name>" and transport failures.
    static QCoro::Task<QString> downloadToTemp(QString token, qint64 expectedSize, QString fileId, QString fileName,
                                               Progress progress, std::optional<QString> targetDir = std::nullopt);
    // The whole file as text. Raises "Could not load script (<code>)".
    static QCoro::Task<QString> fetchText(QString token, QString fileId);
    // Gone (200, 204, 404) or not; false for an empty id, without a request. Never raises.
    static QCoro::Task<bool> deleteFile(QString token, QString fileId);

    // The target path of `fileName` in `folder`, or none when the name is not one plain
    // name resolving inside the folder ("", ".", "..", separators).
    static std::optional<QString> targetIn(const QString& folder, const QString& fileName);
};
