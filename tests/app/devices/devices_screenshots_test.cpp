// Pictures of the settings pages and the driver dialog for review, written to
// <build>/screenshots/devices_*.png.
#include <gtest/gtest.h>

#include "app/config/app_theme.h"
#include "app/screens/export_settings_screen.h"
#include "app/screens/live_sound_settings_screen.h"
#include "app/screens/settings_screen.h"
#include "app/widgets/graphics_check_service.h"
#include "devices_test_support.h"
#include "support/cut_text.h"
#include "support/root_shot.h"

using namespace devicetest;

namespace {

// Sets the theme in the app's own record and on the running application, then shows pages in a
// hosted navigator and saves what they paint. The settings page is taken once per appearance, the
// other pages and the dialog in light. Pages load asynchronously, so a picture is taken after the
// wait for loading has succeeded.
void applyTheme(const ThemeData& theme)
{
    AppTheme::setCurrent(theme);
    qApp->setPalette(theme.palette);
    qApp->setStyleSheet(theme.styleSheet);
}

class DevicesScreenshots : public startuptest::AppFixture {
protected:
    // The theme belongs to the application, not to the test. A failed assertion in the dark round
    // leaves the body early, and this still puts the light look back for whatever runs next.
    void TearDown() override
    {
        applyTheme(AppTheme::buildLight());
        AppFixture::TearDown();
    }
    Hosted host;
};

TEST_F(DevicesScreenshots, SettingsPagesAndDriverDialog)
{
    for (bool dark : {false, true}) {
        applyTheme(dark ? AppTheme::buildDark() : AppTheme::buildLight());
        // A fresh window per round, made after the theme is set, so that no widget is carried over
        // from the other look.
        Hosted h;
        auto* page = h.push(new SettingsScreen);
        ASSERT_TRUE(waitUntil([&] { return !page->isLoading(); }));
        saveShot(h.nav.get(), dark ? QStringLiteral("settings_dark") : QStringLiteral("settings_light"));
    }
    // The loop ends on dark, so light has to be set again before the remaining pictures.
    applyTheme(AppTheme::buildLight());
    auto* exportPage = host.push(new ExportSettingsScreen);
    ASSERT_TRUE(waitUntil([&] { return !exportPage->isLoading(); }));
    saveShot(host.nav.get(), QStringLiteral("export_settings"));
    host.nav->remove(exportPage);
    auto* sound = host.push(new LiveSoundSettingsScreen);
    ASSERT_TRUE(waitUntil([&] { return !sound->isLoading(); }));
    saveShot(host.nav.get(), QStringLiteral("live_sound"));

    GraphicsCheckResult result;
    // One complete adapter, one without a name and one without a driver; the last must yield the
    // "Unknown" line checked below.
    result.adapters = {{QStringLiteral("Intel(R) HD Graphics 4000"), QStringLiteral("10.18.10.4276")},
                       {QString(), QStringLiteral("1.0")},
                       {QStringLiteral("NVIDIA GeForce 940M"), QString()}};
    // Opened as the editor opens it; every paragraph shows whole.
    DriverUpdateDialog dialog(result);
    // open() returns at once, where exec() would block the test until somebody closed the dialog.
    dialog.open();
    testsupport::spin(200);
    saveShot(&dialog, QStringLiteral("driver_dialog"));
    EXPECT_TRUE(testsupport::saveRootShot(QStringLiteral("driver_dialog")));
    EXPECT_EQ(testsupport::cutLabels(&dialog), QStringList());
    EXPECT_TRUE(anyLabelContains(&dialog, QStringLiteral("Driver version: Unknown")));
}

} // namespace
