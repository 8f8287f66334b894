// The live studio's project store as the projects page and the studio use it: listing
// order and skipped files, rename, duplicate, delete and refused ids, the one-time move
// of the single scene book, the active project and the coalescing scene-save queue.
#include "project_list_support.h"

#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <set>

#include "app/services/settings_service.h"

using namespace projectlist;

namespace {

// Runs the live project service against real files in a home folder made for each test, with
// damaged or foreign files written by hand where they are needed. File operations come back as
// tasks: run() waits for one, while a task left waiting stays queued, which is how the tests make
// saves, renames and deletes overlap. Results are read back through load() and list() or straight
// from the folder. The settings hold the active project and the old scene book, and the tests
// follow how both tie in with the files.
class LiveProjectStore : public ::testing::Test {
protected:
    // Puts the real rename back even when a failed assertion ends a test early; otherwise a
    // stalling replacement would stay in force for the tests after it.
    void TearDown() override { AtomicJsonFile::setRenameFunctionForTesting({}); }

    testsupport::IsolatedHome home;
};

// Seven files lie in the folder and three are listed. A file without an id, one that holds an
// array, one whose id differs from its name and a temporary file are passed over without making
// the listing fail.
TEST_F(LiveProjectStore, ListsNewestFirstAndSkipsWhatItCannotTrust)
{
    const LiveProject older = storeLive("Older", 1, 3600);
    const LiveProject newer = storeLive("Newer", 2);
    const QString dir = LiveProjectService::folder();
    testsupport::writeFile(dir + "/noid.json", QByteArray(R"({"name": "x"})"));
    testsupport::writeFile(dir + "/list.json", QByteArray("[1, 2]"));
    testsupport::writeFile(dir + "/other.json", QByteArray(R"({"id": "not_other", "name": "moved"})"));
    // Listed despite the capital extension. The blank name is shown as "Live project", and the
    // date in 2020 puts it last.
    testsupport::writeFile(dir + "/CAPS.JSON", QByteArray(R"({"id": "CAPS", "name": "  ", "modifiedAt": "2020-01-01T00:00:00"})"));
    testsupport::writeFile(dir + "/left.json.tmp", QByteArray(R"({"id": "left"})"));

    const std::vector<LiveProject> all = run(LiveProjectService::list());
    QStringList names;
    for (const LiveProject& p : all)
        names << p.name;
    EXPECT_EQ(names, (QStringList{"Newer", "Older", "Live project"}));
    EXPECT_EQ(all[0].sceneCount(), 2);
    // A record under another file's name is not listed, and not touched either.
    EXPECT_EQ(testsupport::readFile(dir + "/other.json"), QByteArray(R"({"id": "not_other", "name": "moved"})"));
}

// The count adds the lengths of the two "scenes" arrays, so 3 and 2 give 5. A side whose scenes
// are not an array adds nothing, which makes the second case 0 + 2. A book that is not an object,
// is empty or does not parse counts as 0 instead of failing.
TEST_F(LiveProjectStore, SceneCountReadsBothSidesAndForgivesTheRest)
{
    const struct {
        const char* book;
        int scenes;
    } cases[] = {
        {R"({"landscape": {"scenes": [1, 2, 3]}, "portrait": {"scenes": [1, 2]}})", 5},
        {R"({"landscape": {"scenes": {}}, "portrait": {"scenes": [1, 2]}})", 2},
        {R"([1, 2])", 0},
        {"", 0},
        {"not json", 0},
    };
    for (const auto& c : cases) {
        LiveProject p;
        p.scenes = QString::fromUtf8(c.book);
        EXPECT_EQ(p.sceneCount(), c.scenes) << c.book;
    }
}

TEST_F(LiveProjectStore, RenameDuplicateAndDelete)
{
    const LiveProject p = storeLive("  ", 1);
    EXPECT_EQ(p.name, QStringLiteral("My Live Show"));
    // A name of spaces alone is ignored and the old one stays; other names are stored without
    // their outer spaces.
    run(LiveProjectService::rename(p.id, QStringLiteral("   ")));
    EXPECT_EQ(run(LiveProjectService::load(p.id))->name, QStringLiteral("My Live Show"));
    run(LiveProjectService::rename(p.id, QStringLiteral("  Morning  ")));
    EXPECT_EQ(run(LiveProjectService::load(p.id))->name, QStringLiteral("Morning"));

    const std::optional<LiveProject> copy = run(LiveProjectService::duplicate(p.id));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->name, QStringLiteral("Morning copy"));
    EXPECT_NE(copy->id, p.id);
    EXPECT_EQ(copy->scenes, p.scenes);
    // Duplicating an unknown id gives no value and creates nothing.
    EXPECT_FALSE(run(LiveProjectService::duplicate(QStringLiteral("lp_missing"))));

