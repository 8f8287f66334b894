// The editor page on a navigator: saving (round trip, auto-save, failures, save to
// file), the export hand-off, the voice-over measurement, the logo and the canvas
// fallback.
#include <cerrno>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include "app/config/env.h"
#include "app/config/reseller_registry.h"
#include "app/services/editor_globals.h"
#include "app/services/gfx_decode_service.h"
#include "app/screens/editor_screen/toolkit_bar.h"
#include "app/screens/export_screen.h"
#include "app/screens/project_list_page.h"
#include "app/widgets/swipe_card.h"
#include "app/widgets/text_edit_panel.h"
#include "app/screens/upload_project_screen.h"
#include "app/utils/app_dirs.h"
#include "app/services/canvas_bridge.h"
#include "app/models/global_logo_state.h"
#include "app/services/project_export_service.h"
#include "app/widgets/bottom_sheet.h"
#include "app/widgets/notice.h"
#include "recording_bridge.h"
#include "editor_test_support.h"
#include "support/test_files.h"

using namespace editortest;

namespace {
// project.json with its modifiedAt value blanked.
QByteArray withoutModifiedAt(const QByteArray& text)
{
    // The pattern expects compact JSON, with no space after the colon, and a value without quotes
    // in it. A text such as "modifiedAt":"abc" becomes "modifiedAt":"", so two saves of the same
    // project compare equal. Text in another layout passes through unchanged.
    QString s = QString::fromUtf8(text);
    s.replace(QRegularExpression(QStringLiteral("\"modifiedAt\":\"[^\"]*\"")), QStringLiteral("\"modifiedAt\":\"\""));
    return s.toUtf8();
}

// Gives an empty string when the key is absent, so a comparison of two stamps still works on a
// file that has none.
QString modifiedAtOf(const QByteArray& text)
{
    return QString::fromStdString(Json::parse(text.toStdString()).value("modifiedAt", std::string()));
}

using FakeBridge = RecordingBridge;

// Adds nothing to the fixture; the subclass gives these tests a suite name of their own.
// GoogleTest builds a new fixture object for each test, so its members start afresh, while statics
// and singletons carry over and have to be put back by the test that changes them.
class EditorPage : public EditorFixture {};
} // namespace

// Counts writes instead of watching the clock. The auto-save delay is fired by hand, so the test
// decides when the pending save happens and can tell the auto-save's write from the one made on
// closing.
TEST_F(EditorPage, OpenedAndClosedUnchangedKeepsTheFileAndTenChangesWriteOnce)
{
    const ProjectModel project = demo();
    EditorScreen* editor = open(project);
    const QString file = projectFile(project.id);
    const QByteArray before = testsupport::readFile(file);
    ASSERT_FALSE(before.isEmpty());

    // The ten calls restart one and the same delay, hence ten starts but no write yet. If each
    // call queued a save of its own, firing once would not account for all of them.
    for (int i = 0; i < 10; ++i)
        editor->scheduleAutoSave();
    ASSERT_TRUE(ManualDelay::last);
    EXPECT_EQ(ManualDelay::last->starts, 10);
    EXPECT_EQ(ManualDelay::last->lastMs, EditorAutoSave::kDelayMs);
    EXPECT_EQ(writes, 0);
    ManualDelay::last->fire();
    // Saving goes on after the delay has fired. Reading the file before the pending chains are
    // done could still give the old content.
    ASSERT_TRUE(waitUntil([] { return AtomicJsonFile::pendingChains() == 0; }));
    EXPECT_EQ(writes, 1);
    const QByteArray afterAutoSave = testsupport::readFile(file);
    // A changed stamp shows that the save reached the disk. The last comparison of the test then
    // blanks the stamp and demands that everything else is the same.
    EXPECT_NE(modifiedAtOf(afterAutoSave), modifiedAtOf(before));

    nav->pop(); // the closing sequence writes once more
    // Both conditions are needed: no chain is pending before the closing write has begun, and the
    // count alone does not say that its chain has finished. Two is one auto-save plus one closing
    // write.
    ASSERT_TRUE(waitUntil([&] { return writes == 2 && AtomicJsonFile::pendingChains() == 0; }));
    const QByteArray after = testsupport::readFile(file);
    EXPECT_EQ(withoutModifiedAt(after), withoutModifiedAt(before));
    EXPECT_EQ(nav->currentPage(), home);
}

