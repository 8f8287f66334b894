// The native canvas bridge against a recording stand-in of the editor canvas channel:
// layer ids and z, band shrinking, the generation guard, owners, the channel client's
// maps, logo stills, and the text and sticker animation driven by an injected clock.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include "app/models/crop_data.h"
#include "app/models/template_model.h"
#include "app/services/canvas_animation.h"
#include "app/services/editor_canvas_service.h"
#include "app/services/native_canvas_bridge.h"
#include "canvas_channel_recorder.h"
#include "support/event_wait.h"
#include "support/isolated_home.h"
#include "support/run_task.h"

using canvastest::CanvasCall;
using canvastest::CanvasChannelRecorder;
using testsupport::run;
using testsupport::spin;
using testsupport::waitUntil;

namespace {

bool makePng(const QString& path, int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    return image.save(path);
}

// Needs ffmpeg on the PATH and writes one second of a 160 x 90 test pattern. The arguments go as a
// list without a shell, so blanks and quotes in the path reach ffmpeg unchanged. False when ffmpeg
// does not start, fails or takes over a minute.
bool makeClip(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), {QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"),
                                       QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc2=size=160x90:rate=10:duration=1"),
                                       QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), path});
    return p.waitForFinished(60000) && p.exitCode() == 0;
}

// The arguments run x, y, w, h but the position is stored as w, h, x, y: the headline box (60,
// 580, 1160, 80) becomes {1160, 80, 60, 580}.
TemplateInput box(InputType type, double x, double y, double w, double h)
{
    TemplateInput in;
    in.type = type;
    in.position = {w, h, x, y};
    in.fontFamily = QStringLiteral("DejaVu Sans");
    in.animation = QStringLiteral("none");
    return in;
}

TextDataItem item(const QString& text)
{
    TextDataItem t;
    t.text = text;
    t.fontFamily = QStringLiteral("DejaVu Sans");
    return t;
}

// Gives each test its own embedding, recorder and folder, and freezes the canvas clock at `now`:
// animation time moves only when a test changes that field.
class NativeBridge : public ::testing::Test {
protected:
    void SetUp() override
    {
        now = 0;
        // The lambda captures the fixture, so TearDown has to take it out again before the fixture
        // is destroyed.
        CanvasClock::setForTesting([this] { return now; });
        // The picture sizes feed the expected rectangles below: gfx.png has a height of 9/16 of
        // its width, wide.png of 1/4.
        ASSERT_TRUE(makePng(dir.filePath(QStringLiteral("gfx.png")), 64, 36, QColor(0, 0, 255, 128)));
        ASSERT_TRUE(makePng(dir.filePath(QStringLiteral("wide.png")), 400, 100, Qt::red));
    }
    void TearDown() override { CanvasClock::setForTesting({}); }

    // A 1280 x 720 template: clip, headline, sticker box, audio, over a still graphics.
    TemplateModel fixture(int width = 1280, int height = 720)
    {
        TemplateModel t;
        t.name = QStringLiteral("fixture");
        t.json.width = width;
        t.json.height = height;
        t.json.path = dir.filePath(QStringLiteral("gfx.png"));
        // The index in this list ends up in the layer ids: 0 is the clip, 1 the headline, 2 the
        // sticker box and 3 the audio. The boxes stay the same whatever size is passed in.
        t.json.inputs = {box(InputType::video, 0, 0, 1280, 560), box(InputType::textInput, 60, 580, 1160, 80),
                         box(InputType::sticker, 1080, 40, 160, 160), box(InputType::audio, 0, 0, 0, 0)};
        return t;
    }

    QString path(const char* name) { return dir.filePath(QString::fromLatin1(name)); }

    testsupport::IsolatedHome home;
    engine_qt::Embedding embedding;
    // Must come after the embedding, whose registrar it uses while being constructed.
    CanvasChannelRecorder canvas{embedding};
    QTemporaryDir dir;
    qint64 now = 0;
};

} // namespace

