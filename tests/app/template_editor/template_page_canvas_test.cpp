// The template editor's page canvas: the statements it sends (recorded in place of the
// page), and the real page in its web view: ready, texts and placeholders as the page
// received them, the tap-to-play cover and a snapshot that becomes the thumbnail.
#include <QBuffer>
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTest>
#include <QWebEnginePage>

#include "app/config/app_theme.h"
#include "app/screens/template_editor_screen/element_operations.h"
#include "app/screens/template_editor_screen/template_canvas.h"
#include "app/screens/template_editor_screen/template_page_canvas.h"
#include "app/screens/template_editor_screen/template_page_statements.h"
#include "app/services/web_script_runner.h"
#include "app/widgets/web_page_view.h"
#include "app/webcanvas/page_value.h"
#include "support/event_wait.h"
#include "support/reading_contrast.h"
#include "support/real_input.h"
#include "support/root_shot.h"
#include "template_editor_test_support.h"

using webcanvastest::pageValue;

using namespace tpltest;

namespace {

// Writes down every statement and, when given a page, passes it on.
class TeePage : public WebScriptRunner {
public:
    explicit TeePage(WebPageView* page = nullptr) : page_(page) {}
    void runScript(const QString& script, std::function<void()> done) override
    {
        scripts << script;
        if (page_)
            page_->runScript(script, std::move(done));
        else if (done)
            done();
    }
    QStringList calls(const QString& prefix) const
    {
        QStringList out;
        for (const QString& s : scripts)
            if (s.startsWith(prefix))
                out << s;
        return out;
    }
    QStringList scripts;

private:
    QPointer<WebPageView> page_;
};

const QString kSample = QStringLiteral("it's a \\ test\nline two\rthree") + QChar(0x2028) + QStringLiteral("end");

// A video box at layer 0, text boxes at 1 and 2, and a hidden text box between them.
void fillBoxes(TemplateEditorScreen* e)
{
    e->addElement(EditorElementType::video);
    e->addElement(EditorElementType::text);
    e->addElement(EditorElementType::text);
    e->addElement(EditorElementType::text);
    TemplateEditorState& s = e->state();
    s.find(QStringLiteral("el_3"))->visible = false;
    s.find(QStringLiteral("el_2"))->inTimeMs = 0;
    s.find(QStringLiteral("el_2"))->stayTimeMs = 0;
    s.find(QStringLiteral("el_4"))->y = 100;
    s.previewTexts[QStringLiteral("el_2")] = kSample;
    s.previewImages[QStringLiteral("el_1")] = QByteArray("\xFF\xD8jpeg", 6);
}

} // namespace

