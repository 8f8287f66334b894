#pragma once
// A stand-in for the video-call server on 127.0.0.1: the JSON actions at "/api.php"
// over real TLS (cpp-httplib) and the push socket (a secure QWebSocketServer), both
// with a certificate of a test authority. It keeps rooms, invites, the host's message
// queue with seq and cursor, and what the host sent each peer; the test plays the
// guests with `guestJoin` and `guestSignal`. Every request is recorded. Scripted faults:
// refusals, bodies that are not JSON or not ours, a reply held back, a forgotten room,
// a refused join, a silent socket, a dropped socket signal. The phone mailboxes
// ("/cam_api.php") answer from `mailbox()` and the TURN credential service from `turn()`,
// both on the same TLS listener.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/mailbox_book.h"
#include "support/test_pki.h"
#include "support/turn_desk.h"

class QWebSocket;
class QWebSocketServer;
namespace httplib {
class SSLServer;
}

namespace testsupport {

class TlsConnectionList;

class FakeVideoCallServer : public QObject {
    Q_OBJECT
public:
    using Json = nlohmann::json;
    struct Request {
        std::string action;
        Json body;
    };
    // What the next requests of an action get instead of the room's answer.
    struct Fault {
        enum class Kind { Refuse, NotJson, OddJson, Hold };
        Fault(Kind k, std::string c = {}, std::string m = {}, int s = 200)
            : kind(k), code(std::move(c)), message(std::move(m)), status(s) {}
        Kind kind;
        std::string code;    // Refuse: the error object's "code" (empty: none)
        std::string message; // Refuse: its "message" (empty: none); NotJson: the body
        int status;
    };
    struct Sent {
        std::string type;
        Json data;
        bool bySocket = false;
    };

    // How the HTTPS connections live. One request each is the plain case a client must
    // handle anyway; a client that polls the mailbox every few milliseconds would then
    // pay a whole TLS handshake on both sides per poll, so such tests keep them open.
    enum class Connections { onePerRequest, keptOpen };

    explicit FakeVideoCallServer(const TestPki& pki, Connections connections = Connections::onePerRequest);
    ~FakeVideoCallServer() override;

    QString base() const;  // https://127.0.0.1:<port>
    QString wsUrl() const; // wss://127.0.0.1:<port>

    // Faults for the next `times` requests of `action` (every one with times 0).
    void fail(const std::string& action, Fault fault, int times = 1);
    void clearFaults();
    // Answers every held request with the room's answer.
    void releaseHeld();
    int heldCount() const;
    // The wsUrl the host gets ("" leaves the key out).
    void setWsUrl(const std::string& url);
    // host_create with a "rid" answers this id instead.
    void answerOtherRoomId(const std::string& id);
    // The room is gone: its polls answer "no_room" and host_create may make it again.
    void forgetRoom(const std::string& roomId);
    void setIceServers(Json list);
    // When set, rooms and invites are made only for an app token ("t") it accepts;
    // others get "bad_token". Without it every token passes.
    void setAppTokenCheck(std::function<bool(const std::string&)> check);

    // Guests.
    // The peer id that opened the invite; queues "peer_join" for the host. The host's
    // "kick" of that peer takes the invite out of the room (its link opens no more), as
    // its "revoke" of an invite does.
    std::string guestJoin(const std::string& inviteId, const std::string& name = "Ann");
    // A message from the guest to the host: on the socket when the host joined and the
    // guest is present there, else queued for the poll.
    void guestSignal(const std::string& peer, const std::string& type, Json data, bool bySocket = false);
    // Queues any message for the host's poll.
    void queueForHost(Json message);
    // The room state reported with every poll.
    void setRoomState(Json state);
    std::vector<Sent> sentTo(const std::string& peer) const;

    // Socket.
    void refuseJoin(bool refuse);
    void setSilent(bool silent);
    // The host's next socket signal is not delivered: "signal-miss" comes back.
    void dropNextSocketSignal();
    void setPresent(const std::vector<std::string>& peers);
    void sendToHost(const QString& frame);
    bool hostJoined() const;
    int socketConnects() const;
    std::vector<std::pair<int, QString>> socketCloses() const;
    QStringList socketFrames() const;
    void dropSocket();

    MailboxBook& mailbox() { return mailbox_; }
    TurnDesk& turn() { return turn_; }

    std::vector<Request> requests() const;
    // Whether `k` is the secret of the room's invite `inviteId` (what its link carries).
    bool linkOpens(const std::string& inviteId, const std::string& k) const;
    int count(const std::string& action) const;
    Request last(const std::string& action) const;
    void clearRequests();
    std::string roomId() const;
    std::string hostToken() const;
    // The invites of the room: id → link.
    std::map<std::string, std::string> invites() const;

signals:
    // A guest opened the room's invite link "<base>/j/<invite>?k=<secret>" (on the
    // listener's thread; a receiver on another thread gets it queued).
    void linkOpened(const QString& inviteId);
    // A phone opened a mailbox's page ("cam.php" or "t/") with "?s=<mailbox>&k=<code>" and
    // joined as `peer`; `pin` and `dev` are what the phone's user gave ("pin", "dev");
    // "hold" asks for a phone whose camera gives no picture yet.
    void phoneJoined(const QString& page, const QString& mailbox, const QString& peer, const QString& pin, const QString& dev,
                     bool holdPicture);
    // The page was asked to close ("&leave=<peer>").
    void phoneLeaving(const QString& mailbox, const QString& peer);

private:
    struct Room {
        std::string id, hostToken;
        std::map<std::string, std::string> invites; // id → link
        std::map<std::string, std::string> joinedBy; // peer → the invite it opened
        std::vector<Json> messages;
        long long seq = 0;
        bool forgotten = false;
    };
    std::string handle(const std::string& body, int& status);
    Json answer(const std::string& action, const Json& body);
    void onSocket();

    TestPki pki_;
    MailboxBook mailbox_;
    TurnDesk turn_;
    std::unique_ptr<TlsConnectionList> connections_; // outlives the server's connections
    std::unique_ptr<httplib::SSLServer> http_;
    std::thread thread_;
    int port_ = 0;
    QWebSocketServer* ws_ = nullptr;
    QPointer<QWebSocket> host_;

    mutable std::mutex mutex_;
    std::condition_variable heldCv_;
    bool releasing_ = false;
    int held_ = 0;
    std::map<std::string, std::deque<Fault>> faults_;
    std::map<std::string, Fault> always_;
    std::vector<Request> requests_;
    std::map<std::string, Room> rooms_;
    std::string current_;
    std::string otherId_;
    std::string wsUrlOverride_;
    bool wsUrlSet_ = false;
    std::function<bool(const std::string&)> appTokenCheck_;
    Json ice_ = Json::array({Json{{"urls", Json::array({"stun:127.0.0.1:3478"})}}});
    Json state_;
    std::map<std::string, std::vector<Sent>> sent_;
    int nextId_ = 0;
    bool refuseJoin_ = false, silent_ = false, dropSignal_ = false, joined_ = false;
    int connects_ = 0;
    std::set<std::string> present_;
    std::vector<std::pair<int, QString>> closes_;
    QStringList frames_;
};

} // namespace testsupport
