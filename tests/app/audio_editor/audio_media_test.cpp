// The audio editor on real files: waveforms decoded by ffmpeg, exports of kept regions
// probed with ffprobe, closing during an export, and playback through the application's
// player with no sound server.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>
#include <optional>

#include "app/utils/app_dirs.h"
#include "app/widgets/audio_editor_sheet/audio_editor_playback.h"
#include "app/widgets/audio_editor_sheet/audio_editor_sheet.h"
#include "app/widgets/audio_editor_sheet/audio_export_run.h"
#include "app/widgets/audio_editor_sheet/waveform_loader.h"
#include "app/widgets/notice.h"
#include "audio_fixtures.h"
#include "fake_audio_player.h"
#include "support/event_wait.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/test_files.h"

using testsupport::run;
namespace fx = audiofixtures;

namespace {

// Works on real files in a home of its own, so the cache and files folders hold only what the test
// itself caused. Most tests end by listing one of them to show that nothing was left over.
class AudioEditorMedia : public ::testing::Test {
protected:
    testsupport::IsolatedHome home;

    QString media(const std::string& name) { return home.path("media/" + name); }
    void SetUp() override { QDir().mkpath(home.path("media")); }

    // Hidden files are listed too, so a temporary file with a leading dot is not missed.
    QStringList privateTempFiles() { return QDir(AppDirs::cacheSync()).entryList(QDir::Files | QDir::Hidden); }
    QStringList editedFiles() { return QDir(AppDirs::files()).entryList({"edited_audio_*"}, QDir::Files | QDir::Hidden); }

    // An editor on `path`, loaded.
    std::unique_ptr<AudioEditorSheet> loadedEditor(const QString& path, AudioEditorPlayer::Factory players = {})
    {
        // Without a factory the sheet gets no fake player. Loading also ends on failure, so
        // callers that need a waveform check error() themselves.
        auto sheet = std::make_unique<AudioEditorSheet>(
            AudioEditorSheet::Options{path, QColor(0x21, 0x96, 0xF3), QStringLiteral("Edit audio"), std::move(players)});
        sheet->resize(800, 900);
        EXPECT_TRUE(testsupport::waitUntil([&] { return !sheet->isLoading(); }, 60000));
        return sheet;
    }
};

} // namespace

TEST_F(AudioEditorMedia, PeaksFollowTheLevelsOfRealAudio)
{
    const QString flac = media("levels.flac");
    ASSERT_TRUE(fx::levelSteps(flac));
    const WaveformLoader::Result r = run(WaveformLoader::load(flac));
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_NEAR(r.durationSec, 10, 0.01);
    ASSERT_EQ(r.peaks.size(), 100u);
    // A hundred peaks over 10 s are 0.1 s each, so the level changes fall at index 30 and index
    // 60. The loops leave out the peaks next to each change, which may mix both levels.
    for (int i = 0; i <= 28; ++i)
        EXPECT_GE(r.peaks[size_t(i)], 0.95) << i;
    for (int i = 31; i <= 58; ++i)
        EXPECT_LE(r.peaks[size_t(i)], 0.02) << i;
    for (int i = 61; i <= 99; ++i)
        EXPECT_NEAR(r.peaks[size_t(i)], 0.5, 0.05) << i;
    // The load must have removed its temporary files by the time its task is done.
    EXPECT_TRUE(privateTempFiles().isEmpty()) << privateTempFiles().join(' ').toStdString();
}