// Covers the layers made by initTemplate first, then those added by the update calls, and last the
// fallback size.
TEST_F(NativeBridge, AFixtureTemplateGetsItsLayerIdsAndZ)
{
    NativeCanvasBridge bridge;
    QSignalSpy published(&bridge, &NativeCanvasBridge::textureIdChanged);
    run(bridge.initTemplate(fixture()));
    EXPECT_EQ(bridge.textureId(), 41);
    EXPECT_EQ(published.count(), 1);
    ASSERT_TRUE(canvas.last("start"));
    EXPECT_EQ(canvas.last("start")->number("width"), 1280);
    EXPECT_EQ(canvas.last("start")->number("height"), 720);
    // Colours travel as signed 32-bit values, so opaque black 0xFF000000 arrives as -16777216 and
    // the expectation needs the same cast.
    EXPECT_EQ(canvas.last("setBackground")->number("color"), std::int64_t(std::int32_t(0xFF000000u)));
    // Text inputs get no placeholder; audio inputs do, like media.
    EXPECT_EQ(canvas.layers(), (QStringList{"input_0@100", "input_2@252", "input_3@103", "gfx@300"}));
    EXPECT_EQ(canvas.last("setImageLayer", "gfx")->text("path"), path("gfx.png"));
    EXPECT_EQ(canvas.last("setImageLayer", "gfx")->rect(), QRect(0, 0, 1280, 720));
    EXPECT_TRUE(canvas.last("setImageLayer", "input_0")->text("path").endsWith(QLatin1String("native_canvas/placeholder_grey.png")));

    bridge.updateTextInput(1, QStringLiteral("Headline"), fixture().json.inputs[1]);
    bridge.showLBandItem({false, 0, QUrl::fromLocalFile(path("wide.png")).toString(), 100, 0, true});
    bridge.updateSticker({QStringLiteral("s1"), QUrl::fromLocalFile(path("wide.png")).toString()});
    bridge.updateLogo(true, QUrl::fromLocalFile(path("gfx.png")).toString(), 1, 0.85, 0.15, 0.15);
    // The updates reach the channel later than the calls return, so wait for the four layers from
    // initTemplate plus these four.
    ASSERT_TRUE(waitUntil([&] { return canvas.layers().size() == 8; }));
    EXPECT_EQ(canvas.layers().mid(4), (QStringList{"text_1@401", "lband@500", "sticker_s1@550", "logo@600"}))
        << canvas.layers().join(' ').toStdString();
    const CanvasCall text = *canvas.last("setImageLayer", "text_1");
    EXPECT_TRUE(text.text("path").endsWith(QLatin1String("nc_text_1.png")));
    EXPECT_EQ(text.rect(), QRect(60, 580, 1160, 80));
    // The text picture is drawn at the exact size of its box, so it needs no scaling on the
    // canvas.
    EXPECT_EQ(QImage(text.text("path")).size(), QSize(1160, 80));
    // The sticker box 0.2 of the width with the picture's aspect 1/4, centred.
    EXPECT_EQ(canvas.last("setImageLayer", "sticker_s1")->rect(), QRect(512, 328, 256, 64));
    // The logo: 0.15 of the width, centred at (0.85, 0.15), aspect of the picture.
    EXPECT_EQ(canvas.last("setImageLayer", "logo")->rect(), QRect(992, 54, 192, 108));

    // A body without a size gives 1280 x 720.
    run(bridge.initTemplate(fixture(0, 0)));
    EXPECT_EQ(bridge.canvasWidth(), 1280);
    EXPECT_EQ(bridge.canvasHeight(), 720);
}

// Shows one band after another on the same bridge and checks both the band's rectangle and the
// clip box squeezed into what is left of the canvas.
TEST_F(NativeBridge, BannersAndLBandsShrinkTheContent)
{
    NativeCanvasBridge bridge;
    run(bridge.initTemplate(fixture()));
    const QString wide = QUrl::fromLocalFile(path("wide.png")).toString();
    struct Case {
        const char* name;
        // As the cases use them, the fields are: at the top, duration, picture, band height,
        // column width, stretched.
        CanvasBandPreview band;
        QRect lband;   // where the band picture goes
        QRect input0;  // the clip box (0, 0, 1280, 560) after shrinking
    };
    // The clip box scales with the free height. A 144 high banner leaves 576 of 720, so 560
    // becomes 560 * 576 / 720 = 448; a top banner also moves it down by 144. The 100 high banner
    // leaves 620, giving 482. The L-band keeps its full 500, leaving 220 and so 171, while its 300
    // wide column leaves 980 of the width.
    const Case cases[] = {
        // A banner is at most a fifth of the canvas high: 500 becomes 144.
        {"bottom banner", {false, 0, wide, 500, 0, true}, {0, 576, 1280, 144}, {0, 0, 1280, 448}},
        {"top banner", {true, 0, wide, 500, 0, true}, {0, 0, 1280, 144}, {0, 144, 1280, 448}},
        // Not stretched: as wide as the picture's aspect gives, centred.
        {"narrow banner", {false, 0, wide, 100, 0, false}, {440, 620, 400, 100}, {0, 0, 1280, 482}},
        // An L-band shrinks by its full band height and its column.
        {"L-band", {false, 0, wide, 500, 300, false}, {0, 0, 1280, 720}, {300, 0, 980, 171}},
    };
    for (const Case& c : cases) {
        // The log still holds the updates of earlier cases, so the wait asks for new calls as well
        // as for the right rectangle.
        const size_t before = canvas.calls.size();
        bridge.showLBandItem(c.band);
        ASSERT_TRUE(waitUntil([&] {
            return canvas.calls.size() > before && canvas.last("updateLayer", "input_0")
                   && canvas.last("updateLayer", "input_0")->rect() == c.input0;
        })) << c.name;
        EXPECT_EQ(canvas.last("setImageLayer", "lband")->rect(), c.lband) << c.name;
        EXPECT_EQ(canvas.last("setImageLayer", "lband")->number("z"), 500) << c.name;
        // Only rectangles travel on a band change.
        EXPECT_EQ(canvas.last("updateLayer", "gfx")->keys(), (std::set<std::string>{"id", "x", "y", "w", "h"})) << c.name;
    }
    bridge.clearLBandPreview();
    // Without a band the clip box returns to its unshrunk size, so the shrinking has to start from
    // the template's box and not from the last result.
    ASSERT_TRUE(waitUntil([&] { return canvas.last("updateLayer", "input_0")->rect() == QRect(0, 0, 1280, 560); }));
    EXPECT_TRUE(canvas.last("removeLayer", "lband"));

    // A band with a duration ends by itself.
    bridge.showLBandItem({false, 60, wide, 100, 0, true});
    // The first removal came from clearLBandPreview, the second from the band running out. The
    // injected clock does not move here, so the expiry cannot depend on it.
    ASSERT_TRUE(waitUntil([&] { return canvas.of("removeLayer", "lband").size() == 2; }));
}

