// The project store: numbering and ids, defaults of a new project, refused ids, saves
// of one project in call order, duplicates and deletion.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <qcoro/qcorotask.h>

#include <set>
#include <vector>

#include "app/models/project_defaults_service.h"
#include "app/models/project_model.h"
#include "app/utils/app_dirs.h"
#include "app/models/global_logo_state.h"
#include "app/services/project_service.h"
#include "app/services/thumbnail_file_store.h"
#include "app/services/video_preprocess_service.h"
#include "app/utils/atomic_json_file.h"
#include "projects_test_support.h"

using namespace projecttest;

namespace {

// Each test works in a fresh home with a reset service; `store` is the folder that the service
// itself reports.
class ProjectStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProjectService::resetForTesting();
        store = run(ProjectService::projectsDir());
    }
    // Runs before `home` is destroyed, so no queued write outlives the folder it goes to.
    void TearDown() override { waitUntil([] { return AtomicJsonFile::pendingChains() == 0; }); }

    QString counterFile() const { return store + QStringLiteral("/next_project_number.txt"); }
    QString projectFile(const QString& id) const { return store + QLatin1Char('/') + id + QStringLiteral("/project.json"); }
    // A stored project made by hand (the store is not asked).
    void plantProject(const QString& id) const
    {
        ProjectModel p = run(ProjectService::createProject(templateSource()));
        p.id = id;
        run(ProjectService::saveProject(p));
    }
    // Creates a project and returns once its document is on disk.
    ProjectModel createAndWait(const Json& source)
    {
        ProjectModel p = run(ProjectService::createProject(source));
        const QString file = projectFile(p.id);
        // Both conditions are needed: the queue is also empty before a write has been queued, and
        // the file can exist while other writes, such as the counter's, are pending.
        EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(file) && AtomicJsonFile::pendingChains() == 0; }));
        return p;
    }

    IsolatedHome home;
    QString store;
};

// One row of the counter test: what lies in the store before a creation, and the name and exact
// counter bytes after it.
struct CounterCase {
    const char* name;
    std::optional<QByteArray> counter; // none: no counter file
    int storedProjects;
    QString expectedName;
    QByteArray expectedCounter;
};

// The file holds the number to be given out next: "12\n" yields "Project 12" and leaves "13".
// Without a usable number, and 0 is not one, it is the count of stored projects plus one: 3
// projects yield "Project 4" and leave "5".
TEST_F(ProjectStore, CounterGivesTheStoredNumberOrFallsBackToTheCountOfProjects)
{
    const std::vector<CounterCase> cases = {
        {"first ever", std::nullopt, 0, QStringLiteral("Project 1"), "2"},
        {"number with line break", QByteArray("12\n"), 0, QStringLiteral("Project 12"), "13"},
        {"not a number", QByteArray("abc"), 3, QStringLiteral("Project 4"), "5"},
        {"zero", QByteArray("0"), 3, QStringLiteral("Project 4"), "5"},
    };
    for (const CounterCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder and the service's state both go, so no number carries over from the row
        // before.
        QDir(store).removeRecursively();
        ProjectService::resetForTesting();
        store = run(ProjectService::projectsDir());
        // For the count it is enough that a document exists; its content can be an empty object.
        for (int i = 0; i < c.storedProjects; ++i)
            ASSERT_TRUE(writeFile(projectFile(QStringLiteral("p%1").arg(i)), "{}"));
        ASSERT_TRUE(QDir().mkpath(store + QStringLiteral("/no_document"))); // not counted
        if (c.counter)
            ASSERT_TRUE(writeFile(counterFile(), *c.counter));
        else
            QFile::remove(counterFile());
        const ProjectModel p = createAndWait(templateSource());
        EXPECT_EQ(p.name, c.expectedName);
        EXPECT_EQ(readFile(counterFile()), c.expectedCounter);
    }
}

