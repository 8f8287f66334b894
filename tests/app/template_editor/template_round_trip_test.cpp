// A server template made the way a new designer makes one, on a real X server with the
// page canvas and the studio editor on the real plug-in: a graphics clip picked, checked
// and chroma-tuned, a styled text, a video box with a preview picture and a sticker; a
// snapshot becomes the thumbnail and the template is saved. Reopened, the page canvas
// shows the same picture; an Update without edits stores the same template text.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "app/models/project_model.h"
#include "app/models/studio_data.h"
#include "app/screens/export_screen.h"
#include "app/screens/studio_editor/chroma_sheet.h"
#include "app/screens/studio_editor/studio_editor_controller.h"
#include "app/screens/studio_editor/studio_editor_screen.h"
#include "app/screens/template_editor_screen/element_operations.h"
#include "app/screens/template_editor_screen/element_properties.h"
#include "app/screens/template_editor_screen/gfx_preview_dialog.h"
#include "app/screens/template_editor_screen/template_canvas.h"
#include "app/screens/template_editor_screen/template_gfx_video.h"
#include "app/screens/template_editor_screen/template_page_canvas.h"
#include "app/services/export_resource_guard.h"
#include "app/services/export_run.h"
#include "app/services/project_service.h"
#include "app/services/settings_service.h"
#include "app/services/template_converter.h"
#include "app/services/text_renderer.h"
#include "app/webcanvas/page_value.h"
#include "app/widgets/web_page_view.h"
#include "engine_qt/embedding.h"
#include "engine_qt/texture_view.h"
#include "frame_forge/frame_forge.h"
#include "support/ffmpeg_tool.h"
#include "template_editor_test_support.h"

using namespace tpltest;
using webcanvastest::pageValue;

namespace {

// A still graphics clip: a blue band with a white bar over green, 3 s.
QString makeBandClip(const testsupport::IsolatedHome& home)
{
    const QString path = home.path("band.mp4");
    const bool ok = testsupport::ffmpeg(
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("color=c=0x00FF00:s=1280x720:r=25:d=3"),
         QStringLiteral("-vf"),
         QStringLiteral("drawbox=x=0:y=560:w=1280:h=160:t=fill:color=0x1565C0,drawbox=x=60:y=590:w=300:h=100:t=fill:color=white"),
         QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), path});
    return ok ? path : QString();
}

template <typename T>
T* topLevel()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<T*>(w); t && t->isVisible())
            return t;
    return nullptr;
}

// Mean difference of the two pictures' channels (0..255); 255 when their sizes differ.
double meanDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return 255;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32), y = b.convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q))
                + std::abs(qAlpha(p) - qAlpha(q));
        }
    return sum / (4.0 * x.width() * x.height());
}

// The smallest rectangle holding every pixel that differs between the two pictures.
QRect changedArea(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_ARGB32), y = b.convertToFormat(QImage::Format_ARGB32);
    QRect area;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col)
            if (x.pixel(col, row) != y.pixel(col, row))
                area |= QRect(col, row, 1, 1);
    return area;
}

// Whether the page's picture shows what it was sent: the graphics clip's blue band at the
// bottom left (canvas pixels 0..50 × 600..700, beside the clip's white bar) and the
// headline's yellow letters in their box. A loaded machine hands the web view's picture
// over well after the page's own state is ready: grabs of a page not drawn yet (blank, or
// without the clip's first frame) agree with each other as well.
bool showsClipAndText(const QImage& grab)
{
    if (grab.isNull())
        return false;
    const double k = grab.width() / 1280.0;
    const auto count = [&](QRect canvasBox, auto&& match) {
        const QRect box(int(canvasBox.x() * k), int(canvasBox.y() * k), int(canvasBox.width() * k), int(canvasBox.height() * k));
        int n = 0;
        for (int y = box.top(); y <= box.bottom() && y < grab.height(); ++y)
            for (int x = box.left(); x <= box.right() && x < grab.width(); ++x)
                n += match(QColor(grab.pixel(x, y)));
        return std::pair<int, int>{n, box.width() * box.height()};
    };
    const auto [blue, bandArea] = count(QRect(0, 600, 50, 100), [](QColor c) { return c.blue() > 150 && c.red() < 60 && c.green() < 140; });
    const auto [yellow, textArea] = count(QRect(400, 590, 820, 100), [](QColor c) { return c.red() > 200 && c.green() > 190 && c.blue() < 120; });
    return blue > bandArea * 8 / 10 && yellow > textArea / 200;
}

