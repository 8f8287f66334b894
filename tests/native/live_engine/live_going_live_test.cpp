// Going live on a 320 x 180 program engine with real encoders: a recording probed with
// ffprobe, a stream to a loopback RTMP server, a multistream set, the failed starts with
// their texts, the stop verdicts and the status text.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <system_error>
#include <vector>

#include "live/audio/live_mix_desk.h"
#include "live/engine/live_engine_win.h"
#include "live/engine/live_mix_desk_port.h"
#include "live/engine/live_status_text.h"
#include "live_fakes.h"
#include "live_output_fixture.h"
#include "live_test_locale.h"
#include "steady_now.h"

using namespace tarnwicklive;
using namespace liveoutputtest;

namespace {

// A program engine over the fakes whose desk sounds a tone every 20 ms.
struct GoLiveRig {
    // The rig keeps its own reference to the factory so that a test can change the fakes while the
    // engine runs. Members are destroyed in reverse order, so the engine goes first and this
    // reference outlives it.
    std::shared_ptr<livetest::FakeSourceFactory> factory = std::make_shared<livetest::FakeSourceFactory>();
    LiveEngineWin engine;

    // The desk's settings are in place before the factory is handed over and before any preview
    // starts. A test that wants another desk changes the flags and calls setSourceFactory again
    // before start(), as the clip tone test does. A delay above 0 stretches the stop so that its
    // phases can be watched.
    explicit GoLiveRig(int deskStopDelayMs = 0)
    {
        factory->deskSounds = true;
        factory->deskStopDelayMs = deskStopDelayMs;
        engine.setSourceFactory(factory);
        engine.startWaitPolls = 3000;
    }
    bool start()
    {
        LivePreviewConfig config;
        config.width = 320;
        config.height = 180;
        config.fps = 30;
        return engine.StartPreview(config);
    }
    // True means only that the start attempt has ended, well or badly: a failed start clears
    // `starting` too. Callers therefore look at `live`, "running" or "startError" afterwards.
    // False means that 30 s passed first.
    bool started() { return waitUntil([this] { return !engine.starting.load(); }, 30000); }
    // A preview, then an armed recording into `path` that has written `frames` pictures.
    bool recordingArmed(const std::string& path, int64_t frames)
    {
        // The order matters: GoLive without a preview fails, and no picture is sent before
        // ArmRecording, so the wait for `frames` would run to its limit without the arm. False
        // does not tell which of the steps failed.
        if (!start())
            return false;
        engine.GoLive(600, "", "", true, path);
        if (!started())
            return false;
        engine.ArmRecording();
        return sent(frames);
    }
    // Compares with the engine's running count, not with pictures sent since the call. To wait for
    // more from now on, add to a reading, as the mute test does with `muted + 60`. The count may
    // already be past `frames` on return.
    bool sent(int64_t frames)
    {
        return waitUntil([&] { return engine.framesSent.load() >= frames; }, 30000);
    }
    // Text that does not parse gives an empty object, and a missing key reads as false, 0 or an
    // empty string. A check for one of those values therefore also holds when the key is absent;
    // the exact text is pinned by the LiveStatus tests.
    QJsonObject status() { return QJsonDocument::fromJson(QByteArray::fromStdString(engine.Status())).object(); }
};

// The csv form with p=0 leaves out the section names, so the answer is bare values with one line
// for each stream or packet, such as "h264\naac" for a file with picture and sound.
QString probeEntries(const std::string& file, const QStringList& select)
{
    return testsupport::ffprobe(select + QStringList{"-of", "csv=p=0", QString::fromStdString(file)});
}

// ffprobe reads the file through and counts the packets of the stream named by a specifier such as
// "v:0". An answer that is no number becomes 0, so a file without that stream counts as having no
// packets.
int packetsOf(const std::string& file, const char* stream)
{
    return probeEntries(file, {"-select_streams", stream, "-count_packets", "-show_entries", "stream=nb_read_packets"})
        .toInt();
}

} // namespace

TEST(LiveGoLive, AnArmedRecordingHoldsPictureAndSoundFromTheArmTime)
{
    testsupport::TempDir dir;
    const std::string path = (dir / "show.part.mp4").string();
    GoLiveRig rig;
    // Opened before the preview starts so that nothing printed early is missed. The log is looked
    // at twice: before the arm it must lack the clock line, after the stop it must have it.
    StderrCapture capture(dir / "stderr.txt");
    ASSERT_TRUE(rig.start()) << rig.engine.previewError();
    rig.engine.GoLive(600, "", "", true, path);
    ASSERT_TRUE(rig.started());

    // Waiting for the arm: live and recording, nothing sent, and the two-second timing
    // pass says nothing of the clocks.
    QJsonObject waiting = rig.status();
    EXPECT_TRUE(waiting["running"].toBool());
    EXPECT_TRUE(waiting["recording"].toBool());
    EXPECT_EQ(waiting["encoder"].toString(), "CPU");
    EXPECT_EQ(waiting["startError"].toString(), "");
    // The wait outlasts the two-second timing pass by 0.3 s. A shorter one could end before the
    // pass had its turn, and the missing clock line would then prove nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(2300));
    EXPECT_EQ(rig.status()["framesSent"].toInt(), 0);
    EXPECT_EQ(capture.text().find("[LiveSync] video="), std::string::npos);

    rig.engine.ArmRecording();
    // 75 pictures at 30 a second are nominally 2.5 s of output, long enough for a timing pass to
    // print the clocks. The duration limits further down are loose around that figure, to allow
    // for a slow machine.
    ASSERT_TRUE(rig.sent(75));
    EXPECT_TRUE(rig.engine.StopLive());
    EXPECT_NE(capture.release().find("[LiveSync] video="), std::string::npos);
    // Stopping ends the preview along with the output, so a test that goes live again on the same
    // engine has to call start() first.
    EXPECT_FALSE(rig.engine.previewRunning.load());
    EXPECT_EQ(rig.status()["encoder"].toString(), "");

    EXPECT_EQ(probeEntries(path, {"-show_entries", "stream=codec_name"}), "h264\naac");
    // The matrix and range the pictures were converted with, as players read them.
    EXPECT_EQ(probeEntries(path, {"-select_streams", "v:0", "-show_entries", "stream=color_space,color_range"}),
              "tv,smpte170m");
    const double seconds = probeEntries(path, {"-show_entries", "format=duration"}).toDouble();
    EXPECT_GT(seconds, 1.2);
    EXPECT_LT(seconds, 30.0);
    EXPECT_GT(packetsOf(path, "a:0"), 10);
    // The first picture lasts one frame period like every other: it starts at 0 and the
    // second follows 1/30 s later, in the muxed file.
    const QStringList pts = probeEntries(path, {"-select_streams", "v:0", "-show_entries", "packet=pts_time"})
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Three times give the two gaps measured below; with fewer, the indexing would run past the
    // end.
    ASSERT_GE(pts.size(), 3);
    std::vector<double> times;
    for (const QString& t : pts)
        times.push_back(t.toDouble());
    // Packets are listed in the order they are stored, which is decoding order and can differ from
    // display order when the encoder reorders pictures. Gaps between neighbours mean something
    // only after sorting.
    std::sort(times.begin(), times.end());
    EXPECT_NEAR(times[0], 0.0, 1e-6);
    EXPECT_NEAR(times[1] - times[0], 1.0 / 30, 0.001) << pts.mid(0, 4).join(QLatin1Char(' ')).toStdString();
    EXPECT_NEAR(times[2] - times[1], 1.0 / 30, 0.001);
}

