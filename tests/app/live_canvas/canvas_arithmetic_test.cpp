// The canvas arithmetic without a screen: snapping, drawing order, the channel-graphic
// layers, preset materialising, empty scenes, index fixes after a removal, undo
// snapshots that read back to themselves, and the aids painter's picture.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPaintEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include "app/screens/live_studio/canvas/canvas_graphics.h"
#include "app/screens/live_studio/canvas/canvas_order.h"
#include "app/screens/live_studio/canvas/canvas_scene_ops.h"
#include "app/screens/live_studio/base/canvas_snap.h"
#include "app/screens/live_studio/canvas/live_pc_arrange.h"
#include "app/screens/live_studio/canvas/pc_aids_layer.h"
#include "app/screens/live_studio/canvas/pc_aids_painter.h"
#include "app/screens/live_studio/canvas/pc_box_geometry.h"
#include "app/screens/live_studio/canvas/pc_text_handles.h"
#include "canvas_fixtures.h"
#include "support/event_wait.h"
#include "support/golden_image.h"

using namespace canvasfixtures;

namespace {

// One pixel of a 1024 px axis: exact in binary, so 7 and 8 px are what they say.
constexpr double kPx = 1.0 / 1024;

// Gives the order as text, so a failing row prints readable letters and compares directly with the
// row's const char* want.
std::string orderText(const std::vector<QChar>& items)
{
    std::string out;
    for (QChar c : items)
        out += c.toLatin1();
    return out;
}

// Reads up to the terminating NUL, so the text "" gives an empty list, which the last row of the
// four-moves test relies on.
std::vector<QChar> lettersOf(const char* text)
{
    std::vector<QChar> out;
    for (const char* p = text; *p; ++p)
        out.push_back(QChar::fromLatin1(*p));
    return out;
}

// Returns the measured difference and leaves the limit to the caller. The picture is saved before
// the comparison, so a failing run still leaves something to look at.
double aidsGoldenDifference(const QString& name, const QImage& actual)
{
    // The picture as drawn, beside the other screenshots, to look at.
    const std::filesystem::path shots = testsupport::buildDir() / "test-output" / "live_canvas";
    // QImage::save makes no folders itself; create_directories does, and does nothing when they
    // are already there.
    std::filesystem::create_directories(shots);
    actual.save(QString::fromStdString((shots / (name.toStdString() + ".png")).string()));
    return testsupport::goldenImageDifference("tests/app/live_canvas/golden", name, actual);
}

} // namespace

TEST(CanvasSnap, EdgesCentresThresholdAndTies)
{
    // start, size and the targets are fractions of the axis; axisPx turns their distances into
    // screen pixels. want is the start after snapping, and line is the target that was hit, or
    // nullopt when none was.
    struct Row {
        const char* name;
        std::vector<double> targets;
        double start, size, axisPx;
        double want;
        std::optional<double> line;
    };
    // Distance in pixels is the difference times axisPx: 7 · kPx is 7 px on 1024 but 14 px on
    // 2048, so the same offset snaps only in the first case. For the end row, 0.4 − 3 · kPx + 0.1
    // lies 3 px before 0.5, so the start becomes 0.5 − 0.1 = 0.4. In the two rows with two targets
    // the start is 4 px past the first; the second is 4 px away (a tie, the first wins) and then 3
    // px away (the second wins).
    const Row rows[] = {
        {"7 px from a line snaps", {0.5}, 0.5 + 7 * kPx, 0.1, 1024, 0.5, 0.5},
        {"8 px does not", {0.5}, 0.5 + 8 * kPx, 0.1, 1024, 0.5 + 8 * kPx, std::nullopt},
        {"the end snaps", {0.5}, 0.4 - 3 * kPx, 0.1, 1024, 0.4, 0.5},
        {"equal distances: the earlier target", {0.25, 0.25 + 8 * kPx}, 0.25 + 4 * kPx, 0, 1024, 0.25, 0.25},
        {"a later target only when strictly closer", {0.25, 0.25 + 7 * kPx}, 0.25 + 4 * kPx, 0, 1024, 0.25 + 7 * kPx, 0.25 + 7 * kPx},
        {"zoom 2: 7 screen px is half as far", {0.5}, 0.5 + 7 * kPx, 0.1, 2048, 0.5 + 7 * kPx, std::nullopt},
        {"zoom 2: 3.5 canvas px snaps", {0.5}, 0.5 + 3.5 * kPx, 0.1, 2048, 0.5, 0.5},
        {"no axis length, no snap", {0.5}, 0.5 + kPx, 0.1, 0, 0.5 + kPx, std::nullopt},
    };
    for (const Row& r : rows) {
        const CanvasSnap1 got = canvasSnap1(r.targets, r.start, r.size, r.axisPx);
        // A start found from an end or centre hit comes from a subtraction, so it may differ in
        // the last bits. The line is the target value itself and is compared exactly below.
        EXPECT_DOUBLE_EQ(got.start, r.want) << r.name;
        EXPECT_EQ(got.line, r.line) << r.name;
    }
}

