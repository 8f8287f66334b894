// The upload queue against the fake backend and the fake Drive on 127.0.0.1, in this
// process: restart recovery, resending after a dropped connection or a lost reply
// without sending anything twice, the update rule, cancels, the finishing log, news
// tasks, the failure texts and the time-left rules.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include "app/config/env.h"
#include "app/models/project_model.h"
#include "app/services/api_service.h"
#include "app/services/auth_service.h"
#include "app/services/export_storage_service.h"
#include "app/services/news_export_store.h"
#include "app/services/raw_report_sync_service.h"
#include "app/services/settings_service.h"
#include "app/services/upload_log_service.h"
#include "app/services/upload_queue_service.h"
#include "app/services/upload_registry_service.h"
#include "app/services/upload_service_bridge.h"
#include "app/utils/atomic_json_file.h"
#include "support/event_wait.h"
#include "support/fake_drive.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "upload_queue_support.h"

using testsupport::FakeDrive;
using testsupport::FakeResponse;
using testsupport::run;
using namespace uploadtest;

namespace {

// Drives the queue singleton inside the test process and compares its task, its state file and the
// requests recorded by two local fake servers. A typical test stages files, saves a task as the
// state file, loads it, calls resend() and waits until the queue is idle, often with a fault
// planted on the fake Drive beforehand. The queue works on the test's own event loop, so it moves
// on only while run() or waitFinished() is waiting. Because the singletons outlive each test, the
// fixture resets them on both sides, and a second task within one test needs a reset before it is
// loaded.
UploadQueueService& queue() { return UploadQueueService::instance(); }

// Plays a second caller that looks at the task the moment its own wait ends. The flag is written
// after a suspension, so the bool has to outlive the coroutine.
QCoro::Task<void> loadThenLook(bool* sawTask)
{
    auto loading = queue().ensureLoaded();
    co_await loading;
    *sawTask = queue().current().has_value();
}

class UploadQueue : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(backend.start());
        ASSERT_TRUE(drive.start());
        // The queue runs in this process, so the backend's address is set here directly and taken
        // back in TearDown.
        Env::setOverrides(QString::fromStdString(backend.baseUrl()), QStringLiteral("s"));
        ApiService::instance().resetForTesting();
        AuthService::instance().resetForTesting();
        queue().resetForTesting();
        NewsExportStore::instance().resetForTesting();
        run(SettingsService::write(QStringLiteral("drive_api_base"), QString::fromStdString(drive.baseUrl())));
        routeQueueBackend(backend);
    }
    void TearDown() override
    {
        // The order matters: cancel first, then free a transfer that Drive still holds, then wait
        // until the run has ended. Only then are the singletons reset and the servers destroyed,
        // since a run still under way would go on using them.
        queue().cancel();
        drive.release();
        testsupport::waitUntil([] { return !queue().running(); }, 30000);
        queue().resetForTesting();
        NewsExportStore::instance().resetForTesting();
        ApiService::instance().resetForTesting();
        Env::clearOverrides();
    }
    // Installs `task` as the saved state and loads it.
    static void load(const UploadTask& task)
    {
        // Goes through the file so that the task passes the same reading as after a restart. The
        // queue must be fresh from a reset, or it may keep the task it already has.
        ASSERT_TRUE(AtomicJsonFile::writeSync(UploadQueueService::stateFile(), task.toJson()));
        run(queue().ensureLoaded());
    }
    static bool waitFinished()
    {
        // All three conditions count: the run is over, a task exists and it has reached an end
        // state. Without a task this waits the full 60 seconds and returns false.
        return testsupport::waitUntil([] { return !queue().running() && queue().current() && !queue().current()->isActive(); },
                                      60000);
    }
    // Dereferences the optional unchecked, so it may be called only while the queue holds a task;
    // after remove(), look at current() instead.
    static const UploadTask& task() { return *queue().current(); }
    size_t count(const std::string& method, const std::string& path)
    {
        // Adds up the requests of both servers, so a caller need not say which one a path belongs
        // to. The path has to match exactly.
        size_t n = 0;
        for (const auto& r : backend.requests())
            n += r.method == method && r.path == path ? 1 : 0;
        for (const auto& r : drive.server().requests())
            n += r.method == method && r.path == path ? 1 : 0;
        return n;
    }
    std::vector<std::string> sessionNames()
    {
        // Lists files whose sending was opened since the last clearRequests(), in order, whether
        // or not they were completed.
        std::vector<std::string> out;
        for (const auto& r : drive.server().requestsTo("/upload/drive/v3/files"))
            if (r.method == "POST")
                out.push_back(r.json().value("name", ""));
        return out;
    }
    void expectEachOnce(const UploadTask& t)
    {
        // Besides one copy with the right bytes, the id in the task must be the id Drive gave that
        // copy. This catches a task that finished while pointing at another file.
        const auto uploads = drive.uploads();
        ASSERT_EQ(uploads.size(), t.files.size());
        for (const UploadFileRef& f : t.files) {
            int copies = 0;
            for (const auto& u : uploads)
                if (u.name == f.driveName.toStdString()) {
                    ++copies;
                    EXPECT_EQ(u.sha256, FakeDrive::sha256Hex(testsupport::readFile(f.stagePath).toStdString()));
                    EXPECT_EQ(QString::fromStdString(u.id), f.uploadedFileId.value_or(""));
                }
            EXPECT_EQ(copies, 1) << f.driveName.toStdString();
        }
    }

    testsupport::IsolatedHome home;
    testsupport::FakeBackend backend;
    FakeDrive drive{kQueueToken};
};

