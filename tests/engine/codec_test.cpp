// The standard message and method codecs, byte for byte.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <random>

#include "engine/message_codec.h"
#include "engine/method_codec.h"

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;

namespace {

// The codec is one shared instance; the tests reach it through this shorthand.
const engine::StandardMessageCodec& codec()
{
    return engine::StandardMessageCodec::instance();
}

// Takes ints so that a case can mix characters, decimals and hex values such as 0xff without
// narrowing errors; each is cut to one byte.
std::vector<uint8_t> bytes(std::initializer_list<int> list)
{
    std::vector<uint8_t> out;
    for (int b : list)
        out.push_back(uint8_t(b));
    return out;
}

// One value with its exact encoding, used in both directions. The name also becomes part of the
// test's name, so it must be unique after the non-alphanumeric characters have been replaced.
struct ByteCase {
    const char* name;
    EncodableValue value;
    std::vector<uint8_t> encoded;
};

class CodecBytes : public ::testing::TestWithParam<ByteCase> {};

TEST_P(CodecBytes, EncodesToTheExactBytesAndBack)
{
    const auto& c = GetParam();
    EXPECT_EQ(codec().encode(c.value), c.encoded);
    std::string error;
    auto decoded = codec().decode(c.encoded, &error);
    // Stops here on a failed decode, as the next check dereferences the result.
    ASSERT_TRUE(decoded) << error;
    EXPECT_EQ(*decoded, c.value) << engine::describe(*decoded);
}

// Gives {"in": {"k": 1}}, a map inside a map. It encodes to 16 bytes: an outer header of 2, the
// key "in" in 4, an inner header of 2, the key "k" in 3 and the int32 in 5.
EncodableMap nestedMap()
{
    EncodableMap inner;
    inner[EncodableValue("k")] = EncodableValue(int32_t(1));
    EncodableMap outer;
    outer[EncodableValue("in")] = EncodableValue(inner);
    return outer;
}

// Numbers are little-endian, so -2 as int32 is fe ff ff ff. Single integers follow their tag
// directly, while float64 values and the wider typed lists are padded first. The padding comes
// even before an empty float64 list: tag and count make 2 bytes, and 6 more fill up to 8. A
// string's length counts UTF-8 bytes and not characters, so "hé" has length 3.
INSTANTIATE_TEST_SUITE_P(
    AllTypes, CodecBytes,
    ::testing::Values(
        ByteCase{"null", EncodableValue(), bytes({0})},
        ByteCase{"true", EncodableValue(true), bytes({1})},
        ByteCase{"false", EncodableValue(false), bytes({2})},
        ByteCase{"int32", EncodableValue(int32_t(-2)), bytes({3, 0xfe, 0xff, 0xff, 0xff})},
        ByteCase{"int64", EncodableValue(int64_t(0xFF00FF00)),
                 bytes({4, 0x00, 0xff, 0x00, 0xff, 0, 0, 0, 0})},
        // float64 is aligned to 8 from the message start: tag, 7 pad bytes, value.
        ByteCase{"float64", EncodableValue(1.0), bytes({6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xf0, 0x3f})},
        ByteCase{"string", EncodableValue("hé"), bytes({7, 3, 'h', 0xc3, 0xa9})},
        ByteCase{"empty string", EncodableValue(""), bytes({7, 0})},
        ByteCase{"uint8 list", EncodableValue(std::vector<uint8_t>{1, 2}), bytes({8, 2, 1, 2})},
        // int32 list: tag, count, then aligned to 4.
        ByteCase{"int32 list", EncodableValue(std::vector<int32_t>{7}), bytes({9, 1, 0, 0, 7, 0, 0, 0})},
        ByteCase{"int64 list", EncodableValue(std::vector<int64_t>{-1}),
                 bytes({10, 1, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff})},
        ByteCase{"float64 list", EncodableValue(std::vector<double>{0.5}),
                 bytes({11, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xe0, 0x3f})},
        ByteCase{"empty float64 list", EncodableValue(std::vector<double>{}), bytes({11, 0, 0, 0, 0, 0, 0, 0})},
        ByteCase{"list", EncodableValue(EncodableList{EncodableValue(true), EncodableValue()}), bytes({12, 2, 1, 0})},
        ByteCase{"empty list", EncodableValue(EncodableList{}), bytes({12, 0})},
        ByteCase{"nested map", EncodableValue(nestedMap()),
                 bytes({13, 1, 7, 2, 'i', 'n', 13, 1, 7, 1, 'k', 3, 1, 0, 0, 0})}),
    [](const auto& info) {
        // GoogleTest allows only letters, digits and underscores in these names, so "uint8 list"
        // becomes "uint8_list". The cast to unsigned char in the loop matters because isalnum is
        // undefined for negative values.
        std::string n = info.param.name;
        for (auto& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

// Checks both sides of each boundary. Up to 253 the size is a single byte. The byte 254 announces
// a 16-bit size and 255 a 32-bit one, so 254 itself already needs the longer form: 254, then 254
// and 0. 65536 becomes 255, then 0, 0, 1, 0.
TEST(Codec, SizesUseOneThreeOrFiveBytes)
{
    struct {
        size_t size;
        std::vector<uint8_t> prefix;
    } cases[] = {
        {253, bytes({8, 253})},
        {254, bytes({8, 254, 254, 0})},
        {65535, bytes({8, 254, 0xff, 0xff})},
        {65536, bytes({8, 255, 0, 0, 1, 0})},
    };
    for (const auto& c : cases) {
        EncodableValue v(std::vector<uint8_t>(c.size, 0x5a));
        auto enc = codec().encode(v);
        // Keeps the iterator arithmetic below inside the buffer when the encoding is too short.
        ASSERT_GE(enc.size(), c.prefix.size());
        EXPECT_EQ(std::vector<uint8_t>(enc.begin(), enc.begin() + long(c.prefix.size())), c.prefix) << c.size;
        // Nothing but the prefix and the content: byte lists have no padding.
        EXPECT_EQ(enc.size(), c.prefix.size() + c.size);
        auto dec = codec().decode(enc);
        ASSERT_TRUE(dec);
        EXPECT_EQ(*dec, v);
    }
}

TEST(Codec, AlignmentCountsFromTheMessageStartInsideContainers)
{
    // [true, 2.0]: list tag, count, true = 3 bytes, the double's tag at 3 and its
    // value aligned to 8 from the message start -> 4 pad bytes, value at 8.
    EncodableValue v(EncodableList{EncodableValue(true), EncodableValue(2.0)});
    auto enc = codec().encode(v);
    ASSERT_EQ(enc.size(), 16u);
    // The float64 tag directly follows the three bytes before it; only the value behind it is
    // aligned.
    EXPECT_EQ(enc[3], 6);
    EXPECT_EQ(enc[4] | enc[5] | enc[6] | enc[7], 0);
    double d;
    // Copied with memcpy, because reading a double through a byte pointer would break the aliasing
    // rules. It compares equal only where the host is little-endian like the message.
    std::memcpy(&d, enc.data() + 8, 8);
    EXPECT_EQ(d, 2.0);
    EXPECT_EQ(*codec().decode(enc), v);
}

TEST(Codec, LargeMixedValueRoundTrips)
{
    EncodableMap m;
    // Three kinds of value alternate: a large integer, a list of doubles and a mixed list. The
    // double lists have 0 to 16 elements and the keys differ in length, so the padding starts at
    // many different offsets. With 3001 entries the map's count also needs its three-byte form.
    for (int i = 0; i < 3000; ++i)
        m[EncodableValue("key" + std::to_string(i))] =
            i % 3 == 0 ? EncodableValue(int64_t(1) << 40 | i)
                       : i % 3 == 1 ? EncodableValue(std::vector<double>(size_t(i % 17), 0.25))
                                    : EncodableValue(EncodableList{EncodableValue("x"), EncodableValue(i % 2 == 0)});
    // Keys may be of any type, not just text.
    m[EncodableValue(int32_t(5))] = EncodableValue("non-text key");
    EncodableValue v(m);
    auto dec = codec().decode(codec().encode(v));
    ASSERT_TRUE(dec);
    EXPECT_EQ(*dec, v);
}

// Cuts the message after each byte but the last. The outer map announces three entries and the
// last one ends with real data rather than padding, so even a single missing byte leaves it
// incomplete. Each cut must give no value and also say why.
TEST(Codec, EveryTruncationFailsCleanly)
{
    EncodableMap m;
    m[EncodableValue("a")] = EncodableValue(std::vector<double>{1, 2, 3});
    m[EncodableValue("b")] = EncodableValue(EncodableList{EncodableValue(int64_t(9)), EncodableValue("text")});
    m[EncodableValue("c")] = EncodableValue(std::vector<int32_t>{1, 2});
    auto enc = codec().encode(EncodableValue(m));
    for (size_t n = 1; n < enc.size(); ++n) {
        std::string error;
        EXPECT_FALSE(codec().decode(enc.data(), n, &error)) << "prefix of " << n << " bytes decoded";
        EXPECT_FALSE(error.empty());
    }
}

TEST(Codec, MalformedInputGivesAnErrorNeverACrash)
{
    // Most of these announce more data than follows. The float64 list claims 0x1fffffff elements
    // of 8 bytes with two bytes left, so a claimed count can't be taken as a size to allocate. In
    // "trailing bytes" a complete value is followed by one byte too many, which is an error as
    // well.
    struct {
        const char* name;
        std::vector<uint8_t> data;
    } cases[] = {
        {"unknown tag", bytes({99})},
        {"large-int tag is not accepted", bytes({5, 1, '1'})},
        {"trailing bytes", bytes({1, 1})},
        {"list count beyond the data", bytes({12, 255, 0xff, 0xff, 0xff, 0x7f})},
        {"map count beyond the data", bytes({13, 255, 0xff, 0xff, 0xff, 0xff, 0})},
        {"string longer than the data", bytes({7, 200, 'a'})},
        {"float64 list count beyond the data", bytes({11, 255, 0xff, 0xff, 0xff, 0x1f, 0, 0})},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(codec().decode(c.data, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
    // Deep nesting is refused instead of exhausting the stack.
    std::vector<uint8_t> deep;
    // Each pair of bytes opens a list with one element, and the null at the end closes the chain.
    // The message is well formed, so its depth of 100,000 is the only reason to refuse it.
    for (int i = 0; i < 100000; ++i) {
        deep.push_back(12);
        deep.push_back(1);
    }
    deep.push_back(0);
    EXPECT_FALSE(codec().decode(deep));
}

TEST(Codec, RandomBytesNeverCrash)
{
    // The fixed seed gives the same inputs on each run, so a failure can be repeated.
    std::mt19937 rng(1234);
    for (int i = 0; i < 20000; ++i) {
        // Lengths from 0 to 39, so the empty message is covered too. The result is ignored,
        // because random bytes may happen to be valid; what counts is that decode returns.
        std::vector<uint8_t> data(size_t(rng() % 40));
        for (auto& b : data)
            b = uint8_t(rng() % 16); // mostly valid tags, so decoding goes deep
        (void)codec().decode(data);
    }
}

// A map whose two keys are equal lists nested 40 deep, 166 bytes in all. Inserting the
// second key compares it with the first at every level.
std::vector<uint8_t> deepEqualKeysMap(int depth)
{
    // The key is depth list headers of two bytes and a null, 2 × depth + 1 bytes in all. Each
    // entry adds a null value, and the map's header takes two bytes, which gives 4 × depth + 6 for
    // the message: 166 at depth 40.
    std::vector<uint8_t> key;
    for (int i = 0; i < depth; ++i) {
        key.push_back(12);
        key.push_back(1);
    }
    key.push_back(0);
    // With braces these are the two elements 13 and 2, the map tag and its count, and not thirteen
    // copies of 2.
    std::vector<uint8_t> out{13, 2};
    for (int entry = 0; entry < 2; ++entry) {
        out.insert(out.end(), key.begin(), key.end());
        out.push_back(0); // the entry's value: null
    }
    return out;
}

// The depth makes the cost of comparing visible. If each level compared its elements twice, once
// in each direction, 40 levels would take about 2^40 steps and the test would never finish. One
// three-way comparison per level keeps it at 40.
TEST(Codec, DeepEqualMapKeysDecodeToOneEntry)
{
    const auto message = deepEqualKeysMap(40);
    ASSERT_EQ(message.size(), 166u);
    auto decoded = codec().decode(message);
    ASSERT_TRUE(decoded);
    const auto* map = decoded->getIf<EncodableMap>();
    ASSERT_TRUE(map);
    // The message announces two entries, but the keys are equal, so the map ends up with one.
    EXPECT_EQ(map->size(), 1u);
    // The deepest the decoder accepts, with keys that differ only at the bottom.
    auto almost = deepEqualKeysMap(500);
    // At depth 500 the message has 2006 bytes. The first key fills bytes 2 to 1002, and 2006 / 2 -
    // 1 = 1002 is its last one, the null at the bottom.
    almost[almost.size() / 2 - 1] = 1; // the first key ends in true, the second in null
    decoded = codec().decode(almost);
    ASSERT_TRUE(decoded);
    // Both entries survive only if the comparison goes all the way down to the one byte that
    // differs.
    EXPECT_EQ(decoded->get<EncodableMap>().size(), 2u);
}

TEST(EncodableValue, OrderIsByTypeThenContentElementByElement)
{
    // Short builders for list values and one-entry maps, to keep the table below readable.
    auto list = [](std::initializer_list<EncodableValue> items) { return EncodableValue(EncodableList(items)); };
    auto map = [](EncodableValue k, EncodableValue v) {
        EncodableMap m;
        m[std::move(k)] = std::move(v);
        return EncodableValue(std::move(m));
    };
    // Each row is a pair in its expected order. Content decides before length: [1, 9] comes before
    // [2], although it is longer, and length counts only when one list begins with the whole of
    // the other. For maps {"a": 9} comes before {"b": 1}, because the key is looked at first.
    struct {
        const char* name;
        EncodableValue lower, higher;
    } cases[] = {
        {"null before everything", EncodableValue(), EncodableValue(false)},
        {"numbers by value", EncodableValue(-1.5), EncodableValue(2.0)},
        {"text by bytes", EncodableValue("ab"), EncodableValue("b")},
        {"a prefix first", list({EncodableValue(1)}), list({EncodableValue(1), EncodableValue()})},
        {"first differing element decides", list({EncodableValue(1), EncodableValue(9)}), list({EncodableValue(2)})},
        {"typed lists by element", EncodableValue(std::vector<int32_t>{1, 2}), EncodableValue(std::vector<int32_t>{1, 3})},
        {"maps by key before value", map(EncodableValue("a"), EncodableValue(9)), map(EncodableValue("b"), EncodableValue(1))},
        {"maps by value on equal keys", map(EncodableValue("a"), EncodableValue(1)), map(EncodableValue("a"), EncodableValue(2))},
        {"nested lists", list({list({EncodableValue(1)})}), list({list({EncodableValue(2)})})},
    };
    for (const auto& c : cases) {
        // Asks in both directions and through both interfaces, since std::map needs a strict order
        // in which two different keys are never each less than the other.
        EXPECT_TRUE(c.lower < c.higher) << c.name;
        EXPECT_FALSE(c.higher < c.lower) << c.name;
        EXPECT_LT(c.lower.compare(c.higher), 0) << c.name;
        EXPECT_GT(c.higher.compare(c.lower), 0) << c.name;
        EXPECT_EQ(c.lower.compare(c.lower), 0) << c.name;
    }
}

// GCC defines macros for the sanitizers and Clang answers through __has_feature. The second test
// is nested inside its own #if, because a preprocessor without __has_feature couldn't parse it as
// part of a longer condition.
bool builtWithSanitizer()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    return true;
#endif
#endif
    return false;
}

// Address space in use now, from /proc/self/statm.
size_t addressSpaceInUse()
{
    // The first field is the total program size in pages, so it is multiplied by the page size. If
    // the file can't be read, the result is 0.
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0;
    statm >> pages;
    return pages * size_t(sysconf(_SC_PAGESIZE));
}

// 500 nested lists, each claiming as many elements as the rest of a 16 MB message, then a
// bad tag. Decoded in a child under an address-space limit: the child exits 0 when decode
// answered nothing, 1 when it answered a value and 2 when an exception escaped it.
TEST(Codec, NestedListClaimsFailCleanlyUnderAnAddressSpaceLimit)
{
    // The child's address-space limit would clash with those reservations, so the test is skipped.
    if (builtWithSanitizer())
        GTEST_SKIP() << "sanitizers reserve address space of their own";
    constexpr size_t kSize = 16u << 20;
    std::vector<uint8_t> message;
    message.reserve(kSize);
    for (int level = 0; level < 500; ++level) {
        // The bytes left after this level's own 6-byte header. The first level claims 16777216 - 6
        // = 16777210 elements and the second 6 fewer. An element takes at least one byte, so no
        // claim is impossible by itself; only reserving memory for all 500 levels together would
        // exceed the limit.
        const uint32_t rest = uint32_t(kSize - message.size() - 6);
        message.push_back(12);
        // Announces a 32-bit count, whose four bytes are copied in the host's order and so need a
        // little-endian host.
        message.push_back(255);
        message.insert(message.end(), reinterpret_cast<const uint8_t*>(&rest),
                       reinterpret_cast<const uint8_t*>(&rest) + 4);
    }
    // The unknown tag sits in the innermost list, so decoding goes through all 500 levels before
    // it fails. The zeros after it only fill the message to the size that the claims rely on.
    message.push_back(99);
    message.resize(kSize, 0);

    // The limit can't be allowed to touch the test process itself, and a decoder that dies takes
    // only the child with it.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Counted on top of what the process already uses, which leaves decode 512 MB of its own.
        // Beyond that, allocations fail.
        const rlim_t limit = addressSpaceInUse() + (512u << 20);
        rlimit rl{limit, limit};
        setrlimit(RLIMIT_AS, &rl);
        try {
            std::string error;
            const bool refused = !codec().decode(message, &error) && !error.empty();
            // Uses _exit and not exit, so the child doesn't run the parent's exit handlers or
            // write out its buffered output a second time.
            _exit(refused ? 0 : 1);
        } catch (...) {
            _exit(2);
        }
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit code, so this has to be settled before WEXITSTATUS is
    // read.
    ASSERT_TRUE(WIFEXITED(status)) << "the decoder died, signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the message was not refused, 2: an exception left decode";
}

TEST(MethodCodec, CallsAndEnvelopesRoundTrip)
{
    const auto& mc = engine::StandardMethodCodec::instance();
    EncodableMap args;
    args[EncodableValue("chromaColor")] = EncodableValue(int64_t(0xFF00FF00));
    auto enc = mc.encodeMethodCall(engine::MethodCall("startPreview", EncodableValue(args)));
    auto call = mc.decodeMethodCall(enc.data(), enc.size());
    ASSERT_TRUE(call);
    EXPECT_EQ(call->methodName(), "startPreview");
    // Guards the reading of the arguments as a map; a call whose arguments are something else has
    // no argument map.
    ASSERT_TRUE(call->argumentMap());
    EXPECT_EQ(call->args(), EncodableValue(args));

    auto ok = mc.encodeSuccessEnvelope(EncodableValue(2.5));
    // byte 0, float64 tag at 1, its value aligned to 8 counted from the envelope start
    EXPECT_EQ(ok.size(), 16u);
    auto env = mc.decodeEnvelope(ok.data(), ok.size());
    ASSERT_TRUE(env);
    EXPECT_EQ(env->kind, engine::MethodEnvelope::Kind::Success);
    EXPECT_EQ(env->value, EncodableValue(2.5));

    auto err = mc.encodeErrorEnvelope("EXPORT_FAILED", "Frame forge failed or was cancelled",
                                      EncodableValue(int32_t(7)));
    env = mc.decodeEnvelope(err.data(), err.size());
    ASSERT_TRUE(env);
    EXPECT_EQ(env->kind, engine::MethodEnvelope::Kind::Error);
    EXPECT_EQ(env->errorCode, "EXPORT_FAILED");
    EXPECT_EQ(env->errorMessage, "Frame forge failed or was cancelled");
    EXPECT_EQ(env->value, EncodableValue(int32_t(7)));

    // An empty reply is not an error: it is how "not implemented" is expressed, which is why the
    // loop over the cuts below starts at 1.
    env = mc.decodeEnvelope(nullptr, 0);
    ASSERT_TRUE(env);
    EXPECT_EQ(env->kind, engine::MethodEnvelope::Kind::NotImplemented);

    // Details are optional; every other cut is an error.
    for (size_t n = 1; n < err.size(); ++n) {
        // The details, an int32, take the last 5 bytes: a tag and four bytes of value. A cut
        // exactly there leaves a code and a message without details, so that one length is left
        // out.
        if (n != err.size() - 5) {
            EXPECT_FALSE(mc.decodeEnvelope(err.data(), n)) << n;
        }
    }
    // An int32 where the method's name should be. The value itself is well formed, but a name must
    // be text.
    const auto notText = bytes({3, 1, 0, 0, 0});
    EXPECT_FALSE(mc.decodeMethodCall(notText.data(), notText.size()));
}

TEST(EncodableValue, MapKeysOfOtherTypesNeverMatchTextLookups)
{
    // The number 1 and the text "1" are separate keys, so the map holds two entries.
    EncodableMap m;
    m[EncodableValue(int32_t(1))] = EncodableValue("one");
    m[EncodableValue("1")] = EncodableValue("text one");
    const auto* v = engine::findValue(m, "1");
    ASSERT_TRUE(v);
    EXPECT_EQ(*v, EncodableValue("text one"));
    // A key that isn't there gives a null pointer, so callers have to check before they
    // dereference.
    EXPECT_EQ(engine::findValue(m, "2"), nullptr);
    // longValue reads both integer widths, so a caller needn't know which one the sender chose.
    EXPECT_EQ(EncodableValue(int32_t(3)).longValue(), 3);
    EXPECT_EQ(EncodableValue(int64_t(1) << 40).longValue(), int64_t(1) << 40);
    // Ordering is by type first: every int32 sorts before every int64.
    EXPECT_TRUE(EncodableValue(int32_t(100)) < EncodableValue(int64_t(1)));
    // Equal numbers of different types are different values. Code that compares or looks up
    // integers must use the same width.
    EXPECT_FALSE(EncodableValue(int32_t(1)) == EncodableValue(int64_t(1)));
}

} // namespace
