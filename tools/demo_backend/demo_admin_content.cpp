/*
 * Serves the content side of the demo backend from memory: export logs, text pages, tutorial
 * videos, useful apps and account deletion requests. The constructor seeds one State with sample
 * rows, and install() registers handlers that share it by reference, so this object must outlive
 * the backend's use of them. A handler locks the State's mutex first, and the State's own methods
 * rely on that lock being held. Where a route is bound to an edition, the caller's scope is worked
 * out and compared with the edition concerned before data is changed or handed out. Changes last
 * as long as the object does, since nothing is written to disk.
 */
#include "demo_admin_content.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "support/fake_backend.h"

namespace demobackend {

namespace {

using Json = nlohmann::ordered_json;
using testsupport::FakeBackend;
using testsupport::FakeResponse;
using testsupport::RecordedRequest;

const std::string kContentApi = "/v19/index.php/";
constexpr int kLogsPerPage = 20;
// Drives both the seeding and the delete-old route, so the sample logs stay on the intended side
// of the limit when it changes.
constexpr int kLogRecentDays = 7;

// Takes the body by value to add the status to it. The body has to be an object, because a key is
// set on it.
FakeResponse contentOk(Json body = Json::object())
{
    body["status"] = true;
    return FakeResponse::json(body);
}

// A video's picture is kept as a path of this server's media; the list hands out its
// full address on the host the caller reached, as the backend's own list does.
Json contentVideoPictures(Json videos, const RecordedRequest& r)
{
    const std::string host = r.header("Host");
    for (Json& video : videos) {
        const std::string picture = video.value("thumbnail_url", std::string());
        // rfind with position 0 tests only the start of the text, so addresses that are already
        // full are left alone. Without a Host header the stored path goes out as it is.
        if (!picture.empty() && picture.rfind("http", 0) != 0 && !host.empty())
            video["thumbnail_url"] = "http://" + host + "/" + picture;
    }
    // `videos` is the function's own copy. The stored rows keep their relative paths, so the next
    // caller may arrive by another host name.
    return videos;
}

// Passes no HTTP code, just as contentOk does, so the client tells a refusal from success by the
// "status" field. Handlers that want 401 or 404 build their response themselves.
FakeResponse contentRefusal(const std::string& message)
{
    return FakeResponse::json({{"status", false}, {"message", message}});
}

std::string contentDay(int ageDays)
{
    // Age 0 gives day 19 at 09:10, and age 9 gives day 10 at 09:19. From age 18 the days start
    // over at 19, so this text can't be used to sort logs or judge their age. The minutes run from
    // 10 to 49 and need no padding.
    const int day = std::max(1, 19 - ageDays % 18);
    return "2026-12-" + std::string(day < 10 ? "0" : "") + std::to_string(day) + " 09:" + std::to_string(10 + ageDays % 40);
}

std::string contentBodyText(const Json& body, const char* key)
{
    if (!body.is_object() || !body.contains(key) || body[key].is_null())
        return {};
    // Text comes back without its quotes, and other types as their JSON form: 42 becomes "42" and
    // true becomes "true". A missing key, a null and a body that is no object all give the empty
    // text.
    return body[key].is_string() ? body[key].get<std::string>() : body[key].dump();
}

// A form field of a multipart request (text parts only).
std::string contentFormField(const RecordedRequest& r, const char* name)
{
    // A part with a file name is an upload and is passed over, even when its name matches.
    for (const auto& part : r.parts)
        if (part.name == name && part.filename.empty())
            return part.content;
    return {};
}

// Accepts an id as a number or as text, so 17 and "17" name the same row. Other types and
// unreadable text give 0, which no generated id uses because the counters start at 1.
long long contentIdOf(const Json& value)
{
    if (value.is_number_integer())
        return value.get<long long>();
    if (value.is_string()) {
        try {
            // Throws when the text has no leading number or the number is too large. Both cases
            // fall through to 0.
            return std::stoll(value.get<std::string>());
        } catch (...) {
        }
    }
    return 0;
}

std::string contentLowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The age and the edition are kept beside the JSON fields, not in them, so they steer filtering
// and deletion without being sent to the client.
struct StoredLog {
    Json fields;
    int ageDays = 0;
    std::string edition = "MASTER"; // of the user who exported, upper case
};

std::string contentUpper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

// The edition rule of the catalogue routes: `scope` is a reseller's own edition (upper
// case), empty for the organisation's staff, who work on every edition.
bool contentMayUse(const std::string& scope, const std::string& edition)
{
    // `scope` must already be upper case, as only the edition is raised here. An empty edition
    // counts as MASTER: with scope "DEMO", "demo" is allowed, while "" and "MASTER" are refused.
    return scope.empty() || contentUpper(edition.empty() ? "MASTER" : edition) == scope;
}

FakeResponse contentOtherEdition(const std::string& what)
{
    return contentRefusal(what + " belongs to another edition.");
}

// A user's edition, as the application says it: its build's key, else MASTER.
std::string contentEditionOf(const RecordedRequest& r)
{
    // Returned in the case it was sent. Callers that compare it with a scope have to raise it
    // first.
    const std::string sent = r.header("X-Reseller-Id");
    return sent.empty() ? "MASTER" : sent;
}

} // namespace

// What the handlers share. Its methods do not lock, because the handlers already hold the mutex
// when they call them and a second lock from the same thread would hang.
struct DemoAdminContent::State {
    std::mutex mutex;
    // Set by install(). It is called with the mutex held, so it must not wait for another request
    // to these routes.
    CallerOf callerOf;
    std::map<long long, StoredLog> logs;
    // Counters only go up, so the id of a deleted row is not given out again.
    long long nextLog = 1;
    // edition -> slug -> page
    std::map<std::string, std::map<std::string, Json>> pages;
    // edition -> ordered rows
    std::map<std::string, std::vector<Json>> videos;
    std::map<std::string, std::vector<Json>> apps;
    long long nextVideo = 1;
    long long nextApp = 1;
    // Keys have no leading slash, like the "icon_path" values in the app rows. The icon route
    // strips the slash from the request path to match them.
    std::map<std::string, std::string> icons; // icon path -> bytes
    std::vector<Json> requests;