TEST_F(AudioEditorMedia, PeakCountsFollowTheLengthAndSilenceStaysZero)
{
    struct Case { const char* name; const char* expr; double seconds; size_t peaks; };
    // The counts fit ten peaks per second held between 50 and 5000: 3 s would give 30 and is
    // raised to 50, 100 s gives 1000, and 600 s would give 6000 and is cut to 5000.
    const Case cases[] = {
        {"three.wav", "0.3*sin(2*PI*300*t)", 3, 50},
        {"hundred.wav", "0.3*sin(2*PI*300*t)", 100, 1000},
        {"ten_minutes.wav", "0.3*sin(2*PI*300*t)", 600, 5000},
        {"silent.wav", "0", 5, 50},
    };
    for (const Case& c : cases) {
        const QString path = media(c.name);
        // A sample rate of 8000 keeps the ten-minute file small and quick to decode.
        ASSERT_TRUE(fx::expression(path, c.expr, c.seconds, 8000)) << c.name;
        const WaveformLoader::Result r = run(WaveformLoader::load(path));
        ASSERT_TRUE(r.error.isEmpty()) << c.name << ": " << r.error.toStdString();
        EXPECT_EQ(r.peaks.size(), c.peaks) << c.name;
        // Silence has no loudest peak to measure against; the values must be exactly 0, and a NaN
        // would fail this comparison too.
        if (std::string(c.expr) == "0") {
            for (const double p : r.peaks) {
                EXPECT_EQ(p, 0) << c.name;
            }
        }
    }
    EXPECT_TRUE(privateTempFiles().isEmpty());
}

TEST_F(AudioEditorMedia, OddNamesLoadAndFailuresSayWhy)
{
    // An option-like start, a space and both kinds of quotes would break a command line that was
    // put together as one string.
    const QString odd = media("-y it's \"x\".m4a");
    ASSERT_TRUE(fx::ffmpeg({"-f", "lavfi", "-i", "sine=frequency=500:duration=2", "-c:a", "aac", odd}));
    const WaveformLoader::Result ok = run(WaveformLoader::load(odd));
    EXPECT_TRUE(ok.error.isEmpty()) << ok.error.toStdString();
    EXPECT_EQ(ok.peaks.size(), 50u);

    const QString video = media("picture_only.mp4");
    ASSERT_TRUE(fx::silentVideo(video));
    // A failed load still completes its task normally and reports the reason in the result.
    EXPECT_EQ(run(WaveformLoader::load(video)).error, "Cannot extract waveform");

    // Neither ffprobe nor the player can tell a length.
    const QString junk = media("junk.mp3");
    testsupport::writeFile(junk, QByteArray(4000, 'j'));
    auto clock = std::make_shared<FakePlayerClock>();
    // Makes the fake player fail to open the file, so the second way of finding a length gives
    // nothing either.
    clock->prepareOk = false;
    EXPECT_EQ(run(WaveformLoader::load(junk, 0, FakeAudioPlayer::factory(clock))).error, "Cannot read audio duration");
    // One player was created, which shows that the fallback was tried, and tried once.
    EXPECT_EQ(clock->made, 1);
    EXPECT_TRUE(privateTempFiles().isEmpty()) << privateTempFiles().join(' ').toStdString();
}

TEST_F(AudioEditorMedia, ExportJoinsTheKeptRegionsInOrder)
{
    const QString tones = media("tones.flac");
    ASSERT_TRUE(fx::toneCoded(tones));
    auto sheet = loadedEditor(tones);
    ASSERT_TRUE(sheet->error().isEmpty()) << sheet->error().toStdString();
    std::optional<AudioEditorResult> result;
    bool finished = false;
    // The sheet reports its result through this callback, which writes to locals and so must not
    // run after they are gone.
    sheet->onFinished = [&](std::optional<AudioEditorResult> r) {
        finished = true;
        result = r;
    };
    sheet->switchMode(AudioEditorState::Mode::split);
    // The splits make 0..3, 3..6, 6..8, 8..9 and 9..10. Deleting at 4 and 8.5 removes the second
    // and the fourth, which leaves 3 + 2 + 1 = 6 seconds.
    for (const double at : {3.0, 6.0, 8.0, 9.0}) {
        sheet->state().cursorSec = at;
        sheet->splitAtCursor();
    }
    for (const double at : {4.0, 8.5}) {
        sheet->state().cursorSec = at;
        sheet->deleteAtCursor();
    }
    ASSERT_DOUBLE_EQ(sheet->state().model().enabledDuration(), 6);
    run(sheet->processAndReturn());
    ASSERT_TRUE(finished);
    ASSERT_TRUE(result);
    const QString out = result->path;
    EXPECT_TRUE(QFileInfo(out).fileName().startsWith("edited_audio_")) << out.toStdString();
    EXPECT_EQ(QFileInfo(out).absolutePath(), QFileInfo(AppDirs::files()).absoluteFilePath());
    EXPECT_EQ(fx::ffprobe({"-show_entries", "stream=codec_name,codec_type", "-of", "csv=p=0", out}), "aac,audio");
    // AAC is stored in whole frames, so the length can miss 6 seconds by a small amount.
    EXPECT_NEAR(fx::ffprobe({"-show_entries", "format=duration", "-of", "csv=p=0", out}).toDouble(), 6.0, 0.05);
    // In the result, 0..3 is the 440 Hz part, 3..5 the 880 Hz part from 6..8, and 5..6 the 1200 Hz
    // part from 9..10. Each probe stays 0.2 s clear of the joins, where two tones would mix.
    EXPECT_NEAR(fx::toneOf(out, 0.2, 2.8), 440, 5);
    EXPECT_NEAR(fx::toneOf(out, 3.2, 4.8), 880, 5);
    EXPECT_NEAR(fx::toneOf(out, 5.2, 5.8), 1200, 5);
    EXPECT_EQ(editedFiles(), QStringList({QFileInfo(out).fileName()})); // no partial file beside it
}

