// Capture cards: discovery, picture conversion, sound, the capture source and the program
// output, driven through a fake card driver (no card exists on test machines), and the
// layer this machine ships, which has no devices.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include "fake_capture_cards.h"
#include "live/capture/deck_link_row_conversion.h"
#include "live/capture/live_deck_link_devices.h"
#include "live/capture/live_deck_link_out.h"
#include "live/capture/live_deck_link_source_win.h"
#include "live/capture/row_conversion_pool.h"
#include "live/capture/yuv_to_rgb_tables.h"

using namespace tarnwicklive;
using livetest::FakeCaptureCards;
using livetest::FakeCardSpec;
using livetest::fakeCardMode;

namespace {

// Builds the spec most tests here start from. Passing nullopt removes the persistent id, so the
// walk has to fall back to the topological id or, without that, to the position and name of the
// card.
FakeCardSpec cardWithPersistentId(std::optional<uint64_t> id, const char* name = "Card")
{
    FakeCardSpec spec;
    spec.displayName = std::string(name);
    spec.attributes->persistentId = id;
    return spec;
}

// ---------------------------------------------------------------- discovery

TEST(CaptureCardDiscovery, KeysNamesAndDuplicates)
{
    // The specs cover the fallbacks of the key: persistent id in hex ("pabc"), then topological id
    // in hex ("t1f00"), then "n", the zero-based position in the walk and the name, as in
    // "n2:Mini". The shown name falls back in its own steps: display name, model name, then a
    // fixed text.
    FakeCardSpec noIds = cardWithPersistentId(std::nullopt, "Mini");
    FakeCardSpec topo = cardWithPersistentId(std::nullopt);
    topo.attributes->topologicalId = 0x1f00;
    FakeCardSpec nameless = cardWithPersistentId(std::nullopt);
    nameless.displayName.reset();
    nameless.modelName.reset();
    FakeCardSpec modelOnly = cardWithPersistentId(std::nullopt);
    modelOnly.displayName.reset();
    modelOnly.modelName = std::string("Quad");
    FakeCardSpec noAttributes;
    noAttributes.attributes.reset();
    noAttributes.displayName = std::string("Bare");

    // The order of this list is part of the expectation. The third card has no id and sits at
    // position 2, which gives "n2:Mini", and the three cards sharing 0xabc get "#2" and "#3" in
    // walk order, so moving a spec changes the expected keys.
    FakeCaptureCards cards({cardWithPersistentId(0xabc), cardWithPersistentId(0xabc), noIds,
                            cardWithPersistentId(0xabc), topo, nameless, modelOnly, noAttributes});
    std::vector<std::pair<std::string, std::string>> seen;
    forEachDeckLink(cards, [&](const auto&, const std::string& key, const std::string& name) {
        seen.emplace_back(key, name);
        return true;
    });
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"pabc", "Card"}, {"pabc#2", "Card"}, {"n2:Mini", "Mini"}, {"pabc#3", "Card"}, {"t1f00", "Card"},
        {"n5:Blackmagic device", "Blackmagic device"}, {"n6:Quad", "Quad"}, {"n7:Bare", "Bare"},
    };
    EXPECT_EQ(seen, expected);

    // The lookup finds the same device of a pair as the walk named.
    EXPECT_EQ(findDeckLinkByKey(cards, "pabc#2"), cards.device(1));
    EXPECT_EQ(findDeckLinkByKey(cards, "pabc"), cards.device(0));
    // A key has to match in full: "pab" is a prefix of "pabc" and still finds nothing.
    EXPECT_EQ(findDeckLinkByKey(cards, "pab"), nullptr);

    // A visitor that stops ends the walk.
    int visits = 0;
    forEachDeckLink(cards, [&](const auto&, const auto&, const auto&) { return ++visits < 2; });
    EXPECT_EQ(visits, 2);
}

// One card can only capture and the other can only play, so each list must pick exactly one of
// them. Connections are given as bit masks and come back as separate entries.
TEST(CaptureCardDiscovery, InputAndOutputLists)
{
    FakeCardSpec capture = cardWithPersistentId(1, "Capture");
    // The bits are written out of order on purpose: the list is expected in ascending bit order,
    // so 32 | 1 | 4 comes back as the entries for 1, 4 and 32.
    capture.attributes->videoInputConnections = 32 | 1 | 4;
    capture.attributes->audioInputConnections = 64 | 2;
    capture.attributes->formatDetection = true;
    capture.config[kCardConfigVideoInputConnection] = 4;
    // The last two numbers are frame duration and time scale, so the rate is 25000 / 1000 = 25.
    // The second mode has no name and zeros for both, which must give an empty name and a rate of
    // 0 rather than a division by zero.
    capture.inputModes = {fakeCardMode(0x48703235, "1080p25", 1920, 1080, 1000, 25000),
                          fakeCardMode(0x70616c20, nullptr, 720, 576, 0, 0)};
    FakeCardSpec player = cardWithPersistentId(2, "Player");
    player.canCapture = false;
    player.canPlay = true;
    player.attributes->internalKeying = true;
    player.outputModes = {fakeCardMode(1, "1080i50", 1920, 1080, 1000, 25000),
                          fakeCardMode(2, "4K", 3840, 2160, 1001, 60000)};
    // Each entry is mode, pixel format and whether keying works. Mode 2 is supported in BGRA
    // alone, which is why the output list below drops it although the card reports it among its
    // modes.
    player.outputSupports = {{1, kCardFormat8BitYUV, false}, {2, kCardFormat8BitBGRA, false}};
    FakeCaptureCards cards({capture, player});

    const auto inputs = listDeckLinkInputs(cards);
    ASSERT_EQ(inputs.size(), 1u);
    const auto& in = inputs[0];
    EXPECT_EQ(in.key, "p1");
    ASSERT_EQ(in.videoConnections.size(), 3u);
    EXPECT_EQ(in.videoConnections[0].name, "SDI");
    EXPECT_EQ(in.videoConnections[1].name, "Optical SDI");
    EXPECT_EQ(in.videoConnections[2].name, "S-Video");
    ASSERT_EQ(in.audioConnections.size(), 2u);
    EXPECT_EQ(in.audioConnections[0].name, "AES/EBU");
    EXPECT_EQ(in.audioConnections[1].id, 64);
    EXPECT_TRUE(in.formatDetection);
    EXPECT_EQ(in.maxAudioChannels, 2); // unreadable: the default
    EXPECT_EQ(in.currentVideoConnection, 4);
    EXPECT_EQ(in.currentAudioConnection, 0);
    ASSERT_EQ(in.modes.size(), 2u); // every input mode, asked or not
    EXPECT_DOUBLE_EQ(in.modes[0].fps, 25.0);
    EXPECT_EQ(in.modes[1].name, "");
    EXPECT_DOUBLE_EQ(in.modes[1].fps, 0.0);

    const auto outputs = listDeckLinkOutputs(cards);
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(outputs[0].key, "p2");
    EXPECT_TRUE(outputs[0].internalKeyer);
    EXPECT_FALSE(outputs[0].externalKeyer);
    ASSERT_EQ(outputs[0].modes.size(), 1u); // only modes it plays in 8-bit YUV
    EXPECT_EQ(outputs[0].modes[0].name, "1080i50");
}

// The version number carries the major version from bit 24 up and the minor version in the next
// eight bits, so 12 * 16777216 + 8 * 65536 is 12.8. The first case lies just below the limit of
// 12.9 and the second exactly on it; a version of 0 gives no text.
TEST(CaptureCardDiscovery, DriverStateAndIssueText)
{
    struct Case {
        bool available;
        int64_t version;
        const char* issue;
    };
    const Case cases[] = {
        {true, 12LL * 16777216 + 8 * 65536, "Update Blackmagic Desktop Video to version 12.9 or newer."},
        {true, 12LL * 16777216 + 9 * 65536, ""},
        {true, 14LL * 16777216, ""},
        {true, 0, ""},
        {false, 12LL * 16777216 + 8 * 65536, ""}, // no driver reachable: nothing a user here could install
    };
    for (const auto& c : cases) {
        FakeCaptureCards cards({cardWithPersistentId(1)}, c.version);
        cards.setAvailable(c.available);
        EXPECT_EQ(describeDeckLinkDriverIssue(cards), c.issue) << c.version;
        EXPECT_EQ(isDeckLinkDriverPresent(cards), c.available);
        // An outdated driver still lists its devices: the 12.8 case expects the update text and
        // one input at the same time. Availability alone decides whether the list is empty.
        EXPECT_EQ(listDeckLinkInputs(cards).size(), c.available ? 1u : 0u);
    }
}

// The calls without an argument must reach the same layer that systemCaptureCards returns. An
// absent driver is a normal state here, so it gives empty results and no issue text.
TEST(CaptureCardDiscovery, ShippedLayerHasNoDevices)
{
    EXPECT_FALSE(isDeckLinkDriverPresent());
    EXPECT_EQ(describeDeckLinkDriverIssue(), "");
    EXPECT_TRUE(listDeckLinkInputs().empty());
    EXPECT_TRUE(listDeckLinkOutputs().empty());
    EXPECT_EQ(findDeckLinkByKey(*systemCaptureCards(), "p1"), nullptr);
}

// ---------------------------------------------------------------- picture conversion

std::array<uint8_t, 4> uyvyPixel(const YuvToRgbTables& tables, uint8_t y, uint8_t cb, uint8_t cr)
{
    // A UYVY group holds two pixels that share one Cb and one Cr. Both get the same luma here, so
    // the first four output bytes are enough to judge the conversion.
    const uint8_t frame[4] = {cb, y, cr, y};
    std::array<uint8_t, 8> out{};
    convertUyvyRows(frame, 4, 2, out.data(), tables, 0, 1);
    return {out[0], out[1], out[2], out[3]};
}

