// The web-page canvas view with the real page (from the module's resources) in a web
// view: readiness and bridges, the message table, texts through the page, covers and
// badges, and a browser that cannot be set up.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPushButton>
#include <QWebEnginePage>

#include <nlohmann/json.hpp>

#include "app/models/template_model.h"
#include "app/services/webview_bridge.h"
#include "app/utils/js_literal.h"
#include "app/widgets/canvas_preview.h"
#include "app/widgets/native_canvas_edit_overlay.h"
#include "app/widgets/web_page_view.h"
#include "page_value.h"
#include "support/event_wait.h"
#include "support/isolated_home.h"
#include "support/real_input.h"
#include "support/run_task.h"

using testsupport::run;
using testsupport::spin;
using testsupport::waitUntil;
using Json = nlohmann::ordered_json;

namespace {

// Builds a 1280x720 template with two inputs: index 0 is a video in the top left quarter, index 1
// a text box near the bottom. The tests rely on this order when they select an input, update a
// text or click a badge. With videoGfx the graphics is a clip at a path that does not exist, so
// the tests pass in the clip's messages by hand.
TemplateModel previewTemplate(bool videoGfx)
{
    Json body = {{"width", 1280}, {"height", 720}, {"isvideo", videoGfx ? "true" : "false"},
                 {"input",
                  {{{"type", "video"}, {"postions", {{"x", 0}, {"y", 0}, {"w", 640}, {"h", 360}}}},
                   {{"type", "textinput"}, {"postions", {{"x", 40}, {"y", 600}, {"w", 1200}, {"h", 80}}}}}}};
    if (videoGfx)
        body["gfx_mp4"] = "/nonexistent/gfx.mp4";
    return TemplateModel::fromJson(Json{{"id", "t"}, {"name", "T"}, {"json", body}});
}


class CanvasPreviewFixture : public ::testing::Test {
protected:
    // The factory is set through a static call, so it outlives one view and has to be cleared
    // around each test. One test installs a lambda that refers to its own locals, which must not
    // be called once that test has ended.
    void SetUp() override { CanvasPreview::setEnvironmentFactoryForTesting({}); }
    void TearDown() override { CanvasPreview::setEnvironmentFactoryForTesting({}); }

    // Call this before anything that uses view. The fixture owns the view and the returned pointer
    // is only borrowed. The callbacks record what the view reports, so a test can check both the
    // values and how many calls came.
    CanvasPreview* make(bool videoGfx = false, std::optional<int> selected = std::nullopt)
    {
        CanvasPreview::Actions actions;
        actions.bridgeReady = [this](CanvasBridge* b) { bridges.push_back(b); };
        actions.select = [this](int i) { selects.push_back(i); };
        actions.stickerMoved = [this](const QString& id, double x, double y) {
            // The id is joined on outside arg(), so a percent sign in it stays as it is. A message
            // without an id gives an entry that starts with a space.
            stickerMoves.push_back(id + QStringLiteral(" %1 %2").arg(x).arg(y));
        };
        actions.timestampMoved = [this](double x, double y) { stampMoves.push_back(QStringLiteral("%1 %2").arg(x).arg(y)); };
        view = std::make_unique<CanvasPreview>(previewTemplate(videoGfx), std::move(actions), selected);
        view->resize(640, 360);
        view->show();
        return view.get();
    }
    bool readyWithTemplate()
    {
        // The bridge is tested for null first because the polling starts before the page has
        // reported ready.
        return waitUntil([&] { return view->bridge() && view->bridge()->pageReady(); }, 30000);
    }

