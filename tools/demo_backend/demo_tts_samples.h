#pragma once
// The demo backend's cloud voice samples: the administrator's sample page lists,
// uploads and deletes them ("admin/tts_samples", "admin/tts_sample_upload",
// "admin/tts_sample_delete"); every signed-in user's voice page reads the same list
// with each sample's address ("tts_samples"). Uploaded files stay in the data folder.

#include <memory>
#include <string>

namespace testsupport {
class FakeBackend;
}

namespace demobackend {

class DemoTtsSamples {
public:
    DemoTtsSamples();
    ~DemoTtsSamples();
    DemoTtsSamples(const DemoTtsSamples&) = delete;
    DemoTtsSamples& operator=(const DemoTtsSamples&) = delete;

    // Sample addresses are absolute, on the address the request came to.
    void install(testsupport::FakeBackend& backend, const std::string& dataFolder);

private:
    struct State;
    std::unique_ptr<State> d_;
};

} // namespace demobackend
