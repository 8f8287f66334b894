// The quick audio list over its JSON file in an isolated data folder.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <nlohmann/json.hpp>

#include "app/utils/app_dirs.h"
#include "app/services/quick_audio_service.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/test_files.h"

using testsupport::run;
using Json = nlohmann::ordered_json;

namespace {

// Tests look at the list from two sides: paths() asks the service, stored() reads the JSON file
// itself. Comparing the two shows whether an entry was left out while reading or is gone from the
// disk as well.
class QuickAudio : public ::testing::Test {
protected:
    testsupport::IsolatedHome home;

    // One byte is enough, because saving asks only that the file exists. It must be made before
    // the save, or the path is not listed.
    QString audioFile(const QString& name)
    {
        const QString path = home.path("music/" + name.toStdString());
        testsupport::writeFile(path, "x");
        return path;
    }
    std::vector<QString> paths()
    {
        std::vector<QString> out;
        for (const QuickAudioEntry& e : run(QuickAudioService::getAll()))
            out.push_back(e.path);
        return out;
    }
    // The ordered JSON type keeps the keys in file order, which the key check below relies on.
    // Parsing throws on a missing file, so call this only once something has been written.
    Json stored() { return Json::parse(testsupport::readFile(QuickAudioService::filePath()).toStdString()); }
};

} // namespace

TEST_F(QuickAudio, SavesNewestFirstMovesRepeatsAndKeepsThirty)
{
    // One file more than the list holds, all made up front so that each save finds its file.
    std::vector<QString> files;
    for (int i = 0; i < 31; ++i)
        files.push_back(audioFile(QStringLiteral("take%1.m4a").arg(i)));
    for (int i = 0; i < 30; ++i)
        run(QuickAudioService::save(files[size_t(i)]));
    EXPECT_EQ(paths().size(), 30u);
    // Saving 0 to 29 in turn leaves files[29] in front and files[0] last.
    EXPECT_EQ(paths().front(), files[29]);

    run(QuickAudioService::save(files[5])); // already there: to the front, no growth
    const auto moved = paths();
    EXPECT_EQ(moved.size(), 30u);
    EXPECT_EQ(moved.front(), files[5]);
    EXPECT_EQ(std::count(moved.begin(), moved.end(), files[5]), 1);

    run(QuickAudioService::save(files[30])); // the 31st drops the oldest
    const auto now = paths();
    EXPECT_EQ(now.size(), 30u);
    EXPECT_EQ(now.front(), files[30]);
    // Moving files[5] left files[0] in last place, so the 31st path pushes out exactly that one.
    EXPECT_EQ(std::find(now.begin(), now.end(), files[0]), now.end());

    const Json doc = stored();
    ASSERT_TRUE(doc.is_array());
    const Json& first = doc[0];
    EXPECT_EQ(first["name"], "take30");
    std::vector<std::string> keys;
    for (auto it = first.begin(); it != first.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, std::vector<std::string>({"path", "name", "savedAt"}));
    // The time itself differs on each run, so only the length is compared: 23 characters, down to
    // milliseconds.
    EXPECT_EQ(first["savedAt"].get<std::string>().size(), std::string("2026-01-01T10:00:00.000").size());
    EXPECT_TRUE(run(QuickAudioService::isSaved(files[30])));
    // The same path in capitals is another path: the lookup minds case.
    EXPECT_FALSE(run(QuickAudioService::isSaved(files[30].toUpper())));
}

TEST_F(QuickAudio, AMissingFileWritesNothingAndVanishedFilesDropOut)
{
    // Neither a path without a file nor an empty path is listed, and the JSON file is not even
    // created.
    run(QuickAudioService::save(home.path("music/none.m4a")));
    run(QuickAudioService::save(QString()));
    EXPECT_FALSE(QFileInfo::exists(QuickAudioService::filePath()));

    const QString a = audioFile("a.mp3");
    const QString b = audioFile("b.mp3");
    run(QuickAudioService::save(a));
    run(QuickAudioService::save(b));
    // A content address has no file to look for, yet it is accepted and stays listed when vanished
    // files drop out.
    run(QuickAudioService::save(QStringLiteral("content://media/7")));
    QFile::remove(a);
    EXPECT_EQ(paths(), std::vector<QString>({"content://media/7", b}));
    EXPECT_EQ(stored().size(), 3u); // reading writes nothing
    run(QuickAudioService::remove(home.path("music/not-listed.mp3")));
    EXPECT_EQ(stored().size(), 2u); // a remove rewrites the file without the vanished one
    run(QuickAudioService::remove(b));
    EXPECT_EQ(paths(), std::vector<QString>({"content://media/7"}));
}

TEST_F(QuickAudio, TwoRapidSavesAreBothKept)
{
    const QString a = audioFile("a.wav");
    const QString b = audioFile("b.wav");
    // Both saves are created before either is waited for. If the second worked from the list as it
    // was before the first, one path would be lost; b must also end up ahead of a.
    auto first = QuickAudioService::save(a);
    auto second = QuickAudioService::save(b);
    run(std::move(first));
    run(std::move(second));
    EXPECT_EQ(paths(), std::vector<QString>({b, a}));
}

TEST_F(QuickAudio, AMalformedElementIsSkippedAndTheRestSurvivesASave)
{
    const QString a = audioFile("a.m4a");
    const QString b = audioFile("b.m4a");
    const QString c = audioFile("c.m4a");
    QDir().mkpath(AppDirs::files());
    // Two of the four elements are usable. The bare string and the numeric path are passed over
    // without failing the whole read.
    const Json doc = Json::array({
        Json{{"path", a.toStdString()}, {"name", "a"}, {"savedAt", "2026-01-01T10:00:00.000"}},
        Json("not an object"),
        Json{{"path", 42}, {"name", "bad"}},
        Json{{"path", b.toStdString()}}, // no name: read as empty
    });
    testsupport::writeFile(QuickAudioService::filePath(), QByteArray::fromStdString(doc.dump()));
    const auto entries = run(QuickAudioService::getAll());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].name, QString());
    // The save writes back what could be read, so a and b follow c in their old order.
    run(QuickAudioService::save(c));
    EXPECT_EQ(paths(), std::vector<QString>({c, a, b}));
}

TEST(QuickAudioNames, DisplayNames)
{
    // The name is what follows the last slash or backslash, less its last extension:
    // "song.final.mp3" loses only ".mp3". A dot at the very start begins no extension, so
    // ".hidden" stays whole.
    struct Case { const char* path; const char* name; };
    for (const Case c : {Case{"/m/song.final.mp3", "song.final"}, Case{"/m/.hidden", ".hidden"}, Case{"C:\\m\\voice.wav", "voice"},
                         Case{"/m/plain", "plain"}, Case{"content://media/9", "9"}})
        EXPECT_EQ(QuickAudioService::nameOf(QString::fromUtf8(c.path)), QString::fromUtf8(c.name)) << c.path;
}
