/*
 * Builds small glTF models as JSON text and binary buffers, writes them to a temporary folder,
 * loads them with loadGltfModel and checks the GltfModel that comes out. Most cases go through the
 * fixture's loadGlb, which wraps JSON and a buffer as a GLB; the others write a file themselves to
 * control its bytes, name or folder. A load that fails returns false and names its step in the
 * error, while a bad accessor or a forbidden URI only costs the primitive that uses it. Vertices
 * are eight floats each: position, normal, then texture coordinates, so index 8 is the second
 * vertex's x.
 */
#include "live/studio3d/gltf_model.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <stb_image_write.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include "support/test_paths.h"
#include "studio_model_files.h"

using namespace tarnwicklive;
using namespace studiotest;

namespace {

// The argument is the text of further top-level members, such as nodes, scenes or cameras, and not
// a whole object. The triangle parts come first, so a member repeated in the argument stands later
// in the text.
std::string withTriangle(const std::string& nodes)
{
    return std::string("{") + kTriangleParts + "," + nodes + "}";
}

// On Linux ru_maxrss is in kilobytes and is a high-water mark that never falls. A difference of
// two readings therefore shows only growth beyond the earlier peak, which is enough to catch a
// huge allocation.
long peakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

class GltfLoaderTest : public ::testing::Test {
protected:
    // Each test gets a fresh fixture and so its own folder. Within one test, every loadGlb call
    // overwrites the same m.glb.
    testsupport::TempDir dir;

    // Loads a GLB of json with the triangle buffer (or bin) as its BIN chunk.
    bool loadGlb(const std::string& json, GltfModel& model, const Bytes& bin = triangleBin())
    {
        return loadGltfModel(writeFile(dir / "m.glb", glb(json, bin.data)), model, true);
    }
};

// Buffer 0 has no uri in the GLB and so means the BIN chunk; in the .gltf text the same 36 bytes
// come from a data URI. Both models must end with equal vertices, wherever the bytes came from.
TEST_F(GltfLoaderTest, BuffersComeFromTheBinChunkDataUrisAndFilesBesideTheModel)
{
    Bytes extra;
    // Three 16-bit indices take 6 bytes, matching the byteLength of the second view and component
    // type 5123, unsigned short.
    extra.u16({0, 1, 2});
    writeFile(dir / "extra.bin", extra.data);
    // Buffer 0 is the BIN chunk, buffer 1 the file: positions from one, indices from the other.
    const std::string json =
        R"({"buffers":[{"byteLength":36},{"uri":"extra.bin"}],)"
        R"("bufferViews":[{"buffer":0,"byteLength":36},{"buffer":1,"byteLength":6}],)"
        R"("accessors":[{"bufferView":0,"count":3,"type":"VEC3"},{"bufferView":1,"count":3,"componentType":5123}],)"
        R"("meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1}]}],"nodes":[{"mesh":0}]})";
    GltfModel model;
    ASSERT_TRUE(loadGlb(json, model)) << model.error;
    ASSERT_EQ(model.draws.size(), 1u);
    EXPECT_EQ(model.draws[0].indices, (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_FLOAT_EQ(model.draws[0].vertices[8], 1.0f); // second vertex x
    EXPECT_EQ(model.triangles, 1u);

    // A .gltf text whose positions come from a data URI and indices from the file.
    const std::string text =
        R"({"buffers":[{"uri":"data:application/octet-stream;base64,)" + base64(triangleBin().data) +
        R"("},{"uri":"extra.bin"}],)"
        R"("bufferViews":[{"buffer":0,"byteLength":36},{"buffer":1,"byteLength":6}],)"
        R"("accessors":[{"bufferView":0,"count":3,"type":"VEC3"},{"bufferView":1,"count":3,"componentType":5123}],)"
        R"("meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1}]}],"nodes":[{"mesh":0}]})";
    GltfModel fromText;
    ASSERT_TRUE(loadGltfModel(writeFile(dir / "m.gltf", text), fromText, true)) << fromText.error;
    EXPECT_EQ(fromText.draws[0].vertices, model.draws[0].vertices);
}

