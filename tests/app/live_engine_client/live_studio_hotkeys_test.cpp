// The studio's own hotkeys on a studio opened with the fake engines: the desk actions
// and scene keys through the desk's key handler, what the master switch and a text field
// hold back, the stored configuration, and (on a virtual X server) the microphone key
// taken for the whole desktop.
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include "app/screens/live_studio/desk/live_studio_desk.h"
#include "app/screens/live_studio/live_stream_screen.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/screens/live_studio/output/studio_hotkeys.h"
#include "app/services/live/desktop_key_grab.h"
#include "app/services/live/live_hotkeys_on.h"
#include "app/services/live/live_project_service.h"
#include "app/services/live/live_stream_service.h"
#include "app/services/settings_service.h"
#include "app/widgets/desk/zq_overlay.h"
#include "app/widgets/live_dialog.h"
#include "app/widgets/live_dialog_button.h"
#include "app/widgets/navigator.h"
#include "engine_qt/embedding.h"
#include "on_fake_engines.h"
#include "platform/global_hotkeys.h"
#include "support/event_wait.h"
#include "support/fake_live_engine.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/virtual_poll_clock.h"

using testsupport::run;
using testsupport::waitUntil;

namespace {

// Three landscape scenes, "Scene 1" to "Scene 3", with the first one active (index 0). Only the
// third has a key of its own, so a scene key can be told from one that was never set.
QString hotkeyBook()
{
    SceneBook book;
    std::vector<LiveScene> list;
    for (int i = 0; i < 3; ++i)
        list.emplace_back(QStringLiteral("s%1").arg(i), QStringLiteral("Scene %1").arg(i + 1));
    list[2].hotkey = LiveHotkey(Qt::Key_3, false, true);   // Alt+3
    book.landscape = LiveScenes(list, 0);
    return book.encode();
}

// The same four keys each time, with the master switch as asked. The tests also use it as the
// expected value when they compare what was stored, so a key changed here changes both sides.
LiveHotkeysConfig deskKeys(bool on)
{
    LiveHotkeysConfig config;
    config.enabled = on;
    config.keys.emplace(LiveHotkeyAction::nextScene, LiveHotkey(Qt::Key_F8));
    config.keys.emplace(LiveHotkeyAction::prevScene, LiveHotkey(Qt::Key_F7));
    // The flags after the key are control, alt and shift, so this is Ctrl+Shift+M. comboFree() and
    // the xdotool call name the same combination and must change with it.
    config.keys.emplace(LiveHotkeyAction::micToggle, LiveHotkey(Qt::Key_M, true, false, true));
    config.keys.emplace(LiveHotkeyAction::cameraToggle, LiveHotkey(Qt::Key_F9));
    return config;
}

// Opens one studio per test on a stored project and a stored key configuration. The microphone
// hook only counts, so a test reads micToggles to see how often the key got through.
class StudioKeys : public enginefixtures::OnFakeEngines {
protected:
    void SetUp() override
    {
        LiveStreamService::forgetLayers();
        fake.clear();
        fake.script("startPreview", {testsupport::FakeLiveChannel::Answer::of(7)});
        // The switch is shared by the whole process. Left on by an earlier test, it would let the
        // wait in open() pass before the stored configuration had been taken up.
        LiveHotkeysOn::set(false);
        // The one-time microphone tip was seen: these cases count the dialogs over the studio.
        testsupport::run(SettingsService::setLiveMicTipSeen());
    }
    void TearDown() override
    {
        // The studio goes first: while it is open it stores each change of the shared switch, so
        // resetting the switch earlier would write to the settings once more.
        screen.reset();
        LiveHotkeysOn::set(false);
    }

    // Stores the configuration and the project before the screen is made, since the screen reads
    // both while it opens. Returns nothing because ASSERT_TRUE can only be used in a void
    // function.
    void open(const LiveHotkeysConfig& stored)
    {
        run(SettingsService::setLiveHotkeys(stored.encode()));
        project = run(LiveProjectService::create(QStringLiteral("Evening show"), hotkeyBook()));
        StudioHooks hooks;
        hooks.toggleMainMic = [this] { ++micToggles; };
        screen = std::make_unique<LiveStreamScreen>(project.id, nullptr, std::move(hooks));
        // Opening goes on in the background; the desk is asked for only once opened() is true, and
        // keys need a desk that was built at least once.
        ASSERT_TRUE(waitUntil([&] { return screen->opened() && screen->desk()->builds() > 0; }));
        ASSERT_TRUE(waitUntil([&] { return LiveHotkeysOn::value() == stored.enabled; }));
        screen->resize(1280, 800);
        screen->show();
        // Qt reports a focus widget only within the active window, and the typing rows depend on
        // that.
        QApplication::setActiveWindow(screen.get());
        ASSERT_TRUE(waitUntil([&] { return screen->desk()->isVisible(); }));
    }
    // Valid only while the fixture holds the screen; a test that releases it to a navigator has to
    // look the hotkeys up from its own pointer.
    StudioHotkeys& keys() { return *StudioHotkeys::of(screen.get()); }
    int active() const { return screen->state().scenes().active; }
    // The stored configuration, once the write of the newest one landed.
    LiveHotkeysConfig stored()
    {
        // Writes land later than the change that caused them, so callers poll this. With nothing
        // stored it decodes an empty string.
        return LiveHotkeysConfig::decode(run(SettingsService::getLiveHotkeys()).value_or(QString()));
    }

