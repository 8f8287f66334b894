#pragma once

// A stand-in for the desktop portal's settings interface on a private session bus
// (a dbus-daemon the test starts and stops by its PID).
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <csignal>
#include <optional>

namespace testsupport {

class FakePortalSettings : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    quint32 colorScheme = 0;
    int reads = 0;

public slots:
    // As the portal answers it: the value inside a second variant.
    QDBusVariant Read(const QString& nameSpace, const QString& key)
    {
        ++reads;
        if (nameSpace != QLatin1String("org.freedesktop.appearance") || key != QLatin1String("color-scheme"))
            return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(QString()))));
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(colorScheme))));
    }
};

// A session bus of its own (dbus-daemon in the foreground, socket in a temporary
// folder, no services to start on demand, so no real portal is ever started); its
// address once it printed it.
class PrivateSessionBus {
public:
    PrivateSessionBus()
    {
        QFile config(dir_.filePath(QStringLiteral("session.conf")));
        if (!config.open(QIODevice::WriteOnly))
            return;
        config.write(QStringLiteral(
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig><type>session</type><listen>unix:dir=%1</listen><auth>EXTERNAL</auth>"
            "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
            "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                         .arg(dir_.path())
                         .toUtf8());
        config.close();
        daemon_.setProgram(QStringLiteral("dbus-daemon"));
        daemon_.setArguments({QStringLiteral("--config-file=") + config.fileName(),
                              QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        daemon_.start();
        if (!daemon_.waitForStarted(5000))
            return;
        while (daemon_.state() == QProcess::Running && !daemon_.canReadLine())
            daemon_.waitForReadyRead(200);
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~PrivateSessionBus()
    {
        if (daemon_.processId() > 0 && daemon_.state() == QProcess::Running) {
            ::kill(pid_t(daemon_.processId()), SIGTERM);
            daemon_.waitForFinished(3000);
        }
    }
    QString address() const { return address_; }

private:
    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
};

// Registers a FakePortalSettings as org.freedesktop.portal.Desktop on `address`.
class FakePortal {
public:
    explicit FakePortal(const QString& address)
        : bus_(QDBusConnection::connectToBus(address, QStringLiteral("fakePortal")))
    {
        registered_ = bus_.isConnected() && bus_.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))
            && bus_.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &settings,
                                   QDBusConnection::ExportAllSlots);
    }
    ~FakePortal() { QDBusConnection::disconnectFromBus(QStringLiteral("fakePortal")); }

    bool registered() const { return registered_; }
    // As the portal signals a change: the value in one variant.
    void announce(quint32 scheme)
    {
        settings.colorScheme = scheme;
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                         QStringLiteral("org.freedesktop.portal.Settings"),
                                                         QStringLiteral("SettingChanged"));
        signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
               << QVariant::fromValue(QDBusVariant(QVariant(scheme)));
        bus_.send(signal);
    }

    FakePortalSettings settings;

private:
    QDBusConnection bus_;
    bool registered_ = false;
};

} // namespace testsupport
