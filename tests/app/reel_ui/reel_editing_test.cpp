// The reel editor on a scripted engine: motion of the selected picture (presets,
// keyframes, the choosers, manipulation on the preview) and the picture list.
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include "app/models/image_reel_data.h"
#include "app/models/video_file_item.h"
#include "app/screens/image_reel_editor_screen.h"
#include "app/services/media_service.h"
#include "app/widgets/notice.h"
#include "app/widgets/unified_picker_sheet.h"
#include "support/channel_client.h"
#include "support/dark_look.h"
#include "support/fake_reel_engine.h"
#include "support/real_input.h"

using testsupport::encodableMap;
using testsupport::spinUntil;

namespace {

// Clicks the button `name` of the next modal dialog, or closes it when `name` is empty;
// the flag rises once it has.
std::shared_ptr<bool> answerNextDialog(const QString& name)
{
    // Held by the caller and the timer together. The caller can read it after the timer has gone,
    // or raise it to call the timer off.
    auto answered = std::make_shared<bool>(false);
    // Has no parent, so it lives until it deletes itself, once a dialog came or the flag was
    // raised. A test that expects no dialog must raise the flag before it opens another one.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, name, answered] {
        if (*answered) { // called off by the test
            poll->deleteLater();
            return;
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        // The timer is given up and the flag raised before the click, which may run an event loop
        // of its own. A further tick in there finds the flag up and leaves the next dialog alone.
        poll->deleteLater();
        *answered = true;
        // A button that is not found is treated like an empty name: the dialog is rejected, so a
        // wrong name shows up as a failed expectation and not as a hanging test. "reject" is
        // called by name because `modal` is known here just as a QWidget.
        if (auto* b = name.isEmpty() ? nullptr : modal->findChild<QPushButton*>(name))
            b->click();
        else
            QMetaObject::invokeMethod(modal, "reject");
    });
    poll->start(5);
    return answered;
}

// The file dialog's answer for "Add images", and how the picker sheet stood while the
// dialog was open: up, and held with its spinner in a small dialog over the editor.
struct AddImagesDialog {
    QStringList answer;
    // Has to be set before the file chooser runs, since answerAddImages reads its window without a
    // check.
    QWidget* editor = nullptr;
    bool sheetWasUp = false;
    // Stays 0 when no visible dialog holds the sheet, which the test tells apart from a narrow
    // one.
    int holderWidth = 0;
    bool spinnerInHolder = false;
};

// One record for the whole process, because answerAddImages is a plain function with no captures
// and has no other way to reach the test's answer.
AddImagesDialog& addImagesDialog()
{
    static AddImagesDialog dialog;
    return dialog;
}

// Stands in for the system's file dialog. It notes how the sheet looks at the moment the dialog
// would be open, then hands back the prepared answer. An empty list means the user cancelled.
QCoro::Task<QStringList> answerAddImages(MediaService::FileChoice)
{
    AddImagesDialog& seen = addImagesDialog();
    // The search goes down from the editor's window through all levels of children, so it also
    // finds a sheet held in a dialog below that window.
    for (auto* sheet : seen.editor->window()->findChildren<UnifiedPickerSheet*>()) {
        seen.sheetWasUp |= sheet->isVisible() && sheet->browseStarted();
        // The cast gives null when the sheet's window is not a dialog, and the holder's fields
        // then keep their defaults.
        if (auto* holder = qobject_cast<QDialog*>(sheet->window()); holder && holder->isVisible()) {
            seen.holderWidth = holder->width();
            QWidget* spinner = holder->findChild<QWidget*>("pickerLoaderOverlay");
            // Both sides are checked: the sheet says its overlay is shown, and the overlay widget
            // can really be seen inside the holder.
            seen.spinnerInHolder = sheet->overlayShown() && spinner && spinner->isVisible();
        }
    }
    co_return seen.answer;
}

// Found by its tool tip, so changing that text makes this return null and the tests that click the
// button fail.
QToolButton* addImagesButton(ImageReelEditorScreen& editor)
{
    for (QToolButton* b : editor.findChildren<QToolButton*>())
        if (b->toolTip() == "Add images")
            return b;
    return nullptr;
}

QStringList paths(const ImageReelData& reel)
{
    QStringList out;
    for (const ReelImage& image : reel.images)
        out << image.path;
    return out;
}

