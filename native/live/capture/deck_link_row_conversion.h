#pragma once
// Capture-card frames to RGBA (R, G, B, A bytes, alpha 255, rows of width × 4 bytes).

#include <array>
#include <cstdint>

namespace tarnwicklive {

class YuvToRgbTables;

// Rows firstRow .. endRow - 1 of an 8-bit 4:2:2 frame (Cb Y0 Cr Y1) into the same rows of out.
void convertUyvyRows(const uint8_t* frame, int32_t rowBytes, int32_t width, uint8_t* out,
                     const YuvToRgbTables& tables, int32_t firstRow, int32_t endRow);
// The same for 10-bit 4:2:2 frames packed six pixels to 16 bytes.
void convertV210Rows(const uint8_t* frame, int32_t rowBytes, int32_t width, uint8_t* out,
                     const YuvToRgbTables& tables, int32_t firstRow, int32_t endRow);

// The byte table of RGB input: the identity, or limited range stretched to full for colorRange 1.
std::array<uint8_t, 256> deckLinkRgbByteTable(int32_t colorRange);
// BGRA or ARGB frames (any other format is left alone) through the byte table, on the calling thread.
void convertRgbRows(const uint8_t* frame, int32_t rowBytes, int32_t width, int32_t height, int32_t pixelFormat,
                    const std::array<uint8_t, 256>& table, uint8_t* out);

// The matrix for YUV input: the setting when not automatic, else the mode's colour space flags,
// else by height (HD and above BT.709, below it BT.601).
int32_t deckLinkMatrixFor(int32_t colorSpace, uint32_t modeFlags, int32_t height);

} // namespace tarnwicklive
