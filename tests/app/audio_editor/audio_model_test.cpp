// The editing rules of the audio editor without any screen: regions and the collapsed
// timeline, gestures, zoom and trim fields, the peak reduction and the export arguments.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/widgets/audio_editor_sheet/audio_editor_state.h"
#include "app/widgets/audio_editor_sheet/audio_export_command.h"
#include "app/widgets/audio_editor_sheet/audio_region_model.h"
#include "app/widgets/audio_editor_sheet/waveform_peak_reducer.h"

namespace {

// 0..3, 3..6, 6..10 of a 10 s file with 100 peaks (peak i = i / 100).
AudioRegionModel threeRegions()
{
    std::vector<double> peaks;
    for (int i = 0; i < 100; ++i)
        peaks.push_back(i / 100.0);
    AudioRegionModel m;
    m.load(10, peaks);
    // EXPECT and not ASSERT: a fatal assertion leaves the function with a bare return, which does
    // not compile in a function that returns a value.
    EXPECT_TRUE(m.splitAt(3));
    EXPECT_TRUE(m.splitAt(6));
    return m;
}

} // namespace

TEST(AudioRegionModel, DeletingTheMiddleCollapsesTheTimeline)
{
    AudioRegionModel m = threeRegions();
    double cursor = 4.5;
    ASSERT_EQ(m.deleteAt(4.5, &cursor), AudioRegionModel::DeleteOutcome::Deleted);
    EXPECT_DOUBLE_EQ(cursor, 6); // the cursor goes to the next kept region
    EXPECT_DOUBLE_EQ(m.collapsedDuration(), 7);
    // With 3..6 gone, the pieces 0..3 and 6..10 meet at collapsed second 3, so there is one seam
    // and not two.
    EXPECT_EQ(m.seams(), std::vector<double>({3}));
    EXPECT_DOUBLE_EQ(m.enabledDuration(), 7);
    // The collapsed peaks are the slices 0..30 and 60..100 of the stored peaks.
    ASSERT_EQ(m.collapsedPeaks().size(), 70u);
    // Index 29 is the last peak of the first slice. Index 30 is already stored peak 60, so an
    // off-by-one at either cut would show here.
    EXPECT_DOUBLE_EQ(m.collapsedPeaks()[29], 0.29);
    EXPECT_DOUBLE_EQ(m.collapsedPeaks()[30], 0.60);

    struct Case { double in; double out; };
    // A time inside the deleted span falls on the seam, so 4.5 gives 3. Later times lose the 3
    // deleted seconds: 7 gives 7 - 3 = 4.
    for (const Case c : {Case{4.5, 3}, Case{0, 0}, Case{2, 2}, Case{7, 4}, Case{10, 7}})
        EXPECT_DOUBLE_EQ(m.originalToCollapsed(c.in), c.out) << "file time " << c.in;
    // The seam itself belongs to the piece before it: 3 gives 3, not 6. Past it the deleted length
    // is added back, so 3.5 gives 6.5. Collapsed time ends at 7, so 9 is clamped to the file's
    // end, 10.
    for (const Case c : {Case{3, 3}, Case{3.5, 6.5}, Case{0, 0}, Case{7, 10}, Case{9, 10}})
        EXPECT_DOUBLE_EQ(m.collapsedToOriginal(c.in), c.out) << "collapsed time " << c.in;
}

