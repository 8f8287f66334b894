// Scene markup applied to the shape scene: the refusals and the outcome's sentence, the
// replace switch, all or nothing when the scene changes during a bake, boxes with their
// looks, reflections and sources, and the channel graphics' places; and the dialog.

#include "app/models/live/live_variable.h"
#include "app/screens/live_studio/canvas/live_scene_code.h"
#include "app/screens/live_studio/canvas/live_shapes.h"
#include "app/screens/live_studio/graphics/live_channel_graphics.h"
#include "app/screens/live_studio/sources/box_sources.h"
#include "canvas_editing_fixture.h"
#include "engine_call_args.h"

#include <qcoro/qcorosignal.h>

#include "app/widgets/desk/zq_overlay.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTextEdit>
#include <QTimer>

namespace canvasfixtures {
namespace {

// Wraps the items in the root element. The background case below swaps the exact text version="1"
// for a longer attribute list, so a different spelling here would leave that case without its
// background.
QString codeScene(const QString& items)
{
    return QStringLiteral("<tk-scene version=\"1\">") + items + QStringLiteral("</tk-scene>");
}

// A text of 400 by 100 px at top 100; left moves it sideways so that two texts need not overlap.
// The words are filled in last and unescaped, so a percent sign in them is left alone but markup
// characters would count as markup.
QString codeText(const QString& words, int left = 100)
{
    return QStringLiteral("<tk-text style=\"left: %1px; top: 100px; width: 400px; height: 100px\">%2</tk-text>").arg(left).arg(words);
}

// A box over the upper right quarter of a 1920 by 1080 canvas: 960 / 1920 gives x 0.5 and width
// 0.5. Further style rules go after the rectangle.
QString codeBox(const QString& attrs, const QString& style = QString())
{
    return QStringLiteral("<tk-box %1 style=\"left: 960px; top: 0px; width: 960px; height: 540px; %2\"/>").arg(attrs, style);
}

class SceneCodeApply : public CanvasEditing {
protected:
    LiveSceneCode& code() { return *LiveSceneCode::of(*screen); }
    // Runs the apply step to its end and returns its sentence. The result is nullopt when the step
    // was abandoned, as in the test that switches scenes during a bake.
    std::optional<QString> apply(const QString& markup, bool replace = false)
    {
        return run(code().applySceneCode(markup, replace));
    }
    // The ids in the scene's own order, duplicates included, so that a caller can compare the list
    // with a set made from it.
    QStringList textIds(int index)
    {
        QStringList ids;
        for (const LiveText& t : scene(index).texts)
            ids << t.id;
        return ids;
    }
};

TEST_F(SceneCodeApply, RefusalsAndTheOutcomesSentence)
{
    open();
    studio(1);
    struct Case {
        const char* name;
        QString markup;
        const char* message;
    };
    const Case cases[] = {
        {"empty", QString(), "Nothing to add."},
        {"too long", QString(500000, QLatin1Char('x')), "Nothing could be added. Check the code and try again."},
        {"two texts and a camera box", codeScene(codeText(QStringLiteral("One")) + codeText(QStringLiteral("Two"), 600) + codeBox(QStringLiteral("source=\"camera\""))),
         "3 items added."},
        {"a text, an empty box and an unknown tag",
         codeScene(codeText(QStringLiteral("One")) + codeBox(QStringLiteral("source=\"empty\"")) + QStringLiteral("<tk-weird/>")),
         "2 items added, 1 could not be used. Put a source in the empty box."},
        {"two boxes without sources", codeScene(codeBox(QStringLiteral("source=\"guest\"")) + codeBox(QStringLiteral("source=\"phone\""))),
         "2 items added. Put a source in the 2 empty boxes."},
        {"the background only", codeScene(QString()).replace(QStringLiteral("version=\"1\""), QStringLiteral("version=\"1\" background=\"#112233\"")),
         "0 items added."},
    };
    // The cases run one after another on the same scene with no reset between them, so texts and
    // boxes pile up while each sentence counts just what its own markup brought. The checks after
    // the loop look at the sum of them.
    for (const Case& c : cases)
        EXPECT_EQ(apply(c.markup), QString::fromLatin1(c.message)) << c.name;
    // The mask drops the alpha byte, so the comparison is on the colour #112233 alone.
    EXPECT_EQ(scene(1).bgColor & 0xFFFFFF, 0x112233);
    EXPECT_TRUE(st().cameraOn);
    // Saving happens after the apply has returned, so the stored scene is polled until it holds as
    // many texts as the one in memory.
    EXPECT_TRUE(waitUntil([&] { return stored().landscape.scenes[1].texts.size() == scene(1).texts.size(); }));

    // The refusals leave the scene as it was.
    const Json before = scene(1).toJson();
    const QString one = codeScene(codeText(QStringLiteral("Late")));
    // The two refusals need different states. Outside studio mode, being on air blocks the change
    // as such; in studio mode the reason is that the chosen scene is the one on air.
    st().desk.studioMode = false;
    st().onAir = true;
    EXPECT_EQ(apply(one), QStringLiteral("This cannot change while you are live."));
    studio(0, true);
    EXPECT_EQ(apply(one), QStringLiteral("This scene is on air. Edit it after the show."));
    EXPECT_EQ(scene(1).toJson(), before);
}

TEST_F(SceneCodeApply, TheSameMarkupTwiceAddsAndTheReplaceSwitchReplacesTextsButKeepsBoxes)
{
    open();
    studio(1);
    const QString markup = codeScene(codeText(QStringLiteral("Headline")) + codeBox(QStringLiteral("source=\"camera\"")));
    // The counts are taken before the first apply, so the expectations below are differences and
    // do not depend on how many boxes the fixture brings.
    const std::size_t texts = scene(1).texts.size();   // two texts of the fixture
    const std::size_t boxes = scene(1).windows.size();
    apply(markup);
    apply(markup);
    EXPECT_EQ(scene(1).texts.size(), texts + 2);
    EXPECT_EQ(scene(1).windows.size(), boxes + 2);
    const QStringList ids = textIds(1);
    // The same markup went in twice, so a repeated id would make the set smaller than the list.
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), ids.size());   // ids stay unique
    // A locked text stays under the switch; the other texts go.
    scene(1).texts[0].locked = true;
    // Four texts are there by now, one of them locked. The three others go and the headline from
    // the markup comes in, which leaves two. Boxes are outside the switch, so the third camera box
    // is simply added to the earlier ones.
    apply(markup, true);
    ASSERT_EQ(scene(1).texts.size(), 2u);
    EXPECT_EQ(scene(1).texts[0].id, QStringLiteral("t1"));
    EXPECT_EQ(scene(1).windows.size(), boxes + 3);
}

