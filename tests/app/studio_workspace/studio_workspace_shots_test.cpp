// The studio workspace as a user sees it, on a real (virtual) X server: the engine's
// picture with the overlay, the bars and the add bar; starting, loading and error; the
// "Save changes?" dialog. Pictures in <build>/screenshots/studio_workspace_*.png.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLinearGradient>
#include <QCursor>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include "app/screens/live_studio_workspace/studio_viewport.h"
#include "app/screens/live_studio_workspace/studio_look_panel.h"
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
        // Four bytes a pixel make rows of 960 * 4 = 3840 bytes without padding, which fits a
        // buffer described by width and height alone.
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
        // constBits() does not make the image copy itself, so the pointer stays valid as long as
        // pixels_ is kept and not painted on again.
        buffer_.buffer = pixels_.constBits();
        buffer_.width = 960;
        buffer_.height = 540;
        // The registrar is given the address of the member, so this object must stay where it is
        // until the destructor unregisters the texture.
        id = registrar_->registerTexture(&texture_);
        registrar_->markTextureFrameAvailable(id);
    }
    // The destructor's body runs before the members are destroyed, so the registrar lets go of the
    // texture while its pixels still exist.
    ~FedStudioPicture() { registrar_->unregisterTexture(id); }

    std::int64_t id = -1;

private:
    engine::TextureRegistrar* registrar_;
    QImage pixels_;
    engine::PixelBuffer buffer_;
    // The callback ignores the size it is asked for and hands out the same 960 by 540 buffer.
    engine::TextureVariant texture_{engine::PixelBufferTexture([this](size_t, size_t) { return &buffer_; })};
};

class StudioWorkspaceShots : public StudioWorkspaceFixture {
protected:
    // The right-hand panel scrolled to its end (long Advanced blocks).
    void scrollPanelToEnd()
    {
        // Lets the layout settle first, since the scroll bar's maximum is right only once the
        // panel has its final height.
        testsupport::spin(20);
        // The panel is recognised by a child named "studioMore", so other scroll areas, such as
        // the timeline's tracks, keep their position.
        for (auto* area : ws()->findChildren<QScrollArea*>())
            if (area->widget() && area->widget()->findChild<QWidget*>("studioMore"))
                area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        testsupport::spin(20);
    }
    // Returns the first visible top-level widget of the wanted type, or null when there is none,
    // so it serves both to wait for a menu and to see that it has gone.
    template <typename T>
    T* shownTopLevel()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* t = qobject_cast<T*>(w); t && t->isVisible())
                return t;
        return nullptr;
    }
};

} // namespace

