// The Drive button of the export result view against the fake backend and a fake Drive,
// both on 127.0.0.1: the agency's upload chain and its failures, the reporter's hand-off
// to the upload queue, the dialogs, and that the Drive token and the upload session
// address never reach a console line or a file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QDialog>
#include <QDirIterator>
#include <QLabel>
#include <QPushButton>

#include <nlohmann/json.hpp>

#include <mutex>

#include "app/config/env.h"
#include "app/models/project_model.h"
#include "app/screens/export_drive_send.h"
#include "app/screens/export_result_view.h"
#include "app/screens/export_screen.h"
#include "app/screens/upload_queue_screen.h"
#include "app/services/api_service.h"
#include "app/services/auth_service.h"
#include "app/services/drive_upload_service.h"
#include "app/services/news_export_store.h"
#include "app/services/raw_report_sync_service.h"
#include "app/services/settings_service.h"
#include "app/services/upload_queue_service.h"
#include "app/widgets/export_settings_panel.h"
#include "support/event_wait.h"
#include "support/fake_backend.h"
#include "support/fake_drive.h"
#include "support/isolated_home.h"
#include "support/real_input.h"
#include "support/run_task.h"
#include "support/test_files.h"

using testsupport::FakeResponse;
using testsupport::run;
using testsupport::saveShot;
using Json = nlohmann::ordered_json;

