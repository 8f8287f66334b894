// The raw reports list against the fake backend and the fake Drive on 127.0.0.1: its
// texts, tabs per role, the log resend banner and both deletions.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTimeZone>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <future>

#include <nlohmann/json.hpp>

#include "app/screens/raw_reports/raw_report_list.h"
#include "app/screens/raw_report_upload/raw_report_send_run.h"
#include "app/screens/raw_report_upload_screen.h"
#include "app/screens/raw_reports/raw_review_screen.h"
#include "app/screens/raw_reports_screen.h"
#include "app/services/app_error_hooks.h"
#include "app/services/api_service.h"
#include "app/services/settings_service.h"
#include "app/widgets/navigator.h"
#include "app/widgets/notice.h"
#include "app/widgets/recording_settings_dialog.h"
#include "app/widgets/report_dialogs.h"
#include "reports_test_fixture.h"
#include "support/fake_drive.h"
#include "support/reply_hold.h"
#include "support/test_paths.h"

using namespace reportstest;

namespace {

// The list route doubles as a counter: tests read how many requests reached it to tell a reload
// from a redraw.
constexpr char kRawList[] = "/v19/index.php/rawreport/list";
constexpr char kRawDelete[] = "/v19/index.php/rawreport/delete";
constexpr char kRawListToken[] = "/v19/index.php/reporter/drive_access_token";

TEST(RawReportListing, QueueLinesKindsAndLabels)
{
    // Neither this time nor most of the texts below name a zone, so both sides are read as local
    // time and the result does not depend on the machine's zone.
    const QDateTime now(QDate(2024, 3, 5), QTime(12, 0));
    using J = nlohmann::ordered_json;
    // Time left is approval plus hours minus now. 09:45 plus 6 h is 15:45, which is 3h 45m after
    // noon, and 06:40 gives 12:40 and so 40m. Approved at 06:00 the day before plus 24 h has
    // passed, so it is ready. An unreadable date drops the time left, a missing total shows as 0,
    // and without hours or a place the line is "In production".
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
    // A zone in the text is honoured: 09:45 at +02:00 is 07:45 UTC.
    EXPECT_EQ(RawReportList::queueLine(J{{"eta_hours", 6}, {"approved_at", "2024-03-05T09:45:00+02:00"}},
                                       QDateTime(QDate(2024, 3, 5), QTime(12, 0), QTimeZone::utc())),
              QStringLiteral("approx 6h • ~1h 45m left"));

    // A report is a project by its kind field or by a file named project.json or project.jq. The
    // match is case-sensitive here, so Project.json stays raw, and a files value that is not an
    // array is passed over without an error.
    const std::vector<std::pair<J, const char*>> kinds = {
        {{{"files", J::array({{{"name", "project.json"}}})}}, "project"},
        {{{"files", J::array({{{"name", "Project.json"}}})}}, "raw"},
        {{{"files", J::array({{{"name", "project.jq"}}})}}, "project"},
        {{{"kind", "project"}}, "project"},
        {{{"files", "project.json"}}, "raw"},
    };
    for (const auto& [report, kind] : kinds)
        EXPECT_EQ(RawReportList::kindOf(report), QString::fromUtf8(kind)) << report.dump();
    // An empty status is read as pending, so such a report is not lost between the tabs.
    EXPECT_EQ(RawReportList::statusOf({{"status", ""}}), QStringLiteral("pending"));
    EXPECT_EQ(RawReportList::labelOf(QStringLiteral("approved")), QStringLiteral("In queue"));
    // A status without a label of its own is shown as it came.
    EXPECT_EQ(RawReportList::labelOf(QStringLiteral("odd")), QStringLiteral("odd"));
    // The flag changes the wording as well as the number changing singular to plural.
    EXPECT_EQ(RawReportList::bannerText(1, false), QStringLiteral("1 report not sent to your agency yet."));
    EXPECT_EQ(RawReportList::bannerText(2, true), QStringLiteral("2 reports in Drive not synced to the server yet."));
    EXPECT_EQ(RawReportList::fileCountText(1), QStringLiteral("1 file"));
    EXPECT_EQ(RawReportList::fileCountText(0), QStringLiteral("0 files"));
}

// Holds one list screen between the fake backend and the fake Drive. open() signs in and shows the
// list, while signIn() only signs in and adds a Drive token, for tests that build their own page.
// Dialogs, forms and links are answered by hooks that record what was asked.
class RawList : public ReportsFixture {
protected:
    void SetUp() override
    {
        ReportsFixture::SetUp();
        ASSERT_TRUE(drive.start());
        run(SettingsService::write(QStringLiteral("drive_api_base"), QString::fromStdString(drive.baseUrl())));
        // With manual ticks the screen's timer stays out of the way and a test calls tick()
        // itself, so the request counts are exact. The switch is static and is put back in
        // TearDown().
        RawReportsScreen::setManualTicksForTesting(true);
        // Noon is the time the worked numbers of the queue line are based on.
        RawReportsScreen::setClockForTesting([] { return QDateTime(QDate(2024, 3, 5), QTime(12, 0)); });
        // Each question gets the second button, which is the confirming one in the delete
        // questions.
        ReportDialogs::seam().choose = [this](QWidget*, const ReportChoice& c) {
            asked.push_back(c.title);
            return 1;
        };
        // Links are recorded and reported as opened, so no browser starts.
        ReportDialogs::seam().openUrl = [this](const QUrl& u) {
            opened.push_back(u.toString());
            return true;
        };
        // formAnswer is read when the form is shown, so a test can change it between two calls.
        ReportDialogs::seam().form = [this](QWidget*, const ReportForm& f) {
            forms.push_back(f);
            return formAnswer;
        };
    }
    void signIn(const std::string& type)
    {
        backend.on("POST", kLogin, FakeResponse::json({{"status", true}, {"token", "tok-1"}, {"user", userWith("", type)}}));
        ASSERT_TRUE(run(auth().login(QStringLiteral("asha@example.com"), QStringLiteral("pw")))["status"].get<bool>());
        // The agency has its own token route, and other types use the reporter's.
        backend.on("GET", type == "agency" ? "/v19/index.php/agency/drive_access_token" : kRawListToken,
                   FakeResponse::json({{"status", true}, {"access_token", "drive-tok-list"}}));
    }
    void TearDown() override
    {
        // The screen goes first, while the hooks, the clock and the fakes it may still call are in
        // place.
        screen.reset();
        ReportDialogs::reset();
        RawReportsScreen::setManualTicksForTesting(false);
        RawReportsScreen::setClockForTesting(nullptr);
        ReportsFixture::TearDown();
    }
    // Leaves the test with a shown list whose first load is over. It sets no Drive token reply, so
    // a test that deletes from Drive has to add one.
    void open(const Json& reports, const std::string& type)
    {
        backend.on("POST", kLogin, FakeResponse::json({{"status", true}, {"token", "tok-1"}, {"user", userWith("", type)}}));
        ASSERT_TRUE(run(auth().login(QStringLiteral("asha@example.com"), QStringLiteral("pw")))["status"].get<bool>());
        backend.on("GET", kRawList, FakeResponse::json({{"status", true}, {"reports", reports}}));
        screen = std::make_unique<RawReportsScreen>();
        screen->resize(900, 700);
        screen->show();
        // Both conditions are needed: before the first request goes out the screen may not be
        // loading either, so the request itself has to be seen too.
        ASSERT_TRUE(waitUntil([this] { return !screen->isLoading() && !backend.requestsTo(kRawList).empty(); }));
    }
    // Gives an empty string when there is no such chip, which lets a test check that a role does
    // not have it.
    QString chip(const QString& status) const
    {
        auto* c = screen->findChild<QPushButton*>(QStringLiteral("rawReportsChip_") + status);
        return c ? c->text() : QString();
    }
    // An empty string stands for no notice on the screen.
    QString noticeText() const
    {
        Notice* n = Notice::current(screen.get());
        return n ? n->text() : QString();
    }

