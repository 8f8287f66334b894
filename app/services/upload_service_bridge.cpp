/*
 * Passes upload notices through one empty function and routes a cancel back to the queue. Start,
 * done and stop all end in call, which discards its arguments, while handleIncoming runs the hook
 * last given to setCancelHook.
 */
#include "app/services/upload_service_bridge.h"

namespace {

std::function<void()>& uploadBridgeCancelHook()
{
    // Built on first use, so it is ready even when called during static initialisation.
    static std::function<void()> hook;
    return hook;
}

} // namespace

void UploadServiceBridge::start(const QString& title)
{
    call(title, QStringLiteral("Preparing…"), -1);
}

void UploadServiceBridge::call(const QString&, const QString&, int) {}

void UploadServiceBridge::done(const QString& title, const QString& text)
{
    call(title, text, -1);
}

void UploadServiceBridge::stop()
{
    call(QString(), QString(), -1);
}

void UploadServiceBridge::setCancelHook(std::function<void()> hook)
{
    uploadBridgeCancelHook() = std::move(hook);
}

void UploadServiceBridge::handleIncoming(const QString& method)
{
    // The hook is tested first because calling an empty std::function throws.
    if (method == QLatin1String("onNotificationCancel") && uploadBridgeCancelHook())
        uploadBridgeCancelHook()();
}