// One image of each kind: readable, undecodable and missing. Bad images do not fail the load, and
// each keeps its entry in the list so that the indices used by textures and materials still fit.
TEST_F(GltfLoaderTest, ImagesAreDecodedOnlyWhenAsked)
{
    // A 2x1 PNG (red, blue) in the BIN chunk, a broken one from a data URI, one missing.
    std::vector<uint8_t> png;
    const uint8_t pixels[] = {255, 0, 0, 255, 0, 0, 255, 255};
    stbi_write_png_to_func(
        [](void* out, void* data, int size) {
            // Appends rather than assigns, so the result is right however many pieces the writer
            // delivers.
            auto* bytes = static_cast<std::vector<uint8_t>*>(out);
            bytes->insert(bytes->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        },
        &png, 2, 1, 4, pixels, 8);
    Bytes bin = triangleBin();
    // Taken before the PNG is appended, because it becomes the byteOffset of the second view.
    const size_t at = bin.align();
    bin.data.insert(bin.data.end(), png.begin(), png.end());
    const std::string json =
        R"({"buffers":[{}],"bufferViews":[{"byteLength":36},{"byteOffset":)" + std::to_string(at) +
        R"(,"byteLength":)" + std::to_string(png.size()) + R"(}],)"
        R"("accessors":[{"bufferView":0,"count":3,"type":"VEC3"}],)"
        R"("images":[{"bufferView":1},{"uri":"data:image/png;base64,AAAA"},{"uri":"none.png"}],)"
        R"("textures":[{"source":0}],"materials":[{"pbrMetallicRoughness":{"baseColorTexture":{"index":0}}}],)"
        R"("meshes":[{"primitives":[{"attributes":{"POSITION":0},"material":0}]}],"nodes":[{"mesh":0}]})";
    GltfModel decoded;
    ASSERT_TRUE(loadGlb(json, decoded, bin)) << decoded.error;
    ASSERT_EQ(decoded.images.size(), 3u);
    EXPECT_EQ(decoded.images[0].width, 2);
    EXPECT_EQ(decoded.images[0].rgba, std::vector<uint8_t>(pixels, pixels + 8));
    EXPECT_EQ(decoded.images[1].width, 0) << "undecodable bytes leave the image empty";
    EXPECT_TRUE(decoded.images[2].rgba.empty());
    // Followed through two steps: the material names texture 0, whose source is image 0.
    EXPECT_EQ(decoded.materials[0].baseColorImage, 0);

    // Calls the loader directly on the file already written, since loadGlb always asks for
    // decoding. The three entries remain, but without pixels.
    GltfModel plain;
    ASSERT_TRUE(loadGltfModel((dir / "m.glb").string(), plain, false));
    ASSERT_EQ(plain.images.size(), 3u);
    EXPECT_TRUE(plain.images[0].rgba.empty());
}

// Each case breaks the file at a later point and expects the error of that step. All are written
// as f.glb, yet plain JSON text in it is read as JSON, so the bytes and not the extension decide
// the format.
TEST_F(GltfLoaderTest, FailuresNameTheirStep)
{
    // A complete 12-byte GLB header: magic, version 2 and a declared length of 100 that the file
    // does not reach. With fewer than 12 bytes the magic alone does not make a GLB, which is why
    // the 10-byte case ends in a JSON error.
    const std::vector<uint8_t> head = {'g', 'l', 'T', 'F', 2, 0, 0, 0, 100, 0, 0, 0};
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* error;
    };
    std::vector<Case> cases = {
        {"empty", {}, "cannot read file"},
        {"glb of 12 bytes", head, "no JSON chunk"},
        {"glb of 19 bytes", {}, "no JSON chunk"},
        {"10 bytes starting glTF are JSON text", {'g', 'l', 'T', 'F', 1, 2, 3, 4, 5, 6}, "bad JSON"},
        {"glb without JSON chunk", {}, "no JSON chunk"},
        {"no nodes", {}, "no nodes"},
    };
    // The cases are patched by position, so inserting one above means renumbering these. 19 bytes
    // is one short of the 12-byte header plus the 8-byte chunk header.
    cases[2].bytes = head;
    cases[2].bytes.resize(19, 0);
    cases[4].bytes = glb("{}", triangleBin().data);
    cases[4].bytes[16] = 'X'; // the chunk type is no longer "JSON"
    const std::string noNodes = std::string("{") + kTriangleParts + "}";
    cases[5].bytes.assign(noNodes.begin(), noNodes.end());
    for (const Case& c : cases) {
        GltfModel model;
        EXPECT_FALSE(loadGltfModel(writeFile(dir / "f.glb", c.bytes), model, true)) << c.name;
        EXPECT_EQ(model.error, c.error) << c.name;
    }
    GltfModel missing;
    EXPECT_FALSE(loadGltfModel((dir / "missing.glb").string(), missing, true));
    EXPECT_EQ(missing.error, "cannot read file");
}

