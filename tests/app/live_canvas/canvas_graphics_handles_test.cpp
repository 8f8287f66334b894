// The channel graphics and shapes on the canvas against the fake engines: per-scene layer
// positions and the ticker throttle, the sticker, overlay and logo handles, the move bar,
// shapes baked to pictures with their re-bake chain, and the layout chooser answered
// through its seam.
#include <QPushButton>
#include <QApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <QVBoxLayout>
#include <QFileInfo>
#include <QRegularExpression>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <qcoro/qcorosignal.h>

#include <cmath>
#include <functional>
#include <vector>

#include "app/config/zq_colors.h"
#include "app/config/app_theme.h"
#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/texts/live_move_bar.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/canvas/live_shapes.h"
#include "app/screens/live_studio/canvas/pc_graphic_handles.h"
#include "app/screens/live_studio/canvas/pc_layout_chooser.h"
#include "app/screens/live_studio/canvas/pc_overlay.h"
#include "app/screens/live_studio/canvas/pc_preview_surface.h"
#include "app/screens/live_studio/canvas/pc_refl_handles.h"
#include "app/screens/live_studio/canvas/pc_work_area.h"
#include "app/screens/live_studio/desk/live_studio_desk.h"
#include "app/screens/live_studio/frames/live_layout_maker.h"
#include "app/screens/live_studio/graphics/live_channel_graphics.h"
#include "app/screens/live_studio/graphics/live_scene_graphics_view.h"
#include "app/screens/live_studio/live_stream_screen.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/texts/live_text_boxes.h"
#include "app/services/live/live_preview_session.h"
#include "app/services/live/live_project_service.h"
#include "app/services/live/live_shape_renderer.h"
#include "app/services/live/live_stream_service.h"
#include "app/widgets/live_shape_gallery.h"
#include "app/widgets/desk/zq_chips.h"
#include "app/widgets/desk/live_appearance_section.h"
#include "app/widgets/desk/zq_segmented.h"
#include "app/widgets/desk/zq_switch.h"
#include "app/widgets/desk/zq_sheet.h"
#include "app/services/live_appearance.h"
#include "support/real_input.h"
#include "canvas_bars.h"
#include "canvas_editing_fixture.h"
#include "canvas_fixtures.h"
#include "engine_qt/embedding.h"
#include "support/event_wait.h"
#include "support/fake_live_engine.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/test_paths.h"
#include "support/virtual_poll_clock.h"

using testsupport::run;
using testsupport::waitUntil;
using namespace canvasfixtures;

namespace {

// A picture of one colour in the test's home.
QString writePicture(const testsupport::IsolatedHome& home, const QString& name, QColor colour, QSize size = QSize(40, 20))
{
    QImage picture(size, QImage::Format_ARGB32);
    picture.fill(colour);
    const QString path = home.path(name.toStdString());
    EXPECT_TRUE(picture.save(path, "PNG"));
    return path;
}

class ChannelGraphicsCanvas : public CanvasEditing {
protected:
    LiveChannelGraphics& gfx() { return *LiveChannelGraphics::of(screen.get()); }
    QString writePicture(const QString& name, QColor colour, QSize size = QSize(40, 20))
    {
        return ::writePicture(home, name, colour, size);
    }
};

} // namespace

TEST_F(ChannelGraphicsCanvas, LayerPositionsReachTheProgramEngineOnlyWhenTheyChange)
{
    open();
    st().previewOn = true;
    st().outputQuality = 1080;
    std::int64_t now = 1000;
    gfx().monotonicMs = [&] { return now; };

    // The ticker's highest place: its bar's top on the canvas's top edge.
    struct Held {
        double barH, own, want;
    };
    for (const Held& h : {Held{48, 5000, 1032}, Held{48, -10, 0}, Held{1080, 500, 1}, Held{2000, 500, 1}}) {
        gfx().scrollFields.height = h.barH;
        scene(0).layerPos = Json{{"scroll", {{"posY", h.own}}}};
        gfx().applyLayerPositions(true);
        EXPECT_DOUBLE_EQ(gfx().scrollPosY, h.want) << h.barH << " " << h.own;
    }
    gfx().scrollFields.height = 48;
    scene(0).layerPos = Json::object();
    gfx().applyLayerPositions(true);
    settle();

    // The same scene pushed twice applies once; a changed own place of the program scene
    // (as an undo leaves it) is applied without another scene going on air.
    fake.clear();
    scene(0).layerPos = Json{{"logo", {{"cx", 0.3}, {"cy", 0.4}, {"scale", 0.2}}}};
    gfx().applyLayerPositions();
    gfx().applyLayerPositions();
    settle();
    EXPECT_EQ(fake.count("updateLogo"), 1);
    EXPECT_DOUBLE_EQ(gfx().logo.logoPos.cx, 0.3);

    // An undo on the desk puts the scene's old place back: it reaches the engine too.
    studio(0);
    scene(0).layerPos["logo"]["cx"] = 0.6;
    ASSERT_TRUE(pc().layoutCheckpoint());
    ASSERT_TRUE(waitUntil([&] { return gfx().logo.logoPos.cx == 0.6; }));
    settle();
    fake.clear();
    pc().layoutUndo();
    EXPECT_DOUBLE_EQ(scene(0).layerPos["logo"]["cx"].get<double>(), 0.3);
    ASSERT_TRUE(waitUntil([&] { return fake.count("updateLogo") == 1; })) << fake.count("updateLogo");
    EXPECT_DOUBLE_EQ(gfx().logo.logoPos.cx, 0.3);
    st().desk.studioMode = false;

    // A forced apply without a change sends only the other ticker, and never an empty one.
    struct Other {
        const char* text;
        int sent;
    };
    for (const Other& o : {Other{"Second ticker", 1}, Other{"   ", 0}}) {
        gfx().scrolls[1] = Json{{"text", o.text}};
        settle();
        fake.clear();
        gfx().applyLayerPositions(true);
        settle();
        EXPECT_EQ(fake.count("updateLogo"), 0) << o.text;
        EXPECT_EQ(fake.count("updateScroll"), o.sent) << o.text;
    }

    // The throttle: one update per 30 ms, forced ones always, also after the clock went back.
    struct Nudge {
        std::int64_t step;
        bool force;
        int total;
    };
    const Nudge nudges[] = {{0, false, 1}, {10, false, 1}, {0, true, 2}, {-500, true, 3}, {10, false, 3}, {30, false, 4}};
    fake.clear();
    now += 1000;
    for (const Nudge& n : nudges) {
        now += n.step;
        gfx().nudgeScrollLive(n.force);
        settle();
        EXPECT_EQ(fake.count("updateScroll"), n.total) << n.step << " " << n.force;
    }

    // The edit button sits at the bar's right end, inside the right gap.
    for (const double W : {960.0, 480.0}) {
        const QRectF r = PcGraphicHandles::scrollButtonRect(48, 200, 200, 1920, 1080, W, W * 9 / 16);
        EXPECT_NEAR(W - r.left(), 200.0 / 1920 * W + 34, 1e-9) << W;
        EXPECT_NEAR(r.center().y(), (1080.0 - 200 - 24) / 1080 * W * 9 / 16, 1e-9) << W;
        // A bar thinner than the button on the bottom edge: the button stays on the preview.
        EXPECT_DOUBLE_EQ(PcGraphicHandles::scrollButtonRect(48, 0, 200, 1920, 1080, W, W * 9 / 16).bottom(), W * 9 / 16);
    }
}

