// The live H.264 and AAC encoders, checked through what they hand out and through a
// recording probed with ffprobe.
#include "live/output/live_audio_encoder.h"
#include "live/output/live_encoder_thread.h"
#include "live/output/live_muxer.h"
#include "live/output/live_video_encoder.h"

#include "support/ffmpeg_tool.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

using namespace tarnwicklive;

namespace {

// Feeds generated pictures and tones to the live encoders and checks the packets that reach a sink
// callback: their stamps, durations, key frames and count. One test passes the packets of both
// encoders to an MP4 muxer and reads the finished file back with ffprobe. The thread tests hand
// the same pictures to an encoder through a worker thread and expect the packets a direct call
// gives. An encoder has to be open before its codec context is read, and is flushed before the
// packets or the file are judged complete.
std::vector<uint8_t> encoderTestPicture(int w, int h, int index)
{
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
            // The values wrap at 256: at x = 130 in picture 0, red is 260 - 256 = 4. The index
            // terms make neighbouring pictures differ, so a repeated or mixed-up picture is not
            // the same input.
            p[0] = static_cast<uint8_t>(x * 2 + index * 3);
            p[1] = static_cast<uint8_t>(y * 2);
            p[2] = static_cast<uint8_t>(index * 5);
            p[3] = 255;
        }
    return rgba;
}

// Makes interleaved stereo with the same value left and right. The running sample number is the
// caller's and is advanced here, so the sine goes on without a jump from one block to the next:
// after 480 frames the next block starts at sample 480. At 48 kHz the step of 0.0575 radians is
// about 439 Hz.
std::vector<float> encoderTestTone(int frames, int64_t& sample)
{
    std::vector<float> block(static_cast<size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i, ++sample)
        block[2 * i] = block[2 * i + 1] = 0.3f * static_cast<float>(std::sin(sample * 0.0575));
    return block;
}

} // namespace

TEST(LiveVideoEncoder, OpensSoftwareH264WithAKeyFrameEveryTwoSeconds)
{
    LiveVideoEncoder encoder;
    int packets = 0;
    const LivePacketSink none = [&](AVPacket*) {
        ++packets;
        return true;
    };
    EXPECT_FALSE(encoder.encodeFrame(0, none)); // closed
    encoder.flush(none);                        // closed: nothing
    ASSERT_TRUE(encoder.open(160, 96, 30, 800));
    EXPECT_EQ(encoder.encoderName(), "libx264");
    const AVCodecContext* ctx = encoder.codecContext();
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(ctx->time_base.num, 1);
    // Stamps are in microseconds, so the packet stamps below can be compared directly with the
    // values handed to the encoder.
    EXPECT_EQ(ctx->time_base.den, 1000000);
    EXPECT_EQ(ctx->pix_fmt, AV_PIX_FMT_YUV420P);
    EXPECT_GT(ctx->extradata_size, 0); // global header: parameter sets for FLV and MP4

    // no picture converted yet: nothing to repeat
    EXPECT_FALSE(encoder.encodeFrame(0, none));
    EXPECT_EQ(packets, 0);

    std::vector<int64_t> keyPts;
    std::vector<int64_t> pts;
    std::vector<int64_t> durations;
    const LivePacketSink sink = [&](AVPacket* p) {
        pts.push_back(p->pts);
        durations.push_back(p->duration);
        EXPECT_EQ(p->pts, p->dts); // no B-frames
        if (p->flags & AV_PKT_FLAG_KEY)
            keyPts.push_back(p->pts);
        return true;
    };
    // At 30 pictures a second two seconds are 60 pictures, so 130 pictures reach the third key
    // frame, at index 120. Odd indexes repeat the picture before them, which checks that a repeat
    // gets its own packet and stamp.
    for (int i = 0; i < 130; ++i) {
        if (i % 2 == 1) {
            ASSERT_TRUE(encoder.encodeFrame(i * 33333LL, sink)); // the last picture again
        } else {
            const auto picture = encoderTestPicture(160, 96, i);
            ASSERT_TRUE(encoder.encode(picture.data(), i * 33333LL, sink));
        }
    }
    encoder.flush(sink);
    ASSERT_EQ(pts.size(), 130u);
    // Picture 60 is stamped 1,999,980, just under two seconds, so the key frame is expected by
    // picture count and not once 2,000,000 has passed.
    EXPECT_EQ(keyPts, (std::vector<int64_t>{0, 60 * 33333LL, 120 * 33333LL}));
    for (const int64_t d : durations)
        EXPECT_EQ(d, 33333);

    // an empty sink does not stop the encoder; reopening starts over
    ASSERT_TRUE(encoder.open(160, 96, 30, 800));
    const auto picture = encoderTestPicture(160, 96, 0);
    EXPECT_TRUE(encoder.encode(picture.data(), 0, LivePacketSink()));
    encoder.close();
    // Closing twice checks that a closed encoder can be closed again.
    encoder.close();
    EXPECT_FALSE(encoder.encode(picture.data(), 0, sink));
}

