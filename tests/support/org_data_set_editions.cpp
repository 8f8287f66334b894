// The edition routes of the organisation data set: the edition records, listed a page at
// a time (more than one page of them; the screens ask for the first), searched by name,
// key and package, read in full, created, updated, switched and deleted; the connected
// apps of each edition with their secrets kept and never returned; and the test mail,
// which answers whose mail keys it used. Only administrators may make these calls (the
// role table); the list is also open to sub-administrators, whose filters name editions.
#include "support/org_data_set.h"

#include <algorithm>
#include <cctype>

namespace testsupport {

namespace {
using Json = nlohmann::ordered_json;

// Puts status true first and then copies the fields of body, so {"id": 8} goes out as {"status":
// true, "id": 8}. A field named status in body would replace the true.
FakeResponse editionsOk(Json body = Json::object())
{
    Json out = {{"status", true}};
    for (auto& [k, v] : body.items())
        out[k] = v;
    return FakeResponse::json(out);
}

// A well-formed request that breaks a rule is refused with HTTP 200 and status false, so a caller
// has to look at the body as well as the code. The handlers pass 400 for a malformed body and 404
// for an unknown id.
FakeResponse editionsRefuse(const std::string& message, int status = 200)
{
    return FakeResponse::json({{"status", false}, {"message", message}}, status);
}

std::string editionsLower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// An absent key, a null and a record that is not an object all read as empty text. A value that is
// not a string comes back as its JSON text, so 1 gives "1" and true gives "true".
std::string editionsText(const Json& record, const char* key)
{
    const auto it = record.find(key);
    if (it == record.end() || it->is_null())
        return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}

// Takes the text after the last slash, so admin/reseller/7 gives 7. Zero stands for no usable id,
// as for an empty tail, a sign or a letter; the edition lookups test id > 0 so that it cannot
// match a record that has no id and reads as 0.
long long editionsIdOfPath(const RecordedRequest& r)
{
    const std::string tail = r.path.substr(r.path.rfind('/') + 1);
    if (tail.empty() || !std::all_of(tail.begin(), tail.end(), [](unsigned char c) { return std::isdigit(c); }))
        return 0;
    return std::stoll(tail);
}

const char* const kEditionShortKeys[] = {"id", "name", "app_display_name", "package_id", "reseller_key", "app_id", "status", "reseller_type"};
// The text fields that create and update may write; id, reseller_key and status are handled apart.
// Update demands each of these as a string, so a key added here becomes compulsory there, while
// create copies it only when it is sent.
const char* const kEditionTextKeys[] = {"name", "app_display_name", "package_id", "app_id", "mail_app_key", "mail_app_secret",
                                        "theme_primary_hex", "feature_flags_json", "company_name", "company_email", "company_address",
                                        "reseller_mobile", "reseller_whatsapp", "play_store_url", "app_store_url", "reseller_type"};
const char* const kEditionProviders[] = {"google_drive", "youtube", "facebook"};

// The records are uneven: the second has null feature flags, the third an empty package and no
// app_id, the fifth is switched off, and the last two have no display name. feature_flags_json is
// a text that holds JSON, not an object.
Json seededEditions()
{
    // The first three carry the users of the set; MASTER's name is the product's.
    return Json::parse(R"([
      {"id": 1, "name": "Tarnwick", "app_display_name": "Tarnwick News", "package_id": "com.tarnwick.news", "reseller_key": "MASTER",
       "app_id": "RSLR-MASTER-00AA11", "status": 1, "reseller_type": "standard", "mail_app_key": "ms_master", "mail_app_secret": "master-mail-secret",
       "theme_primary_hex": "#1565C0", "feature_flags_json": "{\"tts\": true, \"ads\": true}", "company_name": "Tarnwick Media Ltd",
       "company_email": "support@tarnwick.example", "company_address": "1 Harbour Road\nPort Town", "reseller_mobile": "+91 98765 43210",
       "reseller_whatsapp": "+91 98765 43210", "play_store_url": "https://play.example/tarnwick", "app_store_url": ""},
      {"id": 2, "name": "NORTHSTAR", "app_display_name": "Northstar News", "package_id": "com.northstar.news", "reseller_key": "NORTHSTAR",
       "app_id": "RSLR-NORTHSTAR-4F00C2", "status": 1, "reseller_type": "standard", "mail_app_key": "ms_north", "mail_app_secret": "north-mail-secret",
       "theme_primary_hex": "#802E7D32", "feature_flags_json": null, "company_email": "help@northstar.example"},
      {"id": 3, "name": "RIVERSIDE", "app_display_name": "RIVERSIDE", "package_id": "", "reseller_key": "RIVERSIDE", "status": 1,
       "reseller_type": "standard"},
      {"id": 4, "name": "Brisquel News", "app_display_name": "Brisquel Newsroom", "package_id": "com.brisquel.news",
       "reseller_key": "BRISQUELNEWS", "app_id": "RSLR-BRISQUELNEWS-A1B2C3", "status": 1, "reseller_type": "brisquel"},
      {"id": 5, "name": "Lakeside", "app_display_name": "Lakeside Live", "package_id": "com.lakeside.live", "reseller_key": "LAKESIDE",
       "status": 0, "reseller_type": "standard"},
      {"id": 6, "name": "Harbour Voice", "package_id": "com.harbour.voice", "reseller_key": "HARBOUR", "status": 1, "reseller_type": "standard"},
      {"id": 7, "name": "Summit Desk", "package_id": "com.summit.desk", "reseller_key": "SUMMIT", "status": 1, "reseller_type": "brisquel"}
    ])");
}

// NORTHSTAR has a Drive client with its secret, a YouTube development id with a secret,
// and an entry of a provider the editor does not know.
std::map<long long, Json> seededIntegrations()
{
    return {{2, Json::parse(R"([
      {"provider": "google_drive", "client_id": "north-drive.apps.example", "client_id_dev": "", "secret": "drive-secret"},
      {"provider": "youtube", "client_id": "", "client_id_dev": "north-yt-dev.apps.example", "secret": "yt-secret"},
      {"provider": "tiktok", "client_id": "tt", "client_id_dev": "", "secret": "tt-secret"}
    ])")}};
}

// Case is ignored and part of a text is enough: "LIVE" finds edition 5 through its package. The
// display name is not searched, so "newsroom" finds nothing although edition 4 shows it.
bool editionMatches(const Json& e, const std::string& search)
{
    if (search.empty())
        return true;
    const std::string q = editionsLower(search);
    for (const char* key : {"name", "reseller_key", "package_id"})
        if (editionsLower(editionsText(e, key)).find(q) != std::string::npos)
            return true;
    return false;
}

Json editionShort(const Json& e)
{
    Json out = Json::object();
    for (const char* key : kEditionShortKeys)
        if (e.contains(key))
            out[key] = e[key];
    return out;
}

// Accepts only the integers 0 and 1; true, "1" and 1.0 are refused. The order of the tests
// matters, because a const Json may be indexed only by a key it has.
bool statusIsFlag(const Json& body)
{
    return body.contains("status") && body["status"].is_number_integer()
        && (body["status"].get<long long>() == 0 || body["status"].get<long long>() == 1);
}

} // namespace

std::vector<OrgDataSet::Json> OrgDataSet::editionRecords() const
{
    std::lock_guard lock(mutex_);
    return editions_;
}

OrgDataSet::Json OrgDataSet::integrationsOf(long long id) const
{
    std::lock_guard lock(mutex_);
    // An edition without an entry gives an empty array. Unlike the route, this returns the secrets
    // too, so a test can check whether an update kept them.
    const auto it = integrations_.find(id);
    return it == integrations_.end() ? Json::array() : it->second;
}

std::vector<OrgDataSet::Json> OrgDataSet::mailTests() const
{
    std::lock_guard lock(mutex_);
    return mailTests_;
}

// Fills the store and registers handlers that capture this, so the object has to outlive its
// routes. The seeding takes no lock and belongs before the first request; the handlers lock mutex_
// before they touch the stored records.
void OrgDataSet::installEditions()
{
    editions_ = seededEditions().get<std::vector<Json>>();
    integrations_ = seededIntegrations();
    route("GET", "admin/resellers", [this](const RecordedRequest& r) {
        const std::string pageText = r.param("page");
        // atoll gives 0 for text that is no number and max lifts anything below 1, so "abc", "-3"
        // and no page at all mean the first page.
        const long long page = pageText.empty() ? 1 : std::max(1LL, std::atoll(pageText.c_str()));
        std::lock_guard lock(mutex_);
        std::vector<Json> found;
        for (const Json& e : editions_)
            if (editionMatches(e, r.param("search")))
                found.push_back(editionShort(e));
        Json list = Json::array();
        // Skips the rows of the earlier pages. A page past the end gives an empty list, not an
        // error, and total still counts all the matches.
        for (size_t i = size_t(page - 1) * kEditionsPerPage; i < found.size() && list.size() < size_t(kEditionsPerPage); ++i)
            list.push_back(found[i]);
        return editionsOk({{"resellers", list}, {"total", found.size()}, {"page", page}});
    });
    route("GET", "admin/reseller/*", [this](const RecordedRequest& r) {
        const long long id = editionsIdOfPath(r);
        std::lock_guard lock(mutex_);
        for (const Json& e : editions_)
            if (e.value("id", 0LL) == id && id > 0)
                return editionsOk({{"reseller", e}});
        return editionsRefuse("Reseller not found", 404);
    });
    route("POST", "admin/reseller_create", [this](const RecordedRequest& r) {
        const Json body = r.json();
        for (const char* key : {"name", "app_display_name", "package_id", "reseller_key", "reseller_type"})
            if (!body.contains(key) || !body[key].is_string() || body[key].get<std::string>().empty())
                return editionsRefuse(std::string(key) + " is required", 400);
        if (!statusIsFlag(body))
            return editionsRefuse("status must be 1 or 0", 400);
        std::lock_guard lock(mutex_);
        // One pass looks for a clash and finds the next id, one above the highest, so 8 after the
        // seven seeds. If the highest edition is deleted, its number is given out again.
        long long next = 1;
        for (const Json& e : editions_) {
            if (editionsText(e, "reseller_key") == editionsText(body, "reseller_key"))
                return editionsRefuse("Reseller key already exists");
            // Package ids clash whatever their case, unlike the reseller keys, which are compared
            // exactly.
            if (editionsLower(editionsText(e, "package_id")) == editionsLower(editionsText(body, "package_id")))
                return editionsRefuse("Package ID already used by another reseller");
            next = std::max(next, e.value("id", 0LL) + 1);
        }
        // Only known fields are taken from the body, so an id or an extra field sent by the client
        // is dropped.
        Json record = {{"id", next}, {"reseller_key", body["reseller_key"]}, {"status", body["status"]}};
        for (const char* key : kEditionTextKeys)
            if (body.contains(key))
                record[key] = body[key];
        editions_.push_back(record);
        return editionsOk({{"message", "Reseller created"}, {"id", next}});
    });
    route("POST", "admin/reseller_update", [this](const RecordedRequest& r) {
        const Json body = r.json();
        // Users and test mails refer to an edition by this key, so its mere presence is refused,
        // even with the unchanged value.
        if (body.contains("reseller_key"))
            return editionsRefuse("The reseller key cannot change", 400);
        if (!statusIsFlag(body))
            return editionsRefuse("status must be 1 or 0", 400);
        // An update replaces all the text fields, so a null is refused like a missing one. Edition
        // 2, whose feature flags read as null, has to be sent back with a string there, which may
        // be empty.
        for (const char* key : kEditionTextKeys)
            if (!body.contains(key) || !body[key].is_string())
                return editionsRefuse(std::string(key) + " is missing", 400);
        std::lock_guard lock(mutex_);
        // A missing or non-integer id matches no record and ends in the 404 below.
        for (Json& e : editions_)
            if (body.contains("id") && body["id"].is_number_integer() && e.value("id", 0LL) == body["id"].get<long long>()) {
                for (const char* key : kEditionTextKeys)
                    e[key] = body[key];
                e["status"] = body["status"];
                return editionsOk({{"message", "Reseller updated"}});
            }
        return editionsRefuse("Reseller not found", 404);
    });
    route("DELETE", "admin/reseller/*", [this](const RecordedRequest& r) {
        const long long id = editionsIdOfPath(r);
        std::lock_guard lock(mutex_);
        const auto it = std::find_if(editions_.begin(), editions_.end(), [id](const Json& e) { return id > 0 && e.value("id", 0LL) == id; });
        if (it == editions_.end())
            return editionsRefuse("Reseller not found", 404);
        const std::string key = editionsText(*it, "reseller_key");
        if (key == "MASTER")
            return editionsRefuse("MASTER cannot be deleted");
        // An edition that still has accounts stays. Users without a key read as empty here and
        // match no edition; the user list counts them under MASTER, which was refused above.
        for (const Json& u : users_)
            if (editionsText(u, "reseller_key") == key)
                return editionsRefuse("Users belonging to this reseller must be reassigned or deleted first");
        editions_.erase(it);
        return editionsOk({{"message", "Reseller deleted"}});
    });
    route("POST", "admin/reseller_status", [this](const RecordedRequest& r) {
        const Json body = r.json();
        if (!statusIsFlag(body))
            return editionsRefuse("status must be 1 or 0", 400);
        std::lock_guard lock(mutex_);
        for (Json& e : editions_)
            if (body.contains("id") && body["id"].is_number_integer() && e.value("id", 0LL) == body["id"].get<long long>()) {
                if (editionsText(e, "reseller_key") == "MASTER" && body["status"] == 0)
                    return editionsRefuse("MASTER cannot be deactivated");
                e["status"] = body["status"];
                return editionsOk({{"message", body["status"] == 1 ? "Activated" : "Deactivated"}});
            }
        return editionsRefuse("Reseller not found", 404);
    });
    route("GET", "admin/reseller_integrations/*", [this](const RecordedRequest& r) {
        const long long id = editionsIdOfPath(r);
        std::lock_guard lock(mutex_);
        Json list = Json::array();
        const auto it = integrations_.find(id);
        // secret_set says only whether a secret is stored. The entry is const, so indexing it
        // needs the key to exist: each stored entry must have provider, client_id and
        // client_id_dev, as the update handler leaves it.
        if (it != integrations_.end())
            for (const Json& entry : it->second)
                list.push_back({{"provider", entry["provider"]},
                                {"client_id", entry["client_id"]},
                                {"client_id_dev", entry["client_id_dev"]},
                                {"secret_set", !editionsText(entry, "secret").empty()}});
        return editionsOk({{"integrations", list}});
    });
    route("POST", "admin/reseller_integrations_update", [this](const RecordedRequest& r) {
        const Json body = r.json();
        if (!body.contains("reseller_id") || !body["reseller_id"].is_number_integer() || !body.contains("integrations")
            || !body["integrations"].is_array())
            return editionsRefuse("reseller_id and integrations are required", 400);
        std::lock_guard lock(mutex_);
        // operator[] creates a null for an edition that has no entry yet, and the next step makes
        // it an array that can be searched and extended.
        Json& stored = integrations_[body["reseller_id"].get<long long>()];
        if (!stored.is_array())
            stored = Json::array();
        // The sent entries are merged: a stored provider that the body does not name stays as it
        // was, and an unknown provider is skipped without an error.
        for (const Json& entry : body["integrations"]) {
            const std::string provider = editionsText(entry, "provider");
            if (std::find(std::begin(kEditionProviders), std::end(kEditionProviders), provider) == std::end(kEditionProviders))
                continue;
            // Unlike the secret, the two client ids are overwritten even when the entry leaves
            // them out: youtube sent with only a client_id ends with an empty client_id_dev.
            auto at = std::find_if(stored.begin(), stored.end(), [&](const Json& s) { return editionsText(s, "provider") == provider; });
            if (at == stored.end()) {
                // The blank secret makes sure the field exists even if none is sent. push_back may
                // move the elements, so the iterator is taken afresh afterwards.
                stored.push_back({{"provider", provider}, {"secret", ""}});
                at = stored.end() - 1;
            }
            (*at)["client_id"] = editionsText(entry, "client_id");
            (*at)["client_id_dev"] = editionsText(entry, "client_id_dev");
            // A blank secret keeps the stored one.
            if (!editionsText(entry, "client_secret").empty())
                (*at)["secret"] = editionsText(entry, "client_secret");
        }
        return editionsOk({{"message", "Integrations saved"}});
    });
    route("POST", "admin/mail_test", [this](const RecordedRequest& r) {
        const Json body = r.json();
        const std::string key = editionsText(body, "reseller_key");
        std::lock_guard lock(mutex_);
        for (const Json& e : editions_)
            if (editionsText(e, "reseller_key") == key) {
                // An edition without its own mail key uses MASTER: edition 3 answers MASTER,
                // edition 2 its own key. Only mail_app_key decides; the secret is not looked at.
                const std::string used = editionsText(e, "mail_app_key").empty() ? "MASTER" : key;
                mailTests_.push_back({{"recipient", editionsText(body, "recipient")}, {"keys_resolved", used}});
                return editionsOk({{"message", "Test mail sent"}, {"keys_resolved", used}});
            }
        return editionsRefuse("Unknown reseller key");
    });
}

} // namespace testsupport