// Both starts are held open and answered in order, so the first answer comes back when a second
// initTemplate has already taken over.
TEST_F(NativeBridge, ASecondTemplateBeforeTheFirstStartReturnsLeavesTheFirstSilent)
{
    NativeCanvasBridge bridge;
    QSignalSpy published(&bridge, &NativeCanvasBridge::textureIdChanged);
    canvas.holdStart = true;
    bool firstDone = false, secondDone = false;
    // A coroutine lambda keeps its captures in the closure object, not in the coroutine frame, so
    // `first` and `second` must be named locals that outlive their tasks.
    auto first = [&]() -> QCoro::Task<void> {
        auto init = bridge.initTemplate(fixture());
        co_await init;
        firstDone = true;
    };
    auto second = [&]() -> QCoro::Task<void> {
        auto init = bridge.initTemplate(fixture());
        co_await init;
        secondDone = true;
    };
    auto a = first();
    ASSERT_TRUE(waitUntil([&] { return canvas.held.size() == 1; }));
    auto b = second();
    ASSERT_TRUE(waitUntil([&] { return canvas.held.size() == 2; }));
    // The outdated start still gets its answer, and the first initTemplate must finish instead of
    // hanging. Its texture id 5 must not be published, and it may send neither background nor
    // layers.
    canvas.held[0]->success(engine::EncodableValue(std::int64_t(5)));
    ASSERT_TRUE(waitUntil([&] { return firstDone; }));
    EXPECT_EQ(published.count(), 0);
    EXPECT_TRUE(canvas.layers().isEmpty());
    EXPECT_TRUE(canvas.of("setBackground").empty());
    canvas.held[1]->success(engine::EncodableValue(std::int64_t(6)));
    ASSERT_TRUE(waitUntil([&] { return secondDone; }));
    EXPECT_EQ(published.count(), 1);
    EXPECT_EQ(bridge.textureId(), 6);
    // Four layers and not eight: only the second initTemplate sent its set.
    EXPECT_EQ(canvas.layers().size(), 4);
}

// The canvas is shared by all bridges, and ownership passes to whichever started it last.
TEST_F(NativeBridge, OnlyTheNewestOwnerStopsTheCanvas)
{
    // Held by pointer so that it can be destroyed while the newer bridge is still alive.
    auto older = std::make_unique<NativeCanvasBridge>();
    NativeCanvasBridge newer;
    run(older->initTemplate(fixture()));
    run(newer.initTemplate(fixture()));
    older.reset(); // disposes: the canvas belongs to the newer bridge
    // There is no event to wait for when nothing should happen, so give a wrong stop some time to
    // show up.
    spin(30);
    EXPECT_TRUE(canvas.of("stop").empty());
    EXPECT_EQ(EditorCanvasService::textureId(), 41);
    newer.dispose();
    ASSERT_TRUE(waitUntil([&] { return canvas.of("stop").size() == 1; }));
    EXPECT_FALSE(EditorCanvasService::textureId());
    // After dispose nothing that waits goes on.
    run(newer.initTemplate(fixture()));
    // Still the two starts from above: initTemplate on a disposed bridge returns without sending a
    // third.
    EXPECT_EQ(canvas.of("start").size(), 2u);
}

// Calls the service directly without a bridge. Each run() finishes after its call was logged, so
// calls.back() is the call just made.
TEST_F(NativeBridge, TheChannelClientSendsOnlyWhatItIsGiven)
{
    EditorCanvasService::LayerUpdate visible;
    visible.id = QStringLiteral("text_3");
    visible.visible = true;
    run(EditorCanvasService::updateLayer(visible));
    EXPECT_EQ(canvas.calls.back().keys(), (std::set<std::string>{"id", "visible"}));

    // Only id and keyMode are set, so the other keys come from defaults. Values without one, such
    // as threshold and softness, must stay out of the map.
    EditorCanvasService::VideoLayer clip;
    clip.id = QStringLiteral("gfx");
    clip.keyMode = 2;
    run(EditorCanvasService::setVideoLayer(clip));
    EXPECT_EQ(canvas.calls.back().keys(), (std::set<std::string>{"id", "path", "x", "y", "w", "h", "z", "fit", "alpha",
                                                                 "visible", "keyMode", "keyColor", "loop"}));
    EXPECT_EQ(canvas.calls.back().number("keyColor"), std::int64_t(std::int32_t(0xFF00FF00u)));
    EXPECT_EQ(canvas.calls.back().flag("loop"), true);

    // A double reply is cut to whole milliseconds, 1234.9 to 1234; a reply that is not a number
    // gives -1.
    canvas.videoTime = engine::EncodableValue(1234.9);
    EXPECT_EQ(run(EditorCanvasService::videoTimeMs()), 1234);
    EXPECT_EQ(canvas.calls.back().text("id"), QStringLiteral("gfx"));
    canvas.videoTime = engine::EncodableValue("soon");
    EXPECT_EQ(run(EditorCanvasService::videoTimeMs()), -1);

    // A reply of the wrong type counts as a failed start: the result is empty and the reason is
    // kept in lastError.
    canvas.startReply = engine::EncodableValue("texture");
    EXPECT_FALSE(run(EditorCanvasService::start(640, 360, this)));
    EXPECT_EQ(EditorCanvasService::lastError(), QStringLiteral("no_texture_id"));
}

