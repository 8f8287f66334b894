/*
 * Builds small glTF models in memory and writes them to disk, so that tests need no model files of
 * their own. Bytes gathers the binary part and hands back the offset of each block; SceneGlb::view
 * turns such offsets into JSON fragments, which box ties together into meshes and nodes. Once the
 * boxes are in, file joins the fragments into one JSON text and glb packs it with the bytes. The
 * index arithmetic relies on views, accessors, meshes and nodes being appended in step.
 */
#pragma once

// Tiny glTF and GLB files written by the tests: a byte builder for buffers and the GLB
// container around a JSON text.

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>
#include <vector>

namespace studiotest {

// Each append pads first, so a block starts at a multiple of four whatever came before it.
struct Bytes {
    std::vector<uint8_t> data;

    // Appends at a 4-byte boundary and returns the offset.
    size_t floats(std::initializer_list<float> values)
    {
        const size_t at = align();
        for (float v : values) {
            // The float is copied in the machine's own byte order, which has to be little-endian,
            // as glTF buffers are. u16 splits its values by hand and does not depend on it.
            uint8_t b[4];
            std::memcpy(b, &v, 4);
            data.insert(data.end(), b, b + 4);
        }
        return at;
    }
    size_t u16(std::initializer_list<uint16_t> values)
    {
        const size_t at = align();
        for (uint16_t v : values) {
            data.push_back(uint8_t(v & 0xFF));
            data.push_back(uint8_t(v >> 8));
        }
        return at;
    }
    size_t raw(std::initializer_list<uint8_t> values)
    {
        const size_t at = align();
        data.insert(data.end(), values.begin(), values.end());
        return at;
    }
    // Pads with zeros and returns the new size, which is where the next append lands: after three
    // 16-bit values (6 bytes) it returns 8.
    size_t align()
    {
        while (data.size() % 4)
            data.push_back(0);
        return data.size();
    }
};

// Low byte first, as GLB headers want it: 36 becomes 24 00 00 00 in hex.
inline void putU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// A GLB with a JSON chunk and, when bin is not empty, a BIN chunk.
inline std::vector<uint8_t> glb(std::string json, std::vector<uint8_t> bin)
{
    // Both paddings come before any length is written, because the lengths below count them. JSON
    // takes spaces, which a parser skips; zero bytes there would break the text.
    while (json.size() % 4)
        json += ' ';
    while (bin.size() % 4)
        bin.push_back(0);
    std::vector<uint8_t> out = {'g', 'l', 'T', 'F'};
    putU32(out, 2);
    // File header of 12 bytes plus an 8-byte header for each chunk: 40 bytes of JSON and 36 of
    // data give 12 + 8 + 40 + 8 + 36 = 104.
    putU32(out, uint32_t(12 + 8 + json.size() + (bin.empty() ? 0 : 8 + bin.size())));
    putU32(out, uint32_t(json.size()));
    out.insert(out.end(), {'J', 'S', 'O', 'N'});
    out.insert(out.end(), json.begin(), json.end());
    if (!bin.empty()) {
        putU32(out, uint32_t(bin.size()));
        out.insert(out.end(), {'B', 'I', 'N', 0});
        out.insert(out.end(), bin.begin(), bin.end());
    }
    return out;
}

inline std::string writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    // The stream is a temporary, so the file is flushed and closed before the path is returned and
    // can be opened at once.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path.string();
}

inline std::string writeFile(const std::filesystem::path& path, const std::string& text)
{
    return writeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// Turns three bytes into four digits and fills the last group with '='. The single byte 0xFF gives
// n = 0xFF0000, digits 63 and 48, hence "/w==".
inline std::string base64(const std::vector<uint8_t>& bytes)
{
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const uint32_t n = uint32_t(bytes[i]) << 16 | (i + 1 < bytes.size() ? uint32_t(bytes[i + 1]) << 8 : 0) |
                           (i + 2 < bytes.size() ? bytes[i + 2] : 0);
        out += digits[(n >> 18) & 63];
        out += digits[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? digits[n & 63] : '=';
    }
    return out;
}

// A triangle (0,0,0) (1,0,0) (0,1,0) at offset 0: accessor 0 of view 0 of buffer 0.
inline Bytes triangleBin()
{
    Bytes b;
    b.floats({0, 0, 0, 1, 0, 0, 0, 1, 0});
    return b;
}

// Describes exactly what triangleBin holds: 3 corners x 3 floats x 4 bytes = 36. The outer braces
// are left to the caller, who can add further members.
inline const char* kTriangleParts =
    R"("buffers":[{"byteLength":36}],"bufferViews":[{"buffer":0,"byteLength":36}],)"
    R"("accessors":[{"bufferView":0,"count":3,"type":"VEC3","componentType":5126}],)"
    R"("meshes":[{"name":"Tri","primitives":[{"attributes":{"POSITION":0}}]}])";

} // namespace studiotest

namespace studiotest {

// A set of named boxes (one mesh node each, positions, normals, uvs and indices in the
// BIN chunk) with materials given as JSON texts.
struct SceneGlb {
    Bytes bin;
    // Comma-separated JSON objects without the square brackets, which file adds.
    std::string views, accessors, meshes, nodes;
    // Boxes so far, and so also the index of the next mesh.
    int count = 0;

