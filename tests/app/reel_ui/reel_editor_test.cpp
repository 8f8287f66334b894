// The reel editor without an engine: history, time texts, the empty Done, the layouts
// and the timeline's zoom arithmetic.
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QDir>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>

#include "app/screens/image_reel_editor_screen.h"
#include "app/utils/app_dirs.h"
#include "app/widgets/image_reel_preview.h"
#include "app/widgets/image_reel_timeline.h"
#include "app/widgets/notice.h"
#include "app/widgets/reel_settings_sheet.h"
#include "support/channel_client.h"
#include "support/event_wait.h"
#include "support/isolated_home.h"
#include "support/real_input.h"
#include "support/test_paths.h"

namespace {

// The three pictures every history and layout test starts from. Switching the opening question off
// lets a test act on the editor at once; the test about that question switches it back on.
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
    // 59.96 s is 599.6 tenths, rounds to 600 and splits into 1 minute and 0.0 seconds; splitting
    // first would leave 0 minutes and show "0:60.0". Negative and NaN times read as zero.
    for (const Case& c : {Case{0, "0:00.0"}, Case{65.2, "1:05.2"}, Case{600, "10:00.0"}, Case{59.96, "1:00.0"},
                          Case{-3, "0:00.0"}, Case{NAN, "0:00.0"}})
        EXPECT_EQ(ImageReelEditorScreen::formatTime(c.seconds), c.text) << c.seconds;
}

TEST(ReelEditor, HistoryKeepsFiftyStepsAndRedoMirrorsUndo)
{
    ImageReelEditorScreen editor(threePictures());
    // Sets 1.0, 1.1 and so on up to 6.0, which is 51 changes and one more than the history holds.
    // The step that led back to the starting length is therefore the one dropped.
    for (int i = 0; i < 51; ++i)
        editor.setDurationOf(0, 1.0 + i * 0.1);
    EXPECT_EQ(editor.undoDepth(), ImageReelEditorScreen::kHistoryLimit);
    // Ten more undos than there are steps. The surplus ones must change neither the depths nor the
    // reel.
    for (int i = 0; i < 60; ++i)
        editor.undo();
    EXPECT_EQ(editor.undoDepth(), 0);
    EXPECT_EQ(editor.redoDepth(), 50);
    // The oldest kept step is the state after the first change.
    testsupport::spinUntil([&] { return std::abs(editor.reel().images[0].durationSec - 1.0) < 1e-9; }, 2000);
    // The wait above drops its result, so this is the check that fails if undo ran past the oldest
    // kept state or stopped short of it.
    EXPECT_NEAR(editor.reel().images[0].durationSec, 1.0, 1e-9);
    editor.redo();
    EXPECT_EQ(editor.undoDepth(), 1);
    EXPECT_EQ(editor.redoDepth(), 49);
    // A new change after an undo starts another course of history, so the 49 steps still waiting
    // to be redone are discarded.
    editor.setPresetOfSelected(ReelAnimationPreset::kenBurns);
    EXPECT_EQ(editor.redoDepth(), 0);
}

TEST(ReelEditor, ResizeClampsDurations)
{
    ImageReelEditorScreen editor(threePictures());
    editor.setDurationOf(0, 0.1);
    editor.setDurationOf(1, 99);
    // Exact comparison is fine here: an out-of-range length is replaced by the limit itself, 0.5
    // or 30.0, with no arithmetic on it.
    EXPECT_EQ(editor.reel().images[0].durationSec, 0.5);
    EXPECT_EQ(editor.reel().images[1].durationSec, 30.0);
}

