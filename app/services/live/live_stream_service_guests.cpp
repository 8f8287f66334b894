// Guest calls: the signalling that the video-call service hands to the engine, the
// engine's event queue, and the guests' sound and the host's camera and talkback.
#include "app/services/live/live_stream_service.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "app/services/live/live_channel_call.h"
#include "app/services/live/live_poll_clock.h"

using engine::EncodableValue;
using Call = LiveChannelCall;

namespace {

// Pause between two polls for a guest's answer. With the 12000 ms deadline this allows at most
// about 120 polls for one offer.
constexpr int kGuestAnswerPollMs = 100;
// Counted from the moment the engine has taken the offer. The loop tests it only before a poll, so
// a poll begun just in time may still run to its own 12000 ms timeout, and the whole wait can last
// close to 24 seconds.
constexpr int kGuestAnswerDeadlineMs = 12000;
// An answer poll left unanswered this long counts as failed (a hung engine).
constexpr int kGuestAnswerCallTimeoutMs = 12000;

// Shared by the wrappers that need no answer. The parameters are taken by value, because a
// coroutine keeps its own copies across a suspension while a reference could outlive the caller's
// argument. No value comes back, so a wrapper that must report success uses Call directly.
QCoro::Task<void> sendGuestCall(QString method, EncodableValue arguments = {})
{
    auto sending = Call::command(std::move(method), std::move(arguments));
    co_await sending;
}

} // namespace

QCoro::Task<void> LiveStreamService::vcInit(QString iceJson)
{
    // An empty text is not valid JSON, so it is replaced by "[]", an empty list. Other text goes
    // to the engine unchanged and unparsed.
    const std::string ice = iceJson.isEmpty() ? std::string("[]") : iceJson.toStdString();
    auto sending = sendGuestCall(QStringLiteral("vcInit"), Call::args({{"ice", ice}}));
    co_await sending;
}

QCoro::Task<void> LiveStreamService::vcRelease()
{
    auto sending = sendGuestCall(QStringLiteral("vcRelease"));
    co_await sending;
}

// Returns the integer the engine answers with, or -1 when no integer came back. Callers must test
// for -1 before using the result as a slot.
QCoro::Task<std::int64_t> LiveStreamService::vcAddGuest(QString guest, QString invite)
{
    auto asking = Call::integer(QStringLiteral("vcAddGuest"),
                                Call::args({{"guest", guest.toStdString()}, {"invite", invite.toStdString()}}));
    const std::optional<std::int64_t> slot = co_await asking;
    co_return slot.value_or(-1);
}

QCoro::Task<void> LiveStreamService::vcRemoveGuest(QString guest)
{
    auto sending = sendGuestCall(QStringLiteral("vcRemoveGuest"), Call::args({{"guest", guest.toStdString()}}));
    co_await sending;
}

// Works in two steps: the offer is handed over first, then the answer is fetched by polling
// vcTakeAnswer under the same guest id. A refused offer, a failed poll, an unusable answer and a
// timeout all end as nullopt, so the caller can't tell them apart.
QCoro::Task<std::optional<QString>> LiveStreamService::vcHandleOffer(QString guest, QString sdp)
{
    const std::string id = guest.toStdString();
    auto offering = Call::call(QStringLiteral("vcHandleOfferAsync"),
                               Call::args({{"guest", id}, {"sdp", sdp.toStdString()}}));
    // Success here only means that the call went through. Its value is ignored, since the answer
    // text comes from the polls below.
    const Call::Outcome offered = co_await offering;
    if (!offered.ok())
        co_return std::nullopt;
    const std::int64_t begin = LivePollClock::now();
    while (LivePollClock::now() - begin < kGuestAnswerDeadlineMs) {
        auto asking = Call::call(QString::fromLatin1(Call::programChannel()), QStringLiteral("vcTakeAnswer"),
                                 Call::args({{"guest", id}}), kGuestAnswerCallTimeoutMs);
        // This call names its channel and timeout itself, so a hung engine can't hold the loop on
        // one poll without limit.
        const Call::Outcome answer = co_await asking;
        // A failed poll ends the wait at once; it is not retried until the deadline.
        if (!answer.ok())
            co_return std::nullopt;
        // Null means that there is no answer yet, and the loop goes on. Any other value is final:
        // text is returned, while an empty text or another type gives nullopt.
        if (!answer.value->isNull()) {
            const auto* text = answer.value->getIf<std::string>();
            if (!text || text->empty())
                co_return std::nullopt;
            co_return QString::fromStdString(*text);
        }
        auto pause = LivePollClock::wait(kGuestAnswerPollMs);
        co_await pause;
    }
    co_return std::nullopt;
}

QCoro::Task<void> LiveStreamService::vcHandleAnswer(QString guest, QString sdp)
{
    auto sending = sendGuestCall(QStringLiteral("vcHandleAnswer"),
                                 Call::args({{"guest", guest.toStdString()}, {"sdp", sdp.toStdString()}}));
    co_await sending;
}

// The engine gets all four keys each time. A missing sdpMid does not remove its key;
// Call::textOrNull supplies the value for it.
QCoro::Task<void> LiveStreamService::vcAddCandidate(QString guest, QString candidate, std::optional<QString> sdpMid,
                                                    int sdpMLineIndex)
{
    auto sending = sendGuestCall(QStringLiteral("vcAddCandidate"), Call::args({{"guest", guest.toStdString()},
                                                                               {"candidate", candidate.toStdString()},
                                                                               {"sdpMid", Call::textOrNull(sdpMid)},
                                                                               {"sdpMLineIndex", sdpMLineIndex}}));
    co_await sending;
}

