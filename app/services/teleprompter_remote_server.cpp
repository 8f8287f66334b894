/*
 * Serves a small web page to phones, with routes that report the reading state, hand out the
 * preview picture and take actions. Request handlers do not touch the teleprompter directly: they
 * pass the PIN gate, then run their work through the shared hop and answer 503 when that fails.
 * `start` registers the routes before it binds, and keeps the HTTP server only once a port is
 * bound. A non-null `_http` is what running means, so each way of ending moves it out before
 * telling listeners.
 */
#include "app/services/teleprompter_remote_server.h"

#include "app/services/characters_server.h"
#include "app/services/phone_http_server.h"
#include "app/services/teleprompter_pc_service.h"
#include "app/models/json_read.h"
#include "app/utils/json_reader.h"
#include "app/utils/logged_task.h"

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <QFile>
#include <QPointer>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cmath>

// What the request threads share with the server object; held by the handlers.
struct TpRemoteIo {
    // Shared ownership keeps the hop usable for handlers whatever happens to the server object.
    std::shared_ptr<PhoneUiHop> hop;
    // Becomes null when the server object is destroyed, so it is tested inside the hopped work,
    // right before use.
    QPointer<TeleprompterRemoteServer> server;
};

namespace {

using TpRemoteJson = nlohmann::ordered_json;

// Also removes what an earlier step may have put in the body and its content type.
void tpRemoteNoBody(httplib::Response& res, int status)
{
    res.status = status;
    res.body.clear();
    res.headers.erase("Content-Type");
}

void tpRemoteJson(httplib::Response& res, int status, const TpRemoteJson& body)
{
    res.status = status;
    res.set_content(body.dump(), "application/json; charset=utf-8");
}

// The PIN gate: true to go on; otherwise the answer is set. The query PIN wins over
// the header, as the page sends it in both places only by mistake.
bool tpRemoteGate(TpRemoteIo& io, const httplib::Request& req, httplib::Response& res)
{
    const std::string given = req.has_param("pin") ? req.get_param_value("pin") : req.get_header_value("x-pin");
    // Held by shared pointer, as are the results of the other routes, so the hopped closure owns
    // what it writes to and does not refer to this stack frame.
    auto out = std::make_shared<PinResult>();
    QPointer<TeleprompterRemoteServer> server = io.server;
    // The guard tells devices apart by remote address alone.
    const QString device = QStringLiteral("ip:") + QString::fromStdString(req.remote_addr);
    const QString pin = QString::fromUtf8(given.data(), qsizetype(given.size()));
    if (!io.hop->runSync([server, out, device, pin] {
            if (server)
                *out = server->guard.check(device, server->pin(), pin);
        })) {
        tpRemoteNoBody(res, 503);
        return false;
    }
    if (out->ok) {
        PhoneHttpServer::noteSignedIn(device);
        return true;
    }
    if (!out->blocked) {
        tpRemoteJson(res, 401, TpRemoteJson{{"ok", false}, {"error", "pin"}});
        return false;
    }
    // The cast drops fractions, so a wait of 400 ms would read as 0; the lower bound turns it into
    // 1 second. The upper bound is two hours.
    const qint64 secs = std::clamp<qint64>(std::chrono::duration_cast<std::chrono::seconds>(out->wait).count(), 1, 7200);
    tpRemoteJson(res, 429, TpRemoteJson{{"ok", false}, {"error", "blocked"}, {"wait", secs}});
    return false;
}

// `done` comes last because the request thread reads the text after being released.
QCoro::Task<void> tpRemoteState(std::shared_ptr<std::string> out, PhoneUiHop::Done done)
{
    auto read = TeleprompterPcService::status();
    const QVariantMap status = co_await read;
    *out = TeleprompterRemoteServer::_stateText(status);
    done();
}

void tpRemoteStateRoute(TpRemoteIo& io, const httplib::Request& req, httplib::Response& res)
{
    if (!tpRemoteGate(io, req, res))
        return;
    auto out = std::make_shared<std::string>();
    // `_stateText` yields a JSON object and so never an empty text; an empty one here means that
    // nothing was written.
    if (!io.hop->run([out](const PhoneUiHop::Done& done) { runLogged(tpRemoteState(out, done), "TeleprompterRemote"); })
        || out->empty()) {
        tpRemoteNoBody(res, 503);
        return;
    }
    res.status = 200;
    res.set_content(*out, "application/json; charset=utf-8");
}

void tpRemotePreview(TpRemoteIo& io, const httplib::Request& req, httplib::Response& res)
{
    if (!tpRemoteGate(io, req, res))
        return;
    auto png = std::make_shared<std::optional<QByteArray>>();
    // Takes its own copy inside the hop, so a preview replaced meanwhile does not disturb the
    // answer.
    if (!io.hop->runSync([png] { *png = TeleprompterPcService::live().previewPng; })) {
        tpRemoteNoBody(res, 503);
        return;
    }
    // No preview yet and an empty one are both answered with 404.
    if (!*png || (*png)->isEmpty()) {
        tpRemoteNoBody(res, 404);
        return;
    }
    res.status = 200;
    res.set_header("Cache-Control", "no-store");
    res.set_content(std::string((*png)->constData(), size_t((*png)->size())), "image/png");
}

// Checks the PIN before reading the body, then limits, parses and dispatches it. 413 means too
// long, 500 a body that cannot be read or has the wrong shape, and 503 a hop that failed.
void tpRemoteDo(TpRemoteIo& io, const httplib::Request& req, httplib::Response& res,
                const httplib::ContentReader& reader)
{
    if (!tpRemoteGate(io, req, res))
        return;
    if (req.has_header("Content-Length")) {
        const std::string declared = req.get_header_value("Content-Length");
        // The leading "0" makes an empty or non-numeric header read as 0 instead of throwing, and
        // the length test before it keeps `stoll` from overflowing. "250" is read as "0250", which
        // is 250.
        if (declared.size() > 12 || std::stoll("0" + declared) > TeleprompterRemoteServer::kActionLimit) {
            tpRemoteNoBody(res, 413);
            return;
        }
    }
    std::string body;
    bool over = false;
    // Counts the bytes that really arrive, since the declared length may be absent. Returning
    // false ends the read; `over` then tells a body that is too long from a broken or stopped
    // read.
    const bool read = reader([&](const char* data, size_t n) {
        if (body.size() + n > size_t(TeleprompterRemoteServer::kActionLimit)) {
            over = true;
            return false;
        }
        body.append(data, n);
        return !io.hop->stopping();
    });
    if (over || !read) {
        tpRemoteNoBody(res, over ? 413 : 500);
        return;
    }
    const std::optional<TpRemoteJson> parsed =
        readJson(std::string_view(body), size_t(TeleprompterRemoteServer::kActionLimit));
    if (!parsed || !parsed->is_object()) {
        tpRemoteNoBody(res, 500);
        return;
    }
    const QString action = jsonread::textForm(jsonread::find(*parsed, "action"));
    std::optional<double> y;
    // A null "y" counts as absent; any other value that is not a number is refused.
    if (const TpRemoteJson* yv = jsonread::find(*parsed, "y"); yv && !yv->is_null()) {
        if (!yv->is_number()) {
            tpRemoteNoBody(res, 500);
            return;
        }
        y = yv->get<double>();
    }
    // Stays empty when the action was taken. An empty action is not dispatched and therefore gets
    // the same answer as one that was taken.
    auto refusal = std::make_shared<std::optional<QString>>();
    if (!action.isEmpty()
        && !io.hop->runSync([refusal, action, y] { *refusal = TeleprompterPcService::dispatch(action, y); })) {
        tpRemoteNoBody(res, 503);
        return;
    }
    // A refused action is still a 200: the request itself worked, and "msg" carries the sentence
    // for the user.
    if (*refusal)
        tpRemoteJson(res, 200, TpRemoteJson{{"ok", false}, {"msg", (*refusal)->toStdString()}});
    else
        tpRemoteJson(res, 200, TpRemoteJson{{"ok", true}});
}

// Read from the application's embedded resources; empty when it cannot be opened.
QByteArray tpRemotePage()
{
    QFile page(QStringLiteral(":/web/teleprompter_remote.html"));
    return page.open(QIODevice::ReadOnly) ? page.readAll() : QByteArray();
}

void tpRemoteRoutes(PhoneHttpServer& phone, const std::shared_ptr<TpRemoteIo>& io)
{
    httplib::Server& http = phone.http();
    http.set_payload_max_length(size_t(TeleprompterRemoteServer::kActionLimit));
    // Returning true means that the request has been answered here.
    phone.setGate([](const httplib::Request& req, httplib::Response& res) {
        if (const int refused = PhoneHttpServer::refusal(req)) {
            tpRemoteNoBody(res, refused);
            return true;
        }
        return false;
    });
    // An exception from a handler ends as a bare 500, without its text reaching the phone.
    http.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        tpRemoteNoBody(res, 500);
    });

    // Served without the PIN gate, since the phone needs the page before it can send a PIN; the
    // three /api routes each check it themselves.
    auto page = [](const httplib::Request&, httplib::Response& res) {
        const QByteArray html = tpRemotePage();
        // Permits the page's inline script and style, pictures from this server or from blobs made
        // in the page, and requests to this server; other sources are denied by default.
        res.set_header("Content-Security-Policy",
                       "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; "
                       "img-src 'self' blob:; connect-src 'self'");
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_header("Referrer-Policy", "no-referrer");
        res.set_header("Cache-Control", "no-store");
        res.set_content(html.toStdString(), "text/html; charset=utf-8");
    };
    // Matches both "/" and "/index.html".
    const char* pagePath = R"(/(index\.html)?)";
    phone.any(pagePath, page);
    phone.any("/api/state", [io](const httplib::Request& req, httplib::Response& res) { tpRemoteStateRoute(*io, req, res); });
    phone.get("/api/preview", [io](const httplib::Request& req, httplib::Response& res) {
        tpRemotePreview(*io, req, res);
    });
    phone.post("/api/do", size_t(TeleprompterRemoteServer::kActionLimit), [io](const httplib::Request& req, httplib::Response& res,
                              const httplib::ContentReader& reader) { tpRemoteDo(*io, req, res, reader); });
}

} // namespace

