/*
 * Holds a screensaver inhibition for as long as the object lives: the constructor stores the
 * cookie the service returns, and the destructor hands that cookie back.
 */
#include "keep_awake.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>

#include "platform/edition.h"

namespace runner {

namespace {
constexpr const char* kService = "org.freedesktop.ScreenSaver";
constexpr const char* kPath = "/org/freedesktop/ScreenSaver";
} // namespace

KeepAwake::KeepAwake()
{
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusInterface iface(kService, kPath, kService, bus);
    if (!iface.isValid())
        return;
    QDBusReply<uint> reply = iface.call("Inhibit", QString::fromUtf8(platform::kEditionTitle),
                                        QStringLiteral("Production application is open"));
    if (reply.isValid())
        cookie_ = reply.value();
}

KeepAwake::~KeepAwake()
{
    if (!cookie_)
        return;
    // sessionBus() returns the same shared connection the constructor used, so the release comes
    // from the client that took the inhibition.
    QDBusInterface iface(kService, kPath, kService, QDBusConnection::sessionBus());
    if (iface.isValid())
        iface.call("UnInhibit", cookie_);
}

} // namespace runner
