/*
 * Puts AtomicJsonFile through crashes, damaged files, failing renames and queued writes, and
 * compares the files on disk afterwards byte for byte or as parsed JSON. The fixture gives each
 * test a path in its private folder, where a test writes good documents through the class, plants
 * damage directly with spit, and reads back through the class or with slurp. Crashes need a second
 * process, so those tests start the helper program and let SIGKILL end it. Rename failures, retry
 * delays and temporary names are steered through static hooks, which outlast a test unless
 * TearDown puts them back.
 */
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <csignal>
#include <cerrno>
#include <filesystem>
#include <random>
#include <vector>

#include "app/utils/atomic_json_file.h"
#include "core_test_env.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

QString qs(const fs::path& p)
{
    return QString::fromStdString(p.string());
}

// Runs the asynchronous read to its end in a nested event loop. An unreadable document comes back
// as null and not as an exception, which matters here because waitFor does not return when its
// task raises.
Json readNow(const fs::path& p)
{
    auto task = AtomicJsonFile::read(qs(p));
    return QCoro::waitFor(task);
}

// Waits until the writes queued for this path are done, including those whose task objects were
// dropped without being awaited.
void flushNow(const fs::path& p)
{
    auto task = AtomicJsonFile::flush(qs(p));
    QCoro::waitFor(task);
}

// Counts by the ".tmp." part of the name alone, so temporary files of other stores in the same
// folder count too. The folder must exist, because directory_iterator throws on a missing one.
int tempFilesIn(const fs::path& dir)
{
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".tmp.") != std::string::npos)
            ++n;
    return n;
}

// Every debug line the writer prints while it lives.
class LogCapture {
public:
    // Messages go to the list only while this object lives and are not passed on to the earlier
    // handler, which is kept here so that the destructor can put it back.
    LogCapture() { previous_ = qInstallMessageHandler(&LogCapture::handle); }
    ~LogCapture() { qInstallMessageHandler(previous_); }
    // Static because a Qt message handler is a plain function that receives no object. The list
    // therefore outlives the capture, and TearDown empties it so that one test's messages cannot
    // satisfy the next test's search.
    static QStringList& lines()
    {
        static QStringList all;
        return all;
    }
    bool contains(const QString& part) const
    {
        for (const QString& l : lines())
            if (l.contains(part))
                return true;
        return false;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext&, const QString& msg) { lines() << msg; }
    QtMessageHandler previous_;
};

class AtomicJsonFileTest : public CoreEnvTest {
protected:
    // The texts of the main file's kept-aside copies.
    static std::vector<std::string> asideCopies(const fs::path& main)
    {
        std::vector<std::string> texts;
        // Searching with rfind from position 0 can match only at the start of the name, so this is
        // a prefix test: "doc.json.unreadable-1" counts, "doc.json.bak" does not. Directory order
        // is unspecified, so a test that expects several copies would have to sort them first.
        for (const auto& e : fs::directory_iterator(main.parent_path()))
            if (e.path().filename().string().rfind(main.filename().string() + ".unreadable-", 0) == 0)
                texts.push_back(slurp(e.path()));
        return texts;
    }
    void TearDown() override
    {
        // The hooks are static and several of them capture a test's local variables by reference.
        // Those variables are gone once the test body ends, so the hooks must be removed before
        // another test writes. A null rename function brings the real rename back.
        AtomicJsonFile::setRenameFunctionForTesting(nullptr);
        AtomicJsonFile::setRetryDelayScaleForTesting(1.0);
        AtomicJsonFile::setTempSuffixFunctionForTesting(nullptr);
        LogCapture::lines().clear();
    }
    // Only names the path. The "store" folder does not exist yet, and it is the first write or
    // spit that creates it.
    fs::path file() const { return tmp / "store" / "doc.json"; }
};

// ---- crash safety: a child process killed at every point of a write ----------------------

struct CrashCase {
    // Must be a name that the writer hands to its crash hook. With any other text the helper
    // finishes its write normally and the CrashExit expectation fails.
    const char* point;
    // True only once the rename has happened: until then the main name still belongs to the old
    // document, however much of the new one is already in the temporary file.
    bool newDocumentExpected;
};

class AtomicJsonCrashTest : public AtomicJsonFileTest, public ::testing::WithParamInterface<CrashCase> {};

