// The teleprompter screen against the fake plug-in: start and re-attach, the editor's
// counts and its delayed save, text files, the rundown's operations, the push of the
// script (one per change, newest wins), the settings sections and the phone remote.

#include "app/screens/teleprompter_pc_screen/teleprompter_pc_screen.h"
#include "app/services/settings_service.h"
#include "app/services/teleprompter_pc_service.h"
#include "app/services/teleprompter_remote_server.h"

#include "support/dark_look.h"
#include "support/event_wait.h"
#include "support/fake_teleprompter.h"
#include "support/isolated_home.h"
#include "support/root_shot.h"
#include "support/real_input.h"
#include "support/run_task.h"

#include <frame_forge/frame_forge.h>

#include <gtest/gtest.h>

#include <optional>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTcpServer>
#include <QTemporaryDir>

using engine::EncodableMap;
using engine::EncodableValue;
using testsupport::run;
using testsupport::waitUntil;

namespace {

// A missing key, a value of another type and arguments that are not a map all read as false, so
// only a true result proves that the flag was sent.
bool tpsFlag(const EncodableValue& args, const char* key)
{
    const auto* map = args.getIf<EncodableMap>();
    if (!map)
        return false;
    const auto it = map->find(EncodableValue(key));
    return it != map->end() && it->second.getIf<bool>() && *it->second.getIf<bool>();
}

// Accepts the three number types a channel value may hold, because a colour such as 0xFF14283C
// does not fit a signed 32-bit integer. Returns -1 when there is no number under the key, so a
// check against 0 still tells a sent zero from a missing one.
double tpsNumber(const EncodableValue& args, const char* key)
{
    const auto* map = args.getIf<EncodableMap>();
    // The default iterator is a placeholder for the case without a map; the test of map comes
    // first below, so it is not compared.
    const auto it = map ? map->find(EncodableValue(key)) : EncodableMap::const_iterator();
    if (!map || it == map->end())
        return -1;
    if (const auto* d = it->second.getIf<double>())
        return *d;
    if (const auto* i = it->second.getIf<int32_t>())
        return *i;
    if (const auto* l = it->second.getIf<int64_t>())
        return double(*l);
    return -1;
}

// Runs the screen against a fake plug-in, with its dialogs replaced by hooks that answer from the
// fixture's fields. A test prepares the stored data, the fake's status and its own hooks first,
// then calls open() or openAttached(), because the screen gets the hooks when it is built and
// loads its state straight afterwards.
class TeleprompterScreenTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The live state is shared by the whole process, so what an earlier test left there is
        // cleared before a screen reads it.
        TeleprompterPcService::live() = TpLive();
        fake.replies["setScript"] = EncodableValue(true);
        // These hooks read nextFile and nextName when they are called, so a test can change the
        // answer while the screen is open. An empty optional stands for a dialog closed without a
        // choice.
        hooks.pickTextFile = [this](QWidget*) -> QCoro::Task<std::optional<QString>> { co_return nextFile; };
        hooks.askName = [this](QWidget*, QString) -> QCoro::Task<std::optional<QString>> { co_return nextName; };
        hooks.confirmRemove = [this](QWidget*, QString) -> QCoro::Task<bool> {
            ++questions;
            co_return true;
        };
        // A push that uses the family "Held" stops here until the gate timer fires. Other families
        // finish at once, which lets a later push overtake an earlier one.
        hooks.fontReady = [this](QString family) -> QCoro::Task<void> {
            if (family == QLatin1String("Held"))
                co_await qCoro(&gate, &QTimer::timeout);
        };
    }
    // The screen goes first, while the server, the hotkey handler and the live state it works with
    // are still in place. The live state is cleared last, after the server has stopped.
    void TearDown() override
    {
        screen.reset();
        TeleprompterRemoteServer::instance().stop();
        TeleprompterPcService::onHotkey(nullptr);
        TeleprompterPcService::live() = TpLive();
    }

    TeleprompterPcScreen& open(int width = 1000)
    {
        screen = std::make_unique<TeleprompterPcScreen>(nullptr, hooks);
        screen->resize(width, 900);
        // Counted after the constructor, so status calls made for an earlier screen cannot end the
        // wait. Both conditions are needed: loading has finished and the plug-in has been asked
        // for its status since.
        const int asked = fake.count("status");
        EXPECT_TRUE(waitUntil([&] { return !screen->_loading && fake.count("status") > asked; }));
        return *screen;
    }
    // An output left open: the screen re-attaches to it when it loads.
    TeleprompterPcScreen& openAttached(const QString& text)
    {
        // The rundown and the open status must be in place before the screen is built, since it
        // reads both while loading. The wait expects exactly one setScript, so this works once per
        // test, with the call count still at zero.
        run(TeleprompterPcService::setRundown({{"a", "Weather", text}}));
        fake.status(true, false, 0);
        TeleprompterPcScreen& s = open();
        EXPECT_TRUE(waitUntil([&] { return fake.count("setScript") == 1; }));
        EXPECT_TRUE(waitUntil([&] { return s._pics.has_value(); }));
        settle();
        return s;
    }
    // Stores n scripts with the ids 1 to n and texts such as "text 3", replacing the rundown that
    // was there. Call it before open(), which loads the stored list.
    void rundownOf(int n)
    {
        QList<TpScriptItem> items;
        for (int i = 1; i <= n; ++i)
            items.append({QString::number(i), QStringLiteral("Script %1").arg(i), QStringLiteral("text %1").arg(i)});
        run(TeleprompterPcService::setRundown(items, {QStringLiteral("first")}));
    }
    // Channel calls arrive in order: once a later one is answered, every earlier one is in.
    void settle() { run(TeleprompterPcService::status()); }
    QStringList titles() const
    {
        QStringList out;
        for (const TpScriptItem& item : screen->_rundown)
            out.append(item.title);
        return out;
    }
    QString writeFile(const QByteArray& bytes)
    {
        // The counter gives every call a fresh path. The file is closed, and so flushed, when f
        // goes out of scope, before the caller hands the path to the screen.
        const QString path = dir.filePath(QStringLiteral("f%1.txt").arg(++files));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    // Ends a drag of the slider in the row labelled `label` at `value` (0..steps).
    void drag(const QString& label, std::initializer_list<int> values)
    {
        // The row is found by its object name, which equals its label, and must contain a slider,
        // as both results are used directly. Holding the slider down makes the values count as one
        // drag; letting go is what reports its end.
        auto* slider = screen->findChild<QWidget*>(label)->findChild<QSlider*>();
        slider->setSliderDown(true);
        for (int v : values)
            slider->setValue(v);
        slider->setSliderDown(false);
    }

    // Members are built from top to bottom and destroyed in reverse. The isolated home therefore
    // exists before anything can read settings, and the fake, which refers to the embedding, goes
    // away before it.
    testsupport::IsolatedHome home;
    engine_qt::Embedding embedding;
    testsupport::FakeTeleprompter fake{embedding};
    TeleprompterPcScreen::Hooks hooks = TeleprompterPcScreen::defaultHooks();
    std::unique_ptr<TeleprompterPcScreen> screen;
    std::optional<QString> nextFile;
    std::optional<QString> nextName;
    int questions = 0;
    // Started with 0 by a test to release a push that is waiting for the font "Held".
    QTimer gate;
    QTemporaryDir dir;
    int files = 0;
};

} // namespace

