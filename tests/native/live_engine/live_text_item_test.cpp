#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "live/text/text_item_renderer.h"
#include "live_text_bitmap_probe.h"

using namespace tarnwicklive;
namespace fs = std::filesystem;

namespace {

LiveTextStyle itemStyle(int w, int h, float size = 20)
{
    LiveTextStyle s;
    s.width = w;
    s.height = h;
    s.fontSize = size;
    s.color = 0xFFFFFFFFu;
    return s;
}

LiveTextProbe renderItem(const std::string& text, const LiveTextStyle& style)
{
    LiveTextProbe p;
    EXPECT_TRUE(renderTextItem(text, style, p.px, p.w, p.h));
    EXPECT_EQ(p.px.size(), size_t(p.w) * p.h * 4);
    return p;
}

bool nearColour(const uint8_t* px, uint32_t argb, int tolerance = 3)
{
    const int want[4] = {int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF), int(argb >> 24)};
    for (int i = 0; i < 4; ++i)
        if (std::abs(px[i] - want[i]) > tolerance)
            return false;
    return true;
}

// 200 × 200: the top half green, the bottom half red.
std::string twoBandPicture()
{
    const fs::path path = fs::temp_directory_path() / ("live_text_item_" + std::to_string(::getpid()) + ".png");
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 200);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 0, 1, 0);
    cairo_rectangle(cr, 0, 0, 200, 100);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_rectangle(cr, 0, 100, 200, 100);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_write_to_png(s, path.c_str());
    cairo_surface_destroy(s);
    return path.string();
}

} // namespace

TEST(LiveTextItem, BoxSizeEmptyTextFillAndPlate)
{
    LiveTextStyle s = itemStyle(0, 0);
    LiveTextProbe p = renderItem("Hi", s);
    EXPECT_EQ(p.w, 1);
    EXPECT_EQ(p.h, 1);
    s = itemStyle(10000, 2);
    p = renderItem("", s);
    EXPECT_EQ(p.w, 8192);
    EXPECT_EQ(p.h, 2);

    s = itemStyle(60, 20);
    EXPECT_EQ(renderItem("", s).alphaSum(), 0.0);
    s.fillGroup = true;
    s.fillMode = 1;
    s.fillColor = 0xFF2040C0u;
    p = renderItem("", s);
    EXPECT_TRUE(nearColour(p.at(0, 0), 0xFF2040C0u));
    EXPECT_TRUE(nearColour(p.at(59, 19), 0xFF2040C0u));

    // Plate margin 1 on a box 20 high (0.8 raised to 1), 12 on one 1000 high.
    s = itemStyle(60, 20);
    s.plateEnabled = true;
    s.plateRadius = 0;
    s.plateColor = 0xFF102030u;
    p = renderItem("", s);
    EXPECT_EQ(p.alpha(0, 10), 0);
    EXPECT_TRUE(nearColour(p.at(1, 10), 0xFF102030u));
    EXPECT_TRUE(nearColour(p.at(1, 1), 0xFF102030u));
    EXPECT_EQ(p.alpha(59, 10), 0);
    s = itemStyle(40, 1000);
    s.plateEnabled = true;
    s.plateRadius = 0;
    p = renderItem("", s);
    EXPECT_EQ(p.alpha(11, 500), 0);
    EXPECT_GT(p.alpha(12, 500), 200);
    s.width = 2;
    EXPECT_EQ(renderItem("", s).alphaSum(), 0.0);

    // Radius 0.9 acts as 0.5: fully rounded ends leave the plate's corners empty.
    s = itemStyle(200, 50);
    s.plateEnabled = true;
    s.plateRadius = 0.9f;
    p = renderItem("", s);
    EXPECT_LT(p.alpha(3, 3), 10);
    EXPECT_GT(p.alpha(100, 3), 200);
    EXPECT_GT(p.alpha(3, 25), 200);
}

