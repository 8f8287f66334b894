// The frame_forge channel with its real job bodies: exports to MP4, cancel, and the
// studio preview into a pixel-buffer texture shown by a texture view.
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>

#include "engine/method_channel.h"
#include "engine/method_result.h"
#include "engine_qt/embedding.h"
#include "engine_qt/texture_view.h"
#include "frame_forge/frame_forge.h"
#include "../render/render_test_support.h"
#include "support/test_paths.h"

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;
namespace fs = std::filesystem;

// Drives the frame forge channel from the caller's side: a job map goes in as a method call, and
// the reply, the written files and the preview pixels are checked. Replies arrive through Qt's
// event loop, so a test waits by spinning that loop, never by blocking. The fixture registers the
// plugin before a test body runs, and builds its jobs from small source files made on first use in
// a temporary folder. The refused-job cases each change one valid job and compare the folder
// before and after. The kill test starts this same binary again as a child, hands it the output
// path in an environment variable and kills it midway.
extern char** environ;

namespace {

// Every file of a folder with its bytes.
std::map<std::string, std::string> folderBytes(const fs::path& dir)
{
    // Two results compare equal when the file names and the contents both match, so one comparison
    // shows files added, removed or rewritten. A symbolic link is read through to its target:
    // link.png yields the bytes of ticker.png.
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::ifstream in(e.path(), std::ios::binary);
        // The stream iterator copies raw bytes, whitespace and zeros included, where formatted
        // reading would skip some.
        files[e.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

// A key listed twice keeps its last value, since each entry is assigned over the earlier one. An
// initializer list hands out const elements, so the values are copied into the map.
EncodableMap M(std::initializer_list<std::pair<const char*, EncodableValue>> entries)
{
    EncodableMap map;
    for (const auto& [key, value] : entries)
        map[EncodableValue(key)] = value;
    return map;
}

// What came back for one call. A success sets ok and value, an error sets code, message and
// details, and a "not implemented" answer sets done alone, so it shows as ok false with an empty
// code. Each callback sets done last, after the fields it fills.
struct Reply {
    bool done = false;
    bool ok = false;
    EncodableValue value;
    std::string code, message;
    EncodableValue details;
};

// Runs the event loop until the predicate holds or the time is up. The predicate may itself make a
// channel call, as progress() does, which nests another spin inside this one.
template <typename Pred>
bool spinUntil(Pred done, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    // WaitForMoreEvents sleeps until something happens. Without this 10 ms tick an idle loop would
    // not wake, and neither the predicate nor the time limit would be looked at again.
    QTimer wake; // the loop below sleeps until an event or this tick
    wake.start(10);
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    // Asked once more, because the last pass over the events may have met the condition just as
    // the time ran out.
    return done();
}

class FrameForgeExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Registration puts the channel's handler on the embedding's messenger, so it has to come
        // before the first call of a test. The channel member already exists by now, but it sends
        // nothing until it is used.
        FrameForgePluginRegisterWithRegistrar(
            embedding.pluginRegistry()->registrarForPlugin("FrameForgePlugin"));
        dir = tmp.path();
    }

    // Sends without waiting. The three callbacks share ownership of the Reply, so an answer that
    // arrives after the caller has given up still writes to live memory.
    std::shared_ptr<Reply> send(const std::string& method, EncodableValue args = {})
    {
        auto r = std::make_shared<Reply>();
        channel.invokeMethod(method, std::move(args),
                             std::make_unique<engine::MethodResultFunctions>(
                                 [r](const EncodableValue& v) {
                                     r->ok = true;
                                     r->value = v;
                                     r->done = true;
                                 },
                                 [r](const std::string& c, const std::string& m, const EncodableValue& d) {
                                     r->code = c;
                                     r->message = m;
                                     r->details = d;
                                     r->done = true;
                                 },
                                 [r] { r->done = true; }));
        return r;
    }
    // Sends and waits. A timeout is recorded as a test failure but does not end the test: the
    // caller gets a copy with ok false and an empty value.
    Reply call(const std::string& method, EncodableValue args = {}, int ms = 20000)
    {
        auto r = send(method, std::move(args));
        EXPECT_TRUE(spinUntil([&] { return r->done; }, ms)) << method << ": no reply";
        return *r;
    }
    double progress()
    {
        // A reply without a double becomes -1.0, which lies below any threshold a waiting loop
        // compares with, so the loop just asks again.
        Reply r = call("getProgress");
        const double* d = r.value.getIf<double>();
        return d ? *d : -1.0;
    }
    // The full-size picture of the preview texture: width, height and RGBA.
    bool fullPicture(int& w, int& h, std::vector<uint8_t>& rgba)
    {
        Reply r = call("cppGetPreviewFrameFull");
        const auto* bytes = r.value.getIf<std::vector<uint8_t>>();
        // The picture starts with an 8-byte header, so a shorter answer is refused before the
        // header is read. The outputs are then left untouched.
        if (!bytes || bytes->size() < 8)
            return false;
        // Joins four bytes, lowest first. A height of 284 arrives as 1C 01 00 00: 28 + (1 << 8) =
        // 284.
        auto le = [&](size_t at) {
            return int((*bytes)[at]) | int((*bytes)[at + 1]) << 8 | int((*bytes)[at + 2]) << 16
                   | int((*bytes)[at + 3]) << 24;
        };
        w = le(0);
        h = le(4);
        rgba.assign(bytes->begin() + 8, bytes->end());
        return true;
    }

    // A job map of a red clip fitted into a tall canvas, with a blue ticker bar.
    EncodableMap clipJob(const fs::path& out, int w, int h, double seconds, int fps)
    {
        // The source files are made once per folder, so a test can ask for several jobs cheaply.
        // They exist when this method returns, which lets the refused-job test take its folder
        // snapshot afterwards.
        if (!fs::exists(dir / "clip.mp4")) {
            EXPECT_TRUE(rendertest::solidClip(dir / "clip.mp4", 320, 180, "red", 2.0, 30));
        }
        if (!fs::exists(dir / "ticker.png")) {
            EXPECT_TRUE(rendertest::solidPng(dir / "ticker.png", 40, 20, "white"));
        }
        EncodableMap file = M({{"path", EncodableValue((dir / "clip.mp4").string())},
                               {"durationSec", EncodableValue(2.0)},
                               {"scaleMode", EncodableValue("fit")}});
        // The box gets even sides while the canvas below keeps the sizes as given. For 161 x 285
        // the box is 160 x 284, the size the export is expected to render. The 320 x 180 clip fits
        // into it as 160 x 90, at rows 97 to 186.
        EncodableMap input = M({{"posX", EncodableValue(0)},
                                {"posY", EncodableValue(0)},
                                {"width", EncodableValue(w & ~1)},
                                {"height", EncodableValue(h & ~1)},
                                {"files", EncodableValue(EncodableList{EncodableValue(file)})}});
        return M({{"outputPath", EncodableValue(out.string())},
                  {"canvasWidth", EncodableValue(w)},
                  {"canvasHeight", EncodableValue(h)},
                  {"fps", EncodableValue(fps)},
                  {"durationSec", EncodableValue(seconds)},
                  {"hwAccel", EncodableValue(2)},
                  {"videoInputs", EncodableValue(EncodableList{EncodableValue(input)})},
                  {"scrollPngPath", EncodableValue((dir / "ticker.png").string())},
                  {"scrollHeight", EncodableValue(20)},
                  {"scrollBgColor", EncodableValue(int64_t(0xFF0000FF))}});
    }

    // The order of these members matters. The channel takes the embedding's messenger in its
    // initializer, so the embedding must be declared first, and destruction runs backwards:
    // channel, embedding, then the temporary folder.
    testsupport::TempDir tmp;
    fs::path dir;
    engine_qt::Embedding embedding;
    engine::MethodChannel channel{embedding.messenger(), tarnwick::kFrameForgeChannel};
};

TEST_F(FrameForgeExport, ExportStepWritesTheWholeStepAndOddSizesDoNotShear)
{
    const fs::path out = dir / "step.mp4";
    EncodableMap job = clipJob(out, 161, 285, 1.0, 30);
    // Makes the export also feed the preview texture, which fullPicture() reads back further down.
    job[EncodableValue("enablePreview")] = EncodableValue(true);
    Reply r = call("exportStep", EncodableValue(job), 60000);
    ASSERT_TRUE(r.ok) << r.code << " " << r.message;
    const auto& values = r.value.get<EncodableMap>();
    // One second at 30 fps gives 30 frames. The counts and sizes of this reply are compared as
    // doubles.
    EXPECT_EQ(values.at(EncodableValue("totalFrames")), EncodableValue(30.0));
    EXPECT_EQ(values.at(EncodableValue("canvasWidth")), EncodableValue(160.0));
    EXPECT_GT(progress(), 0.9);

    // Unfinished output sits beside the target under another name until it is complete. After a
    // successful export that working file must be gone.
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find(".part"), std::string::npos) << "left behind: " << e.path();
    rendertest::Probe p = rendertest::probe(out);
    EXPECT_EQ(p.codec, "h264");
    EXPECT_EQ(p.pixFmt, "yuv420p");
    EXPECT_EQ(p.width, 160);
    EXPECT_EQ(p.height, 284);
    EXPECT_EQ(p.frames, 30);