TEST_F(UploadQueue, RestartTurnsAnActiveTaskIntoInterrupted)
{
    // The state as a process that died in mid-upload leaves it: still marked uploading, with
    // nobody working on it.
    UploadTask t = stagedProjectTask({10, 20});
    t.status = UploadTaskStatus::uploading;
    t.stageLabel = "Uploading 2 of 2";
    ASSERT_TRUE(AtomicJsonFile::writeSync(UploadQueueService::stateFile(), t.toJson()));
    // Callers arriving while the first read runs go on only once it has finished.
    bool secondSawTask = false;
    // QCoro tasks start when they are called, so both loads are under way before either is waited
    // for. The second is waited for first: had it returned without waiting for the read in
    // progress, it would have seen no task.
    auto first = queue().ensureLoaded();
    auto second = loadThenLook(&secondSawTask);
    run(std::move(second));
    run(std::move(first));
    EXPECT_TRUE(secondSawTask);
    EXPECT_EQ(task().status, UploadTaskStatus::failed);
    EXPECT_EQ(task().stageLabel, "Interrupted");
    EXPECT_EQ(task().errorMsg, QString("Upload was interrupted. Tap Resend to continue."));
    EXPECT_FALSE(queue().running());
    // Held in memory only until the next persist.
    EXPECT_EQ(AtomicJsonFile::readSync(UploadQueueService::stateFile())["status"], "uploading");

    // End states have to survive a restart unchanged; only an active task becomes interrupted.
    for (UploadTaskStatus kept : {UploadTaskStatus::done, UploadTaskStatus::cancelled}) {
        queue().resetForTesting();
        t.status = kept;
        load(t);
        EXPECT_EQ(task().status, kept);
    }
}

// A state file that does not read gives no task but is never taken for "nothing to
// keep": the export sweep refuses to run, and the file is kept aside before the next
// task replaces it.
TEST_F(UploadQueue, DamagedStateIsKeptAsideNotSavedOver)
{
    // JSON cut off in the middle of the file list, which cannot be parsed.
    ASSERT_TRUE(testsupport::writeFile(UploadQueueService::stateFile(), "{\"id\": \"p1_1\", \"files\": [tor"));
    run(queue().ensureLoaded());
    EXPECT_FALSE(queue().current().has_value());
    EXPECT_TRUE(queue().stateUnreadable());
    // Throws rather than returning an empty list, which would read as "no file is in use" and
    // leave the sweep free to delete a video that is still needed.
    EXPECT_THROW(run(ExportStorageService::inUsePaths()), std::exception);

    const QString video = home.path("exports/news_1.mp4");
    ASSERT_TRUE(testsupport::writeFile(video, stagedBody(1, 5000)));
    // The new task saves its own state, and that is the moment when the damaged file has to be
    // moved aside first.
    ASSERT_TRUE(run(queue().enqueueNews(video, "p1", "Floods")));
    ASSERT_TRUE(waitFinished());
    const QStringList aside = QDir(QFileInfo(UploadQueueService::stateFile()).path()).entryList({"tarnwick_upload_queue.json.unreadable*"});
    // Exactly one file is kept aside, with its bytes unchanged, even though the run saves its
    // state more than once.
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(testsupport::readFile(QFileInfo(UploadQueueService::stateFile()).path() + "/" + aside[0]),
              "{\"id\": \"p1_1\", \"files\": [tor");
}

