// A news video from sign-in to upload, as a new reporter makes it, on the real widgets
// against the stand-in backend: each stage hands its project to the next, and leaves
// pictures in <build>/journey.
#include "journey_fixture.h"

#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>

#include <csignal>

#include "app/screens/admin_panel_screen.h"
#include "app/screens/editor_screen/logo_edit_panel.h"
#include "app/screens/project_list_page.h"
#include "app/utils/app_dirs.h"
#include "app/models/global_logo_state.h"
#include "app/services/text_renderer.h"
#include "app/services/upload_queue_service.h"
#include "app/widgets/audio_edit_panel/audio_edit_panel.h"
#include "app/widgets/audio_edit_panel/audio_panel_seams.h"
#include "app/screens/search_box.h"

using namespace journey;

namespace {

// Five test cases play one continuous story on a shared world(): stage 1 stores the project's id,
// stage 2 the headline, stage 3 the path of the exported video, and stage 4 uploads that video.
// Stages 1 to 4 must run in this order, because each picks up what the one before it left open or
// stored, and says so in its first checks when that is gone. Stage 5 signs in afresh and needs
// only the shared media. The helpers at the top read results back from outside the widgets: the
// stored project text, the stream facts of the export and the pixels of its frames.
QByteArray journeyWithoutModifiedAt(QByteArray text)
{
    QString s = QString::fromUtf8(text);
    // The key stays and only its value is emptied, so a text that lost the key would still differ.
    // The pattern allows no space after the colon, which fits compact JSON only, and it replaces
    // each occurrence in the text.
    s.replace(QRegularExpression(QStringLiteral("\"modifiedAt\":\"[^\"]*\"")), QStringLiteral("\"modifiedAt\":\"\""));
    return s.toUtf8();
}

QString journeyProjectFile(const QString& id)
{
    return testsupport::run(ProjectService::projectsDir()) + QLatin1Char('/') + id + QStringLiteral("/project.json");
}

QByteArray journeyStored(const QString& id)
{
    // A save may still be queued when a stage asks for the file, so the read waits until no write
    // chain is pending. The wait's result is not looked at: after kScreenMs the file is read as it
    // stands.
    waitUntil([] { return AtomicJsonFile::pendingChains() == 0; }, kScreenMs);
    return testsupport::readFile(journeyProjectFile(id));
}

// Stream facts of the exported file, "key=value" per line.
std::map<QString, QString> journeyProbe(const QString& path, const QString& stream)
{
    // "nw=1" drops the section wrappers and leaves bare key=value lines. The duration asked for is
    // the container's, not the chosen stream's, so it reads the same for "v:0" and "a:0".
    const QString out = testsupport::ffprobe({"-select_streams", stream, "-show_entries",
                                              "stream=codec_name,pix_fmt,width,height,r_frame_rate:format=duration", "-of",
                                              "default=nw=1", path});
    std::map<QString, QString> facts;
    for (const QString& line : out.split(QLatin1Char('\n'))) {
        const int eq = line.indexOf(QLatin1Char('='));
        // Lines without "=" or with nothing before it are skipped. The cut is at the first "=", so
        // "r_frame_rate=25/1" gives the value "25/1"; a key that comes twice keeps its last value.
        if (eq > 0)
            facts[line.left(eq)] = line.mid(eq + 1);
    }
    return facts;
}

// One frame of the video at `sec`, at its own size.
QImage journeyFrameAt(const QString& video, double sec, const QString& dir)
{
    // The name carries the time in whole milliseconds, so 2.4 s gives frame_2400.png and two
    // samples in one folder do not overwrite each other unless they fall in the same millisecond.
    const QString png = dir + QStringLiteral("/frame_%1.png").arg(int(sec * 1000));
    testsupport::ffmpeg({"-ss", QString::number(sec, 'f', 3), "-i", video, "-frames:v", "1", png});
    // When no picture could be written or read this is a null image, and journeyTextDistance()
    // then finds no pixel to compare and answers 255.
    return QImage(png).convertToFormat(QImage::Format_RGB32);
}

// How far the frame's pixels under the opaque pixels of `text` (placed at `at`) are from
// the text's own colours: the mean of the largest channel difference, 0 to 255.
double journeyTextDistance(const QImage& frame, const QImage& text, QPoint at)
{
    double sum = 0;
    int n = 0;
    for (int y = 0; y < text.height(); ++y)
        for (int x = 0; x < text.width(); ++x) {
            const QColor t = text.pixelColor(x, y);
            const QPoint p = at + QPoint(x, y);
            // Half-transparent edge pixels blend with the video behind them and would add distance
            // even where the text is present. Pixels beyond the frame's border have nothing to be
            // compared with.
            if (t.alpha() < 250 || !frame.rect().contains(p))
                continue;
            const QColor f = frame.pixelColor(p);
            // For a white text pixel (255, 255, 255) over a frame pixel (250, 240, 235) the
            // differences are 5, 15 and 20, and 20 is added.
            sum += std::max({std::abs(f.red() - t.red()), std::abs(f.green() - t.green()), std::abs(f.blue() - t.blue())});
            ++n;
        }
    // With 50 compared pixels or fewer the mean says too little, so the result is the largest
    // distance, "not there". This also keeps the division away from zero.
    return n > 50 ? sum / n : 255;
}

} // namespace

