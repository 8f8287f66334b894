#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarnwicklive {

// The largest side a picture may have (the software renderer's texture limit); larger
// pictures fail before any pixel memory is taken.
constexpr int32_t kLivePictureMaxSide = 16384;

// Decodes a picture file into RGBA (rows top-down) through the process-wide cache:
// stb_image first, FFmpeg for the rest. False for a missing, undecodable or oversized
// file. Never writes anything beside the file. Worker threads only.
bool loadPictureRgba(const std::string& path, std::vector<uint8_t>& pixels, int32_t& width, int32_t& height);

// The FFmpeg route: only picture demuxers and the file protocol, so a file of another
// kind (a playlist) never makes FFmpeg read further files.
bool decodePictureWithFfmpeg(const std::string& path, std::vector<uint8_t>& pixels, int32_t& width, int32_t& height);

// Shrinks a picture larger than toWidth x toHeight on both sides to exactly that size by
// area averaging (for a picture drawn stretched over a smaller canvas); false, nothing
// changed, otherwise or when no scaler can be made.
bool reducePictureRgba(std::vector<uint8_t>& pixels, int32_t& width, int32_t& height, int32_t toWidth,
                       int32_t toHeight);

// Pictures actually decoded (or attempted) since the process started; cache hits and
// remembered failures do not count.
int64_t pictureDecodeCount();

} // namespace tarnwicklive
