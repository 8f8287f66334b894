// The whole editing round trip on a fake backend: a fixture project is opened, steps
// are added from the catalogue (through the graphics download dialog) and from the
// blank start, moved, deleted, re-framed, duplicated, given music, the output size and
// a thumbnail are chosen and the script written; project.json must then equal the
// golden file. Reopening without edits changes only modifiedAt; the reopened project
// exports with its steps and its saved package holds the same JSON.
#include <qcoro/qcorotask.h>

#include <QBuffer>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTest>

#include "app/config/env.h"
#include "app/screens/category_detail_screen.h"
#include "app/screens/editor_screen/project_size_picker_dialog.h"
#include "app/screens/editor_screen/reporter_script_dialog.h"
#include "app/screens/export_screen.h"
#include "app/screens/subcategory_templates_screen.h"
#include "app/screens/template_picker_screen.h"
#include "app/services/api_cache_service.h"
#include "app/services/api_service.h"
#include "app/services/asset_cache_service.h"
#include "app/services/auth_service.h"
#include "app/services/media_service.h"
#include "app/services/project_export_service.h"
#include "app/services/search_service.h"
#include "app/widgets/gfx_download_dialog.h"
#include "app/widgets/tap_area.h"
#include "app/widgets/template_card.h"
#include "app/widgets/template_grid.h"
#include "app/widgets/video_crop_screen/video_crop_screen.h"
#include "steps_test_support.h"
#include "support/backend_services.h"
#include "support/fake_backend.h"
#include "support/pictures_arrived.h"
#include "support/test_files.h"

using namespace stepstest;
using testsupport::FakeBackend;
using testsupport::FakeResponse;

namespace {

std::string roundTripApi(const std::string& path) { return "/v19/index.php/" + path; }

// Takes the body by value, so callers can pass a braced list and the added flag does not touch
// their object. signIn() checks this flag in the login reply.
Json roundTripOk(Json body)
{
    body["status"] = true;
    return body;
}

std::string pngBytes(QColor colour)
{
    QImage img(160, 90, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes.toStdString();
}

// A catalogue template of 1280 x 720 with a headline and a clip box over a graphics clip.
Json catalogueTemplate(int id)
{
    // The clip box covers y from 0 to 540 and the headline y from 560 to 650, so they do not
    // overlap within the height of 720.
    const Json body = {{"width", 1280},
                       {"height", 720},
                       {"isvideo", "true"},
                       {"input", Json::array({Json{{"type", "textinput"}, {"diplayname", "Title"}, {"texttype", "single"},
                                                   {"postions", {{"x", 80}, {"y", 560}, {"w", 1120}, {"h", 90}}}},
                                              Json{{"type", "video"}, {"diplayname", "Clip"},
                                                   {"postions", {{"x", 0}, {"y", 0}, {"w", 1280}, {"h", 540}}}}})},
                       {"wipeinfo", {{"videotime", 6}}}};
    // The id also forms the file names: 101 gives thumbs/t101.png and gfx/t101.mp4, which must
    // match the routes set in serveCatalogue(). The body goes in as JSON text, not as a nested
    // object.
    return Json{{"id", id},
                {"name", "Catalogue " + std::to_string(id)},
                {"image_path", "thumbs/t" + std::to_string(id) + ".png"},
                {"gfx_mp4", "gfx/t" + std::to_string(id) + ".mp4"},
                {"subcategory_id", 7},
                {"subcategory_name", "Weather"},
                {"template_json", body.dump()}};
}

class RoundTrip : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        ASSERT_TRUE(backend.start());
        // The order matters: the services need the address of a running backend, and signing in
        // needs the routes to be set already.
        testsupport::pointServicesAt(backend);
        SearchService::resetForTesting();
        serveCatalogue();
        signIn();
        // Replaces the file dialog by an answer that is ready at once: the demo graphics file. The
        // thumbnail step of the round trip depends on it.
        MediaService::setFileChooserForTesting([this](MediaService::FileChoice) -> QCoro::Task<QStringList> {
            QStringList copy{media().graphics};
            co_return copy;
        });
    }
    void TearDown() override
    {
        // The chooser captures this fixture, so it is removed before anything else is taken down.
        MediaService::setFileChooserForTesting({});
        // Pages close and pending writes finish while the services they use are still set up; the
        // singletons are reset afterwards.
        EditorFixture::TearDown();
        AuthService::instance().resetForTesting();
        ApiService::instance().resetForTesting();
        ApiCacheService::instance().resetForTesting();
        Env::clearOverrides();
    }

