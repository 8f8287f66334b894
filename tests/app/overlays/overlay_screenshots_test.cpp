// The overlay panels and the preview overlay on the editor page, shot as PNGs into
// <build>/screenshots (run on a virtual X server by the *_xvfb entry).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>

#include "../editor/editor_test_support.h"
#include "../editor/recording_bridge.h"
#include "app/screens/editor_screen/editor_panel_host.h"
#include "app/screens/editor_screen/lband_edit_panel.h"
#include "app/screens/editor_screen/logo_overlay_canvas.h"
#include "app/widgets/overlay_panel_seams.h"
#include "app/screens/editor_screen/scroll_edit_panel.h"
#include "app/screens/editor_screen/timestamp_edit_panel.h"
#include "app/utils/app_dirs.h"
#include "app/models/global_logo_state.h"
#include "app/widgets/native_canvas_preview.h"
#include "engine_qt/embedding.h"
#include "engine_qt/texture_view.h"
#include "frame_forge/frame_forge.h"

using namespace editortest;

namespace {

// Drives the editor's overlay panels on a real page in a 1600x900 window and saves pictures of
// each state next to ordinary checks. Tests that need real canvas content go through openOnCanvas,
// which opens a project and polls stepDrawn until the engine's last frame shows both clip and
// headline; the others open the page directly. shot saves the whole window, while shootDialog
// waits for a named dialog, saves it and dismisses it. Seams and the station logo are
// process-wide, so they are reset on both sides of each test and must be changed before the page
// that depends on them is opened.
class OverlayShots : public EditorFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first: the window and nav used below are set up outside this
        // class.
        EditorFixture::SetUp();
        // The plug-ins as the runner registers them: the canvas draws the step under the
        // overlay, the export plug-in probes pictures.
        FrameForgePluginRegisterWithRegistrar(embedding.pluginRegistry()->registrarForPlugin("FrameForgePlugin"));
        EditorCanvasPluginRegisterWithRegistrar(embedding.pluginRegistry()->registrarForPlugin("EditorCanvasPlugin"));
        EditorSeams::current().nativeCanvas = true;
        OverlayPanelSeams::reset();
        GlobalLogoState::instance().resetInMemory();
        window.resize(1600, 900);
        // nav takes its size from the window, so the window has to be resized before it.
        nav->resize(window.size());
    }
    void TearDown() override
    {
        // setImageLogo writes into this singleton; without the reset the next test would start
        // with a logo.
        GlobalLogoState::instance().resetInMemory();
        OverlayPanelSeams::reset();
        EditorFixture::TearDown();
        // The engine goes down last, after the fixture's own teardown, mirroring the order in
        // SetUp.
        embedding.shutdown();
    }
    bool shot(const QString& name) { return testsupport::saveShot(&window, QStringLiteral("overlay_") + name); }

    // A logo picture in the files folder, set as the station logo.
    void setImageLogo()
    {
        QImage logo(200, 120, QImage::Format_ARGB32);
        logo.fill(QColor(0, 90, 200));
        const QString path = AppDirs::files() + QStringLiteral("/station_logo.png");
        // QImage::save does not create missing folders, so the folder is made first.
        QDir().mkpath(AppDirs::files());
        logo.save(path);
        GlobalLogoState& state = GlobalLogoState::instance();
        state.logoPath = path;
        state.logoIsImage = true;
        // Has to match the picture drawn above: 200 by 120 gives about 1.67.
        state.logoAspectRatio = 200.0 / 120.0;
    }

    // Opens the project and waits for the native canvas to draw it: the clip's thumbnail
    // in place of the grey placeholder (nor the black of an empty frame) and the headline.
    EditorScreen* openOnCanvas(const ProjectModel& project)
    {
        EditorScreen* editor = open(project);
        // EXPECT rather than ASSERT, because gtest's fatal checks need a void function. After a
        // timeout the test therefore goes on with the page it has.
        EXPECT_TRUE(waitUntil([&] { return editor->state().bridge != nullptr; }, 60000)) << "native canvas did not start";
        EXPECT_TRUE(waitUntil([&] { return stepDrawn(editor); }, 20000)) << "the step was not drawn";
        return editor;
    }
    static bool stepDrawn(EditorScreen* editor)
    {
        // Polled while the canvas is still starting, so a missing view is normal: it yields an
        // empty image, which the size check below turns into "not yet".
        engine_qt::TextureView* view = editor->nativeCanvasView() ? editor->nativeCanvasView()->textureView() : nullptr;
        const QImage frame = view ? view->lastFrame() : QImage();
        // The sample points below are fixed for a 1280x720 frame; on a smaller one they could fall
        // outside the picture.
        if (frame.size() != QSize(1280, 720))
            return false;
        // The mask drops alpha, so the comparisons with grey and black look at colour only.
        const QRgb clip = frame.pixelColor(640, 280).rgb() & 0xFFFFFF;
        int headline = 0;
        for (int y = 580; y < 660; y += 2)
            for (int x = 60; x < 1220; x += 2) {
                // Every second pixel of the headline area is tested, 40 rows of 580 points or
                // 23200 samples. A point counts when all three channels exceed 230, and more than
                // 100 such near-white points are taken as drawn text.
                const QColor c = frame.pixelColor(x, y);
                headline += c.red() > 230 && c.green() > 230 && c.blue() > 230;
            }
        return clip != 0x3A3A3Au && clip != 0 && headline > 100;
    }

    engine_qt::Embedding embedding;
    // Only the ads test hands this to a page.
    RecordingBridge bridge;
};

