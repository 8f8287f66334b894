// The teleprompter's scrolling state, stepped by hand, and its key names and bar layout.
#include <gtest/gtest.h>

#include <vector>

#include "plugins/teleprompter/teleprompter_hotkeys.h"
#include "plugins/teleprompter/teleprompter_painter.h"
#include "plugins/teleprompter/teleprompter_window.h"

using namespace tarnwicktp;

namespace {

// A window (never opened) with a script of the given height in a 400 x 200 client area.
struct Prompter {
    // The scroll limit follows from the two heights: script height minus half the window's 200
    // rows, and never below 0. A script of 1000 rows can scroll to 900, one of 80 rows not at all.
    explicit Prompter(int32_t scriptHeight = 1000)
    {
        w.setClientSizeForTest(400, 200);
        script(scriptHeight, false);
    }
    void script(int32_t height, bool keep)
    {
        // Four opaque white bytes per pixel. Ten columns are enough, because these tests look at
        // positions and speeds and never at the picture.
        std::vector<uint8_t> rgba(size_t(10) * height * 4, 255);
        w.setScript(rgba.data(), 10, height, keep);
    }
    TeleprompterWindow w;
};

} // namespace

TEST(TeleprompterState, PauseMarksLoopAndTheEnd)
{
    {
        Prompter p; // limit 1000 - 100 = 900
        // The marks are given out of order on purpose: the stop at 100 below must not depend on
        // how the list is sorted.
        p.w.setPauses({300, 100, 200});
        p.w.seekTo(50);
        p.w.play(1000);
        // The count of ten keeps a run that fails to stop from hanging the test.
        for (int i = 0; i < 10 && p.w.isPlaying(); ++i)
            p.w.advance(1.0); // eases fully in one second: 1000 px, past both marks
        EXPECT_DOUBLE_EQ(p.w.currentScrollY(), 100) << "the lower of two crossed marks stops the run";
        EXPECT_FALSE(p.w.isPlaying());
        EXPECT_DOUBLE_EQ(p.w.currentSpeed(), 0);
        p.w.play(1000);
        p.w.advance(0.15); // 0.6 x 1000 x 0.15 = 90 px: does not reach 200
        EXPECT_GT(p.w.currentScrollY(), 100) << "a run from a mark passes it";
        // At full speed this tick would run far past 200, so landing on exactly 200 shows that the
        // position is set to the mark and not merely stopped near it.
        p.w.advance(1.0);
        EXPECT_DOUBLE_EQ(p.w.currentScrollY(), 200);
    }
    {
        Prompter p;
        p.w.setLoop(true);
        p.w.seekTo(890);
        p.w.play(1000);
        p.w.advance(1.0);
        EXPECT_DOUBLE_EQ(p.w.currentScrollY(), 0) << "loop starts again at the top";
        EXPECT_TRUE(p.w.isPlaying());
        // The run is still playing after the loop, already at full speed, so the next tick crosses
        // 900 without another play.
        p.w.setLoop(false);
        p.w.seekTo(890);
        p.w.advance(1.0);
        EXPECT_DOUBLE_EQ(p.w.currentScrollY(), 900);
        EXPECT_FALSE(p.w.isPlaying());
    }
    {
        Prompter p(80); // shorter than half the window: limit 0
        // With a limit of 0 the top and the end are the same place, so a loop could start again
        // for ever without moving.
        p.w.setLoop(true);
        p.w.play(100);
        p.w.advance(0.5);
        EXPECT_DOUBLE_EQ(p.w.currentScrollY(), 0);
        EXPECT_FALSE(p.w.isPlaying()) << "loop with a limit of 0 stops";
    }
}

TEST(TeleprompterState, SpeedEasesAndPlayRules)
{
    Prompter p;
    p.w.play(0);
    EXPECT_FALSE(p.w.isPlaying()) << "play with 0 does not start";
    p.w.play(100);
    // The speed is eased first and then used for the step: 0 + 0.4 x 100 = 40, and 40 x 0.1 s = 4
    // pixels. The second tick closes 0.4 of the remaining 60, which gives 64.
    p.w.advance(0.1); // eases 4 x 0.1 of the way
    EXPECT_NEAR(p.w.currentSpeed(), 40, 1e-9);
    EXPECT_NEAR(p.w.currentScrollY(), 4, 1e-9);
    p.w.advance(0.1);
    EXPECT_NEAR(p.w.currentSpeed(), 64, 1e-9);
    p.w.pause();
    p.w.advance(0.016);
    EXPECT_DOUBLE_EQ(p.w.currentSpeed(), 0) << "speed drops to 0 at the next tick";
    p.w.setSpeed(50);
    EXPECT_FALSE(p.w.isPlaying()) << "a speed while paused does not start";
    p.w.play(50);
    p.w.setSpeed(0);
    EXPECT_FALSE(p.w.isPlaying()) << "speed 0 while playing stops";
}

