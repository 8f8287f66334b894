#pragma once
// The TURN credential service of the video-call server's TLS listener
// ("/v1/turn/keys/<id>/credentials/generate-ice-servers"): every request recorded with
// its key id, bearer and body. A request whose bearer is not the expected one gets 401;
// otherwise the scripted status and body, after an optional hold until `release`.
// `credentialFor` mints as a relay's REST secret expects: a time-limited user
// ("<expiry>:<name>") with its HMAC-SHA1 credential. Thread-safe: the server's request
// threads answer through `answer`.

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

class TurnDesk {
public:
    struct Asked {
        std::string keyId;
        std::string authorization;
        std::string body;
    };
    struct Reply {
        int status = 200;
        std::string body;
    };

    ~TurnDesk() { release(); }

    // Requests without "Bearer <token>" get 401 (empty: any bearer passes).
    void expectBearer(std::string token);
    // What the next requests get.
    void script(int status, std::string body);
    // The next requests are answered only at `release` (a service that takes the
    // request and never answers, while the test wants it so).
    void hold(bool on);
    void release();

    std::vector<Asked> asked();
    std::size_t askedCount();

    // One request: the key id from the path, the Authorization header and the body.
    Reply answer(const std::string& keyId, const std::string& authorization, const std::string& body);

    // A user valid for six hours and the credential a relay with `secret` expects for it
    // (base64 of HMAC-SHA1).
    struct Minted {
        std::string username;
        std::string credential;
    };
    static Minted mint(const std::string& secret, const std::string& name = "studio");
    static std::string credentialFor(const std::string& secret, const std::string& user);

private:

    std::mutex mutex_;
    std::condition_variable cv_;
    std::string bearer_;
    Reply reply_{200, "{}"};
    bool hold_ = false;
    bool releasing_ = false;
    std::vector<Asked> asked_;
};

} // namespace testsupport
