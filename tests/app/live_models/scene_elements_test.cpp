// The flat element view of a live scene (ids, types, names, stacking, frames in canvas
// pixels, origins, labels) and the writer that puts an edited frame back into the scene.

#include "app/models/live/elements/canvas_space.h"
#include "app/models/live/elements/element_caps.h"
#include "app/models/live/elements/scene_code.h"
#include "app/models/live/elements/scene_element_writer.h"
#include "app/models/live/elements/scene_elements.h"
#include "app/models/live/elements/shape_spec.h"
#include "app/models/live/live_scene.h"

#include <gtest/gtest.h>

#include <QString>

#include <functional>

namespace {

// Takes a box rectangle as fractions, not pixels. With the fixture's side pads of 0.1, the box
// area on a 1920 px canvas starts at 192 and is 1536 wide, so x 0.65 becomes 192 + 0.65 × 1536 =
// 1190.4.
SceneRect fixtureRect(double x, double y, double w, double h, const char* kind = "video", bool pinned = false)
{
    SceneRect r;
    r.x = x;
    r.y = y;
    r.w = w;
    r.h = h;
    r.kind = QString::fromLatin1(kind);
    r.pinned = pinned;
    return r;
}

// A background picture, a camera box, a pip above the frame, an empty sticker box, a
// pinned picture box, a keyed frame with its own rectangle, a star, a picture box, a
// table whose first cell is the third text, a variable text, a second cell, a text
// sticker and a picture sticker.
LiveScene fixtureScene()
{
    // The order in which the sources are passed to Windows sets the box numbers: camera is box:0,
    // pip box:1, the nullopt box:2 and picture box:3. Swapping two of them changes the ids that
    // the tables below look up.
    LiveSource camera(LiveSourceType::camera);
    LiveSource pip(LiveSourceType::camera);
    // Lifts this box out of the common box band: its expected z is 220000, above the frame at
    // 200000, while the other boxes start at 100000.
    pip.aboveFrame = true;
    pip.alpha = 0.5;
    pip.boxRotDeg = 10;
    pip.refl = LiveReflection{};
    LiveSource picture(LiveSourceType::image, QStringLiteral("p.png"));
    LiveScene scene(QStringLiteral("s1"), QStringLiteral("Scene"), SceneLayout::full,
                    LiveScene::Windows{camera, pip, std::nullopt, picture});
    // Entry i is the rectangle of window i, so this list and the Windows list must stay in step.
    // Entry 2 belongs to the nullopt window, which is how an empty box still gets a place and a
    // kind, and entry 3 is the pinned one that has to come out locked.
    scene.customRects = std::vector<SceneRect>{fixtureRect(0, 0, 1, 1), fixtureRect(0.65, 0.6, 0.3, 0.3),
                                               fixtureRect(0.05, 0.05, 0.2, 0.2, "sticker"),
                                               fixtureRect(0.4, 0.1, 0.2, 0.2, "video", true)};
    // The pads narrow the boxes only. Texts, the frame and stickers are measured on the full
    // canvas: the star's x of 0.05 gives 96 px, while box:2 with the same x gives 192 + 0.05 ×
    // 1536 = 268.8.
    scene.padL = 0.1;
    scene.padR = 0.1;
    scene.bgImagePath = QStringLiteral("bg.png");
    scene.framePath = QStringLiteral("frame.png");
    scene.frameRect = std::vector<double>{0.1, 0.1, 0.8, 0.8};

    // Each LiveText is built with an id, its lines and an animation kind. The star and the photo
    // hold one null line, since their content comes from the shape or the image box and not from
    // words.
    LiveText star(QStringLiteral("t0"), {QString()}, QStringLiteral("none"));
    ShapeSpec spec;
    spec.kind = ShapeKind::star;
    star.shape = spec.toJson();
    star.imageBox = true;
    star.x = 0.05;
    star.y = 0.7;
    star.boxW = 0.1;
    star.boxH = 0.1;
    LiveText photo(QStringLiteral("t1"), {QString()}, QStringLiteral("none"));
    photo.imageBox = true;
    photo.variable = QStringLiteral("reporter_photo");
    photo.x = 0.7;
    photo.y = 0.05;
    photo.boxW = 0.1;
    photo.boxH = 0.15;
    LiveText header(QStringLiteral("t2"), {QStringLiteral("Party")}, QStringLiteral("none"));
    header.tableId = QStringLiteral("tb");
    // Row -1 marks the header row, so this cell is named "Header". Body cells count from zero and
    // are shown from one: row 0, column 1 further down becomes "Cell 1, 2".
    header.cellR = -1;
    LiveText headline(QStringLiteral("t3"), {QStringLiteral("Big news")}, QStringLiteral("fade"));
    headline.variable = QStringLiteral("headline");
    headline.fillMode = QStringLiteral("solid");
    headline.fillColor = 0xFFFF0000;
    headline.fillOpacity = 0.5;
    headline.fillRadius = 0.25;
    LiveText cell(QStringLiteral("t4"), {QStringLiteral("12")}, QStringLiteral("none"));
    cell.tableId = QStringLiteral("tb");
    cell.cellR = 0;
    cell.cellC = 1;
    // The order here gives the z values from 250000 upwards. The table has no place of its own in
    // this list; it takes the number just before its first cell, so the star is 250000, the photo
    // 250001, the table 250002 and the header 250003.
    scene.texts = {star, photo, header, headline, cell};
    scene.tables = {LiveTable(QStringLiteral("tb"), true, true)};

    StickerItem words;
    words.id = QStringLiteral("k1");
    words.text = QStringLiteral("Hello   world");
    // The canvas size supplies the aspect ratio. At the expected width of 384 px the height is 384
    // × 250 / 500 = 192, and the writer test relies on the same 2:1 shape.
    words.stickerCanvasW = 500;
    words.stickerCanvasH = 250;
    words.inAnimation = QStringLiteral("fade");
    words.inDelay = 0.25;
    StickerItem pic;
    pic.id = QStringLiteral("k2");
    pic.type = QStringLiteral("image");
    // A zero canvas width leaves no ratio to divide by, and the expected frame is then square:
    // scale 0.1 of 1920 gives 192 by 192, centred on posX 0.8 and posY 0.2, so its left edge is
    // 1536 - 96 = 1440.
    pic.stickerCanvasW = 0;
    pic.scale = 0.1;
    pic.posX = 0.8;
    pic.posY = 0.2;
    scene.stickers = {words, pic};

    // These keys differ from the element ids they act on. "time" hides the clock, and "scroll1"
    // counts from zero, so it switches off the element scroll2 and leaves scroll visible.
    scene.hiddenLayers = {QStringLiteral("time")};
    scene.presetOff = {QStringLiteral("scroll1")};
    scene.hiddenAds = {QStringLiteral("a1"), QStringLiteral("a2")};
    return scene;
}

// Builds the layers that are not stored in the scene, each 100 px below the last so that a mix-up
// shows in the frame: logo at y 10, clock at 110, and so on to weather at 610. The weather layer
// has no row in the expected table, so the size check there also proves that it is left out.
std::vector<GlobalLayer> fixtureGlobals()
{
    std::vector<GlobalLayer> out;
    const char* keys[] = {"logo", "clock", "scroll", "scroll2", "overlay", "ads", "weather"};
    double y = 10;
    for (const char* key : keys) {
        out.push_back({QString::fromLatin1(key), true, ElementRect{20, y, 200, 50}, false});
        y += 100;
    }
    return out;
}

// Returns a pointer into the caller's vector, or null when no id matches. The vector must outlive
// the pointer; with a temporary list the element has to be copied within the same statement.
const LiveElement* findElement(const std::vector<LiveElement>& list, const QString& id)
{
    for (const LiveElement& e : list) {
        if (e.id == id)
            return &e;
    }
    return nullptr;
}

// Compares with a small tolerance because frames are products of fractions and pixels, which need
// not be exact in a double. Four separate EXPECT checks let one run report every side that is off,
// labelled with the element.
void expectRect(const ElementRect& got, const ElementRect& want, const QString& what)
{
    EXPECT_NEAR(got.x, want.x, 1e-6) << what.toStdString();
    EXPECT_NEAR(got.y, want.y, 1e-6) << what.toStdString();
    EXPECT_NEAR(got.w, want.w, 1e-6) << what.toStdString();
    EXPECT_NEAR(got.h, want.h, 1e-6) << what.toStdString();
}

} // namespace

