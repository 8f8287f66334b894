/*
 * Answers the frame_forge method channel and moves the work off the calling thread. Exports, test
 * exports and conversions queue in jobSlot_, previews queue in previewSlot_, and the remaining
 * jobs get a thread each. Every slot job has a shared SlotEntry in jobFlags_, through which cancel
 * and progress calls reach it under jobFlagsMutex_. Pictures drawn by a job go into frames_ under
 * its own mutex, and the texture callbacks or the frame-reading calls take them from there. A
 * handle to the running preview is kept under engineMutex_ for live calls.
 */
#include "frame_forge_plugin.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <unordered_map>

#include "frame_forge/frame_forge.h"
#include "plugins/common/channel_args.h"
#include "plugins/common/channel_guard.h"
#include "plugins/frame_forge/export_params_parser.h"

namespace tarnwick {

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;
using engine::MethodCall;
using engine::MethodResult;

namespace {

EncodableValue toReplyMap(const std::map<std::string, double>& values)
{
    EncodableMap map;
    for (const auto& [key, value] : values)
        map.emplace(EncodableValue(key), EncodableValue(value));
    return EncodableValue(std::move(map));
}

// Writes the lowest byte first whatever the machine's byte order: 1920, which is 0x780, becomes 80
// 07 00 00. The caller must have sized out to at least at + 4 bytes.
void putLe32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
    out[at + 2] = static_cast<uint8_t>(v >> 16);
    out[at + 3] = static_cast<uint8_t>(v >> 24);
}

// The call's argument map; null, after answering the call with the error, when it has none.
const EncodableMap* argumentsOrError(const MethodCall& call, MethodResult& result, const char* code,
                                     const char* message)
{
    const EncodableMap* args = call.argumentMap();
    if (!args)
        result.error(code, message);
    return args;
}

// Runs body. An exception it throws is logged as "[FrameForge] <what> <verb>: <reason>"
// and answered false.
template <class Body>
bool runLogged(const std::string& what, const char* verb, Body&& body)
{
    try {
        body();
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "[FrameForge] %s %s: %s\n", what.c_str(), verb, e.what());
    } catch (...) {
        std::fprintf(stderr, "[FrameForge] %s %s\n", what.c_str(), verb);
    }
    return false;
}

// The render engine's canvas bounds: a preview texture beyond them is never allocated, the
// job itself is refused with its reason.
bool previewTextureSizeFits(int32_t width, int32_t height)
{
    return tarnwick::pictureSizeRefusal("", width, height, {2, 8192, int64_t(8192) * 8192}).empty();
}

// The method name is used for logging; the code and message are the reply for a failure that
// brings no code of its own.
struct SlotJobTexts {
    const char* method;
    const char* failCode;
    const char* failMessage;
};

// By SlotJob: Export, TestExport, Convert.
const SlotJobTexts& slotJobTexts(int kind)
{
    // The row is picked by the enumerator's number and the index is not checked. A new SlotJob
    // needs a row at the matching place here as well as a case in runSlotJob.
    static const SlotJobTexts texts[] = {
        {"exportStep", "EXPORT_FAILED", "Frame forge failed or was cancelled"},
        {"testExport", "EXPORT_FAILED", "Export failed or cancelled"},
        {"convertClip", "CONVERT_FAILED", "Native convert failed or was cancelled"},
    };
    return texts[kind];
}

} // namespace

// Null jobs are replaced by the library's own bodies, so jobs_ is set from here on. Textures may
// be null, in which case the previews run without one. The handler captures this, which is why the
// destructor takes it off the channel first.
FrameForgePlugin::FrameForgePlugin(std::unique_ptr<engine::MethodChannel> channel,
                                   engine::TextureRegistrar* textures,
                                   std::shared_ptr<FrameForgeJobs> jobs)
    : channel_(std::move(channel)), textures_(textures),
      jobs_(jobs ? std::move(jobs) : makeFrameForgeJobs())
{
    channel_->setMethodCallHandler(
        [this](const MethodCall& call, std::unique_ptr<MethodResult> result) {
            handleMethodCall(call, std::move(result));
        });
}

// The order matters. First no new call can arrive, then the stop flags go up so that running
// bodies can end early, then the slots and detached threads are waited for, because slot tasks use
// this object. The texture goes last, when no job can draw into it any more.
FrameForgePlugin::~FrameForgePlugin()
{
    channel_->setMethodCallHandler(nullptr);
    {
        std::lock_guard lock(jobFlagsMutex_);
        for (auto& entry : jobFlags_)
            entry->cancel.store(true);
    }
    if (previewStop_)
        previewStop_->store(true);
    // Queued jobs still answer their calls (as cancelled) while the slots drain.
    jobSlot_.close();
    previewSlot_.close();
    detached_.joinAll();
    releasePreviewTexture();
}

// The tarnwick:: qualifier is needed: without it the name would find this member again and the
// call would recurse. The same holds for parseStudioSpec below.
ExportStepParams FrameForgePlugin::parseExportParams(const EncodableMap& map)
{
    return tarnwick::parseExportParams(map);
}

