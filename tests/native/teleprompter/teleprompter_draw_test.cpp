// Frames of the output and operator windows drawn with Cairo at a small size; each is
// written to test-output/teleprompter/ for a look.
#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <string>
#include <vector>

#include "plugins/teleprompter/teleprompter_painter.h"
#include "plugins/teleprompter/teleprompter_window.h"
#include "support/test_paths.h"

using namespace tarnwicktp;

namespace {

struct Rgb {
    int r, g, b;
};

// A script of four bands, 100 rows each: red, green, blue, white, with a yellow left
// column so that mirroring shows.
std::vector<uint8_t> bandedScript(int w, int h)
{
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    const Rgb bands[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Rgb c = x < 20 ? Rgb{255, 255, 0} : bands[(y / 100) % 4];
            uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
            p[0] = uint8_t(c.r), p[1] = uint8_t(c.g), p[2] = uint8_t(c.b), p[3] = 255;
        }
    return rgba;
}

class TeleprompterDraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto script = bandedScript(200, 400);
        output.setScript(script.data(), 200, 400, false);
        output.setClientSizeForTest(400, 300);
        op.setClientSizeForTest(200, 150);
    }
    void draw(TeleprompterWindow& w, const std::string& name)
    {
        frame = w.renderFrame(width, height);
        ASSERT_FALSE(frame.empty());
        const auto dir = testsupport::buildDir() / "test-output" / "teleprompter";
        std::filesystem::create_directories(dir);
        QImage(frame.data(), width, height, width * 4, QImage::Format_ARGB32_Premultiplied)
            .save(QString::fromStdString((dir / (name + ".png")).string()));
    }
    Rgb at(int x, int y) const
    {
        const uint8_t* p = &frame[(size_t(y) * width + x) * 4];
        return {p[2], p[1], p[0]};
    }
    void expectNear(int x, int y, Rgb want, const char* what) const
    {
        const Rgb got = at(x, y);
        EXPECT_TRUE(std::abs(got.r - want.r) <= 8 && std::abs(got.g - want.g) <= 8 && std::abs(got.b - want.b) <= 8)
            << what << " at (" << x << "," << y << "): " << got.r << "," << got.g << "," << got.b;
    }

    TeleprompterWindow output, op;
    std::vector<uint8_t> frame;
    int32_t width = 0, height = 0;
};

constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kYellow{255, 255, 0};
constexpr Rgb kBlack{0, 0, 0}, kBar{22, 23, 27}, kMark{226, 59, 59};

TEST_F(TeleprompterDraw, OutputScrollsMirrorsAndDrawsCueAndOverlay)
{
    output.setCueLine(0, 0);
    output.seekTo(150); // green at the top, blue from row 50
    draw(output, "output_scrolled");
    expectNear(150, 10, kGreen, "script");
    expectNear(150, 60, kBlue, "script");
    expectNear(110, 10, kYellow, "left column");
    expectNear(50, 10, kBlack, "background beside the script");
    expectNear(5, 290, kBar, "control bar");

    output.setMirror(true, true);
    output.setCueLine(0.5, 0xFF00FFFF);
    output.setBackground(0xFF202020);
    output.setOverlay("3");
    draw(output, "output_mirrored_cue_overlay");
    expectNear(285, 10, kYellow, "the column flips to the right");
    // Flipped about the picture's middle: screen row y shows picture row 249 - y.
    expectNear(150, 10, kBlue, "vertical flip");
    expectNear(150, 60, kGreen, "vertical flip");
    expectNear(50, 10, Rgb{32, 32, 32}, "background");
    expectNear(10, 150, Rgb{0, 255, 255}, "cue line at half the height");
    expectNear(10, 151, Rgb{0, 255, 255}, "two rows high");
    // The overlay: big red text in the middle.
    int red = 0;
    for (int y = 100; y < 200; ++y)
        for (int x = 150; x < 250; ++x)
            red += at(x, y).r > 200 && at(x, y).g < 80 && at(x, y).b < 80;
    EXPECT_GT(red, 100) << "overlay text";
}

TEST_F(TeleprompterDraw, OperatorShowsTheOutputScaledWithItsMarkAndBar)
{
    op.setClientSizeForTest(200, 300);
    op.openOperator(output); // no window service here: it stays closed, but linked
    output.seekTo(100);
    output.setCueLine(0.4, 0xFFFFFFFF);
    output.setInfo("not the operator's");
    draw(op, "operator_scaled");
    // k = 200 / 400: the script is drawn 100 x 200 from x 50, its row 100 at the top.
    expectNear(100, 10, kGreen, "scaled script");
    expectNear(100, 80, kBlue, "scaled script");
    expectNear(20, 10, kBlack, "beside the script");
    expectNear(100, 60, Rgb{255, 255, 255}, "cue at 0.4 of the output's scaled height");
    expectNear(5, 150, kMark, "red mark at the output's lower edge, 300 x 0.5");
    expectNear(5, 295, kBar, "bar");
    EXPECT_TRUE(op.barVisible());
}

