/*
 * Turns requests into method calls on one native channel and narrows each loosely typed reply to a
 * plain C++ result. Short calls send a method name with packed arguments through call(), check the
 * type of the answer and hand back a fallback when it is missing or of another kind. The long jobs
 * go through longJob(), which keeps a ProgressPoll alive beside the pending call and throws when
 * the job fails. Frame extraction asks for a packed batch first and falls back to single frames.
 * Apart from the text of the last extraction error, the service keeps nothing between calls.
 */
#include "app/services/frame_forge_service.h"

#include <qcoro/qcorotask.h>
#include <QDebug>
#include <QPointer>
#include <QTimer>
#include <QUuid>
#include <QtEndian>

#include <memory>

#include "app/services/channel_call.h"
#include "app/services/media_capabilities_service.h"
#include "engine/encodable_json.h"
#include "engine/encodable_value.h"

using Json = nlohmann::ordered_json;

namespace {

// The kind of a reply as the console lines name it.
QString replyKind(const engine::EncodableValue& v)
{
    // The names stand in the order of the value's alternatives, with both integer widths shown as
    // "int". A change to that order or a new alternative needs the same change here, since the
    // index is used unchecked.
    static const char* const kinds[] = {"Null", "bool", "int", "int", "double", "String", "Uint8List",
                                        "Int32List", "Int64List", "Float64List", "List", "Map"};
    return QLatin1String(kinds[v.index()]);
}

// The length the console lines give a list reply, or "?".
QString replyLength(const engine::EncodableValue& v)
{
    // Bytes are counted for a byte list and elements for a generic list; the typed number lists
    // also end up as "?".
    if (v.is<std::vector<uint8_t>>())
        return QString::number(v.get<std::vector<uint8_t>>().size());
    if (v.is<engine::EncodableList>())
        return QString::number(v.get<engine::EncodableList>().size());
    return QStringLiteral("?");
}


QString channel()
{
    return QString::fromLatin1(FrameForgeService::kChannel);
}

// Sends one method and hands back the undecoded reply, so each caller decides which value types it
// accepts. The parameters are taken by value because a coroutine keeps its own copies across the
// suspension, while references to a caller's temporaries would dangle.
QCoro::Task<ChannelCall::RawReply> call(QString method, engine::EncodableValue args = {}, int timeoutMs = 0)
{
    auto c = ChannelCall::invokeRaw(channel(), method, std::move(args), timeoutMs);
    ChannelCall::RawReply r = co_await c;
    co_return r;
}

// Polls "getProgress" (and the preview texture id once) while a long job runs.
// With a cancel test and a key, each tick also asks the test and, the first time it
// answers true, stops the job of that key.
class ProgressPoll {
public:
    // The first tick comes one interval after construction, so a job that ends within 200 ms
    // reports no progress. The timer's lambda holds its own share of the state, and the connection
    // ends with the timer.
    ProgressPoll(FrameForgeService::Progress onProgress, FrameForgeService::TextureCallback onTexture,
                 FrameForgeService::CancelTest cancelled = {}, QString cancelKey = {})
        : state_(std::make_shared<State>())
    {
        state_->onProgress = std::move(onProgress);
        state_->onTexture = std::move(onTexture);
        state_->cancelled = std::move(cancelled);
        state_->cancelKey = std::move(cancelKey);
        timer_.setInterval(FrameForgeService::kPollMs);
        QObject::connect(&timer_, &QTimer::timeout, [s = state_] { tick(s); });
        timer_.start();
    }
    // Destroying the timer ends the ticks, but a poll already waiting for its answer still resumes
    // later. The flag tells it not to call back into a caller whose job is over.
    ~ProgressPoll() { state_->stopped = true; }

private:
    // Shared between the timer and any poll in flight, so a poll that outlives the ProgressPoll
    // object still has valid memory to return to.
    struct State {
        FrameForgeService::Progress onProgress;
        FrameForgeService::TextureCallback onTexture;
        FrameForgeService::CancelTest cancelled;
        QString cancelKey;
        bool cancelSent = false;
        bool polling = false;
        bool textureDelivered = false;
        bool stopped = false;
        double best = 0;
    };
    static void tick(std::shared_ptr<State> s)
    {
        // The cancel test comes before the check for an unanswered poll, so a slow progress reply
        // can't delay a cancel. The flag is set first so that the stop request goes out once, and
        // the test isn't asked again after that.
        if (!s->cancelSent && s->cancelled && s->cancelled()) {
            s->cancelSent = true;
            // The returned task is dropped on purpose of not waiting: the request runs on by
            // itself, and the job's own reply tells longJob() how it ended.
            auto stopping = FrameForgeService::cancelJob(s->cancelKey);
        }
        if (s->polling) // the previous poll is still unanswered
            return;
        s->polling = true;
        poll(s);
    }
    // One round: progress first, then the texture id if it is still wanted. It runs detached from
    // tick(), and every await may resume after the job has ended, so the stopped flag is checked
    // again before each callback.
    static QCoro::Task<void> poll(std::shared_ptr<State> s)
    {
        // A keyed job asks for its own progress, not that of a job ahead of it.
        engine::EncodableValue which;
        if (!s->cancelKey.isEmpty())
            which = engine::EncodableValue(engine::EncodableMap{
                {engine::EncodableValue("cancelKey"), engine::EncodableValue(s->cancelKey.toStdString())}});
        auto progress = call(QStringLiteral("getProgress"), std::move(which));
        const auto p = co_await progress;
        // Zero and non-double answers are ignored, and an equal value is reported again. Answers
        // of 0.2, 0.5, 0.4 and 0.5 give callbacks for 0.2, 0.5 and 0.5, so a progress bar never
        // runs backwards.
        if (!s->stopped && p.value)
            if (const auto* d = p.value->getIf<double>(); d && *d > 0 && *d >= s->best) {
                s->best = *d;
                if (s->onProgress)
                    s->onProgress(*d);
            }
        // Asked again on each round until an id of 0 or more arrives, because the texture may not
        // exist yet when the job starts. Without a texture callback the question is never sent.
        if (!s->stopped && s->onTexture && !s->textureDelivered) {
            auto texture = call(QStringLiteral("getPreviewTextureId"));
            const auto t = co_await texture;
            if (!s->stopped && !s->textureDelivered && t.value && (t.value->is<int32_t>() || t.value->is<int64_t>())
                && t.value->longValue() >= 0) {
                s->textureDelivered = true;
                s->onTexture(t.value->longValue());
            }
        }
        // Cleared only after both questions are answered, so at most one round per job is in
        // flight.
        s->polling = false;
    }
    std::shared_ptr<State> state_;
    QTimer timer_;
};

// Runs a job to its end with polling beside it. A failed call throws FrameForgeError, a reply that
// isn't a map gives nothing, and a map is converted to JSON.
QCoro::Task<std::optional<Json>> longJob(QString method, FrameForgeService::Progress onProgress, Json args,
                                         FrameForgeService::TextureCallback onTexture,
                                         FrameForgeService::CancelTest cancelled = {})
{
    ChannelCall::RawReply reply;
    {
        QString key;
        // The key must be in the arguments before they are encoded for the job, and the poll must
        // hold the same key, or its cancel and progress requests would name no job. Without a
        // cancel test the key stays empty and progress is asked for the channel as a whole.
        if (cancelled) {
            key = QUuid::createUuid().toString(QUuid::WithoutBraces);
            args["cancelKey"] = key.toStdString();
        }
        ProgressPoll poll(std::move(onProgress), std::move(onTexture), std::move(cancelled), key);
        auto job = call(method, EncodableJson::toEncodable(args));
        reply = co_await job;
    } // the poll stops on every path
    if (!reply.value)
        throw FrameForgeService::FrameForgeError(reply.code, reply.error);
    if (!reply.value->is<engine::EncodableMap>())
        co_return std::nullopt;
    std::optional<Json> map = EncodableJson::toJson(*reply.value);
    co_return map;
}

} // namespace