TEST_F(SceneCodeApply, APreviewSwitchDuringABakeChangesNothing)
{
    open();
    studio(1);
    // Holds the bake open. It is not started until the scene has been switched, so the apply step
    // is sure to be waiting in the middle of its work at that moment.
    QTimer gate;
    gate.setSingleShot(true);
    // Stands in for the real bake. The coroutine reads gate through the closure stored in bake, so
    // bake must not be reassigned while it waits, and gate must live until the apply step has
    // ended.
    pc().shapes().bake = [&gate](ShapeSpec, double, double, double,
                                 LiveShapes::BakeCancel) -> QCoro::Task<std::optional<QString>> {
        co_await qCoro(&gate, &QTimer::timeout);
        co_return QStringLiteral("/tmp/baked.png");
    };
    const Json one = scene(1).toJson();
    const Json two = scene(2).toJson();
    // The call runs up to its first wait and the task is kept. The shape is the item that needs a
    // bake; a text stands before it and a box after it, so a partial result from either side would
    // show up in the comparison.
    auto applying = code().applySceneCode(
        codeScene(codeText(QStringLiteral("Title"))
                  + QStringLiteral("<tk-shape kind=\"rect\" style=\"left: 10px; top: 10px; width: 200px; height: 100px; background: #ff0000\"/>")
                  + codeBox(QStringLiteral("source=\"camera\""))),
        true);
    // Another scene comes onto the stage while the bake is pending. The apply step has to notice
    // this once it goes on, and must write neither to the scene it began with nor to the new one.
    st().editIdx = 2;
    pc().undoScope();
    // A zero timer fires from the event loop, so the bake goes on only once run() below is
    // processing events.
    gate.start(0);
    EXPECT_EQ(run(std::move(applying)), std::nullopt);
    // The replace switch was on, so equality also shows that the scene's old texts were not
    // removed ahead of the bake.
    EXPECT_EQ(scene(1).toJson(), one);
    EXPECT_EQ(scene(2).toJson(), two);
}