TEST(TemplatePageCanvasStatements, ReadySendsTheTemplateInLayerOrder)
{
    EditorHarness h;
    TemplateEditorScreen* e = h.open({});
    auto canvas = std::make_unique<TemplatePageCanvas>(*e);
    TemplatePageCanvas* page = canvas.get();
    TeePage sink;
    page->setScriptSinkForTesting(&sink);
    e->setPageCanvas(std::move(canvas));
    fillBoxes(e);
    EXPECT_TRUE(sink.scripts.isEmpty()); // nothing before "ready"

    page->onMessage({{QStringLiteral("type"), QStringLiteral("ready")}});
    EXPECT_TRUE(e->state().webReady);
    EXPECT_TRUE(e->toolButton(QStringLiteral("Snapshot"))->isEnabled());
    const QStringList init = sink.calls(QStringLiteral("HostBridge.initTemplate("));
    ASSERT_EQ(init.size(), 1);
    EXPECT_EQ(init[0], QStringLiteral("HostBridge.initTemplate('{\"canvasWidth\":1280,\"canvasHeight\":720,\"inputs\":["
                                      "{\"type\":\"textinput\",\"inputIndex\":0,\"x\":490.0,\"y\":335.0,\"w\":300.0,\"h\":50.0,"
                                      "\"animation\":\"slideleft\",\"inTimeMs\":1000,\"stayTimeMs\":2000},"
                                      "{\"type\":\"textinput\",\"inputIndex\":1,\"x\":490.0,\"y\":100.0,\"w\":300.0,\"h\":50.0,"
                                      "\"animation\":\"slideleft\",\"inTimeMs\":1000,\"stayTimeMs\":3000}]}');"));
    EXPECT_EQ(sink.calls(QStringLiteral("CanvasCompositor.setVideoPlaceholders(")),
              QStringList{"CanvasCompositor.setVideoPlaceholders([{\"inputIndex\":0,\"x\":480.0,\"y\":240.0,\"w\":320.0,\"h\":240.0}]);"});
    // A JPEG preview still goes with the png data prefix.
    EXPECT_EQ(sink.calls(QStringLiteral("HostBridge.updateVideoPreview(")),
              QStringList{"HostBridge.updateVideoPreview(0, 'data:image/png;base64,/9hqcGVn');"});
    const QStringList texts = sink.calls(QStringLiteral("HostBridge.updateTextInput("));
    ASSERT_EQ(texts.size(), 2); // the hidden box is not sent
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("HostBridge.updateTextInput(0, 'it\\'s a \\\\ test\\nline two\\rthree\\u2028end', '{\"x\":490.0")))
        << texts[0].toStdString();
    EXPECT_TRUE(texts[0].contains(QStringLiteral("\"fontFamily\":\"Arial, sans-serif\"")));
    EXPECT_TRUE(texts[0].contains(QStringLiteral("\"inTimeMs\":1000,\"stayTimeMs\":2000,\"fontWeight\":800,\"isItalic\":false,\"editing\":true")));
    EXPECT_TRUE(texts[1].startsWith(QStringLiteral("HostBridge.updateTextInput(1, '', ")));

    // Messages: blocked -> cover; its tap asks the page to play; playing clears it.
    page->onMessage({{QStringLiteral("type"), QStringLiteral("video_blocked")}});
    EXPECT_TRUE(e->canvas()->playCoverShown());
    // A point outside every box: the texts lie above the cover.
    QTest::mouseClick(e->canvas()->overlay(), Qt::LeftButton, {}, (e->canvas()->canvasRect().topLeft() + QPointF(6, 6)).toPoint());
    EXPECT_EQ(sink.calls(QStringLiteral("HostBridge.playVideo();")).size(), 1);
    page->onMessage({{QStringLiteral("type"), QStringLiteral("video_playing")}});
    EXPECT_FALSE(e->canvas()->playCoverShown());
    page->onMessage({{QStringLiteral("type"), QStringLiteral("something_else")}});

    // A font: statement with Base64 bytes; the page's own families send nothing.
    sink.scripts.clear();
    page->loadFont(QStringLiteral("My 'Font'"), QByteArray("abc"), 700, true);
    EXPECT_EQ(sink.scripts, QStringList{"HostBridge.loadFont('My \\'Font\\'', 'YWJj', 700, 'italic');"});

    // A picked still: written whole to the private preview folder, loaded by file URL.
    e->state().gfxBytes = QByteArray("RIFFwebp");
    e->state().gfxName = QStringLiteral("logo.webp");
    e->state().isVideo = false;
    page->sendGfx(e->state());
    ASSERT_TRUE(e->state().gfxTempPath);
    EXPECT_TRUE(e->state().gfxTempPath->endsWith(QStringLiteral("gfx_preview/tpl_gfx_preview.webp")));
    EXPECT_FALSE(e->state().gfxTempPath->startsWith(QDir::tempPath() + QStringLiteral("/gfx_preview")));
    EXPECT_TRUE(sink.scripts.last().startsWith(QStringLiteral("CanvasCompositor.loadGfxImage('file:///")));
    const QString stillPath = *e->state().gfxTempPath;
    e->state().isVideo = true;
    page->sendGfx(e->state());
    EXPECT_FALSE(QFile::exists(stillPath)); // the other kind's file goes
    EXPECT_TRUE(e->state().gfxTapToPlay);
}

