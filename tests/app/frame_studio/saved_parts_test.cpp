// Saved parts: a kept part saved in the bound project under a name with a thumbnail of
// its first frame, optionally cut from the clip; written with the project (newest
// first), refused with a clear message when the project cannot be written or none is
// open; and taken back as the foreground. The naming and list sheets are pictured.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "app/config/app_theme.h"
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
#include "support/reading_contrast.h"
#include "support/real_input.h"
#include "support/run_task.h"

using namespace framestudiotest;
using testsupport::waitUntil;

namespace {

// The naming sheet answers `answer` and records what it offered.
struct NamingAnswers {
    // Read each time the sheet opens, so a test can change it between saves. An unset value acts
    // as a cancelled sheet.
    std::optional<SavePartResult> answer;
    QString offeredName;
    bool offeredRemove = false;
    NamingAnswers()
    {
        SavePartSheet::setOpener([this](QWidget*, QString name, bool canRemove,
                                        double) -> QCoro::Task<std::optional<SavePartResult>> {
            // Recorded before answering, so a cancelled sheet still shows what it offered. A name
            // left untouched means the sheet was not opened.
            offeredName = name;
            offeredRemove = canRemove;
            co_return answer;
        });
    }
    // The opener is static and points at this object, so it has to be emptied before the object is
    // gone.
    ~NamingAnswers() { SavePartSheet::setOpener({}); }
};

// Gives each test a 6 second clip split into three parts, a project bound to the store and a shown
// editor. Only tests that create a NamingAnswers replace the naming sheet; the others get the real
// one.
class SavedParts : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProjectService::resetForTesting();
        clip = home.path("clip.mp4");
        // A fatal failure here makes gtest skip the test body, so no test runs with a half-built
        // editor.
        ASSERT_TRUE(makeClip(clip, 6));
        project = std::make_unique<ProjectModel>(QStringLiteral("p_saved"), QStringLiteral("Saved"), QDateTime::currentDateTime(),
                                                 QDateTime::currentDateTime(), std::vector<StepData>{}, 45, true);
        // The store gets a plain pointer while the fixture keeps ownership, so the store has to be
        // unbound before the project is freed.
        SavedPartsStore::instance().bind(project.get());
        StudioEditorScreen::Request r;
        r.data.fgPath = clip;
        r.data.fgDurationSec = 6;
        // Three touching parts of 2 seconds, addressed below by the indexes 0 to 2.
        r.data.fgSegments = {{0, 2}, {2, 4}, {4, 6}};
        r.data.bgPath = home.path("bg.png");
        screen = std::make_unique<StudioEditorScreen>(r);
        screen->resize(1000, 900);
        screen->show();
    }
    void TearDown() override
    {
        // The screen goes first, while the project is still bound, and the store lets go of the
        // project before the fixture's members are destroyed.
        screen.reset();
        SavedPartsStore::instance().unbind();
    }
    // Gives an empty text when no notice is up, so a comparison fails with a readable message and
    // no null is followed.
    QString notice() const
    {
        Notice* n = Notice::current(screen.get());
        return n ? n->text() : QString();
    }
    // Reads the project file itself, not the model in memory, so it shows what was really written.
    // A project without the key counts as an empty list.
    Json storedParts() const
    {
        QFile f(testsupport::run(ProjectService::projectsDir()) + "/p_saved/project.json");
        if (!f.open(QIODevice::ReadOnly))
            return Json();
        return Json::parse(f.readAll().toStdString()).value("savedParts", Json::array());
    }

    // Members are destroyed from the bottom up, so the home folder, declared first, outlasts the
    // screen and the project that use files in it.
    testsupport::IsolatedHome home;
    Plugin plugin;
    QString clip;
    std::unique_ptr<ProjectModel> project;
    std::unique_ptr<StudioEditorScreen> screen;
};

