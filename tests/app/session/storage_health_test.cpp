#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <memory>

#include "app/services/storage_guard.h"
#include "app/services/storage_health_service.h"
#include "session_test_support.h"
#include "support/small_file_system.h"

using sessiontest::run;
namespace fs = std::filesystem;

namespace {

class StorageHealthTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = home.path("data root's \"files\" & more");
        StorageHealthService::setDataRootForTesting(root);
        StorageHealthService::lastError.reset();
    }
    void TearDown() override
    {
        StorageHealthService::setDataRootForTesting({});
        StorageHealthService::setElevationProgramForTesting({});
        StorageGuard::setFreeSpaceFunctionForTesting(nullptr);
    }
    fs::path file(const std::string& name) const { return fs::path(root.toStdString()) / name; }
    void write(const std::string& name)
    {
        fs::create_directories(file(name).parent_path());
        std::ofstream(file(name)) << "x";
    }
    // A stand-in for pkexec that records its arguments, one per line, and exits with `code`.
    QString fakeElevation(int code)
    {
        const QString script = home.path("fake-pkexec.sh");
        const QString out = home.path("args.txt");
        QFile f(script);
        f.open(QIODevice::WriteOnly);
        f.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '%1'; done\n"
                               "echo 'not allowed' >&2\nexit %2\n")
                    .arg(out)
                    .arg(code)
                    .toUtf8());
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return script;
    }

    sessiontest::IsolatedHome home;
    QString root;
};

TEST_F(StorageHealthTest, WritableRootPassesAndLeavesNoProbe)
{
    write("a.json");
    EXPECT_TRUE(run(StorageHealthService::check()));
    EXPECT_FALSE(StorageHealthService::lastError);
    EXPECT_FALSE(fs::exists(file(".write_probe")));
}

TEST_F(StorageHealthTest, ReadOnlyFileFailsAndStartupCheckRepairsIt)
{
    write("settings.json");
    write("sub/inner.json");
    fs::permissions(file("settings.json"), fs::perms::owner_read | fs::perms::group_read);
    fs::permissions(file("sub/inner.json"), fs::perms::owner_read);

    EXPECT_FALSE(run(StorageHealthService::check()));
    ASSERT_TRUE(StorageHealthService::lastError);
    EXPECT_TRUE(StorageHealthService::lastError->contains(QStringLiteral("settings.json")));

    EXPECT_TRUE(run(StorageHealthService::startupCheck()));
    EXPECT_FALSE(StorageHealthService::lastError);
    EXPECT_NE(fs::status(file("sub/inner.json")).permissions() & fs::perms::owner_write, fs::perms::none);
}

TEST_F(StorageHealthTest, ElevatedRepairPassesPathsAsOneArgumentEach)
{
    StorageHealthService::setElevationProgramForTesting(fakeElevation(0));
    EXPECT_TRUE(run(StorageHealthService::elevatedRepair()));
    QFile args(home.path("args.txt"));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(args.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], QStringLiteral("chown"));
    EXPECT_EQ(lines[1], QStringLiteral("-R"));
    EXPECT_EQ(lines[3], QStringLiteral("--"));
    EXPECT_EQ(lines[4], root) << "quotes, apostrophes and & reach the program unchanged";
}

TEST_F(StorageHealthTest, RefusedOrMissingElevationAnswersFalse)
{
    StorageHealthService::setElevationProgramForTesting(fakeElevation(126));
    EXPECT_FALSE(run(StorageHealthService::elevatedRepair()));
    StorageHealthService::setElevationProgramForTesting(home.path("no-such-program"));
    EXPECT_FALSE(run(StorageHealthService::elevatedRepair()));
}

struct MinutesCase {
    const char* name;
    qint64 freeMb;
    int kbps;
    int factor;
    double elapsed;
    int minutes;
};

class RecordingMinutesTest : public ::testing::TestWithParam<MinutesCase> {};