TEST(LiveGoLive, ARecordingNeverArmedOrTooSmallIsNotAGoodRecording)
{
    testsupport::TempDir dir;
    GoLiveRig rig;
    {
        const std::string path = (dir / "never.mp4").string();
        ASSERT_TRUE(rig.start());
        rig.engine.GoLive(600, "", "", true, path);
        ASSERT_TRUE(rig.started());
        // At 30 pictures a second this is about nine slots of an output that is live but not
        // armed. None of them may reach the file, which is what the packet count of 0 checks.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // The asynchronous stop returns no verdict. It is left in `recordingOk`, which may be read
        // only once `stopping` has cleared.
        rig.engine.StopLiveAsync();
        ASSERT_TRUE(waitUntil([&] { return !rig.engine.stopping.load(); }, 30000));
        EXPECT_FALSE(rig.engine.recordingOk.load());
        EXPECT_EQ(packetsOf(path, "v:0"), 0);
    }
    {
        // Armed and stopped after the first picture: the verdict is the 4096-byte rule.
        const std::string path = (dir / "short.mp4").string();
        ASSERT_TRUE(rig.start());
        rig.engine.GoLive(600, "", "", true, path);
        ASSERT_TRUE(rig.started());
        rig.engine.ArmRecording();
        ASSERT_TRUE(rig.sent(1));
        const bool verdict = rig.engine.StopLive();
        // The size is taken after the stop, when the file is finished. How many bytes so short a
        // recording has depends on the encoder, so the test compares the verdict with the rule
        // instead of expecting true or false; exactly 4096 bytes would be no good recording.
        const auto size = std::filesystem::file_size(path);
        EXPECT_EQ(verdict, size > 4096) << size << " bytes";
    }
    // An idle engine runs every phase and finishes no recording.
    EXPECT_FALSE(rig.engine.StopLive());
}

TEST(LiveGoLive, AStreamReachesALoopbackServerAndTheKeyIsNeverPrinted)
{
    testsupport::TempDir dir;
    const std::string key = "k3yS3cret";
    const std::string received = (dir / "got.flv").string();
    const int port = freeLoopbackPort();
    LoopbackRtmpServer server(port, received, key);
    ASSERT_TRUE(server.started());
    GoLiveRig rig;
    ASSERT_TRUE(rig.start());
    std::string statusText;
    std::string printed;
    {
        StderrCapture capture(dir / "stderr.txt");
        // The address ends in a slash on purpose: joining it with the key must not produce a
        // second one.
        rig.engine.GoLive(600, "rtmp://127.0.0.1:" + std::to_string(port) + "/app/", key, false, "");
        ASSERT_TRUE(rig.started());
        ASSERT_TRUE(rig.sent(30)) << rig.engine.Status();
        // Taken while the stream still runs, because the stop resets what the checks below expect.
        // The key is searched for in both this text and the captured log.
        statusText = rig.engine.Status();
        EXPECT_FALSE(rig.engine.StopLive()); // a stream is no recording
        printed = capture.release();
    }
    // The server writes the received file, so it has to finish before ffprobe reads it.
    ASSERT_TRUE(server.finish());
    const QJsonObject status = QJsonDocument::fromJson(QByteArray::fromStdString(statusText)).object();
    EXPECT_TRUE(status["running"].toBool());
    EXPECT_FALSE(status["recording"].toBool());
    EXPECT_EQ(status["lastError"].toString(), "");
    EXPECT_EQ(probeEntries(received, {"-show_entries", "stream=codec_name"}), "h264\naac");
    EXPECT_NE(printed.find("[LiveEnc] video encoder: libx264"), std::string::npos);
    EXPECT_EQ(printed.find(key), std::string::npos);
    EXPECT_EQ(statusText.find(key), std::string::npos);
}