// Staging ids come back from a file: one that leaves the staging folder deletes nothing.
TEST_F(UploadQueue, RemoveDeletesOnlyItsOwnStagingFolderAndTheState)
{
    // A sibling of the staging root, the very place that the id "../victim" would lead to if it
    // were simply joined to the root.
    const QString victim = QFileInfo(ProjectConvertService::stagingRoot()).path() + "/victim";
    ASSERT_TRUE(testsupport::writeFile(victim + "/keep.txt", "keep"));
    UploadTask bad = stagedProjectTask({5});
    // Set only after the task is built, because stagedProjectTask needs an id that yields a
    // staging folder.
    bad.id = "../victim";
    bad.status = UploadTaskStatus::cancelled;
    load(bad);
    run(queue().remove());
    EXPECT_FALSE(queue().current().has_value());
    EXPECT_TRUE(QFileInfo::exists(victim + "/keep.txt"));
    EXPECT_FALSE(QFileInfo::exists(UploadQueueService::stateFile()));
    EXPECT_FALSE(QFileInfo::exists(UploadQueueService::stateFile() + ".bak")) << "a backup would bring the task back";

    // A fresh load stands for the next start of the application and must find nothing.
    queue().resetForTesting();
    run(queue().ensureLoaded());
    EXPECT_FALSE(queue().current().has_value());

    UploadTask done = stagedProjectTask({5}, "p1_1700000000001");
    done.status = UploadTaskStatus::done;
    queue().resetForTesting();
    load(done);
    const QString staging = *ProjectConvertService::stagingFolderFor(done.id);
    // Makes sure that the folder is there beforehand, so that its absence after remove() proves
    // something.
    ASSERT_TRUE(QFileInfo(staging).isDir());
    run(queue().remove());
    EXPECT_FALSE(QFileInfo::exists(staging));
}

TEST_F(UploadQueue, DroppedConnectionFailsThenResendSendsTheRestOnce)
{
    load(stagedProjectTask({200000, 900000, 300000}));
    // The connection breaks after 400000 of the 900000 bytes of the second file: one file is sent,
    // one is partly sent and one is untouched.
    drive.addFault({FakeDrive::Fault::Kind::DropAfterBytes, "f2.bin", 400000});
    // resend() also starts a task that has sent nothing yet. The staged task is marked as
    // converted, so the run goes straight to its files.
    run(queue().resend());
    ASSERT_TRUE(waitFinished());
    EXPECT_EQ(task().status, UploadTaskStatus::failed);
    EXPECT_EQ(task().stageLabel, "Failed");
    ASSERT_TRUE(task().errorMsg.has_value());
    // The text is shown to the user and must carry neither the server's address nor the id of the
    // upload session.
    EXPECT_FALSE(task().errorMsg->contains("127.0.0.1")) << task().errorMsg->toStdString();
    EXPECT_FALSE(task().errorMsg->contains("upload_id"));
    EXPECT_EQ(task().uploadedCount(), 1);
    EXPECT_TRUE(UploadLogService::read("p1").contains("\u2022 Upload failed: "));
    EXPECT_EQ(AtomicJsonFile::readSync(UploadQueueService::stateFile())["status"], "failed");

    run(queue().resend());
    ASSERT_TRUE(waitFinished());
    EXPECT_EQ(task().status, UploadTaskStatus::done);
    EXPECT_EQ(task().stageLabel, "Sent");
    // The first file comes from the first run and the other two from the second, so three uploads
    // in all means that nothing was sent twice.
    expectEachOnce(task());
    EXPECT_EQ(count("POST", kQueueApi + "rawreport/create"), 1u) << "the report made by the first run is reused";
    EXPECT_EQ(count("POST", kQueueApi + "rawreport/log"), 1u);
    const auto entry = run(UploadRegistryService::get("p1"));
    ASSERT_TRUE(entry.has_value());
    // 88 is the id that the backend's rawreport/create route answers with.
    EXPECT_EQ(entry->reportId, 88);
    EXPECT_EQ(entry->files.size(), 3u);
    EXPECT_TRUE(entry->files[0].stagePath.isEmpty());

    const Json log = backend.requestsTo(kQueueApi + "rawreport/log").back().json();
    // Json is the ordered kind, so this comparison fixes the order of the fields as well as their
    // names.
    std::vector<std::string> keys;
    for (const auto& [k, v] : log.items())
        keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "files", "drive_folder_id", "drive_folder_link", "title", "finalize"}));
    EXPECT_EQ(log["files"].size(), 3u);
}

