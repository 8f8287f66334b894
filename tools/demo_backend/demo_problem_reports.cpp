/*
 * Keeps crash and debug reports in memory and answers the requests that send, list, show and
 * delete them. The constructor fills both maps with seeds, and install() registers handlers that
 * work on the same State, so a posted crash report turns up in the next list and a deleted one is
 * gone from it. The handlers hold a reference to that State, so this object must outlive their use
 * by the backend. Lists leave out the long texts, which the view requests return.
 */
#include "demo_problem_reports.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "support/fake_backend.h"

namespace demobackend {

namespace {

using Json = nlohmann::ordered_json;
using testsupport::FakeBackend;
using testsupport::FakeResponse;
using testsupport::RecordedRequest;

const std::string kReportsApi = "/v19/index.php/";
constexpr int kReportsPerPage = 20;
// Seeds at or below this day count are "recent"; the clean-up keeps them.
constexpr int kRecentDays = 7;

// An empty attachment means the report has none. ageDays stays out of fields, and so out of the
// answers; it decides what the clean-up removes.
struct StoredReport {
    Json fields;          // what the list and the detail show
    std::string attachment;
    int ageDays = 0;
};

// body must be a JSON object, since the status key is added to it; a status already there is
// overwritten.
FakeResponse reportsOk(Json body)
{
    body["status"] = true;
    return FakeResponse::json(body);
}

// Days run from 19 down to 2 and then wrap, so the text does not order reports by age. Age 42
// gives day 19 - 6 = 13 and minute 10 + 42 = 52; age 11 gives day 8, padded to 08.
std::string dayStamp(int ageDays)
{
    const int day = 19 - ageDays % 18;
    return "2026-12-" + std::string(day < 10 ? "0" : "") + std::to_string(day) + " 10:" + std::to_string(10 + ageDays % 50);
}

// The id after the last slash: a path ending in "/12" gives 12. Missing, non-numeric or
// overflowing text makes stoll throw and gives 0, which matches no report because ids start at 1.
long long trailingId(const std::string& path)
{
    const auto slash = path.rfind('/');
    try {
        return std::stoll(path.substr(slash + 1));
    } catch (...) {
        return 0;
    }
}

} // namespace

struct DemoProblemReports::State {
    // Taken by the handlers and crashReportCount(). page(), remove() and removeOld() expect it to
    // be held already; locking it again inside them would deadlock, as std::mutex is not
    // recursive.
    std::mutex mutex;
    std::map<long long, StoredReport> crashes;
    std::map<long long, StoredReport> debugs;
    // Only counts up, so the id of a deleted report is not given out again.
    long long nextCrash = 1;

