// The canvas keys through the desk's event filter and its layout key handler: nudging
// by output pixels, the Escape ladder, duplicate, delete, the order keys, undo from the
// keys and the File menu, and a text field that keeps its keys.
#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/base/canvas_edit_state.h"
#include "app/screens/live_studio/canvas/pc_crop.h"
#include "app/screens/live_studio/canvas/live_pc_arrange.h"
#include "app/screens/live_studio/canvas/pc_aids_layer.h"
#include "app/screens/live_studio/canvas/pc_layout_keys.h"
#include "app/screens/live_studio/canvas/pc_overlay.h"
#include "app/screens/live_studio/canvas/pc_preview_surface.h"
#include "app/screens/live_studio/canvas/pc_work_area.h"
#include "app/screens/live_studio/canvas/pc_transform.h"
#include "app/screens/live_studio/desk/desk_file_menu.h"
#include "app/screens/live_studio/desk/live_studio_desk.h"
#include "app/screens/live_studio/frames/scene_frame_data.h"
#include "app/screens/live_studio/frames/frame_placement.h"
#include "app/widgets/desk/zq_switch.h"
#include "app/screens/live_studio/frames/scene_frame_overlay.h"
#include "app/screens/live_studio/sources/rail_tool_tile.h"
#include "app/services/settings_service.h"
#include "canvas_editing_fixture.h"
#include "support/real_input.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <functional>

