// The live media library: path identity, the item cap, adding, seeding, views, folders,
// removal, the index on disk (damaged, hostile ids), thumbnails on a stepped clock, and
// folder imports with their limits.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <chrono>
#include <limits>
#include <map>
#include <memory>

#include "app/services/live/live_poll_clock.h"
#include "app/services/live_media_library.h"
#include "app/utils/app_dirs.h"
#include "support/event_wait.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/test_files.h"

namespace livemediatest {

using Json = nlohmann::ordered_json;
using testsupport::readFile;
using testsupport::run;
using testsupport::writeFile;

// A clock that moves only when the test says so; waits end once it has passed them.
class SteppedClock {
public:
    // Both functions capture a copy of the shared pointer, not the object, so a wait that is still
    // suspended when the clock is destroyed reads valid memory. The deadline is worked out once,
    // at the moment of the call, as the current value plus ms.
    SteppedClock()
    {
        LivePollClock::install({[now = now_] { return *now; }, [now = now_](int ms) { return until(now, *now + ms); }});
    }
    // The value jumps far ahead first, so that waits still suspended find their deadline passed at
    // their next check and can finish. Half of the maximum leaves room for a late call to add its
    // ms without overflowing. Only then are the functions taken out.
    ~SteppedClock()
    {
        *now_ = std::numeric_limits<std::int64_t>::max() / 2;
        LivePollClock::install({});
    }
    // This changes a number and wakes nothing by itself. A suspended wait notices on its next
    // check, so the test has to keep the event loop turning afterwards, with waitUntil or spin.
    void advance(int ms) { *now_ += ms; }

private:
    // Static, with its arguments taken by value, so the coroutine owns what it needs and does not
    // touch the clock object after a suspension.
    static QCoro::Task<void> until(std::shared_ptr<std::int64_t> now, std::int64_t deadline)
    {
        // The 1 ms sleep is real time and only sets how often the stepped value is looked at. A
        // deadline that is reached exactly ends the wait.
        while (*now < deadline)
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    }
    std::shared_ptr<std::int64_t> now_ = std::make_shared<std::int64_t>(1'700'000'000'000);
};

// Thumbnails the test answers: at once when an answer was set before, else when told.
class FakeThumbs {
public:
    // Two fields, because an empty png is itself an answer: it stands for a thumbnail that could
    // not be made, while answered tells whether the wait is over.
    struct Pending {
        bool answered = false;
        std::optional<QByteArray> png;
    };
    // The installed function holds a bare this, so the destructor has to take it out before the
    // object goes.
    FakeThumbs()
    {
        LiveMediaLibrary::setThumbnailMakerForTesting([this](QString path) { return make(path); });
    }
    // The hook goes first so that no new request can reach this object. Requests still waiting own
    // their slot through a shared pointer and end after the map is gone, with an empty png unless
    // one was set.
    ~FakeThumbs()
    {
        LiveMediaLibrary::setThumbnailMakerForTesting({});
        for (auto& [path, slot] : pending)
            slot->answered = true; // nothing keeps waiting into the next case
    }
    // Works before or after the request: whichever side comes first creates the slot, and the
    // other finds it by path.
    void answer(const QString& path, std::optional<QByteArray> png)
    {
        auto& slot = pending[path];
        if (!slot)
            slot = std::make_shared<Pending>();
        slot->answered = true;
        slot->png = std::move(png);
    }
    // Every request is noted in the order it came, so the list shows both how many run at once and
    // whether a path was asked for twice.
    QStringList calls;
    std::map<QString, std::shared_ptr<Pending>> pending;

private:
    QCoro::Task<std::optional<QByteArray>> make(QString path)
    {
        calls.append(path);
        auto& slot = pending[path];
        if (!slot)
            slot = std::make_shared<Pending>();
        // slot is a reference into the map, which dies with this object, so the coroutine keeps
        // its own pointer across the suspensions. An answer set beforehand skips the loop and
        // returns without suspending.
        const auto mine = slot;
        while (!mine->answered)
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        co_return mine->png;
    }
};

class LiveMediaTest : public ::testing::Test {
protected:
    // Must stay above media, whose initializer calls home.path(); members are built in the order
    // they are declared.
    testsupport::IsolatedHome home;
    QString media = home.path("media");
    // One instance serves the whole process, so whatever a case leaves in it would reach the next
    // one. That is why it is reset both before and after each case.
    LiveMediaLibrary& lib = LiveMediaLibrary::instance();

    void SetUp() override
    {
        lib.resetForTesting();
        QDir().mkpath(media);
    }
    // Runs before the fixture's members are destroyed, so the isolated home still exists while the
    // library is reset.
    void TearDown() override { lib.resetForTesting(); }

