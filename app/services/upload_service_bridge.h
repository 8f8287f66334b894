#pragma once
// The notice seam of a running upload: the queue hands it the title, the progress line
// and the percent at every step, for a system notification. This desktop shows no such
// notification, so the calls do nothing; an incoming "onNotificationCancel" would reach
// the registered cancel hook.

#include <QString>

#include <functional>

class UploadServiceBridge {
public:
    static void start(const QString& title);
    static void call(const QString& title, const QString& text, int percent);
    static void done(const QString& title, const QString& text);
    static void stop();

    static void setCancelHook(std::function<void()> hook);
    // What a notification's own cancel button would deliver.
    static void handleIncoming(const QString& method);
};
