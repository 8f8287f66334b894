// The command splitter, progress times and probe parsing of the ffmpeg service.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <random>

#include "app/services/ffmpeg_service.h"

using Json = nlohmann::ordered_json;

// Each row pairs a command text with the arguments it must give. Outside quotes only a space
// separates, so a tab stays inside its word and two spaces give no empty argument. A quote may
// open in the middle of a word, hides the other kind of quote, and runs to the end of the text if
// it is not closed. An empty quoted pair gives no argument, and a backslash is an ordinary
// character.
TEST(FFmpegSplit, Table)
{
    struct Case {
        QString text;
        QStringList args;
    } cases[] = {
        {"-i '/a b/c.mp4' -vf \"scale=1:2,fps=30\" out.mp4", {"-i", "/a b/c.mp4", "-vf", "scale=1:2,fps=30", "out.mp4"}},
        {"a  b", {"a", "b"}},
        {"'' x", {"x"}},
        {"a\tb c", {"a\tb", "c"}},
        {"pre'quoted part'post", {"prequoted partpost"}},
        {"'unclosed part", {"unclosed part"}},
        {"x\\y", {"x\\y"}},
        {"\"it's\"", {"it's"}},
        {"'" + FFmpegService::safePath("/m/-y it's \"x\" $(touch p).mp4") + "'",
         {"/m/-y it's \"x\" $(touch p).mp4"}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FFmpegService::splitCommand(c.text), c.args) << c.text.toStdString();
}

// The seed is fixed, so every run tries the same 3000 paths and a failure can be repeated.
TEST(FFmpegSplit, FuzzedPathsStayOneArgument)
{
    std::mt19937 rng(7);
    const QString alphabet = QStringLiteral("ab -'\"\\$();\t/.é,:");
    for (int round = 0; round < 3000; ++round) {
        QString path;
        // The length is 1 to 24 and never 0: an empty quoted text gives no argument, so the count
        // of three below would not hold for it.
        const int len = 1 + int(rng() % 24);
        for (int i = 0; i < len; ++i)
            path += alphabet[int(rng() % alphabet.size())];
        // Any text must split without a crash; a quoted safe path is exactly one argument.
        FFmpegService::splitCommand(path);
        const QStringList args = FFmpegService::splitCommand("-i '" + FFmpegService::safePath(path) + "' out.mp4");
        // This must be an ASSERT because the next line indexes args.
        ASSERT_EQ(args.size(), 3) << path.toStdString();
        EXPECT_EQ(args[1], path);
    }
}

TEST(FFmpegProgress, TimesAndLastTime)
{
    // A chunk gives its first time, in milliseconds, and only two fraction digits count: .5 is
    // 500, .123 is 120. 01:02:03.04 is 3600000 + 120000 + 3000 + 40 = 3723040.
    const std::pair<const char*, std::optional<qint64>> cases[] = {
        {"frame=1 time=00:00:05.00 bitrate", 5000},
        {"time=00:00:01.5", 1500},
        {"time=00:00:01.123", 1120},
        {"time=01:02:03.04", 3723040},
        {"time=00:00:01.00 x time=00:00:02.00", 1000},
        {"no time here", std::nullopt},
    };
    for (const auto& [chunk, ms] : cases)
        EXPECT_EQ(FFmpegService::parseProgressTimeMs(chunk), ms) << chunk;
    // Unlike the progress parser this takes the last time, in seconds, and keeps the third digit:
    // 60 + 2.345.
    EXPECT_DOUBLE_EQ(FFmpegService::lastTimeInLog("time=00:00:01.00\ntime=00:01:02.345 speed"), 62.345);
    EXPECT_EQ(FFmpegService::lastTimeInLog("nothing"), 0);
}

TEST(FFmpegProbe, ParsingRules)
{
    EXPECT_NEAR(FFmpegService::parseFps("30000/1001"), 29.97002997, 1e-6);
    EXPECT_EQ(FFmpegService::parseFps("25"), 25);
    EXPECT_EQ(FFmpegService::parseFps("0/0"), 0);
    EXPECT_EQ(FFmpegService::parseFps("x/2"), 0);

    const Json audioOnly{{"streams", Json::array({Json{{"codec_type", "audio"}}})}, {"format", Json::object()}};
    EXPECT_EQ(FFmpegService::parseProbeJson(QByteArray::fromStdString(audioOnly.dump()))["error"], "no video stream");
    EXPECT_TRUE(FFmpegService::parseProbeJson("not json").contains("error"));

    // Rotation comes from the tag or from the side data and is brought into one turn: -90 becomes
    // 270, 450 becomes 90. Text that is no number counts as 0.
    struct Rot {
        Json stream;
        int rotation;
    } rotations[] = {
        {{{"codec_type", "video"}, {"tags", {{"rotate", "90"}}}}, 90},
        {{{"codec_type", "video"}, {"side_data_list", Json::array({Json{{"side_data_type", "Display Matrix"}, {"rotation", -90}}})}}, 270},
        {{{"codec_type", "video"}, {"side_data_list", Json::array({Json{{"side_data_type", "Display Matrix"}, {"rotation", 450}}})}}, 90},
        {{{"codec_type", "video"}, {"tags", {{"rotate", "abc"}}}}, 0},
    };
    for (const auto& r : rotations) {
        const Json doc{{"streams", Json::array({r.stream})}};
        EXPECT_EQ(FFmpegService::parseProbeJson(QByteArray::fromStdString(doc.dump()))["rotation"], r.rotation)
            << r.stream.dump();
    }
    // The container's duration of "0" must not win over the stream's 2.5.
    const Json full{{"streams", Json::array({Json{{"codec_type", "video"}, {"codec_name", "h264"}, {"width", 640},
                                                  {"height", 360}, {"r_frame_rate", "30000/1001"}, {"duration", "2.5"}}})},
                    {"format", {{"duration", "0"}, {"bit_rate", "1234"}}}};
    // The map is const so that reading a key cannot add it, which would upset the size check at
    // the end.
    const Json map = FFmpegService::parseProbeJson(QByteArray::fromStdString(full.dump()));
    EXPECT_EQ(map["codec"], "h264");
    EXPECT_EQ(map["bitrate"], 1234);
    EXPECT_DOUBLE_EQ(map["duration"].get<double>(), 2.5);
    EXPECT_EQ(map["pix_fmt"], "unknown");
    EXPECT_EQ(map["color_space"], "");
    EXPECT_EQ(map["color_range"], "");
    EXPECT_EQ(map.size(), 11u);
}