// The reply of a stored file is lost: the resumed run finds the file in the task's own
// folder and takes it as sent. A file of the same name that an update replaces is not
// taken for it.
TEST_F(UploadQueue, StoredFileWhoseReplyWasLostIsAdoptedNotResent)
{
    load(stagedProjectTask({100000, 250000, 50000}));
    drive.addFault({FakeDrive::Fault::Kind::StoreThenDrop, "f2.bin"});
    run(queue().resend());
    ASSERT_TRUE(waitFinished());
    ASSERT_EQ(task().status, UploadTaskStatus::failed);
    EXPECT_EQ(drive.uploads().size(), 2u) << "the second file is on Drive although its reply was lost";

    // From here on Drive's log shows the resumed run alone.
    drive.server().clearRequests();
    run(queue().resend());
    ASSERT_TRUE(waitFinished());
    EXPECT_EQ(task().status, UploadTaskStatus::done);
    expectEachOnce(task());
    // The first file has its id on record and the second is found in the folder, so a new upload
    // is opened for the third alone.
    EXPECT_EQ(sessionNames(), std::vector<std::string>{"f3.bin"});
    // Only the second file needs a search: the first is known to be sent, and sending the third
    // had never begun.
    const auto listings = drive.server().requestsTo("/drive/v3/files");
    ASSERT_EQ(listings.size(), 1u) << "one search, in the task's folder";
    EXPECT_NE(listings[0].param("q").find("name='f2.bin' and '" + task().driveFolderId.toStdString() + "' in parents"),
              std::string::npos);
    EXPECT_EQ(listings[0].param("fields"), "files(id,name,size)");

    // An update whose earlier f1 (same size) still lies in the folder, due for deletion.
    const QString folder = task().driveFolderId;
    queue().resetForTesting();
    // The one file of this update has the same name, size and bytes as the f1.bin already in the
    // folder, so a match by name and size would pick the old file.
    UploadTask update = stagedProjectTask({100000}, "p1_1700000000009");
    update.isUpdate = true;
    update.reportId = 88;
    update.driveFolderId = folder;
    const std::string oldId = drive.uploads()[0].id;
    // With the old file due for deletion, adopting it would have the run delete the very file it
    // had just counted as sent.
    update.deleteFileIds = {QString::fromStdString(oldId)};
    load(update);
    run(queue().resend());
    ASSERT_TRUE(waitFinished());
    EXPECT_EQ(task().status, UploadTaskStatus::done);
    EXPECT_NE(task().files[0].uploadedFileId, QString::fromStdString(oldId)) << "the replaced file is never adopted";
    EXPECT_EQ(drive.deletedIds(), std::vector<std::string>{oldId});
}

// Listeners hear every step, but the chunks of a file being sent at most every 100 ms
// (a busy machine only spreads them further).
TEST_F(UploadQueue, ChunkNoticesAreSpacedOut)
{
    // One file of 40 MiB, so that the transfer is made up of many chunks.
    load(stagedProjectTask({40 << 20}));
    std::vector<qint64> chunkNotices;
    QElapsedTimer clock;
    clock.start();
    double lastOverall = 0;
    queue().addListener([&] {
        const auto& t = queue().current();
        // Keeps only notices from the sending itself: the right label, past the halfway mark of
        // the overall progress, and with progress made since the last one. Notices about a change
        // of stage may follow each other at once and are not counted.
        if (t && t->status == UploadTaskStatus::uploading && t->stageLabel == "Uploading 1 of 1" && t->overall > lastOverall
            && t->overall > 0.5) {
            chunkNotices.push_back(clock.elapsed());
            lastOverall = t->overall;
        }
    });
    run(queue().resend());
    ASSERT_TRUE(waitFinished());
    EXPECT_EQ(task().status, UploadTaskStatus::done);
    // The limit is 10 ms below the spacing of 100 ms, because the test's clock is read separately
    // from the queue's and in whole milliseconds.
    for (size_t i = 1; i < chunkNotices.size(); ++i)
        EXPECT_GE(chunkNotices[i] - chunkNotices[i - 1], 90) << "notice " << i;
}