// A red clip for the video box, `seconds` long.
QString makeNewsClip(const testsupport::IsolatedHome& home, double seconds)
{
    const QString path = home.path("news_clip.mp4");
    const bool ok = testsupport::ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                         QStringLiteral("color=c=0xC62828:s=640x360:r=25:d=%1").arg(seconds), QStringLiteral("-c:v"),
                                         QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), path});
    return ok ? path : QString();
}

// The index of the first input of `type` in the template body's input list.
int inputIndexOf(const Json& source, const char* type)
{
    const Json& inputs = source["json"]["input"];
    for (size_t i = 0; i < inputs.size(); ++i)
        if (inputs[i].value("type", std::string()) == type)
            return int(i);
    return -1;
}

class TemplateRoundTrip : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "runs in a real X window (the OnXvfb test)";
        FrameForgePluginRegisterWithRegistrar(embedding.pluginRegistry()->registrarForPlugin("FrameForgePlugin"));
    }

    // The page canvas once it said ready and shows the graphics clip playing.
    static TemplatePageCanvas* pageShowingGfx(TemplateEditorScreen* e)
    {
        auto* page = dynamic_cast<TemplatePageCanvas*>(&e->page());
        if (!page || !waitUntil([&] { return e->state().webReady && page->view(); }, 60000))
            return nullptr;
        const bool playing = waitUntil(
            [&] {
                return pageValue(page->view(), QStringLiteral("!!gfxVideo && gfxVideo.readyState >= 2 && !gfxVideo.paused"))
                    .toBool();
            },
            30000);
        return playing ? page : nullptr;
    }

    // Types the sample text of the template's text box in its panel, as the designer does.
    static void typeSample(TemplateEditorScreen* e, const QString& text)
    {
        for (const EditorElement& box : e->state().elements)
            if (box.type == EditorElementType::text)
                ElementOperations::select(e->state(), box.id);
        e->changed();
        auto* sample = e->panelContent()->findChild<QPlainTextEdit*>(QStringLiteral("textPreview"));
        ASSERT_TRUE(sample);
        sample->setPlainText(text);
        ElementOperations::clearSelection(e->state());
        e->changed();
    }

    // The page's own pixels once the placeholder's picture is loaded, the fonts are in
    // and the text has entered (over a graphics clip a new text waits a second, then
    // slides in): two quick grabs agreed on a page still missing some of it, so a loaded
    // machine caught the designed and the reopened page at different moments.
    static QImage settledPage(TemplatePageCanvas* page)
    {
        EXPECT_TRUE(waitUntil([&] {
            return pageValue(page->view(), QStringLiteral("(function () {"
                                                          "  var imgs = document.querySelectorAll('.placeholder img');"
                                                          "  return imgs.length >= 1 && Array.prototype.every.call(imgs,"
                                                          "    function (i) { return i.complete && i.naturalWidth > 0; });"
                                                          "})()"))
                .toBool();
        }, 10000)) << "the video box has no preview picture";
        EXPECT_TRUE(waitUntil([&] {
            // A box that was being edited shows at once and has no entry animation.
            return pageValue(page->view(), QStringLiteral("document.fonts.status === 'loaded'"
                                                          "  && Object.keys(texts).length > 0 && Object.keys(texts).every(function (k) {"
                                                          "  var t = texts[k];"
                                                          "  return t.shownAt !== null && nowSec() - t.shownAt > (t.animSec || 0); })"))
                .toBool();
        }, 15000)) << "the text never entered";
        QImage last;
        QRect changed;
        bool drawn = false;
        bool settled = false;
        // Two grabs a frame or more apart that agree and show the clip and the text: the
        // page has drawn what it was sent. Once they did, the answer stands (the wait asks
        // once more after its last turn).
        EXPECT_TRUE(waitUntil(
            [&] {
                if (settled)
                    return true;
                spin(100);
                const QImage now = page->view()->grabWithAlpha();
                drawn = showsClipAndText(now);
                const bool same = !now.isNull() && meanDifference(now, last) < 0.5;
                if (!same && !now.isNull() && now.size() == last.size())
                    changed = changedArea(now, last);
                settled = drawn && same;
                last = now;
                return settled;
            },
            15000))
            << (drawn ? "the page kept changing, last in " : "the page never showed the clip and the text; it last changed in ")
            << changed.x() << "," << changed.y() << " " << changed.width() << "x" << changed.height();
        return last;
    }

    engine_qt::Embedding embedding;
};

} // namespace

