// The tracking effect's working state against its stored record: the two time bases,
// sections and keys, and the rules that keep it in step with the clip's cuts.
#include <QStringList>

#include <gtest/gtest.h>

#include "app/screens/studio_editor/studio_editor_model.h"
#include "app/screens/studio_editor/studio_preview_maps.h"
#include "app/screens/studio_editor/tracking_effect_editor.h"

namespace {

struct EffFixture {
    StudioEditorModel m;
    TrackingEffectEditor ed{m};
    QStringList toasts;
    int syncs = 0;

    explicit EffFixture(double seconds = 10, std::vector<StudioSegment> parts = {})
    {
        m.clipMode = true;
        m.data.fgPath = QStringLiteral("/media/clip.mp4");
        m.data.fgDurationSec = seconds;
        m.data.fgSegments = std::move(parts);
        ed.onToast = [this](const QString& t) { toasts << t; };
        ed.onSync = [this] { ++syncs; };
        ed.seedEffectFromData();
    }
    // A drag of the box at play position t that ends where it started.
    void dragAt(double t, double dx = 0.01)
    {
        m.scrubSec = t;
        ed.beginBoxDrag();
        ed.moveBox(dx, 0);
        ed.endBoxDrag();
    }
};

std::vector<std::pair<double, double>> pairsOf(const std::vector<TrackingWindow>& w)
{
    std::vector<std::pair<double, double>> out;
    for (const auto& x : w)
        out.emplace_back(x.start, x.end);
    return out;
}

} // namespace

TEST(TrackingEffect, SectionAndKeysStoreSourceTimesRelativeToTheStart)
{
    EffFixture f;
    f.m.effWins = {{1, 5}};
    f.dragAt(2);
    f.dragAt(4);
    ASSERT_TRUE(f.m.data.effect);
    const TrackingEffectData& e = *f.m.data.effect;
    EXPECT_EQ(e.mode, "dynamic");
    EXPECT_DOUBLE_EQ(e.startSec, 1);
    EXPECT_DOUBLE_EQ(e.endSec, 5);
    ASSERT_EQ(e.keyframes.size(), 2u);
    EXPECT_NEAR(e.keyframes[0].timeSec, 1, 1e-9);
    EXPECT_NEAR(e.keyframes[1].timeSec, 3, 1e-9);
    EXPECT_TRUE(f.m.data.effectEdited);

    // A split of the clip at 3 s keeps every section and key at its composite time.
    f.m.data.splitAtComposite(3);
    f.ed.resyncEffectToSegments();
    ASSERT_EQ(f.m.effWins.size(), 1u);
    EXPECT_NEAR(f.m.effWins[0].start, 1, 1e-9);
    EXPECT_NEAR(f.m.effWins[0].end, 5, 1e-9);
    ASSERT_EQ(f.m.keys.size(), 2u);
    EXPECT_NEAR(f.m.keys[0].timeSec, 2, 1e-9);
    EXPECT_NEAR(f.m.keys[1].timeSec, 4, 1e-9);

    // The live map's box between keys at 2 s and 4 s (composite) is their average at 3 s.
    f.m.keys[0].x = 0.1;
    f.m.keys[1].x = 0.5;
    EXPECT_NEAR(StudioPreviewMaps::effBoxAt(f.m, 3)[0], 0.3, 1e-9);
}

TEST(TrackingEffect, KeysAtOneAndThreeGiveTheAverageBoxAtTwo)
{
    EffFixture f;
    f.m.keys = {{1, 0.1, 0.2, 0.3, 0.2, 0}, {3, 0.5, 0.6, 0.5, 0.4, 0}};
    const auto box = StudioPreviewMaps::effBoxAt(f.m, 2);
    EXPECT_NEAR(box[0], 0.3, 1e-9);
    EXPECT_NEAR(box[1], 0.4, 1e-9);
    EXPECT_NEAR(box[2], 0.4, 1e-9);
    EXPECT_NEAR(box[3], 0.3, 1e-9);
}

TEST(TrackingEffect, DragsCloserThanFiftyMillisecondsLeaveOneKey)
{
    struct Case {
        double second;
        size_t keys;
        const char* mode;
    };
    for (const Case c : {Case{2.03, 1, "fixed"}, Case{2.06, 2, "dynamic"}, Case{2.5, 2, "dynamic"}}) {
        EffFixture f;
        f.dragAt(2, 0.05);
        f.dragAt(c.second, 0.05);
        EXPECT_EQ(f.m.keys.size(), c.keys) << c.second;
        EXPECT_EQ(f.m.data.effect->mode, c.mode) << c.second;
        // A fixed record carries the last dragged box in one key at time 0.
        if (c.keys == 1) {
            ASSERT_EQ(f.m.data.effect->keyframes.size(), 1u);
            EXPECT_DOUBLE_EQ(f.m.data.effect->keyframes[0].timeSec, 0);
            EXPECT_NEAR(f.m.data.effect->keyframes[0].x, 0.4, 1e-9);
        }
    }
}