    // lo and hi are opposite corners in world space, since the nodes carry no transform. A
    // negative material leaves the box without one. The name goes into the JSON unescaped, so it
    // must hold no quotes or backslashes.
    void box(const std::string& name, std::array<float, 3> lo, std::array<float, 3> hi, int material)
    {
        // Six faces, four corners each, outward normals.
        std::vector<float> pos, nrm, uv;
        std::vector<uint16_t> idx;
        const auto face = [&](int axis, float side) {
            // The next two axes in cyclic order, so that a x b points along +axis: for axis 1 they
            // are z and x, and z x x = y. The winding below depends on this.
            const int a = (axis + 1) % 3, b = (axis + 2) % 3;
            const uint16_t base = uint16_t(pos.size() / 3);
            const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (const auto& c : corners) {
                std::array<float, 3> p{};
                p[size_t(axis)] = side > 0 ? hi[size_t(axis)] : lo[size_t(axis)];
                p[size_t(a)] = c[0] ? hi[size_t(a)] : lo[size_t(a)];
                p[size_t(b)] = c[1] ? hi[size_t(b)] : lo[size_t(b)];
                pos.insert(pos.end(), p.begin(), p.end());
                std::array<float, 3> n{};
                n[size_t(axis)] = side;
                nrm.insert(nrm.end(), n.begin(), n.end());
                uv.push_back(c[0]);
                // Flipped because glTF puts v = 0 at the top of a picture; on the z faces b is y,
                // so the picture's top sits at the higher y.
                uv.push_back(1 - c[1]);
            }
            // The corners run counterclockwise seen from +axis. The negative side swaps two of
            // each three (0 2 1, 0 3 2) so that it too is counterclockwise from outside.
            if (side > 0)
                idx.insert(idx.end(), {base, uint16_t(base + 1), uint16_t(base + 2), base, uint16_t(base + 2), uint16_t(base + 3)});
            else
                idx.insert(idx.end(), {base, uint16_t(base + 2), uint16_t(base + 1), base, uint16_t(base + 3), uint16_t(base + 2)});
        };
        for (int axis = 0; axis < 3; ++axis) {
            face(axis, 1);
            face(axis, -1);
        }
        // The element count is values over components: 6 faces x 4 corners x 3 floats = 72 values
        // make 24 VEC3 elements.
        const auto addFloats = [&](const std::vector<float>& values, const char* type, int n) {
            const size_t at = bin.align();
            for (float v : values) {
                uint8_t raw[4];
                std::memcpy(raw, &v, 4);
                bin.data.insert(bin.data.end(), raw, raw + 4);
            }
            return view(at, values.size() * 4, values.size() / size_t(n), type, 5126);
        };
        const int p = addFloats(pos, "VEC3", 3);
        const int nn = addFloats(nrm, "VEC3", 3);
        const int u = addFloats(uv, "VEC2", 2);
        const size_t at = bin.align();
        for (uint16_t i : idx) {
            bin.data.push_back(uint8_t(i & 0xFF));
            bin.data.push_back(uint8_t(i >> 8));
        }
        const int ix = view(at, idx.size() * 2, idx.size(), "SCALAR", 5123);
        meshes += std::string(count ? "," : "") + R"({"primitives":[{"attributes":{"POSITION":)" + std::to_string(p) +
                  R"(,"NORMAL":)" + std::to_string(nn) + R"(,"TEXCOORD_0":)" + std::to_string(u) + R"(},"indices":)" +
                  std::to_string(ix) + (material >= 0 ? R"(,"material":)" + std::to_string(material) : "") + "}]}";
        // Node and mesh are added together, so the mesh index is the count before it goes up.
        nodes += std::string(count ? "," : "") + R"({"name":")" + name + R"(","mesh":)" + std::to_string(count) + "}";
        ++count;
    }

    // Adds one buffer view and one accessor over all of it. The two lists grow together, so the
    // returned index serves for both.
    int view(size_t offset, size_t length, size_t elements, const char* type, int componentType)
    {
        // Each view is one flat object, so counting opening braces counts the views.
        const int index = views.empty() ? 0 : int(std::count(views.begin(), views.end(), '{'));
        views += std::string(views.empty() ? "" : ",") + R"({"byteOffset":)" + std::to_string(offset) +
                 R"(,"byteLength":)" + std::to_string(length) + "}";
        accessors += std::string(accessors.empty() ? "" : ",") + R"({"bufferView":)" + std::to_string(index) +
                     R"(,"count":)" + std::to_string(elements) + R"(,"type":")" + type +
                     R"(","componentType":)" + std::to_string(componentType) + "}";
        return index;
    }

    // The materials are comma-separated JSON objects; their order gives the index that box takes.
    // Nothing here is changed, so more boxes can follow and the file be made again.
    std::vector<uint8_t> file(const std::string& materials) const
    {
        const std::string json = R"({"buffers":[{}],"bufferViews":[)" + views + R"(],"accessors":[)" + accessors +
                                 R"(],"meshes":[)" + meshes + R"(],"materials":[)" + materials + R"(],"nodes":[)" +
                                 nodes + "]}";
        return glb(json, bin.data);
    }
};

} // namespace studiotest