    run(LiveProjectService::remove(p.id));
    EXPECT_FALSE(run(LiveProjectService::load(p.id)));
    // The copy has a file of its own, so it survives the removal of the original.
    EXPECT_EQ(run(LiveProjectService::list()).size(), 1u);
}

TEST_F(LiveProjectStore, IdsOutsideTheFolderAreRefused)
{
    const LiveProject p = storeLive("Show", 0);
    // One level above the project folder, exactly where the id "../x" would lead if it were joined
    // to the path. Its id matches its file name, so the file itself gives no reason to turn it
    // down.
    const QString outside = LiveProjectService::folder() + "/../x.json";
    testsupport::writeFile(outside, QByteArray(R"({"id": "x", "name": "outside"})"));
    for (const QString& id : {QStringLiteral("../x"), QStringLiteral("a/b"), QString(), QStringLiteral("..")}) {
        EXPECT_FALSE(run(LiveProjectService::load(id))) << id.toStdString();
        // Neither call returns anything to check, so their refusal shows only in the outside file
        // keeping its place and its bytes.
        run(LiveProjectService::rename(id, QStringLiteral("hijack")));
        run(LiveProjectService::remove(id));
    }
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_EQ(testsupport::readFile(outside), QByteArray(R"({"id": "x", "name": "outside"})"));
}

// Anchored at both ends: "2026-03-04T05:06:07.089" fits, but a trailing Z, an offset or
// microseconds would not.
const QString kLiveStoredTimeForm = QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}$)");

TEST_F(LiveProjectStore, FilesKeepTheirFormAndIdsNeverRepeat)
{
    const LiveProject p = storeLive("Show", 1);
    const Json stored = Json::parse(testsupport::readFile(LiveProjectService::folder() + "/" + p.id + ".json").toStdString());
    std::vector<std::string> keys;
    for (const auto& [key, value] : stored.items())
        keys.push_back(key);
    // The order counts as well as the names. It can hold only while Json keeps keys as they were
    // inserted; sorted keys would put createdAt first.
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "createdAt", "modifiedAt", "scenes"}));
    // Local time to the millisecond, without a zone.
    const QRegularExpression form(kLiveStoredTimeForm);
    EXPECT_TRUE(form.match(QString::fromStdString(stored["createdAt"].get<std::string>())).hasMatch())
        << stored["createdAt"];
    EXPECT_TRUE(form.match(QString::fromStdString(stored["modifiedAt"].get<std::string>())).hasMatch());

    // Times written with microseconds, or without fractions, read back.
    const auto read = LiveProject::fromJson(Json::parse(
        R"({"id": "lp_1_2", "createdAt": "2026-03-04T05:06:07.089457", "modifiedAt": "2026-03-04T05:06:07"})"));
    ASSERT_TRUE(read);
    // The fraction .089457 is cut to 89 milliseconds. A time without a fraction reads as zero
    // milliseconds and is written back as .000.
    EXPECT_EQ(read->createdAt, QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89)));
    EXPECT_EQ(LiveProjectService::timeText(read->modifiedAt), "2026-03-04T05:06:07.000");

    // Many ids within one tick stay distinct and keep the "lp_<ms>_<µs field>" form.
    std::set<QString> ids;
    const QRegularExpression idForm(QStringLiteral(R"(^lp_\d{13}_(0|[1-9]\d{0,2})$)"));
    // The last part runs from 0 to 999 without leading zeros, so one millisecond value has room
    // for 1000 ids. Making 2000 in a tight loop therefore also tests what happens when that room
    // runs out.
    for (int i = 0; i < 2000; ++i) {
        const QString id = LiveProjectService::newId();
        EXPECT_TRUE(idForm.match(id).hasMatch()) << id.toStdString();
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 2000u);
}

// One starting state of the data folder and settings, and whether the old scene book should become
// a project from there.
struct LiveMigrationCase {
    const char* label;
    // No value means the setting was never written, which differs from a stored but empty book.
    std::optional<QString> setting;          // live_scenes
    std::vector<const char*> folderFiles;    // present before the first use
    bool migrates;
};