void FrameForgePlugin::parseStudioSpec(const EncodableMap& map, StudioSpec& spec)
{
    tarnwick::parseStudioSpec(map, spec);
}

void FrameForgePlugin::handleMethodCall(const MethodCall& call,
                                        std::unique_ptr<MethodResult> uniqueResult)
{
    // The reply object becomes shared, so a queued or detached job can keep it and answer after
    // this function has returned.
    Result result(std::move(uniqueResult));
    const std::string& m = call.methodName();

    using Handler = void (*)(FrameForgePlugin&, const MethodCall&, Result&);
    // Built once, on the first call. The lambdas capture nothing, so they convert to plain
    // function pointers, and the plug-in is handed in as p instead.
    static const std::unordered_map<std::string, Handler> handlers = {
        {"exportStep", [](FrameForgePlugin& p, const MethodCall& c, Result& r) { p.handleExportStep(c, r); }},
        {"convertClip", [](FrameForgePlugin& p, const MethodCall& c, Result& r) { p.handleConvertClip(c, r); }},
        {"testExport", [](FrameForgePlugin& p, const MethodCall& c, Result& r) { p.handleTestExport(c, r); }},
        {"cancel", [](FrameForgePlugin& p, const MethodCall&, Result& r) { p.handleCancel(r); }},
        {"cancelJob", [](FrameForgePlugin& p, const MethodCall& c, Result& r) { p.handleCancelJob(c, r); }},
        {"startPreview", [](FrameForgePlugin& p, const MethodCall& c, Result& r) { p.handleStartPreview(c, r); }},
        {"updateStudioPreview", [](FrameForgePlugin& p, const MethodCall& c, Result& r) { p.handleUpdateStudioPreview(c, r); }},
        {"previewAudioReady", [](FrameForgePlugin&, const MethodCall&, Result& r) { r->success(EncodableValue(true)); }},
        {"getPreviewTime", [](FrameForgePlugin& p, const MethodCall&, Result& r) { p.handleGetPreviewTime(r); }},
        {"requestPreviewGrab", [](FrameForgePlugin& p, const MethodCall&, Result& r) { p.handleRequestPreviewGrab(r); }},
        {"stopPreview", [](FrameForgePlugin& p, const MethodCall&, Result& r) { p.handleStopPreview(r); }},
        {"getProgress", [](FrameForgePlugin& p, const MethodCall& c, Result& r) { p.handleGetProgress(c, r); }},
        {"getPreviewTextureId", [](FrameForgePlugin& p, const MethodCall&, Result& r) { r->success(EncodableValue(int64_t(p.previewTextureId_.load()))); }},
        {"cppGetPreviewFrame", [](FrameForgePlugin& p, const MethodCall&, Result& r) { p.handlePreviewFrame(r, false); }},
        {"cppGetPreviewFrameFull", [](FrameForgePlugin& p, const MethodCall&, Result& r) { p.handlePreviewFrame(r, true); }},
        {"processChromaFrame", [](FrameForgePlugin& p, const MethodCall& c, Result& r) { p.handleProcessChromaFrame(c, r); }},
        {"extractFrame", [](FrameForgePlugin& p, const MethodCall& c, Result& r) { p.handleExtractFrame(c, r); }},
        {"extractFrames", [](FrameForgePlugin& p, const MethodCall& c, Result& r) { p.handleExtractFrames(c, r); }},
        {"mixAudio", [](FrameForgePlugin& p, const MethodCall& c, Result& r) { p.handleMixAudio(c, r); }},
        {"convertToQoi", [](FrameForgePlugin& p, const MethodCall& c, Result& r) { p.handleConvertToQoi(c, r); }},
        {"detectHardware", [](FrameForgePlugin& p, const MethodCall&, Result& r) {
             p.startDetached("detectHardware", [](FrameForgeJobs& j, MethodResult& res) { j.detectHardware(res); }, r);
         }},
        {"testGL", [](FrameForgePlugin& p, const MethodCall&, Result& r) {
             p.startDetached("testGL", [](FrameForgeJobs& j, MethodResult& res) { j.testGl(res); }, r);
         }},
        {"testEncode", [](FrameForgePlugin& p, const MethodCall& c, Result& r) { p.handleTestEncode(c, r); }},
        {"ping", [](FrameForgePlugin&, const MethodCall&, Result& r) { r->success(EncodableValue("frame_forge_plugin_ok")); }},
    };

    auto it = handlers.find(m);
    if (it == handlers.end()) {
        result->notImplemented();
        return;
    }
    // Handlers receive a copy of the shared reply, so result is still usable here even when the
    // handler has moved its own copy into a job.
    if (!runLogged(m, "failed", [&] { it->second(*this, call, result); }))
        result->error("INTERNAL_ERROR", m + " failed");
}

// ---- Job slot ---------------------------------------------------------------------

