// The upload project screen and the queue screen against the fake backend and the fake
// Drive on 127.0.0.1: the 5 MB picture rule as the converter applies it, a refused send,
// an update of an earlier report, cancel / resend / remove, the details dialog, and
// pictures of the screens in their states.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "app/config/app_theme.h"
#include "app/config/env.h"
#include "app/models/project_model.h"
#include "app/models/upload_task.h"
#include "app/screens/upload_project_screen.h"
#include "app/screens/upload_queue_screen.h"
#include "app/services/api_service.h"
#include "app/services/auth_service.h"
#include "app/services/project_convert_service.h"
#include "app/services/project_service.h"
#include "app/services/settings_service.h"
#include "app/services/upload_log_service.h"
#include "app/services/upload_queue_service.h"
#include "app/services/upload_registry_service.h"
#include "app/utils/atomic_json_file.h"
#include "app/widgets/notice.h"
#include "app/upload_queue/upload_queue_support.h"
#include "upload_screens_support.h"
#include "support/demo_project.h"
#include "support/event_wait.h"
#include "support/fake_backend.h"
#include "support/png_bytes.h"
#include "support/fake_drive.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/test_files.h"

using testsupport::FakeResponse;
using testsupport::run;
using testsupport::saveShot;
using testsupport::waitUntil;
using Json = nlohmann::ordered_json;

namespace {

// 5 × 1024 × 1024 bytes. A picture of exactly this size is still sent; one byte more and it is
// skipped.
constexpr qint64 kLimit = 5242880;

// A PNG padded with zeros to exactly `bytes` (decoders stop at its end).
QString pictureOfSize(const QString& path, qint64 bytes)
{
    // The real picture is encoded first and then filled up, so `bytes` must not be smaller than
    // the encoded PNG; a negative count would add no padding and leave the file larger than asked.
    // A 16 by 16 picture in one colour stays far below the sizes used here.
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(qRgb(30, 90, 160));
    QByteArray png = testsupport::pngBytes(image);
    png.append(QByteArray(bytes - png.size(), '\0'));
    testsupport::writeFile(path, png);
    return path;
}

// Waits for a visible message box among the top level windows and returns null if none shows up in
// time, so callers have to check the result. If several are visible, the last one found is
// returned.
QMessageBox* openQuestion()
{
    QMessageBox* box = nullptr;
    waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible())
                box = b;
        return box != nullptr;
    });
    return box;
}

// One state of the queue card and what it must show.
struct QueueCardState {
    UploadTaskStatus status;
    // Progress from 0 to 1. The card shows it as a rounded percentage and taskIn() derives the
    // number of sent files from it.
    double overall;
    QString stage;
    std::optional<QString> eta;
    std::optional<QString> error;
    const char* chip;
    const char* line; // the stage, error or cancelled line
    const char* actions; // object names of the buttons, in order
};

// The expected lines follow three rules: an active task shows its stage with the percentage, a
// failed one its error message, and a cancelled one a fixed sentence instead of its stage label.
// Finalizing shares the "Uploading" chip, and its 0.996 is rounded to 100% although the task has
// not ended. The time left is set for uploading alone, so the other states also check that no such
// label appears.
std::vector<QueueCardState> queueCardStates()
{
    return {
        {UploadTaskStatus::queued, 0, QStringLiteral("Waiting…"), std::nullopt, std::nullopt, "Queued", "Waiting… · 0%", "uploadCancelButton"},
        {UploadTaskStatus::converting, 0.2, QStringLiteral("Converting 1 of 3"), std::nullopt, std::nullopt, "Converting",
         "Converting 1 of 3 · 20%", "uploadCancelButton"},
        {UploadTaskStatus::uploading, 0.64, QStringLiteral("Uploading 2 of 3"), QStringLiteral("About 1 min left"), std::nullopt,
         "Uploading", "Uploading 2 of 3 · 64%", "uploadCancelButton"},
        {UploadTaskStatus::finalizing, 0.996, QStringLiteral("Finishing"), std::nullopt, std::nullopt, "Uploading", "Finishing · 100%",
         "uploadCancelButton"},
        {UploadTaskStatus::failed, 0.7, QStringLiteral("Failed"), std::nullopt, QStringLiteral("Upload was interrupted. Tap Resend to continue."),
         "Failed", "Upload was interrupted. Tap Resend to continue.", "uploadRemoveButton uploadResendButton"},
        {UploadTaskStatus::cancelled, 0.4, QStringLiteral("Cancelled"), std::nullopt, std::nullopt, "Cancelled", "Upload cancelled.",
         "uploadRemoveButton uploadResendButton"},
        {UploadTaskStatus::done, 1, QStringLiteral("Sent to your agency"), std::nullopt, std::nullopt, "Done", "Sent to your agency",
         "uploadRemoveButton"},
    };
}