TEST_P(AtomicJsonCrashTest, NextReadGivesTheOldOrTheNewDocumentNeverATornOne)
{
    const Json oldDoc = {{"version", 1}, {"items", Json::array({"a", "b"})}};
    // A large new document so the "mid_write" point leaves a real half-written file.
    Json newDoc = {{"version", 2}, {"blob", std::string(100000, 'x')}};
    // The old document is written by this process, so the child starts from a whole main file and
    // has something to lose.
    AtomicJsonFile::writeSync(qs(file()), oldDoc);

    QProcess child;
    child.setProgram(QString::fromStdString(testsupport::builtProgram(ATOMIC_JSON_CRASH_HELPER)));
    // The document travels as one command line argument. At a little over 100,000 bytes it fits
    // under Linux's limit of 131,072 bytes for a single argument, so a much larger blob would stop
    // the child from starting.
    child.setArguments({qs(file()), QString::fromLatin1(GetParam().point), QString::fromStdString(newDoc.dump())});
    child.start();
    ASSERT_TRUE(child.waitForStarted(30000)) << child.errorString().toStdString();
    child.waitForFinished(30000); // false for a process that crashed
    ASSERT_EQ(child.state(), QProcess::NotRunning);
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << "the helper should have been killed at " << GetParam().point;

    const Json got = readNow(file());
    EXPECT_TRUE(got == (GetParam().newDocumentExpected ? newDoc : oldDoc)) << "version read: " << got.value("version", -1);
    // The main file itself is whole (never served torn, whatever the backup holds).
    EXPECT_TRUE(Json::accept(slurp(file())));
}

// The crash point doubles as the test's name suffix, so it may hold only letters, digits and
// underscores and must be unique in the list.
INSTANTIATE_TEST_SUITE_P(CrashPoints, AtomicJsonCrashTest,
                         ::testing::Values(CrashCase{"before_tmp", false}, CrashCase{"mid_write", false},
                                           CrashCase{"before_rename", false}, CrashCase{"after_rename", true}),
                         [](const auto& info) { return std::string(info.param.point); });