void FrameForgePlugin::handleExportStep(const MethodCall& call, Result result)
{
    // The texture is registered before the job is submitted, so that the first picture already
    // finds a place to go. The rounding cuts an odd side down by one: 1081 becomes 1080.
    const EncodableMap* args =
        argumentsOrError(call, *result, "INVALID_ARGS", "Expected a map of export parameters");
    if (!args)
        return;
    ExportStepParams params = parseExportParams(*args);
    // Pictures of the export go to a pixel-buffer texture of the size the engine renders
    // (even sides), so odd canvas sizes do not shear.
    if (mapGetBool(*args, "enablePreview", false) && textures_)
        registerPreviewPixelTexture((params.canvasWidth / 2) * 2, (params.canvasHeight / 2) * 2);
    submitSlotJob(SlotJob::Export, std::move(params), false, std::move(result), mapGetString(*args, "cancelKey", ""));
}

void FrameForgePlugin::handleConvertClip(const MethodCall& call, Result result)
{
    const EncodableMap* args =
        argumentsOrError(call, *result, "INVALID_ARGS", "Expected a map of convert parameters");
    if (!args)
        return;
    // Conversions share the slot with exports, so one waits for the other, but they register no
    // texture and get no picture callback. "parallelEncode" is passed beside the params because
    // parseExportParams does not read it.
    ExportStepParams params = parseExportParams(*args);
    const bool parallel = mapGetBool(*args, "parallelEncode", false);
    submitSlotJob(SlotJob::Convert, std::move(params), parallel, std::move(result), mapGetString(*args, "cancelKey", ""));
}

void FrameForgePlugin::handleTestExport(const MethodCall& call, Result result)
{
    const EncodableMap* args =
        argumentsOrError(call, *result, "INVALID_ARGS", "Expected params map");
    if (!args)
        return;
    submitSlotJob(SlotJob::TestExport, parseExportParams(*args), false, std::move(result));
}

// Wraps a call in an entry and queues it. The entry carries the reply, the cancel flag, the key
// and the job's own progress, and is shared between jobFlags_ and the posted task.
void FrameForgePlugin::submitSlotJob(SlotJob kind, ExportStepParams params, bool parallelEncode,
                                     Result result, std::string cancelKey)
{
    auto entry = std::make_shared<SlotEntry>();
    entry->kind = kind;
    entry->cancelKey = std::move(cancelKey);
    entry->result = std::move(result);
    {
        // Listed before the task is posted. The other way round, a quick job could finish and call
        // forgetSlotEntry before its entry was in the list, and the entry would then stay there.
        std::lock_guard lock(jobFlagsMutex_);
        jobFlags_.push_back(entry);
    }
    // A caller that polls right after submitting must not read the 1.0 of the job before. A job
    // still running may overwrite this zero, so runSlotJob sets it once more when the new job
    // starts.
    if (kind != SlotJob::TestExport)
        progress_.store(0.0);
    auto shared = std::make_shared<ExportStepParams>(std::move(params));
    jobSlot_.post([this, shared, parallelEncode, entry] {
        runSlotJob(*entry, *shared, parallelEncode);
        forgetSlotEntry(entry);
    });
}

// Runs after the job has answered. When handleCancel has already emptied the list there is nothing
// to find, and the erase does nothing.
void FrameForgePlugin::forgetSlotEntry(const std::shared_ptr<SlotEntry>& entry)
{
    std::lock_guard lock(jobFlagsMutex_);
    jobFlags_.erase(std::remove(jobFlags_.begin(), jobFlags_.end(), entry), jobFlags_.end());
}

// Runs on the job slot: decides whether the job may start, calls its body, and turns the outcome
// into the reply. The posted task holds the entry, so the references into it stay valid for the
// whole run.
void FrameForgePlugin::runSlotJob(SlotEntry& entry, const ExportStepParams& params, bool parallelEncode)
{
    const SlotJob kind = entry.kind;
    const SlotJobTexts& t = slotJobTexts(static_cast<int>(kind));
    MethodResult& result = *entry.result;

    JobOutcome outcome;
    // Marked started before the flag is read: a "cancelJob" that finds the job not yet
    // started answers it itself, and the job then never runs.
    entry.started.store(true);
    if (entry.cancel.load()) {
        // Cancelled while it waited behind the job before it: it never starts.
        outcome = JobOutcome::failed("Cancelled");
    } else {
        if (kind != SlotJob::TestExport)
            progress_.store(0.0);
        // Progress is stored twice: in the entry, for callers that ask by key, and in progress_,
        // for those that ask without one. The cancel flag is a reference to this entry's own, so
        // the body sees a cancel as soon as it reads the flag.
        JobControl control{entry.cancel,
                           [this, &entry](double f) {
                               entry.progress.store(f);
                               onProgress(f);
                           },
                           nullptr};
        // Conversions and test exports keep the null picture callback, so their bodies must test
        // it before calling.
        if (kind == SlotJob::Export)
            control.picture = [this](const uint8_t* rgba, int w, int h) { onPreviewFrame(rgba, w, h); };
        const bool ran = runLogged(t.method, "threw", [&] {
            switch (kind) {
            case SlotJob::Export:
                outcome = jobs_->exportStep(params, control);
                break;
            case SlotJob::TestExport:
                outcome = jobs_->testExport(params, control);
                break;
            case SlotJob::Convert:
                outcome = jobs_->convertClip(params, parallelEncode, control);
                break;
            }
        });
        // Replaces whatever the body may have left in outcome, so a job that threw is answered as
        // failed under its method's own code.
        if (!ran)
            outcome = JobOutcome::failed("The job threw");
    }

    const EncodableValue details = outcome.reason.empty() ? EncodableValue() : EncodableValue(outcome.reason);
    // Three replies are possible. A body returning failed("no frames") from exportStep is answered
    // as EXPORT_FAILED with "no frames" as details, while the base body's NOT_IMPLEMENTED_YET
    // keeps its own code and message. Details stay null when there is no reason.
    if (outcome.ok)
        result.success(toReplyMap(outcome.values));
    else if (!outcome.errorCode.empty())
        result.error(outcome.errorCode, outcome.errorMessage, details);
    else
        result.error(t.failCode, t.failMessage, details);
}

