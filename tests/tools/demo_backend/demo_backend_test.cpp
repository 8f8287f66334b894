// The stand-in backend as a test starts it: one account per role signs in and a wrong
// password does not; tokens it never issued are refused everywhere; its graphics are
// real media kept in its data folder; an upload cut half-way and sent again leaves
// one stored copy. Every test runs with the home, temporary and XDG folders and the
// working folder pointed at an "outside" folder that must stay empty.
#include <gtest/gtest.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include <minizip/unzip.h>

#include "demo_route_gate.h"
#include "demo_server.h"
#include "support/ffmpeg_tool.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;
using demobackend::DemoServer;
using Json = nlohmann::json;

namespace {

const std::string kApi = "/v19/index.php/";

// The catalogue's media as the first start of the run made them with ffmpeg. Later cases
// get a copy in their data folder before their start, which then keeps them as it keeps
// its own, so one case per run waits for ffmpeg instead of every one.
class MadeMedia {
public:
    static MadeMedia& ofThisRun()
    {
        static MadeMedia made;
        return made;
    }
    bool copyInto(const fs::path& dataFolder) const
    {
        if (!kept_)
            return false;
        fs::create_directories(dataFolder);
        fs::copy(folder_ / "media", dataFolder / "media", fs::copy_options::recursive);
        return true;
    }
    void keepFrom(const fs::path& dataFolder)
    {
        if (kept_)
            return;
        fs::copy(dataFolder / "media", folder_ / "media", fs::copy_options::recursive);
        kept_ = true;
    }

private:
    testsupport::TempDir folder_;
    bool kept_ = false;
};

class DemoBackendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MadeMedia& made = MadeMedia::ofThisRun(); // its folder where the run's temporary files go, not "outside"
        if (reusesMedia)
            made.copyInto(data);
        fs::create_directories(outside / "cwd");
        for (const char* name : {"HOME", "TMPDIR", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"}) {
            if (const char* v = std::getenv(name))
                savedEnv[name] = v;
            ::setenv(name, outside.c_str(), 1);
        }
        savedCwd = fs::current_path();
        fs::current_path(outside / "cwd");
        ASSERT_GT(server.start(data.string()), 0) << server.lastError();
        made.keepFrom(data);
    }
    void TearDown() override
    {
        server.stop();
        fs::current_path(savedCwd);
        for (const char* name : {"HOME", "TMPDIR", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"}) {
            auto it = savedEnv.find(name);
            it == savedEnv.end() ? ::unsetenv(name) : ::setenv(name, it->second.c_str(), 1);
        }
        std::vector<std::string> strays;
        for (const auto& entry : fs::recursive_directory_iterator(outside))
            if (!entry.is_directory())
                strays.push_back(entry.path().string());
        EXPECT_TRUE(strays.empty()) << "written outside the data folder: " << strays.front();
    }

    httplib::Client client() const
    {
        httplib::Client c("127.0.0.1", server.port());
        c.set_read_timeout(30, 0);
        return c;
    }
    static httplib::Headers bearer(const std::string& token) { return {{"Authorization", "Bearer " + token}}; }
    std::string signIn(const std::string& role)
    {
        const auto account = server.account(role);
        auto reply = client().Post(kApi + "auth/login", Json{{"email", account.email}, {"password", account.password}}.dump(),
                                   "application/json");
        return reply ? Json::parse(reply->body).value("token", "") : "";
    }
    static int statusOf(const httplib::Result& r) { return r ? r->status : -1; }

    testsupport::TempDir root;
    fs::path outside = root / "outside";
    fs::path data = root / "data";
    std::map<std::string, std::string> savedEnv;
    fs::path savedCwd;
    DemoServer server;
    bool reusesMedia = true;
};

// The case about the media themselves starts on an empty folder: its start makes them.
class DemoBackendFirstStart : public DemoBackendTest {
protected:
    DemoBackendFirstStart() { reusesMedia = false; }
};

TEST_F(DemoBackendTest, EachRoleSignsInWithItsPrintedPasswordAndNoOtherPasswordDoes)
{
    struct Expected {
        const char* role;
        const char* serverRole;
        const char* userType;
    };
    const Expected table[] = {{"user", "user", "user"},
                              {"reporter", "user", "reporter"},
                              {"agency", "user", "agency"},
                              {"admin", "admin", "user"},
                              {"sales_manager", "sales_manager", "user"},
                              {"reseller", "reseller", "user"}};
    ASSERT_EQ(server.accounts().size(), std::size(table));
    std::set<std::string> tokens;
    for (const Expected& e : table) {
        SCOPED_TRACE(e.role);
        const auto account = server.account(e.role);
        ASSERT_GE(account.password.size(), 12u);
        const std::string token = signIn(e.role);
        ASSERT_FALSE(token.empty());
        tokens.insert(token);
        auto me = client().Get(kApi + "auth/me", bearer(token));
        ASSERT_EQ(statusOf(me), 200);
        const Json user = Json::parse(me->body)["user"];
        EXPECT_EQ(user["role"], e.serverRole);
        EXPECT_EQ(user["user_type"], e.userType);
        EXPECT_EQ(user["email"], account.email);

        auto wrong = client().Post(kApi + "auth/login", Json{{"email", account.email}, {"password", account.password + "x"}}.dump(),
                                   "application/json");
        ASSERT_EQ(statusOf(wrong), 401);
        EXPECT_EQ(Json::parse(wrong->body)["status"], false);
        EXPECT_FALSE(Json::parse(wrong->body).contains("token"));
    }
    EXPECT_EQ(tokens.size(), std::size(table));
    // Another account's password does not open this one.
    auto crossed = client().Post(kApi + "auth/login",
                                 Json{{"email", server.account("admin").email}, {"password", server.account("user").password}}.dump(),
                                 "application/json");
    EXPECT_EQ(statusOf(crossed), 401);
}

TEST_F(DemoBackendTest, TheAgencyWorksWithItsReportersAndContentAndTheBlockCoversOnlyItsAccounts)
{
    const std::string agency = signIn("agency");
    for (const char* call : {"agency/reporters", "agency/content", "agency/content_ids"}) {
        auto reply = client().Get(kApi + call, bearer(agency));
        ASSERT_EQ(statusOf(reply), 200) << call;
        EXPECT_EQ(Json::parse(reply->body)["status"], true) << call;
    }
    auto referrals = client().Get(kApi + "referral/my_referers", bearer(signIn("user")));
    ASSERT_EQ(statusOf(referrals), 200);
    EXPECT_FALSE(Json::parse(referrals->body)["referers"].empty()) << "the demo user has referrals to show";

    for (bool blocked : {false, true}) {
        server.setAgencyBlocked(blocked);
        for (const std::string role : {"user", "reporter", "agency", "admin", "sales_manager", "reseller"}) {
            const std::string token = signIn(role);
            auto me = client().Get(kApi + "auth/me", bearer(token));
            ASSERT_EQ(statusOf(me), 200);
            const bool covered = blocked && (role == "agency" || role == "reporter");
            EXPECT_EQ(Json::parse(me->body)["user"].value("agency_blocked", false), covered) << role << " blocked=" << blocked;
        }
    }
}

TEST_F(DemoBackendTest, RequestsWithATokenItDidNotIssueAreRefused)
{
    const std::string issued = signIn("reporter");
    ASSERT_FALSE(issued.empty());
    const std::string clip = "/" + server.clipFiles().front();
    struct Case {
        const char* name;
        std::string path;
        std::string token; // "" sends no Authorization header
        int status;
    };
    const Case cases[] = {
        {"session with a foreign token", kApi + "auth/me", "0123456789abcdef0123456789abcdef01234567", 401},
        {"session without a token", kApi + "auth/me", "", 401},
        {"reports without a token", kApi + "report/uploads", "", 401},
        {"public catalogue with a foreign token", kApi + "categories", "forged", 401},
        {"media with a foreign token", clip, "forged", 401},
        {"public catalogue without a token", kApi + "categories", "", 200},
        {"media without a token", clip, "", 200},
        {"reports with the issued token", kApi + "report/uploads", issued, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto reply = c.token.empty() ? client().Get(c.path) : client().Get(c.path, bearer(c.token));
        EXPECT_EQ(statusOf(reply), c.status);
    }
    // The Drive refuses a backend token: only the Drive's own token opens it.
    httplib::Client drive(server.driveBaseUrl());
    EXPECT_EQ(statusOf(drive.Get("/drive/v3/about", bearer(issued))), 401);
    EXPECT_GE(server.refusedRequests(), 6);
}

// The Terms and Privacy pages (the slugs the app asks for) answer before and after
// signing in; a page it does not have is refused.
TEST_F(DemoBackendTest, HostedPagesAnswerWithTheirText)
{
    const std::string token = signIn("user");
    ASSERT_FALSE(token.empty());
    for (const char* slug : {"terms", "privacy_policy"}) {
        for (const bool signedIn : {false, true}) {
            SCOPED_TRACE(std::string(slug) + (signedIn ? " signed in" : " signed out"));
            const std::string path = kApi + "pages/get?slug=" + slug;
            auto reply = signedIn ? client().Get(path, bearer(token)) : client().Get(path);
            ASSERT_EQ(statusOf(reply), 200);
            const Json body = Json::parse(reply->body);
            EXPECT_EQ(body.value("status", false), true);
            EXPECT_FALSE(body["page"].value("content", "").empty());
            EXPECT_FALSE(body["page"].value("title", "").empty());
        }
    }
    auto missing = client().Get(kApi + "pages/get?slug=nothing_here");
    ASSERT_TRUE(missing);
    EXPECT_EQ(Json::parse(missing->body).value("status", true), false);
}

TEST_F(DemoBackendFirstStart, GraphicsAndPicturesAreRealMediaKeptAndServedFromTheDataFolder)
{
    ASSERT_EQ(server.clipFiles().size(), 4u);
    for (const std::string& clip : server.clipFiles()) {
        SCOPED_TRACE(clip);
        const QString path = QString::fromStdString((data / clip).string());
        const QStringList stream = testsupport::ffprobe({"-select_streams", "v:0", "-show_entries",
                                                         "stream=codec_name,width,height,pix_fmt", "-of", "csv=p=0", path})
                                       .split(',');
        ASSERT_EQ(stream.size(), 4) << stream.join(',').toStdString();
        EXPECT_EQ(stream[0], "h264");
        // The clip's size is in its name: band_<w>x<h>.mp4.
        EXPECT_NE(clip.find("_" + stream[1].toStdString() + "x" + stream[2].toStdString() + "."), std::string::npos);
        EXPECT_EQ(stream[3], "yuv420p");
        const double seconds = testsupport::ffprobe({"-show_entries", "format=duration", "-of", "csv=p=0", path}).toDouble();
        EXPECT_NEAR(seconds, 4.0, 0.1);
    }
    // Every picture is a PNG; one of them decodes as such.
    std::string png;
    for (const std::string& file : server.mediaFiles()) {
        if (file.size() < 4 || file.compare(file.size() - 4, 4, ".png") != 0)
            continue;
        std::ifstream in(data / file, std::ios::binary);
        std::string magic(8, '\0');
        in.read(magic.data(), 8);
        EXPECT_EQ(magic, "\x89PNG\r\n\x1a\n") << file;
        png = file;
    }
    ASSERT_FALSE(png.empty());
    EXPECT_EQ(testsupport::ffprobe({"-show_entries", "stream=codec_name", "-of", "csv=p=0", QString::fromStdString((data / png).string())}),
              "png");

    // A template's graphics address serves the file's bytes; nothing else of the folder is served.
    auto home = client().Get(kApi + "home_data");
    ASSERT_EQ(statusOf(home), 200);
    const Json first = Json::parse(home->body)["free_templates"][0];
    const std::string gfx = first["gfx_mp4"];
    auto served = client().Get("/" + gfx);
    ASSERT_EQ(statusOf(served), 200);
    std::ifstream in(data / gfx, std::ios::binary);
    EXPECT_EQ(served->body, std::string(std::istreambuf_iterator<char>(in), {}));
    EXPECT_EQ(Json::parse(std::string(first["template_json"]))["gfx_mp4"], gfx);
    EXPECT_FALSE(Json::parse(std::string(first["template_json"])).contains("gfx_chroma"));
    // The Weather templates' graphics are keyed on black, so one can become a live frame.
    auto weather = client().Get(kApi + "templates_by_subcategory?subcategory_id=12", bearer(signIn("reporter")));
    ASSERT_EQ(statusOf(weather), 200);
    const Json weatherTemplates = Json::parse(weather->body)["templates"];
    ASSERT_FALSE(weatherTemplates.empty());
    for (const Json& t : weatherTemplates)
        EXPECT_EQ(Json::parse(std::string(t["template_json"]))["gfx_chroma"], (Json{{"color", "#000000"}})) << t["name"];
    EXPECT_EQ(statusOf(client().Get("/media/../accounts.json")), 404);
    EXPECT_EQ(statusOf(client().Get("/accounts.json")), 404);

    // A second start on the same folder keeps the passwords and reuses the media.
    const auto made = fs::last_write_time(data / gfx);
    DemoServer again;
    ASSERT_GT(again.start(data.string()), 0) << again.lastError();
    EXPECT_NE(again.port(), server.port());
    EXPECT_EQ(again.account("agency").password, server.account("agency").password);
    EXPECT_EQ(fs::last_write_time(data / gfx), made);
    again.stop();
}

TEST_F(DemoBackendTest, AnUploadCutHalfWayAndSentAgainIsStoredOnceInsideTheDataFolder)
{
    const std::string token = signIn("reporter");
    auto access = client().Get(kApi + "reporter/drive_access_token", bearer(token));
    ASSERT_EQ(statusOf(access), 200);
    const std::string driveToken = Json::parse(access->body).value("access_token", "");
    ASSERT_FALSE(driveToken.empty());
    // Only reporters get the reporter's Drive token.
    auto forUser = client().Get(kApi + "reporter/drive_access_token", bearer(signIn("user")));
    EXPECT_EQ(Json::parse(forUser->body)["status"], false);

    std::string body(256 * 1024, '\0');
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = char((i * 131) & 0xFF);
    const std::string name = "news_1700000000000.mp4";
    httplib::Client drive(server.driveBaseUrl());
    drive.set_read_timeout(30, 0);
    const auto send = [&] {
        httplib::Headers headers = bearer(driveToken);
        headers.emplace("X-Upload-Content-Type", "video/mp4");
        headers.emplace("X-Upload-Content-Length", std::to_string(body.size()));
        auto session = drive.Post("/upload/drive/v3/files?uploadType=resumable", headers, Json{{"name", name}}.dump(),
                                  "application/json");
        if (!session || session->status != 200)
            return -1;
        const std::string location = session->get_header_value("Location");
        return statusOf(drive.Put(location.substr(server.driveBaseUrl().size()), bearer(driveToken), body, "video/mp4"));
    };
    server.dropNextUploadAfter(name, 100 * 1024);
    EXPECT_NE(send(), 200);
    EXPECT_EQ(server.storedCopies(name), 0);
    EXPECT_EQ(send(), 200);

    const auto stored = server.storedFiles();
    ASSERT_EQ(server.storedCopies(name), 1);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].bytes, static_cast<long long>(body.size()));
    ASSERT_FALSE(stored[0].path.empty());
    EXPECT_EQ(fs::path(stored[0].path).parent_path().parent_path(), data);
    std::ifstream in(stored[0].path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), body);
    // The cut attempt left no partial file behind.
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(stored[0].path).parent_path()))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1u);

    // The news report is created and completed by its log, as the upload queue does.
    auto created = client().Post(kApi + "report/create", bearer(token), Json{{"file_name", name}}.dump(), "application/json");
    const long long id = Json::parse(created->body).value("id", 0LL);
    ASSERT_GT(id, 0);
    client().Post(kApi + "report/upload_log", bearer(token),
                  Json{{"id", id}, {"file_name", name}, {"drive_file_id", stored[0].id}, {"file_size", body.size()}}.dump(),
                  "application/json");
    auto list = client().Get(kApi + "report/uploads", bearer(signIn("agency")));
    const Json uploads = Json::parse(list->body)["uploads"];
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0]["drive_file_id"], stored[0].id);
    EXPECT_EQ(uploads[0]["has_file"], true);
    EXPECT_EQ(uploads[0]["uploader_login"], server.account("reporter").email);
}

} // namespace

