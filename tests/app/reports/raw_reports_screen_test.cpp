// The raw reports list against the fake backend and the fake Drive on 127.0.0.1: its
// texts, tabs per role, the log resend banner and both deletions.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QUrl>

#include <nlohmann/json.hpp>

#include "app/screens/raw_reports/raw_report_list.h"
#include "app/screens/raw_reports_screen.h"
#include "app/services/api_service.h"
#include "app/services/settings_service.h"
#include "app/widgets/notice.h"
#include "app/widgets/report_dialogs.h"
#include "reports_test_fixture.h"
#include "support/fake_drive.h"
#include "support/test_paths.h"

using namespace reportstest;

namespace {

constexpr char kRawList[] = "/v19/index.php/rawreport/list";
constexpr char kRawDelete[] = "/v19/index.php/rawreport/delete";
constexpr char kRawListToken[] = "/v19/index.php/reporter/drive_access_token";

TEST(RawReportListing, QueueLinesKindsAndLabels)
{
    const QDateTime now(QDate(2024, 3, 5), QTime(12, 0));
    using J = nlohmann::ordered_json;
    const std::vector<std::pair<J, const char*>> lines = {
        {{{"eta_hours", 6}, {"approved_at", "2024-03-05 09:45:00"}}, "approx 6h • ~3h 45m left"},
        {{{"eta_hours", 6}, {"approved_at", "2024-03-05T06:40:00"}}, "approx 6h • ~40m left"},
        {{{"queue_pos", 3}, {"queue_total", 7}, {"eta_hours", 24}, {"approved_at", "2024-03-04 06:00:00"}},
         "You are #3 of 7 in the queue  •  approx 24h • ready any time now"},
        {{{"queue_pos", 2}, {"eta_hours", 6}, {"approved_at", "soon"}}, "You are #2 of 0 in the queue  •  approx 6h"},
        {{{"eta_hours", 0}}, "In production"},
        {J::object(), "In production"},
    };
    for (const auto& [report, shown] : lines)
        EXPECT_EQ(RawReportList::queueLine(report, now), QString::fromUtf8(shown)) << report.dump();

    const std::vector<std::pair<J, const char*>> kinds = {
        {{{"files", J::array({{{"name", "project.json"}}})}}, "project"},
        {{{"files", J::array({{{"name", "Project.json"}}})}}, "raw"},
        {{{"files", J::array({{{"name", "project.jq"}}})}}, "project"},
        {{{"kind", "project"}}, "project"},
        {{{"files", "project.json"}}, "raw"},
    };
    for (const auto& [report, kind] : kinds)
        EXPECT_EQ(RawReportList::kindOf(report), QString::fromUtf8(kind)) << report.dump();
    EXPECT_EQ(RawReportList::statusOf({{"status", ""}}), QStringLiteral("pending"));
    EXPECT_EQ(RawReportList::labelOf(QStringLiteral("approved")), QStringLiteral("In queue"));
    EXPECT_EQ(RawReportList::labelOf(QStringLiteral("odd")), QStringLiteral("odd"));
    EXPECT_EQ(RawReportList::bannerText(1, false), QStringLiteral("1 report not sent to your agency yet."));
    EXPECT_EQ(RawReportList::bannerText(2, true), QStringLiteral("2 reports in Drive not synced to the server yet."));
    EXPECT_EQ(RawReportList::fileCountText(1), QStringLiteral("1 file"));
    EXPECT_EQ(RawReportList::fileCountText(0), QStringLiteral("0 files"));
}

class RawList : public ReportsFixture {
protected:
    void SetUp() override
    {
        ReportsFixture::SetUp();
        ASSERT_TRUE(drive.start());
        run(SettingsService::write(QStringLiteral("drive_api_base"), QString::fromStdString(drive.baseUrl())));
        RawReportsScreen::setManualTicksForTesting(true);
        RawReportsScreen::setClockForTesting([] { return QDateTime(QDate(2024, 3, 5), QTime(12, 0)); });
        ReportDialogs::seam().choose = [this](QWidget*, const ReportChoice& c) {
            asked.push_back(c.title);
            return 1;
        };
        ReportDialogs::seam().openUrl = [this](const QUrl& u) {
            opened.push_back(u.toString());
            return true;
        };
    }
    void TearDown() override
    {
        screen.reset();
        ReportDialogs::reset();
        RawReportsScreen::setManualTicksForTesting(false);
        RawReportsScreen::setClockForTesting(nullptr);
        ReportsFixture::TearDown();
    }
    void open(const Json& reports, const std::string& type)
    {
        backend.on("POST", kLogin, FakeResponse::json({{"status", true}, {"token", "tok-1"}, {"user", userWith("", type)}}));
        ASSERT_TRUE(run(auth().login(QStringLiteral("asha@example.com"), QStringLiteral("pw")))["status"].get<bool>());
        backend.on("GET", kRawList, FakeResponse::json({{"status", true}, {"reports", reports}}));
        screen = std::make_unique<RawReportsScreen>();
        screen->resize(900, 700);
        screen->show();
        ASSERT_TRUE(waitUntil([this] { return !screen->isLoading() && !backend.requestsTo(kRawList).empty(); }));
    }
    QString chip(const QString& status) const
    {
        auto* c = screen->findChild<QPushButton*>(QStringLiteral("rawReportsChip_") + status);
        return c ? c->text() : QString();
    }
    QString noticeText() const
    {
        Notice* n = Notice::current(screen.get());
        return n ? n->text() : QString();
    }

