// Every wrapper of the program live engine client against the fake engine: the method
// it calls and the exact arguments, value types included; the layer memory and preset
// gates; the parsers of the engine's line answers.
#include <QLoggingCategory>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

#include "app/services/live/live_stream_service.h"
#include "engine_qt/embedding.h"
#include "support/channel_client.h"
#include "support/fake_live_engine.h"
#include "support/run_task.h"

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;
using testsupport::encodableMap;
using testsupport::FakeLiveEngine;
using testsupport::run;
using Answer = testsupport::FakeLiveChannel::Answer;
using S = LiveStreamService;

namespace {

constexpr const char* kLivePreviewChannel = "com.orv.pellorin.tarnwickapp/live_stream_preview";
// Colours with a full alpha byte do not fit a signed 32-bit number: 0xFF000000 is 4278190080,
// above 2147483647. They therefore travel as int64, while sizes and indexes travel as int32.
constexpr std::int64_t kOpaqueBlack = 0xFF000000;
constexpr std::int64_t kKeyGreen = 0xFF00FF00;

// The service is used through static members, so its layer memory, tap and gate outlive a test.
// The fixture resets them around each one. The fake is declared after the embedding it is attached
// to and so is destroyed before it.
class LiveWrappers : public ::testing::Test {
protected:
    void SetUp() override
    {
        S::forgetLayers();
        S::layerTap = nullptr;
        // With no gate set, a switch turned on goes out as on; the table of wrappers relies on
        // this for its visible rows.
        S::presetGate = nullptr;
    }
    void TearDown() override
    {
        // Tests install lambdas that refer to their own local variables. Left in place, these
        // would be called after those variables are gone.
        S::layerTap = nullptr;
        S::presetGate = nullptr;
    }