TEST(CanvasSnap, BoxesTextsAndCentredItems)
{
    // A box on a bare scene: safe lines are targets only with the safe area shown.
    LiveScene bare = blankScene(QStringLiteral("bare"));
    // 3 px past the 10 % line, well within reach, so only the last argument decides whether the
    // box snaps.
    const double nearSafe = 0.1 + 3 * kPx;
    // Index −1 matches no box in the scene, so no box is left out of the targets as the moved one.
    CanvasSnapResult off = canvasSnapBox(bare, -1, nearSafe, 0.3, 0.05, 0.05, 1024, 1024, false);
    EXPECT_DOUBLE_EQ(off.x, nearSafe);
    EXPECT_TRUE(off.guideXs.empty());
    CanvasSnapResult on = canvasSnapBox(bare, -1, nearSafe, 0.3, 0.05, 0.05, 1024, 1024, true);
    EXPECT_DOUBLE_EQ(on.x, 0.1);
    EXPECT_EQ(on.guideXs, std::vector<double>{0.1});

    // Start 4 px from the 10 % line, centre 3 px from the usable centre: the centre wins;
    // with both 4 px away the centre line still wins, being earlier in the list. (A right
    // pad keeps the box's end away from the 90 % line.)
    LiveScene right = blankScene(QStringLiteral("right"));
    // Box positions are fractions of the usable area, here 0.9 of the canvas wide. The canvas's 10
    // % line therefore lies at 0.1 / 0.9 ≈ 0.111 in box terms, while guides come back as canvas
    // fractions.
    right.padR = 0.1;
    const double safe = 0.1 / 0.9;
    // The width is chosen so that the centre falls at safe + 4 · kPx + 0.5 − safe − kPx = 0.5 + 3
    // · kPx. Snapping it moves the box left by 3 px, which leaves the start 1 px past the 10 %
    // line.
    CanvasSnapResult closer = canvasSnapBox(right, -1, safe + 4 * kPx, 0.3, 1 - 2 * safe - 2 * kPx, 0.05, 1024, 1024, true);
    EXPECT_NEAR(closer.x, safe + kPx, 1e-12);
    ASSERT_EQ(closer.guideXs.size(), 1u);
    EXPECT_NEAR(closer.guideXs[0], 0.45, 1e-12);
    CanvasSnapResult tie = canvasSnapBox(right, -1, safe + 4 * kPx, 0.3, 1 - 2 * safe, 0.05, 1024, 1024, true);
    EXPECT_NEAR(tie.x, safe, 1e-12);
    ASSERT_EQ(tie.guideXs.size(), 1u);
    // Either winner would put x at safe here, so only the guide tells them apart: 0.5 · 0.9 = 0.45
    // for the centre, 0.1 for the 10 % line.
    EXPECT_NEAR(tie.guideXs[0], 0.45, 1e-12);

    // Pads: the usable centre's guide is drawn at padL + 0.5 · uW of the canvas.
    LiveScene padded = blankScene(QStringLiteral("padded"));
    padded.padL = 0.2;
    padded.padT = 0.25;
    // It is the box's left and top edges that meet the usable centre lines here, 2 px off each;
    // its own centre is near 0.55. The guides convert as 0.2 + 0.5 · 0.8 = 0.6 and 0.25 + 0.5 ·
    // 0.75 = 0.625.
    CanvasSnapResult centre = canvasSnapBox(padded, -1, 0.5 + 2 * kPx, 0.5 - 2 * kPx, 0.1, 0.1, 1024, 1024, false);
    EXPECT_DOUBLE_EQ(centre.x, 0.5);
    EXPECT_DOUBLE_EQ(centre.y, 0.5);
    ASSERT_EQ(centre.guideXs.size(), 1u);
    ASSERT_EQ(centre.guideYs.size(), 1u);
    EXPECT_NEAR(centre.guideXs[0], 0.6, 1e-12);
    EXPECT_NEAR(centre.guideYs[0], 0.625, 1e-12);

    // The other boxes' edges are targets, the moved box's own are not.
    LiveScene custom = customScene();
    // The same rectangle is tried twice and only the index of the moved box changes, so the
    // different results come from leaving that box out of the targets.
    CanvasSnapResult other = canvasSnapBox(custom, 2, 0.6 + 2 * kPx, 0.8, 0.01, 0.01, 1024, 1024, false);
    EXPECT_DOUBLE_EQ(other.x, 0.6);   // box 0's right edge
    CanvasSnapResult self = canvasSnapBox(custom, 0, 0.6 + 2 * kPx, 0.8, 0.01, 0.01, 1024, 1024, false);
    EXPECT_DOUBLE_EQ(self.x, 0.6 + 2 * kPx);   // its own edge is no target

    // Leaving a line: the accumulated position is snapped anew on every step.
    EXPECT_DOUBLE_EQ(canvasSnapBox(bare, -1, 0.5 + 7 * kPx, 0.3, 0.01, 0.01, 1024, 1024, false).x, 0.5);
    // Callers must pass the unsnapped position that the pointer has added up. If the snapped 0.5
    // were fed back in, a slow drag in steps of a pixel or two would never get off the line.
    CanvasSnapResult left = canvasSnapBox(bare, -1, 0.5 + 9 * kPx, 0.3, 0.01, 0.01, 1024, 1024, false);
    EXPECT_DOUBLE_EQ(left.x, 0.5 + 9 * kPx);
    EXPECT_TRUE(left.guideXs.empty());

    // Texts snap to the other texts; a centred point to the canvas lines.
    CanvasSnapResult text = canvasSnapText(custom, QStringLiteral("t2"), 0.4 + 5 * kPx, 0.6, 0.15, 0.1, 1024, 1024, false);
    EXPECT_DOUBLE_EQ(text.x, 0.4);    // t1's right edge (0.1 + 0.3)
    EXPECT_EQ(text.guideXs, std::vector<double>{0.4});
    // With the last flag on, 0.95 is a target as well as the 0.1 line used above; the point is 3
    // px from it across and 1 px from the middle down.
    CanvasSnapResult point = canvasSnapCenter(0.95 + 3 * kPx, 0.5 + kPx, 0, 0, 1024, 1024, true);
    EXPECT_DOUBLE_EQ(point.x, 0.95);
    EXPECT_DOUBLE_EQ(point.y, 0.5);
}

TEST(CanvasOrder, FourMovesWithRunsAsBlocks)
{
    // The list runs from back to front: "top" moves letters to its end, "bottom" to its start.
    // moving names the selected letters, and a want equal to items marks a move that must change
    // nothing.
    struct Row {
        const char* items;
        const char* moving;
        const char* move;
        const char* want;
    };
    // Neighbouring selected letters step as one block: BC up passes D and gives ADBCE. Separated
    // ones step on their own: with BD up, B passes C and D passes E, giving ACBED. A block already
    // at its end stays, and an unknown move such as "sideways" leaves the order as it was.
    const Row rows[] = {
        {"ABCDE", "BC", "top", "ADEBC"},    {"ABCDE", "BC", "bottom", "BCADE"},
        {"ABCDE", "BC", "up", "ADBCE"},     {"ABCDE", "BC", "down", "BCADE"},
        {"ABCDE", "BD", "up", "ACBED"},     {"ABCDE", "BD", "down", "BADCE"},
        {"ABCDE", "E", "top", "ABCDE"},     {"ABCDE", "A", "bottom", "ABCDE"},
        {"ABCDE", "E", "up", "ABCDE"},      {"ABCDE", "A", "down", "ABCDE"},
        {"ABCDE", "C", "sideways", "ABCDE"}, {"", "A", "up", ""},
    };
    for (const Row& r : rows) {
        const QString moving = QString::fromLatin1(r.moving);
        const std::vector<QChar> in = lettersOf(r.items);
        // The order function knows nothing about boxes or texts: it takes the list, a test for
        // what is selected and the name of the move, and returns a new list without touching the
        // input.
        const std::vector<QChar> out =
            canvasOrderMoved<QChar>(in, [&](const QChar& c) { return moving.contains(c); }, QString::fromLatin1(r.move));
        EXPECT_EQ(orderText(out), r.want) << r.items << " " << r.moving << " " << r.move;
        // canvasSameOrder has to agree with the table on which moves did nothing, the unknown move
        // and the empty list included.
        EXPECT_EQ(canvasSameOrder(in, out), std::string(r.items) == r.want);
    }
}

