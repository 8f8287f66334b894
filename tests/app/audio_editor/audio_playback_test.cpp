// Playback in the audio editor on a fake player clock: skipping deleted regions, the
// stops at the trim end and the kept end, the stall stop, following the playhead, and
// the player made once.
#include <gtest/gtest.h>

#include <QString>

#include <vector>

#include "app/widgets/audio_editor_sheet/audio_editor_playback.h"
#include "app/widgets/audio_editor_sheet/audio_editor_state.h"
#include "fake_audio_player.h"
#include "support/run_task.h"

using testsupport::run;

namespace {

struct PlaybackRig {
    std::shared_ptr<FakePlayerClock> clock = std::make_shared<FakePlayerClock>();
    AudioEditorState state;
    std::vector<QString> notices;
    AudioEditorPlayback playback{state, QStringLiteral("/any/file.m4a"), FakeAudioPlayer::factory(clock),
                                 AudioEditorPlayback::Hooks{{}, [this](const QString& t, int) { notices.push_back(t); }}};

    PlaybackRig() { state.loaded(10, std::vector<double>(100, 0.5)); }

    // Ticks every 30 ms of player time until playback stops; the positions each tick showed.
    std::vector<double> playToStop(int limit = 1000)
    {
        std::vector<double> shown;
        for (int i = 0; i < limit && playback.isPlaying(); ++i) {
            clock->advance(AudioEditorPlayback::kTickMs);
            playback.tick();
            shown.push_back(state.cursorSec);
        }
        return shown;
    }
};

} // namespace

TEST(AudioEditorPlayback, SplitModeSkipsTheDeletedRegionAndStopsAtTheKeptEnd)
{
    PlaybackRig rig;
    rig.state.switchMode(AudioEditorState::Mode::split);
    ASSERT_TRUE(rig.state.model().splitAt(3));
    ASSERT_TRUE(rig.state.model().splitAt(6));
    ASSERT_EQ(rig.state.model().deleteAt(4), AudioRegionModel::DeleteOutcome::Deleted);
    rig.state.cursorSec = 2;

    run(rig.playback.togglePlayback());
    ASSERT_TRUE(rig.playback.isPlaying());
    ASSERT_EQ(rig.clock->seeks, std::vector<qint64>({2000}));
    const std::vector<double> shown = rig.playToStop();

    EXPECT_FALSE(rig.playback.isPlaying());
    EXPECT_FALSE(rig.clock->playing);
    ASSERT_EQ(rig.clock->seeks, std::vector<qint64>({2000, 6000}));
    for (const double t : shown)
        EXPECT_FALSE(t > 3.05 && t < 6) << "the cursor showed deleted audio at " << t;
    // It stops once the position reaches 9.95, the cursor staying at the last shown spot.
    EXPECT_GE(rig.clock->positionMs, 9950);
    EXPECT_LT(rig.clock->positionMs, 9950 + AudioEditorPlayback::kTickMs);
    EXPECT_GT(rig.state.cursorSec, 9.85);
    EXPECT_LT(rig.state.cursorSec, 9.95);
}

TEST(AudioEditorPlayback, InsideADeletedRegionWithNothingAfterItStopsAtOnce)
{
    PlaybackRig rig;
    rig.state.switchMode(AudioEditorState::Mode::split);
    ASSERT_TRUE(rig.state.model().splitAt(6));
    ASSERT_EQ(rig.state.model().deleteAt(8), AudioRegionModel::DeleteOutcome::Deleted);
    rig.state.cursorSec = 8;
    run(rig.playback.togglePlayback());
    rig.playToStop();
    EXPECT_FALSE(rig.playback.isPlaying());
    EXPECT_EQ(rig.clock->seeks, std::vector<qint64>({8000}));
}