// A .mov logo is shown as a still taken with ffmpeg, an .mp4 logo as a video layer; both paths go
// through updateLogo.
TEST_F(NativeBridge, LogoClipsPlayOrBecomeStillsMadeWithArgumentLists)
{
    NativeCanvasBridge bridge;
    run(bridge.initTemplate(fixture()));
    // Blanks and quotes stay inside one argument: ffmpeg finds the file.
    const QString odd = path("my \"logo\" clip -y.mov");
    ASSERT_TRUE(makeClip(odd));
    bridge.updateLogo(false, QUrl::fromLocalFile(odd).toString(), 0.5, 0.5, 0.5, 2.0);
    // The long timeout leaves room for the ffmpeg run that makes the still.
    ASSERT_TRUE(waitUntil([&] { return canvas.last("setImageLayer", "logo").has_value(); }, 60000));
    const CanvasCall logo = *canvas.last("setImageLayer", "logo");
    EXPECT_EQ(logo.text("fit"), QStringLiteral("fit"));
    // The still has the clip's own size, so it can supply the aspect.
    EXPECT_EQ(QImage(logo.text("path")).size(), QSize(160, 90));
    // Scale 2 is as wide as the canvas, no wider; the height may reach twice the canvas.
    EXPECT_EQ(logo.rect(), QRect(0, 40, 1280, 640));

    // Two clips of one name in two folders get two stills.
    QDir(dir.path()).mkdir(QStringLiteral("other"));
    // Same file name as `odd` in another folder, so a still named after the file name alone would
    // be shared by both clips.
    const QString twin = path("other/my \"logo\" clip -y.mov");
    ASSERT_TRUE(makeClip(twin));
    const QString a = run(NativeCanvasBridge::stillFrame(odd));
    const QString b = run(NativeCanvasBridge::stillFrame(twin));
    EXPECT_FALSE(a.isEmpty());
    EXPECT_NE(a, b);
    EXPECT_EQ(run(NativeCanvasBridge::stillFrame(odd)), a); // reused
    // A missing clip gives an empty path, which callers have to check before they set a layer.
    EXPECT_TRUE(run(NativeCanvasBridge::stillFrame(path("missing.mov"))).isEmpty());

    // An .MP4 plays, luma-keyed.
    QFile::copy(odd, path("spin.MP4"));
    // Passed as a plain path and with an upper-case suffix, to show that neither a file URL nor
    // lower case is required. The recorder does not decode the file, so a renamed copy will do.
    bridge.updateLogo(false, path("spin.MP4"), 1, 0.85, 0.15, 0.15);
    ASSERT_TRUE(waitUntil([&] { return canvas.last("setVideoLayer", "logo").has_value(); }));
    EXPECT_EQ(canvas.last("setVideoLayer", "logo")->number("keyMode"), 2);
    EXPECT_EQ(canvas.last("setVideoLayer", "logo")->text("fit"), QStringLiteral("fit"));
    bridge.clearLogo();
    ASSERT_TRUE(waitUntil([&] { return canvas.last("removeLayer", "logo").has_value(); }));
}

