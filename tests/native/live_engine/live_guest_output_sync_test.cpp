// What a guest puts into the outputs, on the real program engine with a webrtcbin guest
// in the process. Lip sync where a viewer meets it: the guest sends a flash and,
// 200 ms later in its own media time, a beep, once a second; the guest sits in a box of
// the program scene on the real program engine, which streams to a loopback RTMP
// listener. The received file is decoded with ffmpeg: the box's luma per picture gives
// the flashes, the sound's onsets the beeps, and each pair tells how far the picture is
// ahead of the sound. And the guest's sound in every output of a session, also one
// started after another ended; and two guests, each in a box of its own, as the stream
// shows them.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "live/engine/live_engine_win.h"
#include "live/guests/gst/lib_webrtc_transport.h"
#include "live/guests/gst/live_gst_plugins.h"
#include "live/guests/live_guest_share_win.h"
#include "live/guests/live_guest_source_win.h"
#include "live_call_loopback_support.h"
#include "support/ffmpeg_tool.h"
#include "support/loopback_call.h"
#include "support/loopback_guest.h"
#include "support/loopback_rtmp.h"

using namespace tarnwicklive;
using namespace std::chrono_literals;

// Named: the test target is built in unity batches beside the guest window tests.
namespace guestoutputsync {

constexpr int32_t kW = 640;
constexpr int32_t kH = 360;
// The stream keeps within the tolerance inside which lip sync leaves a guest's delays
// alone, give or take half a frame: a flash reaches the program on the first frame after
// it arrived, so where the guest's pictures fall on the program's frame grid moves the
// flash by up to a frame from call to call.
constexpr double kWindowMs = 30.0 + 1000.0 / 30 / 2;
// The box on the right half of the canvas, as in the guest window tests.
const char* kGuestScene = R"({"sceneId":"guests","windows":[{"win":7,"type":"guest","path":"ann","x":0.5,"y":0.25,)"
                          R"("w":0.5,"h":0.5,"srcFit":2}]})";
// Two guests in opposite quarters: ann top left, bob bottom right.
const char* kTwoGuestScene = R"({"sceneId":"guests","windows":[)"
                             R"({"win":7,"type":"guest","path":"ann","x":0,"y":0,"w":0.5,"h":0.5,"srcFit":2},)"
                             R"({"win":8,"type":"guest","path":"bob","x":0.5,"y":0.5,"w":0.5,"h":0.5,"srcFit":2}]})";

// Standard error of ffmpeg, where showinfo writes; empty when it failed.
QString ffmpegLog(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), QStringList{"-hide_banner", "-nostats"} + args);
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardError());
}

// The mean volume (dB) of a file's sound from its second second on; -1000 without one.
double meanVolumeDb(const std::string& file)
{
    const QString log = ffmpegLog({"-ss", "1", "-i", QString::fromStdString(file), "-vn", "-af", "volumedetect", "-f", "null", "-"});
    static const QRegularExpression mean(QStringLiteral("mean_volume: (-?[0-9.]+) dB"));
    const QRegularExpressionMatch m = mean.match(log);
    return m.hasMatch() ? m.captured(1).toDouble() : -1000;
}

// When (s, stream time) the box turns white and when a beep starts, from one decode of
// the received file. The flashes: showinfo's mean luma of the cropped box. The beeps: a
// sound that starts after at least 300 ms of quiet, the sound decoded to 48 kHz mono
// from its first packet, whose time ashowinfo gives.
struct FlashesAndBeeps {
    std::vector<double> flashes;
    std::vector<double> beeps;
};

