// The engine job map of the editor's selected step against golden maps, and its rules:
// canvas sizes per quality, trimmed segments, text boxes left out or doubled, the graphics
// colour key in its three spellings, steps without length and the work folders.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include "preview_fixture.h"

using testsupport::run;

namespace {

// Builds the job map of one landscape step and checks it by single values and against stored
// golden text. The fixture project is filled in and parsed by load, a request adds quality, step
// length and the graphics path, and build runs the builder's task to its end and returns the
// finished data. Cases that expect no result run PreviewParamsBuilder::build directly, because the
// inherited build counts an empty result as a failure. The canvas arithmetic is tested on its own,
// without a project or files.
class PreviewParams : public previewtest::PreviewFixture {
protected:
    // A failed assertion inside touch returns from touch alone, but gtest then skips the test body
    // because SetUp recorded a fatal failure.
    void SetUp() override { touch({"clip.mp4", "gfx.mp4"}); }

    // The chroma text is pasted into the fixture as raw JSON, so a string must bring its own
    // quotes while a bare 65280 becomes a number.
    ProjectModel load(int width = 1280, const char* chroma = "\"#00FF00\"")
    {
        return loadFixture(QStringLiteral("landscape_step.json"), {{"@W@", QByteArray::number(width)}, {"@CHROMA@", chroma}});
    }

    // This hides the inherited request, so the base version has to be called by its qualified
    // name.
    PreviewBuildRequest request(int quality) { return PreviewFixture::request(quality, dir() + QStringLiteral("/gfx.mp4")); }
};

} // namespace

TEST(PreviewCanvasSize, EvenCanvasAndScalesPerQuality)
{
    const struct {
        int w, h, q;
        int cw, ch;
        double sx, sy;
    } cases[] = {
        {1280, 720, 75, 960, 540, 0.75, 0.75},
        {1280, 720, 50, 640, 360, 0.5, 0.5},
        {1281, 720, 100, 1280, 720, 1.0, 1.0},  // odd width: even-down on both sides
        {1080, 1920, 75, 810, 1440, 0.75, 0.75},
        {1081, 1081, 50, 540, 540, 0.5, 0.5},   // nearest(540.5) = 541, then even-down
    };
    for (const auto& c : cases) {
        const PreviewCanvas canvas = PreviewCanvas::of(c.w, c.h, c.q);
        EXPECT_EQ(canvas.width, c.cw) << c.w << "x" << c.h << " at " << c.q;
        EXPECT_EQ(canvas.height, c.ch) << c.w << "x" << c.h << " at " << c.q;
        // The expected factors are quality / 100, not canvas over source size: 1081 at 50 gives a
        // canvas of 540, and 540 / 1081 is about 0.4995, yet 0.5 is expected.
        EXPECT_DOUBLE_EQ(canvas.sx, c.sx) << c.w << " at " << c.q;
        EXPECT_DOUBLE_EQ(canvas.sy, c.sy) << c.h << " at " << c.q;
    }
}

TEST_F(PreviewParams, LandscapeAtThreeQuarters)
{
    const PreviewData data = build(load(), request(75));
    const Json& m = data.params;
    EXPECT_EQ(m["canvasWidth"], 960);
    EXPECT_EQ(m["canvasHeight"], 540);
    EXPECT_DOUBLE_EQ(data.aspectRatio, 960.0 / 540.0);
    EXPECT_DOUBLE_EQ(data.durationSec, 10);
    EXPECT_TRUE(data.workDir.startsWith(dir() + QStringLiteral("/tmp/tarnwick_npreview_")));
    EXPECT_TRUE(QFileInfo(data.workDir).isDir());

    // Trim segments 2–5 s and 8–8.05 s: two entries of 3 s and (at least) 0.1 s.
    const Json& files = m["videoInputs"][0]["files"];
    // A fatal check, because the lines after it index the array, and reading past the end of a
    // const JSON array is undefined.
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0]["splitStartSec"], 2.0);
    EXPECT_EQ(files[0]["durationSec"], 3.0);
    EXPECT_EQ(files[1]["splitStartSec"], 8.0);
    EXPECT_EQ(files[1]["durationSec"], 0.1);
    // A single text item is sent twice; the picture is in the build's own folder.
    const Json& paths = m["textInputs"][0]["pngPaths"];
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0], paths[1]);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(paths[0].get<std::string>())));
    EXPECT_EQ(m["textInputs"][0]["stayTimeSec"], 3.0);
    EXPECT_EQ(m["gfxClipPath"], (dir() + QStringLiteral("/gfx.mp4")).toStdString());
    // The work folder lies below the test folder, so expectGolden replaces its path first; the
    // other order would leave its changing name in the text. While goldens are being rewritten the
    // comparison reads back what it just wrote, so then only the checks above test the values.
    expectGolden(data, QStringLiteral("landscape_75.golden.json"));
}

TEST_F(PreviewParams, OddWidthAtFullQuality)
{
    const PreviewData data = build(load(1281), request(100));
    EXPECT_EQ(data.params["canvasWidth"], 1280);
    EXPECT_EQ(data.params["videoInputs"][0]["posX"], 100) << "sx is 1";
    EXPECT_EQ(data.params["videoInputs"][0]["width"], 640) << "nearest(641), then even-down";
    expectGolden(data, QStringLiteral("odd_width_100.golden.json"));
}