TEST_F(TeleprompterScreenTest, FirstStartSeedsScriptOneAndAStoredIndexIsKeptInRange)
{
    // With no rundown stored, the single script kept in the settings becomes the first entry, and
    // the new rundown is stored as well.
    run(SettingsService::setTeleprompterScript(QStringLiteral("Old studio script")));
    TeleprompterPcScreen& s = open();
    ASSERT_EQ(s._rundown.size(), 1);
    EXPECT_EQ(s._rundown.at(0), (TpScriptItem{"first", "Script 1", "Old studio script"}));
    EXPECT_EQ(s._script->toPlainText(), QStringLiteral("Old studio script"));
    EXPECT_EQ(run(TeleprompterPcService::getRundown()).size(), 1);
    EXPECT_EQ(fake.count("setScript"), 0) << "nothing is sent while no output is open";

    screen.reset();
    rundownOf(3);
    // Index 7 is past the end of three scripts, so the screen opens on the last one, index 2.
    run(TeleprompterPcService::setRundownIndex(7));
    TeleprompterPcScreen& again = open();
    EXPECT_EQ(again._rundownAt, 2);
    EXPECT_EQ(again._script->toPlainText(), QStringLiteral("text 3"));
}

TEST_F(TeleprompterScreenTest, TypingCountsAtOnceAndSavesLaterEvenWhenClosedFirst)
{
    TeleprompterPcScreen& s = open();
    auto* counts = s.findChild<QLabel*>(QStringLiteral("tpCounts"));
    // The note is left out of the count: four words at 120 per minute are 2 seconds.
    s._script->setPlainText(QStringLiteral("one two three [note] four"));
    EXPECT_EQ(counts->text(), QStringLiteral("4 words  \u00B7  2s at 120 wpm"));
    EXPECT_TRUE(s._saveTimer.isActive());
    EXPECT_EQ(s._saveTimer.interval(), 500);
    // The setting is still empty, which shows that typing alone writes nothing before the timer
    // fires.
    EXPECT_EQ(run(SettingsService::getTeleprompterScript()), QString());

    s._saveTimer.start(0); // the 500 ms pass at once
    ASSERT_TRUE(waitUntil([] { return run(SettingsService::getTeleprompterScript()) == "one two three [note] four"; }));
    // value(0) returns a default item for an empty list, so polling cannot run past the end.
    EXPECT_TRUE(waitUntil([] { return run(TeleprompterPcService::getRundown()).value(0).text == "one two three [note] four"; }));

    // Closed inside the 500 ms: the last text is still saved.
    s._script->setPlainText(QStringLiteral("last words"));
    // Destroying the screen takes the timer with it, so the pending text has to be written on the
    // way out.
    screen.reset();
    EXPECT_TRUE(waitUntil([] { return run(SettingsService::getTeleprompterScript()) == "last words"; }));
    EXPECT_TRUE(waitUntil([] { return run(TeleprompterPcService::getRundown()).value(0).text == "last words"; }));
}