// A task of three staged files in that state, a third of them sent per third of progress.
UploadTask taskIn(const QueueCardState& s)
{
    // The status number goes into the project id, so the tasks of the different states do not
    // share one project.
    UploadTask t = uploadtest::stagedProjectTask({10, 20, 30}, QStringLiteral("p1_%1").arg(int(s.status)));
    t.status = s.status;
    t.overall = s.overall;
    t.stageLabel = s.stage;
    t.errorMsg = s.error;
    t.issueCount = s.status == UploadTaskStatus::done ? 1 : 0;
    // The product is cut down to a whole number: 0.64 × 3 = 1.92 marks one file as sent, 0.7 × 3 =
    // 2.1 marks two, and 1 marks all three. The card test calculates its expected count in the
    // same way.
    for (size_t i = 0; i < t.files.size() && i < size_t(s.overall * 3); ++i)
        t.files[i].uploadedFileId = QStringLiteral("id%1").arg(i);
    return t;
}

// Runs the real screens and the real queue against local servers. Two static hooks of
// UploadProjectScreen are replaced: opening the queue just raises a counter, as there is no
// navigator here, and the role of the user comes from `reporter`.
class UploadScreens : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(backend.start());
        ASSERT_TRUE(drive.start());
        // Needs both servers started, because it stores their base URLs. It also resets the queue,
        // so a task of an earlier test cannot make a send look refused.
        uploadtest::useFakeUploadServers(backend, drive);
        UploadProjectScreen::openQueueForTesting = [this](UploadProjectScreen*) { ++queueOpened; };
        // The flag is read at the time of the call, so a test sets `reporter` before it opens the
        // screen and may change it between screens.
        UploadProjectScreen::reporterTestForTesting = [this] { return reporter; };
    }
    void TearDown() override
    {
        // The hooks are static and capture this fixture, so they must be emptied before it is
        // destroyed; otherwise the next screen would call into a dead object.
        UploadProjectScreen::openQueueForTesting = {};
        UploadProjectScreen::reporterTestForTesting = {};
        // Cancels and releases the held token before it waits for the task to end. In tests that
        // never called holdTokens() the pointer is null and there is nothing to release.
        uploadtest::endFakeUploads(tokens.get());
        waitUntil([] { return AtomicJsonFile::pendingChains() == 0; });
    }
    // Has to come before the first send of a test. From then on a task stays active at its token
    // request until tokens->release(), so states of a running task can be checked without a race.
    void holdTokens() { tokens = uploadtest::holdQueueTokens(backend); }
    // A project whose one step carries the given media (pictures and a clip of any bytes).
    ProjectModel project(const std::vector<std::pair<QString, bool>>& media, const QString& name = QStringLiteral("Flood report"))
    {
        const Json source = testsupport::demoTemplateSource(1, QStringLiteral("gfx.png"));
        StepData step(source, TemplateModel::fromJson(source), QStringLiteral("9001"));
        for (const auto& [path, image] : media)
            step.inputs()[0].videoFiles.push_back(testsupport::demoItem(path, image ? 0 : 3000, image));
        std::vector<StepData> steps;
        steps.push_back(std::move(step));
        const QDateTime t = QDateTime::fromString(QStringLiteral("2026-03-01T10:00:00"), Qt::ISODate);
        // The id is fixed, and tests that need an earlier upload save their registry entry under
        // this same "p_upload".
        return ProjectModel(QStringLiteral("p_upload"), name, t, t, std::move(steps), 45, true);
    }
    std::unique_ptr<UploadProjectScreen> openUpload(const ProjectModel& p)
    {
        auto screen = std::make_unique<UploadProjectScreen>(p);
        screen->setPalette(AppTheme::current().palette);
        screen->setStyleSheet(AppTheme::current().styleSheet);
        screen->resize(900, 1100);
        screen->show();
        // The stored choices arrive after construction, so the screen is handed over once they are
        // read. EXPECT is used because the ASSERT macros return without a value and would not
        // compile in a function that returns one.
        EXPECT_TRUE(waitUntil([&] { return screen->storedChoicesRead(); }));
        return screen;
    }
    // Gives an empty text for a path the screen does not list, which then fails the caller's
    // comparison instead of crashing.
    QString detailOf(UploadProjectScreen& screen, const QString& path)
    {
        for (const UploadFileInfo& f : screen.files())
            if (f.path == path)
                return screen.detailLine(f);
        return {};
    }

    // First member, so it is built before the servers and outlives them.
    testsupport::IsolatedHome home;
    testsupport::FakeBackend backend;
    testsupport::FakeDrive drive{uploadtest::kQueueToken};
    std::shared_ptr<uploadtest::QueueTokenHold> tokens;
    int queueOpened = 0;
    bool reporter = false;
};

