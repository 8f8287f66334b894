#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/encodable_value.h"
#include "engine/method_call.h"

namespace engine {

// A decoded reply envelope.
struct MethodEnvelope {
    enum class Kind { Success, Error, NotImplemented };
    Kind kind = Kind::NotImplemented;
    EncodableValue value;      // success value or error details
    std::string errorCode;
    std::string errorMessage;  // empty when the error had none
};

// The standard method codec over the standard message codec:
//   call:    method name (string) then arguments (any value)
//   success: byte 0 then the value
//   error:   byte 1 then code (string), message (string or null), details (any value)
//   an empty reply means "not implemented".
class StandardMethodCodec {
public:
    static const StandardMethodCodec& instance();

    std::vector<uint8_t> encodeMethodCall(const MethodCall& call) const;
    std::optional<MethodCall> decodeMethodCall(const uint8_t* data, size_t size,
                                               std::string* error = nullptr) const;

    std::vector<uint8_t> encodeSuccessEnvelope(const EncodableValue& value) const;
    std::vector<uint8_t> encodeErrorEnvelope(const std::string& code, const std::string& message,
                                             const EncodableValue& details) const;
    std::optional<MethodEnvelope> decodeEnvelope(const uint8_t* data, size_t size,
                                                 std::string* error = nullptr) const;
};

} // namespace engine
