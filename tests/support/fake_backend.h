#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace httplib {
class Server;
}

namespace testsupport {

// One part of a multipart request.
struct RecordedPart {
    std::string name;
    std::string filename;
    std::string contentType;
    std::string content;
};

// Everything the fake backend saw of one request.
struct RecordedRequest {
    std::string method;
    std::string path;                                 // without the query
    std::string target;                               // path and query exactly as sent
    std::multimap<std::string, std::string> params;   // query and form parameters
    std::multimap<std::string, std::string> headers;  // names in lower case
    std::string body;
    std::vector<RecordedPart> parts;                  // multipart parts in the order sent

    // First value of a header (any case of the name), or empty.
    std::string header(const std::string& name) const;
    bool hasHeader(const std::string& name) const;
    std::string param(const std::string& name) const;
    // The body as JSON (null when it is not JSON).
    nlohmann::ordered_json json() const;
};

// The answer to one request.
struct FakeResponse {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::map<std::string, std::string> headers;
    int delayMs = 0; // answer late, for time-out tests

    // Byte routes: the body is sent in pieces of `chunkBytes` (0: all at once) with
    // `chunkPauseMs` between them. `announcedLength` (>= 0) replaces the Content-Length
    // sent; a body shorter than it ends with the connection closed. `stallAfterBytes`
    // (>= 0) stops sending after that many bytes for `stallMs`, then closes.
    size_t chunkBytes = 0;
    int chunkPauseMs = 0;
    long long announcedLength = -1;
    long long stallAfterBytes = -1;
    int stallMs = 0;
    bool unannounced = false; // chunked transfer encoding, no Content-Length
    // The body already is what the request's Range asked for (see byteRange): the
    // library must not cut it again by the raw header.
    bool rangeAnswered = false;
    // Runs on the server's thread once the request is recorded, before the answer goes
    // (after `delayMs`): a test holds a late answer there until it lets it go.
    std::function<void()> beforeAnswer;

    bool streamed() const { return chunkBytes > 0 || announcedLength >= 0 || stallAfterBytes >= 0 || unannounced; }

    static FakeResponse json(const nlohmann::ordered_json& body, int status = 200);
    static FakeResponse text(std::string body, int status = 200,
                             std::string contentType = "text/plain");
    static FakeResponse bytes(std::string body, std::string contentType = "application/octet-stream");
    // Stored bytes answered as storage answers a GET: without a Range header the whole
    // body (200); one "bytes=" range as 206 with its Content-Range, a range that runs past
    // the end cut at the last byte, one that starts past it (or a suffix of 0) 416 with
    // "bytes */<size>". Several ranges, another unit or a malformed range get the whole
    // body, as a server may answer them. Every answer says Accept-Ranges: bytes.
    static FakeResponse byteRange(const RecordedRequest& request, std::string body,
                                  std::string contentType = "application/octet-stream");
};

// A real HTTP server on 127.0.0.1 with a free port, answering from per-test tables
// and recording every request. Routes match the method and the exact path, or a
// path prefix when the route ends in '*'. Unmatched requests get 404 with
// {"status": false, "message": "no route for <METHOD> <path>"}.
class FakeBackend {
public:
    using Handler = std::function<FakeResponse(const RecordedRequest&)>;
    // Receives a request body piece by piece as it arrives, instead of it being kept
    // in RecordedRequest::body; answers false to stop reading (the connection is then
    // dropped once the route's answer is sent).
    using BodyStream = std::function<bool(const char* data, size_t length)>;
    using BodyStreamFactory = std::function<BodyStream(const RecordedRequest& head)>;

    FakeBackend();
    ~FakeBackend();
    FakeBackend(const FakeBackend&) = delete;
    FakeBackend& operator=(const FakeBackend&) = delete;

    // Starts listening on a free port (or on `port` when it is above 0); false when
    // the port could not be bound.
    bool start(int port = 0);
    void stop();
    int port() const { return port_; }
    std::string baseUrl() const; // "http://127.0.0.1:<port>"

    void on(const std::string& method, const std::string& path, FakeResponse response);
    // Answers in turn; the last answer repeats.
    void onSequence(const std::string& method, const std::string& path,
                    std::vector<FakeResponse> responses);
    void onHandler(const std::string& method, const std::string& path, Handler handler);
    void clearRoutes();
    // Bodies of `method` requests whose path starts with `pathPrefix` go to a stream
    // made per request; the route's handler runs after the body ended or was cut.
    void onBodyStream(const std::string& method, const std::string& pathPrefix, BodyStreamFactory factory);
    // A check every request passes before any route sees it (or its body is streamed):
    // an answer refuses the request with that answer. Used to refuse unknown tokens.
    using Gate = std::function<std::optional<FakeResponse>(const RecordedRequest& head)>;
    void setGate(Gate gate);

    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requestsTo(const std::string& path) const;
    size_t requestCount() const;
    void clearRequests();
    // Waits until at least n requests were recorded; false on time-out.
    bool waitForRequests(size_t n, int timeoutMs = 5000) const;
    // Requests whose answer is still being sent, now and at most since the last reset.
    int inFlight() const { return inFlight_.load(); }
    int maxInFlight() const { return maxInFlight_.load(); }
    void resetMaxInFlight() { maxInFlight_.store(inFlight_.load()); }

private:
    struct Route {
        std::string method;
        std::string path;
        Handler handler;
    };
    FakeResponse dispatch(const RecordedRequest& request);

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = -1;
    mutable std::mutex mutex_;
    mutable std::condition_variable cv_;
    std::vector<Route> routes_;
    struct StreamRoute {
        std::string method;
        std::string prefix;
        BodyStreamFactory factory;
    };
    std::vector<StreamRoute> streamRoutes_;
    Gate gate_;
    std::optional<FakeResponse> refusal(const RecordedRequest& head) const;
    BodyStreamFactory streamFor(const std::string& method, const std::string& path) const;
    std::vector<RecordedRequest> requests_;
    std::atomic<int> inFlight_{0};
    std::atomic<int> maxInFlight_{0};
};

} // namespace testsupport
