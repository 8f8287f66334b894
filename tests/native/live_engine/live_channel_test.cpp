// The live channels: the argument readers, and calls through the messenger as the app makes them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/window_service.h"
#include "engine_qt/embedding.h"
#include "frame_forge/frame_forge.h"
#include "live/capture/live_deck_link_devices.h"
#include "live/capture/live_deck_link_source_win.h"
#include "live/engine/live_status_text.h"
#include "live/plugin/live_card_texts.h"
#include "live/plugin/live_channel_args.h"
#include "live/plugin/live_stream_plugin.h"
#include "fake_call_transport.h"
#include "live/guests/live_video_call.h"
#include "live_fakes.h"
#include "live_output_fixture.h"
#include "support/channel_client.h"
#include "support/event_wait.h"
#include "support/ffmpeg_tool.h"
#include "support/test_paths.h"

#include <nlohmann/json.hpp>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <set>

using namespace tarnwicklive;
using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;
using testsupport::encodableMap;

namespace {

// Each key is judged by itself: a value of the wrong kind leaves its own field at the default,
// while the good keys beside it in the same map are still taken. That is why good and bad keys are
// mixed in one call here.
TEST(LiveChannelArgs, ScrollStyleTakesOnlyKeysOfTheAcceptedKind)
{
    // An empty map gives the plain defaults. The second half leans on them: the refused text for
    // the strip height has to come back as the default 60.
    const LiveScrollStyle none = parseScrollStyle({});
    EXPECT_FLOAT_EQ(none.fontSize, 32.0f);
    EXPECT_EQ(none.color, 0xFFFFFFFFu);
    EXPECT_FALSE(none.pictureAtEnd);

    // An int32 is good enough for a float field, so 40 becomes 40.0. The colour 0x1FF112233 needs
    // 33 bits, and dropping bit 32 leaves 0xFF112233.
    const LiveScrollStyle s = parseScrollStyle(encodableMap({{"fontPath", "Sans Bold"},
                                                             {"fakeBold", true},
                                                             {"italic", 1}, // an int is no bool
                                                             {"fontSize", int32_t(40)},
                                                             {"color", int64_t(0x1FF112233)},
                                                             {"stripHeight", "tall"},
                                                             {"imagePath", "/tmp/a.png"},
                                                             {"imagePosition", "end"}}));
    EXPECT_EQ(s.fontSpec, "Sans Bold");
    EXPECT_TRUE(s.fakeBold);
    EXPECT_FALSE(s.italic);
    EXPECT_FLOAT_EQ(s.fontSize, 40.0f);
    EXPECT_EQ(s.color, 0xFF112233u); // the low 32 bits of a 64-bit colour
    EXPECT_FLOAT_EQ(s.stripHeight, 60.0f);
    EXPECT_EQ(s.picturePath, "/tmp/a.png");
    EXPECT_TRUE(s.pictureAtEnd);
    // The position is matched by its exact spelling: "end" moves the picture, while "End" counts
    // as any other text and leaves the flag false.
    EXPECT_FALSE(parseScrollStyle(encodableMap({{"imagePosition", "End"}})).pictureAtEnd);
}

// Colours may arrive as a negative int32 and the base time as an int32, an int64 or a double, so
// the reader has to accept number kinds by value. Text and bools never turn into numbers.
TEST(LiveChannelArgs, StampStyleReadsItsKeysAndTheBaseTimeOfEveryNumberKind)
{
    const LiveStampStyle none = parseStampStyle({});
    EXPECT_EQ(none.type, "time");
    EXPECT_EQ(none.plateColor, 0x80000000u);
    EXPECT_EQ(none.baseTimeMs, 0);
    EXPECT_DOUBLE_EQ(none.x, 0.12);

    // 0xFF00FF00 does not fit a positive int32, so it travels as a negative number, and its 32
    // bits must come back unchanged as an unsigned colour. "red" is text, so the plate keeps its
    // half-transparent black. The time format is not sent at all and keeps "hh:mm a".
    const LiveStampStyle s = parseStampStyle(encodableMap({{"textColor", int32_t(0xFF00FF00)},
                                                           {"rectColor", "red"},
                                                           {"type", "date"},
                                                           {"dateFormat", "yyyy-MM-dd"},
                                                           {"alternateSec", int32_t(5)},
                                                           {"posX", 0.5},
                                                           {"posY", int32_t(1)}}));
    EXPECT_EQ(s.color, 0xFF00FF00u);
    EXPECT_EQ(s.plateColor, 0x80000000u);
    EXPECT_EQ(s.type, "date");
    EXPECT_EQ(s.dateFormat, "yyyy-MM-dd");
    EXPECT_EQ(s.timeFormat, "hh:mm a");
    EXPECT_FLOAT_EQ(s.alternateSec, 5.0f);
    EXPECT_DOUBLE_EQ(s.x, 0.5);
    EXPECT_DOUBLE_EQ(s.y, 1.0);

    // A present-day time in milliseconds, such as 1766000000123, is far above the int32 limit of
    // 2147483647, so it comes as an int64 or a double. The double 1766000000123.9 loses its
    // fraction and is not rounded up. The same digits as text, and a bool, both give 0.
    const struct {
        EncodableValue value;
        int64_t expected;
    } bases[] = {{int64_t(1766000000123), 1766000000123},
                 {int32_t(12345), 12345},
                 {1766000000123.9, 1766000000123},
                 {"1766000000123", 0},
                 {true, 0}};
    // Each value gets a map of its own, so no result can come from the case before it.
    for (const auto& b : bases)
        EXPECT_EQ(parseStampStyle(encodableMap({{"baseEpochMs", b.value}})).baseTimeMs, b.expected);
}

// Integer fields cut a double's fraction: 2.9 for the alignment gives 2, not 3. A bool field takes
// nothing but a bool, so an int 1 leaves the shadow off.
TEST(LiveChannelArgs, TextStyleKeepsDefaultsForWrongKinds)
{
    const LiveTextStyle s = parseTextStyle(encodableMap({{"fontSize", int32_t(60)},
                                                         {"align", 2.9},
                                                         {"multiline", true},
                                                         {"w", int32_t(640)},
                                                         {"h", "tall"},
                                                         {"strokeColor", int64_t(0xFF0000FF)},
                                                         {"shadowEnabled", int32_t(1)},
                                                         {"plateRadius", 0.25},
                                                         {"fillMode", int32_t(2)},
                                                         {"fillImage", "/tmp/f.png"},
                                                         {"fillImageContain", true}}));
    EXPECT_FLOAT_EQ(s.fontSize, 60.0f);
    EXPECT_EQ(s.align, 2);
    EXPECT_TRUE(s.multiline);
    EXPECT_EQ(s.width, 640);
    // The height was sent as the text "tall" and falls back to 1, although the width beside it was
    // taken as 640.
    EXPECT_EQ(s.height, 1);
    EXPECT_EQ(s.strokeColor, 0xFF0000FFu);
    EXPECT_FALSE(s.shadowEnabled);
    EXPECT_FLOAT_EQ(s.plateRadius, 0.25f);
    EXPECT_EQ(s.fillMode, 2);
    EXPECT_EQ(s.fillImage, "/tmp/f.png");
    EXPECT_TRUE(s.fillImageContain);
    // Neither the fill colour nor the line height was sent, so both must survive a map that fills
    // many of the fields around them.
    EXPECT_EQ(s.fillColor, 0xFFC62828u);
    EXPECT_FLOAT_EQ(s.lineHeight, 1.2f);
}

// The wire's default key: pure green, threshold 0.3, softness 0.05, spill 0.5, clips 0 and 1.
void expectWireDefaultKey(const LiveChromaKey& k)
{
    // The enabled flag is left out on purpose: parsing an empty map gives a disabled key, while a
    // cover with an empty key map gets an enabled one, and both use these same numbers.
    EXPECT_FLOAT_EQ(k.red, 0.0f);
    EXPECT_FLOAT_EQ(k.green, 1.0f);
    EXPECT_FLOAT_EQ(k.blue, 0.0f);
    EXPECT_FLOAT_EQ(k.threshold, 0.3f);
    EXPECT_FLOAT_EQ(k.softness, 0.05f);
    EXPECT_FLOAT_EQ(k.spill, 0.5f);
    EXPECT_FLOAT_EQ(k.clipBlack, 0.0f);
    EXPECT_FLOAT_EQ(k.clipWhite, 1.0f);
}

// The colour is one packed int whose bytes are split into the three channels and scaled to 0..1.
// The other fields follow the usual rule of a good number or the default.
TEST(LiveChannelArgs, ChromaKeyIsGreenByDefaultAndTakesTheColoursBytes)
{
    const LiveChromaKey none = parseChromaKey({});
    EXPECT_FALSE(none.enabled);
    expectWireDefaultKey(none);

    // 0x00FF3300 splits into red 0xFF, green 0x33 and blue 0x00, which gives 1.0, 51/255 = 0.2 and
    // 0.0. The int 1 is a valid threshold, and the text for the spill leaves it at 0.5.
    const LiveChromaKey k = parseChromaKey(encodableMap(
        {{"color", int32_t(0x00FF3300)}, {"threshold", int32_t(1)}, {"spill", "lots"}, {"clipWhite", 0.8}}));
    EXPECT_FLOAT_EQ(k.red, 1.0f); // alpha is dropped
    EXPECT_FLOAT_EQ(k.green, 0x33 / 255.0f);
    EXPECT_FLOAT_EQ(k.blue, 0.0f);
    EXPECT_FLOAT_EQ(k.threshold, 1.0f);
    EXPECT_FLOAT_EQ(k.spill, 0.5f);
    EXPECT_FLOAT_EQ(k.clipWhite, 0.8f);
}

// A pin is eight numbers. The result has that length whatever arrives: extra elements are dropped,
// missing ones are 0, and an element of a wrong kind becomes 0 without shifting the ones after it.
TEST(LiveChannelArgs, PinListIsReadElementByElement)
{
    using Pin = std::array<double, 8>;
    // Nine elements, one too many: the trailing 5 must not show up anywhere in the result.
    const EncodableValue nine(EncodableList{0.1, 0.2, int32_t(1), 0.2, int32_t(1), int32_t(1), 0.1, int32_t(1),
                                            int32_t(5)});
    // Six elements with three unusable ones. Here an int64 is not accepted as a number, unlike the
    // base time of a stamp, so the 7 at index 1 reads as 0 while 0.3 stays at index 2 and 0.6 at
    // index 5.
    const EncodableValue withWide(EncodableList{0.1, int64_t(7), 0.3, "x", EncodableValue(), 0.6});
    const EncodableValue notAList("0.1,0.2");
    // The reader takes a pointer, so a call without the key can be told as null. Null and a value
    // that is no list both give eight zeros.
    const struct {
        const EncodableValue* pin;
        Pin expected;
    } cases[] = {
        {&nine, {0.1, 0.2, 1, 0.2, 1, 1, 0.1, 1}},
        {&withWide, {0.1, 0, 0.3, 0, 0, 0.6, 0, 0}},
        {&notAList, {}},
        {nullptr, {}},
    };
    // Exact comparison of doubles is right here: accepted values are copied over without any
    // arithmetic.
    for (const auto& c : cases)
        EXPECT_EQ(parsePinList(c.pin), c.expected);
}

// Each entry becomes one line of window number, bar and title, so a line break inside a title
// would forge an extra entry. Breaks therefore turn into blanks.
TEST(LiveChannelArgs, PageLinesBlankLineBreaksAndKeepTheBar)
{
    EXPECT_EQ(formatPageLines({}), "");
    // Both the newline and the carriage return become a blank, which leaves "News at ten " with a
    // blank at its end. A bar inside a title stays, so a line has to be split at its first bar
    // only: "-1|a|b" is window -1 with the title "a|b". No newline follows the last entry.
    EXPECT_EQ(formatPageLines({{3, "News\nat ten\r"}, {-1, "a|b"}}), "3|News at ten \n-1|a|b");
}

// Every test gets its own embedding with both live channels registered on it. Calls go through the
// messenger as channel messages, while the plugin pointers lead straight to the engines, so that a
// test can put fakes in before a call and look at the engine's state after it.
class LiveChannels : public ::testing::Test {
protected:
    // The clients below are already built by now, since members are constructed before SetUp runs.
    // They need only the messenger and the channel name; the handlers have to be there by the
    // first call.
    void SetUp() override
    {
        plugins = LiveStreamPlugin::registerChannels(
            embedding.pluginRegistry()->registrarForPlugin("LiveStreamPlugin"));
        // A fatal failure in SetUp keeps the test body from running, so the tests may use both
        // pointers without checking them.
        ASSERT_TRUE(plugins.program && plugins.preview);
    }
    // TearDown also runs after a test that an ASSERT ended early, so the embedding is shut down
    // while the other members still exist.
    void TearDown() override { embedding.shutdown(); }

