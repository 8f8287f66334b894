/*
 * Builds an organisation in memory from a seed and answers HTTP calls about it on a fake backend.
 * The constructor draws the users, fills in the settings and usage figures, and then registers the
 * handlers. Every handler goes through `route`, which checks the caller's role against one table,
 * applies a planned fault if there is one, and only then runs the handler's own code. The data,
 * the tokens and the faults share one mutex that is not recursive, so code that holds it must not
 * call a method that locks it again. Tokens from `tokenFor` are how a later request is matched to
 * a role, an edition and an account.
 */
#include "support/org_data_set.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <random>
#include <thread>

namespace testsupport {

namespace {

// The size check has to come first, because this form of std::equal reads as many characters from
// `b` as `a` has. The lambda takes unsigned char since std::toupper is undefined for negative
// values, which a plain char can hold.
bool equalsIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) { return std::toupper(x) == std::toupper(y); });
}
using Json = nlohmann::ordered_json;

// The order matters to the constructor: the first six users take these roles by position, and
// "user" must stay at index 0 because the later draw of another role uses indexes 1 to 5.
const std::vector<std::string> kOrgRoles = {"user", "admin", "sub_admin", "reseller", "sales_manager", "designer"};
// The constructor draws an index from 0 to 2 for this list, so a change in its length needs a
// change there too.
const std::vector<std::string> kOrgEditions = {"MASTER", "NORTHSTAR", "RIVERSIDE"};

// Who may make which call, after the panel's gates: the dashboard is offered to every
// panel role but the sales manager, the edition list is loaded for administrators and
// sub-administrators, the settings tab and the content refresh are administrators' only.
const std::map<std::string, std::set<std::string>> kOrgGates = {
    {"admin/stats", {"admin", "sub_admin", "reseller", "designer"}},
    {"admin/resellers", {"admin", "sub_admin"}},
    {"admin/refresh_content", {"admin"}},
    {"admin/settings", {"admin"}},
    {"admin/settings_update", {"admin"}},
    {"admin/ad_settings", {"admin"}},
    {"admin/ad_settings_update", {"admin"}},
    {"admin/youtube_usage", {"admin"}},
    {"admin/youtube_usage_save", {"admin"}},
    {"admin/youtube_usage_reset", {"admin"}},
    {"admin/users", {"admin", "sub_admin", "reseller", "sales_manager"}},
    {"admin/users_export", {"admin", "sub_admin", "reseller"}},
    {"admin/user_create", {"admin", "sub_admin", "reseller"}},
    {"admin/user_update", {"admin", "sub_admin", "reseller"}},
    {"admin/followup_add", {"admin", "sub_admin", "reseller", "sales_manager"}},
    // The card menu's account actions, as the menu offers them to each role.
    {"admin/user/*", {"admin", "reseller"}},
    {"admin/user_status", {"admin", "sub_admin", "reseller"}},
    {"admin/user_youtube_units", {"admin", "reseller"}},
    {"admin/user_logins", {"admin"}},
    {"admin/logout_all_devices", {"admin"}},
    {"admin/set_op_code", {"admin"}},
    {"admin/user_view_password", {"admin", "reseller", "sales_manager"}},
    {"admin/user_reset_password", {"admin", "reseller", "sales_manager"}},
    {"agency/sub_agency_reset_password", {"agency"}},
    {"admin/agencies", {"admin"}},
    {"admin/agency_create", {"admin"}},
    {"admin/agency_update", {"admin"}},
    {"admin/set_agency_refer", {"admin"}},
    {"admin/agency_frame_limit", {"admin"}},
    {"admin/search_users", {"admin"}},
    {"admin/reseller/*", {"admin"}},
    {"admin/reseller_status", {"admin"}},
    {"admin/reseller_create", {"admin"}},
    {"admin/reseller_update", {"admin"}},
    {"admin/reseller_integrations/*", {"admin"}},
    {"admin/reseller_integrations_update", {"admin"}},
    {"admin/mail_test", {"admin"}},
    {"agency/reporter_reset_password", {"agency"}},
    {"agency/reporters", {"agency"}},
    {"agency/reporter_create", {"agency"}},
    {"agency/reporter_status", {"agency"}},
    {"agency/reporter_logout", {"agency"}},
    {"agency/reporter_permissions", {"agency"}},
    {"agency/content", {"agency"}},
    {"agency/content_ids", {"agency"}},
    {"agency/content_toggle", {"agency"}},
    // A distributor's own agencies; the data set refuses agencies that are none.
    {"agency/sub_agencies", {"agency"}},
    {"agency/sub_agency_create", {"agency"}},
    {"agency/sub_agency_update", {"agency"}},
    {"agency/sub_agency_reset_device", {"agency"}},
    {"agency/sub_agency_reporters", {"agency"}},
    {"agency/sub_agency_reporter_reset_device", {"agency"}},
    {"agency/sub_agency_logo", {"agency"}},
    {"agency/sub_agency_logo_delete", {"agency"}},
    {"agency/sub_agency_logo_min_scale", {"agency"}},
    {"admin/agency_reporters", {"admin"}},
    {"admin/reporter_reset_device", {"admin"}},
    {"admin/agency_logo", {"admin"}},
    {"admin/agency_logo_delete", {"admin"}},
    {"admin/agency_logo_min_scale", {"admin"}},
    {"referral/my_referers", {"user", "agency", "admin", "sub_admin", "reseller", "sales_manager", "designer"}},
};

