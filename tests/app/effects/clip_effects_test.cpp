// The clip editor's effect and watermark controls on the real preview plug-in: the
// effect lane, box overlay, tool bar and popups; the watermark lane, tool bar, overlay,
// the designer's hand-back and the map the editor returns.
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include "app/screens/studio_editor/studio_clip_effects.h"
#include "app/screens/studio_editor/studio_editor_controller.h"
#include "app/screens/studio_editor/studio_editor_screen.h"
#include "app/screens/studio_editor/studio_effect_lane.h"
#include "app/screens/studio_editor/studio_effect_overlay.h"
#include "app/screens/studio_editor/studio_tool_bar.h"
#include "app/screens/studio_editor/studio_watermark_editor.h"
#include "app/screens/studio_editor/studio_watermark_lane.h"
#include "app/screens/studio_editor/studio_watermark_overlay.h"
#include "app/screens/watermark_builder_screen.h"
#include "app/models/clip_hand_back.h"
#include "app/models/project_model.h"
#include "app/screens/studio_editor/tracking_effect_editor.h"
#include "app/services/export_cmd_builder.h"
#include "app/services/export_render_settings.h"
#include "app/services/frame_forge_service.h"
#include "support/run_task.h"
#include "app/widgets/notice.h"
#include "engine_qt/embedding.h"
#include "frame_forge/frame_forge.h"
#include "support/event_wait.h"
#include "support/ffmpeg_tool.h"
#include "support/isolated_home.h"

namespace {

// Registers the preview plug-in with a registry of its own as soon as it is constructed. Declare
// it before the editor screen, so that the plug-in is registered when the screen starts its
// preview and is destroyed after the screen.
struct EffectsPlugin {
    engine_qt::Embedding embedding;
    EffectsPlugin()
    {
        FrameForgePluginRegisterWithRegistrar(embedding.pluginRegistry()->registrarForPlugin("FrameForgePlugin"));
    }
};

// The designer answers what the test sets (and counts its openings).
struct BuilderAnswers {
    // While this is empty the designer answers as if it had been cancelled. The opener reads it at
    // the moment of opening, so a test sets it before it triggers the tool.
    std::optional<Json> answer;
    int opened = 0;
    BuilderAnswers()
    {
        // The opener is shared by the whole class and captures this object, which therefore has to
        // stay alive and in place for as long as the opener is set. The parent, the sizes and the
        // current design are ignored.
        WatermarkBuilderScreen::setOpener(
            [this](QWidget*, int, int, std::optional<Json>) -> QCoro::Task<std::optional<Json>> {
                ++opened;
                co_return answer;
            });
    }
    // Takes the opener out again, so that a later opening cannot call into a destroyed object.
    ~BuilderAnswers() { WatermarkBuilderScreen::setOpener({}); }
};

// Keeps the order of the tool bar, so comparing the result with a literal list checks the order of
// the tools as well as their presence.
std::vector<QString> toolLabels(const StudioEditorModel& m)
{
    std::vector<QString> out;
    for (const auto& t : StudioToolBar::toolsFor(m))
        out.push_back(t.label);
    return out;
}

// Opens the real editor in clip mode on a generated six-second clip. Tests change the model
// directly or go through widgets, then read the result back from the same model.
class ClipEffects : public ::testing::Test {
protected:
    void SetUp() override
    {
        clip = home.path("clip.mp4");
        // The length given here has to match fgDurationSec below: the first test expects the
        // whole-clip effect section to end at 6.
        ASSERT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=320x180:r=25:d=6", "-c:v", "libx264", "-pix_fmt",
                                         "yuv420p", clip}));
        StudioEditorScreen::Request r;
        r.clipMode = true;
        r.canvasWidth = 1080;
        r.canvasHeight = 1920;
        r.data.fgPath = clip;
        r.data.fgDurationSec = 6;
        r.data.fgTransform = StudioTransform{0.5, 0.5, 1.0, 0};
        screen = std::make_unique<StudioEditorScreen>(r);
        screen->resize(1000, 900);
        screen->show();
        // The preview gets ready asynchronously, so events are pumped for up to 60 s. A fatal
        // failure here makes gtest skip the test body, so no test runs on a half-started preview.
        ASSERT_TRUE(testsupport::waitUntil([&] { return model().previewReady; }, 60000));
    }
    // Drops the screen while the plug-in, the clip file and the temporary home still exist.
    void TearDown() override { screen.reset(); }
    StudioEditorModel& model() { return screen->controller().model(); }
    StudioClipEffects& clipUi() { return *screen->clipEffects(); }
    QString notice() const
    {
        Notice* n = Notice::current(screen.get());
        return n ? n->text() : QString();
    }
    // Writes a nearly opaque white picture and returns its path. The same name gives the same
    // path, so a second call replaces the picture in place; the undo test depends on that.
    QString pngOfWidth(int w, int h, const char* name)
    {
        const QString path = home.path(name);
        QImage img(w, h, QImage::Format_ARGB32);
        img.fill(QColor(255, 255, 255, 220));
        img.save(path);
        return path;
    }

    // Members are destroyed from the last to the first, so the home outlives the plug-in and the
    // screen that use its files.
    testsupport::IsolatedHome home;
    EffectsPlugin plugin;
    QString clip;
    std::unique_ptr<StudioEditorScreen> screen;
};

} // namespace

