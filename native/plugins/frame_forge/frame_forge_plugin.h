#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/job/export_step_params.h"
#include "engine/method_channel.h"
#include "engine/plugin_registrar.h"
#include "engine/texture_registrar.h"
#include "plugins/frame_forge/frame_forge_jobs.h"
#include "plugins/frame_forge/job_queue.h"
#include "plugins/frame_forge/worker_threads.h"

namespace tarnwick {

// The plug-in behind the frame_forge channel: export, conversion, studio preview, audio
// mix, frame extraction, chroma frame, QOI conversion, hardware probe and self-tests.
//
// Calls arrive on the platform thread. Short methods answer there; "exportStep",
// "convertClip" and "testExport" queue on the job slot (one at a time, in call order,
// each answering its own call), the studio preview runs on the preview slot, and the
// other jobs run on a thread each. The platform thread never waits for a job.
class FrameForgePlugin : public engine::Plugin {
public:
    FrameForgePlugin(std::unique_ptr<engine::MethodChannel> channel,
                     engine::TextureRegistrar* textures,
                     std::shared_ptr<FrameForgeJobs> jobs = makeFrameForgeJobs());
    ~FrameForgePlugin() override;

    void handleMethodCall(const engine::MethodCall& call,
                          std::unique_ptr<engine::MethodResult> result);

    // The job map readers (see export_params_parser.h).
    static ExportStepParams parseExportParams(const engine::EncodableMap& map);
    static void parseStudioSpec(const engine::EncodableMap& map, StudioSpec& spec);

private:
    using Result = std::shared_ptr<engine::MethodResult>;
    enum class SlotJob { Export, TestExport, Convert };

    void handleExportStep(const engine::MethodCall& call, Result result);
    void handleConvertClip(const engine::MethodCall& call, Result result);
    void handleTestExport(const engine::MethodCall& call, Result result);
    void handleCancel(Result result);
    void handleCancelJob(const engine::MethodCall& call, Result result);
    void handleGetProgress(const engine::MethodCall& call, Result result);
    void handleStartPreview(const engine::MethodCall& call, Result result);
    void handleUpdateStudioPreview(const engine::MethodCall& call, Result result);
    void handleGetPreviewTime(Result result);
    void handleRequestPreviewGrab(Result result);
    void handleStopPreview(Result result);
    void handlePreviewFrame(Result result, bool fullSize);
    void handleProcessChromaFrame(const engine::MethodCall& call, Result result);
    void handleExtractFrame(const engine::MethodCall& call, Result result);
    void handleExtractFrames(const engine::MethodCall& call, Result result);
    void handleMixAudio(const engine::MethodCall& call, Result result);
    void handleConvertToQoi(const engine::MethodCall& call, Result result);
    void handleTestEncode(const engine::MethodCall& call, Result result);

    // A job accepted on the job slot and not yet finished.
    struct SlotEntry {
        SlotJob kind;
        std::string cancelKey; // the caller's name for it ("cancelKey"); may be empty
        Result result;
        std::atomic<bool> cancel{false};
        std::atomic<bool> started{false};
        std::atomic<double> progress{0.0}; // this job's own fraction (0 while it waits)
    };
    // Queues a job on the job slot with a cancel flag of its own; `cancelKey` lets
    // "cancelJob" stop this job alone.
    void submitSlotJob(SlotJob kind, ExportStepParams params, bool parallelEncode, Result result,
                       std::string cancelKey = {});
    void runSlotJob(SlotEntry& entry, const ExportStepParams& params, bool parallelEncode);
    void forgetSlotEntry(const std::shared_ptr<SlotEntry>& entry);
    void runPreview(const ExportStepParams& params, int previewFps, std::atomic<bool>& stop);
    // Runs body on a thread of its own that the plug-in joins before it goes away.
    void startDetached(const char* method,
                       std::function<void(FrameForgeJobs&, engine::MethodResult&)> body,
                       Result result);

    void onProgress(double fraction);
    void onPreviewFrame(const uint8_t* rgba, int width, int height);
    void onPreviewGpuFrame(void* sharedHandle, int width, int height);

public:
    // The preview texture (platform thread). The GPU-surface kind falls back to a
    // pixel-buffer texture when the registrar cannot take GPU surfaces.
    void registerPreviewPixelTexture(int32_t width, int32_t height);
    void registerPreviewGpuTexture(int32_t width, int32_t height);
    void releasePreviewTexture();
    int64_t previewTextureId() const { return previewTextureId_.load(); }

private:
    // Pictures shared by the workers (writers), the texture callbacks and the getters.
    struct PreviewFrames {
        std::mutex mutex;                // guards everything below
        std::vector<uint8_t> pixels;     // newest picture, RGBA
        int32_t width = 0;
        int32_t height = 0;
        void* sharedHandle = nullptr;
        std::vector<uint8_t> delivered;  // copy handed to the texture view
        engine::PixelBuffer descriptor;
        engine::GpuSurfaceDescriptor gpuDescriptor;
    };
    struct RegisteredTexture {
        std::shared_ptr<PreviewFrames> frames;
        std::unique_ptr<engine::TextureVariant> variant;
        bool gpu = false;
    };
    std::unique_ptr<RegisteredTexture> makeTexture(bool gpu);
    // Whether the shared pictures are of this size.
    bool previewFramesSized(int32_t width, int32_t height);
    // Releases the texture and readies a blank picture of the size for the next one.
    void restartPreviewFrames(int32_t width, int32_t height);

    std::unique_ptr<engine::MethodChannel> channel_;
    engine::TextureRegistrar* textures_; // may be null: then no preview texture is made
    std::shared_ptr<FrameForgeJobs> jobs_;

    // The jobs accepted and not yet finished; "cancel" raises all their flags,
    // "cancelJob" those of one key.
    std::mutex jobFlagsMutex_;
    std::vector<std::shared_ptr<SlotEntry>> jobFlags_;
    // Stop flag of the newest preview (platform thread only; the preview holds a copy).
    std::shared_ptr<std::atomic<bool>> previewStop_;
    std::atomic<double> progress_{0.0};

    std::mutex engineMutex_;                // guards runningPreview_
    PreviewHandle* runningPreview_ = nullptr;

    // Preview texture state. The frames outlive the plug-in's hold on them until the
    // registrar has finished with an unregistered texture.
    std::shared_ptr<PreviewFrames> frames_ = std::make_shared<PreviewFrames>();
    std::atomic<int64_t> previewTextureId_{-1};
    std::unique_ptr<RegisteredTexture> texture_;
    bool textureIsGpuKind_ = false; // the kind asked for (the registered one may be pixels)

    // Declared last so that they are closed first, while the members above still exist.
    WorkerThreads detached_;
    JobQueue previewSlot_;
    JobQueue jobSlot_;
};

// Registers a FrameForgePlugin with the given job bodies on the registrar.
void registerFrameForgePlugin(engine::PluginRegistrar* registrar,
                              std::shared_ptr<FrameForgeJobs> jobs);

} // namespace tarnwick
