// The news reports screen against the fake backend and a fake Drive on 127.0.0.1:
// what it lists and counts, its filter and selection, and what a deletion removes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "app/config/app_theme.h"
#include "app/screens/news_reports/download_ring.h"
#include "app/screens/news_reports/news_report_list.h"
#include "app/screens/news_reports_screen.h"
#include "app/models/upload_task.h"
#include "app/screens/upload_queue_screen.h"
#include "app/services/api_service.h"
#include "app/services/settings_service.h"
#include "app/services/upload_queue_service.h"
#include "app/utils/app_logger.h"
#include "app/utils/clipboard_url.h"
#include "app/widgets/navigator.h"
#include "app/widgets/popup_playback.h"
#include "app/widgets/video_popup.h"
#include "app/widgets/notice.h"
#include "app/widgets/report_dialogs.h"
#include "reports_test_fixture.h"
#include "support/fake_drive.h"
#include "support/real_input.h"
#include "support/reply_hold.h"
#include "support/ffmpeg_tool.h"
#include "support/reading_contrast.h"
#include "support/test_paths.h"

using namespace reportstest;

namespace {

// The tests register a reply and look up the recorded requests under the same constant, so a
// changed path has to change here only.
constexpr char kUploads[] = "/v19/index.php/report/uploads";
constexpr char kDelete[] = "/v19/index.php/report/delete_uploads";
constexpr char kAgencyToken[] = "/v19/index.php/agency/drive_access_token";

TEST(NewsReportFormat, SizesAndDates)
{
    // The unit is chosen before rounding, so a size just below a limit keeps the smaller unit:
    // 1048575 / 1024 is 1023.999 and shows as "1024 KB", while one byte more gives "1.0 MB". Sizes
    // below one byte give an empty text, but a single byte already shows as "0 KB".
    const std::vector<std::pair<double, const char*>> sizes = {
        {0, ""}, {0.5, ""}, {1, "0 KB"}, {1023, "1 KB"}, {1048575, "1024 KB"}, {1048576, "1.0 MB"},
        {5242880, "5.0 MB"}, {1073741823, "1024.0 MB"}, {1073741824, "1.00 GB"}, {2147483648.0, "2.00 GB"}};
    for (const auto& [bytes, shown] : sizes)
        EXPECT_EQ(NewsReportList::fmtSize(bytes), QString::fromUtf8(shown)) << bytes;
    // The clock time is shown as written: neither the Z nor the +05:30 shifts it. Hour 0 becomes
    // 12 AM and hour 12 becomes 12 PM. A text that is no date with a time, or names an impossible
    // day such as 30 February, comes back unchanged.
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
    // The records cover the gaps a reply can have: a missing or empty status, a login that is
    // present but empty, a fractional id, a user id that is text, an unknown status and a record
    // without any id.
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
    // User 7 appears twice and shows the name from the later record. User 8 has an empty login and
    // keeps an empty name, while user 9 has no name field at all and gets the made-up "User 9".
    // The record whose user id is "x" adds no uploader.
    EXPECT_EQ(uploaders[0], std::make_pair(qint64(7), QStringLiteral("Ravi K")));
    EXPECT_EQ(uploaders[1], std::make_pair(qint64(8), QString()));
    EXPECT_EQ(uploaders[2], std::make_pair(qint64(9), QStringLiteral("User 9")));
    // The badge and the tabs treat an unknown status differently: "odd" wears the Pending badge
    // here, yet the counts below add it to none of the three tabs.
    EXPECT_EQ(NewsReportList::badgeText(NewsReportList::statusOf(list.uploads()[4])), QStringLiteral("Pending"));

    struct Case {
        std::optional<qint64> reporter;
        int pending, approved, rejected;
    };
    // Without a filter the three pending records are id 1 (no status), id 3 (empty status) and the
    // one without an id. For user 7 ids 1 and 3 remain. For user 9 the record without an id is
    // pending and id 4 is rejected.
    for (const Case& c : {Case{std::nullopt, 3, 1, 1}, Case{7, 2, 0, 0}, Case{9, 1, 0, 1}}) {
        list.reporterFilter = c.reporter;
        EXPECT_EQ(list.count(QStringLiteral("pending")), c.pending);
        EXPECT_EQ(list.count(QStringLiteral("approved")), c.approved);
        EXPECT_EQ(list.count(QStringLiteral("rejected")), c.rejected);
    }
    // The loop leaves the filter on user 9, whose only pending record has no id. Without this
    // reset the selection below would find nothing to select.
    list.reporterFilter.reset();
    list.selectAllVisible();
    EXPECT_EQ(list.selected, (std::set<qint64>{1, 3})) << "a record without an id is not selectable";
    // With everything visible already selected, the same call clears the selection but stays in
    // selection mode. Toggling the last id off, further down, does leave the mode.
    list.selectAllVisible();
    EXPECT_TRUE(list.selected.empty());
    EXPECT_TRUE(list.selectionMode);
    list.toggleSelect(3);
    list.toggleSelect(3);
    EXPECT_FALSE(list.selectionMode) << "removing the last selected id leaves the mode";
}

// Puts the screen between two local servers, the backend of the base fixture and a second one
// playing Drive, and replaces the dialogs with functions that record what was asked and return a
// preset answer. A test sets the answers and replies first, then opens the screen, acts, and reads
// the records, the notice and the requests.
class NewsScreen : public ReportsFixture {
protected:
    void SetUp() override
    {
        ReportsFixture::SetUp();
        ASSERT_TRUE(drive.start());
        // The base address is read only after the server has started, and it is stored before a
        // screen exists, so that Drive requests go to the local server.
        run(SettingsService::write(QStringLiteral("drive_api_base"), QString::fromStdString(drive.baseUrl())));
        // This switch is static and outlives the fixture, which is why TearDown turns it off
        // again. It is set before the first screen is built.
        NewsReportsScreen::setManualTicksForTesting(true);
        // The functions put into the seam capture this fixture and read its members at the time of
        // the call, so a test can change an answer between two actions without installing them
        // again.
        ReportDialogs::seam().choose = [this](QWidget*, const ReportChoice& choice) {
            asked.push_back(choice.title);
            return answer;
        };
        ReportDialogs::seam().form = [this](QWidget*, const ReportForm& form) {
            forms.push_back(form);
            return formAnswer;
        };
        ReportDialogs::seam().openUrl = [this](const QUrl& url) {
            opened.push_back(url.toString());
            return true;
        };
        ReportDialogs::seam().pickFolder = [this](QWidget*, const QString&) { return folderAnswer; };
        ReportDialogs::seam().saveFile = [this](QWidget*, const QString&, const QString& suggestion) {
            suggested.push_back(suggestion);
            return saveAnswer;
        };
    }
    void TearDown() override
    {
        // The screen goes first, while the dialog functions and both servers still exist. The seam
        // is reset next because its functions point into this fixture, which is about to be
        // destroyed.
        screen.reset();
        ReportDialogs::reset();
        NewsReportsScreen::setManualTicksForTesting(false);
        ReportsFixture::TearDown();
    }
    // The login reply carries the account type, which decides what the screen offers: agencies get
    // no section of unsent videos, reporters do. The login runs through the real service, so the
    // session is in place before a screen loads.
    void signIn(const std::string& type)
    {
        backend.on("POST", kLogin, FakeResponse::json({{"status", true}, {"token", "tok-1"}, {"user", userWith("", type)}}));
        ASSERT_TRUE(run(auth().login(QStringLiteral("asha@example.com"), QStringLiteral("pw")))["status"].get<bool>());
    }
    // The list reply is registered before the screen is built, because the screen starts its first
    // load without being told to. A test that opens a second screen resets the old one beforehand:
    // the assignment would build the new screen while the old one still lives.
    void open(const Json& uploads, const std::string& type = "agency", bool embedded = false)
    {
        signIn(type);
        backend.on("GET", kUploads, FakeResponse::json({{"status", true}, {"uploads", uploads}}));
        screen = std::make_unique<NewsReportsScreen>(embedded);
        screen->resize(900, 700);
        screen->show();
        ASSERT_TRUE(waitUntil([this] { return !screen->isLoading(); }));
    }
    // Gives the first descendant with that object name, or null if there is none, which the tests
    // use to show that a widget is absent. Where several cards share a name, such as the details
    // label, it is the first match that is read.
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
    // Filters by method because a download asks for the same path with GET. The paths keep the
    // order in which the requests arrived.
    std::vector<std::string> driveDeletes() const
    {
        std::vector<std::string> paths;
        for (const auto& r : drive.requests())
            if (r.method == "DELETE")
                paths.push_back(r.path);
        return paths;
    }
    // An empty text stands for no notice, so a test can check for silence with a plain comparison.
    QString noticeText() const
    {
        Notice* n = Notice::current(screen.get());
        return n ? n->text() : QString();
    }