// One table serves both orientations, since only the frames may differ between them. Row order is
// part of the check: the list must run from the bottom layer to the top, and where two elements
// share z 200000 the scene's own frame comes before the global overlay. Global frames are the same
// in both columns because they are handed in as pixels.
TEST(SceneElements, FixtureSceneInBothOrientations)
{
    struct Row {
        const char* id;
        const char* type;
        const char* name;
        int z;
        bool visible;
        bool locked;
        ElementRect landscape;
        ElementRect portrait;
        const char* origin;
    };
    const Row rows[] = {
        {"background", "background", "Background", 0, false, true, {0, 0, 1920, 1080}, {0, 0, 1080, 1920}, "background"},
        {"box:0", "media", "Camera", 100000, true, false, {192, 0, 1536, 1080}, {108, 0, 864, 1920}, "box"},
        {"box:3", "media", "Image", 100001, true, true, {806.4, 108, 307.2, 216}, {453.6, 192, 172.8, 384}, "box"},
        {"box:2", "media", "Empty sticker box", 100002, true, false, {268.8, 54, 307.2, 216}, {151.2, 96, 172.8, 384}, "box"},
        {"frame", "frame", "Overlay", 200000, true, false, {192, 108, 1536, 864}, {108, 192, 864, 1536}, "frame"},
        {"overlay", "frame", "Overlay", 200000, true, false, {20, 410, 200, 50}, {20, 410, 200, 50}, "global"},
        {"box:1", "media", "Camera", 220000, true, false, {1190.4, 648, 460.8, 324}, {669.6, 1152, 259.2, 576}, "box"},
        {"text:t0", "shape", "Star", 250000, true, false, {96, 756, 192, 108}, {54, 1344, 108, 192}, "text"},
        {"text:t1", "image", "Image", 250001, true, false, {1344, 54, 192, 162}, {756, 96, 108, 288}, "text"},
        {"table:tb", "table", "Table", 250002, true, false, {192, 162, 960, 324}, {108, 288, 540, 576}, "table"},
        {"text:t2", "text", "Header", 250003, true, false, {288, 432, 1152, 172.8}, {162, 768, 648, 307.2}, "text"},
        {"text:t3", "text", "headline", 250004, true, false, {288, 432, 1152, 172.8}, {162, 768, 648, 307.2}, "text"},
        {"text:t4", "text", "Cell 1, 2", 250005, true, false, {288, 432, 1152, 172.8}, {162, 768, 648, 307.2}, "text"},
        {"scroll", "scroll", "Scroll 1", 450000, true, false, {20, 210, 200, 50}, {20, 210, 200, 50}, "global"},
        {"scroll2", "scroll", "Scroll 2", 450001, false, false, {20, 310, 200, 50}, {20, 310, 200, 50}, "global"},
        {"ads", "ads", "Advertisement", 460000, true, false, {20, 510, 200, 50}, {20, 510, 200, 50}, "global"},
        {"clock", "clock", "Clock", 470000, false, false, {20, 110, 200, 50}, {20, 110, 200, 50}, "global"},
        {"sticker:k1", "sticker", "Hello world", 480000, true, false, {768, 444, 384, 192}, {432, 906, 216, 108}, "sticker"},
        {"sticker:k2", "sticker", "Sticker", 480001, true, false, {1440, 120, 192, 192}, {810, 330, 108, 108}, "sticker"},
        {"logo", "logo", "Logo", 490000, true, false, {20, 10, 200, 50}, {20, 10, 200, 50}, "global"},
    };
    const LiveScene scene = fixtureScene();
    for (const bool portrait : {false, true}) {
        const std::vector<LiveElement> list = SceneElements::of(scene, portrait, fixtureGlobals());
        // Must be an ASSERT: the loop below indexes rows by the list's position and would read
        // past the table if the list were longer.
        ASSERT_EQ(list.size(), std::size(rows)) << portrait;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const Row& row = rows[i];
            const LiveElement& e = list[i];
            const QString what = QStringLiteral("%1 %2").arg(QString::fromLatin1(row.id)).arg(portrait);
            EXPECT_EQ(e.id, QString::fromLatin1(row.id)) << i;
            EXPECT_EQ(e.type, QString::fromLatin1(row.type)) << what.toStdString();
            EXPECT_EQ(e.name, QString::fromLatin1(row.name)) << what.toStdString();
            EXPECT_EQ(e.z, row.z) << what.toStdString();
            EXPECT_EQ(e.visible, row.visible) << what.toStdString();
            EXPECT_EQ(e.locked, row.locked) << what.toStdString();
            EXPECT_EQ(e.origin.kind, QString::fromLatin1(row.origin)) << what.toStdString();
            expectRect(e.frame, portrait ? row.portrait : row.landscape, what);
        }
        // Origins point at the stored items; cells name their table.
        EXPECT_EQ(findElement(list, "box:2")->origin, (ElementOrigin{"box", 2, std::nullopt}));
        // The number in an origin is the position in the stored vector, not in the element list:
        // k2 is the second sticker, so 1. Stickers carry their id as well, while boxes have only
        // the index.
        EXPECT_EQ(findElement(list, "sticker:k2")->origin, (ElementOrigin{"sticker", 1, QStringLiteral("k2")}));
        EXPECT_EQ(findElement(list, "text:t4")->parent, QStringLiteral("table:tb"));
        EXPECT_EQ(findElement(list, "clock")->scope, ElementScope::global);
        // Counts the ids in the scene's hiddenAds, which are "a1" and "a2". The ads element itself
        // stays visible.
        EXPECT_EQ(findElement(list, "ads")->props["adsHiddenHere"], 2);

        const std::vector<LiveElement> top = SceneElements::layersTopFirst(scene, fixtureGlobals(), portrait);
        ASSERT_EQ(top.size(), list.size());
        // Top-first is the exact mirror of the bottom-first list, ties included, so overlay comes
        // before frame here.
        for (std::size_t i = 0; i < list.size(); ++i)
            EXPECT_EQ(top[i], list[list.size() - 1 - i]);
    }
}