TEST_F(UploadQueue, UpdateRuleReusesSendsAndDeletes)
{
    // An empty id leaves the field unset, which is how an unsent file looks; an empty string in it
    // would count as a value.
    const auto ref = [](const char* name, const char* sig, const char* id) {
        UploadFileRef f;
        f.driveName = name;
        f.signature = sig;
        if (*id)
            f.uploadedFileId = QString(id);
        return f;
    };
    UploadTask t;
    t.files = {ref("A", "sA", ""), ref("B", "sB2", ""), ref("D", "", ""), ref("E", "sE", "")};
    t.priorFiles = {ref("A", "sA", "oldA"), ref("B", "sB", "oldB"), ref("C", "sC", "oldC"), ref("D", "", "oldD"),
                    ref("E", "sE", ""), ref("C", "sC", "oldC2")};
    // A keeps its signature and takes over oldA. B changed from sB to sB2, so it is sent and oldB
    // goes. D's signatures are equal but empty, which proves nothing, so oldD goes too. E's
    // earlier entry has no id, so there is nothing to delete. C is no longer part of the project,
    // and of its two entries the later one, oldC2, is listed.
    UploadQueueService::planReplacements(t);
    EXPECT_EQ(t.files[0].uploadedFileId, QString("oldA")) << "same signature: reused, not sent";
    EXPECT_FALSE(t.files[1].uploadedFileId.has_value()) << "changed: sent";
    EXPECT_FALSE(t.files[2].uploadedFileId.has_value()) << "an empty signature is always replaced";
    EXPECT_EQ(t.deleteFileIds, (std::vector<QString>{"oldB", "oldD", "oldC2"})) << "a later prior of the same name wins";

    // Through the queue: the reused file is not sent, the replaced ids go.
    drive.addFile("oldA", "f1.bin", "folder_X", "a");
    drive.addFile("oldB", "f2.bin", "folder_X", "b");
    drive.addFile("oldC", "gone.bin", "folder_X", "c");
    UploadTask update = stagedProjectTask({1000, 2000});
    update.isUpdate = true;
    update.reportId = 88;
    update.driveFolderId = "folder_X";
    // Sets up by hand what planReplacements would have left: the first file already has an id, so
    // the queue must skip it.
    update.files[0].uploadedFileId = "oldA";
    update.deleteFileIds = {"oldB", "oldC"};
    load(update);
    run(queue().resend());
    ASSERT_TRUE(waitFinished());
    EXPECT_EQ(task().status, UploadTaskStatus::done);
    EXPECT_EQ(sessionNames(), std::vector<std::string>{"f2.bin"});
    // Only the listed ids are deleted; oldA, which the task still uses, stays.
    EXPECT_EQ(drive.deletedIds(), (std::vector<std::string>{"oldB", "oldC"}));
    EXPECT_TRUE(task().deleteFileIds.empty());
    // The task arrives with a report id, so no new report may be made.
    EXPECT_EQ(count("POST", kQueueApi + "rawreport/create"), 0u);
    // The default of false makes the check fail as well when the field is not sent at all.
    EXPECT_TRUE(backend.requestsTo(kQueueApi + "rawreport/log").back().json().value("replace_files", false));
}

TEST_F(UploadQueue, CancelMidFileEndsCancelledAndDropsTheStaging)
{
    load(stagedProjectTask({100000, 2000000}));
    // Read now, while the task is sure to be there, for the check after the cancel.
    const QString staging = *ProjectConvertService::stagingFolderFor(task().id);
    // Holds the second file at 800000 of 2000000 bytes, so the cancel falls within a transfer.
    drive.addFault({FakeDrive::Fault::Kind::PauseAt, "f2.bin", 800000});
    run(queue().resend());
    ASSERT_TRUE(testsupport::waitUntil([&] { return drive.waitPaused(0); }, 30000));
    EXPECT_EQ(queue().currentFile(), "f2.bin");
    run(queue().remove());
    EXPECT_TRUE(queue().current().has_value()) << "remove does nothing while the task is active";
    queue().cancel();
    // Checked without letting the event loop run, so the label has to change inside cancel()
    // itself.
    EXPECT_EQ(task().stageLabel, "Cancelling…");
    // Drive still holds the transfer here and is released only afterwards, so the cancel must
    // break the request off instead of waiting for its reply.
    ASSERT_TRUE(waitFinished());
    EXPECT_EQ(drive.uploads().size(), 1u) << "the file sent before the cancel stays";
    drive.release();
    EXPECT_EQ(task().status, UploadTaskStatus::cancelled);
    EXPECT_EQ(task().stageLabel, "Cancelled");
    EXPECT_FALSE(task().errorMsg.has_value());
    EXPECT_FALSE(QFileInfo::exists(staging));

    // Resending a task cancelled after its conversion: its prepared files are gone.
    run(queue().resend());
    ASSERT_TRUE(waitFinished());
    EXPECT_EQ(task().errorMsg, QString("Prepared files are no longer available. Please send the project again."));
}

