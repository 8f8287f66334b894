#pragma once
// A stand-in for the Google Drive API on 127.0.0.1 (over FakeBackend): folders found or
// made by name under a parent, the storage quota, files listed by exact name in their
// folder, deleted and downloaded, and resumable uploads whose session address carries a
// secret "upload_id" in its query. An upload's body is hashed (SHA-256) as it streams in,
// never kept whole; the file exists only once its whole announced length arrived.
// Scripted faults hit the next upload of a named file. Checks the bearer token of every
// API call. Small files also come in one multipart request. Thread-safe: the server answers on its own threads.

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "support/fake_backend.h"

namespace testsupport {

class FakeDrive {
public:
    struct Folder {
        std::string id;
        std::string name;
        std::string parent;
    };
    struct Upload {
        std::string id;
        std::string name;
        std::string parent; // empty: the Drive root
        std::string mime;
        size_t bytes = 0;
        std::string sha256; // lower-case hex of the body
    };
    // One scripted fault, used once by the next upload of `fileName` (any file when empty).
    struct Fault {
        enum class Kind {
            DropAfterBytes, // stop reading after `bytes` and close the connection
            Stall,          // after `bytes`, send nothing for `stallMs`, then close
            Status,         // read the whole body, store nothing, answer `status`
            StoreThenDrop,  // store the file, then close without an answer
            PauseAt,        // hold the upload at `bytes` until release(), then drop it (kill tests)
        };
        Kind kind = Kind::DropAfterBytes;
        std::string fileName;
        long long bytes = 0;
        int status = 500;
        int stallMs = 0;
    };

    explicit FakeDrive(std::string token);
    ~FakeDrive();
    bool start();
    std::string baseUrl() const { return server_.baseUrl(); }
    FakeBackend& server() { return server_; }

    // The quota: limit and usage (nothing: the key is left out).
    void setQuota(std::optional<long long> limit, std::optional<long long> usage);
    // Status of every answer that needs the token (401: the session expired).
    void setAuthStatus(int status);
    void addFault(Fault fault);
    // Waits until an upload holds at a PauseAt fault; lets it go on.
    bool waitPaused(int timeoutMs);
    void release();
    // Keeps every stored file's bytes in `folder` (named by file id; a session's bytes
    // go to "<folder>/<file id>.part" meanwhile), so they survive beyond the hash.
    // Without it only the hash and size of an upload are kept.
    void keepBodiesIn(std::string folder);
    // Where the bytes of a stored file are (empty without a folder or for an unknown id).
    std::string storedPath(const std::string& fileId) const;

    // A file that exists on Drive already, served by GET ?alt=media.
    void addFile(const std::string& id, const std::string& name, const std::string& parent, const std::string& content);

    std::vector<Folder> folders() const;
    std::vector<Upload> uploads() const;
    std::vector<std::string> deletedIds() const;
    // Bytes received so far by the newest upload session of `name`.
    long long receivedBytes(const std::string& name) const;
    // The "upload_id" values handed out in session addresses.
    std::vector<std::string> sessionSecrets() const;

    static std::string sha256Hex(const std::string& bytes);

private:
    struct Session;
    bool authorised(const RecordedRequest& request, FakeResponse* refusal) const;
    FakeResponse search(const RecordedRequest& request);
    FakeResponse createFolder(const RecordedRequest& request);
    FakeResponse startSession(const RecordedRequest& request);
    FakeResponse multipartUpload(const RecordedRequest& request);
    FakeBackend::BodyStream streamInto(const RecordedRequest& head);
    FakeResponse receive(const RecordedRequest& request);
    FakeResponse fileById(const RecordedRequest& request);

    std::string token_;
    FakeBackend server_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool stopping_ = false;
    bool paused_ = false;
    bool released_ = false;
    std::optional<long long> limit_ = 15LL << 30;
    std::optional<long long> usage_ = 1LL << 30;
    int authStatus_ = 200;
    std::vector<Folder> folders_;
    std::vector<Upload> uploads_;
    std::vector<std::string> deleted_;
    std::map<std::string, std::string> contents_; // file id -> body, for downloads
    std::vector<Fault> faults_;
    std::vector<std::shared_ptr<Session>> sessions_;
    int nextFile_ = 1;
    std::string bodyFolder_;
    std::string partPath(const Session& session) const;
    void keepStored(Session& session, const std::string& fileId);
};

} // namespace testsupport