// The visible dialog of that name, shot over the window, then closed.
bool shootDialog(const QString& objectName, const QString& shotName)
{
    QDialog* dialog = nullptr;
    // The lambda leaves the dialog it found in the outer pointer, so the code below uses the same
    // one that ended the wait.
    if (!waitUntil([&] {
            dialog = findDialog(objectName);
            return dialog != nullptr;
        }))
        return false;
    // Gives the event loop time to lay out and paint the dialog before it is saved.
    spin(100);
    const bool saved = testsupport::saveShot(dialog->window(), QStringLiteral("overlay_") + shotName);
    // Zero is QDialog::Rejected, so whoever opened the dialog sees it dismissed, not confirmed.
    // The short spin afterwards lets that result be handled before the caller goes on.
    dialog->done(0);
    spin(20);
    return saved;
}

} // namespace

TEST_F(OverlayShots, TickerInArabicAndBandInDevanagariMidScroll)
{
    ProjectModel project = demo();
    project.scrollText = QStringLiteral("عاجل: المجلس يصوت على الميزانية الجديدة اليوم");
    project.scrollFontFamily = QStringLiteral("Noto Naskh Arabic");
    project.scrollSpeed = 160;
    project.exclusiveText = QStringLiteral("विशेष: परिषद ने नए बजट पर मतदान किया");
    project.exclusiveFontFamily = QStringLiteral("Noto Sans Devanagari");
    project.exclusiveBgColor = 0xCC202060u;
    project.exclusiveFontSize = 28;
    EditorScreen* editor = openOnCanvas(project);
    editor->openPanel(EditorScreen::Panel::scroll);
    auto* panel = editor->findChild<ScrollEditPanel*>();
    ASSERT_TRUE(panel);
    panel->setActiveTab(1);
    LogoOverlayCanvas* overlay = editor->panelHost().overlay();
    ASSERT_TRUE(overlay);
    EXPECT_TRUE(overlay->tickerAnimated());
    EXPECT_TRUE(overlay->bandAnimated());
    // Nothing in this test sets a direction; the Arabic line is expected to run left to right.
    EXPECT_TRUE(editor->project().scrollMovesLeftToRight());
    spin(1500);
    EXPECT_TRUE(shot(QStringLiteral("ticker_band_frame1")));
    // The animation runs in real time, so the second picture shows both texts at least 900 ms
    // further on.
    spin(900);
    EXPECT_TRUE(shot(QStringLiteral("ticker_band_frame2")));
}