TEST_F(ChannelGraphicsCanvas, StickerOverlayAndLogoHandles)
{
    // Frames and steps as plain numbers.
    EXPECT_DOUBLE_EQ(PcGraphicHandles::stickerRect(0.5, 0.5, 0.001, 1, 500, 300).width(), 20);
    EXPECT_DOUBLE_EQ(PcGraphicHandles::stickerRect(0.5, 0.5, 3, 0.5, 500, 300).width(), 500);
    EXPECT_DOUBLE_EQ(PcGraphicHandles::logoRect(0.5, 0.5, 0.01, 1000, 500).width(), 28);
    struct Grip {
        double scale, dx, want;
    };
    for (const Grip& g : {Grip{0.3, 50, 0.5}, Grip{0.95, 50, 1.0}, Grip{0.05, -50, 0.03}})
        EXPECT_NEAR(PcGraphicHandles::gripScale(g.scale, g.dx, 500), g.want, 1e-12) << g.scale;
    struct Corner {
        int sx, sy;
        double dx, dy, scale, want;
    };
    for (const Corner& c : {Corner{1, 1, 10, 10, 0.2, 0.22}, Corner{1, 1, 10, -10, 0.2, 0.2},
                            Corner{-1, -1, 10, 10, 0.2, 0.18}, Corner{1, 1, 500, 500, 0.2, 0.5},
                            Corner{1, 1, -500, -500, 0.2, 0.05}})
        EXPECT_NEAR(PcGraphicHandles::cornerScale(c.scale, c.sx, c.sy, c.dx, c.dy, 1000), c.want, 1e-12) << c.dx;

    open();
    st().previewOn = true;
    st().desk.studioMode = false;
    PcGraphicHandles& handles = pc().graphicHandles();

    // A sticker whose picture is not there gets no frame; outside studio mode every
    // framed sticker carries its grip.
    StickerItem shown;
    shown.type = QStringLiteral("image");
    shown.imagePath = writePicture(QStringLiteral("sticker.png"), Qt::red);
    StickerItem missing = shown;
    missing.imagePath = home.path("gone.png");
    scene(0).stickers = {missing, shown};
    std::vector<QString> keys;
    for (const PcOverlayItem& item : handles.stickerHandles(500, 300))
        keys.push_back(item.key);
    EXPECT_EQ(keys, (std::vector<QString>{QStringLiteral("sticker_1"), QStringLiteral("sticker_grip_1")}));
    // The frame takes the picture's own shape (40 × 20) once it is measured.
    EXPECT_TRUE(waitUntil([&] { return handles.stickerRatio(*shown.imagePath) == 0.5; }))
        << handles.stickerRatio(*shown.imagePath);
    handles.stickerGrip(1, 50, 500);
    EXPECT_NEAR(scene(0).stickers[1].scale, 0.4, 1e-12);

    // The overlay stops with its centre on the edge; the program engine hears every step.
    gfx().logo.overlayCx = 0.9;
    handles.overlayMove(QPointF(500, 0), 1000, 500);
    settle();
    EXPECT_DOUBLE_EQ(gfx().logo.overlayCx, 1.0);
    EXPECT_EQ(fake.count("updateOverlay"), 1);

    // On the stage of a Preview scene with its own logo place only that place moves, and
    // only the preview engine is told.
    studio(1);
    gfx().logo.logoGlobalPos = {0.8, 0.1, 0.2};
    gfx().logo.logoPos = gfx().logo.logoGlobalPos;
    scene(1).layerPos = Json{{"logo", {{"cx", 0.5}, {"cy", 0.5}, {"scale", 0.2}}}};
    // The Preview monitor starts over for studio mode; the drag comes once it runs again.
    ASSERT_TRUE(waitUntil([&] { return previewFake.count("setFramePaused") > 0; }));
    settle();
    fake.clear();
    previewFake.clear();
    handles.logoMove(true, QPointF(100, 0), 1000, 500);
    handles.logoCorner(true, 1, 1, QPointF(10, 10), 1000);
    settle();
    EXPECT_NEAR(scene(1).layerPos["logo"]["cx"].get<double>(), 0.6, 1e-9);
    EXPECT_NEAR(scene(1).layerPos["logo"]["scale"].get<double>(), 0.22, 1e-9);
    EXPECT_DOUBLE_EQ(gfx().logo.logoPos.cx, 0.8);
    EXPECT_EQ(fake.count("updateLogo"), 0);
    EXPECT_TRUE(waitUntil([&] { return previewFake.count("updateLogo") == 2; })) ;

    // Choosing a graphic's panel keeps a text outside studio mode and clears it inside.
    struct Target {
        bool studio;
        bool textKept;
    };
    for (const Target& t : {Target{false, true}, Target{true, false}}) {
        st().desk.studioMode = t.studio;
        st().selWindow = 0;
        st().selText = 1;
        st().selSticker = 0;
        st().inspector = StudioInspector::scene;
        handles.selectPreviewTarget(StudioInspector::logo);
        EXPECT_EQ(st().inspector, StudioInspector::logo) << t.studio;
        EXPECT_FALSE(st().selWindow.has_value()) << t.studio;
        EXPECT_EQ(st().selText.has_value(), t.textKept) << t.studio;
        EXPECT_EQ(st().selSticker.has_value(), t.textKept) << t.studio;
    }
}

