/*
 * Turns each preview operation into a named channel call with a map of arguments and reads the few
 * answers that matter. The held texture id doubles as the "started" flag: start sets it, stop
 * clears it, and sendWhileStarted, frameSlots and grabPreview do nothing without it. Other calls
 * go out through send in any state. Because calls suspend, a start and a stop can overlap; a
 * shared in-flight record and a stop counter decide whose answer counts. Failures come back as
 * empty results, or are dropped for calls that return nothing.
 */
#include "app/services/live/live_preview_session.h"

#include <QByteArray>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <limits>

#include "app/services/live/live_channel_call.h"
#include "app/services/live/live_poll_clock.h"
#include "app/services/live/live_stream_service.h"

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;
using Call = LiveChannelCall;

namespace {

// Together with the count below this gives the engine at least 25 x 16 = 400 ms to find the areas;
// the time of the calls themselves comes on top.
constexpr int kFrameSlotPollMs = 16;
constexpr int kFrameSlotPolls = 25;

QCoro::Task<Call::Outcome> askPreviewEngine(QString method, EncodableValue arguments = {})
{
    return Call::call(QString::fromLatin1(LivePreviewSession::kChannel), std::move(method), std::move(arguments));
}

// Groups of four numbers (left, top, width, height); nothing when one is not a number.
std::optional<std::vector<QRectF>> frameSlotRects(const EncodableValue& answer)
{
    std::vector<double> numbers;
    if (const auto* doubles = answer.getIf<std::vector<double>>()) {
        numbers = *doubles;
    } else if (const auto* list = answer.getIf<EncodableList>()) {
        for (const EncodableValue& v : *list) {
            const std::optional<double> n = Call::numberOf(&v);
            // One bad entry rejects the whole list, because skipping it would shift every later
            // number into the wrong side of its rectangle.
            if (!n)
                return std::nullopt;
            numbers.push_back(*n);
        }
    } else {
        return std::nullopt;
    }
    std::vector<QRectF> rects;
    // Takes complete groups only: 10 numbers give two rectangles and the last two numbers are
    // ignored.
    for (std::size_t i = 0; i + 4 <= numbers.size(); i += 4)
        rects.emplace_back(numbers[i], numbers[i + 1], numbers[i + 2], numbers[i + 3]);
    return rects;
}

} // namespace

// One engine start under way; callers that arrive meanwhile wait for its answer.
struct LivePreviewSession::StartInFlight {
    bool done = false;
    std::optional<std::int64_t> texture;
    // Coroutines suspended in start until finish resumes them.
    std::vector<std::coroutine_handle<>> waiting;

    void finish(std::optional<std::int64_t> answer)
    {
        // The answer and the done flag are set before anyone resumes, since resumed callers read
        // texture at once and a late joiner must not suspend with nobody left to wake it.
        texture = answer;
        done = true;
        // Moved to a local first, so the loop does not depend on the member while resumed
        // coroutines run arbitrary code.
        const auto resuming = std::move(waiting);
        for (std::coroutine_handle<> h : resuming)
            h.resume();
    }

    struct Awaiter {
        // Shared ownership keeps the record alive for its waiters after stop or the starting call
        // has let go of starting_.
        std::shared_ptr<StartInFlight> start;
        bool await_ready() const noexcept { return start->done; }
        void await_suspend(std::coroutine_handle<> h) { start->waiting.push_back(h); }
        std::optional<std::int64_t> await_resume() const { return start->texture; }
    };
};

LivePreviewSession& LivePreviewSession::instance()
{
    static LivePreviewSession session;
    return session;
}

// The outcome is awaited but discarded, so callers learn when the call has finished, not whether
// it worked.
QCoro::Task<void> LivePreviewSession::send(QString method, EncodableValue arguments)
{
    auto sending = askPreviewEngine(std::move(method), std::move(arguments));
    co_await sending;
}

QCoro::Task<void> LivePreviewSession::sendWhileStarted(QString method, EncodableValue arguments)
{
    // Tested once, before sending; a stop that comes while the call is under way does not recall
    // it.
    if (!textureId_)
        co_return;
    auto sending = send(std::move(method), std::move(arguments));
    co_await sending;
}

