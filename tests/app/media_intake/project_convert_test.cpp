// Conversion of a project for upload on media made at test time, through the real
// export plug-in and ffmpeg: flat unique names, dedupe, size limits, files that are not
// media, a re-encoded turned clip with its sound, the scrambled project document and
// cancellation (also of a clip mid-conversion beside a real export); the plan and
// estimate rules as tables.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <nlohmann/json.hpp>

#include "app/models/project_model.h"
#include "app/services/frame_forge_service.h"
#include "app/services/jq_cipher.h"
#include "app/services/project_convert_service.h"
#include "app/services/reseller_config_service.h"
#include "engine_qt/embedding.h"
#include "frame_forge/frame_forge.h"
#include "support/event_wait.h"
#include "support/ffmpeg_tool.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/test_paths.h"
#include "support/test_files.h"

using testsupport::run;
using Json = nlohmann::ordered_json;

namespace {

Json convertTestTemplate(double boxW, double boxH)
{
    const Json box{{"x", 0}, {"y", 0}, {"w", boxW}, {"h", boxH}};
    Json body{{"name", "Upload"}, {"width", 1280}, {"height", 720}, {"isvideo", "false"},
              {"input", Json::array({Json{{"type", "video"}, {"diplayname", "Clip"}, {"postions", box}}})}};
    return Json{{"id", 501}, {"name", "Upload"}, {"size", "720"}, {"base_url", ""}, {"json", body}};
}

StepData convertTestStep(double boxW, double boxH, std::vector<VideoFileItem> items)
{
    const Json source = convertTestTemplate(boxW, boxH);
    StepData step(source, TemplateModel::fromJson(source), QStringLiteral("501"));
    step.inputs()[0].videoFiles = std::move(items);
    return step;
}

VideoFileItem convertTestItem(const QString& path, qint64 durationMs, bool image = false)
{
    return VideoFileItem(path, QFileInfo(path).fileName(), durationMs, QFileInfo(path).size(), image);
}

ProjectModel convertTestProject(std::vector<StepData> steps)
{
    const QDateTime created = QDateTime::fromString(QStringLiteral("2026-03-01T10:00:00"), Qt::ISODate);
    return ProjectModel(QStringLiteral("p_upload"), QStringLiteral("Upload test"), created, created, std::move(steps), 45, true);
}

class ProjectConvert : public ::testing::Test {
protected:
    void SetUp() override
    {
        FrameForgePluginRegisterWithRegistrar(embedding.pluginRegistry()->registrarForPlugin("FrameForgePlugin"));
    }
    QString path(const QString& name) const { return home.path("media/" + name.toStdString()); }
    QString clip(const QString& name, const QString& size = QStringLiteral("320x180"), int seconds = 2,
                 const QString& bitrate = QStringLiteral("400k"))
    {
        QDir().mkpath(home.path("media"));
        const QString out = path(name);
        EXPECT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i", QStringLiteral("testsrc2=size=%1:rate=25:duration=%2").arg(size).arg(seconds),
                                         "-f", "lavfi", "-i", QStringLiteral("sine=frequency=440:duration=%1").arg(seconds),
                                         "-c:v", "libx264", "-b:v", bitrate, "-pix_fmt", "yuv420p", "-c:a", "aac",
                                         "-f", "mp4", out}));
        return out;
    }
    // A PNG padded with zeros to exactly `bytes` (decoders stop at its end marker).
    QString picture(const QString& name, qint64 bytes)
    {
        QDir().mkpath(home.path("media"));
        const QString out = path(name);
        EXPECT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i", "color=c=red:s=64x64", "-frames:v", "1", out}));
        QFile f(out);
        EXPECT_TRUE(f.open(QIODevice::Append));
        f.write(QByteArray(int(bytes - f.size()), '\0'));
        return out;
    }
    QString staging(const QString& task) { return *ProjectConvertService::stagingFolderFor(task); }
    static ProjectModel decrypted(const ConvertedUploadItem& doc)
    {
        const QString text = JqCipher::decryptJson(testsupport::readFile(doc.stagePath), QString(),
                                                   ResellerConfigService::instance().jqSecret());
        return ProjectModel::parse(text.toStdString());
    }

    testsupport::IsolatedHome home;
    engine_qt::Embedding embedding;
};

