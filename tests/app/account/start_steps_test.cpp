// The start-up steps of this area: the stale-thumbnail sweep of the splash (skipped
// when the projects cannot be listed) and the export sweep of the start-up sequence.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>

#include "account_test_support.h"
#include "app/screens/splash_screen.h"
#include "app/utils/app_dirs.h"
#include "app/models/global_logo_state.h"
#include "app/models/project_model.h"
#include "app/services/news_export_store.h"
#include "app/services/reseller_config_service.h"
#include "app/utils/atomic_json_file.h"
#include "platform/edition_table.h"
#include "app/services/project_service.h"
#include "app/startup_sequence.h"
#include "app/services/thumbnail_file_store.h"
#include "app/services/upload_queue_service.h"
#include "app/startup/startup_test_support.h"

using namespace accounttest;
using startuptest::spin;
using startuptest::waitUntil;

namespace {

// Runs single start-up steps without starting the whole app. A test prepares files in an isolated
// home, takes a step from the standard splash or start-up table, calls it and checks which files
// or values result. The services behind the steps are shared by the whole process, so they are
// reset before each test.
class StartSteps : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProjectService::resetForTesting();
        UploadQueueService::instance().resetForTesting();
        NewsExportStore::instance().resetForTesting();
    }
    // One picture inside the project's thumbnail folder; whether it survives shows if the sweep
    // took the project for a living one.
    QString thumbs(const char* project) const
    {
        return ThumbnailFileStore::rootDir() + QLatin1Char('/') + QLatin1String(project) + QStringLiteral("/files/a.jpg");
    }
    // The folder the projects are listed from. The sweep test first puts a plain file here to make
    // the listing fail.
    QString projects() const { return AppDirs::files() + QStringLiteral("/tarnwick_projects"); }
    IsolatedHome home;
};

TEST_F(StartSteps, ThumbnailSweepUsesTheStoredProjectsAndSkipsWhenTheyCannotBeListed)
{
    const SplashSteps steps = SplashSteps::standard();
    ASSERT_TRUE(steps.startThumbnailSweep);
    ASSERT_TRUE(writeFile(thumbs("kept"), "k"));
    ASSERT_TRUE(writeFile(thumbs("gone"), "g"));

    ASSERT_TRUE(writeFile(projects(), "not a folder"));
    steps.startThumbnailSweep();
    // Nothing should happen, so there is no condition to wait for; a wrong sweep gets time to show
    // itself.
    spin(50);
    EXPECT_TRUE(exists(thumbs("kept")));
    EXPECT_TRUE(exists(thumbs("gone"))) << "no sweep with an empty set after a failed listing";

    // The plain file has to go first, or the project folder could not be created under the same
    // path.
    QFile::remove(projects());
    // Only "kept" gets a project file, so "gone" is a thumbnail folder without a project.
    ASSERT_TRUE(writeFile(projects() + QStringLiteral("/kept/project.json"), "{}"));
    steps.startThumbnailSweep();
    // The sweep lists the projects on a worker: waited for, not given a fixed time.
    EXPECT_TRUE(waitUntil([&] { return !exists(thumbs("gone")); }, 10000));
    EXPECT_TRUE(exists(thumbs("kept")));
}

TEST_F(StartSteps, StartUpSweepsTheExportFolderInTheBackground)
{
    const QString video = AppDirs::files() + QStringLiteral("/exports/news_1700000000000.mp4");
    ASSERT_TRUE(writeFile(video, "v"));
    const StartupSequence s = StartupSequence::standard({});
    // The step is looked up by its name, so renaming it in the sequence fails the assertion below.
    auto step = std::find_if(s.steps.begin(), s.steps.end(), [](const auto& x) { return x.name == QStringLiteral("export folder sweep"); });
    ASSERT_NE(step, s.steps.end());
    EXPECT_TRUE(step->background);
    ASSERT_TRUE(step->action);
    run(step->action());
    EXPECT_FALSE(exists(video));
}

// The logo clamp keeps the whole logo inside on an edition whose server configuration
// names the brand type, even where the build's own key is another edition's.
TEST_F(StartSteps, CachedEditionStepGivesTheLogoClampTheServersEditionType)
{
    platform::setBuildEditionKeyForTesting(std::string("MASTER"));
    ResellerConfigService::instance().resetForTesting();
    GlobalLogoState::instance().resetInMemory();
    nlohmann::ordered_json cached = {{"key", "MASTER"}, {"reseller_type", "brisquel"}};
    // The cache must be on disk before the step runs, because the step takes the edition type from
    // it.
    run(AtomicJsonFile::write(ResellerConfigService::cacheFile(), cached));

    const StartupSequence s = StartupSequence::standard({});
    auto step = std::find_if(s.steps.begin(), s.steps.end(),
                             [](const auto& x) { return x.name == QStringLiteral("cached edition configuration"); });
    ASSERT_NE(step, s.steps.end());
    run(step->action());

    nlohmann::ordered_json body = {{"input", nlohmann::ordered_json::array()}, {"width", 1280}, {"height", 720}};
    nlohmann::ordered_json stepJson = {{"templateSource", {{"id", "tpl"}, {"json", body}}}};
    ProjectModel p("p", "n", QDateTime::currentDateTime(), QDateTime::currentDateTime(),
                   {StepData::fromJson(stepJson)}, 45, true);
    // With a scale of 0.3 half the logo is 0.15 wide, so the centre may go no further right than 1
    // - 0.15 = 0.85. The 0.99 set here has to be pulled back to that.
    p.writeCurrentPos(0.99, 0.5, 0.3);
    p.clampLogoInsideCanvas();
    // Read before the resets below, which remove the brand check the clamp depends on.
    const double x = p.logoPosX();

    // An empty function takes the check out again. It and the states below outlive this test and
    // would affect later ones.
    ProjectModel::setBrandEditionCheck({});
    GlobalLogoState::instance().resetInMemory();
    ResellerConfigService::instance().resetForTesting();
    platform::setBuildEditionKeyForTesting(std::nullopt);
    EXPECT_DOUBLE_EQ(x, 0.85) << "half the logo's width from the edge, not the 0.98 margin";
}

} // namespace