// All 200 creations are started before the first is awaited, so they compete for ids and numbers.
TEST_F(ProjectStore, OverlappingCreationsGetTheirOwnFoldersAndNumbers)
{
    std::vector<QCoro::Task<ProjectModel>> tasks;
    for (int i = 0; i < 200; ++i)
        tasks.push_back(ProjectService::createProject(templateSource()));
    std::set<QString> ids;
    std::set<QString> names;
    for (auto& t : tasks) {
        const ProjectModel p = run(std::move(t));
        ids.insert(p.id);
        names.insert(p.name);
    }
    // Sets drop duplicates, so a size of 200 proves that no id or name was given twice.
    EXPECT_EQ(ids.size(), 200u);
    EXPECT_EQ(names.size(), 200u);
    // The documents may land after the tasks have ended, so the listing is polled.
    ASSERT_TRUE(waitUntil([&] { return run(ProjectService::listProjectIds()).size() == 200; }));
    EXPECT_EQ(run(ProjectService::listProjectIds()), ids);
    for (const QString& id : ids)
        EXPECT_TRUE(ProjectService::isValidId(id)) << id.toStdString();
}

TEST_F(ProjectStore, NewProjectTakesSizeRowAndStoredDefaults)
{
    // Ticker heights of the size rows; a size without a row keeps 45.
    EXPECT_EQ(createAndWait(templateSource(1080, 1080)).scrollHeight, 55);
    EXPECT_EQ(createAndWait(templateSource(1920, 1080)).scrollHeight, 45);
    // Made before defaults are stored, so it shows the built-in values; it is used again below for
    // a box with its own font.
    const ProjectModel plain = createAndWait(templateSource());
    EXPECT_EQ(plain.scrollHeight, 45);
    EXPECT_EQ(plain.scrollFontFamily, QStringLiteral("Poppins"));
    EXPECT_FALSE(plain.sizeLocked);

    ScrollDefaults scroll;
    // The colour is ARGB with the alpha in the top byte, so this value would be fully transparent.
    scroll.scrollBgColor = 0x00FF0000u; // alpha 0: the default red is used
    scroll.scrollText = QStringLiteral("Breaking");
    scroll.scrollHeight = 60;
    scroll.scrollImagePath = QStringLiteral("/nonexistent/ticker.png"); // gone: kept as it was
    // Ticker defaults and output resolution are stored under the template's size, so they reach
    // only projects of 1280x720; the font is stored without a size.
    ASSERT_TRUE(run(ProjectDefaultsService::saveScroll(QStringLiteral("1280x720"), scroll)).ok());
    ASSERT_TRUE(run(ProjectDefaultsService::saveFont(QStringLiteral("Lato"), 500, false, true)).ok());
    ASSERT_TRUE(run(ProjectDefaultsService::saveLastOutputResolution(QStringLiteral("1280x720"), 1920, 1080)).ok());

    // Repeats the template's first box, so the new project must end up with two inputs.
    Json source = templateSource();
    source["json"]["input"].push_back(source["json"]["input"][0]);
    const ProjectModel p = createAndWait(source);
    EXPECT_EQ(p.scrollBgColor, 0xFFF50000u);
    EXPECT_EQ(p.scrollText, std::optional<QString>(QStringLiteral("Breaking")));
    EXPECT_EQ(p.scrollHeight, 60);
    // Only the image is dropped because its file is missing; the text and height stored with it
    // are still taken.
    EXPECT_FALSE(p.scrollImagePath);
    EXPECT_EQ(p.scrollImagePosition, QStringLiteral("start"));
    EXPECT_EQ(p.overrideWidth, std::optional<int>(1920));
    EXPECT_EQ(p.overrideHeight, std::optional<int>(1080));
    EXPECT_EQ(p.lbandItems.size(), 0u);
    const auto& inputs = p.steps.front().inputs();
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(inputs[0].fontFamily, QStringLiteral("Lato"));
    EXPECT_EQ(inputs[0].fontWeight, 500);
    EXPECT_FALSE(inputs[0].isBold);
    EXPECT_TRUE(inputs[0].isItalic);
    // The ticker font follows the default font when nothing else set it.
    EXPECT_EQ(p.scrollFontFamily, QStringLiteral("Lato"));

    // A box whose font the user set keeps it.
    ProjectModel edited = plain.copy();
    // A reference into `edited`, so the checks below see what applying the defaults did to the
    // box.
    TemplateInput& byline = edited.steps.front().inputs().front();
    byline.fontUserSet = true;
    byline.fontFamily = QStringLiteral("Serif");
    run(ProjectService::applyStoredDefaults(edited, 1280, 720));
    EXPECT_EQ(byline.fontFamily, QStringLiteral("Serif"));
    // The weight stays too, although 500 is stored: the user's mark protects the whole font, not
    // just the family.
    EXPECT_EQ(byline.fontWeight, 700);

    // What reached the disk is what was handed out.
    const std::optional<ProjectModel> loaded = run(ProjectService::loadProject(p.id));
    ASSERT_TRUE(loaded);
    // Comparing the full JSON catches any written field that is lost or altered between saving and
    // loading.
    EXPECT_EQ(loaded->toJson(), p.toJson());
}