std::vector<QString> convertTestNames(const ProjectConvertResult& r)
{
    std::vector<QString> out;
    for (const ConvertedUploadItem& i : r.items)
        out.push_back(i.driveName);
    return out;
}

} // namespace

TEST_F(ProjectConvert, NamesDedupeLimitsAndFilesThatAreNotMedia)
{
    const QString upper = clip("Clip.mp4");
    QDir().mkpath(home.path("media/other"));
    const QString lower = clip("other/clip.MP4");
    const QString fits = picture("fits.png", ProjectConvertService::kMaxImageBytes);
    const QString tooBig = picture("big.png", ProjectConvertService::kMaxImageBytes + 1);
    const QString notes = path("notes.mp3");
    testsupport::writeFile(notes, "not music at all");
    const QString key = home.path("ssh/id_ed25519");
    testsupport::writeFile(key, "-----BEGIN OPENSSH PRIVATE KEY-----");

    std::vector<StepData> steps;
    steps.push_back(convertTestStep(640, 360, {convertTestItem(upper, 2000)}));
    steps.push_back(convertTestStep(640, 360, {convertTestItem(upper, 2000), convertTestItem(lower, 2000)}));
    steps[0].bgMusicPath = notes;
    steps[1].voiceOverPath = key;
    StickerItem sticker;
    sticker.type = QStringLiteral("image");
    sticker.imagePath = fits;
    steps[1].stickers.push_back(sticker);
    steps.push_back(convertTestStep(640, 360, {convertTestItem(path("gone.mp4"), 2000)}));
    ProjectModel project = convertTestProject(std::move(steps));
    LBandItem band;
    band.filePath = tooBig;
    project.lbandItems.push_back(band);

    std::vector<std::pair<int, int>> seen;
    const ProjectConvertResult r = run(ProjectConvertService::convertProject(
        project, QSet<QString>(), {}, [&](int i, int n, double, const QString&) { seen.emplace_back(i, n); },
        staging("task_names")));

    EXPECT_EQ(convertTestNames(r), std::vector<QString>({"Clip.mp4", "clip_1.MP4", "fits.png", "project.jq"}));
    EXPECT_EQ(r.items[0].stagePath, upper); // sent unchanged, not copied
    EXPECT_EQ(r.items[0].mime, QStringLiteral("video/mp4"));
    EXPECT_TRUE(r.items[3].isProjectFile);
    EXPECT_TRUE(r.items[3].signature.startsWith("jq"));
    EXPECT_EQ(seen.back().second, 8);
    const QStringList expectedIssues{
        QStringLiteral("\"notes\" is not a photo, video or audio file — not sent."),
        QStringLiteral("\"id_ed25519\" is not a photo, video or audio file — not sent."),
        QStringLiteral("\"gone\" could not be found on your device — skipped."),
        QStringLiteral("Image \"big\" is 5.0 MB, over the 5.0 MB limit — skipped. Please use a smaller image."),
    };
    EXPECT_EQ(r.issues, expectedIssues);

    const ProjectModel copy = decrypted(r.items[3]);
    EXPECT_EQ(copy.steps[0].inputs()[0].videoFiles[0].path, QStringLiteral("Clip.mp4"));
    EXPECT_EQ(copy.steps[1].inputs()[0].videoFiles[0].path, QStringLiteral("Clip.mp4"));
    EXPECT_EQ(copy.steps[1].inputs()[0].videoFiles[1].path, QStringLiteral("clip_1.MP4"));
    EXPECT_EQ(*copy.steps[1].stickers[0].imagePath, QStringLiteral("fits.png"));
    EXPECT_EQ(*copy.steps[0].bgMusicPath, notes); // not sent: the copy keeps the old path
    EXPECT_EQ(copy.lbandItems[0].filePath, tooBig);
    EXPECT_EQ(project.steps[0].inputs()[0].videoFiles[0].path, upper); // the caller's project is untouched
}