// Puts "status": true first and copies the fields of `body` after it. A "status" field in `body`
// would overwrite the true.
FakeResponse orgOk(Json body = Json::object())
{
    Json out = {{"status", true}};
    for (auto& [k, v] : body.items())
        out[k] = v;
    return FakeResponse::json(out);
}
} // namespace

const std::vector<std::string>& OrgDataSet::roleCodes() { return kOrgRoles; }
const std::vector<std::string>& OrgDataSet::editions() { return kOrgEditions; }

std::set<std::string> OrgDataSet::rolesAllowed(const std::string& call)
{
    const auto it = kOrgGates.find(call);
    return it == kOrgGates.end() ? std::set<std::string>() : it->second;
}

// Lists the table's keys in the map's sorted order, with the wildcard entries as they are written
// there.
std::vector<std::string> OrgDataSet::calls()
{
    std::vector<std::string> out;
    for (const auto& [call, roles] : kOrgGates)
        out.push_back(call);
    return out;
}

// The users depend on the order of the draws from one generator. An extra or removed draw inside
// the loop shifts every value after it, so tests that rely on a certain seeded user would see
// another one.
OrgDataSet::OrgDataSet(FakeBackend& backend, int userCount, unsigned seed, RoleOf roleOf, std::string apiPrefix)
    : backend_(backend), roleOf_(std::move(roleOf)), prefix_(std::move(apiPrefix))
{
    static const char* first[] = {"Asha", "Ravi", "Meera", "Tom", "Lena", "Omar", "Sara", "Jon", "Priya", "Ken", "Nora", "Ivan"};
    static const char* last[] = {"Rao", "Patel", "Khan", "Berg", "Silva", "Moreau", "Ito", "Novak", "Diaz", "Okafor"};
    static const char* countries[] = {"India", "Nepal", "Kenya", "Germany", "Brazil", ""};
    static const char* professions[] = {"Reporter", "Editor", "Camera", "Anchor", "Student", ""};
    static const char* versions[] = {"2.4.0", "2.5.1", "2.6.0", "2.6.1"};
    static const char* outcomes[] = {"", "", "interested", "callback", "no_answer", "busy", "not_interested", "converted", "other"};
    std::mt19937 random(seed);
    // Gives 0 to n - 1, and `n` must be above zero. The standard fixes the numbers mt19937
    // produces but not those of its distributions, so the plain remainder keeps the draw
    // independent of the library.
    auto pick = [&random](int n) { return int(random() % unsigned(n)); };
    // Ids start at 1000, so 1000 is a "user", 1001 an "admin" and so on up to 1005, a "designer".
    // From the seventh account on, a draw of 0 to 6 out of ten gives a plain user and the rest
    // share the other five roles. With a `userCount` below six the last roles are missing.
    for (int i = 0; i < userCount; ++i) {
        // Every role occurs at least once, most accounts are plain users.
        const std::string role = i < int(kOrgRoles.size()) ? kOrgRoles[size_t(i)]
                                 : pick(10) < 7          ? "user"
                                                         : kOrgRoles[size_t(1 + pick(5))];
        const std::string name = std::string(first[pick(12)]) + " " + last[pick(10)];
        static const char* languages[] = {"Hindi", "English", "Tamil", "Bengali", ""};
        static const char* codes[] = {"IN", "NP", "KE", "DE", "BR", ""};
        // One index serves both the country names and the codes, so the two agree; index 5 leaves
        // both empty.
        const int country = pick(6);
        char created[32];
        // Days stop at 28 so that the date exists in every month, February included.
        std::snprintf(created, sizeof created, "2026-%02d-%02d 10:00:00", 1 + pick(12), 1 + pick(28));
        // The phone is "98" and a number from 10000000 to 99999998, which makes ten digits each
        // time. About one account in five gets status 0, inactive.
        Json user = {{"id", 1000 + i},
                     {"name", name},
                     {"email", "user" + std::to_string(1000 + i) + "@org.example"},
                     {"phone", "98" + std::to_string(10000000 + int(random() % 89999999))},
                     {"role", role},
                     {"status", pick(5) == 0 ? 0 : 1},
                     {"reseller_key", kOrgEditions[size_t(pick(3))]},
                     {"country", countries[country]},
                     {"country_code", codes[country]},
                     {"preferred_language", languages[pick(5)]},
                     {"profession", professions[pick(6)]},
                     {"app_version", versions[pick(4)]},
                     {"created_at", created}};
        // Two of the nine outcomes are empty, and such a user gets no follow-up keys at all rather
        // than empty ones.
        const char* outcome = outcomes[pick(9)];
        if (*outcome) {
            char next[32];
            // The day runs from 10 to 27, so it has two digits and is valid in December.
            std::snprintf(next, sizeof next, "2026-12-%02d 11:00:00", 10 + pick(18));
            user["last_followup_outcome"] = outcome;
            user["last_followup_note"] = "Called about the renewal";
            user["last_followup_at"] = "2026-11-20 09:30:00";
            user["next_followup_at"] = next;
        }
        // Each account gets a password here; `installAccounts` later takes it away from the ids
        // that divide by ten.
        passwords_[1000 + i] = "pass-" + std::to_string(1000 + i);
        users_.push_back(std::move(user));
    }
    // A few customers the sales desk must cope with: no phone to call, and follow-up
    // dates a backend wrote by hand. Set after the draw so the seeded users stay as they were.
    std::map<std::string, int> plainUsers;
    // Counts plain users per edition in list order: the fifth of each edition loses its phone and
    // the sixth gets dates that are no dates. An edition with fewer plain users has no such
    // customer, so a test that needs them must ask for enough users.
    for (Json& u : users_) {
        if (u.value("role", "") != "user")
            continue;
        const int n = ++plainUsers[u.value("reseller_key", "")];
        if (n == 5) {
            u.erase("phone");
        } else if (n == 6) {
            // No note is written here, so a user whose drawn outcome was empty ends up with an
            // outcome but without "last_followup_note".
            u["last_followup_outcome"] = "callback";
            u["last_followup_at"] = "yesterday evening";
            u["next_followup_at"] = "after the holidays";
        }
    }
    // Three of the values end in the seed, so sets built from different seeds answer with
    // different ones.
    settings_ = {{"google_drive_client_id", "1234-demo.apps.googleusercontent.com"},
                 {"google_drive_client_secret", "drive-secret-" + std::to_string(seed)},
                 {"jq_project_secret", "report-phrase-" + std::to_string(seed)},
                 {"videocall_base_url", "https://call.org.example"},
                 {"videocall_link_secret", "call-secret-" + std::to_string(seed)},
                 {"maintenance_note", "kept by the server"}};
    // "ads_enabled" is kept as the number 1 or 0, and the update handler stores it in the same
    // form.
    ads_ = {{"banner_ad_unit_android", "ca-app-pub-1111/2222"},
            {"interstitial_ad_unit_android", "ca-app-pub-1111/3333"},
            {"rewarded_ad_unit_android", "ca-app-pub-1111/4444"},
            {"ads_enabled", 1},
            {"whatsapp_number", "919800000000"},
            {"whatsapp_message", "Hello from the newsroom"}};
    ytUsed_ = 0;
    // Takes the users at positions 0, 7 and 14 with 1600, 1200 and 800 units, which makes
    // `ytUsed_` 3600. Fewer than 15 users give a shorter list and a smaller total. Name and email
    // are copied, so later changes to a user do not show here.
    for (size_t i = 0; i < users_.size() && ytTop_.size() < 3; i += 7) {
        const long long used = 1600 - 400 * (long long)ytTop_.size();
        ytTop_.push_back({{"name", users_[i]["name"]}, {"email", users_[i]["email"]}, {"used", used}});
        ytUsed_ += used;
    }
    // This has to come last: `installAccounts` removes some of the passwords stored above, and
    // before the loop it would find none to remove.
    install();
}

