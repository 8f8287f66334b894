// The unsent news store and the report log queue: what they keep, what they forget,
// and what reaches the backend.
#include <gtest/gtest.h>

#include <QFileInfo>

#include <cerrno>
#include <cstdio>

#include "app/services/export_storage_service.h"
#include "reports_test_fixture.h"

using namespace reportstest;

namespace {

using UnsentStore = ReportsFixture;

// Adding is keyed on the path as written. The same path again changes nothing, while any other
// spelling makes a new entry, and each real change costs one write and one call to the listeners.
TEST_F(UnsentStore, AddKeepsOnePerExactPathAndWritesOnce)
{
    int writes = 0;
    // The writer passes before_tmp once at the start of each write, so counting that point counts
    // writes. The hook only counts here; the helper program uses the same seam to kill itself.
    AtomicJsonFile::setCrashHookForTesting([&writes](const char* point) { writes += std::string(point) == "before_tmp"; });
    std::int64_t now = 1700000000000;
    // The clock stands still, so ids cannot differ by time alone: the three entries must come out
    // as ...000, ...001 and ...002.
    store().setClockForTesting([&now] { return now; });
    int told = 0;
    store().addListener([&told] { ++told; });
    const QString a = video(QStringLiteral("a.mp4"), "12345");
    run(store().add(a, QStringLiteral("p1"), QStringLiteral("Floods")));
    // This add is dropped whole: it writes nothing, tells no listener, and the entry keeps p1 and
    // "Floods" rather than taking p2 and "Again".
    run(store().add(a, QStringLiteral("p2"), QStringLiteral("Again")));
    EXPECT_EQ(writes, 1);
    // Other spellings of the same file are other entries; the clock gives fresh ids.
    run(store().add(a.toUpper(), QStringLiteral("p3"), QStringLiteral("Upper")));
    run(store().add(QString(a).replace(QLatin1Char('/'), QLatin1Char('\\')), QStringLiteral("p4"), QStringLiteral("Back")));
    // Newest comes first, so the entry added first is at index 2 and the backslash spelling at
    // index 0.
    const std::vector<UnsentNewsExport> items = store().items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[2].id, QStringLiteral("nx_1700000000000"));
    EXPECT_EQ(items[2].projectName, QStringLiteral("Floods"));
    EXPECT_EQ(items[2].sizeBytes, 5);
    EXPECT_EQ(items[1].id, QStringLiteral("nx_1700000000001")) << "ids never repeat within one clock tick";
    EXPECT_EQ(items[1].sizeBytes, 0) << "no file under that name";
    EXPECT_EQ(items[0].id, QStringLiteral("nx_1700000000002"));
    // The first add loads the store, which tells listeners once. Floods, Upper and Back tell them
    // once each, and the repeated path not at all.
    EXPECT_EQ(told, 1 + 3) << "the load and each change";

    // Removal matches the path as exactly as adding does: only the upper-case entry goes, and
    // Floods and Back stay.
    run(store().removeByPath(a.toUpper()));
    ASSERT_EQ(store().items().size(), 2u);
    EXPECT_EQ(items.size(), 3u) << "an earlier copy does not change";
    // stored() flushes the path before it reads, so a write still waiting cannot make this check
    // see old content.
    const Json file = stored(NewsExportStore::storeFile());
    ASSERT_EQ(file.size(), 2u);
    EXPECT_EQ(file[1], Json({{"id", "nx_1700000000000"}, {"projectId", "p1"}, {"projectName", "Floods"},
                            {"filePath", a.toStdString()}, {"sizeBytes", 5}, {"createdAt", 1700000000000}}));
}