TEST_F(EditorPage, AFailedSaveIsShownAndTheNextChangeSavesAgain)
{
    const ProjectModel project = demo();
    EditorScreen* editor = open(project);
    // The folder refuses the write (what a read-only folder does to the rename).
    AtomicJsonFile::setRetryDelayScaleForTesting(0);
    // The replaced rename returns the error code itself. It is a process-wide setting, as is the
    // retry scale, which at 0 takes the waiting out of the retries.
    AtomicJsonFile::setRenameFunctionForTesting([](const char*, const char*) { return EACCES; });
    editor->project().name = QStringLiteral("Renamed");
    editor->scheduleAutoSave();
    ManualDelay::last->fire();
    ASSERT_TRUE(waitUntil([&] { return Notice::current(editor) != nullptr; }));
    EXPECT_TRUE(Notice::current(editor)->text().startsWith(QStringLiteral("Changes not saved: ")))
        << Notice::current(editor)->text().toStdString();
    // The name in memory is already "Renamed", while the file still holds the old one: a refused
    // write leaves the last good save readable.
    EXPECT_EQ(run(ProjectService::loadProject(project.id))->name, project.name);

    // Both settings go back before the second save, so that it uses the real rename and later
    // tests find the normal behaviour.
    AtomicJsonFile::setRenameFunctionForTesting(nullptr);
    AtomicJsonFile::setRetryDelayScaleForTesting(1);
    // The project is not edited again here. The new name stayed in memory after the failure, so
    // the next scheduled save carries it to the disk.
    editor->scheduleAutoSave();
    ManualDelay::last->fire();
    ASSERT_TRUE(waitUntil([&] { return run(ProjectService::loadProject(project.id))->name == QLatin1String("Renamed"); }));
}

// Covers the file name as well as the content: "Élection 2024!" turns into "lection_2024", where
// the accented letter and the exclamation mark leave no trace and the space becomes an underscore.
TEST_F(EditorPage, SaveToFileWritesThePackageAndACopyUnderAFreeName)
{
    const ProjectModel project = demo(QStringLiteral("Élection 2024!"));
    EditorScreen* editor = open(project);
    testsupport::TempDir out;
    // The test does not create the "backups" folder itself, yet the saved file has to turn up in
    // it.
    chosenFolder = QString::fromStdString(out.path().string()) + QStringLiteral("/backups");

    run(editor->saveProjectToFile());
    const QString first = chosenFolder + QStringLiteral("/lection_2024.ntd");
    ASSERT_TRUE(QFileInfo::exists(first));
    EXPECT_TRUE(Notice::current(editor)->text().startsWith(QStringLiteral("Project saved to ")));
    const QByteArray key = run(ProjectExportService::packageKey());
    // Decoding with the service's own key and comparing parsed JSON makes the check independent of
    // spacing and key order in the stored file.
    const Json package = ProjectExportService::decodePackage(testsupport::readFile(first), key);
    const Json stored = Json::parse(testsupport::readFile(projectFile(project.id)).toStdString());
    EXPECT_EQ(package["projects"][0]["project"], stored);
    EXPECT_EQ(package["version"], 1);
    EXPECT_TRUE(package["projects"][0]["files"].contains("lband_0"));

    // The exports folder keeps a package of its own for each save, named with a double underscore
    // after the project name. The count here is 1, and after three saves it is 3, including the
    // one whose chooser was cancelled.
    const QString exports = AppDirs::filesSubDirSync(QStringLiteral("exports"));
    EXPECT_EQ(QDir(exports).entryList({QStringLiteral("lection_2024__*.ntd")}, QDir::Files).size(), 1);

    run(editor->saveProjectToFile());
    // Sorted by name, "lection_2024.ntd" comes before "lection_2024_<digits>.ntd", because a dot
    // sorts before an underscore. So copies[1] is the second save, which got a number instead of
    // overwriting the first.
    const QStringList copies = QDir(chosenFolder).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(copies.size(), 2);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^lection_2024_\\d+\\.ntd$")).match(copies[1]).hasMatch())
        << copies[1].toStdString();

    chosenFolder.clear(); // a cancelled chooser: the package is still written, nothing copied
    run(editor->saveProjectToFile());
    // chosenFolder has just been emptied, so the path is put together again from the temporary
    // folder. The count stays at 2, since the cancelled save copied nothing there.
    EXPECT_EQ(QDir(chosenFolder.isEmpty() ? QString::fromStdString(out.path().string()) + QStringLiteral("/backups")
                                          : chosenFolder)
                  .entryList(QDir::Files)
                  .size(),
              2);
    EXPECT_EQ(QDir(exports).entryList({QStringLiteral("lection_2024__*.ntd")}, QDir::Files).size(), 3);
}

