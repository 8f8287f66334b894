#pragma once
// A stand-in for the Google Drive API on 127.0.0.1 (over FakeBackend): folders found or
// made by name under a parent, the storage quota, and resumable uploads whose session
// address carries a secret "upload_id" in its query. Checks the bearer token of every
// API call. Thread-safe: the server answers on its own thread.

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
    };

    explicit FakeDrive(std::string token);
    bool start();
    std::string baseUrl() const { return server_.baseUrl(); }
    FakeBackend& server() { return server_; }

    // The quota: limit and usage (nothing: the key is left out).
    void setQuota(std::optional<long long> limit, std::optional<long long> usage);
    // Status of every answer that needs the token (401: the session expired).
    void setAuthStatus(int status);

    std::vector<Folder> folders() const;
    std::vector<Upload> uploads() const;
    // The "upload_id" values handed out in session addresses.
    std::vector<std::string> sessionSecrets() const;

private:
    bool authorised(const RecordedRequest& request, FakeResponse* refusal) const;
    FakeResponse search(const RecordedRequest& request);
    FakeResponse createFolder(const RecordedRequest& request);
    FakeResponse startSession(const RecordedRequest& request);
    FakeResponse receive(const RecordedRequest& request);

    std::string token_;
    FakeBackend server_;
    mutable std::mutex mutex_;
    std::optional<long long> limit_ = 15LL << 30;
    std::optional<long long> usage_ = 1LL << 30;
    int authStatus_ = 200;
    std::vector<Folder> folders_;
    std::vector<Upload> uploads_;
    struct Session {
        std::string secret;
        Upload pending;
    };
    std::vector<Session> sessions_;
};

} // namespace testsupport
