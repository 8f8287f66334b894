/*
 * Checks how scene JSON becomes a scene record: which keys are read, which defaults stay, and how
 * odd values are converted or dropped. A table pairs each text with a function that inspects the
 * parsed record, and one helper runs the whole table. Two tests call that helper, once plainly and
 * once under a locale with a decimal comma, so number reading must not depend on the locale. The
 * remaining tests cover texts that are refused and the reflection and style readers called on
 * their own.
 */
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <limits>
#include <vector>
#include <functional>
#include <string>

#include "live/json/json_reader.h"
#include "live/json/scene_reader.h"
#include "live_test_locale.h"

using namespace tarnwicklive;

namespace {

// One row of the table. The name labels failures through SCOPED_TRACE, the text goes to the
// parser, and the check runs only once the text has parsed.
struct SceneReadCase {
    const char* name;
    std::string text;
    // Returns void, which is what allows ASSERT_EQ inside the lambdas. A failed ASSERT there
    // leaves only that lambda, so the remaining rows still run.
    std::function<void(const LiveSceneSpec&)> check;
};

// Returns a reference into the given scene, or to a default window when there is none. The
// fallback is static so that the reference outlives the call, and a wrong count is recorded with
// EXPECT because ASSERT cannot be used in a function that returns a value.
const LiveWindowSpec& onlyWindow(const LiveSceneSpec& s)
{
    static const LiveWindowSpec none;
    EXPECT_EQ(s.windows.size(), 1u);
    return s.windows.empty() ? none : s.windows.front();
}

std::vector<SceneReadCase> sceneReadCases()
{
    return {
        {"empty object", "{}",
         [](const LiveSceneSpec& s) {
             EXPECT_TRUE(s.valid);
             EXPECT_EQ(s.sceneId, "");
             EXPECT_TRUE(s.windows.empty());
             EXPECT_TRUE(s.texts.empty());
             EXPECT_FALSE(s.adsGiven);
             EXPECT_FALSE(s.audiosGiven);
             EXPECT_TRUE(s.shrinkStamp);
             EXPECT_EQ(s.margins.left + s.margins.top + s.margins.right + s.margins.bottom, 0.0);
         }},
        {"scene keys", R"({"sceneId":"news","cue":1,"cueKeep":true,"padL":0.5,"padT":0.25,"padR":"x","padB":-0.1})",
         [](const LiveSceneSpec& s) {
             EXPECT_EQ(s.sceneId, "news");
             // A number counts as a flag here: cue is 1 in the text and true in the record. In the
             // same text the string given for padR leaves that margin at 0, while the negative
             // padB is kept as it is.
             EXPECT_TRUE(s.cue);
             EXPECT_TRUE(s.cueKeep);
             EXPECT_EQ(s.margins.left, 0.5);
             EXPECT_EQ(s.margins.top, 0.25);
             EXPECT_EQ(s.margins.right, 0.0);
             EXPECT_EQ(s.margins.bottom, -0.1);
         }},
        {"window kinds by exact name", R"({"windows":[{"type":"camera"},{"type":"Camera"},{},{"type":"studio"},3,{"type":"browser"}]})",
         [](const LiveSceneSpec& s) {
             // The text lists six entries but the bare 3 is not an object and is dropped, so the
             // browser window moves up to index 4. "Camera" with a capital and a missing type both
             // end as kind 9.
             ASSERT_EQ(s.windows.size(), 5u);
             EXPECT_EQ(s.windows[0].kind, 0);
             EXPECT_EQ(s.windows[1].kind, 9);
             EXPECT_EQ(s.windows[2].kind, 9);
             EXPECT_EQ(s.windows[3].kind, 8);
             EXPECT_EQ(s.windows[4].kind, 4);
         }},
        {"window defaults", R"({"windows":[{}]})",
         [](const LiveSceneSpec& s) {
             const auto& w = onlyWindow(s);
             EXPECT_EQ(w.w, 1.0);
             EXPECT_EQ(w.camId, -1);
             EXPECT_EQ(w.browserW, 1280);
             EXPECT_FALSE(w.reflGiven);
             EXPECT_FALSE(w.pinActive);
             EXPECT_TRUE(w.clips.empty());
             EXPECT_TRUE(w.screen.cursor);
         }},
        {"path alone becomes the playlist", R"({"windows":[{"type":"video","path":"/m/a.mp4"}]})",
         [](const LiveSceneSpec& s) {
             const auto& w = onlyWindow(s);
             EXPECT_EQ(w.path, "/m/a.mp4");
             // A window with only a path gets a playlist of that one path, so later code can work
             // from clips alone.
             EXPECT_EQ(w.clips, (std::vector<std::string> {"/m/a.mp4"}));
         }},
        {"clips keep their list", R"({"windows":[{"path":"/m/a.mp4","clips":["/m/b.mp4",7,"/m/c.mp4"]}]})",
         [](const LiveSceneSpec& s) {
             const auto& w = onlyWindow(s);
             EXPECT_EQ(w.path, "/m/a.mp4");
             // An explicit list wins over the path, which is still stored. The 7 is dropped
             // because it is not a string, and the order of the others stays.
             EXPECT_EQ(w.clips, (std::vector<std::string> {"/m/b.mp4", "/m/c.mp4"}));
         }},
        {"preset video forces resume", R"({"windows":[{"presetVideo":"intro","resume":false},{"presetVideo":""}]})",
         [](const LiveSceneSpec& s) {
             ASSERT_EQ(s.windows.size(), 2u);
             // A preset name overrides the explicit resume:false in the text. An empty name does
             // not count as a preset, so the second window keeps the default.
             EXPECT_TRUE(s.windows[0].resume);
             EXPECT_FALSE(s.windows[1].resume);
         }},
        {"pin of 7, 8 and 9 numbers and a string among 8",
         R"({"windows":[{"pin":[1,2,3,4,5,6,7]},{"pin":[0,0,0,0,0,0,0,0]},{"pin":[1,2,3,4,5,6,7,8,9]},
            {"pin":[0.1,0.2,"x",0.4,0.5,0.6,0.7,0.8]}]})",
         [](const LiveSceneSpec& s) {
             // Only a list of exactly eight entries is taken; seven or nine leave the pin at
             // zeros. Eight zeros are read but do not activate it. In the last window the string
             // becomes 0 and the other seven numbers still make the pin active.
             ASSERT_EQ(s.windows.size(), 4u);
             EXPECT_EQ(s.windows[0].pin, (std::array<double, 8> {}));
             EXPECT_FALSE(s.windows[0].pinActive);
             EXPECT_FALSE(s.windows[1].pinActive);
             EXPECT_FALSE(s.windows[2].pinActive);
             EXPECT_EQ(s.windows[2].pin, (std::array<double, 8> {}));
             EXPECT_TRUE(s.windows[3].pinActive);
             EXPECT_EQ(s.windows[3].pin, (std::array<double, 8> {0.1, 0.2, 0, 0.4, 0.5, 0.6, 0.7, 0.8}));
         }},
        {"fit mode and non-finite numbers", R"({"windows":[{"srcFit":1.9,"win":1e999,"x":-Infinity,"gain":NaN},
            {"srcFit":NaN,"win":-2.5,"camId":4294967297},{"srcFit":-1e300}]})",
         [](const LiveSceneSpec& s) {
             ASSERT_EQ(s.windows.size(), 3u);
             // Fractions are cut toward zero, 1.9 to 1 and -2.5 to -2. 1e999 overflows to infinity
             // and gives id 0, and NaN gives srcFit 0. The camera id 4294967297 is 2^32 + 1 and
             // keeps its low 32 bits, hence 1, while srcFit clamps -1e300 to the smallest int.
             // Fields held as double keep infinity and NaN.
             EXPECT_EQ(s.windows[0].srcFit, 1);
             EXPECT_EQ(s.windows[0].id, 0);
             EXPECT_EQ(s.windows[0].x, -std::numeric_limits<double>::infinity());
             EXPECT_TRUE(std::isnan(s.windows[0].gain));
             EXPECT_EQ(s.windows[1].srcFit, 0);
             EXPECT_EQ(s.windows[1].id, -2);
             EXPECT_EQ(s.windows[1].camId, 1);
             EXPECT_EQ(s.windows[2].srcFit, INT_MIN);
         }},
        {"chroma colour as string, enabled as number",
         R"({"windows":[{"chroma":{"color":"#FF0000","enabled":1,"threshold":0.25}},{"chroma":{"color":4294901760}}]})",
         [](const LiveSceneSpec& s) {
             ASSERT_EQ(s.windows.size(), 2u);
             const auto& k = s.windows[0].chroma;
             EXPECT_TRUE(k.enabled);
             // The colour is a string here and is not read, so the default green key stays
             // although the text says red. The second window gives 4294901760, which is
             // 0xFFFF0000, and turns red.
             EXPECT_EQ(k.red, 0.0f);
             EXPECT_EQ(k.green, 1.0f);
             EXPECT_EQ(k.blue, 0.0f);
             EXPECT_FLOAT_EQ(k.threshold, 0.25f);
             EXPECT_EQ(s.windows[1].chroma.red, 1.0f);
             EXPECT_EQ(s.windows[1].chroma.green, 0.0f);
             EXPECT_FALSE(s.windows[1].chroma.enabled);
         }},
        {"source keys only for their kind",
         R"({"windows":[{"type":"decklink","dlDevice":"card0","dlChannels":8,"scCursor":false},
            {"type":"screen","dlChannels":8,"scCursor":false,"scWinTitle":"Desk"},{"type":"image","studioJson":"{}"}]})",
         [](const LiveSceneSpec& s) {
             ASSERT_EQ(s.windows.size(), 3u);
             EXPECT_EQ(s.windows[0].deckLink.deviceKey, "card0");
             EXPECT_EQ(s.windows[0].deckLink.audioChannels, 8);
             // The first window is a capture card, so its scCursor:false is ignored and the cursor
             // stays on. In the second, a screen, the same key counts and dlChannels is ignored,
             // leaving 2 channels.
             EXPECT_TRUE(s.windows[0].screen.cursor);
             EXPECT_EQ(s.windows[1].deckLink.audioChannels, 2);
             EXPECT_FALSE(s.windows[1].screen.cursor);
             EXPECT_EQ(s.windows[1].screen.windowTitle, "Desk");
             EXPECT_EQ(s.windows[2].studioJson, "");
         }},
        {"ads without items", R"({"ads":{"bandH":90,"shrinkStamp":false,"bannerTop":true}})",
         [](const LiveSceneSpec& s) {
             // The object alone marks ads as given, even with no items. The ads text may change
             // the band height and the stamp without listing any advert.
             EXPECT_TRUE(s.adsGiven);
             EXPECT_EQ(s.bandH, 90);
             EXPECT_FALSE(s.shrinkStamp);
             EXPECT_TRUE(s.bannerTop);
             EXPECT_TRUE(s.adItems.empty());
         }},
        {"ad items with empty path and overlay default",
         R"({"ads":{"bannerOverlay":true,"items":[{"id":"a","path":""},{"id":"b","path":"/ads/b.png","gapSec":2},
            {"id":"c","path":"/ads/c.png","overlay":false},"d"]}})",
         [](const LiveSceneSpec& s) {
             // Four entries leave two: the one with an empty path and the bare string are dropped.
             // bannerOverlay supplies the overlay value for items that do not name one, so b is
             // overlaid, while c says false and keeps it.
             ASSERT_EQ(s.adItems.size(), 2u);
             EXPECT_EQ(s.adItems[0].id, "b");
             EXPECT_TRUE(s.adItems[0].overlay);
             EXPECT_EQ(s.adItems[0].gapSec, 2.0);
             EXPECT_EQ(s.adItems[0].staySec, 3.0);
             EXPECT_TRUE(s.adItems[0].stretch);
             EXPECT_FALSE(s.adItems[1].overlay);
         }},
        {"ads as an array is ignored", R"({"ads":[{"bandH":5}]})",
         [](const LiveSceneSpec& s) { EXPECT_FALSE(s.adsGiven); }},
        {"audios", R"({"audios":[{"id":"m","path":"/s/m.mp3","gain":0.5},{"id":"x"},1]})",
         [](const LiveSceneSpec& s) {
             EXPECT_TRUE(s.audiosGiven);
             // A track without a path and an entry that is not an object are skipped, so one of
             // three remains.
             ASSERT_EQ(s.audios.size(), 1u);
             EXPECT_EQ(s.audios[0].gain, 0.5);
             EXPECT_TRUE(s.audios[0].loop);
             EXPECT_TRUE(s.audios[0].monitor);
         }},
        {"empty audios list still given", R"({"audios":[]})",
         [](const LiveSceneSpec& s) { EXPECT_TRUE(s.audiosGiven); }},
        {"text blocks", R"({"texts":[{"items":[]},{},{"stayMs":0,"items":[{}]},{"stayMs":-5,"anim":"zoomin","items":[{"text":"Hi","sig":"s1"}],
            "style":{"w":0.5,"fontSize":30,"color":4294901760,"shadowColor":"red"}}]})",
         [](const LiveSceneSpec& s) {
             // The first two blocks have no lines and are dropped. An empty line object still
             // counts as a line, with empty text. A stayMs of 0 or -5 is replaced by the default
             // of 3000.
             ASSERT_EQ(s.texts.size(), 2u);
             EXPECT_EQ(s.texts[0].stayMs, 3000);
             ASSERT_EQ(s.texts[0].lines.size(), 1u);
             EXPECT_EQ(s.texts[0].lines[0].text, "");
             EXPECT_EQ(s.texts[0].anim, "none");
             const auto& t = s.texts[1];
             EXPECT_EQ(t.stayMs, 3000);
             EXPECT_EQ(t.anim, "zoomin");
             EXPECT_EQ(t.lines[0].text, "Hi");
             EXPECT_EQ(t.lines[0].signature, "s1");
             // Width is a whole number in this record, so 0.5 is cut to 0. The shadow colour given
             // as a word is not read and keeps its default.
             EXPECT_EQ(t.style.width, 0);
             EXPECT_EQ(t.style.height, 1);
             EXPECT_EQ(t.style.fontSize, 30.0f);
             EXPECT_EQ(t.style.color, 0xFFFF0000u);
             EXPECT_EQ(t.style.shadowColor, 0x80000000u);
         }},
        {"reflection object and array", R"({"windows":[{"refl":{}},{"refl":[]},{"refl":{"target":3,"hidden":1,"pin":[1,1,1,1,1,1,1,1]}}]})",
         [](const LiveSceneSpec& s) {
             ASSERT_EQ(s.windows.size(), 3u);
             const auto& on = s.windows[0];
             // An empty object counts as a reflection with default values, whereas an empty array
             // counts as none at all.
             EXPECT_TRUE(on.reflGiven);
             EXPECT_EQ(on.reflTarget, -1);
             EXPECT_EQ(on.reflFade, 0.6);
             EXPECT_EQ(on.reflStrength, 0.45);
             EXPECT_EQ(on.reflZoom, 1.0);
             EXPECT_FALSE(s.windows[1].reflGiven);
             EXPECT_EQ(s.windows[2].reflTarget, 3);
             EXPECT_TRUE(s.windows[2].reflHidden);
             EXPECT_EQ(s.windows[2].reflPin[7], 1.0);
         }},
        {"windows as an object", R"({"windows":{"0":{"type":"camera"}}})",
         [](const LiveSceneSpec& s) {
             EXPECT_TRUE(s.valid);
             EXPECT_TRUE(s.windows.empty());
         }},
        {"fractions", R"({"windows":[{"x":0.5,"y":.25,"w":+0.5,"h":5e-1,"alpha":0.75}]})",
         [](const LiveSceneSpec& s) {
             const auto& w = onlyWindow(s);
             EXPECT_EQ(w.x, 0.5);
             // The reader takes a number without a leading zero, and below one with a plus sign,
             // both of which strict JSON forbids.
             EXPECT_EQ(w.y, 0.25);
             EXPECT_EQ(w.w, 0.5);
             EXPECT_EQ(w.h, 0.5);
             EXPECT_EQ(w.alpha, 0.75);
         }},
    };
}