namespace {

// A crash the application sends, file and all, is what the administrator lists, opens
// and downloads; the seeds fill two pages and the clean-up keeps the last week.
TEST_F(DemoBackendTest, ASentCrashReportIsListedWithItsAttachmentAndTheCleanUpKeepsTheWeek)
{
    const std::string admin = signIn("admin");
    ASSERT_FALSE(admin.empty());
    httplib::MultipartFormDataItems form = {{"platform", "linux", "", ""},
                                            {"error_msg", "SIGABRT", "", ""},
                                            {"kind", "app_crash", "", ""},
                                            {"file", std::string("dump\0bytes", 10), "crash.dmp", "application/octet-stream"}};
    auto sent = client().Post(kApi + "crash_report", bearer(signIn("reporter")), form);
    ASSERT_EQ(statusOf(sent), 200);
    const long long id = Json::parse(sent->body)["id"].get<long long>();

    auto first = client().Get(kApi + "admin/crash_reports?page=1", bearer(admin));
    ASSERT_EQ(statusOf(first), 200);
    const Json page = Json::parse(first->body);
    EXPECT_EQ(page["pages"], 2);
    EXPECT_EQ(page["reports"][0]["id"], id);
    EXPECT_EQ(page["reports"][0]["error_msg"], "SIGABRT");
    auto view = client().Get(kApi + "admin/crash_report_view/" + std::to_string(id), bearer(admin));
    EXPECT_EQ(Json::parse(view->body)["report"]["filename"], "crash.dmp");
    auto file = client().Get(kApi + "admin/crash_report_attachment/" + std::to_string(id), bearer(admin));
    ASSERT_EQ(statusOf(file), 200);
    EXPECT_EQ(file->body, std::string("dump\0bytes", 10));

    auto cleaned = client().Post(kApi + "admin/crash_reports_delete_old", bearer(admin), Json{{"days", 7}}.dump(),
                                 "application/json");
    EXPECT_EQ(Json::parse(cleaned->body)["status"], true);
    const Json after = Json::parse(client().Get(kApi + "admin/crash_reports?page=1", bearer(admin))->body);
    EXPECT_EQ(after["pages"], 1);
    EXPECT_EQ(after["reports"].size(), 13u);
}

// The admin content screens and the users' side read one store: what the admin saves
// is what a user is served.
TEST_F(DemoBackendTest, APageSavedForMasterIsWhatUsersAreServed)
{
    const std::string admin = signIn("admin");
    const std::string text = "About the demo newsroom.\nSaved by the admin.";
    auto saved = client().Post(kApi + "pages/update", bearer(admin),
                               Json{{"reseller_key", "MASTER"}, {"slug", "about_us"}, {"title", "About Us"}, {"content", text}}.dump(),
                               "application/json");
    ASSERT_EQ(statusOf(saved), 200);
    EXPECT_EQ(Json::parse(saved->body)["status"], true);
    const Json listed = Json::parse(client().Get(kApi + "pages/list?reseller_key=MASTER", bearer(admin))->body);
    bool found = false;
    for (const Json& page : listed["pages"])
        found = found || (page["slug"] == "about_us" && page["content"] == text);
    EXPECT_TRUE(found) << listed.dump();
    auto served = client().Get(kApi + "pages/get?slug=about_us", bearer(signIn("user")));
    ASSERT_EQ(statusOf(served), 200);
    EXPECT_EQ(Json::parse(served->body)["page"]["content"], text);
}

TEST_F(DemoBackendTest, AReorderChangesTheUsersTutorialListAndAPartialOrderIsRefused)
{
    const std::string admin = signIn("admin");
    const std::string user = signIn("user");
    const auto ids = [&] {
        std::vector<long long> out;
        const Json listed = Json::parse(client().Get(kApi + "tutorial_videos/list_user", bearer(user))->body);
        for (const Json& v : listed["videos"])
            out.push_back(v["id"].get<long long>());
        return out;
    };
    const std::vector<long long> before = ids();
    ASSERT_EQ(before.size(), 3u);
    // The first video's card has a picture: a full address on this server that answers one.
    const Json first = Json::parse(client().Get(kApi + "tutorial_videos/list_user", bearer(user))->body)["videos"][0];
    const std::string picture = first.value("thumbnail_url", "");
    const std::string origin = "http://127.0.0.1:" + std::to_string(server.port()) + "/";
    ASSERT_EQ(picture.rfind(origin, 0), 0u) << picture;
    auto fetched = client().Get("/" + picture.substr(origin.size()));
    ASSERT_EQ(statusOf(fetched), 200);
    EXPECT_EQ(fetched->body.substr(1, 3), "PNG");
    const Json order = {before[1], before[0], before[2]};
    auto reordered = client().Post(kApi + "tutorial_videos/reorder", bearer(admin),
                                   Json{{"reseller_key", "MASTER"}, {"ordered_ids", order}}.dump(), "application/json");
    EXPECT_EQ(Json::parse(reordered->body)["status"], true);
    EXPECT_EQ(ids(), (std::vector<long long>{before[1], before[0], before[2]}));
    auto partial = client().Post(kApi + "tutorial_videos/reorder", bearer(admin),
                                 Json{{"reseller_key", "MASTER"}, {"ordered_ids", {before[0]}}}.dump(), "application/json");
    EXPECT_EQ(Json::parse(partial->body)["status"], false);
    EXPECT_EQ(ids(), (std::vector<long long>{before[1], before[0], before[2]}));
}

TEST_F(DemoBackendTest, ADeletionRequestOfTheUserIsListedAndRestoreClearsIt)
{
    const std::string admin = signIn("admin");
    auto asked = client().Post(kApi + "account/request_delete", bearer(signIn("user")), Json{{"reason", "Testing"}}.dump(),
                               "application/json");
    EXPECT_EQ(Json::parse(asked->body)["status"], true);
    const auto userRequest = [&] {
        const Json all = Json::parse(client().Get(kApi + "admin/deletion_requests", bearer(admin))->body);
        for (const Json& q : all["requests"])
            if (q["email"] == server.account("user").email)
                return q;
        return Json();
    };
    const Json listed = userRequest();
    ASSERT_TRUE(listed.is_object());
    EXPECT_EQ(listed["deletion_reason"], "Testing");
    EXPECT_EQ(listed["eligible"], false);
    auto finalized = client().Post(kApi + "admin/deletion_requests/finalize", bearer(admin), Json{{"user_id", listed["id"]}}.dump(),
                                   "application/json");
    EXPECT_EQ(Json::parse(finalized->body)["status"], false); // still cooling off
    auto restored = client().Post(kApi + "admin/deletion_requests/restore", bearer(admin), Json{{"user_id", listed["id"]}}.dump(),
                                  "application/json");
    EXPECT_EQ(Json::parse(restored->body)["status"], true);
    EXPECT_TRUE(userRequest().is_null());
}

TEST_F(DemoBackendTest, AnExportRunTheApplicationReportsIsListedUnderItsFilter)
{
    const std::string admin = signIn("admin");
    const Json summary = {{"log_text", "Export error — Demo — 2.5s"},
                          {"diagnostics", {{"result", "error"}, {"projectName", "Late & live +1"}, {"exportMethod", "linux"},
                                           {"exportTimeSec", 2.5}}}};
    auto sent = client().Post(kApi + "diagnostic/export_log", bearer(signIn("reporter")), summary.dump(), "application/json");
    const long long id = Json::parse(sent->body)["id"].get<long long>();
    const Json failed = Json::parse(
        client().Get(kApi + "diagnostic/export_logs?page=1&search=Late%20%26%20live%20%2B1&result_filter=failed", bearer(admin))->body);
    ASSERT_EQ(failed["logs"].size(), 1u) << failed.dump();
    EXPECT_EQ(failed["logs"][0]["id"], id);
    EXPECT_EQ(failed["logs"][0]["duration_sec"], 2.5);
    const Json success = Json::parse(
        client().Get(kApi + "diagnostic/export_logs?page=1&search=Late&result_filter=success", bearer(admin))->body);
    EXPECT_TRUE(success["logs"].empty());
    const Json view = Json::parse(client().Get(kApi + "diagnostic/export_log_view/" + std::to_string(id), bearer(admin))->body);
    EXPECT_EQ(view["log"]["log_data"], "Export error — Demo — 2.5s");
}

} // namespace

