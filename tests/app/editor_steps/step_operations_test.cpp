// The step operations on an open editor: deleting (which step stays selected, the
// confirmation, one step left), moving with the chevrons, the thumbnail cover, adding
// a step and changing a step's frame, duplicating, and music on all steps. The preview
// folders of the thumbnail store are checked to follow their steps.
#include <qcoro/qcorotask.h>

#include <QLabel>

#include "app/models/project_defaults_service.h"
#include "app/services/asset_cache_service.h"
#include "app/screens/editor_screen/editor_selection.h"
#include "app/screens/editor_screen/step_duplication.h"
#include "app/screens/project_duplicate_sheet.h"
#include "app/widgets/notice.h"
#include "steps_test_support.h"
#include "support/root_shot.h"
#include "support/real_input.h"
#include "support/shown_text.h"

using namespace stepstest;

namespace {

// Replaces the two questions that adding a step or changing a frame asks, which template and
// whether its graphics could be fetched, so that the operations run without a dialog or a
// download.
class StepOps : public EditorFixture {
protected:
    void TearDown() override
    {
        // Both replacements are static and would outlive the test, so they are taken out before
        // the next one starts.
        StepOperations::setTemplateChooserForTesting({});
        StepOperations::setGfxFetcherForTesting({});
        EditorFixture::TearDown();
    }
    // The chooser answers with this source map and the graphics are "here".
    void chooseTemplate(std::optional<Json> source)
    {
        // The answer nullopt stands for a chooser closed without a choice. The source map is kept
        // in the lambda, so the chooser can be asked more than once.
        StepOperations::setTemplateChooserForTesting(
            [source](QWidget*, const ProjectTypeConfig&) -> QCoro::Task<std::optional<Json>> {
                auto copy = source;
                co_return copy;
            });
        // An optional that holds a value means the graphics are there; nullopt would mean the
        // download was given up. Because this call also installs a fetcher, a test that wants its
        // own must set it afterwards.
        StepOperations::setGfxFetcherForTesting([](QWidget*, Json) -> QCoro::Task<std::optional<QString>> {
            co_return QString();
        });
    }
};

TEST_F(StepOps, DeleteKeepsTheSameStepSelectedAndFoldersFollow)
{
    struct Case {
        int selected, deleted;
        QString selectedTemplate;
        QStringList order;
    };
    // The selection follows the step, not the index: with step index 1 selected, deleting index 0
    // moves 9002 to index 0 and it stays selected. When the selected step itself goes, the one
    // that takes its place is selected, or the one before it if it was the last.
    const Case cases[] = {
        {1, 0, QStringLiteral("9002"), {QStringLiteral("9002"), QStringLiteral("9003")}},
        {1, 1, QStringLiteral("9003"), {QStringLiteral("9001"), QStringLiteral("9003")}},
        {1, 2, QStringLiteral("9002"), {QStringLiteral("9001"), QStringLiteral("9002")}},
        {2, 2, QStringLiteral("9002"), {QStringLiteral("9001"), QStringLiteral("9002")}},
    };
    for (const Case& c : cases) {
        EditorScreen* editor = open(demo());
        // Each preview folder is marked with its step's template id, so it can be told later which
        // step a folder came from.
        markPreviewFolders(editor->project());
        editor->selectStep(c.selected);
        tapCard(editor, c.deleted, QStringLiteral("close"));
        ASSERT_TRUE(findDialog(QStringLiteral("deleteStepDialog")) || waitUntil([] { return findDialog(QStringLiteral("deleteStepDialog")); }));
        // The message is taken as the last label in the dialog. Indices count from 0 and the text
        // from 1, so deleting index 0 asks about Step 1.
        EXPECT_EQ(findDialog<EditorDialog>(QStringLiteral("deleteStepDialog"))->findChildren<QLabel*>().back()->text(),
                  QStringLiteral("Delete Step %1? This cannot be undone.").arg(c.deleted + 1));
        ASSERT_TRUE(answerDialog(QStringLiteral("deleteStepDialog"), QStringLiteral("Delete")));
        EXPECT_EQ(templateIds(editor->project()), c.order);
        EXPECT_EQ(editor->currentStep().templateId, c.selectedTemplate);
        // Three folder places are looked at though two steps are left. The third must have no
        // owner, which shows that the deleted step's folder did not stay behind.
        EXPECT_EQ(previewFolderOwners(editor->project().id, 3), c.order + QStringList{QString()});
        nav->pop();
        spin(10);
    }
}

TEST_F(StepOps, CancelledDeleteAndTheLastStepChangeNothing)
{
    EditorScreen* editor = open(demo());
    tapCard(editor, 0, QStringLiteral("close"));
    ASSERT_TRUE(answerDialog(QStringLiteral("deleteStepDialog"), QStringLiteral("Cancel")));
    EXPECT_EQ(editor->project().steps.size(), 3u);

    ProjectModel single = demo();
    // Leaves only the first step.
    single.steps.erase(single.steps.begin() + 1, single.steps.end());
    EditorScreen* lone = open(single);
    EXPECT_FALSE(cardOf(lone, 0)->data().canDelete);
    // The last step is protected twice: its card takes no delete, and deleteStepAt, called
    // directly below, refuses as well. That call is run to its end, which works only because no
    // dialog waits for an answer.
    tapCard(lone, 0, QStringLiteral("close"));
    spin(50);
    EXPECT_EQ(findDialog(QStringLiteral("deleteStepDialog")), nullptr);
    run(lone->stepOps().deleteStepAt(0)); // refused without asking
    EXPECT_EQ(lone->project().steps.size(), 1u);
}

TEST_F(StepOps, ChevronsMoveTheStepSelectItAndCarryItsFolder)
{
    EditorScreen* editor = open(demo());
    markPreviewFolders(editor->project());
    // The first card cannot go left and the last cannot go right; taps on these chevrons must
    // leave the order alone.
    EXPECT_FALSE(cardOf(editor, 0)->leftEnabled());
    EXPECT_FALSE(cardOf(editor, 2)->rightEnabled());
    tapCard(editor, 0, QStringLiteral("left")); // disabled: nothing
    tapCard(editor, 2, QStringLiteral("right"));
    EXPECT_EQ(templateIds(editor->project()), (QStringList{"9001", "9002", "9003"}));

    tapCard(editor, 1, QStringLiteral("right")); // not the selected one: moved and selected
    // 9002 went from index 1 to 2 and is now the selected step. The folders have to move with it,
    // or a card would show another step's preview.
    EXPECT_EQ(templateIds(editor->project()), (QStringList{"9001", "9003", "9002"}));
    EXPECT_EQ(editor->state().currentStepIndex, 2);
    EXPECT_EQ(previewFolderOwners(editor->project().id, 3), (QStringList{"9001", "9003", "9002"}));
    // 9002 goes from index 2 to 1 and then to 0. The second tap aims at index 1 because the step
    // is already there.
    tapCard(editor, 2, QStringLiteral("left"));
    tapCard(editor, 1, QStringLiteral("left"));
    EXPECT_EQ(templateIds(editor->project()), (QStringList{"9002", "9001", "9003"}));
    EXPECT_EQ(editor->state().currentStepIndex, 0);
    EXPECT_EQ(previewFolderOwners(editor->project().id, 3), (QStringList{"9002", "9001", "9003"}));
}

TEST_F(StepOps, TheSelectedCardUnderTheThumbnailCoverOnlyUncovers)
{
    ProjectModel project = demo();
    project.exportThumbnail = testsupport::demoItem(media().graphics, 500, true);
    EditorScreen* editor = open(project);
    editor->selectStep(1);
    // The cover is raised through the state; the rebuild is what makes it appear. A live text edit
    // on the same step is set as well, to see whether the tap ends it.
    editor->state().showExportThumbnail = true;
    editor->state().liveTextEditIndex = 1;
    editor->rebuild();
    ASSERT_TRUE(editor->findChild<QWidget*>(QStringLiteral("exportThumbnailCover")));
    tapCard(editor, 1, QStringLiteral("card"));
    EXPECT_FALSE(editor->state().showExportThumbnail);
    EXPECT_EQ(editor->state().currentStepIndex, 1);
    EXPECT_EQ(editor->state().liveTextEditIndex, 1); // still the same step
    // The cover may be deleted or just hidden; both count as uncovered.
    auto* cover = editor->findChild<QWidget*>(QStringLiteral("exportThumbnailCover"));
    EXPECT_TRUE(!cover || !cover->isVisible());

    // A real switch ends the live text edit: the new step's preview draws every box.
    tapCard(editor, 0, QStringLiteral("card"));
    EXPECT_EQ(editor->state().currentStepIndex, 0);
    EXPECT_FALSE(editor->state().liveTextEditIndex);
}

TEST_F(StepOps, AddingAStepAppendsItWithTheDefaultFont)
{
    // Saved before the step is added: Roboto, weight 500, italic but not bold, as the checks at
    // the end read it back.
    run(ProjectDefaultsService::saveFont(QStringLiteral("Roboto"), 500, false, true));
    EditorScreen* editor = open(demo());
    chooseTemplate(std::nullopt); // closed without a choice
    run(editor->stepOps().showAddStepSheet());
    EXPECT_EQ(editor->project().steps.size(), 3u);

    chooseTemplate(testsupport::demoTemplateSource(7, media().graphics));
    // Set after chooseTemplate, which has just installed a fetcher that succeeds. A template is
    // chosen, but without its graphics no step may be added.
    StepOperations::setGfxFetcherForTesting([](QWidget*, Json) -> QCoro::Task<std::optional<QString>> {
        co_return std::nullopt; // download abandoned
    });
    run(editor->stepOps().showAddStepSheet());
    EXPECT_EQ(editor->project().steps.size(), 3u);

    // Called again to bring back the fetcher that succeeds.
    chooseTemplate(testsupport::demoTemplateSource(7, media().graphics));
    // The add tile holds the focus, as it may after a key press, while the timeline gains a card;
    // the step must still be added and selected.
    timelineOf(editor)->addTile()->setFocus();
    run(editor->stepOps().showAddStepSheet());
    ASSERT_EQ(editor->project().steps.size(), 4u);
    EXPECT_EQ(editor->state().currentStepIndex, 3);
    const StepData& added = editor->project().steps.back();
    // Template 7 of the demo sources has the id 9007, next to the 9001 to 9003 of the demo
    // project.
    EXPECT_EQ(added.templateId, QStringLiteral("9007"));
    EXPECT_EQ(added.templateSource["json"]["name"], "Demo headline 7");
    EXPECT_DOUBLE_EQ(added.bgMusicVolume, 0.3);
    // Input 1 is the text box. Its font comes from the saved defaults and not from the template.
    EXPECT_EQ(added.inputs()[1].fontFamily, QStringLiteral("Roboto"));
    EXPECT_EQ(added.inputs()[1].fontWeight, 500);
    EXPECT_TRUE(added.inputs()[1].isItalic);
    EXPECT_FALSE(added.inputs()[1].isBold);
}

// A step added from a template whose thumbnail and graphics are already in the asset
// cache shows that thumbnail on its card at once and knows its cached graphics file.
TEST_F(StepOps, AnAddedStepOfACachedTemplateShowsItsThumbnail)
{
    // Starts the cache afresh. init() has to come before the folder paths below, which are
    // optionals and are dereferenced straight away.
    AssetCacheService::resetForTesting();
    run(AssetCacheService::init());
    const QString thumbUrl = QStringLiteral("http://127.0.0.1:9/thumbs/added-step.png");
    const QString gfxUrl = QStringLiteral("http://127.0.0.1:9/gfx/added-step.png");
    // The file gets the name the cache derives from the URL and the cache type, so the later
    // lookup by URL finds it with nothing downloaded.
    const QString thumbFile = *AssetCacheService::thumbnailDir() + QLatin1Char('/')
                              + AssetCacheService::cacheFileName(thumbUrl, CacheType::thumbnail);
    const QString gfxFile =
        *AssetCacheService::gfxDir() + QLatin1Char('/') + AssetCacheService::cacheFileName(gfxUrl, CacheType::gfx);
    QImage picture(160, 90, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    // A real PNG is needed, because the card has to load it: showsPicture() is checked, not just
    // the path.
    ASSERT_TRUE(picture.save(thumbFile, "PNG"));
    // QFile::copy does not overwrite, so this also fails if a file of that name is already in the
    // cache.
    ASSERT_TRUE(QFile::copy(media().graphics, gfxFile));

    EditorScreen* editor = open(demo());
    Json source = testsupport::demoTemplateSource(8, media().graphics);
    // In the source map "img" names the thumbnail and "path" the graphics; each must be found in
    // its own cache folder.
    source["json"]["img"] = thumbUrl.toStdString();
    source["json"]["path"] = gfxUrl.toStdString();
    chooseTemplate(source);
    // A real click on the tile instead of a call to showAddStepSheet(), so the way from the tile
    // to the new step is covered too. Nothing is returned to wait on, hence the wait for the
    // fourth step.
    testsupport::clickOn(timelineOf(editor)->addTile());
    ASSERT_TRUE(waitUntil([&] { return editor->project().steps.size() == 4u; }, 5000));
    spin(30);

    const StepData& added = editor->project().steps.back();
    // An unset path becomes an empty string here, so a missing cache hit shows as a failed
    // comparison.
    EXPECT_EQ(added.template_.cachedThumbPath.value_or(QString()), thumbFile);
    EXPECT_EQ(added.template_.cachedGfxPath.value_or(QString()), gfxFile);
    StepCard* card = cardOf(editor, 3);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->data().thumbPath, thumbFile);
    EXPECT_TRUE(card->showsPicture());
    AssetCacheService::resetForTesting();
}

TEST_F(StepOps, ChangingTheFrameWipesInputsAndKeepsAudioAndStickers)
{
    run(ProjectDefaultsService::saveFont(QStringLiteral("Roboto"), 500, false, true));
    ProjectModel project = demo();
    // The third step gets music and a voice-over, so there is audio which the frame change could
    // lose.
    project.steps[2].bgMusicPath = media().music;
    project.steps[2].voiceOverPath = media().voice;
    EditorScreen* editor = open(project);
    editor->selectStep(2);
    chooseTemplate(testsupport::demoTemplateSource(8, media().graphics));

    // changeFrame() asks first and is still waiting while the test answers. After Cancel the
    // template must be the old one, even though the chooser has an answer ready.
    runReported(editor->stepOps().changeFrame(), nullptr, "[test]");
    ASSERT_TRUE(answerDialog(QStringLiteral("changeFrameDialog"), QStringLiteral("Cancel")));
    EXPECT_EQ(editor->currentStep().templateId, QStringLiteral("9003"));

    runReported(editor->stepOps().changeFrame(), nullptr, "[test]");
    ASSERT_TRUE(answerDialog(QStringLiteral("changeFrameDialog"), QStringLiteral("Change")));
    // The frame is replaced some time after the dialog closes, as the chooser and the fetcher are
    // asked in between.
    ASSERT_TRUE(waitUntil([&] { return editor->currentStep().templateId == QLatin1String("9008"); }));
    const StepData& step = editor->currentStep();
    // The source map has to change together with templateId; otherwise the step would name one
    // template and carry the data of another.
    EXPECT_EQ(step.templateSource["id"], 9008);
    for (const TemplateInput& input : step.inputs()) {
        EXPECT_TRUE(input.videoFiles.empty());
        EXPECT_TRUE(input.textItems.empty());
    }
    EXPECT_EQ(step.bgMusicPath, media().music);
    EXPECT_EQ(step.voiceOverPath, media().voice);
    ASSERT_EQ(step.stickers.size(), 1u);
    // The new frame's text box starts with the saved default font, just as in an added step.
    EXPECT_EQ(step.inputs()[1].fontFamily, QStringLiteral("Roboto"));
    EXPECT_EQ(editor->project().steps.size(), 3u);
}

TEST_F(StepOps, DuplicateAssetsAreListedInTemplateOrder)
{
    StepData step = demo().steps[0];
    step.voiceOverPath = media().voice;
    // Without a name of their own, the boxes are labelled by kind and number.
    step.inputs()[0].displayName.clear();
    step.inputs()[2].displayName.clear();
    step.inputs().push_back(step.inputs()[0]); // a second unnamed video box
    QStringList labels;
    for (const DuplicateAsset& a : StepDuplication::collectDuplicateAssets(step))
        labels << a.label;
    // Numbers run per kind: the sticker box between the two video boxes is Sticker 1, and the next
    // video is still Video 2. The text box is not listed, and the audio comes after the boxes, the
    // voice-over before the music.
    EXPECT_EQ(labels, (QStringList{"Video 1", "Sticker 1", "Video 2", "Voice Over", "Background Music"}));
}

TEST_F(StepOps, DuplicatingWithAndWithoutMedia)
{
    ProjectModel project = demo();
    project.steps[0].bgMusicVolume = 0.7;
    project.steps[0].bgSplitData = AudioSplitData{};
    project.steps[0].bgSplitData->startSec = 1.5;
    project.steps[0].bgSplitData->endSec = 4.0;
    EditorScreen* editor = open(project);
    const QString sourceClip = editor->project().steps[0].inputs()[0].videoFiles[0].id;
    // A stored thumbnail for the clip, so the copy has a file to take over. The bytes need not be
    // a real picture, since only the file's presence is checked.
    run(ThumbnailFileStore::writeFileThumb(QByteArray("jpeg"), sourceClip, project.id));

    // Keep everything but the sticker: untick the clip and the music.
    tapCard(editor, 0, QStringLiteral("copy"));
    BottomSheet* sheet = openSheet(QStringLiteral("duplicateSheet"));
    ASSERT_NE(sheet, nullptr);
    auto boxes = sheet->findChildren<QCheckBox*>();
    ASSERT_EQ(boxes.size(), 3); // Main clip, Badge, Background Music
    // A tick means "clear in the copy". With everything ticked the button says so; once a box is
    // unticked it reads just "Duplicate", so the button is looked up again by its new text below.
    EXPECT_EQ(button(sheet, QStringLiteral("⧉  Clear all & Duplicate")) != nullptr, true);
    boxes[0]->setChecked(false);
    boxes[2]->setChecked(false);
    button(sheet, QStringLiteral("⧉  Duplicate"))->click();
    ASSERT_TRUE(waitUntil([&] { return editor->project().steps.size() == 4; }));
    // The copy goes right behind its source, at index 1, and is selected.
    EXPECT_EQ(editor->state().currentStepIndex, 1);
    const StepData& copy = editor->project().steps[1];
    // Both references are taken after the wait, because inserting a step can move the others in
    // memory.
    const StepData& source = editor->project().steps[0];
    EXPECT_EQ(copy.bgMusicPath, source.bgMusicPath);
    EXPECT_DOUBLE_EQ(copy.bgMusicVolume, 0.7);
    ASSERT_TRUE(copy.bgSplitData);
    EXPECT_DOUBLE_EQ(copy.bgSplitData->startSec, 1.5);
    EXPECT_DOUBLE_EQ(copy.bgSplitData->endSec, 4.0);
    EXPECT_TRUE(copy.inputs()[2].videoFiles.empty()); // the sticker box was cleared
    ASSERT_EQ(copy.inputs()[0].videoFiles.size(), 1u);
    const VideoFileItem& copiedClip = copy.inputs()[0].videoFiles[0];
    // The copied clip gets an id of its own, and the thumbnail file is named after it, so each of
    // the two clips has its own file.
    EXPECT_NE(copiedClip.id, sourceClip);
    EXPECT_EQ(copiedClip.thumbnailPath, QStringLiteral("files/") + copiedClip.id + QStringLiteral(".jpg"));
    EXPECT_TRUE(QFileInfo::exists(*ThumbnailFileStore::fileThumbAbsolutePath(copiedClip.id, project.id)));
    EXPECT_EQ(copy.inputs()[1].textItems[0].text, source.inputs()[1].textItems[0].text);

    // Cancel copies nothing; a step without media or audio is copied at once.
    tapCard(editor, 0, QStringLiteral("copy"));
    openSheet(QStringLiteral("duplicateSheet"))->finish(0);
    spin(20);
    EXPECT_EQ(editor->project().steps.size(), 4u);
    // Index 3 is the former third step, pushed back by the copy. Stripped of clips and stickers it
    // has nothing to clear, so no sheet is opened and its copy lands at index 4.
    editor->project().steps[3].inputs()[0].videoFiles.clear();
    editor->project().steps[3].inputs()[2].videoFiles.clear();
    editor->project().steps[3].stickers.clear();
    tapCard(editor, 3, QStringLiteral("copy"));
    ASSERT_TRUE(waitUntil([&] { return editor->project().steps.size() == 5; }));
    EXPECT_EQ(editor->state().currentStepIndex, 4);
}

TEST_F(StepOps, MusicOnChosenStepsOnly)
{
    ProjectModel project = demo();
    // Volume and split are set on the source step, to show that they travel with the music. The
    // voice-over on the second step must survive.
    project.steps[0].bgMusicVolume = 0.6;
    project.steps[0].bgSplitData = AudioSplitData{};
    project.steps[0].bgSplitData->endSec = 2.0;
    project.steps[1].voiceOverPath = media().voice;
    EditorScreen* editor = open(project);

    runReported(editor->stepOps().useBgOnAllSteps(), nullptr, "[test]");
    ASSERT_TRUE(waitUntil([] { return findDialog(QStringLiteral("useMusicOnAllStepsDialog")) != nullptr; }));
    QDialog* dialog = findDialog(QStringLiteral("useMusicOnAllStepsDialog"));
    // The boxes are numbered from 1. The step that the music comes from is listed but disabled, as
    // it already has it.
    auto* own = dialog->findChild<QCheckBox*>(QStringLiteral("musicStep1"));
    EXPECT_EQ(own->text(), QStringLiteral("Step 1 (this step)"));
    EXPECT_FALSE(own->isEnabled());
    // With step 3 unticked only step 2 receives the music, hence "1 more step" in the notice.
    dialog->findChild<QCheckBox*>(QStringLiteral("musicStep3"))->setChecked(false);
    ASSERT_TRUE(answerDialog(QStringLiteral("useMusicOnAllStepsDialog"), QStringLiteral("Apply")));
    const StepData& second = editor->project().steps[1];
    EXPECT_EQ(second.bgMusicPath, media().music);
    EXPECT_DOUBLE_EQ(second.bgMusicVolume, 0.6);
    ASSERT_TRUE(second.bgSplitData);
    EXPECT_DOUBLE_EQ(second.bgSplitData->endSec, 2.0);
    EXPECT_EQ(second.voiceOverPath, media().voice); // the voice-over is not touched
    EXPECT_FALSE(editor->project().steps[2].bgMusicPath);
    ASSERT_NE(Notice::current(editor), nullptr);
    EXPECT_EQ(Notice::current(editor)->text(), QStringLiteral("Music added to 1 more step."));

    // Every other step unticked: nothing changes and no notice.
    Notice::current(editor)->hide();
    runReported(editor->stepOps().useBgOnAllSteps(), nullptr, "[test]");
    ASSERT_TRUE(waitUntil([] { return findDialog(QStringLiteral("useMusicOnAllStepsDialog")) != nullptr; }));
    dialog = findDialog(QStringLiteral("useMusicOnAllStepsDialog"));
    // The boxes of the other steps start ticked again, also for step 2, which already has the
    // music, so both are unticked here.
    dialog->findChild<QCheckBox*>(QStringLiteral("musicStep2"))->setChecked(false);
    dialog->findChild<QCheckBox*>(QStringLiteral("musicStep3"))->setChecked(false);
    ASSERT_TRUE(answerDialog(QStringLiteral("useMusicOnAllStepsDialog"), QStringLiteral("Apply")));
    EXPECT_FALSE(editor->project().steps[2].bgMusicPath);
    EXPECT_TRUE(!Notice::current(editor) || !Notice::current(editor)->isVisible());
}

} // namespace

