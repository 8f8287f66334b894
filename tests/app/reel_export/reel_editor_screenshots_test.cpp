// Pictures of the reel editor on the real image reel plug-in, written to
// <build>/screenshots/reel_*.png: the wide and narrow layouts, the effects sheet, the
// first-select picker, a join's menu, an empty reel, and a Ctrl+wheel zoom pair whose
// engine pictures must differ.
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "../../native/render/render_test_support.h"
#include "app/models/image_reel_data.h"
#include "app/screens/image_reel_editor_screen.h"
#include "app/widgets/image_reel_timeline.h"
#include "engine_qt/embedding.h"
#include "engine_qt/texture_view.h"
#include "frame_forge/frame_forge.h"
#include "support/channel_client.h"
#include "support/isolated_home.h"
#include "support/test_paths.h"

using testsupport::spinUntil;

namespace {

// The folder is made on the way to each path, and mkpath succeeds when it already exists, so no
// test has to prepare it or run before another.
QString shotPath(const QString& name)
{
    const QString dir = QString::fromStdString((testsupport::buildDir() / "screenshots").string());
    QDir().mkpath(dir);
    return dir + "/reel_" + name + ".png";
}

void saveShot(QWidget* w, const QString& name)
{
    // The condition is never met, so this just runs the event loop until the timeout, giving
    // pending layout and paint events time to land before the grab.
    spinUntil([] { return false; }, 60);
    EXPECT_TRUE(w->grab().save(shotPath(name))) << name.toStdString();
}

// Grabs the next modal dialog or popup as `name`, then closes it; gives up with `owner`.
std::shared_ptr<bool> shootNextPopup(const QString& name, QObject* owner)
{
    // Shared between the timer's lambda and the caller, so either may outlive the other: the
    // caller can still read the flag after the timer is gone.
    auto done = std::make_shared<bool>(false);
    auto* poll = new QTimer(owner);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, name, done] {
        // A menu counts as a popup and a sheet as a modal widget. The popup is asked for first
        // because one can stand open over a modal dialog.
        QWidget* w = QApplication::activePopupWidget();
        if (!w)
            w = QApplication::activeModalWidget();
        if (!w || !w->isVisible())
            return;
        poll->stop(); // the grab below spins the event loop
        poll->deleteLater();
        saveShot(w, name);
        // Closing ends the nested loop that the popup's opener waits in, but the opener resumes
        // after this callback has returned. A caller blocked in click() therefore finds the flag
        // already raised.
        w->close();
        *done = true;
    });
    poll->start(20);
    return done;
}

class ReelEditorScreenshots : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Registered before open() builds an editor, which needs the plug-in to start its preview.
        ImageReelEnginePluginRegisterWithRegistrar(
            embedding.pluginRegistry()->registrarForPlugin("ImageReelEnginePlugin"));
        // Three generated pictures, in 16:9, 4:3 and 4:3, so the reel mixes shapes against its
        // 16:9 output. A failed ffmpeg run is fatal in SetUp, and gtest then skips the test body.
        const std::pair<const char*, const char*> sources[] = {
            {"bars", "smptebars=s=640x360"}, {"test", "testsrc2=s=640x480"}, {"fractal", "mandelbrot=s=480x360"}};
        for (const auto& [name, source] : sources) {
            const auto path = home.dir() / (std::string(name) + ".png");
            ASSERT_TRUE(rendertest::ffmpeg({"-f", "lavfi", "-i", source, "-frames:v", "1", path.string()}));
            pictures << QString::fromStdString(path.string());
        }
    }
    ImageReelEditorScreen& open(ImageReelEditorScreen::Options o, int width)
    {
        // The question about the duration per image is modal and would hold up the opening, so it
        // is switched off.
        o.askInitialDuration = false;
        o.outputWidth = 640;
        o.outputHeight = 360;
        editor = std::make_unique<ImageReelEditorScreen>(std::move(o));
        editor->resize(width, 820);
        editor->show();
        // Until the engine's picture has arrived, not just its first (black) frame.
        EXPECT_TRUE(spinUntil([&] { return editor->hasPreview() && view()->framesShown() > 0 && !black(); }, 20000));
        return *editor;
    }
    // Durations of 3, 4 and 5 s put the joins at 3 s and 7 s, and LayoutsSheetsAndMenus relies on
    // the first of them. Each picture has another preset, so the wide and narrow shots show a
    // varied reel.
    ImageReelData styled()
    {
        ImageReelData reel;
        // Keyframe times are fractions of the picture's duration, not seconds: 0.5 in this 3 s
        // picture falls at 1.5 s.
        reel.images.emplace_back(pictures[0], 3.0, ReelAnimationPreset::custom, ReelTransition::none,
                                 std::vector<ReelKeyframe>{{0, 0.5, 0.5, 1.0}, {0.5, 0.4, 0.5, 1.6}, {1, 0.6, 0.5, 1.2}});
        reel.images.emplace_back(pictures[1], 4.0, ReelAnimationPreset::zoomIn, ReelTransition::fade);
        reel.images.emplace_back(pictures[2], 5.0, ReelAnimationPreset::kenBurns, ReelTransition::none);
        return reel;
    }
    // Looked up afresh on each call. findChild gives null when there is no texture view, so open()
    // asks hasPreview() first.
    engine_qt::TextureView* view() { return editor->findChild<engine_qt::TextureView*>(); }
    bool black()
    {
        // Judges the frame by its centre pixel alone: a grey value below 8 of 255, or no frame at
        // all, counts as black. The first picture of a reel opened here must therefore be bright
        // in the middle, or open() runs into its timeout.
        const QImage& f = view()->lastFrame();
        return f.isNull() || qGray(f.pixel(f.width() / 2, f.height() / 2)) < 8;
    }

    // Members are destroyed from the last to the first: the editor goes before the embedding it
    // plays on, and the home folder with the pictures goes last.
    testsupport::IsolatedHome home;
    engine_qt::Embedding embedding;
    QStringList pictures;
    std::unique_ptr<ImageReelEditorScreen> editor;
};

