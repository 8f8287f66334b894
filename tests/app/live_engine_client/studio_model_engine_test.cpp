// A user's own glTF model imported as a 3D studio, put in a desk window, on the real
// program and preview engines: both draw the model where the studio's wide view frames it.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/live_studio/desk/live_studio_desk.h"
#include "app/services/live/live_preview_session.h"
#include "app/services/live/live_studio_service.h"
#include "composed_frame.h"
#include "studio_on_the_engine.h"

using testsupport::run;
using testsupport::waitUntil;

namespace {

using Px = enginefixtures::ComposedFrame::Pixel;

// A green box from (-1, 0, -1) to (1, 2, 1) as a .gltf with its one buffer embedded as a
// "data:" URI, the way many exporters write a single-file model.
QByteArray greenBoxGltf()
{
    // Six floats per vertex, interleaved, which makes the 24 bytes given as byteStride and puts
    // the normal at byte 12. The box has 6 faces of 4 corners, so 24 vertices and 36 indices;
    // corners are not shared between faces because each face needs its own normal.
    std::vector<float> vertices;   // position, normal
    std::vector<uint16_t> indices;
    for (int axis = 0; axis < 3; ++axis)
        for (int side : {-1, 1}) {
            // The number of vertices stored so far, and so the index of this face's first corner:
            // 0 for the first face, 4 for the second, 20 for the last.
            const auto base = static_cast<uint16_t>(vertices.size() / 6);
            // The two axes that span the face: for axis 1 these are 2 and 0.
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            for (const auto& [a, b] : std::array<std::pair<int, int>, 4>{{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}}) {
                std::array<float, 3> p{}, n{};
                p[axis] = float(side);
                p[u] = float(a);
                p[v] = float(b);
                // Moves y from -1..1 to 0..2, whichever of the three roles it has on this face.
                // The min and max of the position accessor below state the same range and must
                // follow any change here.
                p[1] = p[1] + 1.0f;   // standing on the floor
                n[axis] = float(side);
                vertices.insert(vertices.end(), {p[0], p[1], p[2], n[0], n[1], n[2]});
            }
            // Two triangles that share the diagonal from corner 0 to corner 2.
            for (uint16_t k : {0, 1, 2, 0, 2, 3})
                indices.push_back(static_cast<uint16_t>(base + k));
        }
    QByteArray bin(reinterpret_cast<const char*>(vertices.data()), qsizetype(vertices.size() * sizeof(float)));
    // Taken before the indices are appended, because it is also the offset at which they start: 24
    // vertices of 24 bytes make 576, and 72 bytes of indices bring the buffer to 648.
    const qsizetype vertexBytes = bin.size();
    bin.append(reinterpret_cast<const char*>(indices.data()), qsizetype(indices.size() * sizeof(uint16_t)));
    const std::string count = std::to_string(vertices.size() / 6);
    // Byte lengths and counts come from the vectors, but the stride, the normal's offset and the
    // bounds are written out and have to match the loop above. The emissive colour gives the box a
    // green of its own besides what the lights add.
    const std::string json =
        R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],)"
        R"("nodes":[{"name":"Box","mesh":0}],)"
        R"("meshes":[{"primitives":[{"attributes":{"POSITION":0,"NORMAL":1},"indices":2,"material":0}]}],)"
        R"("materials":[{"name":"Green","pbrMetallicRoughness":{"baseColorFactor":[0.1,0.9,0.2,1],"metallicFactor":0},)"
        R"("emissiveFactor":[0.1,0.8,0.2]}],)"
        R"("buffers":[{"byteLength":)" + std::to_string(bin.size()) + R"(,"uri":"data:application/octet-stream;base64,)"
        + bin.toBase64().toStdString() + R"("}],)"
        R"("bufferViews":[{"buffer":0,"byteLength":)" + std::to_string(vertexBytes) + R"(,"byteStride":24},)"
        R"({"buffer":0,"byteOffset":)" + std::to_string(vertexBytes) + R"(,"byteLength":)"
        + std::to_string(indices.size() * 2) + R"(}],)"
        R"("accessors":[{"bufferView":0,"componentType":5126,"count":)" + count
        + R"(,"type":"VEC3","min":[-1,0,-1],"max":[1,2,1]},)"
        R"({"bufferView":0,"byteOffset":12,"componentType":5126,"count":)" + count + R"(,"type":"VEC3"},)"
        R"({"bufferView":1,"componentType":5123,"count":)" + std::to_string(indices.size()) + R"(,"type":"SCALAR"}]})";
    return QByteArray::fromStdString(json);
}

