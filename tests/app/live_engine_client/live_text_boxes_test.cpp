// The operator's text boxes against the fake live engines: adding and deleting on and
// off air, the panel bridge (size changes, variables, typing), the line picture of a
// crafted id, the settings column's plate and line mode, and the views' words.
#include <QTest>

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QFile>
#include <QSlider>
#include <QToolButton>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include "app/config/zq_colors.h"
#include "app/models/live/elements/shape_spec.h"
#include "app/models/live/live_text.h"
#include "app/models/live/scene_book.h"
#include "app/models/template_input.h"
#include "app/screens/live_studio/desk/live_studio_desk.h"
#include "app/screens/live_studio/live_stream_screen.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/screens/live_studio/texts/live_desk_text_panel.h"
#include "app/screens/live_studio/texts/live_guest_designation_row.h"
#include "app/screens/live_studio/texts/live_text_boxes.h"
#include "app/screens/live_studio/texts/live_text_fill_section.h"
#include "app/screens/live_studio/texts/live_text_link_sync.h"
#include "app/screens/live_studio/texts/live_text_source_section.h"
#include "app/screens/live_studio/texts/live_text_fill.h"
#include "app/screens/live_studio/texts/live_text_fill_dialog.h"
#include "app/screens/live_studio/texts/live_text_full_screen_view.h"
#include "app/screens/live_studio/texts/live_text_renderer.h"
#include "app/screens/live_studio/texts/live_text_settings_column.h"
#include "app/screens/live_studio/texts/live_text_side_list.h"
#include "app/screens/live_studio/texts/live_text_source.h"
#include "app/screens/live_studio/texts/live_variable_feed.h"
#include "app/services/font_service.h"
#include "app/widgets/desk/zq_button.h"
#include "app/widgets/desk/zq_section.h"
#include "app/widgets/desk/zq_segmented.h"
#include "app/widgets/live_variable_picker/live_variable_picker.h"
#include "app/widgets/desk/zq_slider_row.h"
#include "app/widgets/text_edit_panel.h"
#include "app/services/live/live_project_service.h"
#include "app/utils/app_dirs.h"
#include "engine_qt/embedding.h"
#include "on_fake_engines.h"
#include "support/dark_look.h"
#include "support/event_wait.h"
#include "support/fake_live_engine.h"
#include "support/isolated_home.h"
#include "support/real_input.h"
#include "support/root_shot.h"
#include "support/run_task.h"
#include "support/virtual_poll_clock.h"

using testsupport::run;
using testsupport::waitUntil;

namespace {

// Opens a real LiveStreamScreen over the fake engines and hands the tests its text boxes. A test
// calls open() first; stage() and at() then read the live state, while buildsAfter() and
// rendersEnd() wait for the renderer so that counts and fields are read when it has come to rest.
class LiveTextBoxesTest : public enginefixtures::OnFakeEngines {
protected:
    // Scripted before open() creates the screen, so a startPreview call finds its answer ready.
    void SetUp() override { fake.script("startPreview", {testsupport::FakeLiveChannel::Answer::of(int64_t(7))}); }
    // Ends the screen while the fixture and its fakes still stand. The raw pointers `boxes` and
    // `renderer` are not owned here and must not be used after this.
    void TearDown() override { screen.reset(); }

    // Stores a project with two scenes and opens the screen on it. The given texts go into scene
    // "a", which is the program scene at index 0; scene "b" gives the tests another stage to move
    // to. Returns once the first batch of renders is over, with studio mode off.
    LiveTextBoxes& open(std::vector<LiveText> texts, std::vector<LiveVariable> variables = {})
    {
        SceneBook book;
        LiveScene a(QStringLiteral("a"), QStringLiteral("Studio"));
        a.texts = std::move(texts);
        LiveScene b(QStringLiteral("b"), QStringLiteral("Street"));
        book.landscape = LiveScenes({a, b}, 0);
        for (LiveVariable& v : variables)
            book.variables.items.push_back(std::move(v));
        project = run(LiveProjectService::create(QStringLiteral("Boxes"), book.encode()));
        StudioHooks hooks;
        screen = std::make_unique<LiveStreamScreen>(project.id, nullptr, std::move(hooks));
        boxes = LiveTextBoxes::attach(screen.get());
        renderer = boxes->renderer();
        // Stands in the way of a render while holdFonts is set. The flag is copied into the
        // coroutine's own frame before the first wait, so the loop does not reach back into the
        // fixture each time it wakes.
        renderer->ensureFont = [this](QString) -> QCoro::Task<void> {
            const std::shared_ptr<bool> hold = holdFonts;
            while (*hold)
                co_await QCoro::sleepFor(std::chrono::milliseconds(2));
        };
        // The tests count a request for the font source as one build, which is what buildsAfter()
        // measures.
        renderer->fontSource = [this](const QString&) {
            ++builds;
            return LiveFontSource{QStringLiteral("file:/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"), true};
        };
        EXPECT_TRUE(waitUntil([&] { return screen->opened(); }));
        waitUntil([&] { return !renderer->busyBatch(); });
        // The desk turns studio mode on at its first build; the tests start outside it.
        waitUntil([&] { return screen->state().desk.studioMode; }, 2000);
        screen->state().desk.studioMode = false;
        return *boxes;
    }
    // The scene being edited. It follows stageIdx(), so changing studioMode or editIdx can make
    // at() read another scene's texts. References from here and from at() last only until the list
    // of texts changes.
    LiveScene& stage() { return screen->state().scenes().scenes[std::size_t(screen->state().stageIdx())]; }
    LiveText& at(int i) { return stage().texts[std::size_t(i)]; }
    // The builds `act` causes. Renders settle at once on the virtual clock, but their pushes
    // take turns, many on a loaded machine: the `awaited` builds and the end of the
    // renderer's work are waited for, then what is queued runs, so a build that comes late
    // (a render again after the first, a batch after a push) is counted too.
    int buildsAfter(int awaited, const std::function<void()>& act)
    {
        // Works on the difference, so builds made earlier do not matter. `awaited` is only the
        // least number to wait for: with 0 the call still waits for the renderer to rest, and a
        // surplus build shows in the returned count.
        const int before = builds;
        act();
        waitUntil([&] { return builds - before >= awaited && renderer->idle(); }, 10000);
        rendersEnd();
        return builds - before;
    }
    // What the renderer started has ended, and what is queued after it too.
    void rendersEnd()
    {
        // Drawing what is queued can start further renders, and their end can queue more. Hence
        // two rounds, and one last wait for whatever the second round started.
        for (int round = 0; round < 2; ++round) {
            waitUntil([&] { return renderer->idle(); }, 10000);
            testsupport::drawQueued();
        }
        waitUntil([&] { return renderer->idle(); }, 10000);
    }

    LiveProject project;
    std::unique_ptr<LiveStreamScreen> screen;
    // Set by open() and null before it, as is `renderer`.
    LiveTextBoxes* boxes = nullptr;
    LiveTextRenderer* renderer = nullptr;
    int builds = 0;
    // While set, builds wait for their font: what an edit wrote can be read before a fit.
    std::shared_ptr<bool> holdFonts = std::make_shared<bool>(false);
};

LiveText boxText(const char* id, QStringList items = {QStringLiteral("Hello")})
{
    return LiveText(QString::fromLatin1(id), std::move(items), QStringLiteral("slideleft"));
}

} // namespace