    testsupport::FakeDrive drive{"drive-tok-list"};
    std::unique_ptr<RawReportsScreen> screen;
    std::vector<QString> asked;
    std::vector<QString> opened;
};

Json rawReports()
{
    return Json::array({
        {{"id", 1}, {"title", "Flood"}, {"status", ""}, {"file_count", 3}, {"uploader_name", "Ravi"}, {"resubmit_count", 1}},
        {{"id", 2}, {"title", "Fire"}, {"file_count", 1}},
        {{"id", 3}, {"status", "draft"}},
        {{"id", 4}, {"title", "Rally"}, {"status", "published"}, {"published_url", "javascript:alert(1)"}},
        {{"id", 5}, {"title", "Market"}, {"status", "approved"}, {"queue_pos", 3}, {"queue_total", 7}, {"eta_hours", 6},
         {"approved_at", "2024-03-05 09:45:00"}},
    });
}

TEST_F(RawList, ChipsPerRoleAndAFlushWithNothingLeftLoadsTwice)
{
    open(rawReports(), "reporter");
    ASSERT_TRUE(waitUntil([this] { return backend.requestsTo(kRawList).size() >= 2 && !screen->isLoading(); }));
    spin(100);
    EXPECT_EQ(backend.requestsTo(kRawList).size(), 2u) << "the load, then the load after an empty flush";
    EXPECT_EQ(chip("draft"), QStringLiteral("Draft (1)"));
    EXPECT_EQ(chip("pending"), QStringLiteral("Pending (2)"));
    EXPECT_EQ(chip("rejected"), QStringLiteral("Rejected"));
    EXPECT_TRUE(screen->findChild<QLabel*>(QStringLiteral("rawReportResubmitted")));
    screen->setFilter(QStringLiteral("approved"));
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("rawReportQueue"))->text(),
              QStringLiteral("⌛ You are #3 of 7 in the queue  •  approx 6h • ~3h 45m left"));
    screen->setFilter(QStringLiteral("rejected"));
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("rawReportsNone"))->text(), QStringLiteral("No rejected reports"));
    screen->setFilter(QStringLiteral("published"));
    screen->findChild<QPushButton*>(QStringLiteral("rawReportWatch"))->click();
    EXPECT_TRUE(opened.empty()) << "javascript: is not opened";
    EXPECT_EQ(noticeText(), QStringLiteral("Could not open the link"));
    screen.reset();

    open(rawReports(), "agency");
    EXPECT_EQ(chip("draft"), QString()) << "agencies see no drafts";
    screen->setFilter(QStringLiteral("approved"));
    EXPECT_TRUE(screen->findChild<QLabel*>(QStringLiteral("rawReportQueue")));
    EXPECT_TRUE(screen->findChild<QPushButton*>(QStringLiteral("rawReportReview")));
}

