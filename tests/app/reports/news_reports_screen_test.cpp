// The news reports screen against the fake backend and a fake Drive on 127.0.0.1:
// what it lists and counts, its filter and selection, and what a deletion removes.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "app/screens/news_reports/news_report_list.h"
#include "app/screens/news_reports_screen.h"
#include "app/services/settings_service.h"
#include "app/widgets/notice.h"
#include "reports_test_fixture.h"
#include "support/test_paths.h"

using namespace reportstest;

namespace {

constexpr char kUploads[] = "/v19/index.php/report/uploads";
constexpr char kDelete[] = "/v19/index.php/report/delete_uploads";
constexpr char kAgencyToken[] = "/v19/index.php/agency/drive_access_token";

TEST(NewsReportFormat, SizesAndDates)
{
    const std::vector<std::pair<double, const char*>> sizes = {
        {0, ""}, {0.5, ""}, {1, "0 KB"}, {1023, "1 KB"}, {1048575, "1024 KB"}, {1048576, "1.0 MB"},
        {5242880, "5.0 MB"}, {1073741823, "1024.0 MB"}, {1073741824, "1.00 GB"}, {2147483648.0, "2.00 GB"}};
    for (const auto& [bytes, shown] : sizes)
        EXPECT_EQ(NewsReportList::fmtSize(bytes), QString::fromUtf8(shown)) << bytes;
    const std::vector<std::pair<const char*, const char*>> dates = {
        {"", ""},
        {"2024-03-05 14:07:00", "5 Mar 2024, 2:07 PM"},
        {"2024-03-05T00:05:09Z", "5 Mar 2024, 12:05 AM"},
        {"2024-12-31T12:00:00+05:30", "31 Dec 2024, 12:00 PM"},
        {"2024-01-09T23:59", "9 Jan 2024, 11:59 PM"},
        {"yesterday", "yesterday"},
        {"2024-02-30 10:00:00", "2024-02-30 10:00:00"},
        {"2024-03-05", "2024-03-05"},
    };
    for (const auto& [text, shown] : dates)
        EXPECT_EQ(NewsReportList::fmtDate(QString::fromUtf8(text)), QString::fromUtf8(shown)) << text;
}

TEST(NewsReportListing, UploadersCountsAndSelection)
{
    NewsReportList list;
    list.setUploads({
        {{"id", 1}, {"user_id", 7}, {"uploader_name", "Ravi"}},
        {{"id", 2}, {"user_id", 8}, {"uploader_login", ""}, {"status", "approved"}},
        {{"id", 3}, {"user_id", 7}, {"uploader_name", "Ravi K"}, {"status", ""}},
        {{"id", 4}, {"user_id", 9}, {"status", "rejected"}},
        {{"id", 5.7}, {"user_id", "x"}, {"status", "odd"}},
        {{"status", "pending"}, {"user_id", 9}},
    });
    const auto uploaders = list.uploaders();
    ASSERT_EQ(uploaders.size(), 3u);
    EXPECT_EQ(uploaders[0], std::make_pair(qint64(7), QStringLiteral("Ravi K")));
    EXPECT_EQ(uploaders[1], std::make_pair(qint64(8), QString()));
    EXPECT_EQ(uploaders[2], std::make_pair(qint64(9), QStringLiteral("User 9")));
    EXPECT_EQ(NewsReportList::badgeText(NewsReportList::statusOf(list.uploads()[4])), QStringLiteral("Pending"));

    struct Case {
        std::optional<qint64> reporter;
        int pending, approved, rejected;
    };
    for (const Case& c : {Case{std::nullopt, 3, 1, 1}, Case{7, 2, 0, 0}, Case{9, 1, 0, 1}}) {
        list.reporterFilter = c.reporter;
        EXPECT_EQ(list.count(QStringLiteral("pending")), c.pending);
        EXPECT_EQ(list.count(QStringLiteral("approved")), c.approved);
        EXPECT_EQ(list.count(QStringLiteral("rejected")), c.rejected);
    }
    list.reporterFilter.reset();
    list.selectAllVisible();
    EXPECT_EQ(list.selected, (std::set<qint64>{1, 3})) << "a record without an id is not selectable";
    list.selectAllVisible();
    EXPECT_TRUE(list.selected.empty());
    EXPECT_TRUE(list.selectionMode);
    list.toggleSelect(3);
    list.toggleSelect(3);
    EXPECT_FALSE(list.selectionMode) << "removing the last selected id leaves the mode";
}

class NewsScreen : public ReportsFixture {
protected:
    void SetUp() override
    {
        ReportsFixture::SetUp();
        ASSERT_TRUE(drive.start());
        run(SettingsService::write(QStringLiteral("drive_api_base"), QString::fromStdString(drive.baseUrl())));
        NewsReportsScreen::setManualTicksForTesting(true);
        savedSeam = NewsReportsScreen::seam();
        NewsReportsScreen::seam().askDeleteMode = [this](QWidget*, const QString& title, const QString&) {
            asked.push_back(title);
            return answer;
        };
    }
    void TearDown() override
    {
        screen.reset();
        NewsReportsScreen::seam() = savedSeam;
        NewsReportsScreen::setManualTicksForTesting(false);
        ReportsFixture::TearDown();
    }
    void signIn(const std::string& type)
    {
        backend.on("POST", kLogin, FakeResponse::json({{"status", true}, {"token", "tok-1"}, {"user", userWith("", type)}}));
        ASSERT_TRUE(run(auth().login(QStringLiteral("asha@example.com"), QStringLiteral("pw")))["status"].get<bool>());
    }
    void open(const Json& uploads, const std::string& type = "agency", bool embedded = false)
    {
        signIn(type);
        backend.on("GET", kUploads, FakeResponse::json({{"status", true}, {"uploads", uploads}}));
        screen = std::make_unique<NewsReportsScreen>(embedded);
        screen->resize(900, 700);
        screen->show();
        ASSERT_TRUE(waitUntil([this] { return !screen->isLoading(); }));
    }
    template <typename T = QWidget>
    T* child(const QString& name) const
    {
        return screen->findChild<T*>(name);
    }
    QString tab(const char* key) const { return child<QPushButton>(QStringLiteral("newsReportsTab_") + key)->text(); }
    void deleteNow(std::vector<qint64> ids)
    {
        run(screen->deleteIds(std::move(ids)));
    }
    std::vector<std::string> driveDeletes() const
    {
        std::vector<std::string> paths;
        for (const auto& r : drive.requests())
            if (r.method == "DELETE")
                paths.push_back(r.path);
        return paths;
    }
    QString noticeText() const
    {
        Notice* n = Notice::current(screen.get());
        return n ? n->text() : QString();
    }