TEST_F(TeleprompterScreenTest, OpeningTextFiles)
{
    TeleprompterPcScreen& s = open();
    s._script->setPlainText(QStringLiteral("kept"));
    // The editor column is the text expected afterwards. For a refused file that is still "Good
    // evening" from the first case, so the order of the cases matters.
    struct Case {
        QByteArray bytes;
        const char* message; // none: loaded
        const char* editor;
    };
    // One byte more than 16 MiB, the smallest size that is refused here.
    QByteArray big(16 * 1024 * 1024 + 1, 'a');
    // The byte order mark is dropped from the loaded text. Bytes that are not valid UTF-8 refuse
    // the whole file instead of being replaced, and a file of nothing but white space counts as
    // empty.
    const std::vector<Case> cases = {
        {"\xEF\xBB\xBFGood evening", nullptr, "Good evening"},
        {"caf\xC3\xA9 \xFF\xFE bad", "This file could not be read.", "Good evening"},
        {" \n\t  \n", "This file is empty.", "Good evening"},
        {big, "This file could not be read.", "Good evening"},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that a message from the one before cannot pass for this one's.
        s._lastMessage.clear();
        nextFile = writeFile(c.bytes);
        run(s._openTextFile());
        EXPECT_EQ(s._lastMessage, c.message ? QString::fromLatin1(c.message) : QString()) << c.editor;
        EXPECT_EQ(s._script->toPlainText(), QString::fromLatin1(c.editor));
    }
    EXPECT_EQ(s._pendingText, QStringLiteral("Good evening")) << "a loaded file is saved like typing";
    // An empty optional is a closed file dialog: the editor must keep its text.
    nextFile.reset();
    run(s._openTextFile());
    EXPECT_EQ(s._script->toPlainText(), QStringLiteral("Good evening"));
}

TEST_F(TeleprompterScreenTest, NewRenameAndRemoveScripts)
{
    // The first entry is already called "Script 3". A new script is named after its place in the
    // list, so the third one gets the same title; titles need not be unique, as entries have ids.
    run(TeleprompterPcService::setRundown({{"1", "Script 3", "a"}, {"2", "Sport", "b"}}));
    TeleprompterPcScreen& s = open();
    run(s._addScript());
    EXPECT_EQ(titles(), (QStringList{"Script 3", "Sport", "Script 3"}));
    EXPECT_EQ(s._rundownAt, 2);
    EXPECT_EQ(s._script->toPlainText(), QString());

    // A name of spaces alone is ignored, and a real name is trimmed before it is stored.
    nextName = QStringLiteral("   ");
    run(s._renameScript());
    EXPECT_EQ(titles().at(2), QStringLiteral("Script 3"));
    nextName = QStringLiteral("  Close  ");
    run(s._renameScript());
    EXPECT_EQ(titles().at(2), QStringLiteral("Close"));

    // Removing the last entry selects the one before it. Removing the first keeps index 0, where
    // the next script has moved up, and its text is loaded into the editor.
    run(s._deleteScript()); // the last of three
    EXPECT_EQ(titles(), (QStringList{"Script 3", "Sport"}));
    EXPECT_EQ(s._rundownAt, 1);
    run(s._goScript(0));
    run(s._deleteScript()); // the first
    EXPECT_EQ(titles(), QStringList{"Sport"});
    EXPECT_EQ(s._rundownAt, 0);
    EXPECT_EQ(s._script->toPlainText(), QStringLiteral("b"));
    EXPECT_EQ(questions, 2);

    run(s._deleteScript()); // the only one: emptied, no question
    EXPECT_EQ(questions, 2);
    EXPECT_EQ(titles(), QStringList{"Sport"});
    EXPECT_EQ(s._script->toPlainText(), QString());
    EXPECT_TRUE(s._saveTimer.isActive());

    // With one script both neighbours are out of range: the step is refused with a message for
    // that end of the list.
    run(s._goScript(1));
    EXPECT_EQ(s._lastMessage, QStringLiteral("No more scripts. This is the last one."));
    run(s._goScript(-1));
    EXPECT_EQ(s._lastMessage, QStringLiteral("This is the first script."));
    EXPECT_TRUE(waitUntil([] { return run(TeleprompterPcService::getRundown()).size() == 1; }));
}