TEST_F(UploadScreens, FiveMegabytePicturesGoAndLargerOnesAreSkippedAsTheConverterDoes)
{
    const QString atLimit = pictureOfSize(home.path("media/at_limit.png"), kLimit);
    const QString over = pictureOfSize(home.path("media/over_limit.png"), kLimit + 1);
    const ProjectModel p = project({{atLimit, true}, {over, true}});
    auto screen = openUpload(p);
    // The two sizes differ by one byte and both read "5.0 MB", so the text after the dot is what
    // tells the user which picture goes.
    EXPECT_EQ(detailOf(*screen, atLimit), QStringLiteral("5.0 MB  ·  Sent as is"));
    EXPECT_EQ(detailOf(*screen, over), QStringLiteral("5.0 MB  ·  Over 5 MB — skipped"));
    // The skipped picture is left out of the sum: the total is that of the first picture alone.
    EXPECT_EQ(screen->totalBytes(), kLimit);
    EXPECT_EQ(screen->oversizedImageCount(), 1);
    EXPECT_NE(screen->findChild<QLabel*>(QStringLiteral("uploadOversizeWarning")), nullptr);

    // What the converter really stages.
    const QString staging = ProjectConvertService::stagingRoot() + QStringLiteral("/size_check");
    // The same project goes through the real converter, so the screen's promise and the
    // converter's behaviour cannot drift apart unnoticed. The cancel callback always answers no.
    const ProjectConvertResult result = run(ProjectConvertService::convertProject(p, std::nullopt, [] { return false; }, {}, staging));
    QStringList staged;
    for (const ConvertedUploadItem& item : result.items)
        staged << item.driveName;
    EXPECT_TRUE(staged.contains(QStringLiteral("at_limit.png"))) << staged.join(QLatin1Char(',')).toStdString();
    EXPECT_FALSE(staged.contains(QStringLiteral("over_limit.png")));
    // The skipped picture is reported as an issue and does not make the conversion fail.
    ASSERT_EQ(result.issues.size(), 1);
    EXPECT_TRUE(result.issues[0].contains(QStringLiteral("over_limit"))) << result.issues[0].toStdString();
}

