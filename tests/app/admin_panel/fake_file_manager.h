/*
 * Answers the freedesktop FileManager1 service so that a test can read back which URIs a program
 * asked to have revealed. The outer class joins the bus at the given address and exports the inner
 * object, which keeps the list; registered() tells whether that worked.
 */
#pragma once

// A stand-in desktop file manager on a private session bus: records what ShowItems was
// asked to show.
#include <QDBusConnection>
#include <QObject>
#include <QStringList>

namespace adminpanel {

class FakeFileManagerObject : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;

public slots:
    void ShowItems(const QStringList& uris, const QString& startupId)
    {
        Q_UNUSED(startupId);
        // Each call replaces the list, so only the latest request is kept.
        shown = uris;
    }
};

class FakeFileManager {
public:
    explicit FakeFileManager(const QString& address)
        : bus_(QDBusConnection::connectToBus(address, QStringLiteral("fakeFileManager")))
    {
        // Stops at the first step that fails, so true means connected, named and exported.
        registered_ = bus_.isConnected() && bus_.registerService(QStringLiteral("org.freedesktop.FileManager1"))
            && bus_.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &object, QDBusConnection::ExportAllSlots);
    }
    ~FakeFileManager() { QDBusConnection::disconnectFromBus(QStringLiteral("fakeFileManager")); }

    bool registered() const { return registered_; }
    FakeFileManagerObject object;

private:
    QDBusConnection bus_;
    bool registered_ = false;
};

} // namespace adminpanel