TEST(SceneElements, ElementJsonIsSparseAndOrdered)
{
    const std::vector<LiveElement> list = SceneElements::of(fixtureScene(), false, fixtureGlobals());
    // Compares the dumped text, so key order counts as well as content. Keys at their default are
    // left out: visible and locked appear here because they are false and true, while rotation and
    // opacity appear only for the pip, which sets them to 10 and 0.5.
    EXPECT_EQ(findElement(list, "background")->toJson().dump(),
              R"({"id":"background","type":"background","name":"Background","frame":[0.0,0.0,1920.0,1080.0],"z":0,)"
              R"("visible":false,"locked":true,"style":{"fill":{"kind":"image","asset":"bg.png"}}})");
    EXPECT_EQ(findElement(list, "box:1")->toJson().dump(),
              R"({"id":"box:1","type":"media","name":"Camera","frame":[1190.4,648.0,460.8,324.0],"rotation":10.0,)"
              R"("opacity":0.5,"z":220000,"props":{"source":"camera","slot":"video","userAdded":false,"fit":0,)"
              R"("fitBlur":false,"chroma":false,"crop":[0.0,0.0,0.0,0.0],"contentScale":1.0,"contentOffset":[0.0,0.0],)"
              R"("contentRotation":0.0,"reflection":true}})");
    // Plate alpha 0xFF × 0.5 rounds to 0x80; radius 0.25 of the 172.8 px height.
    EXPECT_EQ(findElement(list, "text:t3")->toJson().dump(),
              R"({"id":"text:t3","type":"text","name":"headline","frame":[288.0,432.0,1152.0,172.8],"z":250004,)"
              R"("style":{"fill":{"kind":"solid","color":2164195328},"radius":43.2},"anim":{"in":{"kind":"fade","ms":500}},)"
              R"("props":{"words":["Big news"],"font":"Poppins","fontPx":64.8,"color":4294967295,"align":"centre",)"
              R"("multiline":false,"autoSize":true,"lineHeight":1.2,"staySec":3.0,"variable":"headline",)"
              R"("fillMovesWithText":false}})");
    // Times are stored in seconds and written in milliseconds: inDelay 0.25 becomes 250. The
    // headline text above has no delay, and its "in" entry has no such key.
    EXPECT_EQ(findElement(list, "sticker:k1")->anim.toJson().dump(),
              R"({"in":{"kind":"fade","ms":500,"delay":250}})");
}