TEST_F(ProjectConvert, ATurnedClipIsReencodedWithItsSoundAndItsCropReset)
{
    const QString source = clip("turned.mp4", QStringLiteral("640x360"), 2, QStringLiteral("4M"));
    VideoFileItem item = convertTestItem(source, 2000);
    item.videoRotation = 90;
    item.sourceWidth = 640;
    item.sourceHeight = 360;
    std::vector<StepData> steps;
    steps.push_back(convertTestStep(360, 640, {item}));
    const ProjectConvertResult r = run(ProjectConvertService::convertProject(convertTestProject(std::move(steps)), std::nullopt,
                                                                             {}, {}, staging("task_turned")));
    ASSERT_TRUE(r.issues.isEmpty()) << r.issues.join('\n').toStdString();
    ASSERT_EQ(r.items.size(), 2u);
    const ConvertedUploadItem& out = r.items[0];
    EXPECT_EQ(out.driveName, QStringLiteral("turned.mp4"));
    EXPECT_EQ(out.stagePath, staging("task_turned") + "/turned.mp4");
    EXPECT_TRUE(out.signature.contains("|b=true|"));

    const QString video = testsupport::ffprobe({"-select_streams", "v:0", "-show_entries", "stream=codec_name,width,height",
                                                "-of", "csv=p=0", out.stagePath});
    EXPECT_EQ(video, QStringLiteral("h264,360,640"));
    EXPECT_EQ(testsupport::ffprobe({"-select_streams", "a:0", "-show_entries", "stream=codec_name", "-of", "csv=p=0", out.stagePath}),
              QStringLiteral("aac"));
    const double outRate = testsupport::ffprobe({"-show_entries", "format=bit_rate", "-of", "csv=p=0", out.stagePath}).toDouble();
    const double srcRate = testsupport::ffprobe({"-show_entries", "format=bit_rate", "-of", "csv=p=0", source}).toDouble();
    EXPECT_GT(outRate, 0);
    EXPECT_LE(outRate, srcRate);
    EXPECT_TRUE(QDir(staging("task_turned")).entryList({"*.part.mp4", "*_audio.m4a", "*_muxed.mp4"}, QDir::Files).isEmpty());

    const ProjectModel document = decrypted(r.items[1]);
    const VideoFileItem& copied = document.steps[0].inputs()[0].videoFiles[0];
    EXPECT_EQ(copied.path, QStringLiteral("turned.mp4"));
    EXPECT_EQ(copied.videoRotation, 0);
    EXPECT_FALSE(copied.cropData);
    EXPECT_FALSE(copied.sourceWidth);
}

TEST_F(ProjectConvert, ACancelDuringTheThirdTaskWritesNoProjectDocument)
{
    std::vector<VideoFileItem> items;
    for (int i = 0; i < 5; ++i)
        items.push_back(convertTestItem(picture(QStringLiteral("p%1.png").arg(i), 2000), 4000, true));
    std::vector<StepData> steps;
    steps.push_back(convertTestStep(640, 360, items));
    bool cancel = false;
    const QString folder = staging("task_cancel");
    try {
        run(ProjectConvertService::convertProject(convertTestProject(std::move(steps)), std::nullopt, [&] { return cancel; },
                                                  [&](int i, int, double, const QString&) { cancel = cancel || i == 2; }, folder));
        FAIL() << "the conversion was not cancelled";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), ProjectConvertService::kCancelled);
    }
    EXPECT_FALSE(QFileInfo::exists(folder + "/project.jq"));
}

