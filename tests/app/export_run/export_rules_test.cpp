// The pure rules of the export run: the resource guard's figures and rows, the stall
// watch on an injected clock, the texts of the progress and result views, the ffmpeg
// argument lists and the concat list, the summary body, and the hand-off's file rules.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLockFile>

#include <nlohmann/json.hpp>

#include "app/models/project_model.h"
#include "app/models/studio_data.h"
#include "app/screens/export_screen.h"
#include "app/utils/app_dirs.h"
#include "app/services/export_cmd_builder.h"
#include "app/services/export_handoff.h"
#include "app/services/export_resource_guard.h"
#include "app/services/export_run.h"
#include "app/services/export_scratch_dir.h"
#include "app/services/export_stall_watch.h"
#include "app/services/export_step_audio.h"
#include "app/services/live/live_frame_session.h"
#include "app/services/news_export_store.h"
#include "app/widgets/confetti_overlay.h"
#include "support/isolated_home.h"
#include "support/run_task.h"

using Json = nlohmann::ordered_json;
using testsupport::run;

// Checks the export's side rules without rendering anything: fixed inputs go in, and exact texts,
// figures or argument lists must come out. Small tables place their rows on both sides of a limit.
// Two tests touch the disk, one for scratch folders and copies, one for the store of unsent news;
// both create an IsolatedHome first and build their file names from it. The stall watch runs on a
// clock that the test moves by hand, so its long pauses pass at once.
TEST(ExportGuard, NeedAndShortResources)
{
    // 300 MB is needed even at zero length, and the rest grows with rate and time: 4000k for 60 s
    // adds 72 and gives 372, 8000k adds twice that and gives 444.
    EXPECT_EQ(ExportResourceGuard::needMb(QStringLiteral("8000k"), 60), 444);
    EXPECT_EQ(ExportResourceGuard::needMb(QStringLiteral("8000k"), 0), 300);
    EXPECT_EQ(ExportResourceGuard::needMb(QStringLiteral("fast"), 60), 372); // an unknown rate counts as 4000k

    const QColor red(0xE5, 0x39, 0x35), orange(0xFF, 0x8C, 0x00);
    struct Case {
        const char* name;
        // Free disk, free memory and total memory in MB; 0 means that the figure is unknown, not
        // that nothing is left.
        ExportResourceGuard::Figures figures;
        bool disk, memory;
        QString row;   // the last row's value, "" when no row
        QColor colour; // of that row
    };
    // Free memory is short at 999 MB but not at 1000, and at 799 the row is red instead of orange.
    // With the free figure unknown, a total of up to 3072 MB counts as low. A small total is
    // reported even with 1500 MB free.
    const Case cases[] = {
        {"disk short only", {400, 4096, 8192}, true, false, QStringLiteral("Need about 444 MB, free 400 MB"), red},
        {"free disk unknown", {0, 4096, 8192}, false, false, {}, {}},
        {"free RAM 999", {100000, 999, 8192}, false, true, QStringLiteral("Free 999 MB of 8.0 GB"), orange},
        {"free RAM 799 is critical", {100000, 799, 8192}, false, true, QStringLiteral("Free 799 MB of 8.0 GB"), red},
        {"free RAM 1000", {100000, 1000, 8192}, false, false, {}, {}},
        {"free unknown, total 3072", {100000, 0, 3072}, false, true, QStringLiteral("Total 3.0 GB (low)"), orange},
        {"free unknown, total 3073", {100000, 0, 3073}, false, false, {}, {}},
        {"ample free, small total", {100000, 1500, 3000}, false, true, QStringLiteral("Free 1.5 GB of 2.9 GB"), orange},
        {"nothing known", {0, 0, 0}, false, false, {}, {}},
    };
    for (const Case& c : cases) {
        const auto v = ExportResourceGuard::evaluate(444, c.figures);
        EXPECT_EQ(v.diskShort, c.disk) << c.name;
        EXPECT_EQ(v.memoryShort, c.memory) << c.name;
        if (c.row.isEmpty()) {
            EXPECT_TRUE(v.rows.empty()) << c.name;
        } else {
            // Must be an ASSERT, since back() on an empty vector is undefined.
            ASSERT_EQ(v.rows.size(), 1u) << c.name;
            EXPECT_EQ(v.rows.back().value, c.row) << c.name;
            EXPECT_EQ(v.rows.back().color, c.colour) << c.name;
        }
    }
    EXPECT_EQ(ExportResourceGuard::sizeText(1536), QStringLiteral("1.5 GB"));
    EXPECT_EQ(ExportResourceGuard::sizeText(1023), QStringLiteral("1023 MB"));
}

