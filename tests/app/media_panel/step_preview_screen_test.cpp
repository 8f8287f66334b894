// The full-screen step preview: a demo step built by the preview builder and shown by
// the real plug-in in-process (texture); a fake engine without a texture serving headed
// RGBA frames (short answers skipped); pause and play on an injected clock; leaving, a
// second clean-up, and a work folder outside the preview root.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <chrono>

#include <deque>

#include "app/screens/step_preview_screen.h"
#include "app/utils/app_dirs.h"
#include "app/services/preview_engine.h"
#include "engine_qt/embedding.h"
#include "engine_qt/texture_view.h"
#include "frame_forge/frame_forge.h"
#include "media_panel_fixtures.h"
#include "support/demo_project.h"
#include "support/isolated_home.h"
#include "support/run_task.h"

using testsupport::saveShot;
using testsupport::waitUntil;
using Json = nlohmann::ordered_json;

namespace {

// An engine without a texture of its own that answers frames from a queue.
class FramesOnlyEngine : public PreviewEngine {
public:
    // Records the job and answers no texture id, which leaves the screen to ask for frames one by
    // one. The map is kept so that a test can read what the screen sent at each start.
    QCoro::Task<std::optional<qint64>> startPreview(Json jobMap) override
    {
        starts.push_back(std::move(jobMap));
        co_return std::nullopt;
    }
    QCoro::Task<void> updateStudioPreview(Json) override { co_return; }
    // No position comes from the engine, so the readouts the tests expect follow the injected
    // clock.
    QCoro::Task<double> getPreviewTime() override { co_return -1.0; }
    QCoro::Task<void> stopPreview() override
    {
        ++stops;
        co_return;
    }
    // Hands out the front answer and drops it while another is queued, so the last answer repeats
    // for every later ask. An empty queue answers no picture.
    QCoro::Task<std::optional<QByteArray>> getPreviewFrame() override
    {
        ++asks;
        if (answers.empty())
            co_return std::nullopt;
        std::optional<QByteArray> next = answers.front();
        if (answers.size() > 1)
            answers.pop_front();
        co_return next;
    }

    // Builds width and height as little-endian 32-bit numbers, then four bytes a pixel in the
    // order red, green, blue, alpha. A 64 x 36 frame has 8 + 9216 = 9224 bytes, and a cut of 10
    // leaves 9214 under a header that still promises the full size. A 0 x 0 frame is the header
    // alone.
    static QByteArray frame(qint32 w, qint32 h, QRgb colour, int cut = 0)
    {
        QByteArray bytes(8 + w * h * 4, 0);
        qToLittleEndian<qint32>(w, bytes.data());
        qToLittleEndian<qint32>(h, bytes.data() + 4);
        for (int i = 0; i < w * h; ++i) {
            uchar* p = reinterpret_cast<uchar*>(bytes.data()) + 8 + i * 4;
            p[0] = qRed(colour);
            p[1] = qGreen(colour);
            p[2] = qBlue(colour);
            p[3] = 255;
        }
        return bytes.left(bytes.size() - cut);
    }

    std::vector<Json> starts;
    std::deque<std::optional<QByteArray>> answers;
    int stops = 0;
    int asks = 0;
};

// The test clock in milliseconds. The reference lets a test move the same value that the screen's
// clock function reads.
qint64& stepPreviewTestNow()
{
    static qint64 now = 0;
    return now;
}

class StepPreviewScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The start is far from zero, yet the first readout has to be 0:00, so a position must be
        // measured from the start of play.
        stepPreviewTestNow() = 1'000'000;
        StepPreviewScreen::setClockForTesting([] { return stepPreviewTestNow(); });
    }
    // Both overrides are static on the screen class and would carry over into the next test if
    // they were not put back.
    void TearDown() override
    {
        StepPreviewScreen::setClockForTesting({});
        StepPreviewScreen::setFirstFrameLimitForTesting(0);
    }

    // A work folder of the builder's kind in the private temporary folder.
    static QString ownWorkDir()
    {
        const QString dir = AppDirs::cacheSync() + QStringLiteral("/tarnwick_npreview_42");
        // The folder has to exist beforehand, or the later check that it was deleted would pass
        // without any deletion.
        QDir().mkpath(dir);
        return dir;
    }

    static StepPreviewScreen::Loader loaderOf(PreviewData data)
    {
        // The loader holds its own copy of the data. A coroutine lambda reads its captures from
        // the closure and not from its own frame, so the closure must outlive the running
        // coroutine.
        return [data]() -> QCoro::Task<std::optional<PreviewData>> { co_return data; };
    }

    // As a member it is set up before SetUp and taken down after TearDown, so it covers the whole
    // test.
    testsupport::IsolatedHome home;
};

