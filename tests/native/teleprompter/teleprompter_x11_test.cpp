// The teleprompter on a real X server (run under Xvfb): global hotkeys pressed with
// xdotool while another window has the focus, and screenshots of its windows.
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "../render/render_test_support.h"
#include "engine_qt/embedding.h"
#include "frame_forge/frame_forge.h"
#include "plugins/teleprompter/teleprompter_painter.h"
#include "platform/global_hotkeys.h"
#include "support/channel_client.h"
#include "support/test_paths.h"

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;
using testsupport::encodableMap;
using testsupport::spinUntil;

namespace {

// A set DISPLAY is not enough, since Qt can still run on another platform plugin. The platform
// name is known only once the application object exists.
bool onX() { return std::getenv("DISPLAY") && QGuiApplication::platformName() == "xcb"; }

// Builds one entry of the armHotkeys list. The ctrl flag travels as the integer 1 or 0, not as a
// bool.
EncodableValue binding(bool ctrl, const char* key, const char* action)
{
    return EncodableValue(encodableMap(
        {{"ctrl", EncodableValue(ctrl ? 1 : 0)}, {"key", EncodableValue(key)}, {"action", EncodableValue(action)}}));
}

// Registers the plugin on an embedding of its own and plays the application's side of the channel:
// test bodies send method calls through the client, and whatever the plugin sends back is
// collected in calls by its action name.
class OnXServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The skip leaves SetUp here and the test body does not run, but TearDown still does, so
        // shutdown must also cope with an embedding on which no plugin was registered.
        if (!onX())
            GTEST_SKIP() << "needs an X server (run under xvfb-run)";
        TeleprompterPluginRegisterWithRegistrar(embedding.pluginRegistry()->registrarForPlugin("TeleprompterPlugin"));
        client.channel().setMethodCallHandler(
            [this](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
                const EncodableMap* args = call.argumentMap();
                // Without arguments the iterator is only a placeholder; the next line tests args
                // first and so never compares it. A call with no action is recorded as "?" so that
                // it still counts.
                auto it = args ? args->find(EncodableValue("action")) : EncodableMap::const_iterator{};
                calls.push_back(args && it != args->end() ? it->second.get<std::string>() : "?");
                result->success();
            });
    }
    void TearDown() override { embedding.shutdown(); }

    // Waits a moment for anything more to arrive, then gives what came.
    std::vector<std::string> settle()
    {
        // The condition is never true, so this handles events for the full 400 ms. The returned
        // list holds everything since the last clear, not just what came during this wait.
        spinUntil([] { return false; }, 400);
        return calls;
    }

    // Declared before the client, which is built from its messenger and so must be destroyed
    // first.
    engine_qt::Embedding embedding;
    testsupport::ChannelClient client{embedding.messenger(), tarnwick::kTeleprompterChannel};
    std::vector<std::string> calls;
};

TEST_F(OnXServer, GlobalHotkeysReachTheAppOncePerPress)
{
    // Takes the focus, so that the key presses below can reach the plugin only through its global
    // grabs and not as ordinary window input.
    QWidget other;
    other.setWindowTitle("Another program");
    other.resize(300, 200);
    other.show();
    other.activateWindow();
    spinUntil([] { return false; }, 200);

    // X lets only one client grab a given key with given modifiers, so while this object lives the
    // plugin cannot have F7. It has to stay in scope to the end of the test.
    platform::GlobalHotkeys otherClient; // another X client holding F7
    ASSERT_TRUE(otherClient.open());
    ASSERT_TRUE(otherClient.grab({0xFFC4}, 0, 1));

    // Only start_stop and f1 can be armed: F1X is read as F1. The others repeat a combination, ask
    // for the key held above or carry a name that is no key.
    EncodableList keys{binding(true, "F5", "start_stop"), binding(true, "F5", "duplicate"),
                       binding(false, "F7", "taken"),     binding(false, "F25", "f25"),
                       binding(false, "a", "lower_a"),    binding(false, "NUMPAD7", "numpad7"),
                       binding(false, "F0", "f0"),        binding(false, "F1X", "f1")};
    // The reply lists the actions that could not be armed, in the order of the request.
    testsupport::ChannelReply armed = client.call("armHotkeys", EncodableValue(encodableMap({{"keys", EncodableValue(keys)}})));
    EXPECT_EQ(armed.value, EncodableValue(EncodableList{EncodableValue("duplicate"), EncodableValue("taken"),
                                                       EncodableValue("f25"), EncodableValue("lower_a"),
                                                       EncodableValue("numpad7"), EncodableValue("f0")}));

    ASSERT_TRUE(rendertest::run({"xdotool", "key", "ctrl+F5"}));
    EXPECT_EQ(settle(), std::vector<std::string>{"start_stop"});

    // X matches a grab against the exact modifier state, and Num Lock is part of it, so Ctrl+F5
    // has to be caught with the lock on too. The second Num_Lock switches it off again for the
    // later presses. The expected sizes are running totals, as calls is not cleared in between.
    ASSERT_TRUE(rendertest::run({"xdotool", "key", "Num_Lock", "ctrl+F5", "Num_Lock"}));
    EXPECT_EQ(settle().size(), 2u) << "Num Lock on: still one press";

    // Held for a second, while the server repeats it.
    ASSERT_TRUE(rendertest::run({"xdotool", "keydown", "ctrl+F5", "sleep", "1", "keyup", "ctrl+F5"}));
    EXPECT_EQ(settle().size(), 3u) << "a held key reports once";

    // Emptied so that the next comparison can check the exact order. F7 is pressed too but goes to
    // the other client, so three actions are expected from four presses.
    calls.clear();
    ASSERT_TRUE(rendertest::run({"xdotool", "key", "--delay", "5", "ctrl+F5", "F1", "ctrl+F5", "F7"}));
    EXPECT_EQ(settle(), (std::vector<std::string>{"start_stop", "f1", "start_stop"}));

    // An empty list lets every key go.
    EXPECT_EQ(client.call("armHotkeys", EncodableValue(EncodableMap{})).value, EncodableValue(EncodableList{}));
    // The same press that reported before must now leave the list empty.
    calls.clear();
    ASSERT_TRUE(rendertest::run({"xdotool", "key", "ctrl+F5"}));
    EXPECT_TRUE(settle().empty());
}