TEST(SceneElements, EdgeCases)
{
    // Without a frame the background shows and no frame element is made; a lone
    // background is the whole top-first list.
    LiveScene bare(QStringLiteral("b"), QStringLiteral("B"), SceneLayout::full, LiveScene::Windows{});
    // A list that is set but empty means no boxes. The next scene leaves customRects alone and
    // still gets a box at index 1.
    bare.customRects = std::vector<SceneRect>{};
    const std::vector<LiveElement> only = SceneElements::layersTopFirst(bare, {}, false);
    ASSERT_EQ(only.size(), 1u);
    EXPECT_TRUE(only[0].visible);
    EXPECT_EQ(only[0].style.fill, (ElementFill{SolidFill{0xFF000000}}));

    // An empty box: only source, slot and userAdded, opacity 1.
    LiveScene empty(QStringLiteral("e"), QStringLiteral("E"));
    // Index 0 is the background, so the first box is at 1. The element is copied because the list
    // is a temporary that ends with this statement.
    const LiveElement box = SceneElements::of(empty, false)[1];
    EXPECT_EQ(box.name, QStringLiteral("Empty box"));
    EXPECT_EQ(box.props.dump(), R"({"source":null,"slot":"video","userAdded":false})");
    EXPECT_EQ(box.opacity, 1);

    // A pinned text is locked; labels are clipped by code points and collapse blanks.
    LiveScene texts(QStringLiteral("t"), QStringLiteral("T"), SceneLayout::full, LiveScene::Windows{});
    texts.customRects = std::vector<SceneRect>{};
    // The first line is blank, so the name must come from the second one, with its outer blanks
    // dropped and the inner run of space, tab and space reduced to one space. When every line is
    // blank, as in the next text, the name falls back to "Text".
    LiveText pinned(QStringLiteral("p"), {QStringLiteral("   "), QStringLiteral("  second \t line ")}, QStringLiteral("none"));
    pinned.pinned = true;
    LiveText blanks(QStringLiteral("b"), {QStringLiteral("   "), QString()}, QStringLiteral("none"));
    LiveText longLine(QStringLiteral("l"), {QString(40, QLatin1Char('a'))}, QStringLiteral("none"));
    // 29 emoji (surrogate pairs) and more: the cut falls between pairs.
    QString faces;
    // Each face takes two QChars, so 31 faces are 62 units but 31 code points, one over the limit
    // of 30. The cut keeps 29 faces, which is why the check uses left(58); cutting at 29 units
    // would split the fifteenth pair.
    for (int i = 0; i < 31; ++i)
        faces += QStringLiteral("😀");
    LiveText emoji(QStringLiteral("m"), {faces}, QStringLiteral("none"));
    texts.texts = {pinned, blanks, longLine, emoji};
    const std::vector<LiveElement> list = SceneElements::of(texts, false);
    EXPECT_TRUE(list[1].locked);
    EXPECT_EQ(list[1].name, QStringLiteral("second line"));
    EXPECT_EQ(list[2].name, QStringLiteral("Text"));
    EXPECT_EQ(list[3].name, QString(29, QLatin1Char('a')) + QStringLiteral("…"));
    EXPECT_EQ(list[4].name, faces.left(58) + QStringLiteral("…"));
    // Exactly 30 characters still fit and stay whole. Above that, 29 are kept and the ellipsis
    // takes the thirtieth place, as with the 40 letters above.
    EXPECT_EQ(SceneElements::_clip(QString(30, QLatin1Char('b')), QStringLiteral("x")), QString(30, QLatin1Char('b')));

    // A text sticker with an empty text is named "Sticker".
    EXPECT_EQ(SceneElements::_clip(QStringLiteral(" \n "), QStringLiteral("Sticker")), QStringLiteral("Sticker"));

    // A type without capabilities of its own gets the default set, and does not fail.
    EXPECT_EQ(ElementCaps::of(QStringLiteral("weather")), ElementCaps{});
    EXPECT_EQ(ElementCaps::of(QStringLiteral("clock")), (ElementCaps{true, false, false, false}));
    EXPECT_EQ(ElementCaps::of(QStringLiteral("sticker")), (ElementCaps{true, true, true, true}));
}

