// Pictures of the steps timeline and of its dialogs, sheets and pages, for looking at
// (in <build>/screenshots); each also checks the state it shows.
#include <qcoro/qcorotask.h>

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>

#include "app/screens/editor_screen/export_thumbnail.h"
#include "app/screens/editor_screen/project_size_picker_dialog.h"
#include "app/screens/editor_screen/reporter_script_dialog.h"
#include "app/screens/editor_screen/resolution_selector.h"
#include "app/services/media_service.h"
#include "app/widgets/video_crop_screen/video_crop_screen.h"
#include "steps_test_support.h"
#include "support/test_paths.h"

using namespace stepstest;

namespace {

// Adds to the editor fixture a larger window, generated pictures and a four-step project. The
// tests open a page, bring up a dialog or sheet, check it and save a shot, then dismiss it so the
// next one starts from a known state.
class StepShots : public EditorFixture {
protected:
    // The base set-up has to come first, as the window and the page stack are used right after it.
    // The stack is then given the window's new size.
    void SetUp() override
    {
        EditorFixture::SetUp();
        window.resize(1500, 950);
        nav->resize(window.size());
    }
    // The file chooser is set for the whole process. Resetting it here also covers a test that an
    // ASSERT ended early.
    void TearDown() override
    {
        MediaService::setFileChooserForTesting({});
        EditorFixture::TearDown();
    }
    // A 1280 x 720 picture with a sky gradient and a caption.
    QString picture(const QString& name, QColor top, const QString& caption)
    {
        QImage img(1280, 720, QImage::Format_RGB32);
        QPainter p(&img);
        QLinearGradient g(0, 0, 0, 720);
        g.setColorAt(0, top);
        g.setColorAt(1, QColor(0x10, 0x18, 0x28));
        p.fillRect(img.rect(), g);
        // The band and the caption use the same rectangle, so the centred text sits on the red.
        p.fillRect(QRect(0, 520, 1280, 120), QColor(0xC6, 0x28, 0x28));
        QFont f = p.font();
        f.setPixelSize(90);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRect(0, 520, 1280, 120), Qt::AlignCenter, caption);
        // The painter has to finish with the image before it is saved.
        p.end();
        // The name is the file's name in the temporary folder, so a repeated name within one test
        // overwrites the earlier picture.
        const QString path = QString::fromStdString((pictures.path() / name.toStdString()).string());
        img.save(path);
        return path;
    }
    // The demo project with a fourth step, template pictures on the cards and a thumbnail.
    EditorScreen* fourSteps()
    {
        ProjectModel project = demo(QStringLiteral("Storm over the harbour"));
        project.steps.push_back(project.steps[1].duplicate());
        project.exportThumbnail =
            testsupport::demoItem(picture(QStringLiteral("thumb.png"), QColor(0x42, 0x8B, 0xCA), QStringLiteral("STORM")), 500, true);
        project.exportThumbnailMs = 1500;
        EditorScreen* editor = open(project);
        // The index wraps at four, so a longer project would repeat colours instead of reading
        // past the array.
        const QColor skies[] = {QColor(0x2E, 0x7D, 0x32), QColor(0x6A, 0x1B, 0x9A), QColor(0xEF, 0x6C, 0x00), QColor(0x00, 0x83, 0x8F)};
        for (size_t i = 0; i < editor->project().steps.size(); ++i)
            editor->project().steps[i].template_.cachedThumbPath =
                picture(QStringLiteral("step%1.png").arg(i), skies[i % 4], QStringLiteral("STEP %1").arg(i + 1));
        // The thumbnail paths were changed directly in the open editor's project, so the cards
        // have to be built again to show them.
        editor->rebuild();
        // Leaves the second step selected, which the timeline test relies on when it expects card
        // 1 to be active.
        editor->selectStep(1);
        testsupport::settle(); // the card's change of look runs to its end
        return editor;
    }
    // A member rather than a local, so the picture files last for the whole test while the pages
    // load them by path.
    testsupport::TempDir pictures;
    // Waits up to five seconds for the dialog, lets the page settle and looks it up again. The
    // result is null if it never appeared, so callers check it before use.
    QWidget* dialogShown(const QString& name)
    {
        waitUntil([&] { return findDialog(name) != nullptr; }, 5000);
        testsupport::settle();
        return findDialog(name);
    }
};

