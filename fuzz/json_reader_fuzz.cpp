// The bounded JSON readers (application and native library) on any text: both answer
// alike, never throw, never crash; an accepted document nests at most 256 deep and
// reads back from its own text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/utils/json_reader.h"
#include "core/util/json_reader.h"

namespace {

int depthOf(const nlohmann::ordered_json& value)
{
    int deepest = 0;
    if (value.is_structured())
        for (const auto& child : value)
            deepest = std::max(deepest, depthOf(child));
    return value.is_structured() ? deepest + 1 : 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // A cap inside the input's range now and then, so the size check is reached too.
    const std::size_t cap = size > 0 && data[0] == '\n' ? size / 2 : size;
    JsonReadFailure appFailure;
    tarnwick::JsonReadFailure nativeFailure;
    const auto fromApp = readJson(text, cap, &appFailure);
    const auto fromNative = tarnwick::readJson(text, cap, &nativeFailure);
    if (fromApp.has_value() != fromNative.has_value())
        std::abort();
    if (!fromApp) {
        if (int(appFailure.kind) != int(nativeFailure.kind) || appFailure.reason.toStdString() != nativeFailure.reason)
            std::abort();
        return 0;
    }
    if (*fromApp != *fromNative || depthOf(*fromApp) > kMaxJsonNesting)
        std::abort();
    const std::string again = fromApp->dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    if (!readJson(std::string_view(again), again.size()))
        std::abort();
    return 0;
}