TEST_F(DemoBackendTest, PersonalTemplatesAreTheAdministrationsAndAMoveHandsThemOver)
{
    const std::string admin = signIn("admin");
    auto c = client();
    auto page = c.Get(kApi + "admin/user_templates?user_id=8&page=1", bearer(admin));
    ASSERT_EQ(statusOf(page), 200);
    const Json first = Json::parse(page->body);
    ASSERT_TRUE(first.value("status", false));
    const Json list = first["templates"];
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list[0].value("image_exists", true), false) << "one thumbnail the backend lost";
    // Pictures and clips named by the records are served.
    for (const char* key : {"image_path", "gfx_path"})
        EXPECT_EQ(statusOf(c.Get("/" + list[0].value(key, std::string()))), 200) << key;

    auto moved = c.Post(kApi + "admin/template_move", bearer(admin), Json{{"user_id", 8}, {"target_user_id", 9}}.dump(), "application/json");
    ASSERT_EQ(statusOf(moved), 200);
    EXPECT_TRUE(Json::parse(moved->body).value("status", false));
    EXPECT_TRUE(Json::parse(c.Get(kApi + "admin/user_templates?user_id=8&page=1", bearer(admin))->body)["templates"].empty());

    const std::string plain = signIn("user");
    ASSERT_FALSE(plain.empty());
    const Json refused = Json::parse(c.Get(kApi + "admin/user_templates?user_id=9&page=1", bearer(plain))->body);
    EXPECT_FALSE(refused.value("status", true));
}

TEST_F(DemoBackendTest, TheCatalogueAdminSideKeepsWhatTheAdminSavesAndHoldsTheResellerToItsEdition)
{
    const std::string admin = signIn("admin");
    auto c = client();
    const httplib::MultipartFormDataItems created = {{"name", "Weather", "", ""}, {"sort_order", "20", "", ""},
                                                     {"image", std::string("\x89PNG\r\n\x1a\n", 8), "sky.png", "image/png"}};
    auto made = c.Post(kApi + "admin/category_create", bearer(admin), created);
    ASSERT_EQ(statusOf(made), 200);
    EXPECT_TRUE(Json::parse(made->body).value("status", false));
    const Json page2 = Json::parse(c.Get(kApi + "admin/categories?page=2", bearer(admin))->body);
    EXPECT_EQ(page2.value("pages", 0), 2);
    const Json last = page2["categories"].back();
    EXPECT_EQ(last.value("name", ""), "Weather");
    auto picture = c.Get("/" + last.value("image_path", std::string()));
    ASSERT_EQ(statusOf(picture), 200);
    EXPECT_EQ(picture->body.size(), 8u);
    EXPECT_EQ(statusOf(c.Get("/media/admin/../accounts.json")), 404);
    // Clips answer ranges, so a looping player can seek back to the start.
    const Json templates = Json::parse(c.Get(kApi + "admin/templates?subcategory_id=101", bearer(admin))->body)["templates"];
    auto part = c.Get("/" + templates[0].value("gfx_path", std::string()), {{"Range", "bytes=0-9"}});
    ASSERT_EQ(statusOf(part), 206);
    EXPECT_EQ(part->body.size(), 10u);

    // What the admin makes and publishes is what a user's app lists.
    const std::string user = signIn("user");
    const Json listed = Json::parse(c.Get(kApi + "categories", bearer(user))->body);
    EXPECT_EQ(listed["categories"].back().value("name", ""), "Weather");
    const long long weather = last.value("id", 0LL);
    const httplib::MultipartFormDataItems sub = {{"category_id", std::to_string(weather), "", ""}, {"name", "Monsoon", "", ""},
                                                 {"show_on_home", "0", "", ""}, {"keywords", "", "", ""}};
    ASSERT_TRUE(Json::parse(c.Post(kApi + "admin/subcategory_create", bearer(admin), sub)->body).value("status", false));
    const Json subs = Json::parse(c.Get(kApi + "admin/subcategories?category_id=" + std::to_string(weather) + "&page=1", bearer(admin))->body);
    const long long monsoon = subs["subcategories"][0].value("id", 0LL);
    auto imported = c.Post(kApi + "admin/import_old_templates", bearer(admin),
                           Json{{"old_subcat_id", 3}, {"subcategory_id", monsoon}}.dump(), "application/json");
    EXPECT_EQ(Json::parse(imported->body)["results"].value("success", 0), 5);
    const auto usersTemplates = [&] {
        return Json::parse(c.Get(kApi + "templates_by_subcategory?subcategory_id=" + std::to_string(monsoon), bearer(user))->body)["templates"];
    };
    EXPECT_TRUE(usersTemplates().empty()) << "imports arrive as drafts";
    const Json drafts = Json::parse(c.Get(kApi + "admin/templates?subcategory_id=" + std::to_string(monsoon), bearer(admin))->body);
    c.Post(kApi + "admin/template_publish", bearer(admin), Json{{"template_id", drafts["templates"][0]["id"]}, {"published", true}}.dump(),
           "application/json");
    EXPECT_EQ(usersTemplates().size(), 1u);
    // A template saved in the designer is kept as a draft of its subcategory, its body the map sent.
    const httplib::MultipartFormDataItems designed = {
        {"name", "Rain band", "", ""},
        {"template_json", R"({"size":"1280x720","canvas":{"width":1280,"height":720},"inputs":[{"type":"textinput"}]})", "", ""},
        {"subcategory_id", std::to_string(monsoon), "", ""},
        {"keywords", "rain", "", ""},
        {"image", "RIFF0000WEBP", "thumbnail.webp", "application/octet-stream"}};
    const Json saved = Json::parse(c.Post(kApi + "admin/template_create", bearer(admin), designed)->body);
    ASSERT_TRUE(saved.value("status", false)) << saved.dump();
    const Json kept = Json::parse(c.Get(kApi + "admin/templates?subcategory_id=" + std::to_string(monsoon), bearer(admin))->body)["templates"];
    ASSERT_EQ(kept.size(), 6u) << "the five imports and the new one";
    EXPECT_EQ(kept.back().value("name", ""), "Rain band");
    EXPECT_EQ(kept.back().value("is_published", -1), 0);
    EXPECT_EQ(kept.back()["template_json"]["canvas"].value("width", 0), 1280);
    EXPECT_EQ(kept.back()["template_json"]["inputs"][0].value("type", ""), "textinput");
    EXPECT_EQ(c.Get("/" + kept.back().value("image_path", std::string()))->body, "RIFF0000WEBP");
    EXPECT_EQ(usersTemplates().size(), 1u) << "a new template is a draft";

    const std::string reseller = signIn("reseller");
    const auto rename = [&](int id) {
        const httplib::MultipartFormDataItems form = {{"category_id", std::to_string(id), "", ""}, {"name", "Renamed", "", ""}};
        return Json::parse(c.Post(kApi + "admin/category_update", bearer(reseller), form)->body);
    };
    const Json north = rename(3);
    EXPECT_FALSE(north.value("status", true));
    EXPECT_FALSE(north.value("message", "").empty());
    EXPECT_TRUE(rename(4).value("status", false));
    EXPECT_FALSE(rename(1).value("status", true)) << "a record without an edition key is the organisation's";
    const std::string plain = signIn("user");
    EXPECT_FALSE(Json::parse(c.Get(kApi + "admin/categories?page=1", bearer(plain))->body).value("status", true));

    const Json unknown = Json::parse(c.Get(kApi + "admin/import_preview?old_subcat_id=999", bearer(admin))->body);
    EXPECT_FALSE(unknown.value("status", true));
    EXPECT_FALSE(unknown.value("message", "").empty());
    auto reorder = c.Post(kApi + "admin/home_subcategories_reorder", bearer(admin), Json{{"ordered_ids", {103, 201}}}.dump(),
                          "application/json");
    ASSERT_EQ(statusOf(reorder), 200);
    const Json home = Json::parse(c.Get(kApi + "admin/home_subcategories", bearer(admin))->body);
    ASSERT_GE(home["subcategories"].size(), 2u);
    EXPECT_EQ(home["subcategories"][0].value("id", 0), 103);
    EXPECT_EQ(home["subcategories"][1].value("id", 0), 201);
}

