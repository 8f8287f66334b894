#pragma once
// The HTTP layer that the phone-facing servers share: cpp-httplib on its own threads,
// a port scan that never shares a port, the checks every request passes before a PIN
// or a body is looked at, and the hand-off of app-state work to the UI thread.

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class QObject;

namespace httplib {
class Server;
class ContentReader;
struct Request;
struct Response;
} // namespace httplib

// Hands app-state work from request threads to the UI thread. Request handlers hold it
// in shared ownership, so it outlives the server object while workers finish.
class PhoneUiHop : public std::enable_shared_from_this<PhoneUiHop> {
public:
    explicit PhoneUiHop(QObject* ui) : _ui(ui) {}

    // Runs `work` on the UI thread and waits until it calls its `done`, the deadline
    // passes or the server stops. False when it did not finish: the request answers 503.
    // Whatever `work` hands back must travel in shared state it captured by value.
    using Done = std::function<void()>;
    bool run(std::function<void(Done)> work, std::chrono::milliseconds deadline = std::chrono::seconds(5));
    bool runSync(std::function<void()> work, std::chrono::milliseconds deadline = std::chrono::seconds(5));

    // From now on no work is posted and every wait ends at once. Called on the UI thread
    // before the UI object goes away.
    void stop();
    bool stopping() const { return _stopping.load(); }

private:
    std::atomic<bool> _stopping{false};
    std::mutex _mutex;
    std::condition_variable _wake;
    QObject* _ui;
};

class PhoneHttpServer {
public:
    // `ui` is the object whose thread runs the hand-offs (the UI thread); `bodyGrace` is
    // how long a body may take before it must keep up with kMinBodyRate.
    explicit PhoneHttpServer(QObject* ui, std::chrono::milliseconds bodyGrace = kBodyGrace);
    // Stops; hand-offs in flight answer 503 at once.
    ~PhoneHttpServer();

    PhoneHttpServer(const PhoneHttpServer&) = delete;
    PhoneHttpServer& operator=(const PhoneHttpServer&) = delete;

    // Runs first on every request, once its head is in and before any body is read; true
    // when it answered the request itself.
    using Gate = std::function<bool(const httplib::Request&, httplib::Response&)>;
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
    using BodyHandler = std::function<void(const httplib::Request&, httplib::Response&, const httplib::ContentReader&)>;
    void setGate(Gate gate);
    // Routes, added before `bind`. `maxBody` is the most a route reads; 0: it reads no
    // body, and a body sent anyway is left unread and its connection closed. A request no
    // route takes is answered 404, a body declared larger than its route reads 413, both
    // before the body is read, and their connection closes.
    void get(const std::string& pattern, Handler handler);
    void post(const std::string& pattern, size_t maxBody, BodyHandler handler);
    // A route that answers every method alike (GET, HEAD, POST, PUT, PATCH, DELETE,
    // OPTIONS) and reads no body.
    void any(const std::string& pattern, Handler handler);
    httplib::Server& http() { return *_http; }

    // Binds the first free port of first..last on `host`; the port, or -1 with the last
    // errno in `error`.
    int bind(const QString& host, int first, int last, int* error = nullptr);
    // Whether a failed bind's errno says that no socket could be made at all (no
    // descriptors or buffers left, no IPv4), rather than that a port was taken or refused.
    static bool noSocketToBeHad(int errnoValue);
    // Serves on a thread of its own after a successful bind. `ended` runs on the UI
    // thread when the listener ends by itself (not through `stop`).
    void serve(std::function<void()> ended = {});
    // Closes the listener and refuses every hand-off and body read from now on; the
    // listening thread is joined on a helper thread (it waits for its workers, which may
    // wait for the UI thread), which then frees the library's server.
    void stop();
    bool stopping() const { return _hop->stopping(); }
    bool listening() const { return _serving; }
    std::chrono::milliseconds bodyGrace() const { return _bodyGrace; }
    const std::shared_ptr<PhoneUiHop>& hop() const { return _hop; }

    // 0 when a request may go on, else the status to answer without a body (403).
    static int refusal(const httplib::Request& req);
    // An IPv4 literal or "localhost", with an optional port; empty passes (HTTP/1.0).
    static bool hostAllowed(const std::string& host);

    // Called by a route once the request's PIN passed, on the request's thread: its
    // connection moves to the room kept for signed-in phones (at most
    // kConnectionsPerAddress per `device`, the PIN gate's device: an address, or a
    // tunnel's peer), which connections without a PIN never take.
    static void noteSignedIn(const QString& device);

    // Every connection gets a thread of its own only while it is open, so idle sockets
    // never queue a phone behind them. Connections not signed in hold at most this many
    // per source address (127.0.0.1 more: every tunnel phone arrives from there) and
    // kMaxConnections - kSignedInRoom in all; a new one over either closes the oldest
    // of them that still waits for a request head or for the rest of a body, or is
    // closed at once when none does.
    static constexpr int kConnectionsPerAddress = 16;
    static constexpr int kConnectionsPerLoopback = 64;
    static constexpr int kMaxConnections = 512;
    static constexpr int kSignedInRoom = 128;
    // The first request's head must be complete this long after the connection opened;
    // on a kept-alive connection the next head must begin within kKeepAlive and be
    // complete kHeadDeadline after that.
    static constexpr std::chrono::milliseconds kHeadDeadline{3000};
    static constexpr std::chrono::milliseconds kKeepAlive{2000};
    // A body must keep up with kMinBodyRate bytes a second once its grace (kBodyGrace
    // unless the constructor was given another) has passed since its head was in; until it is whole its connection can be closed for a newer
    // one like one that waits for a head.
    static constexpr std::chrono::milliseconds kBodyGrace{5000};
    static constexpr long long kMinBodyRate = 8 * 1024;

private:
    std::chrono::milliseconds _bodyGrace;
    std::shared_ptr<PhoneUiHop> _hop;
    std::shared_ptr<httplib::Server> _http;
    std::thread _listen;
    bool _serving = false;
};