TEST_F(ProjectConvert, TheStagingFolderStaysInsideItsRoot)
{
    for (const char* id : {"", ".", "..", "../x", "a/b", "a\\b"})
        EXPECT_FALSE(ProjectConvertService::stagingFolderFor(QString::fromUtf8(id))) << id;
    const QString outside = home.path("elsewhere");
    testsupport::writeFile(outside + "/keep.txt", "keep");
    EXPECT_THROW(run(ProjectConvertService::convertProject(convertTestProject({}), std::nullopt, {}, {}, outside)),
                 std::runtime_error);
    EXPECT_THROW(run(ProjectConvertService::convertProject(convertTestProject({}), std::nullopt, {}, {},
                                                           ProjectConvertService::stagingRoot() + "/../../elsewhere")),
                 std::runtime_error);
    EXPECT_TRUE(QFileInfo::exists(outside + "/keep.txt"));
    const QString stale = staging("task_empty") + "/stale.mp4";
    testsupport::writeFile(stale, "old");
    const ProjectConvertResult r = run(ProjectConvertService::convertProject(convertTestProject({}), std::nullopt, {}, {},
                                                                             staging("task_empty")));
    EXPECT_FALSE(QFileInfo::exists(stale)); // emptied first
    EXPECT_EQ(convertTestNames(r), std::vector<QString>({"project.jq"}));
}

