// The engine scene map of a live scene, the advertisement settings it carries and the
// 3D studio payload of a studio window.

#include "app/models/live/live_ads_config.h"
#include "app/models/live/live_scene.h"
#include "app/services/live/live_ads_store.h"
#include "app/services/live/live_studio_service.h"
#include "app/utils/app_logger.h"
#include "support/isolated_home.h"
#include "support/run_task.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace {

// The item's own times, 10 and 4 seconds, differ from the shared defaults of 5 and 3, so the
// engine output reveals which of the two was used.
LBandItem adItem(const char* id, const char* type, bool stretch = true)
{
    LBandItem i;
    i.id = QString::fromLatin1(id);
    i.filePath = QStringLiteral("/ads/%1.png").arg(i.id);
    i.type = QString::fromLatin1(type);
    i.stretchWidth = stretch;
    i.repeatTimeSec = 10;
    i.stayTimeSec = 4;
    return i;
}

// ASSERT_TRUE returns from the enclosing function and so needs one that returns void; a failure
// here ends this helper but not the calling test. The QFile closes when it goes out of scope, so
// the data is written out before the caller reads the file.
void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// A camera, a keyed two-clip video, a guest, an ipcam, a web page, a capture card, a
// screen and a 3D studio whose slots name boxes 0 and 2.
LiveScene engineScene()
{
    LiveScene s(QStringLiteral("sc1"), QStringLiteral("Main"));
    // The optional has to hold a vector, even an empty one, before the loop can push into it.
    s.customRects = std::vector<SceneRect>{};
    for (int i = 0; i < 8; ++i) {
        SceneRect r;
        r.x = 0.125 * i;
        r.w = 0.125;
        r.h = 0.5;
        // Boxes 0 to 6 get z from 10 down to 4 and box 7 gets 0. The golden text lists windows by
        // rising z, from 7 down to 0, while "win" keeps the index in the scene; a change of z here
        // reorders that text.
        r.z = i == 7 ? 0 : 10 - i;
        s.customRects->push_back(r);
    }
    LiveSource cam(LiveSourceType::camera);
    cam.camDeviceId = 1;
    cam.gain = 1.5;
    // Just one crop side is set, and the golden text has cropL alone; sides left at zero are not
    // sent.
    cam.cropL = 0.1;
    LiveSource clip(LiveSourceType::video, std::nullopt, {QStringLiteral("/v/a.mp4"), QStringLiteral("/v/b.mp4")});
    // The stored "similarity" of 0.4 reaches the engine as "threshold" 0.4. Values not stored are
    // filled in there: softness 0.05, spill 0.5, clipBlack 0.0 and clipWhite 1.0.
    clip.studio = Json{{"chroma", {{"enabled", true}, {"color", 4278255360}, {"similarity", 0.4}}}};
    clip.presetVideo = QStringLiteral("video2");
    clip.bgPath = QStringLiteral("/bg/back.png");
    LiveSource guest(LiveSourceType::guest, QStringLiteral("slot1"));
    guest.audioOn = false;
    // With both a guest photo and a background set, the photo takes the bgPath key and its
    // "always" flag becomes bgAlways. The background path set below must not appear in the text.
    guest.guestPhotoPath = QStringLiteral("/g/photo.jpg");
    guest.guestPhotoAlways = true;
    guest.bgPath = QStringLiteral("/bg/not-sent.png");
    // An ipcam goes out with the type "guest" and its own path, so the engine text does not tell
    // the two kinds apart by type.
    LiveSource ipcam(LiveSourceType::ipcam, QStringLiteral("phone7"));
    LiveSource web(LiveSourceType::browser);
    web.browserUrl = QStringLiteral("https://example.org/page");
    web.camFlipH = true;
    LiveSource card(LiveSourceType::decklink);
    // The engine map takes dlDevice and dlMode from this object and leaves out the name and the
    // unknown key. The screen source below is filtered in the same way and loses scName.
    card.deckLink = Json{{"dlDevice", 0}, {"dlDeviceName", "Card"}, {"dlMode", "1080p25"}, {"other", 1}};
    LiveSource screen(LiveSourceType::screen);
    screen.screen = Json{{"scMode", "window"}, {"scName", "Editor"}, {"scCursor", true}};
    LiveSource studio(LiveSourceType::studio);
    // Slots count when they hold a box number, so "x" is passed over. Boxes 0 and 2, the camera
    // and the first guest, are the ones that get "studioSlot":true in the golden text.
    studio.vstudio = Json{{"dir", "Set"}, {"slots", {{"screenA", 0}, {"screenB", 2}, {"presenter", "x"}}}};
    s.windows = {cam, clip, guest, ipcam, web, card, screen, studio};

    LiveText lower(QStringLiteral("t1"), {QStringLiteral("Anna")}, QStringLiteral("slide"));
    lower.engineLines = {QStringLiteral("Anna"), QStringLiteral("Reporter")};
    // There are two lines but one signature. A line without its own signature uses its text, so
    // the second item goes out with the sig "Reporter".
    lower.engineLineSignatures = {QStringLiteral("sigA")};
    lower.engineStyle = Json{{"size", 40}};
    // 70000 ms is above the limit and is sent as 60000.
    lower.inTimeMs = 70000;
    // This text has no engine lines, so it is left out of the map and the golden text holds a
    // single entry.
    LiveText quiet(QStringLiteral("t2"), {QStringLiteral("Unbuilt")}, QStringLiteral("none"));
    s.texts = {lower, quiet};
    LiveSceneAudio bed;
    bed.id = QStringLiteral("a1");
    bed.path = QStringLiteral("/m/bed.mp3");
    s.audios.push_back(bed);
    // The copy is changed in all the fields that matter to the engine. Its volume of 0.5 must not
    // show, because a muted entry is sent with gain 0.0.
    LiveSceneAudio muted = bed;
    muted.id = QStringLiteral("a2");
    muted.path = QStringLiteral("/m/sting.wav");
    muted.volume = 0.5;
    muted.loop = false;
    muted.muted = true;
    s.audios.push_back(muted);
    s.padT = 0.05;
    return s;
}