    // The export's preview pictures fill a texture of the rendered (even) size: a
    // picture read with the wrong row length would slant the band's edges.
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    ASSERT_TRUE(fullPicture(w, h, px));
    ASSERT_EQ(w, 160);
    ASSERT_EQ(h, 284);
    // Thresholds instead of exact values, because the colour has been through a lossy encode and a
    // YUV conversion.
    auto red = [&](int x, int y) {
        const uint8_t* q = px.data() + (size_t(y) * w + x) * 4;
        return q[0] > 200 && q[1] < 60 && q[2] < 60;
    };
    // The band covers rows 97 to 186, so rows 94 and 190 lie just outside it and 100 and 184 just
    // inside. Testing near both sides and in the middle catches a slant, which would move the edge
    // by a different amount in each column.
    for (int x : {2, 80, 157}) {
        EXPECT_FALSE(red(x, 94)) << x;
        EXPECT_TRUE(red(x, 100)) << x;
        EXPECT_TRUE(red(x, 184)) << x;
        EXPECT_FALSE(red(x, 190)) << x;
    }
}

TEST_F(FrameForgeExport, CancelMidExportAnswersExportFailedAndLeavesNoFile)
{
    const fs::path out = dir / "cancelled.mp4";
    // Sixty seconds at 30 fps is 1800 frames, long enough to be still running when the cancel goes
    // out. It is sent without waiting so that other calls can be made meanwhile.
    auto pending = send("exportStep", EncodableValue(clipJob(out, 160, 284, 60.0, 30)));
    // Waits for real progress, about 36 of the 1800 frames, so that the cancel meets a running
    // encoder. An early answer also ends the wait, and the next line then reports it instead of a
    // timeout.
    ASSERT_TRUE(spinUntil([&] { return progress() > 0.02 || pending->done; }));
    ASSERT_FALSE(pending->done);
    // The cancel has a reply of its own. The export answers separately, so that answer is awaited
    // afterwards.
    EXPECT_TRUE(call("cancel").ok);
    ASSERT_TRUE(spinUntil([&] { return pending->done; }));
    EXPECT_FALSE(pending->ok);
    EXPECT_EQ(pending->code, "EXPORT_FAILED");
    EXPECT_EQ(pending->message, "Frame forge failed or was cancelled");
    EXPECT_LT(progress(), 0.5);
    EXPECT_FALSE(fs::exists(out)) << "a cancelled export leaves no file behind";

    // The slot takes the next export normally.
    Reply next = call("testExport", EncodableValue(clipJob(dir / "next.mp4", 160, 284, 0.5, 10)), 60000);
    EXPECT_TRUE(next.ok) << next.code;
    EXPECT_EQ(rendertest::probe(dir / "next.mp4").frames, 5);
}

