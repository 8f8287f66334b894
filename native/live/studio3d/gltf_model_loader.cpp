// The studio's own glTF 2.0 / GLB reader: a flat list of world-space triangle lists with
// their materials and images, plus the cameras, markers and object names the studio uses.
#include "live/studio3d/gltf_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string_view>

#include <stb_image.h>

#include "live/json/json_reader.h"

namespace tarnwicklive {

namespace {

namespace fs = std::filesystem;

// A hostile file can ask for more visits than atoms in the sky (fan-out times depth 64).
constexpr uint64_t kGltfVisitBudget = 1000000;
// A node listed again is drawn again, as instancing asks; a 3 KB file whose nodes each list
// the next twice once made 499,975 draws (144 MB). No studio set needs more than this.
constexpr size_t kGltfMaxDraws = 4096;
// An accessor without a buffer view is zeros made up by us: keep it to a sane size.
constexpr uint64_t kGltfMaxViewlessCount = 1u << 20;

// Holds what one load needs while it runs: the parsed JSON tree, the bytes of each buffer and the
// folder that URIs are resolved against. readGltfFile fills it, and the accessor, image and
// material readers then take it as const. Buffers are addressed by position, so the list has to
// keep the file's order. The tree must stay in place, since arrayItem hands out pointers into it.
struct GltfLoadContext {
    JsonValue root;
    std::vector<std::vector<uint8_t>> buffers;
    std::string directory;
};

// Opens at the end so that tellg gives the size, then rewinds and reads it all. An empty file, a
// failed tellg (-1), one above 2^31 - 1 bytes and a short read each give false; after a short read
// the vector is already resized, so callers must go by the result.
bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    std::ifstream in(fs::path(path), std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    const std::streamoff size = in.tellg();
    if (size < 1 || size > std::numeric_limits<int32_t>::max())
        return false;
    bytes.resize(static_cast<size_t>(size));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), size);
    return in.gcount() == size;
}

