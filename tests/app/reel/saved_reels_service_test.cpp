// The saved reels library in a temporary data root: ids, listing, saving, deleting
// and the clean-up of reels that no project uses.
#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/models/image_reel_data.h"
#include "app/models/saved_reel_entry.h"
#include "app/utils/app_dirs.h"
#include "app/services/project_service.h"
#include "app/services/saved_reels_service.h"
#include "support/isolated_home.h"
#include "support/run_task.h"

namespace fs = std::filesystem;
using testsupport::run;

namespace {

// Exercises the saved reels library on real files below a temporary home. A reel is a folder named
// by its id: newId creates it, a finished render puts video.mp4 there, and save then adds the
// project and its details. The fixture supplies a clock that the tests move by hand, so ids,
// creation times and the order of the list are predictable. Later tests cover ids and links that
// lead outside the library and the removal of reels that no project uses.
class SavedReels : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProjectService::resetForTesting();
        // The clock reads the member at each call, so a test moves time forward just by changing
        // now.
        SavedReelsService::setClockForTesting([this] { return now; });
    }
    // The clock holds a pointer to this fixture, so it has to be removed before the fixture goes
    // away.
    void TearDown() override { SavedReelsService::setClockForTesting(nullptr); }

    static void writeFile(const QString& path, const QByteArray& bytes = "x")
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        // A failed assertion here leaves only this helper; the calling test is marked as failed
        // but runs on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QString picture(const QString& name)
    {
        const QString path = home.path(name.toStdString());
        QImage img(64, 32, QImage::Format_RGB32);
        img.fill(Qt::red);
        // The format is named explicitly instead of being taken from the file name. If Qt cannot
        // write it, a file that is not a picture takes its place.
        if (name.endsWith(".tiff") ? !img.save(path, "tiff") : !img.save(path, "png"))
            writeFile(path, "not a picture");
        return path;
    }
    // A stored reel whose render finished: video.mp4 plus what save writes.
    SavedReelEntry saveReel(const QString& name, int images = 2, QString thumb = {})
    {
        const QString id = SavedReelsService::newId();
        // The video has to be there before save, as after a real render; a folder with a video and
        // no saved project counts as partial.
        writeFile(SavedReelsService::folderPath(id) + "/video.mp4");
        ImageReelData reel;
        for (int i = 0; i < images; ++i)
            reel.images.emplace_back("/p.png", 4.0);
        return run(SavedReelsService::save(id, name, reel, thumb));
    }
    static QString root() { return AppDirs::files() + "/image_reels"; }

    testsupport::IsolatedHome home;
    std::int64_t now = 1700000000;
};

TEST_F(SavedReels, IdsInOneSecondAreNumberedAndCreated)
{
    // Nothing is saved between these calls. newId makes the folder itself, so a second id in the
    // same second gets a number instead of the same name.
    EXPECT_EQ(SavedReelsService::newId(), "1700000000");
    EXPECT_EQ(SavedReelsService::newId(), "1700000000_1");
    EXPECT_EQ(SavedReelsService::newId(), "1700000000_2");
    EXPECT_TRUE(QFileInfo(root() + "/1700000000_2").isDir());
}

TEST_F(SavedReels, ListsNewestFirstAndAFolderWithoutMetaLast)
{
    saveReel("Old");
    // Ten seconds between the saves give the two reels different times to sort by.
    now += 10;
    const SavedReelEntry fresh = saveReel("New", 3);
    // A folder with a video and a project but no details is still listed, under the name "Reel"
    // and with time 0, which puts it last. The one without a video is left out.
    writeFile(root() + "/bare/video.mp4");
    writeFile(root() + "/bare/project.json", "{}");
    writeFile(root() + "/novideo/project.json", "{}");

    const auto entries = run(SavedReelsService::list());
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "New");
    EXPECT_EQ(entries[0].imageCount, 3);
    EXPECT_DOUBLE_EQ(entries[0].durationSec, 12.0) << "three 4 s pictures play for 12 s";
    EXPECT_EQ(entries[0].videoPath, SavedReelsService::folderPath(fresh.id) + "/video.mp4");
    EXPECT_EQ(entries[1].name, "Old");
    EXPECT_EQ(entries[2].id, "bare");
    EXPECT_EQ(entries[2].name, "Reel");
    EXPECT_EQ(entries[2].updatedAt, 0);
    // Three reels are listed, so the next default name carries the number 4.
    EXPECT_EQ(run(SavedReelsService::defaultName()), "Reel 4");
}