namespace {

// The fake backend hands this token out and the fake Drive is built with it. Its text is
// distinctive, so finding it in a log line or a file can only mean a leak.
constexpr const char* kDriveToken = "ya29.DRIVE-TOKEN-never-logged";
const std::string kDriveApi = "/v19/index.php/";

// Every console line of the test, for the secret checks.
struct DriveConsole {
    // Qt may call the message handler from any thread, so lines() is only touched with this mutex
    // held. Both are static because a message handler is a plain function without an object.
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    static QStringList& lines()
    {
        static QStringList l;
        return l;
    }
    // Installing a handler replaces Qt's own output, so each line is also printed to stderr to
    // keep it visible in the test log.
    static void handler(QtMsgType, const QMessageLogContext&, const QString& text)
    {
        std::lock_guard lock(mutex());
        lines() << text;
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }
};

// Each test gets its own home folder, a fake backend and a fake Drive. Most build a finished
// export with finished(), tap the Drive button and then read what the two fakes received. TearDown
// searches the console lines and the home folder for secrets, so every test on this fixture is
// also a leak test.
class DriveHandoff : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Installed before the servers and services are touched, so that their first lines are
        // checked as well.
        previousHandler_ = qInstallMessageHandler(&DriveConsole::handler);
        ASSERT_TRUE(backend.start());
        ASSERT_TRUE(drive.start());
        // The address is read after start(), once the fake is listening. The services are single
        // instances shared by all tests, so each is reset to drop what an earlier test left in it.
        Env::setOverrides(QString::fromStdString(backend.baseUrl()), QStringLiteral("s"));
        ApiService::instance().resetForTesting();
        AuthService::instance().resetForTesting();
        UploadQueueService::instance().resetForTesting();
        NewsExportStore::instance().resetForTesting();
        // This setting points the Drive client at the fake Drive instead of the real service.
        run(SettingsService::write(QStringLiteral("drive_api_base"), QString::fromStdString(drive.baseUrl())));
        // These are the answers of a run without problems. A test that needs a failure registers
        // the same route again with another answer. The agency's reply carries the token, while
        // the reporter's only says that access is allowed.
        backend.on("GET", kDriveApi + "agency/drive_access_token",
                   FakeResponse::json({{"status", true}, {"access_token", kDriveToken}, {"message", "ok"}}));
        backend.on("GET", kDriveApi + "reporter/drive_access_token", FakeResponse::json({{"status", true}}));
        backend.on("POST", kDriveApi + "report/create", FakeResponse::json({{"status", true}, {"id", 77}}));
        backend.on("POST", kDriveApi + "report/upload_log", FakeResponse::json({{"status", true}}));
        // A finished video of a few MB, so that the upload reports progress along the way.
        video = home.path("exports/news_1700000000000.mp4");
        QByteArray bytes(6 << 20, '\0');
        // The pattern repeats every 256 bytes and goes through all byte values, for example 0,
        // 131, 6 (262 & 0xFF). The product is an int: it fits for these 6291456 bytes but would
        // overflow beyond about 16.3 million.
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 131) & 0xFF);
        ASSERT_TRUE(testsupport::writeFile(video, bytes));
        ExportSettingsPanel::onShownForTesting = [](ExportSettingsPanel&) {}; // left open: nothing is exported
        // Counts the requests to open the uploads screen instead of opening it. The hook holds
        // this fixture's address, so it must be cleared before the fixture is gone.
        ExportDriveSend::openUploadsForTesting = [this](QWidget*) { ++uploadsOpened; };
    }
    void TearDown() override
    {
        ExportDriveSend::openUploadsForTesting = {};
        ExportSettingsPanel::onShownForTesting = {};
        ExportScreen::userForTesting = {};
        UploadQueueService::instance().resetForTesting();
        NewsExportStore::instance().resetForTesting();
        ApiService::instance().resetForTesting();
        Env::clearOverrides();
        qInstallMessageHandler(previousHandler_);
        // Runs last, so that lines logged while the services reset are searched too. The home
        // folder and the fake Drive are members and still exist here, which the search needs.
        expectNoSecretsAnywhere();
    }
    static void setUser(const char* type)
    {
        // The user type decides whether the button uploads to Drive itself or hands the video to
        // the queue. Each inner pair starts with a string, so the braces build a JSON object and
        // not an array.
        ExportScreen::userForTesting = std::make_shared<const Json>(
            Json{{"id", 5}, {"user_type", type}, {"name", "Ana"}, {"email", "ana@example.org"}, {"parent_agency_id", 3}});
    }
    // A result view of a finished export, without running the export.
    std::unique_ptr<ExportScreen> finished(const char* userType, int width = 1280)
    {
        // Set before the screen is built, so that the screen has this user from its start.
        setUser(userType);
        const QDateTime t = QDateTime::fromString(QStringLiteral("2026-03-01T10:00:00"), Qt::ISODate);
        auto screen = std::make_unique<ExportScreen>(ProjectModel(QStringLiteral("p_news"), QStringLiteral("Flood report"), t, t, {}, 45, true));
        screen->resize(width, 760);
        screen->show();
        // The run has to be finished before the result is rebuilt, since the view shows the state
        // of the run. The short spin lets the event loop lay the widgets out.
        screen->run().finishForTesting(video);
        screen->rebuildResult();
        testsupport::spin(100);
        return screen;
    }
    // Looked up again at each call, so a test never holds on to a button that a rebuilt result
    // view has replaced.
    static QPushButton* driveButton(ExportScreen& s) { return s.resultView()->findChild<QPushButton*>(QStringLiteral("resultDrive")); }
    // Finds the dialog by object name among the screen's children, and gives nullptr when there is
    // none.
    static QDialog* dialog(ExportScreen& s, const char* name) { return s.findChild<QDialog*>(QString::fromLatin1(name)); }
    static QString dialogText(QDialog* d, const char* label)
    {
        auto* l = d->findChild<QLabel*>(QString::fromLatin1(label));
        return l ? l->text() : QString();
    }
    // Taps the Drive button and waits until the tap's work has ended.
    void tap(ExportScreen& s)
    {
        driveButton(s)->click();
        // The wait also ends at once when the tap started no upload. The spin after it gives
        // dialogs and new labels time to appear. A failed ASSERT here leaves only tap(), not the
        // test that called it.
        ASSERT_TRUE(testsupport::waitUntil([&] { return !s.driveSend()->uploading(); }, 60000));
        testsupport::spin(150);
    }
    // Call this only after a log request has arrived, as back() needs at least one entry.
    Json lastLog() { return backend.requestsTo(kDriveApi + "report/upload_log").back().json(); }
    static Json pendingLogs()
    {
        // With exceptions off, a file that is absent or broken gives a discarded value. That value
        // is not an array, so callers check is_array() before they index it.
        return Json::parse(testsupport::readFile(RawReportSyncService::path()).toStdString(), nullptr, false);
    }
    void expectNoSecretsAnywhere()
    {
        // The token is the same in every test, but the session secrets are known only to the fake
        // Drive, which made them up during this test.
        QStringList secrets{QString::fromLatin1(kDriveToken)};
        for (const std::string& s : drive.sessionSecrets())
            secrets << QString::fromStdString(s);
        {
            // The lock covers lines that another thread may still be adding. The list is static,
            // so it is emptied at the end, and the next test then searches only its own lines.
            std::lock_guard lock(DriveConsole::mutex());
            for (const QString& line : DriveConsole::lines())
                for (const QString& secret : secrets)
                    EXPECT_FALSE(line.contains(secret)) << "console: " << line.toStdString();
            DriveConsole::lines().clear();
        }
        // Hidden files and subfolders are included, because settings and state files may sit in
        // either. Each file is read whole and compared as UTF-8 bytes.
        QDirIterator it(home.path(""), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QByteArray content = testsupport::readFile(file);
            for (const QString& secret : secrets)
                EXPECT_FALSE(content.contains(secret.toUtf8())) << "file: " << file.toStdString();
        }
    }

    // Declared before the fakes, so the home folder is built first and removed last.
    testsupport::IsolatedHome home;
    testsupport::FakeBackend backend;
    testsupport::FakeDrive drive{kDriveToken};
    QString video;
    int uploadsOpened = 0;
    QtMessageHandler previousHandler_ = nullptr;
};

} // namespace

