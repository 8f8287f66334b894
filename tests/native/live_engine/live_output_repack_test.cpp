// Repacking live recordings into regular MP4: finished, cut by a crash, damaged, odd.
#include "live/output/live_muxer.h"

#include "live_output_fixture.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

using namespace tarnwicklive;
using namespace liveoutputtest;
namespace fs = std::filesystem;

namespace {

// Makes recordings with the live writer or FFmpeg, cuts or alters some of them, passes them to
// LiveMuxer::repackFile and reads the results back with ffprobe. An empty string from repackFile
// means success; the failure cases compare the error text, or its prefix, and check that no target
// file was left. Frame counts and codec lists are the measure of what survived, and a count of 0
// can also mean that ffprobe gave no number. Each case works in a temporary directory of its own,
// so the file names cannot collide.
int repackFrameCount(const std::string& file, const char* stream)
{
    return testsupport::ffprobe({"-select_streams", stream, "-count_frames", "-show_entries", "stream=nb_read_frames",
                                 "-of", "csv=p=0", QString::fromStdString(file)})
        .toInt();
}

// Gives one "name,type" line per stream in file order, whatever the order of the fields asked for.
// The result is empty for a file that ffprobe cannot read.
QString repackCodecs(const std::string& file)
{
    return testsupport::ffprobe(
        {"-show_entries", "stream=codec_type,codec_name", "-of", "csv=p=0", QString::fromStdString(file)});
}

// A finished recording as the live writer makes it: fragmented MP4, h264 and aac.
bool makeRecording(const std::string& path, double seconds)
{
    EncodedClip clip;
    if (!clip.make(320, 180, 30, 800, seconds))
        return false;
    LiveMuxer writer;
    if (!writer.openMp4(path, clip.video.codecContext(), clip.audio.codecContext()))
        return false;
    for (size_t i = 0; i < clip.packets.size(); ++i)
        clip.offer(i, [&](AVPacket* p, bool v) { return v ? writer.writeVideo(p) : writer.writeAudio(p); });
    // close() writes what is still queued and then the trailer, so its result, not that of the
    // single offers, decides whether the recording counts as made.
    return writer.close();
}

// Reads the whole file into memory; a file that cannot be opened gives an empty string.
std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A count past the end copies the whole file. The temporary stream is closed at the end of its
// statement, so the copy is complete on return.
void copyFirst(const std::string& from, const std::string& to, size_t count)
{
    const std::string bytes = fileBytes(from);
    std::ofstream(to, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(std::min(count, bytes.size())));
}

// The length is rounded down, 0.6 of 1001 bytes being 600, and takes no notice of where MP4 boxes
// begin or end.
void copyPrefix(const std::string& from, const std::string& to, double share)
{
    copyFirst(from, to, static_cast<size_t>(static_cast<double>(fs::file_size(from)) * share));
}

} // namespace