    // Declared before the view, so it is destroyed after it and the view never outlives its home
    // directory.
    testsupport::IsolatedHome home;
    std::unique_ptr<CanvasPreview> view;
    // Not owned; one entry for each bridgeReady call, so the size counts how often a page became
    // ready.
    std::vector<CanvasBridge*> bridges;
    std::vector<int> selects;
    QStringList stickerMoves;
    QStringList stampMoves;
};

TEST_F(CanvasPreviewFixture, PageSaysReadyAndSetsTheTemplateUp)
{
    make();
    ASSERT_TRUE(readyWithTemplate()) << "no canvas_init_done from the page";
    ASSERT_EQ(bridges.size(), 1u);
    EXPECT_EQ(bridges[0], view->bridge());
    EXPECT_TRUE(view->pageReady());
    EXPECT_EQ(view->pageView()->page()->url(), CanvasPreview::pageUrl());
    EXPECT_EQ(webcanvastest::pageValue(view->pageView(), QStringLiteral("canvasW + 'x' + canvasH")).toString(), QStringLiteral("1280x720"));
    // The selected input has no badge; the others one each.
    auto* badges = view->findChild<NativeCanvasEditOverlay*>();
    ASSERT_TRUE(badges);
    EXPECT_EQ(badges->markerCount(), 2);
    // Nothing was selected in make(), so both inputs had a badge; selecting input 1 leaves only
    // the one of input 0.
    view->setSelectedInput(1);
    EXPECT_EQ(badges->markerCount(), 1);
}

TEST_F(CanvasPreviewFixture, SecondReadyMakesANewBridgeAndSilencesTheOld)
{
    make();
    ASSERT_TRUE(readyWithTemplate());
    // This pointer is used again after the swap, so the view has to keep the replaced bridge
    // alive, disposed but not deleted.
    WebViewBridge* first = view->bridge();
    // Repeats the page's own ready signal without a reload. The message comes back asynchronously,
    // hence the wait for a second bridge.
    view->pageView()->runScript(QStringLiteral("_signalReady && _signalReady();"));
    ASSERT_TRUE(waitUntil([&] { return bridges.size() == 2; }, 10000));
    EXPECT_NE(bridges[1], bridges[0]);
    EXPECT_EQ(view->bridge(), bridges[1]);
    EXPECT_TRUE(first->disposed());
    EXPECT_FALSE(view->bridge()->disposed());
    // The old bridge evaluates nothing any more, and its thumbnail retries stop.
    first->updateVideoPreview(0, QByteArray("x"), CropMode::fit);
    EXPECT_EQ(first->pendingCalls(), 0);
}

TEST_F(CanvasPreviewFixture, TextsCrossThePageUnchanged)
{
    make();
    ASSERT_TRUE(readyWithTemplate());
    // Each text holds characters that could break a script literal: quotes, a backslash followed
    // by a plain n, real line breaks, the two Unicode separators that older JavaScript treats as
    // line ends, a closing script tag with template syntax, and characters outside Latin.
    const QString texts[] = {
        QStringLiteral("It's \"quoted\""),
        QStringLiteral("back\\slash \\n not a line break"),
        QStringLiteral("two\nlines\r\nand a return"),
        QStringLiteral("separators\u2028line\u2029paragraph"),
        QStringLiteral("</script><b>tag</b> ${x} `tick`"),
        QStringLiteral("नमस्ते مرحبا 🎬"),
    };
    TemplateInput input;
    input.type = InputType::textInput;
    // The same box as the template's text input, with width and height before x and y.
    input.position = {1200, 80, 40, 600};
    for (const QString& text : texts) {
        view->bridge()->updateTextInput(1, text, input);
        QString shown;
        // The update reaches the page later, and until then the previous text still shows. The
        // wait's result is ignored so that a timeout fails in the comparison below, which prints
        // both texts.
        waitUntil([&] {
            shown = webcanvastest::pageValue(view->pageView(), QStringLiteral("texts[1] ? texts[1].el.firstChild.textContent : ''")).toString();
            return shown == text;
        }, 5000);
        EXPECT_EQ(shown, text);
        // The same literal read back directly.
        EXPECT_EQ(webcanvastest::pageValue(view->pageView(), JsLiteral::quoted(text)).toString(), text);
    }
}

TEST_F(CanvasPreviewFixture, MessageTable)
{
    make(true);
    ASSERT_TRUE(readyWithTemplate());
    view->onJsMessage({{QStringLiteral("type"), QStringLiteral("sticker_moved")}, {QStringLiteral("posY"), 0.25}});
    view->onJsMessage({{QStringLiteral("type"), QStringLiteral("sticker_moved")},
                       {QStringLiteral("id"), QStringLiteral("s1")},
                       {QStringLiteral("posX"), 0.5},
                       {QStringLiteral("posY"), 0.75}});
    view->onJsMessage({{QStringLiteral("type"), QStringLiteral("timestamp_moved")}, {QStringLiteral("posX"), 0.1}});
    // Missing fields fall back to an empty id and 0: the first message had only posY, which gives
    // " 0 0.25".
    EXPECT_EQ(stickerMoves, (QStringList{QStringLiteral(" 0 0.25"), QStringLiteral("s1 0.5 0.75")}));
    EXPECT_EQ(stampMoves, QStringList{QStringLiteral("0.1 0")});

    // A clip graphics: blocked, playing, error.
    view->onJsMessage({{QStringLiteral("type"), QStringLiteral("video_playing")}});
    EXPECT_FALSE(view->tapToPlay());
    view->onJsMessage({{QStringLiteral("type"), QStringLiteral("video_blocked")}});
    EXPECT_TRUE(view->tapToPlay());
    EXPECT_TRUE(view->findChild<QWidget*>(QStringLiteral("canvas-preview-play"))->isVisible());
    // A still image ends the blocked state left by the message before it, so the play cover goes
    // without a tap.
    view->onJsMessage({{QStringLiteral("type"), QStringLiteral("gfx_image_ready")}});
    EXPECT_FALSE(view->tapToPlay());
    EXPECT_TRUE(view->stillGraphics());
}

TEST_F(CanvasPreviewFixture, VideoErrorWithoutGraphicsChangesNothing)
{
    make(false);
    ASSERT_TRUE(readyWithTemplate());
    view->onJsMessage({{QStringLiteral("type"), QStringLiteral("video_error")}});
    EXPECT_FALSE(view->tapToPlay());
    view->onJsMessage({{QStringLiteral("type"), QStringLiteral("text_png_rendered")}, {QStringLiteral("dataUrl"), QStringLiteral("data:x")}});
    EXPECT_TRUE(stickerMoves.isEmpty());
}

TEST_F(CanvasPreviewFixture, ResumeReloadsTheClip)
{
    make(true);
    ASSERT_TRUE(readyWithTemplate());
    view->onJsMessage({{QStringLiteral("type"), QStringLiteral("video_blocked")}});
    ASSERT_TRUE(view->tapToPlay());
    // The blocked flag serves as the probe: it survives Inactive then Active, and only Hidden then
    // Active clears it.
    view->onApplicationStateChanged(Qt::ApplicationInactive);
    view->onApplicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(view->tapToPlay()) << "losing the focus is not being away";
    view->onApplicationStateChanged(Qt::ApplicationHidden);
    view->onApplicationStateChanged(Qt::ApplicationActive);
    EXPECT_FALSE(view->tapToPlay());
}

TEST_F(CanvasPreviewFixture, FailingBrowserSetUpShowsTheUnavailablePanelWithRetry)
{
    std::vector<qint64> attempts;
    QElapsedTimer clock;
    clock.start();
    bool fail = true;
    CanvasPreview::setEnvironmentFactoryForTesting([&]() -> QString {
        attempts.push_back(clock.elapsed());
        // An empty string means success; other text is the error.
        return fail ? QStringLiteral("no browser") : QString();
    });
    make();
    ASSERT_TRUE(waitUntil([&] { return view->unavailable(); }, 5000));
    ASSERT_EQ(attempts.size(), 3u);
    // Only lower bounds, so a slow machine still passes; the second pause must be about twice the
    // first.
    EXPECT_GE(attempts[1] - attempts[0], 280);
    EXPECT_GE(attempts[2] - attempts[1], 570);
    // True although every attempt failed, so it does not mean success; unavailable() tells the two
    // apart.
    EXPECT_TRUE(view->environmentReady());
    EXPECT_TRUE(view->findChild<QWidget*>(QStringLiteral("canvas-preview-unavailable"))->isVisible());
    EXPECT_TRUE(bridges.empty());

    // The badges over the panel take their own taps ...
    auto* badges = view->findChild<NativeCanvasEditOverlay*>();
    // The view is a top-level window, so its coordinates are also the window's. Clicking the
    // window lets Qt choose the widget that is hit, which shows that the badge lies above the
    // panel.
    const QPoint badge = badges->mapTo(view.get(), badges->markerRect(0).center().toPoint());
    QTest::mouseClick(view->windowHandle(), Qt::LeftButton, Qt::NoModifier, badge);
    EXPECT_EQ(selects, std::vector<int>{0});

    // The factory reads this by reference, so it has to change before the click on Retry.
    fail = false;
    // ... and leave the rest to it: Retry, clicked where it shows.
    testsupport::clickThroughWindow(view->findChild<QPushButton*>(QStringLiteral("canvas-preview-retry")));
    EXPECT_FALSE(view->unavailable());
    ASSERT_TRUE(readyWithTemplate());
    // The failed attempts made no bridge, so the retry's is the only one.
    EXPECT_EQ(bridges.size(), 1u);
}

} // namespace