TEST_F(AudioEditorMedia, AnUnchangedTrimHandsBackTheInputWithoutRunningFfmpeg)
{
    const QString tones = media("tones.flac");
    ASSERT_TRUE(fx::toneCoded(tones));
    auto sheet = loadedEditor(tones);
    std::optional<AudioEditorResult> result;
    sheet->onFinished = [&](std::optional<AudioEditorResult> r) { result = r; };
    // Edges moved by 0.04 s and 0.05 s still count as untouched, so the original file is returned.
    sheet->state().trimStart = 0.04;
    sheet->state().trimEnd = 9.95;
    auto done = sheet->processAndReturn();
    EXPECT_TRUE(done.isReady()); // nothing was awaited: no ffmpeg started
    ASSERT_TRUE(result);
    EXPECT_EQ(result->path, tones);
    EXPECT_TRUE(editedFiles().isEmpty());
}

TEST_F(AudioEditorMedia, AClipTrackGivesAnAudioOnlyFile)
{
    const QString clip = media("clip.mp4");
    ASSERT_TRUE(fx::clip(clip, 3));
    // Keeps 0.5 to 2.0 of the three seconds, so the result should last 1.5 s.
    const AudioExportRun::Outcome o = run(AudioExportRun::run(clip, AudioExportCommand::Plan{true, 0.5, 2.0, {}}, 0, {}));
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(fx::ffprobe({"-show_entries", "stream=codec_type", "-of", "csv=p=0", o.path}), "audio");
    EXPECT_NEAR(fx::ffprobe({"-show_entries", "format=duration", "-of", "csv=p=0", o.path}).toDouble(), 1.5, 0.06);
}

TEST_F(AudioEditorMedia, AFailedExportKeepsTheEditsAndLeavesNoFile)
{
    const QString tones = media("tones.flac");
    ASSERT_TRUE(fx::toneCoded(tones));
    auto sheet = loadedEditor(tones);
    bool finished = false;
    sheet->onFinished = [&](std::optional<AudioEditorResult>) { finished = true; };
    // The files folder cannot hold anything: a plain file stands in its place.
    QDir(AppDirs::files()).removeRecursively();
    // The folder had to be removed first, as a plain file cannot be written where a directory
    // stands.
    testsupport::writeFile(AppDirs::files(), "not a folder");
    sheet->state().trimStart = 2;
    sheet->state().trimEnd = 5;
    // The task completes even though the export fails. The failure shows in the notice, and
    // onFinished is not called, so the editor stays open with its selection.
    run(sheet->processAndReturn());
    EXPECT_FALSE(finished);
    EXPECT_FALSE(sheet->isProcessing());
    EXPECT_DOUBLE_EQ(sheet->progress(), 0);
    EXPECT_DOUBLE_EQ(sheet->state().trimStart, 2);
    EXPECT_DOUBLE_EQ(sheet->state().trimEnd, 5);
    ASSERT_TRUE(Notice::current(sheet.get()));
    EXPECT_EQ(Notice::current(sheet.get())->text(), "Failed to process audio");
    // The file in the way must not have been deleted or replaced by a folder.
    EXPECT_TRUE(QFileInfo(AppDirs::files()).isFile());
}

