// The crop screen on the real native plug-in (in-process embedding) over lavfi clips and
// a written picture: a batch walked to Import with the crops the geometry promises and
// thumbnails refreshed, a clip without a length, a truncated clip and its capped retries,
// the debounced seek, and late results for an item that is no longer shown. Pictures of
// each state go to <build>/screenshots.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QTest>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <chrono>
#include <map>
#include <memory>

#include "app/models/video_file_item.h"
#include "app/services/frame_forge_service.h"
#include "app/services/thumbnail_file_store.h"
#include "app/widgets/video_crop_screen/crop_area_view.h"
#include "app/widgets/video_crop_screen/video_crop_screen.h"
#include "engine_qt/embedding.h"
#include "frame_forge/frame_forge.h"
#include "media_tool_fixtures.h"
#include "support/dark_look.h"
#include "support/event_wait.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/test_files.h"

using testsupport::run;
using testsupport::saveShot;
using testsupport::waitUntil;

namespace {

// ---- Console lines and a frame source that can be slowed down --------------------

QStringList& cropConsole()
{
    // The list is a function static because Qt's message handler is a plain function pointer and
    // can carry no state. It outlives each test, so SetUp has to empty it or lines from an earlier
    // test would satisfy consoleHas.
    static QStringList lines;
    return lines;
}

// Stores the text and forwards nothing, so while it is installed Qt messages go to this list
// instead of the usual output.
void keepCropConsole(QtMsgType, const QMessageLogContext&, const QString& text)
{
    cropConsole() << text;
}

// Matches a part of a line, so a check can name just the stable piece of a message. It searches
// everything since SetUp, not just the lines after the last action.
bool consoleHas(const QString& part)
{
    for (const QString& line : cropConsole())
        if (line.contains(part))
            return true;
    return false;
}

struct FrameCall {
    QString path;
    double timeSec = 0;
};

// The calls in the order they began. Tests use the length to count extractions, and the times to
// see which position was asked for.
std::vector<FrameCall>& frameCalls()
{
    static std::vector<FrameCall> calls;
    return calls;
}

// Milliseconds to wait before extracting from a path. A path without an entry gets no added wait.
std::map<QString, int>& frameDelays()
{
    static std::map<QString, int> delays;
    return delays;
}

// Stands in for the screen's frame source but still extracts through FrameForgeService, so a test
// gains a record and a delay without faking the picture. The parameters are taken by value because
// the coroutine can suspend, and references to the caller's strings could be gone by the time it
// resumes.
QCoro::Task<std::optional<VideoCropScreen::Frame>> slowRealFrame(QString path, double timeSec, bool forceSoftware)
{
    // Recorded before the pause, so a call counts from its start. A test that sees the count rise
    // must still wait for the result.
    frameCalls().push_back({path, timeSec});
    // The delay is looked up once per call. Changing the map later affects new calls and leaves a
    // pause already running as it was.
    if (const auto it = frameDelays().find(path); it != frameDelays().end()) {
        auto pause = QCoro::sleepFor(std::chrono::milliseconds(it->second));
        co_await pause;
    }
    auto task = FrameForgeService::extractFrame(path, timeSec, forceSoftware);
    const auto f = co_await task;
    if (!f)
        co_return std::nullopt;
    co_return VideoCropScreen::Frame{f->width, f->height, f->rotation, f->rgba, f->sampleAspect};
}

// One delay for all pictures, unlike the map per path used for clips. Zero skips the pause.
int& pictureDelayMs()
{
    static int ms = 0;
    return ms;
}

// The picture counterpart of slowRealFrame. A file that cannot be decoded gives a null image, not
// an exception.
QCoro::Task<QImage> slowPicture(QString path)
{
    if (pictureDelayMs() > 0) {
        auto pause = QCoro::sleepFor(std::chrono::milliseconds(pictureDelayMs()));
        co_await pause;
    }
    co_return QImage(path);
}

// The name is the part of the path after the last slash, and the size is read from disk, so the
// file should exist before the item is built. The length is the caller's claim and is not checked
// against the file, which lets a test present a two second clip as having length 0.
VideoFileItem itemFor(const QString& path, qint64 durationMs, bool isImage)
{
    return VideoFileItem(path, path.section('/', -1), durationMs, QFileInfo(path).size(), isImage);
}

// Bytes that are not a PNG give a null image of size 0 x 0, so a broken thumbnail fails the size
// comparison instead of crashing the test.
QSize pngSize(const QByteArray& bytes)
{
    return QImage::fromData(bytes, "PNG").size();
}

// The source files are made once for the suite, while the engine and the recorded state are fresh
// for each test. The screen's test hooks are static, so whatever a test sets must be undone in
// TearDown or it would leak into the next one.
class CropScreenTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const auto& h = *home_;
        clip_ = h.path("wide.mp4");
        rotated_ = h.path("turned.mp4");
        picture_ = h.path("big.png");
        broken_ = h.path("broken.mp4");
        // The wide clip comes first because both the turned clip and the broken one are made from
        // it.
        ASSERT_TRUE(mediatools::ffmpegRun({"-f", "lavfi", "-i", "testsrc=size=1920x1080:rate=25:duration=2", "-c:v", "libx264",
                                   "-preset", "ultrafast", "-pix_fmt", "yuv420p", clip_}));
        // The display rotation travels only on a stream copy. This ffmpeg writes the tag as
        // a counter-clockwise matrix angle, so "rotate=270" is the clip shown a quarter
        // turn clockwise (the native extractor reports 90).
        ASSERT_TRUE(mediatools::ffmpegRun({"-i", clip_, "-c", "copy", "-metadata:s:v:0", "rotate=270", rotated_}));
        QImage big(4000, 3000, QImage::Format_RGB32);
        big.fill(QColor(30, 120, 200));
        ASSERT_TRUE(big.save(picture_));
        QFile whole(clip_);
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        // ffmpeg writes an MP4's index after the media data unless told otherwise, so the first
        // 3000 bytes hold a recognisable beginning but not what is needed to decode a frame.
        ASSERT_TRUE(testsupport::writeFile(broken_, whole.read(3000)));
    }
    static void TearDownTestSuite() { home_.reset(); }

    void SetUp() override
    {
        // The plug-in is registered with this test's own engine before a screen exists, because a
        // screen asks for its first frame as soon as it loads an item.
        FrameForgePluginRegisterWithRegistrar(embedding.pluginRegistry()->registrarForPlugin("FrameForgePlugin"));
        cropConsole().clear();
        frameCalls().clear();
        frameDelays().clear();
        pictureDelayMs() = 0;
        // The previous handler is kept so that TearDown can put it back.
        previous_ = qInstallMessageHandler(keepCropConsole);
        VideoCropScreen::setFrameSourceForTesting(slowRealFrame);
        VideoCropScreen::setPictureDecoderForTesting(slowPicture);
    }
    void TearDown() override
    {
        // Screens are locals of the test bodies, so they are already destroyed when the hooks they
        // use are taken away here.
        qInstallMessageHandler(previous_);
        VideoCropScreen::setFrameSourceForTesting({});
        VideoCropScreen::setPictureDecoderForTesting({});
        VideoCropScreen::setRetryDelayForTesting(0);
    }

    // A screen whose crop area is exactly 1000 x 600, shown.
    std::unique_ptr<VideoCropScreen> screenFor(std::vector<VideoFileItem> items, VideoCropScreen::Options options)
    {
        // The fixed crop area matters to the numbers: drags are given in widget pixels, and how
        // many source pixels one of them covers depends on the size of this area. Another size
        // would change the expected crops.
        auto screen = std::make_unique<VideoCropScreen>(std::move(items), std::move(options));
        screen->cropArea()->setFixedSize(1000, 600);
        screen->resize(1040, 900);
        screen->show();
        waitUntil([&] { return screen->cropArea()->size() == QSize(1000, 600); }, 5000);
        return screen;
    }
    // Waits for the item now shown, up to 30 seconds. After a move to another item the tests also
    // check currentIndex, since a loaded state alone does not say which item it belongs to.
    static bool loaded(VideoCropScreen& s) { return waitUntil([&] { return s.isLoaded(); }, 30000); }

    // Created during static initialisation, before any test runs, and released in
    // TearDownTestSuite together with the files made in it.
    static inline std::unique_ptr<testsupport::IsolatedHome> home_ = std::make_unique<testsupport::IsolatedHome>();
    static inline QString clip_, rotated_, picture_, broken_;
    engine_qt::Embedding embedding;
    QtMessageHandler previous_ = nullptr;
};

