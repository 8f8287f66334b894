// The web-page canvas bridge against a recording page: which calls wait for the page's
// "canvas_init_done", the thumbnail retries, the template and text payloads, fonts,
// scales and disposal.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QUrl>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include "app/models/crop_data.h"
#include "app/models/template_model.h"
#include "app/services/thumbnail_file_store.h"
#include "app/services/webview_bridge.h"
#include "recording_page.h"
#include "support/event_wait.h"
#include "support/isolated_home.h"
#include "support/run_task.h"

using testsupport::run;
using testsupport::spin;
using testsupport::waitUntil;
using webcanvastest::RecordingPage;
using Json = nlohmann::ordered_json;

namespace {

// Paints a red picture with a green dot in every seventh column. The row x % h keeps each dot
// inside the image, so h must be above zero. Tests tell pictures apart by width, so each caller
// picks its own.
QByteArray bridgeTestPng(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 40));
    for (int x = 0; x < w; x += 7)
        image.setPixel(x, x % h, 0xff00ff00);
    QByteArray bytes;
    // QBuffer writes into bytes through the pointer, so bytes is declared first and outlives it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The picture a thumbnail call carries: the data URL's bytes, or the file's.
QByteArray pictureOf(const QString& script)
{
    // Takes the text between the first pair of apostrophes. Neither base64 nor the file URLs used
    // here contain one, so the next apostrophe ends the URL.
    const int start = script.indexOf(QLatin1Char('\'')) + 1;
    const QString url = script.mid(start, script.indexOf(QLatin1Char('\''), start) - start);
    // The prefix is 22 characters long, which is why the decoding starts at 22.
    if (url.startsWith(QLatin1String("data:image/png;base64,")))
        return QByteArray::fromBase64(url.mid(22).toLatin1());
    // toLocalFile leaves out a query such as "?v=...", so the plain path is opened. If the file
    // can't be read the result is empty and the caller's comparison fails.
    QFile f(QUrl(url).toLocalFile());
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// The format is detected from the bytes themselves. Bytes that are no picture leave a null image,
// whose width is 0, so a wrong payload shows up as a width mismatch.
int widthOf(const QByteArray& bytes)
{
    QImage image;
    image.loadFromData(bytes);
    return image.width();
}

TemplateModel bridgeTestTemplate()
{
    // In nlohmann's brace syntax a list whose elements are all pairs starting with a string
    // becomes an object, and other lists become arrays. That makes "input" an array of three
    // objects. The text input has zero for both times, while the sticker has real ones, so a test
    // can tell a filled-in default from a value passed through. The graphics path is relative to
    // base_url.
    Json map = {{"id", "t1"},
                {"name", "Bridge"},
                {"base_url", "https://files.test/base/"},
                {"json",
                 {{"width", 1280},
                  {"height", 720},
                  {"isvideo", "true"},
                  {"gfx_mp4", "gfx/intro.mp4"},
                  {"input",
                   {{{"type", "video"}, {"postions", {{"x", 10}, {"y", 20}, {"w", 300}, {"h", 200}}}},
                    {{"type", "textinput"},
                     {"postions", {{"x", 0}, {"y", 600}, {"w", 1280}, {"h", 80}}},
                     {"texttime", {{"intime", 0}, {"staytime", 0}}}},
                    {{"type", "sticker"}, {"postions", {{"x", 1}, {"y", 2}, {"w", 3}, {"h", 4}}},
                     {"texttime", {{"intime", 1500}, {"staytime", 2500}}}}}}}}};
    return TemplateModel::fromJson(map);
}

Json initMapOf(const QString& script)
{
    // HostBridge.initTemplate('<json>'); the JSON has no quote or backslash here.
    const int start = script.indexOf(QLatin1Char('\'')) + 1;
    // Cuts between the first and the last apostrophe, leaving out the closing "');". Text that
    // isn't valid JSON makes parse throw, which fails the test.
    return Json::parse(script.mid(start, script.lastIndexOf(QLatin1Char('\'')) - start).toStdString());
}

// Calls the bridge before the page has reported in, then sends "canvas_init_done" and checks that
// only the thumbnails had been held back and that they come out in their original order.
TEST(WebViewBridge, ThumbnailsWaitForTheTemplateEverythingElseRunsAtOnce)
{
    RecordingPage page;
    WebViewBridge bridge(&page);
    bridge.updateVideoPreview(0, bridgeTestPng(40, 30), CropMode::fit);
    bridge.updateVideoPreview(1, bridgeTestPng(50, 30), CropMode::stretch);
    // The numbers come in another order than in the JSON: 0.5 is the aspect ratio, 0.9 and 0.1 are
    // the position and 0.15 is the scale. All four differ, so a swapped pair would show in the
    // script.
    bridge.updateLogo(true, QStringLiteral("file:///logo.png"), 0.5, 0.9, 0.1, 0.15);
    bridge.clearStickers();
    bridge.setStickerDragEnabled(true);
    bridge.setCheckerboard(true);
    // Lets deferred work run first, so that the empty list below means the thumbnails are held and
    // not just late.
    spin(10);
    EXPECT_TRUE(page.calls(QStringLiteral("HostBridge.updateVideoPreview")).isEmpty());
    EXPECT_EQ(bridge.pendingCalls(), 2);
    // Comparing the whole list also pins the order of the calls and proves that nothing else was
    // sent.
    EXPECT_EQ(page.scripts,
              (QStringList{QStringLiteral("HostBridge.updateLogo('{\"url\":\"file:///logo.png\",\"isImage\":true,\"posX\":0.9,"
                                          "\"posY\":0.1,\"scale\":0.15,\"aspectRatio\":0.5}');"),
                           QStringLiteral("HostBridge.clearStickers();"), QStringLiteral("HostBridge.setStickerDragEnabled(true);"),
                           QStringLiteral("HostBridge.setCheckerboard(false);")}));

    // The return value tells whether the bridge consumed the message: true here, false for
    // "video_playing" at the end. The queue is emptied inside this call, so the scripts can be
    // read without waiting.
    EXPECT_TRUE(bridge.handleJsMessage({{QStringLiteral("type"), QStringLiteral("canvas_init_done")}}));
    const QStringList thumbs = page.calls(QStringLiteral("HostBridge.updateVideoPreview"));
    ASSERT_EQ(thumbs.size(), 2);
    // No project context is set in this test, so the picture travels inside the script as a data
    // URL.
    EXPECT_TRUE(thumbs[0].startsWith(QStringLiteral("HostBridge.updateVideoPreview(0, 'data:image/png;base64,")));
    EXPECT_TRUE(thumbs[0].endsWith(QStringLiteral("', 'fit');")));
    EXPECT_TRUE(thumbs[1].startsWith(QStringLiteral("HostBridge.updateVideoPreview(1, ")));
    // The queued pictures are 40 and 50 wide. Finding 50 at index 1 shows that each waiting call
    // kept its own picture.
    EXPECT_EQ(widthOf(pictureOf(thumbs[1])), 50);
    // Once the page is ready, thumbnails go at once.
    bridge.updateVideoPreview(2, std::nullopt, CropMode::manual);
    // A missing picture is sent as a bare null without quotes, and the crop mode still goes along.
    EXPECT_EQ(page.scripts.last(), QStringLiteral("HostBridge.updateVideoPreview(2, null, 'manual');"));
    EXPECT_FALSE(bridge.handleJsMessage({{QStringLiteral("type"), QStringLiteral("video_playing")}}));
}

// Loading a template takes back the page's readiness, so thumbnails queue again until the next
// "canvas_init_done". A further load empties that queue, because the waiting pictures belong to
// the template being replaced.
TEST(WebViewBridge, InitTemplateSendsTheMapAndForgetsQueuedThumbnails)
{
    RecordingPage page;
    WebViewBridge bridge(&page);
    bridge.handleJsMessage({{QStringLiteral("type"), QStringLiteral("canvas_init_done")}});
    EXPECT_TRUE(bridge.pageReady());
    TemplateModel templ = bridgeTestTemplate();
    run(bridge.initTemplate(templ));
    EXPECT_FALSE(bridge.pageReady());
    // The page has not reported in since the load, so this call must wait and be counted as
    // pending.
    bridge.updateVideoPreview(0, bridgeTestPng(40, 30), CropMode::fit);
    EXPECT_EQ(bridge.pendingCalls(), 1);
    run(bridge.initTemplate(templ));
    EXPECT_EQ(bridge.pendingCalls(), 0);

    const QStringList inits = page.calls(QStringLiteral("HostBridge.initTemplate("));
    ASSERT_EQ(inits.size(), 2);
    // Reads the first of the two loads, at which point the template had no cached graphics path.
    const Json map = initMapOf(inits[0]);
    EXPECT_EQ(map["canvasWidth"], 1280);
    EXPECT_EQ(map["canvasHeight"], 720);
    EXPECT_EQ(map["gfxVideoUrl"], "https://files.test/base/gfx/intro.mp4") << "no local copy: the server URL";
    ASSERT_EQ(map["inputs"].size(), 3u);
    const Json& text = map["inputs"][1];
    EXPECT_EQ(text["type"], "textinput");
    // The index is the input's place in the template's list: the text input is second, so 1.
    EXPECT_EQ(text["inputIndex"], 1);
    // The template gives 0 for both times. The payload carries 1000 and 2000 instead, and an
    // animation the template never names, so these three checks pin the defaults. The sticker's
    // 1500 further down passes unchanged.
    EXPECT_EQ(text["inTimeMs"], 1000);
    EXPECT_EQ(text["stayTimeMs"], 2000);
    EXPECT_EQ(text["animation"], "slideleft");
    EXPECT_EQ(map["inputs"][0]["type"], "video");
    EXPECT_EQ(map["inputs"][2]["type"], "sticker");
    EXPECT_EQ(map["inputs"][2]["inTimeMs"], 1500);
    // The template holds the integer 300. The JSON library compares integers and floating-point
    // numbers by value, so either form would match.
    EXPECT_EQ(map["inputs"][0]["w"], 300.0);

    // A local copy of the graphics becomes a file URL.
    testsupport::IsolatedHome home;
    // The blank in the folder name is deliberate: it must arrive as %20 in the file URL.
    templ.cachedGfxPath = QStringLiteral("/tmp/gfx copy/intro.mp4");
    run(bridge.initTemplate(templ));
    // This is the third load on the same page, hence last().
    EXPECT_EQ(initMapOf(page.calls(QStringLiteral("HostBridge.initTemplate(")).last())["gfxVideoUrl"],
              "file:///tmp/gfx%20copy/intro.mp4");
}

// Follows one slot through its whole retry budget. Each failure report from the page brings a
// smaller copy, until the fourth brings null. Retries arrive asynchronously, so each step waits
// for the number of calls to grow before it looks at the newest one.
TEST(WebViewBridge, FailedThumbnailIsRetriedSmallerThreeTimesThenCleared)
{
    RecordingPage page;
    WebViewBridge bridge(&page);
    bridge.handleJsMessage({{QStringLiteral("type"), QStringLiteral("canvas_init_done")}});
    bridge.updateVideoPreview(3, bridgeTestPng(640, 360), CropMode::fit);
    const QString prefix = QStringLiteral("HostBridge.updateVideoPreview(3, ");
    ASSERT_EQ(page.calls(prefix).size(), 1);

    // The index is a double because JavaScript numbers are doubles; the bridge has to accept 3.0
    // as slot 3.
    const QVariantMap failed{{QStringLiteral("type"), QStringLiteral("thumb_load_failed")}, {QStringLiteral("inputIndex"), 3.0}};
    // Widths of the three retries for a picture that starts 640 wide.
    const int expectedWidths[] = {192, 128, 96};
    for (int attempt = 1; attempt <= 3; ++attempt) {
        EXPECT_TRUE(bridge.handleJsMessage(failed));
        // The first send counts too, so after attempt 1 there are 2 calls and after attempt 3
        // there are 4. The assertion stops the test on a timeout, since last() would otherwise
        // return the previous attempt's picture.
        ASSERT_TRUE(waitUntil([&] { return page.calls(prefix).size() == qsizetype(attempt + 1); }, 10000)) << attempt;
        const QString retry = page.calls(prefix).last();
        EXPECT_TRUE(retry.endsWith(QStringLiteral(", 'fit');")));
        EXPECT_EQ(widthOf(pictureOf(retry)), expectedWidths[attempt - 1]) << attempt;
    }
    bridge.handleJsMessage(failed);
    // Five calls: the first send, three retries and this clearing call. The crop mode survives the
    // clearing.
    ASSERT_TRUE(waitUntil([&] { return page.calls(prefix).size() == 5; }));
    EXPECT_EQ(page.calls(prefix).last(), QStringLiteral("HostBridge.updateVideoPreview(3, null, 'fit');"));
    // Further reports clear again and never retry.
    bridge.handleJsMessage(failed);
    // Leaves time for an unwanted retry to turn up, which would make the count 7 instead of 6.
    spin(900);
    ASSERT_EQ(page.calls(prefix).size(), 6);
    EXPECT_EQ(page.calls(prefix).last(), QStringLiteral("HostBridge.updateVideoPreview(3, null, 'fit');"));

    // A new picture from the editor starts the count again; unknown or negative indices do nothing.
    bridge.updateVideoPreview(3, bridgeTestPng(300, 100), CropMode::manual);
    bridge.handleJsMessage(failed);
    // Eight calls: the six so far, the new picture and its first retry. A width of 192 shows that
    // the sequence began again at its first step; a spent budget would have given null.
    ASSERT_TRUE(waitUntil([&] { return page.calls(prefix).size() == 8; }, 10000));
    EXPECT_EQ(widthOf(pictureOf(page.calls(prefix).last())), 192);
    // The three reports that follow name a negative slot, no slot at all and slot 7, which never
    // had a picture. None of them may produce a script.
    const size_t before = page.scripts.size();
    bridge.handleJsMessage({{QStringLiteral("type"), QStringLiteral("thumb_load_failed")}, {QStringLiteral("inputIndex"), -1}});
    bridge.handleJsMessage({{QStringLiteral("type"), QStringLiteral("thumb_load_failed")}});
    bridge.handleJsMessage({{QStringLiteral("type"), QStringLiteral("thumb_load_failed")}, {QStringLiteral("inputIndex"), 7}});
    spin(400);
    EXPECT_EQ(page.scripts.size(), before);
}

// The bridge sends the bytes without checking that they are a picture. Only the failure report
// makes it try to shrink them, and as nothing can be decoded it goes straight to null. The second
// call is therefore already the clearing one.
TEST(WebViewBridge, PictureThatCannotShrinkIsClearedAtOnce)
{
    RecordingPage page;
    WebViewBridge bridge(&page);
    bridge.handleJsMessage({{QStringLiteral("type"), QStringLiteral("canvas_init_done")}});
    bridge.updateVideoPreview(0, QByteArray("not a picture"), CropMode::manual);
    bridge.handleJsMessage({{QStringLiteral("type"), QStringLiteral("thumb_load_failed")}, {QStringLiteral("inputIndex"), 0}});
    ASSERT_TRUE(waitUntil([&] { return page.calls(QStringLiteral("HostBridge.updateVideoPreview(0, ")).size() == 2; }));
    EXPECT_EQ(page.scripts.last(), QStringLiteral("HostBridge.updateVideoPreview(0, null, 'manual');"));
}

TEST(WebViewBridge, ProjectThumbnailsGoThroughTheStoreAsFileUrls)
{
    // Declared before the bridge, so it is destroyed after it and the store's files stay under the
    // temporary home for the bridge's whole life.
    testsupport::IsolatedHome home;
    RecordingPage page;
    WebViewBridge bridge(&page);
    // With a project context, pictures go to files and the script carries a URL. The 2 comes back
    // as "step2" in the path, and the slot index 1 as "preview_1".
    bridge.setProjectContext(QStringLiteral("p1"), 2);
    bridge.handleJsMessage({{QStringLiteral("type"), QStringLiteral("canvas_init_done")}});
    const QByteArray picture = bridgeTestPng(80, 40);
    bridge.updateVideoPreview(1, picture, CropMode::manual);
    const QString prefix = QStringLiteral("HostBridge.updateVideoPreview(1, ");
    // The script follows only after the store has written the file, so it has to be waited for
    // even though the page is ready.
    ASSERT_TRUE(waitUntil([&] { return !page.calls(prefix).isEmpty(); }));
    const QString script = page.calls(prefix).last();
    EXPECT_TRUE(script.startsWith(prefix + QStringLiteral("'file:///"))) << script.toStdString();
    EXPECT_TRUE(script.contains(QStringLiteral("?v="))) << script.toStdString();
    const int start = script.indexOf(QLatin1Char('\'')) + 1;
    const QUrl url(script.mid(start, script.indexOf(QLatin1Char('\''), start) - start));
    const QString file = url.toLocalFile();
    // The slot's name ends in .jpg whatever the picture's format; the next check shows that the
    // PNG bytes are stored unchanged.
    EXPECT_TRUE(file.endsWith(QStringLiteral("step2/preview_1.jpg"))) << file.toStdString();
    EXPECT_EQ(pictureOf(script), picture);

    // No picture: the slot file goes too.
    bridge.updateVideoPreview(1, std::nullopt, CropMode::manual);
    // The null goes out at once, while the file is removed in the background and has to be waited
    // for.
    EXPECT_EQ(page.scripts.last(), QStringLiteral("HostBridge.updateVideoPreview(1, null, 'manual');"));
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(file); }));
}