TEST(LiveAudioEncoder, CutsResampledBlocksIntoFramesCountingSamplesFromZeroEachRun)
{
    LiveAudioEncoder encoder;
    encoder.flush(LivePacketSink()); // closed: nothing
    // The second run reopens the same encoder object. Stamps that carried on from the first run
    // would fail the check for 0 below.
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(encoder.open(48000, 2, 128));
        const AVCodecContext* ctx = encoder.codecContext();
        ASSERT_EQ(ctx->sample_rate, 44100);
        ASSERT_EQ(ctx->time_base.den, 44100);
        ASSERT_EQ(encoder.frameSize(), 1024);
        std::vector<int64_t> pts;
        const LivePacketSink sink = [&](AVPacket* p) {
            // FFmpeg's AAC encoder stamps packets one frame early (its priming)
            pts.push_back(p->pts + ctx->initial_padding);
            return true;
        };
        int64_t sample = 0;
        // 480 samples at 48 kHz make about 441 pairs: no frame yet
        auto block = encoderTestTone(480, sample);
        ASSERT_TRUE(encoder.encode(block.data(), 480, sink));
        EXPECT_TRUE(pts.empty());
        // one big block gives several frames at once
        block = encoderTestTone(9600, sample);
        ASSERT_TRUE(encoder.encode(block.data(), 9600, sink));
        // By now 10080 samples at 48 kHz have gone in, about 9261 at 44.1 kHz, which is nine whole
        // frames of 1024. Only three are demanded, leaving room for samples still held inside the
        // resampler or encoder.
        ASSERT_GE(pts.size(), 3u);
        EXPECT_EQ(pts[0], 0);
        EXPECT_EQ(pts[1], 1024);
        EXPECT_EQ(pts[2], 2048);
        encoder.flush(sink);
        encoder.close();
    }
}

TEST(LiveVideoEncoder, ThreeSecondsRecordedLandAsNinetyFramesWithSound)
{
    testsupport::TempDir dir;
    const std::string path = (dir / "rec.part.mp4").string();
    LiveVideoEncoder video;
    LiveAudioEncoder audio;
    ASSERT_TRUE(video.open(320, 180, 30, 1000));
    ASSERT_TRUE(audio.open(48000, 2, 128));
    LiveMuxer recording;
    ASSERT_TRUE(recording.openMp4(path, video.codecContext(), audio.codecContext())) << recording.lastError();
    const LivePacketSink videoSink = [&](AVPacket* p) { return recording.writeVideo(p); };
    const LivePacketSink audioSink = [&](AVPacket* p) { return recording.writeAudio(p); };
    int64_t sample = 0;
    for (int f = 0; f < 90; ++f) {
        const auto picture = encoderTestPicture(320, 180, f);
        // Each stamp is worked out from the picture number, so rounding does not add up: picture
        // 89 gets 2,966,666, while 89 steps of 33,333 would give 2,966,637.
        ASSERT_TRUE(video.encode(picture.data(), f * 1000000LL / 30, videoSink));
        // Five blocks of 960 samples are 100 ms at 48 kHz, the time of three pictures. Thirty such
        // rounds give 3 s of sound beside 3 s of picture.
        if (f % 3 == 2)
            for (int b = 0; b < 5; ++b) { // 100 ms of sound every third picture
                const auto block = encoderTestTone(960, sample);
                ASSERT_TRUE(audio.encode(block.data(), 960, audioSink));
            }
    }
    // Both encoders hand over what they still hold before the file is closed; packets left behind
    // would be missing from the 90 frames counted below.
    video.flush(videoSink);
    audio.flush(audioSink);
    ASSERT_TRUE(recording.close()) << recording.lastError();

    const QString file = QString::fromStdString(path);
    EXPECT_EQ(testsupport::ffprobe({"-select_streams", "v:0", "-count_frames", "-show_entries",
                                    "stream=codec_name,nb_read_frames", "-of", "csv=p=0", file}),
              "h264,90");
    EXPECT_EQ(testsupport::ffprobe({"-select_streams", "a:0", "-show_entries", "stream=codec_name,sample_rate", "-of",
                                    "csv=p=0", file}),
              "aac,44100");
    const double duration =
        testsupport::ffprobe({"-select_streams", "v:0", "-show_entries", "stream=duration", "-of", "csv=p=0", file})
            .toDouble();
    // The recording starts both tracks where the AAC encoder's priming frame (1024 samples
    // at 44.1 kHz, 23 ms) begins, so the picture track reads up to that much longer.
    EXPECT_NEAR(duration, 3.0, 0.03);
}

