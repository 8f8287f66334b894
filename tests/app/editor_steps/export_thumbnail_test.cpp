// The export thumbnail and the reporter script on an open editor: picking (a video is
// refused, the crop page, cancel), the sheet (length, remove), and the script dialog
// for a reporter and for an agency, down to the project file.
#include <qcoro/qcorotask.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QSlider>

#include "app/screens/editor_screen/export_thumbnail.h"
#include "app/screens/editor_screen/reporter_script_dialog.h"
#include "app/services/media_service.h"
#include "app/widgets/notice.h"
#include "app/widgets/video_crop_screen/video_crop_screen.h"
#include "steps_test_support.h"
#include "support/real_input.h"

using namespace stepstest;

namespace {

// Runs the picking tests without a system file dialog: the chooser is swapped for one that answers
// with pickedFiles, so a test sets that list and then calls pick().
class ThumbnailAndScript : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        MediaService::setFileChooserForTesting([this](MediaService::FileChoice) -> QCoro::Task<QStringList> {
            // pickedFiles is read when the chooser is called, not when it is installed, and it
            // stays filled, so a second pick gets the same answer without setting it again.
            QStringList copy = pickedFiles;
            co_return copy;
        });
    }
    void TearDown() override
    {
        // The chooser holds a pointer to this fixture, so it has to go before the fixture does;
        // left in place, a later pick would call into a destroyed object.
        MediaService::setFileChooserForTesting({});
        EditorFixture::TearDown();
    }
    // Gives null when no crop page is on top after 8 seconds, so callers assert the result before
    // they use it.
    VideoCropScreen* cropPage()
    {
        waitUntil([&] { return qobject_cast<VideoCropScreen*>(nav->currentPage()) != nullptr; }, 8000);
        return qobject_cast<VideoCropScreen*>(nav->currentPage());
    }
    Json storedProject(const QString& id)
    {
        // Firing the save delay by hand replaces waiting for it. A delay must already exist here,
        // as last is dereferenced. The file is read only once no write chain is pending, otherwise
        // the old content could come back.
        ManualDelay::last->fire();
        waitUntil([] { return AtomicJsonFile::pendingChains() == 0; });
        return Json::parse(testsupport::readFile(projectFile(id)).toStdString());
    }
    QStringList pickedFiles;
};

TEST_F(ThumbnailAndScript, AVideoIsRefusedAndAPictureIsCroppedToTheOutputShape)
{
    ProjectModel project = demo();
    // A thumbnail is there from the start, so the refused video and the cancelled crop have
    // something they could wrongly replace.
    project.exportThumbnail = testsupport::demoItem(media().sticker, 500, true);
    EditorScreen* editor = open(project);

    pickedFiles = {media().clip};
    // A refused video opens no page, so this pick can be run to its end. The picture picks below
    // are only started, because the crop page has to be worked while they are still waiting.
    run(editor->exportThumbnail().pick());
    ASSERT_NE(Notice::current(editor), nullptr);
    EXPECT_EQ(Notice::current(editor)->text(), QStringLiteral("Please pick a picture."));
    EXPECT_EQ(editor->project().exportThumbnail->path, media().sticker);

    pickedFiles = {media().graphics};
    runReported(editor->exportThumbnail().pick(), nullptr, "[test]");
    VideoCropScreen* crop = cropPage();
    ASSERT_NE(crop, nullptr);
    crop->cancel();
    // Gives the cancelled pick time to resume, so a wrong write would be visible to the next
    // check.
    spin(50);
    EXPECT_EQ(editor->project().exportThumbnail->path, media().sticker);

    runReported(editor->exportThumbnail().pick(), nullptr, "[test]");
    crop = cropPage();
    ASSERT_NE(crop, nullptr);
    ASSERT_TRUE(waitUntil([&] { return crop->isLoaded(); }, 8000));
    EXPECT_NE(button(crop, QStringLiteral("✔  Done")), nullptr);
    crop->next();
    // The path still names the sticker until the pick has finished, so the new file name marks the
    // moment when the remaining fields can be checked.
    ASSERT_TRUE(waitUntil([&] { return editor->project().exportThumbnail->path.endsWith(QLatin1String("graphics.png")); }));
    const VideoFileItem& thumb = *editor->project().exportThumbnail;
    EXPECT_TRUE(thumb.isImage);
    // The item's own durationMs is separate from the project's exportThumbnailMs, which is checked
    // at the end and stays at 100.
    EXPECT_EQ(thumb.durationMs, 500);
    ASSERT_TRUE(thumb.cropData);
    // A 1280×720 crop would give 1.778; the tolerance of 0.01 leaves room for rounding the crop to
    // the picture.
    EXPECT_NEAR(double(thumb.cropData->width) / thumb.cropData->height, 16.0 / 9.0, 0.01);
    EXPECT_TRUE(editor->state().showExportThumbnail);
    EXPECT_EQ(Notice::current(editor)->text(), QStringLiteral("Thumbnail uploaded. It will show at the start of the exported video."));
    EXPECT_EQ(editor->project().exportThumbnailMs, 100); // the length is kept
}

