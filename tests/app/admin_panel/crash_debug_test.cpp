/*
 * Drives the admin screen for crash and debug reports against a fake HTTP backend and checks both
 * what the widgets show and what requests were sent. The first tests call the field readers
 * directly; the others go through a fixture that opens the screen, waits for the list to load,
 * then runs the tab's coroutines to completion. Backend answers have to be registered before the
 * screen is opened, because opening it loads the crash list. The service singletons and the dialog
 * seams are process-wide, so the fixture resets them after each test.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include "app/screens/admin_crash_debug_screen.h"
#include "app/screens/crash_debug/report_detail_dialog.h"
#include "app/screens/crash_debug/report_kind.h"
#include "app/screens/crash_debug/reports_tab.h"
#include "app/widgets/notice.h"
#include "app/widgets/pager_bar.h"
#include "app/widgets/report_card.h"
#include "app/widgets/search_and_clean_bar.h"
#include "app/widgets/select_mode_bar.h"
#include "support/backend_services.h"
#include "support/confirm_look.h"
#include "support/dark_look.h"
#include "support/event_wait.h"
#include "support/fake_backend.h"
#include "support/root_shot.h"
#include "support/run_task.h"

#include <qcoro/qcorotask.h>

namespace {
using Json = nlohmann::ordered_json;
using testsupport::FakeBackend;
using testsupport::FakeResponse;
using testsupport::waitUntil;

// Used both to register answers and to look up recorded requests, so the two agree:
// "admin/crash_reports" becomes "/v19/index.php/admin/crash_reports".
std::string reportsApi(const std::string& call)
{
    return "/v19/index.php/" + call;
}

// ---- the readers ----

TEST(CrashReportReaders, PagesPageViewedAndIdsReadAsTheListSays)
{
    const ReportKind& crash = ReportKind::crashReports();
    // A fractional count rounds up, 2.5 to 3, so a partly filled last page can still be reached. A
    // missing count means one page.
    EXPECT_EQ(crash.pagesOf(Json{{"pages", 2.5}}), 3);
    EXPECT_EQ(crash.pagesOf(Json{{"pages", 4}}), 4);
    EXPECT_EQ(crash.pagesOf(Json::object()), 1);
    // Numbers may arrive as text. Text that is no number falls back to page 1 here, and to id 0
    // below.
    EXPECT_EQ(crash.pageOf(Json{{"page", "3"}}), 3);
    EXPECT_EQ(crash.pageOf(Json{{"page", "x"}}), 1);
    EXPECT_EQ(crash.idOf(Json{{"id", "42"}}), 42);
    EXPECT_EQ(crash.idOf(Json{{"id", "n/a"}}), 0);
    // The number 1, the text "1" and the boolean true count as seen; the word "true" does not, and
    // neither do 0, false and null.
    struct Case { Json viewed; bool seen; };
    for (const Case& c : {Case{1, true}, Case{"1", true}, Case{true, true}, Case{"true", false}, Case{0, false},
                          Case{false, false}, Case{nullptr, false}})
        EXPECT_EQ(ReportRules::isViewed(Json{{"viewed", c.viewed}}), c.seen) << c.viewed.dump();
    // A report without a viewed field counts as unread and so gets the badge.
    EXPECT_EQ(crash.badge(Json::object()), QStringLiteral("NEW"));
    EXPECT_EQ(crash.badge(Json{{"viewed", 1}}), QString());
}

// The separator belongs to the file name: it is there whenever a name is, even after an empty
// kind, which is why the second form starts with two spaces. With no file name the kind stands
// alone.
TEST(CrashReportReaders, TheKindLineHasFourForms)
{
    EXPECT_EQ(ReportRules::kindLine(QStringLiteral("app_crash"), QStringLiteral("a.txt")), QStringLiteral("app_crash  •  a.txt"));
    EXPECT_EQ(ReportRules::kindLine(QString(), QStringLiteral("a.txt")), QStringLiteral("  •  a.txt"));
    EXPECT_EQ(ReportRules::kindLine(QStringLiteral("app_crash"), QString()), QStringLiteral("app_crash"));
    EXPECT_EQ(ReportRules::kindLine(QString(), QString()), QString());
}

// Both slash and backslash end a component, and control characters are dropped from what remains.
// When nothing usable is left, as for "logs/", ".." or an empty name, the offered name is
// "attachment".
TEST(CrashReportReaders, AnAttachmentNameKeepsOnlyItsLastComponent)
{
    struct Case { QString sent; QString offered; };
    for (const Case& c : {Case{QStringLiteral("../../.ssh/authorized_keys"), QStringLiteral("authorized_keys")},
                          Case{QStringLiteral("C:\\Users\\x\\dump.dmp"), QStringLiteral("dump.dmp")},
                          Case{QStringLiteral("cr\nash\t.log\x01"), QStringLiteral("crash.log")},
                          Case{QStringLiteral("logs/"), QStringLiteral("attachment")},
                          Case{QStringLiteral(".."), QStringLiteral("attachment")},
                          Case{QString(), QStringLiteral("attachment")}})
        EXPECT_EQ(ReportRules::safeAttachmentName(c.sent), c.offered) << c.sent.toStdString();
}

// ---- the two tabs against a fake backend ----

Json crashReport(int id, const std::string& name, bool viewed = false)
{
    // The viewed flag is sent as 1 or 0, not as a boolean. The name also goes into the e-mail
    // address and the error message, so one name tells a whole report from the others.
    return {{"id", id}, {"user_name", name}, {"user_email", name + "@example.com"}, {"error_msg", "Segfault in " + name},
            {"platform", "linux"}, {"app_version", "3.2.0"}, {"created_at", "2026-12-01 10:00"}, {"viewed", viewed ? 1 : 0}};
}

// Differs from a crash report in having a phone number but no e-mail, error message or viewed
// flag, so the tab must manage without them.
Json debugReport(int id, const std::string& name)
{
    return {{"id", id}, {"user_name", name}, {"user_phone", "+91 98"}, {"export_method", "share"},
            {"created_at", "2026-12-02 09:00"}};
}

class ReportsTabFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, so no test runs without a backend.
        ASSERT_TRUE(backend.start());
        testsupport::pointServicesAt(backend);
        // Answers yes at once instead of showing a dialog, and notes the title and the button
        // label so that a test can check the question afterwards.
        ReportsTab::setConfirmForTesting([this](QWidget*, QString title, QString, QString label, bool) -> QCoro::Task<bool> {
            confirmations.push_back(title + QStringLiteral(" / ") + label);
            co_return true;
        });
    }
    void TearDown() override
    {
        // The screen goes first, while the services and the backend it talks to are still in
        // place. Events already queued are then handled before anything is reset.
        screen.reset();
        QApplication::processEvents();
        // The confirmation seam captures this fixture and is static, so it would outlive the
        // fixture and point at a destroyed object if left installed.
        ReportsTab::setConfirmForTesting({});
        ReportsTab::setSaveDialogForTesting({});
        AuthService::instance().resetForTesting();
        ApiService::instance().resetForTesting();
        Env::clearOverrides();
    }

    // Page n of the crash list: ids n*10+1 .. n*10+3.
    void serveCrashPages(int pages)
    {
        // Echoes the requested page, so page 2 gives ids 21, 22 and 23. The middle report is
        // already viewed, which leaves two unread ones on each page. The page number is parsed
        // with std::stoi, so a request without one would throw.
        backend.onHandler("GET", reportsApi("admin/crash_reports"), [pages](const testsupport::RecordedRequest& r) {
            const int page = std::stoi(r.param("page"));
            Json reports = Json::array();
            for (int i = 1; i <= 3; ++i)
                reports.push_back(crashReport(page * 10 + i, "user" + std::to_string(page * 10 + i), i == 2));
            return FakeResponse::json({{"status", true}, {"reports", reports}, {"page", page}, {"pages", pages}});
        });
    }

    // Builds a fresh screen, replacing an earlier one, and returns once the first load has ended,
    // whether it succeeded or not. The check is an EXPECT because gtest's ASSERT macros cannot be
    // used in a function that returns a value.
    ReportsTab* openCrash()
    {
        screen = std::make_unique<AdminCrashDebugScreen>();
        screen->resize(900, 700);
        screen->show();
        ReportsTab* tab = screen->crashTab();
        EXPECT_TRUE(waitUntil([tab] { return !tab->loading(); }));
        return tab;
    }

    // The screen starts on the crash tab, so that list is loaded first and tests using this helper
    // register an answer for it too. The debug list is then reached by switching tabs.
    ReportsTab* openDebug()
    {
        openCrash();
        screen->tabs()->setCurrentIndex(1);
        ReportsTab* tab = screen->debugTab();
        EXPECT_TRUE(waitUntil([tab] { return !tab->loading(); }));
        return tab;
    }

    static std::vector<ReportCard*> cards(ReportsTab* tab)
    {
        QList<ReportCard*> found = tab->listContent() ? tab->listContent()->findChildren<ReportCard*>() : QList<ReportCard*>{};
        return {found.begin(), found.end()};
    }

    // Gives an empty string when no notice is up, so a comparison fails with a readable message
    // instead of dereferencing null.
    QString snack() const
    {
        Notice* n = Notice::current(screen.get());
        return n ? n->text() : QString();
    }

    // Declared before the screen and therefore destroyed after it.
    FakeBackend backend;
    std::unique_ptr<AdminCrashDebugScreen> screen;
    // One "title / label" entry for each question, in the order they were asked.
    std::vector<QString> confirmations;
};

// The tabs and the search bar carry their icons beside their exact words: a bug and an
// article on the tabs, a search mark in the field, a broom on "Clean 7d+".
TEST_F(ReportsTabFixture, TheTabsAndTheSearchBarCarryTheirIcons)
{
    serveCrashPages(1);
    ReportsTab* tab = openCrash();
    const auto inked = [](const QIcon& icon) { return testsupport::inkedPixels(icon); };
    const QString words[] = {QStringLiteral("Crash Reports"), QStringLiteral("Debug Reports")};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(screen->tabs()->tabText(i), words[i]);
        EXPECT_GT(inked(screen->tabs()->tabIcon(i)), 10) << words[i].toStdString();
    }
    // The search mark is an action of the line edit, so it is found by looking for an action that
    // has an icon; if there were several, the last would be taken.
    QIcon leading;
    for (QAction* a : tab->searchBar()->field()->actions())
        if (!a->icon().isNull())
            leading = a->icon();
    EXPECT_GT(inked(leading), 10) << "search mark";
    EXPECT_EQ(tab->searchBar()->cleanButton()->text(), QStringLiteral("Clean 7d+"));
    EXPECT_GT(inked(tab->searchBar()->cleanButton()->icon()), 10) << "broom";
}

TEST_F(ReportsTabFixture, CrashSearchFiltersTheLoadedPageAndSendsNothing)
{
    serveCrashPages(2);
    ReportsTab* tab = openCrash();
    ASSERT_EQ(tab->shown().size(), 3u);
    EXPECT_EQ(tab->pager()->pageText(), QStringLiteral("Page 1 / 2"));
    // Only the unviewed ones carry NEW.
    EXPECT_EQ(tab->listContent()->findChildren<QLabel*>(QStringLiteral("reportBadge")).size(), 2);
    // The spaces are trimmed and case is ignored, so of user11, user12 and user13 only user12
    // remains.
    tab->searchBar()->field()->setText(QStringLiteral("  USER12 "));
    testsupport::run(tab->search());
    ASSERT_EQ(tab->shown().size(), 1u);
    // Looks for the word anywhere in the request target, so even an empty search parameter would
    // be noticed.
    for (const auto& r : backend.requestsTo(reportsApi("admin/crash_reports")))
        EXPECT_EQ(r.target.find("search"), std::string::npos);
    // This name is on page 2 while page 1 is loaded, so the filter finds nothing. The pager has to
    // stay visible even then, as it is the way to the other page.
    tab->searchBar()->field()->setText(QStringLiteral("user21"));
    testsupport::run(tab->search());
    EXPECT_TRUE(tab->showsEmpty());
    EXPECT_TRUE(tab->pager()->isVisibleTo(tab));
}

TEST_F(ReportsTabFixture, DebugSearchReachesTheServerAsTypedAndConfirmationsSayOK)
{
    // Opening the debug tab loads the crash list first, so that needs an answer as well; an empty
    // list is enough.
    backend.on("GET", reportsApi("admin/crash_reports"), FakeResponse::json({{"status", true}, {"reports", Json::array()}}));
    backend.on("GET", reportsApi("diagnostic/debug_reports"),
               FakeResponse::json({{"status", true}, {"reports", {debugReport(7, "Ravi")}}, {"page", 1}, {"total_pages", 1}}));
    backend.on("POST", reportsApi("diagnostic/debug_reports_delete"), FakeResponse::json({{"status", true}}));
    ReportsTab* tab = openDebug();
    // With nothing typed the parameter is left out altogether, not sent empty.
    EXPECT_EQ(backend.requestsTo(reportsApi("diagnostic/debug_reports")).front().target.find("search"), std::string::npos);
    // An ampersand separates parameters and a plus can be read as a space in a query string, so
    // this text arrives whole only if it was encoded properly.
    tab->searchBar()->field()->setText(QStringLiteral("a&b +c"));
    testsupport::run(tab->search());
    EXPECT_EQ(backend.requestsTo(reportsApi("diagnostic/debug_reports")).back().param("search"), "a&b +c");
    // The backend answers with Ravi, who does not match the typed text. He is shown all the same,
    // so the tab does not filter the debug list a second time.
    ASSERT_EQ(tab->shown().size(), 1u);
    EXPECT_EQ(tab->listContent()->findChild<QLabel*>(QStringLiteral("reportBadge"))->text(), QStringLiteral("DEBUG"));
    // A debug report has no error message, and the card shows the phone number in that place.
    EXPECT_EQ(tab->listContent()->findChild<QLabel*>(QStringLiteral("reportMessage"))->text(), QStringLiteral("+91 98"));
    testsupport::run(tab->deleteOne(7));
    ASSERT_EQ(confirmations.size(), 1u);
    EXPECT_EQ(confirmations[0], QStringLiteral("Delete Report? / OK"));
    // The ids travel as an array of numbers even when there is just one.
    EXPECT_EQ(backend.requestsTo(reportsApi("diagnostic/debug_reports_delete")).back().json()["ids"], Json::array({7}));
}

TEST_F(ReportsTabFixture, ASelectionSurvivesPagesAndIsDeletedInFull)
{
    serveCrashPages(2);
    backend.on("POST", reportsApi("admin/crash_reports_delete"), FakeResponse::json({{"status", true}}));
    ReportsTab* tab = openCrash();
    // Starting the selection also selects the report it started on, so 11 and 12 are chosen here
    // and 21 after the page change, three in all.
    tab->startSelecting(11);
    tab->toggle(12);
    // Loading another page replaces the cards, yet the selection is kept by id and so still holds
    // the reports of page 1.
    testsupport::run(tab->load(2));
    tab->toggle(21);
    EXPECT_EQ(tab->selectBar()->countText(), QStringLiteral("3 selected"));
    testsupport::run(tab->deleteSelected());
    EXPECT_EQ(confirmations.back(), QStringLiteral("Delete Crash Reports? / Delete"));
    EXPECT_EQ(backend.requestsTo(reportsApi("admin/crash_reports_delete")).back().json()["ids"], Json::array({11, 12, 21}));
    // A successful delete leaves select mode and empties the selection, and the tab stays on page
    // 2 instead of going back to the first.
    EXPECT_FALSE(tab->selectMode());
    EXPECT_TRUE(tab->selected().empty());
    EXPECT_EQ(tab->page(), 2);
}

TEST_F(ReportsTabFixture, RefusalsAreToldAndARefusedDeleteKeepsTheSelection)
{
    serveCrashPages(1);
    // Neither refusal carries a message, so the tab has to fall back on its own text, "Failed".
    backend.on("POST", reportsApi("admin/crash_reports_delete"), FakeResponse::json({{"status", false}}));
    backend.on("POST", reportsApi("admin/crash_reports_delete_old"), FakeResponse::json({{"status", false}}));
    ReportsTab* tab = openCrash();
    tab->startSelecting(11);
    testsupport::run(tab->deleteSelected());
    // After a refusal nothing was deleted, so the mode and the selection stay for another try, and
    // the busy state must have ended for that to be possible.
    EXPECT_TRUE(tab->selectMode());
    EXPECT_EQ(tab->selected(), std::vector<qint64>{11});
    EXPECT_EQ(snack(), QStringLiteral("Failed"));
    EXPECT_FALSE(tab->busy());
    testsupport::run(tab->cleanOld());
    EXPECT_EQ(snack(), QStringLiteral("Failed"));
    EXPECT_TRUE(Notice::current(screen.get())->isError());
}

TEST_F(ReportsTabFixture, AFirstLoadThatFailsShowsRetryNotTheEmptyText)
{
    // The first request gets the refusal and the next one an empty list, so the retry has a
    // different outcome from the first load.
    backend.onSequence("GET", reportsApi("admin/crash_reports"),
                       {FakeResponse::json({{"status", false}, {"message", "Database <b>down</b>"}}),
                        FakeResponse::json({{"status", true}, {"reports", Json::array()}})});
    ReportsTab* tab = openCrash();
    // A failed load must not look like a list with no reports in it. The backend's message is kept
    // with its tags as plain characters.
    EXPECT_FALSE(tab->showsEmpty());
    EXPECT_EQ(tab->failureText(), QStringLiteral("Database <b>down</b>"));
    EXPECT_TRUE(tab->retryButton()->isVisibleTo(tab));
    // The click only starts the load, so the test waits for the empty state, which proves that the
    // second answer was used.
    tab->retryButton()->click();
    ASSERT_TRUE(waitUntil([tab] { return tab->showsEmpty(); }));
}

TEST_F(ReportsTabFixture, TheDetailShowsMarkupAsTextAndTheAttachmentIsSavedAsSent)
{
    serveCrashPages(1);
    // The length is given because the string would otherwise end at the zero byte at index 4. It
    // counts the 14 characters written plus the literal's own terminating zero, so the attachment
    // has a zero inside and one at its end.
    const std::string bytes("MDMP\0\x01\x02 binary", 15);
    // Viewing fetches the full report by id. The first card on page 1 has id 11, from 1 * 10 + 1.
    backend.on("GET", reportsApi("admin/crash_report_view/11"),
               FakeResponse::json({{"status", true},
                                   {"report", {{"id", 11}, {"user_name", "<b>boom</b> <img src=x>"}, {"report", "<b>boom</b> <img src=x>"},
                                               {"kind", "native_dump"}, {"filename", "../../.ssh/authorized_keys"},
                                               {"attachment_path", "crash/11.bin"}, {"error_msg", "SIGSEGV"}}}}));
    backend.on("GET", reportsApi("admin/crash_report_attachment/11"), FakeResponse::bytes(bytes));
    ReportsTab* tab = openCrash();
    testsupport::run(tab->viewReport(tab->shown().front()));
    ReportDetailDialog* dialog = tab->detailDialog();
    ASSERT_NE(dialog, nullptr);
    // If the view took the text as HTML, the tags would be missing from its plain text.
    EXPECT_EQ(dialog->textView()->toPlainText(), QStringLiteral("<b>boom</b> <img src=x>"));
    // The kind line shows the file name exactly as it was sent; only the name suggested for saving
    // is cut to its last component.
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("kindLine"))->text(), QStringLiteral("native_dump  •  ../../.ssh/authorized_keys"));
    // Reports 11 and 13 were unread. Viewing 11 takes its badge away at once, which leaves one.
    EXPECT_EQ(tab->listContent()->findChildren<QLabel*>(QStringLiteral("reportBadge")).size(), 1);
    dialog->copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("<b>boom</b> <img src=x>"));

    QTemporaryDir dir;
    QString offered;
    // Takes the place of the save dialog: it notes the suggested name and picks a file of that
    // name in the temporary folder, which is removed when the test ends.
    ReportsTab::setSaveDialogForTesting([&](QWidget*, QString title, QString suggested) {
        EXPECT_EQ(title, QStringLiteral("Save crash attachment"));
        offered = suggested;
        return dir.filePath(QFileInfo(suggested).fileName());
    });
    ASSERT_NE(dialog->downloadButton(), nullptr);
    testsupport::run(tab->downloadAttachment(11, QStringLiteral("../../.ssh/authorized_keys")));
    EXPECT_EQ(QFileInfo(offered).fileName(), QStringLiteral("authorized_keys"));
    QFile saved(dir.filePath(QStringLiteral("authorized_keys")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Compares every byte, so a save that stopped at the zero byte or converted the text would
    // fail.
    EXPECT_EQ(saved.readAll(), QByteArray::fromStdString(bytes));

    // The folders in this path do not exist, so the file cannot be opened for writing. The notice
    // is looked up on the dialog, not on the screen behind it.
    ReportsTab::setSaveDialogForTesting([&](QWidget*, QString, QString) { return dir.filePath(QStringLiteral("missing/dir/x.bin")); });
    testsupport::run(tab->downloadAttachment(11, QStringLiteral("x.bin")));
    EXPECT_TRUE(Notice::current(dialog)->text().startsWith(QStringLiteral("Could not save: ")));
}

// The report text reads light grey on a near-black panel in both appearances, as a
// terminal shows it, whatever the theme around it.
TEST_F(ReportsTabFixture, TheReportTextIsLightOnANearBlackPanelInBothLooks)
{
    serveCrashPages(1);
    backend.on("GET", reportsApi("admin/crash_report_view/11"),
               FakeResponse::json({{"status", true}, {"report", {{"id", 11}, {"user_name", "A"}, {"report", "Thread 1 crashed\n  at main()"}}}}));
    // Each run builds the screen and the dialog anew under the appearance in force. The ASSERT
    // inside returns from this lambda only, so a failure in one look does not keep the other from
    // being tried.
    const auto look = [this](const char* name) {
        SCOPED_TRACE(name);
        ReportsTab* tab = openCrash();
        testsupport::run(tab->viewReport(tab->shown().front()));
        ReportDetailDialog* dialog = tab->detailDialog();
        ASSERT_NE(dialog, nullptr);
        // Lets pending layout and paint events run before the picture is taken.
        QApplication::processEvents();
        const QImage panel = dialog->textView()->grab().toImage();
        // The report has just two lines at the top of the panel, so a point 20 pixels above the
        // bottom edge shows bare background.
        const QColor ground = panel.pixelColor(panel.width() / 2, panel.height() - 20);
        EXPECT_LT(ground.lightnessF(), 0.2) << ground.name().toStdString();
        // Strokes are thin and smoothed, so a single fixed point could miss them. The lightest
        // pixel of the top left third, where the text begins, is used instead.
        double lightest = 0;
        for (int y = 0; y < panel.height() / 3; ++y)
            for (int x = 0; x < panel.width() / 3; ++x)
                lightest = std::max(lightest, double(panel.pixelColor(x, y).lightnessF()));
        EXPECT_GT(lightest, 0.7) << "the text is light";
        // Dialog and screen go before the appearance changes, so no widget is carried over from
        // one look to the next.
        dialog->reject();
        screen.reset();
        QApplication::processEvents();
    };
    {
        // The block ends the light appearance before the dark one is set up, so the two do not
        // overlap.
        testsupport::LightAppearance light;
        look("light");
    }
    testsupport::DarkAppearance dark;
    look("dark");
}

// ---- one table over what tells the two kinds apart ----

struct ReportKindCase {
    // Becomes the end of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    bool crash;
    const char* listCall;
    const char* deleteCall;
    const char* cleanCall;
    const char* badge;        // on the first card (the crash kind marks only unread ones)
    int badges;               // of the two cards
    // The button's words, expected after "Delete Report? / " in the noted confirmation.
    const char* deleteLabel;
    const char* cleanLabel;
    bool searchSent;          // the backend searches, not the loaded page
};

// The fixture already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ReportKinds : public ReportsTabFixture, public ::testing::WithParamInterface<ReportKindCase> {};

TEST_P(ReportKinds, SearchIdsBadgesAndConfirmationsFollowTheKind)
{
    const ReportKindCase& k = GetParam();
    // Both lists are served in either case, because the debug tab is reached through the crash
    // tab.
    for (const bool crash : {true, false}) {
        const std::string list = crash ? "admin/crash_reports" : "diagnostic/debug_reports";
        // The two backends name the page count differently, and the tab has to read the right key
        // for its kind.
        const std::string pagesKey = crash ? "pages" : "total_pages";
        backend.onHandler("GET", reportsApi(list), [crash, pagesKey](const testsupport::RecordedRequest&) {
            Json a = crash ? crashReport(7, "a&b +c") : debugReport(7, "a&b +c");
            Json b = crash ? crashReport(8, "Meera", true) : debugReport(8, "Meera");
            // The page number is sent as text here, which the tab must accept as well.
            return FakeResponse::json({{"status", true}, {"reports", {a, b}}, {"page", "1"}, {pagesKey, 1}});
        });
    }
    backend.on("POST", reportsApi(k.deleteCall), FakeResponse::json({{"status", true}}));
    backend.on("POST", reportsApi(k.cleanCall), FakeResponse::json({{"status", true}, {"message", "Cleaned"}}));
    ReportsTab* tab = k.crash ? openCrash() : openDebug();
    ASSERT_EQ(tab->shown().size(), 2u);
    const auto badges = tab->listContent()->findChildren<QLabel*>(QStringLiteral("reportBadge"));
    // The second crash report is already viewed and has no badge, hence one; debug reports are
    // marked regardless, hence two.
    ASSERT_EQ(int(badges.size()), k.badges);
    EXPECT_EQ(badges.front()->text(), QString::fromUtf8(k.badge));

    // The outer spaces are trimmed and the inner one is kept, so the text looked for is "a&b +c".
    tab->searchBar()->field()->setText(QStringLiteral(" a&b +c "));
    testsupport::run(tab->search());
    const auto lists = backend.requestsTo(reportsApi(k.listCall));
    if (k.searchSent) {
        EXPECT_EQ(lists.back().param("search"), "a&b +c");
        EXPECT_EQ(tab->shown().size(), 2u); // what the backend found is shown as it came
    } else {
        for (const auto& r : lists)
            EXPECT_EQ(r.target.find("search"), std::string::npos);
        // The crash list is filtered on the spot: report 7 bears the typed name and Meera's report
        // 8 drops out.
        ASSERT_EQ(tab->shown().size(), 1u);
        EXPECT_EQ(tab->shown().front()["id"], 7);
    }

    testsupport::run(tab->deleteOne(7));
    EXPECT_EQ(confirmations.back(), QStringLiteral("Delete Report? / ") + QString::fromUtf8(k.deleteLabel));
    EXPECT_EQ(backend.requestsTo(reportsApi(k.deleteCall)).back().json()["ids"], Json::array({7}));
    testsupport::run(tab->cleanOld());
    EXPECT_EQ(confirmations.back(), QStringLiteral("Clean reports older than 7 days? / ") + QString::fromUtf8(k.cleanLabel));
    EXPECT_EQ(backend.requestsTo(reportsApi(k.cleanCall)).size(), 1u);
    // When the backend sends a message with its success, that message is the one shown.
    EXPECT_EQ(snack(), QStringLiteral("Cleaned"));
}

// "Clean 7d+" and the question it asks have orange buttons whose words read on them, in
// light and in dark; answering Cancel sends nothing.
TEST_P(ReportKinds, TheCleanUpAsksWithAnOrangeButton)
{
    const ReportKindCase& k = GetParam();
    backend.on("GET", reportsApi("admin/crash_reports"),
               FakeResponse::json({{"status", true}, {"reports", {crashReport(7, "Meera")}}, {"page", 1}, {"pages", 1}}));
    backend.on("GET", reportsApi("diagnostic/debug_reports"),
               FakeResponse::json({{"status", true}, {"reports", {debugReport(8, "Meera")}}, {"page", 1}, {"total_pages", 1}}));
    // Removes the fixture's automatic yes, so that the real question appears and can be measured
    // and clicked.
    ReportsTab::setConfirmForTesting({});
    for (const bool dark : {false, true}) {
        const char* lookName = dark ? "dark" : "light";
        // Declared in the loop body so that the dark appearance lasts for the whole pass and ends
        // with it. In the light pass the pointer stays null.
        std::unique_ptr<testsupport::DarkAppearance> darkLook;
        if (dark)
            darkLook = std::make_unique<testsupport::DarkAppearance>();
        ReportsTab* tab = k.crash ? openCrash() : openDebug();
        const testsupport::FilledLook bar = testsupport::filledLookOf(tab->searchBar()->cleanButton());
        // Hue is a circle of 360 degrees, so the shorter way round counts. A hue of 350 is 322
        // away one way and 38 the other, and fails; 10 is 18 away and passes. Qt gives a pure grey
        // the hue -1, which is 29 away and fails too.
        const int barOff = std::abs(bar.fill.hsvHue() - 28);
        EXPECT_LE(std::min(barOff, 360 - barOff), 25) << lookName << " Clean 7d+ " << bar.fill.name().toStdString();
        EXPECT_GE(bar.wordsRatio, 4.5) << lookName << " Clean 7d+ " << bar.fill.name().toStdString();
        testsupport::clickOn(tab->searchBar()->cleanButton());
        const testsupport::ConfirmLook look = testsupport::shownConfirmation();
        ASSERT_TRUE(look.box && look.yes && look.no) << lookName;
        EXPECT_EQ(look.yes->text(), QString::fromUtf8(k.cleanLabel));
        const int off = std::abs(look.fill.hsvHue() - 28);
        EXPECT_LE(std::min(off, 360 - off), 25) << lookName << " fill " << look.fill.name().toStdString();
        // A colour close to grey can still have an orange hue, so some saturation is asked for as
        // well.
        EXPECT_GT(look.fill.hsvSaturation(), 60) << lookName << " fill " << look.fill.name().toStdString();
        EXPECT_GE(look.wordsRatio, 4.5) << lookName << " fill " << look.fill.name().toStdString();
        testsupport::clickOn(look.no);
        // Waits for the question to close before the screen beneath it is destroyed.
        ASSERT_TRUE(waitUntil([&] { return !look.box->isVisible(); }));
        screen.reset();
    }
    // Checked after both passes, so it covers the Cancel answer in the light and the dark look.
    EXPECT_TRUE(backend.requestsTo(reportsApi(k.cleanCall)).empty());
}

// The lambda at the end takes each row's name, so failures are reported as "crash" or "debug"
// instead of by index.
INSTANTIATE_TEST_SUITE_P(
    CrashAndDebug, ReportKinds,
    ::testing::Values(ReportKindCase{"crash", true, "admin/crash_reports", "admin/crash_reports_delete",
                                     "admin/crash_reports_delete_old", "NEW", 1, "Delete", "Clean Up", false},
                      ReportKindCase{"debug", false, "diagnostic/debug_reports", "diagnostic/debug_reports_delete",
                                     "diagnostic/debug_reports_delete_old", "DEBUG", 2, "OK", "OK", true}),
    [](const ::testing::TestParamInfo<ReportKindCase>& info) { return std::string(info.param.name); });

// ---- pictures, on Xvfb in <build>/screenshots/crash_debug_*.png ----

class CrashDebugShots : public ReportsTabFixture {};

TEST_F(CrashDebugShots, BothTabsSelectModeAndACrashDetail)
{
    serveCrashPages(2);
    backend.on("GET", reportsApi("diagnostic/debug_reports"),
               FakeResponse::json({{"status", true}, {"reports", {debugReport(7, "Ravi Kumar"), debugReport(8, "Meera Iyer")}},
                                   {"page", 1}, {"total_pages", 1}}));
    backend.on("GET", reportsApi("admin/crash_report_view/11"),
               FakeResponse::json({{"status", true},
                                   {"report", {{"id", 11}, {"user_name", "user11"}, {"user_email", "user11@example.com"},
                                               {"platform", "linux"}, {"app_version", "3.2.0"}, {"created_at", "2026-12-01 10:00"},
                                               {"report", "<b>boom</b> <img src=x>\nThread 1 crashed\n  at Export::run()"},
                                               {"kind", "native_dump"}, {"filename", "../../.ssh/authorized_keys"},
                                               {"attachment_path", "crash/11.bin"}, {"error_msg", "SIGSEGV in render thread"}}}}));
    ReportsTab* crash = openCrash();
    // Sets the size of the saved pictures, replacing the 900 by 700 that the helper uses.
    screen->resize(1000, 640);
    EXPECT_TRUE(testsupport::saveShot(screen.get(), QStringLiteral("crash_debug_crash_tab")));
    crash->startSelecting(11);
    crash->toggle(13);
    EXPECT_TRUE(testsupport::saveShot(screen.get(), QStringLiteral("crash_debug_select_mode")));
    // Leaves select mode before a report is opened, so that the detail is reached from the
    // ordinary list.
    crash->cancelSelecting();
    testsupport::run(crash->viewReport(crash->shown().front()));
    ASSERT_NE(crash->detailDialog(), nullptr);
    EXPECT_TRUE(testsupport::saveShot(crash->detailDialog(), QStringLiteral("crash_debug_detail")));
    crash->detailDialog()->close();
    // Switches tabs on the same screen, where openDebug would build a new one and lose the size
    // set above.
    screen->tabs()->setCurrentIndex(1);
    ReportsTab* debug = screen->debugTab();
    ASSERT_TRUE(waitUntil([debug] { return !debug->loading(); }));
    EXPECT_TRUE(testsupport::saveShot(screen.get(), QStringLiteral("crash_debug_debug_tab")));
}

} // namespace