TEST_F(SavedParts, SavedNewestFirstWithNamesThumbsAndRemoval)
{
    NamingAnswers naming;
    // The blanks around the name are there to be trimmed: the notice and the stored name below are
    // plain "Intro".
    naming.answer = SavePartResult{"  Intro  ", false};
    testsupport::run(screen->savedParts().saveSegmentForReuse(1));
    // The number is the count of saved parts plus one, not the index of the part. Nothing is saved
    // yet, so part index 1 is still offered as "Part 1".
    EXPECT_EQ(naming.offeredName, "Part 1");
    EXPECT_TRUE(naming.offeredRemove);
    EXPECT_EQ(notice(), "Saved \"Intro\"");
    ASSERT_EQ(project->savedParts.size(), 1u);
    // A copy, because the next save puts its part at the front of the list and a reference into
    // the vector would no longer be good.
    const SavedVideoPart first = project->savedParts[0];
    // Only the chosen range goes into the saved part. The background of the editor is left out, as
    // the next check shows.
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
    // Cutting part 0 from the three leaves two in the clip.
    EXPECT_EQ(screen->controller().model().data.effectiveSegments().size(), 2u);

    const Json stored = storedParts();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0]["name"], "Part 2") << "newest first";
    EXPECT_EQ(stored[1]["name"], "Intro");

    // Added to the model alone, just to raise the count to 3, so the next offered name is "Part
    // 4".
    project->savedParts.push_back(first); // three now
    naming.answer.reset();                // cancelled: nothing saved
    testsupport::run(screen->savedParts().saveSegmentForReuse(0));
    EXPECT_EQ(naming.offeredName, "Part 4");
    // Still the three from before, as a cancelled sheet adds nothing.
    EXPECT_EQ(project->savedParts.size(), 3u);
}

TEST_F(SavedParts, OnlyOnePartOffersNoDeleteAndSave)
{
    NamingAnswers naming;
    // Asks for removal although the sheet does not offer it, so the save itself has to ignore the
    // request.
    naming.answer = SavePartResult{"Only", true};
    // With no segments listed the whole clip counts as one part, which is why index 0 can still be
    // saved.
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
    // Cleared because the failed save above did open the sheet. Only then does an empty name prove
    // that no sheet came up.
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
    // RGBA takes 4 bytes a pixel, so a 4x2 frame needs 32 bytes and this one has 31.
    f.rgba = QByteArray(4 * 2 * 4 - 1, '\x7F');
    EXPECT_FALSE(StudioSavedParts::thumbB64FromFrame(f)) << "one byte short";
    f.rgba.append('\x7F');
    EXPECT_TRUE(StudioSavedParts::thumbB64FromFrame(f));
    // A width of 0 would need 0 bytes, so the 32 byte buffer passes a pure length check. An empty
    // size has to be refused separately.
    f.width = 0;
    EXPECT_FALSE(StudioSavedParts::thumbB64FromFrame(f));
    const SavedVideoPart noThumb("x", 1, StudioData{}, std::nullopt);
    // A missing thumbnail leaves the key out of the JSON altogether and does not write a null.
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
    // Put straight into the model at the front, where the picker below takes it; nothing is
    // written to the project file.
    project->savedParts.insert(project->savedParts.begin(), SavedVideoPart("Back", 5, partStudio, std::nullopt));
    // Looks at the list when it is called, so the second pick further down sees the changed path.
    // It refers to this test's fixture and is emptied at the end.
    SavedPartsSheet::setPicker([&](QWidget*) -> QCoro::Task<std::optional<SavedVideoPart>> { co_return project->savedParts[0]; });
    StudioEditorModel& m = screen->controller().model();
    // The time and the layer are set away from what the pick should leave behind, so the later
    // checks can tell that both were reset.
    m.scrubSec = 1.5;
    m.selLayer = StudioEditorModel::Layer::background;
    StudioSavedParts::setSourceChooser([](QWidget*, int n) -> QCoro::Task<std::optional<StudioSavedParts::Source>> {
        EXPECT_EQ(n, 1);
        co_return StudioSavedParts::Source::saved;
    });
    // Goes the whole way: the chooser answers "saved", the picker hands over the part, and the
    // part replaces the foreground.
    testsupport::run(screen->savedParts().chooseForegroundSource());
    EXPECT_EQ(m.data.fgSegments, (std::vector<StudioSegment>{{1, 3}}));
    EXPECT_EQ(m.data.fgCropW, 100);
    EXPECT_EQ(m.scrubSec, 0);
    EXPECT_EQ(m.selLayer, StudioEditorModel::Layer::foreground);
    EXPECT_TRUE(m.data.bgPath) << "the background stays";
    // The preview starts asynchronously, so either state is accepted, depending on how far it has
    // come.
    EXPECT_TRUE(screen->controller().preview().starting() || screen->controller().preview().loading())
        << "the preview restarts on the new foreground";
    // A single undo brings back the three original parts, so taking a part back counts as one
    // step.
    screen->controller().undo();
    EXPECT_EQ(m.data.fgSegments.size(), 3u);

    // A part whose file is gone changes nothing.
    project->savedParts[0].studio.fgPath = home.path("gone.mp4");
    testsupport::run(screen->savedParts().pickSavedPartForFg());
    EXPECT_EQ(notice(), "Original file not found — can't reuse this part.");
    EXPECT_EQ(m.data.fgSegments.size(), 3u);
    // Both hooks are static and would otherwise carry over into later tests.
    SavedPartsSheet::setPicker({});
    StudioSavedParts::setSourceChooser({});
}