TEST(AudioRegionModel, SplitsKeepPiecesOfAtLeastTwoTenths)
{
    AudioRegionModel m;
    m.load(10, std::vector<double>(100, 0.5));
    // 0.15 would leave a first piece of 0.15 s and 9.85 a last piece of the same length, both
    // under 0.2. The file's two ends and a negative time are refused as well.
    for (const double at : {0.15, 9.85, 0.0, 10.0, -1.0})
        EXPECT_FALSE(m.splitAt(at)) << at;
    EXPECT_EQ(m.regions().size(), 1u);
    ASSERT_TRUE(m.splitAt(5));
    ASSERT_EQ(m.regions().size(), 2u);
    EXPECT_DOUBLE_EQ(m.regions()[0].end, 5);
    EXPECT_DOUBLE_EQ(m.regions()[1].start, 5);
    EXPECT_EQ(m.seams(), std::vector<double>({5}));
    // The limit is inclusive: cutting 0..5 at 0.2 leaves pieces of 0.2 s and 4.8 s.
    EXPECT_TRUE(m.splitAt(0.2));
    // A deleted region is never split.
    ASSERT_EQ(m.deleteAt(7), AudioRegionModel::DeleteOutcome::Deleted);
    // The pieces would be 2 s and 3 s long, so only the deleted state of 5..10 can be the reason
    // for the refusal.
    EXPECT_FALSE(m.splitAt(7));
}

TEST(AudioRegionModel, TheLastKeptRegionStaysAndUndoFindsItsRegionAfterOtherSplits)
{
    AudioRegionModel m = threeRegions();
    ASSERT_EQ(m.deleteAt(1), AudioRegionModel::DeleteOutcome::Deleted);
    ASSERT_EQ(m.deleteAt(8), AudioRegionModel::DeleteOutcome::Deleted);
    // Only 3..6 is left. Refusing to delete it keeps at least one region enabled, so the timeline
    // never becomes empty.
    EXPECT_EQ(m.deleteAt(4), AudioRegionModel::DeleteOutcome::LastKept);
    EXPECT_EQ(m.enabledCount(), 1);
    // Only one region is kept at this point too, yet a spot in a deleted region answers Nothing
    // and not LastKept. The two outcomes must stay distinct.
    EXPECT_EQ(m.deleteAt(1), AudioRegionModel::DeleteOutcome::Nothing); // already deleted
    // Undo twice: the newest delete first, each coming back even after a split elsewhere.
    ASSERT_TRUE(m.splitAt(4.5));
    // The value is the start of the region that comes back: 6 for 6..10, then 0 for 0..3. The
    // split at 4.5 shifted the position of 6..10 in the list, so an undo that relied on a stored
    // list index would restore the wrong region.
    EXPECT_EQ(m.undoDelete(), 6.0);
    EXPECT_EQ(m.undoDelete(), 0.0);
    EXPECT_FALSE(m.undoDelete());
    // Undo brings regions back but does not join splits: 0..3, 3..4.5, 4.5..6 and 6..10 remain.
    EXPECT_EQ(m.enabledCount(), 4);
    EXPECT_DOUBLE_EQ(m.collapsedDuration(), 10);
}

TEST(AudioRegionModel, DeletingTheLastRegionMapsTheCursorToTheKeptEnd)
{
    AudioRegionModel m = threeRegions();
    double cursor = 8;
    ASSERT_EQ(m.deleteAt(8, &cursor), AudioRegionModel::DeleteOutcome::Deleted);
    EXPECT_DOUBLE_EQ(cursor, 8); // nothing follows: it stays inside the deleted span
    // The cursor keeps its file time of 8, but on the collapsed timeline it is drawn at 6, where
    // the kept audio ends.
    EXPECT_DOUBLE_EQ(m.originalToCollapsed(cursor), 6);
    EXPECT_EQ(m.lastKeptEnd(), 6.0);
}

// The first layout can come while the view is hidden and narrow; the fit follows the real
// width until the user zooms.
TEST(AudioEditorState, TheFitFollowsTheWidthUntilTheUserZooms)
{
    AudioEditorState s;
    s.loaded(10, std::vector<double>(100, 0.5));
    s.switchMode(AudioEditorState::Mode::split);
    // A width of 76 fits the 10 s at 7.6 px/s. That scale must not stick once the real width of
    // 640 arrives, where 640 / 10 gives 64.
    s.layoutAt(76);
    s.layoutAt(640);
    EXPECT_DOUBLE_EQ(s.effectivePps(), 64);
    EXPECT_DOUBLE_EQ(s.totalWaveformWidth(), 640);
    s.layoutAt(640);
    EXPECT_DOUBLE_EQ(s.effectivePps(), 64);
    // From here the scale belongs to the user: refitting to the next width of 500 would drop it to
    // 50.
    s.zoomTo(100);
    s.layoutAt(500);
    EXPECT_DOUBLE_EQ(s.effectivePps(), 100);
}