TEST_F(ChannelGraphicsCanvas, TheMoveBarStepsTheTextItNames)
{
    SceneBook book = canvasBook();
    LiveScene& custom = book.landscape.scenes[1];
    custom.texts.push_back(canvasText(QStringLiteral("t3"), 0.976, 0.003));
    book.landscape.active = 1;
    open(book);
    LiveTextBoxes* boxes = LiveTextBoxes::of(screen.get());
    ASSERT_NE(boxes, nullptr);
    LiveMoveBar bar(boxes, QStringLiteral("t3"));
    EXPECT_EQ(bar.label(), QStringLiteral("Box 3"));
    const auto text = [&]() -> LiveText& { return scene(1).texts[2]; };

    bar.arrow(3)->click();
    EXPECT_DOUBLE_EQ(text().x, 0.98);
    bar.arrow(3)->click();
    EXPECT_DOUBLE_EQ(text().x, 0.98);
    bar.arrow(1)->click();
    EXPECT_DOUBLE_EQ(text().y, 0.0);

    // The line mode already set does nothing.
    QSignalSpy changes(boxes, &LiveTextBoxes::changed);
    emit bar.lineMode()->activated(0);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_FALSE(text().multiline);

    // A locked text keeps its line mode but the arrows still move it.
    text().locked = true;
    bar.refresh();
    EXPECT_FALSE(bar.lineMode()->isEnabled());
    EXPECT_TRUE(bar.arrow(0)->isEnabled());
    bar.arrow(0)->click();
    EXPECT_DOUBLE_EQ(text().x, 0.975);

    // An undo replaces the scene: the bar moves the restored text of that id.
    LiveScene restored = scene(1);
    restored.texts[2].x = 0.5;
    scene(1) = restored;
    bar.arrow(3)->click();
    EXPECT_DOUBLE_EQ(scene(1).texts[2].x, 0.505);
}

// The shape panel shows the selected shape and edits that one: two shapes added from the
// top bar, each edited through its panel; a text box added after them takes the
// selection from the shape.
TEST_F(ChannelGraphicsCanvas, ThePanelShowsAndEditsTheShapeThatIsSelected)
{
    open();
    studio(0);
    st().editBoxes = true;
    screen->resize(1280, 800);
    screen->show();
    emit screen->studioChanged();
    settle();
    ShapePreset preset = shapePresets().front();
    preset.width = 0.3;
    preset.height = 0.3;
    pc().shapes().gallery = [preset](QWidget*) -> QCoro::Task<std::optional<ShapePreset>> { co_return preset; };
    const auto shownPanel = [&](const QString& id) -> QWidget* {
        for (QWidget* w : screen->findChildren<QWidget*>(QStringLiteral("shape:") + id))
            if (w->isVisible())
                return w;
        return nullptr;
    };
    const auto press = [&](const char* pill) {
        auto* button = screen->findChild<QAbstractButton*>(QString::fromLatin1(pill));
        ASSERT_TRUE(button && button->isVisible()) << pill;
        testsupport::clickOn(button);
    };
    const auto addShape = [&]() -> QString {
        const std::size_t before = scene(0).texts.size();
        press("deskAddShape");
        EXPECT_TRUE(waitUntil([&] { return scene(0).texts.size() == before + 1; }));
        settle();
        return scene(0).texts.back().shape ? scene(0).texts.back().id : QString();
    };
    const auto kindOf = [&](const QString& id) {
        for (const LiveText& t : scene(0).texts)
            if (t.id == id && t.shape)
                return ShapeSpec::fromJson(*t.shape).kind;
        return ShapeKind::rect;
    };
    const auto pickKind = [&](const QString& id, int chip) {
        QWidget* panel = shownPanel(id);
        ASSERT_TRUE(panel) << id.toStdString();
        auto* kinds = panel->findChild<ZqChips*>(QStringLiteral("shapeKinds"));
        ASSERT_TRUE(kinds);
        testsupport::clickOn(kinds->chips().at(chip));
    };

    const QString first = addShape();
    ASSERT_FALSE(first.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return shownPanel(first) != nullptr; }, 3000)) << "the first shape has its panel";
    const ShapeKind firstKind = kindOf(first);
    const QString second = addShape();
    ASSERT_FALSE(second.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return shownPanel(second) != nullptr; }, 3000)) << "the panel follows the new selection";
    EXPECT_FALSE(shownPanel(first));

    pickKind(second, 1);   // "Circle"
    ASSERT_TRUE(waitUntil([&] { return kindOf(second) == ShapeKind::ellipse; }, 5000));
    EXPECT_EQ(kindOf(first), firstKind) << "the shape not selected is left as it was";

    // The first shape picked again on its own: its panel edits it.
    st().selText = 0;
    for (std::size_t i = 0; i < scene(0).texts.size(); ++i)
        if (scene(0).texts[i].id == first)
            st().selText = int(i);
    emit screen->studioChanged();
    ASSERT_TRUE(waitUntil([&] { return shownPanel(first) != nullptr; }, 3000));
    pickKind(first, 4);   // "Triangle"
    ASSERT_TRUE(waitUntil([&] { return kindOf(first) == ShapeKind::triangle; }, 5000));
    EXPECT_EQ(kindOf(second), ShapeKind::ellipse);

    // A text box added now is the one selection: nothing else keeps its handles.
    const std::size_t texts = scene(0).texts.size();
    press("deskAddText");
    ASSERT_TRUE(waitUntil([&] { return scene(0).texts.size() == texts + 1; }));
    settle();
    EXPECT_EQ(st().selText, int(texts));
    EXPECT_FALSE(st().selWindow || st().selSticker || st().desk.frameSelected || st().canvas.tableSel);
    EXPECT_FALSE(shownPanel(first));
    EXPECT_FALSE(shownPanel(second));
}