// A script of numbered lines, as the application renders it.
std::vector<uint8_t> scriptPicture(int width, int height)
{
    // At four bytes per pixel the rows need no padding, so the image's bytes are exactly width x
    // height x 4, in RGBA order.
    QImage img(width, height, QImage::Format_RGBA8888);
    img.fill(Qt::black);
    QPainter p(&img);
    p.setPen(Qt::white);
    QFont f("DejaVu Sans");
    f.setPixelSize(44);
    p.setFont(f);
    // One line every 70 rows for as long as its top is inside the picture; 2800 rows give 40
    // lines.
    for (int i = 0; i * 70 < height; ++i)
        p.drawText(QRect(20, i * 70, width - 40, 70), Qt::AlignCenter,
                   QString("Line %1: the quick brown fox jumps").arg(i + 1));
    p.end();
    return std::vector<uint8_t>(img.constBits(), img.constBits() + img.sizeInBytes());
}

TEST_F(OnXServer, WindowsOnScreen)
{
    const auto dir = testsupport::buildDir() / "test-output" / "teleprompter";
    std::filesystem::create_directories(dir);
    // The wait gives the windows time to appear and paint before the root window, and so the whole
    // screen, is captured.
    auto shot = [&](const char* name) {
        spinUntil([] { return false; }, 400);
        EXPECT_TRUE(rendertest::run({"import", "-window", "root", (dir / name).string()}));
    };
    client.call("setScript", EncodableValue(encodableMap({{"rgba", EncodableValue(scriptPicture(900, 2800))},
                                                          {"width", EncodableValue(900)},
                                                          {"height", EncodableValue(2800)}})));
    client.call("setInfo", EncodableValue(encodableMap({{"text", EncodableValue("Studio 2 · take 3")}})));
    client.call("setOverlay", EncodableValue(encodableMap({{"text", EncodableValue("")}})));
    EXPECT_EQ(client.call("openOutput", EncodableValue(EncodableMap{})).field("ok"), EncodableValue(true));
    client.call("play", EncodableValue(encodableMap({{"pixelsPerSecond", EncodableValue(120)}})));
    shot("screen_fullscreen_playing.png");

    // Holds the picture still for the remaining shots.
    client.call("pause");
    // The output is still open here, so this call also covers going from full screen to a window
    // without closing first.
    client.call("openOutput", EncodableValue(encodableMap({{"windowed", EncodableValue(true)}})));
    shot("screen_windowed.png");

    EXPECT_EQ(client.call("openOperator").value, EncodableValue(true));
    // The colour is sent as a 64-bit integer because an opaque ARGB value does not fit a signed
    // 32-bit one.
    client.call("setCueLine", EncodableValue(encodableMap({{"position", EncodableValue(0.35)}, {"color", EncodableValue(int64_t(0xFFFFD000))}})));
    shot("screen_windowed_and_operator.png");
    client.call("closeOutput");
}