TEST(AudioEditorState, TapsDragsAndTheMenuFollowTheCollapsedTimeline)
{
    AudioEditorState s;
    s.loaded(30, std::vector<double>(300, 0.5));
    s.switchMode(AudioEditorState::Mode::split);
    s.layoutAt(600); // fits: 20 px/s
    EXPECT_DOUBLE_EQ(s.effectivePps(), 20);
    ASSERT_TRUE(s.tapAt(100, 60));
    EXPECT_DOUBLE_EQ(s.cursorSec, 5);
    EXPECT_TRUE(s.showContextMenu);
    // The menu starts 70 px left of the tap: 100 - 70 = 30.
    EXPECT_DOUBLE_EQ(s.contextMenuLeft(), 30);
    EXPECT_DOUBLE_EQ(s.contextMenuTop(), 8);

    // 23 px from the cursor grabs it; 24 px pans.
    EXPECT_EQ(s.dragStart(123, 60), AudioEditorState::DragKind::cursor);
    // Starting a drag closes the menu, which would otherwise stay behind at the old tap.
    EXPECT_FALSE(s.showContextMenu);
    s.dragUpdate(200);
    // A cursor drag takes the finger's position as it is: 200 px / 20 px/s = 10 s.
    EXPECT_DOUBLE_EQ(s.cursorSec, 10);
    EXPECT_EQ(s.dragEnd(), AudioEditorState::DragKind::cursor);
    EXPECT_EQ(s.dragStart(200 + 24, 60), AudioEditorState::DragKind::pan);
    s.dragEnd();

    // Zoomed in, a cursor drag near the right edge scrolls 4 px, a pan moves the view.
    s.zoomTo(40);
    // Read after the zoom, because zooming moves the scroll offset too: 15 s * 40 - 300 = 300.
    const double before = s.scrollOffset;
    // Grabbing at the cursor's own screen position makes this a cursor drag. Anywhere 24 px or
    // more away it would pan.
    s.dragStart(s.cursorScreenX(), 60);
    s.dragUpdate(590);
    EXPECT_DOUBLE_EQ(s.scrollOffset, before + 4);
    s.dragEnd();
    // The cursor was just dragged to the right side, so x = 10 is far from it and the drag pans.
    s.dragStart(10, 60);
    s.dragUpdate(-5000);
    // The pan asks for over 5000 px, but 1200 px of audio in a 600 px view can scroll by no more
    // than 600.
    EXPECT_DOUBLE_EQ(s.scrollOffset, s.maxScrollOffset());
    s.dragEnd();
}

