/*
 * Writes small GLB files and checks the JSON report that inspectGlb returns for them. One test
 * compares the whole text, so key order, spacing and the four decimals are part of what callers
 * may rely on; the other checks that failures and non-finite numbers still give parsable JSON.
 */
#include "live/studio3d/inspect_glb.h"

#include <gtest/gtest.h>

#include "live/json/json_reader.h"
#include "support/test_paths.h"
#include "studio_model_files.h"

using namespace tarnwicklive;
using namespace studiotest;

namespace {

// Desk has three primitives and Lamp one, hence four draws of one triangle each. Lamp is moved by
// 2 and the triangle is 1 wide, so the largest x is 3.
TEST(InspectGlbTest, ReportIsExactText)
{
    testsupport::TempDir dir;
    const std::string json =
        std::string("{") + kTriangleParts + "," +
        R"("meshes":[{"primitives":[{"attributes":{"POSITION":0},"material":0},{"attributes":{"POSITION":0},"material":1},)"
        R"({"attributes":{"POSITION":0},"material":0}]},{"primitives":[{"attributes":{"POSITION":0}}]}],)"
        R"("materials":[{"name":"Wood","pbrMetallicRoughness":{"baseColorFactor":[0.5,0.25,1,1],"baseColorTexture":{"index":0}}},)"
        R"({"name":"Metal","emissiveFactor":[0.01,0.01,0.01],"extensions":{"KHR_materials_emissive_strength":{"emissiveStrength":2}}},)"
        R"({"name":"A\t\"B\u0001"}],"textures":[{"source":0}],"images":[{"uri":"none.png"}],)"
        R"("cameras":[{"perspective":{"yfov":0.7}}],)"
        R"("nodes":[{"name":"Desk","mesh":0},{"name":"Lamp","mesh":1,"translation":[2,0,0]},)"
        R"({"name":"Cam","camera":0,"translation":[0,1.5,4]},{"name":"Pin","translation":[1,2,3]}]})";
    // The triangle parts name a mesh list too: the later "meshes" member wins.
    const std::string report = inspectGlb(writeFile(dir / "set.glb", glb(json, triangleBin().data)));
    // Desk uses Wood twice but lists it once; Lamp has no material and lists an empty name.
    // Metal's emission is 0.01 * 2 = 0.02. In the third name the tab becomes a space, the quote is
    // escaped and the control character is gone. The camera's target is one unit ahead, 4 - 1 = 3,
    // and 0.7 radians is 40.1070 degrees.
    EXPECT_EQ(report,
              R"({"ok":true,"triangles":4,"draws":4,"materials":3,"images":1,"min":[0.0000,0.0000,0.0000],)"
              R"("max":[3.0000,1.0000,0.0000],"objects":["Desk","Lamp"],"materialNames":[)"
              R"({"name":"Wood","glow":false,"tex":true,"emissive":[0.0000,0.0000,0.0000],"color":[0.5000,0.2500,1.0000]},)"
              R"({"name":"Metal","glow":true,"tex":false,"emissive":[0.0200,0.0200,0.0200],"color":[1.0000,1.0000,1.0000]},)"
              R"({"name":"A \"B","glow":false,"tex":false,"emissive":[0.0000,0.0000,0.0000],"color":[1.0000,1.0000,1.0000]}],)"
              R"("objectMats":{"Desk":["Wood","Metal"],"Lamp":[""]},)"
              R"("cameras":[{"name":"Cam","pos":[0.0000,1.5000,4.0000],"target":[0.0000,1.5000,3.0000],"fov":40.1070}],)"
              R"("markers":[{"name":"Pin","pos":[1.0000,2.0000,3.0000],"forward":[0.0000,0.0000,1.0000]}]})");
}

TEST(InspectGlbTest, FailuresAndNonFiniteNumbersStayJson)
{
    testsupport::TempDir dir;
    // A failed load still answers in JSON, with the loader's own error text.
    EXPECT_EQ(inspectGlb((dir / "missing.glb").string()), R"({"ok":false,"error":"cannot read file"})");

    const std::string json = std::string("{") + kTriangleParts +
                             R"(,"materials":[{"pbrMetallicRoughness":{"baseColorFactor":[NaN,1,1,1]}}],)"
                             R"("nodes":[{"mesh":0,"scale":[Infinity,1,1]}]})";
    const std::string report = inspectGlb(writeFile(dir / "nan.glb", glb(json, triangleBin().data)));
    // The NaN component is written as 0.0000 and its neighbours are kept.
    EXPECT_NE(report.find(R"("color":[0.0000,1.0000,1.0000])"), std::string::npos) << report;
    // Lower case, as the C and C++ formatting functions write these values; neither word is valid
    // as a JSON number.
    EXPECT_EQ(report.find("nan"), std::string::npos) << report;
    EXPECT_EQ(report.find("inf"), std::string::npos) << report;
    JsonValue parsed;
    EXPECT_TRUE(parseJson(report, parsed)) << report;
}

} // namespace