    QString touch(const QString& name, const QByteArray& bytes = "x")
    {
        const QString path = media + "/" + name;
        EXPECT_TRUE(writeFile(path, bytes));
        return path;
    }
    // Parsing throws on text that is not JSON, so call this only once an index has been saved.
    Json index() const { return Json::parse(readFile(LiveMediaLibrary::indexPath()).toStdString()); }
    // Compares the exact spelling, letter case included. The result points into the library's
    // list, so look the item up again after a change instead of keeping the pointer. It is null
    // when no item has that path.
    const LiveMediaItem* byPath(const QString& path) const
    {
        for (const LiveMediaItem& item : lib.items())
            if (item.path == path)
                return &item;
        return nullptr;
    }
};

TEST_F(LiveMediaTest, PathsDifferingInCaseAreTwoItemsAndAnotherSpellingRefreshes)
{
    const QString upper = touch("A.mp4");
    const QString lower = touch("a.mp4");
    run(lib.add(upper, true));
    run(lib.add(lower, true));
    ASSERT_EQ(lib.items().size(), 2u);
    const std::int64_t first = byPath(upper)->addedAt;
    // Lets real time move on, since the check below wants a strictly later addedAt and two adds in
    // the same tick would compare equal.
    QThread::msleep(3);
    run(lib.add(media + "/./A.mp4", true));
    ASSERT_EQ(lib.items().size(), 2u);
    // The refreshed item moves to the front although a.mp4 was added after it.
    EXPECT_EQ(lib.items()[0].path, upper); // the path as first given
    EXPECT_GT(lib.items()[0].addedAt, first);
    EXPECT_NE(lib.items()[0].id, lib.items()[1].id);
    // Saved as the index file: v, folders, items, compact.
    const Json saved = index();
    EXPECT_EQ(saved["v"], 1);
    EXPECT_EQ(saved["items"].size(), 2u);
    EXPECT_FALSE(QFileInfo::exists(LiveMediaLibrary::indexPath() + ".tmp"));
}

TEST_F(LiveMediaTest, TheItemPastTheCapDropsTheOldestAndLeavesNewestFirst)
{
    Json items = Json::array();
    // Item 0 gets time 1000, and item 1679 gets 1001, because 1679 * 7919 = 13296001 leaves 1 when
    // divided by 2000. 7919 shares no factor with 2000, so the times do not repeat within 2000
    // items and exactly one item is the oldest.
    for (int i = 0; i < LiveMediaLibrary::kMaxItems; ++i)
        items.push_back({{"id", "i" + std::to_string(i)},
                         {"path", "/m/" + std::to_string(i) + ".mp4"},
                         {"video", true},
                         {"addedAt", 1000 + (i * 7919) % 2000}}); // shuffled times
    ASSERT_TRUE(writeFile(LiveMediaLibrary::indexPath(),
                          QByteArray::fromStdString(Json{{"v", 1}, {"folders", Json::array()}, {"items", items}}.dump())));
    // This is the first call after the reset, so the add has to read the full index from disk
    // before it can apply the cap. The file itself does not exist, which add accepts.
    run(lib.add("/m/new.mp4", true));
    ASSERT_EQ(int(lib.items().size()), LiveMediaLibrary::kMaxItems);
    EXPECT_EQ(lib.items().front().path, "/m/new.mp4");
    for (std::size_t i = 1; i < lib.items().size(); ++i)
        ASSERT_GE(lib.items()[i - 1].addedAt, lib.items()[i].addedAt);
    EXPECT_EQ(lib.items().back().addedAt, 1001); // the item of time 1000 is gone
}

TEST_F(LiveMediaTest, AddManyKeepsKnownKindsAndFilesThemIntoAFolder)
{
    const QStringList paths = {media + "/a.mp4", media + "/b.JPG", media + "/c.txt", media + "/d"};
    // None of these files exist, so the kind comes from the name alone. The suffix is matched in
    // any letter case, and c.txt and the name without a suffix are left out, which gives 2.
    EXPECT_EQ(run(lib.addMany(paths, std::nullopt)), 2);
    ASSERT_EQ(lib.items().size(), 2u);
    // Items of one batch keep the order they were given in, so a.mp4 stands before b.JPG.
    EXPECT_TRUE(lib.items()[0].video);
    EXPECT_FALSE(lib.items()[1].video);
    EXPECT_NE(lib.items()[0].id, lib.items()[1].id);
    // The result counts new items only. Paths already known add nothing to it but still get the
    // folder.
    EXPECT_EQ(run(lib.addMany(paths, QString("f1"))), 0);
    EXPECT_EQ(lib.items()[0].folder, QString("f1"));
    EXPECT_EQ(lib.items()[1].folder, QString("f1"));
}

TEST_F(LiveMediaTest, SeedAddsExistingNewFilesOnlyAndSavesOnlyOnChange)
{
    const QString clip = touch("clip.mp4");
    const QString still = touch("still.png");
    run(lib.add(clip, true));
    // One entry for each case: already known, new, missing on disk, and an empty path. Only
    // still.png may come in.
    const std::vector<std::pair<QString, bool>> entries = {
        {clip, true}, {still, false}, {media + "/gone.mp4", true}, {QString(), true}};
    run(lib.seed(entries));
    ASSERT_EQ(lib.items().size(), 2u);
    // Time 0 puts a seeded file behind everything that was added with a real time.
    EXPECT_EQ(byPath(still)->addedAt, 0);
    // With the index file removed, any save by the second seed would bring it back, so its absence
    // afterwards proves that none happened.
    ASSERT_TRUE(QFile::remove(LiveMediaLibrary::indexPath()));
    run(lib.seed(entries));
    EXPECT_EQ(lib.items().size(), 2u);
    EXPECT_FALSE(QFileInfo::exists(LiveMediaLibrary::indexPath())); // nothing saved
}

TEST_F(LiveMediaTest, ViewsCountsAndFoldersShowExistingFilesNewestFirst)
{
    const QString p1 = touch("p1.png");
    const QString p2 = touch("p2.png");
    const QString gone = touch("gone.png");
    const QString v1 = touch("v1.mp4");
    run(lib.addMany({p1}, QString("fa")));
    // Gives the second batch a later addedAt, so that p2 is sure to stand before p1.
    QThread::msleep(3);
    run(lib.addMany({p2, gone, v1}, QString("fa")));
    ASSERT_TRUE(QFile::remove(gone));
    const auto pictures = lib.view(std::nullopt, false);
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_EQ(pictures[0].path, p2);
    EXPECT_EQ(pictures[1].path, p1);
    EXPECT_EQ(lib.view(QString("fa"), true).size(), 1u);
    // Four items were filed under "fa", but the count leaves out the one whose file was deleted,
    // just as the view does.
    EXPECT_EQ(lib.countIn("fa"), 3);

    LiveMediaFolder folder{"fa", "Clips", std::nullopt};
    run(lib.renameFolder(folder, "  Renamed  "));
    run(lib.deleteFolder(folder));
    EXPECT_EQ(lib.countIn("fa"), 0);
    // Deleting a folder keeps its items and only clears their folder mark.
    EXPECT_EQ(lib.view(std::nullopt, std::nullopt).size(), 3u);
    EXPECT_FALSE(lib.view(std::nullopt, std::nullopt)[0].folder);

    // A copy, because moveTo changes the library's own entry while it still uses its argument.
    const LiveMediaItem item = *byPath(v1);
    run(lib.moveTo(item, QString("fb")));
    EXPECT_EQ(lib.countIn("fb"), 1);
}

TEST_F(LiveMediaTest, TheIndexIsReadWithCareAndADamagedOneIsKeptAside)
{
    const QString victim = touch("victim.png", "do not delete");
    QDir().mkpath(LiveMediaLibrary::thumbsDir());
    const QString ownThumb = LiveMediaLibrary::thumbsDir() + "/ok1.png";
    ASSERT_TRUE(writeFile(ownThumb, "thumb"));
    // Six entries, of which four survive: the one without a path and the one that is not an object
    // are dropped. An id that is not safe or is missing gets replaced, and a "video" that is not a
    // boolean reads as false.
    const Json items = Json::array({
        {{"id", "../../evil"}, {"path", "/m/evil.mp4"}, {"video", true}},
        {{"path", "/m/noid.mp4"}, {"video", "yes"}},
        {{"id", "nopath"}},
        "not an object",
        {{"id", "hostile"}, {"path", "/m/h.mp4"}, {"video", true}, {"thumb", victim.toStdString()}},
        {{"id", "ok1"}, {"path", "/m/ok.mp4"}, {"video", true}, {"thumb", ownThumb.toStdString()}},
    });
    ASSERT_TRUE(writeFile(LiveMediaLibrary::indexPath(),
                          QByteArray::fromStdString(Json{{"v", 1},
                                                         {"folders", Json::array({{{"name", "no id"}},
                                                                                  {{"id", "f1"}, {"name", "One"}}})},
                                                         {"items", items}}
                                                        .dump())));
    run(lib.load());
    ASSERT_EQ(lib.items().size(), 4u);
    ASSERT_EQ(lib.folders().size(), 1u);
    const LiveMediaItem& evil = lib.items()[0];
    // The id becomes part of the thumbnail's file name, so one holding "../" would lead out of the
    // thumbnail folder.
    EXPECT_TRUE(LiveMediaItem::isSafeId(evil.id)) << evil.id.toStdString();
    EXPECT_EQ(lib.items()[1].id, LiveMediaItem::idForPath("/m/noid.mp4"));
    EXPECT_EQ(lib.items()[1].id.size(), 16);
    EXPECT_FALSE(lib.items()[1].video);
    run(lib.remove(lib.items()[2])); // its thumb names a file of the user
    EXPECT_EQ(readFile(victim), "do not delete");
    // The removal above moved "ok1" down from index 3, so the same index now names another item.
    run(lib.remove(lib.items()[2])); // now "ok1", whose thumb is ours
    EXPECT_FALSE(QFileInfo::exists(ownThumb));

    // A damaged index is copied aside before anything is saved over it.
    lib.resetForTesting();
    ASSERT_TRUE(writeFile(LiveMediaLibrary::indexPath(), "{\"v\":1,\"items\":[{\"path\":"));
    run(lib.add(media + "/fresh.mp4", true));
    // The end of the copy's name varies, so it is looked up by pattern.
    const QStringList aside = QDir(AppDirs::files()).entryList({"live_media_library.json.damaged-*"});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readFile(AppDirs::files() + "/" + aside[0]), "{\"v\":1,\"items\":[{\"path\":");
    EXPECT_EQ(index()["items"].size(), 1u);
}

