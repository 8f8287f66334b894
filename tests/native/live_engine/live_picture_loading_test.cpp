// Picture files of the live engine: the loader with its cache and FFmpeg route, and the
// frame overlay that becomes a clip when its file is no picture. Fixtures are made here.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <ctime>
#include <thread>

#include "../core_video/clip_maker.h"
#include "live/engine/live_engine_win.h"
#include "live/engine/picture_cache.h"
#include "live/engine/picture_loader.h"
#include "live_fakes.h"

using namespace tarnwicklive;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Gives each test its own directory, named after the process id and the test so that parallel runs
// do not share files, and an empty picture cache. The cache is one instance for the whole process,
// so entries would otherwise carry over between tests.
class LivePictureFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("live_pictures_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        PictureCache::instance().clear();
    }
    void TearDown() override { fs::remove_all(dir); }

    // Has ffmpeg write one red frame and returns its path. The codec arguments go between the
    // input and the output path, because ffmpeg applies options to the file named after them. A
    // failed run is reported but does not stop the test.
    std::string picture(const std::string& name, const std::string& size = "64x36",
                        std::vector<std::string> codec = {})
    {
        const std::string path = (dir / name).string();
        std::vector<std::string> args = {"-f", "lavfi", "-i", "color=c=red:s=" + size, "-frames:v", "1"};
        args.insert(args.end(), codec.begin(), codec.end());
        args.push_back(path);
        EXPECT_TRUE(cliptest::ffmpeg(args)) << name;
        return path;
    }
    void writeText(const std::string& path, const std::string& text)
    {
        std::ofstream(path, std::ios::binary) << text;
    }
    // Sets the access and modification times to now plus the given seconds. A file rewritten
    // within the clock's resolution could keep its old time; a time in the future is sure to
    // differ.
    static void touchLater(const std::string& path, int seconds)
    {
        struct timespec times[2];
        times[0].tv_sec = times[1].tv_sec = std::time(nullptr) + seconds;
        times[0].tv_nsec = times[1].tv_nsec = 0;
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    }

    fs::path dir;
};

TEST_F(LivePictureFiles, OneFileDecodesOnceUntilItChanges)
{
    const std::string path = picture("shared.png");
    std::vector<uint8_t> px;
    int32_t w = 0, h = 0;
    // The decode counter runs on through the whole process, so only differences from this starting
    // value mean anything.
    const int64_t before = pictureDecodeCount();
    ASSERT_TRUE(loadPictureRgba(path, px, w, h));
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 36);
    // Four bytes a pixel without row padding: 64 × 36 × 4 = 9216.
    EXPECT_EQ(px.size(), size_t(64 * 36 * 4));
    EXPECT_NEAR(px[0], 255, 3);
    std::vector<uint8_t> second;
    ASSERT_TRUE(loadPictureRgba(path, second, w, h)) << "the second window";
    EXPECT_EQ(second, px);
    EXPECT_EQ(pictureDecodeCount() - before, 1);
    touchLater(path, 5);
    ASSERT_TRUE(loadPictureRgba(path, second, w, h));
    EXPECT_EQ(pictureDecodeCount() - before, 2) << "a new file time decodes again";
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir))
        ++files;
    EXPECT_EQ(files, 1u) << "nothing is written beside the picture";
}

TEST_F(LivePictureFiles, AFailedFileIsNotOpenedAgainUntilItChanges)
{
    const std::string path = (dir / "broken.png").string();
    writeText(path, "not a picture at all");
    std::vector<uint8_t> px;
    int32_t w = 0, h = 0;
    const int64_t before = pictureDecodeCount();
    EXPECT_FALSE(loadPictureRgba(path, px, w, h));
    EXPECT_FALSE(loadPictureRgba(path, px, w, h));
    // The second call fails from the remembered result, so two calls count as one decode.
    EXPECT_EQ(pictureDecodeCount() - before, 1);
    // The same path now holds a real picture with a new time, which must lift the remembered
    // failure and bring the count to 2.
    fs::copy_file(picture("good.png"), path, fs::copy_options::overwrite_existing);
    touchLater(path, 7);
    EXPECT_TRUE(loadPictureRgba(path, px, w, h));
    EXPECT_EQ(pictureDecodeCount() - before, 2);
    EXPECT_FALSE(loadPictureRgba("", px, w, h));
    EXPECT_FALSE(loadPictureRgba((dir / "missing.png").string(), px, w, h));
}

