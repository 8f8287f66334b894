#include "app/services/phone_http_server.h"

#include <cerrno>

#include <httplib.h>

#include <QHostAddress>
#include <QMetaObject>
#include <QObject>


#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <list>
#include <limits>
#include <map>
#include <optional>
#include <regex>
#include <string_view>

namespace {

using Clock = std::chrono::steady_clock;

// One thread per open connection instead of a fixed pool: a pool lets a few dozen
// sockets that never send a head hold every worker while a phone waits in the queue.
// `shutdown` (the library calls it when the listener ends) waits for all of them.
class ConnectionThreads : public httplib::TaskQueue {
public:
    void enqueue(std::function<void()> fn) override
    {
        {
            std::lock_guard lock(_mutex);
            ++_running;
        }
        try {
            std::thread([this, fn] {
                fn();
                finished();
            }).detach();
        } catch (const std::system_error&) {
            // No thread to be had: serve it here rather than leak the socket.
            fn();
            finished();
        }
    }

    void shutdown() override
    {
        std::unique_lock lock(_mutex);
        _idle.wait(lock, [this] { return _running == 0; });
    }

private:
    void finished()
    {
        // Notified under the lock: `shutdown` may free this queue the moment it wakes.
        std::lock_guard lock(_mutex);
        --_running;
        _idle.notify_all();
    }

    std::mutex _mutex;
    std::condition_variable _idle;
    int _running = 0;
};

std::pair<std::string, int> socketAddress(int sock, bool peer)
{
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    const int rc = peer ? ::getpeername(sock, reinterpret_cast<sockaddr*>(&addr), &len)
                        : ::getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &len);
    if (rc != 0)
        return {};
    char text[INET6_ADDRSTRLEN] = {};
    int port = 0;
    if (addr.ss_family == AF_INET) {
        const auto* in = reinterpret_cast<sockaddr_in*>(&addr);
        ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
        port = ntohs(in->sin_port);
    } else if (addr.ss_family == AF_INET6) {
        const auto* in = reinterpret_cast<sockaddr_in6*>(&addr);
        ::inet_ntop(AF_INET6, &in->sin6_addr, text, sizeof text);
        port = ntohs(in->sin6_port);
    }
    return {text, port};
}

bool waitSocket(int sock, short events, std::chrono::milliseconds timeout)
{
    pollfd p{sock, events, 0};
    int rc;
    do
        rc = ::poll(&p, 1, int(timeout.count()));
    while (rc < 0 && errno == EINTR);
    return rc > 0 && (p.revents & (events | POLLHUP | POLLERR));
}

// Waits like `waitSocket`, looking at `stopped` between slices: a stopped server lets go
// of a body that stalls at once instead of after the whole read timeout.
template<typename Stopped>
bool waitSocketUntilStopped(int sock, short events, std::chrono::milliseconds timeout, const Stopped& stopped)
{
    constexpr std::chrono::milliseconds kSlice{100};
    const Clock::time_point until = Clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        if (waitSocket(sock, events, std::clamp(left, std::chrono::milliseconds(0), kSlice)))
            return true;
        if (stopped() || Clock::now() >= until)
            return false;
    }
}

// The library's request reader over one accepted socket: buffered reads and writes
// that each wait at most the server's timeouts; a read ends early when the server stops.
// While a declared body is being read it must keep up with the minimum rate, so a body
// sent a byte at a time cannot hold its connection for long.
class PhoneSocketStream : public httplib::Stream {
public:
    PhoneSocketStream(int sock, std::chrono::milliseconds readTimeout, std::chrono::milliseconds writeTimeout,
                      std::chrono::milliseconds bodyGrace, std::function<bool()> stopped)
        : _sock(sock)
        , _readTimeout(readTimeout)
        , _writeTimeout(writeTimeout)
        , _bodyGrace(bodyGrace)
        , _stopped(std::move(stopped))
    {
    }

