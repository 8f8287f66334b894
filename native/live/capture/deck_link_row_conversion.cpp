/*
 * Converts rows of captured video, 4:2:2 YUV or 8-bit RGB, into packed RGBA and picks the matrix
 * number for YUV input. The YUV paths add up table parts per sample, while RGB goes through a byte
 * table the caller builds beforehand. Source rows are stepped by rowBytes, which may include
 * padding, and output rows by width * 4. The YUV row ranges leave out endRow and each row is
 * written on its own, so a frame can be split into bands.
 */
#include "live/capture/deck_link_row_conversion.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "live/capture/capture_card_device.h"
#include "live/capture/yuv_to_rgb_tables.h"

namespace tarnwicklive {

namespace {

inline uint8_t yuvClampByte(int32_t v)
{
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

inline void yuvPixel(const YuvToRgbTables& t, uint32_t y, uint32_t cb, uint32_t cr, uint8_t* px)
{
    // Table parts are scaled by 65536; adding 32768 once here rounds each channel to nearest when
    // it is shifted down by 16.
    const int32_t luma = t.y[y] + 32768;
    px[0] = yuvClampByte((luma + t.crR[cr]) >> 16);
    px[1] = yuvClampByte((luma + t.cbG[cb] + t.crG[cr]) >> 16);
    px[2] = yuvClampByte((luma + t.cbB[cb]) >> 16);
    px[3] = 255;
}

inline uint32_t v210Word(const uint8_t* p)
{
    // Built byte by byte, lowest first, so neither the alignment of the source nor the byte order
    // of the host matters.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

} // namespace

void convertUyvyRows(const uint8_t* frame, int32_t rowBytes, int32_t width, uint8_t* out,
                     const YuvToRgbTables& tables, int32_t firstRow, int32_t endRow)
{
    for (int32_t row = firstRow; row < endRow; ++row) {
        const uint8_t* src = frame + static_cast<size_t>(row) * rowBytes;
        uint8_t* dst = out + static_cast<size_t>(row) * width * 4;
        int32_t x = 0;
        for (; x + 1 < width; x += 2, src += 4, dst += 8) {
            yuvPixel(tables, src[1], src[0], src[2], dst);
            yuvPixel(tables, src[3], src[0], src[2], dst + 4);
        }
        // An odd last pixel takes the first luma of its group and the chroma stored around it.
        if (x < width)
            yuvPixel(tables, src[1], src[0], src[2], dst);
    }
}

void convertV210Rows(const uint8_t* frame, int32_t rowBytes, int32_t width, uint8_t* out,
                     const YuvToRgbTables& tables, int32_t firstRow, int32_t endRow)
{
    for (int32_t row = firstRow; row < endRow; ++row) {
        const uint8_t* src = frame + static_cast<size_t>(row) * rowBytes;
        uint8_t* dst = out + static_cast<size_t>(row) * width * 4;
        for (int32_t x = 0; x < width; x += 6, src += 16) {
            const uint32_t w0 = v210Word(src), w1 = v210Word(src + 4), w2 = v210Word(src + 8),
                           w3 = v210Word(src + 12);
            // Each word holds three 10-bit samples from the low bits up, in the order Cb Y Cr, Y
            // Cb Y, Cr Y Cb, Y Cr Y across the four words. The table index therefore reaches 1023.
            const uint32_t ys[6] = {(w0 >> 10) & 0x3ff, w1 & 0x3ff, (w1 >> 20) & 0x3ff,
                                    (w2 >> 10) & 0x3ff, w3 & 0x3ff, (w3 >> 20) & 0x3ff};
            const uint32_t cbs[3] = {w0 & 0x3ff, (w1 >> 10) & 0x3ff, (w2 >> 20) & 0x3ff};
            const uint32_t crs[3] = {(w0 >> 20) & 0x3ff, w2 & 0x3ff, (w3 >> 10) & 0x3ff};
            // The last group may be partly used: width 1280 ends with 2 pixels in group 214. Its
            // 16 bytes are still read whole, so rowBytes must cover 3424 bytes there.
            const int32_t count = std::min<int32_t>(6, width - x);
            for (int32_t i = 0; i < count; ++i, dst += 4)
                yuvPixel(tables, ys[i], cbs[i / 2], crs[i / 2], dst);
        }
    }
}

std::array<uint8_t, 256> deckLinkRgbByteTable(int32_t colorRange)
{
    std::array<uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        if (colorRange == 1)
            table[i] = yuvClampByte(static_cast<int32_t>(std::lround((i - 16) * 255.0 / 219.0)));
        else
            table[i] = static_cast<uint8_t>(i);
    }
    return table;
}

void convertRgbRows(const uint8_t* frame, int32_t rowBytes, int32_t width, int32_t height, int32_t pixelFormat,
                    const std::array<uint8_t, 256>& table, uint8_t* out)
{
    int r = 0, g = 0, b = 0;
    if (pixelFormat == kCardFormat8BitBGRA) {
        r = 2;
        g = 1;
        b = 0;
    } else if (pixelFormat == kCardFormat8BitARGB) {
        r = 1;
        g = 2;
        b = 3;
    } else {
        return;
    }
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* src = frame + static_cast<size_t>(row) * rowBytes;
        uint8_t* dst = out + static_cast<size_t>(row) * width * 4;
        for (int32_t x = 0; x < width; ++x, src += 4, dst += 4) {
            dst[0] = table[src[r]];
            dst[1] = table[src[g]];
            dst[2] = table[src[b]];
            dst[3] = 255;
        }
    }
}

int32_t deckLinkMatrixFor(int32_t colorSpace, uint32_t modeFlags, int32_t height)
{
    // Results are 1 for BT.601, 2 for BT.709 and 3 for BT.2020; a nonzero setting is returned
    // unchecked. If a mode carries several flags, the widest colour space wins because it is
    // tested first.
    if (colorSpace != 0)
        return colorSpace;
    if (modeFlags & kCardModeColorspaceRec2020)
        return 3;
    if (modeFlags & kCardModeColorspaceRec709)
        return 2;
    if (modeFlags & kCardModeColorspaceRec601)
        return 1;
    return height >= 720 ? 2 : 1;
}

} // namespace tarnwicklive