// Returns the queued events in the engine's order. A failed call, an unreadable answer and an
// empty queue all give an empty vector, so an empty result doesn't prove that nothing happened.
QCoro::Task<std::vector<nlohmann::json>> LiveStreamService::vcTakeEvents()
{
    auto asking = Call::call(QStringLiteral("vcTakeEvents"));
    const Call::Outcome answer = co_await asking;
    std::vector<nlohmann::json> events;
    if (!answer.ok())
        co_return events;
    const auto* text = answer.value->getIf<std::string>();
    // Null is let through and read as "[]" below. A value that is neither text nor null is dropped
    // here.
    if (!text && !answer.value->isNull())
        co_return events;
    const std::optional<nlohmann::json> queue =
        Call::parseEngineJson(text ? QString::fromStdString(*text) : QStringLiteral("[]"));
    if (!queue || !queue->is_array())
        co_return events;
    // Entries that are not objects are left out, so callers may look up keys without testing the
    // type. For example, [{"a":1},5,{"b":2}] yields two events.
    for (const nlohmann::json& event : *queue)
        if (event.is_object())
            events.push_back(event);
    co_return events;
}

QCoro::Task<bool> LiveStreamService::vcSendCtrl(QString guest, QString json)
{
    auto asking =
        Call::yesNo(QStringLiteral("vcSendCtrl"), Call::args({{"guest", guest.toStdString()}, {"json", json.toStdString()}}));
    co_return co_await asking;
}

// Unlike vcInit, this sends an empty text as it is, without turning it into "[]".
QCoro::Task<void> LiveStreamService::vcSetPeerIce(QString guest, QString iceJson)
{
    auto sending = sendGuestCall(QStringLiteral("vcSetPeerIce"),
                                 Call::args({{"guest", guest.toStdString()}, {"ice", iceJson.toStdString()}}));
    co_await sending;
}

QCoro::Task<void> LiveStreamService::vcAddTunnel(QString guest, int port, QString iceJson)
{
    // The "ice" key is added only when there is text for it, so with an empty iceJson the engine
    // receives just the guest and the port.
    engine::EncodableMap a = Call::args({{"guest", guest.toStdString()}, {"port", port}});
    if (!iceJson.isEmpty())
        a[EncodableValue("ice")] = iceJson.toStdString();
    auto sending = sendGuestCall(QStringLiteral("vcAddTunnel"), std::move(a));
    co_await sending;
}

// The target travels as text under the key "slot", whereas vcSetMuted uses "guest". The same holds
// for vcSetPeerMuted.
QCoro::Task<void> LiveStreamService::vcSetPeerListen(QString slot, bool on)
{
    auto sending = sendGuestCall(QStringLiteral("vcSetPeerListen"), Call::args({{"slot", slot.toStdString()}, {"on", on}}));
    co_await sending;
}

QCoro::Task<void> LiveStreamService::vcSetPeerMuted(QString slot, bool muted)
{
    auto sending =
        sendGuestCall(QStringLiteral("vcSetPeerMuted"), Call::args({{"slot", slot.toStdString()}, {"muted", muted}}));
    co_await sending;
}

QCoro::Task<void> LiveStreamService::vcSetMuted(QString guest, bool muted)
{
    auto sending =
        sendGuestCall(QStringLiteral("vcSetMuted"), Call::args({{"guest", guest.toStdString()}, {"muted", muted}}));
    co_await sending;
}

QCoro::Task<void> LiveStreamService::vcSetMicToGuests(bool on)
{
    auto sending = sendGuestCall(QStringLiteral("vcSetMicToGuests"), Call::args({{"on", on}}));
    co_await sending;
}

QCoro::Task<void> LiveStreamService::vcSetTalkback(bool on)
{
    auto sending = sendGuestCall(QStringLiteral("vcSetTalkback"), Call::args({{"on", on}}));
    co_await sending;
}

QCoro::Task<void> LiveStreamService::vcSetHostCam(bool on)
{
    auto sending = sendGuestCall(QStringLiteral("vcSetHostCam"), Call::args({{"on", on}}));
    co_await sending;
}

// Reports whether the call itself succeeded. The value in the answer is not looked at, so even an
// answer of false returns true here.
QCoro::Task<bool> LiveStreamService::vcSetCallsBus(bool present, bool stream, bool monitor, double gain)
{
    auto sending = Call::call(QStringLiteral("vcSetCallsBus"),
                              Call::args({{"present", present}, {"stream", stream}, {"monitor", monitor}, {"gain", gain}}));
    const Call::Outcome outcome = co_await sending;
    co_return outcome.ok();
}

// Doubt counts as alive: only an explicit false from the engine returns false. A failed call, a
// null or a value of another type returns true, so a caller doesn't act on a dead sound path
// without a clear answer.
QCoro::Task<bool> LiveStreamService::vcAudioAlive()
{
    auto asking = Call::call(QStringLiteral("vcAudioAlive"));
    const Call::Outcome answer = co_await asking;
    // The pointer refers into `answer`, which must therefore stay in scope until the return below.
    const bool* alive = answer.ok() ? answer.value->getIf<bool>() : nullptr;
    co_return !alive || *alive;
}
