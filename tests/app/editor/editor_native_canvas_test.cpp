// The editor on the real native canvas plug-in: a step drawn as layers (graphics,
// placeholders, thumbnails, texts, logo, sticker), an input selected with the tap
// targets of the others, a text being typed; wide and narrow. Pictures in
// <build>/screenshots/editor_native_*.png (also taken on a virtual X server).
#include <QPainter>
#include <QPlainTextEdit>
#include <QTest>

#include "app/models/global_logo_state.h"
#include "app/services/native_canvas_bridge.h"
#include "app/widgets/native_canvas_edit_overlay.h"
#include "app/widgets/native_canvas_preview.h"
#include "editor_test_support.h"
#include "engine_qt/embedding.h"
#include "engine_qt/texture_view.h"
#include "frame_forge/frame_forge.h"

using namespace editortest;

namespace {

// Pixels of the canvas picture in `area` that are nearly white.
int whiteIn(const QImage& frame, const QRect& area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom() && y < frame.height(); ++y)
        for (int x = area.left(); x <= area.right() && x < frame.width(); ++x) {
            const QColor c = frame.pixelColor(x, y);
            n += c.red() > 230 && c.green() > 230 && c.blue() > 230;
        }
    return n;
}

class EditorNativeCanvas : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        // The export plug-in gives the clips' thumbnails; the canvas plug-in draws.
        FrameForgePluginRegisterWithRegistrar(embedding.pluginRegistry()->registrarForPlugin("FrameForgePlugin"));
        EditorCanvasPluginRegisterWithRegistrar(embedding.pluginRegistry()->registrarForPlugin("EditorCanvasPlugin"));
        EditorSeams::current().nativeCanvas = true;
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

    // The demo's first step with a sticker of its own, opened at `width`, once the
    // native canvas runs.
    EditorScreen* openOnCanvas(int width)
    {
        window.resize(width, 800);
        nav->resize(window.size());
        ProjectModel project = demo();
        StickerItem sticker = project.steps[2].stickers[0];
        sticker.posX = 0.04; // on the blue band, left of the headline
        sticker.posY = 0.87;
        sticker.scale = 0.05;
        project.steps[0].stickers.push_back(sticker);
        // A graphics band that is really there (semi-opaque blue under the headline).
        const QString band = homeDir.path("editor_native_band.png");
        QImage gfx(1280, 720, QImage::Format_ARGB32);
        gfx.fill(Qt::transparent);
        QPainter(&gfx).fillRect(0, 560, 1280, 120, QColor(0x15, 0x65, 0xC0, 230));
        gfx.save(band);
        project.steps[0].templateSource["json"]["path"] = band.toStdString();
        project.steps[0].template_.json.path = band;
        EditorScreen* editor = open(project);
        EXPECT_TRUE(waitUntil([&] { return editor->state().bridge != nullptr; }, 60000)) << "native canvas did not start";
        return editor;
    }
    QImage canvasFrame(EditorScreen* editor)
    {
        engine_qt::TextureView* view = editor->nativeCanvasView() ? editor->nativeCanvasView()->textureView() : nullptr;
        return view ? view->lastFrame() : QImage();
    }

    engine_qt::Embedding embedding;
};

} // namespace

TEST_F(EditorNativeCanvas, AStepOnTheCanvasWideAndNarrowWithSelectionAndTyping)
{
    for (const int width : {1280, 999}) {
        const QString arrangement = width >= 1000 ? QStringLiteral("wide") : QStringLiteral("narrow");
        EditorScreen* editor = openOnCanvas(width);
        ASSERT_TRUE(editor->nativeCanvasView());
        // The pictures load one by one: waited for until the clip's thumbnail is in.
        waitUntil(
            [&] {
                const QImage f = canvasFrame(editor);
                return f.size() == QSize(1280, 720) && f.pixelColor(20, 670).blue() > 150
                       && (f.pixelColor(640, 280).rgb() & 0xFFFFFF) != 0x3A3A3Au && f.pixelColor(51, 626).red() > 200;
            },
            20000);
        // The editor sends the thumbnail once more 700 ms after the send now shown: let
        // that one land before the checks, as a user would see it.
        spin(800);
        const QImage frame = canvasFrame(editor);
        ASSERT_EQ(frame.size(), QSize(1280, 720));
        // The headline is drawn in its box on the graphics band; the clip's thumbnail
        // replaced the grey placeholder.
        EXPECT_GT(whiteIn(frame, {60, 580, 1160, 80}), 500);
        EXPECT_GT(frame.pixelColor(20, 670).blue(), 150); // the graphics band
        const QColor clip = frame.pixelColor(640, 280);
        EXPECT_NE(clip.rgb() & 0xFFFFFF, 0x3A3A3Au);
        // The logo (a red picture) at (0.85, 0.15) and the step's sticker (red) over the band.
        EXPECT_GT(frame.pixelColor(1088, 108).red(), 200);
        const QColor sticker = frame.pixelColor(51, 626);
        EXPECT_GT(sticker.red(), 200);
        EXPECT_LT(sticker.blue(), 60);
        EXPECT_TRUE(saveShot(&window, QStringLiteral("native_%1_step").arg(arrangement)));

        NativeCanvasEditOverlay* overlay = editor->editOverlay();
        ASSERT_TRUE(overlay);
        EXPECT_EQ(overlay->markerCount(), 3);
        // A tap on the headline's box away from its marker selects it.
        const double s = overlay->scale();
        QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(int(100 * s), int(600 * s)));
        EXPECT_EQ(editor->state().selectedInputIndex, 1);
        EXPECT_EQ(editor->editOverlay()->markerCount(), 2);
        spin(400);
        EXPECT_TRUE(saveShot(&window, QStringLiteral("native_%1_selected").arg(arrangement)));

        auto* field = editor->findChild<QPlainTextEdit*>(QStringLiteral("textEditField"));
        ASSERT_TRUE(field);
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("Polls close at eight"));
        // The typed text reaches the canvas after the live box's refresh: waited for.
        EXPECT_TRUE(waitUntil([&] { return whiteIn(canvasFrame(editor), {60, 580, 1160, 80}) > 500; }, 15000));
        EXPECT_TRUE(saveShot(&window, QStringLiteral("native_%1_typing").arg(arrangement)));
        nav->pop();
        spin(100);
    }
}

namespace {

// The export thumbnail lies over the canvas's edit markers: a click where a marker is
// uncovers the canvas and selects nothing.
TEST_F(EditorNativeCanvas, TheThumbnailCoverLiesOverTheEditMarkers)
{
    EditorScreen* editor = openOnCanvas(1280);
    editor->project().exportThumbnail = testsupport::demoItem(media().graphics, 500, true);
    editor->state().showExportThumbnail = true;
    editor->rebuild();
    spin(30);
    auto* cover = editor->findChild<QWidget*>(QStringLiteral("exportThumbnailCover"));
    ASSERT_TRUE(cover && cover->isVisible());
    QWidget* box = editor->canvasBox();
    // The main clip box (0, 0, 1280, 560) has its marker at its centre.
    const double s = double(box->width()) / 1280.0;
    const QPoint marker(int(640 * s), int(280 * s));
    QWidget* top = box->childAt(marker);
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(top == cover || cover->isAncestorOf(top)) << top->metaObject()->className();
    QTest::mouseClick(top, Qt::LeftButton, Qt::NoModifier, top->mapFrom(box, marker));
    spin(20);
    EXPECT_FALSE(editor->state().showExportThumbnail);
    EXPECT_FALSE(editor->state().selectedInputIndex.has_value());
}

} // namespace
