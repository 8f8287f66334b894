// Step job maps of small fixture projects against their golden maps, and the rules
// around them: chroma colours, bitrates, step and project lengths, the cover segment
// and the graphics file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include "app/models/project_model.h"
#include "app/models/template_model.h"
#include "app/services/export_cmd_builder.h"
#include "app/services/export_render_settings.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/test_paths.h"

using testsupport::run;

namespace {

// Points into the source tree and not the build folder, so golden files rewritten by expectGolden
// land beside the fixtures they belong to.
QString fixtureDir()
{
    return QString::fromStdString((testsupport::sourceDir() / "tests/app/export/fixtures").string());
}

// An unreadable file gives an empty array and no error of its own. A missing golden therefore
// shows up as a mismatch against empty text.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One byte makes the file exist without being real media, so lengths and frame rates have to be
// supplied by the test. ASSERT_TRUE leaves this function alone; the calling test carries on after
// a failure.
void touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write("x");
}

// Shared steps of the golden tests: load a project, build the stamp pictures, compare the map.
// Paths differ on each run because of the temporary folder, so load() puts the real folder in and
// portable() takes it out again.
class JobMaps : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so every test starts with an empty
    // folder, which is deleted with the object.
    QTemporaryDir tmp;
    QString dir() const { return tmp.path(); }

    // A fixture project with "@DIR@" standing for the test's folder.
    ProjectModel load(const QString& name)
    {
        QByteArray text = readAll(fixtureDir() + QLatin1Char('/') + name);
        // Done on the raw text before parsing, so every path in the project is already a real one
        // when the model is built.
        text.replace("@DIR@", dir().toUtf8());
        return ProjectModel::parse(text.toStdString());
    }
    // The map as text with the test's folder written as "@DIR@".
    std::string portable(const Json& map)
    {
        // Indented by two spaces, so a mismatch with the golden file can be read line by line.
        QString text = QString::fromStdString(map.dump(2));
        text.replace(dir(), QStringLiteral("@DIR@"));
        return text.toStdString() + "\n";
    }
    // The step's stamp pictures in the test's folder, from the project's own moment.
    Json stampOf(const ProjectModel& project, const StepJob& job)
    {
        // The stamps have to cover the whole step, so its length comes first, from the audio
        // lengths and the live mode already in the job. Call this once those are set and before
        // buildFrameForgeParams, which takes the segments from the job.
        const double length = ExportCmdBuilder::stepDurationSec(job.step->template_.json, job.voiceOverSec, job.bgMusicSec,
                                                                job.liveFrameMode);
        // The base time comes from the project and not from the clock, so the same pictures and
        // changes of text come out on every run.
        return run(ExportCmdBuilder::stepTimestampSegments(project, job.stepIndex, job.width, job.height,
                                                           ExportCmdBuilder::timestampBaseMs(project), 0, length, dir()));
    }
    void expectGolden(const Json& map, const QString& golden)
    {
        const QString path = fixtureDir() + QLatin1Char('/') + golden;
        const std::string actual = portable(map);
        // With this variable set the golden file is overwritten first and then compared with
        // itself, so the check below passes whatever the map holds. Read the difference in the
        // fixture files before keeping it.
        if (qEnvironmentVariableIsSet("TARNWICK_UPDATE_GOLDEN")) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray::fromStdString(actual));
        }
        EXPECT_EQ(actual, readAll(path).toStdString()) << "golden " << golden.toStdString();
    }
};

} // namespace