TEST_F(RawList, QueuedLogsShowTheBanner)
{
    backend.on("POST", kRawLogPath, FakeResponse::json({{"status", false}}));
    ASSERT_TRUE(run(RawReportSyncService::queue(Json{{"id", 9}, {"files", Json::array()}})));
    open(Json::array(), "reporter");
    ASSERT_TRUE(waitUntil([this] { return screen->pendingLogs() == 1; }));
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("rawReportsBannerText"))->text(),
              QStringLiteral("⟳ 1 report not sent to your agency yet."));
    EXPECT_EQ(chip("approved"), QStringLiteral("In queue"));
    screen->setFilter(QStringLiteral("approved"));
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("rawReportsNone"))->text(), QStringLiteral("No in queue reports"));
}

TEST_F(RawList, ReporterDeleteAsksTheBackendFirstAndNamesWhatStayedInDrive)
{
    drive.addFile("v1", "a.mp4", "", "a");
    drive.addFile("s1", "script.txt", "", "s");
    Json reports = Json::array({{{"id", 7}, {"title", "Flood"}, {"drive_folder_id", ""},
                                 {"files", Json::array({{{"name", "a.mp4"}, {"id", "v1"}}, {{"name", "b.mp4"}, {"id", "v2"}}})},
                                 {"script_drive_id", "s1"}},
                                {{"id", 8}, {"title", "Fire"}, {"drive_folder_id", "f8"}}});
    open(reports, "reporter");
    backend.on("GET", kRawListToken, FakeResponse::json({{"status", true}, {"access_token", "drive-tok-list"}}));
    backend.on("POST", kRawDelete, FakeResponse::json({{"status", false}, {"message", "Under review"}}));
    run(screen->deleteReporter(7));
    EXPECT_EQ(asked.back(), QStringLiteral("Delete report?"));
    EXPECT_EQ(noticeText(), QStringLiteral("Under review"));
    EXPECT_TRUE(drive.deletedIds().empty()) << "a refused delete leaves the files";

    // Without a folder: each file and the script (a file already gone counts as removed).
    backend.on("POST", kRawDelete, FakeResponse::json({{"status", true}}));
    run(screen->deleteReporter(7));
    EXPECT_EQ(drive.deletedIds(), (std::vector<std::string>{"v1", "s1"}));
    EXPECT_EQ(backend.requestsTo(kRawDelete).back().json()["ids"], Json::array({7}));
    EXPECT_EQ(noticeText(), QStringLiteral("Report deleted"));

    // A Drive that refuses: the report is gone on the server and the notice says what stayed.
    drive.setAuthStatus(500);
    run(screen->deleteReporter(8));
    EXPECT_TRUE(Notice::current(screen.get())->isError());
    EXPECT_EQ(noticeText(), QStringLiteral("Report deleted; not removed from Drive: the report folder"));
}

TEST_F(RawList, AgencyDeleteThatFailsShowsTheFriendlyText)
{
    open(rawReports(), "agency");
    FakeResponse late = FakeResponse::json({{"status", true}});
    late.delayMs = 1500;
    backend.on("POST", kRawDelete, late);
    ApiService::instance().setTimeoutsForTesting(300, 300, 300);
    run(screen->confirmDelete(2));
    ApiService::instance().setTimeoutsForTesting(ApiService::kTimeoutMs, ApiService::kLongTimeoutMs, ApiService::kMultipartIdleMs);
    EXPECT_EQ(asked.back(), QStringLiteral("Delete raw report?"));
    EXPECT_TRUE(Notice::current(screen.get())->isError());
    EXPECT_FALSE(noticeText().isEmpty());
    EXPECT_TRUE(drive.deletedIds().empty());
}

TEST_F(RawList, Pictures)
{
    const QString dir = QString::fromStdString((testsupport::buildDir() / "screenshots").string());
    QDir().mkpath(dir);
    backend.on("POST", kRawLogPath, FakeResponse::json({{"status", false}}));
    ASSERT_TRUE(run(RawReportSyncService::queue(Json{{"id", 9}, {"files", Json::array()}})));
    open(rawReports(), "reporter");
    ASSERT_TRUE(waitUntil([this] { return screen->pendingLogs() == 1; }));
    testsupport::spin(150);
    EXPECT_TRUE(screen->grab().save(dir + "/raw_reports_reporter.png"));
    screen->setFilter(QStringLiteral("approved"));
    testsupport::spin(150);
    EXPECT_TRUE(screen->grab().save(dir + "/raw_reports_reporter_queue.png"));
    screen.reset();
    open(rawReports(), "agency");
    testsupport::spin(150);
    EXPECT_TRUE(screen->grab().save(dir + "/raw_reports_agency.png"));
}

} // namespace