// The number in the token is the count of tokens so far plus one, so the first for an
// administrator is "org-admin-1". That keeps tokens distinct as long as none is taken out of
// `tokens_`. The three maps are filled under one lock, so a request cannot find the role without
// its edition.
std::string OrgDataSet::tokenFor(const std::string& role, const std::string& edition, long long userId)
{
    std::lock_guard lock(mutex_);
    const std::string token = "org-" + role + "-" + std::to_string(tokens_.size() + 1);
    tokens_[token] = role;
    tokenUsers_[token] = userId;
    // An edition that is passed in wins over the role's default, whatever the role is.
    tokenEditions_[token] = !edition.empty()                                 ? edition
                            : role == "reseller" || role == "sales_manager" ? "NORTHSTAR"
                                                                             : "MASTER";
    return token;
}

// `call` must be spelled as in the role table, star included, because `route` looks faults up by
// that name and not by the request's path. A second fault for the same call replaces the first
// together with its remaining count.
void OrgDataSet::setFault(const std::string& call, Fault fault)
{
    std::lock_guard lock(mutex_);
    if (fault.kind == Fault::Kind::refuse && fault.reply.is_null())
        fault.reply = {{"status", false}, {"message", "The server refused " + call}};
    faults_[call] = std::move(fault);
}