TEST_F(CropScreenTest, BatchWalkedToImportSavesEachCropAndThumbnail)
{
    // One item of each kind: an upright clip, a turned clip and a still picture. The three pass
    // through the same screen, so state left over from one would show in the next.
    std::vector<VideoFileItem> items = {itemFor(clip_, 2000, false), itemFor(rotated_, 2000, false),
                                        itemFor(picture_, 4000, true)};
    auto screen = screenFor(items, {16.0 / 9.0, 0, QStringLiteral("proj-1"), false});
    QVariant result;
    QObject::connect(screen.get(), &VideoCropScreen::closed, [&](const QVariant& r) { result = r; });
    ASSERT_TRUE(loaded(*screen));
    EXPECT_EQ(frameCalls().at(0).timeSec, 0.4); // a fifth into the clip
    EXPECT_TRUE(consoleHas("[CropScreen] frame ready: 1920x1080 rot=0 qturns=0"));
    saveShot(screen.get(), "crop_screen_crop");
    screen->chooseMode(CropMode::stretch);
    saveShot(screen.get(), "crop_screen_stretch");
    screen->chooseMode(CropMode::fit);
    saveShot(screen.get(), "crop_screen_fit");
    screen->chooseMode(CropMode::manual);
    EXPECT_EQ(screen->viewOf(0).scale, 1.0); // stretch and fit reset the zoom
    // Zoom and drag are set after the return to manual, because the earlier mode changes would
    // have reset them.
    screen->setZoom(2);
    screen->dragBy({500, 300}, {100, 50});
    screen->next();

    ASSERT_TRUE(waitUntil([&] { return screen->currentIndex() == 1 && screen->isLoaded(); }, 30000));
    EXPECT_EQ(screen->viewOf(1).rotationDeg, 90);
    EXPECT_EQ(screen->viewOf(1).displaySize(), (cropgeom::SizeD{1080, 1920}));
    screen->next();
    ASSERT_TRUE(waitUntil([&] { return screen->currentIndex() == 2 && screen->isLoaded(); }, 30000));
    // The third item is on show but not yet in the set, so an item counts as visited once it has
    // been left with Next.
    EXPECT_EQ(screen->visited(), (std::set<int>{0, 1}));
    saveShot(screen.get(), "crop_screen_visited");
    screen->next();
    ASSERT_TRUE(waitUntil([&] { return screen->isClosed(); }, 10000));
    EXPECT_EQ(result, QVariant(true));

    const auto& out = screen->items();
    struct Expect {
        CropData crop;
        int w, h, rotation;
        QSize thumb;
    };
    // At zoom 2 the first crop is half of 1920 x 1080, centred at 480, 270. The drag of 100, 50
    // moves the picture right and down, so the crop goes 120 left and 60 up to 360, 210. The
    // turned clip is 1080 wide upright, so a 16:9 crop is 607.5 high, which becomes a raw width of
    // 608 starting at (1920 - 608) / 2 = 656. The picture's centred top would be 375 and is
    // expected as the even 374.
    const Expect expected[] = {{{360, 210, 960, 540}, 1920, 1080, 0, {256, 144}},
                               {{656, 0, 608, 1080}, 1920, 1080, 90, {256, 144}},
                               {{0, 374, 4000, 2250}, 4000, 3000, 0, {256, 192}}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(out[i].cropData);
        EXPECT_EQ(*out[i].cropData, expected[i].crop);
        EXPECT_TRUE(out[i].cropIsRawSpace);
        EXPECT_EQ(out[i].cropMode, CropMode::manual);
        EXPECT_EQ(out[i].sourceWidth, expected[i].w);
        EXPECT_EQ(out[i].sourceHeight, expected[i].h);
        EXPECT_EQ(out[i].videoRotation, expected[i].rotation);
        ASSERT_TRUE(out[i].thumbnail);
        // The thumbnail shows the whole stored frame, not the crop: 4000 x 3000 scales to 256 x
        // 192, and the turned clip keeps its raw 16:9 shape.
        EXPECT_EQ(pngSize(*out[i].thumbnail), expected[i].thumb);
        EXPECT_FALSE(out[i].thumbnailPreCropped);
        // The same picture went to the project's thumbnail file of the item.
        ASSERT_TRUE(out[i].thumbnailPath);
        // Read back under the project id given in the options, which shows that the file was
        // stored for that project.
        const auto stored = run(ThumbnailFileStore::readFileThumbBytes("proj-1", *out[i].thumbnailPath));
        ASSERT_TRUE(stored);
        EXPECT_EQ(pngSize(*stored), expected[i].thumb);
    }
    EXPECT_TRUE(consoleHas("[CDEBUG] CROP_SAVE mode=manual crop=CropData(360, 210, 960x540) srcW=1920 srcH=1080 rot=0 "
                           "rawSpace=true"));
}