TEST(TrackingEffect, SourceTimeInACutAwayGapMapsToTheCompositeEnd)
{
    // Kept: 0-2 and 5-8 of a 10 s clip (5 s composite).
    EffFixture f(10, {{0, 2}, {5, 8}});
    struct Case {
        double src, comp;
    };
    for (const Case c : {Case{0, 0}, Case{1.5, 1.5}, Case{2, 2}, Case{3.5, 5}, Case{6, 3}, Case{9, 5}})
        EXPECT_NEAR(f.ed.srcToComp(c.src), c.comp, 1e-9) << c.src;
}

TEST(TrackingEffect, SeedingOlderAndOddRecords)
{
    // A "dynamic" record with one key seeds as fixed with that key's box.
    EffFixture one;
    TrackingEffectData e;
    e.mode = QStringLiteral("dynamic");
    e.keyframes = {{0, 0.6, 0.1, 0.2, 0.2, 30}};
    e.activeWindows = {{2, 4}};
    e.borderColor = 0x80112233u;
    one.m.data.effect = e;
    one.ed.seedEffectFromData();
    EXPECT_TRUE(one.m.keys.empty());
    EXPECT_DOUBLE_EQ(one.m.boxX, 0.6);
    EXPECT_DOUBLE_EQ(one.m.trackingRotation, 0); // the key's own rotation is not copied
    EXPECT_EQ(one.m.borderColor, 0x80112233u);
    ASSERT_EQ(one.m.effWins.size(), 1u);
    EXPECT_DOUBLE_EQ(one.m.effWins[0].start, 2);

    // Without windows: one section from the mapped start to the mapped end, [0,0] too.
    EffFixture old;
    TrackingEffectData o;
    o.startSec = 3;
    o.endSec = 7;
    old.m.data.effect = o;
    old.ed.seedEffectFromData();
    ASSERT_EQ(old.m.effWins.size(), 1u);
    EXPECT_DOUBLE_EQ(old.m.effWins[0].end, 7);
    old.m.data.effect->startSec = old.m.data.effect->endSec = 0;
    old.ed.seedEffectFromData();
    EXPECT_DOUBLE_EQ(old.m.effWins[0].end, 0);
}

TEST(TrackingEffect, SplitAndDeleteSections)
{
    EffFixture f;
    f.m.effWins = {{1, 5}};
    for (const double t : {1.1, 4.9, 0.5}) {
        f.m.scrubSec = t;
        EXPECT_FALSE(f.ed.splitEffect()) << t;
    }
    EXPECT_EQ(f.toasts.size(), 3);
    EXPECT_EQ(f.toasts.front(), TrackingEffectEditor::splitRefusal());
    f.m.scrubSec = 3;
    ASSERT_TRUE(f.ed.splitEffect());
    ASSERT_EQ(f.m.effWins.size(), 2u);
    EXPECT_DOUBLE_EQ(f.m.effWins[0].end, 3);
    EXPECT_DOUBLE_EQ(f.m.effWins[1].start, 3);
    EXPECT_EQ(f.m.selWin, 1);
    EXPECT_EQ(pairsOf(f.m.data.effect->activeWindows), (std::vector<std::pair<double, double>>{{1, 3}, {3, 5}}));

    // Delete takes the selection, then the section under the playhead, else refuses.
    f.ed.deleteEffectSection();
    EXPECT_EQ(f.m.effWins.size(), 1u);
    EXPECT_EQ(f.m.selWin, -1);
    f.m.scrubSec = 8;
    f.toasts.clear();
    f.ed.deleteEffectSection();
    EXPECT_EQ(f.toasts, QStringList{TrackingEffectEditor::deleteRefusal()});
    f.m.effectMode = true;
    f.m.scrubSec = 2;
    f.ed.deleteEffectSection();
    EXPECT_FALSE(f.m.data.effect);
    EXPECT_TRUE(f.m.data.effectEdited);
    EXPECT_FALSE(f.m.effectMode);
}

TEST(TrackingEffect, RangeHandlesKeepLengthAndGaps)
{
    EffFixture f; // 10 s
    f.m.effWins = {{1, 3}, {4, 6}};
    struct Case {
        int index;
        bool start;
        double dx;
        double expectStart, expectEnd;
    };
    const Case cases[] = {
        {1, false, 100, 4, 10},    // the last end stops at the duration
        {1, true, -100, 3.05, 6},  // a start stops 0.05 after the previous end
        {0, true, -100, 0, 3},     // ... or at 0
        {0, false, -100, 1, 1.3},  // an end stops 0.3 after its start
        {0, false, 100, 1, 3.95},  // ... and 0.05 before the next start
        {1, true, 100, 5.7, 6},    // a start stops 0.3 before its end
    };
    for (const Case& c : cases) {
        f.m.effWins = {{1, 3}, {4, 6}};
        f.ed.dragRangeHandle(c.index, c.start, c.dx);
        const StudioEffWin w = f.m.effWins[size_t(c.index)];
        EXPECT_NEAR(w.start, c.expectStart, 1e-9) << c.index << c.start << c.dx;
        EXPECT_NEAR(w.end, c.expectEnd, 1e-9) << c.index << c.start << c.dx;
    }
    // A section shorter than the rule allows, touching its neighbour, stays as it is.
    f.m.effWins = {{1, 1.2}, {1.2, 3}};
    EXPECT_FALSE(f.ed.dragRangeHandle(0, false, 0.5));
    EXPECT_DOUBLE_EQ(f.m.effWins[0].end, 1.2);
}

