/*
 * Serves the mailbox protocol in memory, so a test can drive both ends of the exchange without a
 * network beyond loopback. A listener thread parses each POST and passes it to `answer`, which
 * records it, applies any scripted failure and then reads or changes the mailbox it names. The
 * test thread reaches the same state through the public methods. One mutex guards the mailboxes,
 * the call log and the failures, and the readers return copies, so results stay valid while
 * requests keep arriving.
 */
#pragma once
// The phone mailbox of the video-call server (`cam_api.php`) on 127.0.0.1, port 0:
// "pc_open", "pc_poll", "pc_send" and "pc_close" with their error codes, every call
// recorded. Tests play the phone: `phoneSays` puts a message into a mailbox, `sent`
// lists what the computer sent to its phones.

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class FakeMailbox {
public:
    using Json = nlohmann::ordered_json;

    FakeMailbox()
    {
        // The route is set and the port bound before the thread starts, so `origin` is right once
        // construction ends.
        http_.Post("/cam_api.php", [this](const httplib::Request& req, httplib::Response& res) {
            // With exceptions off, malformed JSON becomes a discarded value, which `answer` turns
            // into "bad_request".
            const Json body = Json::parse(req.body, nullptr, false);
            res.set_content(answer(body).dump(), "application/json");
        });
        // One request per connection, so stopping never waits for idle keep-alive ones.
        http_.set_keep_alive_max_count(1);
        port_ = http_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { http_.listen_after_bind(); });
    }
    ~FakeMailbox()
    {
        // `stop` ends the listening loop so that `join` can return; the thread uses the other
        // members and must finish before they are destroyed.
        http_.stop();
        if (thread_.joinable())
            thread_.join();
    }

    std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // The phone `from` sends a message through mailbox `s`.
    void phoneSays(const std::string& s, const std::string& from, const std::string& type, Json data = Json::object())
    {
        std::lock_guard lock(mutex_);
        Box& box = boxes_[s];
        // Ids start at 1 in each mailbox, so a poll with `since` 0 gets everything. A message may
        // be queued before the mailbox is opened.
        box.queue.push_back(Json{{"id", ++box.last}, {"from", from}, {"type", type}, {"data", std::move(data)}});
    }

    // What the computer sent through mailbox `s` ({"to", "type", "data"|"batch"}).
    std::vector<Json> sent(const std::string& s)
    {
        std::lock_guard lock(mutex_);
        return boxes_[s].sent;
    }
    std::vector<Json> sentTo(const std::string& s, const std::string& peer, const std::string& type = {})
    {
        std::vector<Json> out;
        // `sent` takes the lock itself; holding the non-recursive mutex here would deadlock.
        for (const Json& m : sent(s))
            if (m.value("to", "") == peer && (type.empty() || m.value("type", "") == type))
                out.push_back(m);
        return out;
    }
    std::vector<Json> calls()
    {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    int count(const std::string& action)
    {
        int n = 0;
        for (const Json& c : calls())
            n += c.value("a", "") == action ? 1 : 0;
        return n;
    }
    bool open(const std::string& s)
    {
        std::lock_guard lock(mutex_);
        return boxes_[s].open;
    }
    // The next calls of `action` answer this error code.
    void failNext(const std::string& action, const std::string& code, int times = 1)
    {
        std::lock_guard lock(mutex_);
        // Replaces any earlier script for the action; `times` 0 cancels it.
        failures_[action] = {code, times};
    }

private:
    struct Box {
        bool open = false;
        std::string pk;
        std::string k;
        long long last = 0;
        std::vector<Json> queue;
        std::vector<Json> sent;
    };

    static Json error(const std::string& code) { return Json{{"ok", false}, {"error", {{"code", code}}}}; }

    Json answer(const Json& body)
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(body);
        if (!body.is_object())
            return error("bad_request");
        const std::string a = body.value("a", "");
        const std::string s = body.value("s", "");
        const std::string pk = body.value("pk", "");
        // Checked before the mailbox is looked up, so a failed "pc_open" claims nothing, though
        // the call is still recorded.
        if (auto f = failures_.find(a); f != failures_.end() && f->second.second > 0) {
            --f->second.second;
            return error(f->second.first);
        }
        Box& box = boxes_[s];
        if (a == "pc_open") {
            // The first `pk` keeps the mailbox even after "pc_close"; the same `pk` may open it
            // again.
            if (!box.pk.empty() && box.pk != pk)
                return error("taken");
            box.pk = pk;
            box.k = body.value("k", "");
            box.open = true;
            return Json{{"ok", true}};
        }
        // An unknown action on a closed mailbox therefore gets "no_session", not "bad_action".
        if (!box.open)
            return error("no_session");
        if (box.pk != pk)
            return error("bad_key");
        if (a == "pc_poll") {
            const long long since = body.value("since", 0LL);
            Json messages = Json::array();
            // Polling removes nothing, so the caller must advance `since`: with ids 1 to 3 queued,
            // `since` 1 returns messages 2 and 3 with cursor 3, and polling from 3 returns none.
            for (const Json& m : box.queue)
                if (m["id"].get<long long>() > since)
                    messages.push_back(Json{{"from", m["from"]}, {"type", m["type"]}, {"data", m["data"]}});
            return Json{{"ok", true}, {"cursor", box.last}, {"messages", messages}};
        }
        if (a == "pc_send") {
            Json m{{"to", body.value("to", "")}, {"type", body.value("type", "")}};
            if (body.contains("data"))
                m["data"] = body["data"];
            if (body.contains("batch"))
                m["batch"] = body["batch"];
            box.sent.push_back(m);
            return Json{{"ok", true}};
        }
        if (a == "pc_close") {
            // Queue, sent messages and id counter survive, so numbering continues after a
            // reopening.
            box.open = false;
            return Json{{"ok", true}};
        }
        return error("bad_action");
    }

    httplib::Server http_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::map<std::string, Box> boxes_;
    std::vector<Json> calls_;
    std::map<std::string, std::pair<std::string, int>> failures_;
};

} // namespace testsupport