namespace canvasfixtures {
namespace {

class CanvasKeys : public CanvasEditing {
protected:
    // The handler's answer for one key-down (or key-repeat) event.
    bool key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier, bool repeat = false)
    {
        QKeyEvent event(QEvent::KeyPress, k, mods, QString(), repeat);
        return screen->hooks().desk.layoutKey(&event);
    }
    void layoutStudio(int edit)
    {
        studio(edit);
        st().editBoxes = true;
    }
};

TEST_F(CanvasKeys, ArrowsNudgeBySteppedOutputPixelsAndAreAlwaysTaken)
{
    open();
    layoutStudio(1);   // padded: the usable area is 0.9 of each side
    LiveScene& s = scene(1);
    const double oW = st().outW();
    const double oH = st().outH();
    st().selWindow = 1;
    const double x0 = (*s.customRects)[1].x;
    const double y0 = (*s.customRects)[1].y;
    const std::size_t steps = st().canvas.undoStack.size();
    EXPECT_TRUE(key(Qt::Key_Right));
    EXPECT_TRUE(key(Qt::Key_Right, Qt::NoModifier, true)) << "a key-repeat moves again";
    EXPECT_EQ(st().canvas.undoStack.size(), steps + 2) << "a step per nudge";
    EXPECT_NEAR((*s.customRects)[1].x, x0 + 2 / (oW * 0.9), 1e-12);
    EXPECT_TRUE(key(Qt::Key_Down, Qt::ShiftModifier));
    EXPECT_NEAR((*s.customRects)[1].y, y0 + 10 / (oH * 0.9), 1e-12);
    // Exact in output pixels: two nudges of 1 px leave the box 2 px right on the output.
    EXPECT_NEAR(((*s.customRects)[1].x - x0) * 0.9 * oW, 2, 1e-9);

    struct Row {
        const char* name;
        std::function<void()> arrange;
        std::function<double()> where;
    };
    const std::vector<Row> still = {
        {"a locked box", [&] { (*s.customRects)[1].pinned = true; st().selWindow = 1; }, [&] { return (*s.customRects)[1].x; }},
        {"a locked text", [&] { s.texts[0].locked = true; st().selWindow.reset(); st().selText = 0; }, [&] { return s.texts[0].x; }},
        {"a pinned text", [&] { s.texts[1].pinned = true; st().selText = 1; }, [&] { return s.texts[1].x; }},
    };
    for (const Row& r : still) {
        r.arrange();
        const double before = r.where();
        EXPECT_TRUE(key(Qt::Key_Left)) << r.name;
        EXPECT_EQ(r.where(), before) << r.name;
    }
    // A free text stops with its left edge on the canvas's right edge.
    s.texts[1].pinned = false;
    s.texts[1].x = 1 - 5 / oW;
    for (int i = 0; i < 8; ++i)
        key(Qt::Key_Right);
    EXPECT_DOUBLE_EQ(s.texts[1].x, 1.0);
}

TEST_F(CanvasKeys, EscapeLeavesTheInnermostModeFirstAndThenTheSelection)
{
    open();
    layoutStudio(1);
    st().selWindow = 1;
    PcCrop::setCropWin(pc(), 1);
    pc().edit().reflPinEdit = true;
    st().desk.selectedRefl = 0;
    pc().edit().keyPickMode = true;
    const struct {
        const char* name;
        std::function<bool()> cleared;
    } ladder[] = {
        {"crop editing", [&] { return !pc().edit().cropBox && st().selWindow; }},
        {"corner-pin editing", [&] { return !pc().edit().reflPinEdit && st().desk.selectedRefl == 0; }},
        {"the reflection", [&] { return st().desk.selectedRefl < 0 && pc().edit().keyPickMode; }},
        {"key-colour picking", [&] { return !pc().edit().keyPickMode && st().selWindow; }},
        {"the selection", [&] { return !st().selWindow && !st().selText; }},
    };
    for (const auto& step : ladder) {
        EXPECT_TRUE(key(Qt::Key_Escape)) << step.name;
        EXPECT_TRUE(step.cleared()) << step.name;
    }
    EXPECT_FALSE(key(Qt::Key_Escape)) << "nothing left for the canvas";
}

TEST_F(CanvasKeys, CtrlDCopiesATextOrABoxBesideItsOriginal)
{
    open();
    layoutStudio(1);
    LiveScene& s = scene(1);
    s.texts[0].x = 0.99;
    s.texts[0].boxW = 0.2;
    s.texts[0].pinned = true;
    st().selText = 0;
    ASSERT_TRUE(key(Qt::Key_D, Qt::ControlModifier));
    ASSERT_EQ(s.texts.size(), 3u);
    const LiveText& copy = s.texts.back();
    EXPECT_DOUBLE_EQ(copy.x, 0.8);
    EXPECT_TRUE(copy.id.startsWith(QLatin1String("txt_")));
    EXPECT_EQ(std::count_if(s.texts.begin(), s.texts.end(), [&](const LiveText& t) { return t.id == copy.id; }), 1);
    EXPECT_FALSE(copy.pinned);
    EXPECT_EQ(st().selText, 2);

    // A box wider than the canvas lands at x 0; with z on every box the copy draws on top.
    st().selText.reset();
    (*s.customRects)[0].w = 1.2;
    for (std::size_t i = 0; i < s.customRects->size(); ++i)
        (*s.customRects)[i].z = static_cast<int>(i);
    st().selWindow = 0;
    ASSERT_TRUE(key(Qt::Key_D, Qt::ControlModifier));
    ASSERT_EQ(s.customRects->size(), 4u);
    EXPECT_EQ(s.customRects->back().x, 0);
    EXPECT_FALSE(s.customRects->back().z);
    EXPECT_EQ(s.drawOrder(false).back(), 3);
    EXPECT_EQ(s.windows.size(), 4u);
    ASSERT_TRUE(s.windows[3]);
    EXPECT_EQ(s.windows[3]->toJson(), s.windows[0]->toJson()) << "the source copied through its JSON";
    EXPECT_EQ(st().selWindow, 3);

    // A table cell is not copied.
    s.texts[1].tableId = QStringLiteral("tb");
    st().selWindow.reset();
    st().selText = 1;
    key(Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(s.texts.size(), 3u);
}

TEST_F(CanvasKeys, OrderDeleteAndTimelineKeysAsTheHandlerTakesThem)
{
    open();
    layoutStudio(1);
    LiveScene& s = scene(1);
    st().selWindow = 0;
    EXPECT_TRUE(key(Qt::Key_BraceRight, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_EQ(s.drawOrder(false).back(), 0) << "Ctrl+Shift+] brings it to the front";
    EXPECT_TRUE(key(Qt::Key_BracketLeft, Qt::ControlModifier));
    EXPECT_NE(s.drawOrder(false).back(), 0) << "Ctrl+[ one step back";
    EXPECT_FALSE(key(Qt::Key_BracketLeft)) << "without Ctrl the key falls through";
    // Without a frame clip Space, comma and period are not taken.
    EXPECT_FALSE(key(Qt::Key_Space));
    EXPECT_FALSE(key(Qt::Key_Comma));
    // Delete is taken outside layout mode too, where it deletes nothing.
    st().editBoxes = false;
    const std::size_t boxes = s.customRects->size();
    EXPECT_TRUE(key(Qt::Key_Delete));
    EXPECT_TRUE(key(Qt::Key_Backspace, Qt::ShiftModifier));
    EXPECT_EQ(s.customRects->size(), boxes);
}

TEST_F(CanvasKeys, TheFilterLeavesATypingFieldItsArrowsAndUndoesOncePerKey)
{
    open();
    layoutStudio(1);
    screen->resize(1280, 800);
    screen->show();
    QApplication::setActiveWindow(screen.get());
    ASSERT_TRUE(waitUntil([&] { return screen->desk() && screen->desk()->isVisible(); }));
    LiveStudioDesk& desk = *screen->desk();
    LiveScene& s = scene(1);
    st().selWindow = 1;
    const double x0 = (*s.customRects)[1].x;
    auto* field = new QLineEdit(&desk);
    field->show();
    field->setFocus();
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == field; }));
    QTest::keyClick(field, Qt::Key_Right);
    EXPECT_EQ((*s.customRects)[1].x, x0) << "the field keeps its arrows";
    field->clearFocus();
    delete field;

    // Through the filter: one nudge, one step; Ctrl+Z undoes it once, as does the menu.
    const std::size_t steps = st().canvas.undoStack.size();
    QTest::keyClick(&desk, Qt::Key_Right);
    QTest::keyClick(&desk, Qt::Key_Right);
    ASSERT_EQ(st().canvas.undoStack.size(), steps + 2);
    QTest::keyClick(&desk, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(st().canvas.undoStack.size(), steps + 1);
    DeskFileMenu* menu = desk.fileMenu();
    menu->refresh();
    menu->undo()->trigger();
    EXPECT_EQ(st().canvas.undoStack.size(), steps);
    EXPECT_DOUBLE_EQ(scene(1).customRects->at(1).x, x0);
}

// The whole desk on a real X server, driven by xdotool: the pointer's Shift held as a
// user holds it, keys through the application's event filter.
class CanvasDeskOnXvfb : public CanvasEditing {
protected:
    void SetUp() override
    {
        CanvasEditing::SetUp();
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs a real X server";
    }
    void xdotool(const QStringList& args)
    {
        QProcess p;
        p.start(QStringLiteral("xdotool"), args);
        ASSERT_TRUE(p.waitForFinished(10000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
    void clickAt(QWidget* w, QPoint local, const QString& holding = {})
    {
        const QPoint g = w->mapToGlobal(local);
        QStringList args{QStringLiteral("mousemove"), QString::number(g.x()), QString::number(g.y())};
        if (!holding.isEmpty())
            args << QStringLiteral("keydown") << holding;
        args << QStringLiteral("click") << QStringLiteral("1");
        if (!holding.isEmpty())
            args << QStringLiteral("keyup") << holding;
        xdotool(args);
    }
    // A point of box `box` of the padded custom scene, given in fractions of the box.
    QPoint inBox(PcWorkArea& area, int box, double fx, double fy)
    {
        const SceneRect r = scene(1).effectiveRects(false)[static_cast<std::size_t>(box)];
        const QRectF c = area.canvasRect();
        return QPointF(c.left() + (r.x + fx * r.w) * c.width(), c.top() + (r.y + fy * r.h) * c.height()).toPoint();
    }
    void deskShot(const char* name) { saveShot(*screen, name); }
    // Shows the desk at 1280 x 800 with the state set before it, and asks for the one
    // build that state needs.
    bool showDesk()
    {
        screen->resize(1280, 800);
        screen->show();
        QApplication::setActiveWindow(screen.get());
        if (!QTest::qWaitForWindowExposed(screen.get()))
            return false;
        screen->desk()->requestBuild();
        return true;
    }
};

TEST_F(CanvasDeskOnXvfb, TheGridAndSafeAreaChipsPaintTheirAidsOverTheStageAtOnce)
{
    run(SettingsService::setLiveMicTipSeen());   // no first-run tip over the desk
    open();
    studio(1);
    st().editBoxes = true;
    st().previewOn = true;
    st().desk.monLayout = QStringLiteral("stage");
    ASSERT_TRUE(showDesk());
    // The stage's aids layer as shown now (a desk build replaces the monitors).
    const auto shownAids = [&]() -> PcAidsLayer* {
        for (QWidget* w : screen->findChildren<QWidget*>())
            if (auto* found = dynamic_cast<PcAidsLayer*>(w); found && found->isVisible() && found->width() > 100)
                return found;
        return nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return shownAids() != nullptr; }));
    settle();
    // What the layer paints, alone.
    const auto painted = [&] {
        PcAidsLayer* aids = shownAids();
        if (!aids)
            return QImage();
        QImage picture(aids->size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        aids->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        return picture;
    };
    const auto inkAt = [](const QImage& picture, int x, int y) {
        return picture.valid(x, y) && picture.pixelColor(x, y).alpha() > 0;
    };
    const QImage before = painted();
    ASSERT_FALSE(before.isNull());
    ASSERT_FALSE(inkAt(before, before.width() / 3, before.height() / 2 + 7)) << "no grid yet";
    const auto chip = [&](const char* name) {
        auto* b = screen->findChild<QAbstractButton*>(QString::fromLatin1(name));
        EXPECT_NE(b, nullptr) << name;
        return b;
    };
    QAbstractButton* grid = chip("deskAidGrid");
    ASSERT_NE(grid, nullptr);
    clickAt(grid, grid->rect().center());
    ASSERT_TRUE(waitUntil([&] { return st().desk.showGrid; }));
    settle();
    // No other change follows the click: the thirds line is there at once.
    const QImage withGrid = painted();
    EXPECT_TRUE(inkAt(withGrid, withGrid.width() / 3, withGrid.height() / 2 + 7)) << "the left thirds line";
    QAbstractButton* safe = chip("deskAidSafe");
    ASSERT_NE(safe, nullptr);
    clickAt(safe, safe->rect().center());
    ASSERT_TRUE(waitUntil([&] { return st().desk.showSafe; }));
    settle();
    const QImage withSafe = painted();
    const int inset = static_cast<int>(withSafe.width() * 0.05);
    EXPECT_TRUE(inkAt(withSafe, inset, withSafe.height() / 2 + 7) || inkAt(withSafe, inset + 1, withSafe.height() / 2 + 7))
        << "the outer safe frame";
    deskShot("desk_grid_and_safe_area.png");
}

TEST_F(CanvasDeskOnXvfb, ATapOnAnotherSceneTileRebuildsTheStageSurfaceAtOnce)
{
    // The work area took the new stage, but its surface kept the picture and the handles of
    // the scene before until some other change rebuilt the canvas.
    open();
    studio(1);
    st().editBoxes = true;
    st().previewOn = true;
    st().desk.monLayout = QStringLiteral("stage");
    ASSERT_TRUE(showDesk());
    const auto stageSurface = [&]() -> PcPreviewSurface* {
        for (QWidget* w : screen->findChildren<QWidget*>())
            if (auto* surface = dynamic_cast<PcPreviewSurface*>(w);
                surface && surface->isVisible() && dynamic_cast<PcWorkArea*>(surface->parentWidget()))
                return surface;
        return nullptr;
    };
    const auto shownKeys = [&] {
        QStringList keys;
        if (PcPreviewSurface* surface = stageSurface())
            for (const PcOverlayItem& item : surface->overlay()->items())
                keys << item.key;
        keys.sort();
        return keys;
    };
    ASSERT_TRUE(waitUntil([&] { return stageSurface() != nullptr; }));
    settle();
    ASSERT_TRUE(shownKeys().contains(QStringLiteral("box2"))) << "the custom scene's third box";

    QWidget* tile = screen->findChild<QWidget*>(QStringLiteral("sceneTile.") + scene(0).id);
    ASSERT_NE(tile, nullptr);
    testsupport::scrollIntoView(tile);
    clickAt(tile, QPoint(tile->width() / 2, tile->height() / 4));
    ASSERT_TRUE(waitUntil([&] { return st().editIdx == 0; }));
    ASSERT_TRUE(waitUntil([&] { return !shownKeys().contains(QStringLiteral("box2")); }, 3000))
        << "the stage still shows the third box of the scene before: " << shownKeys().join(u' ').toStdString();
    settle();
    const QStringList shown = shownKeys();
    stageSurface()->build();
    EXPECT_EQ(shown, shownKeys()) << "what the stage shows is what a build of the new stage gives";
    deskShot("desk_stage_after_scene_tap.png");
}

TEST_F(CanvasDeskOnXvfb, ShiftClicksGatherThreeBoxesTheStripArrangesThemAndTheKeysNudgeAndUndo)
{
    run(SettingsService::setLiveMicTipSeen());   // no first-run tip over the desk
    open();
    st().scenes().active = 1;
    studio(1);
    st().editBoxes = true;
    st().previewOn = true;
    st().desk.monLayout = QStringLiteral("stage");
    st().desk.sideTab = QStringLiteral("props");
    ASSERT_TRUE(showDesk());
    PcWorkArea* area = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The work area has no meta-object of its own: found by its type.
        for (QWidget* w : screen->findChildren<QWidget*>())
            if (auto* found = dynamic_cast<PcWorkArea*>(w))
                area = found;
        return area && area->isVisible() && area->canvasRect().width() > 100;
    }));
    settle();
    LiveScene& s = scene(1);
    const PcTransform transform(pc());
    const auto frameOf = [&](int box) { return transform.element(s, QStringLiteral("box:%1").arg(box))->frame; };

    // A plain click takes the primary; Shift-clicks add the two others.
    clickAt(area, inBox(*area, 0, 0.2, 0.2));
    ASSERT_TRUE(waitUntil([&] { return st().selWindow == 0; }));
    clickAt(area, inBox(*area, 1, 0.7, 0.6), QStringLiteral("shift"));
    ASSERT_TRUE(waitUntil([&] { return pc().arrange().groupIds(s).size() == 2; }));
    clickAt(area, inBox(*area, 2, 0.85, 0.25), QStringLiteral("shift"));
    QLabel* count = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        count = screen->findChild<QLabel*>(QStringLiteral("pcArrangeCount"));
        return count && count->isVisible() && count->text() == QStringLiteral("3 selected");
    })) << pc().arrange().groupIds(s).size();
    EXPECT_EQ(st().selWindow, 0) << "Shift-clicks leave the primary";
    settle();
    deskShot("desk_arrange_three.png");

    const auto press = [&](const char* tip) {
        auto* b = screen->findChild<QPushButton*>(QStringLiteral("pcArrange_") + QString::fromLatin1(tip));
        ASSERT_NE(b, nullptr) << tip;
        clickAt(b, b->rect().center());
    };
    const std::size_t steps = st().canvas.undoStack.size();
    press("Align left");
    ASSERT_TRUE(waitUntil([&] { return st().canvas.undoStack.size() == steps + 1; }));
    EXPECT_NEAR(frameOf(1).x, frameOf(0).x, 0.5);
    EXPECT_NEAR(frameOf(2).x, frameOf(0).x, 0.5);
    press("Space evenly across");
    ASSERT_TRUE(waitUntil([&] { return st().canvas.undoStack.size() == steps + 2; }));
    settle();
    deskShot("desk_arrange_aligned.png");

    // The arrows nudge the primary by output pixels, through the filter whatever has the focus.
    const double x0 = (*s.customRects)[0].x;
    const double step = 1 / (st().outW() * 0.9);
    const auto movedBy = [&](double pixels) { return std::abs((*scene(1).customRects)[0].x - (x0 + pixels * step)) < 1e-9; };
    xdotool({QStringLiteral("key"), QStringLiteral("Right")});
    ASSERT_TRUE(waitUntil([&] { return movedBy(1); }));
    xdotool({QStringLiteral("key"), QStringLiteral("shift+Right")});
    ASSERT_TRUE(waitUntil([&] { return movedBy(11); })) << ((*s.customRects)[0].x - x0) / step;
    const std::size_t afterNudge = st().canvas.undoStack.size();
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+z")});
    ASSERT_TRUE(waitUntil([&] { return st().canvas.undoStack.size() == afterNudge - 1; }));
    EXPECT_TRUE(movedBy(1)) << "one undo for one key: " << ((*scene(1).customRects)[0].x - x0) / step;

    // The selected box shows its Source and Box tabs on the desk; a locked box's panel.
    st().selWindow = 1;
    pc().edit().boxPropsTab = QStringLiteral("place");
    pc().rebuild();
    ASSERT_TRUE(waitUntil([&] { return screen->findChild<QWidget*>(QStringLiteral("boxPropsTabs")) != nullptr; }));
    settle();
    deskShot("desk_box_tabs.png");
}


