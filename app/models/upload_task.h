#pragma once
// The upload queue's task as its state file holds it: the fields that tell which
// files it still has to send.

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <optional>
#include <vector>

// One file of a task.
struct UploadFileRef {
    QString stagePath;                     // "stagePath": the local file to send
    std::optional<QString> uploadedFileId; // "uploadedFileId": set once the file was sent

    static UploadFileRef fromJson(const nlohmann::ordered_json& map);
};

struct UploadTask {
    QString id;
    QString kind = QStringLiteral("project");
    QString status = QStringLiteral("queued"); // queued converting uploading finalizing done failed cancelled
    QString stageLabel;
    std::optional<QString> errorMsg;
    std::vector<UploadFileRef> files;

    // Throws JsonReadError when the map does not read as a task.
    static UploadTask fromJson(const nlohmann::ordered_json& map);
    // Queued, converting, uploading or finalizing.
    bool isActive() const;
};