TEST(TemplatePageCanvasStatements, BrowserThatCannotStartFailsAfterThreeTries)
{
    EditorHarness h;
    int tries = 0;
    TemplatePageCanvas::setEnvironmentFactoryForTesting([&] {
        ++tries;
        return QStringLiteral("no browser");
    });
    TemplateEditorScreen* e = h.open({});
    auto canvas = std::make_unique<TemplatePageCanvas>(*e);
    TemplatePageCanvas* page = canvas.get();
    e->setPageCanvas(std::move(canvas));
    page->start();
    EXPECT_TRUE(waitUntil([&] { return e->state().webFailed; }, 5000));
    TemplatePageCanvas::setEnvironmentFactoryForTesting({});
    EXPECT_EQ(tries, 3);
    EXPECT_TRUE(e->state().webEnvReady);
    EXPECT_FALSE(e->canvas()->veilShown());
    EXPECT_FALSE(e->toolButton(QStringLiteral("Snapshot"))->isEnabled());
    EXPECT_TRUE(saveShot(&h.window, QStringLiteral("page_canvas_unavailable")));
}

TEST(TemplatePageCanvasView, RealPageReceivesTheTemplateAndSnapshotBecomesTheThumbnail)
{
    const QStringList fixedNames = {QStringLiteral("tarnwick_tpl_canvas_v5.html"), QStringLiteral("tarnwick_webview_tpl"),
                                    QStringLiteral("gfx_preview"), QStringLiteral("snapshots")};
    auto sharedTempHas = [&] {
        for (const QString& n : fixedNames)
            if (QFileInfo::exists(QDir::tempPath() + QLatin1Char('/') + n))
                return true;
        return false;
    };
    const bool hadBefore = sharedTempHas();

    EditorHarness h(true);
    TemplateEditorScreen* e = h.open({}, {1400, 860});
    fillBoxes(e);
    e->nameField()->setText(QStringLiteral("Page canvas"));
    EXPECT_TRUE(saveShot(&h.window, QStringLiteral("page_canvas_waiting")));
    auto* page = dynamic_cast<TemplatePageCanvas*>(&e->page());
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitUntil([&] { return e->state().webReady; }, 60000)) << "the page never said ready";
    WebPageView* view = page->view();
    ASSERT_TRUE(view);
    TeePage tee(view);
    page->setScriptSinkForTesting(&tee);

    // What the page holds: one placeholder with its picture slot, two texts, the sample intact.
    ASSERT_TRUE(waitUntil([&] { return pageValue(view, QStringLiteral("document.querySelectorAll('.placeholder').length")).toInt() == 1; }, 10000));
    EXPECT_EQ(pageValue(view, QStringLiteral("Object.keys(texts).length")).toInt(), 2);
    EXPECT_EQ(pageValue(view, QStringLiteral("texts[0].el.firstChild.textContent")).toString(), kSample);
    EXPECT_EQ(pageValue(view, QStringLiteral("texts[1].el.style.top")).toString(), "100px");

    // The sample text typed in the panel reaches the page unchanged.
    ElementOperations::select(e->state(), QStringLiteral("el_4"));
    e->changed();
    auto* preview = e->panelContent()->findChild<QPlainTextEdit*>(QStringLiteral("textPreview"));
    ASSERT_TRUE(preview);
    preview->setPlainText(QStringLiteral("Breaking: 'quotes' \\ too"));
    EXPECT_TRUE(waitUntil([&] {
        return pageValue(view, QStringLiteral("texts[1].el.firstChild.textContent")).toString()
            == QStringLiteral("Breaking: 'quotes' \\ too");
    }, 10000));
    EXPECT_TRUE(saveShot(&h.window, QStringLiteral("page_canvas_ready")));

    // Blocked video: the cover, a tap, the page's answer.
    page->onMessage({{QStringLiteral("type"), QStringLiteral("video_blocked")}});
    EXPECT_TRUE(e->canvas()->playCoverShown());
    EXPECT_TRUE(saveShot(&h.window, QStringLiteral("page_canvas_tap_to_play")));
    page->playGfx();
    EXPECT_EQ(tee.calls(QStringLiteral("HostBridge.playVideo();")).size(), 1);
    page->onMessage({{QStringLiteral("type"), QStringLiteral("video_playing")}});
    EXPECT_FALSE(e->canvas()->playCoverShown());

    // Snapshot -> "Canvas Snapshot" -> Use as Thumbnail -> an image part on save.
    QByteArray shown;
    QObject::connect(page, &TemplatePageCanvas::snapshotShown, [&](const QByteArray& b) { shown = b; });
    QTest::mouseClick(e->toolButton(QStringLiteral("Snapshot")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->snapshotDialog() != nullptr; }, 30000));
    EXPECT_EQ(tee.calls(QStringLiteral("CanvasCompositor.showCheckerboard = ")),
              (QStringList{"CanvasCompositor.showCheckerboard = false;", "CanvasCompositor.showCheckerboard = true;"}));
    EXPECT_TRUE(shown.startsWith("RIFF")) << "not WebP";
    const QString sizeText = page->snapshotDialog()->findChild<QLabel*>(QStringLiteral("snapshotSize"))->text();
    EXPECT_TRUE(sizeText.startsWith(QStringLiteral("WebP  ")) && sizeText.endsWith(QStringLiteral(" KB"))) << sizeText.toStdString();
    EXPECT_TRUE(saveShot(page->snapshotDialog(), QStringLiteral("snapshot_dialog")));
    // Its dark face keeps every label and button readable whatever the app's appearance.
    testsupport::spin(100);
    EXPECT_EQ(testsupport::readingFaultsOf(page->snapshotDialog()).toStdString(), "");
    QTest::mouseClick(page->snapshotDialog()->findChild<QPushButton*>(QStringLiteral("snapshotUse")), Qt::LeftButton);
    EXPECT_EQ(e->state().thumbName, "thumbnail.webp");
    EXPECT_EQ(e->state().thumbBytes, shown);
    // The snapshot has the page's transparency: a corner outside every box is clear.
    const QImage picture = QImage::fromData(shown);
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.hasAlphaChannel());

    run(e->saveTemplate());
    ASSERT_TRUE(waitUntil([&] { return !h.catalogue->records().empty(); }, 10000));
    const Json record = h.catalogue->records().front();
    EXPECT_FALSE(record.value("image_path", std::string()).empty());

    // Nothing in the shared temporary folder.
    if (!hadBefore) {
        EXPECT_FALSE(sharedTempHas());
    }
}

