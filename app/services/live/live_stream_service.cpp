// Engine lifecycle, status, scene push, network sources and the recording repack.
#include "app/services/live/live_stream_service.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "app/services/live/live_channel_call.h"
#include "app/services/live/live_poll_clock.h"
#include "app/services/live/rtmps_relay_service.h"
#include "app/services/network_error_handler.h"
#include "app/services/settings_service.h"

using engine::EncodableValue;
using Call = LiveChannelCall;

// Drives the live engine over its call channel: most methods send one named command with a small
// argument map and await it. Stopping a show and repacking a recording take longer, so those
// methods start the work and then poll the engine until it reports an end or a deadline passes. A
// new preview first waits out an earlier stop, then sends the logo and sound settings, and only
// then asks for the start. The outcome of the latest start stays in static fields, shared by the
// whole process.
std::int64_t LiveStreamService::lastTextureId = -1;
// Holds the engine's error text after a refused start and is cleared by the next start that
// succeeds.
std::optional<QString> LiveStreamService::lastStartError;
std::vector<QString> LiveStreamService::multiRelayFailed;
std::optional<bool> LiveStreamService::cameraOn;

namespace {

constexpr int kStatusPollMs = 150;
constexpr int kStopWaitDeadlineMs = 30000;
constexpr int kStopDeadlineMs = 60000;
// Counts the unanswered polls of one stop in total, not in a row. If each one ran into the call
// timeout, five would take about 50 seconds, still inside the 60-second stop deadline.
constexpr int kStopMissedStatusLimit = 5;
constexpr int kRepackPollMs = 200;
// 1,800,000 ms, which is 30 minutes.
constexpr std::int64_t kRepackDeadlineMs = 1800 * 1000;
// A status call the engine leaves unanswered this long counts as no status, so a hung
// engine cannot hold a poll loop past its deadline.
constexpr int kStatusCallTimeoutMs = 10000;

} // namespace

// Gives a status only when the answer is a JSON object, so callers can look up fields by name
// without checking the shape again. A timeout, a null or an array all come back as none.
QCoro::Task<std::optional<nlohmann::json>> LiveStreamService::status()
{
    auto asking = Call::json(QStringLiteral("status"), {}, kStatusCallTimeoutMs);
    std::optional<nlohmann::json> answer = co_await asking;
    if (!answer || !answer->is_object())
        co_return std::nullopt;
    co_return answer;
}

// Returns once the engine no longer reports a stop, gives no status, or the deadline passes, and
// doesn't tell the caller which. The deadline is tested only between polls, so a last slow status
// call can stretch the wait from 30 to about 40 seconds.
QCoro::Task<void> LiveStreamService::waitWhileStopping()
{
    const std::int64_t start = LivePollClock::now();
    while (LivePollClock::now() - start < kStopWaitDeadlineMs) {
        auto asking = status();
        const std::optional<nlohmann::json> s = co_await asking;
        if (!s || !Call::jsonFlag(*s, "stopping"))
            co_return;
        auto pause = LivePollClock::wait(kStatusPollMs);
        co_await pause;
    }
}

QCoro::Task<bool> LiveStreamService::startPreview(StartOptions o)
{
    auto waiting = waitWhileStopping();
    co_await waiting;

    // Built once and used twice: sent on its own as the logo layer, then copied below as the base
    // of the start arguments, so both carry the same chroma values.
    engine::EncodableMap logo = Call::args({
        {"logoPath", Call::textOrNull(o.logoPath)},
        {"logoIsVideo", o.logoIsVideo},
        {"logoChroma", o.logoChroma},
        {"chromaColor", o.chromaColor},
        {"chromaThreshold", o.chromaThreshold},
        {"chromaSoftness", o.chromaSoftness},
        {"chromaSpill", o.chromaSpill},
        {"chromaClipBlack", o.chromaClipBlack},
        {"chromaClipWhite", o.chromaClipWhite},
    });
    _layer(QStringLiteral("logoCfg"), QStringLiteral("logoCfg"), logo);

    // These defaults stand for whatever cannot be read. Each value is replaced as its own read
    // succeeds, so if the second read throws, the sound engine keeps its stored value while the
    // buffer stays 20 and the cushion "auto".
    QString soundEngine = QStringLiteral("auto");
    int monitorBufferMs = 20;
    QString guestCushion = QStringLiteral("auto");
    try {
        auto readEngine = SettingsService::getLiveSoundEngine();
        soundEngine = co_await readEngine;
        auto readBuffer = SettingsService::getLiveMonitorBufferMs();
        monitorBufferMs = co_await readBuffer;
        auto readCushion = SettingsService::getLiveGuestCushion();
        guestCushion = co_await readCushion;
    } catch (const std::exception&) {
        // Unreadable settings start the engine with its defaults.
    }
    auto sound = setLiveSoundEngine(soundEngine, guestCushion, monitorBufferMs);
    co_await sound;

    engine::EncodableMap start = logo;
    start[EncodableValue("width")] = o.width;
    start[EncodableValue("height")] = o.height;
    start[EncodableValue("fps")] = o.fps;
    start[EncodableValue("frontCamera")] = o.frontCamera;
    auto starting = Call::call(QStringLiteral("startPreview"), std::move(start));
    const Call::Outcome outcome = co_await starting;
    if (!outcome.ok()) {
        lastTextureId = -1;
        lastStartError = outcome.errorText;
        co_return false;
    }
    // The engine may encode the id in 32 or 64 bits, and both are widened to 64. Any other kind of
    // answer leaves -1, yet the start still counts as a success, so callers must check the id
    // separately from the returned bool.
    const bool integer = outcome.value->is<int32_t>() || outcome.value->is<int64_t>();
    lastTextureId = integer ? outcome.value->longValue() : -1;
    lastStartError.reset();
    co_return true;
}

