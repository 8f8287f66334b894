// What the backend sees of the administration operations, the user query, the cloud
// upload of releases, and what the console keeps out.
#include "endpoint_test_support.h"

#include <QFile>
#include <QTest>

#include "app/services/network_error_handler.h"
#include "app/services/network_failure.h"

using namespace endpointtest;

namespace {

using Q = QString;

class AdminEndpoints : public EndpointFixture {
protected:
    void TearDown() override
    {
        AuthService::setCloudPutSeamForTesting(false);
        EndpointFixture::TearDown();
    }
};

TEST_F(AdminEndpoints, RecordedRequests)
{
    UsersFilter all;
    all.page = 2;
    all.followupOutcome = Q("callback");
    all.followupState = Q("overdue");
    all.resellerFilter = Q("DEMO");
    all.joined = Q("range");
    all.joinedFrom = QDate(2026, 1, 5);
    all.joinedTo = QDate(987, 12, 31);
    all.language = Q("hi");
    all.country = Q("IN");
    all.profession = Q("TV & radio");
    all.appVersion = Q("6.1.29");
    all.role = Q("user");
    UsersFilter oneDate;
    oneDate.joined = Q("range");
    oneDate.joinedFrom = QDate(2026, 1, 5);
    oneDate.language = Q(""); // empty filters are left out
    UserUpdate noPassword;
    noPassword.name = Q("Ann");
    noPassword.password = Q("");
    noPassword.role = Q("admin");
    UserUpdate withKeys;
    withKeys.password = Q("pw");
    withKeys.resellerKey = Q("DEMO");
    const Json ads{{"banner_ad_unit_android", "b"}, {"ads_enabled", true}, {"whatsapp_number", "+91"}};
    const StorageSettings storage{true, Q("acc"), Q("bkt"), Q("https://cdn"), false, Q(""), Q("")};
    ReleaseUpload outside{Q("https://dl/x.exe"), Q(""), 0, std::nullopt};
    ReleaseUpload sizeWithoutKey{Q(""), Q(""), 1234, file("app.bin")};
    ReleaseUpload cloud{Q(""), Q("releases/app.bin"), 1234, std::nullopt};

    const std::vector<Row> rows = {
        {"getUsers with every filter", [all] { return auth().getUsers(Q("a b&c"), all); }, "GET",
         "admin/users?page=2&search=a+b%26c&followup_outcome=callback&followup_state=overdue&reseller_filter=DEMO"
         "&joined=range&joined_from=2026-01-05&joined_to=0987-12-31&language=hi&country=IN&profession=TV+%26+radio"
         "&app_version=6.1.29&role=user",
         ""},
        {"getUsers range with one date", [oneDate] { return auth().getUsers(Q(""), oneDate); }, "GET",
         "admin/users?page=1&joined=range", ""},
        {"getUsers always has a page", [] { return auth().getUsers(Q("")); }, "GET", "admin/users?page=1", ""},
        {"searchUsers", [] { return auth().searchUsers(Q("ann lee")); }, "GET", "admin/search_users?q=ann+lee", ""},
        {"createUser without edition key",
         [] { return auth().createUser(Q("a@x"), Q("Ann"), Q("pw"), Q("+91"), Q(""), Q("user")); }, "POST",
         "admin/user_create", R"({"name":"Ann","email":"a@x","password":"pw","phone":"+91","role":"user"})"},
        {"createUser with edition key",
         [] { return auth().createUser(Q("a@x"), Q("Ann"), Q("pw"), Q(""), Q("DEMO"), Q("user")); }, "POST",
         "admin/user_create",
         R"({"name":"Ann","email":"a@x","password":"pw","phone":"","role":"user","reseller_key":"DEMO"})"},
        {"updateUser always sends phone, no empty password",
         [noPassword] { return auth().updateUser(Q(""), 5, noPassword); }, "POST", "admin/user_update",
         R"({"user_id":5,"name":"Ann","phone":"","role":"admin"})"},
        {"updateUser password and key", [withKeys] { return auth().updateUser(Q("1"), 5, withKeys); }, "POST",
         "admin/user_update", R"({"user_id":5,"phone":"1","password":"pw","reseller_key":"DEMO"})"},
        {"deleteUser", [] { return auth().deleteUser(5); }, "DELETE", "admin/user/5", ""},
        {"setUserStatus", [] { return auth().setUserStatus(5, false); }, "POST", "admin/user_status",
         R"({"user_id":5,"status":false})"},
        {"setUserYoutubeUnits", [] { return auth().setUserYoutubeUnits(5, 3000, true); }, "POST",
         "admin/user_youtube_units", R"({"user_id":5,"limit":3000,"reset":true})"},
        {"getUserLogins", [] { return auth().getUserLogins(5); }, "GET", "admin/user_logins?user_id=5", ""},
        {"logoutAllDevices", [] { return auth().logoutAllDevices(5); }, "POST", "admin/logout_all_devices",
         R"({"user_id":5})"},
        {"setOpCode", [] { return auth().setOpCode(Q("4321"), 5); }, "POST", "admin/set_op_code",
         R"({"user_id":5,"code":"4321"})"},
        {"viewUserPassword", [] { return auth().viewUserPassword(5); }, "POST", "admin/user_view_password",
         R"({"user_id":5})"},
        {"resetUserPassword empty sends only the user", [] { return auth().resetUserPassword(5, Q("")); }, "POST",
         "admin/user_reset_password", R"({"user_id":5})"},
        {"resetUserPassword", [] { return auth().resetUserPassword(5, Q("n3w")); }, "POST",
         "admin/user_reset_password", R"({"user_id":5,"new_password":"n3w"})"},
        {"getStats", [] { return auth().getStats(); }, "GET", "admin/stats", ""},

        {"getAdminSettings", [] { return auth().getAdminSettings(); }, "GET", "admin/settings", ""},
        {"updateAdminSettings", [] { return auth().updateAdminSettings({{Q("videocall_base_url"), Q("https://v")}}); },
         "POST", "admin/settings_update", R"({"settings":[{"setting_key":"videocall_base_url","value":"https://v"}]})"},
        {"getAdSettings", [] { return auth().getAdSettings(); }, "GET", "admin/ad_settings", ""},
        {"updateAdSettings sends the map", [ads] { return auth().updateAdSettings(ads); }, "POST",
         "admin/ad_settings_update", R"({"banner_ad_unit_android":"b","ads_enabled":true,"whatsapp_number":"+91"})"},
        {"getStorageSettings", [] { return auth().getStorageSettings(); }, "GET", "admin/storage_settings", ""},
        {"updateStorageSettings", [storage] { return auth().updateStorageSettings(storage); }, "POST",
         "admin/storage_settings_update",
         R"({"enabled":true,"account_id":"acc","bucket":"bkt","public_url":"https://cdn","delete_local":false,)"
         R"("access_key_id":"","secret_key":""})"},
        {"testStorageConnection", [] { return auth().testStorageConnection(); }, "POST", "admin/storage_test", "{}"},
        {"getYoutubeUsage", [] { return auth().getYoutubeUsage(); }, "GET", "admin/youtube_usage", ""},
        {"resetYoutubeUsage", [] { return auth().resetYoutubeUsage(true); }, "POST", "admin/youtube_usage_reset",
         R"({"users":true})"},
        {"saveYoutubeUsageLimit", [] { return auth().saveYoutubeUsageLimit(10000); }, "POST",
         "admin/youtube_usage_save", R"({"limit":10000})"},

        {"getMobileVersions bare", [] { return auth().getMobileVersions(Q("")); }, "GET", "admin/mobile_versions", ""},
        {"getMobileVersions with key", [] { return auth().getMobileVersions(Q("A B")); }, "GET",
         "admin/mobile_versions?reseller_key=A%20B", ""},
        {"saveMobileVersion", [] { return auth().saveMobileVersion(true, Q("android"), Q("fixes"), Q("DEMO"), Q("2.0")); },
         "POST", "admin/mobile_version_save",
         R"({"platform":"android","version":"2.0","is_mandatory":"1","store_url":"","release_notes":"fixes","reseller_key":"DEMO"})"},
        {"deleteMobileVersion by GET", [] { return auth().deleteMobileVersion(3); }, "GET",
         "admin/mobile_version_delete/3", ""},
        {"getReleases bare", [] { return auth().getReleases(Q("")); }, "GET", "admin/releases", ""},
        {"releaseUploadUrl", [] { return auth().releaseUploadUrl(Q("app.bin")); }, "POST", "admin/release_upload_url",
         R"({"filename":"app.bin"})"},
        {"uploadRelease outside address",
         [outside] { return auth().uploadRelease(false, Q("linux"), Q("n"), Q("DEMO"), Q("6.2"), outside); }, "POST",
         "admin/release_upload",
         "platform=linux|version=6.2|release_notes=n|reseller_key=DEMO|is_mandatory=0|download_url=https://dl/x.exe"},
        {"uploadRelease size without key sends no size",
         [sizeWithoutKey] { return auth().uploadRelease(true, Q("linux"), Q(""), Q(""), Q("6.2"), sizeWithoutKey); },
         "POST", "admin/release_upload",
         "platform=linux|version=6.2|release_notes=|reseller_key=|is_mandatory=1|file@app.bin"},
        {"uploadRelease cloud key",
         [cloud] { return auth().uploadRelease(true, Q("linux"), Q(""), Q(""), Q("6.2"), cloud); }, "POST",
         "admin/release_upload",
         "platform=linux|version=6.2|release_notes=|reseller_key=|is_mandatory=1|cloud_key=releases/app.bin|cloud_size=1234"},
        {"deleteRelease by GET", [] { return auth().deleteRelease(3); }, "GET", "admin/release_delete/3", ""},
    };
    expectRows(rows);
}

TEST_F(AdminEndpoints, UsersExportWithoutFiltersHasNoQuestionMark)
{
    backend.on("GET", std::string(kPrefix) + "admin/users_export", FakeResponse::text("XLSX", 200, "application/octet-stream"));
    UsersFilter f;
    f.page = 4;
    f.appVersion = Q("6.1.29"); // neither goes into the export
    const BytesResult result = run(auth().downloadUsersExcel(Q(""), f));
    EXPECT_EQ(result.bytes.value_or(QByteArray()), QByteArray("XLSX"));
    f.role = Q("admin");
    run(auth().downloadUsersExcel(Q("x"), f));
    const auto seen = backend.requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].target, std::string(kPrefix) + "admin/users_export");
    EXPECT_EQ(seen[1].target, std::string(kPrefix) + "admin/users_export?search=x&role=admin");
}