// The length typed into the opening question, as the keys give it, is kept within the
// lengths an image may have.
TEST(ReelEditor, TheOpeningDurationIsKeptWithinTheImageLengths)
{
    struct Case { const char* typed; double seconds; };
    for (const Case& c : {Case{"45", 30.0}, Case{"0.2", 0.5}, Case{"2.5", 2.5}}) {
        ImageReelEditorScreen::Options o = threePictures();
        o.askInitialDuration = true;
        ImageReelEditorScreen editor(o);
        bool answered = false;
        // Started before show(), so the answer is still typed if the question runs its own event
        // loop and holds up the code below. Polling also spares the test from knowing when the
        // dialog appears.
        QTimer watch;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QDialog*>(w);
                // The timer goes on ticking after the answer, and the widget list may hold more
                // entries, so the flag is tested for each widget to type only once.
                if (answered || !dialog || !dialog->isVisible() || dialog->windowTitle() != QLatin1String("Per-image duration"))
                    continue;
                auto* field = dialog->findChild<QLineEdit*>();
                testsupport::clickOn(field);
                // Selects what the field already holds, so the typed digits replace it instead of
                // being added to it.
                QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(field, QString::fromLatin1(c.typed));
                QTest::keyClick(field, Qt::Key_Return);
                answered = true;
            }
        });
        watch.start();
        editor.resize(1200, 800);
        editor.show();
        ASSERT_TRUE(testsupport::spinUntil([&] { return answered; }, 5000)) << c.typed;
        // The flag only says that Return was pressed, so the editor gets time to take the length
        // over. 4.0 is the length before the answer; a case expecting 4.0 would sit out the whole
        // wait.
        testsupport::spinUntil([&] { return editor.reel().images[0].durationSec != 4.0; }, 2000);
        for (const ReelImage& image : editor.reel().images)
            EXPECT_EQ(image.durationSec, c.seconds) << c.typed;
    }
}

TEST(ReelEditor, DoneOnAnEmptyReelSavesNothing)
{
    // Declared before the editor so that it is destroyed after it, and the editor never outlives
    // the home it works in.
    testsupport::IsolatedHome home;
    ImageReelEditorScreen::Options o;
    o.askInitialDuration = false;
    ImageReelEditorScreen editor(o);
    bool finished = false;
    editor.onFinished = [&](auto) { finished = true; };
    editor.resize(1200, 700);
    editor.onDone();
    // Stops the test here if there is no notice, because the next line dereferences it.
    ASSERT_TRUE(Notice::current(&editor));
    EXPECT_EQ(Notice::current(&editor)->text(), "Add at least one image before saving.");
    EXPECT_FALSE(finished);
    // Passes when the folder is missing and also when it exists but is empty; only something saved
    // inside it fails.
    EXPECT_FALSE(QDir(AppDirs::files() + "/image_reels").exists()
                 && !QDir(AppDirs::files() + "/image_reels").isEmpty());
    // Cancelling does call the callback, which shows that the earlier false came from Done
    // refusing and not from a callback that was never connected.
    editor.onCancel();
    EXPECT_TRUE(finished);
}

TEST(ReelEditor, SettingsApplyIsOneUndoStepOrNone)
{
    ImageReelEditorScreen editor(threePictures());
    // 0.503 comes out as 0.5, and with no length given for the images nothing differs from before,
    // so no undo step may be recorded.
    editor.applySettings(ReelSettingsResult{0.503, std::nullopt});
    EXPECT_EQ(editor.undoDepth(), 0);
    EXPECT_EQ(editor.reel().crossfadeSec, 0.5);
    // Changes the crossfade and the length of all three images together, yet one undo must take it
    // all back.
    editor.applySettings(ReelSettingsResult{1.25, 2.5});
    EXPECT_EQ(editor.undoDepth(), 1);
    EXPECT_EQ(editor.reel().crossfadeSec, 1.25);
    for (const ReelImage& image : editor.reel().images)
        EXPECT_EQ(image.durationSec, 2.5);
}

TEST(ReelEditor, WideFromAThousandPixels)
{
    ImageReelEditorScreen editor(threePictures());
    // The editor is never shown, and Qt holds back the resize event of a hidden widget until it
    // is, so isWide() has to be right without one.
    editor.resize(999, 700);
    EXPECT_FALSE(editor.isWide());
    editor.resize(1000, 700);
    EXPECT_TRUE(editor.isWide());
}

