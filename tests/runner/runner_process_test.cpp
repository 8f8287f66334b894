// The real tarnwickapp as a child process: start-up, log files, GPU preference,
// native crash reports, linking.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QStandardPaths>
#include <QThread>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "support/test_paths.h"

namespace fs = std::filesystem;

namespace {

// Runs the built runner as a child process and judges it by its exit status, its output and the
// files it leaves. RunnerProcess::start() gives each run a home folder of its own and collects the
// outcome in a RunResult; crashFiles(), read() and nativeReport() then look into the crash folder
// below that home. RunnerCrash repeats one test for several kinds of crash. The remaining tests
// check the linked libraries and, through a separate probe program under a virtual X display, the
// real window.
struct RunResult {
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::NormalExit;
    int signal = 0;
    QString out, err;
};

class RunnerProcess : public ::testing::Test {
protected:
    fs::path runner() const { return testsupport::buildDir() / "bin" / "tarnwickapp"; }
    // Has to agree with the XDG_DATA_HOME that start() sets, followed by the edition key and
    // "files/crash_reports".
    fs::path crashDir() const { return home / "data" / "BRISQUEL" / "files" / "crash_reports"; }
    fs::path filesDir() const { return home / "data" / "BRISQUEL" / "files"; }

    // Runs the program to its end. The environment is layered: the system's values first, then the
    // isolated folders and test settings, and extraEnv last, so a test can override any of them.
    RunResult start(const QStringList& extraEnv, const QStringList& args = {}, int quitAfterMs = 1500)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", QString::fromStdString(home.path().string()));
        env.insert("XDG_DATA_HOME", QString::fromStdString((home / "data").string()));
        env.insert("XDG_CACHE_HOME", QString::fromStdString((home / "cache").string()));
        env.insert("XDG_CONFIG_HOME", QString::fromStdString((home / "config").string()));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("TARNWICK_QUIT_AFTER_MS", QString::number(quitAfterMs));
        // The application's backend requests stay on this machine (nothing listens there).
        env.insert("TARNWICK_BACKEND_URL", "http://127.0.0.1:9");
        // A value inherited from the calling shell would send the output to log files and leave
        // the pipes empty.
        env.remove("TARNWICK_LOG_TO_FILES");
        // Splits at the first '=', so "DRI_PRIME=" sets the variable to an empty text and a value
        // may itself contain '='.
        for (const QString& kv : extraEnv) {
            auto eq = kv.indexOf('=');
            env.insert(kv.left(eq), kv.mid(eq + 1));
        }
        p.setProcessEnvironment(env);
        p.start(QString::fromStdString(runner().string()), args);
        RunResult r;
        // After a time-out the process is killed and waited for again, so that its exit status is
        // final. ADD_FAILURE marks the test as failed but still lets it return a result.
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            ADD_FAILURE() << "runner did not finish";
        }
        r.status = p.exitStatus();
        r.exitCode = p.exitCode();
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    std::vector<std::string> crashFiles() const
    {
        std::vector<std::string> names;
        // With an error code, a crash folder that does not exist gives an empty list and no
        // exception; the test of a clean run relies on this.
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(crashDir(), ec))
            names.push_back(e.path().filename().string());
        // Directory order is unspecified. Sorted, "stderr_" comes before "stdout_" and ".dmp"
        // before ".txt", and the tests index the list on that basis.
        std::sort(names.begin(), names.end());
        return names;
    }

    static std::string read(const fs::path& p)
    {
        // Binary mode keeps the "\r\n" line ends and the dump's bytes as they are. A file that
        // cannot be opened reads as an empty text.
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    // Returns the text of the first native_*.txt in sorted order, or an empty text when there is
    // none, which the crash test reports as its own failure.
    std::string nativeReport() const
    {
        for (const auto& n : crashFiles())
            if (n.rfind("native_", 0) == 0 && n.size() > 4 && n.substr(n.size() - 4) == ".txt")
                return read(crashDir() / n);
        return {};
    }

    // The fixture is built anew for each test, so files are shared only between the runs of one
    // test.
    testsupport::TempDir home;
};

TEST_F(RunnerProcess, StartsTheAppWhosePingReachesTheNativeLibraryAndExitsCleanly)
{
    RunResult r = start({});
    EXPECT_EQ(r.status, QProcess::NormalExit) << r.err.toStdString();
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("[App] frame_forge ping: frame_forge_plugin_ok")) << r.out.toStdString();
    // Started with pipes (not from the desktop): no log files, no crash files.
    for (const auto& n : crashFiles())
        EXPECT_EQ(n.rfind("native_", 0), std::string::npos) << n;
    EXPECT_TRUE(crashFiles().empty());
}