TEST(CanvasOrder, ScenesRenumberBoxesAndPermuteFreeTexts)
{
    // Boxes without z start from the largest-first order; the first change writes every z.
    LiveScene custom = customScene();
    // drawOrder returns box indices from back to front, so back() is the topmost box. The argument
    // is false for the landscape canvas.
    EXPECT_EQ(custom.drawOrder(false), (std::vector<int>{0, 1, 2}));
    PcOrderOutcome moved = canvasOrderScene(custom, {2}, {}, QStringLiteral("bottom"), false);
    EXPECT_TRUE(moved.boxesChanged);
    EXPECT_EQ(custom.drawOrder(false), (std::vector<int>{2, 0, 1}));
    const auto& rects = *custom.customRects;
    // Boxes keep their slots in customRects, since other code points at them by index; only z
    // carries the order. The order 2, 0, 1 gives box 2 z 0, box 0 z 1 and box 1 z 2.
    EXPECT_EQ(rects[2].z, 0);
    EXPECT_EQ(rects[0].z, 1);
    EXPECT_EQ(rects[1].z, 2);

    // Already at the top: nothing changes.
    LiveScene again = customScene();
    // Selecting all boxes makes one block that has nowhere to go. The missing z afterwards shows
    // that a move without effect doesn't number the boxes either.
    EXPECT_FALSE(canvasOrderScene(again, {0, 1, 2}, {}, QStringLiteral("top"), false).boxesChanged);
    EXPECT_FALSE(again.customRects->at(0).z.has_value());

    // A framed scene on its preset keeps its boxes; a preset scene gets its own rectangles.
    LiveScene framed = framedScene();
    EXPECT_FALSE(canvasOrderScene(framed, {1}, {}, QStringLiteral("bottom"), false).boxesChanged);
    EXPECT_FALSE(framed.customRects.has_value());
    LiveScene preset = presetScene();
    // A preset scene has no rectangles that could hold a z, so the move first writes the preset's
    // layout into customRects and marks the boxes as editable.
    EXPECT_TRUE(canvasOrderScene(preset, {1}, {}, QStringLiteral("bottom"), false).boxesChanged);
    EXPECT_TRUE(preset.boxesEditable);
    // The preset's top box to the top: the order stays, yet its new rectangles are a
    // change to commit (no z written).
    LiveScene topPreset = presetScene();
    // Taken from drawOrder rather than written as a fixed index, so the case holds whatever order
    // the preset's boxes are drawn in.
    const int topBox = topPreset.drawOrder(false).back();
    EXPECT_TRUE(canvasOrderScene(topPreset, {topBox}, {}, QStringLiteral("top"), false).boxesChanged);
    ASSERT_TRUE(topPreset.customRects.has_value());
    EXPECT_FALSE(topPreset.customRects->at(0).z.has_value());

    // Free texts move around a table cell, which keeps its slot; the selection follows.
    LiveScene texts = blankScene(QStringLiteral("texts"));
    LiveText cell = canvasText(QStringLiteral("cell"), 0, 0);
    // A table id is what makes a text a table cell and takes it out of the free texts' order.
    cell.tableId = QStringLiteral("tb");
    texts.texts = {canvasText(QStringLiteral("a"), 0, 0), cell, canvasText(QStringLiteral("b"), 0, 0),
                   canvasText(QStringLiteral("c"), 0, 0)};
    // The selection is an index into texts, here that of "c", so it must be rewritten when the
    // list is permuted or it would point at another text.
    std::optional<int> selected = 3;
    // The free texts a, b, c become c, a, b and are put back into the free slots 0, 2 and 3, while
    // the cell stays in slot 1. The result is c, cell, a, b, and the selection goes from 3 to 0.
    EXPECT_TRUE(canvasOrderScene(texts, {}, {QStringLiteral("c")}, QStringLiteral("bottom"), false, &selected).textsChanged);
    QStringList ids;
    for (const LiveText& t : texts.texts)
        ids << t.id;
    EXPECT_EQ(ids.join(QLatin1Char(',')), QStringLiteral("c,cell,a,b"));
    EXPECT_EQ(selected, 0);
    // A table cell's id is no free text: nothing moves.
    EXPECT_FALSE(canvasOrderScene(texts, {}, {QStringLiteral("cell")}, QStringLiteral("top"), false).textsChanged);
}

