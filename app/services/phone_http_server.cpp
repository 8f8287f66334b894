#include "app/services/phone_http_server.h"

#include <httplib.h>

#include <QHostAddress>
#include <QMetaObject>
#include <QObject>


#include <netinet/in.h>
#include <sys/socket.h>

PhoneHttpServer::PhoneHttpServer(QObject* ui)
    : _hop(std::make_shared<PhoneUiHop>(ui))
    , _http(std::make_shared<httplib::Server>())
{
    // Only SO_REUSEADDR: the library's default SO_REUSEPORT lets a second server bind
    // the same port and the kernel would split the phones between them.
    _http->set_socket_options([](int sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    // Idle keep-alive connections each hold a worker; 32 of them and short timeouts
    // keep a few idle phones from starving the rest.
    _http->new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
    _http->set_keep_alive_timeout(2);
    _http->set_read_timeout(5, 0);
}

PhoneHttpServer::~PhoneHttpServer()
{
    stop();
}

int PhoneHttpServer::bind(const QString& host, int first, int last, int* error)
{
    int lastError = 0;
    for (int port = first; port <= last; ++port) {
        errno = 0;
        if (_http->bind_to_port(host.toStdString(), port))
            return port;
        lastError = errno;
    }
    if (error)
        *error = lastError;
    return -1;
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