// One long run through the states: the tab, selection, edits and Advanced mode carry over from
// shot to shot, so moving a step changes the pictures after it.
TEST_F(StudioWorkspaceShots, TheWorkspaceInItsStatesShotsOnXvfb)
{
    FedStudioPicture picture(embedding.textureRegistrar());
    // The start of the preview is left unanswered, which holds the workspace in its starting state
    // for as long as the first picture needs.
    previewFake.script("startPreview", {Answer::held()});
    nav.resize(1600, 900);
    const int scenes = previewFake.count("setScene");
    // The lambda captures nothing and gets the test as a parameter. Parameters are kept in the
    // coroutine's frame, whereas captures would be gone with the temporary lambda at its first
    // suspension.
    task_ = [](StudioWorkspaceShots* t) -> QCoro::Task<void> {
        Json settings = Json::object();
        settings["slots"] = Json::object();
        t->result = co_await LiveStudioWorkspace::open(t->root, {}, 1920, 1080, t->folder, settings);
        t->closed = true;
    }(this);
    ASSERT_TRUE(testsupport::waitUntil([&] { return ws() && previewFake.heldCount() == 1; }));
    EXPECT_TRUE(testsupport::saveShot(&nav, "studio_workspace_starting"));

    ASSERT_TRUE(previewFake.release("startPreview", int64_t(picture.id)));
    // Once the scene is sent and before the engine reports ready, the workspace shows its loading
    // state, which the next picture catches.
    ASSERT_TRUE(testsupport::waitUntil([&] { return previewFake.count("setScene") > scenes; }));
    EXPECT_TRUE(testsupport::saveShot(&nav, "studio_workspace_loading"));

    // The state is written into the model directly, as no engine here renders a studio and reports
    // it ready.
    ws()->model().engineState = "ready";
    ws()->model().asset["objectNames"] = Json::array({"Backdrop", "Desk", "Floor", "Logo wall", "Screen frame"});
    ws()->edit([this] {
        ws()->asset()["groups"] = Json::array({{{"name", "Desk trim"}, {"strength", 1.2}}, {{"name", "Logo"}},
                                               {{"name", "Ceiling ring"}, {"strength", 2.0}}});
        ws()->asset()["hidden"] = Json::array({"Screen frame"});
    });
    ws()->look().applyTheme("Blue news");
    ws()->select(Sel::Object, "Desk");
    ws()->model().objectHit = StudioVec3{0.2, 0.9, 0.3};
    // Brings the panels up to date with the edits and the model values set above before the
    // picture is taken.
    ws()->rebuildNow();
    EXPECT_TRUE(testsupport::saveShot(&nav, "studio_workspace_look_simple"));

    ws()->setTab(LiveStudioWorkspace::Tab::People);
    ws()->select(Sel::Slot, "anchor_1");
    ws()->edit([this] { ws()->asset()["name"] = "News Set"; });
    EXPECT_TRUE(testsupport::saveShot(&nav, "studio_workspace_people"));

    ws()->setTab(LiveStudioWorkspace::Tab::Lights);
    ws()->lights().applyPreset("studio");
    ws()->select(Sel::Light, "light_1");
    EXPECT_TRUE(testsupport::saveShot(&nav, "studio_workspace_lights_simple"));

    ws()->setTab(LiveStudioWorkspace::Tab::Camera);
    ws()->views().goView("close");
    EXPECT_TRUE(testsupport::saveShot(&nav, "studio_workspace_camera_simple"));
    // Switches to Advanced by calling the control's own signal. The mode stays on, so the Look and
    // People pictures below need no second switch.
    ws()->findChild<ZqSegmented*>()->tapped(true);
    EXPECT_TRUE(testsupport::saveShot(&nav, "studio_workspace_camera_advanced"));

    ws()->setTab(LiveStudioWorkspace::Tab::Look);
    ws()->select(Sel::Object, "Desk");
    EXPECT_TRUE(testsupport::saveShot(&nav, "studio_workspace_look_advanced"));
    scrollPanelToEnd();
    EXPECT_TRUE(testsupport::saveShot(&nav, "studio_workspace_look_objects"));

    ws()->setTab(LiveStudioWorkspace::Tab::People);
    ws()->select(Sel::Slot, "anchor_1");
    scrollPanelToEnd();
    EXPECT_TRUE(testsupport::saveShot(&nav, "studio_workspace_people_advanced"));
    ws()->select(Sel::Slot, "screen_1");
    EXPECT_TRUE(testsupport::saveShot(&nav, "studio_workspace_people_screen"));

    // The timeline with three tracks, keys of each ease, and a selected camera key.
    ws()->model().playhead = 2.0;
    // The playhead is set before a key is added, since that is the time the key is meant for: the
    // camera at 2 s, the glow at 1 s, the light at 3 s.
    ws()->timeline().addKey("cam");
    ws()->model().playhead = 1.0;
    ws()->timeline().addKey("glow");
    ws()->model().playhead = 3.0;
    ws()->timeline().addKey("light_1");
    ws()->edit([this] { ws()->asset()["motions"][0]["cam"][0]["ease"] = 1; });
    ws()->model().playhead = 2.0;
    // The camera comes last again, at the same 2 s, so that a camera key and not the light's is
    // the selected one in the picture.
    ws()->timeline().addKey("cam");
    EXPECT_TRUE(testsupport::saveShot(&nav, "studio_workspace_timeline_key"));

    // The key menu over the timeline, then the quick-motion dialog; both left unanswered.
    QCursor::setPos(nav.mapToGlobal(QPoint(700, 820)));
    // The task is kept and not waited for: it ends when the menu is answered, and the picture
    // needs the menu open.
    auto menuAsked = ws()->timeline().keyMenu("cam", 1);
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownTopLevel<QMenu>() != nullptr; }));
    testsupport::spin(100);
    // A menu is a window of its own and would be missing from a picture of the navigator, so the
    // whole screen is taken.
    EXPECT_TRUE(testsupport::saveRootShot("studio_workspace_key_menu"));
    shownTopLevel<QMenu>()->close();
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownTopLevel<QMenu>() == nullptr; }));

    auto quickAsked = ws()->timeline().quickMotion();
    QWidget* dialog = nullptr;
    // The dialog is found by its class name among the visible widgets, and the pointer is kept for
    // the Cancel click below.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        for (QWidget* w : QApplication::allWidgets())
            if (w->isVisible() && w->inherits("ZqDialog"))
                dialog = w;
        return dialog != nullptr;
    }));
    testsupport::spin(150);
    EXPECT_TRUE(testsupport::saveRootShot("studio_workspace_quick_motion"));
    for (auto* b : dialog->findChildren<QAbstractButton*>())
        if (b->text() == "Cancel")
            b->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !dialog->isVisible(); }));

    ws()->setTab(LiveStudioWorkspace::Tab::Lights);
    ws()->lights().applyPreset("studio");
    EXPECT_TRUE(testsupport::saveShot(&nav, "studio_workspace_lights_circle"));

    // More tracks than the strip holds, scrolled to the last one.
    ws()->edit([this] { ws()->asset()["lights"].push_back({{"id", "light_4"}, {"name", "Rim"}, {"pos", {0, 2, -2}}}); });
    testsupport::spin(20);
    if (auto* tracks = ws()->findChild<QScrollArea*>("trackScroll"))
        tracks->verticalScrollBar()->setValue(tracks->verticalScrollBar()->maximum());
    testsupport::spin(20);
    EXPECT_TRUE(testsupport::saveShot(&nav, "studio_workspace_timeline_scrolled"));

    // The error is set in the model by hand; changing to the tab afterwards comes before the
    // picture.
    ws()->model().engineState = "error";
    ws()->setTab(LiveStudioWorkspace::Tab::Lights);
    EXPECT_TRUE(testsupport::saveShot(&nav, "studio_workspace_error"));

    ws()->model().engineState = "ready";
    // The edits above are unsaved, so closing stops at its question. Nobody answers it, which is
    // why the test looks for the dialog instead of running the close to its end.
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
