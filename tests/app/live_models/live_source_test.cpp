// Source windows of a live scene: their JSON form, the reader's rules, the clip and
// chroma operations and the network stream addresses; and the ids the live records make.

#include "app/models/live/live_ids.h"
#include "app/models/live/live_source.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

Json parsed(const char* text)
{
    return Json::parse(text);
}

LiveSource readSource(const char* text)
{
    return LiveSource::fromJson(parsed(text));
}

} // namespace

TEST(LiveIds, IdsMadeInOneTickStillDiffer)
{
    std::int64_t last = LiveIds::nextMicros();
    for (int i = 0; i < 1000; ++i) {
        const std::int64_t next = LiveIds::nextMicros();
        ASSERT_GT(next, last);
        last = next;
    }
    const QString text = LiveIds::next();
    EXPECT_GT(text.toLongLong(), last);
    EXPECT_EQ(text, QString::number(text.toLongLong()));
}

TEST(LiveSourceJson, EveryFieldWritesTheGoldenTextAndReadsBackToIt)
{
    LiveSource s(LiveSourceType::video, QStringLiteral("a.mp4"), {QStringLiteral("a.mp4"), QStringLiteral("b.mp4")});
    s.variable = QStringLiteral("clipVar");
    s.autoNextScene = true;
    s.endSceneId = QStringLiteral("s2");
    s.camFlipV = true;
    s.camDeviceId = 2;
    s.browserUrl = QStringLiteral("https://x.test/p");
    s.netName = QStringLiteral("Cam 1");
    s.browserW = 1920;
    s.browserH = 1080;
    s.browserFit = true;
    s.browserRaw = true;
    s.deckLink = parsed(R"({"dev":1})");
    s.screen = parsed(R"({"scMode":1})");
    s.vstudio = parsed(R"({"dir":"st"})");
    s.studio = parsed(R"({"chroma":{"enabled":true},"extra":"kept"})");
    s.scale = 1.5;
    s.offX = 0.1;
    s.offY = -0.2;
    s.alpha = 0.5;
    s.cropL = 0.01;
    s.cropT = 0.02;
    s.cropR = 0.03;
    s.cropB = 0.04;
    s.rotationDeg = 90;
    s.srcFit = 1;
    s.stretchX = 2;
    s.stretchY = 0.5;
    s.fitBlur = true;
    s.boxRotDeg = 15;
    s.pin = std::vector<double>{0, 0, 1, 0, 1, 1, 0, 1};
    s.aboveFrame = true;
    LiveReflection r;
    r.target = 0;
    r.dy = 0.05;
    r.pin = std::vector<double>{0, 0, 1, 0, 1, 1, 0, 2};
    r.hidden = true;
    r.locked = true;
    s.refl = r;
    s.loop = false;
    s.resume = true;
    s.single = true;
    s.presetVideo = QStringLiteral("video2");
    s.monitorOn = false;
    s.gain = 1.5;
    s.bgPath = QStringLiteral("bg.png");
    s.bgScale = 2;
    s.bgOffX = 0.25;
    s.bgOffY = 0.75;
    s.bgFit = 1;
    // Run-time state is never written.
    s.paused = true;
    s.guestPhotoPath = QStringLiteral("guest.png");
    s.guestPhotoAlways = true;

    const std::string golden =
        R"({"type":"video","path":"a.mp4","variable":"clipVar","clips":["a.mp4","b.mp4"],"autoNextScene":true,)"
        R"("endSceneId":"s2","audioOn":true,"camFlipV":true,"camFlipH":false,"camDeviceId":2,)"
        R"("browserUrl":"https://x.test/p","netName":"Cam 1","browserW":1920,"browserH":1080,"browserFit":true,)"
        R"("browserRaw":true,"deckLink":{"dev":1},"screen":{"scMode":1},"vstudio":{"dir":"st"},)"
        R"("studio":{"chroma":{"enabled":true},"extra":"kept"},"scale":1.5,"offX":0.1,"offY":-0.2,"alpha":0.5,)"
        R"("cropL":0.01,"cropT":0.02,"cropR":0.03,"cropB":0.04,"rotationDeg":90.0,"srcFit":1,"stretchX":2.0,)"
        R"("stretchY":0.5,"fitBlur":true,"boxRot":15.0,"pin":[0.0,0.0,1.0,0.0,1.0,1.0,0.0,1.0],"aboveFrame":true,)"
        R"("refl":{"target":0,"dx":0.0,"dy":0.05,"fade":0.6,"strength":0.45,"blur":0.0,"zoom":1.0,"panX":0.0,)"
        R"("panY":0.0,"pin":[0.0,0.0,1.0,0.0,1.0,1.0,0.0,2.0],"hidden":true,"locked":true},"loop":false,)"
        R"("resume":true,"single":true,"presetVideo":"video2","monitorOn":false,"gain":1.5,"bgPath":"bg.png",)"
        R"("bgScale":2.0,"bgOffX":0.25,"bgOffY":0.75,"bgFit":1})";
    EXPECT_EQ(s.toJson().dump(), golden);

    const LiveSource back = LiveSource::fromJson(Json::parse(golden));
    EXPECT_EQ(back.toJson().dump(), golden);
    EXPECT_FALSE(back.paused);
    EXPECT_FALSE(back.guestPhotoPath);
    EXPECT_FALSE(back.guestPhotoAlways);
}