TEST_F(TeleprompterDraw, FullScreenOutputHidesItsBarWhilePlaying)
{
    output.play(10);
    draw(output, "output_playing");
    EXPECT_FALSE(output.barVisible());
    expectNear(5, 290, kBlack, "no bar while playing");
    // The mouse entering the window brings it back.
    output.onWindowEvent({engine::WindowEvent::Kind::Move, 200, 100});
    draw(output, "output_playing_hover");
    EXPECT_TRUE(output.barVisible());
    expectNear(5, 290, kBar, "bar shown for the mouse");
}

TEST_F(TeleprompterDraw, AClickIsAPressAndAReleaseOnOneButton)
{
    std::vector<std::string> actions;
    output.setActionCallback([&](const std::string& a) { actions.push_back(a); });
    draw(output, "output_bar");
    int32_t barTop = 0;
    const auto buttons = layoutButtons(400, 300, 1.0f, false, false, barTop);
    auto centre = [&](int i, engine::WindowEvent::Kind kind) {
        const BarButton& b = buttons[size_t(i)];
        return engine::WindowEvent{kind, (b.left + b.right) / 2, (b.top + b.bottom) / 2, 1};
    };
    using K = engine::WindowEvent::Kind;
    output.onWindowEvent(centre(5, K::Press));   // stop
    output.onWindowEvent(centre(6, K::Release)); // over speed_up
    EXPECT_TRUE(actions.empty());
    output.onWindowEvent(centre(6, K::Press));
    output.onWindowEvent(centre(6, K::Release));
    output.onWindowEvent(centre(0, K::Press));
    output.onWindowEvent(centre(0, K::Release));
    EXPECT_EQ(actions, (std::vector<std::string>{"speed_up", "go_top"}));
    output.onWindowEvent(centre(7, K::Press)); // settings: opens the row here only
    output.onWindowEvent(centre(7, K::Release));
    EXPECT_TRUE(output.extendedOpen());
    EXPECT_EQ(actions.size(), 2u);
    draw(output, "output_extended_bar");
}

TEST_F(TeleprompterDraw, TheInfoTextKeepsTheWholeReadingTimeBesideTheButtons)
{
    // 800 wide: the buttons leave about 150 pixels at their left, less than the info line
    // takes on one line.
    output.setClientSizeForTest(800, 500);
    int32_t barTop = 0;
    const int32_t firstLeft = layoutButtons(800, 500, 1.0f, false, false, barTop).front().left;
    auto inkOf = [&](const std::string& info, const std::string& name) {
        output.setInfo(info);
        draw(output, name);
        int ink = 0;
        for (int y = barTop + 2; y < height; ++y)
            for (int x = 0; x < firstLeft; ++x)
                ink += at(x, y).r > kBar.r + 60;
        return ink;
    };
    const int speed = inkOf("120 wpm", "output_info_speed");
    const int time = inkOf("0:00 / 0:21", "output_info_time");
    const int both = inkOf("120 wpm  \u00B7  0:00 / 0:21", "output_info_both");
    ASSERT_GT(speed, 0);
    ASSERT_GT(time, 0);
    EXPECT_GE(both, speed + time) << "every character of the speed and the time is drawn";
}

TEST_F(TeleprompterDraw, TheReadingTimeShowsAtEveryWidthTheWindowCanTake)
{
    // Too narrow beside the buttons (the studio opens the output 1092 wide; a small
    // window gets the small buttons), the info takes a line of its own over the bar.
    for (const int32_t w : {1092, 600, 400, 240}) {
        SCOPED_TRACE(w);
        output.setClientSizeForTest(w, 500);
        int32_t barTop = 0;
        const int32_t firstLeft = layoutButtons(w, 500, 1.0f, false, false, barTop).front().left;
        ASSERT_LE(firstLeft, 110) << "a width with room beside the buttons belongs to the test above";
        output.setInfo("0:00 / 0:21");
        draw(output, "output_info_over_bar_" + std::to_string(w));
        int ink = 0;
        for (int y = barTop - 26; y < barTop; ++y)
            for (int x = 0; x < width; ++x)
                ink += at(x, y).r > kBar.r + 60 && at(x, y).g > kBar.g + 60 && at(x, y).b > kBar.b + 60;
        EXPECT_GT(ink, 40) << "no reading time drawn";
        expectNear(width - 3, barTop - 2, kBar, "the info line's ground");
    }
}

} // namespace