// Greys must not depend on the matrix, because neutral chroma adds nothing to the channels. The
// limits are therefore the same for all three: limited range maps 16 to 0 and 235 to 255, full
// range maps 0 and 255 to themselves.
TEST(CaptureCardConversion, TableLimits)
{
    using Px = std::array<uint8_t, 4>;
    for (int matrix : {1, 2, 3}) {
        YuvToRgbTables tables;
        tables.prepare(8, matrix, false);
        EXPECT_EQ(uyvyPixel(tables, 16, 128, 128), (Px{0, 0, 0, 255})) << matrix;
        EXPECT_EQ(uyvyPixel(tables, 235, 128, 128), (Px{255, 255, 255, 255})) << matrix;
        tables.prepare(8, matrix, true);
        EXPECT_EQ(uyvyPixel(tables, 255, 128, 128), (Px{255, 255, 255, 255})) << matrix;
        EXPECT_EQ(uyvyPixel(tables, 0, 128, 128), (Px{0, 0, 0, 255})) << matrix;
        // Preparing the same object again for 10 bits must resize its tables to 1024 entries. The
        // limits scale by four, so black is 64, white is 940 and neutral chroma is 512.
        tables.prepare(10, matrix, false);
        EXPECT_EQ(tables.y.size(), 1024u);
        // Table entries are fixed point with 16 fraction bits. Adding 32768, one half, before the
        // shift rounds to the nearest whole value; without it each result would be rounded down.
        EXPECT_EQ((tables.y[64] + 32768) >> 16, 0);
        EXPECT_EQ((tables.y[940] + 32768) >> 16, 255);
        EXPECT_EQ(tables.crR[512], 0);
        EXPECT_EQ(tables.cbG[512], 0);
    }
    // Saturated red comes out red with BT.709 limited: Y 63, Cb 102, Cr 240.
    YuvToRgbTables tables;
    // Worked through: luma gives (63 - 16) * 1.164 = 54.7, and Cr adds 112 * 1.793 = 200.8 to red,
    // about 255.5, which is clamped to 255. Green ends near 0.6 and blue near -0.2. The bounds
    // below leave room for rounding.
    tables.prepare(8, 2, false);
    const Px red = uyvyPixel(tables, 63, 102, 240);
    EXPECT_GE(red[0], 253);
    EXPECT_LE(red[1], 2);
    EXPECT_LE(red[2], 2);
}

// The matrix is chosen in three steps: a setting other than 0 wins, then the colour space flags of
// the mode, then the height. Height 576 gives matrix 1, and 720 gives matrix 2. When a mode
// carries both the Rec. 2020 and the Rec. 709 flag, Rec. 2020 wins.
TEST(CaptureCardConversion, MatrixAndRgbTable)
{
    struct Case {
        int32_t setting;
        uint32_t flags;
        int32_t height;
        int32_t matrix;
    };
    const Case cases[] = {
        {0, 0, 576, 1},
        {0, 0, 1080, 2},
        {0, 0, 720, 2},
        {0, kCardModeColorspaceRec601, 1080, 1},
        {0, kCardModeColorspaceRec709, 576, 2},
        {0, kCardModeColorspaceRec2020 | kCardModeColorspaceRec709, 2160, 3},
        {3, kCardModeColorspaceRec601, 576, 3},
        {1, 0, 1080, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(deckLinkMatrixFor(c.setting, c.flags, c.height), c.matrix) << c.setting << " " << c.height;

    // Range 1 stretches 16 to 235 over the whole byte range. Codes outside it have to clamp, so 0
    // stays 0 and 255 stays 255 instead of wrapping around. The other two range settings leave the
    // probed values as they are.
    const auto limited = deckLinkRgbByteTable(1);
    EXPECT_EQ(limited[16], 0);
    EXPECT_EQ(limited[235], 255);
    EXPECT_EQ(limited[0], 0);
    EXPECT_EQ(limited[255], 255);
    for (int range : {0, 2}) {
        const auto same = deckLinkRgbByteTable(range);
        EXPECT_EQ(same[16], 16);
        EXPECT_EQ(same[235], 235);
    }

    // BGRA and ARGB land as R, G, B with alpha 255 whatever the input's alpha.
    const uint8_t bgra[8] = {16, 60, 235, 0, 1, 2, 3, 4};
    const uint8_t argb[8] = {0, 235, 60, 16, 9, 3, 2, 1};
    std::vector<uint8_t> out(8);
    // The first pixel has B 16 and R 235, which the limited table turns into 0 and 255. Finding
    // 255 in byte 0 and 0 in byte 2 therefore proves both the stretch and the swap of red and
    // blue.
    convertRgbRows(bgra, 8, 2, 1, kCardFormat8BitBGRA, limited, out.data());
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(out[3], 255);
    EXPECT_EQ(out[7], 255);
    convertRgbRows(argb, 8, 2, 1, kCardFormat8BitARGB, deckLinkRgbByteTable(0), out.data());
    EXPECT_EQ((std::vector<uint8_t>(out.begin(), out.begin() + 8)), (std::vector<uint8_t>{235, 60, 16, 255, 3, 2, 1, 255}));
}

// Planar 4:2:2 codes of a random frame: the reference the packed converters are held to.
struct PlanarYuv {
    int width = 0, height = 0;
    std::vector<uint16_t> y, cb, cr; // cb/cr: (width + 1) / 2 a row
};

// Fills the three planes from a seeded generator, so a failing comparison can be repeated with the
// same picture. Callers pass a new seed for each frame.
PlanarYuv randomPlanar(int width, int height, int bits, uint32_t seed)
{
    std::mt19937 random(seed);
    // 10-bit codes 0-3 and 1020-1023 are reserved for sync; the packer clips them.
    std::uniform_int_distribution<int> code(bits == 10 ? 4 : 0, bits == 10 ? 1019 : 255);
    PlanarYuv p;
    p.width = width;
    p.height = height;
    // Rounded up, so that the last column of an odd width still has chroma: 7 columns need 4
    // samples a row. The packers and the reference compute the same value, and they must agree on
    // it to find a row.
    const int cw = (width + 1) / 2;
    p.y.resize(static_cast<size_t>(width) * height);
    p.cb.resize(static_cast<size_t>(cw) * height);
    p.cr.resize(p.cb.size());
    for (auto& v : p.y)
        v = static_cast<uint16_t>(code(random));
    for (auto& v : p.cb)
        v = static_cast<uint16_t>(code(random));
    for (auto& v : p.cr)
        v = static_cast<uint16_t>(code(random));
    return p;
}

// RGBA of the first width columns (all when width is 0).
std::vector<uint8_t> referenceRgba(const PlanarYuv& p, const YuvToRgbTables& t, int width = 0)
{
    const int w = width > 0 ? width : p.width;
    const auto clamp = [](int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); };
    std::vector<uint8_t> out(static_cast<size_t>(w) * p.height * 4);
    const int cw = (p.width + 1) / 2;
    for (int row = 0; row < p.height; ++row) {
        for (int x = 0; x < w; ++x) {
            // Rows are found with the width of the planar frame, not the requested width w,
            // because the frame may be one column wider than the output. Two neighbouring pixels
            // share the chroma sample at x / 2; nothing is interpolated between samples.
            const int y = p.y[row * p.width + x], cb = p.cb[row * cw + x / 2], cr = p.cr[row * cw + x / 2];
            uint8_t* px = &out[(static_cast<size_t>(row) * w + x) * 4];
            // Red takes chroma from Cr, blue from Cb and green from both. The terms are added in
            // fixed point and rounded once, then clamped, so a converter that rounds each term
            // separately could differ by one and fail the exact comparison.
            px[0] = clamp((t.y[y] + t.crR[cr] + 32768) >> 16);
            px[1] = clamp((t.y[y] + t.cbG[cb] + t.crG[cr] + 32768) >> 16);
            px[2] = clamp((t.y[y] + t.cbB[cb] + 32768) >> 16);
            px[3] = 255;
        }
    }
    return out;
}

// Packs 10-bit planar codes into v210 with FFmpeg's own encoder. Returns the row bytes.
int encodeV210(const PlanarYuv& p, std::vector<uint8_t>& packed)
{
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_V210);
    // A return value of 0 stands for failure, here when the encoder is absent and below when
    // opening or encoding fails. The caller asserts on it before using the buffer.
    if (!codec)
        return 0;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    ctx->width = p.width;
    ctx->height = p.height;
    ctx->pix_fmt = AV_PIX_FMT_YUV422P10;
    ctx->time_base = {1, 25};
    int rowBytes = 0;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    if (avcodec_open2(ctx, codec, nullptr) == 0) {
        frame->width = p.width;
        frame->height = p.height;
        frame->format = AV_PIX_FMT_YUV422P10;
        av_frame_get_buffer(frame, 0);
        const int cw = (p.width + 1) / 2;
        for (int row = 0; row < p.height; ++row) {
            // FFmpeg may pad each plane's rows, so rows are copied one by one at the plane's own
            // linesize. That is a byte count, which is why it is added before the cast to 16-bit
            // samples.
            auto* y = reinterpret_cast<uint16_t*>(frame->data[0] + row * frame->linesize[0]);
            auto* cb = reinterpret_cast<uint16_t*>(frame->data[1] + row * frame->linesize[1]);
            auto* cr = reinterpret_cast<uint16_t*>(frame->data[2] + row * frame->linesize[2]);
            std::memcpy(y, &p.y[row * p.width], p.width * 2);
            std::memcpy(cb, &p.cb[row * cw], cw * 2);
            std::memcpy(cr, &p.cr[row * cw], cw * 2);
        }
        if (avcodec_send_frame(ctx, frame) == 0 && avcodec_receive_packet(ctx, packet) == 0) {
            // The row length is taken from the packet because v210 pads its rows: blocks of 48
            // pixels take 128 bytes, so 1280 columns need 27 blocks, or 3456 bytes.
            rowBytes = packet->size / p.height;
            // The bytes are copied out here because the packet and its data are released below.
            packed.assign(packet->data, packet->data + packet->size);
        }
    }
    // Once the context, frame and packet are allocated, success and failure both run through these
    // three calls, so a new early return between the allocations and this point would leak them.
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
    return rowBytes;
}

std::vector<uint8_t> packUyvy(const PlanarYuv& p, int rowBytes)
{
    // Zero-filled, so the row padding and the unused second luma of an odd width's last group have
    // a known value. Neither may show up in the converted picture.
    std::vector<uint8_t> packed(static_cast<size_t>(rowBytes) * p.height, 0);
    const int cw = (p.width + 1) / 2;
    for (int row = 0; row < p.height; ++row) {
        for (int x = 0; x < p.width; ++x) {
            uint8_t* group = &packed[static_cast<size_t>(row) * rowBytes + (x / 2) * 4];
            group[0] = static_cast<uint8_t>(p.cb[row * cw + x / 2]);
            group[2] = static_cast<uint8_t>(p.cr[row * cw + x / 2]);
            // Group order is Cb, Y0, Cr, Y1: an even column writes its luma to byte 1, an odd one
            // to byte 3. The chroma bytes are written twice for a pair, with the same value.
            group[1 + 2 * (x % 2)] = static_cast<uint8_t>(p.y[row * p.width + x]);
        }
    }
    return packed;
}

