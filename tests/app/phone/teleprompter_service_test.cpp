// The teleprompter service against a fake plug-in: wrapper fallbacks and argument maps,
// whether the native side is there, the rundown and its write chain, preferences, the
// countdown and word texts, dispatch, and the native "hotkey" call.

#include "app/services/settings_service.h"
#include "app/services/teleprompter_pc_service.h"

#include "support/event_wait.h"
#include "support/fake_teleprompter.h"
#include "support/isolated_home.h"
#include "support/run_task.h"

#include <frame_forge/frame_forge.h>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <cmath>
#include <limits>

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;
using testsupport::run;

namespace {

// Builds a map value from name and value pairs, both for scripted replies and for expected
// arguments. The entries of an initializer_list are const, so each value is copied in; a name
// given twice keeps its last value. Number types are written out at the call (int32_t, int64_t,
// double) so that the value holds exactly that type.
EncodableValue tpsMap(std::initializer_list<std::pair<const char*, EncodableValue>> entries)
{
    EncodableMap map;
    for (const auto& [key, value] : entries)
        map[EncodableValue(key)] = value;
    return EncodableValue(std::move(map));
}

// The members are built in this order and destroyed in reverse. The fake is constructed with the
// embedding, so it has to come after it, and the isolated home comes first so that it is in place
// before anything else and goes last.
class TeleprompterServiceTest : public testing::Test {
protected:
    // live() hands out a reference to state that belongs to the class and not to a test object, so
    // a test starts from default values here and leaves defaults behind in TearDown.
    void SetUp() override { TeleprompterPcService::live() = TpLive(); }
    void TearDown() override
    {
        // The handlers installed by the tests capture a local list by reference. That list is gone
        // once the test body ends, so the handler must be taken out before another hotkey can
        // arrive.
        TeleprompterPcService::onHotkey(nullptr);
        TeleprompterPcService::live() = TpLive();
    }

    testsupport::IsolatedHome home;
    engine_qt::Embedding embedding;
    testsupport::FakeTeleprompter fake{embedding};
};

} // namespace

TEST_F(TeleprompterServiceTest, EveryWrapperFallsBackOnErrorsAndWrongShapes)
{
    // What each wrapper gives for an error answer and for a reply of the wrong shape.
    struct Case {
        // Serves twice: as the key under which the fake looks up its reply, and as the label in a
        // failure message.
        const char* method;
        EncodableValue wrongShape;
        // The wrappers return different types (a list, an optional size, a bool, a map), so each
        // row carries its own check that reduces the result to one bool. It runs twice for each
        // row, and each run makes a new call.
        std::function<bool()> givesFallback;
    };
    // Each reply is plausible but of the wrong type: a map where a list is read, a list where a
    // map is read, the text "true" and the number 1 where a bool is read. None of them may be
    // converted into a success. The setScript row sends a 1 x 1 picture, which needs 1 * 1 * 4 = 4
    // bytes of RGBA.
    const std::vector<Case> cases = {
        {"listMonitors", tpsMap({{"id", "x"}}), [] { return run(TeleprompterPcService::listMonitors()).isEmpty(); }},
        {"openOutput", EncodableValue(EncodableList{EncodableValue(true)}),
         [] { return !run(TeleprompterPcService::openOutput("m1", false)).has_value(); }},
        {"openOperator", EncodableValue("true"), [] { return !run(TeleprompterPcService::openOperator()); }},
        {"setScript", EncodableValue(int32_t(1)),
         [] { return !run(TeleprompterPcService::setScript(1, 1, QByteArray(4, '\0'), false)); }},
        {"status", EncodableValue(EncodableList{}), [] { return run(TeleprompterPcService::status()).isEmpty(); }},
    };
    for (const Case& c : cases) {
        // The error switch covers every method, so it must be off again before the scripted reply
        // is tried; otherwise the second check would only see the same error once more.
        fake.failAll = true;
        EXPECT_TRUE(c.givesFallback()) << c.method << " with an error";
        fake.failAll = false;
        fake.replies[c.method] = c.wrongShape;
        EXPECT_TRUE(c.givesFallback()) << c.method << " with a wrong shape";
    }
    // Calls whose result nobody needs end quietly on an error too.
    fake.failAll = true;
    // There is no result to compare for these two. What matters is that both tasks finish, and the
    // count of 1 shows that the call did get to the fake although it was answered with an error.
    run(TeleprompterPcService::closeOutput());
    run(TeleprompterPcService::play(12));
    EXPECT_EQ(fake.count("closeOutput"), 1);

    // Good replies, including the bits each reader drops or refuses.
    fake.failAll = false;
    // One proper map and one bare number: the reader drops the number and keeps the map, so the
    // list has size 1 and the call as a whole does not fail.
    fake.replies["listMonitors"] = EncodableValue(EncodableList{
        tpsMap({{"id", "m1"}, {"name", "Left"}, {"width", int32_t(1920)}, {"height", int32_t(1080)}, {"primary", true}}),
        EncodableValue(int32_t(3))});
    const QList<QVariantMap> monitors = run(TeleprompterPcService::listMonitors());
    // An assert and not an expectation, because the next line reads element 0.
    ASSERT_EQ(monitors.size(), 1);
    EXPECT_EQ(monitors[0].value("name").toString(), "Left");
    // "ok" alone is not enough. A height of 0 makes the size unusable and gives no value, while
    // 806 x 756 below gives that size back.
    fake.replies["openOutput"] = tpsMap({{"ok", true}, {"width", int32_t(1920)}, {"height", int32_t(0)}});
    EXPECT_FALSE(run(TeleprompterPcService::openOutput("m1", true)).has_value());
    fake.replies["openOutput"] = tpsMap({{"ok", true}, {"width", int32_t(806)}, {"height", int32_t(756)}});
    EXPECT_EQ(run(TeleprompterPcService::openOutput("m1", true)), QSize(806, 756));
    fake.replies["openOperator"] = EncodableValue(true);
    EXPECT_TRUE(run(TeleprompterPcService::openOperator()));
}

