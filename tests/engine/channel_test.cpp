// Method channels over the in-process messenger: handlers on the UI thread,
// results from any thread delivered on the UI thread.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

#include "engine/method_channel.h"
#include "engine/plugin_registrar.h"
#include "engine/task_runner.h"
#include "engine_qt/embedding.h"

using engine::EncodableMap;
using engine::EncodableValue;

namespace {

// What one call came back with. For an error, value holds the details; code and message stay empty
// for the other kinds. The thread is the one the callback ran on, so tests can check where a
// result was delivered.
struct Reply {
    enum Kind { Success, Error, NotImplemented } kind;
    EncodableValue value;
    std::string code, message;
    QThread* thread = nullptr;
};

// Runs the event loop until the reply arrives (or 5 s pass).
bool waitFor(const std::optional<Reply>& reply)
{
    // Must be called on the thread that runs the event loop, as the replies are delivered from
    // inside processEvents. The reference lets the loop see the reply the moment a callback fills
    // it in. The time limit is checked only between rounds, and WaitForMoreEvents could block for
    // good in a quiet loop, so the timer's ticks are what make the limit work.
    QElapsedTimer t;
    t.start();
    QTimer wake; // the loop below sleeps until an event or this tick
    wake.start(10);
    while (!reply && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    // False means the time ran out, so callers assert on this before they dereference the reply.
    return reply.has_value();
}

// Builds a result whose three callbacks store into out. They hold it by reference, so out must
// outlive the result and must not move in memory. A later answer would simply overwrite an earlier
// one.
std::unique_ptr<engine::MethodResult> capture(std::optional<Reply>& out)
{
    return std::make_unique<engine::MethodResultFunctions>(
        [&out](const EncodableValue& v) { out = Reply{Reply::Success, v, {}, {}, QThread::currentThread()}; },
        [&out](const std::string& code, const std::string& message, const EncodableValue& details) {
            out = Reply{Reply::Error, details, code, message, QThread::currentThread()};
        },
        [&out]() { out = Reply{Reply::NotImplemented, {}, {}, {}, QThread::currentThread()}; });
}

// A test plug-in: "echo" answers at once, "slow" answers from a worker thread,
// "fail" answers an error with details, "drop" lets the result go unanswered.
class EchoPlugin : public engine::Plugin {
public:
    // The handler is installed on the plug-in's end of the messenger. The lambda holds this, so
    // the object must stay at one address until its destructor removes the handler.
    explicit EchoPlugin(engine::PluginRegistrar* registrar)
        : channel_(registrar->messenger(), "test/echo")
    {
        channel_.setMethodCallHandler([this](const engine::MethodCall& call,
                                             std::unique_ptr<engine::MethodResult> result) {
            // Stored for each call, so a test can compare it with the application's thread
            // afterwards.
            handlerThread = QThread::currentThread();
            const std::string& m = call.methodName();
            if (m == "echo") {
                result->success(call.args());
            } else if (m == "slow") {
                // The answer comes after the handler has returned, so the result has to outlive
                // this call. Shared ownership lets the lambda be copied and keeps the result alive
                // until the worker is done. The detached thread touches only this pointer and
                // never the plug-in, which may be destroyed first.
                std::shared_ptr<engine::MethodResult> shared(std::move(result));
                std::thread([shared] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    // Called off the UI thread on purpose: bringing the answer back to the UI
                    // thread is the messenger's job, not the plug-in's.
                    shared->success(EncodableValue("done on worker"));
                }).detach();
            } else if (m == "fail") {
                result->error("BAD_ARGS", "that will not do", EncodableValue(int32_t(42)));
            } else if (m == "drop") {
                // result destroyed without an answer
            } else {
                result->notImplemented();
            }
        });
    }
    // The handler captures this, so it is removed before the members are destroyed. The channel is
    // still alive at this point, because members go after the destructor's body.
    ~EchoPlugin() override { channel_.setMethodCallHandler(nullptr); }
    QThread* handlerThread = nullptr;

private:
    engine::MethodChannel channel_;
};

// Gives each test its own embedding with the echo plug-in registered.
class ChannelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* registrar = embedding.pluginRegistry()->registrarForPlugin("EchoPlugin");
        auto plugin = std::make_unique<EchoPlugin>(registrar);
        // The raw pointer is taken before the move, since the unique_ptr is empty afterwards. The
        // registrar owns the plug-in, so echo is valid only as long as the embedding keeps it.
        echo = plugin.get();
        registrar->addPlugin(std::move(plugin));
    }
    engine_qt::Embedding embedding;
    EchoPlugin* echo = nullptr;
};

