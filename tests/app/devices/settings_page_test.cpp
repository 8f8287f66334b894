// The settings page against the fake backend: the debug report is marked sent only
// when the backend accepted it; the export folder card; the folder picker seam.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "app/screens/settings_screen.h"
#include "app/utils/app_dirs.h"
#include "app/services/settings_service.h"
#include "app/services/smart_logger.h"
#include "devices_test_support.h"
#include "support/root_shot.h"
#include "support/real_input.h"
#include "support/run_task.h"

using namespace devicetest;
using testsupport::FakeResponse;

namespace {

// Drives the settings page's actions directly as tasks, or through real clicks where scrolling or
// a dialog matters, and checks the notice shown, the requests received and the files left on disk.
// Session logs and the sent marker live in one folder, so a test that needs stored logs writes
// them before it sends. Static hooks on the page replace the folder picker, the upload and its
// question; they outlast a page, so the tests that set them put them back.
constexpr char kReport[] = "/v19/index.php/diagnostic/export_log";

class SettingsPageTest : public startuptest::AppFixture {
protected:
    SettingsScreen* open()
    {
        auto* page = host.push(new SettingsScreen);
        EXPECT_TRUE(waitUntil([&] { return !page->isLoading(); }));
        return page;
    }
    QString logs() const { return AppDirs::files() + QStringLiteral("/smart_logs"); }
    // Three sessions an hour apart, each a file of one line. The report test counts on this
    // number.
    void seedSessions()
    {
        for (const char* name : {"session_2026-03-10T09-00-00.json", "session_2026-03-10T10-00-00.json",
                                 "session_2026-03-10T11-00-00.json"})
            ASSERT_TRUE(writeFile(logs() + QLatin1Char('/') + QLatin1String(name), "{\"msg\":\"line\"}\n"));
    }
    Hosted host;
};

TEST_F(SettingsPageTest, NothingStoredSendsNothing)
{
    auto* page = open();
    testsupport::run(page->sendDebugReport());
    EXPECT_EQ(Notice::current(page)->text(), QStringLiteral("No logs available yet"));
    EXPECT_TRUE(backend.requestsTo(kReport).empty());
}

TEST_F(SettingsPageTest, DebugReportIsMarkedSentOnlyWhenAccepted)
{
    seedSessions();
    auto* page = open();
    // The marker file that records a successful send; its absence shows that the logs still count
    // as unsent.
    const QString lastSent = logs() + QStringLiteral("/.last_sent");
    // Two ways to fail: a well-formed answer that says no, and a server error whose body is not
    // JSON at all.
    const FakeResponse refusals[] = {FakeResponse::json(Json{{"status", false}, {"message", "Log store is full"}}),
                                     FakeResponse::text("<html>down</html>", 500, "text/html")};
    for (const auto& refusal : refusals) {
        // Requests from the round before are forgotten, so the count of 1 belongs to this attempt.
        backend.clearRequests();
        backend.on("POST", kReport, refusal);
        testsupport::run(page->sendDebugReport());
        ASSERT_EQ(backend.requestsTo(kReport).size(), 1u);
        EXPECT_NE(Notice::current(page)->text(), QStringLiteral("Debug report sent successfully"));
        EXPECT_FALSE(QFile::exists(lastSent));
    }
    EXPECT_EQ(Notice::current(page)->text().isEmpty(), false);

    backend.clearRequests();
    backend.on("POST", kReport, FakeResponse::json(Json{{"status", true}}));
    testsupport::run(page->sendDebugReport());
    const auto sent = backend.requestsTo(kReport);
    ASSERT_EQ(sent.size(), 1u);
    const Json body = sent[0].json();
    // All three sessions are still in the report after two failed attempts, so a refusal must not
    // use up any of them. The log text carries one heading per session.
    EXPECT_EQ(body["diagnostics"]["sessions"], 3);
    EXPECT_EQ(body["diagnostics"]["exportMethod"], "linux");
    EXPECT_EQ(QString::fromStdString(body["log_text"].get<std::string>()).count(QStringLiteral("=== session_")), 3);
    EXPECT_EQ(Notice::current(page)->text(), QStringLiteral("Debug report sent successfully"));
    EXPECT_TRUE(QFile::exists(lastSent));
}

TEST_F(SettingsPageTest, DebugModeOnTwiceStartsTwoSessions)
{
    // The logger is started before the page, so that the switch acts on a running logger.
    testsupport::run(SmartLogger::init()); // as at start-up, with Debug Mode off
    auto* page = open();
    // The off step in the middle is what ends the first session; the second start must then open a
    // file of its own.
    for (bool on : {true, false, true}) {
        testsupport::run(page->toggleDebugMode(on));
        if (on) { // session files are named by the second: the next start is named anew
            // The name is taken after the start and the loop waits until the clock gives a
            // different one. 1500 ms is longer than a full second, so the change falls within the
            // limit. Without the wait both sessions could get the same name and the count would be
            // 1.
            const QString named = SmartLogger::sessionFileName(QDateTime::currentDateTime());
            waitUntil([&named] { return SmartLogger::sessionFileName(QDateTime::currentDateTime()) != named; }, 1500);
        }
    }
    // Entries may still be held in memory, so they are written out before the folder is read.
    SmartLogger::flushNow();
    const QStringList files = QDir(logs()).entryList({QStringLiteral("session_*.json")}, QDir::Files);
    ASSERT_EQ(files.size(), 2) << files.join(' ').toStdString();
    for (const QString& name : files) {
        QFile f(logs() + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        // Both files need the opening lines, so the second start can't be a bare continuation of
        // the first.
        EXPECT_TRUE(text.contains(QStringLiteral("Debug Mode enabled from Settings")) && text.contains(QStringLiteral("System")))
            << name.toStdString();
    }
    EXPECT_TRUE(testsupport::run(SettingsService::getDebugMode()));
}

// The buttons redraw their card while they send; the page must stay where the user
// scrolled to, not jump back to the theme card at the top.
TEST_F(SettingsPageTest, SendingKeepsTheScrolledPlace)
{
    auto* page = open();
    // Opening sets the window to 760 high, so it is made lower afterwards to give the page
    // something to scroll.
    host.nav->resize(1000, 420);
    auto* bar = page->findChild<QScrollArea*>(QStringLiteral("pageScroll"))->verticalScrollBar();
    // The scroll range is known after the layout has run; until then the maximum can be 0.
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0; }));
    auto* send = page->findChild<QPushButton*>(QStringLiteral("sendDebugReport"));
    ASSERT_TRUE(send);
    testsupport::clickOn(send);
    const int place = bar->value();
    // The button must lie below the first screenful. At place 0 a jump to the top could not be
    // noticed and the last check would prove nothing.
    ASSERT_GT(place, 0);
    ASSERT_TRUE(waitUntil([&] { return Notice::current(page) && Notice::current(page)->text() == QStringLiteral("No logs available yet"); }));
    // A redraw may move the page a little after the notice appears, so the place is compared after
    // a further pause.
    QTest::qWait(50);
    EXPECT_EQ(bar->value(), place);
}