TEST_F(EditorPage, ExportHandOffByUserType)
{
    struct Case {
        const char* type;
        bool canExport;
        const char* choice; // entry to tap on the choice sheet, or null when no sheet
        const char* page;
    };
    // A reporter who may export is asked, and both answers are tried. A reporter who may not goes
    // straight to the upload page, while an agency gets the export page even with canExport false.
    const std::vector<Case> cases = {
        {"reporter", true, "choiceExport", "ExportScreen"},
        {"reporter", true, "choiceUpload", "UploadProjectScreen"},
        {"reporter", false, nullptr, "UploadProjectScreen"},
        {"agency", false, nullptr, "ExportScreen"},
        {"user", true, nullptr, "ExportScreen"},
    };
    EditorScreen* editor = open(demo());
    // Looks for a visible sheet, because the first two cases both open one under the same name and
    // a closed sheet may still be a child of the window when the next case starts.
    const auto sheet = [this]() -> BottomSheet* {
        for (BottomSheet* s : window.findChildren<BottomSheet*>(QStringLiteral("exportOrUploadSheet")))
            if (s->isVisible())
                return s;
        return nullptr;
    };
    for (const Case& c : cases) {
        roles = rolesOf(c.type, c.canExport);
        // The task is kept rather than run to its end at once: it may be waiting for a tap on the
        // sheet, which the lines below have to supply first.
        auto task = editor->validateAndExport();
        if (c.choice) {
            ASSERT_TRUE(waitUntil([&] { return sheet() != nullptr; })) << c.type;
            sheet()->findChild<QPushButton*>(QString::fromLatin1(c.choice))->click();
        }
        ASSERT_TRUE(waitUntil([&] { return nav->currentPage()->objectName() == QLatin1String(c.page); }))
            << c.type << " " << nav->currentPage()->objectName().toStdString();
        // Lets the hand-off finish before the page is popped, so that no part of it is left over
        // for the next case.
        run(std::move(task));
        // Index 0 is the home page, index 1 the editor, and the export or upload page lies above
        // them.
        EXPECT_EQ(nav->pages()[1], editor); // the editor stays open below
        nav->pop();
    }
}

