// Message and method codecs on arbitrary bytes: decoding answers a value or nothing,
// never crashes, hangs or throws, and what decodes encodes back to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/message_codec.h"
#include "engine/method_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto& codec = engine::StandardMessageCodec::instance();
    if (auto value = codec.decode(data, size)) {
        // Compared as bytes: a NaN inside is never equal to itself as a value.
        const auto encoded = codec.encode(*value);
        auto again = codec.decode(encoded);
        if (!again || codec.encode(*again) != encoded)
            std::abort();
    }
    const auto& methods = engine::StandardMethodCodec::instance();
    (void)methods.decodeMethodCall(data, size);
    (void)methods.decodeEnvelope(data, size);
    return 0;
}