TEST_F(ClipEffects, EffectLaneToolBarPopupsAndBoxOverlay)
{
    StudioEffectLane* lane = clipUi().effectLane();
    ASSERT_TRUE(lane->isVisible());
    EXPECT_FALSE(lane->sectionsShown());
    QTest::mouseClick(lane, Qt::LeftButton, {}, QPoint(30, 17)); // the label
    EXPECT_TRUE(model().effectMode);
    // Entering effect mode without a stored effect gives one section over the whole clip, here 0
    // to 6 s.
    ASSERT_EQ(model().effWins.size(), 1u);
    EXPECT_DOUBLE_EQ(model().effWins[0].end, 6);
    EXPECT_EQ(toolLabels(model()), (std::vector<QString>{"Blur", "Strength", "Shape", "Split", "Delete part"}));

    // Split at 3 s, record keys at 1 s and 2 s by dragging the box.
    model().scrubSec = 3;
    // The split is made at scrubSec, so the section 0-6 becomes 0-3 and 3-6.
    screen->triggerTool(QStringLiteral("eff_split"));
    ASSERT_EQ(model().effWins.size(), 2u);
    StudioEffectOverlay* overlay = clipUi().effectOverlay();
    // Both times lie inside the section 0-3, because no key is recorded outside a section. They
    // are also far more than 50 ms apart, so the second drag adds a key instead of replacing the
    // first.
    for (const double t : {1.0, 2.0}) {
        screen->controller().scrubTo(t);
        screen->controller().endScrub();
        ASSERT_TRUE(testsupport::waitUntil([&] { return overlay->isVisible(); }));
        // Read anew on each pass, since the previous drag has moved the box. The drags differ, 20
        // px across at 1 s and 40 px at 2 s.
        const QPoint from = overlay->boxRect().center().toPoint();
        QTest::mousePress(overlay, Qt::LeftButton, {}, from);
        QTest::mouseMove(overlay, from + QPoint(int(20 * t), 10));
        QTest::mouseRelease(overlay, Qt::LeftButton, {}, from + QPoint(int(20 * t), 10));
    }
    ASSERT_EQ(model().keys.size(), 2u);
    // A single key would be stored as "fixed"; the second one makes the record "dynamic".
    EXPECT_EQ(model().data.effect->mode, "dynamic");
    EXPECT_TRUE(model().data.effectEdited);
    EXPECT_TRUE(testsupport::saveShot(screen.get(), QStringLiteral("effect_lane_sections_keys")));

    // Each popup opens from its tool; choosing Border swaps the strength for its tools.
    for (const char* id : {"eff_type", "eff_shape", "eff_strength"}) {
        // A tool's trigger is a toggle, so each popup has to be closed with the same id before the
        // next pass. Otherwise the check for a closed popup would not start from a known state.
        screen->triggerTool(QString::fromLatin1(id));
        ASSERT_TRUE(screen->popup()) << id;
        EXPECT_EQ(screen->popup()->objectName(), QStringLiteral("popup_") + id);
        EXPECT_TRUE(testsupport::saveShot(screen.get(), QStringLiteral("effect_popup_") + id));
        screen->triggerTool(QString::fromLatin1(id)); // toggles it closed
        EXPECT_FALSE(screen->popup());
    }
    screen->triggerTool(QStringLiteral("eff_type"));
    // The button is found by the stored value, "circle", while the tool bar shows the label
    // "Border".
    auto* border = screen->popup()->findChild<QPushButton*>(QStringLiteral("choice_circle"));
    ASSERT_TRUE(border);
    border->click();
    EXPECT_EQ(model().trackingType, "circle");
    EXPECT_FALSE(screen->popup());
    EXPECT_EQ(toolLabels(model()), (std::vector<QString>{"Border", "Width", "Color", "Rotate", "Shape", "Split",
                                                         "Delete part", "Clear path", "Remove"}));
    for (const char* id : {"eff_border", "eff_color", "eff_rotate"}) {
        screen->triggerTool(QString::fromLatin1(id));
        ASSERT_TRUE(screen->popup()) << id;
        EXPECT_TRUE(testsupport::saveShot(screen.get(), QStringLiteral("effect_popup_") + id));
        screen->triggerTool(QString::fromLatin1(id));
    }
    EXPECT_TRUE(testsupport::saveShot(screen.get(), QStringLiteral("effect_box_overlay")));

    // The lane's label turns effect mode off again; Remove clears the record.
    screen->triggerTool(QStringLiteral("eff_remove"));
    EXPECT_FALSE(model().data.effect);
    EXPECT_FALSE(model().effectMode);
    EXPECT_FALSE(overlay->isVisible());
}