// A tap starts playback, so by the time the user picks an entry of the menu the playhead
// has moved on: the entry acts where the tap landed. An unzoomed view fits the kept audio
// again after each edit; a zoom the user chose stays.
TEST(AudioEditorState, TheMenuActsWhereTappedAndAnUnzoomedViewKeepsFitting)
{
    AudioEditorState s;
    s.loaded(30, std::vector<double>(300, 0.5));
    s.switchMode(AudioEditorState::Mode::split);
    s.layoutAt(600); // 20 px/s
    ASSERT_TRUE(s.tapAt(84, 60));
    s.cursorSec = 12.0; // the playhead, playing from the tap
    // The tap at 84 px is 84 / 20 = 4.2 s. Splitting at cursorSec would cut at 12 instead. The
    // cursor also comes back to the place of the edit.
    ASSERT_TRUE(s.splitAtMenu());
    ASSERT_EQ(s.model().regions().size(), 2u);
    EXPECT_DOUBLE_EQ(s.model().regions()[0].end, 4.2);
    EXPECT_DOUBLE_EQ(s.cursorSec, 4.2);

    ASSERT_TRUE(s.tapAt(40, 60)); // 2.0 s, in the first region
    s.cursorSec = 20.0;
    ASSERT_EQ(s.deleteAtMenu(), AudioRegionModel::DeleteOutcome::Deleted);
    EXPECT_FALSE(s.model().regions()[0].enabled);
    EXPECT_TRUE(s.model().regions()[1].enabled);
    // 30 - 4.2 = 25.8 s stay, so the fitted scale rises from 20 to about 23.3 px/s to fill the 600
    // px again. Undo takes it back.
    EXPECT_DOUBLE_EQ(s.model().collapsedDuration(), 25.8);
    EXPECT_DOUBLE_EQ(s.totalWaveformWidth(), 600) << "the kept audio fills the view after a delete";
    EXPECT_DOUBLE_EQ(s.maxScrollOffset(), 0);
    ASSERT_TRUE(s.undoDelete());
    EXPECT_DOUBLE_EQ(s.totalWaveformWidth(), 600);

    s.zoomTo(40);
    s.cursorSec = 20.0;
    ASSERT_TRUE(s.splitAtCursor());
    ASSERT_EQ(s.deleteAtCursor(), AudioRegionModel::DeleteOutcome::Deleted);
    EXPECT_DOUBLE_EQ(s.effectivePps(), 40) << "a zoom the user chose is kept";
}

TEST(AudioEditorState, ContextMenuKeepsInsideANarrowView)
{
    AudioEditorState s;
    s.loaded(10, std::vector<double>(100, 0.5));
    s.switchMode(AudioEditorState::Mode::split);
    struct Case { double width; double tapX; double left; };
    // Left is the tap minus 70, held between 4 and width - 148. A tap at 590 gives 520, cut to 600
    // - 148 = 452. At widths 100 and 151 the upper limit drops below 4 and the lower one wins; at
    // 152 both are 4.
    for (const Case c : {Case{600, 590, 452}, Case{600, 10, 4}, Case{100, 50, 4}, Case{151, 140, 4}, Case{152, 140, 4}}) {
        s.layoutAt(c.width);
        s.tapAt(c.tapX, 30);
        EXPECT_DOUBLE_EQ(s.contextMenuLeft(), c.left) << "width " << c.width << " tap " << c.tapX;
    }
}

TEST(AudioEditorState, ZoomRunsFromFitToFullAndKeepsTheCentre)
{
    AudioEditorState s;
    s.loaded(30, std::vector<double>(300, 0.5));
    s.switchMode(AudioEditorState::Mode::split);
    s.layoutAt(600);
    EXPECT_DOUBLE_EQ(s.zoomMin(), 20);
    EXPECT_DOUBLE_EQ(s.zoomMax(), 150);
    EXPECT_EQ(s.zoomPercent(), 0);
    // The percentage runs linearly from fit to full: (85 - 20) / (150 - 20) is one half.
    s.zoomTo(85);
    EXPECT_EQ(s.zoomPercent(), 50);
    // The audio at the view's centre stays there: 15 s of 30 at 20 px/s, then at 85.
    EXPECT_DOUBLE_EQ(s.scrollOffset, 15 * 85 - 300);
    s.zoomTo(150);
    EXPECT_DOUBLE_EQ(s.scrollOffset, 15 * 150 - 300);

    // Less than 4 s of kept audio: fit is above 150, the slider runs fit..fit + 1; exactly
    // 150 reads 0% instead of dividing by zero.
    struct Case { double duration; double fit; };
    // The fits are 600 / 3 = 200 and 600 / 4 = 150 px/s, so the sliders end at 201 and 151. An
    // upper end fixed at 150 would lie below the first fit and leave no range for the second.
    for (const Case c : {Case{3, 200}, Case{4, 150}}) {
        AudioEditorState z;
        z.loaded(c.duration, std::vector<double>(50, 0.5));
        z.switchMode(AudioEditorState::Mode::split);
        z.layoutAt(600);
        EXPECT_DOUBLE_EQ(z.zoomMin(), c.fit);
        EXPECT_DOUBLE_EQ(z.zoomMax(), c.fit + 1);
        EXPECT_DOUBLE_EQ(z.zoomValue(), c.fit);
        EXPECT_EQ(z.zoomPercent(), 0);
    }
}