    // A second server of the backend's type, kept apart so that requests and tokens meant for
    // Drive can be told from those meant for the backend.
    FakeBackend drive;
    std::unique_ptr<NewsReportsScreen> screen;
    std::vector<QString> asked;
    // The answer is the index of the button. In the report dialog 0 cancels, 1 removes from Drive
    // only and 2 deletes everywhere. The question about an unsent video has its deletion at 1.
    int answer = 2; // "Delete everywhere"
    std::vector<ReportForm> forms;
    // No value means the form was cancelled. Otherwise the texts stand in the order of the form's
    // fields, for an approval the published address and then the comment.
    std::optional<QStringList> formAnswer;
    std::vector<QString> opened;
    QString folderAnswer;
    QString saveAnswer;
    std::vector<QString> suggested;
};

// Two uploaders, two pending records and one approved: enough for the filter to appear and for
// each tab to differ. Only the first record has a date and a size, and the third has no file name.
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
    // A tab shows its number only when there is something to count, so the rejected tab stays
    // without "(0)".
    EXPECT_EQ(tab("pending"), QStringLiteral("Pending (2)"));
    EXPECT_EQ(tab("approved"), QStringLiteral("Approved (1)"));
    EXPECT_EQ(tab("rejected"), QStringLiteral("Rejected"));
    ASSERT_TRUE(child(QStringLiteral("newsReportsFilter")));
    auto* details = child<QLabel>(QStringLiteral("newsReportDetails"));
    ASSERT_TRUE(details);
    // The first card is id 1, the only record with all three parts of this line. Its 5242880 bytes
    // are 5 times 1048576, hence "5.0 MB".
    EXPECT_EQ(details->text(), QStringLiteral("Ravi  •  5 Mar 2024, 2:07 PM  •  5.0 MB"));

    // User 8 sent only record 2, which is pending. The approved record belongs to user 7, so that
    // tab loses its number under the filter.
    screen->setReporterFilter(8);
    EXPECT_EQ(tab("pending"), QStringLiteral("Pending (1)"));
    EXPECT_EQ(tab("approved"), QStringLiteral("Approved"));
    EXPECT_EQ(child<QPushButton>(QStringLiteral("newsReportsReporterChip"))->text(), QStringLiteral("Reporter: Mira  ✕"));

    screen->setStatusFilter(QStringLiteral("rejected"));
    EXPECT_EQ(child<QLabel>(QStringLiteral("newsReportsNone"))->text(), QStringLiteral("No rejected reports"));
}

TEST_F(NewsScreen, EachLoadFlushesTheLogQueueFirstAndOnlyLoudLoadsComplain)
{
    open(agencyUploads());
    // The log is queued after the screen has opened, otherwise the first load would already have
    // sent it and the reload would have nothing to flush.
    ASSERT_TRUE(run(RawReportSyncService::queueNews(Json{{"id", 4}, {"file_name", "late.mp4"}})));
    backend.on("POST", kNewsLogPath, FakeResponse::json({{"status", true}}));
    backend.on("GET", kUploads, FakeResponse::json({{"status", false}}));
    // Drops the login and the first list request, so that the two requests counted below belong to
    // the reload alone.
    backend.clearRequests();
    run(screen->silentReloadForTesting());
    ASSERT_EQ(backend.requests().size(), 2u);
    EXPECT_EQ(backend.requests()[0].path, kNewsLogPath) << "the queued log goes before the list is asked";
    EXPECT_EQ(backend.requests()[1].path, kUploads);
    EXPECT_EQ(run(RawReportSyncService::pendingCount()), 0);
    EXPECT_EQ(noticeText(), QString()) << "a silent reload says nothing";
    EXPECT_EQ(screen->list().uploads().size(), 3u);

    // Passing false makes the load report its failure. A reply without a message gives the fixed
    // text, one with a message shows that message, and in both cases loading ends so that the
    // screen can be used again.
    run(screen->load(false));
    EXPECT_EQ(noticeText(), QStringLiteral("Failed to load"));
    EXPECT_TRUE(Notice::current(screen.get())->isError());
    EXPECT_EQ(screen->list().uploads().size(), 3u) << "the previous list stays";
    backend.on("GET", kUploads, FakeResponse::json({{"status", false}, {"message", "Session ended"}}));
    run(screen->load(false));
    EXPECT_EQ(noticeText(), QStringLiteral("Session ended"));
    EXPECT_FALSE(screen->isLoading());
}