TEST_F(ChannelTest, CallFromAnotherThreadIsHandledAndAnsweredOnTheUiThread)
{
    std::optional<Reply> reply;
    EncodableMap args;
    // 2^40 doesn't fit in 32 bits, so an integer narrowed on the way would make the comparison
    // fail.
    args[EncodableValue("n")] = EncodableValue(int64_t(1) << 40);
    std::thread caller([&] {
        // The channel is a local of the calling thread and is gone before the event loop runs, so
        // the pending call can't depend on the object that started it.
        engine::MethodChannel channel(embedding.messenger(), "test/echo");
        channel.invokeMethod("echo", EncodableValue(args), capture(reply));
    });
    // Joining first means that the event loop starts only after the call has been posted. Handler
    // and reply then both run inside waitFor, and reply is not touched by two threads at once.
    caller.join();
    ASSERT_TRUE(waitFor(reply));
    EXPECT_EQ(reply->kind, Reply::Success);
    EXPECT_EQ(reply->value, EncodableValue(args));
    EXPECT_EQ(reply->thread, QCoreApplication::instance()->thread());
    EXPECT_EQ(echo->handlerThread, QCoreApplication::instance()->thread());
}

// The handler starts on the UI thread, but its answer is given on a worker. The callback must
// still run on the UI thread, where callers may touch their own state without locks.
TEST_F(ChannelTest, ResultCompletedOnAWorkerArrivesOnTheUiThread)
{
    std::optional<Reply> reply;
    engine::MethodChannel channel(embedding.messenger(), "test/echo");
    channel.invokeMethod("slow", {}, capture(reply));
    ASSERT_TRUE(waitFor(reply));
    EXPECT_EQ(reply->kind, Reply::Success);
    EXPECT_EQ(reply->value, EncodableValue("done on worker"));
    EXPECT_EQ(reply->thread, QCoreApplication::instance()->thread());
}

TEST_F(ChannelTest, ErrorsNotImplementedAndMissingHandlers)
{
    engine::MethodChannel channel(embedding.messenger(), "test/echo");
    // Each way a call can end without success. A result destroyed without an answer and a channel
    // nobody listens on both count as "not implemented", so a caller is never left waiting for
    // these.
    struct Case {
        const char* channel;
        const char* method;
        Reply::Kind kind;
        const char* code;
    } cases[] = {
        {"test/echo", "fail", Reply::Error, "BAD_ARGS"},
        {"test/echo", "unknown", Reply::NotImplemented, ""},
        {"test/echo", "drop", Reply::NotImplemented, ""},
        {"test/nobody", "anything", Reply::NotImplemented, ""},
    };
    for (const auto& c : cases) {
        // A fresh reply for each case, so that an answer from the previous one can't satisfy the
        // wait.
        std::optional<Reply> reply;
        engine::MethodChannel ch(embedding.messenger(), c.channel);
        ch.invokeMethod(c.method, {}, capture(reply));
        ASSERT_TRUE(waitFor(reply)) << c.method;
        EXPECT_EQ(reply->kind, c.kind) << c.method;
        // The code is a std::string, so this compares the text and not the pointers. It stays
        // empty unless the reply is an error.
        EXPECT_EQ(reply->code, c.code) << c.method;
        if (c.kind == Reply::Error) {
            EXPECT_EQ(reply->message, "that will not do");
            EXPECT_EQ(reply->value, EncodableValue(int32_t(42)));
        }
    }
}