TEST_F(RunnerProcess, WithoutAConsoleOutputGoesToStampedLogFiles)
{
    RunResult r = start({"TARNWICK_LOG_TO_FILES=1"});
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.isEmpty());
    auto files = crashFiles();
    ASSERT_EQ(files.size(), 2u);
    QRegularExpression stamped("^(stderr|stdout)_\\d{8}_\\d{6}\\.log$");
    for (const auto& n : files)
        EXPECT_TRUE(stamped.match(QString::fromStdString(n)).hasMatch()) << n;
    // "stderr_" and "stdout_" are both 7 characters long, so what remains is the stamp and the
    // extension.
    EXPECT_EQ(files[0].substr(7), files[1].substr(7)) << "both logs carry the same run stamp";
    EXPECT_NE(read(crashDir() / files[1]).find("frame_forge_plugin_ok"), std::string::npos);
    EXPECT_NE(read(crashDir() / files[0]).find("[Runner]"), std::string::npos);
}

TEST_F(RunnerProcess, GpuPreferenceFileSelectsTheDiscretePath)
{
    // The stream does not create folders, and no run has made this one yet.
    fs::create_directories(filesDir());
    std::ofstream(filesDir() / "gpu_pref.txt", std::ios::binary) << " discrete \r";
    // The runner reads the preference before its window exists: the run may end as soon
    // as its event loop starts.
    const int quitAtOnce = 0;
    RunResult r = start({"DRI_PRIME="}, {}, quitAtOnce);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("GPU preference \"discrete\": high-performance adapter requested")) << r.err.toStdString();

    // Opening the file again empties it first, so only the new word remains. It differs from the
    // accepted one in its capital letter alone.
    std::ofstream(filesDir() / "gpu_pref.txt", std::ios::binary) << "Discrete";
    r = start({}, {}, quitAtOnce);
    EXPECT_TRUE(r.err.contains("GPU preference \"Discrete\": no adapter request")) << r.err.toStdString();
}

TEST_F(RunnerProcess, CommandLineIsPassedOnAndAMissingAppModuleEndsWithCode1)
{
    // The app module is found beside the runner; a copy of the runner elsewhere has none.
    fs::path lonely = home / "bin";
    fs::create_directories(lonely);
    // copy_file carries the permissions over, so the copy can be executed.
    fs::copy_file(runner(), lonely / "tarnwickapp");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", QString::fromStdString((home / "data").string()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // Lets the loader find the build's shared libraries for the copy, so that the run gets as far
    // as looking for the application module.
    env.insert("LD_LIBRARY_PATH", QString::fromStdString((testsupport::buildDir() / "lib").string()));
    p.setProcessEnvironment(env);
    p.start(QString::fromStdString((lonely / "tarnwickapp").string()), {});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains("cannot load the application module"));
}

// One way to crash and what must be found afterwards. The frame text is searched for in the whole
// report, which lets the uncaught exception case give the note line there instead of a function.
struct CrashCase {
    const char* name;
    const char* trigger;
    bool killedBySignal; // else exit code 3
    const char* kind;
    bool exceptionLines;
    const char* frame; // a function the stack must name
};

// RunnerProcess already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class RunnerCrash : public RunnerProcess, public ::testing::WithParamInterface<CrashCase> {};