void FrameForgePlugin::handleCancel(Result result)
{
    {
        // Raises the flag of each running or waiting job, then empties the list; the posted tasks
        // still hold their entries. Afterwards these jobs are unknown by key, so "cancelJob"
        // answers false and "getProgress" answers 0 for them. A waiting job is answered when its
        // turn comes.
        std::lock_guard lock(jobFlagsMutex_);
        for (auto& entry : jobFlags_)
            entry->cancel.store(true);
        jobFlags_.clear();
    }
    if (previewStop_)
        previewStop_->store(true);
    result->success(EncodableValue(true));
}

// Stops the jobs of one key and no other: a running one at its next cancel test, a
// waiting one at once (its call is answered now, so its caller does not wait for the
// jobs ahead of it). Answers whether a job had that key.
void FrameForgePlugin::handleCancelJob(const MethodCall& call, Result result)
{
    const EncodableMap* args = argumentsOrError(call, *result, "INVALID_ARGS", "Expected a map with cancelKey");
    if (!args)
        return;
    const std::string key = mapGetString(*args, "cancelKey", "");
    bool found = false;
    {
        std::lock_guard lock(jobFlagsMutex_);
        // The loop does not stop at the first match, so several jobs given the same key are
        // cancelled together. An empty key matches nothing, which keeps a call without a key from
        // stopping the jobs that have none.
        for (auto& entry : jobFlags_) {
            if (key.empty() || entry->cancelKey != key)
                continue;
            found = true;
            entry->cancel.store(true);
            if (!entry->started.load()) {
                const SlotJobTexts& t = slotJobTexts(static_cast<int>(entry->kind));
                entry->result->error(t.failCode, t.failMessage, EncodableValue("Cancelled"));
            }
        }
    }
    result->success(EncodableValue(found));
}

// The fraction of the last export or conversion; with a "cancelKey", that job's own
// (0 while it waits behind another, or once it is gone), so a conversion queued behind
// an export never shows the export's progress as its own.
void FrameForgePlugin::handleGetProgress(const MethodCall& call, Result result)
{
    // No argument map is needed here: a call without one is treated like one without a key and
    // gets the shared fraction.
    const EncodableMap* args = call.argumentMap();
    const std::string key = args ? mapGetString(*args, "cancelKey", "") : std::string();
    if (key.empty()) {
        result->success(EncodableValue(progress_.load()));
        return;
    }
    double own = 0.0;
    {
        std::lock_guard lock(jobFlagsMutex_);
        // Entries stand in the order they were submitted, and a later match overwrites an earlier
        // one. With two jobs of the same key, one at 0.6 and one still waiting, the answer is
        // therefore 0.
        for (const auto& entry : jobFlags_)
            if (entry->cancelKey == key)
                own = entry->progress.load();
    }
    result->success(EncodableValue(own));
}

void FrameForgePlugin::onProgress(double fraction)
{
    progress_.store(fraction);
}

// ---- Preview slot -----------------------------------------------------------------