TEST_F(SceneCodeApply, BoxesGetIndicesReflectionsSourcesAndWaitingLooks)
{
    open();
    studio(0);   // the "dual" preset: two layout boxes
    // Has to exist before the markup is applied, because the second box takes its path from it.
    // The markup writes Clip and the box ends up with clip, so the lookup ignores case.
    st().book.variables.items.push_back(LiveVariable(QStringLiteral("clip"), LiveVarType::video, false,
                                                     {QStringLiteral("/clips/a.mp4")}));
    // With two layout boxes in front, these land at 2 to 8 in the order written: A is 2, b is 3, c
    // is 4, the overlay one 5, look 6, the plain empty one 7 and the web one 8.
    const QString markup = codeScene(
        codeBox(QStringLiteral("id=\"A\" source=\"camera\""))
        + codeBox(QStringLiteral("id=\"b\" source=\"video\" data-variable=\"Clip\" reflect-on=\"a\" reflection=\"strength: 0.5\""))
        + codeBox(QStringLiteral("id=\"c\" source=\"camera\" reflect-on=\"c\" reflection=\"strength: 0.5\""))
        + codeBox(QStringLiteral("source=\"camera\" reflect-on=\"overlay\" reflection=\"strength: 0.5\""))
        + codeBox(QStringLiteral("id=\"look\" source=\"empty\""), QStringLiteral("opacity: 0.5"))
        + codeBox(QStringLiteral("source=\"empty\""))
        + codeBox(QStringLiteral("source=\"web\" url=\"ftp://example.org/\"")));
    // The three empty boxes are the two with source="empty" and the web box, whose ftp address is
    // not taken. They still count as added.
    EXPECT_EQ(apply(markup), QStringLiteral("7 items added. Put a source in the 3 empty boxes."));
    LiveScene& s = scene(0);
    ASSERT_TRUE(s.customRects);
    ASSERT_EQ(s.windows.size(), 9u);   // the two layout boxes, then the markup's from index 2
    ASSERT_TRUE(s.windows[2] && s.windows[3]);
    EXPECT_EQ(s.windows[2]->type, LiveSourceType::camera);
    EXPECT_EQ(s.windows[3]->type, LiveSourceType::video);
    EXPECT_EQ(s.windows[3]->variable, QStringLiteral("clip"));
    EXPECT_EQ(s.windows[3]->path, QStringLiteral("/clips/a.mp4"));   // the variable's value pushed in
    struct Refl {
        int box, target;
    };
    // Box 3 names "a" and finds box 2, whose id is "A", so ids match without regard to case. Box 4
    // names itself, which gives no target box, and ends at -1 like box 5 with "overlay".
    for (const Refl r : {Refl{3, 2}, Refl{4, -1}, Refl{5, -1}}) {
        ASSERT_TRUE(s.windows[r.box] && s.windows[r.box]->refl) << r.box;
        EXPECT_EQ(s.windows[r.box]->refl->target, r.target) << r.box;
    }
    // The half-transparent empty box keeps its look waiting; the default one stores none;
    // the ftp page stays empty.
    EXPECT_FALSE(s.windows[6] || s.windows[7] || s.windows[8]);
    // Looks are kept under the box index written as a string, here "6" for the one with opacity
    // 0.5.
    EXPECT_EQ(s.boxLooks.size(), 1u);
    ASSERT_TRUE(s.boxLooks.contains("6"));
    // The first picture put into it takes the look, once.
    BoxSources::of(screen.get())->setWindowSource(6, LiveSource(LiveSourceType::image, QStringLiteral("/pictures/b.png")));
    ASSERT_TRUE(s.windows[6]);
    // The new source was built without an alpha, so 0.5 can come only from the waiting look. The
    // entry is then gone, and a later source in this box would not inherit it.
    EXPECT_DOUBLE_EQ(s.windows[6]->alpha, 0.5);
    EXPECT_TRUE(s.boxLooks.empty());
    // The markup's rectangle: the right half of the top.
    const std::vector<SceneRect> eff = s.effectiveRects(false);
    EXPECT_NEAR(eff[2].x, 0.5, 1e-6);
    EXPECT_NEAR(eff[2].w, 0.5, 1e-6);
}

