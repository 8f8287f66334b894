// Rules of the composite editor, each as a table: the foreground's audio runs, the undo
// history, rotation detents, timeline zoom, scrub throttling, the fling, cuts, picking a
// pixel, the keyed logo picture and the pulled-picture JPEG.
#include <QBuffer>
#include <QImageReader>
#include <QToolButton>
#include <QtEndian>

#include <gtest/gtest.h>

#include "app/screens/studio_editor/chroma_pick_dialog.h"
#include "app/screens/studio_editor/scrub_throttle.h"
#include "app/screens/studio_editor/studio_edit_math.h"
#include "app/screens/studio_editor/studio_editor_controller.h"
#include "app/screens/studio_editor/studio_playback_audio.h"
#include "app/screens/studio_editor/studio_thumbs.h"
#include "app/screens/studio_editor/studio_timeline_view.h"
#include "app/screens/studio_editor/studio_tool_bar.h"
#include "app/screens/studio_editor/studio_undo_history.h"
#include "app/utils/rgba_frame_to_jpeg.h"
#include "support/event_wait.h"
#include "app/widgets/material_icon.h"

#include <QFontMetrics>
#include <QFrame>

namespace {

// A 640 by 360 composite with one video in the foreground. An empty parts list stands for the
// uncut clip, so a test passes parts only when it needs cuts.
StudioEditorModel clipModel(double seconds, std::vector<StudioSegment> parts = {})
{
    StudioEditorModel m;
    m.canvasW = 640;
    m.canvasH = 360;
    m.data.fgPath = QStringLiteral("/media/clip.mp4");
    m.data.fgDurationSec = seconds;
    m.data.fgSegments = std::move(parts);
    return m;
}

// Builds a frame buffer by hand: an 8-byte header with width and height as little-endian 32-bit
// integers, then four bytes per pixel in the order red, green, blue, alpha. A cut above zero drops
// bytes from the end while the header keeps its promise, which gives a truncated frame. A zero
// width or height leaves just the header.
QByteArray pulled(int w, int h, QColor fill, qsizetype cut = 0)
{
    QByteArray b(8 + w * h * 4, '\0');
    qToLittleEndian<qint32>(w, b.data());
    qToLittleEndian<qint32>(h, b.data() + 4);
    for (int i = 0; i < w * h; ++i) {
        b[8 + i * 4] = char(fill.red());
        b[8 + i * 4 + 1] = char(fill.green());
        b[8 + i * 4 + 2] = char(fill.blue());
        b[8 + i * 4 + 3] = char(255);
    }
    return b.left(b.size() - cut);
}

TEST(StudioAudioRuns, ContiguousSourceAudioIsOneRun)
{
    // Each case starts playback at a time on the edited timeline, while the trims are in source
    // time. With parts 0-2 and 4-6, starting at 2.5 is 0.5 s into the second part, so the run
    // begins at source 4.5 with offset 0. Parts 0-2 and 2-5 touch in the source, so from 1 they
    // merge into one run, 1 to 5.
    struct Case {
        std::vector<StudioSegment> parts;
        double from;
        std::vector<std::array<double, 3>> runs; // offset, trim start, trim end
    };
    const Case cases[] = {
        {{{0, 2}, {4, 6}}, 0, {{0, 0, 2}, {2, 4, 6}}},
        {{{0, 2}, {2, 5}}, 1, {{0, 1, 5}}},
        {{{0, 2}, {4, 6}}, 2.5, {{0, 4.5, 6}}},     // from inside the second part
        {{{5, 8}, {0, 2}}, 0, {{0, 5, 8}, {3, 0, 2}}}, // play order, not source order
        {{}, 1, {{0, 1, 6}}},                        // the whole clip
    };
    for (const Case& c : cases) {
        StudioData d = clipModel(6, c.parts).data;
        const Json sources = StudioPlaybackAudio::sources(d, c.from);
        // This must stop the test when the counts differ, because the loop below indexes the
        // sources by the expected runs.
        ASSERT_EQ(sources.size(), c.runs.size()) << sources.dump();
        for (size_t i = 0; i < c.runs.size(); ++i) {
            EXPECT_DOUBLE_EQ(sources[i]["startOffsetSec"].get<double>(), c.runs[i][0]) << sources.dump();
            EXPECT_DOUBLE_EQ(sources[i]["trimStartSec"].get<double>(), c.runs[i][1]);
            EXPECT_DOUBLE_EQ(sources[i]["trimEndSec"].get<double>(), c.runs[i][2]);
            EXPECT_EQ(sources[i]["path"], "/media/clip.mp4");
        }
    }
    // With no foreground set there is nothing to play, so the list is empty rather than holding an
    // entry without a path.
    StudioData none;
    EXPECT_TRUE(StudioPlaybackAudio::sources(none, 0).empty());
}

TEST(StudioUndo, FiftyStepsAndANewEditEmptiesRedo)
{
    StudioEditorController c(clipModel(100));
    // This reference is read again after undo and redo, so the controller has to restore snapshots
    // into the same model object and not swap in another one.
    StudioEditorModel& m = c.model();
    // pushUndo comes before its edit, so each snapshot holds the state the edit is about to
    // replace. The 51 pushes save the states before edits 1 to 51; with a depth of 50 the first of
    // them is dropped.
    for (int i = 1; i <= 51; ++i) {
        c.pushUndo();
        m.data.fgTransform.posX = i / 100.0;
    }
    EXPECT_EQ(c.history().undoDepth(), 50);
    while (c.history().canUndo())
        c.undo();
    // The state before the first edit is gone: the oldest snapshot holds edit 1.
    EXPECT_DOUBLE_EQ(m.data.fgTransform.posX, 0.01);
    EXPECT_EQ(c.history().redoDepth(), 50);

    // Redo walks forward one edit, from 0.01 to 0.02, and leaves 49 steps. The next pushUndo must
    // discard those, since they would lead on from a state that the new edit replaces.
    c.redo();
    EXPECT_DOUBLE_EQ(m.data.fgTransform.posX, 0.02);
    c.pushUndo();
    m.data.fgTransform.posX = 0.9;
    EXPECT_FALSE(c.history().canRedo());

    // An undo that restores a shorter clip pulls the playhead in; the selection clears.
    StudioEditorController shorter(clipModel(10));
    // The snapshot has a 10 s clip. The playhead is then moved to 15, which is valid only in the
    // 20 s version, so undo has to clamp it to 10. Segment 0 may not exist in the restored state,
    // hence the cleared selection.
    shorter.pushUndo();
    shorter.model().data.fgDurationSec = 20;
    shorter.model().scrubSec = 15;
    shorter.model().selSegment = 0;
    shorter.undo();
    EXPECT_DOUBLE_EQ(shorter.model().scrubSec, 10);
    EXPECT_FALSE(shorter.model().selSegment);
}

TEST(StudioUndo, FrameStudioSnapshotsHoldBoxesTextsAndLocks)
{
    StudioEditorModel m = clipModel(10);
    // The mode is set before the controller takes the model, so the first snapshot is already
    // taken in frame studio mode.
    m.frameStudio = true;
    StudioEditorController c(m);
    c.pushUndo();
    c.model().boxes.push_back(Json{{"x", 0.25}, {"y", 0.25}, {"w", 0.4}, {"h", 0.4}, {"kind", "video"}});
    c.model().texts.push_back(Json{{"id", "ftx_1"}, {"items", {"Hello"}}});
    // Text locks are keyed by the text's id, box locks by the box's index in the list. Both have
    // to travel with the snapshot, or a redo would bring back the items without their locks.
    c.model().lockedTexts.insert(QStringLiteral("ftx_1"));
    c.model().lockedBoxes.insert(0);
    c.undo();
    EXPECT_TRUE(c.model().boxes.empty());
    EXPECT_TRUE(c.model().texts.empty());
    EXPECT_TRUE(c.model().lockedTexts.empty());
    c.redo();
    EXPECT_EQ(c.model().boxes.size(), 1u);
    EXPECT_EQ(c.model().texts[0]["id"], "ftx_1");
    EXPECT_TRUE(c.model().lockedTexts.contains(QStringLiteral("ftx_1")));
    EXPECT_TRUE(c.model().lockedBoxes.contains(0));
}

TEST(StudioRotation, DetentsEvery45Degrees)
{
    // The detent last snapped to is carried from step to step, so the order of the table matters.
    // A click is due on entering a detent, not while staying in it: 40 snaps to 45 and clicks, 44
    // stays at 45 in silence.
    std::optional<double> last;
    struct Step {
        double in, out;
        bool click;
    };
    // An angle 7 degrees off still snaps (187), one 15 degrees off does not (30). Results are
    // wrapped, so 180 comes out as -180 and a free 200 as -160. That makes 187 and -176 the same
    // detent, and the second one does not click.
    const Step steps[] = {{40, 45, true}, {44, 45, false}, {30, 30, false}, {187, -180, true}, {-176, -180, false},
                          {95, 90, true}, {-45.5, -45, true}, {200, -160, false}};
    for (const Step& s : steps) {
        const auto r = StudioEditMath::snapAngle(s.in, last);
        EXPECT_DOUBLE_EQ(r.angle, s.out) << s.in;
        EXPECT_EQ(r.click, s.click) << s.in;
    }
}

// The foreground lane's label box: a green add icon before a foreground is set, then the
// media kind's icon in white, left of the label.
TEST(StudioTimeline, TheLaneLabelLeadsWithItsIcon)
{
    // Renders the timeline to an image and returns the height of the label box with the number of
    // green and white pixels in its icon strip. The box is found by its fill colours, so a change
    // of those colours in the view must be repeated here.
    const auto iconInk = [](const StudioEditorModel& model) {
        StudioEditorController c(model);
        StudioTimelineView view(c);
        view.resize(900, 300);
        view.refresh();
        const QImage shot = view.grab().toImage();
        // The label box: the rows at x = 80 in one of its two fills.
        int top = -1, bottom = -1;
        for (int y = 0; y < shot.height(); ++y) {
            const QString at = shot.pixelColor(80, y).name();
            if (at == QLatin1String("#3a4a5a") || at == QLatin1String("#2e2e2e")) {
                // The first matching row is kept as the top and the last as the bottom. If no row
                // matches, both stay at -1: the height is 0, the counting loop does not run, and
                // the height checks below fail.
                top = top < 0 ? y : top;
                bottom = y;
            }
        }
        int green = 0, white = 0;
        // Columns 8 to 26 are the strip where the icon sits, left of the label text, so white
        // letters are not counted as icon ink.
        for (int y = std::max(top, 0); y <= bottom; ++y)
            for (int x = 8; x < 27; ++x) {
                const QColor px = shot.pixelColor(x, y);
                // The thresholds leave slack for blended edge pixels. The ranges cannot overlap:
                // green needs red below 120, white needs it above 200.
                green += px.green() > 140 && px.red() < 120 && px.blue() < 120;
                white += px.red() > 200 && px.green() > 200 && px.blue() > 200;
            }
        return std::make_tuple(bottom - top, green, white);
    };
    StudioEditorModel empty;
    empty.canvasW = 640;
    empty.canvasH = 360;
    const auto [emptyH, emptyGreen, emptyWhite] = iconInk(empty);
    EXPECT_GT(emptyH, 20);
    EXPECT_GT(emptyGreen, 10) << "a green add icon";
    const auto [setH, setGreen, setWhite] = iconInk(clipModel(6));
    EXPECT_GT(setH, 20);
    EXPECT_EQ(setGreen, 0);
    EXPECT_GT(setWhite, 10) << "the video icon in white";
}

TEST(StudioTimeline, ZoomStepsAndTheirButtons)
{
    StudioEditorController c(clipModel(10));
    StudioTimelineView view(c);
    // The test makes this connection itself. The enabled state of the buttons is checked after
    // each click, so the view has to refresh whenever the controller reports a change.
    QObject::connect(&c, &StudioEditorController::changed, &view, &StudioTimelineView::refresh);
    auto* out = view.findChild<QToolButton*>(QStringLiteral("timelineZoomOut"));
    auto* in = view.findChild<QToolButton*>(QStringLiteral("timelineZoomIn"));
    ASSERT_TRUE(out && in);
    // Each click multiplies the scale by 0.7, starting from 63 px/s: 44.1, 30.87, 21.609. The next
    // would be about 15.13 and is held at the minimum of 20, where the button goes dead.
    for (double expected : {44.1, 30.87, 21.609, 20.0}) {
        ASSERT_TRUE(out->isEnabled());
        out->click();
        EXPECT_NEAR(c.model().pxPerSec, expected, 1e-9);
    }
    EXPECT_FALSE(out->isEnabled());
    EXPECT_TRUE(in->isEnabled());
    // The buttons are not reciprocal.
    StudioEditorController d(clipModel(10));
    // 63 × 1.4 = 88.2, and 88.2 × 0.7 = 61.74, so one step in and one step out does not return to
    // 63. Repeated steps in stop at 480.
    d.zoomTimeline(1.4);
    d.zoomTimeline(0.7);
    EXPECT_NEAR(d.model().pxPerSec, 61.74, 1e-9);
    for (int i = 0; i < 20; ++i)
        d.zoomTimeline(1.4);
    EXPECT_DOUBLE_EQ(d.model().pxPerSec, 480);
}

TEST(StudioTimeline, ScrubPushesAtOnceThenAtMostEvery70msAndAlwaysTheLast)
{
    // A hand-moved clock makes the 70 ms window exact. The push callback records the clock's
    // value, so the list holds the time of each push.
    qint64 now = 1000;
    std::vector<qint64> pushes;
    ScrubThrottle throttle([&] { pushes.push_back(now); }, [&] { return now; });
    throttle.step(); // first: at once
    EXPECT_EQ(pushes.size(), 1u);
    // These six steps reach 1060, still inside the window opened at 1000. They add no push but
    // leave a trailing one pending, so the last position cannot get lost.
    for (int i = 0; i < 6; ++i) {
        now += 10;
        throttle.step();
    }
    EXPECT_EQ(pushes.size(), 1u);
    EXPECT_TRUE(throttle.trailingPending());
    // At 1070 the window is over, so this step pushes directly and also cancels the pending
    // trailing push; otherwise the same position would go out twice.
    now += 10; // 70 ms after the first push
    throttle.step();
    EXPECT_EQ(pushes.size(), 2u);
    EXPECT_FALSE(throttle.trailingPending());
    now += 5;
    throttle.step();
    EXPECT_EQ(pushes.size(), 2u);
    // The trailing push comes from a real timer, so events have to be processed here. The
    // hand-moved clock stays at 1075 meanwhile, which is why the gaps below are checked for order
    // and not for 70 ms.
    ASSERT_TRUE(testsupport::waitUntil([&] { return pushes.size() == 3; }, 10000)); // the trailing push
    for (size_t i = 1; i < pushes.size(); ++i)
        EXPECT_GE(pushes[i] - pushes[i - 1], 0);

    // Through the controller: nothing goes out before the preview is ready.
    StudioEditorController c(clipModel(10));
    // The model's playhead moves at once, whether or not anything is pushed. A target past the
    // end, such as 99 in a 10 s clip, is held at the clip's length.
    c.scrubTo(4);
    EXPECT_DOUBLE_EQ(c.model().scrubSec, 4);
    c.scrubTo(99);
    EXPECT_DOUBLE_EQ(c.model().scrubSec, 10);
    c.scrubBy(63); // dragging right moves back in time, one second at 63 px/s
    EXPECT_DOUBLE_EQ(c.model().scrubSec, 9);
}

TEST(StudioTimeline, Fling)
{
    // The release speed is capped at 6000 px/s in either direction with its sign kept. Below 150
    // px/s the result is empty, meaning no fling, and 150 itself still counts.
    EXPECT_EQ(StudioEditMath::flingStart(8000), 6000);
    EXPECT_EQ(StudioEditMath::flingStart(-8000), -6000);
    EXPECT_FALSE(StudioEditMath::flingStart(149));
    EXPECT_EQ(StudioEditMath::flingStart(150), 150);
    // The arguments are speed, playhead, pixels per second and clip length. The speed first drops
    // by 8 percent, 6000 to 5520, and the slowed speed then moves the playhead over 16 ms: 88.32
    // px, or about 1.4 s at 63 px/s. It is subtracted because dragging right goes back in time.
    const auto tick = StudioEditMath::flingTick(6000, 5, 63, 10);
    EXPECT_DOUBLE_EQ(tick.speed, 5520);
    EXPECT_NEAR(tick.position, 5 - 5520 * 0.016 / 63, 1e-12);
    EXPECT_TRUE(tick.more);
    EXPECT_FALSE(StudioEditMath::flingTick(6000, 0, 63, 10).more); // held at the start
    // 64 × 0.92 = 58.88, which is under the limit, so the fling ends although the playhead has
    // room to move.
    EXPECT_FALSE(StudioEditMath::flingTick(64, 5, 63, 10).more);   // below 60 px/s
}

TEST(StudioTimeline, FrameStudioFlingAndLongFrameWarning)
{
    StudioEditorModel m = clipModel(10);
    m.frameStudio = true;
    m.scrubSec = 5;
    StudioEditorController c(m);
    c.flingScrub(149); // too slow: the final push only
    EXPECT_FALSE(c.flinging());
    c.flingScrub(8000); // a fast release to the right runs back in time, to the start
    EXPECT_TRUE(c.flinging());
    // The fling advances through the event loop, so the test has to wait for it. At the rates in
    // the table above, a capped fling would cover about 17 s at 63 px/s, far more than the 5 s
    // before the start.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !c.flinging(); }, 5000));
    EXPECT_DOUBLE_EQ(c.model().scrubSec, 0);
    // The length is rounded to whole seconds for the message, 10.6 to 11.
    EXPECT_TRUE(StudioTimelineView::longFrameWarning(10.6).startsWith("This frame is 11s."));
    EXPECT_TRUE(StudioTimelineView::longFrameWarning(10.6).contains("10s is recommended"));
}

// The tool strip's buttons: an icon of the icon font over the label (one glyph, not the
// ligature's name spelt out), the active one brighter than the others, the dimmed one
// fainter still; the frame studio's "Add" in amber while open, then a divider.
TEST(StudioToolStrip, IconsOverLabelsAndTheirStates)
{
    // Three layers of a video composite, the clip editor, the effect and watermark
    // bars, and the frame studio with a focused box and a focused text.
    StudioEditorModel video;
    video.data.fgPath = QStringLiteral("/media/fg.mp4");
    video.data.fgIsImage = false;
    video.data.fgDurationSec = 6;
    video.data.bgPath = QStringLiteral("/media/bg.png");
    video.data.overlayPath = QStringLiteral("/media/ov.png");
    video.tool = QStringLiteral("fg_size");
    // Six copies of the same composite, each then switched to another mode or layer, so that the
    // loop below covers the buttons of each tool set.
    std::vector<StudioEditorModel> models{video, video, video, video, video, video};
    models[1].selLayer = StudioEditorModel::Layer::background;
    models[2].selLayer = StudioEditorModel::Layer::overlay;
    models[3].clipMode = true;
    models[4].clipMode = true;
    models[4].effectMode = true;
    models[5].frameStudio = true;
    models[5].tool = QStringLiteral("add_layer");
    models[5].clipFocused = true;
    // The icon font turns a whole icon name into one glyph. At 22 px a glyph is about as wide as
    // it is high, so 33 px leaves half as much again; a name the font does not know is measured
    // letter by letter and comes out wider.
    QFont iconFont(MaterialIcon::family());
    iconFont.setPixelSize(22);
    const QFontMetrics glyph(iconFont);
    for (size_t i = 0; i < models.size(); ++i) {
        StudioToolBar bar;
        bar.resize(1400, 76);
        bar.refresh(models[i]);
        bar.show();
        const auto tools = StudioToolBar::toolsFor(models[i]);
        ASSERT_FALSE(tools.empty()) << i;
        for (const auto& t : tools) {
            const QString name = StudioToolBar::iconFor(t.id, t.label);
            EXPECT_FALSE(name.isEmpty()) << t.id.toStdString();
            EXPECT_LE(glyph.horizontalAdvance(name), 33) << name.toStdString() << " is not a glyph of the icon font";
            // Buttons are found by object name, the tool's id after "tool_". The pointer is
            // asserted because the next lines use it.
            auto* b = bar.findChild<QToolButton*>(QStringLiteral("tool_") + t.id);
            ASSERT_TRUE(b) << t.id.toStdString();
            EXPECT_EQ(b->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
            EXPECT_FALSE(b->icon().isNull()) << t.id.toStdString();
        }
    }
    // The ink of the icon: white when active, dimmed when not, faint when disabled.
    StudioToolBar bar;
    StudioEditorModel one = video;
    bar.refresh(one);
    // Returns the highest alpha in the icon for one mode and state. The peak is compared rather
    // than the sum, so the result depends on how strongly the icon is drawn and not on its shape.
    const auto inkOf = [](QToolButton* b, QIcon::Mode mode, QIcon::State state) {
        const QImage img = b->icon().pixmap(QSize(22, 22), mode, state).toImage();
        int best = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                best = std::max(best, qAlpha(img.pixel(x, y)));
        return best;
    };
    auto* size = bar.findChild<QToolButton*>(QStringLiteral("tool_fg_size"));
    ASSERT_TRUE(size);
    // The model's tool is fg_size, so this button is the active one. The two comparisons below fix
    // the order of strength: active, then idle, then disabled.
    EXPECT_TRUE(size->isChecked());
    EXPECT_GT(inkOf(size, QIcon::Normal, QIcon::On), inkOf(size, QIcon::Normal, QIcon::Off));
    EXPECT_GT(inkOf(size, QIcon::Normal, QIcon::Off), inkOf(size, QIcon::Disabled, QIcon::Off));
    EXPECT_FALSE(bar.findChild<QToolButton*>(QStringLiteral("tool_delete_part"))->isEnabled());
    EXPECT_FALSE(bar.findChild<QFrame*>(QStringLiteral("studioToolDivider")));

    StudioToolBar frame;
    frame.refresh(models[5]);
    auto* add = frame.findChild<QToolButton*>(QStringLiteral("tool_add_layer"));
    ASSERT_TRUE(add);
    const QImage amber = add->icon().pixmap(QSize(22, 22), QIcon::Normal, QIcon::On).toImage();
    bool sawAmber = false;
    for (int y = 0; y < amber.height(); ++y)
        for (int x = 0; x < amber.width(); ++x)
            sawAmber = sawAmber || (qAlpha(amber.pixel(x, y)) == 255 && qRed(amber.pixel(x, y)) == 0xFF && qBlue(amber.pixel(x, y)) < 0x20);
    EXPECT_TRUE(sawAmber);
    EXPECT_TRUE(frame.findChild<QFrame*>(QStringLiteral("studioToolDivider")));
}

TEST(StudioCuts, SplitGuardsDeleteAndClear)
{
    StudioEditorController c(clipModel(10));
    StudioEditorModel& m = c.model();
    struct Split {
        double at;
        std::vector<StudioSegment> parts;
    };
    // The splits build on each other. At 4.03 the cut at 4 is just 0.03 s away, so the parts stay
    // as they are; at 4.06 the distance is enough and the second part is divided.
    const Split splits[] = {{4.0, {{0, 4}, {4, 10}}},
                            {4.03, {{0, 4}, {4, 10}}},
                            {4.06, {{0, 4}, {4, 4.06}, {4.06, 10}}}};
    for (const Split& s : splits) {
        m.scrubSec = s.at;
        c.splitFg();
        EXPECT_EQ(m.data.fgSegments, s.parts) << s.at;
    }
    // All three calls left an undo step, including the one at 4.03 that changed no part.
    EXPECT_EQ(c.history().undoDepth(), 3);

    // The selected part goes first, else the one under the playhead.
    m.selSegment = 0;
    m.scrubSec = 9;
    c.deleteFgPart();
    EXPECT_EQ(m.data.fgSegments, (std::vector<StudioSegment>{{4, 4.06}, {4.06, 10}}));
    EXPECT_FALSE(m.selSegment);
    c.deleteFgPart();
    EXPECT_EQ(m.data.fgSegments, (std::vector<StudioSegment>{{4, 4.06}}));
    EXPECT_NEAR(m.scrubSec, 5, 1e-9); // clamped to the new length (5 s below 0.1 s of kept clip)
    // The depth is stored to show that a refused delete adds no step. The undo after it therefore
    // takes back the previous delete and returns two parts.
    const int depth = c.history().undoDepth();
    c.deleteFgPart(); // the only part: nothing, and no undo step
    EXPECT_EQ(m.data.fgSegments.size(), 1u);
    EXPECT_EQ(c.history().undoDepth(), depth);
    c.undo();
    EXPECT_EQ(m.data.fgSegments.size(), 2u);

    // Clearing empties the list, which means the whole clip again, including the stretches that
    // were deleted.
    c.clearSplits();
    EXPECT_TRUE(m.data.fgSegments.empty());
    const int afterClear = c.history().undoDepth();
    c.clearSplits(); // nothing stored: no step
    EXPECT_EQ(c.history().undoDepth(), afterClear);

    // The parts are written straight into the model, without the controller and without an undo
    // step. The result for one segment holds a single part and no background, though the model has
    // two parts and a background.
    m.data.fgSegments = {{0, 2}, {5, 8}};
    m.data.bgPath = QStringLiteral("/media/bg.png");
    const StudioData one = c.segmentStudio(7);
    EXPECT_FALSE(one.bgPath);
    EXPECT_EQ(one.fgSegments, (std::vector<StudioSegment>{{0, 2}}));
}

TEST(StudioChromaPick, PixelUnderTheTap)
{
    // The frame is shown ten times enlarged, so a tap is divided by 10 and rounded down: (325,
    // 185) gives (32, 18). The far edge 640 would give 64, one past the last column, and is held
    // at 63; taps outside the picture are held at the nearest edge in the same way.
    const QSize frame(64, 36);
    const QSizeF shown(640, 360);
    struct Tap {
        QPointF at;
        QPoint pixel;
    };
    const Tap taps[] = {{{640, 360}, {63, 35}}, {{0, 0}, {0, 0}}, {{639.9, 359.9}, {63, 35}}, {{325, 185}, {32, 18}},
                        {{-5, 400}, {0, 35}}};
    for (const Tap& t : taps)
        EXPECT_EQ(ChromaPickDialog::pixelAt(t.at, shown, frame), t.pixel) << t.at.x();
    QImage img(frame, QImage::Format_RGBA8888);
    img.fill(QColor(10, 20, 30, 0)); // alpha is ignored
    img.setPixelColor(63, 35, QColor(0x12, 0x34, 0x56));
    // The colour is packed as alpha, red, green, blue with alpha forced to FF. The fill 10, 20, 30
    // thus reads 0A141E although its own alpha is 0.
    EXPECT_EQ(ChromaPickDialog::colourAt(img, {63, 35}), 0xFF123456u);
    EXPECT_EQ(ChromaPickDialog::colourAt(img, {0, 0}), 0xFF0A141Eu);
}

// Smallest rectangle around the pixels more than half opaque. Uniting with a null rectangle
// returns the other one, so the first hit needs no special case, and a picture with no such pixel
// gives a null rectangle. Smoothed edges may shift it slightly, hence the tolerance of 2 in the
// checks.
QRect opaqueBox(const QImage& img)
{
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) > 128)
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST(StudioLogoPicture, KeyedFrameOnATransparentCanvas)
{
    QImage frame(200, 100, QImage::Format_RGBA8888);
    frame.fill(Qt::red);
    StudioData d;
    // Centred, at half the canvas width and not turned. Half of 400 is 200 px, and the frame's 2:1
    // aspect gives a height of 100; a turn of 90 degrees then swaps the two.
    d.fgTransform = StudioTransform{0.5, 0.5, 0.5, 0};
    const QImage flat = StudioThumbs::composeLogoThumb(frame, d, 400, 300);
    ASSERT_EQ(flat.size(), QSize(400, 300));
    EXPECT_EQ(qAlpha(flat.pixel(2, 2)), 0); // transparent around
    const QRect a = opaqueBox(flat);
    EXPECT_NEAR(a.width(), 200, 2);
    EXPECT_NEAR(a.height(), 100, 2);
    d.fgTransform.rotationDeg = 90;
    const QRect b = opaqueBox(StudioThumbs::composeLogoThumb(frame, d, 400, 300));
    EXPECT_NEAR(b.width(), 100, 2);
    EXPECT_NEAR(b.height(), 200, 2);
    // A canvas without area gives a null image, so callers have to check for it.
    EXPECT_TRUE(StudioThumbs::composeLogoThumb(frame, d, 0, 0).isNull());
    // A source stored turned by 90 degrees: its placement takes the shown (turned) aspect.
    d.fgTransform = StudioTransform{0.5, 0.5, 0.25, 0};
    const QRect plain = opaqueBox(StudioThumbs::composeLogoThumb(frame, d, 400, 300));
    EXPECT_NEAR(plain.width(), 100, 2);
    EXPECT_NEAR(plain.height(), 50, 2);
    // The width share is still 0.25 of 400, or 100 px, but the turned aspect is 1:2, so the long
    // side becomes 200 instead of 50 px on the short one. The measured box is twice the size of
    // the plain one and still wider than high.
    d.fgRotationMeta = 90;
    const QRect turned = opaqueBox(StudioThumbs::composeLogoThumb(frame, d, 400, 300));
    EXPECT_NEAR(turned.width(), 200, 2);
    EXPECT_NEAR(turned.height(), 100, 2);
}

TEST(StudioPulledPicture, JpegAndDecode)
{
    // Seven bytes cannot hold the 8-byte header, so the size must be checked before width and
    // height are read.
    EXPECT_FALSE(rgbaFrameToJpeg(QByteArray(7, '\1')));
    EXPECT_FALSE(rgbaFrameToJpeg(pulled(10, 10, Qt::red, 1)));   // one byte short
    // The buffer's length agrees with its header here, 0 × 10 pixels and no data, so the zero
    // width has to be refused by itself.
    EXPECT_FALSE(rgbaFrameToJpeg(pulled(0, 10, Qt::red)));
    // The longer side is limited to 720 and the other follows: 1000 by 500 becomes 720 by 360, and
    // 300 by 900 becomes 240 by 720. A 64 by 32 frame is already small enough and is not enlarged.
    const auto jpeg = rgbaFrameToJpeg(pulled(1000, 500, Qt::blue));
    ASSERT_TRUE(jpeg);
    // QBuffer takes a non-const pointer, but the bytes are just read here. It refers to the array
    // without copying it, so the JPEG has to outlive the buffer and the reader.
    QBuffer buffer(const_cast<QByteArray*>(&*jpeg));
    QImageReader reader(&buffer, "jpeg");
    EXPECT_EQ(reader.size(), QSize(720, 360));
    const auto tall = rgbaFrameToJpeg(pulled(300, 900, Qt::blue));
    ASSERT_TRUE(tall);
    EXPECT_EQ(QImage::fromData(*tall).size(), QSize(240, 720));
    EXPECT_EQ(QImage::fromData(*rgbaFrameToJpeg(pulled(64, 32, Qt::blue))).size(), QSize(64, 32));
}

} // namespace
