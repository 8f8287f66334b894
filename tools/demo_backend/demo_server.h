#pragma once
// A stand-in for the organisation's backend on 127.0.0.1, for trying the application
// and for tests that start it in-process: sign-in with one account per role, the
// session and device check, the edition configuration, the template catalogue with
// graphics clips and pictures, news and raw reports, and a Drive for uploads on a
// second port. Requests carrying a token it did not issue are refused with 401.
// Everything it writes (accounts, media, uploaded files) stays in its data folder.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "demo_accounts.h"

namespace testsupport {
class FakeVideoCallServer;
}

namespace demobackend {

// One file held by the Drive, as uploaded.
struct DemoStoredFile {
    std::string id;
    std::string name;
    std::string folder; // Drive folder id ("" for the root)
    long long bytes = 0;
    std::string sha256; // lower-case hex
    std::string path;   // where its bytes are in the data folder
};

class DemoServer {
public:
    DemoServer();
    ~DemoServer();
    DemoServer(const DemoServer&) = delete;
    DemoServer& operator=(const DemoServer&) = delete;

    // Makes the accounts and media in `dataFolder` (created when missing; media are
    // made with ffmpeg on the first start only), then listens on 127.0.0.1 at `port`
    // (0: a free one). Returns the port, or -1 with lastError() set.
    int start(const std::string& dataFolder, int port = 0);
    void stop();

    int port() const;
    std::string baseUrl() const;      // the application's backend address
    std::string driveBaseUrl() const; // its "drive_api_base" setting
    std::string lastError() const;
    std::string dataFolder() const;

    // Told (on a server thread) of each refused request and each call the server has
    // no answer for: method and path, never the query or headers. Set before start().
    void setLog(std::function<void(const std::string& line)> log);
    // Marks the demo agency and its reporters as blocked by the organisation, so their
    // sign-in shows the blocked-agency page.
    void setAgencyBlocked(bool blocked);
    // Every account signs in with "must_change_password" set until it changes its
    // password ("auth/password"), as an account an administrator made does.
    void setPasswordsToChange(bool toChange);
    // The RTMP address the YouTube and Facebook links hand out for a live (by default one
    // nothing listens on); run-demo gives its local listener. Set before requests arrive.
    void setLiveIngest(const std::string& url);
    // Whether the agency finds three news reports of the demo reporter, with their videos
    // on the Drive, from the first start on (what `make demo` shows). Set before start().
    void setSeedNewsReports(bool seed);
    // Whether cloud storage keys are sealed with a key file of the data folder (the
    // default); without it the storage settings refuse keys. Set before start().
    void setStorageKeysSealed(bool sealed);
    // The demo bucket's certificate authority (clients add it to their trust).
    std::string bucketCaPath() const;
    // Every certificate authority of the demo's TLS servers (the bucket and the video
    // call server), one PEM file for the application's extra trust.
    std::string trustBundlePath() const;
    // The video call server "videocall/start" points at, and the server itself (its
    // rooms, invites and guests) for tests and the demo's guest side.
    std::string videoCallBase() const;
    testsupport::FakeVideoCallServer* videoCallServer() const;
    // The test picture (a videotestsrc pattern) the link guests send; "ball" unless told.
    void setVideoCallGuestPicture(const std::string& pattern);
    // Where the bucket keeps an object, for tests that tamper with one.
    std::string bucketObjectPath(const std::string& key) const;

    std::vector<DemoAccount> accounts() const;
    DemoAccount account(const std::string& role) const;

    // Faults for the next upload session of a file of this name ("" any file):
    // the connection is dropped after `bytes` of its body arrived...
    void dropNextUploadAfter(const std::string& fileName, long long bytes);
    // ... or the upload holds at `bytes` until releasePausedUpload(), then is dropped.
    void pauseNextUploadAt(const std::string& fileName, long long bytes);
    bool waitUploadPaused(int timeoutMs);
    void releasePausedUpload();

    std::vector<DemoStoredFile> storedFiles() const;
    // How many files of this name the Drive holds.
    int storedCopies(const std::string& fileName) const;
    long long receivedBytes(const std::string& fileName) const;
    // News reports created, and raw reports created.
    int newsReportCount() const;
    int rawReportCount() const;
    // Requests refused for a token this server never issued (or none where one is needed).
    int refusedRequests() const;
    // The calls of the application's API received so far, in order, by path below the
    // API's root ("pages/list"), without the query.
    std::vector<std::string> apiCalls() const;

    // Media files made for the catalogue, relative to the data folder.
    std::vector<std::string> mediaFiles() const;
    std::vector<std::string> clipFiles() const;

private:
    struct State;
    std::unique_ptr<State> d_;
};

} // namespace demobackend