TEST_F(UploadScreens, ModesPresetEveryVideoAndEachSwitchFlipsAlone)
{
    const QString clipA = home.path("media/a.mp4");
    const QString clipB = home.path("media/b.mp4");
    // Files of 4 MiB and 2 MiB filled with one letter. They are no playable videos; the screen is
    // asked for sizes and choices here and nothing is converted.
    testsupport::writeFile(clipA, QByteArray(4 << 20, 'a'));
    testsupport::writeFile(clipB, QByteArray(2 << 20, 'b'));
    // Stored before the screen is made, because the screen takes its first mode from the settings.
    run(SettingsService::setUploadMode(QStringLiteral("saver")));
    auto screen = openUpload(project({{clipA, false}, {clipB, false}}));
    ASSERT_TRUE(waitUntil([&] { return screen->mode() == QLatin1String("saver"); }));
    EXPECT_TRUE(screen->optimizes(clipA));
    EXPECT_TRUE(screen->optimizes(clipB));
    const qint64 optimized = screen->totalBytes();
    // Switching the first clip back to its original must raise the total, as the estimate for the
    // optimized clip is smaller than its 4 MiB, and must leave the second clip as it was.
    screen->toggleOptimize(clipA);
    EXPECT_FALSE(screen->optimizes(clipA));
    EXPECT_TRUE(screen->optimizes(clipB));
    EXPECT_GT(screen->totalBytes(), optimized);
    EXPECT_TRUE(detailOf(*screen, clipA).endsWith(QStringLiteral("4.0 MB · original")));
    // The first clip is already off, so the second one shows that a mode overrides the single
    // switches. The choice is also written to the settings, where the next screen finds it.
    screen->selectMode(QStringLiteral("direct"));
    EXPECT_FALSE(screen->optimizes(clipB));
    EXPECT_EQ(run(SettingsService::getUploadMode()), QStringLiteral("direct"));

    // Just the last extension is cut, and a dot at the very start does not count as one, so ".mp4"
    // does not turn into an empty name.
    const std::vector<std::pair<QString, QString>> names = {{QStringLiteral(".mp4"), QStringLiteral(".mp4")},
                                                            {QStringLiteral("clip.final.mp4"), QStringLiteral("clip.final")},
                                                            {QStringLiteral("clip"), QStringLiteral("clip")}};
    for (const auto& [name, shown] : names)
        EXPECT_EQ(UploadProjectScreen::stripExt(name), shown);
    // Megabytes begin at exactly 1048576 bytes. One byte less is 1023.999 KB, which rounds to
    // "1024 KB" and not to "1.0 MB".
    EXPECT_EQ(UploadProjectScreen::fmtSize(0), QStringLiteral("0 KB"));
    EXPECT_EQ(UploadProjectScreen::fmtSize(1048575), QStringLiteral("1024 KB"));
    EXPECT_EQ(UploadProjectScreen::fmtSize(1048576), QStringLiteral("1.0 MB"));
}

TEST_F(UploadScreens, SendingWhileATaskRunsIsRefusedAndOpensTheQueue)
{
    // Without the hold the first task could end before the second send, which would then be
    // accepted.
    holdTokens();
    auto screen = openUpload(project({}));
    // A project without media can still be sent; its total is simply zero.
    EXPECT_EQ(screen->totalBytes(), 0);
    run(screen->send());
    EXPECT_EQ(queueOpened, 1);
    ASSERT_TRUE(UploadQueueService::instance().current().has_value());
    EXPECT_TRUE(UploadQueueService::instance().current()->isActive());
    // The refusal also leads to the queue, so the counter rises again, and the notice is what
    // tells it from an accepted send.
    run(screen->send());
    EXPECT_EQ(queueOpened, 2);
    ASSERT_NE(Notice::current(screen.get()), nullptr);
    EXPECT_EQ(Notice::current(screen.get())->text(), QStringLiteral("An upload is already in progress. Please wait for it to finish."));
}

TEST_F(UploadScreens, AProjectSentBeforeUpdatesTheRegistrysReportAndFolder)
{
    holdTokens();
    UploadRegistryEntry earlier;
    earlier.reportId = 88;
    earlier.driveFolderId = QStringLiteral("folder_earlier");
    earlier.title = QStringLiteral("Flood report");
    // Saved before the screen opens, since the screen looks up the earlier upload by project id
    // when it loads.
    run(UploadRegistryService::save(QStringLiteral("p_upload"), earlier));
    reporter = true;
    auto screen = openUpload(project({}));
    // The lookup is asynchronous, so sending earlier could create a new report. Once the entry is
    // found, updating the same report is the preset choice.
    ASSERT_TRUE(waitUntil([&] { return screen->sentBefore(); }));
    EXPECT_TRUE(screen->updateSameReport());
    run(screen->send());
    // A reference into the queue's live state, not a copy. The held token keeps the task from
    // moving on while its fields are compared.
    const std::optional<UploadTask>& task = UploadQueueService::instance().current();
    ASSERT_TRUE(task.has_value());
    EXPECT_TRUE(task->isUpdate);
    EXPECT_EQ(task->reportId, 88);
    EXPECT_EQ(task->driveFolderId, QStringLiteral("folder_earlier"));
    EXPECT_TRUE(task->isReporter);
}