TEST_F(SettingsPageTest, ExportFolderCardAndCancelledPicker)
{
    const QString def = SettingsService::defaultExportPath();
    // Changing the letter case gives a path that differs from the default as text without naming
    // another folder. If the default is already all capitals, the lower-case form is used instead.
    testsupport::run(SettingsService::setExportPath(def.toUpper() == def ? def.toLower() : def.toUpper()));
    auto* page = open();
    EXPECT_TRUE(anyLabelContains(page, QStringLiteral("Custom location")));
    EXPECT_TRUE(page->findChild<QPushButton*>(QStringLiteral("resetFolder")));

    QFile settings(SettingsService::settingsFile());
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    // The raw bytes are kept, so the later comparison catches any change to the file, not just one
    // to the export path.
    const QByteArray before = settings.readAll();
    settings.close();
    // An empty optional is the picker's answer for a cancelled choice.
    SettingsScreen::folderPicker = [](QWidget*) { return std::optional<QString>(); };
    testsupport::run(page->pickExportFolder());
    // Cleared before the next assertion, which could leave the test early and let the hook reach
    // other tests.
    SettingsScreen::folderPicker = nullptr;
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_EQ(settings.readAll(), before);

    testsupport::run(page->resetExportFolder());
    EXPECT_EQ(page->exportFolder(), def);
    EXPECT_TRUE(anyLabelContains(page, QStringLiteral("Default (Downloads)")));
}

