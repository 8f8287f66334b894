// The desk's own engine calls, as recorded from the running studio, replayed through the
// plug-ins' channels on the real engines with real H.264 clips: the scenes the desk sends
// are composed whole on the CPU (no frame drawn or read back through the GL), the ticker's
// text, the clock's stamp and the logo over the clips included, and the status's frame
// rate counts new pictures, so it falls when the program repeats them.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "engine/encodable_json.h"
#include "engine/method_channel.h"
#include "engine_qt/embedding.h"
#include "frame_forge/frame_forge.h"
#include "live/plugin/live_stream_plugin.h"
#include "live/sources/live_media_source_win.h"
#include "clip_decode_threads.h"
#include "live_output_fixture.h"
#include "support/spawned_process.h"
#include "support/test_paths.h"

using namespace tarnwicklive;
using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;

struct DeskCall {
    bool preview = false;
    std::string method;
    nlohmann::ordered_json args;
};

// The run's clips and pictures, made once; the folder goes with the run.
struct DeskCallsClipFolder {
    const fs::path path = fs::temp_directory_path() / ("live_desk_calls_" + std::to_string(::getpid()));
    DeskCallsClipFolder() { fs::create_directories(path); }
    ~DeskCallsClipFolder()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

const fs::path& clipFolder()
{
    static const DeskCallsClipFolder folder;
    return folder.path;
}

// A small H.264 clip of a lavfi source, as the desk's boxes play them (made once per run).
std::string smallClip(const std::string& name, const std::string& source, int seconds = 3)
{
    const std::string path = (clipFolder() / name).string();
    if (!fs::exists(path))
        testsupport::SpawnedProcess::run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", source, "-t",
                                          std::to_string(seconds), "-c:v",
                                          "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", path},
                                         60000);
    return path;
}

std::string deskClip() { return smallClip("clip.mp4", "testsrc2=size=320x180:rate=30"); }

// A background picture of one colour at the desk's canvas size (made once per run).
std::string backgroundPicture(const char* colour)
{
    const std::string path = (clipFolder() / (std::string("background-") + colour + ".png")).string();
    if (!fs::exists(path))
        testsupport::SpawnedProcess::run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                          std::string("color=c=") + colour + ":s=1280x720", "-frames:v", "1", path},
                                         60000);
    return path;
}

// The desk's logo: a picture of a colour no clip shows, its top rows see-through (made
// once per run).
std::string logoPicture()
{
    const std::string path = (clipFolder() / "logo.png").string();
    if (!fs::exists(path))
        testsupport::SpawnedProcess::run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                          "color=c=0x11C98F:s=240x96,format=rgba,geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':"
                                          "a='if(lt(Y,12),0,255)'",
                                          "-frames:v", "1", path},
                                         60000);
    return path;
}

// A clip that one decoder thread does not keep up with: 1080p noise, 60 pictures a second.
std::string heavyClip()
{
    const std::string path = (clipFolder() / "heavy.mp4").string();
    if (!fs::exists(path))
        testsupport::SpawnedProcess::run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                          "color=gray:s=1920x1080:r=60,noise=alls=40:allf=t+u", "-t", "2", "-c:v",
                                          "libx264", "-preset", "ultrafast", "-crf", "18", "-g", "30", "-pix_fmt",
                                          "yuv420p", path},
                                         60000);
    return path;
}

// Keeps the threads started while it lives on one core (they inherit it), and gives the
// test's own thread its cores back at the end.
class OneCore {
public:
    OneCore()
    {
        CPU_ZERO(&saved_);
        sched_getaffinity(0, sizeof(saved_), &saved_);
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &saved_)) {
                CPU_SET(c, &one);
                break;
            }
        sched_setaffinity(0, sizeof(one), &one);
    }
    ~OneCore() { sched_setaffinity(0, sizeof(saved_), &saved_); }

private:
    cpu_set_t saved_;
};

// The recorded calls of one desk session, the clip paths in them replaced by `clip`. The
// polls ("status") and the stream's own calls are left out: the test takes the output live
// itself.
std::vector<DeskCall> deskCalls(const std::string& name, const std::vector<std::string>& clips);

std::vector<DeskCall> deskCalls(const std::string& name, const std::string& clip)
{
    return deskCalls(name, std::vector<std::string>{clip});
}

void replaceMark(std::string& body, const std::string& mark, const std::string& path)
{
    for (size_t at = body.find(mark); at != std::string::npos; at = body.find(mark, at + path.size()))
        body.replace(at, mark.size(), path);
}

