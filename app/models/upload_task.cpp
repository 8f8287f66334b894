/*
 * Moves upload tasks, their file lists and registry entries between memory and JSON. The helpers
 * at the top set how strict the reading is: text fields accept other kinds of value and flags
 * count only a real true, while numbers, lists and nested objects go through the shared readers,
 * which throw on a wrong kind. Tasks and registry entries share the file-list helpers, so a change
 * to UploadFileRef affects both stored forms. Copies of a task share one read-only project
 * snapshot, which is replaced as a whole and not edited.
 */
#include "app/models/upload_task.h"

#include "app/models/json_read.h"

using namespace jsonread;

namespace {

// The order must match UploadTaskStatus, because the functions below use the enum value as an
// index and the index as an enum value: index 4 is "done" and done is 4. The names are also what
// gets stored, so after a rename an older stored name would read as queued.
constexpr const char* kUploadStatusNames[] = {"queued", "converting", "uploading", "finalizing",
                                              "done",   "failed",     "cancelled"};

// A text field: null or absent gives the default, any other value its text form.
QString uploadTextField(const Json& map, std::string_view key, const QString& def = QString())
{
    const Json* v = find(map, key);
    return v ? textForm(v) : def;
}

// Absent, null, 1 and the text "true" all give false. A flag of the wrong kind therefore does not
// fail the read, unlike a wrong number or list.
bool uploadTrueOnly(const Json& map, std::string_view key)
{
    const Json* v = find(map, key);
    return v && v->is_boolean() && v->get<bool>();
}

// An absent list gives an empty vector, while one bad element fails the whole read; the key and
// index passed along tell which element it was.
std::vector<UploadFileRef> uploadFileList(const Json& map, std::string_view key)
{
    std::vector<UploadFileRef> out;
    if (const Json* list = optList(map, key))
        for (size_t i = 0; i < list->size(); ++i)
            out.push_back(within(indexed(key, i), [&] { return UploadFileRef::fromJson((*list)[i]); }));
    return out;
}

std::vector<QString> uploadTextList(const Json& map, std::string_view key)
{
    std::vector<QString> out;
    if (const Json* list = optList(map, key))
        for (const Json& item : *list)
            out.push_back(textForm(&item));
    return out;
}

Json uploadFilesJson(const std::vector<UploadFileRef>& files)
{
    Json out = Json::array();
    for (const UploadFileRef& f : files)
        out.push_back(f.toJson());
    return out;
}

Json uploadTextsJson(const std::vector<QString>& texts)
{
    Json out = Json::array();
    for (const QString& t : texts)
        out.push_back(t.toStdString());
    return out;
}

// An absent value is written as null and the key is kept, so the set of keys stays the same for
// each task or file. The readers treat null as absent.
Json uploadOptionalText(const std::optional<QString>& text)
{
    return text ? Json(text->toStdString()) : Json(nullptr);
}

} // namespace

QString uploadTaskStatusName(UploadTaskStatus status)
{
    // The value is used as an index without a check, so it must be one of the enum's own members.
    return QLatin1String(kUploadStatusNames[static_cast<int>(status)]);
}

UploadTaskStatus uploadTaskStatusFrom(const QString& text)
{
    for (int i = 0; i < int(std::size(kUploadStatusNames)); ++i)
        if (text == QLatin1String(kUploadStatusNames[i]))
            return static_cast<UploadTaskStatus>(i);
    // The fallback is an active status, so a task with an unknown or missing status text counts as
    // active after reading.
    return UploadTaskStatus::queued;
}

bool isActiveUploadStatus(UploadTaskStatus status)
{
    // The active states are listed by name, so a status added to the enum counts as inactive until
    // it is added here too.
    return status == UploadTaskStatus::queued || status == UploadTaskStatus::converting
           || status == UploadTaskStatus::uploading || status == UploadTaskStatus::finalizing;
}

UploadFileRef UploadFileRef::fromJson(const Json& map)
{
    requireMap(map, "file");
    UploadFileRef f;
    f.stagePath = uploadTextField(map, "stagePath");
    // The member's initial value is passed as the default, which keeps each default in one place,
    // the struct.
    f.driveName = uploadTextField(map, "driveName", f.driveName);
    f.mime = uploadTextField(map, "mime", f.mime);
    f.isProjectFile = uploadTrueOnly(map, "isProjectFile");
    const QString id = uploadTextField(map, "uploadedFileId");
    // An empty id is stored as no id. Otherwise isUploaded(), which only asks whether a value is
    // present, would count a file with "" as uploaded.
    if (!id.isEmpty())
        f.uploadedFileId = id;
    f.size = integer(map, "size", 0);
    f.signature = uploadTextField(map, "signature");
    return f;
}

