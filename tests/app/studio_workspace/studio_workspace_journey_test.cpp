// One walk through the studio workspace on the real preview engine (a virtual X server,
// EGL on the software renderer): a studio imported from a GLB that Assimp writes here,
// opened, edited, a view saved with its thumbnail, an object picked, and Done.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <fstream>

#include "app/screens/live_studio_workspace/live_studio_workspace.h"
#include "app/screens/live_studio_workspace/studio_lights_panel.h"
#include "app/screens/live_studio_workspace/studio_pointer.h"
#include "app/screens/live_studio_workspace/studio_viewport.h"
#include "app/screens/live_studio_workspace/studio_views.h"
#include "app/services/live/live_preview_session.h"
#include "app/services/live/live_studio_service.h"
#include "app/utils/json_reader.h"
#include "app/utils/rgba_frame_to_jpeg.h"
#include "app/widgets/navigator.h"
#include "engine_qt/embedding.h"
#include "native/live/plugin/live_stream_plugin.h"
#include "support/event_wait.h"
#include "support/root_shot.h"
#include "support/run_task.h"

namespace {

using Json = nlohmann::ordered_json;
using Sel = StudioWorkspaceModel::Sel;
using LSS = LiveStudioService;

// A floor and a blue back wall, as OBJ exported by Assimp to GLB.
QString writeJourneyModel(const QString& dir)
{
    QDir().mkpath(dir);
    // Each stream is a temporary that closes at the end of its statement, so both files are
    // complete on disk before Assimp reads them.
    std::ofstream(QString(dir + "/set.mtl").toStdString()) << "newmtl FloorMat\nKd 0.5 0.5 0.5\nnewmtl WallMat\nKd 0.15 0.35 0.9\n";
    // OBJ counts vertices from 1 across the whole file, so the wall uses 5 to 8. The corner order
    // makes the floor face up and the wall face the room, toward positive z.
    std::ofstream(QString(dir + "/set.obj").toStdString())
        << "mtllib set.mtl\n"
           "o Ground\nv -4 0 -2\nv 4 0 -2\nv 4 0 3\nv -4 0 3\nusemtl FloorMat\nf 4 3 2 1\n"
           "o Wall\nv -4 0 -1\nv 4 0 -1\nv 4 3 -1\nv -4 3 -1\nusemtl WallMat\nf 5 6 7 8\n";
    // The importer owns the scene it returns, so it has to stay alive until the export is done.
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(QString(dir + "/set.obj").toStdString(), aiProcess_Triangulate);
    if (!scene)
        return {};
    Assimp::Exporter exporter;
    // A failed import or export gives an empty path, which the test checks before going on.
    if (exporter.Export(scene, "glb2", QString(dir + "/set.glb").toStdString()) != AI_SUCCESS)
        return {};
    return dir + "/set.glb";
}

// More than one colour over the picture: a blank or single-colour frame is no picture.
bool journeyHasPicture(const QImage& img)
{
    if (img.isNull())
        return false;
    const QRgb first = img.pixel(0, 0);
    // Every seventh pixel in both directions is compared with the top left one. A 480 by 270
    // picture gives 69 × 39 = 2691 samples, and more than 20 of them must differ, so a few stray
    // pixels do not count.
    int differing = 0;
    for (int y = 0; y < img.height(); y += 7)
        for (int x = 0; x < img.width(); x += 7)
            differing += img.pixel(x, y) != first;
    return differing > 20;
}

// A failed grab or conversion gives a null image. journeyHasPicture turns that into false, so a
// caller that polls simply tries again.
QImage journeyPreviewPicture()
{
    const auto frame = testsupport::run(LivePreviewSession::instance().grabPreview());
    const auto jpeg = frame ? rgbaFrameToJpeg(*frame, 480, 85) : std::nullopt;
    return jpeg ? QImage::fromData(*jpeg, "JPG") : QImage();
}

} // namespace

