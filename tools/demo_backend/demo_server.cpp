/*
 * Runs a local backend with demo accounts, a Drive, live sign-ins, news reports and an
 * organisation, so the application can be used without real services. DemoServer::start loads
 * accounts and media, registers the handlers of the parts on one FakeBackend and begins to listen
 * last. A request's bearer token is turned into a role, which the gate checks and the handlers use
 * to choose what to answer. The handlers share State, where profilesMutex covers profiles and
 * changed passwords and reportsMutex covers both report lists. Choices such as seeding and key
 * sealing are read by start and must be set before it.
 */
#include "demo_server.h"
#include "demo_releases.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "demo_admin_content.h"
#include "demo_catalogue_admin.h"
#include "demo_user_templates.h"
#include "demo_catalogue.h"
#include "demo_problem_reports.h"
#include "demo_route_gate.h"
#include "demo_tts_samples.h"
#include "demo_video_call.h"
#include "support/fake_backend.h"
#include "support/fake_drive.h"
#include "support/org_data_set.h"

namespace demobackend {

using testsupport::FakeBackend;
using testsupport::FakeDrive;
using testsupport::FakeResponse;
using testsupport::RecordedRequest;
using Json = nlohmann::ordered_json;

namespace {

// Ends in a slash, so a call name can be appended directly and cut off again by length: what
// follows the prefix is the name that the gate and the role tables compare.
const std::string kServerApi = "/v19/index.php/";

// Calls anyone may make without signing in (browsing before sign-in included).
const std::set<std::string> kPublicCalls = {
    "auth/login", "auth/register", "auth/forgot_password", "auth/reset_password", "app_version", "reseller/public_info",
    "content_version", "categories", "free_templates", "templates", "home_data", "templates_by_category",
    "category_check", "templates_by_subcategory", "search", "pages/get"};

// The refusal is in the body's "status" member as well as in the HTTP status. Several handlers
// pass 200, so the caller then has to read the body to learn that the request was turned down.
FakeResponse demoRefusal(int status, const std::string& message)
{
    return FakeResponse::json({{"status", false}, {"message", message}}, status);
}

// Builds an HTTP 200 answer with "status" true and the members of `body` beside it. A body that
// brings its own "status" replaces the true, which is how handlers here send a refusal with HTTP
// 200, as in {"status": false, "message": ...}.
FakeResponse demoOk(Json body = Json::object())
{
    Json out = {{"status", true}};
    // The copy has to follow the default above, or a false "status" from the body would be
    // overwritten by true.
    for (auto& [k, v] : body.items())
        out[k] = v;
    return FakeResponse::json(out);
}

// Gives the text after "Bearer " (7 characters), or an empty string when the header does not start
// with exactly that word and space.
std::string bearerOf(const RecordedRequest& r)
{
    const std::string auth = r.header("Authorization");
    return auth.rfind("Bearer ", 0) == 0 ? auth.substr(7) : std::string();
}

// Local time without a zone, in the same form as the seeded customers' dates. The text takes 19
// characters and a closing zero, so the buffer of 32 has room.
std::string nowText()
{
    const std::time_t t = std::time(nullptr);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", std::localtime(&t));
    return text;
}

Json demoUser(const std::string& role)
{
    struct Row {
        const char* role;
        int id;
        const char* name;
        // Sent as the record's "role". The agency and the reporter both carry "user" here, so code
        // that must tell them apart has to look at user_type or at the demo role itself.
        const char* serverRole;
        const char* userType;
    };
    // The ids must stay distinct, because reports store them as their owner and reportsFor
    // compares them to decide what an account sees.
    static const Row rows[] = {{"user", 1, "Demo User", "user", "user"},
                               {"reporter", 2, "Demo Reporter", "user", "reporter"},
                               {"agency", 3, "Demo Agency", "user", "agency"},
                               {"admin", 4, "Demo Admin", "admin", "user"},
                               {"sales_manager", 5, "Demo Sales Manager", "sales_manager", "user"},
                               {"reseller", 6, "Demo Reseller", "reseller", "user"}};
    for (const Row& r : rows)
        if (role == r.role) {
            // The parent agency is 3 in each of these records, the id of the agency's own row
            // above; the two have to change together.
            Json user{{"id", r.id},
                        {"name", r.name},
                        {"email", role + "@demo.example"},
                        {"role", r.serverRole},
                        {"user_type", r.userType},
                        {"parent_agency_id", 3},
                        {"agency_name", "Demo Agency"},
                        {"agency_frame_limit", 15},
                        {"can_export_video", true},
                        {"can_make_news", true},
                        {"can_save_gallery", true},
                        {"preferred_language", "en"}};
            // The reseller works on its own edition's content only.
            if (role == "reseller")
                user["reseller_key"] = "DEMO";
            // The agency fixes the station logo of its own users.
            if (std::string(r.userType) == "agency" || std::string(r.userType) == "reporter")
                user["agency_logo_path"] = "media/logos/station_logo.png";
            // The demo agency distributes: it manages agencies of its own.
            if (role == "agency")
                user["can_create_agencies"] = true;
            return user;
        }
    // Reached when no row matches. An empty object rather than null keeps value() with a default
    // usable on the result.
    return Json::object();
}

} // namespace

// The whole server behind DemoServer's pointer. Handlers and gates keep a pointer or reference to
// this object, so it must stay at one address and outlive the running servers; that is why the
// destructor stops them first.
struct DemoServer::State {
    // The absolute, normalised data folder, set by start. The parts store their files below it.
    std::string folder;
    // Text of the last failure, filled in by start, by the parts that start hands it to, and by
    // writeTrustBundle.
    std::string error;
    DemoAccounts accounts;
    DemoCatalogue catalogue;
    DemoProblemReports problemReports;
    DemoAdminContent adminContent;
    DemoUserTemplates userTemplates;
    DemoCatalogueAdmin catalogueAdmin;
    DemoReleases releases;
    DemoTtsSamples ttsSamples;
    DemoVideoCall videoCall;
    // Read once, when start opens the bucket. A change afterwards has no effect on a running
    // server.
    bool sealStorageKeys = true;
    bool seedNews = false;
    // Made anew by start and kept apart from the account tokens, so a backend token sent to the
    // Drive by mistake is refused, and the other way round.
    std::string driveToken;
    // Null until start makes it and again after a failed listen, which is why the reading
    // accessors test it first.
    std::unique_ptr<FakeDrive> drive;
    // Declared after the parts whose handlers it holds and before the organisation built on it.
    // Members are destroyed in reverse order, so the organisation goes first, then the backend,
    // then the parts.
    FakeBackend backend;
    // The organisation the administration panel shows; made after the accounts load.
    std::unique_ptr<testsupport::OrgDataSet> org;
    // Counts what the gates turn away: unknown or missing tokens, wrong roles and wrong Drive
    // tokens. Refusals that a handler gives, such as a wrong password, are not counted.
    std::atomic<int> refused{0};
    // A plain flag that start and stop alone touch, so these two must not be called at the same
    // time from different threads.
    bool running = false;
    // Atomic because it may be switched while requests are served; sessionUser reads it each time
    // it builds a record.
    std::atomic<bool> agencyBlocked{false};
    std::atomic<bool> passwordsToChange{false};
    // May be empty, so it is tested before each call. Handlers read it without a lock, so it has
    // to be set before start.
    std::function<void(const std::string&)> log;
    // Where the platform links send a live: the demo's own listener when run-demo has one.
    std::string liveIngest = "rtmp://127.0.0.1:1935/live2";
    void note(const std::string& line) const
    {
        if (log)
            log(line);
    }

