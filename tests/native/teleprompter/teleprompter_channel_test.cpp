// The teleprompter channel as the application calls it, with its windows on two
// screens of Qt's offscreen platform, and the "hotkey" calls it sends back.
#include <QApplication>
#include <QCloseEvent>
#include <QWindow>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <unistd.h>
#include <fstream>
#include <thread>

#include "engine_qt/embedding.h"
#include "frame_forge/frame_forge.h"
#include "plugins/teleprompter/teleprompter_plugin.h"
#include "plugins/teleprompter/teleprompter_window.h"
#include "support/channel_client.h"

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;
using testsupport::ChannelReply;
using testsupport::encodableMap;
using testsupport::spinUntil;

namespace {

// The offscreen platform reads its screens from a file when the application starts; the
// file is this process's own and goes when the process ends.
class ScreensFile {
public:
    ScreensFile()
        : path_((std::filesystem::temp_directory_path() /
                 ("tarnwick_two_screens_" + std::to_string(getpid()) + ".json")).string())
    {
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    ~ScreensFile()
    {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Two screens side by side, the first one primary, unless a platform was chosen.
const bool kScreensConfigured = [] {
    // This runs during static initialisation, before main, so the variable is set by the time an
    // application object is made there. A platform already chosen is left alone and gives false.
    if (std::getenv("QT_QPA_PLATFORM"))
        return false;
    // One file per process: the cases of this group run side by side.
    static const ScreensFile file;
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the variable points to it.
    std::ofstream(file.path()) << R"({"screens": [
        {"name": "Main", "x": 0, "y": 0, "width": 1600, "height": 900, "logicalDpi": 96, "dpr": 1},
        {"name": "Side", "x": 1600, "y": 0, "width": 1280, "height": 1024, "logicalDpi": 96, "dpr": 1}]})";
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + file.path()).c_str(), 1);
    return true;
}();

// Finds a visible top-level window by title. The default QSize counts as empty and matches any
// size; a given size tells the output from the operator, which share the title.
QWidget* shownWindow(const QSize& size = {})
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == "Teleprompter" && (size.isEmpty() || w->size() == size))
            return w;
    return nullptr;
}

// Each test gets a fresh embedding with the plug-in registered and a client playing the
// application's side. Calls sent back by the plug-in are kept in hotkeys as "method:action", with
// "?" when the action is missing or not a string.
class TeleprompterChannel : public ::testing::Test {
protected:
    void SetUp() override
    {
        TeleprompterPluginRegisterWithRegistrar(embedding.pluginRegistry()->registrarForPlugin("TeleprompterPlugin"));
        client.channel().setMethodCallHandler(
            [this](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
                const auto* args = call.argumentMap();
                const auto* action = args ? args->find(EncodableValue("action")) != args->end()
                                                ? args->at(EncodableValue("action")).getIf<std::string>()
                                                : nullptr
                                          : nullptr;
                hotkeys.push_back(call.methodName() + ":" + (action ? *action : "?"));
                // Each call is answered, so the sender is not left with an open result.
                result->success();
            });
    }
    void TearDown() override { embedding.shutdown(); }

    // With no args this sends an empty map, not a null value; tests that need another kind of
    // argument use client.call directly.
    ChannelReply call(const char* method, EncodableMap args = {}) { return client.call(method, EncodableValue(args)); }

    // Declared before client, whose initialiser takes the messenger from it; the reverse order of
    // destruction then removes client first.
    engine_qt::Embedding embedding;
    testsupport::ChannelClient client{embedding.messenger(), tarnwick::kTeleprompterChannel};
    std::vector<std::string> hotkeys;
};