TEST_F(JobMaps, TallTemplateExportedSmaller)
{
    // These have to be on disk before the map is built, since the builder leaves out a sticker
    // whose file is missing, as the end of this test shows.
    for (const char* f : {"clip.mp4", "photo.png", "badge.mp4", "text_0_0.png"})
        touch(dir() + QLatin1Char('/') + QLatin1String(f));
    const ProjectModel project = load(QStringLiteral("tall_scaled.json"));
    StepJob job = ExportCmdBuilder::plainStepJob(project, 0, 720, 1280, dir() + QStringLiteral("/step_0.mp4"));
    job.textPngs[0] = {dir() + QStringLiteral("/text_0_0.png")};
    // The clip's frame rate is handed in, as clip.mp4 holds a single byte and has no rate to
    // measure.
    job.probedFps[dir() + QStringLiteral("/clip.mp4")] = 29.97;
    job.logo = StationLogo{};
    QStringList lines;
    // Captures lines by reference, so the list has to outlive each build that uses this job. The
    // count of four further down is checked before the job is used a second time.
    job.log = [&](const QString& line) { lines << line; };
    // Comes after the job's other fields, because stampOf reads its size, audio lengths and live
    // mode.
    job.timestampSegments = stampOf(project, job);
    ExportRenderSettings settings;
    settings.fps = 30;
    const Json map = ExportCmdBuilder::buildFrameForgeParams(project, job, settings);

    // The edge values the golden map must hold, said once in words.
    const Json& input = map["videoInputs"][0];
    EXPECT_EQ(input["posX"], 67);   // 100 × 2/3
    EXPECT_EQ(input["width"], 360); // round(360.67) = 361, down to even
    // An assertion and not an expectation: indexing a const JSON array past its end is undefined,
    // so the test must stop before files[2] is read.
    ASSERT_EQ(input["files"].size(), 4u); // three kept segments, then the photo
    EXPECT_EQ(input["files"][2]["durationSec"], 0.1);
    EXPECT_EQ(map["textInputs"][0]["pngPaths"].size(), 2u);
    EXPECT_EQ(map["textInputs"][0]["stayTimeSec"], 3.0);
    const Json& stickers = map["templateStickerInputs"];
    // One sticker clip yields three entries, starting 4 s apart. The last starts at 8 s and stays
    // 2 s, so it ends at 10 s.
    ASSERT_EQ(stickers.size(), 3u);
    EXPECT_EQ((std::vector<double>{stickers[0]["inDelay"], stickers[1]["inDelay"], stickers[2]["inDelay"]}),
              (std::vector<double>{0, 4, 8}));
    EXPECT_EQ(stickers[2]["stayTime"], 2.0);
    // Plain bits per second as a number, not a text such as "5000k"; bitrateToBps does that
    // conversion.
    EXPECT_EQ(map["videoBitrate"], 5000000);
    // The key has to be present with an explicit null. Reading an absent key from a const JSON
    // object is undefined and would not give null.
    EXPECT_TRUE(map["lbandImagePaths"].is_null());
    EXPECT_EQ(lines.size(), 4u);
    // The stamp of the time from 09:59:55 changes its text at the minute, 5 s in.
    ASSERT_EQ(map["timestampSegments"].size(), 2u);
    EXPECT_EQ(map["timestampSegments"][0]["endSec"], 5.0);
    expectGolden(map, QStringLiteral("tall_scaled.golden.json"));

    // A sticker clip that went missing is skipped without moving the others.
    QFile::remove(dir() + QStringLiteral("/badge.mp4"));
    // The same job is built again, so the builder looks at the disk on each call. All three
    // entries came from badge.mp4, hence the empty list.
    EXPECT_TRUE(ExportCmdBuilder::buildFrameForgeParams(project, job, settings)["templateStickerInputs"].empty());
}