void FrameForgePlugin::handleStartPreview(const MethodCall& call, Result result)
{
    // The reply carries the texture id and is sent before the preview has drawn anything. The
    // drawing itself waits in previewSlot_ until the preview before it has returned.
    const EncodableMap* args = argumentsOrError(call, *result, "INVALID_ARGS", "Expected params");
    if (!args)
        return;
    auto params = std::make_shared<ExportStepParams>(parseExportParams(*args));
    int fps = mapGetInt(*args, "previewFps", 15);
    // A rate outside 1 to 120 is replaced rather than clamped: 240 becomes 15, not 120.
    if (fps < 1 || fps > 120)
        fps = 15;
    // Tested before anything is changed, so a refused call neither touches the texture nor stops a
    // preview that is running.
    if (!jobs_->previewAvailable()) {
        answerNotImplementedYet(*result, "startPreview");
        return;
    }

    if (textures_) {
        const int32_t w = (params->canvasWidth / 2) * 2;
        const int32_t h = (params->canvasHeight / 2) * 2;
        if (params->gpuPreviewPresent)
            registerPreviewGpuTexture(w, h);
        else
            registerPreviewPixelTexture(w, h);
    }

    // The earlier preview is told to stop; the slot starts this one once it has ended.
    if (previewStop_)
        previewStop_->store(true);
    // Each preview gets a flag of its own. Lowering a shared one for the new preview could hide
    // the stop from the old one, which may not have read it yet. The posted task keeps the flag
    // alive.
    auto stop = std::make_shared<std::atomic<bool>>(false);
    previewStop_ = stop;

    result->success(EncodableValue(int64_t(previewTextureId_.load())));
    previewSlot_.post([this, params, fps, stop] { runPreview(*params, fps, *stop); });
}

// Runs on the preview slot. Pictures come back through the two frame callbacks; live calls from
// the channel reach the body through the handle it publishes.
void FrameForgePlugin::runPreview(const ExportStepParams& params, int previewFps,
                                  std::atomic<bool>& stop)
{
    if (stop.load())
        return; // stopped before it could start
    PreviewControl control{stop,
                           [this](const uint8_t* rgba, int w, int h) { onPreviewFrame(rgba, w, h); },
                           [this](void* handle, int w, int h) { onPreviewGpuFrame(handle, w, h); },
                           [this](PreviewHandle* handle) {
                               std::lock_guard lock(engineMutex_);
                               runningPreview_ = handle;
                           }};
    runLogged("preview", "threw", [&] { jobs_->previewStep(params, previewFps, control); });
    // Cleared again after the body, because a body that throws may not have come to publishing
    // null, and later calls would then use a dead handle.
    std::lock_guard lock(engineMutex_);
    runningPreview_ = nullptr;
}

void FrameForgePlugin::handleUpdateStudioPreview(const MethodCall& call, Result result)
{
    // Without arguments or a running preview the update is dropped and still answered as success.
    // The lock is held during the call, so the body cannot withdraw its handle halfway through it.
    if (const EncodableMap* args = call.argumentMap()) {
        std::lock_guard lock(engineMutex_);
        if (runningPreview_)
            runningPreview_->updateStudio(*args);
    }
    result->success();
}

void FrameForgePlugin::handleGetPreviewTime(Result result)
{
    // -1 stands for no running preview, the same value a preview gives before its first picture,
    // so callers cannot tell the two apart.
    double t = -1.0;
    {
        std::lock_guard lock(engineMutex_);
        if (runningPreview_)
            t = runningPreview_->previewTime();
    }
    result->success(EncodableValue(t));
}

void FrameForgePlugin::handleRequestPreviewGrab(Result result)
{
    {
        std::lock_guard lock(engineMutex_);
        if (runningPreview_)
            runningPreview_->requestGrab();
    }
    result->success();
}

void FrameForgePlugin::handleStopPreview(Result result)
{
    // The flag goes up first, then the texture goes, and the reply is queued last. When the caller
    // gets its answer, the preview it stopped has returned. The pointer is null until the first
    // preview is started.
    if (previewStop_)
        previewStop_->store(true);
    // The running preview's later pictures find no texture and are dropped.
    releasePreviewTexture();
    // Answered by the preview slot once every earlier preview has ended.
    previewSlot_.post([result] { result->success(EncodableValue(true)); });
}

// Takes the pictures of exports and previews, called from the thread that draws them. The id test
// catches the usual case of no texture; the size test under the lock also catches a texture
// released just after it, because releasing empties the pixel buffer under the same mutex.
void FrameForgePlugin::onPreviewFrame(const uint8_t* rgba, int width, int height)
{
    const int64_t id = previewTextureId_.load();
    if (id < 0 || !textures_ || !rgba || width < 1 || height < 1)
        return;
    {
        PreviewFrames& f = *frames_;
        std::lock_guard lock(f.mutex);
        const size_t bytes = size_t(width) * size_t(height) * 4;
        if (f.pixels.size() < bytes)
            return; // larger than the registered texture: dropped
        std::memcpy(f.pixels.data(), rgba, bytes);
    }
    // Called after the lock is dropped, since the texture callbacks take the same mutex when they
    // fetch the picture.
    textures_->markTextureFrameAvailable(id);
}

void FrameForgePlugin::onPreviewGpuFrame(void* sharedHandle, int width, int height)
{
    const int64_t id = previewTextureId_.load();
    if (id < 0 || !textures_)
        return;
    {
        // Just the handle and size are kept, no pixels are copied, so the body has to keep the
        // shared surface alive while it may be shown.
        std::lock_guard lock(frames_->mutex);
        frames_->sharedHandle = sharedHandle;
        frames_->width = width;
        frames_->height = height;
    }
    textures_->markTextureFrameAvailable(id);
}