TEST_F(OverlayShots, LogoPanelEmptyWithALogoLockedAndDragged)
{
    EditorScreen* editor = open(demo());
    editor->openPanel(EditorScreen::Panel::logo);
    EXPECT_TRUE(editor->findChild<QWidget*>(QStringLiteral("logoEmpty")));
    EXPECT_TRUE(shot(QStringLiteral("logo_empty")));
    // The page is left before the logo and the roles change; each state is shown on a newly opened
    // page.
    nav->pop();

    setImageLogo();
    roles = UserRoles(std::make_shared<const Json>(Json{{"user_type", "user"}, {"role", "user"}}));
    editor = openOnCanvas(demo());
    editor->openPanel(EditorScreen::Panel::logo);
    EXPECT_TRUE(editor->findChild<QWidget*>(QStringLiteral("logoSettings")));
    EXPECT_TRUE(shot(QStringLiteral("logo_set")));
    LogoOverlayCanvas* overlay = editor->panelHost().overlay();
    ASSERT_TRUE(overlay);
    overlay->logoPress();
    overlay->logoMove(QPointF(-260, 140));
    // Shot between move and release, while the drag is still under way.
    EXPECT_TRUE(shot(QStringLiteral("logo_dragged")));
    overlay->logoRelease(true);
    // The drag went 260 to the left, so the stored horizontal position must have dropped below
    // 0.9.
    EXPECT_LT(editor->project().logoPosX(), 0.9);
    nav->pop();

    // The station logo from above is still set, so the missing delete button comes from the agency
    // role and not from an empty panel.
    roles = UserRoles(std::make_shared<const Json>(
        Json{{"user_type", "agency"}, {"role", "user"}, {"agency_logo_path", "logos/agency.png"}, {"agency_logo_min_scale", 25}}));
    editor = open(demo());
    editor->openPanel(EditorScreen::Panel::logo);
    EXPECT_FALSE(editor->findChild<QWidget*>(QStringLiteral("logoDelete")));
    EXPECT_TRUE(editor->findChild<QWidget*>(QStringLiteral("logoSetByAdmin")));
    EXPECT_TRUE(shot(QStringLiteral("logo_agency_locked")));
}

TEST_F(OverlayShots, TimestampPanelWithItsDateAndTimePickers)
{
    EditorScreen* editor = open(demo());
    editor->openPanel(EditorScreen::Panel::timestamp);
    auto* panel = editor->findChild<TimestampEditPanel*>();
    ASSERT_TRUE(panel);
    panel->setType(QStringLiteral("all"));
    EXPECT_TRUE(shot(QStringLiteral("timestamp_panel")));
    panel->pickCustomDateTime();
    EXPECT_TRUE(shootDialog(QStringLiteral("stampDateDialog"), QStringLiteral("timestamp_date_picker")));
    // The date picker was dismissed: no time picker follows.
    panel->pickCustomDateTime();
    ASSERT_TRUE(waitUntil([] { return findDialog(QStringLiteral("stampDateDialog")) != nullptr; }));
    // Clicked directly because shootDialog would reject the dialog, and the time picker follows
    // only a confirmed date.
    editortest::button(findDialog(QStringLiteral("stampDateDialog")), QStringLiteral("OK"))->click();
    EXPECT_TRUE(shootDialog(QStringLiteral("stampTimeDialog"), QStringLiteral("timestamp_time_picker")));
    spin(50);
    // shootDialog rejected the time picker, so the source is "custom" even without a confirmed
    // time.
    EXPECT_EQ(editor->project().timestampSource, QStringLiteral("custom"));
}

TEST_F(OverlayShots, AdsPanelWithCardsCountdownAndSettings)
{
    ProjectModel project = demo();
    // Copies the demo's first ad, which must exist, and then gives the copy its own id and name.
    LBandItem second = project.lbandItems.front();
    second.id = QStringLiteral("ad_2");
    second.name = QStringLiteral("Second sponsor");
    second.type = QStringLiteral("lband");
    project.lbandItems.push_back(second);
    project.lbandAdvanced = true;
    EditorSeams::current().nativeCanvas = false; // the recording canvas takes the previews
    EditorScreen* editor = open(project);
    // Plugged in after opening, since with the native canvas off the test supplies the bridge
    // itself.
    editor->state().bridge = &bridge;
    editor->openPanel(EditorScreen::Panel::lband);
    auto* panel = editor->findChild<LBandEditPanel*>();
    ASSERT_TRUE(panel);
    // Indexes count from zero: the second ad is hidden and the first one previewed.
    panel->toggleHidden(1);
    panel->previewItem(0);
    EXPECT_TRUE(bridge.calls.contains(QStringLiteral("band")));
    EXPECT_TRUE(shot(QStringLiteral("ads_panel")));
    panel->openSettingsSheet();
    EXPECT_TRUE(shootDialog(QStringLiteral("adSettingsDialog"), QStringLiteral("ads_settings")));
    // The page lets go of the fixture's bridge before teardown begins.
    editor->state().bridge = nullptr;
}