TEST_F(LiveMediaTest, ThumbnailsTwoAtATimeOnceEachSavedAfterAPause)
{
    using testsupport::spin;
    using testsupport::waitUntil;
    SteppedClock clock;
    // Declared after the clock and so destroyed before it: the fake releases its requests first,
    // then the clock ends its waits, and both happen before TearDown resets the library.
    FakeThumbs thumbs;
    const QString v1 = touch("v1.mp4"), v2 = touch("v2.mp4"), v3 = touch("v3.mp4"), pic = touch("p.png");
    run(lib.addMany({v1, v2, v3, pic}, std::nullopt));
    for (const LiveMediaItem& item : lib.items())
        lib.ensureThumb(item);
    lib.ensureThumb(*byPath(v1)); // queued already
    // Turns the event loop for a while in real time, so that a wrong third request would have the
    // chance to show up.
    spin(30);
    EXPECT_EQ(thumbs.calls, (QStringList{v1, v2})); // two at once, no picture

    thumbs.answer(v1, QByteArray("PNG1"));
    // The finished v1 frees one of the two places, which v3 takes while v2 still waits.
    ASSERT_TRUE(waitUntil([&] { return thumbs.calls.size() == 3 && byPath(v1)->thumb; }));
    EXPECT_EQ(thumbs.calls.last(), v3);
    thumbs.answer(v3, QByteArray("PNG3"));
    ASSERT_TRUE(waitUntil([&] { return bool(byPath(v3)->thumb); }));
    const QString thumb1 = LiveMediaLibrary::thumbsDir() + "/" + byPath(v1)->id + ".png";
    EXPECT_EQ(byPath(v1)->thumb, thumb1);
    EXPECT_EQ(readFile(thumb1), "PNG1");
    // One save for the burst, two seconds after the last thumbnail.
    const auto savedThumbs = [&] { return index().dump().find("\"thumb\"") != std::string::npos; };
    // The thumbnails are already known in memory, but the index on disk is still the one that
    // addMany saved.
    EXPECT_FALSE(savedThumbs());
    clock.advance(1999);
    spin(30);
    EXPECT_FALSE(savedThumbs());
    clock.advance(1);
    ASSERT_TRUE(waitUntil(savedThumbs));
    EXPECT_EQ(index()["items"][0]["thumb"], thumb1.toStdString());

    // v2 never answers: after 15 s it failed and is not tried again in this run; its late
    // picture is dropped.
    clock.advance(13000);
    // The steps add up to 1999 + 1 + 13000 = 15000 ms since v2 was asked for, because the clock
    // stood still until the first advance.
    ASSERT_TRUE(waitUntil([&] { return lib.thumbFailed(byPath(v2)->id); }));
    EXPECT_FALSE(byPath(v2)->thumb);
    lib.ensureThumb(*byPath(v2));
    thumbs.answer(v2, QByteArray("LATE"));
    spin(30);
    EXPECT_EQ(thumbs.calls.count(v2), 1);
    EXPECT_FALSE(byPath(v2)->thumb);
    EXPECT_FALSE(QFileInfo::exists(LiveMediaLibrary::thumbsDir() + "/" + byPath(v2)->id + ".png"));
    // A thumbnail that exists is not made again.
    lib.ensureThumb(*byPath(v1));
    spin(10);
    EXPECT_EQ(thumbs.calls.count(v1), 1);
}

