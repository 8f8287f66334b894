// Reel pictures of every kind a user may pick, written at test time by ffmpeg and
// heif-enc, decoded to RGBA.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../render/render_test_support.h"
#include "plugins/image_reel/reel_picture_decoder.h"
#include "support/test_paths.h"

using namespace tarnwick;
namespace fs = std::filesystem;

namespace {

// Turns one small orange picture into several file formats and checks what the decoders return for
// each. The files are written once for the whole suite into a shared folder, and a shared flag
// records whether every encoder succeeded. The tests that need those files assert the flag first,
// then decode through the general entry point or straight through one back end. The last test uses
// a missing file and a text file to check the failure result and its log lines.
class ReelPictureDecoder : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new testsupport::TempDir;
        // Every other format is encoded from this PNG, so it must be written first; the chain of
        // && stops at the first encoder that fails.
        const std::string png = (*dir / "src.png").string();
        // 64 x 48 orange with a half-transparent band, as RGBA.
        ok = rendertest::ffmpeg({"-f", "lavfi", "-i", "color=c=0xFF8000:s=64x48,format=rgba,"
                                 "geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='if(lt(Y,8),128,255)'",
                                 "-frames:v", "1", png})
             && rendertest::ffmpeg({"-i", png, "-q:v", "2", (*dir / "photo.jpg").string()})
             // Lossless JPEG: stb_image reads only baseline and progressive ones.
             && rendertest::ffmpeg({"-i", png, "-c:v", "ljpeg", "-strict", "-1", "-pix_fmt",
                                    "bgr24", (*dir / "LOSSLESS.JPG").string()})
             && rendertest::ffmpeg({"-i", png, "-c:v", "libwebp", "-lossless", "1",
                                    (*dir / "pic.webp").string()})
             && rendertest::ffmpeg({"-i", png, "-c:v", "libaom-av1", "-still-picture", "1",
                                    "-pix_fmt", "yuv420p", (*dir / "pic.avif").string()})
             && rendertest::run({"heif-enc", "-q", "90", "-o", (*dir / "phone.heic").string(), png});
    }
    static void TearDownTestSuite() { delete dir; }

    // Static because gtest makes a new fixture object for each test, while the folder has to last
    // for all of them. It is null until the suite's set-up has run.
    static inline testsupport::TempDir* dir = nullptr;
    // Stays false unless all the encoders succeed, so a missing encoder fails the tests that
    // assert it instead of skipping them.
    static inline bool ok = false;
};

TEST_F(ReelPictureDecoder, EveryKindDecodesToTightRgba)
{
    ASSERT_TRUE(ok) << "fixtures could not be written";
    // Tolerance 0 asks for the exact colour. Where alpha is false the top band is not looked at,
    // only the middle pixel.
    struct Case {
        const char* file;
        int tolerance; // lossy formats drift a little
        bool alpha;    // the format keeps the transparent band
    } cases[] = {
        {"src.png", 0, true},   {"photo.jpg", 12, false}, {"LOSSLESS.JPG", 4, false},
        {"pic.webp", 0, true}, {"pic.avif", 24, false},  {"phone.heic", 24, false},
    };
    for (const Case& c : cases) {
        ReelDecodedPicture pic;
        ASSERT_TRUE(decodeReelPicture((*dir / c.file).string(), pic)) << c.file;
        // These are ASSERTs because the pixel reads below index into the buffer; a failure ends
        // the test, and later formats are not tried.
        ASSERT_TRUE(pic.valid()) << c.file;
        EXPECT_EQ(pic.width, 64) << c.file;
        EXPECT_EQ(pic.height, 48) << c.file;
        // Pixel (32, 30), at byte (30 * 64 + 32) * 4 = 7808 when rows have no padding. It lies
        // below the transparent band of rows 0 to 7, so its alpha must be 255.
        const uint8_t* mid = &pic.rgba[(size_t(30) * 64 + 32) * 4];
        EXPECT_NEAR(mid[0], 255, c.tolerance) << c.file;
        EXPECT_NEAR(mid[1], 128, c.tolerance) << c.file;
        EXPECT_NEAR(mid[2], 0, c.tolerance) << c.file;
        EXPECT_EQ(mid[3], 255) << c.file;
        if (c.alpha) {
            // Byte 3 is the alpha of the top left pixel, which is inside the band.
            EXPECT_NEAR(pic.rgba[3], 128, 1) << c.file << " keeps its alpha";
        }
    }
}

TEST_F(ReelPictureDecoder, FfmpegPathHandlesWhatStbRefuses)
{
    ASSERT_TRUE(ok);
    // The upper-case name is lower-cased for the jpeg_pipe hint.
    ReelDecodedPicture pic;
    // Calls the back end directly: a success through decodeReelPicture would not show which
    // decoder had read the file.
    EXPECT_TRUE(decodeStillWithFfmpeg((*dir / "LOSSLESS.JPG").string(), pic));
    EXPECT_EQ(pic.width, 64);
    // An item-based HEIC is out of reach of FFmpeg's demuxer here; libheif reads it.
    ReelDecodedPicture heic;
    EXPECT_TRUE(decodeStillWithLibheif((*dir / "phone.heic").string(), heic));
    EXPECT_EQ(heic.height, 48);

    // The search covers the whole path, so a full stop in a folder name counts too. The result is
    // lower-cased, and a path without a full stop gives an empty string.
    EXPECT_EQ(reelPictureExtension("/a.b/c"), "b/c") << "the text after the last full stop";
    EXPECT_EQ(reelPictureExtension("/a/IMG.HeIc"), "heic");
    EXPECT_EQ(reelPictureExtension("/a/noext"), "");
}

TEST_F(ReelPictureDecoder, MissingOrBrokenFilesFailWithBothLines)
{
    const fs::path broken = *dir / "broken.png";
    {
        std::FILE* f = std::fopen(broken.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fputs("not a picture at all", f);
        std::fclose(f);
    }
    // One path fails because there is no file, the other because its content is not a picture
    // despite the name.
    for (const fs::path& p : {*dir / "missing.jpg", broken}) {
        ReelDecodedPicture pic;
        // A stale size is set beforehand, so the checks for 0 prove that a failed decode resets
        // the result.
        pic.width = 5;
        // gtest allows one stderr capture at a time, so each must be fetched before the next
        // starts. The check in between is an EXPECT, which does not leave the loop early.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(decodeReelPicture(p.string(), pic)) << p;
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(pic.rgba.empty());
        EXPECT_EQ(pic.width, 0);
        EXPECT_EQ(pic.height, 0);
        EXPECT_NE(log.find("[ImageReel] decode FAIL (both stb_image and FFmpeg): " + p.string()),
                  std::string::npos)
            << log;
    }
    ReelDecodedPicture pic;
    testing::internal::CaptureStderr();
    decodeReelPicture((*dir / "missing.jpg").string(), pic);
    const std::string log = testing::internal::GetCapturedStderr();
    const size_t open = log.find("[ImageReel] FFmpeg open FAIL: ");
    ASSERT_NE(open, std::string::npos) << log;
    // The loop above has already found the decode line for this same file, so only the order is
    // left to check.
    EXPECT_LT(open, log.find("decode FAIL")) << "the FFmpeg line comes first";
}

} // namespace