    FakeBackend drive;
    NewsReportsScreen::Seam savedSeam;
    std::unique_ptr<NewsReportsScreen> screen;
    std::vector<QString> asked;
    std::optional<QString> answer = QStringLiteral("all");
};

Json agencyUploads()
{
    return Json::array({
        {{"id", 1}, {"user_id", 7}, {"uploader_name", "Ravi"}, {"file_name", "flood.mp4"}, {"drive_file_id", "f1"},
         {"created_at", "2024-03-05 14:07:00"}, {"file_size", 5242880}},
        {{"id", 2}, {"user_id", 8}, {"uploader_name", "Mira"}, {"file_name", "fire.mp4"}, {"drive_file_id", "f2"}},
        {{"id", 3}, {"user_id", 7}, {"uploader_name", "Ravi"}, {"status", "approved"}, {"drive_file_id", "f3"}},
    });
}

TEST_F(NewsScreen, TabsCountWithAndWithoutAFilter)
{
    open(agencyUploads());
    EXPECT_EQ(tab("pending"), QStringLiteral("Pending (2)"));
    EXPECT_EQ(tab("approved"), QStringLiteral("Approved (1)"));
    EXPECT_EQ(tab("rejected"), QStringLiteral("Rejected"));
    ASSERT_TRUE(child(QStringLiteral("newsReportsFilter")));
    auto* details = child<QLabel>(QStringLiteral("newsReportDetails"));
    ASSERT_TRUE(details);
    EXPECT_EQ(details->text(), QStringLiteral("Ravi  •  5 Mar 2024, 2:07 PM  •  5.0 MB"));

    screen->setReporterFilter(8);
    EXPECT_EQ(tab("pending"), QStringLiteral("Pending (1)"));
    EXPECT_EQ(tab("approved"), QStringLiteral("Approved"));
    EXPECT_EQ(child<QPushButton>(QStringLiteral("newsReportsReporterChip"))->text(), QStringLiteral("Reporter: Mira  ✕"));

    screen->setStatusFilter(QStringLiteral("rejected"));
    EXPECT_EQ(child<QLabel>(QStringLiteral("newsReportsNone"))->text(), QStringLiteral("No rejected reports"));
}

TEST_F(NewsScreen, OneUploaderHasNoFilterAndEmbeddedHasNoTitleBar)
{
    open(Json::array({{{"id", 1}, {"user_id", 7}}, {{"id", 2}, {"user_id", 7}}}));
    EXPECT_FALSE(child(QStringLiteral("newsReportsFilter")));
    ASSERT_TRUE(child(QStringLiteral("newsReportsScreenTopBar")));
    screen.reset();
    open(Json::array(), "reporter", true);
    EXPECT_FALSE(child(QStringLiteral("newsReportsScreenTopBar")));
    EXPECT_EQ(child<QLabel>(QStringLiteral("newsReportsEmptyHint"))->text(), QStringLiteral("Reports you send will appear here."));
}

TEST_F(NewsScreen, DeleteEverywhereAsksTheBackendFirst)
{
    open(agencyUploads());
    backend.on("GET", kAgencyToken, FakeResponse::json({{"status", true}, {"access_token", "drive-tok"}}));
    backend.on("POST", kDelete, FakeResponse::json({{"status", false}, {"message", "Not yours"}}));
    deleteNow({1});
    EXPECT_EQ(asked, std::vector<QString>{QStringLiteral("Delete 1 report")});
    EXPECT_TRUE(driveDeletes().empty()) << "a refused delete removes no file";
    EXPECT_EQ(noticeText(), QStringLiteral("Not yours"));
    EXPECT_EQ(screen->list().uploads().size(), 3u);

    backend.on("POST", kDelete, FakeResponse::json({{"status", true}}));
    drive.on("DELETE", "/drive/v3/files/f1", FakeResponse::text("", 204));
    drive.on("DELETE", "/drive/v3/files/f2", FakeResponse::json({{"error", "boom"}}, 500));
    deleteNow({1, 2});
    EXPECT_EQ(asked.back(), QStringLiteral("Delete 2 reports"));
    EXPECT_EQ(driveDeletes().size(), 2u);
    EXPECT_EQ(screen->list().uploads().size(), 1u);
    EXPECT_EQ(noticeText(), QStringLiteral("Could not remove from Drive: fire.mp4"));
    EXPECT_EQ(backend.requestsTo(kDelete).back().json()["mode"], "all");
    for (const auto& r : backend.requests())
        EXPECT_EQ(r.body.find("drive-tok"), std::string::npos) << "the Drive token goes to Drive only";
}

TEST_F(NewsScreen, RemoveFromDriveOnlySendsOnlyIdsWhoseFileIsGone)
{
    open(agencyUploads());
    answer = QStringLiteral("drive_only");
    backend.on("GET", kAgencyToken, FakeResponse::json({{"status", true}, {"access_token", "drive-tok"}}));
    backend.on("POST", kDelete, FakeResponse::json({{"status", true}}));
    drive.on("DELETE", "/drive/v3/files/f1", FakeResponse::text("", 404));
    drive.on("DELETE", "/drive/v3/files/f2", FakeResponse::json({{"error", "boom"}}, 500));
    screen->toggleSelect(1);
    screen->toggleSelect(2);
    deleteNow({1, 2});
    const Json sent = backend.requestsTo(kDelete).back().json();
    EXPECT_EQ(sent["ids"], Json::array({1}));
    EXPECT_EQ(sent["mode"], "drive_only");
    EXPECT_EQ(noticeText(), QStringLiteral("Could not remove from Drive: fire.mp4"));
    const Json& first = screen->list().uploads()[0];
    EXPECT_EQ(first["file_removed"], 1);
    EXPECT_TRUE(first["drive_file_id"].is_null());
    EXPECT_FALSE(screen->list().selectionMode);
    EXPECT_EQ(child<QLabel>(QStringLiteral("newsReportFileRemoved"))->text(), QStringLiteral("File removed from Drive"));

    // Without a token nothing is deleted and the token reply's message shows.
    backend.clearRequests();
    backend.on("GET", kAgencyToken, FakeResponse::json({{"status", false}, {"message", "Drive not linked"}}));
    deleteNow({2});
    EXPECT_TRUE(backend.requestsTo(kDelete).empty());
    EXPECT_EQ(noticeText(), QStringLiteral("Drive not linked"));
}

TEST_F(NewsScreen, OrphanWarningOnlyForHasFileFalseAndOlderRepliesAreDropped)
{
    open(Json::array({{{"id", 1}, {"has_file", false}}, {{"id", 2}, {"has_file", nullptr}}, {{"id", 3}}}), "reporter");
    EXPECT_EQ(screen->findChildren<QLabel*>(QStringLiteral("newsReportOrphan")).size(), 1);

    FakeResponse slow = FakeResponse::json({{"status", true}, {"uploads", Json::array({{{"id", 10}}})}});
    slow.delayMs = 400;
    backend.on("GET", kUploads, slow);
    auto older = screen->load(true);
    ASSERT_TRUE(backend.waitForRequests(backend.requestCount() + 1));
    backend.on("GET", kUploads, FakeResponse::json({{"status", true}, {"uploads", Json::array({{{"id", 20}}})}}));
    run(screen->load(true));
    run(std::move(older));
    ASSERT_EQ(screen->list().uploads().size(), 1u);
    EXPECT_EQ(screen->list().uploads()[0]["id"], 20) << "the older reply ended later and is dropped";
}

// Pictures of the screen in <build>/screenshots, to look at.
TEST_F(NewsScreen, Pictures)
{
    const QString dir = QString::fromStdString((testsupport::buildDir() / "screenshots").string());
    QDir().mkpath(dir);
    const auto save = [&](const char* name) {
        spin(150);
        EXPECT_TRUE(screen->grab().save(dir + QStringLiteral("/news_reports_") + QLatin1String(name) + ".png"));
    };
    Json uploads = agencyUploads();
    uploads.push_back({{"id", 4}, {"user_id", 8}, {"uploader_name", "Mira"}, {"file_name", "storm.mp4"},
                       {"review_comment", "Check the second clip"}, {"file_removed", 1}});
    open(uploads);
    save("agency");
    screen->setReporterFilter(8);
    screen->toggleSelect(2);
    save("selection");
    screen.reset();
    open(Json::array(), "reporter");
    save("empty");
}

} // namespace
