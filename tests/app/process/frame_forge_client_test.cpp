// The export channel client against a fake plug-in on the in-process embedding: packed
// frame lists, the per-time fallback, the texture id delivered once, progress that
// never falls, and a refused long job passed on to the caller.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QtEndian>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>

#include "app/services/channel_call.h"
#include "app/services/frame_forge_service.h"
#include "engine/method_channel.h"
#include "engine/method_result.h"
#include "engine_qt/embedding.h"
#include "support/console_lines.h"
#include "support/event_wait.h"
#include "support/run_task.h"

using Json = nlohmann::ordered_json;
using engine::EncodableValue;
using testsupport::run;

namespace {

// Builds a packed reply: a header of three little-endian 32-bit numbers, then width * height * 4
// bytes for each frame. Frame i is filled with the byte i + 1 so that a test can tell the frames
// apart. count goes into the header unchecked, so framesPresent can be lower to imitate a reply
// that was cut short: packed(3, 4, 2, 2) announces three frames but holds 12 + 2 * 32 = 76 bytes.
QByteArray packed(qint32 count, qint32 width, qint32 height, int framesPresent)
{
    QByteArray b(12, '\0');
    qToLittleEndian(count, b.data());
    qToLittleEndian(width, b.data() + 4);
    qToLittleEndian(height, b.data() + 8);
    for (int i = 0; i < framesPresent; ++i)
        b += QByteArray(width * height * 4, char(i + 1));
    return b;
}

EncodableValue bytes(const QByteArray& b)
{
    return EncodableValue(std::vector<uint8_t>(b.begin(), b.end()));
}

// A plug-in end answering the export channel from a table of handlers.
class FakeForge : public ::testing::Test {
protected:
    using Handler = std::function<void(const engine::MethodCall&, engine::MethodResult&)>;
    // Registers this fixture as the plug-in end of the channel. A handler gets the result only by
    // reference, so it has to answer before it returns; tests that answer later install a handler
    // of their own that takes ownership of the result.
    void SetUp() override
    {
        channel = std::make_unique<engine::MethodChannel>(
            embedding.pluginRegistry()->registrarForPlugin("FakeForge")->messenger(), FrameForgeService::kChannel);
        channel->setMethodCallHandler([this](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
            // Counted before the lookup, so a call without a handler is counted too.
            ++calls[call.methodName()];
            auto it = handlers.find(call.methodName());
            if (it == handlers.end())
                result->notImplemented();
            else
                it->second(call, *result);
        });
    }
    // Declared before channel and therefore destroyed after it, because the channel uses the
    // embedding's messenger.
    engine_qt::Embedding embedding;
    std::unique_ptr<engine::MethodChannel> channel;
    // Looked up at each call, so a test may add or replace an entry between calls. A method
    // without an entry is answered as not implemented.
    std::map<std::string, Handler> handlers;
    std::map<std::string, int> calls;
};

TEST_F(FakeForge, PackedFramesAndTheFallback)
{
    // An empty list of times is answered at once, without asking the plug-in.
    EXPECT_TRUE(run(FrameForgeService::extractFrames({}, QStringLiteral("/v.mp4"))).empty());
    EXPECT_EQ(calls["extractFrames"], 0);

    // The header promises three frames and the data holds two; the client must return the two
    // complete ones and not fall back.
    QByteArray reply = packed(3, 4, 2, 2);
    // reply is captured by reference, so assigning to it later changes what the plug-in answers.
    handlers["extractFrames"] = [&](const engine::MethodCall&, engine::MethodResult& r) { r.success(bytes(reply)); };
    handlers["extractFrame"] = [](const engine::MethodCall&, engine::MethodResult& r) {
        // The single frame is 8x6, unlike the packed 4x2, so its size shows which path a frame
        // came by.
        engine::EncodableMap m{{EncodableValue("width"), EncodableValue(int32_t(8))},
                               {EncodableValue("height"), EncodableValue(int32_t(6))},
                               {EncodableValue("rotation"), EncodableValue(int32_t(90))},
                               {EncodableValue("rgba"), EncodableValue(std::vector<uint8_t>(8 * 6 * 4, 7))}};
        r.success(EncodableValue(m));
    };
    auto frames = run(FrameForgeService::extractFrames({0.0, 1.0, 2.0}, QStringLiteral("/v.mp4")));
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1].rgba, QByteArray(4 * 2 * 4, char(2)));
    EXPECT_EQ(calls["extractFrame"], 0);

    // One reply is a byte short of the 12-byte header, the other has a width of 0. Both are
    // unusable as a whole, unlike the shortened reply above, so the client asks for each time on
    // its own.
    for (const QByteArray& bad : {QByteArray(11, '\1'), packed(2, 0, 2, 0)}) {
        reply = bad;
        // The count adds up over the rounds, so it is cleared to check two calls for two times.
        calls["extractFrame"] = 0;
        frames = run(FrameForgeService::extractFrames({0.0, 1.0}, QStringLiteral("/v.mp4")));
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_EQ(frames[0].width, 8);
        EXPECT_EQ(frames[0].rotation, 90);
        EXPECT_EQ(calls["extractFrame"], 2);
    }
}