QCoro::Task<std::optional<QString>> LiveStreamService::ping()
{
    auto asking = Call::text(QStringLiteral("ping"));
    co_return co_await asking;
}

QCoro::Task<bool> LiveStreamService::concurrentCameras()
{
    auto asking = Call::yesNo(QStringLiteral("checkConcurrentCameras"));
    co_return co_await asking;
}

QCoro::Task<void> LiveStreamService::keepScreenOn(bool on)
{
    auto sending = Call::command(QStringLiteral("keepScreenOn"), Call::args({{"on", on}}));
    co_await sending;
}

QCoro::Task<void> LiveStreamService::updateOrientation()
{
    auto sending = Call::command(QStringLiteral("updateOrientation"));
    co_await sending;
}

// True only when a status shows the stop has ended and its recordingOk flag is set. A refused stop
// call, too many missed polls or the deadline all leave the result false.
QCoro::Task<bool> LiveStreamService::stopLive(std::function<void(int)> onStopPhase)
{
    // The relays this stop is for; the next show's may be up by the time it ends.
    const quint64 relays = RtmpsRelayService::generation();
    bool result = false;
    auto stopping = Call::call(QStringLiteral("stopLiveAsync"));
    const Call::Outcome started = co_await stopping;
    if (started.ok()) {
        const std::int64_t start = LivePollClock::now();
        int misses = 0;
        std::optional<int> lastPhase;
        while (LivePollClock::now() - start < kStopDeadlineMs) {
            auto asking = status();
            const std::optional<nlohmann::json> s = co_await asking;
            if (!s) {
                if (++misses >= kStopMissedStatusLimit)
                    break;
            } else if (!Call::jsonFlag(*s, "stopping")) {
                result = Call::jsonFlag(*s, "recordingOk");
                break;
            } else {
                // A missing phase counts as 0. Since lastPhase starts empty, the first phase seen
                // is reported even when it is 0; after that only changes are, so polls reading 0,
                // 0, 1 call back with 0 and then 1.
                const int phase = Call::truncatedInt(Call::jsonNumber(*s, "stopPhase").value_or(0));
                if (phase != lastPhase) {
                    lastPhase = phase;
                    if (onStopPhase)
                        onStopPhase(phase);
                }
            }
            auto pause = LivePollClock::wait(kStatusPollMs);
            co_await pause;
        }
    }
    // Reached on every outcome above, including a refused stop call, so the relays don't outlive a
    // stop that went wrong.
    RtmpsRelayService::stopStartedBy(relays);
    co_return result;
}

QCoro::Task<void> LiveStreamService::setScene(QString sceneJson)
{
    auto sending = Call::command(QStringLiteral("setScene"), Call::args({{"scene", sceneJson.toStdString()}}));
    co_await sending;
}

QCoro::Task<void> LiveStreamService::sceneTxn(bool open)
{
    auto sending = Call::command(QStringLiteral("sceneTxn"), Call::args({{"open", open}}));
    co_await sending;
}