TEST_F(CanvasDeskOnXvfb, TheFrameSectionsPickChipThenAClickOnTheStagePicksTheKey)
{
    run(SettingsService::setLiveMicTipSeen());
    // Preview beside Program (the stage surface alone) and the zoomable work area.
    for (const char* layout : {"side", "stage"}) {
        SCOPED_TRACE(layout);
        open();
        st().scenes().active = 2;
        studio(2);
        scene(2).frameStudio = SceneFrameOverlay::newComposite(*scene(2).framePath, false, 0, true).toJson();
        st().previewOn = true;
        st().desk.monLayout = QString::fromLatin1(layout);
        st().desk.sideTab = QStringLiteral("props");
        st().desk.frameSelected = true;
        st().selWindow.reset();
        screen->resize(1280, 800);
        screen->show();
        QApplication::setActiveWindow(screen.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        screen->desk()->requestBuild();
        QWidget* stage = nullptr;
        QAbstractButton* pick = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            stage = screen->findChild<QWidget*>(QStringLiteral("pcStageSurface"));
            pick = testsupport::shownButton(screen.get(), QStringLiteral("Pick"));
            return stage && stage->isVisible() && stage->width() > 100 && pick;
        }));
        settle();
        clickAt(pick, pick->rect().center());
        ASSERT_TRUE(waitUntil([&] { return st().canvas.keyPickMode; }));
        previewFake.script("pickColor", {testsupport::FakeLiveChannel::Answer::of(int64_t(0xFF2040E0))});
        const int asked = previewFake.count("pickColor");
        settle();
        // The desk was built again for the pick: its stage is a new one.
        stage = screen->findChild<QWidget*>(QStringLiteral("pcStageSurface"));
        ASSERT_NE(stage, nullptr);
        clickAt(stage, QPoint(stage->width() * 3 / 10, stage->height() * 3 / 10));
        ASSERT_TRUE(waitUntil([&] { return !st().canvas.keyPickMode; })) << "the click ends the pick";
        EXPECT_EQ(previewFake.count("pickColor"), asked + 1);
        EXPECT_EQ(SceneFrameData::read(scene(2))->chroma.color, 0xFF2040E0u);
        EXPECT_EQ(st().selWindow, std::nullopt) << "the click selects no box";
        screen.reset();
        run(LivePreviewSession::instance().stop());
    }
}