    testsupport::FakeDrive drive{"drive-tok-list"};
    SecretLogWatch tokenWatch{"drive-tok-list"};
    std::unique_ptr<RawReportsScreen> screen;
    std::vector<QString> asked;
    std::vector<QString> opened;
    std::vector<ReportForm> forms;
    // Starts without a value. Tests that go through a form set it before each call.
    std::optional<QStringList> formAnswer;
};

// Chosen for the edges: id 1 has an empty status and id 2 none, and both count as pending. Id 4
// carries a link that must not be opened, and id 5 has a complete place in the queue, with 3h 45m
// left at noon.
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
    // open() returns after the first load, so the second one has to be waited for.
    ASSERT_TRUE(waitUntil([this] { return backend.requestsTo(kRawList).size() >= 2 && !screen->isLoading(); }));
    // Gives an unwanted third load the time to show up before the count is taken.
    spin(100);
    EXPECT_EQ(backend.requestsTo(kRawList).size(), 2u) << "the load, then the load after an empty flush";
    EXPECT_EQ(chip("draft"), QStringLiteral("Draft (1)"));
    // Ids 1 and 2, the empty and the missing status.
    EXPECT_EQ(chip("pending"), QStringLiteral("Pending (2)"));
    // A count of zero is left out of the chip instead of being shown as (0).
    EXPECT_EQ(chip("rejected"), QStringLiteral("Rejected"));
    EXPECT_TRUE(screen->findChild<QLabel*>(QStringLiteral("rawReportResubmitted")));
    screen->setFilter(QStringLiteral("approved"));
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("rawReportQueue"))->text(),
              QStringLiteral("⌛ You are #3 of 7 in the queue  •  approx 6h • ~3h 45m left"));
    screen->setFilter(QStringLiteral("rejected"));
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("rawReportsNone"))->text(), QStringLiteral("No rejected reports"));
    screen->setFilter(QStringLiteral("published"));
    // The button is there for a published report whatever its link. The link is checked on the
    // press, which ends in a notice.
    screen->findChild<QPushButton*>(QStringLiteral("rawReportWatch"))->click();
    EXPECT_TRUE(opened.empty()) << "javascript: is not opened";
    EXPECT_EQ(noticeText(), QStringLiteral("Could not open the link"));
    // The reporter's screen is gone before the role changes.
    screen.reset();

    open(rawReports(), "agency");
    EXPECT_EQ(chip("draft"), QString()) << "agencies see no drafts";
    screen->setFilter(QStringLiteral("approved"));
    // An agency sees the same queue line as the reporter, plus the review button.
    EXPECT_TRUE(screen->findChild<QLabel*>(QStringLiteral("rawReportQueue")));
    EXPECT_TRUE(screen->findChild<QPushButton*>(QStringLiteral("rawReportReview")));
}

