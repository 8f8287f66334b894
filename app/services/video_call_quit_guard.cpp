/*
 * Holds back a window close while a call runs, starts the timed ending of the call, and quits once
 * that ending has finished or failed.
 */
#include "app/services/video_call_quit_guard.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include "app/services/video_call_service.h"
#include "app/utils/app_logger.h"
#include "app/utils/logged_task.h"

VideoCallQuitGuard::VideoCallQuitGuard(QObject* window, VideoCallService& call, std::function<void()> quit)
    : QObject(window), call_(call), quit_(quit ? std::move(quit) : [] { QCoreApplication::quit(); })
{
    window->installEventFilter(this);
}

bool VideoCallQuitGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Close || !call_.running())
        return QObject::eventFilter(watched, event);
    event->ignore();
    // Closes that come while the call is ending are swallowed too, so one ending runs and quit is
    // called once.
    if (ending_)
        return true;
    ending_ = true;
    // The process is going away: the room must not outlive it with guests still linked.
    AppLogger::warn(QStringLiteral("VideoCall"), QStringLiteral("app is being torn down (detached) — closing the room"));
    QPointer<VideoCallQuitGuard> self(this);
    // The lambda captures nothing: parameters are copied into the coroutine frame, while captures
    // would die with the temporary lambda at the first suspension.
    runLogged([](QPointer<VideoCallQuitGuard> guard, VideoCallService* call, std::function<void()> quit) -> QCoro::Task<void> {
        try {
            auto ending = call->endCall(kCloseCutMs);
            co_await ending;
        } catch (...) {
        }
        Q_UNUSED(guard);
        quit();
    }(self, &call_, quit_), "[VideoCall] quit");
    return true;
}