// Pictures of 4 s each, so picture i starts at 4 * i seconds and the expected positions can be
// worked out by hand.
ImageReelData equalPictures(int count)
{
    ImageReelData reel;
    for (int i = 0; i < count; ++i)
        reel.images.emplace_back(QStringLiteral("/p%1.png").arg(i), 4.0);
    return reel;
}

TEST(ReelTimeline, ZoomKeepsTheTimeUnderThePlayhead)
{
    const ImageReelData reel = equalPictures(5);
    ImageReelTimeline timeline;
    // The timeline is handed a pointer, so the reel is declared first and outlives it.
    timeline.setReel(&reel);
    timeline.resize(800, ImageReelTimeline::kHeight);
    timeline.setPlayhead(10.0);
    // 10 s at 40 px/s. The offset is simply time times scale, so after zooming by 1.4 the same 10
    // s must lie at 10 * 56 = 560.
    EXPECT_EQ(timeline.scrollOffset(), 400.0);
    timeline.zoomAtPlayhead(1.4);
    EXPECT_DOUBLE_EQ(timeline.pxPerSec(), 56.0);
    EXPECT_DOUBLE_EQ(timeline.scrollOffset(), 560.0);
    for (int i = 0; i < 20; ++i)
        timeline.zoomAtPlayhead(1.4);
    EXPECT_EQ(timeline.pxPerSec(), ImageReelTimeline::kMaxPxPerSec);
    EXPECT_FALSE(timeline.findChild<QWidget*>("zoomIn")->isEnabled());
    struct Case { double pxPerSec, step; };
    // The first three steps put the ticks 20, 20 and 24 px apart. At 0.01 px/s even 600 s covers
    // just 6 px, and the step stays at 600.
    for (const Case& c : {Case{4, 5}, Case{40, 0.5}, Case{240, 0.1}, Case{0.01, 600}})
        EXPECT_EQ(ImageReelTimeline::minorTickSec(c.pxPerSec), c.step) << c.pxPerSec;
    struct Label { double t, step; const char* text; };
    // Steps under a second show tenths, and from a minute on the label turns to minutes. 119.5 is
    // rounded to 120 before it is split, giving "2:00" and not "1:60".
    for (const Label& l : {Label{0, 0.5, "0.0s"}, Label{0, 5, "0s"}, Label{2.5, 0.5, "2.5s"}, Label{75, 5, "1:15"},
                           Label{119.5, 5, "2:00"}})
        EXPECT_EQ(ImageReelTimeline::rulerLabel(l.t, l.step), l.text) << l.t;
}

TEST(ReelTimeline, ResizeStaysWithinHalfASecondAndThirty)
{
    const ImageReelData reel = equalPictures(2);
    ImageReelTimeline timeline;
    timeline.setReel(&reel);
    std::vector<std::pair<int, double>> reported;
    QObject::connect(&timeline, &ImageReelTimeline::resizeRequested,
                     [&](int i, double s) { reported.emplace_back(i, s); });
    timeline.beginResize(1);
    // At 40 px/s this is 25 s less than the stored 4 s, so the length stops at 0.5. The total
    // follows the drag while it is still going on: 4 + 0.5.
    timeline.resizeBy(-1000);
    EXPECT_EQ(timeline.durationFor(1), 0.5);
    EXPECT_EQ(timeline.totalSec(), 4.5);
    timeline.resizeBy(100000);
    EXPECT_EQ(timeline.durationFor(1), 30.0);
    // Two pixels are 0.05 s, taken from the clamped 30. The excess of the previous drag must not
    // be remembered, or the length would still stand at 30.
    timeline.resizeBy(-2);
    timeline.endResize();
    // Three movements give a single report, made when the drag ends, so one drag can become one
    // change.
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].first, 1);
    EXPECT_DOUBLE_EQ(reported[0].second, 29.95);
    // A drag that never moved still reports the stored duration.
    timeline.beginResize(0);
    timeline.endResize();
    EXPECT_EQ(reported.back(), std::make_pair(0, 4.0));
}

