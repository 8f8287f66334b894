#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <cerrno>
#include <filesystem>

#include "app/utils/atomic_json_file.h"
#include "core_test_env.h"

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

QString qs(const fs::path& p)
{
    return QString::fromStdString(p.string());
}

Json readNow(const fs::path& p)
{
    auto task = AtomicJsonFile::read(qs(p));
    return QCoro::waitFor(task);
}

void flushNow(const fs::path& p)
{
    auto task = AtomicJsonFile::flush(qs(p));
    QCoro::waitFor(task);
}

int tempFilesIn(const fs::path& dir)
{
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".tmp.") != std::string::npos)
            ++n;
    return n;
}

class AtomicJsonFileTest : public CoreEnvTest {
protected:
    void TearDown() override
    {
        AtomicJsonFile::setRenameFunctionForTesting(nullptr);
        AtomicJsonFile::setRetryDelayScaleForTesting(1.0);
    }
    fs::path file() const { return tmp / "store" / "doc.json"; }
};

// ---- crash safety: a child process killed at every point of a write ----------------------

struct CrashCase {
    const char* point;
    bool newDocumentExpected;
};

class AtomicJsonCrashTest : public AtomicJsonFileTest, public ::testing::WithParamInterface<CrashCase> {};

TEST_P(AtomicJsonCrashTest, NextReadGivesTheOldOrTheNewDocumentNeverATornOne)
{
    const Json oldDoc = {{"version", 1}, {"items", Json::array({"a", "b"})}};
    // A large new document so the "mid_write" point leaves a real half-written file.
    Json newDoc = {{"version", 2}, {"blob", std::string(100000, 'x')}};
    AtomicJsonFile::writeSync(qs(file()), oldDoc);

    QProcess child;
    child.setProgram(QStringLiteral(ATOMIC_JSON_CRASH_HELPER));
    child.setArguments({qs(file()), QString::fromLatin1(GetParam().point), QString::fromStdString(newDoc.dump())});
    child.start();
    ASSERT_TRUE(child.waitForStarted(30000)) << child.errorString().toStdString();
    child.waitForFinished(30000); // false for a process that crashed
    ASSERT_EQ(child.state(), QProcess::NotRunning);
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << "the helper should have been killed at " << GetParam().point;

    const Json got = readNow(file());
    EXPECT_TRUE(got == (GetParam().newDocumentExpected ? newDoc : oldDoc)) << "version read: " << got.value("version", -1);
    // The main file itself is whole (never served torn, whatever the backup holds).
    EXPECT_NO_THROW((void)Json::parse(slurp(file())));
}

INSTANTIATE_TEST_SUITE_P(CrashPoints, AtomicJsonCrashTest,
                         ::testing::Values(CrashCase{"before_tmp", false}, CrashCase{"mid_write", false},
                                           CrashCase{"before_rename", false}, CrashCase{"after_rename", true}),
                         [](const auto& info) { return std::string(info.param.point); });

