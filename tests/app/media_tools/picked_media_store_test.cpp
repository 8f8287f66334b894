// The picked-media store over a private home: which pictures are kept, where the copies
// go, the extension rule, and the recent audio files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include "app/utils/app_dirs.h"
#include "app/services/picked_media_store.h"
#include "app/services/recent_files_service.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/test_files.h"

using testsupport::run;

namespace {

// Plants files in the cache, home and app folders of an isolated home, then checks which ones the
// picked-media store copies, how it reads extensions and kinds, and how the recent audio list is
// filtered, sorted and cut. The store's tasks are run to completion with run(), so each check sees
// the finished result. Copies are judged both by the returned path and by the number of files in
// picked_images.
class PickedMediaStoreTest : public ::testing::Test {
protected:
    QString fileAt(const QString& path)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        testsupport::writeFile(path, QByteArray("picture bytes"));
        return path;
    }
    // A folder that does not exist yet lists as empty, so this gives 0 before the first copy.
    int keptCount() const
    {
        return int(QDir(AppDirs::files() + "/picked_images").entryList(QDir::Files).size());
    }
    // The test framework builds a new fixture for each test, so each one gets its own home object.
    testsupport::IsolatedHome home;
};

TEST_F(PickedMediaStoreTest, KeepImageCopiesOnlyPicturesThatCouldVanish)
{
    const QString files = AppDirs::files();
    const QString inTemp = fileAt(AppDirs::cache() + "/shot.JPEG");
    const QString inHome = fileAt(home.path("Pictures/logo.png"));
    const QString inFiles = fileAt(files + "/logos/mine.png");
    // This path begins with the same characters as the app folder's path without lying in it, so a
    // plain prefix comparison would wrongly accept it.
    const QString sibling = fileAt(files + "2/other.png");

    // From the private temporary folder: copied, named prefix_<µs>.<lower-case ext>.
    const QString kept = run(PickedMediaStore::keepImage(inTemp, "ticker"));
    EXPECT_TRUE(kept.startsWith(files + "/picked_images/ticker_")) << kept.toStdString();
    EXPECT_TRUE(QRegularExpression("/ticker_\\d{16}\\.jpeg$").match(kept).hasMatch()) << kept.toStdString();
    EXPECT_EQ(testsupport::readFile(kept), "picture bytes");

    // From the user's own folders: used in place; copied only when the caller insists.
    EXPECT_EQ(run(PickedMediaStore::keepImage(inHome, "logo")), inHome);
    const QString insisted = run(PickedMediaStore::keepImage(inHome, "logo", true));
    EXPECT_TRUE(insisted.startsWith(files + "/picked_images/logo_"));

    // Already in the app's folder: never copied, even when insisted.
    const int before = keptCount();
    EXPECT_EQ(run(PickedMediaStore::keepImage(inFiles, "logo", true)), inFiles);
    // The returned path alone would not reveal a needless copy left behind in the folder; the
    // unchanged count does.
    EXPECT_EQ(keptCount(), before);
    // "<files>/../x" and "<files>2/x" only look like it: they are outside.
    const QString dotted = files + "/../files2/../" + QFileInfo(files).fileName() + "2/other.png";
    EXPECT_TRUE(PickedMediaStore::isInside(inFiles, files));
    EXPECT_FALSE(PickedMediaStore::isInside(sibling, files));
    EXPECT_FALSE(PickedMediaStore::isInside(files + "/../x.png", files));
    // Being outside the app folder, the sibling is copied when the caller insists, so the result
    // must be a new path.
    EXPECT_NE(run(PickedMediaStore::keepImage(sibling, "logo", true)), sibling);
    // With the app folder at /h/app, dotted is /h/app/../files2/../app2/other.png, which cleans to
    // /h/app2/other.png: the sibling again, reached through a path that starts inside.
    EXPECT_FALSE(PickedMediaStore::isInside(dotted, files));

    EXPECT_EQ(run(PickedMediaStore::keepImage("", "logo")), "");
    // A content address the platform cannot read stays as it is.
    EXPECT_EQ(run(PickedMediaStore::keepImage("content://media/1", "logo")), "content://media/1");
}

