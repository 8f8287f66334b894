// Going live to one or several destinations, and the multistream outputs.
#include "app/services/live/live_stream_service.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <stdexcept>

#include "app/services/live/live_channel_call.h"
#include "app/services/live/live_poll_clock.h"
#include "app/services/live/rtmps_relay_service.h"
#include "app/services/network_error_handler.h"

using engine::EncodableValue;
using Call = LiveChannelCall;

namespace {

// Pause between two status checks. Within the 40000 ms deadline this makes at most about 266
// checks.
constexpr int kLiveStartPollMs = 150;
// Tested before each check, so a slow last status call can carry the wait past it.
constexpr int kLiveStartDeadlineMs = 40000;

QString liveStartFailedSentence() { return QStringLiteral("Live streaming could not start."); }
QString secureRelayFailedCode() { return QStringLiteral("secure_connection_failed"); }
QString certificateRefusedSentence()
{
    return QStringLiteral("The server's security certificate could not be verified.");
}

} // namespace

// The result is the failure: nullopt means that the stream is running, and a text says why it
// isn't. Both goLive and goLiveMulti call it after the engine has accepted the start. It looks
// only at the engine's overall state, not at single outputs.
QCoro::Task<std::optional<QString>> LiveStreamService::waitForLiveStart()
{
    const std::int64_t start = LivePollClock::now();
    while (LivePollClock::now() - start < kLiveStartDeadlineMs) {
        auto asking = status();
        const std::optional<nlohmann::json> s = co_await asking;
        // A status that could not be read decides nothing; the loop pauses and asks again.
        if (s) {
            if (Call::jsonFlag(*s, "running"))
                co_return std::nullopt;
            // Neither running nor starting means that the attempt has ended. A blank startError is
            // replaced by the general sentence, so the caller never gets an empty reason.
            if (!Call::jsonFlag(*s, "starting")) {
                const QString error = Call::jsonText(*s, "startError").value_or(QString()).trimmed();
                co_return error.isEmpty() ? liveStartFailedSentence() : error;
            }
        }
        auto pause = LivePollClock::wait(kLiveStartPollMs);
        co_await pause;
    }
    // The start may still be pending in the engine: withdrawn, so nothing goes on air
    // after the caller was told it failed. A start that went live meanwhile counts.
    auto withdrawing = Call::yesNo(QStringLiteral("cancelGoLive"));
    // If the withdrawal is not confirmed, the stream may have started in the meantime, so the
    // status is asked once more. Only "running" turns the timeout into a success.
    if (!co_await withdrawing) {
        auto asking = status();
        const std::optional<nlohmann::json> s = co_await asking;
        if (s && Call::jsonFlag(*s, "running"))
            co_return std::nullopt;
    }
    co_return QStringLiteral("The server did not answer. Check the connection and try again.");
}

// Starts one destination: relay if needed, then the command, then the wait for the real start. On
// false, lastStartError holds the reason; on true it is cleared and a relay stays up, because the
// stream runs through it.
QCoro::Task<bool> LiveStreamService::goLive(QString url, QString streamKey, int videoBitrateKbps, bool record,
                                            QString recordPath)
{
    QString sendUrl = url;
    // A recording never goes through the relay; its url is passed on as it came.
    if (!record && RtmpsRelayService::needsRelay(url)) {
        auto relaying = RtmpsRelayService::start(url);
        const std::optional<QString> local = co_await relaying;
        if (!local) {
            // This is a code, whereas other paths store a readable sentence. Code that shows
            // lastStartError has to handle both.
            lastStartError = secureRelayFailedCode();
            co_return false;
        }
        sendUrl = *local;
    }
    auto sending = Call::call(QStringLiteral("goLive"), Call::args({{"videoBitrateKbps", videoBitrateKbps},
                                                                    {"url", sendUrl.toStdString()},
                                                                    {"key", streamKey.toStdString()},
                                                                    {"record", record},
                                                                    {"recordPath", recordPath.toStdString()}}));
    const Call::Outcome sent = co_await sending;
    if (!sent.ok()) {
        lastStartError = sent.errorText;
        // Runs whether or not this call started a relay, so none is left behind after a refused
        // command.
        RtmpsRelayService::stop();
        co_return false;
    }
    // The engine answers true at once; whether the stream started only its status tells.
    auto waiting = waitForLiveStart();
    const std::optional<QString> failure = co_await waiting;
    if (!failure) {
        lastStartError.reset();
        co_return true;
    }
    // Through the relay the engine only sees the connection close; the relay knows why.
    lastStartError = sendUrl != url && RtmpsRelayService::certificateRefused() ? certificateRefusedSentence() : *failure;
    // The relay is stopped only after certificateRefused has been read for the message above.
    RtmpsRelayService::stop();
    co_return false;
}