// Adding is refused on air unless studio mode is on and the stage is a scene other than the
// program. Deleting is tried afterwards, off air, against a locked box, an index out of range and
// a plain box.
TEST_F(LiveTextBoxesTest, AddingAndDeletingFollowTheAirAndTheLocks)
{
    LiveText locked = boxText("locked");
    locked.locked = true;
    LiveTextBoxes& b = open({boxText("one"), locked});
    // `edit` is the stage scene's index in studio mode, where 0 is the program scene; `adds` tells
    // whether a new box is expected.
    struct Row {
        const char* what;
        bool studio;
        bool onAir;
        int edit;
        bool adds;
    };
    const Row rows[] = {
        {"off air", false, false, 0, true},
        {"on air outside studio mode", false, true, 0, false},
        {"studio mode, on air, stage is the program", true, true, 0, false},
        {"studio mode, on air, another stage scene", true, true, 1, true},
    };
    for (const Row& r : rows) {
        // Each row sets all three fields, as the state is carried from row to row. The count is
        // taken after that, because the last row adds to scene "b" and not to "a".
        LiveStudioState& s = screen->state();
        s.desk.studioMode = r.studio;
        s.onAir = r.onAir;
        s.editIdx = r.edit;
        const std::size_t before = stage().texts.size();
        run(b.addLiveText());
        EXPECT_EQ(stage().texts.size(), before + (r.adds ? 1 : 0)) << r.what;
        if (r.adds) {
            const LiveText& added = stage().texts.back();
            EXPECT_TRUE(added.id.startsWith("txt_")) << r.what;
            EXPECT_EQ(added.items, QStringList{"Text here"});
            EXPECT_EQ(s.selText, int(stage().texts.size()) - 1) << "selected at once";
            EXPECT_EQ(s.inspector, StudioInspector::text);
            EXPECT_FALSE(added.engineLines.isEmpty()) << "built before it is selected";
        }
    }
    LiveStudioState& s = screen->state();
    // Back to scene "a" off air. It now holds "one", "locked" and the box added by the first row,
    // so index 1 is the locked one.
    s.desk.studioMode = false;
    s.onAir = false;
    s.editIdx = 0;
    b.deleteLiveText(1);
    EXPECT_EQ(at(1).id, "locked") << "a locked text stays";
    // An index past the end is ignored. Deleting index 0 then moves "locked" from place 1 to place
    // 0 and clears the selection.
    b.deleteLiveText(99);
    b.deleteLiveText(0);
    EXPECT_EQ(at(0).id, "locked");
    EXPECT_FALSE(s.selText.has_value());
}

// Edits the panel's input directly and reports it with onLiveTextPanelChanged, as the panel does.
// Fonts are held for the whole test, so no fit can change sizeFrac between the edit and the
// checks.
TEST_F(LiveTextBoxesTest, PanelSizeChangesAndAColourChangeOfAFittedText)
{
    LiveTextBoxes& b = open({boxText("t"), boxText("big")});
    // With an output height of 1080, a sizeFrac of 0.06 stands for 0.06 * 1080 = 64.8 px.
    screen->state().outputQuality = 1080;
    ASSERT_EQ(screen->state().outH(), 1080);
    *holdFonts = true;
    struct Row {
        const char* what;
        double change;   // px added to the panel's size
        bool autoAfter;
        double sizeFrac;
    };
    // 65.2 px against 64.8 is too small a difference to be the operator's choice, so both the size
    // and auto size stay. 65.8 px is one, and is stored as 65.8 / 1080, about 0.0609.
    const Row rows[] = {
        {"0.4 px is no choice", 0.4, true, 0.06},
        {"1 px turns auto size off", 1, false, (0.06 * 1080 + 1) / 1080},
    };
    for (const Row& r : rows) {
        at(0).autoSize = true;
        at(0).sizeFrac = 0.06;
        // Marks the panel's input as out of date, so the next inputForLiveText takes the size just
        // written to the box and not the one left by the previous row.
        renderer->textPanelStale("t");
        auto in = b.inputForLiveText("t");
        in->fontSize += r.change;
        b.onLiveTextPanelChanged("t");
        EXPECT_EQ(at(0).autoSize, r.autoAfter) << r.what;
        EXPECT_NEAR(at(0).sizeFrac, r.sizeFrac, 1e-9) << r.what;
    }
    // An auto-sized text of 540 px shows as 500 px in the panel; a colour change keeps
    // both its size and its auto size.
    at(1).sizeFrac = 0.5;
    renderer->textPanelStale("big");
    auto in = b.inputForLiveText("big");
    EXPECT_EQ(in->fontSize, 500);
    in->textColor = QStringLiteral("rgba(255,0,0,1.00)");
    b.onLiveTextPanelChanged("big");
    EXPECT_TRUE(at(1).autoSize);
    // Had the shown 500 px been written back, the fraction would have dropped to 500 / 1080, about
    // 0.463.
    EXPECT_EQ(at(1).sizeFrac, 0.5);
    EXPECT_EQ(at(1).color, 0xFFFF0000);
    *holdFonts = false;
}

// Three boxes share one variable in different ways: "all" shows every value, "second" only the
// value at index 2, and "huge" points far past the end. An edit in one box goes to the variable,
// and from there to the others.
TEST_F(LiveTextBoxesTest, APanelEditOfABoundTextFeedsItsVariable)
{
    LiveText all = boxText("all");
    all.variable = QStringLiteral("names");
    LiveText second = boxText("second");
    second.variable = QStringLiteral("names");
    second.varIndex = 2;
    LiveText huge = boxText("huge");
    huge.variable = QStringLiteral("names");
    huge.varIndex = 1'000'000'000;
    LiveTextBoxes& b = open({all, second, huge},
                            {LiveVariable(QStringLiteral("Names"), LiveVarType::singleLine, false, {"A", "B"})});
    // The boxes say "names" and the variable is called "Names", yet they find each other: the
    // lookup does not mind the case. The pointer goes into the book's list, so no variable may be
    // added while it is in use.
    LiveVariable* names = screen->state().book.variables.byName("names");

    // Index 2 is the place right after the two values A and B, so the edit lengthens the list to
    // three.
    auto in = b.inputForLiveText("second");
    in->textItems.at(0).text = QStringLiteral("Third");
    b.onLiveTextPanelChanged("second");
    EXPECT_EQ(names->values, (QStringList{"A", "B", "Third"}));
    EXPECT_EQ(at(0).items, (QStringList{"A", "B", "Third"})) << "the other bound box follows";

    in = b.inputForLiveText("huge");
    in->textItems.at(0).text = QStringLiteral("Far");
    b.onLiveTextPanelChanged("huge");
    EXPECT_EQ(names->values.size(), 3) << "an index outside 0..200 pads nothing";

    in = b.inputForLiveText("all");
    // The panel now has one line where it had three, and the variable is cut to that one value.
    // The "second" box still points at index 2, finds nothing there and shows a single empty line.
    in->textItems = {in->textItems.at(0)};
    in->textItems.at(0).text = QStringLiteral("Only");
    b.onLiveTextPanelChanged("all");
    EXPECT_EQ(names->values, QStringList{"Only"});
    EXPECT_EQ(at(1).items, QStringList{""}) << "value 2 is gone";

    // Binding to a name nobody has unbinds and keeps the lines.
    b.feed()->bindTextToVariable("all", QStringLiteral("nobody"));
    EXPECT_FALSE(at(0).variable.has_value());
    EXPECT_EQ(at(0).items, QStringList{"Only"});
}

TEST_F(LiveTextBoxesTest, BlankValuesAPhonePaddedSurviveAPanelChangeOfNoWords)
{
    // A phone set value 3 of a variable that had one: the blank values between keep their
    // places through a panel change that edits no words (a style edit, the panel closing).
    const QStringList padded{"P", "", "", "Q"};
    LiveText all = boxText("all");
    all.variable = QStringLiteral("names");
    all.items = padded;
    LiveTextBoxes& b = open({all}, {LiveVariable(QStringLiteral("names"), LiveVarType::singleLine, false, padded)});
    LiveVariable* names = screen->state().book.variables.byName("names");

    // Only the font changes here, so the panel's lines must not be written back: doing that would
    // lose the two blanks.
    auto in = b.inputForLiveText("all");
    in->fontFamily = QStringLiteral("DejaVu Sans");
    b.onLiveTextPanelChanged("all");
    EXPECT_EQ(names->values, padded);
    EXPECT_EQ(at(0).items, padded);

    // An edit of the words still writes the panel's lines.
    in = b.inputForLiveText("all");
    // Once words are edited, the panel's lines replace the values and the blanks go: P, blank,
    // blank, Q with Q changed to R becomes P, R.
    in->textItems.back().text = QStringLiteral("R");
    b.onLiveTextPanelChanged("all");
    EXPECT_EQ(names->values, (QStringList{"P", "R"}));
}

// Counts the builds each draft causes. The same words with the same third argument cause none, but
// the same words with that argument dropped count as a new draft and render once more.
TEST_F(LiveTextBoxesTest, TypingTheSameTextAgainSchedulesNothing)
{
    LiveTextBoxes& b = open({boxText("t")});
    EXPECT_EQ(buildsAfter(1, [&] { b.onLiveTextDraftChanged("t", "Hel", 0); }), 1);
    EXPECT_EQ(buildsAfter(0, [&] { b.onLiveTextDraftChanged("t", "Hel", 0); }), 0);
    EXPECT_EQ(buildsAfter(1, [&] { b.onLiveTextDraftChanged("t", "Hel", std::nullopt); }), 1);
    EXPECT_EQ(at(0).engineLines, QStringList{"Hel"});
}