TEST_F(DriveHandoff, AgencyChainEndsInTheUploadedDialog)
{
    auto screen = finished("agency");
    QPushButton* button = driveButton(*screen);
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->text().endsWith(QStringLiteral("Upload to Drive")));
    EXPECT_TRUE(saveShot(screen.get(), QStringLiteral("drive_button_agency_ready")));

    std::vector<double> progress;
    QStringList labels;
    // Values are recorded only while uploading() is true, so the state after the end does not mix
    // into the progress list. The label is read at the same moment to show that the button follows
    // the progress.
    QObject::connect(screen->driveSend(), &ExportDriveSend::changed, screen.get(), [&] {
        ExportDriveSend* s = screen->driveSend();
        if (!s->uploading())
            return;
        progress.push_back(s->progress());
        if (QPushButton* b = driveButton(*screen))
            labels << b->text();
    });
    button->click();
    // The picture is taken from the waiting loop, never from inside a network signal.
    bool shotWhileUploading = false;
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            // The flag takes the result of saveShot, so a failed picture is tried again at the
            // next poll and a good one is taken only once.
            ExportDriveSend* s = screen->driveSend();
            if (!shotWhileUploading && s->uploading() && s->progress() > 0.2)
                shotWhileUploading = saveShot(screen.get(), QStringLiteral("drive_button_agency_uploading"));
            return !s->uploading();
        },
        60000));

    QDialog* done = nullptr;
    // The condition also stores the dialog it finds, so done is set when the wait succeeds.
    ASSERT_TRUE(testsupport::waitUntil([&] { return (done = dialog(*screen, "driveUploadedDialog")) != nullptr; }, 10000));
    EXPECT_EQ(dialogText(done, "driveDialogTitle"), QStringLiteral("Uploaded to Google Drive"));
    EXPECT_EQ(dialogText(done, "driveDialogLink"), QStringLiteral("https://drive.example/file/d/file_1/view"));
    EXPECT_TRUE(saveShot(done, QStringLiteral("drive_uploaded_dialog_agency")));
    done->findChild<QPushButton*>(QStringLiteral("driveDialogCopy"))->click();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("https://drive.example/file/d/file_1/view"));
    EXPECT_TRUE(done->isVisible()); // "Copy link" leaves it open
    done->findChild<QPushButton*>(QStringLiteral("driveDialogDone"))->click();

    // Token, report, folder tree, upload, record.
    const auto folders = drive.folders();
    // The tree is "News Reports", then today's date, then the report's own folder. The 77 in
    // "report_77" is the id from the report/create answer, so the report has to be created before
    // the folders.
    ASSERT_EQ(folders.size(), 3u);
    EXPECT_EQ(folders[0].name, "News Reports");
    EXPECT_EQ(folders[0].parent, "root");
    EXPECT_EQ(folders[1].name, QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString());
    EXPECT_EQ(folders[1].parent, folders[0].id);
    EXPECT_EQ(folders[2].name, "report_77");
    const auto uploads = drive.uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].name, "news_1700000000000.mp4");
    EXPECT_EQ(uploads[0].parent, folders[2].id);
    EXPECT_EQ(uploads[0].mime, "video/mp4");
    EXPECT_EQ(uploads[0].bytes, size_t(6 << 20));
    EXPECT_EQ(backend.requestsTo(kDriveApi + "report/create")[0].json()["file_name"], "news_1700000000000.mp4");
    // The whole body is compared. Objects of an ordered_json are equal only with the same keys in
    // the same order, so an added, dropped or moved field fails here.
    EXPECT_EQ(lastLog(), (Json{{"id", 77},
                               {"file_name", "news_1700000000000.mp4"},
                               {"drive_file_id", "file_1"},
                               {"drive_link", "https://drive.example/file/d/file_1/view"},
                               {"drive_folder_id", folders[2].id},
                               {"file_size", 6 << 20}}));

    // The progress must come in several steps and never go back. The last value is checked against
    // 0.9 and not 1, because changes after uploading() turns false are not recorded.
    ASSERT_GE(progress.size(), 3u);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_GT(progress.back(), 0.9);
    EXPECT_TRUE(labels.filter(QStringLiteral("Uploading… ")).size() >= 2) << labels.join(" | ").toStdString();
    EXPECT_TRUE(testsupport::waitUntil([&] { return driveButton(*screen)->text().endsWith(QStringLiteral("Copy Drive link")); }, 10000))
        << driveButton(*screen)->text().toStdString();
    EXPECT_TRUE(saveShot(screen.get(), QStringLiteral("drive_button_agency_uploaded")));

    // Sent is final: a tap only shows the dialog again.
    driveButton(*screen)->click();
    EXPECT_TRUE(testsupport::waitUntil([&] { return dialog(*screen, "driveUploadedDialog") != nullptr; }, 10000));
    // Still one upload, so the second tap sent nothing.
    EXPECT_EQ(drive.uploads().size(), 1u);
}