TEST(LiveMuxerRepack, AFinishedRecordingBecomesARegularMp4WithProgressUpToOne)
{
    testsupport::TempDir dir;
    const std::string source = (dir / "live_1.part.mp4").string();
    const std::string target = (dir / "live_1.mp4").string();
    ASSERT_TRUE(makeRecording(source, 3.0));
    const auto sourceSize = fs::file_size(source);

    std::atomic<double> progress{-1.0};
    std::atomic<bool> done{false};
    std::atomic<double> highestBefore{0.0};
    std::thread watcher([&] {
        while (!done.load()) {
            const double p = progress.load();
            // Skips the starting -1.0 and the final 1.0, which leaves the highest value seen while
            // the repack was under way.
            if (p < 1.0 && p > highestBefore.load())
                highestBefore = p;
        }
    });
    const std::string error = LiveMuxer::repackFile(source, target, &progress);
    // Must come before the join, as the watcher loops until it sees this flag.
    done = true;
    watcher.join();
    EXPECT_EQ(error, "");
    EXPECT_EQ(progress.load(), 1.0);
    // Reaching 1.0 is kept for the finished file, so a value such as 0.995 seen during the work
    // would fail here.
    EXPECT_LE(highestBefore.load(), 0.99);
    // 3 s at 30 pictures a second.
    EXPECT_EQ(repackFrameCount(target, "v:0"), 90);
    EXPECT_EQ(repackCodecs(target), "h264,video\naac,audio");
    const QString length = testsupport::ffprobe({"-select_streams", "v:0", "-show_entries", "stream=duration", "-of",
                                                 "csv=p=0", QString::fromStdString(target)});
    // The tolerance is just under one picture (33 ms): 89 pictures would last 2.967 s and fail.
    EXPECT_NEAR(length.toDouble(), 3.0, 0.03) << length.toStdString();
    EXPECT_EQ(fs::file_size(source), sourceSize); // the source is untouched
    EXPECT_FALSE(fs::exists(target + ".tmp"));
    // a regular MP4: one movie box up front of the samples, no fragments
    std::ifstream in(target, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Each fragment of a fragmented MP4 has a "moof" box, so none may turn up in the target.
    EXPECT_EQ(bytes.find("moof"), std::string::npos);
}

TEST(LiveMuxerRepack, RecordingsCutShortStillRepack)
{
    testsupport::TempDir dir;
    const std::string source = (dir / "whole.part.mp4").string();
    ASSERT_TRUE(makeRecording(source, 3.0));
    int lastFrames = 0;
    for (const double share : {0.35, 0.60, 0.90}) {
        const std::string cut = (dir / ("cut_" + std::to_string(int(share * 100)) + ".part.mp4")).string();
        const std::string target = cut + ".mp4";
        copyPrefix(source, cut, share);
        EXPECT_EQ(LiveMuxer::repackFile(cut, target), "") << share;
        // The shares rise, so each longer cut must give more pictures than the one before;
        // starting from 0, the shortest must give at least one.
        const int frames = repackFrameCount(target, "v:0");
        EXPECT_GT(frames, lastFrames) << share;
        EXPECT_EQ(repackCodecs(target), "h264,video\naac,audio") << share;
        lastFrames = frames;
    }
}

// A disk that fills, or a writer killed, while a fragment's header is being written: that
// header is cut, which FFmpeg takes for a broken file as a whole. The whole fragments
// before it are what was written, and they are repacked.
TEST(LiveMuxerRepack, ARecordingCutInsideAFragmentHeaderKeepsTheFragmentsBeforeIt)
{
    testsupport::TempDir dir;
    const std::string source = (dir / "whole.part.mp4").string();
    ASSERT_TRUE(makeRecording(source, 3.0));
    const std::string bytes = fileBytes(source);
    std::vector<size_t> fragments;
    // A box starts with four bytes of size and then its type, so a "moof" found at 1004 belongs to
    // a box that starts at 1000.
    for (size_t at = bytes.find("moof"); at != std::string::npos; at = bytes.find("moof", at + 4))
        fragments.push_back(at - 4);
    ASSERT_GE(fragments.size(), 3u);
    // With three fragments this is index 1, so at least one whole fragment always lies before the
    // cut.
    const size_t header = fragments[fragments.size() / 2];
    // The size is stored big-endian: 00 00 02 10 gives 528. Going through uint8_t keeps bytes from
    // 0x80 up from being sign-extended where char is signed.
    const auto boxSize = [&](size_t at) {
        return size_t(uint8_t(bytes[at])) << 24 | size_t(uint8_t(bytes[at + 1])) << 16 |
               size_t(uint8_t(bytes[at + 2])) << 8 | size_t(uint8_t(bytes[at + 3]));
    };
    const size_t headerSize = boxSize(header);
    // The media data must follow the header directly, or the last row below would not end inside
    // that box's first eight bytes.
    ASSERT_EQ(bytes.compare(header + headerSize + 4, 4, "mdat"), 0);

    // The reference is cut exactly between two fragments. Its picture count is what each cut below
    // has to reach, no more and no less.
    const std::string before = (dir / "before.part.mp4").string();
    copyFirst(source, before, header);
    ASSERT_EQ(LiveMuxer::repackFile(before, before + ".mp4"), "");
    const int wholeFrames = repackFrameCount(before + ".mp4", "v:0");
    ASSERT_GT(wholeFrames, 0);

    // Each length is the size of a cut file. With the header at 1000 and 600 bytes long, the rows
    // cut at 1003, 1008, 1300, 1599 and 1604.
    const struct {
        const char* where;
        size_t length;
    } rows[] = {
        {"in the header's first eight bytes", header + 3},
        {"right after the header's type", header + 8},
        {"in the middle of the header", header + headerSize / 2},
        {"one byte before the header's end", header + headerSize - 1},
        {"in the eight bytes of the media data's box", header + headerSize + 4},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.where);
        const std::string cut = (dir / ("cut_" + std::to_string(row.length) + ".part.mp4")).string();
        copyFirst(source, cut, row.length);
        // An empty answer proves that ffprobe cannot read this cut, so the successful repack below
        // is owed to repackFile's own handling.
        if (row.length == header + headerSize / 2) {
            EXPECT_EQ(repackCodecs(cut), "") << "FFmpeg reads this file as it is: the row shows nothing";
        }
        const std::string target = cut + ".mp4";
        EXPECT_EQ(LiveMuxer::repackFile(cut, target), "");
        EXPECT_EQ(repackFrameCount(target, "v:0"), wholeFrames);
        EXPECT_EQ(repackCodecs(target), "h264,video\naac,audio");
        EXPECT_EQ(fs::file_size(cut), row.length); // the source is untouched
    }
}