    void seed();
    Json page(const std::map<long long, StoredReport>& list, int page, const std::string& search, bool crash) const;
    FakeResponse remove(std::map<long long, StoredReport>& list, const RecordedRequest& r);
    FakeResponse removeOld(std::map<long long, StoredReport>& list, const char* noun);
};

// Runs from the constructor, before a handler can reach the State, so it takes no lock. The 35
// crash reports fill one page of 20 and one of 15.
void DemoProblemReports::State::seed()
{
    const char* names[] = {"Asha Rao", "Vikram Nair", "Meera Iyer", "Rohan Das", "Kavya Menon", "Arjun Pillai", "Divya Shah"};
    for (int i = 0; i < 35; ++i) {
        StoredReport r;
        // The first 12 get ages 0 to 6 and the others 20 to 42, so a clean-up straight after
        // seeding removes 23 and keeps 12.
        r.ageDays = i < 12 ? i % kRecentDays : 8 + i;
        const std::string name = names[i % 7];
        r.fields = {{"id", nextCrash}, {"user_name", name}, {"user_email", "user" + std::to_string(i) + "@demo.example"},
                    {"error_msg", i % 5 == 0 ? "SIGSEGV in render thread" : "Unhandled exception in export"},
                    {"platform", i % 3 == 0 ? "windows" : "linux"}, {"app_version", "3." + std::to_string(i % 4) + ".0"},
                    {"created_at", dayStamp(r.ageDays)}, {"viewed", i % 4 == 0 ? 1 : 0}, {"kind", "app_crash"},
                    {"report", "Thread 1 crashed\n  at Export::run()\n  at main()"}};
        if (i == 0) {
            // A hostile sender: the name must never reach a folder outside Downloads.
            r.fields["filename"] = "../../.ssh/authorized_keys";
            r.fields["attachment_path"] = "crash/1.bin";
            r.fields["kind"] = "native_dump";
            r.attachment = "ssh-ed25519 AAAA demo-not-a-key\n";
        }
        if (i == 1) {
            r.fields["user_name"] = "<b>boom</b> <img src=x>";
            r.fields["report"] = "<b>boom</b> <img src=x>";
            r.fields["filename"] = "stderr.txt";
            r.fields["attachment_path"] = "crash/2.txt";
            r.attachment = "stderr of the crashed run\n";
        }
        crashes[nextCrash++] = std::move(r);
    }
    for (int i = 1; i <= 6; ++i) {
        StoredReport r;
        // Ages 3, 6, 9 and so on up to 18: the clean-up keeps ids 1 and 2 and removes the other
        // four.
        r.ageDays = i * 3;
        r.fields = {{"id", i}, {"user_name", names[i % 7]}, {"user_phone", "+91 98 7654 32" + std::to_string(10 + i)},
                    {"export_method", i % 2 ? "share" : "email"}, {"created_at", dayStamp(r.ageDays)},
                    {"log_data", "[export] step " + std::to_string(i) + " failed: encoder closed\n[export] retry 1"}};
        debugs[i] = std::move(r);
    }
}

// Filters first and then cuts out the page, so the page count belongs to the search result. The
// map is ordered by id, so the backward walk puts the highest id first.
Json DemoProblemReports::State::page(const std::map<long long, StoredReport>& list, int page, const std::string& search,
                                     bool crash) const
{
    std::vector<Json> matching;
    // Newest first, as the list is read.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        const Json& f = it->second.fields;
        // The search is a case-sensitive substring match. Crash reports have no user_phone, so
        // value() supplies an empty text for them.
        const std::string hay = f.value("user_name", "") + " " + f.value("user_phone", "");
        if (search.empty() || hay.find(search) != std::string::npos) {
            Json row = f;
            row.erase("report");
            row.erase("log_data");
            matching.push_back(row);
        }
    }
    // At least one page, even with no match, since clamp needs its upper bound to be no less than
    // 1. 35 reports give ceil(1.75) = 2 pages; a request for page 5 then gets page 2, with matches
    // 20 to 34, and page 0 becomes 1.
    const int pages = std::max(1, int(std::ceil(double(matching.size()) / kReportsPerPage)));
    page = std::clamp(page, 1, pages);
    Json rows = Json::array();
    for (size_t i = size_t(page - 1) * kReportsPerPage; i < matching.size() && i < size_t(page) * kReportsPerPage; ++i)
        rows.push_back(matching[i]);
    Json out = {{"reports", rows}, {"page", page}};
    // The two lists name their page count differently, so the key depends on the kind.
    out[crash ? "pages" : "total_pages"] = pages;
    return out;
}

// Counts what was really erased. With report 3 stored and 99 not, the ids [3, 3, 99, "4"] give 1:
// the repeat and the unknown id erase nothing, and the string is skipped.
FakeResponse DemoProblemReports::State::remove(std::map<long long, StoredReport>& list, const RecordedRequest& r)
{
    const Json body = r.json();
    // Must come before the loop: body is const, and reading a missing key from a const JSON object
    // is undefined.
    if (!body.contains("ids") || !body["ids"].is_array())
        return FakeResponse::json({{"status", false}, {"message", "No ids given."}});
    int removed = 0;
    for (const Json& id : body["ids"])
        if (id.is_number_integer())
            removed += int(list.erase(id.get<long long>()));
    return reportsOk({{"message", std::to_string(removed) + " report(s) deleted"}});
}

// Goes by ageDays, not by the created_at text. A report of exactly kRecentDays stays, and so do
// posted ones, whose age is 0.
FakeResponse DemoProblemReports::State::removeOld(std::map<long long, StoredReport>& list, const char* noun)
{
    int removed = 0;
    for (auto it = list.begin(); it != list.end();)
        if (it->second.ageDays > kRecentDays) {
            // erase() returns the next entry; the erased iterator must not be advanced.
            it = list.erase(it);
            ++removed;
        } else {
            ++it;
        }
    return reportsOk({{"message", "Removed " + std::to_string(removed) + " old " + noun + " report(s)"}});
}

DemoProblemReports::DemoProblemReports()
    : d_(std::make_unique<State>())
{
    d_->seed();
}

DemoProblemReports::~DemoProblemReports() = default;

int DemoProblemReports::crashReportCount() const
{
    std::lock_guard lock(d_->mutex);
    return int(d_->crashes.size());
}

