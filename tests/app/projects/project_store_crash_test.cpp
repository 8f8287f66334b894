// The project store against crashes and damaged files: a save killed at any moment
// leaves one whole version, and a document that does not parse is listed, kept
// byte for byte and only changed by the user's restore.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <random>
#include <set>

#include "app/models/project_model.h"
#include "app/services/project_service.h"
#include "app/services/thumbnail_file_store.h"
#include "app/utils/atomic_json_file.h"
#include "projects_test_support.h"
#include "support/test_paths.h"

using namespace projecttest;

namespace {

// The tests share one store with a separate helper process, which inherits this process's
// environment. Nothing is cached from an earlier test, since the service is reset before it is
// asked for its folder.
class ProjectCrash : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProjectService::resetForTesting();
        store = run(ProjectService::projectsDir());
    }

    // Runs the helper to its end or its death.
    void runHelper(const QStringList& args)
    {
        QProcess child;
        child.setProgram(QString::fromStdString(testsupport::builtProgram(PROJECT_STORE_CRASH_HELPER)));
        child.setArguments(args);
        child.start();
        // Starting is asynchronous; this tells a program that could not be started from one that
        // died later, which is an expected end here.
        ASSERT_TRUE(child.waitForStarted(30000)) << child.errorString().toStdString();
        // The result is not used: the call also returns false for a child that has already ended.
        // The state below decides.
        child.waitForFinished(120000);
        ASSERT_EQ(child.state(), QProcess::NotRunning);
    }

    // The stored project is one of the two versions, whole.
    void expectOneWholeVersion(const std::string& when)
    {
        SCOPED_TRACE(when);
        const std::optional<ProjectModel> p = run(ProjectService::loadProject(QStringLiteral("1000")));
        ASSERT_TRUE(p);
        ASSERT_TRUE(p->name == QLatin1String("A") || p->name == QLatin1String("B")) << p->name.toStdString();
        // Ties the name to the text: "A" must come with 'a's only. A new name beside old text, or
        // a text cut short, fails one of the checks that follow.
        const QChar fill = p->name.at(0).toLower();
        ASSERT_TRUE(p->scrollText);
        // The same number of characters as the helper writes, 2,097,152.
        EXPECT_EQ(p->scrollText->size(), 2 * 1024 * 1024);
        EXPECT_EQ(p->scrollText->count(fill), p->scrollText->size());
        // Loading one project is not enough; the listing must not report its document as damaged
        // either.
        const ProjectListing listing = run(ProjectService::loadProjectListing());
        EXPECT_TRUE(listing.damaged.empty());
    }

    IsolatedHome home;
    QString store;
};

// After the seed, the helper saves B completely and is killed while it saves A. Either version may
// therefore be found, but never a mixture.
TEST_F(ProjectCrash, SaveKilledAtEveryWriterPointLeavesOneWholeVersion)
{
    runHelper({QStringLiteral("seed")});
    expectOneWholeVersion("after the seed");
    // The store is not seeded again, so each round also has to cope with whatever files the
    // previous kill left behind.
    for (const char* point : {"before_tmp", "mid_write", "before_rename", "after_rename"}) {
        runHelper({QStringLiteral("point"), QString::fromLatin1(point)});
        expectOneWholeVersion(point);
    }
}

TEST_F(ProjectCrash, SaveKilledAtRandomMomentsLeavesOneWholeVersion)
{
    runHelper({QStringLiteral("seed")});
    // A fixed seed repeats the same delays in each run, though where a kill lands still depends on
    // the machine.
    std::mt19937 random(20261217);
    for (int round = 0; round < 20; ++round) {
        QProcess child;
        child.setProgram(QString::fromStdString(testsupport::builtProgram(PROJECT_STORE_CRASH_HELPER)));
        child.setArguments({QStringLiteral("loop")});
        child.start();
        ASSERT_TRUE(child.waitForStarted(30000));
        // The helper prints after its first save, so from here on one whole version exists and
        // further saves are under way.
        ASSERT_TRUE(child.waitForReadyRead(60000)) << "the helper never saved";
        // Waits 0 to 149 ms, to spread the kills over different stages of a save.
        QThread::msleep(random() % 150);
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        // The child must be gone before the store is read, or it could still be writing. An
        // already finished child makes the wait return false, hence the second condition.
        ASSERT_TRUE(child.waitForFinished(30000) || child.state() == QProcess::NotRunning);
        expectOneWholeVersion("round " + std::to_string(round));
    }
}