// Builds the texture object without registering it. The callbacks hold frames_ weakly and give
// null once it is gone; they do not touch the plug-in itself, so they do not depend on its
// lifetime.
std::unique_ptr<FrameForgePlugin::RegisteredTexture> FrameForgePlugin::makeTexture(bool gpu)
{
    auto t = std::make_unique<RegisteredTexture>();
    t->frames = frames_;
    t->gpu = gpu;
    std::weak_ptr<PreviewFrames> weak = frames_;
    if (gpu) {
        t->variant = std::make_unique<engine::TextureVariant>(engine::GpuSurfaceTexture(
            [weak](size_t, size_t) -> const engine::GpuSurfaceDescriptor* {
                auto f = weak.lock();
                if (!f)
                    return nullptr;
                std::lock_guard lock(f->mutex);
                if (!f->sharedHandle)
                    return nullptr;
                // The descriptor lives in the shared frames and not on the stack, because the
                // caller reads it through the returned pointer after the lock is gone. A negative
                // side is turned into 0 so that it does not become a huge size_t.
                f->gpuDescriptor.handle = f->sharedHandle;
                f->gpuDescriptor.width = size_t(std::max(0, f->width));
                f->gpuDescriptor.height = size_t(std::max(0, f->height));
                return &f->gpuDescriptor;
            }));
    } else {
        // The newest picture is copied under the lock into a buffer of the texture's own,
        // so no lock is held while the view reads it.
        t->variant = std::make_unique<engine::TextureVariant>(engine::PixelBufferTexture(
            [weak](size_t, size_t) -> const engine::PixelBuffer* {
                auto f = weak.lock();
                if (!f)
                    return nullptr;
                std::lock_guard lock(f->mutex);
                const size_t bytes = size_t(std::max(0, f->width)) * size_t(std::max(0, f->height)) * 4;
                // Gives no picture when the size and the buffer disagree, as after a release, when
                // both are empty. This also keeps the copy below within the pixels that exist.
                if (bytes == 0 || f->pixels.size() < bytes)
                    return nullptr;
                f->delivered.assign(f->pixels.begin(), f->pixels.begin() + bytes);
                f->descriptor.buffer = f->delivered.data();
                f->descriptor.width = size_t(f->width);
                f->descriptor.height = size_t(f->height);
                f->descriptor.releaseCallback = nullptr;
                return &f->descriptor;
            }));
    }
    return t;
}

// Takes the lock because onPreviewGpuFrame changes the size from the preview's thread.
bool FrameForgePlugin::previewFramesSized(int32_t width, int32_t height)
{
    std::lock_guard lock(frames_->mutex);
    return frames_->width == width && frames_->height == height;
}

void FrameForgePlugin::restartPreviewFrames(int32_t width, int32_t height)
{
    // Must come first: releasing sets the size to 0 and empties the pixels, so it would undo the
    // lines below. It also sets the id to -1, and pictures are dropped until the new texture is
    // registered.
    releasePreviewTexture();
    std::lock_guard lock(frames_->mutex);
    frames_->width = width;
    frames_->height = height;
    // Starts as zeros, so nothing of the previous preview shows before the first picture. For 1080
    // by 1920 this is 8,294,400 bytes.
    frames_->pixels.assign(size_t(width) * size_t(height) * 4, 0);
    frames_->sharedHandle = nullptr;
}

void FrameForgePlugin::registerPreviewPixelTexture(int32_t width, int32_t height)
{
    if (!textures_ || !previewTextureSizeFits(width, height))
        return;
    // A texture of the same kind and size is kept along with its id, so a view showing that id
    // goes on working. One made as the fallback for a GPU request has textureIsGpuKind_ set and is
    // replaced here.
    if (texture_ && !texture_->gpu && !textureIsGpuKind_ && previewTextureId_.load() >= 0
        && previewFramesSized(width, height))
        return;
    restartPreviewFrames(width, height);
    texture_ = makeTexture(false);
    textureIsGpuKind_ = false;
    const int64_t id = textures_->registerTexture(texture_->variant.get());
    previewTextureId_.store(id);
    std::fprintf(stderr, "[FrameForge] Preview texture registered: ID=%lld (%dx%d)\n",
                 static_cast<long long>(id), width, height);
}

