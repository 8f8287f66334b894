// The reel editor without an engine: history, time texts, the empty Done, the layouts
// and the timeline's zoom arithmetic.
#include <QApplication>
#include <QDir>

#include <gtest/gtest.h>

#include <cmath>

#include "app/screens/image_reel_editor_screen.h"
#include "app/services/app_dirs.h"
#include "app/widgets/image_reel_timeline.h"
#include "app/widgets/notice.h"
#include "app/widgets/reel_settings_sheet.h"
#include "support/channel_client.h"
#include "support/isolated_home.h"

namespace {

ImageReelEditorScreen::Options threePictures()
{
    ImageReelEditorScreen::Options o;
    o.initialImagePaths = {"/a.png", "/b.png", "/c.png"};
    o.askInitialDuration = false;
    return o;
}

TEST(ReelEditor, TimeTextRoundsToTenthsBeforeSplitting)
{
    struct Case { double seconds; const char* text; };
    for (const Case& c : {Case{0, "0:00.0"}, Case{65.2, "1:05.2"}, Case{600, "10:00.0"}, Case{59.96, "1:00.0"},
                          Case{-3, "0:00.0"}, Case{NAN, "0:00.0"}})
        EXPECT_EQ(ImageReelEditorScreen::formatTime(c.seconds), c.text) << c.seconds;
}

TEST(ReelEditor, HistoryKeepsFiftyStepsAndRedoMirrorsUndo)
{
    ImageReelEditorScreen editor(threePictures());
    for (int i = 0; i < 51; ++i)
        editor.setDurationOf(0, 1.0 + i * 0.1);
    EXPECT_EQ(editor.undoDepth(), ImageReelEditorScreen::kHistoryLimit);
    for (int i = 0; i < 60; ++i)
        editor.undo();
    EXPECT_EQ(editor.undoDepth(), 0);
    EXPECT_EQ(editor.redoDepth(), 50);
    // The oldest kept step is the state after the first change.
    testsupport::spinUntil([&] { return std::abs(editor.reel().images[0].durationSec - 1.0) < 1e-9; }, 2000);
    EXPECT_NEAR(editor.reel().images[0].durationSec, 1.0, 1e-9);
    editor.redo();
    EXPECT_EQ(editor.undoDepth(), 1);
    EXPECT_EQ(editor.redoDepth(), 49);
    editor.setPresetOfSelected(ReelAnimationPreset::kenBurns);
    EXPECT_EQ(editor.redoDepth(), 0);
}

TEST(ReelEditor, ResizeClampsDurations)
{
    ImageReelEditorScreen editor(threePictures());
    editor.setDurationOf(0, 0.1);
    editor.setDurationOf(1, 99);
    EXPECT_EQ(editor.reel().images[0].durationSec, 0.5);
    EXPECT_EQ(editor.reel().images[1].durationSec, 30.0);
}

TEST(ReelEditor, DoneOnAnEmptyReelSavesNothing)
{
    testsupport::IsolatedHome home;
    ImageReelEditorScreen::Options o;
    o.askInitialDuration = false;
    ImageReelEditorScreen editor(o);
    bool finished = false;
    editor.onFinished = [&](auto) { finished = true; };
    editor.resize(1200, 700);
    editor.onDone();
    ASSERT_TRUE(Notice::current(&editor));
    EXPECT_EQ(Notice::current(&editor)->text(), "Add at least one image before saving.");
    EXPECT_FALSE(finished);
    EXPECT_FALSE(QDir(AppDirs::files() + "/image_reels").exists()
                 && !QDir(AppDirs::files() + "/image_reels").isEmpty());
    editor.onCancel();
    EXPECT_TRUE(finished);
}

TEST(ReelEditor, SettingsApplyIsOneUndoStepOrNone)
{
    ImageReelEditorScreen editor(threePictures());
    editor.applySettings(ReelSettingsResult{0.503, std::nullopt});
    EXPECT_EQ(editor.undoDepth(), 0);
    EXPECT_EQ(editor.reel().crossfadeSec, 0.5);
    editor.applySettings(ReelSettingsResult{1.25, 2.5});
    EXPECT_EQ(editor.undoDepth(), 1);
    EXPECT_EQ(editor.reel().crossfadeSec, 1.25);
    for (const ReelImage& image : editor.reel().images)
        EXPECT_EQ(image.durationSec, 2.5);
}

TEST(ReelEditor, WideFromAThousandPixels)
{
    ImageReelEditorScreen editor(threePictures());
    editor.resize(999, 700);
    EXPECT_FALSE(editor.isWide());
    editor.resize(1000, 700);
    EXPECT_TRUE(editor.isWide());
}

TEST(ReelTimeline, ZoomKeepsTheTimeUnderThePointer)
{
    ImageReelTimeline timeline;
    timeline.resize(1200, 150);
    const double x = 10.0 * timeline.pxPerSec(); // the playhead at 10 s
    timeline.zoomAround(56.0, x);
    EXPECT_EQ(timeline.pxPerSec(), 56.0);
    EXPECT_NEAR((x + timeline.scrollOffset()) / timeline.pxPerSec(), 10.0, 1e-9);
    timeline.zoomAround(1000, x);
    EXPECT_EQ(timeline.pxPerSec(), ImageReelTimeline::kMaxPxPerSec);
    struct Case { double pxPerSec, step; };
    for (const Case& c : {Case{4, 15}, Case{40, 2}, Case{240, 0.5}})
        EXPECT_EQ(ImageReelTimeline::tickStepFor(c.pxPerSec), c.step) << c.pxPerSec;
}

} // namespace