// Holds both packed converters to the per-pixel reference, byte for byte, on one and on four
// participants. The sizes mix heights that do not divide evenly among four with widths that end
// inside a v210 group of six pixels, such as 1280, 13 and 7, where the tail of a row needs its own
// handling.
TEST(CaptureCardConversion, PackedRowsMatchReferenceOverThePool)
{
    RowConversionPool single(1);
    RowConversionPool four(4);
    struct Case {
        int width, height;
    };
    const Case cases[] = {{1280, 65}, {1280, 64}, {1279, 63}, {13, 64}, {6, 2}, {7, 65}};
    uint32_t seed = 1;
    for (const auto& c : cases) {
        for (RowConversionPool* pool : {&single, &four}) {
            const std::string where = std::to_string(c.width) + "x" + std::to_string(c.height) + " pool " +
                                      std::to_string(pool->participants());
            // 10-bit v210 made by FFmpeg, which packs even widths only: an odd width converts
            // one column less of a frame one wider.
            const PlanarYuv p10 = randomPlanar(c.width + c.width % 2, c.height, 10, seed++);
            std::vector<uint8_t> v210;
            const int rowBytes = encodeV210(p10, v210);
            ASSERT_GT(rowBytes, 0) << where;
            YuvToRgbTables tables;
            tables.prepare(10, 2, false);
            // Filled with 7 so that a pixel no slice wrote is noticed: the reference has alpha 255
            // everywhere, and a skipped pixel would keep alpha 7.
            std::vector<uint8_t> out(static_cast<size_t>(c.width) * c.height * 4, 7);
            // The slices write to the same output buffer without a lock. That works because each
            // call converts just the rows from first up to, not including, end, and the slices do
            // not overlap.
            pool->run(c.height, [&](int32_t first, int32_t end) {
                convertV210Rows(v210.data(), rowBytes, c.width, out.data(), tables, first, end);
            });
            EXPECT_EQ(out, referenceRgba(p10, tables, c.width)) << "v210 " << where;

            // 8-bit UYVY, packed by hand with padded rows.
            const PlanarYuv p8 = randomPlanar(c.width, c.height, 8, seed++);
            // Twelve spare bytes make the row longer than its pixels: width 13 needs 7 groups, 28
            // bytes, and gets 40. A converter that worked out the stride from the width would
            // drift from the second row on.
            const int uyvyRow = ((c.width + 1) / 2) * 4 + 12;
            const auto uyvy = packUyvy(p8, uyvyRow);
            // The tables are reused for 8 bits, another matrix and full range. This has to come
            // after the v210 comparison, whose reference still reads the 10-bit tables.
            tables.prepare(8, 1, true);
            std::fill(out.begin(), out.end(), 7);
            pool->run(c.height, [&](int32_t first, int32_t end) {
                convertUyvyRows(uyvy.data(), uyvyRow, c.width, out.data(), tables, first, end);
            });
            EXPECT_EQ(out, referenceRgba(p8, tables)) << "uyvy " << where;
        }
    }
}

// The number of participants is half the hardware threads, rounded down and held between 1 and 4:
// 5 gives 2 and 16 gives 4. A thread count of 0, which the standard library reports when it does
// not know, still gives 1.
TEST(CaptureCardConversion, PoolSlices)
{
    const std::pair<unsigned, int> participants[] = {{1, 1}, {2, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 3},
                                                     {7, 3}, {8, 4}, {16, 4}, {0, 1}};
    for (const auto& [threads, expected] : participants)
        EXPECT_EQ(RowConversionPool::participantsFor(threads), expected) << threads;

    RowConversionPool pool(4);
    std::mutex lock;
    std::vector<std::pair<int32_t, int32_t>> slices;
    std::set<std::thread::id> threads;
    // Runs on several threads at once, so the vector and the set are guarded. The test reads them
    // without the lock afterwards, which relies on run returning after the last slice has
    // finished.
    const auto record = [&](int32_t first, int32_t end) {
        std::lock_guard guard(lock);
        slices.emplace_back(first, end);
        threads.insert(std::this_thread::get_id());
    };
    pool.run(1080, record);
    // Slices finish in no fixed order, so they are sorted before the comparison. 1080 rows over
    // four participants make 270 each.
    std::sort(slices.begin(), slices.end());
    EXPECT_EQ(slices, (std::vector<std::pair<int32_t, int32_t>>{{0, 270}, {270, 540}, {540, 810}, {810, 1080}}));
    EXPECT_EQ(threads.size(), 4u);

    slices.clear();
    threads.clear();
    // 48 rows are too few to be worth splitting: one slice covers them and runs on the calling
    // thread.
    pool.run(48, record);
    EXPECT_EQ(slices, (std::vector<std::pair<int32_t, int32_t>>{{0, 48}}));
    EXPECT_EQ(threads, (std::set<std::thread::id>{std::this_thread::get_id()}));
}

// ---------------------------------------------------------------- capture sound

bool cardStatusError(LiveDeckLinkSourceWin& source)
{
    DeckLinkPreviewStatus status;
    source.status(status);
    return !status.error.empty();
}