// The message becomes what() as UTF-8, while the code is kept apart so a caller can tell failures
// by it without parsing text.
FrameForgeService::FrameForgeError::FrameForgeError(const QString& c, const QString& message)
    : std::runtime_error(message.toStdString())
    , code(c)
{
}

// Not a coroutine itself: it moves everything into longJob() and passes its task on, so a failure
// surfaces where the caller awaits.
QCoro::Task<std::optional<Json>> FrameForgeService::exportStepCpp(Progress onProgress, Json job, TextureCallback onTexture)
{
    return longJob(QStringLiteral("exportStep"), std::move(onProgress), std::move(job), std::move(onTexture));
}

QCoro::Task<std::optional<Json>> FrameForgeService::convertClipCpp(Progress onProgress, Json conversion,
                                                                    CancelTest cancelled)
{
    // The empty texture callback keeps the poll from asking for a preview texture during a
    // conversion.
    return longJob(QStringLiteral("convertClip"), std::move(onProgress), std::move(conversion), {}, std::move(cancelled));
}

QCoro::Task<bool> FrameForgeService::mixAudio(Json audioSources, QString outputPath, double durationSec)
{
    Json args{{"audioSources", audioSources}, {"outputPath", outputPath.toStdString()}, {"durationSec", durationSec}};
    auto c = call(QStringLiteral("mixAudio"), EncodableJson::toEncodable(args));
    const auto r = co_await c;
    // A failed call, a reply of another type and a plain false all come back as false, so the
    // caller can't tell them apart.
    co_return r.value && r.value->is<bool>() && r.value->get<bool>();
}