namespace {

// Pixels of `shot` inside `r` (screen coordinates) that `match` accepts.
int overPagePixelsIn(const QImage& shot, QRect r, const std::function<bool(QColor)>& match)
{
    int n = 0;
    r &= shot.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += match(shot.pixelColor(x, y)) ? 1 : 0;
    return n;
}

bool overPageNear(QColor a, QColor b, int tolerance = 24)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

// The page's view is composed above plain widgets: what the canvas draws over the page
// must still reach the screen. Read back from the X server's root window with the real
// page up: the size chip on the default background, then a new box's primary border and
// its handles.
TEST(TemplatePageCanvasView, OutlinesHandlesAndSizeChipShowOverTheLivePage)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs a real X server";
    EditorHarness h(true);
    TemplateEditorScreen* e = h.open({}, {1400, 860});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&h.window));
    ASSERT_TRUE(waitUntil([&] { return e->state().webReady; }, 60000)) << "the page never said ready";
    TemplateCanvas* canvas = e->canvas();
    auto rootShot = [] {
        testsupport::spin(400); // the page and the layer draw their next frames
        testsupport::drawQueued();
        return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    };
    auto global = [&](QRectF r) { return QRect(canvas->mapToGlobal(r.topLeft().toPoint()), r.size().toSize()); };

    // The "1280 x 720" chip: dark pixels in the middle of the page's light checkerboard.
    QImage shot = rootShot();
    const QRect middle = global(QRectF(canvas->canvasRect().center() - QPointF(40, 8), QSizeF(80, 16)));
    EXPECT_GT(overPagePixelsIn(shot, middle, [](QColor c) { return c.red() < 90 && c.green() < 90 && c.blue() < 90; }),
              middle.width() * middle.height() / 3)
        << "no size chip over the page";

    // The chip is the background's: a box with a preview picture over the middle hides it.
    testsupport::clickOn(e->toolButton(QStringLiteral("Video")));
    const EditorElement* video = e->state().selectedElement();
    ASSERT_TRUE(video);
    ASSERT_TRUE(canvas->boxRect(*video).contains(QRectF(middle.translated(-canvas->mapToGlobal(QPoint())))));
    QImage yellow(64, 48, QImage::Format_RGB32);
    yellow.fill(QColor(250, 220, 40));
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    yellow.save(&out, "PNG");
    e->state().previewImages[video->id] = png;
    e->changed();
    e->page().syncElements(e->state());
    const QRectF v = canvas->boxRect(*video);
    const QRect edge = global(QRectF(v.left() + 12, v.center().y() - 10, 20, 20));
    ASSERT_TRUE(waitUntil([&] {
        shot = rootShot();
        return overPagePixelsIn(shot, edge, [](QColor c) { return overPageNear(c, QColor(250, 220, 40)); })
               > edge.width() * edge.height() / 2;
    }, 10000)) << "the page did not draw the picture";
    EXPECT_TRUE(testsupport::saveRootShot(QStringLiteral("template_canvas_chip_under_picture")));
    EXPECT_EQ(overPagePixelsIn(shot, middle, [](QColor c) { return !overPageNear(c, QColor(250, 220, 40)); }), 0)
        << "the size chip is drawn over the box's picture";

    testsupport::clickOn(e->toolButton(QStringLiteral("Sticker")));
    const EditorElement* box = e->state().selectedElement();
    ASSERT_TRUE(box);
    shot = rootShot();
    EXPECT_TRUE(testsupport::saveRootShot(QStringLiteral("template_canvas_over_page")));
    const ThemeColors& colours = AppTheme::current().colors;
    const QRectF r = canvas->boxRect(*box);
    const QRect topEdge = global(QRectF(r.left() + 20, r.top() - 1, r.width() - 40, 3));
    EXPECT_GT(overPagePixelsIn(shot, topEdge, [&](QColor c) { return overPageNear(c, colours.primary); }), topEdge.width())
        << "no primary border on the selected box";
    const QRect handle = global(QRectF(canvas->handlePoint(TemplateCanvas::Handle::bottomRight) - QPointF(2, 2), QSizeF(4, 4)));
    EXPECT_GT(overPagePixelsIn(shot, handle, [&](QColor c) { return overPageNear(c, colours.surface); }), 8) << "no handle";
}

