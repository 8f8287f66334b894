#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/binary_messenger.h"
#include "engine/encodable_value.h"
#include "engine/export.h"
#include "engine/method_call.h"
#include "engine/method_codec.h"
#include "engine/method_result.h"

namespace engine {

using MethodCallHandler =
    std::function<void(const MethodCall& call, std::unique_ptr<MethodResult> result)>;

// A named channel of method calls over a messenger with the standard method codec.
// Either side may install a handler and either side may invoke methods.
class ENGINE_EXPORT MethodChannel {
public:
    MethodChannel(BinaryMessenger* messenger, std::string name,
                  const StandardMethodCodec* codec = &StandardMethodCodec::instance());
    ~MethodChannel() = default;
    MethodChannel(const MethodChannel&) = delete;
    MethodChannel& operator=(const MethodChannel&) = delete;

    const std::string& name() const { return name_; }

    // Calls a method on the other side; the result (if any) completes on the UI thread.
    // A reply that cannot be decoded completes the result with the error "DECODE_FAILED".
    void invokeMethod(const std::string& method, EncodableValue arguments = {},
                      std::unique_ptr<MethodResult> result = nullptr) const;

    // Installs the handler of calls arriving on this channel; an empty one removes it.
    // A result the handler drops without completing answers "not implemented".
    void setMethodCallHandler(MethodCallHandler handler) const;

private:
    BinaryMessenger* messenger_;
    std::string name_;
    const StandardMethodCodec* codec_;
};

} // namespace engine