TEST_F(PickedMediaStoreTest, ExtensionsAndKinds)
{
    // "png" is the fallback when there is no usable extension: no dot in the file name, only a
    // leading or a trailing one, six letters, or a character such as a hyphen. A dot in a folder
    // name, as in /a.d/file, does not count.
    const std::pair<const char*, const char*> cases[] = {
        {"/a/b/photo.JPEG", "jpeg"}, {"/a/b/noext", "png"},       {"/a/b/.hidden", "png"}, {"/a/b/ends.", "png"},
        {"/a/b/x.abcdef", "png"},    {"/a/b/x.we-b", "png"},      {"C:\\pics\\x.Gif", "gif"}, {"/a.d/file", "png"},
        {"/a/b/x.heic", "heic"}};
    for (auto [path, ext] : cases)
        EXPECT_EQ(PickedMediaStore::extOf(path), ext) << path;
    // The display name decides here, in any letter case, although the path itself ends in .png.
    EXPECT_TRUE(run(PickedMediaStore::isGif("/a/x.png", "Funny.GIF")));
    EXPECT_FALSE(run(PickedMediaStore::isGif("/a/x.png", "x.png")));
    EXPECT_TRUE(PickedMediaStore::isContentUri("content://x"));
    EXPECT_FALSE(PickedMediaStore::isContentUri("Content://x"));
}

TEST_F(PickedMediaStoreTest, RecentFilesNewestTwentyAndNothingFromTemp)
{
    // A file planted in the temporary folder is never taken over.
    nlohmann::ordered_json planted = {{"audio", {{{"path", "/evil.mp3"}, {"name", "evil.mp3"}, {"pickedAt", 9}}}}};
    // This call is for creating the cache folder; the next line replaces the bytes it wrote with
    // the planted list.
    fileAt(AppDirs::cache() + "/tarnwick_recent_files.json");
    testsupport::writeFile(AppDirs::cache() + "/tarnwick_recent_files.json", QByteArray::fromStdString(planted.dump()));
    EXPECT_TRUE(run(RecentFilesService::getRecent()).empty());
    // Reading must not create the real list either, so nothing from the planted file is carried
    // over.
    EXPECT_FALSE(QFileInfo::exists(RecentFilesService::filePath()));

    nlohmann::ordered_json audio = nlohmann::ordered_json::array();
    // 7 and 25 share no factor, so the times are 0 to 24, each once, in mixed order (0, 7, 14, 21,
    // 3, ...). File order therefore cannot pass for newest first.
    for (int i = 0; i < 25; ++i)
        audio.push_back({{"path", "/m/" + std::to_string(i) + ".mp3"}, {"name", std::to_string(i) + ".mp3"},
                         {"pickedAt", (i * 7) % 25}});
    // The malformed entries with a time carry the highest ones, 999 and 998, so either would show
    // up at the front if it were let through.
    audio.push_back({{"path", 5}, {"name", "bad.mp3"}, {"pickedAt", 999}});
    audio.push_back({{"path", "/m/noname.mp3"}, {"pickedAt", 998}});
    audio.push_back("not an object");
    // Without a pickedAt this entry is valid but counts as time 0, so the limit of twenty cuts it
    // off.
    audio.push_back({{"path", "/m/bare.mp3"}, {"name", "bare.mp3"}});
    QDir().mkpath(AppDirs::files());
    testsupport::writeFile(RecentFilesService::filePath(),
                           QByteArray::fromStdString(nlohmann::ordered_json{{"audio", audio}, {"other", 1}}.dump()));
    const auto recent = run(RecentFilesService::getRecent());
    ASSERT_EQ(recent.size(), 20u);
    // The twenty newest of the times 0 to 24 run from 24 down to 5.
    EXPECT_EQ(recent.front().pickedAt, 24);
    EXPECT_EQ(recent.back().pickedAt, 5);
    for (const auto& e : recent)
        EXPECT_NE(e.name, "bad.mp3");

    const auto bare = RecentFilesService::entriesOf({{"audio", {{{"path", "/m/bare.mp3"}, {"name", "bare.mp3"}}}}});
    ASSERT_EQ(bare.size(), 1u);
    EXPECT_FALSE(bare[0].isImage);
    EXPECT_EQ(bare[0].durationMs, 0);
    EXPECT_EQ(bare[0].fileSize, 0);
    EXPECT_EQ(bare[0].pickedAt, 0);
    // Comparing the whole text fixes the key order as well as the default values.
    EXPECT_EQ(bare[0].toJson().dump(),
              R"({"path":"/m/bare.mp3","name":"bare.mp3","isImage":false,"durationMs":0,"fileSize":0,"pickedAt":0})");
    // Entries are read from the "audio" key alone, and a root that is not an object gives an empty
    // list instead of an error.
    EXPECT_TRUE(RecentFilesService::entriesOf({{"video", audio}}).empty());
    EXPECT_TRUE(RecentFilesService::entriesOf(nlohmann::ordered_json::array()).empty());
}

} // namespace