    // From here on the request's body is read: `length` bytes, or up to the end of a
    // chunked body when absent. `whole` runs once the last declared byte was read.
    void expectBody(std::optional<unsigned long long> length, std::function<void()> whole)
    {
        _bodyFrom = _consumed;
        _bodyLength = length;
        _bodyStart = Clock::now();
        _bodyOpen = true;
        _whole = std::move(whole);
        noteConsumed();
    }
    // A body was announced and not wholly read: what follows it is no request head.
    bool bodyLeftUnread() const { return _bodyOpen; }

    bool is_readable() const override
    {
        const std::chrono::milliseconds wait = readWait();
        return wait.count() > 0 && waitSocketUntilStopped(_sock, POLLIN, wait, _stopped);
    }
    bool is_writable() const override { return waitSocket(_sock, POLLOUT, _writeTimeout); }

    ssize_t read(char* ptr, size_t size) override
    {
        if (_at == _filled) {
            if (!is_readable())
                return -1;
            ssize_t n;
            do
                n = ::recv(_sock, _buffer.data(), _buffer.size(), 0);
            while (n < 0 && errno == EINTR);
            if (n <= 0)
                return n;
            _at = 0;
            _filled = size_t(n);
        }
        const size_t take = std::min(size, _filled - _at);
        std::memcpy(ptr, _buffer.data() + _at, take);
        _at += take;
        _consumed += take;
        noteConsumed();
        return ssize_t(take);
    }

    ssize_t write(const char* ptr, size_t size) override
    {
        if (!is_writable())
            return -1;
        ssize_t n;
        do
            n = ::send(_sock, ptr, size, MSG_NOSIGNAL);
        while (n < 0 && errno == EINTR);
        return n;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override
    {
        std::tie(ip, port) = socketAddress(_sock, true);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override
    {
        std::tie(ip, port) = socketAddress(_sock, false);
    }
    socket_t socket() const override { return _sock; }

private:
    // How long the next read may wait: the read timeout, and inside a body no longer
    // than the minimum rate allows for what has arrived so far.
    std::chrono::milliseconds readWait() const
    {
        if (!_bodyOpen)
            return _readTimeout;
        const unsigned long long received = _consumed - _bodyFrom;
        const Clock::time_point due = _bodyStart + _bodyGrace
            + std::chrono::milliseconds(received * 1000 / PhoneHttpServer::kMinBodyRate);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now());
        return std::min(left, _readTimeout);
    }

    void noteConsumed()
    {
        if (_bodyOpen && _bodyLength && _consumed - _bodyFrom >= *_bodyLength) {
            _bodyOpen = false;
            if (_whole)
                _whole();
        }
    }

    int _sock;
    std::chrono::milliseconds _readTimeout;
    std::chrono::milliseconds _writeTimeout;
    std::chrono::milliseconds _bodyGrace;
    std::function<bool()> _stopped;
    std::array<char, 4096> _buffer{};
    size_t _at = 0;
    size_t _filled = 0;
    unsigned long long _consumed = 0;
    unsigned long long _bodyFrom = 0;
    std::optional<unsigned long long> _bodyLength;
    Clock::time_point _bodyStart;
    bool _bodyOpen = false;
    std::function<void()> _whole;
};

// What a request's head declares of its body: none (0), a length, or chunked (absent).
// A length that is no number counts as more than any route reads.
std::optional<unsigned long long> declaredBody(const httplib::Request& req)
{
    if (req.has_header("Transfer-Encoding") && req.get_header_value("Transfer-Encoding") != "identity")
        return std::nullopt;
    if (!req.has_header("Content-Length"))
        return 0ull;
    const std::string text = req.get_header_value("Content-Length");
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != text.npos)
        return std::numeric_limits<unsigned long long>::max();
    return std::stoull(text);
}

enum class Head { Complete, Idle, Gone };