    // It must stay the first member: both clients take its messenger in their initialisers, and
    // members are built in the order of their declaration and destroyed in reverse.
    engine_qt::Embedding embedding;
    // Holds plain pointers to the two plugins. The tests do not delete them.
    LiveStreamPlugin::Registered plugins;
    testsupport::ChannelClient program{embedding.messenger(), tarnwick::kLiveStreamChannel};
    testsupport::ChannelClient preview{embedding.messenger(), tarnwick::kLiveStreamPreviewChannel};
};

// The two channels treat a name they do not serve differently. The preview reports it as not
// implemented, which the caller can see, while the program answers null as for a success and
// leaves one line in the log.
TEST_F(LiveChannels, PreviewServesOnlyItsSubsetAndProgramAnswersUnknownNamesWithNullOnce)
{
    for (const char* name : {"goLive", "isLive", "vcAddGuest", "setWindowAudioEnabled", "updateSceneAudio"})
        EXPECT_TRUE(preview.call(name, encodableMap({{"win", int32_t(1)}})).notImplemented) << name;
    // A preview method may name a window that does not exist: with no scene set, the call still
    // succeeds and answers null.
    const auto monitor = preview.call("setWindowMonitor", encodableMap({{"win", int32_t(1)}, {"on", true}}));
    EXPECT_TRUE(monitor.ok && monitor.value.isNull());
    for (const char* name : {"stopLive", "studioInspect"})
        EXPECT_TRUE(preview.call(name).ok) << name;
    EXPECT_EQ(preview.call("studioInspect").value, EncodableValue(""));
    EXPECT_EQ(preview.call("ping").value, EncodableValue("live-engine-win 1.1 (windows-native, scenes)"));
    const auto studio = preview.call("studioShot");
    EXPECT_TRUE(studio.ok && !studio.notImplemented);

    ::testing::internal::CaptureStderr();
    // The same unknown name goes out twice because the log line must appear for the first call
    // only. Both calls sit inside the capture, and the log is taken before any check writes its
    // own output.
    const auto first = program.call("noSuchLiveMethod");
    const auto second = program.call("noSuchLiveMethod");
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(first.ok && first.value.isNull());
    EXPECT_TRUE(second.ok && second.value.isNull());
    const std::string line = "[live-win] unknown method noSuchLiveMethod\n";
    ASSERT_NE(log.find(line), std::string::npos) << log;
    // Searching again from one character after the first hit finds a second copy of the line if
    // there is one.
    EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos) << log;
}

// No preview is started here. Flags, positions and answers must work on an idle engine, because
// the app may set them up before the first picture.
TEST_F(LiveChannels, FlagsAndAnswersOfSceneAndLayerMethods)
{
    // The engine's fields are atomics, so they can be read directly from the test's thread as soon
    // as a call has been answered.
    LiveEngineWin& e = plugins.program->engine();
    // Arguments that are not a map count as none: these change nothing.
    const EncodableValue list(EncodableList{true});
    program.call("setLayoutOnly", list);
    program.call("setFrameVisible", list);
    EXPECT_FALSE(e.layoutOnly.load());
    EXPECT_TRUE(e.frameShown.load());

    // Each value sent here is the opposite of the engine's resting state where a bool is sent, so
    // a call that did nothing would show up in the checks below.
    program.call("setLayoutOnly", encodableMap({{"on", true}}));
    program.call("setFrameVisible", encodableMap({{"visible", false}}));
    program.call("setLogoVisible", encodableMap({{"visible", int32_t(0)}})); // not a bool: the default true
    program.call("setOverlayVisible", encodableMap({{"visible", false}}));
    program.call("setStampVisible", encodableMap({{"visible", true}}));
    program.call("setIdle", encodableMap({{"idle", true}}));
    program.call("updateLogo", encodableMap({{"cx", int32_t(1)}}));
    EXPECT_TRUE(e.layoutOnly.load());
    EXPECT_FALSE(e.frameShown.load());
    EXPECT_TRUE(e.logoShown.load());
    EXPECT_FALSE(e.overlayShown.load());
    EXPECT_TRUE(e.stampShown.load());
    EXPECT_TRUE(e.idle.load());
    // Only the x position was sent, as an int that is read as 1.0. The missing y and scale do not
    // keep older values; they come out as 0.12 and 0.15.
    EXPECT_DOUBLE_EQ(e.logoX.load(), 1.0);
    EXPECT_DOUBLE_EQ(e.logoY.load(), 0.12);
    EXPECT_DOUBLE_EQ(e.logoScale.load(), 0.15);

    // A duration of 0 does not give an instant fade: the engine holds 600 ms afterwards. The
    // answer is the new state of the flag.
    const auto fade = program.call("setFadeToBlack", encodableMap({{"on", true}, {"ms", int32_t(0)}}));
    EXPECT_EQ(fade.value, EncodableValue(true));
    EXPECT_EQ(e.fadeDurationMs.load(), 600);
    EXPECT_EQ(program.call("setFadeToBlack").value, EncodableValue(true)); // no call: the current flag

    // A cover that names only its type gets a red of 0xFFD32F2F and a duration of 1500 ms.
    program.call("setNextCover", encodableMap({{"type", "color"}}));
    EXPECT_EQ(e.nextCoverColor.load(), 0xFFD32F2Fu);
    EXPECT_EQ(e.nextCoverDurationMs.load(), 1500);

    // With no picture to look at, these queries answer neutral values and no errors: colour 0,
    // null for a window without a number or with an unknown one, and "0,0,0" for the frame.
    EXPECT_EQ(program.call("pickColor").value, EncodableValue(int64_t(0)));
    EXPECT_TRUE(program.call("windowStatus").value.isNull());
    EXPECT_TRUE(program.call("windowStatus", encodableMap({{"win", int32_t(42)}})).value.isNull());
    EXPECT_TRUE(program.call("frameSlots").value.isNull());
    EXPECT_EQ(program.call("frameStatus").value, EncodableValue("0,0,0"));
    const auto gen = program.call("requestFrameSlots");
    EXPECT_TRUE(gen.value.is<int64_t>());
    EXPECT_TRUE(preview.call("requestFrameSlots").value.is<int64_t>());

    // Only map items with a non-empty id and url are destinations; none: refused before the engine.
    for (const EncodableValue& outputs :
         {EncodableValue(EncodableList{EncodableValue(encodableMap({{"id", "a"}, {"url", ""}})), int32_t(5)}),
          EncodableValue("rtmp://127.0.0.1/live"), EncodableValue()}) {
        // The three forms are a list whose map has an empty address next to an int, a bare address
        // that is not in a list, and null. All of them come down to an empty list of destinations,
        // so the refusal is the same.
        const auto multi = program.call("goLiveMulti", encodableMap({{"outputs", outputs}}));
        EXPECT_EQ(multi.code, "INVALID");
        EXPECT_EQ(multi.message, "no destinations");
    }
    EXPECT_FALSE(e.live.load());
    EXPECT_TRUE(preview.call("goLiveMulti").notImplemented);
    EXPECT_EQ(program.call("checkConcurrentCameras").value, EncodableValue(false));
    EXPECT_EQ(program.call("currentCamera").value, EncodableValue(int32_t(0)));

    const auto mics = program.call("availableMics");
    ASSERT_TRUE(mics.value.is<std::string>());
    // Only the first entry is compared, as no fake source factory is installed in this test. The
    // table test further down has one and compares the whole list.
    EXPECT_EQ(mics.value.get<std::string>().rfind("-1|Automatic", 0), 0u) << mics.value.get<std::string>();
    EXPECT_EQ(program.call("deckLinkAvailable").value, EncodableValue(false));
    EXPECT_TRUE(program.call("screenWindows").value.is<std::string>());
    EXPECT_EQ(program.call("browserTitles").value, EncodableValue("")); // no page windows
    // Window numbers are zero or above in these calls, so -1 can stand for "no page is being
    // controlled".
    EXPECT_EQ(program.call("browserInteracting").value, EncodableValue(int32_t(-1)));

    // Before any preview: not live, and stopping finishes no recording.
    const auto status = program.call("status");
    ASSERT_TRUE(status.value.is<std::string>());
    EXPECT_EQ(status.value.get<std::string>().substr(0, 1), "{");
    EXPECT_EQ(program.call("isLive").value, EncodableValue(false));
    EXPECT_EQ(program.call("stopLive").value, EncodableValue(false));
    EXPECT_TRUE(program.call("stopLiveAsync").value.isNull());
}

// Every key a live method reads.
const char* const kLiveArgumentKeys[] = {
    "scene", "open", "idle", "type", "color", "path", "durMs", "key", "sound", "on", "ms", "gen", "x", "y", "w",
    "h", "l", "t", "r", "b", "chroma", "threshold", "softness", "spill", "clipBlack", "clipWhite", "visible",
    "paused", "fraction", "win", "loop", "index", "degrees", "left", "top", "right", "bottom", "scale", "offX",
    "offY", "alpha", "srcFit", "stretchX", "stretchY", "fit", "always", "json", "pin", "cx", "cy", "active",
    "idx", "text", "style", "bgColor", "barH", "posY", "speed", "ltr", "gapL", "gapR", "lines", "sigs",
    "stayMs", "anim", "animMs", "inTimeMs", "id", "gain", "width", "height", "designWidth", "designHeight", "fps", "logoPath", "logoIsVideo",
    "logoChroma", "chromaColor", "frontCamera", "videoBitrateKbps", "url", "record", "recordPath", "outputs",
    "offsetX", "offsetY", "front", "value", "engine", "monitorBufferMs", "keepInStep", "guestCushion", "tag",
    "slot", "device", "stream", "monitor", "bps", "sec", "v", "shot", "seq", "pose", "from", "play",
    "fullscreen", "dlDevice", "dlVideoConn", "dlMode", "dlChannels", "dl10Bit", "mode", "keyer", "forceSdr",
    "ice", "guest", "invite", "port", "sdp", "candidate", "sdpMid", "sdpMLineIndex", "present", "muted", "src",
    "dst"};