TEST(CanvasGraphics, LayersWithTheirCanvasFrames)
{
    LiveScene scene = blankScene(QStringLiteral("g"));
    CanvasGraphics g;
    g.tickers[0].ready = true;
    g.tickers[0].masterOn = true;
    std::vector<GlobalLayer> layers = canvasLayerGlobals(g, scene, false, 1920, 1080);
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers[0].key, QStringLiteral("scroll"));
    // A ticker with default settings is a 48 px strip along the bottom edge across the full width:
    // 1080 − 48 = 1032.
    EXPECT_EQ(layers[0].rect, (ElementRect{0, 1032, 1920, 48}));

    // set prepares fresh graphics and a blank scene for the row. rect is x, y, width and height in
    // canvas pixels, and moved tells whether this scene has its own place for the graphic.
    struct Row {
        const char* name;
        std::function<void(CanvasGraphics&, LiveScene&)> set;
        bool portrait;
        int outW, outH;
        const char* key;
        ElementRect rect;
        bool moved;
    };
    const Row rows[] = {
        {"logo scale 0 is a 1 px square", [](CanvasGraphics& c, LiveScene&) {
             // The size has a floor of 1 px. Centred on 960, 540, that square starts at 959.5,
             // 539.5.
             c.logoReady = c.logoMasterOn = true;
             c.logoScale = 0;
         }, false, 1920, 1080, "logo", ElementRect{959.5, 539.5, 1, 1}, false},
        {"logo wider than the canvas", [](CanvasGraphics& c, LiveScene&) {
             // The side of the logo is a share of the canvas width and is capped at that width.
             // 1920 px centred on 540 starts at −420, so the square sticks out above and below.
             c.logoReady = c.logoMasterOn = true;
             c.logoScale = 3;
         }, false, 1920, 1080, "logo", ElementRect{0, 540 - 960, 1920, 1920}, false},
        {"the scene's own logo place", [](CanvasGraphics& c, LiveScene& s) {
             c.logoReady = c.logoMasterOn = true;
             // cx and cy are the centre: 0.25 · 1920 = 480 and 0.5 · 1080 = 540. The side is 0.1 ·
             // 1920 = 192, so the square starts at 480 − 96 = 384 and 540 − 96 = 444.
             s.layerPos["logo"] = {{"cx", 0.25}, {"cy", 0.5}, {"scale", 0.1}};
         }, false, 1920, 1080, "logo", ElementRect{384, 444, 192, 192}, true},
        {"the clock moved on this scene", [](CanvasGraphics& c, LiveScene& s) {
             c.clockMasterOn = true;
             // The clock's size comes from a callback, here a fixed 200 × 60, so the result
             // doesn't hang on fonts.
             c.clockSize = [](double, double) { return std::pair<double, double>{200, 60}; };
             // Despite their names x and y place the clock's centre: 192 − 100 = 92 and 108 − 30 =
             // 78. The entry is keyed "stamp" while the layer itself is called "clock".
             s.layerPos["stamp"] = {{"x", 0.1}, {"y", 0.1}};
         }, false, 1920, 1080, "clock", ElementRect{92, 78, 200, 60}, true},
        {"output size 0 counts as canvas pixels", [](CanvasGraphics& c, LiveScene&) {
             // An output of 0 × 0 would make any scaling from output to canvas pixels meaningless,
             // so the values are used as they are. The width is 1920 − 96 = 1824, and posY counts
             // up from the bottom: 1080 − 100 − 48 = 932.
             c.tickers[1].ready = c.tickers[1].masterOn = true;
             c.tickers[1].gapL = 96;
             c.tickers[1].posY = 100;
         }, false, 0, 0, "scroll2", ElementRect{96, 932, 1824, 48}, false},
        {"gaps wider than the output", [](CanvasGraphics& c, LiveScene&) {
             // 1920 − 1000 − 1000 is −80, which is raised to a width of 1 instead of giving a
             // negative rectangle.
             c.tickers[0].ready = c.tickers[0].masterOn = true;
             c.tickers[0].gapL = 1000;
             c.tickers[0].gapR = 1000;
         }, false, 1920, 1080, "scroll", ElementRect{1000, 1032, 1, 48}, false},
        {"ads never moved, portrait canvas", [](CanvasGraphics& c, LiveScene& s) {
             // An entry with x alone doesn't count as a move: the ads keep their default place,
             // the lowest fifth of the canvas (1920 · 0.8 = 1536, height 384), and are not
             // reported as moved.
             c.adsReady = c.adsMasterOn = true;
             s.layerPos["ads"] = {{"x", 0.5}};
         }, true, 1080, 1920, "ads", ElementRect{0, 1536, 1080, 384}, false},
    };
    for (const Row& r : rows) {
        CanvasGraphics c;
        LiveScene s = blankScene(QStringLiteral("g"));
        r.set(c, s);
        const std::vector<GlobalLayer> got = canvasLayerGlobals(c, s, r.portrait, r.outW, r.outH);
        // Must stop the test here, because got[0] below would read past the end of an empty list.
        ASSERT_EQ(got.size(), 1u) << r.name;
        EXPECT_EQ(got[0].key, QString::fromLatin1(r.key)) << r.name;
        EXPECT_EQ(got[0].rect, r.rect) << r.name << " " << got[0].rect.toString().toStdString();
        EXPECT_EQ(got[0].movedOnThisScene, r.moved) << r.name;
    }

    // No logo file: no logo layer even with its switch on.
    CanvasGraphics noFile;
    noFile.logoMasterOn = true;
    EXPECT_TRUE(canvasLayerGlobals(noFile, scene, false, 1920, 1080).empty());

    // One name table: each graphic's five names.
    const auto clock = canvasGraphicByGraphicKey(QStringLiteral("clock"));
    ASSERT_TRUE(clock);
    EXPECT_EQ(clock->layerPosKey, QStringLiteral("stamp"));
    EXPECT_EQ(clock->hiddenLayer, QStringLiteral("time"));
    // Keys of one kind must not be used as another: the second ticker's graphic key is "scroll1",
    // but its element and global keys are "scroll2". "scroll" is the first ticker's layer key, and
    // looking it up as a graphic key finds nothing.
    const auto ticker2 = canvasGraphicByGraphicKey(QStringLiteral("scroll1"));
    ASSERT_TRUE(ticker2);
    EXPECT_EQ(ticker2->elementId, QStringLiteral("scroll2"));
    EXPECT_EQ(ticker2->globalKey, QStringLiteral("scroll2"));
    EXPECT_FALSE(canvasGraphicByGraphicKey(QStringLiteral("scroll")));
}

TEST(CanvasSceneOps, MaterialiseEmptinessAndIndexFixes)
{
    LiveScene preset = presetScene();
    // The return value says whether the scene was changed. A preset scene gets the rectangles of
    // its layout for the orientation passed in; a framed scene on its preset and a scene with its
    // own rectangles are left alone.
    EXPECT_TRUE(canvasMaterialize(preset, false));
    EXPECT_EQ(*preset.customRects, layoutRects(SceneLayout::dual, false));
    EXPECT_TRUE(preset.boxesEditable);
    LiveScene upright = presetScene();
    EXPECT_TRUE(canvasMaterialize(upright, true));
    EXPECT_EQ(*upright.customRects, layoutRects(SceneLayout::dual, true));
    LiveScene framed = framedScene();
    EXPECT_FALSE(canvasMaterialize(framed, false));
    EXPECT_FALSE(framed.customRects.has_value());
    LiveScene custom = customScene();
    EXPECT_FALSE(canvasMaterialize(custom, false));

    struct Empty {
        const char* name;
        std::function<void(LiveScene&)> change;
        bool empty;
    };
    // Empty means a rectangle list without boxes and no text, table or frame. Even an untouched
    // box counts as content. Dropping the list, as the last row does, is not the same as having an
    // empty one: the scene is then on its preset and no longer empty.
    const Empty rows[] = {
        {"blank", [](LiveScene&) {}, true},
        {"one empty box", [](LiveScene& s) { s.addBox(); }, false},
        {"a text", [](LiveScene& s) { s.texts.push_back(canvasText(QStringLiteral("x"), 0, 0)); }, false},
        {"a frame", [](LiveScene& s) { s.framePath = QStringLiteral("/f.png"); }, false},
        {"an empty frame path", [](LiveScene& s) { s.framePath = QString(); }, true},
        {"a table", [](LiveScene& s) { s.tables.emplace_back(QStringLiteral("tb"), false, false); }, false},
        {"on its preset", [](LiveScene& s) { s.customRects.reset(); }, false},
    };
    for (const Empty& r : rows) {
        LiveScene s = blankScene(QStringLiteral("e"));
        r.change(s);
        EXPECT_EQ(canvasSceneEmpty(s), r.empty) << r.name;
    }

    // index, removed, length left → index after
    const int scenes[][4] = {{3, 1, 3, 2}, {1, 1, 3, 1}, {1, 2, 3, 1}, {3, 3, 3, 2}, {0, 0, 2, 0}};
    // Removing an earlier scene shifts the index down, 3 to 2. Removing the current one keeps the
    // index, which now names its successor, unless it was the last: 3 with three scenes left is
    // clamped to 2.
    for (const auto& r : scenes)
        EXPECT_EQ(canvasIndexAfterSceneRemoval(r[0], r[1], r[2]), r[3]) << r[0] << " " << r[1];

    // Unlike a scene index, a selected box is not handed on to its neighbour: removing the
    // selected box clears the selection. Later boxes shift down by one and earlier ones stay.
    EXPECT_EQ(canvasBoxAfterRemoval(3, 1), 2);
    EXPECT_EQ(canvasBoxAfterRemoval(1, 1), std::nullopt);
    EXPECT_EQ(canvasBoxAfterRemoval(0, 1), 0);
    EXPECT_EQ(canvasBoxAfterRemoval(std::nullopt, 1), std::nullopt);
    EXPECT_EQ(canvasElementIdAfterBoxRemoval(QStringLiteral("box:2"), 1), QStringLiteral("box:1"));
    EXPECT_EQ(canvasElementIdAfterBoxRemoval(QStringLiteral("box:1"), 1), std::nullopt);
    // Only an id that begins with "box:" carries a box index. A text whose own id happens to look
    // like a box id must come through unchanged.
    EXPECT_EQ(canvasElementIdAfterBoxRemoval(QStringLiteral("text:box:9"), 1), QStringLiteral("text:box:9"));
}

