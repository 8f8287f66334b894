// The pure rules of media normalising: reasons, cache names, frame timing, the
// conversion command per source and options, and the converted-video index file.
#include <gtest/gtest.h>

#include <QFile>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

#include "app/services/media_normalize_index.h"
#include "app/services/media_normalize_service.h"
#include "app/utils/atomic_json_file.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/test_files.h"

using testsupport::run;

namespace {

// Feeds hand-filled probes and timestamp lists to the normalising rules and compares the resulting
// chip, flags, file name, timing verdict or ffmpeg arguments with fixed expectations; no
// conversion is started. Probes come from one helper whose defaults (25 fps, aac sound, no colour
// transfer, 3 s) describe an ordinary clip, so a row spells out only what makes it different. The
// index tests do write to disk, inside an isolated home, and the steps of the longer one build on
// the file left by the step before.
NormalizeProbe probeOf(const char* name, const char* codec, const char* pixFmt, int w, int h, double fps = 25,
                       const char* transfer = "", const char* audio = "aac")
{
    NormalizeProbe p;
    p.path = QStringLiteral("/in/") + name;
    p.codec = codec;
    p.pixFmt = pixFmt;
    p.width = w;
    p.height = h;
    p.fps = fps;
    p.colorTransfer = transfer;
    p.audioCodec = audio;
    p.durationSec = 3;
    return p;
}

TEST(NormalizeRules, ReasonsAndFlags)
{
    struct Case {
        NormalizeProbe probe;
        const char* chip;
        bool needs;
        bool highResOnly;
    };
    NormalizeProbe failed = probeOf("x.mp4", "unknown", "unknown", 0, 0);
    failed.probeFailed = true;
    NormalizeProbe vfr = probeOf("v.mp4", "h264", "yuv420p", 1280, 720);
    vfr.isVfr = true;
    // The order of precedence shows where several reasons apply: a ten-bit HEVC clip with a
    // smpte2084 transfer is HDR, without the transfer it is 10-bit, and plain H265 is HEVC. Only
    // the last suffix counts for MTS, in either case, so clip.mts.mp4 has no reason. Size alone
    // gives a chip but never asks for conversion, which is why needs and highResOnly differ in the
    // HD and 4K rows.
    const Case cases[] = {
        {probeOf("a.mp4", "h264", "yuv420p", 1920, 1080), "", false, false},
        {probeOf("a.MTS", "h264", "yuv420p", 1920, 1080), "MTS", true, false},
        {probeOf("clip.M2TS", "h264", "yuv420p", 1920, 1080), "MTS", true, false},
        {probeOf("clip.mts.mp4", "h264", "yuv420p", 1920, 1080), "", false, false},
        {probeOf("a.mp4", "hevc", "yuv420p10le", 1920, 1080, 25, "smpte2084"), "HDR", true, false},
        {probeOf("a.mp4", "hevc", "yuv420p10le", 1920, 1080), "10-bit", true, false},
        {probeOf("a.mp4", "h264", "YUV420P10LE", 1920, 1080), "", false, false},
        {probeOf("a.mp4", "H265", "yuv420p", 1920, 1080), "HEVC", true, false},
        {probeOf("a.mp4", "h264", "yuv420p", 2560, 1440), "HD", false, true},
        {probeOf("a.mp4", "h264", "yuv420p", 3840, 2160), "4K", false, true},
        {vfr, "Smooth", true, false},
        {failed, "Unknown", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.probe.displayName().toStdString() + " " + c.probe.codec.toStdString());
        EXPECT_EQ(c.probe.reasonChip(), c.chip);
        EXPECT_EQ(c.probe.needsConversion(), c.needs);
        EXPECT_EQ(c.probe.isHighResOnly(), c.highResOnly);
    }
    EXPECT_TRUE(vfr.isVfrOnly());
    // The helper puts /in/ in front, so this path mixes both separators; the name must be cut
    // after the last one of either kind.
    EXPECT_EQ(probeOf("C:\\clips\\b.mts", "h264", "yuv420p", 1, 1).displayName(), "b.mts");
}

TEST(NormalizeRules, CacheNames)
{
    // The values fit a hash that starts at 5381 and, per character, multiplies by 33 and then
    // XORs: "abc" gives 177604, 5860902, 193409766, which is 0b873285. Results are padded to eight
    // hex digits. They are pinned because a changed hash would rename copies, and existing ones
    // would no longer be found.
    EXPECT_EQ(MediaNormalizeService::shortHash("abc"), "0b873285");
    EXPECT_EQ(MediaNormalizeService::shortHash(""), "00001505");
    // The readable part loses its suffix and has the space replaced by an underscore; the hash
    // keeps equally named sources apart.
    EXPECT_EQ(MediaNormalizeService::computeCacheFilename("/in/Interview 01.MTS", 1048576, 1700000000000,
                                                          "Interview 01.MTS", "mts1080p30", {}),
              "Interview_01_688e4aa6.mp4");
    EXPECT_TRUE(MediaNormalizeService::computeCacheFilename("/in/.hidden", 1, 2, {}, {}, {}).startsWith(".hidden_"));
    // The extra parentheses are needed because the macro would split its arguments at the commas
    // inside the braces.
    EXPECT_EQ((VideoFixOptions{720, "best", false}.cacheTag()), "h720_best");
    EXPECT_EQ(VideoFixOptions::fast().cacheTag(), "h0_balanced_fast");
}

TEST(NormalizeRules, FrameTiming)
{
    auto steps = [](int n, double step) {
        std::vector<double> t;
        for (int i = 0; i < n; ++i)
            t.push_back(i * step);
        return t;
    };
    using T = MediaNormalizeService::FrameTiming;
    auto same = [](const T& a, bool broken, bool vfr) { return a.isBroken == broken && a.isVfr == vfr; };
    EXPECT_TRUE(same(MediaNormalizeService::analyseFrameTimes(steps(150, 1.0 / 30)), false, false));
    // 150 frames span only 149 intervals, so dividing the frame count by the span would give about
    // 30.2; the tight tolerance rules that out.
    EXPECT_NEAR(MediaNormalizeService::analyseFrameTimes(steps(150, 1.0 / 30)).avgFps, 30, 1e-6);
    EXPECT_TRUE(same(MediaNormalizeService::analyseFrameTimes(steps(5, 0.04)), false, false));
    auto gap = steps(30, 0.04);
    // One pause of 2 s after steady 40 ms steps is a break in the timeline, not a variable rate.
    gap.push_back(gap.back() + 2.0);
    EXPECT_TRUE(same(MediaNormalizeService::analyseFrameTimes(gap), true, false));
    std::vector<double> jitter;
    // Odd frames come 12 ms late, so the intervals alternate between 52 and 28 ms while the mean
    // stays 40 ms: variable, yet not broken.
    for (int i = 0; i < 60; ++i)
        jitter.push_back(i * 0.04 + (i % 2 ? 0.012 : 0));
    EXPECT_TRUE(same(MediaNormalizeService::analyseFrameTimes(jitter), false, true));
    auto dupes = steps(20, 0.04);
    // Time jumps back from 0.76 to 0.04 and eight stamps repeat. That counts as broken, and the
    // variable flag stays off.
    dupes.insert(dupes.end(), {0.04, 0.08, 0.12, 0.16, 0.2, 0.24, 0.28, 0.32});
    EXPECT_TRUE(same(MediaNormalizeService::analyseFrameTimes(dupes), true, false));

    EXPECT_EQ(MediaNormalizeService::parsePtsLines("0.000000,\n\n 0.040 \nN/A\n0.080\n"), (std::vector<double>{0, 0.04, 0.08}));
    // 27.5 lies exactly between 25 and 30 and goes to the lower one. 47.95 becomes 50, so 48 is
    // not among the standard rates, and 12 rises to 24. Zero, negative, infinite and NaN rates
    // fall back to 30.
    const std::pair<double, double> rates[] = {{27.5, 25}, {47.95, 50}, {29.97, 30}, {0, 30}, {-3, 30},
                                               {std::numeric_limits<double>::infinity(), 30}, {std::nan(""), 30}, {12, 24}};
    for (auto [in, out] : rates)
        EXPECT_EQ(MediaNormalizeService::nearestStandardFps(in), out) << in;
}

TEST(NormalizeRules, Commands)
{
    // The .part suffix tells ffmpeg nothing about the container, so every full command below has
    // to name it with -f mp4.
    const QString out = "/out/c.mp4.part";
    auto cmd = [&](const NormalizeProbe& p, std::optional<VideoFixOptions> o, const char* enc = "libx264") {
        return MediaNormalizeService::buildCommand(enc, p, out, o).join(' ');
    };
    const auto mts60 = probeOf("a.MTS", "h264", "yuv420p", 1920, 1080, 60);
    const auto mtsTall = probeOf("a.MTS", "h264", "yuv420p", 2560, 1440, 25);
    struct Case {
        QString command;
        QString expected;
    };
    // MTS sources are held to 1080 lines and 30 fps: 60 fps yields -r 30, and asking for 2160
    // still gives min(ih,1080), while 480 is honoured. The fast option copies the video stream,
    // which rules out scaling and a new rate. The single quotes belong to the filter text, since
    // ffmpeg would otherwise split it at the comma in min(). Rows using section() compare just
    // that part of the command.
    const Case cases[] = {
        {cmd(mts60, std::nullopt),
         "-i /in/a.MTS -c:v libx264 -crf 17 -preset veryfast -pix_fmt yuv420p -vsync cfr -r 30 -c:a aac -b:a 192k "
         "-movflags +faststart -f mp4 /out/c.mp4.part"},
        {cmd(mtsTall, std::nullopt),
         "-i /in/a.MTS -c:v libx264 -crf 17 -preset veryfast -pix_fmt yuv420p -vf scale=-2:'2*trunc(min(ih,1080)/2)' "
         "-c:a aac -b:a 192k -movflags +faststart -f mp4 /out/c.mp4.part"},
        {cmd(mts60, VideoFixOptions::fast()),
         "-i /in/a.MTS -c:v copy -c:a aac -b:a 192k -movflags +faststart -f mp4 /out/c.mp4.part"},
        {cmd(mts60, VideoFixOptions{720, "balanced", true}),
         "-i /in/a.MTS -c:v libx264 -crf 17 -preset veryfast -pix_fmt yuv420p -vf scale=-2:'2*trunc(min(ih,720)/2)' "
         "-vsync cfr -r 30 -c:a aac -b:a 192k -movflags +faststart -f mp4 /out/c.mp4.part"},
        {cmd(mtsTall, VideoFixOptions{2160, "best", false}).section(" -c:a", 0, 0).section("yuv420p ", 1),
         "-vf scale=-2:'2*trunc(min(ih,1080)/2)'"},
        {cmd(mtsTall, VideoFixOptions{480, "best", false}).section(" -c:a", 0, 0).section("yuv420p ", 1),
         "-vf scale=-2:'2*trunc(min(ih,480)/2)'"},
        {cmd(probeOf("h.mp4", "hevc", "yuv420p", 1920, 1080), std::nullopt),
         "-i /in/h.mp4 -c:v libx264 -crf 18 -preset medium -pix_fmt yuv420p -c:a copy -movflags +faststart -f mp4 "
         "/out/c.mp4.part"},
        {cmd(probeOf("h.mp4", "hevc", "yuv420p", 1920, 1080, 25, "", "ac3"), VideoFixOptions{0, "odd", false})
             .section(" -pix_fmt", 1),
         " yuv420p -c:a aac -b:a 128k -movflags +faststart -f mp4 /out/c.mp4.part"},
        {cmd(probeOf("h.mp4", "hevc", "yuv420p", 1920, 1080), VideoFixOptions{0, "best", false}, "h264_amf")
             .section(" -pix_fmt", 0, 0),
         "-i /in/h.mp4 -c:v h264_amf -rc cqp -qp_i 17 -qp_p 17 -qp_b 19 -quality quality"},
        // An odd-sized source is rounded to even sides even without a cap.
        {cmd(probeOf("o.webm", "vp9", "yuv420p10le", 1279, 719), std::nullopt).section(" -c:a", 0, 0).section("yuv420p ", 1),
         "-vf scale='2*trunc(iw/2)':'2*trunc(ih/2)'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.command, c.expected);
    auto vfr = probeOf("v.mp4", "h264", "yuv420p", 1280, 720);
    vfr.isVfr = true;
    vfr.cfrFps = 25;
    EXPECT_TRUE(cmd(vfr, std::nullopt).contains("-vsync cfr -r 25 -c:a copy"));
    // A hostile name stays one argument.
    auto hostile = probeOf("-y it's \"x\" $(touch p).mp4", "hevc", "yuv420p", 64, 64);
    // Checked on the list itself, because the joined string used above no longer shows where one
    // argument ends.
    const QStringList args = MediaNormalizeService::buildCommand("libx264", hostile, out, std::nullopt);
    EXPECT_EQ(args.at(args.indexOf("-i") + 1), hostile.path);
}

TEST(NormalizeIndex, FileRules)
{
    testsupport::IsolatedHome home;
    const QString file = MediaNormalizeIndex::indexFile();
    EXPECT_TRUE(run(MediaNormalizeIndex::loadAll()).empty());
    // Clearing leaves a file with an empty array instead of deleting it.
    ASSERT_TRUE(run(MediaNormalizeIndex::clear()));
    EXPECT_EQ(testsupport::readFile(file), "[]");

    auto entry = [](const char* name, qint64 at) {
        ConvertedEntry e;
        e.filename = name;
        e.convertedAtMs = at;
        e.reason = "MTS";
        return e;
    };
    ASSERT_TRUE(run(MediaNormalizeIndex::add(entry("a.mp4", 1))));
    ASSERT_TRUE(run(MediaNormalizeIndex::add(entry("b.mp4", 2))));
    // Adding a known filename replaces its entry and moves it to the end, hence b.mp4 first and
    // a.mp4 with time 3 second.
    ASSERT_TRUE(run(MediaNormalizeIndex::add(entry("a.mp4", 3))));
    auto all = run(MediaNormalizeIndex::loadAll());
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].filename, "b.mp4");
    EXPECT_EQ(all[1].convertedAtMs, 3);
    // Removing an unknown name still reports success.
    ASSERT_TRUE(run(MediaNormalizeIndex::remove("zzz.mp4")));
    EXPECT_EQ(run(MediaNormalizeIndex::loadAll()).size(), 2u);

    // A malformed element is skipped, never empties the index, and the next change keeps the rest.
    ASSERT_TRUE(testsupport::writeFile(
        file, R"([{"filename":"ok.mp4","durationSec":12,"width":640},{"sourcePath":"/x"},7,"t",)"
              R"({"filename":"bad.mp4","width":"wide"},{"filename":"ok2.mp4","reason":"HEVC"}])"));
    // Two of six elements survive. A missing filename, a bare number, a bare string and a width of
    // the wrong type each drop their element, while absent optional fields do not, as ok2.mp4
    // shows.
    all = run(MediaNormalizeIndex::loadAll());
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].durationSec, 12.0);
    EXPECT_EQ(all[0].width, 640);
    EXPECT_EQ(all[1].reason, "HEVC");
    ASSERT_TRUE(run(MediaNormalizeIndex::add(entry("c.mp4", 4))));
    EXPECT_EQ(run(MediaNormalizeIndex::loadAll()).size(), 3u);
    const auto round = ConvertedEntry::fromJson(all[0].toJson());
    ASSERT_TRUE(round);
    EXPECT_EQ(round->toJson(), all[0].toJson());
}

TEST(NormalizeIndex, QuickChangesKeepEachOther)
{
    testsupport::IsolatedHome home;
    // Both additions are started before either is awaited. If each read the file before the other
    // had written it, the later write would drop the first entry, so the changes have to be
    // applied one after another.
    auto a = MediaNormalizeIndex::add(ConvertedEntry{"a.mp4"});
    auto b = MediaNormalizeIndex::add(ConvertedEntry{"b.mp4"});
    run(std::move(a));
    run(std::move(b));
    EXPECT_EQ(run(MediaNormalizeIndex::loadAll()).size(), 2u);
}

} // namespace