TEST_F(TeleprompterServiceTest, ArgumentMapsAsSent)
{
    run(TeleprompterPcService::openOutput("m2", true));
    // A 2 x 1 picture needs 2 * 1 * 4 = 8 bytes. The filler 0x7f is not zero, so bytes that were
    // lost or blanked would show in the comparison.
    run(TeleprompterPcService::setScript(2, 1, QByteArray(8, '\x7f'), false));
    // The fake gives back the latest arguments of a method, so this copy must be taken before
    // setScript is called again with keep set to true.
    const EncodableValue noKeep = fake.last("setScript");
    run(TeleprompterPcService::setScript(2, 1, QByteArray(8, '\x7f'), true));
    // The whole number 40 is expected to arrive as the double 40.0; the same goes for setSpeed,
    // seekBy and pushLineStep below.
    run(TeleprompterPcService::play(40));
    run(TeleprompterPcService::seekTo(12.5));
    // The push functions go out under method names that begin with "set": pushPauses is recorded
    // as setPauses, pushLineStep as setLineStep. The rows below look them up by the name that was
    // sent.
    run(TeleprompterPcService::pushPauses({10, 250.5}));
    // 0xFF000000 is 4278190080, above the signed 32-bit maximum of 2147483647, so an opaque colour
    // has to travel as a 64-bit number to stay positive.
    run(TeleprompterPcService::pushBackground(0xFF000000u));
    run(TeleprompterPcService::pushCueLine(0x66FFFFFFu, 0.4));
    run(TeleprompterPcService::pushMirror(true, false));
    run(TeleprompterPcService::setOverlay("Ready"));
    run(TeleprompterPcService::setSpeed(25));
    run(TeleprompterPcService::seekBy(-96));
    run(TeleprompterPcService::pushLoop(true));
    run(TeleprompterPcService::pushLineStep(72));
    run(TeleprompterPcService::setInfo("130 wpm"));
    // These four share one signature, which lets them stand in a single list of function pointers.
    // The three calls after the loop return other types and so are made one by one.
    for (auto call : {TeleprompterPcService::pause, TeleprompterPcService::goToTop, TeleprompterPcService::closeOutput,
                      TeleprompterPcService::closeOperator})
        run(call());
    run(TeleprompterPcService::openOperator());
    run(TeleprompterPcService::listMonitors());
    run(TeleprompterPcService::status());

    const std::vector<uint8_t> rgba(8, 0x7f);
    struct Case {
        // Only a label here, as "setScript keep" shows; the recorded arguments are already stored
        // in the row.
        const char* method;
        EncodableValue sent;
        EncodableValue expected;
    };
    // Each row compares the complete map, so an extra or a missing entry fails as well as a wrong
    // value. With keep false the entry is left out altogether and not sent as false, which is the
    // difference between the two setScript rows.
    const std::vector<Case> cases = {
        {"openOutput", fake.last("openOutput"), tpsMap({{"monitor", "m2"}, {"windowed", true}})},
        {"setScript", noKeep, tpsMap({{"rgba", EncodableValue(rgba)}, {"width", int32_t(2)}, {"height", int32_t(1)}})},
        {"setScript keep", fake.last("setScript"),
         tpsMap({{"rgba", EncodableValue(rgba)}, {"width", int32_t(2)}, {"height", int32_t(1)}, {"keep", true}})},
        {"play", fake.last("play"), tpsMap({{"pixelsPerSecond", 40.0}})},
        {"seekTo", fake.last("seekTo"), tpsMap({{"y", 12.5}})},
        {"setPauses", fake.last("setPauses"),
         tpsMap({{"ys", EncodableValue(EncodableList{EncodableValue(10.0), EncodableValue(250.5)})}})},
        {"setBackground", fake.last("setBackground"), tpsMap({{"color", int64_t(0xFF000000u)}})},
        {"setCueLine", fake.last("setCueLine"), tpsMap({{"position", 0.4}, {"color", int64_t(0x66FFFFFFu)}})},
        {"setMirror", fake.last("setMirror"), tpsMap({{"horizontal", true}, {"vertical", false}})},
        {"setOverlay", fake.last("setOverlay"), tpsMap({{"text", "Ready"}})},
        {"setSpeed", fake.last("setSpeed"), tpsMap({{"pixelsPerSecond", 25.0}})},
        {"seekBy", fake.last("seekBy"), tpsMap({{"dy", -96.0}})},
        {"setLoop", fake.last("setLoop"), tpsMap({{"loop", true}})},
        {"setLineStep", fake.last("setLineStep"), tpsMap({{"px", 72.0}})},
        {"setInfo", fake.last("setInfo"), tpsMap({{"text", "130 wpm"}})},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(c.sent == c.expected) << c.method;
    // The calls without arguments send none.
    for (const char* method : {"pause", "goToTop", "closeOutput", "closeOperator", "openOperator", "listMonitors", "status"}) {
        // Exactly one call each: the count would also rise if another wrapper above had sent one
        // of these methods as a side effect.
        EXPECT_EQ(fake.count(method), 1) << method;
        EXPECT_TRUE(fake.last(method).isNull()) << method;
    }
}

TEST_F(TeleprompterServiceTest, SupportedUnlessTheNativeSideIsMissing)
{
    // What counts is whether anything answers on the channel, not whether the answer is good. An
    // error is still an answer, so the result turns false only once the fake is removed.
    EXPECT_TRUE(run(TeleprompterPcService::isSupported()));
    fake.failAll = true;
    EXPECT_TRUE(run(TeleprompterPcService::isSupported())) << "a failing handler is there";
    fake.remove();
    EXPECT_FALSE(run(TeleprompterPcService::isSupported()));
    fake.install();
}

TEST_F(TeleprompterServiceTest, RundownReadAddAndRace)
{
    // Stored shapes that read as nothing, and a map with only an id.
    run(SettingsService::write("tp_pc_rundown", QStringLiteral(R"({"id":"x"})")));
    EXPECT_TRUE(run(TeleprompterPcService::getRundown()).isEmpty());
    // The bare 5 is skipped. The second element is kept: its numeric id 7 is read as the text "7",
    // and the missing title and text become empty strings.
    run(SettingsService::write("tp_pc_rundown", QStringLiteral(R"([5, {"id": 7}])")));
    QList<TpScriptItem> read = run(TeleprompterPcService::getRundown());
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read[0], (TpScriptItem{"7", "", ""}));

    // A stored rundown that is not a list is kept aside before the append replaces it;
    // a list with odd elements is not damage.
    for (const char* stored : {R"({"id":"x"})", "[{\"id\":\"a\",\"text\":\"cut"}) {
        run(SettingsService::write("tp_pc_rundown", QString::fromUtf8(stored)));
        EXPECT_EQ(run(TeleprompterPcService::addToRundown({{"", "New"}})), 1);
        QStringList kept;
        // The copy lies under a key with a fixed beginning and a varying end, so all settings are
        // searched for it. Comparing the stored text as well matters in the second round, when the
        // copy from the first round is still there and must not be counted.
        const SettingsService::Json all = run(SettingsService::readAll());
        for (auto it = all.begin(); it != all.end(); ++it)
            if (QString::fromStdString(it.key()).startsWith("tp_pc_rundown_damaged_") && it->is_string()
                && it->get<std::string>() == stored)
                kept << QString::fromStdString(it.key());
        EXPECT_EQ(kept.size(), 1) << stored;
        // The append starts a fresh list after damage, so only the new script is in it.
        EXPECT_EQ(run(TeleprompterPcService::getRundown()).size(), 1) << stored;
    }
    // Here the stored value is a list, so the append keeps what it can read: 5 is dropped, "k"
    // stays, and the new script makes two. The return value counts the added scripts only, hence
    // 1.
    run(SettingsService::write("tp_pc_rundown", QStringLiteral(R"([5, {"id":"k","text":"Kept"}])")));
    EXPECT_EQ(run(TeleprompterPcService::addToRundown({{"", "New"}})), 1);
    EXPECT_EQ(run(TeleprompterPcService::getRundown()).size(), 2);

    // Blank texts are skipped; untitled scripts are numbered by their place.
    run(SettingsService::write("tp_pc_rundown", std::nullopt));
    // The revision has already been moved by the appends above, so only the difference is checked.
    // One append raises it by 1 however many scripts it holds, and an append with nothing but
    // blank texts leaves it alone.
    const int rev = TeleprompterPcService::rundownRev();
    EXPECT_EQ(run(TeleprompterPcService::addToRundown({{"", "  \n "}, {"", "Word"}})), 1);
    EXPECT_EQ(TeleprompterPcService::rundownRev(), rev + 1);
    EXPECT_EQ(run(TeleprompterPcService::addToRundown({{"", " "}})), 0);
    EXPECT_EQ(TeleprompterPcService::rundownRev(), rev + 1);
    // The number in a default title is the place in the whole list, not a count of untitled
    // scripts. "Script 1" is stored already, "News" (trimmed) takes place 2, so "b" becomes
    // "Script 3", and the next two become 4 and 5.
    run(TeleprompterPcService::addToRundown({{" News ", "a"}, {"", "b"}}));
    EXPECT_EQ(run(TeleprompterPcService::addToRundown({{"", "c"}, {"", "d"}})), 2);
    read = run(TeleprompterPcService::getRundown());
    QStringList titles;
    for (const TpScriptItem& i : read)
        titles << i.title;
    EXPECT_EQ(titles, QStringList({"Script 1", "News", "Script 3", "Script 4", "Script 5"}));
    // The id ends in the position within one call, which keeps apart scripts that were added
    // together: "c" gets _0 and "d" gets _1.
    EXPECT_TRUE(read[3].id.endsWith("_0"));
    EXPECT_TRUE(read[4].id.endsWith("_1"));

    // The screen removes "News" from the list it read, while the bulletin desk adds a
    // story: neither change is lost.
    QList<TpScriptItem> edited = read;
    // The ids the screen knew when it read the list. With them setRundown can tell a script the
    // screen removed (in seen, not in edited) from one that was added since (stored, but not in
    // seen).
    QSet<QString> seen;
    for (const TpScriptItem& i : read)
        seen.insert(i.id);
    edited.removeAt(1);
    // Both tasks are created before either is waited for, so the two writes overlap. The edited
    // list knows nothing of "Late"; the write has to take that story from the stored list, and it
    // ends up behind the four scripts the screen kept.
    auto add = TeleprompterPcService::addToRundown({{"Late", "story"}});
    auto set = TeleprompterPcService::setRundown(edited, seen);
    EXPECT_EQ(run(std::move(add)), 1);
    run(std::move(set));
    titles.clear();
    for (const TpScriptItem& i : run(TeleprompterPcService::getRundown()))
        titles << i.title;
    EXPECT_EQ(titles, QStringList({"Script 1", "Script 3", "Script 4", "Script 5", "Late"}));
}

