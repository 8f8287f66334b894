// Odd picked media, each made at test time and taken from the pick's item building
// through the import flow; every copy is checked with ffprobe and exported as the one
// step of a project. Then the flow's own rules: a cancel in the middle of a batch and
// the prompt's camera mode.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>
#include <memory>

#include "app/models/video_file_item.h"
#include "app/widgets/media_normalize_flow.h"
#include "app/services/media_normalize_index.h"
#include "app/services/media_normalize_service.h"
#include "app/services/media_service.h"
#include "app/services/normalize_progress_controller.h"
#include "app/widgets/normalize_prompt_dialog.h"
#include "engine_qt/embedding.h"
#include "frame_forge/frame_forge.h"
#include "media_fixtures.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/test_files.h"
#include "support/test_paths.h"

using testsupport::run;
using Json = nlohmann::ordered_json;
namespace fx = mediafixtures;

namespace {

// The streams of a file as ffprobe reports them.
struct Facts {
    // Holds the first video stream and stays null when the file has none.
    Json video;
    bool hasAudio = false;
    QString rotation; // display-matrix rotation, empty when none
};

Facts factsOf(const QString& path)
{
    Facts f;
    const QString out = fx::ffprobe({"-show_streams", "-of", "json", path});
    const Json doc = Json::parse(out.toStdString(), nullptr, false);
    // A missing "streams" key is read as an empty list, so the loop does nothing and the facts
    // keep their defaults.
    for (const auto& s : doc.value("streams", Json::array())) {
        if (s.value("codec_type", "") == "audio")
            f.hasAudio = true;
        // The audio check comes before this line because every stream other than the first video
        // one is skipped here.
        if (s.value("codec_type", "") != "video" || !f.video.is_null())
            continue;
        f.video = s;
        for (const auto& sd : s.value("side_data_list", Json::array()))
            if (sd.contains("rotation"))
                f.rotation = QString::number(sd["rotation"].get<int>());
    }
    return f;
}

// A missing key reads as an empty string, so a comparison fails with a readable message instead of
// an exception.
std::string text(const Json& v, const char* key)
{
    return v.value(key, std::string());
}

// One imported item as the only step of a project in the store's own form (a
// full-frame video box of a 360 x 640 template), rendered at 25 fps by the export
// tool into <folder>/out/step_0.mp4. Checks the video's codec, pixel format and frame
// count against the step length the export reports; returns the video's path.
QString expectExportsAsOneStep(const QString& folder, VideoFileItem item)
{
    constexpr int kFps = 25;
    // The item was passed by value, so the caller's own id is untouched.
    item.id = QStringLiteral("only");
    const Json box = {{"type", "video"}, {"postions", {{"w", 360}, {"h", 640}, {"x", 0}, {"y", 0}}}};
    const Json templ = {{"id", 1}, {"json", {{"width", 360}, {"height", 640}, {"input", {box}}}}};
    const Json step = {{"templateSource", templ}, {"inputStates", {{"0", {{"videoFiles", {item.toJson()}}}}}}};
    const Json project = {{"id", "intake"}, {"name", "intake"}, {"steps", {step}}};
    // The checks in this function are EXPECT ones because a fatal ASSERT cannot be used in a
    // function that returns a value; each later step therefore has to cope with an earlier
    // failure.
    EXPECT_TRUE(testsupport::writeFile(folder + "/project.json", QByteArray::fromStdString(project.dump())));

    QProcess tool;
    tool.start(QString::fromStdString(testsupport::builtProgram(EXPORT_PROJECT_TOOL)),
               {folder, "--render-steps", folder + "/out", "--fps", QString::number(kFps)});
    // The wait ends after four minutes at the latest, and a tool that is still running then counts
    // as failed.
    const bool finished = tool.waitForFinished(240000);
    const QString out = QString::fromUtf8(tool.readAllStandardOutput());
    EXPECT_TRUE(finished && tool.exitCode() == 0) << tool.readAllStandardError().toStdString();
    // "step 0: 360x640, 2.000 s at 25 fps"
    const QString length = out.section(QStringLiteral(", "), 1).section(QLatin1Char(' '), 0, 0);
    const double seconds = length.toDouble();
    EXPECT_GT(seconds, 0.0) << out.toStdString();

    const QString video = folder + "/out/step_0.mp4";
    const Json probe = Json::parse(fx::ffprobe({"-count_frames", "-select_streams", "v:0", "-show_entries",
                                                "stream=codec_name,pix_fmt,nb_read_frames", "-of", "json", video})
                                       .toStdString(),
                                   nullptr, false);
    // Unreadable ffprobe output or an empty stream list falls back to an empty object, so the
    // checks below report empty strings instead of throwing.
    const Json streams = probe.is_object() ? probe.value("streams", Json::array()) : Json::array();
    const Json stream = streams.empty() ? Json::object() : streams[0];
    EXPECT_EQ(text(stream, "codec_name"), "h264");
    EXPECT_EQ(text(stream, "pix_fmt"), "yuv420p");
    // The frames are counted by decoding, not taken from the header: 2.000 s at 25 fps must give
    // 50. ffprobe writes the count as a JSON string, hence the detour through text().
    EXPECT_EQ(QString::fromStdString(text(stream, "nb_read_frames")).toLong(), std::lround(kFps * seconds));
    return video;
}

// An isolated home whose Downloads folder lies inside it, the export plug-in for clip
// frames, a screen to run the flow from, and the prompt answered by the test.
class FlowHome : public ::testing::Test {
public:
    void SetUp() override
    {
        fx::keepDownloadsInside(home);
        FrameForgePluginRegisterWithRegistrar(embedding.pluginRegistry()->registrarForPlugin("FrameForgePlugin"));
        // Stands in for the dialog: it records what the flow asked about and returns the choice as
        // it is at that moment, so a test can change its answer between two flows.
        MediaNormalizeFlow::setPromptForTesting([this](const std::vector<NormalizeProbe>& probes, int total) {
            prompted = probes;
            promptTotal = total;
            return choice;
        });
    }
    void TearDown() override
    {
        // The hooks are static and the prompt hook holds a pointer to this fixture, so both must
        // be cleared before the fixture goes away.
        MediaNormalizeFlow::setPromptForTesting(nullptr);
        MediaNormalizeFlow::setFileStartedForTesting(nullptr);
    }
    QString path(const QString& name) const { return home.path(name.toStdString()); }
    QString copiesDir() const { return MediaNormalizeService::getStorageDir(); }
    // Bare file names, not paths; a folder that was never created gives an empty list.
    QStringList copies() const { return QDir(copiesDir()).entryList(QDir::Files); }