// Waits, without reading, until the socket holds a whole request head (or more than
// the library takes, which it then refuses), the peer hung up, `stopped` turned true or
// the deadlines passed: `firstByte` for anything to arrive, `complete` for the rest.
template<typename Stopped>
Head awaitHead(int sock, Clock::time_point firstByte, Clock::time_point complete, const Stopped& stopped)
{
    std::array<char, 32768> peek;
    for (;;) {
        const ssize_t n = ::recv(sock, peek.data(), peek.size(), MSG_PEEK | MSG_DONTWAIT);
        if (n == 0)
            return Head::Gone;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return Head::Gone;
        if (n > 0) {
            const std::string_view seen(peek.data(), size_t(n));
            if (seen.find("\r\n\r\n") != seen.npos || seen.find("\n\n") != seen.npos || size_t(n) == peek.size())
                return Head::Complete;
        }
        const Clock::time_point now = Clock::now();
        const Clock::time_point until = n > 0 ? complete : std::min(firstByte, complete);
        if (now >= until || stopped())
            return Head::Idle;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now);
        if (n > 0)
            // Part of a head is in: the socket stays readable, so look again shortly.
            std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(20)));
        else
            waitSocket(sock, POLLIN, std::min(left + std::chrono::milliseconds(1), std::chrono::milliseconds(200)));
    }
}

// The library's server with its connection loop replaced: connections are counted per
// source address, a request reaches the library's reader only once its whole head
// arrived within the deadline, and connections whose PIN passed keep a room of their
// own that sockets without one never take.
class PhoneHttpd : public httplib::Server {
public:
    explicit PhoneHttpd(std::chrono::milliseconds bodyGrace)
        : _bodyGrace(bodyGrace)
    {
        new_task_queue = [] { return new ConnectionThreads; };
        set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
            return beforeBody(req, res) ? HandlerResponse::Handled : HandlerResponse::Unhandled;
        });
    }

    void setGate(PhoneHttpServer::Gate gate) { _gate = std::move(gate); }
    void addGet(const std::string& pattern, PhoneHttpServer::Handler handler)
    {
        _routes.push_back(Route{true, std::regex(pattern), 0});
        Get(pattern, std::move(handler));
    }
    void addPost(const std::string& pattern, size_t maxBody, PhoneHttpServer::BodyHandler handler)
    {
        _routes.push_back(Route{false, std::regex(pattern), maxBody});
        Post(pattern, std::move(handler));
    }
    // One answer for every method; a body sent with any of them is left unread.
    void addAny(const std::string& pattern, PhoneHttpServer::Handler handler)
    {
        _routes.push_back(Route{true, std::regex(pattern), 0, true});
        Get(pattern, handler);
        auto bodiless = [handler](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader&) {
            handler(req, res);
        };
        Post(pattern, bodiless);
        Put(pattern, bodiless);
        Patch(pattern, bodiless);
        Delete(pattern, bodiless);
        Options(pattern, handler);
    }

    // The library listens with a backlog of 5: a burst of connects then has the
    // kernel drop SYNs, and a phone's connect waits a second or more for its retry.
    void widenBacklog() { ::listen(svr_sock_, SOMAXCONN); }

    // Moves the calling thread's connection into the signed-in room (see the header).
    static void noteSignedIn(const std::string& device)
    {
        if (tServing)
            tServing->server->moveToSignedIn(tServing->at, device);
    }