// Without a project context thumbnails become files of the canvas itself; with one they go below
// the project's step folder.
TEST_F(NativeBridge, ThumbnailsGoToTheStoreOrTheCanvasFolder)
{
    NativeCanvasBridge bridge;
    run(bridge.initTemplate(fixture()));
    // Real JPEG bytes, built in memory by a lambda that is called on the spot.
    const QByteArray jpeg = [] {
        QImage image(32, 18, QImage::Format_RGB32);
        image.fill(Qt::green);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG");
        return bytes;
    }();
    bridge.updateVideoPreview(0, jpeg, CropMode::fit);
    // The first image for this layer was the placeholder from initTemplate, so the thumbnail is
    // the second; waiting for just one image would pass too early.
    ASSERT_TRUE(waitUntil([&] { return canvas.of("setImageLayer", "input_0").size() == 2; }));
    EXPECT_TRUE(canvas.last("setImageLayer", "input_0")->text("path").endsWith(QLatin1String("nc_thumb_0.jpg")));
    EXPECT_EQ(canvas.last("setImageLayer", "input_0")->text("fit"), QStringLiteral("fit"));
    // From here on previews are filed under project proj_1, step 2, as the next path shows.
    bridge.setProjectContext(QStringLiteral("proj_1"), 2);
    bridge.updateVideoPreview(2, jpeg, CropMode::manual);
    ASSERT_TRUE(waitUntil([&] { return canvas.of("setImageLayer", "input_2").size() == 2; }));
    EXPECT_TRUE(canvas.last("setImageLayer", "input_2")->text("path").endsWith(QLatin1String("proj_1/step2/preview_2.jpg")));
    EXPECT_EQ(canvas.last("setImageLayer", "input_2")->text("fit"), QStringLiteral("cover"));
    // The thumbnail replaces the placeholder under the same id and must keep its z, or the
    // stacking would change.
    EXPECT_EQ(canvas.last("setImageLayer", "input_2")->number("z"), 252);
    // No bytes means no thumbnail: the placeholder comes back as a third image on the same layer.
    bridge.updateVideoPreview(2, std::nullopt, CropMode::manual);
    ASSERT_TRUE(waitUntil([&] { return canvas.of("setImageLayer", "input_2").size() == 3; }));
    EXPECT_TRUE(canvas.last("setImageLayer", "input_2")->text("path").endsWith(QLatin1String("placeholder_grey.png")));
}

// A frame holds x offset, y offset, alpha and visibility, with the offsets as fractions of the
// layer's size. The direction names the movement: slideleft enters from the right (positive x) and
// leaves to the left (negative x).
TEST(CanvasAnimation, EnterAndExitFrames)
{
    struct Case {
        const char* name;
        double t;
        CanvasFrame enter;
        CanvasFrame exit;
    };
    // Entering eases out (e = 1 - (1 - t)^2); leaving takes already eased progress.
    const Case cases[] = {
        {"slideleft", 0, {1, 0, 1, true}, {0, 0, 1, true}},
        {"slideleft", 0.5, {0.25, 0, 1, true}, {-0.5, 0, 1, true}},
        {"slideright", 0.5, {-0.25, 0, 1, true}, {0.5, 0, 1, true}},
        {"slideup", 0.5, {0, 0.25, 1, true}, {0, -0.5, 1, true}},
        {"slidedown", 0.5, {0, -0.25, 1, true}, {0, 0.5, 1, true}},
        {"fade", 0.5, {0, 0, 0.75, true}, {0, 0, 0.5, true}},
        {"zoomin", 0.5, {0, 0, 0.75, true}, {0, 0, 0.5, true}},
        {"none", 0.5, {0, 0, 1, true}, {0, 0, 1, true}},
        {"", 2.0, {0, 0, 1, true}, {0, 0, 1, true}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CanvasAnimation::enterFrame(QString::fromLatin1(c.name), c.t), c.enter) << c.name << " " << c.t;
        EXPECT_EQ(CanvasAnimation::exitFrame(QString::fromLatin1(c.name), c.t), c.exit) << c.name << " " << c.t;
    }
}

// Checks the mapping from time to frame alone, without bridge or ticker.
TEST(CanvasAnimation, StickerTimelines)
{
    CanvasStickerTimeline s;
    s.displayMode = QStringLiteral("once");
    s.inDelay = 1;
    s.inDuration = 0.5;
    s.inAnimation = QStringLiteral("slideup");
    s.stayTime = 3;
    s.outDuration = 0.5;
    s.outAnimation = QStringLiteral("fade");
    // With repeat 0 the period is the sum of the phases, 1 + 0.5 + 3 + 0.5 = 5 s. Times wrap in
    // both directions: 6.25 and -3.75 both land on 1.25, half way through the entry. At 4.75 the
    // exit is half done; eased to 0.5 * 0.5 = 0.25 it leaves alpha 0.75.
    s.repeatTime = 0;
    const CanvasFrame hidden = CanvasFrame::hidden();
    const CanvasFrame still = CanvasFrame::neutral();
    struct Case {
        double t;
        CanvasFrame expected;
    };
    // Loops every 5 s: hidden 1 s, rising 0.5 s, still 3 s, fading 0.5 s.
    for (const Case& c : {Case{0, hidden}, Case{0.99, hidden}, Case{1.25, {0, 0.25, 1, true}}, Case{2, still}, Case{4.49, still},
                          Case{4.75, {0, 0, 0.75, true}}, Case{5, hidden}, Case{6.25, {0, 0.25, 1, true}}, Case{-3.75, {0, 0.25, 1, true}}})
        EXPECT_EQ(s.frameAt(c.t), c.expected) << c.t;
    // With a repeat of 8 s it then stays hidden until 8 s.
    s.repeatTime = 8;
    // The period is now 8 s, so 8.5 is again inside the first second of delay and 9.25 is 1.25
    // into the second round.
    for (const Case& c : {Case{5, hidden}, Case{7.9, hidden}, Case{8.5, hidden}, Case{9.25, {0, 0.25, 1, true}}})
        EXPECT_EQ(s.frameAt(c.t), c.expected) << c.t;
    EXPECT_TRUE(s.animates());

    // No animations, "loop", repeat 8, stay 3: visible 3 s of every 8.
    CanvasStickerTimeline loop;
    loop.displayMode = QStringLiteral("loop");
    loop.inAnimation = loop.outAnimation = QStringLiteral("none");
    loop.stayTime = 3;
    loop.repeatTime = 8;
    EXPECT_TRUE(loop.animates());
    for (const Case& c : {Case{0, still}, Case{2.9, still}, Case{3.1, hidden}, Case{7.9, hidden}, Case{8.1, still}})
        EXPECT_EQ(loop.frameAt(c.t), c.expected) << c.t;
    // Same times, but the mode alone decides: "default" needs no ticker.
    loop.displayMode = QStringLiteral("default");
    EXPECT_FALSE(loop.animates());
    // All phases together have no length here, so there is nothing to wrap the time by and the
    // sticker simply stays visible.
    CanvasStickerTimeline empty;
    empty.displayMode = QStringLiteral("once");
    EXPECT_EQ(empty.frameAt(3), still); // no period
}