TEST(TrackingEffect, DeletingAPartPrunesInSourceTimeAndClosesTheGap)
{
    // Parts 0-3, 3-6, 6-10; a section 2-8 and keys at 2.5, 4.5 and 7 (source = composite).
    EffFixture f(10, {{0, 3}, {3, 6}, {6, 10}});
    f.m.effWins = {{2, 8}};
    f.m.keys = {{2.5, .1, .1, .2, .2, 0}, {4.5, .2, .2, .2, .2, 0}, {7, .3, .3, .2, .2, 0}};
    f.ed.syncEffect();
    f.ed.pruneEffectForDeletedSource(3, 6);
    const TrackingEffectData& e = *f.m.data.effect;
    EXPECT_EQ(pairsOf(e.activeWindows), (std::vector<std::pair<double, double>>{{2, 3}, {6, 8}}));
    EXPECT_DOUBLE_EQ(e.startSec, 2);
    ASSERT_EQ(e.keyframes.size(), 2u);
    EXPECT_NEAR(e.keyframes[0].timeSec, 0.5, 1e-9);
    EXPECT_NEAR(e.keyframes[1].timeSec, 5, 1e-9);

    // When the earliest section goes, start and key times count from the new earliest.
    EffFixture shift(10, {{0, 3}, {3, 6}, {6, 10}});
    shift.m.effWins = {{3.5, 8}};
    shift.m.keys = {{4, .1, .1, .2, .2, 0}, {7, .3, .3, .2, .2, 0}};
    shift.ed.syncEffect();
    shift.ed.pruneEffectForDeletedSource(3, 6);
    EXPECT_EQ(pairsOf(shift.m.data.effect->activeWindows), (std::vector<std::pair<double, double>>{{6, 8}}));
    EXPECT_DOUBLE_EQ(shift.m.data.effect->startSec, 6);
    ASSERT_EQ(shift.m.data.effect->keyframes.size(), 1u);
    EXPECT_NEAR(shift.m.data.effect->keyframes[0].timeSec, 1, 1e-9);

    // Through the controller's rule: after the deletion the sections close up.
    f.m.data.deleteSegmentByIndex(1);
    f.ed.resyncEffectToSegments();
    ASSERT_EQ(f.m.effWins.size(), 2u);
    EXPECT_NEAR(f.m.effWins[0].end, 3, 1e-9);
    EXPECT_NEAR(f.m.effWins[1].start, 3, 1e-9);
    EXPECT_NEAR(f.m.effWins[1].end, 5, 1e-9);

    // A part that holds everything leaves no effect.
    EffFixture all(10, {{0, 3}, {3, 6}, {6, 10}});
    all.m.effWins = {{3.5, 5}};
    all.ed.syncEffect();
    all.m.data.effectEdited = false;
    all.ed.pruneEffectForDeletedSource(3, 6);
    EXPECT_FALSE(all.m.data.effect);
    EXPECT_TRUE(all.m.data.effectEdited);
}

TEST(TrackingEffect, BoxDragClampsAndModeToggleReseeds)
{
    EffFixture f;
    f.ed.beginBoxDrag();
    f.ed.moveBox(5, -5);
    EXPECT_DOUBLE_EQ(f.m.boxX, 1.2);
    EXPECT_DOUBLE_EQ(f.m.boxY, -0.2);
    f.ed.resizeBox(-5, 5);
    EXPECT_DOUBLE_EQ(f.m.boxW, 0.05);
    EXPECT_DOUBLE_EQ(f.m.boxH, 1.2);
    f.ed.endBoxDrag();
    EXPECT_FALSE(f.m.boxDragging);

    // No key outside every section.
    f.m.effWins = {{1, 2}};
    f.m.keys.clear();
    f.m.scrubSec = 5;
    f.ed.addKey();
    EXPECT_TRUE(f.m.keys.empty());

    // Entering effect mode without a record shows one section over the whole clip.
    EffFixture fresh;
    int closed = 0;
    fresh.ed.onCloseTool = [&] { ++closed; };
    fresh.m.effWins.clear();
    fresh.ed.toggleEffectMode();
    EXPECT_TRUE(fresh.m.effectMode);
    EXPECT_EQ(closed, 1);
    ASSERT_EQ(fresh.m.effWins.size(), 1u);
    EXPECT_DOUBLE_EQ(fresh.m.effWins[0].end, 10);
    EXPECT_FALSE(fresh.m.data.effect);
}