TEST_F(TeleprompterScreenTest, ReattachesAndABlankScriptIsNotSent)
{
    TeleprompterPcScreen& s = openAttached(QStringLiteral("Good evening"));
    EXPECT_TRUE(s._open);
    EXPECT_TRUE(tpsFlag(fake.last("setScript"), "keep")) << "a re-attach keeps the reading position";
    // The mirror setting is sent again on a re-attach, along with the script.
    EXPECT_EQ(fake.count("setMirror"), 1);
    EXPECT_TRUE(TeleprompterPcService::live().pageOpen);

    // The new script is empty and becomes the current one. The output is paused but is sent no
    // empty raster.
    run(s._addScript());
    EXPECT_EQ(s._lastMessage, QStringLiteral("\"Script 2\" has no words yet."));
    // Without this wait a late setScript could arrive after the count was checked, and the test
    // would pass wrongly.
    settle();
    EXPECT_EQ(fake.count("setScript"), 1) << "the output keeps the previous script";
    EXPECT_EQ(fake.count("pause"), 1);
}

TEST_F(TeleprompterScreenTest, AnOlderPushHeldOnItsFontNeverReachesTheOutput)
{
    TeleprompterPcScreen& s = openAttached(QStringLiteral("first"));
    const int before = fake.count("setScript");
    s._fontFamily = QStringLiteral("Held");
    s._script->setPlainText(QStringLiteral("old one"));
    // A QCoro task starts running when it is called, so this push goes as far as the font hook and
    // waits there while the test continues.
    QCoro::Task<void> held = s._pushScript(true);
    // Without the held family the second push passes the hook at once and completes while the
    // first is still waiting.
    s._fontFamily.clear();
    s._script->setPlainText(QStringLiteral("new one\nwith\nfour lines\nhere"));
    run(s._pushScript(true));
    ASSERT_EQ(fake.count("setScript"), before + 1);
    // Four lines against one give the two scripts different heights, so the height shows whose
    // raster is in place.
    const int newHeight = s._pics->height;
    // Opens the gate and runs the older push to its end. It must notice that a newer one has been
    // made and leave the output, the pictures and the scroll length alone.
    gate.start(0);
    run(std::move(held));
    settle();
    EXPECT_EQ(fake.count("setScript"), before + 1);
    EXPECT_EQ(s._pics->height, newHeight);
    EXPECT_EQ(s._scrollLength, newHeight);
}

TEST_F(TeleprompterScreenTest, ScriptsAddedElsewhereJoinTheRundown)
{
    TeleprompterPcScreen& s = open();
    s._script->setPlainText(QStringLiteral("typing"));
    // The rundown is changed through the service, as another screen would do it. The new entry is
    // appended, while the selection and the unsaved text in the editor stay as they were.
    run(TeleprompterPcService::addToRundown({{"Flash", "News flash"}}));
    ASSERT_TRUE(waitUntil([&] { return s._rundown.size() == 2; }));
    EXPECT_EQ(s._lastMessage, QStringLiteral("Added to the teleprompter rundown."));
    EXPECT_EQ(s._script->toPlainText(), QStringLiteral("typing"));
    EXPECT_EQ(s._rundownAt, 0);
}

