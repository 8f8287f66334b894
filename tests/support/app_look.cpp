// The application's look for tests that link it: every widget a test builds and every
// picture it takes is drawn with the theme, palette, style sheet and fonts the running
// app applies at start (the light theme of the default seed). Also the fake backend's
// hook that lets go of the application's idle connections before a server stops.
#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>

#include "app/config/app_theme.h"
#include "support/replies_running.h"

extern "C" void tarnwick_test_app_look()
{
    AppTheme::apply(AppTheme::buildLight());
}

// A manager with a reply still running keeps its connections: the reply is to meet the
// server's end as it would in use, not to be cut off by the cache's clearing. Such a
// reply is marked as left by the case that ends here, so that a later case's wait for
// its own answers does not wait for it.
extern "C" void tarnwick_test_close_client_connections()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return;
    for (QNetworkAccessManager* manager : app->findChildren<QNetworkAccessManager*>()) {
        bool running = false;
        for (QNetworkReply* reply : manager->findChildren<QNetworkReply*>())
            if (reply->isRunning()) {
                reply->setProperty(testsupport::kLeftByAnEndedCase, true);
                running = true;
            }
        if (!running)
            manager->clearConnectionCache();
    }
}