TEST_F(SavedReels, SavingAgainKeepsCreationAndReplacesTheThumbnail)
{
    const SavedReelEntry first = saveReel("A", 1, picture("Photo.PNG"));
    EXPECT_TRUE(first.thumbnailPath.endsWith("/thumbnail.png"));
    now += 60;
    // A tiff is converted to JPEG, so the thumbnail's file name changes from .png to .jpg. The old
    // file has to be deleted, or two thumbnails would lie side by side.
    const SavedReelEntry again = run(SavedReelsService::save(first.id, "A", ImageReelData{}, picture("scan.tiff")));
    EXPECT_EQ(again.createdAt, first.createdAt);
    EXPECT_EQ(again.updatedAt, now);
    EXPECT_FALSE(QFile::exists(first.thumbnailPath));
    ASSERT_TRUE(again.thumbnailPath.endsWith("/thumbnail.jpg"));
    // Not the tiff's bytes under a JPEG name: a real JPEG.
    QFile jpeg(again.thumbnailPath);
    ASSERT_TRUE(jpeg.open(QIODevice::ReadOnly));
    EXPECT_TRUE(jpeg.read(2) == QByteArray("\xFF\xD8", 2));

    // Saving with an empty thumbnail path removes the existing thumbnail instead of keeping it.
    const SavedReelEntry none = run(SavedReelsService::save(first.id, "A", ImageReelData{}, QString()));
    EXPECT_EQ(none.thumbnailPath, "");
    EXPECT_TRUE(QDir(SavedReelsService::folderPath(first.id)).entryList({"thumbnail.*"}).isEmpty());
}

TEST_F(SavedReels, RenameDeleteAndPartialFolders)
{
    const SavedReelEntry reel = saveReel("A");
    now += 5;
    run(SavedReelsService::rename(reel.id, "Storm"));
    auto loaded = run(SavedReelsService::load(reel.id));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->name, "Storm");
    EXPECT_EQ(loaded->updatedAt, now);

    // A saved reel survives this call; the folder below, which holds only a video, does not.
    run(SavedReelsService::deleteIfPartial(reel.id));
    EXPECT_TRUE(QFileInfo::exists(SavedReelsService::folderPath(reel.id)));
    const QString partial = SavedReelsService::newId();
    writeFile(SavedReelsService::folderPath(partial) + "/video.mp4");
    run(SavedReelsService::deleteIfPartial(partial));
    EXPECT_FALSE(QFileInfo::exists(SavedReelsService::folderPath(partial)));

    run(SavedReelsService::remove(reel.id));
    EXPECT_FALSE(QFileInfo::exists(SavedReelsService::folderPath(reel.id)));
    // Renaming or removing a reel that is already gone does nothing; an exception here would fail
    // the test.
    run(SavedReelsService::rename(reel.id, "Gone"));
    run(SavedReelsService::remove(reel.id));
}

TEST_F(SavedReels, RefusedIdsAndLinksNeverReachOutside)
{
    const SavedReelEntry reel = saveReel("A");
    writeFile(AppDirs::files() + "/x/keep.txt");
    // Taken from the library's root, "../x" would be the folder with keep.txt. Removing and saving
    // throw on such ids, while deleteIfPartial returns quietly.
    for (const char* id : {"../x", "a/b", "", "..", "a\\b"}) {
        EXPECT_EQ(SavedReelsService::folderPath(id), "") << id;
        EXPECT_ANY_THROW(run(SavedReelsService::remove(id))) << id;
        EXPECT_ANY_THROW(run(SavedReelsService::save(id, "n", ImageReelData{}, {}))) << id;
        run(SavedReelsService::deleteIfPartial(id));
    }
    EXPECT_TRUE(QFile::exists(AppDirs::files() + "/x/keep.txt"));

    // A linked folder pointing outside: only the link goes.
    const fs::path outside = home.dir() / "outside";
    fs::create_directories(outside);
    // With both files in place the link's target looks like a complete reel, so it is left out of
    // the list because it is a link, not because something is missing.
    std::ofstream(outside / "video.mp4") << "v";
    std::ofstream(outside / "project.json") << "{}";
    fs::create_directory_symlink(outside, (root() + "/linked").toStdString());
    EXPECT_EQ(run(SavedReelsService::list()).size(), 1u);
    EXPECT_ANY_THROW(run(SavedReelsService::save("linked", "n", ImageReelData{}, {})));
    run(SavedReelsService::remove("linked"));
    // symlink_status looks at the link itself; a plain exists would follow it to the folder
    // outside.
    EXPECT_FALSE(fs::exists(fs::symlink_status((root() + "/linked").toStdString())));
    EXPECT_TRUE(fs::exists(outside / "video.mp4"));
    EXPECT_TRUE(QFileInfo::exists(reel.videoPath));
}

