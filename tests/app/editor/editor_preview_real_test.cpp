// The editor's engine preview on the real export plug-in (registered in-process as the
// runner does): the still and playback of a step whose clock advances and ends by itself,
// the launch bar stopped and playing, the quality sheet, and the full-screen step
// preview showing the engine's picture of a step with logo, ticker, stamp and sticker,
// whose work folder goes when it closes. Pictures in <build>/screenshots/editor_preview_*.png.
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QTest>

#include "app/screens/editor_screen/editor_preview_control.h"
#include "app/screens/step_preview_screen.h"
#include "app/models/global_logo_state.h"
#include "app/widgets/reported_task.h"
#include "app/widgets/bottom_sheet.h"
#include "editor_test_support.h"
#include "engine_qt/embedding.h"
#include "engine_qt/texture_view.h"
#include "frame_forge/frame_forge.h"

using namespace editortest;

namespace {

// Pixels of `area` that are clearly red (the logo and sticker picture).
int editorPreviewRedIn(const QImage& frame, const QRect& area)
{
    int n = 0;
    for (int y = std::max(0, area.top()); y <= area.bottom() && y < frame.height(); ++y)
        for (int x = std::max(0, area.left()); x <= area.right() && x < frame.width(); ++x) {
            const QColor c = frame.pixelColor(x, y);
            n += c.red() > 180 && c.green() < 90 && c.blue() < 90;
        }
    return n;
}

class EditorPreviewReal : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        FrameForgePluginRegisterWithRegistrar(embedding.pluginRegistry()->registrarForPlugin("FrameForgePlugin"));
        GlobalLogoState& logo = GlobalLogoState::instance();
        logo.resetInMemory();
        logo.logoPath = media().sticker;
        logo.logoIsImage = true;
    }
    void TearDown() override
    {
        EditorFixture::TearDown();
        GlobalLogoState::instance().resetInMemory();
        embedding.shutdown();
    }

    // The demo's first step (a 3 s clip, graphics, headline, music, ticker, stamp) with
    // the sticker of the third step placed top left.
    EditorScreen* openStep()
    {
        ProjectModel project = demo();
        StickerItem sticker = project.steps[2].stickers[0];
        sticker.posX = 0.12;
        sticker.posY = 0.2;
        sticker.scale = 0.12;
        project.steps[0].stickers.push_back(sticker);
        EditorScreen* editor = open(project);
        EXPECT_TRUE(waitUntil([&] { return editor->mounted(); }, 10000));
        return editor;
    }
    QWidget* launchBar(EditorScreen* editor) { return editor->findChild<QWidget*>(QStringLiteral("previewLaunchBar")); }

    engine_qt::Embedding embedding;
};

} // namespace

TEST_F(EditorPreviewReal, PlaybackFollowsTheEngineClockAndEndsByItself)
{
    EditorScreen* editor = openStep();
    EditorPreviewControl& control = editor->previewControl();
    EditorScreenState& s = editor->state();
    ASSERT_TRUE(launchBar(editor));
    EXPECT_TRUE(saveShot(launchBar(editor), QStringLiteral("preview_launch_bar_stopped")));

    run(control.toggleCanvasPlay());
    ASSERT_TRUE(s.isPlaying);
    ASSERT_TRUE(s.previewTextureId);
    EXPECT_DOUBLE_EQ(s.playEndSec, editor->getStepDuration());
    ASSERT_TRUE(waitUntil([&] { return s.playPosSec > 0.8; }, 10000)) << "the engine clock advances";
    EXPECT_TRUE(s.isPlaying);
    EXPECT_TRUE(saveShot(launchBar(editor), QStringLiteral("preview_launch_bar_playing")));
    ASSERT_TRUE(waitUntil([&] { return !s.isPlaying; }, 15000)) << "playback ends with the step";
    EXPECT_DOUBLE_EQ(s.playPosSec, s.playEndSec);

    // The still that follows shows in a view of the engine's picture; a seek moves it.
    ASSERT_TRUE(waitUntil([&] { return control.ownWorkDirs().size() == 1 && !s.previewBusy; }, 10000));
    QWidget box;
    box.resize(640, 360);
    engine_qt::TextureView* view = control.createPreviewView(&box);
    view->resize(box.size());
    box.show();
    run(control.seekCanvasToClip(1.0));
    EXPECT_DOUBLE_EQ(s.playPosSec, 1.0);
    EXPECT_EQ(view->textureId(), *s.previewTextureId);
    ASSERT_TRUE(waitUntil([&] { return view->lastFrame().size() == QSize(960, 540); }, 10000)) << "the still's picture";
    EXPECT_TRUE(saveShot(&box, QStringLiteral("preview_still")));
    editor->closePage();
    spin(50);
    EXPECT_TRUE(control.ownWorkDirs().isEmpty());
}

TEST_F(EditorPreviewReal, FullScreenPreviewShowsTheEnginesPictureOfTheStep)
{
    EditorScreen* editor = openStep();
    runReported(editor->previewControl().openFullScreenPreview(), nullptr, "[test]");
    BottomSheet* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = window.findChild<BottomSheet*>(QStringLiteral("previewQualitySheet"))); }, 5000));
    spin(300); // the sheet rises
    EXPECT_TRUE(saveShot(&window, QStringLiteral("preview_quality_sheet")));
    auto* medium = sheet->findChild<QPushButton*>(QStringLiteral("qualityRow75"));
    ASSERT_TRUE(medium);
    EXPECT_EQ(medium->findChild<QLabel*>(QStringLiteral("qualityTick"))->text(), QStringLiteral("✓"));
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("qualityRow100")), Qt::LeftButton);

    StepPreviewScreen* screen = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (screen = qobject_cast<StepPreviewScreen*>(nav->currentPage())); }, 10000));
    EXPECT_EQ(editor->state().previewQuality, 100);
    ASSERT_TRUE(waitUntil([&] { return screen->phase() == StepPreviewScreen::Phase::started; }, 30000));
    const QString folder = screen->data()->workDir;
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // Logo (0.9, 0.1) and sticker (0.12, 0.2) are red pictures; wait for a picture with both.
    engine_qt::TextureView* view = screen->textureView();
    const auto pictured = [&] {
        const QImage f = view->lastFrame();
        return f.size() == QSize(1280, 720) && editorPreviewRedIn(f, {1100, 30, 140, 140}) > 500
               && editorPreviewRedIn(f, {90, 90, 130, 130}) > 500;
    };
    EXPECT_TRUE(waitUntil(pictured, 20000)) << "logo and sticker in the engine's picture";
    spin(800);
    EXPECT_TRUE(saveShot(&window, QStringLiteral("preview_full_screen")));
    EXPECT_FALSE(screen->data()->params["timestampSegments"].empty());
    EXPECT_FALSE(screen->data()->params["scrollPngPath"].is_null());

    QTest::mouseClick(screen->findChild<QPushButton*>(QStringLiteral("stepPreviewClose")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return nav->currentPage() == editor; }, 5000));
    EXPECT_FALSE(QFileInfo::exists(folder)) << "closing the full-screen preview deletes its folder";
}