TEST(CanvasSceneOps, FixtureScenesReadBackToTheirOwnSnapshot)
{
    LiveScene old = customScene();
    Json oldJson = old.toJson();
    // An older book: texts placed with cx/cy, a source pin of zeros, a reflection.
    oldJson["texts"][0].erase("x");
    oldJson["texts"][0].erase("y");
    oldJson["texts"][0]["cx"] = 0.2;
    oldJson["texts"][0]["cy"] = 0.7;
    // Eight zeros give a pin that is present but describes no shape. Reading it must settle on one
    // form at once, or the second writing would differ from the first.
    oldJson["windows"][0]["pin"] = Json::array({0, 0, 0, 0, 0, 0, 0, 0});
    oldJson["windows"][1]["refl"] = {{"target", 0}};
    LiveScene thumbed = framedScene();
    // Gives one scene a thumbnail, so that the check for thumbPath in the loop has something to
    // find if the snapshot ever kept it.
    thumbed.thumbPath = QStringLiteral("/thumbs/framed.jpg");
    const LiveScene scenes[] = {presetScene(), customScene(), framedScene(), portraitScene(), blankScene(QStringLiteral("b")),
                                LiveScene::fromJson(oldJson), thumbed};
    for (const LiveScene& s : scenes) {
        const Json once = s.toJson();
        // Compares the written text rather than the scenes, so each field that reaches the JSON is
        // covered without an equality operator that could miss one.
        EXPECT_EQ(LiveScene::fromJson(once).toJson().dump(), once.dump()) << s.id.toStdString();
        // Undo compares and restores these strings. If reading and writing one again changed it,
        // an unchanged scene would look edited.
        const QString snap = canvasSceneJson(s);
        EXPECT_EQ(canvasSceneJson(canvasSceneFrom(snap)), snap) << s.id.toStdString();
        EXPECT_FALSE(snap.contains(QStringLiteral("thumbPath")));
    }
    // A non-finite number is found, and the normalised scene equals its snapshot again.
    LiveScene bad = customScene();
    (*bad.customRects)[1].x = std::numeric_limits<double>::quiet_NaN();
    // One bad value sits in a box and one in a text, a NaN and an infinity. JSON has no number for
    // either, so such a scene can't read back to itself until it is normalised.
    bad.texts[0].boxW = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(canvasSceneHasNonFinite(bad));
    canvasSceneNormalize(bad);
    EXPECT_FALSE(canvasSceneHasNonFinite(bad));
    EXPECT_EQ(canvasSceneJson(canvasSceneFrom(canvasSceneJson(bad))), canvasSceneJson(bad));
    EXPECT_FALSE(canvasSceneHasNonFinite(customScene()));
}

TEST(CanvasAids, GridSafeFramesAndGuidesAt640x360)
{
    QImage picture(640, 360, QImage::Format_ARGB32);
    picture.fill(QColor(0x20, 0x24, 0x28));
    const PcAidsPainter aids(true, true, {0.25}, {0.75});
    QPainter painter(&picture);
    aids.paint(painter, QSizeF(640, 360));
    // Painting must be finished before the image is saved and its pixels are read.
    painter.end();
    // The golden comparison tolerates small drawing differences between machines; the single
    // pixels below pin down the places that must be exact.
    EXPECT_LT(aidsGoldenDifference(QStringLiteral("aids_640x360"), picture), 1.0);
    // Pink guides exactly on their lines, the grid's thirds, the amber 5 % frame.
    EXPECT_EQ(picture.pixelColor(160, 10), QColor(0xFF, 0x40, 0x81));
    // The first list holds vertical guides and the second horizontal ones: 0.25 · 640 = 160 across
    // and 0.75 · 360 = 270 down.
    EXPECT_EQ(picture.pixelColor(10, 270), QColor(0xFF, 0x40, 0x81));
    // A third of 640 is 213.3 and 5 % of it is 32. These pixels are only required to differ from
    // the background, as the exact blend is left to the golden picture; (100, 100) lies on no line
    // and must be untouched.
    EXPECT_NE(picture.pixelColor(213, 100), QColor(0x20, 0x24, 0x28));
    EXPECT_NE(picture.pixelColor(32, 100), QColor(0x20, 0x24, 0x28));
    EXPECT_EQ(picture.pixelColor(100, 100), QColor(0x20, 0x24, 0x28));

    // Equality goes by content: a second painter built from the same values asks for no repaint,
    // while one changed list or flag does.
    EXPECT_FALSE(aids.shouldRepaint(PcAidsPainter(true, true, {0.25}, {0.75})));
    EXPECT_TRUE(aids.shouldRepaint(PcAidsPainter(true, true, {0.25}, {})));
    EXPECT_TRUE(aids.shouldRepaint(PcAidsPainter(false, true, {0.25}, {0.75})));
    EXPECT_TRUE(PcAidsPainter(false, false, {}, {}).paintsNothing());
}