TEST_F(SceneCodeApply, ChannelGraphicsAreSwitchedOnAndPlacedOnlyWhenSetUp)
{
    open();
    studio(1);
    LiveChannelGraphics& g = *LiveChannelGraphics::of(screen.get());
    // No logo picture: the logo is neither switched on nor moved.
    g.logo.logoPath.reset();
    // Listed as off beforehand, so that a wrongly applied placement would be visible as the entry
    // disappearing.
    scene(1).presetOff << QStringLiteral("logo");
    const auto logoBefore = g.logo.logoGlobalPos;
    apply(codeScene(QStringLiteral("<tk-graphic name=\"logo\" style=\"left: 0px; top: 0px; width: 192px; height: 108px\"/>")));
    EXPECT_TRUE(scene(1).presetOff.contains(QStringLiteral("logo")));
    EXPECT_EQ(g.logo.logoGlobalPos, logoBefore);

    // Ticker 2's bottom at 1000 of 1080 on a 1080 high output: 80 px above the bottom.
    st().outputQuality = 1080;
    // The markup counts tickers from 1 and the state from 0: scroll2 is the entry scroll1 in
    // presetOff and index 1 in scrollIdx.
    scene(1).presetOff << QStringLiteral("scroll1");
    apply(codeScene(QStringLiteral("<tk-graphic name=\"scroll2\" style=\"left: 0px; top: 952px; width: 1920px; height: 48px\"/>")));
    EXPECT_FALSE(scene(1).presetOff.contains(QStringLiteral("scroll1")));
    EXPECT_EQ(g.scrollIdx, 1);
    EXPECT_NEAR(g.scrollGlobalPosY, 80, 1e-6);
}

TEST_F(SceneCodeApply, AProgramSceneKeepingItsOwnLogoEndsWithTheMarkupsPlaceAndTellsTheEngine)
{
    open();
    st().previewOn = true;
    studio(0);   // the program scene, off air
    st().logoPath = QStringLiteral("/pictures/logo.png");
    st().graphics.logoVisible = true;
    LiveChannelGraphics& g = *LiveChannelGraphics::of(screen.get());
    g.logo.logoPath = QStringLiteral("/pictures/logo.png");
    g.logo.logoVisible = true;
    // Gives the scene a logo place of its own, different from the markup's in all three values, so
    // the checks below cannot pass on leftovers.
    scene(0).layerPos = Json{{"logo", {{"cx", 0.2}, {"cy", 0.2}, {"scale", 0.1}}}};
    g.applyLayerPositions(true);
    settle();
    // Forgets the engine calls made by the set-up, so the count at the end covers the apply step
    // alone. It must come after settle(), or late calls would be counted too.
    fake.clear();
    apply(codeScene(QStringLiteral("<tk-graphic name=\"logo\" style=\"left: 1344px; top: 540px; width: 384px; height: 384px\"/>")));
    settle();
    const Json& own = scene(0).layerPos["logo"];
    // The place is stored as a centre in fractions of the canvas: (1344 + 192) / 1920 = 0.8 across
    // and (540 + 192) / 1080 = 0.6777 down. The scale is the width share, 384 / 1920 = 0.2.
    EXPECT_NEAR(own["cx"].get<double>(), 0.8, 1e-9);
    EXPECT_NEAR(own["cy"].get<double>(), 0.6777, 1e-3);
    EXPECT_NEAR(own["scale"].get<double>(), 0.2, 1e-9);
    // Exactly one call: none would leave the engine showing the old place, and a second would be a
    // repeated update.
    EXPECT_EQ(fake.count("updateLogo"), 1);
}

