/*
 * Checks the project defaults as they are saved, read back and repaired, together with the format
 * table and the logo state that work beside them. Saves go through ProjectDefaultsService, and the
 * tests then read the JSON file directly, so they pin the stored form and key order as well as the
 * values returned. A fixture points the service at a temporary folder and resets the shared logo
 * state around each test. Results separate success from presence: a read can be ok and still carry
 * no value.
 */
#include "app/models/project_defaults_service.h"
#include "app/models/project_type_config.h"
#include "app/models/global_logo_state.h"
#include "app/utils/save_failure_notice.h"
#include "app/utils/atomic_json_file.h"
#include "model_test_util.h"

#include <QFile>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

using modeltest::j;

namespace {

// A lookup needs both width and height to match a row and gives null otherwise. It returns a
// pointer into the shared table, not a copy, which is why the addresses can be compared. Each
// row's scroll band must end exactly at the bottom edge, so changing a row's height or scroll
// height means changing its position too.
TEST(ProjectTypeConfig, Rows)
{
    EXPECT_EQ(ProjectTypeConfig::lookup(1920, 1080), nullptr);
    const ProjectTypeConfig* portrait = ProjectTypeConfig::lookup(720, 1280);
    ASSERT_NE(portrait, nullptr);
    EXPECT_EQ(portrait, &ProjectTypeConfig::all()[2]);
    EXPECT_EQ(portrait->bottomBandHeight, 256);
    EXPECT_EQ(ProjectTypeConfig::lookup(1280, 720)->lbandColumnWidth, 256);
    for (const auto& row : ProjectTypeConfig::all())
        EXPECT_EQ(row.defaultScrollPosY, row.height - row.defaultScrollHeight) << row.label;
    EXPECT_EQ(ProjectDefaultsService::typeKey(1280, 720), "1280x720");
}

// The data folder and the logo state are process-wide, so they are set before and restored after
// each test. The temporary folder is a member and is deleted after TearDown, when the service no
// longer points at it.
class DefaultsStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProjectDefaultsService::setDataFolderForTesting(QString::fromStdString(dir.path().string()));
        GlobalLogoState::instance().resetInMemory();
    }
    void TearDown() override
    {
        ProjectDefaultsService::setDataFolderForTesting(QString());
        GlobalLogoState::instance().resetInMemory();
    }
    // Reads the disk directly, so it shows what was written and not what the service may remember.
    // A missing or broken file makes the parse throw, so tests that expect no file check for its
    // existence instead.
    Json stored() const
    {
        std::ifstream in(ProjectDefaultsService::storePath().toStdString());
        return Json::parse(in);
    }
    // Replaces the whole store without going through the service, which makes invalid content
    // possible. The stream is a temporary, so the text is flushed and the file closed when the
    // statement ends.
    void store(const char* text) const
    {
        std::ofstream(ProjectDefaultsService::storePath().toStdString()) << text;
    }
    testsupport::TempDir dir;
};

TEST_F(DefaultsStore, NoFileGivesDefaults)
{
    const auto font = QCoro::waitFor(ProjectDefaultsService::getFont());
    ASSERT_TRUE(font.ok());
    // Comparing the dumped text fixes the order of the keys too.
    EXPECT_EQ(font.value->dump(), R"({"fontFamily":"Poppins","isBold":true,"isItalic":false,"fontWeight":700})");
    const auto d = QCoro::waitFor(ProjectDefaultsService::getDefaults("1280x720"));
    // A missing entry is not an error: the call succeeds and the value is empty.
    EXPECT_TRUE(d.ok());
    EXPECT_FALSE(d.value);
    EXPECT_FALSE(QCoro::waitFor(ProjectDefaultsService::getLastOutputResolution("1280x720")).value);
    EXPECT_FALSE(QCoro::waitFor(ProjectDefaultsService::getGlobalLogo()).value);
}