TEST(ProjectConvertRules, VideoPlans)
{
    struct Case {
        const char* what;
        int rotation;
        std::optional<CropData> crop;
        bool raw;
        int boxW, boxH, srcW, srcH;
        qint64 durationMs, fileSize;
        bool copyOnly;
        int w, h;
        qint64 bitrate;
        bool bakes;
    };
    const Case cases[] = {
        {"within 10 % of its target, fills its box", 0, {}, false, 1280, 720, 1280, 720, 10000, 6'500'000, true, 0, 0, 0, false},
        {"too heavy: re-encoded at the target", 0, {}, false, 1280, 720, 1280, 720, 10000, 100'000'000, false, 1280, 720, 5'000'000, false},
        {"lighter than its target but bigger than the box", 0, {}, false, 640, 360, 1920, 1080, 10000, 2'000'000, false, 640, 360, 1'600'000, false},
        {"unknown source bitrate", 0, {}, false, 1280, 720, 1280, 720, 0, 0, false, 1280, 720, 5'000'000, false},
        {"turned a quarter", 90, {}, false, 0, 0, 1920, 1080, 10000, 1'000'000, false, 1080, 1920, 800'000, true},
        {"turned -90 reads as 270", -90, {}, false, 0, 0, 640, 360, 10000, 1'000'000, false, 360, 640, 800'000, true},
        {"cropped, turned, not raw: sides swap", 90, CropData{0, 0, 100, 50}, false, 0, 0, 1920, 1080, 10000, 1'000'000,
         false, 100, 50, 800'000, true},
        {"long side capped at 1920", 0, {}, false, 3840, 2160, 3840, 2160, 10000, 100'000'000, false, 1920, 1080, 8'000'000, false},
        {"size unknown", 0, {}, false, 640, 360, 0, 0, 10000, 1'000'000, true, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        VideoFileItem item(QStringLiteral("/m/a.mp4"), QStringLiteral("a.mp4"), c.durationMs, c.fileSize, false);
        item.videoRotation = c.rotation;
        item.cropData = c.crop;
        item.cropIsRawSpace = c.raw;
        const VideoUploadPlan p = ProjectConvertService::planFor(item, c.boxW, c.boxH, c.srcW, c.srcH);
        EXPECT_EQ(p.copyOnly, c.copyOnly) << c.what;
        if (c.copyOnly)
            continue;
        EXPECT_EQ(p.width, c.w) << c.what;
        EXPECT_EQ(p.height, c.h) << c.what;
        EXPECT_EQ(p.videoBitrate, c.bitrate) << c.what;
        EXPECT_EQ(p.bakesCrop, c.bakes) << c.what;
    }
}

TEST(ProjectConvertRules, TextsMimeTypesSignaturesAndEstimates)
{
    struct Rate { const char* text; qint64 bps; };
    for (const Rate c : {Rate{"13000k", 13'000'000}, Rate{" 2M ", 2'000'000}, Rate{"1.5k", 1'500'000}, Rate{"x", 1'500'000},
                         Rate{"750000", 750'000}, Rate{"fastM", 1'000'000}})
        EXPECT_EQ(ProjectConvertService::parseBitrate(QString::fromLatin1(c.text)), c.bps) << c.text;
    struct Mime { const char* path; const char* mime; };
    for (const Mime c : {Mime{"/a/b.PNG", "image/png"}, Mime{"/a/b.jpeg", "image/jpeg"}, Mime{"/a/b.MOV", "video/quicktime"},
                         Mime{"/a/b.m4a", "audio/mp4"}, Mime{"/a/b.wav", "audio/wav"}, Mime{"/a/noext", "application/octet-stream"},
                         Mime{"/a/b.heic", "application/octet-stream"}})
        EXPECT_EQ(ProjectConvertService::mimeFor(QString::fromLatin1(c.path)), QString::fromLatin1(c.mime)) << c.path;
    EXPECT_EQ(ProjectConvertService::jqSig("abc"), QStringLiteral("jq3_96354"));
    EXPECT_EQ(ProjectConvertService::mb(ProjectConvertService::kMaxImageBytes), QStringLiteral("5.0"));
    const VideoFileItem heavy(QStringLiteral("/m/a.mp4"), QStringLiteral("a.mp4"), 10000, 100'000'000, false);
    EXPECT_EQ(ProjectConvertService::estConvertedBytes(heavy, 1280, 720, 100'000'000), 6'250'000);
    const VideoFileItem light(QStringLiteral("/m/b.mp4"), QStringLiteral("b.mp4"), 10000, 1'000'000, false);
    EXPECT_EQ(ProjectConvertService::estConvertedBytes(light, 1280, 720, 1'000'000), 1'000'000); // never above the size
}

TEST(ProjectConvertRules, TheEstimateListsEachFileOnceWithoutSound)
{
    testsupport::IsolatedHome home;
    const QString a = home.path("m/a.mp4");
    const QString pic = home.path("m/p.png");
    testsupport::writeFile(a, QByteArray(1000, 'a'));
    testsupport::writeFile(pic, QByteArray(300, 'p'));
    std::vector<StepData> steps;
    steps.push_back(convertTestStep(1280, 720, {convertTestItem(a, 10000), convertTestItem(pic, 4000, true)}));
    steps.push_back(convertTestStep(640, 360, {convertTestItem(a, 10000)}));
    steps[0].bgMusicPath = home.path("m/music.mp3");
    StickerItem sticker;
    sticker.type = QStringLiteral("image");
    sticker.imagePath = pic;
    steps[1].stickers.push_back(sticker);
    ProjectModel project = convertTestProject(std::move(steps));
    project.scrollImagePath = home.path("m/ticker.png");
    const std::vector<UploadFileInfo> lines = ProjectConvertService::estimateUploadFiles(project);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].path, a);
    EXPECT_EQ(lines[0].sizeBytes, 1000);
    EXPECT_EQ(lines[0].estimatedBytes, 1000);
    EXPECT_TRUE(lines[1].isImage);
    EXPECT_EQ(lines[1].estimatedBytes, 300);
    EXPECT_EQ(lines[2].name, QStringLiteral("ticker.png"));
    EXPECT_EQ(lines[2].sizeBytes, 0);
}

TEST_F(ProjectConvert, TheToolConvertsIntoTheTaskStagingFolder)
{
    const QString source = clip("tool clip.mp4", QStringLiteral("640x360"), 1, QStringLiteral("3M"));
    VideoFileItem item = convertTestItem(source, 1000);
    item.videoRotation = 180;
    std::vector<StepData> steps;
    steps.push_back(convertTestStep(640, 360, {item}));
    steps[0].bgMusicPath = path("missing.mp3");
    const QString folder = home.path("project");
    testsupport::writeFile(folder + "/project.json",
                           QByteArray::fromStdString(convertTestProject(std::move(steps)).toJson().dump()));
    const auto runTool = [&](const QString& task, QString* out) {
        QProcess tool;
        tool.start(QString::fromStdString(testsupport::builtProgram(EXPORT_PROJECT_TOOL)),
                   {folder, QStringLiteral("--convert-for-upload"), task});
        EXPECT_TRUE(tool.waitForFinished(300000));
        *out = QString::fromUtf8(tool.readAllStandardOutput());
        return tool.exitCode();
    };
    QString out;
    ASSERT_EQ(runTool(QStringLiteral("news_p_1"), &out), 0) << out.toStdString();
    const QString staging = this->staging("news_p_1");
    EXPECT_TRUE(out.contains(QStringLiteral("item tool clip.mp4 video/mp4 %1/tool clip.mp4\n").arg(staging))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("item project.jq application/octet-stream %1/project.jq\n").arg(staging)));
    EXPECT_TRUE(out.contains(QStringLiteral("issue \"missing\" could not be found on your device — skipped.")));
    EXPECT_TRUE(QFileInfo(staging + "/tool clip.mp4").size() > 0);
    EXPECT_EQ(runTool(QStringLiteral("../escape"), &out), 2);
}

TEST_F(ProjectConvert, AClipWhoseSoundCannotBeMadeIsNeverSentSilent)
{
    QDir().mkpath(home.path("media"));
    const QString mute = path("mute.mp4");
    ASSERT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=1", "-c:v", "libx264",
                                     "-b:v", "3M", "-pix_fmt", "yuv420p", mute}));
    VideoFileItem item = convertTestItem(mute, 1000);
    item.videoRotation = 90;
    std::vector<StepData> steps;
    steps.push_back(convertTestStep(360, 640, {item}));
    const ProjectConvertResult r = run(ProjectConvertService::convertProject(convertTestProject(std::move(steps)), std::nullopt,
                                                                             {}, {}, staging("task_mute")));
    ASSERT_EQ(r.items.size(), 2u);
    EXPECT_EQ(r.issues, QStringList({QStringLiteral("Could not compress \"mute\" — sent the original instead. (the sound could "
                                                    "not be mixed)")}));
    EXPECT_EQ(r.items[0].stagePath, mute); // the original, not a re-encoded copy
    EXPECT_EQ(r.items[0].driveName, QStringLiteral("mute_1.mp4")); // the render's name stays taken
    EXPECT_TRUE(QDir(staging("task_mute")).entryList({"*.mp4"}, QDir::Files).isEmpty());
    const ProjectModel document = decrypted(r.items[1]);
    const VideoFileItem& copied = document.steps[0].inputs()[0].videoFiles[0];
    EXPECT_EQ(copied.videoRotation, 90); // the original still needs its turn
}

namespace {

// One export step of `clip` into `output`, as the export run sends it.
Json convertTestExportJob(const QString& clip, const QString& output, double seconds)
{
    const Json file{{"path", clip.toStdString()}, {"isImage", false}, {"durationSec", seconds}};
    return Json{{"outputPath", output.toStdString()}, {"canvasWidth", 320}, {"canvasHeight", 180}, {"fps", 30},
                {"durationSec", seconds}, {"videoBitrate", 400000}, {"perfMode", 0}, {"hwAccel", 0},
                {"videoEncoder", "auto"},
                {"videoInputs", Json::array({Json{{"posX", 0}, {"posY", 0}, {"width", 320}, {"height", 180},
                                                  {"files", Json::array({file})}}})}};
}

struct ConvertBesideExport {
    bool cancelled = false;
    bool convertEnded = false;
    bool exportEnded = false;
    bool exportOk = false;
    double lastFraction = 0;
};

QCoro::Task<void> convertTestConvertInto(ConvertBesideExport* seen, ProjectModel project, QString folder,
                                         ProjectConvertService::CancelTest cancelled,
                                         ProjectConvertService::Progress progress)
{
    try {
        auto converting = ProjectConvertService::convertProject(project, std::nullopt, std::move(cancelled),
                                                                std::move(progress), folder);
        co_await converting;
    } catch (const std::exception& e) {
        seen->cancelled = QString::fromUtf8(e.what()) == QLatin1String(ProjectConvertService::kCancelled);
    }
    seen->convertEnded = true;
}

QCoro::Task<void> convertTestExportInto(ConvertBesideExport* seen, Json job)
{
    try {
        auto exporting = FrameForgeService::exportStepCpp({}, std::move(job));
        seen->exportOk = (co_await exporting).has_value();
    } catch (const std::exception&) {
        seen->exportOk = false;
    }
    seen->exportEnded = true;
}

} // namespace

// The upload queue's cancel reaches a clip in the middle of its conversion, whether the
// clip is being converted or waits behind an export: the conversion ends as cancelled
// with no converted copy staged (it never ran to its end), and the export beside it
// writes its whole video.
TEST_F(ProjectConvert, ACancelStopsTheClipBeingConvertedAndNotAnExportBesideIt)
{
    QDir().mkpath(home.path("media"));
    // A long clip at a low picture rate: cheap to make, a minute of pictures to convert.
    const QString longClip = path("long.mp4");
    ASSERT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=5:duration=60", "-f", "lavfi", "-i",
                                     "sine=frequency=440:duration=60", "-c:v", "libx264", "-preset", "ultrafast",
                                     "-pix_fmt", "yuv420p", "-c:a", "aac", longClip}));
    const QString exportClip = path("export.mp4");
    ASSERT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=10:duration=6", "-c:v", "libx264",
                                     "-preset", "ultrafast", "-pix_fmt", "yuv420p", exportClip}));
    VideoFileItem item = convertTestItem(longClip, 60000);
    item.videoRotation = 90; // turned: it must be re-encoded
    item.sourceWidth = 320;
    item.sourceHeight = 180;

    for (const bool exportFirst : {false, true}) {
        SCOPED_TRACE(exportFirst ? "the clip waits behind a running export" : "an export waits behind the clip");
        std::vector<StepData> steps;
        steps.push_back(convertTestStep(180, 320, {item}));
        const QString folder = staging(exportFirst ? "task_behind" : "task_ahead");
        const QString exported = home.path(exportFirst ? "out/behind.mp4" : "out/ahead.mp4");
        QDir().mkpath(home.path("out"));
        ConvertBesideExport seen;
        auto cancel = std::make_shared<bool>(false);
        std::optional<QCoro::Task<void>> exporting;
        const auto startExport = [&] { exporting.emplace(convertTestExportInto(&seen, convertTestExportJob(exportClip, exported, 6))); };
        if (exportFirst)
            startExport();
        // Cancelled once the clip's conversion is under way: its native job sent (and
        // running, when nothing is ahead of it).
        bool started = false;
        auto converting = convertTestConvertInto(&seen, convertTestProject(std::move(steps)), folder, [cancel] { return *cancel; },
                                                 [&](int, int, double f, const QString&) {
                                                     seen.lastFraction = f;
                                                     if (started)
                                                         return;
                                                     started = true;
                                                     if (!exportFirst)
                                                         return;
                                                     QTimer::singleShot(100, [cancel] { *cancel = true; });
                                                 });
        if (!exportFirst) {
            ASSERT_TRUE(testsupport::waitUntil([&] { return seen.lastFraction > 0 || seen.convertEnded; }));
            startExport();
            *cancel = true;
        }
        ASSERT_TRUE(testsupport::waitUntil([&] { return seen.convertEnded && seen.exportEnded; }, 120000));
        EXPECT_TRUE(seen.cancelled);
        EXPECT_LT(seen.lastFraction, 0.9) << "the clip's conversion ran to its end";
        EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty()) << QDir(folder).entryList(QDir::Files).join(' ').toStdString();
        ASSERT_TRUE(seen.exportOk);
        const double seconds = testsupport::ffprobe({"-show_entries", "format=duration", "-of", "csv=p=0", exported}).toDouble();
        EXPECT_NEAR(seconds, 6.0, 0.2);
        EXPECT_EQ(testsupport::ffprobe({"-select_streams", "v:0", "-count_frames", "-show_entries", "stream=nb_read_frames",
                                        "-of", "csv=p=0", exported}),
                  QStringLiteral("180"));
    }
}