// Stage 1: sign-in, the user panel, the catalogue, a search, a template opened.
TEST_F(Journey, Stage1ReporterSignsInBrowsesSearchesAndOpensATemplate)
{
    signInAs("reporter", QStringLiteral("01"));
    auto* panel = waitForPage<UserPanelScreen>();
    ASSERT_TRUE(panel) << "a reporter lands on the user panel";

    // The catalogue: the home page's categories, one category, its subcategory's templates.
    auto* home = qobject_cast<HomeTabPage*>(panel->mainPage());
    ASSERT_TRUE(home);
    ASSERT_TRUE(waitUntil([&] { return home->view() == HomeTabPage::View::content; }, kScreenMs)) << home->message().toStdString();
    shot(QStringLiteral("02-user-panel"));
    QWidget* categories = home->section(QStringLiteral("categories"));
    ASSERT_TRUE(categories);
    categories->findChild<TapArea*>()->tap();
    auto* category = waitForPage<CategoryDetailScreen>();
    ASSERT_TRUE(category);
    // The category page is on show before its content has arrived, so the section is waited for
    // before the next line looks for its tap area.
    ASSERT_TRUE(waitUntil([&] { return category->sectionWidget(kWeatherSubcategory) != nullptr; }, kScreenMs));
    category->sectionWidget(kWeatherSubcategory)->findChild<TapArea*>()->tap();
    auto* sub = waitForPage<SubcategoryTemplatesScreen>();
    ASSERT_TRUE(sub);
    ASSERT_TRUE(waitUntil([&] { return sub->view() == GridBrowseScreen::View::list; }, kScreenMs));
    EXPECT_FALSE(sub->grid()->widget()->findChildren<TemplateCard*>().isEmpty());
    shot(QStringLiteral("03-catalogue"));
    // Two pages lie over the panel here, the category and its subcategory. They are popped one at
    // a time, each pop awaited, so that the next one does not hit a page still on its way out.
    while (current() != panel) {
        // A popped page may be deleted during the wait. QPointer then turns null, so the
        // comparison never rests on the address of a dead widget that a new one could have taken
        // over.
        const QPointer<QWidget> was = current();
        nav()->pop();
        ASSERT_TRUE(waitUntil([&was] { return current() != was.data(); }, kScreenMs)) << "a page did not go back";
    }

    // A search finds the one template and opens it in the editor.
    SearchBox::open(home);
    auto* search = waitForPage<SearchScreen>();
    ASSERT_TRUE(search);
    QTest::keyClicks(search->field(), kReporterTemplate);
    // The name is typed key by key, so results can be on show while a search for the fuller text
    // still runs. Both conditions together mean that the list belongs to the whole name.
    ASSERT_TRUE(waitUntil([&] { return search->view() == SearchScreen::View::results && !search->searching(); }, kScreenMs));
    // Exactly one hit is what makes index 0 in the tap below the wanted template.
    ASSERT_EQ(search->shownTemplates().size(), 1u);
    shot(QStringLiteral("04-search"));
    ASSERT_TRUE(tapTemplate(search->grid(), 0));
    auto* editor = waitForPage<EditorScreen>(kMediaMs);
    ASSERT_TRUE(editor) << "the template did not open in the editor";
    chooseLowOutputSize();
    // The size choice reaches the project later than the call returns. Stage 3 relies on it: it
    // expects a picture of 854 x 480.
    ASSERT_TRUE(waitUntil([&] { return editor->project().sizeLocked; }, kScreenMs));
    EXPECT_EQ(editor->currentStep().template_.name, kReporterTemplate);
    world().projectId = editor->project().id;
    shot(QStringLiteral("05-editor-opened"));
}

