/*
 * Serves HTTPS requests on httplib's threads and push-socket frames on this object's Qt thread,
 * both working on one set of rooms. A body posted to the action endpoint goes to `handle`, which
 * records it, applies a scripted fault if one is due, and otherwise lets `answer` read or change
 * the room. Test calls feed the same state from the other side: what a guest sends is queued for
 * the next poll or pushed to the host's socket. `mutex_` guards what both sides share, such as
 * rooms, faults, recorded requests and sent signals; the socket's own state (`joined_`,
 * `present_`, `frames_`) has no lock and belongs to the Qt thread. The mutex is not recursive, so
 * methods that lock it must not be called while it is held.
 */
#include "support/fake_video_call_server.h"

#include <QHostAddress>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QWebSocket>
#include <QWebSocketServer>

#include <httplib.h>
#include <openssl/pem.h>

#include <limits>
#include <stdexcept>

#include "support/tls_connection_list.h"

namespace testsupport {

namespace {

// Returns a certificate the caller must free, or null when the text holds no readable PEM
// certificate.
X509* pemCert(const std::string& pem)
{
    // The BIO reads straight from the string's buffer without copying it, so `pem` has to stay
    // alive until BIO_free.
    BIO* bio = BIO_new_mem_buf(pem.data(), int(pem.size()));
    X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    return cert;
}

// Same ownership as `pemCert`: the caller frees the key, and null means it could not be read.
EVP_PKEY* pemKey(const std::string& pem)
{
    BIO* bio = BIO_new_mem_buf(pem.data(), int(pem.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    return key;
}

// A missing key and a value that is not a string both give an empty string, so callers test for
// emptiness alone. For {"a": 5}, textOf(body, "a") is "". It also accepts a body that is no
// object, since `find` then returns end().
std::string textOf(const nlohmann::json& body, const char* key)
{
    const auto it = body.find(key);
    return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

} // namespace

// Returns only once the HTTPS listener is accepting, so `base()` can be used at once. The handlers
// are registered before the listener thread starts and capture `this`, which is why the destructor
// must end that thread before the members go.
FakeVideoCallServer::FakeVideoCallServer(const TestPki& pki, Connections connections)
    : pki_(pki)
{
    X509* cert = pemCert(pki.leafPem);
    EVP_PKEY* key = pemKey(pki.keyPem);
    http_ = std::make_unique<httplib::SSLServer>(cert, key);
    // The TLS context keeps its own references to the certificate and key, so these two can be
    // released before the listener is used.
    X509_free(cert);
    EVP_PKEY_free(key);
    if (!http_->is_valid())
        throw std::runtime_error("fake video-call server: TLS set-up failed");
    if (connections == Connections::keptOpen) {
        // Open until the client or the server's end closes them (the end shuts every open
        // one down): a server that closed an idle one itself could race the client's next request.
        http_->set_keep_alive_max_count(std::numeric_limits<size_t>::max());
        // The timeout is in seconds: an idle connection may stay for an hour, which is why the
        // destructor has to shut connections down itself.
        http_->set_keep_alive_timeout(3600);
        // An answer written in parts on a long-lived connection would otherwise wait for
        // the client's delayed acknowledgement of the first part.
        http_->set_tcp_nodelay(true);
    } else {
        // One request per connection: the listener closes it after the answer, and the client's
        // next request needs a new handshake.
        http_->set_keep_alive_max_count(1);
    }
    // Built from the listener's TLS context, so it has to come after the validity check and before
    // the listener starts accepting.
    connections_ = std::make_unique<TlsConnectionList>(http_->ssl_context());
    http_->Post("/api.php", [this](const httplib::Request& req, httplib::Response& res) {
        int status = 200;
        std::string body = handle(req.body, status);
        res.status = status;
        res.set_content(body, "application/json");
    });
    // The guest's link: the call page itself is the browser's; here opening it is joining.
    http_->Get(R"(/j/([A-Za-z0-9_-]+))", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string invite = req.matches[1];
        // The link is checked against the current room at the moment of opening, so a revoked
        // invite, or one whose guest was kicked, gets 404 and no signal is emitted.
        if (!linkOpens(invite, req.get_param_value("k"))) {
            res.status = 404;
            res.set_content("This link is not valid or has expired.\n", "text/plain");
            return;
        }
        emit linkOpened(QString::fromStdString(invite));
        res.set_content("Joining the call.\n", "text/plain");
    });
    // The phone pages: opening one with the mailbox's link joins a phone into it, as the
    // page's browser does; "leave" closes the page of that phone again.
    for (const char* page : {"/cam.php", "/t/"})
        http_->Get(page, [this, name = QString::fromLatin1(page + 1)](const httplib::Request& req, httplib::Response& res) {
            const std::string s = req.get_param_value("s"), k = req.get_param_value("k");
            if (req.has_param("leave")) {
                const std::string peer = req.get_param_value("leave");
                // Leaving needs the link's own `s` and `k` as well as the peer id, so a peer id
                // alone cannot close a phone's page.
                if (!mailbox_.holdsPhone(s, k, peer)) {
                    res.status = 404;
                    res.set_content("No such phone on this link.\n", "text/plain");
                    return;
                }
                emit phoneLeaving(QString::fromStdString(s), QString::fromStdString(peer));
                res.set_content("Leaving.\n", "text/plain");
                return;
            }
            std::string peer;
            // `peer` is used only after `joined`; the other two results answer and return before
            // the signal. A full mailbox gets 409 rather than 404, so a client can tell it from a
            // bad link.
            switch (mailbox_.phoneJoins(s, k, &peer)) {
            case MailboxBook::Join::badLink:
                res.status = 404;
                res.set_content("This link is not valid or has expired.\n", "text/plain");
                return;
            case MailboxBook::Join::full:
                res.status = 409;
                res.set_content("No free place: " + std::to_string(mailbox_.max(s)) + " phones are in already.\n", "text/plain");
                return;
            case MailboxBook::Join::joined:
                break;
            }
            // `name` is the path without its leading slash, "cam.php" or "t/", copied into the
            // handler because the loop variable is gone when a request arrives. Only the presence
            // of "hold" counts, so "hold=0" asks for it too.
            emit phoneJoined(name, QString::fromStdString(s), QString::fromStdString(peer),
                             QString::fromStdString(req.get_param_value("pin")), QString::fromStdString(req.get_param_value("dev")), req.has_param("hold"));
            res.set_content("Joining as phone " + peer + ". To leave, open this link with &leave=" + peer + "\n", "text/plain");
        });
    http_->Post("/cam_api.php", [this](const httplib::Request& req, httplib::Response& res) {
        res.set_content(mailbox_.answer(req.body), "application/json");
    });
    http_->Post(R"(/v1/turn/keys/([^/]+)/credentials/generate-ice-servers)",
                [this](const httplib::Request& req, httplib::Response& res) {
                    // The key id is the path segment captured between "keys/" and "/credentials";
                    // TurnDesk decides both the status and the body from it, the header and the
                    // request body.
                    const TurnDesk::Reply reply = turn_.answer(req.matches[1], req.get_header_value("Authorization"), req.body);
                    res.status = reply.status;
                    res.set_content(reply.body, "application/json");
                });
    // Binding is separate from listening so that the port the system picked is known before the
    // thread starts; `port_` is not changed afterwards and is read without a lock.
    port_ = http_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { http_->listen_after_bind(); });
    // A stop before the accept loop runs would be missed and the join would hang.
    while (!http_->is_running())
        std::this_thread::yield();

    ws_ = new QWebSocketServer(QStringLiteral("fake video call"), QWebSocketServer::SecureMode, this);
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setLocalCertificate(QSslCertificate(QByteArray::fromStdString(pki.leafPem)));
    // The key is read as an elliptic-curve key, so the test authority must issue its leaf with
    // one; a key of another algorithm would not load here.
    conf.setPrivateKey(QSslKey(QByteArray::fromStdString(pki.keyPem), QSsl::Ec));
    // This only stops the server asking the client for a certificate; the client still checks the
    // server's in its own way.
    conf.setPeerVerifyMode(QSslSocket::VerifyNone);
    ws_->setSslConfiguration(conf);
    // Port 0 lets the system choose a free port, which `wsUrl()` reads back from the server. The
    // TLS configuration is set before this so the first connection already uses it.
    ws_->listen(QHostAddress::LocalHost, 0);
    connect(ws_, &QWebSocketServer::newConnection, this, &FakeVideoCallServer::onSocket);
}

// The order matters: handlers that may be waiting are released first, then the listener is stopped
// and its connections shut down, and only then is the thread joined. A handler still held, or an
// idle kept-open connection, could otherwise keep the join waiting.
FakeVideoCallServer::~FakeVideoCallServer()
{
    {
        // The flag changes under the mutex so that a handler between testing it and going to sleep
        // cannot miss the wake-up.
        std::lock_guard lock(mutex_);
        releasing_ = true;
    }
    heldCv_.notify_all();
    mailbox_.release();
    turn_.release();
    http_->stop();
    connections_->shutDownAll();
    if (thread_.joinable())
        thread_.join();
    // Aborted while the members still exist, because the socket's disconnect handler writes to
    // `closes_` and `joined_`.
    if (host_)
        host_->abort();
    ws_->close();
}

QString FakeVideoCallServer::base() const { return QStringLiteral("https://127.0.0.1:%1").arg(port_); }
QString FakeVideoCallServer::wsUrl() const { return QStringLiteral("wss://127.0.0.1:%1").arg(ws_->serverPort()); }

// Faults add up: `times` copies join the action's queue, and each request takes one from the
// front. With fail("ice", f, 2) the first two "ice" requests get `f` and the third the normal
// answer. Zero or less sets a standing fault instead, replacing an earlier one and used only while
// the queue is empty.
void FakeVideoCallServer::fail(const std::string& action, Fault fault, int times)
{
    std::lock_guard lock(mutex_);
    if (times <= 0)
        always_.insert_or_assign(action, fault);
    else
        for (int i = 0; i < times; ++i)
            faults_[action].push_back(fault);
}

// Affects requests still to come. One already held has taken its fault and waits on until
// `releaseHeld`.
void FakeVideoCallServer::clearFaults()
{
    std::lock_guard lock(mutex_);
    faults_.clear();
    always_.clear();
}

void FakeVideoCallServer::releaseHeld()
{
    {
        std::lock_guard lock(mutex_);
        releasing_ = true;
    }
    heldCv_.notify_all();
}

int FakeVideoCallServer::heldCount() const
{
    std::lock_guard lock(mutex_);
    return held_;
}

// The separate flag tells an override of "" (leave the key out) from no override at all (report
// the real socket address).
void FakeVideoCallServer::setWsUrl(const std::string& url)
{
    std::lock_guard lock(mutex_);
    wsUrlOverride_ = url;
    wsUrlSet_ = true;
}

void FakeVideoCallServer::answerOtherRoomId(const std::string& id)
{
    std::lock_guard lock(mutex_);
    otherId_ = id;
}

// The room is only marked, so its messages, invites and `seq` survive and come back if host_create
// names the same id. An unknown id changes nothing.
void FakeVideoCallServer::forgetRoom(const std::string& roomId)
{
    std::lock_guard lock(mutex_);
    if (auto it = rooms_.find(roomId); it != rooms_.end())
        it->second.forgotten = true;
}

void FakeVideoCallServer::setIceServers(Json list)
{
    std::lock_guard lock(mutex_);
    ice_ = std::move(list);
}

void FakeVideoCallServer::setAppTokenCheck(std::function<bool(const std::string&)> check)
{
    std::lock_guard lock(mutex_);
    appTokenCheck_ = std::move(check);
}

// Runs on a listener thread and keeps `mutex_` from the recording to the finished reply, so
// requests are answered one at a time, except while one is held. `status` is written only when it
// differs from the caller's default of 200.
std::string FakeVideoCallServer::handle(const std::string& text, int& status)
{
    // With exceptions turned off, unreadable text yields a discarded value rather than a throw; it
    // is no object, so the action stays empty.
    Json body = Json::parse(text, nullptr, false);
    const std::string action = body.is_object() ? textOf(body, "a") : std::string();
    std::unique_lock lock(mutex_);
    // Recorded before faults are looked at, so `count` and `last` also see requests that were
    // refused, held or malformed.
    requests_.push_back({action, body});
    std::optional<Fault> fault;
    if (auto q = faults_.find(action); q != faults_.end() && !q->second.empty()) {
        // Copied out before the pop, which destroys the queued one.
        fault = q->second.front();
        q->second.pop_front();
    } else if (auto a = always_.find(action); a != always_.end()) {
        fault = a->second;
    }
    if (fault) {
        switch (fault->kind) {
        case Fault::Kind::Refuse: {
            // Starts as an empty object so that a refusal with neither code nor message still
            // carries "error": {} and not null.
            Json error = Json::object();
            if (!fault->code.empty())
                error["code"] = fault->code;
            if (!fault->message.empty())
                error["message"] = fault->message;
            status = fault->status;
            return Json{{"error", error}}.dump();
        }
        case Fault::Kind::NotJson: status = fault->status; return fault->message;
        // Valid JSON of the wrong shape: "ok" is a string where the normal answers have a boolean.
        case Fault::Kind::OddJson: status = fault->status; return R"({"ok":"yes","what":[1,2]})";
        case Fault::Kind::Hold:
            ++held_;
            // `releaseHeld` leaves the flag set, so it must be cleared here or the wait would
            // return at once. The wait gives up the mutex, letting other requests and the test's
            // calls through meanwhile.
            releasing_ = false;
            heldCv_.wait(lock, [this] { return releasing_; });
            --held_;
            // A released request goes on to the normal answer, built from the room as it is now
            // and not as it was on arrival.
            break;
        }
    }
    // A body that is not an object naming its action is no request of the protocol.
    if (action.empty()) {
        status = 400;
        return Json{{"error", {{"code", "bad_request"}, {"message", "Not a request."}}}}.dump();
    }
    Json reply = answer(action, body);
    return reply.dump();
}

// Must be called with `mutex_` held. The checks run in a fixed order: app token, then the actions
// that need no room, then the room, then the host token, and the unknown action last. An unknown
// action on an unknown room is therefore "no_room", not "bad_action".
FakeVideoCallServer::Json FakeVideoCallServer::answer(const std::string& action, const Json& body)
{
    auto refuse = [](const char* code) { return Json{{"error", {{"code", code}, {"message", "Refused."}}}}; };
    auto wsUrl = [this](Json& reply) {
        const std::string url = wsUrlSet_ ? wsUrlOverride_ : this->wsUrl().toStdString();
        if (!url.empty())
            reply["wsUrl"] = url;
    };
    const bool makes = action == "host_create" || action == "host_invite";
    // The check runs under `mutex_`, so it must not call back into methods of this class that lock
    // it, or it would deadlock.
    if (makes && appTokenCheck_ && !appTokenCheck_(textOf(body, "t")))
        return refuse("bad_token");
    if (action == "ice")
        return Json{{"ok", true}, {"iceServers", ice_}};
    if (action == "host_create") {
        // A requested id is kept unless an override is set, and the override applies only when an
        // id was requested. On a fresh server with no "rid", the counter gives id "room1" and then
        // number 2 in the host token, since both draw from `nextId_`.
        std::string id = textOf(body, "rid");
        if (!id.empty() && !otherId_.empty())
            id = otherId_;
        if (id.empty())
            id = "room" + std::to_string(++nextId_);
        // An existing room is reused with its queue and invites, but gets a new host token, so
        // requests with the old one are refused as "bad_host".
        Room& room = rooms_[id];
        room.id = id;
        room.forgotten = false;
        room.hostToken = "HT-" + id + "-" + std::to_string(++nextId_) + "-secret";
        current_ = id;
        Json reply{{"ok", true}, {"roomId", id}, {"hostToken", room.hostToken}};
        wsUrl(reply);
        return reply;
    }
    auto it = rooms_.find(textOf(body, "r"));
    if (it == rooms_.end() || it->second.forgotten)
        return refuse("no_room");
    Room& room = it->second;
    if (textOf(body, "ht") != room.hostToken)
        return refuse("bad_host");
    if (action == "host_poll") {
        // Messages are never removed by a poll; the host moves on by sending back the cursor. With
        // messages 1 to 3 and since 1, it gets 2 and 3 and cursor 3, and a poll with since 3 gets
        // an empty list. Repeating an old `since` delivers the same messages again.
        const long long since = body.value("since", 0LL);
        Json messages = Json::array();
        for (const Json& m : room.messages)
            if (m.value("seq", 0LL) > since)
                messages.push_back(m);
        Json reply{{"ok", true}, {"messages", messages}, {"cursor", room.seq}};
        if (!state_.is_null())
            reply["state"] = state_;
        wsUrl(reply);
        return reply;
    }
    if (action == "host_invite") {
        // A given id that already exists gets a new link, and the old link's key then stops
        // matching.
        std::string id = textOf(body, "id");
        if (id.empty())
            id = "inv" + std::to_string(++nextId_);
        const std::string link = base().toStdString() + "/j/" + id + "?k=link-secret-" + std::to_string(++nextId_);
        room.invites[id] = link;
        return Json{{"ok", true}, {"invite", {{"id", id}, {"link", link}}}};
    }
    if (action == "host_signal") {
        const std::string to = textOf(body, "to"), type = textOf(body, "type");
        // Each element of a batch is stored as its own entry under the shared type, so a batch of
        // three reads like three single signals. An empty batch stores nothing.
        if (body.contains("batch") && body["batch"].is_array())
            for (const Json& c : body["batch"])
                sent_[to].push_back({type, c, false});
        else
            sent_[to].push_back({type, body.value("data", Json()), false});
        return Json{{"ok", true}};
    }
    if (action == "host_control") {
        const std::string cmd = textOf(body, "cmd");
        if (cmd == "close")
            room.forgotten = true;
        // A removed guest's link goes with the guest; a revoked link opens for nobody.
        if (cmd == "kick") {
            // The peer id leads to the invite it joined with, and both entries go. A peer that
            // never joined this room leaves everything as it was.
            const auto joined = room.joinedBy.find(textOf(body, "peer"));
            if (joined != room.joinedBy.end()) {
                room.invites.erase(joined->second);
                room.joinedBy.erase(joined);
            }
        }
        // For this command "peer" carries an invite id, not a peer id.
        if (cmd == "revoke")
            room.invites.erase(textOf(body, "peer"));
        return Json{{"ok", true}};
    }
    return refuse("bad_action");
}

// Remembers which invite the peer used, so a later kick can find it. The invite is not looked up,
// and without a current room the id is still returned but nothing is queued.
std::string FakeVideoCallServer::guestJoin(const std::string& inviteId, const std::string& name)
{
    std::string peer;
    {
        // The lock ends with this block because `queueForHost` takes the same mutex.
        std::lock_guard lock(mutex_);
        peer = "peer" + std::to_string(++nextId_);
        if (auto room = rooms_.find(current_); room != rooms_.end())
            room->second.joinedBy[peer] = inviteId;
    }
    queueForHost(Json{{"type", "peer_join"}, {"from", peer}, {"data", {{"peerId", peer}, {"invite", inviteId}, {"name", name}}}});
    return peer;
}

// `bySocket` alone picks the route. The socket route skips the queue and gets no `seq`, so a later
// poll does not repeat the message; it is dropped when no host socket exists.
void FakeVideoCallServer::guestSignal(const std::string& peer, const std::string& type, Json data, bool bySocket)
{
    if (bySocket) {
        sendToHost(QString::fromStdString(Json{{"t", "signal"}, {"from", peer}, {"type", type}, {"data", data}}.dump()));
        return;
    }
    queueForHost(Json{{"type", type}, {"from", peer}, {"data", std::move(data)}});
}

void FakeVideoCallServer::queueForHost(Json message)
{
    std::lock_guard lock(mutex_);
    auto it = rooms_.find(current_);
    if (it == rooms_.end())
        return;
    // Numbering starts at 1 in each room, so a first poll with since 0 receives everything.
    message["seq"] = ++it->second.seq;
    it->second.messages.push_back(std::move(message));
}

void FakeVideoCallServer::setRoomState(Json state)
{
    std::lock_guard lock(mutex_);
    state_ = std::move(state);
}

std::vector<FakeVideoCallServer::Sent> FakeVideoCallServer::sentTo(const std::string& peer) const
{
    std::lock_guard lock(mutex_);
    auto it = sent_.find(peer);
    return it == sent_.end() ? std::vector<Sent>{} : it->second;
}

// Keeps one host socket at a time: a newer connection replaces the older one.
void FakeVideoCallServer::onSocket()
{
    while (QWebSocket* socket = ws_->nextPendingConnection()) {
        socket->setParent(this);
        ++connects_;
        // Aborted while `host_` still points to it, so its disconnect handler clears `joined_` and
        // the new socket starts as not joined.
        if (host_)
            host_->abort();
        host_ = socket;
        connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            closes_.emplace_back(int(socket->closeCode()), socket->closeReason());
            // A replaced socket that reports its end late must not clear the joined state of its
            // successor.
            if (host_ == socket)
                joined_ = false;
            socket->deleteLater();
        });
        connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString& frame) {
            // Stored before the silent check, so `socketFrames` also shows frames that got no
            // answer.
            frames_ << frame;
            const Json m = Json::parse(frame.toStdString(), nullptr, false);
            if (!m.is_object() || silent_)
                return;
            const std::string t = textOf(m, "t");
            if (t == "join") {
                bool ok = false;
                {
                    // Rooms are shared with the listener threads; the lock covers the lookup only
                    // and is gone before the reply is sent.
                    std::lock_guard lock(mutex_);
                    auto it = rooms_.find(textOf(m, "r"));
                    ok = !refuseJoin_ && it != rooms_.end() && !it->second.forgotten && it->second.hostToken == textOf(m, "ht");
                }
                joined_ = ok;
                Json reply = ok ? Json{{"t", "joined"}, {"ok", true}, {"peers", Json(present_)}}
                                : Json{{"t", "joined"}, {"ok", false}, {"error", "bad_host"}};
                socket->sendTextMessage(QString::fromStdString(reply.dump()));
            } else if (t == "signal") {
                if (dropSignal_) {
                    // Works for one signal only. The miss echoes "to" and "id" so the host can
                    // match it to what it sent, and the signal does not appear in `sentTo`.
                    dropSignal_ = false;
                    socket->sendTextMessage(QString::fromStdString(
                        Json{{"t", "signal-miss"}, {"to", textOf(m, "to")}, {"id", textOf(m, "id")}}.dump()));
                    return;
                }
                std::lock_guard lock(mutex_);
                sent_[textOf(m, "to")].push_back({textOf(m, "type"), m.value("data", Json()), true});
            } else if (t == "ping") {
                socket->sendTextMessage(QStringLiteral(R"({"t":"pong"})"));
            }
        });
    }
}

