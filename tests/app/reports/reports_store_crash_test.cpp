// The unsent news store and the log queue against a process killed while it writes:
// both files still parse and hold every entry acknowledged before the kill.
#include <gtest/gtest.h>

#include <QProcess>
#include <QThread>

#include <csignal>
#include <random>
#include <set>

#include "reports_test_fixture.h"
#include "support/test_paths.h"

using namespace reportstest;

namespace {

class ReportStoresCrash : public ReportsFixture {
protected:
    // Runs the helper until it dies (killed by itself, or by us after `killAfterMs`);
    // the last round it acknowledged.
    int runHelper(const QStringList& args, int killAfterMs = -1)
    {
        QProcess child;
        child.setProgram(QString::fromStdString(testsupport::builtProgram(REPORTS_STORE_CRASH_HELPER)));
        child.setArguments(args);
        child.start();
        EXPECT_TRUE(child.waitForStarted(30000)) << child.errorString().toStdString();
        if (killAfterMs >= 0) {
            EXPECT_TRUE(child.waitForReadyRead(60000)) << "the helper never acknowledged a round";
            QThread::msleep(killAfterMs);
            ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        }
        child.waitForFinished(120000);
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
        int acked = 0;
        for (const QByteArray& line : child.readAllStandardOutput().split('\n'))
            if (line.startsWith("ack "))
                acked = line.mid(4).toInt();
        return acked;
    }

    // Both files parse (through the writer's backup when the main file is torn) and
    // hold rounds 1..acked.
    void expectAcknowledged(int acked, const std::string& when)
    {
        SCOPED_TRACE(when);
        const Json unsent = AtomicJsonFile::readSync(NewsExportStore::storeFile(), AtomicJsonFile::Shape::Array);
        const Json logs = AtomicJsonFile::readSync(RawReportSyncService::path(), AtomicJsonFile::Shape::Array);
        ASSERT_TRUE(unsent.is_array());
        ASSERT_TRUE(logs.is_array());
        std::set<std::string> names;
        for (const Json& e : unsent)
            names.insert(e.value("projectName", ""));
        std::set<int> ids;
        for (const Json& e : logs)
            ids.insert(e.value("id", 0));
        for (int n = 1; n <= acked; ++n) {
            EXPECT_TRUE(names.count("News " + std::to_string(n))) << "unsent entry " << n;
            EXPECT_TRUE(ids.count(n)) << "queued log " << n;
        }
    }

    void clearStores()
    {
        for (const QString& name : QDir(AppDirs::files()).entryList(QDir::Files))
            QFile::remove(AppDirs::files() + QLatin1Char('/') + name);
    }
};

TEST_F(ReportStoresCrash, KilledAtEveryWriterPointKeepsWhatWasAcknowledged)
{
    for (const char* point : {"before_tmp", "mid_write", "before_rename", "after_rename"}) {
        clearStores();
        const int acked = runHelper({QStringLiteral("point"), QString::fromLatin1(point)});
        EXPECT_EQ(acked, 3) << point;
        expectAcknowledged(acked, point);
    }
}

TEST_F(ReportStoresCrash, KilledAtRandomMomentsKeepsWhatWasAcknowledged)
{
    std::mt19937 random(20261218);
    for (int round = 0; round < 8; ++round) {
        clearStores();
        const int acked = runHelper({QStringLiteral("loop")}, int(random() % 120));
        ASSERT_GE(acked, 1);
        expectAcknowledged(acked, "round " + std::to_string(round));
    }
}

} // namespace