// A clock a test steps by hand (microseconds).
struct StepClock {
    // The value is shared and atomic because the source calls the clock from its own thread while
    // the test moves it. Copies of the clock step the same time.
    std::shared_ptr<std::atomic<int64_t>> us = std::make_shared<std::atomic<int64_t>>(1'000'000'000);
    LiveDeckLinkSourceWin::Clock fn() const
    {
        // The closure keeps its own reference to the counter, so the source can go on reading the
        // time even after the StepClock object is gone.
        auto shared = us;
        return [shared] { return shared->load(); };
    }
    void advanceMs(int64_t ms) const { *us += ms * 1000; }
};

// Makes a source whose open has already failed, because the fake driver has no cards, and which is
// then fed through onAudioPacket directly. The sound tests so run without a card delivering
// packets of its own in between.
std::shared_ptr<LiveDeckLinkSourceWin> soundSource(const StepClock& clock, int32_t layout, bool swap = false,
                                                   bool buffering = false)
{
    LiveDeckLinkConfig config;
    config.deviceKey = "sound";
    config.audioChannels = layout;
    config.swapFcLfe = swap;
    config.buffering = buffering;
    LiveDeckLinkTiming timing;
    timing.clock = clock.fn();
    timing.retry = std::chrono::minutes(5); // the failed open's close must not empty the ring mid-test
    auto source = std::make_shared<LiveDeckLinkSourceWin>(config, std::make_shared<FakeCaptureCards>(), timing);
    // Waits until the failed open has been reported. Packets pushed earlier could be lost when
    // that attempt cleans up after itself.
    while (!cardStatusError(*source))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    float none[2];
    // A pull of zero frames reads nothing but counts as a pull. The clock stands still afterwards,
    // so the source goes on treating the desk as pulling until a test advances the time.
    source->pullAudio(none, 0); // the desk is pulling
    return source;
}

int32_t fullScale(double v)
{
    // Scales by 2 to the power 31, so v has to stay below 1.0: exactly 1.0 would give 2147483648,
    // one more than a 32-bit sample can hold. -1.0 still fits.
    return static_cast<int32_t>(std::lround(v * 2147483648.0));
}

TEST(CaptureCardSound, FoldDown)
{
    struct Case {
        const char* what;
        int32_t layout;
        bool swap;
        std::vector<double> channels;
        float left, right;
    };
    // Eight different levels, so each wrong channel choice changes the sum. With 5.1 the left side
    // is 0.1 + 0.7071 * 0.3 + 0.7071 * 0.05, about 0.3475; the fourth channel, 0.4, is the LFE and
    // must not appear.
    const std::vector<double> eight = {0.1, 0.2, 0.3, 0.4, 0.05, 0.06, 0.07, 0.08};
    // With four channels the fourth is a single surround that goes to both sides at half level,
    // 0.4 * 0.5 = 0.2. Swapping centre and LFE matters only where an LFE exists, so that layout
    // ignores it. The last case reaches about 2.17 and must not be clipped at this stage.
    const Case cases[] = {
        {"stereo", 2, false, {0.5, -0.25}, 0.5f, -0.25f},
        {"2.1 on 8 channels takes the first two", 3, false, eight, 0.1f, 0.2f},
        {"four channels", 4, false, {0.1, 0.2, 0.3, 0.4, 0, 0, 0, 0}, 0.1f + 0.7071f * 0.3f + 0.2f,
         0.2f + 0.7071f * 0.3f + 0.2f},
        {"4.1 adds half of the fifth, no LFE", 5, false, eight, 0.1f + 0.7071f * 0.3f + 0.025f,
         0.2f + 0.7071f * 0.3f + 0.025f},
        {"5.1", 6, false, eight, 0.1f + 0.7071f * 0.3f + 0.7071f * 0.05f, 0.2f + 0.7071f * 0.3f + 0.7071f * 0.06f},
        {"7.1", 8, false, eight, 0.1f + 0.7071f * (0.3f + 0.05f + 0.07f), 0.2f + 0.7071f * (0.3f + 0.06f + 0.08f)},
        {"7.1 swapped takes the centre from channel 4", 8, true, eight, 0.1f + 0.7071f * (0.4f + 0.05f + 0.07f),
         0.2f + 0.7071f * (0.4f + 0.06f + 0.08f)},
        {"swap ignored for four channels", 4, true, {0.1, 0.2, 0.3, 0.4, 0, 0, 0, 0}, 0.1f + 0.7071f * 0.3f + 0.2f,
         0.2f + 0.7071f * 0.3f + 0.2f},
        {"sums beyond full scale pass on", 6, false, {0.9, 0.9, 0.9, 0, 0.9, 0.9, 0, 0},
         0.9f + 0.7071f * 0.9f + 0.7071f * 0.9f, 0.9f + 0.7071f * 0.9f + 0.7071f * 0.9f},
    };
    for (const auto& c : cases) {
        StepClock clock;
        auto source = soundSource(clock, c.layout, c.swap);
        const int32_t channels = static_cast<int32_t>(c.channels.size());
        std::vector<int32_t> packet;
        // Both frames are equal, so interpolating between them cannot change the result, and the
        // checks only need the first frame read.
        for (int f = 0; f < 2; ++f)
            for (double v : c.channels)
                packet.push_back(fullScale(v));
        source->onAudioPacket(packet.data(), 2, channels);
        float out[4] = {};
        source->pullAudio(out, 2);
        EXPECT_NEAR(out[0], c.left, 1e-5) << c.what;
        EXPECT_NEAR(out[1], c.right, 1e-5) << c.what;
    }
}

// Pushes a ramp on which the level tells the position: frame f carries (first + f) / 65536 on the
// left and the negative of it on the right. A test can so tell from a sample which frame was read,
// fractions included. first + frames has to stay below 65536 to keep within full scale.
void pushFrames(LiveDeckLinkSourceWin& source, int frames, float first = 0.0f)
{
    std::vector<int32_t> packet;
    for (int f = 0; f < frames; ++f) {
        const int32_t v = fullScale((first + static_cast<float>(f)) / 65536.0);
        packet.push_back(v);
        packet.push_back(-v);
    }
    source.onAudioPacket(packet.data(), frames, 2);
}

// The source keeps its ring near a target by reading slightly faster or slower than asked. Without
// buffering, 3000 frames are too many, 1400 too few and 2000 about right; buffering moves the
// target up, so there even 6000 counts as too few.
TEST(CaptureCardSound, PullSteersTowardsTheTarget)
{
    struct Case {
        int ringFrames;
        bool buffering;
        int expectedLeft; // frames left after pulling 960
    };
    // 960 frames read at 1.003 consume 962 (floor of 960 × 1.003 = 962.88); at 0.997, 957.
    const Case cases[] = {
        {3000, false, 3000 - 962}, {1400, false, 1400 - 957}, {2000, false, 2000 - 960},
        {8000, true, 8000 - 962},  {6000, true, 6000 - 957},  {6720, true, 6720 - 960},
        {14000, false, 1920 - 960}, // cut back to the newest 1920 first
    };
    for (const auto& c : cases) {
        StepClock clock;
        // A new source for each case, because the fraction left over from one pull would carry
        // into the next and shift the number of frames consumed.
        auto source = soundSource(clock, 2, false, c.buffering);
        pushFrames(*source, c.ringFrames);
        std::vector<float> out(960 * 2);
        source->pullAudio(out.data(), 960);
        EXPECT_EQ(source->bufferedAudioFrames(), static_cast<size_t>(c.expectedLeft)) << c.ringFrames;
        if (c.ringFrames == 14000) { // the first frame read is the oldest of the newest 1920
            EXPECT_NEAR(out[0], (14000 - 1920) / 65536.0, 1e-6);
        }
    }

    // Interpolation halfway between frames at rate 0.997 reads 0.997 × j.
    StepClock clock;
    auto source = soundSource(clock, 2);
    pushFrames(*source, 1400);
    std::vector<float> out(100 * 2);
    source->pullAudio(out.data(), 100);
    // Output frame 50 reads position 49.85: 15 % of frame 49 and 85 % of frame 50. On the ramp
    // this gives 49.85 / 65536, and the right channel must show the same with its sign turned.
    EXPECT_NEAR(out[2 * 50], 50 * 0.997 / 65536.0, 1e-7);
    EXPECT_NEAR(out[2 * 50 + 1], -50 * 0.997 / 65536.0, 1e-7);
}

TEST(CaptureCardSound, ShortRingKeepsItsLastFrameAndRingHoldsOneSecond)
{
    StepClock clock;
    auto source = soundSource(clock, 2);
    // The ramp starts at 1 so that no pushed frame has level 0 and the real frames can be told
    // from the silence after them. Output frame 9 reads position 8.973, between the last two
    // frames; output frame 10 would need position 9.97 and has no frame behind it.
    pushFrames(*source, 10, 1.0f);
    // Filled with 9 so the test sees that silence is written to the rest of the buffer, not just
    // left out.
    std::vector<float> out(20 * 2, 9.0f);
    source->pullAudio(out.data(), 20);
    // Far below the target the read runs at 0.997: frames 0 .. 9 interpolate, the rest is silence.
    for (int j = 0; j < 10; ++j)
        EXPECT_NEAR(out[2 * j], (1.0 + 0.997 * j) / 65536.0, 1e-9) << j;
    for (int j = 10; j < 20; ++j)
        EXPECT_EQ(out[2 * j], 0.0f) << j;
    EXPECT_EQ(source->bufferedAudioFrames(), 1u); // kept for the next interpolation

    // 60,000 frames arrive on top of the one that was kept, and the ring stops at 48,000, one
    // second at 48 kHz. The clock has not moved, so the packets are not dropped for want of a
    // pull.
    for (int i = 0; i < 60; ++i)
        pushFrames(*source, 1000);
    EXPECT_EQ(source->bufferedAudioFrames(), 48000u);
}

TEST(CaptureCardSound, NotPullingDropsAndLogs)
{
    StepClock clock;
    auto source = soundSource(clock, 2);
    testing::internal::CaptureStderr();
    pushFrames(*source, 480); // first packet: the line is due at once
    EXPECT_EQ(source->bufferedAudioFrames(), 480u);
    // More than 300 ms without a pull counts as not pulling. The next packet is then dropped and
    // the ring emptied as well, so that old sound does not play when the desk comes back.
    clock.advanceMs(301);
    pushFrames(*source, 480);
    pushFrames(*source, 480);
    EXPECT_EQ(source->bufferedAudioFrames(), 0u);
    // Five seconds later the next log line is due. It covers the three packets since the first
    // line, but its dropped count does not yet include the packet that triggers it. The peak is
    // the top of the ramp, 479 / 65536 = 0.007.
    clock.advanceMs(5000);
    pushFrames(*source, 480);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("[LiveDeckLink] sound: audio 1 packets, 2ch, peak 0.007, desk pulling (dropped 0)"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("audio 3 packets, 2ch, peak 0.007, desk NOT pulling (dropped 2)"), std::string::npos) << log;

    // The first pull after the pause finds nothing; packets count again from then on.
    float out[4] = {1, 1, 1, 1};
    source->pullAudio(out, 2);
    EXPECT_EQ(out[0], 0.0f);
    pushFrames(*source, 480);
    EXPECT_EQ(source->bufferedAudioFrames(), 480u);
}

// ---------------------------------------------------------------- capture source

template <typename Pred>
bool cardWaitFor(Pred pred, int ms = 5000)
{
    // The condition is tested before the first sleep and once more after the last one. The limit
    // counts sleep time alone, so a slow condition makes the real wait longer.
    for (int waited = 0; !pred(); waited += 2) {
        if (waited >= ms)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Builds the same key the device walk gives a card with a persistent id: "p" and lower-case hex.
// The longest key is 17 characters, which fits the buffer with its terminator.
std::string cardKey(uint64_t persistentId)
{
    char text[24];
    std::snprintf(text, sizeof text, "p%llx", static_cast<unsigned long long>(persistentId));
    return text;
}

constexpr int32_t kMode1080 = 0x48703235;
constexpr int32_t kMode576 = 0x70616c20;

// A card that detects its format. PAL comes first, so it is the mode a detecting source opens in,
// and 10-bit YUV exists for 1080p25 alone; several tests depend on both.
FakeCardSpec captureSpec(uint64_t id)
{
    FakeCardSpec spec = cardWithPersistentId(id, "Capture");
    spec.attributes->formatDetection = true;
    spec.attributes->maxAudioChannels = 8;
    spec.inputModes = {fakeCardMode(kMode576, "PAL", 720, 576, 1000, 25000),
                       fakeCardMode(kMode1080, "1080p25", 1920, 1080, 1000, 25000, kCardModeColorspaceRec709)};
    spec.inputSupports = {{kMode576, kCardFormat8BitYUV}, {kMode1080, kCardFormat8BitYUV},
                          {kMode1080, kCardFormat10BitYUV}};
    return spec;
}

DeckLinkPreviewStatus cardStatus(LiveDeckLinkSourceWin& source)
{
    DeckLinkPreviewStatus status;
    source.status(status);
    return status;
}

// A UYVY frame of one luma level (chroma neutral), made by hand.
struct UyvyFrame {
    std::vector<uint8_t> bytes;
    // The frame only points into the bytes held beside it, so it can be used as long as this
    // object lives. A temporary passed straight to deliver lasts until that call has returned.
    CaptureCardVideoFrame frame;
    UyvyFrame(int width, int height, uint8_t luma, int64_t streamTimeUs = 0)
    {
        const int rowBytes = ((width + 1) / 2) * 4;
        bytes.resize(static_cast<size_t>(rowBytes) * height);
        for (size_t i = 0; i < bytes.size(); i += 4) {
            bytes[i] = 128;
            bytes[i + 1] = luma;
            bytes[i + 2] = 128;
            bytes[i + 3] = luma;
        }
        frame.bytes = bytes.data();
        frame.rowBytes = rowBytes;
        frame.width = width;
        frame.height = height;
        frame.pixelFormat = kCardFormat8BitYUV;
        frame.streamTimeUs = streamTimeUs;
    }
};

// Joins a fake driver, a hand-stepped clock and a source. The short retry keeps the reopen tests
// quick, while silence and playout times pass only when a test advances the clock.
struct CardRig {
    StepClock clock;
    std::shared_ptr<FakeCaptureCards> cards;
    std::shared_ptr<LiveDeckLinkSourceWin> source;
    explicit CardRig(std::vector<FakeCardSpec> specs, LiveDeckLinkConfig config, int retryMs = 20)
        : cards(std::make_shared<FakeCaptureCards>(std::move(specs)))
    {
        LiveDeckLinkTiming timing;
        timing.clock = clock.fn();
        timing.retry = std::chrono::milliseconds(retryMs);
        source = std::make_shared<LiveDeckLinkSourceWin>(config, cards, timing);
    }
    // Dereferences the input without a check, so the source has to have asked the card for it
    // first. The tests wait for the open before they call this.
    livetest::FakeCardInput& input() { return *cards->device(0)->fakeInput(); }
    bool waitOpen() { return cardWaitFor([&] { return cardStatus(*source).open; }); }
    bool deliver(const CaptureCardVideoFrame& frame) { return input().deliver(&frame, nullptr); }
};

LiveDeckLinkConfig cardConfig(const char* key)
{
    LiveDeckLinkConfig config;
    config.deviceKey = key;
    return config;
}

TEST(CaptureCardSource, OpensInTheFirstModeAndFollowsSignalAndFormat)
{
    auto config = cardConfig("p10");
    config.tenBit = true;
    // Capturing starts before the source exists, because the line about the open is written from
    // the source's own thread and could otherwise be missed.
    testing::internal::CaptureStderr();
    CardRig rig({captureSpec(0x10)}, config);
    ASSERT_TRUE(rig.waitOpen());
    auto st = cardStatus(*rig.source);
    EXPECT_EQ(st.modeName, "PAL");
    EXPECT_EQ(st.pixelFormat, "8-bit YUV"); // detecting input: never 10-bit up front
    EXPECT_EQ(st.width, 720);
    EXPECT_DOUBLE_EQ(st.fps, 25.0);
    EXPECT_EQ(st.error, "");
    EXPECT_TRUE(rig.input().state().detect);
    EXPECT_EQ(rig.input().state().audioChannels, 2);

    // Nothing is converted until somebody takes pictures.
    uint64_t seq = 0;
    std::vector<uint8_t> px;
    int32_t w = 0, h = 0;
    // The first delivery is accepted but not converted. The take that follows finds nothing, yet
    // it tells the source that somebody wants pictures, so the second delivery is converted. Luma
    // 235 with neutral chroma becomes 255 in all channels.
    EXPECT_TRUE(rig.deliver(UyvyFrame(4, 2, 235).frame));
    EXPECT_EQ(rig.source->queuedPictures(), 0u);
    EXPECT_FALSE(rig.source->takePicture(seq, px, w, h));
    EXPECT_TRUE(rig.deliver(UyvyFrame(4, 2, 235).frame));
    ASSERT_TRUE(rig.source->takePicture(seq, px, w, h));
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(px, std::vector<uint8_t>(4 * 2 * 4, 255));
    EXPECT_TRUE(cardStatus(*rig.source).signal);
    EXPECT_FALSE(rig.source->takePicture(seq, px, w, h)); // nothing new

    // Signal loss: the picture goes, the input stays open.
    CaptureCardVideoFrame lost = UyvyFrame(4, 2, 16).frame;
    lost.flags = kCardFrameHasNoInputSource;
    std::vector<uint8_t> kept = px;
    EXPECT_TRUE(rig.deliver(lost));
    // Losing the signal is handed out like a new picture: take returns true with size 0 x 0, so a
    // consumer that only reacts to new pictures also learns of it. The pixel buffer is left as it
    // was.
    ASSERT_TRUE(rig.source->takePicture(seq, px, w, h));
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(px, kept);
    st = cardStatus(*rig.source);
    EXPECT_FALSE(st.signal);
    EXPECT_TRUE(st.open);

    // Format changes switch mode and format in place, with the fallbacks the card needs.
    const int requests = rig.cards->device(0)->inputRequests();
    const auto hd = fakeCardMode(kMode1080, "1080p25", 1920, 1080, 1000, 25000, kCardModeColorspaceRec709);
    // 10-bit needs three things together: the setting, a signal detected as 10-bit and a card that
    // supports it in this mode. PAL lacks the last one on this card.
    EXPECT_TRUE(rig.input().changeFormat(hd, kCardDetected10BitDepth));
    EXPECT_EQ(cardStatus(*rig.source).pixelFormat, "10-bit YUV");
    EXPECT_EQ(rig.input().state().pixelFormat, kCardFormat10BitYUV);
    EXPECT_EQ(cardStatus(*rig.source).modeName, "1080p25");
    // For an RGB signal the source tries BGRA first and ARGB second. The refusals below take these
    // away one after the other; with both gone it reports the signal as unsupported, but keeps the
    // input running so that a later format change can still succeed.
    EXPECT_TRUE(rig.input().changeFormat(hd, kCardDetectedRGB444));
    EXPECT_EQ(cardStatus(*rig.source).pixelFormat, "RGB");
    EXPECT_EQ(rig.input().state().pixelFormat, kCardFormat8BitBGRA);
    rig.input().refuse(kCardFormat8BitBGRA);
    EXPECT_TRUE(rig.input().changeFormat(fakeCardMode(kMode576, "PAL", 720, 576), kCardDetectedRGB444));
    EXPECT_EQ(rig.input().state().pixelFormat, kCardFormat8BitARGB);
    rig.input().refuse(kCardFormat8BitARGB);
    EXPECT_TRUE(rig.input().changeFormat(hd, kCardDetectedRGB444));
    EXPECT_EQ(cardStatus(*rig.source).error, "This signal format is not supported by this device.");
    EXPECT_EQ(rig.cards->device(0)->inputRequests(), requests); // never reopened
    EXPECT_TRUE(rig.input().state().started);

    // The source is destroyed before the log is read, so its thread has ended and its last lines
    // are in the captured text.
    rig.source.reset();
    const std::string log = testing::internal::GetCapturedStderr();
    // The log shows the mode number in decimal: 1885432864 is 0x70616c20, the PAL mode. It also
    // says 10bit=0 although the setting is on, since the open itself was made in 8 bits.
    EXPECT_NE(log.find("[LiveDeckLink] opened p10 mode=1885432864 auto=1 10bit=0 audio=2ch (asked 2)"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("[LiveDeckLink] p10: signal is 1080p25 (10-bit YUV)"), std::string::npos) << log;
    EXPECT_NE(log.find("[LiveDeckLink] p10: cannot capture this signal"), std::string::npos) << log;
}

TEST(CaptureCardSource, OpenErrors)
{
    struct Case {
        const char* what;
        std::function<void(FakeCardSpec&, LiveDeckLinkConfig&, FakeCaptureCards&)> change;
        const char* error;
    };
    // Each case breaks one step of the open, in the order the source goes through them: driver,
    // device, input, mode, enabling video, start. In "no mode" the supported entry belongs to a
    // mode the card does not list and is 10-bit only, so nothing is left to open in.
    const Case cases[] = {
        {"no driver", [](auto&, auto&, FakeCaptureCards& cards) { cards.setAvailable(false); },
         "This device is not connected."},
        {"unknown key", [](auto&, LiveDeckLinkConfig& c, auto&) { c.deviceKey = "p99"; },
         "This device is not connected."},
        {"no input", [](FakeCardSpec& s, auto&, auto&) { s.canCapture = false; }, "This device cannot capture."},
        {"no mode", [](FakeCardSpec& s, auto&, auto&) { s.inputSupports = {{1, kCardFormat10BitYUV}}; },
         "This device has no video mode to capture in."},
        {"busy", [](FakeCardSpec& s, auto&, auto&) { s.enableVideoResult = {CardResult::AccessDenied, 0x80070005u}; },
         "This device is being used by another app."},
        {"refused", [](FakeCardSpec& s, auto&, auto&) { s.enableVideoResult = {CardResult::Failed, 0x80004005u}; },
         "This device could not be opened. Close other apps that use it and try again."},
        {"no start", [](FakeCardSpec& s, auto&, auto&) { s.startResult = false; },
         "This device could not start capturing."},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string key = cardKey(0x40 + n);
        FakeCardSpec spec = captureSpec(0x40 + n++);
        LiveDeckLinkConfig config = cardConfig(key.c_str());
        FakeCaptureCards probe;
        c.change(spec, config, probe);
        auto cards = std::make_shared<FakeCaptureCards>(std::vector<FakeCardSpec>{spec});
        cards->setAvailable(probe.available());
        LiveDeckLinkTiming timing;
        timing.retry = std::chrono::milliseconds(20);
        testing::internal::CaptureStderr();
        auto source = std::make_shared<LiveDeckLinkSourceWin>(config, cards, timing);
        EXPECT_TRUE(cardWaitFor([&] { return !cardStatus(*source).error.empty(); })) << c.what;
        EXPECT_EQ(cardStatus(*source).error, c.error) << c.what;
        EXPECT_FALSE(cardStatus(*source).open) << c.what;
        source.reset();
        const std::string log = testing::internal::GetCapturedStderr();
        if (std::string(c.what) == "refused") {
            EXPECT_NE(log.find("[LiveDeckLink] EnableVideoInput failed 0x80004005"), std::string::npos) << log;
        }
    }
}

TEST(CaptureCardSource, FixedModeDepthAndSoundChannels)
{
    // A fixed mode turns detection off, so the depth is settled at the open and 10-bit is used at
    // once if the card has it for that mode.
    struct Case {
        int32_t mode;
        bool tenBit;
        int32_t asked;
        int64_t maxChannels;
        const char* format;
        int32_t channels;
    };
    // The card is asked for 0, 2 or 8 channels here: one wanted channel opens 2, and 2.1 opens 8
    // where the card has them and falls back to 2 where it does not.
    const Case cases[] = {
        {kMode576, true, 3, 2, "8-bit YUV", 2},   // no 10-bit in this mode; 2.1 on a 2-channel card
        {kMode1080, true, 3, 8, "10-bit YUV", 8}, // fixed mode: 10-bit where the card has it
        {kMode1080, false, 1, 8, "8-bit YUV", 2},
        {kMode1080, false, 0, 8, "8-bit YUV", 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string key = cardKey(0x60 + n);
        FakeCardSpec spec = captureSpec(0x60 + n++);
        spec.attributes->maxAudioChannels = c.maxChannels;
        auto config = cardConfig(key.c_str());
        config.displayMode = c.mode;
        config.tenBit = c.tenBit;
        config.audioChannels = c.asked;
        testing::internal::CaptureStderr();
        CardRig rig({spec}, config);
        EXPECT_TRUE(rig.waitOpen());
        EXPECT_EQ(cardStatus(*rig.source).pixelFormat, c.format) << c.mode;
        EXPECT_EQ(rig.input().state().audioChannels, c.channels) << c.asked;
        EXPECT_FALSE(rig.input().state().detect);
        rig.source.reset();
        testing::internal::GetCapturedStderr();
    }
}

TEST(CaptureCardSource, SilenceReopensAndSettingsChangesReopenOnlyWhenNeeded)
{
    testing::internal::CaptureStderr();
    auto config = cardConfig("p70");
    CardRig rig({captureSpec(0x70)}, config);
    ASSERT_TRUE(rig.waitOpen());
    EXPECT_EQ(rig.input().state().starts, 1);
    uint64_t seq0 = 0;
    std::vector<uint8_t> px0;
    int32_t w0 = 0, h0 = 0;
    rig.source->takePicture(seq0, px0, w0, h0);
    rig.deliver(UyvyFrame(2, 2, 100).frame);
    ASSERT_TRUE(rig.source->takePicture(seq0, px0, w0, h0));
    // The reopen hangs in the driver for a while: the silence text shows meanwhile.
    rig.input().holdEnable(true);
    // Just past the 3 s limit for silence. The held enable call stops the reopen halfway, so the
    // checks below see a steady state; otherwise a quick reopen could clear the error before it
    // was read.
    rig.clock.advanceMs(3001);
    EXPECT_TRUE(cardWaitFor([&] { return rig.input().enableWaiting(); }));
    EXPECT_EQ(cardStatus(*rig.source).error, "This device stopped sending. Check that it is connected.");
    EXPECT_FALSE(cardStatus(*rig.source).open);
    ASSERT_TRUE(rig.source->takePicture(seq0, px0, w0, h0)); // the picture went with the signal
    EXPECT_EQ(w0, 0);
    rig.input().holdEnable(false);
    EXPECT_TRUE(cardWaitFor([&] { return rig.input().state().starts >= 2; }));
    EXPECT_TRUE(cardWaitFor([&] { return cardStatus(*rig.source).open; }));
    EXPECT_EQ(cardStatus(*rig.source).error, ""); // cleared by the successful reopen

    // A buffering-only change empties the queue without a reopen; equal settings change nothing.
    uint64_t seq = 0;
    std::vector<uint8_t> px;
    int32_t w = 0, h = 0;
    rig.source->takePicture(seq, px, w, h);
    config.buffering = true;
    rig.source->configure(config);
    rig.deliver(UyvyFrame(2, 2, 100, 0).frame);
    rig.deliver(UyvyFrame(2, 2, 100, 40000).frame);
    // With buffering on, pictures wait for their time and two deliveries stay queued. Applying
    // equal settings must leave them there, whereas turning buffering off has to discard them,
    // because they were stamped for delayed playout.
    EXPECT_EQ(rig.source->queuedPictures(), 2u);
    rig.source->configure(config);
    EXPECT_EQ(rig.source->queuedPictures(), 2u);
    config.buffering = false;
    rig.source->configure(config);
    EXPECT_EQ(rig.source->queuedPictures(), 0u);
    config.deactivate = true;
    rig.source->configure(config);
    // The count is read just before the colour space changes, so the wait below is for a start
    // that comes after it. Unlike the buffering switch, this setting makes the source open the
    // input again.
    const int starts = rig.input().state().starts;
    config.colorSpace = 1;
    rig.source->configure(config);
    EXPECT_TRUE(cardWaitFor([&] { return rig.input().state().starts > starts; }));
    EXPECT_EQ(rig.source->settings().deviceKey, "p70");
    rig.source.reset();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("[LiveDeckLink] p70: no frames for 3 s \xe2\x80\x94 reopening"), std::string::npos) << log;
}

TEST(CaptureCardSource, SilenceErrorStaysWhileTheReopenFails)
{
    testing::internal::CaptureStderr();
    CardRig rig({captureSpec(0x71)}, cardConfig("p71"));
    ASSERT_TRUE(rig.waitOpen());
    // The driver has to go away before the clock moves. The other way round, the source could
    // reopen successfully in between and the expected error would not come.
    rig.cards->setAvailable(false);
    rig.clock.advanceMs(3001);
    // The reopen fails (no driver) and says so; the silence text came first.
    EXPECT_TRUE(cardWaitFor([&] { return cardStatus(*rig.source).error == "This device is not connected."; }));
    EXPECT_FALSE(cardStatus(*rig.source).open);
    rig.source.reset();
    testing::internal::GetCapturedStderr();
}

TEST(CaptureCardSource, BufferedPlayoutAnchorsAndReanchors)
{
    auto config = cardConfig("p72");
    config.buffering = true;
    testing::internal::CaptureStderr();
    CardRig rig({captureSpec(0x72)}, config);
    ASSERT_TRUE(rig.waitOpen());
    uint64_t seq = 0;
    std::vector<uint8_t> px;
    int32_t w = 0, h = 0;
    EXPECT_FALSE(rig.source->takePicture(seq, px, w, h)); // starts conversion
    // Frame i carries luma 16 + 20 × i, so its red byte names it.
    std::vector<uint8_t> reds;
    for (int i = 0; i < 3; ++i)
        rig.deliver(UyvyFrame(2, 2, static_cast<uint8_t>(16 + 20 * i), i * 40000).frame);
    // The red value expected for frame i: 20 * i above black, stretched by 255 / 219. Neighbouring
    // frames lie about 23 apart, so a tolerance of 1 names the frame without doubt.
    const auto redOf = [](int i) {
        return static_cast<uint8_t>(std::lround(std::clamp(20.0 * i * 255.0 / 219.0, 0.0, 255.0)));
    };
    // Returns the number of the frame taken, -1 when none was due and -2 when the colour matches
    // no known frame.
    const auto take = [&]() -> int {
        if (!rig.source->takePicture(seq, px, w, h))
            return -1;
        for (int i = 0; i < 12; ++i)
            if (std::abs(px[0] - redOf(i)) <= 1)
                return i;
        return -2;
    };
    EXPECT_EQ(take(), -1); // anchors: the first picture is due in 100 ms
    rig.clock.advanceMs(99);
    EXPECT_EQ(take(), -1);
    rig.clock.advanceMs(1);
    EXPECT_EQ(take(), 0);
    rig.clock.advanceMs(39);
    EXPECT_EQ(take(), -1);
    rig.clock.advanceMs(1);
    EXPECT_EQ(take(), 1);
    // Due times follow the stream times from the anchor: frame 0 at 100 ms, frame 1 at 140 and
    // frame 2 at 180. The clock now stands at 220 ms, so frame 2 is 40 ms late, which is still
    // within the limit and keeps the anchor.
    rig.clock.advanceMs(80);
    EXPECT_EQ(take(), 2);

    // Far behind: everything is due and the newest is over 300 ms late, so playout anchors
    // afresh on the next take instead of racing through old pictures.
    for (int i = 3; i < 6; ++i)
        rig.deliver(UyvyFrame(2, 2, static_cast<uint8_t>(16 + 20 * i), i * 40000).frame);
    // The clock moves to 1020 ms after the anchor. Frame 7 was due at 380 ms, so even the newest
    // picture is 640 ms late; the take returns it and skips frames 3 to 6.
    rig.clock.advanceMs(800);
    for (int i = 6; i < 8; ++i)
        rig.deliver(UyvyFrame(2, 2, static_cast<uint8_t>(16 + 20 * i), i * 40000).frame);
    EXPECT_EQ(take(), 7);
    rig.deliver(UyvyFrame(2, 2, 16 + 20 * 8, 8 * 40000).frame);
    EXPECT_EQ(take(), -1); // the new anchor waits 100 ms again
    rig.clock.advanceMs(100);
    EXPECT_EQ(take(), 8);
    rig.source.reset();
    testing::internal::GetCapturedStderr();
}

TEST(CaptureCardSource, PreviewFitsWithoutEnlarging)
{
    testing::internal::CaptureStderr();
    CardRig rig({captureSpec(0x73)}, cardConfig("p73"));
    ASSERT_TRUE(rig.waitOpen());
    struct Case {
        int w, h, outW, outH;
    };
    // The scale is the smaller of 640 / width and 360 / height, but at most 1. For 720 x 576 it is
    // 0.625, giving 450 x 360; 320 x 240 stays as it is. A very narrow picture must keep at least
    // one column: 3 * 0.36 = 1.08 gives 1.
    const Case cases[] = {{1920, 1080, 640, 360}, {720, 576, 450, 360}, {320, 240, 320, 240}, {3, 1000, 1, 360}};
    uint64_t seq = 0;
    std::vector<uint8_t> px;
    int32_t w = 0, h = 0;
    // This first call finds no picture, but it makes the source convert the frames that follow, as
    // takePicture does.
    rig.source->takePreview(seq, 640, 360, px, w, h);
    for (const auto& c : cases) {
        UyvyFrame frame(c.w, c.h, 235);
        // A black left half shows the sampling keeps whole pixels from the right places.
        for (int row = 0; row < c.h; ++row)
            for (int x = 0; x + 1 < c.w / 2; x += 2)
                frame.bytes[row * frame.frame.rowBytes + x * 2 + 1] = frame.bytes[row * frame.frame.rowBytes + x * 2 + 3] = 16;
        rig.deliver(frame.frame);
        ASSERT_TRUE(rig.source->takePreview(seq, 640, 360, px, w, h)) << c.w;
        EXPECT_EQ(w, c.outW) << c.w;
        EXPECT_EQ(h, c.outH) << c.w;
        ASSERT_EQ(px.size(), static_cast<size_t>(w) * h * 4);
        // The last column of the first row has to come from the white right half. If the sampling
        // read from too far left, it would find black here.
        EXPECT_EQ(px[(w - 1) * 4], 255) << c.w;
        EXPECT_EQ(px[3], 255);
    }
    rig.source.reset();
    testing::internal::GetCapturedStderr();
}

TEST(CaptureCardSource, RegistrySharesOneSourcePerKey)
{
    auto cards = std::make_shared<FakeCaptureCards>(std::vector<FakeCardSpec>{captureSpec(0x74)});
    testing::internal::CaptureStderr();
    EXPECT_EQ(makeLiveDeckLinkSource(LiveDeckLinkConfig{}, cards), nullptr);
    auto config = cardConfig("p74");
    auto first = makeLiveDeckLinkSource(config, cards, nullptr, std::chrono::milliseconds(20));
    config.audioChannels = 6;
    // The same key returns the running source and applies the new settings to it, so both holders
    // see the change. Asking for 6 channels makes the card open with 8.
    auto second = makeLiveDeckLinkSource(config, cards);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->settings().audioChannels, 6);
    EXPECT_TRUE(cardWaitFor([&] { return cards->device(0)->fakeInput()->state().audioChannels == 8; }));
    // The registry must not keep a source alive by itself: once both holders let go, the next
    // request starts from its own settings and not from the 6 channels set before.
    first.reset();
    second.reset();
    auto third = makeLiveDeckLinkSource(cardConfig("p74"), cards);
    EXPECT_EQ(third->settings().audioChannels, 2); // the old one had gone: a fresh source
    third.reset();
    testing::internal::GetCapturedStderr();
}

// CPU seconds this process spent so far, from /proc.
double cardProcessCpuSeconds()
{
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The second field is the program name in brackets, which may contain spaces. Searching for
    // the last closing bracket and skipping it and the space after it puts the next read at field
    // 3, which is why the loop counts from there.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::stoll(field);
        if (i == 15)
            stime = std::stoll(field);
    }
    // Both times are in clock ticks, user time in field 14 and system time in field 15. They count
    // all threads of the process, so the source's own thread is included.
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

TEST(CaptureCardSource, ShippedLayerSaysNotConnectedAndWaitsQuietly)
{
    auto source = makeLiveDeckLinkSource(cardConfig("p1"));
    ASSERT_TRUE(source);
    EXPECT_TRUE(cardWaitFor([&] { return !cardStatus(*source).error.empty(); }));
    EXPECT_EQ(cardStatus(*source).error, "This device is not connected.");
    const double before = cardProcessCpuSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(5)); // two and a half retry periods
    // 0.2 s of processor time in 5 s is 4 % of one core. A source that polled for its device
    // without sleeping would use close to the full 5 s.
    EXPECT_LT(cardProcessCpuSeconds() - before, 0.2);
    EXPECT_FALSE(cardStatus(*source).open);
    source.reset(); // the stop wakes the retry wait; the join does not sit it out
}

TEST(CaptureCardSource, PictureStepFollowsFormatAndSettings)
{
    auto config = cardConfig("p75");
    config.colorRange = 1;
    testing::internal::CaptureStderr();
    CardRig rig({captureSpec(0x75)}, config);
    ASSERT_TRUE(rig.waitOpen());
    uint64_t seq = 0;
    std::vector<uint8_t> px;
    int32_t w = 0, h = 0;
    rig.source->takePicture(seq, px, w, h);
    rig.input().changeFormat(fakeCardMode(kMode1080, "1080p25", 1920, 1080), kCardDetectedRGB444);

    // Limited-range RGB stretched to full; alpha always opaque.
    const uint8_t bgra[8] = {16, 16, 16, 0, 235, 235, 235, 9};
    CaptureCardVideoFrame frame;
    frame.bytes = bgra;
    frame.rowBytes = 8;
    frame.width = 2;
    frame.height = 1;
    frame.pixelFormat = kCardFormat8BitBGRA;
    // This frame is 2 x 1 although the mode is 1080p25: conversion goes by the size and pixel
    // format of the frame itself, not by the mode. Limited range turns 16 into 0 and 235 into 255,
    // and the input's alpha values 0 and 9 both become 255.
    rig.deliver(frame);
    ASSERT_TRUE(rig.source->takePicture(seq, px, w, h));
    EXPECT_EQ(px, (std::vector<uint8_t>{0, 0, 0, 255, 255, 255, 255, 255}));

    // A format the layer does not convert is left alone.
    frame.pixelFormat = 0x12345678;
    rig.deliver(frame);
    EXPECT_EQ(rig.source->queuedPictures(), 0u);

    // With buffering at most eight pictures wait.
    config.buffering = true;
    // Ten pictures arrive and none is taken, so the limit is what holds the queue at eight. It
    // bounds the memory used when a consumer stops taking pictures.
    rig.source->configure(config);
    for (int i = 0; i < 10; ++i)
        rig.deliver(UyvyFrame(2, 2, 100, i * 40000).frame);
    EXPECT_EQ(rig.source->queuedPictures(), 8u);
    rig.source.reset();
    testing::internal::GetCapturedStderr();
}

// ---------------------------------------------------------------- program output

constexpr int32_t kOutPal = 1;
constexpr int32_t kOutHd = 2;
constexpr int32_t kOutNtsc = 3;

// Keying works for 1080p25 in BGRA and nowhere else, so the keyer tests need that mode. NTSC is
// there for its uneven number of sound samples per frame.
FakeCardSpec playerSpec(uint64_t id)
{
    FakeCardSpec spec = cardWithPersistentId(id, "Player");
    spec.canCapture = false;
    spec.canPlay = true;
    spec.keyer = true;
    spec.outputModes = {fakeCardMode(kOutPal, "PAL", 720, 576, 1000, 25000),
                        fakeCardMode(kOutHd, "1080p25", 1920, 1080, 1000, 25000),
                        fakeCardMode(kOutNtsc, "NTSC 29.97", 720, 486, 1001, 30000)};
    spec.outputSupports = {{kOutPal, kCardFormat8BitYUV, false},
                           {kOutHd, kCardFormat8BitYUV, false},
                           {kOutHd, kCardFormat8BitBGRA, true},
                           {kOutNtsc, kCardFormat8BitYUV, false}};
    return spec;
}

// The output counterpart of the capture rig. Its clock counts milliseconds, whereas the capture
// clock counts microseconds.
struct OutRig {
    std::shared_ptr<std::atomic<int64_t>> ms = std::make_shared<std::atomic<int64_t>>(1'000'000);
    std::shared_ptr<FakeCaptureCards> cards;
    std::unique_ptr<LiveDeckLinkOut> out;
    size_t deviceCount = 0;
    explicit OutRig(std::vector<FakeCardSpec> specs)
        : cards(std::make_shared<FakeCaptureCards>(specs)), deviceCount(specs.size())
    {
        auto clock = ms;
        out = std::make_unique<LiveDeckLinkOut>(cards, [clock] { return clock->load(); });
    }
    livetest::FakeCardOutput& output(size_t i = 0) { return *cards->device(i)->fakeOutput(); }
    // Starts the output and waits until it either plays or reports an error; the result tells
    // whether it runs. Standard error is captured inside, and googletest allows one such capture
    // at a time, so callers must not have their own open.
    bool startAndWait(const std::string& key, int32_t mode, int32_t keyer = 0)
    {
        testing::internal::CaptureStderr();
        out->start(LiveDeckLinkOutConfig{key, mode, keyer, true});
        // Running is set before the preroll; playback starts after it.
        const auto playing = [&] {
            for (size_t i = 0; i < deviceCount; ++i) {
                if (cards->device(i)->fakeOutput() && cards->device(i)->fakeOutput()->playing())
                    return true;
            }
            return false;
        };
        const bool settled =
            cardWaitFor([&] { return (out->running() && playing()) || !out->status().error.empty(); });
        testing::internal::GetCapturedStderr();
        return settled && out->running();
    }
};

// Luma byte of a UYVY frame at a pixel.
uint8_t uyvyLuma(const CaptureCardOutputFrame& f, int x, int y)
{
    // Column 3 is in the second group, at byte 4, and is its odd pixel, so its luma is at 4 + 1 +
    // 2 = 7.
    return f.bytes[static_cast<size_t>(y) * f.rowBytes + (x / 2) * 4 + 1 + 2 * (x % 2)];
}

TEST(CaptureCardOutput, FitsThePictureWithBars)
{
    struct Case {
        const char* what;
        int32_t mode, keyer, w, h;
        int top, rows, left, columns; // where the picture lands
    };
    // The picture keeps its shape: 1920 x 1080 at 720 columns would be 405 rows high, and 404 are
    // used, which leaves equal bars of 86 above and below. 1440 columns in 1920 leave 240 on each
    // side.
    const Case cases[] = {
        {"1080 into PAL", kOutPal, 0, 1920, 1080, 86, 404, 0, 720},
        {"4:3 into 1080", kOutHd, 0, 1440, 1080, 0, 1080, 240, 1440},
        {"4:3 into 1080 keyed", kOutHd, 1, 1440, 1080, 0, 1080, 240, 1440},
    };
    for (const auto& c : cases) {
        OutRig rig({playerSpec(0x80)});
        ASSERT_TRUE(rig.startAndWait("p80", c.mode, c.keyer)) << c.what;
        EXPECT_EQ(rig.output().keyerState(), c.keyer);
        std::vector<uint8_t> white(static_cast<size_t>(c.w) * c.h * 4, 255);
        rig.out->pushPicture(white.data(), c.w, c.h);
        // The frames scheduled so far were made before the picture was pushed. Completing one
        // makes the output schedule another, and that is the first to show the white picture.
        ASSERT_TRUE(rig.output().completeNext(kCardFrameCompleted));
        const CaptureCardOutputFrame f = rig.output().lastScheduledFrame();
        const int midX = c.left + c.columns / 2, midY = c.top + c.rows / 2;
        if (c.keyer == 0) {
            EXPECT_EQ(f.pixelFormat, kCardFormat8BitYUV);
            // Two bytes a pixel with no padding; the luma lookup used below relies on the row
            // length in the frame.
            EXPECT_EQ(f.rowBytes, f.width * 2);
            EXPECT_NEAR(uyvyLuma(f, midX, midY), 235, 2) << c.what;       // limited-range white
            EXPECT_NEAR(uyvyLuma(f, midX, c.top), 235, 2) << c.what;
            EXPECT_NEAR(uyvyLuma(f, midX, c.top + c.rows - 1), 235, 2) << c.what;
            EXPECT_NEAR(uyvyLuma(f, c.left, midY), 235, 2) << c.what;
            EXPECT_NEAR(uyvyLuma(f, c.left + c.columns - 1, midY), 235, 2) << c.what;
            if (c.top > 0) {
                EXPECT_EQ(uyvyLuma(f, midX, c.top - 1), 0x10) << c.what; // limited-range black bars
                EXPECT_EQ(uyvyLuma(f, midX, c.top + c.rows), 0x10) << c.what;
                // The first byte of a bar row is Cb. It has to be 128: bars with zero chroma would
                // show up in colour instead of black.
                EXPECT_EQ(f.bytes[(c.top - 1) * f.rowBytes], 0x80) << c.what;
            }
            if (c.left > 0) {
                EXPECT_EQ(uyvyLuma(f, c.left - 1, midY), 0x10) << c.what;
                EXPECT_EQ(uyvyLuma(f, c.left + c.columns, midY), 0x10) << c.what;
            }
        } else {
            EXPECT_EQ(f.pixelFormat, kCardFormat8BitBGRA);
            const auto px = [&](int x, int y) { return &f.bytes[static_cast<size_t>(y) * f.rowBytes + x * 4]; };
            EXPECT_EQ(px(midX, midY)[3], 255) << c.what;
            EXPECT_EQ(px(c.left, midY)[3], 255) << c.what;
            EXPECT_EQ(px(c.left - 1, midY)[3], 0) << c.what; // transparent bars for the keyer
            EXPECT_EQ(px(c.left + c.columns, midY)[0], 0) << c.what;
        }
        rig.out->stop();
        EXPECT_FALSE(rig.output().playing());
    }
}

TEST(CaptureCardOutput, SoundBlocksAndCatchUp)
{
    OutRig rig({playerSpec(0x81)});
    // Before a start pictures and sound are ignored.
    const std::vector<float> loud(2 * 4000, 1.5f);
    // Had this sound been queued, it would come out in the first three blocks, which are checked
    // for silence below.
    rig.out->pushAudio(loud.data(), 4000);
    ASSERT_TRUE(rig.startAndWait("p81", kOutNtsc));
    EXPECT_EQ(rig.output().frameTimes(), (std::vector<int64_t>{0, 1001, 2002})); // three prerolled
    std::vector<float> mixed(2 * 4000);
    for (size_t i = 0; i < mixed.size(); ++i)
        mixed[i] = i % 2 ? -3.0f : 1.5f;
    rig.out->pushAudio(mixed.data(), 4000);
    // Each completion schedules one more frame with its sound, so two completions add blocks 4 and
    // 5 to the three from the preroll.
    ASSERT_TRUE(rig.output().completeNext(kCardFrameCompleted));
    ASSERT_TRUE(rig.output().completeNext(kCardFrameDisplayedLate));
    const auto blocks = rig.output().soundBlocks();
    ASSERT_EQ(blocks.size(), 5u);
    // At 29.97 frames per second a frame lasts 48000 * 1001 / 30000 = 1601.6 samples. Each block
    // ends at the rounded-down total, 1601, 3203, 4804, 6406 and 8008, so the sizes vary but five
    // frames come out exact and sound does not drift from the picture.
    const int64_t sizes[] = {1601, 1602, 1601, 1602, 1602};
    int64_t at = 0;
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(blocks[i].frames, sizes[i]) << i;
        EXPECT_EQ(blocks[i].streamTime, at) << i;
        at += sizes[i];
    }
    for (size_t i = 0; i < 3; ++i) // prerolled before any sound came: silence
        EXPECT_EQ(*std::max_element(blocks[i].samples.begin(), blocks[i].samples.end()), 0) << i;
    EXPECT_EQ(blocks[3].samples[0], 32767); // clipped on the way in
    EXPECT_EQ(blocks[3].samples[1], -32767);
    EXPECT_EQ(rig.out->status().lateFrames, 1);

    // The card's head caught up with the schedule: the next frame goes three ahead of it.
    rig.output().setStreamTime(10 * 1001);
    ASSERT_TRUE(rig.output().completeNext(kCardFrameDropped));
    EXPECT_EQ(rig.output().frameTimes().back(), 13 * 1001);
    EXPECT_EQ(rig.out->status().droppedFrames, 1);
    rig.out->stop();
}

TEST(CaptureCardOutput, OpenErrorsAndStatus)
{
    struct Case {
        const char* what;
        std::function<void(FakeCardSpec&)> change;
        std::string key;
        int32_t mode, keyer;
        const char* error;
    };
    // Here too the cases follow the steps of the open. The keyer case fails because PAL has no
    // keyed format on this card, although the card itself has a keyer.
    const Case cases[] = {
        {"unknown key", [](FakeCardSpec&) {}, "p99", kOutPal, 0, "This device is not connected."},
        {"no output", [](FakeCardSpec& s) { s.canPlay = false; }, "p82", kOutPal, 0, "This device has no output."},
        {"unknown mode", [](FakeCardSpec&) {}, "p82", 77, 0, "This device cannot play out in this mode."},
        {"keyer on an unkeyable mode", [](FakeCardSpec&) {}, "p82", kOutPal, 1, "The keyer cannot be used in this mode."},
        {"busy", [](FakeCardSpec& s) { s.enableOutputResult = {CardResult::AccessDenied, 5}; }, "p82", kOutPal, 0,
         "This device's output is being used by another app."},
        {"refused", [](FakeCardSpec& s) { s.enableOutputResult = {CardResult::Failed, 1}; }, "p82", kOutPal, 0,
         "This device's output could not be opened. Close other apps that use it and try again."},
    };
    for (const auto& c : cases) {
        FakeCardSpec spec = playerSpec(0x82);
        c.change(spec);
        OutRig rig({spec});
        EXPECT_FALSE(rig.startAndWait(c.key, c.mode, c.keyer)) << c.what;
        const auto st = rig.out->status();
        EXPECT_EQ(st.error, c.error) << c.what;
        EXPECT_FALSE(st.running);
        // The status names the device that was asked for even when it was not found, so the
        // message can be tied to a choice.
        EXPECT_EQ(st.deviceName, c.key);
        if (std::string(c.what) == "keyer on an unkeyable mode") { // the mode is shown all the same
            EXPECT_EQ(st.modeName, "PAL");
            EXPECT_EQ(st.width, 720);
            EXPECT_EQ(st.height, 576);
            EXPECT_DOUBLE_EQ(st.fps, 25.0);
        }
        std::vector<uint8_t> px(16, 255);
        rig.out->pushPicture(px.data(), 2, 2); // ignored after a failed open
        rig.out->stop();
    }
}

TEST(CaptureCardOutput, RestartStallAndTheShippedLayer)
{
    OutRig rig({playerSpec(0x83), playerSpec(0x84)});
    ASSERT_TRUE(rig.startAndWait("p83", kOutPal));
    rig.output(0).completeNext(kCardFrameDisplayedLate);
    EXPECT_EQ(rig.out->status().lateFrames, 1);

    // Completions stop: after 2 s the output reports itself stopped.
    *rig.ms += 2001;
    // The stall is worked out from the time of the last completion when the status is asked for.
    // It is not final: the completion below makes the output count as running again without a new
    // start.
    auto st = rig.out->status();
    EXPECT_FALSE(st.running);
    EXPECT_EQ(st.error, "The output stopped. Check that the device is connected.");
    rig.output(0).completeNext(kCardFrameCompleted);
    EXPECT_TRUE(rig.out->status().running);

    // A start on another device ends the first run before opening the second.
    ASSERT_TRUE(rig.startAndWait("p84", kOutHd));
    EXPECT_FALSE(rig.output(0).playing());
    EXPECT_TRUE(rig.output(1).playing());
    st = rig.out->status();
    // Counts belong to one run: the late frame of the first device must not appear here.
    EXPECT_EQ(st.lateFrames, 0);
    EXPECT_EQ(st.deviceName, "p84");
    EXPECT_EQ(st.modeName, "1080p25");
    rig.out->shutdown();
    EXPECT_FALSE(rig.output(1).playing());

    LiveDeckLinkOut shipped;
    // start returns true even though there is no device, since it only accepts the request. The
    // failure shows up in the status, and it has to survive the stop.
    EXPECT_TRUE(shipped.start(LiveDeckLinkOutConfig{"p1", kOutPal, 0, true}));
    shipped.stop();
    EXPECT_EQ(shipped.status().error, "This device is not connected.");
    EXPECT_FALSE(shipped.running());
}

TEST(CaptureCardOutput, SoundQueueSteering)
{
    // 25 fps: 1920 samples a frame, the queue is held at 3840.
    struct Case {
        int pushed;
        size_t left;       // after one frame's pull
        int16_t firstRead; // first sample of that frame's block
    };
    // The limits lie at 1.5 and 0.75 times the target of 3840. One frame takes 1920 * 1.003 =
    // 1925.76 samples when read fast and 1914.24 when read slowly; the fraction is carried on, so
    // 1925 and 1914 leave the queue.
    const Case cases[] = {
        {6000, 6000 - 1925, 0},           // above 5760: read at 1.003
        {3000, 3000 - 1920, 0},           // in the band: 1.0
        {2800, 2800 - 1914, 0},           // below 2880: 0.997
        {20000, 3840 - 1920, 20000 - 3840}, // above 15 840: cut back to the newest 3840 first
    };
    for (const auto& c : cases) {
        OutRig rig({playerSpec(0x85)});
        ASSERT_TRUE(rig.startAndWait("p85", kOutPal));
        std::vector<float> ramp(static_cast<size_t>(c.pushed) * 2);
        // Dividing by 32767 undoes the scaling to 16 bits, so each sample's value is its own
        // index. The first sample of the block so tells where reading began: 16160 after the cut
        // from 20000 to 3840.
        for (int i = 0; i < c.pushed; ++i)
            ramp[2 * i] = ramp[2 * i + 1] = static_cast<float>(i) / 32767.0f;
        rig.out->pushAudio(ramp.data(), c.pushed);
        ASSERT_TRUE(rig.output().completeNext(kCardFrameCompleted));
        EXPECT_EQ(rig.out->queuedAudioFrames(), c.left) << c.pushed;
        const auto blocks = rig.output().soundBlocks();
        // Three blocks come from the preroll, before the ramp was pushed, so the fourth is the
        // first to read from it.
        ASSERT_EQ(blocks.size(), 4u) << c.pushed;
        EXPECT_EQ(blocks[3].frames, 1920);
        EXPECT_EQ(blocks[3].samples[0], c.firstRead) << c.pushed;
        rig.out->stop();
    }
    // The queue never holds more than a second.
    OutRig rig({playerSpec(0x86)});
    ASSERT_TRUE(rig.startAndWait("p86", kOutPal));
    const std::vector<float> block(2 * 960, 0.1f);
    // 57,600 frames are pushed and no frame completes meanwhile, so nothing is taken out and the
    // limit alone decides the 48,000 that remain.
    for (int i = 0; i < 60; ++i)
        rig.out->pushAudio(block.data(), 960);
    EXPECT_EQ(rig.out->queuedAudioFrames(), 48000u);
}

} // namespace