// Three meshes share one buffer to show how odd but usable accessors are read: indices out of
// range, too few normals, two-component positions and normalised bytes. None of them fails the
// load.
TEST_F(GltfLoaderTest, AccessorRules)
{
    Bytes bin = triangleBin();
    const size_t indices = bin.u16({0, 1, 2, 3, 2, 1, 0}); // 3 equals the vertex count
    const size_t shortNormals = bin.floats({0, 0, 1});
    // Three VEC2 positions, (0,0), (1,0) and (0,1), in 24 bytes.
    const size_t flat = bin.floats({0, 0, 1, 0, 0, 1});
    // The first 9 bytes are three signed VEC3 positions, (-128,0,0), (127,0,0) and (0,127,0). The
    // last 6, read from offset 9, are three unsigned VEC2 texture coordinates starting with
    // (255,0).
    const size_t bytes = bin.raw({0x80, 0, 0, 127, 0, 0, 0, 127, 0, 255, 0, 0, 0, 0, 0});
    const std::string views = R"("bufferViews":[{"byteLength":36},{"byteOffset":)" + std::to_string(indices) +
                              R"(,"byteLength":14},{"byteOffset":)" + std::to_string(shortNormals) +
                              R"(,"byteLength":12},{"byteOffset":)" + std::to_string(flat) +
                              R"(,"byteLength":24},{"byteOffset":)" + std::to_string(bytes) + R"(,"byteLength":15}],)";
    // An accessor without a componentType is read as floats, as the first, third and fourth are
    // here.
    const std::string accessors =
        R"("accessors":[{"bufferView":0,"count":3,"type":"VEC3"},)"
        R"({"bufferView":1,"count":7,"componentType":5123},)"
        R"({"bufferView":2,"count":1,"type":"VEC3"},)"
        R"({"bufferView":3,"count":3,"type":"VEC2"},)"
        R"({"bufferView":4,"count":3,"type":"VEC3","componentType":5120,"normalized":true},)"
        R"({"bufferView":4,"byteOffset":9,"count":3,"type":"VEC2","componentType":5121,"normalized":true}],)";
    const std::string meshes =
        R"("meshes":[{"primitives":[{"attributes":{"POSITION":0,"NORMAL":2},"indices":1}]},)"
        R"({"primitives":[{"attributes":{"POSITION":3}}]},)"
        R"({"primitives":[{"attributes":{"POSITION":4,"TEXCOORD_0":5}}]}],)";
    const std::string json = "{" + std::string(R"("buffers":[{}],)") + views + accessors + meshes +
                             R"("nodes":[{"mesh":0},{"mesh":1,"translation":[0,0,2]},{"mesh":2}]})";
    GltfModel model;
    ASSERT_TRUE(loadGlb(json, model, bin)) << model.error;
    ASSERT_EQ(model.draws.size(), 3u);

    const GltfDraw& cut = model.draws[0];
    EXPECT_EQ(cut.indices, (std::vector<uint32_t>{0, 1, 2, 2, 1, 0})) << "index 3 dropped, cut to whole triangles";
    // NORMAL has 1 element for 3 positions: normals come from the triangles (+z and -z cancel to 0).
    EXPECT_FLOAT_EQ(cut.vertices[3 + 2], 0.0f);

    const GltfDraw& flatDraw = model.draws[1];
    for (int v = 0; v < 3; ++v)
        EXPECT_FLOAT_EQ(flatDraw.vertices[size_t(v) * 8 + 2], 2.0f) << "VEC2 position gets z 0 before the move";
    EXPECT_FLOAT_EQ(flatDraw.vertices[3 + 2], 1.0f) << "generated normal of a triangle facing +z";

    const GltfDraw& normalised = model.draws[2];
    // -128 / 127 is about -1.008, so the value has to be clamped to reach exactly -1.
    EXPECT_FLOAT_EQ(normalised.vertices[0], -1.0f) << "signed byte -128";
    EXPECT_FLOAT_EQ(normalised.vertices[8], 1.0f) << "signed byte 127";
    EXPECT_FLOAT_EQ(normalised.vertices[6], 1.0f) << "unsigned byte 255";
}

