// The quick media list over its JSON file and thumbnail folder in an isolated data folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <nlohmann/json.hpp>

#include "app/utils/app_dirs.h"
#include "app/services/quick_media_service.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/test_files.h"

using testsupport::run;
using Json = nlohmann::ordered_json;

namespace {

// Exercises the quick media list through the service's static functions, with the JSON file and
// the thumbnail folder as the state they share. Tests either save entries through the service or
// write the JSON by hand, then compare three views: the entries the service returns, the raw
// stored array and the number of thumbnail files. The isolated home gives each test an empty list,
// and the media files have to exist because missing ones are neither saved nor listed.
class QuickMedia : public ::testing::Test {
protected:
    testsupport::IsolatedHome home;

    QString mediaFile(const QString& name)
    {
        const QString path = home.path("media/" + name.toStdString());
        testsupport::writeFile(path, "x");
        return path;
    }
    std::vector<QuickMediaEntry> all() { return run(QuickMediaService::getAll()); }
    int thumbFiles() { return int(QDir(QuickMediaService::thumbDir()).entryList(QDir::Files).size()); }
    // Reads the raw file, so it also shows entries that all() leaves out because their media has
    // vanished.
    Json stored() { return Json::parse(testsupport::readFile(QuickMediaService::file()).toStdString()); }
};

} // namespace

TEST_F(QuickMedia, ThirtyFirstSaveDropsTheOldestAndItsThumbnail)
{
    std::vector<QString> files;
    for (int i = 0; i < 31; ++i)
        files.push_back(mediaFile(QStringLiteral("shot%1.jpg").arg(i)));
    for (int i = 0; i < 30; ++i)
        run(QuickMediaService::save(files[size_t(i)], true, QStringLiteral("shot%1.jpg").arg(i), "png"));
    ASSERT_EQ(thumbFiles(), 30);
    // The newest entry is at the front, so the back is shot0. Its thumbnail path has to be taken
    // now, as the next save drops the entry that holds it.
    const QString oldestThumb = *all().back().thumbnailPath;
    ASSERT_TRUE(QFileInfo::exists(oldestThumb));

    run(QuickMediaService::save(files[30], true, QStringLiteral("shot30.jpg"), "png"));
    const auto entries = all();
    ASSERT_EQ(entries.size(), 30u);
    EXPECT_EQ(entries.front().path, files[30]);
    // shot0 was pushed out, which makes shot1 the oldest; one thumbnail came and one went, so the
    // count stays at 30.
    EXPECT_EQ(entries.back().path, files[1]);
    EXPECT_FALSE(QFileInfo::exists(oldestThumb));
    EXPECT_EQ(thumbFiles(), 30);
}

TEST_F(QuickMedia, SavingOnePathTwiceKeepsOneEntryAtTheFront)
{
    const QString a = mediaFile("clip.final.mp4");
    const QString b = mediaFile("b.png");
    run(QuickMediaService::save(a, false, QStringLiteral("clip.final.mp4"), "one"));
    run(QuickMediaService::save(b, true, QStringLiteral(".hidden"), {}));
    // Saving the path again moves it from the back to the front and replaces its thumbnail "one"
    // with "two".
    run(QuickMediaService::save(a, false, QStringLiteral("clip.final.mp4"), "two"));

    const auto entries = all();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].path, a);
    EXPECT_EQ(entries[0].name, QStringLiteral("clip.final"));
    EXPECT_FALSE(entries[0].isImage);
    EXPECT_EQ(testsupport::readFile(*entries[0].thumbnailPath), QByteArray("two"));
    EXPECT_EQ(entries[1].name, QStringLiteral(".hidden"));
    // b was saved without bytes and the first thumbnail of a is gone, so a single file is left.
    EXPECT_EQ(thumbFiles(), 1);
    EXPECT_FALSE(stored()[1].contains("thumbnailPath")); // saved without thumbnail bytes
    EXPECT_TRUE(run(QuickMediaService::isSaved(b)));

    run(QuickMediaService::remove(a));
    EXPECT_EQ(thumbFiles(), 0);
    EXPECT_FALSE(run(QuickMediaService::isSaved(a)));
}

