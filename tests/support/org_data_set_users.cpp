// The user management routes of the organisation data set: the list with its filters,
// scopes and option lists, the spreadsheet export (a real workbook), and creating and
// editing accounts under each role's rules.
#include "support/org_data_set.h"

#include <xlsxwriter.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

namespace testsupport {

namespace {
using Json = nlohmann::ordered_json;

FakeResponse usersOk(Json body = Json::object())
{
    Json out = {{"status", true}};
    for (auto& [k, v] : body.items())
        out[k] = v;
    return FakeResponse::json(out);
}

FakeResponse usersRefuse(const std::string& message, int status = 200)
{
    return FakeResponse::json({{"status", false}, {"message", message}}, status);
}

// An absent or null field reads as empty text and a number as its digits, so the filters below
// treat a missing field and a blank one alike.
std::string usersText(const Json& record, const char* key)
{
    const auto it = record.find(key);
    if (it == record.end() || it->is_null())
        return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}

std::string usersLower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

std::string usersUpper(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return s;
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
long usersDayNumber(int y, int m, int d)
{
    // The year is counted from March, so January and February belong to the year before and a leap
    // day falls at its end, where it shifts no later month.
    y -= m <= 2;
    // Division rounds toward zero, so negative years are lowered first to get the floor.
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    // The days before each month, counted from March: 1 March gives 0, and 1 January, as month 10,
    // gives 306.
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era is 400 years, or 146097 days. For 1970-01-01 the year is 1969, era 4, yoe 369, doy
    // 306 and doe 135080; 584388 + 135080 - 719468 gives 0.
    return era * 146097 + doe - 719468;
}

// The day number of the date a "YYYY-MM-DD…" text begins with, or -1.
long usersDayOf(const std::string& text)
{
    int y = 0, m = 0, d = 0;
    // Only the first ten characters count, so a time after a space or a T is ignored and no time
    // zone is applied. The callers take a negative number as no date, so days before 1970 count as
    // missing too.
    if (text.size() < 10 || std::sscanf(text.c_str(), "%4d-%2d-%2d", &y, &m, &d) != 3 || m < 1 || m > 12 || d < 1)
        return -1;
    return usersDayNumber(y, m, d);
}

struct UsersToday {
    long day;
    int year, month;
};

// Today is the machine's local date, not UTC. tm_year counts from 1900 and tm_mon from 0, hence
// the additions.
UsersToday usersToday()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {usersDayNumber(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday), local.tm_year + 1900, local.tm_mon + 1};
}

// No filter lets every user through, even one without a readable join date; any filter drops such
// a user. An unknown value of joined matches nobody, so a misspelt one shows as an empty list.
bool usersJoinedMatches(const std::string& joined, long day, const std::string& from, const std::string& to)
{
    if (joined.empty())
        return true;
    if (day < 0)
        return false;
    const UsersToday t = usersToday();
    if (joined == "today")
        return day == t.day;
    if (joined == "yesterday")
        return day == t.day - 1;
    // Seven days with today as the last: if today is day 100, days 94 to 100 match. A date in the
    // future does not.
    if (joined == "last_7")
        return day > t.day - 7 && day <= t.day;
    if (joined == "last_30")
        return day > t.day - 30 && day <= t.day;
    if (joined == "this_month")
        return day >= usersDayNumber(t.year, t.month, 1) && day <= t.day;
    if (joined == "last_month") {
        // In January the month before is December of the previous year. The filter ends just
        // before the first of this month, so the length of last month need not be known.
        const int y = t.month == 1 ? t.year - 1 : t.year, m = t.month == 1 ? 12 : t.month - 1;
        return day >= usersDayNumber(y, m, 1) && day < usersDayNumber(t.year, t.month, 1);
    }
    if (joined == "range") {
        // Both ends are included. A missing or unreadable end gives -1 and matches nobody, and so
        // does a range whose end lies before its start.
        const long a = usersDayOf(from), b = usersDayOf(to);
        return a >= 0 && b >= 0 && day >= a && day <= b;
    }
    return false;
}

bool usersFollowupMatches(const std::string& state, const Json& u)
{
    if (state.empty())
        return true;
    const std::string last = usersText(u, "last_followup_at");
    const std::string next = usersText(u, "next_followup_at");
    if (state == "has")
        return !last.empty();
    if (state == "none")
        return last.empty();
    // The remaining states look at the planned date, not the last contact, so a user without a
    // readable one is in none of them. The others fall in exactly one: before today, today or
    // after it.
    const long day = usersDayOf(next);
    if (day < 0)
        return false;
    const long today = usersToday().day;
    if (state == "due_today")
        return day == today;
    if (state == "overdue")
        return day < today;
    if (state == "upcoming")
        return day > today;
    return false;
}

std::string usersParam(const std::multimap<std::string, std::string>& params, const char* key)
{
    const auto it = params.find(key);
    return it == params.end() ? std::string() : it->second;
}

// The workbook of the export: one sheet, a header row and one row per user.
std::string usersWorkbook(const std::vector<Json>& users)
{
    // mkstemp writes the name it picked over the X's, so this has to be a writable array. The
    // descriptor is closed at once because the library opens the file by its name.
    char path[] = "/tmp/org_users_export_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return {};
    close(fd);
    lxw_workbook* book = workbook_new(path);
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Users");
    static const char* columns[] = {"id", "name", "email", "phone", "role", "reseller_key", "status", "country",
                                    "profession", "app_version", "created_at"};
    for (int c = 0; c < int(std::size(columns)); ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), columns[c], nullptr);
    lxw_row_t row = 1;
    for (const Json& u : users) {
        for (int c = 0; c < int(std::size(columns)); ++c) {
            // Each cell is written as text, numbers included, so ids and phone numbers appear as
            // they are stored, with a leading plus kept.
            const std::string value = usersText(u, columns[c]);
            worksheet_write_string(sheet, row, lxw_col_t(c), value.c_str(), nullptr);
        }
        ++row;
    }
    // The file is complete only after this call, which also frees the book and its sheet, so
    // reading has to come later. On an error the result stays empty, which the export route turns
    // into a 500, and the temporary file is removed either way.
    const lxw_error error = workbook_close(book);
    std::string bytes;
    if (error == LXW_NO_ERROR) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        bytes = all.str();
    }
    std::remove(path);
    return bytes;
}