namespace {

// Counts the paints the aids layer really does.
class CountingAidsLayer : public PcAidsLayer {
public:
    int paints = 0;

protected:
    // Counts first and then lets the real layer draw, so the test sees real pictures as well as
    // the number of paints.
    void paintEvent(QPaintEvent* event) override
    {
        ++paints;
        PcAidsLayer::paintEvent(event);
    }
};

} // namespace

TEST(CanvasAids, TheLayerRepaintsOnlyForADifferentPictureAndLetsThePointerThrough)
{
    CountingAidsLayer layer;
    layer.resize(320, 180);
    EXPECT_TRUE(layer.testAttribute(Qt::WA_TransparentForMouseEvents));
    layer.setPainter(PcAidsPainter(true, false, {}, {0.5}));
    layer.show();
    // show() only asks for a paint, which arrives later through the event loop, so the first one
    // has to be waited for.
    ASSERT_TRUE(testsupport::waitUntil([&] { return layer.paints > 0; }));
    // grab() renders the widget through paintEvent and so raises the count itself. That is why the
    // count to compare with is read after it.
    const QImage drawn = layer.grab().toImage();
    EXPECT_NE(drawn.pixelColor(160, 90), drawn.pixelColor(10, 10)) << "the guide and the centre lines are drawn";
    // An equal painter from the next stage build schedules nothing; a new guide does.
    const int before = layer.paints;
    bool turned = false;
    layer.setPainter(PcAidsPainter(true, false, {}, {0.5}));
    // Proving that no paint comes needs time in which one could. The timer keeps the event loop
    // running for 20 ms, enough for a scheduled update to be delivered and counted.
    QTimer::singleShot(20, [&] { turned = true; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return turned; }));
    EXPECT_EQ(layer.paints, before);
    layer.setPainter(PcAidsPainter(true, false, {0.25}, {0.5}));
    EXPECT_TRUE(testsupport::waitUntil([&] { return layer.paints > before; }));
}

TEST(CanvasTextBox, DrawnBoxCoversWholeOutputPixelsWithinItsLimits)
{
    // boxW and boxH are fractions of the output, W and H the preview size in pixels, and drawn the
    // box expected on the preview.
    struct Row {
        const char* name;
        double boxW, boxH, W, H;
        QRectF drawn;
    };
    // A 1280 × 720 output on a 640 × 360 preview: one output pixel is half a preview pixel.
    const Row rows[] = {
        {"1 x 1 output px is the 24 x 16 least", 1.0 / 1280, 1.0 / 720, 640, 360, QRectF(64, 36, 24, 16)},
        {"a half output pixel rounds up to one", 0.4 / 1280, 0.4 / 720, 640, 360, QRectF(64, 36, 24, 16)},
        {"whole output pixels", 0.3, 0.1, 640, 360, QRectF(64, 36, 192, 36)},
        {"twice the preview at most", 5, 5, 640, 360, QRectF(64, 36, 1280, 720)},
        // A preview smaller than the least box: the least wins, the box sticks out.
        {"tiny preview", 0.5, 0.5, 10, 6, QRectF(1, 0.6, 24, 16)},
    };
    // The corner is 0.1 of the preview, 64 and 36. The size is rounded to output pixels first and
    // then scaled: 0.3 · 1280 = 384 output pixels are 192 on the preview. On the 10 × 6 preview
    // twice its size is 20 × 12, less than the 24 × 16 minimum, so the minimum has to be applied
    // last.
    for (const Row& r : rows) {
        LiveText t = canvasText(QStringLiteral("t"), 0.1, 0.1, r.boxW, r.boxH);
        EXPECT_EQ(PcTextHandles::drawnBox(t, r.W, r.H, 1280, 720), r.drawn) << r.name;
    }
    // Round buttons stay inside the preview; on one smaller than themselves they sit at 0.
    EXPECT_EQ(PcTextHandles::roundButtonAt(QPointF(0, 0), 640, 360), QRectF(0, 0, 26, 26));
    // The far limit is the preview size less the button: 640 − 26 = 614 and 360 − 26 = 334. On the
    // 20 px preview that gives −6, which is raised to 0.
    EXPECT_EQ(PcTextHandles::roundButtonAt(QPointF(640, 360), 640, 360), QRectF(614, 334, 26, 26));
    EXPECT_EQ(PcTextHandles::roundButtonAt(QPointF(10, 10), 20, 20), QRectF(0, 0, 26, 26));
}

TEST(CanvasTextBox, EdgeAndCornerResizeKeepTheirLimits)
{
    using Box = PcTextHandles::Box;
    // dl, dt, dr and db are the pointer's movement in preview pixels for the left, top, right and
    // bottom edge. The last value of a Box is autoSize.
    struct Row {
        const char* name;
        Box from;
        double dl, dt, dr, db;
        Box to;
    };
    // 1000 × 1000 preview px: 1 px is 0.001 of the canvas.
    const Row edges[] = {
        {"left edge past the right stops 0.05 short", {0.2, 0.2, 0.3, 0.2, false}, 900, 0, 0, 0, {0.45, 0.2, 0.05, 0.2, false}},
        {"right edge past the left pushes it to the canvas edge", {0.2, 0.2, 0.3, 0.2, false}, 0, 0, -900, 0,
         {0, 0.2, 0.05, 0.2, false}},
        {"top edge past the bottom stops 0.03 short", {0.2, 0.2, 0.3, 0.2, false}, 0, 900, 0, 0, {0.2, 0.37, 0.3, 0.03, true}},
        {"bottom past the top pushes it up", {0.2, 0.2, 0.3, 0.2, false}, 0, 0, 0, -900, {0.2, 0, 0.3, 0.03, true}},
        {"no edge leaves the canvas", {0.2, 0.2, 0.3, 0.2, false}, -500, -500, 900, 900, {0, 0, 1, 1, true}},
        {"a side step keeps autoSize", {0.2, 0.2, 0.3, 0.2, false}, 0, 0, 100, 0, {0.2, 0.2, 0.4, 0.2, false}},
    };
    // A left edge moved by 0.9 keeps the right one at 0.5, so x stops at 0.5 − 0.05 = 0.45. A
    // right edge moved that far left carries the box along until x is 0. Rows that move the top or
    // bottom edge end with autoSize on; those that move only a side leave it off.
    for (const Row& r : edges) {
        const Box b = PcTextHandles::edgeResize(r.from, r.dl, r.dt, r.dr, r.db, 1000, 1000);
        EXPECT_NEAR(b.x, r.to.x, 1e-9) << r.name;
        EXPECT_NEAR(b.y, r.to.y, 1e-9) << r.name;
        EXPECT_NEAR(b.w, r.to.w, 1e-9) << r.name;
        EXPECT_NEAR(b.h, r.to.h, 1e-9) << r.name;
        EXPECT_EQ(b.autoSize, r.to.autoSize) << r.name;
    }
    const Row corners[] = {
        {"shrinks to 0.05 x 0.03", {0.2, 0.2, 0.3, 0.2, false}, -900, -900, 0, 0, {0.2, 0.2, 0.05, 0.03, true}},
        {"grows to 2 x 2", {0.2, 0.2, 0.3, 0.2, false}, 5000, 5000, 0, 0, {0.2, 0.2, 2, 2, true}},
        {"no vertical movement leaves height and autoSize", {0.2, 0.2, 0.3, 0.2, false}, 100, 0, 0, 0,
         {0.2, 0.2, 0.4, 0.2, false}},
    };
    // The corner takes one movement, passed in dl and dt; dr and db are unused. Its upper limit is
    // a size of 2, not the canvas edge, so unlike an edge drag it may leave the canvas.
    for (const Row& r : corners) {
        const Box b = PcTextHandles::cornerResize(r.from, r.dl, r.dt, 1000, 1000);
        EXPECT_NEAR(b.w, r.to.w, 1e-9) << r.name;
        EXPECT_NEAR(b.h, r.to.h, 1e-9) << r.name;
        EXPECT_EQ(b.autoSize, r.to.autoSize) << r.name;
    }
    // Without a preview size nothing moves.
    const Box same = PcTextHandles::edgeResize({0.2, 0.2, 0.3, 0.2, false}, 10, 10, 10, 10, 0, 1000);
    // Compared exactly, because a width of 0 has to return the box untouched instead of dividing
    // by it.
    EXPECT_EQ(same.x, 0.2);
    EXPECT_EQ(same.w, 0.3);
}