// Walks one session through its window states: no window, windowed output, full-screen output,
// operator added, everything closed. The steps build on each other, so their order matters.
TEST_F(TeleprompterChannel, MonitorsAndWindowPlacement)
{
    // The pixel numbers below hold only for the two configured screens, so a platform chosen from
    // outside fails here.
    ASSERT_TRUE(kScreensConfigured) << "runs on the offscreen platform with two screens";
    ChannelReply monitors = call("listMonitors");
    // The reference points into monitors, which must outlive it.
    const auto& list = monitors.value.get<EncodableList>();
    ASSERT_EQ(list.size(), 2u);
    const auto& first = list[0].get<EncodableMap>();
    EXPECT_EQ(first.at(EncodableValue("primary")), EncodableValue(true));
    EXPECT_EQ(first.at(EncodableValue("id")), EncodableValue("Main"));
    EXPECT_EQ(first.at(EncodableValue("width")), EncodableValue(1600));
    // The display name is numbered by position, while the id is the platform's own screen name;
    // openOutput below selects by that id.
    EXPECT_EQ(list[1].get<EncodableMap>().at(EncodableValue("name")), EncodableValue("Screen 2"));

    EXPECT_EQ(call("openOperator").value, EncodableValue(false)) << "no operator without the output";
    EXPECT_EQ(shownWindow(), nullptr);

    // Windowed on the second screen: 42 % x 70 %, one twentieth from its right edge.
    ChannelReply open = call("openOutput", encodableMap({{"windowed", EncodableValue(1)}, {"monitor", EncodableValue("Side")}}));
    // Sizes are cut to whole pixels: 1280 * 0.42 = 537.6 gives 537 and 1024 * 0.70 = 716.8 gives
    // 716.
    EXPECT_EQ(open.field("ok"), EncodableValue(true));
    EXPECT_EQ(open.field("width"), EncodableValue(537));
    EXPECT_EQ(open.field("height"), EncodableValue(716));
    QWidget* windowed = shownWindow();
    ASSERT_TRUE(windowed);
    // The margin is 1280 / 20 = 64, so the left edge is 2279; centring vertically gives a top of
    // 154.
    EXPECT_EQ(windowed->geometry(), QRect(1600 + 1280 - 64 - 537, (1024 - 716) / 2, 537, 716));

    // The same flag again moves the same window; an unknown id means the primary screen.
    open = call("openOutput", encodableMap({{"windowed", EncodableValue(true)}, {"monitor", EncodableValue("HDMI-9")}}));
    // Comparing pointers shows that the window was reused and not rebuilt. On the 1600 x 900
    // screen the margin is 80, which puts it at (848, 135).
    EXPECT_EQ(shownWindow(), windowed);
    EXPECT_EQ(windowed->geometry(), QRect(1600 - 80 - 672, (900 - 630) / 2, 672, 630));
    // The other flag makes a new, full-screen window.
    open = call("openOutput", encodableMap({{"monitor", EncodableValue("nope")}}));
    EXPECT_EQ(open.field("width"), EncodableValue(1600));
    EXPECT_EQ(open.field("height"), EncodableValue(900));
    // The condition is never true, so this simply lets events run until the time is up before
    // windows are looked for.
    spinUntil([] { return false; }, 50);
    // Asking by size keeps the earlier 672 x 630 window from being taken for the new one.
    QWidget* full = shownWindow(QSize(1600, 900));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->geometry().topLeft(), QPoint(0, 0));

    // The operator: 30 % x 38 % in the lower left of the primary screen.
    EXPECT_EQ(call("openOperator").value, EncodableValue(true));
    // 1600 * 0.30 = 480 and 900 * 0.38 = 342. The gaps are 40 on the left and 75 below, so the top
    // is at 483.
    QWidget* op = shownWindow(QSize(480, 342));
    ASSERT_TRUE(op);
    EXPECT_EQ(op->geometry().topLeft(), QPoint(40, 900 - 75 - 342));
    EXPECT_EQ(call("openOperator").value, EncodableValue(true)) << "open again only shows it";

    // A close from the window manager is refused, and no prompter window keeps the program
    // running (quitting is checked on a real X server).
    // The platform hands the window manager's close to the widget's window, as here.
    ASSERT_TRUE(op->windowHandle());
    // A new QCloseEvent starts out accepted, so finding it not accepted afterwards proves that the
    // window refused it.
    QCloseEvent fromOutside;
    QCoreApplication::sendEvent(op->windowHandle(), &fromOutside);
    EXPECT_FALSE(fromOutside.isAccepted());
    EXPECT_TRUE(op->isVisible());
    EXPECT_FALSE(op->testAttribute(Qt::WA_QuitOnClose));
    EXPECT_FALSE(full->testAttribute(Qt::WA_QuitOnClose));
    EXPECT_TRUE(op->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(op->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    ChannelReply s = call("status");
    EXPECT_EQ(s.field("open"), EncodableValue(true));
    EXPECT_EQ(s.field("operatorOpen"), EncodableValue(true));
    // Closing the output takes the operator with it, as the second status shows.
    EXPECT_EQ(call("closeOutput").value, EncodableValue(true));
    s = call("status");
    EXPECT_EQ(s.field("open"), EncodableValue(false));
    EXPECT_EQ(s.field("operatorOpen"), EncodableValue(false));
    spinUntil([] { return false; }, 50);
    EXPECT_EQ(shownWindow(), nullptr);
}

TEST_F(TeleprompterChannel, ScriptStateAndArguments)
{
    // A picture of 100 x 10 needs 100 * 10 * 4 = 4000 bytes. One byte less, a list of 32-bit
    // integers or a missing height is turned down with false.
    struct Case {
        const char* what;
        EncodableMap args;
        bool ok;
    } scripts[] = {
        {"3999 bytes", encodableMap({{"rgba", EncodableValue(std::vector<uint8_t>(3999, 255))}, {"width", EncodableValue(100)}, {"height", EncodableValue(10)}}), false},
        {"4000 bytes", encodableMap({{"rgba", EncodableValue(std::vector<uint8_t>(4000, 255))}, {"width", EncodableValue(100)}, {"height", EncodableValue(10)}}), true},
        {"integers, not bytes", encodableMap({{"rgba", EncodableValue(std::vector<int32_t>(4000, 255))}, {"width", EncodableValue(100)}, {"height", EncodableValue(10)}}), false},
        {"no height", encodableMap({{"rgba", EncodableValue(std::vector<uint8_t>(4000, 255))}, {"width", EncodableValue(100)}}), false},
    };
    for (const Case& c : scripts)
        EXPECT_EQ(call("setScript", c.args).value, EncodableValue(c.ok)) << c.what;

    // 3000 rows leave room for the scroll positions used below. The height goes in as a 64-bit
    // integer here, the width as a 32-bit one.
    const std::vector<uint8_t> tall(size_t(100) * 3000 * 4, 200);
    ASSERT_EQ(call("setScript", encodableMap({{"rgba", EncodableValue(tall)}, {"width", EncodableValue(100)}, {"height", EncodableValue(int64_t(3000))}})).value,
              EncodableValue(true));
    // Pauses: the string is skipped, the numbers sorted; a run from 0 stops at 50.5.
    EXPECT_EQ(call("setPauses", encodableMap({{"ys", EncodableValue(EncodableList{EncodableValue(100), EncodableValue(50.5), EncodableValue("x")})}})).value,
              EncodableValue(true));
    // Driving the output directly moves the scroll by a fixed step instead of by real time. One
    // step at 1000 would run past both pauses, so stopping at 50.5 shows that the smaller one is
    // met first although it was sent second.
    tarnwicktp::TeleprompterOutput().play(1000);
    tarnwicktp::TeleprompterOutput().advance(1.0);
    EXPECT_DOUBLE_EQ(call("status").field("scrollY").get<double>(), 50.5);

    EXPECT_EQ(call("play", encodableMap({{"pixelsPerSecond", EncodableValue(80)}})).value, EncodableValue(true));
    EXPECT_EQ(call("status").field("playing"), EncodableValue(true));
    // The call still answers true, but the missing speed ends the playing started just before.
    EXPECT_EQ(call("play", EncodableMap{}).value, EncodableValue(true));
    EXPECT_EQ(call("status").field("playing"), EncodableValue(false)) << "play without a speed";
    call("seekTo", encodableMap({{"y", EncodableValue(int64_t(700))}}));
    EXPECT_DOUBLE_EQ(call("status").field("scrollY").get<double>(), 700);
    call("goToTop");
    EXPECT_DOUBLE_EQ(call("status").field("scrollY").get<double>(), 0);
    EXPECT_TRUE(client.call("noSuchMethod").notImplemented);
    // An argument that is not a map is tolerated by a method that needs no values.
    EXPECT_EQ(client.call("pause", EncodableValue("not a map")).value, EncodableValue(true));
}

// Numbers no sender should send, in every key of every state method: each call is
// answered and the scroll position stays a finite number.
TEST_F(TeleprompterChannel, HostileNumbersLeaveTheScrollFinite)
{
    // A valid script is loaded first, so that the scroll has something to move over.
    const std::vector<uint8_t> script(size_t(100) * 300 * 4, 200);
    ASSERT_EQ(call("setScript", encodableMap({{"rgba", EncodableValue(script)}, {"width", EncodableValue(100)}, {"height", EncodableValue(300)}})).value,
              EncodableValue(true));
    // The last value is the smallest 32-bit integer, written as a subtraction because 2147483648
    // does not fit an int literal.
    for (const EncodableValue& hostile : {EncodableValue(std::nan("")), EncodableValue(std::numeric_limits<double>::infinity()),
                                          EncodableValue(1e300), EncodableValue(-1e300), EncodableValue(int32_t(-2147483647 - 1))}) {
        // One map carries the same value under all the keys, so it can be passed unchanged to each
        // method. It has no rgba entry, so setScript sees only the bad sizes.
        EncodableMap args;
        for (const char* key : {"pixelsPerSecond", "dy", "y", "px", "position", "color", "ys", "width", "height"})
            args[EncodableValue(key)] = hostile;
        for (const char* method : {"play", "setSpeed", "seekBy", "seekTo", "setLineStep", "setCueLine", "setPauses",
                                   "setBackground", "setScript", "setLoop"})
            EXPECT_TRUE(call(method, args).done) << method;
        // Advancing after the calls lets a bad speed or position that was stored work its way into
        // the scroll. State carries over to the next value, since nothing is reset between rounds.
        tarnwicktp::TeleprompterOutput().advance(1.0);
        const EncodableValue scrollY = call("status").field("scrollY");
        ASSERT_TRUE(scrollY.is<double>());
        EXPECT_TRUE(std::isfinite(scrollY.get<double>())) << scrollY.get<double>();
    }
    call("pause");
    call("goToTop");
}

// Covers both ways a posted name travels: straight to a registered plug-in, and held back until
// one is registered.
TEST_F(TeleprompterChannel, ActionsReachTheAppInOrderAndWaitForAChannel)
{
    // Presses from another thread and clicks: each its own call, in order.
    std::thread presser([] {
        for (const char* a : {"start_stop", "speed_up", "speed_up", "go_top"})
            tarnwicktp::postHotkeyAction(a);
    });
    // All four names are posted before the wait begins, so the comparison covers the complete
    // sequence. The repeated speed_up must arrive twice, not merged into one.
    presser.join();
    ASSERT_TRUE(spinUntil([&] { return hotkeys.size() == 4; }, 3000));
    EXPECT_EQ(hotkeys, (std::vector<std::string>{"hotkey:start_stop", "hotkey:speed_up", "hotkey:speed_up", "hotkey:go_top"}));

    // Without a registered plug-in the names wait for the next one.
    embedding.shutdown();
    // Posted while no plug-in is registered: the first embedding is shut down and the next does
    // not exist yet. TearDown later calls shutdown on that first embedding a second time.
    tarnwicktp::postHotkeyAction("stop");
    engine_qt::Embedding next;
    testsupport::ChannelClient app{next.messenger(), tarnwick::kTeleprompterChannel};
    std::vector<std::string> later;
    // The handler is set before the plug-in is registered, so the waiting name finds a receiver
    // whenever it is delivered.
    app.channel().setMethodCallHandler([&](const engine::MethodCall& c, std::unique_ptr<engine::MethodResult> r) {
        later.push_back(c.methodName());
        r->success();
    });
    TeleprompterPluginRegisterWithRegistrar(next.pluginRegistry()->registrarForPlugin("TeleprompterPlugin"));
    EXPECT_TRUE(spinUntil([&] { return later.size() == 1; }, 3000)) << "the queued name was kept";
    // Shuts down while later, which the handler writes to by reference, still exists.
    next.shutdown();
}

// With no display to connect to, arming cannot work, so a set DISPLAY skips the test.
TEST_F(TeleprompterChannel, HotkeysFailWithoutAnXServer)
{
    if (std::getenv("DISPLAY"))
        GTEST_SKIP() << "an X display is set";
    EncodableList keys;
    for (const char* k : {"F5", "A"})
        keys.emplace_back(encodableMap({{"ctrl", EncodableValue(1)}, {"key", EncodableValue(k)}, {"action", EncodableValue(std::string("act_") + k)}}));
    keys.emplace_back(EncodableValue(3)); // skipped
    ChannelReply r = call("armHotkeys", encodableMap({{"keys", EncodableValue(keys)}}));
    // The reply lists the actions that could not be armed, in the order sent; the bare number adds
    // no entry.
    EXPECT_EQ(r.value, EncodableValue(EncodableList{EncodableValue("act_F5"), EncodableValue("act_A")}));
}

} // namespace