// Created on first use and never deleted, so its destructor does not run at program exit.
TeleprompterRemoteServer& TeleprompterRemoteServer::instance()
{
    static TeleprompterRemoteServer* server = new TeleprompterRemoteServer();
    return *server;
}

TeleprompterRemoteServer::TeleprompterRemoteServer(QObject* parent) : QObject(parent) {}

TeleprompterRemoteServer::~TeleprompterRemoteServer()
{
    if (_http)
        _http->stop();
}

bool TeleprompterRemoteServer::running() const
{
    return _http != nullptr;
}

// The counter goes up before the signal, so listeners already see the new value.
void TeleprompterRemoteServer::_notify()
{
    ++_changes;
    emit changed();
}

// Does nothing while running. After a failed start `_http` is still null and the error text is
// set, so it can simply be called again.
void TeleprompterRemoteServer::start()
{
    if (_http)
        return;
    _errorText.reset();
    // The upper bound is exclusive: the PIN lies between 1000 and 9999 and has four digits without
    // a leading zero. Each start draws a new one.
    _pin = QString::number(QRandomGenerator::system()->bounded(1000, 10000));
    // A new guard, so refusals counted during an earlier run do not carry over.
    guard = PinGuard(guardClock);

    // Stays local until the port is bound; on failure it is destroyed on return and `running`
    // never becomes true.
    auto http = std::make_unique<PhoneHttpServer>(this);
    auto io = std::make_shared<TpRemoteIo>();
    io->hop = http->hop();
    io->server = this;
    tpRemoteRoutes(*http, io);
    int error = 0;
    const int bound = http->bind(bindHost, firstPort, lastPort, &error);
    if (bound < 0) {
        _errorText = _startError(error);
        _notify();
        return;
    }
    _port = bound;
    _http = std::move(http);
    _io = io;
    _addresses = _localAddresses();
    _notify();
    QPointer<TeleprompterRemoteServer> self = this;
    PhoneHttpServer* serving = _http.get();
    _http->serve([self, serving] {
        // The end of an earlier server may be reported after a stop and a new start; the
        // comparison keeps it from taking down the new one. `serving` is only compared, never
        // followed, as it may point to a server already gone.
        if (self && self->_http.get() == serving)
            self->_listenerEnded();
    });
}