TEST(ReelTimeline, LongPressMoveStepsPastHalfANeighbour)
{
    const ImageReelData reel = equalPictures(4); // each 160 px at 40 px/s
    ImageReelTimeline timeline;
    timeline.setReel(&reel);
    std::vector<std::pair<int, int>> moves;
    std::vector<int> selected;
    QObject::connect(&timeline, &ImageReelTimeline::reorderRequested,
                     [&](int from, int to) { moves.emplace_back(from, to); });
    QObject::connect(&timeline, &ImageReelTimeline::selectRequested, [&](int i) { selected.push_back(i); });
    // Picks up picture 1 at x = 500, which also selects it. Half a neighbour is 80 px, so the
    // first swap lies between 579 and 581.
    timeline.beginMove(1, 500);
    EXPECT_EQ(selected, std::vector<int>{1});
    timeline.moveTo(579); // not yet half of the next
    EXPECT_TRUE(moves.empty());
    timeline.moveTo(581);
    // After the swap the reference point moves on by a neighbour's 160 px to 660. 700 is then only
    // 40 px along, while 741 is 81 px along and swaps again.
    timeline.moveTo(700); // half of the following one counts from the new place
    EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{1, 2}}));
    timeline.moveTo(741);
    // The second swap put the reference at 820, so anything below 740 steps back. It returns to
    // 660, and 659 is too near that for another step.
    timeline.moveTo(659); // back beyond half of the left neighbour
    EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{1, 2}, {2, 3}, {3, 2}}));
    EXPECT_EQ(timeline.movingIndex(), 2);
    timeline.endMove();
    EXPECT_FALSE(timeline.movingIndex());
}

// Plain colours saved with a one-bit palette (as many tools write them) show in their
// colours on the strip, not as the noise of a lost palette.
TEST(ReelTimeline, ThumbnailsOfOneBitPicturesKeepTheirColours)
{
    testsupport::TempDir temp;
    const QString dir = QString::fromStdString(temp.path().string());
    ImageReelData reel;
    for (const auto& [name, colour] : {std::pair{"red", qRgb(230, 20, 20)}, std::pair{"blue", qRgb(20, 20, 230)}}) {
        QImage plain(640, 360, QImage::Format_Mono);
        plain.setColorTable({colour, qRgb(255, 255, 255)});
        // Every pixel gets palette index 0, the colour under test. White is only in the palette,
        // so a wrongly read palette shows up in the counts.
        plain.fill(0);
        const QString path = dir + "/" + name + ".png";
        ASSERT_TRUE(plain.save(path));
        reel.images.emplace_back(path, 4.0);
    }
    ImageReelTimeline timeline;
    timeline.setReel(&reel);
    timeline.resize(800, ImageReelTimeline::kHeight);
    timeline.show();
    // Paints the strip afresh on each call, so the wait below sees thumbnails that arrive after
    // the first painting.
    const auto countOf = [&](auto isIt) {
        const QImage shot = timeline.grab().toImage();
        int n = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                n += isIt(QColor(shot.pixel(x, y)));
        return n;
    };
    const auto red = [](QColor c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; };
    const auto blue = [](QColor c) { return c.blue() > 200 && c.red() < 60 && c.green() < 60; };
    // Each 4 s thumbnail is 160 x 64 at the first zoom; badges and borders take a little.
    testsupport::waitUntil([&] { return countOf(red) > 5000 && countOf(blue) > 5000; }, 10000);
    // A full thumbnail has 160 * 64 = 10240 pixels, so a little under half of it must show its own
    // colour.
    EXPECT_GT(countOf(red), 5000);
    EXPECT_GT(countOf(blue), 5000);
}