// The studio's appearance switched in the More sheet while a shape's panel is open: the
// panel is drawn again in the new look, on the same shape, without choosing it again.
TEST_F(ChannelGraphicsCanvas, AnAppearanceSwitchKeepsTheOpenShapePanel)
{
    open();
    studio(0);
    st().editBoxes = true;
    screen->resize(1280, 800);
    screen->show();
    emit screen->studioChanged();
    settle();
    ShapePreset preset = shapePresets().front();
    pc().shapes().gallery = [preset](QWidget*) -> QCoro::Task<std::optional<ShapePreset>> { co_return preset; };
    const auto shownPanel = [&](const QString& id) -> QWidget* {
        for (QWidget* w : screen->findChildren<QWidget*>(QStringLiteral("shape:") + id))
            if (w->isVisible())
                return w;
        return nullptr;
    };
    auto* add = screen->findChild<QAbstractButton*>(QStringLiteral("deskAddShape"));
    ASSERT_TRUE(add && add->isVisible());
    testsupport::clickOn(add);
    ASSERT_TRUE(waitUntil([&] { return !scene(0).texts.empty() && scene(0).texts.back().shape; }));
    const QString id = scene(0).texts.back().id;
    ASSERT_TRUE(waitUntil([&] { return shownPanel(id) != nullptr; }, 3000));

    for (const ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
        auto* more = screen->findChild<QAbstractButton*>(QStringLiteral("deskMore"));
        ASSERT_TRUE(more && more->isVisible());
        testsupport::clickOn(more);
        ZqSegmented* choice = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            for (LiveAppearanceSection* section : screen->window()->findChildren<LiveAppearanceSection*>())
                if (section->isVisible())
                    choice = section->choice();
            return choice != nullptr;
        }));
        const int segment = mode == ThemeMode::dark ? 1 : 0;
        QTest::mouseClick(choice, Qt::LeftButton, {}, choice->segmentRect(segment).center());
        ASSERT_TRUE(waitUntil([&] { return LiveAppearance::instance().value() == mode; }));
        for (ZqSheet* sheet : screen->window()->findChildren<ZqSheet*>())
            if (sheet->isVisible())
                sheet->close(std::nullopt);
        settle();
        EXPECT_TRUE(waitUntil([&] { return shownPanel(id) != nullptr; }, 3000))
            << "the shape's panel after switching to " << (mode == ThemeMode::dark ? "dark" : "light");
    }
    LiveAppearance::instance().resetForTesting();
}

// The sticker panel's settings card under the open sticker in Properties: its words read
// on its own ground in either appearance (the dark desk once drew them light on light).
TEST_F(ChannelGraphicsCanvas, TheStickerSettingsCardReadsInEitherAppearance)
{
    open();
    StickerItem sticker;
    sticker.type = QStringLiteral("image");
    sticker.imagePath = writePicture(QStringLiteral("sticker.png"), QColor(0xC62828), QSize(60, 30));
    scene(st().scenes().active).stickers = {sticker};
    st().selSticker = 0;
    st().inspector = StudioInspector::sticker;
    st().desk.sideTab = QStringLiteral("props");
    // The app's own look around the desk, as the running app has it.
    const ThemeData before = AppTheme::current();
    AppTheme::apply(AppTheme::buildLight());
    screen->resize(1280, 800);
    for (const ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
        const char* look = mode == ThemeMode::dark ? "dark" : "light";
        QCoro::waitFor(LiveAppearance::instance().setMode(mode));
        screen->show();
        screen->desk()->requestBuild();
        QWidget* card = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            card = nullptr;
            for (QWidget* w : screen->findChildren<QWidget*>(QStringLiteral("liveStickerSettings")))
                if (w->isVisible())
                    card = w;
            return card != nullptr;
        })) << look;
        settle();
        const QImage shot = card->grab().toImage();
        // Each word against the ground beside it: the card's top margin for the title, the
        // header's own margin for a section's name.
        const auto reads = [&](const QString& words, QPoint groundAt) {
            const QLabel* found = nullptr;
            for (QLabel* label : card->findChildren<QLabel*>())
                if (label->isVisible() && label->text() == words)
                    found = label;
            ASSERT_NE(found, nullptr) << words.toStdString();
            // The ink as drawn: the pixel of the words that stands out most from the ground.
            const QColor ground = shot.pixelColor(groundAt);
            const QRect at(found->mapTo(card, QPoint()), found->size());
            QColor ink = ground;
            for (int y = at.top(); y <= at.bottom(); ++y)
                for (int x = at.left(); x <= at.right(); ++x)
                    if (const QColor p = shot.pixelColor(x, y); AppTheme::contrast(ground, p) > AppTheme::contrast(ground, ink))
                        ink = p;
            EXPECT_GE(AppTheme::contrast(ground, ink), 4.5) << words.toStdString() << " in " << look << ": "
                                                            << ink.name().toStdString() << " on " << ground.name().toStdString();
        };
        reads(QStringLiteral("Settings"), QPoint(card->width() / 2, 2));
        QWidget* header = card->findChild<QWidget*>(QStringLiteral("stickerSectionRow_pos"));
        ASSERT_NE(header, nullptr);
        reads(QStringLiteral("Position & Size"), header->mapTo(card, QPoint(header->width() / 2, 2)));
        // The grid's cells are the desk's controls: its control fill, the accent fill when
        // lit, never the app's own look.
        const ZqColors& desk = ZqColors::of(card);
        for (QPushButton* cell : card->findChildren<QPushButton*>()) {
            if (!cell->objectName().startsWith(QLatin1String("stickerGrid_")) || !cell->isVisible())
                continue;
            const bool lit = cell->property("selected").toBool();
            const QColor ground = shot.pixelColor(cell->mapTo(card, QPoint(cell->width() / 2, 3)));
            EXPECT_EQ(ground, QColor::fromRgba(lit ? desk.accentFill : desk.control))
                << cell->objectName().toStdString() << " in " << look << ": " << ground.name().toStdString();
        }
    }
    LiveAppearance::instance().resetForTesting();
    AppTheme::apply(before);
}

