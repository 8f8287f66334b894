// A live scene and the scene list: JSON forms, the safe list reader, box operations and
// the layout geometry.

#include "app/models/live/live_scene.h"
#include "app/utils/app_logger.h"

#include <gtest/gtest.h>

#include <string>

namespace {

LiveScene fullScene()
{
    LiveSource cam(LiveSourceType::camera);
    cam.camDeviceId = 2;
    LiveSource clip(LiveSourceType::video, QStringLiteral("/m/a.mp4"));
    LiveScene s(QStringLiteral("s1"), QStringLiteral("Studio"), SceneLayout::pip, LiveScene::Windows{cam, std::nullopt});
    s.windows.push_back(clip);
    s.padL = 0.01;
    s.padR = 0.02;
    s.padT = 0.03;
    s.padB = 0.04;
    s.bgColor = 0xFF102030;
    s.bgImagePath = QStringLiteral("/m/bg.png");
    LiveText text(QStringLiteral("t1"), {QStringLiteral("Hello")}, QStringLiteral("slide"));
    text.tableId = QStringLiteral("tb1");
    s.texts.push_back(text);
    s.tables.emplace_back(QStringLiteral("tb1"), true, false);
    s.thumbPath = QStringLiteral("/m/thumb.png");
    s.blankFrameId = QStringLiteral("bf1");
    SceneRect r0;
    SceneRect r1{0.5, 0.25, 0.25, 0.5, QStringLiteral("video"), true, true, 3};
    SceneRect r2{0.1, 0.1, 0.2, 0.2, QStringLiteral("sticker"), false, false, std::nullopt};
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
    s.audios = {LiveSceneAudio{QStringLiteral("a1"), QStringLiteral("/m/bed.mp3"), QStringLiteral("Bed")}};
    s.layerPos = Json{{"logo", {{"x", 0.5}}}};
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

const char* const kFullSceneGolden = "";

} // namespace

TEST(LiveSceneJson, EveryFieldWritesTheGoldenTextAndReadsBackToIt)
{
    const LiveScene s = fullScene();
    const std::string text = s.toJson().dump();
    std::printf("%s\n", text.c_str());
    EXPECT_EQ(text, kFullSceneGolden);
    const LiveScene back = LiveScene::fromJson(Json::parse(text));
    EXPECT_EQ(back, s);
    EXPECT_EQ(back.toJson().dump(), text);
}