TEST_F(SceneCodeApply, TheDialogShowsTheScenesMarkupAndTheGuideAndAnswersApply)
{
    open();
    studio(1);
    QString shownCode, shownGuide;
    std::optional<QString> answer;
    // Replaces the real dialog with a coroutine that records what it is given and applies once.
    // The leading :: picks the global callback type, since the fixture class here has the same
    // name and would hide it.
    code().dialog = [&](QWidget*, QString c, QString guide, ::SceneCodeApply applyStep) -> QCoro::Task<void> {
        shownCode = c;
        shownGuide = guide;
        answer = co_await applyStep(codeScene(codeText(QStringLiteral("From the dialog"))), false);
    };
    run(code().openSceneCode());
    EXPECT_TRUE(shownCode.startsWith(QStringLiteral("<tk-scene")));
    EXPECT_FALSE(shownGuide.isEmpty());
    EXPECT_EQ(answer, QStringLiteral("1 item added."));

    // While the scene on the stage is locked on air, the dialog does not open.
    shownCode.clear();
    // Scene 0 is now on air. The recorded code was cleared just before, so any text in it would
    // mean that the dialog had been opened again.
    studio(0, true);
    run(code().openSceneCode());
    EXPECT_TRUE(shownCode.isEmpty());
}

} // namespace
} // namespace canvasfixtures

namespace canvasfixtures {
namespace {

// For tests that need real windows. On a platform other than Qt's xcb they are reported as
// skipped, not as failed.
class SceneCodeOnXvfb : public CanvasEditing {
protected:
    void SetUp() override
    {
        // The base set-up runs before the skip, so the fixture is complete when its tear-down
        // follows, which GoogleTest also runs for a skipped test.
        CanvasEditing::SetUp();
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs a real X server";
    }
};

// The real dialog over the studio screen: the pasted markup applied, its message shown.
TEST_F(SceneCodeOnXvfb, TheDialogShowsTheOutcomeOfAnApply)
{
    open();
    screen->resize(1200, 760);
    screen->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
    studio(1);
    // The task is kept and not run to its end here, because it finishes only when the dialog
    // closes and the test has to work in the dialog first.
    auto opening = LiveSceneCode::of(*screen)->openSceneCode();
    ZqOverlay* overlay = nullptr;
    // The overlay and its card may appear at different moments, so the wait covers both and leaves
    // the pointer in overlay for the lines below.
    ASSERT_TRUE(waitUntil([&] { return (overlay = ZqOverlay::topOf(screen.get())) && overlay->card(); }));
    QWidget* card = overlay->card();
    auto* editor = card->findChild<QTextEdit*>(QStringLiteral("sceneCodeText"));
    ASSERT_TRUE(editor);
    editor->setPlainText(QStringLiteral("<tk-scene version=\"1\"><tk-text style=\"left: 100px; top: 100px; width: 400px; "
                                        "height: 100px\">Breaking</tk-text><tk-box source=\"empty\" style=\"left: 960px; "
                                        "top: 0px; width: 960px; height: 540px\"/><tk-weird/></tk-scene>"));
    QTest::mouseClick(card->findChild<QAbstractButton*>(QStringLiteral("sceneCodeApply")), Qt::LeftButton);
    auto* status = card->findChild<QLabel*>(QStringLiteral("sceneCodeStatus"));
    // The click returns before the apply step is done, so the label is polled until it is both
    // shown and filled.
    ASSERT_TRUE(waitUntil([&] { return status->isVisibleTo(card) && !status->text().isEmpty(); }));
    EXPECT_EQ(status->text(), QStringLiteral("2 items added, 1 could not be used. Put a source in the empty box."));
    saveShot(*screen, "scene_code_dialog_message.png");
    // Closing comes before run(), which would otherwise wait for a dialog that nobody closes. The
    // card and its children are not used after this click.
    QTest::mouseClick(card->findChild<QAbstractButton*>(QStringLiteral("sceneCodeClose")), Qt::LeftButton);
    run(std::move(opening));
}

} // namespace
} // namespace canvasfixtures