TEST_F(ChannelGraphicsCanvas, ShapesAreBakedAtOutputSizeAndReBakedOnce)
{
    const auto [pw, ph] = LiveShapes::presetSize(0.5, 0.25, true);
    EXPECT_DOUBLE_EQ(pw, 0.8);
    EXPECT_DOUBLE_EQ(ph, 0.1265625);
    EXPECT_NEAR(LiveShapes::pxPerCanvasPx(1280, false), 2.0 / 3, 1e-12);
    EXPECT_DOUBLE_EQ(LiveShapes::pxPerCanvasPx(0, false), 1.0);

    open();
    st().outputQuality = 720;
    LiveShapes& shapes = pc().shapes();
    std::vector<std::function<void()>> fires;
    shapes.startTimer = [&](int ms, std::function<void()> fire) {
        EXPECT_EQ(ms, LiveShapes::kRebakeMs);
        fires.push_back(std::move(fire));
    };
    ShapePreset preset = shapePresets().front();
    preset.width = 0.5;
    preset.height = 0.5;
    shapes.gallery = [preset](QWidget*) -> QCoro::Task<std::optional<ShapePreset>> { co_return preset; };

    run(shapes.addShape());
    LiveText& added = scene(0).texts.back();
    ASSERT_TRUE(added.shape && added.fillImage);
    EXPECT_EQ(QImageReader(*added.fillImage).size(), QSize(640, 360));
    EXPECT_EQ(st().selText, static_cast<int>(scene(0).texts.size()) - 1);

    // A resize and its save: one re-bake changes the picture and commits; its own save
    // starts one more that finds nothing to change.
    run([&]() -> QCoro::Task<void> {
        for (std::function<void()> fire : std::exchange(fires, {}))
            fire();
        co_return;
    }());
    ASSERT_TRUE(waitUntil([&] { return fires.empty() && !shapes.rebakePending(); }));
    scene(0).texts.back().boxW = 0.25;
    const QString before = *scene(0).texts.back().fillImage;
    screen->saveScenes();
    ASSERT_EQ(fires.size(), 1u);
    std::exchange(fires, {}).front()();
    ASSERT_TRUE(waitUntil([&] { return !fires.empty(); })) << "the commit saves once";
    EXPECT_NE(*scene(0).texts.back().fillImage, before);
    EXPECT_EQ(QImageReader(*scene(0).texts.back().fillImage).size(), QSize(320, 360));
    const QString bookAfter = st().bookText;
    std::exchange(fires, {}).front()();
    settle();
    settle();
    EXPECT_TRUE(fires.empty()) << "nothing changed: no further save";
    EXPECT_EQ(st().bookText, bookAfter);

    // A locked shape's panel is disabled and its changes are refused.
    LiveText& shape = scene(0).texts.back();
    shape.locked = true;
    const Json kept = *shape.shape;
    std::unique_ptr<QWidget> panel(shapes.shapePanel(shape.id, nullptr));
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->objectName(), QStringLiteral("shape:") + shape.id);
    ShapeSpec other = ShapeSpec::fromJson(kept);
    other.kind = ShapeKind::ellipse;
    run(shapes.shapeSet(shape.id, other));
    EXPECT_EQ(*scene(0).texts.back().shape, kept);

    // A newer bake of the same shape cancels the one still painting: the old one gives
    // nothing and the newer picture is the one shown.
    QTimer gate;
    gate.setSingleShot(true);
    std::vector<LiveShapes::BakeCancel> flags;
    shapes.bake = [&](ShapeSpec, double, double, double,
                      LiveShapes::BakeCancel cancelled) -> QCoro::Task<std::optional<QString>> {
        flags.push_back(cancelled);
        const QString picture = QStringLiteral("/tmp/shape-%1.png").arg(flags.size());
        co_await qCoro(&gate, &QTimer::timeout);
        co_return cancelled && cancelled->load() ? std::nullopt : std::optional<QString>(picture);
    };
    const PcEditTicket ticket = shapes.shapeTicket();
    auto older = shapes.shapeBake(ticket, shape.id);
    auto newer = shapes.shapeBake(ticket, shape.id);
    ASSERT_EQ(flags.size(), 2u);
    ASSERT_TRUE(flags[0] && flags[1]);
    EXPECT_TRUE(flags[0]->load()) << "the older bake was not told to stop";
    EXPECT_FALSE(flags[1]->load());
    gate.start(0);
    EXPECT_FALSE(run(std::move(older)));
    EXPECT_TRUE(run(std::move(newer)));
    EXPECT_EQ(*scene(0).texts.back().fillImage, QStringLiteral("/tmp/shape-2.png"));

    // A shape that goes has its bake cancelled at the next save.
    auto gone = shapes.shapeBake(ticket, shape.id);
    ASSERT_EQ(flags.size(), 3u);
    scene(0).texts.pop_back();
    screen->saveScenes();
    EXPECT_TRUE(flags[2]->load()) << "the bake of a removed shape runs on";
    gate.start(0);
    EXPECT_FALSE(run(std::move(gone)));
}

// A vector shape too costly to paint at the size it is given keeps the picture it had,
// and the studio says why instead of showing the old picture without a word.
TEST_F(ChannelGraphicsCanvas, AVectorRefusedAtItsSizeKeepsItsPictureAndSaysWhy)
{
    open();
    st().outputQuality = 1080;
    LiveShapes& shapes = pc().shapes();
    shapes.startTimer = [](int, std::function<void()>) {};
    ShapePreset preset = shapePresets().front();
    preset.width = 1;
    preset.height = 1;
    shapes.gallery = [preset](QWidget*) -> QCoro::Task<std::optional<ShapePreset>> { co_return preset; };
    run(shapes.addShape());
    LiveText& added = scene(0).texts.back();
    ASSERT_TRUE(added.shape && added.fillImage);
    const QString before = *added.fillImage;

    // Long wide strokes crossing each other all over the picture.
    QString d = QStringLiteral("M500 500");
    uint32_t state = 7;
    for (int i = 1; i < 4500; ++i) {
        state = state * 1664525u + 1013904223u;
        const int x = int(state >> 12) % 1000;
        state = state * 1664525u + 1013904223u;
        d += QStringLiteral(" L%1 %2").arg(x).arg(int(state >> 12) % 1000);
    }
    ShapeSpec costly = ShapeSpec::fromJson(*added.shape);
    costly.kind = ShapeKind::svg;
    costly.svg = QStringLiteral(R"(<svg viewBox="0 0 1000 1000"><path d="%1" fill="none" stroke="red" stroke-width="30"/></svg>)").arg(d);
    added.shape = costly.toJson();
    QStringList told;
    QObject::connect(screen.get(), &LiveStudio::toasted, [&told](const QString& t) { told << t; });
    EXPECT_FALSE(run(shapes.shapeBake(shapes.shapeTicket(), added.id)));
    EXPECT_EQ(*scene(0).texts.back().fillImage, before);
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].startsWith(QStringLiteral("This vector is too detailed to paint at "))) << told[0].toStdString();
}