TEST_F(RawList, OddTicksRedrawTheTimeLeftEvenTicksReloadSilently)
{
    QDateTime now(QDate(2024, 3, 5), QTime(12, 0));
    // The clock reads the local variable on each call, so the test moves time on just by changing
    // it.
    RawReportsScreen::setClockForTesting([&now] { return now; });
    open(rawReports(), "reporter");
    ASSERT_TRUE(waitUntil([this] { return backend.requestsTo(kRawList).size() >= 2 && !screen->isLoading(); }));
    spin(100);
    // Taken after both opening loads, so the comparisons below count just what the ticks cause.
    const size_t loads = backend.requestsTo(kRawList).size();
    screen->setFilter(QStringLiteral("approved"));
    // The label is looked up on each call, because a redraw may replace it.
    const auto queueLine = [this] { return screen->findChild<QLabel*>(QStringLiteral("rawReportQueue"))->text(); };
    EXPECT_TRUE(queueLine().endsWith(QStringLiteral("~3h 45m left")));
    // Half an hour takes 3h 45m down to 3h 15m.
    now = now.addSecs(30 * 60);
    screen->tick();
    EXPECT_TRUE(queueLine().endsWith(QStringLiteral("~3h 15m left"))) << queueLine().toStdString();
    EXPECT_EQ(backend.requestsTo(kRawList).size(), loads) << "an odd tick only redraws";
    // The second tick is an even one and adds exactly one request.
    screen->tick();
    ASSERT_TRUE(waitUntil([&] { return backend.requestsTo(kRawList).size() == loads + 1; }));
    spin(50);
    EXPECT_FALSE(screen->isLoading()) << "a silent load shows no spinner";
    // The reload brings the same report back, so the line is unchanged, and the chosen filter
    // still holds.
    EXPECT_TRUE(queueLine().endsWith(QStringLiteral("~3h 15m left")));
}

TEST_F(RawList, AReportersDraftOpensTheSenderInEditMode)
{
    // The sign-in is done here and not by open(), because the page has to sit in a Navigator for
    // the next one to be pushed on top of it.
    backend.on("POST", kLogin, FakeResponse::json({{"status", true}, {"token", "tok-1"}, {"user", userWith("", "reporter")}}));
    ASSERT_TRUE(run(auth().login(QStringLiteral("asha@example.com"), QStringLiteral("pw")))["status"].get<bool>());
    backend.on("GET", kRawList, FakeResponse::json({{"status", true}, {"reports", rawReports()}}));
    Navigator nav;
    nav.resize(900, 700);
    auto* page = new RawReportsScreen;
    nav.push(page);
    nav.show();
    // An idle page with no reports could also be one that has not started loading, so the reports
    // themselves are waited for.
    ASSERT_TRUE(waitUntil([page] { return !page->isLoading() && !page->list().reports().empty(); }));
    page->setFilter(QStringLiteral("draft"));
    // Id 3 is the draft in rawReports(). A card is opened by report id, not by its place in the
    // list.
    page->openCard(3);
    auto* sender = qobject_cast<RawReportUploadScreen*>(nav.currentPage());
    ASSERT_TRUE(sender);
    EXPECT_EQ(sender->findChild<QLabel*>(QStringLiteral("rawUploadHeading"))->text(), QStringLiteral("Edit Raw Report"));
    // The sender works on the existing report, so a later send would not create another.
    EXPECT_EQ(sender->run().reportId(), 3);
}

TEST_F(RawList, QueuedLogsShowTheBanner)
{
    // The refusal has to be set before the screen opens. Opening tries to send the queue, and an
    // accepted log would leave no banner to check.
    backend.on("POST", kRawLogPath, FakeResponse::json({{"status", false}}));
    ASSERT_TRUE(run(RawReportSyncService::queue(Json{{"id", 9}, {"files", Json::array()}})));
    open(Json::array(), "reporter");
    ASSERT_TRUE(waitUntil([this] { return screen->pendingLogs() == 1; }));
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("rawReportsBannerText"))->text(),
              QStringLiteral("⟳ 1 report not sent to your agency yet."));
    // The list is empty, so the chip shows the bare label.
    EXPECT_EQ(chip("approved"), QStringLiteral("In queue"));
    screen->setFilter(QStringLiteral("approved"));
    // The sentence is built from the label in lower case, so "approved" reads "in queue" here as
    // well.
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("rawReportsNone"))->text(), QStringLiteral("No in queue reports"));
}