// A reseller changes and deletes its own edition's catalogue records only: the
// organisation's (no key, a null key) and another edition's are refused and stay listed;
// the administrator may change them all. Its dashboard counts its own edition.
TEST_F(DemoBackendTest, TheResellerChangesOnlyItsOwnEditionsCatalogueAndCountsOnlyItsEdition)
{
    auto c = client();
    const std::string reseller = signIn("reseller");
    const std::string admin = signIn("admin");
    const auto form = [&](const std::string& token, const std::string& call, const httplib::MultipartFormDataItems& items) {
        auto reply = c.Post(kApi + call, bearer(token), items);
        return reply ? Json::parse(reply->body).value("status", false) : false;
    };
    const auto erase = [&](const std::string& token, const std::string& call) {
        auto reply = c.Delete(kApi + call, bearer(token));
        return reply ? Json::parse(reply->body).value("status", false) : false;
    };
    const auto listed = [&](const std::string& call, const char* key, long long id) {
        const Json reply = Json::parse(c.Get(kApi + call, bearer(admin))->body);
        for (const Json& r : reply.value(key, Json::array()))
            if (r.value("id", 0LL) == id)
                return true;
        return false;
    };
    struct Row {
        const char* record; // what the record is
        const char* kind;   // category, subcategory or template
        long long id;
        bool resellers;     // whether the reseller's change and delete pass
        const char* listing;
    };
    // Leaves first: a category's delete takes its subcategories with it.
    const Row rows[] = {
        {"organisation's, no key", "subcategory", 201, false, "admin/subcategories?category_id=1&page=1"},
        {"another edition's", "subcategory", 202, false, "admin/subcategories?category_id=3&page=1"},
        {"its own edition's", "subcategory", 203, true, "admin/subcategories?category_id=4&page=1"},
        {"organisation's, no key", "template", 500, false, "admin/templates?subcategory_id=101"},
        {"another edition's", "template", 504, false, "admin/templates?subcategory_id=202"},
        {"its own edition's", "template", 505, true, "admin/templates?subcategory_id=203"},
        {"organisation's, no key", "category", 1, false, "admin/categories?page=1"},
        {"organisation's, null key", "category", 2, false, "admin/categories?page=1"},
        {"another edition's", "category", 3, false, "admin/categories?page=1"},
        {"its own edition's", "category", 4, true, "admin/categories?page=1"},
    };
    for (const Row& row : rows) {
        const std::string kind = row.kind, id = std::to_string(row.id);
        const std::string what = kind + " " + id + " (" + row.record + ")";
        const httplib::MultipartFormDataItems change = {{kind + "_id", id, "", ""}, {"name", "Renamed", "", ""}};
        EXPECT_EQ(form(reseller, "admin/" + kind + "_update", change), row.resellers) << "change of " << what;
        if (kind == "template") {
            const Json publish = {{"template_id", row.id}, {"published", true}};
            auto reply = c.Post(kApi + "admin/template_publish", bearer(reseller), publish.dump(), "application/json");
            EXPECT_EQ(Json::parse(reply->body).value("status", false), row.resellers) << "publishing of " << what;
        }
        EXPECT_EQ(erase(reseller, "admin/" + kind + "/" + id), row.resellers) << "delete of " << what;
        const std::string listing = row.listing;
        const char* key = kind == "category" ? "categories" : kind == "subcategory" ? "subcategories" : "templates";
        EXPECT_EQ(listed(listing, key, row.id), !row.resellers) << what << " after the reseller's delete";
    }
    EXPECT_TRUE(form(admin, "admin/category_update", {{"category_id", "1", "", ""}, {"name", "Breaking", "", ""}}));
    EXPECT_TRUE(erase(admin, "admin/category/3"));

    const auto stats = [&](const std::string& token) { return Json::parse(c.Get(kApi + "admin/stats", bearer(token))->body)["stats"]; };
    const Json own = stats(reseller), all = stats(admin);
    EXPECT_EQ(own.value("total_users", 0), 6) << own.dump();
    EXPECT_EQ(own.value("active_users", 0) + own.value("inactive", 0), 6);
    EXPECT_GT(all.value("total_users", 0), own.value("total_users", 0)) << all.dump();
}

// The reseller's apps, tutorial videos and export logs follow the catalogue's edition
// rule: its own edition's rows it lists, makes, changes and deletes; the organisation's
// are refused and stay as they were; the administrator works on both.
TEST_F(DemoBackendTest, TheResellerWorksOnItsOwnEditionsAppsVideosAndExportLogsOnly)
{
    auto c = client();
    const std::string reseller = signIn("reseller");
    const std::string admin = signIn("admin");
    using Items = httplib::MultipartFormDataItems;
    struct Row {
        const char* what;
        std::string call;
        Json body;   // a JSON body; null: a form, or a GET when `form` is empty too
        Items form;
        bool resellers; // whether the reseller's call passes
    };
    const Items icon = {{"icon", "PNG", "icon.png", "image/png"}};
    const auto withIcon = [&](Items items) {
        items.insert(items.end(), icon.begin(), icon.end());
        return items;
    };
    // Seeded: videos and apps 1-3 are the organisation's (MASTER), 4-6 the reseller's
    // edition (DEMO); of the 24 export logs the last six came from DEMO's users.
    const Row rows[] = {
        {"the organisation's video list", "tutorial_videos/list_admin?reseller_key=MASTER", nullptr, {}, false},
        {"its own video list", "tutorial_videos/list_admin?reseller_key=DEMO", nullptr, {}, true},
        {"a video made in the organisation's edition", "tutorial_videos/create",
         {{"reseller_key", "MASTER"}, {"title", "Planted"}, {"youtube_url", "https://www.youtube.com/watch?v=x"}}, {}, false},
        {"a video made in its own edition", "tutorial_videos/create",
         {{"reseller_key", "DEMO"}, {"title", "Own"}, {"youtube_url", "https://www.youtube.com/watch?v=y"}}, {}, true},
        {"renaming the organisation's video", "tutorial_videos/update", {{"id", 1}, {"title", "Renamed"}}, {}, false},
        {"renaming its own video", "tutorial_videos/update", {{"id", 4}, {"title", "Renamed"}}, {}, true},
        {"reordering the organisation's videos", "tutorial_videos/reorder",
         {{"reseller_key", "MASTER"}, {"ordered_ids", {3, 2, 1}}}, {}, false},
        {"deleting the organisation's video", "tutorial_videos/delete", {{"id", 2}}, {}, false},
        {"deleting its own video", "tutorial_videos/delete", {{"id", 5}}, {}, true},
        {"the organisation's app list", "reseller_apps/list_admin?reseller_key=MASTER", nullptr, {}, false},
        {"an app made in the organisation's edition", "reseller_apps/create", nullptr,
         withIcon({{"reseller_key", "MASTER", "", ""}, {"name", "Planted", "", ""}}), false},
        {"an app made in its own edition", "reseller_apps/create", nullptr,
         withIcon({{"reseller_key", "DEMO", "", ""}, {"name", "Own", "", ""}}), true},
        {"renaming the organisation's app", "reseller_apps/update", nullptr, {{"id", "1", "", ""}, {"name", "Renamed", "", ""}}, false},
        {"renaming its own app", "reseller_apps/update", nullptr, {{"id", "4", "", ""}, {"name", "Renamed", "", ""}}, true},
        {"deleting the organisation's app", "reseller_apps/delete", {{"id", 2}}, {}, false},
        {"deleting its own app", "reseller_apps/delete", {{"id", 5}}, {}, true},
        {"reading the organisation's export log", "diagnostic/export_log_view/1", nullptr, {}, false},
        {"reading its own export log", "diagnostic/export_log_view/19", nullptr, {}, true},
        {"deleting the organisation's export log beside its own", "diagnostic/export_logs_delete", {{"ids", {20, 1}}}, {}, false},
        {"deleting its own export log", "diagnostic/export_logs_delete", {{"ids", {19}}}, {}, true},
    };
    const auto call = [&](const std::string& token, const Row& row) {
        httplib::Result reply = !row.body.is_null() ? c.Post(kApi + row.call, bearer(token), row.body.dump(), "application/json")
                                : !row.form.empty() ? c.Post(kApi + row.call, bearer(token), row.form)
                                                    : c.Get(kApi + row.call, bearer(token));
        return reply ? Json::parse(reply->body, nullptr, false) : Json();
    };
    const auto listOf = [&](const std::string& call, const char* key) {
        std::map<long long, std::string> out;
        for (const Json& r : Json::parse(c.Get(kApi + call, bearer(admin))->body).value(key, Json::array()))
            out[r.value("id", 0LL)] = r.dump();
        return out;
    };
    const auto videos = listOf("tutorial_videos/list_admin?reseller_key=MASTER", "videos");
    const auto apps = listOf("reseller_apps/list_admin?reseller_key=MASTER", "apps");
    for (const Row& row : rows) {
        const Json reply = call(reseller, row);
        EXPECT_EQ(reply.value("status", false), row.resellers) << row.what << ": " << reply.dump();
        if (!row.resellers) {
            EXPECT_NE(reply.value("message", "").find("belongs to another edition."), std::string::npos) << row.what;
        }
    }
    // The organisation's rows are as they were; the administrator still changes them.
    EXPECT_EQ(listOf("tutorial_videos/list_admin?reseller_key=MASTER", "videos"), videos);
    EXPECT_EQ(listOf("reseller_apps/list_admin?reseller_key=MASTER", "apps"), apps);
    EXPECT_TRUE(call(admin, rows[4]).value("status", false));
    EXPECT_TRUE(call(admin, rows[14]).value("status", false));

    // The reseller lists and clears its own edition's logs; the organisation's stay.
    const auto logIds = [&](const std::string& token) {
        std::set<long long> ids;
        const Json page = Json::parse(c.Get(kApi + "diagnostic/export_logs?page=1&result_filter=all", bearer(token))->body);
        for (const Json& log : page["logs"])
            ids.insert(log.value("id", 0LL));
        return ids;
    };
    EXPECT_EQ(logIds(reseller), (std::set<long long>{20, 21, 22, 23, 24}));
    auto old = c.Post(kApi + "diagnostic/export_logs_delete_old", bearer(reseller), "{}", "application/json");
    EXPECT_EQ(Json::parse(old->body).value("message", ""), "Removed 2 old export log(s)");
    EXPECT_EQ(logIds(reseller), (std::set<long long>{20, 22, 23}));
    EXPECT_TRUE(logIds(admin).count(18));
    EXPECT_TRUE(logIds(admin).count(3)); // an old log of the organisation's
}

