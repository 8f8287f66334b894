// A live scene and the scene list: JSON forms, the safe list reader, box operations and
// the layout geometry.

#include "app/models/live/live_scene.h"
#include "app/utils/app_logger.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The preset member stays unset, which makes this an entry for a file. Volume and loop keep their
// defaults, which the golden text shows as 1.0 and true.
LiveSceneAudio fileAudio(const char* id, const char* path)
{
    LiveSceneAudio a;
    a.id = QString::fromLatin1(id);
    a.path = QString::fromLatin1(path);
    a.name = QStringLiteral("Bed");
    return a;
}

// The members not set here keep their defaults, so the result can be compared with a whole preset
// rectangle.
SceneRect rectAt(double x, double y, double w, double h)
{
    SceneRect r;
    r.x = x;
    r.y = y;
    r.w = w;
    r.h = h;
    return r;
}

// Builds the scene behind the golden text. Its ids are constants and two calls give equal scenes,
// which the copy test relies on; a value changed here has to be changed in the golden text too.
LiveScene fullScene()
{
    LiveSource cam(LiveSourceType::camera);
    cam.camDeviceId = 2;
    LiveSource clip(LiveSourceType::video, QStringLiteral("/m/a.mp4"));
    LiveScene s(QStringLiteral("s1"), QStringLiteral("Studio"), SceneLayout::pip, LiveScene::Windows{cam, std::nullopt});
    // A third window, so that the windows match the three custom boxes set below.
    s.windows.push_back(clip);
    s.padL = 0.01;
    s.padR = 0.02;
    s.padT = 0.03;
    s.padB = 0.04;
    // Colours are written as plain decimal numbers: 0xFF102030 appears as 4279246896 in the golden
    // text.
    s.bgColor = 0xFF102030;
    s.bgImagePath = QStringLiteral("/m/bg.png");
    LiveText text(QStringLiteral("t1"), {QStringLiteral("Hello")}, QStringLiteral("slide"));
    // Ties the text to the table below, and with that the cell position is written as well.
    text.tableId = QStringLiteral("tb1");
    s.texts.push_back(text);
    s.tables.emplace_back(QStringLiteral("tb1"), true, false);
    s.thumbPath = QStringLiteral("/m/thumb.png");
    s.blankFrameId = QStringLiteral("bf1");
    // r0 keeps its defaults and is written with x, y, w and h alone; r1 and r2 show that
    // userAdded, pinned, z and kind are written when they are set.
    SceneRect r0;
    SceneRect r1 = rectAt(0.5, 0.25, 0.25, 0.5);
    r1.userAdded = true;
    r1.pinned = true;
    r1.z = 3;
    SceneRect r2 = rectAt(0.1, 0.1, 0.2, 0.2);
    r2.kind = QStringLiteral("sticker");
    s.customRects = std::vector<SceneRect>{r0, r1, r2};
    s.boxesEditable = true;
    s.framePath = QStringLiteral("/m/frame.png");
    s.frameSrcPath = QStringLiteral("/m/frame.psd");
    s.frameStudio = Json{{"blend", 1}};
    s.frameRect = std::vector<double>{0, 0, 1, 1};
    s.frameLocked = true;
    s.cameraFront = false;
    s.coverType = QStringLiteral("clip");
    s.coverColor = 0xFF000000;
    s.coverPath = QStringLiteral("/m/cover.mp4");
    s.coverDurMs = 900;
    s.coverChroma = true;
    s.coverStudio = Json{{"chroma", {{"enabled", true}}}};
    s.coverSound = false;
    s.hiddenAds = {QStringLiteral("ad1")};
    s.adsOff = true;
    s.presetOff = {QStringLiteral("logo")};
    s.audios = {fileAudio("a1", "/m/bed.mp3")};
    s.layerPos = Json{{"logo", {{"x", 0.5}}}};
    // In the golden text the key code is decimal, 16777264, and of the modifiers only the one that
    // is set appears.
    s.hotkey = LiveHotkey(0x01000030, true);
    s.autoSwitchSec = 30;
    s.hiddenLayers = {QStringLiteral("ticker")};
    s.autoSwitchTo = QStringLiteral("s2");
    s.boxLooks = Json{{"1", {{"radius", 8}}}};
    StickerItem sticker;
    sticker.id = QStringLiteral("st1");
    sticker.text = QStringLiteral("Live");
    s.stickers.push_back(sticker);
    s.oriPortrait = true;
    s.altContent = Json{{"layout", "full"}};
    return s;
}

