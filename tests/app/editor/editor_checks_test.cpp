// The checks the editor runs when a project opens: the frame-missing block, storage,
// graphics, the debug reminder, the logo hint and the missing-media dialog.
#include <QCheckBox>
#include <QFile>
#include <QLabel>

#include <qcoro/qcorotask.h>

#include "app/screens/editor_screen/missing_media_dialog.h"
#include "app/models/global_logo_state.h"
#include "app/services/settings_service.h"
#include "editor_test_support.h"

using namespace editortest;

namespace {
// Adds a scratch folder and a dialog probe to the shared fixture. Each test first sets what the
// opening checks will see (freeMB, oldGpu, stored settings, the global logo, or a project whose
// media is gone), and only then calls open(). It polls for the dialog by name, clicks one of its
// buttons or picks files again, and reads the result from the editor's state, the stored settings
// or project, or the current page.
class EditorOpening : public EditorFixture {
protected:
    // A copy of a demo file that the test can delete.
    QString copyOf(const QString& path, const QString& name)
    {
        const QString target = QString::fromStdString((scratch / name.toStdString()).string());
        // QFile::copy does not overwrite and returns false when the target exists, so a leftover
        // of the same name has to go first.
        QFile::remove(target);
        EXPECT_TRUE(QFile::copy(path, target));
        return target;
    }
    // Looks once and does not wait, so it serves as the condition inside waitUntil as well as a
    // check that a dialog is absent.
    bool shown(const char* name) { return findDialog(QString::fromLatin1(name)) != nullptr; }
    testsupport::TempDir scratch;
};
} // namespace

TEST_F(EditorOpening, AFrameThatIsMissingBlocksThePageAndOnlyItsDialogShows)
{
    ProjectModel project = demo();
    // Step 2 becomes a video template without a graphics file.
    StepData& step = project.steps[1];
    // The step holds its template twice, as parsed fields and as the source JSON. Both are changed
    // together so that they agree, whichever one a check reads.
    step.template_.json.isVideo = true;
    step.template_.json.path.clear();
    step.template_.json.gfxMp4.clear();
    step.templateSource["json"]["isvideo"] = "true";
    step.templateSource["json"]["path"] = "";
    freeMB = 100;                                           // would warn
    oldGpu = QStringLiteral("Intel(R) HD Graphics 4000");  // would warn
    EditorScreen* editor = open(project);
    ASSERT_TRUE(waitUntil([&] { return shown("frameMissingDialog"); }));
    QDialog* dialog = findDialog(QStringLiteral("frameMissingDialog"));
    QStringList texts;
    for (QLabel* l : dialog->findChildren<QLabel*>())
        texts << l->text();
    // The label counts steps from one, so steps[1] appears as "Step 2".
    EXPECT_TRUE(texts.contains(QStringLiteral("Step 2 — Demo headline 2"))) << texts.join('|').toStdString();
    // An absence cannot be waited for, so the other checks get 50 ms in which a second dialog
    // could still appear.
    spin(50);
    EXPECT_FALSE(shown("lowStorageDialog"));
    EXPECT_FALSE(shown("gpuWarningDialog"));
    EXPECT_FALSE(shown("missingMediaDialog"));
    EXPECT_EQ(editor->state().missingFrames.size(), 1);
    button(dialog, QStringLiteral("OK"))->click();
    // Confirming the dialog closes the editor: the page underneath becomes the current one again.
    ASSERT_TRUE(waitUntil([&] { return nav->currentPage() == home; }));
    ASSERT_TRUE(waitUntil([&] { return writes == 1; })); // saved once, by the closing sequence
}

TEST_F(EditorOpening, LowStorageWarnsBelow2GiBOnly)
{
    // One value just under the limit of 2048 MB, one exactly on it, and 0, which must not be taken
    // for a full disk.
    for (qint64 mb : {qint64(2047), qint64(2048), qint64(0)}) {
        freeMB = mb;
        open(demo());
        // The long limit costs nothing when the dialog comes, as the wait ends at once. The two
        // values that must stay silent use up their whole 200 ms, so that limit is short.
        const bool warned = waitUntil([&] { return shown("lowStorageDialog"); }, mb == 2047 ? 30000 : 200);
        EXPECT_EQ(warned, mb == 2047) << mb;
        if (warned)
            button(findDialog(QStringLiteral("lowStorageDialog")), QStringLiteral("OK"))->click();
        // Leaves the editor so that the next value meets a freshly opened page, with its checks
        // run again.
        nav->pop();
    }
}