TEST_P(RunnerCrash, LeavesANativeReportWithTheStack)
{
    const auto& c = GetParam();
    RunResult r = start({QString("TARNWICK_TEST_CRASH=") + c.trigger});
    // A hardware fault must still end the process by its signal after the report is written. The
    // other kinds end as a normal exit with code 3.
    if (c.killedBySignal) {
        EXPECT_EQ(r.status, QProcess::CrashExit);
    } else {
        EXPECT_EQ(r.status, QProcess::NormalExit);
        EXPECT_EQ(r.exitCode, 3);
    }
    const std::string report = nativeReport();
    ASSERT_FALSE(report.empty()) << "no native report; stderr: " << r.err.toStdString();
    auto files = crashFiles();
    ASSERT_EQ(files.size(), 2u) << "one .dmp and one .txt";
    // The first 22 characters are the 7 of "native_" and the 15 that follow. Their equality ties
    // the dump and the text to the same crash.
    EXPECT_EQ(files[0].substr(0, 22), files[1].substr(0, 22));
    // With equal stems the .dmp file sorts first, so files[0] is the dump, and its first eight
    // bytes must be this marker.
    EXPECT_EQ(read(crashDir() / files[0]).substr(0, 8), "TWKDMP01");

    EXPECT_EQ(report.rfind("=== Native Crash Report ===\r\nTime: ", 0), 0u) << report;
    EXPECT_NE(report.find(std::string("Kind: ") + c.kind + "\r\n"), std::string::npos) << report;
    // Comparing with the flag checks both directions: the lines must be there for a fault and must
    // be missing for the other kinds.
    EXPECT_EQ(report.find("ExceptionCode: 0x") != std::string::npos, c.exceptionLines) << report;
    EXPECT_EQ(report.find("ExceptionAddress: ") != std::string::npos, c.exceptionLines) << report;
    if (c.exceptionLines) {
        // Eight and sixteen upper-case hexadecimal digits, each line ending right there.
        static const std::regex exceptionLines("\r\nExceptionCode: 0x[0-9A-F]{8}\r\nExceptionAddress: [0-9A-F]{16}\r\n");
        EXPECT_TRUE(std::regex_search(report, exceptionLines)) << report;
    }
    EXPECT_NE(report.find("ThreadId: "), std::string::npos);
    EXPECT_NE(report.find("DumpFile: native_"), std::string::npos);
    EXPECT_NE(report.find("\r\n\r\nStack (newest first):\r\n   0  "), std::string::npos) << report;
    EXPECT_NE(report.find(c.frame), std::string::npos) << report;
}

// The bytes \xE2\x80\x94 are a dash in UTF-8. The thread case expects the same function as the
// plain one, so the stack has to be that of the thread that crashed.
INSTANTIATE_TEST_SUITE_P(
    Kinds, RunnerCrash,
    ::testing::Values(
        CrashCase{"segv", "segv", true, "an access violation or other hardware fault", true, "segvHere"},
        CrashCase{"segv_on_a_thread", "thread-segv", true, "an access violation or other hardware fault", true, "segvHere"},
        CrashCase{"abort", "abort", false, "abort() \xE2\x80\x94 a failed assertion or a call of the terminate handler", false, "abort"},
        CrashCase{"uncaught_exception", "throw", false, "abort() \xE2\x80\x94 a failed assertion or a call of the terminate handler", false, "Note: uncaught exception: test exception"},
        CrashCase{"pure_virtual_call", "purecall", false, "a pure virtual call \xE2\x80\x94 an object used while it was being destroyed", false, "reportPureCallAndExit"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunnerLinking, RunnerLinksTheNativeLibrary)
{
    QProcess p;
    // ldd prints the path each library resolves to, so a single "not found" means that the runner
    // could not start from this build.
    p.start("ldd", {QString::fromStdString((testsupport::buildDir() / "bin" / "tarnwickapp").string())});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(out.contains("libframe_forge.so => ")) << out.toStdString();
    EXPECT_FALSE(out.contains("not found")) << out.toStdString();
}

} // namespace

namespace {

// Under a virtual X display the real window shows the application's first screen at
// (10, 10) with 1280 x 720 pixels. The probe program drives the runner inside the
// display that xvfb-run starts for it and checks the grabbed screen.
TEST(RunnerUnderXvfb, ShowsTheFirstScreenInTheMainWindow)
{
    // Both are outside programs: one supplies the display, the other takes the picture. Without
    // them the test is skipped and does not fail.
    if (QStandardPaths::findExecutable("xvfb-run").isEmpty() || QStandardPaths::findExecutable("import").isEmpty())
        GTEST_SKIP() << "xvfb-run or import is not installed";
    testsupport::TempDir home;
    // The picture goes into the build folder and not the temporary home, which leaves it there to
    // look at after a failure.
    const fs::path shotDir = testsupport::buildDir() / "screenshots";
    fs::create_directories(shotDir);
    QProcess p;
    // -a picks a free display number. The screen of 1600 x 900 is larger than the window, which
    // ends near (1290, 730), so the probe can also check pixels outside it.
    p.start("xvfb-run", {"-a", "-s", "-screen 0 1600x900x24",
                         QCoreApplication::applicationDirPath() + "/runner_xvfb_probe",
                         QString::fromStdString((testsupport::buildDir() / "bin" / "tarnwickapp").string()),
                         QString::fromStdString(home.path().string()),
                         QString::fromStdString((shotDir / "runner_first_screen.png").string())});
    // Longer than the probe's own waits of up to 30 seconds each for the ping and for the picture,
    // so the probe can report its own failure first.
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("probe: window shows the first screen")) << out.toStdString();
}

} // namespace