TEST_F(EditorPage, StepsWithoutAudioOrVideoAreRefusedWithTheExactText)
{
    ProjectModel project = demo();
    // Two copies of the first step make the project long enough for index 4. The indexes 1 and 4
    // appear to the user as "Step 2" and "Step 5", and the message must name both, not just the
    // first one found.
    project.steps.push_back(project.steps[0].duplicate());
    project.steps.push_back(project.steps[0].duplicate());
    for (int i : {1, 4}) {
        StepData& step = project.steps[size_t(i)];
        step.bgMusicPath.reset();
        step.voiceOverPath.reset();
        step.inputs()[0].audioMuted = true; // a muted clip alone is refused
    }
    EditorScreen* editor = open(project);
    auto task = editor->validateAndExport();
    // The task waits for an answer to the dialog, so the OK button has to be clicked before run()
    // can bring it to an end.
    ASSERT_TRUE(waitUntil([] { return findDialog(QStringLiteral("cannotExportDialog")) != nullptr; }));
    QDialog* dialog = findDialog(QStringLiteral("cannotExportDialog"));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("cannotExportText"))->text(),
              QStringLiteral("Step 2, Step 5 has no audio or video.\n\nAdd at least one audio or video file to each step to export."));
    button(dialog, QStringLiteral("OK"))->click();
    run(std::move(task));
    EXPECT_EQ(nav->currentPage(), editor);
}

TEST_F(EditorPage, AVoiceOverLengthMeasuredForAnotherStepIsDropped)
{
    // Holds back the measurement until the test lets it go. Starting the timer with 0 releases the
    // waiting measurement on a later turn of the event loop, and being single-shot it does so once
    // per start.
    QTimer gate;
    gate.setSingleShot(true);
    EditorSeams::current().mediaDurationSec = [&gate](QString) -> QCoro::Task<double> {
        co_await qCoro(&gate, &QTimer::timeout);
        co_return 12.3;
    };
    EditorScreen* editor = open(demo()); // step 1 has no voice-over, step 2 has one
    // This selection starts a measurement for step index 1, and the next line leaves that step
    // while the measurement still waits at the gate.
    editor->selectStep(1);
    editor->selectStep(0);
    gate.start(0);
    spin(30);
    // The 12.3 seconds arrived during the spin, but belonged to a step no longer selected. Had
    // they been stored, the first step would have taken over the length of another step's
    // voice-over.
    EXPECT_EQ(editor->state().voDurationSec, 0.0);
    // Coming back to the step measures anew, and now the result is accepted because the step is
    // still selected when it arrives.
    editor->selectStep(1);
    gate.start(0);
    ASSERT_TRUE(waitUntil([&] { return editor->state().voDurationSec == 12.3; }));
    EXPECT_DOUBLE_EQ(editor->getStepDuration(), 12.3);
    EXPECT_DOUBLE_EQ(editor->getStepDurationAt(1), 12.3);
    EXPECT_DOUBLE_EQ(editor->getStepDurationAt(0), 3.0); // not selected: its clip
}

TEST_F(EditorPage, TheLogoReachesTheBridgeAsAFileUrlOrIsCleared)
{
    // The logo state is a process-wide singleton, so it is reset before the test sets it up and
    // again at the end.
    GlobalLogoState& logo = GlobalLogoState::instance();
    logo.resetInMemory();
    logo.logoPath = media().sticker;
    logo.logoIsImage = true;
    EditorScreen* editor = open(demo());
    editor->sendLogoToBridge(); // no bridge yet: nothing happens
    FakeBridge bridge;
    editor->onBridgeReady(&bridge);
    // The restore also sends the step's texts, pictures and stickers: only the logo calls count here.
    const auto logoCalls = [&] {
        // Keeps the calls in the order they were made, which the index-based checks below depend
        // on.
        QStringList out;
        for (const QString& c : bridge.calls)
            if (c.startsWith(QLatin1String("update ")) || c == QLatin1String("clear"))
                out << c;
        return out;
    };
    EXPECT_EQ(logoCalls(), QStringList{QStringLiteral("update image ") + Env::localFileUrl(media().sticker)});
    EXPECT_TRUE(logoCalls()[0].contains(QLatin1String("file:///")));
    // With its switch off the logo is cleared, unless the brand edition locks it on a
    // step made from a template.
    editor->currentStep().logoVisible = false;
    // The expected result depends on the edition being tested, so it is read here instead of being
    // fixed. A locked step still sends an update with its switch off; an unlocked one sends a
    // clear.
    const bool locked = ResellerRegistry::isBrisquel();
    EXPECT_EQ(editor->logoLockedForStep(editor->currentStep()), locked);
    editor->sendLogoToBridge();
    EXPECT_EQ(logoCalls().last().startsWith(QLatin1String("update")), locked);
    // Without a template the step is not locked in any edition, so the logo with its switch off is
    // now cleared.
    editor->currentStep().templateId.clear();
    editor->sendLogoToBridge();
    // A path to a file that does not exist also ends in a clear, even with the switch on.
    logo.logoPath = media().sticker + QStringLiteral(".gone");
    editor->currentStep().logoVisible = true;
    editor->sendLogoToBridge();
    // Skips the first update and the second call, which differs between editions. What remains are
    // the two clears: switch off without a template, then the absent file.
    EXPECT_EQ(logoCalls().mid(2), (QStringList{QStringLiteral("clear"), QStringLiteral("clear")}));
    // The first pair of brackets fetches the hook, the second calls it.
    EditorGlobals::animationRestartHook()();
    EXPECT_EQ(bridge.calls.last(), QStringLiteral("restart"));
    // The bridge is a local object and the editor outlives it, so the editor must let go of the
    // pointer before this function returns.
    editor->state().bridge = nullptr;
    logo.resetInMemory();
}