// The step count, the active card and the delete button depend on how many steps there are, so a
// project of four and one of a single step are shown in turn.
TEST_F(StepShots, TimelineWithFourStepsAndWithOne)
{
    EditorScreen* editor = fourSteps();
    StepsTimeline* timeline = timelineOf(editor);
    ASSERT_NE(timeline, nullptr);
    EXPECT_TRUE(cardOf(editor, 1)->data().active);
    EXPECT_TRUE(cardOf(editor, 0)->data().hasMusic);
    EXPECT_TRUE(cardOf(editor, 1)->data().hasVoiceOver);
    EXPECT_TRUE(cardOf(editor, 1)->showsPicture());
    EXPECT_EQ(timeline->findChild<QLabel*>(QStringLiteral("timelineStepCount"))->text(), QStringLiteral("4 steps"));
    EXPECT_TRUE(saveShot(timeline, QStringLiteral("timeline_four_steps")));
    EXPECT_TRUE(saveShot(editor, QStringLiteral("steps_page")));
    // The first editor leaves the page stack before the second project opens.
    nav->pop();

    ProjectModel single = demo();
    // Erases from the second step to the end, leaving one. That last step must not be deletable,
    // which canDelete shows below.
    single.steps.erase(single.steps.begin() + 1, single.steps.end());
    EditorScreen* lone = open(single);
    testsupport::settle();
    EXPECT_FALSE(cardOf(lone, 0)->data().canDelete);
    EXPECT_EQ(timelineOf(lone)->findChild<QLabel*>(QStringLiteral("timelineStepCount"))->text(), QStringLiteral("1 step"));
    EXPECT_TRUE(saveShot(timelineOf(lone), QStringLiteral("timeline_one_step")));
}