// One model covers naming, transforms, cameras and markers. The two nodes called Desk give two
// draws but one entry in objects, and a node without a name is called after its index.
TEST_F(GltfLoaderTest, NodesNamesMarkersCamerasAndRoots)
{
    const std::string nodes =
        R"("cameras":[{"type":"perspective","perspective":{"yfov":0.5}}],"nodes":[)"
        R"({"name":"Desk","mesh":0,"matrix":[1,0,0,0,0,1,0,0,0,0,1,0,9,9,9],"translation":[5,0,0]},)" // 0
        R"({"name":"Desk","mesh":0},)"                                                                   // 1
        R"({"name":"Cam","camera":0,"translation":[0,1.5,4]},)"                                          // 2
        R"({"mesh":0,"matrix":[2,0,0,0,0,2,0,0,0,0,2,0,0,0,-1,1]},)"                                    // 3
        R"({"name":"Spot","translation":[1,2,3],"scale":[1,3,1]},)"                                     // 4
        R"({"name":"Group","children":[]},)"                                                           // 5
        R"({"name":"Plain","camera":7}]})";                                                            // 6
    GltfModel model;
    ASSERT_TRUE(loadGlb(withTriangle(nodes), model)) << model.error;
    ASSERT_EQ(model.draws.size(), 3u);
    EXPECT_FLOAT_EQ(model.draws[0].vertices[0], 5.0f) << "15 numbers are no matrix: translation counts";
    EXPECT_EQ(model.draws[2].nodeName, "Node 3");
    // The 16 numbers are column by column: scale 2 on the diagonal and the move (0,0,-1) in the
    // last column. The second vertex's x goes from 1 to 2, and the first vertex's z from 0 to -1.
    EXPECT_FLOAT_EQ(model.draws[2].vertices[8], 2.0f);
    EXPECT_FLOAT_EQ(model.draws[2].vertices[2], -1.0f);
    EXPECT_EQ(model.objects, (std::vector<std::string>{"Desk", "Node 3"}));
    EXPECT_EQ(model.draws[0].meshName, "Tri");

    ASSERT_EQ(model.cameras.size(), 2u);
    // yfov is in radians: 0.5 * 180 / pi = 28.6479 degrees.
    EXPECT_NEAR(model.cameras[0].fovDeg, 28.6479f, 1e-3f);
    EXPECT_FLOAT_EQ(model.cameras[0].position[1], 1.5f);
    // A glTF camera without rotation looks along its negative z axis.
    EXPECT_FLOAT_EQ(model.cameras[0].forward[2], -1.0f);
    EXPECT_EQ(model.cameras[1].name, "Plain");
    EXPECT_FLOAT_EQ(model.cameras[1].fovDeg, 40.0f) << "no cameras entry at 7";

    ASSERT_EQ(model.markers.size(), 1u) << "a node with an empty children array is no marker";
    EXPECT_EQ(model.markers[0].name, "Spot");
    EXPECT_FLOAT_EQ(model.markers[0].scale, 3.0f);
    EXPECT_FLOAT_EQ(model.markers[0].position[2], 3.0f);
    // The first Desk is moved by 5 and the triangle is 1 wide, giving 6; the lowest z comes from
    // Node 3.
    EXPECT_FLOAT_EQ(model.boundsMax[0], 6.0f);
    EXPECT_FLOAT_EQ(model.boundsMin[2], -1.0f);
}

