#include "support/fake_drive.h"

#include <regex>

namespace testsupport {

namespace {

using Json = nlohmann::ordered_json;

FakeResponse fakeDriveError(int status, const std::string& message)
{
    return FakeResponse::json({{"error", {{"code", status}, {"message", message}}}}, status);
}

} // namespace

FakeDrive::FakeDrive(std::string token) : token_(std::move(token))
{
    server_.onHandler("GET", "/drive/v3/about", [this](const RecordedRequest& r) {
        FakeResponse refusal;
        if (!authorised(r, &refusal))
            return refusal;
        std::lock_guard lock(mutex_);
        Json quota = Json::object();
        if (limit_)
            quota["limit"] = std::to_string(*limit_);
        if (usage_)
            quota["usage"] = std::to_string(*usage_);
        return FakeResponse::json({{"storageQuota", quota}});
    });
    server_.onHandler("GET", "/drive/v3/files", [this](const RecordedRequest& r) { return search(r); });
    server_.onHandler("POST", "/drive/v3/files", [this](const RecordedRequest& r) { return createFolder(r); });
    server_.onHandler("POST", "/upload/drive/v3/files", [this](const RecordedRequest& r) { return startSession(r); });
    server_.onHandler("PUT", "/upload/drive/v3/files", [this](const RecordedRequest& r) { return receive(r); });
}

bool FakeDrive::start() { return server_.start(); }

void FakeDrive::setQuota(std::optional<long long> limit, std::optional<long long> usage)
{
    std::lock_guard lock(mutex_);
    limit_ = limit;
    usage_ = usage;
}

void FakeDrive::setAuthStatus(int status)
{
    std::lock_guard lock(mutex_);
    authStatus_ = status;
}

std::vector<FakeDrive::Folder> FakeDrive::folders() const
{
    std::lock_guard lock(mutex_);
    return folders_;
}

std::vector<FakeDrive::Upload> FakeDrive::uploads() const
{
    std::lock_guard lock(mutex_);
    return uploads_;
}

std::vector<std::string> FakeDrive::sessionSecrets() const
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const Session& s : sessions_)
        out.push_back(s.secret);
    return out;
}

bool FakeDrive::authorised(const RecordedRequest& request, FakeResponse* refusal) const
{
    std::lock_guard lock(mutex_);
    if (authStatus_ != 200) {
        *refusal = fakeDriveError(authStatus_, "Invalid Credentials");
        return false;
    }
    if (request.header("Authorization") != "Bearer " + token_) {
        *refusal = fakeDriveError(401, "Invalid Credentials");
        return false;
    }
    return true;
}

FakeResponse FakeDrive::search(const RecordedRequest& request)
{
    FakeResponse refusal;
    if (!authorised(request, &refusal))
        return refusal;
    static const std::regex query(R"(name='((?:[^'\\]|\\.)*)' and '([^']*)' in parents)");
    std::smatch m;
    const std::string q = request.param("q");
    if (!std::regex_search(q, m, query))
        return fakeDriveError(400, "bad query");
    const std::string name = std::regex_replace(m[1].str(), std::regex(R"(\\')"), "'");
    std::lock_guard lock(mutex_);
    Json files = Json::array();
    for (const Folder& f : folders_)
        if (f.name == name && f.parent == m[2].str())
            files.push_back({{"id", f.id}, {"name", f.name}});
    return FakeResponse::json({{"files", files}});
}

FakeResponse FakeDrive::createFolder(const RecordedRequest& request)
{
    FakeResponse refusal;
    if (!authorised(request, &refusal))
        return refusal;
    const Json body = request.json();
    std::lock_guard lock(mutex_);
    Folder folder{"folder_" + std::to_string(folders_.size() + 1), body.value("name", ""),
                  body.contains("parents") ? body["parents"][0].get<std::string>() : "root"};
    folders_.push_back(folder);
    return FakeResponse::json({{"id", folder.id}});
}

FakeResponse FakeDrive::startSession(const RecordedRequest& request)
{
    FakeResponse refusal;
    if (!authorised(request, &refusal))
        return refusal;
    const Json meta = request.json();
    std::lock_guard lock(mutex_);
    Session session;
    session.secret = "SESSION-SECRET-" + std::to_string(sessions_.size() + 1);
    session.pending.name = meta.value("name", "");
    session.pending.parent = meta.contains("parents") ? meta["parents"][0].get<std::string>() : "";
    session.pending.mime = request.header("X-Upload-Content-Type");
    sessions_.push_back(session);
    FakeResponse ok = FakeResponse::text("", 200);
    ok.headers["Location"] = server_.baseUrl() + "/upload/drive/v3/files?uploadType=resumable&upload_id=" + session.secret;
    return ok;
}

FakeResponse FakeDrive::receive(const RecordedRequest& request)
{
    std::lock_guard lock(mutex_);
    for (const Session& s : sessions_) {
        if (s.secret != request.param("upload_id"))
            continue;
        Upload upload = s.pending;
        upload.id = "file_" + std::to_string(uploads_.size() + 1);
        upload.bytes = request.body.size();
        uploads_.push_back(upload);
        return FakeResponse::json(
            {{"id", upload.id}, {"name", upload.name}, {"webViewLink", "https://drive.example/file/d/" + upload.id + "/view"}});
    }
    return fakeDriveError(404, "no such session");
}

} // namespace testsupport