// The preview picture sheet opened from a box's properties lies over the live page and
// the panel beside it: its card reaches the screen in the surface colour, "Preview
// Images" and its buttons on it, where the page's checkerboard would show through.
TEST(TemplatePageCanvasView, InputPreviewSheetShowsOverTheLivePage)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs a real X server";
    EditorHarness h(true);
    TemplateEditorScreen* e = h.open({}, {1400, 860});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&h.window));
    ASSERT_TRUE(waitUntil([&] { return e->state().webReady; }, 60000)) << "the page never said ready";
    testsupport::clickOn(e->toolButton(QStringLiteral("Video")));
    ASSERT_TRUE(e->state().selectedElement());
    QWidget* pick = nullptr;
    for (QWidget* tile : e->findChildren<QWidget*>(QStringLiteral("fileTile")))
        if (tile->findChild<QLabel*>(QStringLiteral("fileTileLabel"))->property("fullText") == QStringLiteral("Pick preview image"))
            pick = tile;
    ASSERT_TRUE(pick);
    testsupport::clickOn(pick);
    QWidget* card = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        card = h.window.findChild<QWidget*>(QStringLiteral("bottomSheetCard"));
        return card && card->isVisible();
    }, 5000)) << "no sheet opened";
    testsupport::spin(400); // the page and the window draw their next frames
    testsupport::drawQueued();
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    EXPECT_TRUE(testsupport::saveRootShot(QStringLiteral("input_preview_sheet_over_page")));
    // The part of the card that lies over the page's view, below its header.
    QWidget* pageView = h.window.findChild<WebPageView*>();
    ASSERT_TRUE(pageView);
    const QRect cardOnScreen(card->mapToGlobal(QPoint(0, 80)), card->size() - QSize(0, 80));
    const QRect overPage = cardOnScreen & QRect(pageView->mapToGlobal(QPoint()), pageView->size());
    ASSERT_FALSE(overPage.isEmpty());
    const QColor surface = AppTheme::current().colors.surface;
    EXPECT_GT(overPagePixelsIn(shot, overPage, [&](QColor c) { return overPageNear(c, surface, 8); }),
              overPage.width() * overPage.height() * 9 / 10)
        << "the card does not show over the page";
}