namespace {

// The entry `name` of a zip file held in memory (the users export is a workbook).
std::string zipEntry(const std::string& bytes, const char* name, const fs::path& scratch)
{
    const fs::path path = scratch / "book.zip";
    std::ofstream(path, std::ios::binary) << bytes;
    std::string out;
    unzFile zip = unzOpen(path.c_str());
    if (zip && unzLocateFile(zip, name, 0) == UNZ_OK && unzOpenCurrentFile(zip) == UNZ_OK) {
        char buffer[8192];
        for (int n; (n = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0;)
            out.append(buffer, size_t(n));
        unzCloseCurrentFile(zip);
    }
    if (zip)
        unzClose(zip);
    fs::remove(path);
    return out;
}

} // namespace

// Every administration call of the stand-in is refused with 403 to the accounts the
// panel does not offer it to, whatever the call's method; the administrator passes.
TEST_F(DemoBackendTest, AdministrationCallsAreRefusedToEveryRoleThePanelDoesNotOfferThemTo)
{
    std::map<std::string, std::string> tokens;
    for (const char* role : {"user", "reporter", "agency", "sales_manager", "reseller", "admin"})
        tokens[role] = signIn(role);
    const std::set<std::string> resellersOwn = {"admin/categories", "admin/category/*", "admin/category_create",
                                                "admin/category_update", "admin/subcategories", "admin/subcategory/*",
                                                "admin/subcategory_create", "admin/subcategory_update", "admin/templates",
                                                "admin/template/*", "admin/template_create", "admin/template_update", "admin/template_publish",
                                                "admin/testers", "admin/tester_add", "admin/tester_remove",
                                                "diagnostic/export_logs", "diagnostic/export_log_view/*",
                                                "diagnostic/export_logs_delete", "diagnostic/export_logs_delete_old",
                                                "tutorial_videos/list_admin", "tutorial_videos/create", "tutorial_videos/update",
                                                "tutorial_videos/delete", "tutorial_videos/reorder", "reseller_apps/list_admin",
                                                "reseller_apps/create", "reseller_apps/update", "reseller_apps/delete",
                                                "reseller_apps/reorder"};
    auto c = client();
    // The reporter's clean-up of crash reports removes nothing (the seeds fill two pages).
    c.Post(kApi + "admin/crash_reports_delete_old", bearer(tokens["reporter"]), Json{{"days", 7}}.dump(), "application/json");
    EXPECT_EQ(Json::parse(c.Get(kApi + "admin/crash_reports?page=1", bearer(tokens["admin"]))->body)["pages"], 2);

    std::vector<std::string> calls = demobackend::DemoRouteGate::calls();
    calls.push_back("admin/no_such_call"); // an administration call nobody listed
    for (std::string call : calls) {
        const bool agencyCall = call.rfind("agency/", 0) == 0;
        const bool forReseller = resellersOwn.count(call) > 0;
        if (call.size() > 2 && call.compare(call.size() - 2, 2, "/*") == 0)
            call.replace(call.size() - 1, 1, "1");
        for (const auto& [role, token] : tokens) {
            SCOPED_TRACE(call + " as " + role);
            const bool allowed = agencyCall ? role == "agency" : role == "admin" || (role == "reseller" && forReseller);
            for (const bool post : {false, true}) {
                auto reply = post ? c.Post(kApi + call, bearer(token), "{}", "application/json") : c.Get(kApi + call, bearer(token));
                if (allowed) {
                    EXPECT_NE(statusOf(reply), 403);
                } else {
                    ASSERT_EQ(statusOf(reply), 403);
                    EXPECT_EQ(Json::parse(reply->body)["status"], false);
                }
            }
        }
    }
}

// The demo accounts are the organisation's own: the agency confirms with its printed
// password and reaches only its own agencies; the reseller sees its edition only, in
// the list and in the export.
TEST_F(DemoBackendTest, TheDemoAccountsActInsideTheirOwnAgencyAndEdition)
{
    auto c = client();
    const std::string agency = signIn("agency");
    const std::string password = server.account("agency").password;
    const auto postAs = [&](const std::string& token, const std::string& call, const Json& body) {
        auto reply = c.Post(kApi + call, bearer(token), body.dump(), "application/json");
        return std::make_pair(statusOf(reply), reply ? Json::parse(reply->body) : Json());
    };
    const auto added = postAs(agency, "agency/reporter_create",
                              {{"name", "Field Reporter"}, {"login_id", "field.rep"}, {"password", "secret-1"}, {"agency_password", password}});
    EXPECT_EQ(added.first, 200);
    EXPECT_EQ(added.second["status"], true) << added.second.dump();
    EXPECT_EQ(postAs(agency, "agency/reporter_create",
                     {{"name", "Other"}, {"login_id", "other.rep"}, {"password", "secret-1"}, {"agency_password", "agency-own-pass"}})
                  .first,
              401)
        << "the data set's own test password is not the demo agency's";
    const auto resetOf = [&](long long subAgency) {
        return postAs(agency, "agency/sub_agency_reset_password",
                      {{"sub_agency_id", subAgency}, {"password", "new-pass-1"}, {"my_password", password}});
    };
    const auto own = resetOf(3101);
    EXPECT_EQ(own.second["status"], true) << own.second.dump();
    const auto foreign = resetOf(5003);
    EXPECT_EQ(foreign.first, 403) << "5003 is another distributor's agency";
    EXPECT_EQ(foreign.second["status"], false);

    const std::string reseller = signIn("reseller");
    std::set<std::string> editions;
    int listed = 0;
    for (int page = 1;; ++page) {
        const Json reply = Json::parse(c.Get(kApi + "admin/users?page=" + std::to_string(page), bearer(reseller))->body);
        ASSERT_EQ(reply["status"], true) << reply.dump();
        for (const Json& u : reply["users"]) {
            editions.insert(u.value("reseller_key", ""));
            ++listed;
        }
        if (page >= reply.value("pages", 1))
            break;
    }
    EXPECT_EQ(editions, std::set<std::string>{"DEMO"});
    EXPECT_EQ(listed, 6);
    auto exported = c.Get(kApi + "admin/users_export", bearer(reseller));
    ASSERT_EQ(statusOf(exported), 200);
    const std::string strings = zipEntry(exported->body, "xl/sharedStrings.xml", root.path());
    ASSERT_FALSE(strings.empty());
    EXPECT_NE(strings.find("@demo-edition.example"), std::string::npos);
    for (const char* other : {"MASTER", "NORTHSTAR", "RIVERSIDE", "@org.example"})
        EXPECT_EQ(strings.find(other), std::string::npos) << other;
}

// The voice sample page's calls: the seeded sample is a real file served at its listed
// address; an upload replaces the voice's sample and the user's list shows it; a
// delete takes it away.
TEST_F(DemoBackendTest, VoiceSamplesAreListedUploadedServedAndDeleted)
{
    auto c = client();
    const std::string admin = signIn("admin");
    const auto listed = [&](const std::string& call, const std::string& token) {
        return Json::parse(c.Get(kApi + call, bearer(token))->body)["samples"];
    };
    const Json seeded = listed("admin/tts_samples", admin);
    ASSERT_EQ(seeded.size(), 1u);
    const std::string url = seeded[0].value("url", "");
    ASSERT_EQ(url.rfind("http://127.0.0.1:", 0), 0u) << url;
    auto file = c.Get(url.substr(url.find('/', 7)));
    ASSERT_EQ(statusOf(file), 200);
    EXPECT_EQ(file->body.substr(0, 4), "RIFF");

    const httplib::MultipartFormDataItems form = {{"provider", "gemini", "", ""}, {"model", "gemini-2.5-flash-preview-tts", "", ""},
                                                  {"language", "en", "", ""}, {"voice", "Kore", "", ""},
                                                  {"file", "RIFF-new-sample", "Kore.wav", "audio/wav"}};
    const Json up = Json::parse(c.Post(kApi + "admin/tts_sample_upload", bearer(admin), form)->body);
    ASSERT_EQ(up["status"], true) << up.dump();
    const Json users = listed("tts_samples", signIn("user"));
    ASSERT_EQ(users.size(), 1u) << "the new upload replaced the voice's sample";
    EXPECT_EQ(users[0]["id"], up["id"]);
    EXPECT_EQ(c.Get(users[0].value("url", "").substr(url.find('/', 7)))->body, "RIFF-new-sample");
    EXPECT_EQ(statusOf(c.Get("/media/tts_samples/../accounts.json")), 404);

    const auto remove = [&](const Json& id) {
        return Json::parse(c.Post(kApi + "admin/tts_sample_delete", bearer(admin), Json{{"id", id}}.dump(), "application/json")->body);
    };
    EXPECT_EQ(remove(up["id"])["status"], true);
    EXPECT_EQ(remove(up["id"])["status"], false);
    EXPECT_TRUE(listed("admin/tts_samples", admin).empty());
}

// The template designer's preview pictures: an upload is listed with its size, served
// at its path and gone after a delete; the designer's other roles are refused.
TEST_F(DemoBackendTest, InputPreviewPicturesAreUploadedListedServedAndDeleted)
{
    auto c = client();
    const std::string admin = signIn("admin");
    const auto listed = [&] { return Json::parse(c.Get(kApi + "admin/input_previews", bearer(admin))->body)["assets"]; };
    EXPECT_TRUE(listed().empty());
    const httplib::MultipartFormDataItems form = {{"image", "PNG-bytes", "look.png", "image/png"}};
    const Json up = Json::parse(c.Post(kApi + "admin/input_preview_upload", bearer(admin), form)->body);
    ASSERT_EQ(up["status"], true) << up.dump();
    const Json asset = up["asset"];
    EXPECT_EQ(asset["file_size"], 9);
    EXPECT_EQ(listed(), Json::array({asset}));
    EXPECT_EQ(c.Get("/" + asset.value("file_path", std::string()))->body, "PNG-bytes");
    EXPECT_EQ(Json::parse(c.Get(kApi + "admin/input_previews", bearer(signIn("user")))->body)["status"], false);

    const auto remove = [&] {
        return Json::parse(c.Delete(kApi + "admin/input_preview/" + std::to_string(asset["id"].get<long long>()), bearer(admin))->body);
    };
    EXPECT_EQ(remove()["status"], true);
    EXPECT_EQ(remove()["status"], false);
    EXPECT_TRUE(listed().empty());
}

// YouTube and Facebook are offered, signed out, until the sign-in link is opened; then
// YouTube hands out a stream key and Facebook its Pages, and a disconnect signs out.
TEST_F(DemoBackendTest, LiveAccountsSignInThroughTheirLinkAndDisconnect)
{
    auto c = client();
    const httplib::Headers user = bearer(signIn("user"));
    const auto get = [&](const std::string& call) { return Json::parse(c.Get(kApi + call, user)->body); };
    struct Platform {
        std::string name, nameField;
    };
    for (const Platform& p : {Platform{"youtube", "channel_title"}, Platform{"facebook", "user_name"}}) {
        SCOPED_TRACE(p.name);
        Json status = get(p.name + "/status");
        EXPECT_EQ(status["available"], true);
        EXPECT_EQ(status["connected"], false);
        const Json signedOut = get(p.name == "youtube" ? "youtube/stream" : "facebook/targets");
        EXPECT_EQ(signedOut["status"], false);

        const std::string link = get(p.name + "/connect_url").value("auth_url", "");
        ASSERT_EQ(link.rfind("http://127.0.0.1:" + std::to_string(server.port()) + "/", 0), 0u) << link;
        EXPECT_EQ(statusOf(c.Get(link.substr(link.find('/', 7)))), 200);
        status = get(p.name + "/status");
        EXPECT_EQ(status["connected"], true);
        EXPECT_FALSE(status.value(p.nameField, "").empty());
        if (p.name == "youtube") {
            const Json stream = get("youtube/stream?refresh=1");
            EXPECT_EQ(stream["status"], true);
            EXPECT_FALSE(stream.value("ingest_url", "").empty());
            EXPECT_FALSE(stream.value("stream_key", "").empty());
        } else {
            const Json targets = get("facebook/targets")["targets"];
            ASSERT_TRUE(targets.is_array());
            EXPECT_TRUE(std::any_of(targets.begin(), targets.end(), [](const Json& t) { return t.value("type", "") == "page"; }));
        }
        EXPECT_EQ(statusOf(c.Post(kApi + p.name + "/disconnect", user, "{}", "application/json")), 200);
        EXPECT_EQ(get(p.name + "/status")["connected"], false);
        // Access removed on the platform's side ends the link without the app.
        EXPECT_EQ(statusOf(c.Get(link.substr(link.find('/', 7)))), 200);
        EXPECT_EQ(statusOf(c.Get("/demo-signout/" + p.name)), 200);
        EXPECT_EQ(get(p.name + "/status")["connected"], false);
    }
}

// A live set up through a linked account goes to the ingest the demo was given (its
// own listener), with a key of its own, and the log says what the studio sent; signed
// out, the set-up is refused as the platform would.
TEST_F(DemoBackendTest, LivesSetUpThroughTheLinksGoToTheGivenIngest)
{
    std::vector<std::string> lines;
    std::mutex linesMutex;
    server.setLog([&](const std::string& line) {
        const std::lock_guard<std::mutex> lock(linesMutex);
        lines.push_back(line);
    });
    server.setLiveIngest("rtmp://127.0.0.1:40404/live");
    auto c = client();
    const httplib::Headers user = bearer(signIn("user"));
    const auto post = [&](const std::string& call, const Json& body) {
        return Json::parse(c.Post(kApi + call, user, body.dump(), "application/json")->body);
    };
    const auto youtube = [&] {
        httplib::MultipartFormDataItems form = {{"title", "Evening bulletin", "", ""},
                                                {"description", "", "", ""},
                                                {"privacy", "unlisted", "", ""}};
        return Json::parse(c.Post(kApi + "youtube/go_live", user, form)->body);
    };
    const Json facebookBody = {{"target_id", "1002"}, {"title", "Flood live"}, {"description", "From the bridge"}};
    EXPECT_EQ(youtube()["status"], false);
    EXPECT_EQ(post("facebook/go_live", facebookBody)["status"], false);
    for (const char* platform : {"youtube", "facebook"}) {
        const std::string link = Json::parse(c.Get(kApi + platform + "/connect_url", user)->body).value("auth_url", "");
        ASSERT_EQ(statusOf(c.Get(link.substr(link.find('/', 7)))), 200);
    }
    struct Case {
        const char* name;
        Json reply;
        const char* idMember;
        std::string logged;
    };
    for (const Case& k : {Case{"youtube", youtube(), "broadcast_id", "YouTube live set up: title \"Evening bulletin\", privacy unlisted"},
                          Case{"facebook", post("facebook/go_live", facebookBody), "live_video_id",
                               "Facebook live set up on target 1002: title \"Flood live\", description \"From the bridge\""},
                          Case{"stream key", Json::parse(c.Get(kApi + "youtube/stream", user)->body), nullptr, ""}}) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(k.reply["status"], true);
        EXPECT_EQ(k.reply.value("ingest_url", ""), "rtmp://127.0.0.1:40404/live");
        EXPECT_FALSE(k.reply.value("stream_key", "").empty());
        if (k.idMember) {
            EXPECT_FALSE(k.reply.value(k.idMember, "").empty());
        }
        const std::lock_guard<std::mutex> lock(linesMutex);
        if (!k.logged.empty()) {
            EXPECT_NE(std::find(lines.begin(), lines.end(), k.logged), lines.end()) << k.logged;
        }
    }
    EXPECT_EQ(post("facebook/end_live", {{"live_video_id", "demo-video-2"}, {"target_id", "1002"}})["status"], true);
    const std::lock_guard<std::mutex> lock(linesMutex);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Facebook live ended: demo-video-2 on target 1002"), lines.end());
}

