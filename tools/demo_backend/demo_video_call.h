#pragma once
// The demo backend's video call: "videocall/start" for the newsroom's accounts
// (reporter, agency, administrator) and a call server on 127.0.0.1 (the JSON actions
// over TLS, the host poll and the push socket) with a certificate authority of its
// own, written into the data folder for the application to trust. The call server
// makes rooms only for app tokens this backend handed out with "videocall/start".
// Opening a guest link (GET "<base>/j/<invite>?k=<secret>") joins a loopback guest with
// a test picture and tone, whom the host admits as any other.
// Opening a phone link (the IP-camera page "cam.php" or the data desk's tunnel page "t/",
// "?s=…&k=…", with "&pin=" as the phone's user types it, "&hold" for a camera that gives
// no picture yet) joins a phone into that mailbox;
// "&leave=<peer>" sends it away again.
// The push socket needs the Qt event loop of the thread that started it.

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace testsupport {
class FakeBackend;
class FakeVideoCallServer;
struct RecordedRequest;
} // namespace testsupport

namespace demobackend {

class DemoVideoCall {
public:
    using RoleOf = std::function<std::optional<std::string>(const testsupport::RecordedRequest&)>;
    using Log = std::function<void(const std::string&)>;

    DemoVideoCall();
    ~DemoVideoCall();
    DemoVideoCall(const DemoVideoCall&) = delete;
    DemoVideoCall& operator=(const DemoVideoCall&) = delete;

    // Starts the call server and writes its authority to "<dataFolder>/call_ca.pem".
    bool start(const std::string& dataFolder, std::string* error);
    void stop();
    void install(testsupport::FakeBackend& backend, RoleOf roleOf, Log log);
    // The videotestsrc pattern the next link guests send ("ball" unless told).
    void setGuestPicture(const std::string& pattern);

    std::string caPem() const;
    std::string base() const; // https://127.0.0.1:<port>
    // The running server, for tests and the demo's guest side; null before start().
    testsupport::FakeVideoCallServer* server() const;

private:
    struct State;
    std::unique_ptr<State> d_;
};

} // namespace demobackend