// Readable passwords in these replies never reach the console; GET replies with
// secrets are printed masked.
TEST_F(AdminEndpoints, SecretsInRepliesStayOffTheConsole)
{
    backend.on("POST", std::string(kPrefix) + "admin/user_view_password",
               FakeResponse::json({{"status", true}, {"available", true}, {"password", "hunter2-visible"}}));
    backend.on("POST", std::string(kPrefix) + "admin/user_reset_password",
               FakeResponse::json({{"status", true}, {"new_password", "fresh-n3w-pass"}}));
    backend.on("GET", std::string(kPrefix) + "admin/settings",
               FakeResponse::json({{"status", true}, {"settings", {{"google_drive_client_secret", "gd-secret-value"},
                                                                   {"jq_project_secret", "jq-secret-value"}}}}));
    EXPECT_EQ(run(auth().viewUserPassword(5))["password"], "hunter2-visible");
    EXPECT_EQ(run(auth().resetUserPassword(5, Q("")))["new_password"], "fresh-n3w-pass");
    run(auth().getAdminSettings());
    const std::string all = console.join(QLatin1Char('\n')).toStdString();
    for (const char* secret : {"hunter2-visible", "fresh-n3w-pass", "gd-secret-value", "jq-secret-value"})
        EXPECT_EQ(all.find(secret), std::string::npos) << secret;
}