// Public mode's key service on the call server mints a relay on this machine for any
// key, in the credential service's reply shape, so the Server Room's key set-up works.
TEST_F(DemoBackendTest, TheCallServersTurnKeyServiceMintsALocalRelay)
{
    const std::string base = server.videoCallBase();
    httplib::SSLClient call("127.0.0.1", std::stoi(base.substr(base.rfind(':') + 1)));
    call.set_ca_cert_path(server.trustBundlePath().c_str());
    call.enable_server_certificate_verification(true);
    call.set_read_timeout(10, 0);
    auto reply = call.Post("/v1/turn/keys/demokey0123456789/credentials/generate-ice-servers",
                           {{"Authorization", "Bearer some-api-token-of-the-user"}}, R"({"ttl":21600})", "application/json");
    ASSERT_EQ(statusOf(reply), 200);
    const Json servers = Json::parse(reply->body)["iceServers"];
    ASSERT_TRUE(servers.is_array());
    bool relay = false;
    for (const Json& entry : servers)
        for (const Json& url : entry.value("urls", Json::array()))
            if (url.get<std::string>() == "turn:127.0.0.1:3478?transport=udp")
                relay = !entry.value("username", "").empty() && !entry.value("credential", "").empty();
    EXPECT_TRUE(relay) << reply->body;
}

// The call server's phone pages: opening a camera link with the mailbox's code makes a
// phone join it and send what a camera phone sends (the PIN, then its offer with the PIN
// again and its candidates, "bye" when asked to leave); the tunnel page offers without a
// PIN. The mailbox lets in at most its "max" phones, and a refused page frees its place.
TEST_F(DemoBackendTest, OpeningAPhoneLinkJoinsAPhoneThatSpeaksTheMailbox)
{
    const std::string base = server.videoCallBase();
    httplib::SSLClient call("127.0.0.1", std::stoi(base.substr(base.rfind(':') + 1)));
    call.set_ca_cert_path(server.trustBundlePath().c_str());
    call.enable_server_certificate_verification(true);
    call.set_read_timeout(10, 0);
    auto box = [&](Json body) {
        auto reply = call.Post("/cam_api.php", body.dump(), "application/json");
        return reply ? Json::parse(reply->body, nullptr, false) : Json();
    };
    const std::string cam = "0123456789abcdef", room = "fedcba9876543210", pk = "00112233445566778899aabbccddeeff";
    ASSERT_EQ(box({{"a", "pc_open"}, {"s", cam}, {"pk", pk}, {"k", "c0de0000c0de0000"}, {"max", 2}}).value("ok", false), true);
    ASSERT_EQ(box({{"a", "pc_open"}, {"s", room}, {"pk", pk}, {"k", "7a117a117a117a11"}, {"max", 6}}).value("ok", false), true);
    const std::string camLink = "/cam.php?s=" + cam + "&k=c0de0000c0de0000";
    long long since = 0;
    std::vector<Json> heard; // what the phones posted, in order
    auto pollUntil = [&](const std::string& s, auto done) {
        for (int i = 0; i < 1500 && !done(); ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            const Json poll = box({{"a", "pc_poll"}, {"s", s}, {"pk", pk}, {"since", since}});
            since = poll.value("cursor", since);
            for (const Json& m : poll.value("messages", Json::array()))
                heard.push_back(m);
        }
    };
    auto saidBy = [&](const std::string& peer, const std::string& type) -> Json {
        for (const Json& m : heard)
            if (m.value("from", "") == peer && m.value("type", "") == type)
                return m["data"];
        return nullptr;
    };

    struct LinkCase {
        const char* name;
        std::string path;
        int status;
    };
    const LinkCase links[] = {
        {"another code", "/cam.php?s=" + cam + "&k=c0de0000c0de0001&pin=111111", 404},
        {"no code", "/cam.php?s=" + cam + "&pin=111111", 404},
        {"a mailbox nobody opened", "/cam.php?s=aaaaaaaaaaaaaaaa&k=c0de0000c0de0000", 404},
        {"the link as made, wrong PIN", camLink + "&pin=999999&dev=firstphone01", 200},
        {"the link as made, a second phone", camLink + "&pin=111111&dev=secondphone2", 200},
        {"a third phone at max 2", camLink + "&pin=111111", 409},
    };
    for (const LinkCase& c : links) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(statusOf(call.Get(c.path)), c.status);
    }
    // Each phone asks with the PIN its user typed and its device id first.
    pollUntil(cam, [&] { return !saidBy("ph1", "auth").is_null() && !saidBy("ph2", "auth").is_null(); });
    EXPECT_EQ(saidBy("ph1", "auth"), (Json{{"pin", "999999"}, {"dev", "firstphone01"}}));
    EXPECT_EQ(saidBy("ph2", "auth"), (Json{{"pin", "111111"}, {"dev", "secondphone2"}}));
    // Refused, the first page closes and its place is free for another phone.
    box({{"a", "pc_send"}, {"s", cam}, {"pk", pk}, {"to", "ph1"}, {"type", "refused"}, {"data", {{"why", "pin"}, {"left", 2}}}});
    int third = 0;
    for (int i = 0; i < 300 && third != 200; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        third = statusOf(call.Get(camLink + "&pin=111111"));
    }
    EXPECT_EQ(third, 200) << "the refused phone still holds its place";

    // Accepted, the phone offers its picture at the height asked, with the PIN again.
    box({{"a", "pc_send"}, {"s", cam}, {"pk", pk}, {"to", "ph2"}, {"type", "auth_ok"}, {"data", {{"name", "Camera 1"}, {"res", 480}}}});
    pollUntil(cam, [&] { return !saidBy("ph2", "offer").is_null() && !saidBy("ph2", "candidate").is_null(); });
    const Json offer = saidBy("ph2", "offer");
    ASSERT_TRUE(offer.is_object()) << "no offer after auth_ok";
    EXPECT_EQ(offer.value("pin", ""), "111111");
    EXPECT_EQ(offer.value("dev", ""), "secondphone2");
    const std::string sdp = offer.value("sdp", "");
    EXPECT_NE(sdp.find("m=video"), std::string::npos) << sdp;
    EXPECT_NE(sdp.find("m=audio"), std::string::npos) << sdp;
    EXPECT_NE(sdp.find("m=application"), std::string::npos) << "no data channel for previews";
    const Json candidate = saidBy("ph2", "candidate");
    ASSERT_TRUE(candidate.is_object());
    EXPECT_EQ(candidate.value("candidate", "").rfind("candidate:", 0), 0u) << candidate.dump();
    EXPECT_TRUE(candidate["sdpMLineIndex"].is_number_integer());
    EXPECT_TRUE(candidate.contains("sdpMid"));

    // Asked to leave, the phone says goodbye; a stranger's leave is refused.
    EXPECT_EQ(statusOf(call.Get(camLink + "&leave=ph9")), 404);
    EXPECT_EQ(statusOf(call.Get(camLink + "&leave=ph2")), 200);
    pollUntil(cam, [&] { return !saidBy("ph2", "bye").is_null(); });
    EXPECT_FALSE(saidBy("ph2", "bye").is_null()) << "no goodbye";

    // The tunnel page offers a data channel at once, with nothing but the offer.
    ASSERT_EQ(statusOf(call.Get("/t/?s=" + room + "&k=7a117a117a117a11")), 200);
    since = 0;
    const std::string tunnelPhone = "ph4";
    pollUntil(room, [&] { return !saidBy(tunnelPhone, "offer").is_null(); });
    const Json tunnelOffer = saidBy(tunnelPhone, "offer");
    ASSERT_TRUE(tunnelOffer.is_object()) << "the tunnel phone never offered";
    EXPECT_EQ(tunnelOffer.size(), 1u) << tunnelOffer.dump();
    EXPECT_NE(tunnelOffer.value("sdp", "").find("m=application"), std::string::npos);
}

