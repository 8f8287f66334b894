// The teleprompter's hotkeys and headless control against the fake plug-in: combo texts,
// the stored table, arming with the master switch and the editor's focus, the screen's
// action table, and the actions that reach the output after the screen has closed.

#include "app/screens/teleprompter_pc_screen/teleprompter_pc_screen.h"
#include "app/screens/teleprompter_pc_screen/tp_hotkey_capture_dialog.h"
#include "app/services/live/live_hotkeys_on.h"
#include "app/services/teleprompter_pc_service.h"
#include "app/services/teleprompter_remote_server.h"

#include "support/event_wait.h"
#include "support/fake_teleprompter.h"
#include "support/isolated_home.h"
#include "support/run_task.h"

#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;
using testsupport::run;
using testsupport::waitUntil;

namespace {

// The actions of the latest "armHotkeys" call, in order.
QStringList thArmed(const testsupport::FakeTeleprompter& fake)
{
    // Returns a marker when there is no call to read. An empty list therefore means that a call
    // was made and released all keys, and a test for isEmpty() fails if nothing was ever sent.
    QStringList out;
    const EncodableValue args = fake.last("armHotkeys");
    const auto* map = args.getIf<EncodableMap>();
    if (!map)
        return {QStringLiteral("<never>")};
    const auto* keys = map->at(EncodableValue("keys")).getIf<EncodableList>();
    // Only the action names are kept, so callers compare which actions were armed and in what
    // order, not their key combos.
    for (const EncodableValue& k : *keys)
        out << QString::fromStdString(*k.getIf<EncodableMap>()->at(EncodableValue("action")).getIf<std::string>());
    return out;
}

QStringList thOverlays(const testsupport::FakeTeleprompter& fake)
{
    // Texts are gathered in call order and an empty one is kept as an entry, so a test can see the
    // overlay being emptied as well.
    QStringList out;
    for (const auto& call : fake.calls)
        if (call.method == "setOverlay")
            out << QString::fromStdString(*call.args.getIf<EncodableMap>()->at(EncodableValue("text")).getIf<std::string>());
    return out;
}

// The service's live state, its headless wait and the hotkey switch are static and outlast a test,
// so SetUp and TearDown both put them back. load() gives a screen with its output closed, opened()
// one with the output open and its timers stopped. The countdown's seconds are driven by the test
// through a timer, not by real time.
class TeleprompterHotkeysTest : public testing::Test {
protected:
    void SetUp() override
    {
        TeleprompterPcService::live() = TpLive();
        LiveHotkeysOn::set(false);
        // The replies must be in place before a screen sends a script or opens the output.
        fake.replies["setScript"] = EncodableValue(true);
        EncodableMap opened;
        opened[EncodableValue("ok")] = EncodableValue(true);
        opened[EncodableValue("width")] = EncodableValue(int32_t(1920));
        opened[EncodableValue("height")] = EncodableValue(int32_t(1080));
        fake.replies["openOutput"] = EncodableValue(opened);
        second.setSingleShot(true);
        // Stands in for the countdown's real wait: it notes the length asked for, then sleeps
        // until the test fires the timer. Nothing moves on unless a test calls second.start().
        TeleprompterPcService::headlessWait() = [this](int ms) -> QCoro::Task<void> {
            waits.push_back(ms);
            co_await qCoro(&second, &QTimer::timeout);
        };
    }
    void TearDown() override
    {
        // The screen goes first, because destroying it with the output open hands control to the
        // headless side. Shutting that side down earlier would leave it to be set up again.
        screen.reset();
        TeleprompterPcService::shutDownOutside();
        // Puts a timed wait back. The one from SetUp captures this fixture and must not be called
        // after it is gone.
        TeleprompterPcService::headlessWait() = [](int ms) -> QCoro::Task<void> {
            QTimer t;
            t.setSingleShot(true);
            t.start(ms);
            co_await qCoro(&t, &QTimer::timeout);
        };
        LiveHotkeysOn::set(false);
        TeleprompterPcService::live() = TpLive();
    }
    TeleprompterPcScreen& load()
    {
        // Stored before the screen is built, so that the screen finds the rundown as it loads.
        run(TeleprompterPcService::setRundown({{"a", "News", "one two three four five six"}}));
        screen = std::make_unique<TeleprompterPcScreen>(nullptr, TeleprompterPcScreen::defaultHooks());
        screen->resize(1000, 900);
        // Loading is over only when the flag has dropped and the plug-in has been asked for its
        // status at least once.
        EXPECT_TRUE(waitUntil([&] { return !screen->_loading && fake.count("status") > 0; }));
        settle();
        return *screen;
    }
    TeleprompterPcScreen& opened()
    {
        TeleprompterPcScreen& s = load();
        run(s._openOn(QString()));
        // With both timers stopped, no poll or tick can add calls to the fake or change the
        // screen's values between a test's steps.
        s._pollTimer.stop();
        s._tickTimer.stop();
        fake.status(true, false, 0);
        return s;
    }
    // Runs one status request to its end, which gives work already under way the chance to finish.
    // It adds one "status" call itself, and tests that count those must allow for it.
    void settle() { run(TeleprompterPcService::status()); }