TEST(LiveMuxerRepack, OnlyAudioAndVideoAreCopiedAndNeitherIsAnError)
{
    testsupport::TempDir dir;
    const QString d = QString::fromStdString(dir.path().string());
    {
        // The enclosing block closes the stream, which puts the subtitles on disk before ffmpeg
        // opens the file.
        std::ofstream srt(dir / "subs.srt");
        srt << "1\n00:00:00,000 --> 00:00:01,000\nhello\n\n";
    }
    // The three -map options put video, sound and subtitles into the source in that order, so the
    // repack has a stream to leave out.
    ASSERT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:d=1", "-f", "lavfi", "-i",
                                     "sine=d=1", "-i", d + "/subs.srt", "-map", "0", "-map", "1", "-map", "2", "-c:v",
                                     "libx264", "-c:a", "aac", "-c:s", "mov_text", d + "/three.mp4"}));
    ASSERT_EQ(repackCodecs((dir / "three.mp4").string()), "h264,video\naac,audio\nmov_text,subtitle");
    EXPECT_EQ(LiveMuxer::repackFile((dir / "three.mp4").string(), (dir / "two.mp4").string()), "");
    EXPECT_EQ(repackCodecs((dir / "two.mp4").string()), "h264,video\naac,audio");

    ASSERT_TRUE(testsupport::ffmpeg({"-i", d + "/subs.srt", "-c:s", "mov_text", d + "/subs_only.mp4"}));
    EXPECT_EQ(LiveMuxer::repackFile((dir / "subs_only.mp4").string(), (dir / "none.mp4").string()),
              "no audio or video stream");
    EXPECT_FALSE(fs::exists(dir / "none.mp4"));
    EXPECT_FALSE(fs::exists(dir / "none.mp4.tmp"));

    const std::string missing = LiveMuxer::repackFile((dir / "absent.mp4").string(), (dir / "x.mp4").string());
    // rfind from position 0 tests for a prefix; the reason that follows it is left open.
    EXPECT_EQ(missing.rfind("open input: ", 0), 0u) << missing;
    EXPECT_FALSE(fs::exists(dir / "x.mp4"));
}

TEST(LiveMuxerRepack, ADamagedMiddleFailsInsteadOfPassingForAWholeRecording)
{
    testsupport::TempDir dir;
    const std::string source = (dir / "rec.part.mp4").string();
    ASSERT_TRUE(makeRecording(source, 3.0));
    // point the samples of a middle fragment before the start of the file
    std::fstream file(source, std::ios::in | std::ios::out | std::ios::binary);
    // Reading through the buffer iterators does not set the stream's end-of-file state, so the
    // same stream can still seek and write below.
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<size_t> runs;
    for (size_t at = bytes.find("trun"); at != std::string::npos; at = bytes.find("trun", at + 4))
        runs.push_back(at - 4);
    // With three or more runs the middle one is neither first nor last, so there are good samples
    // on both sides of the damage.
    ASSERT_GE(runs.size(), 3u);
    const size_t run = runs[runs.size() / 2];
    // The box holds size, type, one version byte and three flag bytes, which puts the lowest flag
    // byte at offset 11. Its bit 0 says that a data offset is present; without it, offset 16 would
    // hold another field.
    ASSERT_TRUE(bytes[run + 11] & 1); // the run has a data offset
    // The four-byte sample count at offset 12 comes between the flags and the data offset.
    file.seekp(static_cast<std::streamoff>(run + 16));
    // Read as a signed big-endian number this is -2147483648, which takes the samples far before
    // byte 0 of a file this small. The length is given because the text contains zero bytes.
    file.write("\x80\x00\x00\x00", 4);
    // Flushes the change to disk before the repack opens the file.
    file.close();

    const std::string target = (dir / "rec.mp4").string();
    const std::string error = LiveMuxer::repackFile(source, target);
    EXPECT_EQ(error.rfind("read packet: ", 0), 0u) << error;
    EXPECT_FALSE(fs::exists(target));
    EXPECT_FALSE(fs::exists(target + ".tmp"));
}

