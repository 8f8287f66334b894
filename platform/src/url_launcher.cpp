/*
 * Opens links through xdg-open and shows files in the desktop's file manager over D-Bus, without
 * waiting for either program to finish. In open(), the program's end, a failed start and a timer
 * compete to answer, and a shared callback holder lets just the first one through.
 * revealInFileManager sends ShowItems when the service has an owner on the bus, and otherwise
 * opens the containing folder with open(). Both need a running Qt event loop to deliver their
 * results.
 */
#include "platform/url_launcher.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace platform {

namespace {
UrlLauncher::Seam& launcherSeam()
{
    static UrlLauncher::Seam seam;
    return seam;
}

int& launcherWaitMs()
{
    static int ms = UrlLauncher::kWaitMs;
    return ms;
}
} // namespace

void UrlLauncher::setSeamForTesting(Seam seam)
{
    launcherSeam() = std::move(seam);
}

void UrlLauncher::setWaitForTesting(int waitMs)
{
    launcherWaitMs() = waitMs;
}

void UrlLauncher::open(const QString& url, Done done)
{
    auto finish = std::make_shared<Done>(std::move(done));
    auto answer = [finish](bool opened) {
        // The holder is emptied before the call, so a later event, or one arriving while the
        // callback runs, finds nothing to call.
        if (*finish) {
            Done call = std::move(*finish);
            *finish = nullptr;
            call(opened);
        }
    };
    if (launcherSeam()) {
        const bool opened = launcherSeam()(url);
        // The zero timer delays the answer until control is back in the event loop, so the
        // callback does not run inside open().
        QTimer::singleShot(0, QCoreApplication::instance(), [answer, opened] { answer(opened); });
        return;
    }
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (program.isEmpty()) {
        QTimer::singleShot(0, QCoreApplication::instance(), [answer] { answer(false); });
        return;
    }
    // The link is one argument, never part of a shell line. The process object outlives
    // the wait when the handler stays open; it deletes itself once the program ends.
    auto* process = new QProcess();
    process->setProgram(program);
    process->setArguments({url});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    auto* timer = new QTimer(process);
    timer->setSingleShot(true);
    QObject::connect(process, &QProcess::finished, process, [process, answer](int code, QProcess::ExitStatus status) {
        answer(status == QProcess::NormalExit && code == 0);
        process->deleteLater();
    });
    // A program that fails to start emits no finished signal, so this path must answer and delete
    // the process itself. Other errors are left to the finished handler.
    QObject::connect(process, &QProcess::errorOccurred, process, [process, answer](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            answer(false);
            process->deleteLater();
        }
    });
    // A program still running after the wait counts as opened; its exit code no longer changes the
    // answer.
    QObject::connect(timer, &QTimer::timeout, process, [answer] { answer(true); });
    timer->start(launcherWaitMs());
    process->start();
}

void revealInFileManager(const QString& path, const QString& busAddress)
{
    const QString folder = QFileInfo(path).absolutePath();
    auto fallBack = [folder] { UrlLauncher::open(QUrl::fromLocalFile(folder).toString(), [](bool) {}); };
    // A bus of its own is closed again once asked, so it never outlives its daemon.
    static int asked = 0;
    // The counter gives each call its own connection name, so closing one private bus does not cut
    // off another.
    const QString name = QStringLiteral("tarnwickFileManager%1").arg(++asked);
    const bool own = !busAddress.isEmpty();
    QDBusConnection bus = own ? QDBusConnection::connectToBus(busAddress, name) : QDBusConnection::sessionBus();
    const auto done = [own, name] {
        if (own)
            QDBusConnection::disconnectFromBus(name);
    };
    const QString service = QStringLiteral("org.freedesktop.FileManager1");
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(service).value()) {
        done();
        fallBack();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/FileManager1"), service,
                                                       QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString()} << QString();
    // The watcher finishes on a reply, an error or the 5000 ms timeout, so a private connection is
    // closed in each case.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, done](QDBusPendingCallWatcher*) {
        watcher->deleteLater();
        done();
    });
}

} // namespace platform