// The video call: "videocall/start" answers the newsroom's accounts with the call
// server's TLS address and an app token of their own, and refuses the other roles and
// tokens it did not issue; the call server makes rooms and invites only for those app
// tokens, answers a room's calls only with its host token, and refuses what is not a
// request. The application trusts it through the demo's trust file.
TEST_F(DemoBackendTest, TheVideoCallStartsForTheNewsroomOnItsOwnTokensAndItsServerIsAsStrict)
{
    std::map<std::string, std::string> tokens;
    for (const char* role : {"user", "reporter", "agency", "admin", "reseller"})
        tokens[role] = signIn(role);
    struct StartCase {
        const char* name;
        std::string token;
        int status;
    };
    const StartCase starts[] = {
        {"reporter", tokens["reporter"], 200},
        {"agency", tokens["agency"], 200},
        {"administrator", tokens["admin"], 200},
        {"plain user", tokens["user"], 403},
        {"reseller", tokens["reseller"], 403},
        {"foreign token", "0123456789abcdef0123456789abcdef01234567", 401},
        {"no token", "", 401},
    };
    std::string appToken;
    for (const StartCase& c : starts) {
        SCOPED_TRACE(c.name);
        auto reply = c.token.empty() ? client().Get(kApi + "videocall/start") : client().Get(kApi + "videocall/start", bearer(c.token));
        ASSERT_EQ(statusOf(reply), c.status);
        const Json body = Json::parse(reply->body);
        EXPECT_EQ(body["status"], c.status == 200);
        if (c.status != 200)
            continue;
        EXPECT_EQ(body.value("base_url", ""), server.videoCallBase());
        EXPECT_EQ(body.value("base_url", "").rfind("https://127.0.0.1:", 0), 0u);
        EXPECT_NE(body.value("token", ""), c.token) << "the session token is never handed to the call server";
        if (appToken.empty())
            appToken = body.value("token", "");
    }
    ASSERT_FALSE(appToken.empty());

    const std::string base = server.videoCallBase();
    httplib::SSLClient call("127.0.0.1", std::stoi(base.substr(base.rfind(':') + 1)));
    call.set_ca_cert_path(server.trustBundlePath().c_str());
    call.enable_server_certificate_verification(true);
    call.set_read_timeout(10, 0);
    auto act = [&](const std::string& body, int* status = nullptr) {
        auto reply = call.Post("/api.php", body, "application/json");
        if (status)
            *status = statusOf(reply);
        return reply ? Json::parse(reply->body, nullptr, false) : Json();
    };
    const Json room = act(Json{{"a", "host_create"}, {"t", appToken}, {"rid", "newsroom-reporter"}}.dump());
    ASSERT_EQ(room.value("ok", false), true) << room.dump();
    const std::string id = room.value("roomId", ""), host = room.value("hostToken", "");
    EXPECT_EQ(id, "newsroom-reporter");
    EXPECT_EQ(room.value("wsUrl", "").rfind("wss://127.0.0.1:", 0), 0u);

    struct ActionCase {
        const char* name;
        std::string body;
        int status;
        std::string error; // "" when the action is answered
    };
    const ActionCase actions[] = {
        {"room for a foreign app token", Json{{"a", "host_create"}, {"t", "forged"}}.dump(), 200, "bad_token"},
        {"room without an app token", Json{{"a", "host_create"}}.dump(), 200, "bad_token"},
        {"invite for the room's host", Json{{"a", "host_invite"}, {"t", appToken}, {"r", id}, {"ht", host}}.dump(), 200, ""},
        {"invite for a foreign app token", Json{{"a", "host_invite"}, {"t", "forged"}, {"r", id}, {"ht", host}}.dump(), 200,
         "bad_token"},
        {"poll with the host token", Json{{"a", "host_poll"}, {"r", id}, {"ht", host}, {"since", 0}}.dump(), 200, ""},
        {"poll with another host token", Json{{"a", "host_poll"}, {"r", id}, {"ht", "HT-forged"}}.dump(), 200, "bad_host"},
        {"poll of a room nobody made", Json{{"a", "host_poll"}, {"r", "elsewhere"}, {"ht", host}}.dump(), 200, "no_room"},
        {"not JSON", "a=host_poll", 400, "bad_request"},
        {"no action", Json{{"r", id}, {"ht", host}}.dump(), 400, "bad_request"},
    };
    for (const ActionCase& c : actions) {
        SCOPED_TRACE(c.name);
        int status = 0;
        const Json reply = act(c.body, &status);
        EXPECT_EQ(status, c.status);
        if (c.error.empty())
            EXPECT_EQ(reply.value("ok", false), true) << reply.dump();
        else
            EXPECT_EQ(reply["error"].value("code", ""), c.error) << reply.dump();
    }
    // A guest link opens only with its own secret; opened, its guest waits in the room.
    const Json invite = act(Json{{"a", "host_invite"}, {"t", appToken}, {"r", id}, {"ht", host}, {"id", "s1"}}.dump())["invite"];
    const std::string link = invite.value("link", "");
    ASSERT_EQ(link.rfind(base + "/j/s1?k=", 0), 0u) << link;
    const std::string path = link.substr(base.size());
    struct LinkCase {
        const char* name;
        std::string path;
        int status;
    };
    const LinkCase links[] = {
        {"another secret", "/j/s1?k=guessed", 404},
        {"no secret", "/j/s1", 404},
        {"an invite nobody made", "/j/s9" + path.substr(path.find('?')), 404},
        {"the link as made", path, 200},
    };
    for (const LinkCase& c : links) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(statusOf(call.Get(c.path)), c.status);
    }
    Json waiting;
    for (int i = 0; i < 500 && waiting.is_null(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const Json poll = act(Json{{"a", "host_poll"}, {"r", id}, {"ht", host}, {"since", 0}}.dump());
        for (const Json& m : poll["messages"])
            if (m.value("type", "") == "peer_join")
                waiting = m;
    }
    ASSERT_FALSE(waiting.is_null()) << "the link's guest never joined";
    EXPECT_EQ(waiting["data"].value("invite", ""), "s1");
    int joined = 0;
    const Json poll = act(Json{{"a", "host_poll"}, {"r", id}, {"ht", host}, {"since", 0}}.dump());
    for (const Json& m : poll["messages"])
        joined += m.value("type", "") == "peer_join";
    EXPECT_EQ(joined, 1) << "one opening, one guest";

    // Only the room's host admits: a guest goes live in the room's state after the
    // host's admission, never after one with another host token.
    const std::string peer = waiting.value("from", "");
    auto liveIn = [&](const Json& poll) {
        if (!poll.is_object() || !poll.contains("state") || !poll["state"].is_object())
            return false;
        for (const Json& g : poll["state"].value("guests", Json::array()))
            if (g.value("id", "") == peer)
                return g.value("state", "") == "live";
        return false;
    };
    auto admitWith = [&](const std::string& token) {
        return act(Json{{"a", "host_control"}, {"cmd", "admit"}, {"peer", peer}, {"r", id}, {"ht", token}}.dump());
    };
    auto pollSoon = [&](int rounds) {
        Json poll;
        for (int i = 0; i < rounds && !liveIn(poll); ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            poll = act(Json{{"a", "host_poll"}, {"r", id}, {"ht", host}, {"since", 0}}.dump());
        }
        return poll;
    };
    EXPECT_EQ(admitWith("HT-forged")["error"].value("code", ""), "bad_host");
    EXPECT_FALSE(liveIn(pollSoon(30))) << "admitted by a stranger";
    EXPECT_EQ(admitWith(host).value("ok", false), true);
    EXPECT_TRUE(liveIn(pollSoon(500))) << "the host's admission never reached the room's state";

    // The host removes the guest: the guest leaves the room's state and the link goes
    // with them; a new link for the slot opens.
    EXPECT_EQ(act(Json{{"a", "host_control"}, {"cmd", "kick"}, {"peer", peer}, {"r", id}, {"ht", host}}.dump()).value("ok", false),
              true);
    auto listed = [&](const Json& poll) {
        for (const Json& g : poll.value("state", Json::object()).value("guests", Json::array()))
            if (g.value("id", "") == peer)
                return true;
        return false;
    };
    Json afterKick;
    for (int i = 0; i < 500 && (afterKick.is_null() || listed(afterKick)); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        afterKick = act(Json{{"a", "host_poll"}, {"r", id}, {"ht", host}, {"since", 0}}.dump());
    }
    EXPECT_FALSE(listed(afterKick)) << "the removed guest is still in the room";
    EXPECT_EQ(statusOf(call.Get(path)), 404) << "the removed guest's link still opens";
    const Json renewed = act(Json{{"a", "host_invite"}, {"t", appToken}, {"r", id}, {"ht", host}}.dump())["invite"];
    const std::string fresh = renewed.value("link", "");
    ASSERT_EQ(fresh.rfind(base + "/j/", 0), 0u) << fresh;
    EXPECT_EQ(statusOf(call.Get(fresh.substr(base.size()))), 200) << "the slot's new link";

    // The trust file holds both authorities: the bucket's and the call server's.
    std::ifstream trust(server.trustBundlePath());
    const std::string pem((std::istreambuf_iterator<char>(trust)), std::istreambuf_iterator<char>());
    int authorities = 0;
    for (auto at = pem.find("BEGIN CERTIFICATE"); at != std::string::npos; at = pem.find("BEGIN CERTIFICATE", at + 1))
        ++authorities;
    EXPECT_EQ(authorities, 2);
}