TEST_F(EditorPage, NativeCanvasFallbackRetriesOnceThenStaysOnTheWebCanvas)
{
    EditorScreen* editor = open(demo());
    // The probe's first field says whether graphics work at all. With true, a canvas failure
    // counts as possibly passing and is tried again; with false, further down, it leads to the
    // driver dialog.
    probe = GraphicsCheckResult{true, {}, QStringLiteral("llvmpipe"), {}, {}};
    editor->onNativeCanvasUnavailable(QStringLiteral("no context"));
    // The first failure uses up the one retry: the counter goes to 1, and then the failed flag is
    // cleared so that the native canvas is attempted again.
    ASSERT_TRUE(waitUntil([&] { return editor->state().nativeCanvasRetries == 1; }));
    ASSERT_TRUE(waitUntil([&] { return !editor->state().nativeCanvasFailed; })); // tried again
    editor->onNativeCanvasUnavailable(QStringLiteral("no context"));
    ASSERT_TRUE(waitUntil([&] { return editor->state().nativeCanvasFailed; }));
    // Leaves time for an unwanted second retry to show itself. The flag must still be set
    // afterwards and the counter still at 1.
    spin(30);
    EXPECT_TRUE(editor->state().nativeCanvasFailed);
    EXPECT_EQ(editor->state().nativeCanvasRetries, 1);

    probe = GraphicsCheckResult{false, QStringLiteral("driver too old"), QStringLiteral("Old GPU"), {}, {}};
    editor->onNativeCanvasUnavailable(QStringLiteral("no context"));
    // The dialog is searched among the top-level widgets by its type. The cast on the last return
    // gives both returns of the lambda the same type, which a bare nullptr would not.
    const auto driverDialog = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<DriverUpdateDialog*>(w); d && d->isVisible())
                return d;
        return static_cast<DriverUpdateDialog*>(nullptr);
    };
    ASSERT_TRUE(waitUntil([&] { return driverDialog() != nullptr; }));
    EXPECT_TRUE(editor->state().driverDialogShown);
    // Accepting the dialog leaves the editor and goes back to the home page.
    driverDialog()->accept();
    ASSERT_TRUE(waitUntil([&] { return nav->currentPage() == home; }));
}

TEST_F(EditorPage, WebCanvasMovesOnlyTheStickerItNames)
{
    EditorScreen* editor = open(demo());
    editor->selectStep(2); // the step with one sticker
    ManualDelay::last->stop(); // the switch schedules a save of its own
    // A reference into the step's own list, so the checks below see what the handler writes. It
    // holds as long as the list of stickers is not changed.
    StickerItem& sticker = editor->currentStep().stickers.at(0);
    const double x = sticker.posX;
    // An unknown id must neither move the one sticker there is nor start the save delay, which was
    // stopped above for this check.
    editor->onWebViewStickerMoved(QStringLiteral("no_such_sticker"), 0.9, 0.9);
    EXPECT_EQ(sticker.posX, x);
    EXPECT_FALSE(ManualDelay::last->on);
    editor->onWebViewStickerMoved(sticker.id, 0.25, 0.75);
    EXPECT_EQ(sticker.posX, 0.25);
    EXPECT_EQ(sticker.posY, 0.75);
    EXPECT_TRUE(ManualDelay::last->on);
}