// The id becomes part of the file name, so an id with ".." in it could lead out of the live_text
// folder. Such ids must leave files elsewhere alone, while a plain id still has its picture
// deleted.
TEST_F(LiveTextBoxesTest, ALinePictureIsDeletedOnlyInsideItsFolder)
{
    LiveTextBoxes& b = open({boxText("t")});
    const QDir files(AppDirs::files());
    // The folder has to exist first, as opening a file for writing does not create its parent.
    ASSERT_TRUE(QDir().mkpath(files.filePath("live_text")));
    auto touch = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
    };
    const QString own = files.filePath("live_text/t_0.png");
    const QString decoy = files.filePath("x_0.png");   // where "live_text/../x_0.png" lands
    ASSERT_TRUE(touch(own));
    ASSERT_TRUE(touch(decoy));
    b.onLiveTextItemDeleted("../x", 0);
    // The second id takes a detour: live_text/t/../../x_0.png comes down to x_0.png, the same
    // decoy as before.
    b.onLiveTextItemDeleted("t/../../x", 0);
    EXPECT_TRUE(QFile::exists(decoy));
    b.onLiveTextItemDeleted("t", 0);
    EXPECT_FALSE(QFile::exists(own));
    // An id that leaves the folder gets no path at all, so callers have to treat an empty string
    // as "no picture".
    EXPECT_EQ(LiveTextBoxes::linePicturePath(files.path(), "../x", 0), QString());
}

// Drives the settings column by mouse and slider, then puts it on air. Some steps write the box
// directly; each of these calls rebuild() and spins before it looks for widgets, as those found
// earlier may no longer be the ones in use.
TEST_F(LiveTextBoxesTest, SettingsColumnPlateAndLineMode)
{
    LiveText plate = boxText("t");
    plate.plateColor = 0xCC000000;
    LiveTextBoxes& b = open({plate});
    // Names the box the column is about, so it is set before the column is built.
    b.textSettingsId = QStringLiteral("t");
    LiveTextSettingsColumn column(&b);
    EXPECT_EQ(column.width(), LiveTextBoxes::kSettingsWidth);
    EXPECT_TRUE(column.findChild<QLabel*>("liveTextPlateHint"));

    // A swatch keeps the plate's own alpha; an invisible plate becomes opaque.
    const QList<QToolButton*> swatches = column.findChildren<QToolButton*>("liveTextPlateSwatch");
    ASSERT_EQ(swatches.size(), 5);
    // The third swatch's colour C62828 is joined with the plate's alpha CC, giving CCC62828. The
    // click also turns the plate on.
    QTest::mouseClick(swatches.at(2), Qt::LeftButton);
    EXPECT_TRUE(at(0).plateEnabled);
    EXPECT_EQ(at(0).plateColor, 0xCCC62828);
    // Alpha 00 would leave the new colour unseen, so here the swatch's own FF is taken.
    at(0).plateColor = 0x00112233;
    b.setPlateSwatch("t", 0xFF1565C0);
    EXPECT_EQ(at(0).plateColor, 0xFF1565C0);

    rendersEnd();   // the swatches' renders
    // Alpha CC is 204, and 204 / 255 gives the 80% expected in the label.
    at(0).plateColor = 0xCC1565C0;
    column.rebuild();
    testsupport::spin(10);
    auto* opacity = column.findChild<QLabel*>("liveTextPlateOpacity");
    ASSERT_TRUE(opacity);
    EXPECT_EQ(opacity->text(), "80%");
    auto* slider = column.findChild<QSlider*>("liveTextPlateSlider");
    ASSERT_TRUE(slider);
    // The slider's value is the alpha itself: 128 is hex 80, and 128 / 255 shows as 50%. The
    // plate's colour follows each step while the handle is down, but no text is built until it is
    // let go.
    EXPECT_EQ(buildsAfter(0, [&] {
                  slider->setSliderDown(true);
                  slider->setValue(100);
                  slider->setValue(128);
              }),
              0)
        << "dragging only repaints";
    EXPECT_EQ(at(0).plateColor, 0x801565C0);
    EXPECT_EQ(opacity->text(), "50%");
    EXPECT_EQ(buildsAfter(1, [&] { slider->setSliderDown(false); }), 1) << "one render at release";

    // Creates the panel's input, so that hasInput further down has something to lose when the line
    // mode changes.
    auto in = b.inputForLiveText("t");
    column.rebuild();
    testsupport::spin(10);
    QTest::mouseClick(column.findChild<QToolButton*>("liveTextLineMultiple"), Qt::LeftButton);
    EXPECT_TRUE(at(0).multiline);
    EXPECT_FALSE(b.hasInput("t")) << "the panel is built afresh for the new mode";

    screen->state().onAir = true;
    column.rebuild();
    testsupport::spin(10);
    // The column is never shown, so isVisible would be false for every button and the check would
    // pass over them all. isHidden tells only of buttons hidden on purpose. The close button is
    // left out, since it must work on air too.
    for (QToolButton* button : column.findChildren<QToolButton*>()) {
        if (button->objectName() != "liveTextSettingsClose" && !button->isHidden()) {
            EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
        }
    }
    // Calls the method itself and not its button: the on-air rule has to hold there as well, not
    // just in the disabled widgets.
    b.setPlateOff("t");
    EXPECT_TRUE(at(0).plateEnabled) << "nothing changes on air";
}

TEST_F(LiveTextBoxesTest, SideListWordsAndLocks)
{
    LiveText locked = boxText("locked", {"Anchor"});
    locked.locked = true;
    LiveTextBoxes& b = open({boxText("long", {"abcdefghijklmnopqrstuvw"}), locked, boxText("blank", {" "})});
    // The first text has 23 letters and is cut to 22 with an ellipsis. A text of blanks only is
    // named by its place counted from one, so place 2 reads "Box 3".
    const struct {
        int place;
        const char* label;
    } rows[] = {{0, "abcdefghijklmnopqrstuv…"}, {1, "Anchor"}, {2, "Box 3"}};
    for (const auto& r : rows)
        EXPECT_EQ(LiveTextBoxes::sideListLabel(at(r.place), r.place), QString::fromUtf8(r.label));
    LiveTextSideList list(&b);
    EXPECT_EQ(list.width(), LiveTextBoxes::kSideListWidth);
    // Of the three boxes, the two unlocked ones have a delete button and the locked one shows a
    // lock in its stead.
    EXPECT_EQ(list.findChildren<QWidget*>("liveTextSideEntryDelete").size(), 2);
    EXPECT_EQ(list.findChildren<QWidget*>("liveTextSideEntryLock").size(), 1);
}

// Full-screen typing with its side list and the settings column, on a real (virtual) X
// server; pictures in <build>/screenshots.
TEST_F(LiveTextBoxesTest, FullScreenTypingOnAVirtualScreen)
{
    if (qgetenv("QT_QPA_PLATFORM") != "xcb")
        GTEST_SKIP() << "needs the virtual X server";
    LiveText lower = boxText("lower", {"Breaking: storm reaches the coast", "Live from the harbour"});
    lower.plateEnabled = true;
    lower.y = 0.72;
    LiveText name = boxText("name", {"Anna Berg"});
    name.locked = true;
    name.y = 0.1;
    name.boxW = 0.3;
    LiveTextBoxes& b = open({lower, name});
    b.selectLiveText(0);
    b.toggleFullScreenTyping();
    b.setTextListOpen(true);
    LiveTextFullScreenView view(&b);
    view.resize(1100, 720);
    view.show();
    testsupport::spin(300);
    EXPECT_TRUE(testsupport::saveRootShot(QStringLiteral("live_text_full_screen")));

    b.textSettingsId = QStringLiteral("lower");
    LiveTextSettingsColumn column(&b);
    column.resize(LiveTextBoxes::kSettingsWidth, 520);
    column.move(0, 0);
    column.show();
    column.raise();
    testsupport::spin(300);
    EXPECT_TRUE(testsupport::saveRootShot(QStringLiteral("live_text_settings_column")));
    column.hide();
    view.hide();

    // The image page needs a file that can really be loaded, so a small plain picture is written
    // into the test's home.
    QImage picture(64, 32, QImage::Format_RGB32);
    picture.fill(QColor(0x1565C0));
    const QString path = home.path("fill.png");
    ASSERT_TRUE(picture.save(path));
    at(0).fillImage = path;
    LiveTextFillDialog dialog(&b, QStringLiteral("Fill"), {"lower"});
    dialog.show();
    // The dialog stays open while its pages change, so the width limit is checked for each page in
    // turn.
    for (const char* page : {"color", "gradient", "image"}) {
        dialog.setPage(QString::fromLatin1(page));
        testsupport::spin(300);
        EXPECT_LE(dialog.width(), LiveTextFillDialog::kMaxWidth);
        EXPECT_TRUE(testsupport::saveRootShot(QStringLiteral("live_text_fill_%1").arg(QLatin1String(page))));
    }
}