TEST_F(AdminEndpoints, AnOrdinaryOperationAnswered401SignsOutOnce)
{
    int signOuts = 0;
    auth().addSignOutHook([&signOuts] { ++signOuts; });
    ApiService::instance().setToken(Q("tok"));
    backend.on("GET", std::string(kPrefix) + "admin/stats", FakeResponse::json({{"status", false}}, 401));
    run(auth().getStats());
    run(auth().getStats());
    EXPECT_TRUE(QTest::qWaitFor([&] { return signOuts == 1; }, 3000));
    QTest::qWait(50);
    EXPECT_EQ(signOuts, 1);
    EXPECT_FALSE(ApiService::instance().token());
}

TEST_F(AdminEndpoints, PutToCloud)
{
    AuthService::setCloudPutSeamForTesting(true);
    ApiService::instance().setToken(Q("tok"));
    const std::string base = backend.baseUrl();
    backend.on("PUT", "/ok", FakeResponse::text("", 200));
    backend.on("PUT", "/refused", FakeResponse::text(std::string(250, 'r'), 403, "text/xml"));
    backend.on("PUT", "/slow", [] {
        FakeResponse r = FakeResponse::text("", 200);
        r.delayMs = 1500;
        return r;
    }());

    EXPECT_EQ(run(auth().putToCloud(Q::fromStdString(base + "/ok?X-Sig=abc"), QByteArray("BYTES"))), std::nullopt);
    const auto put = backend.requests().at(0);
    EXPECT_EQ(put.method, "PUT");
    EXPECT_EQ(put.body, "BYTES");
    EXPECT_EQ(put.header("content-type"), "application/octet-stream");
    for (const char* header : {"authorization", "x-reseller-id", "x-app-secret", "x-app-version"})
        EXPECT_FALSE(put.hasHeader(header)) << header;

    QStringList lines;
    qInstallMessageHandler(nullptr);
    static QStringList* sink = nullptr;
    sink = &lines;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        sink->append(m);
    });
    EXPECT_EQ(run(auth().putToCloud(Q::fromStdString(base + "/refused"), QByteArray("B"))).value_or(Q()),
              Q("Upload was refused by cloud storage (403)."));
    AuthService::setCloudPutSeamForTesting(true, 300);
    const auto slow = run(auth().putToCloud(Q::fromStdString(base + "/slow"), QByteArray("B")));
    qInstallMessageHandler(previous);
    EXPECT_TRUE(lines.contains(Q("[Release] cloud PUT failed 403 from 127.0.0.1: ") + Q(200, QLatin1Char('r'))))
        << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(slow.value_or(Q()), NetworkErrorHandler::friendly(std::make_exception_ptr(NetworkFailure::timeout())));

    // Addresses that are not https are refused before anything is sent or written.
    const QString target = home.path("written.bin");
    backend.clearRequests();
    for (const QString& address : {Q("file://") + target, Q("ftp://127.0.0.1/x"), Q("//127.0.0.1/x"), Q("127.0.0.1/x")}) {
        SCOPED_TRACE(address.toStdString());
        EXPECT_TRUE(run(auth().putToCloud(address, QByteArray("B"))).has_value());
    }
    AuthService::setCloudPutSeamForTesting(false);
    EXPECT_TRUE(run(auth().putToCloud(Q::fromStdString(base + "/ok"), QByteArray("B"))).has_value())
        << "plain http only through the test seam";
    EXPECT_EQ(backend.requestCount(), 0u);
    EXPECT_FALSE(QFile::exists(target));
}

} // namespace