TEST_F(FrameForgeExport, ExportOfANonexistentFolderFails)
{
    // The clip and the ticker are still made in the temporary folder, so the output folder is the
    // one thing wrong with this job.
    Reply r = call("exportStep", EncodableValue(clipJob("/nonexistent/dir/x.mp4", 160, 284, 0.5, 10)), 60000);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.code, "EXPORT_FAILED");
}

// A job refused before anything is opened: the reply keeps its code and message, says
// why in its details, and every file of the job's folder is left as it was.
struct RefusedCase {
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // or underscores.
    const char* name;
    // Edits a job that is valid until then, so the refusal can be put down to this change. It gets
    // the folder to build paths to the files the test has prepared.
    std::function<void(EncodableMap& job, const fs::path& dir)> change;
    const char* reason;
};

class FrameForgeRefusedJob : public FrameForgeExport, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(FrameForgeRefusedJob, FailsWithItsReasonAndTouchesNoFile)
{
    EncodableMap job = clipJob(dir / "out.mp4", 160, 284, 1.0, 30);
    { std::ofstream(dir / "voice.m4a") << "sound"; }
    // A second name for the ticker image, for the case where the output path reaches an input
    // through a link. It is made for all cases, so the folder looks the same in each.
    fs::create_symlink(dir / "ticker.png", dir / "link.png");
    GetParam().change(job, dir);
    // Taken after the last setup file is written and before the job is sent, so any difference
    // comes from the job.
    const auto before = folderBytes(dir);