TEST_F(GltfLoaderTest, SceneRootsDepthAndEmptyModels)
{
    GltfModel rooted;
    ASSERT_TRUE(loadGlb(withTriangle(R"("scenes":[{"nodes":[]}],"nodes":[{"mesh":0,"children":[1]},{"mesh":0}])"),
                        rooted));
    // Node 1 is reached only as a child of node 0. Taking it as a root as well would give three
    // draws.
    EXPECT_EQ(rooted.draws.size(), 2u) << "an empty scene falls back to the parentless node 0";

    std::string chain = R"("nodes":[)";
    // Makes 70 nodes, each the parent of the next, the last with no children. Nodes 65 to 69 lie
    // beyond the depth limit, and the load still succeeds with the 65 above them.
    for (int i = 0; i < 70; ++i)
        chain += std::string(i ? "," : "") + R"({"mesh":0,"children":[)" + (i < 69 ? std::to_string(i + 1) : "") + "]}";
    GltfModel deep;
    ASSERT_TRUE(loadGlb(withTriangle(chain + "]"), deep));
    EXPECT_EQ(deep.draws.size(), 65u) << "depth 0 to 64 drawn, deeper dropped";

    // Having nothing to draw is a failure, but the cameras found on the way are still filled in.
    GltfModel camerasOnly;
    EXPECT_FALSE(loadGlb(withTriangle(R"("nodes":[{"camera":0},{"camera":1}])"), camerasOnly));
    EXPECT_EQ(camerasOnly.error, "nothing to draw");
    EXPECT_EQ(camerasOnly.cameras.size(), 2u);
}

// Tries three ways out of the model's folder: a path that climbs with "..", an absolute path, and
// a link inside the folder whose target lies outside. The last needs links resolved before the
// check, as its name alone looks local.
TEST_F(GltfLoaderTest, UrisOutsideTheModelFolderReadNothing)
{
    const auto outside = dir.path() / "outside";
    const auto inside = dir.path() / "set";
    std::filesystem::create_directories(outside);
    std::filesystem::create_directories(inside);
    // Holds a valid triangle, so if it were read the Out node would give a second draw and the
    // count below would show it.
    writeFile(outside / "secret.bin", triangleBin().data);
    writeFile(inside / "own.bin", triangleBin().data);
    std::filesystem::create_symlink(outside / "secret.bin", inside / "link.bin");
    for (const std::string& uri : {std::string("../outside/secret.bin"), (outside / "secret.bin").string(),
                                   std::string("link.bin")}) {
        // Buffer 0 is inside, buffer 1 points out; a mesh reads each.
        const std::string json =
            R"({"buffers":[{"uri":"own.bin"},{"uri":")" + uri + R"("}],)"
            R"("bufferViews":[{"buffer":0,"byteLength":36},{"buffer":1,"byteLength":36}],)"
            R"("accessors":[{"bufferView":0,"count":3,"type":"VEC3"},{"bufferView":1,"count":3,"type":"VEC3"}],)"
            R"("meshes":[{"primitives":[{"attributes":{"POSITION":0}}]},{"primitives":[{"attributes":{"POSITION":1}}]}],)"
            R"("nodes":[{"name":"In","mesh":0},{"name":"Out","mesh":1}]})";
        GltfModel model;
        ASSERT_TRUE(loadGltfModel(writeFile(inside / "m.gltf", json), model, true)) << uri;
        ASSERT_EQ(model.draws.size(), 1u) << uri;
        EXPECT_EQ(model.draws[0].nodeName, "In") << uri;
    }
}