TEST_F(JobMaps, LandscapeWithBandsChromaAndStickers)
{
    // gfx.mp4 and scroll.png are named in the job below but aren't created here, so the map is
    // built without either file on disk.
    for (const char* f : {"still.png", "wm.png", "sticker.png", "banner.png", "lband.png", "logo.png"})
        touch(dir() + QLatin1Char('/') + QLatin1String(f));
    const ProjectModel project = load(QStringLiteral("landscape_bands.json"));
    StepJob job = ExportCmdBuilder::plainStepJob(project, 0, 1280, 720, dir() + QStringLiteral("/step_0.mp4"));
    job.gfxClipPath = dir() + QStringLiteral("/gfx.mp4");
    // plainStepJob is given no graphics, so the test fills in the clip and its chroma settings
    // itself, the latter from the template of the same step.
    job.gfxChroma = project.steps[0].template_.gfxChroma();
    job.scrollPngPath = dir() + QStringLiteral("/scroll.png");
    job.bandTimeOffsetSec = 5;
    job.logo = StationLogo{dir() + QStringLiteral("/logo.png"), true, 0, std::nullopt, 0.9, 0.1, 0.12};
    job.timestampSegments = stampOf(project, job);
    const Json map = ExportCmdBuilder::buildFrameForgeParams(project, job, ExportRenderSettings{});

    // A fifth of the output in each direction: 1280 / 5 = 256 and 720 / 5 = 144.
    EXPECT_EQ(map["lbandW"], 256);
    EXPECT_EQ(map["lbandH"], 144);
    // A band of width 0 keeps its place in the list and isn't dropped, so the list has two
    // entries.
    EXPECT_EQ(map["lbandWidths"], Json::array({0, 256}));
    EXPECT_EQ(map["gfxChromaThreshold"], 0.3); // written as text by the template tools
    // Compared as a number of seconds; this is the loop length of the graphics clip, not the
    // length of the step, which is 6 s.
    EXPECT_EQ(map["gfxLoopDurationSec"], 10.0);
    EXPECT_EQ(map["logoChromaEnabled"], false);
    EXPECT_EQ(map["stickerInputs"].size(), 1u); // the text sticker's picture is missing
    EXPECT_TRUE(map["videoInputs"][0]["files"][0].contains("watermarkPngPath"));
    // Time, then date, every 3 s of the 6 s step; each text drawn once.
    ASSERT_EQ(map["timestampSegments"].size(), 2u);
    EXPECT_NE(map["timestampSegments"][0]["pngPath"], map["timestampSegments"][1]["pngPath"]);
    // The golden file pins the paths alone, so whether the pictures were really drawn has to be
    // checked here.
    for (const Json& segment : map["timestampSegments"])
        EXPECT_TRUE(QFileInfo(QString::fromStdString(segment["pngPath"].get<std::string>())).isFile());
    expectGolden(map, QStringLiteral("landscape_bands.golden.json"));

    // Without the watermark file the item carries no watermark keys.
    QFile::remove(dir() + QStringLiteral("/wm.png"));
    // The key must be absent, not present with an empty path. The job is unchanged; the difference
    // comes from the file that was just removed.
    EXPECT_FALSE(ExportCmdBuilder::buildFrameForgeParams(project, job, ExportRenderSettings{})["videoInputs"][0]["files"][0]
                     .contains("watermarkPngPath"));
}