// The same with "@CLIPn@" replaced by clips[n], round the list, and "@LOGO@" by the logo.
std::vector<DeskCall> deskCalls(const std::string& name, const std::vector<std::string>& clips)
{
    std::ifstream file(testsupport::sourceDir() / "tests/fixtures/live_desk_calls" / name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    std::string body = text.str();
    // "@CLIP0@" to "@CLIP3@": the clips of the recording, in the order of their boxes.
    for (char n = '0'; n <= '3'; ++n)
        replaceMark(body, std::string("@CLIP") + n + "@", clips[size_t(n - '0') % clips.size()]);
    if (body.find("@LOGO@") != std::string::npos)
        replaceMark(body, "@LOGO@", logoPicture());
    std::vector<DeskCall> calls;
    const nlohmann::ordered_json list = nlohmann::ordered_json::parse(body, nullptr, false);
    if (!list.is_array())
        return calls;
    for (const auto& item : list) {
        DeskCall call;
        call.preview = item.value("engine", std::string()) == "preview";
        call.method = item.value("method", std::string());
        if (call.method == "status" || call.method == "goLive" || call.method == "stopLive")
            continue;
        call.args = item.contains("args") ? item["args"] : nlohmann::ordered_json();
        calls.push_back(std::move(call));
    }
    return calls;
}

// Runs the event loop until `done` holds or the time is up; sleeps between events.
template <typename Done>
bool waitFor(Done done, int ms)
{
    QElapsedTimer t;
    t.start();
    QTimer wake;
    wake.start(10);
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return done();
}

class DeskSession {
public:
    DeskSession()
        : plugins_(LiveStreamPlugin::registerChannels(embedding_.pluginRegistry()->registrarForPlugin("LiveStreamPlugin")))
        , program_(embedding_.messenger(), tarnwick::kLiveStreamChannel)
        , preview_(embedding_.messenger(), tarnwick::kLiveStreamPreviewChannel)
    {
        // As on a machine whose GL is a software renderer, whatever this one has.
        plugins_.program->engine().compositor.store(LiveEngineWin::kCompositorCpu);
        plugins_.preview->engine().compositor.store(LiveEngineWin::kCompositorCpu);
    }
    ~DeskSession()
    {
        plugins_.program->engine().StopLive();
        plugins_.preview->engine().StopLive();
        embedding_.shutdown();
    }

    // Each call made and answered in turn, as the desk makes them.
    void replay(const std::vector<DeskCall>& calls)
    {
        for (const DeskCall& call : calls) {
            bool answered = false;
            auto done = [&answered](const engine::EncodableValue&) { answered = true; };
            auto failed = [&answered, method = call.method](const std::string& code, const std::string& message,
                                                            const engine::EncodableValue&) {
                answered = true;
                ADD_FAILURE() << method << ": " << code << " " << message;
            };
            (call.preview ? preview_ : program_)
                .invokeMethod(call.method, EncodableJson::toEncodable(call.args),
                              std::make_unique<engine::MethodResultFunctions>(done, failed,
                                                                              [&answered] { answered = true; }));
            EXPECT_TRUE(waitFor([&] { return answered; }, 10000)) << call.method;
        }
    }

    LiveEngineWin& program() { return plugins_.program->engine(); }
    LiveEngineWin& preview() { return plugins_.preview->engine(); }

private:
    engine_qt::Embedding embedding_;
    LiveStreamPlugin::Registered plugins_;
    engine::MethodChannel program_;
    engine::MethodChannel preview_;
};

struct FrameCounts {
    int64_t delivered, cpuWhole, gpu;
};

FrameCounts countsOf(const LiveEngineWin& e)
{
    return {e.framesDelivered.load(), e.cpuFramesWhole.load(), e.gpuFramesComposed.load()};
}

// Once the scene's clips show, every frame of the next `frames` is the CPU's whole.
void expectComposedOnCpu(LiveEngineWin& engine, const char* session, const char* name, int frames)
{
    ASSERT_TRUE(waitFor([&] { return engine.cpuFramesWhole.load() > 10; }, 20000))
        << session << ": the " << name << " engine composed no frame on the CPU";
    const FrameCounts before = countsOf(engine);
    ASSERT_TRUE(waitFor([&] { return engine.framesDelivered.load() >= before.delivered + frames; }, 20000))
        << session << ": the " << name << " engine stopped delivering";
    const FrameCounts after = countsOf(engine);
    EXPECT_EQ(after.gpu - before.gpu, 0) << session << ": " << name << " frames drawn by the GPU path";
    // Delivered from the CPU's picture with nothing read back: the CPU drew each one whole.
    EXPECT_GE(after.cpuWhole - before.cpuWhole, after.delivered - before.delivered - 1)
        << session << ": " << name << " frames not drawn whole by the CPU";
}

// Runs `read` on the engine's compose thread and waits for it to have run.
bool readOnCompose(LiveEngineWin& engine, const std::function<void()>& read)
{
    auto done = std::make_shared<std::atomic<bool>>(false);
    engine.PostToRenderThread([done, read] {
        read();
        done->store(true);
    });
    return waitFor([&] { return done->load(); }, 10000);
}

// The desk's graphics in the program's picture, as news_desk.json places them: the logo
// (centred at 0.91, 0.1, 12 % of the width) in its own colour, the ticker's band along the
// bottom (48 pixels, 0x1040C0) with white text over it, and the clock's stamp. Waits for
// them all (they load off the compose thread), then says which one is missing.
void expectGraphicsShown(LiveEngineWin& engine, const char* session)
{
    struct Shown {
        bool logo = false, band = false, text = false;
    } shown;
    auto look = [&] {
        std::vector<uint8_t> px;
        int32_t w = 0, h = 0;
        if (!engine.GrabPreview(px, w, h) || size_t(w) * size_t(h) * 4 != px.size())
            return false;
        auto count = [&](int x0, int y0, int x1, int y1, auto match) {
            int n = 0;
            for (int y = std::max(y0, 0); y < std::min(y1, h); ++y)
                for (int x = std::max(x0, 0); x < std::min(x1, w); ++x)
                    n += match(&px[(size_t(y) * size_t(w) + size_t(x)) * 4]) ? 1 : 0;
            return n;
        };
        auto near = [](const uint8_t* p, int r, int g, int b) {
            return std::abs(p[0] - r) <= 8 && std::abs(p[1] - g) <= 8 && std::abs(p[2] - b) <= 8;
        };
        const int logoW = w * 12 / 100, logoH = logoW * 96 / 240;
        const int logoX = w * 91 / 100 - logoW / 2, logoY = h / 10 - logoH / 2;
        shown.logo = count(logoX, logoY, logoX + logoW, logoY + logoH,
                           [&](const uint8_t* p) { return near(p, 0x11, 0xC9, 0x8F); }) * 2 > logoW * logoH;
        shown.band = count(0, h - 48, w, h, [&](const uint8_t* p) { return near(p, 0x10, 0x40, 0xC0); }) * 2 > w * 48;
        shown.text = count(0, h - 48, w, h, [](const uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }) >
                     100;
        return shown.logo && shown.band && shown.text;
    };
    waitFor(look, 20000);
    EXPECT_TRUE(shown.logo) << session << ": no logo in the program's picture";
    EXPECT_TRUE(shown.band) << session << ": no ticker band in the program's picture";
    EXPECT_TRUE(shown.text) << session << ": no ticker text over its band";
    int32_t stampWidth = 0;
    ASSERT_TRUE(readOnCompose(engine, [&] { stampWidth = engine.stampTexture ? engine.stampWidth : 0; }));
    EXPECT_GT(stampWidth, 0) << session << ": no clock stamp drawn";
}

} // namespace

