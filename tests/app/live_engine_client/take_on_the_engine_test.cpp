// TAKE on the real program and preview engines: a scene that was never on air, with a
// text, reaches Program in one scene transaction and its first program picture carries
// the text, whether TAKE comes at once (the text still drawing) or after the Preview
// picture has shown it; and a recording of TAKEs clicked one after another, read back
// frame by frame, holds a fade of its length for every fade and nothing between the two
// scenes for a cut, and no frame of one scene with the other's text, on the GPU and the CPU
// compositor.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QByteArray>
#include <QProcess>
#include <QTest>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/models/live/live_text.h"
#include "app/screens/live_studio/desk/desk_monitors.h"
#include "app/screens/live_studio/desk/live_studio_desk.h"
#include "app/screens/live_studio/desk/studio_preview.h"
#include "app/services/live/live_preview_session.h"
#include "composed_frame.h"
#include "engine/binary_messenger.h"
#include "engine/method_codec.h"
#include "engine/plugin_registrar.h"
#include "studio_on_the_engine.h"
#include "support/ffmpeg_tool.h"

using testsupport::run;
using testsupport::waitUntil;

namespace {

// The plug-ins' end of the messenger, noting the method of each call that reaches the
// program engine before handing it on.
class NotingMessenger : public engine::BinaryMessenger {
public:
    explicit NotingMessenger(engine::BinaryMessenger* inner)
        : inner_(inner)
    {
    }
    void send(const std::string& channel, std::vector<uint8_t> message, engine::BinaryReply reply) const override
    {
        inner_->send(channel, std::move(message), std::move(reply));
    }
    void setMessageHandler(const std::string& channel, engine::BinaryMessageHandler handler) override
    {
        if (!handler || channel == LivePreviewSession::kChannel) {
            inner_->setMessageHandler(channel, std::move(handler));
            return;
        }
        inner_->setMessageHandler(channel, [this, handler](const uint8_t* message, size_t size, engine::BinaryReply reply) {
            if (const auto call = engine::StandardMethodCodec::instance().decodeMethodCall(message, size)) {
                methods.push_back(call->methodName());
                if (call->methodName() == "setNextCover")
                    covers.push_back(coverType(call->argumentMap()));
            }
            handler(message, size, std::move(reply));
        });
    }
    int count(const std::string& method) const
    {
        int n = 0;
        for (const std::string& m : methods)
            n += m == method;
        return n;
    }

    std::vector<std::string> methods;
    std::vector<std::string> covers;   // the type of every "setNextCover", "cut" for none

private:
    static std::string coverType(const engine::EncodableMap* args)
    {
        if (!args)
            return "cut";
        const auto type = args->find(engine::EncodableValue("type"));
        const std::string* text = type == args->end() ? nullptr : type->second.getIf<std::string>();
        return text ? *text : "cut";
    }

    engine::BinaryMessenger* inner_;
};

class NotingRegistrar : public engine::PluginRegistrar {
public:
    explicit NotingRegistrar(engine::PluginRegistrar* inner)
        : inner_(inner)
        , messenger_(inner->messenger())
    {
    }
    const std::string& pluginName() const override { return inner_->pluginName(); }
    engine::BinaryMessenger* messenger() override { return &messenger_; }
    engine::TextureRegistrar* textureRegistrar() override { return inner_->textureRegistrar(); }
    engine::TaskRunner* taskRunner() override { return inner_->taskRunner(); }
    engine::WindowService* windowService() override { return inner_->windowService(); }
    void addPlugin(std::unique_ptr<engine::Plugin> plugin) override { inner_->addPlugin(std::move(plugin)); }
    NotingMessenger& noted() { return messenger_; }

private:
    engine::PluginRegistrar* inner_;
    NotingMessenger messenger_;
};

using Px = enginefixtures::ComposedFrame::Pixel;

bool redGround(Px p) { return p.r > 180 && p.g < 80 && p.b < 80; }
bool blueGround(Px p) { return p.b > 180 && p.r < 80 && p.g < 80; }
// Red and blue mixed: a picture inside a fade between the two scenes.
bool blendGround(Px p) { return p.r > 60 && p.b > 60 && p.g < 80; }

// White pixels in the text's box (x 0.15–0.75, y 0.4–0.56 of the picture).
int whiteInTextBox(const enginefixtures::ComposedFrame& f)
{
    int white = 0;
    for (int y = int(f.h * 0.4); y < int(f.h * 0.56); y += 2)
        for (int x = int(f.w * 0.15); x < int(f.w * 0.75); x += 2) {
            const Px p = f.at(x, y);
            white += p.r > 200 && p.g > 200 && p.b > 200;
        }
    return white;
}

class TakeOnTheEngine : public enginefixtures::StudioOnTheEngine {
protected:
    void SetUp() override
    {
        run(LivePreviewSession::instance().stop());
        noting = std::make_unique<NotingRegistrar>(embedding.pluginRegistry()->registrarForPlugin("LiveStreamPlugin"));
        plugins = tarnwicklive::LiveStreamPlugin::registerChannels(noting.get());
        ASSERT_TRUE(plugins.program && plugins.preview);
        LiveStreamService::forgetLayers();
    }
    void TearDown() override
    {
        run(LivePreviewSession::instance().stop());
        StudioOnTheEngine::TearDown();
    }

