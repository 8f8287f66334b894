// The session log: line format, flushing, the 2 MiB cap, pruning, crash marks and the
// sent marker.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include "app/utils/app_dirs.h"
#include "app/services/smart_logger.h"
#include "startup_test_support.h"

using Json = nlohmann::ordered_json;
using startuptest::run;

namespace {

// The logger keeps its state in static members, so it is reset on both sides of each test: a
// session, buffer or switch left by one test would otherwise show up in the next.
class SmartLoggerTest : public ::testing::Test {
protected:
    void SetUp() override { SmartLogger::resetForTesting(); }
    void TearDown() override { SmartLogger::resetForTesting(); }

    QString folder() const { return AppDirs::files() + QStringLiteral("/smart_logs"); }

    // Creates the folder itself, because tests place old sessions there before the logger has run.
    // A failed ASSERT leaves only this helper, not the calling test.
    void touch(const QString& name, const QByteArray& content = "{}\n") const
    {
        QDir().mkpath(folder());
        QFile f(folder() + QStringLiteral("/") + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    // Sorted by name, which for the session stamps is also by age. The filter leaves out the
    // .last_sent marker, so counts cover sessions only.
    QStringList files() const
    {
        return QDir(folder()).entryList(QStringList{QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    }

    // The file ends in a newline, so splitting it yields an empty last piece, which is skipped
    // rather than parsed.
    static std::vector<Json> linesOf(const QString& path)
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        std::vector<Json> out;
        for (const QByteArray& line : f.readAll().split('\n')) {
            if (line.isEmpty())
                continue;
            out.push_back(Json::parse(line.toStdString())); // throws on a broken line
        }
        return out;
    }

    // Meaningful only because Json is ordered_json, which keeps the order of the text; the
    // ordinary nlohmann::json sorts its keys and would hide a wrong field order.
    static std::vector<std::string> keysOf(const Json& j)
    {
        std::vector<std::string> keys;
        for (const auto& [k, v] : j.items())
            keys.push_back(k);
        return keys;
    }

    // A member is constructed before SetUp and destroyed after TearDown, so both resets of the
    // logger happen inside the isolated home.
    startuptest::IsolatedHome home;
};

TEST_F(SmartLoggerTest, LinesAreJsonObjectsWithTheFieldsInOrder)
{
    // Must be on before init, which then buffers a "Session started" line of its own. That is why
    // the three calls below give four lines.
    SmartLogger::enabled = true;
    SmartLogger::appVersion = QStringLiteral("6.1.29");
    run(SmartLogger::init());
    const Json data{{"project", "p1"}, {"steps", 3}};
    SmartLogger::info(QStringLiteral("Project"), QStringLiteral("opened"), &data);
    const Json empty = Json::object();
    SmartLogger::warn(QStringLiteral("Export"), QStringLiteral("slow"), &empty);
    QStringList stack;
    for (int i = 0; i < 30; ++i)
        stack << QStringLiteral("#%1 frame").arg(i);
    SmartLogger::error(QStringLiteral("Crash"), QStringLiteral("boom"), nullptr, stack.join(QLatin1Char('\n')));
    EXPECT_FALSE(QFileInfo::exists(SmartLogger::currentPath())) << "nothing is written before a flush";
    SmartLogger::flushNow();

    const QString path = SmartLogger::currentPath();
    // The time in the file name uses dashes where the ts field inside the lines uses colons.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("/smart_logs/session_\\d{4}-\\d\\d-\\d\\dT\\d\\d-\\d\\d-\\d\\d\\.json$"))
                    .match(path)
                    .hasMatch())
        << path.toStdString();
    const std::vector<Json> lines = linesOf(path);
    ASSERT_EQ(lines.size(), 4u);

    const Json& start = lines[0];
    EXPECT_EQ(keysOf(start), (std::vector<std::string>{"ts", "level", "tag", "msg", "data"}));
    EXPECT_EQ(start["level"], "INFO");
    EXPECT_EQ(start["tag"], "System");
    EXPECT_EQ(start["msg"], "Session started");
    EXPECT_EQ(keysOf(start["data"]),
              (std::vector<std::string>{"platform", "osVersion", "qtVersion", "appVersion", "locale"}));
    EXPECT_EQ(start["data"]["platform"], "linux");
    EXPECT_EQ(start["data"]["appVersion"], "6.1.29");

    const QRegularExpression ts(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}(\\d{3})?$"));
    for (const Json& l : lines)
        EXPECT_TRUE(ts.match(QString::fromStdString(l["ts"].get<std::string>())).hasMatch()) << l.dump();

    EXPECT_EQ(lines[1]["data"], data);
    EXPECT_EQ(keysOf(lines[2]), (std::vector<std::string>{"ts", "level", "tag", "msg"})) << "an empty map adds no data";
    EXPECT_EQ(lines[2]["level"], "WARN");
    EXPECT_EQ(lines[3]["level"], "ERROR");
    ASSERT_TRUE(lines[3]["stack"].is_array());
    // Of the 30 frames passed in, the first ten are kept, #0 to #9.
    ASSERT_EQ(lines[3]["stack"].size(), 10u);
    EXPECT_EQ(lines[3]["stack"][9], "#9 frame");
}

TEST_F(SmartLoggerTest, TimestampCarriesMicrosecondsOnlyWhenNotZero)
{
    // The last argument is 42 milliseconds, shown as .042. Adding 7 microseconds gives .042007. A
    // QDateTime made without a zone is local time, and the expected text is the same clock
    // reading, so the result does not depend on the machine's zone.
    const QDateTime t(QDate(2026, 3, 7), QTime(14, 5, 9, 42));
    const qint64 us = t.toMSecsSinceEpoch() * 1000;
    EXPECT_EQ(SmartLogger::timestamp(us), QStringLiteral("2026-03-07T14:05:09.042"));
    EXPECT_EQ(SmartLogger::timestamp(us + 7), QStringLiteral("2026-03-07T14:05:09.042007"));
    // Taking off the 42 ms gives a whole second; the name of a session goes no finer than that.
    EXPECT_EQ(SmartLogger::sessionFileName(t.addMSecs(-42)), QStringLiteral("session_2026-03-07T14-05-09.json"));
}

TEST_F(SmartLoggerTest, OffAtStartNamesASessionButWritesNothing)
{
    // The switch is not set here and is off after the reset in SetUp, so even the session's
    // opening line must not be buffered.
    run(SmartLogger::init());
    EXPECT_FALSE(SmartLogger::currentPath().isEmpty());
    SmartLogger::info(QStringLiteral("Project"), QStringLiteral("ignored"));
    EXPECT_EQ(SmartLogger::bufferedLines(), 0);
    SmartLogger::flushNow();
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(SmartLoggerTest, FlushTimerWritesWithoutBeingAsked)
{
    SmartLogger::enabled = true;
    run(SmartLogger::init());
    SmartLogger::info(QStringLiteral("Preview"), QStringLiteral("tick"));
    // No flushNow in this test: the wait processes events, which lets the logger's own timer fire
    // and create the file.
    ASSERT_TRUE(startuptest::waitUntil([] { return QFileInfo::exists(SmartLogger::currentPath()); }, 10000));
    EXPECT_EQ(linesOf(SmartLogger::currentPath()).size(), 2u);
}

struct CapCase {
    const char* name;
    qint64 size;
    bool grows;
};

class SmartLoggerCap : public SmartLoggerTest, public ::testing::WithParamInterface<CapCase> {};

TEST_P(SmartLoggerCap, SessionFileStopsGrowingAtTwoMebibytes)
{
    SmartLogger::enabled = true;
    run(SmartLogger::init());
    // Empties the buffer and creates the file, so that the batch written later holds only the two
    // lines logged below.
    SmartLogger::flushNow();
    {
        // The block closes the file before the logger opens it again. Only the size counts for the
        // cap, so resize pads the file instead of writing real lines.
        QFile f(SmartLogger::currentPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_TRUE(f.resize(GetParam().size));
    }
    SmartLogger::info(QStringLiteral("Export"), QStringLiteral("one"));
    SmartLogger::info(QStringLiteral("Export"), QStringLiteral("two"));
    SmartLogger::flushNow();
    const qint64 after = QFileInfo(SmartLogger::currentPath()).size();
    // The cap is compared with the size before the batch, not after it. One byte under the limit
    // therefore lets both lines in and the file ends above it, while a file exactly at the limit
    // takes nothing.
    if (GetParam().grows)
        EXPECT_GT(after, SmartLogger::kMaxFileBytes) << "the whole batch goes in";
    else
        EXPECT_EQ(after, GetParam().size);
    EXPECT_EQ(SmartLogger::bufferedLines(), 0) << "a refused batch is dropped, not kept";
}

// 2 × 1024 × 1024 = 2'097'152 bytes, so the two cases sit on either side of the boundary.
INSTANTIATE_TEST_SUITE_P(Sizes, SmartLoggerCap,
                         ::testing::Values(CapCase{"OneByteUnder", 2'097'151, true},
                                           CapCase{"Exactly2MiB", 2'097'152, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct PruneCase {
    const char* name;
    int plain;
    int crashOldest; // how many of the oldest files are crash sessions
    QStringList expectGone;
};

class SmartLoggerPrune : public SmartLoggerTest, public ::testing::WithParamInterface<PruneCase> {};

// The day is i + 1 padded to two digits, so index 0 is 01 and sorting by name sorts by age. The
// dates are real only up to index 30.
QString stampName(int i, bool crash)
{
    return QStringLiteral("session_2026-01-%1T10-00-00%2.json")
        .arg(i + 1, 2, 10, QLatin1Char('0'))
        .arg(crash ? QStringLiteral("_crash") : QString());
}

TEST_P(SmartLoggerPrune, StartKeepsTenSessionsAndEveryCrashSession)
{
    const PruneCase& c = GetParam();
    // The crash sessions take the lowest indexes, so they are the oldest and would be the first to
    // go if they were not protected.
    for (int i = 0; i < c.crashOldest + c.plain; ++i)
        touch(stampName(i, i < c.crashOldest));
    SmartLogger::pruneOldSessionsForTesting(folder());
    const QStringList left = files();
    for (const QString& gone : c.expectGone)
        EXPECT_FALSE(left.contains(gone)) << gone.toStdString();
    for (int i = 0; i < c.crashOldest; ++i)
        EXPECT_TRUE(left.contains(stampName(i, true))) << "crash sessions are never pruned";
    // Crash sessions count towards the ten: 8 plain and 3 crashed make 11, so one plain session
    // goes. With 12 crashed none may go, and all 12 stay.
    EXPECT_EQ(left.size(), std::max(10, c.crashOldest));
}

// With the three oldest crashed, index 3 is the oldest session that may be deleted, so that is the
// one expected to go.
INSTANTIATE_TEST_SUITE_P(
    Folders, SmartLoggerPrune,
    ::testing::Values(PruneCase{"ElevenPlain", 11, 0, {stampName(0, false)}},
                      PruneCase{"ElevenThreeOldestCrashed", 8, 3, {stampName(3, false)}},
                      PruneCase{"TenLeavesAll", 10, 0, {}},
                      PruneCase{"TwelveCrashedKeepsAll", 0, 12, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SmartLoggerTest, CrashRenamesTheSessionOnceAndLaterLinesFollow)
{
    SmartLogger::enabled = true;
    run(SmartLogger::init());
    // The opening line has to be on disk before the crash, so that the mark has a file to rename.
    SmartLogger::flushNow();
    const QString before = SmartLogger::currentPath();
    SmartLogger::markCrash();
    const QString crashed = SmartLogger::currentPath();
    EXPECT_TRUE(crashed.endsWith(QStringLiteral("_crash.json")));
    EXPECT_FALSE(QFileInfo::exists(before));
    SmartLogger::markCrash();
    EXPECT_EQ(SmartLogger::currentPath(), crashed) << "a second crash renames nothing";
    SmartLogger::info(QStringLiteral("Crash"), QStringLiteral("after"));
    SmartLogger::flushNow();
    // The opening line came along with the rename and the later line was appended under the new
    // name, so one file holds both.
    EXPECT_EQ(linesOf(crashed).size(), 2u);
    EXPECT_EQ(files().size(), 1);
}

TEST_F(SmartLoggerTest, NewSessionDeletesSentSessionsAndKeepsTwoUnsent)
{
    touch(stampName(0, false));
    touch(stampName(1, true));
    touch(stampName(2, false));
    touch(stampName(3, false));
    touch(stampName(4, false));
    touch(stampName(5, false));
    touch(stampName(6, false));
    // One entry is a full path and the other a bare name, and both forms are accepted. The marker
    // stores a single bare name, here that of index 2, which is the newer of the two.
    SmartLogger::markSent({folder() + QStringLiteral("/") + stampName(2, false), stampName(0, false)});
    QFile sent(folder() + QStringLiteral("/.last_sent"));
    ASSERT_TRUE(sent.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(sent.readAll()), stampName(2, false));

    SmartLogger::enabled = true;
    run(SmartLogger::init()); // the current session: today's stamp, newer than all
    run(SmartLogger::startNewSession());
    SmartLogger::flushNow();
    const QStringList left = files();
    // Older than the sent marker, yet it stays because it is a crash session.
    EXPECT_TRUE(left.contains(stampName(1, true)));
    EXPECT_TRUE(left.contains(stampName(6, false)));
    EXPECT_TRUE(left.contains(stampName(5, false)));
    // Indexes 3 to 6 are newer than the marker and so count as unsent. The newest two of these, 5
    // and 6, are kept and index 4 is already one too many.
    EXPECT_FALSE(left.contains(stampName(4, false))) << "only two unsent sessions stay";
    EXPECT_FALSE(left.contains(stampName(2, false))) << "already sent";
    EXPECT_FALSE(left.contains(stampName(0, false)));
    EXPECT_TRUE(left.contains(QFileInfo(SmartLogger::currentPath()).fileName()));
    // At least four files are left, namely the crash session, indexes 5 and 6 and the current one,
    // but the list returns three, with the current session first.
    EXPECT_EQ(SmartLogger::recentSessionPaths().size(), 3);
    EXPECT_EQ(QFileInfo(SmartLogger::recentSessionPaths().front()).fileName(),
              QFileInfo(SmartLogger::currentPath()).fileName());
}

} // namespace