// The windowed output cannot be sized below what its bar needs: sized to 100 by 80 it
// keeps the width at which the nine buttons stand apart and the reading time shows whole.
TEST_F(OnXServer, TheWindowedOutputKeepsTheRoomItsControlsNeed)
{
    client.call("setScript", EncodableValue(encodableMap({{"rgba", EncodableValue(scriptPicture(900, 2800))},
                                                          {"width", EncodableValue(900)},
                                                          {"height", EncodableValue(2800)}})));
    client.call("setInfo", EncodableValue(encodableMap({{"text", EncodableValue("120 wpm  \u00B7  0:00 / 4:30")}})));
    ASSERT_EQ(client.call("openOutput", EncodableValue(encodableMap({{"windowed", EncodableValue(true)}}))).field("ok"),
              EncodableValue(true));
    // The plugin's window is not handed out, so it is looked up by its title among the visible
    // top-level widgets.
    QWidget* window = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == QLatin1String("Teleprompter"))
                window = w;
        return window != nullptr;
    }, 3000));
    window->resize(100, 80);
    int32_t least = 0, leastHeight = 0;
    tarnwicktp::minimumWindowSize(least, leastHeight);
    // The width as the plugin itself reports it, or 0 when the status has none. Comparing it with
    // the widget's width shows whether the resize has reached the plugin.
    const auto sized = [&] {
        const EncodableValue status = client.call("status").value;
        const auto* map = status.getIf<EncodableMap>();
        const auto it = map ? map->find(EncodableValue("width")) : EncodableMap::const_iterator{};
        return map && it != map->end() ? int(it->second.longValue()) : 0;
    };
    // A width under 200 ends the wait at once, so that a minimum that does not hold fails in the
    // next check instead of after three seconds.
    ASSERT_TRUE(spinUntil([&] { return window->width() < 200 || sized() == window->width(); }, 3000));
    EXPECT_EQ(window->width(), least);
    EXPECT_EQ(window->height(), leastHeight);
    EXPECT_EQ(sized(), least) << "the output draws at the width it keeps";
    int32_t barTop = 0;
    const auto buttons = tarnwicktp::layoutButtons(window->width(), window->height(), 1.0f, true, false, barTop);
    // The layout includes the extended row. Entry 9 begins that row, so it is not compared with
    // entry 8, the last of the main one.
    for (size_t i = 1; i < buttons.size(); ++i)
        if (i != 9) {
            EXPECT_LT(buttons[i - 1].right, buttons[i].left) << buttons[i - 1].action << " runs into " << buttons[i].action;
        }
    EXPECT_GE(buttons.front().left, 0);
    EXPECT_LE(buttons[8].right, window->width());
    const auto dir = testsupport::buildDir() / "test-output" / "teleprompter";
    std::filesystem::create_directories(dir);
    spinUntil([] { return false; }, 400);
    EXPECT_TRUE(rendertest::run({"import", "-window", "root", (dir / "screen_windowed_smallest.png").string()}));
    client.call("closeOutput");
}

// The program of the test below, run as a process of its own: a main window and both
// prompter windows; the main window is closed and the event loop must end by itself.
TEST_F(OnXServer, DISABLED_MainWindowClosedWithThePrompterOpen)
{
    // Qt ends the event loop after the last window closes only while this is on, and that is the
    // ending the test is about.
    QApplication::setQuitOnLastWindowClosed(true);
    QWidget main;
    main.setWindowTitle("Main window");
    main.resize(400, 300);
    main.show();
    client.call("setScript", EncodableValue(encodableMap({{"rgba", EncodableValue(scriptPicture(400, 800))},
                                                          {"width", EncodableValue(400)},
                                                          {"height", EncodableValue(800)}})));
    ASSERT_EQ(client.call("openOutput", EncodableValue(encodableMap({{"windowed", EncodableValue(true)}}))).field("ok"),
              EncodableValue(true));
    ASSERT_EQ(client.call("openOperator").value, EncodableValue(true));
    client.call("play", EncodableValue(encodableMap({{"pixelsPerSecond", EncodableValue(60)}})));
    spinUntil([] { return false; }, 300);
    // Queued so that the close happens inside exec() below; a quit before the loop runs would have
    // no effect. The line is flushed because stdout is buffered when it goes to a pipe, and the
    // parent process waits for it to start its clock.
    QTimer::singleShot(0, &main, [&main] {
        std::printf("closing the main window\n");
        std::fflush(stdout);
        main.close();
    });
    // A way out if the loop does not end: code 3 then fails the comparison with 0.
    QTimer::singleShot(30000, [] { QCoreApplication::exit(3); });
    EXPECT_EQ(QApplication::exec(), 0) << "the event loop went on after the main window closed";
}

TEST_F(OnXServer, ClosingTheMainWindowEndsTheProgramWhileThePrompterIsOpen)
{
    // Runs this same test program again with just the disabled test, as quitting the application's
    // event loop is better watched from outside. Both flags are needed, since a filter alone does
    // not run a disabled test.
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=OnXServer.DISABLED_MainWindowClosedWithThePrompterOpen"});
    ASSERT_TRUE(child.waitForStarted());
    QByteArray out;
    // Reads until the child says that it is closing its window, so its start-up time does not
    // count towards the second allowed below. The loop also ends when the child exits or is silent
    // for a minute.
    while (!out.contains("closing the main window") && child.state() == QProcess::Running)
        if (child.waitForReadyRead(60000))
            out += child.readAll();
        else
            break;
    ASSERT_TRUE(out.contains("closing the main window")) << out.toStdString();
    // One second is far below the child's own 30-second way out, so an ending by that timer cannot
    // pass for a proper one.
    const bool ended = child.waitForFinished(1000);
    if (!ended) {
        // The second wait reaps the killed child, so that its exit status is final and the
        // QProcess is not destroyed while it still runs.
        child.kill();
        child.waitForFinished();
    }
    out += child.readAll();
    EXPECT_TRUE(ended) << "still running a second after its main window closed";
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
}

} // namespace