TEST(LiveTextItem, OneLineAlignmentSqueezeAndLineFeeds)
{
    LiveTextStyle s = itemStyle(300, 60, 30);
    s.align = 0;
    LiveTextProbe::Box left = renderItem("Left", s).ink();
    EXPECT_LE(left.minX, 4);
    s.align = 2;
    LiveTextProbe::Box right = renderItem("Right", s).ink();
    EXPECT_GE(right.maxX, 295);
    EXPECT_GT(right.minX, 150);
    s.align = 1;
    LiveTextProbe::Box centre = renderItem("Mid", s).ink();
    EXPECT_NEAR(centre.cx(), 150, 4);
    EXPECT_NEAR(centre.cy(), 30, 8);

    // Too wide: squeezed to the box, starting at x 0 whatever the alignment.
    for (int align : {0, 1, 2}) {
        s = itemStyle(100, 60, 30);
        s.align = align;
        const LiveTextProbe::Box b = renderItem("A much too wide line of text", s).ink();
        EXPECT_LE(b.minX, 4) << align;
        EXPECT_GE(b.maxX, 94) << align;
    }

    // A line feed shows as a blank, carriage returns vanish.
    s = itemStyle(400, 60, 30);
    const LiveTextProbe joined = renderItem("ab cd", s);
    const LiveTextProbe fed = renderItem("ab\r\ncd", s);
    EXPECT_NEAR(fed.alphaSum(), joined.alphaSum(), joined.alphaSum() * 0.01);
    EXPECT_EQ(fed.ink().minX, joined.ink().minX);
}

TEST(LiveTextItem, MultiLineBlocksAndBreaking)
{
    LiveTextStyle s = itemStyle(200, 200, 20);
    s.multiline = true;
    s.lineHeight = 1.2f;
    const LiveTextProbe::Box two = renderItem("AB\nCD", s).ink();
    // Two lines of step 24: the block is centred, its glyphs span about one step plus a cap height.
    EXPECT_NEAR(two.cy(), 100, 6);
    EXPECT_GT(two.maxY - two.minY, 30);
    const LiveTextProbe::Box three = renderItem("AB\nCD\n", s).ink();
    EXPECT_NEAR(two.cy() - three.cy(), 12, 1.5);

    // Words wrap at the box width; two blanks make one.
    s.width = 60;
    const LiveTextProbe::Box wrapped = renderItem("word  word", s).ink();
    EXPECT_GT(wrapped.maxY - wrapped.minY, 30);
    s.width = 400;
    EXPECT_LT(renderItem("word  word", s).ink().maxY - renderItem("word word", s).ink().minY, 30);
    EXPECT_NEAR(renderItem("word  word", s).alphaSum(), renderItem("word word", s).alphaSum(), 50);
}

TEST(LiveTextItem, ShadowAndStroke)
{
    LiveTextStyle s = itemStyle(200, 80, 40);
    s.color = 0x00000000u;   // no glyph fill: only the shadow shows
    s.shadowEnabled = true;
    s.shadowColor = 0xFF000000u;
    s.shadowDx = 4;
    s.shadowDy = 4;
    s.shadowBlur = 0.5f;
    EXPECT_GE(renderItem("HH", s).maxAlpha(), 250);
    s.shadowBlur = 8;
    s.fontSize = 120;
    s.height = 160;
    // Stems wider than the blur offsets: inside them all nine copies overlap.
    const int blurred = renderItem("H", s).maxAlpha();
    EXPECT_NEAR(blurred, 255 * (1 - std::pow(1 - 28 / 255.0, 8) * (1 - 85 / 255.0)), 12);
    s.shadowColor = 0x02000000u;
    EXPECT_GT(renderItem("HH", s).alphaSum(), 0.0);

    s = itemStyle(200, 80, 40);
    const double plain = renderItem("HH", s).alphaSum();
    s.strokeEnabled = true;
    s.strokeWidth = 0;
    EXPECT_EQ(renderItem("HH", s).alphaSum(), plain);
    s.strokeWidth = 3;
    s.strokeColor = 0xFFFF0000u;
    const LiveTextProbe stroked = renderItem("HH", s);
    EXPECT_GT(stroked.alphaSum(), plain * 1.3);
    s.strokeWidth = 300;
    const LiveTextProbe huge = renderItem("HH", s);
    EXPECT_TRUE(nearColour(huge.at(0, 0), 0xFFFF0000u));
    EXPECT_TRUE(nearColour(huge.at(199, 79), 0xFFFF0000u));

    // The squeeze does not thin the stroke: a squeezed stroked line gains as much ink
    // at its top edge as an unsqueezed one.
    s = itemStyle(120, 80, 40);
    s.color = 0x00000000u;
    s.strokeEnabled = true;
    s.strokeWidth = 4;
    const LiveTextProbe::Box wide = renderItem("HHHHHHHHHHHH", s).ink(128);
    s.strokeEnabled = false;
    s.color = 0xFFFFFFFFu;
    const LiveTextProbe::Box bare = renderItem("HHHHHHHHHHHH", s).ink(128);
    EXPECT_NEAR(bare.minY - wide.minY, 4, 1.5);
}