TEST_F(StepPreviewScreenTest, FetchedFramesReadoutPausePlayAndLeaving)
{
    auto engine = std::make_shared<FramesOnlyEngine>();
    // A bare 0 x 0 header, a red frame 10 bytes short and another empty frame come before the one
    // good picture, which is blue so that the pixel check can tell it from the red one.
    engine->answers = {QByteArray(8, '\0'), FramesOnlyEngine::frame(64, 36, qRgb(255, 0, 0), 10),
                       FramesOnlyEngine::frame(0, 0, 0), FramesOnlyEngine::frame(64, 36, qRgb(0, 0, 255)),
                       std::nullopt}; // then no more pictures, so the count stays where the good ones left it
    PreviewData data;
    data.params = Json{{"canvasWidth", 64}, {"canvasHeight", 36},
                       {"audioSources", Json::array({Json{{"path", "/m/music.m4a"}, {"startOffsetSec", 0.0},
                                                          {"trimStartSec", 0.0}, {"trimEndSec", 0.0}}})}};
    // The fraction is dropped in the readout: 75.4 s reads as 1:15.
    data.durationSec = 75.4;
    data.aspectRatio = 16.0 / 9.0;
    // The elements are plain numbers, as the note needs just their count: 3 here, although the
    // params hold a single audio source.
    data.audioTracks = Json::array({1, 2, 3});
    data.workDir = ownWorkDir();
    auto screen = std::make_unique<StepPreviewScreen>(loaderOf(data), engine);
    screen->resize(1000, 700);
    screen->show();
    ASSERT_TRUE(waitUntil([&] { return screen->phase() == StepPreviewScreen::Phase::started; }, 5000));
    EXPECT_FALSE(screen->textureId());
    ASSERT_EQ(engine->starts.size(), 1u);
    // The params above have none of these keys, so the screen must add them before the start.
    // Their values are left open.
    for (const char* key : {"studioZeroCopy", "gfxGpuDecode", "gfxZeroCopy", "gpuPreviewPresent"})
        EXPECT_TRUE(engine->starts[0].contains(key)) << key;
    EXPECT_EQ(screen->audioNoteText(), QStringLiteral("3 audio tracks"));
    EXPECT_EQ(screen->readoutText(), QStringLiteral("0:00 / 1:15"));

    ASSERT_TRUE(waitUntil([&] { return screen->framesDecoded() == 1; }, 5000)) << "the short answers are skipped";
    // Three skipped answers and the good one make at least four asks; more may follow while the
    // queue repeats its last entry.
    EXPECT_GE(engine->asks, 4);
    EXPECT_EQ(screen->lastFrame().size(), QSize(64, 36));
    EXPECT_EQ(screen->lastFrame().pixel(5, 5), qRgb(0, 0, 255));
    saveShot(screen.get(), "step_preview_playing_frames");

    stepPreviewTestNow() += 12'300;
    ASSERT_TRUE(waitUntil([&] { return screen->readoutText() == QStringLiteral("0:12 / 1:15"); }, 10000));
    screen->togglePause();
    EXPECT_TRUE(screen->paused());
    EXPECT_EQ(engine->stops, 1) << "pause stops the engine";
    saveShot(screen.get(), "step_preview_paused");
    // The clock runs on by 10 s during the pause, and the spin gives the screen real time in which
    // a wrong update would show.
    stepPreviewTestNow() += 10'000;
    testsupport::spin(600);
    EXPECT_EQ(screen->readoutText(), QStringLiteral("0:12 / 1:15"));
    screen->togglePause();
    ASSERT_TRUE(waitUntil([&] { return !screen->paused(); }, 10000));
    ASSERT_EQ(engine->starts.size(), 2u);
    // The position at the pause was 12,300 ms, so play resumes at 12.3 s; the 10 s spent paused
    // are not counted. The audio trim moves from 0.0 by the same amount.
    EXPECT_DOUBLE_EQ(engine->starts[1]["previewStartSec"].get<double>(), 12.3);
    EXPECT_DOUBLE_EQ(engine->starts[1]["audioSources"][0]["trimStartSec"].get<double>(), 12.3)
        << "the sound starts where the picture does";
    EXPECT_EQ(screen->readoutText(), QStringLiteral("0:12 / 1:15"));
    // 12.3 s and 80 s make 92.3 s, past the length of 75.4 s, so the readout has to stop at the
    // end.
    stepPreviewTestNow() += 80'000;
    ASSERT_TRUE(waitUntil([&] { return screen->readoutText() == QStringLiteral("1:15 / 1:15"); }, 10000));

    const int stopsBefore = engine->stops;
    screen->cleanup();
    EXPECT_EQ(engine->stops, stopsBefore + 1);
    EXPECT_FALSE(QFileInfo::exists(data.workDir));
    // The explicit second call and the destructor after it must both leave the stop count alone.
    screen->cleanup();
    screen.reset();
    EXPECT_EQ(engine->stops, stopsBefore + 1) << "a second clean-up does nothing";
}