// The pieces are joined without any separator, so a break may fall inside a word. Key order and
// number form count too: 1.0 is a floating-point member, 1 an integer.
const char* const kFullSceneGolden =
    R"golden({"id":"s1","name":"Studio","layout":"pip","windows":[{"type":"camera","audioOn":false,"camFlipV":fal)golden"
    R"golden(se,"camFlipH":false,"camDeviceId":2,"loop":false},null,{"type":"video","path":"/m/a.mp4","audioOn":t)golden"
    R"golden(rue,"camFlipV":false,"camFlipH":false}],"thumbPath":"/m/thumb.png","blankFrameId":"bf1","padL":0.01,)golden"
    R"golden("padR":0.02,"padT":0.03,"padB":0.04,"bgColor":4279246896,"bgImage":"/m/bg.png","texts":[{"id":"t1",")golden"
    R"golden(items":["Hello"],"fontFamily":"Poppins","sizeFrac":0.06,"color":4294967295,"align":1,"x":0.15,"y":0.)golden"
    R"golden(4,"boxW":0.6,"boxH":0.16,"staySec":3.0,"animation":"slide","animMs":500,"tableId":"tb1","cellR":0,"c)golden"
    R"golden(ellC":0}],"tables":[{"id":"tb1","x":0.1,"y":0.15,"w":0.5,"h":0.3,"colW":[1.0,1.0,1.0],"rowH":[1.0,1.)golden"
    R"golden(0,1.0],"gap":0.004,"header":true,"headH":1.0,"footH":1.0,"headSplit":0.7,"footSplit":0.7}],"boxesEdi)golden"
    R"golden(table":true,"customRects":[{"x":0.0,"y":0.0,"w":1.0,"h":1.0},{"x":0.5,"y":0.25,"w":0.25,"h":0.5,"use)golden"
    R"golden(rAdded":true,"pinned":true,"z":3},{"x":0.1,"y":0.1,"w":0.2,"h":0.2,"kind":"sticker"}],"framePath":"/)golden"
    R"golden(m/frame.png","frameSrcPath":"/m/frame.psd","frameStudio":{"blend":1},"frameRect":[0.0,0.0,1.0,1.0],")golden"
    R"golden(frameLocked":true,"cameraFront":false,"coverType":"clip","coverColor":4278190080,"coverPath":"/m/cov)golden"
    R"golden(er.mp4","coverDurMs":900,"coverChroma":true,"coverStudio":{"chroma":{"enabled":true}},"coverSound":f)golden"
    R"golden(alse,"hiddenAds":["ad1"],"adsOff":true,"presetOff":["logo"],"audios":[{"id":"a1","path":"/m/bed.mp3")golden"
    R"golden(,"name":"Bed","volume":1.0,"loop":true}],"layerPos":{"logo":{"x":0.5}},"hotkey":{"k":16777264,"c":tr)golden"
    R"golden(ue},"autoSwitchSec":30,"hiddenLayers":["ticker"],"autoSwitchTo":"s2","boxLooks":{"1":{"radius":8}},")golden"
    R"golden(stickers":[{"id":"st1","text":"Live","type":"text","fontFamily":"Roboto","fontSize":48.0,"textColor")golden"
    R"golden(:4294967295,"isBold":true,"isItalic":false,"textAlign":"center","outlineEnabled":false,"outlineColor)golden"
    R"golden(":4278190080,"outlineWidth":2.0,"shadowEnabled":false,"shadowColor":2147483648,"shadowOffsetX":2.0,")golden"
    R"golden(shadowOffsetY":2.0,"shadowBlur":4.0,"gradientEnabled":false,"gradientTopColor":4294961979,"gradientB)golden"
    R"golden(ottomColor":4294198070,"is3D":false,"threeDColor":4281545523,"threeDDepth":4.0,"posX":0.5,"posY":0.5)golden"
    R"golden(,"scale":0.2,"displayMode":"default","stickerCanvasW":500,"stickerCanvasH":500,"canvasBgColor":0}],")golden"
    R"golden(oriPortrait":true,"altContent":{"layout":"full"}})golden";

} // namespace

TEST(LiveSceneJson, EveryFieldWritesTheGoldenTextAndReadsBackToIt)
{
    const LiveScene s = fullScene();
    const std::string text = s.toJson().dump();
    EXPECT_EQ(text, kFullSceneGolden);
    const LiveScene back = LiveScene::fromJson(Json::parse(text));
    EXPECT_EQ(back, s);
    // Writing once more also catches a member that the comparison of scenes might leave out.
    EXPECT_EQ(back.toJson().dump(), text);
}

TEST(LiveSceneJson, NewSceneWritesItsSparseFormAndCopiesShareNothing)
{
    const LiveScene fresh(QStringLiteral("s2"), QStringLiteral("Two"), SceneLayout::dual);
    Json expected = Json::parse(R"({"id":"s2","name":"Two","layout":"dual","windows":[null,null],)"
                                R"("coverType":"color","coverColor":4292030255,"coverDurMs":1500,"audios":[]})");
    // The audio entry is taken from the scene itself, so the expected text does not depend on its
    // id. at() throws if the entry is absent, where [] would be undefined.
    expected["audios"].push_back(fresh.audios.at(0).toJson());
    EXPECT_EQ(fresh.toJson().dump(), expected.dump());
    ASSERT_EQ(fresh.audios.size(), 1u);
    EXPECT_EQ(fresh.audios[0].preset, QStringLiteral("mic1"));

    const LiveScene original = fullScene();
    LiveScene copy = original.copy();
    EXPECT_EQ(copy, original);
    (*copy.frameStudio)["blend"] = 2;
    // The four changes reach into nested data of different kinds: two JSON members, a window and
    // the list inside a text. A shared one would show up in the scene copied from.
    copy.boxLooks["1"]["radius"] = 9;
    copy.windows[0]->scale = 3;
    copy.texts[0].items[0] = QStringLiteral("Changed");
    EXPECT_EQ(original, fullScene());
}