TEST_F(CanvasDeskOnXvfb, TheRailsFrameToolOverTheTickerPanelShowsTheFrameSection)
{
    // The rail's frame tool selected the frame but left an open graphic panel in
    // Properties, so the frame's own section never showed.
    run(SettingsService::setLiveMicTipSeen());
    open();
    studio(2);
    st().previewOn = true;
    st().desk.monLayout = QStringLiteral("stage");
    st().desk.sideTab = QStringLiteral("props");
    st().inspector = StudioInspector::scroll;
    ASSERT_TRUE(showDesk());
    const auto frameTool = [&]() -> RailToolTile* {
        for (QWidget* w : screen->findChildren<QWidget*>())
            if (auto* t = dynamic_cast<RailToolTile*>(w); t && t->isVisible() && t->label() == QStringLiteral("Frame"))
                return t;
        return nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return frameTool() != nullptr; }));
    settle();
    ASSERT_EQ(testsupport::shownButton(screen.get(), QStringLiteral("Pick")), nullptr) << "the ticker panel is up first";
    RailToolTile* tool = frameTool();
    clickAt(tool, tool->rect().center());
    ASSERT_TRUE(waitUntil([&] { return st().desk.frameSelected; }, 3000)) << screen->lastToast().toStdString();
    EXPECT_TRUE(waitUntil([&] { return testsupport::shownButton(screen.get(), QStringLiteral("Pick")) != nullptr; }))
        << "Properties still shows the ticker panel";
    EXPECT_NE(st().inspector, StudioInspector::scroll);
    deskShot("desk_frame_tool_over_ticker.png");
}