    std::vector<VideoFileItem> pick(const QStringList& files) { return run(MediaService::itemsForPickedFiles(files)); }
    // Takes the items by value, so a test can still compare its own list with the result. No value
    // back means that the pick was abandoned; an empty list means that the flow ended with nothing
    // to import.
    std::optional<std::vector<VideoFileItem>> flow(std::vector<VideoFileItem> items)
    {
        return run(MediaNormalizeFlow::processPicked(&screen, std::move(items)));
    }

    testsupport::IsolatedHome home;
    engine_qt::Embedding embedding;
    QWidget screen;
    // The answer given by the prompt hook. An empty value stands for a prompt closed without a
    // button.
    std::optional<NormalizeChoice> choice = NormalizeChoice::convertAndImport;
    std::vector<NormalizeProbe> prompted;
    // Counts all picked files, while prompted holds only those that the flow asks about.
    int promptTotal = 0;
};

// ---- the odd-input table ---------------------------------------------------------

struct OddRun {
    // The checks in the table are free lambdas, so they reach the fixture through this pointer;
    // that is why the members of FlowHome are public.
    FlowHome* home;
    QString source;
    std::vector<VideoFileItem> picked;
    std::optional<std::vector<VideoFileItem>> imported;
};

struct OddInput {
    const char* name;
    const char* file;
    std::vector<QStringList> make; // ffmpeg runs; "{out}" is the file, "{tmp}" a scratch file
    std::optional<NormalizeChoice> choice;
    // Runs after the flow and before the export. A failed ASSERT in it leaves only the check, not
    // the test, so the test body goes on and must not rely on imported being set.
    std::function<void(OddRun&)> check;
};

void expectPlainCopy(const QString& copy, int width, int height)
{
    const Facts f = factsOf(copy);
    EXPECT_EQ(text(f.video, "codec_name"), "h264");
    EXPECT_EQ(text(f.video, "pix_fmt"), "yuv420p");
    EXPECT_EQ(f.video.value("width", 0), width);
    EXPECT_EQ(f.video.value("height", 0), height);
    // ffprobe gives the stored size, so together with the width and height this shows that the
    // turn is in the pixels and not merely noted in the container.
    EXPECT_TRUE(f.rotation.isEmpty() || f.rotation == "0") << f.rotation.toStdString();
}

// Sizes and lengths are the least that shows each case: every copy is also exported.
const QStringList kTone{"-f", "lavfi", "-i", "sine=frequency=440:duration=1"};

// The rotated rows need two ffmpeg runs: one encodes to the scratch file, the next copies the
// stream and adds the turn. The rows build their arguments from kTone while they are initialised,
// so kTone has to be defined above the table.
const OddInput kOddInputs[] = {
    {"Hevc10Rotated", "hevc10.mp4",
     {QStringList{"-f", "lavfi", "-i", "testsrc=size=320x176:rate=25:duration=1"} + kTone
          + QStringList{"-c:v", "libx265", "-x265-params", "log-level=error", "-pix_fmt", "yuv420p10le", "-c:a", "aac",
                        "-shortest", "{tmp}"},
      {"-i", "{tmp}", "-c", "copy", "-metadata:s:v:0", "rotate=90", "{out}"}},
     NormalizeChoice::convertAndImport,
     [](OddRun& r) {
         // Fatal, because the next line reads the first entry.
         ASSERT_EQ(r.home->prompted.size(), 1u);
         EXPECT_EQ(r.home->prompted[0].reasonChip(), "10-bit");
         ASSERT_TRUE(r.imported);
         ASSERT_EQ(r.imported->size(), 1u);
         const QString copy = r.imported->front().path;
         EXPECT_TRUE(copy.startsWith(r.home->copiesDir()));
         expectPlainCopy(copy, 176, 320); // upright: sides swapped
         EXPECT_TRUE(factsOf(copy).hasAudio);
         EXPECT_NEAR(double(r.imported->front().durationMs), 1000, 150);
     }},
    {"H264Rotated", "turned.mp4",
     {QStringList{"-f", "lavfi", "-i", "testsrc=size=320x180:rate=25:duration=1", "-pix_fmt", "yuv420p", "{tmp}"},
      {"-i", "{tmp}", "-c", "copy", "-metadata:s:v:0", "rotate=90", "{out}"}},
     NormalizeChoice::convertAndImport,
     [](OddRun& r) {
         // A turn alone is no reason to convert: nothing is asked and the item keeps pointing at
         // the source itself.
         EXPECT_TRUE(r.home->prompted.empty());
         ASSERT_TRUE(r.imported);
         EXPECT_EQ(r.imported->front().path, r.source);
         const auto probe = run(MediaNormalizeService::probe(r.source, true));
         ASSERT_TRUE(probe);
         EXPECT_FALSE(probe->needsConversion());
         // The probe has to agree with ffprobe in sign as well, since both are compared as text.
         EXPECT_EQ(QString::number(probe->rotation), factsOf(r.source).rotation);
         ASSERT_TRUE(r.picked.front().thumbnail);
         QImage thumb;
         thumb.loadFromData(*r.picked.front().thumbnail);
         EXPECT_GT(thumb.height(), thumb.width()); // stands as a player shows it
     }},
    {"OddSizedVp9", "odd.webm",
     {{"-f", "lavfi", "-i", "testsrc=size=319x179:rate=25:duration=1", "-c:v", "libvpx-vp9", "-pix_fmt", "yuv420p10le",
       "-deadline", "realtime", "-cpu-used", "8", "{out}"}},
     NormalizeChoice::convertAndImport,
     [](OddRun& r) {
         ASSERT_TRUE(r.imported);
         ASSERT_EQ(r.imported->size(), 1u);
         // yuv420p stores colour at half the width and height, so both sides must be even: 319x179
         // loses one column and one row.
         expectPlainCopy(r.imported->front().path, 318, 178);
         EXPECT_TRUE(MediaNormalizeFlow::lastFailureLines().isEmpty());
     }},
    {"AudioOnly", "voice.mp4", {QStringList{"-f", "lavfi", "-i", "sine=duration=1", "-c:a", "aac", "{out}"}},
     NormalizeChoice::convertAndImport,
     [](OddRun& r) {
         // The list is set but empty: the flow ran to its end and dropped the file, with the
         // reason in the failure line.
         ASSERT_TRUE(r.imported);
         EXPECT_TRUE(r.imported->empty());
         EXPECT_EQ(MediaNormalizeFlow::lastFailureLines(), QStringList{"voice.mp4 (no picture (audio only))"});
         EXPECT_TRUE(r.home->copies().isEmpty());
         EXPECT_TRUE(run(MediaNormalizeIndex::loadAll()).empty());
     }},
    {"AudioOnlySkipped", "voice.mp4", {QStringList{"-f", "lavfi", "-i", "sine=duration=1", "-c:a", "aac", "{out}"}},
     NormalizeChoice::skipConvertible,
     [](OddRun& r) {
         // The answer that skips convertible files does not silence this one: a file without a
         // picture is still reported.
         ASSERT_TRUE(r.imported);
         EXPECT_TRUE(r.imported->empty());
         EXPECT_EQ(MediaNormalizeFlow::lastFailureLines().size(), 1);
     }},
    {"CameraFastConvert", "cam.mts",
     {QStringList{"-f", "lavfi", "-i", "testsrc=size=640x360:rate=60:duration=1"} + kTone
          + QStringList{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", "-f",
                        "mpegts", "{out}"}},
     NormalizeChoice::quickImport,
     [](OddRun& r) {
         ASSERT_EQ(r.home->prompted.size(), 1u);
         EXPECT_TRUE(NormalizePromptDialog::isCameraMode(r.home->prompted));
         ASSERT_TRUE(r.imported);
         const Facts f = factsOf(r.imported->front().path);
         EXPECT_EQ(text(f.video, "codec_name"), "h264");
         // A quick import keeps the 60 fps of the recording; the next row makes a full conversion
         // of the same input and ends at 30.
         EXPECT_EQ(text(f.video, "r_frame_rate"), "60/1"); // the stream itself, copied
         EXPECT_EQ(f.video.value("height", 0), 360);
     }},
    {"CameraConvert", "cam.mts",
     {QStringList{"-f", "lavfi", "-i", "testsrc=size=640x360:rate=60:duration=1"} + kTone
          + QStringList{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", "-f",
                        "mpegts", "{out}"}},
     NormalizeChoice::convertAndImport,
     [](OddRun& r) {
         ASSERT_TRUE(r.imported);
         const Facts f = factsOf(r.imported->front().path);
         EXPECT_EQ(text(f.video, "r_frame_rate"), "30/1");
         EXPECT_EQ(f.video.value("height", 0), 360); // under 1080 lines: kept
         EXPECT_EQ(text(f.video, "pix_fmt"), "yuv420p");
     }},
    {"Truncated", "cut.mp4",
     {QStringList{"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2", "-pix_fmt", "yuv420p", "{out}"}},
     NormalizeChoice::convertAndImport,
     [](OddRun& r) {
         // ffmpeg by default writes the index of an MP4 at its end, so cutting the file removes
         // what is needed to read it. The flow still asks about it, and the conversion is what
         // fails.
         ASSERT_EQ(r.home->prompted.size(), 1u);
         EXPECT_EQ(r.home->prompted[0].reasonChip(), "Unknown");
         ASSERT_TRUE(r.imported);
         EXPECT_TRUE(r.imported->empty());
         const QStringList lines = MediaNormalizeFlow::lastFailureLines();
         ASSERT_EQ(lines.size(), 1);
         EXPECT_TRUE(lines[0].startsWith("cut.mp4 (FFmpeg failed: ")) << lines[0].toStdString();
         // The error itself on one short line, without the converter's version banner.
         EXPECT_FALSE(lines[0].contains("ffmpeg version")) << lines[0].toStdString();
         EXPECT_FALSE(lines[0].contains("configuration:")) << lines[0].toStdString();
         EXPECT_FALSE(lines[0].contains('\n')) << lines[0].toStdString();
         // The file name, the fixed words and the closing bracket take 25 characters, so 40 leaves
         // a little room beyond the limit on the error text.
         EXPECT_LE(lines[0].size(), 40 + MediaNormalizeService::kFailureTextChars) << lines[0].toStdString();
         // Longer than the line with nothing after the colon, so some error text is really there.
         EXPECT_GT(lines[0].size(), QStringLiteral("cut.mp4 (FFmpeg failed: )").size());
         // The listing takes in every file in the folder, so a partial copy left by the failed run
         // would show here too.
         EXPECT_TRUE(r.home->copies().isEmpty()) << r.home->copies().join(',').toStdString();
     }},
};

// Joins the fixture with the table, so each row runs in a home, engine and prompt hook of its own.
class OddInputs : public FlowHome, public ::testing::WithParamInterface<OddInput> {};

TEST_P(OddInputs, FromPickThroughTheFlow)
{
    const OddInput& c = GetParam();
    // Must be set before the flow runs, because the prompt hook reads it when asked.
    choice = c.choice;
    OddRun r{this, path(QStringLiteral("in/") + c.file), {}, {}};
    QDir().mkpath(path("in"));
    // The arguments are copied because the placeholders are replaced in place and the table is
    // const.
    for (QStringList args : c.make) {
        args.replaceInStrings("{out}", r.source);
        args.replaceInStrings("{tmp}", path("in/scratch.mp4"));
        ASSERT_TRUE(fx::ffmpeg(args)) << args.join(' ').toStdString();
    }
    // The cut is made after ffmpeg has finished and is tied to the row's name; if the row were
    // renamed without this line, its file would stay whole.
    if (QString(c.name) == "Truncated") {
        QFile f(r.source);
        ASSERT_TRUE(f.resize(f.size() * 6 / 10));
    }
    r.picked = pick({r.source});
    ASSERT_EQ(r.picked.size(), 1u);
    // At pick time even the audio-only and the cut file count as clips; sorting them out is left
    // to the flow.
    EXPECT_FALSE(r.picked[0].isImage);
    r.imported = flow(r.picked);
    c.check(r);
    // Every converted copy goes through the export as it is.
    for (const VideoFileItem& item : r.imported.value_or(std::vector<VideoFileItem>{}))
        if (item.path.startsWith(copiesDir())) {
            // Only files in the copies folder are exported here; a source that is used where it
            // lies, as in H264Rotated, is passed over.
            SCOPED_TRACE("export of " + item.path.toStdString());
            expectExportsAsOneStep(path("export"), item);
        }
    // Nothing half-written is ever left behind.
    for (const auto& name : copies())
        EXPECT_FALSE(name.endsWith(".part")) << name.toStdString();
}

// The row's name becomes the last part of the test's name, so it must be unique and made of
// letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Table, OddInputs, ::testing::ValuesIn(kOddInputs),
                         [](const ::testing::TestParamInfo<OddInput>& i) { return std::string(i.param.name); });

