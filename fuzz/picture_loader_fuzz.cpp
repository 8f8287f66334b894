// Still pictures: bytes written under a picture name (the first byte picks the
// extension) load through the same path as a job's pictures (QOI copy, stb_image,
// FFmpeg), and the QOI decoder reads them from memory.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/image/image_loader.h"
#include "core/image/picture_limits.h"
#include "core/image/qoi_codec.h"
#include "fuzz_scratch.h"

namespace {

std::string gFolder;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    gFolder = fuzzScratchFolder("/tmp/fuzz-picture-");
    // The default cap allows 512 MiB pictures; well-formed large ones are not what is
    // looked for here, and they would only slow the run down.
    tarnwick::PictureLimits::setMaxPixels(int64_t(1) << 22);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char* const kExtensions[] = {"png", "jpg", "webp", "bmp", "gif", "qoi", "tga", "psd"};
    const char* ext = kExtensions[size ? data[0] % 8 : 0];
    const std::string path = gFolder + "/picture." + ext;
    const std::string copy = tarnwick::ImageLoader::qoiPathFor(path);
    writeFuzzFile(path, data, size);

    tarnwick::LoadedImage image = tarnwick::ImageLoader::loadImage(path);
    if (image.pixels) {
        // Touch the last byte: the buffer must hold every pixel it claims.
        volatile uint8_t last = image.pixels[size_t(image.width) * image.height * 4 - 1];
        (void)last;
    }
    tarnwick::releaseLoadedImage(image);
    if (copy != path)
        ::unlink(copy.c_str());

    tarnwick::QoiDesc desc;
    if (size <= INT32_MAX) {
        uint8_t* pixels = tarnwick::qoiDecode(data, int(size), &desc, 4);
        std::free(pixels);
    }
    return 0;
}