    // The account record a role signs in with; the demo agency and its reporters carry
    // the block when it is set.
    Json sessionUser(const std::string& role) const
    {
        Json user = demoUser(role);
        // The member is added just while the block is on; otherwise the record has no
        // "agency_blocked" at all, rather than a false one.
        if (agencyBlocked && (role == "agency" || role == "reporter"))
            user["agency_blocked"] = true;
        // Covers the two reads below. The mutex is not recursive, so a caller that already holds
        // it would block itself here; updateProfile lets go of it first.
        const std::lock_guard<std::mutex> lock(profilesMutex);
        // Sent as true or false while the setting is on, and left out while it is off. A role that
        // has changed its password gets false.
        if (passwordsToChange)
            user["must_change_password"] = !passwordChanged.count(role);
        // Saved answers go on last so that they win over the defaults: a saved preferred_language
        // of "hi" replaces the "en" from demoUser.
        if (const auto it = profiles.find(role); it != profiles.end())
            user.update(it->second);
        return user;
    }

    // The profile answers each account gave ("Tell us about you"), kept while the
    // server runs and sent back with the account from then on.
    mutable std::mutex profilesMutex;
    // Keyed by role, so two sessions of the same account see the same answers.
    std::map<std::string, Json> profiles;
    std::set<std::string> passwordChanged; // roles, under profilesMutex
    FakeResponse updateProfile(const RecordedRequest& r);
    FakeResponse changePassword(const RecordedRequest& r);

    // Guards both report maps and the id counter. Hold it for as long as a pointer from
    // reportNamedIn is in use.
    mutable std::mutex reportsMutex;
    // Keyed by id. Ids rise with each report, so the map's order is the order of creation, which
    // reportsFor walks backwards.
    std::map<long long, Json> news;
    std::map<long long, Json> raw;
    // One counter serves both lists, so a news report and a raw report do not share an id.
    long long nextReport = 1;

