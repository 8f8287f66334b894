// The export log: one file per run even within one second, the five newest kept,
// lines in call order, the diagnostics block, nothing written before the first run.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <nlohmann/json.hpp>

#include "app/utils/app_dirs.h"
#include "app/services/export_log.h"
#include "support/isolated_home.h"

namespace {

QString read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TEST(ExportLogFiles, RunsPruningAndOrder)
{
    testsupport::IsolatedHome home;
    ExportLog::resetForTesting();
    ExportLog::write(QStringLiteral("before any run")); // no file yet: nothing written
    EXPECT_TRUE(ExportLog::listLogFiles().isEmpty());

    QDir().mkpath(ExportLog::logDir());
    for (int i = 1; i <= 7; ++i) {
        QFile f(ExportLog::logDir() + QStringLiteral("/export_2020010%1_120000.txt").arg(i));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(ExportLog::clear());
    const QString first = ExportLog::currentFile();
    ASSERT_TRUE(ExportLog::clear()); // a second run in the same second
    const QString second = ExportLog::currentFile();
    EXPECT_NE(first, second);
    const QStringList files = ExportLog::listLogFiles();
    ASSERT_EQ(files.size(), 5);
    EXPECT_EQ(files[0], second);
    EXPECT_EQ(files[1], first);
    EXPECT_TRUE(files.last().endsWith(QLatin1String("export_20200105_120000.txt")));

    for (int i = 0; i < 200; ++i)
        ExportLog::write(QStringLiteral("line %1").arg(i));
    ExportLog::writeDiagnostics(nlohmann::ordered_json{{"result", "success"}, {"steps", 2}});
    const QString text = read(second);
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(lines[i].endsWith(QStringLiteral("] line %1").arg(i))) << lines[i].toStdString();
    EXPECT_EQ(lines[0].indexOf(QLatin1String("] ")), 20); // "[yyyy-MM-dd HH:mm:ss] "
    EXPECT_TRUE(text.contains(QStringLiteral("\n\n========== DIAGNOSTICS ==========\n{\n  \"result\": \"success\",")));
    EXPECT_TRUE(read(first).isEmpty());
}

} // namespace