TEST(ExportStallWatch, LinesOnAnInjectedClock)
{
    QStringList lines;
    ExportStallWatch watch([&](const QString& l) { lines << l; });
    QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000);
    // Set before start, so that the start time comes from the same clock; the "15s elapsed" of the
    // first heartbeat depends on it.
    watch.setClock([&] { return now; });
    watch.start(2);
    // Reports 0.05, 0.12, 0.13, 0.31: three tenths are new.
    for (double f : {0.05, 0.12, 0.13, 0.31})
        watch.tick(f, 0.3 + f / 3);
    // 0.12 and 0.13 fall in the same tenth, so the second adds no line. The overall figure is 0.3
    // plus a third of the step's: 0.31 gives 0.403, shown as 40%.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Step 2 progress 5% (overall 32%)"), QStringLiteral("Step 2 progress 12% (overall 34%)"),
                                  QStringLiteral("Step 2 progress 31% (overall 40%)")}));
    lines.clear();
    // 65 s without progress, checked every 5 s: STALL at 20, 40 and 60 s; heartbeats at 15 s steps.
    for (int s = 5; s <= 65; s += 5) {
        now = now.addSecs(5);
        watch.check();
        watch.beat();
    }
    const QStringList stalls = lines.filter(QStringLiteral("STALL"));
    // One line for each full 20 s without progress: 65 s holds three of them, and the 5 s left
    // over add none.
    ASSERT_EQ(stalls.size(), 3);
    EXPECT_EQ(stalls[0], QStringLiteral("STALL: step 2, no progress for 20s at step 31% (overall 40%) — native phase: "));
    EXPECT_TRUE(stalls[1].contains(QStringLiteral("for 40s")));
    EXPECT_TRUE(stalls[2].contains(QStringLiteral("for 60s")));
    EXPECT_EQ(lines.filter(QStringLiteral("HEARTBEAT")).first(), QStringLiteral("HEARTBEAT: step 2 at 31%, 15s elapsed"));
    EXPECT_EQ(watch.secondsSinceProgress(), 65);
    // The same overall figure again is no progress; a new one resets the count.
    watch.tick(0.5, 0.3 + 0.31 / 3);
    // The step figure rose from 31% to 50%, but the overall figure is the same sum as the loop's
    // last one, bit for bit, and the overall figure decides.
    EXPECT_EQ(watch.secondsSinceProgress(), 65);
    watch.tick(0.5, 0.5);
    // Cleared so that the STALL lines of the long pause do not count below. 15 s after the new
    // progress is still quiet; 20 s brings a line again.
    lines.clear();
    now = now.addSecs(15);
    watch.check();
    EXPECT_TRUE(lines.filter(QStringLiteral("STALL")).isEmpty());
    now = now.addSecs(5);
    watch.check();
    EXPECT_EQ(lines.filter(QStringLiteral("STALL")).size(), 1);
    watch.stop();
    EXPECT_FALSE(watch.running());
}