// A stored book is already moved when list() runs, so the listing shows one project before
// active() is called. With nothing stored the list stays empty and active() makes the first
// project. A project file already on disk prevents the move, while temporary and backup files do
// not count as projects.
TEST_F(LiveProjectStore, TheSingleSceneBookMovesIntoAProjectOnce)
{
    const LiveMigrationCase cases[] = {
        {"nothing stored", std::nullopt, {}, true},
        {"a stored book", QStringLiteral(R"({"landscape":{"scenes":[1]}})"), {}, true},
        {"only temporary and backup files", QStringLiteral("book"),
         {"a.json.tmp", "b.json.tmp.77-1-2", "c.json.bak"}, true},
        {"a project on disk", QStringLiteral("book"), {"lp_1_2.json"}, false},
    };
    for (const LiveMigrationCase& c : cases) {
        SCOPED_TRACE(c.label);
        testsupport::IsolatedHome fresh; // the move runs once per data folder
        if (c.setting)
            run(SettingsService::write(QStringLiteral("live_scenes"), c.setting));
        // Every file gets the same content, so a temporary or backup file wrongly taken for a
        // project would show up under the name "Kept".
        for (const char* name : c.folderFiles)
            testsupport::writeFile(LiveProjectService::folder() + "/" + name,
                                   QByteArray(R"({"id": "lp_1_2", "name": "Kept"})"));
        // The projects page lists before the studio ever opens: nothing is made for it.
        EXPECT_EQ(run(LiveProjectService::list()).size(), c.setting || c.folderFiles.size() == 1 ? 1u : 0u);
        const LiveProject first = run(LiveProjectService::active());
        EXPECT_EQ(first.name, c.migrates ? QStringLiteral("My Live Show") : QStringLiteral("Kept"));
        if (c.migrates) {
            // With nothing stored the new project starts with an empty book.
            EXPECT_EQ(first.scenes, c.setting.value_or(QString()));
        }
        EXPECT_EQ(run(SettingsService::getLiveActiveProject()), first.id);
        // Asking again must return the same project and add no second one, as the count below
        // confirms.
        EXPECT_EQ(run(LiveProjectService::active()).id, first.id);
        EXPECT_EQ(run(LiveProjectService::list()).size(), 1u);
        // Since the old setting is left in place, its presence cannot be what tells whether the
        // move has been done.
        EXPECT_EQ(run(SettingsService::getLiveScenes()), c.setting) << "the old value stays";
    }
}

TEST_F(LiveProjectStore, ActiveFallsBackToTheNewestWhenTheStoredOneIsGone)
{
    const LiveProject older = storeLive("Older", 0, 3600);
    const LiveProject newer = storeLive("Newer", 0);
    // The stored choice wins over age: the older project is active for as long as it exists.
    run(SettingsService::setLiveActiveProject(older.id));
    EXPECT_EQ(run(LiveProjectService::active()).id, older.id);
    run(LiveProjectService::remove(older.id));
    EXPECT_EQ(run(LiveProjectService::active()).id, newer.id);
    // The fallback is also written to the settings, so they no longer name the deleted project.
    EXPECT_EQ(run(SettingsService::getLiveActiveProject()), newer.id);
}

TEST_F(LiveProjectStore, SavesHandedOverTogetherAreWrittenOnceWithTheNewestText)
{
    const LiveProject p = storeLive("Show", 0, 3600);
    // The counter is a running total, so it is read after the project is stored and only the
    // difference is compared.
    const int before = LiveProjectService::writeCountForTesting();
    // Not waited for, so the second save finds this one still pending. The two become one write
    // carrying the newer text.
    auto first = LiveProjectService::saveScenes(p.id, QStringLiteral("first"));
    auto second = LiveProjectService::saveScenes(p.id, QStringLiteral("second"));
    // Waiting for the last save is enough, because the queue finishes in order. The task is moved
    // in because it cannot be copied.
    run(std::move(second));
    EXPECT_TRUE(first.isReady()) << "the tail completes after every earlier save";
    EXPECT_EQ(LiveProjectService::writeCountForTesting() - before, 1);
    const std::optional<LiveProject> saved = run(LiveProjectService::load(p.id));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->scenes, QStringLiteral("second"));
    // Compared as text because the file keeps milliseconds only. A save changes the scenes and
    // modifiedAt but leaves createdAt alone.
    EXPECT_EQ(LiveProjectService::timeText(saved->createdAt), LiveProjectService::timeText(p.createdAt));
    EXPECT_GT(saved->modifiedAt, p.modifiedAt);

    // Another project's save between them keeps the order and writes both.
    const LiveProject other = storeLive("Other", 0);
    LiveProjectService::saveScenes(p.id, QStringLiteral("third"));
    LiveProjectService::saveScenes(other.id, QStringLiteral("other"));
    // The two saves above are left unawaited; being queued earlier, they are done once this one
    // is. The expected texts show that "third" did not land after "fourth" and that the other
    // project's save was not swallowed.
    run(LiveProjectService::saveScenes(p.id, QStringLiteral("fourth")));
    EXPECT_EQ(run(LiveProjectService::load(p.id))->scenes, QStringLiteral("fourth"));
    EXPECT_EQ(run(LiveProjectService::load(other.id))->scenes, QStringLiteral("other"));
}