// ---- Box handles: moves, resizes, the aspect-kept corner, angles and fitting ----

namespace {

SceneRect boxAt(double x, double y, double w, double h)
{
    return canvasRect(x, y, w, h);
}

} // namespace

TEST(BoxGeometry, MovesAndResizesStopAtTheirLimits)
{
    struct Case {
        const char* what;
        SceneRect got;
        double x, y, w, h;
    };
    // Right edge at 0.6 and bottom at 0.5, the starting point for most of the limits below.
    const SceneRect r = boxAt(0.2, 0.2, 0.4, 0.3);
    // The moves take a target position, the grip and edge resizes a change. Studio moves keep 0.03
    // of the box on the area, so x runs from 0.03 − w to 0.97; classic moves keep the whole box
    // inside, so x ends at 1 − 0.4 = 0.6. A box 1.5 wide has no such range and keeps its x. At x
    // 0.97 only 0.03 is left for the grip, less than the 0.05 minimum, so the width stays as it
    // was.
    const Case cases[] = {
        {"studio far right stops at 0.97", PcBoxGeometry::studioMove(r, 5, 0.2), 0.97, 0.2, 0.4, 0.3},
        {"studio far left stops at 0.03 - w", PcBoxGeometry::studioMove(r, -5, -5), 0.03 - 0.4, 0.03 - 0.3, 0.4, 0.3},
        {"classic stops flush", PcBoxGeometry::classicMove(r, 5, -5), 0.6, 0, 0.4, 0.3},
        {"classic on a box wider than the area keeps x", PcBoxGeometry::classicMove(boxAt(0.1, 0.2, 1.5, 0.3), 0.4, 0.5),
         0.1, 0.5, 1.5, 0.3},
        {"classic past 0.95 keeps its grip width", PcBoxGeometry::classicGrip(boxAt(0.97, 0.2, 0.2, 0.3), 0.1, 0.1), 0.97,
         0.2, 0.2, 0.4},
        {"grip stops at the far edge", PcBoxGeometry::classicGrip(r, 1, -1), 0.2, 0.2, 0.8, 0.05},
        {"edge narrower than 0.05 stops", PcBoxGeometry::edgeResize(r, 0, 0, -1, 0), 0.2, 0.2, 0.05, 0.3},
        {"left edge never past 0.97", PcBoxGeometry::edgeResize(boxAt(0.9, 0.2, 0.5, 0.3), 0.5, 0, 0, 0), 0.97, 0.2,
         0.43, 0.3},
        {"right edge never below 0.03", PcBoxGeometry::edgeResize(boxAt(-0.5, 0.2, 0.52, 0.3), 0, 0, -0.2, 0), -0.5, 0.2,
         0.53, 0.3},
        {"the one setter: x -1 on w 0.5", PcBoxGeometry::limited(r, -1.0, std::nullopt, 0.5, std::nullopt), -0.47, 0.2,
         0.5, 0.3},
        {"the one setter: sides 0.05 .. 4", PcBoxGeometry::limited(r, std::nullopt, std::nullopt, 9.0, 0.0), 0.2, 0.2, 4,
         0.05},
    };
    // For the edge rows the opposite edge is the anchor: a left edge held at 0.97 with the right
    // at 1.4 leaves 0.43, and a right edge held at 0.03 with the left at −0.5 leaves 0.53. In the
    // setter the new width counts before x is limited: 0.03 − 0.5 = −0.47.
    for (const Case& c : cases) {
        EXPECT_NEAR(c.got.x, c.x, 1e-9) << c.what;
        EXPECT_NEAR(c.got.y, c.y, 1e-9) << c.what;
        EXPECT_NEAR(c.got.w, c.w, 1e-9) << c.what;
        EXPECT_NEAR(c.got.h, c.h, 1e-9) << c.what;
    }
}

