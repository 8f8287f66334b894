// Start to first screen (run by hand or by `make bench`):  first_screen_bench [rounds=5]
//
// Each round is a fresh process with its own empty data folders, as a first start on a
// new machine: from the moment the kernel started the process to the moment the splash
// gave way to the first screen (the welcome screen, nobody being signed in), with the
// backend on 127.0.0.1 answering. The splash holds itself for at least 1200 ms after its
// logo began, so the figure is printed beside that floor and as a ratio to it.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/config/env.h"
#include "app/widgets/navigator.h"
#include "app/screens/splash_screen.h"
#include "app/screens/tarnwick_app.h"
#include "support/fake_backend.h"

namespace {

// Milliseconds since the kernel started this process.
double msSinceProcessStart()
{
    std::ifstream in("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // Field 22 (starttime, in clock ticks after boot) counts from after the ")" of the name.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    unsigned long long startTicks = 0;
    for (int i = 3; i <= 22 && fields >> field; ++i)
        if (i == 22)
            startTicks = std::stoull(field);
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double nowMs = now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
    return nowMs - startTicks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// One start, in this process: prints the milliseconds to the first screen.
int oneStart(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"})
        qputenv(name, home.filePath(QString::fromLatin1(name)).toLocal8Bit());
    testsupport::FakeBackend backend;
    if (!backend.start())
        return 1;
    Env::setOverrides(QString::fromStdString(backend.baseUrl()), QStringLiteral("s"));
    TarnwickApp root;
    root.resize(1280, 720);
    root.show();
    QElapsedTimer limit;
    limit.start();
    while (limit.elapsed() < 30000) {
        QWidget* page = root.navigator()->currentPage();
        if (page && !qobject_cast<SplashScreen*>(page)) {
            std::printf("%.1f\n", msSinceProcessStart());
            return 0;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "--one")
        return oneStart(argc, argv);
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::vector<double> ms;
    for (int r = 0; r < rounds; ++r) {
        QProcess child;
        child.start(QString::fromLocal8Bit(argv[0]), {QStringLiteral("--one")});
        if (!child.waitForFinished(60000) || child.exitCode() != 0) {
            std::fprintf(stderr, "round %d failed: %s\n", r + 1, child.readAllStandardError().constData());
            return 1;
        }
        ms.push_back(QString::fromUtf8(child.readAllStandardOutput()).trimmed().toDouble());
        std::printf("  round %d: %.0f ms\n", r + 1, ms.back());
    }
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2];
    const double floorMs = SplashScreen::kMinimumMs;
    std::printf("start to first screen: median %.0f ms (%.0f-%.0f) over %d starts\n", median, ms.front(), ms.back(), rounds);
    std::printf("  ratio to the splash's %.0f ms floor: %.2f (1.00: no start-up cost beyond the splash's own hold)\n",
                floorMs, median / floorMs);
    return 0;
}
