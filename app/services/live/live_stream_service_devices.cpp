// Cameras, microphones, the audio desk, screens, capture cards, the projector and the
// program picture.
#include "app/services/live/live_stream_service.h"

#include <QStringList>

#include <cctype>
#include <cmath>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "app/services/live/live_channel_call.h"
#include "app/services/live/live_poll_clock.h"

using engine::EncodableMap;
using engine::EncodableValue;
using Call = LiveChannelCall;

namespace {

// The pause between two polls comes on top of the time each answer takes, so a worker that never
// delivers is asked at most about 200 times (10000 / 50).
constexpr int kDeviceListPollMs = 50;
constexpr int kDeviceListDeadlineMs = 10000;
// A poll the engine leaves unanswered this long counts as failed, so a hung engine can
// neither hold a device list past its deadline nor stall the level meters for good.
constexpr int kDevicePollCallTimeoutMs = 10000;

// Not a coroutine itself: it hands on the task of the timed form of `call`, which takes the
// channel, the arguments and the limit explicitly. `polledDeviceList` and `sourceLevels` go
// through it because they ask repeatedly.
QCoro::Task<LiveChannelCall::Outcome> askWithinTimeout(QString method)
{
    return LiveChannelCall::call(QString::fromLatin1(LiveChannelCall::programChannel()), std::move(method), {},
                                 kDevicePollCallTimeoutMs);
}

// The device list text once the engine's worker has it; nothing on a failure or at the deadline.
QCoro::Task<std::optional<QString>> polledDeviceList(QString startMethod, QString resultMethod)
{
    // The start method is used once and can be moved away. The result method below is copied
    // instead, because each pass of the loop needs it again.
    auto starting = Call::call(std::move(startMethod));
    const Call::Outcome started = co_await starting;
    if (!started.ok())
        co_return std::nullopt;
    // The clock starts once the engine has answered the start command, so the time that command
    // took does not count towards the deadline.
    const std::int64_t begin = LivePollClock::now();
    while (LivePollClock::now() - begin < kDeviceListDeadlineMs) {
        auto asking = askWithinTimeout(resultMethod);
        const Call::Outcome answer = co_await asking;
        // A failed poll ends the wait at once and is not tried again. An answer that holds no text
        // means the list is not ready yet and leads to another pass. An empty text is a finished
        // list, and the callers decide what that means.
        if (!answer.ok())
            co_return std::nullopt;
        if (const auto* text = answer.value->getIf<std::string>())
            co_return QString::fromStdString(*text);
        auto pause = LivePollClock::wait(kDeviceListPollMs);
        co_await pause;
    }
    // The deadline gives the same result as a failed call, so callers cannot tell a slow engine
    // from a broken one.
    co_return std::nullopt;
}

// Reads "<id>|<label>": "2|USB" gives {2, "USB"}, "5" gives id 5 with the fallback label, and
// "x|USB" gives the fallback id with "USB". A label that is present but empty ("2|") stays empty,
// and fields after the second are ignored.
LiveDevice deviceFromLine(const QString& line, int fallbackId, const QString& fallbackLabel)
{
    // Splitting without skipping empty parts returns at least one field even for an empty line, so
    // `fields[0]` below always exists.
    const QStringList fields = line.split(QLatin1Char('|'));
    bool ok = false;
    const int id = fields[0].trimmed().toInt(&ok);
    return {ok ? id : fallbackId, fields.size() >= 2 ? fields[1] : fallbackLabel};
}

// A JSON answer's objects; other elements and any other answer give nothing.
std::vector<nlohmann::json> jsonObjectsOf(const std::optional<nlohmann::json>& answer)
{
    std::vector<nlohmann::json> objects;
    // No answer, an answer that is not an array and an empty array all end as the same empty list.
    if (!answer || !answer->is_array())
        return objects;
    for (const nlohmann::json& element : *answer)
        if (element.is_object())
            objects.push_back(element);
    return objects;
}

QCoro::Task<std::vector<nlohmann::json>> deviceJsonList(QString method)
{
    auto asking = Call::json(std::move(method));
    const std::optional<nlohmann::json> answer = co_await asking;
    co_return jsonObjectsOf(answer);
}

// Callers always get a JSON object, empty when the engine gave none, so they can look up keys
// without first testing for null.
QCoro::Task<nlohmann::json> deviceJsonObject(QString method)
{
    auto asking = Call::json(std::move(method));
    // Not const, unlike in the list helper above, so that the object can be moved out in the last
    // line instead of copied.
    std::optional<nlohmann::json> answer = co_await asking;
    if (!answer || !answer->is_object())
        co_return nlohmann::json::object();
    co_return std::move(*answer);
}

// Shared path of the wrappers that return nothing: the outcome is dropped here. A wrapper whose
// caller must know whether the engine answered uses `Call::call` instead, as `setExtraMic` does.
// Methods without parameters send the default, empty value.
QCoro::Task<void> sendDeviceCall(QString method, EncodableValue arguments = {})
{
    auto sending = Call::command(std::move(method), std::move(arguments));
    co_await sending;
}

} // namespace