TEST_F(LiveProjectStore, QueuedSavesNeitherUndoARenameNorBringBackADeletedProject)
{
    const LiveProject renamed = storeLive("Before", 0);
    LiveProjectService::saveScenes(renamed.id, QStringLiteral("book"));
    run(LiveProjectService::rename(renamed.id, QStringLiteral("After")));
    // A save must put the scenes into the record as it is on disk now. One that wrote back a copy
    // taken before the rename would bring the name "Before" back.
    run(LiveProjectService::saveScenes(renamed.id, QStringLiteral("book 2")));
    EXPECT_EQ(run(LiveProjectService::load(renamed.id))->name, QStringLiteral("After"));
    EXPECT_EQ(run(LiveProjectService::load(renamed.id))->scenes, QStringLiteral("book 2"));

    // A rename handed over while a save is between reading and writing the file waits
    // for that save, so neither the new name nor the new scene book is lost.
    const LiveProject racing = storeLive("Before", 0);
    // Counts the renames still to be refused. The first call sees 1, returns EBUSY and leaves 0;
    // the next sees 0 and performs the real rename, so the save gets through on its second try.
    int busy = 1;
    AtomicJsonFile::setRenameFunctionForTesting([&busy](const char* from, const char* to) {
        return busy-- > 0 ? EBUSY : (std::rename(from, to) == 0 ? 0 : errno);
    });
    auto racingSave = LiveProjectService::saveScenes(racing.id, QStringLiteral("racing book"));
    // Reaching 0 shows that the save has come as far as moving its file into place, so the project
    // rename below is handed over in the middle of the write and not before it.
    ASSERT_TRUE(testsupport::waitUntil([&] { return busy <= 0; }, 5000)) << "the save stalls in its write";
    run(LiveProjectService::rename(racing.id, QStringLiteral("After")));
    run(std::move(racingSave));
    // The replacement refers to the local busy, so it is taken out once the save has finished and
    // before that variable goes away.
    AtomicJsonFile::setRenameFunctionForTesting({});
    EXPECT_EQ(run(LiveProjectService::load(racing.id))->name, QStringLiteral("After"));
    EXPECT_EQ(run(LiveProjectService::load(racing.id))->scenes, QStringLiteral("racing book"));
    // Removed so that the closing check of the folder has just one project left to expect.
    run(LiveProjectService::remove(racing.id));

    const QString dir = LiveProjectService::folder();
    const LiveProject savedThenDeleted = storeLive("A", 0);
    // First order: the save is queued and the delete follows, so the save must not put the file
    // back once it is gone.
    LiveProjectService::saveScenes(savedThenDeleted.id, QStringLiteral("book"));
    run(LiveProjectService::remove(savedThenDeleted.id));
    const LiveProject deletedThenSaved = storeLive("B", 0);
    // Second order: the delete is handed over first but not waited for, and the save after it
    // finds no project to write to.
    auto removing = LiveProjectService::remove(deletedThenSaved.id);
    run(LiveProjectService::saveScenes(deletedThenSaved.id, QStringLiteral("book")));
    const LiveProject goneOutside = storeLive("C", 0);
    auto saving = LiveProjectService::saveScenes(goneOutside.id, QStringLiteral("book"));
    // Third case: the file disappears without the service being told. The save already handed over
    // must not create it again from what it holds.
    QFile::remove(dir + "/" + goneOutside.id + ".json");
    run(std::move(saving));
    for (const LiveProject& p : {savedThenDeleted, deletedThenSaved, goneOutside})
        EXPECT_FALSE(QFile::exists(dir + "/" + p.id + ".json")) << p.name.toStdString();
    QStringList left = QDir(dir).entryList({"*.json"}, QDir::Files);
    // The exact list also rules out stray project files left under any other name.
    EXPECT_EQ(left, QStringList{renamed.id + ".json"});
}

} // namespace