TEST_F(UploadScreens, CancelConfirmedThenRemoveAndResend)
{
    holdTokens();
    auto screen = openUpload(project({}));
    run(screen->send());
    UploadQueueScreen queue;
    queue.resize(720, 600);
    queue.show();
    // Searches again on every use, so no pointer is kept across a rebuild of the card when the
    // task changes.
    auto cancelButton = [&] { return queue.findChild<QPushButton*>(QStringLiteral("uploadCancelButton")); };
    ASSERT_TRUE(waitUntil([&] { return cancelButton() != nullptr; }));
    // The click must return while the question is still open. A handler that blocked in exec()
    // would keep the test from ever reaching openQuestion().
    cancelButton()->click();
    QMessageBox* box = openQuestion();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Cancel upload?"));
    for (QAbstractButton* b : box->buttons())
        if (b->text() == QLatin1String("Cancel upload"))
            b->click();
    // A confirmed cancel is a request at first: the task is still waiting for its token, so the
    // button stays in place, disabled and with a new label, until the task itself ends.
    ASSERT_TRUE(waitUntil([&] { return cancelButton() && cancelButton()->text() == QStringLiteral("Cancelling…"); }));
    EXPECT_FALSE(cancelButton()->isEnabled());
    tokens->release(); // the task now learns of the cancel at its first step
    // Resend appears once the task is no longer active, so it serves as the sign that the cancel
    // went through.
    ASSERT_TRUE(waitUntil([&] { return queue.findChild<QPushButton*>(QStringLiteral("uploadResendButton")) != nullptr; }));
    EXPECT_NE(queue.findChild<QPushButton*>(QStringLiteral("uploadRemoveButton")), nullptr);
    EXPECT_EQ(queue.findChild<QLabel*>(QStringLiteral("uploadQueueStatus"))->text(), QStringLiteral("Cancelled"));
    EXPECT_NE(queue.findChild<QLabel*>(QStringLiteral("uploadTaskCancelled")), nullptr);

    // Removing clears the task from the service as well as the card from the screen.
    queue.findChild<QPushButton*>(QStringLiteral("uploadRemoveButton"))->click();
    ASSERT_TRUE(waitUntil([&] { return queue.findChild<QWidget*>(QStringLiteral("uploadQueueEmpty")) != nullptr; }));
    EXPECT_FALSE(UploadQueueService::instance().current().has_value());
}

TEST_F(UploadScreens, DetailsCopyPutsTheLogOnTheClipboard)
{
    UploadLogService::append(QStringLiteral("p1"), QStringLiteral("clip.mp4 sent as is"));
    // The clipboard is later compared with what read() returns here, not with the appended
    // sentence, so the test does not depend on how the log formats its lines.
    const QString log = UploadLogService::read(QStringLiteral("p1"));
    ASSERT_FALSE(log.isEmpty());
    UploadTask task = uploadtest::stagedProjectTask({10});
    // One issue is enough to make the strip appear on the card, which in turn shows that the
    // stored task was loaded.
    task.issueCount = 1;
    // The state file is written before the queue screen exists. SetUp() has reset the service, so
    // the task can come from this file as it would after a restart of the application.
    ASSERT_TRUE(testsupport::writeFile(UploadQueueService::stateFile(), QByteArray::fromStdString(task.toJson().dump())));
    UploadQueueScreen queue;
    queue.resize(720, 600);
    queue.show();
    ASSERT_TRUE(waitUntil([&] { return queue.findChild<QWidget*>(QStringLiteral("uploadIssueStrip")) != nullptr; }));
    // Emptied so that text from an earlier copy cannot pass for this one.
    QGuiApplication::clipboard()->clear();
    // Starts the dialog and keeps its coroutine. It finishes when the dialog closes, so it is
    // handed to run() after the buttons have been pressed and not before.
    auto details = queue.showDetails();
    QDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("uploadDetailsDialog") && w->isVisible())
                dialog = qobject_cast<QDialog*>(w);
        return dialog != nullptr;
    }));
    // Copy also closes the dialog: run(details) below comes to its end without a reject(). The
    // notice therefore appears on the queue screen and not in the dialog.
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->text() == QLatin1String("Copy"))
            b->click();
    ASSERT_TRUE(waitUntil([&] { return Notice::current(&queue) != nullptr; }));
    EXPECT_EQ(Notice::current(&queue)->text(), QStringLiteral("Details copied."));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), log);
    run(std::move(details));

    // A project without a log: the text says so and nothing can be copied.
    QFile::remove(UploadLogService::path(QStringLiteral("p1")));
    auto empty = queue.showDetails();
    // Reset because the wait below tests this pointer; the old value would end it at once and
    // point to the first dialog.
    dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("uploadDetailsDialog") && w->isVisible())
                dialog = qobject_cast<QDialog*>(w);
        return dialog != nullptr;
    }));
    QStringList texts;
    for (QLabel* l : dialog->findChildren<QLabel*>())
        texts << l->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("No details available."))) << texts.join(QLatin1Char('|')).toStdString();
    QStringList buttons;
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        buttons << b->text();
    // Comparing the whole list proves that Copy is absent, not just disabled.
    EXPECT_EQ(buttons, QStringList{QStringLiteral("Close")});
    // Nothing else closes this dialog, and run(empty) would wait for it without end.
    dialog->reject();
    run(std::move(empty));
}