TEST_F(UnsentStore, LoadReadsWhatItCanAndPrunesGoneVideos)
{
    const std::string kept = video(QStringLiteral("kept.mp4")).toStdString();
    const std::string bad = video(QStringLiteral("bad.mp4")).toStdString();
    const std::string gone = (AppDirs::files() + QStringLiteral("/exports/gone.mp4")).toStdString();
    // Five elements, of which two survive the load: nx_1 with its optional fields absent and nx_2
    // with fields of the wrong type. The 7 is no object, the video of nx_3 does not exist, and
    // nx_4 has no path.
    const Json list = Json::array({
        {{"id", "nx_1"}, {"filePath", kept}},
        7,
        {{"id", "nx_2"}, {"filePath", bad}, {"sizeBytes", "big"}, {"createdAt", {1}}, {"projectName", nullptr}},
        {{"id", "nx_3"}, {"filePath", gone}, {"sizeBytes", 9}},
        {{"id", "nx_4"}},
    });
    // The file has to be in place before the store is first used, since the load that
    // ensureLoaded() triggers is what reads it.
    ASSERT_TRUE(writeFile(NewsExportStore::storeFile(), QByteArray::fromStdString(list.dump())));
    int told = 0;
    store().addListener([&told] { ++told; });
    run(store().ensureLoaded());
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(store().unreadable());
    const std::vector<UnsentNewsExport> items = store().items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].id, QStringLiteral("nx_1"));
    EXPECT_EQ(items[0].projectName, QStringLiteral("News"));
    EXPECT_EQ(items[0].projectId, QString());
    // The video on disk holds seven bytes, yet the size is 0: a load takes the size from the entry
    // and does not measure the file again.
    EXPECT_EQ(items[0].sizeBytes, 0);
    EXPECT_EQ(items[0].createdAtMs, 0);
    EXPECT_EQ(items[1].filePath.toStdString(), bad) << "a malformed number never costs the entry its path";
    EXPECT_EQ(items[1].sizeBytes, 0);
    EXPECT_EQ(stored(NewsExportStore::storeFile()), list) << "the load does not rewrite the file";
    EXPECT_EQ(run(ExportStorageService::inUsePaths()).size(), 2u);

    // A gone entry leaves the file with the next change.
    run(store().remove(QStringLiteral("nx_none")));
    // An unknown id is no change, so nothing is written and all five original elements are still
    // in the file.
    EXPECT_EQ(stored(NewsExportStore::storeFile()), list);
    run(store().remove(QStringLiteral("nx_1")));
    // The write puts out what is in memory, so the three elements dropped at load go together with
    // nx_1 and only nx_2 is left.
    EXPECT_EQ(stored(NewsExportStore::storeFile()).size(), 1u);
}

TEST_F(UnsentStore, AFileThatFailsWholeStopsTheSweepForTheRun)
{
    const QString v = video(QStringLiteral("v.mp4"));
    // JSON cut off in the middle: no entry can be read from it, unlike the list above where only
    // single elements were bad.
    ASSERT_TRUE(writeFile(NewsExportStore::storeFile(), "[{\"id\":"));
    run(store().ensureLoaded());
    EXPECT_TRUE(store().unreadable());
    EXPECT_TRUE(store().items().empty());
    // The store stays usable after a failed load. The new entry starts a fresh list, and the old
    // bytes survive under another name.
    run(store().add(v, QStringLiteral("p"), QStringLiteral("After")));
    EXPECT_EQ(store().items().size(), 1u);
    const QStringList aside =
        QDir(AppDirs::files()).entryList({QStringLiteral("tarnwick_unsent_news.json.unreadable-*")});
    ASSERT_EQ(aside.size(), 1) << "the damaged file is kept aside";
    EXPECT_EQ(readFile(AppDirs::files() + QLatin1Char('/') + aside.front()), QByteArray("[{\"id\":"));
    // Even after a good add the paths in use are not known, because the lost list may have named
    // other videos. Throwing keeps a caller from taking the one known path for the full answer.
    EXPECT_THROW(run(ExportStorageService::inUsePaths()), std::exception);
    // The sweep itself does not throw; it reports 0 and leaves the video where it is.
    EXPECT_EQ(run(ExportStorageService::sweepOnStart()), 0);
    EXPECT_TRUE(QFileInfo::exists(v));
}