    LiveProject project;
    std::unique_ptr<LiveStreamScreen> screen;
    int micToggles = 0;
};

} // namespace

TEST_F(StudioKeys, ActionAndSceneKeysRunOnlyWhileOnAndNotWhileTyping)
{
    open(deskKeys(true));
    LiveStudioDesk& desk = *screen->desk();
    // A child of the desk, because Qt passes a key that the field ignores on to its parent. The
    // desk's handler therefore still sees the key and has to hold it back itself.
    auto* field = new QLineEdit(&desk);
    field->hide();
    // One key press and the state after it. micAfter is the total since the test began, not the
    // change in this row: it stays 1 in the rows after the one microphone press that counts.
    struct Row {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool repeat = false;
        bool typing = false;
        bool on = true;
        int activeAfter = 0;
        int micAfter = 0;
    };
    // The rows run in order, each from where the one before left the program scene.
    const Row rows[] = {
        {"next", Qt::Key_F8, Qt::NoModifier, false, false, true, 1, 0},
        {"next again", Qt::Key_F8, Qt::NoModifier, false, false, true, 2, 0},
        {"next wraps to the first", Qt::Key_F8, Qt::NoModifier, false, false, true, 0, 0},
        {"previous wraps to the last", Qt::Key_F7, Qt::NoModifier, false, false, true, 2, 0},
        {"a held key repeats nothing", Qt::Key_F7, Qt::NoModifier, true, false, true, 2, 0},
        {"the microphone key", Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier, false, false, true, 2, 1},
        {"the microphone key while typing", Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier, false, true, true, 2, 1},
        {"next while typing", Qt::Key_F8, Qt::NoModifier, false, true, true, 2, 1},
        {"next with the master off", Qt::Key_F8, Qt::NoModifier, false, false, false, 2, 1},
        {"the first scene's own key is none", Qt::Key_1, Qt::AltModifier, false, false, true, 2, 1},
        {"previous", Qt::Key_F7, Qt::NoModifier, false, false, true, 1, 1},
        {"the third scene's key", Qt::Key_3, Qt::AltModifier, false, false, true, 2, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Set anew for each row, so the row with the master off doesn't silence those after it.
        LiveHotkeysOn::set(row.on);
        if (row.typing) {
            field->show();
            field->setFocus();
            ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == field; }));
        }
        QWidget* target = row.typing ? static_cast<QWidget*>(field) : static_cast<QWidget*>(&desk);
        // The switch settles between rows; a scene switch held for a moment would hide the next.
        clock.advance(LiveStreamScreen::kSwitchHoldMs + 1);
        if (row.repeat) {
            // The last argument marks the event as an auto-repeat, which QTest::keyClick can't
            // produce, so the event is built and sent by hand.
            QKeyEvent repeat(QEvent::KeyPress, row.key, row.mods, QString(), true);
            QApplication::sendEvent(target, &repeat);
        } else {
            QTest::keyClick(target, row.key, row.mods);
        }
        EXPECT_TRUE(waitUntil([&] { return active() == row.activeAfter; })) << active();
        EXPECT_EQ(micToggles, row.micAfter);
        // A field that kept the focus would hold back the keys of the next row as well.
        field->clearFocus();
        field->hide();
    }
}