TEST_F(UploadScreens, OnlyAReporterWritesTheScriptAndAFailedSaveStillSends)
{
    holdTokens();
    // `stored` has three meanings: no value means that no project may be in the store, an empty
    // text means that the project is saved with a blank script, and other text would be the script
    // itself.
    struct Case {
        const char* name;
        bool reporter;
        QString typed;
        bool blockStore; // a plain file stands where the project's folder goes
        const char* button;
        std::optional<QString> stored; // the script in the store afterwards; none: no project saved
    };
    // Spaces and line breaks count as a blank script, which still replaces the older one. The
    // agency case has no script field, and sending then saves no project at all.
    const std::vector<Case> cases = {
        {"reporter, blank script", true, QStringLiteral("  \n "), false, "Send to agency", QString()},
        {"reporter, store refuses", true, QStringLiteral("Kept in the task"), true, "Send to agency", std::nullopt},
        {"agency", false, QString(), false, "Upload to Drive", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reporter = c.reporter;
        // Each case sends once, so the counter gives p_script_0, p_script_1 and p_script_2. With
        // separate ids, a project saved by one case cannot be found by the next.
        const QString id = QStringLiteral("p_script_%1").arg(queueOpened);
        const QString folder = run(ProjectService::projectsDir()) + QLatin1Char('/') + id;
        if (c.blockStore) {
            // The store cannot create a folder where a plain file already stands, so saving fails
            // without any change to the service.
            ASSERT_TRUE(testsupport::writeFile(folder, "not a folder"));
        }
        ProjectModel p = project({});
        p.id = id;
        // Present before every send, so the blank case shows that clearing the field really
        // removes a script.
        p.reporterScript = QStringLiteral("Older script");
        auto screen = openUpload(p);
        EXPECT_EQ(screen->findChild<QPushButton*>(QStringLiteral("uploadSendButton"))->text(), QString::fromUtf8(c.button));
        auto* field = screen->findChild<QPlainTextEdit*>(QStringLiteral("uploadScript"));
        ASSERT_EQ(field != nullptr, c.reporter);
        if (field)
            field->setPlainText(c.typed);
        const int opened = queueOpened;
        run(screen->send());
        // The send goes through in every case. With a refused save the user gets a notice, but the
        // upload is not held back.
        EXPECT_EQ(queueOpened, opened + 1);
        ASSERT_TRUE(UploadQueueService::instance().current().has_value());
        // The queue keeps an ended task, so the id is compared to be sure that this is the task of
        // the present case.
        EXPECT_EQ(UploadQueueService::instance().current()->projectId, id);
        const QLabel* notice = Notice::current(screen.get());
        EXPECT_EQ(notice != nullptr, c.blockStore);
        if (notice) {
            EXPECT_TRUE(notice->text().startsWith(QStringLiteral("Your script could not be saved"))) << notice->text().toStdString();
        }
        const auto saved = run(ProjectService::loadProject(id));
        ASSERT_EQ(saved.has_value(), c.stored.has_value());
        if (saved) {
            EXPECT_EQ(saved->reporterScript.value_or(QString()).toStdString(), c.stored->toStdString());
        }
        // The order matters: the cancel is set before the token is released, so the task stops
        // instead of sending. It must have ended before the next case, whose send would otherwise
        // be refused, and holding again makes the next task wait as well.
        UploadQueueService::instance().cancel();
        tokens->release();
        ASSERT_TRUE(waitUntil([] { return !UploadQueueService::instance().current()->isActive(); }));
        tokens->hold();
    }
}

TEST_F(UploadScreens, TheScriptBeingTypedKeepsItsFieldWhileAnotherTaskReportsProgress)
{
    holdTokens();
    reporter = true;
    auto screen = openUpload(project({}));
    EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("uploadTaskBanner"))->isVisible());
    // A QPointer turns null when its widget is deleted, so it reveals a screen that rebuilds its
    // form on a queue notice, even if the new field held the same text.
    QPointer<QPlainTextEdit> field = screen->findChild<QPlainTextEdit*>(QStringLiteral("uploadScript"));
    ASSERT_NE(field, nullptr);
    field->setFocus();
    field->setPlainText(QStringLiteral("Half a sentence"));

    // Another project goes into the queue: its notices reach this screen.
    ASSERT_TRUE(run(UploadQueueService::instance().enqueue(project({}, QStringLiteral("Other story")), QStringLiteral("direct"), {}, true,
                                                           false)));
    // Looked up once and used through to the end: the banner has to change its text in place and
    // not be replaced.
    auto* bannerText = screen->findChild<QLabel*>(QStringLiteral("uploadTaskBannerText"));
    ASSERT_TRUE(waitUntil([&] { return bannerText->isVisible() && bannerText->text() == QLatin1String("An upload is in progress."); }));
    EXPECT_FALSE(field.isNull());
    EXPECT_EQ(field->toPlainText(), QStringLiteral("Half a sentence"));
    UploadQueueService::instance().cancel();
    tokens->release();
    // The second text belongs to an ended task. The field is checked again afterwards because the
    // end of a task is a further notice that could rebuild the form.
    ASSERT_TRUE(waitUntil([&] { return bannerText->text() == QLatin1String("You have a recent upload."); }));
    EXPECT_FALSE(field.isNull());
}

