#include "support/fake_backend.h"

#include <atomic>

#include <httplib.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <limits>
#include <optional>
#include <set>

namespace testsupport {

namespace {

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

bool pathMatches(const std::string& route, const std::string& path)
{
    if (!route.empty() && route.back() == '*')
        return path.compare(0, route.size() - 1, route, 0, route.size() - 1) == 0;
    return route == path;
}

} // namespace

std::string RecordedRequest::header(const std::string& name) const
{
    auto it = headers.find(lower(name));
    return it == headers.end() ? std::string() : it->second;
}

bool RecordedRequest::hasHeader(const std::string& name) const
{
    return headers.count(lower(name)) > 0;
}

std::string RecordedRequest::param(const std::string& name) const
{
    auto it = params.find(name);
    return it == params.end() ? std::string() : it->second;
}

nlohmann::ordered_json RecordedRequest::json() const
{
    return nlohmann::ordered_json::parse(body, nullptr, false).is_discarded()
               ? nlohmann::ordered_json()
               : nlohmann::ordered_json::parse(body);
}

FakeResponse FakeResponse::json(const nlohmann::ordered_json& body, int status)
{
    FakeResponse r;
    r.status = status;
    r.body = body.dump();
    return r;
}

FakeResponse FakeResponse::text(std::string body, int status, std::string contentType)
{
    FakeResponse r;
    r.status = status;
    r.body = std::move(body);
    r.contentType = std::move(contentType);
    return r;
}

FakeResponse FakeResponse::bytes(std::string body, std::string contentType)
{
    return text(std::move(body), 200, std::move(contentType));
}

namespace {

// The number of a range bound; none when it is not all digits. A number too large for
// 64 bits counts as the largest.
std::optional<unsigned long long> rangeBound(const std::string& text)
{
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
        return std::nullopt;
    unsigned long long value = 0;
    const std::from_chars_result read = std::from_chars(text.data(), text.data() + text.size(), value);
    return read.ec == std::errc::result_out_of_range ? std::numeric_limits<unsigned long long>::max() : value;
}

std::string trimmed(const std::string& s)
{
    const size_t first = s.find_first_not_of(" \t");
    const size_t last = s.find_last_not_of(" \t");
    return first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
}

FakeResponse unsatisfiable(unsigned long long size, FakeResponse out)
{
    out.status = 416;
    out.headers["Content-Range"] = "bytes */" + std::to_string(size);
    out.body.clear();
    return out;
}

} // namespace

FakeResponse FakeResponse::byteRange(const RecordedRequest& request, std::string body, std::string contentType)
{
    FakeResponse out = bytes(std::move(body), std::move(contentType));
    out.rangeAnswered = true;
    out.headers["Accept-Ranges"] = "bytes";
    const std::string header = trimmed(request.header("Range"));
    if (lower(header.substr(0, 6)) != "bytes=" || header.find(',') != std::string::npos)
        return out;
    const std::string spec = trimmed(header.substr(6));
    const size_t dash = spec.find('-');
    if (dash == std::string::npos)
        return out;
    const std::string firstText = trimmed(spec.substr(0, dash));
    const std::string lastText = trimmed(spec.substr(dash + 1));
    const std::optional<unsigned long long> first = rangeBound(firstText);
    const std::optional<unsigned long long> last = rangeBound(lastText);
    const unsigned long long size = out.body.size();
    unsigned long long from = 0;
    unsigned long long to = 0;
    if (firstText.empty()) { // "-n": the last n bytes
        if (!last)
            return out;
        if (*last == 0 || size == 0)
            return unsatisfiable(size, std::move(out));
        from = size - std::min(*last, size);
        to = size - 1;
    } else {
        if (!first || (!lastText.empty() && (!last || *last < *first)))
            return out;
        if (*first >= size)
            return unsatisfiable(size, std::move(out));
        from = *first;
        to = lastText.empty() ? size - 1 : std::min(*last, size - 1);
    }
    out.status = 206;
    out.headers["Content-Range"] = "bytes " + std::to_string(from) + "-" + std::to_string(to) + "/" + std::to_string(size);
    out.body = out.body.substr(size_t(from), size_t(to - from + 1));
    return out;
}

namespace {

// Sends nothing for `ms`, or until the client has hung up: a stall nobody waits for any
// more would only hold the server's worker (and the test's stop) for the rest of it.
void holdStalled(int ms, httplib::DataSink& sink)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until && sink.is_writable())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// Sends a byte route's body piece by piece; false (closing the connection) once the
// body ends before the announced length or after a stall.
bool provideBody(const FakeResponse& out, size_t offset, httplib::DataSink& sink)
{
    const size_t total = out.body.size();
    if (offset >= total && out.unannounced) {
        sink.done();
        return true;
    }
    if (offset >= total)
        return false;
    if (out.stallAfterBytes >= 0 && offset >= static_cast<size_t>(out.stallAfterBytes)) {
        holdStalled(out.stallMs, sink);
        return false;
    }
    size_t end = out.chunkBytes > 0 ? std::min(total, offset + out.chunkBytes) : total;
    if (out.stallAfterBytes >= 0)
        end = std::min(end, std::max(offset + 1, static_cast<size_t>(out.stallAfterBytes)));
    if (offset > 0 && out.chunkPauseMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(out.chunkPauseMs));
    return sink.write(out.body.data() + offset, end - offset);
}

// The library answers a client that accepts brotli with brotli at its slowest setting:
// most of a second for a few hundred KB of JSON, on the server's worker. The fake
// compresses as a plain web server does instead: gzip at zlib's default level, for the
// text types the library would have compressed.
bool compressible(const std::string& type)
{
    static const std::set<std::string> kTypes{"image/svg+xml",   "application/javascript", "application/json",
                                              "application/xml", "application/protobuf",   "application/xhtml+xml"};
    return (type.rfind("text/", 0) == 0 && type != "text/event-stream") || kTypes.count(type) > 0;
}

std::string gzip(const std::string& plain)
{
    z_stream zs{};
    deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&zs, plain.size()), '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    zs.avail_in = static_cast<uInt>(plain.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

void sendWhole(const RecordedRequest& r, const FakeResponse& out, httplib::Response& res)
{
    const auto accepted = r.headers.find("accept-encoding");
    const bool gzipped = accepted != r.headers.end() && accepted->second.find("gzip") != std::string::npos;
    // A part of a body is sent as it is: its Content-Range counts the plain bytes.
    if (!gzipped || out.body.empty() || !compressible(out.contentType) || out.status == 206) {
        res.set_content(out.body, out.contentType);
        return;
    }
    // A reply with a provider and a length goes out as it is: the library compresses only
    // whole bodies and chunked ones.
    auto body = std::make_shared<const std::string>(gzip(out.body));
    res.set_header("Content-Encoding", "gzip");
    res.set_content_provider(body->size(), out.contentType, [body](size_t offset, size_t length, httplib::DataSink& sink) {
        return sink.write(body->data() + offset, std::min(length, body->size() - offset));
    });
}

} // namespace