TEST(StudioWorkspaceJourney, AnImportedStudioIsEditedOnTheRealEngineAndDoneSavesIt)
{
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    // HOME changes before the service is used, so the import below writes into the scratch folder.
    qputenv("HOME", home.path().toUtf8());
    LSS::clearCacheForTesting();
    engine_qt::Embedding embedding;
    // The preview channels have to be registered before the workspace opens, because it talks to
    // the real engine through them.
    const auto plugins = tarnwicklive::LiveStreamPlugin::registerChannels(
        embedding.pluginRegistry()->registrarForPlugin("LiveStreamPlugin"));
    ASSERT_TRUE(plugins.preview);

    const QString glb = writeJourneyModel(home.filePath("models"));
    ASSERT_FALSE(glb.isEmpty());
    QStringList errors;
    // Import errors are collected so that a failure can print them.
    const auto folder = testsupport::run(LSS::importModel(glb, "Journey", [&](const QString& e) { errors << e; }));
    ASSERT_TRUE(folder) << errors.join('|').toStdString();

    Navigator nav;
    auto* root = new QWidget;
    nav.push(root);
    nav.resize(1600, 900);
    nav.show();
    std::optional<Json> result;
    bool closed = false;
    // As the lambda has no captures, what it uses lives in the coroutine's frame or in this test's
    // locals, to which it holds pointers. The task is kept in a variable until the end.
    auto task = [](QWidget* at, QString dir, std::optional<Json>* out, bool* done) -> QCoro::Task<void> {
        *out = co_await LiveStudioWorkspace::open(at, {}, 1280, 720, dir, Json::object());
        *done = true;
    }(root, *folder, &result, &closed);
    LiveStudioWorkspace* ws = nullptr;
    // Readiness comes in stages: the page with a texture, then the engine's "ready", then a frame
    // with a real picture. The long limits leave room for software rendering.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        ws = dynamic_cast<LiveStudioWorkspace*>(nav.currentPage());
        return ws && ws->viewport()->hasTexture();
    }, 60000));
    ASSERT_TRUE(testsupport::waitUntil([&] { return ws->model().engineState == "ready"; }, 60000));
    EXPECT_TRUE(testsupport::waitUntil([&] { return journeyHasPicture(journeyPreviewPicture()); }, 30000))
        << "the model's picture shows";

    ws->pointer().addPresenter(std::nullopt);
    ws->setTab(LiveStudioWorkspace::Tab::Lights);
    ws->lights().applyPreset("studio");
    ws->setTab(LiveStudioWorkspace::Tab::Camera);
    // The view is saved first and its thumbnail is written afterwards, so the file is waited for
    // before it is read.
    testsupport::run(ws->views().saveView());
    const QString thumb = LSS::viewThumbPath(*folder, "view_1");
    ASSERT_TRUE(testsupport::waitUntil([&] { return QFile::exists(thumb); }, 30000));
    EXPECT_TRUE(journeyHasPicture(QImage(thumb))) << "views/view_1.jpg is a picture of the studio";

    // A click on the wall, high and to the side, clear of the presenter.
    ws->setTab(LiveStudioWorkspace::Tab::Look);
    // The point lies on the wall's plane, z = -1, inside its 8 by 3 area. Projecting it through
    // the current camera gives the screen position to press, wherever the camera stands.
    const auto onWall = ws->model().proj().project({2.5, 2.5, -1});
    ASSERT_TRUE(onWall);
    // Pressed and released at the same spot, so it counts as a click and not a drag.
    ws->pointer().down(*onWall, 1, {});
    ws->pointer().up(*onWall);
    // The engine answers the pick later, so the selection is polled for. The id is the name given
    // to the wall in the OBJ text.
    EXPECT_TRUE(testsupport::waitUntil([&] { return ws->model().sel == Sel::Object; }, 30000));
    EXPECT_EQ(ws->model().selId, "Wall");
    // A short pause lets the selection be drawn before the screenshot.
    testsupport::spin(300);
    EXPECT_TRUE(testsupport::saveShot(&nav, "studio_workspace_journey"));

    testsupport::run(ws->done());
    // closed is set only after open() has returned its result, so result is filled once this wait
    // succeeds.
    ASSERT_TRUE(testsupport::waitUntil([&] { return closed; }, 30000));
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->contains("name"));
    EXPECT_FALSE(result->contains("restart"));
    // The document is read back from disk, which shows that Done stored the edits and did not only
    // return them.
    QFile stored(*folder + "/studio.json");
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    const auto doc = readJson(stored.readAll(), kJsonFileCap);
    ASSERT_TRUE(doc);
    int presenters = 0;
    for (const Json& s : (*doc)["slots"])
        presenters += s["type"] == "anchor";
    EXPECT_EQ(presenters, 2) << "the imported presenter and the added one";
    EXPECT_EQ((*doc)["lights"].size(), 3u);
    EXPECT_EQ((*doc)["shots"].back()["id"], "view_1");

    // The engine is shut down while the navigator and the plugins still exist, and before HOME
    // goes back to its old value.
    embedding.shutdown();
    qputenv("HOME", oldHome);
    LSS::clearCacheForTesting();
}
