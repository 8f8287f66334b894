/*
 * Drives the reel engine over a method channel: arguments are packed into maps, sent by call(),
 * and replies are read back with tolerant field readers. The preview methods are one call each and
 * pass a failure on as an exception. An export is a detached coroutine that starts the render and
 * then polls its status until the engine is done or stops answering. It shares a Run with the
 * returned handle: the handle sets the cancel flag there, and the coroutine leaves the result
 * there and wakes whoever awaits it.
 */
#include "app/services/image_reel_engine.h"

#include "app/models/image_reel_data.h"
#include "app/services/channel_call.h"
#include "engine/encodable_value.h"

#include <QCoreApplication>
#include <QDebug>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <chrono>
#include <coroutine>
#include <optional>

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;

namespace {

constexpr int kExportStartTimeoutMs = 15000;
int exportPollPeriodMs = ImageReelEngine::kExportPollMs;

EncodableValue key(const char* k) { return EncodableValue(k); }

// A reply that is no map, a missing key and a null value all give nullptr, so the readers below
// need one test only. The pointer is into `reply` and lasts no longer than it.
const EncodableValue* field(const EncodableValue& reply, const char* k)
{
    const auto* map = reply.getIf<EncodableMap>();
    if (!map)
        return nullptr;
    auto it = map->find(key(k));
    return it == map->end() || it->second.isNull() ? nullptr : &it->second;
}

// Whole numbers may arrive as either integer width, so all three types are tried: an int32 50
// reads as 50.0. A value of another type, such as a string, gives `def`.
double number(const EncodableValue& reply, const char* k, double def = 0.0)
{
    const EncodableValue* v = field(reply, k);
    if (!v)
        return def;
    if (const auto* d = v->getIf<double>())
        return *d;
    if (const auto* i = v->getIf<int32_t>())
        return *i;
    if (const auto* l = v->getIf<int64_t>())
        return double(*l);
    return def;
}

bool flag(const EncodableValue& reply, const char* k)
{
    const EncodableValue* v = field(reply, k);
    const bool* b = v ? v->getIf<bool>() : nullptr;
    return b && *b;
}

QString text(const EncodableValue& reply, const char* k)
{
    const EncodableValue* v = field(reply, k);
    const std::string* s = v ? v->getIf<std::string>() : nullptr;
    return s ? QString::fromStdString(*s) : QString();
}

EncodableValue keyframeList(const std::vector<ReelKeyframe>& keyframes)
{
    EncodableList list;
    for (const ReelKeyframe& k : keyframes)
        list.emplace_back(EncodableMap{{key("timeSec"), k.timeSec},
                                       {key("centerX"), k.centerX},
                                       {key("centerY"), k.centerY},
                                       {key("scale"), k.scale}});
    return list;
}

// The four lists run in parallel: entry i of each belongs to image i, so every image has to add
// exactly one entry to each of them.
EncodableMap reelArguments(const std::vector<ReelImage>& images, int outW, int outH, double transitionDurSec)
{
    EncodableList paths, durations, keyframes, transitions;
    for (const ReelImage& image : images) {
        paths.emplace_back(image.path.toStdString());
        durations.emplace_back(image.durationSec);
        // Adds one nested list per image, keeping the index in step with `paths`.
        keyframes.push_back(keyframeList(image.effectiveKeyframes()));
        transitions.emplace_back(reelTransitionName(image.transitionIn));
    }
    return EncodableMap{{key("imagePaths"), paths},
                        {key("durationsSec"), durations},
                        {key("keyframesPerImage"), keyframes},
                        {key("transitions"), transitions},
                        {key("transitionDurSec"), transitionDurSec},
                        {key("outW"), int32_t(outW)},
                        {key("outH"), int32_t(outH)}};
}

// The reply value; a failed call throws its error text.
QCoro::Task<EncodableValue> call(const char* method, EncodableValue args = {}, int timeoutMs = 0)
{
    auto task = ChannelCall::invokeRaw(QString::fromLatin1(ImageReelEngine::kChannel), QString::fromLatin1(method),
                                       std::move(args), timeoutMs);
    ChannelCall::RawReply reply = co_await task;
    // Turns an error reply into an exception, so callers deal with one kind of failure.
    if (!reply.value)
        throw std::runtime_error(reply.error.toStdString());
    co_return std::move(*reply.value);
}

QCoro::Task<void> callVoid(const char* method, EncodableValue args = {})
{
    auto task = call(method, std::move(args));
    co_await task;
}

} // namespace

