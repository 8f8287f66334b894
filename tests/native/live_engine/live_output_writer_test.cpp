// The live output writer against real destinations: a loopback RTMP(S) server, a silent
// listener, a FIFO whose reader stalls, recording files.
#include "live/output/live_muxer.h"

#include "live_output_fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

using namespace tarnwicklive;
using namespace liveoutputtest;

namespace {

bool writeTo(LiveMuxer& writer, AVPacket* p, bool isVideo)
{
    return isVideo ? writer.writeVideo(p) : writer.writeAudio(p);
}

QString probeStreamFrames(const std::string& file, const char* stream)
{
    return testsupport::ffprobe({"-select_streams", stream, "-count_frames", "-show_entries",
                                 "stream=codec_name,nb_read_frames", "-of", "csv=p=0", QString::fromStdString(file)});
}

} // namespace

TEST(LiveMuxerStream, AStreamLandsAsAPlayableFlvWithTheQueueWrittenBeforeTheTrailer)
{
    testsupport::TempDir dir;
    const std::string out = (dir / "out.flv").string();
    LoopbackRtmpServer server(freeLoopbackPort(), out, "SECRETKEY123");
    ASSERT_TRUE(server.started());
    EncodedClip clip;
    ASSERT_TRUE(clip.make(320, 180, 30, 800, 2.0));
    StderrCapture log(dir / "stderr.txt");
    {
        LiveMuxer writer;
        ASSERT_TRUE(writer.openFlv(server.url(), clip.video.codecContext(), clip.audio.codecContext()))
            << writer.lastError();
        for (size_t i = 0; i < clip.packets.size(); ++i)
            ASSERT_TRUE(clip.offer(i, [&](AVPacket* p, bool v) { return writeTo(writer, p, v); }));
        // everything still queued is written before the trailer
        EXPECT_TRUE(writer.close()) << writer.lastError();
        EXPECT_GT(writer.bytesWritten(), 0);
        EXPECT_EQ(writer.droppedPackets(), 0);
    }
    ASSERT_TRUE(server.finish());
    const std::string text = log.release();
    EXPECT_EQ(text.find("SECRETKEY123"), std::string::npos) << text;
    EXPECT_EQ(probeStreamFrames(out, "v:0"), "h264,60");
    EXPECT_TRUE(probeStreamFrames(out, "a:0").startsWith("aac,"));
}

TEST(LiveMuxerStream, ARefusedPortFailsWithConnectFailedAndTheWriterOpensLater)
{
    testsupport::TempDir dir;
    EncodedClip clip;
    ASSERT_TRUE(clip.make(160, 96, 30, 300, 0.5));
    const int port = freeLoopbackPort();
    LiveMuxer writer;
    const std::string url = "rtmp://127.0.0.1:" + std::to_string(port) + "/app/key";
    EXPECT_FALSE(writer.openFlv(url, clip.video.codecContext(), clip.audio.codecContext()));
    EXPECT_EQ(writer.lastError().rfind("connect failed: ", 0), 0u) << writer.lastError();
    EXPECT_GT(writer.lastError().size(), std::string("connect failed: ").size());
    EXPECT_FALSE(writer.writeVideo(clip.packets[0].packet)); // not open
    EXPECT_FALSE(writer.close());                            // nothing was open

    LoopbackRtmpServer server(port, (dir / "out.flv").string());
    ASSERT_TRUE(server.started());
    ASSERT_TRUE(writer.openFlv(url, clip.video.codecContext(), clip.audio.codecContext())) << writer.lastError();
    EXPECT_TRUE(writer.lastError().empty());
    for (size_t i = 0; i < clip.packets.size(); ++i)
        clip.offer(i, [&](AVPacket* p, bool v) { return writeTo(writer, p, v); });
    EXPECT_TRUE(writer.close());
    EXPECT_TRUE(server.finish());
}

TEST(LiveMuxerStream, AbortEndsAnOpenThatASilentListenerHoldsUp)
{
    SilentListener silent;
    EncodedClip clip;
    ASSERT_TRUE(clip.make(160, 96, 30, 300, 0.2));
    LiveMuxer writer;
    std::thread aborter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        writer.setAbort(true);
    });
    const auto begun = std::chrono::steady_clock::now();
    const bool opened = writer.openFlv("rtmp://127.0.0.1:" + std::to_string(silent.port()) + "/app/key",
                                       clip.video.codecContext(), clip.audio.codecContext());
    const auto waited = std::chrono::steady_clock::now() - begun;
    aborter.join();
    EXPECT_FALSE(opened);
    EXPECT_EQ(writer.lastError().rfind("connect failed: ", 0), 0u) << writer.lastError();
    // far below the 15 s the handshake would otherwise wait
    EXPECT_LT(waited, std::chrono::seconds(8));
}