// Stage 2: a photo step and a clip step, a headline, a ticker, the station logo and
// music; saved, closed and reopened unchanged.
TEST_F(Journey, Stage2NewsEditorBuildsSavesAndReopensTheProject)
{
    auto* editor = qobject_cast<EditorScreen*>(current());
    // The stage does not navigate anywhere first: it works in the very editor stage 1 left on top,
    // and compares the id so that another project is not edited by mistake.
    ASSERT_TRUE(editor && editor->project().id == world().projectId) << "stage 1 left no editor open";
    const JourneyMedia& media = world().media;

    // Step 1: the photo and the headline.
    pickIntoVideoBox(editor, 0, {media.photo});
    // The headline is kept in the world because it is needed again: below to recognise the saved
    // file, and in stage 4 as an argument of the upload.
    world().headline = QStringLiteral("STORM HITS THE COAST");
    typeHeadline(editor, 1, world().headline);
    ASSERT_TRUE(waitUntil([&] { return !editor->currentStep().inputs()[1].textItems.empty(); }, kScreenMs));

    // Step 2, from the catalogue: the rotated phone clip and the 10-bit camera clip.
    pending_.push_back(trackedTask(editor->stepOps().showAddStepSheet(), std::make_shared<bool>()));
    auto* picker = waitForPage<TemplatePickerScreen>();
    ASSERT_TRUE(picker);
    ASSERT_TRUE(waitUntil([&] { return picker->view() == TemplatePickerScreen::View::list; }, kScreenMs));
    picker->openCategory(picker->categories().front());
    auto* category = waitForPage<CategoryDetailScreen>();
    ASSERT_TRUE(category && waitUntil([&] { return category->sectionWidget(kWeatherSubcategory) != nullptr; }, kScreenMs));
    category->sectionWidget(kWeatherSubcategory)->findChild<TapArea*>()->tap();
    auto* sub = waitForPage<SubcategoryTemplatesScreen>();
    ASSERT_TRUE(sub && waitUntil([&] { return sub->view() == GridBrowseScreen::View::list; }, kScreenMs));
    ASSERT_TRUE(tapTemplate(sub->grid(), 0));
    // The step is added while the catalogue pages may still cover the editor, so both the second
    // step and the editor being back on top are awaited before the next pick.
    ASSERT_TRUE(waitUntil([&] { return editor->project().steps.size() == 2 && current() == editor; }, kMediaMs));
    // The new step must be the selected one, since pickIntoVideoBox() and the music below are
    // meant for it and not for the photo step.
    ASSERT_EQ(editor->state().currentStepIndex, 1);
    pickIntoVideoBox(editor, 0, {media.rotated, media.tenBit});
    EXPECT_GE(normalizePrompts_, 1) << "the 10-bit clip needs converting";
    shot(QStringLiteral("06-editor-clip-step"));

    // The ticker, typed.
    editor->openPanel(EditorScreen::Panel::scroll);
    QLineEdit* ticker = nullptr;
    // The field is looked up anew on each turn of the wait, and must be visible as well as present
    // before keys are sent to it.
    ASSERT_TRUE(waitUntil([&] { return (ticker = editor->findChild<QLineEdit*>(QStringLiteral("scrollTextField"))) && ticker->isVisible(); }, kScreenMs));
    QTest::keyClicks(ticker, QStringLiteral("Roads closed along the coast"));
    // The first word is enough here to know that typing reaches the project. The whole line is
    // checked further down, in the stored file.
    ASSERT_TRUE(waitUntil([&] { return editor->project().scrollText.value_or(QString()).startsWith(QStringLiteral("Roads")); }, kScreenMs));
    shot(QStringLiteral("07-editor-ticker"));
    editor->closePanel(EditorScreen::Panel::scroll);

    // The station logo: the agency's, installed when the editor opened; shown on the step.
    ASSERT_TRUE(waitUntil([] { return GlobalLogoState::instance().logoPath.has_value(); }, kMediaMs))
        << "the agency's logo never arrived";
    editor->openPanel(EditorScreen::Panel::logo);
    ASSERT_TRUE(waitUntil([&] { return editor->findChild<LogoEditPanel*>() != nullptr; }, kScreenMs));
    EXPECT_TRUE(editor->currentStep().logoVisible);
    shot(QStringLiteral("08-editor-logo"));
    editor->closePanel(EditorScreen::Panel::logo);

    // Background music on the clip step.
    AudioPanelSeams::current().pickAudio = [music = media.music](QWidget*) -> QCoro::Task<std::optional<QString>> {
        // The answer replaces the file dialog. The captured path lives in the lambda held by the
        // seam, not in the coroutine's own frame, so the seam must stay set until the pick has
        // finished; it is reset only after the music has reached the step.
        co_return std::optional<QString>(music);
    };
    editor->openAudioEdit(QStringLiteral("bg"));
    AudioEditPanel* audio = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (audio = editor->findChild<AudioEditPanel*>()) != nullptr; }, kScreenMs));
    pending_.push_back(trackedTask(audio->pickAudio(), std::make_shared<bool>()));
    ASSERT_TRUE(waitUntil([&] { return editor->currentStep().bgMusicPath.has_value(); }, kScreenMs));
    shot(QStringLiteral("09-editor-music"));
    editor->closeAudioEdit();
    AudioPanelSeams::reset();

    // Saved by the editor itself, 2 s after the last change.
    const QString id = editor->project().id;
    // Both marks are required because a save can fall between the two edits: a file with the
    // headline alone would be an earlier state, without the music.
    ASSERT_TRUE(waitUntil([&] { return journeyStored(id).contains(world().headline.toUtf8()) && journeyStored(id).contains("music.m4a"); }, kScreenMs));

    // Closed with the back button, then reopened from the project list and closed again.
    editor->closePage();
    auto* panel = waitForPage<UserPanelScreen>();
    ASSERT_TRUE(panel);
    // Read after the editor has closed, so that anything written on closing is part of the state
    // the reopened project is compared with.
    const QByteArray saved = journeyStored(id);
    const ProjectModel project = ProjectModel::fromJson(nlohmann::ordered_json::parse(saved.toStdString()));
    ASSERT_EQ(project.steps.size(), 2u);
    // The photo counts as one of the box's video files too: one entry in the first step, two clips
    // in the second.
    EXPECT_EQ(project.steps[0].inputs()[0].videoFiles.size(), 1u);
    EXPECT_EQ(project.steps[1].inputs()[0].videoFiles.size(), 2u);
    EXPECT_EQ(project.scrollText, QStringLiteral("Roads closed along the coast"));

    panel->selectTab(UserPanelScreen::projects);
    auto* projects = qobject_cast<ProjectListPage*>(panel->mainPage());
    ASSERT_TRUE(projects);
    shot(QStringLiteral("10-project-list"));
    pending_.push_back(trackedTask(projects->openProject(id), std::make_shared<bool>()));
    auto* again = waitForPage<EditorScreen>();
    ASSERT_TRUE(again);
    ASSERT_TRUE(waitUntil([&] { return again->mounted() && again->isVisible(); }, kScreenMs));
    shot(QStringLiteral("11-editor-reopened"));
    again->closePage();
    ASSERT_TRUE(waitForPage<UserPanelScreen>());
    // The comparison is of bytes, so a changed order of keys or a default value written on
    // reopening fails it as well as changed content.
    EXPECT_EQ(journeyWithoutModifiedAt(journeyStored(id)), journeyWithoutModifiedAt(saved))
        << "a reopened project changes only its modifiedAt";
}