// What a live method answers when the call carries nothing it can use.
struct LiveAnswer {
    // The kinds say how strictly a reply is compared. Exactly is for fixed answers; Bool, Int64
    // and NullOrText check only the type, for answers whose value can differ between runs; Text
    // checks a beginning; Error expects a refusal.
    enum Kind { Exactly, Text, Bool, Int64, NullOrText, Error } kind = Exactly;
    EncodableValue value; // Exactly
    std::string prefix;   // Text: how the text begins; Error: "<code>: <message>"
};

LiveAnswer answerIs(EncodableValue v)
{
    // The prefix stays empty because Exactly compares the value alone.
    return {LiveAnswer::Exactly, std::move(v), {}};
}

// With Text and no prefix any text passes, since every string begins with the empty one. For Error
// the prefix is compared as a whole, so it must be the full code and message.
LiveAnswer answerKind(LiveAnswer::Kind kind, std::string prefix = {})
{
    return {kind, {}, std::move(prefix)};
}

::testing::AssertionResult answered(const testsupport::ChannelReply& reply, const LiveAnswer& want)
{
    // Every failure carries the reply's ok flag and code, so a message such as "no bool" also
    // tells whether the call had failed or had merely answered something else.
    auto fail = [&](const char* why) {
        return ::testing::AssertionFailure() << why << " (ok " << reply.ok << ", code " << reply.code << ")";
    };
    if (reply.notImplemented)
        return fail("not implemented");
    // Errors are settled before the ok check below, because an expected refusal is not ok either.
    // "INVALID: no destinations" is the code, a colon with a blank, and the message put together.
    if (want.kind == LiveAnswer::Error)
        return reply.code + ": " + reply.message == want.prefix ? ::testing::AssertionSuccess()
                                                                 : fail(reply.message.c_str());
    if (!reply.ok)
        return fail("an error");
    const EncodableValue& v = reply.value;
    // The pointer is null when the reply is no string; the Text and NullOrText cases below rely on
    // that and test it before any use.
    const auto* text = v.getIf<std::string>();
    switch (want.kind) {
    case LiveAnswer::Exactly:
        return v == want.value ? ::testing::AssertionSuccess() : fail("another value");
    case LiveAnswer::Text:
        // Searching backwards from position 0 can match only at the very start, so this is a
        // "begins with" test that does not scan the rest of the text.
        return text && text->rfind(want.prefix, 0) == 0 ? ::testing::AssertionSuccess() : fail("no such text");
    case LiveAnswer::Bool: return v.is<bool>() ? ::testing::AssertionSuccess() : fail("no bool");
    case LiveAnswer::Int64: return v.is<int64_t>() ? ::testing::AssertionSuccess() : fail("no 64-bit int");
    case LiveAnswer::NullOrText:
        return v.isNull() || text ? ::testing::AssertionSuccess() : fail("neither null nor text");
    // Error has already returned above, so this case is not reached. A kind added to the enum
    // without a case of its own ends in the failure below and cannot pass unnoticed.
    case LiveAnswer::Error: break;
    }
    return fail("unknown kind");
}

// Every live name and what it answers on an idle engine whose graphics do not start.
struct LiveNameRow {
    const char* name;
    LiveAnswer answer;
};

// The one list of names that the default-answer test and the hostile-number test both walk. A new
// live method needs a row here and the new total in the first of those tests, its argument keys in
// the list of keys above, and an entry in the preview's set if that channel serves it too.
std::vector<LiveNameRow> liveNameTable()
{
    using K = LiveAnswer::Kind;
    const LiveAnswer null = answerIs({});
    const LiveAnswer empty = answerIs("");
    const LiveAnswer no = answerIs(false);
    // The repack status is a map and not text. These are its three fields before any repack has
    // run: not running, no progress and no error.
    EncodableMap idleRepack;
    idleRepack[EncodableValue("running")] = EncodableValue(false);
    idleRepack[EncodableValue("progress")] = EncodableValue(0.0);
    idleRepack[EncodableValue("error")] = EncodableValue("");
    // The rows are called from top to bottom on one engine, and the whole table runs several
    // times. An answer must therefore hold after all the other calls as well: "isLive" still has
    // to say false in the second round, after "goLive" has answered true in the first.
    return {
        // scene and program picture
        {"setScene", null}, {"prepareScene", null}, {"sceneTxn", null}, {"setIdle", null},
        {"setNextCover", null}, {"setLayoutOnly", null}, {"setFadeToBlack", no},
        {"requestFrameSlots", answerKind(K::Int64)}, {"frameSlots", null}, {"pickColor", answerIs(int64_t(0))},
        {"grabPreview", null},
        // frame layer
        {"setFrame", null}, {"setFrameRect", null}, {"setFrameGap", null}, {"setFrameVisible", null},
        {"setFramePaused", null}, {"seekFrame", null}, {"frameStatus", answerIs("0,0,0")},
        // windows
        {"setWindowPaused", null}, {"setWindowLoop", null}, {"seekWindow", null}, {"setWindowClip", null},
        {"windowStatus", null}, {"updateWindowRotation", null}, {"updateWindowCrop", null},
        {"updateWindowTransform", null}, {"updateWindowBg", null}, {"setWindowReflection", null},
        {"setWindowPin", null}, {"setWindowBoxRotation", null}, {"setWindowFitBlur", null},
        {"setWindowAudioEnabled", null}, {"setWindowMonitor", null},
        // graphic layers
        {"updateLogo", null}, {"setLogoActive", null}, {"setLogoVisible", null}, {"setOverlay", null},
        {"updateOverlay", null}, {"setOverlayVisible", null}, {"setBackground", null}, {"setScroll", null},
        {"updateScroll", null}, {"setScrollVisible", null}, {"setStamp", null}, {"setStampVisible", null},
        {"updateText", null}, {"reloadTextItems", null}, {"setStickers", null}, {"previewAd", null},
        {"updateSceneAudio", null},
        // preview, output and status
        {"ping", answerIs("live-engine-win 1.1 (windows-native, scenes)")}, {"status", answerKind(K::Text, "{\"srcAR\":")},
        {"isLive", no}, {"startPreview", answerKind(K::Error, "LIVE_UNAVAILABLE: graphics could not start on this PC")}, {"stopLive", no},
        {"stopLiveAsync", null}, {"armRecording", null}, {"goLive", answerIs(true)},
        {"goLiveMulti", answerKind(K::Error, "INVALID: no destinations")}, {"retryOutput", null},
        // cameras
        {"updateCamera", null}, {"switchCamera", null}, {"setCameraEnabled", null}, {"setBrightness", null},
        {"restartCamera", answerKind(K::Bool)}, {"setCameraDevice", null}, {"currentCamera", answerIs(int32_t(0))},
        {"availableCameras", answerIs("0|Front cam\n1|Back cam")}, {"availableCamerasAsync", null},
        {"availableCamerasResult", answerKind(K::NullOrText)}, {"checkConcurrentCameras", no},
        {"updateOrientation", null}, {"keepScreenOn", null},
        // microphones and the audio desk
        {"setSoundEngine", null}, {"soundDiagnostics", answerKind(K::Text)}, {"setMicMuted", null},
        {"setMicSource", null}, {"availableMics", answerIs("-1|Automatic\n0|Desk mic\n1|Line in|2")},
        {"availableMicsAsync", null}, {"availableMicsResult", answerKind(K::NullOrText)},
        {"currentMic", answerKind(K::Text)}, {"setMonitorAudio", null}, {"setMicMonitor", null},
        {"setSourceGain", null}, {"setExtraMic", null}, {"sourceLevels", answerKind(K::Text)},
        {"setAudioBitrate", null}, {"retryMic", answerKind(K::Bool)}, {"setMixerOpen", null},
        // pages, network streams and studios
        {"browserAvailable", answerKind(K::Bool)}, {"setBrowserInteractive", null}, {"reloadBrowser", null},
        {"browserInteracting", answerIs(int32_t(-1))}, {"browserTitles", empty}, {"browserMedia", empty},
        {"browserSeek", null}, {"browserPlay", null}, {"browserVolume", null}, {"setBrowserPaused", null},
        {"setBrowserMuted", null}, {"networkStatus", empty}, {"reconnectNetwork", null}, {"studioShot", null},
        {"studioSequence", null}, {"studioView", null}, {"studioMotion", null}, {"studioPick", empty},
        {"studioStatus", empty}, {"studioInspect", answerKind(K::Text)},
        // projector and screen lists
        {"openProjector", no}, {"closeProjector", null}, {"projectorOpen", no},
        {"screenMonitors", answerKind(K::Text, "[")}, {"screenWindows", answerKind(K::Text, "[")},
        // capture cards (the no-device layer)
        {"deckLinkAvailable", no}, {"deckLinkDriverIssue", empty}, {"deckLinkDevices", answerIs("[]")},
        {"deckLinkPreview", null}, {"deckLinkPreviewStop", null}, {"deckLinkPreviewFrame", null},
        {"deckLinkPreviewStatus",
         answerIs(R"({"open":false,"signal":false,"w":0,"h":0,"fps":0.000,"mode":"","format":"","error":""})")},
        {"deckLinkOutputDevices", answerIs("[]")}, {"deckLinkOutputStart", null}, {"deckLinkOutputStop", null},
        {"deckLinkOutputStatus", answerKind(K::Text, R"({"running":false,"device":"",)")},
        // guests
        {"vcInit", null}, {"vcRelease", null}, {"vcAddGuest", answerKind(K::Int64)}, {"vcAddTunnel", null},
        {"vcSetPeerIce", null}, {"vcRemoveGuest", null}, {"vcHandleOfferAsync", null}, {"vcTakeAnswer", null},
        {"vcHandleOffer", null}, {"vcHandleAnswer", null}, {"vcAddCandidate", null}, {"vcSendCtrl", no},
        {"vcSetCallsBus", null}, {"vcSetPeerMuted", null}, {"vcSetPeerListen", null}, {"vcSetMuted", null},
        {"vcSetTalkback", null}, {"vcSetHostCam", null}, {"vcSetMicToGuests", null},
        {"vcAudioAlive", answerKind(K::Bool)}, {"vcTakeEvents", answerKind(K::Text, "[")},
        // the recording repack
        {"remuxRecording", answerKind(K::Error, "INVALID: src/dst missing")}, {"remuxStatus", answerIs(EncodableValue(idleRepack))},
        {"remuxProgress", answerIs(0.0)},
    };
}