TEST(LiveDeskCalls, TheDesksScenesAreComposedWholeOnTheCpu)
{
    const std::string clip = deskClip();
    ASSERT_TRUE(fs::exists(clip)) << "ffmpeg made no clip";
    // The four-clip scene, the desk's default scene with its texts and clock, studio mode
    // (a scene on the preview engine and another on the program), and four clips under
    // the ticker with its text, the clock's stamp and the logo.
    struct Session {
        const char* file;
        bool preview;
        bool graphics;
    } sessions[] = {{"four_up.json", false, false},
                    {"default_desk.json", false, false},
                    {"studio_mode.json", true, false},
                    {"news_desk.json", false, true}};
    for (const Session& s : sessions) {
        const std::vector<DeskCall> calls = deskCalls(s.file, clip);
        ASSERT_FALSE(calls.empty()) << s.file;
        DeskSession desk;
        desk.replay(calls);
        // Once the graphics show, the frames that follow have them drawn by the CPU too.
        if (s.graphics)
            expectGraphicsShown(desk.program(), s.file);
        expectComposedOnCpu(desk.program(), s.file, "program", 30);
        if (s.preview)
            expectComposedOnCpu(desk.preview(), s.file, "preview", 30);
    }
}

TEST(LiveDeskCalls, ATakesHoldAndFadeAreComposedOnTheCpu)
{
    const std::string clip = deskClip();
    ASSERT_TRUE(fs::exists(clip)) << "ffmpeg made no clip";
    const std::vector<DeskCall> calls = deskCalls("four_up.json", clip);
    const auto scene = std::find_if(calls.begin(), calls.end(), [](const DeskCall& c) { return c.method == "setScene"; });
    ASSERT_NE(scene, calls.end());
    // TAKE as the desk sends it: the next scene (the same boxes under another id) in a
    // transaction, the last picture held until the new scene's pictures are there; with a
    // fade, the scene before goes on playing under the new one (a live fade).
    // Scenes with backgrounds of their own: the desk sends the next scene's background after
    // the scene, so the scene fading out keeps the old one (on the GPU path alone, a fade
    // on a software renderer composed a picture every few slots and held each blend).
    struct Take {
        const char* what;
        nlohmann::ordered_json cover;
        const char* logged;
        const char* oldBackground;
        const char* newBackground;
    } takes[] = {{"a cut", nullptr, "[LiveHold] scene switch held", nullptr, nullptr},
                 {"a fade", {{"type", "fade"}, {"durMs", 600}}, "live fade)", nullptr, nullptr},
                 {"a fade between two backgrounds", {{"type", "fade"}, {"durMs", 600}}, "live fade)", "red", "blue"}};
    for (const Take& take : takes) {
        SCOPED_TRACE(take.what);
        liveoutputtest::StderrCapture log(clipFolder() / "take.log");
        DeskSession desk;
        desk.replay(calls);
        LiveEngineWin& program = desk.program();
        if (take.oldBackground)
            desk.replay({{false, "setBackground", {{"color", 0}, {"path", backgroundPicture(take.oldBackground)}}}});
        ASSERT_TRUE(waitFor([&] { return program.cpuFramesWhole.load() > 10; }, 20000));
        // A second of frames for the old background to load and show.
        const int64_t shown = program.framesDelivered.load();
        ASSERT_TRUE(waitFor([&] { return program.framesDelivered.load() >= shown + 30; }, 20000));
        nlohmann::ordered_json next = nlohmann::ordered_json::parse(scene->args.value("scene", std::string()));
        next["sceneId"] = "taken";
        std::vector<DeskCall> taking{{false, "sceneTxn", {{"open", true}}}};
        if (!take.cover.is_null())
            taking.push_back({false, "setNextCover", take.cover});
        taking.push_back({false, "setScene", {{"scene", next.dump()}}});
        if (take.newBackground)
            taking.push_back({false, "setBackground", {{"color", 0}, {"path", backgroundPicture(take.newBackground)}}});
        taking.push_back({false, "sceneTxn", {{"open", false}}});
        const FrameCounts before = countsOf(program);
        desk.replay(taking);
        ASSERT_TRUE(waitFor([&] { return program.framesDelivered.load() >= before.delivered + 36; }, 20000));
        const FrameCounts after = countsOf(program);
        EXPECT_NE(log.text().find(take.logged), std::string::npos) << "the switch was not held as asked";
        EXPECT_EQ(after.gpu - before.gpu, 0) << "frames of the TAKE drawn by the GPU path";
        EXPECT_GE(after.cpuWhole - before.cpuWhole, after.delivered - before.delivered - 1)
            << "frames of the TAKE not drawn whole by the CPU";
    }
}