FlashesAndBeeps flashesAndBeepsIn(const std::string& file, const std::filesystem::path& raw)
{
    const QString box = QStringLiteral("crop=%1:%2:%3:%4,showinfo").arg(kW / 2).arg(kH / 2).arg(kW / 2).arg(kH / 4);
    const QString log = ffmpegLog({"-i", QString::fromStdString(file), "-map", "0:v", "-vf", box, "-f", "null", "-", "-map",
                                   "0:a", "-af", "ashowinfo", "-ac", "1", "-ar", "48000", "-f", "s16le", "-y",
                                   QString::fromStdString(raw.string())});
    FlashesAndBeeps found;
    static const QRegularExpression picture(QStringLiteral(R"(Parsed_showinfo_.*pts_time:\s*([-0-9.]+).*mean:\[(\d+))"));
    static const QRegularExpression sound(QStringLiteral(R"(Parsed_ashowinfo_.*pts_time:\s*([-0-9.]+))"));
    bool lit = false;
    std::optional<double> start;
    for (const QString& text : log.split(QLatin1Char('\n'))) {
        if (const QRegularExpressionMatch m = picture.match(text); m.hasMatch()) {
            const bool bright = m.captured(2).toInt() > 128;
            if (bright && !lit)
                found.flashes.push_back(m.captured(1).toDouble());
            lit = bright;
        } else if (const QRegularExpressionMatch a = sound.match(text); a.hasMatch() && !start) {
            start = a.captured(1).toDouble();
        }
    }
    if (!start)
        return found;
    std::ifstream in(raw, std::ios::binary);
    std::vector<int16_t> samples;
    for (int16_t s = 0; in.read(reinterpret_cast<char*>(&s), sizeof s);)
        samples.push_back(s);
    std::size_t quiet = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(int(samples[i])) > 1600) {
            if (quiet >= 48000 * 3 / 10)
                found.beeps.push_back(*start + double(i) / 48000.0);
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return found;
}

// The picture of a received file at `atS` seconds as kW×kH RGB; empty when ffmpeg failed.
std::vector<uint8_t> pictureAt(const std::string& file, double atS, const std::filesystem::path& raw)
{
    const QString size = QStringLiteral("scale=%1:%2").arg(kW).arg(kH);
    if (!testsupport::ffmpeg({"-ss", QString::number(atS), "-i", QString::fromStdString(file), "-frames:v", "1", "-vf", size,
                              "-f", "rawvideo", "-pix_fmt", "rgb24", QString::fromStdString(raw.string())}))
        return {};
    std::vector<uint8_t> rgb(std::size_t(kW) * std::size_t(kH) * 3);
    std::ifstream in(raw, std::ios::binary);
    return in.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size())) ? rgb : std::vector<uint8_t>{};
}

// A guest's flat test colour after VP8, H.264 and the colour conversions between.
struct Hue {
    const char* name;
    int r, g, b;
    bool is(const uint8_t* px) const
    {
        return std::abs(px[0] - r) < 80 && std::abs(px[1] - g) < 80 && std::abs(px[2] - b) < 80;
    }
};

struct Area {
    int x, y, w, h;
};

// How many pixels of an area have the hue, leaving out a margin where the box's edge,
// the encoder's blocks and the halved chroma blur one side into the other.
int pixelsOf(const std::vector<uint8_t>& rgb, const Area& area, const Hue& hue, int* all)
{
    constexpr int kMargin = 8;
    int count = 0;
    *all = 0;
    for (int y = area.y + kMargin; y < area.y + area.h - kMargin; ++y)
        for (int x = area.x + kMargin; x < area.x + area.w - kMargin; ++x, ++*all)
            count += hue.is(&rgb[(std::size_t(y) * kW + std::size_t(x)) * 3]) ? 1 : 0;
    return count;
}

struct Pair {
    double flashS;       // stream time
    double pictureLeads; // ms: how much later than 200 ms the beep came
};

std::vector<Pair> pairsOf(const std::vector<double>& flashes, const std::vector<double>& beeps)
{
    std::vector<Pair> pairs;
    for (double flash : flashes)
        if (auto beep = std::find_if(beeps.begin(), beeps.end(), [&](double b) { return b > flash; });
            beep != beeps.end() && *beep - flash < 0.7)
            pairs.push_back({flash, (*beep - flash) * 1000.0 - 200.0});
    return pairs;
}

double medianOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

class LiveGuestOutputSync : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!checkLiveGstPlugins().library)
            GTEST_SKIP() << "the call elements are not installed (scripts/setup-deps)";
        livetest::hostLoopbackCall(program, link);
    }
    void TearDown() override
    {
        program.StopLive();
        program.videoCall().release();
    }

    // The guests' boxes on the program, with the call's sound on the stream.
    void startProgram(const char* scene = kGuestScene)
    {
        LivePreviewConfig config;
        config.width = kW;
        config.height = kH;
        ASSERT_TRUE(program.StartPreview(config)) << program.previewError();
        program.SetScene(scene);
        program.SetCallsBus(true, true, false, 1.0);
    }
    // Going live into a recording or a stream, as the desk does (a recording is armed at
    // once), until `frames` pictures went out; then the stop.
    void runOutput(bool record, const std::string& target, int64_t frames)
    {
        if (record)
            program.GoLive(1500, "", "", true, target);
        else
            program.GoLive(1500, target, "k", false, "");
        ASSERT_TRUE(livetest::callWaitUntil([&] { return !program.starting.load(); }, 30s));
        ASSERT_TRUE(program.live.load()) << program.previewError();
        if (record)
            program.ArmRecording();
        ASSERT_TRUE(livetest::callWaitUntil([&] { return program.framesSent.load() >= frames; }, 60s));
        program.StopLive();
    }
    bool programShows(double x, double y, const Hue& hue)
    {
        const uint32_t argb = program.PickColor(x, y);
        const uint8_t px[3] = {uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb)};
        return hue.is(px);
    }
    std::filesystem::path folder()
    {
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("guest_output_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        return dir;
    }

    std::shared_ptr<LiveGuestShareWin> link = std::make_shared<LiveGuestShareWin>();
    LiveEngineWin program;
};

