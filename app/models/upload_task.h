#pragma once
// The upload queue's task, its files and its status, in the JSON form the queue's state
// file holds (`UploadTask::toJson` is the whole file), and what the upload registry
// remembers of a finished project upload.

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <memory>
#include <optional>
#include <vector>

// In this order; the first four are active.
enum class UploadTaskStatus { queued, converting, uploading, finalizing, done, failed, cancelled };

// The member name ("queued", ...).
QString uploadTaskStatusName(UploadTaskStatus status);
// The member whose name equals the text exactly; `queued` for anything else.
UploadTaskStatus uploadTaskStatusFrom(const QString& text);
bool isActiveUploadStatus(UploadTaskStatus status);

// One file of a task, or one file remembered in the registry (stagePath empty there).
struct UploadFileRef {
    QString stagePath;
    QString driveName = QStringLiteral("file");
    QString mime = QStringLiteral("application/octet-stream");
    bool isProjectFile = false;
    std::optional<QString> uploadedFileId; // never an empty text
    qint64 size = 0;
    QString signature;

    bool isUploaded() const { return uploadedFileId.has_value(); }

    // Throws JsonReadError when the map is not an object or a number field is not a number.
    static UploadFileRef fromJson(const nlohmann::ordered_json& map);
    nlohmann::ordered_json toJson() const;
};

struct UploadTask {
    QString id;
    QString kind = QStringLiteral("project"); // "project" or "news"
    QString projectId;
    QString projectName = QStringLiteral("Project");
    bool isReporter = false;
    std::optional<std::vector<QString>> convertPaths;
    QString convertMode = QStringLiteral("saver");
    UploadTaskStatus status = UploadTaskStatus::queued;
    bool convertDone = false;
    qint64 reportId = 0;
    QString driveFolderId; // "root": the Drive root
    std::vector<UploadFileRef> files;
    bool isUpdate = false;
    std::vector<UploadFileRef> priorFiles;
    std::vector<QString> deleteFileIds;
    double overall = 0;
    QString stageLabel;
    std::optional<QString> errorMsg;
    qint64 issueCount = 0;
    qint64 createdAt = 0;

    // The project's map as it was when the task was made (an empty object when none).
    const nlohmann::ordered_json& projectSnapshot() const;
    void setProjectSnapshot(const nlohmann::ordered_json& map);

    bool isActive() const { return isActiveUploadStatus(status); }
    bool isNews() const { return kind == QLatin1String("news"); }
    int uploadedCount() const;

    // Throws JsonReadError for a value of the wrong JSON kind (a snapshot or list element
    // that is not an object, a number field that is not a number).
    static UploadTask fromJson(const nlohmann::ordered_json& map);
    // The 21 keys in their fixed order.
    nlohmann::ordered_json toJson() const;

private:
    // Shared between copies: the queue never changes a task's snapshot after it is made.
    std::shared_ptr<const nlohmann::ordered_json> snapshot_;
};

// What a completed project upload sent.
struct UploadRegistryEntry {
    qint64 reportId = 0;
    QString driveFolderId;
    QString title;
    std::vector<UploadFileRef> files;

    static UploadRegistryEntry fromJson(const nlohmann::ordered_json& map);
    nlohmann::ordered_json toJson() const;
};