// A request that has already picked its fault keeps it, since `route` works on a copy.
void OrgDataSet::clearFaults()
{
    std::lock_guard lock(mutex_);
    faults_.clear();
}

std::vector<Json> OrgDataSet::users() const
{
    std::lock_guard lock(mutex_);
    return users_;
}

// Counts all accounts, staff included, when `edition` is empty. It takes the lock itself, so a
// handler must call it without holding the mutex.
Json OrgDataSet::stats(const std::string& edition) const
{
    std::lock_guard lock(mutex_);
    long long total = 0, active = 0, admins = 0;
    for (const Json& u : users_) {
        // A record without a key is the organisation's own (the main edition).
        const Json key = u.value("reseller_key", Json());
        const std::string own = key.is_string() && !key.get<std::string>().empty() ? key.get<std::string>() : std::string("MASTER");
        // Case does not matter here: "northstar" counts the same accounts as "NORTHSTAR".
        if (!edition.empty() && !equalsIgnoringCase(own, edition))
            continue;
        ++total;
        // A record without a status counts as inactive, because the default is 0. "sub_admin"
        // accounts are not part of the administrators' count.
        active += u.value("status", 0) == 1;
        admins += u.value("role", "") == "admin";
    }
    return {{"total_users", total}, {"active_users", active}, {"admin_count", admins}, {"inactive", total - active}};
}

std::map<std::string, std::string> OrgDataSet::settings() const
{
    std::lock_guard lock(mutex_);
    return settings_;
}

Json OrgDataSet::adSettings() const
{
    std::lock_guard lock(mutex_);
    return ads_;
}

// Parses the reply that the route sends, so a test compares against the same figures the client
// saw, with "status" among them. It takes no lock because `usageReply` does.
Json OrgDataSet::youtubeUsage() const
{
    return nlohmann::ordered_json::parse(usageReply().body);
}

// The list of top users stays as it was, so its units need not add up to `used` afterwards.
void OrgDataSet::setYoutubeUsage(long long used, long long limit, bool blocked, bool ready)
{
    std::lock_guard lock(mutex_);
    ytUsed_ = used;
    ytLimit_ = limit;
    ytBlocked_ = blocked;
    ytReady_ = ready;
}

int OrgDataSet::contentRefreshes() const
{
    std::lock_guard lock(mutex_);
    return refreshes_;
}

// With 12000 used of 10000, "left" stops at 0 and "blocked" turns true even if the flag was never
// set. A limit of 0 also leaves 0 but does not block by itself; then only `ytBlocked_` decides.
FakeResponse OrgDataSet::usageReply() const
{
    std::lock_guard lock(mutex_);
    const long long left = std::max(0LL, ytLimit_ - ytUsed_);
    return orgOk({{"used", ytUsed_},
                  {"limit", ytLimit_},
                  {"left", left},
                  {"blocked", ytBlocked_ || (ytLimit_ > 0 && ytUsed_ >= ytLimit_)},
                  {"ready", ytReady_},
                  {"top", ytTop_}});
}

