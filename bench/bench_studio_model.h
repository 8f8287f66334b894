/*
 * Writes a scene of three boxes as a .gltf with a binary buffer and returns the path of the .gltf.
 * Each box adds its corners and then its triangle indices to one shared vector, while the JSON
 * that describes them grows in step; both are written at the end. The folder must already exist.
 */
#pragma once
// The benches' 3D studio set: floor, desk and an emissive wall as a .gltf with its buffer
// beside it, written into a folder of the bench's own.

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace benchstudio {

// A .gltf with its buffer as a file beside it: one box mesh per entry.
inline std::string writeBenchStudio(const std::filesystem::path& folder)
{
    struct Box {
        const char* name;
        float lo[3], hi[3];
        int material;
    };
    const Box boxes[] = {{"Floor", {-6, -0.02f, -6}, {6, 0, 6}, 0},
                         {"Desk", {-1.2f, 0, -0.6f}, {1.2f, 0.9f, 0.6f}, 1},
                         {"Wall", {-3.5f, 0.4f, -3.2f}, {3.5f, 3.2f, -3.1f}, 2}};
    std::vector<float> data;
    std::string views, accessors, meshes, nodes;
    int view = 0;
    for (size_t m = 0; m < std::size(boxes); ++m) {
        const Box& b = boxes[m];
        const size_t start = data.size();
        // The bits of the corner number choose low or high for x, y and z: corner 5 is binary 101,
        // so high x, low y, high z.
        for (int corner = 0; corner < 8; ++corner)
            for (int axis = 0; axis < 3; ++axis)
                data.push_back((corner >> axis) & 1 ? b.hi[axis] : b.lo[axis]);
        // Two triangles per side, counter-clockwise seen from outside, so the faces point
        // outwards. The indices restart at 0 for each box because each has its own position
        // accessor.
        const uint32_t faces[36] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                    2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
        const size_t indexStart = data.size();
        for (uint32_t f : faces) {
            float v;
            // Copies the bits unchanged, so the file holds real 32-bit integers; a conversion to
            // float would store different bytes.
            std::memcpy(&v, &f, 4);
            data.push_back(v);
        }
        const std::string sep = m ? "," : "";
        // 8 corners of 3 floats take 96 bytes and 36 indices take 144. A box is 60 values, so the
        // desk starts at byte 240 and its indices at 336.
        views += sep + "{\"buffer\":0,\"byteOffset\":" + std::to_string(start * 4) + ",\"byteLength\":96}," +
                 "{\"buffer\":0,\"byteOffset\":" + std::to_string(indexStart * 4) + ",\"byteLength\":144}";
        accessors += sep + "{\"bufferView\":" + std::to_string(view) + ",\"count\":8,\"type\":\"VEC3\"}," +
                     "{\"bufferView\":" + std::to_string(view + 1) + ",\"count\":36,\"componentType\":5125}";
        meshes += sep + "{\"primitives\":[{\"attributes\":{\"POSITION\":" + std::to_string(view) +
                  "},\"indices\":" + std::to_string(view + 1) + ",\"material\":" + std::to_string(b.material) + "}]}";
        nodes += sep + "{\"name\":\"" + b.name + "\",\"mesh\":" + std::to_string(m) + "}";
        // Two views per box: the desk uses 2 and 3.
        view += 2;
    }
    std::ofstream(folder / "bench.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size() * 4));
    const std::string json =
        "{\"buffers\":[{\"uri\":\"bench.bin\"}],\"bufferViews\":[" + views + "],\"accessors\":[" + accessors +
        "],\"meshes\":[" + meshes + "],\"nodes\":[" + nodes +
        "],\"materials\":[{\"pbrMetallicRoughness\":{\"baseColorFactor\":[0.3,0.3,0.34,1],\"roughnessFactor\":0.3}},"
        "{\"pbrMetallicRoughness\":{\"baseColorFactor\":[0.5,0.35,0.2,1]}},{\"emissiveFactor\":[0.2,0.4,1]}]}";
    const auto path = folder / "bench.gltf";
    std::ofstream(path) << json;
    return path.string();
}

} // namespace benchstudio