// Stage 3: the export of the project, probed, with the headline in its own step.
TEST_F(Journey, Stage3ExportMakesAProbedMp4WithTheHeadline)
{
    auto* panel = qobject_cast<UserPanelScreen*>(current());
    ASSERT_TRUE(panel && !world().projectId.isEmpty()) << "stage 2 left no project";
    panel->selectTab(UserPanelScreen::projects);
    auto* projects = qobject_cast<ProjectListPage*>(panel->mainPage());
    ASSERT_TRUE(projects);
    pending_.push_back(trackedTask(projects->openProject(world().projectId), std::make_shared<bool>()));
    auto* editor = waitForPage<EditorScreen>();
    ASSERT_TRUE(editor);
    // The lengths are taken from the editor before the export and are the yardstick for the file:
    // steps of 4 s and 6 s would have to give a video of 10 s.
    const double step0 = editor->getStepDurationAt(0);
    const double total = step0 + editor->getStepDurationAt(1);
    // A copy, so the text check after the export works on the step as it was exported, whatever
    // the editor does in between.
    const StepData firstStep = editor->project().steps[0];

    double best = 0;
    ExportScreen* screen = exportFromEditor(editor, &best, QStringLiteral("12-export-progress"));
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->runState().end, ExportRun::End::success) << screen->lastNotice().toStdString();
    EXPECT_DOUBLE_EQ(best, 1.0) << "progress rises to 1";
    shot(QStringLiteral("13-export-done"));
    const QString video = screen->runState().outputPath;
    ASSERT_TRUE(QFileInfo::exists(video)) << video.toStdString();
    const QString exportsDir = testsupport::run(AppDirs::filesSubDir(QStringLiteral("exports")));
    EXPECT_EQ(QFileInfo(video).absolutePath(), QFileInfo(exportsDir).absoluteFilePath()) << "in the exports folder";
    EXPECT_TRUE(QFileInfo(video).fileName().startsWith(QStringLiteral("news_"))) << video.toStdString();
    world().exportedVideo = video;

    auto picture = journeyProbe(video, QStringLiteral("v:0"));
    auto sound = journeyProbe(video, QStringLiteral("a:0"));
    // A fact ffprobe did not report reads as an empty string, or 0 as a number, and so fails its
    // own check here.
    EXPECT_EQ(picture["codec_name"], QStringLiteral("h264"));
    EXPECT_EQ(picture["pix_fmt"], QStringLiteral("yuv420p"));
    EXPECT_EQ(sound["codec_name"], QStringLiteral("aac"));
    EXPECT_EQ(picture["width"].toInt(), 854);
    EXPECT_EQ(picture["height"].toInt(), 480);
    const QStringList rate = picture["r_frame_rate"].split(QLatin1Char('/'));
    // The rate comes as a fraction: "30000/1001" gives about 29.97. Anything unreadable counts as
    // 25, which is used only for the tolerance below.
    const double fps = rate.size() == 2 && rate[1].toDouble() > 0 ? rate[0].toDouble() / rate[1].toDouble() : 25;
    // One frame and a millisecond of play: at 25 frames a second the length may be off by 0.041 s.
    EXPECT_NEAR(picture["duration"].toDouble(), total, 1.0 / fps + 1e-3) << "steps " << step0 << " + " << total - step0;

    // The headline as the export draws it, over the first step and not over the second.
    const QString work = world().home.path("text_check");
    QDir().mkpath(work);
    // Template positions are in a canvas of 1280 x 720, so the text is rendered at the scale of
    // the export, about 0.667 both ways, and its pixels can be compared one to one with a frame.
    const TextRenderResult texts = testsupport::run(
        TextRenderer::renderAllTextInputs(work, firstStep.template_.json, 854.0 / 1280.0, 480.0 / 720.0));
    // The paths are keyed by input, and the headline is input 1; without this check the lookup
    // below would throw.
    ASSERT_EQ(texts.paths.count(1), 1u);
    const QImage text = QImage(texts.paths.at(1).front()).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(text.isNull());
    const InputPosition box = firstStep.inputs()[1].position;
    // The box is scaled like the text: a corner at (100, 600) in the template lands at (67, 400)
    // in the frame.
    const QPoint at(qRound(box.x * 854.0 / 1280.0), qRound(box.y * 480.0 / 720.0));
    // Sampled while the headline stands (it slides in at 0.5 s and stays 3 s).
    const QImage first = journeyFrameAt(video, step0 * 0.4, work);
    // Taken 40% into the second step: with steps of 5 s and 6 s that is 5 + 2.4 = 7.4 s, and the
    // first sample is at 2 s.
    const QImage second = journeyFrameAt(video, step0 + (total - step0) * 0.4, work);
    const QString shots = QString::fromStdString((testsupport::buildDir() / "journey").string());
    testsupport::writePng(first, shots + QStringLiteral("/13-export-frame-step1.png"));
    testsupport::writePng(second, shots + QStringLiteral("/13-export-frame-step2.png"));
    const double inFirst = journeyTextDistance(first, text, at);
    const double inSecond = journeyTextDistance(second, text, at);
    std::printf("headline distance: first step %.1f, second step %.1f\n", inFirst, inSecond);
    EXPECT_LT(inFirst, 60) << "the headline's pixels are in the first step";
    // The second limit is relative, because the clip behind may happen to be near the text's
    // colour: 12 and 90 pass, 12 and 45 do not.
    EXPECT_GT(inSecond, inFirst + 40) << "and not in the second";
    nav()->pop();
    ASSERT_TRUE(waitForPage<EditorScreen>());
    qobject_cast<EditorScreen*>(current())->closePage();
    ASSERT_TRUE(waitForPage<UserPanelScreen>());
}