// Drives the editor against FakeReelEngine, which answers calls from `scripts` and keeps their
// counts and last arguments. Tests change the model through the editor, then wait for the count to
// rise, because calls reach the engine through the event loop.
class ReelEditing : public ::testing::Test {
protected:
    // The replies are in place before a test opens an editor, which asks for "start" and
    // "queryState" right away. The 12 s fit three pictures of 4 s and stay the same for reels of
    // other lengths unless a test calls startReply.
    ReelEditing()
    {
        startReply(12.0);
        atTime(0.0);
    }
    void startReply(double total)
    {
        fake.scripts["start"] = {{encodableMap({{"textureId", int64_t(3)}, {"totalDurationSec", total}})}};
    }
    // The engine's playhead as the poll reports it; the picture index stays out of the way.
    void atTime(double seconds)
    {
        // An index of -1 names no picture, so the poll does not move the selection a test has
        // made. ADragEndsWhenPlaybackMovesToTheNextPicture reports a real index for just that
        // effect.
        fake.scripts["queryState"] = {
            {encodableMap({{"currentTimeSec", seconds}, {"currentImageIndex", int32_t(-1)}})}};
    }
    ImageReelEditorScreen& open(ImageReelData reel, int width = 1200)
    {
        ImageReelEditorScreen::Options o;
        o.initialReel = std::move(reel);
        return show(std::move(o), width);
    }
    // Pictures given as bare paths have no motion chosen yet, which is the state the first-select
    // picker is offered in.
    ImageReelEditorScreen& openNew(QStringList pictures)
    {
        ImageReelEditorScreen::Options o;
        o.initialImagePaths = std::move(pictures);
        return show(std::move(o), 1200);
    }
    ImageReelEditorScreen& show(ImageReelEditorScreen::Options o, int width)
    {
        o.askInitialDuration = false;
        // The editor reads its time from nowMs, so a test decides how far apart two actions are
        // without waiting.
        o.clockMs = [this] { return nowMs; };
        // A second call replaces the editor and destroys the earlier one, so references taken from
        // it are dead from here on.
        editor = std::make_unique<ImageReelEditorScreen>(std::move(o));
        editor->resize(width, 800);
        editor->show();
        EXPECT_TRUE(spinUntil([&] { return editor->hasPreview(); }, 5000));
        return *editor;
    }
    // Waits for the restart that a change of the list starts.
    void waitRestart(int startsBefore)
    {
        // `startsBefore` must be counted before the restart can have been sent. Waiting for the
        // preview as well means that the new start has been answered, not just asked for.
        EXPECT_TRUE(spinUntil([&] { return fake.count("start") > startsBefore && editor->hasPreview(); }, 5000));
    }
    // Each picture lasts 4 s, so a keyframe at 0.5 lies 2 s into it. The paths name no real files;
    // the scripted engine does not open them.
    static ImageReelData moving(QStringList names, ReelAnimationPreset preset = ReelAnimationPreset::zoomIn)
    {
        ImageReelData reel;
        for (const QString& name : names)
            reel.images.emplace_back("/" + name + ".png", 4.0, preset);
        return reel;
    }

    // Destroyed in reverse order: the editor first, then the fake engine it talks to, then the
    // embedding the fake is attached to.
    engine_qt::Embedding embedding;
    testsupport::FakeReelEngine fake{embedding};
    std::unique_ptr<ImageReelEditorScreen> editor;
    qint64 nowMs = 0;
};