// A choice popup is one bar, as a slider's is: its pills stand level with its title and
// close button, and the bar is no taller than a slider's.
TEST_F(ClipEffects, ChoicePopupsAreOneBarWithTheirTitle)
{
    QTest::mouseClick(clipUi().effectLane(), Qt::LeftButton, {}, QPoint(30, 17)); // effect mode on
    ASSERT_TRUE(model().effectMode);
    screen->triggerTool(QStringLiteral("eff_strength"));
    ASSERT_TRUE(screen->popup());
    // Lets pending layout work finish, so that the height measured next is the final one.
    QApplication::processEvents();
    const int sliderBar = screen->popup()->height();
    screen->triggerTool(QStringLiteral("eff_strength"));
    for (const char* id : {"eff_type", "eff_shape"}) {
        SCOPED_TRACE(id);
        screen->triggerTool(QString::fromLatin1(id));
        QWidget* bar = screen->popup();
        ASSERT_TRUE(bar);
        QApplication::processEvents();
        const auto* title = bar->findChild<QLabel*>();
        ASSERT_TRUE(title);
        // Title and pills may sit in different parents, so both centres are mapped to the bar
        // before their heights are compared.
        const int titleMid = title->mapTo(bar, title->rect().center()).y();
        for (const QPushButton* pill : bar->findChildren<QPushButton*>())
            EXPECT_NEAR(pill->mapTo(bar, pill->rect().center()).y(), titleMid, 3) << pill->text().toStdString();
        // A few pixels of slack allow for different control heights, while a second row of
        // controls would still exceed the limit.
        EXPECT_LE(bar->height(), sliderBar + 8);
        screen->triggerTool(QString::fromLatin1(id));
    }
    // "Shape" shows the shape in its icon: a rectangle, or an ellipse once "Round" is chosen.
    const auto shapeTool = [&] {
        // Builds the tools from the model at every call, so the same lambda shows the icon before
        // and after the choice. If the tool is missing, the empty Tool fails the label check.
        for (const StudioToolBar::Tool& t : StudioToolBar::toolsFor(model()))
            if (t.id == QStringLiteral("eff_shape"))
                return t;
        return StudioToolBar::Tool{};
    };
    EXPECT_EQ(shapeTool().label, QStringLiteral("Shape"));
    EXPECT_EQ(shapeTool().icon, QStringLiteral("crop_square"));
    screen->triggerTool(QStringLiteral("eff_shape"));
    auto* round = screen->popup()->findChild<QPushButton*>(QStringLiteral("choice_round"));
    ASSERT_TRUE(round);
    QTest::mouseClick(round, Qt::LeftButton);
    EXPECT_EQ(model().trackingShape, "round");
    EXPECT_EQ(shapeTool().label, QStringLiteral("Shape"));
    EXPECT_EQ(shapeTool().icon, QStringLiteral("radio_button_unchecked"));
}