TEST_F(TeleprompterServiceTest, PreferencesClampAndStoreLocaleFreeText)
{
    run(TeleprompterPcService::setWpm(120));
    // A whole number is stored with its decimal part, and a fraction with a point, whatever the
    // number format of the system is.
    EXPECT_EQ(run(SettingsService::readRaw("tp_pc_wpm")), QStringLiteral("120.0"));
    run(TeleprompterPcService::setCuePosition(0.35));
    EXPECT_EQ(run(SettingsService::readRaw("tp_pc_cue_pos")), QStringLiteral("0.35"));

    struct Case {
        const char* stored;
        double wpm;
    };
    // Numbers outside the range are clamped, so 300 reads as 260 and 0 as 1. Text that is not a
    // finite number gives the default 120; "inf" therefore does not become the upper limit.
    for (const Case& c : {Case{"300", 260}, Case{"nan", 120}, Case{"inf", 120}, Case{"abc", 120}, Case{"0", 1}}) {
        run(SettingsService::write("tp_pc_wpm", QString::fromLatin1(c.stored)));
        EXPECT_EQ(run(TeleprompterPcService::getWpm()), c.wpm) << c.stored;
    }
    // The countdown is a whole number of at most 10, so 12.7 reads as 10.
    run(SettingsService::write("tp_pc_countdown", QStringLiteral("12.7")));
    EXPECT_EQ(run(TeleprompterPcService::getCountdown()), 10);
    // Only "true", in upper or lower case, and "1" are shown to read as true; another word such as
    // "yes" reads as false and not as an error.
    for (const auto& [stored, value] : std::vector<std::pair<QString, bool>>{{"TRUE", true}, {"1", true}, {"yes", false}}) {
        run(SettingsService::write("tp_pc_mirror_h", stored));
        EXPECT_EQ(run(TeleprompterPcService::getMirrorH()), value) << stored.toStdString();
    }
    EXPECT_TRUE(run(TeleprompterPcService::getCueLine())) << "missing reads as the default";
    run(TeleprompterPcService::setTextColor(0xFF112233u));
    // Stored as an unsigned decimal: 0xFF112233 is 4279312947, which a signed 32-bit number could
    // not hold, so the read must be unsigned too.
    EXPECT_EQ(run(SettingsService::readRaw("tp_pc_text_color")), QString::number(0xFF112233u));
    EXPECT_EQ(run(TeleprompterPcService::getTextColor()), 0xFF112233u);
}