TEST_F(ReelEditing, SelectionFollowsThePicturesThroughReorderAndDelete)
{
    // `select` and `selected` are indices before and after the change, and `order` is the list it
    // should leave.
    struct Case {
        const char* what;
        int select;
        std::function<void(ImageReelEditorScreen&)> change;
        QStringList order;
        int selected;
    };
    // The second argument of reorderImage is the place the picture ends up at. A move carries the
    // selection with its picture: C at 2 goes to 1 when A leaves the front, and to 3 when D
    // arrives there. A delete keeps the index and lowers it just when it would pass the end: 2
    // stays 2, while 3 of three pictures becomes 2.
    const Case cases[] = {
        {"A to the end", 2, [](auto& e) { e.reorderImage(0, 3); }, {"/B.png", "/C.png", "/D.png", "/A.png"}, 1},
        {"D to the front", 2, [](auto& e) { e.reorderImage(3, 0); }, {"/D.png", "/A.png", "/B.png", "/C.png"}, 3},
        {"delete A", 2, [](auto& e) { e.deleteImage(0); }, {"/B.png", "/C.png", "/D.png"}, 2},
        {"delete the selected last", 3, [](auto& e) { e.deleteImage(3); }, {"/A.png", "/B.png", "/C.png"}, 2},
        {"move C right", 2, [](auto& e) { e.moveSelectedImageBy(1); }, {"/A.png", "/B.png", "/D.png", "/C.png"}, 3},
    };
    // Each case opens a new editor, so its undo depth counts from 0.
    for (const Case& c : cases) {
        ImageReelEditorScreen& e = open(moving({"A", "B", "C", "D"}));
        e.selectImage(c.select);
        const int starts = fake.count("start");
        c.change(e);
        EXPECT_EQ(paths(e.reel()), c.order) << c.what;
        EXPECT_EQ(e.selectedIndex(), c.selected) << c.what;
        EXPECT_EQ(e.undoDepth(), 1) << c.what;
        waitRestart(starts);
    }
    // Moves onto the same place or past either end change nothing.
    ImageReelEditorScreen& e = open(moving({"A", "B", "C"}));
    e.reorderImage(1, 1);
    // With three pictures the last place is 2, so 3 is out of range here, though the same call was
    // a valid move among four.
    e.reorderImage(0, 3);
    e.deleteImage(5);
    // The first picture is selected on opening, so a step to the left has nowhere to go.
    e.moveSelectedImageBy(-1);
    e.selectImage(2);
    e.moveSelectedImageBy(1);
    EXPECT_EQ(e.undoDepth(), 0);
}

TEST_F(ReelEditing, DeletingTheOnlyPictureStopsThePreview)
{
    ImageReelEditorScreen& e = open(moving({"A"}));
    e.deleteImage(0);
    EXPECT_TRUE(spinUntil([&] { return !e.hasPreview(); }, 5000));
    EXPECT_GE(fake.count("stop"), 1);
    EXPECT_TRUE(e.reel().images.empty());
    // The label's visibility counts too, since it may exist while it is hidden.
    bool placeholder = false;
    for (auto* label : e.findChildren<QLabel*>())
        placeholder |= label->text() == "Preview unavailable" && label->isVisible();
    EXPECT_TRUE(placeholder);
    // With an empty reel, Done answers with a notice and leaves the editor open.
    e.onDone();
    ASSERT_TRUE(Notice::current(&e));
    EXPECT_EQ(Notice::current(&e)->text(), "Add at least one image before saving.");
}

TEST_F(ReelEditing, KeyframesAreAddedSteppedAndRemovedOnTheSelectedPicture)
{
    ImageReelData reel = moving({"A", "B"}, ReelAnimationPreset::custom);
    // In a 4 s picture the times 0.2 and 0.6 lie at 0.8 s and 2.4 s.
    reel.images[0].keyframes = {{0.2, 0.3, 0.4, 1.5}, {0.6, 0.5, 0.5, 1.0}};
    ImageReelEditorScreen& e = open(reel);
    // Reads the list from the model on each call, since an edit may replace the vector and leave
    // an older reference dangling.
    const auto& keys = [&]() -> const std::vector<ReelKeyframe>& { return e.reel().images[0].keyframes; };

    e.prevKeyframe(); // already on the first: nothing, no seek
    EXPECT_EQ(fake.count("seek"), 0);
    // The new keyframe goes halfway between the active one and the next, (0.2 + 0.6) / 2 = 0.4,
    // and copies the centre and scale of the active one. It becomes active itself, and the preview
    // seeks to 0.4 x 4 s = 1.6 s.
    e.addKeyframe();
    ASSERT_EQ(keys().size(), 3u);
    EXPECT_EQ(keys()[1], (ReelKeyframe{0.4, 0.3, 0.4, 1.5}));
    EXPECT_EQ(e.activeKeyframe(), 1);
    EXPECT_TRUE(spinUntil([&] { return fake.count("seek") == 1; }, 2000));
    EXPECT_DOUBLE_EQ(fake.lastArgs["seek"].get<engine::EncodableMap>().at(engine::EncodableValue("timeSec")).get<double>(),
                     1.6);
    // The times come in seconds of the picture, as the fractions 0.2, 0.4 and 0.6 of 4 s.
    EXPECT_EQ(e.selectedImageKeyframeTimes(), (std::vector<double>{0.8, 1.6, 2.4}));

    QKeyEvent shiftRight(QEvent::KeyPress, Qt::Key_Right, Qt::ShiftModifier);
    QApplication::sendEvent(&e, &shiftRight);
    EXPECT_EQ(e.activeKeyframe(), 2);
    e.nextKeyframe(); // on the last: nothing
    EXPECT_EQ(e.activeKeyframe(), 2);
    // Delete removes the active keyframe, number 2, and the active index falls back to 1, the last
    // that is left.
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(&e, &del);
    EXPECT_EQ(keys().size(), 2u);
    EXPECT_EQ(e.activeKeyframe(), 1);

    e.deleteKeyframeAt(0);
    ASSERT_EQ(keys().size(), 1u);
    // From here on the picture has one keyframe. The delete call, the Delete key and clearing all
    // have to keep it, and none may add an undo step.
    const int depth = e.undoDepth();
    e.deleteKeyframeAt(0);
    QApplication::sendEvent(&e, &del);
    e.clearKeyframes();
    EXPECT_EQ(keys().size(), 1u);
    EXPECT_EQ(e.undoDepth(), depth);
    ASSERT_TRUE(Notice::current(&e));
    EXPECT_EQ(Notice::current(&e)->text(), "Cannot delete the last keyframe.");
    // One send for the added keyframe and one for each of the two real deletes; stepping and the
    // refused deletes send none.
    EXPECT_TRUE(spinUntil([&] { return fake.count("setKeyframes") == 3; }, 2000)) << fake.count("setKeyframes");
}

