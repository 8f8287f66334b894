// tarnwickapp: prepares the process, starts the application module in the main
// window with the native plug-ins registered, and runs the event loop.
#include <QApplication>
#include <QDir>
#include <QTimer>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "console.h"
#include "crash_handlers.h"
#include "engine_qt/embedding.h"
#include "gpu_preference.h"
#include "keep_awake.h"
#include "main_window.h"
#include "platform/edition.h"

namespace {

std::string appModulePath()
{
    // data/ beside the runner; readlink gives the real folder even through a link.
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string exe = n > 0 ? std::string(buf, size_t(n)) : std::string();
    auto slash = exe.rfind('/');
    std::string dir = slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
    return dir + "/data/libapp.so";
}

} // namespace

int main(int argc, char** argv)
{
    // A peer that goes away (a stream server, a sound server) must end a write with an
    // error, not end the process.
    std::signal(SIGPIPE, SIG_IGN);

    // 1. Graphics adapter choice, before anything touches a graphics device.
    const runner::GpuDecision gpu = runner::applyGpuPreference();

    // 2-3. Output logs and crash reports.
    const bool redirect = runner::shouldRedirectOutput();
    runner::installCrashHandlers(redirect);
    if (redirect)
        setenv("QT_FORCE_STDERR_LOGGING", "1", 1);
    std::fprintf(stderr, "[Runner] %s %s, run %s, GPU preference \"%s\": %s\n",
                 platform::kEditionTitle, platform::kAppVersion, runner::runStamp().c_str(),
                 gpu.preference.c_str(),
                 gpu.highPerformance ? "high-performance adapter requested" : "no adapter request");

    if (const char* crash = std::getenv("TARNWICK_TEST_CRASH"); crash && *crash)
        runner::triggerTestCrash(crash);

    // 5. The application module and its arguments (taken before the toolkit sees them).
    const std::vector<std::string> arguments = runner::engineArguments(argc, argv);
    const std::string modulePath = appModulePath();

    // The in-app web views share the toolkit's GL context; set before the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // The toolkit adopted the user's locale for everything; numbers in text (JSON written
    // by hand, codec options, strtod in libraries) must keep the decimal point in every
    // thread, while dates, texts and sorting still follow the user.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QString::fromUtf8(platform::kEditionTitle));
    QApplication::setApplicationVersion(QString::fromUtf8(platform::kAppVersion));
    QApplication::setDesktopFileName(QStringLiteral("tarnwickapp"));
    // Extra top-level windows (teleprompter, projector) never end the run; the main
    // window does.
    QApplication::setQuitOnLastWindowClosed(false);

    int exitCode = 0;
    {
        engine_qt::Embedding embedding;
        {
            // 6-7. The main window, quitting the loop when it closes.
            auto window = std::make_unique<runner::MainWindow>(&embedding, modulePath, arguments);
            if (!window->create(QString::fromUtf8(platform::kEditionTitle), QPoint(10, 10),
                                QSize(1280, 720))) {
                window.reset();
                embedding.shutdown();
                return 1;
            }
            // 8. Screen and system stay awake while the program runs.
            runner::KeepAwake keepAwake;

            // Shown once the first screen exists, never as an empty frame.
            window->show();

            if (const char* ms = std::getenv("TARNWICK_QUIT_AFTER_MS"); ms && *ms)
                QTimer::singleShot(std::atoi(ms), &app, [] { QApplication::quit(); });

            // 9. The event loop.
            exitCode = QApplication::exec();
            // 10. The window (and the application's screens) go first, then the plug-ins.
        }
        embedding.shutdown();
    }
    std::fprintf(stderr, "[Runner] exit %d\n", exitCode);
    return exitCode;
}
