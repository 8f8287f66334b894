#pragma once

#include <memory>
#include <string>

#include "engine/encodable_value.h"

namespace engine {

// One method call: a method name and its argument value (null when none).
class MethodCall {
public:
    MethodCall(std::string method, EncodableValue arguments = {})
        : method_(std::move(method)), arguments_(std::move(arguments)) {}

    const std::string& methodName() const { return method_; }
    const EncodableValue* arguments() const { return &arguments_; }
    const EncodableValue& args() const { return arguments_; }
    // The argument map, or null when the argument is not a map.
    const EncodableMap* argumentMap() const { return arguments_.getIf<EncodableMap>(); }

private:
    std::string method_;
    EncodableValue arguments_;
};

} // namespace engine