TEST_F(ReelEditing, ChoosingAPresetAndApplyingItToAll)
{
    ImageReelData reel = moving({"A", "B", "C"});
    // B carries keyframes of its own although its preset is zoomIn, to show below that they are
    // not thrown away.
    reel.images[1].keyframes = {{0.0, 0.1, 0.1, 2.0}, {1.0, 0.9, 0.9, 2.0}};
    ImageReelEditorScreen& e = open(reel);
    e.setPresetOfSelected(ReelAnimationPreset::zoomIn); // the one it has
    EXPECT_EQ(e.undoDepth(), 0);
    EXPECT_EQ(fake.count("setKeyframes"), 0);

    e.applyAnimationToAll(); // zoomIn everywhere: stored keyframes stay
    EXPECT_EQ(e.reel().images[1].keyframes.size(), 2u);
    // Counted after the call, so the wait needs a start that is sent later, from the event loop,
    // and not inside applyAnimationToAll.
    int starts = fake.count("start");
    waitRestart(starts);

    e.setPresetOfSelected(ReelAnimationPreset::custom); // starts still
    EXPECT_EQ(e.reel().images[0].keyframes, std::vector<ReelKeyframe>{ReelKeyframe{}});
    EXPECT_TRUE(spinUntil([&] { return fake.count("setKeyframes") == 1; }, 2000));
    // Gives A a second keyframe, so the lists compared below hold more than the default that the
    // custom preset begins with.
    e.addKeyframe();
    starts = fake.count("start");
    e.applyAnimationToAll();
    waitRestart(starts);
    EXPECT_EQ(e.reel().images[2].preset, ReelAnimationPreset::custom);
    EXPECT_EQ(e.reel().images[2].keyframes, e.reel().images[0].keyframes);
    ASSERT_TRUE(Notice::current(&e));
    // The notice uses the preset's label, "Keyframe" for custom, and counts the pictures besides
    // the selected one.
    EXPECT_EQ(Notice::current(&e)->text(), "Applied \"Keyframe\" to 2 other image(s)");
    // Copies, not shared: an edit of one picture leaves the others.
    e.addKeyframe();
    EXPECT_EQ(e.reel().images[0].keyframes.size(), 3u);
    EXPECT_EQ(e.reel().images[2].keyframes.size(), 2u);

    // This destroys the editor behind `e`. A reel of one picture has no others to apply to, so no
    // undo step is made.
    ImageReelEditorScreen& single = open(moving({"A"}));
    single.applyAnimationToAll();
    EXPECT_EQ(single.undoDepth(), 0);
}