TEST_F(UnsentStore, RemoveDeletesOnlyARegularFile)
{
    const QString v = video(QStringLiteral("v.mp4"));
    const QString folder = AppDirs::files() + QStringLiteral("/exports/folder.mp4");
    QDir().mkpath(folder);
    run(store().add(v, QStringLiteral("p"), QStringLiteral("V")));
    // add() takes a folder, and below a path with no file at all, so remove() has to cope with
    // both. In each case the entry goes, but only the regular file is deleted from disk.
    run(store().add(folder, QStringLiteral("p"), QStringLiteral("F")));
    run(store().add(AppDirs::files() + QStringLiteral("/exports/never.mp4"), QStringLiteral("p"), QStringLiteral("N")));
    for (const UnsentNewsExport& e : store().items())
        run(store().remove(e.id, true));
    EXPECT_TRUE(store().items().empty()) << "a gone file still lets its entry go";
    EXPECT_FALSE(QFileInfo::exists(v));
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

using LogQueue = ReportsFixture;

Json queued() { return AtomicJsonFile::readSync(RawReportSyncService::path()); }

// A log replaces an earlier one when both the id and the kind (raw or news) match. The new one
// goes to the end, and logs without an id never replace each other.
TEST_F(LogQueue, EntriesAreReplacedOnlyWithinTheirKind)
{
    struct Step {
        bool news;
        Json log;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        Json expected;
    };
    // In the first case the queue goes from 12 to 12, 7 and then to 7, 12.0: the ids match as
    // numbers although one is an integer and one a float. JSON comparison treats them as equal
    // too, so it is "v" 2 that proves the replacement.
    const std::vector<Case> cases = {
        {"raw 12 twice", {{false, {{"id", 12}, {"v", 1}}}, {false, {{"id", 7}}}, {false, {{"id", 12.0}, {"v", 2}}}},
         Json::array({{{"id", 7}, {"_endpoint", "raw"}}, {{"id", 12.0}, {"v", 2}, {"_endpoint", "raw"}}})},
        {"news beside raw", {{false, {{"id", 12}}}, {true, {{"id", 12}}}},
         Json::array({{{"id", 12}, {"_endpoint", "raw"}}, {{"id", 12}, {"_endpoint", "news"}}})},
        {"news without id", {{true, {{"file_name", "a"}}}, {true, {{"file_name", "a"}}}},
         Json::array({{{"file_name", "a"}, {"_endpoint", "news"}}, {{"file_name", "a"}, {"_endpoint", "news"}}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(RawReportSyncService::path());
        // The writer's backup goes as well, so that no log of the previous case can come back from
        // it.
        QFile::remove(RawReportSyncService::path() + QStringLiteral(".bak"));
        for (const Step& s : c.steps)
            EXPECT_TRUE(run(s.news ? RawReportSyncService::queueNews(s.log) : RawReportSyncService::queue(s.log)));
        EXPECT_EQ(queued(), c.expected);
    }

    // One element that is not an object no longer costs the waiting logs.
    ASSERT_TRUE(writeFile(RawReportSyncService::path(), R"([{"id":1,"_endpoint":"raw"},"x",{"id":2}])"));
    // The bare "x" is not counted, while id 2 counts although it names no endpoint.
    EXPECT_EQ(run(RawReportSyncService::pendingCount()), 2);
    EXPECT_TRUE(run(RawReportSyncService::queue(Json{{"id", 3}})));
    EXPECT_EQ(run(RawReportSyncService::pendingCount()), 3);
}

TEST_F(LogQueue, FlushPostsInOrderAndKeepsTheRefused)
{
    // flush() returns how many logs are still waiting, not how many it sent.
    EXPECT_EQ(run(RawReportSyncService::flush()), 0);
    EXPECT_FALSE(QFile::exists(RawReportSyncService::path())) << "nothing to flush writes nothing";
    EXPECT_EQ(backend.requestCount(), 0u);

    ASSERT_TRUE(writeFile(RawReportSyncService::path(),
                          R"([{"id":1,"_endpoint":"news"},{"id":2,"_endpoint":"raw"},{"id":3}])"));
    backend.on("POST", kNewsLogPath, FakeResponse::json({{"status", true}}));
    // Only a boolean true counts as accepted. Id 2 is answered with the string "true" and stays,
    // then id 3 gets the real true and leaves, so one refusal does not stop the logs behind it.
    backend.onSequence("POST", kRawLogPath,
                       {FakeResponse::json({{"status", "true"}}), FakeResponse::json({{"status", true}})});
    EXPECT_EQ(run(RawReportSyncService::flush()), 1);
    EXPECT_EQ(queued(), Json::array({{{"id", 2}, {"_endpoint", "raw"}}}));
    const auto news = backend.requestsTo(kNewsLogPath);
    const auto raw = backend.requestsTo(kRawLogPath);
    ASSERT_EQ(news.size(), 1u);
    ASSERT_EQ(raw.size(), 2u);
    // The _endpoint key only chooses the address and is taken out of the body, but a log that
    // stays queued keeps it.
    EXPECT_EQ(news[0].json(), Json({{"id", 1}}));
    EXPECT_EQ(raw[0].json(), Json({{"id", 2}}));
    EXPECT_EQ(raw[1].json(), Json({{"id", 3}})) << "no endpoint posts as raw, without the key";

    // A post that fails at the connection keeps its entry too.
    backend.on("POST", kRawLogPath, FakeResponse::json({{"message", "down"}}, 500));
    EXPECT_EQ(run(RawReportSyncService::flush()), 1);
}

TEST_F(LogQueue, OverlappingFlushesPostOnceAndKeepWhatWasQueuedMeanwhile)
{
    ASSERT_TRUE(run(RawReportSyncService::queue(Json{{"id", 1}})));
    ASSERT_TRUE(run(RawReportSyncService::queue(Json{{"id", 2}})));
    FakeResponse slow = FakeResponse::json({{"status", true}});
    // The slow answer holds the first flush open long enough for a second flush and a new log to
    // arrive during it.
    slow.delayMs = 200;
    backend.on("POST", kRawLogPath, slow);
    auto first = RawReportSyncService::flush();
    auto second = RawReportSyncService::flush();
    // Waiting for the first request makes sure the flush is already posting when id 9 is queued. A
    // flush that wrote back only its own leftovers would lose that log.
    ASSERT_TRUE(waitUntil([this] { return backend.requestCount() >= 1; }));
    ASSERT_TRUE(run(RawReportSyncService::queueNews(Json{{"id", 9}})));
    EXPECT_EQ(run(std::move(first)), 1);
    EXPECT_EQ(run(std::move(second)), 1);
    EXPECT_EQ(backend.requestsTo(kRawLogPath).size(), 2u) << "each log posted once";
    EXPECT_EQ(queued(), Json::array({{{"id", 9}, {"_endpoint", "news"}}}));
}

using StoresOnFullDisk = ReportsFixture;

TEST_F(StoresOnFullDisk, FailedWritesKeepEveryEarlierEntry)
{
    const QString a = video(QStringLiteral("a.mp4"));
    const QString b = video(QStringLiteral("b.mp4"));
    run(store().add(a, QStringLiteral("p"), QStringLiteral("A")));
    ASSERT_TRUE(run(RawReportSyncService::queue(Json{{"id", 1}})));
    ASSERT_TRUE(run(RawReportSyncService::queue(Json{{"id", 2}})));
    // Failed renames are retried with a pause between tries; a scale of 0 removes the pauses.
    AtomicJsonFile::setRetryDelayScaleForTesting(0.0);
    // The disk is full for the two stores; other files of the app are not in question here.
    AtomicJsonFile::setRenameFunctionForTesting([](const char* from, const char* to) {
        // The seam returns 0 or an errno value, as the last line does for a real rename. Matching
        // the end of the target path fails only the two stores' main files.
        const std::string target = to;
        if (target.ends_with("tarnwick_unsent_news.json") || target.ends_with("tarnwick_raw_pending_logs.json"))
            return ENOSPC;
        return ::rename(from, to) == 0 ? 0 : errno;
    });

    // The two stores report a failed write differently: the queue returns false, while add()
    // throws.
    EXPECT_FALSE(run(RawReportSyncService::queue(Json{{"id", 3}})));
    EXPECT_THROW(run(store().add(b, QStringLiteral("p"), QStringLiteral("B"))), std::exception);
    backend.on("POST", kRawLogPath, FakeResponse::json({{"status", true}}));
    // The backend accepted both logs, but their removal could not be saved, so they count as
    // waiting. A log may be posted twice rather than be lost.
    EXPECT_EQ(run(RawReportSyncService::flush()), 2) << "the final write failed: both stay queued";

    // The real rename returns before the files are checked, because stored() flushes first.
    AtomicJsonFile::setRenameFunctionForTesting(nullptr);
    EXPECT_EQ(queued(), Json::array({{{"id", 1}, {"_endpoint", "raw"}}, {{"id", 2}, {"_endpoint", "raw"}}}));
    const Json file = stored(NewsExportStore::storeFile());
    // Only A is in the file: the failed add of B neither reached it nor damaged what was there.
    ASSERT_EQ(file.size(), 1u);
    EXPECT_EQ(file[0]["filePath"], a.toStdString());
}

} // namespace