TEST(ExportTexts, EtaSizesDurationsAndEncoders)
{
    struct Eta {
        double progress;
        qint64 elapsedMs;
        QString text;
    };
    // The estimate is elapsed × (1 − progress) / progress: 30 s at 0.03 gives 30 × 0.97 / 0.03 =
    // 970 s, or 16m 10s. Below 0.03, or with no time elapsed, the label stays empty.
    for (const Eta& c : {Eta{0.0299, 30000, {}}, Eta{0.03, 30000, QStringLiteral("About 16m 10s left")},
                         Eta{0.5, 30000, QStringLiteral("About 30s left")}, Eta{0.5, 130000, QStringLiteral("About 2m 10s left")},
                         Eta{1.0, 130000, QStringLiteral("Almost done…")}, Eta{0.5, 0, {}}})
        EXPECT_EQ(ExportRun::etaLabel(c.progress, c.elapsedMs, true), c.text) << c.progress << " " << c.elapsedMs;
    EXPECT_EQ(ExportRun::etaLabel(0.5, 30000, false), QString());

    // The unit is chosen from the bytes before rounding: 1048575 is one byte short of 1 MB, so it
    // stays in KB, and 1023.999 then rounds to 1024.0.
    const std::pair<qint64, const char*> sizes[] = {{1023, "1023 B"}, {1024, "1.0 KB"}, {1048575, "1024.0 KB"},
                                                    {1048576, "1.0 MB"}, {1073741824, "1.0 GB"}};
    for (const auto& [bytes, text] : sizes)
        EXPECT_EQ(ExportScreen::formatFileSize(bytes), QString::fromLatin1(text)) << bytes;

    // Fractions of a second are cut, not rounded: 125.9 s is 2 minutes and 5 seconds.
    EXPECT_EQ(ExportRun::formatDuration(125.9), QStringLiteral("02:05"));
    EXPECT_EQ(ExportRun::formatDuration(3725.4), QStringLiteral("1:02:05")); // hours shown from one hour

    EXPECT_EQ(ExportRun::encoderLabel(Json{{"encoderId", 7}, {"encoderType", 1}}), QStringLiteral("Hardware (HW)"));
    EXPECT_EQ(ExportRun::encoderLabel(Json{{"encoderId", 7}, {"encoderType", 0}}), QStringLiteral("Software (SW)"));
    EXPECT_EQ(ExportRun::encoderLabel(Json::object()), QStringLiteral("unknown (engine sent no report)"));
    // Id 0 names the software encoder without a type being given, and it may arrive as a
    // floating-point number.
    EXPECT_EQ(ExportRun::encoderLabel(Json{{"encoderId", 0.0}}), QStringLiteral("Software x264 (SW)"));

    // An unreadable number falls back by its suffix: "fastk" and plain "abc" give 1.5 million,
    // "xM" gives one million. The resource guard's estimate has a different fallback, 4000k.
    const std::pair<const char*, std::int64_t> rates[] = {{"5000k", 5000000}, {"2M", 2000000}, {"fastk", 1500000},
                                                          {"abc", 1500000},   {"xM", 1000000},   {"800000", 800000}};
    for (const auto& [text, bps] : rates)
        EXPECT_EQ(ExportCmdBuilder::bitrateToBps(QString::fromLatin1(text)), bps) << text;

    EXPECT_DOUBLE_EQ(ConfettiOverlay::opacityAt(0.85), 0.5);
    EXPECT_DOUBLE_EQ(ConfettiOverlay::opacityAt(0.5), 1.0);
}

TEST(ExportCommands, ArgumentListsAndTheConcatList)
{
    // Inside single quotes the concat list has no escape, so a quote in a name becomes '\'':
    // close, escaped quote, reopen. No newline follows the last entry.
    EXPECT_EQ(ExportStepAudio::concatListContent({QStringLiteral("/a/it's.mp4"), QStringLiteral("/b/c.mp4")}),
              QStringLiteral("file '/a/it'\\''s.mp4'\nfile '/b/c.mp4'"));
    // atrim keeps the original timestamps, so each range is reset to zero before the join;
    // otherwise the second would still begin at 5 s.
    EXPECT_EQ(ExportStepAudio::segmentFilter({{1.0, 3.0}, {5.0, 6.5}}),
              QStringLiteral("[0:a]atrim=start=1.0:end=3.0,asetpts=PTS-STARTPTS[a0];[0:a]atrim=start=5.0:end=6.5,"
                             "asetpts=PTS-STARTPTS[a1];[a0][a1]concat=n=2:v=0:a=1[out]"));
    const QStringList quiet = ExportStepAudio::quietTrackArgs(4.5, QStringLiteral("/x/s.m4a"));
    EXPECT_EQ(quiet.at(quiet.indexOf(QStringLiteral("-t")) + 1), QStringLiteral("4.500"));
    // A path that looks like options stays one argument, the last one.
    const QString odd = QStringLiteral("/t/it's \"x\" -y.mp4");
    const QStringList mux = ExportStepAudio::muxArgs(odd, QStringLiteral("/t/a.m4a"), QStringLiteral("/t/o.mp4"));
    EXPECT_EQ(mux.count(odd), 1);
    EXPECT_EQ(mux.at(mux.indexOf(odd) - 1), QStringLiteral("-i"));
    const QStringList join = ExportStepAudio::concatArgs(QStringLiteral("/t/list.txt"), QStringLiteral("/e/.news_1.mp4.part"));
    // The name ends in .part, from which ffmpeg cannot tell the container, so -f mp4 has to stand
    // before the output.
    EXPECT_EQ(join.mid(join.size() - 3), (QStringList{QStringLiteral("-f"), QStringLiteral("mp4"), QStringLiteral("/e/.news_1.mp4.part")}));
    EXPECT_EQ(ExportStepAudio::temporaryNameFor(QStringLiteral("/e/news_1.mp4")), QStringLiteral("/e/.news_1.mp4.part"));
}