    // Scene "a" on red is on air; scene "b" on blue, never aired, holds one white line.
    void openTwoScenes()
    {
        SceneBook book;
        LiveScene onAir(QStringLiteral("a"), QStringLiteral("Studio"));
        onAir.bgColor = 0xFFFF0000;
        LiveScene next(QStringLiteral("b"), QStringLiteral("Street"));
        next.bgColor = 0xFF0000FF;
        LiveText line(QStringLiteral("line"), QStringList{QStringLiteral("HARBOUR")}, QStringLiteral("none"));
        line.fontFamily = QStringLiteral("DejaVu Sans");
        line.sizeFrac = 0.12;
        line.staySec = 60;
        next.texts = {line};
        book.landscape = LiveScenes({onAir, next}, 0);
        ASSERT_NO_FATAL_FAILURE(openStudio(QStringLiteral("Take"), book));
        ASSERT_TRUE(waitUntil([&] { return program.grab() && redGround(program.centre()); }, 30000))
            << "the program never showed the red scene";
    }

    std::unique_ptr<NotingRegistrar> noting;
    enginefixtures::ComposedFrame program;
};

} // namespace

TEST_F(TakeOnTheEngine, ANeverAiredSceneGoesToProgramOnceWithItsText)
{
    struct Case {
        const char* name;
        bool previewFirst;   // the Preview picture shows the text before TAKE
        const char* take;    // the desk's transition
    };
    for (const Case& c : {Case{"TAKE at once, the text still drawing", false, "cut"},
                          Case{"TAKE after the Preview showed the text", true, "cut"}}) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(openTwoScenes());
        LiveStudioDesk* desk = screen->desk();
        ASSERT_TRUE(desk);
        LiveStudioState& s = screen->state();
        if (!s.desk.studioMode)
            desk->toggleStudio();
        ASSERT_TRUE(s.desk.studioMode);
        ASSERT_TRUE(waitUntil([&] { return !screen->switchHeld(); }, 10000));
        s.desk.take = QString::fromLatin1(c.take);
        s.desk.fadeMs = 1500;
        s.editIdx = 1;
        screen->onSceneChanged();
        ASSERT_TRUE(desk->monitors()->takeEnabled());

        if (c.previewFirst) {
            ASSERT_TRUE(waitUntil([&] { return desk->preview()->running(); }, 60000));
            enginefixtures::ComposedFrame preview;
            const bool shown = waitUntil(
                [&] { return preview.grabPreviewEngine() && blueGround(preview.at(preview.w / 20, preview.h / 20))
                             && whiteInTextBox(preview) > 100; },
                30000);
            ASSERT_TRUE(shown) << "the Preview picture never showed the scene with its text ("
                               << whiteInTextBox(preview) << " white pixels)";
            ASSERT_TRUE(waitUntil([&] { return !screen->switchHeld() && desk->monitors()->takeEnabled(); }, 10000));
        }

        const std::size_t before = noting->noted().methods.size();
        const std::size_t coversBefore = noting->noted().covers.size();
        desk->monitors()->take();
        // The program pictures from TAKE on, up to the first of the blue scene alone (the
        // first after a fade).
        bool reached = false;
        int blends = 0;
        int firstWhite = -1;
        waitUntil(
            [&] {
                if (!program.grab() || redGround(program.centre()))
                    return false;
                const Px corner = program.at(program.w / 20, program.h / 20);
                blends += blendGround(corner);
                // The blue scene alone: after a fade, once no red is left of the old one.
                reached = blueGround(corner) && corner.r < 16;
                firstWhite = whiteInTextBox(program);
                return reached;
            },
            30000);
        ASSERT_TRUE(reached) << "the program never showed the blue scene";
        EXPECT_GT(firstWhite, 100) << "the first picture of the scene on Program lacks its text";
        const std::vector<std::string> covers(noting->noted().covers.begin() + std::ptrdiff_t(coversBefore),
                                              noting->noted().covers.end());
        ASSERT_EQ(covers.size(), 1u) << "one cover announced for the one scene";
        EXPECT_EQ(covers.front(), "cut");
        EXPECT_EQ(blends, 0) << "a cut showed pictures between the two scenes";
        ASSERT_TRUE(waitUntil([&] { return !screen->switchHeld(); }, 10000));
        testsupport::spin(300);

        std::vector<std::string> sent(noting->noted().methods.begin() + std::ptrdiff_t(before),
                                      noting->noted().methods.end());
        int opens = 0;
        int scenes = 0;
        for (const std::string& m : sent) {
            opens += m == "sceneTxn";
            scenes += m == "setScene";
        }
        EXPECT_EQ(scenes, 1) << "the scene went to Program more than once";
        EXPECT_EQ(opens, 2) << "one transaction: open and close";
        EXPECT_TRUE(s.lastScenePayload.contains(QStringLiteral("HARBOUR")));

        screen.reset();
        run(LivePreviewSession::instance().stop());
        run(LiveStreamService::stopLive());
    }
}