// Runs the timeline from the test above through the bridge: seconds become clock milliseconds and
// offsets become pixels.
TEST_F(NativeBridge, StickersAnimateOnTheTickerAndRestartTogether)
{
    NativeCanvasBridge bridge;
    run(bridge.initTemplate(fixture()));
    const QString url = QUrl::fromLocalFile(path("gfx.png")).toString();
    CanvasSticker fixed{QStringLiteral("fixed"), url};
    // After the picture come centre x and y, width as a fraction of the canvas, mode, delay 1 s,
    // stay 3 s, repeat 0, the two animations and their durations. That is a period of 5 s.
    CanvasSticker moving{QStringLiteral("moving"), url, 0.5, 0.5, 0.25, QStringLiteral("once"), 1, 3, 0,
                         QStringLiteral("slideup"), QStringLiteral("fade"), 0.5, 0.5};
    bridge.updateSticker(fixed);
    ASSERT_TRUE(waitUntil([&] { return canvas.last("setImageLayer", "sticker_fixed").has_value(); }));
    EXPECT_FALSE(bridge.tickerRunning()); // "default" is placed once
    bridge.updateSticker(moving);
    ASSERT_TRUE(waitUntil([&] { return bridge.tickerRunning(); }));
    const QRect place = canvas.last("setImageLayer", "sticker_moving")->rect();
    // 0.25 * 1280 = 320 wide and 320 * 36 / 64 = 180 high, centred on (640, 360).
    EXPECT_EQ(place, QRect(480, 270, 320, 180));
    struct Case {
        qint64 at;
        QRect rect;
        double alpha;
        bool visible;
    };
    // At 1250 ms a quarter of the height is left to rise, 180 / 4 = 45 px. 5500 ms is 500 ms into
    // the second round and hidden again. A hidden sticker is sent with its resting place and alpha
    // 1, only the visible flag is false.
    for (const Case& c : {Case{500, place, 1, false}, Case{1250, place.translated(0, 45), 1, true}, Case{3000, place, 1, true},
                          Case{4750, place, 0.75, true}, Case{5500, place, 1, false}}) {
        now = c.at;
        // Taken before the tick, so that the wait cannot be met by calls from the previous case.
        const size_t before = canvas.calls.size();
        bridge.tick();
        ASSERT_TRUE(waitUntil([&] { return canvas.calls.size() > before; }));
        const CanvasCall u = *canvas.last("updateLayer", "sticker_moving");
        EXPECT_EQ(u.rect(), c.rect) << c.at;
        EXPECT_DOUBLE_EQ(u.real("alpha"), c.alpha) << c.at;
        EXPECT_EQ(u.flag("visible"), c.visible) << c.at;
    }
    // A sticker placed once must not cost any traffic while the ticker runs for others.
    EXPECT_TRUE(canvas.of("updateLayer", "sticker_fixed").empty());
    // The preview restarts every sticker's timeline from 0.
    bridge.previewStickerAnimation(QStringLiteral("fixed"));
    bridge.tick();
    ASSERT_TRUE(waitUntil([&] { return canvas.last("updateLayer", "sticker_moving")->flag("visible") == false; }));
    // The clock stays where it was and only the start of the timeline moved: 1250 ms after the
    // preview the moving sticker is half way in, although the preview named the fixed one.
    now += 1250;
    bridge.tick();
    ASSERT_TRUE(waitUntil([&] { return canvas.last("updateLayer", "sticker_moving")->rect() == place.translated(0, 45); }));
    bridge.clearStickers();
    // With no moving sticker left the ticker must stop at once, before the removals reach the
    // channel.
    EXPECT_FALSE(bridge.tickerRunning());
    ASSERT_TRUE(waitUntil([&] { return canvas.of("removeLayer").size() == 2; }));
}