// Keeps the trailing separator, so a URI can be appended directly: "sets/a.gltf" gives "sets/". A
// bare file name gives an empty string, which readInsideFolder takes as the current folder.
std::string directoryOf(const std::string& path)
{
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// A URI is appended to the model's folder as it stands, but the file it names must lie
// inside that folder once links and ".." are resolved; anything else reads as missing.
bool readInsideFolder(const std::string& directory, const std::string& uri, std::vector<uint8_t>& bytes)
{
    std::error_code ec;
    const fs::path folder = fs::canonical(fs::path(directory.empty() ? "." : directory), ec);
    if (ec)
        return false;
    const fs::path file = fs::canonical(fs::path(directory + uri), ec);
    if (ec)
        return false;
    // Compares path component by component rather than as text, so a folder "/a/set" does not
    // match a file in "/a/set2". Both sides are canonical by now, and canonical fails on a path
    // that does not exist.
    auto f = file.begin();
    for (auto d = folder.begin(); d != folder.end(); ++d, ++f) {
        if (f == file.end() || *f != *d)
            return false;
    }
    // All folder components matched but nothing follows them, so the URI resolved to the folder
    // itself.
    if (f == file.end())
        return false;
    return readWholeFile(file.string(), bytes);
}

// Gives the 6-bit value of a character, or -1 for one outside the alphabet, which decodeBase64
// skips; this lets line breaks inside the text pass.
int base64Digit(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Standard alphabet; other characters are skipped and "=" ends the text.
bool decodeBase64(std::string_view text, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    uint32_t bits = 0;
    int count = 0;
    for (unsigned char c : text) {
        if (c == '=')
            break;
        const int digit = base64Digit(c);
        if (digit < 0)
            continue;
        // Each digit adds 6 bits, and a byte leaves from the top as soon as 8 are waiting. "TQ=="
        // gives 19 and 16, so bits is 1232 with count 12; 1232 >> 4 is 77, one byte, and the 4
        // leftover bits are dropped. Old bits shifted out of the 32 have already been written.
        bits = (bits << 6) | uint32_t(digit);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes.push_back(uint8_t((bits >> count) & 0xFF));
        }
    }
    // Text that yields no byte counts as a failure, the same as an unreadable file.
    return !bytes.empty();
}

// Data URIs decode after their first ","; other URIs are files beside the model.
bool readUri(const GltfLoadContext& ctx, const std::string& uri, std::vector<uint8_t>& bytes)
{
    if (uri.size() > 4 && uri.compare(0, 5, "data:") == 0) {
        const size_t comma = uri.find(',');
        if (comma == std::string::npos)
            return false;
        return decodeBase64(std::string_view(uri).substr(comma + 1), bytes);
    }
    if (uri.empty())
        return false;
    return readInsideFolder(ctx.directory, uri, bytes);
}

// An index or count member, truncated toward zero; -1 when it is absent, not a number,
// negative or too large for 32 bits (so it can never alias a real entry).
int32_t gltfIndex(const JsonValue& value, std::string_view name, int32_t def)
{
    const JsonValue* member = value.find(name);
    // A missing or non-numeric member gives the caller's def, which need not be -1: callers pass 4
    // for a primitive's mode and 5126 for a component type. The -1 below is for numbers that do
    // not fit.
    if (!member || member->kind != JsonValue::kNumber)
        return def;
    const double v = std::trunc(member->number);
    // Written as a negated range test so that NaN fails it too; converting an out-of-range double
    // to an integer would be undefined.
    if (!(v >= -2147483648.0 && v <= 2147483647.0))
        return -1;
    return int32_t(v);
}

// A byte count or offset: absent gives def; negative, fractional-overflowing or beyond
// 2^53 cannot be represented and gives false.
bool gltfSize(const JsonValue& value, std::string_view name, uint64_t def, uint64_t& out)
{
    const JsonValue* member = value.find(name);
    if (!member || member->kind != JsonValue::kNumber) {
        out = def;
        return true;
    }
    // Up to 2^53 a double holds each whole number exactly, so the conversion below loses nothing.
    const double v = std::trunc(member->number);
    if (!(v >= 0.0 && v <= 9007199254740992.0))
        return false;
    out = uint64_t(v);
    return true;
}

// The bounds-checked way to follow a glTF index: null when the array is missing or the index is
// negative or past the end. Callers can therefore pass on a -1 from gltfIndex without testing it
// first.
const JsonValue* arrayItem(const JsonValue& root, std::string_view name, int32_t index)
{
    const std::vector<JsonValue>* list = root.getArray(name);
    if (!list || index < 0 || size_t(index) >= list->size())
        return nullptr;
    return &(*list)[size_t(index)];
}

// Splits a GLB into its chunks, or takes the whole file as JSON when the "glTF" mark is absent,
// then parses the JSON and loads the buffers. Only a failure to read the file, find the JSON chunk
// or parse it ends the load; a buffer that cannot be read does not.
bool readGltfFile(const std::string& path, GltfLoadContext& ctx, std::string& error)
{
    std::vector<uint8_t> file;
    if (!readWholeFile(path, file)) {
        error = "cannot read file";
        return false;
    }
    ctx.directory = directoryOf(path);
    // A view into file, not a copy, so file must stay alive and unresized until parseJson returns.
    std::string_view jsonText;
    bool haveBin = false;
    std::vector<uint8_t> bin;
    const auto u32 = [&](size_t at) {
        return uint32_t(file[at]) | uint32_t(file[at + 1]) << 8 | uint32_t(file[at + 2]) << 16 |
               uint32_t(file[at + 3]) << 24;
    };
    if (file.size() > 11 && std::memcmp(file.data(), "glTF", 4) == 0) {
        // The header states the total length at byte 8. Taking the smaller of that and the real
        // size keeps the chunk walk inside the bytes at hand when the header claims too much, and
        // ignores data after the stated end.
        const uint64_t usable = std::min<uint64_t>(file.size(), u32(8));
        // 12 header bytes and an 8-byte chunk header make 20, the least that can hold a chunk.
        if (usable <= 19) {
            error = "no JSON chunk";
            return false;
        }
        bool found = false;
        uint64_t at = 12;
        while (at + 8 <= usable) {
            const uint64_t length = u32(size_t(at));
            const uint32_t type = u32(size_t(at + 4));
            const uint64_t data = at + 8;
            // The sums are 64-bit, so a 32-bit chunk length cannot wrap them. A chunk that runs
            // past the end stops the walk, but chunks found before it are kept.
            if (data + length > usable)
                break;
            if (type == 0x4E4F534Au) { // "JSON"
                jsonText = std::string_view(reinterpret_cast<const char*>(file.data() + data), size_t(length));
                found = true;
            } else if (type == 0x004E4942u && !haveBin) { // "BIN\0"
                bin.assign(file.begin() + std::ptrdiff_t(data), file.begin() + std::ptrdiff_t(data + length));
                haveBin = true;
            }
            at = data + length;
        }
        if (!found) {
            error = "no JSON chunk";
            return false;
        }
    } else {
        jsonText = std::string_view(reinterpret_cast<const char*>(file.data()), file.size());
    }
    if (!parseJson(jsonText, ctx.root)) {
        error = "bad JSON";
        return false;
    }
    if (const std::vector<JsonValue>* buffers = ctx.root.getArray("buffers")) {
        // The BIN chunk takes buffer 0, and URIs are read from entry 1 on.
        size_t first = 0;
        if (haveBin) {
            ctx.buffers.push_back(std::move(bin));
            first = 1;
        }
        for (size_t i = first; i < buffers->size(); ++i) {
            std::vector<uint8_t> bytes;
            // An unreadable buffer still gets an empty slot. Without it the later buffers would
            // move down and bufferViews would point at the wrong one; with it, accessors that need
            // bytes from this buffer fail on their own.
            if (!readUri(ctx, (*buffers)[i].getString("uri"), bytes))
                bytes.clear();
            ctx.buffers.push_back(std::move(bytes));
        }
    } else if (haveBin) {
        ctx.buffers.push_back(std::move(bin));
    }
    return true;
}

// Reads one little-endian component byte by byte, so p needs no alignment. The cases are the glTF
// component types: signed and unsigned 8-bit, signed and unsigned 16-bit, unsigned 32-bit and
// float. The caller must have checked that the bytes exist.
float readComponent(const uint8_t* p, int32_t componentType, bool normalized)
{
    switch (componentType) {
    case 5120: {
        const float v = float(int8_t(p[0]));
        // The signed range has one more negative value than positive: -128 / 127 is about -1.008,
        // so it is held at -1.
        return normalized ? std::max(v / 127.0f, -1.0f) : v;
    }
    case 5121: {
        const float v = float(p[0]);
        return normalized ? v / 255.0f : v;
    }
    case 5122: {
        const float v = float(int16_t(uint16_t(p[0] | p[1] << 8)));
        return normalized ? std::max(v / 32767.0f, -1.0f) : v;
    }
    case 5123: {
        const float v = float(uint16_t(p[0] | p[1] << 8));
        return normalized ? v / 65535.0f : v;
    }
    case 5125:
        return float(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
    case 5126: {
        const uint32_t bits = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }
    default:
        return 0.0f;
    }
}

// Every size is checked in 64 bits before anything is allocated or read, so a hostile
// count, offset or stride makes the accessor unreadable instead of huge or wrapped.
bool readAccessor(const GltfLoadContext& ctx, int32_t index, int wanted, std::vector<float>& out, uint64_t& count)
{
    out.clear();
    count = 0;
    const JsonValue* acc = arrayItem(ctx.root, "accessors", index);
    if (!acc)
        return false;
    if (!gltfSize(*acc, "count", 0, count))
        return false;
    const std::string type = acc->getString("type", "SCALAR");
    const int components = type == "VEC2" ? 2 : type == "VEC3" ? 3 : type == "VEC4" ? 4 : type == "MAT4" ? 16 : 1;
    const int32_t componentType = gltfIndex(*acc, "componentType", 5126);
    const bool normalized = acc->getBool("normalized", false);
    // An unknown component type is sized as 4 bytes here, and readComponent turns it into 0.
    const uint64_t componentSize =
        (componentType == 5120 || componentType == 5121) ? 1 : (componentType == 5122 || componentType == 5123) ? 2 : 4;
    const int32_t viewIndex = gltfIndex(*acc, "bufferView", -1);
    uint64_t floats = 0;
    if (__builtin_mul_overflow(count, uint64_t(wanted), &floats))
        return false;
    if (viewIndex < 0) {
        if (count > kGltfMaxViewlessCount)
            return false;
        out.assign(size_t(floats), 0.0f);
        return true;
    }
    const JsonValue* view = arrayItem(ctx.root, "bufferViews", viewIndex);
    if (!view)
        return false;
    const int32_t bufferIndex = gltfIndex(*view, "buffer", 0);
    if (bufferIndex < 0 || size_t(bufferIndex) >= ctx.buffers.size())
        return false;
    const std::vector<uint8_t>& buffer = ctx.buffers[size_t(bufferIndex)];
    uint64_t viewOffset = 0, accOffset = 0, stride = 0, start = 0;
    if (!gltfSize(*view, "byteOffset", 0, viewOffset) || !gltfSize(*acc, "byteOffset", 0, accOffset) ||
        !gltfSize(*view, "byteStride", 0, stride) || __builtin_add_overflow(viewOffset, accOffset, &start))
        return false;
    const uint64_t element = componentSize * uint64_t(components);
    // No stride means the elements are packed tightly, which is how glTF defines an absent
    // byteStride.
    if (stride == 0)
        stride = element;
    // The last element needs only its own size, not a full stride. Three VEC3 floats with no
    // stride have element 12, so the end is start + 12 * 2 + 12 = start + 36. As stride is at
    // least 1 here, a count that passes cannot exceed the buffer's size, which also bounds the
    // allocation below.
    if (count > 0) {
        uint64_t span = 0, end = 0;
        if (__builtin_mul_overflow(stride, count - 1, &span) || __builtin_add_overflow(start, span, &end) ||
            __builtin_add_overflow(end, element, &end) || end > buffer.size())
            return false;
    }
    out.assign(size_t(floats), 0.0f);
    // Surplus components are skipped and absent ones stay 0: a VEC4 read with wanted 3 loses its
    // fourth value, and a VEC2 gets a third value of 0.
    const int used = std::min(wanted, components);
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t* base = buffer.data() + start + stride * i;
        for (int j = 0; j < used; ++j)
            out[size_t(i * uint64_t(wanted) + uint64_t(j))] =
                readComponent(base + componentSize * uint64_t(j), componentType, normalized);
    }
    return true;
}

// An image inside a buffer view wins over its uri. A view of length 0 gives true with no bytes, so
// the caller has to test for empty.
bool readImageBytes(const GltfLoadContext& ctx, const JsonValue& image, std::vector<uint8_t>& bytes)
{
    const int32_t viewIndex = gltfIndex(image, "bufferView", -1);
    if (viewIndex >= 0) {
        const JsonValue* view = arrayItem(ctx.root, "bufferViews", viewIndex);
        if (!view)
            return false;
        const int32_t bufferIndex = gltfIndex(*view, "buffer", 0);
        if (bufferIndex < 0 || size_t(bufferIndex) >= ctx.buffers.size())
            return false;
        const std::vector<uint8_t>& buffer = ctx.buffers[size_t(bufferIndex)];
        uint64_t offset = 0, length = 0, end = 0;
        if (!gltfSize(*view, "byteOffset", 0, offset) || !gltfSize(*view, "byteLength", 0, length) ||
            __builtin_add_overflow(offset, length, &end) || end > buffer.size())
            return false;
        bytes.assign(buffer.begin() + std::ptrdiff_t(offset), buffer.begin() + std::ptrdiff_t(end));
        return true;
    }
    return readUri(ctx, image.getString("uri"), bytes);
}

// Follows the two steps from a material's texture reference to textures[index] and on to its
// source image. A break on the way gives -1. The number is the file's own and is not compared with
// the image count.
int32_t textureImageIndex(const GltfLoadContext& ctx, const JsonValue* info)
{
    if (!info || !info->isObject())
        return -1;
    const JsonValue* texture = arrayItem(ctx.root, "textures", gltfIndex(*info, "index", -1));
    return texture ? gltfIndex(*texture, "source", -1) : -1;
}

void parseMaterial(const JsonValue& entry, const GltfLoadContext& ctx, GltfMaterial& m)
{
    m.name = entry.getString("name");
    if (const JsonValue* pbr = entry.getObject("pbrMetallicRoughness")) {
        // Entries the file leaves out keep the defaults from GltfMaterial, so a factor of three
        // numbers leaves alpha at 1. The same holds for the whole block when pbrMetallicRoughness
        // is absent.
        if (const std::vector<JsonValue>* factor = pbr->getArray("baseColorFactor"))
            for (size_t i = 0; i < factor->size() && i < 4; ++i)
                m.baseColor[i] = float((*factor)[i].number);
        m.baseColorImage = textureImageIndex(ctx, pbr->find("baseColorTexture"));
        m.metallic = float(pbr->getDouble("metallicFactor", 1.0));
        m.roughness = float(pbr->getDouble("roughnessFactor", 1.0));
    }
    if (const std::vector<JsonValue>* factor = entry.getArray("emissiveFactor"))
        for (size_t i = 0; i < factor->size() && i < 3; ++i)
            m.emissive[i] = float((*factor)[i].number);
    m.emissiveImage = textureImageIndex(ctx, entry.find("emissiveTexture"));
    if (const JsonValue* extensions = entry.getObject("extensions"))
        if (const JsonValue* strength = extensions->getObject("KHR_materials_emissive_strength")) {
            // Must run after emissiveFactor has been read. A factor of 0.5 with a strength of 4 is
            // stored as 2.0, so emissive values can exceed 1.
            const float s = float(strength->getDouble("emissiveStrength", 1.0));
            for (float& c : m.emissive)
                c *= s;
        }
    const std::string alphaMode = entry.getString("alphaMode", "OPAQUE");
    // Both flags stay false for OPAQUE and for an unknown mode. alphaCutoff is filled in either
    // way, though glTF gives it a meaning only for MASK.
    m.blend = alphaMode == "BLEND";
    m.mask = alphaMode == "MASK";
    m.alphaCutoff = float(entry.getDouble("alphaCutoff", 0.5));
    m.doubleSided = entry.getBool("doubleSided", false);
}

// Each failure leaves the image empty and does not stop the load, so a model with a broken texture
// still loads. The size limit is there because stb_image takes the length as an int.
void decodeImage(const GltfLoadContext& ctx, const JsonValue& entry, GltfImage& image)
{
    std::vector<uint8_t> bytes;
    if (!readImageBytes(ctx, entry, bytes) || bytes.empty() || bytes.size() > size_t(std::numeric_limits<int>::max()))
        return;
    int w = 0, h = 0, comp = 0;
    // The last argument asks for 4 channels whatever the file has, which is why the copy below
    // counts w * h * 4 bytes; comp only receives the file's own channel count. The pixels belong
    // to stb_image and go back through stbi_image_free.
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &comp, 4);
    if (!pixels)
        return;
    if (w > 0 && h > 0) {
        image.width = w;
        image.height = h;
        image.rgba.assign(pixels, pixels + size_t(w) * size_t(h) * 4);
    }
    stbi_image_free(pixels);
}

