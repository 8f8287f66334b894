// The export_project tool without a mode: the whole export in a real export screen, as a
// separate program. Its child processes are watched with strace; SIGINT cancels it.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>

#include <sys/prctl.h>
#include <sys/wait.h>

#include "news_export_fixture.h"
#include "support/event_wait.h"
#include "support/fake_backend.h"
#include "support/isolated_home.h"
#include "support/test_paths.h"

namespace {

// ffmpeg and ffprobe processes that came to this process as the subreaper of the tool's
// orphans ("name pid"), each killed and reaped once named.
QStringList reapOrphanedMediaProcesses()
{
    QStringList found;
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        // A stat line reads like "4321 (ffmpeg) S 99 ...": the name is what stands between the
        // brackets, and after the closing one come the state and then the parent's pid, so the
        // second field, 99, is the parent.
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        // A process may end between the listing and this open, and folders such as /proc/sys hold
        // no stat file; both are passed over.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(stat.readAll());
        const QString name = text.section(QLatin1Char('('), 1).section(QLatin1Char(')'), 0, 0);
        const QString parent = text.section(QLatin1Char(')'), 1).split(QLatin1Char(' '), Qt::SkipEmptyParts).value(1);
        // An orphan handed to a subreaper shows the subreaper as its parent, so comparing parents
        // finds it. Other children of this process are left alone by the name check.
        if (parent != self || (name != QLatin1String("ffmpeg") && name != QLatin1String("ffprobe")))
            continue;
        found << name + QLatin1Char(' ') + pid;
        ::kill(pid_t(pid.toInt()), SIGKILL);
        ::waitpid(pid_t(pid.toInt()), nullptr, 0);
    }
    return found;
}

// Runs the tool as a child process against a fake backend and looks for what it left under its own
// data folder. The tool gets the backend's address through its environment, so the backend must be
// running before startTool().
class ExportTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        backend.on("POST", "/v19/index.php/diagnostic/export_log", exportfixture::jsonReply(R"({"status":true})"));
        backend.on("GET", "/v19/index.php/auth/device_check", exportfixture::jsonReply(R"({"status":true,"active":true})"));
        ASSERT_TRUE(backend.start());
    }
    // The tool in its own home, data and cache folders; the backend is the fake one.
    void startTool(QProcess& p, const QString& program, const QStringList& args)
    {
        // The system environment is the base so that PATH and the like stay; only the folders and
        // the backend address are replaced.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path("home"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.path("data"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.path("cache"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path("config"));
        env.insert(QStringLiteral("TARNWICK_BACKEND_URL"), QString::fromStdString(backend.baseUrl()));
        p.setProcessEnvironment(env);
        p.start(program, args);
    }
    static QString tool() { return QString::fromStdString(testsupport::builtProgram(EXPORT_PROJECT_TOOL)); }
    QStringList exported() const
    {
        QStringList out;
        // Hidden files are listed too, so an unfinished export under a dotted name such as
        // ".news_1.part" would count as well. The filter below then keeps only paths with an
        // exports folder in them.
        QDirIterator it(home.path("data"), {QStringLiteral("*news_*")}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << it.next();
        return out.filter(QStringLiteral("/exports/"));
    }

    testsupport::IsolatedHome home;
    testsupport::FakeBackend backend;
};

} // namespace

