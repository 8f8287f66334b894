// The agency routes of the organisation data set: the directory with distributors and
// their sub-agencies (one sub-agency listed before its distributor, an orphan whose
// distributor is gone, a sub-agency of a sub-agency, referrers), creating and editing
// agencies, linking a referrer, the frame limit, and the user search the referrer sheet
// asks. Only administrators may make these calls (the role table).
#include "support/org_data_set.h"

#include <algorithm>
#include <cctype>

namespace testsupport {

namespace {
using Json = nlohmann::ordered_json;

// Copies the body's fields in after "status", so {"agencies": [...]} becomes {"status": true,
// "agencies": [...]}. Called without a body, it answers with the status alone.
FakeResponse agenciesOk(Json body = Json::object())
{
    Json out = {{"status", true}};
    for (auto& [k, v] : body.items())
        out[k] = v;
    return FakeResponse::json(out);
}

// The default HTTP status of 200 is for refusals that only the body's "status": false tells apart
// from success; pass 400 or 404 where the HTTP code must show it too.
FakeResponse agenciesRefuse(const std::string& message, int status = 200)
{
    return FakeResponse::json({{"status", false}, {"message", message}}, status);
}

std::string agenciesLower(std::string s)
{
    // tolower is undefined for negative values, so each character goes in as unsigned char; bytes
    // above 127 in a name would otherwise be negative where char is signed.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// A missing key and a null both give empty text, and a number gives its digits, so 5001 reads as
// "5001". The handlers can therefore test one condition, empty(), for a field that was not filled
// in.
std::string agenciesText(const Json& record, const char* key)
{
    const auto it = record.find(key);
    if (it == record.end() || it->is_null())
        return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}

// Reads ids held as a number or as text: 5002 and "5002" both give 5002. A missing key, another
// type or text that stoll rejects gives 0, which the handlers treat as no id.
long long agenciesId(const Json& record, const char* key)
{
    const auto it = record.find(key);
    if (it == record.end())
        return 0;
    if (it->is_number_integer())
        return it->get<long long>();
    if (it->is_string())
        try {
            return std::stoll(it->get<std::string>());
        } catch (...) {
        }
    return 0;
}

Json seededAgencies()
{
    auto agency = [](long long id, const char* name, const char* key, int reporters) {
        Json a = {{"id", id},
                  {"name", name},
                  {"email", agenciesLower(name).substr(0, agenciesLower(name).find(' ')) + "@agency.example"},
                  {"phone", "+91 98000 0" + std::to_string(1000 + id)},
                  {"reseller_key", key},
                  {"reporter_count", reporters},
                  {"status", 1},
                  {"can_create_agencies", false},
                  {"parent_agency_id", nullptr},
                  {"referer", nullptr},
                  {"agency_frame_limit", 15}};
        return a;
    };
    Json list = Json::array();
    Json north = agency(5001, "Northline Media", "BRISQUELNEWS", 12);
    north["can_create_agencies"] = true;
    north["referer"] = {{"name", "Asha Verma"}, {"email", "asha@example.com"}};
    Json earlySub = agency(5004, "Harbour Desk", "BRISQUELNEWS", 3);
    earlySub["parent_agency_id"] = "5002"; // listed before its distributor, id as text
    Json east = agency(5002, "Eastgate Network", "BRISQUELNEWS", 20);
    east["can_create_agencies"] = true;
    east["agency_frame_limit"] = 40;
    Json sub1 = agency(5003, "Riverside Reporters", "BRISQUELNEWS", 4);
    sub1["parent_agency_id"] = 5001;
    Json sub2 = agency(5005, "Hill Town Bureau", "BRISQUELNEWS", 2);
    sub2["parent_agency_id"] = 5001;
    sub2["status"] = 0;
    Json deep = agency(5006, "Old Quarter Stringers", "BRISQUELNEWS", 1);
    deep["parent_agency_id"] = 5003; // a sub-agency of a sub-agency
    Json orphan = agency(5007, "Lakeview Local", "NORTHSTAR", 6);
    orphan["parent_agency_id"] = 4999; // its distributor is gone
    Json plain = agency(5008, "Metro Pulse", "NORTHSTAR", 9);
    plain["can_create_agencies"] = 1; // not the boolean: no distributor
    plain.erase("status");
    plain["referer"] = {{"name", "Ravi Nair"}, {"email", "ravi.nair@example.com"}};
    // This order is the order the directory is listed in: 5001, 5004, 5002, 5003 and so on.
    // Sorting it by id would put 5004 behind its distributor 5002 and lose that case.
    for (Json* a : {&north, &earlySub, &east, &sub1, &sub2, &deep, &orphan, &plain})
        list.push_back(*a);
    return list;
}

} // namespace

std::vector<nlohmann::ordered_json> OrgDataSet::agencies() const
{
    // The lock covers the copy, so a test can walk the result while handlers go on changing
    // agencies_.
    std::lock_guard lock(mutex_);
    return agencies_;
}

// Appends the seed records and then registers the routes. Because it appends, a second call would
// list each seeded agency twice. The handlers capture this, so the data set must outlive the last
// request they serve.
void OrgDataSet::installAgencies()
{
    {
        std::lock_guard lock(mutex_);
        for (const Json& a : seededAgencies())
            agencies_.push_back(a);
    }
    route("GET", "admin/agencies", [this](const RecordedRequest& r) {
        // An empty search lists the whole directory. Otherwise the lowercased text may stand
        // anywhere in the name or the email; the referrer is not searched, so "asha" does not find
        // Northline Media.
        const std::string search = agenciesLower(r.param("search"));
        std::lock_guard lock(mutex_);
        Json list = Json::array();
        for (const Json& a : agencies_)
            if (search.empty() || agenciesLower(agenciesText(a, "name")).find(search) != std::string::npos
                || agenciesLower(agenciesText(a, "email")).find(search) != std::string::npos)
                list.push_back(a);
        return agenciesOk({{"agencies", list}});
    });
    route("POST", "admin/agency_create", [this](const RecordedRequest& r) {
        const Json body = r.json();
        // The first blank field in this order is the one named in the message, so a body without
        // email and password is refused with "email required".
        for (const char* key : {"name", "email", "password", "reseller_key"})
            if (agenciesText(body, key).empty())
                return agenciesRefuse(std::string(key) + " required", 400);
        std::lock_guard lock(mutex_);
        for (const Json& a : agencies_)
            if (agenciesLower(agenciesText(a, "email")) == agenciesLower(agenciesText(body, "email")))
                return agenciesRefuse("Email already registered");
        // One past the highest id, or 5001 for an empty directory; with the seeds alone the
        // highest is 5008 and the new agency gets 5009. The whole list is scanned because it is
        // not in id order.
        long long id = 5001;
        for (const Json& a : agencies_)
            id = std::max(id, agenciesId(a, "id") + 1);
        agencies_.push_back({{"id", id},
                             {"name", agenciesText(body, "name")},
                             {"email", agenciesText(body, "email")},
                             {"phone", agenciesText(body, "phone")},
                             {"reseller_key", agenciesText(body, "reseller_key")},
                             {"reporter_count", 0},
                             {"status", 1},
                             {"can_create_agencies", body.value("can_create_agencies", false)},
                             {"parent_agency_id", nullptr},
                             {"referer", nullptr},
                             {"agency_frame_limit", 15}});
        // Kept apart from the record, because records go out whole in admin/agencies and in
        // agencies().
        passwords_[id] = agenciesText(body, "password");
        return agenciesOk({{"message", "Agency created"}, {"agency_id", id}});
    });
    route("POST", "admin/agency_update", [this](const RecordedRequest& r) {
        const Json body = r.json();
        std::lock_guard lock(mutex_);
        // An absent or unreadable agency_id reads as 0, and so would a record without an id; the
        // test for a positive id keeps those two from matching.
        for (Json& a : agencies_)
            if (agenciesId(a, "id") == agenciesId(body, "agency_id") && agenciesId(body, "agency_id") > 0) {
                // All three fields are replaced from the body, so one left out is not kept: the
                // text becomes empty and the flag false.
                a["name"] = agenciesText(body, "name");
                a["phone"] = agenciesText(body, "phone");
                a["can_create_agencies"] = body.value("can_create_agencies", false);
                return agenciesOk({{"message", "Agency updated"}});
            }
        return agenciesRefuse("Agency not found", 404);
    });
    route("POST", "admin/set_agency_refer", [this](const RecordedRequest& r) {
        const Json body = r.json();
        const long long referId = agenciesId(body, "refer_id");
        std::lock_guard lock(mutex_);
        Json referer = nullptr;
        // The user is looked up before the agency is touched, so an unknown refer_id changes
        // nothing. A refer_id of 0, or none, skips the lookup and leaves referer null, which
        // clears the link below.
        if (referId > 0) {
            for (const Json& u : users_)
                if (agenciesId(u, "id") == referId)
                    referer = {{"name", agenciesText(u, "name")}, {"email", agenciesText(u, "email")}};
            if (referer.is_null())
                return agenciesRefuse("User not found", 404);
        }
        for (Json& a : agencies_)
            if (agenciesId(a, "id") == agenciesId(body, "agency_id") && agenciesId(body, "agency_id") > 0) {
                // The agency holds a copy of the user's name and email, not the id, so a later
                // change to the user does not show here.
                a["referer"] = referer;
                return agenciesOk({{"message", referId > 0 ? "Refer ID set" : "Refer ID cleared"}});
            }
        return agenciesRefuse("Agency not found", 404);
    });
    route("POST", "admin/agency_frame_limit", [this](const RecordedRequest& r) {
        const Json body = r.json();
        // The key is tested first, since reading an absent key of a const object with [] is not
        // allowed. 0 and 40 pass; -1, 2.5 and "40" are refused.
        if (!body.contains("limit") || !body["limit"].is_number_integer() || body["limit"].get<long long>() < 0)
            return agenciesRefuse("limit must be 0 or more", 400);
        std::lock_guard lock(mutex_);
        for (Json& a : agencies_)
            if (agenciesId(a, "id") == agenciesId(body, "agency_id") && agenciesId(body, "agency_id") > 0) {
                a["agency_frame_limit"] = body["limit"];
                return agenciesOk({{"message", "Frame limit updated"}});
            }
        return agenciesRefuse("Agency not found", 404);
    });
    route("GET", "admin/search_users", [this](const RecordedRequest& r) {
        const std::string q = agenciesLower(r.param("q"));
        std::lock_guard lock(mutex_);
        Json list = Json::array();
        for (const Json& u : users_) {
            // Tested before each user, so the answer holds at most 20 matches, the first ones in
            // the order of users_.
            if (list.size() >= 20)
                break;
            // Unlike the agency search, an empty query matches nobody here and gives an empty
            // list.
            if (!q.empty()
                && (agenciesLower(agenciesText(u, "name")).find(q) != std::string::npos
                    || agenciesLower(agenciesText(u, "email")).find(q) != std::string::npos))
                list.push_back({{"id", u["id"]}, {"name", u.value("name", "")}, {"email", u.value("email", "")}, {"role", u.value("role", "")}});
        }
        return agenciesOk({{"users", list}});
    });
}

} // namespace testsupport