// Every live name, called without arguments, with a list as arguments and with every key it
// reads of a kind none accepts, on both channels of an idle engine whose graphics do not
// start: each answers its default, the program serves all of them (no "unknown method"
// line) and the preview exactly its own subset.
TEST_F(LiveChannels, EveryNameAnswersItsDefaultWithoutArgumentsWithAListAndWithWrongKinds)
{
    // The values are copied into strings before the variables are removed, because the pointer
    // getenv returns need not stay valid after that. An unset variable and an empty one are
    // treated alike, and neither is put back at the end.
    const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    const std::string wayland = std::getenv("WAYLAND_DISPLAY") ? std::getenv("WAYLAND_DISPLAY") : "";
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    // Both engines get the same set-up, as the preview has an engine of its own. The fake sources
    // make the camera and microphone lists fixed, which is what lets the table name them word for
    // word.
    for (LiveStreamPlugin* plugin : {plugins.program, plugins.preview}) {
        LiveEngineWin& e = plugin->engine();
        e.setSourceFactory(std::make_shared<livetest::FakeSourceFactory>());
        // A graphics start that always fails keeps the engine idle even though "startPreview" is
        // one of the rows, and makes its refusal the same on every machine.
        e.graphicsInit = [](tarnwick::GlContext&, const tarnwick::GlContext*) { return false; };
        // Without a compose thread a network status query waits out its full time before it
        // answers empty. 20 ms keeps the repeated rounds short.
        e.networkStatusWait = std::chrono::milliseconds(20);
    }

    const std::vector<LiveNameRow> table = liveNameTable();
    // The names the preview has to serve, written out a second time and not derived from the
    // table. Every table name missing here must be refused by the preview, so a method that is
    // added to that channel or lost from it shows up either way.
    const std::set<std::string> previewNames = {
        "ping", "status", "startPreview", "stopLive", "stopLiveAsync", "setScene", "setStickers", "setFrame",
        "setFrameVisible", "setFrameGap", "setFrameRect", "setLayoutOnly", "setBackground", "setWindowMonitor",
        "setWindowPaused", "setWindowLoop", "seekWindow", "setWindowClip", "windowStatus", "pickColor",
        "setFramePaused", "seekFrame", "frameStatus", "requestFrameSlots", "frameSlots", "grabPreview", "updateText",
        "reloadTextItems", "updateWindowRotation", "updateWindowCrop", "updateWindowTransform", "updateWindowBg",
        "setWindowFitBlur", "setWindowBoxRotation", "setWindowPin", "setWindowReflection", "updateLogo",
        "setLogoActive", "setLogoVisible", "setOverlay", "updateOverlay", "setOverlayVisible", "setScroll",
        "updateScroll", "setScrollVisible", "setStamp", "setStampVisible", "previewAd", "setIdle", "studioShot",
        "studioSequence", "studioView", "studioStatus", "studioInspect", "studioMotion", "studioPick"};
    std::set<std::string> names;
    for (const auto& row : table)
        names.insert(row.name);
    // A set drops repeats, so the sizes agree only if every name stands in the table once.
    ASSERT_EQ(names.size(), std::size(table)) << "a name twice";
    ASSERT_EQ(names.size(), 149u);
    ASSERT_EQ(previewNames.size(), 56u);
    // The loop further down walks the table and not this set. A preview name without a row would
    // never be called, so each one must be found in the table first.
    for (const std::string& name : previewNames)
        EXPECT_TRUE(names.count(name)) << name;

    // A byte list is a kind that no reader takes for any key. One map with all the keys can serve
    // every method, because the expected answer is the same as for a call without arguments.
    EncodableMap wrong;
    for (const char* key : kLiveArgumentKeys)
        wrong[EncodableValue(key)] = EncodableValue(std::vector<uint8_t>{1, 2});

    ::testing::internal::CaptureStderr();
    for (const EncodableValue& args :
         {EncodableValue(), EncodableValue(EncodableList{int32_t(1)}), EncodableValue(wrong)})
        for (const auto& row : table) {
            EXPECT_TRUE(answered(program.call(row.name, args), row.answer)) << "program " << row.name;
            // The name goes to the preview as well, whether it is served there or not: a served
            // name must give the same answer as on the program, the others must be reported as not
            // implemented.
            const auto onPreview = preview.call(row.name, args);
            if (previewNames.count(row.name))
                EXPECT_TRUE(answered(onPreview, row.answer)) << "preview " << row.name;
            else
                EXPECT_TRUE(onPreview.notImplemented) << "preview " << row.name;
        }
    // Without a display the projector does not open whatever the toolkit's platform.
    EXPECT_EQ(program.call("openProjector", encodableMap({{"monitor", "screen-0"}, {"fullscreen", true}})).value,
              EncodableValue(false));
    const std::string log = ::testing::internal::GetCapturedStderr();
    // The answers alone cannot prove that the program serves a name: an unknown one is answered
    // with null too, and null is what many rows expect. Only the absence of this log line tells
    // the two apart.
    EXPECT_EQ(log.find("[live-win] unknown method"), std::string::npos) << log;
    // The environment belongs to the whole process, so tests that run later need the display back.
    if (!display.empty())
        ::setenv("DISPLAY", display.c_str(), 1);
    if (!wayland.empty())
        ::setenv("WAYLAND_DISPLAY", wayland.c_str(), 1);
}

// Numbers no sender should send, in every key at once: each call is answered, on an idle engine
// and on one that composes, and the process lives on. A canvas the engine cannot allocate
// or compose is refused with its reason before anything is allocated.
TEST_F(LiveChannels, EveryNameAnswersHostileNumbersAndAnImpossibleCanvasIsRefused)
{
    const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    ::unsetenv("DISPLAY");
    // The graphics start is not replaced here, in contrast to the test above, because the second
    // half needs an engine that really composes.
    for (LiveStreamPlugin* plugin : {plugins.program, plugins.preview}) {
        LiveEngineWin& e = plugin->engine();
        e.setSourceFactory(std::make_shared<livetest::FakeSourceFactory>());
        e.networkStatusWait = std::chrono::milliseconds(20);
        e.startWaitPolls = 3000;
    }

    // The allowed maximum of 33177600 pixels equals 7680 x 4320. A canvas of 7680 x 7680 therefore
    // passes the check of its sides but has 58982400 pixels and fails on the area. The message
    // repeats the numbers as the engine read them: a NaN width became the default 1280, and 1e300
    // was held at the largest int.
    const struct {
        const char* what;
        EncodableMap args;
        const char* message;
    } canvases[] = {
        {"100000 x 100000", encodableMap({{"width", int32_t(100000)}, {"height", int32_t(100000)}}),
         "The live canvas must be 16 to 7680 pixels a side and at most 33177600 pixels, not 100000x100000"},
        {"the int range", encodableMap({{"width", int32_t(2147483647)}, {"height", int32_t(2147483647)}}),
         "The live canvas must be 16 to 7680 pixels a side and at most 33177600 pixels, not 2147483647x2147483647"},
        {"a negative width", encodableMap({{"width", int32_t(-5)}, {"height", int32_t(0)}}),
         "The live canvas must be 16 to 7680 pixels a side and at most 33177600 pixels, not -5x0"},
        {"7680 x 7680", encodableMap({{"width", int32_t(7680)}, {"height", int32_t(7680)}}),
         "The live canvas must be 16 to 7680 pixels a side and at most 33177600 pixels, not 7680x7680"},
        {"NaN sides", encodableMap({{"width", std::nan("")}, {"height", 1e300}}),
         "The live canvas must be 16 to 7680 pixels a side and at most 33177600 pixels, not 1280x2147483647"},
        {"a design of 100000 x 10",
         encodableMap({{"width", int32_t(320)}, {"height", int32_t(180)}, {"designWidth", int32_t(100000)},
                       {"designHeight", int32_t(10)}}),
         "The design size must be 16 to 7680 pixels a side and at most 33177600 pixels, not 100000x10"},
        {"a billion frames a second", encodableMap({{"fps", 1e9}}),
         "The frame rate must be 1 to 120 frames a second, not 1000000000"},
        {"no frames", encodableMap({{"fps", int32_t(0)}}), "The frame rate must be 1 to 120 frames a second, not 0"},
    };
    // The refusal comes as an error with a code the app knows and a text for the user, not as a
    // negative texture number in a normal answer.
    for (const auto& c : canvases) {
        const auto refused = program.call("startPreview", c.args);
        EXPECT_EQ(refused.code, "LIVE_UNAVAILABLE") << c.what;
        EXPECT_EQ(refused.message, c.message) << c.what;
    }
    // The id still being -1 shows that the size is checked before a texture is registered.
    EXPECT_EQ(plugins.program->textureId(), -1) << "no texture for a refused canvas";
    EXPECT_FALSE(plugins.program->engine().previewRunning.load());

    // Converting NaN, infinity or 1e300 to an int is undefined in C++, so the readers must deal
    // with them before any cast. The smallest int is written as -2147483647 - 1 because 2147483648
    // does not fit an int as a literal.
    const EncodableValue hostile[] = {int32_t(2147483647), int32_t(-2147483647 - 1), int32_t(-5), int32_t(0),
                                      std::nan(""), std::numeric_limits<double>::infinity(), 1e300, -1e300,
                                      int64_t(9223372036854775807)};
    // One stage makes 9 values x 149 names x 2 channels = 2682 calls. Each call carries every key
    // with the same hostile value, so a method meets it in all its arguments at once.
    auto callEveryName = [&](const char* stage, bool keepComposing) {
        for (const EncodableValue& value : hostile) {
            EncodableMap args;
            for (const char* key : kLiveArgumentKeys)
                args[EncodableValue(key)] = value;
            for (const LiveNameRow& row : liveNameTable()) {
                const std::string name = row.name;
                // Either of these would end the preview, and the calls after it would then reach
                // an idle engine and no compose thread.
                if (keepComposing && (name == "stopLive" || name == "stopLiveAsync"))
                    continue;
                // Only the arrival of a reply is checked. What it says differs between methods and
                // values, and a refusal is as good as a success here.
                EXPECT_TRUE(program.call(row.name, args).done) << stage << " program " << row.name;
                EXPECT_TRUE(preview.call(row.name, args).done) << stage << " preview " << row.name;
            }
        }
    };
    ::testing::internal::CaptureStderr();
    callEveryName("idle", false);
    // Composing: the hostile values reach the compose thread (a text item index of 2^31 once
    // grew its list until the process was killed), which still delivers pictures.
    const auto started = program.call("startPreview", encodableMap({{"width", int32_t(320)}, {"height", int32_t(180)}}));
    // The result is asserted only after the capture has ended. An ASSERT in between would leave
    // the test with stderr still captured, and GoogleTest allows one capture at a time.
    if (started.ok)
        callEveryName("composing", true);
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(started.ok) << started.message;
    EXPECT_TRUE(plugins.program->engine().previewRunning.load());
    const auto grab = program.call("grabPreview");
    ASSERT_TRUE(grab.value.is<std::vector<uint8_t>>());
    // Eight bytes of header and four bytes a pixel: 8 + 320 x 180 x 4 = 230408. The right size
    // shows that the picture is still the one that was started, whatever sizes were sent in
    // between.
    EXPECT_EQ(grab.value.get<std::vector<uint8_t>>().size(), 8u + 320u * 180u * 4u);
    EXPECT_EQ(program.call("ping").value, EncodableValue("live-engine-win 1.1 (windows-native, scenes)"));
    program.call("stopLive");
    // The preview is stopped as well, because the composing stage also sent it "startPreview" and
    // left out its "stopLive".
    preview.call("stopLive");
    if (!display.empty())
        ::setenv("DISPLAY", display.c_str(), 1);
}