// Scales v to length 1 and returns the length it had before, which visit uses as a marker's scale.
// A vector of almost no length is left as it is, so a zero normal stays zero instead of becoming
// NaN.
float normalize3(Vec3& v)
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > 1e-8f)
        for (float& c : v)
            c /= length;
    return length;
}

float numberItem(const std::vector<JsonValue>* list, size_t i, float def)
{
    return list && i < list->size() ? float((*list)[i].number) : def;
}

// A matrix of exactly 16 numbers is copied as it stands, in the column order glTF and M4 share
// here. Otherwise translation, rotation and scale are combined, with missing parts taken as none.
// That path does not write m[3], m[7], m[11] or m[15], so it relies on what a default M4 holds
// there.
M4 nodeLocalMatrix(const JsonValue& node)
{
    M4 out;
    if (const std::vector<JsonValue>* matrix = node.getArray("matrix"); matrix && matrix->size() == 16) {
        for (size_t i = 0; i < 16; ++i)
            out.m[i] = float((*matrix)[i].number);
        return out;
    }
    const std::vector<JsonValue>* t = node.getArray("translation");
    const std::vector<JsonValue>* r = node.getArray("rotation");
    const std::vector<JsonValue>* s = node.getArray("scale");
    const float x = numberItem(r, 0, 0), y = numberItem(r, 1, 0), z = numberItem(r, 2, 0), w = numberItem(r, 3, 1);
    const float sx = numberItem(s, 0, 1), sy = numberItem(s, 1, 1), sz = numberItem(s, 2, 1);
    // The quaternion is used without being normalised, so it must be of unit length. A quarter
    // turn about Y has y = w = 0.7071, which makes column 0 (0, 0, -1): the X axis turns to -Z.
    const float rot[9] = {
        1 - 2 * (y * y + z * z), 2 * (x * y + z * w),     2 * (x * z - y * w),     // column 0
        2 * (x * y - z * w),     1 - 2 * (x * x + z * z), 2 * (y * z + x * w),     // column 1
        2 * (x * z + y * w),     2 * (y * z - x * w),     1 - 2 * (x * x + y * y), // column 2
    };
    const float scale[3] = {sx, sy, sz};
    // Scaling whole columns applies the scale before the rotation, along the node's own axes.
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row)
            out.m[c * 4 + row] = rot[c * 3 + row] * scale[c];
    out.m[12] = numberItem(t, 0, 0);
    out.m[13] = numberItem(t, 1, 0);
    out.m[14] = numberItem(t, 2, 0);
    return out;
}