// Covers the two coordinate systems a saved crop can use. A crop with a fixed ratio is in the
// stored frame's pixels, a free crop in those of the upright picture, and cropIsRawSpace tells a
// reader which one applies.
TEST_F(CropScreenTest, TurnedClipSavesInRawSpaceAndFreeCropInUprightSpace)
{
    {
        auto screen = screenFor({itemFor(rotated_, 2000, false)}, {9.0 / 16.0, 0, std::nullopt, false});
        ASSERT_TRUE(loaded(*screen));
        screen->setZoom(2);
        screen->dragBy({500, 300}, {40, -30});
        screen->next();
        ASSERT_TRUE(waitUntil([&] { return screen->isClosed(); }, 10000));
        ASSERT_TRUE(screen->items()[0].cropData);
        // Upright, the crop is 540 x 960, centred at 270, 480. Each dragged pixel is worth 2
        // source pixels here, so 40, -30 moves it to 190, 540. In the stored frame the upright y
        // becomes x = 540, and y counts from the other side: 1080 - (190 + 540) = 350. Width and
        // height swap to 960 x 540.
        EXPECT_EQ(*screen->items()[0].cropData, (CropData{540, 350, 960, 540}));
        EXPECT_TRUE(screen->items()[0].cropIsRawSpace);
    }
    auto screen = screenFor({itemFor(rotated_, 2000, false)}, {1.0, 0, std::nullopt, true});
    ASSERT_TRUE(loaded(*screen));
    // The free rectangle is optional and may appear later than the loaded state, so it gets a wait
    // of its own before it is read.
    waitUntil([&] { return screen->freeRect().has_value(); }, 5000);
    ASSERT_TRUE(screen->freeRect());
    // The bottom right corner dragged past the picture stops at its edge.
    const cropgeom::RectD r = *screen->freeRect();
    // The grab point is the rectangle's own corner, so the drag resizes it from there. 5000 pixels
    // is far beyond the area, which forces the clamp.
    screen->dragBy({r.right(), r.bottom()}, {5000, 5000});
    saveShot(screen.get(), "crop_screen_free");
    screen->next();
    ASSERT_TRUE(waitUntil([&] { return screen->isClosed(); }, 10000));
    const VideoFileItem& item = screen->items()[0];
    ASSERT_TRUE(item.cropData);
    EXPECT_FALSE(item.cropIsRawSpace);
    // Upright 1080 x 1920: from a tenth in to the far corner.
    EXPECT_EQ(*item.cropData, (CropData{108, 192, 972, 1728}));
}