TEST(SavedPartsStoreBinding, ListenersHearOnlyRealChanges)
{
    SavedPartsStore& store = SavedPartsStore::instance();
    // The store is shared by the whole process, so it is brought to a known state before the
    // listener is connected and counting starts.
    store.unbind();
    ProjectModel a(QStringLiteral("a"), QStringLiteral("A"), QDateTime::currentDateTime(), QDateTime::currentDateTime(), {}, 45, true);
    ProjectModel b(QStringLiteral("b"), QStringLiteral("B"), QDateTime::currentDateTime(), QDateTime::currentDateTime(), {}, 45, true);
    int heard = 0;
    const auto c = QObject::connect(&store, &SavedPartsStore::changed, [&] { ++heard; });
    struct Step {
        const char* name;
        std::function<void()> act;
        // A running total since the start, not the number of signals from this one step.
        int heardAfter;
    };
    // Going from a to b directly gives one signal, not one for letting go and one for binding. The
    // last steps leave the store unbound, so it keeps no pointer to the two local projects.
    const Step steps[] = {
        {"unbind with nothing bound", [&] { store.unbind(); }, 0},
        {"bind a", [&] { store.bind(&a); }, 1},
        {"bind a again", [&] { store.bind(&a); }, 1},
        {"bind b", [&] { store.bind(&b); }, 2},
        {"unbind", [&] { store.unbind(); }, 3},
        {"unbind again", [&] { store.unbind(); }, 3},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(heard, step.heardAfter) << step.name;
    }
    // The store outlives this test but the counter does not, so the listener must be taken off
    // before the counter is gone.
    QObject::disconnect(c);
}

TEST(SavedPartsClock, MinutesAndSeconds)
{
    // Seconds are rounded before they are split: 59.6 becomes 60 and shows as 1:00, not 0:60,
    // while 75.4 becomes 75 and shows as 1:15. Negative times show as zero.
    const std::pair<double, const char*> cases[] = {{75.4, "1:15"}, {5, "0:05"}, {59.6, "1:00"}, {0, "0:00"}, {-3, "0:00"}};
    for (const auto& [sec, text] : cases)
        EXPECT_EQ(SavedPartsSheet::mmss(sec), text) << sec;
}

