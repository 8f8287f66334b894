#include "clip_maker.h"

#include "core/video/studio_prefetch_dec_wrapper.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

using tarnwick::StudioPrefetchDecWrapper;

namespace {

class PrefetchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 25 pictures a second for 1 s: pictures at 0, 40 000, ... 960 000 microseconds.
        ASSERT_TRUE(cliptest::testPattern(dir / "a.mp4", "25", 1.0));
        ASSERT_TRUE(wrapper.open((dir / "a.mp4").string()));
    }

    bool next()
    {
        return wrapper.decodeFrameYuv(&y, &u, &v, &ys, &uvs, &nv12);
    }

    testsupport::TempDir dir;
    StudioPrefetchDecWrapper wrapper;
    const uint8_t *y = nullptr, *u = nullptr, *v = nullptr;
    int32_t ys = 0, uvs = 0;
    bool nv12 = false;
};

} // namespace

TEST_F(PrefetchTest, DeliversEveryPictureThenTheEndOnceAndNeverWaits)
{
    EXPECT_FALSE(wrapper.prefetching()) << "open does not start the worker";
    EXPECT_EQ(wrapper.width(), 64);
    EXPECT_EQ(wrapper.height(), 48);
    std::vector<int64_t> pts;
    while (next()) {
        ASSERT_NE(y, nullptr);
        ASSERT_NE(u, nullptr);
        pts.push_back(wrapper.lastFramePts());
    }
    ASSERT_EQ(pts.size(), 25u);
    EXPECT_EQ(pts.front(), 0);
    EXPECT_EQ(pts.back(), 960000);
    EXPECT_TRUE(wrapper.prefetching());
    // After the end marker: false at once, as often as asked.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(next());

    // A seek resumes.
    ASSERT_TRUE(wrapper.seek(0.0));
    ASSERT_TRUE(next());
    EXPECT_EQ(wrapper.lastFramePts(), 0);
}

TEST_F(PrefetchTest, SeekWhilePrefetchingDropsStalePictures)
{
    ASSERT_TRUE(next());
    ASSERT_TRUE(next());
    ASSERT_TRUE(wrapper.seek(0.6));
    EXPECT_EQ(wrapper.lastFramePts(), -1);
    ASSERT_TRUE(next());
    EXPECT_EQ(wrapper.lastFramePts(), 600000);
    ASSERT_TRUE(next());
    EXPECT_EQ(wrapper.lastFramePts(), 640000);

    // Seeks in quick succession: only the last one counts.
    ASSERT_TRUE(wrapper.seek(0.2));
    ASSERT_TRUE(wrapper.seek(0.8));
    ASSERT_TRUE(next());
    EXPECT_EQ(wrapper.lastFramePts(), 800000);

    // A seek after the end marker was handed out.
    while (next()) {
    }
    ASSERT_TRUE(wrapper.seek(0.4));
    ASSERT_TRUE(next());
    EXPECT_EQ(wrapper.lastFramePts(), 400000);
}

TEST_F(PrefetchTest, RgbaStopsTheWorkerAndContinuesFromItsPosition)
{
    ASSERT_TRUE(next());
    ASSERT_TRUE(next());
    const int64_t delivered = wrapper.lastFramePts();
    std::vector<uint8_t> rgba(64 * 48 * 4);
    ASSERT_TRUE(wrapper.decodeFrameRgba(rgba.data()));
    EXPECT_FALSE(wrapper.prefetching());
    EXPECT_GT(wrapper.lastFramePts(), delivered) << "queued pictures are skipped, none is repeated";

    // The next YUV call restarts the worker from the decoder's position.
    const int64_t rgbaPts = wrapper.lastFramePts();
    ASSERT_TRUE(next());
    EXPECT_EQ(wrapper.lastFramePts(), rgbaPts + 40000);

    wrapper.close();
    EXPECT_FALSE(wrapper.isOpen());
    EXPECT_FALSE(next());
}

// The worker decodes six pictures ahead and waits there; an RGBA call then goes on after
// exactly those six.
TEST_F(PrefetchTest, TheWorkerQueuesSixPicturesAhead)
{
    ASSERT_TRUE(next());
    ASSERT_TRUE(next());
    const int64_t delivered = wrapper.lastFramePts();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (wrapper.queuedPictures() < 6 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(wrapper.queuedPictures(), 6);
    std::vector<uint8_t> rgba(64 * 48 * 4);
    ASSERT_TRUE(wrapper.decodeFrameRgba(rgba.data()));
    EXPECT_EQ(wrapper.lastFramePts(), delivered + 7 * 40000) << "six queued, none beyond";
}

TEST_F(PrefetchTest, SeekBeforeTheFirstPictureIsSynchronous)
{
    ASSERT_TRUE(wrapper.seek(0.48));
    EXPECT_FALSE(wrapper.prefetching());
    ASSERT_TRUE(next());
    EXPECT_EQ(wrapper.lastFramePts(), 480000);
}

TEST_F(PrefetchTest, CloseWhileTheWorkerWaitsOnAFullQueue)
{
    ASSERT_TRUE(next()); // the worker fills its queue and waits for space
    wrapper.close();
    EXPECT_FALSE(wrapper.prefetching());
    ASSERT_TRUE(wrapper.open((dir / "a.mp4").string()));
    ASSERT_TRUE(next());
    EXPECT_EQ(wrapper.lastFramePts(), 0);
}