TEST_F(NativeBridge, SequencesRotateByTheirStayTime)
{
    NativeCanvasBridge bridge;
    run(bridge.initTemplate(fixture()));
    TemplateInput headline = fixture().json.inputs[1];
    // The blank second item is dropped before numbering, so the pictures are _0, _1 and _2 for
    // One, Two and Three.
    headline.textItems = {item(QStringLiteral("One")), item(QStringLiteral("  ")), item(QStringLiteral("Two")), item(QStringLiteral("Three"))};
    struct Case {
        int stayMs;
        qint64 each;
    };
    // A stay time of 0 falls back to 3000 ms per item.
    for (const Case& c : {Case{2500, 2500}, Case{0, 3000}}) {
        // The first round starts at 250100000 and the second at 100000, so a restarted sequence
        // has to take its start from the current clock and not carry over the old one.
        now = 100000 * (c.stayMs + 1);
        headline.timing.stayTimeMs = c.stayMs;
        bridge.updateTextSequence(1, headline);
        EXPECT_TRUE(bridge.sequenceTimerRunning());
        // Name of the picture last set on the headline layer, empty before the first one.
        const auto shownFile = [&] {
            const auto call = canvas.last("setImageLayer", "text_1");
            return call ? QFileInfo(call->text("path")).fileName() : QString();
        };
        ASSERT_TRUE(waitUntil([&] { return shownFile() == QLatin1String("nc_text_1_0.png"); }));
        const qint64 start = now;
        // Non-blank items only, in a loop, each for the stay time (250 ms tick resolution).
        for (const char* expected : {"nc_text_1_1.png", "nc_text_1_2.png", "nc_text_1_0.png"}) {
            // Stops 250 ms short of the change and ticks there, then once more exactly on it,
            // which pins the change to a single step.
            now += c.each - 250;
            bridge.sequenceTick();
            // Lets a wrong early picture arrive before the check that there is none.
            spin(20);
            EXPECT_NE(shownFile(), QLatin1String(expected)) << c.stayMs << " too early";
            now += 250;
            bridge.sequenceTick();
            ASSERT_TRUE(waitUntil([&] { return shownFile() == QLatin1String(expected); })) << c.stayMs << " " << expected;
        }
        // A full loop over three items takes three stay times, 7500 ms or 9000 ms, so no drift
        // builds up between changes.
        EXPECT_EQ(now - start, 3 * c.each);
    }
    // Fewer than two non-blank items: the layer goes.
    headline.textItems = {item(QStringLiteral("Only"))};
    bridge.updateTextSequence(1, headline);
    EXPECT_FALSE(bridge.sequenceTimerRunning());
    ASSERT_TRUE(waitUntil([&] { return canvas.last("removeLayer", "text_1").has_value(); }));
    // A blank text removes its layer too.
    bridge.updateTextInput(1, QStringLiteral("   "), headline);
    // The first removal belongs to the one-item sequence above, the second to the blank text.
    ASSERT_TRUE(waitUntil([&] { return canvas.of("removeLayer", "text_1").size() == 2; }));
}