TEST_F(TeleprompterScreenTest, SettingsSaveAndSendOnlyAtTheEndOfADrag)
{
    TeleprompterPcScreen& s = openAttached(QStringLiteral("Good evening to you all"));
    fake.calls.clear();
    // Three values within one drag must lead to a single push. The last one, 500, is the middle of
    // the slider, giving 24 + 176 * 0.5 = 112.
    drag(QStringLiteral("Font size"), {100, 300, 500});
    ASSERT_TRUE(waitUntil([&] { return fake.count("setScript") == 1; }));
    EXPECT_TRUE(tpsFlag(fake.last("setScript"), "keep"));
    EXPECT_DOUBLE_EQ(s._fontSize, 24 + 176 * 0.5);
    EXPECT_TRUE(waitUntil([] { return run(TeleprompterPcService::getFontSize()) == 112; }));

    drag(QStringLiteral("Speed"), {149});
    EXPECT_TRUE(waitUntil([] { return run(TeleprompterPcService::getWpm()) == 150; }));
    EXPECT_EQ(fake.count("setSpeed"), 0) << "paused: the speed goes out at the next start";
    // Set directly, as the fake reports no running output. While playing, a new speed must be sent
    // at the end of the drag.
    s._playing = true;
    drag(QStringLiteral("Speed"), {159});
    EXPECT_TRUE(waitUntil([&] { return fake.count("setSpeed") == 1; }));

    // Switching the cue line off is sent as position 0, with the colour still included, and the
    // row for its position is hidden.
    s._setCueLine(false);
    ASSERT_TRUE(waitUntil([&] { return fake.count("setCueLine") == 1; }));
    EXPECT_EQ(tpsNumber(fake.last("setCueLine"), "position"), 0);
    EXPECT_EQ(tpsNumber(fake.last("setCueLine"), "color"), double(0x66FFFFFF));
    EXPECT_FALSE(s.findChild<QWidget*>(QStringLiteral("Cue line position"))->isVisibleTo(&s));

    // isVisibleTo asks whether the row would show if the screen were shown; the screen is not
    // shown in this test, so isVisible would be false for every row.
    auto* styles = s.findChild<QWidget*>(QStringLiteral("tpCountdownStyle"));
    EXPECT_TRUE(styles->isVisibleTo(&s));
    // The style is chosen before the countdown goes to 0. That hides the row, but the chosen style
    // stays stored.
    s._chooseCountdownStyle(QStringLiteral("dots"));
    drag(QStringLiteral("Countdown before it starts"), {0});
    EXPECT_FALSE(styles->isVisibleTo(&s));
    EXPECT_TRUE(waitUntil([] { return run(TeleprompterPcService::getCountdown()) == 0; }));
    EXPECT_EQ(run(TeleprompterPcService::getCountdownStyle()), QStringLiteral("dots"));
    EXPECT_EQ(TeleprompterPcService::live().countdown, 0);
}

TEST_F(TeleprompterScreenTest, WithNoOutputOpenLookChangesAreOnlySaved)
{
    TeleprompterPcScreen& s = open();
    s._script->setPlainText(QStringLiteral("words to read"));
    fake.calls.clear();
    drag(QStringLiteral("Line spacing"), {10});
    s._setMirror(true, true);
    s._setCueLine(false);
    s._chooseAlign(QStringLiteral("left"));
    // Waiting for the saves first makes sure the changes have been handled; settle() then lets any
    // channel call they caused arrive before the list is checked.
    EXPECT_TRUE(waitUntil([] { return run(TeleprompterPcService::getMirrorH()); }));
    EXPECT_TRUE(waitUntil([] { return run(TeleprompterPcService::getAlign()) == "left"; }));
    settle();
    // Status calls are allowed because settle() makes one itself.
    for (const auto& call : fake.calls)
        EXPECT_EQ(call.method, "status");
}

TEST_F(TeleprompterScreenTest, PhoneRemoteShowsItsFailureUnderTheSwitch)
{
    TeleprompterRemoteServer& server = TeleprompterRemoteServer::instance();
    QTcpServer held;
    // Port 0 lets the system pick a free port, which this socket then occupies. First and last
    // port are set to that same number, so the server has no other port to try.
    ASSERT_TRUE(held.listen(QHostAddress::Any, 0));
    server.bindHost = QStringLiteral("127.0.0.1");
    server.firstPort = server.lastPort = held.serverPort();
    TeleprompterPcScreen& s = open();
    s._setRemote(true);
    auto* error = s.findChild<QLabel*>(QStringLiteral("tpRemoteError"));
    ASSERT_TRUE(waitUntil([&] { return server.errorText().has_value(); }));
    EXPECT_TRUE(error->isVisibleTo(&s));
    EXPECT_EQ(error->text(), *server.errorText());
    // The switch goes back to off when the server could not start, so it shows the real state.
    EXPECT_FALSE(s.findChild<QCheckBox*>(QStringLiteral("tpRemote"))->isChecked());

    // With the port free again the same switch works, the PIN appears and the earlier error is
    // hidden.
    held.close();
    s._setRemote(true);
    ASSERT_TRUE(waitUntil([&] { return server.running(); }));
    EXPECT_EQ(s.findChild<QLabel*>(QStringLiteral("tpRemotePin"))->text(), server.pin());
    EXPECT_FALSE(error->isVisibleTo(&s));
    // The server is one object for the whole process, so the port range is put back for the tests
    // that follow.
    server.firstPort = TeleprompterRemoteServer::kFirstPort;
    server.lastPort = TeleprompterRemoteServer::kLastPort;
}