namespace {

// Clips decode ten nice steps behind the thread that opened them (an engine's, at the
// test's own nice value).
int deskCallsDecodeNice()
{
    return std::min(getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid))) + 10, 19);
}

// The same calls as the desk makes them with "Videos playing": no scene cued.
std::vector<DeskCall> uncued(std::vector<DeskCall> calls)
{
    for (DeskCall& c : calls)
        if (c.method == "setScene" || c.method == "prepareScene") {
            nlohmann::ordered_json scene = nlohmann::ordered_json::parse(c.args.value("scene", std::string()));
            scene.erase("cue");
            scene.erase("cueKeep");
            c.args["scene"] = scene.dump();
        }
    return calls;
}

size_t countIn(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Clips that opened a decoder of their own: one line each as its decoder starts.
size_t decodersOpened(const std::string& text)
{
    return countIn(text, " decodes on ") - countIn(text, " behind: decodes on ");
}

// The preview's cued windows that went on the program's playbacks of their clips: one it
// left, or one it still shows.
size_t cuedOnTheProgramsPlaybacks(const std::string& text)
{
    return countIn(text, "cued again from its start") + countIn(text, "cued along with the other engine");
}

std::vector<int> holdsIn(const std::string& text)
{
    std::vector<int> holds;
    const std::string held = "[LiveHold] scene switch held ";
    for (size_t at = text.find(held); at != std::string::npos; at = text.find(held, at + 1))
        holds.push_back(std::atoi(text.c_str() + at + held.size()));
    return holds;
}

// Where each window's clip of the engine's scene stands (ms), read on its compose thread.
std::vector<int64_t> clipPositions(LiveEngineWin& engine)
{
    std::vector<int64_t> at;
    readOnCompose(engine, [&] {
        for (const LiveComposedWindow& w : engine.sceneWindows)
            at.push_back(w.run.clip ? w.run.clip->positionMs() : -1);
    });
    return at;
}

// The engine's picture, grabbed twice `ms` apart: whether the two are the same, but for
// the bottom-left corner, where the clock's stamp may turn a minute.
bool pictureStill(LiveEngineWin& engine, int ms)
{
    std::vector<uint8_t> first, second;
    int32_t w = 0, h = 0;
    if (!engine.GrabPreview(first, w, h) || first.size() != size_t(w) * size_t(h) * 4)
        return false;
    waitFor([] { return false; }, ms);
    if (!engine.GrabPreview(second, w, h) || second.size() != first.size())
        return false;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const size_t at = (size_t(y) * size_t(w) + size_t(x)) * 4;
            if ((x >= w / 3 || y < h * 2 / 3) && !std::equal(&first[at], &first[at] + 4, &second[at]))
                return false;
        }
    return true;
}

// A clip of its own in each box (the scene left holds other clips than the prepared ones);
// `seconds` long, so that a clip started again is told from one going on.
std::vector<std::string> fourDeskClips(int seconds = 3)
{
    const std::string tag = seconds == 3 ? "" : std::to_string(seconds) + "s-";
    return {smallClip(tag + "clip.mp4", "testsrc2=size=320x180:rate=30", seconds),
            smallClip(tag + "other.mp4", "testsrc=size=320x180:rate=30", seconds),
            smallClip(tag + "bars.mp4", "smptebars=size=320x180:rate=30", seconds),
            smallClip(tag + "rgb.mp4", "rgbtestsrc=size=320x180:rate=30", seconds)};
}

// The recorded studio-mode calls: both scenes' texts as each engine gets them.
struct StudioScenes {
    // The program's next scene and the one it shows; the preview's scene after a TAKE and
    // the one it shows (cued as the desk sends them).
    std::string programNext, previewNext, programFormer, previewNow;
};

StudioScenes studioScenes(const std::vector<DeskCall>& calls)
{
    auto sceneOf = [&](bool preview, const char* id) {
        for (const DeskCall& c : calls)
            if (c.preview == preview && (c.method == "setScene" || c.method == "prepareScene") &&
                c.args.value("scene", std::string()).find(std::string("\"sceneId\":\"") + id + "\"") != std::string::npos)
                return c.args.value("scene", std::string());
        return std::string();
    };
    return {sceneOf(false, "s2"), sceneOf(true, "s1"), sceneOf(false, "s1"), sceneOf(true, "s2")};
}

// A studio-mode TAKE as the desk sends it: `onAir` to the program in a transaction (after
// the cover, if any), `former` to the preview, and the program prepares it.
std::vector<DeskCall> studioTake(const std::string& onAir, const std::string& former, const std::string& programFormer,
                                 const nlohmann::ordered_json& cover)
{
    std::vector<DeskCall> take{{false, "sceneTxn", {{"open", true}}}};
    if (!cover.is_null())
        take.push_back({false, "setNextCover", cover});
    take.push_back({false, "setScene", {{"scene", onAir}}});
    take.push_back({false, "sceneTxn", {{"open", false}}});
    take.push_back({true, "setScene", {{"scene", former}}});
    take.push_back({false, "prepareScene", {{"scene", programFormer}}});
    return take;
}