// Starts several destinations in one engine call. A target whose relay fails is noted in
// multiRelayFailed and left out, and the others go on. So true doesn't mean that each target is
// live; compare multiRelayFailed and outputStates.
QCoro::Task<bool> LiveStreamService::goLiveMulti(std::vector<LiveOutputTarget> targets, int videoBitrateKbps)
{
    // Emptied first, so the list never mixes in targets from an earlier attempt.
    multiRelayFailed = {};
    if (targets.empty()) {
        lastStartError = liveStartFailedSentence();
        co_return false;
    }
    engine::EncodableList outputs;
    for (const LiveOutputTarget& target : targets) {
        QString url = target.url.trimmed();
        if (url.toLower().startsWith(QStringLiteral("rtmps://"))) {
            // Each relay is tied to its target's id, because several may run side by side. They
            // are ended together by stopKeyed.
            auto relaying = RtmpsRelayService::startFor(target.id, url);
            const std::optional<QString> local = co_await relaying;
            if (!local) {
                multiRelayFailed.push_back(target.id);
                continue;
            }
            url = *local;
        }
        const QString key = target.key.trimmed();
        // The key is joined to the url here, whereas goLive sends it apart. A url ending in "/app"
        // with the key "abc" ends in "/app/abc"; one ending in "/app/" gives the same, without a
        // double slash.
        if (!key.isEmpty()) {
            if (!url.isEmpty() && !url.endsWith(QLatin1Char('/')))
                url += QLatin1Char('/');
            url += key;
        }
        outputs.emplace_back(Call::args({{"id", target.id.toStdString()}, {"url", url.toStdString()}}));
    }
    // With at least one target given, this is reached only when the relay failed for all of them.
    if (outputs.empty()) {
        lastStartError = secureRelayFailedCode();
        RtmpsRelayService::stopKeyed();
        co_return false;
    }
    auto sending = Call::call(QStringLiteral("goLiveMulti"),
                              Call::args({{"videoBitrateKbps", videoBitrateKbps}, {"outputs", std::move(outputs)}}));
    const Call::Outcome sent = co_await sending;
    if (!sent.ok()) {
        // The engine's text is wrapped in an exception because it is passed to friendly as one.
        // goLive stores the raw text instead.
        lastStartError = NetworkErrorHandler::friendly(std::runtime_error(sent.errorText.toStdString()));
        RtmpsRelayService::stopKeyed();
        co_return false;
    }
    auto waiting = waitForLiveStart();
    const std::optional<QString> failure = co_await waiting;
    if (!failure) {
        lastStartError.reset();
        co_return true;
    }
    lastStartError = *failure;
    RtmpsRelayService::stopKeyed();
    co_return false;
}

QCoro::Task<void> LiveStreamService::armRecording()
{
    auto sending = Call::command(QStringLiteral("armRecording"));
    co_await sending;
}

QCoro::Task<void> LiveStreamService::retryOutput(QString id)
{
    auto sending = Call::command(QStringLiteral("retryOutput"), Call::args({{"id", id.toStdString()}}));
    co_await sending;
}

// Reads the "outputs" list of a status into a map by id. A missing or malformed status gives an
// empty map, and a bad entry is skipped without losing the rest.
std::map<QString, LiveOutputState> LiveStreamService::outputStates(const std::optional<nlohmann::json>& status)
{
    std::map<QString, LiveOutputState> states;
    if (!status || !status->is_object())
        return states;
    const auto outputs = status->find("outputs");
    if (outputs == status->end() || !outputs->is_array())
        return states;
    for (const nlohmann::json& output : *outputs) {
        if (!output.is_object())
            continue;
        // jsonText also accepts a number, so an id of 7 is found under "7". Entries without an id
        // have no key and are dropped.
        const QString id = Call::jsonText(output, "id").value_or(QString());
        if (id.isEmpty())
            continue;
        LiveOutputState state;
        // Without a "state" entry the default of LiveOutputState remains.
        if (const auto text = Call::jsonText(output, "state"))
            state.state = *text;
        state.kbps = Call::truncatedInt(Call::jsonNumber(output, "kbps").value_or(0));
        state.error = Call::jsonText(output, "error").value_or(QString());
        // If an id occurs twice, the later entry wins.
        states[id] = state;
    }
    return states;
}