    Reply r = call("exportStep", EncodableValue(job), 60000);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.code, "EXPORT_FAILED");
    EXPECT_EQ(r.message, "Frame forge failed or was cancelled");
    const auto* why = r.details.getIf<std::string>();
    // Stops here if the details hold no text, since the next line dereferences the pointer.
    ASSERT_NE(why, nullptr) << "the reason travels in the details";
    EXPECT_NE(why->find(GetParam().reason), std::string::npos) << *why;
    EXPECT_EQ(folderBytes(dir), before) << "no file made, changed or removed";
}

// Replaces a value the job has, such as canvasWidth, or adds one it lacks, such as logoPath.
void set(EncodableMap& job, const char* key, EncodableValue value)
{
    job[EncodableValue(key)] = std::move(value);
}

// Sizes, counts and rates that must be caught before arithmetic or allocation, then outputs that
// would overwrite an input. 143165586.53 s at 30 fps is about 4294967596 frames, 300 more than
// 2^32, so a count cut to 32 bits would look like a harmless 300. 8194 is even, so rounding to an
// even size does not bring it down. The "." spelling and the link differ from the input's path as
// text, so comparing strings alone would miss them.
INSTANTIATE_TEST_SUITE_P(
    Jobs, FrameForgeRefusedJob,
    ::testing::Values(
        RefusedCase{"HundredMillionWide", [](EncodableMap& j, const fs::path&) { set(j, "canvasWidth", EncodableValue(100000000)); },
                    "Canvas size out of range"},
        RefusedCase{"NearIntMaxTall", [](EncodableMap& j, const fs::path&) { set(j, "canvasHeight", EncodableValue(2147483646)); },
                    "Canvas size out of range"},
        RefusedCase{"NearIntMaxBothSides",
                    [](EncodableMap& j, const fs::path&) {
                        set(j, "canvasWidth", EncodableValue(2147483646));
                        set(j, "canvasHeight", EncodableValue(2147483646));
                    },
                    "Canvas size out of range"},
        RefusedCase{"JustAboveTheCap", [](EncodableMap& j, const fs::path&) { set(j, "canvasWidth", EncodableValue(8194)); },
                    "Canvas size out of range"},
        RefusedCase{"FrameCountBeyond32Bits", [](EncodableMap& j, const fs::path&) { set(j, "durationSec", EncodableValue(143165586.53)); },
                    "Frame count out of range"},
        RefusedCase{"ZeroFrameRate", [](EncodableMap& j, const fs::path&) { set(j, "fps", EncodableValue(0)); },
                    "Frame rate out of range"},
        RefusedCase{"NegativeFrameRate", [](EncodableMap& j, const fs::path&) { set(j, "fps", EncodableValue(-30)); },
                    "Frame rate out of range"},
        RefusedCase{"OutputIsTheClip", [](EncodableMap& j, const fs::path& d) { set(j, "outputPath", EncodableValue((d / "clip.mp4").string())); },
                    "output path is an input"},
        RefusedCase{"OutputIsTheClipSpelledOtherwise",
                    [](EncodableMap& j, const fs::path& d) { set(j, "outputPath", EncodableValue((d / "." / "clip.mp4").string())); },
                    "output path is an input"},
        RefusedCase{"OutputIsALinkToTheTicker",
                    [](EncodableMap& j, const fs::path& d) { set(j, "outputPath", EncodableValue((d / "link.png").string())); },
                    "output path is an input"},
        RefusedCase{"OutputIsTheSound",
                    [](EncodableMap& j, const fs::path& d) {
                        set(j, "audioSources", EncodableValue(EncodableList{EncodableValue(M({{"path", EncodableValue((d / "voice.m4a").string())}}))}));
                        set(j, "outputPath", EncodableValue((d / "voice.m4a").string()));
                    },
                    "output path is an input"},
        RefusedCase{"OutputIsTheLogo",
                    [](EncodableMap& j, const fs::path& d) {
                        set(j, "logoPath", EncodableValue((d / "ticker.png").string()));
                        set(j, "outputPath", EncodableValue((d / "ticker.png").string()));
                    },
                    "output path is an input"},
        RefusedCase{"OutputIsAFolder", [](EncodableMap& j, const fs::path& d) { set(j, "outputPath", EncodableValue(d.string())); },
                    "not a plain file"}),
    [](const auto& info) { return std::string(info.param.name); });