// While a preview runs, a second start with a valid size returns the same texture and changes
// nothing. The size check still comes first, so an impossible size is an error even then.
TEST_F(LiveChannels, StartPreviewKeepsItsTextureWhileRunningAndGrabPreviewSendsSizeAndPixels)
{
    LiveEngineWin& e = plugins.program->engine();
    e.setSourceFactory(std::make_shared<livetest::FakeSourceFactory>());
    e.startWaitPolls = 3000;
    // Composed at 1280 x 720 for a 2560 x 1440 output: every layer pixel is taken at half.
    const auto first = program.call("startPreview", encodableMap({{"width", int32_t(1280)}, {"height", int32_t(720)},
                                                                  {"designWidth", int32_t(2560)},
                                                                  {"designHeight", int32_t(1440)}}));
    ASSERT_TRUE(first.ok) << first.code << ": " << first.message;
    ASSERT_TRUE(first.value.is<int64_t>());
    EXPECT_DOUBLE_EQ(e.designScale().x, 0.5);
    EXPECT_DOUBLE_EQ(e.designScale().y, 0.5);
    // The smaller size is ignored: the grab further down still has 1280 x 720 pixels.
    const auto second = program.call("startPreview", encodableMap({{"width", int32_t(640)}, {"height", int32_t(360)}}));
    EXPECT_EQ(second.value, first.value);
    // An impossible size is refused while running too, not answered with the running texture.
    const auto impossible =
        program.call("startPreview", encodableMap({{"width", int32_t(100000)}, {"height", int32_t(100000)}}));
    EXPECT_EQ(impossible.code, "LIVE_UNAVAILABLE");
    EXPECT_EQ(impossible.message,
              "The live canvas must be 16 to 7680 pixels a side and at most 33177600 pixels, not 100000x100000");
    EXPECT_TRUE(e.previewRunning.load()) << "the running preview goes on";

    const auto grab = program.call("grabPreview");
    ASSERT_TRUE(grab.value.is<std::vector<uint8_t>>());
    const auto& bytes = grab.value.get<std::vector<uint8_t>>();
    ASSERT_EQ(bytes.size(), 8u + 1280u * 720u * 4u);
    // The header holds width and height as 32-bit numbers with the low byte first: 00 05 00 00 is
    // 0x0500 = 1280 and D0 02 00 00 is 0x02D0 = 720. The pixels follow from byte 8 on.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8),
              (std::vector<uint8_t>{0x00, 0x05, 0x00, 0x00, 0xD0, 0x02, 0x00, 0x00}));
    EXPECT_EQ(program.call("stopLive").value, EncodableValue(false));
    EXPECT_TRUE(program.call("grabPreview").value.isNull()); // no preview: nothing to grab

    // Graphics that do not start: the engine's reason, never a texture of a dead preview.
    LiveEngineWin& failing = plugins.preview->engine();
    failing.setSourceFactory(std::make_shared<livetest::FakeSourceFactory>());
    // The preview's engine is used for the failure because it has not been started yet, so nothing
    // is left over from the run above.
    failing.graphicsInit = [](tarnwick::GlContext&, const tarnwick::GlContext*) { return false; };
    const auto refused = preview.call("startPreview");
    EXPECT_EQ(refused.code, "LIVE_UNAVAILABLE");
    EXPECT_EQ(refused.message, "graphics could not start on this PC");
}

// Runs `read` on the engine's compose thread and waits for it to have run.
bool readOnCompose(LiveEngineWin& e, std::function<void()> read)
{
    // The flag and the task are shared with the posted lambda. If the wait gives up first, the
    // lambda can still run later and must not find them gone with this function's stack.
    auto done = std::make_shared<std::atomic<bool>>(false);
    auto task = std::make_shared<std::function<void()>>(std::move(read));
    e.PostToRenderThread([done, task] {
        (*task)();
        // The flag is set after the reader has run. The atomic store and load also make what the
        // reader wrote visible to the waiting thread, so the caller may use plain variables for
        // the result.
        done->store(true);
    });
    // False means the task did not run in time and the caller's result was not filled in, so
    // callers have to check it.
    return testsupport::waitUntil([&] { return done->load(); });
}

// The readers as the engine receives their values: number kinds, the "always" flag given or
// not, and the cover's chroma key with and without a key map.
TEST_F(LiveChannels, ArgumentsReachTheEngineAsTheirReadersTakeThem)
{
    LiveEngineWin& e = plugins.program->engine();
    // No preview is needed for this part: the settings are kept in the engine and read back from
    // there. The height 59.7 is cut to 59, 0x100000007 keeps only its low 32 bits, which is 7, and
    // -4.9 is cut to -4 before the lower limit of 0 applies.
    program.call("setScroll", encodableMap({{"idx", int32_t(1)}, {"speed", int32_t(90)}, {"barH", 59.7},
                                            {"ltr", int32_t(1)}, {"posY", int64_t(0x100000007)}, {"gapL", -4.9}}));
    LiveEngineWin::ScrollSettings bar = e.scrollSettings(1);
    EXPECT_DOUBLE_EQ(bar.speed, 90.0);
    EXPECT_EQ(bar.barHeight, 59);
    EXPECT_FALSE(bar.leftToRight) << "an int is no bool";
    EXPECT_EQ(bar.fromBottom, 7) << "the low 32 bits of a 64-bit int";
    EXPECT_EQ(bar.gapLeft, 0) << "-4 is no gap";
    // An update with a bad speed does not keep the earlier 90. It sets the default 120, just as a
    // missing key would.
    program.call("updateScroll", encodableMap({{"idx", int32_t(1)}, {"speed", "fast"}}));
    EXPECT_DOUBLE_EQ(e.scrollSettings(1).speed, 120.0) << "a text speed gives the default";
    EXPECT_EQ(e.scrollSettings(0).barHeight, 60) << "the other bar is untouched";

    program.call("setNextCover", encodableMap({{"durMs", int32_t(900)}}));
    EXPECT_FALSE(e.nextCoverKey().enabled);
    // It is the presence of a key map that switches the key on: an empty map means the default
    // green, while a missing key or one that is no map means none. Each call sets the key anew, so
    // the text in the last call also clears the green one before it.
    program.call("setNextCover", encodableMap({{"key", EncodableValue(EncodableMap{})}}));
    const LiveChromaKey green = e.nextCoverKey();
    EXPECT_TRUE(green.enabled);
    expectWireDefaultKey(green);
    program.call("setNextCover", encodableMap({{"key", "green"}}));
    EXPECT_FALSE(e.nextCoverKey().enabled) << "a key that is no map";

    // The window's background flag: set, kept while "always" is absent or no bool, cleared.
    e.setSourceFactory(std::make_shared<livetest::FakeSourceFactory>());
    e.startWaitPolls = 3000;
    // From here on a running preview is required, since the window list is read on the compose
    // thread.
    ASSERT_TRUE(program.call("startPreview", encodableMap({{"width", int32_t(320)}, {"height", int32_t(180)}})).ok);
    program.call("setScene", encodableMap({{"scene", R"({"sceneId":"A","windows":[{"win":4,"type":"image"}]})"}}));
    // The result is emptied first, so a value left from an earlier read cannot pass for a new one.
    // It stays empty while the scene has no window yet, which is what the first wait below relies
    // on.
    auto bgAlways = [&](std::optional<bool>& out) {
        out.reset();
        return readOnCompose(e, [&] {
            if (!e.sceneWindows.empty())
                out = e.sceneWindows.front().spec.bgAlways;
        });
    };
    std::optional<bool> always;
    ASSERT_TRUE(testsupport::waitUntil([&] { return bgAlways(always) && always.has_value(); }));
    EXPECT_FALSE(*always);
    // The steps build on each other and must stay in this order. The first sets the flag, the next
    // two would show a wrongful reset to false, and only a real bool false in the last one clears
    // it.
    const struct {
        EncodableMap args;
        bool expected;
    } steps[] = {
        {encodableMap({{"win", int32_t(4)}, {"always", true}}), true},
        {encodableMap({{"win", int32_t(4)}, {"scale", 2.0}}), true},
        {encodableMap({{"win", int32_t(4)}, {"always", int32_t(0)}}), true},
        {encodableMap({{"win", int32_t(4)}, {"always", false}}), false},
    };
    for (const auto& step : steps) {
        program.call("updateWindowBg", step.args);
        // This reads once and does not poll, so it relies on the update having taken effect before
        // a task that is posted after it.
        ASSERT_TRUE(bgAlways(always) && always.has_value());
        EXPECT_EQ(*always, step.expected);
    }
    program.call("stopLive");
}

// Going live through the channel: the defaults reach the start thread (4000 kbps), a
// multistream takes only whole destinations, and no stream key or ICE credential reaches
// the log.
TEST_F(LiveChannels, GoingLiveTakesItsDefaultsAndOnlyWholeDestinations)
{
    testsupport::TempDir dir;
    const int port = liveoutputtest::freeLoopbackPort();
    // A local RTMP server that records into a file. Its stream key is a word that occurs nowhere
    // else, so one search of the log is enough to find a leak.
    liveoutputtest::LoopbackRtmpServer server(port, (dir / "b.flv").string(), "streamsecret77");
    ASSERT_TRUE(server.started());
    LiveEngineWin& e = plugins.program->engine();
    auto factory = std::make_shared<livetest::FakeSourceFactory>();
    factory->deskSounds = true;
    e.setSourceFactory(factory);
    e.startWaitPolls = 3000;
    // The status is a JSON text. It is fetched and parsed anew on every use, because the values
    // change while the start thread works.
    auto status = [&] {
        return QJsonDocument::fromJson(QByteArray::fromStdString(program.call("status").value.get<std::string>()))
            .object();
    };

    ::testing::internal::CaptureStderr();
    // The ICE list goes in through three different calls, each with the same credential, so that
    // the log of every path is covered. The capture has to begin before the first of them.
    const std::string ice = R"([{"urls":"turn:127.0.0.1:3478","username":"u","credential":"icesecret55"}])";
    program.call("vcInit", encodableMap({{"ice", ice}}));
    program.call("vcAddTunnel", encodableMap({{"guest", "g1"}, {"port", int32_t(1)}, {"ice", ice}}));
    program.call("vcSetPeerIce", encodableMap({{"guest", "g1"}, {"ice", ice}}));
    program.call("vcRelease");

    ASSERT_TRUE(program.call("startPreview", encodableMap({{"width", int32_t(320)}, {"height", int32_t(180)}})).ok);
    // The true says only that a start was begun. There is no address in the call, and that failure
    // turns up later in the status, once the start thread is done.
    EXPECT_EQ(program.call("goLive").value, EncodableValue(true));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !e.starting.load(); }));
    EXPECT_EQ(e.videoEncoder().kbps(), 4000);
    EXPECT_EQ(status()["startError"].toString().toStdString().rfind("stream connect failed", 0), 0u)
        << "no address: the start fails, the preview runs on";
    EXPECT_TRUE(e.previewRunning.load());

    // Of the three items only "b" has both an id and an address. The incomplete map and the int
    // are dropped without failing the call, in contrast to a list in which nothing usable is left.
    const EncodableList outputs{EncodableValue(encodableMap({{"id", "a"}, {"url", ""}})),
                                EncodableValue(encodableMap({{"id", "b"}, {"url", server.url()}})), int32_t(5)};
    EXPECT_EQ(program.call("goLiveMulti", encodableMap({{"videoBitrateKbps", int32_t(700)}, {"outputs", outputs}})).value,
              EncodableValue(true));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !e.starting.load(); }));
    const QJsonObject live = status();
    EXPECT_TRUE(live["running"].toBool()) << live["startError"].toString().toStdString();
    const QJsonArray sent = live["outputs"].toArray();
    // The status lists the destinations that were really opened. The dropped ones must not appear,
    // not even as failed.
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].toObject()["id"].toString(), "b");
    EXPECT_EQ(sent[0].toObject()["state"].toString(), "live");
    EXPECT_EQ(e.videoEncoder().kbps(), 700);
    // Waiting for ten frames makes sure the stream was really sending before the log is searched
    // for the key.
    EXPECT_TRUE(testsupport::waitUntil([&] { return e.framesSent.load() >= 10; }));
    program.call("stopLive");
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.find("streamsecret77"), std::string::npos) << log;
    EXPECT_EQ(log.find("icesecret55"), std::string::npos) << log;
}