TEST_F(FakeForge, LongJobPollsProgressAndTextureOnce)
{
    const std::vector<EncodableValue> progress = {EncodableValue(0.0), EncodableValue(int32_t(1)), EncodableValue(0.25),
                                                  EncodableValue(0.2), EncodableValue(0.6)};
    size_t next = 0;
    handlers["getProgress"] = [&](const engine::MethodCall&, engine::MethodResult& r) {
        // next goes on counting past the end while the index stays on the last value, so it also
        // serves as the number of asks.
        r.success(progress[std::min(next++, progress.size() - 1)]);
    };
    int textureAsks = 0;
    handlers["getPreviewTextureId"] = [&](const engine::MethodCall&, engine::MethodResult& r) {
        // The first ask gets -1, meaning no texture yet, and later ones get 42.
        r.success(EncodableValue(int64_t(++textureAsks < 2 ? -1 : 42)));
    };
    std::unique_ptr<engine::MethodResult> pending;
    handlers["exportStep"] = [&](const engine::MethodCall&, engine::MethodResult&) {};
    // Replaces the fixture's handler, which would destroy the result on return. Holding the result
    // of exportStep keeps the job running for as long as the test wants.
    channel->setMethodCallHandler([&](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
        ++calls[call.methodName()];
        if (call.methodName() == "exportStep") {
            pending = std::move(result); // answered later
            return;
        }
        handlers.at(call.methodName())(call, *result);
    });

    std::vector<double> seen;
    std::vector<qint64> textures;
    std::optional<Json> reply;
    bool done = false;
    // The coroutine takes pointers as parameters instead of captures. Parameters are copied into
    // its frame, but captures live in the lambda object, which is a temporary here and is gone
    // after this statement, while the coroutine is still waiting.
    auto task = [](std::vector<double>* seen, std::vector<qint64>* textures, std::optional<Json>* reply,
                   bool* done) -> QCoro::Task<void> {
        auto job = FrameForgeService::exportStepCpp([seen](double p) { seen->push_back(p); }, Json{{"steps", 1}},
                                                    [textures](qint64 id) { textures->push_back(id); });
        *reply = co_await job;
        *done = true;
    }(&seen, &textures, &reply, &done);
    QElapsedTimer t;
    t.start();
    QTimer wake; // the loop below sleeps until an event or this tick
    wake.start(10);
    // Waits for seven asks: the five scripted values and two repeats of the last, so a repeat is
    // tried as well.
    while (next < progress.size() + 2 && t.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    ASSERT_TRUE(pending);
    // Only now does the job end; until here the client had nothing but its polls to go by.
    pending->success(EncodableValue(engine::EncodableMap{{EncodableValue("frames"), EncodableValue(int32_t(50))}}));
    while (!done && t.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    ASSERT_TRUE(done && reply);
    EXPECT_EQ((*reply)["frames"], 50);
    // 0.0 and the integer report nothing; 0.2 after 0.25 is dropped; 0.6 may repeat.
    ASSERT_GE(seen.size(), 2u);
    // The first two answers give no report, so the third one is the first to be seen.
    EXPECT_EQ(seen[0], 0.25);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 0.2), 0);
    // One entry shows both that -1 was held back and that 42 was not passed on again.
    EXPECT_EQ(textures, std::vector<qint64>{42});
    const int asksAtEnd = calls["getProgress"];
    QElapsedTimer after;
    after.start();
    // The loop must keep turning here, or a poll timer left running would have no chance to fire
    // and the check would prove nothing.
    while (after.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(calls["getProgress"], asksAtEnd); // the poll stopped with the job
}

// A conversion with a cancel test sends a key of its own, asks for its own progress by
// it, and once the test answers true stops that job alone by the key ("cancelJob", never
// the channel-wide "cancel"); the call then raises with the plug-in's answer.
TEST_F(FakeForge, AConversionAsksAndStopsOnlyItsOwnJob)
{
    // Gives an empty text when the call has no argument map, no key, or a key that is not a
    // string, so empty stands for "no key sent".
    const auto keyOf = [](const engine::MethodCall& call) {
        const engine::EncodableMap* m = call.argumentMap();
        const EncodableValue* v = m ? engine::findValue(*m, "cancelKey") : nullptr;
        return v && v->is<std::string>() ? v->get<std::string>() : std::string();
    };
    std::string jobKey;
    std::vector<std::string> progressKeys, stopKeys;
    std::unique_ptr<engine::MethodResult> pending;
    channel->setMethodCallHandler([&](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
        ++calls[call.methodName()];
        if (call.methodName() == "convertClip") {
            jobKey = keyOf(call);
            // The conversion stays unanswered until a cancelJob with the same key arrives.
            pending = std::move(result);
        } else if (call.methodName() == "getProgress") {
            progressKeys.push_back(keyOf(call));
            result->success(EncodableValue(0.0));
        } else if (call.methodName() == "cancelJob") {
            stopKeys.push_back(keyOf(call));
            // A wrong key still gets a true answer but leaves the conversion waiting, so the test
            // would run into its time limit instead of passing.
            if (pending && keyOf(call) == jobKey)
                pending->error("CONVERT_FAILED", "Native convert failed or was cancelled");
            result->success(EncodableValue(true));
        } else {
            result->notImplemented();
        }
    });
    bool cancelled = false;
    bool raised = false, done = false;
    // The flags come in as pointers, so the cancel test reads the current value at each ask and
    // sees the change made further down.
    auto body = [](bool* cancelled, bool* raised, bool* done) -> QCoro::Task<void> {
        try {
            // The cancel test only answers the question; turning a true answer into a cancelJob
            // call is the client's work.
            auto converting = FrameForgeService::convertClipCpp({}, Json{{"outputPath", "/x.mp4"}}, [cancelled] { return *cancelled; });
            co_await converting;
        } catch (const FrameForgeService::FrameForgeError& e) {
            *raised = e.code == QLatin1String("CONVERT_FAILED");
        }
        *done = true;
    };
    auto task = body(&cancelled, &raised, &done);
    // The first progress ask shows that the conversion is under way, so the cancel below meets a
    // running job.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !progressKeys.empty(); }, 5000));
    ASSERT_FALSE(jobKey.empty());
    EXPECT_EQ(progressKeys.front(), jobKey) << "the poll asks for this job's own progress";
    // No stop may be sent while the cancel test still answers false.
    EXPECT_TRUE(stopKeys.empty());
    cancelled = true;
    ASSERT_TRUE(testsupport::waitUntil([&] { return done; }, 5000));
    EXPECT_TRUE(raised);
    // Comparing the whole list also rules out a second stop for the same job.
    EXPECT_EQ(stopKeys, std::vector<std::string>{jobKey});
    // A channel-wide cancel would be counted here even though the handler does not implement it.
    EXPECT_EQ(calls["cancel"], 0) << "an export beside it is left alone";
}

// Only the conversion raises its error to the caller. The other calls have no handler, so they get
// "not implemented" and turn it into a plain value: false, -1.0, no frame, or a map with an error
// entry.
TEST_F(FakeForge, RefusedJobIsPassedOnOthersFallBack)
{
    handlers["convertClip"] = [](const engine::MethodCall&, engine::MethodResult& r) {
        r.error("CONVERT_FAILED", "Native convert failed or was cancelled");
    };
    handlers["getProgress"] = [](const engine::MethodCall&, engine::MethodResult& r) { r.success(EncodableValue(0.0)); };
    EXPECT_THROW(run(FrameForgeService::convertClipCpp({}, Json::object())), FrameForgeService::FrameForgeError);
    EXPECT_FALSE(run(FrameForgeService::mixAudio(Json::array(), QStringLiteral("/o.m4a"), 2.0)));
    EXPECT_EQ(run(FrameForgeService::getPreviewTime()), -1.0);
    EXPECT_FALSE(run(FrameForgeService::extractFrame(QStringLiteral("/v.mp4"))));
    // The reason is kept outside the returned value and belongs to the latest extractFrame call,
    // so it is read right after that call.
    EXPECT_EQ(FrameForgeService::lastExtractFrameError, QStringLiteral("not implemented"));
    EXPECT_TRUE(run(FrameForgeService::testGL()).contains("error"));
}

// The console lines the crop screen and the logo panels are read by, and the reason a
// frame extraction gave none.
TEST_F(FakeForge, FrameAndChromaCallsWriteTheirConsoleLines)
{
    // line must appear as a whole console line, and reason is what lastExtractFrameError must hold
    // afterwards, empty after a success.
    struct Case {
        const char* what;
        Handler reply;
        QString line;
        QString reason;
    };
    // The reason prefers the plug-in's message and falls back to the code when the message is
    // empty, as the last two rows show. An answer of the wrong type is no channel error, so it
    // gets a text of its own.
    const Case cases[] = {
        {"a frame", [](const engine::MethodCall&, engine::MethodResult& r) {
             r.success(EncodableValue(engine::EncodableMap{{EncodableValue("width"), EncodableValue(640)},
                                                           {EncodableValue("height"), EncodableValue(360)},
                                                           {EncodableValue("rotation"), EncodableValue(90)}}));
         },
         QStringLiteral("[CropScreen] extractFrame OK: 640x360 rot=90"), QString()},
        {"not a map", [](const engine::MethodCall&, engine::MethodResult& r) { r.success(EncodableValue(engine::EncodableList{})); },
         QStringLiteral("[CropScreen] extractFrame: result is not Map (List)"), QStringLiteral("native returned no frame")},
        {"a native error", [](const engine::MethodCall&, engine::MethodResult& r) { r.error("DECODE", "no video stream"); },
         QStringLiteral("[CropScreen] extractFrame ERROR: DECODE no video stream"), QStringLiteral("no video stream")},
        {"a native error without message", [](const engine::MethodCall&, engine::MethodResult& r) { r.error("DECODE", ""); },
         QStringLiteral("[CropScreen] extractFrame ERROR: DECODE "), QStringLiteral("DECODE")},
    };
    for (const Case& c : cases) {
        handlers["extractFrame"] = c.reply;
        QStringList lines;
        {
            testsupport::ConsoleLines console;
            run(FrameForgeService::extractFrame(QStringLiteral("/clips/a.mp4"), 1.5));
            lines = console.lines();
        }
        // value(0) gives an empty string for an empty list, so missing output fails the comparison
        // instead of stopping the program.
        EXPECT_EQ(lines.value(0), QStringLiteral("[CropScreen] extractFrame /clips/a.mp4 at 1.5s")) << c.what;
        EXPECT_TRUE(lines.contains(c.line)) << c.what << ": " << lines.join('|').toStdString();
        EXPECT_EQ(FrameForgeService::lastExtractFrameError, c.reason) << c.what;
    }

    handlers["processChromaFrame"] = [](const engine::MethodCall&, engine::MethodResult& r) { r.success(bytes("RGBA")); };
    QStringList lines;
    std::optional<QByteArray> keyed;
    {
        testsupport::ConsoleLines console;
        // The softness comes before the threshold in this call, 0.1 and then 0.4, while the
        // console line names the threshold first.
        keyed = run(FrameForgeService::processChromaFrame(0xff00ff00u, QStringLiteral("/logo.png"), 0.1, 0.4));
        lines = console.lines();
    }
    EXPECT_EQ(keyed, QByteArray("RGBA"));
    // The whole list is compared, so a further console line would fail the test too. The length of
    // 4 is the four bytes of "RGBA".
    EXPECT_EQ(lines, QStringList({QStringLiteral("LOGO_BG [SVC_call] path=/logo.png color=0xff00ff00 thresh=0.4 soft=0.1"),
                                           QStringLiteral("LOGO_BG [SVC_result] type=Uint8List len=4")}));
}

// The one awaited call helper: a call left unanswered ends at its time limit, and an
// answer that comes later is dropped; error answers keep their code.
TEST_F(FakeForge, CallHelperTimesOutAndDropsALateAnswer)
{
    // Holds the unanswered results, so that one of them can still be answered after the caller has
    // given up.
    std::vector<std::unique_ptr<engine::MethodResult>> held;
    channel->setMethodCallHandler([&](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
        if (call.methodName() == "refuse")
            result->error("BUSY", "engine busy");
        else
            held.push_back(std::move(result));
    });
    const QString ch = QString::fromLatin1(FrameForgeService::kChannel);
    // The limit of 50 is what ends this call, since nothing answers it.
    const ChannelCall::RawReply late = run(ChannelCall::invokeRaw(ch, QStringLiteral("hang"), {}, 50));
    EXPECT_FALSE(late.value);
    EXPECT_EQ(late.code, QStringLiteral("timeout"));
    // Checked before front() is used; it also shows that the call did reach the plug-in.
    ASSERT_EQ(held.size(), 1u);
    held.front()->success(EncodableValue(int32_t(1)));
    // Turns the event loop so that the late answer is really delivered; it must then be dropped
    // without touching the call that has ended.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    const ChannelCall::RawReply refused = run(ChannelCall::invokeRaw(ch, QStringLiteral("refuse")));
    EXPECT_EQ(refused.code, QStringLiteral("BUSY"));
    // The error text joins code and message, while code holds the bare code for callers that
    // compare it.
    EXPECT_EQ(refused.error, QStringLiteral("BUSY: engine busy"));
}

} // namespace