TEST_F(ReelEditing, FirstSelectionOffersThePickerUntilOneIsChosen)
{
    ImageReelEditorScreen& e = openNew({"/a.png", "/b.png", "/c.png"});
    EXPECT_FALSE(e.animationChosen("/b.png"));
    // Armed before the selection, because the picker is modal and nothing in the test could answer
    // it once it is up.
    auto answered = answerNextDialog("preset_zoomIn");
    e.selectImage(1);
    ASSERT_TRUE(spinUntil([&] { return *answered; }, 5000));
    EXPECT_EQ(e.reel().images[1].preset, ReelAnimationPreset::zoomIn);
    EXPECT_TRUE(e.animationChosen("/b.png"));
    EXPECT_EQ(e.undoDepth(), 1);

    answered = answerNextDialog("skip");
    e.selectImage(2);
    ASSERT_TRUE(spinUntil([&] { return *answered; }, 5000));
    // Gives a late change after the dialog's closing time to land, so that the check below would
    // see it.
    spinUntil([] { return false; }, 50);
    EXPECT_FALSE(e.animationChosen("/c.png"));
    answered = answerNextDialog({});
    e.selectImage(2); // skipped before: offered again
    EXPECT_TRUE(spinUntil([&] { return *answered; }, 5000));
    spinUntil([] { return false; }, 50);
    EXPECT_EQ(e.reel().images[2].preset, ReelAnimationPreset::static_);

    // Meant to stay unanswered: it would catch a picker that comes up wrongly, and close it so the
    // test does not hang.
    answered = answerNextDialog({});
    const int seeks = fake.count("seek");
    e.selectImage(1); // chosen: no picker
    // The seek shows that the selection has taken effect. The further wait leaves time for a
    // picker to appear, as a check made at once would pass too early.
    ASSERT_TRUE(spinUntil([&] { return fake.count("seek") > seeks; }, 2000));
    spinUntil([] { return false; }, 100);
    EXPECT_FALSE(*answered);

    // The narrow layout's effects pill opens the sheet of eight motions.
    e.resize(900, 800);
    auto* pill = e.findChild<QPushButton*>("effectsPill");
    ASSERT_TRUE(pill);
    *answered = true; // the unused answer above stops waiting
    // The variable takes a new flag, while the first timer keeps its share of the old one. Had
    // that stayed down, the first timer could have rejected the sheet before this one found its
    // button.
    answered = answerNextDialog("preset_panLeft");
    pill->click();
    // Can be read at once, since click() returns after the sheet has closed.
    EXPECT_TRUE(*answered);
    EXPECT_EQ(e.reel().images[1].preset, ReelAnimationPreset::panLeft);
}

// A press outside the first-select picker closes it with no choice, as "Skip" does, and
// the press goes no further into the editor beneath.
TEST_F(ReelEditing, APressOutsideTheFirstPickerClosesItWithNone)
{
    ImageReelEditorScreen& e = openNew({"/a.png", "/b.png"});
    const auto shownPicker = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "reelEffectPicker" && w->isVisible())
                return w;
        return static_cast<QWidget*>(nullptr);
    };
    int pressesOutside = 0;
    bool stayedOpen = false;
    // Runs inside whichever event loop the picker uses, so the press is made even if selectImage
    // has not returned. It stands on the stack with the values its lambda refers to, and is
    // stopped before they go.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* picker = shownPicker();
        if (!picker)
            return;
        if (pressesOutside > 0) { // still open after the press: closed here so the test goes on
            stayedOpen = true;
            QMetaObject::invokeMethod(picker, "reject");
            return;
        }
        ++pressesOutside;
        // On the editor's window, left of the picker, as the window system hands a press over.
        QWidget* top = e.window();
        // Halfway between the window's left edge and the picker's, at half the window's height: a
        // picker that begins 400 px into the window gives x = 200.
        const QPoint at(top->mapFromGlobal(picker->frameGeometry().topLeft()).x() / 2, top->height() / 2);
        // Sent to the native window and not to a widget, so the press passes through the
        // application's handling of modal windows as a real one does.
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    });
    poll.start(10);
    e.selectImage(1);
    EXPECT_TRUE(spinUntil([&] { return pressesOutside == 1 && !shownPicker(); }, 5000));
    poll.stop();
    EXPECT_FALSE(stayedOpen);
    // Just the choice of a motion is given up; the picture stays selected.
    EXPECT_EQ(e.selectedIndex(), 1);
    EXPECT_FALSE(e.animationChosen("/b.png"));
    EXPECT_EQ(e.reel().images[1].preset, ReelAnimationPreset::static_);
    EXPECT_EQ(e.undoDepth(), 0);
}