TEST(AudioEditorState, ModeSwitchesResetTheModeEntered)
{
    AudioEditorState s;
    s.loaded(10, std::vector<double>(100, 0.5));
    EXPECT_EQ(s.mode, AudioEditorState::Mode::trim);
    EXPECT_DOUBLE_EQ(s.trimEnd, 10);
    // Choosing the mode that is already active reports false.
    EXPECT_FALSE(s.switchMode(AudioEditorState::Mode::trim));
    s.switchMode(AudioEditorState::Mode::split);
    s.cursorSec = 5;
    s.splitAtCursor();
    s.deleteAtCursor();
    ASSERT_TRUE(s.model().canUndo());
    s.switchMode(AudioEditorState::Mode::trim);
    // Moves both ends off their defaults, so that the checks at the end prove a reset and not
    // untouched values.
    s.trimSliderChanged(2, 8);
    s.switchMode(AudioEditorState::Mode::split);
    // Entering split mode again drops the regions together with their undo history. An old delete
    // left in that history would refer to a region that no longer exists.
    EXPECT_EQ(s.model().regions().size(), 1u);
    EXPECT_FALSE(s.model().canUndo());
    s.switchMode(AudioEditorState::Mode::trim);
    EXPECT_DOUBLE_EQ(s.trimStart, 0);
    EXPECT_DOUBLE_EQ(s.trimEnd, 10);
}

TEST(AudioEditorState, TrimSliderAndFieldsHoldTheirRanges)
{
    AudioEditorState s;
    s.loaded(10, std::vector<double>(100, 0.5));
    // Values are rounded to tenths, and the cursor follows whichever end moved: here the start, at
    // the next call the end.
    s.trimSliderChanged(2.34, 10);
    EXPECT_DOUBLE_EQ(s.trimStart, 2.3);
    EXPECT_DOUBLE_EQ(s.cursorSec, 2.3);
    s.trimSliderChanged(2.3, 7.77);
    EXPECT_DOUBLE_EQ(s.trimEnd, 7.8);
    EXPECT_DOUBLE_EQ(s.cursorSec, 7.8);

    struct Case { bool start; std::string text; bool applied; double value; };
    // The whole text must be a number once outer spaces are gone. A number out of range is still
    // applied, moved to the nearest limit: the start stays within 0..end - 0.1, so 9 becomes 7.7,
    // and the end within start + 0.1..10, so 0.05 becomes 0.1.
    const Case cases[] = {
        {true, "1,5x", false, 2.3}, {true, "abc", false, 2.3}, {true, "", false, 2.3},
        {true, " 1.5 ", true, 1.5}, {true, "9", true, 7.7}, {true, "-3", true, 0},
        {false, "12", true, 10}, {false, "0.05", true, 0.1}, {false, "nan", false, 10},
    };
    for (const Case& c : cases) {
        // Both ends are set anew for each case, since the limits of one field depend on the other.
        s.trimStart = c.start ? 2.3 : 0;
        s.trimEnd = c.start ? 7.8 : 10;
        const bool applied = c.start ? s.setTrimStartText(c.text) : s.setTrimEndText(c.text);
        EXPECT_EQ(applied, c.applied) << c.text;
        EXPECT_DOUBLE_EQ(c.start ? s.trimStart : s.trimEnd, c.value) << c.text;
    }

    // Near the file's ends a field's range is empty: "Set" changes nothing.
    AudioEditorState tiny;
    tiny.loaded(0.08, std::vector<double>(50, 0.5));
    // The start may go up to 0.08 - 0.1, which is below 0, so no value fits.
    EXPECT_FALSE(tiny.setTrimStartText("0.01"));
    EXPECT_DOUBLE_EQ(tiny.trimStart, 0);
    s.trimStart = 9.95;
    s.trimEnd = 10;
    // The end would have to be at least 9.95 + 0.1 = 10.05, past the end of the file.
    EXPECT_FALSE(s.setTrimEndText("10"));
    EXPECT_DOUBLE_EQ(s.trimEnd, 10);
}