// A PAL clip (720 x 576, pixels 16:15 wide) is seen 4:3: painted 800 wide in the
// 1000 x 600 area, its thumbnail 4:3, and the square crop Done saves is in stored pixels.
TEST_F(CropScreenTest, APalClipIsSeenAtFourToThreeAndCroppedInStoredPixels)
{
    const QString pal = home_->path("pal.mp4");
    ASSERT_TRUE(mediatools::ffmpegRun({"-f", "lavfi", "-i", "color=c=0xE02020:s=720x576:rate=25:duration=1,setsar=16/15",
                                       "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", pal}));
    VideoCropScreen::Options options{1.0, 0, std::nullopt, false, QStringLiteral("Done")};
    {
        // Free: the whole picture fitted in the area, with bars only at the sides.
        options.freeCrop = true;
        auto screen = screenFor({itemFor(pal, 1000, false)}, options);
        ASSERT_TRUE(loaded(*screen));
        const QImage shot = screen->cropArea()->grab().toImage();
        // Measures what is really painted along the middle row. The clip is plain red with a red
        // value of 224, and the threshold of 60 separates it from the dark bars. If no red is
        // found both ends stay at -1, the width comes out as 1 and the check fails.
        int first = -1, last = -1;
        for (int x = 0; x < shot.width(); ++x)
            if (qRed(shot.pixel(x, shot.height() / 2)) > 60) {
                if (first < 0)
                    first = x;
                last = x;
            }
        // Seen with its pixel shape the picture is 768 x 576. Fitted to a height of 600 it becomes
        // 768 * 600 / 576 = 800 wide.
        EXPECT_NEAR(last - first + 1, 800, 2) << "the picture runs from x " << first << " to " << last;
        saveShot(screen.get(), "crop_screen_pal_free");
    }
    options.freeCrop = false;
    auto screen = screenFor({itemFor(pal, 1000, false)}, options);
    ASSERT_TRUE(loaded(*screen));
    EXPECT_EQ(screen->viewOf(0).displaySize(), (cropgeom::SizeD{768, 576}));
    QPushButton* done = nullptr;
    // The button is found by the label passed in the options and clicked with the mouse, so this
    // test covers the wiring from button to save that the other tests bypass by calling next().
    for (QPushButton* button : screen->findChildren<QPushButton*>())
        if (button->text().contains(QStringLiteral("Done")))
            done = button;
    ASSERT_NE(done, nullptr);
    QTest::mouseClick(done, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return screen->isClosed(); }, 10000));
    const VideoFileItem& item = screen->items()[0];
    ASSERT_TRUE(item.cropData);
    // The square is 576 x 576 as seen. Its width in stored pixels is 576 * 15 / 16 = 540, centred
    // at (720 - 540) / 2 = 90.
    EXPECT_EQ(*item.cropData, (CropData{90, 0, 540, 576}));
    EXPECT_EQ(item.sourceWidth, 720);
    ASSERT_TRUE(item.thumbnail);
    EXPECT_EQ(pngSize(*item.thumbnail), QSize(256, 192));
}