// The page with its output open (transport bar, time line, mirror) in the light
// appearance and after Settings -> Appearance -> Dark: sections, hints and the red and
// orange states take the theme's tones and every text reads.
TEST_F(TeleprompterScreenTest, ReadsInBothAppearances)
{
    run(TeleprompterPcService::setRundown({{"a", "Weather", "## Weather\nSunny spells this afternoon [smile]\n[PAUSE]"},
                                           {"b", "Sport", "The derby ends level"}}));
    fake.status(true, false, 0);
    for (const bool dark : {false, true}) {
        // Holds the dark appearance for one round of the loop. The screen is reset at the end of
        // the body, before this goes out of scope, so it is not alive when the appearance changes
        // back.
        std::optional<testsupport::DarkAppearance> appearance;
        if (dark)
            appearance.emplace();
        TeleprompterPcScreen& s = open(1280);
        ASSERT_TRUE(waitUntil([&] { return s._pics.has_value(); }));
        s.show();
        // Gives the event loop time to lay out and paint before the texts are examined.
        testsupport::spin(100);
        testsupport::expectReadable(&s, dark ? QStringLiteral("look_pc_teleprompter_dark") : QStringLiteral("look_pc_teleprompter_light"));
        screen.reset();
    }
}

TEST_F(TeleprompterScreenTest, LayoutSplitsAtNineHundredPixels)
{
    run(TeleprompterPcService::setRundown({{"1", "Top story", "## Top story\nGood evening [smile]\n[PAUSE]"},
                                           {"2", "Weather", "Sunny"}}));
    // One width on each side of the limit: 899 keeps a single column, 900 gets two.
    for (int width : {899, 900}) {
        TeleprompterPcScreen& s = open(width);
        s.show();
        EXPECT_EQ(s.twoColumns(), width >= 900);
        EXPECT_TRUE(testsupport::saveShot(&s, QStringLiteral("teleprompter_screen_%1").arg(width)));
        screen.reset();
    }
}

// On a real X server with the real plug-in: an output opened through the channel, then
// the screen re-attaches to it and its raster shows in the output window.
TEST(TeleprompterOutputXvfb, ReattachedScreenPutsItsRasterOnTheOutput)
{
    testsupport::IsolatedHome home;
    engine_qt::Embedding embedding;
    // The real plug-in is registered on this embedding, so the channel calls below reach it
    // instead of a fake.
    TeleprompterPluginRegisterWithRegistrar(embedding.pluginRegistry()->registrarForPlugin("TeleprompterPlugin"));
    TeleprompterPcService::live() = TpLive();
    run(TeleprompterPcService::setRundown(
        {{"a", "Top story", "## Top story\nGood evening, the river rose again [smile]\nStay with us [PAUSE]"}}));
    // The output is opened before the screen exists, so the screen has to find it through the
    // status and attach to it.
    ASSERT_TRUE(run(TeleprompterPcService::openOutput(QString(), true)).has_value());

    auto screen = std::make_unique<TeleprompterPcScreen>(nullptr, TeleprompterPcScreen::defaultHooks());
    screen->resize(900, 860);
    screen->show();
    ASSERT_TRUE(waitUntil([&] { return screen->_pics.has_value(); }));
    EXPECT_TRUE(screen->_open);
    EXPECT_TRUE(testsupport::saveShot(screen.get(), QStringLiteral("teleprompter_screen_attached")));
    ASSERT_TRUE(testsupport::saveRootShot(QStringLiteral("teleprompter_output")));
    // The root window's picture is examined on X11 alone; on other platforms the test ends with
    // the checks above.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        const QImage root(QString::fromStdString((testsupport::buildDir() / "screenshots").string())
                          + QStringLiteral("/teleprompter_output_root.png"));
        int amber = 0;
        // Looks at every second pixel in both directions, a quarter of them all. Each comparison
        // adds 0 or 1, and the target is the title's amber, FF C9 4D, with a little room for
        // blended edges.
        for (int y = 0; y < root.height(); y += 2)
            for (int x = 0; x < root.width(); x += 2) {
                const QColor c = root.pixelColor(x, y);
                amber += std::abs(c.red() - 0xFF) < 30 && std::abs(c.green() - 0xC9) < 30 && std::abs(c.blue() - 0x4D) < 40;
            }
        EXPECT_GT(amber, 20) << "the title's colour shows on the output";
    }
    screen.reset();
    run(TeleprompterPcService::closeOutput());
}