TEST_F(SettingsPageTest, AppLogsAskFirstNamingWhatIsSent)
{
    int sends = 0;
    QString asked;
    // The accessor is assigned through below, so auto matters here: it makes a copy that can be
    // put back at the end.
    auto saved = SettingsScreen::appLogUpload();
    // The first function gives the summary that the question is built from, the second stands for
    // the upload. In the summary 2 and 3 are the crash reports and console logs named in the
    // question.
    SettingsScreen::appLogUpload() = {
        []() -> QCoro::Task<AppLogSummary> { co_return AppLogSummary{2, 1, 1, 3}; },
        [&sends]() -> QCoro::Task<int> {
            ++sends;
            co_return 7;
        },
    };
    // Keeps the question's text and declines, so the first attempt must end without an upload.
    SettingsScreen::confirmAppLogs = [&asked](const QString& q) {
        asked = q;
        return false;
    };
    auto* page = open();
    testsupport::run(page->sendAppLogs());
    EXPECT_TRUE(asked.contains(QStringLiteral("2 crash report(s)")) && asked.contains(QStringLiteral("3 console log(s)")));
    EXPECT_EQ(sends, 0);
    SettingsScreen::confirmAppLogs = [](const QString&) { return true; };
    testsupport::run(page->sendAppLogs());
    EXPECT_EQ(sends, 1);
    EXPECT_EQ(Notice::current(page)->text(), QStringLiteral("App logs sent"));

    // Without the test's answer: the themed question of the other confirmations, over
    // the middle of the window; Cancel sends nothing.
    SettingsScreen::confirmAppLogs = nullptr;
    // Moves the window away from its starting place, so that the box has to follow the window to
    // pass the check on its position.
    page->window()->move(40, 30);
    // The task is kept and not run to its end here: it waits for an answer that the test itself
    // gives further down, so waiting for it now would never finish.
    auto sending = page->sendAppLogs();
    QMessageBox* box = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible())
                box = b;
        return box != nullptr;
    }));
    EXPECT_EQ(box->objectName(), QStringLiteral("confirmDialog"));
    // The horizontal and vertical distances between the centres are added and may come to 4 at
    // most: 2 and 2 pass, 3 and 2 do not.
    const QPoint off = box->geometry().center() - page->window()->geometry().center();
    EXPECT_LE(off.manhattanLength(), 4) << off.x() << "," << off.y();
    EXPECT_TRUE(testsupport::saveRootShot(QStringLiteral("send_app_logs_question")));
    for (QAbstractButton* b : box->buttons())
        if (b->text() == QLatin1String("Cancel"))
            b->click();
    // Finishes the task after the click, so that an upload started by mistake would be counted
    // before the next check.
    testsupport::run(std::move(sending));
    EXPECT_EQ(sends, 1);
    SettingsScreen::appLogUpload() = saved;
}

} // namespace

// The cards take 20 inside with 8 above and below; the four page tiles are flush with
// their panel, with the same margin.
TEST_F(SettingsPageTest, CardsAndTilesKeepTheirRoom)
{
    auto* page = open();
    // Equal spacings are merged, so the four tiles make up one entry. The list is sorted as text,
    // which puts padding 0 ahead of padding 20.
    EXPECT_EQ(cardRooms(page), (QStringList{QStringLiteral("padding 0, above 8, below 8, radius 12"),
                                            QStringLiteral("padding 20, above 8, below 8, radius 12")}));
}