// Run only as the child of the kill test below: a long export to the given path.
TEST(FrameForgeExportChild, LongExport)
{
    // The variable is both the switch and the argument: in an ordinary run of the whole binary it
    // is unset and the test is skipped.
    const char* out = std::getenv("TARNWICK_CHILD_EXPORT_OUT");
    if (!out)
        GTEST_SKIP() << "only run by KilledMidExportLeavesNothingAtTheOutputPath";
    engine_qt::Embedding embedding;
    FrameForgePluginRegisterWithRegistrar(embedding.pluginRegistry()->registrarForPlugin("FrameForgePlugin"));
    engine::MethodChannel channel{embedding.messenger(), tarnwick::kFrameForgeChannel};
    // The parent makes this clip next to the output path before it starts the child.
    const fs::path clip = fs::path(out).parent_path() / "clip.mp4";
    EncodableMap file = M({{"path", EncodableValue(clip.string())}, {"durationSec", EncodableValue(2.0)}});
    EncodableMap input = M({{"width", EncodableValue(320)},
                            {"height", EncodableValue(180)},
                            {"files", EncodableValue(EncodableList{EncodableValue(file)})}});
    // Ten minutes of output, far more than gets written before the parent kills the process.
    EncodableMap job = M({{"outputPath", EncodableValue(std::string(out))},
                          {"canvasWidth", EncodableValue(320)},
                          {"canvasHeight", EncodableValue(180)},
                          {"durationSec", EncodableValue(600.0)},
                          {"hwAccel", EncodableValue(2)},
                          {"videoInputs", EncodableValue(EncodableList{EncodableValue(input)})}});
    bool done = false;
    channel.invokeMethod("exportStep", EncodableValue(job),
                         std::make_unique<engine::MethodResultFunctions>(
                             [&](const EncodableValue&) { done = true; },
                             [&](const std::string&, const std::string&, const EncodableValue&) { done = true; },
                             nullptr));
    // The parent waits at most 60 seconds before killing, so this limit of 120 matters only if the
    // parent itself is gone.
    spinUntil([&] { return done; }, 120000);
}