TEST_F(StudioKeys, TheCameraKeySaysWhichWayItWentAndTheSwitchIsStored)
{
    open(deskKeys(true));
    // The expected states and toasts are worked out from the starting state, so the test holds
    // whether the camera starts on or off.
    const bool before = screen->state().cameraOn;
    QTest::keyClick(screen->desk(), Qt::Key_F9);
    EXPECT_EQ(screen->state().cameraOn, !before);
    EXPECT_EQ(screen->lastToast(), before ? QStringLiteral("Camera off") : QStringLiteral("Camera on"));
    QTest::keyClick(screen->desk(), Qt::Key_F9);
    EXPECT_EQ(screen->lastToast(), before ? QStringLiteral("Camera on") : QStringLiteral("Camera off"));

    // Turning the shared switch off while the studio is open stores it with the keys.
    LiveHotkeysOn::set(false);
    EXPECT_TRUE(waitUntil([&] { return !stored().enabled; }));
    EXPECT_EQ(stored().keys, deskKeys(true).keys);
    // A new configuration from the hotkeys page is stored whole.
    LiveHotkeysConfig changed = deskKeys(true);
    changed.keys.erase(LiveHotkeyAction::cameraToggle);
    // The switch is off at this point and the new configuration says on, so this call has to turn
    // the shared switch on at once, before the write lands.
    keys().setConfig(changed);
    EXPECT_TRUE(LiveHotkeysOn::value());
    EXPECT_TRUE(waitUntil([&] { return stored() == changed; }));
}

TEST_F(StudioKeys, StoredOffOpensOffAndWithoutADisplayNothingIsGrabbed)
{
    const QByteArray display = qgetenv("DISPLAY");
    // Removed before the studio opens, so that it finds no X display to take the key on. The old
    // value is put back at the end for the tests that need one.
    qunsetenv("DISPLAY");
    open(deskKeys(false));
    EXPECT_FALSE(LiveHotkeysOn::value());
    QTest::keyClick(screen->desk(), Qt::Key_F8);
    EXPECT_EQ(active(), 0);
    LiveHotkeysOn::set(true);
    EXPECT_FALSE(keys().desktopKeyTaken());
    QTest::keyClick(screen->desk(), Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(micToggles, 1) << "the key still works inside the window";
    if (!display.isEmpty())
        qputenv("DISPLAY", display);
}

// Whether another X client could take the microphone combination now.
bool comboFree()
{
    platform::GlobalHotkeys other;
    if (!other.open())
        return false;
    return other.grab(DesktopKeyGrab::keysymsFor(Qt::Key_M),
                      platform::GlobalHotkeys::kControl | platform::GlobalHotkeys::kShift, 9);
}

// Needs a real X server (run under Xvfb): the key reaches us from another client.
TEST_F(StudioKeys, OnX_TheMicrophoneKeyWorksFromAnywhereWhileTheSwitchIsOn)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "no X display";
    open(deskKeys(true));
    ASSERT_TRUE(waitUntil([&] { return keys().desktopKeyTaken(); }));
    EXPECT_FALSE(comboFree()) << "held for the whole desktop";
    // Runs xdotool as a separate process and waits for it to end, so the key comes through the X
    // server and not through Qt's own event queue. Zero means it ran and succeeded.
    auto press = [] {
        return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+shift+m")});
    };
    // Each press is one toggle: a second delivery would show by the second press.
    for (int n = 1; n <= 2; ++n) {
        ASSERT_EQ(press(), 0);
        EXPECT_TRUE(waitUntil([&] { return micToggles >= n; }));
        EXPECT_EQ(micToggles, n);
    }

    LiveHotkeysOn::set(false);
    // Checked without a wait: the key must be given back within the call that turns the switch
    // off.
    EXPECT_FALSE(keys().desktopKeyTaken());
    EXPECT_TRUE(comboFree()) << "given back when the switch went off";

    LiveHotkeysOn::set(true);
    ASSERT_TRUE(waitUntil([&] { return keys().desktopKeyTaken(); }));
    // The switch is still on here, so only the end of the studio can release the key.
    screen.reset();
    EXPECT_TRUE(comboFree()) << "given back when the studio closed";
}

namespace {

// The question shown over this window, or null when there is no overlay or its card is another
// kind of widget. Tests poll it both for the question to appear and for it to go.
LiveDialog* shownQuestion(QWidget* window)
{
    ZqOverlay* overlay = ZqOverlay::topOf(window);
    return overlay ? qobject_cast<LiveDialog*>(overlay->card()) : nullptr;
}

// Finds a button by its exact label, and returns null when the dialog has none with that text.
LiveDialogButton* questionButton(LiveDialog* d, const QString& text)
{
    for (QWidget* w : d->actions())
        if (auto* b = qobject_cast<LiveDialogButton*>(w); b && b->text() == text)
            return b;
    return nullptr;
}

} // namespace