TEST(LiveMuxerRepack, EqualDecodeTimesComeOutOneTickApart)
{
    testsupport::TempDir dir;
    EncodedClip clip;
    ASSERT_TRUE(clip.make(160, 96, 25, 300, 0.2));
    const std::string source = (dir / "equal.mkv").string();
    AVFormatContext* out = nullptr;
    ASSERT_GE(avformat_alloc_output_context2(&out, nullptr, "matroska", source.c_str()), 0);
    AVStream* stream = avformat_new_stream(out, nullptr);
    avcodec_parameters_from_context(stream->codecpar, clip.video.codecContext());
    // Asks for ticks of one millisecond, the unit of the stamps below.
    stream->time_base = AVRational{1, 1000};
    ASSERT_GE(avio_open(&out->pb, source.c_str(), AVIO_FLAG_WRITE), 0);
    ASSERT_GE(avformat_write_header(out, nullptr), 0);
    // The second picture repeats the first one's time; the others follow at the 40 ms of 25
    // pictures a second.
    const int64_t stamps[] = {0, 0, 40, 80};
    int written = 0;
    for (const auto& p : clip.packets) {
        // Takes the first four video packets and passes over the sound.
        if (!p.isVideo || written == 4)
            continue;
        // The stamps are changed on a clone, which leaves the clip's own packet as it was.
        // av_write_frame does not take the clone over, so it is freed below.
        AVPacket* copy = av_packet_clone(p.packet);
        copy->stream_index = 0;
        copy->pts = copy->dts = stamps[written++];
        copy->duration = 40;
        ASSERT_GE(av_write_frame(out, copy), 0); // matroska takes equal stamps
        av_packet_free(&copy);
    }
    av_write_trailer(out);
    // The file was opened separately from the context and is not closed by freeing it, so it goes
    // first.
    avio_closep(&out->pb);
    avformat_free_context(out);
    ASSERT_EQ(written, 4);

    const std::string target = (dir / "equal.mp4").string();
    ASSERT_EQ(LiveMuxer::repackFile(source, target), "");
    const QString times = testsupport::ffprobe({"-select_streams", "v:0", "-show_entries", "packet=dts,pts",
                                                "-of", "csv=p=0", QString::fromStdString(target)});
    // in ticks of the target's time base (MP4 keeps 1/16000 for a 1/1000 source)
    EXPECT_EQ(times.toStdString(), "0,0\n1,1\n640,640\n1280,1280");
}

TEST(LiveRecordingCrash, ARecordingKilledMidWayIsReadableAndRepacks)
{
    testsupport::TempDir dir;
    const std::string part = (dir / "rec.part.mp4").string();
    QProcess recorder;
    recorder.setProcessChannelMode(QProcess::MergedChannels);
    recorder.start(QString::fromStdString(testsupport::builtProgram("bin/live_record")),
                   {"--size", "320x180", "--fps", "30", "--kbps", "800", "--record", QString::fromStdString(part)});
    ASSERT_TRUE(recorder.waitForStarted());
    QByteArray output;
    ASSERT_TRUE(waitUntil(
        [&] {
            // Also lets QProcess take in output, as no event loop runs here; the short wait keeps
            // the time limit effective.
            recorder.waitForReadyRead(50);
            output += recorder.readAll();
            return output.contains("t=4s");
        },
        30000))
        << output.constData();
    ::kill(static_cast<pid_t>(recorder.processId()), SIGKILL);
    // SIGKILL cannot be caught, so the recorder gets no chance to finish the file. Waiting for its
    // end means the file no longer grows when it is measured.
    recorder.waitForFinished(5000);
    EXPECT_EQ(recorder.exitStatus(), QProcess::CrashExit);
    output += recorder.readAll();
    SCOPED_TRACE(output.constData());
    SCOPED_TRACE(std::to_string(fs::file_size(part)) + " bytes written");

    EXPECT_EQ(repackCodecs(part), "h264,video\naac,audio");
    // Counted on the cut file itself, as the yardstick for the repacked one.
    const int cutFrames = repackFrameCount(part, "v:0");
    EXPECT_GE(cutFrames, 60); // at least 2 s of pictures reached the disk
    const std::string target = (dir / "rec.mp4").string();
    ASSERT_EQ(LiveMuxer::repackFile(part, target), "");
    const int frames = repackFrameCount(target, "v:0");
    EXPECT_GE(frames, cutFrames - 1); // at most the one cut picture is left out
    EXPECT_LE(frames, cutFrames);
    EXPECT_EQ(repackCodecs(target), "h264,video\naac,audio");
}