TEST_F(EditorPage, TheProjectsPageOpensAStoredProjectAndReloadsAfterTheEditorCloses)
{
    const ProjectModel project = demo(QStringLiteral("Listed"));
    // The list page reads from storage, so the project has to be saved before the page is pushed.
    run(ProjectService::saveProject(project));
    auto* list = new ProjectListPage;
    int reloads = 0;
    // Using the list as context ends the connection with the page. The handler checks the number
    // of projects on both loads, not just the first.
    QObject::connect(list, &ProjectListPage::loaded, list, [&] {
        ++reloads;
        EXPECT_EQ(list->projects().size(), 1u);
    });
    nav->push(list);
    ASSERT_TRUE(waitUntil([&] { return reloads == 1; }));
    QTest::mouseClick(list->card(project.id), Qt::LeftButton, {}, QPoint(300, 30));
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<EditorScreen*>(nav->currentPage()) != nullptr; }));
    EXPECT_EQ(qobject_cast<EditorScreen*>(nav->currentPage())->project().id, project.id);
    EXPECT_TRUE(saveShot(&window, QStringLiteral("opened_from_list")));
    nav->pop();
    // The count goes from 1 to 2 because closing the editor makes the list load again; nothing in
    // the test asks for it.
    ASSERT_TRUE(waitUntil([&] { return reloads == 2; }));
    EXPECT_EQ(nav->currentPage(), list);
}

TEST_F(EditorPage, ALiveFrameEditorSetsTheProcessFlagsUntilItCloses)
{
    EditorScreen* live = open(demo(), true);
    EXPECT_TRUE(EditorGlobals::liveFrameMode());
    EXPECT_EQ(EditorGlobals::canvasKey(), live->canvasBox());
    EXPECT_DOUBLE_EQ(live->getStepDuration(), 3.5); // the headline's text: 0.5 s in, 3 s stay
    QStringList tools;
    for (const ToolkitItemData& item : live->toolkitItems())
        tools << item.label;
    EXPECT_EQ(tools, (QStringList{"Script", "Logo", "Time", "Sticker", "Frame"}));
    // The flags belong to the process, not to the page. Left set, they would make a normal editor
    // opened later behave as a live one and leave a key to a deleted canvas.
    nav->pop();
    EXPECT_FALSE(EditorGlobals::liveFrameMode());
    EXPECT_EQ(EditorGlobals::canvasKey(), nullptr);
    EXPECT_FALSE(EditorGlobals::animationRestartHook());
}

