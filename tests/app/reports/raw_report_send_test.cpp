// The raw report send run and its form against the fake backend and the fake Drive on
// 127.0.0.1: what is created, uploaded and logged, and what a failure, a cancel or a
// second press leaves behind.
#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <nlohmann/json.hpp>

#include "app/screens/raw_report_upload/raw_report_send_run.h"
#include "app/screens/raw_report_upload_screen.h"
#include "support/real_input.h"
#include "app/services/drive_upload_service.h"
#include "app/services/settings_service.h"
#include "app/widgets/notice.h"
#include "app/widgets/report_dialogs.h"
#include "reports_test_fixture.h"
#include "support/fake_drive.h"
#include "support/test_paths.h"

using namespace reportstest;

namespace {

// signIn() picks one of the two token routes below by account type, while creating a report uses
// this one route for both.
constexpr char kRawCreate[] = "/v19/index.php/rawreport/create";
constexpr char kRawAgencyToken[] = "/v19/index.php/agency/drive_access_token";
constexpr char kRawReporterToken[] = "/v19/index.php/reporter/drive_access_token";
// The fake Drive, the token replies and the log watch all take this one string, so they have to
// stay in step.
constexpr char kRawToken[] = "drive-tok-raw";

// Spins the event loop for 150 ms before grabbing, so that pending layout and paint work is in the
// picture. A file of the same name is overwritten, so each call needs its own name. A failed save
// fails the test but does not stop it.
void rawShot(QWidget* w, const char* name)
{
    const QString dir = QString::fromStdString((testsupport::buildDir() / "screenshots").string());
    QDir().mkpath(dir);
    testsupport::spin(150);
    EXPECT_TRUE(w->grab().save(dir + QStringLiteral("/raw_") + QLatin1String(name) + ".png"));
}

VideoFileItem rawVisual(const QString& path, bool image = false, const QString& name = {})
{
    VideoFileItem item;
    item.path = path;
    item.name = name;
    item.isImage = image;
    // QFileInfo gives 0 for a path that does not exist, which is enough for the name and MIME
    // checks. Tests that really upload pass a file written by file().
    item.fileSize = QFileInfo(path).size();
    return item;
}

TEST(RawReportForm, TitlesNamesAndMimeTypes)
{
    // The day is not padded but the hour and minute are: 5 March at 09:07 gives "5 Mar 09:07".
    EXPECT_EQ(RawReportSendRun::defaultTitle(QDateTime(QDate(2024, 3, 5), QTime(9, 7))), QStringLiteral("Report 5 Mar 09:07"));
    EXPECT_EQ(RawReportSendRun::defaultTitle(QDateTime(QDate(2024, 12, 10), QTime(23, 59))), QStringLiteral("Report 10 Dec 23:59"));
    // The table covers the fallbacks as well. Case is ignored (clip.MOV), an unlisted or absent
    // extension becomes video/mp4 for a video and image/jpeg for an image, and a HEIC photo is
    // announced as image/jpeg.
    const std::vector<std::tuple<const char*, bool, const char*>> mimes = {
        {"clip.MOV", false, "video/quicktime"}, {"a.webm", false, "video/webm"},  {"a.mkv", false, "video/x-matroska"},
        {"a.avi", false, "video/x-msvideo"},    {"a.flv", false, "video/mp4"},    {"noext", false, "video/mp4"},
        {"p.HEIC", true, "image/jpeg"},         {"p.png", true, "image/png"},     {"p.webp", true, "image/webp"},
        {"p.gif", true, "image/gif"},           {"p", true, "image/jpeg"}};
    for (const auto& [name, image, mime] : mimes)
        EXPECT_EQ(RawReportSendRun::mimeFor(rawVisual(QStringLiteral("/x/") + name, image)), QString::fromUtf8(mime)) << name;
    // A backslash path is cut at its last backslash on every platform, so the folder never becomes
    // part of the shown name.
    EXPECT_EQ(RawReportSendRun::nameOf(rawVisual(QStringLiteral("C:\\cam\\a.mp4"))), QStringLiteral("a.mp4"));
    // A name set on the item wins over the one in its path.
    EXPECT_EQ(RawReportSendRun::nameOf(rawVisual(QStringLiteral("/x/a.mp4"), false, QStringLiteral("Shown.mp4"))), QStringLiteral("Shown.mp4"));
}

// Joins the fake backend to a fake Drive. SetUp() prepares the routes that do not depend on who is
// signed in. signIn() must follow in each test, because the token route depends on the account
// type. Tests then drive either a bare run from make() or the whole screen, and read the outcome
// back from both fakes.
class RawSend : public ReportsFixture {
protected:
    void SetUp() override
    {
        ReportsFixture::SetUp();
        ASSERT_TRUE(drive.start());
        // The address is read after start() and stored as a setting, which is how the code under
        // test is pointed at the fake instead of the real Drive.
        run(SettingsService::write(QStringLiteral("drive_api_base"), QString::fromStdString(drive.baseUrl())));
        // The default title contains the current time, so the screen's clock is pinned. The hook
        // is static and outlives the test, hence the reset in TearDown().
        RawReportUploadScreen::setClockForTesting([] { return QDateTime(QDate(2024, 3, 5), QTime(9, 7)); });
        backend.on("POST", kRawLogPath, FakeResponse::json({{"status", true}}));
        // The id 12 comes back in the folder name raw_12.
        backend.on("POST", kRawCreate, FakeResponse::json({{"status", true}, {"id", 12}}));
        // Questions are answered without opening a dialog. The title is recorded and chooseAnswer
        // is read at the moment of asking, so a test may set it just before the step that asks.
        ReportDialogs::seam().choose = [this](QWidget*, const ReportChoice& c) {
            asked.push_back(c.title);
            return chooseAnswer;
        };
    }
    void TearDown() override
    {
        // The choose hook captures this fixture, so it has to be dropped before the fixture is
        // destroyed.
        ReportDialogs::reset();
        RawReportUploadScreen::setClockForTesting(nullptr);
        ReportsFixture::TearDown();
    }
    void signIn(const std::string& type)
    {
        // The login reply has to be in place before login() runs. The user type inside it decides
        // which role the app takes on.
        backend.on("POST", kLogin, FakeResponse::json({{"status", true}, {"token", "tok-1"}, {"user", userWith("", type)}}));
        ASSERT_TRUE(run(auth().login(QStringLiteral("asha@example.com"), QStringLiteral("pw")))["status"].get<bool>());
        backend.on("GET", type == "reporter" ? kRawReporterToken : kRawAgencyToken,
                   FakeResponse::json({{"status", true}, {"access_token", kRawToken}}));
    }
    // A null existing report means a new one. The run is shared because send() takes it as a
    // shared pointer, and a test can press send again on the same object to check what it
    // remembers.
    std::shared_ptr<RawReportSendRun> make(const Json* existing = nullptr, bool reporter = false)
    {
        auto r = std::make_shared<RawReportSendRun>(existing, reporter);
        // The run has a clock of its own, apart from the screen's. It decides the day folder, here
        // 2024-03-05.
        r->now = [] { return QDateTime(QDate(2024, 3, 5), QTime(9, 7)); };
        return r;
    }
    QString file(const QString& name, int bytes = 3000) { return video(name, QByteArray(bytes, 'v')); }
    // Bodies come in order of arrival, so back() is the latest log, the one that tells what the
    // backend finally knows.
    std::vector<Json> logs() const
    {
        std::vector<Json> out;
        for (const auto& r : backend.requestsTo(kRawLogPath))
            out.push_back(r.json());
        return out;
    }
    std::vector<std::string> uploadedNames() const
    {
        std::vector<std::string> names;
        for (const auto& u : drive.uploads())
            names.push_back(u.name);
        return names;
    }