TEST(LiveGoLive, AStreamWhoseServerGoesAwayNoLongerRunsAndSaysWhy)
{
    testsupport::TempDir dir;
    const int port = freeLoopbackPort();
    LoopbackRtmpServer server(port, (dir / "got.flv").string(), "k");
    ASSERT_TRUE(server.started());
    GoLiveRig rig;
    ASSERT_TRUE(rig.start());
    StderrCapture capture(dir / "stderr.txt");
    rig.engine.GoLive(600, "rtmp://127.0.0.1:" + std::to_string(port) + "/app", "k", false, "");
    ASSERT_TRUE(rig.started());
    ASSERT_TRUE(rig.sent(30)) << rig.engine.Status();
    EXPECT_TRUE(rig.status()["running"].toBool());

    server.kill();
    // The loss shows only when a write fails, and the system may still accept some data after the
    // other side has gone. Hence a wait of up to 15 s rather than a check straight after the kill.
    ASSERT_TRUE(waitUntil([&] { return !rig.status()["running"].toBool(); }, 15000)) << rig.engine.Status();
    const QJsonObject lost = rig.status();
    EXPECT_NE(lost["lastError"].toString().indexOf("write failed"), -1) << rig.engine.Status();
    // A lost connection is told apart from a recording that cannot be written: only the second
    // raises this flag, as the test with the full pipe shows.
    EXPECT_FALSE(lost["diskError"].toBool());
    // Refused pictures are not counted as sent.
    const int64_t frames = rig.engine.framesSent.load();
    // Half a second is about 15 slots at 30 a second, so an unchanged count shows that pictures
    // made after the loss are left out.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(rig.engine.framesSent.load(), frames);
    // The output has to be stopped even though it no longer runs. The stop also ends the preview,
    // which is why start() is called again before the next stream.
    EXPECT_FALSE(rig.engine.StopLive());
    capture.release();

    // The next stream runs again.
    LoopbackRtmpServer again(port, (dir / "again.flv").string(), "k");
    ASSERT_TRUE(again.started());
    ASSERT_TRUE(rig.start());
    rig.engine.GoLive(600, "rtmp://127.0.0.1:" + std::to_string(port) + "/app", "k", false, "");
    ASSERT_TRUE(rig.started());
    ASSERT_TRUE(rig.sent(10));
    EXPECT_TRUE(rig.status()["running"].toBool());
    rig.engine.StopLive();
}

TEST(LiveGoLive, AStopWhoseRecordingWriterNeverReturnsEndsAtItsDeadlineAsAFailure)
{
    testsupport::TempDir dir;
    const std::string fifo = (dir / "show.part.mp4").string();
    // A named pipe stands where the recording file would be. Its reader is opened first because
    // opening a pipe for writing waits or fails while nobody reads it; O_NONBLOCK in turn lets the
    // reader's own open return before there is a writer.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A reader that never reads: the pipe fills and the writer's write never returns.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ::fcntl(reader, F_SETPIPE_SZ, 4096);
    GoLiveRig rig;
    // The producers' wait at a full queue is the same code at any length: the real two
    // seconds are only the starting value, and a shorter one reaches the stop sooner.
    EXPECT_EQ(rig.engine.outputStallMs(), 2000);
    EXPECT_EQ(LiveMuxer::kStallMs, 2000);
    const int stallMs = 400;
    // Set before the output is opened. The same figure must turn up in the log line about the
    // stall, which shows that the shortened wait was the one used.
    rig.engine.setOutputStallMsForTesting(stallMs);
    // The writer hangs for good: any deadline runs out, a short one sooner.
    const int closeDeadlineMs = 1000;
    rig.engine.setOutputCloseDeadlineMs(closeDeadlineMs);
    StderrCapture capture(dir / "stderr.txt");
    ASSERT_TRUE(rig.recordingArmed(fifo, 20)) << rig.engine.Status();
    // The pipe is full: the writer sits in its write and the queue behind it fills up.
    ASSERT_TRUE(waitUntil([&] { return rig.status()["diskError"].toBool(); }, 30000)) << rig.engine.Status();

    const auto asked = std::chrono::steady_clock::now();
    rig.engine.StopLiveAsync();
    // The caller (the UI thread's channel call) is not held.
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(500));
    // This limit is only a backstop. The bound that counts is the next one: 400 * 2 + 1000 + 3000
    // = 4800 ms from the request, so a stop that took 10 s would pass here and fail there.
    ASSERT_TRUE(waitUntil([&] { return !rig.engine.stopping.load(); }, 20000));
    // The producers' longest wait at a full queue, then the close deadline, and margin.
    EXPECT_LT(std::chrono::steady_clock::now() - asked,
              std::chrono::milliseconds(stallMs * 2 + closeDeadlineMs + 3000));
    EXPECT_FALSE(rig.engine.recordingOk.load());
    const QJsonObject after = rig.status();
    EXPECT_FALSE(after["running"].toBool());
    EXPECT_FALSE(after["stopping"].toBool());
    // The text of the failure outlives the stop, so it can still be read from the status once
    // `running` and `stopping` are both false.
    EXPECT_NE(after["lastError"].toString().indexOf("left behind"), -1) << rig.engine.Status();
    const std::string logged = capture.release();
    EXPECT_NE(logged.find("the output stalled for " + std::to_string(stallMs) + " ms"), std::string::npos) << logged;
    EXPECT_NE(logged.find("left behind"), std::string::npos);

    // The next recording starts on a fresh writer while the old one still hangs; its own
    // close has the whole of the usual deadline.
    rig.engine.setOutputCloseDeadlineMs(LiveMuxer::kCloseDeadlineMs);
    const std::string next = (dir / "next.part.mp4").string();
    ASSERT_TRUE(rig.recordingArmed(next, 20)) << rig.engine.Status();
    EXPECT_TRUE(rig.engine.StopLive());
    EXPECT_GT(packetsOf(next, "v:0"), 10);
    // The reader goes: the writer left behind gets its error and closes its output.
    ::close(reader);
}

TEST(LiveGoLive, StreamAddressesAndEncoderLabels)
{
    // The rule in the table: exactly one slash between address and key, whether or not the address
    // brings its own. If either part is empty the other is used unchanged, with no slash added.
    const struct {
        const char* url;
        const char* key;
        const char* address;
    } addresses[] = {
        {"rtmp://h/app", "k", "rtmp://h/app/k"},
        {"rtmp://h/app/", "k", "rtmp://h/app/k"},
        {"", "k", "k"},
        {"rtmp://h/app", "", "rtmp://h/app"},
        {"", "", ""},
    };
    for (const auto& c : addresses)
        EXPECT_EQ(LiveEngineWin::StreamAddress(c.url, c.key), c.address) << c.url << " + " << c.key;
    // The labels are C strings, so STREQ compares their text; EXPECT_EQ would compare pointers.
    // The status shows the same label under "encoder", "CPU" in the tests here.
    EXPECT_STREQ(LiveEngineWin::EncoderLabel("h264_nvenc"), "NVIDIA GPU");
    EXPECT_STREQ(LiveEngineWin::EncoderLabel("h264_qsv"), "Intel GPU");
    EXPECT_STREQ(LiveEngineWin::EncoderLabel("h264_amf"), "AMD GPU");
    EXPECT_STREQ(LiveEngineWin::EncoderLabel("libx264"), "CPU");
}