TEST(WebViewBridge, OutputScaleOnlyTakesFinitePositiveValues)
{
    struct Case {
        double in;
        double stored;
    };
    // Zero, negative, infinite and NaN scales all fall back to 1.0. NaN needs its own case because
    // every ordered comparison with it is false, so a plain "not above zero" test would let it
    // through.
    const Case cases[] = {{1.5, 1.5}, {0.0, 1.0}, {-2.0, 1.0}, {INFINITY, 1.0}, {NAN, 1.0}};
    for (const Case& c : cases) {
        // A fresh bridge for each case, so that 1.0 can't be a value left over from an earlier
        // one.
        RecordingPage page;
        WebViewBridge bridge(&page);
        bridge.setOutputScale(c.in, 2.0);
        EXPECT_EQ(bridge.scaleX(), c.stored) << c.in;
        // Whole numbers keep one decimal in the script: "1.0", not "1". The second scale, 2.0, is
        // valid and must pass through even when the first is replaced.
        EXPECT_EQ(page.scripts.last(), QStringLiteral("HostBridge.setPngOutputScale(%1, 2.0);")
                                            .arg(c.stored == 1.5 ? QStringLiteral("1.5") : QStringLiteral("1.0")));
    }
}

TEST(WebViewBridge, TextPayloads)
{
    RecordingPage page;
    WebViewBridge bridge(&page);
    // Two different scales reveal which one each value uses.
    bridge.setOutputScale(1.5, 2.0);
    TemplateInput input;
    input.type = InputType::textInput;
    // Width and height come first here: 101 gives pngWidth and 40 gives pngHeight, 40 × 2.0 = 80.
    input.position = {101, 40, 10, 20};
    input.fontFamily = QStringLiteral("Lato");
    input.fontSize = 30;
    // Colours are ARGB with alpha in the top byte: 0x80 is 128, and 128 / 255 is written as 0.50.
    input.strokeColor = 0x80FF0000u;
    input.shadowColor = 0xFF00FF00u;
    input.shadowDy = 3;
    const Json box = Json::parse(bridge.textBoxJson(input, true).toStdString());
    EXPECT_EQ(box["pngWidth"], 152);  // 101 × 1.5 rounded
    EXPECT_EQ(box["pngHeight"], 80);
    // 30 × 1.5: the font follows the horizontal scale here, as the vertical one would give 60. The
    // shadow's vertical offset uses the other scale: 3 × 2.0 = 6.
    EXPECT_EQ(box["pngFontSize"], 45.0);
    EXPECT_EQ(box["pngShadowDy"], 6.0);
    EXPECT_EQ(box["fontFamily"], "Lato, sans-serif");
    EXPECT_EQ(box["strokeColor"], "rgba(255,0,0,0.50)");
    EXPECT_EQ(box["shadowColor"], "rgba(0,255,0,1.00)");
    // The input sets no times, so the payload carries the default.
    EXPECT_EQ(box["inTimeMs"], 1000);
    EXPECT_EQ(box["editing"], true);

    TextDataItem item;
    item.text = QStringLiteral("Line");
    // Fully transparent black: an alpha of zero has to be written out as 0.00 and not treated as
    // "no colour".
    item.color = 0x00000000u;
    input.textItems = {item, item};
    const Json items = Json::parse(bridge.textItemsJson(input).toStdString());
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]["textColor"], "rgba(0,0,0,0.00)");
    // The item names no animation of its own; the payload takes it from the input.
    EXPECT_EQ(items[0]["animation"], input.animation.toStdString());
    bridge.updateTextSequence(4, input);
    EXPECT_TRUE(page.scripts.last().startsWith(QStringLiteral("HostBridge.updateTextSequence(4, '[{")));
}

