/*
 * Checks the pure calculations behind the live windows, with no engine, thread or GL context. The
 * layout cases turn fractions and margins into pixel boxes, and two small lookups turn source
 * names into numbers and packed colours into floats. The slot cases cut transparent holes into an
 * opaque picture held in memory and compare the rectangles found with fractions of its size. Many
 * cases sit right at a limit, so changing a threshold or a rounding step in the tested functions
 * shows up here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "live/engine/frame_slots.h"
#include "live/engine/window_layout.h"

using namespace tarnwicklive;

TEST(LiveWindowLayout, BoxesOnTheCanvas)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        double x, y, w, h;
        // The order is left, top, right, bottom, as the crossed vertical case shows: 0.9 in second
        // place moves the box to y 900.
        LiveMargins margins;
        int32_t cw, ch;
        LiveBox box;
    } cases[] = {
        {"whole canvas", 0, 0, 1, 1, {}, 1920, 1080, {0, 0, 1920, 1080}},
        {"margins 0.1", 0, 0, 1, 1, {0.1, 0.1, 0.1, 0.1}, 1920, 1080, {192, 108, 1536, 864}},
        {"quarter inside margins", 0.5, 0.5, 0.5, 0.5, {0.1, 0.1, 0.1, 0.1}, 1920, 1080, {960, 540, 768, 432}},
        {"horizontal margins reach 1", 0, 0, 1, 1, {0.6, 0, 0.6, 0}, 1000, 1000, {600, 0, 50, 1000}},
        {"crossed vertical margins", 0, 0, 1, 1, {0, 0.9, 0, 0.5}, 1000, 1000, {0, 900, 1000, 50}},
        {"negative margins do not widen", 0, 0, 1, 1, {-0.2, -0.2, 0, 0}, 1000, 1000, {-199, -199, 1000, 1000}},
        {"zero width keeps 1 px", 0.25, 0.25, 0, 0, {}, 640, 360, {160, 90, 1, 1}},
        {"half rounds up", 0, 0, 0.5, 0.5, {}, 3, 3, {0, 0, 2, 2}},
        {"outside the canvas", -0.5, 1.5, 0.5, 0.5, {}, 100, 100, {-49, 150, 50, 50}},
        {"non-finite values saturate", -inf, std::nan(""), inf, std::nan(""), {}, 100, 100,
         {INT32_MIN, 0, INT32_MAX, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected values add a half and cut toward zero: 1.5 becomes 2, but -200 becomes
        // -199.5 and then -199. Infinities end at the int32 limits, and NaN counts as 0, which the
        // height then raises to 1.
        const LiveBox box = layoutWindowBox(c.x, c.y, c.w, c.h, c.margins, c.cw, c.ch);
        EXPECT_EQ(box.x, c.box.x);
        EXPECT_EQ(box.y, c.box.y);
        EXPECT_EQ(box.width, c.box.width);
        EXPECT_EQ(box.height, c.box.height);
    }
}

// Names must match exactly. Another case, a trailing space or an empty name falls to 9, the number
// for an unknown kind.
TEST(LiveWindowLayout, SourceKindsAndColours)
{
    const struct {
        const char* name;
        int32_t kind;
    } kinds[] = {{"camera", 0}, {"video", 1}, {"image", 2}, {"guest", 3}, {"browser", 4}, {"network", 5},
                 {"decklink", 6}, {"screen", 7}, {"studio", 8}, {"Camera", 9}, {"", 9}, {"camera ", 9},
                 {"DeckLink", 9}, {"none", 9}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(sourceKindFromName(k.name), k.kind);
    }
    const LiveRgb green = unpackRgb(0xFF00FF00u);
    EXPECT_EQ(green.red, 0.0f);
    EXPECT_EQ(green.green, 1.0f);
    EXPECT_EQ(green.blue, 0.0f);
    // The top byte is 0xFF in the first colour and 0 here, and neither affects the result. The
    // rest is red, green, blue: 0x33 is 51, 0x66 is 102, 0x99 is 153.
    const LiveRgb mixed = unpackRgb(0x00336699u);
    EXPECT_FLOAT_EQ(mixed.red, 51.0f / 255.0f);
    EXPECT_FLOAT_EQ(mixed.green, 102.0f / 255.0f);
    EXPECT_FLOAT_EQ(mixed.blue, 153.0f / 255.0f);
}

namespace {

// An opaque frame picture in which the test cuts see-through pixels.
struct FramePicture {
    int32_t w;
    int32_t h;
    std::vector<uint8_t> rgba;

    FramePicture(int32_t width, int32_t height)
        : w(width), h(height), rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 255)
    {
    }
    // Zeroes the alpha byte and leaves the colour white, so a hole is recognised by its alpha. The
    // position is not checked and must lie inside the picture.
    void clear(int32_t x, int32_t y)
    {
        rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4 + 3] = 0;
    }
    void hole(int32_t x, int32_t y, int32_t width, int32_t height)
    {
        for (int32_t r = y; r < y + height; ++r)
            for (int32_t c = x; c < x + width; ++c)
                clear(c, r);
    }
    // Unflipped, row 0 of the buffer is the top of the picture.
    std::vector<LiveFrameSlot> slots(bool flip = false) const { return findTransparentSlots(rgba.data(), w, h, flip); }
};

} // namespace

// A region becomes a slot when it covers at least 1.5 % of the picture, has sides of at least 6 %
// and fills at least 35 % of its bounding box.
TEST(LiveFrameSlots, HolesOfAFramePicture)
{
    {
        SCOPED_TRACE("40 % hole");
        FramePicture p(100, 100);
        p.hole(30, 20, 40, 40);
        const auto s = p.slots();
        ASSERT_EQ(s.size(), 1u);
        EXPECT_DOUBLE_EQ(s[0].x, 0.3);
        EXPECT_DOUBLE_EQ(s[0].y, 0.2);
        EXPECT_DOUBLE_EQ(s[0].width, 0.4);
        EXPECT_DOUBLE_EQ(s[0].height, 0.4);
    }
    {
        SCOPED_TRACE("1 % hole and a hole 5 % wide");
        FramePicture p(100, 100);
        p.hole(10, 10, 10, 10);
        // This hole covers 3 % of the picture, enough by area; its width of 5 % is what rules it
        // out.
        p.hole(50, 10, 5, 60);
        EXPECT_TRUE(p.slots().empty());
    }
    {
        SCOPED_TRACE("hole of exactly 1.5 % with sides of exactly 6 %");
        FramePicture p(200, 100);
        p.hole(0, 0, 12, 25); // 300 of 20000 pixels, 12/200 wide
        EXPECT_EQ(p.slots().size(), 1u);
    }
    {
        SCOPED_TRACE("fully transparent picture");
        FramePicture p(50, 50);
        p.hole(0, 0, 50, 50);
        EXPECT_TRUE(p.slots().empty());
    }
    {
        SCOPED_TRACE("null picture and no size");
        EXPECT_TRUE(findTransparentSlots(nullptr, 10, 10, false).empty());
        FramePicture p(10, 10);
        EXPECT_TRUE(findTransparentSlots(p.rgba.data(), 0, 10, false).empty());
        EXPECT_TRUE(findTransparentSlots(p.rgba.data(), 10, -1, false).empty());
    }
    {
        SCOPED_TRACE("two holes in one twentieth: left first; across bands: higher first");
        FramePicture p(100, 100);
        // The band is the top edge in twentieths: 0.21 and 0.24 both fall into band 4, so x
        // decides and the left hole comes first although it is lower.
        p.hole(60, 21, 20, 20); // band 4, right, higher
        p.hole(10, 24, 20, 20); // band 4, left, lower
        const auto s = p.slots();
        ASSERT_EQ(s.size(), 2u);
        EXPECT_DOUBLE_EQ(s[0].x, 0.1);
        EXPECT_DOUBLE_EQ(s[1].x, 0.6);

        FramePicture q(100, 100);
        // 0.26 is in band 5 and 0.24 in band 4, so here the height decides and the right hole
        // comes first.
        q.hole(10, 26, 20, 20); // band 5
        q.hole(60, 24, 20, 20); // band 4
        const auto t = q.slots();
        ASSERT_EQ(t.size(), 2u);
        EXPECT_DOUBLE_EQ(t[0].y, 0.24);
        EXPECT_DOUBLE_EQ(t[1].y, 0.26);
    }
    {
        SCOPED_TRACE("diagonal chain touching at corners");
        // Two blocks meeting at one corner: joined, they would be one region filling half its
        // box, which every threshold keeps.
        FramePicture blocks(20, 20);
        // Each block is 16 of 400 pixels, 4 %, and large enough by itself. Two results therefore
        // mean that pixels join along edges and not across corners.
        blocks.hole(0, 0, 4, 4);
        blocks.hole(4, 4, 4, 4);
        const auto s = blocks.slots();
        ASSERT_EQ(s.size(), 2u);
        EXPECT_DOUBLE_EQ(s[0].width, 0.2);
        EXPECT_DOUBLE_EQ(s[1].x, 0.2);
    }
    {
        SCOPED_TRACE("ring under 35 % of its box");
        FramePicture p(100, 100);
        p.hole(10, 10, 60, 3);
        p.hole(10, 67, 60, 3);
        p.hole(10, 13, 3, 54);
        p.hole(67, 13, 3, 54);
        EXPECT_TRUE(p.slots().empty()); // 684 of 3600 box pixels
        FramePicture thick(100, 100);
        thick.hole(10, 10, 60, 15);
        thick.hole(10, 55, 60, 15);
        thick.hole(10, 25, 15, 30);
        thick.hole(55, 25, 15, 30);
        EXPECT_EQ(thick.slots().size(), 1u); // 2700 of 3600
    }
    {
        SCOPED_TRACE("twenty holes give the first 16 in reading order");
        // Five columns 40 px apart and four rows 50 px apart. Hole 15 is column 0 of row 3, at x 5
        // and y 155, so 155 / 200 = 0.775; the other four holes of that row are dropped.
        FramePicture p(200, 200);
        for (int32_t i = 0; i < 20; ++i)
            p.hole(5 + (i % 5) * 40, 5 + (i / 5) * 50, 30, 30);
        const auto s = p.slots();
        ASSERT_EQ(s.size(), 16u);
        EXPECT_DOUBLE_EQ(s[0].x, 0.025);
        EXPECT_DOUBLE_EQ(s[0].y, 0.025);
        EXPECT_DOUBLE_EQ(s[4].x, 0.825);
        EXPECT_DOUBLE_EQ(s[5].y, 0.275);
        EXPECT_DOUBLE_EQ(s[15].x, 0.025);
        EXPECT_DOUBLE_EQ(s[15].y, 0.775);
    }
    {
        SCOPED_TRACE("flip flag");
        FramePicture p(100, 100);
        p.hole(10, 0, 30, 25); // first rows of the buffer
        const auto plain = p.slots(false);
        ASSERT_EQ(plain.size(), 1u);
        EXPECT_DOUBLE_EQ(plain[0].y, 0.0);
        // Flipped, row 0 is the bottom, so a hole in the first 25 of 100 rows starts at 1 - 0.25 =
        // 0.75 from the top and keeps its height.
        const auto flipped = p.slots(true);
        ASSERT_EQ(flipped.size(), 1u);
        EXPECT_DOUBLE_EQ(flipped[0].y, 0.75);
        EXPECT_DOUBLE_EQ(flipped[0].height, 0.25);
    }
}