// A folder is planted at first + 1, the next number in line. The second id must jump over it, so
// it is at least first + 2.
TEST_F(ProjectStore, IdsAreUniqueAndSkipExistingFolders)
{
    const QString first = ProjectService::nextId();
    ASSERT_TRUE(QDir().mkpath(store + QLatin1Char('/') + QString::number(first.toLongLong() + 1)));
    const QString second = ProjectService::nextId();
    EXPECT_GT(second.toLongLong(), first.toLongLong() + 1);
    // Digits, letters of both cases and underscores are accepted. Separators, dots, blanks and the
    // empty text are refused, so an id is always a single folder name.
    for (const char* id : {"1700000000000", "agencydl_12", "A_b9"})
        EXPECT_TRUE(ProjectService::isValidId(QString::fromLatin1(id))) << id;
    for (const char* id : {"", "../x", "a/b", "..", ".", "a b", "x\\y", "p.json"})
        EXPECT_FALSE(ProjectService::isValidId(QString::fromLatin1(id))) << id;
}

TEST_F(ProjectStore, RefusedIdsTouchNothing)
{
    // Files the refused ids would reach if they were used as paths.
    const QString outside = AppDirs::files() + QStringLiteral("/x");
    ASSERT_TRUE(writeFile(outside + QStringLiteral("/project.json"), "{}"));
    ASSERT_TRUE(writeFile(store + QStringLiteral("/a/b/project.json"), "{}"));
    const QString linked = store + QStringLiteral("/linked");
    // This name would pass as plain text, but it leads out of the store to a folder with a real
    // document. The check therefore has to look at the disk as well.
    ASSERT_TRUE(QFile::link(outside, linked));
    for (const char* id : {"../x", "a/b", "", "linked"}) {
        SCOPED_TRACE(id);
        const QString text = QString::fromLatin1(id);
        EXPECT_THROW(run(ProjectService::deleteProject(text)), std::invalid_argument);
        // A valid project is created first and then given the bad id, so the id alone can be the
        // reason for the refusal.
        ProjectModel p = run(ProjectService::createProject(templateSource()));
        p.id = text;
        EXPECT_THROW(run(ProjectService::saveProject(p)), std::invalid_argument);
        // Loading answers a refused id with nothing, whereas saving and deleting throw.
        EXPECT_FALSE(run(ProjectService::loadProject(text)));
    }
    // The planted documents and the link itself must have survived all the attempts.
    EXPECT_EQ(readFile(outside + QStringLiteral("/project.json")), QByteArray("{}"));
    EXPECT_EQ(readFile(store + QStringLiteral("/a/b/project.json")), QByteArray("{}"));
    EXPECT_TRUE(QFileInfo(linked).isSymLink());
}