// Variable frame timing shows only in the scan, so it goes through convertSingle.
TEST_F(FlowHome, VariableFrameRateThroughConvertSingle)
{
    QDir().mkpath(path("in"));
    const QString source = path("in/vfr.mp4");
    // Every odd frame comes 0.4 of a frame late. At 40 ms a frame the times are 0, 56, 80 and 136
    // ms, so the gaps switch between 56 and 24 while the average stays 25 fps. The fine time base
    // and the passthrough mode keep ffmpeg from evening them out.
    ASSERT_TRUE(fx::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=3", "-vf",
                            "settb=1/1000,setpts='(N+0.4*mod(N\\,2))/25/TB'", "-fps_mode", "passthrough",
                            "-enc_time_base:v", "1/1000", "-c:v", "libx264", "-pix_fmt", "yuv420p", source}));
    const auto probe = run(MediaNormalizeService::probe(source));
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->reasonChip(), "Smooth");
    EXPECT_EQ(probe->cfrFps, 25);
    auto items = pick({source});
    // The item is changed in place: on success its path names the converted copy, which the
    // following lines read.
    ASSERT_TRUE(run(MediaNormalizeFlow::convertSingle(&screen, VideoFixOptions{}, &items[0])));
    const Facts f = factsOf(items[0].path);
    // The two rates agree only when the frames are evenly spaced, so both are checked.
    EXPECT_EQ(text(f.video, "r_frame_rate"), "25/1");
    EXPECT_EQ(text(f.video, "avg_frame_rate"), "25/1");
    // Asked again with the same options, the copy is reused.
    auto again = pick({source});
    ASSERT_TRUE(run(MediaNormalizeFlow::convertSingle(&screen, VideoFixOptions{}, &again[0])));
    // The second pick started from the source again, so an equal path can only come from the
    // conversion call.
    EXPECT_EQ(again[0].path, items[0].path);
}