TEST_F(PreviewParams, TextBoxBeingEditedIsLeftOut)
{
    PreviewBuildRequest r = request(75);
    // The index counts from 0, so the first box goes and the second one moves to the front of the
    // list.
    r.excludeTextIndex = 0;
    // Taken as a copy, since the data returned by build is a temporary and a reference into its
    // map would dangle after this line.
    const Json texts = build(load(), r).params["textInputs"];
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]["posX"], 600); // the lower box, input 2
    EXPECT_EQ(texts[0]["pngPaths"].size(), 2u);
    // This box has two items with a picture for each, unlike the single item above, whose one
    // picture is listed twice.
    EXPECT_NE(texts[0]["pngPaths"][0], texts[0]["pngPaths"][1]);
    EXPECT_EQ(texts[0]["stayTimeSec"], 2.5);
}

TEST_F(PreviewParams, GraphicsKeyColourInEverySpelling)
{
    // 65280 is 0x00FF00, or 255 * 256, so the three forms must give the same channels: 0, 255 /
    // 255 and 0.
    for (const char* colour : {"\"#00FF00\"", "\"0x00FF00\"", "65280"}) {
        const Json m = build(load(1280, colour), request(50)).params;
        EXPECT_EQ(m["gfxChromaEnabled"], true) << colour;
        EXPECT_EQ(m["gfxChromaR"], 0.0) << colour;
        EXPECT_EQ(m["gfxChromaG"], 1.0) << colour;
        EXPECT_EQ(m["gfxChromaB"], 0.0) << colour;
        EXPECT_EQ(m["gfxChromaThreshold"], 0.25) << colour;
    }
    // A colour word is not accepted as a key colour, and the entry is then absent rather than
    // false.
    EXPECT_FALSE(build(load(1280, "\"green\""), request(50)).params.contains("gfxChromaEnabled"));
}

TEST_F(PreviewParams, StepWithoutLength)
{
    PreviewBuildRequest r = request(50);
    r.stepSec = 0;
    EXPECT_FALSE(run(PreviewParamsBuilder::build(load(), r)).has_value());
    // With this flag a length of 0 is replaced by 1 s, in the map and in the returned data alike.
    r.buildWithoutLength = true;
    const PreviewData data = build(load(), r);
    EXPECT_EQ(data.params["durationSec"], 1.0);
    EXPECT_DOUBLE_EQ(data.durationSec, 1.0);
}

TEST_F(PreviewParams, StillGraphicsKeepTheirPictureType)
{
    ProjectModel project = load();
    project.steps[0].template_.json.gfxMp4.clear();
    // The path names a webp in both rounds, so the png round shows that the copied picture takes
    // its type from the file resolveGfx returns.
    project.steps[0].template_.json.path = QStringLiteral("frame.webp");
    QImage still(8, 8, QImage::Format_ARGB32);
    still.fill(Qt::transparent);
    for (const char* format : {"png", "webp"}) {
        const QString source = dir() + QStringLiteral("/frame.") + QLatin1String(format);
        if (!still.save(source, format))
            continue; // no writer for this type here
        PreviewBuildRequest r = request(50);
        r.resolveGfx = [source](TemplateModel) -> QCoro::Task<QString> { co_return source; };
        const PreviewData data = build(project, r);
        const QString folder = QString::fromStdString(data.params["gfxPngDir"].get<std::string>());
        EXPECT_EQ(folder, data.workDir + QStringLiteral("/gfx_png"));
        EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/gfx_0001.") + QLatin1String(format))) << format;
        // A still must be written as one frame, not repeated for the length of the step.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1) << format;
        EXPECT_EQ(data.params["gfxTotalFrames"], 1);
        EXPECT_EQ(data.params["gfxStillAlpha"], true);
        EXPECT_EQ(data.params["gfxClipPath"], "");
        EXPECT_FALSE(data.params.contains("gfxChromaEnabled"));
    }
}

TEST_F(PreviewParams, ScreenGoneAndWorkFolders)
{
    PreviewBuildRequest r = request(50);
    // The callback answers false from the start, so the build has to give up without a result.
    r.stillShown = [] { return false; };
    EXPECT_FALSE(run(PreviewParamsBuilder::build(load(), r)).has_value());
    const QString root = dir() + QStringLiteral("/tmp");
    EXPECT_TRUE(QDir(root).entryList({QStringLiteral("tarnwick_npreview_*")}, QDir::Dirs).isEmpty())
        << "a build without a result leaves no folder";

    const PreviewData first = build(load(), request(50));
    const PreviewData second = build(load(), request(50));
    ASSERT_NE(first.workDir, second.workDir) << "each build writes into a folder of its own";
    // The list names the folders to keep; other work folders under the root are deleted.
    PreviewParamsBuilder::removeWorkDirs(root, {second.workDir});
    EXPECT_FALSE(QFileInfo::exists(first.workDir));
    EXPECT_TRUE(QFileInfo::exists(second.workDir));
}