TEST_F(EditorOpening, GraphicsWarningForAnOldAdapterUnlessSafeGraphicsIsOn)
{
    oldGpu = QStringLiteral("Mesa Intel(R) HD Graphics 4000 (IVB GT2)");
    open(demo());
    ASSERT_TRUE(waitUntil([&] { return shown("gpuWarningDialog"); }));
    QDialog* dialog = findDialog(QStringLiteral("gpuWarningDialog"));
    // Ticked before the button is clicked, because the click is what answers the dialog and the
    // choice has to be in place by then.
    dialog->findChild<QCheckBox*>(QStringLiteral("gpuWarningDontShow"))->setChecked(true);
    button(dialog, QStringLiteral("Turn on Safe Graphics"))->click();
    // The settings are stored asynchronously after the click, so the dismissed flag is polled
    // before hardware acceleration is read.
    ASSERT_TRUE(waitUntil([] { return run(SettingsService::getGpuWarningDismissed()); }));
    EXPECT_EQ(run(SettingsService::getHardwareAccel()), QStringLiteral("off"));
    nav->pop();

    // Clears the dismissal stored by the first half. Otherwise that flag alone could keep the
    // dialog away, and the second half would prove nothing about Safe Graphics.
    run(SettingsService::write(QStringLiteral("gpu_warning_dismissed"), std::nullopt));
    open(demo()); // video_decoder is "software" now
    EXPECT_FALSE(waitUntil([&] { return shown("gpuWarningDialog"); }, 200));
}

TEST_F(EditorOpening, DebugModeReminderTurnsDebugModeOff)
{
    // Stored before open(), since the reminder depends on the setting found while the project
    // opens.
    run(SettingsService::setDebugMode(true));
    open(demo());
    ASSERT_TRUE(waitUntil([&] { return shown("debugReminderDialog"); }));
    button(findDialog(QStringLiteral("debugReminderDialog")), QStringLiteral("Turn Off"))->click();
    ASSERT_TRUE(waitUntil([] { return !run(SettingsService::getDebugMode()); }));
}

TEST_F(EditorOpening, AVideoLogoGetsTheUpgradeHintOnceAndItOpensTheLogoPanel)
{
    GlobalLogoState& logo = GlobalLogoState::instance();
    // The logo state is one instance for the whole process, so it is emptied here and again at the
    // end to keep this video logo out of other tests.
    logo.resetInMemory();
    logo.logoPath = media().clip;
    logo.logoIsImage = false;
    EditorScreen* editor = open(demo());
    ASSERT_TRUE(waitUntil([&] { return shown("logoUpgradeDialog"); }));
    button(findDialog(QStringLiteral("logoUpgradeDialog")), QStringLiteral("Change now"))->click();
    ASSERT_TRUE(waitUntil([&] { return editor->state().logoPanelOpen; }));
    EXPECT_TRUE(editor->state().logoUpgradeSuggested);
    logo.resetInMemory();
}

