// Frame clips made from a still picture or a GIF, frame clips cut from a longer clip, the
// stored entries (listing, the newest for a canvas, deleting with shared videos, refused
// paths), size texts, and the frame studio's pick ring against a scripted live preview
// channel.
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <map>

#include "app/screens/studio_editor/chroma_sampler.h"
#include "app/models/studio_data.h"
#include "app/services/live/live_frame_store.h"
#include "studio_fixtures.h"
#include "support/event_wait.h"
#include "support/ffmpeg_tool.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/test_files.h"

using testsupport::waitUntil;

namespace {

// Exercises the frame store on real files and the pick ring on a scripted channel. ffmpeg makes
// the source clips, the store turns them into its own, and ffprobe reads back the codec, size,
// length or streams. The entry tests write meta files that name videos, then list, filter and
// delete them to see which files stay. Each store test that touches files first creates its own
// isolated home, since the store's folder is shared state. The ring test replaces both the clock
// and the answers, so the order of events is fixed.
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
    // A still asked to last 0.2 s is expected to come out at 1.0 s, while 2.5 s is kept. For the
    // GIF the 30 s asked for do not count: its own 1.5 s do.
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
        // The yuv420p format stores colour at half the width and height, so the sides must be
        // even: the 321 wide still becomes 320, the GIF keeps its 160.
        EXPECT_TRUE(info.contains(c.isGif ? "width=160" : "width=320"));
        // ffprobe prints key=value lines, so this takes the text after "duration=" up to the end
        // of that line.
        const double duration = info.section("duration=", 1, 1).section('\n', 0, 0).toDouble();
        EXPECT_NEAR(duration, c.expected, 0.15) << c.seconds;
    }
    EXPECT_FALSE(testsupport::run(LiveFrameStore::clipFromStillOrGif(false, dir + "/missing.png", 3)));
    // The length asked for, 75 s, is cut to 60.00. The first seven arguments are enough to show
    // it, and no file is needed as nothing is run.
    EXPECT_EQ(LiveFrameStore::clipArguments(false, "/p.png", 75, "/o.mp4").mid(0, 7),
              (QStringList{"-y", "-loop", "1", "-framerate", "25", "-t", "60.00"}));
}

TEST(LiveFrameStore, EntryRecord)
{
    // The record is damaged on purpose: a fractional time, list members that are not objects, a
    // text where a list belongs and a null. Such fields are repaired or emptied, and the entry as
    // a whole is still accepted.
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
    // The keys are compared in the order they are written, and "thumb" has to be there even though
    // the entry has none.
    EXPECT_EQ(keys, (std::vector<std::string>{"v", "video", "created", "durationSec", "studio", "rects", "texts",
                                              "thumb", "keyedPng", "name", "canvasW", "canvasH"}));
    // The video is the one thing an entry cannot do without: an empty name and a missing one are
    // both refused.
    EXPECT_FALSE(LiveFrameEntry::fromJson(Json::parse(R"({"video":""})")));
    EXPECT_FALSE(LiveFrameEntry::fromJson(Json::parse(R"({"durationSec":3})")));
}