// Stage 4: the project's video through the upload queue, as the reporter sends it; the
// application is killed mid-upload and started again; the upload resumes and the Drive
// holds it once.
TEST_F(Journey, Stage4UploadResumesAfterARestart)
{
    const QString video = world().exportedVideo;
    ASSERT_TRUE(QFileInfo::exists(video)) << "stage 3 left no video";
    quitApp();
    // The fault: the upload stops at 40% of the video and the application dies there.
    demobackend::DemoServer& server = world().backend.server;
    const qint64 size = QFileInfo(video).size();
    // Set before the helper starts, so the pause is in place when its upload begins. The product
    // comes first because 2 / 5 alone is 0 in whole numbers; a video of 1,000,000 bytes stops at
    // 400,000.
    server.pauseNextUploadAt("", size * 2 / 5);

    // Starts the upload helper on the stored session. The caller owns the process, and QProcess
    // kills a child still running when it is destroyed, so a failed check leaves no helper behind.
    const auto start = [&](QStringList args) {
        auto child = std::make_unique<QProcess>();
        child->setProgram(QString::fromStdString(testsupport::builtProgram(UPLOAD_QUEUE_KILL_HELPER)));
        child->setArguments(QStringList{QString::fromStdString(world().backend.baseUrl()), "--restore-session"} + args);
        child->start();
        EXPECT_TRUE(child->waitForStarted(10000));
        return child;
    };
    auto first = start({"news", video, world().projectId, world().headline});
    // The wait also ends when the helper exits, so an early crash is reported at once and not
    // after the whole limit. The second half tells the two endings apart.
    const bool paused = waitUntil([&] { return server.waitUploadPaused(0) || first->state() == QProcess::NotRunning; }, kExportMs)
                        && first->state() != QProcess::NotRunning;
    if (!paused)
        first->kill();
    ASSERT_TRUE(paused) << "exit " << first->exitCode() << ": " << first->readAllStandardOutput().toStdString()
                        << first->readAllStandardError().toStdString();
    ::kill(pid_t(first->processId()), SIGKILL);
    ASSERT_TRUE(first->waitForFinished(30000));
    // Released only once the process is gone. Earlier, the first run could have sent the remaining
    // 60% itself, and nothing would be left to resume.
    server.releasePausedUpload();
    EXPECT_TRUE(server.storedFiles().empty()) << "nothing whole reached the Drive before the kill";

    // This run is given neither video nor project: what it sends has to come from the queue the
    // killed run left on disk.
    auto second = start({"resend"});
    ASSERT_TRUE(second->waitForFinished(kExportMs));
    const QString out = QString::fromUtf8(second->readAllStandardOutput());
    EXPECT_TRUE(out.contains(QStringLiteral("\"status\":\"done\""))) << out.toStdString() << second->readAllStandardError().toStdString();

    const auto stored = server.storedFiles();
    ASSERT_FALSE(stored.empty()) << "the upload went on after the restart";
    bool videoStored = false;
    for (const auto& file : stored) {
        // The upload may store more than the video, so every name is checked for a single copy,
        // and one of the files must have the video's exact size.
        EXPECT_EQ(server.storedCopies(file.name), 1) << file.name;
        videoStored = videoStored || file.bytes == size;
    }
    EXPECT_TRUE(videoStored) << "the whole video is on the Drive";
    EXPECT_EQ(world().backend.reportsCreated(), 1) << "one report for one upload";

    // The queue as the restarted application shows it.
    startApp();
    ASSERT_TRUE(waitForPage<UserPanelScreen>()) << "the session survives the restart";
    // The queue service lives as long as this process, while the helpers changed the queue from
    // outside. It is made to forget what it holds and load again, so the status checked is the
    // stored one.
    UploadQueueService::instance().resetForTesting();
    testsupport::run(UploadQueueService::instance().ensureLoaded());
    ASSERT_TRUE(UploadQueueService::instance().current());
    EXPECT_EQ(UploadQueueService::instance().current()->status, UploadTaskStatus::done);
    shot(QStringLiteral("14-after-restart"));
    signOutAndQuit();
}