TEST_F(NewsScreen, OneUploaderHasNoFilterAndEmbeddedHasNoTitleBar)
{
    // Two records from one user: the filter depends on the number of uploaders, not on the number
    // of records.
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
    // The refusal comes from the backend while a valid Drive token is at hand, so the missing
    // Drive request shows that the backend's answer decides, not a lack of access.
    backend.on("POST", kDelete, FakeResponse::json({{"status", false}, {"message", "Not yours"}}));
    deleteNow({1});
    EXPECT_EQ(asked, std::vector<QString>{QStringLiteral("Delete 1 report")});
    EXPECT_TRUE(driveDeletes().empty()) << "a refused delete removes no file";
    EXPECT_EQ(noticeText(), QStringLiteral("Not yours"));
    EXPECT_EQ(screen->list().uploads().size(), 3u);

    backend.on("POST", kDelete, FakeResponse::json({{"status", true}}));
    // After the backend has agreed, both records leave the list whatever Drive says: 3 records
    // less 2 leaves 1. The 204 is a success, the 500 is not, and the notice names only the file
    // whose removal failed.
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

TEST_F(NewsScreen, EachCardsOwnDeleteIsNamedAndAsksForThatReport)
{
    open(agencyUploads());
    // Set before any click, so that the question is recorded and the deletion then ends without a
    // request. The list stays at 3 for both cards.
    answer = 0; // "Cancel"
    const std::vector<std::pair<qint64, const char*>> cards = {{1, "Delete 1 report"}, {2, "Delete 1 report"}};
    for (const auto& [id, title] : cards) {
        QAbstractButton* del = nullptr;
        // The card and its button are looked up again on each pass, so a pointer from a card that
        // was rebuilt in the meantime is not used for the click.
        waitUntil([&] {
            QWidget* card = child(QStringLiteral("newsReportCard_%1").arg(id));
            del = card ? testsupport::shownButton(card, QStringLiteral("🗑 Delete")) : nullptr;
            return del != nullptr;
        });
        ASSERT_TRUE(del) << "card " << id << " offers its Delete by name";
        // Emptied before the click, because the wait below ends at the first recorded question and
        // would otherwise end at once with the previous card's.
        asked.clear();
        testsupport::clickOn(del);
        ASSERT_TRUE(waitUntil([this] { return !asked.empty(); }));
        EXPECT_EQ(asked, std::vector<QString>{QString::fromUtf8(title)});
    }
    EXPECT_TRUE(backend.requestsTo(kDelete).empty()) << "Cancel deletes nothing";
    EXPECT_EQ(screen->list().uploads().size(), 3u);
}

TEST_F(NewsScreen, RemoveFromDriveOnlySendsOnlyIdsWhoseFileIsGone)
{
    Json uploads = agencyUploads();
    // Both records get a link, so the second card offers to open Drive. Its absence on the first
    // card, checked below, then comes from the removal and not from a record that had no link.
    uploads[0]["drive_link"] = "https://drive.example/file/d/f1";
    uploads[1]["drive_link"] = "https://drive.example/file/d/f2";
    open(uploads);
    answer = 1; // "Remove from Drive only"
    backend.on("GET", kAgencyToken, FakeResponse::json({{"status", true}, {"access_token", "drive-tok"}}));
    backend.on("POST", kDelete, FakeResponse::json({{"status", true}}));
    // A 404 counts as removed, since the file is gone either way, while a 500 leaves it in doubt.
    // So only id 1 is reported to the backend, although both were asked for.
    drive.on("DELETE", "/drive/v3/files/f1", FakeResponse::text("", 404));
    drive.on("DELETE", "/drive/v3/files/f2", FakeResponse::json({{"error", "boom"}}, 500));
    screen->toggleSelect(1);
    screen->toggleSelect(2);
    deleteNow({1, 2});
    const Json sent = backend.requestsTo(kDelete).back().json();
    EXPECT_EQ(sent["ids"], Json::array({1}));
    EXPECT_EQ(sent["mode"], "drive_only");
    EXPECT_EQ(noticeText(), QStringLiteral("Could not remove from Drive: fire.mp4"));
    // A reference into the screen's own list, so it shows the change made in place. It must not be
    // used after a load has replaced that list.
    const Json& first = screen->list().uploads()[0];
    EXPECT_EQ(first["file_removed"], 1);
    EXPECT_TRUE(first["drive_file_id"].is_null());
    EXPECT_FALSE(screen->list().selectionMode);
    EXPECT_EQ(child<QLabel>(QStringLiteral("newsReportFileRemoved"))->text(), QStringLiteral("File removed from Drive"));
    // The removed file's card keeps review and delete, and offers nothing of the file.
    const auto buttons = [this](qint64 id) {
        // Collects the names of a card's report buttons in the order findChildren returns them.
        // The mark is left out because it belongs to selecting, not to the actions offered for the
        // report.
        QStringList names;
        for (QPushButton* b : child(QStringLiteral("newsReportCard_%1").arg(id))->findChildren<QPushButton*>())
            if (b->objectName().startsWith(QLatin1String("newsReport")) && b->objectName() != QLatin1String("newsReportMark"))
                names << b->objectName();
        return names;
    };
    EXPECT_EQ(buttons(1), QStringList({"newsReportApprove", "newsReportReject", "newsReportDelete"}));
    EXPECT_EQ(buttons(2), QStringList({"newsReportApprove", "newsReportReject", "newsReportView", "newsReportDownload",
                                       "newsReportOpenDrive", "newsReportDelete"}));

    // Without a token nothing is deleted and the token reply's message shows.
    backend.clearRequests();
    backend.on("GET", kAgencyToken, FakeResponse::json({{"status", false}, {"message", "Drive not linked"}}));
    deleteNow({2});
    EXPECT_TRUE(backend.requestsTo(kDelete).empty());
    EXPECT_EQ(noticeText(), QStringLiteral("Drive not linked"));
}

TEST_F(NewsScreen, ALongPressSelectsThenTapsToggleAndSelectAllTwiceLeavesNone)
{
    open(agencyUploads());
    const auto title = [this] { return child<QLabel>(QStringLiteral("newsReportsTitle"))->text(); };
    // A long press is ended only once the screen has entered selection mode, so the test needs no
    // fixed waiting time. The label is looked up for each press because the cards can change
    // between two of them.
    const auto press = [this](qint64 id, bool hold) {
        QWidget* label = child(QStringLiteral("newsReportCard_%1").arg(id))->findChild<QLabel*>(QStringLiteral("newsReportTitle"));
        QTest::mousePress(label, Qt::LeftButton);
        if (hold) {
            ASSERT_TRUE(waitUntil([this] { return screen->list().selectionMode; }));
        }
        QTest::mouseRelease(label, Qt::LeftButton);
    };
    press(2, false);
    EXPECT_FALSE(screen->list().selectionMode) << "a tap outside selection mode selects nothing";
    press(2, true);
    EXPECT_EQ(title(), QStringLiteral("1 selected"));
    EXPECT_FALSE(child(QStringLiteral("newsReportActions"))) << "no action rows while selecting";
    press(1, false);
    EXPECT_EQ(screen->list().selected, (std::set<qint64>{1, 2}));
    EXPECT_EQ(title(), QStringLiteral("2 selected"));
    // Ids 1 and 2 are the only visible pending records and both are selected, so the first click
    // clears them. The next selects them again and the third clears them. Record 3 is approved and
    // is never counted on this tab.
    QTest::mouseClick(child<QPushButton>(QStringLiteral("newsReportsSelectAll")), Qt::LeftButton);
    EXPECT_EQ(title(), QStringLiteral("0 selected"));
    QTest::mouseClick(child<QPushButton>(QStringLiteral("newsReportsSelectAll")), Qt::LeftButton);
    EXPECT_EQ(title(), QStringLiteral("2 selected"));
    QTest::mouseClick(child<QPushButton>(QStringLiteral("newsReportsSelectAll")), Qt::LeftButton);
    EXPECT_EQ(title(), QStringLiteral("0 selected"));
    EXPECT_TRUE(screen->list().selectionMode);
    // Selection mode can go on with nothing selected, so the delete button has to follow the
    // number of selected reports and not the mode.
    EXPECT_FALSE(child<QPushButton>(QStringLiteral("newsReportsDeleteSelected"))->isEnabled());
    screen->setStatusFilter(QStringLiteral("approved"));
    EXPECT_FALSE(screen->list().selectionMode) << "a tab change leaves selection mode";
    EXPECT_EQ(title(), QStringLiteral("News Reports"));
}

TEST_F(NewsScreen, OrphanWarningOnlyForHasFileFalseAndOlderRepliesAreDropped)
{
    // Three ways to say something about the file: false, null and no field at all. Only an
    // explicit false raises the warning, because the other two do not state that the file is
    // missing.
    open(Json::array({{{"id", 1}, {"has_file", false}}, {{"id", 2}, {"has_file", nullptr}}, {{"id", 3}}}), "reporter");
    EXPECT_EQ(screen->findChildren<QLabel*>(QStringLiteral("newsReportOrphan")).size(), 1);

    FakeResponse slow = FakeResponse::json({{"status", true}, {"uploads", Json::array({{{"id", 10}}})}});
    slow.delayMs = 400;
    backend.on("GET", kUploads, slow);
    const std::size_t before = backend.requestCount();
    auto older = screen->load(true);
    // The second reply may be registered only once the first request has reached the server.
    // Registered earlier, it would answer both loads and there would be no late reply to drop.
    ASSERT_TRUE(backend.waitForRequests(before + 1));
    backend.on("GET", kUploads, FakeResponse::json({{"status", true}, {"uploads", Json::array({{{"id", 20}}})}}));
    run(screen->load(true));
    // The older load is awaited to its end before the list is read. Checked sooner, the list would
    // hold id 20 simply because the slow reply had not yet come.
    run(std::move(older));
    ASSERT_EQ(screen->list().uploads().size(), 1u);
    EXPECT_EQ(screen->list().uploads()[0]["id"], 20) << "the older reply ended later and is dropped";
}

TEST(NewsReportFormat, WebAddressesDownloadNamesAndUnsentNames)
{
    const QString longTail(501, QLatin1Char('a'));
    const std::vector<std::pair<QString, std::optional<QString>>> texts = {
        {"  https://x.y/a \n", QStringLiteral("https://x.y/a")},
        {"http://news.example/p?q=1", QStringLiteral("http://news.example/p?q=1")},
        {"ftp://x.y/a", std::nullopt},
        {"https:x", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
        {"", std::nullopt},
        {"https://x.y/" + longTail, std::nullopt},                      // 513 characters
        {"https://x.y/" + longTail.left(500), "https://x.y/" + longTail.left(500)}, // 512
    };
    for (const auto& [text, url] : texts)
        EXPECT_EQ(webUrlFromText(text), url) << text.left(40).toStdString();
    QGuiApplication::clipboard()->setText(QStringLiteral("  https://x.y/a \n"));
    EXPECT_EQ(clipboardUrl(), QStringLiteral("https://x.y/a"));

    // Only the part after the last slash or backslash is used, so a name from the server can't
    // point outside the folder: "../../etc/x" becomes "x" and then "x.mp4". A name that leaves
    // nothing usable, such as "dir/" or "..", falls back to the id. An ending in capitals is kept.
    const std::vector<std::tuple<const char*, qint64, const char*>> names = {
        {"clip.MP4", 1, "clip.MP4"}, {"clip", 1, "clip.mp4"}, {"", 7, "news_7.mp4"}, {"a\\b.mp4", 1, "b.mp4"},
        {"../../etc/x", 1, "x.mp4"}, {"dir/", 4, "news_4.mp4"}, {"..", 5, "news_5.mp4"}};
    for (const auto& [name, id, shown] : names)
        EXPECT_EQ(NewsReportsScreen::downloadName(QString::fromUtf8(name), id), QString::fromUtf8(shown)) << name;
    // Cuts at the last dot only, so "Evening.bulletin.mp4" keeps its first dot. A dot at the very
    // start is part of the name and not the start of an ending, which keeps ".hidden" whole.
    const std::vector<std::pair<const char*, const char*>> projects = {
        {"Evening.bulletin.mp4", "Evening.bulletin"}, {".hidden", ".hidden"}, {"News", "News"}, {"a.", "a"}};
    for (const auto& [name, shown] : projects)
        EXPECT_EQ(NewsReportsScreen::notSentName(QString::fromUtf8(name)), QString::fromUtf8(shown)) << name;
}

// Agencies and reporters fetch their Drive token from different paths. The review tests use the
// first of these three, the sending of unsent videos the other two.
constexpr char kReview[] = "/v19/index.php/report/review";
constexpr char kReporterToken[] = "/v19/index.php/reporter/drive_access_token";
constexpr char kCreate[] = "/v19/index.php/report/create";

TEST_F(NewsScreen, ApproveRejectAndEditLinkChangeTheRecordsInPlace)
{
    open(agencyUploads());
    // The clipboard fills an empty address only when it holds a web address.
    QGuiApplication::clipboard()->setText(QStringLiteral("  https://x.y/a \n"));
    // No form answer is set yet, so each of these calls ends as a cancelled dialog. Only the
    // address filled in beforehand is of interest here.
    run(screen->approve(1));
    ASSERT_EQ(forms.size(), 1u);
    EXPECT_EQ(forms[0].title, QStringLiteral("Approve report"));
    EXPECT_EQ(forms[0].fields[0].text, QStringLiteral("https://x.y/a"));
    // A wrong scheme, an address without a host and one of 513 characters: each leaves the field
    // empty instead of offering something that would be refused later.
    for (const QString& text : {QStringLiteral("ftp://x.y/a"), QStringLiteral("https:x"), "https://x.y/" + QString(501, 'a')}) {
        QGuiApplication::clipboard()->setText(text);
        run(screen->approve(1));
        EXPECT_EQ(forms.back().fields[0].text, QString()) << text.left(20).toStdString();
    }
    EXPECT_TRUE(backend.requestsTo(kReview).empty()) << "a cancelled dialog sends nothing";

    // The address is trimmed before it is checked, so two spaces count as empty. The check comes
    // before the request, and the comment alone does not save the approval.
    formAnswer = QStringList{QStringLiteral("  "), QStringLiteral("x")};
    run(screen->approve(1));
    EXPECT_EQ(noticeText(), QStringLiteral("Please enter the published URL"));
    EXPECT_TRUE(backend.requestsTo(kReview).empty());

    formAnswer = QStringList{QStringLiteral(" https://pub.example/a "), QStringLiteral(" Great ")};
    // A refusal must leave the record as it was, which the unchanged number on the pending tab
    // shows.
    backend.on("POST", kReview, FakeResponse::json({{"status", false}, {"message", "Not allowed"}}));
    run(screen->approve(1));
    EXPECT_EQ(noticeText(), QStringLiteral("Not allowed"));
    EXPECT_EQ(tab("pending"), QStringLiteral("Pending (2)"));

    backend.on("POST", kReview, FakeResponse::json({{"status", true}}));
    run(screen->approve(1));
    EXPECT_EQ(backend.requestsTo(kReview).back().json(),
              Json({{"id", 1}, {"action", "approve"}, {"published_url", "https://pub.example/a"}, {"comment", "Great"}}));
    EXPECT_EQ(noticeText(), QStringLiteral("Approved"));
    // The fake backend would still list record 1 as pending, so these numbers can only come from
    // changing the record in place: pending falls from 2 to 1, approved rises from 1 to 2.
    EXPECT_EQ(tab("pending"), QStringLiteral("Pending (1)"));
    EXPECT_EQ(tab("approved"), QStringLiteral("Approved (2)"));

    formAnswer = QStringList{QStringLiteral(" Blurry ")};
    run(screen->reject(2));
    const Json rejected = backend.requestsTo(kReview).back().json();
    EXPECT_EQ(rejected, Json({{"id", 2}, {"action", "reject"}, {"comment", "Blurry"}}));
    EXPECT_EQ(forms.back().title, QStringLiteral("Reject report"));
    // Only the cards of the chosen tab are shown, so the tab has to change before the note can be
    // found.
    screen->setStatusFilter(QStringLiteral("rejected"));
    EXPECT_EQ(child<QLabel>(QStringLiteral("newsReportNote"))->text(), QStringLiteral("Reason: Blurry"));
    EXPECT_TRUE(child(QStringLiteral("newsReportApprove"))) << "a rejected report can still be approved";

    screen->setStatusFilter(QStringLiteral("approved"));
    EXPECT_FALSE(child(QStringLiteral("newsReportApprove")));
    // Record 3 was approved from the start and record 1 was approved above, so two cards offer to
    // edit the link.
    EXPECT_EQ(screen->findChildren<QPushButton*>(QStringLiteral("newsReportEditLink")).size(), 2);
    EXPECT_TRUE(child<QLabel>(QStringLiteral("newsReportLink"))->text().contains("https://pub.example/a"));
    formAnswer = QStringList{QStringLiteral("https://pub.example/b"), QString()};
    run(screen->editLink(1));
    EXPECT_EQ(forms.back().title, QStringLiteral("Edit published link"));
    EXPECT_EQ(forms.back().fields[0].text, QStringLiteral("https://pub.example/a")) << "the stored address, not the clipboard";
    // Editing sends its own action, so the status stays approved and only the address changes in
    // the record.
    EXPECT_EQ(backend.requestsTo(kReview).back().json()["action"], "update");
    EXPECT_EQ(screen->list().uploads()[0]["published_url"], "https://pub.example/b");
    EXPECT_EQ(screen->list().uploads()[0]["status"], "approved");
}

// A rejected report's reason is read in red on the page in either appearance.
TEST_F(NewsScreen, ARejectedReportsReasonReadsInBothAppearances)
{
    const Json uploads = Json::array({{{"id", 4}, {"user_id", 7}, {"uploader_name", "Ravi"}, {"status", "rejected"},
                                       {"review_comment", "The picture is blurry"}}});
    for (const bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // The old screen is removed before the theme changes, so that each round reads a screen
        // built entirely under its own appearance.
        screen.reset();
        AppTheme::apply(dark ? AppTheme::buildDark() : AppTheme::buildLight());
        open(uploads);
        screen->setStatusFilter(QStringLiteral("rejected"));
        QLabel* note = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            note = child<QLabel>(QStringLiteral("newsReportNote"));
            // Being visible is not enough: the label also needs an area on screen that is not
            // covered or clipped, or its colours could not be judged.
            return note && note->isVisible() && !note->visibleRegion().isEmpty();
        }));
        EXPECT_EQ(note->text(), QStringLiteral("Reason: The picture is blurry"));
        const QColor ink = note->palette().color(QPalette::WindowText);
        // A readable grey has equal parts and would fail here: the red part has to exceed the
        // green by more than 60, so the text can't be made legible by giving up its colour.
        EXPECT_GT(ink.red(), ink.green() + 60) << "still red: " << ink.name().toStdString();
        // The faults come back as text and are compared with an empty one, so a failing run prints
        // what could not be read.
        EXPECT_EQ(testsupport::readingFaultsOf(note).toStdString(), "");
    }
}