void FrameForgePlugin::registerPreviewGpuTexture(int32_t width, int32_t height)
{
    if (!textures_ || !previewTextureSizeFits(width, height))
        return;
    // textureIsGpuKind_ records what was asked for, while texture_->gpu records what was built.
    // Testing the first lets a repeated GPU request reuse its pixel-buffer fallback instead of
    // registering a new texture each time.
    if (texture_ && textureIsGpuKind_ && previewTextureId_.load() >= 0
        && previewFramesSized(width, height))
        return;
    if (!textures_->supportsGpuSurfaces()) {
        // No shared GPU surfaces here: the preview reads its pictures back, so a
        // pixel-buffer texture shows them.
        registerPreviewPixelTexture(width, height);
        // Has to follow the call, which sets the flag to false whenever it registers a texture.
        textureIsGpuKind_ = true;
        return;
    }
    restartPreviewFrames(width, height);
    texture_ = makeTexture(true);
    textureIsGpuKind_ = true;
    int64_t id = textures_->registerTexture(texture_->variant.get());
    if (id < 0) {
        std::fprintf(stderr, "[FrameForge] GPU-surface texture refused; using a pixel-buffer texture\n");
        // The refused id is not stored, so previewTextureId_ is still -1 from the restart. With
        // texture_ empty as well, the pixel version cannot take this one for a texture to reuse.
        texture_.reset();
        registerPreviewPixelTexture(width, height);
        textureIsGpuKind_ = true;
        return;
    }
    previewTextureId_.store(id);
    std::fprintf(stderr, "[FrameForge] GPU-surface preview texture registered: ID=%lld (%dx%d)\n",
                 static_cast<long long>(id), width, height);
}

void FrameForgePlugin::releasePreviewTexture()
{
    // Swapping in -1 first makes drawing threads drop their pictures from here on. A second call
    // finds -1 and an empty texture_, so releasing twice does no harm.
    const int64_t id = previewTextureId_.exchange(-1);
    // Moved into a shared pointer so that the callback below can hold it. Without a registered id
    // no callback is made and the object ends with this function.
    std::shared_ptr<RegisteredTexture> old(texture_.release());
    if (id >= 0 && textures_) {
        // The texture object stays alive until the registrar is done with it.
        textures_->unregisterTexture(id, [old] {});
    }
    std::lock_guard lock(frames_->mutex);
    frames_->pixels.clear();
    frames_->pixels.shrink_to_fit();
    frames_->sharedHandle = nullptr;
    frames_->width = frames_->height = 0;
}

// Replies with the newest picture as bytes: width and height as 32-bit numbers, lowest byte first,
// then the RGBA rows without gaps. The copy is made under the lock, and the reply with a picture
// is sent after it is released.
void FrameForgePlugin::handlePreviewFrame(Result result, bool fullSize)
{
    std::vector<uint8_t> out;
    {
        PreviewFrames& f = *frames_;
        std::lock_guard lock(f.mutex);
        const std::vector<uint8_t>& pixels = f.pixels;
        const int w = f.width;
        const int h = f.height;
        // No picture is answered with an empty success, not an error. The size comparison is
        // needed because a GPU picture changes the width and height without touching the pixels.
        if (pixels.empty() || w < 1 || h < 1
            || pixels.size() < size_t(w) * size_t(h) * 4) {
            result->success();
            return;
        }
        if (fullSize) {
            const size_t bytes = size_t(w) * size_t(h) * 4;
            out.resize(8 + bytes);
            putLe32(out, 0, uint32_t(w));
            putLe32(out, 4, uint32_t(h));
            std::memcpy(out.data() + 8, pixels.data(), bytes);
        } else {
            // The small form takes the top left pixel of each 2 by 2 block, without averaging.
            // From 1080 by 1920 it makes 540 by 960, a reply of 2,073,608 bytes with the header.
            // Its pixel 1, 1 is read from 2, 2 of the picture, at byte (2 * 1080 + 2) * 4 = 8648.
            // An odd last row or column is left out.
            const int hw = w / 2;
            const int hh = h / 2;
            out.resize(8 + size_t(hw) * size_t(hh) * 4);
            putLe32(out, 0, uint32_t(hw));
            putLe32(out, 4, uint32_t(hh));
            uint8_t* dst = out.data() + 8;
            for (int y = 0; y < hh; ++y)
                for (int x = 0; x < hw; ++x, dst += 4)
                    std::memcpy(dst, pixels.data() + (size_t(2 * y) * size_t(w) + size_t(2 * x)) * 4, 4);
        }
    }
    result->success(EncodableValue(std::move(out)));
}

// ---- Jobs on threads of their own -------------------------------------------------

void FrameForgePlugin::startDetached(const char* method,
                                     std::function<void(FrameForgeJobs&, MethodResult&)> body,
                                     Result result)
{
    // The thread works on copies: a shared pointer to the jobs, the name and the reply, and
    // nothing of the plug-in. These jobs do not wait for the slots and have no cancel flag, so
    // shut-down has to wait until each has finished.
    std::shared_ptr<FrameForgeJobs> jobs = jobs_;
    std::string name = method;
    detached_.start([jobs, body = std::move(body), result, name] {
        // A body that returns normally must have answered the call itself; just a thrown exception
        // is answered here.
        if (!runLogged(name, "threw", [&] { body(*jobs, *result); }))
            result->error("INTERNAL_ERROR", name + " failed");
    });
}