TEST_F(RawList, ReporterDeleteAsksTheBackendFirstAndNamesWhatStayedInDrive)
{
    // Just v1 and s1 exist on the fake Drive. The report also names v2, which stands for a file
    // already gone. Its empty folder id makes the deletion go file by file.
    drive.addFile("v1", "a.mp4", "", "a");
    drive.addFile("s1", "script.txt", "", "s");
    Json reports = Json::array({{{"id", 7}, {"title", "Flood"}, {"drive_folder_id", ""},
                                 {"files", Json::array({{{"name", "a.mp4"}, {"id", "v1"}}, {{"name", "b.mp4"}, {"id", "v2"}}})},
                                 {"script_drive_id", "s1"}},
                                {{"id", 8}, {"title", "Fire"}, {"drive_folder_id", "f8"}}});
    open(reports, "reporter");
    // open() sets no token reply, and the Drive part of the deletion needs one.
    backend.on("GET", kRawListToken, FakeResponse::json({{"status", true}, {"access_token", "drive-tok-list"}}));
    backend.on("POST", kRawDelete, FakeResponse::json({{"status", false}, {"message", "Under review"}}));
    // The backend is asked before Drive. In the other order a report under review would stay
    // listed with its files destroyed.
    run(screen->deleteReporter(7));
    EXPECT_EQ(asked.back(), QStringLiteral("Delete report?"));
    EXPECT_EQ(noticeText(), QStringLiteral("Under review"));
    EXPECT_TRUE(drive.deletedIds().empty()) << "a refused delete leaves the files";

    // Without a folder: each file and the script (a file already gone counts as removed).
    backend.on("POST", kRawDelete, FakeResponse::json({{"status", true}}));
    // The refusal left the report in the list, so the same id can be deleted again.
    run(screen->deleteReporter(7));
    // v2 is missing from this list, since there was nothing to delete, and the notice still
    // reports plain success.
    EXPECT_EQ(drive.deletedIds(), (std::vector<std::string>{"v1", "s1"}));
    EXPECT_EQ(backend.requestsTo(kRawDelete).back().json()["ids"], Json::array({7}));
    EXPECT_EQ(noticeText(), QStringLiteral("Report deleted"));

    // A Drive that refuses: the report is gone on the server and the notice says what stayed.
    drive.setAuthStatus(500);
    // Report 8 has a folder, so one folder is to be deleted and no single files. The backend's
    // part succeeds, and the 500 from Drive comes too late to undo it.
    run(screen->deleteReporter(8));
    // Shown as an error although the report is gone, because the user still has something to clear
    // out by hand.
    EXPECT_TRUE(Notice::current(screen.get())->isError());
    EXPECT_EQ(noticeText(), QStringLiteral("Report deleted; not removed from Drive: the report folder"));
}

TEST_F(RawList, AgencyDeleteThatFailsShowsTheFriendlyText)
{
    open(rawReports(), "agency");
    // The answer is held past the time-out, and let go once the screen gave up on it.
    auto hold = std::make_shared<testsupport::ReplyHold>();
    // The handler shares ownership of the hold, so it stays valid for a request still waiting on
    // the server's thread.
    backend.onHandler("POST", kRawDelete, testsupport::ReplyHold::held(hold, FakeResponse::json({{"status", true}})));
    // Shortened after open(), so the sign-in and the list load still ran under the normal limits.
    ApiService::instance().setTimeoutsForTesting(300, 300, 300);
    // Returns once the call has timed out, with the reply still held.
    run(screen->confirmDelete(2));
    hold->release();
    // ApiService is one shared instance, so limits left at 300 ms would carry over into the tests
    // that follow.
    ApiService::instance().setTimeoutsForTesting(ApiService::kTimeoutMs, ApiService::kLongTimeoutMs, ApiService::kMultipartIdleMs);
    EXPECT_EQ(asked.back(), QStringLiteral("Delete raw report?"));
    EXPECT_TRUE(Notice::current(screen.get())->isError());
    EXPECT_FALSE(noticeText().isEmpty());
    // Without a yes from the backend no file is touched.
    EXPECT_TRUE(drive.deletedIds().empty());
}

constexpr char kRawReview[] = "/v19/index.php/rawreport/review";

TEST_F(RawList, ReviewScreenByRoleAndStatus)
{
    signIn("reporter");
    // The upper-case name is deliberate: the review page takes it for a project, where the list's
    // own test for the kind would not. There is no status key, which is a case of its own below.
    Json report = {{"id", 2}, {"title", "Fire"}, {"files", Json::array({{{"name", "PROJECT.JSON"}, {"id", "j1"}}})}};
    {
        // The inner scope destroys the reporter's page before the agency signs in.
        RawReviewScreen page(report);
        ASSERT_TRUE(waitUntil([&] { return !page.isLoading(); }));
        EXPECT_EQ(page.findChild<QLabel*>(QStringLiteral("rawReviewHeading"))->text(), QStringLiteral("Report details"));
        // A reporter can read the report but gets no decision buttons and no way to open the
        // project.
        EXPECT_FALSE(page.findChild<QWidget*>(QStringLiteral("rawReviewActions")));
        EXPECT_FALSE(page.findChild<QWidget*>(QStringLiteral("rawReviewOpenProject")));
    }
    signIn("agency");
    struct Case {
        // No value means the key is left out, which is not the same as an empty string.
        std::optional<const char*> status;
        std::vector<const char*> buttons;
    };
    // A missing status is treated as pending and offers Approve and Reject. An empty one is not:
    // it gets just the link button, as a published report does, although the list counts it as
    // pending. A rejected report can still be approved, and an approved one still rejected.
    for (const Case& c : {Case{"", {"rawReviewEditLink"}}, Case{std::nullopt, {"rawReviewApprove", "rawReviewReject"}},
                          Case{"pending", {"rawReviewApprove", "rawReviewReject"}}, Case{"rejected", {"rawReviewApprove"}},
                          Case{"approved", {"rawReviewPublish", "rawReviewReject"}}, Case{"published", {"rawReviewEditLink"}}}) {
        // A fresh copy for each case, so a status set in one pass does not reach the next.
        Json r = report;
        if (c.status)
            r["status"] = *c.status;
        RawReviewScreen page(r);
        ASSERT_TRUE(waitUntil([&] { return !page.isLoading(); }));
        std::vector<QString> shown;
        for (auto* b : page.findChild<QWidget*>(QStringLiteral("rawReviewActions"))->findChildren<QPushButton*>())
            shown.push_back(b->objectName());
        std::vector<QString> expected;
        for (const char* b : c.buttons)
            expected.push_back(QString::fromUtf8(b));
        // The vectors are compared in order, so a button in the wrong place fails as well as a
        // missing one.
        EXPECT_EQ(shown, expected) << (c.status ? *c.status : "(missing)");
        EXPECT_TRUE(page.findChild<QWidget*>(QStringLiteral("rawReviewOpenProject"))) << "the project test ignores case here";
    }
}