TEST(ExportSummary, BodyFromDiagnostics)
{
    const Json d = {{"result", "success"}, {"projectName", "Storm"}, {"exportMethod", "cpp_gpu"},
                    {"exportTimeSec", 12.34},  {"canvasWidth", 720},       {"canvasHeight", 404},
                    {"videoBitrate", "5000k"}, {"fps", 25},                {"totalSteps", 3},
                    {"outputFileSize", 1000},  {"nativeTiming", {{"totalMs", 5}}}};
    // The fields are condensed into one log line and regrouped: 12.34 s becomes 12.3, "cpp_gpu" is
    // sent as "linux", and nativeTiming moves to timing.
    const Json body = ExportHandoff::summaryBody(d);
    EXPECT_EQ(body["log_text"], "Export success — Storm — 12.3s, 720x404, steps=3, out=1000B");
    EXPECT_EQ(body["diagnostics"]["exportMethod"], "linux");
    EXPECT_EQ(body["diagnostics"]["canvas"], "720x404");
    EXPECT_EQ(body["diagnostics"]["timing"]["totalMs"], 5);
    EXPECT_FALSE(body["diagnostics"].contains("error"));
    // With nearly every field missing the body must still be built: the line prints null, or ? for
    // the time, while the diagnostics give the result as "unknown".
    const Json crashed = ExportHandoff::summaryBody({{"error", "boom"}});
    EXPECT_EQ(crashed["diagnostics"]["result"], "unknown");
    EXPECT_EQ(crashed["diagnostics"]["error"], "boom");
    EXPECT_EQ(crashed["log_text"], "Export null — null — ?s, nullxnull, steps=null, out=nullB");

    // One string holds three shapes of secret: a JSON value, a bearer header and a query
    // parameter. The name has to survive, which shows that masking does not blank everything.
    const QString masked = ExportHandoff::maskSecrets(
        QStringLiteral(R"({"access_token":"abc123","name":"x"} Authorization: Bearer eyJhb.c token=zz&a=1)"));
    EXPECT_FALSE(masked.contains(QStringLiteral("abc123")));
    EXPECT_FALSE(masked.contains(QStringLiteral("eyJhb")));
    EXPECT_FALSE(masked.contains(QStringLiteral("zz")));
    EXPECT_TRUE(masked.contains(QStringLiteral(R"("name":"x")")));
}

TEST(ExportFiles, ScratchSweepCopiesAndFrameDeletes)
{
    testsupport::IsolatedHome home;
    const QString files = AppDirs::files();
    const QString root = files + QStringLiteral("/export_tmp");
    // Another run holds its folder; a dead run's folder and a stray file go.
    ExportScratchDir live;
    ASSERT_TRUE(live.create(root, 1));
    // Named like a run's folder, but no ExportScratchDir holds it, so the sweep may treat it as
    // left behind.
    QDir().mkpath(root + QStringLiteral("/tke_export_2/step_0"));
    QFile(root + QStringLiteral("/stray.txt")).open(QIODevice::WriteOnly);
    EXPECT_EQ(ExportScratchDir::sweep(root), 2);
    EXPECT_TRUE(QFileInfo::exists(live.path()));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/tke_export_2")));
    // After the release the folder is still on disk and path() still names it, but the next sweep
    // may take it.
    live.release();
    EXPECT_EQ(ExportScratchDir::sweep(root), 1);
    EXPECT_FALSE(QFileInfo::exists(live.path()));

    // Copies into a user folder never replace a file there.
    const QString out = home.path("out");
    QDir().mkpath(out);
    const QString video = home.path("news_1.mp4");
    QFile v(video);
    ASSERT_TRUE(v.open(QIODevice::WriteOnly));
    v.write("video");
    v.close();
    EXPECT_EQ(ExportHandoff::copyIntoFolder(video, out), out + QStringLiteral("/news_1.mp4"));
    EXPECT_EQ(ExportHandoff::copyIntoFolder(video, out), out + QStringLiteral("/news_1 (2).mp4"));
    // Hidden files are listed too, because a temporary name such as .news_1.mp4.part starts with a
    // dot and would be missed otherwise.
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden).size(), 2); // no temporary file left
    EXPECT_THROW(ExportHandoff::copyIntoFolder(home.path("missing.mp4"), out), std::runtime_error);
    EXPECT_EQ(ExportHandoff::withMp4Extension(QStringLiteral("/a/clip")), QStringLiteral("/a/clip.mp4"));
    EXPECT_EQ(ExportHandoff::withMp4Extension(QStringLiteral("/a/clip.MP4")), QStringLiteral("/a/clip.MP4"));

    // Use in live deletes an old frame only inside live_frames or exports.
    QDir().mkpath(files + QStringLiteral("/live_frames"));
    const QString frame = files + QStringLiteral("/live_frames/old.mp4");
    QFile(frame).open(QIODevice::WriteOnly);
    EXPECT_TRUE(ExportHandoff::mayDeleteOldFrame(frame));
    EXPECT_FALSE(ExportHandoff::mayDeleteOldFrame(video));
    // As text the path starts with the allowed folder, but its ".." parts climb out of it, so
    // comparing prefixes is not enough.
    EXPECT_FALSE(ExportHandoff::mayDeleteOldFrame(files + QStringLiteral("/live_frames/../../news_1.mp4")));
    QFile::link(video, files + QStringLiteral("/live_frames/link.mp4"));
    // The link lies inside the folder but leads to a file outside it, and the target decides.
    EXPECT_FALSE(ExportHandoff::mayDeleteOldFrame(files + QStringLiteral("/live_frames/link.mp4")));
}