TEST(SceneElements, CanvasAndRectHelpers)
{
    const CanvasSpace land = CanvasSpace::of(false);
    EXPECT_EQ(land.rectFromFractionList(std::vector<double>{0.5, 0.5, 0.25, 0.25}, land.full()), (ElementRect{960, 540, 480, 270}));
    // A list that does not hold four numbers is not read in part; the fallback passed as second
    // argument is returned.
    EXPECT_EQ(land.rectFromFractionList(std::vector<double>{0.5, 0.5, 0.25}, land.full()), land.full());
    // With a canvas width of zero, x and w become 0 where a plain division would give infinity.
    // The height still works as usual: 50 / 100 = 0.5 and 100 / 100 = 1.
    EXPECT_EQ((CanvasSpace{0, 100}.rectToFractions({10, 50, 20, 100})), (std::vector<double>{0, 0.5, 0, 1}));
    EXPECT_EQ(ElementRect::centred(100, 100, 50, 20), (ElementRect{75, 90, 50, 20}));
    // JSON rounds to two decimals. The double nearest to 1.005 lies slightly below it, so it
    // rounds down to 1.0 and not up to 1.01.
    EXPECT_EQ(ElementRect({1.005, 2.344, 3, 4}).toJson().dump(), "[1.0,2.34,3.0,4.0]");
    // Equal rectangles must hash alike, or a hash container would fail to find a key it holds.
    EXPECT_EQ(qHash(ElementRect{1, 2, 3, 4}), qHash(ElementRect{1, 2, 3, 4}));
    // The factor scales the existing alpha and is held between 0 and 1. 0xFF × 0.5 = 127.5 rounds
    // to 0x80; a factor of 2 leaves 0x80 as it is, where doubling would overflow the byte; -1
    // gives 0. The colour bits stay untouched.
    EXPECT_EQ(SceneCode::alpha(0xFF123456, 0.5), 0x80123456);
    EXPECT_EQ(SceneCode::alpha(0x80123456, 2), 0x80123456);
    EXPECT_EQ(SceneCode::alpha(0x80123456, -1), 0x00123456);
}

