#pragma once

#include <string>

#include "core/image/loaded_image.h"

namespace tarnwick {

// Still picture loading for the render engine: a QOI copy in the private cache folder first
// (when it was made from this very source file), then stb_image, then FFmpeg's image
// demuxers. Every picture decoded from its source leaves a QOI copy there for the next
// load; nothing is written beside the source. A copy beside a source that is gone (a
// folder converted to QOI) stands in for it.
class ImageLoader {
public:
    static LoadedImage loadImage(const std::string& path);
    static LoadedImage loadImageFFmpeg(const std::string& path);

    // The QOI copy of path: the file name cut at its last "." (or kept whole when it has
    // none) with ".qoi" appended. Dots in folder names are never cut.
    static std::string qoiPathFor(const std::string& path);

    // The source's copy in the private cache folder, named after its path, size and time
    // of change; empty when the source is not a file or there is no cache folder.
    static std::string cachedQoiPathFor(const std::string& path);
    // Keeps the copies in `folder` instead (empty: the user's cache folder again).
    static void setQoiCacheFolderForTesting(const std::string& folder);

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