TEST_F(AtomicJsonFileTest, HelperWithoutCrashWritesTheDocument)
{
    QProcess child;
    child.setProgram(QStringLiteral(ATOMIC_JSON_CRASH_HELPER));
    child.setArguments({qs(file()), QStringLiteral("none"), QStringLiteral("{\"k\":1}")});
    child.start();
    ASSERT_TRUE(child.waitForFinished(30000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(readNow(file()), Json({{"k", 1}}));
    EXPECT_EQ(slurp(file()), "{\"k\":1}");
}

// ---- damaged main file ---------------------------------------------------------------------

struct DamageCase {
    const char* name;
    std::string mainContent; // what the main file holds after the damage
    bool removeMain;
};

class AtomicJsonDamageTest : public AtomicJsonFileTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(AtomicJsonDamageTest, ReadsTheBackupAndRestoresTheMainFile)
{
    const Json first = {{"n", 1}};
    const Json second = {{"n", 2}, {"text", "ünïcode"}};
    AtomicJsonFile::writeSync(qs(file()), first);
    AtomicJsonFile::writeSync(qs(file()), second); // .bak now holds `first`
    if (GetParam().removeMain)
        fs::remove(file());
    else
        spit(file(), GetParam().mainContent);

    EXPECT_EQ(readNow(file()), first);
    EXPECT_EQ(Json::parse(slurp(file())), first) << "main file restored from .bak";
}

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
    EXPECT_EQ(slurp(file()), "{oops");
}

TEST_F(AtomicJsonFileTest, LiteralNullInMainIsReturnedWithoutLookingAtTheBackup)
{
    spit(file(), "null");
    spit(fs::path(file().string() + ".bak"), "{\"b\":1}");
    EXPECT_TRUE(readNow(file()).is_null());
    EXPECT_EQ(slurp(file()), "null");
}

TEST_F(AtomicJsonFileTest, CorruptMainIsNotCopiedOverAGoodBackup)
{
    const Json good = {{"good", true}};
    AtomicJsonFile::writeSync(qs(file()), good);
    AtomicJsonFile::writeSync(qs(file()), good);
    spit(file(), "{\"torn");
    // Every rename fails: the write gives up, and the good backup must survive it.
    AtomicJsonFile::setRetryDelayScaleForTesting(0.01);
    AtomicJsonFile::setRenameFunctionForTesting([](const char*, const char*) { return EBUSY; });
    auto task = AtomicJsonFile::write(qs(file()), Json{{"new", 1}});
    QCoro::waitFor(task);
    AtomicJsonFile::setRenameFunctionForTesting(nullptr);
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
        return ::rename(from, to) == 0 ? 0 : errno;
    });
    const Json first = {{"w", 1}}, second = {{"w", 2}};
    {
        auto t1 = AtomicJsonFile::write(qs(file()), first);
        auto t2 = AtomicJsonFile::write(qs(file()), second);
    } // not awaited
    EXPECT_EQ(AtomicJsonFile::pendingChains(), 1);
    flushNow(file());
    EXPECT_EQ(AtomicJsonFile::pendingChains(), 0);
    EXPECT_EQ(Json::parse(slurp(file())), second);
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
    EXPECT_NO_THROW(QCoro::waitFor(task));
    EXPECT_EQ(attempts, 6);
    EXPECT_EQ(tempFilesIn(file().parent_path()), 0) << "temporary file removed";
    AtomicJsonFile::setRenameFunctionForTesting(nullptr);
    EXPECT_EQ(readNow(file()), previous);

    attempts = 0;
    AtomicJsonFile::setRenameFunctionForTesting([&attempts](const char*, const char*) {
        ++attempts;
        return EBUSY;
    });
    AtomicJsonFile::writeSync(qs(file()), Json{{"lost", true}});
    EXPECT_EQ(attempts, 6);
    AtomicJsonFile::setRenameFunctionForTesting(nullptr);
    EXPECT_EQ(readNow(file()), previous);
}

TEST_F(AtomicJsonFileTest, WritesCompactJsonAndCreatesTheFolder)
{
    const fs::path deep = tmp / "a" / "b" / "c.json";
    auto task = AtomicJsonFile::write(qs(deep), Json{{"b", 1}, {"a", Json::array({1.5, "x"})}});
    QCoro::waitFor(task);
    EXPECT_EQ(slurp(deep), "{\"b\":1,\"a\":[1.5,\"x\"]}");
}

TEST_F(AtomicJsonFileTest, EncodingErrorReachesTheCallerBeforeAnythingIsWritten)
{
    EXPECT_TRUE(raisesOnAwait<nlohmann::json::exception>(AtomicJsonFile::write(qs(file()), Json{{"bad", std::string("\xff\xfe")}})));
    EXPECT_FALSE(fs::exists(file()));
}

} // namespace
