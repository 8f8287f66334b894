// The upload queue in a child process that is SIGKILLed mid-upload and started again,
// against the fake backend and the fake Drive: whatever moment the kill hits, Resend
// finishes the upload with every file on Drive exactly once, one report and one log.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <nlohmann/json.hpp>

#include <csignal>

#include "app/models/project_model.h"
#include "app/models/step_data.h"
#include "app/models/template_model.h"
#include "app/models/video_file_item.h"
#include "app/utils/app_dirs.h"
#include "app/services/drive_upload_service.h"
#include "app/services/export_storage_service.h"
#include "app/services/news_export_store.h"
#include "app/services/settings_service.h"
#include "app/services/upload_queue_service.h"
#include "app/services/upload_registry_service.h"
#include "app/utils/atomic_json_file.h"
#include "support/event_wait.h"
#include "support/fake_drive.h"
#include "support/ffmpeg_tool.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/test_paths.h"
#include "upload_queue_support.h"

using testsupport::FakeDrive;
using testsupport::run;
using namespace uploadtest;

namespace {

// Starts the helper program as a child process, breaks its upload at a chosen moment, then starts
// it again with "resend" and checks what the fake backend and the fake Drive received. The break
// is a SIGKILL from outside while Drive holds a transfer, a SIGKILL the child raises inside a
// state write, or a stored file whose reply is dropped. Test and child share no memory: they meet
// in the data folders of the isolated home, where the child leaves the saved task, and on the two
// fake servers, which live in the test process and so keep their records across both runs.
class UploadKill : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both servers have to be up before their addresses are handed on: Drive's through the
        // stored setting below, the backend's on the child's command line in start().
        ASSERT_TRUE(backend.start());
        ASSERT_TRUE(drive.start());
        run(SettingsService::write(QStringLiteral("drive_api_base"), QString::fromStdString(drive.baseUrl())));
        routeQueueBackend(backend);
        // These singletons outlive a single test, so anything an earlier test left in memory is
        // dropped; the checks below have to come from the files the child wrote.
        UploadQueueService::instance().resetForTesting();
        NewsExportStore::instance().resetForTesting();
    }
    void TearDown() override
    {
        // Lets go of a transfer that is still held when a failed ASSERT in killWhenPaused skipped
        // the release there.
        drive.release();
        UploadQueueService::instance().resetForTesting();
        NewsExportStore::instance().resetForTesting();
    }

    // Four noisy clips of about 4 to 13 MB: the upload carries them and the project
    // document, five files.
    QString projectFile()
    {
        const Json box{{"x", 0}, {"y", 0}, {"w", 640}, {"h", 360}};
        const Json source{{"id", 501}, {"name", "Upload"}, {"size", "720"}, {"base_url", ""},
                          {"json", {{"name", "Upload"}, {"width", 1280}, {"height", 720}, {"isvideo", "false"},
                                    {"input", Json::array({{{"type", "video"}, {"diplayname", "Clip"}, {"postions", box}}})}}}};
        StepData step(source, TemplateModel::fromJson(source), QStringLiteral("501"));
        const double seconds[] = {0.4, 0.8, 1.2, 0.5};
        for (int i = 0; i < 4; ++i) {
            const QString clip = home.path("media/clip" + std::to_string(i + 1) + ".mp4");
            QDir().mkpath(QFileInfo(clip).path());
            // Full-strength noise coded without loss hardly compresses, so clips of 0.4 to 1.2
            // seconds still reach megabytes. That gives the transfer a middle in which it can be
            // stopped.
            EXPECT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i",
                                             QStringLiteral("color=c=gray:s=640x360:d=%1:r=25,noise=alls=100:allf=t+u").arg(seconds[i]),
                                             "-c:v", "libx264", "-preset", "ultrafast", "-crf", "0", "-pix_fmt", "yuv420p", clip}));
            const qint64 size = QFileInfo(clip).size();
            // The bounds are 3 MiB and 20 MiB. They catch an ffmpeg that makes clips too small to
            // interrupt or needlessly slow to send.
            EXPECT_GE(size, 3 << 20);
            EXPECT_LE(size, 20 << 20);
            step.inputs()[0].videoFiles.push_back(VideoFileItem(clip, QFileInfo(clip).fileName(), qint64(seconds[i] * 1000), size, false));
        }
        std::vector<StepData> steps;
        steps.push_back(std::move(step));
        const QDateTime at = QDateTime::fromString(QStringLiteral("2026-03-01T10:00:00"), Qt::ISODate);
        const ProjectModel project(QStringLiteral("p_kill"), QStringLiteral("Kill test"), at, at, std::move(steps), 45, true);
        const QString path = home.path("project.json");
        EXPECT_TRUE(testsupport::writeFile(path, QByteArray::fromStdString(project.toJson().dump())));
        return path;
    }
    // Starts the helper; the caller waits or kills.
    std::unique_ptr<QProcess> start(QStringList args)
    {
        // The caller owns the process. Destroying a QProcess that still runs kills it, so the
        // pointer has to be kept until finish() or killWhenPaused() is through.
        auto child = std::make_unique<QProcess>();
        child->setProgram(QString::fromStdString(testsupport::builtProgram(UPLOAD_QUEUE_KILL_HELPER)));
        child->setArguments(QStringList{QString::fromStdString(backend.baseUrl())} + args);
        // Keeps what the child writes to stderr out of stdout, where finish() looks for JSON
        // lines.
        child->setProcessChannelMode(QProcess::SeparateChannels);
        child->start();
        EXPECT_TRUE(child->waitForStarted(10000));
        return child;
    }
    // Runs the helper to its end; its JSON lines by key.
    Json finish(QProcess& child)
    {
        EXPECT_TRUE(child.waitForFinished(240000));
        Json out = Json::object();
        for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
            // Parsing without exceptions gives a discarded value for text that is not JSON, such
            // as the empty piece after the last newline, and the object test then skips it. The
            // "loaded" and "final" lines end up as two keys of one object.
            const Json doc = Json::parse(line.toStdString(), nullptr, false);
            if (doc.is_object())
                out.update(doc);
        }
        // The helper returns non-zero when it could not start or enqueue. An upload that ends as
        // failed still exits with 0 and is told apart by its "final" line.
        if (child.exitCode() != 0)
            ADD_FAILURE() << child.readAllStandardError().toStdString();
        return out;
    }
    void killWhenPaused(QProcess& child)
    {
        // Waiting for the pause pins the kill to a known byte of a known file instead of to a
        // time. A failed ASSERT leaves only this method, not the test that called it.
        ASSERT_TRUE(testsupport::waitUntil([&] { return drive.waitPaused(0); }, 240000));
        ::kill(pid_t(child.processId()), SIGKILL);
        // SIGKILL cannot be caught, so the child gets no chance to save a final state; the state
        // file stays as its last write left it.
        ASSERT_TRUE(child.waitForFinished(30000));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
        // Released only once the child is dead, since a transfer let go earlier could finish
        // before the kill.
        drive.release();
    }
    std::vector<std::string> sessionNames()
    {
        // Takes the name from the body of each POST, the request that opens an upload, so a file
        // counts as soon as its sending begins. Requests with other methods to the same path are
        // left out.
        std::vector<std::string> out;
        for (const auto& r : drive.server().requestsTo("/upload/drive/v3/files"))
            if (r.method == "POST")
                out.push_back(r.json().value("name", ""));
        return out;
    }
    // The saved task's files, in order.
    static std::vector<UploadFileRef> savedFiles()
    {
        // Reads the file directly, because this process's own queue never loaded the child's task.
        return UploadTask::fromJson(AtomicJsonFile::readSync(UploadQueueService::stateFile())).files;
    }
    // Drive holds each staged file exactly once, byte for byte; one report, one log,
    // one registry entry.
    void expectWholeUploadOnce(const char* reportCreate, const char* log)
    {
        // The equal totals rule out stray uploads and the count per name rules out duplicates;
        // both are needed. The staged files must still exist, as their hashes are compared with
        // what Drive stored.
        const auto files = savedFiles();
        const auto uploads = drive.uploads();
        ASSERT_EQ(uploads.size(), files.size());
        for (const UploadFileRef& f : files) {
            int copies = 0;
            for (const auto& u : uploads)
                if (u.name == f.driveName.toStdString()) {
                    ++copies;
                    QFile staged(f.stagePath);
                    EXPECT_TRUE(staged.open(QIODevice::ReadOnly));
                    QCryptographicHash hash(QCryptographicHash::Sha256);
                    hash.addData(&staged);
                    EXPECT_EQ(u.sha256, hash.result().toHex().toStdString()) << u.name;
                }
            EXPECT_EQ(copies, 1) << f.driveName.toStdString();
        }
        // The backend's requests are not cleared between the two runs, so one request means that
        // the resumed run reused the report the first run had made.
        EXPECT_EQ(backend.requestsTo(kQueueApi + reportCreate).size(), 1u);
        EXPECT_EQ(backend.requestsTo(kQueueApi + log).size(), 1u);
    }

    // Declared first, so it is built before the servers and destroyed after them.
    testsupport::IsolatedHome home;
    testsupport::FakeBackend backend;
    // The token is the one that the backend's drive_access_token routes hand out.
    FakeDrive drive{kQueueToken};
};