// Parses every row into a fresh record, so nothing carries over between rows. A text that does not
// parse ends the loop, since its check would have nothing to look at.
void checkSceneTable()
{
    for (const auto& c : sceneReadCases()) {
        SCOPED_TRACE(c.name);
        LiveSceneSpec scene;
        ASSERT_TRUE(parseSceneJson(c.text, scene));
        c.check(scene);
    }
}

} // namespace

TEST(LiveSceneReader, KeysDefaultsAndAdjustments)
{
    checkSceneTable();
}

TEST(LiveSceneReader, FractionsUnderADecimalCommaLocale)
{
    // Stays in scope for the whole table. Under a decimal comma the C library's strtod stops at
    // the point and reads 0.5 as 0, so a reader built on it would fail the rows with fractions.
    ScopedGermanNumbers german;
    // Checked first, because a locale that could not be set would make this run a mere repeat of
    // the test above.
    ASSERT_EQ(german.error(), "");
    checkSceneTable();
}

TEST(LiveSceneReader, TextsThatAreNotScenesLeaveTheRecord)
{
    // Covers empty text, JSON of other types, a text cut off in the middle, and a trailing comma
    // in an object.
    for (const char* text : {"", "[]", "\"scene\"", "42", "{\"windows\":[", "{\"a\":1,}", "null"}) {
        SCOPED_TRACE(text);
        LiveSceneSpec scene;
        // The marker shows that a refused text leaves the caller's record alone rather than
        // resetting it.
        scene.sceneId = "current";
        EXPECT_FALSE(parseSceneJson(text, scene));
        EXPECT_EQ(scene.sceneId, "current");
        EXPECT_FALSE(scene.valid);
    }
}