TEST_F(AudioEditorMedia, ClosingDuringAnExportStopsItsFfmpegAndLeavesNoFile)
{
    const QString long_ = media("long.flac");
    // Ten minutes of sound give the test time to step in before the export is done.
    ASSERT_TRUE(fx::longTone(long_, 600));
    auto sheet = loadedEditor(long_);
    ASSERT_TRUE(sheet->error().isEmpty());
    sheet->switchMode(AudioEditorState::Mode::split);
    sheet->state().cursorSec = 100;
    sheet->splitAtCursor();
    // Whichever side of 100 s is deleted, one region remains and the export has to run ffmpeg.
    sheet->deleteAtCursor();
    auto exporting = sheet->processAndReturn();
    // Progress above zero shows that ffmpeg is at work, so the close really interrupts it.
    ASSERT_TRUE(testsupport::waitUntil([&] { return sheet->progress() > 0 || exporting.isReady(); }, 60000));
    ASSERT_FALSE(exporting.isReady()) << "the export ended before it could be interrupted";
    EXPECT_EQ(fx::childrenNamed("ffmpeg"), 1);
    // Destroys the sheet while its export is suspended. The task must still reach its end, without
    // using the sheet.
    sheet.reset();
    EXPECT_TRUE(testsupport::waitUntil([&] { return exporting.isReady(); }, 20000));
    EXPECT_TRUE(testsupport::waitUntil([&] { return fx::childrenNamed("ffmpeg") == 0; }, 10000));
    EXPECT_TRUE(editedFiles().isEmpty()) << editedFiles().join(' ').toStdString();
}

TEST_F(AudioEditorMedia, ClosingDuringTheLoadLeavesNothingBehind)
{
    const QString long_ = media("long.wav");
    // Half an hour of sound keeps the decoder busy long enough to be seen running.
    ASSERT_TRUE(fx::longTone(long_, 1800));
    auto sheet = std::make_unique<AudioEditorSheet>(AudioEditorSheet::Options{long_, QColor(Qt::blue), "x", {}});
    // Counts only direct children of this process, so an ffmpeg started by another program does
    // not matter.
    ASSERT_TRUE(testsupport::waitUntil([&] { return fx::childrenNamed("ffmpeg") == 1; }, 20000));
    ASSERT_TRUE(sheet->isLoading());
    sheet.reset();
    EXPECT_TRUE(testsupport::waitUntil([&] { return fx::childrenNamed("ffmpeg") == 0; }, 10000));
    // Waited for separately, since the temporary file may be removed a little after ffmpeg has
    // gone.
    EXPECT_TRUE(testsupport::waitUntil([&] { return privateTempFiles().isEmpty(); }, 10000))
        << privateTempFiles().join(' ').toStdString();
}

TEST_F(AudioEditorMedia, TheToneFilePlaysToItsEndThroughThePlayer)
{
    // Played in real time: 2 s show the end as well as 10 did.
    const QString tone = media("tone.flac");
    ASSERT_TRUE(fx::expression(tone, "sin(2*PI*440*t)", 2));
    AudioEditorState state;
    // Sets the length and flat peaks by hand, because playback needs only the state and no decoded
    // waveform.
    state.loaded(2, std::vector<double>(100, 0.5));
    // The cursor jumps back to 0 when playback ends, so the furthest position has to be recorded
    // on the way.
    double furthest = 0;
    // The empty factory means no fake is used, so the sound goes through the application's own
    // player.
    AudioEditorPlayback playback(state, tone, {}, {[&] { furthest = std::max(furthest, state.cursorSec); }, {}});
    run(playback.togglePlayback());
    ASSERT_TRUE(playback.isPlaying());
    EXPECT_TRUE(testsupport::waitUntil([&] { return !playback.isPlaying(); }, 25000));
    // Shows that the cursor really advanced through most of the 2 s, and that playback did not
    // just stop early.
    EXPECT_GT(furthest, 1.5);
    EXPECT_DOUBLE_EQ(state.cursorSec, 0); // trim mode ends back at the selection's start
}