TEST_F(NewsScreen, TheNotSentSectionReadsInBothAppearances)
{
    // The video is stored before the screen opens and stays there for both rounds, while the
    // screen itself is built anew each time.
    run(store().add(video("evening.mp4"), QStringLiteral("p1"), QStringLiteral("Evening.bulletin.mp4")));
    for (const bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        screen.reset();
        AppTheme::apply(dark ? AppTheme::buildDark() : AppTheme::buildLight());
        open(Json::array(), "reporter");
        QWidget* box = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            box = child(QStringLiteral("newsReportsNotSent"));
            return box && box->isVisible() && !box->visibleRegion().isEmpty();
        }));
        auto* title = child<QLabel>(QStringLiteral("newsReportsNotSentTitle"));
        const QColor ink = title->palette().color(QPalette::WindowText);
        // Red is compared with blue here, unlike the reason text above, since orange contains a
        // good deal of green but little blue.
        EXPECT_GT(ink.red(), ink.blue() + 60) << "still orange: " << ink.name().toStdString();
        EXPECT_EQ(testsupport::readingFaultsOf(box).toStdString(), "");
    }
}

TEST_F(NewsScreen, OnlyWebAddressesAreOpened)
{
    open(agencyUploads());
    const std::vector<std::pair<const char*, bool>> addresses = {
        {"https://drive.example/file/d/1", true}, {" http://x.y/p ", true}, {"javascript:alert(1)", false},
        {"file:///etc/passwd", false}, {"https:x", false}, {"", false}};
    for (const auto& [address, openable] : addresses) {
        opened.clear();
        // Hides the notice of the previous address, so that it is not still showing when the next
        // one is tried.
        if (Notice* n = Notice::current(screen.get()))
            n->hide();
        // This is the screen's own method for opening an address, not the fixture's open(), which
        // signs in and builds a screen.
        screen->open(QString::fromUtf8(address));
        EXPECT_EQ(opened.size(), openable ? 1u : 0u) << address;
        if (!openable) {
            EXPECT_EQ(noticeText(), QStringLiteral("Could not open the link")) << address;
        }
    }
    // A proper web address that the system fails to open ends in the same notice as one that was
    // turned away, so the user hears of both.
    ReportDialogs::seam().openUrl = [](const QUrl&) { return false; };
    screen->open(QStringLiteral("https://x.y"));
    EXPECT_EQ(noticeText(), QStringLiteral("Could not open the link"));
}

