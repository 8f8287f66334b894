// The account routes of the organisation data set: deleting, activating, the YouTube
// unit limit, sign-ins and signing out everywhere, security codes, and viewing and
// resetting passwords, each under the rules of the signed-in role; and the agency
// screens' resets of a sub-agency's and a reporter's password.
#include "support/org_data_set.h"

namespace testsupport {

namespace {
using Json = nlohmann::ordered_json;

// Builds a success reply with "status" in front; a field of that name in `body` would replace it.
FakeResponse accountsOk(Json body = Json::object())
{
    Json out = {{"status", true}};
    for (auto& [k, v] : body.items())
        out[k] = v;
    return FakeResponse::json(out);
}

// The default is HTTP 200 with a false status, so a client has to read the body to notice such a
// refusal. Callers pass a code where the HTTP status should tell as well.
FakeResponse accountsRefuse(const std::string& message, int status = 200)
{
    return FakeResponse::json({{"status", false}, {"message", message}}, status);
}

// A missing key, a null and a record that is no object all give an empty text. Other types come
// back as their JSON text, so a password sent as the number 123456 is read as "123456".
std::string accountsText(const Json& record, const char* key)
{
    const auto it = record.find(key);
    if (it == record.end() || it->is_null())
        return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}

// Only a JSON integer counts: "1001" in quotes gives nothing. Zero and negative numbers pass and
// are left to the account lookup.
std::optional<long long> accountsId(const Json& body, const char* key)
{
    if (!body.is_object() || !body.contains(key) || !body[key].is_number_integer())
        return std::nullopt;
    return body[key].get<long long>();
}

// Designers and plain users are not staff here, so they cannot be given a security code.
bool accountsStaff(const Json& u)
{
    const std::string role = accountsText(u, "role");
    return role == "admin" || role == "sub_admin" || role == "reseller" || role == "sales_manager";
}
} // namespace

// The caller must hold the mutex for as long as it uses the pointer. It points into `users_`, so
// adding or erasing a user can make it invalid.
Json* OrgDataSet::accountFor(long long id)
{
    for (Json& u : users_)
        if (u.value("id", 0LL) == id)
            return &u;
    return nullptr;
}

// Must be called before the handler takes the lock, because each of the three lookups locks the
// mutex on its own.
OrgDataSet::Caller OrgDataSet::callerOf(const RecordedRequest& r) const
{
    return {roleOfRequest(r), editionOf(r), userIdOfRequest(r)};
}

// Decides whether a role that has passed the table may touch this one account; an empty result
// means yes. Administrators match none of the rules and pass. `passwords` switches on the rule
// that applies to viewing and resetting passwords only.
std::optional<FakeResponse> OrgDataSet::accountRefusal(const Caller& caller, const Json& u, bool passwords)
{
    const std::string& role = caller.role;
    const std::string& edition = caller.edition;
    // An account without an edition belongs to the main one. The comparison below is exact, so
    // upper and lower case count here, unlike in `stats`.
    const std::string key = accountsText(u, "reseller_key").empty() ? "MASTER" : accountsText(u, "reseller_key");
    // For a reseller of NORTHSTAR, a user of RIVERSIDE is refused, and so is a designer of
    // NORTHSTAR.
    if (role == "reseller" && (key != edition || accountsText(u, "role") != "user"))
        return accountsRefuse("This account is not yours to manage", 403);
    if (role == "sub_admin" && key != "MASTER")
        return accountsRefuse("This account belongs to another edition", 403);
    if (passwords && role == "sales_manager" && accountsText(u, "role") != "user")
        return accountsRefuse("You may only see customers' passwords", 403);
    return std::nullopt;
}

// Runs once while the set is built, after the users and their passwords exist. The pass over
// `passwords_` drops 1000, 1010, 1020 and so on, which gives tests accounts whose password cannot
// be shown until a reset stores a new one.
void OrgDataSet::installAccounts()
{
    // Older accounts keep only a hash: every tenth seeded one has no readable password.
    for (auto it = passwords_.begin(); it != passwords_.end();)
        it = it->first % 10 == 0 ? passwords_.erase(it) : std::next(it);
    route("DELETE", "admin/user/*", [this](const RecordedRequest& r) {
        const std::string tail = r.path.substr(r.path.rfind('/') + 1);
        // atoll gives 0 for text that does not start with a number, so such a path ends in the 400
        // below.
        const long long id = std::atoll(tail.c_str());
        if (id <= 0)
            return accountsRefuse("Invalid user id", 400);
        const Caller caller = callerOf(r);
        std::lock_guard lock(mutex_);
        Json* u = accountFor(id);
        if (!u)
            return accountsRefuse("User not found", 404);
        if (auto refused = accountRefusal(caller, *u, false))
            return *refused;
        // Checked after the account is found and allowed, so an unknown id gives 404 first. A
        // caller without an account has id 0 and cannot match, since `id` is above zero here.
        if (caller.userId == id)
            return accountsRefuse("You cannot delete your own account", 403);
        // The position comes from the distance between the pointer and the start of the vector.
        // `u` must not be used after the erase.
        users_.erase(users_.begin() + (u - users_.data()));
        passwords_.erase(id);
        return accountsOk({{"message", "User deleted"}});
    });
    route("POST", "admin/user_status", [this](const RecordedRequest& r) {
        const Json body = r.json();
        const auto id = accountsId(body, "user_id");
        // The request carries a boolean, while the record stores 1 or 0, the form `stats` counts.
        if (!id || !body.contains("status") || !body["status"].is_boolean())
            return accountsRefuse("user_id and status required", 400);
        const Caller caller = callerOf(r);
        std::lock_guard lock(mutex_);
        Json* u = accountFor(*id);
        if (!u)
            return accountsRefuse("User not found", 404);
        if (auto refused = accountRefusal(caller, *u, false))
            return *refused;
        const bool active = body["status"].get<bool>();
        // Only switching oneself off is refused; activating one's own account goes through.
        if (!active && caller.userId == *id)
            return accountsRefuse("You cannot deactivate your own account", 403);
        (*u)["status"] = active ? 1 : 0;
        return accountsOk({{"message", active ? "User activated" : "User deactivated"}});
    });
    route("POST", "admin/user_youtube_units", [this](const RecordedRequest& r) {
        const Json body = r.json();
        const auto id = accountsId(body, "user_id");
        // A limit of 0 is valid. Fractions, texts and negative numbers are refused before anything
        // is changed.
        if (!id || !body.contains("limit") || !body["limit"].is_number_integer() || body["limit"].get<long long>() < 0)
            return accountsRefuse("user_id and a limit of 0 or more required", 400);
        const Caller caller = callerOf(r);
        std::lock_guard lock(mutex_);
        Json* u = accountFor(*id);
        if (!u)
            return accountsRefuse("User not found", 404);
        if (auto refused = accountRefusal(caller, *u, false))
            return *refused;
        (*u)["youtube_units_limit"] = body["limit"].get<long long>();
        // Without "reset" the units already used stay as they are, so a new limit can lie below
        // them.
        if (body.value("reset", false))
            (*u)["youtube_units_used"] = 0;
        return accountsOk({{"message", "Limit saved"}});
    });
    route("GET", "admin/user_logins", [this](const RecordedRequest& r) {
        const auto it = r.params.find("user_id");
        // A missing or unreadable id becomes 0, which no seeded account has, and so leads to the
        // 404.
        const long long id = it == r.params.end() ? 0 : std::atoll(it->second.c_str());
        std::lock_guard lock(mutex_);
        if (!accountFor(id))
            return accountsRefuse("User not found", 404);
        // An account for which `setLogins` was not called answers with an empty list and no active
        // sign-ins.
        const auto found = logins_.find(id);
        const Json list = found == logins_.end() ? Json::array() : found->second.first;
        return accountsOk({{"logins", list}, {"active_count", found == logins_.end() ? 0 : found->second.second}});
    });
    route("POST", "admin/logout_all_devices", [this](const RecordedRequest& r) {
        const auto id = accountsId(r.json(), "user_id");
        std::lock_guard lock(mutex_);
        if (!id || !accountFor(*id))
            return accountsRefuse("User not found", 404);
        // Only the active count drops to 0; the rows set by `setLogins` stay listed. The counter
        // after it starts from 0 by itself and is what `logoutsOf` reports.
        logins_[*id].second = 0;
        ++logouts_[*id];
        return accountsOk({{"message", "Signed out everywhere"}});
    });
    route("POST", "admin/set_op_code", [this](const RecordedRequest& r) {
        const Json body = r.json();
        const auto id = accountsId(body, "user_id");
        if (!id || !body.contains("code") || !body["code"].is_string())
            return accountsRefuse("user_id and code required", 400);
        std::lock_guard lock(mutex_);
        Json* u = accountFor(*id);
        if (!u)
            return accountsRefuse("User not found", 404);
        // Comes after the lookup, so an unknown id gives 404 and a known account that is not staff
        // gives 403.
        if (!accountsStaff(*u))
            return accountsRefuse("Only staff accounts carry a security code", 403);
        const std::string code = body["code"].get<std::string>();
        // An empty code is the way to remove one. The map and the "has_op_code" flag in the record
        // change together, so the user list agrees with `opCodeOf`.
        if (code.empty())
            opCodes_.erase(*id);
        else
            opCodes_[*id] = code;
        (*u)["has_op_code"] = !code.empty();
        return accountsOk({{"message", code.empty() ? "Code removed" : "Code saved"}});
    });
    route("POST", "admin/user_view_password", [this](const RecordedRequest& r) {
        const auto id = accountsId(r.json(), "user_id");
        const Caller caller = callerOf(r);
        std::lock_guard lock(mutex_);
        // A missing or malformed id is treated like an unknown account and gives 404, not 400.
        Json* u = id ? accountFor(*id) : nullptr;
        if (!u)
            return accountsRefuse("User not found", 404);
        if (auto refused = accountRefusal(caller, *u, true))
            return *refused;
        const auto stored = passwords_.find(*id);
        // Having no readable password is a normal answer and not a refusal: the status is true and
        // "available" is false.
        if (stored == passwords_.end())
            return accountsOk({{"available", false}});
        return accountsOk({{"available", true}, {"password", stored->second}, {"name", (*u)["name"]}, {"email", (*u)["email"]}});
    });
    route("POST", "admin/user_reset_password", [this](const RecordedRequest& r) {
        const Json body = r.json();
        const auto id = accountsId(body, "user_id");
        const Caller caller = callerOf(r);
        std::lock_guard lock(mutex_);
        Json* u = id ? accountFor(*id) : nullptr;
        if (!u)
            return accountsRefuse("User not found", 404);
        if (auto refused = accountRefusal(caller, *u, true))
            return *refused;
        // Without a password of the caller's the server makes one.
        std::string password = accountsText(body, "new_password");
        // Account 1000 gets "Srv1000pw", which is long enough for the check that follows.
        if (password.empty())
            password = "Srv" + std::to_string(*id) + "pw";
        // This refusal goes out with HTTP 200, so the client finds it in the body only.
        if (password.size() < 6)
            return accountsRefuse("Password must be at least 6 characters");
        // Also gives a password to an account that had none to show, so viewing it works from then
        // on. The reply carries the password because the caller may not have chosen it.
        passwords_[*id] = password;
        return accountsOk({{"message", "Password reset"}, {"new_password", password}});
    });
    route("POST", "agency/sub_agency_reset_password", [this](const RecordedRequest& r) {
        const Json body = r.json();
        const auto id = accountsId(body, "sub_agency_id");
        if (!id)
            return accountsRefuse("sub_agency_id required", 400);
        const long long me = distributorOf(r);
        std::lock_guard lock(mutex_);
        // Only the distributor's own agencies: an id of another distributor's is refused
        // before the password is even compared.
        if (!ownSubAgency(me, *id))
            return accountsRefuse("This agency is not one of yours", 403);
        // Reached only for an agency of the caller's own. The 401 sets a wrong password apart from
        // the 403 for someone else's agency.
        if (accountsText(body, "my_password") != agencyPassword_)
            return accountsRefuse("Your account password is not right", 401);
        const std::string password = accountsText(body, "password");
        if (password.size() < 6)
            return accountsRefuse("Password must be at least 6 characters");
        // Stored for `agencyResetOf` to read back; `passwords_` holds the users' passwords and is
        // not touched.
        agencyResets_[*id] = password;
        return accountsOk({{"message", "Sub-agency password updated"}});
    });
    route("POST", "agency/reporter_reset_password", [this](const RecordedRequest& r) {
        const Json body = r.json();
        const auto id = accountsId(body, "reporter_id");
        if (!id)
            return accountsRefuse("reporter_id required", 400);
        const std::string password = accountsText(body, "password");
        // Works on the request alone, so the lock is taken only after it.
        if (password.size() < 6)
            return accountsRefuse("Password must be at least 6 characters");
        std::lock_guard lock(mutex_);
        // Shares its map with the sub-agencies' resets. If a reporter and a sub-agency had the
        // same id, the later reset would replace the earlier one.
        agencyResets_[*id] = password;
        return accountsOk({{"message", "Reporter password updated"}});
    });
}

// Replaces the account's earlier list and count. The count is taken as given and not worked out
// from the rows, so a test has to keep the two in step.
void OrgDataSet::setLogins(long long id, Json logins, int activeCount)
{
    std::lock_guard lock(mutex_);
    logins_[id] = {std::move(logins), activeCount};
}

// Empty both when no code was ever set and when it was removed.
std::string OrgDataSet::opCodeOf(long long id) const
{
    std::lock_guard lock(mutex_);
    const auto it = opCodes_.find(id);
    return it == opCodes_.end() ? std::string() : it->second;
}

int OrgDataSet::logoutsOf(long long id) const
{
    std::lock_guard lock(mutex_);
    const auto it = logouts_.find(id);
    return it == logouts_.end() ? 0 : it->second;
}

// Takes the id of a sub-agency or of a reporter, and gives an empty text if neither had a reset.
std::string OrgDataSet::agencyResetOf(long long id) const
{
    std::lock_guard lock(mutex_);
    const auto it = agencyResets_.find(id);
    return it == agencyResets_.end() ? std::string() : it->second;
}

} // namespace testsupport