TEST(AudioEditorState, TimeText)
{
    struct Case { double seconds; const char* text; };
    // The sign is dropped, so -3.2 reads like 3.2. Minutes are not wrapped into hours.
    for (const Case c : {Case{65, "1:05.0"}, Case{3.2, "0:03.2"}, Case{0, "0:00.0"}, Case{-3.2, "0:03.2"},
                         Case{600, "10:00.0"}, Case{3599.9, "59:59.9"}, Case{12.34, "0:12.3"}})
        EXPECT_EQ(AudioEditorState::fmtSec(c.seconds), c.text) << c.seconds;
}

TEST(WaveformPeakReducer, CountsBucketsAndNormalises)
{
    struct Case { double duration; int count; };
    // Ten peaks per second, held within 50..5000: 3 s would give 30 and is raised to 50, while 600
    // s would give 6000 and is cut to 5000.
    for (const Case c : {Case{3, 50}, Case{100, 1000}, Case{600, 5000}, Case{3 * 3600, 5000}, Case{0.1, 50}})
        EXPECT_EQ(WaveformPeakReducer::peakCount(c.duration), c.count) << c.duration;

    // 10 samples into 4 peaks: buckets of 3, the last one short; fed in odd-sized byte
    // chunks so samples cross chunk borders.
    const std::int16_t samples[] = {1, -8, 2, 0, 4, 3, -32768, 5, 6, 7};
    const char* bytes = reinterpret_cast<const char*>(samples);
    WaveformPeakReducer r(10, 4);
    // 10 / 4 is rounded up. Buckets of 2 would make five peaks instead of four.
    EXPECT_EQ(r.bucketSize(), 3);
    // Each sample takes two bytes, so the first chunk ends in the middle of -8. The 20 bytes make
    // six chunks of 3 and a last one of 2, which the min keeps inside the array.
    for (size_t at = 0; at < sizeof samples; at += 3)
        r.feedBytes(bytes + at, std::min<size_t>(3, sizeof samples - at));
    const std::vector<double> peaks = r.finish();
    ASSERT_EQ(peaks.size(), 4u);
    EXPECT_DOUBLE_EQ(peaks[0], 8 / 32768.0);
    // The magnitude of -32768 is 32768, one more than std::int16_t can hold, so it has to be taken
    // in a wider type.
    EXPECT_DOUBLE_EQ(peaks[2], 1.0);
    EXPECT_DOUBLE_EQ(peaks[3], 7 / 32768.0);

    WaveformPeakReducer silent(100, 50);
    const std::vector<std::int16_t> zeros(100, 0);
    silent.feed(zeros.data(), zeros.size());
    // Silence must come out as exact zeros; a NaN from dividing by a zero maximum would fail this
    // comparison.
    for (const double p : silent.finish())
        EXPECT_EQ(p, 0);
    EXPECT_THROW(WaveformPeakReducer(0, 50), std::runtime_error);
}