TEST_F(RawList, ReviewHoursAndTheListsRecord)
{
    signIn("agency");
    backend.on("GET", kRawList, FakeResponse::json({{"status", true}, {"reports", rawReports()}}));
    backend.on("POST", kRawReview, FakeResponse::json({{"status", true}}));
    Navigator nav;
    nav.resize(900, 700);
    auto* list = new RawReportsScreen;
    nav.push(list);
    nav.show();
    ASSERT_TRUE(waitUntil([list] { return !list->isLoading() && !list->list().reports().empty(); }));
    // Started without waiting, because the test has to go on working with the review page it
    // pushes.
    AppErrorHooks::runGuarded(list->openReview(2));
    auto* page = qobject_cast<RawReviewScreen*>(nav.currentPage());
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitUntil([page] { return !page->isLoading(); }));
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("rawReviewHeading"))->text(), QStringLiteral("Review raw report"));
    // Taken before the first approval, to show at the end that the list was never loaded again.
    const size_t loads = backend.requestsTo(kRawList).size();
    // The real dialog: its 6 h chip answers 6 at once.
    {
        // reset() is the way to get the real form back, but it clears the other hooks too. So the
        // hooks are copied, the real form is taken after the reset, and the copy is put back with
        // that one form in it.
        const ReportDialogs answers = ReportDialogs::seam();
        ReportDialogs::reset();
        const auto realForm = ReportDialogs::seam().form;
        ReportDialogs::seam() = answers;
        ReportDialogs::seam().form = realForm;
    }
    // The real dialog is modal and holds up approve() until it is answered, so the press has to
    // come from a timer running inside the dialog's event loop.
    QTimer presser;
    QObject::connect(&presser, &QTimer::timeout, [&presser] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            for (auto* chip : dialog->findChildren<QPushButton*>(QStringLiteral("reportChip")))
                if (chip->text() == QLatin1String("6h")) {
                    // Stopped before the click, so a further tick cannot press a chip in some
                    // later dialog.
                    presser.stop();
                    chip->click();
                }
    });
    // Started before approve(). It keeps looking every 20 ms until the dialog is up.
    presser.start(20);
    run(page->approve());
    ASSERT_FALSE(backend.requestsTo(kRawReview).empty());
    EXPECT_EQ(backend.requestsTo(kRawReview).back().json()["eta_hours"], 6);
    // Back to recorded answers, since the real form would now wait for a press that never comes.
    ReportDialogs::seam().form = [this](QWidget*, const ReportForm& f) {
        forms.push_back(f);
        return formAnswer;
    };
    // An empty answer, a negative number and a word all become 0, which means no estimate. Just
    // the last entry is sent as typed.
    const std::vector<std::pair<QString, int>> hours = {{QString(), 0}, {QStringLiteral("-3"), 0}, {QStringLiteral("x"), 0}, {QStringLiteral("6"), 6}};
    for (const auto& [typed, sent] : hours) {
        formAnswer = QStringList{typed};
        // The page accepts an approval on a report it has already approved, so the loop can stay
        // on one page.
        run(page->approve());
        EXPECT_EQ(backend.requestsTo(kRawReview).back().json()["eta_hours"], sent) << typed.toStdString();
    }
    EXPECT_EQ(forms.back().chips, (QStringList{"2h", "6h", "12h", "24h"}));
    EXPECT_EQ(backend.requestsTo(kRawReview).back().json()["action"], "approve");
    // The last approval in the loop sent 6, so the list's own record of report 2 should now hold
    // that number.
    const Json* record = nullptr;
    for (const Json& r : list->list().reports())
        if (r["id"] == 2)
            record = &r;
    ASSERT_TRUE(record);
    EXPECT_EQ((*record)["status"], "approved");
    EXPECT_EQ((*record)["eta_hours"], 6);
    EXPECT_EQ(backend.requestsTo(kRawList).size(), loads) << "written in place, no reload";

    // Published link: sent as typed; the clipboard fills an empty field.
    QGuiApplication::clipboard()->setText(QStringLiteral(" https://video.example/v/1 "));
    formAnswer = QStringList{QStringLiteral(" https://video.example/v/1 ")};
    run(page->publish());
    // The form was recorded as it was shown, so this is the text offered from the clipboard, not
    // the answer given.
    EXPECT_EQ(forms.back().fields[0].text, QStringLiteral("https://video.example/v/1"));
    EXPECT_EQ(backend.requestsTo(kRawReview).back().json()["published_url"], "https://video.example/v/1");
    EXPECT_EQ(page->status(), QStringLiteral("published"));

    // While the call runs a veil covers the screen; the refusal keeps the status.
    std::promise<void> answer;
    // Shared, because the handler is stored as a copyable function and a plain future cannot be
    // copied.
    std::shared_future<void> answered = answer.get_future().share();
    backend.onHandler("POST", kRawReview, [answered](const testsupport::RecordedRequest&) {
        // The limit keeps the server's thread from hanging for good if the test stops before it
        // lets the answer go.
        answered.wait_for(std::chrono::seconds(30));
        return FakeResponse::json({{"status", false}, {"message", "Locked"}});
    });
    formAnswer = QStringList{QStringLiteral("blurry")};
    // Kept as a running task, so the busy state can be looked at before the answer arrives.
    auto rejecting = page->reject();
    ASSERT_TRUE(waitUntil([page] { return page->findChild<QWidget*>(QStringLiteral("rawReviewBusy")) != nullptr; }));
    EXPECT_TRUE(page->isBusy());
    // Lets the refusal out only after the veil has been seen.
    answer.set_value();
    run(std::move(rejecting));
    EXPECT_FALSE(page->isBusy());
    // Waited for, because the widget may be destroyed a little after the busy flag drops.
    EXPECT_TRUE(waitUntil([page] { return page->findChild<QWidget*>(QStringLiteral("rawReviewBusy")) == nullptr; }));
    // The status changes on an accepted answer only, so the earlier publish still stands.
    EXPECT_EQ(page->status(), QStringLiteral("published"));
    EXPECT_EQ(Notice::current(page)->text(), QStringLiteral("Locked"));
    nav.remove(page);
}