// Adding a guest is repeatable: the same name gives back the same texture number, so the app can
// call it again without harm. Removal ends that number, and the next guest of the same name must
// not get it again, or a view still holding it would show the new picture.
TEST_F(LiveChannels, AGuestAddedTwiceKeepsItsTextureAndGetsANewOneAfterRemoval)
{
    const auto guest = encodableMap({{"guest", "g1"}, {"invite", "inv"}});
    const auto first = program.call("vcAddGuest", guest);
    ASSERT_TRUE(first.value.is<int64_t>());
    const int64_t id = first.value.get<int64_t>();
    ASSERT_GE(id, 0);
    EXPECT_EQ(program.call("vcAddGuest", guest).value, first.value);
    EXPECT_TRUE(program.call("vcRemoveGuest", encodableMap({{"guest", "g1"}})).ok);
    const auto again = program.call("vcAddGuest", guest);
    ASSERT_TRUE(again.value.is<int64_t>());
    EXPECT_NE(again.value.get<int64_t>(), id);
    // Without a guest to send to the answer is false and not an error.
    EXPECT_EQ(program.call("vcSendCtrl").value, EncodableValue(false));
    EXPECT_TRUE(program.call("vcTakeEvents").value.is<std::string>());
    EXPECT_TRUE(program.call("vcRelease").ok);
}

// The video-call methods over a fake transport. An offer answered on the channel never
// holds the UI thread: other calls are answered while the transport still works on it.
TEST_F(LiveChannels, VideoCallMethodsReachTheControllerAndAnOfferLeavesTheUiThreadFree)
{
    auto script = std::make_shared<livetest::FakeCallScript>();
    std::atomic<bool> offerWaiting{false}, offerMayGo{false};
    // The fake transport calls this while it works on an offer. Only the guest "slow" is held up,
    // so the first offer goes through at once. The wait has a limit, so the thread comes free even
    // if the test fails before it lets the offer go.
    script->duringOffer = [&](const std::string& guest) {
        if (guest != "slow")
            return;
        offerWaiting = true;
        testsupport::waitUntil([&] { return offerMayGo.load(); }, 20000);
    };
    // The factory has to be in place before "vcInit", so that no real transport is made for these
    // guests.
    plugins.program->engine().videoCall().setTransportFactory(livetest::fakeCallTransports(script));

    EXPECT_TRUE(program.call("vcInit", encodableMap({{"ice", "[]"}})).ok);
    const auto added = program.call("vcAddGuest", encodableMap({{"guest", "ann"}, {"invite", "box"}}));
    ASSERT_TRUE(added.value.is<int64_t>());
    EXPECT_GE(added.value.get<int64_t>(), 0);

    program.call("vcHandleOfferAsync", encodableMap({{"guest", "ann"}, {"sdp", "o1"}}));
    EncodableValue answer;
    ASSERT_TRUE(testsupport::spinUntil([&] {
        // An answer can be taken only once. Without this check a later round of the wait would ask
        // again and overwrite it with null.
        if (answer.isNull())
            answer = program.call("vcTakeAnswer", encodableMap({{"guest", "ann"}})).value;
        return !answer.isNull();
    }));
    EXPECT_EQ(answer, EncodableValue("answer to o1"));
    EXPECT_TRUE(program.call("vcTakeAnswer", encodableMap({{"guest", "ann"}})).value.isNull()) << "taken once";

    ::testing::internal::CaptureStderr();
    // The call is sent without waiting for its reply: the test itself must go on to show that the
    // channel still answers others and only then release the offer.
    auto slow = program.send("vcHandleOffer", encodableMap({{"guest", "slow"}, {"sdp", "o2"}}));
    ASSERT_TRUE(testsupport::spinUntil([&] { return offerWaiting.load(); }));
    EXPECT_FALSE(slow->done);
    EXPECT_TRUE(program.call("vcTakeEvents").ok) << "the UI thread answers meanwhile";
    offerMayGo = true;
    // The reply to the held call arrives by itself once the offer is through; nothing has to be
    // asked a second time, unlike with the asynchronous pair above.
    ASSERT_TRUE(testsupport::spinUntil([&] { return slow->done; }));
    EXPECT_EQ(slow->value, EncodableValue("answer to o2"));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("[LiveVC] offer arrived\n"), std::string::npos);

    // The state change is raised from the transport's side. It does not call into the app but
    // waits in the event list until "vcTakeEvents" fetches it.
    script->fire([](const tarnwicklive::LiveTransportCallbacks& c) { c.onState("ann", "connected"); });
    const auto events =
        nlohmann::json::parse(program.call("vcTakeEvents").value.get<std::string>());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["data"]["state"], "connected");
    EXPECT_EQ(program.call("vcSendCtrl", encodableMap({{"guest", "ann"}, {"json", "{}"}})).value, EncodableValue(true));
    EXPECT_TRUE(script->logged("sendCtrl ann {}"));

    for (const char* name : {"vcInit", "vcHandleOffer", "vcTakeAnswer", "vcTakeEvents", "vcRelease"})
        EXPECT_TRUE(preview.call(name).notImplemented) << name;

    EXPECT_TRUE(program.call("vcRelease").ok);
    // The release is answered before the controller has finished its work, so the checks wait for
    // it to become idle. By then the transport must be stopped and destroyed, and nothing may use
    // the test's local variables any more.
    plugins.program->engine().videoCall().waitIdle();
    EXPECT_TRUE(script->logged("stop"));
    EXPECT_EQ(script->alive.load(), 0);
}

TEST(LiveChannelArgs, JsonQuoteAndCardTextsEscapeControlsAndMendBrokenUtf8)
{
    EXPECT_EQ(jsonQuote("Cam \"A\"\tx\xff\xc3\xa9"), "\"Cam \\\"A\\\"\\u0009x\xEF\xBF\xBD\xc3\xa9\"");
    EXPECT_EQ(jsonQuote("a\\b\n"), "\"a\\\\b\\u000a\"");

    LiveDeckLinkInputInfo input;
    input.key = "dl:1";
    input.name = "Card \"1\"\t";
    input.videoConnections = {{1, "SDI"}};
    input.modes = {{7, "1080i59.94", 1920, 1080, 29.97}};
    input.formatDetection = true;
    // Values that were not set keep their places in the text: the empty audio list, the current
    // connections as 0 and two channels at most. The rate always has three decimals, so 29.97 is
    // written as 29.970.
    EXPECT_EQ(formatDeckLinkInputs({input}),
              R"([{"key":"dl:1","name":"Card \"1\"\u0009","videoConns":[{"id":1,"name":"SDI"}],"audioConns":[],)"
              R"("modes":[{"id":7,"name":"1080i59.94","w":1920,"h":1080,"fps":29.970}],"curVideo":0,"curAudio":0,)"
              R"("detect":true,"maxCh":2}])");
    EXPECT_EQ(formatDeckLinkInputs({}), "[]");
    EXPECT_EQ(formatDeckLinkPreviewStatus({}),
              R"({"open":false,"signal":false,"w":0,"h":0,"fps":0.000,"mode":"","format":"","error":""})");

    const LiveDeckLinkConfig none = parseDeckLinkConfig({});
    EXPECT_EQ(none.audioChannels, 2);
    // The channel count "8" is text and so is ignored; the default of two channels stays.
    const LiveDeckLinkConfig dl = parseDeckLinkConfig(
        encodableMap({{"dlDevice", "dl:1"}, {"dlMode", int32_t(7)}, {"dl10Bit", true}, {"dlChannels", "8"}}));
    EXPECT_EQ(dl.deviceKey, "dl:1");
    EXPECT_EQ(dl.displayMode, 7);
    EXPECT_TRUE(dl.tenBit);
    EXPECT_EQ(dl.audioChannels, 2);
    // Here the default of a flag is true, so a call without the key turns the SDR conversion on.
    EXPECT_TRUE(parseDeckLinkOutConfig({}).forceSdr);
}