// Each row asks for one frame, in landscape canvas pixels, on a fresh fixture scene. The check
// function runs only for rows that expect a change, so the others pass nullptr and are held to
// leaving the scene as it was. The pinned box is given its own frame on purpose: locked has to win
// over unchanged.
TEST(SceneElementWriter, EdgeCasesTable)
{
    struct Row {
        const char* name;
        const char* id;
        ElementRect rect;
        WriteStatus status;
        std::function<void(const LiveScene&)> check;
    };
    const Row rows[] = {
        {"clock may not be written", "clock", {0, 0, 10, 10}, WriteStatus::notAllowed, nullptr},
        {"scroll may not be written", "scroll", {0, 0, 10, 10}, WriteStatus::notAllowed, nullptr},
        {"logo may not be written", "logo", {0, 0, 10, 10}, WriteStatus::notAllowed, nullptr},
        {"background", "background", {0, 0, 10, 10}, WriteStatus::notAllowed, nullptr},
        {"advertisement", "ads", {0, 0, 10, 10}, WriteStatus::notAllowed, nullptr},
        {"pinned box, same frame", "box:3", {806.4, 108, 307.2, 216}, WriteStatus::locked, nullptr},
        {"same rectangle", "box:1", {1190.4, 648, 460.8, 324}, WriteStatus::unchanged, nullptr},
        {"box dragged far left", "box:0", {-5000, 0, 1536, 1080}, WriteStatus::changed,
         [](const LiveScene& s) {
             // A box may leave the canvas but not wholly: 0.03 of the box area's width stays in
             // reach, so the left limit is 0.03 minus the box width of 1.0, or -0.97. The width is
             // 1.0 because 1536 px is the whole padded area.
             EXPECT_NEAR((*s.customRects)[0].w, 1.0, 1e-12);
             EXPECT_NEAR((*s.customRects)[0].x, 0.03 - 1.0, 1e-12);
         }},
        {"text half wide at 0.8", "text:t3", {1536, 432, 960, 172.8}, WriteStatus::changed,
         [](const LiveScene& s) {
             // Unlike a box, a text is kept inside the canvas. 1536 / 1920 = 0.8 and 960 / 1920 =
             // 0.5 would end at 1.3, so x moves back to 0.5 and the width is kept.
             EXPECT_DOUBLE_EQ(s.texts[3].x, 0.5);
             EXPECT_DOUBLE_EQ(s.texts[3].boxW, 0.5);
         }},
        {"table cell", "text:t4", {0, 0, 100, 100}, WriteStatus::notAllowed, nullptr},
        {"frame whole canvas", "frame", {0, 0, 1920, 1080}, WriteStatus::changed,
         [](const LiveScene& s) { EXPECT_FALSE(s.frameRect); }},
        {"frame twice as wide", "frame", {0, 0, 3840, 1080}, WriteStatus::changed,
         [](const LiveScene& s) { EXPECT_EQ(s.frameRect, (std::vector<double>{0, 0, 2, 1})); }},
        {"frame five times as wide", "frame", {0, 0, 9600, 1080}, WriteStatus::changed,
         [](const LiveScene& s) { EXPECT_EQ(s.frameRect, (std::vector<double>{0, 0, 4, 1})); }},
        {"sticker full width", "sticker:k1", {0, 300, 1920, 960}, WriteStatus::changed,
         [](const LiveScene& s) { EXPECT_DOUBLE_EQ(s.stickers[0].scale, 0.5); }},
        // Same width, taller: the width follows the height by the 1:2 ratio.
        {"sticker height drag", "sticker:k1", {768, 444, 384, 300}, WriteStatus::changed,
         [](const LiveScene& s) {
             // The height of 300 px asks for a width of 600, so the scale is 600 / 1920 = 0.3125.
             // The position is the sticker's centre, so the left edge at 768 stays put only if
             // posX moves to 768 + 300.
             EXPECT_DOUBLE_EQ(s.stickers[0].scale, 600.0 / 1920);
             EXPECT_DOUBLE_EQ(s.stickers[0].posX, (768 + 300.0) / 1920);
         }},
    };
    for (const Row& row : rows) {
        LiveScene scene = fixtureScene();
        // A full copy lets the check below catch a refused or unchanged write that still touched
        // some field.
        const LiveScene before = scene;
        const std::vector<LiveElement> list = SceneElements::of(scene, false, fixtureGlobals());
        const LiveElement* e = findElement(list, QString::fromLatin1(row.id));
        ASSERT_NE(e, nullptr) << row.name;
        const WriteResult result = SceneElementWriter::setFrame(scene, *e, row.rect, false);
        EXPECT_EQ(result.status, row.status) << row.name;
        if (row.status == WriteStatus::changed && row.check)
            row.check(scene);
        if (row.status != WriteStatus::changed) {
            EXPECT_EQ(scene, before) << row.name;
        }
    }

    // The table answers with its id; a locked frame and a preset box are refused.
    LiveScene scene = fixtureScene();
    // The copy is taken before the temporary list dies at the end of this statement.
    const LiveElement table = *findElement(SceneElements::of(scene, false), "table:tb");
    EXPECT_EQ(SceneElementWriter::setFrame(scene, table, {0, 0, 960, 540}, false),
              (WriteResult{WriteStatus::changed, QStringLiteral("tb")}));
    // This scene is given a layout but no rectangles of its own, so there is no stored rectangle
    // to write to and the answer is missing, not notAllowed.
    LiveScene preset(QStringLiteral("p"), QStringLiteral("P"), SceneLayout::pip);
    const LiveElement presetBox = SceneElements::of(preset, false)[1];
    EXPECT_EQ(SceneElementWriter::setFrame(preset, presetBox, {0, 0, 100, 100}, false).status, WriteStatus::missing);
}