// Four clips of other pictures than fourDeskClips', eight seconds long.
std::vector<std::string> fourOtherClips()
{
    return {smallClip("8s-cells.mp4", "cellauto=s=320x180:rate=30", 8),
            smallClip("8s-life.mp4", "life=s=320x180:rate=30:mold=10", 8),
            smallClip("8s-zoom.mp4", "mandelbrot=s=320x180:rate=30", 8),
            smallClip("8s-noise.mp4", "nullsrc=s=320x180:r=30,geq=random(1)*255:128:128", 8)};
}

// The recorded studio-mode calls with the second scene ("s2") on clips of its own: each
// of `clips` replaced there by the one of `others` in its place.
std::vector<DeskCall> secondSceneOn(std::vector<DeskCall> calls, const std::vector<std::string>& clips,
                                    const std::vector<std::string>& others)
{
    for (DeskCall& c : calls) {
        std::string text = c.args.is_object() ? c.args.value("scene", std::string()) : std::string();
        if ((c.method != "setScene" && c.method != "prepareScene") ||
            text.find("\"sceneId\":\"s2\"") == std::string::npos)
            continue;
        for (size_t i = 0; i < clips.size(); ++i)
            replaceMark(text, clips[i], others[i]);
        c.args["scene"] = text;
    }
    return calls;
}

} // namespace