FakeBackend::FakeBackend() : server_(std::make_unique<httplib::Server>()) {}

FakeBackend::~FakeBackend() { stop(); }

bool FakeBackend::start(int port)
{
    auto answer = [this](const httplib::Request& req, RecordedRequest r, httplib::Response& res) {
        FakeResponse out = dispatch(r);
        // The range is answered: the library would cut the body again by the raw header
        // and announce a range past the end of the body.
        if (out.rangeAnswered)
            const_cast<httplib::Request&>(req).ranges.clear();
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(std::move(r));
        }
        cv_.notify_all();
        if (out.delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(out.delayMs));
        if (out.beforeAnswer)
            out.beforeAnswer();
        res.status = out.status;
        for (const auto& [k, v] : out.headers)
            res.set_header(k, v);
        if (!out.streamed()) {
            sendWhole(r, out, res);
            return;
        }
        const int now = ++inFlight_;
        for (int seen = maxInFlight_.load(); now > seen && !maxInFlight_.compare_exchange_weak(seen, now);) {
        }
        const size_t length = out.announcedLength >= 0 ? static_cast<size_t>(out.announcedLength) : out.body.size();
        auto body = std::make_shared<FakeResponse>(std::move(out));
        if (body->unannounced) {
            res.set_chunked_content_provider(
                body->contentType,
                [body](size_t offset, httplib::DataSink& sink) { return provideBody(*body, offset, sink); },
                [this](bool) { --inFlight_; });
            return;
        }
        // The reply stops counting as in flight just before its last bytes go out: a
        // client may read them and send its next request before the releaser runs.
        auto counted = std::make_shared<std::atomic<bool>>(true);
        auto release = [this, counted] {
            if (counted->exchange(false))
                --inFlight_;
        };
        res.set_content_provider(
            length, body->contentType,
            [body, release](size_t offset, size_t, httplib::DataSink& sink) {
                const size_t next = body->chunkBytes > 0 ? offset + body->chunkBytes : body->body.size();
                if (next >= body->body.size() && body->stallAfterBytes < 0)
                    release();
                return provideBody(*body, offset, sink);
            },
            [release](bool) { release(); });
    };
    auto record = [](const httplib::Request& req) {
        RecordedRequest r;
        r.method = req.method;
        r.path = req.path;
        r.target = req.target;
        for (const auto& [k, v] : req.params)
            r.params.emplace(k, v);
        for (const auto& [k, v] : req.headers)
            r.headers.emplace(lower(k), v);
        return r;
    };
    auto handle = [=](const httplib::Request& req, httplib::Response& res) {
        RecordedRequest r = record(req);
        r.body = req.body;
        answer(req, std::move(r), res);
    };
    // Bodies are read here, so multipart parts are kept in the order they were sent
    // (the library's own map sorts them by name).
    auto handleWithBody = [=, this](const httplib::Request& req, httplib::Response& res,
                              const httplib::ContentReader& reader) {
        RecordedRequest r = record(req);
        if (req.is_multipart_form_data()) {
            reader(
                [&](const httplib::MultipartFormData& file) {
                    r.parts.push_back({file.name, file.filename, file.content_type, {}});
                    return true;
                },
                [&](const char* data, size_t length) {
                    r.parts.back().content.append(data, length);
                    return true;
                });
        } else if (BodyStreamFactory factory = refusal(r) ? nullptr : streamFor(req.method, req.path)) {
            BodyStream stream = factory(r);
            reader([&](const char* data, size_t length) { return stream(data, length); });
        } else {
            reader([&](const char* data, size_t length) {
                r.body.append(data, length);
                return true;
            });
            if (req.get_header_value("Content-Type").find("application/x-www-form-urlencoded") == 0)
                httplib::detail::parse_query_text(r.body, r.params);
        }
        answer(req, std::move(r), res);
    };
    server_->Get(".*", handle);
    server_->Post(".*", handleWithBody);
    server_->Put(".*", handleWithBody);
    server_->Delete(".*", handle);
    server_->Patch(".*", handleWithBody);
    // Each answer ends its connection: the client then closes it at once, where a kept-alive
    // connection would hold stop() for the server's whole keep-alive wait (5 s).
    server_->set_post_routing_handler(
        [](const httplib::Request&, httplib::Response& res) { res.set_header("Connection", "close"); });

    if (port > 0)
        port_ = server_->bind_to_port("127.0.0.1", port) ? port : -1;
    else
        port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0)
        return false;
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    for (int i = 0; i < 500 && !server_->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return true;
}