TEST_F(LivePictureFiles, FfmpegFormatsAPercentNameAndWebp)
{
    std::vector<uint8_t> px;
    int32_t w = 0, h = 0;
    // stb reads neither: both go through FFmpeg.
    const std::string tif = picture("pic%d.tif", "40x20", {"-update", "1"});
    // Without "-update 1" ffmpeg would take %d as a frame number pattern. This makes sure the file
    // really has the literal name before the loader is tried on it.
    ASSERT_TRUE(fs::exists(tif));
    ASSERT_TRUE(loadPictureRgba(tif, px, w, h)) << "a name holding %d is one file";
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 20);
    EXPECT_NEAR(px[0], 255, 3);
    const std::string webp = picture("still.webp", "48x32", {"-c:v", "libwebp", "-lossless", "1"});
    ASSERT_TRUE(loadPictureRgba(webp, px, w, h));
    EXPECT_EQ(w, 48);
    EXPECT_EQ(h, 32);
    EXPECT_NEAR(px[0], 255, 3);
    EXPECT_NEAR(px[1], 0, 3);
}

TEST_F(LivePictureFiles, APlaylistIsRefusedWithoutReadingWhatItNames)
{
    // The segment is a perfectly good picture: reading it would give pixels.
    picture("segment.png");
    const std::string playlist = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nsegment.png\n#EXT-X-ENDLIST\n";
    std::vector<uint8_t> px;
    int32_t w = 0, h = 0;
    // The same playlist text under a picture name, a neutral one and its own extension: the
    // refusal has to come from the content, as the name alone would not give it away.
    for (const char* name : {"list.jpg", "list.dat", "list.m3u8"}) {
        const std::string path = (dir / name).string();
        writeText(path, playlist);
        EXPECT_FALSE(loadPictureRgba(path, px, w, h)) << name;
    }
}

TEST_F(LivePictureFiles, AHugeClaimedSizeFailsBeforeDecoding)
{
    // PNG signature and a header claiming 20000 × 20000 RGBA; no picture data follows.
    const uint8_t header[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                              0, 0, 0x4E, 0x20, 0, 0, 0x4E, 0x20, 8, 6, 0, 0, 0, 0x00, 0x00, 0x00, 0x00};
    const std::string path = (dir / "huge.png").string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(header), sizeof header);
    std::vector<uint8_t> px;
    int32_t w = 0, h = 0;
    EXPECT_FALSE(loadPictureRgba(path, px, w, h));
    // At four bytes a pixel the claimed size needs 20000 × 20000 × 4 = 1,600,000,000 bytes, so the
    // loader has to refuse on the header alone and leave the output empty.
    EXPECT_TRUE(px.empty());
}

TEST(LivePictureCache, LeastRecentlyUsedGoFirstAndOversizedPicturesAreNotKept)
{
    PictureCache& cache = PictureCache::instance();
    cache.clear();
    // 40 MiB each: four entries make 160 MiB and still fit, while a fifth would make 200 MiB and
    // pushes one out. They are stored as 1 × 1 pictures, so the budget has to count the bytes of
    // the buffer, not width times height.
    const std::vector<uint8_t> forty(size_t(40) << 20, 1);
    for (int i = 0; i < 4; ++i)
        cache.store("/p" + std::to_string(i), 1, 1, &forty, 1, 1);
    std::vector<uint8_t> out;
    int32_t w = 0, h = 0;
    // lookup() returns 1 for a stored picture, 0 for an unknown one and -1 for a remembered
    // failure. A hit also renews the entry's age, which is what saves /p0 from the next store.
    EXPECT_EQ(cache.lookup("/p0", 1, 1, out, w, h), 1); // /p1 is now the oldest
    cache.store("/p4", 1, 1, &forty, 1, 1);
    EXPECT_EQ(cache.lookup("/p1", 1, 1, out, w, h), 0);
    EXPECT_EQ(cache.lookup("/p0", 1, 1, out, w, h), 1);
    EXPECT_LE(cache.totalBytes(), PictureCache::kMaxTotalBytes);
    // One RGBA pixel over the limit for a single picture.
    const std::vector<uint8_t> tooBig(PictureCache::kMaxPictureBytes + 4, 1);
    cache.store("/big", 1, 1, &tooBig, 1, 1);
    EXPECT_EQ(cache.lookup("/big", 1, 1, out, w, h), 0);
    // Null pixels record a failure. The two numbers belong to the key, so asking with 4 instead of
    // 3 finds nothing.
    cache.store("/failed", 3, 9, nullptr, 0, 0);
    EXPECT_EQ(cache.lookup("/failed", 3, 9, out, w, h), -1);
    EXPECT_EQ(cache.lookup("/failed", 4, 9, out, w, h), 0) << "a changed file forgets the failure";
    // The cache outlives the test and would go on holding these large buffers.
    cache.clear();
}