TEST_F(LiveMediaTest, ImportWalksTheTreeWithinItsLimits)
{
    const QString root = home.path("disk/Clips");
    // Numbers are padded to four digits, as in v0007.mp4. The files are empty, since the import
    // goes by their names.
    for (int i = 0; i < 1500; ++i)
        ASSERT_TRUE(writeFile(QString("%1/v%2.mp4").arg(root).arg(i, 4, 10, QChar('0')), ""));
    QStringList progress;
    const auto watch = QObject::connect(&lib, &LiveMediaLibrary::changed, [&] {
        // importFound holds a number only while an import runs, so changes signalled at other
        // times are passed over.
        if (lib.importFound())
            progress.append(QString::number(*lib.importFound()));
    });
    const auto result = run(lib.importFolder(root));
    // The library outlives this case, and the connected function refers to the local progress
    // list, so it must not stay connected.
    QObject::disconnect(watch);
    ASSERT_TRUE(result.folder);
    // The search stops at 1000 although 1500 files are there.
    EXPECT_EQ(result.found, 1000);
    EXPECT_EQ(result.added, 1000);
    EXPECT_EQ(result.folder->name, "Clips");
    EXPECT_EQ(result.folder->src, root);
    EXPECT_EQ(lib.countIn(result.folder->id), 1000);
    EXPECT_FALSE(lib.importFound());
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.first(), "0");
    EXPECT_EQ(progress.last(), "1000");
    // Progress is reported in steps of 25 files, which spares listeners a signal for each one; 0
    // and 1000 fit the same step.
    for (const QString& n : progress)
        EXPECT_EQ(n.toInt() % 25, 0) << n.toStdString();
}

