/*
 * Frames method calls and their replies on top of the message codec. A call is the method name and
 * the arguments as two values back to back. A reply is empty for "not implemented", or starts with
 * a kind byte: 0 followed by the value, or 1 followed by code, message and details. Both decoders
 * use one ByteReader throughout and reject leftover bytes.
 */
#include "engine/method_codec.h"

#include "engine/message_codec.h"

namespace engine {

const StandardMethodCodec& StandardMethodCodec::instance()
{
    static const StandardMethodCodec codec;
    return codec;
}

std::vector<uint8_t> StandardMethodCodec::encodeMethodCall(const MethodCall& call) const
{
    const auto& codec = StandardMessageCodec::instance();
    std::vector<uint8_t> out;
    // Both values go into the same buffer, so the padding of the arguments counts from the start
    // of the call, as it does for the single reader in decodeMethodCall.
    codec.encodeInto(EncodableValue(call.methodName()), out);
    codec.encodeInto(call.args(), out);
    return out;
}

std::optional<MethodCall> StandardMethodCodec::decodeMethodCall(const uint8_t* data, size_t size,
                                                                std::string* error) const
{
    ByteReader reader(data, size);
    EncodableValue name, args;
    std::string why;
    // An empty message fails here with a missing type tag, unlike StandardMessageCodec::decode,
    // which takes it as null.
    if (!reader.readValue(name, why)) {
        if (error)
            *error = "method name: " + why;
        return std::nullopt;
    }
    const auto* text = name.getIf<std::string>();
    if (!text) {
        if (error)
            *error = "method name is not a string";
        return std::nullopt;
    }
    // The arguments may be left out altogether; args then stays null.
    if (!reader.atEnd() && !reader.readValue(args, why)) {
        if (error)
            *error = "arguments: " + why;
        return std::nullopt;
    }
    if (!reader.atEnd()) {
        if (error)
            *error = "trailing bytes after the arguments";
        return std::nullopt;
    }
    return MethodCall(*text, std::move(args));
}

std::vector<uint8_t> StandardMethodCodec::encodeSuccessEnvelope(const EncodableValue& value) const
{
    // The kind byte is in the buffer before the value, so it counts for alignment. A double puts 0
    // at offset 0, its tag at 1, six zeros, and its bytes at offset 8.
    std::vector<uint8_t> out{0};
    StandardMessageCodec::instance().encodeInto(value, out);
    return out;
}

std::vector<uint8_t> StandardMethodCodec::encodeErrorEnvelope(const std::string& code,
                                                              const std::string& message,
                                                              const EncodableValue& details) const
{
    const auto& codec = StandardMessageCodec::instance();
    std::vector<uint8_t> out{1};
    codec.encodeInto(EncodableValue(code), out);
    // An empty message is sent as null, which decodeEnvelope accepts in place of a string.
    codec.encodeInto(message.empty() ? EncodableValue() : EncodableValue(message), out);
    codec.encodeInto(details, out);
    return out;
}

std::optional<MethodEnvelope> StandardMethodCodec::decodeEnvelope(const uint8_t* data, size_t size,
                                                                  std::string* error) const
{
    MethodEnvelope env;
    // Has to come before data[0] is read, since an empty reply has no kind byte.
    if (size == 0) {
        env.kind = MethodEnvelope::Kind::NotImplemented;
        return env;
    }
    auto fail = [&](const std::string& why) -> std::optional<MethodEnvelope> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // Alignment inside the envelope counts from its first byte.
    ByteReader reader(data, size, 1);
    std::string why;
    if (data[0] == 0) {
        env.kind = MethodEnvelope::Kind::Success;
        if (!reader.readValue(env.value, why))
            return fail("success value: " + why);
        if (!reader.atEnd())
            return fail("trailing bytes after the success value");
        return env;
    }
    if (data[0] == 1) {
        env.kind = MethodEnvelope::Kind::Error;
        EncodableValue code, message, details;
        if (!reader.readValue(code, why))
            return fail("error code: " + why);
        if (!code.is<std::string>())
            return fail("error code is not a string");
        if (!reader.readValue(message, why))
            return fail("error message: " + why);
        if (!message.isNull() && !message.is<std::string>())
            return fail("error message is not a string");
        // Details are optional: an envelope that ends after the message is valid and leaves them
        // null.
        if (!reader.atEnd() && !reader.readValue(details, why))
            return fail("error details: " + why);
        if (!reader.atEnd())
            return fail("trailing bytes after the error envelope");
        // The fields are filled in only after the whole envelope has passed its checks.
        env.errorCode = code.get<std::string>();
        if (const auto* m = message.getIf<std::string>())
            env.errorMessage = *m;
        // An error's details travel in the same field as a success value, so kind must be checked
        // before value is used.
        env.value = std::move(details);
        return env;
    }
    return fail("unknown envelope kind " + std::to_string(data[0]));
}

} // namespace engine