TEST_F(LiveTextBoxesTest, TheFullScreenMoveBarReadsInEitherStudioLook)
{
    LiveTextBoxes& b = open({boxText("lower"), boxText("name")});
    b.selectLiveText(1);
    b.toggleFullScreenTyping();
    for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
        const char* name = mode == ThemeMode::dark ? "dark" : "light";
        // The app's theme stays light while the studio's look varies. The scope lasts for one
        // round and the view is created after it, so each view is built under its look and is gone
        // before the look is taken back.
        testsupport::AppearanceScope look(AppTheme::buildLight(), mode);
        LiveTextFullScreenView view(&b);
        view.resize(1100, 720);
        view.show();
        testsupport::drawQueued();
        auto* bar = view.findChild<QWidget*>(QStringLiteral("liveMoveBar"));
        ASSERT_NE(bar, nullptr) << name;
        auto* label = bar->findChild<QLabel*>(QStringLiteral("liveMoveBarLabel"));
        ASSERT_NE(label, nullptr) << name;
        // Both boxes hold the same word "Hello". The bar names the selected one by its place:
        // index 1 is "Box 2".
        EXPECT_EQ(label->text(), QStringLiteral("Box 2")) << name;
        EXPECT_EQ(testsupport::readingFaultsOf(bar).toStdString(), "") << name;
    }
}

// First applies single fill edits to one box, then lets a set of two be overtaken by a change of
// stage, and last checks the plain functions that choose a fit and a dialog page.
TEST_F(LiveTextBoxesTest, FillEditsAndASetCommitOvertakenByAnotherStage)
{
    LiveText pictured = boxText("a");
    pictured.fillMode = QStringLiteral("solid");
    pictured.fillOpacity = 0.3;
    pictured.fillImage = QStringLiteral("/p/fill.png");
    LiveTextBoxes& b = open({pictured, boxText("b")});
    int steps = 0;
    // Called when an edit is completed as one step, so `steps` tells how many edits were recorded.
    b.checkpoint = [&] { ++steps; };

    struct Row {
        const char* what;
        LiveTextFill::Edit edit;
        const char* mode;
        double opacity;
        bool picture;
    };
    // The rows build on one another and must keep their order: the last one expects the mode
    // "gradient" left by the third. Only the opacity is put back to 0.3 before each row, which
    // shows whether an edit touched it.
    const Row rows[] = {
        {"colour resets opacity", LiveTextFill::colourEdit(0xFF1565C0), "solid", 1, true},
        {"no fill keeps the picture", LiveTextFill::noFillEdit(), "none", 0.3, true},
        {"gradient resets opacity", LiveTextFill::gradientEdit(0xFFC62828, 0xFF6A1B9A), "gradient", 1, true},
        {"removing the picture keeps the mode", LiveTextFill::removePictureEdit(), "gradient", 0.3, false},
    };
    for (const Row& r : rows) {
        at(0).fillOpacity = 0.3;
        run(LiveTextFill::restyleCells(b, {"a"}, r.edit));
        EXPECT_EQ(at(0).fillMode, r.mode) << r.what;
        EXPECT_EQ(at(0).fillOpacity, r.opacity) << r.what;
        EXPECT_EQ(at(0).fillImage.has_value(), r.picture) << r.what;
    }
    EXPECT_EQ(at(0).fillAngle, 90);
    EXPECT_EQ(steps, int(std::size(rows)));

    // The stage moves on while the set is rendering: every field is written, no step.
    *holdFonts = true;
    // The task runs until its first wait as soon as it is created, and the held fonts keep it
    // there. That is why the second box already has its colour on the next line.
    auto commit = LiveTextFill::restyleCells(b, {"a", "b"}, LiveTextFill::colourEdit(0xFF2E7D32));
    EXPECT_EQ(at(1).fillColor, 0xFF2E7D32) << "written before anything renders";
    // Studio mode with index 1 makes scene "b" the stage. From here on at() no longer reaches the
    // two boxes being rendered.
    screen->state().desk.studioMode = true;
    screen->state().editIdx = 1;
    *holdFonts = false;
    EXPECT_TRUE(waitUntil([&] { return commit.isReady(); }));
    rendersEnd();
    // Still four, one for each row above: the overtaken edit added none.
    EXPECT_EQ(steps, int(std::size(rows)));

    struct Fit {
        bool tile, contain;
        const char* fit;
    };
    // Tiling goes before fitting: with both flags set the answer is "tile".
    for (const Fit& f : {Fit{false, false, "cover"}, Fit{false, true, "fit"}, Fit{true, false, "tile"}, Fit{true, true, "tile"}}) {
        LiveText t = boxText("x");
        t.fillImageTile = f.tile;
        t.fillImageContain = f.contain;
        EXPECT_EQ(LiveTextFill::pictureFit(t), f.fit);
    }
    LiveText image = boxText("x");
    image.fillMode = QStringLiteral("image");
    // A stored mode "image" has the dialog open on the colour page, and picking a picture turns
    // that mode into "none" with the path set.
    EXPECT_EQ(LiveTextFill::dialogPage(image), "color");
    LiveTextFill::pictureEdit("/p/copy.png")(image);
    EXPECT_EQ(image.fillMode, "none");
    EXPECT_EQ(image.fillImage, QStringLiteral("/p/copy.png"));
}

// The box settings' way back to the text sits on the desk's panel, in the studio's look
// whatever the app's: a light app under a dark studio must not leave it in the app's ink.
TEST_F(LiveTextBoxesTest, TheBackToTextLinkReadsInEitherStudioLook)
{
    LiveTextBoxes& b = open({boxText("lower")});
    b.selectLiveText(0);
    for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
        const char* name = mode == ThemeMode::dark ? "dark" : "light";
        testsupport::AppearanceScope look(AppTheme::buildLight(), mode);
        // The tab flag is shared by all panels and outlives this one. It is set before the panel
        // is built, so that the link back is there, and cleared at the end for the tests that
        // follow.
        LiveDeskTextPanel::boxTab() = true;
        QWidget deskPanel;
        // Gives the parent the studio's own panel colour, so the link's ink is judged against the
        // ground it has on the desk.
        QPalette ground = deskPanel.palette();
        ground.setColor(QPalette::Window, QColor::fromRgba(ZqColors::of(&deskPanel).panel));
        deskPanel.setPalette(ground);
        deskPanel.setAutoFillBackground(true);
        auto* panel = new LiveDeskTextPanel(&b, b.links(), &deskPanel);
        deskPanel.resize(360, 640);
        panel->resize(deskPanel.size());
        deskPanel.show();
        testsupport::drawQueued();
        auto* back = panel->findChild<QWidget*>(QStringLiteral("liveDeskTextBack"));
        ASSERT_NE(back, nullptr) << name;
        EXPECT_EQ(testsupport::readingFaultsOf(back).toStdString(), "") << name;
    }
    LiveDeskTextPanel::boxTab() = false;
}

