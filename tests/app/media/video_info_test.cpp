// Media information rows of a real fixture and of hand-made probe answers, the source
// of a converted copy, and the idle pre-processing registry with its guarded folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>

#include <nlohmann/json.hpp>

#include "app/utils/app_dirs.h"
#include "app/services/media_capabilities_service.h"
#include "app/services/media_normalize_index.h"
#include "app/services/video_info_service.h"
#include "app/services/video_preprocess_service.h"
#include "media_fixtures.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/test_files.h"

using testsupport::run;
using Json = nlohmann::ordered_json;
namespace fx = mediafixtures;

namespace {

QString valueOf(const std::vector<VideoInfoService::Row>& rows, const char* label)
{
    for (const auto& [l, v] : rows)
        if (l == label)
            return v;
    return QStringLiteral("<none>");
}

TEST(VideoInfo, RowsOfAFixture)
{
    testsupport::IsolatedHome home;
    const QString clip = home.path("clip.mp4");
    ASSERT_TRUE(fx::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=1", "-pix_fmt", "yuv420p", clip}));
    const auto rows = run(VideoInfoService::probe(clip));
    EXPECT_EQ(valueOf(rows, "FPS (r_frame_rate)"), "25.000  [25/1]");
    EXPECT_EQ(valueOf(rows, "Frame Rate Mode"), "Constant (likely)");
    EXPECT_EQ(valueOf(rows, "Resolution"), "320×240");
    EXPECT_EQ(valueOf(rows, "Video Codec"), "h264");
    // The generated clip has no sound, and that is stated as a closing row of its own instead of
    // being left out.
    EXPECT_EQ(rows.back(), (VideoInfoService::Row{"Audio", "none"}));
    EXPECT_TRUE(run(VideoInfoService::probe(home.path("missing.mp4"))).empty());
}

TEST(VideoInfo, RowRules)
{
    // Numbers arrive as text, as ffprobe writes them. The stray 7 among the streams must be
    // skipped, and "N/A" or an empty profile must omit the row. The two frame rates differ, 30
    // against 25, which makes the mode variable.
    const Json doc = Json::parse(R"({"format":{"format_name":"mov","duration":"12.5","size":"1499","bit_rate":"N/A"},
        "streams":[7,{"codec_type":"video","codec_name":"h264","r_frame_rate":"30/1","avg_frame_rate":"25/1",
                      "profile":"","tags":{"rotate":"90"}},
                   {"codec_type":"audio","codec_name":"aac","sample_rate":"48000","bit_rate":"128456"}]})");
    const auto rows = VideoInfoService::buildRows(doc);
    EXPECT_EQ(valueOf(rows, "Container"), "mov");
    EXPECT_EQ(valueOf(rows, "Duration"), "12.50 s");
    EXPECT_EQ(valueOf(rows, "File Size"), "1.5 KB");
    EXPECT_EQ(valueOf(rows, "Overall Bitrate"), "<none>");
    EXPECT_EQ(valueOf(rows, "Profile"), "<none>");
    EXPECT_EQ(valueOf(rows, "Frame Rate Mode"), "Variable (likely)");
    EXPECT_EQ(valueOf(rows, "Rotation"), "90");
    EXPECT_EQ(valueOf(rows, "Sample Rate"), "48000 Hz");
    // Bit rates are divided by 1000, so 128456 gives 128; file sizes use steps of 1024.
    EXPECT_EQ(valueOf(rows, "Audio Bitrate"), "128 kbps");
    EXPECT_EQ(valueOf(rows, "Audio"), "<none>");
    EXPECT_THROW(VideoInfoService::buildRows(Json::parse(R"({"format":[],"streams":[]})")), std::invalid_argument);

    struct Rate {
        const char* text;
        std::optional<double> fps;
    };
    // A zero denominator or unreadable text gives no rate, but an unreadable numerator counts as
    // zero, so "x/2" is 0 and not empty. Plain decimals are accepted too.
    const Rate rates[] = {{"25/1", 25}, {"30000/1001", 30000.0 / 1001}, {"0/0", {}}, {"", {}}, {"5/0", {}},
                          {"x/2", 0}, {"29.97", 29.97}, {"abc", {}}};
    for (const auto& r : rates)
        EXPECT_EQ(VideoInfoService::fpsOf(r.text), r.fps) << r.text;
    EXPECT_EQ(QString::number(*VideoInfoService::fpsOf("30000/1001"), 'f', 3), "29.970");
    const std::pair<qint64, const char*> sizes[] = {{1023, "1023 B"}, {1499, "1.5 KB"}, {5242880, "5.00 MB"}};
    for (auto [bytes, shown] : sizes)
        EXPECT_EQ(VideoInfoService::fmtBytes(bytes), shown);
    EXPECT_EQ(VideoInfoService::rowsToText("Clip", {{"Container", "QuickTime"}}), "=== Clip ===\nContainer: QuickTime\n");
}

TEST(VideoInfo, OriginalSourceOfACopy)
{
    testsupport::IsolatedHome home;
    ASSERT_TRUE(testsupport::writeFile(home.path("src/a.MTS"), "x"));
    ConvertedEntry kept{"a_0123abcd.mp4", home.path("src/a.MTS")};
    // This source is never written to disk, so its index entry alone must not yield an answer.
    // Entries hold bare filenames, so the lookup has to match on the last part of the path.
    ConvertedEntry gone{"b_0123abcd.mp4", home.path("src/b.MTS")};
    run(MediaNormalizeIndex::add(kept));
    run(MediaNormalizeIndex::add(gone));
    EXPECT_EQ(run(VideoInfoService::originalSourceFor("/dl/tempfileconverted/a_0123abcd.mp4")), kept.sourcePath);
    EXPECT_FALSE(run(VideoInfoService::originalSourceFor("/dl/tempfileconverted/b_0123abcd.mp4")));
    EXPECT_FALSE(run(VideoInfoService::originalSourceFor("/elsewhere/c.mp4")));
}

TEST(VideoPreprocess, IdleRegistryAndGuardedFolder)
{
    testsupport::IsolatedHome home;
    auto& service = VideoPreprocessService::instance();
    const auto state = service.getState("/any.mp4");
    EXPECT_EQ(state.status, PreprocessStatus::idle);
    EXPECT_EQ(state.progress, 0.0);
    EXPECT_FALSE(state.outputPath);
    QSignalSpy changed(&service, &VideoPreprocessService::changed);
    // Cancelling a path without a job still emits the signal once.
    service.cancel("/unknown.mp4");
    EXPECT_EQ(changed.count(), 1);

    const QString dir = VideoPreprocessService::projectCacheDir("p1");
    ASSERT_TRUE(testsupport::writeFile(dir + "/x.mp4", "x"));
    // A bystander outside the project's folder: an id such as "../x" that climbed out could reach
    // it, and an empty id would name no project folder at all. Such ids must throw before anything
    // is deleted.
    ASSERT_TRUE(testsupport::writeFile(AppDirs::cache() + "/x/keep", "x"));
    for (const char* bad : {"../x", "..", "a/b", ""})
        EXPECT_THROW(run(VideoPreprocessService::deleteProjectCache(bad)), std::invalid_argument) << bad;
    EXPECT_TRUE(QFile::exists(AppDirs::cache() + "/x/keep"));
    run(VideoPreprocessService::deleteProjectCache("p1"));
    EXPECT_FALSE(QDir(dir).exists());
    // A project that never had a folder is no error; an exception here would fail the test.
    run(VideoPreprocessService::deleteProjectCache("never"));
}

TEST(MediaCapabilities, AFailedDetectionIsNotAskedAgain)
{
    int calls = 0;
    MediaCapabilitiesService::clearCache();
    // Returning nothing stands for a failed detection. That outcome must be remembered like a
    // result, so three queries lead to one call.
    MediaCapabilitiesService::setDetector([&calls]() -> QCoro::Task<std::optional<Json>> {
        ++calls;
        co_return std::nullopt;
    });
    EXPECT_TRUE(run(MediaCapabilitiesService::availableHardwareEncoders()).isEmpty());
    EXPECT_TRUE(run(MediaCapabilitiesService::availableHardwareEncoders()).isEmpty());
    EXPECT_TRUE(run(MediaCapabilitiesService::detectedAdapters()).empty());
    EXPECT_EQ(calls, 1);
    // The detector holds a reference to the local counter and must be dropped before the test
    // returns.
    MediaCapabilitiesService::setDetector(nullptr);
    MediaCapabilitiesService::clearCache();
    EXPECT_EQ(MediaCapabilitiesService::meta("auto")->vendor, "");
}

} // namespace