// Photos turned by their metadata were made upright at pick time; the flow passes them
// and the export draws them upright.
TEST_F(FlowHome, TurnedPhotosPassThrough)
{
    ASSERT_TRUE(testsupport::writeFile(path("in/turned.jpg"), fx::jpegWithOrientation(fx::halves(64, 32), 6)));
    ASSERT_TRUE(fx::writeHeic(fx::halves(64, 32), path("in/phone.heic"), heif_orientation_rotate_90_cw));
    const auto items = pick({path("in/turned.jpg"), path("in/phone.heic")});
    const auto imported = flow(items);
    ASSERT_TRUE(imported);
    ASSERT_EQ(imported->size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(items[i].name.toStdString());
        // The flow makes no further copy: the path is still the one set when the item was built.
        EXPECT_EQ((*imported)[i].path, items[i].path);
        EXPECT_TRUE(fx::upright(QImage((*imported)[i].path)));
        // The project and the video have fixed names within a folder, so each item needs a folder
        // of its own.
        const QString folder = path(QStringLiteral("export%1").arg(i));
        const QString video = expectExportsAsOneStep(folder, (*imported)[i]);
        // A frame from one second into the step is taken from the finished video, so the check
        // covers what the export drew and not just the photo file.
        ASSERT_TRUE(fx::ffmpeg({"-ss", "1", "-i", video, "-frames:v", "1", folder + "/frame.png"}));
        EXPECT_TRUE(fx::upright(QImage(folder + "/frame.png")));
    }
    EXPECT_TRUE(prompted.empty());
}