TEST(TeleprompterState, SeeksScriptsAndTheWheel)
{
    Prompter p;
    struct Case {
        double to, want;
    } seeks[] = {{-5, 0}, {450, 450}, {5000, 900}};
    for (const Case& c : seeks) {
        p.w.seekTo(c.to);
        EXPECT_DOUBLE_EQ(p.w.currentScrollY(), c.want) << c.to;
    }
    p.w.seekBy(-1000);
    EXPECT_DOUBLE_EQ(p.w.currentScrollY(), 0);

    p.w.seekTo(300);
    // The place is kept as a share of the script's height, not of the scroll limit: 300 / 1000 x
    // 2000 = 600.
    p.script(2000, true);
    EXPECT_DOUBLE_EQ(p.w.currentScrollY(), 600) << "keep holds the same place of the script";
    // Started only so that the next script, loaded without keep, has a run to stop as well as a
    // position to reset.
    p.w.play(100);
    p.script(2000, false);
    EXPECT_DOUBLE_EQ(p.w.currentScrollY(), 0);
    EXPECT_FALSE(p.w.isPlaying());

    p.w.seekTo(500);
    // 120 is one wheel notch, and a line step is 60 pixels until it is set: 500 - 60 = 440.
    p.w.scrollByWheel(120);
    EXPECT_DOUBLE_EQ(p.w.currentScrollY(), 440) << "a notch away from the user is one line up";
    p.w.setLineStep(4); // ignored
    p.w.setLineStep(25);
    // Two notches towards the user at 25 pixels each: 440 + 50 = 490.
    p.w.scrollByWheel(-240);
    EXPECT_DOUBLE_EQ(p.w.currentScrollY(), 490);

    // The operator's wheel scrolls the output it is linked to.
    Prompter shortOne(80);
    shortOne.w.seekTo(30);
    EXPECT_DOUBLE_EQ(shortOne.w.currentScrollY(), 0) << "a picture shorter than half the window";
}

TEST(TeleprompterHotkeyNames, MapToVirtualKeys)
{
    // A result of 0 means that the name is no key. Names are case-sensitive, and the numpad names
    // need their space. F1 to F24 are accepted, with trailing characters after the number ignored,
    // while a lone F is the letter.
    struct Case {
        const char* name;
        uint32_t vk;
    } cases[] = {{"A", 0x41},    {"a", 0},         {"Z", 0x5A},       {"7", 0x37},         {"F1", 0x70},
                 {"F24", 0x87},  {"F25", 0},       {"F0", 0},         {"F1X", 0x70},       {"F", 0x46},
                 {"SPACE", 0x20}, {"Space", 0},    {"PLUS", 0xBB},    {"=", 0xBB},         {"NUMPAD 7", 0x67},
                 {"NUMPAD7", 0}, {"NUMPAD ENTER", 0x0D}, {"ARROW LEFT", 0x25}, {"PAGE DOWN", 0x22}, {"", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(virtualKeyFromName(c.name), c.vk) << c.name;
    EXPECT_EQ(keysymsForVirtualKey(0x0D), (std::vector<uint32_t>{0xFF0D, 0xFF8D})) << "Return and keypad Enter";
    EXPECT_EQ(keysymsForVirtualKey(0xBB), (std::vector<uint32_t>{0x3D})) << "PLUS is the equal key";
    EXPECT_EQ(keysymsForVirtualKey(0x74), (std::vector<uint32_t>{0xFFC2})) << "F5";
    // Letters map to the lower-case keysym, although the key names are upper-case.
    EXPECT_EQ(keysymsForVirtualKey(0x41), (std::vector<uint32_t>{'a'}));
    EXPECT_TRUE(keysymsForVirtualKey(0).empty());
}

TEST(TeleprompterBar, LayoutBelowAndAbove960Pixels)
{
    // Nine buttons have eight gaps of 8 pixels times the scale, and the row is centred. At 960
    // that is 9 x 96 + 64 = 928, leaving 16 on each side. 1920 at scale 2 still gets the wide
    // buttons, so the switch at 960 follows the scaled width.
    struct Case {
        int32_t width;
        float scale;
        int32_t buttonWidth, firstLeft;
    } cases[] = {{959, 1.0f, 44, (959 - 9 * 44 - 64) / 2}, {960, 1.0f, 96, 16}, {1920, 2.0f, 192, (1920 - 9 * 192 - 8 * 16) / 2}};
    for (const Case& c : cases) {
        int32_t barTop = 0;
        auto buttons = layoutButtons(c.width, 600, c.scale, false, false, barTop);
        ASSERT_EQ(buttons.size(), 9u);
        EXPECT_EQ(barTop, 600 - int32_t(60 * c.scale));
        EXPECT_EQ(buttons[0].right - buttons[0].left, c.buttonWidth) << c.width;
        EXPECT_EQ(buttons[0].left, c.firstLeft) << c.width;
        EXPECT_EQ(buttons[8].action, "close");
    }
    int32_t barTop = 0;
    // With both flags set there are two rows: entries 0 to 8 are the main row and 9 to 17 the
    // extended one, which adds 50 pixels to the bar's 60.
    auto op = layoutButtons(300, 200, 1.0f, true, true, barTop);
    ASSERT_EQ(op.size(), 18u);
    EXPECT_EQ(op[8].action, "hide_operator");
    EXPECT_EQ(op[9].action, "font_down");
    EXPECT_EQ(barTop, 200 - 110);
    // The smallest windows keep both rows whole: narrower buttons, never cut ones.
    for (const auto& b : op) {
        EXPECT_GE(b.left, 0) << b.action;
        EXPECT_LE(b.right, 300) << b.action;
        EXPECT_GE(b.right - b.left, 20) << b.action;
    }
    EXPECT_GE(layoutButtons(400, 200, 1.0f, true, true, barTop)[9].right
                  - layoutButtons(400, 200, 1.0f, true, true, barTop)[9].left,
              30)
        << "the extended row is 30 wide while it fits";
    EXPECT_EQ(op[4].top, barTop + 50 + 11) << "the main row sits below the extended one";
}
