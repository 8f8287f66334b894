// The export folder's bookkeeping: which exported videos are still needed, the sweep
// at start, release after an export, and what happens when a source cannot be read.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "account_test_support.h"
#include "app/utils/app_dirs.h"
#include "app/services/export_storage_service.h"
#include "app/services/news_export_store.h"
#include "app/services/upload_queue_service.h"

using namespace accounttest;
using Json = nlohmann::ordered_json;

namespace {

// Sets up an export folder with four videos, a package, a note and a nested video, between two
// resets of the singletons that hold the unsent list and the upload task. The home member exists
// before SetUp() runs, so the paths taken there already lie in the isolated home.
class ExportStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        UploadQueueService::instance().resetForTesting();
        NewsExportStore::instance().resetForTesting();
        dir = AppDirs::files() + QStringLiteral("/exports");
        // Each of these is 1000 bytes, so the sizes expected in the tests are a file count times
        // 1000.
        for (const char* name : {"news_1.mp4", "news_2.mp4", "news_3.mp4", "news_4.mp4", "Weekly__1700000000000.ntd", "notes.txt"})
            ASSERT_TRUE(writeFile(path(name), QByteArray(1000, 'v')));
        ASSERT_TRUE(writeFile(path("sub/news_5.mp4"), "nested"));
    }
    void TearDown() override
    {
        UploadQueueService::instance().resetForTesting();
        NewsExportStore::instance().resetForTesting();
    }

    QString path(const char* name) const { return dir + QLatin1Char('/') + QLatin1String(name); }

    // news_1 waits in the unsent list (an entry whose file does not exist is dropped
    // when the list loads); the upload task still has to send news_2 and has sent news_3.
    void writeSources()
    {
        const QString unsent = path("news_1.mp4");
        Json list = Json::array({{{"id", "nx_1"}, {"projectId", "p"}, {"filePath", unsent.toStdString()}, {"sizeBytes", 1000}}});
        ASSERT_TRUE(writeFile(NewsExportStore::storeFile(), QByteArray::fromStdString(list.dump())));
        // A null uploadedFileId marks news_2 as still to send; news_3 has an id and counts as
        // sent.
        Json task{{"id", "news_p_1"},
                  {"kind", "news"},
                  {"status", "uploading"},
                  {"files",
                   Json::array({{{"stagePath", path("news_2.mp4").toStdString()}, {"uploadedFileId", nullptr}},
                                {{"stagePath", path("news_3.mp4").toStdString()}, {"uploadedFileId", "drive-3"}}})}};
        ASSERT_TRUE(writeFile(UploadQueueService::stateFile(), QByteArray::fromStdString(task.dump())));
    }

    // Checks presence only, not content.
    void expectUntouched(std::initializer_list<const char*> names)
    {
        for (const char* n : names)
            EXPECT_TRUE(exists(path(n))) << n;
    }

    IsolatedHome home;
    QString dir;
};

TEST_F(ExportStore, SweepKeepsWhatIsStillToBeSentAndEverythingThatIsNoExportedVideo)
{
    writeSources();
    // In use are news_1 and news_2, 2 x 1000 bytes; the other two top-level videos make up the
    // 2000 that can be freed.
    const auto sizes = run(ExportStorageService::measure());
    EXPECT_EQ(sizes.inUse, 2000);
    EXPECT_EQ(sizes.freeable, 2000) << "news_3 and news_4 only; packages, notes and sub-folders are not counted";

    // The sweep returns the bytes it freed, the same 2000 that measure() announced.
    EXPECT_EQ(run(ExportStorageService::sweepOnStart()), 2000);
    EXPECT_FALSE(exists(path("news_3.mp4"))) << "sent already";
    EXPECT_FALSE(exists(path("news_4.mp4")));
    expectUntouched({"news_1.mp4", "news_2.mp4", "Weekly__1700000000000.ntd", "notes.txt", "sub/news_5.mp4"});

    // The state file says "uploading", but no upload is running in this process, so the loaded
    // task comes out as failed.
    const auto& task = UploadQueueService::instance().current();
    ASSERT_TRUE(task);
    EXPECT_EQ(task->status, UploadTaskStatus::failed) << "a task left running reads as failed";
    EXPECT_EQ(task->stageLabel, QStringLiteral("Interrupted"));
}

TEST_F(ExportStore, ReleaseDeletesOnlyAFinishedVideoThatNothingNeeds)
{
    writeSources();
    // The order counts: news_4 must survive the first case, where its export is not done, to be
    // there for the last one, which deletes it.
    struct Case {
        const char* name;
        bool done;
        bool released;
    } cases[] = {
        {"news_4.mp4", false, false},               // not done yet
        {"news_1.mp4", true, false},                // unsent
        {"news_2.mp4", true, false},                // still to upload
        {"Weekly__1700000000000.ntd", true, false}, // a backup package
        {"missing.mp4", true, false},
        {"news_4.mp4", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(ExportStorageService::release(path(c.name), c.done)), c.released);
    }
    EXPECT_FALSE(exists(path("news_4.mp4")));
    expectUntouched({"news_1.mp4", "news_2.mp4", "Weekly__1700000000000.ntd"});
    // An empty path is refused even when the export is done.
    EXPECT_FALSE(run(ExportStorageService::release(QString(), true)));
}

// With either source unreadable nothing is deleted; the page still sees every
// exported video as freeable.
TEST_F(ExportStore, AnUnreadableSourceDeletesNothing)
{
    for (bool queueBroken : {false, true}) {
        SCOPED_TRACE(queueBroken ? "upload queue unreadable" : "unsent list unreadable");
        // Without the resets the second round could still hold what the first one loaded.
        // writeSources() then restores both files, so that exactly one is broken in each round.
        UploadQueueService::instance().resetForTesting();
        NewsExportStore::instance().resetForTesting();
        writeSources();
        ASSERT_TRUE(writeFile(queueBroken ? UploadQueueService::stateFile() : NewsExportStore::storeFile(), "{not json"));

        // The lookup itself throws, while the sweep and the release turn that into 0 and false.
        EXPECT_THROW(run(ExportStorageService::inUsePaths()), std::exception);
        EXPECT_EQ(run(ExportStorageService::sweepOnStart()), 0);
        EXPECT_FALSE(run(ExportStorageService::release(path("news_4.mp4"), true)));
        const auto sizes = run(ExportStorageService::measure());
        // With no usable list of paths in use, all four videos count: 4 x 1000.
        EXPECT_EQ(sizes.freeable, 4000);
        EXPECT_EQ(sizes.inUse, 0);
        expectUntouched({"news_1.mp4", "news_2.mp4", "news_3.mp4", "news_4.mp4"});
    }
}

TEST_F(ExportStore, AnEmptyFolderFreesNothing)
{
    // Takes away the folder SetUp() filled, so the sweep has to start from a missing one.
    QDir(dir).removeRecursively();
    EXPECT_EQ(run(ExportStorageService::sweepOnStart()), 0);
    EXPECT_TRUE(QFileInfo(dir).isDir()) << "the folder is made when missing";
}

} // namespace