void DemoProblemReports::install(FakeBackend& backend)
{
    State& s = *d_;
    backend.onHandler("POST", kReportsApi + "crash_report", [&s](const RecordedRequest& r) {
        std::lock_guard lock(s.mutex);
        StoredReport stored;
        const Json body = r.json();
        // Looks for a text value in the JSON body first, then in the form parts without a file
        // name, and last in the request's parameters. A JSON value that is not a string is passed
        // over.
        const auto field = [&](const char* name) {
            if (body.is_object() && body.contains(name) && body[name].is_string())
                return body[name].get<std::string>();
            for (const auto& part : r.parts)
                if (part.name == name && part.filename.empty())
                    return part.content;
            return r.param(name);
        };
        const long long id = s.nextCrash++;
        stored.fields = {{"id", id}, {"user_name", "Demo user"}, {"user_email", "user@demo.example"},
                         {"error_msg", field("error_msg")}, {"platform", field("platform")},
                         {"app_version", field("app_version")}, {"created_at", dayStamp(0)}, {"viewed", 0},
                         {"kind", field("kind")}, {"report", field("report")}};
        // A part with a file name is the attachment; if there are several, the last one wins. The
        // sent name is stored only as data, while attachment_path is built from the id.
        for (const auto& part : r.parts)
            if (!part.filename.empty()) {
                stored.fields["filename"] = part.filename;
                stored.fields["attachment_path"] = "crash/" + std::to_string(id);
                stored.attachment = part.content;
            }
        s.crashes[id] = std::move(stored);
        return reportsOk({{"id", id}});
    });
    backend.onHandler("GET", kReportsApi + "admin/crash_reports", [&s](const RecordedRequest& r) {
        std::lock_guard lock(s.mutex);
        // atoi turns text that is not a number into 0, which page() raises to 1. The empty search
        // lists all crash reports.
        return reportsOk(s.page(s.crashes, std::atoi(r.param("page").c_str()), "", true));
    });
    backend.onHandler("GET", kReportsApi + "admin/crash_report_view/*", [&s](const RecordedRequest& r) {
        std::lock_guard lock(s.mutex);
        const auto it = s.crashes.find(trailingId(r.path));
        if (it == s.crashes.end())
            return FakeResponse::json({{"status", false}, {"message", "No such report."}}, 404);
        // Opening a report marks it as viewed, so this GET changes the store and the next list
        // shows the mark.
        it->second.fields["viewed"] = 1;
        return reportsOk({{"report", it->second.fields}});
    });
    backend.onHandler("GET", kReportsApi + "admin/crash_report_attachment/*", [&s](const RecordedRequest& r) {
        std::lock_guard lock(s.mutex);
        const auto it = s.crashes.find(trailingId(r.path));
        // A known report without an attachment gets the same 404 as an unknown id.
        if (it == s.crashes.end() || it->second.attachment.empty())
            return FakeResponse::json({{"status", false}, {"message", "No attachment."}}, 404);
        return FakeResponse::bytes(it->second.attachment);
    });
    backend.onHandler("POST", kReportsApi + "admin/crash_reports_delete", [&s](const RecordedRequest& r) {
        std::lock_guard lock(s.mutex);
        return s.remove(s.crashes, r);
    });
    backend.onHandler("POST", kReportsApi + "admin/crash_reports_delete_old", [&s](const RecordedRequest&) {
        std::lock_guard lock(s.mutex);
        return s.removeOld(s.crashes, "crash");
    });
    backend.onHandler("GET", kReportsApi + "diagnostic/debug_reports", [&s](const RecordedRequest& r) {
        std::lock_guard lock(s.mutex);
        return reportsOk(s.page(s.debugs, std::atoi(r.param("page").c_str()), r.param("search"), false));
    });
    backend.onHandler("GET", kReportsApi + "diagnostic/debug_report_view/*", [&s](const RecordedRequest& r) {
        std::lock_guard lock(s.mutex);
        const auto it = s.debugs.find(trailingId(r.path));
        if (it == s.debugs.end())
            return FakeResponse::json({{"status", false}, {"message", "No such report."}}, 404);
        // Unlike the crash view, this leaves the stored report unchanged.
        return reportsOk({{"report", it->second.fields}});
    });
    backend.onHandler("POST", kReportsApi + "diagnostic/debug_reports_delete", [&s](const RecordedRequest& r) {
        std::lock_guard lock(s.mutex);
        return s.remove(s.debugs, r);
    });
    backend.onHandler("POST", kReportsApi + "diagnostic/debug_reports_delete_old", [&s](const RecordedRequest&) {
        std::lock_guard lock(s.mutex);
        return s.removeOld(s.debugs, "debug");
    });
}

} // namespace demobackend