// A button or menu label with an "&" in it shows the "&", not a shortcut mark.
TEST_F(StepOps, AnAmpersandInAButtonLabelShowsAsWritten)
{
    EditorScreen* editor = open(demo());
    // Holds the unfinished question of the project sheet. It has to outlive the lambda that starts
    // it, as the answer comes only when the sheet is closed.
    std::optional<QCoro::Task<std::optional<std::vector<bool>>>> asked;
    // These pointers turn null when the widget is deleted, so the clean-up after each case can
    // test them whichever widget it opened.
    QPointer<BottomSheet> sheet;
    QPointer<EditorDialog> dialog;
    struct Case {
        const char* where;
        // Opens the sheet or dialog and gives back its button, or null if the sheet did not come
        // up.
        std::function<QAbstractButton*()> open;
        QString shown;
    };
    const Case cases[] = {
        {"step duplicate sheet, everything ticked",
         [&]() -> QAbstractButton* {
             tapCard(editor, 0, QStringLiteral("copy"));
             sheet = openSheet(QStringLiteral("duplicateSheet"));
             return sheet ? sheet->findChild<QPushButton*>(QStringLiteral("duplicateGo")) : nullptr;
         },
         QStringLiteral("⧉  Clear all & Duplicate")},
        {"project duplicate sheet, everything ticked",
         [&]() -> QAbstractButton* {
             // Two entries, both left ticked, as the label with the "&" belongs to the state where
             // everything is cleared.
             std::vector<ProjectMediaEntry> entries(2);
             entries[0].label = QStringLiteral("Step 1 · Video 1");
             entries[1].label = QStringLiteral("Step 1 · Music");
             asked.emplace(ProjectDuplicateSheet::ask(editor, entries));
             sheet = openSheet(QStringLiteral("duplicateSheet"));
             return sheet ? sheet->findChild<QPushButton*>(QStringLiteral("duplicateConfirm")) : nullptr;
         },
         QStringLiteral("Clear all & Duplicate")},
        {"editor dialog button",
         [&]() -> QAbstractButton* {
             dialog = new EditorDialog(editor, QStringLiteral("ampersandDialog"), QStringLiteral("Missing media"));
             return dialog->addButton(QStringLiteral("Remove all & Continue"), 1, true);
         },
         QStringLiteral("Remove all & Continue")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        QAbstractButton* b = c.open();
        ASSERT_TRUE(b);
        // In Qt a single "&" marks a shortcut and "&&" draws one "&", so the text as shown is
        // compared and not the raw string.
        EXPECT_EQ(testsupport::shownText(b->text()), c.shown);
        // The distance from the start of the array is the case's index, so the pictures are
        // numbered 0 to 2.
        EXPECT_TRUE(testsupport::saveRootShot(QStringLiteral("ampersand_") + QString::number(&c - cases)));
        if (sheet)
            sheet->finish(-1);
        // Deleting null does nothing, so this line also suits the cases that opened a sheet.
        delete dialog.data();
        ASSERT_TRUE(waitUntil([&] { return !sheet || !sheet->isVisible(); }));
        // Otherwise a sheet that is hidden but not yet deleted would be finished a second time in
        // the next case.
        sheet = nullptr;
    }
    if (asked) {
        // The sheet was closed without a choice, so the answer holds no value. Running the task to
        // its end here also finishes the coroutine before the editor goes away.
        EXPECT_FALSE(run(std::move(*asked)));
    }
}
