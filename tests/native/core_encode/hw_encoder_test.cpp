/*
 * Encodes generated RGBA pictures to real files and checks both the result and the failures. A job
 * opens the encoder, feeds frames in index order, then calls finish() and close(); ffprobe reads
 * the finished file back. Other tests read the log to see which encoders were tried before the
 * fallback to libx264. The failure tests make opening or writing fail through missing folders,
 * permissions, a full device and a file size limit, and expect lastError() to carry the cause.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/resource.h>
#include <sys/stat.h>
#include <csignal>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "core/encode/hw_encoder.h"
#include "media_process.h"
#include "support/test_paths.h"

using tarnwick::HwEncoder;

namespace {

// Red and green are gradients over x and y, while red and blue also move with the index, so
// successive frames differ. Values wrap at 256: x = 63 with index 10 gives 252 + 30 = 282, stored
// as 26.
std::vector<uint8_t> testPicture(int w, int h, int index) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = static_cast<uint8_t>(x * 4 + index * 3);
            p[1] = static_cast<uint8_t>(y * 5);
            p[2] = static_cast<uint8_t>(index * 7);
            p[3] = 255;
        }
    return px;
}

// Encodes frames pictures and finishes; false at the first failure (the export's rule).
bool encodeJob(HwEncoder& enc, int w, int h, int frames) {
    for (int i = 0; i < frames; ++i)
        if (!enc.encodeFrame(testPicture(w, h, i).data(), i))
            return false;
    return enc.finish();
}

} // namespace

TEST(HwEncoder, EncodesExactFrameCountH264Yuv420pWithShortGop) {
    testsupport::TempDir dir;
    const std::string out = (dir / "clip.mp4").string();
    constexpr int kW = 64, kH = 48, kFps = 30, kFrames = 90;
    HwEncoder enc;
    ASSERT_TRUE(enc.open(out, kW, kH, kFps, 500000, false, "auto"));
    EXPECT_EQ(enc.encoderName, "libx264");
    ASSERT_TRUE(encodeJob(enc, kW, kH, kFrames));
    // Closed before probing, so that ffprobe reads a file the encoder has let go of.
    enc.close();

    // -count_frames makes ffprobe decode the stream for nb_read_frames, while nb_frames comes from
    // the container. Comparing both catches a header that disagrees with the frames really
    // present.
    auto probe = mediatest::runProcess({"ffprobe", "-v", "error", "-print_format", "json",
                                        "-count_frames", "-show_streams", "-show_entries",
                                        "packet=pts,flags", out});
    ASSERT_EQ(probe.exitCode, 0);
    auto json = nlohmann::json::parse(probe.out);
    ASSERT_EQ(json["streams"].size(), 1u);
    const auto& s = json["streams"][0];
    EXPECT_EQ(s["codec_name"], "h264");
    EXPECT_EQ(s["pix_fmt"], "yuv420p");
    EXPECT_EQ(s["width"], kW);
    EXPECT_EQ(s["height"], kH);
    EXPECT_EQ(s["nb_read_frames"], std::to_string(kFrames));
    EXPECT_EQ(s["nb_frames"], std::to_string(kFrames));
    EXPECT_EQ(s["r_frame_rate"], "30/1");
    EXPECT_EQ(s["duration"], "3.000000");
    EXPECT_EQ(s["color_space"], "smpte170m"); // the matrix swscale converted with
    EXPECT_EQ(s["color_range"], "tv");

    std::vector<long> keyPts;
    for (const auto& p : json["packets"])
        if (p["flags"].get<std::string>().find('K') != std::string::npos)
            keyPts.push_back(p["pts"].get<long>());
    // Packets are listed in file order, which need not be display order, so the times are sorted
    // before the gaps are measured.
    std::sort(keyPts.begin(), keyPts.end());
    ASSERT_GE(keyPts.size(), 3u); // 90 frames at 30 fps: at least one key frame a second
    // 15360 / 30 = 512 ticks a frame. Key frames one second apart differ by 15360 ticks, which is
    // 30 frames and just within the limit.
    const long ticksPerFrame = 512; // mp4 video time base 1/15360 at 30 fps
    for (size_t i = 1; i < keyPts.size(); ++i)
        EXPECT_LE((keyPts[i] - keyPts[i - 1]) / ticksPerFrame, kFps);
}

// triesHardware says whether the log should name a hardware encoder or the requested name; libx264
// is the expected result in either case.
struct SelectionCase {
    const char* label;
    bool forceSoftware;
    const char* requested;
    bool triesHardware;
};

class HwEncoderSelection : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(HwEncoderSelection, FallsBackToLibx264) {
    const auto& c = GetParam();
    testsupport::TempDir dir;
    HwEncoder enc;
    ::testing::internal::CaptureStderr();
    const bool ok = enc.open((dir / "o.mp4").string(), 32, 32, 25, 200000, c.forceSoftware,
                             c.requested);
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ok) << log;
    EXPECT_EQ(enc.encoderName, "libx264");
    // An empty requested name is excluded because find("") matches at position 0 of any log.
    // "AUTO" counts as tried through its own name in the log, "auto" through one of the two
    // hardware names.
    EXPECT_EQ(log.find("h264_qsv") != std::string::npos ||
                  log.find("h264_nvenc") != std::string::npos ||
                  (log.find(c.requested) != std::string::npos && std::string(c.requested) != ""),
              c.triesHardware)
        << log;
}

INSTANTIATE_TEST_SUITE_P(
    Names, HwEncoderSelection,
    ::testing::Values(SelectionCase{"Auto", false, "auto", true},
                      SelectionCase{"Empty", false, "", true},
                      SelectionCase{"NamedNvenc", false, "h264_nvenc", true},
                      SelectionCase{"CapitalAutoIsAName", false, "AUTO", true},
                      SelectionCase{"ForcedSoftwareSkipsQsv", true, "h264_qsv", false},
                      SelectionCase{"Software", false, "software", false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(HwEncoder, CallsBeforeOpenFailAndUsableProbe) {
    HwEncoder enc;
    std::vector<uint8_t> px(16 * 16 * 4);
    EXPECT_FALSE(enc.encodeFrame(px.data(), 0));
    EXPECT_FALSE(enc.finish());
    enc.close();
    enc.close();
    EXPECT_TRUE(HwEncoder::isEncoderUsable("libx264"));
    EXPECT_FALSE(HwEncoder::isEncoderUsable("h264_amf"));
    EXPECT_FALSE(HwEncoder::isEncoderUsable("no_such_encoder"));
}

TEST(HwEncoder, OutputFolderMissingFailsOpen) {
    testsupport::TempDir dir;
    HwEncoder enc;
    EXPECT_FALSE(enc.open((dir / "missing" / "o.mp4").string(), 32, 32, 25, 200000, true, ""));
    EXPECT_NE(enc.lastError().find("Failed to open output"), std::string::npos);
    EXPECT_FALSE(enc.isInitialized());
}

TEST(HwEncoder, ReadOnlyLocationFailsTheJob) {
    testsupport::TempDir dir;
    const auto folder = dir / "locked";
    ASSERT_EQ(mkdir(folder.c_str(), 0555), 0);
    std::string target = (folder / "o.mp4").string();
    // Mode 0555 does not stop root, for whom access() reports the folder as writable, so the
    // target moves to a place that refuses new files even to root.
    if (access(folder.c_str(), W_OK) == 0) // root writes anywhere it may: sysfs refuses
        target = "/sys/tarnwick_encoder_test.mp4";
    HwEncoder enc;
    EXPECT_FALSE(enc.open(target, 32, 32, 25, 200000, true, ""));
    EXPECT_NE(enc.lastError().find("Failed to open output"), std::string::npos);
    chmod(folder.c_str(), 0755);
}

TEST(HwEncoder, FullDeviceFailsTheJobWithItsError) {
    HwEncoder enc;
    // /dev/full can be opened but fails writes with ENOSPC. Buffering decides whether that
    // surfaces in open(), at a frame or in finish(), so the whole job is judged as one result.
    const bool ok = enc.open("/dev/full", 64, 48, 30, 500000, true, "") &&
                    encodeJob(enc, 64, 48, 30);
    EXPECT_FALSE(ok);
    EXPECT_NE(enc.lastError().find("No space left on device"), std::string::npos)
        << enc.lastError();
    EXPECT_FALSE(enc.finish());
    enc.close();
}

// A file that stops growing part way (a disk filling up during the export): the writes of
// later packets or of the trailer fail, and so does the job.
TEST(HwEncoder, WriteFailureMidStreamFailsEncodeOrFinish) {
    testsupport::TempDir dir;
    const std::string out = (dir / "cut.mp4").string();
    HwEncoder enc;
    ASSERT_TRUE(enc.open(out, 64, 48, 30, 2000000, true, ""));

    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    // Going over the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, write() fails with EFBIG and the encoder gets to report it.
    auto previous = signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = old;
    // Lowers just the soft limit, so the old value can be put back. At 2,000,000 bit/s, two
    // seconds of video aim at about 500,000 bytes, far beyond these 16384.
    limited.rlim_cur = 16 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);

    bool ok = true;
    uint32_t seed = 12345;
    std::vector<uint8_t> noise(64 * 48 * 4);
    for (int i = 0; i < 60 && ok; ++i) {
        for (auto& b : noise) {
            // Noise barely compresses, so the output soon reaches the limit, and the fixed seed
            // repeats the same bytes on each run. The top byte is used because the low bits of
            // such a generator repeat after short periods.
            seed = seed * 1664525u + 1013904223u;
            b = static_cast<uint8_t>(seed >> 24);
        }
        ok = enc.encodeFrame(noise.data(), i);
    }
    // The encoder and the muxer may hold data back, so the failed write can first show up when
    // finish() flushes.
    if (ok)
        ok = enc.finish();

    // Limit and signal handling belong to the whole process, so they are restored before the
    // checks, and later tests can write files again.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, previous);
    EXPECT_FALSE(ok);
    EXPECT_NE(enc.lastError().find("too large"), std::string::npos) << enc.lastError();
    EXPECT_FALSE(enc.finish());
}