TEST(AudioEditorPlayback, TrimModeStopsAtTheSelectionEndAndReturnsToItsStart)
{
    PlaybackRig rig;
    rig.state.trimStart = 2;
    rig.state.trimEnd = 5;

    // From the cursor at 0 the first tick stops and puts the cursor on 2.
    rig.state.cursorSec = 0;
    run(rig.playback.togglePlayback());
    EXPECT_TRUE(rig.clock->seeks.empty()); // already at 0: no seek
    EXPECT_EQ(rig.playToStop().size(), 1u);
    EXPECT_DOUBLE_EQ(rig.state.cursorSec, 2);

    // The next play starts at 2 and stops when the position reaches 4.95.
    run(rig.playback.togglePlayback());
    EXPECT_EQ(rig.clock->seeks, std::vector<qint64>({2000}));
    rig.playToStop();
    EXPECT_GE(rig.clock->positionMs, 4950);
    EXPECT_LT(rig.clock->positionMs, 4950 + AudioEditorPlayback::kTickMs);
    EXPECT_DOUBLE_EQ(rig.state.cursorSec, 2);
    EXPECT_EQ(rig.clock->made, 1); // one player for the editor's whole life
}

TEST(AudioEditorPlayback, PauseAndPlayAtTheSameSpotDoesNotSeek)
{
    PlaybackRig rig;
    rig.state.cursorSec = 1;
    run(rig.playback.togglePlayback());
    for (int i = 0; i < 5; ++i) {
        rig.clock->advance(AudioEditorPlayback::kTickMs);
        rig.playback.tick();
    }
    run(rig.playback.togglePlayback()); // pause
    EXPECT_FALSE(rig.clock->playing);
    run(rig.playback.togglePlayback()); // play again where it paused
    EXPECT_EQ(rig.clock->seeks, std::vector<qint64>({1000}));
    EXPECT_TRUE(rig.playback.isPlaying());
}

TEST(AudioEditorPlayback, APlayerThatStopsByItselfEndsPlaybackAfterTenTicks)
{
    PlaybackRig rig;
    run(rig.playback.togglePlayback());
    rig.clock->playing = false; // the player ended on its own; the position stands still
    int ticks = 0;
    while (rig.playback.isPlaying() && ticks < 50) {
        rig.playback.tick();
        ++ticks;
    }
    EXPECT_EQ(ticks, AudioEditorPlayback::kStallTicks + 1);
}

TEST(AudioEditorPlayback, AnUnplayableFileShowsTheMessageAndTriesAgainNextTime)
{
    PlaybackRig rig;
    rig.clock->prepareOk = false;
    run(rig.playback.togglePlayback());
    EXPECT_FALSE(rig.playback.isPlaying());
    EXPECT_FALSE(rig.playback.hasPlayer());
    EXPECT_FALSE(rig.playback.playerLoading());
    EXPECT_EQ(rig.notices, std::vector<QString>({QStringLiteral("Cannot play audio")}));
    rig.clock->prepareOk = true;
    run(rig.playback.togglePlayback());
    EXPECT_TRUE(rig.playback.isPlaying());
    EXPECT_EQ(rig.clock->made, 2);
}

TEST(AudioEditorPlayback, ASecondTapWhileThePlayerIsPreparedDoesNothing)
{
    PlaybackRig rig;
    rig.clock->prepareMs = 100;
    auto first = rig.playback.togglePlayback();
    EXPECT_TRUE(rig.playback.playerLoading());
    EXPECT_TRUE(rig.playback.toggleBusy());
    auto second = rig.playback.togglePlayback();
    EXPECT_TRUE(second.isReady()); // ignored at once
    run(std::move(first));
    EXPECT_TRUE(rig.playback.isPlaying());
    EXPECT_FALSE(rig.playback.toggleBusy());
    EXPECT_EQ(rig.clock->made, 1);
}

TEST(AudioEditorPlayback, ThePlayheadIsEasedBackIntoView)
{
    PlaybackRig rig;
    rig.state.switchMode(AudioEditorState::Mode::split);
    rig.state.layoutAt(600);
    rig.state.zoomTo(150); // 1500 px of audio in a 600 px view
    rig.state.scrollOffset = 0;
    rig.state.cursorSec = 5.8; // x = 870: past the view's right edge
    // The target centres the playhead (870 - 300 = 570); each tick closes 30 % of the way
    // until the playhead is back within 85 % of the view.
    double expected = 0;
    for (int step = 0; step < 3; ++step) {
        expected += (570 - expected) * 0.3;
        rig.playback.autoScrollToCursor();
        EXPECT_DOUBLE_EQ(rig.state.scrollOffset, expected) << step;
    }
    EXPECT_LT(rig.state.cursorScreenX(), 0.85 * 600);
    rig.playback.autoScrollToCursor();
    EXPECT_DOUBLE_EQ(rig.state.scrollOffset, expected);
}
