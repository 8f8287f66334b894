#pragma once

#include <string>
#include <string_view>

#include "engine/encodable_value.h"

namespace engine {
class MethodResult;
}

namespace tarnwicklive {

class LiveStreamPlugin;

// Whether the preview channel serves the method; every other name is "not implemented" there.
bool isPreviewLiveMethod(std::string_view name);

// Runs the live method of that name with its arguments (null when the call carried no map)
// and answers the result; false, answering nothing, when no method has the name.
bool dispatchLiveMethod(LiveStreamPlugin& plugin, const std::string& name, const engine::EncodableMap* args,
                        engine::MethodResult& result);

} // namespace tarnwicklive