namespace {

// What `make demo` starts with: the reporter's three news reports, their videos on the
// Drive, and the agency's review of them as the application sends it.
TEST_F(DemoBackendTest, SeededNewsReportsCanBeReviewedWatchedAndDownloaded)
{
    const fs::path seededData = root / "seeded";
    ASSERT_TRUE(MadeMedia::ofThisRun().copyInto(seededData));
    DemoServer seeded;
    seeded.setSeedNewsReports(true);
    ASSERT_GT(seeded.start(seededData.string()), 0) << seeded.lastError();
    httplib::Client api("127.0.0.1", seeded.port());
    api.set_read_timeout(30, 0);
    const auto account = seeded.account("agency");
    auto login = api.Post(kApi + "auth/login", Json{{"email", account.email}, {"password", account.password}}.dump(),
                          "application/json");
    ASSERT_EQ(statusOf(login), 200);
    const httplib::Headers agency = bearer(Json::parse(login->body).value("token", ""));

    const Json uploads = Json::parse(api.Get(kApi + "report/uploads", agency)->body)["uploads"];
    ASSERT_EQ(uploads.size(), 3u);
    std::multiset<std::string> statuses;
    for (const Json& u : uploads)
        statuses.insert(u.value("status", ""));
    EXPECT_EQ(statuses, (std::multiset<std::string>{"approved", "pending", "rejected"}));

    // Each video comes from the Drive with the agency's token, as the player and the
    // download fetch it: a real MP4 of the size the report names.
    const std::string driveToken = Json::parse(api.Get(kApi + "agency/drive_access_token", agency)->body).value("access_token", "");
    httplib::Client drive(seeded.driveBaseUrl());
    drive.set_read_timeout(30, 0);
    for (const Json& u : uploads) {
        SCOPED_TRACE(u.dump());
        EXPECT_EQ(u["has_file"], true);
        EXPECT_EQ(u["uploader_login"], seeded.account("reporter").email);
        auto file = drive.Get("/drive/v3/files/" + u["drive_file_id"].get<std::string>() + "?alt=media", bearer(driveToken));
        ASSERT_EQ(statusOf(file), 200);
        EXPECT_EQ(static_cast<long long>(file->body.size()), u["file_size"].get<long long>());
        EXPECT_EQ(file->body.substr(4, 4), "ftyp");
    }

    // The review actions: approve with an address, update it, reject; an approve without
    // an address is refused and changes nothing.
    const auto pendingIt = std::find_if(uploads.begin(), uploads.end(), [](const Json& u) { return u["status"] == "pending"; });
    const long long id = (*pendingIt)["id"].get<long long>();
    const auto review = [&](Json body) {
        body["id"] = id;
        return Json::parse(api.Post(kApi + "report/review", agency, body.dump(), "application/json")->body);
    };
    const auto record = [&] {
        const Json listed = Json::parse(api.Get(kApi + "report/uploads", agency)->body);
        for (const Json& u : listed["uploads"])
            if (u["id"] == id)
                return u;
        return Json();
    };
    EXPECT_EQ(review({{"action", "approve"}, {"comment", ""}})["status"], false);
    EXPECT_EQ(record()["status"], "pending");
    EXPECT_EQ(review({{"action", "approve"}, {"comment", "Good"}, {"published_url", "https://a.example/1"}})["status"], true);
    EXPECT_EQ(record()["status"], "approved");
    EXPECT_EQ(record()["published_url"], "https://a.example/1");
    EXPECT_EQ(record()["review_comment"], "Good");
    review({{"action", "update"}, {"comment", ""}, {"published_url", "https://a.example/2"}});
    EXPECT_EQ(record()["status"], "approved");
    EXPECT_EQ(record()["published_url"], "https://a.example/2");
    review({{"action", "reject"}, {"comment", "Too short"}});
    EXPECT_EQ(record()["status"], "rejected");
    EXPECT_EQ(record()["review_comment"], "Too short");
    EXPECT_EQ(record()["published_url"], "https://a.example/2");
    seeded.stop();
}

// A raw report takes the status the review screen's action names, with the hours and
// the clock of an approve, the reason of a reject and the link of a publish.
TEST_F(DemoBackendTest, ARawReportFollowsTheAgencysReviewActions)
{
    const httplib::Headers reporter = bearer(signIn("reporter"));
    const httplib::Headers agency = bearer(signIn("agency"));
    auto created = client().Post(kApi + "rawreport/create", reporter, Json{{"title", "Flood"}}.dump(), "application/json");
    ASSERT_EQ(statusOf(created), 200);
    const long long id = Json::parse(created->body).value("id", 0LL);
    ASSERT_GT(id, 0);
    const auto review = [&](Json body) {
        body["id"] = id;
        return Json::parse(client().Post(kApi + "rawreport/review", agency, body.dump(), "application/json")->body);
    };
    const auto record = [&] {
        const Json listed = Json::parse(client().Get(kApi + "rawreport/list", agency)->body);
        for (const Json& report : listed["reports"])
            if (report["id"] == id)
                return report;
        return Json();
    };
    EXPECT_EQ(review({{"action", "approve"}, {"eta_hours", 6}})["status"], true);
    EXPECT_EQ(record()["status"], "approved");
    EXPECT_EQ(record()["eta_hours"], 6);
    EXPECT_FALSE(record().value("approved_at", std::string()).empty());
    EXPECT_EQ(review({{"action", "publish"}, {"published_url", "https://video.example/flood"}})["status"], true);
    EXPECT_EQ(record()["status"], "published");
    EXPECT_EQ(record()["published_url"], "https://video.example/flood");
    EXPECT_EQ(review({{"action", "reject"}, {"comment", "No sound"}})["status"], true);
    EXPECT_EQ(record()["status"], "rejected");
    EXPECT_EQ(record()["review_comment"], "No sound");
    EXPECT_EQ(review({{"action", "bogus"}})["status"], false);
    EXPECT_EQ(record()["status"], "rejected");
    const Json byReporter = Json::parse(
        client().Post(kApi + "rawreport/review", reporter, Json{{"id", id}, {"action", "approve"}}.dump(), "application/json")->body);
    EXPECT_EQ(byReporter["status"], false);
}

// The profile answers ("Tell us about you") are kept and come back with the account.
// A player seeks with Range requests: the seeded uploads on the Drive and the
// catalogue's clips answer them as storage does, whatever the range asks for.
TEST_F(DemoBackendTest, UploadsAndClipsAnswerRangesAsStorageDoes)
{
    const fs::path seededData = root / "seeded";
    ASSERT_TRUE(MadeMedia::ofThisRun().copyInto(seededData));
    DemoServer seeded;
    seeded.setSeedNewsReports(true);
    ASSERT_GT(seeded.start(seededData.string()), 0) << seeded.lastError();
    httplib::Client api("127.0.0.1", seeded.port());
    api.set_read_timeout(30, 0);
    const auto account = seeded.account("agency");
    auto login = api.Post(kApi + "auth/login", Json{{"email", account.email}, {"password", account.password}}.dump(),
                          "application/json");
    ASSERT_EQ(statusOf(login), 200);
    const httplib::Headers agency = bearer(Json::parse(login->body).value("token", ""));
    const std::string driveToken = Json::parse(api.Get(kApi + "agency/drive_access_token", agency)->body).value("access_token", "");
    const Json upload = Json::parse(api.Get(kApi + "report/uploads", agency)->body)["uploads"][0];
    const std::vector<std::string> media = seeded.mediaFiles();
    const auto clip = std::find_if(media.begin(), media.end(), [](const std::string& f) { return f.size() > 4 && f.substr(f.size() - 4) == ".mp4"; });
    ASSERT_NE(clip, media.end());
    std::ifstream in(seededData / *clip, std::ios::binary);
    const std::string clipBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    struct Source {
        const char* what;
        std::string base;
        std::string target;
        httplib::Headers headers;
    };
    const std::vector<Source> sources = {
        {"Drive upload", seeded.driveBaseUrl(), "/drive/v3/files/" + upload["drive_file_id"].get<std::string>() + "?alt=media",
         bearer(driveToken)},
        {"catalogue clip", seeded.baseUrl(), "/" + *clip, {}}};
    for (const Source& source : sources) {
        httplib::Client c(source.base);
        c.set_read_timeout(30, 0);
        auto whole = c.Get(source.target, source.headers);
        ASSERT_EQ(statusOf(whole), 200) << source.what;
        const std::string body = whole->body;
        ASSERT_GT(body.size(), 200u);
        EXPECT_EQ(whole->get_header_value("Accept-Ranges"), "bytes") << source.what;
        if (std::string(source.what) == "Drive upload") {
            EXPECT_EQ(body, clipBytes) << "the seeded upload is the first clip";
        }
        const std::string size = std::to_string(body.size());
        const std::string last = std::to_string(body.size() - 1);
        struct Case {
            std::string range;
            int status;
            std::string contentRange; // empty: none
            std::string expected;
        };
        const std::vector<Case> cases = {
            {"bytes=0-9", 206, "bytes 0-9/" + size, body.substr(0, 10)},
            {"bytes=100-", 206, "bytes 100-" + last + "/" + size, body.substr(100)},
            {"bytes=-50", 206, "bytes " + std::to_string(body.size() - 50) + "-" + last + "/" + size, body.substr(body.size() - 50)},
            {"bytes=10-99999999", 206, "bytes 10-" + last + "/" + size, body.substr(10)},
            {"bytes=-99999999", 206, "bytes 0-" + last + "/" + size, body},
            {"bytes=" + last + "-", 206, "bytes " + last + "-" + last + "/" + size, body.substr(body.size() - 1)},
            {"bytes=" + size + "-", 416, "bytes */" + size, ""},
            {"bytes=999999999-1000000000", 416, "bytes */" + size, ""},
            {"bytes=0-1,5-6", 200, "", body},
        };
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(source.what) + " " + k.range);
            httplib::Headers headers = source.headers;
            headers.emplace("Range", k.range);
            auto part = c.Get(source.target, headers);
            ASSERT_EQ(statusOf(part), k.status);
            EXPECT_EQ(part->get_header_value_count("Content-Range"), k.contentRange.empty() ? 0u : 1u);
            EXPECT_EQ(part->get_header_value("Content-Range"), k.contentRange);
            EXPECT_EQ(part->get_header_value("Content-Length"), std::to_string(k.expected.size()));
            EXPECT_EQ(part->body, k.expected);
            EXPECT_EQ(part->get_header_value("Accept-Ranges"), "bytes");
        }
    }
    seeded.stop();
}

TEST_F(DemoBackendTest, ProfileAnswersComeBackWithTheAccount)
{
    const httplib::Headers admin = bearer(signIn("admin"));
    auto saved = client().Post(kApi + "auth/locale_update", admin,
                               Json{{"country", "Nepal"}, {"country_code", "NP"}, {"preferred_language", "ne"},
                                    {"post_platforms", {"YouTube"}}, {"role", "admin-not"}}
                                   .dump(),
                               "application/json");
    ASSERT_EQ(statusOf(saved), 200);
    const Json reply = Json::parse(saved->body);
    EXPECT_EQ(reply["user"]["country"], "Nepal");
    EXPECT_EQ(reply["user"]["role"], "admin") << "only profile answers are taken";
    const Json me = Json::parse(client().Get(kApi + "auth/me", admin)->body)["user"];
    EXPECT_EQ(me["country"], "Nepal");
    EXPECT_EQ(me["post_platforms"], Json::array({"YouTube"}));
    // The application's own form: the places as one text, read back as that text.
    auto asText = client().Post(kApi + "auth/locale_update", admin,
                                Json{{"post_platforms", "Instagram, YouTube"}, {"channel_name", "Desk"}}.dump(),
                                "application/json");
    ASSERT_EQ(statusOf(asText), 200);
    EXPECT_EQ(Json::parse(asText->body)["user"]["post_platforms"], "Instagram, YouTube");
    const auto account = server.account("admin");
    auto again = client().Post(kApi + "auth/login", Json{{"email", account.email}, {"password", account.password}}.dump(),
                               "application/json");
    EXPECT_EQ(Json::parse(again->body)["user"]["country_code"], "NP");
    // Another account's answers are its own.
    EXPECT_FALSE(Json::parse(client().Get(kApi + "auth/me", bearer(signIn("agency")))->body)["user"].contains("country"));
}

// The profile screen's password change: a wrong current password or a short new one
// changes nothing; a good one is the password from then on and clears the account's
// "must change" mark, for that account alone.
TEST_F(DemoBackendTest, AnAccountThatMustChangeItsPasswordLosesTheMarkOnceItChangesIt)
{
    server.setPasswordsToChange(true);
    const std::string old = server.account("user").password;
    const httplib::Headers user = bearer(signIn("user"));
    EXPECT_EQ(Json::parse(client().Get(kApi + "auth/me", user)->body)["user"]["must_change_password"], true);
    struct Case {
        const char* name;
        std::string current, next;
        int status;
    };
    const Case cases[] = {{"wrong current", "not-" + old, "fresh-password-1", 422},
                          {"too short", old, "short", 422},
                          {"good", old, "fresh-password-1", 200}};
    for (const Case& c : cases) {
        auto reply = client().Post(kApi + "auth/password", user,
                                   Json{{"current_password", c.current}, {"new_password", c.next}}.dump(), "application/json");
        ASSERT_EQ(statusOf(reply), c.status) << c.name;
        EXPECT_EQ(Json::parse(reply->body)["status"], c.status == 200) << c.name;
    }
    EXPECT_EQ(server.account("user").password, "fresh-password-1");
    auto withOld = client().Post(kApi + "auth/login", Json{{"email", "user@demo.example"}, {"password", old}}.dump(),
                                 "application/json");
    EXPECT_EQ(statusOf(withOld), 401);
    auto withNew = client().Post(kApi + "auth/login",
                                 Json{{"email", "user@demo.example"}, {"password", "fresh-password-1"}}.dump(), "application/json");
    ASSERT_EQ(statusOf(withNew), 200);
    EXPECT_EQ(Json::parse(withNew->body)["user"]["must_change_password"], false);
    EXPECT_EQ(Json::parse(client().Get(kApi + "auth/me", bearer(signIn("admin")))->body)["user"]["must_change_password"], true);
    // The new password is kept for the next start.
    std::ifstream file(data / "accounts.json");
    EXPECT_EQ(Json::parse(file)["user"], "fresh-password-1");
}

} // namespace
