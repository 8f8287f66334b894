#pragma once
// The demo backend's personal templates of the organisation's users, as the
// administrator's user templates screen reads them: pages per user, delete, the two
// redownloads (the one for all lists an error), shares with their lookup, and moving
// all templates to another user. Pictures and clips are the catalogue's media files.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {
class FakeBackend;
struct RecordedRequest;
}

namespace demobackend {

class DemoUserTemplates {
public:
    using RoleOf = std::function<std::string(const testsupport::RecordedRequest&)>;

    DemoUserTemplates();
    ~DemoUserTemplates();
    DemoUserTemplates(const DemoUserTemplates&) = delete;
    DemoUserTemplates& operator=(const DemoUserTemplates&) = delete;

    // `pictures` and `clips`: media paths served under /media/.
    void install(testsupport::FakeBackend& backend, RoleOf roleOf, std::vector<std::string> pictures,
                 std::vector<std::string> clips);

private:
    struct State;
    std::unique_ptr<State> d_;
};

} // namespace demobackend