TEST_F(DefaultsStore, OutputSizeRemovalKeepsTheOtherEntries)
{
    ASSERT_TRUE(QCoro::waitFor(ProjectDefaultsService::saveLastOutputResolution("1280x720", 1920, 1080)).ok());
    ASSERT_TRUE(QCoro::waitFor(ProjectDefaultsService::saveScroll("1280x720", ScrollDefaults{})).ok());
    ASSERT_TRUE(QCoro::waitFor(ProjectDefaultsService::saveLband("1280x720", {}, true, false, "banner")).ok());
    EXPECT_EQ(QCoro::waitFor(ProjectDefaultsService::getLastOutputResolution("1280x720")).value, QSize(1920, 1080));

    // Without a width the size is removed as a whole. The height of 1080 is ignored, so half a
    // size is never left in the entry.
    ASSERT_TRUE(QCoro::waitFor(ProjectDefaultsService::saveLastOutputResolution("1280x720", std::nullopt, 1080)).ok());
    const Json entry = *QCoro::waitFor(ProjectDefaultsService::getDefaults("1280x720")).value;
    EXPECT_FALSE(entry.contains("lastOutputW"));
    EXPECT_FALSE(entry.contains("lastOutputH"));
    EXPECT_TRUE(entry.contains("scroll"));
    EXPECT_TRUE(entry.contains("lband"));

    // Removing a size from an entry that does not exist still succeeds and leaves an empty map
    // under the key.
    ASSERT_TRUE(QCoro::waitFor(ProjectDefaultsService::saveLastOutputResolution("720x1280", std::nullopt, std::nullopt)).ok());
    EXPECT_EQ(stored()["720x1280"], Json::object());
}

TEST_F(DefaultsStore, TickerAndAdvertisementMaps)
{
    LBandItem item;
    item.id = "ad";
    item.enabled = false;
    ASSERT_TRUE(QCoro::waitFor(ProjectDefaultsService::saveScroll("1080x1080", ScrollDefaults{})).ok());
    ASSERT_TRUE(QCoro::waitFor(ProjectDefaultsService::saveLband("1080x1080", {item}, false, true, "lband")).ok());
    const Json entry = stored()["1080x1080"];
    // Unset scroll values are stored as explicit nulls, so the keys are present even when there is
    // nothing in them.
    EXPECT_TRUE(entry["scroll"]["scrollText"].is_null());
    EXPECT_TRUE(entry["scroll"]["scrollImagePath"].is_null());
    EXPECT_EQ(entry["scroll"].begin().key(), "scrollText");
    // The two flags are adjacent booleans and easy to swap, so they are given different values
    // here: false arrives in lbandAdvanced and true in lbandAnimate. The whole seconds must keep
    // their decimal point as 5.0 and 3.0.
    EXPECT_EQ(entry["lband"].dump(),
              R"({"items":[{"id":"ad","filePath":"","name":"","repeatTimeSec":5.0,"stayTimeSec":3.0,"type":"","enabled":false}],"lbandType":"lband","lbandAdvanced":false,"lbandAnimate":true})");
}

// QCoro tasks start running when they are created, so thirteen saves are begun before the first is
// awaited. They all change the same file, and if two of them read it before either wrote, the
// later write would lose the other's entry.
TEST_F(DefaultsStore, ConcurrentSavesKeepEveryChange)
{
    std::vector<QCoro::Task<DefaultsStatus>> tasks;
    for (int i = 0; i < 12; ++i)
        tasks.push_back(ProjectDefaultsService::saveLastOutputResolution(QStringLiteral("k%1").arg(i), i, i));
    tasks.push_back(ProjectDefaultsService::saveFont("Cairo", 400, false, true));
    for (auto& t : tasks)
        EXPECT_TRUE(QCoro::waitFor(std::move(t)).ok());
    const Json s = stored();
    // The first entry is 0 x 0. Zero is a value to be stored and must not be treated as a request
    // to remove the size.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(s[QStringLiteral("k%1").arg(i).toStdString()]["lastOutputW"], i);
    EXPECT_EQ(s["font"]["fontFamily"], "Cairo");
}

TEST_F(DefaultsStore, WrongTypesFailAndWriteNothing)
{
    // Two kinds of damage: an entry that is a list where a map belongs, and a width that is not a
    // whole number.
    store(R"({"1280x720": [1], "720x1280": {"lastOutputW": 1.5, "lastOutputH": 2}})");
    const auto bad = QCoro::waitFor(ProjectDefaultsService::saveScroll("1280x720", ScrollDefaults{}));
    EXPECT_FALSE(bad.ok());
    // The damaged entry is left as it was instead of being replaced by the new scroll values.
    EXPECT_EQ(stored()["1280x720"], j("[1]"));
    EXPECT_FALSE(QCoro::waitFor(ProjectDefaultsService::getDefaults("1280x720")).ok());
    EXPECT_FALSE(QCoro::waitFor(ProjectDefaultsService::getLastOutputResolution("720x1280")).ok());
    // A store that is not a map reads as empty.
    store("[1, 2]");
    EXPECT_TRUE(QCoro::waitFor(ProjectDefaultsService::getDefaults("1280x720")).ok());
    // Text that cannot be parsed at all does not block a save. The store is started again with the
    // new font, unlike the damaged entry above, which makes the save fail.
    store("{\"trunc");
    EXPECT_TRUE(QCoro::waitFor(ProjectDefaultsService::saveFont("A", 700, true, false)).ok());
    EXPECT_EQ(stored()["font"]["fontFamily"], "A");
}

