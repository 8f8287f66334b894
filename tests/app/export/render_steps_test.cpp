// A fixture project's steps rendered through the real export plug-in on the in-process
// embedding (by the export_project tool), then measured with ffprobe: frame count,
// codec, pixel format and even sides of the project size.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>

#include "support/test_paths.h"

using Json = nlohmann::ordered_json;

namespace {

// Renders a small two-step project through a command-line tool and compares the files with the
// tool's own plan. The fixture points the XDG folders into its temporary directory, writes a clip,
// pictures and a project.json there, and starts the tool twice: --job-maps prints the steps as
// JSON, --render-steps writes one video per step. The durations in that JSON give the frame count
// that ffprobe must find. Child processes go through runProgram, which reports failure as exit
// code -1, so the exit code is checked before the output is used.
struct ProgramRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

ProgramRun runProgram(const QString& program, const QStringList& args, int timeoutMs = 240000)
{
    QProcess p;
    p.start(program, args);
    ProgramRun r;
    // False on a timeout and also when the program could not be started; either way the caller
    // gets exit code -1 with empty output.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    // exitCode() means nothing after a crash, so a crash is mapped to -1 and cannot pass for 0.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

class RenderSteps : public ::testing::Test {
protected:
    // The tool reads the stored export settings and station logo: from folders of the
    // test's own, never the user's.
    void SetUp() override
    {
        // Child processes inherit the environment, so setting it here reaches the tool, provided
        // it happens before the tool starts.
        for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"})
            ::setenv(name, (tmp / name).c_str(), 1);
    }
    testsupport::TempDir tmp;
    QString path(const char* name) const { return QString::fromStdString((tmp / name).string()); }

    // Two steps of a 1280 × 720 template shown at 641 × 361: a 2 s clip under a text,
    // then a photo for 1.2 s with a template sticker clip.
    void writeProject()
    {
        // The clip has 30 frames a second while the export asks for 25, so the right frame count
        // shows that the rate was converted, not copied.
        ASSERT_EQ(runProgram(QStringLiteral("ffmpeg"),
                             {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                              QStringLiteral("lavfi"), QStringLiteral("-i"),
                              QStringLiteral("testsrc=size=320x240:rate=30:duration=2"), QStringLiteral("-pix_fmt"),
                              QStringLiteral("yuv420p"), path("clip.mp4")})
                      .exitCode,
                  0);
        QImage photo(400, 300, QImage::Format_RGB32);
        photo.fill(Qt::darkCyan);
        ASSERT_TRUE(photo.save(path("photo.png")));
        QDir().mkpath(path("project/texts"));
        QImage text(300, 60, QImage::Format_ARGB32);
        text.fill(QColor(255, 255, 255, 200));
        ASSERT_TRUE(text.save(path("project/texts/step0_text_0_0.png")));

        const std::string dir = tmp.path().string();
        const Json templ = {{"id", 1},
                            {"json",
                             {{"width", 1280},
                              {"height", 720},
                              {"input",
                               {{{"type", "textinput"}, {"postions", {{"w", 600}, {"h", 80}, {"x", 340}, {"y", 600}}}},
                                {{"type", "video"}, {"postions", {{"w", 1280}, {"h", 720}, {"x", 0}, {"y", 0}}}},
                                {{"type", "sticker"}, {"postions", {{"w", 200}, {"h", 150}, {"x", 20}, {"y", 20}}}}}}}}};
        auto item = [&](const char* id, const std::string& file, int ms, bool image) {
            return Json{{"id", id}, {"filePath", dir + "/" + file}, {"name", file}, {"durationMs", ms}, {"isImage", image}};
        };
        // The keys of inputStates are positions in the template's input list: "0" is the text
        // input, "1" the video, "2" the sticker. The first step leaves the sticker empty, the
        // second the text.
        const Json project = {
            {"id", "render"},
            {"name", "render"},
            {"overrideWidth", 641},
            {"overrideHeight", 361},
            {"steps",
             {{{"templateSource", templ},
               {"inputStates",
                {{"0", {{"textItems", {{{"text", "Storm reaches the coast"}}}}}},
                 {"1", {{"videoFiles", {item("a", "clip.mp4", 2000, false)}}}}}}},
              {{"templateSource", templ},
               {"inputStates",
                {{"1", {{"videoFiles", {item("b", "photo.png", 1200, true)}}}},
                 {"2", {{"videoFiles", {item("c", "clip.mp4", 2000, false)}}}}}}}}}};
        QFile f(path("project/project.json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(project.dump()));
    }
    static QString tool() { return QString::fromStdString(testsupport::builtProgram(EXPORT_PROJECT_TOOL)); }
};

} // namespace

TEST_F(RenderSteps, EachStepHasItsFramesCodecAndEvenSize)
{
    writeProject();
    const ProgramRun maps = runProgram(tool(), {path("project"), QStringLiteral("--job-maps"), QStringLiteral("--fps"),
                                         QStringLiteral("25")});
    ASSERT_EQ(maps.exitCode, 0) << maps.err.toStdString();
    const Json list = Json::parse(maps.out.toStdString());
    ASSERT_EQ(list.size(), 2u);
    // Two paths come from a step with a single text item, so the number of pictures is not the
    // number of texts.
    EXPECT_EQ(list[0]["textInputs"][0]["pngPaths"].size(), 2u);
    EXPECT_EQ(list[1]["templateStickerInputs"].size(), 1u);

    const ProgramRun render = runProgram(tool(), {path("project"), QStringLiteral("--render-steps"), path("out"),
                                           QStringLiteral("--fps"), QStringLiteral("25")});
    ASSERT_EQ(render.exitCode, 0) << render.err.toStdString();
    EXPECT_TRUE(render.out.contains("step 1: done")) << render.out.toStdString();
    for (int i = 0; i < 2; ++i) {
        const double seconds = list[size_t(i)]["durationSec"].get<double>();
        const QString file = path("out") + QStringLiteral("/step_%1.mp4").arg(i);
        const ProgramRun probe = runProgram(QStringLiteral("ffprobe"),
                                     {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                                      QStringLiteral("-select_streams"), QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                                      QStringLiteral("stream=codec_name,pix_fmt,width,height,nb_read_frames"),
                                      QStringLiteral("-of"), QStringLiteral("json"), file});
        ASSERT_EQ(probe.exitCode, 0) << probe.err.toStdString();
        const Json stream = Json::parse(probe.out.toStdString())["streams"][0];
        EXPECT_EQ(stream["codec_name"], "h264") << i;
        EXPECT_EQ(stream["pix_fmt"], "yuv420p") << i;
        // 641 × 361 loses one pixel on each side, because yuv420p halves the chroma planes in both
        // directions and needs even sides.
        EXPECT_EQ(stream["width"], 640) << i;
        EXPECT_EQ(stream["height"], 360) << i;
        // ffprobe prints the counted frames as a JSON string, hence stol. At 25 frames a second a
        // step of 1.2 s gives 30 frames; lround absorbs a product just beside the whole number.
        EXPECT_EQ(std::stol(stream["nb_read_frames"].get<std::string>()), std::lround(25 * seconds)) << i;
    }
}