TEST_F(TemplateRoundTrip, DesignedSavedReopenedAndUpdatedUnchanged)
{
    EditorHarness h(true);
    const QString clip = makeBandClip(h.home);
    ASSERT_FALSE(clip.isEmpty());
    const std::string previewPath = h.catalogue->addInputPreview(pngBytes(QColor(0xFF, 0x98, 0x00), {320, 180}));

    // ---- a new server template ----
    TemplateEditorScreen* e = h.open({}, {1500, 900});
    e->nameField()->setText(QStringLiteral("Round Trip Band"));
    ASSERT_TRUE(waitUntil([&] { return e->state().webReady; }, 60000)) << "the page never said ready";

    // The graphics clip: picked, re-encoded, checked, keyed in the studio editor.
    TemplateGfxVideo::pick(*e, clip);
    GfxPreviewDialog* check = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (check = GfxPreviewDialog::openOver(e)) != nullptr; }, 120000));
    ASSERT_TRUE(waitUntil([&] { return check->isReady() || check->isFailed(); }, 30000));
    ASSERT_TRUE(check->isReady());
    check->findChild<QPushButton*>(QStringLiteral("gfxUseThis"))->click();
    StudioEditorScreen* studio = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (studio = topLevel<StudioEditorScreen>()) != nullptr; }, 30000));
    ASSERT_TRUE(waitUntil([&] { return studio->startupFinished() && !studio->textureView()->lastFrame().isNull(); }, 30000));
    studio->openChromaSheet();
    StudioChroma chroma = studio->controller().model().data.chroma;
    EXPECT_TRUE(chroma.enabled);
    EXPECT_EQ(chroma.color, 0xFF00FF00u);
    chroma.similarity = 0.36;
    chroma.spill = 0.4;
    studio->controller().setChroma(chroma);
    studio->chromaSheet()->refresh();
    // Over the grey plate the green is keyed out: the frame's top corner shows grey.
    EXPECT_TRUE(waitUntil([&] {
        const QImage f = studio->textureView()->lastFrame();
        const QColor c = f.isNull() ? QColor() : f.pixelColor(f.width() / 10, f.height() / 10);
        return c.isValid() && std::abs(c.red() - c.green()) < 30 && c.green() > 90 && c.green() < 170;
    }, 15000)) << "the plate does not show through the key";
    EXPECT_TRUE(saveShot(studio, QStringLiteral("gfx_chroma_studio")));
    studio->chromaSheet()->close();
    auto saving = studio->save();
    ASSERT_TRUE(waitUntil([&] { return e->state().gfxBytes.has_value(); }, 60000));
    EXPECT_EQ(e->state().chromaJson, R"({"color":"#00ff00","threshold":0.36,"softness":0.05,"spill":0.4})");

    // The boxes: a styled text, a video box with a preview picture, a sticker.
    QTest::mouseClick(e->toolButton(QStringLiteral("Video")), Qt::LeftButton);
    QTest::mouseClick(e->toolButton(QStringLiteral("Text")), Qt::LeftButton);
    QTest::mouseClick(e->toolButton(QStringLiteral("Sticker")), Qt::LeftButton);
    TemplateEditorState& s = e->state();
    ASSERT_EQ(s.elements.size(), 3u);
    EditorElement& video = s.elements[0];
    video.x = 700, video.y = 60, video.w = 520, video.h = 292;
    EditorElement& text = s.elements[1];
    text.x = 400, text.y = 590, text.w = 820, text.h = 100;
    text.displayName = QStringLiteral("Headline");
    text.fontFamily = QStringLiteral("DejaVu Serif");
    text.fontWeight = 700;
    text.fontSize = 56;
    text.textColor = QStringLiteral("rgba(255,235,59,1)");
    text.strokeEnabled = true;
    text.strokeColor = QStringLiteral("rgba(0,0,0,1)");
    text.strokeWidth = 3;
    text.inTimeMs = 0;
    text.stayTimeMs = 3000;
    EditorElement& sticker = s.elements[2];
    sticker.x = 60, sticker.y = 60, sticker.w = 200, sticker.h = 200;
    ElementOperations::clearSelection(s);
    e->changed();
    ElementProperties::applyPreviewImage(*e, video.id, QString::fromStdString(previewPath));
    e->page().initCanvas(s);
    typeSample(e, QStringLiteral("Storm over the coast"));

    TemplatePageCanvas* page = pageShowingGfx(e);
    ASSERT_TRUE(page) << "the picked graphics clip does not play in the page canvas";
    const QImage designed = settledPage(page);
    EXPECT_TRUE(saveShot(&h.window, QStringLiteral("canvas_with_gfx")));

    // A clip the page could not start shows "Tap to Play GFX" over it; a tap beside the
    // boxes starts it and the page's "playing" clears the cover.
    pageValue(page->view(), QStringLiteral("(gfxVideo.pause(), true)"));
    page->onMessage({{QStringLiteral("type"), QStringLiteral("video_blocked")}});
    ASSERT_TRUE(e->canvas()->playCoverShown());
    EXPECT_TRUE(saveShot(&h.window, QStringLiteral("canvas_tap_to_play_gfx")));
    QTest::mouseClick(e->canvas()->overlay(), Qt::LeftButton, {}, (e->canvas()->canvasRect().topLeft() + QPointF(6, 6)).toPoint());
    ASSERT_TRUE(waitUntil([&] { return !e->canvas()->playCoverShown(); }, 15000)) << "the page did not answer the tap";

    // Snapshot -> Use as Thumbnail -> Save.
    QTest::mouseClick(e->toolButton(QStringLiteral("Snapshot")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->snapshotDialog() != nullptr; }, 30000));
    QTest::mouseClick(page->snapshotDialog()->findChild<QPushButton*>(QStringLiteral("snapshotUse")), Qt::LeftButton);
    ASSERT_EQ(s.thumbName, "thumbnail.webp");
    QPointer<TemplateEditorScreen> first(e);
    run(e->saveTemplate());
    ASSERT_TRUE(waitUntil([&] { return first.isNull(); }, 20000)) << "the editor did not close after saving";
    ASSERT_EQ(h.catalogue->records().size(), 1u);
    const Json saved = h.catalogue->records().front();
    EXPECT_EQ(h.catalogue->lastCall(saved["id"].get<long long>()), "template_create");
    ASSERT_TRUE(saved.contains("gfx_path") && saved.contains("image_path"));
    EXPECT_EQ(saved["gfx_chroma"].value("threshold", 0.0), 0.36);

    // ---- reopened: the stored graphics, boxes and picture make the same page ----
    TemplateEditorScreen* again = h.open(EditorHarness::existing(saved), {1500, 900});
    EXPECT_EQ(again->state().elements.size(), 3u);
    typeSample(again, QStringLiteral("Storm over the coast"));
    TemplatePageCanvas* reopened = pageShowingGfx(again);
    ASSERT_TRUE(reopened) << "the stored graphics clip does not play in the page canvas";
    EXPECT_TRUE(again->state().gfxTempPath && again->state().gfxTempPath->contains(QStringLiteral("gfx_preview")));
    const QImage stored = settledPage(reopened);
    EXPECT_TRUE(saveShot(&h.window, QStringLiteral("canvas_reopened")));
    designed.save(h.home.path("designed.png"));
    stored.save(h.home.path("stored.png"));
    EXPECT_LT(meanDifference(designed, stored), 4.0) << "the reopened page differs from the designed one";

    // ---- Update without edits: the same template text ----
    QPointer<TemplateEditorScreen> second(again);
    run(again->saveTemplate());
    ASSERT_TRUE(waitUntil([&] { return second.isNull(); }, 20000));
    const Json updated = *h.catalogue->record(saved["id"].get<long long>());
    EXPECT_EQ(h.catalogue->lastCall(saved["id"].get<long long>()), "template_update");
    EXPECT_EQ(updated["template_json"].get<std::string>(), saved["template_json"].get<std::string>());
    EXPECT_EQ(updated["gfx_path"], saved["gfx_path"]) << "an unchanged graphics file is not sent again";

    // ---- the news editor: a project from the stored template, its clip and text filled, exported ----
    const Json source = TemplateConverter::serverToSource(updated);
    const int textInput = inputIndexOf(source, "textinput"), videoInput = inputIndexOf(source, "video");
    ASSERT_GE(textInput, 0);
    ASSERT_GE(videoInput, 0);
    // A step lasts as long as its clip: the reporter's clip has the template's length.
    const double videotime = source["json"]["wipeinfo"]["videotime"].get<double>();
    const QString newsClip = makeNewsClip(h.home, videotime);
    ASSERT_FALSE(newsClip.isEmpty());
    ProjectModel created = run(ProjectService::createProject(source));
    Json filled = created.toJson();
    filled["steps"][0]["inputStates"] = Json{
        {std::to_string(textInput), {{"textItems", Json::array({Json{{"text", "Storm over the coast"}}})}}},
        {std::to_string(videoInput),
         {{"videoFiles", Json::array({Json{{"id", "clip1"}, {"filePath", newsClip.toStdString()}, {"name", "news_clip.mp4"},
                                           {"durationMs", qint64(videotime * 1000)}, {"isImage", false}}})}}}};
    const ProjectModel project = ProjectModel::fromJson(filled);
    // The editor leaves the text pictures of each step beside the project for the export.
    const QString folder = run(ProjectService::projectsDir()) + QLatin1Char('/') + project.id;
    const TextRenderResult texts = run(TextRenderer::renderAllTextInputs(folder + QStringLiteral("/texts"),
                                                                         project.steps[0].template_.json, 1.0, 1.0));
    ASSERT_EQ(texts.paths.count(textInput), 1u);
    for (const QString& png : texts.paths.at(textInput))
        ASSERT_TRUE(QFile::rename(png, QFileInfo(png).path() + QStringLiteral("/step0_") + QFileInfo(png).fileName()));

    h.backend.on("POST", "/v19/index.php/diagnostic/export_log", testsupport::FakeResponse::json({{"status", true}}));
    h.backend.on("GET", "/v19/index.php/auth/device_check", testsupport::FakeResponse::json({{"status", true}, {"active", true}}));
    ExportResourceGuard::measureForTesting = []() -> QCoro::Task<ExportResourceGuard::Figures> {
        co_return ExportResourceGuard::Figures{100000, 8000, 16000};
    };
    run(SettingsService::setExportPath(h.home.path("saved")));
    ExportScreen::Options options;
    ExportRenderSettings settings;
    settings.fps = 25;
    options.settings = settings;
    options.projectFolder = folder;
    auto* exporting = new ExportScreen(project, options);
    exporting->resize(900, 700);
    exporting->show();
    const bool ended = waitUntil([&] { return exporting->runState().end != ExportRun::End::none && !exporting->run().running(); },
                                 240000);
    ExportResourceGuard::measureForTesting = {};
    ASSERT_TRUE(ended);
    ASSERT_EQ(exporting->runState().end, ExportRun::End::success) << exporting->runState().errorMessage.toStdString();
    const QString mp4 = exporting->runState().outputPath;
    const QString info = testsupport::ffprobe({QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                               QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                                               QStringLiteral("stream=codec_name,width,height:format=duration"),
                                               QStringLiteral("-of"), QStringLiteral("csv=p=0"), mp4});
    const QStringList lines = info.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << info.toStdString();
    EXPECT_EQ(lines[0].trimmed(), "h264,1280,720");
    EXPECT_NEAR(lines[1].toDouble(), videotime, 0.1) << "length differs from the template's video time";
    // A frame in the middle: the text in its box over the graphics band, the clip in its box.
    const QString still = h.home.path("frame.png");
    ASSERT_TRUE(testsupport::ffmpeg({QStringLiteral("-ss"), QStringLiteral("1.5"), QStringLiteral("-i"), mp4,
                                     QStringLiteral("-frames:v"), QStringLiteral("1"), still}));
    const QImage frame(still);
    ASSERT_FALSE(frame.isNull());
    // The reporter's text (drawn in the news side's own text style) lies inside its box.
    auto brightIn = [&](QRect r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += qGray(frame.pixel(x, y)) > 220;
        return n;
    };
    EXPECT_GT(brightIn(QRect(400, 590, 820, 100)), 2000) << "no text in the text box";
    // The graphics clip over it, keyed: its band stays, its green is gone.
    const QColor band = frame.pixelColor(1250, 700), keyed = frame.pixelColor(300, 400);
    EXPECT_TRUE(band.blue() > 150 && band.red() < 60) << "the graphics band is missing";
    EXPECT_LT(keyed.green(), 100) << "the graphics clip's green is not keyed out";
    const QColor inClip = frame.pixelColor(960, 200);
    EXPECT_TRUE(inClip.red() > 150 && inClip.green() < 90) << "the clip does not show in its box";
    frame.save(QDir(testsupport::buildDir().c_str()).filePath(QStringLiteral("screenshots/template_round_trip_export_frame.png")));
    delete exporting;
}
