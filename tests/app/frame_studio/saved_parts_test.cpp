// Saved parts: a kept part saved in the bound project under a name with a thumbnail of
// its first frame, optionally cut from the clip; written with the project (newest
// first), refused with a clear message when the project cannot be written or none is
// open; and taken back as the foreground. The naming and list sheets are pictured.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "app/models/project_model.h"
#include "app/models/saved_video_part.h"
#include "app/screens/studio_editor/save_part_sheet.h"
#include "app/screens/studio_editor/studio_editor_controller.h"
#include "app/screens/studio_editor/studio_editor_screen.h"
#include "app/screens/studio_editor/studio_saved_parts.h"
#include "app/services/project_service.h"
#include "app/services/saved_parts_store.h"
#include "app/widgets/notice.h"
#include "app/widgets/saved_parts_sheet.h"
#include "frame_studio_support.h"
#include "support/event_wait.h"
#include "support/isolated_home.h"
#include "support/run_task.h"

using namespace framestudiotest;
using testsupport::waitUntil;

namespace {

// The naming sheet answers `answer` and records what it offered.
struct NamingAnswers {
    std::optional<SavePartResult> answer;
    QString offeredName;
    bool offeredRemove = false;
    NamingAnswers()
    {
        SavePartSheet::setOpener([this](QWidget*, QString name, bool canRemove,
                                        double) -> QCoro::Task<std::optional<SavePartResult>> {
            offeredName = name;
            offeredRemove = canRemove;
            co_return answer;
        });
    }
    ~NamingAnswers() { SavePartSheet::setOpener({}); }
};

class SavedParts : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProjectService::resetForTesting();
        clip = home.path("clip.mp4");
        ASSERT_TRUE(makeClip(clip, 6));
        project = std::make_unique<ProjectModel>(QStringLiteral("p_saved"), QStringLiteral("Saved"), QDateTime::currentDateTime(),
                                                 QDateTime::currentDateTime(), std::vector<StepData>{}, 45, true);
        SavedPartsStore::instance().bind(project.get());
        StudioEditorScreen::Request r;
        r.data.fgPath = clip;
        r.data.fgDurationSec = 6;
        r.data.fgSegments = {{0, 2}, {2, 4}, {4, 6}};
        r.data.bgPath = home.path("bg.png");
        screen = std::make_unique<StudioEditorScreen>(r);
        screen->resize(1000, 900);
        screen->show();
    }
    void TearDown() override
    {
        screen.reset();
        SavedPartsStore::instance().unbind();
    }
    QString notice() const
    {
        Notice* n = Notice::current(screen.get());
        return n ? n->text() : QString();
    }
    Json storedParts() const
    {
        QFile f(testsupport::run(ProjectService::projectsDir()) + "/p_saved/project.json");
        if (!f.open(QIODevice::ReadOnly))
            return Json();
        return Json::parse(f.readAll().toStdString()).value("savedParts", Json::array());
    }

    testsupport::IsolatedHome home;
    Plugin plugin;
    QString clip;
    std::unique_ptr<ProjectModel> project;
    std::unique_ptr<StudioEditorScreen> screen;
};

TEST_F(SavedParts, SavedNewestFirstWithNamesThumbsAndRemoval)
{
    NamingAnswers naming;
    naming.answer = SavePartResult{"  Intro  ", false};
    testsupport::run(screen->savedParts().saveSegmentForReuse(1));
    EXPECT_EQ(naming.offeredName, "Part 1");
    EXPECT_TRUE(naming.offeredRemove);
    EXPECT_EQ(notice(), "Saved \"Intro\"");
    ASSERT_EQ(project->savedParts.size(), 1u);
    const SavedVideoPart first = project->savedParts[0];
    EXPECT_EQ(first.studio.fgSegments, (std::vector<StudioSegment>{{2, 4}}));
    EXPECT_FALSE(first.studio.bgPath);
    ASSERT_TRUE(first.thumb);
    const auto jpeg = first.thumbBytes();
    ASSERT_TRUE(jpeg);
    EXPECT_TRUE(jpeg->startsWith("\xFF\xD8")) << "a JPEG";

    // Blanks only: the default name. Delete & Save cuts the part from the clip.
    naming.answer = SavePartResult{"   ", true};
    testsupport::run(screen->savedParts().saveSegmentForReuse(0));
    EXPECT_EQ(naming.offeredName, "Part 2");
    EXPECT_EQ(notice(), "Saved \"Part 2\" · part removed from clip");
    EXPECT_EQ(screen->controller().model().data.effectiveSegments().size(), 2u);

    const Json stored = storedParts();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0]["name"], "Part 2") << "newest first";
    EXPECT_EQ(stored[1]["name"], "Intro");

    project->savedParts.push_back(first); // three now
    naming.answer.reset();                // cancelled: nothing saved
    testsupport::run(screen->savedParts().saveSegmentForReuse(0));
    EXPECT_EQ(naming.offeredName, "Part 4");
    EXPECT_EQ(project->savedParts.size(), 3u);
}

TEST_F(SavedParts, OnlyOnePartOffersNoDeleteAndSave)
{
    NamingAnswers naming;
    naming.answer = SavePartResult{"Only", true};
    screen->controller().model().data.fgSegments = {};
    testsupport::run(screen->savedParts().saveSegmentForReuse(0));
    EXPECT_FALSE(naming.offeredRemove);
    EXPECT_EQ(notice(), "Saved \"Only\"") << "the only part stays in the clip";
}