// A font is remembered by family, weight and style together. Listed families and families that
// can't be found send nothing, and each run() finishes before the next call, so the second
// identical request already sees the first one recorded.
TEST(WebViewBridge, CustomFontIsSentOnceAndListedFamiliesNever)
{
    RecordingPage page;
    WebViewBridge bridge(&page);
    run(bridge.ensureFontInWebview(QStringLiteral("Arial"), false, 700));
    run(bridge.ensureFontInWebview(QStringLiteral("Roboto"), true, 400));
    EXPECT_TRUE(page.scripts.isEmpty());
    run(bridge.ensureFontInWebview(QStringLiteral("Poppins"), false, 700));
    run(bridge.ensureFontInWebview(QStringLiteral("Poppins"), false, 700));
    ASSERT_EQ(page.calls(QStringLiteral("HostBridge.loadFont(")).size(), 1);
    EXPECT_TRUE(page.scripts.last().startsWith(QStringLiteral("HostBridge.loadFont('Poppins', '")));
    EXPECT_TRUE(page.scripts.last().endsWith(QStringLiteral("', 700, 'normal');")));
    run(bridge.ensureFontInWebview(QStringLiteral("Poppins"), true, 700));
    EXPECT_EQ(page.calls(QStringLiteral("HostBridge.loadFont(")).size(), 2) << "another style is another font";
    // A family without a font file leaves the count at 2, with no empty loadFont call.
    run(bridge.ensureFontInWebview(QStringLiteral("No Such Family"), false, 400));
    EXPECT_EQ(page.calls(QStringLiteral("HostBridge.loadFont(")).size(), 2);
}

