#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/encodable_value.h"

namespace engine {

// The standard binary message codec. Little-endian; type tag byte first.
//   0 null, 1 true, 2 false, 3 int32, 4 int64, 6 float64, 7 string,
//   8 uint8 list, 9 int32 list, 10 int64 list, 11 float64 list, 12 list, 13 map.
// Sizes: < 254 one byte; 254 then uint16; 255 then uint32.
// float64 and the typed number lists are aligned to their element size,
// counted from the start of the message.
class StandardMessageCodec {
public:
    static const StandardMessageCodec& instance();

    std::vector<uint8_t> encode(const EncodableValue& value) const;
    void encodeInto(const EncodableValue& value, std::vector<uint8_t>& out) const;

    // Decodes one whole message. Empty bytes decode to null. Truncated,
    // malformed or trailing bytes give nullopt and a reason.
    std::optional<EncodableValue> decode(const uint8_t* data, size_t size,
                                         std::string* error = nullptr) const;
    std::optional<EncodableValue> decode(const std::vector<uint8_t>& bytes,
                                         std::string* error = nullptr) const
    {
        return decode(bytes.data(), bytes.size(), error);
    }
};

// Reads values one after another from a byte buffer; used by the codecs.
class ByteReader {
public:
    // Alignment is counted from data; reading starts at start.
    ByteReader(const uint8_t* data, size_t size, size_t start = 0)
        : data_(data), size_(size), pos_(start <= size ? start : size) {}
    // Reads one value; false on truncated or malformed input (error says why). No
    // exception leaves it: running out of memory is a failed read too.
    bool readValue(EncodableValue& out, std::string& error, int depth = 0);
    bool atEnd() const { return pos_ == size_; }
    size_t position() const { return pos_; }

private:
    bool readNested(EncodableValue& out, std::string& error, int depth);
    bool readBytes(void* dst, size_t n);
    bool readSize(uint32_t& size);
    bool align(size_t alignment);

    const uint8_t* data_;
    size_t size_;
    size_t pos_;
};

} // namespace engine
