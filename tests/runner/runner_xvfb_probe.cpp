// Runs inside a virtual X display: starts the runner, waits for the application's first
// screen, grabs the whole screen and checks where the window is and what it shows.
// Usage: runner_xvfb_probe <tarnwickapp> <home folder> <screenshot.png>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QThread>

#include <cstdio>

namespace {

int fail(const char* why)
{
    std::printf("probe: %s\n", why);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return fail("usage: runner_xvfb_probe <tarnwickapp> <home> <screenshot.png>");
    if (qgetenv("DISPLAY").isEmpty())
        return fail("no DISPLAY: run it under xvfb-run");
    const QString home = QString::fromLocal8Bit(argv[2]);
    const QString shot = QString::fromLocal8Bit(argv[3]);

    QProcess runner;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_DATA_HOME", home + "/data");
    env.insert("XDG_CACHE_HOME", home + "/cache");
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("TARNWICK_QUIT_AFTER_MS", "60000"); // a safety net: the probe ends it sooner
    env.insert("TARNWICK_BACKEND_URL", "http://127.0.0.1:9");
    runner.setProcessEnvironment(env);
    runner.start(QString::fromLocal8Bit(argv[1]), {});
    if (!runner.waitForStarted())
        return fail("the runner did not start");
    QByteArray out;
    QElapsedTimer t;
    t.start();
    // A busy machine takes seconds to start it: the time-out is only for one that never answers.
    while (!out.contains("frame_forge_plugin_ok") && t.elapsed() < 30000) {
        runner.waitForReadyRead(100);
        out += runner.readAllStandardOutput();
    }
    if (!out.contains("frame_forge_plugin_ok"))
        return fail("no ping answer from the native library");
    QThread::msleep(600); // a server without window manager maps and paints it

    QProcess grab;
    grab.start("import", {"-window", "root", shot});
    grab.waitForFinished(30000);
    runner.kill();
    runner.waitForFinished();

    QImage img(shot);
    if (img.isNull())
        return fail("no screenshot");
    // The first screen fills the window with its page (a flat colour or a light
    // gradient, depending on which first screen is up when the screen is grabbed).
    const QColor black(Qt::black);
    const QColor page = img.pixelColor(10 + 20, 10 + 20);
    if (page == black)
        return fail("nothing drawn at the window's top left");
    if (img.pixelColor(5, 5) != black)
        return fail("something drawn outside the window, above (10, 10)");
    if (img.pixelColor(10 + 1279, 10 + 719) == black || img.pixelColor(10 + 1279, 10 + 721) != black)
        return fail("the window's bottom right corner is not at (1289, 729)");
    if (img.pixelColor(10 + 1281, 10 + 360) != QColor(Qt::black))
        return fail("the window is wider than 1280 pixels");
    std::printf("probe: window shows the first screen\n");
    return 0;
}