    // The upload of `name` stops early on the fake's thread until released.
    void holdUploadOf(const std::string& name)
    {
        testsupport::FakeDrive::Fault hold;
        hold.kind = testsupport::FakeDrive::Fault::Kind::PauseAt;
        hold.fileName = name;
        // The pause begins after 100 bytes, so the held file has to be larger than that. The tests
        // that use this write 200000 bytes.
        hold.bytes = 100;
        drive.addFault(hold);
    }

    testsupport::FakeDrive drive{kRawToken};
    SecretLogWatch tokenWatch{kRawToken};
    std::vector<QString> asked;
    // Matches no button, since answers are indexes counted from 0. Tests that confirm a cancel set
    // it to 1.
    int chooseAnswer = -1;
};

TEST_F(RawSend, ScriptOnlyCreatesTheReportFolderDraftAndScript)
{
    signIn("agency");
    auto r = make();
    // The spaces around the title are there to be cut: the create call and the last folder both
    // carry it trimmed.
    const auto out = run(RawReportSendRun::send(r, QStringLiteral(" Flood at the bridge "), QStringLiteral(" Water rising ")));
    ASSERT_EQ(out.ending, RawReportSendRun::Ending::done) << out.message.toStdString();
    EXPECT_TRUE(out.finalAccepted);
    EXPECT_EQ(backend.requestsTo(kRawCreate).size(), 1u);
    EXPECT_EQ(backend.requestsTo(kRawCreate)[0].json(), Json({{"title", "Flood at the bridge"}, {"kind", "raw"}}));
    std::vector<std::string> chain;
    for (const auto& f : drive.folders())
        chain.push_back(f.name);
    // The folders are nested in this order: a fixed root, the day from the run's clock, raw_ plus
    // the backend's id, then the title.
    EXPECT_EQ(chain, (std::vector<std::string>{"Raw Reports", "2024-03-05", "raw_12", "Flood at the bridge"}));
    const auto sent = logs();
    // One log goes out as a draft once the folder exists and one as the final after the upload.
    // The draft already names the folder, so a send that stops halfway still leaves the backend
    // knowing where to look.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]["files"], Json::array());
    EXPECT_FALSE(sent[0].contains("finalize"));
    // The last folder created is the innermost one, and that is the id the log has to carry.
    EXPECT_EQ(sent[0]["drive_folder_id"], drive.folders().back().id);
    EXPECT_EQ(uploadedNames(), std::vector<std::string>{"script.txt"});
    EXPECT_EQ(sent[1]["finalize"], true);
    EXPECT_EQ(sent[1]["files"], Json::array());
    EXPECT_EQ(sent[1]["script_drive_id"], drive.uploads()[0].id);
    EXPECT_EQ(sent[1]["title"], "Flood at the bridge");
    // Every request body the backend received is searched, not just the logs.
    for (const auto& req : backend.requests())
        EXPECT_EQ(req.body.find(kRawToken), std::string::npos) << "the Drive token goes to Drive only";
}

TEST_F(RawSend, EditAddsPhotosKeepsOrEmptiesTheScript)
{
    signIn("reporter");
    drive.addFile("s1", "script.txt", "fold-1", "Old script");
    const Json report = {{"id", 5}, {"drive_folder_id", "fold-1"}, {"title", "Fire"}, {"files", Json::array({1, 2, 3})},
                         {"script_drive_id", "s1"}};
    auto r = make(&report, true);
    // The load has to finish before the send, because the send compares the typed text with the
    // loaded script to decide whether to touch it.
    run(RawReportSendRun::loadExistingScript(r));
    ASSERT_EQ(r->loadedScript(), QStringLiteral("Old script"));
    r->addVisuals({rawVisual(file("a.png"), true), rawVisual(file("b.HEIC"), true)});
    // The trailing space is deliberate. After trimming, the text equals the loaded script, so no
    // script is uploaded and the log leaves script_drive_id out.
    auto out = run(RawReportSendRun::send(r, QStringLiteral("Fire"), QStringLiteral("Old script ")));
    ASSERT_EQ(out.ending, RawReportSendRun::Ending::done) << out.message.toStdString();
    // The report already has an id and a folder, so neither is made again.
    EXPECT_TRUE(backend.requestsTo(kRawCreate).empty());
    EXPECT_TRUE(drive.folders().empty());
    ASSERT_EQ(drive.uploads().size(), 3u); // the old script and the two photos
    // Index 0 is the script put there by addFile(), so the photos start at 1.
    EXPECT_EQ(drive.uploads()[1].mime, "image/png");
    EXPECT_EQ(drive.uploads()[2].mime, "image/jpeg");
    const Json final = logs().back();
    // The log lists the two photos of this run. The three files the report already had are not
    // repeated.
    EXPECT_EQ(final["files"].size(), 2u);
    EXPECT_FALSE(final.contains("script_drive_id"));
    EXPECT_EQ(final["drive_folder_link"], DriveUploadService::webFolderLink("fold-1").toStdString());

    // Blank text over a loaded script means the script was emptied: the old file is deleted, while
    // unchanged text left it alone.
    out = run(RawReportSendRun::send(r, QStringLiteral("Fire"), QStringLiteral("  ")));
    ASSERT_EQ(out.ending, RawReportSendRun::Ending::done);
    EXPECT_TRUE(logs().back()["script_drive_id"].is_null());
    // The deletion is waited for, since it may reach Drive after send() has returned.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !drive.deletedIds().empty(); }));
    EXPECT_EQ(drive.deletedIds(), std::vector<std::string>{"s1"});
}

TEST_F(RawSend, AScriptThatFailedToLoadIsLeftAlone)
{
    signIn("agency");
    // No file called "gone" is put on the fake Drive, so loading the script fails.
    const Json report = {{"id", 5}, {"drive_folder_id", "fold-1"}, {"script_drive_id", "gone"}};
    auto r = make(&report);
    run(RawReportSendRun::loadExistingScript(r));
    EXPECT_TRUE(r->scriptLoadFailed());
    // With the old script unread, the run cannot tell what the typed text would replace. It
    // therefore neither uploads, deletes nor mentions a script, and the send still ends as done.
    const auto out = run(RawReportSendRun::send(r, QStringLiteral("T"), QStringLiteral("typed over")));
    ASSERT_EQ(out.ending, RawReportSendRun::Ending::done);
    EXPECT_FALSE(logs().back().contains("script_drive_id"));
    EXPECT_TRUE(drive.uploads().empty());
    EXPECT_TRUE(drive.deletedIds().empty());
}

TEST_F(RawSend, SpaceTokenAndRefusedFinalLog)
{
    signIn("reporter");
    auto r = make(nullptr, true);
    r->addVisuals({rawVisual(file("a.mp4", 1000))});
    // A limit of 5000 with 4001 used leaves 999 bytes, one short of the 1000-byte video.
    drive.setQuota(5000, 4001);
    auto out = run(RawReportSendRun::send(r, QStringLiteral("T"), QString()));
    EXPECT_EQ(out.ending, RawReportSendRun::Ending::failed);
    EXPECT_EQ(out.message, QStringLiteral("Your agency's storage is full. Please ask your agency to free up space, then try again."));
    // Space is checked before the report is created, so a full Drive leaves no empty report on the
    // backend.
    EXPECT_TRUE(backend.requestsTo(kRawCreate).empty());
    // The flag has to drop after a failure, or the later presses on this same run could not go
    // ahead.
    EXPECT_FALSE(r->uploading());

    // A later reply for the same route replaces the earlier one, which is how the backend changes
    // its mind between presses.
    backend.on("GET", kRawReporterToken, FakeResponse::json({{"status", false}}));
    out = run(RawReportSendRun::send(r, QStringLiteral("T"), QString()));
    // A missing token has an ending of its own, so the screen can show a connect prompt instead of
    // a plain error.
    EXPECT_EQ(out.ending, RawReportSendRun::Ending::noToken);
    EXPECT_TRUE(backend.requestsTo(kRawCreate).empty());

    backend.on("GET", kRawReporterToken, FakeResponse::json({{"status", true}, {"access_token", kRawToken}}));
    // Without quota figures the space check has nothing to refuse, so the send goes on.
    drive.setQuota(std::nullopt, std::nullopt);
    FakeResponse refused = FakeResponse::json({{"status", false}});
    backend.on("POST", kRawLogPath, refused);
    out = run(RawReportSendRun::send(r, QStringLiteral("T"), QString()));
    ASSERT_EQ(out.ending, RawReportSendRun::Ending::done) << out.message.toStdString();
    // The files are in Drive by now, so a refused log does not make the send fail. It only clears
    // finalAccepted, and the log waits in the queue.
    EXPECT_FALSE(out.finalAccepted);
    EXPECT_EQ(RawReportSendRun::doneTexts(false, true).first, QStringLiteral("Files saved"));
    EXPECT_EQ(RawReportSendRun::doneTexts(false, false).first, QStringLiteral("Uploaded to Drive"));
    // Both the draft and the final log of this send were refused, yet the count is 1 and not 2.
    EXPECT_EQ(run(RawReportSyncService::pendingCount()), 1) << "one queued log per report, the latest";
}

TEST_F(RawSend, AFailedRunThenASecondPressSendsNothingTwice)
{
    signIn("agency");
    auto r = make();
    r->addVisuals({rawVisual(file("a.mp4")), rawVisual(file("b.mp4")), rawVisual(file("c.mp4"))});
    // The fault is spent by the first run: the second press gets b.mp4 through without the fault
    // being cleared.
    testsupport::FakeDrive::Fault fault;
    fault.kind = testsupport::FakeDrive::Fault::Kind::Status;
    fault.fileName = "b.mp4";
    fault.status = 500;
    drive.addFault(fault);
    auto out = run(RawReportSendRun::send(r, QStringLiteral("T"), QString()));
    ASSERT_EQ(out.ending, RawReportSendRun::Ending::failed);
    EXPECT_FALSE(out.message.isEmpty());
    // The run stops at b.mp4, so just a.mp4 is listed and c.mp4 has not been tried.
    EXPECT_EQ(logs().back()["files"].size(), 1u) << "the draft after the failure lists what arrived";
    const size_t folders = drive.folders().size();

    // The same run object is pressed again. It holds the report id, the folder and the finished
    // a.mp4, so it picks up at b.mp4.
    out = run(RawReportSendRun::send(r, QStringLiteral("T"), QString()));
    ASSERT_EQ(out.ending, RawReportSendRun::Ending::done) << out.message.toStdString();
    EXPECT_EQ(backend.requestsTo(kRawCreate).size(), 1u);
    EXPECT_EQ(drive.folders().size(), folders);
    // An exact list, so a second copy of a.mp4 would fail here.
    EXPECT_EQ(uploadedNames(), (std::vector<std::string>{"a.mp4", "b.mp4", "c.mp4"}));
    const Json final = logs().back();
    ASSERT_EQ(final["files"].size(), 3u);
    EXPECT_EQ(final["files"][0]["name"], "a.mp4");
    EXPECT_EQ(final["files"][0]["size"], 3000);
    EXPECT_EQ(final["files"][0]["mime"], "video/mp4");
}

TEST_F(RawSend, CancelDuringTheSecondFileKeepsADraftAndClosesTheScreen)
{
    signIn("agency");
    // Set before the send starts, so a.mp4 completes and the run is caught inside b.mp4.
    holdUploadOf("b.mp4");
    RawReportUploadScreen screen;
    screen.resize(800, 700);
    screen.show();
    EXPECT_EQ(screen.titleField()->text(), QStringLiteral("Report 5 Mar 09:07"));
    const QString a = file("a.mp4", 200000), b = file("b.mp4", 200000), c = file("c.mp4", 200000);
    // The same video is picked twice. Duplicates are not merged, hence "4 added".
    ReportDialogs::seam().pickMedia = [&](QWidget*) -> QCoro::Task<std::vector<VideoFileItem>> {
        co_return std::vector<VideoFileItem>{rawVisual(a), rawVisual(b), rawVisual(c), rawVisual(a)};
    };
    run(screen.addVisuals());
    EXPECT_EQ(screen.findChild<QLabel*>(QStringLiteral("rawUploadCount"))->text(), QStringLiteral("4 added"));
    // Index 3 is the repeated a.mp4, which leaves one each of a, b and c.
    screen.removeFile(3);
    EXPECT_EQ(screen.findChildren<QPushButton*>(QStringLiteral("rawUploadRemove")).size(), 3);
    screen.scriptField()->setPlainText(QStringLiteral("Water rose two metres overnight near the old bridge."));
    rawShot(&screen, "upload_new");
    // The task is kept and not awaited, so the test can act while the upload is under way.
    auto sending = screen.send();
    // The fake holds the upload on its own thread; the event loop keeps running meanwhile.
    ASSERT_TRUE(waitUntil([this] { return drive.waitPaused(1); }, 15000));
    EXPECT_TRUE(screen.findChildren<QPushButton*>(QStringLiteral("rawUploadRemove")).isEmpty()) << "no removing while uploading";
    EXPECT_FALSE(screen.titleField()->isEnabled());
    rawShot(&screen, "upload_overlay");
    // Button 1 is "Cancel upload" and button 0 is "Keep uploading". It has to be set before back()
    // asks.
    chooseAnswer = 1;
    screen.back(); // asks, as the overlay's button does
    EXPECT_EQ(asked.back(), QStringLiteral("Cancel upload?"));
    // The send is awaited while the fake still holds b.mp4, so the cancel itself has to end it.
    // Releasing first would let the file finish and change the outcome.
    run(std::move(sending));
    drive.release();
    // The value is empty while the screen is open, so this checks both that it closed and what it
    // answered.
    EXPECT_EQ(screen.closedWith(), std::optional<bool>(true));
    ASSERT_TRUE(Notice::current(&screen));
    EXPECT_EQ(Notice::current(&screen)->text(), QStringLiteral("Upload cancelled — saved as a draft you can finish later."));
    EXPECT_FALSE(Notice::current(&screen)->isError());
    // The one file that arrived whole, a.mp4, is kept in the draft, and without finalize the
    // report stays unfinished.
    EXPECT_EQ(logs().back()["files"].size(), 1u);
    EXPECT_FALSE(logs().back().contains("finalize"));
    EXPECT_EQ(uploadedNames(), std::vector<std::string>{"a.mp4"});
}

TEST_F(RawSend, ATilesRemoveButtonShowsAWholeCrossAndRemovesItsFile)
{
    signIn("reporter");
    RawReportUploadScreen screen;
    screen.resize(800, 700);
    screen.show();
    const QString a = file("a.mp4");
    ReportDialogs::seam().pickMedia = [&](QWidget*) -> QCoro::Task<std::vector<VideoFileItem>> {
        co_return std::vector<VideoFileItem>{rawVisual(a)};
    };
    run(screen.addVisuals());
    auto* remove = screen.findChild<QPushButton*>(QStringLiteral("rawUploadRemove"));
    ASSERT_TRUE(remove);
    testsupport::spin(50);
    // The cross reaches well above and below its middle; a clipped one is a short dash.
    const QImage drawn = remove->grab().toImage();
    // Counts the rows holding at least one bright pixel. The break makes a row count once however
    // many bright pixels it has.
    int inkRows = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (qGray(drawn.pixel(x, y)) > 200) {
                ++inkRows;
                break;
            }
    // The grab is in device pixels, so the ratio is divided out. A button 24 pixels high at ratio
    // 1 needs 6 such rows, and the same button grabbed as 48 pixels at ratio 2 also needs 6.
    EXPECT_GE(inkRows, int(drawn.height() / (4 * drawn.devicePixelRatio())));
    // Goes through the button instead of removeFile(), so its wiring to the right file is checked
    // too.
    testsupport::clickOn(remove);
    EXPECT_EQ(screen.findChild<QLabel*>(QStringLiteral("rawUploadCount"))->text(), QStringLiteral("0 added"));
}

TEST_F(RawSend, CancelInsideTheFirstUploadSavesNothingAndSaysSo)
{
    signIn("agency");
    holdUploadOf("a.mp4");
    RawReportUploadScreen screen;
    screen.show();
    // Only a.mp4 has to outgrow the hold. The send never gets as far as b.mp4.
    const QString a = file("a.mp4", 200000), b = file("b.mp4", 2000);
    ReportDialogs::seam().pickMedia = [&](QWidget*) -> QCoro::Task<std::vector<VideoFileItem>> {
        co_return std::vector<VideoFileItem>{rawVisual(a), rawVisual(b)};
    };
    run(screen.addVisuals());
    auto sending = screen.send();
    ASSERT_TRUE(waitUntil([this] { return drive.waitPaused(1); }, 15000));
    chooseAnswer = 1;
    // The question is asked directly here, where the test above reaches it through back().
    screen.confirmCancel();
    run(std::move(sending));
    drive.release();
    EXPECT_EQ(screen.closedWith(), std::optional<bool>(true));
    // No file arrived whole, so the notice does not promise a draft to finish, although the screen
    // closes with the same answer.
    EXPECT_EQ(Notice::current(&screen)->text(), QStringLiteral("Upload cancelled."));
    EXPECT_TRUE(drive.uploads().empty());
    EXPECT_EQ(logs().back()["files"], Json::array()) << "the draft still tells the backend where the folder is";
    EXPECT_FALSE(logs().back().contains("finalize"));
}

TEST_F(RawSend, NoTokenShowsTheConnectPromptAndCreatesNothing)
{
    for (const auto& [type, title] : {std::pair<std::string, const char*>{"reporter", "Uploads not ready"},
                                      std::pair<std::string, const char*>{"agency", "Google Drive not connected"}}) {
        signIn(type);
        // Has to follow signIn(), which sets a working token reply on this same route.
        backend.on("GET", type == "reporter" ? kRawReporterToken : kRawAgencyToken, FakeResponse::json({{"status", false}}));
        RawReportUploadScreen screen;
        // A script alone is enough to send, so no file needs to be picked.
        screen.scriptField()->setPlainText(QStringLiteral("Script"));
        run(screen.send());
        EXPECT_EQ(asked.back(), QString::fromUtf8(title)) << type;
        EXPECT_FALSE(screen.closedWith()) << "the screen stays open";
        EXPECT_TRUE(screen.titleField()->isEnabled());
    }
    // Checked after both roles: the token is asked for before anything is created, so neither
    // leaves a report, folder or log.
    EXPECT_TRUE(backend.requestsTo(kRawCreate).empty());
    EXPECT_TRUE(drive.folders().empty());
    EXPECT_TRUE(backend.requestsTo(kRawLogPath).empty());
}

TEST_F(RawSend, EditFormCountsAndAFailedScriptLoad)
{
    signIn("agency");
    const Json report = {{"id", 5}, {"drive_folder_id", "fold-1"}, {"title", "Fire"}, {"files", Json::array({1, 2, 3})},
                         {"script_drive_id", "gone"}};
    RawReportUploadScreen screen(&report);
    screen.resize(800, 700);
    screen.show();
    // The screen starts loading the script by itself when opened on a report that has one.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !screen.run().loadingScript(); }));
    EXPECT_EQ(screen.titleField()->text(), QStringLiteral("Fire"));
    // The first number is the length of the report's files array, the second counts visuals picked
    // in this form.
    EXPECT_EQ(screen.findChild<QLabel*>(QStringLiteral("rawUploadCount"))->text(), QStringLiteral("3 added • 0 new"));
    EXPECT_EQ(screen.findChild<QLabel*>(QStringLiteral("rawUploadEmpty"))->text(), QStringLiteral("No new visuals"));
    EXPECT_TRUE(screen.findChild<QLabel*>(QStringLiteral("rawUploadExistingNote")));
    // The field is locked so nobody types over a script that was not read. Retry is offered, and
    // Send stays enabled because the run leaves such a script alone.
    EXPECT_FALSE(screen.scriptField()->isEnabled());
    EXPECT_TRUE(screen.findChild<QPushButton*>(QStringLiteral("rawUploadScriptRetry"))->isVisible());
    EXPECT_TRUE(screen.findChild<QPushButton*>(QStringLiteral("rawUploadSend"))->isEnabled());
    rawShot(&screen, "upload_edit");
    ReportChoice cancel{QStringLiteral("Cancel upload?"),
                        QStringLiteral("Files uploaded so far are kept as a draft you can finish later. Stop uploading the rest now?"),
                        {QStringLiteral("Keep uploading"), QStringLiteral("Cancel upload")}, 1, true, false};
    const auto [doneTitle, doneText] = RawReportSendRun::doneTexts(true, true);
    for (const auto& [choice, name] : {std::make_pair(cancel, "cancel_dialog"),
                                       std::make_pair(ReportChoice{doneTitle, doneText, {QStringLiteral("OK")}, 0, false, false}, "done_dialog")}) {
        // Each dialog is deleted at the end of its pass, before the next is built and before the
        // screen goes.
        std::unique_ptr<QDialog> dialog(ReportDialogs::buildChoice(&screen, choice));
        dialog->show();
        rawShot(dialog.get(), name);
    }
}

} // namespace