TEST_F(ReelEditing, DraggingAZoomInPictureMidwayAddsOneKeyframe)
{
    ImageReelEditorScreen& e = open(moving({"A", "B"}));
    // 2 s is the middle of the first 4 s picture, so the drag has to put its keyframe at the
    // fraction 0.5.
    atTime(2.0);
    ASSERT_TRUE(spinUntil([&] { return e.positionSec() == 2.0; }, 2000));
    e.beginPan({0.5, 0.5});
    // The factor 1.0 leaves the scale alone. The finger goes left from 0.5 to 0.4, so the centre
    // of the view moves right, above 0.5.
    e.updatePan(1.0, {0.4, 0.5});
    e.endPan();
    const auto& keys = e.reel().images[0].keyframes;
    const auto preset = presetKeyframes(ReelAnimationPreset::zoomIn);
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(e.reel().images[0].preset, ReelAnimationPreset::custom);
    // The preset's two ends are kept as keyframes around the new one, so the motion still begins
    // and ends as it did.
    EXPECT_EQ(keys[0], preset[0]);
    EXPECT_EQ(keys[2], preset[1]);
    EXPECT_EQ(keys[1].timeSec, 0.5);
    EXPECT_GT(keys[1].centerX, 0.5);
    // The scale zoomIn has reached halfway: the drag starts from the motion at the playhead, not
    // from either end.
    EXPECT_NEAR(keys[1].scale, 1.15, 1e-9);
    EXPECT_EQ(e.undoDepth(), 1);
    EXPECT_TRUE(spinUntil([&] { return fake.count("setKeyframes") >= 3; }, 2000));
}

TEST_F(ReelEditing, WheelStepsCloseTogetherAreOneUndoStep)
{
    ImageReelEditorScreen& e = open(moving({"A", "B"}, ReelAnimationPreset::static_));
    // The clock moves 100 ms after each step, close enough for all ten to join one undo step. The
    // model and the engine still get every step: 1.12 to the power of 10 is about 3.11.
    for (int i = 0; i < 10; ++i, nowMs += 100)
        e.zoomAt({0.5, 0.5}, 1.12);
    EXPECT_EQ(e.undoDepth(), 1);
    EXPECT_NEAR(e.reel().images[0].keyframes[0].scale, std::pow(1.12, 10), 1e-9);
    EXPECT_TRUE(spinUntil([&] { return fake.count("setKeyframes") == 10; }, 2000));
    for (int i = 0; i < 4; ++i) { // a second apart: one undo step each
        nowMs += 1000;
        e.zoomAt({0.5, 0.5}, 1.12);
    }
    EXPECT_EQ(e.undoDepth(), 5);
    // From 3.11 the next steps give 3.48 and 3.90; the third would reach 4.36 and is held at 4.0,
    // and the fourth finds the cap already met.
    EXPECT_EQ(e.reel().images[0].keyframes[0].scale, 4.0);
    // The last step met the cap: nothing was sent for it.
    spinUntil([] { return false; }, 50);
    // Ten sends from the first run and three from the four later steps. The capped step still has
    // its own undo step, as the depth of 5 shows.
    EXPECT_EQ(fake.count("setKeyframes"), 13);
    for (int i = 0; i < 5; ++i)
        e.undo();
    EXPECT_EQ(e.reel().images[0].preset, ReelAnimationPreset::static_);
}

TEST_F(ReelEditing, TransitionsChangeOnlyRealJoins)
{
    ImageReelEditorScreen& e = open(moving({"A", "B", "C", "D", "E"}));
    // Index 0 has no picture before it, index 1 already has no transition, and 5 lies past the
    // last index, 4. None of the three may make an undo step.
    e.setTransitionAt(0, ReelTransition::fade);
    e.setTransitionAt(1, ReelTransition::none);
    e.setTransitionAt(5, ReelTransition::fade);
    EXPECT_EQ(e.undoDepth(), 0);
    int starts = fake.count("start");
    e.setTransitionAt(2, ReelTransition::slideUp);
    EXPECT_EQ(e.reel().images[2].transitionIn, ReelTransition::slideUp);
    waitRestart(starts);
    starts = fake.count("start");
    e.applyTransitionToAll(ReelTransition::fade);
    waitRestart(starts);
    // The first picture has no join on its left, so applying to all passes it by.
    EXPECT_EQ(e.reel().images[0].transitionIn, ReelTransition::none);
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(e.reel().images[std::size_t(i)].transitionIn, ReelTransition::fade);
    // One step for the single join and one for all of them together, not one for each picture.
    EXPECT_EQ(e.undoDepth(), 2);
    EXPECT_TRUE(spinUntil([&] { return Notice::current(&e); }, 2000));
    EXPECT_EQ(Notice::current(&e)->text(), "Applied \"Fade\" to all transitions");
}