TEST_F(ChannelGraphicsCanvas, TheBakeIsWholeAndDrawsNoOutsidePicture)
{
    const QString red = writePicture(QStringLiteral("secret.png"), Qt::red, QSize(64, 64));
    ShapeSpec svg;
    svg.kind = ShapeKind::svg;
    svg.svg = QStringLiteral("<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
                             "viewBox='0 0 64 64'><image href='%1' xlink:href='%1' x='0' y='0' width='64' "
                             "height='64'/></svg>")
                  .arg(red);
    const std::optional<QString> baked = run(LiveShapeRenderer::bake(svg, 64, 64, 1));
    ASSERT_TRUE(baked);
    const QImage picture(*baked);
    ASSERT_FALSE(picture.isNull());
    int redPixels = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            redPixels += qRed(picture.pixel(x, y)) > 200 && qAlpha(picture.pixel(x, y)) > 200;
    EXPECT_EQ(redPixels, 0);

    // Two bakes of one shape at once both answer a whole picture, under one hashed name.
    ShapeSpec box = shapePresets().front().spec;
    auto first = LiveShapeRenderer::bake(box, 300, 200, 1);
    auto second = LiveShapeRenderer::bake(box, 300, 200, 1);
    const std::optional<QString> a = run(std::move(first));
    const std::optional<QString> b = run(std::move(second));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(QImage(*a).size(), QSize(300, 200));
    EXPECT_TRUE(QFileInfo(*a).fileName().contains(QRegularExpression(QStringLiteral("^shape_[0-9a-f]{24}_"))));
}

TEST_F(ChannelGraphicsCanvas, TheLayoutChooserAnsweredThroughItsSeam)
{
    EXPECT_EQ(PcLayoutChooser::popupSize(QSize(1280, 800)), QSize(980, 680));
    EXPECT_EQ(PcLayoutChooser::popupSize(QSize(800, 600)), QSize(720, 528));

    open();
    studio(1);
    PcLayoutChooser& chooser = pc().chooser();
    int locks = 0;
    chooser.applyOrientationLock = [&] { ++locks; };
    std::optional<LayoutMakerResult> next;
    QString dialogName;
    bool modal = false;
    chooser.answer = [&](QDialog* dialog, LiveLayoutMakerScreen::Options) -> QCoro::Task<std::optional<LayoutMakerResult>> {
        dialogName = dialog->objectName();
        modal = dialog->isModal() && dialog->isVisible();
        co_return next;
    };

    // Closed: nothing changes, the orientation lock is put back.
    const std::size_t count = st().scenes().scenes.size();
    const Json before = scene(1).customRects ? Json(scene(1).customRects->size()) : Json();
    next.reset();
    run(chooser.changeLayout());
    run(chooser.addSceneWithLayout());
    EXPECT_EQ(st().scenes().scenes.size(), count);
    EXPECT_EQ(locks, 1);
    EXPECT_EQ(dialogName, QStringLiteral("liveCustomFrame"));
    EXPECT_TRUE(modal);

    // "New template": an empty, editable canvas in layout mode.
    next = LayoutMakerResult{std::nullopt, true};
    run(chooser.changeLayout());
    EXPECT_TRUE(scene(1).customRects && scene(1).customRects->empty());
    EXPECT_TRUE(scene(1).texts.empty() && scene(1).windows.empty());
    EXPECT_TRUE(scene(1).boxesEditable);
    EXPECT_TRUE(st().editBoxes);

    // A ready-made arrangement with texts is pinned whole; a blank frame pins nothing.
    const LiveLayoutMakerScreen::Ready& ready = LiveLayoutMakerScreen::_readyWithText().front();
    next = LayoutMakerResult{LiveLayoutMakerScreen::readyResultMap(ready), false};
    run(chooser.changeLayout());
    ASSERT_TRUE(waitUntil([&] { return !scene(1).texts.empty(); }));
    ASSERT_TRUE(scene(1).customRects && !scene(1).customRects->empty());
    for (const SceneRect& r : *scene(1).customRects)
        EXPECT_TRUE(r.pinned);
    for (const LiveText& t : scene(1).texts)
        EXPECT_TRUE(t.pinned);
    EXPECT_FALSE(scene(1).framePath && !scene(1).framePath->isEmpty());

    // A new layout keeps the sources: "Full + lower third" has one box, and the web page of
    // the second box (past its end) moves into the empty first one.
    const auto& withText = LiveLayoutMakerScreen::_readyWithText();
    const auto lowerThird = std::find_if(withText.begin(), withText.end(), [](const LiveLayoutMakerScreen::Ready& r) {
        return r.title == QStringLiteral("Full + lower third");
    });
    ASSERT_NE(lowerThird, withText.end());
    const LiveSource page(LiveSourceType::browser, QStringLiteral("http://127.0.0.1:9/page.html"));
    scene(1).customRects = std::vector<SceneRect>{SceneRect{0, 0, 0.5, 1}, SceneRect{0.5, 0, 0.5, 1}};
    scene(1).windows = {std::nullopt, page};
    next = LayoutMakerResult{LiveLayoutMakerScreen::readyResultMap(*lowerThird), false};
    run(chooser.changeLayout());
    ASSERT_TRUE(waitUntil([&] { return scene(1).customRects && scene(1).customRects->size() == 1; }));
    ASSERT_EQ(scene(1).windows.size(), 1u);
    ASSERT_TRUE(scene(1).windows[0].has_value());
    EXPECT_EQ(scene(1).windows[0]->type, LiveSourceType::browser);
    EXPECT_EQ(scene(1).windows[0]->path, page.path);
    EXPECT_TRUE(st().bookText.contains(QStringLiteral("127.0.0.1:9/page.html"))) << "and saved so";

    next = LayoutMakerResult{Json{{"blankId", "blank_1"}, {"rects", Json::array({{{"x", 0.1}, {"y", 0.1}, {"w", 0.4}, {"h", 0.4}}})}},
                             false};
    run(chooser.changeLayout());
    ASSERT_TRUE(waitUntil([&] { return scene(1).customRects && scene(1).customRects->size() == 1; }));
    EXPECT_FALSE((*scene(1).customRects)[0].pinned);

    // A new scene after three, from the File menu: "Scene 4", every graphic off, selected.
    next = LayoutMakerResult{LiveLayoutMakerScreen::readyResultMap(ready), false};
    ASSERT_NE(screen->desk(), nullptr);
    screen->desk()->newScene();
    ASSERT_TRUE(waitUntil([&] { return st().scenes().scenes.size() == 4u; }));
    const LiveScene& added = scene(3);
    EXPECT_EQ(added.name, QStringLiteral("Scene 4"));
    for (const char* key : {"logo", "clock", "scroll0", "scroll1", "overlay"})
        EXPECT_TRUE(added.presetOff.contains(QLatin1String(key))) << key;
    EXPECT_TRUE(added.adsOff);
    EXPECT_EQ(st().editIdx, 3);
    EXPECT_NE(added.id, scene(1).id);

    // A blank new scene is the Preview scene; left empty, it goes when another is edited.
    next = LayoutMakerResult{std::nullopt, true};
    run(chooser.addSceneWithLayout());
    ASSERT_EQ(st().scenes().scenes.size(), 5u);
    EXPECT_EQ(st().editIdx, 4);
    EXPECT_EQ(pc().edit().freshSceneId, scene(4).id);
    st().editIdx = 1;
    pc().undoScope();
    EXPECT_TRUE(waitUntil([&] { return st().scenes().scenes.size() == 4u; }));
    Q_UNUSED(before);
}