TEST(LiveMuxerStream, DropModeDropsTheBacklogAtFullQueueAndWaitsForAKeyFrame)
{
    testsupport::TempDir dir;
    LoopbackRtmpServer server(freeLoopbackPort(), (dir / "out.flv").string());
    ASSERT_TRUE(server.started());
    EncodedClip clip;
    ASSERT_TRUE(clip.make(640, 360, 30, 20000, 2.0, true)); // noise: big packets fill the socket fast
    StderrCapture log(dir / "stderr.txt");
    LiveMuxer writer;
    writer.setDropMode(true);
    ASSERT_TRUE(writer.openFlv(server.url(), clip.video.codecContext(), clip.audio.codecContext()));
    size_t i = 0;
    const auto offer = [&](size_t index) { return clip.offer(index, [&](AVPacket* p, bool v) { return writeTo(writer, p, v); }); };
    for (; i < 100; ++i)
        offer(i);
    server.pause();
    while (writer.droppedPackets() == 0 && i < 200000) {
        EXPECT_TRUE(offer(i++)); // drop mode never blocks and a drop is no failure
        if (i % 8 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GT(writer.droppedPackets(), 0);
    EXPECT_GE(writer.droppedPackets(), static_cast<int64_t>(LiveMuxer::kQueueFull));

    // until the next key frame nothing is queued, sound included
    const auto& at = [&](size_t index) { return clip.packets[index % clip.packets.size()]; };
    size_t queued = writer.queuedPackets();
    if (queued == 0) {
        int soundDropped = 0;
        for (; !(at(i).isVideo && (at(i).packet->flags & AV_PKT_FLAG_KEY)); ++i) {
            const int64_t before = writer.droppedPackets();
            offer(i);
            EXPECT_EQ(writer.droppedPackets(), before + 1);
            EXPECT_EQ(writer.queuedPackets(), 0u);
            soundDropped += at(i).isVideo ? 0 : 1;
        }
        EXPECT_GT(soundDropped, 0);
        // The key frame is taken again (the writer, if it was only slow rather than stuck,
        // may already have sent it on).
        const int64_t before = writer.droppedPackets();
        offer(i++);
        EXPECT_EQ(writer.droppedPackets(), before);
        EXPECT_LE(writer.queuedPackets(), 1u);
    }
    const std::string text = log.text();
    EXPECT_EQ(countOf(text, "destination too slow - backlog dropped, waiting for the next keyframe"), 1) << text;

    // close with abort discards the backlog and returns although the server hangs
    writer.setAbort(true);
    writer.close();
    EXPECT_EQ(writer.queuedPackets(), 0u);
    server.kill();
}

TEST(LiveMuxerStream, AFailedWriteIsLoggedOnceAndEveryLaterPacketReportsIt)
{
    testsupport::TempDir dir;
    LoopbackRtmpServer server(freeLoopbackPort(), (dir / "out.flv").string());
    ASSERT_TRUE(server.started());
    EncodedClip clip;
    ASSERT_TRUE(clip.make(320, 180, 30, 1500, 2.0));
    StderrCapture log(dir / "stderr.txt");
    LiveMuxer writer;
    ASSERT_TRUE(writer.openFlv(server.url(), clip.video.codecContext(), clip.audio.codecContext()));
    const auto offer = [&](size_t index) { return clip.offer(index, [&](AVPacket* p, bool v) { return writeTo(writer, p, v); }); };
    size_t i = 0;
    for (; i < 30; ++i)
        EXPECT_TRUE(offer(i));
    server.kill();
    while (!writer.writeFailed() && i < 20000) {
        offer(i++);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(writer.writeFailed());
    const std::string error = writer.lastError();
    EXPECT_TRUE(error.rfind("video write failed: ", 0) == 0 || error.rfind("audio write failed: ", 0) == 0) << error;
    // A dead output takes nothing more: refused, not queued, its figures stand still.
    const int64_t bytes = writer.bytesWritten();
    const int64_t dropped = writer.droppedPackets();
    for (int n = 0; n < 20; ++n)
        EXPECT_FALSE(offer(i++));
    EXPECT_EQ(writer.queuedPackets(), 0u);
    EXPECT_EQ(writer.bytesWritten(), bytes);
    EXPECT_EQ(writer.droppedPackets(), dropped);
    // The first error stays the reason: later refusals never overwrite it.
    EXPECT_EQ(writer.lastError(), error);
    writer.close();
    EXPECT_EQ(writer.lastError(), error) << "no trailer is tried on a dead output";
    const std::string text = log.release();
    EXPECT_EQ(countOf(text, "every later write will be refused too"), 1) << text;
}

TEST(LiveMuxerStream, RtmpsSendsTheStreamOnlyToAPeerSignedByATrustedAuthority)
{
    testsupport::TempDir dir;
    TestCertificates certs(dir.path());
    ASSERT_TRUE(certs.ok);
    EncodedClip clip;
    ASSERT_TRUE(clip.make(160, 96, 30, 300, 1.0));
    StderrCapture log(dir / "stderr.txt");

    const std::string refusedOut = (dir / "refused.flv").string();
    {
        LoopbackRtmpServer server(freeLoopbackPort(), refusedOut, "SECRETKEY123", certs.certFile, certs.keyFile);
        ASSERT_TRUE(server.started());
        LiveMuxer writer; // the system's authorities do not know the test CA
        EXPECT_FALSE(writer.openFlv(server.url(), clip.video.codecContext(), clip.audio.codecContext()));
        EXPECT_EQ(writer.lastError().rfind("connect failed: ", 0), 0u) << writer.lastError();
        server.finish(3000);
    }
    // the publish (with the key) never reached the listener: it made no file
    EXPECT_TRUE(!std::filesystem::exists(refusedOut) || std::filesystem::file_size(refusedOut) == 0);

    const std::string out = (dir / "out.flv").string();
    LoopbackRtmpServer server(freeLoopbackPort(), out, "SECRETKEY123", certs.certFile, certs.keyFile);
    ASSERT_TRUE(server.started());
    LiveMuxer writer;
    writer.setCaFile(certs.caFile);
    ASSERT_TRUE(writer.openFlv(server.url(), clip.video.codecContext(), clip.audio.codecContext()))
        << writer.lastError();
    for (size_t i = 0; i < clip.packets.size(); ++i)
        clip.offer(i, [&](AVPacket* p, bool v) { return writeTo(writer, p, v); });
    EXPECT_TRUE(writer.close());
    ASSERT_TRUE(server.finish());
    EXPECT_EQ(probeStreamFrames(out, "v:0"), "h264,30");
    const std::string text = log.release();
    EXPECT_EQ(text.find("SECRETKEY123"), std::string::npos) << text;
}

TEST(LiveMuxerFile, OpenFailuresAndAWriterWithoutSound)
{
    testsupport::TempDir dir;
    EncodedClip clip;
    ASSERT_TRUE(clip.make(160, 96, 30, 300, 0.5));
    LiveMuxer writer;
    EXPECT_FALSE(writer.close()); // never opened
    EXPECT_FALSE(writer.openMp4((dir / "a.mp4").string(), nullptr, nullptr));
    EXPECT_EQ(writer.lastError(), "no video encoder");
    EXPECT_FALSE(writer.openMp4((dir / "missing" / "a.mp4").string(), clip.video.codecContext(), nullptr));
    EXPECT_EQ(writer.lastError().rfind("file could not be created: ", 0), 0u) << writer.lastError();

    const std::string path = (dir / "video_only.mp4").string();
    ASSERT_TRUE(writer.openMp4(path, clip.video.codecContext(), nullptr)) << writer.lastError();
    bool refusedSound = false;
    for (size_t i = 0; i < clip.packets.size(); ++i) {
        const bool queued = clip.offer(i, [&](AVPacket* p, bool v) { return writeTo(writer, p, v); });
        if (clip.packets[i].isVideo) {
            EXPECT_TRUE(queued);
        } else {
            refusedSound = !queued;
        }
    }
    EXPECT_TRUE(refusedSound);
    EXPECT_TRUE(writer.close());
    EXPECT_EQ(testsupport::ffprobe({"-show_entries", "stream=codec_name", "-of", "csv=p=0", QString::fromStdString(path)}),
              "h264");
}

TEST(LiveMuxerFile, AStalledRecordingHoldsProducersBrieflyThenFailsInsteadOfFreezingThem)
{
    testsupport::TempDir dir;
    const std::string fifo = (dir / "rec.part.mp4").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    QProcess reader;
    reader.setStandardOutputFile(QProcess::nullDevice());
    reader.start("cat", {QString::fromStdString(fifo)});
    ASSERT_TRUE(reader.waitForStarted());
    const pid_t readerPid = static_cast<pid_t>(reader.processId());

    EncodedClip clip;
    ASSERT_TRUE(clip.make(640, 360, 30, 20000, 2.0, true));
    StderrCapture log(dir / "stderr.txt");
    LiveMuxer writer;
    ASSERT_TRUE(writer.openMp4(fifo, clip.video.codecContext(), clip.audio.codecContext())) << writer.lastError();
    ::kill(readerPid, SIGSTOP);

    std::atomic<size_t> offered{0};
    std::atomic<bool> refused{false};
    std::atomic<bool> stopFeeding{false};
    std::thread producer([&] {
        for (size_t i = 0; !stopFeeding.load() && i < 100000; ++i) {
            if (!clip.offer(i, [&](AVPacket* p, bool v) { return writeTo(writer, p, v); })) {
                refused = true;
                return;
            }
            offered = i + 1;
        }
    });
    // a short stall: the producer is held at a full queue, then goes on and nothing is lost
    ASSERT_TRUE(waitUntil([&] { return writer.queuedPackets() >= LiveMuxer::kQueueFull; }, 20000));
    // the muxer may still take a few packets into its fragment before its write blocks
    size_t heldAt = offered.load();
    ASSERT_TRUE(waitUntil(
        [&] {
            const size_t before = offered.load();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            heldAt = offered.load();
            return heldAt == before;
        },
        10000));
    EXPECT_EQ(writer.queuedPackets(), LiveMuxer::kQueueFull);
    ::kill(readerPid, SIGCONT);
    ASSERT_TRUE(waitUntil([&] { return offered.load() > heldAt + 50; }, 10000));
    EXPECT_EQ(writer.droppedPackets(), 0);
    EXPECT_FALSE(refused.load());

    // a long stall: after the longest wait the writer fails and refuses what follows
    ::kill(readerPid, SIGSTOP);
    ASSERT_TRUE(waitUntil([&] { return refused.load(); }, 20000));
    producer.join();
    EXPECT_TRUE(writer.writeFailed());
    EXPECT_EQ(writer.lastError(), "the output stalled");
    EXPECT_EQ(writer.queuedPackets(), 0u);
    EXPECT_GT(writer.droppedPackets(), 0);
    EXPECT_FALSE(clip.offer(0, [&](AVPacket* p, bool v) { return writeTo(writer, p, v); }));
    const std::string text = log.text();
    EXPECT_EQ(countOf(text, "the output is falling behind"), 1) << text;
    EXPECT_EQ(countOf(text, "the output stalled"), 1) << text;

    // the reader goes away: the blocked write ends with an error and close returns
    ::kill(readerPid, SIGKILL);
    ::kill(readerPid, SIGCONT);
    reader.waitForFinished(5000);
    writer.close();
}

namespace {

// Descriptors of this process open on `path`.
int openDescriptorsOn(const std::string& path)
{
    int count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        std::error_code linkError;
        if (std::filesystem::read_symlink(entry.path(), linkError).string() == path)
            ++count;
    }
    return count;
}

} // namespace

TEST(LiveMuxerFile, ACloseWhoseWriterNeverReturnsGivesUpAtItsDeadlineAndLeavesTheWriterBehind)
{
    testsupport::TempDir dir;
    const std::string fifo = (dir / "rec.part.mp4").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opened for reading and never read: the pipe fills and the next write blocks.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EncodedClip clip;
    ASSERT_TRUE(clip.make(640, 360, 30, 20000, 1.0, true));
    StderrCapture log(dir / "stderr.txt");
    LiveMuxer writer;
    writer.setCloseDeadlineMs(1000);
    ASSERT_TRUE(writer.openMp4(fifo, clip.video.codecContext(), clip.audio.codecContext())) << writer.lastError();
    // Packets go on until one stays queued: the writer is then stuck in a write. How soon that
    // happens depends on the encoder (the muxer sends a fragment only at a key picture or after a
    // second), so the case feeds rounds of the clip rather than a fixed count.
    // A writer that is not stuck takes a packet within a millisecond or two: the queue is
    // looked at every millisecond, so each packet costs that, not a 20 ms poll.
    const auto drains = [&writer](int withinMs) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(withinMs);
        while (writer.queuedPackets() > 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return writer.queuedPackets() == 0;
    };
    bool stuck = false;
    for (size_t i = 0; i < 20 * clip.packets.size() && !stuck; ++i) {
        clip.offer(i, [&](AVPacket* p, bool v) { return writeTo(writer, p, v); });
        stuck = !drains(300);
    }
    ASSERT_TRUE(stuck);
    ASSERT_GT(writer.bytesWritten(), 0);

    const auto asked = std::chrono::steady_clock::now();
    EXPECT_FALSE(writer.close());
    const auto took = std::chrono::steady_clock::now() - asked;
    EXPECT_GE(took, std::chrono::milliseconds(900));
    EXPECT_LT(took, std::chrono::milliseconds(3000));
    EXPECT_TRUE(writer.leftBehind());
    EXPECT_NE(writer.lastError().find("left behind"), std::string::npos) << writer.lastError();
    EXPECT_EQ(openDescriptorsOn(fifo), 2) << "the reader's and the writer left behind";
    EXPECT_NE(log.release().find("the file is not finished"), std::string::npos);

    // The muxer opens the next file while the old writer still hangs.
    const std::string next = (dir / "next.mp4").string();
    ASSERT_TRUE(writer.openMp4(next, clip.video.codecContext(), clip.audio.codecContext())) << writer.lastError();
    for (size_t i = 0; i < clip.packets.size(); ++i)
        clip.offer(i, [&](AVPacket* p, bool v) { return writeTo(writer, p, v); });
    EXPECT_TRUE(writer.close()) << writer.lastError();
    EXPECT_FALSE(writer.leftBehind());
    EXPECT_EQ(probeStreamFrames(next, "v:0"), "h264,30");

    // The reader goes: the write fails, and the writer left behind closes its output.
    ::close(reader);
    EXPECT_TRUE(waitUntil([&] { return openDescriptorsOn(fifo) == 0; }, 10000));
}

namespace {

// One report line of live_record: "t=3s frames=90 late=0 rec[queued=0 dropped=0 bytes=12345 failed=0]".
struct RecorderFigures {
    int64_t queued = -1, dropped = -1, bytes = -1;
    int failed = -1;
    int64_t frames = -1; // of the program so far
};

RecorderFigures recorderFigures(const std::string& line, const std::string& writer)
{
    RecorderFigures f;
    const size_t at = line.find(writer + "[");
    const size_t framesAt = line.find(" frames=");
    if (at == std::string::npos || framesAt == std::string::npos)
        return f;
    long long queued = 0, dropped = 0, bytes = 0, frames = 0;
    int failed = 0;
    if (std::sscanf(line.c_str() + at + writer.size(), "[queued=%lld dropped=%lld bytes=%lld failed=%d]", &queued,
                    &dropped, &bytes, &failed) == 4 &&
        std::sscanf(line.c_str() + framesAt, " frames=%lld", &frames) == 1)
        f = {queued, dropped, bytes, failed, frames};
    return f;
}

// live_record in real time at a small size (30 frames a second); its report lines, one
// each reportMs, as they come.
class Recorder {
public:
    explicit Recorder(const QStringList& destination, int reportMs = 1000)
    {
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.start(QString::fromStdString(testsupport::builtProgram("bin/live_record")),
                       QStringList{"--size", "320x180", "--fps", "30", "--kbps", "600", "--report-ms",
                                   QString::number(reportMs)} +
                           destination);
        started_ = process_.waitForStarted(10000);
    }
    ~Recorder()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    bool started() const { return started_; }
    // Waits for the next report line that `take` accepts.
    bool next(const std::function<bool(const std::string&)>& take, int timeoutMs = 20000)
    {
        return waitUntil(
            [&] {
                while (process_.canReadLine()) {
                    const std::string line = process_.readLine().toStdString();
                    seen_ += line;
                    if (take(line))
                        return true;
                }
                process_.waitForReadyRead(50);
                return false;
            },
            timeoutMs);
    }
    const std::string& seen() const { return seen_; }
    QString errors() { return QString::fromUtf8(process_.readAllStandardError()); }

private:
    QProcess process_;
    bool started_ = false;
    std::string seen_;
};

} // namespace

// A recording onto a FIFO whose reader goes away, and a stream to a listener killed
// mid-stream: once a write failed, the writer's figures stop and nothing is queued.
TEST(LiveDeadOutput, AfterTheFirstFailedWriteTheFiguresStandStill)
{
    testsupport::TempDir dir;
    const std::string fifo = (dir / "rec.part.mp4").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    QProcess reader;
    reader.setStandardOutputFile(QProcess::nullDevice());
    const std::string streamOut = (dir / "got.flv").string();
    const int port = freeLoopbackPort();
    LoopbackRtmpServer listener(port, streamOut, "deadKey");

    const struct {
        const char* what;
        std::string writer;
        QStringList destination;
        std::function<bool()> setUp;
        std::function<void()> kill;
    } cases[] = {
        {"a FIFO whose reader stops", "rec", {"--record", QString::fromStdString(fifo)},
         [&] {
             reader.start("cat", {QString::fromStdString(fifo)});
             return reader.waitForStarted();
         },
         [&] {
             reader.kill();
             reader.waitForFinished(5000);
         }},
        {"a listener killed mid-stream", "rtmp", {"--rtmp", QString::fromStdString(listener.url())},
         [&] { return listener.started(); }, [&] { listener.kill(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.setUp());
        // Five reports a second: each moment below shows within a fifth of a second.
        Recorder recorder(c.destination, 200);
        ASSERT_TRUE(recorder.started());
        ASSERT_TRUE(recorder.next([&](const std::string& l) { return recorderFigures(l, c.writer).bytes > 20000; }))
            << recorder.seen() << recorder.errors().toStdString();
        c.kill();
        RecorderFigures failedAt;
        ASSERT_TRUE(recorder.next([&](const std::string& l) {
            failedAt = recorderFigures(l, c.writer);
            return failedAt.failed == 1;
        })) << recorder.seen();
        EXPECT_EQ(failedAt.queued, 0);
        // Two more seconds of program (60 frames), every report on the way: the writer takes
        // none of it.
        RecorderFigures later;
        do {
            ASSERT_TRUE(recorder.next([&](const std::string& l) {
                later = recorderFigures(l, c.writer);
                return later.failed >= 0;
            })) << recorder.seen();
            EXPECT_EQ(later.bytes, failedAt.bytes) << recorder.seen();
            EXPECT_EQ(later.queued, 0) << recorder.seen();
            EXPECT_EQ(later.dropped, failedAt.dropped) << recorder.seen();
        } while (later.frames < failedAt.frames + 60);
        const std::string errors = recorder.errors().toStdString();
        EXPECT_EQ(countOf(errors, "every later write will be refused too"), 1) << errors;
    }
}

// Two destinations at once: the killed one fails alone, the other keeps receiving.
TEST(LiveDeadOutput, AMultistreamDestinationThatDiesLeavesTheOtherOnAir)
{
    testsupport::TempDir dir;
    const std::string firstOut = (dir / "first.flv").string();
    const std::string secondOut = (dir / "second.flv").string();
    LoopbackRtmpServer first(freeLoopbackPort(), firstOut, "k1");
    LoopbackRtmpServer second(freeLoopbackPort(), secondOut, "k2");
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(second.started());
    Recorder recorder({"--rtmp", QString::fromStdString(first.url()), "--rtmp", QString::fromStdString(second.url())});
    ASSERT_TRUE(recorder.started());
    const auto bothLive = [](const std::string& l) {
        return countOf(l, "\"state\":\"live\"") == 2;
    };
    ASSERT_TRUE(recorder.next(bothLive)) << recorder.seen() << recorder.errors().toStdString();
    first.kill();
    ASSERT_TRUE(recorder.next([](const std::string& l) {
        return l.find("{\"id\":\"dest1\",\"state\":\"live\"") == std::string::npos &&
               l.find("{\"id\":\"dest2\",\"state\":\"live\"") != std::string::npos;
    })) << recorder.seen();
    const auto size = [&] { return std::filesystem::exists(secondOut) ? std::filesystem::file_size(secondOut) : 0; };
    const auto before = size();
    ASSERT_TRUE(waitUntil([&] { return size() > before + 20000; }, 20000))
        << "the second destination stopped receiving; " << recorder.seen();
    ASSERT_TRUE(recorder.next([](const std::string& l) {
        return l.find("{\"id\":\"dest2\",\"state\":\"live\"") != std::string::npos;
    })) << recorder.seen();
}
