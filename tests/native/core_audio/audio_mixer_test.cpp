/*
 * Renders small synthetic WAV files through the audio mixer and decoder and compares the output
 * with values worked out by hand. Mixer tests fill the track list first, then either call prepare
 * and pull blocks as a preview would, or encode straight to a file. Most fixtures are constants or
 * time ramps, so one output sample reveals which tracks sound or which file position plays. The
 * fixtures and the encode check need ffmpeg and ffprobe to run.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "../core_encode/media_process.h"
#include "core/audio/audio_decoder.h"
#include "core/audio/audio_mixer.h"
#include "support/test_paths.h"

using tarnwick::AudioDecoder;
using tarnwick::AudioMixer;
using tarnwick::AudioSourceSpec;

namespace {

// Matches the rate written into the makeWav expression. If the two differ, resampling would
// disturb the frame-exact and near-exact checks.
constexpr int kRate = 44100;

// Stereo float WAV fixtures made by ffmpeg from an expression of t (seconds in the file).
// Stereo, because FFmpeg's mono-to-stereo mix lowers a mono file by 3 dB.
std::string makeWav(const testsupport::TempDir& dir, const std::string& name,
                    const std::string& expr, double seconds) {
    // The expression appears twice, split by a bar, because aevalsrc takes one per channel. 32-bit
    // float samples avoid integer rounding and can hold values above 1.0. A failed ffmpeg run is
    // recorded with EXPECT, since ASSERT cannot be used in a function that returns a value.
    const std::string path = (dir / name).string();
    const std::string src = "aevalsrc=" + expr + "|" + expr + ":s=44100:d=" + std::to_string(seconds);
    EXPECT_TRUE(mediatest::makeLavfi(src, path, {"-c:a", "pcm_f32le"})) << src;
    return path;
}

// In these tests type 0 is ducked under a type 2 voice-over, while type 1 keeps sounding.
AudioSourceSpec track(const std::string& path, int type = 0) {
    AudioSourceSpec t;
    t.path = path;
    t.type = type;
    return t;
}

// The mix through the preview's pull function, in blocks of blockFrames; left channel.
std::vector<float> pull(AudioMixer& mixer, double seconds, int blockFrames) {
    // Each fill continues where the last one stopped, so the mixer must be freshly prepared. Whole
    // blocks are pulled and the surplus is cut: 3.5 s is 154350 frames, which takes 155 blocks of
    // 1000 and drops 650.
    std::vector<float> left;
    std::vector<float> block(static_cast<size_t>(blockFrames) * 2);
    const auto total = static_cast<size_t>(seconds * kRate);
    while (left.size() < total) {
        // A full block is expected even where no track sounds; silence counts as output.
        EXPECT_EQ(mixer.fill(block.data(), blockFrames), blockFrames);
        for (int i = 0; i < blockFrames; ++i)
            left.push_back(block[static_cast<size_t>(i) * 2]);
    }
    left.resize(total);
    return left;
}

// Truncates to a frame index, so the time must lie below the pulled length.
float at(const std::vector<float>& s, double seconds) {
    return s[static_cast<size_t>(seconds * kRate)];
}

} // namespace

TEST(AudioMixer, OffsetStartsAtTheExactFrameInsideABlock) {
    testsupport::TempDir dir;
    // A cosine starts at its peak, making the first audible frame non-zero. A sine would start at
    // 0 and the search below would stop one frame late.
    const auto tone = makeWav(dir, "tone.wav", "0.5*cos(2*PI*440*t)", 1.0);
    AudioMixer mixer;
    mixer.tracks.push_back(track(tone));
    mixer.tracks.back().startOffsetSec = 2.0;
    ASSERT_TRUE(mixer.prepare(3.5, kRate));
    const auto s = pull(mixer, 3.5, 1000); // 88200 falls inside the 89th block
    size_t first = 0;
    while (first < s.size() && s[first] == 0.0f)
        ++first;
    EXPECT_EQ(first, 88200u);
    EXPECT_NEAR(s[88200], 0.5f, 1e-4);
    // The position counts whole pulled blocks, 155000 frames or about 3.515 s, hence the wide
    // tolerance.
    EXPECT_NEAR(mixer.positionSec(), 3.5, 0.03);
}

TEST(AudioMixer, VoiceOverSilencesOrdinaryTracksOnlyWhileItSounds) {
    testsupport::TempDir dir;
    AudioMixer mixer;
    // Each level is a different constant, so every sum identifies which tracks are sounding.
    // Constants cannot show from which file position the bed resumes.
    mixer.tracks.push_back(track(makeWav(dir, "bed.wav", "0.25", 4.0), 0));
    mixer.tracks.push_back(track(makeWav(dir, "music.wav", "0.125", 4.0), 1));
    mixer.tracks.push_back(track(makeWav(dir, "vo.wav", "0.5", 1.0), 2));
    mixer.tracks.back().startOffsetSec = 1.0;
    ASSERT_TRUE(mixer.prepare(3.0, kRate));
    const auto s = pull(mixer, 3.0, 441); // blocks of 10 ms, aligned with the offset
    EXPECT_NEAR(at(s, 0.5), 0.375f, 1e-5);  // bed + music
    EXPECT_NEAR(at(s, 1.5), 0.625f, 1e-5);  // voice-over + music, bed ducked to silence
    EXPECT_NEAR(at(s, 2.5), 0.375f, 1e-5);  // voice-over finished: bed resumes
}

TEST(AudioMixer, SumsAreClippedNotScaled) {
    testsupport::TempDir dir;
    AudioMixer mixer;
    mixer.tracks.push_back(track(makeWav(dir, "a.wav", "0.75", 1.0)));
    mixer.tracks.push_back(track(makeWav(dir, "b.wav", "0.75", 1.0)));
    mixer.tracks.push_back(track(makeWav(dir, "c.wav", "-0.75", 1.0)));
    mixer.tracks.back().startOffsetSec = 0.5;
    mixer.tracks.push_back(track(makeWav(dir, "d.wav", "-0.75", 1.0)));
    mixer.tracks.back().startOffsetSec = 0.5;
    mixer.tracks[0].volume = mixer.tracks[1].volume = 1.0;
    mixer.tracks[0].startOffsetSec = 0.0;
    mixer.tracks[1].startOffsetSec = 0.0;
    ASSERT_TRUE(mixer.prepare(1.0, kRate));
    const auto s = pull(mixer, 1.0, 1024);
    // 0.75 + 0.75 = 1.5 is limited to 1.0. At 0.75 s the zero also shows that limiting follows the
    // full sum: clipping after two tracks would give 1.0 - 1.5 = -0.5.
    EXPECT_FLOAT_EQ(at(s, 0.25), 1.0f);
    // From 0.5 s: 0.75 + 0.75 - 0.75 - 0.75 = 0 until the first two end at 1.0 s.
    EXPECT_NEAR(at(s, 0.75), 0.0f, 1e-6);
}

// The ramp file's value is a quarter of its own time, so the output shows where in the file it plays.
TEST(AudioMixer, TrimmedLoopRepeatsItsWholeSpanForTheWholeStep) {
    testsupport::TempDir dir;
    const auto ramp = makeWav(dir, "ramp.wav", "t/4", 3.0);
    AudioMixer mixer;
    mixer.tracks.push_back(track(ramp, 1));
    mixer.tracks.back().trimStartSec = 1.0;
    mixer.tracks.back().trimEndSec = 1.5;
    mixer.tracks.back().loop = true;
    ASSERT_TRUE(mixer.prepare(5.0, kRate));
    const auto s = pull(mixer, 5.0, 2048);
    // The times fall on both sides of the loop joins. For 3.7 s the remainder is 0.2, so the file
    // position is 1.2 s and the value 0.3. A span of 22050 frames is no multiple of 2048, so joins
    // fall inside blocks.
    for (double tau : {0.1, 0.45, 0.6, 1.2, 2.05, 3.7, 4.3, 4.99}) {
        const double expected = (1.0 + std::fmod(tau, 0.5)) / 4;
        EXPECT_NEAR(at(s, tau), expected, 1e-4) << "at " << tau << " s";
    }
}

TEST(AudioMixer, TrimWithoutLoopEndsAtTrimEndAndLoopWithoutTrimRestartsAtZero) {
    testsupport::TempDir dir;
    const auto ramp = makeWav(dir, "ramp.wav", "t", 1.0);
    AudioMixer once;
    once.tracks.push_back(track(ramp));
    once.tracks.back().trimStartSec = 0.2;
    once.tracks.back().trimEndSec = 0.5;
    ASSERT_TRUE(once.prepare(1.0, kRate));
    auto s = pull(once, 1.0, 1000);
    EXPECT_NEAR(at(s, 0.1), 0.3, 2e-4);
    EXPECT_NEAR(at(s, 0.29), 0.49, 2e-4);
    // The 0.3 s span ends at frame 13230 and this sample is frame 13671, both in the block
    // starting at 13000. Stopping only at block edges would leave sound here.
    EXPECT_EQ(at(s, 0.31), 0.0f); // ended at the trim end, not a block later
    EXPECT_EQ(at(s, 0.9), 0.0f);

    AudioMixer looped;
    looped.tracks.push_back(track(ramp));
    looped.tracks.back().loop = true;
    ASSERT_TRUE(looped.prepare(3.5, kRate));
    s = pull(looped, 3.5, 1000);
    EXPECT_NEAR(at(s, 0.25), 0.25, 2e-4);
    // The third pass, 0.25 s in. The tolerance allows about 88 frames of drift over the joins.
    EXPECT_NEAR(at(s, 2.25), 0.25, 2e-3);
    EXPECT_NEAR(at(s, 3.4), 0.4, 2e-3);
}

TEST(AudioMixer, FailedTrackIsSkippedButMutedOrEmptyOnlyFailsPrepare) {
    testsupport::TempDir dir;
    AudioMixer mixer;
    mixer.tracks.push_back(track((dir / "missing.wav").string()));
    mixer.tracks.push_back(track(makeWav(dir, "ok.wav", "0.25", 1.0)));
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(mixer.prepare(1.0, kRate));
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Track 0 FAILED to open"), std::string::npos) << log;
    EXPECT_NEAR(at(pull(mixer, 1.0, 1024), 0.5), 0.25f, 1e-5);

    AudioMixer silent;
    // Neither an empty path nor a muted track counts as playable, so prepare has nothing to open
    // and returns false, as with an empty list.
    silent.tracks.push_back(track(""));
    silent.tracks.push_back(track(makeWav(dir, "m.wav", "0.25", 1.0)));
    silent.tracks.back().muted = true;
    EXPECT_FALSE(silent.prepare(1.0, kRate));
    AudioMixer none;
    EXPECT_FALSE(none.prepare(1.0, kRate));
}

TEST(AudioMixer, MixAndEncodeFiveSecondsGives220500Frames) {
    testsupport::TempDir dir;
    AudioMixer mixer;
    mixer.tracks.push_back(track(makeWav(dir, "tone.wav", "0.3*sin(2*PI*440*t)", 2.0)));
    mixer.tracks.push_back(track(makeWav(dir, "vo.wav", "0.3*sin(2*PI*660*t)", 1.0), 2));
    mixer.tracks.back().startOffsetSec = 1.0;
    const std::string out = (dir / "mix.m4a").string();
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(mixer.mixAndEncode(out, 5.0, kRate));
    const std::string log = ::testing::internal::GetCapturedStderr();
    // 5 s × 44100 = 220500, although the last source ends at 2 s: the tail is written as silence.
    EXPECT_EQ(mixer.lastSamplesWritten(), 220500);
    EXPECT_NE(log.find("mixAndEncode complete: 220500 samples written"), std::string::npos) << log;
    EXPECT_NE(log.find("(decoders open on cue)"), std::string::npos);

    // The container's time line holds exactly the mixed frames (the encoder's priming and
    // its padding of the last AAC frame are cut by the edit list).
    auto probe = mediatest::runProcess(
        {"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
         "stream=codec_name,sample_rate,channels,duration_ts", "-of", "csv=p=0", out});
    EXPECT_EQ(probe.out, "aac,44100,2,220500\n");
}

TEST(AudioMixer, MixWhereNothingOpensIsAnErrorAndLeavesNoFile) {
    testsupport::TempDir dir;
    AudioMixer mixer;
    mixer.tracks.push_back(track((dir / "gone1.mp3").string()));
    mixer.tracks.push_back(track((dir / "gone2.wav").string()));
    // The second track starts later, so failure must also be reported when a missing file is not
    // due at time zero.
    mixer.tracks.back().startOffsetSec = 1.0;
    const auto out = dir / "mix.m4a";
    EXPECT_FALSE(mixer.mixAndEncode(out.string(), 2.0, kRate));
    EXPECT_FALSE(std::filesystem::exists(out));
    AudioMixer empty;
    EXPECT_FALSE(empty.mixAndEncode(out.string(), 2.0, kRate));
}

TEST(AudioMixer, MixToUnwritableTargetsFails) {
    testsupport::TempDir dir;
    AudioMixer mixer;
    mixer.tracks.push_back(track(makeWav(dir, "tone.wav", "0.3*sin(2*PI*440*t)", 1.0)));
    EXPECT_FALSE(mixer.mixAndEncode("/dev/full", 3.0, kRate)); // container by name: none
    EXPECT_FALSE(mixer.mixAndEncode((dir / "missing" / "mix.m4a").string(), 3.0, kRate));
    // A full disk while writing: the muxer writes ADTS through /dev/full.
    ASSERT_EQ(symlink("/dev/full", (dir / "full.aac").c_str()), 0);
    EXPECT_FALSE(mixer.mixAndEncode((dir / "full.aac").string(), 3.0, kRate));
}

TEST(AudioDecoder, SeekIsSampleAccurate) {
    testsupport::TempDir dir;
    const auto ramp = makeWav(dir, "ramp.wav", "t", 3.0);
    AudioDecoder dec;
    ASSERT_TRUE(dec.open(ramp, kRate, true));
    EXPECT_NEAR(dec.durationSec, 3.0, 0.01);
    float frame[2];
    // Includes a backward seek to 0.0 after forward ones. The ramp's value equals its time, so the
    // tolerance is one and a half frames; 2.5 also requires that decoding does not clip at 1.0.
    for (double t : {1.0, 1.2345, 0.0, 2.5}) {
        ASSERT_TRUE(dec.seek(t));
        ASSERT_EQ(dec.read(frame, 1), 1);
        EXPECT_NEAR(frame[0], t, 1.5 / kRate) << t;
        EXPECT_EQ(frame[0], frame[1]);
    }
}

TEST(AudioDecoder, ResamplesToTheOutputRate) {
    testsupport::TempDir dir;
    const std::string path = (dir / "48k.wav").string();
    ASSERT_TRUE(mediatest::makeLavfi("sine=f=440:sample_rate=48000:d=1", path));
    AudioDecoder dec;
    ASSERT_TRUE(dec.openWithRetry(path, kRate, true));
    std::vector<float> buf(4096 * 2);
    int64_t frames = 0;
    for (int32_t n; (n = dec.read(buf.data(), 4096)) > 0;)
        frames += n;
    // One second at 48000 Hz should become about 44100 frames; the margin of 64 leaves room for
    // resampler edge effects.
    EXPECT_NEAR(static_cast<double>(frames), 44100.0, 64.0);
    // Reading again after the end must keep returning 0.
    EXPECT_EQ(dec.read(buf.data(), 16), 0);
    EXPECT_FALSE(dec.open((dir / "missing.wav").string(), kRate, false));
}