// The first callback uses the real slot reader; the second replaces the lookup in the studio
// folder with a short text built from "dir". The golden text can then cover a studio window
// without any files on disk.
const LiveStudioLink kFakeStudio{
    [](const Json& v) { return LiveStudioService::slotWins(v); },
    [](const Json& v) { return QStringLiteral("{\"studio\":\"%1\"}").arg(QString::fromStdString(v["dir"].get<std::string>())); },
};

// The pieces are cut at a fixed width, even inside words and numbers, and the compiler joins them,
// so a value being edited may span two of them. The literals are raw: the backslashes around
// "studio" are part of the expected text, since studioJson is a JSON text held inside a JSON
// string.
const char* const kEngineGolden =
    R"golden({"sceneId":"sc1","windows":[{"win":7,"x":0.875,"y":0.0,"w":0.125,"h":0.5,"type":"studio","audioOn":f)golden"
    R"golden(alse,"monitorOn":true,"scale":1.0,"offX":0.0,"offY":0.0,"alpha":1.0,"loop":false,"studioJson":"{\"st)golden"
    R"golden(udio\":\"Set\"}"},{"win":6,"x":0.75,"y":0.0,"w":0.125,"h":0.5,"type":"screen","audioOn":false,"monit)golden"
    R"golden(orOn":true,"scale":1.0,"offX":0.0,"offY":0.0,"alpha":1.0,"loop":false,"scMode":"window","scCursor":t)golden"
    R"golden(rue},{"win":5,"x":0.625,"y":0.0,"w":0.125,"h":0.5,"type":"decklink","audioOn":false,"monitorOn":true)golden"
    R"golden(,"scale":1.0,"offX":0.0,"offY":0.0,"alpha":1.0,"loop":false,"dlDevice":0,"dlMode":"1080p25"},{"win":)golden"
    R"golden(4,"x":0.5,"y":0.0,"w":0.125,"h":0.5,"type":"browser","audioOn":false,"monitorOn":true,"scale":1.0,"o)golden"
    R"golden(ffX":0.0,"offY":0.0,"alpha":1.0,"loop":false,"camFlipV":false,"camFlipH":true,"browserUrl":"https://)golden"
    R"golden(example.org/page","browserW":1280,"browserH":720,"browserFit":false,"browserRaw":false},{"win":3,"x")golden"
    R"golden(:0.375,"y":0.0,"w":0.125,"h":0.5,"type":"guest","audioOn":false,"monitorOn":true,"scale":1.0,"offX":)golden"
    R"golden(0.0,"offY":0.0,"alpha":1.0,"loop":false,"path":"phone7"},{"win":2,"x":0.25,"y":0.0,"w":0.125,"h":0.5)golden"
    R"golden(,"type":"guest","audioOn":true,"monitorOn":true,"scale":1.0,"offX":0.0,"offY":0.0,"alpha":1.0,"loop")golden"
    R"golden(:false,"studioSlot":true,"path":"slot1","bgPath":"/g/photo.jpg","bgScale":1.0,"bgOffX":0.0,"bgOffY":)golden"
    R"golden(0.0,"bgFit":0,"bgAlways":true},{"win":1,"x":0.125,"y":0.0,"w":0.125,"h":0.5,"type":"video","audioOn")golden"
    R"golden(:true,"monitorOn":true,"scale":1.0,"offX":0.0,"offY":0.0,"alpha":1.0,"loop":true,"clips":["/v/a.mp4")golden"
    R"golden(,"/v/b.mp4"],"resume":true,"presetVideo":"video2","bgPath":"/bg/back.png","bgScale":1.0,"bgOffX":0.0)golden"
    R"golden(,"bgOffY":0.0,"bgFit":0,"chroma":{"enabled":false,"color":4278255360,"threshold":0.4,"softness":0.05)golden"
    R"golden(,"spill":0.5,"clipBlack":0.0,"clipWhite":1.0}},{"win":0,"x":0.0,"y":0.0,"w":0.125,"h":0.5,"type":"ca)golden"
    R"golden(mera","audioOn":false,"monitorOn":true,"gain":1.5,"scale":1.0,"offX":0.0,"offY":0.0,"alpha":1.0,"cro)golden"
    R"golden(pL":0.1,"loop":false,"camFlipV":false,"camFlipH":false,"camId":1,"studioSlot":true}],"padT":0.05,"te)golden"
    R"golden(xts":[{"x":0.15,"y":0.4,"style":{"size":40},"stayMs":3000,"anim":"slide","animMs":500,"inTimeMs":600)golden"
    R"golden(00,"items":[{"text":"Anna","sig":"sigA"},{"text":"Reporter","sig":"Reporter"}]}],"ads":{"items":[{"i)golden"
    R"golden(d":"l1","path":"/ads/l1.png","leftW":384,"gapSec":5.0,"staySec":3.0,"stretch":true,"overlay":false}])golden"
    R"golden(,"bandH":216,"animate":false,"shrinkLogo":false,"shrinkStamp":true,"bannerTop":false,"bannerOverlay")golden"
    R"golden(:false},"audios":[{"id":"a1","path":"/m/bed.mp3","gain":1.0,"loop":true,"monitor":true},{"id":"a2",")golden"
    R"golden(path":"/m/sting.wav","gain":0.0,"loop":false,"monitor":true}]})golden";

} // namespace

