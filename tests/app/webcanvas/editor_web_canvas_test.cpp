// The editor falls back to the web-page canvas when the native canvas cannot start
// (twice): the step's graphics, thumbnails, texts, logo and a sticker show in the page,
// and drags in the page move the sticker and the timestamp in the project file.
// Pictures in <build>/screenshots/webcanvas_*.png (also taken on a virtual X server).
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonArray>
#include <QTest>
#include <QWebEngineView>

#include "app/editor/editor_test_support.h"
#include "app/screens/editor_screen/editor_web_canvas.h"
#include "app/models/global_logo_state.h"
#include "app/services/webview_bridge.h"
#include "app/widgets/canvas_preview.h"
#include "app/widgets/web_page_view.h"
#include "page_value.h"

using namespace editortest;

namespace {


// Drags the page element `selector` by (dx, dy) view pixels with real mouse events.
void dragInPage(CanvasPreview* view, const QString& selector, QPoint delta)
{
    WebPageView* page = view->pageView();
    const QVariantList box = webcanvastest::pageValue(page, QStringLiteral("(function(){var r=document.querySelector('%1')"
                                                                  ".getBoundingClientRect();return [r.left+r.width/2,"
                                                                  "r.top+r.height/2];})()")
                                                       .arg(selector))
                                 .toList();
    ASSERT_EQ(box.size(), 2);
    QWidget* target = page->view()->focusProxy();
    ASSERT_TRUE(target);
    const QPoint from(qRound(box[0].toDouble()), qRound(box[1].toDouble()));
    QTest::mousePress(target, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 8; ++i) {
        QMouseEvent move(QEvent::MouseMove, from + delta * i / 8, target->mapToGlobal(from + delta * i / 8), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        spin(20);
    }
    QTest::mouseRelease(target, Qt::LeftButton, {}, from + delta);
}

// The web canvas the editor keeps, once its page has set the step up and the editor
// holds its bridge, and still so a moment later.
CanvasPreview* settledWebCanvas(EditorScreen* editor)
{
    const auto ready = [editor] {
        CanvasPreview* v = editor->webCanvas().view();
        return v && v->bridge() && v->bridge()->pageReady()
               && editor->state().bridge == static_cast<CanvasBridge*>(v->bridge());
    };
    for (int round = 0; round < 3; ++round) {
        if (!waitUntil(ready, 30000))
            return nullptr;
        QPointer<CanvasPreview> view = editor->webCanvas().view();
        spin(800);
        if (view && view == editor->webCanvas().view() && ready())
            return view;
    }
    return nullptr;
}

class EditorWebCanvas : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        // No canvas plug-in is registered: the native canvas reports it cannot start.
        EditorSeams::current().nativeCanvas = true;
        EditorSeams::current().canvasRetryMs = 300;
        // Without the native side no frame comes out of a clip: a still stands in for it.
        EditorSeams::current().extractThumbnail = [](QString path, bool isImage) -> QCoro::Task<std::optional<QByteArray>> {
            QImage picture;
            if (isImage) {
                picture.load(path);
            } else {
                picture = QImage(640, 280, QImage::Format_RGB32);
                picture.fill(QColor(0x2e, 0x7d, 0x32));
                QPainter p(&picture);
                p.setPen(Qt::white);
                QFont font = p.font();
                font.setPixelSize(48);
                p.setFont(font);
                p.drawText(picture.rect(), Qt::AlignCenter, QFileInfo(path).fileName());
            }
            QByteArray jpeg;
            QBuffer buffer(&jpeg);
            buffer.open(QIODevice::WriteOnly);
            picture.save(&buffer, "JPEG");
            co_return jpeg;
        };
        GlobalLogoState& logo = GlobalLogoState::instance();
        logo.resetInMemory();
        logo.logoPath = media().sticker;
        logo.logoIsImage = true;
    }
    void TearDown() override
    {
        EditorFixture::TearDown();
        GlobalLogoState::instance().resetInMemory();
    }

    Json savedProject(const QString& id)
    {
        QFile f(projectFile(id));
        f.open(QIODevice::ReadOnly);
        return Json::parse(f.readAll().toStdString(), nullptr, false);
    }
};