TEST_F(QuickMedia, AMalformedElementIsSkippedAndTheOthersKept)
{
    const QString a = mediaFile("a.mp4");
    const QString b = mediaFile("b.mp4");
    const QString c = mediaFile("c.mp4");
    // The list is written by hand before any save, so the test creates its folder itself.
    QDir().mkpath(AppDirs::files());
    // The second element fails because isImage is text and the third because it is no object. The
    // fourth lacks a name and a time but is still kept.
    const Json doc = Json::array({
        Json{{"path", a.toStdString()}, {"name", "a"}, {"isImage", false}, {"savedAt", "2026-01-01T10:00:00.000"}},
        Json{{"path", "/x"}, {"name", "bad"}, {"isImage", "yes"}},
        Json(7),
        Json{{"path", b.toStdString()}, {"isImage", true}},
    });
    testsupport::writeFile(QuickMediaService::file(), QByteArray::fromStdString(doc.dump()));
    const auto entries = all();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_TRUE(entries[1].isImage);

    run(QuickMediaService::save(c, false, QStringLiteral("c.mp4")));
    const auto after = all();
    // The rewrite puts c in front and keeps the two readable entries in their order.
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[1].path, a);
    EXPECT_EQ(after[2].path, b);
}

TEST_F(QuickMedia, PathsWithOneHashGetTheirOwnThumbnails)
{
    // "Aa" and "BB" have the same 31-based hash, and so do paths that differ only there.
    const QString a = mediaFile("Aa.png");
    const QString b = mediaFile("BB.png");
    // 'A' * 31 + 'a' = 65 * 31 + 97 = 2112, and 'B' * 31 + 'B' = 66 * 31 + 66 = 2112. The
    // assertion makes sure the collision is real before the thumbnails are compared.
    ASSERT_EQ(QuickMediaService::pathHash(a), QuickMediaService::pathHash(b));
    run(QuickMediaService::save(a, true, QStringLiteral("Aa.png"), "a-thumb"));
    run(QuickMediaService::save(b, true, QStringLiteral("BB.png"), "b-thumb"));
    const auto entries = all();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_NE(*entries[0].thumbnailPath, *entries[1].thumbnailPath);

    // With a shared thumbnail file, removing b would take the picture of a with it.
    run(QuickMediaService::remove(b));
    const auto left = all();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(testsupport::readFile(*left[0].thumbnailPath), QByteArray("a-thumb"));
}

TEST_F(QuickMedia, AStoredThumbnailOutsideItsFolderIsNeverDeleted)
{
    const QString a = mediaFile("a.mp4");
    const QString victim = mediaFile("keep.txt");
    QDir().mkpath(QuickMediaService::thumbDir());
    // The stored path starts with the thumbnail folder and climbs out through "..", so a prefix
    // comparison would accept it.
    const Json doc = Json::array({Json{{"path", a.toStdString()},
                                       {"name", "a"},
                                       {"isImage", false},
                                       {"savedAt", "2026-01-01T10:00:00.000"},
                                       {"thumbnailPath", (QuickMediaService::thumbDir() + "/../../media/keep.txt").toStdString()}}});
    testsupport::writeFile(QuickMediaService::file(), QByteArray::fromStdString(doc.dump()));
    run(QuickMediaService::remove(a));
    // The entry still goes; only the deletion of the file it names is refused.
    EXPECT_TRUE(all().empty());
    EXPECT_TRUE(QFileInfo::exists(victim));
}

TEST_F(QuickMedia, MissingOrVanishedFilesAndTheThumbnailName)
{
    run(QuickMediaService::save(home.path("media/none.mp4"), false, "none.mp4"));
    run(QuickMediaService::save(QString(), false, "x"));
    // A refused save does not even create the list file.
    EXPECT_FALSE(QFileInfo::exists(QuickMediaService::file()));
    EXPECT_TRUE(all().empty());

    const QString a = mediaFile("a.mp4");
    run(QuickMediaService::save(a, false, "a.mp4"));
    QFile::remove(a);
    // A vanished file is filtered out on reading, while its entry stays in the stored array.
    EXPECT_TRUE(all().empty());
    EXPECT_EQ(stored().size(), 1u); // reading writes nothing

    const QString stem = QuickMediaService::thumbStem(QStringLiteral("/m/x.png"));
    EXPECT_TRUE(stem.startsWith("qm_"));
    // One path must give one stem each time, so the name can be worked out again from the path.
    EXPECT_EQ(stem, QuickMediaService::thumbStem(QStringLiteral("/m/x.png")));
    // The first three characters are the "qm_" prefix; the rest must hold no capitals.
    EXPECT_EQ(stem.mid(3), stem.mid(3).toLower());
}