// Eight threads send 50 calls each, and every call carries the number of its own slot. Thread 3's
// call 7 sends 3 × 50 + 7 = 157 and must find 157 in replies[157]; an answer handed to the wrong
// caller would show as a different number.
TEST_F(ChannelTest, ManyConcurrentCallersEachGetTheirOwnAnswer)
{
    constexpr int kThreads = 8, kCalls = 50;
    // Sized up front, because each capture keeps a reference to its slot and growing the vector
    // would move the slots.
    std::vector<std::optional<Reply>> replies(kThreads * kCalls);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            engine::MethodChannel channel(embedding.messenger(), "test/echo");
            for (int i = 0; i < kCalls; ++i)
                channel.invokeMethod("echo", EncodableValue(int32_t(t * kCalls + i)),
                                     capture(replies[size_t(t * kCalls + i)]));
        });
    // The event loop isn't running yet, so all 400 calls are waiting by the time the first reply
    // is collected.
    for (auto& th : threads)
        th.join();
    for (size_t i = 0; i < replies.size(); ++i) {
        ASSERT_TRUE(waitFor(replies[i])) << i;
        EXPECT_EQ(replies[i]->value, EncodableValue(int32_t(i)));
    }
}

// Checks ownership through the embedding: names are listed in the order they were registered, and
// shutdown destroys the plug-ins in reverse, so that a later one can still rely on those before
// it.
TEST(Embedding, RegistrarsKeepOrderAndPluginsDieAtShutdownNewestFirst)
{
    // Declared before the embedding, so it is still there for any plug-in that dies with it.
    std::vector<std::string> destroyed;
    struct Tracked : engine::Plugin {
        Tracked(std::vector<std::string>* log, std::string name) : log(log), name(std::move(name)) {}
        // The log entry is written on destruction, so its order is the order in which the plug-ins
        // died.
        ~Tracked() override { log->push_back(name); }
        std::vector<std::string>* log;
        std::string name;
    };
    engine_qt::Embedding embedding;
    for (const char* name : {"A", "B", "C"})
        embedding.pluginRegistry()->registrarForPlugin(name)->addPlugin(std::make_unique<Tracked>(&destroyed, name));
    // Asking again for a known name gives the same registrar and keeps the order.
    EXPECT_EQ(embedding.pluginRegistry()->registrarForPlugin("A"),
              embedding.pluginRegistry()->registrarForPlugin("A"));
    // A appears once, although it was asked for three times.
    EXPECT_EQ(embedding.registeredPluginNames(), (std::vector<std::string>{"A", "B", "C"}));
    embedding.shutdown();
    EXPECT_EQ(destroyed, (std::vector<std::string>{"C", "B", "A"}));
    embedding.shutdown(); // twice is harmless
    // Each plug-in was destroyed exactly once; a second shutdown adds nothing to the log.
    EXPECT_EQ(destroyed.size(), 3u);
}