// Three linked boxes: a guest's name, the same guest's designation, and a box whose window has no
// guest. syncLinkedTexts returns the ids of the boxes it wrote, which is how the test sees that
// equal words are left alone.
TEST_F(LiveTextBoxesTest, LinkedTextsFollowTheirGuestsInStudioModeOnly)
{
    LiveText name = boxText("name", {"old"});
    name.linkWin = 2;
    LiveText title = boxText("title", {"old"});
    title.linkWin = 2;
    title.linkField = QStringLiteral("designation");
    LiveText lonely = boxText("lonely", {"kept?"});
    lonely.linkWin = 0;
    LiveTextBoxes& b = open({name, title, lonely});
    LiveTextGuest guest{QStringLiteral(" Anna Berg "), QString()};
    // Takes `guest` by reference, so a later change of name or designation is seen by the next
    // sync without setting the function again.
    const LiveTextSource::GuestInBox guests = [&](const LiveScene&, int window) -> std::optional<LiveTextGuest> {
        return window == 2 ? std::optional(guest) : std::nullopt;
    };

    // The desk's first build turns studio mode on and syncs with the call, which has nobody
    // in the boxes here; this case starts outside studio mode from the typed words, and the
    // studio's own syncs ask the same guests as the case.
    b.links()->guestInBox = guests;
    // The words are put back together with the mode, because the sync at the desk's first build
    // may already have replaced them.
    screen->state().desk.studioMode = false;
    at(0).items = at(1).items = QStringList{"old"};
    at(2).items = QStringList{"kept?"};
    EXPECT_TRUE(LiveTextSource::syncLinkedTexts(b, guests).isEmpty()) << "outside studio mode nothing follows";
    EXPECT_EQ(at(0).items, QStringList{"old"});

    screen->state().desk.studioMode = true;
    EXPECT_EQ(LiveTextSource::syncLinkedTexts(b, guests), (QStringList{"name", "title", "lonely"}));
    EXPECT_EQ(at(0).items, QStringList{"Anna Berg"});
    EXPECT_EQ(at(1).items, QStringList{""}) << "no designation yet";
    EXPECT_EQ(at(2).items, QStringList{""}) << "no guest in that box";
    EXPECT_TRUE(LiveTextSource::syncLinkedTexts(b, guests).isEmpty()) << "equal words are left alone";
    // A box named in the third argument is reported even though its words are equal.
    EXPECT_EQ(LiveTextSource::syncLinkedTexts(b, guests, QStringLiteral("name")), QStringList{"name"});

    guest.name = QStringLiteral("Anna Berg-Lund");
    guest.designation = LiveTextSource::designation(QStringLiteral("  Political analyst  "));
    // "lonely" is not in the list: it was blanked by the first sync and still has no guest, so
    // nothing about it changes.
    EXPECT_EQ(LiveTextSource::syncLinkedTexts(b, guests), (QStringList{"name", "title"}));
    EXPECT_EQ(at(0).items, QStringList{"Anna Berg-Lund"});
    EXPECT_EQ(at(1).items, QStringList{"Political analyst"});
    // Rendered without the usual 140 ms delay: waited for as a state, within less than it.
    EXPECT_TRUE(testsupport::waitUntil([&] { return at(0).engineLines == QStringList{"Anna Berg-Lund"}; }, 120))
        << "the program box rendered at once";

    EXPECT_EQ(LiveTextSource::designation(QString(70, QLatin1Char('x'))).size(), LiveTextSource::kDesignationChars);
    EXPECT_EQ(LiveTextSource::mode(at(0)), "box");
    const LiveVariable values(QStringLiteral("v"), LiveVarType::singleLine, false, {"A", "", "C"});
    EXPECT_EQ(LiveTextSource::lineMenu(values), (QStringList{"All lines", "Line 1 · A", "Line 2", "Line 3 · C"}));
    EXPECT_EQ(LiveTextSource::lineMenu(LiveVariable(QStringLiteral("e"))), (QStringList{"All lines", "Line 1"}));
    // varIndex counts from zero: 1 is the second line.
    LiveText second = boxText("s");
    second.varIndex = 1;
    EXPECT_EQ(LiveTextSource::lineTitle(second), "Line 2");
    EXPECT_EQ(second.linesFrom(values.values), QStringList{""}) << "line 2 is one empty line";
}

// ---- The desk's text inspector ----

namespace {

// Finds a part of the panel by name once a pending rebuild has run. Null means the part is not
// there, which several tests expect. The result is good only until the next rebuild, so it is
// looked up again for each use.
QWidget* deskChild(const QWidget& panel, const char* name)
{
    testsupport::spin(5);   // the panel rebuilds on the turn after a change
    return panel.findChild<QWidget*>(QString::fromLatin1(name));
}

} // namespace

