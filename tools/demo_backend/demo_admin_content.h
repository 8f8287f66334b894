#pragma once
// The demo backend's admin content: export logs (the application's own run summaries
// over seeds), the five pages, tutorial videos and useful apps of each edition (the
// users' side reads the same store), and the account deletion requests users make. A
// reseller reads and changes its own edition's rows only; the organisation's staff all.

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace testsupport {
class FakeBackend;
struct RecordedRequest;
}

namespace demobackend {

class DemoAdminContent {
public:
    // Who sent a request: id, name, email, edition and role of its signed-in user.
    struct Caller {
        long long id = 0;
        std::string name;
        std::string email;
        std::string editionKey;
        std::string role;
    };
    using CallerOf = std::function<std::optional<Caller>(const testsupport::RecordedRequest&)>;

    DemoAdminContent();
    ~DemoAdminContent();
    DemoAdminContent(const DemoAdminContent&) = delete;
    DemoAdminContent& operator=(const DemoAdminContent&) = delete;

    void install(testsupport::FakeBackend& backend, CallerOf callerOf);

private:
    struct State;
    std::unique_ptr<State> d_;
};

} // namespace demobackend