// Handles an end that nobody asked for: `_http` is emptied first, so listeners woken by `_notify`
// find `running` false along with the error text.
void TeleprompterRemoteServer::_listenerEnded()
{
    std::unique_ptr<PhoneHttpServer> http = std::move(_http);
    _errorText = QStringLiteral("The phone remote stopped working. Turn it off and on again.");
    _notify();
    if (http)
        http->stop();
}

void TeleprompterRemoteServer::stop()
{
    // With `_http` emptied here, the callback passed to `serve` no longer matches, so a deliberate
    // stop is not reported as an error. Listeners are told even if nothing was running.
    std::unique_ptr<PhoneHttpServer> http = std::move(_http);
    _notify();
    if (http)
        http->stop();
}

// Uses the first address of the list; without any, the link works only on this computer.
QString TeleprompterRemoteServer::url() const
{
    if (_addresses.isEmpty())
        return QStringLiteral("http://localhost:%1").arg(_port);
    return QStringLiteral("http://%1:%2").arg(_addresses.first()).arg(_port);
}

QString TeleprompterRemoteServer::_startError(int errnoValue)
{
    if (PhoneHttpServer::noSocketToBeHad(errnoValue))
        return QStringLiteral("The system would not let the app open a port. Allow it through the firewall and try again.");
    if (errnoValue == EACCES)
        return QStringLiteral("The system refused the port. Allow the app through the firewall and try again.");
    return QStringLiteral("The phone remote could not be started.");
}

