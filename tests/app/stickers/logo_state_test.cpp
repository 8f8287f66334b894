// The station logo held for the whole application: what a fresh or partly stored logo
// reads as, one load shared by concurrent starts, a replaced or removed logo that is
// not read back, and removal that never deletes files outside the data folder.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "app/models/project_defaults_service.h"
#include "app/models/global_logo_state.h"
#include "support/run_task.h"
#include "support/test_paths.h"

using testsupport::run;

namespace {

// The tests drive one process-wide logo object against a store file in a temporary folder. A test
// writes JSON with store(), takes init(), setMeta() or clear() to its end with run(), then
// compares memory with what stored() parses back from disk. Because the object outlives a test, it
// is reset on both sides of it.
class LogoState : public ::testing::Test {
protected:
    void SetUp() override
    {
        // store() and stored() ask for storePath() at each call, so the redirect must be in place
        // before a test touches the store.
        ProjectDefaultsService::setDataFolderForTesting(folder());
        GlobalLogoState::instance().resetForTesting();
    }
    void TearDown() override
    {
        ProjectDefaultsService::setDataFolderForTesting(QString());
        // gtest calls TearDown before the fixture's members are destroyed, so the temporary folder
        // still exists here.
        GlobalLogoState::instance().resetForTesting();
    }
    QString folder() const { return QString::fromStdString(dir.path().string()); }
    void store(const nlohmann::ordered_json& doc) const
    {
        // Opening truncates, so a call replaces the whole store, and the temporary stream is
        // flushed and closed at the end of the statement.
        std::ofstream(ProjectDefaultsService::storePath().toStdString()) << doc.dump();
    }
    nlohmann::ordered_json stored() const
    {
        std::ifstream in(ProjectDefaultsService::storePath().toStdString());
        return nlohmann::ordered_json::parse(in);
    }
    std::string file(const std::string& name) const
    {
        const std::string path = (dir / name).string();
        std::ofstream(path) << "x";
        return path;
    }
    testsupport::TempDir dir;
};

TEST_F(LogoState, FreshAndPartlyStoredPositionsReadWithDefaults)
{
    GlobalLogoState& logo = GlobalLogoState::instance();
    run(GlobalLogoState::init());
    EXPECT_EQ(logo.positionFor("16:9"), (LogoPosition{0.9, 0.1, 0.15}));
    EXPECT_FALSE(logo.isStudio());
    EXPECT_FALSE(logo.logoPath);

    // A finished load is not repeated, so without this reset the second init() would not see the
    // new store.
    logo.resetForTesting();
    store({{"globalLogo", {{"logoPath", file("logo.png")}, {"positions", {{"1:1", {{"posX", 0.2}}}, {"bad", 3}}}}}});
    run(GlobalLogoState::init());
    LogoPosition p = logo.positionFor("1:1");
    // A partly stored entry has other defaults than a missing one: the second field is 0.5 here
    // but 0.1 above.
    EXPECT_EQ(p, (LogoPosition{0.2, 0.5, 0.15}));
    // A value that is no object is dropped without spoiling its neighbour.
    EXPECT_EQ(logo.positions.count("bad"), 0u);
    p.posX = 0.7; // the caller's copy
    EXPECT_EQ(logo.positionFor("1:1").posX, 0.2);
}

TEST_F(LogoState, ALogoWhoseFileIsGoneLoadsAsNoneAndStaysStored)
{
    store({{"globalLogo", {{"logoPath", (dir / "gone.png").string()}, {"logoIsImage", false}, {"logoDurationMs", 4000}}}});
    GlobalLogoState& logo = GlobalLogoState::instance();
    run(GlobalLogoState::init());
    EXPECT_TRUE(logo.loaded());
    EXPECT_FALSE(logo.logoPath);
    // The stored 4000 ms go with the missing file instead of describing a logo that is not there.
    EXPECT_EQ(logo.logoDurationMs, 0);
    EXPECT_EQ(stored()["globalLogo"]["logoPath"], (dir / "gone.png").string());
}

TEST_F(LogoState, ConcurrentStartsShareOneRead)
{
    store({{"globalLogo", {{"logoPath", file("logo.png")}}}});
    GlobalLogoState& logo = GlobalLogoState::instance();
    QSignalSpy reads(&logo, &GlobalLogoState::changed); // one per read of the store
    auto first = GlobalLogoState::init();
    // Both starts are made before either is run to its end, so the second can meet the first's
    // load still pending.
    auto second = GlobalLogoState::init();
    run(std::move(first));
    run(std::move(second));
    run(GlobalLogoState::init());
    EXPECT_EQ(reads.count(), 1);
    EXPECT_TRUE(logo.logoPath);
}

TEST_F(LogoState, NewLogoResetsEveryLabelInMemoryAndOnDisk)
{
    GlobalLogoState& logo = GlobalLogoState::instance();
    ASSERT_TRUE(run(logo.setMeta(QString::fromStdString(file("a.png")), true, 0, std::nullopt, 1, std::nullopt)));
    logo.positions["16:9"] = LogoPosition{0.3, 0.3, 0.3};
    logo.positions["9:16"] = LogoPosition{0.4, 0.4, 0.4};
    // Editing the map changes memory; the label reaches the disk through this call.
    ASSERT_TRUE(run(logo.persistPosition("16:9")));
    ASSERT_TRUE(run(logo.persistPosition("9:16")));

    ASSERT_TRUE(run(logo.setMeta(QString::fromStdString(file("b.png")), true, 0, std::nullopt, 2, std::nullopt)));
    for (const char* label : {"16:9", "9:16"})
        EXPECT_EQ(logo.positionFor(label), (LogoPosition{0.9, 0.1, 0.15})) << label;
    // The labels are removed from disk as well, leaving an empty object rather than default
    // entries.
    EXPECT_EQ(stored()["globalLogo"]["positions"], nlohmann::ordered_json::object());
}

TEST_F(LogoState, ReplacedOrRemovedLogoIsNotReadBack)
{
    store({{"globalLogo", {{"logoPath", file("old.png")}}}});
    GlobalLogoState& logo = GlobalLogoState::instance();

    // A logo chosen while the start-up read is under way wins over the older stored one.
    auto starting = GlobalLogoState::init();
    const QString chosen = QString::fromStdString(file("new.png"));
    auto choose = logo.setMeta(chosen, true, 0, std::nullopt, 1, std::nullopt);
    run(std::move(starting));
    run(std::move(choose));
    EXPECT_EQ(logo.logoPath, chosen);

    ASSERT_TRUE(run(logo.clear()));
    store({{"globalLogo", {{"logoPath", file("other.png")}}}}); // must not be read
    // clear() must leave the state counted as loaded, or this start would pick up other.png.
    run(GlobalLogoState::init());
    EXPECT_FALSE(logo.logoPath);
}

TEST_F(LogoState, ClearDeletesOnlyFilesInsideTheDataFolder)
{
    testsupport::TempDir outsideDir;
    const auto outside = outsideDir / "x.png";
    std::ofstream(outside) << "x";
    // "<files>/../<outside>/x.png" starts with the folder's text but climbs out of it.
    const std::string climbing = dir.path().string() + "/../" + outsideDir.path().filename().string() + "/x.png";
    // Its name lies inside the folder but its target does not, so comparing path text is not
    // enough.
    const auto link = dir / "link.png";
    std::filesystem::create_symlink(outside, link);

    for (const std::string& path : {climbing, link.string()}) {
        SCOPED_TRACE(path);
        store({{"globalLogo", {{"logoPath", path}, {"logoThumbnailPath", path}}}});
        ASSERT_TRUE(run(GlobalLogoState::instance().clear()));
        // Refusing to delete the file is no failure: clear() still answers true and drops the
        // stored entry.
        EXPECT_TRUE(std::filesystem::exists(outside));
        EXPECT_FALSE(stored().contains("globalLogo"));
    }
    const std::string inside = file("inside.png");
    store({{"globalLogo", {{"logoPath", inside}}}});
    // No init() ran, so clear() has to take the path from the store itself.
    ASSERT_TRUE(run(GlobalLogoState::instance().clear()));
    EXPECT_FALSE(std::filesystem::exists(inside));
}

} // namespace