TEST_F(ReelEditing, PickedPicturesAreAppendedAndSelected)
{
    ImageReelEditorScreen& e = open(moving({"A", "B"}));
    VideoFileItem clip;
    clip.path = "/clip.mp4";
    // A list with no images in it changes nothing.
    e.addPickedMedia({clip});
    EXPECT_EQ(e.undoDepth(), 0);
    std::vector<VideoFileItem> items(3);
    for (int i = 0; i < 3; ++i) {
        items[std::size_t(i)].path = QStringLiteral("/new%1.png").arg(i);
        items[std::size_t(i)].isImage = true;
    }
    // A video between the pictures must be left out without breaking their order: two old and
    // three new make five.
    items.insert(items.begin() + 1, clip);
    const int starts = fake.count("start");
    e.addPickedMedia(items);
    ASSERT_EQ(e.reel().images.size(), 5u);
    // The first of the new pictures is selected, at the index that was the length of the old list.
    EXPECT_EQ(e.selectedIndex(), 2);
    EXPECT_EQ(e.reel().images[4], ReelImage("/new2.png"));
    EXPECT_FALSE(e.animationChosen("/new0.png"));
    waitRestart(starts);
    EXPECT_EQ(e.positionSec(), 0.0);
}

// The file dialog of "Add images" opens over the editor's black face, which gives its
// own labels white: the dialog's names ("Look in:", "File name:", ...) must still read on
// the dialog's ground, in the app's light and dark appearance.
TEST_F(ReelEditing, TheAddImagesDialogReadsInEitherAppearance)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const auto look = testsupport::appearance(dark);
        ImageReelEditorScreen& e = open(moving({"A"}));
        QToolButton* add = addImagesButton(e);
        ASSERT_NE(add, nullptr);
        testsupport::clickOn(add);
        QFileDialog* dialog = nullptr;
        ASSERT_TRUE(spinUntil(
            [&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible())
                        dialog = d;
                return dialog != nullptr;
            },
            5000));
        dialog->resize(900, 560);
        testsupport::expectReadable(dialog, dark ? "reel_add_images_dialog_dark" : "reel_add_images_dialog_light");
        dialog->reject();
        // The pick is still winding up after the reject. The editor is reset once its sheet is
        // gone, so nothing is left to come back to a dead editor.
        EXPECT_TRUE(spinUntil([&] { return e.findChildren<UnifiedPickerSheet*>().isEmpty(); }, 5000));
        editor.reset();
    }
}

// "Add images" goes through the picker sheet held in a dialog at most 320 pixels wide:
// the sheet and its spinner stand in that dialog while the file dialog is open, the
// dialog is gone once the pick is over, and the pictures picked there are appended once,
// in the order the dialog gives them; a cancelled pick changes nothing.
TEST_F(ReelEditing, AddImagesPicksThroughThePickerSheetInASmallDialog)
{
    // The pictures live in this folder, which is removed when `folder` goes out of scope, after
    // both passes.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QStringList pictures;
    for (const char* name : {"red.png", "blue.png"}) {
        pictures << folder.filePath(name);
        ASSERT_TRUE(QImage(16, 16, QImage::Format_RGB32).save(pictures.last()));
    }
    // A file dialog of its own, past the sheet, is closed unanswered.
    QTimer stray;
    QObject::connect(&stray, &QTimer::timeout, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible())
                dialog->reject();
    });
    stray.start(50);
    for (const bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "picked");
        ImageReelEditorScreen& e = open(moving({"A"}));
        // Assigning a whole new record also puts the fields not named here back to their defaults,
        // so the second pass cannot succeed on what the first one saw.
        addImagesDialog() = {cancelled ? QStringList() : pictures, &e};
        MediaService::setFileChooserForTesting(answerAddImages);
        const int starts = fake.count("start");
        testsupport::clickOn(addImagesButton(e));
        const auto holderGone = [&] {
            // sheetWasUp keeps this from being true before the sheet has opened, when there is no
            // sheet or dialog to be found either.
            return addImagesDialog().sheetWasUp && e.findChildren<UnifiedPickerSheet*>().isEmpty()
                   && e.findChildren<QDialog*>("pickerSheetDialog").isEmpty();
        };
        EXPECT_TRUE(spinUntil(holderGone, 5000));
        spinUntil([] { return false; }, 150); // a second hand-back would land here
        // The chooser is shared by the whole process, so it is taken back as soon as the pick is
        // over.
        MediaService::setFileChooserForTesting({});
        // Above 0 shows that a holder was seen at all; without this the limit of 320 would be met
        // by the default.
        EXPECT_GT(addImagesDialog().holderWidth, 0);
        EXPECT_LE(addImagesDialog().holderWidth, 320);
        EXPECT_TRUE(addImagesDialog().spinnerInHolder);
        const QStringList expected = cancelled ? QStringList{"/A.png"} : QStringList{"/A.png"} + pictures;
        // Compared as joined text, so that a failure prints the paths and their order.
        EXPECT_EQ(paths(e.reel()).join(' ').toStdString(), expected.join(' ').toStdString());
        EXPECT_EQ(e.undoDepth(), cancelled ? 0 : 1);
        // A cancelled pick leaves the list alone, so there is no restart to wait for.
        if (!cancelled)
            waitRestart(starts);
        editor.reset();
    }
}

