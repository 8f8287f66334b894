// A text sticker (Arabic, on a solid red canvas) drawn by the builder's painter and
// placed at a quarter of the frame: the rendered step shows it there and the photo
// elsewhere.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>

#include <nlohmann/json.hpp>

#include "app/models/sticker_item.h"
#include "app/screens/sticker_text_builder/sticker_builder_state.h"
#include "app/screens/sticker_text_builder/sticker_text_painter.h"
#include "support/test_paths.h"

using Json = nlohmann::ordered_json;

namespace {

// Takes one sticker through the whole export: it is painted to a PNG, described in a project.json,
// rendered to a video by the export tool, and one frame of that video is read back with ffmpeg.
// The stages hand over through files in one temporary folder, so each must succeed before the next
// can run, which is why the steps between them are asserted. The helper runs both programs and
// returns the exit code, or -1 when a program does not finish normally. The verdict rests on the
// colour of two pixels.
int runStickerTool(const QString& program, const QStringList& args, QByteArray* err = nullptr)
{
    QProcess p;
    p.start(program, args);
    // The limit is 240 seconds. waitForFinished is also false when the program could not be
    // started, so that case returns -1 too.
    if (!p.waitForFinished(240000)) {
        p.kill();
        // kill() does not wait for the process to end, so this second wait lets it go before the
        // QProcess is destroyed.
        p.waitForFinished();
        return -1;
    }
    if (err)
        *err = p.readAllStandardError() + p.readAllStandardOutput();
    // After a crash the exit code means nothing, so it is replaced by -1, which cannot pass for
    // success.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

TEST(StickerRender, TextStickerShowsAtItsPlaceInTheRenderedStep)
{
    testsupport::TempDir tmp;
    auto path = [&](const char* name) { return QString::fromStdString((tmp / name).string()); };
    QImage photo(400, 300, QImage::Format_RGB32);
    // This colour has no red at all, which sets it clearly apart from the red sticker canvas.
    photo.fill(QColor(0, 139, 139));
    ASSERT_TRUE(photo.save(path("photo.png")));

    StickerBuilderState st;
    st.text = QString::fromUtf8("عاجل");
    st.textColor = 0xFFFFFFFFu;
    st.setCanvasMode(StickerBuilderState::CanvasMode::solid);
    st.canvasBgColor = 0xFFE00000u;
    const QImage png = StickerTextPainter::render(st);
    ASSERT_TRUE(png.save(path("sticker.png")));
    StickerItem sticker = st.toSticker(QStringLiteral("1"), st.text, path("sticker.png"), std::nullopt);
    sticker.posX = 0.25;
    sticker.posY = 0.25;
    sticker.scale = 0.3;

    const Json templ = {{"id", 1},
                        {"json",
                         {{"width", 1280},
                          {"height", 720},
                          {"input", {{{"type", "video"}, {"postions", {{"w", 1280}, {"h", 720}, {"x", 0}, {"y", 0}}}}}}}}};
    const Json item = {{"id", "a"}, {"filePath", path("photo.png").toStdString()}, {"name", "photo.png"}, {"durationMs", 1000}, {"isImage", true}};
    // The override halves the 1280 x 720 template to 640 x 360. The shape stays 16:9, and the
    // sticker's place is given in fractions, so it holds at either size.
    const Json project = {{"id", "stickers"},
                          {"name", "stickers"},
                          {"overrideWidth", 640},
                          {"overrideHeight", 360},
                          {"steps",
                           {{{"templateSource", templ},
                             {"inputStates", {{"0", {{"videoFiles", {item}}}}}},
                             {"stickers", {Json::parse(sticker.toJson().dump())}}}}}};
    QDir().mkpath(path("project"));
    QFile f(path("project") + QStringLiteral("/project.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::fromStdString(project.dump()));
    f.close();

    QByteArray err;
    const QString tool = QString::fromStdString(testsupport::builtProgram(STICKER_EXPORT_TOOL));
    ASSERT_EQ(runStickerTool(tool, {path("project"), QStringLiteral("--render-steps"), path("out"), QStringLiteral("--fps"), QStringLiteral("25")}, &err), 0)
        << err.toStdString();
    // The photo lasts 1000 ms, so 0.5 s lies in the middle of the step, away from its first and
    // last frames.
    ASSERT_EQ(runStickerTool(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-ss"),
                                                   QStringLiteral("0.5"), QStringLiteral("-i"), path("out") + QStringLiteral("/step_0.mp4"),
                                                   QStringLiteral("-frames:v"), QStringLiteral("1"), path("frame.png")}),
              0);
    const QImage frame(path("frame.png"));
    ASSERT_FALSE(frame.isNull());
    // The sticker is 0.3 of the width wide, centred on (0.25, 0.25): its red canvas
    // shows near its left edge, the photo far from it.
    const QColor inSticker = frame.pixelColor(int(frame.width() * 0.13), int(frame.height() * 0.25));
    const QColor photoArea = frame.pixelColor(int(frame.width() * 0.75), int(frame.height() * 0.75));
    // The canvas colour has red 224 and green 0, the photo red 0 and green 139. The wide bounds
    // allow for the shifts that video encoding brings.
    EXPECT_GT(inSticker.red(), 180) << inSticker.name().toStdString();
    EXPECT_LT(inSticker.green(), 80) << inSticker.name().toStdString();
    EXPECT_LT(photoArea.red(), 60) << photoArea.name().toStdString();
    EXPECT_GT(photoArea.green(), 100) << photoArea.name().toStdString();
}

} // namespace
