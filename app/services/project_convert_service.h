#pragma once
// Prepares a news-video project for sending to the agency: on a deep copy of the
// project it gathers every media file the project uses, re-encodes the videos the
// caller allows into lighter MP4 files sized for their template boxes (or keeps the
// file as it is), gives every file a unique flat name, rewrites the copy's media paths
// to those names and writes the copy as the scrambled project document "project.jq".
// It answers the files to upload, in order, and notes for the user about files that
// were skipped or sent unchanged. `estimateUploadFiles` tells, without converting,
// which files an upload would carry and about how large they would be.
//
// Files sent unchanged are the user's own files: only a regular file whose extension
// is one of the pickers' photo, video or audio extensions and that probes as media is
// sent; anything else (an imported project may name any file) becomes a note.

#include <qcoro/qcorofwd.h>

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class ProjectModel;
struct VideoFileItem;

// One file to upload.
struct ConvertedUploadItem {
    QString stagePath;  // a file in the staging folder, or the media file itself when sent unchanged
    QString driveName;  // its unique name in the upload; the project copy refers to it by this name
    QString mime;
    bool isProjectFile = false; // "project.jq"
    QString signature;  // fingerprint of the source and its conversion settings
};

struct ProjectConvertResult {
    std::vector<ConvertedUploadItem> items; // media in task order, the project document last
    QStringList issues;
};

// One line of the upload estimate.
struct UploadFileInfo {
    QString path;
    QString name; // last path component
    bool isImage = false;
    qint64 sizeBytes = 0;
    qint64 estimatedBytes = 0; // after conversion; the size itself for pictures
};

// The decision for one video.
struct VideoUploadPlan {
    bool copyOnly = false;
    int width = 0;
    int height = 0;
    qint64 videoBitrate = 0; // bits per second
    double durationSec = 0;
    bool bakesCrop = false;  // the output applies the crop or the rotation
};

class ProjectConvertService {
public:
    using Progress = std::function<void(int index, int total, double fraction, const QString& name)>;
    using CancelTest = std::function<bool()>;

    static constexpr qint64 kMaxImageBytes = 5'242'880;
    static constexpr int kMaxLongSide = 1920;
    static constexpr const char* kCancelled = "project_convert_cancelled";

    // Converts into `stagingFolder`, which must be a folder directly inside
    // stagingRoot() (see stagingFolderFor); it is emptied first. `allowed`: the media
    // paths that may be re-encoded, or nothing for all. Raises "project_convert_cancelled"
    // when `cancelled` answers true (no project document is written then), and when
    // the staging folder or the project document cannot be written.
    static QCoro::Task<ProjectConvertResult> convertProject(const ProjectModel& project,
                                                            std::optional<QSet<QString>> allowed, CancelTest cancelled,
                                                            Progress progress, QString stagingFolder);
    static std::vector<UploadFileInfo> estimateUploadFiles(const ProjectModel& project);

    // "<files>/tarnwick_upload_staging".
    static QString stagingRoot();
    // The staging folder of a task, or nothing for an id that is not one plain name
    // (empty, ".", "..", a separator): the folder always stays inside stagingRoot().
    static std::optional<QString> stagingFolderFor(const QString& taskId);

    // ---- the rules, for their tests ----
    // The plan for an item in a box, from the source size known (0 when unknown).
    static VideoUploadPlan planFor(const VideoFileItem& item, int boxW, int boxH, int sourceW, int sourceH);
    static qint64 parseBitrate(const QString& text);
    static qint64 targetBitrate(qint64 pixels);
    static QString mimeFor(const QString& path);
    static QString jqSig(const QByteArray& bytes);
    static qint64 estConvertedBytes(const VideoFileItem& item, int boxW, int boxH, qint64 size);
    static QString shortName(const QString& path);
    static QString mb(qint64 bytes);
    // The file is one a picker could have given (photo, video or audio extension).
    static bool hasMediaExtension(const QString& path);
};
