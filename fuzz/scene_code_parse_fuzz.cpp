// libFuzzer target: the scene markup reader on arbitrary text. The first byte picks the
// orientation; the rest is read once as UTF-8 and once as raw UTF-16 (which reaches lone
// surrogates). The reader must never throw, and its result must keep every clamp.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "scene_code_invariants.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 2 * (SceneCode::kMaxMarkup + 2))
        return 0;
    const bool portrait = (data[0] & 1) != 0;
    const char* rest = reinterpret_cast<const char*>(data + 1);
    const size_t n = size - 1;
    try {
        sceneCodeCheck(SceneCode::parse(QString::fromUtf8(rest, static_cast<qsizetype>(n)), portrait), portrait);
        QString wide(static_cast<qsizetype>(n / 2), Qt::Uninitialized);
        std::memcpy(wide.data(), rest, (n / 2) * 2);
        sceneCodeCheck(SceneCode::parse(wide, portrait), portrait);
    } catch (...) {
        sceneCodeRequire(false, "no exception escapes");
    }
    return 0;
}
