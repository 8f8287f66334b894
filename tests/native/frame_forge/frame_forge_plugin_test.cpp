// The frame_forge channel through a real method channel on the in-process embedding.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "engine/method_channel.h"
#include "engine_qt/embedding.h"
#include "frame_forge/frame_forge.h"
#include "plugins/frame_forge/frame_forge_plugin.h"
#include "test_values.h"

using namespace fftest;
using namespace tarnwick;
using namespace std::chrono_literals;

namespace {

// Drives the frame_forge plug-in through a method channel on an embedding in the same process and
// checks its replies, job order, cancelling, progress, preview and shutdown. A test first
// registers the plug-in, then sends calls whose callbacks fill a shared reply slot while the test
// thread keeps the event loop turning. With the fake bodies registered, jobs of the export kind
// block on a worker thread until the test releases or cancels them, so a test can hold one job
// open and watch what happens to the others. The fake writes a log of start and end entries under
// its mutex, and the tests wait on those entries rather than on time.
struct Reply {
    enum Kind { Success, Error, NotImplemented } kind = NotImplemented;
    EncodableValue value;
    std::string code, message;
    QThread* thread = nullptr;
};

using PendingReply = std::shared_ptr<std::optional<Reply>>;

// Spins the UI event loop until done() holds or 5 s pass.
template <typename Pred>
bool spinUntil(Pred done)
{
    QElapsedTimer t;
    t.start();
    // Many predicates turn true on a worker thread that posts no Qt event. Without this tick the
    // wait for events could sleep on past both the change and the 5 s limit.
    QTimer wake; // the loop below sleeps until an event or this tick
    wake.start(10);
    while (!done() && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    // Asked once more, so a condition that came true during the last pass still counts when the
    // time has run out.
    return done();
}

// A job body that runs until the test releases it (by its outputPath) or it is cancelled.
// The slot jobs report progress only at their end: half, then durationSec / 10.
class FakeJobs : public FrameForgeJobs {
public:
    JobOutcome exportStep(const ExportStepParams& p, JobControl& c) override { return run("export", p, c); }
    JobOutcome testExport(const ExportStepParams& p, JobControl& c) override { return run("test", p, c); }
    JobOutcome convertClip(const ExportStepParams& p, bool parallel, JobControl& c) override
    {
        lastParallel = parallel;
        return run("convert", p, c);
    }

    bool previewAvailable() const override { return true; }
    // Holds its thread until the stop flag is set, as a real preview loop would. The handle lives
    // on this stack frame, so it is published only between the two publish calls.
    void previewStep(const ExportStepParams& p, int fps, PreviewControl& c) override
    {
        struct Handle : PreviewHandle {
            double previewTime() const override { return 1.5; }
            void requestGrab() override { ++grabs; }
            void updateStudio(const EncodableMap& keys) override { lastKeys = keys; }
            std::atomic<int> grabs{0};
            EncodableMap lastKeys;
        } handle;
        // The count includes this preview, so two that overlap would leave a maximum of 2. The
        // preview test expects 1.
        int nowRunning = ++previews;
        maxPreviews = std::max(maxPreviews.load(), nowRunning);
        lastFps = fps;
        // Published before the log entry below: a test that has seen "preview:p1" asks for the
        // preview time at once and expects the handle's 1.5.
        c.publish(&handle);
        note("preview:" + p.outputPath);
        while (!c.stop.load())
            std::this_thread::sleep_for(2ms);
        // Withdrawn before the results are read and before the handle goes out of scope, so no
        // pointer to this frame stays published after the return.
        c.publish(nullptr);
        // Added up over all previews of the test, and only when each one ends. A grab is therefore
        // not visible here while its preview still runs.
        grabsSeen += handle.grabs.load();
        {
            std::lock_guard lock(mutex);
            // Each ending preview overwrites the keys of the one before, even with an empty map. A
            // test must look at them before the next preview ends.
            studioKeys = handle.lastKeys;
        }
        --previews;
        note("preview-end:" + p.outputPath);
    }

    // Answers with the record it was given, so the test can see how the plug-in read the
    // arguments. The uiThread entry tells whether the body ran on the application's main thread.
    void extractFrame(const ExtractFrameJob& job, engine::MethodResult& r) override
    {
        r.success(EncodableValue(M({{"videoPath", EncodableValue(job.videoPath)},
                                    {"timeSec", EncodableValue(job.timeSec)},
                                    {"forceSoftware", EncodableValue(job.forceSoftware)},
                                    {"uiThread", EncodableValue(QThread::currentThread() == qApp->thread())}})));
    }
    void extractFrames(const ExtractFramesJob& job, engine::MethodResult& r) override
    {
        r.success(EncodableValue(M({{"times", EncodableValue(job.times)}, {"maxSide", EncodableValue(job.maxSide)}})));
    }
    // Returns one volume per source that survived parsing, in order, which shows both the dropped
    // entries and the default volume.
    void mixAudio(const MixAudioJob& job, engine::MethodResult& r) override
    {
        EncodableList volumes;
        for (const AudioSourceSpec& s : job.sources)
            volumes.push_back(EncodableValue(s.volume));
        r.success(EncodableValue(M({{"volumes", EncodableValue(volumes)},
                                    {"durationSec", EncodableValue(job.durationSec)}})));
    }
    void processChromaFrame(const ChromaFrameJob& job, engine::MethodResult& r) override
    {
        r.success(EncodableValue(std::vector<double>{job.keyR, job.keyG, job.keyB, job.threshold, job.softness}));
    }
    void detectHardware(engine::MethodResult& r) override
    {
        // Long enough for a shutdown to arrive while this body is still at work. The flag is set
        // after the sleep, so it is true only if someone waited for the thread.
        std::this_thread::sleep_for(150ms);
        detachedFinished = true;
        r.success(EncodableValue(M({})));
    }

    // Has the running job with this outputPath report the fraction while it runs.
    void report(const std::string& name, double fraction)
    {
        std::lock_guard lock(mutex);
        // Holds one fraction per name: a second report made before the job picks up the first
        // replaces it.
        reports[name] = fraction;
        wake.notify_all();
    }
    // Lets the job with this outputPath finish.
    void release(const std::string& name)
    {
        std::lock_guard lock(mutex);
        // Names are never taken out again. A job released before it starts finishes as soon as it
        // runs, and a later job of the same name would not block at all.
        released.insert(name);
        wake.notify_all();
    }
    // Compares whole entries, so "export:a" does not match "export-end:a". The log is never
    // cleared, so an entry once seen stays true for the rest of the test.
    bool started(const std::string& entry)
    {
        std::lock_guard lock(mutex);
        return std::find(log.begin(), log.end(), entry) != log.end();
    }
    std::vector<std::string> events()
    {
        std::lock_guard lock(mutex);
        return log;
    }

    // Written on worker threads and read by the test while they run, hence atomic.
    std::atomic<int> running{0}, maxRunning{0}, previews{0}, maxPreviews{0}, lastFps{0}, grabsSeen{0};
    std::atomic<bool> lastParallel{false}, detachedFinished{false};
    // Writes to studioKeys, params, released, reports and log are made under this mutex. It is not
    // recursive, so nothing that holds it may call note(), report(), release(), started() or
    // events().
    std::mutex mutex;
    EncodableMap studioKeys;
    std::vector<ExportStepParams> params;

private:
    // The common body behind export, test export and conversion; only the prefix of the log
    // entries differs. A run logs "kind:path", blocks, then logs "kind-end:path", whether it was
    // released or cancelled.
    JobOutcome run(const std::string& kind, const ExportStepParams& p, JobControl& c)
    {
        int nowRunning = ++running;
        // Keeps the highest number of bodies seen at once. It stays at 1 as long as the slot runs
        // its jobs one after the other.
        maxRunning = std::max(maxRunning.load(), nowRunning);
        {
            std::lock_guard lock(mutex);
            params.push_back(p);
        }
        // note() takes the mutex itself, which is why the block above ends first. From this entry
        // on waitStarted() sees the job as running.
        note(kind + ":" + p.outputPath);
        {
            // The cancel flag has no notification of its own: poll it.
            std::unique_lock lock(mutex);
            // The cancel flag is looked at on each turn, so a cancel is noticed about 2 ms after
            // it is set, while report() and release() wake the wait at once.
            while (!c.cancel.load() && released.count(p.outputPath) == 0) {
                if (auto it = reports.find(p.outputPath); it != reports.end()) {
                    c.progress(it->second);
                    // Erased once passed on, so each report reaches the plug-in a single time.
                    reports.erase(it);
                }
                wake.wait_for(lock, 2ms);
            }
        }
        // Read once, so the progress calls and the outcome below agree even if a cancel arrives in
        // between. A job both released and cancelled counts as cancelled.
        const bool cancelled = c.cancel.load();
        if (!cancelled) {
            c.progress(0.5);
            // The last fraction is the one that stays: a durationSec of 7.5 leaves 0.75, and the
            // default of 0 leaves 0.0. A cancelled job skips both calls and leaves the progress as
            // it was.
            c.progress(p.durationSec / 10.0);
        }
        note(kind + "-end:" + p.outputPath);
        // Lowered before the return on both paths, so after a join the count must be 0, which the
        // shutdown test checks.
        --running;
        if (cancelled)
            return JobOutcome::failed();
        // The width repeats the parsed canvasWidth, so a test can read from the reply what the
        // body received.
        return JobOutcome::success({{"frames", 30.0}, {"width", double(p.canvasWidth)}});
    }
    void note(const std::string& entry)
    {
        std::lock_guard lock(mutex);
        log.push_back(entry);
    }

    std::condition_variable wake;
    std::set<std::string> released;
    std::map<std::string, double> reports;
    std::vector<std::string> log;
};

// Every test gets its own embedding and has to call one of the register functions before its first
// call. Helpers that use the fake, such as waitStarted(), need registerFake().
class FrameForgeChannelTest : public ::testing::Test {
protected:
    void registerDefault()
    {
        FrameForgePluginRegisterWithRegistrar(embedding.pluginRegistry()->registrarForPlugin("FrameForgePlugin"));
    }
    // The seam's own bodies, which answer that they are not built.
    void registerBaseBodies()
    {
        registerFrameForgePlugin(embedding.pluginRegistry()->registrarForPlugin("FrameForgePlugin"),
                                 std::make_shared<FrameForgeJobs>());
    }
    void registerFake()
    {
        // The fixture shares ownership with the plug-in, so the counters and the log can still be
        // read after shutdown has destroyed the plug-in.
        fake = std::make_shared<FakeJobs>();
        registerFrameForgePlugin(embedding.pluginRegistry()->registrarForPlugin("FrameForgePlugin"), fake);
    }

    // Sends a call; the reply fills the returned slot on the UI thread.
    PendingReply send(const std::string& method, EncodableValue args = {})
    {
        // Shared between the caller and the three callbacks, so a reply that arrives after the
        // test has dropped its copy still has a valid place to write to.
        auto slot = std::make_shared<std::optional<Reply>>();
        // Each callback notes the thread it runs on, which lets a test check where replies are
        // delivered. The details of an error are not kept.
        channel.invokeMethod(
            method, std::move(args),
            std::make_unique<engine::MethodResultFunctions>(
                [slot](const EncodableValue& v) { *slot = Reply{Reply::Success, v, {}, {}, QThread::currentThread()}; },
                [slot](const std::string& code, const std::string& message, const EncodableValue&) {
                    *slot = Reply{Reply::Error, {}, code, message, QThread::currentThread()};
                },
                [slot] { *slot = Reply{Reply::NotImplemented, {}, {}, {}, QThread::currentThread()}; }));
        return slot;
    }
    Reply wait(const PendingReply& pending)
    {
        EXPECT_TRUE(spinUntil([&] { return pending->has_value(); })) << "no reply";
        // After a timeout this is a default Reply, whose kind is NotImplemented and whose thread
        // is null. The expectation above has then already recorded the failure, so the two cases
        // are not confused.
        return pending->value_or(Reply{});
    }
    Reply call(const std::string& method, EncodableValue args = {}) { return wait(send(method, std::move(args))); }

    double progress()
    {
        Reply r = call("getProgress");
        const double* d = r.value.getIf<double>();
        // A value outside the range of fractions stands for a reply that is not a double, so a
        // wrong type fails the comparison instead of passing for 0.
        return d ? *d : -100.0;
    }
    bool waitStarted(const std::string& entry)
    {
        // Waits by running the event loop rather than by sleeping, so calls and replies that need
        // the UI thread keep moving meanwhile.
        return spinUntil([&] { return fake->started(entry); });
    }
    // The name is the outputPath, which is also the key for release() and report() and part of the
    // log entries. The duration sets only the fraction the job ends on.
    static EncodableValue job(const char* name, double durationSec = 0.0)
    {
        return EncodableValue(M({{"outputPath", EncodableValue(name)}, {"durationSec", EncodableValue(durationSec)}}));
    }

    // Declared before the channel because the channel is built on this embedding's messenger;
    // members are destroyed in reverse, so the channel goes first.
    engine_qt::Embedding embedding;
    engine::MethodChannel channel{embedding.messenger(), kFrameForgeChannel};
    std::shared_ptr<FakeJobs> fake;
};

void expectError(const Reply& r, const std::string& code, const std::string& message)
{
    EXPECT_EQ(r.kind, Reply::Error);
    EXPECT_EQ(r.code, code);
    EXPECT_EQ(r.message, message);
}

// ---- Inline answers and errors -------------------------------------------------------

TEST_F(FrameForgeChannelTest, PingAndInlineAnswersWithNothingRunning)
{
    registerDefault();
    Reply ping = call("ping");
    ASSERT_EQ(ping.kind, Reply::Success);
    EXPECT_EQ(ping.value, EncodableValue("frame_forge_plugin_ok"));

    EXPECT_EQ(call("getProgress").value, EncodableValue(0.0));
    EXPECT_EQ(call("cancel").value, EncodableValue(true));
    EXPECT_EQ(call("previewAudioReady").value, EncodableValue(true));
    EXPECT_EQ(call("getPreviewTime").value, EncodableValue(-1.0));
    EXPECT_EQ(call("getPreviewTextureId").value, EncodableValue(int64_t(-1)));
    EXPECT_EQ(call("stopPreview").value, EncodableValue(true));
    // These answer success with a null value when no preview runs, not an error.
    for (const char* m : {"requestPreviewGrab", "cppGetPreviewFrame", "cppGetPreviewFrameFull"}) {
        Reply r = call(m);
        EXPECT_EQ(r.kind, Reply::Success) << m;
        EXPECT_TRUE(r.value.isNull()) << m;
    }
    // A list in place of the expected map is accepted quietly as well.
    Reply update = call("updateStudioPreview", L({EncodableValue(1)}));
    EXPECT_EQ(update.kind, Reply::Success);
    EXPECT_TRUE(update.value.isNull());
}

TEST_F(FrameForgeChannelTest, NamesOutsideTheTableAreNotImplemented)
{
    registerDefault();
    // The names must match exactly: another case, an extra letter and the empty string all miss
    // the table.
    for (const char* m : {"setStaticEdit", "previewAudioStop", "Ping", "pingx", ""})
        EXPECT_EQ(call(m).kind, Reply::NotImplemented) << '"' << m << '"';
}

// The name becomes the suffix of the generated test, so it has to be unique and made of letters,
// digits or underscores only.
struct ArgCase {
    const char* name;
    const char* method;
    EncodableValue args;
    const char* code;
    const char* message;
};

class ArgumentErrorTest : public FrameForgeChannelTest, public ::testing::WithParamInterface<ArgCase> {};

TEST_P(ArgumentErrorTest, AnswersAtOnceAndStartsNothing)
{
    registerFake();
    const ArgCase& c = GetParam();
    expectError(call(c.method, c.args), c.code, c.message);
    // Nothing reached a job body: the next call runs alone and the log is empty.
    EXPECT_TRUE(fake->events().empty());
    EXPECT_TRUE(fake->params.empty());
}

// The codes and texts differ from method to method ("INVALID" beside "INVALID_ARGS") and are
// compared word for word. In the text times case both entries are strings, so no usable time is
// left and the answer is "no times" although the list has two entries.
INSTANTIATE_TEST_SUITE_P(
    Methods, ArgumentErrorTest,
    ::testing::Values(
        ArgCase{"ExportStepList", "exportStep", L({EncodableValue(1)}), "INVALID_ARGS", "Expected a map of export parameters"},
        ArgCase{"ConvertClipNull", "convertClip", EncodableValue(), "INVALID_ARGS", "Expected a map of convert parameters"},
        ArgCase{"TestExportText", "testExport", EncodableValue("x"), "INVALID_ARGS", "Expected params map"},
        ArgCase{"StartPreviewList", "startPreview", L({}), "INVALID_ARGS", "Expected params"},
        ArgCase{"ChromaFrameNull", "processChromaFrame", EncodableValue(), "INVALID", "params null"},
        ArgCase{"ExtractFrameNull", "extractFrame", EncodableValue(), "INVALID", "params null"},
        ArgCase{"ExtractFramesNull", "extractFrames", EncodableValue(), "INVALID", "params null"},
        ArgCase{"ExtractFramesTextTimes", "extractFrames",
                EncodableValue(M({{"times", L({EncodableValue("1"), EncodableValue("2")})}})), "INVALID", "no times"},
        ArgCase{"MixAudioNull", "mixAudio", EncodableValue(), "INVALID", "params null"},
        ArgCase{"ConvertToQoiList", "convertToQoi", L({}), "INVALID_ARGS", "Expected map"},
        ArgCase{"ConvertToQoiNoDirectory", "convertToQoi", EncodableValue(M({{"directory", EncodableValue(5)}})),
                "INVALID_ARGS", "directory required"},
        ArgCase{"TestEncodeNull", "testEncode", EncodableValue(), "INVALID_ARGS", "outputPath required"},
        ArgCase{"TestEncodeEmptyPath", "testEncode", EncodableValue(M({{"outputPath", EncodableValue("")}})),
                "INVALID_ARGS", "outputPath required"}),
    [](const auto& info) { return std::string(info.param.name); });

struct PendingCase {
    const char* method;
    EncodableValue args;
};

class NotYetImplementedTest : public FrameForgeChannelTest, public ::testing::WithParamInterface<PendingCase> {};

TEST_P(NotYetImplementedTest, AnswersAnErrorNamingTheMethod)
{
    registerBaseBodies();
    const PendingCase& c = GetParam();
    expectError(call(c.method, c.args), "NOT_IMPLEMENTED_YET", std::string(c.method) + " is not implemented yet");
}

// The arguments must get past the checks tested above, or the answer would be an argument error
// instead: extractFrames needs a number in its times, convertToQoi a directory text and testEncode
// a path that is not empty. The method name doubles as the test name.
INSTANTIATE_TEST_SUITE_P(
    Methods, NotYetImplementedTest,
    ::testing::Values(PendingCase{"convertClip", EncodableValue(M({}))},
                      PendingCase{"processChromaFrame", EncodableValue(M({}))},
                      PendingCase{"extractFrame", EncodableValue(M({}))},
                      PendingCase{"extractFrames", EncodableValue(M({{"times", L({EncodableValue(0.0)})}}))},
                      PendingCase{"mixAudio", EncodableValue(M({}))},
                      PendingCase{"convertToQoi", EncodableValue(M({{"directory", EncodableValue("/tmp")}}))},
                      PendingCase{"detectHardware", EncodableValue()},
                      PendingCase{"testGL", EncodableValue()},
                      PendingCase{"testEncode", EncodableValue(M({{"outputPath", EncodableValue("/tmp/x.mp4")}}))}),
    [](const auto& info) { return std::string(info.param.method); });

// ---- Job slot --------------------------------------------------------------------------

TEST_F(FrameForgeChannelTest, SecondJobQueuesBehindTheFirstWithoutBlockingTheUiThread)
{
    registerFake();
    PendingReply first = send("exportStep", job("a"));
    // "b" is sent only once "a" is known to hold the slot, so the checks below do not depend on
    // how fast the worker starts.
    ASSERT_TRUE(waitStarted("export:a"));
    PendingReply second = send("exportStep", job("b"));

    // The platform thread still answers while "a" runs and "b" waits.
    EXPECT_EQ(call("ping").kind, Reply::Success);
    EXPECT_FALSE(fake->started("export:b"));
    EXPECT_FALSE(first->has_value());
    EXPECT_FALSE(second->has_value());

    fake->release("b"); // released early: still must wait for "a"
    // Ten times the fake's polling step. If "b" could run beside "a", it would have time to log
    // its start here.
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(fake->started("export:b"));
    fake->release("a");

    Reply ra = wait(first);
    Reply rb = wait(second);
    ASSERT_EQ(ra.kind, Reply::Success);
    ASSERT_EQ(rb.kind, Reply::Success);
    EXPECT_EQ(ra.thread, qApp->thread()) << "replies are delivered on the UI thread";
    EXPECT_EQ(*ra.value.get<EncodableMap>().find(EncodableValue("frames"))->second.getIf<double>(), 30.0);
    // The end of "a" comes before the start of "b", so the jobs never overlapped even though "b"
    // was released first.
    EXPECT_EQ(fake->events(), (std::vector<std::string>{"export:a", "export-end:a", "export:b", "export-end:b"}));
    EXPECT_EQ(fake->maxRunning.load(), 1);
}

// logKind is the prefix FakeJobs writes for the method, which differs from the method's name:
// exportStep logs "export:a".
struct SlotCase {
    const char* method;
    const char* failCode;
    const char* failMessage;
    const char* logKind;
};

class CancelTest : public FrameForgeChannelTest, public ::testing::WithParamInterface<SlotCase> {};

TEST_P(CancelTest, CancelEndsRunningAndQueuedJobsAndAnImmediateNextJobRuns)
{
    registerFake();
    const SlotCase& c = GetParam();
    const std::string kind = c.logKind;

    PendingReply running = send(c.method, job("a"));
    ASSERT_TRUE(waitStarted(kind + ":a"));
    PendingReply queued = send(c.method, job("b"));
    PendingReply cancel = send("cancel");
    // Sent without waiting for the cancel's reply. The cancel must reach only the jobs that came
    // before it, "a" and "b", and leave this one alone.
    PendingReply next = send(c.method, job("c")); // sent right behind the cancel

    EXPECT_EQ(wait(cancel).value, EncodableValue(true));
    expectError(wait(running), c.failCode, c.failMessage);
    expectError(wait(queued), c.failCode, c.failMessage);

    ASSERT_TRUE(waitStarted(kind + ":c")) << "the job after the cancel is not cancelled";
    fake->release("c");
    EXPECT_EQ(wait(next).kind, Reply::Success);
    // Checked after "c" has finished. Jobs run in the order sent, so "b" would have had its turn
    // by now.
    EXPECT_FALSE(fake->started(kind + ":b")) << "a job cancelled while queued never starts";
}

INSTANTIATE_TEST_SUITE_P(
    Methods, CancelTest,
    ::testing::Values(SlotCase{"exportStep", "EXPORT_FAILED", "Frame forge failed or was cancelled", "export"},
                      SlotCase{"convertClip", "CONVERT_FAILED", "Native convert failed or was cancelled", "convert"},
                      SlotCase{"testExport", "EXPORT_FAILED", "Export failed or cancelled", "test"}),
    [](const auto& info) { return std::string(info.param.method); });

// "cancelJob" stops the job of its key alone: one waiting behind a running export is
// answered at once (the export still runs, then finishes), one running stops while the
// export queued behind it goes on.
TEST_F(FrameForgeChannelTest, CancelJobStopsTheJobOfItsKeyAlone)
{
    registerFake();
    const auto keyed = [](const char* name, const char* key) {
        return EncodableValue(M({{"outputPath", EncodableValue(name)}, {"cancelKey", EncodableValue(key)}}));
    };

    PendingReply exporting = send("exportStep", job("e1"));
    ASSERT_TRUE(waitStarted("export:e1"));
    PendingReply waiting = send("convertClip", keyed("c1", "k1"));
    PendingReply other = send("convertClip", keyed("c2", "k2"));
    // c1 still waits behind e1, which has not been released. Its error must therefore arrive while
    // the export holds the slot.
    EXPECT_EQ(call("cancelJob", EncodableValue(M({{"cancelKey", EncodableValue("k1")}}))).value, EncodableValue(true));
    expectError(wait(waiting), "CONVERT_FAILED", "Native convert failed or was cancelled");
    EXPECT_FALSE(exporting->has_value()) << "the export ahead was stopped or waited for";
    // c2 was queued after c1 under another key, so an answer here would mean the cancel had
    // reached too far.
    EXPECT_FALSE(other->has_value());
    fake->release("e1");
    EXPECT_EQ(wait(exporting).kind, Reply::Success);

    ASSERT_TRUE(waitStarted("convert:c2"));
    // Queued while c2 runs and never released it, so e2 can start only if the cancel by key frees
    // the slot.
    PendingReply behind = send("exportStep", job("e2"));
    EXPECT_EQ(call("cancelJob", EncodableValue(M({{"cancelKey", EncodableValue("k2")}}))).value, EncodableValue(true));
    expectError(wait(other), "CONVERT_FAILED", "Native convert failed or was cancelled");
    ASSERT_TRUE(waitStarted("export:e2")) << "the export behind the stopped conversion runs";
    fake->release("e2");
    EXPECT_EQ(wait(behind).kind, Reply::Success);

    EXPECT_FALSE(fake->started("convert:c1")) << "a job stopped while waiting never starts";
    // "k1" belonged to a job that has already been answered; the empty key and the unknown one
    // match no job. All get false, while a cancel that hits a job gets true.
    for (const char* key : {"k1", "", "nobody"})
        EXPECT_EQ(call("cancelJob", EncodableValue(M({{"cancelKey", EncodableValue(key)}}))).value, EncodableValue(false))
            << key;
}

// A job sent with a key reads its own progress: 0 while it waits behind an export that
// is under way, its own fraction once it runs.
TEST_F(FrameForgeChannelTest, AKeyedJobReadsItsOwnProgressNotTheOneAhead)
{
    registerFake();
    // Like progress(), but sends the key, so it asks for that job's fraction and not for the
    // shared one.
    const auto ownProgress = [&](const char* key) {
        Reply r = call("getProgress", EncodableValue(M({{"cancelKey", EncodableValue(key)}})));
        const double* d = r.value.getIf<double>();
        return d ? *d : -100.0;
    };
    PendingReply exporting = send("exportStep", job("e"));
    ASSERT_TRUE(waitStarted("export:e"));
    PendingReply waiting =
        send("convertClip", EncodableValue(M({{"outputPath", EncodableValue("c")}, {"cancelKey", EncodableValue("k")}})));
    EXPECT_EQ(ownProgress("k"), 0.0); // answered after the conversion was taken in
    fake->report("e", 0.6);
    // Needs repeated asking, since the fake passes the fraction on from its own thread some time
    // after report() returns.
    ASSERT_TRUE(spinUntil([&] { return progress() == 0.6; })) << "the export ahead reports its fraction";
    EXPECT_EQ(ownProgress("k"), 0.0) << "the waiting conversion shows none of the export's";
    fake->release("e");
    ASSERT_EQ(wait(exporting).kind, Reply::Success);
    ASSERT_TRUE(waitStarted("convert:c"));
    fake->report("c", 0.3);
    EXPECT_TRUE(spinUntil([&] { return ownProgress("k") == 0.3; }));
    fake->release("c");
    ASSERT_EQ(wait(waiting).kind, Reply::Success);
    // The key is no longer known once the job has been answered, so the call falls to 0.0 and not
    // to the job's last fraction.
    EXPECT_EQ(ownProgress("k"), 0.0) << "a finished job is gone";
}

TEST_F(FrameForgeChannelTest, ProgressKeepsTheLastFractionUntilTheNextExportOrConversion)
{
    registerFake();
    EXPECT_EQ(progress(), 0.0);

    PendingReply a = send("exportStep", job("a", 7.5));
    ASSERT_TRUE(waitStarted("export:a"));
    fake->release("a");
    ASSERT_EQ(wait(a).kind, Reply::Success);
    // 7.5 / 10 from the fake's closing report. The value outlives the job, since nothing has reset
    // it.
    EXPECT_EQ(progress(), 0.75);

    // A test export neither resets the value at its start nor keeps it from updating.
    PendingReply t = send("testExport", job("t", 2.5));
    ASSERT_TRUE(waitStarted("test:t"));
    // The test export has started but reports nothing until it is released, so the 0.75 of "a" is
    // still showing.
    EXPECT_EQ(progress(), 0.75);
    fake->release("t");
    ASSERT_EQ(wait(t).kind, Reply::Success);
    EXPECT_EQ(progress(), 0.25);

    PendingReply b = send("exportStep", job("b", 9.0));
    // The fake has not reported anything for "b" yet, so the 0 replacing 0.25 comes from the
    // plug-in's own reset.
    EXPECT_EQ(progress(), 0.0) << "a new export starts from 0";
    ASSERT_TRUE(waitStarted("export:b"));
    fake->release("b");
    ASSERT_EQ(wait(b).kind, Reply::Success);
    EXPECT_EQ(progress(), 0.9);

    PendingReply c = send("convertClip", job("c"));
    EXPECT_EQ(progress(), 0.0);
    ASSERT_TRUE(waitStarted("convert:c"));
    send("cancel");
    ASSERT_EQ(wait(c).kind, Reply::Error);
    // A cancelled body makes no closing report, so the value stays at the 0 set for this
    // conversion and does not go back to 0.9.
    EXPECT_EQ(progress(), 0.0);
}

TEST_F(FrameForgeChannelTest, JobBodiesGetTheParsedRecord)
{
    registerFake();
    PendingReply r = send("convertClip", EncodableValue(M({{"outputPath", EncodableValue("c")},
                                                           {"canvasWidth", EncodableValue(1280.9)},
                                                           {"parallelEncode", EncodableValue(true)}})));
    ASSERT_TRUE(waitStarted("convert:c"));
    fake->release("c");
    Reply reply = wait(r);
    ASSERT_EQ(reply.kind, Reply::Success);
    EXPECT_EQ(reply.value.get<EncodableMap>().at(EncodableValue("width")), EncodableValue(1280.0));
    EXPECT_TRUE(fake->lastParallel.load());
}

// ---- Preview slot ----------------------------------------------------------------------

TEST_F(FrameForgeChannelTest, PreviewRunsUntilStoppedAndANewOneWaitsForTheOld)
{
    registerFake();
    Reply started = call("startPreview", EncodableValue(M({{"outputPath", EncodableValue("p1")},
                                                           {"previewFps", EncodableValue(0)}})));
    ASSERT_EQ(started.kind, Reply::Success);
    const int64_t textureId = started.value.longValue();
    EXPECT_GE(textureId, 0) << "the preview texture is registered before the answer";
    ASSERT_TRUE(waitStarted("preview:p1"));
    EXPECT_EQ(fake->lastFps.load(), 15) << "a rate below 1 plays at 15";

    EXPECT_EQ(call("getPreviewTime").value, EncodableValue(1.5));
    call("requestPreviewGrab");
    call("updateStudioPreview", EncodableValue(M({{"fgScale", EncodableValue(0.7)}})));

    // A second preview: the first is stopped and ends before the second starts.
    Reply second = call("startPreview", EncodableValue(M({{"outputPath", EncodableValue("p2")}})));
    ASSERT_EQ(second.kind, Reply::Success);
    EXPECT_EQ(second.value.longValue(), textureId) << "same size and kind keep the texture";
    ASSERT_TRUE(waitStarted("preview:p2"));
    EXPECT_EQ(fake->maxPreviews.load(), 1);
    // p1 has ended and added its single grab; p2 is still running and has added nothing yet.
    EXPECT_EQ(fake->grabsSeen.load(), 1);
    {
        // The keys come from p1's end. p2 would replace them with its own empty map when it stops,
        // so they are read before stopPreview.
        std::lock_guard lock(fake->mutex);
        EXPECT_EQ(fake->studioKeys.count(EncodableValue("fgScale")), 1u);
    }

    EXPECT_EQ(call("stopPreview").value, EncodableValue(true));
    EXPECT_TRUE(fake->started("preview-end:p2")) << "stopPreview answers once the preview has ended";
    EXPECT_EQ(call("getPreviewTime").value, EncodableValue(-1.0));
    EXPECT_EQ(call("getPreviewTextureId").value, EncodableValue(int64_t(-1)));
}

TEST_F(FrameForgeChannelTest, CancelStopsThePreview)
{
    registerFake();
    call("startPreview", EncodableValue(M({{"outputPath", EncodableValue("p")}})));
    ASSERT_TRUE(waitStarted("preview:p"));
    call("cancel");
    // Waits for the end here, where the stopPreview test checks at once: this test does not
    // require the cancel's reply to come after the preview has ended.
    EXPECT_TRUE(spinUntil([&] { return fake->started("preview-end:p"); }));
}

// ---- Jobs on threads of their own ------------------------------------------------------

TEST_F(FrameForgeChannelTest, DetachedJobsGetTheirArgumentsReadLeniently)
{
    registerFake();
    Reply extract = call("extractFrame", EncodableValue(M({{"videoPath", EncodableValue("v.mp4")},
                                                           {"timeSec", EncodableValue(2)},
                                                           {"forceSoftware", EncodableValue(true)}})));
    ASSERT_EQ(extract.kind, Reply::Success);
    const auto& em = extract.value.get<EncodableMap>();
    EXPECT_EQ(em.at(EncodableValue("forceSoftware")), EncodableValue(false)) << "a bool is not a non-zero integer";
    // The integer 2 is widened to 2.0.
    EXPECT_EQ(em.at(EncodableValue("timeSec")), EncodableValue(2.0));
    EXPECT_EQ(em.at(EncodableValue("uiThread")), EncodableValue(false));

    Reply forced = call("extractFrame", EncodableValue(M({{"forceSoftware", EncodableValue(1)}})));
    EXPECT_EQ(forced.value.get<EncodableMap>().at(EncodableValue("forceSoftware")), EncodableValue(true));

    // The text entry is dropped and the three numbers are turned into doubles in their order, so
    // four entries give {0.0, 1.5, 2.0}. With no maxSide given, 256 is used.
    Reply frames = call("extractFrames", EncodableValue(M({{"times", L({EncodableValue(0), EncodableValue("x"),
                                                                         EncodableValue(1.5), I64(2)})}})));
    EXPECT_EQ(frames.value.get<EncodableMap>().at(EncodableValue("times")),
              EncodableValue(std::vector<double>{0.0, 1.5, 2.0}));
    EXPECT_EQ(frames.value.get<EncodableMap>().at(EncodableValue("maxSide")), EncodableValue(256));

    Reply chroma = call("processChromaFrame", EncodableValue(M({{"chromaColor", I64(0xFF00FF00LL)}})));
    // The lower three bytes of the colour, 00 FF 00, become 0, 1 and 0, and the top byte has no
    // part in the result. The two defaults are floats widened to double, so they must be compared
    // with 0.3f and 0.05f: 0.3 as a double is a different number.
    EXPECT_EQ(chroma.value, EncodableValue(std::vector<double>{0.0, 1.0, 0.0, double(0.3f), double(0.05f)}));

    // A source with an unusable volume is kept at 1.0, while an entry that is not a map is
    // dropped, so three entries give two volumes.
    Reply mix = call("mixAudio", EncodableValue(M({{"audioSources", L({EncodableValue(M({{"volume", EncodableValue("loud")}})),
                                                                         EncodableValue(3),
                                                                         EncodableValue(M({{"volume", EncodableValue(0.5)}}))})}})));
    EXPECT_EQ(mix.value.get<EncodableMap>().at(EncodableValue("volumes")),
              L({EncodableValue(1.0), EncodableValue(0.5)}));
    Reply emptyMix = call("mixAudio", EncodableValue(M({})));
    EXPECT_EQ(emptyMix.value.get<EncodableMap>().at(EncodableValue("volumes")), L({}));
}

TEST_F(FrameForgeChannelTest, ShutdownCancelsTheRunningJobAndJoinsWorkers)
{
    registerFake();
    PendingReply running = send("exportStep", job("a"));
    PendingReply queued = send("exportStep", job("b"));
    // This one does not queue behind "a": it sleeps 150 ms on a thread of its own, which the
    // shutdown has to wait for.
    PendingReply hardware = send("detectHardware");
    ASSERT_TRUE(waitStarted("export:a"));
    call("ping"); // every call above has reached the plug-in
    embedding.shutdown(); // destroys the plug-in
    // Neither job was ever released, so "a" can have ended only through its cancel flag. The
    // checks read the fake directly, because no reply is awaited after the shutdown.
    EXPECT_EQ(fake->running.load(), 0);
    EXPECT_TRUE(fake->detachedFinished.load()) << "threads of single jobs are joined";
    EXPECT_FALSE(fake->started("export:b"));
}

} // namespace