// Takes one of three paths: return the held texture, join the start under way, or send a new one.
// Only the last uses the arguments, so a joining caller's sizes and extra entries are ignored.
QCoro::Task<std::optional<std::int64_t>> LivePreviewSession::start(int fps, int height, int width, EncodableMap extra)
{
    if (textureId_) {
        const std::optional<std::int64_t> running = textureId_;
        co_return running;
    }
    if (starting_) {
        StartInFlight::Awaiter joining{starting_};
        const std::optional<std::int64_t> joined = co_await joining;
        co_return joined;
    }
    auto inFlight = std::make_shared<StartInFlight>();
    starting_ = inFlight;
    // Compared after the await to notice a stop in between. Example: start A notes 0, stop makes
    // it 1 and start B begins; when A answers, 0 differs from 1, so A reports no texture and
    // leaves B's record and texture alone.
    const std::uint64_t stopsBefore = stops_;

    EncodableMap a = Call::args({{"width", width}, {"height", height}, {"fps", fps}, {"frontCamera", false}});
    // Assigned by key, so an extra entry named "fps" or "width" replaces the value set above.
    for (auto& [key, value] : extra)
        a[key] = value;
    auto starting = askPreviewEngine(QStringLiteral("startPreview"), std::move(a));
    const Call::Outcome answer = co_await starting;

    std::optional<std::int64_t> texture;
    // An integer of either width is a texture id; a failed call or another type counts as not
    // started.
    if (answer.ok() && (answer.value->is<int32_t>() || answer.value->is<int64_t>()))
        texture = answer.value->longValue();
    // A stop sent after this start leaves the engine stopped, whatever the start answered.
    if (stops_ != stopsBefore)
        texture.reset();
    // After a stop, starting_ may be empty or belong to a newer start, which must stay joinable.
    if (starting_ == inFlight)
        starting_.reset();
    // An empty result must not overwrite textureId_, as a newer start may have filled it already.
    if (texture)
        textureId_ = texture;
    // Comes last because it resumes the waiters right here: they may read textureId() or call
    // start again and must find the session's state settled.
    inFlight->finish(texture);
    co_return texture;
}

QCoro::Task<void> LivePreviewSession::stop()
{
    // All three changes come before the first suspension, so code that runs during the stop
    // already sees a stopped session. Clearing starting_ makes the next start send its own request
    // instead of joining one whose answer will be discarded.
    textureId_.reset();
    starting_.reset();
    ++stops_;
    auto sending = send(QStringLiteral("stopLive"));
    co_await sending;
}

QCoro::Task<void> LivePreviewSession::setIdle(bool idle)
{
    auto sending = send(QStringLiteral("setIdle"), Call::args({{"idle", idle}}));
    co_await sending;
}

QCoro::Task<void> LivePreviewSession::setScene(QString sceneJson)
{
    auto sending = send(QStringLiteral("setScene"), Call::args({{"scene", sceneJson.toStdString()}}));
    co_await sending;
}

QCoro::Task<void> LivePreviewSession::setLayoutOnly(bool on)
{
    auto sending = send(QStringLiteral("setLayoutOnly"), Call::args({{"on", on}}));
    co_await sending;
}

QCoro::Task<void> LivePreviewSession::layer(QString method, EncodableMap arguments)
{
    // The remembered logo configuration is no engine method: it reaches the preview
    // engine through `start`'s extra entries.
    if (method == QLatin1String("logoCfg"))
        co_return;
    auto sending = sendWhileStarted(std::move(method), std::move(arguments));
    co_await sending;
}

QCoro::Task<void> LivePreviewSession::setStickers(QString sceneId, QString stickersJson)
{
    auto sending = send(QStringLiteral("setStickers"),
                        Call::args({{"scene", sceneId.toStdString()}, {"json", stickersJson.toStdString()}}));
    co_await sending;
}

