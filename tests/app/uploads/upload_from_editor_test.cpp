// The upload screen opened from the news editor on a navigator: the reporter's script
// typed there must survive the editor's own later saves.
#include <QPlainTextEdit>
#include <QPushButton>

#include <qcoro/qcorotask.h>

#include "app/screens/upload_project_screen.h"
#include "app/screens/upload_queue_screen.h"
#include "app/widgets/bottom_sheet.h"
#include "app/editor/editor_test_support.h"
#include "upload_screens_support.h"

using namespace editortest;

namespace {

class UploadFromEditor : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        ASSERT_TRUE(backend.start());
        ASSERT_TRUE(drive.start());
        uploadtest::useFakeUploadServers(backend, drive);
        // The task waits at its start, so the test sees the hand-over and not the sending.
        tokens = uploadtest::holdQueueTokens(backend);
        UploadProjectScreen::reporterTestForTesting = [] { return true; };
    }
    void TearDown() override
    {
        UploadProjectScreen::reporterTestForTesting = {};
        uploadtest::endFakeUploads(tokens.get());
        EditorFixture::TearDown();
    }

    testsupport::FakeBackend backend;
    testsupport::FakeDrive drive{uploadtest::kQueueToken};
    std::shared_ptr<uploadtest::QueueTokenHold> tokens;
};

TEST_F(UploadFromEditor, TheScriptSentFromTheUploadScreenSurvivesTheEditorsNextSave)
{
    const ProjectModel project = demo();
    EditorScreen* editor = open(project);
    auto handOff = editor->validateAndExport();
    BottomSheet* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        sheet = window.findChild<BottomSheet*>(QStringLiteral("exportOrUploadSheet"));
        return sheet && sheet->isVisible();
    }));
    sheet->findChild<QPushButton*>(QStringLiteral("choiceUpload"))->click();
    ASSERT_TRUE(waitUntil([&] { return nav->currentPage()->objectName() == QLatin1String("UploadProjectScreen"); }));
    run(std::move(handOff));

    auto* upload = qobject_cast<UploadProjectScreen*>(nav->currentPage());
    ASSERT_NE(upload, nullptr);
    auto* script = upload->findChild<QPlainTextEdit*>(QStringLiteral("uploadScript"));
    ASSERT_NE(script, nullptr);
    script->setPlainText(QStringLiteral("  Council votes 7 to 2 on the new bridge.\nQuote from the mayor at 0:12.  "));
    const QString stored = QStringLiteral("Council votes 7 to 2 on the new bridge.\nQuote from the mayor at 0:12.");
    upload->findChild<QPushButton*>(QStringLiteral("uploadSendButton"))->click();

    // Sending replaces the upload screen with the queue, the editor stays below it.
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<UploadQueueScreen*>(nav->currentPage()) != nullptr; }));
    ASSERT_TRUE(UploadQueueService::instance().current().has_value());
    nav->pop();
    ASSERT_EQ(nav->currentPage(), editor);
    EXPECT_EQ(editor->project().reporterScript.value_or(QString()).toStdString(), stored.toStdString());

    // A later save of the editor writes its own project: the script is still in the store.
    editor->project().name = QStringLiteral("Council vote, evening");
    ASSERT_TRUE(run(editor->autoSave().saveNow()));
    const auto reloaded = run(ProjectService::loadProject(project.id));
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(reloaded->name, QStringLiteral("Council vote, evening"));
    EXPECT_EQ(reloaded->reporterScript.value_or(QString()).toStdString(), stored.toStdString());
}

} // namespace