void FakeVideoCallServer::refuseJoin(bool refuse) { refuseJoin_ = refuse; }
void FakeVideoCallServer::setSilent(bool silent) { silent_ = silent; }
void FakeVideoCallServer::dropNextSocketSignal() { dropSignal_ = true; }

// Replaces the whole set. Before the join nothing is sent, since the "joined" reply will carry the
// set then.
void FakeVideoCallServer::setPresent(const std::vector<std::string>& peers)
{
    present_ = std::set<std::string>(peers.begin(), peers.end());
    if (host_ && joined_)
        sendToHost(QString::fromStdString(Json{{"t", "presence"}, {"peers", Json(present_)}}.dump()));
}

void FakeVideoCallServer::sendToHost(const QString& frame)
{
    if (host_)
        host_->sendTextMessage(frame);
}

bool FakeVideoCallServer::hostJoined() const { return host_ && joined_; }
int FakeVideoCallServer::socketConnects() const { return connects_; }
std::vector<std::pair<int, QString>> FakeVideoCallServer::socketCloses() const { return closes_; }
QStringList FakeVideoCallServer::socketFrames() const { return frames_; }

void FakeVideoCallServer::dropSocket()
{
    if (host_)
        host_->abort();
}

// Looks only in the current room and compares the end of the stored link with "?k=" plus `k`. For
// a link ending in "?k=abc", "abc" matches the last six characters, while "bc" is refused because
// the text before it is "k=a". An empty `k` never opens a link.
bool FakeVideoCallServer::linkOpens(const std::string& inviteId, const std::string& k) const
{
    std::lock_guard lock(mutex_);
    auto room = rooms_.find(current_);
    if (room == rooms_.end() || room->second.forgotten || k.empty())
        return false;
    auto invite = room->second.invites.find(inviteId);
    return invite != room->second.invites.end() && invite->second.size() >= k.size() + 3
        && invite->second.compare(invite->second.size() - k.size() - 3, 3, "?k=") == 0
        && invite->second.compare(invite->second.size() - k.size(), k.size(), k) == 0;
}

