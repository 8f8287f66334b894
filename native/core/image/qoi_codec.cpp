/*
 * Encodes and decodes QOI pictures in memory. Both directions walk the pixels in order and carry
 * the same state, the previous pixel and a table of 64 recently seen colours, so each chunk only
 * makes sense after those before it. A change to how one side updates that state must be matched
 * on the other. The remaining functions wrap the encoder for vectors and files.
 */
#include "core/image/qoi_codec.h"

#include <cstdlib>
#include <cstring>

#include "core/image/file_bytes.h"

namespace tarnwick {
namespace {

constexpr uint8_t kOpIndex = 0x00;
constexpr uint8_t kOpDiff = 0x40;
constexpr uint8_t kOpLuma = 0x80;
constexpr uint8_t kOpRun = 0xc0;
constexpr uint8_t kOpRgb = 0xfe;
constexpr uint8_t kOpRgba = 0xff;
constexpr uint8_t kMask2 = 0xc0;
constexpr int kHeaderSize = 14;
constexpr uint8_t kPadding[8] = {0, 0, 0, 0, 0, 0, 0, 1};
constexpr uint32_t kPixelsMax = 400000000u;
constexpr uint64_t kMaxRun = 62; // pixels one run chunk repeats

struct Rgba {
    uint8_t r, g, b, a;
};

// Gives a colour's slot in the table of 64: (10, 20, 30, 255) gives 3145 % 64 = 9. The formula is
// part of the format, since files store slot numbers.
inline int hashOf(Rgba p) { return (p.r * 3 + p.g * 5 + p.b * 7 + p.a * 11) % 64; }
inline bool same(Rgba x, Rgba y) { return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a; }

// Writes the high byte first whatever the machine's own order, and moves the position on by four.
inline void write32(uint8_t* bytes, int* p, uint32_t v) {
    bytes[(*p)++] = static_cast<uint8_t>((0xff000000u & v) >> 24);
    bytes[(*p)++] = static_cast<uint8_t>((0x00ff0000u & v) >> 16);
    bytes[(*p)++] = static_cast<uint8_t>((0x0000ff00u & v) >> 8);
    bytes[(*p)++] = static_cast<uint8_t>(0x000000ffu & v);
}

inline uint32_t read32(const uint8_t* bytes, int* p) {
    uint32_t a = bytes[(*p)++], b = bytes[(*p)++], c = bytes[(*p)++], d = bytes[(*p)++];
    return a << 24 | b << 16 | c << 8 | d;
}

} // namespace

// Returns a malloc block that the caller frees, with its length in outLen, or null with a length
// of 0.
uint8_t* qoiEncode(const void* data, const QoiDesc& desc, int* outLen) {
    if (outLen)
        *outLen = 0;
    // Dividing instead of multiplying avoids 32-bit overflow: at width 20000 the height may be at
    // most 19999.
    if (!data || !outLen || desc.width == 0 || desc.height == 0 || desc.channels < 3 ||
        desc.channels > 4 || desc.colorspace > 1 || desc.height >= kPixelsMax / desc.width)
        return nullptr;

    // The worst case is one tag byte plus all channels for each pixel, so the loop below needs no
    // bounds checks.
    const size_t maxSize =
        static_cast<size_t>(desc.width) * desc.height * (desc.channels + 1) + kHeaderSize +
        sizeof(kPadding);
    if (maxSize > static_cast<size_t>(INT32_MAX))
        return nullptr;
    auto* bytes = static_cast<uint8_t*>(std::malloc(maxSize));
    if (!bytes)
        return nullptr;

    int p = 0;
    write32(bytes, &p, 0x716f6966u); // "qoif"
    write32(bytes, &p, desc.width);
    write32(bytes, &p, desc.height);
    bytes[p++] = desc.channels;
    bytes[p++] = desc.colorspace;

    const auto* pixels = static_cast<const uint8_t*>(data);
    Rgba index[64];
    std::memset(index, 0, sizeof(index));
    // The format starts from opaque black, so a picture that begins with it opens with a run.
    Rgba prev{0, 0, 0, 255};
    Rgba px = prev;
    int run = 0;
    const size_t pxLen = static_cast<size_t>(desc.width) * desc.height * desc.channels;
    const size_t pxEnd = pxLen - desc.channels;
    const int channels = desc.channels;

    for (size_t pos = 0; pos < pxLen; pos += channels) {
        px.r = pixels[pos + 0];
        px.g = pixels[pos + 1];
        px.b = pixels[pos + 2];
        if (channels == 4)
            px.a = pixels[pos + 3];

        if (same(px, prev)) {
            run++;
            // A run stops at 62 because the tags for 63 and 64 would be 0xfe and 0xff, which mean
            // RGB and RGBA. The last pixel also ends it, as no later pixel would write it out.
            if (run == 62 || pos == pxEnd) {
                bytes[p++] = kOpRun | static_cast<uint8_t>(run - 1);
                run = 0;
            }
        } else {
            if (run > 0) {
                bytes[p++] = kOpRun | static_cast<uint8_t>(run - 1);
                run = 0;
            }
            const int h = hashOf(px);
            if (same(index[h], px)) {
                bytes[p++] = kOpIndex | static_cast<uint8_t>(h);
            } else {
                index[h] = px;
                if (px.a == prev.a) {
                    // Differences wrap at 8 bits: from 255 to 0 counts as +1, and the decoder's
                    // 8-bit addition wraps the same way.
                    const signed char vr = static_cast<signed char>(px.r - prev.r);
                    const signed char vg = static_cast<signed char>(px.g - prev.g);
                    const signed char vb = static_cast<signed char>(px.b - prev.b);
                    const signed char vgr = static_cast<signed char>(vr - vg);
                    const signed char vgb = static_cast<signed char>(vb - vg);
                    if (vr > -3 && vr < 2 && vg > -3 && vg < 2 && vb > -3 && vb < 2) {
                        bytes[p++] = kOpDiff | static_cast<uint8_t>((vr + 2) << 4 | (vg + 2) << 2 |
                                                                    (vb + 2));
                    } else if (vgr > -9 && vgr < 8 && vg > -33 && vg < 32 && vgb > -9 &&
                               vgb < 8) {
                        // Red and blue are stored relative to green's change. Changes of 12, 10
                        // and 7 give 10 + 32 = 42 here, then 2 + 8 = 10 and -3 + 8 = 5, so the
                        // bytes are 0xaa and 0xa5.
                        bytes[p++] = kOpLuma | static_cast<uint8_t>(vg + 32);
                        bytes[p++] = static_cast<uint8_t>((vgr + 8) << 4 | (vgb + 8));
                    } else {
                        bytes[p++] = kOpRgb;
                        bytes[p++] = px.r;
                        bytes[p++] = px.g;
                        bytes[p++] = px.b;
                    }
                } else {
                    bytes[p++] = kOpRgba;
                    bytes[p++] = px.r;
                    bytes[p++] = px.g;
                    bytes[p++] = px.b;
                    bytes[p++] = px.a;
                }
            }
        }
        prev = px;
    }
    for (uint8_t b : kPadding)
        bytes[p++] = b;
    *outLen = p;
    return bytes;
}

// Needs room for header and end marker, 22 bytes in all. desc is written only on success.
bool qoiReadHeader(const void* data, int size, QoiDesc* desc) {
    if (!data || !desc || size < kHeaderSize + static_cast<int>(sizeof(kPadding)))
        return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    int p = 0;
    const uint32_t magic = read32(bytes, &p);
    QoiDesc d;
    d.width = read32(bytes, &p);
    d.height = read32(bytes, &p);
    d.channels = bytes[p++];
    d.colorspace = bytes[p++];
    if (magic != 0x716f6966u || d.width == 0 || d.height == 0 || d.channels < 3 ||
        d.channels > 4 || d.colorspace > 1 || d.height >= kPixelsMax / d.width)
        return false;
    *desc = d;
    return true;
}

// wantedChannels 0 keeps the file's own channel count; 3 or 4 forces it. The caller frees the
// result.
uint8_t* qoiDecode(const void* data, int size, QoiDesc* desc, int wantedChannels) {
    QoiDesc d;
    if ((wantedChannels != 0 && wantedChannels != 3 && wantedChannels != 4) ||
        !qoiReadHeader(data, size, &d))
        return nullptr;
    // A header alone can claim any size; the chunks must be able to describe it.
    const uint64_t chunkBytes = static_cast<uint64_t>(size) - kHeaderSize - sizeof(kPadding);
    // One chunk byte yields at most 62 pixels, so a 100-byte file with 78 chunk bytes can hold no
    // more than 4836.
    if (static_cast<uint64_t>(d.width) * d.height > chunkBytes * kMaxRun)
        return nullptr;
    const auto* bytes = static_cast<const uint8_t*>(data);
    int p = kHeaderSize;
    *desc = d;
    const int channels = wantedChannels == 0 ? d.channels : wantedChannels;
    const size_t pxLen = static_cast<size_t>(d.width) * d.height * channels;
    auto* pixels = static_cast<uint8_t*>(std::malloc(pxLen));
    if (!pixels)
        return nullptr;

    Rgba index[64];
    std::memset(index, 0, sizeof(index));
    Rgba px{0, 0, 0, 255};
    int run = 0;
    // Chunks may start only before the last 8 bytes. The longest one is 5 bytes, so one that
    // starts at the very end still reads inside the buffer.
    const int chunksLen = size - static_cast<int>(sizeof(kPadding));
    for (size_t pos = 0; pos < pxLen; pos += channels) {
        if (run > 0) {
            run--;
        } else if (p < chunksLen) {
            const uint8_t b1 = bytes[p++];
            // The two full-byte tags must be tested first, since their top two bits equal those of
            // a run.
            if (b1 == kOpRgb) {
                px.r = bytes[p++];
                px.g = bytes[p++];
                px.b = bytes[p++];
            } else if (b1 == kOpRgba) {
                px.r = bytes[p++];
                px.g = bytes[p++];
                px.b = bytes[p++];
                px.a = bytes[p++];
            } else if ((b1 & kMask2) == kOpIndex) {
                // The index tag's top bits are zero, so the byte itself is the slot, 0 to 63.
                px = index[b1];
            } else if ((b1 & kMask2) == kOpDiff) {
                px.r += ((b1 >> 4) & 0x03) - 2;
                px.g += ((b1 >> 2) & 0x03) - 2;
                px.b += (b1 & 0x03) - 2;
            } else if ((b1 & kMask2) == kOpLuma) {
                const uint8_t b2 = bytes[p++];
                const int vg = (b1 & 0x3f) - 32;
                px.r += vg - 8 + ((b2 >> 4) & 0x0f);
                px.g += vg;
                px.b += vg - 8 + (b2 & 0x0f);
            } else if ((b1 & kMask2) == kOpRun) {
                // The chunk's own pixel is written in this pass, so the stored value is the number
                // of repeats still to come.
                run = b1 & 0x3f;
            }
            index[hashOf(px)] = px;
        }
        pixels[pos + 0] = px.r;
        pixels[pos + 1] = px.g;
        pixels[pos + 2] = px.b;
        if (channels == 4)
            pixels[pos + 3] = px.a;
    }
    return pixels;
}

// Copies the encoder's block into a vector and frees it. Empty means that the size was not
// positive or encoding failed.
std::vector<uint8_t> qoiEncodeRgba(const uint8_t* pixels, int width, int height) {
    if (width <= 0 || height <= 0)
        return {};
    QoiDesc desc;
    desc.width = static_cast<uint32_t>(width);
    desc.height = static_cast<uint32_t>(height);
    desc.channels = 4;
    desc.colorspace = 0;
    int len = 0;
    uint8_t* encoded = qoiEncode(pixels, desc, &len);
    std::vector<uint8_t> out;
    if (encoded && len > 0)
        out.assign(encoded, encoded + len);
    std::free(encoded);
    return out;
}

// Returns the number of bytes written, or 0 on any failure.
int qoiWriteFile(const std::string& path, const void* pixels, const QoiDesc& desc) {
    int len = 0;
    uint8_t* encoded = qoiEncode(pixels, desc, &len);
    if (!encoded || len <= 0) {
        std::free(encoded);
        return 0;
    }
    const bool ok = writeFileAtomically(path, encoded, static_cast<size_t>(len));
    std::free(encoded);
    return ok ? len : 0;
}

} // namespace tarnwick