TEST_F(SavedReels, MediaPathsNameTheirReel)
{
    struct Case { const char* path; const char* id; };
    // Both kinds of separator and upper case are accepted, but only the reel's video names a reel,
    // not its thumbnail.
    for (const Case& c : {Case{"C:\\data\\IMAGE_REELS\\123\\VIDEO.MP4", "123"},
                          Case{"/home/u/files/image_reels/123/video.mp4", "123"},
                          Case{"/home/u/files/image_reels/123/thumbnail.jpg", ""},
                          Case{"/clips/storm.mp4", ""}})
        EXPECT_EQ(SavedReelsService::reelIdOfMediaPath(c.path), c.id) << c.path;
}

class SavedReelsCleanUp : public SavedReels {
protected:
    // A project whose one media item is the given path.
    void writeProject(const QString& id, const QString& mediaPath)
    {
        std::ifstream in(testsupport::sourceDir() / "tests" / "fixtures" / "models" / "project_steps.json");
        std::stringstream text;
        text << in.rdbuf();
        QString doc = QString::fromStdString(text.str());
        // The path is swapped as plain text inside the JSON, so the fixture has to contain exactly
        // this clip path, and the new path must need no escaping.
        doc.replace("/media/clips/storm.mp4", mediaPath);
        writeFile(AppDirs::files() + "/tarnwick_projects/" + id + "/project.json", doc.toUtf8());
    }
};

TEST_F(SavedReelsCleanUp, DeletesOnlyUnusedReelsAndRefusesWhenAProjectIsUnreadable)
{
    const SavedReelEntry used = saveReel("Used");
    const SavedReelEntry spare = saveReel("Spare");
    const SavedReelEntry hidden = saveReel("Hidden");
    writeProject("p1", used.videoPath);
    const auto ids = run(SavedReelsService::findUsedReelIds());
    EXPECT_EQ(ids, std::set<QString>{used.id});

    // The argument is the set of used ids. All three reels are in it, so nothing is deleted.
    EXPECT_EQ(run(SavedReelsService::deleteUnused({used.id, spare.id, hidden.id})), 0);
    // Only what the user was shown goes.
    EXPECT_EQ(run(SavedReelsService::deleteUnused(ids, std::set<QString>{spare.id})), 1);
    EXPECT_FALSE(QFileInfo::exists(spare.videoPath));
    EXPECT_TRUE(QFileInfo::exists(hidden.videoPath));

    writeFile(AppDirs::files() + "/tarnwick_projects/p2/project.json", "{broken");
    // An unreadable project might use any reel, so the search throws instead of returning a set
    // that is too small. deleteAll does not depend on that search and still removes the two reels
    // left.
    EXPECT_ANY_THROW(run(SavedReelsService::findUsedReelIds()));
    EXPECT_TRUE(QFileInfo::exists(used.videoPath));
    EXPECT_EQ(run(SavedReelsService::deleteAll()), 2);
    EXPECT_TRUE(run(SavedReelsService::list()).empty());
}

TEST_F(SavedReels, LoadProjectGivesTheReelOrNothing)
{
    const SavedReelEntry reel = saveReel("A", 2);
    auto loaded = run(SavedReelsService::loadProject(reel));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->images.size(), 2u);
    // Broken text and JSON that is not a map both give no reel instead of an exception, while "{}"
    // below is a valid reel without pictures.
    for (const QByteArray& bad : {QByteArray("{nope"), QByteArray("[1]")}) {
        writeFile(reel.projectPath, bad);
        EXPECT_FALSE(run(SavedReelsService::loadProject(reel))) << bad.toStdString();
    }
    writeFile(reel.projectPath, "{}");
    auto empty = run(SavedReelsService::loadProject(reel));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->images.empty());
}

} // namespace