// The removals go from cancelled to failed to confirmed, and each step counts on the list the step
// before it left behind.
TEST_F(SavedParts, RemovingFromTheSheetAsksAndKeepsListAndFileTogether)
{
    // The two parts exist only in memory at first. The project file is first written by the
    // confirmed removal further down.
    project->savedParts.push_back(SavedVideoPart("Opening shot", 5, screen->controller().segmentStudio(0), std::nullopt));
    StudioData trim = screen->controller().segmentStudio(1);
    trim.trimOnly = true;
    project->savedParts.push_back(SavedVideoPart("Second \"take\" with a very long name that is cut", 6, trim, std::nullopt));
    bool answer = false;
    QString asked;
    // Reads the answer through a reference at each click, so the test switches from cancel to
    // confirm by changing one variable.
    SavedPartsSheet::setConfirmForTesting([&](const QString& name) {
        asked = name;
        return answer;
    });
    // The pick is left pending here and only finished at the end, while the test works the open
    // sheet.
    auto pick = SavedPartsSheet::pick(screen.get());
    SavedPartsSheet* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = screen->findChild<SavedPartsSheet*>()) != nullptr; }, 10000));
    // Length first, then the range within the source clip.
    EXPECT_EQ(SavedPartsSheet::subtitleOf(project->savedParts[0]), "0:02  ·  0:00 – 0:02");
    ASSERT_TRUE(sheet->findChild<QLabel*>("savedPartsCount"));
    EXPECT_EQ(sheet->findChild<QLabel*>("savedPartsCount")->text(), "2");
    QList<QLabel*> tags = sheet->findChildren<QLabel*>("savedPartKind");
    ASSERT_EQ(tags.size(), 2);
    testsupport::saveShot(screen.get(), "saved_parts_sheet");
    // Rows of an earlier build linger hidden until deleted: only shown ones count.
    const auto removeButton = [&](int i) -> QToolButton* {
        for (QToolButton* b : sheet->findChildren<QToolButton*>(QStringLiteral("savedPartRemove_%1").arg(i)))
            if (b->isVisible())
                return b;
        return nullptr;
    };

    // Cancelled: nothing removed.
    removeButton(1)->click();
    // Runs the event loop for a moment, so a removal started by mistake would have happened before
    // the checks.
    testsupport::spin(50);
    // The question carries the full name, even where the row shows it cut.
    EXPECT_EQ(asked, "Second \"take\" with a very long name that is cut");
    EXPECT_EQ(project->savedParts.size(), 2u);
    // Confirmed but the project cannot be written: said so, and the part is back.
    answer = true;
    SavedPartsStore::setWriterForTesting([](const ProjectModel&) -> QCoro::Task<void> {
        throw std::runtime_error("disk full");
        // Never reached, but it makes the lambda a coroutine. The exception then comes out where
        // the task is awaited, as with a real failed write, and not at the call.
        co_return;
    });
    removeButton(0)->click();
    ASSERT_TRUE(waitUntil([&] { return notice() == "Could not remove the part. Please try again."; }, 10000));
    ASSERT_EQ(project->savedParts.size(), 2u);
    EXPECT_EQ(project->savedParts[0].name, "Opening shot") << "back in its place";
    // The real writer has to be back before the next removals, which are checked in the file.
    SavedPartsStore::setWriterForTesting({});
    // Confirmed twice: the file follows, and the last removal leaves the empty text.
    ASSERT_TRUE(waitUntil([&] { return removeButton(0) != nullptr; }, 10000)) << "rows of the new build are shown";
    removeButton(0)->click();
    // Waits for the rebuilt row as well as the shorter list, because the next click needs the new
    // button.
    ASSERT_TRUE(waitUntil([&] { return project->savedParts.size() == 1u && removeButton(0); }, 10000));
    EXPECT_EQ(storedParts().size(), 1u);
    removeButton(0)->click();
    ASSERT_TRUE(waitUntil([&] {
        const QLabel* empty = sheet->findChild<QLabel*>("savedPartsEmpty");
        return empty && empty->isVisible();
    }, 3000));
    EXPECT_EQ(storedParts().size(), 0u);
    testsupport::saveShot(screen.get(), "saved_parts_sheet_empty");
    // Closes the sheet without choosing a part, which lets the pending pick finish.
    sheet->finish(-1);
    // The pick must be done before the fixture destroys the screen it was opened on.
    ASSERT_TRUE(waitUntil([&] { return pick.isReady(); }, 10000));
    // The hook refers to local variables of this test, so it may not stay installed after it.
    SavedPartsSheet::setConfirmForTesting({});
}

TEST_F(SavedParts, SavePartSheetAnswers)
{
    struct Case {
        const char* shot;
        bool offerDelete;
        const char* press; // object name, or "" for Enter in the field
        // Comes back exactly as typed: "  Intro " keeps its blanks and an empty text stays empty.
        // Trimming and the default name are left to the save that uses the answer.
        QString typed;
        // No value stands for a cancelled sheet.
        std::optional<SavePartResult> want;
    };
    const Case cases[] = {
        {"save_part_sheet", true, "savePartDeleteAndSave", "Part 2", SavePartResult{"Part 2", true}},
        {"save_part_sheet_no_delete", false, "", "  Intro ", SavePartResult{"  Intro ", false}},
        {nullptr, false, "savePartSave", "", SavePartResult{"", false}},
        {nullptr, true, "savePartCancel", "x", std::nullopt},
    };
    for (const Case& c : cases) {
        // The outer optional says whether the sheet has answered at all, the inner one whether it
        // was saved or cancelled.
        std::optional<std::optional<SavePartResult>> answered;
        // Kept in a named variable because a coroutine lambda reads its captures from the lambda
        // object, which has to live until the coroutine ends.
        auto namingBody = [&]() -> QCoro::Task<void> {
            // The 2.04 seconds are shown with one decimal, hence the "2.0s" checked below.
            auto open = SavePartSheet::open(screen.get(), "Part 2", c.offerDelete, 2.04);
            answered = co_await open;
        };
        auto naming = namingBody();
        SavePartSheet* named = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (named = screen->findChild<SavePartSheet*>()) != nullptr; }, 10000));
        // Without the offer the button does not exist at all; it is not merely disabled.
        EXPECT_EQ(named->findChild<QPushButton*>("savePartDeleteAndSave") != nullptr, c.offerDelete);
        EXPECT_TRUE(named->findChild<QLabel*>("savePartInfo")->text().startsWith("2.0s  ·  reuse later from \"Add file\""));
        named->field()->setText(c.typed);
        if (c.shot)
            testsupport::saveShot(screen.get(), c.shot);
        if (*c.press)
            named->findChild<QPushButton*>(c.press)->click();
        else
            emit named->field()->returnPressed();
        ASSERT_TRUE(waitUntil([&] { return answered.has_value(); }, 10000));
        const std::optional<SavePartResult> got = *answered;
        // Fatal on purpose: the block below reads the wanted value whenever there is an answer,
        // which is valid only if both agree.
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.press;
        if (got) {
            EXPECT_EQ(got->name, c.want->name);
            EXPECT_EQ(got->removeFromClip, c.want->removeFromClip);
        }
        // The sheet can outlast its answer for a moment. Without this wait the next round's search
        // could find the old sheet.
        ASSERT_TRUE(waitUntil([&] { return screen->findChild<SavePartSheet*>() == nullptr; }, 10000));
    }
}