TEST(WebViewBridge, DisposedBridgeIsSilent)
{
    testsupport::IsolatedHome home;
    RecordingPage page;
    WebViewBridge bridge(&page);
    // The project context puts the thumbnail on its slower path through the file store. Without it
    // the picture would be sent at once and nothing would be under way when the bridge is
    // disposed.
    bridge.setProjectContext(QStringLiteral("p1"), 0);
    bridge.handleJsMessage({{QStringLiteral("type"), QStringLiteral("canvas_init_done")}});
    bridge.updateVideoPreview(0, bridgeTestPng(40, 40), CropMode::fit); // its write is under way
    bridge.dispose();
    // Counted after dispose, so any script from here on is a failure.
    const size_t before = page.scripts.size();
    bridge.updateLogo(true, QStringLiteral("file:///x.png"), 1, 0.5, 0.5, 0.2);
    bridge.restartAnimations();
    // The three tasks below must still run to their end on a disposed bridge, only without sending
    // anything.
    run(bridge.initTemplate(bridgeTestTemplate()));
    run(bridge.flushPendingTextPngs());
    run(bridge.ensureFontInWebview(QStringLiteral("Poppins"), false, 400));
    // Gives the picture write time to finish; its completion must not reach the page either.
    spin(200);
    EXPECT_EQ(page.scripts.size(), before);
}

TEST(WebViewBridgeRules, ShortHash)
{
    // The hash is written as a signed number: a negative one gets a minus sign before its sixteen
    // hex digits, so the text is 17 characters long, against 16 for a positive one.
    EXPECT_EQ(WebViewBridge::shortHash(QByteArray()), QStringLiteral("-340d631b7bdddcdb"));
    EXPECT_EQ(WebViewBridge::shortHash("a"), QStringLiteral("-509c23b379fe1374"));
    EXPECT_EQ(WebViewBridge::shortHash("10"), QStringLiteral("07f89207b4ba08a4")); // padded to 16
}

} // namespace