TEST_F(ExportTool, EveryMediaProgramStartsDirectlyWithWholePaths)
{
    exportfixture::NewsProject project;
    // Quotes, an apostrophe, a space and a dash: a command line put together as one string and
    // split again would break this name apart. The project is the brief one, as only the way
    // programs are started matters here.
    const QString odd = QStringLiteral("it's \"x\" -y.mp4");
    ASSERT_TRUE(exportfixture::makeNewsProject(home.path("work"), &project, odd, true));
    const QString trace = home.path("execve.txt");
    QProcess p;
    // Only execve stops the traced programs (a seccomp filter): stopping at every system
    // call of every thread made the export several times slower.
    startTool(p, QStringLiteral("strace"),
              {QStringLiteral("-f"), QStringLiteral("--seccomp-bpf"), QStringLiteral("-qq"), QStringLiteral("-e"), QStringLiteral("trace=execve"), QStringLiteral("-s"),
               QStringLiteral("4096"), QStringLiteral("-o"), trace, tool(), project.folder});
    ASSERT_TRUE(p.waitForFinished(240000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    // strace ends with the exit code of the program it ran, so this is the tool's own code.
    ASSERT_EQ(p.exitCode(), 0) << out.toStdString() << p.readAllStandardError().toStdString();
    // The tool's last line is the path of the finished file. Without the trimming, the final
    // newline would make the last element empty.
    const QStringList lines = out.trimmed().split(QLatin1Char('\n'));
    EXPECT_TRUE(lines.contains(QStringLiteral("exporting 0% Exporting step 1/3...")));
    // Either form will do: the message must appear, whatever percentage stands before it.
    EXPECT_TRUE(lines.contains(QStringLiteral("joining 94% Joining segments...")) || out.contains(QStringLiteral("Joining segments...")));
    EXPECT_TRUE(QFileInfo(lines.last()).isFile()) << lines.last().toStdString();
    EXPECT_EQ(exported(), QStringList{lines.last()});

    QFile f(trace);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    int ffmpegRuns = 0, ffprobeRuns = 0, oddPathArgs = 0;
    // strace prints arguments as C strings, so a double quote in the path shows as \" while the
    // apostrophe stays as it is. The path is escaped alike before it is searched for.
    QString escaped = project.clip;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        const qsizetype at = line.indexOf(QStringLiteral("execve(\""));
        if (at < 0)
            continue;
        // The text searched for is 8 characters long, so the program's path starts right after it:
        // execve("/usr/bin/ffmpeg", [...] gives /usr/bin/ffmpeg, and its last part ffmpeg.
        const QString program = line.mid(at + 8).section(QLatin1Char('"'), 0, 0);
        const QString name = program.section(QLatin1Char('/'), -1);
        EXPECT_NE(name, QStringLiteral("sh")) << line.toStdString();
        EXPECT_NE(name, QStringLiteral("bash")) << line.toStdString();
        ffmpegRuns += name == QLatin1String("ffmpeg");
        ffprobeRuns += name == QLatin1String("ffprobe");
        // The path must be an argument of its own: opened by a quote after a comma, and closed by
        // a quote before the end of the list or the next argument. A path glued to a prefix or cut
        // at its space fails here.
        if (line.contains(escaped)) {
            EXPECT_TRUE(line.contains(QStringLiteral(", \"") + escaped + QStringLiteral("\"]"))
                        || line.contains(QStringLiteral(", \"") + escaped + QStringLiteral("\", ")))
                << line.toStdString();
            ++oddPathArgs;
        }
    }
    EXPECT_GE(ffmpegRuns, 4); // quiet tracks and muxes, the join
    EXPECT_GE(ffprobeRuns, 2);
    // Without this, a trace that never showed the odd path would pass with the check above not run
    // once.
    EXPECT_GE(oddPathArgs, 1);
}

TEST_F(ExportTool, SigintCancelsLikeTheCancelButton)
{
    exportfixture::NewsProject project;
    ASSERT_TRUE(exportfixture::makeNewsProject(home.path("work"), &project));
    // The tool's orphans would come to this process: none may (a probe or converter the
    // cancelled run started ends, and is reaped, before the tool exits).
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    QProcess p;
    QString out;
    QObject::connect(&p, &QProcess::readyReadStandardOutput, [&] { out += QString::fromUtf8(p.readAllStandardOutput()); });
    startTool(p, tool(), {project.folder});
    // By step 2 the first step's work is done and the export is under way, so the cancel has
    // something to stop and to clear away.
    ASSERT_TRUE(testsupport::waitUntil([&] { return out.contains(QStringLiteral("Exporting step 2/3")); }, 120000)) << out.toStdString();
    ::kill(pid_t(p.processId()), SIGINT);
    ASSERT_TRUE(p.waitForFinished(60000));
    // Only after the tool has ended do its surviving children pass to this process, so the search
    // comes after the wait and before the subreaper role is given up.
    const QStringList orphans = reapOrphanedMediaProcesses();
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    EXPECT_TRUE(orphans.isEmpty()) << orphans.join(' ').toStdString();
    // 128 + 2, the shell's customary code for a program ended by SIGINT.
    EXPECT_EQ(p.exitCode(), 130);
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("cancelled")));
    EXPECT_TRUE(exported().isEmpty());
    // The scratch folder has to exist, which shows the export had begun writing; it may stay, but
    // it must become empty.
    QDirIterator find(home.path("data"), {QStringLiteral("export_tmp")}, QDir::Dirs, QDirIterator::Subdirectories);
    ASSERT_TRUE(find.hasNext());
    const QDir scratch(find.next());
    EXPECT_TRUE(testsupport::waitUntil([&] { return scratch.entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty(); }, 5000))
        << scratch.entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(QLatin1Char(' ')).toStdString();
}