// Checks the condition up to 500 times with 10 ms between, so it gives up after about 5 s plus the
// time the checks take. The condition runs on the calling thread and has to do its own locking or
// posting for state that other threads change.
bool waitUntil(const std::function<bool()>& condition)
{
    for (int i = 0; i < 500; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

TEST_F(LivePictureFiles, AClipAsFrameLoopsOnDesk1000AndTheEmptyPathRemovesTheFrame)
{
    const std::string clip = (dir / "frame.mp4").string();
    ASSERT_TRUE(cliptest::testPattern(clip, "10", 0.5));
    const std::string still = picture("frame.png", "320x180");
    auto factory = std::make_shared<livetest::FakeSourceFactory>();
    LiveEngineWin engine;
    engine.setSourceFactory(factory);
    LivePreviewConfig canvas;
    canvas.width = 320;
    canvas.height = 180;
    ASSERT_TRUE(engine.StartPreview(canvas)) << engine.previewError();

    engine.SetFrame(clip, LiveChromaKey{});
    // The clip source is made some time after SetFrame() returns, so its arrival is polled under
    // the factory's mutex.
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard lock(factory->mutex);
        return !factory->clips.empty();
    }));
    EXPECT_TRUE(waitUntil([&] {
        for (const auto& line : factory->deskLog())
            if (line == "attach -1000 frame:" + clip + " stream=0 monitor=0")
                return true;
        return false;
    }));
    EXPECT_EQ(factory->clips.front()->opens.load(), 1);

    engine.SetFrame(still, LiveChromaKey{});
    bool pictureFrame = false;
    EXPECT_TRUE(waitUntil([&] {
        std::promise<bool> answer;
        auto f = answer.get_future();
        // The frame state is read in a task on the render thread, and the promise carries the
        // answer back, so the test does not read these members while that thread changes them.
        engine.PostToRenderThread([&] { answer.set_value(engine.frameTexture != 0 && engine.frameReady()); });
        pictureFrame = f.wait_for(5s) == std::future_status::ready && f.get();
        return pictureFrame;
    }));

    engine.SetFrame("", LiveChromaKey{});
    bool removed = false;
    EXPECT_TRUE(waitUntil([&] {
        std::promise<bool> answer;
        auto f = answer.get_future();
        engine.PostToRenderThread([&] {
            // With no frame set, frameReady() is true as well, so the missing texture and the
            // missing clip are what tell this state from a loaded picture.
            answer.set_value(engine.frameTexture == 0 && engine.frameReady() && !engine.frameClip());
        });
        removed = f.wait_for(5s) == std::future_status::ready && f.get();
        return removed;
    }));
    engine.StopLive();
    int detaches = 0;
    // Each comparison adds 1 or 0. At least one detach is required, and further ones are accepted.
    for (const auto& line : factory->deskLog())
        detaches += line == "detach -1000";
    EXPECT_GE(detaches, 1);
}