TEST_F(ReelEditorScreenshots, LayoutsSheetsAndMenus)
{
    ImageReelEditorScreen::Options o;
    o.initialReel = styled();
    ImageReelEditorScreen& e = open(o, 1400);
    saveShot(&e, "editor_wide");
    e.resize(900, 820);
    saveShot(&e, "editor_narrow");

    // Armed before the click below, because click() does not return while the sheet is open. That
    // is also why the flag can be read straight after it.
    auto shot = shootNextPopup("effects_sheet", &e);
    e.selectImage(1);
    // The first picture lasts 3 s, so selecting the second moves the playhead to exactly 3.0.
    ASSERT_TRUE(spinUntil([&] { return e.positionSec() == 3.0 && e.selectedIndex() == 1; }, 5000));
    e.findChild<QPushButton*>("effectsPill")->click();
    EXPECT_TRUE(*shot);

    // The join between the first two pictures, at 3 s on the strip.
    auto* timeline = e.findChild<ImageReelTimeline*>();
    // Time 0 lies at the middle of the strip when it is not scrolled. With a width of 900, 40 px
    // per second and an offset of 120, the join comes to 450 + 120 - 120 = 450, the middle again.
    const QPointF join(timeline->width() / 2.0 + 3.0 * timeline->pxPerSec() - timeline->scrollOffset(), 90);
    shot = shootNextPopup("join_menu", &e);
    QMouseEvent press(QEvent::MouseButtonPress, join, timeline->mapToGlobal(join), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(timeline, &press);
    EXPECT_TRUE(*shot);
}

TEST_F(ReelEditorScreenshots, FirstSelectPickerAndEmptyReel)
{
    ImageReelEditorScreen::Options o;
    o.initialImagePaths = pictures;
    ImageReelEditorScreen& e = open(o, 1200);
    auto shot = shootNextPopup("effect_picker", &e);
    e.selectImage(2);
    // Unlike the sheet and the menu, the picker is waited for, since it need not have been up and
    // closed by the time selectImage returns.
    EXPECT_TRUE(spinUntil([&] { return *shot; }, 5000));
    // Each delete moves the rest down by one, so index 0 names the next picture until all three
    // are gone.
    for (int i = 0; i < 3; ++i)
        e.deleteImage(0);
    EXPECT_TRUE(spinUntil([&] { return !e.hasPreview(); }, 5000));
    saveShot(&e, "editor_empty");
}

TEST_F(ReelEditorScreenshots, CtrlWheelZoomChangesTheEnginePicture)
{
    ImageReelEditorScreen::Options o;
    o.initialImagePaths = pictures;
    ImageReelEditorScreen& e = open(o, 1200);
    saveShot(&e, "zoom_before");
    // A deep copy, so that frames arriving later cannot change the picture it is compared with.
    const QImage before = view()->lastFrame().copy();
    const int frames = view()->framesShown();
    // Six steps of 1.12 multiply to about 1.97, nearly double, around a point off the centre.
    for (int i = 0; i < 6; ++i)
        e.zoomAt({0.8, 0.3}, 1.12);
    // Both conditions are needed: a new frame may still show the old picture, so the count alone
    // proves nothing about the zoom.
    EXPECT_TRUE(spinUntil([&] { return view()->framesShown() > frames && view()->lastFrame() != before; }, 10000));
    saveShot(&e, "zoom_after");
    EXPECT_NE(view()->lastFrame(), before);
    // Steps made without a pause are merged into one undo step.
    EXPECT_EQ(e.undoDepth(), 1);
}

} // namespace