// The second id never had a project folder. Its cache and thumbnails must go all the same, so a
// missing folder may not end the deletion early.
TEST_F(ProjectStore, DeleteClearsCacheAndThumbnailsEvenWithoutAFolder)
{
    const ProjectModel p = createAndWait(templateSource());
    for (const QString& id : {p.id, QStringLiteral("1234")}) {
        SCOPED_TRACE(id.toStdString());
        const QString cache = VideoPreprocessService::projectCacheDir(id);
        const QString thumbs = *ThumbnailFileStore::projectDir(id);
        ASSERT_TRUE(writeFile(cache + QStringLiteral("/clip.mp4"), "v"));
        ASSERT_TRUE(writeFile(thumbs + QStringLiteral("/files/item.jpg"), "j"));
        run(ProjectService::deleteProject(id));
        EXPECT_FALSE(QFileInfo::exists(store + QLatin1Char('/') + id));
        EXPECT_FALSE(QFileInfo::exists(cache));
        EXPECT_FALSE(QFileInfo::exists(thumbs));
    }
    // Neither deletion may leave an entry behind, nor create one for "1234".
    EXPECT_TRUE(run(ProjectService::listProjectIds()).empty());
}

// Twenty saves, "v0" to "v19", are called without waiting. Each must keep the name it was called
// with, and the last call must be the last to reach the file.
TEST_F(ProjectStore, UnawaitedSavesOfOneProjectLandInCallOrder)
{
    ProjectModel p = createAndWait(templateSource());
    std::vector<QCoro::Task<void>> saves;
    for (int i = 0; i < 20; ++i) {
        p.name = QStringLiteral("v%1").arg(i);
        saves.push_back(ProjectService::saveProject(p));
    }
    p.name = QStringLiteral("changed after the last call"); // the save took its copy already
    // Awaiting only collects the results; the order was settled by the calls.
    for (auto& s : saves)
        run(std::move(s));
    EXPECT_EQ(run(ProjectService::loadProject(p.id))->name, QStringLiteral("v19"));
}

// The copy gets a new id, a name ending in " (Copy)" and its own document.
TEST_F(ProjectStore, DuplicateCopiesTheStoredOrTheGivenProject)
{
    ProjectModel p = createAndWait(templateSource());
    const ProjectModel copy = run(ProjectService::duplicateProject(p));
    EXPECT_NE(copy.id, p.id);
    EXPECT_EQ(copy.name, p.name + QStringLiteral(" (Copy)"));
    EXPECT_TRUE(run(ProjectService::loadProject(copy.id)));

    // With the stored document gone, the duplicate can only come from the object passed in, which
    // the changed name proves.
    run(ProjectService::deleteProject(p.id));
    p.name = QStringLiteral("Only in memory");
    const ProjectModel fromMemory = run(ProjectService::duplicateProject(p));
    EXPECT_EQ(run(ProjectService::loadProject(fromMemory.id))->name, QStringLiteral("Only in memory (Copy)"));
}

// The failure must reach the caller as an exception and leave no half-made project in the store.
TEST_F(ProjectStore, CreationFailsForASourceWithoutTemplateBody)
{
    const Json bad = {{"id", "t"}, {"name", "no body"}};
    EXPECT_THROW(run(ProjectService::createProject(bad)), std::exception);
    EXPECT_TRUE(run(ProjectService::listProjectIds()).empty());
}

// The stored settings name a logo file that does not exist, so after loading the state must hold
// no path.
TEST(GlobalLogoInit, LoadsOnceAndDropsALogoWhoseFileIsGone)
{
    IsolatedHome home;
    ASSERT_TRUE(run(ProjectDefaultsService::saveGlobalLogoMeta(0, true, QStringLiteral("/nonexistent/logo.png"),
                                                              std::nullopt, std::nullopt, 1))
                    .ok());
    // Both calls are made before either is awaited, so the second meets a load in progress; both
    // tasks must still come to an end.
    auto first = GlobalLogoState::init();
    auto second = GlobalLogoState::init(); // shares the running load
    run(std::move(first));
    run(std::move(second));
    EXPECT_FALSE(GlobalLogoState::instance().logoPath);
}

} // namespace
