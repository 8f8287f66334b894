#pragma once
// The demo backend's cloud storage and what lives on it: the storage settings (keys
// sealed on disk), the connection test (a real signed write, read and delete on the
// bucket), desktop releases uploaded to the bucket through one-time addresses and
// checked for size and SHA-256, the update offer of the newest active release of the
// caller's edition, mobile versions, and the copy of the catalogue's media to the
// bucket in batches. The bucket is a FakeBucket over HTTPS in the data folder.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {
class FakeBackend;
struct RecordedRequest;
}

namespace demobackend {

class DemoReleases {
public:
    // The edition key of the signed-in caller ("" for none).
    using EditionOf = std::function<std::optional<std::string>(const testsupport::RecordedRequest&)>;

    DemoReleases();
    ~DemoReleases();
    DemoReleases(const DemoReleases&) = delete;
    DemoReleases& operator=(const DemoReleases&) = delete;

    // `sealKeys` false: no key file, the settings answer encryption_ready false and
    // refuse to keep keys. `media` are files of the catalogue relative to `folder`.
    bool start(const std::string& folder, bool sealKeys, std::vector<std::string> media, std::string* error);
    void install(testsupport::FakeBackend& backend, EditionOf editionOf);
    void stop();

    std::string bucketCaPath() const;
    std::string bucketOrigin() const;
    // A stored object of the bucket, for tests that tamper with a download.
    std::string objectPath(const std::string& key) const;

private:
    struct State;
    std::unique_ptr<State> d_;
};

} // namespace demobackend