// Defined in test executables that link the application (support/app_look.cpp): closes
// the idle connections its network managers keep to servers. The server's worker for a
// connection that never carried a request waits out its whole keep-alive time (5 s)
// before stop() can end.
extern "C" void tarnwick_test_close_client_connections() __attribute__((weak));

void FakeBackend::stop()
{
    if (thread_.joinable()) {
        if (tarnwick_test_close_client_connections)
            tarnwick_test_close_client_connections();
        server_->stop();
        thread_.join();
    }
}

std::string FakeBackend::baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

void FakeBackend::on(const std::string& method, const std::string& path, FakeResponse response)
{
    onHandler(method, path, [response](const RecordedRequest&) { return response; });
}

void FakeBackend::onSequence(const std::string& method, const std::string& path,
                             std::vector<FakeResponse> responses)
{
    auto state = std::make_shared<std::pair<std::mutex, size_t>>();
    onHandler(method, path, [responses, state](const RecordedRequest&) {
        std::lock_guard lock(state->first);
        if (responses.empty())
            return FakeResponse::json({{"status", false}, {"message", "empty sequence"}}, 500);
        size_t i = std::min(state->second++, responses.size() - 1);
        return responses[i];
    });
}

void FakeBackend::onHandler(const std::string& method, const std::string& path, Handler handler)
{
    std::lock_guard lock(mutex_);
    // The newest route for the same method and path replaces the older one.
    routes_.erase(std::remove_if(routes_.begin(), routes_.end(),
                                 [&](const Route& r) { return r.method == method && r.path == path; }),
                  routes_.end());
    routes_.push_back({method, path, std::move(handler)});
}