bool usersValidRole(const std::string& role)
{
    const auto& codes = OrgDataSet::roleCodes();
    return std::find(codes.begin(), codes.end(), role) != codes.end();
}
} // namespace

void OrgDataSet::addUsers(const std::vector<Json>& users)
{
    std::lock_guard lock(mutex_);
    // The next id follows the last record, not the highest, so users_ has to stay in ascending
    // order of id. An empty store starts at 1000, and ids in the given records are overwritten.
    long long next = users_.empty() ? 1000 : users_.back().value("id", 999LL) + 1;
    for (Json u : users) {
        u["id"] = next++;
        users_.push_back(std::move(u));
    }
}

std::string OrgDataSet::lastExportBytes() const
{
    std::lock_guard lock(mutex_);
    return lastExport_;
}

// Set by both the list and the export. For the list it covers paging and the option lists as well;
// for the export it stops before the workbook is built.
long long OrgDataSet::lastSelectMicros() const
{
    std::lock_guard lock(mutex_);
    return lastSelectMicros_;
}

std::string OrgDataSet::passwordOf(long long id) const
{
    std::lock_guard lock(mutex_);
    const auto it = passwords_.find(id);
    return it == passwords_.end() ? std::string() : it->second;
}

// The one filter behind the list, its option lists and the export, so they agree on who may see
// whom. It locks mutex_ itself, and the callers hold no lock when they call it. The matches are
// copies in stored order. edition is compared as given with an upper-case key, so it has to arrive
// in upper case.
std::vector<Json> OrgDataSet::matchingUsers(const std::multimap<std::string, std::string>& params, const std::string& role,
                                            const std::string& edition) const
{
    const std::string search = usersLower(usersParam(params, "search"));
    const std::string outcome = usersParam(params, "followup_outcome");
    const std::string state = usersParam(params, "followup_state");
    const std::string scope = usersParam(params, "reseller_filter");
    const std::string joined = usersParam(params, "joined");
    const std::string from = usersParam(params, "joined_from");
    const std::string to = usersParam(params, "joined_to");
    const std::string language = usersParam(params, "language");
    const std::string country = usersParam(params, "country");
    const std::string profession = usersParam(params, "profession");
    const std::string version = usersParam(params, "app_version");
    const std::string roleFilter = usersParam(params, "role");
    std::vector<Json> out;
    std::lock_guard lock(mutex_);
    for (const Json& u : users_) {
        // An account without an edition counts under MASTER and one without a role as a plain
        // user, for the scopes and the role filter alike.
        const std::string key = usersUpper(usersText(u, "reseller_key").empty() ? "MASTER" : usersText(u, "reseller_key"));
        const std::string userRole = usersText(u, "role").empty() ? "user" : usersText(u, "role");
        // Each role's own scope first: a reseller sees its edition's accounts, a sales
        // manager its edition's customers; administrators choose the edition.
        if (role == "reseller" && key != edition)
            continue;
        if (role == "sales_manager" && (key != edition || userRole != "user"))
            continue;
        // An empty filter and ALL both mean every edition. Only the exact text ALL does: "all" is
        // taken for the key of an edition. Other roles cannot widen their scope with this
        // parameter, because it is not read for them.
        if ((role == "admin" || role == "sub_admin") && !scope.empty() && scope != "ALL" && key != usersUpper(scope))
            continue;
        // From anyone but an admin a role filter is ignored without an error.
        if (role == "admin" && !roleFilter.empty() && userRole != roleFilter)
            continue;
        if (!search.empty() && usersLower(usersText(u, "name")).find(search) == std::string::npos
            && usersLower(usersText(u, "email")).find(search) == std::string::npos
            && usersText(u, "phone").find(search) == std::string::npos)
            continue;
        if (!outcome.empty() && usersText(u, "last_followup_outcome") != outcome)
            continue;
        if (!usersFollowupMatches(state, u))
            continue;
        if (!usersJoinedMatches(joined, usersDayOf(usersText(u, "created_at")), from, to))
            continue;
        if (!language.empty() && usersText(u, "preferred_language") != language)
            continue;
        if (!country.empty() && usersText(u, "country") != country)
            continue;
        if (!profession.empty() && usersText(u, "profession") != profession)
            continue;
        if (!version.empty() && usersText(u, "app_version") != version)
            continue;
        out.push_back(u);
    }
    return out;
}

