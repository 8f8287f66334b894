// The teleprompter's hotkeys against the real plug-in and its X11 key grabs on a virtual
// X server: another client holding a combination first, a key sent through XTest while
// another window has the focus, the editor's focus letting go of every grab, and the
// switch off releasing them all. The test's own X connections stand for "another app".
// Picture: <build>/screenshots/teleprompter_hotkeys_failed.png.

#include "app/screens/teleprompter_pc_screen/teleprompter_pc_screen.h"
#include "app/services/live/live_hotkeys_on.h"
#include "app/services/teleprompter_pc_service.h"
#include "engine_qt/embedding.h"

#include "support/event_wait.h"
#include "support/isolated_home.h"
#include "support/run_task.h"

#include <frame_forge/frame_forge.h>
#include <gtest/gtest.h>
#include <platform/global_hotkeys.h>

#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScrollArea>

using testsupport::run;
using testsupport::waitUntil;

namespace {

constexpr uint32_t kXvfbF5 = 0xFFC2;
constexpr uint32_t kXvfbPageDown = 0xFF56;

bool xvfbKey(const QString& key)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), {QStringLiteral("key"), key});
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Whether this client can take the combination now (and lets it go again at once).
bool xvfbFree(platform::GlobalHotkeys& probe, uint32_t keysym, uint16_t modifiers)
{
    const bool taken = probe.grab({keysym}, modifiers, 99);
    probe.ungrabAll();
    return taken;
}

} // namespace

TEST(TeleprompterHotkeysXvfb, GrabsOfAnotherAppFocusAndTheSwitchOnTheRealKeyLayer)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server (run under xvfb-run)";
    testsupport::IsolatedHome home;
    engine_qt::Embedding embedding;
    TeleprompterPluginRegisterWithRegistrar(embedding.pluginRegistry()->registrarForPlugin("TeleprompterPlugin"));
    TeleprompterPcService::live() = TpLive();
    LiveHotkeysOn::set(false);
    run(TeleprompterPcService::setHotkeys({{QStringLiteral("start_stop"), QStringLiteral("PAGE DOWN")},
                                           {QStringLiteral("stop"), QStringLiteral("Ctrl+Alt+F5")}}));
    run(TeleprompterPcService::setRundown({{"a", "News", "one two three four five six"}}));

    platform::GlobalHotkeys otherApp;
    platform::GlobalHotkeys probe;
    ASSERT_TRUE(otherApp.open() && probe.open());
    ASSERT_TRUE(otherApp.grab({kXvfbF5}, platform::GlobalHotkeys::kControl | platform::GlobalHotkeys::kAlt, 1));

    auto screen = std::make_unique<TeleprompterPcScreen>(nullptr, TeleprompterPcScreen::defaultHooks());
    screen->resize(1000, 900);
    screen->show();
    ASSERT_TRUE(waitUntil([&] { return !screen->_loading; }));
    QStringList heard;
    const TeleprompterPcService::HotkeyHandler screens = TeleprompterPcService::hotkeyHandler();
    TeleprompterPcService::onHotkey([&heard, screens](const QString& action) {
        heard << action;
        if (screens)
            screens(action);
    });

    // Switched on: the combination the other app holds is reported, named and marked.
    LiveHotkeysOn::set(true);
    ASSERT_TRUE(waitUntil([&] { return screen->_failedHotkeys == QStringList{"stop"}; }, 10000));
    EXPECT_TRUE(screen->_lastMessage.contains(QStringLiteral("Stop (back to top)"))) << screen->_lastMessage.toStdString();
    QWidget* stopRow = screen->findChild<QWidget*>(QStringLiteral("tpHotkey_stop"));
    ASSERT_TRUE(stopRow);
    QLabel* mark = stopRow->findChild<QLabel*>(QStringLiteral("tpHotkeyFailed"));
    ASSERT_TRUE(mark);
    EXPECT_TRUE(mark->isVisibleTo(screen.get()));
    EXPECT_EQ(mark->toolTip(), "Used by another app");
    for (QWidget* up = stopRow->parentWidget(); up; up = up->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
            scroll->ensureWidgetVisible(stopRow, 0, 120);
            break;
        }
    EXPECT_TRUE(testsupport::saveShot(screen.get(), QStringLiteral("teleprompter_hotkeys_failed")));
    EXPECT_FALSE(xvfbFree(probe, kXvfbPageDown, 0)) << "Page Down is the teleprompter's now";

    // A key pressed while another window has the focus reaches the action.
    QWidget elsewhere;
    elsewhere.resize(300, 200);
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return elsewhere.isActiveWindow(); }, 5000));
    ASSERT_TRUE(xvfbKey(QStringLiteral("Next")));
    ASSERT_TRUE(waitUntil([&] { return heard.contains(QStringLiteral("start_stop")); }, 5000));

    // The editor's focus lets go of every grab; leaving it takes them again.
    screen->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return screen->isActiveWindow(); }, 5000));
    // The probe's own grab would make a grab the screen takes at that instant fail, so the
    // probe looks only once the screen's arming has answered (the other app's combination
    // is reported again whenever the screen holds its keys).
    screen->_script->setFocus();
    ASSERT_TRUE(waitUntil([&] { return screen->_failedHotkeys.isEmpty() && xvfbFree(probe, kXvfbPageDown, 0); }, 5000));
    screen->_script->clearFocus();
    ASSERT_TRUE(waitUntil([&] { return screen->_failedHotkeys == QStringList{"stop"}; }, 5000));
    EXPECT_FALSE(xvfbFree(probe, kXvfbPageDown, 0)) << "Page Down is the teleprompter's again";

    // The switch off releases them all.
    LiveHotkeysOn::set(false);
    ASSERT_TRUE(waitUntil([&] { return xvfbFree(probe, kXvfbPageDown, 0); }, 5000));
    // The other app's release reaches the server on its own connection: wait for it.
    otherApp.ungrabAll();
    EXPECT_TRUE(waitUntil([&] {
        return xvfbFree(probe, kXvfbF5, platform::GlobalHotkeys::kControl | platform::GlobalHotkeys::kAlt);
    }, 5000));
    screen.reset();
    TeleprompterPcService::shutDownOutside();
    LiveHotkeysOn::set(false);
}