namespace {

// The clock, the logo, the overlay and one sticker over the stage on a real X server.
class GraphicsOnXvfb : public CanvasOnXvfb {
protected:
    LiveChannelGraphics& gfx() { return *LiveChannelGraphics::of(screen.get()); }
    // Shown over the stage of scene 1, which is also the program scene.
    void showGraphics()
    {
        LiveChannelGraphics& g = gfx();
        g.stamp.on = true;
        g.stamp.visible = true;
        g.stampAppliedX = 0.2;
        g.stampAppliedY = 0.2;
        g.logo.logoPath = writePicture(home, QStringLiteral("logo.png"), QColor(0x1565C0), QSize(64, 64));
        g.logo.logoVisible = true;
        g.logo.logoPos = {0.85, 0.15, 0.12};
        g.logo.overlayPath = writePicture(home, QStringLiteral("overlay.png"), QColor(0x2E7D32), QSize(80, 40));
        g.logo.overlayVisible = true;
        g.logo.overlayCx = 0.2;
        g.logo.overlayCy = 0.8;
        g.logo.overlayScale = 0.2;
        g.logo.overlayAspect = 0.5;
        StickerItem sticker;
        sticker.type = QStringLiteral("image");
        sticker.imagePath = writePicture(home, QStringLiteral("sticker.png"), QColor(0xC62828), QSize(60, 30));
        sticker.posX = 0.4;
        sticker.posY = 0.45;
        sticker.scale = 0.15;
        scene(1).stickers = {sticker};
        showStage(1);
    }
    std::optional<QRectF> itemRect(const QString& key)
    {
        for (const PcOverlayItem& item : surface->overlay()->items())
            if (item.key == key)
                return item.rect;
        return std::nullopt;
    }
    QStringList moveOnSurface(QPointF at) { return moveTo(surface->mapTo(area.get(), at.toPoint())); }
    // Presses on `from` (surface pixels), moves in ten steps by `by` and, once `moved`
    // holds, lets go.
    void drag(QPointF from, QPointF by, const std::function<bool()>& moved, const char* shotName = nullptr)
    {
        xdotool(moveOnSurface(from));
        xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
        for (int i = 1; i <= 10; ++i)
            xdotool(moveOnSurface(from + by * i / 10));
        const bool done = waitUntil(moved);
        settle();
        EXPECT_TRUE(done) << "the drag from " << from.x() << ", " << from.y() << " took "
                          << surface->overlay()->draggedKey().value_or(QStringLiteral("nothing")).toStdString();
        if (shotName)
            shot(shotName);
        xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
        settle();
    }
};

} // namespace

TEST_F(GraphicsOnXvfb, TheClockSnapsToAGuideTheLogoScalesByACornerAndAStickerByItsGrip)
{
    open();
    showGraphics();
    st().desk.snapOn = true;
    st().inspector = StudioInspector::stamp;
    pc().rebuild();
    settle();
    const std::optional<QRectF> clock = itemRect(QStringLiteral("clock_handle"));
    ASSERT_TRUE(clock);
    // Towards the canvas's middle: the guide catches the clock's centre at x = 0.5.
    const double W = surface->width();
    const QPointF by((0.5 + 0.004 - gfx().stampAppliedX) * W, 0);
    drag(clock->center(), by, [&] { return !st().canvas.guideXs.empty() && std::abs(gfx().stampAppliedX - 0.5) < 1e-9; },
         "clock_frame_stage.png");
    EXPECT_TRUE(waitUntil([&] { return st().canvas.guideXs.empty(); })) << "no guide after the release";
    EXPECT_NEAR(gfx().stampAppliedX, 0.5, 1e-9);

    // The logo's bottom-right corner 20 px out: the width grows by 40 px of the surface.
    st().inspector = StudioInspector::logo;
    pc().rebuild();
    settle();
    const std::optional<QRectF> corner = itemRect(QStringLiteral("logo_corner_3"));
    ASSERT_TRUE(corner);
    const double scale = gfx().logo.logoPos.scale;
    drag(corner->center(), QPointF(20, 20), [&] { return gfx().logo.logoPos.scale > scale + 0.5 * 40 / W; },
         "logo_frame_corners.png");
    EXPECT_NEAR(gfx().logo.logoPos.scale, scale + 40 / W, 2.0 / W);

    // The sticker's grip 30 px right: its scale grows by 60 px of the surface.
    st().inspector = StudioInspector::sticker;
    st().selSticker = 0;
    pc().rebuild();
    // The frame takes the picture's shape (2 : 1) once it has been measured off the UI thread.
    ASSERT_TRUE(waitUntil([&] {
        const std::optional<QRectF> frame = itemRect(QStringLiteral("sticker_0"));
        return frame && std::abs(frame->height() - frame->width() / 2) < 1e-6
               && itemRect(QStringLiteral("sticker_grip_0")).has_value();
    })) << itemRect(QStringLiteral("sticker_0")).value_or(QRectF()).width() << " x "
        << itemRect(QStringLiteral("sticker_0")).value_or(QRectF()).height() << " ratio "
        << pc().graphicHandles().stickerRatio(*scene(1).stickers[0].imagePath);
    const QRectF grip = *itemRect(QStringLiteral("sticker_grip_0"));
    const double before = scene(1).stickers[0].scale;
    drag(grip.center(), QPointF(30, 0), [&] { return scene(1).stickers[0].scale > before + 0.5 * 60 / W; },
         "sticker_frame_grip.png");
    EXPECT_NEAR(scene(1).stickers[0].scale, before + 60 / W, 2.0 / W);

    st().inspector = StudioInspector::overlay;
    pc().rebuild();
    settle();
    ASSERT_TRUE(itemRect(QStringLiteral("overlay_frame")));
    shot("overlay_frame.png");
}