TEST_F(TeleprompterScreenTest, TheLeaveQuestionClosesOrKeepsTheOutput)
{
    using Choice = TeleprompterPcScreen::LeaveChoice;
    Choice answer = Choice::stay;
    int closedTop = 0;
    // The lambda returns answer as it is at the moment of the question, so each case below can set
    // it without building a new screen.
    hooks.askLeave = [&](QWidget*) -> QCoro::Task<Choice> { co_return answer; };
    hooks.closeTop = [&] { ++closedTop; };
    TeleprompterPcScreen& s = openAttached(QStringLiteral("Good evening"));
    struct Case {
        Choice choice;
        int closeOutputs;
        int closedTops;
    };
    // The expected counts add up over the cases. Staying and dismissing change nothing,
    // keepRunning closes the page alone, and closeIt closes both. It comes last because the output
    // is gone afterwards.
    for (const Case& c : {Case{Choice::stay, 0, 0}, Case{Choice::dismissed, 0, 0}, Case{Choice::keepRunning, 0, 1},
                          Case{Choice::closeIt, 1, 2}}) {
        answer = c.choice;
        run(s.onLeaveHeld());
        EXPECT_EQ(fake.count("closeOutput"), c.closeOutputs) << int(c.choice);
        EXPECT_EQ(closedTop, c.closedTops) << int(c.choice);
    }
    EXPECT_FALSE(s._open);
    EXPECT_FALSE(TeleprompterPcService::live().open);
}

TEST_F(TeleprompterScreenTest, APushRefreshesThePhonePreviewWhileTheRemoteRuns)
{
    TeleprompterRemoteServer& server = TeleprompterRemoteServer::instance();
    server.bindHost = QStringLiteral("127.0.0.1");
    // Borrows a free port from the system and releases it, so that the server can listen there
    // without meeting a port in use.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    server.firstPort = server.lastPort = probe.serverPort();
    probe.close();
    TeleprompterPcScreen& s = openAttached(QStringLiteral("Good evening"));
    EXPECT_EQ(TeleprompterPcService::live().previewRev, 0) << "no preview while the remote is off";
    s._setRemote(true);
    ASSERT_TRUE(server.running());
    // Turning the remote on makes a preview of the script that is already on the output, without
    // waiting for the next push.
    EXPECT_EQ(TeleprompterPcService::live().previewRev, 1);
    const QImage preview = QImage::fromData(*TeleprompterPcService::live().previewPng, "png");
    EXPECT_EQ(preview.size(), TpScriptRaster::previewSize(s._pics->width, s._pics->height));
    // A short script stays far below the height limit of the preview, so it gets the full width of
    // 420.
    EXPECT_EQ(preview.width(), 420);
    s.show();
    QWidget* section = s.findChild<QCheckBox*>(QStringLiteral("tpRemote"))->parentWidget();
    // Which scroll area contains the section is not looked up; each one is asked to bring it into
    // view.
    for (QScrollArea* area : s.findChildren<QScrollArea*>())
        area->ensureWidgetVisible(section);
    EXPECT_TRUE(testsupport::saveShot(&s, QStringLiteral("teleprompter_phone_remote")));
    run(s._pushScript(true));
    EXPECT_EQ(TeleprompterPcService::live().previewRev, 2);
    server.firstPort = TeleprompterRemoteServer::kFirstPort;
    server.lastPort = TeleprompterRemoteServer::kLastPort;
}

TEST_F(TeleprompterScreenTest, AScriptTooLongForOneReadIsRefusedBeforeItsRasterIsMade)
{
    TeleprompterPcScreen& s = openAttached(QStringLiteral("Good evening"));
    QString text;
    // 1400 titles, each with a line below, make 2800 lines, enough to pass the byte limit at the
    // raster's width.
    for (int i = 0; i < 1400; ++i)
        text += QStringLiteral("## Part %1\nline\n").arg(i);
    s._script->setPlainText(text);
    run(s._pushScript(true));
    EXPECT_EQ(s._lastMessage, QStringLiteral("This script is too long for one read. Make the text smaller, or split it "
                                             "with + New script."));
    // The scroll length is already that of the new text, while _pics still belongs to the old one.
    // The cast comes first so that the product is worked out in 64 bits.
    EXPECT_GT(qint64(s._scrollLength) * s._pics->width * 4, TpScriptRaster::kMaxBytes);
    EXPECT_EQ(s._sections.size(), 1400) << "the marks already describe the new text";
    settle();
    EXPECT_EQ(fake.count("setScript"), 1) << "the output keeps the previous script";
}

