#pragma once

// A stand-in for the desktop portal's settings interface on a private session bus
// (a dbus-daemon the test starts and stops by its PID).
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>
#include <QString>

#include <optional>

#include "private_session_bus.h"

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