TEST(LiveSceneReader, ReflectionAndStyleReadOnTheirOwn)
{
    LiveWindowSpec w;
    w.reflGiven = true;
    // A null reflection means none is wanted, so the flag set just before must be cleared.
    parseReflection(nullptr, w);
    EXPECT_FALSE(w.reflGiven);
    JsonValue refl;
    ASSERT_TRUE(parseJson(R"({"dx":0.1,"fade":0.2,"zoom":2,"pin":[1,2]})", refl));
    parseReflection(&refl, w);
    EXPECT_TRUE(w.reflGiven);
    EXPECT_EQ(w.reflDx, 0.1);
    EXPECT_EQ(w.reflFade, 0.2);
    EXPECT_EQ(w.reflZoom, 2.0);
    // Two numbers do not make a pin, so it stays at zeros while the other keys of the same object
    // are still read.
    EXPECT_EQ(w.reflPin, (std::array<double, 8> {}));

    JsonValue style;
    ASSERT_TRUE(parseJson(R"({"fontPath":"asset:fonts/a.ttf","fillColor2":16711680,"plateEnabled":true,"lineHeight":1.5})", style));
    const LiveTextStyle s = parseTextStyle(style);
    EXPECT_EQ(s.fontSpec, "asset:fonts/a.ttf");
    // 16711680 is 0x00FF0000. The top byte stays 0, so a colour number is taken as it stands and
    // is not made opaque.
    EXPECT_EQ(s.fillColor2, 0x00FF0000u);
    EXPECT_TRUE(s.plateEnabled);
    EXPECT_EQ(s.lineHeight, 1.5f);
    // The key is absent from the text, so the default survives next to the fields that were read.
    EXPECT_EQ(s.fillColor, 0xFFC62828u);
}