TEST_F(DriveHandoff, AgencyFailuresLeaveTheButtonReady)
{
    // One screen goes through all three failures, so each new tap also proves that the failure
    // before it left the button usable.
    auto screen = finished("agency", 520);
    // A full Drive: the snack, nothing uploaded.
    drive.setQuota(100LL << 20, 99LL << 20);
    // 100 MiB of space with 99 MiB used leaves 1 MiB, too little for the 6 MiB video. The space is
    // checked before any byte is sent.
    tap(*screen);
    EXPECT_EQ(screen->lastNotice(), QStringLiteral("Your Google Drive is full. Free up some space, then try again."));
    EXPECT_TRUE(drive.uploads().empty());
    EXPECT_TRUE(driveButton(*screen)->text().endsWith(QStringLiteral("Upload to Drive")));

    // The Drive refuses the token: the session-expired text.
    drive.setAuthStatus(401);
    // The full quota is still set, so the new text shows that a refused token is reported ahead of
    // the lack of space.
    tap(*screen);
    EXPECT_EQ(screen->lastNotice(), QStringLiteral("Drive session expired. Please reconnect Google Drive."));
    EXPECT_TRUE(drive.uploads().empty());

    // The agency has no Drive connected: the connect prompt.
    backend.on("GET", kDriveApi + "agency/drive_access_token", FakeResponse::json({{"status", false}}));
    // The fake Drive still answers 401, so the prompt shows that the backend is asked for the
    // token before Drive is contacted.
    tap(*screen);
    QDialog* prompt = dialog(*screen, "driveConnectDialog");
    ASSERT_TRUE(prompt);
    EXPECT_EQ(dialogText(prompt, "driveDialogBody"),
              QStringLiteral("Google Drive is not connected.\n\nConnect Google Drive from the \"My Users\" screen, then try uploading again."));
    EXPECT_FALSE(screen->driveSend()->uploaded());
}

TEST_F(DriveHandoff, ARefusedUploadLogIsQueuedAndTheDialogStillShows)
{
    backend.on("POST", kDriveApi + "report/upload_log", FakeResponse::json({{"status", false}, {"message", "busy"}}));
    auto screen = finished("agency");
    tap(*screen);
    // The video is already on Drive when the log is refused, so the send counts as done and only
    // the record has to be repeated.
    EXPECT_TRUE(dialog(*screen, "driveUploadedDialog"));
    EXPECT_TRUE(screen->driveSend()->uploaded());
    const Json pending = pendingLogs();
    ASSERT_TRUE(pending.is_array());
    ASSERT_EQ(pending.size(), 1u);
    // The stored entry keeps the fields of the refused request and adds the endpoint it belongs
    // to, so that it can be sent later.
    EXPECT_EQ(pending[0]["_endpoint"], "news");
    EXPECT_EQ(pending[0]["id"], 77);
    EXPECT_EQ(pending[0]["drive_file_id"], "file_1");
}