TEST_P(RecordingMinutesTest, Minutes)
{
    const auto& c = GetParam();
    EXPECT_EQ(StorageGuard::recordingMinutes(c.freeMb, c.kbps, c.factor, c.elapsed), c.minutes);
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordingMinutesTest,
                         ::testing::Values(MinutesCase{"TwoHundredMbAt3628", 200, 3628, 0, 0, 1},
                                           MinutesCase{"ZeroBitrate", 100000, 0, 0, 0, 0},
                                           MinutesCase{"BelowReserve", 140, 1000, 0, 0, 0},
                                           MinutesCase{"FactorCountsRecorded", 1150, 8192, 1, 60, 7},
                                           MinutesCase{"Plenty", 10150, 8192, 0, 0, 166}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StorageHealthTest, BeforeRecordingVerdicts)
{
    StorageGuard::setFreeSpaceFunctionForTesting([](const QString&) { return qint64(200); });
    StorageCheck c = run(StorageGuard::beforeRecording(3628, 0));
    EXPECT_EQ(c.verdict, StorageVerdict::none);
    EXPECT_EQ(c.minutes, 1);
    StorageGuard::setFreeSpaceFunctionForTesting([](const QString&) { return qint64(0); });
    c = run(StorageGuard::beforeRecording(3628, 0));
    EXPECT_EQ(c.verdict, StorageVerdict::ok) << "unmeasured space never blocks";
    EXPECT_EQ(StorageGuard::verdictFor(3), StorageVerdict::low);
    EXPECT_EQ(StorageGuard::verdictFor(15), StorageVerdict::ok);
}

TEST_F(StorageHealthTest, WatchWarnsOnceAndStopsOnce)
{
    qint64 freeMb = 10'000;
    StorageGuard::setFreeSpaceFunctionForTesting([&](const QString&) { return freeMb; });
    int stops = 0;
    std::vector<int> lows;
    std::unique_ptr<QTimer> timer(StorageGuard::watch(8192, 0, [] { return 0; }, [&] { ++stops; },
                                                      [&](int m) { lows.push_back(m); }, 10));
    auto tick = [&]() { QMetaObject::invokeMethod(timer.get(), "timeout", Qt::DirectConnection); };
    tick();
    EXPECT_TRUE(lows.empty());
    freeMb = 150 + 2 * 60; // two minutes at 1 MB/s
    tick();
    tick();
    EXPECT_EQ(lows, std::vector<int>{2});
    freeMb = 100;
    tick();
    tick();
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(timer->isActive());
}

// A disk with less than 1 MB free is measured, not unknown: the start is refused, the
// watch stops on its first tick and nothing is moved onto it.
TEST_F(StorageHealthTest, AFullDiskIsMeasuredAsFullNotAsUnknown)
{
    testsupport::SmallFileSystem disk(file("full"), 8);
    if (!disk.mounted())
        GTEST_SKIP() << disk.why();
    ASSERT_TRUE(disk.fillLeaving(64 * 1024));
    const QString folder = QString::fromStdString(disk.path().string());
    EXPECT_EQ(run(StorageGuard::freeMBForPath(folder)), 0);
    EXPECT_EQ(run(StorageGuard::beforeRecording(3628, 0, folder)).verdict, StorageVerdict::none);
    int stops = 0;
    std::unique_ptr<QTimer> timer(StorageGuard::watch(3628, 0, [] { return 0; }, [&] { ++stops; }, [](int) {}, 10, folder));
    QMetaObject::invokeMethod(timer.get(), "timeout", Qt::DirectConnection);
    EXPECT_EQ(stops, 1);
    write("clip.mp4");
    EXPECT_FALSE(run(StorageGuard::roomToSave(folder, 1024, QString::fromStdString(file("clip.mp4").string()))));
}

TEST_F(StorageHealthTest, RoomToSave)
{
    write("clip.mp4");
    const QString source = QString::fromStdString(file("clip.mp4").string());
    // Same file system: a move needs no room, whatever the free space.
    StorageGuard::setFreeSpaceFunctionForTesting([](const QString&) { return qint64(1); });
    EXPECT_TRUE(run(StorageGuard::roomToSave(home.path("elsewhere"), qint64(1) << 40, source)));
    EXPECT_TRUE(StorageGuard::sameFileSystem(source, home.path("not/yet/created")));
    EXPECT_GT(run(StorageGuard::freeMBForPath(QStringLiteral("/proc/self"))) + 1, 0);
}

} // namespace