// Columns 0 to 2 are the node's axes in world space, still carrying its scale; column 3 is its
// position.
Vec3 column(const M4& m, int c)
{
    return {m.m[c * 4], m.m[c * 4 + 1], m.m[c * 4 + 2]};
}

void growBounds(Vec3& lo, Vec3& hi, const Vec3& otherLo, const Vec3& otherHi)
{
    for (int i = 0; i < 3; ++i) {
        lo[i] = std::min(lo[i], otherLo[i]);
        hi[i] = std::max(hi[i], otherHi[i]);
    }
}

struct GltfNodeVisitor {
    const GltfLoadContext& ctx;
    const std::vector<JsonValue>& nodes;
    const std::vector<JsonValue>* meshes;
    const std::vector<JsonValue>* cameras;
    GltfModel& model;
    // The first draw sets the model's bounds instead of growing them. The bounds start at zero, so
    // growing from them would always take in the origin.
    bool firstDraw = true;
    uint64_t visits = 0;
    bool budgetLogged = false;

    // Turns one triangle primitive into a GltfDraw in world space, or adds nothing if it has
    // another mode, no readable positions or no triangle left. Nothing in the model changes before
    // the draw is complete.
    void addPrimitive(const JsonValue& prim, const M4& world, const std::string& nodeName, const std::string& meshName)
    {
        if (gltfIndex(prim, "mode", 4) != 4)
            return;
        if (model.draws.size() >= kGltfMaxDraws) {
            logBudgetOnce();
            return;
        }
        const JsonValue* attributes = prim.getObject("attributes");
        if (!attributes)
            return;
        const int32_t positionIndex = gltfIndex(*attributes, "POSITION", -1);
        std::vector<float> positions, normals, uvs;
        uint64_t n = 0;
        if (positionIndex < 0 || !readAccessor(ctx, positionIndex, 3, positions, n) || n == 0 ||
            n > std::numeric_limits<uint32_t>::max())
            return;
        uint64_t got = 0;
        // Normals count only with one entry per vertex, because the loop below indexes them by
        // vertex number. A mismatch is treated as no normals, and they are computed from the
        // triangles instead.
        const bool haveNormals = attributes->find("NORMAL") &&
                                 readAccessor(ctx, gltfIndex(*attributes, "NORMAL", -1), 3, normals, got) && got == n;
        const bool haveUvs = attributes->find("TEXCOORD_0") &&
                             readAccessor(ctx, gltfIndex(*attributes, "TEXCOORD_0", -1), 2, uvs, got) && got == n;
        GltfDraw draw;
        draw.nodeName = nodeName;
        draw.meshName = meshName;
        // Kept as written in the file and not compared with model.materials.
        draw.material = gltfIndex(prim, "material", -1);
        const int32_t indicesIndex = gltfIndex(prim, "indices", -1);
        // Without indices the vertices are taken in order, three to a triangle.
        if (indicesIndex < 0) {
            draw.indices.resize(size_t(n));
            for (uint64_t i = 0; i < n; ++i)
                draw.indices[size_t(i)] = uint32_t(i);
        } else {
            std::vector<float> values;
            uint64_t count = 0;
            if (!readAccessor(ctx, indicesIndex, 1, values, count))
                return;
            draw.indices.reserve(values.size());
            for (float v : values) {
                const float rounded = v + 0.5f;
                if (rounded >= 0.0f && rounded < float(n))
                    draw.indices.push_back(uint32_t(rounded));
            }
        }
        // Drops an incomplete last triangle: 8 indices become 8 / 3 * 3 = 6. The normal pass below
        // steps by three and depends on this.
        draw.indices.resize(draw.indices.size() / 3 * 3);
        if (draw.indices.empty())
            return;
        // Normals go through the cofactor matrix (the inverse transpose up to scale).
        float a[3][3];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                a[r][c] = world.at(r, c);
        float cof[3][3];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                // Taking the next two rows and columns in a cycle gives each cofactor its sign
                // without a separate factor of -1. For a scale of (2, 1, 1) the matrix is diag(1,
                // 2, 2), so a normal (1, 1, 0) becomes (1, 2, 0) and stays perpendicular to the
                // stretched surface.
                const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
                cof[r][c] = a[r1][c1] * a[r2][c2] - a[r1][c2] * a[r2][c1];
            }
        const float det = a[0][0] * cof[0][0] + a[0][1] * cof[0][1] + a[0][2] * cof[0][2];
        // The inverse transpose is the cofactor matrix divided by the determinant. Normalising
        // removes the size of that divisor but not its sign, so a mirroring node needs the flip
        // here.
        const float sign = det < 0 ? -1.0f : 1.0f;
        // The zero fill matters: missing texture coordinates stay 0, and the computed normals are
        // summed up from 0.
        draw.vertices.assign(size_t(n) * 8, 0.0f);
        for (uint64_t i = 0; i < n; ++i) {
            float* v = &draw.vertices[size_t(i) * 8];
            const float* p = &positions[size_t(i) * 3];
            for (int r = 0; r < 3; ++r)
                v[r] = world.at(r, 0) * p[0] + world.at(r, 1) * p[1] + world.at(r, 2) * p[2] + world.at(r, 3);
            if (haveNormals) {
                const float* nn = &normals[size_t(i) * 3];
                Vec3 out{};
                for (int r = 0; r < 3; ++r)
                    out[r] = sign * (cof[r][0] * nn[0] + cof[r][1] * nn[1] + cof[r][2] * nn[2]);
                normalize3(out);
                v[3] = out[0];
                v[4] = out[1];
                v[5] = out[2];
            }
            if (haveUvs) {
                v[6] = uvs[size_t(i) * 2];
                v[7] = uvs[size_t(i) * 2 + 1];
            }
        }
        if (!haveNormals) {
            // The cross product is left at its full length, twice the triangle's area, so large
            // triangles weigh more in a shared vertex's normal. It uses world positions, so the
            // loop above must be done first and no further transform is needed. A vertex no
            // triangle uses keeps a zero normal.
            for (size_t t = 0; t < draw.indices.size(); t += 3) {
                float* pa = &draw.vertices[size_t(draw.indices[t]) * 8];
                float* pb = &draw.vertices[size_t(draw.indices[t + 1]) * 8];
                float* pc = &draw.vertices[size_t(draw.indices[t + 2]) * 8];
                const Vec3 e1{pb[0] - pa[0], pb[1] - pa[1], pb[2] - pa[2]};
                const Vec3 e2{pc[0] - pa[0], pc[1] - pa[1], pc[2] - pa[2]};
                const Vec3 cross{e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                 e1[0] * e2[1] - e1[1] * e2[0]};
                for (float* vertex : {pa, pb, pc})
                    for (int k = 0; k < 3; ++k)
                        vertex[3 + k] += cross[size_t(k)];
            }
            for (uint64_t i = 0; i < n; ++i) {
                float* v = &draw.vertices[size_t(i) * 8];
                Vec3 nn{v[3], v[4], v[5]};
                normalize3(nn);
                v[3] = nn[0];
                v[4] = nn[1];
                v[5] = nn[2];
            }
        }
        // Vertex 0 exists because n == 0 was refused above. The bounds cover all vertices,
        // including those no index refers to.
        draw.boundsMin = {draw.vertices[0], draw.vertices[1], draw.vertices[2]};
        draw.boundsMax = draw.boundsMin;
        for (uint64_t i = 1; i < n; ++i) {
            const float* v = &draw.vertices[size_t(i) * 8];
            growBounds(draw.boundsMin, draw.boundsMax, {v[0], v[1], v[2]}, {v[0], v[1], v[2]});
        }
        if (firstDraw) {
            model.boundsMin = draw.boundsMin;
            model.boundsMax = draw.boundsMax;
            firstDraw = false;
        } else {
            growBounds(model.boundsMin, model.boundsMax, draw.boundsMin, draw.boundsMax);
        }
        // Counted before the move, which leaves draw.indices without its contents.
        model.triangles += draw.indices.size() / 3;
        model.draws.push_back(std::move(draw));
    }

    // The draw limit and the visit limit share this flag, so a model gets at most one message per
    // load.
    void logBudgetOnce()
    {
        if (!budgetLogged)
            std::fprintf(stderr, "[Studio3D] model lists nodes too often: the rest of the node tree is dropped\n");
        budgetLogged = true;
    }

    // Walks the tree depth first, passing each node's world matrix down to its children. A node
    // becomes one of three things: an object when its mesh index is valid, else a camera, else a
    // marker if it has no children. A bare group only passes on its transform.
    void visit(int32_t index, const M4& parent, int depth)
    {
        // The depth limit also ends cycles: a node that lists itself as its only child is visited
        // at depths 0 to 64, 65 times, and then stops. Branching cycles would still grow
        // exponentially, which is what the visit budget below is for.
        if (index < 0 || size_t(index) >= nodes.size() || depth > 64)
            return;
        if (++visits > kGltfVisitBudget) {
            logBudgetOnce();
            return;
        }
        const JsonValue& node = nodes[size_t(index)];
        const M4 world = parent.mul(nodeLocalMatrix(node));
        std::string name = node.getString("name");
        if (name.empty())
            name = "Node " + std::to_string(index);
        const int32_t meshIndex = gltfIndex(node, "mesh", -1);
        const int32_t cameraIndex = gltfIndex(node, "camera", -1);
        const std::vector<JsonValue>* children = node.getArray("children");
        if (meshes && meshIndex >= 0 && size_t(meshIndex) < meshes->size()) {
            const JsonValue& mesh = (*meshes)[size_t(meshIndex)];
            const std::string meshName = mesh.getString("name");
            if (const std::vector<JsonValue>* primitives = mesh.getArray("primitives"))
                for (const JsonValue& prim : *primitives)
                    addPrimitive(prim, world, name, meshName);
            // Objects are listed once per name, so two mesh nodes with the same name share an
            // entry. The name is added even if none of the mesh's primitives could be drawn.
            if (std::find(model.objects.begin(), model.objects.end(), name) == model.objects.end())
                model.objects.push_back(name);
        } else if (cameraIndex >= 0) {
            GltfCamera camera;
            camera.name = name;
            camera.position = column(world, 3);
            const Vec3 z = column(world, 2);
            // A glTF camera looks along its own -Z, with +Y up. Markers below use +Z as their
            // forward instead.
            camera.forward = {-z[0], -z[1], -z[2]};
            normalize3(camera.forward);
            camera.up = column(world, 1);
            normalize3(camera.up);
            if (cameras && size_t(cameraIndex) < cameras->size())
                if (const JsonValue* perspective = (*cameras)[size_t(cameraIndex)].getObject("perspective"))
                    camera.fovDeg = float(perspective->getDouble("yfov", 0.7) * 180.0 / 3.14159265358979);
            model.cameras.push_back(std::move(camera));
        } else if (!children) {
            GltfMarker marker;
            marker.name = name;
            marker.position = column(world, 3);
            marker.forward = column(world, 2);
            normalize3(marker.forward);
            Vec3 y = column(world, 1);
            // The marker's scale is the length of its world Y axis, so the scales of its parents
            // count too; a uneven scale is represented by Y alone.
            marker.scale = normalize3(y);
            model.markers.push_back(std::move(marker));
        }
        if (children)
            for (const JsonValue& child : *children) {
                const double v = std::trunc(child.number);
                // A number that is not a possible index becomes -1, which visit refuses at once.
                // The range test comes first because converting such a double to int32_t would be
                // undefined.
                visit(v >= 0.0 && v <= 2147483647.0 ? int32_t(v) : -1, world, depth + 1);
            }
    }
};

} // namespace