Json UploadFileRef::toJson() const
{
    return Json{{"stagePath", stagePath.toStdString()},
                {"driveName", driveName.toStdString()},
                {"mime", mime.toStdString()},
                {"isProjectFile", isProjectFile},
                {"uploadedFileId", uploadOptionalText(uploadedFileId)},
                {"size", size},
                {"signature", signature.toStdString()}};
}

const Json& UploadTask::projectSnapshot() const
{
    // The static object gives callers without a snapshot a reference that stays valid. With a
    // snapshot, the reference is good only as long as some task still holds that snapshot.
    static const Json empty = Json::object();
    return snapshot_ ? *snapshot_ : empty;
}

void UploadTask::setProjectSnapshot(const Json& map)
{
    // A new object is made each time, so copies of the task taken earlier keep their old snapshot.
    // A value that is not an object is replaced by an empty one, so projectSnapshot() can be used
    // as a map.
    snapshot_ = std::make_shared<const Json>(map.is_object() ? map : Json::object());
}

int UploadTask::uploadedCount() const
{
    int n = 0;
    for (const UploadFileRef& f : files)
        n += f.isUploaded() ? 1 : 0;
    return n;
}

UploadTask UploadTask::fromJson(const Json& map)
{
    requireMap(map, "task");
    UploadTask t;
    t.id = uploadTextField(map, "id");
    t.kind = uploadTextField(map, "kind", t.kind);
    t.projectId = uploadTextField(map, "projectId");
    t.projectName = uploadTextField(map, "projectName", t.projectName);
    if (const Json* snapshot = optMap(map, "projectSnapshot"))
        t.setProjectSnapshot(*snapshot);
    t.isReporter = uploadTrueOnly(map, "isReporter");
    // uploadTextList gives an empty vector for an absent list as well as for an empty one. Testing
    // first keeps the two apart: absent leaves convertPaths without a value, and [] gives it an
    // empty vector.
    if (optList(map, "convertPaths"))
        t.convertPaths = uploadTextList(map, "convertPaths");
    t.convertMode = uploadTextField(map, "convertMode", t.convertMode);
    t.status = uploadTaskStatusFrom(uploadTextField(map, "status"));
    t.convertDone = uploadTrueOnly(map, "convertDone");
    t.reportId = integer(map, "reportId", 0);
    t.driveFolderId = uploadTextField(map, "driveFolderId");
    t.files = uploadFileList(map, "files");
    t.isUpdate = uploadTrueOnly(map, "isUpdate");
    t.priorFiles = uploadFileList(map, "priorFiles");
    t.deleteFileIds = uploadTextList(map, "deleteFileIds");
    t.overall = real(map, "overall", 0);
    t.stageLabel = uploadTextField(map, "stageLabel");
    // Unlike uploadedFileId, an empty message is kept as a present value; only null or an absent
    // key leaves errorMsg unset.
    if (const Json* error = find(map, "errorMsg"))
        t.errorMsg = textForm(error);
    t.issueCount = integer(map, "issueCount", 0);
    t.createdAt = integer(map, "createdAt", 0);
    return t;
}

Json UploadTask::toJson() const
{
    // Written as null or as a list, which keeps the difference between no paths and an empty list
    // that fromJson makes.
    Json paths = convertPaths ? uploadTextsJson(*convertPaths) : Json(nullptr);
    return Json{{"id", id.toStdString()},
                {"kind", kind.toStdString()},
                {"projectId", projectId.toStdString()},
                {"projectName", projectName.toStdString()},
                {"projectSnapshot", projectSnapshot()},
                {"isReporter", isReporter},
                {"convertPaths", std::move(paths)},
                {"convertMode", convertMode.toStdString()},
                {"status", uploadTaskStatusName(status).toStdString()},
                {"convertDone", convertDone},
                {"reportId", reportId},
                {"driveFolderId", driveFolderId.toStdString()},
                {"files", uploadFilesJson(files)},
                {"isUpdate", isUpdate},
                {"priorFiles", uploadFilesJson(priorFiles)},
                {"deleteFileIds", uploadTextsJson(deleteFileIds)},
                {"overall", overall},
                {"stageLabel", stageLabel.toStdString()},
                {"errorMsg", uploadOptionalText(errorMsg)},
                {"issueCount", issueCount},
                {"createdAt", createdAt}};
}

UploadRegistryEntry UploadRegistryEntry::fromJson(const Json& map)
{
    // The name given here stands for this object in the error when the value is not a map.
    requireMap(map, "entry");
    UploadRegistryEntry e;
    e.reportId = integer(map, "reportId", 0);
    e.driveFolderId = uploadTextField(map, "driveFolderId");
    e.title = uploadTextField(map, "title");
    e.files = uploadFileList(map, "files");
    return e;
}

Json UploadRegistryEntry::toJson() const
{
    return Json{{"reportId", reportId},
                {"driveFolderId", driveFolderId.toStdString()},
                {"title", title.toStdString()},
                {"files", uploadFilesJson(files)}};
}
