// The studio workspace as a user sees it, on a real (virtual) X server: the engine's
// picture with the overlay, the bars and the add bar; starting, loading and error; the
// "Save changes?" dialog. Pictures in <build>/screenshots/studio_workspace_*.png.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include "app/screens/live_studio_workspace/studio_viewport.h"
#include "app/screens/live_studio_workspace/studio_lights_panel.h"
#include "app/screens/live_studio_workspace/studio_timeline.h"
#include "app/screens/live_studio_workspace/studio_views.h"
#include "app/widgets/desk/zq_segmented.h"
#include "support/root_shot.h"
#include "studio_workspace_fixture.h"

namespace {

using Sel = StudioWorkspaceModel::Sel;

// A texture standing in for the engine's render of the studio: a set with a floor.
class FedStudioPicture {
public:
    explicit FedStudioPicture(engine::TextureRegistrar* registrar) : registrar_(registrar)
    {
        QImage img(960, 540, QImage::Format_RGBA8888);
        QPainter p(&img);
        QLinearGradient wall(0, 0, 0, 300);
        wall.setColorAt(0, QColor(24, 42, 78));
        wall.setColorAt(1, QColor(44, 70, 120));
        p.fillRect(0, 0, 960, 300, wall);
        p.fillRect(0, 300, 960, 240, QColor(58, 52, 60));
        p.fillRect(300, 90, 360, 150, QColor(12, 20, 36));
        p.setBrush(QColor(150, 110, 70));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(330, 320, 300, 70), 12, 12);
        p.end();
        pixels_ = img;
        buffer_.buffer = pixels_.constBits();
        buffer_.width = 960;
        buffer_.height = 540;
        id = registrar_->registerTexture(&texture_);
        registrar_->markTextureFrameAvailable(id);
    }
    ~FedStudioPicture() { registrar_->unregisterTexture(id); }

    std::int64_t id = -1;

private:
    engine::TextureRegistrar* registrar_;
    QImage pixels_;
    engine::PixelBuffer buffer_;
    engine::TextureVariant texture_{engine::PixelBufferTexture([this](size_t, size_t) { return &buffer_; })};
};

class StudioWorkspaceShots : public StudioWorkspaceFixture {};

} // namespace

TEST_F(StudioWorkspaceShots, TheWorkspaceInItsStatesShotsOnXvfb)
{
    FedStudioPicture picture(embedding.textureRegistrar());
    previewFake.script("startPreview", {Answer::held()});
    nav.resize(1600, 900);
    const int scenes = previewFake.count("setScene");
    task_ = [](StudioWorkspaceShots* t) -> QCoro::Task<void> {
        Json settings = Json::object();
        settings["slots"] = Json::object();
        t->result = co_await LiveStudioWorkspace::open(t->root, {}, 1920, 1080, t->folder, settings);
        t->closed = true;
    }(this);
    ASSERT_TRUE(testsupport::waitUntil([&] { return ws() && previewFake.heldCount() == 1; }));
    EXPECT_TRUE(testsupport::saveShot(&nav, "studio_workspace_starting"));

    ASSERT_TRUE(previewFake.release("startPreview", int64_t(picture.id)));
    ASSERT_TRUE(testsupport::waitUntil([&] { return previewFake.count("setScene") > scenes; }));
    EXPECT_TRUE(testsupport::saveShot(&nav, "studio_workspace_loading"));

    ws()->model().engineState = "ready";
    ws()->setTab(LiveStudioWorkspace::Tab::People);
    ws()->select(Sel::Slot, "anchor_1");
    ws()->edit([this] { ws()->asset()["name"] = "News Set"; });
    EXPECT_TRUE(testsupport::saveShot(&nav, "studio_workspace_people"));

    ws()->setTab(LiveStudioWorkspace::Tab::Camera);
    ws()->views().goView("close");
    EXPECT_TRUE(testsupport::saveShot(&nav, "studio_workspace_camera_simple"));
    ws()->findChild<ZqSegmented*>()->tapped(true);
    EXPECT_TRUE(testsupport::saveShot(&nav, "studio_workspace_camera_advanced"));

    // The timeline with three tracks, keys of each ease, and a selected camera key.
    ws()->model().playhead = 2.0;
    ws()->timeline().addKey("cam");
    ws()->model().playhead = 1.0;
    ws()->timeline().addKey("glow");
    ws()->model().playhead = 3.0;
    ws()->timeline().addKey("light_1");
    ws()->edit([this] { ws()->asset()["motions"][0]["cam"][0]["ease"] = 1; });
    ws()->model().playhead = 2.0;
    ws()->timeline().addKey("cam");
    EXPECT_TRUE(testsupport::saveShot(&nav, "studio_workspace_timeline_key"));

    ws()->setTab(LiveStudioWorkspace::Tab::Lights);
    ws()->lights().applyPreset("studio");
    EXPECT_TRUE(testsupport::saveShot(&nav, "studio_workspace_lights_circle"));

    ws()->model().engineState = "error";
    ws()->setTab(LiveStudioWorkspace::Tab::Lights);
    EXPECT_TRUE(testsupport::saveShot(&nav, "studio_workspace_error"));

    ws()->model().engineState = "ready";
    ws()->close();
    ASSERT_TRUE(testsupport::waitUntil([] {
        for (QWidget* w : QApplication::allWidgets())
            if (w->isVisible() && w->inherits("ZqDialog"))
                return true;
        return false;
    }));
    testsupport::spin(150);
    EXPECT_TRUE(testsupport::saveRootShot("studio_workspace_save_changes"));
}