TEST(LiveAdsConfig, BandsItemsAndFlagsForTheEngine)
{
    // Each row is width, height, expected band height and expected left column. The band is about
    // a fifth of the height and the column about a fifth of the width: 721 gives 144.2 and ends as
    // 144, 1281 gives 256.2 and ends as 256. Where the height exceeds the width, as in 100 by 102,
    // there is no column.
    const std::tuple<int, int, int, int> bands[] = {{1920, 1080, 216, 384}, {1080, 1920, 384, 0}, {1281, 721, 144, 256},
                                                    {1282, 722, 144, 256}, {100, 102, 20, 0}};
    for (const auto& [w, h, band, column] : bands) {
        const LiveAdsConfig::Band b = LiveAdsConfig::bandFor(w, h);
        EXPECT_EQ(b.height, band) << w << "x" << h;
        EXPECT_EQ(b.leftWidth, column) << w << "x" << h;
    }

    LiveAdsConfig c;
    // Two of the four must drop out: b1 is passed as hidden in the first call, and the last item
    // is switched off.
    c.items = {adItem("l1", "lband", false), adItem("b1", "banner", false), adItem("b2", "banner"), adItem("off", "lband")};
    c.items[3].enabled = false;
    c.overlayIds = {QStringLiteral("b2")};
    c.bannerPos = QStringLiteral("top");
    // toEngine takes the height first, so 1080, 1920 is a landscape picture, whereas bandFor takes
    // the width first. While advanced is off, the shared 5 and 3 seconds replace each item's 10
    // and 4. The lband item is sent as stretched although its own flag is false.
    EXPECT_EQ(c.toEngine(1080, 1920, {QStringLiteral("b1")}, false).dump(),
              R"({"items":[{"id":"l1","path":"/ads/l1.png","leftW":384,"gapSec":5.0,"staySec":3.0,"stretch":true,"overlay":false},)"
              R"({"id":"b2","path":"/ads/b2.png","leftW":0,"gapSec":5.0,"staySec":3.0,"stretch":true,"overlay":true}],)"
              R"("bandH":216,"animate":false,"shrinkLogo":false,"shrinkStamp":true,"bannerTop":true,"bannerOverlay":false})");
    c.advanced = true;
    const Json portrait = c.toEngine(1920, 1080, {}, false);
    // Nothing is hidden in this call, so b1 is back and just the disabled item is missing.
    ASSERT_EQ(portrait["items"].size(), 3u);
    EXPECT_EQ(portrait["items"][0]["leftW"], 0);         // every item is a banner on portrait
    EXPECT_EQ(portrait["items"][0]["stretch"], false);   // so the item's own stretch counts
    EXPECT_EQ(portrait["items"][0]["gapSec"], 10.0);
    EXPECT_EQ(portrait["items"][0]["staySec"], 4.0);
    EXPECT_EQ(portrait["bandH"], 384);
    // The final argument switches the advertisements off for the scene. The items go, but the band
    // height is still sent. Clearing the config's own enabled flag, below, empties the list in the
    // same way.
    const Json off = c.toEngine(1080, 1920, {}, true);
    EXPECT_TRUE(off["items"].empty());
    EXPECT_EQ(off["bandH"], 216);
    c.enabled = false;
    EXPECT_TRUE(c.toEngine(1080, 1920, {}, false)["items"].empty());
}