TEST(LiveGoLive, FailedStartsLeaveTheirTextAndThePreviewRunning)
{
    testsupport::TempDir dir;
    GoLiveRig rig;
    // Called before any preview on purpose. GoLive has no result to check: even this refusal is
    // read from the status, after `starting` has cleared.
    rig.engine.GoLive(600, "rtmp://127.0.0.1:1/app", "k", false, "");
    ASSERT_TRUE(rig.started());
    EXPECT_EQ(rig.status()["startError"].toString(), "preview not running");

    ASSERT_TRUE(rig.start());
    // A "file:" address names a local path. It must be refused before anything is opened, so the
    // last check of the test is that this file was never created.
    const std::string overwritten = (dir / "victim.flv").string();
    // Three ways to fail: an address of another scheme, a loopback port where no server was
    // started, and a recording in a folder that does not exist. The expected texts are only
    // beginnings, because the rest can depend on the system or the library.
    const struct {
        std::string url, key;
        bool record;
        std::string path;
        const char* textStart;
    } cases[] = {
        {"file:" + overwritten, "", false, "", "stream connect failed: only rtmp://"},
        {"rtmp://127.0.0.1:" + std::to_string(freeLoopbackPort()) + "/app", "s3cr3t", false, "",
         "stream connect failed: "},
        {"", "", true, (dir / "missing" / "rec.mp4").string(), "recording could not start: file could not be created: "},
    };
    // All three cases run on the one preview started above. That works only because a failed start
    // leaves it running, which each round checks at its end.
    for (const auto& c : cases) {
        rig.engine.GoLive(600, c.url, c.key, c.record, c.path);
        ASSERT_TRUE(rig.started());
        const QJsonObject status = rig.status();
        const std::string text = status["startError"].toString().toStdString();
        // rfind with position 0 can match only at the very beginning, so this is a test for
        // "starts with". The 0u stands for a match there, while no match gives npos.
        EXPECT_EQ(text.rfind(c.textStart, 0), 0u) << text;
        EXPECT_EQ(text.find("connect failed: connect failed"), std::string::npos) << "said twice: " << text;
        EXPECT_EQ(text.find("s3cr3t"), std::string::npos);
        EXPECT_FALSE(status["running"].toBool());
        EXPECT_EQ(status["encoder"].toString(), "");
        EXPECT_TRUE(rig.engine.previewRunning.load());
    }
    EXPECT_FALSE(std::filesystem::exists(overwritten));
}

TEST(LiveGoLive, AServerThatNeverAnswersDoesNotHoldUpTheStop)
{
    SilentListener silent;
    GoLiveRig rig;
    ASSERT_TRUE(rig.start());
    rig.engine.GoLive(600, "rtmp://127.0.0.1:" + std::to_string(silent.port()) + "/app", "k", false, "");
    // Gives the start time to reach the connection that nobody answers. `starting` must still be
    // set afterwards; otherwise the stop below would meet a start that had already ended and show
    // nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(rig.engine.starting.load());
    const auto before = std::chrono::steady_clock::now();
    rig.engine.StopLive();
    // Far below the 15 s network timeout the start would otherwise wait for.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
    EXPECT_FALSE(rig.engine.live.load());
    // The interrupted connect leaves its text like any other failed one, and it can still be read
    // after the stop.
    EXPECT_NE(rig.status()["startError"].toString().toStdString().find("stream connect failed: "), std::string::npos);
}

TEST(LiveGoLive, AWithdrawnStartNeverGoesLiveAndThePreviewRunsOn)
{
    testsupport::TempDir dir;
    SilentListener silent;
    GoLiveRig rig;
    ASSERT_TRUE(rig.start());
    EXPECT_FALSE(rig.engine.CancelGoLive());   // nothing pending
    rig.engine.GoLive(600, "rtmp://127.0.0.1:" + std::to_string(silent.port()) + "/app", "k", false, "");
    // Checked without waiting: GoLive sets the flag before it returns, so a caller can withdraw
    // the start straight away.
    ASSERT_TRUE(rig.engine.starting.load());
    const auto before = std::chrono::steady_clock::now();
    // The result says whether a start was pending. The test covers the three situations: false
    // when idle, true during the connect, false once the output is live.
    EXPECT_TRUE(rig.engine.CancelGoLive());
    ASSERT_TRUE(rig.started());
    // The connect gave up at once, far below the 15 s network timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
    EXPECT_FALSE(rig.engine.live.load());
    EXPECT_TRUE(rig.engine.previewRunning.load());
    EXPECT_EQ(rig.status()["startError"].toString(), QStringLiteral("the start was withdrawn"));

    // The next start connects as usual, and a live output cannot be withdrawn.
    const std::string received = (dir / "got.flv").string();
    const int port = freeLoopbackPort();
    LoopbackRtmpServer server(port, received, "k");
    ASSERT_TRUE(server.started());
    // There is no new start() here, because withdrawing a start, unlike stopping, leaves the
    // preview up.
    rig.engine.GoLive(600, "rtmp://127.0.0.1:" + std::to_string(port) + "/app", "k", false, "");
    ASSERT_TRUE(rig.started());
    ASSERT_TRUE(rig.engine.live.load()) << rig.engine.Status();
    EXPECT_FALSE(rig.engine.CancelGoLive());
    ASSERT_TRUE(rig.sent(30));
    rig.engine.StopLive();
    ASSERT_TRUE(server.finish());
    // The limit stays below the 30 pictures sent, so the test does not depend on the exact number
    // that reached the server's file by the stop.
    EXPECT_GT(packetsOf(received, "v:0"), 20);
}