private:
    struct Connection {
        int sock;
        std::string from;
        std::string device; // who signed in on it (the address, or the tunnel's peer)
        bool idle = true;   // waiting for a request head, or for a body to arrive whole
        bool signedIn = false;
        bool evicted = false;
    };
    using Connections = std::list<Connection>;
    struct Serving {
        PhoneHttpd* server;
        Connections::iterator at;
        PhoneSocketStream* stream = nullptr;
    };
    struct Route {
        bool get; // GET and HEAD, which read no body; else POST
        std::regex path;
        size_t maxBody;
        bool anyMethod = false; // also POST, PUT, PATCH, DELETE and OPTIONS, reading no body
    };
    // The connection a request thread serves: each connection has a thread of its own.
    static thread_local Serving* tServing;

    bool process_and_close_socket(socket_t sock) override
    {
        const std::string from = socketAddress(sock, true).first;
        bool ok = false;
        if (const std::optional<Connections::iterator> at = admit(sock, from)) {
            Serving serving{this, *at};
            tServing = &serving;
            ok = serveRequests(sock, *at);
            tServing = nullptr;
            release(*at);
        }
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
        return ok;
    }

    bool serveRequests(int sock, Connections::iterator at)
    {
        using std::chrono::milliseconds;
        const auto stopped = [this] { return svr_sock_ == INVALID_SOCKET; };
        const milliseconds readTimeout(read_timeout_sec_ * 1000 + read_timeout_usec_ / 1000);
        const milliseconds writeTimeout(write_timeout_sec_ * 1000 + write_timeout_usec_ / 1000);
        bool ok = false;
        Clock::time_point firstByte = Clock::now() + PhoneHttpServer::kHeadDeadline;
        Clock::time_point complete = firstByte;
        for (size_t left = keep_alive_max_count_; left > 0 && !stopped(); --left) {
            if (awaitHead(sock, firstByte, complete, stopped) != Head::Complete || !markIdle(at, false))
                break;
            PhoneSocketStream stream(sock, readTimeout, writeTimeout, _bodyGrace, stopped);
            tServing->stream = &stream;
            bool closed = false;
            ok = process_request(stream, left == 1, closed, nullptr);
            tServing->stream = nullptr;
            if (!ok || closed || stream.bodyLeftUnread() || !markIdle(at, true))
                break;
            // The next head: its first byte within the keep-alive time, then the deadline.
            firstByte = Clock::now() + PhoneHttpServer::kKeepAlive;
            complete = firstByte + PhoneHttpServer::kHeadDeadline;
        }
        return ok;
    }

    // Runs once a request's head is in. The server's gate first; then a request that no
    // route takes, or whose declared body is more than its route reads, is answered here,
    // its body never read and its connection closed after the answer. A body a route
    // reads leaves the connection evictable until its last byte is in.
    bool beforeBody(const httplib::Request& req, httplib::Response& res)
    {
        PhoneSocketStream* stream = tServing ? tServing->stream : nullptr;
        const std::optional<unsigned long long> declared = declaredBody(req);
        if (stream && declared != 0ull)
            stream->expectBody(declared, {});
        if (_gate && _gate(req, res))
            return true;
        const Route* route = routeOf(req);
        const bool tooLarge = route
            && (route->get && (!route->anyMethod || req.method == "GET" || req.method == "HEAD")
                    ? declared != 0ull
                    : route->maxBody > 0 && declared && *declared > route->maxBody);
        if (!route || tooLarge) {
            res.status = route ? 413 : 404;
            res.body.clear();
            res.headers.erase("Content-Type");
            res.set_header("Connection", "close");
            return true;
        }
        if (stream && declared != 0ull && route->maxBody > 0) {
            Connections::iterator at = tServing->at;
            markIdle(at, true);
            stream->expectBody(declared, [this, at] { markIdle(at, false); });
        }
        return false;
    }

    const Route* routeOf(const httplib::Request& req) const
    {
        const bool get = req.method == "GET" || req.method == "HEAD";
        const bool other = req.method == "PUT" || req.method == "PATCH" || req.method == "DELETE" || req.method == "OPTIONS";
        if (!get && !other && req.method != "POST")
            return nullptr;
        for (const Route& route : _routes)
            if ((route.anyMethod || (!other && route.get == get)) && std::regex_match(req.path, route.path))
                return &route;
        return nullptr;
    }

    // A new connection is let in while there is room for it; when its address or the
    // open room is full, the oldest connection there that waits for a head without
    // having signed in is closed for it. Only sockets busy with requests refuse it.
    std::optional<Connections::iterator> admit(int sock, const std::string& from)
    {
        const bool loopback = from == "127.0.0.1" || from == "::1" || from == "::ffff:127.0.0.1";
        const int cap = loopback ? PhoneHttpServer::kConnectionsPerLoopback : PhoneHttpServer::kConnectionsPerAddress;
        std::lock_guard lock(_countMutex);
        const auto held = _perAddress.find(from);
        if (held != _perAddress.end() && held->second >= cap && !evictOldestIdle(&from))
            return std::nullopt;
        if (_openTotal >= PhoneHttpServer::kMaxConnections - PhoneHttpServer::kSignedInRoom && !evictOldestIdle(nullptr))
            return std::nullopt;
        ++_perAddress[from];
        ++_openTotal;
        _open.push_back(Connection{sock, from, {}});
        return std::prev(_open.end());
    }

    bool evictOldestIdle(const std::string* from)
    {
        for (Connection& c : _open) {
            if (!c.idle || c.signedIn || c.evicted || (from && c.from != *from))
                continue;
            // Its own thread sees the peer gone and ends; the socket stays open (and its
            // number taken) until that thread has released it under this lock.
            c.evicted = true;
            ::shutdown(c.sock, SHUT_RDWR);
            uncount(c);
            return true;
        }
        return false;
    }

    // False when the connection was closed for a newer one meanwhile.
    bool markIdle(Connections::iterator at, bool idle)
    {
        std::lock_guard lock(_countMutex);
        at->idle = idle;
        return !at->evicted;
    }

    void moveToSignedIn(Connections::iterator at, const std::string& device)
    {
        std::lock_guard lock(_countMutex);
        if (at->signedIn || at->evicted || _signedInTotal >= PhoneHttpServer::kSignedInRoom
            || _perDevice[device] >= PhoneHttpServer::kConnectionsPerAddress)
            return;
        uncount(*at);
        at->signedIn = true;
        at->device = device;
        ++_perDevice[device];
        ++_signedInTotal;
    }

    void uncount(const Connection& c)
    {
        if (c.signedIn) {
            if (--_perDevice[c.device] <= 0)
                _perDevice.erase(c.device);
            --_signedInTotal;
            return;
        }
        if (--_perAddress[c.from] <= 0)
            _perAddress.erase(c.from);
        --_openTotal;
    }

    void release(Connections::iterator at)
    {
        std::lock_guard lock(_countMutex);
        if (!at->evicted)
            uncount(*at);
        _open.erase(at);
    }

    const std::chrono::milliseconds _bodyGrace;
    PhoneHttpServer::Gate _gate;
    std::vector<Route> _routes; // filled before the server listens, read-only after

    std::mutex _countMutex;
    Connections _open; // oldest first
    std::map<std::string, int> _perAddress; // open room, per source address
    std::map<std::string, int> _perDevice;  // signed-in room, per device
    int _openTotal = 0;
    int _signedInTotal = 0;
};