QCoro::Task<void> LivePreviewSession::setFrame(std::optional<QString> path, bool chroma, std::int64_t color,
                                               double threshold, double softness, double spill, double clipBlack,
                                               double clipWhite)
{
    auto sending = send(QStringLiteral("setFrame"),
                        Call::frameArgs(path, chroma, color, threshold, softness, spill, clipBlack, clipWhite));
    co_await sending;
}

QCoro::Task<void> LivePreviewSession::setFrameRect(std::optional<std::vector<std::optional<double>>> rect)
{
    // No sides means the rectangle was unusable, so the engine keeps the one it has.
    std::optional<EncodableMap> sides = Call::frameRectArgs(rect);
    if (!sides)
        co_return;
    auto sending = send(QStringLiteral("setFrameRect"), std::move(*sides));
    co_await sending;
}

QCoro::Task<void> LivePreviewSession::setSceneBackground(std::int64_t color, std::optional<QString> path)
{
    auto sending = send(QStringLiteral("setBackground"), Call::args({{"color", color}, {"path", Call::textOrNull(path)}}));
    co_await sending;
}

QCoro::Task<void> LivePreviewSession::previewAd(int index, int durMs)
{
    auto sending = send(QStringLiteral("previewAd"), Call::args({{"index", index}, {"durMs", durMs}}));
    co_await sending;
}

// This and the other window-shape calls below go through sendWhileStarted, so changes made while
// stopped are lost, not queued; the caller has to send them again after a start.
QCoro::Task<void> LivePreviewSession::setWindowReflection(int win, std::optional<EncodableMap> reflection)
{
    auto sending = sendWhileStarted(QStringLiteral("setWindowReflection"), Call::reflectionArgs(win, reflection));
    co_await sending;
}

QCoro::Task<void> LivePreviewSession::setWindowPin(int win, std::vector<double> pin)
{
    auto sending = sendWhileStarted(QStringLiteral("setWindowPin"), Call::pinArgs(win, pin));
    co_await sending;
}

QCoro::Task<void> LivePreviewSession::updateWindowRotation(int win, double degrees)
{
    auto sending =
        sendWhileStarted(QStringLiteral("updateWindowRotation"), Call::args({{"win", win}, {"degrees", degrees}}));
    co_await sending;
}

QCoro::Task<void> LivePreviewSession::setWindowBoxRotation(int win, double degrees)
{
    auto sending =
        sendWhileStarted(QStringLiteral("setWindowBoxRotation"), Call::args({{"win", win}, {"degrees", degrees}}));
    co_await sending;
}

QCoro::Task<void> LivePreviewSession::updateWindowTransform(int win, double scale, double offX, double offY,
                                                            double alpha, int srcFit, double stretchX,
                                                            double stretchY)
{
    auto sending = sendWhileStarted(QStringLiteral("updateWindowTransform"), Call::args({{"win", win},
                                                                                        {"scale", scale},
                                                                                        {"offX", offX},
                                                                                        {"offY", offY},
                                                                                        {"alpha", alpha},
                                                                                        {"srcFit", srcFit},
                                                                                        {"stretchX", stretchX},
                                                                                        {"stretchY", stretchY}}));
    co_await sending;
}

// Uses send directly, so unlike the shape calls above it goes out whether or not a texture is
// held.
QCoro::Task<void> LivePreviewSession::setWindowMonitor(int win, bool on)
{
    auto sending = send(QStringLiteral("setWindowMonitor"), Call::args({{"win", win}, {"on", on}}));
    co_await sending;
}

QCoro::Task<void> LivePreviewSession::setWindowPaused(int win, bool paused)
{
    auto sending = send(QStringLiteral("setWindowPaused"), Call::args({{"win", win}, {"paused", paused}}));
    co_await sending;
}

QCoro::Task<void> LivePreviewSession::setFramePaused(bool paused)
{
    auto sending = send(QStringLiteral("setFramePaused"), Call::args({{"paused", paused}}));
    co_await sending;
}

QCoro::Task<void> LivePreviewSession::seekFrame(double fraction)
{
    auto sending = send(QStringLiteral("seekFrame"), Call::args({{"fraction", fraction}}));
    co_await sending;
}