TEST_F(SavedParts, AFailedWriteOrNoProjectSavesNothingVisibly)
{
    NamingAnswers naming;
    naming.answer = SavePartResult{"Lost", false};
    const QString dir = testsupport::run(ProjectService::projectsDir());
    // The project's folder cannot be made (a file holds its name; permissions do not
    // stop a test run as root).
    QFile blocker(dir + "/p_saved");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    testsupport::run(screen->savedParts().saveSegmentForReuse(0));
    EXPECT_FALSE(notice().startsWith("Saved")) << notice().toStdString();
    EXPECT_TRUE(notice().contains("Could not save")) << notice().toStdString();

    SavedPartsStore::instance().unbind();
    naming.offeredName.clear();
    testsupport::run(screen->savedParts().saveSegmentForReuse(0));
    EXPECT_TRUE(naming.offeredName.isEmpty()) << "no sheet without a project";
    EXPECT_EQ(notice(), "Open a project to save parts for reuse");
}

TEST_F(SavedParts, ThumbnailNeedsAWholeFrame)
{
    FrameForgeService::Frame f;
    f.width = 4;
    f.height = 2;
    f.rgba = QByteArray(4 * 2 * 4 - 1, '\x7F');
    EXPECT_FALSE(StudioSavedParts::thumbB64FromFrame(f)) << "one byte short";
    f.rgba.append('\x7F');
    EXPECT_TRUE(StudioSavedParts::thumbB64FromFrame(f));
    f.width = 0;
    EXPECT_FALSE(StudioSavedParts::thumbB64FromFrame(f));
    const SavedVideoPart noThumb("x", 1, StudioData{}, std::nullopt);
    EXPECT_FALSE(noThumb.toJson().contains("thumb"));
}

TEST_F(SavedParts, APartTakenBackBecomesTheForeground)
{
    StudioData partStudio;
    partStudio.fgPath = clip;
    partStudio.fgDurationSec = 6;
    partStudio.fgSegments = {{1, 3}};
    partStudio.fgCropW = 100;
    partStudio.fgCropH = 50;
    project->savedParts.insert(project->savedParts.begin(), SavedVideoPart("Back", 5, partStudio, std::nullopt));
    SavedPartsSheet::setPicker([&](QWidget*) -> QCoro::Task<std::optional<SavedVideoPart>> { co_return project->savedParts[0]; });
    StudioEditorModel& m = screen->controller().model();
    m.scrubSec = 1.5;
    m.selLayer = StudioEditorModel::Layer::background;
    StudioSavedParts::setSourceChooser([](QWidget*, int n) -> QCoro::Task<std::optional<StudioSavedParts::Source>> {
        EXPECT_EQ(n, 1);
        co_return StudioSavedParts::Source::saved;
    });
    testsupport::run(screen->savedParts().chooseForegroundSource());
    EXPECT_EQ(m.data.fgSegments, (std::vector<StudioSegment>{{1, 3}}));
    EXPECT_EQ(m.data.fgCropW, 100);
    EXPECT_EQ(m.scrubSec, 0);
    EXPECT_EQ(m.selLayer, StudioEditorModel::Layer::foreground);
    EXPECT_TRUE(m.data.bgPath) << "the background stays";
    EXPECT_TRUE(screen->controller().preview().starting() || screen->controller().preview().loading())
        << "the preview restarts on the new foreground";
    screen->controller().undo();
    EXPECT_EQ(m.data.fgSegments.size(), 3u);

    // A part whose file is gone changes nothing.
    project->savedParts[0].studio.fgPath = home.path("gone.mp4");
    testsupport::run(screen->savedParts().pickSavedPartForFg());
    EXPECT_EQ(notice(), "Original file not found — can't reuse this part.");
    EXPECT_EQ(m.data.fgSegments.size(), 3u);
    SavedPartsSheet::setPicker({});
    StudioSavedParts::setSourceChooser({});
}

TEST_F(SavedParts, SheetsPictured)
{
    project->savedParts.push_back(SavedVideoPart("Opening shot", 5, screen->controller().segmentStudio(0), std::nullopt));
    auto pick = SavedPartsSheet::pick(screen.get());
    SavedPartsSheet* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = screen->findChild<SavedPartsSheet*>()) != nullptr; }, 3000));
    EXPECT_EQ(SavedPartsSheet::subtitleOf(project->savedParts[0]), "0:02  ·  0:00 – 0:02");
    testsupport::saveShot(screen.get(), "saved_parts_sheet");
    sheet->findChild<QPushButton*>("savedPart_0")->click();
    ASSERT_TRUE(waitUntil([&] { return pick.isReady(); }, 3000));

    auto naming = SavePartSheet::open(screen.get(), "Part 2", true, 2.04);
    SavePartSheet* named = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (named = screen->findChild<SavePartSheet*>()) != nullptr; }, 3000));
    EXPECT_TRUE(named->findChild<QLabel*>("savePartInfo")->text().startsWith("2.0s  ·  reuse later"));
    testsupport::saveShot(screen.get(), "save_part_sheet");
    named->findChild<QPushButton*>("savePartDeleteAndSave")->click();
    ASSERT_TRUE(waitUntil([&] { return naming.isReady(); }, 3000));
}

} // namespace