TEST_F(EditorOpening, MissingFilesAreChosenAgainOneByOneAndTheDialogClosesAfterTheLast)
{
    ProjectModel project = demo();
    // Copies stand in for the demo media, so deleting them leaves the shared files intact for the
    // picks below.
    project.steps[0].inputs()[0].videoFiles[0].path = copyOf(media().clip, QStringLiteral("gone1.mp4"));
    project.steps[0].bgMusicPath = copyOf(media().music, QStringLiteral("gone.m4a"));
    project.steps[2].inputs()[0].videoFiles[0].path = copyOf(media().clip, QStringLiteral("gone3.mp4"));
    // Saved while the copies still exist and deleted afterwards, so the stored project and the
    // opened one both name files that are gone.
    run(ProjectService::saveProject(project));
    for (const char* name : {"gone1.mp4", "gone.m4a", "gone3.mp4"})
        QFile::remove(QString::fromStdString((scratch / name).string()));

    EditorScreen* editor = open(project);
    ASSERT_TRUE(waitUntil([&] { return shown("missingMediaDialog"); }));
    auto* dialog = findDialog<MissingMediaDialog>(QStringLiteral("missingMediaDialog"));
    // Reads the label anew at each call, because its count changes with every successful pick.
    const auto english = [&] { return dialog->findChild<QLabel*>(QStringLiteral("missingMediaEnglish"))->text(); };
    EXPECT_TRUE(english().startsWith(QStringLiteral("3 files in this project can't be opened.")));
    EXPECT_TRUE(dialog->findChild<QLabel*>(QStringLiteral("missingMediaHindi"))->text().startsWith(QStringLiteral("इस project की 3 file")));

    chosenMedia = media().music;
    // A repaired row leaves the list and the next one moves up, so row 0 is picked each time: the
    // music, then step 1's clip, then step 3's clip. The count goes 3, 2, 2 after the cancelled
    // choice, 1, and then the dialog closes.
    run(dialog->repick(0)); // Step 1 - BG Music: gone
    EXPECT_TRUE(english().startsWith(QStringLiteral("2 files")));
    EXPECT_EQ(dialog->rowCount(), 2);
    // The new path must also reach the stored project, not just the open editor, so the project is
    // loaded again until it shows.
    ASSERT_TRUE(waitUntil([&] {
        auto stored = run(ProjectService::loadProject(project.id));
        return stored && stored->steps[0].bgMusicPath == media().music;
    }));

    chosenMedia.clear(); // a cancelled choice changes nothing
    run(dialog->repick(0));
    EXPECT_EQ(dialog->rowCount(), 2);

    chosenMedia = media().clip;
    run(dialog->repick(0)); // Step 1 - Main clip: gone1
    EXPECT_TRUE(english().startsWith(QStringLiteral("1 file in")));
    chosenMedia = media().clip2;
    // The last pick closes the dialog, which may delete it. The QPointer turns null in that case,
    // where the plain pointer would dangle during the wait.
    QPointer<MissingMediaDialog> last(dialog);
    run(dialog->repick(0));
    ASSERT_TRUE(waitUntil([&] { return !last || !last->isVisible(); }));
    EXPECT_EQ(editor->project().steps[2].inputs()[0].videoFiles[0].path, media().clip2);
    EXPECT_EQ(editor->project().steps[2].inputs()[0].videoFiles[0].durationMs, 3000); // measured length of the new clip
    EXPECT_EQ(nav->currentPage(), editor);
}

TEST_F(EditorOpening, RemoveAllDropsTheMissingFilesAndSaves)
{
    ProjectModel project = demo();
    project.steps[1].voiceOverPath = copyOf(media().voice, QStringLiteral("vo.wav"));
    project.steps[2].stickers[0].imagePath = copyOf(media().sticker, QStringLiteral("st.png"));
    run(ProjectService::saveProject(project));
    // The paths come from the local project, which still holds them after the save.
    QFile::remove(*project.steps[1].voiceOverPath);
    QFile::remove(*project.steps[2].stickers[0].imagePath);

    EditorScreen* editor = open(project);
    ASSERT_TRUE(waitUntil([&] { return shown("missingMediaDialog"); }));
    button(findDialog(QStringLiteral("missingMediaDialog")), QStringLiteral("Remove all & Continue"))->click();
    ASSERT_TRUE(waitUntil([&] {
        auto stored = run(ProjectService::loadProject(project.id));
        // The voice-over path is cleared, while the sticker is taken out of its list altogether
        // and not left with an empty path.
        return stored && !stored->steps[1].voiceOverPath && stored->steps[2].stickers.empty();
    }));
    EXPECT_EQ(nav->currentPage(), editor);
    EXPECT_TRUE(editor->project().steps[0].bgMusicPath); // what exists stays
}

TEST_F(EditorOpening, GoBackLeavesTheEditor)
{
    ProjectModel project = demo();
    // A path that never existed is enough here; nothing needs to be copied, saved or deleted.
    project.steps[0].bgMusicPath = QStringLiteral("/nowhere/music.m4a");
    open(project);
    ASSERT_TRUE(waitUntil([&] { return shown("missingMediaDialog"); }));
    button(findDialog(QStringLiteral("missingMediaDialog")), QStringLiteral("Go Back"))->click();
    ASSERT_TRUE(waitUntil([&] { return nav->currentPage() == home; }));
}