TEST_F(NewsScreen, DownloadsTakeAFreeNameAndAFailureLeavesNothing)
{
    // The path holds a space and a step upwards. The label below has to show it exactly as it was
    // stored, without tidying it.
    const QString folder = AppDirs::files() + QStringLiteral("/../reports out");
    QDir().mkpath(folder);
    run(SettingsService::setReportDownloadDir(folder));
    Json uploads = agencyUploads();
    uploads[2]["file_size"] = 12;
    open(uploads);
    EXPECT_EQ(child<QLabel>(QStringLiteral("newsReportsDownloadText"))->text(), QStringLiteral("Downloads save to: ") + folder);

    // A token reply without a message gets the fixed text, and the download ends before Drive is
    // asked.
    backend.on("GET", kAgencyToken, FakeResponse::json({{"status", false}}));
    run(screen->download(1));
    EXPECT_EQ(noticeText(), QStringLiteral("Google Drive not connected"));

    backend.on("GET", kAgencyToken, FakeResponse::json({{"status", true}, {"access_token", "drive-tok"}}));
    drive.on("GET", "/drive/v3/files/f1", FakeResponse::bytes("flood-video", "video/mp4"));
    // The same report twice: the second download must not overwrite the first, so it takes "flood
    // (2).mp4", and both files hold the full content.
    run(screen->download(1));
    run(screen->download(1));
    EXPECT_EQ(readFile(folder + "/flood.mp4"), "flood-video");
    EXPECT_EQ(readFile(folder + "/flood (2).mp4"), "flood-video");
    EXPECT_EQ(noticeText(), QStringLiteral("Saved: ") + folder + "/flood (2).mp4");
    EXPECT_EQ(drive.requestsTo("/drive/v3/files/f1").back().header("authorization"), "Bearer drive-tok");

    // A reply cut short and a 500: nothing under any name, and the next download can start.
    FakeResponse cut = FakeResponse::bytes(std::string(4000, 'x'), "video/mp4");
    // The reply announces 100000 bytes but delivers 4000, so the transfer ends early although its
    // status is a success. Only the length tells that the file is incomplete.
    cut.announcedLength = 100000;
    drive.on("GET", "/drive/v3/files/f3", cut);
    drive.on("GET", "/drive/v3/files/f2", FakeResponse::json({{"error", "boom"}}, 500));
    for (qint64 id : {3, 2}) {
        run(screen->download(id));
        EXPECT_FALSE(noticeText().startsWith("Saved")) << id;
        // The id has to be cleared after a failure as well, since it marks a download as under
        // way.
        EXPECT_FALSE(screen->downloadingId().has_value());
    }
    // Hidden files are counted too, so a partial file left under a dotted name would show up. The
    // two expected are the finished downloads from above.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 2) << QDir(folder).entryList(QDir::Files | QDir::Hidden).join(", ").toStdString();

    // Without a folder the save dialog asks; cancelling ends quietly.
    run(screen->clearDownloadDir());
    EXPECT_EQ(run(SettingsService::getReportDownloadDir()), QString());
    // The failed download left its notice. It is hidden here so that the check after the cancelled
    // dialog sees only what that download itself would show.
    if (Notice* n = Notice::current(screen.get()))
        n->hide();
    // The save answer is still empty, which stands for a cancelled dialog. The suggested name is
    // recorded before that, so it can be checked even though nothing is saved.
    run(screen->download(1));
    EXPECT_EQ(suggested.back(), QStringLiteral("flood.mp4"));
    EXPECT_FALSE(Notice::current(screen.get()) && Notice::current(screen.get())->isVisible());
    saveAnswer = folder + "/picked.mp4";
    run(screen->download(1));
    EXPECT_EQ(readFile(saveAnswer), "flood-video");
    folderAnswer = folder;
    run(screen->pickDownloadDir());
    EXPECT_EQ(run(SettingsService::getReportDownloadDir()), folder);
}

