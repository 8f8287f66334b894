#pragma once
// Turns a project a reporter sent to the agency's Drive back into an editable project:
// its files are downloaded into one folder per report,
//   <download folder>/News Video Projects/<safe title>_<report id>/,
// the project document ("project.jq" scrambled, or "project.json") is read, its media
// paths are pointed at the downloaded copies, and it is saved under the fixed id
// "agencydl_<report id>". A manifest (".jq_download_manifest.json": safe name -> Drive
// id of the last complete download) lets a second opening reuse what is on disk.
//
// Names come from a Drive listing and paths from a document someone else wrote: every
// local path stays inside the report folder, and media paths that were not relinked and
// lie outside it are moved into it by their safe last name, so they never name unrelated
// files on this machine (the editor lists them as missing).

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QString>

#include <functional>

class ProjectModel;

class ProjectDownloadService {
public:
    using CancelTest = std::function<bool()>;
    // (files done, files in all, fraction of the current file, label)
    using Progress = std::function<void(int, int, double, const QString&)>;
    static constexpr const char* kManifestName = ".jq_download_manifest.json";

    // Fails with "This upload does not contain an editable project.", with
    // "project_download_cancelled" when the cancel test answered true, or with the
    // failure of a download, the file system or the document.
    static QCoro::Task<ProjectModel> openReportProject(QString accessToken, QString downloadFolder, bool force,
                                                       CancelTest cancel, Progress progress,
                                                       nlohmann::ordered_json report);

    static QString localProjectId(qint64 reportId);
    // The part after the last "/" or "\", with every character other than A-Z, a-z, 0-9,
    // blank, ".", "_" and "-" as "_", trimmed; "file" when that leaves nothing, "." or "..".
    static QString safeName(const QString& name);
    static QString reportFolder(const QString& downloadFolder, const QString& title, qint64 reportId);
};
