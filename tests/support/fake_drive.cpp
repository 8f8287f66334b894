/*
 * Answers the folder, file, quota and upload calls of a storage client out of lists held in
 * memory, all guarded by one mutex. A resumable upload takes two steps: a POST opens a session and
 * takes a matching fault out of the queue, then a PUT feeds its body through the stream callback
 * and the PUT handler decides whether a file comes of it. The callback leaves its outcome in the
 * session, and the handler reads it there. Faults, the quota and the body folder are best set
 * before the upload they concern, since a session picks up its fault and opens its body file when
 * it starts.
 */
#include "support/fake_drive.h"

#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>

namespace testsupport {

namespace {

using Json = nlohmann::ordered_json;

FakeResponse fakeDriveError(int status, const std::string& message)
{
    return FakeResponse::json({{"error", {{"code", status}, {"message", message}}}}, status);
}

// Headers, then the connection closes before the announced body: the client sees a
// transfer cut short, never an answer.
FakeResponse fakeDriveDrop()
{
    FakeResponse r = FakeResponse::text("", 200, "application/json");
    r.announcedLength = 64;
    return r;
}

// Two digits for each byte, high half first: the byte 0xAF gives "af", so a 32-byte SHA-256
// becomes 64 characters.
std::string fakeDriveHex(const unsigned char* digest, unsigned length)
{
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < length; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

} // namespace

// What one resumable upload carries from its POST to the end of its PUT. startSession fills it,
// the stream callback advances it and receive settles it, each under the mutex of the FakeDrive.
struct FakeDrive::Session {
    std::string secret;
    Upload pending;
    // The length announced in the POST; receive stores a file only if the received count equals
    // it.
    long long expected = 0;
    long long received = 0;
    // Set when a fault ended the body early. It tells receive to drop the connection rather than
    // answer about an incomplete body.
    bool cut = false;
    // A copy, because the entry in the queue is erased as soon as a session takes it.
    std::optional<Fault> fault;
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> hash{EVP_MD_CTX_new(), EVP_MD_CTX_free};
    // Null means hash and count only. unique_ptr does not call fclose on a null pointer.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> body{nullptr, std::fclose}; // with keepBodiesIn
};

std::string FakeDrive::sha256Hex(const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    return fakeDriveHex(digest, length);
}

// Registers the routes. The PUT address has both a body stream and a handler: the stream must have
// taken the body before receive runs, because receive judges the upload by the counts and flags
// left in the session.
FakeDrive::FakeDrive(std::string token) : token_(std::move(token))
{
    server_.onHandler("GET", "/drive/v3/about", [this](const RecordedRequest& r) {
        FakeResponse refusal;
        // authorised locks the same non-recursive mutex, so it has to run before the lock below;
        // the other handlers keep this order too.
        if (!authorised(r, &refusal))
            return refusal;
        std::lock_guard lock(mutex_);
        Json quota = Json::object();
        // The numbers go out as strings, the way the Drive API writes 64-bit values in JSON.
        if (limit_)
            quota["limit"] = std::to_string(*limit_);
        if (usage_)
            quota["usage"] = std::to_string(*usage_);
        return FakeResponse::json({{"storageQuota", quota}});
    });
    server_.onHandler("GET", "/drive/v3/files", [this](const RecordedRequest& r) { return search(r); });
    server_.onHandler("POST", "/drive/v3/files", [this](const RecordedRequest& r) { return createFolder(r); });
    server_.onHandler("GET", "/drive/v3/files/*", [this](const RecordedRequest& r) { return fileById(r); });
    server_.onHandler("DELETE", "/drive/v3/files/*", [this](const RecordedRequest& r) { return fileById(r); });
    server_.onHandler("POST", "/upload/drive/v3/files", [this](const RecordedRequest& r) { return startSession(r); });
    server_.onHandler("PUT", "/upload/drive/v3/files", [this](const RecordedRequest& r) { return receive(r); });
    server_.onBodyStream("PUT", "/upload/drive/v3/files", [this](const RecordedRequest& head) { return streamInto(head); });
}

FakeDrive::~FakeDrive()
{
    {
        // An upload held at a pause or a stall waits on cv_. The flag and the notify let it return
        // before the server is stopped, and the lock is given up first because the woken thread
        // needs it.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    cv_.notify_all();
    server_.stop();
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

void FakeDrive::addFault(Fault fault)
{
    std::lock_guard lock(mutex_);
    faults_.push_back(std::move(fault));
}

// True at once if an upload has already paused, since the flag stays set; false when the time runs
// out first.
bool FakeDrive::waitPaused(int timeoutMs)
{
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return paused_; });
}

void FakeDrive::release()
{
    {
        std::lock_guard lock(mutex_);
        // Stays set, so a pause reached after this call does not hold.
        released_ = true;
    }
    cv_.notify_all();
}

// The body goes into memory even when a body folder is set; fileById looks there first.
void FakeDrive::addFile(const std::string& id, const std::string& name, const std::string& parent, const std::string& content)
{
    std::lock_guard lock(mutex_);
    uploads_.push_back({id, name, parent, "application/octet-stream", content.size(), sha256Hex(content)});
    contents_[id] = content;
}

void FakeDrive::keepBodiesIn(std::string folder)
{
    // Throws if the folder cannot be made. Sessions opened before this call have no body file and
    // stay hash only.
    std::filesystem::create_directories(folder);
    std::lock_guard lock(mutex_);
    bodyFolder_ = std::move(folder);
}

std::string FakeDrive::storedPath(const std::string& fileId) const
{
    std::lock_guard lock(mutex_);
    // An id with a slash could point outside the folder, so it counts as unknown.
    if (bodyFolder_.empty() || fileId.empty() || fileId.find('/') != std::string::npos)
        return {};
    const std::string path = bodyFolder_ + "/" + fileId;
    return std::filesystem::exists(path) ? path : std::string();
}

// Named by the session's secret, as the file id is given out only once the body is complete. Reads
// bodyFolder_ without locking: the caller holds the mutex.
std::string FakeDrive::partPath(const Session& session) const
{
    return bodyFolder_ + "/" + session.secret + ".part";
}

// Closes a session's body file: kept under the file's id when `fileId` is given, else
// dropped (a cut or refused upload leaves nothing behind).
void FakeDrive::keepStored(Session& session, const std::string& fileId)
{
    if (!session.body)
        return;
    // Closing comes first: it flushes the buffered bytes, and Windows does not rename or remove a
    // file that is open this way.
    session.body.reset();
    std::error_code ec;
    if (fileId.empty())
        std::filesystem::remove(partPath(session), ec);
    else
        std::filesystem::rename(partPath(session), bodyFolder_ + "/" + fileId, ec);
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

std::vector<std::string> FakeDrive::deletedIds() const
{
    std::lock_guard lock(mutex_);
    return deleted_;
}

long long FakeDrive::receivedBytes(const std::string& name) const
{
    std::lock_guard lock(mutex_);
    // Newest first, so a retry under the same name hides the earlier attempt. Bytes beyond a
    // fault's limit are not counted, and a multipart upload has no session and gives 0.
    for (auto it = sessions_.rbegin(); it != sessions_.rend(); ++it)
        if ((*it)->pending.name == name)
            return (*it)->received;
    return 0;
}

std::vector<std::string> FakeDrive::sessionSecrets() const
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& s : sessions_)
        out.push_back(s->secret);
    return out;
}

bool FakeDrive::authorised(const RecordedRequest& request, FakeResponse* refusal) const
{
    std::lock_guard lock(mutex_);
    // Checked before the token, so a scripted status also meets a client whose token is right.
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

// Folder searches and exact-name file listings, both inside one parent.
FakeResponse FakeDrive::search(const RecordedRequest& request)
{
    FakeResponse refusal;
    if (!authorised(request, &refusal))
        return refusal;
    // The name may hold escaped characters: in name='It\'s' the group runs on past the escaped
    // quote and captures It\'s, which the replace below turns into It's.
    static const std::regex query(R"(name='((?:[^'\\]|\\.)*)' and '([^']*)' in parents)");
    std::smatch m;
    const std::string q = request.param("q");
    if (!std::regex_search(q, m, query))
        return fakeDriveError(400, "bad query");
    const std::string name = std::regex_replace(m[1].str(), std::regex(R"(\\')"), "'");
    const std::string parent = m[2].str();
    std::lock_guard lock(mutex_);
    Json files = Json::array();
    if (q.find("mimeType='application/vnd.google-apps.folder'") != std::string::npos) {
        for (const Folder& f : folders_)
            if (f.name == name && f.parent == parent)
                files.push_back({{"id", f.id}, {"name", f.name}});
        return FakeResponse::json({{"files", files}});
    }
    // A file uploaded without parents has an empty parent and is found under "root". Folders need
    // no such case, as createFolder stores "root" itself.
    for (const Upload& u : uploads_)
        if (u.name == name && (u.parent == parent || (parent == "root" && u.parent.empty())))
            files.push_back({{"id", u.id}, {"name", u.name}, {"size", std::to_string(u.bytes)}});
    return FakeResponse::json({{"files", files}});
}

FakeResponse FakeDrive::createFolder(const RecordedRequest& request)
{
    FakeResponse refusal;
    if (!authorised(request, &refusal))
        return refusal;
    const Json body = request.json();
    std::lock_guard lock(mutex_);
    // Folders are not removed, so the count plus one is a fresh id: folder_1, then folder_2. Only
    // the first parent is used.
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
    // Both kinds of upload POST to the same path. This branch comes before the lock because
    // multipartUpload takes the mutex itself.
    if (request.param("uploadType") == "multipart")
        return multipartUpload(request);
    const Json meta = request.json();
    std::lock_guard lock(mutex_);
    auto session = std::make_shared<Session>();
    session->secret = "SESSION-SECRET-" + std::to_string(sessions_.size() + 1);
    session->pending.name = meta.value("name", "");
    session->pending.parent = meta.contains("parents") ? meta["parents"][0].get<std::string>() : "";
    session->pending.mime = request.header("X-Upload-Content-Type");
    // The leading zero turns an empty header into 0 instead of an exception, and leaves a number
    // as it is: "01234" reads as 1234.
    session->expected = std::stoll("0" + request.header("X-Upload-Content-Length"));
    EVP_DigestInit_ex(session->hash.get(), EVP_sha256(), nullptr);
    // If the file cannot be opened the pointer stays null and the upload goes on with hash and
    // count only.
    if (!bodyFolder_.empty())
        session->body.reset(std::fopen(partPath(*session).c_str(), "wb"));
    // The oldest fault that fits wins. The loop must end after the erase, which invalidates the
    // iterator.
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (it->fileName.empty() || it->fileName == session->pending.name) {
            session->fault = *it;
            faults_.erase(it);
            break;
        }
    }
    sessions_.push_back(session);
    FakeResponse ok = FakeResponse::text("", 200);
    ok.headers["Location"] = server_.baseUrl() + "/upload/drive/v3/files?uploadType=resumable&upload_id=" + session->secret;
    return ok;
}

// A small file in one request: the metadata part, then the content part.
FakeResponse FakeDrive::multipartUpload(const RecordedRequest& request)
{
    const std::string& body = request.body;
    // Finds the blank line that ends the first part's headers, the boundary after the metadata,
    // and the blank line of the second part; a failed search passes npos on to the final check.
    // The closing boundary is searched from the end, so content may itself hold a line starting
    // with two dashes. With dataStart at 200 and dataEnd at 304, the content is the 100 bytes from
    // 204.
    const size_t metaStart = body.find("\r\n\r\n");
    const size_t metaEnd = metaStart == std::string::npos ? metaStart : body.find("\r\n--", metaStart);
    const size_t dataStart = metaEnd == std::string::npos ? metaEnd : body.find("\r\n\r\n", metaEnd);
    const size_t dataEnd = body.rfind("\r\n--");
    if (dataStart == std::string::npos || dataEnd == std::string::npos || dataEnd < dataStart)
        return fakeDriveError(400, "bad multipart body");
    // With exceptions off, bad JSON gives a discarded value, which is not an object and so ends in
    // the 400 below.
    const Json meta = Json::parse(body.substr(metaStart + 4, metaEnd - metaStart - 4), nullptr, false);
    if (!meta.is_object())
        return fakeDriveError(400, "bad metadata");
    const std::string content = body.substr(dataStart + 4, dataEnd - dataStart - 4);
    std::lock_guard lock(mutex_);
    // A counter rather than the list's size, because deletes shorten the list and an id would come
    // round again. Resumable uploads draw from the same counter.
    Upload upload{"file_" + std::to_string(nextFile_++), meta.value("name", ""),
                  meta.contains("parents") ? meta["parents"][0].get<std::string>() : "", "text/plain", content.size(),
                  sha256Hex(content)};
    uploads_.push_back(upload);
    contents_[upload.id] = content;
    if (!bodyFolder_.empty())
        std::ofstream(bodyFolder_ + "/" + upload.id, std::ios::binary).write(content.data(), std::streamsize(content.size()));
    return FakeResponse::json({{"id", upload.id}});
}

// The body of a PUT, piece by piece: hashed, counted, and cut where a fault says so.
FakeBackend::BodyStream FakeDrive::streamInto(const RecordedRequest& head)
{
    std::shared_ptr<Session> session;
    {
        std::lock_guard lock(mutex_);
        for (const auto& s : sessions_)
            if (s->secret == head.param("upload_id"))
                session = s;
    }
    return [this, session](const char* data, size_t length) {
        // Lets the body of an unknown session run through, so that receive can answer it with 404.
        if (!session)
            return true;
        std::unique_lock lock(mutex_);
        const std::optional<Fault>& fault = session->fault;
        size_t take = length;
        const bool limited = fault && (fault->kind == Fault::Kind::DropAfterBytes || fault->kind == Fault::Kind::Stall
                                       || fault->kind == Fault::Kind::PauseAt);
        // With a limit of 100, 80 bytes received and a piece of 50, only 20 are taken and the
        // fault fires. A piece that ends exactly on the limit passes whole; the fault then fires
        // on the next non-empty piece, with nothing taken.
        if (limited && session->received + static_cast<long long>(take) > fault->bytes)
            take = static_cast<size_t>(std::max(0LL, fault->bytes - session->received));
        EVP_DigestUpdate(session->hash.get(), data, take);
        if (session->body)
            std::fwrite(data, 1, take, session->body.get());
        session->received += static_cast<long long>(take);
        if (!limited || take == length)
            return true;
        if (fault->kind == Fault::Kind::PauseAt) {
            paused_ = true;
            cv_.notify_all();
            // Waiting gives up the mutex, so the test can meanwhile read receivedBytes and call
            // release.
            cv_.wait(lock, [this] { return released_ || stopping_; });
            session->cut = true;
            return false;
        }
        // Waits on the condition rather than sleeping, so the destructor can end a long stall
        // early.
        if (fault->kind == Fault::Kind::Stall)
            cv_.wait_for(lock, std::chrono::milliseconds(fault->stallMs), [this] { return stopping_; });
        session->cut = true;
        return false;
    };
}

FakeResponse FakeDrive::receive(const RecordedRequest& request)
{
    // The session is known by its upload_id alone; this call does not look at the bearer token.
    std::lock_guard lock(mutex_);
    std::shared_ptr<Session> session;
    for (const auto& s : sessions_)
        if (s->secret == request.param("upload_id"))
            session = s;
    if (!session)
        return fakeDriveError(404, "no such session");
    const bool refused = session->cut || (session->fault && session->fault->kind == Fault::Kind::Status)
        || session->received != session->expected;
    // Removes the partial file before any of the three refusals below. The cut is tested first,
    // since a cut body is usually short as well and would otherwise get the 400.
    if (refused)
        keepStored(*session, {});
    if (session->cut)
        return fakeDriveDrop();
    if (session->fault && session->fault->kind == Fault::Kind::Status)
        return fakeDriveError(session->fault->status, "scripted failure");
    if (session->received != session->expected)
        return fakeDriveError(400, "incomplete body");
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    // Finishes the hash context, so this belongs after the refusals, when no more bytes are due.
    EVP_DigestFinal_ex(session->hash.get(), digest, &length);
    Upload upload = session->pending;
    upload.id = "file_" + std::to_string(nextFile_++);
    upload.bytes = static_cast<size_t>(session->received);
    upload.sha256 = fakeDriveHex(digest, length);
    uploads_.push_back(upload);
    keepStored(*session, upload.id);
    // The file is already listed and kept here, so the client sees a failure although the upload
    // took effect.
    if (session->fault && session->fault->kind == Fault::Kind::StoreThenDrop)
        return fakeDriveDrop();
    return FakeResponse::json(
        {{"id", upload.id}, {"name", upload.name}, {"webViewLink", "https://drive.example/file/d/" + upload.id + "/view"}});
}

// GET ?alt=media of a file's body (a Range answered as Drive does), DELETE of a file.
FakeResponse FakeDrive::fileById(const RecordedRequest& request)
{
    FakeResponse refusal;
    if (!authorised(request, &refusal))
        return refusal;
    const std::string id = request.path.substr(std::string("/drive/v3/files/").size());
    std::lock_guard lock(mutex_);
    auto it = std::find_if(uploads_.begin(), uploads_.end(), [&](const Upload& u) { return u.id == id; });
    if (it == uploads_.end())
        return fakeDriveError(404, "File not found: " + id);
    if (request.method == "DELETE") {
        deleted_.push_back(id);
        // Takes the file out of the list, memory and disk together, so later searches and
        // downloads miss it. A missing disk copy is no error.
        uploads_.erase(it);
        contents_.erase(id);
        if (!bodyFolder_.empty()) {
            std::error_code ec;
            std::filesystem::remove(bodyFolder_ + "/" + id, ec);
        }
        return FakeResponse::text("", 204);
    }
    auto body = contents_.find(id);
    // Streamed uploads are not in contents_, so their bytes come from the body folder. Without a
    // folder, the download of such a file has an empty body.
    if (body == contents_.end() && !bodyFolder_.empty()) {
        std::ifstream in(bodyFolder_ + "/" + id, std::ios::binary);
        return FakeResponse::byteRange(request, std::string(std::istreambuf_iterator<char>(in), {}));
    }
    return FakeResponse::byteRange(request, body == contents_.end() ? std::string() : body->second);
}

} // namespace testsupport