TEST(LiveSceneJson, ReaderFillsDefaultsAndKeepsBoxesAndWindowsInStep)
{
    // rects tells "no custom boxes" (nullopt) from "an empty list of boxes" (0), which lead to
    // different window counts.
    struct Case {
        const char* json;
        int windows;
        std::optional<int> rects;
    };
    // Custom boxes decide the number of windows if there is a list of them, otherwise the layout
    // does. An empty list gives 0 windows although pip has two, and an unreadable box is dropped,
    // so three entries make two windows. Without a list, surplus windows are cut and absent ones
    // filled with empty ones: quad with one camera still has 4.
    const Case cases[] = {
        {R"({"windows":[{"type":"camera"},{"type":"video"},null]})", 1, std::nullopt},
        {R"({"layout":"quad","windows":[{"type":"camera"},7]})", 4, std::nullopt},
        {R"({"layout":"pip","customRects":[],"windows":[{"type":"camera"}]})", 0, 0},
        {R"({"layout":"bogus","customRects":[{"x":0.1},"x",{"w":0.5}]})", 2, 2},
        {R"({"customRects":"nope","layout":"triple"})", 3, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const LiveScene s = LiveScene::fromJson(Json::parse(c.json));
        EXPECT_EQ(static_cast<int>(s.windows.size()), c.windows);
        EXPECT_EQ(s.customRects ? std::optional<int>(static_cast<int>(s.customRects->size())) : std::nullopt, c.rects);
    }

    const LiveScene bare = LiveScene::fromJson(Json::parse(R"({"windows":[{"type":"camera"},{"type":"video"}]})"));
    EXPECT_EQ(bare.layout, SceneLayout::full);
    // A scene without an id is given one, so it can still be referred to.
    EXPECT_FALSE(bare.id.isEmpty());
    EXPECT_EQ(bare.name, QStringLiteral("Scene"));
    EXPECT_EQ(bare.coverType, QStringLiteral("color"));
    EXPECT_EQ(bare.coverColor, 0xFFD32F2F);
    EXPECT_EQ(bare.coverDurMs, 1500);
    EXPECT_TRUE(bare.audios.empty());   // not the new-scene "mic1"
    EXPECT_TRUE(bare.coverSound);

    // An absent coverType means "color", so "no cover" needs a word of its own: "none" is read as
    // unset and written back as "none", or the next read would bring the cover back.
    const LiveScene none = LiveScene::fromJson(Json::parse(R"({"coverType":"none","thumbPath":"  ","blankFrameId":""})"));
    EXPECT_FALSE(none.coverType.has_value());
    EXPECT_FALSE(none.thumbPath.has_value());
    EXPECT_FALSE(none.blankFrameId.has_value());
    EXPECT_EQ(none.toJson()["coverType"], "none");
    EXPECT_FALSE(LiveScene::fromJson(Json::parse(R"({"coverType":""})")).coverType.has_value());

    // Refused are a zero width, three numbers, a text among the numbers, a negative height and a
    // value that is no list.
    const char* rects[] = {"[0,0,0,1]", "[0,0,1]", "[0,\"a\",1,1]", "[0,0,1,-1]", "{}"};
    for (const char* r : rects)
        EXPECT_FALSE(LiveScene::_frameRectFromJson(Json::parse(r)).has_value()) << r;
    // Whole numbers are accepted, and a height of 2 stays as it is: the rectangle may reach beyond
    // the picture.
    EXPECT_EQ(LiveScene::_frameRectFromJson(Json::parse("[0,0.5,1,2]")), (std::vector<double>{0, 0.5, 1, 2}));

    // Within "a" only the bad member goes; "b" has no usable member left and "c" is no object, so
    // both are dropped whole.
    EXPECT_EQ(LiveScene::_layerPosFromJson(Json::parse(R"({"a":{"x":1,"y":"no"},"b":{"y":"no"},"c":3})")).dump(),
              R"({"a":{"x":1.0}})");
    EXPECT_EQ(LiveScene::_boxLooksFromJson(Json::parse(R"({"0":{"r":1},"1":2})")).dump(), R"({"0":{"r":1}})");

    const LiveScene lists = LiveScene::fromJson(
        Json::parse(R"({"hiddenAds":["a",2,"a"],"texts":[5,{"id":"t"}],"audios":[{"id":"x","path":""},{"id":"y","path":"/a.mp3"}]})"));
    // The number 2 is turned into text, and the second "a" is dropped as a duplicate.
    EXPECT_EQ(lists.hiddenAds, (QStringList{QStringLiteral("a"), QStringLiteral("2")}));
    EXPECT_EQ(lists.texts.size(), 1u);
    // An audio entry with neither a preset nor a path has nothing to play and is dropped.
    ASSERT_EQ(lists.audios.size(), 1u);
    EXPECT_EQ(lists.audios[0].id, QStringLiteral("y"));
}

TEST(LiveSceneJson, StrictKeysOfTheWrongKindFailTheRead)
{
    // There is no conversion between kinds: 1 is not taken for a boolean nor true for a number. A
    // wrong member inside a window or a box fails the whole scene, although a customRects value
    // that is no list is merely ignored.
    const char* cases[] = {
        R"({"windows":{}})",          R"({"texts":"x"})",        R"({"hiddenAds":1})",
        R"({"frameStudio":[]})",      R"({"altContent":"x"})",   R"({"name":1})",
        R"({"bgImage":false})",       R"({"padL":"0.1"})",       R"({"bgColor":"red"})",
        R"({"coverDurMs":true})",     R"({"autoSwitchSec":"5"})", R"({"cameraFront":1})",
        R"({"windows":[{"type":"camera","scale":"big"}]})",
        R"({"customRects":[{"x":"left"}]})",
    };
    for (const char* c : cases)
        EXPECT_THROW(LiveScene::fromJson(Json::parse(c)), JsonReadError) << c;
    // Lenient keys never fail.
    EXPECT_NO_THROW(LiveScene::fromJson(
        Json::parse(R"({"layout":3,"coverStudio":5,"frameRect":"x","boxLooks":[],"layerPos":1,"hotkey":"k","coverType":7})")));
}

TEST(LiveScenesDecode, UnreadableScenesAreSkippedAndBadListsReportTheFailure)
{
    // skipped holds positions in the text as it was read, while active is a position in the
    // shortened list.
    struct Case {
        const char* text;
        int scenes;
        int active;
        bool failed;
        std::vector<int> skipped;
    };
    // In the first case the active scene itself is unreadable and active falls back to 0. In the
    // second, active 2 means "c", which moves to 1 once the 7 before it is skipped. An empty text
    // is an empty list and no failure, while cut-off JSON, a list at the top level, an active of
    // 1.0 or scenes that are no list fail as a whole.
    const Case cases[] = {
        {R"({"active":1,"scenes":[{"id":"a"},{"id":"b","windows":[{"type":"camera","scale":"x"}]},{"id":"c"}]})", 2, 0, false, {1}},
        {R"({"active":2,"scenes":[{"id":"a"},7,{"id":"c"}]})", 2, 1, false, {1}},
        {R"({"active":5,"scenes":[]})", 0, 0, false, {}},
        {R"({"active":-1,"scenes":[{"id":"a"}]})", 1, 0, false, {}},
        {R"({"scenes":[{"id":"a"}]})", 1, 0, false, {}},
        {"", 0, 0, false, {}},
        {R"({"active":1,"scenes":[)", 0, 0, true, {}},
        {R"([{"id":"a"}])", 0, 0, true, {}},
        {R"({"active":1.0,"scenes":[{"id":"a"},{"id":"b"}]})", 0, 0, true, {}},
        {R"({"active":0,"scenes":{"id":"a"}})", 0, 0, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The logger is shared by the whole process, so the count before the call is needed to
        // tell new entries from old ones.
        const std::size_t logged = AppLogger::instance().entries().size();
        const LiveScenes::Decoded d = LiveScenes::decode(QString::fromUtf8(c.text));
        EXPECT_EQ(static_cast<int>(d.list.scenes.size()), c.scenes);
        EXPECT_EQ(d.list.active, c.active);
        EXPECT_EQ(d.failed, c.failed);
        EXPECT_EQ(d.skipped, c.skipped);
        for (int index : c.skipped) {
            ASSERT_GT(AppLogger::instance().entries().size(), logged);
            // The blank behind the number keeps "scene 1" from matching "scene 12". Only the last
            // log entry is looked at, which works because each case here skips at most one scene.
            EXPECT_TRUE(AppLogger::instance().entries().back().message.contains(QStringLiteral("scene %1 ").arg(index)));
        }
    }

    LiveScenes list({LiveScene(QStringLiteral("a"), QStringLiteral("A")), LiveScene(QStringLiteral("b"), QStringLiteral("B"))}, 1);
    const std::string text = list.toJson().dump();
    // rfind with position 0 tests whether the text begins with this piece.
    EXPECT_EQ(text.rfind(R"({"active":1,"scenes":[{"id":"a")", 0), 0u);
    const LiveScenes::Decoded back = LiveScenes::decode(QString::fromStdString(text));
    EXPECT_EQ(back.list.toJson().dump(), text);
}

TEST(LiveSceneBoxes, AddRemoveAudioAndTables)
{
    struct AddCase {
        int existing;
        double at;
    };
    // A new box is 0.34 wide and starts centred at (1 - 0.34) / 2 = 0.33. Each existing box moves
    // it by 0.04, starting over after five: 7 boxes give 0.33 + 2 * 0.04 = 0.41, and 10 give 0.33
    // again.
    for (const AddCase c : {AddCase{0, 0.33}, AddCase{5, 0.33}, AddCase{7, 0.41}, AddCase{10, 0.33}, AddCase{4, 0.49}}) {
        LiveScene s(QStringLiteral("s"), QStringLiteral("S"));
        s.customRects = std::vector<SceneRect>(static_cast<std::size_t>(c.existing));
        // Windows belong to boxes by index, so both lists start at the same length, and addBox has
        // to lengthen both.
        s.windows.resize(static_cast<std::size_t>(c.existing));
        EXPECT_EQ(s.addBox(), c.existing);
        const SceneRect& r = s.customRects->back();
        EXPECT_NEAR(r.x, c.at, 1e-12) << c.existing;
        EXPECT_NEAR(r.y, c.at, 1e-12);
        EXPECT_EQ(r.w, 0.34);
        EXPECT_TRUE(r.userAdded);
        EXPECT_EQ(s.windows.size(), static_cast<std::size_t>(c.existing + 1));
    }

    LiveScene s(QStringLiteral("s"), QStringLiteral("S"));
    s.customRects = std::vector<SceneRect>(4);
    s.windows = {LiveSource(LiveSourceType::camera), LiveSource(LiveSourceType::video), std::nullopt,
                 LiveSource(LiveSourceType::network)};
    // The keys are box indexes written as text. Removing box 1 moves "2" to "1" and "3" to "2", so
    // each look stays with its box; "x" is no index and is dropped.
    s.boxLooks = Json::parse(R"({"0":{"a":0},"2":{"a":2},"3":{"a":3},"x":{"a":9}})");
    s.removeBox(1);
    EXPECT_EQ(s.boxLooks.dump(), R"({"0":{"a":0},"1":{"a":2},"2":{"a":3}})");
    EXPECT_EQ(s.windows.size(), 3u);
    EXPECT_EQ(s.customRects->size(), 3u);
    // Three boxes are left, so 3 is just past the end; it and -1 change nothing.
    s.removeBox(3);
    s.removeBox(-1);
    EXPECT_EQ(s.customRects->size(), 3u);

    LiveScene audio(QStringLiteral("a"), QStringLiteral("A"), SceneLayout::quad);
    audio.windows = {LiveSource(LiveSourceType::video), LiveSource(LiveSourceType::video),
                     LiveSource(LiveSourceType::guest), std::nullopt};
    audio.windows[2]->audioOn = true;
    // Videos are heard one at a time: turning on window 1 silences the video in window 0, but the
    // guest keeps its sound.
    audio.setWindowAudio(1, true);
    EXPECT_FALSE(audio.windows[0]->audioOn);
    EXPECT_TRUE(audio.windows[1]->audioOn);
    EXPECT_TRUE(audio.windows[2]->audioOn);
    // Window 3 is empty and -1 does not exist. Both calls must leave the sound of the others
    // alone.
    audio.setWindowAudio(3, true);
    audio.setWindowAudio(-1, true);
    EXPECT_TRUE(audio.windows[1]->audioOn);
    EXPECT_EQ(audio.videoCount(), 2);
    // With an index given, that window is left out of the count.
    EXPECT_EQ(audio.videoCount(1), 1);
    // So large that the number of videos is in practice unlimited.
    EXPECT_EQ(kMaxLiveVideosPerScene, 1 << 30);

    LiveScene tables(QStringLiteral("t"), QStringLiteral("T"));
    tables.tables.emplace_back(QStringLiteral("tb1"), false, false);
    tables.tables.emplace_back(QStringLiteral("tb2"), false, false);
    LiveText cell(QStringLiteral("c"), {}, QStringLiteral("none"));
    cell.tableId = QStringLiteral("tb1");
    tables.texts = {cell, LiveText(QStringLiteral("free"), {}, QStringLiteral("none"))};
    // The pointer leads to the element inside the scene's own vector and is no copy, so it must
    // not be kept once tables are added or removed.
    EXPECT_EQ(tables.tableById(QStringLiteral("tb2")), &tables.tables[1]);
    EXPECT_EQ(tables.tableById(std::nullopt), nullptr);
    // The table takes its cells with it: the text whose tableId is "tb1" goes, the one without a
    // table stays.
    tables.removeTable(*tables.tableById(QStringLiteral("tb1")));
    ASSERT_EQ(tables.tables.size(), 1u);
    EXPECT_EQ(tables.tables[0].id, QStringLiteral("tb2"));
    ASSERT_EQ(tables.texts.size(), 1u);
    EXPECT_EQ(tables.texts[0].id, QStringLiteral("free"));
}

TEST(LiveSceneContent, ApplyContentTakesBoxesAndKeepsSceneWideSettings)
{
    LiveScene landscape = fullScene();
    const Json content = landscape._contentJson();
    EXPECT_FALSE(content.contains("id"));
    EXPECT_FALSE(content.contains("altContent"));
    EXPECT_FALSE(content.contains("oriPortrait"));

    LiveScene portrait(QStringLiteral("p"), QStringLiteral("Portrait"));
    // Differs from the 30 of the landscape scene, so the check below can tell a kept value from a
    // copied one.
    portrait.autoSwitchSec = 7;
    portrait._applyContent(content);
    EXPECT_EQ(portrait.id, QStringLiteral("p"));
    EXPECT_EQ(portrait.layout, SceneLayout::pip);
    EXPECT_EQ(portrait.windows, landscape.windows);
    EXPECT_EQ(portrait.customRects, landscape.customRects);
    EXPECT_EQ(portrait.boxLooks, landscape.boxLooks);
    EXPECT_EQ(portrait.coverType, landscape.coverType);
    // The landscape scene has a table and a hotkey; neither may arrive in the portrait scene.
    EXPECT_TRUE(portrait.tables.empty());
    EXPECT_EQ(portrait.autoSwitchSec, 7);
    EXPECT_FALSE(portrait.hotkey.has_value());
    EXPECT_EQ(portrait.audios.size(), 1u);
}

TEST(SceneLayoutGeometry, PresetsCountsAndSwitching)
{
    const std::pair<SceneLayout, int> counts[] = {{SceneLayout::full, 1}, {SceneLayout::pip, 2},   {SceneLayout::dual, 2},
                                                  {SceneLayout::vdual, 2}, {SceneLayout::triple, 3}, {SceneLayout::quad, 4}};
    // The count, the list of rectangles and the name must agree for each layout, since windows are
    // matched to rectangles by index.
    for (const auto& [preset, n] : counts) {
        EXPECT_EQ(layoutWindowCount(preset), n) << sceneLayoutName(preset);
        EXPECT_EQ(static_cast<int>(layoutRects(preset, true).size()), n);
        EXPECT_EQ(sceneLayoutByName(Json(sceneLayoutName(preset))), preset);
    }
    EXPECT_EQ(layoutRects(SceneLayout::pip, true)[1], rectAt(0.6, 0.03, 0.37, 0.21));
    // 0.359375 is 23/64 and exact in binary, so it can be compared without a tolerance.
    EXPECT_EQ(layoutRects(SceneLayout::dual, true)[0].y, 0.359375);

    LiveScene s(QStringLiteral("s"), QStringLiteral("S"), SceneLayout::dual,
                LiveScene::Windows{LiveSource(LiveSourceType::camera), LiveSource(LiveSourceType::video)});
    LiveText locked(QStringLiteral("lk"), {}, QStringLiteral("none"));
    locked.locked = true;
    s.texts = {locked, LiveText(QStringLiteral("free"), {}, QStringLiteral("none"))};
    s.framePath = QStringLiteral("/f.png");
    // Growing from two to four windows keeps the first two and adds empty ones at the end.
    s.setLayout(SceneLayout::quad);
    ASSERT_EQ(s.windows.size(), 4u);
    EXPECT_EQ(s.windows[1]->type, LiveSourceType::video);
    EXPECT_FALSE(s.windows[2] || s.windows[3]);
    EXPECT_EQ(s.texts.size(), 2u);   // no custom boxes: frame and texts stay
    EXPECT_TRUE(s.hasFrame());
    // Shrinking cuts from the end, so the camera in window 0 is the one that stays.
    s.setLayout(SceneLayout::full);
    ASSERT_EQ(s.windows.size(), 1u);
    EXPECT_EQ(s.windows[0]->type, LiveSourceType::camera);

    s.customRects = std::vector<SceneRect>(3);
    s.boxesEditable = true;
    s.frameRect = std::vector<double>{0, 0, 1, 1};
    s.frameLocked = true;
    // With custom boxes present, choosing a preset drops them together with the frame, its
    // rectangle and the locked texts. Texts that are not locked survive, and the windows follow
    // the preset's count of two.
    s.setLayout(SceneLayout::pip);
    EXPECT_FALSE(s.customRects || s.boxesEditable || s.frameLocked || s.hasFrame() || s.frameRect);
    ASSERT_EQ(s.texts.size(), 1u);
    EXPECT_EQ(s.texts[0].id, QStringLiteral("free"));
    EXPECT_EQ(s.windows.size(), 2u);
}

TEST(SceneLayoutGeometry, PaddingAndDrawOrder)
{
    LiveScene s(QStringLiteral("s"), QStringLiteral("S"), SceneLayout::dual);
    // The two paddings add up to 1.2 and would leave a negative width. The room left is held at
    // 0.05, so the right half starts at 0.6 + 0.5 * 0.05 = 0.625 and is 0.025 wide.
    s.padL = 0.6;
    s.padR = 0.6;
    s.padT = 0.1;
    const std::vector<SceneRect> rects = s.effectiveRects(false);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_NEAR(rects[1].x, 0.6 + 0.5 * 0.05, 1e-12);
    EXPECT_NEAR(rects[1].w, 0.025, 1e-12);
    // Only the top is padded here, which leaves 1 - 0.1 = 0.9 of the height.
    EXPECT_NEAR(rects[0].h, 0.9, 1e-12);
    EXPECT_NEAR(rects[0].y, 0.1, 1e-12);

    // w serves as height too, so the area grows with it; an empty z stands for a box without a
    // stacking number.
    const auto rect = [](double w, std::optional<int> z, const char* kind = "video") {
        SceneRect r;
        r.w = w;
        r.h = w;
        r.z = z;
        r.kind = QString::fromLatin1(kind);
        return r;
    };
    struct Case {
        const char* name;
        std::vector<SceneRect> rects;
        std::vector<int> order;
    };
    // The larger area is drawn first and so lies underneath, and equal areas keep their list
    // order. z decides only between two boxes that both have one, the higher coming later, which
    // is why z 5 against none still goes by area. Stickers come after the other boxes whatever
    // their z: 0 is drawn behind 9 in the order.
    const Case cases[] = {
        {"pip areas", {rect(1, {}), rect(0.3, {})}, {0, 1}},
        {"small first", {rect(0.3, {}), rect(1, {}), rect(0.3, {})}, {1, 0, 2}},
        {"z 2 and 1", {rect(1, 2), rect(0.3, 1)}, {1, 0}},
        {"z 5 and none", {rect(1, 5), rect(0.3, {})}, {0, 1}},
        {"equal z by area", {rect(0.3, 1), rect(1, 1)}, {1, 0}},
        {"sticker z 0 last", {rect(0.2, 0, "sticker"), rect(1, 9), rect(0.3, {})}, {1, 2, 0}},
    };
    for (const Case& c : cases) {
        LiveScene custom(QStringLiteral("c"), QStringLiteral("C"));
        custom.customRects = c.rects;
        EXPECT_EQ(custom.drawOrder(false), c.order) << c.name;
    }
    LiveScene pip(QStringLiteral("p"), QStringLiteral("P"), SceneLayout::pip);
    EXPECT_EQ(pip.drawOrder(true), (std::vector<int>{0, 1}));

    // z 3.9 is cut to 3, and pinned is ignored because 1 is no boolean.
    const SceneRect r = SceneRect::fromJson(Json::parse(R"({"kind":"sticker","userAdded":true,"z":3.9,"pinned":1})"));
    EXPECT_EQ(r.toJson().dump(), R"({"x":0.0,"y":0.0,"w":1.0,"h":1.0,"kind":"sticker","userAdded":true,"z":3})");
}

// The source lists rebuild on the listing: a box moved or resized alone leaves it as it
// was, a resize that changes which box draws on top and any other edit change it.
TEST(SceneLayoutGeometry, TheListingLeavesOutPlacesButNotTheStacking)
{
    LiveScene scene(QStringLiteral("l"), QStringLiteral("L"));
    // The areas are 0.36 and 0.09, so box 0 is drawn first and box 1 lies on top.
    scene.customRects = std::vector<SceneRect>{{0, 0, 0.6, 0.6}, {0.5, 0.5, 0.3, 0.3}};
    scene.windows.resize(2);
    const Json before = scene.listingJson();

    // Widening box 0 to 0.7 gives 0.42 against 0.09, so the order of drawing stays the same.
    LiveScene moved = scene.copy();
    (*moved.customRects)[1].x = 0.1;
    (*moved.customRects)[0].w = 0.7;
    EXPECT_EQ(moved.listingJson(), before);

    // Box 1 now covers 0.81 against 0.36 and moves underneath, which the listing has to show.
    LiveScene restacked = scene.copy();
    (*restacked.customRects)[1].w = 0.9;
    (*restacked.customRects)[1].h = 0.9;
    EXPECT_NE(restacked.listingJson(), before);

    LiveScene pinned = scene.copy();
    (*pinned.customRects)[0].pinned = true;
    EXPECT_NE(pinned.listingJson(), before);

    LiveScene renamed = scene.copy();
    renamed.name = QStringLiteral("Other");
    EXPECT_NE(renamed.listingJson(), before);
}

TEST(LiveTableLayout, ShapesAndPlacesCellBoxes)
{
    // Counts the cells made, so each gets an id of its own however often the table is reshaped.
    int made = 0;
    const LiveScene::CellMaker maker = [&](int, int) {
        return LiveText(QStringLiteral("cell%1").arg(made++), {}, QStringLiteral("none"));
    };
    // The pointer leads into s.texts and is valid only until a reshape adds or removes texts, so
    // the checks look the cell up again. The return type is spelled out because the lambda returns
    // both an address and nullptr.
    const auto cellOf = [](LiveScene& s, int r, int c) -> LiveText* {
        for (LiveText& t : s.texts) {
            if (t.tableId == QStringLiteral("tb") && t.cellR == r && t.cellC == c)
                return &t;
        }
        return nullptr;
    };
    const auto cellsOf = [](const LiveScene& s) {
        return std::count_if(s.texts.begin(), s.texts.end(), [](const LiveText& t) { return t.tableId == QStringLiteral("tb"); });
    };

    LiveScene s(QStringLiteral("s"), QStringLiteral("S"));
    s.tables.emplace_back(QStringLiteral("tb"), true, true);
    LiveText stray(QStringLiteral("stray"), {}, QStringLiteral("none"));
    // Belongs to another table and sits at a row far outside; the end of the test checks that no
    // reshape touched it.
    stray.tableId = QStringLiteral("other");
    stray.cellR = 99;
    s.texts.push_back(stray);
    // Refers into s.tables, so no table may be added or removed while it is in use.
    LiveTable& t = s.tables[0];
    // 0 rows are raised to 1 and 50 columns lowered to 20. With header and footer that makes 2 + 1
    // * 20 cells.
    s.setTableShape(t, 0, 50, maker);
    EXPECT_EQ(t.rowH.size(), 1u);
    EXPECT_EQ(t.colW.size(), 20u);
    EXPECT_EQ(t.colField.size(), 20u);
    EXPECT_EQ(cellsOf(s), 2 + 20);

    // Existing widths stay, and the new columns get their average, (1 + 3) / 2 = 2.
    t.colW = {1, 3};
    s.setTableShape(t, 3, 4, maker);
    EXPECT_EQ(t.colW, (std::vector<double>{1, 3, 2, 2}));
    EXPECT_EQ(cellsOf(s), 2 + 12);

    // Header, three rows and footer: five slots of 0.3 / 5 each.
    t.colW = {1, 1, 1, 1};
    t.gap = 0.2;   // used as 0.05
    LiveText* row0 = cellOf(s, 0, 0);
    ASSERT_TRUE(row0);
    row0->cellR = 7;   // placed in the last slot until the next reshape
    // Laying out moves cells but neither adds nor removes any, so the misplaced row 7 is held at
    // the last slot. It starts at 4/5 = 0.8 of the height, and half the gap, 0.025, is kept free
    // on each side.
    s.layoutTable(t);
    EXPECT_NEAR(row0->y, t.y + 0.8 * t.h + 0.025, 1e-12);
    EXPECT_NEAR(row0->boxH, 0.2 * t.h - 0.05, 1e-12);
    EXPECT_NEAR(row0->boxW, 0.25 * t.w - 0.05, 1e-12);
    EXPECT_NEAR(cellOf(s, 1, 2)->x, t.x + 0.5 * t.w + 0.025, 1e-12);
    // Row 0 begins below the header, which takes the first of the five slots.
    EXPECT_NEAR(cellOf(s, 0, 1)->y, t.y + 0.2 * t.h + 0.025, 1e-12);

    // Two header cells one above the other: the second begins at 0.7 of the header's fifth, the
    // default split. This reshape also removes the cell left at row 7 and makes the absent one at
    // row 0.
    t.headFmt = QStringLiteral("twoLine");
    s.setTableShape(t, 3, 4, maker);
    EXPECT_FALSE(cellOf(s, 7, 0));
    ASSERT_TRUE(cellOf(s, 0, 0));   // made again
    ASSERT_TRUE(cellOf(s, -1, 1));
    EXPECT_NEAR(cellOf(s, -1, 1)->y, t.y + 0.2 * 0.7 * t.h + 0.025, 1e-12);
    // A single header cell spans the full width, so the second one is removed.
    t.headFmt = QStringLiteral("text");
    s.setTableShape(t, 3, 4, maker);
    EXPECT_FALSE(cellOf(s, -1, 1));
    EXPECT_NEAR(cellOf(s, -1, 0)->boxW, t.w - 0.05, 1e-12);

    // Without a gap the positions below are plain fractions of the table's width.
    t.gap = 0;
    t.headSplit = 0.7;
    struct Band {
        const char* format;
        double textX;
        double imageX;
    };
    // Column 0 is the text and column 1 the image in both formats; only their sides change. The
    // text keeps 0.7 of the width, so with the image first it starts at 0.3.
    for (const Band b : {Band{"textImage", 0, 0.7}, Band{"imageText", 0.3, 0}}) {
        t.headFmt = QString::fromLatin1(b.format);
        s.setTableShape(t, 3, 4, maker);
        EXPECT_NEAR(cellOf(s, -1, 0)->x, t.x + b.textX * t.w, 1e-12) << b.format;
        EXPECT_NEAR(cellOf(s, -1, 0)->boxW, 0.7 * t.w, 1e-12);
        EXPECT_NEAR(cellOf(s, -1, 1)->x, t.x + b.imageX * t.w, 1e-12);
        EXPECT_NEAR(cellOf(s, -1, 1)->boxW, 0.3 * t.w, 1e-12);
    }

    t.colW = {2, -1, 2, 0};
    s.layoutTable(t);
    // A negative column width does not reach the cell: its box is held at the minimum of 0.005.
    EXPECT_EQ(cellOf(s, 0, 1)->boxW, 0.005);

    t.header = false;
    // Shrinking removes the header cells and those beyond 2 x 2, which leaves one footer cell and
    // four body cells.
    s.setTableShape(t, 2, 2, maker);
    EXPECT_FALSE(cellOf(s, -1, 0) || cellOf(s, 2, 0) || cellOf(s, 0, 2));
    EXPECT_EQ(cellsOf(s), 1 + 4);
    EXPECT_EQ(s.texts.front().id, QStringLiteral("stray"));
    EXPECT_EQ(s.texts.front().cellR, 99);
}