// "Use in live" saves the export page's copy of the frame project with its new video.
// The editor below writes its own copy once more as it closes: that write keeps the
// frame, for an updated frame and for one saved as a new frame.
TEST_F(EditorPage, AFrameHandedToTheLiveStudioOutlivesTheEditorsClosingWrite)
{
    struct Case {
        const char* name;
        bool copy;
    };
    // The first case saves under the frame's own id, the second under a new one. Both go through
    // the same closing write, which must find the right project each time.
    for (const Case& c : {Case{"update", false}, Case{"new frame", true}}) {
        SCOPED_TRACE(c.name);
        // An agency gets to the export page without the choice sheet, so the task needs no tap
        // here.
        roles = rolesOf("agency");
        ProjectModel frame = demo(QStringLiteral("Lower third"));
        frame.liveFrame = true;
        EditorScreen* editor = open(frame, true);
        auto task = editor->validateAndExport();
        ASSERT_TRUE(waitUntil([&] { return qobject_cast<ExportScreen*>(nav->currentPage()) != nullptr; }));
        run(std::move(task));
        auto* exportPage = qobject_cast<ExportScreen*>(nav->currentPage());
        // Changed after the export page was opened, so the editor's project now differs from what
        // the test last handed it. The last check of the copy case relies on this difference.
        editor->project().scrollText = QStringLiteral("edited for the new video");

        ProjectModel saved = editor->project();
        if (c.copy) {
            saved.id = ProjectService::nextId();
            saved.name += QStringLiteral(" (Copy)");
        }
        saved.frameExportPath = AppDirs::files() + QStringLiteral("/live_frames/news_1.mp4");
        saved.frameStudioJson = Json{{"fgPath", saved.frameExportPath->toStdString()}};
        // Saving and then emitting the signal by hand plays the export page's part, so no video
        // has to be made. The signal tells the editor which project its closing write now belongs
        // to.
        run(ProjectService::saveProject(saved));
        emit exportPage->frameHandedOver(saved);
        // Taken just before the pages close, so that the wait below is met by the closing write
        // and not by an earlier one.
        const int before = writes;
        // The first pop closes the export page, the second the editor beneath it.
        nav->pop();
        nav->pop();
        ASSERT_TRUE(waitUntil([&] { return writes > before && AtomicJsonFile::pendingChains() == 0; }));
        const std::optional<ProjectModel> stored = run(ProjectService::loadProject(saved.id));
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->frameExportPath, saved.frameExportPath) << "the closing write dropped the frame video";
        EXPECT_EQ(stored->frameStudioJson, saved.frameStudioJson);
        EXPECT_TRUE(stored->liveFrame);
        EXPECT_EQ(stored->name, saved.name);
        if (c.copy) {
            // When the frame was saved as a new one, the earlier frame must keep its old scroll
            // text: the edits belong to the copy.
            const std::optional<ProjectModel> earlier = run(ProjectService::loadProject(frame.id));
            ASSERT_TRUE(earlier);
            EXPECT_EQ(earlier->scrollText, frame.scrollText) << "the edits went onto the frame kept as it was";
        }
    }
}

// A rebuild replaces the page's body; the old body (with the open text panel of the
// selected box) is deleted later, outside the page. Its panel writes into the box it
// edits when it closes, so it closes with the page: deleted after the page, it wrote
// into the freed project (a heap corruption that aborted a later case).
TEST_F(EditorPage, TheTextPanelOfAReplacedBodyClosesWithThePage)
{
    EditorScreen* editor = open(demo());
    editor->selectInput(1);
    // A QPointer turns null when its object is deleted, so the later asserts on it prove that the
    // panel still exists before it is questioned.
    QPointer<TextEditPanel> first = editor->findChild<TextEditPanel*>();
    ASSERT_TRUE(first);
    editor->rebuild();
    ASSERT_TRUE(first) << "the old body waits for its deferred deletion";
    // The old body is no longer below the page, so deleting the page would not delete this panel
    // along with it.
    EXPECT_FALSE(editor->isAncestorOf(first));
    EXPECT_FALSE(first->isClosed());
    // The page has to reach the panel although it is not its ancestor. The panel then still exists
    // but is closed, so its write into the box has happened while the project was alive.
    editor->closePage();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isClosed());
}

// Closing the editor stops the decode work it started; it does not tell the other
// listeners that every decode state was cleared (the storage page's clear-up does that).
TEST_F(EditorPage, ClosingStopsItsDecodesWithoutClearingTheStatesOfOthers)
{
    EditorScreen* editor = open(demo());
    int cleared = 0;
    // The connection has no receiver object that could end it, and its handler refers to a local
    // counter. It is therefore cut by its handle before the test returns.
    const auto listening = QObject::connect(&GfxDecodeService::instance(), &GfxDecodeService::statesCleared,
                                            [&] { ++cleared; });
    editor->closePage();
    // Gives signals that are sent later a chance to arrive before the counter is checked.
    spin(30);
    QObject::disconnect(listening);
    EXPECT_EQ(cleared, 0);
}
