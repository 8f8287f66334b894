// The input preview picker against the catalogue on 127.0.0.1: the list, a pick into the
// selected box (downloaded by a plain GET and shown), an upload that closes with the new
// path (one upload for a double press), and delete with confirm, cancel and refusal.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <qcoro/qcorotask.h>

#include "app/screens/template_editor_screen/element_operations.h"
#include "app/services/media_service.h"
#include "app/widgets/input_preview_picker_sheet.h"
#include "app/widgets/reported_task.h"
#include "app/widgets/notice.h"
#include "template_editor_test_support.h"

using namespace tpltest;

namespace {

// Adds a video box, clicks its file tile and waits for the sheet to finish loading its list. The
// result is null when there is no tile or no sheet appears within ten seconds, so callers check it
// before use.
InputPreviewPickerSheet* openSheet(TemplateEditorScreen* e)
{
    e->addElement(EditorElementType::video);
    QWidget* tile = e->panelContent()->findChild<QWidget*>(QStringLiteral("fileTile"));
    if (!tile)
        return nullptr;
    QTest::mouseClick(tile, Qt::LeftButton);
    InputPreviewPickerSheet* sheet = nullptr;
    // The condition also stores the sheet it finds; a sheet that is still loading does not end the
    // wait, as its list would not be complete.
    waitUntil([&] { return (sheet = e->window()->findChild<InputPreviewPickerSheet*>()) && !sheet->loading(); }, 10000);
    return sheet;
}

// Answers the delete question with the button of this text.
void answerConfirm(const QString& button)
{
    // The box is looked up afresh for each question, since a delete asks anew each time.
    QMessageBox* box = nullptr;
    waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("confirmDialog") && w->isVisible())
                box = qobject_cast<QMessageBox*>(w);
        return box != nullptr;
    }, 5000);
    // An ASSERT leaves this helper only, not the test that called it; the failure is still
    // recorded, and the caller goes on to its own checks.
    ASSERT_TRUE(box);
    for (QAbstractButton* b : box->buttons())
        if (b->text() == button)
            b->click();
}

// Removes the test's file chooser when the test ends. A destructor does this even when an ASSERT
// returns early, so later tests do not get this one's file.
struct ChooserGuard {
    ~ChooserGuard() { MediaService::setFileChooserForTesting({}); }
};

} // namespace

TEST(InputPreviewPicker, ListPickAndShowInTheBox)
{
    EditorHarness h;
    h.catalogue->addInputPreview(pngBytes(Qt::red));
    h.catalogue->addInputPreview(pngBytes(Qt::blue));
    TemplateEditorScreen* e = h.open({}, {1400, 860});
    InputPreviewPickerSheet* sheet = openSheet(e);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->assetCount(), 2);
    spin(300); // the tiles' pictures arrive
    EXPECT_TRUE(saveShot(&h.window, QStringLiteral("preview_picker_grid")));

    // A pick closes and destroys the sheet, so from here on it is watched through a QPointer and
    // the plain pointer is not used after the click.
    QPointer<InputPreviewPickerSheet> gone(sheet);
    // Tiles count from 0 and the catalogue's files from 1: the second tile, the blue picture,
    // gives p2.png.
    QTest::mouseClick(sheet->tile(1), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return gone.isNull(); }, 5000));
    const EditorElement& box = *e->state().find(QStringLiteral("el_1"));
    EXPECT_EQ(box.previewImage, "files/previews/p2.png");
    // The path is set by the pick itself, but the picture is downloaded separately and arrives
    // later, hence a second wait.
    ASSERT_TRUE(waitUntil([&] { return e->state().previewImages.count(QStringLiteral("el_1")) > 0; }, 5000));
    EXPECT_TRUE(e->panelContent()->findChild<QWidget*>(QStringLiteral("previewPicture")));
    EXPECT_TRUE(saveShot(&h.window, QStringLiteral("properties_video_with_preview")));

    // Remove: the picture goes, the path is cleared.
    QTest::mouseClick(e->panelContent()->findChild<QPushButton*>(QStringLiteral("prop_Remove")), Qt::LeftButton);
    // box is a reference into the editor's state, so it shows the cleared path without another
    // lookup.
    EXPECT_FALSE(box.previewImage);
    EXPECT_EQ(e->state().previewImages.count(QStringLiteral("el_1")), 0u);
}