// ---- the flow's own rules ----------------------------------------------------------

TEST_F(FlowHome, CancellingTheSecondOfThreeKeepsTheFirst)
{
    QDir().mkpath(path("in"));
    QStringList files;
    for (const char* name : {"a.mp4", "b.mp4", "c.mp4"}) {
        files << path(QStringLiteral("in/") + name);
        ASSERT_TRUE(fx::hevcClip(files.back()));
    }
    files << path("in/fine.mp4");
    // This clip is plain 8-bit H.264 and needs no conversion. It comes last, to show that a cancel
    // does not take files that are merely passed on.
    ASSERT_TRUE(fx::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x96:rate=25:duration=1", "-pix_fmt", "yuv420p",
                            files.back()}));
    // The count starts at 1, so the token is cancelled as b.mp4 begins, when a.mp4 is already
    // done.
    MediaNormalizeFlow::setFileStartedForTesting([](NormalizeProgressController& c) {
        if (c.current == 2)
            c.cancelToken->cancel();
    });
    const auto imported = flow(pick(files));
    ASSERT_TRUE(imported);
    // What remains is the copy of a.mp4 and fine.mp4 at its own path. The cancelled b.mp4 and the
    // c.mp4 after it are left out, and neither counts as a failure.
    ASSERT_EQ(imported->size(), 2u);
    EXPECT_TRUE((*imported)[0].path.startsWith(copiesDir()));
    EXPECT_EQ((*imported)[1].path, files[3]);
    EXPECT_TRUE(MediaNormalizeFlow::lastFailureLines().isEmpty());
    // Three clips need converting, yet the total given to the prompt is 4 because it includes
    // fine.mp4.
    EXPECT_EQ(prompted.size(), 3u);
    EXPECT_EQ(promptTotal, 4);
}