TEST_F(RawList, ReviewPicturesCarryTheBearerHeaderAndTheScriptShows)
{
    signIn("agency");
    // A real picture encoded in memory, because the page has to decode what Drive returns.
    QImage png(16, 12, QImage::Format_RGB32);
    png.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    png.save(&buffer, "PNG");
    drive.addFile("p1", "a.png", "", bytes.toStdString());
    // Only blanks and a line break, which the page shows as "(empty)" so that it does not look
    // like a script still loading.
    drive.addFile("s1", "script.txt", "", "   \n");
    Json report = {{"id", 2}, {"status", "pending"}, {"script_drive_id", "s1"},
                   {"files", Json::array({{{"name", "a.png"}, {"id", "p1"}, {"mime", "image/png"}}})}};
    RawReviewScreen page(report);
    page.resize(800, 600);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return page.findChild<QLabel*>(QStringLiteral("rawReviewScript")); }));
    EXPECT_EQ(page.findChild<QLabel*>(QStringLiteral("rawReviewScript"))->text(), QStringLiteral("(empty)"));
    std::unique_ptr<QDialog> dialog(page.buildPictureDialog(QStringLiteral("a.png"), QStringLiteral("p1")));
    dialog->show();
    auto* image = dialog->findChild<QLabel*>(QStringLiteral("rawReviewPictureImage"));
    // The pixmap stays null until the download has been decoded.
    ASSERT_TRUE(waitUntil([&] { return !image->pixmap().isNull(); }));
    // The token goes in the header of the picture request, and it is the one signIn() handed out.
    EXPECT_EQ(drive.server().requestsTo("/drive/v3/files/p1").back().header("authorization"), "Bearer drive-tok-list");
    const QString dir = QString::fromStdString((testsupport::buildDir() / "screenshots").string());
    testsupport::spin(150);
    EXPECT_TRUE(page.grab().save(dir + "/raw_review.png"));
    EXPECT_TRUE(dialog->grab().save(dir + "/raw_review_picture.png"));
    dialog.reset();

    // A HEIC, which the toolkit's readers may not take, decodes through the private temporary file.
    const QString pngPath = AppDirs::files() + "/green.png", heicPath = AppDirs::files() + "/green.heic";
    // One flat colour in a 4:3 shape, so the decoded picture can be recognised by its proportions
    // and one pixel.
    QImage green(64, 48, QImage::Format_RGB32);
    green.fill(QColor(0, 160, 0));
    ASSERT_TRUE(green.save(pngPath));
    QProcess encoder;
    // Needs the heif-enc program on the machine. Without it the assertion below ends the test.
    encoder.start(QStringLiteral("heif-enc"), {QStringLiteral("-o"), heicPath, pngPath});
    ASSERT_TRUE(encoder.waitForFinished(60000) && encoder.exitCode() == 0);
    // The upper-case extension is part of the check, as a HEIC has to be recognised in either
    // case.
    drive.addFile("h1", "b.HEIC", "", readFile(heicPath).toStdString());
    dialog.reset(page.buildPictureDialog(QStringLiteral("b.HEIC"), QStringLiteral("h1")));
    dialog->show();
    image = dialog->findChild<QLabel*>(QStringLiteral("rawReviewPictureImage"));
    ASSERT_TRUE(waitUntil([&] { return !image->pixmap().isNull(); }));
    EXPECT_EQ(drive.server().requestsTo("/drive/v3/files/h1").back().header("authorization"), "Bearer drive-tok-list");
    const QImage shown = image->pixmap().toImage();
    // The picture may be scaled to fit, so the ratio is compared and not the size: 64 to 48 is
    // 1.33, give or take 0.05.
    EXPECT_NEAR(double(shown.width()) / shown.height(), 64.0 / 48.0, 0.05);
    // The codec is lossy, so the middle pixel only has to be near the original green of 160 with
    // little red.
    const QColor middle = shown.pixelColor(shown.width() / 2, shown.height() / 2);
    EXPECT_GT(middle.green(), 120);
    EXPECT_LT(middle.red(), 60);
    EXPECT_TRUE(QDir(AppDirs::cacheSubDirSync(QStringLiteral("tmp"))).entryList(QDir::Files).isEmpty())
        << "the temporary copy is gone once decoded";
    dialog.reset();

    // Comes last, as it makes the fake refuse from here on. The dialog has to replace its waiting
    // state with a text instead of staying blank.
    drive.setAuthStatus(401);
    dialog.reset(page.buildPictureDialog(QStringLiteral("a.png"), QStringLiteral("p1")));
    image = dialog->findChild<QLabel*>(QStringLiteral("rawReviewPictureImage"));
    ASSERT_TRUE(waitUntil([&] { return image->text() == QLatin1String("Could not load image"); }));
}