// Each dialog is answered with Cancel, so the four steps stay as they were for the next one.
TEST_F(StepShots, DeleteChangeFrameDuplicateAndMusicDialogs)
{
    EditorScreen* editor = fourSteps();
    tapCard(editor, 2, QStringLiteral("close"));
    QWidget* dialog = dialogShown(QStringLiteral("deleteStepDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(saveShot(dialog, QStringLiteral("delete_step_dialog")));
    ASSERT_TRUE(answerDialog(QStringLiteral("deleteStepDialog"), QStringLiteral("Cancel")));

    // The call returns while the dialog is still open, so the test can go on to find, picture and
    // answer it.
    runReported(editor->stepOps().changeFrame(), nullptr, "[test]");
    dialog = dialogShown(QStringLiteral("changeFrameDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(saveShot(dialog, QStringLiteral("change_frame_dialog")));
    ASSERT_TRUE(answerDialog(QStringLiteral("changeFrameDialog"), QStringLiteral("Cancel")));

    tapCard(editor, 0, QStringLiteral("copy"));
    BottomSheet* sheet = openSheet(QStringLiteral("duplicateSheet"));
    ASSERT_NE(sheet, nullptr);
    sheet->findChildren<QCheckBox*>().back()->setChecked(false); // keep the music
    EXPECT_TRUE(saveShot(&window, QStringLiteral("duplicate_sheet")));
    sheet->finish(0);
    testsupport::settle();

    // Step 0 is the one whose card reports music, so it is selected before its music is offered to
    // the other steps.
    editor->selectStep(0);
    runReported(editor->stepOps().useBgOnAllSteps(), nullptr, "[test]");
    dialog = dialogShown(QStringLiteral("useMusicOnAllStepsDialog"));
    ASSERT_NE(dialog, nullptr);
    // One box is unticked so the picture also shows a step that is left out.
    dialog->findChild<QCheckBox*>(QStringLiteral("musicStep3"))->setChecked(false);
    EXPECT_TRUE(saveShot(dialog, QStringLiteral("music_on_all_steps_dialog")));
    ASSERT_TRUE(answerDialog(QStringLiteral("useMusicOnAllStepsDialog"), QStringLiteral("Cancel")));
}

// Follows an unlocked project through to a locked one: the prompt appears on opening, the app bar
// offers a drop-down meanwhile, and choosing a size replaces that with a chip.
TEST_F(StepShots, SizePromptSelectorAndLockChip)
{
    ProjectModel project = demo();
    // This is what makes the size prompt come up when the project opens.
    project.sizeLocked = false;
    EditorScreen* editor = open(project);
    // The dialog is found by its object name and comes back as a plain QWidget. The cast is
    // unchecked, so the name must belong to this class.
    auto* prompt = static_cast<ProjectSizePickerDialog*>(dialogShown(QStringLiteral("projectSizePickerDialog")));
    ASSERT_NE(prompt, nullptr);
    EXPECT_TRUE(saveShot(prompt, QStringLiteral("size_prompt")));
    auto* selector = editor->findChild<ResolutionSelector*>();
    ASSERT_NE(selector->dropDown(), nullptr);
    EXPECT_TRUE(saveShot(editor->findChild<QWidget*>(QStringLiteral("editorAppBar")), QStringLiteral("size_selector")));
    // popup() returns at once, where exec() would block until the menu closed and no picture could
    // be taken. The menu opens 40 pixels below the top of the drop-down.
    selector->menu()->popup(selector->dropDown()->mapToGlobal(QPoint(0, 40)));
    EXPECT_TRUE(saveShot(selector->menu(), QStringLiteral("size_selector_menu")));
    selector->menu()->hide();
    prompt->row(QStringLiteral("Best"))->click();
    button(prompt, QStringLiteral("Use This Size"))->click();
    ASSERT_TRUE(waitUntil([&] {
        // The selector is looked up again on every pass and not taken from the pointer above, so
        // the wait still works if the app bar builds a new one.
        auto* s = editor->findChild<ResolutionSelector*>();
        return s && s->lockChip() != nullptr;
    }));
    EXPECT_EQ(editor->findChild<ResolutionSelector*>()->lockChip()->text(), QStringLiteral("🔒 1920×1080"));
    EXPECT_TRUE(saveShot(editor->findChild<QWidget*>(QStringLiteral("editorAppBar")), QStringLiteral("size_lock_chip")));
}

// Goes from the thumbnail card to its sheet, then through picking a picture to the crop page,
// which is cancelled.
TEST_F(StepShots, ThumbnailCardSheetAndCropPage)
{
    EditorScreen* editor = fourSteps();
    // One tap does two things: it opens the sheet and switches the editor to showing the
    // thumbnail, as the state check below confirms.
    timelineOf(editor)->thumbnailCard()->tap();
    BottomSheet* sheet = openSheet(QStringLiteral("thumbnailSheet"));
    ASSERT_NE(sheet, nullptr);
    testsupport::settle();
    EXPECT_TRUE(editor->state().showExportThumbnail);
    EXPECT_TRUE(saveShot(&window, QStringLiteral("thumbnail_sheet")));
    sheet->finish(-1);
    testsupport::settle();
    EXPECT_TRUE(saveShot(timelineOf(editor), QStringLiteral("timeline_thumbnail_active")));
    EXPECT_TRUE(saveShot(editor, QStringLiteral("thumbnail_cover")));

    const QString picked = picture(QStringLiteral("picked.png"), QColor(0xF9, 0xA8, 0x25), QStringLiteral("HARBOUR"));
    // Answers in place of the file dialog with the picture made above. The path is captured by
    // value because the chooser is called later, from inside pick().
    MediaService::setFileChooserForTesting([picked](MediaService::FileChoice) -> QCoro::Task<QStringList> {
        QStringList copy{picked};
        co_return copy;
    });
    runReported(editor->exportThumbnail().pick(), nullptr, "[test]");
    // The cast gives null for a page of another type, so this waits until the crop page is on top
    // of the stack.
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<VideoCropScreen*>(nav->currentPage()) != nullptr; }, 8000));
    auto* crop = qobject_cast<VideoCropScreen*>(nav->currentPage());
    // The page can be on top before its picture has loaded, and a shot taken then would not show
    // the crop.
    ASSERT_TRUE(waitUntil([&] { return crop->isLoaded(); }, 8000));
    EXPECT_TRUE(saveShot(crop, QStringLiteral("thumbnail_crop_page")));
    crop->cancel();
    // The crop page's own thumbnail work ends after it closed: give it time before the
    // page stack is torn down.
    spin(1000);
}

// The same dialog is opened twice in one editor, first with the fixture's starting roles and then
// as an agency, for whom the text is read-only.
TEST_F(StepShots, ScriptDialogEditableAndReadOnly)
{
    EditorScreen* editor = open(demo());
    runReported(ReporterScriptDialog::edit(*editor), nullptr, "[test]");
    QWidget* dialog = dialogShown(QStringLiteral("reporterScriptDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(saveShot(dialog, QStringLiteral("script_dialog_reporter")));
    ASSERT_TRUE(answerDialog(QStringLiteral("reporterScriptDialog"), QStringLiteral("Cancel")));
    // The roles change while the editor stays open, so the dialog has to go by the roles at the
    // time it is opened.
    roles = rolesOf("agency");
    runReported(ReporterScriptDialog::edit(*editor), nullptr, "[test]");
    dialog = dialogShown(QStringLiteral("reporterScriptDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(static_cast<ReporterScriptDialog*>(dialog)->field()->isReadOnly());
    EXPECT_TRUE(saveShot(dialog, QStringLiteral("script_dialog_agency")));
    // The read-only dialog is dismissed with "Close", where the editable one had "Cancel".
    ASSERT_TRUE(answerDialog(QStringLiteral("reporterScriptDialog"), QStringLiteral("Close")));
}

} // namespace