TEST_F(UploadKill, KilledAtFortyPercentOfTheThirdFileResumesWithTheRest)
{
    const QString project = projectFile();
    // The third file's Drive name is the clip's own name in the converted upload.
    drive.addFault({FakeDrive::Fault::Kind::PauseAt, "clip3.mp4", qint64(QFileInfo(home.path("media/clip3.mp4")).size() * 0.4)});
    auto first = start({"project", project});
    killWhenPaused(*first);
    // The third file is held at 40 percent and does not count as an upload until it is whole.
    EXPECT_EQ(drive.uploads().size(), 2u);
    EXPECT_GE(drive.receivedBytes("clip3.mp4"), qint64(QFileInfo(home.path("media/clip3.mp4")).size() * 0.4));

    // Clears Drive's request log but not its stored files, so that sessionNames() below lists the
    // second run alone.
    drive.server().clearRequests();
    auto second = start({"resend"});
    const Json out = finish(*second);
    // The killed run could not mark itself as failed; loading turns the task left active into an
    // interrupted one, which can be resent.
    EXPECT_EQ(out["loaded"]["status"], "failed");
    EXPECT_EQ(out["loaded"]["stage"], "Interrupted");
    EXPECT_EQ(out["loaded"]["error"], "Upload was interrupted. Tap Resend to continue.");
    EXPECT_EQ(out["final"]["status"], "done");
    EXPECT_EQ(out["final"]["uploaded"], 5);
    const auto files = savedFiles();
    ASSERT_EQ(files.size(), 5u);
    EXPECT_TRUE(files.back().isProjectFile);
    EXPECT_EQ(sessionNames(), (std::vector<std::string>{files[2].driveName.toStdString(), files[3].driveName.toStdString(),
                                                         files[4].driveName.toStdString()}))
        << "Resend sends files 3 to 5 only";
    expectWholeUploadOnce("rawreport/create", "rawreport/log");
    EXPECT_TRUE(run(UploadRegistryService::has("p_kill")));
}