QCoro::Task<void> LiveStreamService::setNextCover(std::optional<QString> type, std::int64_t color,
                                                  std::optional<QString> path, int durMs,
                                                  std::optional<engine::EncodableMap> key, bool sound)
{
    engine::EncodableMap a = Call::args(
        {{"type", Call::textOrNull(type)}, {"color", color}, {"path", Call::textOrNull(path)}, {"durMs", durMs}});
    // The key and sound entries are added only when they differ from the plain case: no "key"
    // entry means none was given, and "sound" is sent only to switch it off.
    if (key)
        a[EncodableValue("key")] = *key;
    if (!sound)
        a[EncodableValue("sound")] = false;
    auto sending = Call::command(QStringLiteral("setNextCover"), std::move(a));
    co_await sending;
}

QCoro::Task<void> LiveStreamService::prepareScene(QString sceneJson)
{
    auto sending = Call::command(QStringLiteral("prepareScene"), Call::args({{"scene", sceneJson.toStdString()}}));
    co_await sending;
}

QCoro::Task<void> LiveStreamService::setLayoutOnly(bool on)
{
    auto sending = Call::command(QStringLiteral("setLayoutOnly"), Call::args({{"on", on}}));
    co_await sending;
}

QCoro::Task<std::optional<NetworkSourceStatus>> LiveStreamService::networkStatus(int win)
{
    auto asking = Call::text(QStringLiteral("networkStatus"), Call::args({{"win", win}}));
    const std::optional<QString> answer = co_await asking;
    co_return answer ? parseNetworkStatus(*answer) : std::nullopt;
}

// Reads "state|retries|error". For example, "retrying|3|host|down" gives state "retrying", 3
// retries and error "host|down".
std::optional<NetworkSourceStatus> LiveStreamService::parseNetworkStatus(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    const QStringList fields = text.split(QLatin1Char('|'));
    NetworkSourceStatus s;
    // value() yields an empty string past the end of the list, so a text with the state alone is
    // accepted and gets 0 retries, as does a count that isn't a number.
    s.state = fields.value(0);
    bool ok = false;
    const int retries = fields.value(1).trimmed().toInt(&ok);
    s.retries = ok ? retries : 0;
    // The error text may itself contain the separator, so everything from the third field on is
    // joined back together.
    if (fields.size() >= 3)
        s.error = fields.mid(2).join(QLatin1Char('|'));
    return s;
}

QCoro::Task<void> LiveStreamService::reconnectNetwork(int win)
{
    auto sending = Call::command(QStringLiteral("reconnectNetwork"), Call::args({{"win", win}}));
    co_await sending;
}

// Returns an empty string on success and otherwise a message, so callers must test for emptiness.
QCoro::Task<QString> LiveStreamService::remuxRecording(QString src, QString dst,
                                                       std::function<void(double)> onProgress)
{
    auto starting = Call::call(QStringLiteral("remuxRecording"),
                               Call::args({{"src", src.toStdString()}, {"dst", dst.toStdString()}}));
    const Call::Outcome started = co_await starting;
    if (!started.ok())
        co_return NetworkErrorHandler::friendly(std::runtime_error(started.errorText.toStdString()));
    const std::int64_t start = LivePollClock::now();
    while (true) {
        // Tested at the top of the loop so that the `continue` paths below cannot skip it. Giving
        // up here only ends the polling; no cancel is sent to the engine.
        if (LivePollClock::now() - start >= kRepackDeadlineMs)
            co_return QStringLiteral("repack did not finish in time");
        auto pause = LivePollClock::wait(kRepackPollMs);
        co_await pause;
        auto asking = Call::call(QStringLiteral("remuxStatus"));
        const Call::Outcome polled = co_await asking;
        // A failed or malformed poll doesn't end the repack; it is simply asked again after the
        // next pause, until the deadline.
        if (!polled.ok() || !polled.value->is<engine::EncodableMap>())
            continue;
        const EncodableValue& s = *polled.value;
        // Read before the running check, so the progress in the final answer is still passed on.
        // Values outside the range are clamped: 1.03 arrives as 1.0.
        if (const std::optional<double> progress = Call::numberOf(Call::mapValue(s, "progress")); progress && onProgress)
            onProgress(std::clamp(*progress, 0.0, 1.0));
        const EncodableValue* running = Call::mapValue(s, "running");
        // Only an explicit true keeps the loop waiting; a missing or non-bool "running" counts as
        // finished.
        if (running && running->is<bool>() && running->get<bool>())
            continue;
        const EncodableValue* error = Call::mapValue(s, "error");
        if (!error || error->isNull())
            co_return QString();
        // A text error is returned as it stands; any other kind is turned into JSON text so its
        // details still reach the caller.
        if (const auto* text = error->getIf<std::string>())
            co_return QString::fromStdString(*text);
        co_return QString::fromStdString(Call::toJsonText(*error));
    }
}
