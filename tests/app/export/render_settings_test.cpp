// The "Export Video" panel before an export and the "Render Settings" page: what they
// show for stored values, what they store, dismissing, reset; pictures of both.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include "app/models/project_model.h"
#include "app/screens/export_settings_screen.h"
#include "app/widgets/navigator.h"
#include "app/services/export_render_settings.h"
#include "app/services/settings_service.h"
#include "app/widgets/export_settings_panel.h"
#include "app/widgets/notice.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/test_paths.h"

using testsupport::run;

namespace {

// Keeps the event loop turning until the condition holds, since clicks, loading and storing finish
// in later events. The short sleep keeps the wait from using a whole processor core. The last call
// of done() gives the result, so a condition met right at the deadline still counts.
bool waitFor(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return done();
}

// Several rounds, because handling one event can post further ones, such as a layout change that
// leads to a repaint. It waits for no particular condition.
void settle()
{
    for (int i = 0; i < 8; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Pending layout and paint events are handled first, so the picture shows the finished state. Just
// the saving is checked; the image isn't compared with anything.
void shot(QWidget* w, const QString& name)
{
    const QString dir = QString::fromStdString((testsupport::buildDir() / "screenshots").string());
    QDir().mkpath(dir);
    settle();
    EXPECT_TRUE(w->grab().toImage().save(dir + QStringLiteral("/export_") + name + QStringLiteral(".png")));
}

// A missing label gives an empty string, so a wrong name fails the comparison instead of crashing
// on a null pointer.
QString labelText(QWidget* w, const char* name)
{
    auto* label = w->findChild<QLabel*>(QLatin1String(name));
    return label ? label->text() : QString();
}

// A project of one step whose template canvas is 1081 × 721.
ProjectModel oddSizedProject()
{
    // Odd on purpose: the panel has to show the even size 1080x720, one less in each direction.
    return ProjectModel::parse(R"({"id":"p","name":"p","steps":[{"templateSource":{"id":1,"json":{
        "width":1081,"height":721,"input":[]}}}]})");
}

class RenderSettings : public ::testing::Test {
protected:
    // Declared before the window, so the isolated home is set up first and is still there while
    // the window is destroyed.
    testsupport::IsolatedHome home;
    QWidget window;
    void SetUp() override
    {
        window.resize(1000, 760);
        window.show();
    }
    // The hook is static and would otherwise run this test's actions on a panel opened by a later
    // test.
    void TearDown() override { ExportSettingsPanel::onShownForTesting = nullptr; }

    // Runs the panel flow; `act` plays the user's part once the panel is up.
    std::optional<ExportRenderSettings> exportWith(std::function<void(ExportSettingsPanel&)> act)
    {
        // Takes copies of act, so the hook and the timer don't depend on the parameter of this
        // function.
        ExportSettingsPanel::onShownForTesting = [act](ExportSettingsPanel& panel) {
            QPointer<ExportSettingsPanel> p(&panel);
            // Waits for the next turn of the event loop, so the panel has finished showing before
            // act clicks or closes it. With the panel as context the timer is dropped if the panel
            // is destroyed first.
            QTimer::singleShot(0, &panel, [p, act] {
                if (p)
                    act(*p);
            });
        };
        // Returns when act has closed the panel: the chosen settings after accepting, nothing
        // after dismissing. An act that leaves the panel open would keep this waiting.
        return run(ExportSettingsPanel::loadCodecAndExport(&window, oddSizedProject()));
    }
};

} // namespace

TEST_F(RenderSettings, PanelShowsStoredDefaultsAndStoresTheChoice)
{
    // Stored before the panel opens, because it reads its defaults while loading.
    run(SettingsService::setQualityPreset(QStringLiteral("best")));
    run(SettingsService::setExportFps(30));
    const auto settings = exportWith([](ExportSettingsPanel& panel) {
        EXPECT_EQ(labelText(&panel, "summaryLine"), QStringLiteral("1080x720  •  Best quality  •  30 FPS"));
        panel.findChild<QPushButton*>(QStringLiteral("modeTab_Advanced"))->click();
        // The rates and quality chips are used after this wait, once the panel has really changed
        // over to advanced mode.
        ASSERT_TRUE(waitFor([&] { return panel.mode() == ExportSettingsPanel::Mode::advanced; }));
        EXPECT_EQ(labelText(&panel, "bitrateLine"), QStringLiteral("Video: 8000k  •  Audio: 192k  •  1080x720"));
        panel.findChild<QAbstractButton*>(QStringLiteral("fpsTile_60"))->click();
        panel.findChild<QPushButton*>(QStringLiteral("qualityChip_ok"))->click();
        // Both clicks have to take effect before the label is read; otherwise it could still show
        // the 8000k of the earlier choice.
        ASSERT_TRUE(waitFor([&] { return panel.fps() == 60 && panel.quality().id == QLatin1String("ok"); }));
        EXPECT_EQ(labelText(&panel, "bitrateLine"), QStringLiteral("Video: 2500k  •  Audio: 96k  •  1080x720"));
        panel.findChild<QPushButton*>(QStringLiteral("startExport"))->click();
    });
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->fps, 60);
    EXPECT_EQ(settings->quality.id, QStringLiteral("ok"));
    EXPECT_EQ(run(SettingsService::getExportFps()), 60); // a rate the grid offers is kept as the default
    EXPECT_EQ(run(SettingsService::getQualityPreset()), QStringLiteral("ok"));
}