// Each accessor in turn becomes accessor 1, used by the first primitive, while the second
// primitive uses the sound accessor 0. Exactly one draw must remain: the bad primitive is skipped
// and its neighbour kept.
TEST_F(GltfLoaderTest, HostileCountsOffsetsAndStridesSkipThePrimitive)
{
    const long before = peakRssKb();
    // The count 1099511627776 is 2^40, about 12 TiB as VEC3 floats, so it has to be checked
    // against the view before memory is reserved. The fourth and fifth entries are ordinary in
    // themselves but use views with a negative offset and a negative stride. 1e300 fits no integer
    // type, so it must be tested before conversion.
    const std::vector<std::string> accessors = {
        R"({"bufferView":0,"count":1099511627776,"type":"VEC3"})",
        R"({"count":1099511627776,"type":"VEC3"})",
        R"({"bufferView":0,"byteOffset":-12,"count":3,"type":"VEC3"})",
        R"({"bufferView":1,"count":3,"type":"VEC3"})",
        R"({"bufferView":2,"count":3,"type":"VEC3"})",
        R"({"bufferView":0,"count":3,"type":"MAT4"})",
        R"({"bufferView":0,"count":3,"type":"VEC3","byteOffset":1e300})",
    };
    for (const std::string& accessor : accessors) {
        const std::string json =
            R"({"buffers":[{}],"bufferViews":[{"byteLength":36},{"byteOffset":-8,"byteLength":36},)"
            R"({"byteLength":36,"byteStride":-12}],"accessors":[{"bufferView":0,"count":3,"type":"VEC3"},)" +
            accessor +
            R"(],"meshes":[{"primitives":[{"attributes":{"POSITION":1}},{"attributes":{"POSITION":0}}]}],)"
            R"("nodes":[{"mesh":0}]})";
        GltfModel model;
        ASSERT_TRUE(loadGlb(json, model)) << accessor;
        EXPECT_EQ(model.draws.size(), 1u) << accessor;
    }
    EXPECT_LT(peakRssKb() - before, 64 * 1024) << "no hostile size was allocated";
}

// Only node 0 has a mesh and the chain is 39 levels deep, so neither the draw budget nor the depth
// limit of 64 can end the walk. The visit budget has to do it, and the load still succeeds.
TEST_F(GltfLoaderTest, FanOutIsCutByTheVisitBudget)
{
    // 40 nodes, each listing the next twice: 2^40 visits if nothing stopped it.
    std::string nodes = R"("nodes":[{"mesh":0,"children":[1,1]})";
    for (int i = 1; i < 40; ++i)
        nodes += R"(,{"children":[)" + (i < 39 ? std::to_string(i + 1) + "," + std::to_string(i + 1) : "") + "]}";
    testing::internal::CaptureStderr();
    GltfModel model;
    const bool ok = loadGlb(withTriangle(nodes + "]"), model);
    // Ends the capture before the first ASSERT, which could leave the test early; googletest
    // allows only one stderr capture at a time.
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ok);
    EXPECT_EQ(model.draws.size(), 1u);
    EXPECT_NE(log.find("[Studio3D]"), std::string::npos);
    // First and last position are also equal when the text is absent, so this proves a single line
    // only together with the check above.
    EXPECT_EQ(log.find("[Studio3D]"), log.rfind("[Studio3D]")) << "one line, not one per dropped node";
}

// Here each node carries a mesh, so the draws grow as fast as the visits: 2^20 - 1 = 1048575
// without a limit. The first 4096 are kept, the rest dropped, and the load counts as successful.
TEST_F(GltfLoaderTest, RepeatedNodeReferencesAreDrawnAgainUpToTheDrawBudget)
{
    // 20 nodes with a mesh, each listing the next twice: a million draws if nothing stopped it.
    std::string nodes = R"("nodes":[{"mesh":0,"children":[1,1]})";
    for (int i = 1; i < 20; ++i)
        nodes += R"(,{"mesh":0,"children":[)" + (i < 19 ? std::to_string(i + 1) + "," + std::to_string(i + 1) : "") + "]}";
    const long before = peakRssKb();
    testing::internal::CaptureStderr();
    GltfModel model;
    const bool ok = loadGlb(withTriangle(nodes + "]"), model);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ok);
    EXPECT_EQ(model.draws.size(), 4096u);
    EXPECT_LT(peakRssKb() - before, 64 * 1024);
    EXPECT_EQ(log.find("[Studio3D]"), log.rfind("[Studio3D]")) << "one line, not one per dropped draw";
    EXPECT_NE(log.find("[Studio3D]"), std::string::npos);

    // A node two parents list is drawn once for each, as instancing asks.
    GltfModel twice;
    // With no scene given, nodes 0 and 1 are both roots as nothing lists them, and node 2 is
    // reached once through each.
    ASSERT_TRUE(loadGlb(withTriangle(R"("nodes":[{"children":[2]},{"children":[2]},{"mesh":0}])"), twice));
    EXPECT_EQ(twice.draws.size(), 2u);
}

} // namespace