// Returns a copy, so a test can go through it while listener threads add more.
std::vector<FakeVideoCallServer::Request> FakeVideoCallServer::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

int FakeVideoCallServer::count(const std::string& action) const
{
    std::lock_guard lock(mutex_);
    return int(std::count_if(requests_.begin(), requests_.end(), [&](const Request& r) { return r.action == action; }));
}

// Searches from the newest back; with no match the result has an empty action and a null body.
FakeVideoCallServer::Request FakeVideoCallServer::last(const std::string& action) const
{
    std::lock_guard lock(mutex_);
    for (auto it = requests_.rbegin(); it != requests_.rend(); ++it)
        if (it->action == action)
            return *it;
    return {};
}

void FakeVideoCallServer::clearRequests()
{
    std::lock_guard lock(mutex_);
    requests_.clear();
}

// The id from the latest host_create, kept even after that room is forgotten or closed.
std::string FakeVideoCallServer::roomId() const
{
    std::lock_guard lock(mutex_);
    return current_;
}

std::string FakeVideoCallServer::hostToken() const
{
    std::lock_guard lock(mutex_);
    auto it = rooms_.find(current_);
    return it == rooms_.end() ? std::string() : it->second.hostToken;
}

// Kicked and revoked invites are gone from this copy, but a closed room still lists the rest,
// though `linkOpens` refuses them.
std::map<std::string, std::string> FakeVideoCallServer::invites() const
{
    std::lock_guard lock(mutex_);
    auto it = rooms_.find(current_);
    return it == rooms_.end() ? std::map<std::string, std::string>{} : it->second.invites;
}

} // namespace testsupport