TEST(LiveTextItem, BoxFillModesAndPictures)
{
    const std::string picture = twoBandPicture();
    LiveTextStyle s = itemStyle(100, 50);
    s.fillGroup = true;
    s.fillImage = picture;
    s.fillMode = 0;
    EXPECT_EQ(renderItem("", s).alphaSum(), 0.0);
    std::vector<uint8_t> untouched{1};
    int32_t w = 5, h = 5;
    EXPECT_FALSE(s.renderStrip(untouched, w, h));
    EXPECT_EQ(untouched.size(), 1u);
    EXPECT_EQ(w, 5);

    s.fillMode = 3;
    s.fillImageContain = true;
    LiveTextProbe p = renderItem("", s);
    EXPECT_EQ(p.alpha(10, 25), 0);
    EXPECT_EQ(p.alpha(90, 25), 0);
    EXPECT_TRUE(nearColour(p.at(30, 10), 0xFF00FF00u, 8));
    EXPECT_TRUE(nearColour(p.at(70, 40), 0xFFFF0000u, 8));
    const LiveTextProbe::Box contained = p.ink(128);
    EXPECT_NEAR(contained.minX, 25, 1);
    EXPECT_NEAR(contained.maxX, 74, 1);

    s.fillImageContain = false;
    p = renderItem("", s);
    // Cover: 100 × 100 at y -25, so the green half shows rows 0..24 and red rows 25..49.
    EXPECT_TRUE(nearColour(p.at(2, 2), 0xFF00FF00u, 8));
    EXPECT_TRUE(nearColour(p.at(50, 20), 0xFF00FF00u, 8));
    EXPECT_TRUE(nearColour(p.at(50, 30), 0xFFFF0000u, 8));
    EXPECT_TRUE(nearColour(p.at(97, 47), 0xFFFF0000u, 8));

    s.fillImageTile = true;
    s.width = 300;
    s.height = 300;
    ASSERT_TRUE(s.renderStrip(p.px, p.w, p.h));
    EXPECT_TRUE(nearColour(p.at(250, 250), 0xFF00FF00u, 8));   // the second tile's top half
    EXPECT_TRUE(nearColour(p.at(250, 150), 0xFFFF0000u, 8));
    fs::remove(picture);

    // A missing picture is skipped; the colour is still painted.
    s = itemStyle(100, 50);
    s.fillGroup = true;
    s.fillMode = 2;
    s.fillColor = 0xFFFF0000u;
    s.fillColor2 = 0xFF0000FFu;
    s.fillImage = "/no/such/picture.png";
    p = renderItem("", s);
    EXPECT_TRUE(nearColour(p.at(0, 25), 0xFFFF0000u, 12));
    EXPECT_TRUE(nearColour(p.at(99, 25), 0xFF0000FFu, 12));
    s.fillAngle = 90;
    p = renderItem("", s);
    EXPECT_TRUE(nearColour(p.at(50, 0), 0xFFFF0000u, 14));
    EXPECT_TRUE(nearColour(p.at(50, 49), 0xFF0000FFu, 14));
    // Rounded fill corners, radius a fraction of the height.
    s.fillRadius = 0.5f;
    p = renderItem("", s);
    EXPECT_LT(p.alpha(1, 1), 20);
    EXPECT_GT(p.alpha(50, 1), 200);
}

TEST(LiveTextItem, ScriptsAndEmoji)
{
    // Alef, blank, beh: right to left the beh (with its dot below the line) is on the left.
    LiveTextStyle s = itemStyle(300, 100, 60);
    const LiveTextProbe arabic = renderItem("\u0627 \u0628", s);
    const LiveTextProbe::Box all = arabic.ink();
    ASSERT_FALSE(all.empty());
    const int baseline = static_cast<int>((100 - 60 * (1901 + 483) / 2048.0) / 2 + 60 * 1901 / 2048.0);
    const LiveTextProbe::Box below = arabic.ink(64, baseline + 3, 100);
    ASSERT_FALSE(below.empty());
    EXPECT_LT(below.cx(), all.cx());

    // A colour emoji is traced into a silhouette in the text colour.
    s.color = 0xFF00C000u;
    const LiveTextProbe emoji = renderItem("\U0001F600", s);
    EXPECT_GT(emoji.alphaSum(), 255.0 * 200);
    for (size_t i = 0; i < emoji.px.size(); i += 4)
        if (emoji.px[i + 3] == 255) {
            ASSERT_TRUE(nearColour(&emoji.px[i], 0xFF00C000u, 2));
        }

    // One invalid byte never blanks the line.
    EXPECT_GT(renderItem(std::string("ok\xC3(ok"), s).alphaSum(), renderItem("okok", s).alphaSum() * 0.9);
}