void OrgDataSet::installUsers()
{
    route("GET", "admin/users", [this](const RecordedRequest& r) {
        const auto started = std::chrono::steady_clock::now();
        const std::string role = roleOfRequest(r);
        const std::string edition = editionOf(r);
        const std::vector<Json> all = matchingUsers(r.params, role, edition);
        int page = std::max(1, std::atoi(usersParam(r.params, "page").c_str()));
        // Rounds up, so one user more than a full page adds a page, and max keeps one page for an
        // empty result. A page beyond the last gives an empty list.
        const int pages = std::max(1, int((all.size() + kUsersPerPage - 1) / kUsersPerPage));
        Json list = Json::array();
        for (size_t i = size_t(page - 1) * kUsersPerPage; i < all.size() && list.size() < size_t(kUsersPerPage); ++i)
            list.push_back(all[i]);
        // The option lists come from the role's scope without the other filters.
        std::multimap<std::string, std::string> scopeOnly;
        // Resellers and sales managers need no parameter here, because matchingUsers limits them
        // by role and edition.
        if (role == "admin" || role == "sub_admin")
            scopeOnly.emplace("reseller_filter", usersParam(r.params, "reseller_filter"));
        std::set<std::string> countries, professions, versions;
        for (const Json& u : matchingUsers(scopeOnly, role, edition)) {
            const std::pair<std::set<std::string>*, const char*> sets[] = {
                {&countries, "country"}, {&professions, "profession"}, {&versions, "app_version"}};
            for (auto [set, key] : sets)
                if (!usersText(u, key).empty())
                    set->insert(usersText(u, key));
        }
        Json reply = {{"users", list}, {"page", page}, {"pages", pages}, {"total", all.size()},
                      {"countries", Json(countries)}, {"professions", Json(professions)},
                      {"app_versions", Json(versions)}};
        // The counts cover all the matching users, not just this page, so they add up to total.
        // They honour the other filters and come sorted by key.
        if (usersParam(r.params, "reseller_filter") == "ALL") {
            std::map<std::string, long long> counts;
            for (const Json& u : all)
                ++counts[usersUpper(usersText(u, "reseller_key").empty() ? "MASTER" : usersText(u, "reseller_key"))];
            Json by = Json::array();
            for (const auto& [key, count] : counts)
                by.push_back({{"reseller_key", key}, {"count", count}});
            reply["by_reseller"] = by;
        }
        {
            std::lock_guard lock(mutex_);
            lastSelectMicros_ = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count();
        }
        return usersOk(reply);
    });
    route("GET", "admin/users_export", [this](const RecordedRequest& r) {
        const auto started = std::chrono::steady_clock::now();
        // The mere presence of either parameter is refused, even with a blank value.
        if (r.params.count("page") || r.params.count("app_version"))
            return usersRefuse("The export takes no page or version", 400);
        const std::vector<Json> all = matchingUsers(r.params, roleOfRequest(r), editionOf(r));
        {
            std::lock_guard lock(mutex_);
            lastSelectMicros_ = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count();
        }
        const std::string bytes = usersWorkbook(all);
        // A workbook that was built is never empty, so no bytes means it failed. lastExport_ then
        // keeps the previous export.
        if (bytes.empty())
            return usersRefuse("Could not build the workbook", 500);
        {
            std::lock_guard lock(mutex_);
            lastExport_ = bytes;
        }
        FakeResponse out = FakeResponse::bytes(bytes, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
        out.headers["Content-Disposition"] = "attachment; filename=\"users.xlsx\"";
        return out;
    });
    route("POST", "admin/user_create", [this](const RecordedRequest& r) {
        const Json body = r.json();
        const std::string role = roleOfRequest(r);
        if (!body.is_object())
            return usersRefuse("body missing", 400);
        const std::string name = usersText(body, "name"), email = usersText(body, "email");
        const std::string password = usersText(body, "password");
        const std::string newRole = usersText(body, "role").empty() ? "user" : usersText(body, "role");
        std::string key = usersUpper(usersText(body, "reseller_key"));
        if (name.size() < 2 || email.find('@') == std::string::npos)
            return usersRefuse("Name and email are required");
        if (password.size() < 6)
            return usersRefuse("Password must be at least 6 characters");
        if (!usersValidRole(newRole))
            return usersRefuse("Unknown role " + newRole);
        if ((role == "reseller" || role == "sub_admin") && newRole != "user")
            return usersRefuse("You may only create customers", 403);
        // Whatever edition a reseller sends is replaced by its own. This comes before the next
        // check, so a blank key in the request does no harm.
        if (role == "reseller")
            key = editionOf(r);
        if ((newRole == "reseller" || newRole == "sales_manager") && key.empty())
            return usersRefuse("Pick a reseller");
        std::lock_guard lock(mutex_);
        for (const Json& u : users_)
            if (usersLower(usersText(u, "email")) == usersLower(email))
                return usersRefuse("Email already registered");
        // Follows the last record, as addUsers does, and keeps the ids ascending for the next
        // call.
        const long long id = users_.empty() ? 1000 : users_.back().value("id", 999LL) + 1;
        // The join date is fixed while the joined filters read the clock, so a new account is
        // found under "today" only when the machine's date is that day. Without a key the account
        // goes to MASTER.
        users_.push_back({{"id", id}, {"name", name}, {"email", email}, {"phone", usersText(body, "phone")},
                          {"role", newRole}, {"status", 1}, {"reseller_key", key.empty() ? "MASTER" : key},
                          {"created_at", "2026-12-18 10:00:00"}});
        passwords_[id] = password;
        return usersOk({{"message", "User created"}, {"user_id", id}});
    });
    route("POST", "admin/user_update", [this](const RecordedRequest& r) {
        const Json body = r.json();
        const std::string role = roleOfRequest(r);
        const std::string edition = editionOf(r);
        if (!body.is_object() || !body.contains("user_id") || !body["user_id"].is_number_integer())
            return usersRefuse("user_id missing", 400);
        const long long id = body["user_id"].get<long long>();
        // Sending either field is enough for the refusal, even with the value the account already
        // has.
        if (role == "sub_admin" && (body.contains("role") || body.contains("password")))
            return usersRefuse("Sub admins may not change roles or passwords", 403);
        if (role == "reseller" && body.contains("role") && body["role"] != "user")
            return usersRefuse("You may only manage customers", 403);
        if (body.contains("password") && usersText(body, "password").size() < 6)
            return usersRefuse("Password must be at least 6 characters");
        if (body.contains("role") && !usersValidRole(usersText(body, "role")))
            return usersRefuse("Unknown role " + usersText(body, "role"));
        std::lock_guard lock(mutex_);
        for (Json& u : users_) {
            if (u.value("id", 0LL) != id)
                continue;
            if (role == "reseller" && (usersUpper(usersText(u, "reseller_key")) != edition || usersText(u, "role") != "user"))
                return usersRefuse("This account is not yours to edit", 403);
            // Only the fields that were sent change, unlike the edition update, which wants them
            // all. A field sent as null is stored as empty text.
            for (const char* key : {"name", "email", "phone", "role"})
                if (body.contains(key))
                    u[key] = usersText(body, key);
            if (body.contains("reseller_key"))
                u["reseller_key"] = usersUpper(usersText(body, "reseller_key"));
            // The password goes to the map that passwordOf reads, so it does not show up in the
            // user records that the list returns.
            if (body.contains("password"))
                passwords_[id] = usersText(body, "password");
            return usersOk({{"message", "User updated"}});
        }
        return usersRefuse("User not found", 404);
    });
    route("POST", "admin/followup_add", [this](const RecordedRequest& r) {
        const Json body = r.json();
        if (!body.is_object() || !body.contains("user_id") || !body["user_id"].is_number_integer())
            return usersRefuse("user_id missing", 400);
        const std::string note = usersText(body, "note"), outcome = usersText(body, "outcome");
        if (note.empty() && outcome.empty())
            return usersRefuse("Add a note or an outcome");
        const long long id = body["user_id"].get<long long>();
        std::lock_guard lock(mutex_);
        for (Json& u : users_) {
            if (u.value("id", 0LL) != id)
                continue;
            // Only the latest follow-up is kept: a call with just a note also blanks the earlier
            // outcome.
            u["last_followup_note"] = note;
            u["last_followup_outcome"] = outcome;
            u["last_followup_at"] = "2026-12-18T10:00:00.000Z";
            // Leaving the next date out removes the stored one, so the user drops out of
            // due_today, overdue and upcoming. To keep a planned date, a client has to send it
            // again.
            if (body.contains("next_followup_at"))
                u["next_followup_at"] = usersText(body, "next_followup_at");
            else
                u.erase("next_followup_at");
            return usersOk({{"message", "Follow-up saved"}});
        }
        return usersRefuse("User not found", 404);
    });
}

} // namespace testsupport