void FrameForgePlugin::handleProcessChromaFrame(const MethodCall& call, Result result)
{
    const EncodableMap* args = argumentsOrError(call, *result, "INVALID", "params null");
    if (!args)
        return;
    ChromaFrameJob job;
    job.imagePath = mapGetString(*args, "imagePath", "");
    // Without a "chromaColor" the default splits to 0, 1, 0, the same green that ChromaFrameJob
    // starts with.
    splitColour(mapGetInt(*args, "chromaColor", static_cast<int32_t>(0xFF00FF00u)), job.keyR,
                job.keyG, job.keyB);
    job.threshold = static_cast<float>(mapGetDouble(*args, "chromaThreshold", 0.3));
    job.softness = static_cast<float>(mapGetDouble(*args, "chromaSoftness", 0.05));
    startDetached("processChromaFrame",
                  [job](FrameForgeJobs& j, MethodResult& r) { j.processChromaFrame(job, r); },
                  std::move(result));
}

void FrameForgePlugin::handleExtractFrame(const MethodCall& call, Result result)
{
    const EncodableMap* args = argumentsOrError(call, *result, "INVALID", "params null");
    if (!args)
        return;
    // The path is not checked here, so an empty one reaches the body, which has to answer for it.
    ExtractFrameJob job;
    job.videoPath = mapGetString(*args, "videoPath", "");
    job.timeSec = mapGetDouble(*args, "timeSec", 0.0);
    job.forceSoftware = mapGetInt(*args, "forceSoftware", 0) != 0;
    startDetached("extractFrame",
                  [job](FrameForgeJobs& j, MethodResult& r) { j.extractFrame(job, r); },
                  std::move(result));
}

void FrameForgePlugin::handleExtractFrames(const MethodCall& call, Result result)
{
    const EncodableMap* args = argumentsOrError(call, *result, "INVALID", "params null");
    if (!args)
        return;
    ExtractFramesJob job;
    job.videoPath = mapGetString(*args, "videoPath", "");
    mapGetDoubleList(*args, "times", job.times);
    job.maxSide = mapGetInt(*args, "maxSide", 256);
    // Covers a missing "times" as well as an empty one, and answers at once without starting a
    // thread.
    if (job.times.empty()) {
        result->error("INVALID", "no times");
        return;
    }
    startDetached("extractFrames",
                  [job](FrameForgeJobs& j, MethodResult& r) { j.extractFrames(job, r); },
                  std::move(result));
}

void FrameForgePlugin::handleMixAudio(const MethodCall& call, Result result)
{
    const EncodableMap* args = argumentsOrError(call, *result, "INVALID", "params null");
    if (!args)
        return;
    MixAudioJob job;
    job.outputPath = mapGetString(*args, "outputPath", "");
    job.durationSec = mapGetDouble(*args, "durationSec", 0.0);
    // Uses the reader of the export map, so a source has the same keys and defaults in both. A
    // call with no sources is still passed to the body.
    for (const EncodableMap* source : mapGetMapList(*args, "audioSources"))
        job.sources.push_back(parseAudioSource(*source));
    startDetached("mixAudio", [job](FrameForgeJobs& j, MethodResult& r) { j.mixAudio(job, r); },
                  std::move(result));
}

void FrameForgePlugin::handleConvertToQoi(const MethodCall& call, Result result)
{
    const EncodableMap* args = argumentsOrError(call, *result, "INVALID_ARGS", "Expected map");
    if (!args)
        return;
    ConvertToQoiJob job;
    job.directory = mapGetString(*args, "directory", "");
    if (job.directory.empty()) {
        result->error("INVALID_ARGS", "directory required");
        return;
    }
    startDetached("convertToQoi",
                  [job](FrameForgeJobs& j, MethodResult& r) { j.convertToQoi(job, r); },
                  std::move(result));
}

void FrameForgePlugin::handleTestEncode(const MethodCall& call, Result result)
{
    TestEncodeJob job;
    // A call without a map is not refused separately: the path just stays empty and the test below
    // answers for both cases.
    if (const EncodableMap* args = call.argumentMap())
        job.outputPath = mapGetString(*args, "outputPath", "");
    if (job.outputPath.empty()) {
        result->error("INVALID_ARGS", "outputPath required");
        return;
    }
    startDetached("testEncode",
                  [job](FrameForgeJobs& j, MethodResult& r) { j.testEncode(job, r); },
                  std::move(result));
}

void registerFrameForgePlugin(engine::PluginRegistrar* registrar,
                              std::shared_ptr<FrameForgeJobs> jobs)
{
    if (!registrar)
        return;
    auto channel = std::make_unique<engine::MethodChannel>(registrar->messenger(),
                                                           kFrameForgeChannel);
    // The registrar takes ownership, so the plug-in lives as long as the registrar keeps it. The
    // channel is made first because the plug-in sets its handler on it while being constructed.
    registrar->addPlugin(std::make_unique<FrameForgePlugin>(
        std::move(channel), registrar->textureRegistrar(), std::move(jobs)));
}

} // namespace tarnwick

// C linkage keeps the exported name unmangled, so a host can look the entry point up by its plain
// name.
extern "C" void FrameForgePluginRegisterWithRegistrar(engine::PluginRegistrar* registrar)
{
    tarnwick::registerFrameForgePlugin(registrar, tarnwick::makeFrameForgeJobs());
}