TEST_F(RawList, CancellingTheProjectDownloadOpensNoEditor)
{
    signIn("agency");
    // The stored folder is gone: it is asked for again as a first choice.
    const QString folder = AppDirs::files() + QStringLiteral("/agency_downloads");
    // Created because this is the folder the user is made to choose, while the stored one below is
    // never created.
    QDir().mkpath(folder);
    run(SettingsService::setAgencyDownloadFolder(AppDirs::files() + QStringLiteral("/gone")));
    // Answers the folder picker. The title of the question before it is recorded by the choose
    // hook.
    ReportDialogs::seam().pickFolder = [folder](QWidget*, const QString&) { return folder; };
    drive.addFile("doc1", "project.json", "", "{}");
    drive.addFile("m1", "a.mp4", "", "aaaa");
    drive.addFile("m3", "c.mp4", "", "cccc");
    // b.mp4 is held on the server until Cancel was pressed; c.mp4 is never asked for.
    std::promise<void> pressed;
    // Shared so that the handler on the server's thread can hold its own copy and wait on it.
    std::shared_future<void> wasPressed = pressed.get_future().share();
    // Atomic, because the server's thread sets it and the test's thread polls it.
    std::atomic<bool> held{false};
    // m2 is not added as a file: this handler serves it, and it can hold the answer back until the
    // test is ready.
    drive.server().onHandler("GET", "/drive/v3/files/m2", [&held, wasPressed](const testsupport::RecordedRequest&) {
        held = true;
        wasPressed.wait_for(std::chrono::seconds(30));
        return FakeResponse::bytes("bbbb");
    });
    // The sizes match the stored contents, 2 bytes for the document and 4 for each video.
    Json report = {{"id", 31}, {"title", "Flood project"}, {"status", "pending"},
                   {"files", Json::array({{{"name", "project.json"}, {"id", "doc1"}, {"size", 2}},
                                          {{"name", "a.mp4"}, {"id", "m1"}, {"size", 4}},
                                          {{"name", "b.mp4"}, {"id", "m2"}, {"size", 4}},
                                          {{"name", "c.mp4"}, {"id", "m3"}, {"size", 4}}})}};
    Navigator nav;
    nav.resize(800, 600);
    auto* page = new RawReviewScreen(report);
    nav.push(page);
    nav.show();
    ASSERT_TRUE(waitUntil([page] { return !page->isLoading(); }));
    ASSERT_TRUE(page->findChild<QPushButton*>(QStringLiteral("rawReviewOpenProject")));
    const QString dir = QString::fromStdString((testsupport::buildDir() / "screenshots").string());
    QDir().mkpath(dir);
    testsupport::spin(150);
    EXPECT_TRUE(nav.grab().save(dir + "/raw_review_project.png"));

    // Left running, so that Cancel can be pressed in the middle of the download.
    auto opening = page->openProject(false);
    // Once m2 has been asked for, the document and a.mp4 are done, so the progress line is
    // settled.
    ASSERT_TRUE(waitUntil([&held] { return held.load(); }, 15000));
    EXPECT_EQ(asked.back(), QStringLiteral("Select your download folder"));
    // The chosen folder is stored, so it replaces the one that was gone.
    EXPECT_EQ(run(SettingsService::getAgencyDownloadFolder()), folder);
    auto* progress = page->findChild<QDialog*>(QStringLiteral("rawReviewProgress"));
    ASSERT_TRUE(progress);
    // The document counts as the first file and a.mp4 as the second, so b.mp4 is 3 of 4. The
    // extension is left out.
    EXPECT_EQ(progress->findChild<QLabel*>(QStringLiteral("rawReviewProgressLine"))->text(), QStringLiteral("Downloading b (3 of 4)"));
    testsupport::spin(150);
    EXPECT_TRUE(progress->grab().save(dir + "/raw_review_progress.png"));
    // Pressed before the held answer is let go. The other way round, c.mp4 could be requested
    // before the cancel was noticed.
    progress->findChild<QPushButton*>(QStringLiteral("rawReviewProgressCancel"))->click();
    pressed.set_value();
    run(std::move(opening));
    EXPECT_EQ(Notice::current(page)->text(), QStringLiteral("Cancelled."));
    // Stopping on request is not a failure, so the notice is a plain one.
    EXPECT_FALSE(Notice::current(page)->isError());
    EXPECT_EQ(nav.currentPage(), page) << "no editor opened";
    EXPECT_TRUE(drive.server().requestsTo("/drive/v3/files/m3").empty());
    // The dialog may be destroyed a little after the task has ended, so its going is waited for.
    ASSERT_TRUE(waitUntil([page] { return !page->findChild<QDialog*>(QStringLiteral("rawReviewProgress")); }));
    nav.remove(page);
}