TEST(LiveFrameStore, CommitCutsAndJoinsTheKeptPartsOrCopiesTheWholeClip)
{
    testsupport::IsolatedHome home;
    const QString clip = home.path("clip.mp4");
    ASSERT_TRUE(studiotest::ffmpegRun({"-f", "lavfi", "-i", "testsrc2=s=160x90:r=10:d=10", "-f", "lavfi", "-i",
                                       "sine=d=10", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", clip}));
    // The two parts last 2.5 s and 3.25 s, which gives the 5.75 s expected of the joined clip
    // below.
    const std::vector<StudioSegment> kept{{1.5, 4}, {6, 9.25}};
    // Each part is cut out and its timestamps are set back to start at 0, so that concat can put
    // them end to end. The a=0 leaves the sound out of the join.
    EXPECT_EQ(LiveFrameStore::commitArguments(kept, clip, 10, "/o.mp4").at(4),
              "[0:v]trim=start=1.500:end=4.000,setpts=PTS-STARTPTS[v0];[0:v]trim=start=6.000:end=9.250,"
              "setpts=PTS-STARTPTS[v1];[v0][v1]concat=n=2:v=1:a=0[out]");
    struct Case {
        std::vector<StudioSegment> segments;
        double seconds;
    };
    // The second case keeps everything from 0 to 10 of a 10 s clip, so there is nothing to cut and
    // the length must not change.
    for (const Case& c : {Case{kept, 5.75}, Case{{{0, 10}}, 10.0}}) {
        std::vector<double> progress;
        const auto out = testsupport::run(
            LiveFrameStore::commit(c.segments, clip, 10, [&](double p) { progress.push_back(p); }));
        ASSERT_TRUE(out);
        EXPECT_TRUE(LiveFrameStore::isStoredFrame(*out));
        EXPECT_TRUE(QFileInfo(*out).fileName().startsWith("frame_"));
        // One line is printed for each stream, so the bare word "video" shows that the source's
        // sine tone has not come along.
        const QString streams = testsupport::ffprobe({"-show_entries", "stream=codec_type", "-of", "csv=p=0", *out});
        EXPECT_EQ(streams, "video") << "the sound is dropped";
        const double duration =
            testsupport::ffprobe({"-show_entries", "format=duration", "-of", "csv=p=0", *out}).toDouble();
        EXPECT_NEAR(duration, c.seconds, 0.15);
        EXPECT_FALSE(progress.empty());
    }
    // A source ffmpeg cannot read leaves no file behind, finished or partial.
    const QStringList before = QDir(LiveFrameStore::folder()).entryList(QDir::Files);
    EXPECT_FALSE(testsupport::run(LiveFrameStore::commit(kept, home.path("missing.mp4"), 10)));
    // Unlike the missing file, this one exists and can be opened, but it holds no video, so the
    // failure comes at a later point.
    testsupport::writeFile(home.path("broken.mp4"), QByteArray(4096, 'x'));
    EXPECT_FALSE(testsupport::run(LiveFrameStore::commit({}, home.path("broken.mp4"), 10)));
    EXPECT_EQ(QDir(LiveFrameStore::folder()).entryList(QDir::Files), before);
}

// A saved entry naming `video`, made for a canvas of w x h.
LiveFrameEntry storedFrameEntry(const QString& video, int w, int h)
{
    // Just the video and the canvas size differ between these entries; the length is 3 and the
    // studio data, rects and texts are empty.
    const auto e = testsupport::run(LiveFrameStore::saveEntry(video, 3, Json::object(), Json::array(), Json::array(),
                                                              std::nullopt, std::nullopt, w, h));
    EXPECT_TRUE(e);
    // A failed save is reported by the check above, and the test goes on with an empty entry
    // instead of reading a missing value.
    return e.value_or(LiveFrameEntry{});
}

TEST(LiveFrameStore, EntriesAreListedNewestFirstAndVideosGoWithTheirLastUser)
{
    testsupport::IsolatedHome home;
    const QString dir = LiveFrameStore::folder();
    QDir().mkpath(dir);
    const QString shared = dir + "/frame_1.mp4", own = dir + "/frame_2.mp4", gone = dir + "/frame_3.mp4";
    // The third video is never written, so the entry naming it must be left out of the listing
    // although its meta file is sound.
    for (const QString& v : {shared, own})
        testsupport::writeFile(v, QByteArray(2048, 'v'));
    const LiveFrameEntry landscape = storedFrameEntry(shared, 1280, 720);
    const LiveFrameEntry anySize = storedFrameEntry(own, 0, 0);
    storedFrameEntry(gone, 1280, 720); // its video is missing
    // This meta file parses as JSON but names no video, so it must not show up in the listing
    // either.
    testsupport::writeFile(dir + "/frame_9_meta.json", QByteArray(R"({"video": ""})"));
    const LiveFrameEntry portrait = storedFrameEntry(shared, 1080, 1920);

    std::vector<QString> listed;
    for (const LiveFrameEntry& e : LiveFrameStore::list())
        listed.push_back(e.path);
    // The entries were saved in the order landscape, any size, portrait, and they come back
    // reversed.
    EXPECT_EQ(listed, (std::vector<QString>{portrait.path, anySize.path, landscape.path}));
    EXPECT_EQ(portrait.createdTime().toMSecsSinceEpoch(), portrait.created);
    EXPECT_EQ(portrait.createdTime().timeSpec(), Qt::LocalTime);

    EXPECT_EQ(LiveFrameStore::last(1280, 720)->path, anySize.path) << "1080 x 1920 skipped, any size kept";
    // A canvas with a side of 0 does not filter, so the newest entry wins whatever its shape.
    EXPECT_EQ(LiveFrameStore::last(0, 720)->path, portrait.path);
    EXPECT_EQ(LiveFrameStore::last(0, 0)->path, portrait.path);

    // Deleting an entry removes its meta file at once, but the video stays as long as another
    // entry names it. The shared video therefore outlasts the landscape entry and goes with the
    // portrait one.
    EXPECT_TRUE(LiveFrameStore::deleteEntry(landscape));
    EXPECT_FALSE(QFile::exists(landscape.path));
    EXPECT_TRUE(QFile::exists(shared)) << "the portrait entry still uses it";
    EXPECT_TRUE(LiveFrameStore::deleteEntry(portrait));
    EXPECT_FALSE(QFile::exists(shared));

    // A meta file that cannot be read might name the video: it stays.
    testsupport::writeFile(dir + "/frame_8_meta.json", QByteArray("{not json"));
    EXPECT_TRUE(LiveFrameStore::deleteEntry(anySize));
    EXPECT_TRUE(QFile::exists(own));
    EXPECT_EQ(LiveFrameStore::sizeBytes(own), 2048);
    EXPECT_EQ(LiveFrameStore::sizeBytes(shared), 0);
}

TEST(LiveFrameStore, PathsOutsideTheFolderAreNeverDeleted)
{
    testsupport::IsolatedHome home;
    const QString dir = LiveFrameStore::folder();
    const QString files = QFileInfo(dir).path();
    QDir().mkpath(dir + "/sub");
    // This folder's name starts like the store's own, so a check that merely compared the
    // beginning of the path would let it through.
    QDir().mkpath(files + "/live_frames_old");
    const QString outside = files + "/x.mp4";
    const QStringList victims{outside, files + "/live_frames_old/x.mp4", dir + "/sub/x.mp4"};
    for (const QString& v : victims)
        testsupport::writeFile(v, QByteArray(2048, 'o'));
    // The link lies in the store but leads out of it, so its own path alone does not show where
    // the file is.
    ASSERT_TRUE(QFile::link(outside, dir + "/link.mp4"));

    // The paths climb out with "..", use the folder with the similar name, go through the link,
    // point into a subfolder, or name the folder itself or nothing.
    const QStringList refused{dir + "/../x.mp4", dir + "_old/x.mp4", dir + "/link.mp4", dir + "/sub/x.mp4",
                              dir + "/sub/../../x.mp4", dir, dir + "/", QString()};
    for (const QString& path : refused) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(LiveFrameStore::isStoredFrame(path));
        EXPECT_FALSE(LiveFrameStore::remove(path));
        const LiveFrameEntry e = storedFrameEntry(path, 0, 0);
        // The result is false because the video was refused, yet the entry's meta file is deleted
        // all the same.
        EXPECT_FALSE(LiveFrameStore::deleteEntry(e));
        EXPECT_FALSE(QFile::exists(e.path)) << "the meta file itself is the store's";
    }
    for (const QString& v : victims)
        EXPECT_TRUE(QFile::exists(v)) << v.toStdString();
    EXPECT_TRUE(QFileInfo(dir + "/link.mp4").isSymLink());

    const QString inside = dir + "/frame_5.mp4";
    testsupport::writeFile(inside, QByteArray(10, 'i'));
    EXPECT_TRUE(LiveFrameStore::isStoredFrame(inside));
    // A path with ".." is judged by where it ends up: this one leads back to frame_5.mp4 in the
    // folder and is accepted.
    EXPECT_TRUE(LiveFrameStore::remove(dir + "/sub/../frame_5.mp4"));
    EXPECT_FALSE(QFile::exists(inside));
    EXPECT_TRUE(LiveFrameStore::remove(inside)) << "already absent counts as deleted";
}

TEST(LiveFrameStore, CopiesOfStillsNeverShareAName)
{
    testsupport::IsolatedHome home;
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString png = home.path("in.png");
    // The only dot is in the folder's name. Looking for an extension in the whole path would find
    // "folder/picture", so it has to be sought in the file name.
    const QString bare = home.path("dotted.folder/picture"); // no extension of its own
    QDir().mkpath(QFileInfo(bare).path());
    // The format is named because QImage otherwise guesses it from the file's extension, and the
    // second file has none.
    ASSERT_TRUE(picture.save(png, "PNG") && picture.save(bare, "PNG"));
    const QRegularExpression form(QStringLiteral(R"(^still_\d{13}\.(png|jpg)$)"));
    const auto first = testsupport::run(LiveFrameStore::copyStill(png));
    // The same source is copied again straight away, when a name made from the time alone could
    // easily repeat.
    const auto second = testsupport::run(LiveFrameStore::copyStill(png));
    const auto third = testsupport::run(LiveFrameStore::copyStill(bare));
    ASSERT_TRUE(first && second && third);
    EXPECT_NE(*first, *second);
    for (const QString& copy : {*first, *second, *third})
        EXPECT_TRUE(form.match(QFileInfo(copy).fileName()).hasMatch()) << copy.toStdString();
    // Without an extension to take over, the copy is named .jpg, even though the picture in it was
    // saved as PNG.
    EXPECT_TRUE(third->endsWith(".jpg"));
    EXPECT_EQ(testsupport::run(LiveFrameStore::copyStill(*first)), *first) << "a stored still is used as it is";
}

TEST(LiveFrameStore, SizeTexts)
{
    // Megabytes start at a tenth: 104858 is just over 1048576 / 10 and gives 0.1 MB. Below that,
    // kilobytes are rounded: 100000 / 1024 = 97.66 gives 98 KB and 1.5 gives 2 KB. Zero and
    // negative sizes are both shown as 0 MB.
    const struct {
        qint64 bytes;
        const char* text;
    } cases[] = {{0, "0 MB"}, {-5, "0 MB"}, {104858, "0.1 MB"}, {100000, "98 KB"}, {1048576, "1.0 MB"},
                 {1536, "2 KB"}, {5 * 1048576 + 1048576 / 2, "5.5 MB"}};
    for (const auto& c : cases)
        EXPECT_EQ(LiveFrameStore::formatSize(c.bytes), c.text) << c.bytes;
}

// Answers held by the test and released in any order.
struct HeldPicks {
    // Keyed by the number of the request, counted from 1; calling the stored function gives that
    // request its answer.
    std::map<int, std::function<void(std::optional<std::uint32_t>)>> pending;
    int asked = 0;
};

QCoro::Task<std::optional<std::uint32_t>> heldPick(std::shared_ptr<HeldPicks> held)
{
    // The shared pointer is taken by value, so the coroutine keeps the record alive while it is
    // suspended.
    const int n = ++held->asked;
    // The outer optional says whether an answer has come, the inner one whether it holds a colour.
    // Thus an answer of "no colour" ends the wait as well.
    auto result = std::make_shared<std::optional<std::optional<std::uint32_t>>>();
    held->pending[n] = [result](std::optional<std::uint32_t> c) { *result = c; };
    while (!*result)
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    co_return **result;
}

TEST(StudioPickRing, SamplesAreThrottledAndAnOlderAnswerIsDropped)
{
    // The sampler reads the time through a callback, so the test moves the clock by hand and does
    // not depend on the machine's speed.
    qint64 now = 10'000;
    auto held = std::make_shared<HeldPicks>();
    ChromaSampler sampler([held](double, double) { return heldPick(held); }, [&] { return now; });
    std::vector<std::uint32_t> applied;
    QObject::connect(&sampler, &ChromaSampler::picked, [&](std::uint32_t c) { applied.push_back(c); });

    EXPECT_TRUE(sampler.sample({0.5, 0.5}, false));
    now += 100;
    EXPECT_FALSE(sampler.sample({0.6, 0.5}, false)); // 100 ms later: one request only
    now += 20;
    // 120 ms after the first request the next is let through, while 100 ms was too soon.
    EXPECT_TRUE(sampler.sample({0.7, 0.5}, false));
    EXPECT_TRUE(sampler.sample({0.8, 0.5}, true));   // forced
    // Four samples were tried and one was throttled, so exactly three requests are waiting. Their
    // numbers follow the accepted samples: 1 at 0.5, 2 at 0.7 and 3 at 0.8.
    ASSERT_TRUE(waitUntil([&] { return held->pending.size() == 3; }, 10000));

    held->pending[2](0xFF00FF00u); // the second answers first
    ASSERT_TRUE(waitUntil([&] { return applied.size() == 1; }, 10000));
    held->pending[1](0xFFFF0000u); // older than the one applied: dropped
    held->pending[3](std::nullopt); // no colour: nothing changes
    // The waiting requests look for their answer every 5 ms, so 60 ms gives both late answers time
    // to arrive and a wrongly applied one time to show.
    testsupport::spin(60);
    EXPECT_EQ(applied, (std::vector<std::uint32_t>{0xFF00FF00u}));
}

} // namespace