TEST_F(UploadKill, ReplyOfTheThirdFileLostAfterStoring)
{
    const QString project = projectFile();
    drive.addFault({FakeDrive::Fault::Kind::StoreThenDrop, "clip3.mp4"});
    // The child is a temporary that lives to the end of the full expression, so finish() is done
    // with it before it is destroyed. This run ends by itself with a failed task, not with a
    // crash.
    const Json first = finish(*start({"project", project}));
    EXPECT_EQ(first["final"]["status"], "failed");
    // Three files are stored although the child heard of only two.
    EXPECT_EQ(drive.uploads().size(), 3u);

    const Json second = finish(*start({"resend"}));
    EXPECT_EQ(second["final"]["status"], "done");
    expectWholeUploadOnce("rawreport/create", "rawreport/log");
}

// Killed at each point of the state write that records the third file: the file is
// on Drive either way, and the resumed run never sends it again.
TEST_F(UploadKill, KilledAtEachPointOfTheStateWrite)
{
    // The clips are rendered once and serve all four rounds.
    const QString project = projectFile();
    for (const char* point : {"before_tmp", "mid_write", "before_rename", "after_rename"}) {
        SCOPED_TRACE(point);
        // The helper arms itself at the first "before_tmp" call that sees file 3 as sent. In the
        // first round that same call kills it; in the others it dies when the named point is
        // reached.
        auto first = start({"project", project, "--crash-after-file", "3", "--crash-point", point});
        ASSERT_TRUE(first->waitForFinished(240000));
        EXPECT_EQ(first->exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(drive.uploads().size(), 3u);

        const Json second = finish(*start({"resend"}));
        EXPECT_EQ(second["final"]["status"], "done");
        expectWholeUploadOnce("rawreport/create", "rawreport/log");

        // The next round starts from nothing.
        for (const auto& u : drive.uploads())
            ASSERT_TRUE(run(DriveUploadService::deleteFile(kQueueToken, QString::fromStdString(u.id))));
        // The check for exactly one report and one log counts requests, so each round needs an
        // empty record.
        backend.clearRequests();
        QFile::remove(UploadQueueService::stateFile());
        QFile::remove(UploadQueueService::stateFile() + ".bak");
    }
}

TEST_F(UploadKill, NewsVideoKilledMidUploadIsKeptAndSentOnce)
{
    const QString video = AppDirs::files() + "/exports/news_1700000000000.mp4";
    ASSERT_TRUE(testsupport::writeFile(video, stagedBody(7, 6 << 20)));
    // Stops the 6 MiB video after 2 MiB, a third of the way.
    drive.addFault({FakeDrive::Fault::Kind::PauseAt, "news_1700000000000.mp4", 2 << 20});
    auto first = start({"news", video, "p_news", "Storm"});
    killWhenPaused(*first);

    // The sender has dropped the video from the unsent list once the queue took it: only
    // the queue's saved task keeps the launch sweep away from it now.
    EXPECT_TRUE(QFileInfo::exists(video));
    // Asked in this process, whose queue was reset in SetUp, so the one path found comes from the
    // task the killed child saved.
    EXPECT_EQ(run(ExportStorageService::inUsePaths()).size(), 1u);
    EXPECT_EQ(run(ExportStorageService::sweepOnStart()), 0);
    EXPECT_TRUE(QFileInfo::exists(video)) << "the export sweep keeps the video";

    const Json out = finish(*start({"resend"}));
    EXPECT_EQ(out["final"]["status"], "done");
    ASSERT_EQ(drive.uploads().size(), 1u);
    EXPECT_EQ(drive.uploads()[0].sha256, FakeDrive::sha256Hex(testsupport::readFile(video).toStdString()));
    // News goes through the report routes, not the rawreport ones, and here too one request covers
    // both runs.
    EXPECT_EQ(backend.requestsTo(kQueueApi + "report/create").size(), 1u);
    EXPECT_EQ(backend.requestsTo(kQueueApi + "report/upload_log").size(), 1u);
}

} // namespace
