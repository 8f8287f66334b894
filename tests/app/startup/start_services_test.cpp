// The services the splash starts: template asset folders, fonts, project ids, the
// graphics decode state, and the device permissions.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <nlohmann/json.hpp>

#include "app/utils/app_dirs.h"
#include "app/utils/app_logger.h"
#include "app/services/app_permissions.h"
#include "app/services/asset_cache_service.h"
#include "app/services/font_service.h"
#include "app/services/gfx_decode_service.h"
#include "app/services/project_service.h"
#include "startup_test_support.h"

using startuptest::run;

namespace {

// Runs the start-up services one at a time on files the tests lay out themselves, then checks the
// folders, lists and processes they leave. The services are reached through static calls and keep
// state between them, so the fixture resets three of them before a test, and later calls in a test
// build on earlier ones. The file helper creates parent folders first; a failed open ends only the
// helper, not the test that called it.
void write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class StartServices : public ::testing::Test {
protected:
    // State kept by these services would otherwise carry over from the previous test, such as the
    // graphics path that must be unset before init.
    void SetUp() override
    {
        AssetCacheService::resetForTesting();
        FontService::resetForTesting();
        ProjectService::resetForTesting();
    }
    // The font test points the catalogue at a file in its own home folder; the empty path removes
    // that setting before the folder goes away.
    void TearDown() override { FontService::setCatalogueAssetForTesting(QString()); }
    QString files() const { return AppDirs::files(); }
    // As a member it is built before SetUp and destroyed after TearDown, so both run while the
    // home folder exists.
    startuptest::IsolatedHome home;
};

TEST_F(StartServices, AssetCacheMakesItsFoldersAndMovesOlderGraphics)
{
    EXPECT_FALSE(AssetCacheService::gfxDir()) << "no path before init";
    const QString old = AssetCacheService::gfxdecodefolder();
    // This copy lies in the old folder and must lose, whatever its text says: the new folder
    // already holds a file of the same name. The differing contents show which one survived.
    write(old + QStringLiteral("/intro.webm"), "new-layout-wins");
    write(old + QStringLiteral("/lower.webm"), "moved");
    write(old + QStringLiteral("/notes.txt"), "not graphics");
    write(files() + QStringLiteral("/cache/gfxfolder/intro.webm"), "already here");
    // The logger is shared by the whole process, so only the growth from here on is counted.
    const size_t before = AppLogger::instance().entries().size();
    run(AssetCacheService::init());
    ASSERT_TRUE(AssetCacheService::gfxDir());
    ASSERT_TRUE(AssetCacheService::thumbnailDir());
    EXPECT_TRUE(QFileInfo(*AssetCacheService::thumbnailDir()).isDir());
    const QString gfx = *AssetCacheService::gfxDir();
    EXPECT_EQ(gfx, files() + QStringLiteral("/cache/gfxfolder"));
    EXPECT_TRUE(QFile::exists(gfx + QStringLiteral("/lower.webm")));
    // Together with the line above this shows a move, not a copy.
    EXPECT_FALSE(QFile::exists(old + QStringLiteral("/lower.webm")));
    QFile kept(gfx + QStringLiteral("/intro.webm"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("already here")) << "a file in the new folder is never overwritten";
    // Only graphics are moved; another kind of file stays in the old folder.
    EXPECT_TRUE(QFile::exists(old + QStringLiteral("/notes.txt")));
    EXPECT_GE(AppLogger::instance().entries().size(), before + 2);
    EXPECT_EQ(AppLogger::instance().entries().back().tag, QStringLiteral("AssetCache"));
}

TEST_F(StartServices, FontCatalogueIndexAndSwallowedErrors)
{
    const QString asset = QString::fromStdString((home.dir() / "fonts.json").string());
    // The path is set before the file exists, so the first init meets a missing asset.
    FontService::setCatalogueAssetForTesting(asset);
    run(FontService::init()); // missing asset: logged, empty
    EXPECT_TRUE(FontService::catalogue().empty());

    write(asset, R"({"items":[{"family":"Mukta","subsets":["latin","devanagari"]},{"family":"Inter","subsets":["latin"]}]})");
    run(FontService::init());
    EXPECT_EQ(FontService::catalogue().size(), 2u);
    // Families come back in catalogue order, not sorted: Mukta stands before Inter.
    EXPECT_EQ(FontService::familiesFor(QStringLiteral("latin")), (QStringList{"Mukta", "Inter"}));
    EXPECT_EQ(FontService::familiesFor(QStringLiteral("devanagari")), QStringList{"Mukta"});

    // Valid JSON with a number where the family name belongs, so the failure comes from reading
    // the entry and not from parsing.
    write(asset, R"({"items":[{"family":7}]})");
    run(FontService::init());
    EXPECT_EQ(FontService::catalogue().size(), 2u) << "a broken catalogue leaves the one loaded";

    // The broken manifest is read first; the load must return normally and must not stop the next
    // one from reading a good manifest.
    write(FontService::fontsCacheDir() + QStringLiteral("/font_manifest.json"), "not json");
    run(FontService::loadCachedFonts()); // swallowed
    write(FontService::fontsCacheDir() + QStringLiteral("/font_manifest.json"),
          R"({"Gone":"/nowhere/gone.ttf","Roboto|700":"/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Bold.ttf"})");
    run(FontService::loadCachedFonts());
    EXPECT_EQ(FontService::manifest().size(), 2u) << "entries whose file is missing stay in the manifest";
    run(FontService::loadCustomFonts()); // no list: nothing to do
}

TEST_F(StartServices, ProjectIdsAreTheFoldersHoldingAProjectFile)
{
    EXPECT_TRUE(run(ProjectService::listProjectIds()).empty());
    EXPECT_FALSE(QDir(files() + QStringLiteral("/tarnwick_projects")).exists()) << "listing creates nothing";
    write(files() + QStringLiteral("/tarnwick_projects/1700000000001/project.json"), "{}");
    // A folder without project.json is not a project, and neither is the loose text file written
    // next; only the first folder may be listed.
    write(files() + QStringLiteral("/tarnwick_projects/1700000000002/logo.png"), "x");
    write(files() + QStringLiteral("/tarnwick_projects/next_project_number.txt"), "3");
    EXPECT_EQ(run(ProjectService::listProjectIds()), (std::set<QString>{QStringLiteral("1700000000001")}));
    const QString first = run(ProjectService::projectsDir());
    EXPECT_EQ(first, files() + QStringLiteral("/tarnwick_projects"));
    EXPECT_EQ(run(ProjectService::projectsDir()), first) << "the kept path survives being handed out";
}

TEST_F(StartServices, ClearingGraphicsStatesStopsOnlyItsOwnChildren)
{
    // Two equal processes, of which only one is tracked, so any difference in their fate comes
    // from the tracking. Thirty seconds keeps the other one running well past the checks.
    QProcess own, other;
    own.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    other.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(own.waitForStarted());
    ASSERT_TRUE(other.waitForStarted());
    GfxDecodeService::instance().track(&own);
    int notified = 0;
    auto c = QObject::connect(&GfxDecodeService::instance(), &GfxDecodeService::statesCleared, [&] { ++notified; });
    run(GfxDecodeService::clearGfxStates());
    // The service instance outlives this test, while the lambda refers to a local counter, so the
    // connection has to end here.
    QObject::disconnect(c);
    // The state is read straight after the call, so the tracked process must have ended by the
    // time the task completes.
    EXPECT_EQ(own.state(), QProcess::NotRunning);
    EXPECT_EQ(other.state(), QProcess::Running) << "an export's or upload's ffmpeg is left alone";
    EXPECT_EQ(notified, 1);
    other.kill();
    // Waits for the killed process to end before its QProcess object is destroyed.
    other.waitForFinished();
}

// Needs no fixture, since both answers are expected without any set-up.
TEST(AppPermissionsTest, GrantedWithoutPrompts)
{
    EXPECT_TRUE(run(AppPermissions::camera()));
    EXPECT_TRUE(run(AppPermissions::microphone()));
}

} // namespace