TEST_F(StudioKeys, BackAsksFirstStayKeepsTheStudioAndLeaveWhileLiveStopsTheOutput)
{
    run(SettingsService::setLiveHotkeys(QString()));
    project = run(LiveProjectService::create(QStringLiteral("Evening show"), hotkeyBook()));
    Navigator nav;
    nav.resize(1280, 800);
    // A page below the studio, so that going back has somewhere to go; a depth of 1 later means
    // the studio has left.
    nav.push(new QWidget);
    // Made without open(), because the navigator holds this studio; the fixture's own screen stays
    // empty.
    auto* studio = new LiveStreamScreen(project.id, nullptr);
    nav.push(studio);
    nav.show();
    ASSERT_TRUE(waitUntil([&] { return studio->opened() && studio->desk()->builds() > 0; }));
    int innerHeld = 0;
    // The first function lets the leave through, and the second counts how often a leave was held.
    // The studio's question is thus what stops the pop, and this guard is told of it.
    Navigator::addLeaveGuard(studio, {[] { return true; }, [&] { ++innerHeld; }});

    // Back: the question, and the studio stays until it is answered.
    EXPECT_FALSE(nav.pop());
    LiveDialog* question = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (question = shownQuestion(studio->window())) != nullptr; }));
    EXPECT_EQ(question->titleText(), QStringLiteral("Leave the studio?"));
    EXPECT_EQ(innerHeld, 1) << "a guard inside the page hears the leave was held";
    // Taken while the question is open, so that a call made by answering "Stay" would show as a
    // difference.
    const std::size_t callsBefore = fake.calls.size();
    QTest::mouseClick(questionButton(question, QStringLiteral("Stay")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shownQuestion(studio->window()) == nullptr; }));
    EXPECT_EQ(nav.currentPage(), studio);
    EXPECT_EQ(fake.calls.size(), callsBefore) << "the engines are left as they were";

    // The Controls' Exit asks the same; on air, leaving stops the output.
    studio->state().onAir = true;
    // (Asked again until the answered question has finished; a leave while one is open asks nothing new.)
    ASSERT_TRUE(waitUntil([&] {
        studio->desk()->exitStudio();
        return (question = shownQuestion(studio->window())) != nullptr;
    }));
    EXPECT_TRUE(qobject_cast<QLabel*>(question->bodyView())->text().contains(QStringLiteral("stops the stream")));
    testsupport::saveShot(&nav, QStringLiteral("live_studio_exit_question"));
    QTest::mouseClick(questionButton(question, QStringLiteral("Leave")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return nav.depth() == 1; }));
    EXPECT_TRUE(waitUntil([&] { return fake.count("stopLiveAsync") >= 1; }));
}

TEST_F(StudioKeys, TheHotkeysPageEditsInPlaceAndItsChangesAreStoredWithTheBook)
{
    open(deskKeys(false));
    Navigator nav;
    nav.push(new QWidget);
    // Released before the push, so that the fixture and the navigator don't both delete the
    // studio. From here the fixture's screen is null.
    LiveStreamScreen* studio = screen.release();
    nav.push(studio);
    screen.reset();
    QWidget* page = nullptr;
    // Stands in for the real page: it edits the configuration and the scenes it is handed in
    // place, then reports the change before it returns. The switch is therefore already on when
    // openPage() hands back control.
    StudioHotkeys::setPageFactory([&](LiveHotkeysConfig& config, std::vector<LiveScene*> scenes, std::function<void()> changed) {
        config.enabled = true;
        config.keys.erase(LiveHotkeyAction::prevScene);
        scenes.at(0)->hotkey = LiveHotkey(Qt::Key_1, false, true);
        changed();
        return page = new QWidget;
    });
    StudioHotkeys* keys = StudioHotkeys::of(studio);
    // Shows the page at once, but the task finishes only after the page is closed, so it is kept
    // and run to its end after the pop.
    auto opening = keys->openPage();
    EXPECT_EQ(nav.currentPage(), page);
    EXPECT_TRUE(LiveHotkeysOn::value());
    LiveHotkeysConfig expected = deskKeys(true);
    expected.keys.erase(LiveHotkeyAction::prevScene);
    EXPECT_TRUE(waitUntil([&] { return stored() == expected; }));
    EXPECT_TRUE(waitUntil([&] {
        const std::optional<LiveProject> p = run(LiveProjectService::load(project.id));
        return p && SceneBook::decode(p->scenes).book.landscape.scenes[0].hotkey == LiveHotkey(Qt::Key_1, false, true);
    }));
    // Counted while the page is still open, so only a build after its closing can raise it.
    const int builds = studio->desk()->builds();
    nav.pop();
    run(std::move(opening));
    EXPECT_TRUE(waitUntil([&] { return studio->desk()->builds() > builds; })) << "built again when the page closed";
    // The factory is shared by all studios and captures this test's locals by reference, so it
    // must be cleared before they go.
    StudioHotkeys::setPageFactory({});
    // Switching the shared switch off (as the output panel's "Hotkeys on" does) is stored.
    LiveHotkeysOn::set(false);
    EXPECT_TRUE(waitUntil([&] { return !stored().enabled; }));
}