TEST_F(UploadScreens, EveryTaskStateShowsItsChipLineAndActions)
{
    // Serves just to build cards and is never shown. taskCard() works from the task it is given,
    // so states can be shown that the real queue would pass through too quickly.
    UploadQueueScreen maker;
    for (const QueueCardState& s : queueCardStates()) {
        // The card has no parent yet, so the smart pointer frees it at the end of each round.
        std::unique_ptr<QWidget> card(maker.taskCard(taskIn(s), s.eta));
        SCOPED_TRACE(s.chip + std::string(" ") + s.line);
        EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("uploadQueueStatus"))->text(), QString::fromUtf8(s.chip));
        QStringList lines;
        // Looks for all three kinds of line and expects exactly one, so a failed card that also
        // showed its stage would be caught.
        for (const char* name : {"uploadTaskStage", "uploadTaskError", "uploadTaskCancelled"})
            if (auto* l = card->findChild<QLabel*>(QLatin1String(name)))
                lines << l->text();
        EXPECT_EQ(lines, QStringList{QString::fromUtf8(s.line)});
        QWidget* bar = card->findChild<QWidget*>(QStringLiteral("uploadTaskProgress"));
        // The bar belongs to active tasks. At zero progress, as for the queued task, it runs
        // without a fixed end instead of standing empty.
        const bool active = isActiveUploadStatus(s.status);
        ASSERT_EQ(bar != nullptr, active);
        if (bar) {
            EXPECT_EQ(bar->property("indeterminate").toBool(), s.overall <= 0);
        }
        auto* eta = card->findChild<QLabel*>(QStringLiteral("uploadTaskEta"));
        // An absent label becomes an empty optional, so one comparison covers both the right text
        // and the right absence.
        EXPECT_EQ(eta ? std::optional<QString>(eta->text()) : std::nullopt, s.eta);
        // For example 0.64 gives 1 of 3 and 0.996 gives 2 of 3: files are counted when completely
        // sent, so this can lag behind the rounded percentage.
        EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("uploadTaskFiles"))->text(),
                  QStringLiteral("%1 of 3 files uploaded").arg(std::min(3, int(s.overall * 3))));
        QStringList actions;
        for (QPushButton* b : card->findChildren<QPushButton*>())
            actions << b->objectName();
        // Joined by single spaces to match the `actions` text, which checks the number and order
        // of the buttons too.
        EXPECT_EQ(actions.join(QLatin1Char(' ')), QString::fromUtf8(s.actions));
    }
    // A task without files has no file line.
    UploadTask bare;
    bare.status = UploadTaskStatus::queued;
    std::unique_ptr<QWidget> card(maker.taskCard(bare, std::nullopt));
    EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("uploadTaskFiles")), nullptr);
}

