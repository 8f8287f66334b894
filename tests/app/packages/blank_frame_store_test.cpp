// Blank frames: the reading rules, names by orientation, order kept by put,
// changes that run at once keeping each other, and a torn file falling back to
// its copy.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "app/services/live/blank_frame_store.h"
#include "app/utils/app_dirs.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/test_files.h"

namespace blankframetest {

using Json = nlohmann::ordered_json;
using testsupport::run;

// Exercises the blank frame store through its file in an isolated home folder. Tests either write
// raw JSON with store, to see how damaged or odd entries are read, or go through put and remove
// and read the result back. The store's calls are coroutines, which run drives to their end, so
// two of them can be started before either is awaited.
class BlankFrameStoreTest : public ::testing::Test {
protected:
    testsupport::IsolatedHome home;
    // The isolated home is a member and so exists before this runs; the folder is needed by store,
    // which writes the file directly.
    void SetUp() override { QDir().mkpath(AppDirs::files()); }
    static void store(const char* text) { ASSERT_TRUE(testsupport::writeFile(BlankFrameStore::file(), text)); }
    static BlankFrame frame(const QString& id, const QString& name, bool portrait)
    {
        return BlankFrame{id, name, {{0.1, 0.2, 0.3, 0.4}}, portrait};
    }
};

TEST_F(BlankFrameStoreTest, ReadingRules)
{
    // A missing file reads as an empty list, and naming then starts at 1.
    EXPECT_TRUE(run(BlankFrameStore::loadAll()).isEmpty());
    EXPECT_EQ(run(BlankFrameStore::nextName(true)), "Blank 1");
    store(R"([{"id":7,"rects":[[1,2,3],[1,2,3,4,5],[null,0.5,1,1],"x"]},
              {"name":"no id"},{"id":""},
              {"id":"b","name":"Blank 1","portrait":"true"}])");
    const auto frames = run(BlankFrameStore::loadAll());
    // Of four entries two remain: the one without an id and the one with an empty id are dropped.
    ASSERT_EQ(frames.size(), 2);
    // A numeric id is read as text, and a missing name gets the default.
    EXPECT_EQ(frames[0].id, "7");
    EXPECT_EQ(frames[0].name, "Blank frame");
    // Only lists of exactly four values count as rectangles; those with three and five and the
    // plain string are skipped. A null inside a kept one becomes 0.
    ASSERT_EQ(frames[0].rects.size(), 2u);
    EXPECT_EQ(frames[0].rects[0], (std::array<double, 4>{1, 2, 3, 4}));
    EXPECT_EQ(frames[0].rects[1], (std::array<double, 4>{0, 0.5, 1, 1}));
    EXPECT_FALSE(frames[1].portrait) << "only the JSON value true is portrait";
}

TEST_F(BlankFrameStoreTest, NextNameCountsOnlyItsOrientationAndExactNames)
{
    store(
        R"([{"id":"a","name":"Blank 1","portrait":true},{"id":"b","name":"Blank 3","portrait":true},
              {"id":"c","name":"Blank 2","portrait":false},{"id":"d","name":"blank 2","portrait":true}])");
    // Portrait has "Blank 1" and "Blank 3"; lower-case "blank 2" does not count, so 2 is the
    // lowest free number. Landscape has only "Blank 2", which leaves 1 free.
    EXPECT_EQ(run(BlankFrameStore::nextName(true)), "Blank 2");
    EXPECT_EQ(run(BlankFrameStore::nextName(false)), "Blank 1");
}

TEST_F(BlankFrameStoreTest, PutKeepsPlaceRemoveDropsAndConcurrentPutsKeepBoth)
{
    ASSERT_TRUE(run(BlankFrameStore::put(frame("a", "A", false))));
    ASSERT_TRUE(run(BlankFrameStore::put(frame("b", "B", true))));
    // An id already stored is replaced in place, so "a" stays ahead of "b".
    ASSERT_TRUE(run(BlankFrameStore::put(frame("a", "A renamed", false))));
    auto frames = run(BlankFrameStore::loadAll());
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(frames[0].name, "A renamed");
    EXPECT_EQ(run(BlankFrameStore::load(true)).size(), 1);

    // Both puts are started before either is awaited. If each worked from its own earlier reading
    // of the file, the later write would lose the other's frame.
    auto first = BlankFrameStore::put(frame("c", "C", false));
    auto second = BlankFrameStore::put(frame("d", "D", false));
    EXPECT_TRUE(run(std::move(first)));
    EXPECT_TRUE(run(std::move(second)));
    ASSERT_TRUE(run(BlankFrameStore::remove("b")));
    frames = run(BlankFrameStore::loadAll());
    QStringList ids;
    for (const auto& f : frames)
        ids << f.id;
    EXPECT_EQ(ids, (QStringList{"a", "c", "d"}));
}

TEST_F(BlankFrameStoreTest, ATornFileFallsBackToItsCopy)
{
    ASSERT_TRUE(run(BlankFrameStore::put(frame("a", "A", false))));
    ASSERT_TRUE(run(BlankFrameStore::put(frame("b", "B", false))));
    // Written past the store, so the copy kept by the second put is still there. It holds the list
    // from before that put: only "a".
    store(R"([{"id":"a","na)");
    const auto frames = run(BlankFrameStore::loadAll());
    ASSERT_EQ(frames.size(), 1) << "the copy before the last write";
    EXPECT_EQ(frames[0].id, "a");
}

} // namespace blankframetest