TEST(LiveGoLive, AMultistreamWithOneClosedDestinationGoesLiveOnTheOther)
{
    testsupport::TempDir dir;
    const int port = freeLoopbackPort();
    LoopbackRtmpServer server(port, (dir / "a.flv").string(), "ka");
    ASSERT_TRUE(server.started());
    // No server is started on this port, so the connection fails. The stream key is part of the
    // address here, and the second half of the test checks that the error text does not repeat it.
    const std::string closed = "rtmp://127.0.0.1:" + std::to_string(freeLoopbackPort()) + "/app/kb";
    GoLiveRig rig;
    ASSERT_TRUE(rig.start());
    rig.engine.GoLiveMulti(600, {}); // nothing to do
    // An empty set is dropped inside the call, so the flag is already clear without any wait.
    EXPECT_FALSE(rig.engine.starting.load());

    rig.engine.GoLiveMulti(600, {{"a", server.url()}, {"b", closed}});
    ASSERT_TRUE(rig.started());
    QJsonObject status = rig.status();
    EXPECT_TRUE(status["running"].toBool());
    // One destination that connects is enough for the start to succeed. The failure of the other
    // appears only in its own entry under "outputs", which keeps the order of the set: index 0 is
    // "a", index 1 is "b".
    EXPECT_EQ(status["startError"].toString(), "");
    const QJsonArray outputs = status["outputs"].toArray();
    ASSERT_EQ(outputs.size(), 2);
    EXPECT_EQ(outputs[0].toObject()["state"].toString(), "live");
    EXPECT_EQ(outputs[1].toObject()["state"].toString(), "failed");
    EXPECT_TRUE(rig.sent(10));
    rig.engine.StopLive();

    ASSERT_TRUE(rig.start());
    // With every destination closed the whole start fails. The text begins as it does for a single
    // stream, and no list of outputs is left in the status.
    rig.engine.GoLiveMulti(600, {{"b", closed}, {"c", closed}});
    ASSERT_TRUE(rig.started());
    status = rig.status();
    EXPECT_FALSE(status["running"].toBool());
    EXPECT_EQ(status["startError"].toString().toStdString().rfind("stream connect failed: ", 0), 0u);
    EXPECT_EQ(status["startError"].toString().toStdString().find("/app/kb"), std::string::npos);
    EXPECT_EQ(status["outputs"].toArray().size(), 0);
}

TEST(LiveGoLive, WithoutTheSoundEncoderTheOutputHasPictureOnly)
{
    testsupport::TempDir dir;
    const std::string path = (dir / "silent.mp4").string();
    GoLiveRig rig;
    // Stored before the output starts, so the sound encoder is opened with it. Its refusal must
    // not fail the start: `live` becomes true while `audioOn` stays false.
    rig.engine.audioBitrateKbps.store(-1); // the AAC encoder refuses it
    ASSERT_TRUE(rig.start());
    rig.engine.GoLive(600, "", "", true, path);
    ASSERT_TRUE(rig.started());
    EXPECT_TRUE(rig.engine.live.load()) << rig.engine.Status();
    EXPECT_FALSE(rig.engine.audioOn.load());
    rig.engine.ArmRecording();
    ASSERT_TRUE(rig.sent(30));
    rig.engine.StopLive();
    EXPECT_EQ(probeEntries(path, {"-show_entries", "stream=codec_name"}), "h264");
    EXPECT_GE(packetsOf(path, "v:0"), 30);
}

TEST(LiveGoLive, StopPhasesShowWhileTheStopThreadRuns)
{
    testsupport::TempDir dir;
    // The desk takes 300 ms to stop, which keeps the stop thread busy long enough for the loop
    // below to see it at work.
    GoLiveRig rig(300);
    ASSERT_TRUE(rig.recordingArmed((dir / "r.mp4").string(), 30));
    rig.engine.StopLiveAsync();
    rig.engine.StopLiveAsync(); // ignored while the first runs
    std::vector<int> phases;
    bool sawStopping = false;
    // Polls without a pause so as to catch short phases. Phase 0 is skipped and equal neighbours
    // are merged: readings of 1, 1, 2, 2, 4 become 1, 2, 4. A phase may be missed between two
    // polls, so only the first, the order and the upper limit are checked.
    while (rig.engine.stopping.load()) {
        const QJsonObject status = rig.status();
        sawStopping = sawStopping || status["stopping"].toBool();
        const int phase = status["stopPhase"].toInt();
        if (phase != 0 && (phases.empty() || phases.back() != phase))
            phases.push_back(phase);
    }
    EXPECT_TRUE(sawStopping);
    ASSERT_FALSE(phases.empty());
    EXPECT_EQ(phases.front(), 1);
    EXPECT_TRUE(std::is_sorted(phases.begin(), phases.end()));
    EXPECT_LE(phases.back(), 4);
    const QJsonObject after = rig.status();
    EXPECT_FALSE(after["stopping"].toBool());
    EXPECT_EQ(after["stopPhase"].toInt(), 0);
    EXPECT_TRUE(after["recordingOk"].toBool());
    // The next preview waits for the stop thread first.
    ASSERT_TRUE(rig.start());
}