TEST_F(UploadScreens, PicturesOfTheScreens)
{
    // The upload screen of a reporter and of an agency, each for a project sent before with
    // a clip to optimize and a picture over 5 MB.
    const QString clip = home.path("media/interview.mp4");
    testsupport::writeFile(clip, QByteArray(12 << 20, 'c'));
    // Clearly above the limit, so the warning is in the picture; the map at 300000 bytes is well
    // below it and is shown as sent.
    const QString over = pictureOfSize(home.path("media/poster_full_size.png"), kLimit + 4096);
    const QString small = pictureOfSize(home.path("media/map.png"), 300000);
    UploadRegistryEntry earlier;
    earlier.reportId = 88;
    earlier.driveFolderId = QStringLiteral("folder_earlier");
    // Makes both screens show the state of a project sent before, since project() uses this id.
    run(UploadRegistryService::save(QStringLiteral("p_upload"), earlier));
    for (const bool asReporter : {true, false}) {
        reporter = asReporter;
        auto screen = openUpload(project({{clip, false}, {over, true}, {small, true}}));
        // The shot must wait for the registry, or it would show the project as one never sent.
        ASSERT_TRUE(waitUntil([&] { return screen->sentBefore(); }));
        ASSERT_NE(screen->findChild<QLabel*>(QStringLiteral("uploadOversizeWarning")), nullptr);
        if (asReporter) {
            screen->findChild<QPlainTextEdit*>(QStringLiteral("uploadScript"))
                ->setPlainText(QStringLiteral("River rose 2 m overnight; footage from the east bridge."));
        } else {
            // The agency has no script field to fill, so its picture shows the clip with the saver
            // mode chosen instead.
            screen->selectMode(QStringLiteral("saver"));
        }
        EXPECT_TRUE(saveShot(screen.get(), asReporter ? QStringLiteral("upload_project_reporter_sent_before")
                                                      : QStringLiteral("upload_project_agency_oversize")));
    }

    UploadQueueScreen empty;
    empty.setPalette(AppTheme::current().palette);
    empty.setStyleSheet(AppTheme::current().styleSheet);
    empty.resize(720, 520);
    empty.show();
    // The empty state also appears only after the stored queue has been read, so it is waited for
    // before the picture is taken.
    ASSERT_TRUE(waitUntil([&] { return empty.findChild<QWidget*>(QStringLiteral("uploadQueueEmpty")) != nullptr; }));
    EXPECT_TRUE(saveShot(&empty, QStringLiteral("upload_queue_empty")));

    // Every state of the card, on one page.
    const std::vector<QueueCardState> states = queueCardStates();
    UploadQueueScreen maker; // makes the cards; the page below holds them
    QWidget page;
    page.setPalette(AppTheme::current().palette);
    page.setStyleSheet(AppTheme::current().styleSheet);
    // A plain QWidget used as a window would otherwise not be sure to paint the theme's background
    // behind the cards.
    page.setAutoFillBackground(true);
    page.resize(720, 1400);
    auto* cards = new QVBoxLayout(&page);
    // The layout gives the cards to the page as their parent, so they are freed with it and need
    // no smart pointer here.
    for (const QueueCardState& s : states)
        cards->addWidget(maker.taskCard(taskIn(s), s.eta));
    // Takes up the height left over, so the cards keep their natural size and are not stretched
    // over the page.
    cards->addStretch();
    page.show();
    EXPECT_TRUE(saveShot(&page, QStringLiteral("upload_queue_states")));
}

} // namespace