// Waits for the answer but ignores it, so a failed request goes unnoticed here.
QCoro::Task<void> FrameForgeService::cancel()
{
    auto c = call(QStringLiteral("cancel"));
    co_await c;
}

QCoro::Task<bool> FrameForgeService::cancelJob(QString cancelKey)
{
    engine::EncodableMap args{{engine::EncodableValue("cancelKey"), engine::EncodableValue(cancelKey.toStdString())}};
    auto c = call(QStringLiteral("cancelJob"), engine::EncodableValue(std::move(args)));
    const auto r = co_await c;
    co_return r.value && r.value->is<bool>() && r.value->get<bool>();
}

QCoro::Task<std::optional<FrameForgeService::Frame>> FrameForgeService::extractFrame(QString videoPath, double timeSec,
                                                                                      bool forceSoftware)
{
    qInfo().noquote() << QStringLiteral("[CropScreen] extractFrame %1 at %2s").arg(videoPath).arg(timeSec);
    // This text is shared by all extractions, so it must be read before the next one starts, which
    // clears it.
    lastExtractFrameError.clear();
    engine::EncodableMap args{{engine::EncodableValue("videoPath"), engine::EncodableValue(videoPath.toStdString())},
                              {engine::EncodableValue("timeSec"), engine::EncodableValue(timeSec)},
                              {engine::EncodableValue("forceSoftware"), engine::EncodableValue(forceSoftware)}};
    auto c = call(QStringLiteral("extractFrame"), engine::EncodableValue(std::move(args)));
    const auto r = co_await c;
    if (!r.value) {
        // A native error names its code and message; a failure of the call itself its text.
        lastExtractFrameError = r.message ? (r.message->isEmpty() ? r.code : *r.message) : r.error;
        if (r.message)
            qWarning().noquote() << "[CropScreen] extractFrame ERROR:" << r.code << *r.message;
        else
            qWarning().noquote() << "[CropScreen] extractFrame ERROR:" << r.error;
        co_return std::nullopt;
    }
    const auto* map = r.value->getIf<engine::EncodableMap>();
    if (!map) {
        qWarning().noquote() << QStringLiteral("[CropScreen] extractFrame: result is not Map (%1)").arg(replyKind(*r.value));
        lastExtractFrameError = QStringLiteral("native returned no frame");
        co_return std::nullopt;
    }
    Frame f;
    // Accepts a double or either integer width, so a duration sent as the integer 5 reads as 5.0.
    // A missing key or another type reads as 0.
    auto num = [&](const char* key) -> double {
        const auto* v = engine::findValue(*map, key);
        if (!v)
            return 0;
        if (v->is<double>())
            return v->get<double>();
        if (v->is<int32_t>() || v->is<int64_t>())
            return double(v->longValue());
        return 0;
    };
    f.width = int(num("width"));
    f.height = int(num("height"));
    f.rotation = int(num("rotation"));
    f.duration = num("duration");
    // A missing value reads as 0 and falls outside the range, so the default of 1.0 stays. A ratio
    // of 16:15, about 1.067, is taken over.
    if (const double sar = num("sampleAspect"); sar >= 0.1 && sar <= 10.0)
        f.sampleAspect = sar;
    // The bytes are copied because the reply dies with this coroutine. When they are missing the
    // frame is still returned with an empty buffer, so a caller must check that before drawing.
    if (const auto* bytes = engine::findValue(*map, "rgba"); bytes && bytes->is<std::vector<uint8_t>>()) {
        const auto& b = bytes->get<std::vector<uint8_t>>();
        f.rgba = QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
    }
    qInfo().noquote() << QStringLiteral("[CropScreen] extractFrame OK: %1x%2 rot=%3").arg(f.width).arg(f.height).arg(f.rotation);
    co_return f;
}