// Goes through the text inspector in one long run: chips and tabs, plate colour, the opacity
// slider, nudges, what is frozen on air, and last the panel's place on the desk. Later parts rely
// on the state the earlier ones leave behind.
TEST_F(LiveTextBoxesTest, DeskTextPanelStripTabsPlateAndFrozenControls)
{
    LiveText blank = boxText("blank", {" "});
    LiveTextBoxes& b = open({boxText("one", {"Anna\nBerg"}), boxText("clear"), blank});
    at(1).plateColor = 0x00112233;
    LiveDeskTextPanel::boxTab() = false;
    // A line break in the words becomes a space on the chip, and a blank text is named by its
    // place.
    EXPECT_EQ(LiveDeskTextPanel::chipLabel(at(0), 0), "Anna Berg");
    EXPECT_EQ(LiveDeskTextPanel::chipLabel(at(2), 2), "Box 3");

    LiveDeskTextPanel panel(&b, b.links());
    EXPECT_TRUE(deskChild(panel, "liveDeskTextEmpty")) << "no box picked yet";
    EXPECT_EQ(panel.findChildren<QToolButton*>("liveDeskTextChip").size(), 3);
    b.selectLiveText(0);
    EXPECT_TRUE(deskChild(panel, "liveDeskTextTypeTab"));
    ASSERT_TRUE(panel.typePanel());
    EXPECT_EQ(panel.typePanel()->objectName(), "livetext_land_one_0");

    // The box tab is one flag for every box.
    QTest::mouseClick(static_cast<QToolButton*>(deskChild(panel, "liveDeskTextPlateButton")), Qt::LeftButton);
    EXPECT_TRUE(deskChild(panel, "liveDeskTextBackRow"));
    b.selectLiveText(1);
    EXPECT_TRUE(deskChild(panel, "liveDeskTextBoxBody")) << "another box keeps the box tab";

    // Plate: an invisible plate turns opaque, a half-seen one keeps its alpha.
    LiveDeskTextPanel::setPlate(b, "clear", 0xFFC62828);
    EXPECT_TRUE(at(1).plateEnabled);
    EXPECT_EQ(at(1).plateColor, 0xFFC62828);
    at(1).plateColor = 0x80112233;
    LiveDeskTextPanel::setPlate(b, "clear", 0xFF1565C0);
    EXPECT_EQ(at(1).plateColor, 0x801565C0);
    LiveDeskTextPanel::setPlate(b, "clear", std::nullopt);
    EXPECT_FALSE(at(1).plateEnabled);
    EXPECT_EQ(at(1).plateColor, 0x801565C0) << "off keeps the colour";
    // Turns the plate on again with its kept alpha of 80, so the slider has something to work on.
    // The renders of these changes are waited for, or they would count as builds of the drag.
    LiveDeskTextPanel::setPlate(b, "clear", 0xFF1565C0);
    rendersEnd();

    // "Solid": every step repaints, the text renders once at the end of the drag.
    auto* solid = static_cast<ZqSliderRow*>(deskChild(panel, "liveDeskTextPlateSolid"));
    ASSERT_TRUE(solid);
    EXPECT_EQ(buildsAfter(0, [&] {
                  solid->slider()->setSliderDown(true);
                  solid->slider()->setValue(solid->slider()->maximum() / 4);
                  solid->slider()->setValue(solid->slider()->maximum());
              }),
              0);
    // The slider's far end gives alpha FF and leaves the colour 1565C0 as it was.
    EXPECT_EQ(std::uint32_t(at(1).plateColor), 0xFF1565C0u);
    EXPECT_EQ(buildsAfter(1, [&] { solid->slider()->setSliderDown(false); }), 1);

    // Nudges move the box and clamp it; on the program scene they move it on air too.
    at(1).x = 0.977;
    // One step right from 0.977 would pass the limit, so the box stops at 0.98 and the nudge is
    // not refused outright.
    QTest::mouseClick(static_cast<ZqButton*>(deskChild(panel, "liveDeskTextNudgeRight")), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(at(1).x, 0.98);
    QTest::mouseClick(static_cast<ZqButton*>(deskChild(panel, "liveDeskTextNudgeUp")), Qt::LeftButton);
    EXPECT_NEAR(at(1).y, 0.395, 1e-9);

    struct Row {
        const char* what;
        bool studio;
        bool onAir;
        bool editable;     // swatches, slider, lines, nudges
        bool switchable;   // plate switch, delete
    };
    // On air outside studio mode everything is frozen. In studio mode the program scene still
    // takes corrections such as lines, nudges and opacity, but the plate switch and delete stay
    // off.
    const Row rows[] = {
        {"off air", false, false, true, true},
        {"on air outside studio mode", false, true, false, false},
        {"on air in studio mode", true, true, true, false},
    };
    for (const Row& r : rows) {
        screen->state().desk.studioMode = r.studio;
        screen->state().onAir = r.onAir;
        screen->state().editIdx = 0;   // in studio mode the stage is the program scene
        b.selectLiveText(1);
        // The state was written directly, so the panel is told to build itself again before its
        // parts are checked.
        panel.rebuild();
        EXPECT_EQ(deskChild(panel, "liveDeskTextStrip") != nullptr, !r.studio) << r.what;
        EXPECT_EQ(deskChild(panel, "liveDeskTextLines")->isEnabled(), r.editable) << r.what;
        EXPECT_EQ(deskChild(panel, "liveDeskTextNudgeDown")->isEnabled(), r.editable) << r.what;
        EXPECT_EQ(deskChild(panel, "liveDeskTextPlateSolid")->isEnabled(), r.editable) << r.what;
        EXPECT_EQ(deskChild(panel, "liveDeskTextPlateSwitch")->isEnabled(), r.switchable) << r.what;
        EXPECT_EQ(deskChild(panel, "liveDeskTextDelete")->isEnabled(), r.switchable) << r.what;
        EXPECT_EQ(deskChild(panel, "liveTextFillSection") != nullptr, r.studio) << r.what;
        EXPECT_EQ(deskChild(panel, "liveTextSourceSection") != nullptr, r.studio) << r.what;
        EXPECT_EQ(deskChild(panel, "liveDeskTextDataVariable") != nullptr, !r.studio) << r.what;
    }
    // Forgets the calls made so far, so the single updateText counted below belongs to this nudge.
    // The last row's state still holds: studio mode, on air, the program scene on stage.
    fake.clear();
    const double x = at(1).x;
    QTest::mouseClick(static_cast<ZqButton*>(deskChild(panel, "liveDeskTextNudgeLeft")), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(at(1).x, x - LiveDeskTextPanel::kNudgeStep) << "studio mode on air: on-air corrections";
    EXPECT_TRUE(waitUntil([&] { return fake.count("updateText") == 1; }, 2000)) << "the program scene moves on air";

    // In studio mode a plate that is off shows no plate section.
    LiveDeskTextPanel::setPlate(b, "clear", std::nullopt);
    EXPECT_FALSE(deskChild(panel, "liveDeskTextPlate"));
    // Back to an idle screen outside studio mode, as the desk's own panel is looked at next. It is
    // a second panel, apart from the local one above.
    screen->state().onAir = false;
    screen->state().desk.studioMode = false;
    LiveDeskTextPanel::boxTab() = false;

    // On the desk: the text inspector holds the panel, and its title bar the typing switch.
    screen->desk()->zqOpenTool(StudioInspector::text);
    EXPECT_TRUE(waitUntil([&] { return screen->desk()->findChild<LiveDeskTextPanel*>() != nullptr; }));
    auto* typing = screen->desk()->findChild<ZqButton*>("liveTextFullScreenButton");
    ASSERT_TRUE(typing);
    QTest::mouseClick(typing, Qt::LeftButton);
    EXPECT_TRUE(screen->state().textPortrait);
    EXPECT_TRUE(b.fullScreenTyping);
    // The result of this wait is not used: the two checks after it tell whether the layout or the
    // view is what did not come.
    waitUntil([&] {
        return screen->desk()->layout() == LiveStudioDesk::Layout::textFull
            && screen->desk()->findChild<LiveTextFullScreenView*>() != nullptr;
    });
    EXPECT_EQ(screen->desk()->layout(), LiveStudioDesk::Layout::textFull);
    EXPECT_TRUE(screen->desk()->findChild<LiveTextFullScreenView*>()) << "the typing view in its slot";
}

// A shape lives among the texts, but its inspector is the shape panel: the head names
// it and carries no typing switch; a text's head keeps both.
TEST_F(LiveTextBoxesTest, AShapesInspectorHeadNamesTheShape)
{
    LiveText star = boxText("star", {});
    ShapeSpec spec;
    spec.kind = ShapeKind::star;
    // The shape stored here is what makes this entry of the texts a shape and not words.
    star.shape = spec.toJson();
    open({boxText("words"), star});
    struct Case {
        int text;
        const char* title;
        bool typing;
    };
    // The shape comes first, so the second round also shows that the typing switch returns when a
    // text is selected after a shape.
    for (const Case& c : std::vector<Case>{{1, "Shape", false}, {0, "Text", true}}) {
        SCOPED_TRACE(c.title);
        screen->state().selText = c.text;
        screen->desk()->zqOpenTool(StudioInspector::text);
        QWidget* desk = screen->desk();
        QLabel* head = nullptr;
        // The labels are searched for again at each try, since the desk may replace them while the
        // test waits. isVisibleTo asks whether a label would show if the desk did; the screen
        // itself is never shown here.
        EXPECT_TRUE(waitUntil([&] {
            head = nullptr;
            for (QLabel* l : desk->findChildren<QLabel*>(QStringLiteral("deskPanelTitle")))
                if (l->isVisibleTo(desk))
                    head = l;
            return head && head->text() == QString::fromLatin1(c.title);
        })) << "the inspector's head reads " << (head ? head->text().toStdString() : "(none)");
        bool typing = false;
        for (ZqButton* b : desk->findChildren<ZqButton*>(QStringLiteral("liveTextFullScreenButton")))
            typing = typing || b->isVisibleTo(desk);
        EXPECT_EQ(typing, c.typing);
    }
}

// Works the Source section through its own methods: choosing a line of a variable, linking to a
// guest's box and unlinking again. After that it counts how many syncs the call signal and the
// monitors cause.
TEST_F(LiveTextBoxesTest, SourceSectionLinesBoxesAndTheCoalescedSync)
{
    LiveText bound = boxText("bound", {"A"});
    bound.variable = QStringLiteral("storm_line");
    LiveTextBoxes& b = open({bound, boxText("free", {"typed"})},
                            {LiveVariable(QStringLiteral("storm_line"), LiveVarType::singleLine, false, {"A", "", "C"})});
    screen->state().desk.studioMode = true;
    screen->state().editIdx = 0;
    stage().windows = {LiveSource(LiveSourceType::camera), std::nullopt, LiveSource(LiveSourceType::guest, QStringLiteral("g1"))};
    LiveTextGuest guest{QStringLiteral("Anna Berg"), QString()};
    b.links()->guestInBox = [&](const LiveScene&, int window) -> std::optional<LiveTextGuest> {
        return window == 2 ? std::optional(guest) : std::nullopt;
    };
    // Windows count from zero and names from one. Window 7 is past the end of the list and reads
    // as empty, just like the unset window 1.
    const struct {
        int window;
        const char* label;
    } names[] = {{0, "Box 1 · Camera"}, {1, "Box 2 · Empty"}, {2, "Box 3 · Anna Berg"}, {7, "Box 8 · Empty"}};
    for (const auto& n : names)
        EXPECT_EQ(LiveTextSourceSection::boxName(stage(), n.window, b.links()), QString::fromUtf8(n.label));

    {
        LiveTextSourceSection section(&b, b.links(), QStringLiteral("bound"), false);
        ASSERT_TRUE(section.lineMenu());
        QStringList entries;
        for (QAction* a : section.lineMenu()->actions())
            entries << a->text();
        EXPECT_EQ(entries, (QStringList{"All lines", "Line 1 · A", "Line 2", "Line 3 · C"}));
        // The box has no index yet, so "All lines" carries the tick.
        EXPECT_TRUE(section.lineMenu()->actions().at(0)->isChecked());
        section.chooseLine(1);
        EXPECT_EQ(at(0).varIndex, 1);
        EXPECT_EQ(at(0).items, QStringList{""}) << "line 2 alone: one empty line";
    }
    {
        LiveTextSourceSection section(&b, b.links(), QStringLiteral("free"), false);
        // Looks for the first window with a guest: 0 is a camera and 1 is empty, so the link goes
        // to 2.
        section.chooseMode(QStringLiteral("box"));
        EXPECT_EQ(at(1).linkWin, 2) << "the first guest box";
        EXPECT_EQ(at(1).items, QStringList{"Anna Berg"}) << "the guest's name at once";
        section.chooseField(QStringLiteral("designation"));
        EXPECT_EQ(at(1).items, QStringList{""}) << "no designation yet";
        section.chooseMode(QStringLiteral("none"));
        EXPECT_FALSE(at(1).linkWin);
        EXPECT_EQ(LiveTextSource::mode(at(1)), "none");
    }
    {
        // The last argument freezes the section, and then a direct call does nothing either.
        LiveTextSourceSection frozen(&b, b.links(), QStringLiteral("free"), true);
        frozen.chooseMode(QStringLiteral("box"));
        EXPECT_FALSE(at(1).linkWin) << "inert while frozen";
    }
    stage().windows = {LiveSource(LiveSourceType::camera)};
    {
        LiveTextSourceSection section(&b, b.links(), QStringLiteral("free"), false);
        section.chooseMode(QStringLiteral("box"));
        EXPECT_EQ(at(1).linkWin, 0) << "no guest box: the first window";
        EXPECT_EQ(at(1).items, QStringList{""});
    }

    // The call service says its guests changed: one sync; after the monitors: one per turn.
    stage().windows = {std::nullopt, std::nullopt, LiveSource(LiveSourceType::guest, QStringLiteral("g1"))};
    at(1).linkWin = 2;
    at(1).linkField = QStringLiteral("name");
    // Any object with a signal will do for watchCalls. Qt sends objectNameChanged only when the
    // name really differs, so each rename below uses a new one.
    QObject calls;
    // Watching the same signal twice must not connect it twice, or one rename would run two syncs.
    b.links()->watchCalls(&calls, SIGNAL(objectNameChanged(QString)));
    b.links()->watchCalls(&calls, SIGNAL(objectNameChanged(QString)));
    const int before = b.links()->runs();
    guest.name = QStringLiteral("Anna Berg-Lund");
    calls.setObjectName(QStringLiteral("renamed"));
    EXPECT_EQ(b.links()->runs(), before + 1) << "connected once";
    EXPECT_EQ(at(1).items, QStringList{"Anna Berg-Lund"});
    // Each call only asks for a sync, and the requests of one turn are joined. The sync itself
    // runs in the spin that follows, so the count rises by one and not by three.
    for (int i = 0; i < 3; ++i)
        b.links()->afterMonitors();
    testsupport::spin(5);
    EXPECT_EQ(b.links()->runs(), before + 2) << "three builds of the monitors, one sync";
    screen->state().desk.studioMode = false;
    guest.name = QStringLiteral("Someone else");
    calls.setObjectName(QStringLiteral("again"));
    EXPECT_EQ(at(1).items, QStringList{"Anna Berg-Lund"}) << "outside studio mode nothing follows";
}

// Starts from stored values beyond the sliders' ranges, opacity 1.7 and angle 400. The sliders
// show them at their ends, but the stored values stay until someone moves a slider.
TEST_F(LiveTextBoxesTest, FillSectionSlidersPresetsAndPicks)
{
    LiveText wild = boxText("w");
    wild.fillMode = QStringLiteral("gradient");
    wild.fillOpacity = 1.7;
    wild.fillAngle = 400;
    wild.fillColor = 0xFF112233;
    LiveTextBoxes& b = open({wild});
    int steps = 0;
    b.checkpoint = [&] { ++steps; };
    // The picker's answer for the calls below. It is held by reference, so resetting it later
    // turns the same picker into one the user dismissed.
    std::optional<QColor> picked = QColor::fromRgba(0x80ABCDEF);
    b.pickColor = [&](QWidget*, QColor) -> QCoro::Task<std::optional<QColor>> { co_return picked; };
    {
        LiveTextFillSection section(&b, QStringLiteral("w"), false);
        auto* opacity = section.findChild<ZqSliderRow*>("liveTextFillOpacity");
        auto* angle = section.findChild<ZqSliderRow*>("liveTextFillAngle");
        ASSERT_TRUE(opacity && angle);
        EXPECT_DOUBLE_EQ(opacity->shownValue(), 1.0) << "a stored value beyond the range sits at the end";
        EXPECT_DOUBLE_EQ(angle->shownValue(), 360.0);
        EXPECT_EQ(at(0).fillOpacity, 1.7) << "until the slider moves";
        EXPECT_EQ(section.findChild<QWidget*>("liveTextFillPresets")->findChildren<QToolButton*>().size(), 8);
        // Clicks the second of the eight presets. It sets both colours as one step and touches
        // nothing else.
        QTest::mouseClick(section.findChild<QWidget*>("liveTextFillPresets")->findChildren<QToolButton*>().at(1), Qt::LeftButton);
        waitUntil([&] { return std::uint32_t(at(0).fillColor) == 0xFF1E40AFu; });
        rendersEnd();
        EXPECT_EQ(std::uint32_t(at(0).fillColor), 0xFF1E40AFu);
        EXPECT_EQ(std::uint32_t(at(0).fillColor2), 0xFF0EA5E9u);
        EXPECT_EQ(at(0).fillOpacity, 1.7) << "a preset leaves opacity alone";
        EXPECT_EQ(steps, 1);
    }
    // The last argument chooses the second colour of the gradient. The picked alpha of 80 is
    // stored along with the colour.
    run(LiveTextFillSection::pickFillColor(b, nullptr, QStringLiteral("w"), true));
    EXPECT_EQ(std::uint32_t(at(0).fillColor2), 0x80ABCDEFu);
    EXPECT_EQ(at(0).fillAngle, 400) << "the section's pick leaves the angle alone";
    picked.reset();
    run(LiveTextFillSection::pickFillColor(b, nullptr, QStringLiteral("w"), false));
    EXPECT_EQ(std::uint32_t(at(0).fillColor), 0xFF1E40AFu) << "a dismissed picker changes nothing";
    EXPECT_EQ(LiveTextFillSection::shownColor(0xFF102030, at(0)), 0xFF102030u) << "opacity above 1 counts as 1";
    // Half of FF is 127.5, rounded to 128, so the shown alpha is hex 80.
    at(0).fillOpacity = 0.5;
    EXPECT_EQ(LiveTextFillSection::shownColor(0xFF102030, at(0)), 0x80102030u);

    // Locked: every control inert but the picture button.
    at(0).fillMode = QStringLiteral("image");
    LiveTextFillSection locked(&b, QStringLiteral("w"), true);
    EXPECT_TRUE(locked.findChild<QWidget*>("liveTextFillPicture")->isEnabled());
    EXPECT_FALSE(locked.findChild<QWidget*>("liveTextFillMode")->isEnabled());
    EXPECT_FALSE(locked.findChild<QWidget*>("liveTextFillOpacity")->isEnabled());
}

// The desk's text inspector as the user sees it, on a real (virtual) X server.
TEST_F(LiveTextBoxesTest, DeskTextPanelOnAVirtualScreen)
{
    if (qgetenv("QT_QPA_PLATFORM") != "xcb")
        GTEST_SKIP() << "needs the virtual X server";
    LiveText lower = boxText("lower", {"Breaking: storm reaches the coast"});
    lower.plateEnabled = true;
    lower.fillMode = QStringLiteral("gradient");
    lower.fillColor = 0xFFD32F2F;
    lower.fillColor2 = 0xFF7B0000;
    lower.variable = QStringLiteral("storm_line");
    LiveTextBoxes& b = open({lower, boxText("name", {"Anna Berg"}), boxText("blank", {""})},
                            {LiveVariable(QStringLiteral("storm_line"), LiveVarType::singleLine, false,
                                          {"Storm reaches the coast", "", "Harbour closed"})});
    b.selectLiveText(0);
    LiveDeskTextPanel::boxTab() = false;
    LiveDeskTextPanel panel(&b, b.links());
    panel.resize(360, 760);
    panel.show();
    // Gives the widgets time to be laid out and painted before the screen is saved.
    const auto shot = [&](const char* name) {
        testsupport::spin(300);
        EXPECT_TRUE(testsupport::saveRootShot(QString::fromLatin1(name)));
    };
    shot("live_desk_text_type_tab");
    LiveDeskTextPanel::boxTab() = true;
    panel.rebuild();
    shot("live_desk_text_box_tab");
    screen->state().desk.studioMode = true;
    screen->state().editIdx = 0;
    panel.rebuild();
    shot("live_desk_text_box_tab_studio");
    // A folded section would hide its controls in the picture, so it is opened first.
    for (ZqSection* section : panel.findChildren<ZqSection*>())
        if (section->title() == QLatin1String("Source") && section->isFolded())
            section->tapHeader();
    shot("live_desk_text_box_tab_studio_source");
    LiveDeskTextPanel::boxTab() = false;
    panel.rebuild();
    shot("live_desk_text_type_tab_studio");

    // Writes the three values anew, whatever the panels above did to them, so the menu has a blank
    // line between two filled ones.
    screen->state().book.variables.byName(QStringLiteral("storm_line"))->values
        = {QStringLiteral("Storm reaches the coast"), QString(), QStringLiteral("Harbour closed")};
    LiveTextSourceSection source(&b, b.links(), QStringLiteral("lower"), false);
    source.resize(320, 150);
    source.move(400, 40);
    source.show();
    testsupport::spin(50);
    if (auto* section = source.findChild<ZqSection*>(); section && section->isFolded())
        section->tapHeader();
    testsupport::spin(100);
    ASSERT_TRUE(source.lineMenu());
    // popup returns at once, where exec would block until the menu closed and no picture could be
    // taken of it.
    source.lineMenu()->popup(source.mapToGlobal(QPoint(0, source.height())));
    shot("live_text_source_line_menu");
    source.lineMenu()->hide();
    source.hide();
    panel.hide();

    // The same panel in its place on the desk, outside studio mode.
    LiveDeskTextPanel::boxTab() = false;
    screen->state().desk.studioMode = false;
    screen->resize(1280, 800);
    screen->show();
    screen->desk()->zqOpenTool(StudioInspector::text);
    b.selectLiveText(0);
    testsupport::spin(200);
    EXPECT_TRUE(screen->findChild<LiveDeskTextPanel*>()) << "the desk's text slot holds the panel";
    shot("live_desk_text_in_desk");
    screen->hide();
}

// Feeds the row a series of prompt answers and watches both the words it shows and what it hands
// to the store function.
TEST(LiveGuestDesignation, TheRowStoresTrimmedWordsAndADismissedPromptNothing)
{
    std::vector<std::pair<QString, QString>> stored;
    LiveGuestDesignationRow row(QStringLiteral("slot_7"), QString(),
                                [&](const QString& slot, const QString& words) { stored.emplace_back(slot, words); });
    EXPECT_EQ(row.shownText(), "Add designation");
    std::optional<QString> typed;
    row.prompt = [&](QWidget*, QString) -> QCoro::Task<std::optional<QString>> { co_return typed; };
    // `stores` is the running total, so the dismissed prompt in the second row leaves it at 1. An
    // empty `shown` means the text is not compared; the long entry is checked by its stored length
    // instead.
    const struct {
        std::optional<QString> typed;
        const char* shown;
        int stores;
    } rows[] = {
        {QStringLiteral("  Political analyst  "), "Political analyst", 1},
        {std::nullopt, "Political analyst", 1},
        {QString(70, QLatin1Char('x')), "", 2},
        {QStringLiteral("   "), "Add designation", 3},
    };
    for (const auto& r : rows) {
        typed = r.typed;
        run(row.edit());
        EXPECT_EQ(int(stored.size()), r.stores);
        if (*r.shown) {
            EXPECT_EQ(row.shownText(), QString::fromUtf8(r.shown));
        }
    }
    // The first entry is trimmed before it is stored, and the one of 70 letters is cut to the
    // limit. Blanks alone are stored as an empty string, which brings back "Add designation".
    EXPECT_EQ(stored[0], std::make_pair(QStringLiteral("slot_7"), QStringLiteral("Political analyst")));
    EXPECT_EQ(stored[1].second.size(), LiveTextSource::kDesignationChars);
    EXPECT_EQ(stored[2].second, QString()) << "an empty entry clears it";
}

// The work of preparing a picture must not depend on the dialog that began it. The test stops that
// work halfway, closes the dialog, deletes one of its two boxes and only then lets it finish.
TEST_F(LiveTextBoxesTest, APictureReadyAfterItsDialogClosedStillReachesTheBoxesLeft)
{
    LiveText image = boxText("img");
    image.fillMode = QStringLiteral("image");
    LiveTextBoxes& b = open({image, boxText("gone")});
    b.feed()->pickMedia = [](bool) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("/p/photo.jpg"); };
    auto hold = std::make_shared<bool>(true);
    std::optional<QString> prepared = QStringLiteral("/p/photo_copy.png");
    // The waiting coroutine uses what this function holds, so optimizePicture must not be replaced
    // while a picture is being prepared. `prepared` is held by reference, since the second half of
    // the test empties it.
    b.feed()->optimizePicture = [hold, &prepared](QString) -> QCoro::Task<std::optional<QString>> {
        while (*hold)
            co_await QCoro::sleepFor(std::chrono::milliseconds(2));
        co_return prepared;
    };
    auto dialog = std::make_unique<LiveTextFillDialog>(&b, QStringLiteral("Fill"), QStringList{"img", "gone"});
    dialog->setPage(QStringLiteral("image"));
    QTest::mouseClick(dialog->findChild<ZqButton*>("liveTextFillPick"), Qt::LeftButton);
    // Makes sure the work has begun and is waiting; closing the dialog any sooner would test
    // nothing.
    ASSERT_TRUE(waitUntil([&] { return dialog->busy(); }, 2000)) << "busy while the picture is prepared";
    EXPECT_FALSE(dialog->findChild<ZqButton*>("liveTextFillPick")->isEnabled());
    dialog.reset();                                   // closed meanwhile
    stage().texts.erase(stage().texts.begin() + 1);   // and one box deleted
    *hold = false;
    ASSERT_TRUE(waitUntil([&] { return at(0).fillImage.has_value(); }, 2000));
    EXPECT_EQ(at(0).fillImage, QStringLiteral("/p/photo_copy.png"));
    EXPECT_EQ(at(0).fillMode, "none") << "a picture box shows its picture under mode none";

    // A picture that cannot be used changes nothing and says so.
    prepared.reset();
    *hold = false;
    // Called without any dialog: it returns false and leaves the earlier picture in place.
    EXPECT_FALSE(run(LiveTextFill::pickPicture(b, {"img"}, {})));
    EXPECT_EQ(at(0).fillImage, QStringLiteral("/p/photo_copy.png"));
    EXPECT_EQ(screen->lastToast(), "This picture cannot be used. Please pick another one.");
}

// The Source section's "Variable", clicked on the desk, opens the studio's variable
// picker; the entry clicked there binds the box, fills it with the variable's lines and
// reaches the saved scene book.
TEST_F(LiveTextBoxesTest, SourceSectionVariableBindsThroughThePicker)
{
    LiveTextBoxes& b = open({boxText("lower", {"typed"})},
                            {LiveVariable(QStringLiteral("storm_line"), LiveVarType::singleLine, false,
                                          {"Storm reaches the coast", "Harbour closed"})});
    screen->state().desk.studioMode = true;
    screen->state().editIdx = 0;
    LiveDeskTextPanel::boxTab() = true;
    // The clicks go to real places on the widgets, so the screen needs a size and has to be shown.
    screen->resize(1280, 800);
    screen->show();
    screen->desk()->zqOpenTool(StudioInspector::text);
    b.selectLiveText(0);
    ASSERT_TRUE(waitUntil([&] { return screen->desk()->findChild<LiveTextSourceSection*>("liveTextSourceSection"); }));
    auto* source = screen->desk()->findChild<LiveTextSourceSection*>("liveTextSourceSection");
    auto* section = source->findChild<ZqSection*>();
    ASSERT_TRUE(section);
    if (section->isFolded())
        QTest::mouseClick(section->header(), Qt::LeftButton);
    auto* modes = source->findChild<ZqSegmented*>("liveTextSourceMode");
    ASSERT_TRUE(modes);
    // The section may lie below the visible part of the panel, where a click at its place would
    // miss it.
    testsupport::scrollIntoView(modes);
    ASSERT_TRUE(waitUntil([&] { return modes->isVisible(); }));
    const int builtBefore = builds;
    // The modes are one widget that draws its segments, so the click is aimed at the middle of
    // segment 1, "Variable".
    QTest::mouseClick(modes, Qt::LeftButton, {}, modes->segmentRect(1).center());

    // Searched for from the window down, since the picker is not a child of the section that opens
    // it.
    LiveVariablePicker* picker = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        picker = screen->window()->findChild<LiveVariablePicker*>("liveVariablePicker");
        return picker && picker->isVisible();
    })) << "\"Variable\" opens the picker";
    EXPECT_EQ(picker->tab(), LiveVariablePicker::charactersTab);
    auto* entry = picker->findChild<QPushButton*>(QStringLiteral("pick:storm_line"));
    ASSERT_TRUE(entry) << "the text variable is offered";
    testsupport::scrollIntoView(entry);
    QTest::mouseClick(entry, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return at(0).variable == QStringLiteral("storm_line"); }));
    EXPECT_EQ(at(0).items, (QStringList{"Storm reaches the coast", "Harbour closed"}));
    rendersEnd();
    EXPECT_GT(builds, builtBefore) << "the bound box is drawn again for the engine";

    // Loads the project afresh on each call, so it sees what was stored and not what the screen
    // holds in memory. Without a saved project, scene or text it returns nothing, which the wait
    // takes as "not yet".
    const auto savedBinding = [&]() -> std::optional<QString> {
        const std::optional<LiveProject> saved = run(LiveProjectService::load(project.id));
        const SceneBook book = saved ? SceneBook::decode(saved->scenes).book : SceneBook();
        if (book.landscape.scenes.empty() || book.landscape.scenes[0].texts.empty())
            return std::nullopt;
        return book.landscape.scenes[0].texts[0].variable;
    };
    EXPECT_TRUE(waitUntil([&] { return savedBinding() == QStringLiteral("storm_line"); }, 5000))
        << "the binding is saved with the scene book";
    screen->hide();
}