bool loadGltfModel(const std::string& path, GltfModel& model, bool decodeImages)
{
    // Clears whatever an earlier load left, including its error. On a later failure the parts read
    // so far stay in model, so callers must go by the result.
    model = GltfModel{};
    GltfLoadContext ctx;
    if (!readGltfFile(path, ctx, model.error))
        return false;
    const JsonValue& root = ctx.root;
    if (const std::vector<JsonValue>* materials = root.getArray("materials")) {
        // One slot per file entry, in file order, so the indices in draws and materials can be
        // used on these lists directly. Images keep their slots even when decodeImages is false.
        model.materials.resize(materials->size());
        for (size_t i = 0; i < materials->size(); ++i)
            parseMaterial((*materials)[i], ctx, model.materials[i]);
    }
    if (const std::vector<JsonValue>* images = root.getArray("images")) {
        model.images.resize(images->size());
        if (decodeImages)
            for (size_t i = 0; i < images->size(); ++i)
                decodeImage(ctx, (*images)[i], model.images[i]);
    }
    const std::vector<JsonValue>* nodes = root.getArray("nodes");
    if (!nodes) {
        model.error = "no nodes";
        return false;
    }
    std::vector<int32_t> roots;
    // Without a "scene" member the first scene is used. If there is no such scene, or it lists no
    // nodes, the roots are worked out below.
    const JsonValue* scene = arrayItem(root, "scenes", gltfIndex(root, "scene", 0));
    const std::vector<JsonValue>* sceneNodes = scene ? scene->getArray("nodes") : nullptr;
    if (sceneNodes && !sceneNodes->empty()) {
        for (const JsonValue& item : *sceneNodes) {
            const double v = std::trunc(item.number);
            roots.push_back(v >= 0.0 && v <= 2147483647.0 ? int32_t(v) : -1);
        }
    } else {
        // Roots are the nodes no other node lists as a child. Nodes that only form a closed ring
        // all count as children, so none of them is reached this way.
        std::vector<bool> isChild(nodes->size(), false);
        for (const JsonValue& node : *nodes)
            if (const std::vector<JsonValue>* children = node.getArray("children"))
                for (const JsonValue& child : *children) {
                    const double v = std::trunc(child.number);
                    if (v >= 0.0 && v < double(nodes->size()))
                        isChild[size_t(v)] = true;
                }
        for (size_t i = 0; i < nodes->size(); ++i)
            if (!isChild[i])
                roots.push_back(int32_t(i));
    }
    // The visitor holds references to ctx, the JSON tree and model, so it must not outlive this
    // call. One visitor serves all roots, which makes the visit budget and the bounds apply to the
    // model as a whole.
    GltfNodeVisitor visitor{ctx, *nodes, root.getArray("meshes"), root.getArray("cameras"), model};
    for (int32_t index : roots)
        visitor.visit(index, M4::identity(), 0);
    // Cameras and markers alone are not enough: such a file fails here, although both lists are
    // already filled.
    if (model.draws.empty()) {
        model.error = "nothing to draw";
        return false;
    }
    return true;
}

} // namespace tarnwicklive