TEST_F(LiveMediaTest, ImportSkipsSystemFoldersAndLinksAndReusesItsFolder)
{
    const QString root = home.path("disk/Shows");
    ASSERT_TRUE(writeFile(root + "/a.mp4", ""));
    ASSERT_TRUE(writeFile(root + "/notes.txt", ""));
    ASSERT_TRUE(writeFile(root + "/deep/er/b.png", ""));
    // Each of these folders holds a video, so entering any of them would raise the count above 2.
    for (const char* skipped : {"Windows", ".git", "node_modules", "lost+found", ".cache", "Trash", ".Trash-1000"})
        ASSERT_TRUE(writeFile(root + "/" + skipped + "/hidden.mp4", ""));
    ASSERT_TRUE(QFile::link(root, root + "/deep/loop"));          // a link loop
    ASSERT_TRUE(QFile::link(root + "/a.mp4", root + "/linked.mp4")); // links are not followed
    const auto first = run(lib.importFolder(root));
    ASSERT_TRUE(first.folder);
    // Only a.mp4 and deep/er/b.png count: notes.txt is no media file, and both links are passed
    // over.
    EXPECT_EQ(first.found, 2);
    EXPECT_EQ(first.added, 2);
    // The same folder written another way: one library folder, nothing new.
    const auto second = run(lib.importFolder(home.path("disk/./Shows/")));
    // The "./" and the trailing slash are resolved before the library looks for a folder with the
    // same source.
    ASSERT_TRUE(second.folder);
    EXPECT_EQ(second.folder->id, first.folder->id);
    EXPECT_EQ(second.added, 0);
    EXPECT_EQ(lib.folders().size(), 1u);

    // An empty folder gives nothing; a second import while one runs returns at once.
    QDir().mkpath(home.path("disk/empty"));
    EXPECT_FALSE(run(lib.importFolder(home.path("disk/empty"))).folder);
    // A QCoro task starts running when it is called, so this import is already under way when the
    // next line asks for another.
    auto running = lib.importFolder(root);
    const auto refused = run(lib.importFolder(root));
    EXPECT_FALSE(refused.folder);
    EXPECT_TRUE(refused.busy) << "busy, not an empty folder";
    EXPECT_EQ(refused.found, 0);
    // The refused call must leave the running import undisturbed. A task cannot be copied, so it
    // is moved into run.
    EXPECT_EQ(run(std::move(running)).found, 2);
}

} // namespace livemediatest
