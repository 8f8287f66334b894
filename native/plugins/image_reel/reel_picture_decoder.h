#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick {

// A picture of an image reel in memory: RGBA, 8 bits a channel, rows top to bottom
// with no gaps. Empty with size 0 x 0 when decoding failed.
struct ReelDecodedPicture {
    std::vector<uint8_t> rgba;
    int32_t width = 0;
    int32_t height = 0;
    bool valid() const
    {
        return width > 0 && height > 0 && rgba.size() == size_t(width) * size_t(height) * 4;
    }
};

// Decodes one picture the user picked: stb_image first, then FFmpeg (with a demuxer
// hint by extension), then libheif for HEIC/HEIF/AVIF files made of image items, which
// FFmpeg's demuxer does not read. Failures are logged on standard error. Stateless:
// safe on several threads at once.
bool decodeReelPicture(const std::string& path, ReelDecodedPicture& out);

// The first picture of the file through FFmpeg, converted to tight RGBA.
bool decodeStillWithFfmpeg(const std::string& path, ReelDecodedPicture& out);

// The primary image of a HEIF container (HEIC, HEIF, AVIF) through libheif.
bool decodeStillWithLibheif(const std::string& path, ReelDecodedPicture& out);

// Lower-cased text after the last full stop of the path ("" when there is none).
std::string reelPictureExtension(const std::string& path);

} // namespace tarnwick