// Stage 5: an agency exports a second template; an admin lands on the admin panel.
TEST_F(Journey, Stage5AgencyExportsAndAdminLandsOnTheAdminPanel)
{
    // If stage 4 stopped early the reporter is still signed in, and the agency's sign-in needs a
    // fresh start.
    signOutAndQuit();
    signInAs("agency", QStringLiteral("15"));
    auto* panel = waitForPage<UserPanelScreen>();
    ASSERT_TRUE(panel);
    auto* home = qobject_cast<HomeTabPage*>(panel->mainPage());
    ASSERT_TRUE(home);
    ASSERT_TRUE(waitUntil([&] { return home->view() == HomeTabPage::View::content; }, kScreenMs));
    SearchBox::open(home);
    auto* search = waitForPage<SearchScreen>();
    ASSERT_TRUE(search);
    QTest::keyClicks(search->field(), kAgencyTemplate);
    ASSERT_TRUE(waitUntil([&] { return search->view() == SearchScreen::View::results && !search->searching(); }, kScreenMs));
    ASSERT_TRUE(tapTemplate(search->grid(), 0));
    auto* editor = waitForPage<EditorScreen>(kMediaMs);
    ASSERT_TRUE(editor);
    chooseLowOutputSize();
    EXPECT_EQ(editor->currentStep().template_.name, kAgencyTemplate);
    pickIntoVideoBox(editor, 0, {world().media.photo});
    typeHeadline(editor, 1, QStringLiteral("Agency bulletin"));
    shot(QStringLiteral("16-agency-editor"));
    double best = 0;
    ExportScreen* screen = exportFromEditor(editor, &best);
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->runState().end, ExportRun::End::success) << screen->lastNotice().toStdString();
    EXPECT_EQ(journeyProbe(screen->runState().outputPath, QStringLiteral("v:0"))["codec_name"], QStringLiteral("h264"));
    shot(QStringLiteral("17-agency-export-done"));
    signOutAndQuit();

    signInAs("admin");
    ASSERT_TRUE(waitForPage<AdminPanelScreen>()) << "an admin lands on the admin panel";
    shot(QStringLiteral("18-admin-panel"));
    signOutAndQuit();
}
