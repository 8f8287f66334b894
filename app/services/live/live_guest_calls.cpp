/*
 * Forwards guest-box requests to one process-wide set of functions, by default lambdas over
 * VideoCallService::instance(). backend() builds that set on first use and install swaps it whole,
 * so every forwarder uses the new set from its next call. An absent function makes a request do
 * nothing, hasRoom answer false and createLink return an error sentence.
 */
#include "app/services/live/live_guest_calls.h"

#include "app/services/video_call_service.h"
#include "app/utils/logged_task.h"

#include <qcoro/qcorotask.h>

namespace {

LiveGuestCalls::Backend runningCall()
{
    LiveGuestCalls::Backend b;
    b.hasRoom = [] { return VideoCallService::instance().running(); };
    b.pushGuestBox = [](const QString& slot, int w, int h) {
        // The task goes to runLogged and nothing is returned, so the caller gets no sign of a
        // failure.
        runLogged(VideoCallService::instance().pushGuestBox(slot, w, h), "[VideoCall] guest box");
    };
    b.forgetGuestBoxes = [] { VideoCallService::instance().forgetGuestBoxes(); };
    b.createLink = [](QString slot) { return VideoCallService::instance().createLink(std::move(slot)); };
    b.setMuted = [](const QString& slot, bool muted) {
        runLogged(VideoCallService::instance().setMuted(slot, muted), "[VideoCall] mute");
    };
    b.refreshGuest = [](const QString& slot) {
        runLogged(VideoCallService::instance().refreshGuest(slot), "[VideoCall] reconnect");
    };
    return b;
}

} // namespace

LiveGuestCalls::Backend& LiveGuestCalls::backend()
{
    static Backend current = runningCall();
    return current;
}

void LiveGuestCalls::install(Backend b)
{
    // hasRoom alone decides whether b counts as empty: without it b is dropped, even when its
    // other functions are set.
    backend() = b.hasRoom ? std::move(b) : runningCall();
}

bool LiveGuestCalls::hasRoom()
{
    return backend().hasRoom && backend().hasRoom();
}

void LiveGuestCalls::pushGuestBox(const QString& slot, int w, int h)
{
    if (backend().pushGuestBox)
        backend().pushGuestBox(slot, w, h);
}

void LiveGuestCalls::forgetGuestBoxes()
{
    if (backend().forgetGuestBoxes)
        backend().forgetGuestBoxes();
}

QCoro::Task<std::optional<QString>> LiveGuestCalls::createLink(QString slot)
{
    if (!backend().createLink)
        co_return QStringLiteral("Could not make the link. Please try again. (VC-5)");
    auto creating = backend().createLink(std::move(slot));
    co_return co_await creating;
}

void LiveGuestCalls::setMuted(const QString& slot, bool muted)
{
    if (backend().setMuted)
        backend().setMuted(slot, muted);
}

void LiveGuestCalls::refreshGuest(const QString& slot)
{
    if (backend().refreshGuest)
        backend().refreshGuest(slot);
}