void FakeBackend::onBodyStream(const std::string& method, const std::string& pathPrefix, BodyStreamFactory factory)
{
    std::lock_guard lock(mutex_);
    streamRoutes_.push_back({method, pathPrefix, std::move(factory)});
}

void FakeBackend::setGate(Gate gate)
{
    std::lock_guard lock(mutex_);
    gate_ = std::move(gate);
}

std::optional<FakeResponse> FakeBackend::refusal(const RecordedRequest& head) const
{
    Gate gate;
    {
        std::lock_guard lock(mutex_);
        gate = gate_;
    }
    return gate ? gate(head) : std::nullopt;
}

FakeBackend::BodyStreamFactory FakeBackend::streamFor(const std::string& method, const std::string& path) const
{
    std::lock_guard lock(mutex_);
    for (const StreamRoute& route : streamRoutes_)
        if (route.method == method && path.compare(0, route.prefix.size(), route.prefix) == 0)
            return route.factory;
    return {};
}

void FakeBackend::clearRoutes()
{
    std::lock_guard lock(mutex_);
    routes_.clear();
}

FakeResponse FakeBackend::dispatch(const RecordedRequest& request)
{
    if (std::optional<FakeResponse> refused = refusal(request))
        return *refused;
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        // Exact paths win over prefixes; among prefixes the longest wins.
        const Route* best = nullptr;
        for (const auto& r : routes_) {
            if (r.method != request.method || !pathMatches(r.path, request.path))
                continue;
            bool exact = r.path.empty() || r.path.back() != '*';
            if (!best || exact || (best->path.back() == '*' && r.path.size() > best->path.size()))
                best = &r;
            if (exact)
                break;
        }
        if (best)
            handler = best->handler;
    }
    if (!handler)
        return FakeResponse::json(
            {{"status", false}, {"message", "no route for " + request.method + " " + request.path}}, 404);
    return handler(request);
}

std::vector<RecordedRequest> FakeBackend::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<RecordedRequest> FakeBackend::requestsTo(const std::string& path) const
{
    std::lock_guard lock(mutex_);
    std::vector<RecordedRequest> out;
    for (const auto& r : requests_)
        if (r.path == path)
            out.push_back(r);
    return out;
}

size_t FakeBackend::requestCount() const
{
    std::lock_guard lock(mutex_);
    return requests_.size();
}

void FakeBackend::clearRequests()
{
    std::lock_guard lock(mutex_);
    requests_.clear();
}

bool FakeBackend::waitForRequests(size_t n, int timeoutMs) const
{
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return requests_.size() >= n; });
}

} // namespace testsupport