// ---- export run ----------------------------------------------------------------------

struct ReelExportHandle::Run {
    // Set by the handle and read by pollStatus() on its next pass; it is never taken back.
    bool cancelRequested = false;
    std::optional<ReelExportResult> result;
    std::vector<std::coroutine_handle<>> waiters;

    // The first result stands and later calls are ignored, so each waiter is woken once at most.
    void complete(ReelExportResult r)
    {
        if (result)
            return;
        result = std::move(r);
        // The list is emptied before anyone is resumed. Resuming goes through the event loop, so a
        // waiter's code runs after complete() has returned and not in the middle of the export
        // coroutine.
        for (auto h : std::exchange(waiters, {}))
            QMetaObject::invokeMethod(QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
    }
};

namespace {

// Does not suspend once the result is there. Several coroutines may wait for one run; each gets
// its own copy, and the shared_ptr keeps the Run alive meanwhile.
struct ResultAwaiter {
    std::shared_ptr<ReelExportHandle::Run> run;
    bool await_ready() const { return run->result.has_value(); }
    void await_suspend(std::coroutine_handle<> h) { run->waiters.push_back(h); }
    ReelExportResult await_resume() const { return *run->result; }
};

// One status poll: the reply map, or nothing when the call failed or gave no map.
QCoro::Task<std::optional<EncodableValue>> pollStatus(std::shared_ptr<ReelExportHandle::Run> run)
{
    // Cancelling does not end the polling: the request is repeated on each pass until the engine
    // itself reports that it is done. A failure to deliver it does not count as a failed poll.
    if (run->cancelRequested) {
        try {
            auto cancel = call("cancelExport", {}, ImageReelEngine::exportPollMs());
            co_await cancel;
        } catch (const std::exception&) {
            // Sent again on the next pass.
        }
    }
    try {
        // The poll period also serves as the timeout, so a silent engine cannot hold up a pass for
        // long.
        auto status = call("getExportStatus", {}, ImageReelEngine::exportPollMs());
        EncodableValue reply = co_await status;
        if (reply.getIf<EncodableMap>())
            co_return reply;
    } catch (const std::exception&) {
    }
    co_return std::nullopt;
}

// Start, poll, finish: each way out of this coroutine other than an exception completes `run`, as
// result() would otherwise wait for ever.
QCoro::Task<void> runExport(std::shared_ptr<ReelExportHandle::Run> run, EncodableMap args,
                            std::function<void(double)> onProgress)
{
    try {
        auto start = call("exportStart", EncodableValue(std::move(args)), kExportStartTimeoutMs);
        co_await start;
    } catch (const std::exception& e) {
        run->complete(ReelExportResult{false, false, QString::fromUtf8(e.what())});
        co_return;
    }
    int failedPolls = 0;
    EncodableValue last;
    for (;;) {
        // Sleeps first, so the first status is asked for one period after the start was accepted.
        co_await QCoro::sleepFor(std::chrono::milliseconds(ImageReelEngine::exportPollMs()));
        auto poll = pollStatus(run);
        std::optional<EncodableValue> reply = co_await poll;
        if (!reply) {
            // An engine that stopped answering must not leave the render dialog up for ever.
            if (++failedPolls >= ImageReelEngine::kExportMaxFailedPolls) {
                run->complete(ReelExportResult{false, false, QStringLiteral("The reel engine stopped answering")});
                co_return;
            }
            continue;
        }
        // Only failures in a row count towards the limit; one good reply clears them.
        failedPolls = 0;
        if (onProgress)
            onProgress(number(*reply, "percent"));
        if (flag(*reply, "done")) {
            last = std::move(*reply);
            break;
        }
    }
    const bool success = flag(last, "success");
    // A render that succeeded before the cancel took effect is reported as a success, not as
    // cancelled.
    run->complete(ReelExportResult{success, run->cancelRequested && !success, text(last, "error")});
}

// Nobody awaits this coroutine, so a std::exception, for example one thrown by onProgress, is
// turned into a failed result here; without that the waiters would never wake.
QCoro::Task<void> runExportDetached(std::shared_ptr<ReelExportHandle::Run> run, EncodableMap args,
                                    std::function<void(double)> onProgress)
{
    try {
        auto task = runExport(run, std::move(args), std::move(onProgress));
        co_await task;
    } catch (const std::exception& e) {
        run->complete(ReelExportResult{false, false, QString::fromUtf8(e.what())});
    }
}

} // namespace

int ImageReelEngine::exportPollMs() { return exportPollPeriodMs; }

// Zero or less restores the default. The period is read anew on each pass, so a running export
// follows the change.
void ImageReelEngine::setExportPollMs(int ms) { exportPollPeriodMs = ms > 0 ? ms : kExportPollMs; }

QCoro::Task<ReelExportResult> ReelExportHandle::result() const
{
    // The copy lives in the coroutine, so the handle may be a temporary that is gone before the
    // result arrives.
    auto run = run_;
    ResultAwaiter awaiter{run};
    co_return co_await awaiter;
}

// Sends nothing itself; the next poll passes the request on. After the end it has no effect.
void ReelExportHandle::cancel() const
{
    if (!run_->result)
        run_->cancelRequested = true;
}

bool ReelExportHandle::finished() const { return run_->result.has_value(); }

// ---- preview -------------------------------------------------------------------------

QCoro::Task<ReelPreviewStart> ImageReelEngine::startPreview(const std::vector<ReelImage>& images, int outW,
                                                            int outH, double transitionDurSec)
{
    // Packed before the first suspension, so `images` need not outlive the call itself.
    EncodableValue args(reelArguments(images, outW, outH, transitionDurSec));
    auto task = call("start", std::move(args));
    const EncodableValue reply = co_await task;
    // A null reply carries no texture to show, so it is an error here, whereas queryState()
    // answers it with a default state.
    if (reply.isNull())
        throw std::logic_error("Image Reel engine start returned null");
    co_return ReelPreviewStart{std::int64_t(number(reply, "textureId")), number(reply, "totalDurationSec")};
}

QCoro::Task<void> ImageReelEngine::pause() { return callVoid("pause"); }
QCoro::Task<void> ImageReelEngine::resume() { return callVoid("resume"); }
QCoro::Task<void> ImageReelEngine::stopPreview() { return callVoid("stop"); }

QCoro::Task<void> ImageReelEngine::seekTo(double seconds)
{
    return callVoid("seek", EncodableMap{{key("timeSec"), seconds}});
}

QCoro::Task<void> ImageReelEngine::setKeyframes(int imageIndex, const ReelImage& image)
{
    return callVoid("setKeyframes", EncodableMap{{key("imageIdx"), int32_t(imageIndex)},
                                                 {key("keyframes"), keyframeList(image.effectiveKeyframes())}});
}

QCoro::Task<ImageReelEngineState> ImageReelEngine::queryState()
{
    auto task = call("queryState");
    const EncodableValue reply = co_await task;
    if (reply.isNull())
        co_return ImageReelEngineState{};
    co_return ImageReelEngineState{number(reply, "currentTimeSec"), int(number(reply, "currentImageIndex")),
                                   flag(reply, "isPlaying"), number(reply, "totalDurationSec")};
}

// Returns at once; errors, including a refused start, arrive through the handle's result().
ReelExportHandle ImageReelEngine::exportToMp4(const std::vector<ReelImage>& images, int outW, int outH,
                                              double transitionDurSec, const QString& outputPath,
                                              std::int64_t bitrate, std::function<void(double)> onProgress)
{
    auto run = std::make_shared<ReelExportHandle::Run>();
    EncodableMap args = reelArguments(images, outW, outH, transitionDurSec);
    args[key("fps")] = int32_t(30);
    args[key("bitrate")] = int64_t(bitrate);
    args[key("outputPath")] = outputPath.toStdString();
    // The returned task is dropped on purpose of running detached: the coroutine owns its
    // arguments and a share of `run`, so it goes on even if the handle is discarded.
    runExportDetached(run, std::move(args), std::move(onProgress));
    return ReelExportHandle(run);
}