// Studio mode: the program shows one four-clip scene, the preview another of the same clips
// in other boxes. At a TAKE (the program gets the preview's scene, the preview the
// program's, and the program prepares the scene it left, as the desk does) the program goes
// on with the playbacks the preview showed, cued ones too (they play on from the picture
// the preview held), and the preview with the program's, cued on their first picture when
// its scene is cued: no other decoder opens, the prepared scene's clips being the ones the
// preview goes on with, and the program's hold ends at its floor.
TEST(LiveDeskCalls, AStudioModeTakeGoesOnWithThePlaybacksTheOtherEngineShowed)
{
    const std::vector<std::string> clips = fourDeskClips();
    for (const std::string& clip : clips)
        ASSERT_TRUE(fs::exists(clip)) << "ffmpeg made no clip " << clip;
    // Cued, the preview cues its new scene on the playbacks the program leaves.
    struct Row {
        const char* what;
        bool cued;
        size_t takenOver, takenCued, cuedAgain;
    } rows[] = {{"videos cued", true, 4, 4, 4}, {"videos playing", false, 8, 0, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::vector<DeskCall> recorded = deskCalls("studio_mode.json", clips);
        const std::vector<DeskCall> calls = row.cued ? recorded : uncued(recorded);
        const StudioScenes scenes = studioScenes(calls);
        ASSERT_FALSE(scenes.programNext.empty());
        ASSERT_FALSE(scenes.programFormer.empty());
        ASSERT_FALSE(scenes.previewNext.empty());
        ASSERT_EQ(scenes.previewNext.find("\"cue\":true") != std::string::npos, row.cued);
        liveoutputtest::StderrCapture log(clipFolder() / "studio_take.log");
        DeskSession desk;
        desk.replay(calls);
        LiveEngineWin& program = desk.program();
        LiveEngineWin& preview = desk.preview();
        ASSERT_TRUE(
            waitFor([&] { return program.cpuFramesWhole.load() > 30 && preview.cpuFramesWhole.load() > 20; }, 20000));
        // Cued, the preview's clips hold their first picture once each has one (on a busy
        // machine that takes a while: the TAKE waits for it, as the operator would see it);
        // playing, they move.
        if (row.cued) {
            const bool held = waitFor(
                [&] {
                    const std::vector<int64_t> at = clipPositions(preview);
                    return at.size() == 4 && std::all_of(at.begin(), at.end(), [](int64_t ms) { return ms >= 0; })
                        && pictureStill(preview, 300);
                },
                15000);
            EXPECT_TRUE(held) << "the preview's picture";
        } else {
            waitFor([] { return false; }, 1500);
            EXPECT_FALSE(pictureStill(preview, 300)) << "the preview's picture";
        }
        const size_t takenAt = log.text().size();
        const int64_t missedBefore = program.shownPartsMissed.load();
        desk.replay(studioTake(scenes.programNext, scenes.previewNext, scenes.programFormer, nullptr));
        // Up to both engines' holds, and a little more: the output's own decoders open later.
        const int64_t delivered = program.framesDelivered.load();
        ASSERT_TRUE(waitFor([&] { return program.framesDelivered.load() >= delivered + 15; }, 20000));
        waitFor([&] { return holdsIn(log.text().substr(takenAt)).size() >= 2; }, 5000);
        const std::string after = log.text().substr(takenAt);
        log.release();
        const std::vector<int64_t> before = clipPositions(program);
        waitFor([] { return false; }, 300);
        const std::vector<int64_t> later = clipPositions(program);
        const size_t opened = decodersOpened(after);
        EXPECT_EQ(countIn(after, "[VideoDecoder] Opened") > 0, opened > 0) << after;
        EXPECT_EQ(opened, 0u) << after;
        EXPECT_EQ(cuedOnTheProgramsPlaybacks(after), row.cuedAgain) << after;
        EXPECT_EQ(countIn(after, "clip taken over"), row.takenOver) << after;
        EXPECT_EQ(countIn(after, ", cued there"), row.takenCued) << "the program's four windows\n" << after;
        ASSERT_EQ(later.size(), 4u);
        for (size_t i = 0; i < later.size() && i < before.size(); ++i)
            EXPECT_NE(later[i], before[i]) << "window " << i << " of the program does not play";
        const std::vector<int> holds = holdsIn(after);
        ASSERT_FALSE(holds.empty()) << after;
        for (int ms : holds)
            EXPECT_LE(ms, 150) << "a hold waited for more than its floor\n" << after;
        // The pictures of the playbacks taken come converted at the program's size too: its
        // compose thread converting them itself for the first frames lost a fade its blends.
        EXPECT_EQ(program.shownPartsMissed.load() - missedBefore, 0);
        // The playbacks taken decode at the output's priority, as every clip of both engines
        // does (one left behind the others starved the program's clips after the TAKE on two
        // cores), and the program opens no decoder of its own in their place.
        EXPECT_EQ(clipDecodeNiceValues(), std::set<int>{deskCallsDecodeNice()});
        liveoutputtest::StderrCapture laterLog(clipFolder() / "studio_take_later.log");
        waitFor([] { return false; }, 2200);
        const std::string then = laterLog.release();
        EXPECT_EQ(decodersOpened(then), 0u) << then;
    }
}

// Quick TAKEs in studio mode, the preview's scenes cued as the desk sends them: a Cut 400 ms
// into a Fade (back to the scene fading out), two Cuts 300 ms apart, a Fade right after a
// Cut. The second TAKE goes on with the playbacks on screen: no clip of the program starts
// again, and each hold ends at its floor; a Cut during the fade ends the fade (it froze the
// picture the fade began with, then faded from it once more). On one core, as on a busy
// machine: the scene left does not let go of its clips before the next one looks for them.
TEST(LiveDeskCalls, QuickTakesGoOnWithThePlaybacksOnScreen)
{
    const std::vector<std::string> clips = fourDeskClips(8);
    // The second scene shows clips of its own: going back to the first, only its own
    // playbacks are there to go on with.
    const std::vector<std::string> others = fourOtherClips();
    for (const std::string& clip : clips)
        ASSERT_TRUE(fs::exists(clip)) << "ffmpeg made no clip " << clip;
    for (const std::string& clip : others)
        ASSERT_TRUE(fs::exists(clip)) << "ffmpeg made no clip " << clip;
    const nlohmann::ordered_json fade{{"type", "fade"}, {"durMs", 500}};
    struct Row {
        const char* what;
        nlohmann::ordered_json first, second;
        int apartMs;
        bool cutsAFade;
    } rows[] = {{"a Cut during a Fade", fade, nullptr, 400, true},
                {"two Cuts", nullptr, nullptr, 300, false},
                {"a Fade right after a Cut", nullptr, fade, 150, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::vector<DeskCall> calls = secondSceneOn(deskCalls("studio_mode.json", clips), clips, others);
        const StudioScenes scenes = studioScenes(calls);
        ASSERT_FALSE(scenes.programNext.empty());
        ASSERT_FALSE(scenes.previewNext.empty());
        ASSERT_NE(scenes.programNext.find(others[0]), std::string::npos);
        ASSERT_NE(scenes.previewNow.find(others[0]), std::string::npos);
        liveoutputtest::StderrCapture log(clipFolder() / "quick_takes.log");
        const OneCore oneCore;
        DeskSession desk;
        desk.replay(calls);
        LiveEngineWin& program = desk.program();
        ASSERT_TRUE(waitFor([&] { return program.cpuFramesWhole.load() > 30; }, 20000));
        // The program's clips two seconds and more into their eight.
        waitFor([] { return false; }, 1200);
        const size_t takenAt = log.text().size();
        QElapsedTimer since;
        since.start();
        desk.replay(studioTake(scenes.programNext, scenes.previewNext, scenes.programFormer, row.first));
        waitFor([] { return false; }, int(std::max<int64_t>(0, row.apartMs - since.elapsed())));
        // Back to the first scene: the playbacks it showed a moment ago.
        const size_t secondAt = log.text().size();
        desk.replay(studioTake(scenes.programFormer, scenes.previewNow, scenes.programNext, row.second));
        waitFor([] { return false; }, 100);
        const std::vector<int64_t> at = clipPositions(program);
        ASSERT_TRUE(waitFor([&] { return holdsIn(log.text().substr(takenAt)).size() >= 2; }, 5000))
            << log.text().substr(takenAt);
        // A Cut ends the fade it comes in: nothing fades once its hold is over.
        waitFor([] { return false; }, 150);
        bool fading = false;
        ASSERT_TRUE(readOnCompose(program, [&] { fading = program.fadeCoverRunning; }));
        EXPECT_FALSE(row.cutsAFade && fading) << "the fade went on after the Cut";
        // The scene fading out still shows its playbacks: the Cut keeps them as they are
        // rather than finding them again once they were let go (or not, on a busy machine).
        if (row.cutsAFade) {
            const std::string cut = log.text().substr(secondAt);
            EXPECT_EQ(countIn(cut, "clip taken over"), 0u) << cut;
        }
        const std::string after = log.text().substr(takenAt);
        log.release();
        ASSERT_EQ(at.size(), 4u);
        for (size_t i = 0; i < at.size(); ++i)
            EXPECT_GE(at[i], 1000) << "window " << i << " of the program started its clip again\n" << after;
        const std::vector<int> holds = holdsIn(after);
        ASSERT_GE(holds.size(), 2u) << after;
        for (int ms : holds)
            EXPECT_LE(ms, 150) << "a hold waited for more than its floor\n" << after;
    }
}

// Studio mode with the videos cued, the two scenes on clips of their own: at a cut TAKE the
// preview cues the scene the program leaves, and its windows go back to the start of the
// program's playbacks of those clips rather than opening the files again while the
// program's new scene takes the CPUs (both cores full at every TAKE, the preview's hold ran
// into its 700 ms waiting for four decoders' first pictures). Either engine may switch
// first: a preview that switches before the program waits a moment for it to let go.
TEST(LiveDeskCalls, APreviewCuedOnTheSceneLeftGoesBackToTheProgramsPlaybacks)
{
    const std::vector<std::string> clips = fourDeskClips(8);
    const std::vector<std::string> others = fourOtherClips();
    for (const std::string& clip : clips)
        ASSERT_TRUE(fs::exists(clip)) << "ffmpeg made no clip " << clip;
    for (const std::string& clip : others)
        ASSERT_TRUE(fs::exists(clip)) << "ffmpeg made no clip " << clip;
    // The program may prepare the scene it left before the preview's windows cue it: the
    // playbacks it still fades out, or let go a moment ago, are the ones the preview cues,
    // and a prepared decoder of those clips opened at the TAKE (two, at the first Fade on
    // two cores, cost its blends).
    enum class Order { programFirst, previewFirst, preparedFirst };
    const nlohmann::ordered_json fade{{"type", "fade"}, {"durMs", 500}};
    struct Row {
        const char* what;
        Order order;
        nlohmann::ordered_json cover;
    } rows[] = {{"the program switches first", Order::programFirst, nullptr},
                {"the preview switches first", Order::previewFirst, nullptr},
                {"the program prepares before the preview switches", Order::preparedFirst, nullptr},
                {"the program fades and prepares before the preview switches", Order::preparedFirst, fade}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::vector<DeskCall> calls = secondSceneOn(deskCalls("studio_mode.json", clips), clips, others);
        const StudioScenes scenes = studioScenes(calls);
        ASSERT_NE(scenes.previewNext.find("\"cue\":true"), std::string::npos);
        ASSERT_NE(scenes.programNext.find(others[0]), std::string::npos);
        liveoutputtest::StderrCapture log(clipFolder() / "cue_on_left.log");
        DeskSession desk;
        desk.replay(calls);
        LiveEngineWin& program = desk.program();
        LiveEngineWin& preview = desk.preview();
        ASSERT_TRUE(
            waitFor([&] { return program.cpuFramesWhole.load() > 30 && preview.cpuFramesWhole.load() > 20; }, 20000));
        // The program's clips a second and more into their eight.
        waitFor([] { return false; }, 1200);
        const size_t takenAt = log.text().size();
        std::vector<DeskCall> take = studioTake(scenes.programNext, scenes.previewNext, scenes.programFormer, row.cover);
        if (row.order == Order::previewFirst)
            std::stable_partition(take.begin(), take.end(), [](const DeskCall& c) { return c.preview; });
        if (row.order == Order::preparedFirst) {
            const auto previewCalls =
                std::stable_partition(take.begin(), take.end(), [](const DeskCall& c) { return !c.preview; });
            desk.replay({take.begin(), previewCalls});
            // The program's compose thread prepares the scene a frame or two later.
            waitFor([] { return false; }, 200);
            take.erase(take.begin(), previewCalls);
        }
        desk.replay(take);
        // Cued: each of the preview's windows on its clip's first picture, held.
        const bool cued = waitFor(
            [&] {
                const std::vector<int64_t> at = clipPositions(preview);
                return at.size() == 4 && std::all_of(at.begin(), at.end(), [](int64_t ms) { return ms == 0; }) &&
                       holdsIn(log.text().substr(takenAt)).size() >= 2 && pictureStill(preview, 300);
            },
            10000);
        const std::string after = log.text().substr(takenAt);
        log.release();
        EXPECT_TRUE(cued) << "the preview's clips on their first picture\n" << after;
        EXPECT_EQ(cuedOnTheProgramsPlaybacks(after), 4u) << after;
        // Neither engine opens clips of its own: the program's prepared scene is the one the
        // preview cues, on the program's playbacks.
        EXPECT_EQ(decodersOpened(after), 0u) << after;
        for (int ms : holdsIn(after))
            EXPECT_LE(ms, 150) << "a hold waited for more than its floor\n" << after;
    }
}

// The four-clip desk scene on the program, live and recording, its output sending frames.
void goLiveRecording(DeskSession& desk, const std::string& clip, const char* recordingName)
{
    desk.replay(deskCalls("four_up.json", clip));
    LiveEngineWin& program = desk.program();
    ASSERT_TRUE(waitFor([&] { return program.cpuFramesWhole.load() > 10; }, 20000));
    program.GoLive(1000, {}, {}, true, (clipFolder() / recordingName).string());
    ASSERT_TRUE(waitFor([&] { return program.Status().find("\"recording\":true") != std::string::npos; }, 20000))
        << program.Status();
    program.ArmRecording();
    ASSERT_TRUE(waitFor([&] { return program.framesSent.load() > 30; }, 20000)) << program.Status();
}

TEST(LiveDeskCalls, TheStatusFrameRateFallsWhenTheProgramRepeatsPictures)
{
    const std::string clip = deskClip();
    ASSERT_TRUE(fs::exists(clip)) << "ffmpeg made no clip";
    DeskSession desk;
    ASSERT_NO_FATAL_FAILURE(goLiveRecording(desk, clip, "repeats.part.mp4"));
    LiveEngineWin& program = desk.program();

    // Each frame now takes 150 ms to compose: the output's slots are filled with the
    // picture before, at most seven new pictures a second among thirty frames.
    std::atomic<bool> slow{true};
    std::function<void()> stall;
    stall = [&] {
        if (!slow.load())
            return;
        std::this_thread::sleep_for(150ms);
        program.PostToRenderThread(stall);
    };
    program.PostToRenderThread(stall);
    const int64_t slowFrom = program.repeatedSlots.load();
    ASSERT_TRUE(waitFor([&] { return program.repeatedSlots.load() > slowFrom + 10; }, 20000)) << program.Status();
    program.Status(); // the rate is taken over the time since the status before
    const int64_t sentBefore = program.framesSent.load(), repeatedBefore = program.repeatedSlots.load();
    EXPECT_TRUE(waitFor([&] { return program.repeatedSlots.load() > repeatedBefore + 45; }, 20000));
    const nlohmann::json status = nlohmann::json::parse(program.Status());
    const int64_t sent = program.framesSent.load() - sentBefore;
    const int64_t repeated = program.repeatedSlots.load() - repeatedBefore;
    slow.store(false);
    EXPECT_GT(repeated, sent / 2) << "slots filled with the picture before";
    EXPECT_LE(status.value("fps", 99), 10) << status.dump();
    EXPECT_GT(sent, 2 * status.value("fps", 99)) << "the output kept its frames while the pictures froze";
    EXPECT_GE(status.value("repeatedSlots", 0), repeated) << status.dump();
    EXPECT_TRUE(status.contains("lateDropped")) << status.dump();
    program.StopLive();
}

// The rate over the second from now on, as the desk's poll reads it.
int statusFpsOverASecond(LiveEngineWin& program)
{
    program.Status();
    waitFor([] { return false; }, 1000);
    return nlohmann::json::parse(program.Status()).value("fps", -1);
}

TEST(LiveDeskCalls, TheStatusFrameRateFallsWhileTheClipsAreFrozen)
{
    const std::string clip = deskClip();
    ASSERT_TRUE(fs::exists(clip)) << "ffmpeg made no clip";
    DeskSession desk;
    ASSERT_NO_FATAL_FAILURE(goLiveRecording(desk, clip, "frozen.part.mp4"));
    LiveEngineWin& program = desk.program();
    const int playing = statusFpsOverASecond(program);

    // Every clip's decoding stalls: the clips show what they had queued, then nothing new,
    // for longer than a second, while the output goes on sending frames.
    struct Release {
        ~Release() { LiveMediaSourceWin::holdDecoding(false); }
    } release;
    LiveMediaSourceWin::holdDecoding(true);
    const int64_t repeatedFrom = program.repeatedSlots.load();
    ASSERT_TRUE(waitFor([&] { return program.repeatedSlots.load() > repeatedFrom + 60; }, 20000)) << program.Status();
    const int64_t sentBefore = program.framesSent.load(), repeatedBefore = program.repeatedSlots.load();
    const int frozen = statusFpsOverASecond(program);
    const int64_t sent = program.framesSent.load() - sentBefore;
    const int64_t repeated = program.repeatedSlots.load() - repeatedBefore;
    EXPECT_GT(sent, 10) << "the output stopped sending while the clips froze";
    EXPECT_GE(repeated, sent - 1) << "frames of a frozen program counted as new pictures";
    EXPECT_LE(frozen, 1) << "a frozen program read " << frozen << " fps (" << playing << " while it played)";

    // Decoding again: the rate comes back.
    LiveMediaSourceWin::holdDecoding(false);
    EXPECT_TRUE(waitFor([&] { return statusFpsOverASecond(program) > std::max(frozen, 1) + 5; }, 20000))
        << "the rate stayed low once the clips played again: " << program.Status();
    EXPECT_GT(playing, frozen + 5) << "the program read " << playing << " fps while it played";
    program.StopLive();
}

TEST(LiveDeskCalls, ClipsWhoseDecodersFallBehindStillBringNewPicturesIntoTheProgram)
{
    const std::string clip = heavyClip();
    ASSERT_TRUE(fs::exists(clip)) << "ffmpeg made no clip";
    const OneCore oneCore;
    DeskSession desk;
    desk.replay(deskCalls("default_desk.json", clip));
    LiveEngineWin& program = desk.program();
    const std::string recording = (clipFolder() / "behind.part.mp4").string();
    program.GoLive(1000, {}, {}, true, recording);
    ASSERT_TRUE(waitFor([&] { return program.Status().find("\"recording\":true") != std::string::npos; }, 20000))
        << program.Status();
    program.ArmRecording();
    ASSERT_TRUE(waitFor([&] { return program.framesSent.load() > 15; }, 20000)) << program.Status();

    // Its decoder on one core: nearly every picture is late. A late picture still shows when
    // the window showed none for a quarter of a second, so over three seconds the window
    // takes one a second at the least (a late one every other picture, at a few pictures a
    // second decoded), where dropping every late one froze it.
    const int64_t droppedBefore = LiveMediaSourceWin::latePicturesDropped();
    const int64_t decodedBefore = LiveMediaSourceWin::picturesDecoded();
    const int64_t composedBefore = program.framesDelivered.load();
    waitFor([] { return false; }, 3000);
    const int64_t dropped = LiveMediaSourceWin::latePicturesDropped() - droppedBefore;
    const int64_t shown = LiveMediaSourceWin::picturesDecoded() - decodedBefore - dropped;
    const int64_t composed = program.framesDelivered.load() - composedBefore;
    program.StopLive();
    fs::remove(clip);
    ASSERT_GT(dropped, 0) << "the decoder kept up: nothing here was late";
    ASSERT_GT(composed, 30) << "the program composed too few frames to take the pictures";
    EXPECT_GE(shown, 3) << "clip pictures that came into the program in 3 s while the decoder was behind; "
                        << dropped << " late ones dropped";
}