TEST_F(ThumbnailAndScript, TheSheetSetsTheLengthAndRemovesThePicture)
{
    ProjectModel project = demo();
    project.exportThumbnail = testsupport::demoItem(media().graphics, 500, true);
    // 40 ms is less than one slider step, so the sheet cannot show the stored value exactly.
    project.exportThumbnailMs = 40;
    EditorScreen* editor = open(project);
    timelineOf(editor)->thumbnailCard()->tap();
    EXPECT_TRUE(editor->state().showExportThumbnail);
    BottomSheet* sheet = openSheet(QStringLiteral("thumbnailSheet"));
    ASSERT_NE(sheet, nullptr);
    auto* slider = sheet->findChild<QSlider*>(QStringLiteral("thumbnailDurationSlider"));
    EXPECT_EQ(slider->value() * 100, 100); // shown at 100 ...
    EXPECT_EQ(editor->project().exportThumbnailMs, 40); // ... and unchanged until moved
    // One slider step is 100 ms: position 15 becomes 1500 ms in the project and "1.5s" on the
    // label.
    slider->setValue(15);
    EXPECT_EQ(editor->project().exportThumbnailMs, 1500);
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("thumbnailDurationLabel"))->text(), QStringLiteral("1.5s"));
    const double withThumbnail = editor->timelineTotalSec();
    sheet->findChild<QPushButton*>(QStringLiteral("thumbnailRemove"))->click();
    ASSERT_TRUE(waitUntil([&] { return !editor->project().exportThumbnail; }));
    EXPECT_NEAR(withThumbnail - editor->timelineTotalSec(), 1.5, 1e-9); // its length leaves the total
    EXPECT_FALSE(editor->state().showExportThumbnail);
    // After the removal the key is missing from the file altogether, not written as null.
    EXPECT_FALSE(storedProject(project.id).contains("exportThumbnail"));
}

// A click on the length's track, like a drag, ends in the project file.
TEST_F(ThumbnailAndScript, AClickOnTheLengthTrackIsSaved)
{
    ProjectModel project = demo();
    project.exportThumbnail = testsupport::demoItem(media().graphics, 500, true);
    EditorScreen* editor = open(project);
    timelineOf(editor)->thumbnailCard()->tap();
    BottomSheet* sheet = openSheet(QStringLiteral("thumbnailSheet"));
    ASSERT_NE(sheet, nullptr);
    auto* slider = sheet->findChild<QSlider*>(QStringLiteral("thumbnailDurationSlider"));
    // Opening the editor and the sheet may have started delays. They are fired first, so a delay
    // found running later can only come from the click.
    for (ManualDelay* delay : ManualDelay::all)
        delay->fire();
    ASSERT_FALSE(ManualDelay::last && ManualDelay::last->on);

    // Four pixels inside the right end, at half height: on the track and far from the handle,
    // which stands near the left end at 100 ms.
    testsupport::clickOn(slider, QPoint(slider->width() - 4, slider->height() / 2));
    const std::int64_t clicked = editor->project().exportThumbnailMs;
    ASSERT_GT(clicked, 100) << "the click moves the length";
    ASSERT_NE(ManualDelay::last, nullptr);
    EXPECT_TRUE(ManualDelay::last->on) << "the auto-save is started";
    // If the key were missing, the default 0 would fail the comparison, since the clicked length
    // is above 100.
    EXPECT_EQ(storedProject(project.id).value("exportThumbnailMs", 0LL), clicked);
}

TEST_F(ThumbnailAndScript, TheScriptIsEditedByReportersAndReadByOthers)
{
    const ProjectModel project = demo();
    EditorScreen* editor = open(project);
    // edit() waits for the dialog's answer, so it is started here and the dialog is answered from
    // the test.
    runReported(ReporterScriptDialog::edit(*editor), nullptr, "[test]");
    ASSERT_TRUE(waitUntil([] { return findDialog(QStringLiteral("reporterScriptDialog")) != nullptr; }));
    auto* dialog = findDialog<ReporterScriptDialog>(QStringLiteral("reporterScriptDialog"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Script"));
    EXPECT_FALSE(dialog->field()->isReadOnly());
    // The blanks around the text and the line break are trimmed on Save; the inner spaces stay.
    dialog->field()->setPlainText(QStringLiteral("  Open on the flooded bridge.  \n"));
    ASSERT_TRUE(answerDialog(QStringLiteral("reporterScriptDialog"), QStringLiteral("Save")));
    EXPECT_EQ(editor->project().reporterScript, QStringLiteral("Open on the flooded bridge."));

    runReported(ReporterScriptDialog::edit(*editor), nullptr, "[test]");
    ASSERT_TRUE(waitUntil([] { return findDialog(QStringLiteral("reporterScriptDialog")) != nullptr; }));
    // Text of blanks only trims down to nothing. The script is then unset, and its key disappears
    // from the project file.
    findDialog<ReporterScriptDialog>(QStringLiteral("reporterScriptDialog"))->field()->setPlainText(QStringLiteral(" \n "));
    ASSERT_TRUE(answerDialog(QStringLiteral("reporterScriptDialog"), QStringLiteral("Save")));
    EXPECT_FALSE(editor->project().reporterScript);
    EXPECT_FALSE(storedProject(project.id).contains("reporterScript"));

    // An agency reads the script and cannot change it.
    editor->project().reporterScript = QStringLiteral("Read me");
    // The role changes while the editor stays open; the next dialog must already follow it, in its
    // title, its field and its buttons.
    roles = rolesOf("agency");
    runReported(ReporterScriptDialog::edit(*editor), nullptr, "[test]");
    ASSERT_TRUE(waitUntil([] { return findDialog(QStringLiteral("reporterScriptDialog")) != nullptr; }));
    dialog = findDialog<ReporterScriptDialog>(QStringLiteral("reporterScriptDialog"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Reporter Script"));
    EXPECT_TRUE(dialog->field()->isReadOnly());
    EXPECT_EQ(button(dialog, QStringLiteral("Save")), nullptr);
    // Read-only stops typing but not setPlainText, so the field really holds other text when Close
    // is pressed, and Close must drop it.
    dialog->field()->setPlainText(QStringLiteral("changed"));
    ASSERT_TRUE(answerDialog(QStringLiteral("reporterScriptDialog"), QStringLiteral("Close")));
    EXPECT_EQ(editor->project().reporterScript, QStringLiteral("Read me"));
}

} // namespace
