// Built with ThreadSanitizer: the encode pipeline and the graphics prefetcher with fake
// encoders and sources.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "core/encode/encode_pipeline.h"
#include "core/encode/gfx_prefetcher.h"

using tarnwick::EncodePipeline;
using tarnwick::GfxPrefetcher;

namespace {

// Records what it encodes; frames can be held at a gate; one index can fail.
class FakeEncoder : public tarnwick::IFrameEncoder {
public:
    // Runs on the pipeline's worker. The index goes into entered before the gate and into encoded
    // after it, so a test can tell a frame that was taken from one that was finished. A frame
    // equal to failAt still waits at the gate and then leaves no trace in encoded.
    bool encodeFrame(const uint8_t* rgba, int32_t index) override {
        std::unique_lock<std::mutex> lock(m);
        entered.push_back(index);
        cv.notify_all();
        // The wait gives up m while the gate is shut, so waitEntered() and setOpen() can get in
        // from the test thread.
        cv.wait(lock, [this] { return open; });
        if (index == failAt)
            return false;
        encoded.push_back(index);
        firstBytes.push_back(rgba[0]);
        return true;
    }
    // Returns once n frames have reached the encoder, even with the gate shut. The n-th frame has
    // then left the queue, which lets tests count the free places exactly.
    void waitEntered(size_t n) {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return entered.size() >= n; });
    }
    void setOpen(bool o) {
        std::lock_guard<std::mutex> lock(m);
        open = o;
        cv.notify_all();
    }
    // Copies under the lock, so it may be called while the worker is still adding frames.
    std::vector<int32_t> encodedCopy() {
        std::lock_guard<std::mutex> lock(m);
        return encoded;
    }

    // Guards open and the three vectors. failAt is set before the pipeline starts and stays
    // unchanged during the run.
    std::mutex m;
    std::condition_variable cv;
    bool open = true;
    int32_t failAt = -1;
    std::vector<int32_t> entered;
    std::vector<int32_t> encoded;
    std::vector<uint8_t> firstBytes;
};

constexpr int32_t kFrameSize = 64;

// Tests pass data() of this temporary to submit(), and it dies at the end of that statement, so
// submit() has to copy the bytes before it returns.
std::vector<uint8_t> picture(int32_t index) {
    return std::vector<uint8_t>(kFrameSize, static_cast<uint8_t>(index));
}

} // namespace

TEST(EncodePipeline, StartRulesAndMinimumDepth) {
    FakeEncoder enc;
    EncodePipeline p;
    EXPECT_FALSE(p.start(nullptr, kFrameSize, 4));
    EXPECT_FALSE(p.start(&enc, 0, 4));
    EXPECT_FALSE(p.submit(picture(0).data(), 0)); // not running
    ASSERT_TRUE(p.start(&enc, kFrameSize, 1));
    // A requested depth of 1 is raised to the minimum of 2.
    EXPECT_EQ(p.depth(), 2);
    EXPECT_TRUE(p.drain());
}