TEST_F(DriveHandoff, AReportWithoutIdUploadsToTheTop)
{
    // The reply reports success but holds no id, and without one there is no name for the report's
    // folder.
    backend.on("POST", kDriveApi + "report/create", FakeResponse::json({{"status", true}}));
    auto screen = finished("agency");
    tap(*screen);
    ASSERT_EQ(drive.uploads().size(), 1u);
    // The empty parent means that no folder was named in the upload.
    EXPECT_EQ(drive.uploads()[0].parent, "");
    EXPECT_TRUE(drive.folders().empty());
    const Json log = lastLog();
    // The two unknown values are logged differently: the id is left out, while the folder id is
    // present and null. The key must exist here, because reading an absent key of a const object
    // is not allowed.
    EXPECT_FALSE(log.contains("id"));
    EXPECT_TRUE(log["drive_folder_id"].is_null());
}

TEST_F(DriveHandoff, ReporterHandsTheVideoToTheQueue)
{
    // Puts the video on the not-sent list first, so that the later check can see the hand-over
    // take it off.
    run(NewsExportStore::instance().add(video, QStringLiteral("p_news"), QStringLiteral("Flood report")));
    // The queue starts sending at once; Drive holds the upload so the task stays active.
    drive.addFault({testsupport::FakeDrive::Fault::Kind::PauseAt, "news_1700000000000.mp4", 1 << 20});
    auto screen = finished("reporter", 520);
    EXPECT_TRUE(driveButton(*screen)->text().endsWith(QStringLiteral("Send to agency")));
    EXPECT_TRUE(screen->resultView()->findChild<QPushButton*>(QStringLiteral("resultLastTile"))->text().contains("Send later"));
    EXPECT_TRUE(saveShot(screen.get(), QStringLiteral("drive_button_reporter_ready")));
    tap(*screen);
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->driveSend()->uploaded(); }, 10000));
    // The button and the last tile follow the hand-over.
    testsupport::waitUntil([&] { return uploadsOpened >= 1 && driveButton(*screen)->text().endsWith(QStringLiteral("Sent")); }, 10000);
    // The result of the wait above is not checked, so these lines are what reports a hand-over
    // that did not finish. Exactly one opening is expected, even though the wait accepts more.
    EXPECT_EQ(uploadsOpened, 1);
    EXPECT_TRUE(driveButton(*screen)->text().endsWith(QStringLiteral("Sent")));
    EXPECT_TRUE(screen->resultView()->findChild<QPushButton*>(QStringLiteral("resultLastTile"))->text().contains("Done"));
    EXPECT_TRUE(saveShot(screen.get(), QStringLiteral("drive_button_reporter_sent")));
    EXPECT_TRUE(NewsExportStore::instance().items().empty());
    // Drive holds the upload after 1 MiB of 6. From here until release() the task cannot finish,
    // which keeps the state file and the busy check below steady.
    ASSERT_TRUE(testsupport::waitUntil([&] { return drive.waitPaused(0); }, 30000)); // the queue is sending it
    EXPECT_TRUE(drive.uploads().empty());

    const Json task = Json::parse(testsupport::readFile(UploadQueueService::stateFile()).toStdString());
    EXPECT_EQ(task["kind"], "news");
    EXPECT_TRUE(QString::fromStdString(task["id"].get<std::string>()).startsWith("news_p_news_"));
    EXPECT_EQ(task["status"], "uploading");
    // The task points at the exported file itself and not at a copy, so that file has to stay in
    // place until the queue has sent it.
    EXPECT_EQ(task["files"][0]["stagePath"], video.toStdString());
    EXPECT_EQ(task["files"][0]["size"], 6 << 20);
    EXPECT_EQ(task["isReporter"], false); // nobody is signed in to the session here
    UploadQueueScreen uploads;
    ASSERT_TRUE(testsupport::waitUntil([&] { return uploads.findChild<QLabel*>(QStringLiteral("uploadQueueStatus")) != nullptr; }, 5000));
    const QString chip = uploads.findChild<QLabel*>(QStringLiteral("uploadQueueStatus"))->text();
    EXPECT_TRUE(chip == QLatin1String("Queued") || chip == QLatin1String("Uploading") || chip == QLatin1String("Done")) << chip.toStdString();

    driveButton(*screen)->click(); // "Sent": the reporter's dialog, without a link
    testsupport::spin(100);
    QDialog* sent = dialog(*screen, "driveUploadedDialog");
    ASSERT_TRUE(sent);
    EXPECT_EQ(dialogText(sent, "driveDialogTitle"), QStringLiteral("Sent to your agency"));
    EXPECT_FALSE(sent->findChild<QPushButton*>(QStringLiteral("driveDialogCopy")));
    EXPECT_TRUE(saveShot(sent, QStringLiteral("drive_uploaded_dialog_reporter")));

    // A second video while that task is still queued: the busy snack.
    auto second = finished("reporter", 520);
    tap(*second);
    EXPECT_EQ(second->lastNotice(), QStringLiteral("Another send is already running. Open My Uploads to check it."));
    // A refused hand-over leaves the second screen unsent, so its button can be tapped again once
    // the queue is free.
    EXPECT_TRUE(driveButton(*second)->text().endsWith(QStringLiteral("Send to agency")));
    EXPECT_EQ(uploadsOpened, 1);
    // Lets the held upload run to its end. The wait keeps the rest of the test, and the resets in
    // TearDown, from meeting a queue that is still sending.
    drive.release();
    EXPECT_TRUE(testsupport::waitUntil([] { return !UploadQueueService::instance().running(); }, 30000));

    // "Done" on the sent video closes the screen without keeping it for a later send: a sent
    // video on the not-sent list would be offered again and never leave the export folder.
    bool closed = false;
    QObject::connect(screen.get(), &ExportScreen::closed, screen.get(), [&] { closed = true; });
    auto* done = screen->resultView()->findChild<QPushButton*>(QStringLiteral("resultLastTile"));
    ASSERT_TRUE(done && done->text().contains("Done"));
    testsupport::clickOn(done);
    ASSERT_TRUE(testsupport::waitUntil([&] { return closed; }, 5000));
    EXPECT_TRUE(NewsExportStore::instance().items().empty());
}