TEST(LiveAdsConfig, JsonFormAndTheOldOverlayFlag)
{
    LiveAdsConfig c;
    c.items = {adItem("b1", "banner")};
    c.defaultType = QStringLiteral("banner");
    c.gapSec = 7;
    c.overlayIds = {QStringLiteral("b1")};
    const std::string text = c.toJson().dump();
    // The text is cut right after the closing bracket of the item list, so the item's own keys are
    // not pinned here. The full round trip that follows compares the items as well.
    EXPECT_EQ(text.substr(text.find("],") + 1),
              R"(,"enabled":true,"defaultType":"banner","bannerPos":"bottom","advanced":false,"gapSec":7.0,"staySec":3.0,)"
              R"("animate":false,"shrinkLogo":false,"shrinkStamp":true,"overlayIds":["b1"]})");
    EXPECT_EQ(LiveAdsConfig::fromJson(Json::parse(text)), c);
    // An empty list is left out altogether, and a missing key has a meaning of its own when the
    // older flag is read.
    EXPECT_FALSE(LiveAdsConfig().toJson().contains("overlayIds"));

    // Without overlayIds, a true bannerOverlay is carried over to the banner items, a and c, and
    // not to the lband b. "Banner" and "TOP" differ in case from the known names, so they fall
    // back to "lband" and "bottom".
    const char* old = R"({"items":[{"id":"a","type":"banner"},{"id":"b","type":"lband"},{"id":"c","type":"banner"}],"bannerOverlay":true,"defaultType":"Banner","bannerPos":"TOP"})";
    const LiveAdsConfig migrated = LiveAdsConfig::fromJson(Json::parse(old));
    EXPECT_EQ(migrated.overlayIds, (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
    EXPECT_EQ(migrated.defaultType, QStringLiteral("lband"));
    EXPECT_EQ(migrated.bannerPos, QStringLiteral("bottom"));
    Json withKey = Json::parse(old);
    // Once the key is present, even as an empty list, it wins and the old flag is no longer looked
    // at.
    withKey["overlayIds"] = Json::array();
    EXPECT_TRUE(LiveAdsConfig::fromJson(withKey).overlayIds.isEmpty());

    // This reader throws on a wrong type anywhere, including inside an item. The store's reader
    // has to cope with such values itself to save the rest.
    for (const char* bad : {R"({"items":{}})", R"({"enabled":"yes"})", R"({"gapSec":"5"})", R"({"overlayIds":"a"})",
                            R"({"items":[{"id":3}]})"})
        EXPECT_THROW(LiveAdsConfig::fromJson(Json::parse(bad)), JsonReadError) << bad;
}

TEST(LiveAdsStore, ABadItemOrFlagKeepsTheRestAndOnlyANonObjectGivesDefaults)
{
    // The logger is one shared instance that may already hold entries from other tests, so the
    // checks count the growth and not the total.
    const std::size_t logged = AppLogger::instance().entries().size();
    // Item b has text for its stay time and is dropped alone; "yes" is no boolean, so animate
    // keeps its default of false, and the gap of 9 is still read. The log must grow by two, one
    // entry for each bad part.
    const LiveAdsConfig c = LiveAdsStore::fromStored(QStringLiteral(
        R"({"items":[{"id":"a","filePath":"/a.png"},{"id":"b","stayTimeSec":"long"},{"id":"c"}],"animate":"yes","gapSec":9})"));
    ASSERT_EQ(c.items.size(), 2u);
    EXPECT_EQ(c.items[0].id, QStringLiteral("a"));
    EXPECT_EQ(c.items[1].id, QStringLiteral("c"));
    EXPECT_FALSE(c.animate);
    EXPECT_EQ(c.gapSec, 9);
    EXPECT_EQ(AppLogger::instance().entries().size(), logged + 2);

    // A list, and a text that breaks off in the middle, cannot be read in part and give the
    // defaults. Each adds one warning that ends with the stored text, so the lost settings can
    // still be found in the log.
    for (const char* text : {R"(["not","settings"])", R"({"items":[)"}) {
        const std::size_t before = AppLogger::instance().entries().size();
        EXPECT_EQ(LiveAdsStore::fromStored(QString::fromUtf8(text)), LiveAdsConfig()) << text;
        ASSERT_EQ(AppLogger::instance().entries().size(), before + 1);
        const LogEntry& line = AppLogger::instance().entries().back();
        EXPECT_EQ(line.level, LogLevel::warn);
        EXPECT_TRUE(line.message.endsWith(QString::fromUtf8(text)));
    }
    // No stored value and an empty one both give the defaults.
    EXPECT_EQ(LiveAdsStore::fromStored(std::nullopt), LiveAdsConfig());
    EXPECT_EQ(LiveAdsStore::fromStored(QString()), LiveAdsConfig());
}

TEST(LiveAdsStore, SavedSettingsLoadBack)
{
    // Created before the first load and alive until the test ends, so that both loads and the save
    // work in the same place. The first load must find nothing and return the defaults.
    testsupport::IsolatedHome home;
    EXPECT_EQ(testsupport::run(LiveAdsStore::load()), LiveAdsConfig());
    LiveAdsConfig c;
    c.items = {adItem("b1", "banner", false), adItem("l1", "lband")};
    c.overlayIds = {QStringLiteral("b1")};
    c.advanced = true;
    testsupport::run(LiveAdsStore::save(c));
    EXPECT_EQ(testsupport::run(LiveAdsStore::load()), c);
}

TEST(LiveEngineMap, EveryWindowKindWritesTheGoldenText)
{
    const LiveScene s = engineScene();
    LiveAdsConfig ads;
    ads.items = {adItem("l1", "lband")};
    // The height comes first here too, so this is a landscape picture 1920 wide. That is where
    // bandH 216 and leftW 384 in the golden text come from.
    const Json adsMap = ads.toEngine(1080, 1920, s.hiddenAds, s.adsOff);
    const QString text = s.encodeNative(adsMap, false, &kFakeStudio);
    EXPECT_EQ(text.toStdString(), kEngineGolden);
    // Encoding a second time must give the same text, which shows that the first call changed
    // nothing in the scene.
    EXPECT_EQ(s.encodeNative(adsMap, false, &kFakeStudio), text);

    // A copy is read back from the saved form, which holds no run-time state.
    LiveScene saved = engineScene();
    // These fields are cleared on the original because a copy comes back without them. Left in
    // place, they would make the two encoded texts differ even though the copy is right.
    saved.windows[2]->guestPhotoPath.reset();
    saved.windows[2]->guestPhotoAlways = false;
    for (LiveText& t : saved.texts) {
        t.engineLines.clear();
        t.engineLineSignatures.clear();
        t.engineStyle = Json::object();
    }
    EXPECT_EQ(saved.copy().encodeNative(adsMap, false, &kFakeStudio), saved.encodeNative(adsMap, false, &kFakeStudio));
}

TEST(LiveEngineMap, EdgeCases)
{
    LiveScene pip(QStringLiteral("p"), QStringLiteral("P"), SceneLayout::pip,
                  LiveScene::Windows{LiveSource(LiveSourceType::camera), std::nullopt});
    pip.windows.push_back(LiveSource(LiveSourceType::camera));   // no rectangle for it
    // Of the three windows just the first is sent: the second is empty and the third has no
    // rectangle in this layout.
    const Json map = pip.toNativePayload(true);
    ASSERT_EQ(map["windows"].size(), 1u);
    EXPECT_EQ(map["windows"][0]["win"], 0);
    EXPECT_EQ(map["audios"], Json::array());   // the default "mic1" is not sent
    // Texts and ads are left out when there are none, while audios is present even as an empty
    // array.
    EXPECT_FALSE(map.contains("texts") || map.contains("ads"));

    struct Stay {
        double sec;
        int ms;
    };
    // A stay time of zero or less takes the default of 3000 ms. Others are converted and held
    // between 500 and 60000: 0.2 s would be 200 ms and is raised to 500, 90 s would be 90000 and
    // is cut to 60000, and 2.5 s passes as 2500.
    for (const Stay c : {Stay{0, 3000}, Stay{-2, 3000}, Stay{0.2, 500}, Stay{90, 60000}, Stay{2.5, 2500}}) {
        LiveScene s(QStringLiteral("s"), QStringLiteral("S"));
        LiveText t(QStringLiteral("t"), {}, QStringLiteral("none"));
        t.staySec = c.sec;
        t.animMs = 1;
        t.engineLines = {QStringLiteral("one"), QStringLiteral("two")};
        t.engineLineSignatures = {QStringLiteral("s1")};
        s.texts = {t};
        const Json e = s.toNativePayload(false)["texts"][0];
        EXPECT_EQ(e["stayMs"], c.ms) << c.sec;
        // With the animation "none", the animation time of 1 set above is not sent either, and the
        // start time appears only when it was set.
        EXPECT_FALSE(e.contains("anim") || e.contains("animMs") || e.contains("inTimeMs"));
        EXPECT_EQ(e["items"].dump(), R"([{"text":"one","sig":"s1"},{"text":"two","sig":"two"}])");
    }

    LiveSource one(LiveSourceType::video, QStringLiteral("/v/a.mp4"));
    one.studio = Json{{"chroma", {{"enabled", true}, {"softness", "soft"}}}};
    LiveScene keyed(QStringLiteral("k"), QStringLiteral("K"), SceneLayout::full, LiveScene::Windows{one});
    const Json chroma = keyed.toNativePayload(false)["windows"][0]["chroma"];
    EXPECT_EQ(chroma["enabled"], true);
    EXPECT_EQ(chroma["softness"], "soft");   // passed on as stored
    // A source with a single path and no clip list is still sent as a list of one.
    EXPECT_EQ(keyed.toNativePayload(false)["windows"][0]["clips"], Json::array({"/v/a.mp4"}));
}

TEST(LiveStudioService, StudioPayloadOnlyFromAFolderOfTheLibrary)
{
    QTemporaryDir tmp;
    const QString library = tmp.filePath(QStringLiteral("My Studios"));
    // The description mixes what is passed on with what has to be filtered: "name" and "labels"
    // are not sent, and the bare 3 among the slots is no object.
    writeFile(library + QStringLiteral("/Set/studio.json"),
              R"({"schema":2,"name":"Set","model":"model.glb","labels":[1],"slots":[{"id":"screenA","kind":"screen"},{"id":"p","kind":"presenter"},3],"lights":[]})");
    writeFile(library + QStringLiteral("/Set/model.glb"), "glb");
    writeFile(library + QStringLiteral("/Broken/studio.json"), "[1,2");
    writeFile(tmp.filePath(QStringLiteral("Outside/studio.json")), R"({"model":"model.glb"})");
    // A link inside the library that leads out of it; the name alone looks like a normal studio
    // folder.
    QFile::link(tmp.filePath(QStringLiteral("Outside")), library + QStringLiteral("/Linked"));

    const Json settings = Json::parse(R"({"dir":"Set","slots":{"screenA":2,"p":"x","q":-1}})");
    // The expected path is resolved first, because the temp folder may itself sit behind a link
    // and the unresolved path would then not match.
    const std::string model = QDir(library).canonicalPath().toStdString() + "/Set/model.glb";
    // The model name becomes a full path, and each slot object gains "win": screenA takes box 2
    // from the settings, while p was given "x" and gets -1. The setting for q matches no slot and
    // has no effect.
    EXPECT_EQ(LiveStudioService::engineJsonIn(library, settings).toStdString(),
              R"({"schema":2,"model":")" + model + R"(","slots":[{"id":"screenA","kind":"screen","win":2},{"id":"p","kind":"presenter","win":-1}],"lights":[]})");
    // "x" is no number and -1 is no box, which leaves box 2 alone.
    EXPECT_EQ(LiveStudioService::slotWins(settings), std::vector<int>{2});

    const std::string outside = tmp.filePath(QStringLiteral("Outside")).toStdString();
    // Each name must end in an empty object: climbing out, an absolute path, the link, unreadable
    // JSON, a missing folder, and three names that lead to the library folder itself and not to a
    // studio in it. The check has to work on the resolved path, since "Linked" gives nothing away
    // by its spelling.
    for (const std::string& dir : {std::string("../Outside"), outside, std::string("Linked"), std::string("Broken"),
                                   std::string("Missing"), std::string(""), std::string("."), std::string("Set/..")}) {
        EXPECT_EQ(LiveStudioService::engineJsonIn(library, Json{{"dir", dir}}), QStringLiteral("{}")) << dir;
    }
    EXPECT_EQ(LiveStudioService::engineJsonIn(library, Json{{"dir", 5}}), QStringLiteral("{}"));

    // The model must lie in the studio's own folder. This one is inside the library but belongs to
    // another studio, so the path is blanked while the rest of the description is kept.
    writeFile(library + QStringLiteral("/Escape/studio.json"), R"({"schema":2,"model":"../Set/model.glb"})");
    EXPECT_EQ(LiveStudioService::engineJsonIn(library, Json{{"dir", "Escape"}}), QStringLiteral(R"({"schema":2,"model":""})"));

    EXPECT_EQ(LiveStudioService::_safeName(QStringLiteral(" News: <Live>\t\tOne ")), QStringLiteral("News Live One"));
    EXPECT_EQ(LiveStudioService::_safeName(QStringLiteral("..")), QStringLiteral("Studio"));
    EXPECT_EQ(LiveStudioService::_safeName(QStringLiteral("/*?")), QStringLiteral("Studio"));
    EXPECT_TRUE(LiveStudioService::libraryFolder().endsWith(QStringLiteral("/My Studios")));

    LiveScene s(QStringLiteral("s"), QStringLiteral("S"), SceneLayout::quad);
    LiveSource studio(LiveSourceType::studio);
    studio.vstudio = Json{{"dir", "../Outside"}};
    s.windows[0] = studio;
    // Through the real link the folder outside the library gives "{}". The last check passes no
    // link at all and gets the same text, so a studio window has a studioJson in either case.
    EXPECT_EQ(s.toNativePayload(false, std::nullopt, &LiveStudioService::link())["windows"][0]["studioJson"], "{}");
    EXPECT_EQ(s.toNativePayload(false)["windows"][0]["studioJson"], "{}");
}