TEST_F(FrameForgeExport, KilledMidExportLeavesNothingAtTheOutputPath)
{
    // A moving test pattern compresses far less than a flat colour, so the unfinished file soon
    // passes the size the parent waits for.
    ASSERT_TRUE(rendertest::ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=320x180:r=30:d=2", "-c:v", "libx264",
                                    "-preset", "ultrafast", "-pix_fmt", "yuv420p", (dir / "clip.mp4").string()}));
    const fs::path out = dir / "killed.mp4";
    // The link is followed in the spawned process, which is still running this binary at that
    // moment. The filter limits the child to the one export test.
    std::vector<std::string> args = {"/proc/self/exe", "--gtest_filter=FrameForgeExportChild.LongExport"};
    std::vector<std::string> env = {"TARNWICK_CHILD_EXPORT_OUT=" + out.string()};
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    // The pointers refer into the strings above, so both string lists must be complete first:
    // growing a list moves its strings and would leave earlier pointers dangling.
    std::vector<char*> argv, envp;
    for (auto& a : args)
        argv.push_back(a.data());
    for (auto& e : env)
        envp.push_back(e.data());
    // Both arrays are passed without a length and must end with a null pointer.
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    pid_t child = 0;
    // Returns 0 or an error number. A failure has to end the test here, because with child still 0
    // the kill below would signal this process's own group.
    ASSERT_EQ(posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), envp.data()), 0);

    // Kill it once the encoder has written a good part of the file.
    auto partial = [&]() -> std::optional<fs::path> {
        for (const auto& e : fs::directory_iterator(dir)) {
            // The leading dot and the output's name mark the working file, and rfind with position
            // 0 is a prefix test. The size makes sure the encoder has written real data, not just
            // opened the file.
            if (e.path().filename().string().rfind(".killed.mp4", 0) == 0 && e.file_size() > 100000)
                return e.path();
        }
        return std::nullopt;
    };
    // The result is kept and asserted after the child is killed and reaped, so a timeout does not
    // leave a process behind.
    const bool midway = spinUntil([&] { return partial().has_value(); }, 60000);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(midway) << "the child never got far into the export";
    // Shows that the child died by the signal and had not already ended by itself, which would
    // make the file check prove nothing.
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_FALSE(fs::exists(out)) << "nothing that looks finished at the output path";
}