namespace {

// One frame of a video: the mean colour of its top-left quarter in 0..255, and how many of
// its pixels in each scene's text box are light (a text's white; neither ground nor any mix
// of the two grounds has green in it).
struct FrameMean {
    double r = 0, g = 0, b = 0;
    int redText = 0, blueText = 0;
};

// The boxes the two scenes' texts stand in, as shares of the picture: both right of the
// quarter the grounds are read from.
constexpr double kTextX = 0.55, kTextW = 0.4, kRedTextY = 0.06, kBlueTextY = 0.7, kTextH = 0.2;

std::vector<FrameMean> frameMeans(const QString& video)
{
    constexpr int W = 160, H = 90;
    QProcess p;
    p.start(QStringLiteral("ffmpeg"),
            {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-i"), video,
             QStringLiteral("-fps_mode"), QStringLiteral("passthrough"), QStringLiteral("-vf"),
             QStringLiteral("scale=%1:%2:flags=area").arg(W).arg(H), QStringLiteral("-f"), QStringLiteral("rawvideo"),
             QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"), QStringLiteral("-")});
    p.waitForFinished(120000);
    const QByteArray out = p.readAllStandardOutput();
    const auto* d = reinterpret_cast<const unsigned char*>(out.constData());
    auto light = [&](qsizetype frame, double y0) {
        int n = 0;
        for (int y = int(H * y0); y < int(H * (y0 + kTextH)); ++y)
            for (int x = int(W * kTextX); x < int(W * (kTextX + kTextW)); ++x)
                n += d[frame + (qsizetype(y) * W + x) * 3 + 1] > 120;
        return n;
    };
    std::vector<FrameMean> means;
    for (qsizetype at = 0; at + W * H * 3 <= out.size(); at += W * H * 3) {
        FrameMean m;
        for (int y = 0; y < H / 4; ++y)
            for (int x = 0; x < W / 4; ++x) {
                const unsigned char* px = d + at + (qsizetype(y) * W + x) * 3;
                m.r += px[0];
                m.g += px[1];
                m.b += px[2];
            }
        const double n = double(W / 4) * (H / 4);
        m.r /= n;
        m.g /= n;
        m.b /= n;
        m.redText = light(at, kRedTextY);
        m.blueText = light(at, kBlueTextY);
        means.push_back(m);
    }
    return means;
}

// What lies between two scenes in a recording: the frames neither scene alone shows,
// counted for each switch from one scene to the other, in order.
struct Switches {
    std::vector<int> between;
    // The different pictures among them: a picture the output repeats (a slot composed
    // late) shows a viewer nothing new.
    std::vector<int> blends;
    int black = 0;     // frames with neither scene's colour in them
    int flickers = 0;  // pictures between the scenes that fell back to the scene they left
    // Frames of one scene's ground with the other scene's text on it, or without its own.
    int mixed = 0;
    std::string frames; // one letter a frame: R red, B blue, x between, K black, m mixed
};

// Two pictures of a fade whose grounds differ by less than this (of the 510 between the
// two scenes; a fade's step is about 34) are the same picture, encoded twice.
constexpr double kSameBlend = 8.0;
// A fade of 0.5 s at 30 pictures a second shows 15 blends (14 to 16 as the switch falls
// between two frames) in as many frames; a blend lost, or a fade longer at all, is what a
// viewer notices (a 1 s fade that stutters shows as many blends in twice the frames).
constexpr int kFewestBlends = 13;
constexpr int kMostBlends = 16;
constexpr int kMostFadeFrames = 16;

// Light pixels in a text box from which on the box shows its text (the words cover a few
// hundred of the box's 64 × 18).
constexpr int kTextShown = 40;

// The red scene is r − b ≈ +255, the blue one ≈ −255; a frame more than `tolerance`
// from both lies between them.
Switches readSwitches(const std::vector<FrameMean>& frames, double tolerance)
{
    Switches found;
    double hi = -1e9, lo = 1e9;
    for (const FrameMean& f : frames) {
        if (f.r + f.g + f.b < 128)
            continue;
        hi = std::max(hi, f.r - f.b);
        lo = std::min(lo, f.r - f.b);
    }
    int side = 0;  // +1 red, −1 blue
    int run = 0;
    int distinct = 0;
    double last = 0;
    for (const FrameMean& f : frames) {
        if (f.r + f.g + f.b < 128) {
            ++found.black;
            found.frames += 'K';
            continue;
        }
        const double d = f.r - f.b;
        const int now = d > hi - tolerance ? 1 : d < lo + tolerance ? -1 : 0;
        const bool own = now > 0 ? f.redText > kTextShown : f.blueText > kTextShown;
        const bool other = now > 0 ? f.blueText > kTextShown : f.redText > kTextShown;
        const bool mixed = now != 0 && (!own || other);
        found.mixed += mixed;
        found.frames += mixed ? 'm' : now > 0 ? 'R' : now < 0 ? 'B' : 'x';
        if (now == 0) {
            distinct += run == 0 || std::abs(d - last) >= kSameBlend;
            last = d;
            ++run;
            continue;
        }
        if (side != 0 && now != side) {
            found.between.push_back(run);
            found.blends.push_back(distinct);
        } else if (side != 0 && run > 0) {
            ++found.flickers;
        }
        side = now;
        run = 0;
        distinct = 0;
    }
    return found;
}

// A text of one line in its scene's box, shown for as long as the test runs.
LiveText sceneText(const char* id, const char* words, double y)
{
    LiveText text(QString::fromLatin1(id), QStringList{QString::fromLatin1(words)}, QStringLiteral("none"));
    text.fontFamily = QStringLiteral("DejaVu Sans");
    text.sizeFrac = 0.12;
    text.staySec = 600;
    text.x = kTextX;
    text.y = y;
    text.boxW = kTextW;
    text.boxH = kTextH;
    return text;
}

// Whether the picture shows light pixels in the text box at `y`.
bool textShownAt(const enginefixtures::ComposedFrame& f, double y)
{
    int light = 0;
    for (int py = int(f.h * y); py < int(f.h * (y + kTextH)); py += 2)
        for (int px = int(f.w * kTextX); px < int(f.w * (kTextX + kTextW)); px += 2)
            light += f.at(px, py).g > 200;
    return light > 50;
}

} // namespace

// Fade 0.5 s at 30 pictures a second is 15 frames of the two scenes mixed (14 to 16 as the
// switch falls between two frames); a cut has none, and its first frame of the new scene
// shows that scene's text and not the old one's. Each TAKE is clicked as soon as the
// desk offers it again, so the cover and the scene go out back to back as they do for a user.
TEST_F(TakeOnTheEngine, EveryFadeLastsItsLengthAndNoCutHasAFrameBetweenInTheRecording)
{
    struct Path {
        const char* name;
        int32_t compositor;
    };
    const std::vector<const char*> takes = {"fade", "fade", "cut", "fade", "cut", "cut", "fade", "fade"};
    for (const Path& path : {Path{"GPU compositor", tarnwicklive::LiveEngineWin::kCompositorGpu},
                             Path{"CPU compositor", tarnwicklive::LiveEngineWin::kCompositorCpu}}) {
        SCOPED_TRACE(path.name);
        plugins.program->engine().compositor.store(path.compositor);
        SceneBook book;
        // The red ground has no alpha, as a scene without a colour of its own has: its canvas
        // is transparent where only the ground lies, and the recording shows the colour.
        LiveScene red(QStringLiteral("a"), QStringLiteral("Studio"));
        red.bgColor = 0x00FF0000;
        red.texts = {sceneText("north", "NORTH", kRedTextY)};
        LiveScene blue(QStringLiteral("b"), QStringLiteral("Street"));
        blue.bgColor = 0xFF0000FF;
        blue.texts = {sceneText("south", "SOUTH", kBlueTextY)};
        book.landscape = LiveScenes({red, blue}, 0);
        ASSERT_NO_FATAL_FAILURE(openStudio(QStringLiteral("Fades"), book));
        ASSERT_TRUE(waitUntil([&] { return program.grab() && redGround(program.centre()) && textShownAt(program, kRedTextY); },
                              30000))
            << "the program never showed the red scene with its text";
        screen->resize(1500, 900);
        screen->show();
        LiveStudioDesk* desk = screen->desk();
        ASSERT_TRUE(desk);
        LiveStudioState& s = screen->state();
        if (!s.desk.studioMode)
            desk->toggleStudio();
        s.desk.takeSwap = true;   // each TAKE brings back the scene the last one took off
        s.desk.fadeMs = 500;
        s.editIdx = 1;
        screen->onSceneChanged();

        const QString video = home.path(std::string("takes-") + (path.compositor == 1 ? "gpu" : "cpu") + ".mp4");
        ASSERT_TRUE(run(LiveStreamService::goLive(QString(), QString(), 2500, true, video)));
        run(LiveStreamService::armRecording());
        testsupport::spin(1000);

        auto takeButton = [&]() -> QAbstractButton* {
            for (QAbstractButton* b : desk->findChildren<QAbstractButton*>(QStringLiteral("deskTake")))
                if (b->isVisible() && b->isEnabled())
                    return b;
            return nullptr;
        };
        for (const char* take : takes) {
            s.desk.take = QString::fromLatin1(take);
            QAbstractButton* button = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (button = takeButton()) != nullptr; }, 15000)) << "TAKE never came back";
            const int before = s.scenes().active;
            QTest::mouseClick(button, Qt::LeftButton);
            ASSERT_TRUE(waitUntil([&] { return s.scenes().active != before; }, 10000)) << "the click took nothing";
            // The fade ends well before the desk's hold after a switch lets TAKE go again;
            // the next TAKE is clicked once the desk offers its button.
            ASSERT_TRUE(waitUntil([&] { return !screen->switchHeld(); }, 15000)) << "the desk kept holding the switch";
        }
        testsupport::spin(800);
        run(LiveStreamService::stopLive());