// Reads a 12-byte header of three little-endian 32-bit numbers, then frames laid end to end. For 2
// frames of 4 × 2 pixels each frame takes 32 bytes and they start at 12 and 44, 76 bytes in all.
std::vector<FrameForgeService::Frame> FrameForgeService::unpackFrames(const QByteArray& packed)
{
    std::vector<Frame> frames;
    if (packed.size() < 12)
        return frames;
    const auto* d = reinterpret_cast<const uchar*>(packed.constData());
    // Widened to 64 bits before multiplying: a frame of 32768 × 32768 takes 4294967296 bytes,
    // which doesn't fit in 32.
    const qint64 count = qFromLittleEndian<qint32>(d), width = qFromLittleEndian<qint32>(d + 4),
                 height = qFromLittleEndian<qint32>(d + 8);
    if (count <= 0 || width <= 0 || height <= 0)
        return frames;
    const qint64 frameBytes = width * height * 4;
    for (qint64 i = 0; i < count; ++i) {
        const qint64 offset = 12 + i * frameBytes;
        // A cut-off list keeps its whole frames: with 70 bytes in the example above, the second
        // frame would end at 76, so only the first is returned.
        if (offset + frameBytes > packed.size())
            break;
        // Rotation, duration and sample aspect aren't in the packed layout and keep their
        // defaults.
        frames.push_back(Frame{int(width), int(height), packed.mid(offset, frameBytes)});
    }
    return frames;
}

// The result can hold fewer frames than times, so a frame's position doesn't tell its time: a
// short batch is returned as it is, and the single-frame path skips times that fail.
QCoro::Task<std::vector<FrameForgeService::Frame>> FrameForgeService::extractFrames(std::vector<double> times,
                                                                                     QString videoPath)
{
    if (times.empty())
        co_return std::vector<Frame>{};
    engine::EncodableMap args{{engine::EncodableValue("videoPath"), engine::EncodableValue(videoPath.toStdString())},
                              {engine::EncodableValue("times"), engine::EncodableValue(times)},
                              {engine::EncodableValue("maxSide"), engine::EncodableValue(int32_t(256))}};
    auto c = call(QStringLiteral("extractFrames"), engine::EncodableValue(std::move(args)));
    const auto r = co_await c;
    if (r.value && r.value->is<std::vector<uint8_t>>()) {
        const auto& b = r.value->get<std::vector<uint8_t>>();
        auto frames = unpackFrames(QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size())));
        if (!frames.empty())
            co_return frames;
    }
    // Reached when the batch failed, had another type or held no whole frame. Frames are fetched
    // one after another, and these requests carry no size limit, unlike the batch with its 256.
    std::vector<Frame> frames;
    for (double t : times) {
        auto one = extractFrame(videoPath, t);
        if (auto f = co_await one)
            frames.push_back(std::move(*f));
    }
    co_return frames;
}

QCoro::Task<double> FrameForgeService::getPreviewTime()
{
    auto c = call(QStringLiteral("getPreviewTime"));
    const auto r = co_await c;
    if (r.value && r.value->is<double>())
        co_return r.value->get<double>();
    // A whole number of either width is accepted too; whatever else arrives gives -1, the same as
    // a failed call.
    if (r.value && (r.value->is<int32_t>() || r.value->is<int64_t>()))
        co_return double(r.value->longValue());
    co_return -1.0;
}

QCoro::Task<std::optional<qint64>> FrameForgeService::startPreview(Json jobMap)
{
    auto c = call(QStringLiteral("startPreview"), EncodableJson::toEncodable(jobMap));
    const auto r = co_await c;
    // A negative id counts as no texture, just like a failed call.
    if (r.value && (r.value->is<int32_t>() || r.value->is<int64_t>()) && r.value->longValue() >= 0)
        co_return std::optional<qint64>(r.value->longValue());
    co_return std::nullopt;
}

QCoro::Task<void> FrameForgeService::updateStudioPreview(Json liveMap)
{
    auto c = call(QStringLiteral("updateStudioPreview"), EncodableJson::toEncodable(liveMap));
    co_await c;
}

QCoro::Task<void> FrameForgeService::stopPreview()
{
    auto c = call(QStringLiteral("stopPreview"));
    co_await c;
}