TEST_F(TeleprompterServiceTest, WordsCountdownAndDispatch)
{
    // A run of mixed blanks, tabs and line ends separates words once, and blanks at either end add
    // no empty word.
    EXPECT_EQ(TeleprompterPcService::wordCount(" \t one  two\n\nthree \r\n"), 3);
    EXPECT_EQ(TeleprompterPcService::wordCount("    "), 0);
    EXPECT_EQ(TeleprompterPcService::countdownText("words", 3), "Ready");
    EXPECT_EQ(TeleprompterPcService::countdownText("words", 1), "Go");
    EXPECT_EQ(TeleprompterPcService::countdownText("words", 2), "Set");
    // The word style has words for 3, 2 and 1 only; a higher count is shown as its digits.
    EXPECT_EQ(TeleprompterPcService::countdownText("words", 5), "5");
    // The number of dots is held between 1 and 10: 0 still draws one dot, and 12 draws ten.
    EXPECT_EQ(TeleprompterPcService::countdownText("dots", 0), QStringLiteral("●"));
    EXPECT_EQ(TeleprompterPcService::countdownText("dots", 12).count(QStringLiteral("●")), 10);
    EXPECT_EQ(TeleprompterPcService::countdownText("numbers", 4), "4");

    QStringList handled;
    TeleprompterPcService::onHotkey([&](const QString& a) { handled << a; });
    // A reference, so what the loop writes below is what dispatch reads.
    TpLive& live = TeleprompterPcService::live();
    struct Case {
        bool open;
        bool pageOpen;
        // The script position counts from zero: at 2 of 3 is the last script, at 0 the first.
        int at;
        int count;
        const char* action;
        // The sentence for whoever sent the action; no value means that there is nothing to tell
        // them.
        std::optional<QString> answer;
    };
    const QString closed = "The teleprompter is closed.";
    // The rows also fix the order of the checks. A closed output refuses first, whatever the
    // action. For a script change the page comes next: at 2 of 3 with the page shut, the answer is
    // about the page and not about the end of the list. An action that dispatch does not know,
    // "dance", is passed to the handler without a sentence.
    const std::vector<Case> cases = {
        {false, true, 0, 3, "close", closed},
        {false, true, 0, 3, "start_stop", closed},
        {true, true, 0, 3, "close", std::nullopt},
        {true, true, 0, 3, "hide_operator", std::nullopt},
        {true, true, 2, 3, "next_script", QStringLiteral("No more scripts.")},
        {true, false, 2, 3, "next_script", QStringLiteral("Open the Teleprompter page on the PC to change scripts.")},
        {true, true, 0, 3, "prev_script", QStringLiteral("This is the first script.")},
        {true, true, 1, 3, "next_script", std::nullopt},
        {true, true, 1, 3, "dance", std::nullopt},
    };
    for (const Case& c : cases) {
        live.open = c.open;
        live.pageOpen = c.pageOpen;
        live.scriptAt = c.at;
        live.scriptCount = c.count;
        EXPECT_EQ(TeleprompterPcService::dispatch(c.action, std::nullopt), c.answer) << c.action;
    }
    // Refused actions must not get through either: next_script ran three times in the rows, and
    // only the one at 1 of 3 is in this list.
    EXPECT_EQ(handled, QStringList({"next_script", "dance"})) << "close and hide_operator reach no handler";

    // A seek goes to the output only with a finite position.
    live.open = true;
    TeleprompterPcService::dispatch("seek_to", std::numeric_limits<double>::quiet_NaN());
    TeleprompterPcService::dispatch("seek_to", std::numeric_limits<double>::infinity());
    TeleprompterPcService::dispatch("seek_to", std::nullopt);
    TeleprompterPcService::dispatch("seek_to", 300.0);
    // dispatch does not wait for the seek it sends. This pause goes out after the four seeks and
    // serves as a marker: once it is counted, an earlier seek would have been counted too, so the
    // count of 1 below is final.
    run(TeleprompterPcService::pause());
    EXPECT_TRUE(testsupport::waitUntil([&] { return fake.count("pause") == 1; }, 5000));
    EXPECT_EQ(fake.count("seekTo"), 1);
    EXPECT_TRUE(fake.last("seekTo") == tpsMap({{"y", 300.0}}));
}