TEST_F(ReelEditing, PlayAtTheEndStartsAgainFromZero)
{
    // Set before the editor opens, since the total length reaches it with the reply to "start".
    startReply(10.0);
    ImageReelEditorScreen& e = open(moving({"A", "B"}, ReelAnimationPreset::static_));
    struct Case { double at; bool rewinds; };
    // 5 ms before the end of 10 s counts as the end, and playing seeks once; 100 ms before it does
    // not, and playback goes on from there.
    for (const Case& c : {Case{9.995, true}, Case{9.9, false}}) {
        atTime(c.at);
        ASSERT_TRUE(spinUntil([&] { return e.positionSec() == c.at; }, 2000));
        const int seeks = fake.count("seek"), resumes = fake.count("resume");
        QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
        QApplication::sendEvent(&e, &space);
        EXPECT_TRUE(spinUntil([&] { return fake.count("resume") == resumes + 1; }, 2000));
        // Checked after the resume has arrived, by which time the jump back to zero must have been
        // sent too.
        EXPECT_EQ(fake.count("seek") - seeks, c.rewinds ? 1 : 0) << c.at;
    }
}

TEST_F(ReelEditing, ADragEndsWhenPlaybackMovesToTheNextPicture)
{
    ImageReelData reel = moving({"A", "B"}, ReelAnimationPreset::custom);
    reel.images[0].keyframes[0].scale = 2.0;
    ImageReelEditorScreen& e = open(reel);
    e.beginPan({0.5, 0.5});
    // 4.5 s is half a second into B, and this time the poll reports its index, so the selection
    // moves on while the drag is still open.
    fake.scripts["queryState"] = {{encodableMap({{"currentTimeSec", 4.5}, {"currentImageIndex", int32_t(1)}})}};
    ASSERT_TRUE(spinUntil([&] { return e.selectedIndex() == 1; }, 2000));
    // The rest of the drag must change neither picture: A is no longer selected, and the drag was
    // not begun on B.
    e.updatePan(1.0, {0.1, 0.1});
    e.endPan();
    EXPECT_EQ(e.reel().images[0].keyframes[0], (ReelKeyframe{0, 0.5, 0.5, 2.0}));
    EXPECT_EQ(e.reel().images[1].keyframes[0], ReelKeyframe{});
}

TEST_F(ReelEditing, AFailedKeyframeUpdateRestartsThePreviewFromTheModel)
{
    ImageReelEditorScreen& e = open(moving({"A", "B"}));
    // An empty reply with an error code makes each keyframe update fail from here on.
    fake.scripts["setKeyframes"] = {{{}, "ENGINE_FAILED"}};
    const int starts = fake.count("start");
    // The model takes the new preset whatever the engine answers, which is what allows the preview
    // to be built again from it.
    e.setPresetOfSelected(ReelAnimationPreset::panUp);
    waitRestart(starts);
    EXPECT_EQ(e.reel().images[0].preset, ReelAnimationPreset::panUp);
    // The new start carries the picture's new motion: Pan Up begins low in the picture.
    const auto& sent = fake.lastArgs["start"].get<engine::EncodableMap>();
    // The argument holds a list for each picture, each a list of keyframe maps; the two at(0) pick
    // the first keyframe of the first picture.
    const auto& first = sent.at(engine::EncodableValue("keyframesPerImage")).get<engine::EncodableList>().at(0);
    const auto& key = first.get<engine::EncodableList>().at(0).get<engine::EncodableMap>();
    EXPECT_EQ(key.at(engine::EncodableValue("centerY")).get<double>(), 0.7);
    EXPECT_TRUE(Notice::current(&e));
}

} // namespace