TEST_F(UploadQueue, CancelDuringDeletesStillFinishes)
{
    drive.addFile("old1", "x", "folder_X", "1");
    drive.addFile("old2", "y", "folder_X", "2");
    FakeResponse slow = FakeResponse::text("", 204);
    // Keeps the first deletion waiting for 1.5 seconds, time enough for the cancel to arrive while
    // it is under way.
    slow.delayMs = 1500;
    drive.server().on("DELETE", "/drive/v3/files/old1", slow);
    UploadTask t = stagedProjectTask({1000});
    t.reportId = 88;
    t.driveFolderId = "folder_X";
    t.deleteFileIds = {"old1", "old2"};
    load(t);
    run(queue().resend());
    // The request is recorded as soon as it reaches the server, which shows that the files are
    // sent and the deletions have begun.
    ASSERT_TRUE(testsupport::waitUntil([&] { return count("DELETE", "/drive/v3/files/old1") == 1; }, 30000));
    UploadServiceBridge::handleIncoming("onNotificationCancel"); // the notice's own cancel reaches the queue
    ASSERT_TRUE(waitFinished());
    // By this stage the upload itself is complete, so a cancel shortens the cleaning up but does
    // not turn the task into a cancelled one.
    EXPECT_EQ(task().status, UploadTaskStatus::done);
    EXPECT_EQ(count("DELETE", "/drive/v3/files/old2"), 0u) << "the deletions are cut short";
    EXPECT_TRUE(task().deleteFileIds.empty()) << "ids not tried are dropped";
}

TEST_F(UploadQueue, RefusedLogIsQueuedAndTheTaskIsDone)
{
    // The backend answers, but with a status of false: a refusal, not a broken connection.
    backend.on("POST", kQueueApi + "rawreport/log", FakeResponse::json({{"status", false}, {"message", "later"}}));
    load(stagedProjectTask({1000}));
    run(queue().resend());
    ASSERT_TRUE(waitFinished());
    EXPECT_EQ(task().status, UploadTaskStatus::done);
    EXPECT_EQ(task().stageLabel, "Uploaded — finishing sync later");
    // The refused log is put in the pending file of the report sync under the report's id, so it
    // is not lost although the task counts as done.
    const Json pending = AtomicJsonFile::readSync(RawReportSyncService::path());
    ASSERT_TRUE(pending.is_array());
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0]["id"], 88);
    // The upload is entered in the registry even though its log is still pending, so a later send
    // of the project can become an update.
    EXPECT_TRUE(run(UploadRegistryService::has("p1")));
}

TEST_F(UploadQueue, NewsVideoGoesIntoItsReportFolderOrTheRoot)
{
    // Makes the queue act for a reporter without a signed-in account.
    queue().setReporterTestForTesting([] { return true; });
    const QString video = home.path("exports/news_1700000000000.mp4");
    ASSERT_TRUE(testsupport::writeFile(video, stagedBody(9, 300000)));
    // The video has to be on the unsent list first, or its absence at the end would show nothing.
    run(NewsExportStore::instance().add(video, "p1", "Floods"));
    ASSERT_TRUE(run(queue().enqueueNews(video, "p1", "Floods")));
    EXPECT_FALSE(run(queue().enqueueNews(video, "p1", "Floods"))) << "refused while the first is active";
    ASSERT_TRUE(waitFinished());
    EXPECT_EQ(task().status, UploadTaskStatus::done);
    EXPECT_TRUE(task().isReporter);
    EXPECT_EQ(backend.requestsTo(kQueueApi + "report/create").at(0).json()["file_name"], "news_1700000000000.mp4");
    const Json log = backend.requestsTo(kQueueApi + "report/upload_log").at(0).json();
    std::vector<std::string> keys;
    for (const auto& [k, v] : log.items())
        keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "file_name", "drive_file_id", "drive_link", "drive_folder_id", "file_size"}));
    // The size is sent as a number, matching the 300000 bytes written above.
    EXPECT_EQ(log["file_size"], 300000);
    EXPECT_TRUE(NewsExportStore::instance().items().empty()) << "the sent video leaves the unsent list";
    EXPECT_TRUE(QFileInfo::exists(video)) << "the video itself stays";

    // The report folder cannot be made: the video goes into the Drive root.
    queue().resetForTesting();
    queue().setReporterTestForTesting([] { return false; });
    backend.on("POST", kQueueApi + "report/create", FakeResponse::json({{"status", true}, {"id", 78}}));
    // Folders are made through this path, while file contents go through /upload/drive/v3/files,
    // so only making the folder fails and the video can still be sent.
    drive.server().on("POST", "/drive/v3/files", FakeResponse::json({{"error", "no"}}, 500));
    ASSERT_TRUE(run(queue().enqueueNews(video, "p2", "Storm")));
    ASSERT_TRUE(waitFinished());
    EXPECT_EQ(task().status, UploadTaskStatus::done);
    EXPECT_EQ(task().driveFolderId, "root");
    // "root" is just the task's own mark. The upload names no parent, and the log below sends null
    // as the folder.
    EXPECT_EQ(drive.uploads().back().parent, "");
    EXPECT_TRUE(backend.requestsTo(kQueueApi + "report/upload_log").back().json()["drive_folder_id"].is_null());
}