TEST_F(RenderSettings, DismissingStoresNothingAndDefaultModeOverwritesUnknownValues)
{
    run(SettingsService::setQualityPreset(QStringLiteral("high")));
    // Neither "high" nor 27 is something the panel offers, so it shows "good" and 25 in their
    // place.
    run(SettingsService::setExportFps(27));
    const auto dismissed = exportWith([](ExportSettingsPanel& panel) {
        EXPECT_EQ(panel.quality().id, QStringLiteral("good"));
        EXPECT_EQ(panel.fps(), 25);
        panel.reject(); // a tap outside the card
    });
    EXPECT_FALSE(dismissed);
    // Showing a substitute must not write it back: the unknown id is still stored after
    // dismissing.
    EXPECT_EQ(run(SettingsService::getQualityPreset()), QStringLiteral("high"));

    // Accepting without touching a control stores what the panel shows, so the substitutes now
    // replace both unknown values.
    const auto started = exportWith([](ExportSettingsPanel& panel) { panel.accept(); });
    ASSERT_TRUE(started);
    EXPECT_EQ(run(SettingsService::getQualityPreset()), QStringLiteral("good"));
    EXPECT_EQ(run(SettingsService::getExportFps()), 25);
}

TEST_F(RenderSettings, PanelPictures)
{
    // Dismissed at the end, so the rate of 50 set for the picture isn't stored and no settings
    // come back.
    std::optional<ExportRenderSettings> unused = exportWith([](ExportSettingsPanel& panel) {
        shot(&panel, QStringLiteral("panel_default"));
        panel.setMode(ExportSettingsPanel::Mode::advanced);
        panel.setFps(50);
        shot(&panel, QStringLiteral("panel_advanced"));
        panel.reject();
    });
    EXPECT_FALSE(unused);
}

TEST_F(RenderSettings, PageShowsStoresAndResets)
{
    run(SettingsService::setQualityPreset(QStringLiteral("high")));
    run(SettingsService::setExportFps(60));
    Navigator nav;
    nav.resize(900, 760);
    auto* page = new ExportSettingsScreen;
    nav.push(page);
    nav.show();
    // The page reads its settings asynchronously, so before this point its buttons don't yet show
    // what is stored.
    ASSERT_TRUE(waitFor([&] { return !page->isLoading(); }));
    // An unknown id marks no quality segment and shows the hint of Good; 60 marks no rate.
    auto checked = [&](const char* prefix) {
        // Collects every checked button with the prefix, so two marked at once would show up as
        // well as none.
        QStringList on;
        for (auto* b : page->findChildren<QPushButton*>())
            if (b->objectName().startsWith(QLatin1String(prefix)) && b->isChecked())
                on << b->objectName();
        return on;
    };
    EXPECT_TRUE(checked("qualityChoice_").isEmpty());
    EXPECT_TRUE(checked("fpsChoice_").isEmpty());
    EXPECT_EQ(labelText(page, "qualityHint"), ExportSettingsScreen::qualityHint(QStringLiteral("good")));

    page->findChild<QPushButton*>(QStringLiteral("qualityChoice_best"))->click();
    page->findChild<QPushButton*>(QStringLiteral("fpsChoice_30"))->click();
    // The click stores the rate in the background, so the setting is read again until the new
    // value arrives.
    ASSERT_TRUE(waitFor([&] { return run(SettingsService::getExportFps()) == 30; }));
    EXPECT_EQ(run(SettingsService::getQualityPreset()), QStringLiteral("best"));
    EXPECT_EQ(labelText(page, "qualityHint"), QStringLiteral("Best: highest quality, largest files, slowest export."));
    shot(&nav, QStringLiteral("render_settings"));

    // Answers the confirmation in place of the user, so no dialog blocks the test. Declining must
    // leave the stored values alone and show no notice.
    ExportSettingsScreen::confirmResetOverride = [] { return false; };
    run(page->resetExportSettings());
    EXPECT_EQ(run(SettingsService::getQualityPreset()), QStringLiteral("best"));
    EXPECT_EQ(Notice::current(page), nullptr);

    ExportSettingsScreen::confirmResetOverride = [] { return true; };
    run(page->resetExportSettings());
    ExportSettingsScreen::confirmResetOverride = nullptr;
    // Both halves are checked after the reset: the values the page holds and, below, the button
    // that is marked for them.
    EXPECT_EQ(page->shownQuality(), QStringLiteral("good"));
    EXPECT_EQ(page->shownFps(), 25);
    EXPECT_EQ(checked("fpsChoice_"), QStringList{QStringLiteral("fpsChoice_25")});
    // Stops the test if there is no notice, since the next line reads its text through the
    // pointer.
    ASSERT_NE(Notice::current(page), nullptr);
    EXPECT_EQ(Notice::current(page)->text(), QStringLiteral("Settings reset to defaults"));
}
