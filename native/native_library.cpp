// The shared library's own translation unit; the plug-ins come from frame_forge_core.
#include "frame_forge/frame_forge.h"

#include "core/util/ffmpeg_log.h"

namespace {
// FFmpeg's messages go through the library's one callback from the moment it is loaded:
// warnings and errors only, secrets of URLs masked.
[[maybe_unused]] const bool ffmpegLogInstalled = (tarnwick::installFfmpegLog(), true);
} // namespace