TEST(ExportHandoffStores, UnsentNewsAndSourceRects)
{
    testsupport::IsolatedHome home;
    NewsExportStore& store = NewsExportStore::instance();
    // The store is one instance for the whole process, so whatever an earlier test left in memory
    // must go before this home is used.
    store.resetForTesting();
    int told = 0;
    store.addListener([&] { ++told; });
    const QString video = home.path("news_5.mp4");
    QFile v(video);
    ASSERT_TRUE(v.open(QIODevice::WriteOnly));
    v.write("12345");
    v.close();
    run(store.add(home.path("news_4.mp4"), QStringLiteral("p1"), QStringLiteral("First")));
    run(store.add(video, QStringLiteral("p2"), QStringLiteral("Second")));
    run(store.add(video, QStringLiteral("p2"), QStringLiteral("Second")));
    // Adding the same path again leaves two entries. The newest comes first, and the file that
    // does not exist gets size 0.
    ASSERT_EQ(store.items().size(), 2u);
    EXPECT_EQ(store.items()[0].filePath, video);
    EXPECT_EQ(store.items()[0].sizeBytes, 5);
    EXPECT_EQ(store.items()[1].sizeBytes, 0);
    EXPECT_TRUE(store.items()[0].id.startsWith(QStringLiteral("nx_")));
    EXPECT_EQ(told, 3); // the load and the two changes
    // Drops what is in memory, so that the next load has to come from disk.
    store.resetForTesting();
    run(store.ensureLoaded());
    ASSERT_EQ(store.items().size(), 1u); // saved; the entry of a file that never existed is pruned
    EXPECT_EQ(store.items()[0].filePath, video);

    const Json templ = {{"id", 1},
                        {"json",
                         {{"width", 1000},
                          {"height", 500},
                          {"input",
                           {{{"type", "video"}, {"postions", {{"w", 500}, {"h", 250}, {"x", 100}, {"y", 50}}}},
                            {{"type", "sticker"}, {"postions", {{"w", 2000}, {"h", 100}, {"x", -10}, {"y", 0}}}},
                            {{"type", "video"}, {"postions", {{"w", 10}, {"h", 10}, {"x", 0}, {"y", 0}}}}}}}}};
    const auto item = [](const char* path) { return Json{{"id", "i"}, {"filePath", path}, {"name", "n"}, {"durationMs", 1000}}; };
    const ProjectModel project = ProjectModel::fromJson(
        {{"id", "f"},
         {"name", "Frame"},
         {"steps",
          {{{"templateSource", templ},
            {"inputStates",
             {{"0", {{"videoFiles", {item("/d/live_frames/fill_1.mp4")}}}},
              {"1", {{"videoFiles", {item("/d/live_frames/fill_2.png")}}}},
              {"2", {{"videoFiles", {item("/d/other.mp4")}}}}}}}}}});
    // Positions become fractions of the 1000 × 500 template: 100 / 1000 = 0.1 and 250 / 500 = 0.5.
    // Values outside are clamped: x -10 becomes 0, a width of 2000 becomes 1. The third input
    // holds a file from another folder and yields no rectangle.
    const Json rects = LiveFrameSession::sourceRects(project);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0], (Json{{"kind", "video"}, {"x", 0.1}, {"y", 0.1}, {"w", 0.5}, {"h", 0.5}}));
    EXPECT_EQ(rects[1], (Json{{"kind", "sticker"}, {"x", 0.0}, {"y", 0.0}, {"w", 1.0}, {"h", 0.2}}));
    EXPECT_TRUE(LiveFrameSession::sourceRects(ProjectModel::fromJson({{"id", "e"}, {"name", "E"}, {"steps", Json::array()}})).empty());
}