TEST_F(NewsScreen, ViewStreamsFromDriveWithTheBearerHeaderAndLogsNoToken)
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "needs a display (run under Xvfb)";
    const QString clip = AppDirs::files() + QStringLiteral("/clip.mp4");
    // A three-second test picture is made on the spot. The faststart flag moves the index to the
    // front of the file, so a player can begin before it has read the end.
    ASSERT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=320x180:rate=25:duration=3", "-pix_fmt",
                                     "yuv420p", "-movflags", "+faststart", clip}));
    testsupport::FakeDrive fakeDrive("drive-tok-secret");
    ASSERT_TRUE(fakeDrive.start());
    fakeDrive.addFile("f1", "flood.mp4", "", readFile(clip).toStdString());
    // Replaces the address stored by SetUp, because this Drive checks the token it was built with.
    // It has to be stored before the screen makes its first request to Drive.
    run(SettingsService::write(QStringLiteral("drive_api_base"), QString::fromStdString(fakeDrive.baseUrl())));
    open(agencyUploads());
    backend.on("GET", kAgencyToken, FakeResponse::json({{"status", true}, {"access_token", "drive-tok-secret"}}));
    // The message handler is a plain function pointer, so its lambda can't capture anything. A
    // static pointer is the way for it to reach the local list of lines.
    static QStringList* log = nullptr;
    QStringList lines;
    log = &lines;
    auto* previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        if (log)
            log->append(m);
    });
    // The view is started but not awaited yet, because the popup has to be found and watched while
    // it is still running.
    auto viewing = screen->view(1);
    VideoPopup* popup = nullptr;
    const bool played = waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<VideoPopup*>(w); p && p->isVisible())
                popup = p;
        // A position beyond 300 ms shows that the video really plays, which a popup that merely
        // opened would not. Up to 20 seconds are allowed for it.
        return popup && popup->playback()->positionMs() > 300;
    }, 20000);
    if (popup)
        popup->close();
    run(std::move(viewing));
    // The former handler returns before any ASSERT can leave the test. Otherwise a later message
    // would be written to a list that no longer exists.
    qInstallMessageHandler(previous);
    log = nullptr;
    ASSERT_TRUE(played) << (popup ? popup->errorText().toStdString() : "no popup");
    const auto media = fakeDrive.server().requestsTo("/drive/v3/files/f1");
    ASSERT_FALSE(media.empty());
    EXPECT_EQ(media.front().header("authorization"), "Bearer drive-tok-secret");
    // Both the messages of Qt and the entries of the app's own log are searched, as the token
    // could turn up in either one.
    for (const QString& line : lines)
        EXPECT_FALSE(line.contains("drive-tok-secret")) << line.toStdString();
    for (const LogEntry& entry : AppLogger::instance().entries())
        EXPECT_FALSE(entry.message.contains("drive-tok-secret")) << entry.toString().toStdString();
    EXPECT_FALSE(screen->viewingId().has_value());
}