// One session: a stream, then a recording (each output stops the engine; the desk starts
// the program again for the next). The guest's tone is in both.
TEST_F(LiveGuestOutputSync, EveryOutputOfASessionCarriesTheGuestsSound)
{
    const std::filesystem::path dir = folder();
    const std::string streamed = (dir / "streamed.flv").string();
    const std::string recorded = (dir / "recorded.mp4").string();
    const int port = testsupport::freeLoopbackPort();
    testsupport::LoopbackRtmpServer listener(port, streamed, "k");
    ASSERT_TRUE(listener.started());
    program.videoCall().init("[]");
    ASSERT_TRUE(program.videoCall().addGuest("ann", "box-1"));
    startProgram();
    testsupport::LoopbackGuest guest(true); // a steady test tone
    ASSERT_TRUE(testsupport::joinLoopbackCall(program.videoCall(), guest, "ann"));

    runOutput(false, "rtmp://127.0.0.1:" + std::to_string(port) + "/app", 90);
    ASSERT_TRUE(listener.finish(60000));
    startProgram();
    runOutput(true, recorded, 90);

    const double inStream = meanVolumeDb(streamed), inRecording = meanVolumeDb(recorded);
    std::fprintf(stderr, "the guest's sound: mean %.1f dB in the stream, %.1f dB in the recording made after it\n", inStream,
                 inRecording);
    EXPECT_GT(inStream, -40.0) << "the guest's tone is not in the stream";
    EXPECT_GT(inRecording, -40.0) << "the guest's tone is not in the recording started after the stream";
    std::filesystem::remove_all(dir);
}

// The studio names a call guest by the box it was given (its slot), not by the call's
// peer id: the desk's level report, its gain and its mute in the program answer to that
// name, and a guest muted on air is silent in the recording.
TEST_F(LiveGuestOutputSync, TheDeskNamesTurnsDownAndMutesAGuestByItsBox)
{
    const std::filesystem::path dir = folder();
    const std::string recorded = (dir / "muted.mp4").string();
    program.videoCall().init("[]");
    ASSERT_TRUE(program.videoCall().addGuest("peer4", "s1"));
    startProgram(R"({"sceneId":"guests","windows":[{"win":7,"type":"guest","path":"s1","x":0.5,"y":0.25,"w":0.5,"h":0.5}]})");
    program.SetMixerOpen(true);
    testsupport::LoopbackGuest guest(true); // a steady test tone
    ASSERT_TRUE(testsupport::joinLoopbackCall(program.videoCall(), guest, "peer4"));

    // The level of one tag in the desk's "tag=level|..." report; -1 when it is not there.
    auto levelOf = [&](const std::string& tag) {
        const std::string text = "|" + program.SourceLevels();
        const std::size_t at = text.find("|" + tag + "=");
        return at == std::string::npos ? -1.0 : std::atof(text.c_str() + at + tag.size() + 2);
    };
    double full = -1;
    ASSERT_TRUE(livetest::callWaitUntil([&] { return (full = levelOf("guest:s1")) > 0.05; }, 20s))
        << "no level for the guest's box: " << program.SourceLevels();
    program.SetSourceGain("guest:s1", 0.25);
    double quarter = -1;
    EXPECT_TRUE(livetest::callWaitUntil([&] { return (quarter = levelOf("guest:s1")) > 0 && quarter < full * 0.4; }, 5s))
        << "at gain 0.25 the guest's level went from " << full << " to " << quarter;

    program.SetSourceGain("guest:s1", 1.0);
    program.SetPeerMuted("s1", true);
    runOutput(true, recorded, 90);
    const double muted = meanVolumeDb(recorded);
    std::fprintf(stderr, "the guest at full %.3f, at gain 0.25 %.3f; muted on air: mean %.1f dB in the recording\n", full,
                 quarter, muted);
    EXPECT_GT(muted, -999.0) << "the recording has no sound to measure";
    EXPECT_LT(muted, -70.0) << "the guest muted on air is still in the recording";
    std::filesystem::remove_all(dir);
}

