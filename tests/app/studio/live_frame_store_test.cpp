// Frame clips made from a still picture or a GIF, the stored entry's record, and the
// frame studio's pick ring against a scripted live preview channel.
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <map>

#include "app/screens/studio_editor/chroma_sampler.h"
#include "app/services/live/live_frame_store.h"
#include "studio_fixtures.h"
#include "support/event_wait.h"
#include "support/isolated_home.h"
#include "support/run_task.h"

using testsupport::waitUntil;

namespace {

TEST(LiveFrameStore, ClipsFromAStillAndAGif)
{
    testsupport::IsolatedHome home;
    const QString dir = home.path("src");
    QDir().mkpath(dir);
    const QString still = dir + "/odd size.png"; // a space, and an odd width
    const QString gif = dir + "/anim.gif";
    ASSERT_TRUE(studiotest::ffmpegRun({"-f", "lavfi", "-i", "testsrc2=s=321x181", "-frames:v", "1", still}));
    ASSERT_TRUE(studiotest::ffmpegRun({"-f", "lavfi", "-i", "testsrc2=s=160x90:r=10:d=1.5", gif}));
    struct Case {
        bool isGif;
        QString source;
        double seconds;
        double expected;
    };
    const Case cases[] = {{false, still, 0.2, 1.0}, {false, still, 2.5, 2.5}, {true, gif, 30, 1.5}};
    for (const Case& c : cases) {
        std::vector<double> progress;
        const auto out = testsupport::run(
            LiveFrameStore::clipFromStillOrGif(c.isGif, c.source, c.seconds, [&](double p) { progress.push_back(p); }));
        ASSERT_TRUE(out) << c.source.toStdString();
        EXPECT_TRUE(out->startsWith(LiveFrameStore::folder() + "/still_"));
        QProcess probe;
        probe.start("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                "stream=codec_name,pix_fmt,width,height:format=duration", "-of",
                                "default=noprint_wrappers=1", *out});
        probe.waitForFinished(30000);
        const QString info = QString::fromUtf8(probe.readAllStandardOutput());
        EXPECT_TRUE(info.contains("codec_name=h264")) << info.toStdString();
        EXPECT_TRUE(info.contains("pix_fmt=yuv420p"));
        EXPECT_TRUE(info.contains(c.isGif ? "width=160" : "width=320"));
        const double duration = info.section("duration=", 1, 1).section('\n', 0, 0).toDouble();
        EXPECT_NEAR(duration, c.expected, 0.15) << c.seconds;
    }
    EXPECT_FALSE(testsupport::run(LiveFrameStore::clipFromStillOrGif(false, dir + "/missing.png", 3)));
    EXPECT_EQ(LiveFrameStore::clipArguments(false, "/p.png", 75, "/o.mp4").mid(0, 7),
              (QStringList{"-y", "-loop", "1", "-framerate", "25", "-t", "60.00"}));
}

TEST(LiveFrameStore, EntryRecord)
{
    const Json stored = Json::parse(R"({"v":1,"video":"/f/still_1.mp4","created":12.7,"durationSec":4.5,
        "studio":{"fgPath":"/f/a.mp4"},"rects":[{"kind":"video"},3,"x"],"texts":"none","thumb":null,
        "keyedPng":"/f/k.png","name":"Desk","canvasW":1920,"canvasH":1080})");
    const auto e = LiveFrameEntry::fromJson(stored, "/f/frame_1_meta.json");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->created, 12);
    EXPECT_EQ(e->rects.size(), 1u); // what is not an object is dropped
    EXPECT_TRUE(e->texts.empty());
    EXPECT_FALSE(e->thumb);
    EXPECT_EQ(*e->keyedPng, "/f/k.png");
    const Json back = e->toJson();
    std::vector<std::string> keys;
    for (const auto& [k, v] : back.items())
        keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"v", "video", "created", "durationSec", "studio", "rects", "texts",
                                              "thumb", "keyedPng", "name", "canvasW", "canvasH"}));
    EXPECT_FALSE(LiveFrameEntry::fromJson(Json::parse(R"({"video":""})")));
    EXPECT_FALSE(LiveFrameEntry::fromJson(Json::parse(R"({"durationSec":3})")));
}

// Answers held by the test and released in any order.
struct HeldPicks {
    std::map<int, std::function<void(std::optional<std::uint32_t>)>> pending;
    int asked = 0;
};

QCoro::Task<std::optional<std::uint32_t>> heldPick(std::shared_ptr<HeldPicks> held)
{
    const int n = ++held->asked;
    auto result = std::make_shared<std::optional<std::optional<std::uint32_t>>>();
    held->pending[n] = [result](std::optional<std::uint32_t> c) { *result = c; };
    while (!*result)
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    co_return **result;
}

TEST(StudioPickRing, SamplesAreThrottledAndAnOlderAnswerIsDropped)
{
    qint64 now = 10'000;
    auto held = std::make_shared<HeldPicks>();
    ChromaSampler sampler([held](double, double) { return heldPick(held); }, [&] { return now; });
    std::vector<std::uint32_t> applied;
    QObject::connect(&sampler, &ChromaSampler::picked, [&](std::uint32_t c) { applied.push_back(c); });

    EXPECT_TRUE(sampler.sample({0.5, 0.5}, false));
    now += 100;
    EXPECT_FALSE(sampler.sample({0.6, 0.5}, false)); // 100 ms later: one request only
    now += 20;
    EXPECT_TRUE(sampler.sample({0.7, 0.5}, false));
    EXPECT_TRUE(sampler.sample({0.8, 0.5}, true));   // forced
    ASSERT_TRUE(waitUntil([&] { return held->pending.size() == 3; }, 10000));

    held->pending[2](0xFF00FF00u); // the second answers first
    ASSERT_TRUE(waitUntil([&] { return applied.size() == 1; }, 10000));
    held->pending[1](0xFFFF0000u); // older than the one applied: dropped
    held->pending[3](std::nullopt); // no colour: nothing changes
    testsupport::spin(60);
    EXPECT_EQ(applied, (std::vector<std::uint32_t>{0xFF00FF00u}));
}

} // namespace