TEST_F(GraphicsOnXvfb, TheDocksLogoSwitchBringsTheLogoFrameOntoTheStageAtOnce)
{
    // The scene switch changed the scene and the engines, but the stage kept the frames it
    // was built with: with the logo panel already open, the logo showed on the stage with
    // no frame to move or scale it until something else rebuilt the canvas.
    open();
    scene(1).presetOff = {QStringLiteral("logo")};
    showGraphics();
    st().inspector = StudioInspector::logo;
    pc().rebuild();
    settle();
    ASSERT_FALSE(itemRect(QStringLiteral("logo_frame"))) << "switched off on this scene";

    LiveSceneGraphicsView dock(*screen, LiveSceneGraphicsView::Kind::switches, std::nullopt);
    dock.resize(320, 260);
    dock.move(900, 60);
    dock.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dock));
    QWidget* row = dock.findChild<QWidget*>(QStringLiteral("gfx:logo"));
    ASSERT_NE(row, nullptr);
    ZqSwitch* toggle = row->findChild<ZqSwitch*>(QStringLiteral("gfxSwitch"));
    ASSERT_NE(toggle, nullptr);
    const QPoint at = toggle->mapToGlobal(toggle->rect().center());
    xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
             QStringLiteral("1")});
    ASSERT_TRUE(waitUntil([&] { return !scene(1).presetOff.contains(QStringLiteral("logo")); }));
    settle();
    EXPECT_TRUE(itemRect(QStringLiteral("logo_frame"))) << "no logo frame on the stage after the switch";
    EXPECT_TRUE(itemRect(QStringLiteral("logo_corner_3"))) << "the open logo panel selects it: its corners show";
}

TEST_F(GraphicsOnXvfb, AClickOnTheClockTakesTheSelectionFromAReflection)
{
    // The reflection stayed selected beside the clock: its badges kept showing over a
    // canvas whose properties had moved on to the clock.
    open();
    scene(1).windows[0]->refl = LiveReflection();
    scene(1).windows[0]->refl->target = 1;
    showGraphics();
    PcReflHandles::select(pc(), 0);
    settle();
    ASSERT_EQ(PcReflHandles::selected(pc()), 0);
    const std::optional<QRectF> clock = itemRect(QStringLiteral("clock_handle"));
    ASSERT_TRUE(clock);
    xdotool(moveOnSurface(clock->center()) << QStringLiteral("click") << QStringLiteral("1"));
    ASSERT_TRUE(waitUntil([&] { return st().inspector == StudioInspector::stamp; }));
    settle();
    EXPECT_FALSE(PcReflHandles::selected(pc()).has_value()) << "the reflection's badges still show";
    shot("clock_after_reflection.png");
}

TEST_F(GraphicsOnXvfb, ScreenshotsOfTheTickerButtonTheMoveBarTheChooserAndAShape)
{
    SceneBook book = canvasBook();
    book.landscape.active = 1;
    open(book);
    st().previewOn = true;
    st().desk.studioMode = false;
    LiveChannelGraphics& g = gfx();
    g.scrollFields.text = QStringLiteral("Breaking news");
    g.scrollFields.visible = true;
    g.scrollFields.gapR = 200;
    g.scrollPosY = 120;
    bars = std::make_unique<CanvasBars>();
    texture = embedding.textureRegistrar()->registerTexture(&bars->texture);
    st().previewTexture = texture;
    {
        PcPreviewSurface program(pc(), &embedding, false);
        program.resize(800, 450);
        program.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&program));
        embedding.textureRegistrar()->markTextureFrameAvailable(texture);
        settle();
        surface = &program;
        const std::optional<QRectF> button = itemRect(QStringLiteral("scroll_edit"));
        ASSERT_TRUE(button);
        EXPECT_NEAR(800 - button->left(), 200.0 / 1280 * 800 + 34, 1e-9);
        saveShot(program, "scroll_edit_button.png");
        surface = nullptr;
    }

    // The move bar over a dark editor.
    QWidget dark;
    dark.setStyleSheet(QStringLiteral("background:#15171c;"));
    auto* column = new QVBoxLayout(&dark);
    auto* bar = new LiveMoveBar(LiveTextBoxes::of(screen.get()), QStringLiteral("t2"), &dark);
    column->addWidget(bar);
    dark.resize(520, 48);
    dark.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dark));
    settle();
    EXPECT_EQ(bar->label(), QStringLiteral("Box 2"));
    saveShot(dark, "move_bar.png");

    // The chooser itself in its popup over the shown studio.
    screen->resize(1200, 760);
    screen->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
    studio(1);
    auto choosing = pc().chooser().layoutMakerPopup(scene(1).id, *PcLayoutChooser::canvasSize(false));
    QDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        dialog = screen->findChild<QDialog*>(QStringLiteral("liveCustomFrame"));
        return dialog && dialog->isVisible();
    }));
    EXPECT_TRUE(dialog->isModal());
    const QSize window = screen->window()->size();
    EXPECT_EQ(dialog->size(), PcLayoutChooser::popupSize(window).boundedTo(window - QSize(48, 48)));
    settle();
    saveShot(*dialog, "layout_chooser.png");
    dialog->reject();
    EXPECT_FALSE(run(std::move(choosing)).has_value());

    // A shape baked onto the Preview scene, with its frame on the stage.
    ShapePreset preset = shapePresets().front();
    pc().shapes().gallery = [preset](QWidget*) -> QCoro::Task<std::optional<ShapePreset>> { co_return preset; };
    run(pc().shapes().addShape());
    ASSERT_TRUE(scene(1).texts.back().fillImage);
    const QImage baked(*scene(1).texts.back().fillImage);
    ASSERT_FALSE(baked.isNull());
    baked.save(QString::fromStdString((testsupport::buildDir() / "test-output" / "live_canvas" / "baked_shape.png").string()));
    screen->hide();
}