TEST_F(DefaultsStore, ASaveThatDoesNotReachTheDiskFailsAndIsReportedToTheUser)
{
    QStringList notices;
    SaveFailureNotice::setListener([&notices](const QString& text) { notices << text; });
    AtomicJsonFile::setRetryDelayScaleForTesting(0.01);
    // The replacement reports failure by returning the error code itself. With the final rename
    // refused, the store file never comes into being.
    AtomicJsonFile::setRenameFunctionForTesting([](const char*, const char*) { return EROFS; });
    const DefaultsStatus status = QCoro::waitFor(ProjectDefaultsService::saveFont("Cairo", 400, false, true));
    // The hooks are static and the listener refers to a local list, so they are undone before the
    // checks. A failing ASSERT returns at once and would otherwise leave them in place for later
    // tests.
    AtomicJsonFile::setRenameFunctionForTesting(nullptr);
    AtomicJsonFile::setRetryDelayScaleForTesting(1.0);
    SaveFailureNotice::setListener(nullptr);

    EXPECT_FALSE(status.ok());
    // One failed save gives one notice, however many attempts were made underneath.
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].startsWith(QStringLiteral("Project defaults could not be saved"))) << notices[0].toStdString();
    EXPECT_FALSE(QFile::exists(ProjectDefaultsService::storePath()));
}

TEST_F(DefaultsStore, LogoMetaKeepsPositionsUntilCleared)
{
    // The position is saved before there is a logo, so the metadata save that follows has to merge
    // into an existing entry and not replace it.
    ASSERT_TRUE(QCoro::waitFor(ProjectDefaultsService::saveGlobalLogoPosition("16:9", 0.2, 0.3, 0.4)).ok());
    StudioData studio;
    studio.fgPath = "/fg.mp4";
    ASSERT_TRUE(QCoro::waitFor(ProjectDefaultsService::saveGlobalLogoMeta(3000, false, QString("/l.mp4"), studio,
                                                                          std::nullopt, 1.5))
                    .ok());
    Json logo = stored()["globalLogo"];
    std::vector<std::string> keys;
    for (const auto& [k, v] : logo.items())
        keys.push_back(k);
    // Positions come last although they were written first, so the metadata keys have a fixed
    // order that does not depend on which save came earlier.
    EXPECT_EQ(keys, (std::vector<std::string>{"logoPath", "logoIsImage", "logoDurationMs", "logoThumbnailPath",
                                              "logoAspectRatio", "studio", "positions"}));
    EXPECT_EQ(logo["positions"]["16:9"]["posX"], 0.2);
    ASSERT_TRUE(QCoro::waitFor(ProjectDefaultsService::clearGlobalLogoPositions()).ok());
    // Clearing leaves an empty map under the key and does not remove the key.
    EXPECT_EQ(stored()["globalLogo"]["positions"], Json::object());
}

// A stored position may be partial. The given posX of 0.2 is kept and the two missing values are
// filled in, while an aspect ratio with no entry at all gives no value instead of defaults.
TEST_F(DefaultsStore, LogoPositionFillsMissingValues)
{
    store(R"({"globalLogo": {"positions": {"1:1": {"posX": 0.2}}}})");
    const auto r = QCoro::waitFor(ProjectDefaultsService::getGlobalLogoPosition("1:1"));
    ASSERT_TRUE(r.value);
    EXPECT_EQ(r.value->dump(), R"({"posX":0.2,"posY":0.5,"scale":0.15})");
    EXPECT_FALSE(QCoro::waitFor(ProjectDefaultsService::getGlobalLogoPosition("16:9")).value);
}

// With nothing to clear the call succeeds and creates no file.
TEST_F(DefaultsStore, ClearingPositionsWithoutALogoWritesNothing)
{
    ASSERT_TRUE(QCoro::waitFor(ProjectDefaultsService::clearGlobalLogoPositions()).ok());
    EXPECT_FALSE(QFile::exists(ProjectDefaultsService::storePath()));
}

