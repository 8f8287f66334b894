#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick {

// Header fields of a QOI picture ("Quite OK Image" lossless format).
struct QoiDesc {
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t channels = 4;   // 3 (RGB) or 4 (RGBA)
    uint8_t colorspace = 0; // 0 sRGB with linear alpha, 1 all channels linear
};

// Encodes pixels (rows of width * channels bytes back to back) as QOI. Returns a block
// from the C heap (release with free) and its length, or null for refused input.
uint8_t* qoiEncode(const void* pixels, const QoiDesc& desc, int* outLen);

// RGBA pixels (sRGB) of width x height encoded as QOI; empty for refused input.
std::vector<uint8_t> qoiEncodeRgba(const uint8_t* pixels, int width, int height);

// Reads and checks a QOI header without decoding: false for input shorter than a header
// and end marker, a bad magic, a zero side, channels other than 3 and 4, colour space
// above 1, or 400,000,000 pixels or more.
bool qoiReadHeader(const void* data, int size, QoiDesc* desc);

// Decodes a QOI picture (its header checked as qoiReadHeader does). A header claiming
// more pixels than the data can describe (one byte describes at most 62) is refused
// before anything is allocated. wantedChannels 0 keeps the channel count of the header, 3 or 4
// converts. Returns a C-heap block of width * height * channels bytes and fills desc, or
// null for malformed input. Bytes after the end marker are ignored.
uint8_t* qoiDecode(const void* data, int size, QoiDesc* desc, int wantedChannels);

// Encodes and writes a QOI file. Returns the number of bytes written, 0 on any failure
// (file not creatable, encoding refused, write error). The file appears complete or not at
// all: it is written under a temporary name and renamed.
int qoiWriteFile(const std::string& path, const void* pixels, const QoiDesc& desc);

} // namespace tarnwick
