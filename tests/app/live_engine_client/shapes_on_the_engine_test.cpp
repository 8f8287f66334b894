// Shapes on the real engines: a shape added from the desk's "Add shape" and the gallery,
// or pasted as scene code, is baked to a picture, and that picture is what the engine
// shows in the shape's box: on the program for the scene on air, on the preview for the
// scene being edited.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QByteArray>

#include <optional>

#include "app/screens/live_studio/canvas/live_scene_code.h"
#include "app/screens/live_studio/desk/live_studio_desk.h"
#include "app/services/live/live_preview_session.h"
#include "app/widgets/desk/zq_overlay.h"
#include "composed_frame.h"
#include "studio_on_the_engine.h"
#include "support/real_input.h"

using testsupport::run;
using testsupport::waitUntil;

namespace {

using Px = enginefixtures::ComposedFrame::Pixel;

class ShapesOnTheEngine : public enginefixtures::StudioOnTheEngine {
protected:
    void SetUp() override
    {
        run(LivePreviewSession::instance().stop());
        StudioOnTheEngine::SetUp();
    }
    void TearDown() override
    {
        run(LivePreviewSession::instance().stop());
        StudioOnTheEngine::TearDown();
    }
    void addPillAndSeeIt(bool studioMode);
};

bool shapesOrange(Px p)
{
    return p.r > 200 && p.g > 80 && p.g < 170 && p.b < 60;
}

} // namespace

// Adds the gallery's "Pill" with clicks on the desk and the gallery; the engine that
// shows the edited scene (the program, or the preview in studio mode) must draw it.
void ShapesOnTheEngine::addPillAndSeeIt(bool studioMode)
{
    SceneBook book;
    book.landscape = LiveScenes({LiveScene(QStringLiteral("a"), QStringLiteral("Studio")),
                                 LiveScene(QStringLiteral("b"), QStringLiteral("Street"))},
                                0);
    ASSERT_NO_FATAL_FAILURE(openStudio(QStringLiteral("Shapes"), book));
    screen->resize(1500, 900);
    screen->show();
    LiveStudioDesk* desk = screen->desk();
    ASSERT_TRUE(desk);
    LiveStudioState& s = screen->state();
    if (studioMode) {
        if (!s.desk.studioMode)
            desk->toggleStudio();
        ASSERT_TRUE(waitUntil([&] { return !screen->switchHeld(); }, 10000));
        s.editIdx = 1;
    }
    s.editBoxes = true;
    screen->onSceneChanged();

    QAbstractButton* add = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            add = screen->findChild<QAbstractButton*>(QStringLiteral("deskAddShape"));
            return add && add->isVisible();
        },
        5000))
        << "no Add shape on the desk";
    testsupport::clickOn(add);
    ZqOverlay* overlay = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (overlay = ZqOverlay::topOf(screen->window())) != nullptr; }, 5000));
    QWidget* pill = overlay->card()->findChild<QWidget*>(QStringLiteral("galleryTile_Pill"));
    ASSERT_TRUE(pill);
    testsupport::clickOn(pill);
    const LiveScene& edited = s.scenes().scenes[studioMode ? 1 : 0];
    ASSERT_TRUE(waitUntil([&] { return !edited.texts.empty() && edited.texts.back().fillImage; }, 10000))
        << "the shape was not added with its picture";

    // The orange pill, centred: 0.22 × 0.08 of the picture.
    enginefixtures::ComposedFrame frame;
    const auto grab = [&] { return studioMode ? frame.grabPreviewEngine() : frame.grab(); };
    const auto at = [&](double fx, double fy) { return frame.at(int(fx * (frame.w - 1)), int(fy * (frame.h - 1))); };
    const bool shown = waitUntil([&] { return grab() && shapesOrange(frame.centre()); }, 15000);
    ASSERT_TRUE(shown) << "centre " << frame.centre().r << "," << frame.centre().g << "," << frame.centre().b;
    EXPECT_TRUE(shapesOrange(at(0.42, 0.5))) << "the pill fills its box across";
    const Px outside = at(0.5, 0.3);
    EXPECT_LT(outside.r + outside.g + outside.b, 90) << "nothing drawn outside the shape's box";
}

TEST_F(ShapesOnTheEngine, AShapeAddedToTheSceneOnAirIsDrawnOnTheProgram)
{
    addPillAndSeeIt(false);
}

TEST_F(ShapesOnTheEngine, AShapeAddedToTheEditedSceneIsDrawnOnThePreview)
{
    addPillAndSeeIt(true);
}

// Pasted scene markup with a shape, applied to the scene on air: its baked picture is on
// the program, where the markup placed it.
TEST_F(ShapesOnTheEngine, AShapeFromPastedSceneCodeIsDrawnOnTheProgram)
{
    SceneBook book;
    book.landscape = LiveScenes({LiveScene(QStringLiteral("a"), QStringLiteral("Studio"))}, 0);
    ASSERT_NO_FATAL_FAILURE(openStudio(QStringLiteral("Code"), book));
    const QString markup = QStringLiteral(
        "<tk-scene version=\"1\"><tk-shape kind=\"rect\" style=\"left: 760px; top: 440px; width: 400px; height: "
        "200px; background: #f57c00\"/></tk-scene>");
    const std::optional<QString> said = run(LiveSceneCode::of(*screen)->applySceneCode(markup, false));
    ASSERT_TRUE(said);
    EXPECT_EQ(*said, QStringLiteral("1 item added."));
    enginefixtures::ComposedFrame frame;
    const bool shown = waitUntil([&] { return frame.grab() && shapesOrange(frame.centre()); }, 15000);
    ASSERT_TRUE(shown) << "centre " << frame.centre().r << "," << frame.centre().g << "," << frame.centre().b;
    const Px outside = frame.at(frame.w / 2, frame.h / 5);
    EXPECT_LT(outside.r + outside.g + outside.b, 90) << "nothing drawn outside the shape's box";
}