// Green must lead red and blue by more than 40, so bright grey or white does not count: (60, 150,
// 70) passes, (200, 200, 200) does not.
bool green(Px p) { return p.g > 90 && p.g > p.r + 40 && p.g > p.b + 40; }

// Green pixels in the middle fifth of the picture, where the wide view frames the box.
int greenInMiddle(const enginefixtures::ComposedFrame& f)
{
    // Every second pixel of every second row is enough: a 1920x1080 picture gives 192 by 108
    // samples. A picture of size zero gives 0, so waiting callers simply try again.
    int n = 0;
    for (int y = f.h * 2 / 5; y < f.h * 3 / 5; y += 2)
        for (int x = f.w * 2 / 5; x < f.w * 3 / 5; x += 2)
            n += green(f.at(x, y));
    return n;
}

// HOME points to a temporary directory for the length of the test, which keeps the user's own one
// out of it. The directory is a member and so still exists while TearDown stops the engines.
class StudioModelOnTheEngine : public enginefixtures::StudioOnTheEngine {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(studioHome.isValid());
        savedHome = qgetenv("HOME");
        qputenv("HOME", studioHome.path().toUtf8());
        // Cleared after HOME has changed and before the engines start, so that nothing remembered
        // from the former home is used.
        LiveStudioService::clearCacheForTesting();
        run(LivePreviewSession::instance().stop());
        StudioOnTheEngine::SetUp();
    }
    void TearDown() override
    {
        run(LivePreviewSession::instance().stop());
        StudioOnTheEngine::TearDown();
        // HOME is put back only after the engines have stopped, and the cache is cleared last so
        // that the next test does not meet entries from the temporary home.
        qputenv("HOME", savedHome);
        LiveStudioService::clearCacheForTesting();
    }

    QTemporaryDir studioHome;
    QByteArray savedHome;
};

} // namespace

TEST_F(StudioModelOnTheEngine, AnImportedGltfModelInADeskWindowIsDrawnOnProgramAndPreview)
{
    // The user's file, outside the studio library, imported as the desk's import does.
    const QString file = home.path("green box.gltf");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_EQ(out.write(greenBoxGltf()), greenBoxGltf().size());
    // Flushes the file; the import below opens it by its path and must find the whole model.
    out.close();
    QString importError;
    const std::optional<QString> folder = run(LiveStudioService::importModel(
        file, QStringLiteral("Green Box"), [&importError](const QString& m) { importError = m; }));
    ASSERT_TRUE(folder) << importError.toStdString();

    // The window settings the studio picker gives a box.
    LiveSource studio(LiveSourceType::studio);
    studio.audioOn = false;
    studio.monitorOn = false;
    // The window refers to the model by the folder that the import returned, not by the user's
    // file.
    studio.vstudio = Json{{"dir", folder->toStdString()}, {"name", "Green Box"}, {"slots", Json::object()}, {"quality", 0}};
    SceneRect whole;
    whole.w = 1;
    whole.h = 1;
    LiveScene onAir(QStringLiteral("a"), QStringLiteral("Set"));
    onAir.customRects = std::vector<SceneRect>{whole};
    onAir.windows = {studio};
    // The second scene holds the same window under its own id, so Preview has the model to draw as
    // well while the first scene stays on air.
    LiveScene next = onAir;
    next.id = QStringLiteral("b");
    next.name = QStringLiteral("Set again");
    SceneBook book;
    book.landscape = LiveScenes({onAir, next}, 0);
    ASSERT_NO_FATAL_FAILURE(openStudio(QStringLiteral("Model"), book));

    enginefixtures::ComposedFrame program;
    EXPECT_TRUE(waitUntil([&] { return program.grab() && greenInMiddle(program) > 20; }, 30000))
        << "Program is not showing the model (" << greenInMiddle(program) << " green pixels of a "
        << program.w << "x" << program.h << " picture, centre " << program.centre().r << ","
        << program.centre().g << "," << program.centre().b << ")";

    // Studio mode with the second scene on Preview: the preview engine draws it too.
    LiveStudioDesk* desk = screen->desk();
    ASSERT_TRUE(desk);
    // The call toggles, so it is made only when studio mode is off; otherwise it would switch the
    // mode off.
    if (!screen->state().desk.studioMode)
        desk->toggleStudio();
    // Index 1 is the copied scene. The state is changed first and the screen told afterwards, so
    // that it works from the new index.
    screen->state().editIdx = 1;
    screen->onSceneChanged();
    enginefixtures::ComposedFrame preview;
    EXPECT_TRUE(waitUntil([&] { return preview.grabPreviewEngine() && greenInMiddle(preview) > 20; }, 30000))
        << "Preview is not showing the model (" << greenInMiddle(preview) << " green pixels)";
}
