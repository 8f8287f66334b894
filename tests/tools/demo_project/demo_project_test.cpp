// demo_project run as a user runs it: --help answers its usage line, and --store DIR
// writes the project and its media under DIR with the home and XDG folders pointed at
// an "outside" folder that must stay empty.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <nlohmann/json.hpp>

#include "support/test_paths.h"

namespace {

// The exit code starts at -1, so a run that timed out or crashed can't pass for the 0 or 2 the
// test expects.
struct DemoRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Blocks until the program ends. Both output streams are read only after that, as QProcess buffers
// them in the meantime.
DemoRun runDemoProject(const QStringList& args, const QString& outside)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"})
        env.insert(QString::fromLatin1(name), outside);
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(outside);
    p.start(QString::fromStdString(testsupport::builtProgram(DEMO_PROJECT_TOOL)), args);
    DemoRun r;
    // Four minutes at most. A program that could not start ends up here too, and the caller then
    // gets -1 with empty texts.
    if (!p.waitForFinished(240000)) {
        p.kill();
        // Waits for the killed process to be gone before `p` is destroyed.
        p.waitForFinished();
        return r;
    }
    // QProcess gives a meaningful exit code only after a normal exit, so a crash is mapped to -1.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Hidden files count because settings and caches usually lie in dot folders. Empty folders are not
// reported.
QStringList filesIn(const QString& dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    return out;
}

} // namespace

TEST(DemoProjectTool, UsageLineAndAStoreOfItsOwn)
{
    testsupport::TempDir root;
    const QString outside = QString::fromStdString((root / "outside").string());
    const QString store = QString::fromStdString((root / "store").string());
    // This folder is the child's working directory, so it must exist before the first run. The
    // store folder is left for the tool to make.
    QDir().mkpath(outside);

    const DemoRun help = runDemoProject({QStringLiteral("--help")}, outside);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("usage: demo_project [--store DIR]"))) << help.out.toStdString();
    const DemoRun wrong = runDemoProject({QStringLiteral("--bogus")}, outside);
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_TRUE(wrong.err.contains(QStringLiteral("usage: demo_project"))) << wrong.err.toStdString();
    EXPECT_TRUE(filesIn(outside).isEmpty()) << filesIn(outside).join(' ').toStdString();

    const DemoRun made = runDemoProject({QStringLiteral("--store"), store}, outside);
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    // The answer is "<id> <folder>" on one line. The size is asserted because both parts are
    // indexed below.
    const QStringList printed = made.out.trimmed().split(QLatin1Char(' '));
    ASSERT_EQ(printed.size(), 2) << made.out.toStdString();
    const QString folder = printed[1];
    // The added slash keeps a sibling such as "store2" from matching.
    EXPECT_TRUE(folder.startsWith(store + QLatin1Char('/'))) << folder.toStdString();
    QFile project(folder + QStringLiteral("/project.json"));
    ASSERT_TRUE(project.open(QIODevice::ReadOnly)) << project.fileName().toStdString();
    const auto json = nlohmann::json::parse(project.readAll().toStdString());
    EXPECT_EQ(json.value("id", ""), printed[0].toStdString());
    ASSERT_TRUE(json["steps"].is_array());
    EXPECT_FALSE(json["steps"].empty());
    // Its media lies in the store too, and nothing was written outside it.
    EXPECT_FALSE(filesIn(store).filter(QStringLiteral("/demo_media/")).isEmpty());
    EXPECT_TRUE(filesIn(outside).isEmpty()) << filesIn(outside).join(' ').toStdString();
}