    void serveCatalogue()
    {
        backend.on("GET", roundTripApi("content_version"), FakeResponse::json(roundTripOk({{"templates_updated", "1"}})));
        // The id 7 ties the catalogue together: the templates name it as their subcategory, and
        // pickFromCatalogue() looks up the section widget by it.
        const Json sub{{"id", 7}, {"name", "Weather"}, {"template_count", 2}};
        backend.on("GET", roundTripApi("categories"),
                   FakeResponse::json(roundTripOk(
                       {{"categories", Json::array({Json{{"id", 5}, {"name", "News"}, {"subcategories", Json::array({sub})}}})}})));
        const Json templates = Json::array({catalogueTemplate(101), catalogueTemplate(102)});
        // Both listings return the same two templates, so the category page and the subcategory
        // page agree on what there is to pick.
        backend.on("GET", roundTripApi("templates_by_category"), FakeResponse::json(roundTripOk({{"templates", templates}})));
        backend.on("GET", roundTripApi("templates_by_subcategory"), FakeResponse::json(roundTripOk({{"templates", templates}})));
        backend.on("GET", "/thumbs/t101.png", FakeResponse::bytes(pngBytes(QColor(0x15, 0x65, 0xC0)), "image/png"));
        backend.on("GET", "/thumbs/t102.png", FakeResponse::bytes(pngBytes(QColor(0xC6, 0x28, 0x28)), "image/png"));
        for (const char* name : {"t101", "t102"}) {
            // A real clip of 2 seconds at 25 frames a second, made by ffmpeg in the temporary
            // folder, so the editor gets a file it can decode.
            const QString clip = QString::fromStdString((gfxDir / (std::string(name) + ".mp4")).string());
            ASSERT_TRUE(testsupport::runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                                QStringLiteral("testsrc2=size=320x180:rate=25:duration=2"), QStringLiteral("-c:v"),
                                                QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), clip}));
            // Sent in pieces, so the download dialog shows its progress for a while.
            FakeResponse gfx = FakeResponse::bytes(testsupport::readFile(clip).toStdString(), "video/mp4");
            // At 4096 bytes every 15 ms, a clip of 100 KB takes 25 pieces and nearly 0.4 seconds,
            // long enough for a poll to catch the dialog between start and end.
            gfx.chunkBytes = 4096;
            gfx.chunkPauseMs = 15;
            backend.on("GET", std::string("/gfx/") + name + ".mp4", gfx);
        }
    }

    void signIn()
    {
        const Json user{{"id", 42}, {"name", "Asha"}, {"email", "asha@example.com"}, {"user_type", "reporter"},
                        {"parent_agency_id", 7}, {"agency_blocked", false}};
        backend.on("POST", roundTripApi("auth/login"), FakeResponse::json(roundTripOk({{"token", "tok"}, {"user", user}})));
        // Signs in through the login request itself, so the services hold the token and the user
        // just as after a normal login.
        const Json reply = run(AuthService::instance().login(QStringLiteral("asha@example.com"), QStringLiteral("pw")));
        ASSERT_TRUE(reply.value("status", false));
    }

    // Picks catalogue template `card` (0 or 1) on the picker the editor opened, and
    // watches the graphics download dialog show progress.
    void pickFromCatalogue(int card, bool expectDownload)
    {
        // The picker is opened by a coroutine, so it may not be the current page yet when this is
        // called.
        ASSERT_TRUE(waitUntil([&] { return qobject_cast<TemplatePickerScreen*>(nav->currentPage()) != nullptr; }, 8000));
        auto* picker = qobject_cast<TemplatePickerScreen*>(nav->currentPage());
        EXPECT_TRUE(picker->pickMode());
        // The categories come from the backend; until the list view shows there is no first
        // category to open.
        ASSERT_TRUE(waitUntil([&] { return picker->view() == TemplatePickerScreen::View::list; }, 8000));
        picker->openCategory(picker->categories().front());
        auto* category = qobject_cast<CategoryDetailScreen*>(nav->currentPage());
        ASSERT_NE(category, nullptr);
        // The category page is current at once, but its sections exist only after its own request
        // has been answered.
        ASSERT_TRUE(waitUntil([&] { return category->sectionWidget(7) != nullptr; }, 8000));
        category->sectionWidget(7)->findChild<TapArea*>()->tap();
        auto* sub = qobject_cast<SubcategoryTemplatesScreen*>(nav->currentPage());
        ASSERT_NE(sub, nullptr);
        ASSERT_TRUE(waitUntil([&] { return sub->view() == GridBrowseScreen::View::list; }, 8000));
        const auto cards = sub->grid()->widget()->findChildren<TemplateCard*>();
        // Stops here unless both templates are shown, because `card` is used as an index next.
        // Card 0 is template 101 and card 1 is template 102.
        ASSERT_EQ(cards.size(), 2);
        QTest::mouseClick(cards[card], Qt::LeftButton, {}, cards[card]->rect().center());
        // Without a download there is no dialog to watch, and the caller waits for the step
        // itself.
        if (!expectDownload)
            return;
        // Keeps the highest value seen, so a dialog that closes between two polls does not lose
        // it. A dialog still at 0 does not end the wait; the bar has to move.
        int bestProgress = -1;
        ASSERT_TRUE(waitUntil(
            [&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* d = qobject_cast<GfxDownloadDialog*>(w); d && d->isVisible())
                        bestProgress = std::max(bestProgress, d->bar()->value());
                return bestProgress > 0;
            },
            15000));
    }

    // project.json with what differs from run to run replaced by markers.
    QString masked(const QByteArray& text)
    {
        // The replacements run on the compact text because their patterns allow no space after a
        // colon; indenting comes last. The media folder is replaced before the home folder, so
        // that a media path lying under the home would still be matched whole.
        QString s = QString::fromUtf8(text);
        s.replace(QString::fromStdString(backend.baseUrl()), QStringLiteral("<backend>"));
        s.replace(QFileInfo(media().graphics).absolutePath(), QStringLiteral("<media>"));
        s.replace(QDir::homePath(), QStringLiteral("<home>"));
        // Generated ids are a long number, an underscore and a counter: "1234567890123_4" becomes
        // "<id>". The markers hide the values, so the golden file cannot show whether two ids are
        // equal; the test checks that for clips separately.
        s.replace(QRegularExpression(QStringLiteral("\\d{10,}_\\d+")), QStringLiteral("<id>"));
        // The captured key name is put back, so both times keep their own key and lose only the
        // value.
        s.replace(QRegularExpression(QStringLiteral("\"(createdAt|modifiedAt)\":\"[^\"]*\"")), QStringLiteral("\"\\1\":\"<time>\""));
        // The project's own id is recognised by the name that follows it, so this works only for a
        // project called "Round trip".
        s.replace(QRegularExpression(QStringLiteral("\"id\":\"[^\"]*\",\"name\":\"Round trip\"")),
                  QStringLiteral("\"id\":\"<project>\",\"name\":\"Round trip\""));
        // Sizes of files made by the local ffmpeg.
        s.replace(QRegularExpression(QStringLiteral("\"fileSize\":\\d+")), QStringLiteral("\"fileSize\":0"));
        // Parsing also proves that the text is still valid JSON after the replacements, and the
        // indentation gives a readable line-by-line difference.
        return QString::fromStdString(Json::parse(s.toStdString()).dump(2));
    }

    QByteArray storedAfterAllWrites(const QString& id)
    {
        // Writes are queued, so reading the file earlier could return the state before the last
        // edit.
        waitUntil([] { return AtomicJsonFile::pendingChains() == 0; });
        return testsupport::readFile(projectFile(id));
    }

    // Declared before `gfxDir`, which is initialised from it; the folder lasts as long as the
    // fixture.
    testsupport::TempDir gfxFolder;
    std::filesystem::path gfxDir = gfxFolder.path();
    FakeBackend backend;
};