    void seed();
    std::string scopeOf(const RecordedRequest& r) const;
    Json logPage(int page, const std::string& search, const std::string& filter, const std::string& scope) const;
    // The pointer leads into a vector, so it is good only until that list changes and only while
    // the mutex is held. Null means no edition has the id.
    Json* findRow(std::map<std::string, std::vector<Json>>& lists, long long id, std::string* edition = nullptr);
    FakeResponse reorder(std::map<std::string, std::vector<Json>>& lists, const RecordedRequest& r, const std::string& scope);
    FakeResponse removeRow(std::map<std::string, std::vector<Json>>& lists, const RecordedRequest& r, const char* noun,
                           const std::string& scope);
};

// Runs in the constructor, before a handler can reach the State, which is why it needs no lock.
void DemoAdminContent::State::seed()
{
    struct SeedLog {
        const char* name;
        const char* result;
        const char* method;
        double seconds;
        const char* project;
    };
    const SeedLog seeds[] = {{"Asha Rao", "success", "linux", 12.0, "Evening bulletin"},
                             {"Vikram Nair", "error", "linux", 3.14, "Flood report"},
                             {"Meera Iyer", "debug_report", "linux", 0, "Budget explainer"},
                             {"Rohan Das", "success", "share", 41.5, "Match highlights"},
                             {"Kavya Menon", "error", "email", 7.25, ""},
                             {"Arjun Pillai", "success", "linux", 18.8, "Market close"}};
    // Four rounds of six make 24 logs with ids 1 to 24. That is more than one page of 20, so staff
    // see two pages.
    for (int round = 0; round < 4; ++round)
        for (const SeedLog& s : seeds) {
            StoredLog log;
            const long long id = nextLog++;
            // Every third log is made old: id 3 is 12 days old and id 24 is 33. The rest take the
            // remainder by 7, so id 4 is 4 days old and id 7 is 0, and none of them passes the
            // limit.
            log.ageDays = int(id % 3 == 0 ? 9 + id : id % kLogRecentDays);
            log.fields = {{"id", id}, {"user_name", s.name}, {"user_phone", "+91 98 7654 3" + std::to_string(100 + id)},
                          {"result", s.result}, {"export_method", s.method}, {"project_name", s.project},
                          {"created_at", contentDay(log.ageDays)},
                          {"log_data", std::string("[export] ") + s.result + " after steps 1-6\n[export] encoder: libx264"}};
            // A log without a time lacks the field altogether instead of showing 0, so clients
            // meet both forms.
            if (s.seconds > 0)
                log.fields["duration_sec"] = s.seconds;
            // The last round was exported by the demo reseller's users.
            if (round == 3)
                log.edition = "DEMO";
            logs[id] = std::move(log);
        }

    pages["MASTER"]["terms"] = {{"slug", "terms"}, {"title", "Terms & Conditions"},
                                {"content", "1. This is a demo\nThese terms come from the stand-in backend of the demo. "
                                            "Nothing you make here is sent to a real newsroom.\n\n2. Your content\nThe videos "
                                            "you make stay on this computer and in the demo's temporary folder.\n\n3. Accounts\n"
                                            "Sign in with one of the printed demo accounts; no other account exists."},
                                {"updated_at", "2026-12-01 10:00"}};
    pages["MASTER"]["privacy_policy"] = {{"slug", "privacy_policy"}, {"title", "Privacy Policy"},
                                         {"content", "1. What is kept\nThe demo backend keeps what you upload in its temporary "
                                                     "folder until it stops.\n\n2. What is shared\nNothing leaves this computer: "
                                                     "the backend listens on 127.0.0.1 only.\n\n3. Questions\nThis text is a "
                                                     "stand-in for the organisation's own policy."},
                                         {"updated_at", "2026-12-02 11:30"}};
    // The text is left empty on purpose for the page lookup: pages/get skips a page without text,
    // so this one is listed for editing but not found by a reader.
    pages["MASTER"]["about_us"] = {{"slug", "about_us"}, {"title", "About Us"}, {"content", ""}};
    pages["DEMO"]["about_us"] = {{"slug", "about_us"}, {"title", "About Us"},
                                 {"content", "The demo reseller's newsroom."}, {"updated_at", "2026-12-03 08:00"}};

    const char* titles[] = {"Getting started", "Making your first bulletin", "Going live with two guests"};
    for (const std::string edition : {"MASTER", "DEMO"})
        for (int i = 0; i < 3; ++i) {
            // The counter runs on across editions: MASTER gets 1 to 3 and DEMO 4 to 6. Ids are
            // thus unique over all lists, and findRow and removeRow can search by id alone.
            const long long id = nextVideo++;
            videos[edition].push_back({{"id", id}, {"title", std::string(titles[i]) + (edition == "DEMO" ? " (Demo)" : "")},
                                       {"youtube_url", "https://www.youtube.com/watch?v=demo" + std::to_string(id) + "abcd"},
                                       // The first video of each edition has a picture, as the
                                       // backend gives one for a video it found it for.
                                       {"thumbnail_url", i == 0 ? "media/thumbs/t100.png" : ""}});
        }
    const char* names[] = {"Newsroom Companion", "Field Recorder", "Teleprompter Pro"};
    for (const std::string edition : {"MASTER", "DEMO"})
        for (int i = 0; i < 3; ++i) {
            const long long id = nextApp++;
            // One app's status arrives as the text "0": it is hidden and must stay so.
            Json status = i == 1 ? Json("0") : Json(1);
            apps[edition].push_back({{"id", id}, {"name", names[i]},
                                     {"play_store_url", "https://play.google.com/store/apps/details?id=demo.app" + std::to_string(id)},
                                     {"icon_path", ""}, {"status", status}});
        }

    // Eligible as a JSON boolean, so both finalize routes accept this request.
    requests.push_back({{"id", 901}, {"name", "Sunil Varma"}, {"email", "sunil@demo.example"}, {"phone", "+91 90000 11111"},
                        {"eligible", true}, {"days_elapsed", 9.6}, {"days_remaining", 0},
                        {"deletion_requested_at", "2026-12-10 08:15"}, {"deletion_reason", "Moving to another channel"},
                        {"reseller_key", "DEMO"}});
    // The awkward sample: markup in the name, a reason of blanks, no phone and no edition. Its
    // "eligible" is the text "true", which is not equal to the boolean, so neither finalize route
    // removes it.
    requests.push_back({{"id", 902}, {"name", "<b>Nisha</b>"}, {"email", "nisha@demo.example"}, {"eligible", "true"},
                        {"days_elapsed", 3}, {"days_remaining", 4.7}, {"deletion_requested_at", "2026-12-16 14:02"},
                        {"deletion_reason", "  "}});
}

// The edition a reseller works on; empty for the organisation's staff (and for callers
// the route gate lets through without a reseller's role).
std::string DemoAdminContent::State::scopeOf(const RecordedRequest& r) const
{
    const std::optional<Caller> caller = callerOf(r);
    if (!caller || caller->role != "reseller")
        return {};
    // A reseller without an edition key is held to MASTER. Returning an empty text here would
    // instead give the reach of staff, since an empty scope means every edition.
    return contentUpper(caller->editionKey.empty() ? "MASTER" : caller->editionKey);
}

// Filters first and cuts the page afterwards, so the page count belongs to the filtered list. The
// answer carries the page really shown, which may differ from the one asked for.
Json DemoAdminContent::State::logPage(int page, const std::string& search, const std::string& filter,
                                      const std::string& scope) const
{
    std::vector<Json> matching;
    const std::string needle = contentLowered(search);
    // Ids rise with time and the map is sorted by id, so walking backwards lists the newest log
    // first.
    for (auto it = logs.rbegin(); it != logs.rend(); ++it) {
        if (!contentMayUse(scope, it->second.edition))
            continue;
        const Json& f = it->second.fields;
        const std::string result = f.value("result", "");
        // The filter word "failed" stands for the stored result "error". Other results, such as
        // "debug_report" or "unknown", appear only when the filter is "all".
        if ((filter == "success" && result != "success") || (filter == "failed" && result != "error"))
            continue;
        // The three fields are joined with spaces and lowered like the needle, so one search
        // covers name, phone and project in any case.
        const std::string hay = contentLowered(f.value("user_name", "") + " " + f.value("user_phone", "") + " " + f.value("project_name", ""));
        if (!needle.empty() && hay.find(needle) == std::string::npos)
            continue;
        // The log text is dropped from a copy of the row. The list stays small, and
        // export_log_view still finds the full text in the stored one.
        Json row = f;
        row.erase("log_data");
        matching.push_back(row);
    }
    // 24 matches give ceil(24 / 20) = 2 pages. An empty result still counts as one page, which
    // also keeps the clamp below valid, as its upper bound may not lie under 1.
    const int pages = std::max(1, int(std::ceil(double(matching.size()) / kLogsPerPage)));
    page = std::clamp(page, 1, pages);
    Json rows = Json::array();
    // Page 2 starts at index 20 and ends at 39 or at the last match, whichever comes first. With
    // 24 matches it holds 4 rows.
    for (size_t i = size_t(page - 1) * kLogsPerPage; i < matching.size() && i < size_t(page) * kLogsPerPage; ++i)
        rows.push_back(matching[i]);
    return {{"logs", rows}, {"page", page}, {"total_pages", pages}};
}

Json* DemoAdminContent::State::findRow(std::map<std::string, std::vector<Json>>& lists, long long id, std::string* edition)
{
    for (auto& [key, rows] : lists)
        for (Json& row : rows)
            if (contentIdOf(row["id"]) == id) {
                // The edition is written only when a row is found, and callers look at it only
                // after checking the pointer.
                if (edition)
                    *edition = key;
                return &row;
            }
    return nullptr;
}

// Replaces the order of one edition's list. The checks run from edition to shape to length to the
// single ids, and the list is assigned only after the last one.
FakeResponse DemoAdminContent::State::reorder(std::map<std::string, std::vector<Json>>& lists, const RecordedRequest& r,
                                              const std::string& scope)
{
    const Json body = r.json();
    const std::string edition = contentBodyText(body, "reseller_key");
    if (!contentMayUse(scope, edition))
        return contentOtherEdition("This list");
    if (!body.contains("ordered_ids") || !body["ordered_ids"].is_array())
        return contentRefusal("No order given.");
    std::vector<Json>& rows = lists[edition];
    if (body["ordered_ids"].size() != rows.size())
        return contentRefusal("The order does not name every row of " + edition + ".");
    // The new order is built from copies. If a later id turns out to be unknown, the refusal
    // leaves the stored list untouched, which moving the rows out would not.
    std::vector<Json> ordered;
    for (const Json& id : body["ordered_ids"]) {
        // Both sides go through contentIdOf, so the client may send the ids as numbers or as text.
        const auto it = std::find_if(rows.begin(), rows.end(), [&](const Json& row) { return contentIdOf(row["id"]) == contentIdOf(id); });
        if (it == rows.end())
            return contentRefusal("Row " + id.dump() + " is not in " + edition + ".");
        ordered.push_back(*it);
    }
    rows = std::move(ordered);
    return contentOk({{"message", "Order saved"}});
}

// The edition is taken from the list in which the row is found, not from the request. `noun` fills
// the messages: "Video" gives "This video" in the edition refusal and "Video deleted" on success.
FakeResponse DemoAdminContent::State::removeRow(std::map<std::string, std::vector<Json>>& lists, const RecordedRequest& r,
                                                const char* noun, const std::string& scope)
{
    const long long id = contentIdOf(r.json().value("id", Json()));
    for (auto& [key, rows] : lists) {
        const auto it = std::find_if(rows.begin(), rows.end(), [&](const Json& row) { return contentIdOf(row["id"]) == id; });
        if (it != rows.end()) {
            if (!contentMayUse(scope, key))
                return contentOtherEdition(std::string("This ") + contentLowered(noun));
            // Erasing makes `it` invalid, which does no harm because the function returns at once.
            rows.erase(it);
            return contentOk({{"message", std::string(noun) + " deleted"}});
        }
    }
    return contentRefusal(std::string("No such ") + noun + ".");
}

DemoAdminContent::DemoAdminContent()
    : d_(std::make_unique<State>())
{
    d_->seed();
}

// Defaulted here and not in the class, because the unique_ptr needs the complete State to delete
// it.
DemoAdminContent::~DemoAdminContent() = default;

// Call it before the backend takes requests, since the handlers use `callerOf` without testing
// that it is set.
void DemoAdminContent::install(FakeBackend& backend, CallerOf callerOf)
{
    // The handlers capture this reference to the heap object held by `d_`, not the
    // DemoAdminContent itself.
    State& s = *d_;
    s.callerOf = std::move(callerOf);
    // Adds the common prefix, so the calls below name only their own part of the path. `backend`
    // is captured by reference, which is fine because `route` is used only inside install().
    const auto route = [&backend](const char* method, const std::string& call, FakeBackend::Handler handler) {
        backend.onHandler(method, kContentApi + call, std::move(handler));
    };

    // ---- export logs ----
    route("POST", "diagnostic/export_log", [&s](const RecordedRequest& r) {
        std::lock_guard lock(s.mutex);
        const Json body = r.json();
        // When the diagnostics are missing or of another type, an empty object takes their place.
        // The lookups below then yield empty texts and the log is still stored.
        const Json diag = body.is_object() && body.contains("diagnostics") && body["diagnostics"].is_object() ? body["diagnostics"]
                                                                                                                : Json::object();
        const std::optional<Caller> caller = s.callerOf(r);
        const long long id = s.nextLog++;
        StoredLog log;
        // A report without a result is filed as "unknown". A sender who is not signed in is
        // accepted too and appears as "Guest".
        log.fields = {{"id", id}, {"user_name", caller ? caller->name : "Guest"}, {"user_phone", ""},
                      {"result", contentBodyText(diag, "result").empty() ? "unknown" : contentBodyText(diag, "result")},
                      {"export_method", contentBodyText(diag, "exportMethod")}, {"project_name", contentBodyText(diag, "projectName")},
                      {"created_at", contentDay(0)}, {"log_data", contentBodyText(body, "log_text")}};
        // Copied only when it is a number, so a client never has to cope with text in this field.
        if (diag.contains("exportTimeSec") && diag["exportTimeSec"].is_number())
            log.fields["duration_sec"] = diag["exportTimeSec"];
        // The account's edition goes before the one in the request header, and MASTER comes last.
        // It is raised to upper case as StoredLog expects. The age stays 0, so the delete-old
        // route leaves logs reported here alone.
        log.edition = contentUpper(caller && !caller->editionKey.empty() ? caller->editionKey : contentEditionOf(r));
        s.logs[id] = std::move(log);
        return contentOk({{"id", id}});
    });
    route("GET", "diagnostic/export_logs", [&s](const RecordedRequest& r) {
        std::lock_guard lock(s.mutex);
        const std::string filter = r.param("result_filter");
        if (filter != "all" && filter != "success" && filter != "failed")
            return contentRefusal("Unknown result filter.");
        // atoi gives 0 for a page that is no number, and logPage lifts that to page 1.
        return contentOk(s.logPage(std::atoi(r.param("page").c_str()), r.param("search"), filter, s.scopeOf(r)));
    });
    route("GET", "diagnostic/export_log_view/*", [&s](const RecordedRequest& r) {
        std::lock_guard lock(s.mutex);
        // Takes what follows the last slash. Wrapping it in a Json lets contentIdOf read it as
        // text, so "12" becomes 12, while "abc" becomes 0 and ends in the 404 below.
        const auto it = s.logs.find(contentIdOf(Json(r.path.substr(r.path.rfind('/') + 1))));
        if (it == s.logs.end())
            return FakeResponse::json({{"status", false}, {"message", "No such log."}}, 404);
        if (!contentMayUse(s.scopeOf(r), it->second.edition))
            return contentOtherEdition("This log");
        return contentOk({{"log", it->second.fields}});
    });
    route("POST", "diagnostic/export_logs_delete", [&s](const RecordedRequest& r) {
        std::lock_guard lock(s.mutex);
        const Json body = r.json();
        if (!body.contains("ids") || !body["ids"].is_array())
            return contentRefusal("No ids given.");
        // All or nothing: one log of another edition refuses the whole delete.
        const std::string scope = s.scopeOf(r);
        // A first pass that only checks. Ids without a log are ignored here, as there is nothing
        // to protect and the second pass skips them too.
        for (const Json& id : body["ids"]) {
            const auto it = s.logs.find(contentIdOf(id));
            if (it != s.logs.end() && !contentMayUse(scope, it->second.edition))
                return contentOtherEdition("Log " + std::to_string(it->first));
        }
        int removed = 0;
        // erase() answers 1 for a log it removed and 0 otherwise. If only log 5 exists, the ids 5,
        // 5 and 99 count as one.
        for (const Json& id : body["ids"])
            removed += int(s.logs.erase(contentIdOf(id)));
        return contentOk({{"message", std::to_string(removed) + " log(s) deleted"}});
    });
    route("POST", "diagnostic/export_logs_delete_old", [&s](const RecordedRequest& r) {
        std::lock_guard lock(s.mutex);
        const std::string scope = s.scopeOf(r);
        int removed = 0;
        // The loop header does not advance, because erase() already returns the next entry and the
        // erased iterator may not be used again.
        for (auto it = s.logs.begin(); it != s.logs.end();)
            if (it->second.ageDays > kLogRecentDays && contentMayUse(scope, it->second.edition)) {
                it = s.logs.erase(it);
                ++removed;
            } else {
                ++it;
            }
        return contentOk({{"message", "Removed " + std::to_string(removed) + " old export log(s)"}});
    });

    // ---- pages ----
    route("GET", "pages/list", [&s](const RecordedRequest& r) {
        std::lock_guard lock(s.mutex);
        if (!contentMayUse(s.scopeOf(r), r.param("reseller_key")))
            return contentOtherEdition("This edition");
        Json list = Json::array();
        // The map is sorted by slug, so about_us comes before privacy_policy and terms, whatever
        // the order in which they were saved.
        for (const auto& [slug, page] : s.pages[r.param("reseller_key")])
            list.push_back(page);
        return contentOk({{"pages", list}});
    });
    route("POST", "pages/update", [&s](const RecordedRequest& r) {
        std::lock_guard lock(s.mutex);
        const Json body = r.json();
        const std::string edition = contentBodyText(body, "reseller_key");
        const std::string slug = contentBodyText(body, "slug");
        // Comes before the edition check, which would read an empty edition as MASTER. Refusing an
        // empty text also means that a saved page can't be blanked by this route.
        if (edition.empty() || slug.empty() || contentBodyText(body, "content").empty())
            return contentRefusal("Edition, page and text are needed.");
        if (!contentMayUse(s.scopeOf(r), edition))
            return contentOtherEdition("This edition");
        // Replaces the page as a whole, or adds it when the slug is new to the edition.
        s.pages[edition][slug] = {{"slug", slug}, {"title", contentBodyText(body, "title")}, {"content", contentBodyText(body, "content")},
                                  {"updated_at", contentDay(0)}};
        return contentOk({{"message", "Saved"}});
    });
    route("GET", "pages/get", [&s](const RecordedRequest& r) {
        std::lock_guard lock(s.mutex);
        const std::string slug = r.param("slug");
        // Tries the reader's own edition first and MASTER second. DEMO has no "terms" page, so its
        // readers get the MASTER one, but they see their own "about_us". A page with empty text
        // counts as missing in both places.
        for (const std::string& edition : {contentEditionOf(r), std::string("MASTER")}) {
            const auto& set = s.pages[edition];
            const auto it = set.find(slug);
            if (it != set.end() && !contentBodyText(it->second, "content").empty())
                return contentOk({{"page", it->second}});
        }
        return FakeResponse::json({{"status", false}, {"message", "No page named " + slug + "."}}, 404);
    });

    // ---- tutorial videos ----
    route("GET", "tutorial_videos/list_admin", [&s](const RecordedRequest& r) {
        std::lock_guard lock(s.mutex);
        if (!contentMayUse(s.scopeOf(r), r.param("reseller_key")))
            return contentOtherEdition("This edition");
        return contentOk({{"videos", contentVideoPictures(s.videos[r.param("reseller_key")], r)}});
    });
    route("GET", "tutorial_videos/list_user", [&s](const RecordedRequest& r) {
        std::lock_guard lock(s.mutex);
        const std::optional<Caller> caller = s.callerOf(r);
        // Same order as for a new log: account, header, MASTER. Unlike pages/get there is no
        // second try, so an edition without videos answers an empty list.
        const std::string edition = caller && !caller->editionKey.empty() ? caller->editionKey : contentEditionOf(r);
        return contentOk({{"videos", contentVideoPictures(s.videos[edition], r)}});
    });
    route("POST", "tutorial_videos/create", [&s](const RecordedRequest& r) {
        std::lock_guard lock(s.mutex);
        const Json body = r.json();
        if (!contentMayUse(s.scopeOf(r), contentBodyText(body, "reseller_key")))
            return contentOtherEdition("This edition");
        const long long id = s.nextVideo++;
        // The new video goes to the end of its edition's list and has no picture yet.
        s.videos[contentBodyText(body, "reseller_key")].push_back(
            {{"id", id}, {"title", contentBodyText(body, "title")}, {"youtube_url", contentBodyText(body, "youtube_url")}, {"thumbnail_url", ""}});
        return contentOk({{"id", id}});
    });
    route("POST", "tutorial_videos/update", [&s](const RecordedRequest& r) {
        std::lock_guard lock(s.mutex);
        const Json body = r.json();
        std::string edition;
        // findRow also reports the edition holding the row, and the check below relies on that
        // instead of on what the request says.
        Json* row = s.findRow(s.videos, contentIdOf(body.value("id", Json())), &edition);
        if (!row)
            return contentRefusal("No such video.");
        if (!contentMayUse(s.scopeOf(r), edition))
            return contentOtherEdition("This video");
        (*row)["title"] = contentBodyText(body, "title");
        (*row)["youtube_url"] = contentBodyText(body, "youtube_url");
        return contentOk();
    });
    route("POST", "tutorial_videos/delete", [&s](const RecordedRequest& r) {
        std::lock_guard lock(s.mutex);
        return s.removeRow(s.videos, r, "Video", s.scopeOf(r));
    });
    route("POST", "tutorial_videos/reorder", [&s](const RecordedRequest& r) {
        std::lock_guard lock(s.mutex);
        return s.reorder(s.videos, r, s.scopeOf(r));
    });

    // ---- useful apps ----
    route("GET", "reseller_apps/list_admin", [&s](const RecordedRequest& r) {
        std::lock_guard lock(s.mutex);
        if (!contentMayUse(s.scopeOf(r), r.param("reseller_key")))
            return contentOtherEdition("This edition");
        return contentOk({{"apps", s.apps[r.param("reseller_key")]}});
    });
    route("POST", "reseller_apps/create", [&s](const RecordedRequest& r) {
        std::lock_guard lock(s.mutex);
        // The fields come from a multipart form here, not from JSON, because the icon's bytes
        // travel in the same request.
        if (!contentMayUse(s.scopeOf(r), contentFormField(r, "reseller_key")))
            return contentOtherEdition("This edition");
        // Taken before the icon is checked because the icon's path contains it. A refused request
        // therefore leaves a gap in the ids.
        const long long id = s.nextApp++;
        std::string iconPath;
        for (const auto& part : r.parts)
            if (part.name == "icon" && !part.filename.empty()) {
                // Keeps only the last part of the file name, whichever slash the client's system
                // uses: for app 7, "pics/logo.png" is stored as "media/app_icons/7_logo.png". With
                // no slash, npos + 1 wraps to 0 and the whole name is kept. The id in front keeps
                // equal names of different apps apart.
                iconPath = "media/app_icons/" + std::to_string(id) + "_" + part.filename.substr(part.filename.find_last_of("/\\") + 1);
                s.icons[iconPath] = part.content;
            }
        if (iconPath.empty())
            return contentRefusal("An icon is needed.");
        s.apps[contentFormField(r, "reseller_key")].push_back({{"id", id}, {"name", contentFormField(r, "name")},
                                                        {"play_store_url", contentFormField(r, "play_store_url")},
                                                        {"icon_path", iconPath}, {"status", 1}});
        return contentOk({{"id", id}});
    });
    route("POST", "reseller_apps/update", [&s](const RecordedRequest& r) {
        std::lock_guard lock(s.mutex);
        std::string edition;
        // The form delivers the id as text, and the Json wrapper sends it down contentIdOf's text
        // branch.
        Json* row = s.findRow(s.apps, contentIdOf(Json(contentFormField(r, "id"))), &edition);
        if (!row)
            return contentRefusal("No such app.");
        if (!contentMayUse(s.scopeOf(r), edition))
            return contentOtherEdition("This app");
        (*row)["name"] = contentFormField(r, "name");
        (*row)["play_store_url"] = contentFormField(r, "play_store_url");
        // Kept as the text it came as, the way the real backend hands it back.
        (*row)["status"] = contentFormField(r, "status");
        // An update without an icon part leaves the former "icon_path" in place. A new icon is
        // named by the same pattern as in the create route, so the same file name overwrites the
        // earlier bytes.
        for (const auto& part : r.parts)
            if (part.name == "icon" && !part.filename.empty()) {
                const std::string path = "media/app_icons/" + contentFormField(r, "id") + "_" +
                                         part.filename.substr(part.filename.find_last_of("/\\") + 1);
                s.icons[path] = part.content;
                (*row)["icon_path"] = path;
            }
        return contentOk();
    });
    route("POST", "reseller_apps/delete", [&s](const RecordedRequest& r) {
        std::lock_guard lock(s.mutex);
        return s.removeRow(s.apps, r, "App", s.scopeOf(r));
    });
    route("POST", "reseller_apps/reorder", [&s](const RecordedRequest& r) {
        std::lock_guard lock(s.mutex);
        return s.reorder(s.apps, r, s.scopeOf(r));
    });
    backend.onHandler("GET", "/media/app_icons/*", [&s](const RecordedRequest& r) {
        std::lock_guard lock(s.mutex);
        // Drops the leading slash, since the keys are stored without one.
        const auto it = s.icons.find(r.path.substr(1));
        if (it == s.icons.end())
            return FakeResponse::json({{"status", false}}, 404);
        return FakeResponse::bytes(it->second, "image/png");
    });

    // ---- account deletion requests ----
    route("POST", "account/request_delete", [&s](const RecordedRequest& r) {
        std::lock_guard lock(s.mutex);
        const std::optional<Caller> caller = s.callerOf(r);
        if (!caller)
            return FakeResponse::json({{"status", false}, {"message", "Unauthenticated."}}, 401);
        // Removes an earlier request of the same user first, so each user has at most one and
        // asking again starts the seven days afresh.
        s.requests.erase(std::remove_if(s.requests.begin(), s.requests.end(),
                                        [&](const Json& q) { return contentIdOf(q["id"]) == caller->id; }),
                         s.requests.end());
        // Filed as not eligible, and nothing here changes that with time. The finalize routes
        // therefore pass over a request made in this way, while restore can take it back.
        s.requests.push_back({{"id", caller->id}, {"name", caller->name}, {"email", caller->email}, {"eligible", false},
                              {"days_elapsed", 0}, {"days_remaining", 7}, {"deletion_requested_at", contentDay(0)},
                              {"deletion_reason", contentBodyText(r.json(), "reason")}, {"reseller_key", caller->editionKey}});
        return contentOk({{"message", "Your account will be deleted after 7 days."}});
    });
    route("GET", "admin/deletion_requests", [&s](const RecordedRequest&) {
        std::lock_guard lock(s.mutex);
        return contentOk({{"requests", s.requests}, {"cooloff_days", 7}});
    });
    // Builds the handler for restore and finalize, which differ only in the eligibility check and
    // the message. `finalizing` is captured by value because the parameter is gone once settle
    // returns.
    const auto settle = [&s](bool finalizing) {
        return [&s, finalizing](const RecordedRequest& r) {
            std::lock_guard lock(s.mutex);
            const long long id = contentIdOf(r.json().value("user_id", Json()));
            const auto it = std::find_if(s.requests.begin(), s.requests.end(), [&](const Json& q) { return contentIdOf(q["id"]) == id; });
            if (it == s.requests.end())
                return contentRefusal("No deletion request for this user.");
            // Only the boolean true passes; a missing field or the text "true" is refused.
            // Restoring skips this test and works at any time.
            if (finalizing && !(it->contains("eligible") && (*it)["eligible"] == true))
                return contentRefusal("The cooling-off period has not ended yet.");
            s.requests.erase(it);
            return contentOk({{"message", finalizing ? "Account deleted" : "Account restored"}});
        };
    };
    route("POST", "admin/deletion_requests/restore", settle(false));
    route("POST", "admin/deletion_requests/finalize", settle(true));
    route("POST", "admin/deletion_requests/finalize_all", [&s](const RecordedRequest&) {
        std::lock_guard lock(s.mutex);
        // Read before the erase, as the difference is the number of accounts deleted. With the two
        // seeded requests it is 2 - 1 = 1.
        const auto before = s.requests.size();
        // Uses the same rule as the single finalize. contains() has to come first, because reading
        // a missing key of a const Json is undefined.
        s.requests.erase(std::remove_if(s.requests.begin(), s.requests.end(),
                                        [](const Json& q) { return q.contains("eligible") && q["eligible"] == true; }),
                         s.requests.end());
        return contentOk({{"message", std::to_string(before - s.requests.size()) + " account(s) deleted"}});
    });
}

} // namespace demobackend