TEST(LiveEncoderThread, EncodesWhatItIsHandedInOrderCopiedOrKeptAsTheCallerWould)
{
    // The stream the compose thread would have encoded itself: pictures and repeats, each
    // picture either copied (the caller writes its buffer again at once) or kept by its
    // owner (the compositor's canvas, held until it is encoded, then let go).
    enum class Way { Direct, Copied, Kept };
    const auto packetsOf = [](Way way) {
        const bool threaded = way != Way::Direct;
        std::vector<std::shared_ptr<std::vector<uint8_t>>> kept;
        // The size stands in for the content: a picture encoded after its buffer was overwritten
        // would most likely change the size though the stamp stayed right.
        std::vector<std::pair<int64_t, int>> packets;
        const LivePacketSink sink = [&](AVPacket* p) {
            packets.emplace_back(p->pts, p->size);
            return true;
        };
        LiveVideoEncoder encoder;
        EXPECT_TRUE(encoder.open(160, 96, 30, 800));
        {
            // The inner scope ends the thread before the final flush, so the encoder is not used
            // from two threads at once. For Direct the thread exists but is handed nothing.
            LiveEncoderThread thread(encoder, sink);
            std::vector<uint8_t> reused(160 * 96 * 4);
            for (int i = 0; i < 40; ++i) {
                const int64_t stamp = i * 33333LL;
                if (i % 3 == 2) {
                    EXPECT_TRUE(threaded ? thread.repeat(stamp) : encoder.encodeFrame(stamp, sink));
                    continue;
                }
                if (way == Way::Kept) {
                    kept.push_back(std::make_shared<std::vector<uint8_t>>(encoderTestPicture(160, 96, i)));
                    EXPECT_TRUE(thread.encode(kept.back()->data(), 160, 96, stamp, kept.back()));
                    continue;
                }
                reused = encoderTestPicture(160, 96, i);
                EXPECT_TRUE(threaded ? thread.encode(reused.data(), 160, 96, stamp)
                                     : encoder.encode(reused.data(), stamp, sink));
                // The caller's buffer is written again at once (the next frame composed).
                std::fill(reused.begin(), reused.end(), uint8_t(0));
            }
            if (threaded) {
                // The sink runs for the worker, so the packet list is read only after the queue
                // has drained.
                thread.drain();
                EXPECT_EQ(packets.size(), 40u) << "all encoded once drained";
            }
            for (const auto& picture : kept)
                EXPECT_EQ(picture.use_count(), 1) << "a kept picture still held once encoded";
        }
        encoder.flush(sink);
        return packets;
    };
    const auto direct = packetsOf(Way::Direct);
    // Without this count, three empty lists would compare equal and the test would pass.
    ASSERT_EQ(direct.size(), 40u);
    EXPECT_EQ(packetsOf(Way::Copied), direct);
    EXPECT_EQ(packetsOf(Way::Kept), direct);
}

TEST(LiveEncoderThread, EndingEncodesWhatIsQueuedAndAFailureIsToldToTheNextCaller)
{
    LiveVideoEncoder encoder;
    ASSERT_TRUE(encoder.open(160, 96, 30, 800));
    int packets = 0;
    const LivePacketSink sink = [&](AVPacket*) {
        ++packets;
        return true;
    };
    const auto picture = encoderTestPicture(160, 96, 0);
    {
        // There is no drain here on purpose: leaving the scope has to encode all ten queued
        // pictures.
        LiveEncoderThread thread(encoder, sink);
        for (int i = 0; i < 10; ++i)
            ASSERT_TRUE(thread.encode(picture.data(), 160, 96, i * 33333LL));
    }
    EXPECT_EQ(packets, 10) << "the queue is encoded before the thread ends";

    encoder.close();
    LiveEncoderThread thread(encoder, sink);
    thread.encode(picture.data(), 160, 96, 0); // fails on the thread: the encoder is closed
    // Waits until the failed encode has happened; otherwise the next hand-over could come before
    // the failure is known.
    thread.drain();
    EXPECT_FALSE(thread.repeat(33333)) << "a failed encode shows at the next hand-over";
}