// A phone camera joins the call under its phone id and sits in its slot's box ("ip1"):
// its sound is the box's own, so its strip's meter ("win:<box>") moves, the strip's gain
// turns it down, and it is in the recording while the box is on air and gone once it is off.
TEST_F(LiveGuestOutputSync, APhoneCamerasSoundIsItsBoxsOnTheDeskAndInTheRecording)
{
    const std::filesystem::path dir = folder();
    const std::string onAir = (dir / "phone_on.mp4").string(), offAir = (dir / "phone_off.mp4").string();
    program.videoCall().init("[]");
    ASSERT_TRUE(program.videoCall().addGuest("ph1", "ip1"));
    startProgram(R"({"sceneId":"phones","windows":[{"win":3,"type":"guest","path":"ip1","x":0,"y":0,"w":0.5,"h":0.5,"audioOn":true}]})");
    program.SetMixerOpen(true);
    testsupport::LoopbackGuest phone(true); // a steady test tone
    ASSERT_TRUE(testsupport::joinLoopbackCall(program.videoCall(), phone, "ph1"));

    auto levelOf = [&](const std::string& tag) {
        const std::string text = "|" + program.SourceLevels();
        const std::size_t at = text.find("|" + tag + "=");
        return at == std::string::npos ? -1.0 : std::atof(text.c_str() + at + tag.size() + 2);
    };
    double full = -1;
    ASSERT_TRUE(livetest::callWaitUntil([&] { return (full = levelOf("win:3")) > 0.05; }, 20s))
        << "the phone's box has no level: " << program.SourceLevels();
    program.SetSourceGain("win:3", 0.25);
    double quarter = -1;
    EXPECT_TRUE(livetest::callWaitUntil([&] { return (quarter = levelOf("win:3")) > 0 && quarter < full * 0.4; }, 5s))
        << "at gain 0.25 the phone's level went from " << full << " to " << quarter;
    program.SetSourceGain("win:3", 1.0);

    runOutput(true, onAir, 90);
    startProgram(R"({"sceneId":"phones","windows":[{"win":3,"type":"guest","path":"ip1","x":0,"y":0,"w":0.5,"h":0.5,"audioOn":true}]})");
    ASSERT_TRUE(livetest::callWaitUntil([&] { return levelOf("win:3") > 0.05; }, 20s)) << program.SourceLevels();
    program.SetWindowAudioEnabled(3, false); // the strip's on-air button
    EXPECT_TRUE(livetest::callWaitUntil([&] { return levelOf("win:3") == 0.0; }, 5s)) << program.SourceLevels();
    runOutput(true, offAir, 90);
    const double on = meanVolumeDb(onAir), off = meanVolumeDb(offAir);
    std::fprintf(stderr, "the phone camera at full %.3f, at gain 0.25 %.3f; recording on air %.1f dB, off air %.1f dB\n",
                 full, quarter, on, off);
    EXPECT_GT(on, -40.0) << "the phone camera's tone is not in the recording";
    EXPECT_GT(off, -999.0) << "the recording has no sound to measure";
    EXPECT_LT(off, -70.0) << "the phone camera's box is off air but still in the recording";
    std::filesystem::remove_all(dir);
}