// The selected section shows its white edge inside the lane; the others a faint blue one.
TEST_F(ClipEffects, TheSelectedEffectSectionShowsItsWhiteEdge)
{
    StudioEffectLane* lane = clipUi().effectLane();
    QTest::mouseClick(lane, Qt::LeftButton, {}, QPoint(30, 17)); // effect mode on, one section
    ASSERT_EQ(model().effWins.size(), 1u);
    // The middle of the section keeps the click and the pixel column away from both of its ends.
    // For the section 0-6 it is the x of 3 s.
    const int mid = int((lane->xOfTime(model().effWins[0].start) + lane->xOfTime(model().effWins[0].end)) / 2);
    QTest::mouseClick(lane, Qt::LeftButton, {}, QPoint(mid, 17)); // selects it
    ASSERT_EQ(model().selWin, 0);
    // The grabbed image is in device pixels while the lane's coordinates are logical, hence the
    // scaling by dpr below. At a ratio of 2, row 4 is read at pixel row 8.
    const QImage shot = lane->grab().toImage();
    const double dpr = shot.devicePixelRatio();
    int white = 0;
    for (int y = 0; y < 5; ++y) {
        const QColor c = shot.pixelColor(int(mid * dpr), int(y * dpr));
        // All three channels must be bright, which a blue edge does not meet. One such pixel in
        // the top five rows is enough, so the edge may be thin or slightly inset.
        if (c.red() > 200 && c.green() > 200 && c.blue() > 200)
            ++white;
    }
    EXPECT_GT(white, 0) << "a white edge along the section's top";
}