TEST_F(LivePictureFiles, AFailedAdvertisementPictureIsNotRetriedWhileItsItemStays)
{
    const std::string bad = (dir / "ad.png").string();
    writeText(bad, "garbage");
    const std::string good = picture("ad2.png", "192x10");
    LiveEngineWin engine;
    LivePreviewConfig canvas;
    canvas.width = 320;
    canvas.height = 180;
    ASSERT_TRUE(engine.StartPreview(canvas)) << engine.previewError();
    // Replaces the whole advertisement list on the render thread and waits until that is done. The
    // wait is also what keeps paths and done alive while the posted task uses them by reference.
    auto setItems = [&](std::vector<std::string> paths) {
        std::promise<void> done;
        auto f = done.get_future();
        engine.PostToRenderThread([&] {
            engine.adSettings = {};
            engine.adSettings.bandH = 50;
            for (const auto& p : paths) {
                LiveAdItem item;
                item.path = p;
                engine.adSettings.items.push_back(item);
            }
            done.set_value();
        });
        f.wait();
    };
    setItems({bad, good});
    uint32_t texture = 0;
    bool failed = false;
    // adPictureState() returns whether it knows the path; the texture and the failure come back
    // through the references. A false return therefore means no entry, not a failed picture.
    EXPECT_TRUE(waitUntil([&] { return engine.adPictureState(bad, texture, failed) && failed; }));
    EXPECT_TRUE(waitUntil([&] { return engine.adPictureState(good, texture, failed) && texture != 0; }));
    // Taken once both pictures have settled, one failed and one loaded, so any decode in the next
    // 200 ms would be a retry.
    const int64_t decodes = pictureDecodeCount();
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(pictureDecodeCount(), decodes);
    setItems({good});
    // Once its item leaves the list, the failed entry goes too.
    EXPECT_TRUE(waitUntil([&] { return !engine.adPictureState(bad, texture, failed); }));
    engine.StopLive();
}

} // namespace

TEST_F(LivePictureFiles, AJpegTaggedSidewaysIsDrawnUpright)
{
    // Red on the left, blue on the right; the tag (orientation 6) says: turn 90° clockwise.
    const std::string plain = picture("plain.jpg", "40x30", {"-vf", "drawbox=x=20:y=0:w=20:h=30:color=blue:t=fill"});
    std::ifstream in(plain, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    static const unsigned char app1[] = {0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0x00, 0x2A,
                                         0x00, 0x00, 0x00, 0x08, 0x00, 0x01, 0x01, 0x12, 0x00, 0x03, 0x00, 0x00,
                                         0x00, 0x01, 0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    // A JPEG opens with a two-byte start marker, and the tag segment has to follow it directly,
    // hence offset 2. The picture data stays the same, so only the tag can make the results
    // differ.
    bytes.insert(2, reinterpret_cast<const char*>(app1), sizeof app1);
    const std::string turned = (dir / "turned.jpg").string();
    writeText(turned, bytes);

    struct Row {
        std::string path;
        int32_t w, h;
        int redX, redY, blueX, blueY;
    };
    // A clockwise quarter turn of a 40 × 30 picture moves (x, y) to (29 - y, x): red at (5, 15)
    // lands at (14, 5) and blue at (35, 15) at (14, 35), both well inside the areas probed here.
    const Row rows[] = {
        {plain, 40, 30, 5, 15, 35, 15},
        {turned, 30, 40, 15, 5, 15, 35},
    };
    for (const Row& row : rows) {
        std::vector<uint8_t> pixels;
        int32_t w = 0, h = 0;
        ASSERT_TRUE(loadPictureRgba(row.path, pixels, w, h)) << row.path;
        EXPECT_EQ(w, row.w) << row.path;
        EXPECT_EQ(h, row.h) << row.path;
        // Stops the test on a wrong size, since at() indexes the buffer without a bounds check.
        ASSERT_EQ(pixels.size(), size_t(w) * h * 4);
        const auto at = [&](int x, int y) { return &pixels[(size_t(y) * w + x) * 4]; };
        // The wide limits of 200 and 60 leave room for JPEG losses while still telling red from
        // blue.
        EXPECT_GT(at(row.redX, row.redY)[0], 200) << row.path << ": red where the top was";
        EXPECT_LT(at(row.redX, row.redY)[2], 60) << row.path;
        EXPECT_GT(at(row.blueX, row.blueY)[2], 200) << row.path;
        EXPECT_LT(at(row.blueX, row.blueY)[0], 60) << row.path;
    }
}
