#include "app/models/upload_task.h"

#include "app/models/json_read.h"

using namespace jsonread;

UploadFileRef UploadFileRef::fromJson(const Json& map)
{
    requireMap(map, "file");
    UploadFileRef f;
    f.stagePath = textForm(find(map, "stagePath"));
    const QString id = textForm(find(map, "uploadedFileId"));
    if (!id.isEmpty())
        f.uploadedFileId = id;
    return f;
}

UploadTask UploadTask::fromJson(const Json& map)
{
    requireMap(map, "task");
    UploadTask t;
    t.id = textForm(find(map, "id"));
    if (const Json* kind = find(map, "kind"))
        t.kind = textForm(kind);
    static const char* const known[] = {"queued", "converting", "uploading", "finalizing", "done", "failed", "cancelled"};
    const QString status = textForm(find(map, "status"));
    for (const char* k : known)
        if (status == QLatin1String(k))
            t.status = status;
    t.stageLabel = textForm(find(map, "stageLabel"));
    if (const Json* e = find(map, "errorMsg"))
        t.errorMsg = textForm(e);
    if (const Json* files = optList(map, "files")) {
        for (size_t i = 0; i < files->size(); ++i)
            t.files.push_back(within("files[" + std::to_string(i) + "]", [&] { return UploadFileRef::fromJson((*files)[i]); }));
    }
    return t;
}

bool UploadTask::isActive() const
{
    return status == QLatin1String("queued") || status == QLatin1String("converting")
           || status == QLatin1String("uploading") || status == QLatin1String("finalizing");
}