TEST_F(NewsScreen, NotSentSectionListsFollowsAndDeletes)
{
    const QString older = video("older.mp4");
    run(store().add(older, QStringLiteral("p1"), QStringLiteral("Evening.bulletin.mp4")));
    // The second video has no content, so only one size label is expected below. Its name starts
    // with a dot and has no other, so it is shown whole.
    run(store().add(video("newer.mp4", ""), QStringLiteral("p2"), QStringLiteral(".hidden")));
    open(Json::array(), "agency");
    EXPECT_FALSE(child(QStringLiteral("newsReportsNotSent"))) << "agencies never see the section";
    screen.reset();

    open(Json::array(), "reporter");
    ASSERT_TRUE(child(QStringLiteral("newsReportsNotSent")));
    EXPECT_TRUE(child<QLabel>(QStringLiteral("newsReportsNotSentTitle"))->text().endsWith("Not sent (2)"));
    const auto names = screen->findChildren<QLabel*>(QStringLiteral("newsReportsNotSentName"));
    ASSERT_EQ(names.size(), 2);
    // The list shows the video added last first, which is also why the older one stands at index 1
    // of the store further down.
    EXPECT_EQ(names[0]->text(), QStringLiteral(".hidden"));
    EXPECT_EQ(names[1]->text(), QStringLiteral("Evening.bulletin"));
    EXPECT_EQ(screen->findChildren<QLabel*>(QStringLiteral("newsReportsNotSentSize")).size(), 1) << "an empty file shows no size";

    const QString olderId = store().items()[1].id;
    // With 0 neither the entry nor the file is touched. With 1 both go, so no file stays behind
    // without an entry that leads to it.
    answer = 0;
    run(screen->deleteNotSent(olderId));
    EXPECT_EQ(store().items().size(), 2u);
    EXPECT_TRUE(QFileInfo::exists(older));
    answer = 1;
    run(screen->deleteNotSent(olderId));
    EXPECT_EQ(asked.back(), QStringLiteral("Delete this video?"));
    EXPECT_FALSE(QFileInfo::exists(older));
    EXPECT_EQ(noticeText(), QStringLiteral("Video deleted"));
    EXPECT_TRUE(child<QLabel>(QStringLiteral("newsReportsNotSentTitle"))->text().endsWith("Not sent (1)"));
}