TEST_F(FrameForgeExport, LiveStudioPreviewRedrawsOnUpdatesIntoAPixelTexture)
{
    ASSERT_TRUE(rendertest::solidPng(dir / "bg.png", 160, 90, "red"));
    EncodableMap studio = M({{"enabled", EncodableValue(true)},
                             {"bgPath", EncodableValue((dir / "bg.png").string())},
                             {"bgIsImage", EncodableValue(true)},
                             {"bgScale", EncodableValue(1.0)}});
    EncodableMap input = M({{"posX", EncodableValue(0)},
                            {"posY", EncodableValue(0)},
                            {"width", EncodableValue(160)},
                            {"height", EncodableValue(284)},
                            {"studio", EncodableValue(studio)}});
    EncodableMap job = M({{"canvasWidth", EncodableValue(161)},
                          {"canvasHeight", EncodableValue(285)},
                          {"durationSec", EncodableValue(10.0)},
                          {"studioLive", EncodableValue(true)},
                          {"gpuPreviewPresent", EncodableValue(true)},
                          {"videoInputs", EncodableValue(EncodableList{EncodableValue(input)})}});
    Reply started = call("startPreview", EncodableValue(job));
    ASSERT_TRUE(started.ok);
    const int64_t id = started.value.longValue();
    EXPECT_GE(id, 0) << "no GPU surfaces here: a pixel-buffer texture is registered instead";

    // Samples column 80, the middle of the picture. A missing picture or one of another size
    // counts as false, so the waiting loop tries again. When red is not wanted the pixel must
    // still be brighter than 20, so a black, undrawn picture does not pass for the backdrop. Row
    // 105 tells the two scales apart, while row 142 is red at both.
    auto centreIs = [&](int y, bool wantRed) {
        int w = 0, h = 0;
        std::vector<uint8_t> px;
        if (!fullPicture(w, h, px) || w != 160 || h != 284)
            return false;
        const uint8_t* q = px.data() + (size_t(y) * w + 80) * 4;
        const bool isRed = q[0] > 200 && q[1] < 60;
        return isRed == wantRed && q[3] == 255 && (wantRed || q[0] > 20); // backdrop grey
    };
    // Scale 1: 160 x 90 in the middle of the box (rows 97..186).
    EXPECT_TRUE(spinUntil([&] { return centreIs(142, true) && centreIs(105, true); }));
    EXPECT_GE(call("getPreviewTime").value.get<double>(), 0.0);

    // Half the size: rows 119..164; row 105 shows the backdrop.
    call("updateStudioPreview", EncodableValue(M({{"bgScale", EncodableValue(0.5)},
                                                  {"scrubSec", EncodableValue(1.0)}})));
    EXPECT_TRUE(spinUntil([&] { return centreIs(105, false) && centreIs(142, true); }));
    // The new time is polled for, since the preview may take it up after the update call has been
    // answered. The scrubbed value must come back exactly.
    EXPECT_TRUE(spinUntil([&] { return call("getPreviewTime").value.get<double>() == 1.0; }));

    EXPECT_TRUE(call("stopPreview").ok);
    // With no preview running, -1 stands for both the texture id and the time.
    EXPECT_EQ(call("getPreviewTextureId").value, EncodableValue(int64_t(-1)));
    EXPECT_EQ(call("getPreviewTime").value, EncodableValue(-1.0));
}

