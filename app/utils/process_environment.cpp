#include "app/utils/process_environment.h"

#include <QByteArray>
#include <QtGlobal>

#include <unistd.h>

namespace {

void prepareWebEngine()
{
    // The engine's command line: no traffic of its own, and its sandbox off only where it
    // cannot run (as root).
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    flags += " --disable-background-networking --disable-component-update --disable-sync --no-first-run"
             " --disable-domain-reliability --no-pings --autoplay-policy=no-user-gesture-required";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The web engine sets this driver option itself when it starts, on the UI thread, while
    // export and live threads may be making GL contexts.
    if (qEnvironmentVariableIsEmpty("force_s3tc_enable"))
        qputenv("force_s3tc_enable", "true");
}

void prepareMedia()
{
    // The GStreamer back end is the one that survives a machine without a sound device;
    // it has to be chosen before the first player exists.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "gstreamer");
}

} // namespace

void ProcessEnvironment::prepare()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    prepareWebEngine();
    prepareMedia();
}