TEST(InputPreviewPicker, EmptyThenUploadOnceAndCloseWithTheNewPath)
{
    EditorHarness h;
    ChooserGuard guard;
    const QString png = h.home.path("new preview.png");
    {
        // The inner block closes the file, so its bytes are on disk before the upload reads them.
        QFile f(png);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(pngBytes(Qt::green)));
    }
    // Answers in place of the system's file dialog, which would wait for a user.
    MediaService::setFileChooserForTesting([png](MediaService::FileChoice) -> QCoro::Task<QStringList> {
        co_return QStringList{png};
    });
    // Holds the upload for 800 ms, long enough to look at the sheet while it is still running.
    h.catalogue->setPreviewUploadDelayMs(800);
    TemplateEditorScreen* e = h.open({}, {1400, 860});
    InputPreviewPickerSheet* sheet = openSheet(e);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->assetCount(), 0);
    EXPECT_TRUE(sheet->uploadFirstButton()->isVisible());
    EXPECT_TRUE(saveShot(&h.window, QStringLiteral("preview_picker_empty")));

    QPointer<InputPreviewPickerSheet> gone(sheet);
    // The two buttons are pressed one right after the other, without waiting for the first to take
    // effect.
    QTest::mouseClick(sheet->uploadFirstButton(), Qt::LeftButton);
    QTest::mouseClick(sheet->uploadButton(), Qt::LeftButton);
    // The null check comes first, so a sheet that has already closed is never asked whether it is
    // uploading.
    ASSERT_TRUE(waitUntil([&] { return gone.isNull() || sheet->uploading(); }, 5000));
    // A sheet that closed too early would leave nothing to check in the uploading state, so the
    // test stops here.
    ASSERT_FALSE(gone.isNull());
    // While it runs the first-image button is off and a second press does nothing.
    EXPECT_FALSE(sheet->uploadFirstButton()->isEnabled());
    QTest::mouseClick(sheet->uploadFirstButton(), Qt::LeftButton);
    EXPECT_TRUE(saveShot(&h.window, QStringLiteral("preview_picker_uploading")));
    ASSERT_TRUE(waitUntil([&] { return gone.isNull(); }, 10000));
    // Three presses on two buttons, one upload at the server.
    EXPECT_EQ(h.catalogue->previewUploads(), 1);
    // The catalogue was empty, so the uploaded file is its first, p1.png, and the box gets that
    // path without a separate pick.
    EXPECT_EQ(e->state().find(QStringLiteral("el_1"))->previewImage, "files/previews/p1.png");
}

TEST(InputPreviewPicker, DeleteAsksAndShowsARefusal)
{
    EditorHarness h;
    h.catalogue->addInputPreview(pngBytes(Qt::red));
    h.catalogue->addInputPreview(pngBytes(Qt::blue));
    TemplateEditorScreen* e = h.open({}, {1400, 860});
    InputPreviewPickerSheet* sheet = openSheet(e);
    ASSERT_TRUE(sheet);

    // Cancel: nothing reaches the server.
    runReported(sheet->deleteAsset(0), sheet, "test");
    answerConfirm(QStringLiteral("Cancel"));
    // A cancelled delete gives no event to wait for, so a stray request gets 100 ms to reach the
    // server before the count is read.
    spin(100);
    EXPECT_EQ(h.catalogue->previewDeletes(), 0);

    // Refused without a message: "Delete failed", the tile stays.
    h.catalogue->refuseNextPreviewDelete({{"status", false}});
    runReported(sheet->deleteAsset(0), sheet, "test");
    answerConfirm(QStringLiteral("Delete"));
    ASSERT_TRUE(waitUntil([&] { return Notice::current(sheet) != nullptr; }, 5000));
    // The reply carries a false status and no message, so the notice falls back to its own text.
    EXPECT_EQ(Notice::current(sheet)->text(), "Delete failed");
    EXPECT_EQ(sheet->assetCount(), 2);
    EXPECT_TRUE(saveShot(&h.window, QStringLiteral("preview_picker_delete_refused")));

    // Confirmed: gone from the server and the list.
    runReported(sheet->deleteAsset(0), sheet, "test");
    answerConfirm(QStringLiteral("Delete"));
    // The count alone is not enough: the list must also have finished loading before the result is
    // final.
    ASSERT_TRUE(waitUntil([&] { return sheet->assetCount() == 1 && !sheet->loading(); }, 5000));
    EXPECT_EQ(h.catalogue->inputPreviews().size(), 1u);
}