TEST(EncodePipeline, FullQueueBlocksSubmitUntilWorkerTakesAnEntry) {
    FakeEncoder enc;
    enc.setOpen(false);
    EncodePipeline p;
    ASSERT_TRUE(p.start(&enc, kFrameSize, 4));
    ASSERT_TRUE(p.submit(picture(0).data(), 0));
    // Without this wait frame 0 might still occupy a place. Once it is in the encoder, frames 1 to
    // 4 fill the depth of 4 exactly and frame 5 has to block.
    enc.waitEntered(1); // worker holds frame 0 inside the encoder
    for (int i = 1; i <= 4; ++i)
        ASSERT_TRUE(p.submit(picture(i).data(), i));

    std::atomic<bool> returned{false};
    std::atomic<bool> result{false};
    std::thread blocked([&] {
        result = p.submit(picture(5).data(), 5);
        returned = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(returned.load()) << "a submit into a full queue must wait";
    enc.setOpen(true);
    blocked.join();
    EXPECT_TRUE(result.load());
    EXPECT_TRUE(p.drain());
    EXPECT_EQ(enc.encodedCopy(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
}

TEST(EncodePipeline, DrainEncodesEverythingInOrderWithRecycledBuffers) {
    FakeEncoder enc;
    EncodePipeline p;
    ASSERT_TRUE(p.start(&enc, kFrameSize, 4));
    // Fifty pictures through a queue of four force buffers to be reused, so a buffer overwritten
    // too early would show up as a wrong first byte.
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(p.submit(picture(i).data(), i));
    EXPECT_TRUE(p.drain());
    // Read without the lock, which relies on drain() leaving no worker behind that still encodes.
    ASSERT_EQ(enc.encoded.size(), 50u);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(enc.encoded[i], i);
        EXPECT_EQ(enc.firstBytes[i], static_cast<uint8_t>(i)); // each copy kept its bytes
    }
    EXPECT_FALSE(p.submit(picture(0).data(), 50)); // drained pipelines take nothing more
}

TEST(EncodePipeline, AbortDropsQueuedPictures) {
    FakeEncoder enc;
    enc.setOpen(false);
    EncodePipeline p;
    ASSERT_TRUE(p.start(&enc, kFrameSize, 4));
    ASSERT_TRUE(p.submit(picture(0).data(), 0));
    enc.waitEntered(1);
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(p.submit(picture(i).data(), i));
    // abort() gets its own thread because it may wait for the encode held at the gate, and this
    // thread is the one that opens it. The pause lets the abort take hold first; otherwise the
    // worker could go on to frame 1.
    std::thread aborter([&] { p.abort(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    enc.setOpen(true); // the current encode completes, then the worker stops
    aborter.join();
    EXPECT_EQ(enc.encodedCopy(), (std::vector<int32_t>{0}));
    EXPECT_FALSE(p.isRunning());
}

TEST(EncodePipeline, EncodeFailureStopsTheRunAndReleasesBlockedSubmit) {
    FakeEncoder enc;
    enc.failAt = 0;
    enc.setOpen(false);
    EncodePipeline p;
    ASSERT_TRUE(p.start(&enc, kFrameSize, 2));
    ASSERT_TRUE(p.submit(picture(0).data(), 0));
    enc.waitEntered(1);
    ASSERT_TRUE(p.submit(picture(1).data(), 1));
    ASSERT_TRUE(p.submit(picture(2).data(), 2));
    std::atomic<bool> result{true};
    // Frames 1 and 2 fill the depth of 2, so frame 3 either blocks until the failure releases it
    // or arrives after the failure. Both must give false, and result starts as true so that the
    // false has to come from submit().
    std::thread blocked([&] { result = p.submit(picture(3).data(), 3); });
    enc.setOpen(true);
    blocked.join();
    EXPECT_FALSE(result.load());
    EXPECT_TRUE(p.hasError());
    EXPECT_FALSE(p.submit(picture(4).data(), 4));
    EXPECT_FALSE(p.drain());
    EXPECT_TRUE(enc.encodedCopy().empty()); // nothing after the failure was encoded
}

namespace {

// Pictures of kFrameSize bytes filled with their index; one index can be missing.
class FakeSource : public tarnwick::IFrameSource {
public:
    explicit FakeSource(int32_t count) : count(count) {}
    // Fills the picture with index + 1, so picture 0 differs from zeroed memory and picture 5
    // reads as 6. The same buffer serves the next call, so a returned pointer holds its picture
    // only until then. Calls that return null are counted too.
    const uint8_t* getFrame(int32_t index) override {
        ++calls;
        if (index == missing || index >= count)
            return nullptr;
        buffer.assign(kFrameSize, static_cast<uint8_t>(index + 1));
        return buffer.data();
    }
    int32_t count;
    int32_t missing = -1;
    std::atomic<int> calls{0};
    std::vector<uint8_t> buffer;
};

} // namespace

TEST(GfxPrefetcher, GetSkipsOlderPicturesAndRepeatsCurrent) {
    FakeSource src(10);
    GfxPrefetcher g;
    EXPECT_FALSE(g.start(nullptr, 10, kFrameSize, 4));
    EXPECT_FALSE(g.start(&src, 0, kFrameSize, 4));
    EXPECT_FALSE(g.start(&src, 10, 0, 4));
    ASSERT_TRUE(g.start(&src, 10, kFrameSize, 1));
    EXPECT_EQ(g.capacity(), 2);

    const uint8_t* p5 = g.get(5); // discards 0..4
    ASSERT_NE(p5, nullptr);
    EXPECT_EQ(p5[0], 6);
    const uint8_t* again = g.get(5);
    // Asking for the current index again must give the same pointer, not move on to picture 6.
    EXPECT_EQ(again, p5);
    EXPECT_EQ(again[kFrameSize - 1], 6);
    EXPECT_EQ(g.get(6)[0], 7);
    EXPECT_EQ(g.get(42), nullptr); // outside the clip
    g.stop();
    EXPECT_EQ(g.get(7), nullptr);
}

TEST(GfxPrefetcher, WrapsAroundAndMissingPictureGivesNull) {
    FakeSource src(3);
    src.missing = 1;
    GfxPrefetcher g;
    ASSERT_TRUE(g.start(&src, 3, kFrameSize, 4));
    // Going from 2 back to 0 makes the source start over in each round. The null for picture 1
    // must neither end the run nor shift the pictures after it.
    for (int round = 0; round < 20; ++round) {
        const uint8_t* p0 = g.get(0);
        ASSERT_NE(p0, nullptr);
        EXPECT_EQ(p0[0], 1);
        EXPECT_EQ(g.get(1), nullptr);
        const uint8_t* p2 = g.get(2);
        ASSERT_NE(p2, nullptr);
        EXPECT_EQ(p2[0], 3);
    }
}

TEST(GfxPrefetcher, StopWhileWorkerWaitsOnFullQueue) {
    FakeSource src(100);
    {
        // The inner scope destroys the prefetcher while src is still alive, since its worker reads
        // from src until it has stopped.
        GfxPrefetcher g;
        ASSERT_TRUE(g.start(&src, 100, kFrameSize, 4));
        // Nothing calls get(), so the fifth picture is one more than the capacity of four: the
        // worker is by then waiting for room or about to.
        while (src.calls.load() < 5)
            std::this_thread::yield();
        // the destructor stops a worker blocked on the full queue
    }
    SUCCEED();
}