        const std::vector<FrameMean> frames = frameMeans(video);
        ASSERT_GT(frames.size(), 30u * takes.size()) << "the recording is too short: " << frames.size() << " frames";
        const Switches found = readSwitches(frames, 2.0);
        std::fprintf(stderr, "%s: %s\n", path.name, found.frames.c_str());
        EXPECT_EQ(found.black, 0) << "black frames in the recording: " << found.frames;
        EXPECT_EQ(found.flickers, 0) << "a switch went back to the scene it left: " << found.frames;
        EXPECT_EQ(found.mixed, 0) << "frames of one scene with the other's text, or without its own: " << found.frames;
        ASSERT_EQ(found.between.size(), takes.size()) << "one switch for every TAKE: " << found.frames;
        // What a viewer sees of each fade: its different pictures. A loaded machine that
        // composes late repeats a picture (nothing new to see) or skips a step of the
        // blend; a fade at its length shows 14 to 16 blends in at most 16 frames, whatever
        // the machine did around it.
        int blends = 0, fades = 0;
        for (std::size_t i = 0; i < takes.size(); ++i) {
            SCOPED_TRACE(std::string("TAKE ") + std::to_string(i + 1) + " " + takes[i] + ": " + found.frames);
            std::fprintf(stderr, "%s: TAKE %zu (%s): %d frames between the scenes, %d blends\n", path.name, i + 1,
                         takes[i], found.between[i], found.blends[i]);
            if (std::string(takes[i]) == "fade") {
                EXPECT_GE(found.blends[i], kFewestBlends);
                EXPECT_LE(found.blends[i], kMostBlends);
                EXPECT_LE(found.between[i], kMostFadeFrames) << "frames between the scenes";
                blends += found.blends[i];
                ++fades;
            } else {
                EXPECT_EQ(found.between[i], 0);
            }
        }
        const double mean = double(blends) / fades;
        EXPECT_GE(mean, 12.5) << found.frames;
        EXPECT_LE(mean, 16.0) << found.frames;

        screen.reset();
        run(LivePreviewSession::instance().stop());
        run(LiveStreamService::stopLive());
    }
}