// Two page windows and one network window share a scene, so that a control sent to one of them
// would be noticed if it also reached another.
TEST_F(LiveChannels, PageNetworkAndStudioControlsReachOnlyTheirWindowsSource)
{
    LiveEngineWin& e = plugins.program->engine();
    auto factory = std::make_shared<livetest::FakeSourceFactory>();
    factory->pageTitle = "News\nat ten|live\r"; // a page cannot add a line of its own
    e.setSourceFactory(factory);
    e.startWaitPolls = 3000;
    ASSERT_TRUE(program.call("startPreview", encodableMap({{"width", int32_t(320)}, {"height", int32_t(180)}})).ok);
    program.call("setScene",
                 encodableMap({{"scene", R"({"sceneId":"A","windows":[)"
                                         R"({"win":1,"type":"browser","browserUrl":"http://127.0.0.1/one"},)"
                                         R"({"win":2,"type":"browser","browserUrl":"http://127.0.0.1/two"},)"
                                         R"({"win":3,"type":"network","path":"rtmp://127.0.0.1/in/a"}]})"}}));
    // Pages are found by their address and not by their place in the list, so the order in which
    // the engine makes the sources does not matter. The factory's lists are guarded by its mutex,
    // and the returned shared pointer stays valid after the lock is gone.
    auto pageAt = [&](const std::string& url) -> std::shared_ptr<livetest::FakePageSource> {
        std::lock_guard lock(factory->mutex);
        for (const auto& page : factory->pages)
            if (page->url == url)
                return page;
        return nullptr;
    };
    ASSERT_TRUE(testsupport::waitUntil([&] {
        std::lock_guard lock(factory->mutex);
        return factory->pages.size() == 2 && factory->networks.size() == 1;
    }));
    const auto one = pageAt("http://127.0.0.1/one");
    const auto two = pageAt("http://127.0.0.1/two");
    ASSERT_TRUE(one && two);
    // The engine may send controls of its own when a page is set up. Remembering how many there
    // were lets the checks below look only at what the calls added.
    const size_t oneBefore = one->controls().size();
    const size_t twoBefore = two->controls().size();

    program.call("browserPlay", encodableMap({{"win", int32_t(1)}, {"on", true}}));
    program.call("browserSeek", encodableMap({{"win", int32_t(1)}, {"sec", 12.5}}));
    program.call("setBrowserMuted", encodableMap({{"win", int32_t(1)}, {"on", true}}));
    program.call("browserVolume", encodableMap({{"win", int32_t(2)}, {"v", 0.5}}));
    program.call("reloadBrowser", encodableMap({{"win", int32_t(2)}}));
    program.call("setBrowserPaused", encodableMap({{"win", int32_t(2)}, {"on", true}}));
    program.call("setBrowserInteractive", encodableMap({{"win", int32_t(1)}, {"on", true}}));
    program.call("browserPlay", encodableMap({{"win", int32_t(9)}, {"on", false}})); // no such window
    // The calls reach the pages later, on another thread. Waiting for the last two of them that
    // have a window lets the recorded controls settle before they are copied.
    ASSERT_TRUE(testsupport::waitUntil([&] { return one->interactive.load() && two->paused.load(); }));
    const auto oneSaw = one->controls();
    const auto twoSaw = two->controls();
    // The whole tail is compared, including its order, so a control meant for window 2 or for the
    // missing window 9 would break the match. Pause and interaction are missing because the fake
    // keeps them as flags and not in this list.
    EXPECT_EQ(std::vector<std::string>(oneSaw.begin() + long(oneBefore), oneSaw.end()),
              (std::vector<std::string>{"play 1", "seek 12.500000", "muted 1"}));
    EXPECT_EQ(std::vector<std::string>(twoSaw.begin() + long(twoBefore), twoSaw.end()),
              (std::vector<std::string>{"volume 0.500000", "reload"}));
    EXPECT_FALSE(one->paused.load());
    EXPECT_FALSE(two->interactive.load());
    ASSERT_TRUE(testsupport::waitUntil([&] { return program.call("browserInteracting").value == EncodableValue(1); }));
    // The page's own title has a newline, a bar and a carriage return. It still gives one line a
    // window: the breaks are blanks and the bar is left alone.
    EXPECT_EQ(program.call("browserTitles").value, EncodableValue("1|News at ten|live \n2|News at ten|live "));

    EXPECT_EQ(program.call("networkStatus", encodableMap({{"win", int32_t(3)}})).value,
              EncodableValue("live|0|1280x720 h264"));
    program.call("reconnectNetwork", encodableMap({{"win", int32_t(3)}}));
    // The second field counts the reconnects, so it goes from 0 to 1 and the rest stays the same.
    EXPECT_EQ(program.call("networkStatus", encodableMap({{"win", int32_t(3)}})).value,
              EncodableValue("live|1|1280x720 h264"));
    // Asking a page window for its network status gives an empty text: the kind of the window has
    // to match as well as its number.
    EXPECT_EQ(program.call("networkStatus", encodableMap({{"win", int32_t(1)}})).value, EncodableValue(""));
    const auto pick = program.call("studioPick", encodableMap({{"win", int32_t(1)}, {"x", 0.5}, {"y", 0.5}}));
    EXPECT_EQ(pick.value, EncodableValue("")); // no studio in that window
    EXPECT_EQ(program.call("studioStatus", encodableMap({{"win", int32_t(1)}})).value, EncodableValue(""));

    // Without a compose thread nobody answers: empty once the wait is over.
    program.call("stopLive");
    e.networkStatusWait = std::chrono::milliseconds(200);
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(e.NetworkStatus(3), "");
    // The lower limit matters: the empty answer must come from the wait running out and not from
    // the engine giving up at once. The steady clock is not disturbed by changes of the system
    // time.
    EXPECT_GE(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(200));
}

// A real clip playlist in a window: "windowStatus" carries the playing clip's position,
// length and place in the list, and the window controls reach the clip.
TEST_F(LiveChannels, WindowStatusOfARealPlaylistFollowsItsControls)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The quoted paths are joined with commas here and pasted into the scene's JSON below, so the
    // playlist has as many entries as files were made.
    std::string clips;
    for (const char* name : {"one.mp4", "two.mp4"}) {
        const QString path = dir.filePath(name);
        // Four seconds at ten frames a second are long enough for the first clip to be still
        // playing while its position is checked.
        ASSERT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=10:duration=4", "-c:v",
                                         "libx264", "-preset", "ultrafast", path}));
        clips += (clips.empty() ? "\"" : ",\"") + path.toStdString() + "\"";
    }
    LiveEngineWin& e = plugins.program->engine();
    auto factory = std::make_shared<livetest::FakeSourceFactory>();
    factory->realClips = true;
    factory->realDesk = true; // its pulls move the clip's clock
    e.setSourceFactory(factory);
    e.startWaitPolls = 3000;
    ASSERT_TRUE(program.call("startPreview", encodableMap({{"width", int32_t(320)}, {"height", int32_t(180)}})).ok);
    program.call("setScene", encodableMap({{"scene", R"({"sceneId":"A","windows":[{"win":5,"type":"video",)"
                                                     R"("clips":[)" + clips + R"(]}]})"}}));
    // position, duration, paused, loop, clip index, clip count, ended
    auto fields = [&] {
        std::vector<std::string> out;
        const auto reply = program.call("windowStatus", encodableMap({{"win", int32_t(5)}}));
        // A reply without a status gives an empty list. Each use below therefore checks for seven
        // fields before it reads one by its index.
        if (const auto* text = reply.value.getIf<std::string>())
            for (const QString& f : QString::fromStdString(*text).split(','))
                out.push_back(f.toStdString());
        return out;
    };
    std::vector<std::string> seen;
    // A position above zero proves more than the presence of a status: the clip's clock must
    // really be moving.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        seen = fields();
        return seen.size() == 7 && std::stoll(seen[0]) > 0;
    })) << (seen.empty() ? "no status" : seen[0]);
    // The tolerance of 150 ms leaves room for what the container and the frame length add to the
    // nominal 4000.
    EXPECT_NEAR(std::stoll(seen[1]), 4000, 150) << "the clip's length";
    EXPECT_EQ(seen[4], "0");
    EXPECT_EQ(seen[5], "2");

    // The index counts from zero, so 1 is the second clip.
    program.call("setWindowClip", encodableMap({{"win", int32_t(5)}, {"index", int32_t(1)}}));
    program.call("setWindowPaused", encodableMap({{"win", int32_t(5)}, {"paused", true}}));
    // Both controls are waited for together, since the status may show the new clip before it
    // shows the pause.
    EXPECT_TRUE(testsupport::waitUntil([&] {
        seen = fields();
        return seen.size() == 7 && seen[4] == "1" && seen[2] == "true";
    })) << (seen.size() == 7 ? seen[4] + " " + seen[2] : "no status");
    program.call("stopLive");
}

// A PAL SD clip stored at 720x576 with pixels 16:15 wide is a 4:3 picture: the status
// reports 4:3 for its window and a fitted window shows it 4:3 (stored pixels square would
// make it 5:4).
TEST_F(LiveChannels, AnSdClipWithWidePixelsShowsAsItWasShot)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("pal.mp4");
    // The sample aspect is set by the filter while the stored size stays as it is: 720 x 16/15 =
    // 768, and 768 / 576 = 1.3333, against 720 / 576 = 1.25 for square pixels.
    ASSERT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i", "color=c=red:size=720x576:rate=10:duration=4", "-vf",
                                     "setsar=16/15", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                                     path}));
    // The two ways of composing must agree, so the same picture is measured with each. Both rounds
    // use one engine, which is why the mode is stored before the start and the preview is stopped
    // at the end of each round.
    for (const int32_t compositor : {LiveEngineWin::kCompositorGpu, LiveEngineWin::kCompositorCpu}) {
        LiveEngineWin& e = plugins.program->engine();
        auto factory = std::make_shared<livetest::FakeSourceFactory>();
        factory->realClips = true;
        factory->realDesk = true;
        e.setSourceFactory(factory);
        e.startWaitPolls = 3000;
        e.compositor.store(compositor);
        const char* const drawn = compositor == LiveEngineWin::kCompositorCpu ? " (CPU)" : " (GPU)";
        ASSERT_TRUE(program.call("startPreview", encodableMap({{"width", int32_t(320)}, {"height", int32_t(180)}})).ok);
        program.call("setScene", encodableMap({{"scene", R"({"sceneId":"A","windows":[{"win":5,"type":"video",)"
                                                         R"("srcFit":1,"loop":true,"clips":[")" +
                                                             path.toStdString() + R"("]}]})"}}));
        std::string status;
        // The ratio of a window is known only after its clip has been opened, so the status is
        // asked again until window 5 appears in it.
        ASSERT_TRUE(testsupport::waitUntil([&] {
            const auto reply = program.call("status");
            status = reply.value.getIf<std::string>() ? *reply.value.getIf<std::string>() : "";
            return status.find("\"5\":") != std::string::npos;
        })) << status << drawn;
        EXPECT_NE(status.find("\"srcAR\":{\"5\":1.333333}"), std::string::npos) << status << drawn;

        // 4:3 fitted into 320x180: 240 wide, bars of 40 on each side (5:4 would be 225 wide).
        std::vector<uint8_t> px;
        int32_t w = 0, h = 0;
        // Looks at one pixel of row 90, the middle of the 180 rows, with four bytes a pixel. The
        // limits are loose because the red has gone through a lossy YUV video.
        const auto red = [&](int x) {
            const uint8_t* p = &px[(size_t(90) * size_t(w) + size_t(x)) * 4];
            return p[0] > 200 && p[1] < 60 && p[2] < 60;
        };
        // The first frames after the scene may still show the box empty.
        const auto grabbed = [&] {
            // A new picture is asked for on every try. Reading the same grab again would never
            // show the first video frame.
            e.grabRequest.store(true);
            return testsupport::waitUntil([&] { return e.takeGrab(px, w, h); }) && w == 320 && h == 180;
        };
        ASSERT_TRUE(testsupport::waitUntil([&] { return grabbed() && red(160); })) << drawn;
        // The picture covers columns 40 to 279. The columns tested lie three or four pixels to
        // either side of its edges, clear of blending. At 5:4 it would run from about 47 to 272,
        // so columns 43 and 276 would be black and fail.
        for (const auto& [x, shown] : std::vector<std::pair<int, bool>>{{36, false}, {43, true}, {160, true},
                                                                        {276, true}, {283, false}})
            EXPECT_EQ(red(x), shown) << "column " << x << drawn;
        program.call("stopLive");
    }
}