TEST_F(DriveHandoff, ReporterSendProblemsShowTheDialog)
{
    struct Case {
        const char* what;
        bool refused;
    };
    // The order matters: stop() takes the backend down for the rest of the test, so the case that
    // needs an answer from it comes first.
    for (const Case c : {Case{"access check refused", true}, Case{"backend unreachable", false}}) {
        SCOPED_TRACE(c.what);
        if (c.refused)
            backend.on("GET", kDriveApi + "reporter/drive_access_token", FakeResponse::json({{"status", false}}));
        else
            backend.stop();
        auto screen = finished("reporter", 520);
        tap(*screen);
        ASSERT_TRUE(testsupport::waitUntil([&] { return dialog(*screen, "driveSendProblemDialog") != nullptr; }, 30000));
        QDialog* problem = dialog(*screen, "driveSendProblemDialog");
        EXPECT_EQ(dialogText(problem, "driveDialogTitle"), QStringLiteral("Something went wrong"));
        EXPECT_FALSE(screen->driveSend()->uploaded());
        // No state file means that the check failed before a task was made, so nothing is left in
        // the queue to be sent later.
        EXPECT_FALSE(QFileInfo::exists(UploadQueueService::stateFile()));
        if (!c.refused) {
            EXPECT_TRUE(saveShot(problem, QStringLiteral("drive_send_problem_dialog")));
        }
    }
}

TEST(DriveButtonLabels, ByUserAndState)
{
    struct Case {
        bool reporter, uploading;
        double progress;
        bool uploaded;
        const char* label;
    };
    // 0.426 shows as 43%, so the percentage is rounded and not cut to 42. Once uploaded is true it
    // decides the label, whatever the progress says. The labels are read as UTF-8 because of the
    // "…" character.
    for (const Case c : {Case{false, false, 0, false, "Upload to Drive"}, Case{false, true, 0.426, false, "Uploading… 43%"},
                         Case{false, false, 1, true, "Copy Drive link"}, Case{true, false, 0, false, "Send to agency"},
                         Case{true, false, 0, true, "Sent"}})
        EXPECT_EQ(ExportDriveSend::buttonLabel(c.reporter, c.uploading, c.progress, c.uploaded), QString::fromUtf8(c.label));
    EXPECT_EQ(ExportDriveSend::folderDate(QDate(2026, 3, 7)), QStringLiteral("2026-03-07"));
}