// Wraps `answer` in the steps shared by all calls: role, fault, data. The role comes first, so a
// refused caller does not use up a fault that is limited to a number of requests.
void OrgDataSet::route(const std::string& method, const std::string& call,
                       std::function<FakeResponse(const RecordedRequest&)> answer)
{
    // The handler keeps `this`, so the data set has to live as long as the backend may still serve
    // requests.
    backend_.onHandler(method, prefix_ + call, [this, call, answer = std::move(answer)](const RecordedRequest& r) {
        const std::string role = roleOfRequest(r);
        // An unknown token has the empty role, which no table entry contains, so it gets the same
        // 403 as a wrong role.
        if (!rolesAllowed(call).count(role))
            return FakeResponse::json({{"status", false}, {"message", "Your role may not use " + call}}, 403);
        std::optional<Fault> fault;
        {
            std::lock_guard lock(mutex_);
            const auto it = faults_.find(call);
            // A count of 2 hits two requests and then stays in the map at 0, which no longer
            // matches. A negative count is not reduced and so never runs out.
            if (it != faults_.end() && it->second.times != 0) {
                // The copy lets the lock go before the handler runs. Handlers take the same mutex,
                // so holding it any longer would deadlock.
                fault = it->second;
                if (it->second.times > 0)
                    --it->second.times;
            }
        }
        // The handler does not run in these two cases, so a refused save leaves the stored data
        // unchanged.
        if (fault && (fault->kind == Fault::Kind::refuse || fault->kind == Fault::Kind::answer))
            return FakeResponse::json(fault->reply, fault->httpStatus);
        // A delay with its own reply skips the handler as well. A delay without one, and a drop,
        // run it at once: the change is already stored while the client still waits or loses the
        // connection.
        FakeResponse out = fault && fault->kind == Fault::Kind::delay && !fault->reply.is_null()
                               ? FakeResponse::json(fault->reply)
                               : answer(r);
        if (fault && fault->kind == Fault::Kind::delay) {
            out.delayMs = fault->delayMs;
            out.beforeAnswer = fault->beforeAnswer;
        }
        // A body of 200 bytes is announced as 300 and cut to 100. The announced length must be
        // taken before the cut.
        if (fault && fault->kind == Fault::Kind::drop) {
            // Promise more than is sent and stop halfway: the connection ends mid-reply.
            out.announcedLength = (long long)out.body.size() + 100;
            out.body.resize(out.body.size() / 2);
        }
        return out;
    });
}

// A `roleOf_` given to the constructor decides alone, and the tokens are then not consulted for
// the role. It runs without the lock.
std::string OrgDataSet::roleOfRequest(const RecordedRequest& r) const
{
    if (roleOf_)
        return roleOf_(r);
    const std::string auth = r.header("Authorization");
    std::lock_guard lock(mutex_);
    // rfind with position 0 tests for the prefix only, and 7 is the length of "Bearer ". Any other
    // form of the header counts as not signed in.
    const auto it = auth.rfind("Bearer ", 0) == 0 ? tokens_.find(auth.substr(7)) : tokens_.end();
    return it == tokens_.end() ? std::string() : it->second;
}

// Gives 0 for a token that was not issued here. Seeded ids start at 1000, so 0 matches none of
// those accounts.
long long OrgDataSet::userIdOfRequest(const RecordedRequest& r) const
{
    const std::string auth = r.header("Authorization");
    std::lock_guard lock(mutex_);
    const auto it = auth.rfind("Bearer ", 0) == 0 ? tokenUsers_.find(auth.substr(7)) : tokenUsers_.end();
    return it == tokenUsers_.end() ? 0 : it->second;
}

// Asks the set's own tokens first, then the `editionOf_` callback, and falls back to the main
// edition.
std::string OrgDataSet::editionOf(const RecordedRequest& r) const
{
    const std::string auth = r.header("Authorization");
    std::lock_guard lock(mutex_);
    const auto it = auth.rfind("Bearer ", 0) == 0 ? tokenEditions_.find(auth.substr(7)) : tokenEditions_.end();
    if (it != tokenEditions_.end())
        return it->second;
    // The callback runs while the mutex is held, so it must not call a method of this set that
    // locks.
    const std::string own = editionOf_ ? editionOf_(r) : std::string();
    return own.empty() ? std::string("MASTER") : own;
}