// Writes each movable element back twice, first with its own frame and then 192 px to the right,
// and reads the scene again after all moves. Since the moves pile up in one scene, a write that
// disturbed another moved element would show as a wrong frame at the end.
TEST(SceneElementWriter, EveryWritableElementRoundTrips)
{
    for (const bool portrait : {false, true}) {
        LiveScene scene = fixtureScene();
        const std::vector<LiveElement> list = SceneElements::of(scene, portrait, fixtureGlobals());
        std::vector<QString> moved;
        for (const LiveElement& e : list) {
            const ElementCaps caps = ElementCaps::of(e.type);
            if (!caps.canWrite || !caps.canMove || e.locked || e.scope == ElementScope::global)
                continue;
            // Going from pixels to fractions and back can differ in the last digits, and that must
            // not count as an edit. Table cells pass this check too; they are refused only once
            // the frame differs.
            EXPECT_EQ(SceneElementWriter::setFrame(scene, e, e.frame, portrait).status, WriteStatus::unchanged)
                << e.id.toStdString();
            // The step has to stay clear of the text limit, or the final frame would not match.
            // The tightest case is the photo in portrait: 756 + 192 + 108 = 1056 of 1080 px.
            const WriteResult r = SceneElementWriter::setFrame(scene, e, e.frame.copyWith(e.frame.x + 192), portrait);
            if (e.parent) {
                EXPECT_EQ(r.status, WriteStatus::notAllowed);
                continue;
            }
            EXPECT_EQ(r.status, WriteStatus::changed) << e.id.toStdString();
            moved.push_back(e.id);
        }
        // Keeps the filter above from skipping elements unnoticed. The ten are three boxes, the
        // frame, the star, the photo, the table, the headline and two stickers; the pinned box,
        // the background, the two cells and the globals are out.
        EXPECT_EQ(moved.size(), 10u);
        const std::vector<LiveElement> again = SceneElements::of(scene, portrait, fixtureGlobals());
        for (const QString& id : moved) {
            const LiveElement* before = findElement(list, id);
            const LiveElement* after = findElement(again, id);
            ASSERT_NE(after, nullptr);
            expectRect(after->frame, before->frame.copyWith(before->frame.x + 192), id);
        }
    }
}