TEST_F(RawList, Pictures)
{
    const QString dir = QString::fromStdString((testsupport::buildDir() / "screenshots").string());
    QDir().mkpath(dir);
    // Refusing the log keeps it queued, so the banner is in the reporter's picture.
    backend.on("POST", kRawLogPath, FakeResponse::json({{"status", false}}));
    ASSERT_TRUE(run(RawReportSyncService::queue(Json{{"id", 9}, {"files", Json::array()}})));
    open(rawReports(), "reporter");
    ASSERT_TRUE(waitUntil([this] { return screen->pendingLogs() == 1; }));
    testsupport::spin(150);
    EXPECT_TRUE(screen->grab().save(dir + "/raw_reports_reporter.png"));
    screen->setFilter(QStringLiteral("approved"));
    testsupport::spin(150);
    EXPECT_TRUE(screen->grab().save(dir + "/raw_reports_reporter_queue.png"));
    // Closes the reporter's list before the agency signs in and a new one is opened.
    screen.reset();
    open(rawReports(), "agency");
    testsupport::spin(150);
    EXPECT_TRUE(screen->grab().save(dir + "/raw_reports_agency.png"));
}

} // namespace

namespace {

TEST_F(RawList, RecordingSettingsDialogChipsAndChangeDetection)
{
    // Nothing stored: 30 fps and 8 Mbps.
    bool changed = true;
    // The parent of each dialog, which is how find() gets hold of a dialog that the coroutine
    // creates.
    QWidget host;
    // The inner lambda is a coroutine, so it takes what it needs as parameters, which are copied
    // into its frame. Captures would belong to the temporary lambda object, which is gone by the
    // time the coroutine resumes.
    auto showing = [&] {
        return [](QWidget* context, bool* out) -> QCoro::Task<void> {
            auto s = showRecordingSettingsDialog(context);
            *out = co_await s;
        }(&host, &changed);
    };
    // Only a visible dialog counts, since one that was closed may still be a child of the host for
    // a while.
    auto find = [&host] {
        for (auto* d : host.findChildren<RecordingSettingsDialog*>())
            if (d->isVisible())
                return d;
        // The cast gives both return statements the same type, which a lambda without a stated
        // return type needs.
        return static_cast<RecordingSettingsDialog*>(nullptr);
    };
    auto task = showing();
    ASSERT_TRUE(waitUntil([&] { return find() != nullptr; }));
    RecordingSettingsDialog* dialog = find();
    EXPECT_EQ(dialog->fps(), 30);
    EXPECT_EQ(dialog->bitrateMbps(), 8);
    QStringList selected;
    for (auto* chip : dialog->findChildren<QPushButton*>(QStringLiteral("recordingChipSelected")))
        selected << chip->text();
    // Also pins the order: the frame rate chips come before the bitrate chips.
    EXPECT_EQ(selected, (QStringList{"✓ 30 fps · Best", "✓ 8 Mbps"}));
    dialog->choose(60, 8);
    dialog->choose(30, 8);
    // Raises the signal that saving sends, so the test does not depend on finding the button.
    emit dialog->saveRequested();
    run(std::move(task));
    // The variable began as true, so the dialog's answer must have set it to false.
    EXPECT_FALSE(changed) << "60 then 30 again is no change";

    // A stored 10 Mbps selects no bitrate chip and is written back unchanged.
    run(SettingsService::setRecordingBitrateMbps(10));
    task = showing();
    ASSERT_TRUE(waitUntil([&] { return find() != nullptr; }));
    dialog = find();
    // The one selected chip is the frame rate's.
    EXPECT_EQ(dialog->findChildren<QPushButton*>(QStringLiteral("recordingChipSelected")).size(), 1);
    const QString dir = QString::fromStdString((testsupport::buildDir() / "screenshots").string());
    testsupport::spin(150);
    EXPECT_TRUE(dialog->grab().save(dir + "/recording_settings.png"));
    emit dialog->saveRequested();
    run(std::move(task));
    EXPECT_FALSE(changed);
    EXPECT_EQ(run(SettingsService::getRecordingBitrateMbps()), 10);

    task = showing();
    ASSERT_TRUE(waitUntil([&] { return find() != nullptr; }));
    // Both values differ from the stored 30 and 10, so this save has to report a change. The
    // variable was false before it.
    find()->choose(24, 16);
    emit find()->saveRequested();
    run(std::move(task));
    EXPECT_TRUE(changed);
    EXPECT_EQ(run(SettingsService::getRecordingFps()), 24);
}

} // namespace