QCoro::Task<bool> FrameForgeService::requestPreviewGrab(int timeoutMs)
{
    auto c = call(QStringLiteral("requestPreviewGrab"), {}, timeoutMs);
    const auto r = co_await c;
    // The content of the answer isn't looked at: a reply with a value counts as success, even if
    // that value is false.
    co_return r.value.has_value();
}

namespace {
// Copies the bytes out of the reply so the result can outlive it; nothing for a failed call or
// another type.
std::optional<QByteArray> bytesOf(const ChannelCall::RawReply& r)
{
    if (!r.value || !r.value->is<std::vector<uint8_t>>())
        return std::nullopt;
    const auto& b = r.value->get<std::vector<uint8_t>>();
    return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}
} // namespace

QCoro::Task<std::optional<QByteArray>> FrameForgeService::getPreviewFrame()
{
    auto c = call(QStringLiteral("cppGetPreviewFrame"));
    const auto r = co_await c;
    co_return bytesOf(r);
}

QCoro::Task<std::optional<QByteArray>> FrameForgeService::getPreviewFrameFull(int timeoutMs)
{
    auto c = call(QStringLiteral("cppGetPreviewFrameFull"), {}, timeoutMs);
    const auto r = co_await c;
    co_return bytesOf(r);
}

QCoro::Task<std::optional<QByteArray>> FrameForgeService::processChromaFrame(std::uint32_t keyColor, QString imagePath,
                                                                             double softness, double similarity,
                                                                             int timeoutMs)
{
    qInfo().noquote() << QStringLiteral("LOGO_BG [SVC_call] path=%1 color=0x%2 thresh=%3 soft=%4")
                             .arg(imagePath, QString::number(keyColor, 16))
                             .arg(similarity)
                             .arg(softness);
    engine::EncodableMap args{
        {engine::EncodableValue("chromaColor"), engine::EncodableValue(int32_t(keyColor))},
        {engine::EncodableValue("imagePath"), engine::EncodableValue(imagePath.toStdString())},
        {engine::EncodableValue("chromaSoftness"), engine::EncodableValue(softness)},
        {engine::EncodableValue("chromaThreshold"), engine::EncodableValue(similarity)}};
    auto c = call(QStringLiteral("processChromaFrame"), engine::EncodableValue(std::move(args)), timeoutMs);
    const auto r = co_await c;
    if (!r.value) {
        qWarning().noquote() << "LOGO_BG [SVC_ERROR]" << r.error;
        co_return std::nullopt;
    }
    qInfo().noquote() << QStringLiteral("LOGO_BG [SVC_result] type=%1 len=%2").arg(replyKind(*r.value), replyLength(*r.value));
    // A reply that isn't a byte list gives nothing without a warning; only the type in the log
    // line above shows why.
    co_return bytesOf(r);
}

QCoro::Task<std::optional<QString>> FrameForgeService::ping()
{
    auto c = call(QStringLiteral("ping"));
    const auto r = co_await c;
    if (r.value && r.value->is<std::string>())
        co_return QString::fromStdString(r.value->get<std::string>());
    co_return std::nullopt;
}

QCoro::Task<Json> FrameForgeService::testGL()
{
    auto c = call(QStringLiteral("testGL"));
    const auto r = co_await c;
    if (!r.value)
        co_return Json{{"error", r.error.toStdString()}};
    // Three outcomes stay apart: an "error" object for a failed call, the map itself, and JSON
    // null for an answer of another type.
    co_return r.value->is<engine::EncodableMap>() ? EncodableJson::toJson(*r.value) : Json(nullptr);
}

// Uses the JSON form of the channel call rather than call(). The awaits sit inside the try, so an
// exception raised while calling or converting also ends as nothing.
QCoro::Task<std::optional<Json>> FrameForgeService::detectHardware()
{
    try {
        auto c = ChannelCall::invoke(channel(), QStringLiteral("detectHardware"));
        ChannelCall::Reply reply = co_await c;
        if (!reply.value) {
            qWarning().noquote() << "[HwDetect] native detectHardware failed: " + reply.error;
            co_return std::nullopt;
        }
        if (!reply.value->is_object())
            co_return std::nullopt;
        std::optional<Json> map = *reply.value;
        co_return map;
    } catch (const std::exception& e) {
        qWarning().noquote() << "[HwDetect] native detectHardware failed: " << e.what();
        co_return std::nullopt;
    }
}

void FrameForgeService::installHardwareDetector()
{
    // The detector is a function, not a stored result, so each run of it makes a new native call.
    MediaCapabilitiesService::setDetector([] { return detectHardware(); });
}