TEST_F(LiveGuestOutputSync, TheStreamKeepsTheGuestsPictureAndSoundTogetherFromTheFirstSecond)
{
    const std::filesystem::path dir = folder();
    const std::string received = (dir / "got.flv").string();
    const int port = testsupport::freeLoopbackPort();
    testsupport::LoopbackRtmpServer listener(port, received, "k");
    ASSERT_TRUE(listener.started());

    program.videoCall().init("[]");
    std::shared_ptr<LiveGuestSourceWin> share = program.videoCall().addGuest("ann", "box-1");
    ASSERT_TRUE(share);
    startProgram();
    testsupport::LoopbackGuest guest(true, "ctrl", true);
    ASSERT_TRUE(testsupport::joinLoopbackCall(program.videoCall(), guest, "ann"));

    // On air as the desk does it: the guest has just connected.
    runOutput(false, "rtmp://127.0.0.1:" + std::to_string(port) + "/app", 16 * 30);
    ASSERT_TRUE(listener.finish(60000));

    const FlashesAndBeeps found = flashesAndBeepsIn(received, dir / "sound.raw");
    const std::vector<Pair> pairs = pairsOf(found.flashes, found.beeps);
    std::vector<double> early, later;
    std::string each;
    for (const Pair& p : pairs) {
        (p.flashS < 8.0 ? early : later).push_back(p.pictureLeads);
        char item[48];
        std::snprintf(item, sizeof item, " %.1fs:%+.0f", p.flashS, p.pictureLeads);
        each += item;
    }
    std::fprintf(stderr, "lip sync on the stream (picture ahead of the sound, ms):%s\n", each.c_str());
    std::fprintf(stderr, "lip sync on the stream: first 8 s median %+.0f ms over %zu pairs, after %+.0f ms over %zu pairs\n",
                 medianOf(early), early.size(), medianOf(later), later.size());
    ASSERT_GE(early.size(), 5u) << each;
    ASSERT_GE(later.size(), 5u) << each;
    for (const Pair& p : pairs)
        EXPECT_LE(std::abs(p.pictureLeads), kWindowMs) << "at " << p.flashS << " s of the stream:" << each;
    std::filesystem::remove_all(dir);
}

// Each guest's picture in its own box and nowhere else: a box fed from the other guest's
// source, a picture drawn past its box or into the other's, or a guest missing from the
// stream all show in one received frame.
TEST_F(LiveGuestOutputSync, TwoGuestsShowTheirOwnPicturesInTheirOwnBoxesOfTheReceivedStream)
{
    const std::filesystem::path dir = folder();
    const std::string received = (dir / "two.flv").string();
    const int port = testsupport::freeLoopbackPort();
    testsupport::LoopbackRtmpServer listener(port, received, "k");
    ASSERT_TRUE(listener.started());
    program.videoCall().init("[]");
    ASSERT_TRUE(program.videoCall().addGuest("ann", "box-1"));
    ASSERT_TRUE(program.videoCall().addGuest("bob", "box-2"));
    startProgram(kTwoGuestScene);
    const Hue red{"red", 255, 0, 0}, green{"green", 0, 255, 0};
    testsupport::LoopbackGuest ann(true, "ctrl", false, 0, {}, red.name), bob(true, "ctrl", false, 0, {}, green.name);
    ASSERT_TRUE(testsupport::joinLoopbackCall(program.videoCall(), ann, "ann"));
    ASSERT_TRUE(testsupport::joinLoopbackCall(program.videoCall(), bob, "bob"));
    // Both pictures on the program before it goes on air, so every streamed frame has them.
    ASSERT_TRUE(livetest::callWaitUntil([&] { return programShows(0.25, 0.25, red) && programShows(0.75, 0.75, green); }, 20s));

    runOutput(false, "rtmp://127.0.0.1:" + std::to_string(port) + "/app", 4 * 30);
    ASSERT_TRUE(listener.finish(60000));
    const std::vector<uint8_t> rgb = pictureAt(received, 2.0, dir / "frame.rgb");
    ASSERT_FALSE(rgb.empty()) << "no picture at 2 s of " << received;

    struct Expected {
        const char* where;
        Area area;
        const Hue* owner; // whose colour fills it; none for the rest of the canvas
    };
    const Expected areas[] = {{"ann's box", {0, 0, kW / 2, kH / 2}, &red},
                              {"bob's box", {kW / 2, kH / 2, kW / 2, kH / 2}, &green},
                              {"top right, outside both boxes", {kW / 2, 0, kW / 2, kH / 2}, nullptr},
                              {"bottom left, outside both boxes", {0, kH / 2, kW / 2, kH / 2}, nullptr}};
    for (const Expected& e : areas)
        for (const Hue* hue : {&red, &green}) {
            int all = 0;
            const int seen = pixelsOf(rgb, e.area, *hue, &all);
            std::fprintf(stderr, "%s in the stream: %d of %d pixels %s\n", e.where, seen, all, hue->name);
            if (hue == e.owner)
                EXPECT_GE(seen, all * 9 / 10) << e.where << " is not mostly " << hue->name;
            else
                EXPECT_EQ(seen, 0) << hue->name << " in " << e.where;
        }
    std::filesystem::remove_all(dir);
}

} // namespace guestoutputsync