// With length 0 a fifth of the clip is position 0. Seeking must still work, because the file
// itself does have later frames.
TEST_F(CropScreenTest, ClipWithoutLengthShowsItsFirstFrame)
{
    auto screen = screenFor({itemFor(clip_, 0, false)}, {16.0 / 9.0, 0, std::nullopt, false});
    ASSERT_TRUE(loaded(*screen));
    EXPECT_EQ(frameCalls().at(0).timeSec, 0.0);
    EXPECT_EQ(screen->frameTimeSec(), 0.0);
    // Three seeks with no event loop between them fall into one debounce period, so the first two
    // never reach the frame source.
    screen->seekToTime(1.0);
    screen->seekToTime(1.2);
    screen->seekToTime(1.5);
    EXPECT_TRUE(screen->isSeeking());
    ASSERT_TRUE(waitUntil([&] { return !screen->isSeeking(); }, 20000));
    ASSERT_EQ(frameCalls().size(), 2u); // the load and the last seek
    EXPECT_EQ(frameCalls()[1].timeSec, 1.5);
    EXPECT_EQ(screen->frameTimeSec(), 1.5);
}

TEST_F(CropScreenTest, TruncatedClipFailsAndStopsRetrying)
{
    // A short delay keeps the retries quick. TearDown resets it for the tests that follow.
    VideoCropScreen::setRetryDelayForTesting(50);
    auto screen = screenFor({itemFor(broken_, 2000, false)}, {16.0 / 9.0, 0, std::nullopt, false});
    ASSERT_TRUE(waitUntil([&] { return screen->errorText() == "Cannot load video"; }, 20000));
    saveShot(screen.get(), "crop_screen_failed");
    ASSERT_TRUE(waitUntil([&] { return screen->autoRetries() == VideoCropScreen::kMaxAutoRetries; }, 30000));
    // Runs the loop for eight retry delays after the limit is reached. One retry too many would
    // start in this time and raise the count checked next.
    testsupport::spin(400);
    EXPECT_EQ(frameCalls().size(), size_t(1 + VideoCropScreen::kMaxAutoRetries));
    EXPECT_EQ(screen->errorText(), "Cannot load video");
    EXPECT_TRUE(consoleHas("[CropScreen] auto-retry for index 0"));
    screen->retry(); // the button still works
    // One first load, the automatic retries and this manual one. The count rises when the call
    // starts, so the error is awaited separately before moving on.
    ASSERT_TRUE(waitUntil([&] { return frameCalls().size() == size_t(2 + VideoCropScreen::kMaxAutoRetries); }, 20000));
    // Passing it with Next saves nothing for it.
    ASSERT_TRUE(waitUntil([&] { return !screen->errorText().isEmpty(); }, 20000));
    screen->next();
    ASSERT_TRUE(waitUntil([&] { return screen->isClosed(); }, 10000));
    EXPECT_FALSE(screen->items()[0].cropData);
    EXPECT_FALSE(screen->items()[0].sourceWidth);
}

