#pragma once
// A stand-in for a cloud storage bucket over HTTPS on 127.0.0.1: objects at
// /<bucket>/<key>, uploads signed by our own one-time addresses, bodies streamed to
// disk and hashed as they arrive, Range reads, and scripted faults. At start it makes
// a certificate authority and a server certificate for 127.0.0.1 and localhost in its
// folder ("ca.pem" for the clients; the keys readable by the owner only).

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class SSLServer;
}

namespace testsupport {

class FakeBucket {
public:
    struct Put {
        std::string path;
        std::string query;
        std::map<std::string, std::string> headers; // names in lower case
        int status = 0;
        std::uint64_t bytes = 0; // body bytes read from the client
    };
    // Applies to the next signed PUT only.
    struct Fault {
        int status = 0;                 // answer with it after reading the body
        std::int64_t dropAfter = -1;    // close the connection after this many bytes
        std::int64_t stallAfter = -1;   // stop reading after this many bytes...
        int stallMs = 0;                // ...for this long (or until stop)
    };

    FakeBucket(std::string folder, std::string bucket, std::string secret);
    ~FakeBucket();
    FakeBucket(const FakeBucket&) = delete;
    FakeBucket& operator=(const FakeBucket&) = delete;

    bool start();
    void stop();
    int port() const { return port_; }
    std::string origin() const; // "https://127.0.0.1:<port>"
    std::string caPath() const;
    const std::string& bucket() const { return bucket_; }

    // The HMAC-SHA256 (hex) of "<method>\n<path>\n<expires>" under the bucket secret.
    static std::string signature(const std::string& secret, const std::string& method, const std::string& path,
                                 std::int64_t expires);
    // A one-time address for `method` on `key`, valid for `seconds`.
    std::string signedUrl(const std::string& method, const std::string& key, int seconds = 600) const;
    std::string objectUrl(const std::string& key) const;

    void failNext(const Fault& fault);
    // False: bodies are hashed and counted but not written (benchmarks of big uploads).
    void setKeepBodies(bool keep) { keepBodies_ = keep; }
    std::vector<Put> puts() const;
    std::uint64_t bytesReceived() const;
    bool hasObject(const std::string& key) const;
    std::optional<std::string> objectSha256(const std::string& key) const;
    std::optional<std::uint64_t> objectSize(const std::string& key) const;
    // The digest of the last whole body received for `key` (kept or not).
    std::optional<std::string> receivedSha256(const std::string& key) const;
    std::string objectPath(const std::string& key) const;
    // Overwrites part of a stored object (a tampered download).
    bool tamper(const std::string& key, std::uint64_t offset, char byte);
    bool removeObject(const std::string& key);

private:
    std::optional<std::string> keyOf(const std::string& path) const;
    bool signedFor(const std::string& method, const std::string& path, const std::string& expires,
                   const std::string& sig) const;

    std::string folder_;
    std::string bucket_;
    std::string secret_;
    std::unique_ptr<httplib::SSLServer> http_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    std::optional<Fault> fault_;
    std::vector<Put> puts_;
    std::uint64_t received_ = 0;
    std::map<std::string, std::string> digests_;
    bool keepBodies_ = true;
};

} // namespace testsupport
