#pragma once
// The phone mailboxes of the video-call server (`cam_api.php`): "pc_open", "pc_poll",
// "pc_send" and "pc_close" with their error codes, every call recorded. Thread-safe: the
// server's request threads answer through `answer`, the test plays the phone with
// `phoneSays` and reads what the computer sent with `sent`. Scripted: error codes, raw
// reply bodies and replies held back until `release`.

#include <nlohmann/json.hpp>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

class MailboxBook {
public:
    using Json = nlohmann::ordered_json;

    ~MailboxBook() { release(); }

    // The phone `from` sends a message through mailbox `s`.
    void phoneSays(const std::string& s, const std::string& from, const std::string& type, Json data = Json::object())
    {
        std::lock_guard lock(mutex_);
        Box& box = boxes_[s];
        box.queue.push_back(Json{{"id", ++box.last}, {"from", from}, {"type", type}, {"data", std::move(data)}});
    }

    // A phone opens the link of mailbox `s` with the link code `k`: the server counts it
    // against the mailbox's "max" until it leaves. `peer` gets the phone's peer id.
    enum class Join { joined, badLink, full };
    Join phoneJoins(const std::string& s, const std::string& k, std::string* peer)
    {
        std::lock_guard lock(mutex_);
        Box& box = boxes_[s];
        if (!box.open || k.empty() || k != box.k)
            return Join::badLink;
        if (int(box.phones.size()) >= box.max)
            return Join::full;
        *peer = "ph" + std::to_string(++phonesSeen_);
        box.phones.push_back(*peer);
        return Join::joined;
    }
    void phoneLeaves(const std::string& s, const std::string& peer)
    {
        std::lock_guard lock(mutex_);
        std::erase(boxes_[s].phones, peer);
    }
    // Whether `k` opens mailbox `s` and `peer` is one of its phones.
    bool holdsPhone(const std::string& s, const std::string& k, const std::string& peer)
    {
        std::lock_guard lock(mutex_);
        const Box& box = boxes_[s];
        return box.open && !k.empty() && k == box.k && std::find(box.phones.begin(), box.phones.end(), peer) != box.phones.end();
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
        for (const Json& m : sent(s))
            if (m.value("to", "") == peer && (type.empty() || m.value("type", "") == type))
                out.push_back(m);
        return out;
    }
    // The ICE list and "max" the host gave with its last "pc_open" of mailbox `s`: what
    // the phone page hands its peer connection.
    Json ice(const std::string& s)
    {
        std::lock_guard lock(mutex_);
        return boxes_[s].ice;
    }
    int max(const std::string& s)
    {
        std::lock_guard lock(mutex_);
        return boxes_[s].max;
    }
    // The link code the phone must present to mailbox `s`.
    std::string linkCode(const std::string& s)
    {
        std::lock_guard lock(mutex_);
        return boxes_[s].k;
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
    // The mailbox is forgotten by the server: polls answer "no_session" until reopened.
    void forget(const std::string& s)
    {
        std::lock_guard lock(mutex_);
        boxes_[s].open = false;
    }
    // The next `times` calls of `action` answer this error code.
    void failNext(const std::string& action, const std::string& code, int times = 1)
    {
        std::lock_guard lock(mutex_);
        failures_[action] = {code, times};
    }
    // The next call of `action` answers this body as it stands (the action still acts).
    void replyNext(const std::string& action, std::string body)
    {
        std::lock_guard lock(mutex_);
        raw_[action].push_back(std::move(body));
    }
    // The next call of `action` is answered only at `release`.
    void holdNext(const std::string& action)
    {
        std::lock_guard lock(mutex_);
        hold_[action] += 1;
    }
    int held()
    {
        std::lock_guard lock(mutex_);
        return held_;
    }
    void release()
    {
        {
            std::lock_guard lock(mutex_);
            releasing_ = true;
        }
        cv_.notify_all();
    }

    // One request body; gives the reply body.
    std::string answer(const std::string& text)
    {
        std::unique_lock lock(mutex_);
        const Json body = Json::parse(text, nullptr, false);
        calls_.push_back(body);
        const std::string a = body.is_object() ? body.value("a", "") : "";
        if (auto h = hold_.find(a); h != hold_.end() && h->second > 0) {
            --h->second;
            ++held_;
            cv_.wait(lock, [this] { return releasing_; });
            --held_;
        }
        Json reply = act(body);
        if (auto r = raw_.find(a); r != raw_.end() && !r->second.empty()) {
            std::string scripted = std::move(r->second.front());
            r->second.pop_front();
            return scripted;
        }
        return reply.dump();
    }

private:
    struct Box {
        bool open = false;
        std::string pk;
        std::string k;
        int max = 0;
        Json ice = Json::array();
        long long last = 0;
        std::vector<Json> queue;
        std::vector<Json> sent;
        std::vector<std::string> phones; // joined through the link, not yet left
    };

    static Json error(const std::string& code) { return Json{{"ok", false}, {"error", {{"code", code}}}}; }

    Json act(const Json& body)
    {
        if (!body.is_object())
            return error("bad_request");
        const std::string a = body.value("a", "");
        const std::string s = body.value("s", "");
        const std::string pk = body.value("pk", "");
        if (auto f = failures_.find(a); f != failures_.end() && f->second.second > 0) {
            --f->second.second;
            return error(f->second.first);
        }
        Box& box = boxes_[s];
        if (a == "pc_open") {
            if (!box.pk.empty() && box.pk != pk)
                return error("taken");
            box.pk = pk;
            box.k = body.value("k", "");
            box.max = body.value("max", 0);
            box.ice = body.contains("ice") ? body["ice"] : Json::array();
            box.open = true;
            return Json{{"ok", true}};
        }
        if (!box.open)
            return error("no_session");
        if (box.pk != pk)
            return error("bad_key");
        if (a == "pc_poll") {
            const long long since = body.value("since", 0LL);
            Json messages = Json::array();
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
            box.open = false;
            return Json{{"ok", true}};
        }
        return error("bad_action");
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    bool releasing_ = false;
    int held_ = 0;
    std::map<std::string, Box> boxes_;
    int phonesSeen_ = 0;
    std::vector<Json> calls_;
    std::map<std::string, std::pair<std::string, int>> failures_;
    std::map<std::string, std::deque<std::string>> raw_;
    std::map<std::string, int> hold_;
};

} // namespace testsupport
