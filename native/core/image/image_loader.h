#pragma once

#include <string>

#include "core/image/loaded_image.h"

namespace tarnwick {

// Still picture loading for the render engine: a QOI copy beside the source first (when it
// was made from this very source file), then stb_image, then FFmpeg's image demuxers.
// Every picture decoded from its source leaves a QOI copy for the next load.
class ImageLoader {
public:
    static LoadedImage loadImage(const std::string& path);
    static LoadedImage loadImageFFmpeg(const std::string& path);

    // The QOI copy of path: the file name cut at its last "." (or kept whole when it has
    // none) with ".qoi" appended. Dots in folder names are never cut.
    static std::string qoiPathFor(const std::string& path);

    // Encodes RGBA pixels as QOI (4 channels, colour space 0) and writes them to
    // sidecarPath. With a sourcePath the copy records the source's name, size and time of
    // change, so a changed or different source never reuses it.
    static bool writeQoiSidecar(const std::string& sidecarPath, const uint8_t* pixels,
                                int width, int height, const std::string& sourcePath = {});

    // Extension ("png", "webp" or "jpg") of a numbered picture sequence in folder whose
    // first frame is named firstName; "png" when none exists.
    static std::string probeSequenceExtension(const std::string& folder,
                                              const std::string& firstName);
};

} // namespace tarnwick