// When the graphics are a video, its playing time decides whether a headline is visible. Each
// syncTextToGfx asks for that time, and the injected clock then drives the entry animation.
TEST_F(NativeBridge, TextsFollowTheGraphicsClockOverVideoGraphics)
{
    QFile gfx(path("gfx.mp4"));
    ASSERT_TRUE(gfx.open(QIODevice::WriteOnly));
    gfx.write("not decoded by the stand-in");
    gfx.close();
    TemplateModel t = fixture();
    t.json.isVideo = true;
    t.json.gfxMp4 = path("gfx.mp4");
    // 65280 is 0x00FF00; it is sent with full alpha as 0xFF00FF00. Softness is not given, so its
    // key must be missing from the call.
    t.json.gfxChroma = Json{{"color", 65280}, {"threshold", 0.2}};
    NativeCanvasBridge bridge;
    run(bridge.initTemplate(t));
    ASSERT_TRUE(canvas.last("setVideoLayer", "gfx"));
    const CanvasCall video = *canvas.last("setVideoLayer", "gfx");
    EXPECT_EQ(video.number("keyMode"), 1);
    EXPECT_EQ(video.number("keyColor"), std::int64_t(std::int32_t(0xFF00FF00u)));
    EXPECT_DOUBLE_EQ(video.real("threshold"), 0.2);
    EXPECT_FALSE(video.arg("softness"));

    TemplateInput headline = t.json.inputs[1];
    headline.timing.inTimeMs = 0; // shown from 1000 ms
    headline.animation = QStringLiteral("slideleft");
    headline.animationTimeMs = 0; // 0.5 s
    bridge.updateTextInput(1, QStringLiteral("Over the clip"), headline);
    ASSERT_TRUE(waitUntil([&] { return canvas.last("setImageLayer", "text_1").has_value(); }));
    // The layer is created hidden, since its time has not come yet and it would otherwise flash
    // up.
    EXPECT_EQ(canvas.last("setImageLayer", "text_1")->flag("visible"), false);
    // The clock starts once the canvas has answered the layer, a turn after the call.
    EXPECT_TRUE(waitUntil([&] { return bridge.gfxTextTimerRunning(); }, 10000));
    struct Case {
        qint64 clock;
        std::optional<bool> visible; // the last visibility sent, none when nothing was sent
    };
    // Searches backwards for an update that carries the visible key, because the ticker's updates
    // for the same layer hold only the position.
    const auto lastVisible = [&]() -> std::optional<bool> {
        for (auto it = canvas.calls.rbegin(); it != canvas.calls.rend(); ++it)
            if (it->method == "updateLayer" && it->text("id") == QLatin1String("text_1") && it->flag("visible"))
                return it->flag("visible");
        return std::nullopt;
    };
    // At 900 the text is hidden already, so nothing is sent. It appears at 1000 and stays at 1500;
    // a clock back at 200, as after a loop of the clip, hides it again, and -1 leaves it hidden.
    for (const Case& c : {Case{900, std::nullopt}, Case{1000, true}, Case{1500, true}, Case{200, false}, Case{-1, false}}) {
        canvas.videoTime = engine::EncodableValue(std::int64_t(c.clock));
        run(bridge.syncTextToGfx());
        spin(20);
        // A copy taken before the ticks below, so it still shows the first frame of the entry.
        const auto update = canvas.last("updateLayer", "text_1");
        EXPECT_EQ(lastVisible(), c.visible) << c.clock;
        if (c.clock == 1000) {
            // Enters from one box width to the right, then slides in on the ticker.
            EXPECT_EQ(update->rect(), QRect(60 + 1160, 580, 1160, 80));
            EXPECT_TRUE(bridge.tickerRunning());
            // Half of the 0.5 s entry leaves (1 - 0.5)^2 = 0.25 of the box width, 1160 / 4 = 290
            // px. The second half brings x to 60, and then the ticker has nothing left to do.
            now += 250;
            bridge.tick();
            ASSERT_TRUE(waitUntil([&] { return canvas.last("updateLayer", "text_1")->rect().x() == 60 + 290; }));
            EXPECT_FALSE(canvas.last("updateLayer", "text_1")->flag("visible").has_value());
            now += 250;
            bridge.tick();
            ASSERT_TRUE(waitUntil([&] { return canvas.last("updateLayer", "text_1")->rect().x() == 60; }));
            EXPECT_FALSE(bridge.tickerRunning());
        }
    }
    // The box being typed into stays visible whatever the clock says.
    bridge.updateTextInput(1, QStringLiteral("Typing"), headline, true);
    // The last argument above marks the box as being edited, which shows it at once although the
    // clip clock last hid it.
    ASSERT_TRUE(waitUntil([&] { return canvas.last("updateLayer", "text_1")->flag("visible") == true; }));
    // 100 ms lies before the text's time and would hide it if it were not being edited.
    canvas.videoTime = engine::EncodableValue(std::int64_t(100));
    run(bridge.syncTextToGfx());
    spin(20);
    EXPECT_EQ(canvas.last("updateLayer", "text_1")->flag("visible"), true);
}

// Pins the fallbacks of the static parsers, which return a usable value for bad input instead of
// an error.
TEST(NativeCanvasParsing, ColoursUrlsAndWeights)
{
    struct Colour {
        const char* text;
        std::uint32_t argb;
    };
    // Eight hex digits are read alpha first, and rgba's 0.5 becomes 0x80. Unknown names, bad hex
    // and empty text give opaque white. Inside rgb() each part is handled on its own: 300 keeps
    // its low byte 0x2C, and the unreadable x becomes 0xFF.
    for (const Colour& c : {Colour{"#FF0000", 0xFFFF0000u}, Colour{"#80FF0000", 0x80FF0000u}, Colour{"rgb(10, 20, 30)", 0xFF0A141Eu},
                            Colour{"rgba(10,20,30,0.5)", 0x800A141Eu}, Colour{"red", 0xFFFFFFFFu}, Colour{"", 0xFFFFFFFFu},
                            Colour{"#zzz", 0xFFFFFFFFu}, Colour{"  #00ff00 ", 0xFF00FF00u}, Colour{"rgb(300, x, 1)", 0xFF2CFF01u}})
        EXPECT_EQ(NativeCanvasBridge::cssColor(QString::fromLatin1(c.text)), c.argb) << c.text;
    struct Url {
        const char* url;
        const char* path;
    };
    // A file URL loses its scheme and query and has its percent codes decoded; a plain path and an
    // empty string come back unchanged.
    for (const Url& u : {Url{"file:///tmp/logos/a.png?x=1", "/tmp/logos/a.png"}, Url{"/plain/path.png", "/plain/path.png"},
                         Url{"file:///tmp/with%20blank.png", "/tmp/with blank.png"}, Url{"", ""}})
        EXPECT_EQ(NativeCanvasBridge::stripFileUrl(QString::fromLatin1(u.url)), QString::fromLatin1(u.path)) << u.url;
    // 100 and 900 pass as they are, while 450, 0 and 1000 all fall back to 700.
    for (const auto& [in, out] : std::vector<std::pair<int, int>>{{100, 100}, {900, 900}, {450, 700}, {0, 700}, {1000, 700}})
        EXPECT_EQ(NativeCanvasBridge::weight(in), out) << in;
}
