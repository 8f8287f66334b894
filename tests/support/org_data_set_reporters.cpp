// The agency's side of the organisation data set: the reporters of the signed-in agency
// (states and rights in every form a record can come in: no status, rights missing,
// gallery on with export off, an empty name), creating them with the agency's own
// password (a wrong one is an HTTP 401 whose reply still carries the message), switching
// them, signing them out and setting their rights; and the agencies that name the
// signed-in user as their referrer. Reporter calls are the agency's only.
#include "support/org_data_set.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace testsupport {

namespace {
using Json = nlohmann::ordered_json;

FakeResponse reportersOk(Json body = Json::object())
{
    Json out = {{"status", true}};
    for (auto& [k, v] : body.items())
        out[k] = v;
    return FakeResponse::json(out);
}

FakeResponse reportersRefuse(const std::string& message, int status = 200)
{
    return FakeResponse::json({{"status", false}, {"message", message}}, status);
}

std::string reportersText(const Json& record, const char* key)
{
    const auto it = record.find(key);
    if (it == record.end() || it->is_null())
        return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}

// Besides the gaps, the types vary: reporter 804 has a right as the number 1 and another as the
// text "true". Reporter 803 has the gallery without export, a pair that the permissions route
// refuses to set.
Json seededReporters()
{
    return Json::parse(R"([
      {"id": 801, "name": "Asha Verma", "login_id": "asha.v", "status": 1, "pc_login_allowed": true, "can_make_news": true,
       "can_export_video": true, "can_save_gallery": true},
      {"id": 802, "name": "Bilal Khan", "login_id": "bilal_k", "pc_login_allowed": false},
      {"id": 803, "name": "Chen Li", "login_id": "chen@field", "status": 0, "can_make_news": true, "can_export_video": false,
       "can_save_gallery": true},
      {"id": 804, "name": "", "login_id": "night-desk", "status": 1, "can_make_news": 1, "can_export_video": "true"}
    ])");
}

// Zero means no usable id, so a missing one or the text "802" finds no reporter and the callers
// answer 404.
long long reporterIdOf(const Json& body)
{
    return body.contains("reporter_id") && body["reporter_id"].is_number_integer() ? body["reporter_id"].get<long long>() : 0;
}

} // namespace

std::vector<OrgDataSet::Json> OrgDataSet::reporters() const
{
    std::lock_guard lock(mutex_);
    return reporters_;
}

std::vector<long long> OrgDataSet::reporterLogouts() const
{
    std::lock_guard lock(mutex_);
    return reporterLogouts_;
}

OrgDataSet::Json OrgDataSet::contentCatalogue()
{
    // Ids in both forms, pictures by address, by path and none, a category without its
    // subcategory list.
    return Json::parse(R"([
      {"id": 11, "name": "Breaking News", "image_url": "", "image_path": "", "subcategories": [
        {"id": 111, "name": "Flash", "category_id": 11}, {"id": 112, "name": "Alerts", "category_id": 11}]},
      {"id": "12", "name": "Elections 2026: Results, Live Counting and Constituency Maps", "image_path": "", "subcategories": [
        {"id": 121, "name": "Results", "category_id": 12}]},
      {"id": 13, "name": "Weather", "subcategories": [
        {"id": 131, "name": "Forecast", "category_id": 13}, {"id": 132, "name": "Storms", "category_id": 13},
        {"id": 133, "name": "Heat", "category_id": 13}]},
      {"id": 14, "name": "Sports"},
      {"id": 15, "name": "Business", "subcategories": [{"id": 151, "name": "Markets", "category_id": 15}]}
    ])");
}

std::set<long long> OrgDataSet::activatedContent(const std::string& kind) const
{
    std::lock_guard lock(mutex_);
    // find leaves the map alone, so asking for an unknown kind gives an empty set and adds
    // nothing.
    const auto it = activated_.find(kind);
    return it == activated_.end() ? std::set<long long>{} : it->second;
}