TEST_F(TeleprompterScreenTest, PickersChangeTheLookOnlyWithAChoice)
{
    std::optional<QString> family;
    std::optional<QColor> colour;
    hooks.pickFont = [&](QWidget*, QString) -> QCoro::Task<std::optional<QString>> { co_return family; };
    hooks.pickColour = [&](QWidget*, QColor) -> QCoro::Task<std::optional<QColor>> { co_return colour; };
    TeleprompterPcScreen& s = openAttached(QStringLiteral("Good evening"));
    fake.calls.clear();
    // Both optionals are still empty here, which stands for pickers closed without a choice. The
    // one call counted below is the status call of settle().
    run(s._pickFont());
    run(s._pickColour(false));
    settle();
    EXPECT_EQ(fake.calls.size(), 1u) << "closed without a choice: nothing sent";

    family = QStringLiteral("Noto Serif");
    run(s._pickFont());
    EXPECT_EQ(fake.count("setScript"), 1);
    EXPECT_TRUE(waitUntil([] { return run(TeleprompterPcService::getFontFamily()) == "Noto Serif"; }));
    // 20, 40 and 60 are 14, 28 and 3C in hexadecimal; with full alpha the colour is sent and
    // stored as FF14283C.
    colour = QColor(20, 40, 60);
    run(s._pickColour(false));
    EXPECT_EQ(fake.count("setScript"), 2) << "the raster carries the background";
    EXPECT_EQ(tpsNumber(fake.last("setBackground"), "color"), double(0xFF14283C));
    EXPECT_TRUE(waitUntil([] { return run(TeleprompterPcService::getBgColor()) == 0xFF14283Cu; }));
}

// The single-choice rows (alignment, direction, countdown style) show which choice is in
// force, in both appearances: a click on the other alignment moves the filled look to it,
// in the screen's own picture.
TEST_F(TeleprompterScreenTest, TheChosenOptionOfEachRowIsDrawnApart)
{
    // Samples the button's own picture 4 pixels from its left edge at half height, to read the
    // fill and not the label.
    auto fillOf = [](QPushButton* button) { return button->grab().toImage().pixelColor(4, button->height() / 2); };
    for (const bool dark : {false, true}) {
        std::optional<testsupport::DarkAppearance> appearance;
        if (dark)
            appearance.emplace();
        TeleprompterPcScreen& s = open(1280);
        s.show();
        auto* left = s.findChild<QPushButton*>(QStringLiteral("tpChoice_left"));
        auto* centre = s.findChild<QPushButton*>(QStringLiteral("tpChoice_center"));
        auto* words = s.findChild<QPushButton*>(QStringLiteral("tpStyle_words"));
        auto* numbers = s.findChild<QPushButton*>(QStringLiteral("tpStyle_numbers"));
        ASSERT_TRUE(left && centre && words && numbers);
        // The first round starts on the default "center" and leaves "left" stored.
        QPushButton* from = s._align == QLatin1String("left") ? left : centre;
        // The two rounds run in opposite directions: the click in the first stores "left", and the
        // second starts from there and goes back to the centre.
        QPushButton* to = from == left ? centre : left;
        testsupport::scrollIntoView(left);
        testsupport::spin(50);
        // Taken before the click and kept, so that afterwards the other button can be compared
        // with exactly this colour.
        const QColor chosen = fillOf(from);
        EXPECT_NE(fillOf(to), chosen) << "dark " << dark;
        // One of these two styles must be the one in force, otherwise both buttons would have the
        // same fill.
        EXPECT_NE(fillOf(numbers), fillOf(words)) << "dark " << dark;

        testsupport::clickOn(to);
        ASSERT_TRUE(waitUntil([&] { return s._align == (to == left ? QLatin1String("left") : QLatin1String("center")); }));
        testsupport::spin(50);
        EXPECT_EQ(fillOf(to), chosen) << "dark " << dark;
        EXPECT_NE(fillOf(from), chosen) << "dark " << dark;
        screen.reset();
    }
}