// Blanks the value but keeps the key, so two texts compare equal only if everything else matches
// byte for byte.
QByteArray withoutModifiedAt(const QByteArray& text)
{
    QString s = QString::fromUtf8(text);
    s.replace(QRegularExpression(QStringLiteral("\"modifiedAt\":\"[^\"]*\"")), QStringLiteral("\"modifiedAt\":\"\""));
    return s.toUtf8();
}

TEST_F(RoundTrip, EditsReachTheFileTheReopenedEditorAndTheExport)
{
    ProjectModel fixture = demo(QStringLiteral("Round trip"));
    // An unlocked size is what makes the editor ask for one. Choosing locks it, and the lock is
    // saved, so the reopened project must not ask again.
    fixture.sizeLocked = false;
    EditorScreen* editor = open(fixture);

    // "Best" output size, asked once.
    ASSERT_TRUE(waitUntil([] { return findDialog(QStringLiteral("projectSizePickerDialog")) != nullptr; }));
    auto* sizeDialog = findDialog<ProjectSizePickerDialog>(QStringLiteral("projectSizePickerDialog"));
    sizeDialog->row(QStringLiteral("Best"))->click();
    button(sizeDialog, QStringLiteral("Use This Size"))->click();
    ASSERT_TRUE(waitUntil([&] { return editor->project().sizeLocked; }));

    // A step from the catalogue, one from the blank start.
    QTest::mouseClick(timelineOf(editor)->addTile(), Qt::LeftButton);
    pickFromCatalogue(0, true);
    // The demo project has three steps, so the added one makes four. It is also the current step,
    // which the next check reads.
    ASSERT_TRUE(waitUntil([&] { return editor->project().steps.size() == 4; }, 15000));
    EXPECT_EQ(editor->currentStep().templateId, QStringLiteral("101"));
    EXPECT_EQ(nav->currentPage(), editor);
    // Not awaited here, because the step can be added only after the test has answered the picker
    // that this opens.
    runReported(editor->stepOps().showAddStepSheet(), nullptr, "[test]");
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<TemplatePickerScreen*>(nav->currentPage()) != nullptr; }, 8000));
    qobject_cast<TemplatePickerScreen*>(nav->currentPage())->startBlank();
    ASSERT_TRUE(waitUntil([&] { return editor->project().steps.size() == 5; }, 8000));
    // The blank step is added at the end and selected: index 4 of five.
    EXPECT_EQ(editor->state().currentStepIndex, 4);

    // Move the catalogue step to the front, delete the second fixture step.
    tapCard(editor, 3, QStringLiteral("left"));
    // Each tap moves the card one place to the left, so the next tap has to name its new place: 3,
    // 2 and 1 bring it to 0.
    tapCard(editor, 2, QStringLiteral("left"));
    tapCard(editor, 1, QStringLiteral("left"));
    EXPECT_EQ(templateIds(editor->project()).front(), QStringLiteral("101"));
    // The order is now catalogue, first, second and third fixture step, blank. Index 2 is
    // therefore the second fixture step, and once it is gone the third one takes that index.
    tapCard(editor, 2, QStringLiteral("close"));
    ASSERT_TRUE(answerDialog(QStringLiteral("deleteStepDialog"), QStringLiteral("Delete")));
    ASSERT_EQ(editor->project().steps.size(), 4u);

    // The third fixture step (voice-over added here, a sticker) gets catalogue template 102.
    const int reframed = 2;
    // Set directly on the model, so that the frame change has a voice-over to carry across.
    editor->project().steps[reframed].voiceOverPath = media().voice;
    editor->selectStep(reframed);
    // Checked before the change as well, otherwise the later sticker count would not prove that
    // the sticker was kept.
    ASSERT_EQ(editor->currentStep().stickers.size(), 1u);
    runReported(editor->stepOps().changeFrame(), nullptr, "[test]");
    ASSERT_TRUE(answerDialog(QStringLiteral("changeFrameDialog"), QStringLiteral("Change")));
    // Template 102 has not been fetched in this test yet, so its graphics must be downloaded too.
    pickFromCatalogue(1, true);
    ASSERT_TRUE(waitUntil([&] { return editor->currentStep().templateId == QLatin1String("102"); }, 15000));
    EXPECT_EQ(editor->currentStep().voiceOverPath, media().voice);
    EXPECT_EQ(editor->currentStep().stickers.size(), 1u);
    // The catalogue template names no font, so this value has to come from somewhere other than
    // its JSON.
    EXPECT_EQ(editor->currentStep().inputs()[0].fontFamily, QStringLiteral("Poppins"));

    // Duplicate the first fixture step keeping its media, then again without.
    tapCard(editor, 1, QStringLiteral("copy"));
    BottomSheet* sheet = openSheet(QStringLiteral("duplicateSheet"));
    ASSERT_NE(sheet, nullptr);
    // The boxes choose what to clear in the copy; with none ticked the media is kept.
    for (QCheckBox* box : sheet->findChildren<QCheckBox*>())
        box->setChecked(false);
    button(sheet, QStringLiteral("⧉  Duplicate"))->click();
    ASSERT_TRUE(waitUntil([&] { return editor->project().steps.size() == 5; }));
    const auto& steps = editor->project().steps;
    // The copy stands right after its original, at index 2. It shows the same clip but must have
    // its own clip id, so that the two entries can be told apart.
    EXPECT_NE(steps[2].inputs()[0].videoFiles[0].id, steps[1].inputs()[0].videoFiles[0].id);
    tapCard(editor, 1, QStringLiteral("copy"));
    sheet = openSheet(QStringLiteral("duplicateSheet"));
    ASSERT_NE(sheet, nullptr);
    button(sheet, QStringLiteral("⧉  Clear all & Duplicate"))->click();
    ASSERT_TRUE(waitUntil([&] { return editor->project().steps.size() == 6; }));
    // The second copy also goes to index 2 and pushes the first one to 3. The six steps are now:
    // catalogue 101, first fixture step, empty copy, full copy, the step with template 102, blank.
    EXPECT_TRUE(editor->project().steps[2].inputs()[0].videoFiles.empty());

    // Music of the first fixture step on every step.
    editor->selectStep(1);
    // The music is taken from the selected step, hence the selection of index 1 just before.
    runReported(editor->stepOps().useBgOnAllSteps(), nullptr, "[test]");
    ASSERT_TRUE(answerDialog(QStringLiteral("useMusicOnAllStepsDialog"), QStringLiteral("Apply")));

    // A thumbnail, cropped to the output shape, and the script.
    timelineOf(editor)->thumbnailCard()->tap();
    // The tap asks the file chooser set in SetUp, which answers without a dialog, and the crop
    // page follows.
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<VideoCropScreen*>(nav->currentPage()) != nullptr; }, 8000));
    auto* crop = qobject_cast<VideoCropScreen*>(nav->currentPage());
    // The crop is confirmed only once the picture has loaded.
    ASSERT_TRUE(waitUntil([&] { return crop->isLoaded(); }, 8000));
    crop->next();
    ASSERT_TRUE(waitUntil([&] { return editor->project().exportThumbnail.has_value(); }));
    runReported(ReporterScriptDialog::edit(*editor), nullptr, "[test]");
    ASSERT_TRUE(waitUntil([] { return findDialog(QStringLiteral("reporterScriptDialog")) != nullptr; }));
    // The spaces in front and the line break at the end are part of the input, so the golden file
    // also fixes how they are stored.
    findDialog<ReporterScriptDialog>(QStringLiteral("reporterScriptDialog"))
        ->field()
        ->setPlainText(QStringLiteral("  Lead with the storm, then the council vote.\n"));
    ASSERT_TRUE(answerDialog(QStringLiteral("reporterScriptDialog"), QStringLiteral("Save")));

    // Copied before the page is popped, since the editor may not outlive its page and the id is
    // needed to find the file.
    const QString id = editor->project().id;
    nav->pop();
    const QByteArray edited = storedAfterAllWrites(id);
    // The expected text is read from the source folder, while a differing result goes to the build
    // folder, so a failing run does not change the golden file.
    const QString goldenPath = QString::fromStdString(
        (testsupport::sourceDir() / "tests/fixtures/editor_steps/round_trip_project.json").string());
    const QString actual = masked(edited);
    const QString golden = QString::fromUtf8(testsupport::readFile(goldenPath));
    // Both sides are trimmed because the file written below ends with a line break that the dumped
    // JSON lacks. To accept an intended change of format, compare the two files and copy the new
    // one over.
    if (actual.trimmed() != golden.trimmed()) {
        const QString out = QString::fromStdString((testsupport::buildDir() / "round_trip_project.actual.json").string());
        QFile f(out);
        f.open(QIODevice::WriteOnly);
        f.write(actual.toUtf8() + "\n");
        // Records the failure without leaving the test, so the reopening and the export are still
        // checked.
        ADD_FAILURE() << "project.json differs from the golden file; written to " << out.toStdString();
    }

    // Reopened and closed without edits: only modifiedAt changes.
    EditorScreen* again = open(*run(ProjectService::loadProject(id)));
    spin(100);
    // Shows that the locked size was stored: the unlocked fixture brought up this dialog on its
    // first opening.
    EXPECT_EQ(findDialog(QStringLiteral("projectSizePickerDialog")), nullptr);
    nav->pop();
    const QByteArray reopened = storedAfterAllWrites(id);
    // The stored texts are compared as they are, so a changed key order or number format also
    // counts as a difference.
    EXPECT_EQ(withoutModifiedAt(reopened), withoutModifiedAt(edited));
    Q_UNUSED(again);

    // The package of "Save project to file" holds the same JSON; "Export" shows the steps.
    EditorScreen* third = open(*run(ProjectService::loadProject(id)));
    testsupport::TempDir out;
    // The folder seam returns this member when asked, so it has to be set before the project is
    // saved to a file.
    chosenFolder = QString::fromStdString(out.path().string());
    run(third->saveProjectToFile());
    // A fresh temporary folder, so exactly one package is expected and its name need not be known.
    const QStringList packages = QDir(chosenFolder).entryList({QStringLiteral("*.ntd")}, QDir::Files);
    ASSERT_EQ(packages.size(), 1);
    const QByteArray key = run(ProjectExportService::packageKey());
    // The package is decoded with the key that the export service itself supplies, then compared
    // as parsed JSON, so spacing does not matter.
    const Json package = ProjectExportService::decodePackage(testsupport::readFile(chosenFolder + QLatin1Char('/') + packages[0]), key);
    EXPECT_EQ(package["projects"][0]["project"], Json::parse(storedAfterAllWrites(id).toStdString()));
    QPushButton* exportButton = third->findChild<QPushButton*>(QStringLiteral("exportButton"));
    ASSERT_NE(exportButton, nullptr);
    exportButton->click();
    BottomSheet* choice = openSheet(QStringLiteral("exportOrUploadSheet"));
    ASSERT_NE(choice, nullptr);
    // Chooses export on the sheet that offers export or upload, so the export page opens.
    choice->findChild<QPushButton*>(QStringLiteral("choiceExport"))->click();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<ExportScreen*>(nav->currentPage()) != nullptr; }, 8000));
    const ProjectModel& exported = qobject_cast<ExportScreen*>(nav->currentPage())->project();
    // Compares the template ids in order, so a lost, added or moved step would show up.
    EXPECT_EQ(templateIds(exported), templateIds(third->project()));
    EXPECT_EQ(exported.steps.size(), 6u);
    // The width of 1920 comes from the "Best" size picked at the start, and so has passed through
    // saving, two reopenings and the export button.
    EXPECT_EQ(exported.overrideWidth, 1920);
    EXPECT_TRUE(exported.exportThumbnail.has_value());
}

