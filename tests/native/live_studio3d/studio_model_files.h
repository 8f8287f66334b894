#pragma once

// Tiny glTF and GLB files written by the tests: a byte builder for buffers and the GLB
// container around a JSON text.

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace studiotest {

struct Bytes {
    std::vector<uint8_t> data;

    // Appends at a 4-byte boundary and returns the offset.
    size_t floats(std::initializer_list<float> values)
    {
        const size_t at = align();
        for (float v : values) {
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
    size_t align()
    {
        while (data.size() % 4)
            data.push_back(0);
        return data.size();
    }
};

inline void putU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// A GLB with a JSON chunk and, when bin is not empty, a BIN chunk.
inline std::vector<uint8_t> glb(std::string json, std::vector<uint8_t> bin)
{
    while (json.size() % 4)
        json += ' ';
    while (bin.size() % 4)
        bin.push_back(0);
    std::vector<uint8_t> out = {'g', 'l', 'T', 'F'};
    putU32(out, 2);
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
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path.string();
}

inline std::string writeFile(const std::filesystem::path& path, const std::string& text)
{
    return writeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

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

inline const char* kTriangleParts =
    R"("buffers":[{"byteLength":36}],"bufferViews":[{"buffer":0,"byteLength":36}],)"
    R"("accessors":[{"bufferView":0,"count":3,"type":"VEC3","componentType":5126}],)"
    R"("meshes":[{"name":"Tri","primitives":[{"attributes":{"POSITION":0}}]}])";

} // namespace studiotest
