#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/fake_backend.h"

namespace testsupport {

// An organisation on the fake backend, as the administration screens see it: seeded
// generated users over three editions and the six role codes (with follow-ups,
// countries, professions and app versions), the figures counted from them, and the
// server, ad and YouTube-usage settings, stored when saved. One table says which roles
// may make which call; any other role is refused with HTTP 403 and a message. Each call
// can be given a fault: a refusal, a delay or a dropped connection.
class OrgDataSet {
public:
    using Json = nlohmann::ordered_json;
    using RoleOf = std::function<std::string(const RecordedRequest&)>;

    static const std::vector<std::string>& roleCodes(); // the six role codes
    static const std::vector<std::string>& editions();  // the three edition keys
    // The roles that may make a call ("admin/stats" ...); empty for a call not in the table.
    static std::set<std::string> rolesAllowed(const std::string& call);
    static std::vector<std::string> calls();

    // Routes under `apiPrefix` ("/v19/index.php/"). `roleOf` names the signed-in role of
    // a request; by default the bearer tokens issued by `tokenFor` decide.
    OrgDataSet(FakeBackend& backend, int userCount = 300, unsigned seed = 22, RoleOf roleOf = {},
               std::string apiPrefix = "/v19/index.php/");

    // A token whose requests count as signed in with `role`.
    std::string tokenFor(const std::string& role);

    struct Fault {
        // refuse: HTTP 200 with status false; answer: `reply` in place of the data;
        // delay: the answer (or `reply` when given) comes `delayMs` late; drop: the
        // connection ends mid-reply.
        enum class Kind { refuse, answer, delay, drop } kind = Kind::refuse;
        int delayMs = 0;
        Json reply;          // refuse: status false and a message by default
        int times = -1;      // how many requests it hits; -1 every one
    };
    void setFault(const std::string& call, Fault fault);
    void clearFaults();

    std::vector<Json> users() const;
    Json stats() const;
    std::map<std::string, std::string> settings() const;
    Json adSettings() const;
    Json youtubeUsage() const;
    void setYoutubeUsage(long long used, long long limit, bool blocked, bool ready = true);
    int contentRefreshes() const;

private:
    void install();
    void route(const std::string& method, const std::string& call,
               std::function<FakeResponse(const RecordedRequest&)> answer);
    FakeResponse usageReply() const;

    FakeBackend& backend_;
    RoleOf roleOf_;
    std::string prefix_;
    mutable std::mutex mutex_;
    std::vector<Json> users_;
    std::map<std::string, std::string> settings_;
    Json ads_;
    long long ytUsed_ = 0, ytLimit_ = 10000;
    bool ytBlocked_ = false, ytReady_ = true;
    Json ytTop_ = Json::array();
    int refreshes_ = 0;
    std::map<std::string, Fault> faults_;
    std::map<std::string, std::string> tokens_;
};

} // namespace testsupport