// Colours come as text with "#" or "0x", or as a number, and leave as three channels from 0 to 1.
// For example 65280 is 0x00FF00, so green is 255 / 255 = 1 and the others are 0.
TEST(JobMapRules, GraphicsChromaColours)
{
    struct Case {
        Json chroma;
        // No value means that the colour can't be read and that no chroma keys at all are
        // expected. The threshold of such a row isn't compared.
        std::optional<std::array<double, 3>> rgb;
        // A number is taken as it is and numeric text such as "0.4" is parsed. Text that isn't a
        // number, a boolean or an absent threshold gives 0.3.
        double threshold;
    } cases[] = {
        {{{"color", "#00FF00"}}, std::array<double, 3>{0, 1, 0}, 0.3},
        {{{"color", "0x0000ff"}, {"threshold", 0.25}}, std::array<double, 3>{0, 0, 1}, 0.25},
        {{{"color", "#FF0000"}, {"threshold", "0.4"}}, std::array<double, 3>{1, 0, 0}, 0.4},
        {{{"color", "#00FF00"}, {"threshold", "strong"}}, std::array<double, 3>{0, 1, 0}, 0.3},
        {{{"color", "#00FF00"}, {"threshold", true}}, std::array<double, 3>{0, 1, 0}, 0.3},
        {{{"color", 65280}}, std::array<double, 3>{0, 1, 0}, 0.3},
        {{{"color", 0xFF00FF00u}}, std::array<double, 3>{0, 1, 0}, 0.3}, // an alpha byte changes nothing
        {{{"color", "green"}}, std::nullopt, 0},
        {{{"color", ""}}, std::nullopt, 0},
        {{{"threshold", 0.2}}, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        const Json keys = ExportCmdBuilder::gfxChromaParams(c.chroma);
        if (!c.rgb) {
            // Without a readable colour even the enabled flag is left out, so a threshold alone
            // doesn't switch chroma on. The continue keeps the empty rgb from being dereferenced
            // below.
            EXPECT_TRUE(keys.empty()) << c.chroma.dump();
            continue;
        }
        EXPECT_EQ(keys["gfxChromaEnabled"], true);
        // Exact comparison of doubles works because the sample channels are 0 or 255, which scale
        // to exactly 0 and 1.
        EXPECT_EQ(keys["gfxChromaR"], (*c.rgb)[0]) << c.chroma.dump();
        EXPECT_EQ(keys["gfxChromaG"], (*c.rgb)[1]) << c.chroma.dump();
        EXPECT_EQ(keys["gfxChromaB"], (*c.rgb)[2]) << c.chroma.dump();
        EXPECT_EQ(keys["gfxChromaThreshold"], c.threshold) << c.chroma.dump();
    }
    // A template without chroma settings is treated like one with an unreadable colour.
    EXPECT_TRUE(ExportCmdBuilder::gfxChromaParams(std::nullopt).empty());
}

TEST(JobMapRules, BitratesAndPaths)
{
    // The suffix counts in either case: k is a thousand, m a million, none means bits per second.
    // The fraction is dropped, so "1.5m" gives 1000000. Text without a leading number gives
    // 1500000, and a suffix doesn't multiply that fallback, as "x k" shows.
    const std::pair<const char*, std::int64_t> rates[] = {{"5000k", 5000000}, {"8000K", 8000000}, {"2M", 2000000},
                                                          {"1.5m", 1000000},  {"x k", 1500000},   {"800000", 800000},
                                                          {"fast", 1500000}};
    for (const auto& [text, bps] : rates)
        EXPECT_EQ(ExportCmdBuilder::bitrateToBps(QString::fromLatin1(text)), bps) << text;
    // The preset's own text has to survive the conversion. The rate depends on the picture size:
    // 20000000 here at 3840 × 2160.
    EXPECT_EQ(ExportCmdBuilder::bitrateToBps(QualityPreset::fromId(QStringLiteral("best")).getVideoBitrate(3840, 2160)),
              20000000);

    // Only a leading slash makes a path absolute here; a drive letter is an ordinary name.
    const std::pair<const char*, bool> paths[] = {{"/a/b.mp4", true}, {"C:/a.mp4", false}, {"C:\\a.mp4", false},
                                                  {"a/b.mp4", false}, {"C:", false},       {"", false}};
    for (const auto& [p, absolute] : paths)
        EXPECT_EQ(ExportCmdBuilder::isAbsolutePath(QString::fromLatin1(p)), absolute) << p;

    // Spaces, slashes and shell characters each become one underscore: the three characters ";$("
    // turn into "___". Dots are kept, so a bare ".." would still name the parent folder and is
    // replaced by "gfx", as is an empty name.
    const std::pair<const char*, const char*> names[] = {
        {"lower.mp4", "lower.mp4"}, {"../..", ".._.."}, {"..", "gfx"}, {"a b;$(x).mp4", "a_b___x_.mp4"}, {"", "gfx"}};
    for (const auto& [in, out] : names)
        EXPECT_EQ(ExportCmdBuilder::sanitizedFileName(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
}

namespace {

// An input with one clip. Seconds are stored as whole milliseconds, so 30 becomes 30000. Muting
// matters to the length rules, which is why it is a parameter.
TemplateInput videoInput(double seconds, bool muted)
{
    TemplateInput input(InputType::video, QStringLiteral("v"), {}, {}, {}, {}, 30, {});
    input.audioMuted = muted;
    input.videoFiles.emplace_back(QStringLiteral("/v.mp4"), QStringLiteral("v.mp4"), std::int64_t(seconds * 1000), 1, false);
    return input;
}

// An input with one item for each text and both times in milliseconds. An empty list is allowed
// and gives an input without items.
TemplateInput textInput(int inMs, int stayMs, QStringList texts)
{
    TemplateInput input(InputType::textInput, QStringLiteral("t"), {}, {}, {}, InputTiming{inMs, stayMs}, 30, {});
    for (const QString& t : texts) {
        TextDataItem item;
        item.text = t;
        input.textItems.push_back(item);
    }
    return input;
}

} // namespace

// Without live mode, voice-over comes first, then an unmuted clip, then music. With live mode the
// texts set the length and the voice-over is ignored.
TEST(JobMapRules, StepLengths)
{
    TemplateJson clip;
    clip.inputs = {videoInput(30, false)};
    TemplateJson muted;
    muted.inputs = {videoInput(30, true)};
    TemplateJson text;
    // Expected to last 6.5 s, which is the 0.5 s delay plus 3 s for each of the two texts. The
    // second input has a stay time but no text, and adds nothing.
    text.inputs = {textInput(500, 0, {QStringLiteral("one"), QStringLiteral(" two ")}), textInput(0, 2000, {})};
    TemplateJson blank;
    // Spaces alone don't count as a text, so this step falls back to 10 s in live mode.
    blank.inputs = {textInput(500, 0, {QStringLiteral("  ")})};
    struct Case {
        // Points at the locals above, which outlive the table, so the bodies aren't copied into
        // each case.
        const TemplateJson* body;
        std::optional<double> vo, bg;
        bool live;
        double seconds;
    } cases[] = {
        {&clip, 12.5, std::nullopt, false, 12.5}, {&clip, std::nullopt, std::nullopt, false, 30},
        {&muted, std::nullopt, 20.0, false, 20},  {&muted, std::nullopt, std::nullopt, false, 0},
        {&text, 4.0, std::nullopt, true, 6.5},    {&blank, std::nullopt, std::nullopt, true, 10},
    };
    // The loop variable is a reference into the array, so the pointer difference in the message is
    // the index of the failing case. A copy would make it meaningless.
    for (const Case& c : cases)
        EXPECT_EQ(ExportCmdBuilder::stepDurationSec(*c.body, c.vo, c.bg, c.live), c.seconds) << &c - cases;
}

// Measuring a file is costly, so it should happen just where the result sets a step's length. The
// fake probe records each file it is asked for, which makes an unneeded measurement visible.
TEST(JobMapRules, ProjectLengthMeasuresOnlyWhatDecides)
{
    QTemporaryDir tmp;
    const QString vo = tmp.filePath(QStringLiteral("vo.m4a")), music = tmp.filePath(QStringLiteral("music.mp3"));
    // Both files have to exist, since a missing path is ignored. Their content doesn't matter,
    // because the fake probe answers for them.
    for (const QString& p : {vo, music})
        touch(p);
    auto stepWith = [](TemplateJson body) {
        TemplateModel templ;
        templ.json = std::move(body);
        return StepData(Json::object(), std::move(templ), QStringLiteral("t"));
    };
    TemplateJson clip;
    clip.inputs = {videoInput(30, false)};
    std::vector<StepData> steps{stepWith(clip), stepWith(TemplateJson{}), stepWith(TemplateJson{}), stepWith(clip)};
    steps[1].voiceOverPath = vo;          // measured: 7 s
    steps[2].bgMusicPath = music;         // measured: 0 → 10 s
    steps[3].bgMusicPath = music;         // the clip decides; music is not measured
    steps[3].voiceOverPath = tmp.filePath(QStringLiteral("gone.m4a")); // missing: ignored
    QStringList measured;
    // The path is taken by value, so the coroutine keeps its own copy even if it is suspended. It
    // is recorded before the answer is given, in the order of the steps.
    auto probe = [&](QString path) -> QCoro::Task<double> {
        measured << QFileInfo(path).fileName();
        co_return path.endsWith(QLatin1String("vo.m4a")) ? 7.0 : 0.0;
    };
    EXPECT_EQ(run(ExportCmdBuilder::computeTotalDurationSec(steps, false, probe)), 30 + 7 + 10 + 30);
    // music.mp3 appears once although two steps name it: the fourth step gets its 30 s from the
    // clip. Check this before the calls below, which add to the same list.
    EXPECT_EQ(measured, (QStringList{QStringLiteral("vo.m4a"), QStringLiteral("music.mp3")}));
    // The split from 1 s to 3.5 s replaces the full 7 s of the voice-over, so the second step now
    // counts 3.5 - 1 = 2.5 s.
    steps[1].voSplitData = AudioSplitData{1, 3.5};
    EXPECT_EQ(run(ExportCmdBuilder::computeTotalDurationSec(steps, false, probe)), 30 + 2.5 + 10 + 30);
    EXPECT_EQ(run(ExportCmdBuilder::computeTotalDurationSec(steps, true, probe)), 40); // 10 s per text-less step
}

TEST(JobMapRules, CoverSegment)
{
    ProjectModel project(QStringLiteral("p"), QStringLiteral("p"), {}, {}, {}, 45, true);
    // Milliseconds become seconds, held between 0.1 and 60. So 50 ms is raised to 0.1 s and 90000
    // ms is cut to 60 s; zero and negative values also give 0.1.
    const std::pair<std::int64_t, double> lengths[] = {{0, 0.1}, {-5, 0.1}, {50, 0.1}, {2500, 2.5}, {90000, 60}};
    for (const auto& [ms, sec] : lengths) {
        project.exportThumbnailMs = ms;
        EXPECT_EQ(ExportCmdBuilder::thumbnailSec(project), sec) << ms;
    }
    // A length alone doesn't make a cover segment: exportThumbnailMs is still set from the loop,
    // but there is no picture.
    EXPECT_FALSE(ExportCmdBuilder::hasExportThumbnail(project));
    QTemporaryDir tmp;
    project.exportThumbnail = VideoFileItem(tmp.filePath(QStringLiteral("cover.png")), QStringLiteral("cover.png"), 0, 1, true);
    // A picture that is named but not on disk counts as no cover; creating the file is all that
    // changes the answer below.
    EXPECT_FALSE(ExportCmdBuilder::hasExportThumbnail(project));
    touch(project.exportThumbnail->path);
    EXPECT_TRUE(ExportCmdBuilder::hasExportThumbnail(project));
}

TEST(JobMapRules, StudioInputWidthIsEvenAndAtLeastTwo)
{
    // 0.4 would round to 0, and a picture of width 0 can't be drawn, so the result is raised to
    // the smallest even size.
    EXPECT_EQ(StudioData::alignEven(0.4), 2);
    TemplateModel templ;
    // The canvas of 1000 is exported at 400, so an input one unit wide shrinks to 1 × 400 / 1000 =
    // 0.4, the value tried above.
    templ.json.width = 1000;
    templ.json.height = 1000;
    TemplateInput input(InputType::video, QStringLiteral("s"), InputPosition{1, 1, 0, 0}, {}, {}, {}, 30, {});
    VideoFileItem item(QStringLiteral("/fg.mp4"), QStringLiteral("fg.mp4"), 2000, 1, false);
    item.studioData = StudioData{};
    item.studioData->fgPath = QStringLiteral("/fg.mp4");
    input.videoFiles = {item};
    templ.json.inputs = {input};
    ProjectModel project(QStringLiteral("p"), QStringLiteral("p"), {}, {}, {}, 45, true);
    // The step gets a copy of the template, so the template has to be complete by now; later
    // changes to templ wouldn't reach the project.
    project.steps.emplace_back(Json::object(), templ, QStringLiteral("t"));
    StepJob job = ExportCmdBuilder::plainStepJob(project, 0, 400, 400, QStringLiteral("/o.mp4"));
    job.logo = StationLogo{};
    const Json map = ExportCmdBuilder::buildFrameForgeParams(project, job, ExportRenderSettings{});
    const Json& studio = map["videoInputs"][0];
    EXPECT_EQ(studio["width"], 2);
    // A studio clip is described by the "studio" block and so isn't listed among the input's plain
    // files as well.
    EXPECT_TRUE(studio["files"].empty());
    EXPECT_EQ(studio["studio"]["enabled"], true);
}

TEST(JobMapRules, GraphicsFileOfTheTemplate)
{
    testsupport::IsolatedHome home;
    // The variable set below makes "assets/..." paths resolve inside this folder. It holds for the
    // whole process, so it is removed again at the end.
    const QString assets = home.path("assets");
    QDir().mkpath(assets + QStringLiteral("/gfx"));
    {
        QFile f(assets + QStringLiteral("/gfx/lower.mp4"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("bundled");
    }
    ::setenv("TARNWICK_ASSETS_DIR", assets.toUtf8().constData(), 1);

    TemplateModel templ;
    EXPECT_EQ(run(ExportCmdBuilder::resolveGfxAsset(templ)), QString()); // no graphics at all

    // A bundled graphic is copied once into the private temporary folder, under the
    // server's file name made safe.
    templ.json.gfxMp4 = QStringLiteral("../../x y.mp4");
    templ.cachedGfxPath = QStringLiteral("assets/gfx/lower.mp4");
    // The folder part of the server's name is dropped before cleaning, which is why the result has
    // no ".._" in front: "x y.mp4" becomes "x_y.mp4", then gets its prefix.
    const QString copy = run(ExportCmdBuilder::resolveGfxAsset(templ));
    EXPECT_EQ(QFileInfo(copy).fileName(), QStringLiteral("export_gfx_x_y.mp4"));
    EXPECT_TRUE(copy.startsWith(home.path("cache")));
    EXPECT_EQ(readAll(copy), QByteArray("bundled"));
    // A copy already there is answered as it is, never rewritten.
    {
        // Different content is put into the copy by hand, so a second copying would show as
        // "bundled" again.
        QFile f(copy);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("first");
    }
    EXPECT_EQ(run(ExportCmdBuilder::resolveGfxAsset(templ)), copy);
    EXPECT_EQ(readAll(copy), QByteArray("first"));
    EXPECT_EQ(QDir(QFileInfo(copy).absolutePath()).entryList(QDir::Files).size(), 1u); // no work files left

    // A cached plain file is played as it is; a missing bundled asset gives "".
    const QString cached = home.path("cached.mp4");
    touch(cached);
    templ.cachedGfxPath = cached;
    // No copy is made here even though gfxMp4 still holds a name: the cached path itself comes
    // back.
    EXPECT_EQ(run(ExportCmdBuilder::resolveGfxAsset(templ)), cached);
    // The name has to change as well. Under the old one, the copy made earlier could be found and
    // would hide that the asset is missing.
    templ.json.gfxMp4 = QStringLiteral("other.mp4");
    templ.cachedGfxPath = QStringLiteral("assets/gfx/none.mp4");
    EXPECT_EQ(run(ExportCmdBuilder::resolveGfxAsset(templ)), QString());
    ::unsetenv("TARNWICK_ASSETS_DIR");
}