// Clearing the logo deletes its files as well as its entry, so the rule for what may be deleted
// matters: the resolved path has to lie inside the data folder.
TEST_F(DefaultsStore, ClearLogoDeletesOnlyFilesInsideTheDataFolder)
{
    testsupport::TempDir outside;
    const auto inside = dir / "logo.png";
    const auto elsewhere = outside / "logo.png";
    std::ofstream(inside) << "x";
    std::ofstream(elsewhere) << "x";
    // A path that starts with the data folder's text but climbs out of it.
    const std::string climbing = dir.path().string() + "/../" + outside.path().filename().string() + "/logo.png";

    // Both paths begin with the folder's text. The two temporary folders share a parent, so the
    // climbing path leads to a real file, and a plain text comparison would delete it.
    Json logo = Json::object();
    logo["logoPath"] = inside.string();
    logo["logoThumbnailPath"] = climbing;
    Json doc = Json::object();
    doc["globalLogo"] = logo;
    store(doc.dump().c_str());

    ASSERT_TRUE(QCoro::waitFor(ProjectDefaultsService::clearGlobalLogo()).ok());
    EXPECT_FALSE(std::filesystem::exists(inside));
    EXPECT_TRUE(std::filesystem::exists(elsewhere));
    EXPECT_FALSE(stored().contains("globalLogo"));

    // Also without a stored logo the key stays removed and the store is written.
    ASSERT_TRUE(QCoro::waitFor(ProjectDefaultsService::clearGlobalLogo()).ok());
    EXPECT_TRUE(stored().is_object());
}

// The sibling's name is the folder's name with "_other" added, so its path starts with the same
// characters. The comparison has to stop at a folder boundary. The sibling lies outside the
// temporary folder and is therefore removed by hand.
TEST_F(DefaultsStore, PrefixLookalikeFolderIsOutside)
{
    const QString folder = QString::fromStdString(dir.path().string());
    const std::string sibling = dir.path().string() + "_other";
    std::filesystem::create_directories(sibling);
    std::ofstream(sibling + "/x.png") << "x";
    EXPECT_FALSE(ProjectDefaultsService::isInsideFolder(QString::fromStdString(sibling + "/x.png"), folder));
    std::filesystem::remove_all(sibling);
}

TEST_F(DefaultsStore, GlobalLogoStateLoadsAndPersists)
{
    const std::string logoFile = (dir / "l.png").string();
    std::ofstream(logoFile) << "x";
    Json doc = Json::parse(R"({"globalLogo": {"logoPath": "", "logoIsImage": true, "logoDurationMs": 0,
              "logoThumbnailPath": null, "logoAspectRatio": 0.5, "positions": {"16:9": {"posY": 0.3}}}})");
    // The path is known only at run time, so it is put in after the parse.
    doc["globalLogo"]["logoPath"] = logoFile;
    store(doc.dump().c_str());
    auto& state = GlobalLogoState::instance();
    QCoro::waitFor(state.load());
    EXPECT_EQ(state.logoPath, QString::fromStdString(logoFile));
    EXPECT_EQ(state.logoAspectRatio, 0.5);
    // Two different fallbacks meet here. An entry with only posY 0.3 gets 0.5 and 0.15 for the
    // rest, while a ratio with no entry gets the starting position 0.9, 0.1, 0.15.
    EXPECT_EQ(state.positions["16:9"], (LogoPosition{0.5, 0.3, 0.15}));
    EXPECT_EQ(state.positionFor("9:16"), (LogoPosition{0.9, 0.1, 0.15}));

    // A position is changed in memory first and reaches the file through persistPosition. The
    // unset middle value is written as 0.5, so the stored entry is complete.
    state.positions["16:9"] = LogoPosition{0.7, std::nullopt, 0.2};
    EXPECT_TRUE(QCoro::waitFor(state.persistPosition("16:9")));
    EXPECT_EQ(stored()["globalLogo"]["positions"]["16:9"].dump(), R"({"posX":0.7,"posY":0.5,"scale":0.2})");

    // Setting a new logo drops the old logo's positions, both in memory and in the store.
    EXPECT_TRUE(QCoro::waitFor(state.setMeta(QString("/new.png"), true, 0, std::nullopt, 1, std::nullopt)));
    EXPECT_TRUE(state.positions.empty());
    EXPECT_EQ(stored()["globalLogo"]["positions"], Json::object());
    EXPECT_EQ(stored()["globalLogo"]["logoPath"], "/new.png");

    EXPECT_TRUE(QCoro::waitFor(state.clear()));
    EXPECT_FALSE(state.logoPath);
    EXPECT_FALSE(stored().contains("globalLogo"));
}

} // namespace