thread_local PhoneHttpd::Serving* PhoneHttpd::tServing = nullptr;

} // namespace

PhoneHttpServer::PhoneHttpServer(QObject* ui, std::chrono::milliseconds bodyGrace)
    : _bodyGrace(bodyGrace)
    , _hop(std::make_shared<PhoneUiHop>(ui))
    , _http(std::make_shared<PhoneHttpd>(bodyGrace))
{
    // Only SO_REUSEADDR: the library's default SO_REUSEPORT lets a second server bind
    // the same port and the kernel would split the phones between them.
    _http->set_socket_options([](int sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    // A body that stalls this long ends its connection (heads have their own deadline).
    _http->set_read_timeout(5, 0);
}

PhoneHttpServer::~PhoneHttpServer()
{
    stop();
}

void PhoneHttpServer::setGate(Gate gate)
{
    static_cast<PhoneHttpd&>(*_http).setGate(std::move(gate));
}

void PhoneHttpServer::get(const std::string& pattern, Handler handler)
{
    static_cast<PhoneHttpd&>(*_http).addGet(pattern, std::move(handler));
}

void PhoneHttpServer::post(const std::string& pattern, size_t maxBody, BodyHandler handler)
{
    static_cast<PhoneHttpd&>(*_http).addPost(pattern, maxBody, std::move(handler));
}

void PhoneHttpServer::any(const std::string& pattern, Handler handler)
{
    static_cast<PhoneHttpd&>(*_http).addAny(pattern, std::move(handler));
}

void PhoneHttpServer::noteSignedIn(const QString& device)
{
    PhoneHttpd::noteSignedIn(device.toStdString());
}

int PhoneHttpServer::bind(const QString& host, int first, int last, int* error)
{
    int lastError = 0;
    for (int port = first; port <= last; ++port) {
        errno = 0;
        if (_http->bind_to_port(host.toStdString(), port)) {
            static_cast<PhoneHttpd&>(*_http).widenBacklog();
            return port;
        }
        lastError = errno;
    }
    if (error)
        *error = lastError;
    return -1;
}

bool PhoneHttpServer::noSocketToBeHad(int errnoValue)
{
    switch (errnoValue) {
    case EMFILE:
    case ENFILE:
    case ENOBUFS:
    case ENOMEM:
    case EAFNOSUPPORT:
    case EPROTONOSUPPORT:
        return true;
    default:
        return false;
    }
}

void PhoneHttpServer::serve(std::function<void()> ended)
{
    _serving = true;
    httplib::Server* http = _http.get();
    std::shared_ptr<PhoneUiHop> hop = _hop;
    auto returned = std::make_shared<std::atomic<bool>>(false);
    _listen = std::thread([http, hop, returned, ended = std::move(ended)] {
        http->listen_after_bind();
        *returned = true;
        // A listener that died by itself must not look like a running server.
        if (ended && !hop->stopping())
            hop->run([ended](const PhoneUiHop::Done& done) {
                ended();
                done();
            }, std::chrono::milliseconds(0));
    });
    // The library's stop closes the listener only once its loop runs: a stop that came
    // earlier would leave a listener of a stopped server holding the port.
    for (int i = 0; i < 5000 && !http->is_running() && !*returned; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void PhoneHttpServer::stop()
{
    _hop->stop();
    if (!_serving)
        return;
    _serving = false;
    _http->stop();
    // The listen thread returns only after its workers ended; a worker may be waiting
    // for the UI thread, so the join happens elsewhere.
    std::thread([http = _http, listen = std::move(_listen)]() mutable { listen.join(); }).detach();
}

void PhoneUiHop::stop()
{
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
}

bool PhoneUiHop::run(std::function<void(Done)> work, std::chrono::milliseconds deadline)
{
    struct Flag {
        bool done = false;
    };
    auto flag = std::make_shared<Flag>();
    std::unique_lock lock(_mutex);
    // Posted under the lock: once `stop` returned, nothing reaches the UI object.
    if (_stopping)
        return false;
    std::shared_ptr<PhoneUiHop> self = shared_from_this();
    Done done = [self, flag] {
        {
            std::lock_guard doneLock(self->_mutex);
            flag->done = true;
        }
        self->_wake.notify_all();
    };
    QMetaObject::invokeMethod(
        _ui,
        [work = std::move(work), done, self] {
            if (!self->stopping())
                work(done);
        },
        Qt::QueuedConnection);
    return _wake.wait_for(lock, deadline, [&] { return flag->done || _stopping.load(); }) && flag->done
        && !_stopping;
}

bool PhoneUiHop::runSync(std::function<void()> work, std::chrono::milliseconds deadline)
{
    return run(
        [work = std::move(work)](const Done& done) {
            work();
            done();
        },
        deadline);
}

bool PhoneHttpServer::hostAllowed(const std::string& host)
{
    if (host.empty())
        return true;
    std::string name = host;
    const size_t colon = host.rfind(':');
    if (colon != std::string::npos) {
        const std::string port = host.substr(colon + 1);
        if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
            return false;
        name = host.substr(0, colon);
    }
    if (name == "localhost")
        return true;
    // Dotted-quad digits only, so a name that resolves to this machine never passes.
    if (name.empty() || name.find_first_not_of("0123456789.") != std::string::npos)
        return false;
    QHostAddress address;
    return address.setAddress(QString::fromStdString(name)) && address.protocol() == QAbstractSocket::IPv4Protocol
        && address.toString().toStdString() == name;
}

int PhoneHttpServer::refusal(const httplib::Request& req)
{
    // Against DNS rebinding and pages of other sites that post to the phone servers.
    if (req.get_header_value_count("Host") > 1)
        return 403;
    const std::string host = req.get_header_value("Host");
    if (!hostAllowed(host))
        return 403;
    if (req.has_header("Origin")) {
        if (host.empty() || req.get_header_value("Origin") != "http://" + host)
            return 403;
    }
    if (req.get_header_value("Sec-Fetch-Site") == "cross-site")
        return 403;
    return 0;
}