TEST(AudioExportCommand, ArgumentsForOneRangeAndForSeveralRegions)
{
    // The space, both kinds of quote and the text -y must reach the list as one unchanged entry,
    // with no quoting added.
    const QString in = QStringLiteral("/in/-y it's \"x\".m4a");
    const QString out = QStringLiteral("/files/edited_audio_1.m4a.part");
    AudioExportCommand::Plan trim{true, 2, 5, {}};
    // -t takes a length and not an end time, hence 5 - 2 = 3.0. The name ends in .part, which
    // tells ffmpeg no container, so -f has to name it.
    EXPECT_EQ(AudioExportCommand::arguments(in, out, trim),
              QStringList({"-i", in, "-ss", "2.0", "-t", "3.0", "-vn", "-c:a", "aac", "-b:a", "128k", "-f", "ipod", "-y", out}));
    EXPECT_DOUBLE_EQ(AudioExportCommand::outputLength(trim), 3);

    AudioExportCommand::Plan one{false, 0, 0, {AudioRegion{0, 4, true}}};
    // A single kept region uses the same plain range form as a trim, without a filter graph.
    EXPECT_EQ(AudioExportCommand::arguments(in, out, one).mid(0, 6), QStringList({"-i", in, "-ss", "0.0", "-t", "4.0"}));

    AudioExportCommand::Plan two{false, 0, 0, {AudioRegion{0, 3, true}, AudioRegion{6, 10, true}}};
    // atrim keeps the source timestamps, so asetpts makes each piece start at zero before concat
    // joins them in order.
    EXPECT_EQ(AudioExportCommand::concatGraph(two.kept),
              "[0:a]atrim=start=0.0:end=3.0,asetpts=PTS-STARTPTS[a0]; [0:a]atrim=start=6.0:end=10.0,asetpts=PTS-STARTPTS[a1];"
              " [a0][a1]concat=n=2:v=0:a=1[out]");
    AudioExportCommand::Plan three{false, 0, 0, {AudioRegion{0, 3, true}, AudioRegion{6, 8, true}, AudioRegion{9, 10, true}}};
    const QStringList args = AudioExportCommand::arguments(in, out, three);
    EXPECT_EQ(args.mid(0, 2), QStringList({"-i", in}));
    EXPECT_EQ(args[2], "-filter_complex");
    EXPECT_TRUE(args[3].endsWith("[a0][a1][a2]concat=n=3:v=0:a=1[out]"));
    // The graph's result is a labelled stream, which has to be mapped by its label to reach the
    // output.
    EXPECT_EQ(args.mid(4, 3), QStringList({"-map", "[out]", "-vn"}));
    EXPECT_DOUBLE_EQ(AudioExportCommand::outputLength(three), 6);

    struct Case { double t; const char* text; };
    // The shortest digits that give the same double back, with at least one decimal and no
    // exponent: 1e-5 is written out in full.
    for (const Case c : {Case{0, "0.0"}, Case{3, "3.0"}, Case{12.345, "12.345"}, Case{0.1, "0.1"}, Case{2.3, "2.3"},
                         Case{1e-5, "0.00001"}, Case{1.0 / 3, "0.3333333333333333"}})
        EXPECT_EQ(AudioExportCommand::timeText(c.t), c.text) << c.t;
}

TEST(AudioExportCommand, NothingChangedHandsBackTheInput)
{
    struct Case { AudioExportCommand::Plan plan; bool unchanged; };
    // For a 10 s file small offsets count as unchanged. A trim start of 0.04 passes and 0.05 does
    // not, while a single kept region may start at 0.05. Two regions count as a change even when
    // together they cover everything.
    const Case cases[] = {
        {{true, 0.04, 9.95, {}}, true},
        {{true, 0.05, 10, {}}, false},
        {{true, 0, 9.85, {}}, false},
        {{false, 0, 0, {AudioRegion{0, 10, true}}}, true},
        {{false, 0, 0, {AudioRegion{0.05, 9.95, true}}}, true},
        {{false, 0, 0, {AudioRegion{0, 4, true}}}, false},
        {{false, 0, 0, {AudioRegion{0, 5, true}, AudioRegion{5, 10, true}}}, false}, // split only: joined again
    };
    for (const Case& c : cases)
        EXPECT_EQ(AudioExportCommand::isUnchanged(c.plan, 10), c.unchanged)
            << c.plan.trim << " " << c.plan.trimStart << " " << c.plan.trimEnd << " " << c.plan.kept.size();
}