TEST_F(ClipEffects, UndoReadsTheWatermarkPictureSizeAgain)
{
    // The designer rewrites its picture in place: a step back must not bring back the
    // size of the picture that is no longer there.
    const QString png = pngOfWidth(300, 120, "wm_undo.png");
    Json wm = Json::object();
    wm["pngPath"] = png.toStdString();
    wm["pngW"] = 300;
    wm["pngH"] = 120;
    wm["scale"] = 0.25;
    model().data.wm = wm;
    model().scrubSec = 3;
    // This splits the clip itself, not the effect. It serves as the undoable step, taken while the
    // map still says 300 by 120.
    screen->triggerTool(QStringLiteral("split"));
    ASSERT_EQ(model().data.fgSegments.size(), 2u);
    // Getting the same path back proves that the file behind the stored pngPath was replaced.
    ASSERT_EQ(pngOfWidth(200, 80, "wm_undo.png"), png);

    screen->activateWindow();
    // The shortcut arrives as a key event, so the screen is made active and focused before it is
    // sent.
    QApplication::setActiveWindow(screen.get());
    screen->setFocus();
    QTest::keyClick(screen.get(), Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(model().data.fgSegments.empty());
    ASSERT_TRUE(model().data.wm);
    // The state being restored was saved with 300 by 120, so 200 by 80 can only come from reading
    // the file again.
    EXPECT_EQ((*model().data.wm)["pngW"], 200);
    EXPECT_EQ((*model().data.wm)["pngH"], 80);
}

TEST_F(ClipEffects, WatermarkLaneDesignerHandBackAndRemove)
{
    // Has to be in place before the first tap on the lane, which opens the designer.
    BuilderAnswers builder;
    StudioWatermarkLane* lane = clipUi().watermarkLane();
    ASSERT_TRUE(lane->isVisible());
    // No watermark yet: the tap opens the designer; a cancel leaves the map uncommitted.
    QTest::mouseClick(lane, Qt::LeftButton, {}, QPoint(40, 15));
    ASSERT_TRUE(testsupport::waitUntil([&] { return builder.opened == 1; }));
    EXPECT_TRUE(model().wmMode);
    EXPECT_FALSE(model().data.wmEdited);
    ASSERT_TRUE(model().data.wm);
    // Even after a cancel there is a working map with the default text. It is wmEdited that tells
    // it apart from a watermark the user has made.
    EXPECT_EQ((*model().data.wm)["text"], "Sample");
    EXPECT_EQ(toolLabels(model()), (std::vector<QString>{"Make", "Size", "Opacity", "Fixed"}));

    // The designer answers a 300 px PNG: effectiveW = 300 / 0.25.
    const QString png = pngOfWidth(300, 120, "wm_300.png");
    Json answer = Json::object();
    answer["type"] = 2;
    answer["text"] = "Desk";
    answer["pngPath"] = png.toStdString();
    answer["pngW"] = 300;
    answer["pngH"] = 120;
    builder.answer = answer;
    screen->triggerTool(QStringLiteral("wm_make"));
    // The designer's answer comes back through a coroutine, so the test waits for the edit flag
    // instead of reading the map at once.
    ASSERT_TRUE(testsupport::waitUntil([&] { return model().data.wmEdited; }));
    StudioWatermarkEditor& wm = clipUi().watermark();
    EXPECT_EQ((*model().data.wm)["effectiveW"], 1200);
    wm.setDispScale(0.5);
    // The effective width follows the scale: 300 / 0.5 = 600.
    EXPECT_EQ((*model().data.wm)["effectiveW"], 600);
    wm.setDispScale(0.001);
    // The scale has a floor of 0.02, which keeps the division behind effectiveW from growing
    // without limit.
    EXPECT_DOUBLE_EQ(wm.num("scale", 0), 0.02);
    wm.setDispScale(0.25);
    EXPECT_EQ(toolLabels(model()), (std::vector<QString>{"Edit", "Size", "Opacity", "Fixed", "Remove"}));
    for (const char* id : {"wm_size", "wm_opacity", "wm_scroll"}) {
        screen->triggerTool(QString::fromLatin1(id));
        ASSERT_TRUE(screen->popup()) << id;
        EXPECT_TRUE(testsupport::saveShot(screen.get(), QStringLiteral("wm_popup_") + id));
        screen->triggerTool(QString::fromLatin1(id));
    }

    // Dragging past an edge stops the centre at 0 or 1.
    StudioWatermarkOverlay* overlay = clipUi().watermarkOverlay();
    // Visibility alone is not enough: the picture must be loaded too before the drawn rectangle is
    // used as the drag's target.
    ASSERT_TRUE(testsupport::waitUntil([&] { return overlay->isVisible() && !overlay->pixmap().isNull(); }));
    const QPoint from = overlay->drawnRect().center().toPoint();
    QTest::mousePress(overlay, Qt::LeftButton, {}, from);
    // Far to the right and up. Widget y grows downwards, so the centre ends at x = 1 and y = 0.
    QTest::mouseMove(overlay, from + QPoint(5000, -5000));
    QTest::mouseRelease(overlay, Qt::LeftButton, {}, from + QPoint(5000, -5000));
    EXPECT_DOUBLE_EQ(wm.num("posX", 0), 1.0);
    EXPECT_DOUBLE_EQ(wm.num("posY", 1), 0.0);
    wm.set("posX", 0.5);
    wm.set("posY", 0.5);
    EXPECT_TRUE(testsupport::saveShot(screen.get(), QStringLiteral("wm_lane_toolbar")));

    // Scrolling: 108 px/s on a 1080 frame is 54 px/s on a 540 px preview.
    wm.set("behavior", 1);
    wm.set("scrollSpeed", 108.0);
    model().scrubSec = 1;
    // The drawn rectangle depends on scrubSec, so the position is taken at 1 s before the play
    // position moves on. The preview of 540 by 960 is exactly half the canvas.
    const double at1 = wm.drawnRect(540, 960).left();
    model().scrubSec = 2;
    // The earlier left edge minus the later one is positive, so the watermark travels to the left.
    EXPECT_NEAR(at1 - wm.drawnRect(540, 960).left(), 54, 1e-9);
    EXPECT_EQ(toolLabels(model()), (std::vector<QString>{"Edit", "Size", "Opacity", "Scrolling", "Speed", "Remove"}));
    for (const double t : {1.0, 2.0}) {
        screen->controller().scrubTo(t);
        screen->controller().endScrub();
        testsupport::waitUntil([&] { return std::abs(model().scrubSec - t) < 1e-9; });
        EXPECT_TRUE(testsupport::saveShot(screen.get(), QStringLiteral("wm_scrolling_%1s").arg(t)));
    }

    // Remove: the composite goes back with no watermark and the edit flag; the PNG stays.
    screen->triggerTool(QStringLiteral("wm_remove"));
    EXPECT_FALSE(model().data.wm);
    EXPECT_TRUE(model().data.wmEdited);
    EXPECT_FALSE(model().wmMode);
    EXPECT_TRUE(QFileInfo::exists(png));
}

namespace {

// A one-step project whose single clip box covers the canvas and holds the item.
ProjectModel clipProjectOf(VideoFileItem item, QSize canvas)
{
    // Given in canvas pixels from the top left corner, so the clip fills the exported frame and
    // positions set in the editor can be looked up in the output unchanged.
    const Json box{{"x", 0}, {"y", 0}, {"w", canvas.width()}, {"h", canvas.height()}};
    Json body{{"name", "Clip"}, {"width", canvas.width()}, {"height", canvas.height()}, {"isvideo", "false"},
              {"path", ""},     {"img", ""},
              {"input", Json::array({Json{{"type", "video"}, {"diplayname", "Clip"}, {"postions", box}}})}};
    const Json source{{"id", 1}, {"name", "Clip"}, {"size", std::to_string(canvas.height())}, {"base_url", ""},
                      {"json", std::move(body)}};
    // The step takes the source JSON and the template parsed from that same JSON, so the two
    // agree. The one input declared above is the inputs()[0] filled next.
    StepData step(source, TemplateModel::fromJson(source), QStringLiteral("1"));
    step.inputs()[0].videoFiles.push_back(std::move(item));
    std::vector<StepData> steps;
    // Moved in, because an initializer list would copy the step.
    steps.push_back(std::move(step));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return ProjectModel(QStringLiteral("clip_fx"), QStringLiteral("Clip"), now, now, std::move(steps), 0, false);
}

// Variance of the grey level: high on a sharp grid, low when blurred.
double localVariance(const QImage& img, const QRect& area)
{
    // Computes the mean of the squares minus the square of the mean in one pass. Two pixels of
    // grey 100 and 200 give 25000 - 22500 = 2500; a flat area gives 0.
    double sum = 0, sq = 0;
    int n = 0;
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence the <=.
    // The area must lie within the image.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const double g = qGray(img.pixel(x, y));
            sum += g;
            sq += g * g;
            ++n;
        }
    const double mean = n ? sum / n : 0;
    return n ? sq / n - mean * mean : 0;
}

// The watermark's red pixels in a band: their mean x and mean colour.
struct RedBlob {
    // When this is 0 the means stay 0 and say nothing, so check the count before using them.
    int count = 0;
    double meanX = 0, meanR = 0, meanG = 0;
};

// Scans the full width of the rows from top up to, but not including, bottom.
RedBlob redBlobIn(const QImage& img, int top, int bottom)
{
    RedBlob b;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            // Grey and white have nearly equal channels and drop out. Red at 60 % over mid grey is
            // about (204, 51, 51), which passes the margin of 70 easily.
            if (c.red() > c.green() + 70 && c.red() > c.blue() + 70) {
                ++b.count;
                b.meanX += x;
                b.meanR += c.red();
                b.meanG += c.green();
            }
        }
    if (b.count) {
        b.meanX /= b.count;
        b.meanR /= b.count;
        b.meanG /= b.count;
    }
    return b;
}

} // namespace