TEST(LiveSourceJson, DefaultSourcesWriteOnlyWhatDiffersFromTheReadDefaults)
{
    EXPECT_EQ(LiveSource(LiveSourceType::camera).toJson().dump(),
              R"({"type":"camera","audioOn":false,"camFlipV":false,"camFlipH":false,"loop":false})");
    EXPECT_EQ(LiveSource(LiveSourceType::video).toJson().dump(),
              R"({"type":"video","audioOn":true,"camFlipV":false,"camFlipH":false})");
    // A one-clip video writes no clip list and reads it back from path.
    const LiveSource one(LiveSourceType::video, QStringLiteral("c.mp4"));
    const LiveSource back = LiveSource::fromJson(one.toJson());
    EXPECT_FALSE(one.toJson().contains("clips"));
    EXPECT_EQ(back.clips, QStringList{QStringLiteral("c.mp4")});
    EXPECT_EQ(back, one);
    // A one-clip list without a path (a hand-made book, a package) keeps its clip through a save.
    const LiveSource listed = LiveSource::fromJson(Json::parse(R"({"type":"video","clips":["d.mp4"]})"));
    EXPECT_EQ(LiveSource::fromJson(listed.toJson()).clips, QStringList{QStringLiteral("d.mp4")});
}

TEST(LiveSourceJson, ReaderRules)
{
    struct Case {
        const char* name;
        const char* json;
        std::function<void(const LiveSource&)> check;
    };
    const Case cases[] = {
        {"guest sound is always on", R"({"type":"guest","audioOn":false})",
         [](const LiveSource& s) { EXPECT_TRUE(s.audioOn); }},
        {"missing type is a camera", R"({})",
         [](const LiveSource& s) {
             EXPECT_EQ(s.type, LiveSourceType::camera);
             EXPECT_TRUE(s.audioOn);   // read default, not the constructor's
             EXPECT_TRUE(s.loop);
         }},
        {"unknown type is a camera", R"({"type":"hologram"})",
         [](const LiveSource& s) { EXPECT_EQ(s.type, LiveSourceType::camera); }},
        {"pin of 7 is none", R"({"pin":[1,1,1,1,1,1,1]})", [](const LiveSource& s) { EXPECT_FALSE(s.pin); }},
        {"pin of 9 is none", R"({"pin":[1,1,1,1,1,1,1,1,1]})", [](const LiveSource& s) { EXPECT_FALSE(s.pin); }},
        {"pin of 8 zeros is kept but not written", R"({"pin":[0,0,0,0,0,0,0,null]})",
         [](const LiveSource& s) {
             ASSERT_TRUE(s.pin);
             EXPECT_FALSE(s.hasPin());
             EXPECT_FALSE(s.toJson().contains("pin"));
         }},
        {"pin with a text entry is none", R"({"pin":[0,0,1,0,1,1,0,"x"]})",
         [](const LiveSource& s) { EXPECT_FALSE(s.pin); }},
        {"gain 5 reads 2", R"({"gain":5})", [](const LiveSource& s) { EXPECT_EQ(s.gain, 2.0); }},
        {"gain -1 reads 0", R"({"gain":-1})", [](const LiveSource& s) { EXPECT_EQ(s.gain, 0.0); }},
        {"presetVideo video3 kept", R"({"presetVideo":"video3"})",
         [](const LiveSource& s) { EXPECT_EQ(s.presetVideo, QStringLiteral("video3")); }},
        {"presetVideo video4 dropped", R"({"presetVideo":"video4"})",
         [](const LiveSource& s) { EXPECT_FALSE(s.presetVideo); }},
        {"presetVideo of another kind dropped", R"({"presetVideo":1})",
         [](const LiveSource& s) { EXPECT_FALSE(s.presetVideo); }},
        {"blank variable is none", R"({"variable":"   "})", [](const LiveSource& s) { EXPECT_FALSE(s.variable); }},
        {"variable trimmed", R"({"variable":"  clip  "})",
         [](const LiveSource& s) { EXPECT_EQ(s.variable, QStringLiteral("clip")); }},
        {"clips drop empty entries and fall back to path", R"({"type":"video","path":"p.mp4","clips":["",null]})",
         [](const LiveSource& s) { EXPECT_EQ(s.clips, QStringList{QStringLiteral("p.mp4")}); }},
        {"exact-truth keys ignore other kinds", R"({"fitBlur":1,"aboveFrame":"yes","resume":true})",
         [](const LiveSource& s) {
             EXPECT_FALSE(s.fitBlur);
             EXPECT_FALSE(s.aboveFrame);
             EXPECT_TRUE(s.resume);
         }},
        {"maps of another kind are ignored", R"({"studio":[1],"deckLink":"x","refl":5})",
         [](const LiveSource& s) {
             EXPECT_FALSE(s.studio);
             EXPECT_TRUE(s.deckLink.empty());
             EXPECT_FALSE(s.refl);
         }},
        {"numbers are truncated where integers are kept", R"({"srcFit":1.9,"browserW":800.7,"camDeviceId":3.2})",
         [](const LiveSource& s) {
             EXPECT_EQ(s.srcFit, 1);
             EXPECT_EQ(s.browserW, 800);
             EXPECT_EQ(s.camDeviceId, 3);
         }},
        {"reflection defaults", R"({"refl":{}})",
         [](const LiveSource& s) {
             ASSERT_TRUE(s.refl);
             EXPECT_EQ(*s.refl, LiveReflection{});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(readSource(c.json));
    }
}

TEST(LiveSourceJson, AWrongKindOnAStrictKeyFailsNamingTheKey)
{
    const std::pair<const char*, const char*> cases[] = {
        {R"({"scale":"big"})", "scale"},
        {R"({"path":3})", "path"},
        {R"({"clips":"a.mp4"})", "clips"},
        {R"({"loop":1})", "loop"},
        {R"({"refl":{"fade":"x"}})", "refl.fade"},
    };
    for (const auto& [json, key] : cases) {
        SCOPED_TRACE(json);
        try {
            readSource(json);
            ADD_FAILURE() << "read did not fail";
        } catch (const JsonReadError& e) {
            EXPECT_EQ(e.path(), key);
        }
    }
}

TEST(LiveSourceClips, OperationsKeepPathOnTheFirstClipAndIgnoreBadIndexes)
{
    LiveSource s(LiveSourceType::video);
    s.addClips({QStringLiteral("a"), QString(), QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c")});
    EXPECT_EQ(s.clips, (QStringList{"a", "b", "c"}));
    EXPECT_EQ(s.path, QStringLiteral("a"));

    s.moveClip(0, 99);
    EXPECT_EQ(s.clips, (QStringList{"b", "c", "a"}));
    EXPECT_EQ(s.path, QStringLiteral("b"));
    EXPECT_EQ(s.currentClip(), QStringLiteral("b"));

    s.moveClip(3, 0);
    s.removeClip(-1);
    s.removeClip(3);
    EXPECT_EQ(s.clips, (QStringList{"b", "c", "a"}));

    s.removeClip(0);
    s.removeClip(0);
    s.removeClip(0);
    EXPECT_TRUE(s.clips.isEmpty());
    EXPECT_FALSE(s.path);
    EXPECT_FALSE(s.currentClip());

    s.setAutoNextScene(true);
    EXPECT_FALSE(s.loop);
    s.setRepeat(true);
    EXPECT_TRUE(s.loop);
    EXPECT_FALSE(s.autoNextScene);
}

TEST(LiveSourceChroma, SetChromaFullFillsEveryKeyAndLeavesTheOldMapAlone)
{
    LiveSource s(LiveSourceType::camera);
    EXPECT_FALSE(s.chromaOn());
    EXPECT_EQ(s.chromaColor(), 0xFF00FF00);
    EXPECT_EQ(s.chromaSoftness(), 0.1);

    s.setChromaFull(std::nullopt, 0xFF0000FF);
    ASSERT_TRUE(s.studio);
    EXPECT_EQ(s.studio->dump(),
              R"({"chroma":{"color":4278190335,"enabled":false,"similarity":0.3,"softness":0.1,"spill":0.5,)"
              R"("clipBlack":0.0,"clipWhite":1.0}})");
    EXPECT_FALSE(s.chromaOn());
    EXPECT_EQ(s.chromaColor(), 0xFF0000FF);

    // A copy of the scene keeps its own map when the original is keyed again.
    const LiveSource copy = s;
    s.setChromaFull(true, std::nullopt, 0.6);
    EXPECT_TRUE(s.chromaOn());
    EXPECT_EQ(s.chromaStrength(), 0.6);
    EXPECT_FALSE(copy.chromaOn());
    EXPECT_EQ(copy.chromaStrength(), 0.3);

    // Other keys of the studio map are carried along; integer values read as doubles.
    LiveSource t = readSource(R"({"studio":{"depth":2,"chroma":{"clipWhite":1,"color":4278255360.7}}})");
    EXPECT_EQ(t.chromaClipWhite(), 1.0);
    EXPECT_EQ(t.chromaColor(), 0xFF00FF00);
    t.setChromaFull(std::nullopt, std::nullopt, std::nullopt, 0.2);
    EXPECT_EQ(t.studio->at("depth"), 2);
    EXPECT_EQ(t.chromaSoftness(), 0.2);
}

TEST(LiveSourceChroma, APlaylistIsNotKeyedUntilOneClipIsRemoved)
{
    LiveSource s(LiveSourceType::video, std::nullopt, {QStringLiteral("a"), QStringLiteral("b")});
    s.setChromaFull(true);
    EXPECT_TRUE(s.chromaOn());
    EXPECT_FALSE(s.chromaAllowed());
    s.removeClip(1);
    EXPECT_TRUE(s.chromaAllowed());
    EXPECT_TRUE(LiveSource(LiveSourceType::image, std::nullopt, {"a", "b"}).chromaAllowed());
}

TEST(LiveSourceKinds, WindowCaptureIsAScreenInWindowMode)
{
    const std::pair<const char*, bool> cases[] = {
        {R"({"type":"screen","screen":{"scMode":1}})", true},
        {R"({"type":"screen","screen":{"scMode":1.0}})", true},
        {R"({"type":"screen","screen":{"scMode":0}})", false},
        {R"({"type":"screen","screen":{"scMode":2}})", false},
        {R"({"type":"screen","screen":{"scMode":"1"}})", false},
        {R"({"type":"browser","screen":{"scMode":1}})", false},
    };
    for (const auto& [json, expected] : cases)
        EXPECT_EQ(readSource(json).isWindowCapture(), expected) << json;
}

TEST(NetworkSourceUrl, AcceptsStreamAddressesOnly)
{
    const std::pair<const char*, std::optional<QString>> cases[] = {
        {"  rtsp://cam.local/live  ", QStringLiteral("rtsp://cam.local/live")},
        {"udp://@:1234", QStringLiteral("udp://@:1234")},
        {"rtp://", QStringLiteral("rtp://")},
        {"RTSP://Cam/x", QStringLiteral("RTSP://Cam/x")},
        {"https://host/a.m3u8", QStringLiteral("https://host/a.m3u8")},
        {"http://", std::nullopt},
        {"rtsp:///x", std::nullopt},
        {"ftp://h", std::nullopt},
        {"cam.local/live", std::nullopt},
        {"   ", std::nullopt},
        // A raw "@" in the password: the user part ends at the last "@"; stored as typed.
        {"rtsp://admin:p@ss@192.168.1.10/s", QStringLiteral("rtsp://admin:p@ss@192.168.1.10/s")},
        {"udp://:1234", QStringLiteral("udp://:1234")},
        {"rtsp://", std::nullopt},
        {"rtsp:/host/x", std::nullopt},
        {"rtsp://cam:99999/x", std::nullopt},
        {"rtsp://cam:abc/x", std::nullopt},
        {"not a url", std::nullopt},
        {"RTSP://Cam.Local/x", QStringLiteral("RTSP://Cam.Local/x")},
        {"rtsp://cam.local/my stream", QStringLiteral("rtsp://cam.local/my stream")},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(normalizeNetworkSourceUrl(QString::fromUtf8(text)), expected) << text;
    EXPECT_EQ(networkSourceSchemesHint(),
              QStringLiteral("rtsp://, rtsps://, rtmp://, rtmps://, http://, https://, udp://, rtp://"));
    EXPECT_TRUE(kGuestOnAir);
}

TEST(NetworkSourceUrl, ShowsAddressesWithTheirPasswordMasked)
{
    const std::pair<const char*, const char*> cases[] = {
        {"rtsp://admin:secret@cam/live", "rtsp://admin:\u2022\u2022\u2022@cam/live"},
        {"rtsp://admin:p@ss@192.168.1.10/s", "rtsp://admin:\u2022\u2022\u2022@192.168.1.10/s"},
        {"rtsp://admin@cam/x", "rtsp://admin@cam/x"},
        {"rtsp://cam/a@b:c", "rtsp://cam/a@b:c"},
        {"udp://@:1234", "udp://@:1234"},
        // Not parseable as a URL, masked all the same.
        {"rtsp://u:pw@cam:99999/x", "rtsp://u:\u2022\u2022\u2022@cam:99999/x"},
        {"not a url", "not a url"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(maskedNetworkAddress(QString::fromUtf8(text)), QString::fromUtf8(expected)) << text;
}