TEST_F(EditorWebCanvas, ShowsTheStepAndTakesDragsBack)
{
    ProjectModel project = demo();
    StickerItem sticker = project.steps[2].stickers[0];
    sticker.posX = 0.3;
    sticker.posY = 0.3;
    sticker.scale = 0.12;
    project.steps[0].stickers.push_back(sticker);
    project.steps[0].logoVisible = true;
    // A graphics band that is really there (semi-opaque blue under the headline).
    const QString band = QString::fromStdString((testsupport::buildDir() / "editor_web_band.png").string());
    QImage gfx(1280, 720, QImage::Format_ARGB32);
    gfx.fill(Qt::transparent);
    QPainter(&gfx).fillRect(0, 560, 1280, 120, QColor(0x15, 0x65, 0xC0, 230));
    gfx.save(band);
    project.steps[0].templateSource["json"]["path"] = band.toStdString();
    project.steps[0].template_.json.path = band;
    EditorScreen* editor = open(project);

    // Unavailable, tried once more, unavailable again: the web canvas stays (the one
    // shown between the two attempts goes with the retry).
    CanvasPreview* view = settledWebCanvas(editor);
    ASSERT_TRUE(view) << "the web canvas did not start";
    EXPECT_EQ(editor->state().nativeCanvasRetries, 1);
    EXPECT_TRUE(editor->state().nativeCanvasFailed);
    WebPageView* page = view->pageView();
    // The thumbnails, texts, logo and sticker the editor sends once the bridge is ready.
    QString layers;
    ASSERT_TRUE(waitUntil([&] {
        layers = webcanvastest::pageValue(page, QStringLiteral("Object.keys(thumbs).length + ':' + Object.keys(texts).length + ':' + "
                                                      "(logo ? 1 : 0) + ':' + Object.keys(stickers).length"))
                     .toString();
        return layers == QStringLiteral("2:1:1:1");
    }, 20000)) << "thumbnails:texts:logo:stickers " << layers.toStdString();
    EXPECT_EQ(webcanvastest::pageValue(page, QStringLiteral("document.querySelector('#gfx img') ? 1 : 0")).toInt(), 1);
    EXPECT_EQ(webcanvastest::pageValue(page, QStringLiteral("texts[1].el.firstChild.textContent")).toString(),
              QStringLiteral("Headline of step 1"));
    // The texts' enter animations at their end, the pictures decoded, and two frames drawn after.
    ASSERT_TRUE(waitUntil([&] {
        return webcanvastest::pageValue(page, QStringLiteral(
                   "Object.keys(texts).every(function (k) { var t = texts[k];"
                   " return t.shownAt !== null && nowSec() - t.shownAt >= t.animSec; })"
                   " && Array.from(document.images).every(function (i) { return i.complete; })")).toBool();
    }, 20000));
    webcanvastest::pageValue(page, QStringLiteral("window.shotFrames = 0; requestAnimationFrame(function () {"
                                                  " requestAnimationFrame(function () { window.shotFrames = 2; }); }); 0"));
    ASSERT_TRUE(waitUntil([&] { return webcanvastest::pageValue(page, QStringLiteral("window.shotFrames")).toInt() == 2; }, 5000));
    EXPECT_TRUE(saveShot(editor->window(), QStringLiteral("webcanvas_step")));

    // The sticker dragged in the page lands in the project file.
    editor->state().bridge->setStickerDragEnabled(true);
    spin(100);
    const double scale = double(page->width()) / 1280.0;
    dragInPage(view, QStringLiteral(".sticker"), QPoint(qRound(256 * scale), qRound(144 * scale)));
    ASSERT_TRUE(waitUntil([&] { return editor->currentStep().stickers.back().posX > 0.45; }, 5000));
    EXPECT_NEAR(editor->currentStep().stickers.back().posX, 0.5, 0.03);
    EXPECT_NEAR(editor->currentStep().stickers.back().posY, 0.5, 0.03);

    // And the timestamp.
    editor->state().bridge->setTimestampDragEnabled(true);
    spin(100);
    dragInPage(view, QStringLiteral(".stamp"), QPoint(-qRound(640 * scale), qRound(576 * scale)));
    ASSERT_TRUE(waitUntil([&] { return editor->project().timestampPosX > 0.3; }, 5000));
    EXPECT_NEAR(editor->project().timestampPosX, 0.35, 0.03);
    EXPECT_NEAR(editor->project().timestampPosY, 0.88, 0.03);
    EXPECT_TRUE(saveShot(editor->window(), QStringLiteral("webcanvas_dragged")));

    ASSERT_TRUE(ManualDelay::startedWith(2000));
    ManualDelay::startedWith(2000)->fire();
    ASSERT_TRUE(waitUntil([&] { return writes > 0 && AtomicJsonFile::pendingChains() == 0; }));
    const Json saved = savedProject(editor->project().id);
    ASSERT_TRUE(saved.is_object());
    EXPECT_NEAR(saved["timestampPosX"].get<double>(), 0.35, 0.03);
    EXPECT_NEAR(saved["timestampPosY"].get<double>(), 0.88, 0.03);
    const Json& stickers = saved["steps"][0]["stickers"];
    ASSERT_FALSE(stickers.empty());
    EXPECT_NEAR(stickers.back()["posX"].get<double>(), 0.5, 0.03);
}

} // namespace