TEST_F(DriveHandoff, DriveClientEdges)
{
    const QString token = QString::fromLatin1(kDriveToken);
    struct Quota {
        std::optional<long long> limit, usage;
        std::optional<qint64> free;
    };
    // Free space is the limit minus the usage: 1000 - 400 = 600. A usage above the limit, 1000 -
    // 1500, gives 0 and never a negative number. An account without a limit gives no value at all,
    // which is different from being full.
    for (const Quota q : {Quota{1000, 400, 600}, Quota{1000, 1500, 0}, Quota{std::nullopt, 10, std::nullopt}})
    {
        drive.setQuota(q.limit, q.usage);
        EXPECT_EQ(run(DriveUploadService::freeSpaceBytes(token)), q.free);
    }

    // Found by its exact name the second time, quotes and all.
    const QString first = run(DriveUploadService::ensureFolder(token, QStringLiteral("O'Brien's clips"), std::nullopt));
    // The first call passed no parent and this one passes an empty string. Both mean the top
    // level, so the same folder is found and no second one is made.
    EXPECT_EQ(run(DriveUploadService::ensureFolder(token, QStringLiteral("O'Brien's clips"), QString())), first);
    EXPECT_EQ(drive.folders().size(), 1u);
    // The quote in the name gets a backslash (%5C%27), or it would end the quoted name too early
    // and change the query. Spaces become "+", as in form encoding.
    EXPECT_EQ(DriveUploadService::folderQuery(QStringLiteral("a b'c"), QStringLiteral("root")),
              QStringLiteral("mimeType%3D%27application%2Fvnd.google-apps.folder%27+and+name%3D%27a+b%5C%27c%27+and+%27root%27+in+"
                             "parents+and+trashed%3Dfalse"));

    // An empty file: no progress, size 0, into the folder given.
    const QString empty = home.path("empty.mp4");
    testsupport::writeFile(empty, QByteArray());
    int reports = 0;
    // The callback would count each progress report. With no bytes to send there is no fraction to
    // report, yet the file is still created on Drive.
    const DriveUploadResult none = run(DriveUploadService::uploadFile(token, QStringLiteral("empty.mp4"), empty,
                                                                      [&](double) { ++reports; }, QStringLiteral("root")));
    EXPECT_EQ(none.size, 0);
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(drive.uploads().back().parent, "root");

    // Takes a function that starts the upload and not a running task, so that the start itself is
    // inside the try as well. Returns the text of the exception, or an empty string when the
    // upload went through.
    const auto failure = [&](std::function<QCoro::Task<DriveUploadResult>()> start) {
        try {
            run(start());
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    };
    EXPECT_EQ(failure([&] { return DriveUploadService::uploadFile(token, "x.mp4", home.path("none.mp4"), {}, std::nullopt); }),
              QStringLiteral("File not found"));
    // The file exists and the cancel check says yes from the start, so only that check can end
    // this upload.
    EXPECT_EQ(failure([&] { return DriveUploadService::uploadFile(token, "x.mp4", video, {}, std::nullopt, [] { return true; }); }),
              QStringLiteral("upload_cancelled"));
    // A session address on another host gets nothing.
    FakeResponse elsewhere = FakeResponse::text("", 200);
    elsewhere.headers["Location"] = "http://127.0.0.2:9/upload?upload_id=ELSEWHERE";
    drive.server().on("POST", "/upload/drive/v3/files", elsewhere);
    // Counted here because the empty file above has already been uploaded. An equal count
    // afterwards shows that this attempt stored nothing.
    const size_t before = drive.uploads().size();
    EXPECT_TRUE(failure([&] { return DriveUploadService::uploadFile(token, "x.mp4", video, {}, std::nullopt); })
                    .startsWith(QStringLiteral("Upload could not start")));
    EXPECT_EQ(drive.uploads().size(), before);
}