void OrgDataSet::installReporters()
{
    // The four kinds are the ones the toggle route accepts, each with its own set of ids. At the
    // start category 11 is on, with subcategory 131 for the content and 111 for the home screen,
    // and no template.
    activated_ = {{"category", {11}}, {"subcategory", {131}}, {"home_sub", {111}}, {"template", {}}};
    route("GET", "agency/content", [](const RecordedRequest&) {
        return reportersOk({{"message", "ok"}, {"categories", contentCatalogue()}});
    });
    route("GET", "agency/content_ids", [this](const RecordedRequest&) {
        std::lock_guard lock(mutex_);
        // Subcategory ids come as texts, as some backends send them.
        Json subs = Json::array();
        for (long long id : activated_["subcategory"])
            subs.push_back(std::to_string(id));
        // The sets go out as arrays in ascending order without duplicates. Only the subcategories
        // are texts: the seeds give "131" there but the number 11 for the categories.
        return reportersOk({{"categories", activated_["category"]}, {"subcategories", subs},
                            {"templates", activated_["template"]}, {"home_subs", activated_["home_sub"]}});
    });
    route("POST", "agency/content_toggle", [this](const RecordedRequest& r) {
        const Json body = r.json();
        const std::string kind = reportersText(body, "kind");
        static const std::set<std::string> kinds = {"category", "subcategory", "home_sub", "template"};
        // ref_id has to be an integer, so a client that read "131" from the ids route must convert
        // it before sending it back. The id is not looked up in the catalogue.
        if (!kinds.count(kind) || !body.contains("ref_id") || !body["ref_id"].is_number_integer() || !body.contains("allowed")
            || !body["allowed"].is_boolean())
            return reportersRefuse("kind, ref_id and allowed are required", 400);
        std::lock_guard lock(mutex_);
        // Switching is idempotent: inserting an id that is already on, or erasing one that is off,
        // changes nothing and still answers "Saved".
        if (body["allowed"].get<bool>())
            activated_[kind].insert(body["ref_id"].get<long long>());
        else
            activated_[kind].erase(body["ref_id"].get<long long>());
        return reportersOk({{"message", "Saved"}});
    });
    reporters_ = seededReporters().get<std::vector<Json>>();
    route("GET", "agency/reporters", [this](const RecordedRequest&) {
        std::lock_guard lock(mutex_);
        return reportersOk({{"reporters", reporters_}});
    });
    route("POST", "agency/reporter_create", [this](const RecordedRequest& r) {
        const Json body = r.json();
        // The agency's own password is checked before the fields of the new account, so a request
        // with a wrong password and an empty name gets the 401, not the 400.
        if (reportersText(body, "agency_password") != agencyPassword_)
            return reportersRefuse("Your password is incorrect", 401);
        const std::string login = reportersText(body, "login_id");
        // The lengths are bytes, not letters. A login of two characters or a password of five gets
        // the same message as a missing one.
        if (reportersText(body, "name").empty() || login.size() < 3 || reportersText(body, "password").size() < 6)
            return reportersRefuse("name, login_id and password are required", 400);
        std::lock_guard lock(mutex_);
        // 801 is the id when no reporter is stored; otherwise the next one is one above the
        // highest, so 805 after the seeds.
        long long next = 801;
        for (const Json& rep : reporters_) {
            // The comparison is exact, so a login that differs only in case counts as free.
            if (reportersText(rep, "login_id") == login)
                return reportersRefuse("This user ID is taken");
            next = std::max(next, rep.value("id", 0LL) + 1);
        }
        reporters_.push_back({{"id", next}, {"name", body["name"]}, {"login_id", login}, {"status", 1}, {"pc_login_allowed", false},
                              {"can_make_news", true}, {"can_export_video", true}, {"can_save_gallery", false}});
        // The password stays out of the record, which the list route sends as it is. It goes into
        // the map that user accounts also use, where passwordOf(805) finds it.
        passwords_[next] = reportersText(body, "password");
        return reportersOk({{"message", "User added"}, {"id", next}});
    });
    route("POST", "agency/reporter_status", [this](const RecordedRequest& r) {
        const Json body = r.json();
        if (!body.contains("status") || !body["status"].is_boolean())
            return reportersRefuse("status must be true or false", 400);
        std::lock_guard lock(mutex_);
        for (Json& rep : reporters_)
            if (rep.value("id", 0LL) == reporterIdOf(body)) {
                // The request carries a boolean but the record keeps 1 or 0, as in the seeds. A
                // reporter that had no status gains one here.
                rep["status"] = body["status"].get<bool>() ? 1 : 0;
                return reportersOk({{"message", body["status"].get<bool>() ? "User enabled" : "User disabled"}});
            }
        return reportersRefuse("Reporter not found", 404);
    });
    route("POST", "agency/reporter_logout", [this](const RecordedRequest& r) {
        const long long id = reporterIdOf(r.json());
        std::lock_guard lock(mutex_);
        for (const Json& rep : reporters_)
            if (rep.value("id", 0LL) == id) {
                // Each accepted call adds an entry, so signing the same reporter out twice leaves
                // the id twice. An unknown id adds none.
                reporterLogouts_.push_back(id);
                return reportersOk({{"message", "Signed out of the device"}});
            }
        return reportersRefuse("Reporter not found", 404);
    });
    route("POST", "agency/reporter_permissions", [this](const RecordedRequest& r) {
        const Json body = r.json();
        static const char* const rights[] = {"pc_login_allowed", "can_make_news", "can_export_video", "can_save_gallery"};
        // All four rights have to be sent, as booleans, since the update below replaces the whole
        // set; the 1 and "true" of reporter 804 become real booleans that way.
        for (const char* key : rights)
            if (!body.contains(key) || !body[key].is_boolean())
                return reportersRefuse(std::string(key) + " must be true or false", 400);
        // Checked on the sent values before the reporter is looked up, so this pair is refused
        // with HTTP 200 even for an unknown id, and nothing is stored.
        if (body["can_save_gallery"].get<bool>() && !body["can_export_video"].get<bool>())
            return reportersRefuse("Saving to the gallery needs video export");
        std::lock_guard lock(mutex_);
        for (Json& rep : reporters_)
            if (rep.value("id", 0LL) == reporterIdOf(body)) {
                for (const char* key : rights)
                    rep[key] = body[key];
                return reportersOk({{"message", "Permissions updated"}});
            }
        return reportersRefuse("Reporter not found", 404);
    });
    route("GET", "referral/my_referers", [this](const RecordedRequest& r) {
        const long long me = userIdOfRequest(r);
        std::lock_guard lock(mutex_);
        std::string email;
        // me > 0 keeps a request without a user from matching a record that has no id and so reads
        // as 0.
        for (const Json& u : users_)
            if (me > 0 && u.value("id", 0LL) == me)
                email = reportersText(u, "email");
        // The directory links an agency to a user by the user's address.
        Json list = Json::array();
        // Without the test for an empty address, a user who has none would match every agency
        // whose referer object lacks an email. The addresses are compared exactly, case included.
        for (const Json& a : agencies_)
            if (!email.empty() && a.contains("referer") && a["referer"].is_object() && reportersText(a["referer"], "email") == email)
                list.push_back({{"name", a.value("name", "")}, {"login_id", a.value("email", "")}});
        return reportersOk({{"count", list.size()}, {"referers", list}});
    });
}

} // namespace testsupport