TEST_F(UploadQueue, FailureTexts)
{
    // Each case changes one answer of the servers through arrange and names the text that must
    // follow. The same cause reads differently for a reporter, who has to turn to the agency.
    struct Case {
        const char* what;
        bool reporter;
        std::function<void()> arrange;
        QString text;
    } cases[] = {
        {"no token, reporter", true,
         [&] { backend.on("GET", kQueueApi + "reporter/drive_access_token", FakeResponse::json({{"status", true}})); },
         "Sending to your agency isn't set up yet. Please ask your agency to enable it, then resend."},
        {"no token", false,
         [&] { backend.on("GET", kQueueApi + "agency/drive_access_token", FakeResponse::json({{"status", false}})); },
         "Google Drive is not connected. Please connect it, then resend."},
        {"full, reporter", true, [&] { drive.setQuota(1000, 990); },
         "Your agency's storage is full. Please ask your agency to free up space, then resend."},
        {"full", false, [&] { drive.setQuota(1000, 990); }, "Your Google Drive is full. Free up some space, then resend."},
        {"no report", false,
         [&] { backend.on("POST", kQueueApi + "rawreport/create", FakeResponse::json({{"status", true}})); },
         "Could not start the upload. Please try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every round starts from a reset queue, working routes and 15 GiB of free space, which
        // undoes the previous case. arrange() has to come after these lines, or they would
        // overwrite its change.
        queue().resetForTesting();
        routeQueueBackend(backend);
        drive.setQuota(15LL << 30, 0);
        c.arrange();
        // 5000 bytes do not fit into the 10 bytes that a quota of 1000 with 990 used leaves free.
        UploadTask t = stagedProjectTask({5000});
        t.isReporter = c.reporter;
        load(t);
        run(queue().resend());
        ASSERT_TRUE(waitFinished());
        EXPECT_EQ(task().status, UploadTaskStatus::failed);
        EXPECT_EQ(task().errorMsg, c.text);
        // All cases write to the log of the same project, which keeps growing, so only its end is
        // compared.
        EXPECT_TRUE(UploadLogService::read("p1").endsWith("\u2022 Upload failed: " + c.text + "\n"));
    }
    // None of the five failures may leave a file on Drive.
    EXPECT_TRUE(drive.uploads().empty());
}

// A project task: a plain one without an earlier upload, refused while active, and an
// update of the same report and folder once the registry knows the first.
TEST_F(UploadQueue, EnqueueBuildsPlainTasksAndUpdates)
{
    const QDateTime at = QDateTime::fromString(QStringLiteral("2026-03-01T10:00:00"), Qt::ISODate);
    // The project has no steps, so its document is the only file to send and no media is needed.
    const ProjectModel project(QStringLiteral("p9"), QStringLiteral("Empty"), at, at, {}, 45, true);
    // The fourth argument sends as a reporter, the fifth asks to replace an earlier upload. As
    // none is registered yet, the request is dropped and a plain task is made.
    ASSERT_TRUE(run(queue().enqueue(project, "saver", {"/m/a.mp4"}, true, true)));
    EXPECT_TRUE(task().id.startsWith("p9_"));
    EXPECT_EQ(task().kind, "project");
    EXPECT_FALSE(task().isUpdate) << "replace asked, but nothing was sent before";
    EXPECT_EQ(task().reportId, 0);
    EXPECT_EQ(task().convertPaths, std::vector<QString>{"/m/a.mp4"});
    EXPECT_TRUE(task().isReporter);
    EXPECT_EQ(task().projectSnapshot()["id"], "p9");
    EXPECT_FALSE(run(queue().enqueue(project, "saver", {}, true, true))) << "refused while the first is active";
    ASSERT_TRUE(waitFinished());
    ASSERT_EQ(task().status, UploadTaskStatus::done) << task().errorMsg.value_or("").toStdString();
    ASSERT_EQ(task().files.size(), 1u);
    EXPECT_TRUE(task().files[0].isProjectFile);
    // Has to be read before the next enqueue, which replaces the task and with it the id that the
    // folder is found by.
    const QString firstStaging = *ProjectConvertService::stagingFolderFor(task().id);
    EXPECT_TRUE(UploadLogService::read("p9").contains("Completed with no issues."));

    ASSERT_TRUE(run(queue().enqueue(project, "direct", {}, false, true)));
    // The same request to replace now takes effect, because the first run left an entry in the
    // registry with report 88 and one file.
    EXPECT_TRUE(task().isUpdate);
    EXPECT_EQ(task().reportId, 88);
    EXPECT_EQ(task().priorFiles.size(), 1u);
    EXPECT_FALSE(QFileInfo::exists(firstStaging)) << "the replaced task's staging folder is deleted";
    ASSERT_TRUE(waitFinished());
    EXPECT_EQ(task().status, UploadTaskStatus::done);
    EXPECT_EQ(count("POST", kQueueApi + "rawreport/create"), 1u) << "the update reuses the report";
}

TEST(UploadQueueRules, TimeLeft)
{
    using S = std::deque<UploadQueueService::Sample>;
    // A sample is a time in milliseconds and the overall progress from 0 to 1. Here 0.1 is gained
    // in 20 s, so the remaining 0.4 takes 80 s. In the last case the newest sample is at 25000, so
    // the base is the one at 10000: 0.15 in 15 s leaves 30 s for the remaining 0.3. Counting from
    // the first sample would give a different answer.
    EXPECT_EQ(UploadQueueService::etaFrom(S{{0, 0.5}, {20000, 0.6}}), 80);
    EXPECT_EQ(UploadQueueService::etaFrom(S{{0, 0.5}}), std::nullopt) << "one sample";
    EXPECT_EQ(UploadQueueService::etaFrom(S{{0, 0.5}, {2000, 0.6}}), std::nullopt) << "under 3 s";
    EXPECT_EQ(UploadQueueService::etaFrom(S{{0, 0.5}, {20000, 0.5003}}), std::nullopt) << "no real gain";
    // The base is the newest sample at least 15 s before the last.
    EXPECT_EQ(UploadQueueService::etaFrom(S{{0, 0.1}, {5000, 0.5}, {10000, 0.55}, {25000, 0.7}}), 30);

    // Below 90 s the text rounds to tens, so 84 gives 80 and 85 gives 90; from 90 s on it rounds
    // to minutes, so 90 gives 2 and 3569 gives 59. From an hour on the minutes are split off: 4000
    // s is about 67 minutes, or 1 hr 7 min, and zero minutes are left out.
    const std::pair<qint64, const char*> texts[] = {{9, "Almost done"},        {80, "~80 sec left"},
                                                    {84, "~80 sec left"},      {85, "~90 sec left"},
                                                    {90, "~2 min left"},       {3569, "~59 min left"},
                                                    {3600, "~1 hr left"},      {4000, "~1 hr 7 min left"}};
    for (const auto& [s, text] : texts)
        EXPECT_EQ(UploadQueueService::etaTextFor(s), QString(text)) << s;
    EXPECT_EQ(UploadQueueService::etaTextFor(std::nullopt), std::nullopt);

    S samples;
    // The first sample is always taken; the one at 1400 comes too soon after it and is dropped.
    UploadQueueService::addSample(samples, 1000, 0.1);
    UploadQueueService::addSample(samples, 1400, 0.2);
    EXPECT_EQ(samples.size(), 1u) << "samples 400 ms apart: only the first";
    for (qint64 t = 2000; t <= 200000; t += 1000)
        UploadQueueService::addSample(samples, t, 0.3);
    // Old samples fall out of a window of 120 s. With the last one at 200000 the oldest kept is at
    // 80000, so a sample exactly 120 s old still stays.
    EXPECT_EQ(samples.front().first, 200000 - 120000);
}

} // namespace