QCoro::Task<std::optional<LivePreviewSession::FrameStatus>> LivePreviewSession::frameStatus()
{
    auto asking = askPreviewEngine(QStringLiteral("frameStatus"));
    const Call::Outcome answer = co_await asking;
    // A failed call or a non-text answer becomes an empty string, which parseFrameStatus turns
    // into nothing because it has fewer than three fields.
    const std::string* text = answer.ok() ? answer.value->getIf<std::string>() : nullptr;
    co_return parseFrameStatus(text ? QString::fromStdString(*text) : QString());
}

// Reads "position,duration,paused": "1200,5000,1" gives 1200 ms of 5000 ms, paused. Fields after
// the third are ignored. A number that is unreadable or too large for int becomes 0 rather than
// failing the whole status, and the third field must be exactly "1", without spaces, to mean
// paused.
std::optional<LivePreviewSession::FrameStatus> LivePreviewSession::parseFrameStatus(const QString& text)
{
    const QStringList fields = text.split(QLatin1Char(','));
    if (fields.size() < 3)
        return std::nullopt;
    auto whole = [](const QString& field) {
        bool ok = false;
        const int v = field.trimmed().toInt(&ok);
        return ok ? v : 0;
    };
    return FrameStatus{whole(fields[0]), whole(fields[1]), fields[2] == QLatin1String("1")};
}

// Works in two steps: the request returns a generation number, then polling with that number asks
// for its result. Stopped, failed, malformed and timed-out requests all return an empty list, so
// callers cannot tell them from a frame without areas.
QCoro::Task<std::vector<QRectF>> LivePreviewSession::frameSlots()
{
    if (!textureId_)
        co_return std::vector<QRectF>{};
    auto requesting = askPreviewEngine(QStringLiteral("requestFrameSlots"));
    const Call::Outcome request = co_await requesting;
    if (!request.ok() || !(request.value->is<int32_t>() || request.value->is<int64_t>()))
        co_return std::vector<QRectF>{};
    const std::int64_t gen = request.value->longValue();
    if (gen < 1)
        co_return std::vector<QRectF>{};
    for (int poll = 0; poll < kFrameSlotPolls; ++poll) {
        // Waits before each question, the first included, so the engine has at least one period to
        // work.
        auto pause = LivePollClock::wait(kFrameSlotPollMs);
        co_await pause;
        auto asking = askPreviewEngine(QStringLiteral("frameSlots"), Call::args({{"gen", gen}}));
        const Call::Outcome answer = co_await asking;
        if (!answer.ok())
            co_return std::vector<QRectF>{};
        // Null means the result is not ready yet; any other answer ends the polling, even an
        // unreadable one.
        if (answer.value->isNull())
            continue;
        co_return frameSlotRects(*answer.value).value_or(std::vector<QRectF>{});
    }
    co_return std::vector<QRectF>{};
}

QCoro::Task<std::optional<QByteArray>> LivePreviewSession::grabPreview()
{
    if (!textureId_)
        co_return std::nullopt;
    auto asking = askPreviewEngine(QStringLiteral("grabPreview"));
    const Call::Outcome answer = co_await asking;
    co_return answer.ok() ? LiveStreamService::pictureBytes(*answer.value) : std::nullopt;
}

// Not gated on the texture: while stopped, the question still goes out and the engine's answer
// decides.
QCoro::Task<std::optional<std::uint32_t>> LivePreviewSession::pickColor(double x, double y)
{
    auto asking = askPreviewEngine(QStringLiteral("pickColor"), Call::args({{"x", x}, {"y", y}}));
    const Call::Outcome answer = co_await asking;
    if (!answer.ok() || !(answer.value->is<int32_t>() || answer.value->is<int64_t>()))
        co_return std::nullopt;
    const std::int64_t argb = answer.value->longValue();
    // 0 is "no colour"; a value beyond 32 bits is no colour either.
    if (argb == 0 || argb < std::numeric_limits<std::int32_t>::min() || argb > std::int64_t(0xFFFFFFFF))
        co_return std::nullopt;
    co_return std::uint32_t(argb);
}