TEST(Embedding, AResultCompletedAfterTheEmbeddingIsGoneIsDropped)
{
    // Both the held result and the reply live outside the inner block, so they outlast the
    // embedding. The late answer then has a valid place to be written to, and an empty reply
    // really means it was dropped.
    std::shared_ptr<engine::MethodResult> held;
    std::optional<Reply> reply;
    {
        engine_qt::Embedding embedding;
        engine::MethodChannel native(embedding.pluginRegistry()->registrarForPlugin("Late")->messenger(),
                                     "test/late");
        native.setMethodCallHandler([&](const engine::MethodCall&, std::unique_ptr<engine::MethodResult> r) {
            held = std::move(r); // a worker would keep it and answer later
        });
        // The caller uses the app's end of the messenger and the handler sits on the plug-in's
        // end, so the call crosses from one to the other.
        engine::MethodChannel caller(embedding.messenger(), "test/late");
        caller.invokeMethod("work", {}, capture(reply));
        QElapsedTimer t;
        t.start();
        QTimer wake; // the loop below sleeps until an event or this tick
        wake.start(10);
        // The same loop as in waitFor, but it watches for the handler to have stored the result,
        // as no reply is expected here.
        while (!held && t.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        // Without a held result the rest of the test would prove nothing, and the worker would
        // dereference null.
        ASSERT_TRUE(held);
    }
    // The worker finishes after shut-down, from its own thread.
    std::thread([&] { held->success(EncodableValue("late")); }).join();
    // Destroying the result counts as an answer when none was given. Here one was, and neither may
    // reach the embedding that has gone.
    held.reset();
    // Runs whatever the late answer might have queued, so that the check below isn't just too
    // early.
    QCoreApplication::processEvents();
    EXPECT_FALSE(reply.has_value());
}

TEST(Embedding, TaskRunnerRunsPostedTasksInOrderOnTheUiThread)
{
    engine_qt::Embedding embedding;
    std::vector<int> order;
    // Written on the worker and read here after the join.
    std::atomic<bool> offThread{false};
    std::thread worker([&] {
        offThread = !embedding.taskRunner()->runsTasksOnCurrentThread();
        // One thread posts all five tasks, so their order is well defined. Each copies i, as the
        // loop variable has moved on by the time the task runs.
        for (int i = 0; i < 5; ++i)
            embedding.taskRunner()->postTask([&order, i] { order.push_back(i); });
    });
    // No task has run yet, since this thread was blocked in the join. The vector is only touched
    // by tasks on this thread, so it needs no lock.
    worker.join();
    EXPECT_TRUE(offThread);
    EXPECT_TRUE(embedding.taskRunner()->runsTasksOnCurrentThread());
    QElapsedTimer t;
    t.start();
    // Polls without sleeping, so no wake-up timer is needed; the 2 s limit ends the test if a task
    // is lost.
    while (order.size() < 5 && t.elapsed() < 2000)
        QCoreApplication::processEvents();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    // After shutdown, posted tasks are dropped instead of running on a dead embedding.
    embedding.shutdown();
    // The task would set this through a reference, so false after the event loop has run means
    // that it was dropped.
    bool ran = false;
    embedding.taskRunner()->postTask([&] { ran = true; });
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

} // namespace

TEST(Embedding, EachEndOfTheMessengerReachesTheOther)
{
    engine_qt::Embedding embedding;
    // The messenger has two ends: the registrar hands out the plug-in's end and the embedding the
    // app's. A call made on one end goes to the handler set on the other, so both sides can use
    // the same channel name.
    engine::BinaryMessenger* pluginEnd = embedding.pluginRegistry()->registrarForPlugin("Ends")->messenger();
    engine::MethodChannel nativeSide(pluginEnd, "test/ends");
    engine::MethodChannel appSide(embedding.messenger(), "test/ends");
    // One log for both handlers, to show who was called and in which order.
    std::vector<std::string> seen;
    nativeSide.setMethodCallHandler([&](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> r) {
        seen.push_back("native:" + call.methodName());
        r->success(EncodableValue("from native"));
    });
    appSide.setMethodCallHandler([&](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> r) {
        seen.push_back("app:" + call.methodName());
        r->success(EncodableValue("from app"));
    });

    std::optional<Reply> toNative, toApp;
    // "ping" must land in the plug-in's handler and "hotkey" in the app's. Both are posted before
    // the event loop runs, and the log later shows them handled in that order.
    appSide.invokeMethod("ping", {}, capture(toNative));
    nativeSide.invokeMethod("hotkey", EncodableValue(EncodableMap{{EncodableValue("action"), EncodableValue("start_stop")}}),
                            capture(toApp));
    ASSERT_TRUE(waitFor(toNative));
    ASSERT_TRUE(waitFor(toApp));
    EXPECT_EQ(toNative->value, EncodableValue("from native"));
    EXPECT_EQ(toApp->value, EncodableValue("from app"));
    EXPECT_EQ(seen, (std::vector<std::string>{"native:ping", "app:hotkey"}));

    // Without an app-end handler a native call finds nobody, even though the channel has
    // a handler on its own end.
    appSide.setMethodCallHandler(nullptr);
    // Separate from toApp, which already holds an answer and would end the wait at once.
    std::optional<Reply> unanswered;
    nativeSide.invokeMethod("hotkey", {}, capture(unanswered));
    ASSERT_TRUE(waitFor(unanswered));
    EXPECT_EQ(unanswered->kind, Reply::NotImplemented);
    // Still two entries: the native side's own handler was not called in place of the missing one.
    EXPECT_EQ(seen.size(), 2u);
}