// The naming sheet's line and buttons read on the sheet's card in both appearances.
TEST_F(SavedParts, SavePartSheetReadsInLightAndDark)
{
    for (const bool dark : {false, true}) {
        // Applied before the sheet opens, so the sheet is built with the colours under test.
        AppTheme::apply(dark ? AppTheme::buildDark() : AppTheme::buildLight());
        bool closed = false;
        auto namingBody = [&]() -> QCoro::Task<void> {
            auto open = SavePartSheet::open(screen.get(), "Part 2", true, 3.0);
            co_await open;
            closed = true;
        };
        auto naming = namingBody();
        SavePartSheet* named = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (named = screen->findChild<SavePartSheet*>()) != nullptr; }, 10000));
        ASSERT_TRUE(waitUntil([&] { return named->findChild<QLabel*>("savePartInfo")->isVisible(); }, 10000));
        testsupport::spin(100);
        // The helper returns its findings as text, so an empty text means none, and a failure
        // prints them.
        EXPECT_EQ(testsupport::readingFaultsOf(named->card()).toStdString(), "") << (dark ? "dark" : "light");
        // Only "Save" is filled; "Delete & Save" is the outlined second choice, so its face
        // inside the border shows the card, not the primary fill.
        auto* both = named->findChild<QPushButton*>("savePartDeleteAndSave");
        const QImage face = both->grab().toImage();
        const QColor inside = face.pixelColor(8, face.height() / 2);
        // rgb() leaves out the alpha value, so only the colour itself is compared.
        EXPECT_NE(inside.rgb(), AppTheme::current().colors.primary.rgb()) << (dark ? "dark" : "light");
        testsupport::clickOn(named->findChild<QPushButton*>("savePartCancel"));
        // The coroutine writes to a variable of this loop round, so it has to finish before the
        // round ends, and the old sheet must be gone before the next search.
        ASSERT_TRUE(waitUntil([&] { return closed && screen->findChild<SavePartSheet*>() == nullptr; }, 10000));
    }
    // The theme belongs to the whole application and the loop ends on dark, so light is put back
    // for the tests that follow.
    AppTheme::apply(AppTheme::buildLight());
}

// The list sheet's count, rows and empty text read on the sheet in both appearances.
TEST_F(SavedParts, SavedPartsSheetReadsInLightAndDark)
{
    for (const bool withParts : {true, false}) {
        // Each half starts from an empty list, so the second one shows the empty text.
        project->savedParts.clear();
        if (withParts)
            project->savedParts.push_back(
                SavedVideoPart("Opening shot", 5, screen->controller().segmentStudio(0), std::nullopt));
        for (const bool dark : {false, true}) {
            AppTheme::apply(dark ? AppTheme::buildDark() : AppTheme::buildLight());
            auto pick = SavedPartsSheet::pick(screen.get());
            SavedPartsSheet* sheet = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (sheet = screen->findChild<SavedPartsSheet*>()) != nullptr; }, 10000));
            ASSERT_TRUE(waitUntil([&] { return sheet->findChild<QLabel*>("savedPartsCount")->isVisible(); }, 10000));
            testsupport::spin(100);
            EXPECT_EQ(testsupport::readingFaultsOf(sheet->card()).toStdString(), "")
                << (dark ? "dark" : "light") << (withParts ? ", one part" : ", empty");
            sheet->finish(-1);
            // Waits for both the finished pick and the vanished sheet, so the next appearance
            // finds its own sheet and not this one.
            ASSERT_TRUE(waitUntil([&] { return pick.isReady() && !screen->findChild<SavedPartsSheet*>(); }, 10000));
        }
    }
    AppTheme::apply(AppTheme::buildLight());
}

} // namespace
