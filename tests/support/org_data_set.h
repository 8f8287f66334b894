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
    using EditionOf = std::function<std::string(const RecordedRequest&)>;

    static const std::vector<std::string>& roleCodes(); // the six role codes
    static const std::vector<std::string>& editions();  // the three edition keys
    // The roles that may make a call ("admin/stats" ...); empty for a call not in the table.
    static std::set<std::string> rolesAllowed(const std::string& call);
    static std::vector<std::string> calls();

    // Routes under `apiPrefix` ("/v19/index.php/"). `roleOf` names the signed-in role of
    // a request; by default the bearer tokens issued by `tokenFor` decide.
    OrgDataSet(FakeBackend& backend, int userCount = 300, unsigned seed = 22, RoleOf roleOf = {},
               std::string apiPrefix = "/v19/index.php/");

    // A token whose requests count as signed in with `role`. Resellers and sales
    // managers work for an edition: "NORTHSTAR" unless `edition` names another.
    // `userId` is whose account the token signs in (0: none of the set's).
    std::string tokenFor(const std::string& role, const std::string& edition = "", long long userId = 0);
    // For a backend that issues its own tokens: the edition a request's account works
    // for ("" for none: the main edition).
    void setEditionOf(EditionOf editionOf);

    struct Fault {
        // refuse: HTTP 200 with status false; answer: `reply` in place of the data;
        // delay: the answer (or `reply` when given) comes `delayMs` late; drop: the
        // connection ends mid-reply.
        enum class Kind { refuse, answer, delay, drop } kind = Kind::refuse;
        int delayMs = 0;
        Json reply{};        // refuse: status false and a message by default
        int times = -1;      // how many requests it hits; -1 every one
        int httpStatus = 200; // refuse and answer: the HTTP status of the reply
        // delay: runs before the answer goes (after `delayMs`), to hold it until the test lets it go.
        std::function<void()> beforeAnswer{};
    };
    void setFault(const std::string& call, Fault fault);
    void clearFaults();

    std::vector<Json> users() const;
    // The dashboard's counts over every account, or over one edition's (by its key).
    Json stats(const std::string& edition = std::string()) const;
    std::map<std::string, std::string> settings() const;
    Json adSettings() const;
    Json youtubeUsage() const;
    void setYoutubeUsage(long long used, long long limit, bool blocked, bool ready = true);
    int contentRefreshes() const;

    // ---- user management ----
    static constexpr int kUsersPerPage = 20;
    // Adds users (ids after the last one); the list's benchmarks grow the set.
    void addUsers(const std::vector<Json>& users);
    // The records a signed-in `role` of `edition` sees for the query `params` (the
    // list's keys, every page), in list order; what "admin/users" pages and
    // "admin/users_export" writes.
    std::vector<Json> matchingUsers(const std::multimap<std::string, std::string>& params, const std::string& role,
                                    const std::string& edition) const;
    // How long the last "admin/users" or "admin/users_export" took to select its users.
    long long lastSelectMicros() const;
    // The bytes of the workbook "admin/users_export" last sent.
    std::string lastExportBytes() const;
    // A stored password of a user (the data set keeps them as the backend would).
    std::string passwordOf(long long id) const;

    // ---- account actions ----
    // The sign-ins "admin/user_logins" answers for an account, and how many are active.
    void setLogins(long long id, Json logins, int activeCount);
    std::string opCodeOf(long long id) const;
    int logoutsOf(long long id) const;
    // The agency screens' resets: the account password a distributor confirms with, and
    // the password a sub-agency or reporter id was last given.
    static constexpr const char* kAgencyPassword = "agency-own-pass";
    // The password the signed-in agency confirms with, when it is not the one above.
    void setAgencyPassword(std::string password);
    std::string agencyResetOf(long long id) const;
    // ---- agency directory ----
    // The agency records as "admin/agencies" lists them, in list order.
    std::vector<Json> agencies() const;
    // ---- edition records ----
    static constexpr int kEditionsPerPage = 5;
    // The full records as stored, in list order.
    std::vector<Json> editionRecords() const;
    // The connected apps stored for an edition, secrets included (under "secret").
    Json integrationsOf(long long id) const;
    // The test mails sent: recipient and whose keys were used.
    std::vector<Json> mailTests() const;
    // ---- the agency's reporters ----
    // The signed-in agency's reporter records, in list order, and the ids signed out.
    std::vector<Json> reporters() const;
    std::vector<long long> reporterLogouts() const;
    // ---- the agency's reporter content ----
    // The catalogue the agency chooses from, and what it has activated by kind
    // ("category", "subcategory", "home_sub", "template"), stored as toggled.
    static Json contentCatalogue();
    std::set<long long> activatedContent(const std::string& kind) const;
    // ---- a distributor's agencies; reporters' devices ----
    // The distributor a request without an account of the set signs in as (the demo
    // agency's id); the directory's distributors 5001 and 5002 sign in by their ids.
    static constexpr long long kDistributorId = 3;
    // Every distributor's own agencies as stored, in list order.
    std::vector<Json> subAgencies() const;
    // The reporters of an agency (of the directory or a distributor's), with their devices.
    std::vector<Json> agencyReporters(long long agencyId) const;
    void setReporterBinding(long long reporterId, bool phone, bool pc);
    // How often a distributor's agency had its device released.
    int deviceResetsOf(long long subAgencyId) const;

private:
    void install();
    void route(const std::string& method, const std::string& call,
               std::function<FakeResponse(const RecordedRequest&)> answer);
    FakeResponse usageReply() const;
    void installUsers();
    void installAccounts();
    void installAgencies();
    void installEditions();
    void installReporters();
    void installDistributor();
    long long distributorOf(const RecordedRequest& r) const;
    // The distributor `me`'s own agency of this id, or null (under the lock).
    Json* ownSubAgency(long long me, long long id);
    Json* accountFor(long long id);
    struct Caller {
        std::string role, edition;
        long long userId = 0;
    };
    Caller callerOf(const RecordedRequest& r) const;
    static std::optional<FakeResponse> accountRefusal(const Caller& caller, const Json& u, bool passwords);
    long long userIdOfRequest(const RecordedRequest& r) const;
    std::string editionOf(const RecordedRequest& r) const;
    std::string roleOfRequest(const RecordedRequest& r) const;

    FakeBackend& backend_;
    RoleOf roleOf_;
    EditionOf editionOf_;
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
    std::map<std::string, std::string> tokenEditions_;
    std::map<long long, std::string> passwords_;
    std::map<std::string, long long> tokenUsers_;
    std::map<long long, std::pair<Json, int>> logins_;
    std::map<long long, std::string> opCodes_;
    std::map<long long, int> logouts_;
    std::map<long long, std::string> agencyResets_;
    std::vector<Json> agencies_;
    std::vector<Json> editions_;
    std::map<long long, Json> integrations_;
    std::vector<Json> mailTests_;
    std::vector<Json> reporters_;
    std::vector<long long> reporterLogouts_;
    std::map<std::string, std::set<long long>> activated_;
    std::vector<Json> subAgencies_;
    std::map<long long, std::vector<Json>> agencyReporters_;
    std::map<long long, int> deviceResets_;
    std::map<std::string, std::string> logoFiles_;
    std::set<long long> distributors_ = {kDistributorId, 5001, 5002};
    std::string agencyPassword_ = kAgencyPassword;
    long long lastSelectMicros_ = 0;
    std::string lastExport_;
};

} // namespace testsupport