TEST(ReelPreview, GesturesReportFrameFractionsOnlyWithATexture)
{
    ImageReelPreview preview;
    preview.setAspect(16, 9);
    preview.resize(400, 400); // the frame: 400 x 225 from y 87.5
    std::vector<std::pair<QPointF, double>> zooms;
    QStringList events;
    QObject::connect(&preview, &ImageReelPreview::wheelZoom, [&](QPointF at, double f) { zooms.emplace_back(at, f); });
    QObject::connect(&preview, &ImageReelPreview::scaleStarted,
                     [&](QPointF at) { events << QStringLiteral("start %1 %2").arg(at.x()).arg(at.y()); });
    QObject::connect(&preview, &ImageReelPreview::scaleUpdated,
                     [&](double pinch, QPointF) { events << QStringLiteral("update %1").arg(pinch, 0, 'f', 2); });
    QObject::connect(&preview, &ImageReelPreview::scaleEnded, [&] { events << "end"; });
    auto wheel = [&](Qt::KeyboardModifiers mods, int dy) {
        // In the frame this point is 300 / 400 = 0.75 across and (200 - 87.5) / 225 = 0.5 down,
        // the fractions expected below.
        QWheelEvent e(QPointF(300, 200), QPointF(300, 200), {}, QPoint(0, dy), Qt::NoButton, mods, Qt::NoScrollPhase,
                      false);
        QApplication::sendEvent(&preview, &e);
    };
    auto mouse = [&](QEvent::Type type, QPointF at) {
        QMouseEvent e(type, at, at, Qt::LeftButton, type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(&preview, &e);
    };
    wheel(Qt::ControlModifier, 120); // no texture yet: nothing
    preview.setTextureId(5);
    // With a texture set, a wheel turn without a modifier and one with no vertical movement must
    // still report nothing.
    wheel(Qt::NoModifier, 120);
    wheel(Qt::ControlModifier, 0);
    EXPECT_TRUE(zooms.empty());
    wheel(Qt::ControlModifier, 120);
    wheel(Qt::MetaModifier, -120);
    ASSERT_EQ(zooms.size(), 2u);
    EXPECT_EQ(zooms[0].first, QPointF(0.75, 0.5));
    EXPECT_DOUBLE_EQ(zooms[0].second, 1.12);
    // One notch back is the exact inverse of one notch forward, so the two together restore the
    // zoom. Meta serves as well as Control.
    EXPECT_DOUBLE_EQ(zooms[1].second, 1 / 1.12);

    // y = 40 lies over the frame's top edge at 87.5, so this press must leave no "start" in the
    // list.
    mouse(QEvent::MouseButtonPress, {200, 40}); // above the frame
    mouse(QEvent::MouseButtonPress, {100, 200});
    mouse(QEvent::MouseMove, {120, 200});
    mouse(QEvent::MouseButtonRelease, {120, 200});
    auto pinch = [&](Qt::NativeGestureType type, double value) {
        QNativeGestureEvent e(type, QPointingDevice::primaryPointingDevice(), 2, QPointF(200, 200), QPointF(200, 200),
                              QPointF(200, 200), value, {});
        QApplication::sendEvent(&preview, &e);
    };
    pinch(Qt::BeginNativeGesture, 0);
    // Each event carries a relative step, and the steps multiply: 1.1, then 1.1 * 1.1 = 1.21, not
    // 1.20.
    pinch(Qt::ZoomNativeGesture, 0.1);
    pinch(Qt::ZoomNativeGesture, 0.1);
    pinch(Qt::EndNativeGesture, 0);
    // A mouse drag goes through the same three signals as a pinch, with its scale fixed at 1.00.
    EXPECT_EQ(events, (QStringList{"start 0.25 0.5", "update 1.00", "end", "start 0.5 0.5", "update 1.10",
                                            "update 1.21", "end"}));
}

} // namespace