TEST_F(StepPreviewScreenTest, NoPictureInTimeFailsAndAForeignFolderIsKept)
{
    auto engine = std::make_shared<FramesOnlyEngine>();
    // The engine's queue is empty, so no frame can come, and the short limit of 300 ms brings the
    // failure quickly.
    StepPreviewScreen::setFirstFrameLimitForTesting(300);
    QTemporaryDir elsewhere;
    // The name has the same form as a real work folder, so the place alone must keep it from being
    // deleted.
    const QString foreign = elsewhere.filePath(QStringLiteral("tarnwick_npreview_7"));
    QDir().mkpath(foreign);
    PreviewData data;
    data.params = Json::object();
    data.durationSec = 3;
    data.workDir = foreign;
    auto screen = std::make_unique<StepPreviewScreen>(loaderOf(data), engine);
    screen->resize(800, 600);
    screen->show();
    ASSERT_TRUE(waitUntil([&] { return screen->phase() == StepPreviewScreen::Phase::failed; }, 5000));
    saveShot(screen.get(), "step_preview_failed");
    screen.reset();
    EXPECT_TRUE(QFileInfo::exists(foreign)) << "only a preview folder of the private temporary folder is deleted";
    // The failure and the destruction of the screen together stop the engine once.
    EXPECT_EQ(engine->stops, 1);

    // The loader sleeps for 1.5 s, which keeps the screen in its preparing phase while it is
    // checked and pictured.
    auto waiting = std::make_unique<StepPreviewScreen>(
        []() -> QCoro::Task<std::optional<PreviewData>> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(1500));
            co_return std::nullopt;
        },
        engine);
    waiting->resize(800, 600);
    waiting->show();
    EXPECT_EQ(waiting->phase(), StepPreviewScreen::Phase::preparing);
    saveShot(waiting.get(), "step_preview_preparing");
    waiting.reset(); // the loader answers after the screen has gone: nothing happens
}

TEST_F(StepPreviewScreenTest, DemoStepOnTheRealPlugin)
{
    // Real frames arrive in real time, so the injected clock from SetUp is taken out again.
    StepPreviewScreen::setClockForTesting({});
    engine_qt::Embedding embedding;
    // The screen below is given no engine of its own, so the plug-in has to be registered before
    // the screen is made.
    FrameForgePluginRegisterWithRegistrar(embedding.pluginRegistry()->registrarForPlugin("FrameForgePlugin"));
    QTemporaryDir dir;
    testsupport::DemoMedia media;
    ASSERT_TRUE(testsupport::makeDemoMedia(dir.filePath(QStringLiteral("media")), &media));
    PreviewBuildRequest request;
    request.stepIndex = 0;
    request.quality = 50;
    request.stepSec = 3;
    request.staticEdit = false;
    // The resolver keeps its own copy of the path and answers it for any template it is asked
    // about.
    request.resolveGfx = [graphics = media.graphics](TemplateModel) -> QCoro::Task<QString> { co_return graphics; };
    ProjectModel project = testsupport::demoProject(QStringLiteral("p1"), QStringLiteral("Demo"), media);
    project.timestampEnabled = false;
    auto built = testsupport::run(PreviewParamsBuilder::build(project, request));
    ASSERT_TRUE(built);
    // Kept apart from the screen, so that the folder can still be looked up once the screen has
    // gone.
    const QString workDir = built->workDir;
    EXPECT_TRUE(StepPreviewScreen::isOwnWorkDir(workDir, AppDirs::cache()));

    auto screen = std::make_unique<StepPreviewScreen>(loaderOf(*built));
    screen->resize(1100, 760);
    screen->show();
    // Waits for the end of both early phases rather than for the start itself, so a failure ends
    // the wait at once and the next check reports it.
    ASSERT_TRUE(waitUntil([&] { return screen->phase() != StepPreviewScreen::Phase::preparing &&
                                       screen->phase() != StepPreviewScreen::Phase::loading; }, 30000));
    ASSERT_EQ(screen->phase(), StepPreviewScreen::Phase::started);
    ASSERT_TRUE(screen->textureId());
    // More than three frames show a moving preview and not a single still.
    ASSERT_TRUE(waitUntil([&] { return screen->textureView()->framesShown() > 3; }, 30000));
    saveShot(screen.get(), "step_preview_playing");
    screen->togglePause();
    EXPECT_FALSE(screen->lastFrame().isNull()) << "the last picture stays";
    saveShot(screen.get(), "step_preview_paused_texture");
    screen->togglePause();
    ASSERT_TRUE(waitUntil([&] { return !screen->paused(); }, 10000));
    // Destroying the screen is enough to delete the work folder. It goes before the embedding is
    // shut down, since its texture and engine live there.
    screen.reset();
    EXPECT_FALSE(QFileInfo::exists(workDir));
    embedding.shutdown();
}

} // namespace