// Follows one clip from the editor through the hand-back and the export parameters to a rendered
// file, then measures its frames. The source is a still grid, so a difference between frames comes
// from the effect or the watermark.
TEST(ClipEffectsExport, BlurSectionAndScrollingWatermarkReachTheExport)
{
    testsupport::IsolatedHome home;
    EffectsPlugin plugin;
    const QString clip = home.path("grid.mp4");
    // Thin white lines every 8 px give the picture fine detail, which a blur flattens measurably.
    ASSERT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i", "color=c=gray:s=640x360:r=25:d=6,drawgrid=w=8:h=8:t=2:c=white",
                                     "-c:v", "libx264", "-pix_fmt", "yuv420p", clip}));
    const QString png = home.path("red.png");
    QImage red(200, 80, QImage::Format_ARGB32);
    red.fill(QColor(255, 0, 0));
    ASSERT_TRUE(red.save(png));

    StudioEditorScreen::Request r;
    r.clipMode = true;
    r.canvasWidth = 640;
    r.canvasHeight = 360;
    r.data.fgPath = clip;
    r.data.fgDurationSec = 6;
    r.data.fgTransform = StudioTransform{0.5, 0.5, 1.0, 0};
    auto screen = std::make_unique<StudioEditorScreen>(r);
    screen->resize(1000, 900);
    screen->show();
    StudioEditorModel& m = screen->controller().model();
    ASSERT_TRUE(testsupport::waitUntil([&] { return m.previewReady; }, 60000));

    // A blur over the middle of the picture from 1 s to 3 s.
    TrackingEffectEditor& eff = screen->controller().effect();
    // Entering the mode creates the working section but no stored record yet. Section and box are
    // then written straight into the model.
    eff.toggleEffectMode();
    m.effWins = {{1, 3}};
    // On the 640 by 360 canvas the box covers x from 160 to 480 and y from 90 to 270.
    m.boxX = m.boxY = 0.25;
    m.boxW = m.boxH = 0.5;
    // Comes after the section and the box: this call goes through the editor and leaves the stored
    // record that the next line checks.
    eff.setStrength(30);
    ASSERT_TRUE(m.data.effect);
    // A red watermark at 60 %, scrolling along the bottom.
    StudioWatermarkEditor& wm = screen->clipEffects()->watermark();
    Json design = Json::object();
    design["pngPath"] = png.toStdString();
    design["pngW"] = 200;
    design["pngH"] = 80;
    // Feeds in the kind of map the designer returns, without opening the designer.
    wm.applyBuilderResult(design);
    wm.set("opacity", 0.6);
    // The centre lies at 0.85 * 360 = 306, inside the band of rows searched for red further down.
    wm.set("posY", 0.85);
    wm.set("behavior", 1);
    wm.set("scrollSpeed", 200.0);
    EXPECT_TRUE(testsupport::saveShot(screen.get(), QStringLiteral("clip_fx_blur_and_watermark")));

    // Runs the save to its end; the result is read after that.
    testsupport::run(screen->save());
    ASSERT_TRUE(screen->result());
    VideoFileItem item(clip, QStringLiteral("grid.mp4"), 6000, QFileInfo(clip).size(), false);
    item.id = QStringLiteral("clip");
    // Copies the outcome into the project's item before the screen that holds the result is
    // destroyed.
    ClipHandBack::applyToItem(item, *screen->result());
    screen.reset();
    ASSERT_TRUE(item.trackingEffect);
    ASSERT_TRUE(item.watermarkPngPath);
    EXPECT_DOUBLE_EQ(item.watermarkOpacity, 0.6);

    const ProjectModel project = clipProjectOf(item, QSize(640, 360));
    const QString out = home.path("out.mp4");
    const StepJob job = ExportCmdBuilder::plainStepJob(project, 0, 640, 360, out);
    Json map = ExportCmdBuilder::buildFrameForgeParams(project, job, ExportRenderSettings{});
    testsupport::run(FrameForgeService::exportStepCpp([](double) {}, std::move(map)));
    ASSERT_GT(QFileInfo(out).size(), 0);

    // Takes one frame of the export as a picture. RGB32 gives the pixel readers one known format.
    const auto frameAt = [&](double t) {
        const QString path = home.path(QStringLiteral("f_%1.png").arg(t).toStdString());
        EXPECT_TRUE(testsupport::ffmpeg({"-ss", QString::number(t), "-i", out, "-frames:v", "1", path}));
        const QImage img = QImage(path).convertToFormat(QImage::Format_RGB32);
        // For looking at frames by hand: set the variable to an existing folder and the pictures
        // are kept there, outside the temporary home.
        if (qEnvironmentVariableIsSet("TARNWICK_KEEP_FRAMES"))
            img.save(qEnvironmentVariable("TARNWICK_KEEP_FRAMES") + QStringLiteral("/t_%1.png").arg(t));
        return img;
    };
    // Covers x 240-399 and y 130-229, well within the blurred box and above the watermark, so
    // neither the box's edge nor the red affects the variance.
    const QRect inBox(240, 130, 160, 100);
    // The section runs from 1 to 3 s, so the frame at 2 s is blurred and the one at 4 s is not.
    // The same area is compared, and the sharp variance must be over four times the blurred one.
    const double blurred = localVariance(frameAt(2), inBox);
    const double sharp = localVariance(frameAt(4), inBox);
    EXPECT_LT(blurred * 4, sharp) << blurred << " " << sharp;

    // The band starts where the blur box ends, at row 270, so the blur does not mix into the
    // colours measured here.
    const RedBlob early = redBlobIn(frameAt(1), 270, 345);
    const RedBlob later = redBlobIn(frameAt(2), 270, 345);
    // Makes sure the means rest on enough pixels before they are compared.
    ASSERT_GT(early.count, 200);
    ASSERT_GT(later.count, 200);
    // At 200 px/s the watermark moves about 200 px between the frames. The mean covers visible
    // pixels alone and shifts less while part of it is outside the frame, so 40 px is enough.
    EXPECT_LT(later.meanX, early.meanX - 40);
    // Blended: neither pure red nor the grey beneath.
    EXPECT_GT(early.meanR, 150);
    // At 60 % opacity, green should be about 0.4 * 128 = 51 over the grey and 0.4 * 255 = 102 over
    // the white lines. Opaque red would give about 0, and the bare grey 128 with no red excess.
    EXPECT_GT(early.meanG, 25);
    EXPECT_LT(early.meanG, 140);
}