QStringList TeleprompterRemoteServer::_localAddresses()
{
    // The same list and ranking as the characters server's links.
    return CharactersServer::_localAddresses();
}

// Combines the native status (open, playing, scroll position) with the live state. Times are in
// seconds: at 50 pixels per second, an end of 2460 and a position of 460, "left" is 40, "done" 9
// and "total" 49. Each is rounded on its own.
std::string TeleprompterRemoteServer::_stateText(const QVariantMap& status)
{
    const TpLive& live = TeleprompterPcService::live();
    const double pps = live.pixelsPerSecond();
    const double scrollY = TeleprompterPcService::statusScrollY(status);
    const double end = live.endPosition();
    // Infinite or undefined values become null, as `llround` has no defined result for them.
    auto seconds = [](double v) -> TpRemoteJson {
        if (!std::isfinite(v))
            return nullptr;
        return std::llround(v);
    };
    TpRemoteJson sections = TpRemoteJson::array();
    for (const TpSection& s : live.sections)
        sections.push_back(TpRemoteJson{{"title", s.title.toStdString()}, {"y", s.y}});
    TpRemoteJson state;
    state["ok"] = true;
    state["open"] = TeleprompterPcService::statusFlag(status, QStringLiteral("open"));
    state["playing"] = TeleprompterPcService::statusFlag(status, QStringLiteral("playing"));
    state["wpm"] = std::llround(live.wpm);
    state["scrollY"] = scrollY;
    state["end"] = end;
    // The speed test avoids a division by zero when there are no words or text. A text too short
    // to have a positive end has no remaining or total time, so both are null.
    state["left"] = pps > 0 && end > 0 ? seconds((end - scrollY) / pps) : TpRemoteJson(nullptr);
    state["done"] = pps > 0 ? seconds(scrollY / pps) : TpRemoteJson(nullptr);
    state["total"] = pps > 0 && end > 0 ? seconds(end / pps) : TpRemoteJson(nullptr);
    state["outW"] = live.outW;
    state["outH"] = live.outH;
    state["imgW"] = live.imgW;
    state["cue"] = live.cue;
    // Only the revision number; the picture itself comes from /api/preview, so the page can tell
    // when to fetch it again.
    state["preview"] = live.previewRev;
    state["scriptAt"] = live.scriptAt;
    state["scriptCount"] = live.scriptCount;
    state["scriptTitle"] = live.scriptTitle.toStdString();
    state["pageOpen"] = live.pageOpen;
    state["sections"] = sections;
    return state.dump();
}