// The counterpart of the crash cases: "none" matches no crash point, so the helper exits normally.
// This shows that a CrashExit there comes from the hook and not from a helper that cannot run at
// all.
TEST_F(AtomicJsonFileTest, HelperWithoutCrashWritesTheDocument)
{
    QProcess child;
    child.setProgram(QString::fromStdString(testsupport::builtProgram(ATOMIC_JSON_CRASH_HELPER)));
    child.setArguments({qs(file()), QStringLiteral("none"), QStringLiteral("{\"k\":1}")});
    child.start();
    ASSERT_TRUE(child.waitForFinished(30000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(readNow(file()), Json({{"k", 1}}));
    EXPECT_EQ(slurp(file()), "{\"k\":1}");
}

// Killed at random moments over and over, as a desktop that loses power would be: each
// later read finds a whole document, and temporary files do not pile up because every
// run removes those of the runs before it.
TEST_F(AtomicJsonFileTest, KilledAtRandomMomentsLeavesAWholeDocumentAndNoPileOfTemporaryFiles)
{
    // The fixed seed repeats the same series of delays in each run. The moment of the kill still
    // varies with the machine's speed.
    std::mt19937 random(20261217);
    const Json base = {{"blob", std::string(50000, 'x')}};
    long highest = 0;
    for (int round = 0; round < 30; ++round) {
        QProcess child;
        child.setProgram(QString::fromStdString(testsupport::builtProgram(ATOMIC_JSON_CRASH_HELPER)));
        child.setArguments({qs(file()), QStringLiteral("loop"), QString::fromStdString(base.dump())});
        child.start();
        ASSERT_TRUE(child.waitForStarted(30000));
        // Killed somewhere inside its stream of writes, however slow the machine is.
        ASSERT_TRUE(child.waitForReadyRead(30000)) << "the helper never wrote";
        // Waits 0 to 39 ms. The helper prints "writing" only after its first write has finished,
        // so a whole document is on disk before the kill, even with a delay of 0.
        QThread::msleep(random() % 40);
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        // waitForFinished can answer false although the process is gone, so the state is accepted
        // as proof as well.
        ASSERT_TRUE(child.waitForFinished(30000) || child.state() == QProcess::NotRunning);

        // One file may remain, the one the child was filling when it was killed. A second would
        // mean that this round's child did not remove what the round before had left.
        EXPECT_LE(tempFilesIn(file().parent_path()), 1) << "after round " << round;
        const Json got = AtomicJsonFile::readSync(qs(file()), AtomicJsonFile::Shape::Object);
        ASSERT_TRUE(got.is_object()) << "round " << round;
        EXPECT_EQ(got.value("blob", ""), base["blob"]) << "round " << round;
        // The helper counts from 1 again in each round, so the highest number is kept over the
        // whole test. The fallback 0 makes the final check fail if no document read ever carried a
        // number from the loop.
        highest = std::max(highest, got.value("n", 0L));
    }
    EXPECT_GT(highest, 0);
}

TEST_F(AtomicJsonFileTest, LeftoverTemporaryFilesOfEarlierRunsAreRemovedOnFirstUse)
{
    QProcess gone; // a process id that no longer runs
    gone.start(QStringLiteral("true"), {});
    ASSERT_TRUE(gone.waitForFinished(10000));
    const std::string deadPid = std::to_string(gone.processId());
    const std::string prefix = file().string() + ".tmp.";
    const std::vector<std::string> stale = {prefix + "17", prefix + "977215",
                                            prefix + deadPid + "-0000abcd-3"};
    const std::string liveFresh = prefix + "1-00000000-0"; // process 1 runs, the file is new
    // Shares the folder but starts with "other.json", so a cleanup that looked only for ".tmp."
    // and not for the store's own name would delete it.
    const std::string otherStore = (file().parent_path() / "other.json.tmp.5").string();
    for (const auto& name : stale)
        spit(name, std::string(1000, 'z'));
    spit(liveFresh, "{}");
    spit(otherStore, "{}");

    auto task = AtomicJsonFile::write(qs(file()), Json{{"k", 1}});
    EXPECT_TRUE(QCoro::waitFor(task));
    for (const auto& name : stale)
        EXPECT_FALSE(fs::exists(name)) << name;
    EXPECT_TRUE(fs::exists(liveFresh)) << "a running process may still own it";
    EXPECT_TRUE(fs::exists(otherStore)) << "another store's file";
    EXPECT_EQ(Json::parse(slurp(file())), (Json{{"k", 1}}));
}

TEST_F(AtomicJsonFileTest, ClashingTemporaryNamesAreSkippedAndTheWriteLands)
{
    // Gets the removal of leftovers, which comes with the first use of a path, out of the way. The
    // files planted below would otherwise risk being swept up before they can clash.
    auto first = AtomicJsonFile::write(qs(file()), Json{{"k", 1}});
    ASSERT_TRUE(QCoro::waitFor(first));
    // Files already hold every candidate name but the last one.
    std::vector<std::string> candidates = {"c0", "c1", "c2", "c3", "c4", "free"};
    for (size_t i = 0; i + 1 < candidates.size(); ++i)
        spit(file().string() + ".tmp." + candidates[i], "taken");
    size_t next = 0;
    // Hands out c0 to c4, which are taken, then "free" on the sixth call. The modulo starts the
    // list over if the writer asks for more names, so the index cannot run past the end.
    AtomicJsonFile::setTempSuffixFunctionForTesting([&]() { return candidates[next++ % candidates.size()]; });
    auto second = AtomicJsonFile::write(qs(file()), Json{{"k", 2}});
    EXPECT_TRUE(QCoro::waitFor(second));
    EXPECT_EQ(Json::parse(slurp(file())), (Json{{"k", 2}}));
    EXPECT_EQ(slurp(file().string() + ".tmp.c0"), "taken") << "another writer's file is left alone";

    // When every candidate is taken the write reports it and nothing changes.
    AtomicJsonFile::setTempSuffixFunctionForTesting([]() { return std::string("c0"); });
    auto third = AtomicJsonFile::write(qs(file()), Json{{"k", 3}});
    EXPECT_FALSE(QCoro::waitFor(third));
    EXPECT_TRUE(AtomicJsonFile::lastError(qs(file())).contains(QStringLiteral("exists")))
        << AtomicJsonFile::lastError(qs(file())).toStdString();
    EXPECT_EQ(Json::parse(slurp(file())), (Json{{"k", 2}}));
}

TEST_F(AtomicJsonFileTest, AFailedBackupRefreshIsLoggedAndTheWriteStillLands)
{
    LogCapture log;
    // One write only: a backup is made from the document already in place, and here there was
    // none. The ".bak" name is still unused, so the next step can create a folder there.
    AtomicJsonFile::writeSync(qs(file()), Json{{"k", 1}});
    // A folder with content in place of the backup: the backup cannot be replaced.
    spit(fs::path(file().string() + ".bak") / "inside", "x");
    auto task = AtomicJsonFile::write(qs(file()), Json{{"k", 2}});
    EXPECT_TRUE(QCoro::waitFor(task));
    EXPECT_EQ(Json::parse(slurp(file())), (Json{{"k", 2}}));
    EXPECT_TRUE(log.contains(QStringLiteral("AtomicJsonFile: backup refresh failed")));
    EXPECT_EQ(tempFilesIn(file().parent_path()), 0);
}

// ---- shape and nesting ---------------------------------------------------------------------

TEST_F(AtomicJsonFileTest, WrongShapeMainWithAGoodBackupRestoresTheBackupAndKeepsTheMainAside)
{
    AtomicJsonFile::writeSync(qs(file()), Json{{"a", 1}});
    AtomicJsonFile::writeSync(qs(file()), Json{{"a", 2}}); // .bak holds {"a":1}
    spit(file(), "[1,2]");
    // This read has to come first. The one below expects an object, so it replaces the main file
    // with the backup and the list would no longer be there to read.
    EXPECT_EQ(readNow(file()), Json::array({1, 2})) << "without an expected shape any document is fine";
    EXPECT_EQ(AtomicJsonFile::readSync(qs(file()), AtomicJsonFile::Shape::Object), (Json{{"a", 1}}));
    EXPECT_EQ(Json::parse(slurp(file())), (Json{{"a", 1}}));
    EXPECT_EQ(asideCopies(file()), std::vector<std::string>{"[1,2]"});
}

TEST_F(AtomicJsonFileTest, ABackupIsOnlyMadeFromADocumentOfTheNewDocumentsShape)
{
    AtomicJsonFile::writeSync(qs(file()), Json{{"a", 1}});
    AtomicJsonFile::writeSync(qs(file()), Json{{"a", 2}}); // .bak holds {"a":1}
    spit(file(), "[\"list\"]");
    auto task = AtomicJsonFile::write(qs(file()), Json{{"a", 3}});
    EXPECT_TRUE(QCoro::waitFor(task));
    // The backup stays at 1. The 2 was overwritten by the planted list, and the list is an array
    // while the new document is an object, so it goes to a kept-aside copy and not into the
    // backup.
    EXPECT_EQ(Json::parse(slurp(file().string() + ".bak")), (Json{{"a", 1}}));
    EXPECT_EQ(asideCopies(file()), std::vector<std::string>{"[\"list\"]"});
}

TEST_F(AtomicJsonFileTest, ADocumentNestedTooDeepIsUnreadableKeptAsideAndTheNextWriteLands)
{
    const int depth = 100000;
    // Well-formed JSON of 200,000 bytes, so only its depth can be the reason for refusing it.
    const std::string deep = std::string(depth, '[') + std::string(depth, ']');
    spit(file(), deep);
    EXPECT_TRUE(readNow(file()).is_null());
    auto task = AtomicJsonFile::write(qs(file()), Json{{"k", 1}});
    EXPECT_TRUE(QCoro::waitFor(task));
    EXPECT_EQ(readNow(file()), (Json{{"k", 1}}));
    const auto aside = asideCopies(file());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(aside[0].size(), deep.size());
    // The unreadable main file was moved aside and not turned into a backup. This also means that
    // the null expected for 257 levels below cannot be hidden by a fallback document.
    EXPECT_FALSE(fs::exists(file().string() + ".bak"));

    // The limit itself: 256 levels read, 257 do not; brackets inside texts do not count.
    spit(file(), std::string(256, '[') + "\"]]]]\"" + std::string(256, ']'));
    EXPECT_TRUE(readNow(file()).is_array());
    spit(file(), std::string(257, '[') + std::string(257, ']'));
    EXPECT_TRUE(readNow(file()).is_null());
}

// ---- damaged main file ---------------------------------------------------------------------

struct DamageCase {
    const char* name;
    // Not used when removeMain is set, since the file is then deleted instead of overwritten.
    std::string mainContent; // what the main file holds after the damage
    bool removeMain;
};

class AtomicJsonDamageTest : public AtomicJsonFileTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(AtomicJsonDamageTest, ReadsTheBackupAndRestoresTheMainFile)
{
    const Json first = {{"n", 1}};
    const Json second = {{"n", 2}, {"text", "ünïcode"}};
    AtomicJsonFile::writeSync(qs(file()), first);
    // Two writes are needed to have a backup at all. After the damage the newer document is lost,
    // so the tests expect n to be 1 and not 2.
    AtomicJsonFile::writeSync(qs(file()), second); // .bak now holds `first`
    if (GetParam().removeMain)
        fs::remove(file());
    else
        spit(file(), GetParam().mainContent);

    EXPECT_EQ(readNow(file()), first);
    EXPECT_EQ(Json::parse(slurp(file())), first) << "main file restored from .bak";
}

// "Truncated" stops after the first byte of the two-byte "ü", and "NotUtf8" is well-formed apart
// from two bytes that cannot occur in UTF-8. An empty file is damage too, not an empty document.
INSTANTIATE_TEST_SUITE_P(Damage, AtomicJsonDamageTest,
                         ::testing::Values(DamageCase{"Empty", "", false},
                                           DamageCase{"Truncated", "{\"n\":2,\"text\":\"\xc3", false},
                                           DamageCase{"NotUtf8", "{\"n\":\"\xff\xfe\"}", false},
                                           DamageCase{"Missing", "", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AtomicJsonFileTest, NeitherFileReadableGivesNullAndChangesNothing)
{
    spit(file(), "{oops");
    spit(fs::path(file().string() + ".bak"), "");
    EXPECT_TRUE(readNow(file()).is_null());
    EXPECT_TRUE(AtomicJsonFile::readSync(qs(file())).is_null());
    // With nothing to restore from, the damaged text stays where it is, neither replaced nor moved
    // aside by the read.
    EXPECT_EQ(slurp(file()), "{oops");
}

TEST_F(AtomicJsonFileTest, LiteralNullInMainIsReturnedWithoutLookingAtTheBackup)
{
    spit(file(), "null");
    spit(fs::path(file().string() + ".bak"), "{\"b\":1}");
    // A null result alone would also fit a failed read. If the literal were treated as damage, the
    // backup would be used and the result would be {"b":1}, with the main file rewritten.
    EXPECT_TRUE(readNow(file()).is_null());
    EXPECT_EQ(slurp(file()), "null");
}

TEST_F(AtomicJsonFileTest, CorruptMainIsNotCopiedOverAGoodBackup)
{
    const Json good = {{"good", true}};
    AtomicJsonFile::writeSync(qs(file()), good);
    // The second, equal write puts the good document into the backup as well, so it survives the
    // torn main file planted next.
    AtomicJsonFile::writeSync(qs(file()), good);
    spit(file(), "{\"torn");
    // Every rename fails: the write gives up, and the good backup must survive it.
    AtomicJsonFile::setRetryDelayScaleForTesting(0.01);
    AtomicJsonFile::setRenameFunctionForTesting([](const char*, const char*) { return EBUSY; });
    auto task = AtomicJsonFile::write(qs(file()), Json{{"new", 1}});
    QCoro::waitFor(task);
    AtomicJsonFile::setRenameFunctionForTesting(nullptr);
    // Had the failed write copied the torn text into the backup, neither file would be readable
    // and this read would give null.
    EXPECT_EQ(readNow(file()), good);
}

// ---- chain ---------------------------------------------------------------------------------

TEST_F(AtomicJsonFileTest, TwoUnawaitedWritesLeaveTheSecondInMainAndTheFirstInBackup)
{
    AtomicJsonFile::setRetryDelayScaleForTesting(0.2);
    // The first rename attempt fails, so the first write is still waiting to retry
    // when the second one is queued behind it.
    int calls = 0;
    AtomicJsonFile::setRenameFunctionForTesting([&calls](const char* from, const char* to) {
        if (++calls == 1)
            return EBUSY;
        // The hook answers with an error number, 0 for success, and not with the -1 that rename
        // itself returns.
        return ::rename(from, to) == 0 ? 0 : errno;
    });
    const Json first = {{"w", 1}}, second = {{"w", 2}};
    {
        auto t1 = AtomicJsonFile::write(qs(file()), first);
        auto t2 = AtomicJsonFile::write(qs(file()), second);
    } // not awaited
    // Both writes go to one path and so share one chain. Dropping the task objects does not cancel
    // them, and flush is what waits for them.
    EXPECT_EQ(AtomicJsonFile::pendingChains(), 1);
    flushNow(file());
    EXPECT_EQ(AtomicJsonFile::pendingChains(), 0);
    EXPECT_EQ(Json::parse(slurp(file())), second);
    // Shows the order as well as the result: the second write can only have found the first
    // document in place if the first had finished before it.
    EXPECT_EQ(Json::parse(slurp(file().string() + ".bak")), first);
    EXPECT_EQ(tempFilesIn(file().parent_path()), 0);
}

TEST_F(AtomicJsonFileTest, ConcurrentUpdatesNeverLoseEachOther)
{
    AtomicJsonFile::setRetryDelayScaleForTesting(0.05);
    int calls = 0;
    AtomicJsonFile::setRenameFunctionForTesting([&calls](const char* from, const char* to) {
        if (++calls % 2 == 1)
            return EBUSY; // every write waits once before its rename succeeds
        return ::rename(from, to) == 0 ? 0 : errno;
    });
    for (int i = 0; i < 20; ++i) {
        // The index is captured by value because the update may run long after its loop pass has
        // ended. The first update finds no file and gets a document that is not an object, hence
        // the check inside.
        auto t = AtomicJsonFile::update(qs(file()), [i](Json& doc) {
            if (!doc.is_object())
                doc = Json::object();
            doc["k" + std::to_string(i)] = i;
            return true;
        });
    }
    flushNow(file());
    const Json got = readNow(file());
    ASSERT_TRUE(got.is_object());
    // Each update has to see the result of the one before. If the second had read the file before
    // the first was written, it would save k1 alone and k0 would be missing here.
    EXPECT_EQ(got.size(), 20u);
}

TEST_F(AtomicJsonFileTest, RenameFailingSixTimesKeepsThePreviousDocumentReadable)
{
    const Json previous = {{"keep", "me"}};
    AtomicJsonFile::writeSync(qs(file()), previous);
    AtomicJsonFile::setRetryDelayScaleForTesting(0.01);
    int attempts = 0;
    AtomicJsonFile::setRenameFunctionForTesting([&attempts](const char*, const char*) {
        ++attempts;
        return EBUSY;
    });
    auto task = AtomicJsonFile::write(qs(file()), Json{{"lost", true}});
    // Starts as true so that the false expected below can only come from the write itself.
    bool written = true;
    EXPECT_NO_THROW(written = QCoro::waitFor(task));
    EXPECT_FALSE(written) << "the caller learns that the document did not reach the disk";
    EXPECT_FALSE(AtomicJsonFile::lastError(qs(file())).isEmpty());
    // Counts all calls of the hook during this write, so sending one more rename through it, for
    // example for the backup, would change the number.
    EXPECT_EQ(attempts, 6);
    EXPECT_EQ(tempFilesIn(file().parent_path()), 0) << "temporary file removed";
    AtomicJsonFile::setRenameFunctionForTesting(nullptr);
    EXPECT_EQ(readNow(file()), previous);

    attempts = 0;
    AtomicJsonFile::setRenameFunctionForTesting([&attempts](const char*, const char*) {
        ++attempts;
        return EBUSY;
    });
    // The blocking write must give up after the same six attempts and report failure in the same
    // way as the asynchronous one.
    EXPECT_FALSE(AtomicJsonFile::writeSync(qs(file()), Json{{"lost", true}}));
    EXPECT_EQ(attempts, 6);
    AtomicJsonFile::setRenameFunctionForTesting(nullptr);
    EXPECT_EQ(readNow(file()), previous);
    EXPECT_TRUE(AtomicJsonFile::writeSync(qs(file()), Json{{"next", true}}));
    EXPECT_TRUE(AtomicJsonFile::lastError(qs(file())).isEmpty()) << "a success clears the reason";
}

TEST_F(AtomicJsonFileTest, WritesCompactJsonAndCreatesTheFolder)
{
    const fs::path deep = tmp / "a" / "b" / "c.json";
    auto task = AtomicJsonFile::write(qs(deep), Json{{"b", 1}, {"a", Json::array({1.5, "x"})}});
    QCoro::waitFor(task);
    // Keys stay in the order given, "b" before "a", and no spaces or line breaks are added.
    EXPECT_EQ(slurp(deep), "{\"b\":1,\"a\":[1.5,\"x\"]}");
}

TEST_F(AtomicJsonFileTest, EncodingErrorReachesTheCallerBeforeAnythingIsWritten)
{
    // These bytes are not valid UTF-8, so the library raises while turning the document into text.
    // raisesOnAwait is needed here because a bare waitFor would hang on the exception.
    EXPECT_TRUE(raisesOnAwait<nlohmann::json::exception>(AtomicJsonFile::write(qs(file()), Json{{"bad", std::string("\xff\xfe")}})));
    EXPECT_FALSE(fs::exists(file()));
}

} // namespace
