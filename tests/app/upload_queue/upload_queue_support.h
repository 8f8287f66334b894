#pragma once
// Shared by the upload queue tests and their kill-and-resume helper: the backend
// routes the queue calls, and tasks whose files are already staged.

#include <QDir>
#include <QFile>
#include <QString>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "app/models/upload_task.h"
#include "app/services/project_convert_service.h"
#include "support/fake_backend.h"
#include "support/test_files.h"

namespace uploadtest {

using Json = nlohmann::ordered_json;
using testsupport::FakeResponse;

constexpr const char* kQueueToken = "ya29.QUEUE-TOKEN-never-logged";
const std::string kQueueApi = "/v19/index.php/";

inline void routeQueueBackend(testsupport::FakeBackend& backend)
{
    const Json token{{"status", true}, {"access_token", kQueueToken}};
    backend.on("GET", kQueueApi + "agency/drive_access_token", FakeResponse::json(token));
    backend.on("GET", kQueueApi + "reporter/drive_access_token", FakeResponse::json(token));
    backend.on("POST", kQueueApi + "report/create", FakeResponse::json({{"status", true}, {"id", 77}}));
    backend.on("POST", kQueueApi + "rawreport/create", FakeResponse::json({{"status", true}, {"id", 88}}));
    backend.on("POST", kQueueApi + "report/upload_log", FakeResponse::json({{"status", true}}));
    backend.on("POST", kQueueApi + "rawreport/log", FakeResponse::json({{"status", true}}));
}

// A deterministic body of `bytes` for file number `n`.
inline QByteArray stagedBody(int n, int bytes)
{
    QByteArray out(bytes, '\0');
    for (int i = 0; i < bytes; i += 997)
        out[i] = char(n * 31 + i / 997);
    return out;
}

// A project task left failed after its conversion: `sizes.size()` files in its staging
// folder ("f<i>.bin"), nothing sent yet.
inline UploadTask stagedProjectTask(const std::vector<int>& sizes, const QString& id = QStringLiteral("p1_1700000000000"))
{
    UploadTask t;
    t.id = id;
    t.projectId = QStringLiteral("p1");
    t.projectName = QStringLiteral("Floods");
    t.convertMode = QStringLiteral("direct");
    t.status = UploadTaskStatus::failed;
    t.stageLabel = QStringLiteral("Failed");
    t.convertDone = true;
    t.createdAt = 1700000000000;
    const QString folder = *ProjectConvertService::stagingFolderFor(id);
    QDir().mkpath(folder);
    for (size_t i = 0; i < sizes.size(); ++i) {
        UploadFileRef f;
        f.driveName = QStringLiteral("f%1.bin").arg(i + 1);
        f.stagePath = folder + QLatin1Char('/') + f.driveName;
        f.size = sizes[i];
        f.signature = QStringLiteral("sig%1").arg(i + 1);
        testsupport::writeFile(f.stagePath, stagedBody(int(i) + 1, sizes[i]));
        t.files.push_back(f);
    }
    return t;
}

} // namespace uploadtest