TEST_F(CropScreenTest, LateResultsOfAnItemLeftAreDropped)
{
    // A slow clip left for a picture: its frame arrives for nobody.
    frameDelays()[clip_] = 1500;
    auto screen = screenFor({itemFor(clip_, 2000, false), itemFor(picture_, 4000, true)},
                            {16.0 / 9.0, 0, std::nullopt, false});
    // Long enough for the first extraction to be under way, yet well short of its 1500 ms delay,
    // so the tap comes in the middle of the load.
    testsupport::spin(100);
    saveShot(screen.get(), "crop_screen_loading");
    screen->tapTile(1);
    ASSERT_TRUE(loaded(*screen));
    ASSERT_TRUE(waitUntil([&] { return consoleHas("extractFrame result discarded"); }, 20000));
    // Time for a wrongly applied result to show itself after the discard was logged.
    testsupport::spin(200);
    EXPECT_EQ(screen->currentIndex(), 1);
    EXPECT_EQ(screen->viewOf(1).sourceSize, (cropgeom::SizeD{4000, 3000}));
    EXPECT_FALSE(screen->viewOf(0).sourceSize);
    // Each load gets a new generation number. The clip started as 1 and the tap made it 2, so the
    // late frame no longer matches and is dropped.
    EXPECT_TRUE(consoleHas("stale gen=1, current=2"));

    // A slow picture left for a clip: its decode never marks the clip ready nor sizes it.
    pictureDelayMs() = 1500;
    frameDelays().clear();
    auto second = screenFor({itemFor(picture_, 4000, true), itemFor(clip_, 2000, false)},
                            {16.0 / 9.0, 0, std::nullopt, false});
    testsupport::spin(100);
    frameDelays()[clip_] = 2500; // still loading when the picture's decode returns
    second->tapTile(1);
    // About 1900 ms after the start: the picture's decode ended at 1500, and the clip's frame is
    // not due before 2600. A ready state or a size seen in this gap could come only from the
    // picture.
    testsupport::spin(1800);
    EXPECT_FALSE(second->isLoaded());
    EXPECT_FALSE(second->viewOf(1).sourceSize);
    EXPECT_FALSE(second->viewOf(0).sourceSize);
    ASSERT_TRUE(loaded(*second));
    EXPECT_EQ(second->viewOf(1).sourceSize, (cropgeom::SizeD{1920, 1080}));
    EXPECT_FALSE(second->viewOf(0).sourceSize);
}

TEST_F(CropScreenTest, EveryTextAndIconReadsInBothAppearances)
{
    // The page keeps its own dark look; its bars, chips and rows read on it whatever the
    // app's appearance.
    for (const bool dark : {false, true}) {
        // Declared before the screen, so it is destroyed after it and lasts for the whole pass.
        const auto look = testsupport::appearance(dark);
        std::vector<VideoFileItem> items = {itemFor(clip_, 2000, false), itemFor(picture_, 4000, true)};
        auto screen = screenFor(items, {16.0 / 9.0, 0, QStringLiteral("proj-look"), false});
        ASSERT_TRUE(loaded(*screen));
        testsupport::expectReadable(screen.get(), dark ? "look_crop_screen_dark" : "look_crop_screen_light");
        screen->next(); // the last item: Import
        ASSERT_TRUE(waitUntil([&] { return screen->currentIndex() == 1 && screen->isLoaded(); }, 30000));
        testsupport::expectReadable(screen.get(), dark ? "look_crop_screen_last_dark" : "look_crop_screen_last_light");
    }
}

} // namespace
