// libFuzzer target: the live engine's JSON reader and scene map reader on arbitrary bytes.
// The input is handed over as an exact-size view without a terminator, so AddressSanitizer
// sees any read past the text; UndefinedBehaviorSanitizer sees unguarded conversions of
// NaN, infinities and huge numbers on the way to window boxes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "live/engine/window_layout.h"
#include "live/json/json_reader.h"
#include "live/json/scene_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace tarnwicklive;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    JsonValue root;
    if (parseJson(text, root)) {
        (void)root.getInt("win", 0);
        (void)root.getBool("cue", false);
        (void)root.getStringArray("clips");
        (void)parseTextStyle(root);
    }

    LiveSceneSpec scene;
    if (parseSceneJson(text, scene)) {
        for (const LiveWindowSpec& w : scene.windows)
            (void)layoutWindowBox(w.x, w.y, w.w, w.h, scene.margins, 1920, 1080);
    }
    return 0;
}