TEST_F(FlowHome, PromptModesAndAnswers)
{
    // Builds a probe by hand; no such file exists, since the dialog works from these fields alone.
    // The extension is in capitals, so camera mode must not depend on case.
    auto camera = [](int w, int h) {
        NormalizeProbe p;
        p.path = "/in/cam.MTS";
        p.width = w;
        p.height = h;
        p.codec = "h264";
        p.pixFmt = "yuv420p";
        return p;
    };
    // One camera file out of one picked: camera mode, and no button to skip. The mixed dialog
    // below has the same file among three, and there the button appears.
    NormalizePromptDialog lone({camera(1920, 1080)}, 1);
    EXPECT_TRUE(lone.cameraMode());
    EXPECT_FALSE(lone.hasSkipButton());
    // Same codec and extension, but 3840x2160 is too large for camera mode, so the general title
    // is used.
    NormalizePromptDialog big({camera(3840, 2160)}, 1);
    EXPECT_FALSE(big.cameraMode());
    EXPECT_EQ(big.windowTitle(), "Format Conversion Needed");
    NormalizePromptDialog mixed({camera(1920, 1080)}, 3);
    EXPECT_TRUE(mixed.hasSkipButton());
    // Gives the answer directly, without showing the dialog or running its event loop.
    mixed.choose(NormalizeChoice::quickImport);
    EXPECT_EQ(mixed.answer(), NormalizeChoice::quickImport);

    // Closing the prompt without a button abandons the pick.
    QDir().mkpath(path("in"));
    ASSERT_TRUE(fx::hevcClip(path("in/h.mp4")));
    // With no choice set the hook returns an empty value, and the flow then returns no list at
    // all.
    choice.reset();
    EXPECT_FALSE(flow(pick({path("in/h.mp4")})));
    // The same file again, now skipped on purpose: the flow completes and returns a list, only
    // with nothing in it. Callers have to keep these two outcomes apart.
    choice = NormalizeChoice::skipConvertible;
    const auto skipped = flow(pick({path("in/h.mp4")}));
    ASSERT_TRUE(skipped);
    EXPECT_TRUE(skipped->empty());
}

} // namespace
