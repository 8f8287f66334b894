#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/job/export_step_params.h"
#include "core/render/studio_live_settings.h"

namespace tarnwick {

class AudioMixer;
class AudioOutput;
class ExportOutput;
class GlContext;
class GlRenderer;
struct RenderRun;
struct RunStats;

// The last live settings a running studio preview was given ("updateStudioPreview").
struct StudioPreviewUpdate {
    bool pending = false;
    double scrubSec = 0.0;
    // The composite's placement and keying; the scrub time above stands for its time.
    StudioLiveSettings studio;
    TrackingSpec tracking;
    bool liveLogo = false;
    double logoPosX = 0.5, logoPosY = 0.5, logoScale = 0.2;
    int32_t liveStickerIndex = -1;
    double stickerPosX = 0.5, stickerPosY = 0.5, stickerScale = 0.2;
    bool liveTimestamp = false;
    double timestampPosX = 0.15, timestampPosY = 0.9;
    bool liveScroll = false;
    double scrollSpeed = 100.0, scrollSizeScale = 1.0;
};

// The offline video engine: renders one step of a project into an H.264 MP4 file
// (export) or a paced stream of preview pictures (studio preview). Each export or
// preview worker creates its own object; the object has no thread of its own.
class RenderEngine {
public:
    using ProgressCallback = std::function<void(double fraction)>;
    using PictureCallback = std::function<void(const uint8_t* rgba, int width, int height)>;
    using GpuFrameCallback = std::function<void(void* sharedHandle, int width, int height)>;

    RenderEngine();
    ~RenderEngine();
    RenderEngine(const RenderEngine&) = delete;
    RenderEngine& operator=(const RenderEngine&) = delete;

    // Renders the job on the calling thread. The map is empty when the run failed or was
    // cancelled (failureReason() says why); then nothing is left at the output path.
    std::map<std::string, double> exportStep(const ExportStepParams& job,
                                             const ProgressCallback& progress,
                                             const std::atomic<bool>& cancel,
                                             const PictureCallback& picture);

    // Plays the job live until stop is raised (or its time is used up).
    void previewStep(const ExportStepParams& job, int32_t fps, const PictureCallback& picture,
                     const std::atomic<bool>& stop);

    // New live settings for the running preview; returns the former redraw flag.
    bool updateStudioPreview(const StudioPreviewUpdate& update);
    // The next picture is also read back for the picture callback; former grab flag.
    bool requestPreviewGrab();
    double previewTime() const { return previewTimeSec.load(); }

    // Copy of the live update, taken under the preview mutex.
    StudioPreviewUpdate liveUpdate() const;

    GpuFrameCallback gpuFrameCallback;

    // Why the last exportStep returned an empty map ("" after a success).
    const std::string& failureReason() const { return failure; }

    // Largest canvas side accepted whatever the GL implementation allows.
    static constexpr int32_t kMaxCanvasSide = 8192;
    static constexpr int32_t kMaxFps = 240;

private:
    friend struct RenderRun;

    // The steps of exportStep.
    bool checkJob(const ExportStepParams& job, int32_t& W, int32_t& H, int32_t& N);
    bool checkCanvasFitsRenderer(int32_t W, int32_t H);
    bool setUpRenderer(RenderRun& run);
    bool loadAssets(RenderRun& run, RunStats& stats);
    // Sets the export up on the CPU canvas when its layers allow (assets loaded, GL never
    // started). False, with a fresh run in `run`, when GL must draw it.
    bool startOnCpuCanvas(std::unique_ptr<RenderRun>& run, RunStats& stats);
    // Starts GL, the renderer and its canvas, and loads the assets.
    bool startOnGl(RenderRun& run, GlContext& context, RunStats& stats);
    // Frees the run's assets and puts a new run of the same job in its place.
    void restartFresh(std::unique_ptr<RenderRun>& run);
    // Opens the encoder and its output file for the run.
    bool startOutput(RenderRun& run, std::unique_ptr<ExportOutput>& output);
    // renderFrames, with what it throws turned into the run's failure.
    bool renderAll(RenderRun& run, ExportOutput* output, RunStats& stats, const ProgressCallback& progress,
                   const std::atomic<bool>& cancel, const PictureCallback& picture);
    // Draws every frame; false when the run was cancelled or failed.
    bool renderFrames(RenderRun& run, ExportOutput* output, RunStats& stats,
                      const ProgressCallback& progress, const std::atomic<bool>& cancel,
                      const PictureCallback& picture);
    // The time and frame of the next preview picture; false when the preview is over.
    bool nextPreviewFrame(const RenderRun& run, RunStats& stats, double& t, int32_t& f);
    bool exportFrame(RenderRun& run, ExportOutput& output, RunStats& stats, int32_t f,
                     const PictureCallback& picture);
    // The picture for the caller when the video went under the layers: both put together
    // in stats.pixels (RGBA, rows top first).
    static void layersOverVideoPicture(RenderRun& run, RunStats& stats);
    // The whole canvas for the caller (RGBA, rows top first) in stats.pixels.
    static void wholeCanvasPicture(RenderRun& run, RunStats& stats);
    // Premultiplied canvas, cleared to transparent.
    static void startLayersOverVideo(GlRenderer& renderer);
    void previewFrame(RenderRun& run, RunStats& stats, double t, int32_t f,
                      const PictureCallback& picture);
    void logFrameProgress(RenderRun& run, int32_t f, double t);
    std::map<std::string, double> resultMap(const RenderRun& run, const RunStats& stats,
                                            const std::string& encoderName) const;
    bool fail(const std::string& why);

    std::string failure;

    AudioMixer* audioMixer = nullptr;
    AudioOutput* audioOutput = nullptr;
    mutable std::mutex previewMutex;
    StudioPreviewUpdate live;
    std::atomic<bool> redraw{false};
    bool drawnOnce = false;
    std::atomic<bool> grab{false};
    std::atomic<double> previewTimeSec{-1.0};
};

} // namespace tarnwick