// Shows the studio preview in a texture view. Under an X server (xvfb-run) the window is
// real and a screenshot of the screen is written to the build folder.
TEST(PreviewWindow, TextureViewShowsTheStudioPreview)
{
    testsupport::TempDir tmp;
    engine_qt::Embedding embedding;
    FrameForgePluginRegisterWithRegistrar(embedding.pluginRegistry()->registrarForPlugin("FrameForgePlugin"));
    engine::MethodChannel channel{embedding.messenger(), tarnwick::kFrameForgeChannel};
    ASSERT_TRUE(rendertest::solidPng(tmp.path() / "bg.png", 320, 180, "orange"));
    ASSERT_TRUE(rendertest::ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=160x120:r=30:d=3", "-c:v", "libx264",
                                    "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                                    (tmp.path() / "fg.mp4").string()}));
    ASSERT_TRUE(rendertest::solidPng(tmp.path() / "ticker.png", 120, 24, "white"));
    EncodableMap studio = M({{"enabled", EncodableValue(true)},
                             {"bgPath", EncodableValue((tmp.path() / "bg.png").string())},
                             {"bgIsImage", EncodableValue(true)},
                             {"bgScale", EncodableValue(1.0)},
                             {"fgPath", EncodableValue((tmp.path() / "fg.mp4").string())},
                             {"fgIsImage", EncodableValue(false)},
                             {"fgScale", EncodableValue(0.6)},
                             {"chromaEnabled", EncodableValue(false)}});
    EncodableMap input = M({{"posX", EncodableValue(0)},
                            {"posY", EncodableValue(0)},
                            {"width", EncodableValue(320)},
                            {"height", EncodableValue(568)},
                            {"studio", EncodableValue(studio)}});
    EncodableMap job = M({{"canvasWidth", EncodableValue(320)},
                          {"canvasHeight", EncodableValue(568)},
                          {"durationSec", EncodableValue(30.0)},
                          {"gpuPreviewPresent", EncodableValue(true)},
                          {"scrollPngPath", EncodableValue((tmp.path() / "ticker.png").string())},
                          {"scrollHeight", EncodableValue(32)},
                          {"scrollPosY", EncodableValue(40)},
                          {"scrollBgColor", EncodableValue(int64_t(0xFF1040A0))},
                          {"videoInputs", EncodableValue(EncodableList{EncodableValue(input)})}});

    // Stays empty on an error, as no error callback is given. The wait below then times out and
    // fails the test.
    std::optional<int64_t> id;
    channel.invokeMethod("startPreview", EncodableValue(job),
                         std::make_unique<engine::MethodResultFunctions>(
                             [&](const EncodableValue& v) { id = v.longValue(); }, nullptr, nullptr));
    ASSERT_TRUE(spinUntil([&] { return id.has_value(); }));
    ASSERT_GE(*id, 0);

    // Declared after the embedding it points to, so it is destroyed first.
    engine_qt::TextureView view(nullptr, &embedding);
    view.setWindowTitle("Studio preview");
    view.resize(320, 568);
    view.move(0, 0);
    view.setTextureId(*id);
    view.show();
    // More than ten frames shows that the view keeps being fed, not just that a first picture
    // arrived.
    ASSERT_TRUE(spinUntil([&] { return view.framesShown() > 10; }));
    const QImage frame = view.lastFrame();
    ASSERT_EQ(frame.width(), 320);
    ASSERT_EQ(frame.height(), 568);
    // Centred like the smaller preview above, the 320 x 180 background covers rows 194 to 373, so
    // row 200 is just inside its top edge.
    const QColor corner = frame.pixelColor(20, 200); // orange background around the clip
    EXPECT_GT(corner.red(), 200);
    EXPECT_GT(corner.green(), 100);
    EXPECT_LT(corner.blue(), 60);
    // The ticker's position counts from the bottom: it ends 40 rows above the edge and is 32 high,
    // covering rows 496 to 527. Row 512 is its middle. The expected colour has red 0x10 = 16 and
    // blue 0xA0 = 160, well clear of the limits.
    const QColor bar = frame.pixelColor(5, 568 - 40 - 16); // ticker background, left of the text
    EXPECT_LT(bar.red(), 40);
    EXPECT_GT(bar.blue(), 120);

    if (QGuiApplication::platformName() == "xcb") {
        // The predicate never holds, so this simply runs the event loop for half a second, giving
        // the window time to appear on the screen.
        spinUntil([] { return false; }, 500);
        const QString shot = QString::fromStdString(
            (fs::path(testsupport::buildDir()) / "frame_forge_preview_window.png").string());
        // The exit code is ignored: the screenshot is an extra for people to look at, and a
        // machine without the tool still passes.
        QProcess::execute("import", {"-window", "root", shot});
        std::fprintf(stderr, "screenshot: %s\n", shot.toStdString().c_str());
    }

    // The callback writes to this local, so the test waits for the answer before leaving the
    // scope. The stop also happens while the view and the embedding still exist.
    std::optional<bool> stopped;
    channel.invokeMethod("stopPreview", {},
                         std::make_unique<engine::MethodResultFunctions>(
                             [&](const EncodableValue&) { stopped = true; }, nullptr, nullptr));
    ASSERT_TRUE(spinUntil([&] { return stopped.has_value(); }));
}

} // namespace
