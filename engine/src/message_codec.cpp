/*
 * Turns values into a tagged byte stream and back. Each value is a type tag, followed where needed
 * by a size, zero padding and the payload in little-endian order; containers hold further tagged
 * values. encodeInto appends recursively to one shared buffer, and ByteReader walks the same
 * layout with a single position, checking each read against what is left. readValue is the entry
 * that turns exceptions into error text, while readNested does the recursive work. Any change to
 * the layout has to be made on both sides.
 */
#include "engine/message_codec.h"

#include <algorithm>
#include <bit>
#include <new>
#include <stdexcept>
#include <cstring>

namespace engine {

namespace {

// These numbers go into the messages themselves, so changing one makes existing data and the other
// end of a channel unreadable.
enum Tag : uint8_t {
    kNull = 0,
    kTrue = 1,
    kFalse = 2,
    kInt32 = 3,
    kInt64 = 4,
    kLargeInt = 5, // never written; rejected when read
    kFloat64 = 6,
    kString = 7,
    kUint8List = 8,
    kInt32List = 9,
    kInt64List = 10,
    kFloat64List = 11,
    kList = 12,
    kMap = 13,
};

// Nesting deeper than this is refused when decoding, so hostile input cannot
// exhaust the stack.
constexpr int kMaxDepth = 512;

// A list's claimed count only bounds its length; room is reserved for at most this many
// elements up front and the rest grows with the elements actually read. Reserving the
// whole claim at every level let a message of nested lists reserve far more memory than
// it could ever fill.
constexpr size_t kMaxReservedElements = 1024;

void writeRaw(std::vector<uint8_t>& out, const void* p, size_t n)
{
    const auto* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
}

template <typename T>
void writeScalar(std::vector<uint8_t>& out, T v)
{
    static_assert(std::endian::native == std::endian::little, "the codec assumes a little-endian host");
    writeRaw(out, &v, sizeof v);
}

// Sizes below 254 take one byte; 254 and 255 announce a 16-bit or 32-bit size. So 253 is written
// as one byte, 300 as 254, 0x2c, 0x01, and 70000 as 255, 0x70, 0x11, 0x01, 0x00. The size 254
// itself already needs the three-byte form.
void writeSize(std::vector<uint8_t>& out, size_t size)
{
    if (size < 254) {
        out.push_back(static_cast<uint8_t>(size));
    } else if (size <= 0xffff) {
        out.push_back(254);
        writeScalar<uint16_t>(out, static_cast<uint16_t>(size));
    } else {
        out.push_back(255);
        writeScalar<uint32_t>(out, static_cast<uint32_t>(size));
    }
}

// Padding is counted from the start of out, not from the current value, so the buffer must begin
// where the reader's data begins. A double at the very start has its tag at offset 0, then 7
// zeros, then its bytes at offset 8.
void writeAlignment(std::vector<uint8_t>& out, size_t alignment)
{
    size_t mod = out.size() % alignment;
    if (mod)
        out.insert(out.end(), alignment - mod, 0);
}

// The size comes before the padding, and the padding is written even for an empty list, because
// the reader aligns before it looks at the count. An empty int64 list at offset 0 is the tag, a
// zero size and 6 padding bytes.
template <typename T>
void writeTypedList(std::vector<uint8_t>& out, const std::vector<T>& list, size_t alignment)
{
    writeSize(out, list.size());
    if (alignment > 1)
        writeAlignment(out, alignment);
    if (!list.empty())
        writeRaw(out, list.data(), list.size() * sizeof(T));
}

} // namespace

const StandardMessageCodec& StandardMessageCodec::instance()
{
    static const StandardMessageCodec codec;
    return codec;
}

std::vector<uint8_t> StandardMessageCodec::encode(const EncodableValue& value) const
{
    std::vector<uint8_t> out;
    encodeInto(value, out);
    return out;
}

// Appends to whatever out already holds. Earlier bytes, such as an envelope's first byte or a
// method name, therefore count towards the alignment of this value.
void StandardMessageCodec::encodeInto(const EncodableValue& value, std::vector<uint8_t>& out) const
{
    struct Visitor {
        const StandardMessageCodec& codec;
        std::vector<uint8_t>& out;
        void operator()(std::monostate) { out.push_back(kNull); }
        // The tag alone carries the value; no payload byte follows.
        void operator()(bool b) { out.push_back(b ? kTrue : kFalse); }
        void operator()(int32_t v)
        {
            out.push_back(kInt32);
            writeScalar(out, v);
        }
        void operator()(int64_t v)
        {
            out.push_back(kInt64);
            writeScalar(out, v);
        }
        void operator()(double v)
        {
            out.push_back(kFloat64);
            writeAlignment(out, 8);
            writeScalar(out, v);
        }
        void operator()(const std::string& s)
        {
            out.push_back(kString);
            writeSize(out, s.size());
            writeRaw(out, s.data(), s.size());
        }
        void operator()(const std::vector<uint8_t>& l)
        {
            out.push_back(kUint8List);
            writeTypedList(out, l, 1);
        }
        void operator()(const std::vector<int32_t>& l)
        {
            out.push_back(kInt32List);
            writeTypedList(out, l, 4);
        }
        void operator()(const std::vector<int64_t>& l)
        {
            out.push_back(kInt64List);
            writeTypedList(out, l, 8);
        }
        void operator()(const std::vector<double>& l)
        {
            out.push_back(kFloat64List);
            writeTypedList(out, l, 8);
        }
        void operator()(const EncodableList& l)
        {
            out.push_back(kList);
            writeSize(out, l.size());
            for (const auto& item : l)
                codec.encodeInto(item, out);
        }
        void operator()(const EncodableMap& m)
        {
            out.push_back(kMap);
            writeSize(out, m.size());
            // Each entry is written as key, then value, with no marker between them; readNested
            // depends on this order.
            for (const auto& [k, v] : m) {
                codec.encodeInto(k, out);
                codec.encodeInto(v, out);
            }
        }
    };
    std::visit(Visitor{*this, out}, value.variant());
}

std::optional<EncodableValue> StandardMessageCodec::decode(const uint8_t* data, size_t size,
                                                           std::string* error) const
{
    // An empty message stands for null, although null also has a one-byte encoding.
    if (size == 0)
        return EncodableValue();
    // The reader answers running out of memory as a failed read; what is left to fail
    // here is building the error text, and bad input must still give nothing back.
    try {
        ByteReader reader(data, size);
        EncodableValue value;
        std::string why;
        if (!reader.readValue(value, why)) {
            if (error)
                *error = why;
            return std::nullopt;
        }
        // One message holds exactly one value, so leftover bytes make the whole message invalid.
        if (!reader.atEnd()) {
            if (error)
                *error = "trailing bytes after the value at offset " + std::to_string(reader.position());
            return std::nullopt;
        }
        return value;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Copies n bytes and moves on, or fails and leaves the position alone. It relies on pos_ never
// exceeding size_: comparing n with the remainder cannot wrap, whereas pos_ + n could.
bool ByteReader::readBytes(void* dst, size_t n)
{
    if (n > size_ - pos_)
        return false;
    // An empty vector's data() may be null, and memcpy must not be given a null pointer even for
    // zero bytes.
    if (n)
        std::memcpy(dst, data_ + pos_, n);
    pos_ += n;
    return true;
}

// The counterpart of writeSize: the first byte is either the size itself or the announcement of a
// 2-byte or 4-byte size.
bool ByteReader::readSize(uint32_t& size)
{
    uint8_t b;
    if (!readBytes(&b, 1))
        return false;
    if (b < 254) {
        size = b;
        return true;
    }
    if (b == 254) {
        uint16_t v;
        if (!readBytes(&v, 2))
            return false;
        size = v;
        return true;
    }
    return readBytes(&size, 4);
}

// Skips the padding that writeAlignment put in, without looking at its contents. At position 10
// with alignment 8 the remainder is 2, so 6 bytes are skipped and reading goes on at 16.
bool ByteReader::align(size_t alignment)
{
    size_t mod = pos_ % alignment;
    if (!mod)
        return true;
    size_t pad = alignment - mod;
    if (pad > size_ - pos_)
        return false;
    pos_ += pad;
    return true;
}

// Allocation failures and other standard exceptions from any depth end up here as false plus a
// message, so callers handle one kind of failure. The offset given is where reading had got to.
bool ByteReader::readValue(EncodableValue& out, std::string& error, int depth)
{
    try {
        return readNested(out, error, depth);
    } catch (const std::bad_alloc&) {
        error = "out of memory while decoding at offset " + std::to_string(pos_);
    } catch (const std::exception& e) {
        error = std::string("decoding failed at offset ") + std::to_string(pos_) + ": " + e.what();
    }
    return false;
}

// out is assigned only once a value has been read completely. The innermost failure sets the error
// text, and the outer levels pass it on unchanged.
bool ByteReader::readNested(EncodableValue& out, std::string& error, int depth)
{
    if (depth > kMaxDepth) {
        error = "nesting deeper than " + std::to_string(kMaxDepth);
        return false;
    }
    // Kept so that errors name the offset of the value's tag rather than the place where the bytes
    // ran out.
    const size_t start = pos_;
    uint8_t tag;
    if (!readBytes(&tag, 1)) {
        error = "truncated: missing type tag";
        return false;
    }
    auto truncated = [&](const char* what) {
        error = std::string("truncated ") + what + " at offset " + std::to_string(start);
        return false;
    };
    // Elements of typed lists must fit in what is left; checked before allocating.
    auto readList = [&](auto& list, size_t elemSize, size_t alignment, const char* what) {
        uint32_t count;
        if (!readSize(count))
            return truncated(what);
        // Aligning comes before the length check because the padding uses up some of the remaining
        // bytes.
        if (alignment > 1 && !align(alignment))
            return truncated(what);
        // The product is formed in 64 bits. With a 32-bit size_t, a count of 0x20000000 times 8
        // would wrap to 0 and pass the check.
        if (static_cast<uint64_t>(count) * elemSize > size_ - pos_)
            return truncated(what);
        list.resize(count);
        return readBytes(list.data(), count * elemSize) || truncated(what);
    };

    switch (tag) {
    case kNull:
        out = EncodableValue();
        return true;
    case kTrue:
        out = EncodableValue(true);
        return true;
    case kFalse:
        out = EncodableValue(false);
        return true;
    case kInt32: {
        int32_t v;
        if (!readBytes(&v, 4))
            return truncated("int32");
        out = EncodableValue(v);
        return true;
    }
    case kInt64: {
        int64_t v;
        if (!readBytes(&v, 8))
            return truncated("int64");
        out = EncodableValue(v);
        return true;
    }
    case kFloat64: {
        double v;
        if (!align(8) || !readBytes(&v, 8))
            return truncated("float64");
        out = EncodableValue(v);
        return true;
    }
    case kString: {
        uint32_t n;
        // The claimed length is checked first, since the string is built straight from the input
        // buffer.
        if (!readSize(n) || n > size_ - pos_)
            return truncated("string");
        std::string s(reinterpret_cast<const char*>(data_ + pos_), n);
        pos_ += n;
        out = EncodableValue(std::move(s));
        return true;
    }
    case kUint8List: {
        std::vector<uint8_t> l;
        if (!readList(l, 1, 1, "uint8 list"))
            return false;
        out = EncodableValue(std::move(l));
        return true;
    }
    case kInt32List: {
        std::vector<int32_t> l;
        if (!readList(l, 4, 4, "int32 list"))
            return false;
        out = EncodableValue(std::move(l));
        return true;
    }
    case kInt64List: {
        std::vector<int64_t> l;
        if (!readList(l, 8, 8, "int64 list"))
            return false;
        out = EncodableValue(std::move(l));
        return true;
    }
    case kFloat64List: {
        std::vector<double> l;
        if (!readList(l, 8, 8, "float64 list"))
            return false;
        out = EncodableValue(std::move(l));
        return true;
    }
    case kList: {
        uint32_t n;
        // Every element needs at least one byte, so a count beyond the rest is malformed.
        if (!readSize(n) || n > size_ - pos_)
            return truncated("list");
        EncodableList list;
        list.reserve(std::min<size_t>(n, kMaxReservedElements));
        for (uint32_t i = 0; i < n; ++i) {
            EncodableValue item;
            // Recurses through readNested, not readValue, so an exception unwinds to the one
            // handler at the top.
            if (!readNested(item, error, depth + 1))
                return false;
            list.push_back(std::move(item));
        }
        out = EncodableValue(std::move(list));
        return true;
    }
    case kMap: {
        uint32_t n;
        // An entry needs at least two bytes, one tag for the key and one for the value, so 10
        // remaining bytes allow at most 5 entries.
        if (!readSize(n) || n > (size_ - pos_) / 2)
            return truncated("map");
        EncodableMap map;
        for (uint32_t i = 0; i < n; ++i) {
            EncodableValue key, value;
            if (!readNested(key, error, depth + 1) || !readNested(value, error, depth + 1))
                return false;
            // If a key occurs twice, the later value wins.
            map.insert_or_assign(std::move(key), std::move(value));
        }
        out = EncodableValue(std::move(map));
        return true;
    }
    // kLargeInt has no case of its own and is rejected here.
    default:
        error = "unknown type tag " + std::to_string(tag) + " at offset " + std::to_string(start);
        return false;
    }
}

} // namespace engine
