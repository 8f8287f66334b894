// The graphics probe and the hardware detection through the real plug-ins: the
// software renderer here is usable, and no adapters or hardware encoders are found.
#include <gtest/gtest.h>

#include <QLabel>

#include <nlohmann/json.hpp>

#include "app/screens/hardware_settings_screen.h"
#include "app/services/frame_forge_service.h"
#include "app/widgets/graphics_check_service.h"
#include "app/services/media_capabilities_service.h"
#include "app/startup/startup_test_support.h"
#include "engine_qt/embedding.h"
#include "plugin_registration.h"
#include "support/isolated_home.h"
#include "support/run_task.h"

namespace {

TEST(NativeChecks, ProbeAndDetectionOnThisMachine)
{
    testsupport::IsolatedHome home;
    engine_qt::Embedding embedding;
    runner::registerNativePlugins(embedding.pluginRegistry());

    const auto probe = testsupport::run(GraphicsCheckService::probe());
    ASSERT_TRUE(probe);
    EXPECT_TRUE(probe->ok) << probe->reason.toStdString();
    EXPECT_TRUE(probe->glRenderer.startsWith(QStringLiteral("llvmpipe"))) << probe->glRenderer.toStdString();

    const auto hardware = testsupport::run(FrameForgeService::detectHardware());
    ASSERT_TRUE(hardware);
    EXPECT_TRUE((*hardware)["adapters"].empty());

    FrameForgeService::installHardwareDetector();
    MediaCapabilitiesService::clearCache();
    EXPECT_TRUE(testsupport::run(MediaCapabilitiesService::availableHardwareEncoders()).isEmpty());

    HardwareSettingsScreen page;
    ASSERT_TRUE(startuptest::waitUntil([&] { return !page.isLoading() && !page.detecting(); }, 20000));
    bool noGpu = false;
    for (QLabel* l : page.findChildren<QLabel*>(QStringLiteral("noGpu")))
        noGpu = noGpu || l->text() == QStringLiteral("No GPU reported — using CPU.");
    EXPECT_TRUE(noGpu);
    EXPECT_FALSE(page.findChild<QWidget*>(QStringLiteral("exportGpuCard")));
    embedding.shutdown();
}

TEST(NativeChecks, NoEmbeddingGivesNothing)
{
    // Covered by the shape check: without a registered plug-in the call is not answered
    // with a map.
    engine_qt::Embedding embedding;
    EXPECT_FALSE(testsupport::run(GraphicsCheckService::probe()));
    EXPECT_FALSE(testsupport::run(FrameForgeService::detectHardware()));
}

} // namespace