// A fragmented recording made by ffmpeg at test time, repacked through the channel.
TEST_F(LiveChannels, RemuxRecordingRepacksOneAtATimeAndRefusesBadPaths)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string src = dir.filePath("rec.mp4").toStdString();
    const std::string dst = dir.filePath("out/final.mp4").toStdString();
    std::filesystem::create_directories(dir.filePath("out").toStdString());
    // The two flags make ffmpeg write an MP4 with an empty header and a fragment for each key
    // frame, so the repack has real work to do.
    ASSERT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=30:duration=3", "-f", "lavfi",
                                     "-i", "sine=frequency=440:duration=3", "-c:v", "libx264", "-preset",
                                     "ultrafast", "-c:a", "aac", "-movflags", "frag_keyframe+empty_moov",
                                     QString::fromStdString(src)}));

    const auto refusedSame = program.call("remuxRecording", encodableMap({{"src", src}, {"dst", src}}));
    EXPECT_EQ(refusedSame.code, "INVALID");
    EXPECT_EQ(refusedSame.message, "src and dst are the same file");
    // The path leads through "out" and back to the source itself. It is refused although the two
    // texts differ, so the comparison must look at the file and not at the spelling.
    const auto refusedDotted =
        program.call("remuxRecording", encodableMap({{"src", src}, {"dst", dir.filePath("out/../rec.mp4").toStdString()}}));
    EXPECT_EQ(refusedDotted.code, "INVALID");
    EXPECT_EQ(program.call("remuxRecording", encodableMap({{"src", src}})).code, "INVALID");

    // The first repack holds its thread until the test lets it go, so the second call meets it.
    std::atomic<bool> release{false};
    // The starter is a hook for how the repack's thread is made. This one wraps the work in a loop
    // that waits for the flag, so the repack is certain to be still running at the second call.
    // The flag is captured by reference and has to outlive the thread.
    plugins.program->repackThreadStarter = [&release](std::function<void()> body) {
        return std::thread([&release, body = std::move(body)] {
            while (!release.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            body();
        });
    };
    // True means the repack was started. Its result, good or bad, is found only in "remuxStatus".
    const auto started = program.call("remuxRecording", encodableMap({{"src", src}, {"dst", dst}}));
    EXPECT_EQ(started.value, EncodableValue(true));
    // The second call names another target and is still refused: the limit is one repack at a
    // time, not one for each file.
    const auto busy = program.call("remuxRecording", encodableMap({{"src", src}, {"dst", dst + "2"}}));
    EXPECT_EQ(busy.code, "BUSY");
    EXPECT_EQ(busy.message, "a repack is already running");
    EXPECT_EQ(program.call("remuxStatus").field("running"), EncodableValue(true));
    release = true;
    ASSERT_TRUE(testsupport::waitUntil([&] { return program.call("remuxStatus").field("running") == EncodableValue(false); }));
    const auto done = program.call("remuxStatus");
    EXPECT_EQ(done.field("error"), EncodableValue(""));
    EXPECT_EQ(done.field("progress"), EncodableValue(1.0));
    // The leftover name shows how the target is written: no ".tmp" file may remain beside it once
    // the repack is done.
    EXPECT_FALSE(std::filesystem::exists(dst + ".tmp"));
    // The same two codecs must come out, video first and audio second, so both streams survive the
    // repack in their order.
    EXPECT_EQ(testsupport::ffprobe({"-show_entries", "stream=codec_name", "-of", "csv=p=0", QString::fromStdString(dst)}),
              QString("h264\naac"));
    const double seconds =
        testsupport::ffprobe({"-show_entries", "format=duration", "-of", "csv=p=0", QString::fromStdString(dst)}).toDouble();
    EXPECT_NEAR(seconds, 3.0, 0.2);
    // Clears the hook, so the next repack starts its thread in the normal way.
    plugins.program->repackThreadStarter = nullptr;

    // A source that does not open: the step in the error, no file left behind.
    const std::string missingDst = dir.filePath("out/none.mp4").toStdString();
    // A missing source is not found out by the call itself, which answers true as before; the
    // opening happens in the repack and its failure is kept in the status.
    ASSERT_EQ(program.call("remuxRecording", encodableMap({{"src", dir.filePath("gone.mp4").toStdString()},
                                                           {"dst", missingDst}}))
                  .value,
              EncodableValue(true));
    ASSERT_TRUE(testsupport::waitUntil([&] { return program.call("remuxStatus").field("running") == EncodableValue(false); }));
    const auto failed = program.call("remuxStatus");
    ASSERT_TRUE(failed.field("error").is<std::string>());
    // The error begins with the step that failed. The rest of the text is not compared.
    EXPECT_EQ(failed.field("error").get<std::string>().rfind("open input: ", 0), 0u)
        << failed.field("error").get<std::string>();
    EXPECT_EQ(failed.field("progress"), EncodableValue(0.0));
    EXPECT_FALSE(std::filesystem::exists(missingDst));
    EXPECT_FALSE(std::filesystem::exists(missingDst + ".tmp"));

    // No thread left for it: not running, the reason kept, the call still answered true.
    plugins.program->repackThreadStarter = [](std::function<void()>) -> std::thread {
        // This is the exception that std::thread throws when the system has no thread to give.
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
    EXPECT_EQ(program.call("remuxRecording", encodableMap({{"src", src}, {"dst", dst}})).value, EncodableValue(true));
    const auto noThread = program.call("remuxStatus");
    // The running flag must fall back to false here. If it stayed set, every later repack would be
    // refused as busy although none was running.
    EXPECT_EQ(noThread.field("running"), EncodableValue(false));
    ASSERT_TRUE(noThread.field("error").is<std::string>());
    EXPECT_FALSE(noThread.field("error").get<std::string>().empty());
}

// The projector as the application opens it, on the virtual X server of live_screen_x11
// (skipped elsewhere): the screen list names the screen, the projector shows the program
// picture there, and a second open replaces the first window.
QStringList channelProjectorWindows()
{
    // xdotool prints one window id a line, so the number of lines is the number of visible windows
    // titled exactly "Program". The anchors keep longer titles out. If the tool cannot run, its
    // output is empty and the list is too.
    QProcess p;
    p.start("xdotool", {"search", "--onlyvisible", "--name", "^Program$"});
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

TEST_F(LiveChannels, ScreenProjectorOpensOnTheListedScreenWithTheProgramPicture)
{
    const char* x11 = std::getenv("TARNWICK_X11_TESTS");
    // All conditions have to hold before anything is opened: a display alone might be a user's own
    // desktop, so the variable must say "1" as well.
    if (!x11 || std::string(x11) != "1" || !std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual X server of live_screen_x11";
    LiveEngineWin& e = plugins.program->engine();
    e.setSourceFactory(std::make_shared<livetest::FakeSourceFactory>());
    e.startWaitPolls = 3000;

    const auto monitors = program.call("screenMonitors");
    ASSERT_TRUE(monitors.value.is<std::string>());
    const std::string list = monitors.value.get<std::string>();
    const size_t at = list.find("\"id\":\"");
    ASSERT_NE(at, std::string::npos) << list;
    // The id is cut out of the JSON text by hand: the search text is six characters long, so the
    // value begins at +6 and ends at the next quote.
    const std::string screen = list.substr(at + 6, list.find('"', at + 6) - (at + 6));
    EXPECT_NE(list.find("\"w\":1920,\"h\":1080"), std::string::npos) << list;
    bool known = false;
    // The id sent over the channel must be one the window service knows, because "openProjector"
    // gets it back as its "monitor" argument.
    for (const auto& s : plugins.program->engine().projectorWindows->screens())
        known = known || s.id == screen;
    EXPECT_TRUE(known) << screen << " is no screen of the window service";

    ASSERT_TRUE(program.call("startPreview", encodableMap({{"width", int32_t(320)}, {"height", int32_t(180)}})).ok);
    program.call("setBackground", encodableMap({{"color", int64_t(0xFF2050C0)}}));
    // A green clip window in the upper right quarter of the program picture.
    program.call("setScene", encodableMap({{"scene", R"({"sceneId":"A","windows":[{"win":1,"type":"video",)"
                                                     R"("path":"a.mp4","x":0.55,"y":0.1,"w":0.4,"h":0.4}]})"}}));
    EXPECT_EQ(program.call("projectorOpen").value, EncodableValue(false));
    EXPECT_EQ(program.call("openProjector", encodableMap({{"monitor", screen}, {"fullscreen", true}})).value,
              EncodableValue(true));
    // The second open leaves out "fullscreen", so the projector that stays is a window and not a
    // full screen. The places measured below depend on that.
    EXPECT_EQ(program.call("openProjector", encodableMap({{"monitor", screen}})).value, EncodableValue(true));
    EXPECT_EQ(program.call("projectorOpen").value, EncodableValue(true));
    // The count is polled, because the first window may still be visible for a moment after the
    // second call has been answered.
    EXPECT_TRUE(testsupport::waitUntil([] { return channelProjectorWindows().size() == 1; }))
        << channelProjectorWindows().size() << " projector windows";

    // The windowed projector sits centred (960 x 580 with the 16:9 picture between 20 px
    // bars): the middle of the screen is the background, the window's place is green.
    const auto shots = testsupport::buildDir() / "test-output" / "projector";
    std::filesystem::create_directories(shots);
    const QString shot = QString::fromStdString((shots / "program_channel.png").string());
    auto near = [](const QColor& c, int r, int g, int b) {
        return std::abs(c.red() - r) < 12 && std::abs(c.green() - g) < 12 && std::abs(c.blue() - b) < 12;
    };
    QColor middle, window;
    // Every try takes a fresh shot of the whole screen into the same file, as the window may be up
    // before its first picture is drawn. An unreadable shot counts as "not yet".
    EXPECT_TRUE(testsupport::waitUntil([&] {
        QProcess::execute("/usr/bin/import", {"-window", "root", shot});
        const QImage image(shot);
        if (image.isNull())
            return false;
        middle = image.pixelColor(960, 540);
        // The projector's left edge is at (1920 - 960) / 2 = 480 and its top at (1080 - 580) / 2 =
        // 250, so the picture starts at 270 below the bar. The clip's middle is at 0.75 and 0.3 of
        // the picture, which is 720 and 162 pixels further on.
        window = image.pixelColor(480 + 720, 270 + 162);
        return near(middle, 0x20, 0x50, 0xC0) && near(window, 0x00, 0xFF, 0x00);
    })) << middle.name().toStdString() << " " << window.name().toStdString();

    program.call("closeProjector");
    EXPECT_EQ(program.call("projectorOpen").value, EncodableValue(false));
    EXPECT_TRUE(testsupport::waitUntil([] { return channelProjectorWindows().empty(); }));
    program.call("stopLive");
}

// The capture-card preview keeps the input of the same device (reconfigured) and lets go
// of it for another device; without a picture the frame is null and the status all empty.
TEST_F(LiveChannels, CardPreviewReconfiguresTheSameDeviceAndLetsAnotherGo)
{
    LiveDeckLinkConfig first;
    first.deviceKey = "preview-test:1";
    // The returned shared pointer is a temporary and dies at the end of this statement. That the
    // weak one has expired shows that the lookup itself does not keep an input alive, which the
    // checks below depend on.
    std::weak_ptr<LiveDeckLinkSourceWin> input = makeLiveDeckLinkSource(first);
    ASSERT_TRUE(input.expired()) << "nobody holds it yet";

    program.call("deckLinkPreview", encodableMap({{"dlDevice", first.deviceKey}, {"dlMode", int32_t(3)}}));
    first.displayMode = 3; // looking the input up applies these settings too
    // If the preview holds the input, this returns that same object. If not, it makes a new one
    // that dies with the reset two lines down, and the check after it fails.
    auto held = makeLiveDeckLinkSource(first); // the process-wide input of that key
    input = held;
    // The test must give up its own hold, or the weak pointer would stay valid whatever the
    // preview does.
    held.reset();
    ASSERT_FALSE(input.expired()) << "the preview holds the input";
    EXPECT_EQ(input.lock()->settings().displayMode, 3);
    program.call("deckLinkPreview", encodableMap({{"dlDevice", first.deviceKey}, {"dlMode", int32_t(5)}}));
    ASSERT_FALSE(input.expired());
    // The weak pointer was not looked up again, so the new mode proves that the old object was
    // changed and not replaced.
    EXPECT_EQ(input.lock()->settings().displayMode, 5) << "the same device is reconfigured";
    EXPECT_TRUE(program.call("deckLinkPreviewFrame").value.isNull());
    const auto status = program.call("deckLinkPreviewStatus");
    ASSERT_TRUE(status.value.is<std::string>());
    // The card does not exist, so the preview is neither open nor has a signal. Only the beginning
    // is compared here; the full empty text is expected after the stop.
    EXPECT_EQ(status.value.get<std::string>().rfind(R"({"open":false,"signal":false,"w":0,"h":0,"fps":0.000,)", 0), 0u)
        << status.value.get<std::string>();

    program.call("deckLinkPreview", encodableMap({{"dlDevice", "preview-test:2"}}));
    // No wait is needed: the old input is already gone by the time the call is answered.
    EXPECT_TRUE(input.expired()) << "another device lets the old input go";
    program.call("deckLinkPreviewStop");
    EXPECT_EQ(program.call("deckLinkPreviewStatus").value,
              EncodableValue(R"({"open":false,"signal":false,"w":0,"h":0,"fps":0.000,"mode":"","format":"","error":""})"));
}

} // namespace
