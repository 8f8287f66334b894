#pragma once

#include <QCoreApplication>
#include <QNetworkAccessManager>

namespace testsupport {

// Closes the application's idle connections. One the client opened and never sent a
// request on holds a test server's stop for the server's whole read wait (5 s): called
// before a server stops.
inline void closeIdleConnections()
{
    for (QNetworkAccessManager* nam : QCoreApplication::instance()->findChildren<QNetworkAccessManager*>())
        nam->clearConnectionCache();
    QCoreApplication::processEvents();
}

} // namespace testsupport