TEST_F(NewsScreen, SendNowHandsTheVideoToTheQueueOrSaysWhy)
{
    // The queue is one object for the whole process. It is emptied at the start and again at the
    // end, so no task passes from one test to another.
    UploadQueueService::instance().resetForTesting();
    signIn("reporter");
    backend.on("GET", kUploads, FakeResponse::json({{"status", true}, {"uploads", Json::array()}}));
    const QString kept = video("kept.mp4");
    const QString gone = video("gone.mp4");
    run(store().add(kept, QStringLiteral("p1"), QStringLiteral("Kept.mp4")));
    run(store().add(gone, QStringLiteral("p2"), QStringLiteral("Gone.mp4")));
    // Removed after it was added, so the store holds an entry whose file is missing. Sending it
    // drops the entry, which takes the count from 2 to 1.
    QFile::remove(gone);
    // The screen sits in a navigator because a successful hand-over opens the upload queue as a
    // further page, which the end of the test looks for.
    Navigator nav;
    nav.resize(900, 700);
    auto* page = new NewsReportsScreen(false);
    nav.push(page);
    nav.show();
    ASSERT_TRUE(waitUntil([page] { return !page->isLoading(); }));
    // Finds the entry by its file, because positions in the store shift when an entry goes. The id
    // is empty once the entry is gone.
    const auto idOf = [](const QString& path) {
        for (const auto& e : store().items())
            if (e.filePath == path)
                return e.id;
        return QString();
    };
    const auto shown = [page] { return Notice::current(page) ? Notice::current(page)->text() : QString(); };

    run(page->sendNotSent(idOf(gone)));
    EXPECT_EQ(shown(), QStringLiteral("This video is no longer on the device."));
    EXPECT_EQ(store().items().size(), 1u);

    // A refusal that carries a reply is shown as a dialog, while the failure without a reply below
    // appears as a notice. In both cases the entry stays, so the video can be sent again.
    backend.on("GET", kReporterToken, FakeResponse::json({{"status", false}, {"message", "no drive"}}, 401));
    run(page->sendNotSent(idOf(kept)));
    EXPECT_EQ(asked.back(), QStringLiteral("Something went wrong"));
    EXPECT_EQ(store().items().size(), 1u);

    // A token request that fails without a reply: the friendly text, the entry stays.
    // The answer is held past the time-out, and let go once the screen gave up on it.
    auto hold = std::make_shared<testsupport::ReplyHold>();
    backend.onHandler("GET", kReporterToken, testsupport::ReplyHold::held(hold, FakeResponse::json({{"status", true}})));
    // The time-outs are set to 300 ms only for this one request. They belong to the shared
    // service, so the usual values are put back right after it.
    ApiService::instance().setTimeoutsForTesting(300, 300, 300);
    run(page->sendNotSent(idOf(kept)));
    hold->release();
    ApiService::instance().setTimeoutsForTesting(ApiService::kTimeoutMs, ApiService::kLongTimeoutMs, ApiService::kMultipartIdleMs);
    EXPECT_FALSE(shown().isEmpty());
    // The first send left its own notice, so a text alone would prove little. It must differ from
    // that earlier one.
    EXPECT_NE(shown(), QStringLiteral("This video is no longer on the device."));
    EXPECT_TRUE(Notice::current(page)->isError());
    EXPECT_EQ(store().items().size(), 1u);

    // Another send holds the queue: this one is refused and stays.
    backend.on("GET", kReporterToken, FakeResponse::json({{"status", true}, {"access_token", "drive-tok"}}));
    // The other send's create is held until this one was refused (10 s at most).
    const auto held = std::make_shared<std::atomic<bool>>(true);
    backend.onHandler("POST", kCreate, [held](const testsupport::RecordedRequest&) {
        for (int i = 0; i < 1000 && held->load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return FakeResponse::json({{"status", false}, {"message", "later"}});
    });
    // The queue takes the other video and returns while its create request is still held, so it
    // counts as running when the next line tries to send.
    ASSERT_TRUE(run(UploadQueueService::instance().enqueueNews(video("other.mp4"), QStringLiteral("p9"), QStringLiteral("Other"))));
    run(page->sendNotSent(idOf(kept)));
    EXPECT_EQ(shown(), QStringLiteral("Another send is already running. Open My Uploads to check it."));
    EXPECT_EQ(store().items().size(), 1u);
    held->store(false);
    const auto settled = [] {
        const auto& task = UploadQueueService::instance().current();
        return !UploadQueueService::instance().running() && (!task || !task->isActive());
    };
    // The released send has to end completely first, or the next attempt would be refused just
    // like the last one.
    ASSERT_TRUE(waitUntil(settled, 10000));

    backend.on("POST", kCreate, FakeResponse::json({{"status", false}, {"message", "later"}}));
    run(page->sendNotSent(idOf(kept)));
    // The entry leaves the store as soon as the queue has accepted the video, although the backend
    // then answers "later". The file must stay, as the queue works with it directly and not with a
    // copy.
    EXPECT_TRUE(store().items().empty());
    EXPECT_FALSE(page->findChild<QWidget*>(QStringLiteral("newsReportsNotSent")));
    EXPECT_TRUE(qobject_cast<UploadQueueScreen*>(nav.currentPage()));
    EXPECT_TRUE(QFileInfo::exists(kept)) << "the queue sends the very file";
    // Waits for the sending to end before the reset, so that no task is still at work while the
    // queue is being cleared.
    EXPECT_TRUE(waitUntil(settled, 10000));
    UploadQueueService::instance().resetForTesting();
}

// Pictures of the screen in <build>/screenshots, to look at.
TEST_F(NewsScreen, Pictures)
{
    const QString dir = QString::fromStdString((testsupport::buildDir() / "screenshots").string());
    QDir().mkpath(dir);
    const auto save = [&](QWidget* w, const char* name) {
        // Runs the event loop for a moment so that layout and painting are done before the picture
        // is taken.
        spin(150);
        EXPECT_TRUE(w->grab().save(dir + QStringLiteral("/news_reports_") + QLatin1String(name) + ".png"));
    };
    const QString folder = AppDirs::files() + QStringLiteral("/Reports");
    QDir().mkpath(folder);
    run(SettingsService::setReportDownloadDir(folder));
    Json uploads = agencyUploads();
    uploads[0]["drive_link"] = "https://drive.example/file/d/f1";
    uploads.push_back({{"id", 4}, {"user_id", 8}, {"uploader_name", "Mira"}, {"file_name", "storm.mp4"},
                       {"review_comment", "Check the second clip"}, {"file_removed", 1}});
    uploads.push_back({{"id", 5}, {"user_id", 8}, {"uploader_name", "Mira"}, {"file_name", "rally.mp4"}, {"status", "approved"},
                       {"published_url", "https://news.example/rally"}, {"drive_file_id", "f5"}});
    open(uploads);
    // User 8 has a pending record with its file, one whose file was removed, and an approved one,
    // so this picture shows the chip together with a card of a removed file.
    screen->setReporterFilter(8);
    save(screen.get(), "agency");
    screen->setReporterFilter(std::nullopt);

    // A download under way: the ring on its card.
    backend.on("GET", kAgencyToken, FakeResponse::json({{"status", true}, {"access_token", "drive-tok"}}));
    FakeResponse slow = FakeResponse::bytes(std::string(40000, 'v'), "video/mp4");
    // Ten chunks of 4000 bytes with 120 ms between them make the download last about a second.
    // After the fourth, 16000 of 40000 bytes or 0.4 have arrived, which passes the 0.3 waited for
    // and leaves time for the picture.
    slow.chunkBytes = 4000;
    slow.chunkPauseMs = 120;
    drive.on("GET", "/drive/v3/files/f1", slow);
    auto downloading = screen->download(1);
    ASSERT_TRUE(waitUntil([this] {
        auto* ring = screen->findChild<DownloadRing*>();
        return ring && ring->progress() > 0.3;
    }));
    save(screen.get(), "download");
    // The download is awaited before the next steps, so that it doesn't run on into the pictures
    // of the dialogs.
    run(std::move(downloading));

    // The dialogs, as the screen asks them.
    std::vector<ReportChoice> choices;
    // Records the question and cancels it. The forms are cancelled as well, since no answer is
    // set, so the three calls below change nothing and only yield the contents of their dialogs.
    ReportDialogs::seam().choose = [&](QWidget*, const ReportChoice& c) {
        choices.push_back(c);
        return 0;
    };
    run(screen->deleteIds({1}));
    run(screen->approve(1));
    run(screen->reject(2));
    ASSERT_EQ(choices.size(), 1u);
    ASSERT_EQ(forms.size(), 2u);
    // The dialogs are built from the recorded questions, so the pictures show the texts the screen
    // really asks with, without a dialog that waits for an answer.
    const std::vector<std::pair<QDialog*, const char*>> dialogs = {
        {ReportDialogs::buildChoice(screen.get(), choices[0]), "delete_dialog"},
        {ReportDialogs::buildForm(screen.get(), forms[0]), "approve_dialog"},
        {ReportDialogs::buildForm(screen.get(), forms[1]), "reject_dialog"}};
    for (const auto& [dialog, name] : dialogs) {
        dialog->show();
        save(dialog, name);
        // Each dialog is deleted before the next is shown, as its parent would otherwise keep it
        // open until the screen goes.
        delete dialog;
    }

    screen->setReporterFilter(8);
    screen->toggleSelect(2);
    save(screen.get(), "selection");
    screen.reset();

    run(store().add(video("a.mp4"), QStringLiteral("p1"), QStringLiteral("Evening bulletin.mp4")));
    // 3 << 20 is 3145728 bytes, exactly 3 MB, so this video shows a different size from the small
    // one before it.
    run(store().add(video("b.mp4", QByteArray(3 << 20, 'x')), QStringLiteral("p2"), QStringLiteral("Flood update 5 March.mp4")));
    open(Json::array({{{"id", 1}, {"file_name", "market.mp4"}, {"has_file", false}, {"created_at", "2024-03-05 09:07:00"}},
                      {{"id", 2}, {"file_name", "school.mp4"}, {"review_comment", "Shorten the intro"}, {"file_size", 7340032}}}),
         "reporter");
    save(screen.get(), "reporter");
    screen.reset();
    open(Json::array(), "agency");
    save(screen.get(), "empty");
    screen.reset();
    open(Json::array({{{"id", 1}, {"file_name", "market.mp4"}, {"status", "approved"}, {"published_url", "https://news.example/m"}}}),
         "reporter", true);
    // The only record is approved, so on the pending tab, where the screen starts, the picture
    // would show no card.
    screen->setStatusFilter(QStringLiteral("approved"));
    save(screen.get(), "embedded");
}

} // namespace