TEST(BoxGeometry, TheCornerKeepsTheAspectAndConsumesABadStep)
{
    // A 16:9 box of 320 × 180 px on an 800 × 450 usable area.
    const SceneRect r = boxAt(0.2, 0.2, 0.4, 0.4);
    const double Wu = 800, Hu = 450;
    // The aspect has to be measured in pixels. As fractions this box is 0.4 × 0.4 and would look
    // square.
    const auto px = [&](const SceneRect& s) { return std::pair(s.w * Wu, s.h * Hu); };
    // The two signs name the dragged corner, 1 and 1 being the lower right. The direction that
    // asks for more growth leads: 10 px down is worth only 17.8 px of width, so the 50 px across
    // win and the height follows to 208.125.
    const std::optional<SceneRect> wider = PcBoxGeometry::aspectCorner(r, 1, 1, 50, 10, Wu, Hu);
    ASSERT_TRUE(wider);
    EXPECT_NEAR(px(*wider).first, 370, 1e-9) << "the width grows by the 50 px";
    EXPECT_NEAR(px(*wider).first / px(*wider).second, 16.0 / 9.0, 1e-12);
    const std::optional<SceneRect> taller = PcBoxGeometry::aspectCorner(r, 1, 1, 10, 50, Wu, Hu);
    ASSERT_TRUE(taller);
    EXPECT_NEAR(px(*taller).second, 230, 1e-9) << "the height grows by the 50 px, the width follows";
    EXPECT_NEAR(px(*taller).first / px(*taller).second, 16.0 / 9.0, 1e-12);
    // Dragging the upper left corner outwards means negative movement: the width grows by 40 px to
    // 360, and x and y move so that the opposite corner stays at 0.2 + 0.4 = 0.6.
    const std::optional<SceneRect> upperLeft = PcBoxGeometry::aspectCorner(r, -1, -1, -40, -5, Wu, Hu);
    ASSERT_TRUE(upperLeft);
    EXPECT_NEAR(upperLeft->x + upperLeft->w, 0.6, 1e-12) << "the lower right corner stays";
    EXPECT_NEAR(upperLeft->y + upperLeft->h, 0.6, 1e-12);
    // No value means the step is swallowed and the box stays as it is. Clamping a single side
    // would break the aspect. The cases: 320 − 400 px is negative, 3120 + 400 px is 4.4 of the
    // area, and a right edge at 0.05 moved by 30 / 800 = 0.0375 ends at 0.0125, below 0.03.
    EXPECT_FALSE(PcBoxGeometry::aspectCorner(r, 1, 1, -400, 0, Wu, Hu)) << "below 0.05: consumed";
    EXPECT_FALSE(PcBoxGeometry::aspectCorner(boxAt(0.2, 0.2, 3.9, 3.9), 1, 1, 400, 0, Wu, Hu)) << "above 4: consumed";
    EXPECT_FALSE(PcBoxGeometry::aspectCorner(boxAt(-0.35, 0.2, 0.4, 0.4), 1, 1, -30, 0, Wu, Hu))
        << "the right edge would leave the 3 %: consumed, the aspect is not bent";
    EXPECT_FALSE(PcBoxGeometry::aspectCorner(r, 1, 1, 5, 5, 0, Hu)) << "no area";
}

TEST(BoxGeometry, AnglesNormaliseSnapAndTheQuarterTurnSwapsTheShape)
{
    // The result lies above −180 and goes up to 180 inclusive, so −180 and 540 both become 180 and
    // each direction has a single value.
    struct Norm {
        double in, out;
    };
    for (const Norm n : {Norm{170 + 90, -100}, Norm{-170 - 90, 100}, Norm{540, 180}, Norm{-180, 180}, Norm{360, 0},
                         Norm{-190, 170}, Norm{190, -170}})
        EXPECT_DOUBLE_EQ(PcBoxGeometry::normaliseAngle(n.in), n.out) << n.in;
    // Without shift the angle is drawn to a multiple of 45 only from close by: 43 snaps, 40 at
    // exactly 5 degrees off does not. With shift the nearest multiple is always taken, and a half
    // step goes away from zero, so 22.5 gives 45 and −22.5 gives −45.
    struct Snap {
        double to;
        bool shift;
        double out;
    };
    for (const Snap s : {Snap{43, false, 45}, Snap{39.9, false, 39.9}, Snap{40, false, 40}, Snap{30, true, 45},
                         Snap{22.5, true, 45}, Snap{-22.5, true, -45}, Snap{-178, false, 180}, Snap{-170, false, -170}})
        EXPECT_NEAR(PcBoxGeometry::handleAngle(0, 0, s.to, s.shift), s.out, 1e-9) << s.to << (s.shift ? " shift" : "");
    // 100 + (60 − 30) = 130, which is again 5 degrees short of 135 and therefore stays unsnapped.
    EXPECT_NEAR(PcBoxGeometry::handleAngle(100, 30, 60, false), 130, 1e-9) << "from the start value by the pointer's turn";

    // Width and height swap in pixels, not as fractions: 540 px of height become 540 / 1920 =
    // 0.28125 of the width. The clamped case would need 0.9 · 1920 / 1080 = 1.6 of the height.
    const SceneRect turned = PcBoxGeometry::quarterTurn(boxAt(0.25, 0.25, 0.5, 0.5), 1920, 1080);
    EXPECT_NEAR(turned.w, 0.28125, 1e-12);
    EXPECT_NEAR(turned.h, 0.5 * 1920 / 1080, 1e-12);
    EXPECT_NEAR(turned.x + turned.w / 2, 0.5, 1e-12) << "same centre";
    EXPECT_NEAR(turned.y + turned.h / 2, 0.5, 1e-12);
    EXPECT_DOUBLE_EQ(PcBoxGeometry::quarterTurn(boxAt(0, 0, 0.9, 0.3), 1920, 1080).h, 1.0) << "clamped to 1";
}

TEST(BoxGeometry, AFittedBoxTakesTheMediaShapeCentred)
{
    // w and h are the media size in pixels, outW and outH the output, and bw and bh the expected
    // box as fractions of that output.
    struct Case {
        double w, h;
        int outW, outH;
        double bw, bh;
    };
    const SceneRect r = boxAt(0.3, 0.3, 0.34, 0.34);
    for (const Case c : {Case{1280, 720, 1920, 1080, 0.4, 0.4}, Case{400, 300, 1920, 1080, 400.0 / 1920, 300.0 / 1080},
                         Case{1920, 1080, 1080, 1920, 0.4, 0.1265625},
                         Case{1920, 1920 / 1.78, 1920, 1080, 0.4, 0.3995},
                         Case{40, 30, 1920, 1080, 0.05, 0.05}, Case{0, 0, 1920, 1080, 0.4, 0.4}}) {
        // Media larger than 0.4 of the output is scaled down evenly: 1920 × 1080 on a portrait
        // output is 1.778 × 0.5625, and 0.4 / 1.778 = 0.225 gives 0.4 × 0.1266. Smaller media
        // keeps its own size and is not enlarged. 40 × 30 falls below the 0.05 minimum on both
        // sides, so each is raised and the shape is given up. Without a media size the box is 0.4
        // × 0.4.
        const SceneRect fit = PcBoxGeometry::fitToMedia(r, c.w, c.h, c.outW, c.outH);
        EXPECT_NEAR(fit.w, c.bw, 1e-3) << c.w << "x" << c.h;
        EXPECT_NEAR(fit.h, c.bh, 1e-3) << c.w << "x" << c.h;
        // The box is centred on the area whatever its position was before; the 0.3 it came with is
        // dropped.
        EXPECT_NEAR(fit.x, (1 - fit.w) / 2, 1e-12);
        EXPECT_NEAR(fit.y, (1 - fit.h) / 2, 1e-12);
    }
}