TEST_F(TeleprompterServiceTest, NativeHotkeyCallReachesTheHandler)
{
    QStringList handled;
    TeleprompterPcService::onHotkey([&](const QString& a) { handled << a; });
    struct Case {
        const char* what;
        EncodableValue args;
        bool withHandler;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"with a map", tpsMap({{"action", "go_top"}}), true, {"go_top"}},
        {"without a map", EncodableValue(), true, {}},
        {"with no handler", tpsMap({{"action", "stop"}}), false, {}},
    };
    for (const Case& c : cases) {
        handled.clear();
        // Setting a handler replaces the one before, which is why "go_top" is recorded once and
        // not twice. The last row sets an empty handler, and the call must still be answered.
        TeleprompterPcService::onHotkey(c.withHandler ? TeleprompterPcService::HotkeyHandler(
                                                            [&](const QString& a) { handled << a; })
                                                      : TeleprompterPcService::HotkeyHandler());
        // Shared, because the answer comes later through the event loop and the fake needs the
        // object as well as this loop.
        auto reply = std::make_shared<testsupport::FakeTeleprompter::HotkeyReply>();
        fake.sendHotkey(c.args, reply);
        EXPECT_TRUE(testsupport::waitUntil([&] { return reply->answered; }, 5000)) << c.what;
        // The reply must hold a value and that value must be null; a reply without a value would
        // fail here.
        EXPECT_TRUE(reply->value && reply->value->isNull()) << c.what << ": the receiver always replies null";
        EXPECT_EQ(handled, c.expected) << c.what;
    }
}

// The real plug-in answers the calls the phone servers make.
TEST(TeleprompterRealPlugin, ListsMonitorsAndAnswersStatus)
{
    // A plain test with its own embedding, so no fake stands in the way of the real plug-in.
    testsupport::IsolatedHome home;
    engine_qt::Embedding embedding;
    // Registering puts the native handler in place and has to come before the first call; without
    // it isSupported would be false.
    TeleprompterPluginRegisterWithRegistrar(embedding.pluginRegistry()->registrarForPlugin("TeleprompterPlugin"));
    EXPECT_TRUE(run(TeleprompterPcService::isSupported()));
    const QVariantMap status = run(TeleprompterPcService::status());
    EXPECT_TRUE(status.contains("open"));
    EXPECT_FALSE(TeleprompterPcService::statusFlag(status, "open"));
    // How many monitors there are depends on the computer, and there may be none. So no count is
    // checked, only that the listed ones carry the entries.
    const QList<QVariantMap> monitors = run(TeleprompterPcService::listMonitors());
    for (const QVariantMap& m : monitors)
        EXPECT_TRUE(m.contains("id") && m.contains("width"));
}