    engine_qt::Embedding embedding;
    FakeLiveEngine fake{embedding};
};

// One row of the table: the label names the row in a failure, the call runs the wrapper, and the
// last two are the only message the engine may receive for it.
struct WrapperRow {
    const char* label;
    std::function<void()> call;
    const char* method;
    EncodableValue args;
};

// Serves both as input and as expected output, so a wrapper that changed the type or value of a
// style entry would fail its row.
EncodableMap styleMap() { return encodableMap({{"fontSize", int32_t(42)}, {"color", int64_t(0xFFFFFFFF)}}); }

// The calls are stored as functions, so nothing is sent while the table is built. The expected
// types matter as much as the values: updateLogo is called with a scale of 1 and must send the
// double 1.0, while a window index must stay an int32. A new wrapper needs a row here to be
// covered.
std::vector<WrapperRow> wrapperRows()
{
    const EncodableValue null;
    return {
        // Lifecycle, status and scene
        {"keepScreenOn", [] { run(S::keepScreenOn(true)); }, "keepScreenOn", encodableMap({{"on", true}})},
        {"updateOrientation", [] { run(S::updateOrientation()); }, "updateOrientation", null},
        {"ping", [] { run(S::ping()); }, "ping", null},
        {"concurrentCameras", [] { run(S::concurrentCameras()); }, "checkConcurrentCameras", null},
        {"status", [] { run(S::status()); }, "status", null},
        {"setScene", [] { run(S::setScene(QStringLiteral("{\"w\":[]}"))); }, "setScene",
         encodableMap({{"scene", "{\"w\":[]}"}})},
        {"sceneTxn", [] { run(S::sceneTxn(true)); }, "sceneTxn", encodableMap({{"open", true}})},
        {"setNextCover video",
         [] {
             // The full form of the cover. The sound entry is present although it is false, so
             // leaving it out and switching it off are different messages.
             run(S::setNextCover(QStringLiteral("video"), 0xFF112233, QStringLiteral("/c.mp4"), 1500,
                                 encodableMap({{"color", int64_t(kKeyGreen)}, {"threshold", 0.3}}), false));
         },
         "setNextCover",
         encodableMap({{"type", "video"},
                       {"color", int64_t(0xFF112233)},
                       {"path", "/c.mp4"},
                       {"durMs", int32_t(1500)},
                       {"key", encodableMap({{"color", int64_t(kKeyGreen)}, {"threshold", 0.3}})},
                       {"sound", false}})},
        {"setNextCover cut", [] { run(S::setNextCover(std::nullopt, 0xFFD32F2F, std::nullopt, 0)); }, "setNextCover",
         encodableMap({{"type", null}, {"color", int64_t(0xFFD32F2F)}, {"path", null}, {"durMs", int32_t(0)}})},
        {"prepareScene", [] { run(S::prepareScene(QStringLiteral("{}"))); }, "prepareScene",
         encodableMap({{"scene", "{}"}})},
        {"setLayoutOnly", [] { run(S::setLayoutOnly(false)); }, "setLayoutOnly", encodableMap({{"on", false}})},
        {"armRecording", [] { run(S::armRecording()); }, "armRecording", null},
        {"retryOutput", [] { run(S::retryOutput(QStringLiteral("youtube"))); }, "retryOutput",
         encodableMap({{"id", "youtube"}})},
        {"networkStatus", [] { run(S::networkStatus(3)); }, "networkStatus", encodableMap({{"win", int32_t(3)}})},
        {"reconnectNetwork", [] { run(S::reconnectNetwork(3)); }, "reconnectNetwork",
         encodableMap({{"win", int32_t(3)}})},
        // Layers
        {"setLogoActive", [] { run(S::setLogoActive()); }, "setLogoActive", encodableMap({{"active", true}})},
        {"setLogoVisible", [] { run(S::setLogoVisible(true)); }, "setLogoVisible", encodableMap({{"visible", true}})},
        {"updateLogo", [] { run(S::updateLogo(0.85, 0.12, 1)); }, "updateLogo",
         encodableMap({{"cx", 0.85}, {"cy", 0.12}, {"scale", 1.0}})},
        {"setOverlay", [] { run(S::setOverlay(QStringLiteral("/o.png"))); }, "setOverlay",
         encodableMap({{"path", "/o.png"}})},
        {"setOverlay removed", [] { run(S::setOverlay(std::nullopt)); }, "setOverlay", encodableMap({{"path", null}})},
        {"setOverlayVisible", [] { run(S::setOverlayVisible(false)); }, "setOverlayVisible",
         encodableMap({{"visible", false}})},
        {"updateOverlay", [] { run(S::updateOverlay(0.5, 0.5, 0.4, 2, 0, -1)); }, "updateOverlay",
         encodableMap({{"cx", 0.5}, {"cy", 0.5}, {"scale", 0.4}, {"zoom", 2.0}, {"panX", 0.0}, {"panY", -1.0}})},
        {"setStamp", [] { run(S::setStamp(styleMap())); }, "setStamp", encodableMap({{"style", styleMap()}})},
        {"setStamp cleared", [] { run(S::setStamp(std::nullopt)); }, "setStamp", encodableMap({{"style", null}})},
        {"setStampVisible", [] { run(S::setStampVisible(true)); }, "setStampVisible",
         encodableMap({{"visible", true}})},
        {"setScroll",
         [] { run(S::setScroll(1, QStringLiteral("News"), styleMap(), kOpaqueBlack, 60, 900, 120, true)); },
         "setScroll",
         encodableMap({{"idx", int32_t(1)},
                       {"text", "News"},
                       {"style", styleMap()},
                       {"bgColor", int64_t(kOpaqueBlack)},
                       {"barH", int32_t(60)},
                       {"posY", int32_t(900)},
                       {"speed", 120.0},
                       {"ltr", true},
                       {"gapL", int32_t(0)},
                       {"gapR", int32_t(0)}})},
        {"updateScroll", [] { run(S::updateScroll(0, 60, 10, 80, 4, 8)); }, "updateScroll",
         encodableMap({{"idx", int32_t(0)},
                       {"barH", int32_t(60)},
                       {"posY", int32_t(10)},
                       {"speed", 80.0},
                       {"gapL", int32_t(4)},
                       {"gapR", int32_t(8)}})},
        {"setScrollVisible", [] { run(S::setScrollVisible(true, 1)); }, "setScrollVisible",
         encodableMap({{"visible", true}, {"idx", int32_t(1)}})},
        {"setStickers",
         [] {
             // The list is sent as JSON text, not as a list. Its keys come out in alphabetical
             // order: path, cx, loop go in and cx, loop, path come out, and the expected text
             // depends on that order.
             run(S::setStickers(QStringLiteral("s1"),
                                EncodableList{encodableMap({{"path", "/a.png"}, {"cx", 0.5}, {"loop", true}})}));
         },
         "setStickers", encodableMap({{"scene", "s1"}, {"json", R"([{"cx":0.5,"loop":true,"path":"/a.png"}])"}})},
        {"setFrame defaults", [] { run(S::setFrame(QStringLiteral("/f.png"))); }, "setFrame",
         encodableMap({{"path", "/f.png"},
                       {"chroma", true},
                       {"color", int64_t(kKeyGreen)},
                       {"threshold", 0.3},
                       {"softness", 0.05},
                       {"spill", 0.5},
                       {"clipBlack", 0.0},
                       {"clipWhite", 1.0}})},
        {"setFrameRect null", [] { run(S::setFrameRect(std::nullopt)); }, "setFrameRect",
         encodableMap({{"x", 0.0}, {"y", 0.0}, {"w", 1.0}, {"h", 1.0}})},
        {"setFrameRect null elements",
         [] { run(S::setFrameRect(std::vector<std::optional<double>>{0.1, std::nullopt, 0.5, std::nullopt})); },
         "setFrameRect", encodableMap({{"x", 0.1}, {"y", 0.0}, {"w", 0.5}, {"h", 1.0}})},
        {"setFrameGap", [] { run(S::setFrameGap(0, 0, 10, 10)); }, "setFrameGap",
         encodableMap({{"l", 0.0}, {"t", 0.0}, {"r", 10.0}, {"b", 10.0}})},
        {"setBackground", [] { run(S::setBackground(kOpaqueBlack, std::nullopt)); }, "setBackground",
         encodableMap({{"color", int64_t(kOpaqueBlack)}, {"path", null}})},
        {"previewAd", [] { run(S::previewAd(2, 5000)); }, "previewAd",
         encodableMap({{"index", int32_t(2)}, {"durMs", int32_t(5000)}})},
        {"reloadTextItems",
         [] {
             // The last three arguments are easy to swap: the animation name, then its length of
             // 500 ms, then the entry time of 0. The different numbers make a mix-up visible.
             run(S::reloadTextItems(0, {QStringLiteral("Breaking")}, {QStringLiteral("Breaking|42")}, styleMap(), 3000,
                                    QStringLiteral("none"), 500, 0));
         },
         "reloadTextItems",
         encodableMap({{"idx", int32_t(0)},
                       {"lines", EncodableList{"Breaking"}},
                       {"sigs", EncodableList{"Breaking|42"}},
                       {"style", styleMap()},
                       {"stayMs", int32_t(3000)},
                       {"anim", "none"},
                       {"animMs", int32_t(500)},
                       {"inTimeMs", int32_t(0)}})},
        {"updateText", [] { run(S::updateText(1, 100, 50)); }, "updateText",
         encodableMap({{"idx", int32_t(1)}, {"x", 100.0}, {"y", 50.0}})},
        // Windows
        {"updateWindowCrop", [] { run(S::updateWindowCrop(2, 0, 0.1, 0, 0.25)); }, "updateWindowCrop",
         encodableMap({{"win", int32_t(2)}, {"left", 0.0}, {"top", 0.1}, {"right", 0.0}, {"bottom", 0.25}})},
        {"updateWindowRotation", [] { run(S::updateWindowRotation(2, 90)); }, "updateWindowRotation",
         encodableMap({{"win", int32_t(2)}, {"degrees", 90.0}})},
        {"setWindowBoxRotation", [] { run(S::setWindowBoxRotation(2, -15)); }, "setWindowBoxRotation",
         encodableMap({{"win", int32_t(2)}, {"degrees", -15.0}})},
        {"updateWindowTransform", [] { run(S::updateWindowTransform(1, 2, 0, 0.5, 1, 1, 1, 1)); },
         "updateWindowTransform",
         encodableMap({{"win", int32_t(1)},
                       {"scale", 2.0},
                       {"offX", 0.0},
                       {"offY", 0.5},
                       {"alpha", 1.0},
                       {"srcFit", int32_t(1)},
                       {"stretchX", 1.0},
                       {"stretchY", 1.0}})},
        {"updateWindowBg bare", [] { run(S::updateWindowBg(0, 0, 0, 1)); }, "updateWindowBg",
         encodableMap({{"win", int32_t(0)}, {"scale", 1.0}, {"offX", 0.0}, {"offY", 0.0}, {"fit", int32_t(-1)}})},
        {"updateWindowBg full", [] { run(S::updateWindowBg(0, 0.25, 0, 2, 1, true)); }, "updateWindowBg",
         encodableMap({{"win", int32_t(0)},
                       {"scale", 2.0},
                       {"offX", 0.25},
                       {"offY", 0.0},
                       {"fit", int32_t(1)},
                       {"always", true}})},
        {"setWindowFitBlur", [] { run(S::setWindowFitBlur(1, true)); }, "setWindowFitBlur",
         encodableMap({{"win", int32_t(1)}, {"on", true}})},
        {"setWindowReflection", [] { run(S::setWindowReflection(1, encodableMap({{"opacity", 0.4}}))); },
         "setWindowReflection", encodableMap({{"win", int32_t(1)}, {"json", R"({"opacity":0.4})"}})},
        {"setWindowReflection none", [] { run(S::setWindowReflection(1, std::nullopt)); }, "setWindowReflection",
         encodableMap({{"win", int32_t(1)}, {"json", ""}})},
        {"setWindowPin", [] { run(S::setWindowPin(1, {0, 0, 10, 0, 0, 5, 0, 0})); }, "setWindowPin",
         encodableMap({{"win", int32_t(1)}, {"pin", EncodableList{0.0, 0.0, 10.0, 0.0, 0.0, 5.0, 0.0, 0.0}}})},
        {"setWindowAudioEnabled", [] { run(S::setWindowAudioEnabled(1, true)); }, "setWindowAudioEnabled",
         encodableMap({{"win", int32_t(1)}, {"on", true}})},
        {"setWindowMonitor", [] { run(S::setWindowMonitor(1, false)); }, "setWindowMonitor",
         encodableMap({{"win", int32_t(1)}, {"on", false}})},
        {"setWindowPaused", [] { run(S::setWindowPaused(1, true)); }, "setWindowPaused",
         encodableMap({{"win", int32_t(1)}, {"paused", true}})},
        {"setWindowLoop", [] { run(S::setWindowLoop(1, true)); }, "setWindowLoop",
         encodableMap({{"win", int32_t(1)}, {"loop", true}})},
        {"setWindowClip", [] { run(S::setWindowClip(1, 3)); }, "setWindowClip",
         encodableMap({{"win", int32_t(1)}, {"index", int32_t(3)}})},
        {"seekWindow", [] { run(S::seekWindow(1, 1)); }, "seekWindow",
         encodableMap({{"win", int32_t(1)}, {"fraction", 1.0}})},
        {"windowStatus", [] { run(S::windowStatus(4)); }, "windowStatus", encodableMap({{"win", int32_t(4)}})},
        // Web-page windows
        {"setBrowserMuted", [] { run(S::setBrowserMuted(5, true)); }, "setBrowserMuted",
         encodableMap({{"win", int32_t(5)}, {"on", true}})},
        {"setBrowserPaused", [] { run(S::setBrowserPaused(5, false)); }, "setBrowserPaused",
         encodableMap({{"win", int32_t(5)}, {"on", false}})},
        {"setBrowserInteractive", [] { run(S::setBrowserInteractive(5, true)); }, "setBrowserInteractive",
         encodableMap({{"win", int32_t(5)}, {"on", true}})},
        {"reloadBrowser", [] { run(S::reloadBrowser(5)); }, "reloadBrowser", encodableMap({{"win", int32_t(5)}})},
        {"browserVolume", [] { run(S::browserVolume(5, 1)); }, "browserVolume",
         encodableMap({{"win", int32_t(5)}, {"v", 1.0}})},
        {"browserSeek", [] { run(S::browserSeek(5, 30)); }, "browserSeek",
         encodableMap({{"win", int32_t(5)}, {"sec", 30.0}})},
        {"browserPlay", [] { run(S::browserPlay(5, true)); }, "browserPlay",
         encodableMap({{"win", int32_t(5)}, {"on", true}})},
        {"browserTitles", [] { run(S::browserTitles()); }, "browserTitles", null},
        {"browserMedia", [] { run(S::browserMedia()); }, "browserMedia", null},
        {"browserInteracting", [] { run(S::browserInteracting()); }, "browserInteracting", null},
    };
}

TEST_F(LiveWrappers, EveryWrapperSendsItsMethodWithExactlyTypedArguments)
{
    for (const WrapperRow& row : wrapperRows()) {
        SCOPED_TRACE(row.label);
        // Cleared for each row, so that the first recorded call below belongs to this row.
        fake.clear();
        row.call();
        // The whole list is compared, so a wrapper that sends a second message fails too. It is an
        // ASSERT because the next line reads the first call, which must exist; a failure here ends
        // the remaining rows as well.
        ASSERT_EQ(fake.methods(), std::vector<std::string>{row.method});
        EXPECT_EQ(fake.calls[0].args, row.args) << engine::describe(fake.calls[0].args);
    }
    // Fewer than four numbers for the frame rectangle send nothing.
    fake.clear();
    // A missing rectangle means the full frame, 0, 0, 1, 1, and a null element takes its own
    // default: 0.1, null, 0.5, null gives x 0.1, y 0, w 0.5, h 1. A list that is too short is not
    // filled up this way; the call is dropped.
    run(S::setFrameRect(std::vector<std::optional<double>>{0.1, 0.2, 0.3}));
    EXPECT_TRUE(fake.calls.empty());
}

TEST_F(LiveWrappers, FailuresNeverEscapeAndQueriesAnswerTheirNeutralValue)
{
    // Every query below gets an engine error. The last name is a command, not a query, to show
    // that a failed command does not throw either.
    for (const char* method : {"ping", "checkConcurrentCameras", "status", "windowStatus", "browserTitles",
                               "browserMedia", "browserInteracting", "networkStatus", "setLogoVisible"})
        fake.script(method, {Answer::error("ENGINE", "broken")});
    EXPECT_EQ(run(S::ping()), std::nullopt);
    EXPECT_FALSE(run(S::concurrentCameras()));
    EXPECT_EQ(run(S::status()), std::nullopt);
    EXPECT_EQ(run(S::windowStatus(0)), std::nullopt);
    EXPECT_TRUE(run(S::browserTitles()).empty());
    EXPECT_TRUE(run(S::browserMedia()).empty());
    EXPECT_EQ(run(S::browserInteracting()), std::nullopt);
    EXPECT_EQ(run(S::networkStatus(0)), std::nullopt);
    EXPECT_NO_THROW(run(S::setLogoVisible(true)));

    // Answers of the wrong kind are neutral too: a yes/no query wants the boolean true,
    // the status a JSON object.
    fake.script("checkConcurrentCameras", {Answer::of(int32_t(1))});
    // The number 1 is not accepted as true.
    EXPECT_FALSE(run(S::concurrentCameras()));
    // An array and a quoted text are valid JSON but not objects, and the others do not parse. All
    // of them have to end in the same neutral answer.
    for (const char* answer : {"[1,2]", "not json", "", "{\"a\":", "\"text\""}) {
        fake.script("status", {Answer::of(answer)});
        EXPECT_EQ(run(S::status()), std::nullopt) << answer;
    }
    std::string deep = "{\"a\":";
    // This text is well-formed and is an object, so only its depth can make it unacceptable: 300
    // arrays inside one object make 301 levels. The parser has to refuse it and not recurse
    // without limit.
    deep += std::string(300, '[') + std::string(300, ']') + "}";
    fake.script("status", {Answer::of(deep)});
    EXPECT_EQ(run(S::status()), std::nullopt);
    // A good answer after all the bad ones shows that the neutral results came from the answers,
    // not from a query that never succeeds.
    fake.script("status", {Answer::of(R"({"running":true,"outputs":[]})")});
    ASSERT_TRUE(run(S::status()).has_value());
    fake.script("ping", {Answer::of("live-engine 1.1")});
    EXPECT_EQ(run(S::ping()), QStringLiteral("live-engine 1.1"));
}

TEST_F(LiveWrappers, CallsAreNotSerialisedBehindAnUnansweredOne)
{
    fake.script("setScene", {Answer::held()});
    // The task is kept, not run: the call has already left for the engine, and its answer stays
    // open while the next wrapper runs to its end. If calls were queued behind each other, the
    // next line would never return.
    auto pending = S::setScene(QStringLiteral("{}"));
    run(S::sceneTxn(false));
    EXPECT_EQ(fake.methods(), (std::vector<std::string>{"setScene", "sceneTxn"}));
    // The answer has to be released before the task is run, or run would wait for it without end.
    EXPECT_TRUE(fake.release("setScene"));
    run(std::move(pending));
}

TEST(LiveFakeEngines, ThePreviewServesOnlyItsMethodsAndUnknownNamesAreFaults)
{
    engine_qt::Embedding embedding;
    testsupport::FakeLivePreviewEngine preview{embedding};
    testsupport::ChannelClient client(embedding.messenger(), kLivePreviewChannel);
    // Scripted on purpose for a method the preview answers by itself. The call below still
    // succeeds with null, so this error is never used.
    preview.script("setWindowMonitor", {Answer::error("NEVER", "sent")});
    preview.script("status", {Answer::of("{}")});

    EXPECT_EQ(client.call("status").value, EncodableValue("{}"));
    // A method of the program engine gets "not implemented" here, and it is not counted as a
    // fault: the name is known, only not served by the preview.
    EXPECT_TRUE(client.call("goLive", encodableMap({{"url", "rtmp://h/x"}})).notImplemented);
    const auto monitor = client.call("setWindowMonitor", encodableMap({{"win", int32_t(0)}, {"on", true}}));
    EXPECT_TRUE(monitor.ok);
    EXPECT_TRUE(monitor.value.isNull());
    // A name that neither engine knows still gets a successful answer, so the caller notices
    // nothing; the fault list is where the mistake shows. The call list records all four calls,
    // served or not.
    EXPECT_TRUE(client.call("setLogoVisibel").ok);
    EXPECT_EQ(preview.faults, std::vector<std::string>{"setLogoVisibel"});
    EXPECT_EQ(preview.methods(), (std::vector<std::string>{"status", "goLive", "setWindowMonitor", "setLogoVisibel"}));
    preview.faults.clear(); // the misspelt call above was this test's own
}

// ---- Layer memory and preset gates ----

std::vector<QString> layerKeys()
{
    std::vector<QString> keys;
    // The entries come in the order the memory keeps them, which is what the next test checks. The
    // keys of scroll layers end in "#" and the index, so each scroll has its own entry.
    for (const auto& entry : S::studioLayerEntries())
        keys.push_back(entry.first);
    return keys;
}

TEST_F(LiveWrappers, LayerMemoryKeepsFirstPlacesAndTheTapHearsBeforeTheEngine)
{
    std::vector<std::string> heard;
    // The number after the @ is how many calls of that method the engine had received when the tap
    // ran. The second updateLogo reads "updateLogo@1": the first had arrived, the second had not.
    S::layerTap = [this, &heard](const QString& method, const EncodableMap&) {
        // The engine has not had this message yet.
        heard.push_back(method.toStdString() + "@" + std::to_string(fake.count(method.toStdString())));
    };
    run(S::updateLogo(0.1, 0.1, 0.1));
    run(S::setOverlay(QStringLiteral("/o.png")));
    // The second updateLogo replaces the values of the first but keeps its place in front of
    // setOverlay.
    run(S::updateLogo(0.2, 0.3, 0.4));
    run(S::updateScroll(0, 60, 0, 100, 0, 0));
    run(S::updateScroll(1, 60, 0, 100, 0, 0));
    // A new setScroll for index 0 removes the remembered updateScroll of that index, whose values
    // it replaces, and goes to the end. The entry of index 1 stays where it was, so the order
    // becomes updateScroll#1, setScroll#0.
    run(S::setScroll(0, QStringLiteral("t"), {}, 0, 60, 0, 100, false));
    // The frame and the stickers take no part in this: neither call reaches the tap or the memory.
    run(S::setFrame(QStringLiteral("/f.png")));
    run(S::setStickers(QStringLiteral("s"), {}));

    EXPECT_EQ(heard, (std::vector<std::string>{"updateLogo@0", "setOverlay@0", "updateLogo@1", "updateScroll@0",
                                               "updateScroll@1", "setScroll@0"}));
    EXPECT_EQ(layerKeys(), (std::vector<QString>{"updateLogo", "setOverlay", "updateScroll#1", "setScroll#0"}));
    const auto layers = S::studioLayers();
    ASSERT_EQ(layers.size(), 4u);
    EXPECT_EQ(layers[0].first, QStringLiteral("updateLogo"));
    EXPECT_EQ(EncodableValue(layers[0].second), EncodableValue(encodableMap({{"cx", 0.2}, {"cy", 0.3}, {"scale", 0.4}})));
}

TEST_F(LiveWrappers, PresetGatesCombineTheMasterSwitchWithTheScenesGate)
{
    std::vector<QString> asked;
    // The gate refuses everything and writes down what it was asked, so the test can also tell
    // when it was not asked.
    S::presetGate = [&asked](const QString& key) {
        asked.push_back(key);
        return false;
    };
    run(S::setLogoVisible(true));
    // What is sent is the switch and the gate together: on and refused gives false. The master
    // switch and the layer memory below keep the true that was asked for, so the layer can return
    // once the gate opens.
    EXPECT_EQ(fake.lastArgs("setLogoVisible"), EncodableValue(encodableMap({{"visible", false}})));
    EXPECT_EQ(S::presetMaster(QStringLiteral("logo")), true);
    EXPECT_EQ(EncodableValue(S::studioLayers().back().second), EncodableValue(encodableMap({{"visible", true}})));

    // Off needs no gate.
    run(S::setScrollVisible(false, 1));
    EXPECT_EQ(fake.lastArgs("setScrollVisible"), EncodableValue(encodableMap({{"visible", false}, {"idx", int32_t(1)}})));
    // The key of a scroll switch is "scroll" with its index attached, here "scroll1".
    EXPECT_EQ(S::presetMaster(QStringLiteral("scroll1")), false);
    EXPECT_EQ(asked, std::vector<QString>{QStringLiteral("logo")});

    S::presetGate = [](const QString&) { return true; };
    fake.clear();
    // Works from the stored master switches: the logo, on but refused before, now goes out as
    // true, while the scroll stays false because its own switch is off. Each keeps its window of
    // arguments, the scroll its index.
    run(S::reapplyPresetGates());
    EXPECT_EQ(fake.methods(), (std::vector<std::string>{"setLogoVisible", "setScrollVisible"}));
    EXPECT_EQ(fake.calls[0].args, EncodableValue(encodableMap({{"visible", true}})));
    EXPECT_EQ(fake.calls[1].args, EncodableValue(encodableMap({{"visible", false}, {"idx", int32_t(1)}})));
}

TEST_F(LiveWrappers, ReapplyingGatesSendsOneCallAfterAnotherAndSurvivesFailures)
{
    // Three switches in a known order; the walk is expected to visit them in the same order.
    run(S::setLogoVisible(false));
    run(S::setScrollVisible(true, 1));
    run(S::setStampVisible(true));
    fake.clear();
    // The first answer is held to stop the walk in the middle, and the second is an error to show
    // that the walk goes on to the stamp after it.
    fake.script("setLogoVisible", {Answer::held()});
    fake.script("setScrollVisible", {Answer::error("ENGINE", "gone")});

    auto reapplying = S::reapplyPresetGates();
    testsupport::spinUntil([this] { return fake.heldCount() == 1; }, 5000);
    // With the logo unanswered nothing else may have left: the walk waits for each answer before
    // it sends the next call.
    EXPECT_EQ(fake.methods(), std::vector<std::string>{"setLogoVisible"});
    // A switch changed while the walk waits does not disturb it.
    run(S::setOverlayVisible(true));
    fake.release("setLogoVisible");
    run(std::move(reapplying));

    EXPECT_EQ(fake.methods(), (std::vector<std::string>{"setLogoVisible", "setOverlayVisible", "setScrollVisible",
                                                        "setStampVisible"}));
    EXPECT_EQ(fake.calls[0].args, EncodableValue(encodableMap({{"visible", false}})));
    EXPECT_EQ(fake.calls[2].args, EncodableValue(encodableMap({{"visible", true}, {"idx", int32_t(1)}})));
    // The walk neither remembers nor changes the switches.
    EXPECT_EQ(S::presetMaster(QStringLiteral("logo")), false);
    // The four are the logo, scroll, stamp and overlay set by the test itself. The calls of the
    // walk add no entries.
    EXPECT_EQ(S::studioLayers().size(), 4u);
}

// ---- Parsers of the line answers ----

TEST_F(LiveWrappers, WindowStatusLines)
{
    // The fields are position, duration, paused and loop. Four is the smallest number that is
    // accepted, and such a line means a window without a playlist.
    fake.script("windowStatus", {Answer::of("1500,60000,false,true")});
    auto four = run(S::windowStatus(0));
    ASSERT_TRUE(four.has_value());
    EXPECT_EQ(four->posMs, 1500);
    EXPECT_EQ(four->durMs, 60000);
    EXPECT_FALSE(four->paused);
    EXPECT_TRUE(four->loop);
    EXPECT_FALSE(four->hasPlaylist);

    // Longer lines add the clip index, the clip count and whether the playlist ended. Fields that
    // are not numbers take their default: "x" gives position 0 and "many" gives a count of 1. The
    // eighth field is ignored.
    auto seven = S::parseWindowStatus(QStringLiteral("x,20,true,false,2,many,true,extra"));
    ASSERT_TRUE(seven.has_value());
    EXPECT_EQ(seven->posMs, 0);
    EXPECT_TRUE(seven->hasPlaylist);
    EXPECT_EQ(seven->clipIndex, 2);
    EXPECT_EQ(seven->clipCount, 1);
    EXPECT_TRUE(seven->playlistEnded);

    EXPECT_EQ(S::parseWindowStatus(QStringLiteral("1,2,true")), std::nullopt);
    fake.script("windowStatus", {Answer::of(int32_t(7))});
    EXPECT_EQ(run(S::windowStatus(0)), std::nullopt);
}

TEST_F(LiveWrappers, BrowserTitlesAndMediaSkipLinesThatDoNotParse)
{
    // The title starts after the first bar and may contain more of them, so line one gives "Match
    // | live". An index that is not a number, a missing index and a blank title each drop their
    // line only. Spaces around an index are allowed, as in " 3 ".
    fake.script("browserTitles", {Answer::of("0|Match | live\nx|Other\n|No index\n2|   \n\n 3 |Third")});
    const auto titles = run(S::browserTitles());
    EXPECT_EQ(titles, (std::map<int, QString>{{0, QStringLiteral("Match | live")}, {3, QStringLiteral("Third")}}));

    // The fields are index, position, duration, paused, live and volume. The line for 4 has five
    // fields and is dropped, as is the one with index "z". The line for 5 is kept although three
    // of its numbers are unreadable: position falls back to 0 and volume to 1.
    fake.script("browserMedia", {Answer::of("3|12.5|300|0|0|0.4\n4|1|2|1|1\nz|1|2|1|1|1\n5|a|b|1|1|c")});
    const auto media = run(S::browserMedia());
    ASSERT_EQ(media.size(), 2u);
    const BrowserMedia& three = media.at(3);
    EXPECT_EQ(three.positionSec, 12.5);
    EXPECT_EQ(three.durationSec, 300);
    EXPECT_FALSE(three.paused);
    EXPECT_FALSE(three.live);
    EXPECT_EQ(three.volume, 0.4);
    const BrowserMedia& five = media.at(5);
    EXPECT_EQ(five.positionSec, 0);
    EXPECT_TRUE(five.paused);
    EXPECT_TRUE(five.live);
    EXPECT_EQ(five.volume, 1);

    for (const char* method : {"browserTitles", "browserMedia"})
        fake.script(method, {Answer::of(int32_t(1))});
    EXPECT_TRUE(run(S::browserTitles()).empty());
    EXPECT_TRUE(run(S::browserMedia()).empty());
}

TEST_F(LiveWrappers, InteractingWindowAndNetworkStatus)
{
    // Whole numbers of either width and a number written as text are accepted. A negative index
    // means that no window is being used, and a fraction is not rounded.
    const std::vector<std::pair<EncodableValue, std::optional<int>>> interacting{
        {int32_t(-1), std::nullopt}, {EncodableValue(), std::nullopt}, {"2", 2},
        {int64_t(4), 4},             {"two", std::nullopt},            {1.5, std::nullopt}};
    for (const auto& [answer, expected] : interacting) {
        fake.script("browserInteracting", {Answer::of(answer)});
        EXPECT_EQ(run(S::browserInteracting()), expected) << engine::describe(answer);
    }

    // Only the first two bars separate fields. Everything after them is the error text, bars
    // included, so the engine's message is not cut short.
    fake.script("networkStatus", {Answer::of("retrying|3|timeout|at 10.0.0.1")});
    auto four = run(S::networkStatus(1));
    ASSERT_TRUE(four.has_value());
    EXPECT_EQ(four->state, QStringLiteral("retrying"));
    EXPECT_EQ(four->retries, 3);
    EXPECT_EQ(four->error, QStringLiteral("timeout|at 10.0.0.1"));
    // The state alone is enough; the retries then count as 0 and the error stays empty.
    auto one = S::parseNetworkStatus(QStringLiteral("connected"));
    ASSERT_TRUE(one.has_value());
    EXPECT_EQ(one->retries, 0);
    EXPECT_EQ(one->error, QString());
    EXPECT_EQ(S::parseNetworkStatus(QString()), std::nullopt);
}

// ---- What a failed call leaves in the log ----

QStringList* capturedLiveLines = nullptr;
// A Qt message handler is a plain function and cannot capture the test's list, hence the global
// pointer. While it is installed, messages of other categories are swallowed.
void captureLiveLine(QtMsgType, const QMessageLogContext& context, const QString& text)
{
    if (capturedLiveLines && QString::fromLatin1(context.category) == QLatin1String("tarnwick.live.channel"))
        capturedLiveLines->append(text);
}

TEST_F(LiveWrappers, AFailedCallLogsItsMethodAndCodeOnlyAndOnlyWhenAskedTo)
{
    QStringList lines;
    capturedLiveLines = &lines;
    const QtMessageHandler previous = qInstallMessageHandler(captureLiveLine);
    // The engine's message repeats the stream address and key, which is just what must not reach
    // the log. The one scripted answer serves both calls below.
    fake.script("goLive", {Answer::error("BAD_URL", "rtmp://ingest.example/live/sk-SECRET-KEY refused")});

    run(S::goLive(QStringLiteral("rtmp://ingest.example/live"), QStringLiteral("sk-SECRET-KEY"), 4000));
    EXPECT_TRUE(lines.isEmpty()) << "the category is off by default";

    // Switches on the debug output of this category for the second, identical call. Only that call
    // may add a line, so exactly one is expected.
    QLoggingCategory::setFilterRules(QStringLiteral("tarnwick.live.channel.debug=true"));
    run(S::goLive(QStringLiteral("rtmp://ingest.example/live"), QStringLiteral("sk-SECRET-KEY"), 4000));
    QLoggingCategory::setFilterRules(QString());
    // The old handler is put back before the pointer is cleared, and both happen before the
    // checks: a failing ASSERT leaves the test early and would otherwise leave the pointer aimed
    // at a destroyed list.
    qInstallMessageHandler(previous);
    capturedLiveLines = nullptr;

    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("goLive")));
    EXPECT_TRUE(lines[0].contains(QStringLiteral("BAD_URL")));
    EXPECT_FALSE(lines[0].contains(QStringLiteral("SECRET")));
    EXPECT_FALSE(lines[0].contains(QStringLiteral("ingest")));
    // The screens still get the engine's own message.
    EXPECT_EQ(S::lastStartError, QStringLiteral("rtmp://ingest.example/live/sk-SECRET-KEY refused"));
}

} // namespace