    std::optional<std::string> roleOf(const RecordedRequest& r) const { return accounts.roleOf(bearerOf(r)); }
    std::optional<FakeResponse> gate(const RecordedRequest& r);
    std::optional<FakeResponse> roleGate(const RecordedRequest& r, const std::string& call);
    std::optional<FakeResponse> driveGate(const RecordedRequest& r);
    void installSession();
    void installDrive();
    void installLiveAccounts();
    void installReports();
    void seedNewsReports();
    FakeResponse reviewNews(const RecordedRequest& r);
    void installOrganisation();
    // Reads the list without locking; the caller must hold reportsMutex.
    Json reportsFor(const std::map<long long, Json>& list, const std::string& role, int userId) const;
    // The result points into the map itself, so changes through it change the stored report.
    static Json* reportNamedIn(std::map<long long, Json>& list, const Json& body);
    FakeResponse reviewRaw(const RecordedRequest& r);
    // One file with every authority of the demo (the bucket's and the call server's).
    bool writeTrustBundle();
    std::string trustBundle() const { return folder + "/trust.pem"; }
    void addUploadFault(int kind, const std::string& fileName, long long bytes);
};

// Signing in needs no token (the credentials decide); a token, wherever it is sent,
// must be one this server issued; calls outside the public list need one.
std::optional<FakeResponse> DemoServer::State::gate(const RecordedRequest& r)
{
    // A path outside the API, such as the sign-in pages, leaves `call` empty and is let through
    // below when it carries no token.
    const bool api = r.path.rfind(kServerApi, 0) == 0;
    const std::string call = api ? r.path.substr(kServerApi.size()) : std::string();
    // Comes before the token check so that an application still sending an old token can sign in
    // again instead of being refused for it.
    if (call == "auth/login")
        return std::nullopt;
    // A token that is present has to be valid even for a public call: "categories" passes without
    // a header but is refused with an unknown token. Without a header, the public list or a path
    // outside the API decides.
    const bool known = r.hasHeader("Authorization") ? roleOf(r).has_value() : kPublicCalls.count(call) > 0 || !api;
    // Roles are checked for API calls with a token. A caller without one has got here through a
    // public call or another path, where there is no role to compare.
    if (known)
        return api && r.hasHeader("Authorization") ? roleGate(r, call) : std::nullopt;
    ++refused;
    if (log)
        log("refused " + r.method + " " + r.path + (r.hasHeader("Authorization") ? " (a token it did not issue)" : " (no token)"));
    return demoRefusal(401, "Unauthenticated.");
}

// A signed-in account reaches only the calls of its role. The organisation's calls are
// the data set's to decide (it has its own table); the others follow DemoRouteGate.
std::optional<FakeResponse> DemoServer::State::roleGate(const RecordedRequest& r, const std::string& call)
{
    const auto slash = call.rfind('/');
    if (!testsupport::OrgDataSet::rolesAllowed(call).empty()
        || (slash != std::string::npos && !testsupport::OrgDataSet::rolesAllowed(call.substr(0, slash) + "/*").empty()))
        return std::nullopt;
    const std::optional<std::set<std::string>> roles = DemoRouteGate::rolesFor(call);
    const std::string role = roleOf(r).value_or("");
    // No set means open to any signed-in account; otherwise the role must be named in it.
    if (!roles || roles->count(role))
        return std::nullopt;
    // 403 tells the application that the token is good but the account may not do this, unlike the
    // 401 from gate for a token that is not known.
    ++refused;
    if (log)
        log("refused " + r.method + " " + r.path + " (not for the " + role + " account)");
    return demoRefusal(403, "You do not have access to this.");
}

// A request without an Authorization header goes on to the Drive; one with a header must carry
// driveToken. The refusal uses an "error" object with code and message instead of demoRefusal's
// members, since the client expects the Drive's form here.
std::optional<FakeResponse> DemoServer::State::driveGate(const RecordedRequest& r)
{
    if (!r.hasHeader("Authorization") || bearerOf(r) == driveToken)
        return std::nullopt;
    ++refused;
    if (log)
        log("refused Drive " + r.method + " " + r.path + " (a token it did not issue)");
    return FakeResponse::json({{"error", {{"code", 401}, {"message", "Invalid Credentials"}}}}, 401);
}

void DemoServer::State::installSession()
{
    backend.onHandler("POST", kServerApi + "auth/login", [this](const RecordedRequest& r) {
        const Json body = r.json();
        // The credentials may come as JSON members or as request parameters. The parameter is also
        // the fallback when the JSON object lacks the member.
        const std::string email = body.is_object() ? body.value("email", r.param("email")) : r.param("email");
        const std::string password = body.is_object() ? body.value("password", r.param("password")) : r.param("password");
        const std::optional<std::string> role = accounts.signIn(email, password);
        if (!role)
            return demoRefusal(401, "Invalid email or password.");
        // A blocked agency still signs in and gets its token. The block reaches the application as
        // a member of the user record, not as a refused sign-in.
        return demoOk({{"message", "Signed in"}, {"token", accounts.issue(*role)}, {"user", sessionUser(*role)}});
    });
    // One prepared answer for the three calls that would create or recover an account. It goes out
    // as HTTP 200 with "status" false, so the message can be shown like any other answer.
    const FakeResponse closed = demoRefusal(200, "This demo backend has only its printed accounts.");
    backend.on("POST", kServerApi + "auth/register", closed);
    backend.on("POST", kServerApi + "auth/forgot_password", closed);
    backend.on("POST", kServerApi + "auth/reset_password", closed);
    // The record is built anew for each request, so a block set or a profile saved since the
    // sign-in shows here without signing in again.
    backend.onHandler("GET", kServerApi + "auth/me",
                      [this](const RecordedRequest& r) { return demoOk({{"user", sessionUser(roleOf(r).value_or(""))}}); });
    backend.on("GET", kServerApi + "auth/device_check", demoOk({{"active", true}}));
    backend.onHandler("POST", kServerApi + "auth/locale_update", [this](const RecordedRequest& r) { return updateProfile(r); });
    backend.onHandler("POST", kServerApi + "auth/password", [this](const RecordedRequest& r) { return changePassword(r); });
    backend.on("GET", kServerApi + "app_version", demoOk({{"has_update", false}}));
    // The same edition is given to visitors and to signed-in accounts: public_info is on the
    // public list, while config needs a token.
    const Json edition = {{"name", "Demo newsroom"},
                          {"app_display_name", "Tarnwick (demo backend)"},
                          {"reseller_type", "standard"},
                          {"reseller_mobile", "+91 98 7654-3210"},
                          {"reseller_whatsapp", "+91 98765 43210"}};
    backend.on("GET", kServerApi + "reseller/public_info", demoOk({{"reseller", edition}}));
    backend.on("GET", kServerApi + "reseller/config", demoOk({{"reseller", edition}}));
    // Anything else: a plain refusal, and a line in the log so a missing call shows.
    for (const char* method : {"GET", "POST", "PUT", "DELETE", "PATCH"})
        backend.onHandler(method, "/*", [this](const RecordedRequest& r) {
            if (log)
                log("no answer for " + r.method + " " + r.path);
            return demoRefusal(404, "The demo backend has no answer for " + r.path + ".");
        });
}

// Keeps the answers it knows, merges them into what the role gave before, and returns the full
// account record so the application can replace its copy.
FakeResponse DemoServer::State::updateProfile(const RecordedRequest& r)
{
    const std::optional<std::string> role = roleOf(r);
    // The gate already asks for a valid token on this call; the test makes sure that the role can
    // be dereferenced below.
    if (!role)
        return demoRefusal(401, "Sign in first.");
    const Json body = r.json();
    if (!body.is_object())
        return demoRefusal(400, "The profile answers are missing.");
    // The list also protects the record: sessionUser lays the saved answers over the account, so a
    // copied "role" or "id" from the body would change who the account appears to be.
    static const char* const textKeys[] = {"country", "country_code", "profile_state_name", "profile_state_code",
                                           "preferred_language", "profession", "channel_name", "social_youtube",
                                           "social_facebook", "social_other"};
    Json kept = Json::object();
    // A missing key or a value that is not text is passed over without an error, and the answer
    // saved earlier stays.
    for (const char* key : textKeys)
        if (const auto it = body.find(key); it != body.end() && it->is_string())
            kept[key] = *it;
    // The application sends its posting places as one text ("YouTube, Instagram") and
    // reads them back as text; a list is kept as given too.
    if (const auto it = body.find("post_platforms"); it != body.end() && it->is_string())
        kept["post_platforms"] = *it;
    // Entries that are not text are dropped. An empty list is kept as an empty list and so clears
    // the earlier places.
    if (const auto it = body.find("post_platforms"); it != body.end() && it->is_array()) {
        Json platforms = Json::array();
        for (const Json& p : *it)
            if (p.is_string())
                platforms.push_back(p);
        kept["post_platforms"] = platforms;
    }
    {
        // The inner block ends the lock before sessionUser is called for the answer. That function
        // takes the same mutex, and holding it across the call would stop the request for good.
        const std::lock_guard<std::mutex> lock(profilesMutex);
        // Merges key by key: after {"country": "India"}, a later {"profession": "Reporter"} leaves
        // both in place. The first save starts from a null value, which update turns into an
        // object.
        profiles[*role].update(kept);
    }
    return demoOk({{"message", "Profile updated"}, {"user", sessionUser(*role)}});
}

FakeResponse DemoServer::State::changePassword(const RecordedRequest& r)
{
    const std::optional<std::string> role = roleOf(r);
    if (!role)
        return demoRefusal(401, "Sign in first.");
    const Json body = r.json();
    // Treats a missing member, a value that is not text and a body that is no object alike, as an
    // empty string, so the checks below need no cases of their own.
    const auto textOf = [&body](const char* key) {
        const auto it = body.is_object() ? body.find(key) : body.end();
        return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    const std::string next = textOf("new_password");
    // Tested before the current password, so a new password of 7 letters gets this message even
    // when the current one is wrong too; 8 letters pass.
    if (next.size() < 8)
        return demoRefusal(422, "The new password must be at least 8 characters.");
    // The accounts compare and replace the password in one call. A false from it is reported as a
    // wrong current password, whatever the cause.
    if (!accounts.changePassword(*role, textOf("current_password"), next))
        return demoRefusal(422, "The current password is incorrect.");
    {
        const std::lock_guard<std::mutex> lock(profilesMutex);
        // Recorded after the change has succeeded, so that sessionUser stops asking this role for
        // a new password.
        passwordChanged.insert(*role);
    }
    // Written after the lock has ended, so the log function does not run while the profiles are
    // held. The password itself stays out of the line.
    note("password changed for the " + *role + " account");
    return demoOk({{"message", "Password changed"}});
}

// The agency's Drive is linked from the start; reporters send into it too.
void DemoServer::State::installDrive()
{
    // Makes a handler for one kind of account. `needed` is kept as a bare pointer, which works
    // because both callers pass string literals, and those live as long as the program.
    const auto tokenFor = [this](const char* needed) {
        return [this, needed](const RecordedRequest& r) {
            const std::string role = roleOf(r).value_or("");
            // The administrator may also use the agency's call, but not the reporter's. The
            // refusal is an HTTP 200 answer whose "status" is false.
            if (role != needed && !(std::string(needed) == "agency" && role == "admin"))
                return demoOk({{"status", false}, {"message", "Google Drive is not linked for this account."}});
            // Both kinds of account get the same token. The 3600 seconds are just what the
            // application is told: driveGate compares the token and looks at no time, so it holds
            // until the next start makes another.
            return demoOk({{"access_token", driveToken}, {"expires_in", 3600}});
        };
    };
    backend.onHandler("GET", kServerApi + "agency/drive_access_token", tokenFor("agency"));
    backend.onHandler("GET", kServerApi + "reporter/drive_access_token", tokenFor("reporter"));
    backend.on("GET", kServerApi + "agency/drive_status", demoOk({{"connected", true}, {"email", "drive@demo.example"}}));
    backend.on("GET", kServerApi + "agency/drive_connect_url",
               demoOk({{"status", false}, {"message", "The demo Drive is always linked."}}));
    backend.on("POST", kServerApi + "agency/drive_disconnect",
               demoOk({{"status", false}, {"message", "The demo Drive is always linked."}}));
}

// YouTube and Facebook sign-in as the backend offers them: a sign-in link, a status the
// studio watches, and, once signed in, the stream key or the Pages. The sign-in link is a
// page of this server that stands in for the platform's consent page: opening it (in a
// browser, or with curl) finishes the sign-in. The stream key is a key for the demo's
// own listener address, so nothing reaches a real platform.
void DemoServer::State::installLiveAccounts()
{
    // The two platform connections, shared by the handlers below through a shared_ptr because they
    // outlive this function. The state belongs to the server and not to an account: once one
    // account has signed in, the others see it connected as well.
    struct Link {
        std::mutex mutex;
        bool youtube = false;
        bool facebook = false;
    };
    const auto link = std::make_shared<Link>();
    // The pointer to member picks the flag, so one pair of helpers serves both platforms and keeps
    // their reads and writes under the lock.
    const auto connected = [link](bool Link::*which) {
        const std::lock_guard<std::mutex> lock(link->mutex);
        return (*link).*which;
    };
    const auto setConnected = [link](bool Link::*which, bool on) {
        const std::lock_guard<std::mutex> lock(link->mutex);
        (*link).*which = on;
    };
    // The server's address is known only once it listens: the links are made per request.
    const auto signInLink = [this](const std::string& platform) {
        return [this, platform](const RecordedRequest&) { return demoOk({{"auth_url", backend.baseUrl() + "/demo-signin/" + platform}}); };
    };
    // The channel's name is empty until the sign-in page has been opened, so the application has
    // none to show before that.
    backend.onHandler("GET", kServerApi + "youtube/status", [=](const RecordedRequest&) {
        const bool on = connected(&Link::youtube);
        return demoOk({{"available", true}, {"connected", on}, {"channel_title", on ? "Demo Newsroom Live" : ""},
                       {"titles_available", true}});
    });
    backend.onHandler("GET", kServerApi + "youtube/connect_url", signInLink("youtube"));
    backend.onHandler("GET", kServerApi + "youtube/stream", [=, this](const RecordedRequest&) {
        if (!connected(&Link::youtube))
            return demoOk({{"status", false}, {"message", "Connect your YouTube channel first."}});
        // The ingest address is read when the request is answered, not when the handler is
        // installed.
        return demoOk({{"ingest_url", liveIngest}, {"stream_key", "demo-yt-key-0001"}});
    });
    // Setting a live up answers with the ingest and a key of the demo's own, and says in
    // the log what the studio sent, so what a platform would be told can be read there.
    const auto liveNumber = std::make_shared<std::atomic<int>>(0);
    backend.onHandler("POST", kServerApi + "youtube/go_live", [=, this](const RecordedRequest& r) {
        if (!connected(&Link::youtube))
            return demoOk({{"status", false}, {"message", "Connect your YouTube channel first."}});
        // This call is read as multipart, unlike the Facebook one, which is read as JSON. The
        // first part with the name wins, and a missing part gives an empty string.
        const auto field = [&r](const std::string& name) {
            for (const auto& part : r.parts)
                if (part.name == name)
                    return part.content;
            return std::string();
        };
        // The counter is shared with Facebook, so numbers do not repeat across platforms: a first
        // live on YouTube is demo-yt-live-1 and a following one on Facebook is demo-fb-live-2.
        const int n = ++*liveNumber;
        // For the thumbnail just its presence is noted, because its content is picture data and
        // would fill the log.
        note("YouTube live set up: title \"" + field("title") + "\", privacy " + field("privacy")
             + (field("thumbnail").empty() ? "" : ", with a thumbnail"));
        // The key, broadcast id and watch address carry the same number, so they can be matched
        // up. The address uses the reserved ".invalid" ending, which does not lead to a real site.
        return demoOk({{"ingest_url", liveIngest}, {"stream_key", "demo-yt-live-" + std::to_string(n)},
                       {"broadcast_id", "demo-broadcast-" + std::to_string(n)},
                       {"watch_url", "https://youtube.invalid/watch?v=demo" + std::to_string(n)}});
    });
    // No list of lives is kept, so an id is noted and answered with success whether or not go_live
    // gave it out.
    backend.onHandler("POST", kServerApi + "youtube/delete_live", [=, this](const RecordedRequest& r) {
        note("YouTube live deleted: " + r.json().value("broadcast_id", ""));
        return demoOk();
    });
    backend.onHandler("POST", kServerApi + "youtube/disconnect", [=](const RecordedRequest&) {
        setConnected(&Link::youtube, false);
        return demoOk();
    });
    backend.onHandler("GET", kServerApi + "facebook/status", [=](const RecordedRequest&) {
        const bool on = connected(&Link::facebook);
        return demoOk({{"available", true}, {"connected", on}, {"user_name", on ? "Demo Reporter" : ""}});
    });
    backend.onHandler("GET", kServerApi + "facebook/connect_url", signInLink("facebook"));
    // Offers a profile and two pages once signed in. The ids are text, and go_live below notes the
    // chosen target without comparing it with this list.
    backend.onHandler("GET", kServerApi + "facebook/targets", [=](const RecordedRequest&) {
        if (!connected(&Link::facebook))
            return demoOk({{"status", false}, {"message", "Your Facebook sign-in has expired. Connect again."}});
        return demoOk({{"targets", Json::array({{{"type", "profile"}, {"id", "me"}, {"name", "Demo Reporter"}},
                                                {{"type", "page"}, {"id", "1001"}, {"name", "Demo Newsroom"}},
                                                {{"type", "page"}, {"id", "1002"}, {"name", "Demo City Desk"}}})}});
    });
    backend.onHandler("POST", kServerApi + "facebook/go_live", [=, this](const RecordedRequest& r) {
        if (!connected(&Link::facebook))
            return demoOk({{"status", false}, {"message", "Your Facebook sign-in has expired. Connect again."}});
        const Json body = r.json();
        // A body that is no object, or lacks the member, gives an empty string, so the live is
        // still set up and the log shows the gap.
        const auto member = [&body](const char* name) { return body.is_object() ? body.value(name, "") : std::string(); };
        const int n = ++*liveNumber;
        note("Facebook live set up on target " + member("target_id") + ": title \"" + member("title")
             + "\", description \"" + member("description") + "\"");
        return demoOk({{"ingest_url", liveIngest}, {"stream_key", "demo-fb-live-" + std::to_string(n)},
                       {"live_video_id", "demo-video-" + std::to_string(n)}});
    });
    // Ending a live leaves the connection as it is; disconnect or the sign-out page is needed to
    // clear it.
    backend.onHandler("POST", kServerApi + "facebook/end_live", [=, this](const RecordedRequest& r) {
        const Json body = r.json();
        note("Facebook live ended: " + (body.is_object() ? body.value("live_video_id", "") : std::string()) + " on target "
             + (body.is_object() ? body.value("target_id", "") : std::string()));
        return demoOk();
    });
    backend.onHandler("POST", kServerApi + "facebook/disconnect", [=](const RecordedRequest&) {
        setConnected(&Link::facebook, false);
        return demoOk();
    });
    for (const auto& [platform, which] : {std::pair{std::string("youtube"), &Link::youtube}, std::pair{std::string("facebook"), &Link::facebook}}) {
        // The page lies outside the API path, so the gate lets a browser without a token open it.
        // Opening it is what completes the sign-in: the next status request reports the account as
        // connected.
        backend.onHandler("GET", "/demo-signin/" + platform, [=, which = which](const RecordedRequest&) {
            setConnected(which, true);
            return FakeResponse::bytes("<html><body><p>Signed in to the demo " + platform
                                           + ". You can close this page and go back to the app.</p></body></html>",
                                       "text/html");
        });
        // Stands in for the user removing the app's access on the platform's own site: the
        // link ends on the backend's side while the app still remembers it.
        backend.onHandler("GET", "/demo-signout/" + platform, [=, which = which](const RecordedRequest&) {
            // Clears the same flag as the disconnect call, so the next request for a stream or for
            // targets is refused while the application still believes it is linked.
            setConnected(which, false);
            return FakeResponse::bytes("<html><body><p>The demo " + platform + " access was removed.</p></body></html>",
                                       "text/html");
        });
    }
}

// Returns copies, newest first, because ids rise and the map is walked from its end. The agency
// and the administrator see the full list; another account sees the reports whose user_id is its
// own.
Json DemoServer::State::reportsFor(const std::map<long long, Json>& list, const std::string& role, int userId) const
{
    Json out = Json::array();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (role == "agency" || role == "admin" || it->second.value("user_id", 0) == userId)
            out.push_back(it->second);
    return out;
}

// The report whose id the request body names, or null.
Json* DemoServer::State::reportNamedIn(std::map<long long, Json>& list, const Json& body)
{
    // The id must be a JSON integer: 7 is looked up, while the text "7" counts as no id.
    if (!body.is_object() || !body.contains("id") || !body["id"].is_number_integer())
        return nullptr;
    auto it = list.find(body["id"].get<long long>());
    // The address of a map element stays valid while other reports are inserted, so the caller may
    // keep it for as long as it holds the lock.
    return it == list.end() ? nullptr : &it->second;
}

// News reports (a finished video) and raw reports (a project's files), created
// before the upload and completed by its log.
void DemoServer::State::installReports()
{
    // Makes the handler for either kind; the flag chooses the members that are added and the list
    // that receives the record.
    const auto create = [this](bool newsReport) {
        return [this, newsReport](const RecordedRequest& r) {
            const std::string role = roleOf(r).value_or("");
            const Json user = demoUser(role);
            // A body that is no object is treated as an empty one, so a report is still made, with
            // empty texts and the kind "raw".
            const Json body = r.json().is_object() ? r.json() : Json::object();
            // Held from taking the id to storing the record, so two reports created at once cannot
            // get the same number.
            std::lock_guard lock(reportsMutex);
            const long long id = nextReport++;
            // The owner is taken from the signed-in account and not from the body, because the
            // lists are later filtered by it.
            Json record = {{"id", id},
                           {"user_id", user.value("id", 0)},
                           {"uploader_name", user.value("name", "")},
                           {"uploader_login", user.value("email", "")},
                           {"created_at", nowText()},
                           {"status", "pending"},
                           {"review_comment", ""},
                           {"published_url", ""}};
            if (newsReport) {
                // A news report begins without a file. These members are there from the start so
                // that lists can show it while the upload is still running; upload_log fills them
                // in.
                record.update(Json{{"file_name", body.value("file_name", "")}, {"file_size", 0}, {"drive_file_id", ""},
                                   {"drive_link", ""}, {"file_removed", 0}, {"has_file", false}});
                news[id] = record;
            } else {
                record.update(Json{{"title", body.value("title", "")}, {"kind", body.value("kind", "raw")}, {"files", Json::array()},
                                   {"file_count", 0}, {"drive_folder_id", ""}, {"resubmit_count", 0}});
                raw[id] = record;
            }
            return demoOk({{"id", id}});
        };
    };
    backend.onHandler("POST", kServerApi + "report/create", create(true));
    backend.onHandler("POST", kServerApi + "rawreport/create", create(false));
    // The pointer to member names the list, so news and raw reports share one handler for the end
    // of an upload.
    const auto logInto = [this](std::map<long long, Json> State::*list, bool newsReport) {
        return [this, list, newsReport](const RecordedRequest& r) {
            const Json body = r.json();
            std::lock_guard lock(reportsMutex);
            Json* report = reportNamedIn(this->*list, body);
            if (!report)
                return demoRefusal(200, "Report not found.");
            // The body's members are laid over the record, apart from three: the id must go on
            // matching the map's key, the owner is fixed at creation, and the status changes
            // through a review.
            for (auto& [k, v] : body.items())
                if (k != "id" && k != "user_id" && k != "status")
                    (*report)[k] = v;
            // Worked out after the copy, so a has_file sent in the body does not count: the file
            // is there when drive_file_id is a text that is not empty. For a raw report the count
            // follows the "files" list, and without a list the earlier count stays.
            if (newsReport)
                (*report)["has_file"] = report->value("drive_file_id", Json()).is_string()
                    && !(*report)["drive_file_id"].get<std::string>().empty();
            else if (body.contains("files") && body["files"].is_array())
                (*report)["file_count"] = body["files"].size();
            return demoOk({{"message", "Logged"}});
        };
    };
    backend.onHandler("POST", kServerApi + "report/upload_log", logInto(&State::news, true));
    backend.onHandler("POST", kServerApi + "rawreport/log", logInto(&State::raw, false));
    backend.onHandler("GET", kServerApi + "report/uploads", [this](const RecordedRequest& r) {
        const std::string role = roleOf(r).value_or("");
        std::lock_guard lock(reportsMutex);
        // The id passed on is the one that create stored as user_id, which is how a reporter gets
        // back its own uploads.
        return demoOk({{"uploads", reportsFor(news, role, demoUser(role).value("id", 0))}});
    });
    backend.onHandler("GET", kServerApi + "rawreport/list", [this](const RecordedRequest& r) {
        const std::string role = roleOf(r).value_or("");
        std::lock_guard lock(reportsMutex);
        return demoOk({{"reports", reportsFor(raw, role, demoUser(role).value("id", 0))}});
    });
    backend.onHandler("POST", kServerApi + "report/review", [this](const RecordedRequest& r) { return reviewNews(r); });
    backend.onHandler("POST", kServerApi + "rawreport/review", [this](const RecordedRequest& r) { return reviewRaw(r); });
}

// The agency's decision on a news report, as the app sends it: an action ("approve",
// "reject" or "update"), the comment and, for approve and update, the published address.
FakeResponse DemoServer::State::reviewNews(const RecordedRequest& r)
{
    const Json body = r.json();
    const std::string role = roleOf(r).value_or("");
    // Compares the demo role and not the record's "role", which is "user" for the agency.
    if (role != "agency" && role != "admin")
        return demoRefusal(200, "Only the agency reviews reports.");
    const std::string action = body.is_object() ? body.value("action", std::string()) : std::string();
    // A body that is no object gives an empty action and ends here, so the code below may use it
    // as an object.
    if (action != "approve" && action != "reject" && action != "update")
        return demoRefusal(200, "Unknown review action.");
    const bool hasUrl = body.contains("published_url") && body["published_url"].is_string();
    // Asked before the report is looked up, so a missing address is reported first even when the
    // id is unknown too. A rejection needs no address.
    if (action != "reject" && (!hasUrl || body["published_url"].get<std::string>().empty()))
        return demoRefusal(200, "Please enter the published URL");
    std::lock_guard lock(reportsMutex);
    Json* report = reportNamedIn(news, body);
    if (!report)
        return demoRefusal(200, "Report not found.");
    // "update" matches neither case and leaves the status as it was; it changes just the address
    // and the comment.
    if (action == "approve")
        (*report)["status"] = "approved";
    else if (action == "reject")
        (*report)["status"] = "rejected";
    // A rejection leaves an earlier address in place. The comment is replaced by each review, and
    // a missing one becomes empty.
    if (action != "reject")
        (*report)["published_url"] = body["published_url"];
    (*report)["review_comment"] = body.contains("comment") && body["comment"].is_string() ? body["comment"] : Json("");
    return demoOk({{"message", "Saved"}});
}

// The agency's decision on a raw report, as the review screen sends it: an action
// ("approve" with the hours it will take, "reject", "publish" with the video's address),
// and the comment. The report takes the status the action names; an approve starts the
// production clock the reporter's queue line counts from.
FakeResponse DemoServer::State::reviewRaw(const RecordedRequest& r)
{
    const Json body = r.json();
    const std::string role = roleOf(r).value_or("");
    if (role != "agency" && role != "admin")
        return demoRefusal(200, "Only the agency reviews reports.");
    // The map is also the list of accepted actions, so a new action needs an entry here before
    // anything else can handle it.
    static const std::map<std::string, std::string> statusOf = {
        {"approve", "approved"}, {"reject", "rejected"}, {"publish", "published"}};
    const std::string action = body.is_object() ? body.value("action", std::string()) : std::string();
    const auto status = statusOf.find(action);
    if (status == statusOf.end())
        return demoRefusal(200, "Unknown review action.");
    std::lock_guard lock(reportsMutex);
    Json* report = reportNamedIn(raw, body);
    if (!report)
        return demoRefusal(200, "Report not found.");
    (*report)["status"] = status->second;
    // Unlike in reviewNews, a review without a comment keeps the earlier one.
    if (body.contains("comment") && body["comment"].is_string())
        (*report)["review_comment"] = body["comment"];
    // Missing or non-integer hours count as 0. Approving again sets a new approved_at, so the
    // clock starts over.
    if (action == "approve") {
        (*report)["eta_hours"] = body.contains("eta_hours") && body["eta_hours"].is_number_integer() ? body["eta_hours"] : Json(0);
        (*report)["approved_at"] = nowText();
    }
    if (action == "publish" && body.contains("published_url") && body["published_url"].is_string())
        (*report)["published_url"] = body["published_url"];
    return demoOk({{"message", "Saved"}});
}

// Three videos the demo reporter sent earlier, one waiting, one approved and one
// rejected, each with its file on the Drive, so the agency can review, watch and
// download from the first start on.
void DemoServer::State::seedNewsReports()
{
    // Needs the catalogue's media to have been made and the Drive to exist, so start calls this
    // after both. Without clips the list just stays empty.
    const std::vector<std::string> clips = catalogue.clipFiles();
    if (clips.empty())
        return;
    // The first clip is read once and stands in for all three videos, which differ in name and
    // review.
    std::ifstream in(folder + "/" + clips.front(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A clip that cannot be read also ends up empty here, and then no report is made, so none
    // points at an empty video.
    if (bytes.empty())
        return;
    struct Seed {
        const char* fileName;
        const char* status;
        const char* comment;
        const char* publishedUrl;
    };
    // The status and comment of each row have to fit together as a review would leave them:
    // waiting has neither comment nor address, approved has both, rejected has a comment alone.
    const Seed seeds[] = {{"flood_update.mp4", "pending", "", ""},
                          {"market_opening.mp4", "approved", "Published on the evening bulletin", "https://news.demo.example/market-opening"},
                          {"council_meeting.mp4", "rejected", "The sound is missing after the first minute.", ""}};
    const Json reporter = demoUser("reporter");
    std::lock_guard lock(reportsMutex);
    for (const Seed& seed : seeds) {
        const long long id = nextReport++;
        // Built from the report's id, so the first report, with id 1, points at "demo_news_1". The
        // same text goes to the Drive and into the record, which is what lets the agency open the
        // file.
        const std::string fileId = "demo_news_" + std::to_string(id);
        drive->addFile(fileId, seed.fileName, "", bytes);
        // Holds the members that create and upload_log together would give, because seeded and new
        // reports go through the same lists and reviews.
        news[id] = Json{{"id", id},
                        {"user_id", reporter.value("id", 0)},
                        {"uploader_name", reporter.value("name", "")},
                        {"uploader_login", reporter.value("email", "")},
                        {"created_at", nowText()},
                        {"status", seed.status},
                        {"review_comment", seed.comment},
                        {"published_url", seed.publishedUrl},
                        {"file_name", seed.fileName},
                        {"file_size", static_cast<long long>(bytes.size())},
                        {"drive_file_id", fileId},
                        {"drive_link", "https://drive.example/file/d/" + fileId + "/view"},
                        {"file_removed", 0},
                        {"has_file", true}};
    }
}

// The organisation the administration screens show. The demo accounts are its own:
// the agency confirms its actions with its printed password, and the reseller works
// for the demo edition, whose customers are added here beside the seeded editions'.
void DemoServer::State::installOrganisation()
{
    // The data set is built on the backend and is given a function that turns a request into the
    // role its own table knows. An unknown token gives an empty role.
    org = std::make_unique<testsupport::OrgDataSet>(backend, 300, 22, [this](const RecordedRequest& r) {
        // The agency signs in with the plain user role; its own calls go by its kind.
        const Json user = demoUser(roleOf(r).value_or(""));
        // The agency is recognised by its user_type, as its role says "user". The others go by
        // their role, so a reporter counts as "user" here and an administrator as "admin".
        return user.value("user_type", "") == "agency" ? std::string("agency") : user.value("role", std::string());
    });
    // Gives "DEMO" for the reseller and an empty string for accounts that have no edition.
    org->setEditionOf([this](const RecordedRequest& r) { return demoUser(roleOf(r).value_or("")).value("reseller_key", std::string()); });
    for (const DemoAccount& a : accounts.all())
        if (a.role == "agency")
            org->setAgencyPassword(a.password);
    // Taken from the reseller's own record instead of being written again, so the customers below
    // stay in the reseller's edition if the key changes.
    const std::string edition = demoUser("reseller").value("reseller_key", std::string());
    std::vector<Json> customers;
    static const char* names[] = {"Anil Kumar", "Bina Shah", "Chetan Rao", "Divya Menon", "Esha Gill", "Farhan Ali"};
    // The first customer gets customer1@demo-edition.example, phone 9870000100 and the date
    // 2026-11-01. The day is a "0" followed by one digit, so a list of more than nine names would
    // need another way to write it.
    for (int i = 0; i < int(std::size(names)); ++i)
        customers.push_back({{"name", names[i]}, {"email", "customer" + std::to_string(i + 1) + "@demo-edition.example"},
                             {"phone", "9870000" + std::to_string(100 + i)}, {"role", "user"}, {"status", 1},
                             {"reseller_key", edition}, {"country", "India"}, {"country_code", "IN"},
                             {"preferred_language", "Hindi"}, {"profession", "Reporter"}, {"app_version", "2.6.1"},
                             {"created_at", "2026-11-0" + std::to_string(i + 1) + " 10:00:00"}});
    org->addUsers(customers);
    // The demo user is the referrer of the directory's first two agencies.
    backend.onHandler("GET", kServerApi + "referral/my_referers", [this](const RecordedRequest& r) {
        // Accounts other than "user" get an empty list and a count of 0. The size test caps the
        // list at two, and a shorter directory gives fewer.
        Json list = Json::array();
        if (roleOf(r).value_or("") == "user")
            for (const Json& agency : org->agencies())
                if (list.size() < 2)
                    list.push_back({{"name", agency.value("name", "")}, {"login_id", agency.value("email", "")}});
        return demoOk({{"referers", list}, {"count", list.size()}});
    });
}

// Joins the authorities of the bucket and of the call server into one PEM file, so a client needs
// to be given one path. Both servers must have been started, since their certificates are read
// here.
bool DemoServer::State::writeTrustBundle()
{
    std::ifstream bucketCa(releases.bucketCaPath(), std::ios::binary);
    std::string pem((std::istreambuf_iterator<char>(bucketCa)), std::istreambuf_iterator<char>());
    std::ofstream out(trustBundle(), std::ios::binary | std::ios::trunc);
    // A line break is added when the first part does not end in one; otherwise its END line and
    // the next BEGIN line would run together and the file could not be parsed.
    out << pem << (pem.empty() || pem.back() == '\n' ? "" : "\n") << videoCall.caPem();
    // Closing flushes the buffer, so a write that fails late, on a full disk for instance, is
    // still seen by the test below.
    out.close();
    if (!out)
        error = "cannot write " + trustBundle();
    return bool(out);
}

DemoServer::DemoServer() : d_(std::make_unique<State>()) {}

// The servers have to stop before State goes away, because their handlers and gates refer to it.
DemoServer::~DemoServer()
{
    stop();
}

// Prepares the parts in order of need and returns the port, or -1 with the reason in lastError.
// The order matters: accounts and media first, the Drive before the seeded reports, the bucket and
// call server before the trust file, and listening last.
int DemoServer::start(const std::string& dataFolder, int port)
{
    State& s = *d_;
    // A second start while running changes nothing: it returns the port in use and ignores both
    // arguments.
    if (s.running)
        return s.backend.port();
    std::error_code ec;
    // Errors from these two calls are not looked at; the directory test below decides, so a folder
    // that already exists is fine.
    std::filesystem::create_directories(dataFolder, ec);
    // Made absolute so that a later change of the working directory does not move the files.
    s.folder = std::filesystem::absolute(dataFolder, ec).lexically_normal().string();
    if (!std::filesystem::is_directory(s.folder)) {
        s.error = "cannot make the data folder " + dataFolder;
        return -1;
    }
    if (!s.accounts.load(s.folder, &s.error) || !s.catalogue.makeMedia(s.folder, &s.error))
        return -1;
    s.driveToken = DemoAccounts::freshToken(); // the Drive's own, never a backend token
    // The Drive receives the token when it is built, so the token must be made first.
    s.drive = std::make_unique<FakeDrive>(s.driveToken);
    s.drive->keepBodiesIn(s.folder + "/drive");
    // Both gates are set before either server listens, so no request can arrive ahead of them.
    s.drive->server().setGate([&s](const RecordedRequest& r) { return s.driveGate(r); });
    s.backend.setGate([&s](const RecordedRequest& r) { return s.gate(r); });
    s.installSession();
    s.installDrive();
    s.installLiveAccounts();
    s.installReports();
    if (s.seedNews)
        s.seedNewsReports();
    s.catalogue.install(s.backend, s.folder);
    s.problemReports.install(s.backend);
    // The callback tells the panel who is calling. A token without an account record gives no
    // caller, instead of one with empty members.
    s.adminContent.install(s.backend, [&s](const RecordedRequest& r) -> std::optional<DemoAdminContent::Caller> {
        const Json user = demoUser(s.roleOf(r).value_or(""));
        if (!user.contains("id"))
            return std::nullopt;
        return DemoAdminContent::Caller{user["id"].get<long long>(), user.value("name", ""), user.value("email", ""),
                                        user.value("reseller_key", ""), user.value("role", "")};
    });
    // Passes the record's role, so the agency and the reporter both arrive here as "user".
    s.userTemplates.install(
        s.backend, [&s](const RecordedRequest& r) { return demoUser(s.roleOf(r).value_or("")).value("role", std::string()); },
        s.catalogue.mediaFiles(), s.catalogue.clipFiles());
    // Picks the media files that end in ".png". The length test has to come first, because
    // comparing from size minus 4 in a shorter name would start outside the string.
    std::vector<std::string> adminPictures;
    for (const std::string& file : s.catalogue.mediaFiles())
        if (file.size() > 4 && file.compare(file.size() - 4, 4, ".png") == 0)
            adminPictures.push_back(file);
    s.catalogueAdmin.install(s.backend, s.folder, [&s](const RecordedRequest& r) { return demoUser(s.roleOf(r).value_or("")); },
                             adminPictures, s.catalogue.clipFiles());
    // Comes before install and before the trust file, which reads the bucket's certificate.
    if (!s.releases.start(s.folder, s.sealStorageKeys, s.catalogue.mediaFiles(), &s.error))
        return -1;
    // Three answers are possible: no value for an unknown account, an empty text for an account
    // without an edition, and "DEMO" for the reseller.
    s.releases.install(s.backend, [&s](const RecordedRequest& r) -> std::optional<std::string> {
        const Json user = demoUser(s.roleOf(r).value_or(""));
        if (!user.contains("id"))
            return std::nullopt;
        return user.value("reseller_key", std::string());
    });
    // Links the panel's changes to the public catalogue. These are functions and not copied lists,
    // so what they give is what the panel holds when the catalogue asks.
    s.catalogue.setAdminAdditions({[&s] { return s.catalogueAdmin.listedCategories(); },
                                   [&s](long long sub) { return s.catalogueAdmin.publishedTemplates(sub); }});
    s.ttsSamples.install(s.backend, s.folder);
    // The order within the condition counts: the call server has to be up before its certificate
    // can go into the trust file, and a failed start skips the writing.
    if (!s.videoCall.start(s.folder, &s.error) || !s.writeTrustBundle())
        return -1;
    s.videoCall.install(
        s.backend, [&s](const RecordedRequest& r) { return s.roleOf(r); },
        [&s](const std::string& line) {
            // Reads the log function at the time of the call instead of keeping a copy from the
            // time of installing.
            if (s.log)
                s.log(line);
        });
    s.installOrganisation();
    // The backend listens after its handlers are in place, and after the Drive, whose token it
    // hands out. If the Drive cannot start, the backend is not tried.
    if (!s.drive->start() || !s.backend.start(port)) {
        s.error = "cannot listen on 127.0.0.1" + (port > 0 ? ":" + std::to_string(port) : std::string());
        s.backend.stop();
        s.drive.reset();
        return -1;
    }
    s.running = true;
    return s.backend.port();
}

// May be called twice or without a start, which the destructor relies on. The backend goes first,
// so that its handlers are not left calling parts that have closed. The Drive object is kept, so
// the stored files can still be listed afterwards.
void DemoServer::stop()
{
    d_->backend.stop();
    if (d_->drive)
        d_->drive->server().stop();
    d_->releases.stop();
    d_->videoCall.stop();
    d_->running = false;
}

// Has to be set before start, which is the one place that reads it.
void DemoServer::setSeedNewsReports(bool seed) { d_->seedNews = seed; }

void DemoServer::setStorageKeysSealed(bool sealed)
{
    d_->sealStorageKeys = sealed;
}

// Gives the path alone; the file is there once start has written it.
std::string DemoServer::trustBundlePath() const
{
    return d_->trustBundle();
}

std::string DemoServer::videoCallBase() const
{
    return d_->videoCall.base();
}

void DemoServer::setVideoCallGuestPicture(const std::string& pattern)
{
    d_->videoCall.setGuestPicture(pattern);
}

testsupport::FakeVideoCallServer* DemoServer::videoCallServer() const
{
    return d_->videoCall.server();
}

std::string DemoServer::bucketCaPath() const
{
    return d_->releases.bucketCaPath();
}

std::string DemoServer::bucketObjectPath(const std::string& key) const
{
    return d_->releases.objectPath(key);
}

// Shows in the next record sent by a sign-in, auth/me or a profile update. Open sessions keep
// their tokens, and the gate does not look at the block.
void DemoServer::setAgencyBlocked(bool blocked)
{
    d_->agencyBlocked = blocked;
}

// Asks the accounts to change their passwords. A role that has already done so while this object
// lives still gets false when the setting is turned on again.
void DemoServer::setPasswordsToChange(bool toChange)
{
    d_->passwordsToChange = toChange;
}

// Lives set up afterwards get the new address; answers already sent keep the old one.
void DemoServer::setLiveIngest(const std::string& url)
{
    d_->liveIngest = url;
}

void DemoServer::setLog(std::function<void(const std::string&)> log)
{
    d_->log = std::move(log);
}

int DemoServer::port() const { return d_->backend.port(); }
std::string DemoServer::baseUrl() const { return d_->backend.baseUrl(); }
std::string DemoServer::driveBaseUrl() const { return d_->drive ? d_->drive->baseUrl() : std::string(); }
std::string DemoServer::lastError() const { return d_->error; }
std::string DemoServer::dataFolder() const { return d_->folder; }
std::vector<DemoAccount> DemoServer::accounts() const { return d_->accounts.all(); }

// Returns the first account with the role. An unknown role gives a default-made account and no
// error, so the caller has to check what it got.
DemoAccount DemoServer::account(const std::string& role) const
{
    for (const DemoAccount& a : d_->accounts.all())
        if (a.role == role)
            return a;
    return {};
}

// Both callers pass a FakeDrive fault kind as an int, and it is turned back here. The Drive must
// exist, so faults can be added after a successful start and not before.
void DemoServer::State::addUploadFault(int kind, const std::string& fileName, long long bytes)
{
    FakeDrive::Fault fault;
    fault.kind = static_cast<FakeDrive::Fault::Kind>(kind);
    fault.fileName = fileName;
    fault.bytes = bytes;
    drive->addFault(fault);
}

void DemoServer::dropNextUploadAfter(const std::string& fileName, long long bytes)
{
    d_->addUploadFault(int(FakeDrive::Fault::Kind::DropAfterBytes), fileName, bytes);
}

// The first of three steps: set the pause, wait with waitUploadPaused until the upload has reached
// it, then let it go on with releasePausedUpload.
void DemoServer::pauseNextUploadAt(const std::string& fileName, long long bytes)
{
    d_->addUploadFault(int(FakeDrive::Fault::Kind::PauseAt), fileName, bytes);
}

// Like the release below, this uses the Drive without testing for null, so the server must have
// been started.
bool DemoServer::waitUploadPaused(int timeoutMs) { return d_->drive->waitPaused(timeoutMs); }
void DemoServer::releasePausedUpload() { d_->drive->release(); }

// Lists what the Drive holds together with the path on disk, so the content can be compared as
// well as the checksum. Without a Drive the list is empty.
std::vector<DemoStoredFile> DemoServer::storedFiles() const
{
    std::vector<DemoStoredFile> out;
    if (!d_->drive)
        return out;
    for (const FakeDrive::Upload& u : d_->drive->uploads())
        out.push_back({u.id, u.name, u.parent, static_cast<long long>(u.bytes), u.sha256, d_->drive->storedPath(u.id)});
    return out;
}

// Counts uploads by name, so a result of 2 shows that the same file was stored twice, for example
// after an upload was resumed wrongly.
int DemoServer::storedCopies(const std::string& fileName) const
{
    int n = 0;
    for (const DemoStoredFile& f : storedFiles())
        n += f.name == fileName ? 1 : 0;
    return n;
}

long long DemoServer::receivedBytes(const std::string& fileName) const
{
    return d_->drive ? d_->drive->receivedBytes(fileName) : 0;
}

// Seeded reports count too: with seeding on and clips present, the first start gives 3 before
// anyone has sent a report.
int DemoServer::newsReportCount() const
{
    std::lock_guard lock(d_->reportsMutex);
    return int(d_->news.size());
}

int DemoServer::rawReportCount() const
{
    std::lock_guard lock(d_->reportsMutex);
    return int(d_->raw.size());
}

int DemoServer::refusedRequests() const { return d_->refused.load(); }

// Gives the names without the API prefix, so "auth/login" can be compared directly. Paths outside
// the API, such as the sign-in pages, are left out.
std::vector<std::string> DemoServer::apiCalls() const
{
    std::vector<std::string> calls;
    for (const auto& r : d_->backend.requests())
        if (r.path.rfind(kServerApi, 0) == 0)
            calls.push_back(r.path.substr(kServerApi.size()));
    return calls;
}
std::vector<std::string> DemoServer::mediaFiles() const { return d_->catalogue.mediaFiles(); }
std::vector<std::string> DemoServer::clipFiles() const { return d_->catalogue.clipFiles(); }

} // namespace demobackend