TEST(LiveGoLive, ABlockingStopWhileTheStopThreadRunsWaitsForIt)
{
    // A plug-in going away calls the blocking stop; an asynchronous one may still run.
    testsupport::TempDir dir;
    GoLiveRig rig(300);
    ASSERT_TRUE(rig.recordingArmed((dir / "r.mp4").string(), 30));
    rig.engine.StopLiveAsync();
    ASSERT_TRUE(rig.engine.stopping.load());
    auto blocking = std::async(std::launch::async, [&] { return rig.engine.StopLive(); });
    ASSERT_EQ(blocking.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_FALSE(blocking.get());   // the recording was the asynchronous stop's
    EXPECT_TRUE(rig.engine.recordingOk.load());
    // Read straight after the blocking call, with no further wait: it may return only when the
    // asynchronous stop has finished.
    EXPECT_FALSE(rig.engine.stopping.load());
    EXPECT_FALSE(rig.engine.previewRunning.load());
    EXPECT_EQ(probeEntries((dir / "r.mp4").string(), {"-show_entries", "stream=codec_name"}), "h264\naac");
}

TEST(LiveGoLive, ThreadsThatCannotStartLeaveNoFlagBehind)
{
    GoLiveRig rig;
    // Throws what the std::thread constructor throws when the system has no thread to give. The
    // work passed in is never run, so the engine itself has to take back any flag it set
    // beforehand.
    const auto failing = [](std::function<void()>) -> std::thread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
    rig.engine.threadStarter = failing;
    EXPECT_FALSE(rig.start());
    EXPECT_EQ(rig.engine.previewError(), "preview could not start");

    // Without a starter of its own the engine starts threads in the usual way again, as the next
    // line shows.
    rig.engine.threadStarter = nullptr;
    ASSERT_TRUE(rig.start());
    rig.engine.threadStarter = failing;
    rig.engine.GoLive(600, "", "", true, "/nonexistent/r.mp4");
    // The failure happens inside the call, so the flag is checked without waiting. The folder in
    // the path does not exist either, but the text is that of the missing thread: the file is
    // never reached.
    EXPECT_FALSE(rig.engine.starting.load());
    EXPECT_EQ(rig.status()["startError"].toString(), "Live streaming could not start.");

    rig.engine.StopLiveAsync(); // runs on this thread instead
    // The stop has run to its end within the call, so all three flags are final here.
    EXPECT_FALSE(rig.engine.stopping.load());
    EXPECT_FALSE(rig.engine.previewRunning.load());
    EXPECT_FALSE(rig.engine.recordingOk.load());

    // A go-live while a stop is under way is ignored.
    rig.engine.threadStarter = nullptr;
    ASSERT_TRUE(rig.start());
    // Set by hand to stand for a stop under way. No stop thread exists that would clear it, so the
    // test puts it back before the rig is destroyed.
    rig.engine.stopping.store(true);
    rig.engine.GoLive(600, "rtmp://127.0.0.1:1/app", "k", false, "");
    EXPECT_FALSE(rig.engine.starting.load());
    rig.engine.stopping.store(false);
}

TEST(LiveStatus, AnIdleEngineAndAStreamingOne)
{
    LiveEngineWin idle;
    // The whole text is compared, which fixes the names, the order and the idle values of the
    // fields. A field added to the status has to be added here and in the streaming text below.
    EXPECT_EQ(idle.Status(),
              "{\"srcAR\":{},\"running\":false,\"uptimeSec\":0,\"width\":1280,\"height\":720,\"fps\":0,"
              "\"framesSent\":0,\"repeatedSlots\":0,\"lateDropped\":0,\"camera\":false,\"micDead\":false,\"recording\":false,\"starting\":false,"
              "\"stopping\":false,\"recordingOk\":false,\"stopPhase\":0,\"diskError\":false,\"startError\":\"\","
              "\"encoder\":\"\",\"lastError\":\"\",\"outputs\":[]}");

    testsupport::TempDir dir;
    const int port = freeLoopbackPort();
    LoopbackRtmpServer server(port, (dir / "got.flv").string());
    ASSERT_TRUE(server.started());
    GoLiveRig rig;
    ASSERT_TRUE(rig.start());
    rig.engine.GoLive(600, server.url(), "", false, "");
    ASSERT_TRUE(rig.started());
    ASSERT_TRUE(rig.sent(15));
    // StatusAt takes the time as an argument, so offsets from this moment give the same uptime on
    // every machine, with no real waiting.
    const int64_t start = rig.engine.liveStartNs.load();
    // Polls 0.5 s apart give one rate; uptime counts whole seconds from going live.
    const std::string first = rig.engine.StatusAt(start + 1000000000LL);
    const std::string second = rig.engine.StatusAt(start + 1500000000LL);
    const std::regex fps("\"fps\":([0-9]+)");
    std::smatch a, b;
    ASSERT_TRUE(std::regex_search(first, a, fps));
    ASSERT_TRUE(std::regex_search(second, b, fps));
    EXPECT_EQ(a[1].str(), b[1].str());
    EXPECT_GT(std::stoi(a[1].str()), 0);
    // 42.7 s after going live must show as 42: the uptime is cut down to whole seconds, not
    // rounded.
    const std::string later = rig.engine.StatusAt(start + 42700000000LL);
    // The counters and the rate depend on how fast the machine ran. Each is replaced by a letter,
    // so that "framesSent":17 becomes "framesSent":N, and the rest can be compared exactly.
    std::string shown = std::regex_replace(
        std::regex_replace(later, std::regex("\"framesSent\":[0-9]+"), "\"framesSent\":N"), fps, "\"fps\":F");
    shown = std::regex_replace(std::regex_replace(shown, std::regex("\"repeatedSlots\":[0-9]+"), "\"repeatedSlots\":R"),
                               std::regex("\"lateDropped\":[0-9]+"), "\"lateDropped\":L");
    EXPECT_EQ(shown, "{\"srcAR\":{},\"running\":true,\"uptimeSec\":42,\"width\":320,\"height\":180,\"fps\":F,"
                     "\"framesSent\":N,\"repeatedSlots\":R,\"lateDropped\":L,\"camera\":false,\"micDead\":false,\"recording\":false,\"starting\":false,"
                     "\"stopping\":false,\"recordingOk\":false,\"stopPhase\":0,\"diskError\":false,\"startError\":\"\","
                     "\"encoder\":\"CPU\",\"lastError\":\"\",\"outputs\":[]}");
    rig.engine.StopLive();
}

// The status's rate over at least 0.9 s of output from now on, with the slots sent and
// repeated meanwhile.
struct RateOverASecond {
    // Stays -1 when the status has no usable number under "fps", so that a missing rate is not
    // taken for a rate of 0.
    int fps = -1;
    int64_t sent = 0;
    int64_t repeated = 0;
};

RateOverASecond rateOverASecond(LiveEngineWin& engine)
{
    const int64_t from = livetest::steadyNowNs();
    // The text is not needed: this call marks the beginning of the span over which the next one
    // works out its rate.
    engine.StatusAt(from);
    const int64_t sentFrom = engine.framesSent.load(), repeatedFrom = engine.repeatedSlots.load();
    // 30 slots are one second at the rig's rate. The result is not looked at; after a timeout the
    // smaller figures go to the caller, whose checks judge them.
    waitUntil([&] { return engine.framesSent.load() >= sentFrom + 30; }, 20000);
    // The closing time lies at least one second after `from`, even if the slots came early: 30
    // slots in 0.97 s are still read as of 1.0 s. A shorter span could give back the previous
    // rate.
    const std::string text = engine.StatusAt(std::max<int64_t>(livetest::steadyNowNs(), from + 1000000000LL));
    RateOverASecond got;
    got.sent = engine.framesSent.load() - sentFrom;
    got.repeated = engine.repeatedSlots.load() - repeatedFrom;
    got.fps = QJsonDocument::fromJson(QByteArray::fromStdString(text)).object()["fps"].toInt(-1);
    return got;
}

// A camera, a page or a network stream on air that stays open yet brings no new picture
// freezes the program as a stalled clip does: its slots are repeats and the rate falls.
TEST(LiveStatus, AFrozenCameraPageOrStreamCountsItsSlotsAsRepeats)
{
    const struct {
        const char* name;
        const char* window;
        std::function<void(livetest::FakeSourceFactory&)> freeze;
    } cases[] = {
        {"camera", R"({"win":1,"type":"camera","camId":1})",
         [](livetest::FakeSourceFactory& f) {
             // The engine's threads use the fakes while the test changes them, so each freeze
             // takes the lock that guards its data. The 1 inserted here is the camId in the scene
             // text above.
             std::lock_guard lock(f.cameraFigures->mutex);
             f.cameraFigures->frozen.insert(1);
         }},
        {"page", R"({"win":1,"type":"browser","browserUrl":"http://127.0.0.1/page"})",
         [](livetest::FakeSourceFactory& f) {
             std::lock_guard lock(f.mutex);
             for (const auto& page : f.pages)
                 page->silent = true;
         }},
        {"network stream", R"({"win":1,"type":"network","path":"rtmp://127.0.0.1/in/a"})",
         [](livetest::FakeSourceFactory& f) {
             std::lock_guard lock(f.mutex);
             for (const auto& network : f.networks)
                 network->frozen = true;
         }},
    };
    testsupport::TempDir dir;
    const auto measure = [&dir](const auto& c) {
        SCOPED_TRACE(c.name);
        GoLiveRig rig;
        ASSERT_TRUE(rig.start());
        rig.engine.SetScene(std::string(R"({"sceneId":"A","windows":[)") + c.window + "]}");
        // The three runs share one folder, so each recording is named after its case to keep them
        // apart.
        rig.engine.GoLive(600, "", "", true, (dir / (std::string(c.name) + ".part.mp4")).string());
        ASSERT_TRUE(rig.started());
        rig.engine.ArmRecording();
        ASSERT_TRUE(rig.sent(15));
        const RateOverASecond moving = rateOverASecond(rig.engine);
        // Whole-number division: with 30 slots sent the limit is 30 / 4 = 7, so at most 6 may be
        // repeats. This reading comes before the freeze, to show that the figures change because
        // of it.
        EXPECT_LT(moving.repeated, moving.sent / 4) << "a source bringing pictures counted as repeats";
        EXPECT_GE(moving.fps, 20) << rig.engine.Status();

        c.freeze(*rig.factory);
        rateOverASecond(rig.engine); // the pictures taken before the freeze
        const RateOverASecond frozen = rateOverASecond(rig.engine);
        // One slot may still carry a new picture: of 30 sent, at least 29 must be repeats. The
        // rate counts new pictures rather than slots, so it falls to 1 or 0 although the output
        // goes on at full pace.
        EXPECT_GE(frozen.repeated, frozen.sent - 1) << "slots of a frozen source counted as new pictures";
        EXPECT_LE(frozen.fps, 1) << rig.engine.Status();
        rig.engine.StopLive();
    };
    // Each source has an engine of its own and measures its rates over real seconds in
    // which that engine mostly waits for its next slot: the three run side by side.
    std::vector<std::future<void>> runs;
    for (const auto& c : cases)
        runs.push_back(std::async(std::launch::async, [&measure, &c] { measure(c); }));
    // Waits for each run before `cases`, `measure` and `dir` go out of scope, since the threads
    // refer to them. get() also passes on an exception thrown in a run.
    for (auto& run : runs)
        run.get();
}

TEST(LiveStatus, NumbersIgnoreTheLocaleAndTextsStayReadable)
{
    // German numbers use a decimal comma. Written with it, a ratio would read 1,777778, which
    // breaks the JSON.
    ScopedGermanNumbers german;
    ASSERT_EQ(german.error(), "");
    LiveEngineWin engine;
    // 16 / 9 is written with six decimals as 1.777778. The entry that is 0 is left out altogether,
    // so the text goes from "0" straight to "31".
    engine.srcAR[0] = 16.0 / 9.0;
    engine.srcAR[5] = 0.0;
    engine.srcAR[31] = 0.5;
    const std::string text = engine.Status();
    EXPECT_EQ(text.rfind("{\"srcAR\":{\"0\":1.777778,\"31\":0.500000},", 0), 0u) << text;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << text;
    EXPECT_DOUBLE_EQ(doc.object()["srcAR"].toObject()["0"].toDouble(), 1.777778);

    // Quotes and backslashes are escaped, while line breaks and tabs are dropped. Valid UTF-8
    // passes unchanged, and each byte that does not belong to a valid character becomes U+FFFD:
    // the two bytes of the cut character give two of them.
    const struct {
        std::string value;
        const char* written;
    } fields[] = {
        {"say \"no\"\nthen stop", ",\"k\":\"say \\\"no\\\"then stop\""},
        {"back\\slash\ttab", ",\"k\":\"back\\\\slashtab\""},
        {"caf\xC3\xA9", ",\"k\":\"caf\xC3\xA9\""},
        {"bad\xFF byte", ",\"k\":\"bad\xEF\xBF\xBD byte\""},
        {"cut \xE2\x82", ",\"k\":\"cut \xEF\xBF\xBD\xEF\xBF\xBD\""},
    };
    for (const auto& f : fields) {
        std::string out;
        writeJsonTextField(out, "k", f.value);
        EXPECT_EQ(out, f.written);
        // The field is written with a leading comma, ready to follow another one. Dropping that
        // comma and adding braces makes an object the parser has to accept.
        EXPECT_FALSE(QJsonDocument::fromJson(QByteArray::fromStdString("{" + out.substr(1) + "}")).isNull()) << out;
    }
}

// The real desk between a clip window and the recording: the clip's 1 kHz tone is in the
// recorded sound at the window's gain until the window is muted, and silence after.
TEST(LiveGoLive, ARecordingCarriesAClipWindowsToneAtItsGainUntilItIsMuted)
{
    testsupport::TempDir dir;
    const std::string tone = (dir / "tone.mkv").string();
    // A sine of amplitude 0.25 on both channels, stored as uncompressed PCM so that the level is
    // known exactly. Its 30 s are far longer than the recording made from it, which nominally
    // takes about 4.5 s.
    ASSERT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x36:rate=25", "-f", "lavfi", "-i",
                                     "aevalsrc=0.25*sin(2*PI*1000*t)|0.25*sin(2*PI*1000*t):s=48000", "-t", "30",
                                     "-c:v", "mpeg4", "-c:a", "pcm_s16le", QString::fromStdString(tone)}));
    const std::string path = (dir / "tone.part.mp4").string();
    GoLiveRig rig;
    // Replaces the rig's sounding fake with the real desk and real clips. The factory is handed
    // over again before the preview starts.
    rig.factory->deskSounds = false;
    rig.factory->realDesk = true;
    rig.factory->realClips = true;
    rig.engine.setSourceFactory(rig.factory);
    ASSERT_TRUE(rig.start()) << rig.engine.previewError();
    // The engine gives out its desk as a general interface, while the window's sound state is
    // asked of the real port. A null here would mean that a different desk is in use, so the test
    // ends before using it.
    auto* port = dynamic_cast<LiveMixDeskPort*>(rig.engine.desk());
    ASSERT_NE(port, nullptr);
    rig.engine.SetScene(R"({"sceneId":"T","windows":[{"win":1,"type":"video","x":0,"y":0,"w":1,"h":1,"clips":[")" +
                        tone + R"("],"audioOn":true,"gain":0.5}]})");
    // Waits until the window really sounds before going live. Otherwise the clip might still be
    // opening during the stretch of the recording that is measured for the tone.
    ASSERT_TRUE(waitUntil([&] { return port->desk().windowView(1).sound; }, 10000));

    rig.engine.GoLive(600, "", "", true, path);
    ASSERT_TRUE(rig.started());
    rig.engine.ArmRecording();
    // 75 pictures give about 2.5 s with the tone, which covers the stretch from 1.0 to 1.5 s
    // measured below. The 60 sent after the mute add about 2 s, enough for the silent stretch at
    // the end.
    ASSERT_TRUE(rig.sent(75));
    rig.engine.SetWindowAudioEnabled(1, false);
    const int64_t muted = rig.engine.framesSent.load();
    ASSERT_TRUE(rig.sent(muted + 60));
    EXPECT_TRUE(rig.engine.StopLive());

    const std::string raw = (dir / "sound.f32").string();
    ASSERT_TRUE(testsupport::ffmpeg({"-i", QString::fromStdString(path), "-vn", "-f", "f32le", "-ac", "2", "-ar",
                                     "48000", QString::fromStdString(raw)}));
    std::ifstream in(raw, std::ios::binary | std::ios::ate);
    // The stream was opened at its end, so tellg gives the size in bytes. The values are floats
    // with left and right alternating, which makes 48000 * 2 of them a second.
    std::vector<float> sound(static_cast<size_t>(in.tellg()) / sizeof(float));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(sound.data()), std::streamsize(sound.size() * sizeof(float)));
    ASSERT_GT(sound.size(), size_t(48000 * 2 * 3)) << "at least three seconds";
    // Turns seconds into positions in the interleaved values. Multiplying by 2 last makes a slice
    // begin on a left value: slice(1.0, 0.5) covers 96000 up to 144000. Both ends are held within
    // the data.
    const auto slice = [&](double fromSeconds, double seconds) {
        const size_t from = size_t(fromSeconds * 48000) * 2;
        const size_t to = std::min(sound.size(), from + size_t(seconds * 48000) * 2);
        return std::vector<float>(sound.begin() + long(std::min(from, to)), sound.begin() + long(to));
    };
    const auto peakOf = [](const std::vector<float>& v) {
        float peak = 0.0f;
        for (float x : v)
            peak = std::max(peak, std::fabs(x));
        return peak;
    };
    // Half a second in the middle of the sounding part: the tone at half gain, 1 kHz.
    const std::vector<float> sounding = slice(1.0, 0.5);
    // The amplitude of 0.25 at gain 0.5 gives 0.125. The tolerance of about a tenth leaves room
    // for what the lossy AAC encoding changes.
    EXPECT_NEAR(peakOf(sounding), 0.125f, 0.012f);
    int crossings = 0;
    // Steps by 2 to stay on one channel and counts changes of sign. A 1 kHz tone changes sign
    // twice a period, so half a second has 2 * 1000 * 0.5 = 1000 of them.
    for (size_t i = 2; i < sounding.size(); i += 2)
        crossings += (sounding[i - 2] < 0.0f) != (sounding[i] < 0.0f);
    EXPECT_NEAR(crossings, 1000, 20);
    // The last half second: muted.
    const double seconds = double(sound.size()) / 2 / 48000;
    // Begins 0.6 s before the end and lasts 0.5 s, leaving out the last tenth of a second. Decoded
    // AAC need not be exactly zero, so the limit is a small level, about a fortieth of the tone's.
    EXPECT_LT(peakOf(slice(seconds - 0.6, 0.5)), 0.003f);
}