// The template picker the editor opens for a new step, in pick mode, with the catalogue.
class StepShotsPicker : public RoundTrip {};

TEST_F(StepShotsPicker, TemplatePickerInPickMode)
{
    window.resize(1500, 950);
    // The fixture sizes the navigator to the window by hand, so a new window size has to be passed
    // on the same way.
    nav->resize(window.size());
    EditorScreen* editor = open(demo());
    // Left unfinished on purpose of the test: no template is picked, and the wait ends when the
    // pages are popped.
    runReported(editor->stepOps().showAddStepSheet(), nullptr, "[test]");
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<TemplatePickerScreen*>(nav->currentPage()) != nullptr; }, 8000));
    auto* picker = qobject_cast<TemplatePickerScreen*>(nav->currentPage());
    ASSERT_TRUE(waitUntil([&] { return picker->view() == TemplatePickerScreen::View::list; }, 8000));
    EXPECT_TRUE(picker->pickMode());
    // The title carries the shape of the project, here 16:9, which tells the user what the new
    // step has to fit.
    EXPECT_EQ(picker->title(), QStringLiteral("Add Step  16:9"));
    EXPECT_TRUE(testsupport::saveShotWithPictures(picker, QStringLiteral("editor_template_picker_pick_mode")));
    picker->openCategory(picker->categories().front());
    auto* category = qobject_cast<CategoryDetailScreen*>(nav->currentPage());
    ASSERT_TRUE(waitUntil([&] { return category->sectionWidget(7) != nullptr; }, 8000));
    category->sectionWidget(7)->findChild<TapArea*>()->tap();
    auto* sub = qobject_cast<SubcategoryTemplatesScreen*>(nav->currentPage());
    ASSERT_TRUE(waitUntil([&] { return sub->view() == GridBrowseScreen::View::list; }, 8000));
    EXPECT_TRUE(testsupport::saveShotWithPictures(sub, QStringLiteral("editor_template_picker_templates")));
    // Back out page by page, as the user would.
    while (nav->currentPage() != editor) {
        // Pops one page at a time with a short pause, so each page can react to being left before
        // the next one closes.
        nav->pop();
        spin(50);
    }
    // Leaving the picker without a choice adds nothing: the three demo steps remain.
    EXPECT_EQ(editor->project().steps.size(), 3u);
}

} // namespace