// Three projects play three parts: `good` stays readable, `cut` loses half its document but has a
// backup, and `brace` has neither a readable document nor a backup. Each operation in turn must
// leave the damaged bytes alone until a restore is asked for.
TEST_F(ProjectCrash, DamagedDocumentsAreListedKeptAndRestoredOnlyOnRequest)
{
    ProjectModel good = run(ProjectService::createProject(templateSource()));
    ProjectModel cut = run(ProjectService::createProject(templateSource()));
    ProjectModel brace = run(ProjectService::createProject(templateSource()));
    cut.name = QStringLiteral("Cut");
    brace.name = QStringLiteral("Brace");
    for (ProjectModel* p : {&good, &cut, &brace})
        run(ProjectService::saveProject(*p));
    // A second save of each leaves a readable backup behind.
    run(ProjectService::saveProject(cut));
    // A write still in the queue could replace the damage done by hand below.
    ASSERT_TRUE(waitUntil([] { return AtomicJsonFile::pendingChains() == 0; }));

    const QString cutFile = store + QLatin1Char('/') + cut.id + QStringLiteral("/project.json");
    const QString braceFile = store + QLatin1Char('/') + brace.id + QStringLiteral("/project.json");
    const QByteArray whole = readFile(cutFile);
    // Half of a JSON object lacks its closing brace, so it cannot parse.
    const QByteArray half = whole.left(whole.size() / 2);
    ASSERT_TRUE(writeFile(cutFile, half));
    ASSERT_TRUE(writeFile(braceFile, "{"));
    QFile::remove(braceFile + QStringLiteral(".bak"));

    // Compares whole contents, so even a harmless-looking rewrite of a damaged file would show.
    const auto checkUntouched = [&](const std::string& after) {
        SCOPED_TRACE(after);
        EXPECT_EQ(readFile(cutFile), half);
        EXPECT_EQ(readFile(braceFile), QByteArray("{"));
    };

    const ProjectListing listing = run(ProjectService::loadProjectListing());
    ASSERT_EQ(listing.projects.size(), 1u);
    EXPECT_EQ(listing.projects.front().id, good.id);
    ASSERT_EQ(listing.damaged.size(), 2u);
    for (const DamagedProject& d : listing.damaged) {
        EXPECT_FALSE(d.reason.isEmpty());
        // Expects true for `cut` and false for `brace`, whose backup was removed.
        EXPECT_EQ(d.backupReadable, d.id == cut.id) << d.id.toStdString();
    }
    EXPECT_EQ(run(ProjectService::loadAllProjects()).size(), 1u);
    // A readable backup is not loaded silently in place of the document.
    EXPECT_FALSE(run(ProjectService::loadProject(cut.id)));
    checkUntouched("a listing");

    good.name = QStringLiteral("Saved again");
    run(ProjectService::saveProject(good));
    checkUntouched("a save of another project");

    // The ids given to the sweep decide whose thumbnails stay. Damaged projects must be among
    // them, or a later restore would find its thumbnails deleted.
    const std::set<QString> ids = run(ProjectService::listProjectIds());
    EXPECT_TRUE(ids.count(cut.id) && ids.count(brace.id));
    ASSERT_TRUE(writeFile(*ThumbnailFileStore::projectDir(cut.id) + QStringLiteral("/files/x.jpg"), "j"));
    run(ThumbnailFileStore::sweepStale(ids));
    EXPECT_TRUE(QFileInfo::exists(*ThumbnailFileStore::projectDir(cut.id) + QStringLiteral("/files/x.jpg")));
    checkUntouched("a thumbnail sweep");

    // Dropping the service's state within the same home stands for a restart: the damage has to be
    // found again from the files.
    ProjectService::resetForTesting();
    store = run(ProjectService::projectsDir());
    EXPECT_EQ(run(ProjectService::loadProjectListing()).damaged.size(), 2u);
    checkUntouched("a restart");

    EXPECT_FALSE(run(ProjectService::restoreDamagedProject(brace.id))); // no usable backup
    EXPECT_EQ(readFile(braceFile), QByteArray("{"));
    EXPECT_FALSE(run(ProjectService::restoreDamagedProject(good.id))); // not damaged

    // The restore brings back the name "Cut" from the backup and sets the broken half aside under
    // a "damaged-" name, so nothing is lost.
    ASSERT_TRUE(run(ProjectService::restoreDamagedProject(cut.id)));
    const std::optional<ProjectModel> back = run(ProjectService::loadProject(cut.id));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, QStringLiteral("Cut"));
    const QStringList kept = QDir(QFileInfo(cutFile).path()).entryList({QStringLiteral("project.json.damaged-*")});
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(readFile(QFileInfo(cutFile).path() + QLatin1Char('/') + kept.front()), half);
    // Only `brace` is left.
    EXPECT_EQ(run(ProjectService::loadProjectListing()).damaged.size(), 1u);
}

} // namespace