// ---- Cameras ----

QCoro::Task<std::vector<LiveDevice>> LiveStreamService::availableCameras()
{
    auto listing = polledDeviceList(QStringLiteral("availableCamerasAsync"), QStringLiteral("availableCamerasResult"));
    const std::optional<QString> text = co_await listing;
    std::vector<LiveDevice> cameras;
    if (!text)
        co_return cameras;
    // Blank lines are skipped, so a trailing line break does not add a camera with id 0 and the
    // label "Camera".
    for (const QString& line : text->split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        cameras.push_back(deviceFromLine(line, 0, QStringLiteral("Camera")));
    co_return cameras;
}

QCoro::Task<int> LiveStreamService::currentCamera()
{
    auto asking = Call::integer(QStringLiteral("currentCamera"));
    const std::optional<std::int64_t> id = co_await asking;
    // 0 stands both for the device with id 0 and for no usable answer; callers cannot tell the two
    // apart.
    co_return id ? int(*id) : 0;
}

QCoro::Task<void> LiveStreamService::setCameraDevice(int id)
{
    auto sending = sendDeviceCall(QStringLiteral("setCameraDevice"), Call::args({{"id", id}}));
    co_await sending;
}

QCoro::Task<void> LiveStreamService::switchCamera(bool front)
{
    auto sending = sendDeviceCall(QStringLiteral("switchCamera"), Call::args({{"front", front}}));
    co_await sending;
}

QCoro::Task<void> LiveStreamService::restartCamera()
{
    auto sending = sendDeviceCall(QStringLiteral("restartCamera"));
    co_await sending;
}

QCoro::Task<void> LiveStreamService::setCameraEnabled(bool on)
{
    // Holds what was asked for, not what the engine did: the value stays even when the command
    // below fails, since `sendDeviceCall` reports nothing back.
    cameraOn = on;
    auto sending = sendDeviceCall(QStringLiteral("setCameraEnabled"), Call::args({{"on", on}}));
    co_await sending;
}

QCoro::Task<void> LiveStreamService::setBrightness(double value)
{
    auto sending = sendDeviceCall(QStringLiteral("setBrightness"), Call::args({{"value", value}}));
    co_await sending;
}

// The `co_return` makes this a coroutine, so callers still get a proper task to await although
// nothing is sent.
QCoro::Task<void> LiveStreamService::setCameraZoom(double) { co_return; }

// ---- Microphones and the audio desk ----

QCoro::Task<std::vector<LiveDevice>> LiveStreamService::availableMics()
{
    auto listing = polledDeviceList(QStringLiteral("availableMicsAsync"), QStringLiteral("availableMicsResult"));
    const std::optional<QString> text = co_await listing;
    std::vector<LiveDevice> mics;
    if (text && !text->isEmpty()) {
        // Unlike the camera list, blank lines are kept here, and each one becomes {-1, "Mic"}.
        for (const QString& line : text->split(QLatin1Char('\n')))
            mics.push_back(deviceFromLine(line, -1, QStringLiteral("Mic")));
    }
    // Reached with an empty list only when there was no text or an empty one, because splitting
    // any other text gives at least one entry.
    if (mics.empty())
        mics.push_back({-1, QStringLiteral("Automatic")});
    co_return mics;
}

QCoro::Task<QString> LiveStreamService::currentMic()
{
    auto asking = Call::text(QStringLiteral("currentMic"));
    const std::optional<QString> name = co_await asking;
    co_return name.value_or(QString());
}

QCoro::Task<void> LiveStreamService::setMicSource(int id)
{
    auto sending = sendDeviceCall(QStringLiteral("setMicSource"), Call::args({{"id", id}}));
    co_await sending;
}

QCoro::Task<void> LiveStreamService::retryMic()
{
    auto sending = sendDeviceCall(QStringLiteral("retryMic"));
    co_await sending;
}

QCoro::Task<void> LiveStreamService::setMicMuted(bool on)
{
    auto sending = sendDeviceCall(QStringLiteral("setMicMuted"), Call::args({{"on", on}}));
    co_await sending;
}

QCoro::Task<void> LiveStreamService::setMicMonitor(bool on)
{
    auto sending = sendDeviceCall(QStringLiteral("setMicMonitor"), Call::args({{"on", on}}));
    co_await sending;
}

QCoro::Task<bool> LiveStreamService::setExtraMic(int slot, int device, bool stream, bool monitor, double gain)
{
    // Calls the channel directly to see the outcome, which `sendDeviceCall` would drop. The
    // answer's value is not looked at, only whether the call succeeded.
    auto sending = Call::call(
        QStringLiteral("setExtraMic"),
        Call::args({{"slot", slot}, {"device", device}, {"stream", stream}, {"monitor", monitor}, {"gain", gain}}));
    const Call::Outcome outcome = co_await sending;
    co_return outcome.ok();
}

QCoro::Task<void> LiveStreamService::setSourceGain(QString tag, double gain)
{
    auto sending = sendDeviceCall(QStringLiteral("setSourceGain"),
                                  Call::args({{"tag", tag.toStdString()}, {"gain", gain}}));
    co_await sending;
}

QCoro::Task<void> LiveStreamService::setMonitorAudio(bool on)
{
    auto sending = sendDeviceCall(QStringLiteral("setMonitorAudio"), Call::args({{"on", on}}));
    co_await sending;
}

QCoro::Task<void> LiveStreamService::setLiveSoundEngine(QString engine, QString guestCushion, int monitorBufferMs)
{
    // The channel's method name is "setSoundEngine", without the "Live" of this wrapper.
    // `keepInStep` is not a parameter: it is sent as true each time.
    auto sending = sendDeviceCall(QStringLiteral("setSoundEngine"),
                                  Call::args({{"engine", engine.toStdString()},
                                              {"monitorBufferMs", monitorBufferMs},
                                              {"keepInStep", true},
                                              {"guestCushion", guestCushion.toStdString()}}));
    co_await sending;
}

QCoro::Task<QString> LiveStreamService::soundDiagnostics()
{
    auto asking = Call::text(QStringLiteral("soundDiagnostics"));
    const std::optional<QString> report = co_await asking;
    co_return report.value_or(QString());
}

QCoro::Task<void> LiveStreamService::setAudioBitrate(int bps)
{
    auto sending = sendDeviceCall(QStringLiteral("setAudioBitrate"), Call::args({{"bps", bps}}));
    co_await sending;
}

QCoro::Task<void> LiveStreamService::updateSceneAudio(QString id, double gain, bool loop)
{
    auto sending = sendDeviceCall(QStringLiteral("updateSceneAudio"),
                                  Call::args({{"id", id.toStdString()}, {"gain", gain}, {"loop", loop}}));
    co_await sending;
}

QCoro::Task<void> LiveStreamService::setMixerOpen(bool on)
{
    auto sending = sendDeviceCall(QStringLiteral("setMixerOpen"), Call::args({{"on", on}}));
    co_await sending;
}

QCoro::Task<std::map<QString, double>> LiveStreamService::sourceLevels()
{
    // Uses the timed call because the meters ask again and again. An answer without text is parsed
    // as an empty one, so it gives an empty map just as a failure does.
    auto asking = askWithinTimeout(QStringLiteral("sourceLevels"));
    const Call::Outcome answer = co_await asking;
    if (!answer.ok())
        co_return std::map<QString, double>{};
    const auto* text = answer.value->getIf<std::string>();
    co_return parseSourceLevels(text ? QString::fromStdString(*text) : QString());
}

namespace {

// The engine writes "%", "|" and line breaks inside guest ids and music paths as "%25",
// "%7C", "%0A", "%0D", so a path with "|" cannot split the line; every literal "%" is
// escaped, so plain percent-decoding gives the name back.
QString decodeLevelName(const QString& key)
{
    // Works on UTF-8 bytes, since an escape stands for one byte and not for a character. Bytes
    // outside an escape are copied unchanged, so accented letters survive.
    const QByteArray in = key.toUtf8();
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        // Both digits must lie inside the text, so "50%" and "%zz" are kept as written. The casts
        // matter because `isxdigit` is undefined for negative values, which UTF-8 bytes from 0x80
        // up become where `char` is signed.
        if (in[i] == '%' && i + 2 < in.size() && std::isxdigit(static_cast<unsigned char>(in[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(in[i + 2]))) {
            out.append(static_cast<char>(QByteArray(in.constData() + i + 1, 2).toInt(nullptr, 16)));
            // Skips the two digits, and the loop's own step passes the "%". Decoded output is
            // never read again, so "%257C" becomes "%7C" and not "|".
            i += 2;
        } else {
            out.append(in[i]);
        }
    }
    return QString::fromUtf8(out);
}

} // namespace

// Names are decoded only after the line is split; decoding first would turn "%7C" into a
// separator. For example, "mic=0.5|=1|x|a%7Cb=oops" gives "mic" at 0.5 and "a|b" at 0.0, while
// "=1" and "x" are dropped.
std::map<QString, double> LiveStreamService::parseSourceLevels(const QString& text)
{
    std::map<QString, double> levels;
    for (const QString& piece : text.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        // Taking the last "=" keeps names that contain one whole: "a=b.mp3=0.5" is "a=b.mp3" at
        // 0.5.
        const qsizetype eq = piece.lastIndexOf(QLatin1Char('='));
        // Drops a piece without "=" (index -1) and one with an empty name (index 0).
        if (eq < 1)
            continue;
        bool ok = false;
        const double level = piece.mid(eq + 1).trimmed().toDouble(&ok);
        // A level that is not a number counts as silence, so the source keeps its place in the map
        // instead of disappearing.
        levels[decodeLevelName(piece.left(eq))] = ok ? level : 0.0;
    }
    return levels;
}

// ---- Screens, capture cards, projector and pictures ----

QCoro::Task<std::vector<nlohmann::json>> LiveStreamService::screenMonitors()
{
    // This and the three list wrappers below return the helper's task directly. That works because
    // the helper takes the method name by value and so keeps its own copy while suspended.
    return deviceJsonList(QStringLiteral("screenMonitors"));
}

QCoro::Task<std::vector<nlohmann::json>> LiveStreamService::screenWindows()
{
    return deviceJsonList(QStringLiteral("screenWindows"));
}

QCoro::Task<std::vector<nlohmann::json>> LiveStreamService::deckLinkDevices()
{
    return deviceJsonList(QStringLiteral("deckLinkDevices"));
}

QCoro::Task<std::vector<nlohmann::json>> LiveStreamService::deckLinkOutputDevices()
{
    return deviceJsonList(QStringLiteral("deckLinkOutputDevices"));
}

QCoro::Task<QString> LiveStreamService::deckLinkDriverIssue()
{
    auto asking = Call::text(QStringLiteral("deckLinkDriverIssue"));
    const std::optional<QString> issue = co_await asking;
    co_return issue.value_or(QString());
}

QCoro::Task<void> LiveStreamService::deckLinkOutputStart(EncodableMap settings)
{
    // The pointers taken below point into this value, so it must live until the arguments are
    // built.
    const EncodableValue map(std::move(settings));
    const EncodableValue* device = Call::mapValue(map, "device");
    const std::string* deviceText = device ? device->getIf<std::string>() : nullptr;
    // A missing key, or one that gives no number, is sent as 0.
    auto whole = [&map](const char* key) { return Call::truncatedInt(Call::numberOf(Call::mapValue(map, key)).value_or(0)); };
    const EncodableValue* forceSdr = Call::mapValue(map, "forceSdr");
    // Only a boolean false turns this off: a missing key, the integer 0 or the text "false" still
    // sends true.
    const bool sdr = !(forceSdr && forceSdr->is<bool>() && !forceSdr->get<bool>());
    auto sending = sendDeviceCall(QStringLiteral("deckLinkOutputStart"),
                                  Call::args({{"device", deviceText ? *deviceText : std::string()},
                                              {"mode", whole("mode")},
                                              {"keyer", whole("keyer")},
                                              {"forceSdr", sdr}}));
    co_await sending;
}

QCoro::Task<nlohmann::json> LiveStreamService::deckLinkOutputStatus()
{
    return deviceJsonObject(QStringLiteral("deckLinkOutputStatus"));
}

QCoro::Task<void> LiveStreamService::deckLinkOutputStop()
{
    auto sending = sendDeviceCall(QStringLiteral("deckLinkOutputStop"));
    co_await sending;
}

QCoro::Task<void> LiveStreamService::deckLinkPreview(EncodableMap properties)
{
    // The properties go to the engine as given, whereas `deckLinkOutputStart` picks out and
    // converts four keys.
    auto sending = sendDeviceCall(QStringLiteral("deckLinkPreview"), std::move(properties));
    co_await sending;
}

QCoro::Task<nlohmann::json> LiveStreamService::deckLinkPreviewStatus()
{
    return deviceJsonObject(QStringLiteral("deckLinkPreviewStatus"));
}

QCoro::Task<std::optional<QByteArray>> LiveStreamService::deckLinkPreviewFrame()
{
    auto asking = Call::call(QStringLiteral("deckLinkPreviewFrame"));
    const Call::Outcome answer = co_await asking;
    // The value is read only after `ok()`. An answer of a type that `pictureBytes` does not accept
    // gives nothing, the same as a failed call.
    co_return answer.ok() ? pictureBytes(*answer.value) : std::nullopt;
}

QCoro::Task<void> LiveStreamService::deckLinkPreviewStop()
{
    auto sending = sendDeviceCall(QStringLiteral("deckLinkPreviewStop"));
    co_await sending;
}

QCoro::Task<bool> LiveStreamService::openProjector(QString monitorId, bool fullscreen)
{
    auto asking = Call::yesNo(QStringLiteral("openProjector"),
                              Call::args({{"monitor", monitorId.toStdString()}, {"fullscreen", fullscreen}}));
    co_return co_await asking;
}

QCoro::Task<void> LiveStreamService::closeProjector()
{
    auto sending = sendDeviceCall(QStringLiteral("closeProjector"));
    co_await sending;
}

QCoro::Task<bool> LiveStreamService::projectorOpen()
{
    auto asking = Call::yesNo(QStringLiteral("projectorOpen"));
    co_return co_await asking;
}

QCoro::Task<std::int64_t> LiveStreamService::pickColor(double x, double y)
{
    auto asking = Call::call(QStringLiteral("pickColor"), Call::args({{"x", x}, {"y", y}}));
    const Call::Outcome answer = co_await asking;
    if (!answer.ok())
        co_return 0;
    // Both integer widths are accepted: an opaque colour such as 0xFF00FF00 (4278255360) is beyond
    // the positive range of 32 bits.
    if (answer.value->is<int32_t>() || answer.value->is<int64_t>())
        co_return answer.value->longValue();
    // Converting NaN, infinity or a number out of range to an integer is undefined, so these fall
    // through to 0. The limit lies just under 2^63, about 9.223e18. Fractions are cut off.
    if (const auto* d = answer.value->getIf<double>(); d && std::isfinite(*d) && std::abs(*d) < 9.2e18)
        co_return std::int64_t(*d);
    co_return 0;
}

QCoro::Task<std::optional<QByteArray>> LiveStreamService::grabPreview()
{
    auto asking = Call::call(QStringLiteral("grabPreview"));
    const Call::Outcome answer = co_await asking;
    co_return answer.ok() ? pictureBytes(*answer.value) : std::nullopt;
}

std::optional<QByteArray> LiveStreamService::pictureBytes(const EncodableValue& answer)
{
    // This constructor copies the bytes, so the result does not depend on the lifetime of the
    // answer.
    if (const auto* bytes = answer.getIf<std::vector<uint8_t>>())
        return QByteArray(reinterpret_cast<const char*>(bytes->data()), qsizetype(bytes->size()));
    // Shared by the three integer forms below. The mask keeps the low byte: 255 and -1 both give
    // 0xFF, and 300 gives 44. The buffer can start uninitialized because the loop writes each
    // position. An empty list gives an empty array, which is not the same as nothing.
    auto lowBytes = [](const auto& values) {
        QByteArray out(qsizetype(values.size()), Qt::Uninitialized);
        for (std::size_t i = 0; i < values.size(); ++i)
            out[qsizetype(i)] = char(std::uint8_t(values[i] & 0xFF));
        return out;
    };
    if (const auto* ints = answer.getIf<std::vector<int32_t>>())
        return lowBytes(*ints);
    if (const auto* longs = answer.getIf<std::vector<int64_t>>())
        return lowBytes(*longs);
    if (const auto* list = answer.getIf<engine::EncodableList>()) {
        std::vector<std::int64_t> values;
        values.reserve(list->size());
        for (const EncodableValue& v : *list) {
            // One element that is not an integer rejects the whole list; skipping it would shift
            // all later bytes of the picture.
            if (!v.is<int32_t>() && !v.is<int64_t>())
                return std::nullopt;
            // Widened to 64 bits because one list may mix both integer widths.
            values.push_back(v.longValue());
        }
        return lowBytes(values);
    }
    return std::nullopt;
}