TEST_F(CanvasDeskOnXvfb, TheFrameRowsSwitchSelectsTheFrameItPicksOnASceneNotEditedBefore)
{
    // With Program and Preview side by side the desk opens a scene's history only at its
    // first edit, which the pick is: the frame it set stayed unselected, so the frame's
    // section did not follow the pick.
    run(SettingsService::setLiveMicTipSeen());
    open();
    studio(2);
    st().editIdx = 1; // the stage moves on to a scene with no edits yet
    scene(1).framePath.reset();
    scene(1).frameStudio.reset();
    st().previewOn = true;
    st().desk.monLayout = QStringLiteral("side");
    st().desk.sideTab = QStringLiteral("props");
    SceneFrameOverlay& overlay = pc().overlay();
    overlay.pickFile = []() -> QCoro::Task<std::optional<SceneFrameOverlay::Picked>> {
        co_return SceneFrameOverlay::Picked{QStringLiteral("/pictures/window.png"), true};
    };
    pc().placement().places = []() -> QCoro::Task<std::vector<QRectF>> { co_return std::vector<QRectF>{}; };
    ASSERT_TRUE(showDesk());
    // The dock's Frame tab, then the switch of its frame row: turned on, it picks a frame.
    const auto frameSwitch = [&]() -> QWidget* {
        for (QWidget* row : screen->findChildren<QWidget*>(QStringLiteral("frame:0")))
            if (row->isVisible())
                for (QWidget* w : row->findChildren<QWidget*>())
                    if (dynamic_cast<ZqSwitch*>(w) && w->isVisible())
                        return w;
        return nullptr;
    };
    const auto frameTab = [&]() -> QWidget* {
        for (QWidget* w : screen->findChildren<QWidget*>(QStringLiteral("dockTab.frame")))
            if (w->isVisible())
                return w;
        return nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return frameTab() != nullptr; }));
    settle();
    QWidget* tab = frameTab();
    ASSERT_TRUE(tab);
    clickAt(tab, tab->rect().center());
    ASSERT_TRUE(waitUntil([&] { return frameSwitch() != nullptr; }));
    settle();
    QWidget* toggle = frameSwitch();
    clickAt(toggle, toggle->rect().center());
    ASSERT_TRUE(waitUntil([&] { return scene(1).framePath.has_value(); }, 3000)) << "the pick set no frame";
    EXPECT_TRUE(waitUntil([&] { return st().desk.frameSelected; }, 3000)) << "the picked frame is not selected";
    EXPECT_TRUE(waitUntil([&] { return testsupport::shownButton(screen.get(), QStringLiteral("Replace")) != nullptr; }))
        << "Properties does not show the frame's section";
}

} // namespace
} // namespace canvasfixtures