void OrgDataSet::setEditionOf(EditionOf editionOf)
{
    std::lock_guard lock(mutex_);
    editionOf_ = std::move(editionOf);
}

void OrgDataSet::setAgencyPassword(std::string password)
{
    std::lock_guard lock(mutex_);
    agencyPassword_ = std::move(password);
}

// Each call registered here needs an entry in the role table, or `route` refuses it to everyone.
// The handlers lock for themselves, except those that leave it to a method such as `stats` or
// `usageReply`.
void OrgDataSet::install()
{
    // A reseller's dashboard counts its own edition; the organisation's roles count all.
    route("GET", "admin/stats", [this](const RecordedRequest& r) {
        return orgOk({{"stats", stats(roleOfRequest(r) == "reseller" ? editionOf(r) : std::string())}});
    });
    route("POST", "admin/refresh_content", [this](const RecordedRequest&) {
        std::lock_guard lock(mutex_);
        ++refreshes_;
        return orgOk({{"message", "Apps will refresh"}});
    });
    route("GET", "admin/settings", [this](const RecordedRequest&) {
        std::lock_guard lock(mutex_);
        Json rows = Json::array();
        for (const auto& [key, value] : settings_)
            rows.push_back({{"setting_key", key}, {"value", value}});
        return orgOk({{"settings", rows}});
    });
    route("POST", "admin/settings_update", [this](const RecordedRequest& r) {
        const Json body = r.json();
        // `contains` is false for anything but an object, so a body of another type ends here too.
        if (!body.contains("settings") || !body["settings"].is_array())
            return FakeResponse::json({{"status", false}, {"message", "settings missing"}}, 400);
        std::lock_guard lock(mutex_);
        // Rows without a text key and a text value are passed over, and the reply still reports
        // success. Keys that are not sent keep their value, and new keys are added.
        for (const Json& row : body["settings"])
            if (row.contains("setting_key") && row["setting_key"].is_string() && row.contains("value") && row["value"].is_string())
                settings_[row["setting_key"].get<std::string>()] = row["value"].get<std::string>();
        return orgOk({{"message", "Settings saved"}});
    });
    route("GET", "admin/ad_settings", [this](const RecordedRequest&) { return orgOk({{"ad_settings", adSettings()}}); });
    route("POST", "admin/ad_settings_update", [this](const RecordedRequest& r) {
        const Json body = r.json();
        if (!body.is_object())
            return FakeResponse::json({{"status", false}, {"message", "body missing"}}, 400);
        std::lock_guard lock(mutex_);
        // Merges the sent keys into the stored ones. For "ads_enabled" only the boolean true
        // becomes 1; anything else, the number 1 included, is stored as 0.
        for (auto& [k, v] : body.items())
            ads_[k] = k == "ads_enabled" ? Json(v.is_boolean() && v.get<bool>() ? 1 : 0) : v;
        return orgOk({{"message", "Ad settings saved"}});
    });
    route("GET", "admin/youtube_usage", [this](const RecordedRequest&) { return usageReply(); });
    route("POST", "admin/youtube_usage_save", [this](const RecordedRequest& r) {
        const Json body = r.json();
        // Zero is accepted, while 10.0 is refused because it is not an integer in JSON terms.
        if (!body.contains("limit") || !body["limit"].is_number_integer() || body["limit"].get<long long>() < 0)
            return FakeResponse::json({{"status", false}, {"message", "limit must be a whole number"}}, 400);
        std::lock_guard lock(mutex_);
        ytLimit_ = body["limit"].get<long long>();
        return orgOk({{"message", "Allowance saved"}});
    });
    route("POST", "admin/youtube_usage_reset", [this](const RecordedRequest& r) {
        const Json body = r.json();
        std::lock_guard lock(mutex_);
        // Clears the count and the block but keeps the limit. The list of top users goes only when
        // the body asks for it with "users": true.
        ytUsed_ = 0;
        ytBlocked_ = false;
        if (body.value("users", false))
            ytTop_ = Json::array();
        return orgOk({{"message", "Today's count cleared"}});
    });
    installUsers();
    installAccounts();
    installAgencies();
    installEditions();
    installReporters();
    installDistributor();
}

} // namespace testsupport