    testsupport::IsolatedHome home;
    engine_qt::Embedding embedding;
    testsupport::FakeTeleprompter fake{embedding};
    std::unique_ptr<TeleprompterPcScreen> screen;
    QTimer second;
    // One entry for each wait the headless countdown has begun; its size tells a test how far the
    // countdown has got.
    std::vector<int> waits;
};

} // namespace

TEST(TeleprompterHotkeyText, ParseComboAndComboKey)
{
    struct Case {
        QString text;
        // No value means the text is refused as a combo.
        std::optional<QVariantMap> parsed;
    };
    auto m = [](bool ctrl, bool alt, bool shift, const char* key) {
        return std::optional<QVariantMap>(QVariantMap{{"ctrl", ctrl}, {"alt", alt}, {"shift", shift}, {"key", key}});
    };
    // A plus sign at the end is the key only when a separator stands before it or it is alone:
    // "Ctrl++" is Ctrl with PLUS, while "Ctrl+" has no key and is refused. Modifier names are
    // matched by case, so "ctrl+A" comes out as a plain A. The "=" key counts as PLUS.
    const Case cases[] = {
        {"Ctrl++", m(true, false, false, "PLUS")},   {"+", m(false, false, false, "PLUS")},
        {"Alt+ ", m(false, true, false, "SPACE")},   {"Shift+a", m(false, false, true, "A")},
        {"ctrl+A", m(false, false, false, "A")},     {"", std::nullopt},
        {"Ctrl+", std::nullopt},                     {"Ctrl+Alt+F5", m(true, true, false, "F5")},
        {"PAGE DOWN", m(false, false, false, "PAGE DOWN")}, {"Ctrl+=", m(true, false, false, "PLUS")},
        {"Ctrl+-", m(true, false, false, "MINUS")},  {"Alt+,", m(false, true, false, "COMMA")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TeleprompterPcService::parseCombo(c.text), c.parsed) << c.text.toStdString();

    // The key used to tell whether two texts mean the same combo: spaces are dropped, letters
    // raised and modifiers put in a fixed order, so "Shift+Ctrl+X" becomes "CTRL+SHIFT+X". A text
    // that cannot be parsed gives an empty string.
    EXPECT_EQ(TeleprompterPcScreen::comboKey("Ctrl + Alt + F5"), QStringLiteral("CTRL+ALT+F5"));
    EXPECT_EQ(TeleprompterPcScreen::comboKey("Ctrl+Alt+f5"), QStringLiteral("CTRL+ALT+F5"));
    EXPECT_EQ(TeleprompterPcScreen::comboKey("Shift+Ctrl+X"), QStringLiteral("CTRL+SHIFT+X"));
    EXPECT_EQ(TeleprompterPcScreen::comboKey("Ctrl+"), QString());
}

TEST_F(TeleprompterHotkeysTest, StoredTableKeepsOnlyKnownActionsAndArmsInTableOrder)
{
    run(TeleprompterPcService::setHotkeysText(
        R"({"next_script":"Ctrl+N","dance":"F9","start_stop":"PAGE DOWN","stop":"Ctrl+"})"));
    const TeleprompterPcService::Hotkeys table = run(TeleprompterPcService::getHotkeys());
    // The unknown "dance" is dropped on reading, but "stop" stays although "Ctrl+" is no usable
    // combo; combos are judged only when the table is armed.
    EXPECT_EQ(table.keys(), (QStringList{"next_script", "start_stop", "stop"}));
    // Empty text, broken JSON and JSON that is not an object all give an empty table instead of an
    // error.
    for (const char* bad : {"", "not json", "[1,2]"}) {
        run(TeleprompterPcService::setHotkeysText(QString::fromLatin1(bad)));
        EXPECT_TRUE(run(TeleprompterPcService::getHotkeys()).isEmpty()) << bad;
    }
    // The plug-in answers with the actions it could not register, and armHotkeys passes that list
    // on.
    fake.replies["armHotkeys"] = EncodableValue(EncodableList{EncodableValue("next_script")});
    EXPECT_EQ(run(TeleprompterPcService::armHotkeys(table)), QStringList{"next_script"});
    // start_stop comes before next_script although the names sort the other way: keys are sent in
    // the order of the service's own action table.
    EXPECT_EQ(thArmed(fake), (QStringList{"start_stop", "next_script"})) << "the unparsable combo is left out";
    fake.replies["armHotkeys"] = EncodableValue(true);
    EXPECT_TRUE(run(TeleprompterPcService::armHotkeys(table)).isEmpty()) << "a reply that is not a list";
}

TEST_F(TeleprompterHotkeysTest, ArmedOnlyWithTheSwitchOnAndTheEditorUnfocused)
{
    run(TeleprompterPcService::setHotkeys({{"start_stop", "Ctrl+Alt+F5"}, {"stop", "F6"}}));
    TeleprompterPcScreen& s = load();
    // thArmed() would hold its marker if nothing had been sent, so an empty list proves that the
    // screen did send a release.
    EXPECT_TRUE(thArmed(fake).isEmpty()) << "switch off: all released";

    // Set before the switch is turned on, because turning it on arms the keys and reads this
    // reply.
    fake.replies["armHotkeys"] = EncodableValue(EncodableList{EncodableValue("start_stop")});
    LiveHotkeysOn::set(true);
    ASSERT_TRUE(waitUntil([&] { return !s._failedHotkeys.isEmpty(); }));
    EXPECT_EQ(thArmed(fake), (QStringList{"start_stop", "stop"}));
    EXPECT_EQ(s._lastMessage, QStringLiteral("Already used by another app: Start / Pause. Please pick another key."));

    // From here on arming reports no failures, so the list of failed keys must empty itself at the
    // next call.
    fake.replies["armHotkeys"] = EncodableValue(EncodableList{});
    QFocusEvent in(QEvent::FocusIn);
    // The focus events are sent straight to the editor, as the screen is never shown and could not
    // take real focus. While the editor has focus the keys are released, so that typing a script
    // does not set off an action.
    QCoreApplication::sendEvent(s._script, &in);
    ASSERT_TRUE(waitUntil([&] { return thArmed(fake).isEmpty() && s._failedHotkeys.isEmpty(); }));
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(s._script, &out);
    // Leaving the editor arms both keys again, since the switch is still on.
    EXPECT_TRUE(waitUntil([&] { return thArmed(fake).size() == 2; }));
    LiveHotkeysOn::set(false);
    EXPECT_TRUE(waitUntil([&] { return thArmed(fake).isEmpty(); }));
}

TEST_F(TeleprompterHotkeysTest, TheScreensActionTable)
{
    TeleprompterPcScreen& s = opened();
    fake.calls.clear();
    // The first action travels the whole way from the plug-in and needs a wait; the next ones call
    // the handler directly.
    fake.sendHotkey(EncodableValue(EncodableMap{{EncodableValue("action"), EncodableValue("speed_up")}}));
    ASSERT_TRUE(waitUntil([&] { return s._wpm == 130; }));
    s._onHotkey(QStringLiteral("font_up"));
    s._onHotkey(QStringLiteral("space_up"));
    s._onHotkey(QStringLiteral("width_down"));
    EXPECT_EQ(s._fontSize, 68);
    EXPECT_DOUBLE_EQ(s._lineHeight, 1.6);
    EXPECT_DOUBLE_EQ(s._textWidth, 0.75);
    // Values just under their limits: 198 + 4 would be 202 and stops at 200, 2.96 + 0.1 would be
    // 3.06 and stops at 3.0. The third argument, 0, leaves the width as it is.
    s._fontSize = 198;
    s._lineHeight = 2.96;
    s._changeLook(4, 0.1, 0);
    EXPECT_EQ(s._fontSize, 200);
    EXPECT_DOUBLE_EQ(s._lineHeight, 3.0);
    // The present value is read first, so the test shows a toggle without relying on the default.
    const bool cue = s._cueLine;
    s._onHotkey(QStringLiteral("cue"));
    EXPECT_EQ(s._cueLine, !cue);
    s._onHotkey(QStringLiteral("mirror_h"));
    EXPECT_TRUE(s._mirrorH);
    s._onHotkey(QStringLiteral("line_fwd"));
    settle();
    EXPECT_EQ(fake.count("seekBy"), 1);

    // start_stop while the countdown shows a number does nothing.
    s._countdownLeft = 2;
    // A start_stop that was acted on would ask for the status, so a count that rises by settle's
    // own request alone shows it was ignored.
    const int asked = fake.count("status");
    s._onHotkey(QStringLiteral("start_stop"));
    settle();
    EXPECT_EQ(fake.count("status"), asked + 1) << "only settle's";
    s._countdownLeft = 0;
    s._onHotkey(QStringLiteral("close"));
    EXPECT_TRUE(waitUntil([&] { return !s._open; }));
    s._onHotkey(QStringLiteral("speed_up"));
    EXPECT_EQ(s._wpm, 130) << "ignored with the output closed";
}

TEST_F(TeleprompterHotkeysTest, HeadlessAfterTheScreenCloses)
{
    opened();
    LiveHotkeysOn::set(true);
    settle();
    // The screen is destroyed while its output is open, and from here on the service alone answers
    // the hotkeys.
    screen.reset();
    TpLive& live = TeleprompterPcService::live();
    ASSERT_TRUE(live.open);
    EXPECT_FALSE(live.pageOpen);

    // start_stop with countdown 3 in dots, a second apart, then play.
    live.countdown = 3;
    live.countdownStyle = QStringLiteral("dots");
    fake.calls.clear();
    fake.sendHotkey(EncodableValue(EncodableMap{{EncodableValue("action"), EncodableValue("start_stop")}}));
    // The timer may be fired only once the countdown is waiting on it. A timeout that came earlier
    // would be lost and the countdown would hang.
    ASSERT_TRUE(waitUntil([&] { return waits.size() == 1; }));
    // A second start during the countdown returns no message, yet it must not begin another
    // countdown; the list of overlays below shows that.
    EXPECT_TRUE(TeleprompterPcService::dispatch(QStringLiteral("start_stop"), std::nullopt) == std::nullopt);
    // Ends one pretended second at the next turn of the event loop.
    second.start(0);
    ASSERT_TRUE(waitUntil([&] { return waits.size() == 2; }));
    second.start(0);
    ASSERT_TRUE(waitUntil([&] { return waits.size() == 3; }));
    second.start(0);
    ASSERT_TRUE(waitUntil([&] { return fake.count("play") == 1; }));
    // One dot fewer each second, then an empty text before play. A second countdown would have
    // added a further row of three dots.
    EXPECT_EQ(thOverlays(fake), (QStringList{"● ● ●", "● ●", "●", ""})) << "the second start was ignored";

    // Stop during a countdown plays nothing.
    fake.calls.clear();
    // Detached, because the countdown cannot end before the test fires the timer; running it to
    // its end here would block.
    TeleprompterPcScreen::_detach(TeleprompterPcService::headless(QStringLiteral("start_stop")));
    ASSERT_TRUE(waitUntil([] { return TeleprompterPcService::headlessCountdownRunning(); }));
    run(TeleprompterPcService::headless(QStringLiteral("stop")));
    // Wakes the countdown that was stopped in mid-second, so that it can notice the stop and end
    // without playing.
    second.start(0);
    ASSERT_TRUE(waitUntil([] { return !TeleprompterPcService::headlessCountdownRunning(); }));
    // Gives a play sent by mistake time to arrive before the count is read.
    settle();
    EXPECT_EQ(fake.count("play"), 0);

    // Countdown 0 plays at once; speed limits.
    live.countdown = 0;
    run(TeleprompterPcService::headless(QStringLiteral("start_stop")));
    EXPECT_EQ(fake.count("play"), 1);
    // Close to the limits again: from 258 one step up stops at 260, and from 1 a step down stays
    // at 1.
    live.wpm = 258;
    run(TeleprompterPcService::headless(QStringLiteral("speed_up")));
    EXPECT_EQ(live.wpm, 260);
    live.wpm = 1;
    run(TeleprompterPcService::headless(QStringLiteral("speed_down")));
    EXPECT_EQ(live.wpm, 1);

    // The switch is followed: off releases all.
    LiveHotkeysOn::set(false);
    EXPECT_TRUE(waitUntil([&] { return thArmed(fake).isEmpty(); }));

    // Close, with the output's close failing: everything outside still ends.
    TeleprompterRemoteServer::instance().start();
    // With every call to the plug-in failing, the close must still stop the remote server, drop
    // the hotkey handler and mark the output closed.
    fake.failAll = true;
    run(TeleprompterPcService::headless(QStringLiteral("close")));
    fake.failAll = false;
    EXPECT_EQ(TeleprompterPcService::dispatch(QStringLiteral("stop"), std::nullopt),
              QStringLiteral("The teleprompter is closed."));
    EXPECT_FALSE(TeleprompterRemoteServer::instance().running());
    EXPECT_FALSE(TeleprompterPcService::hotkeyHandler());
}

TEST_F(TeleprompterHotkeysTest, ReopeningTheScreenTakesTheActionsBack)
{
    opened();
    screen.reset();
    TeleprompterPcService::live().countdown = 0;
    fake.status(true, false, 0);
    // _openOn is not called for this screen; it must find the running output by itself and take it
    // over from the headless side.
    TeleprompterPcScreen& s = load();
    ASSERT_TRUE(waitUntil([&] { return s._open; }));
    s._pollTimer.stop();
    const double before = s._wpm;
    fake.sendHotkey(EncodableValue(EncodableMap{{EncodableValue("action"), EncodableValue("speed_up")}}));
    // Any change will do here, because the aim is to see who handles the key, not the size of the
    // step.
    ASSERT_TRUE(waitUntil([&] { return s._wpm != before; })) << "the screen, not headless, hears it";
    LiveHotkeysOn::set(true);
    settle();
    // Counted with the switch already on, so that the difference covers just the one change to
    // off.
    const int arms = fake.count("armHotkeys");
    LiveHotkeysOn::set(false);
    settle();
    settle();
    // Turning the switch off sends one release from the screen. If the headless side still
    // listened, it would send a second; the two settles give that one time to show.
    EXPECT_EQ(fake.count("armHotkeys"), arms + 1) << "headless no longer follows the switch";
}

TEST(TeleprompterHotkeyCapture, ModifiersAloneChangeNothingAndALaterKeyReplaces)
{
    TpHotkeyCaptureDialog dialog(QStringLiteral("Start / Pause"));
    // Events go straight to the dialog, so it need not be shown. The text is passed along because
    // a real key press carries it too.
    auto press = [&](int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
        QKeyEvent event(QEvent::KeyPress, key, mods, text);
        QCoreApplication::sendEvent(&dialog, &event);
    };
    // The last button is the one that accepts the combo; it stays disabled until there is a combo
    // to accept.
    auto* use = dialog.findChildren<QPushButton*>().last();
    for (int modifier : {Qt::Key_Control, Qt::Key_Alt, Qt::Key_Shift, Qt::Key_Meta, Qt::Key_Super_L})
        press(modifier);
    EXPECT_EQ(dialog.combo(), QString());
    EXPECT_FALSE(use->isEnabled());
    // The cases run one after another on the same dialog, so each also shows that a new key
    // replaces the one before. Meta and the keypad flag leave no trace in the combo:
    // Ctrl+Alt+Meta+F5 becomes "Ctrl+Alt+F5".
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        QString text;
        QString combo;
    } cases[] = {
        {Qt::Key_Equal, Qt::ControlModifier, "=", "Ctrl+Plus"},
        {Qt::Key_Plus, Qt::KeypadModifier, "+", "Plus"},
        {Qt::Key_F5, Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier, "", "Ctrl+Alt+F5"},
        {Qt::Key_A, Qt::ShiftModifier, "A", "Shift+A"},
        {Qt::Key_Space, Qt::NoModifier, " ", "Space"},
        {Qt::Key_PageDown, Qt::NoModifier, "", "PAGE DOWN"},
        {Qt::Key_Comma, Qt::AltModifier, ",", "Alt+Comma"},
    };
    auto* warning = dialog.findChild<QLabel*>(QStringLiteral("tpCaptureWarning"));
    for (const Case& c : cases) {
        press(c.key, c.mods, c.text);
        EXPECT_EQ(dialog.combo(), c.combo);
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("tpCaptureShown"))->text(), c.combo);
        // The warning is for keys without a modifier, such as "Space" or "PAGE DOWN". The plus key
        // is spelled "Plus", so a '+' in the text can only be a separator. isVisibleTo is used
        // because the dialog itself has not been shown.
        EXPECT_EQ(warning->isVisibleTo(&dialog), !c.combo.contains('+')) << c.combo.toStdString();
    }
    EXPECT_TRUE(use->isEnabled());
    // Escape is not recorded as a combo but dismisses the dialog, even with one already chosen.
    press(Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(TeleprompterHotkeysTest, RecordingAsksToMoveAKeyAndTheClickerTakesPageDown)
{
    // The stored combo is spelled with spaces and the captured one with a small f, so the clash is
    // found only if both are brought to one form first.
    run(TeleprompterPcService::setHotkeys({{"stop", "Ctrl + Alt + F5"}, {"go_top", "PAGE DOWN"}}));
    QStringList asked;
    // Both hooks below refer to these variables, so the test changes their answers between calls
    // by assigning to them.
    bool move = false;
    std::optional<QString> captured = QStringLiteral("Ctrl+Alt+f5");
    TeleprompterPcScreen::Hooks hooks = TeleprompterPcScreen::defaultHooks();
    hooks.captureHotkey = [&](QWidget*, QString) -> QCoro::Task<std::optional<QString>> {
        // A copy: the compiler moves from a named capture in co_return.
        co_return std::optional<QString>(captured);
    };
    // Takes the place of the question to the user: it keeps the text for checking and answers with
    // the present value of move.
    hooks.moveHotkey = [&](QWidget*, QString text) -> QCoro::Task<bool> {
        asked << text;
        co_return move;
    };
    // Built here and not by load(), which always uses the default hooks.
    screen = std::make_unique<TeleprompterPcScreen>(nullptr, hooks);
    screen->resize(1000, 900);
    ASSERT_TRUE(waitUntil([&] { return !screen->_loading && screen->_hotkeys.size() == 2; }));
    TeleprompterPcScreen& s = *screen;

    run(s._recordHotkey(QStringLiteral("start_stop"), QStringLiteral("Start / Pause")));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first(),
              QStringLiteral("Ctrl+Alt+f5 is set for \"Stop (back to top)\". Use it for \"Start / Pause\" instead?"));
    EXPECT_FALSE(s._hotkeys.contains("start_stop")) << "Cancel keeps the table";
    move = true;
    run(s._recordHotkey(QStringLiteral("start_stop"), QStringLiteral("Start / Pause")));
    EXPECT_EQ(asked.size(), 2);
    // The moved combo is taken from "stop", which drops out of the table, and stored as it was
    // captured, small f included. "go_top" has a different key and is left alone.
    EXPECT_EQ(s._hotkeys, (TeleprompterPcService::Hotkeys{{"start_stop", "Ctrl+Alt+f5"}, {"go_top", "PAGE DOWN"}}));

    run(s._useClicker());
    // The clicker's two keys replace what start_stop had and take PAGE DOWN away from go_top, so
    // that no key is set for two actions.
    EXPECT_EQ(s._hotkeys, (TeleprompterPcService::Hotkeys{{"start_stop", "PAGE DOWN"}, {"line_back", "PAGE UP"}}));
    // The stored table must match the screen's, so the new keys survive a restart.
    EXPECT_EQ(run(TeleprompterPcService::getHotkeys()), s._hotkeys);
    EXPECT_EQ(s._lastMessage, QStringLiteral("Clicker keys are set. Turn Hotkeys on to use them."));

    // A failed row in the section: its icon, and its combo in the error colour.
    fake.replies["armHotkeys"] = EncodableValue(EncodableList{EncodableValue("line_back")});
    LiveHotkeysOn::set(true);
    ASSERT_TRUE(waitUntil([&] { return s._failedHotkeys == QStringList{"line_back"}; }));
    QWidget* row = s.findChild<QWidget*>(QStringLiteral("tpHotkey_line_back"));
    // Asked relative to the row, since isVisible() would be false for every widget of a screen
    // that was never shown.
    EXPECT_TRUE(row->findChild<QLabel*>(QStringLiteral("tpHotkeyFailed"))->isVisibleTo(row));
    EXPECT_EQ(row->findChild<QLabel*>(QStringLiteral("tpHotkeyFailed"))->toolTip(), QStringLiteral("Used by another app"));
    EXPECT_EQ(row->findChild<QPushButton*>(QStringLiteral("tpHotkeyCombo"))->text(), QStringLiteral("PAGE UP"));
    // An action with no key still has its row, but not the failure icon.
    EXPECT_FALSE(s.findChild<QWidget*>(QStringLiteral("tpHotkey_stop"))
                     ->findChild<QLabel*>(QStringLiteral("tpHotkeyFailed"))
                     ->isVisibleTo(&s));
    EXPECT_TRUE(testsupport::saveShot(s.controlsSlot("tpHotkeySlot"), QStringLiteral("teleprompter_hotkeys_failed")));
    TpHotkeyCaptureDialog dialog(QStringLiteral("Start / Pause"));
    QKeyEvent key(QEvent::KeyPress, Qt::Key_F5, Qt::ControlModifier | Qt::AltModifier);
    QCoreApplication::sendEvent(&dialog, &key);
    EXPECT_TRUE(testsupport::saveShot(&dialog, QStringLiteral("teleprompter_hotkey_capture")));
}
