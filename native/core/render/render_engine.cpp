#include "core/render/render_engine.h"

#include <GL/gl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

#include "core/audio/audio_mixer.h"
#include "core/audio/preview_audio_output.h"
#include "core/render/render_run.h"
#include "core/util/output_file.h"

namespace tarnwick {

namespace {

using Clock = std::chrono::steady_clock;

double msBetween(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

void flipRows(uint8_t* px, int32_t w, int32_t h, std::vector<uint8_t>& row)
{
    const size_t stride = static_cast<size_t>(w) * 4;
    row.resize(stride);
    for (int32_t i = 0; i < h / 2; ++i) {
        uint8_t* a = px + stride * i;
        uint8_t* b = px + stride * (h - 1 - i);
        std::memcpy(row.data(), a, stride);
        std::memcpy(a, b, stride);
        std::memcpy(b, row.data(), stride);
    }
}

std::atomic<int> gPreviewFrameCount{0};

} // namespace

RenderEngine::RenderEngine() = default;
RenderEngine::~RenderEngine() = default;

StudioPreviewUpdate RenderEngine::liveUpdate() const
{
    std::lock_guard lock(previewMutex);
    return live;
}

bool RenderEngine::updateStudioPreview(const StudioPreviewUpdate& update)
{
    {
        std::lock_guard lock(previewMutex);
        live = update;
        live.pending = true;
    }
    return redraw.exchange(true);
}

bool RenderEngine::requestPreviewGrab()
{
    const bool was = grab.exchange(true);
    redraw.store(true);
    return was;
}

std::map<std::string, double> RenderEngine::exportStep(const ExportStepParams& job,
                                                       const ProgressCallback& progress,
                                                       const std::atomic<bool>& cancel,
                                                       const PictureCallback& picture)
{
    const auto runStart = Clock::now();
    std::map<std::string, double> result;
    const bool previewMode = job.previewOnly;
    const int32_t N = static_cast<int32_t>(std::llround(job.fps * job.durationSec));
    if (N < 1 && !(previewMode && job.studioLive)) {
        std::fprintf(stderr, "[RenderEngine] Duration too short: %.2f\n", job.durationSec);
        return result;
    }
    const int32_t W = job.canvasWidth & ~1;
    const int32_t H = job.canvasHeight & ~1;
    if (W < 2 || H < 2) {
        std::fprintf(stderr, "[RenderEngine] Canvas too small: %dx%d\n", job.canvasWidth,
                     job.canvasHeight);
        return result;
    }
    const char* mode = previewMode ? "PREVIEW" : "EXPORT";
    std::fprintf(stderr, "[RenderEngine] Starting: %dx%d, %d fps, %.2fs, %d frames\n", W, H, job.fps,
                 job.durationSec, N);
    std::fprintf(stderr, "[RenderEngine] Video inputs: %zu, Text inputs: %zu, Stickers: %zu\n",
                 job.videoInputs.size(), job.textInputs.size(), job.stickerInputs.size());
    std::fprintf(stderr, "[RenderEngine] Mode: %s, %dx%d, %dfps, %.1fs, %zu video, %zu text\n", mode, W,
                 H, job.fps, job.durationSec, job.videoInputs.size(), job.textInputs.size());
    std::fprintf(stderr,
                 "[RenderEngine] TWK-ENGINE mode=%s canvas=%dx%d outFps=%d durSec=%.2f totalFrames=%d videoInputs=%zu\n",
                 mode, W, H, job.fps, job.durationSec, N, job.videoInputs.size());

    // 3. Context and renderer.
    GlContext context;
    if (!context.init()) {
        std::fprintf(stderr, "[RenderEngine] GL init FAILED\n");
        return result;
    }
    RenderRun run(*this, job);
    run.preview = previewMode;
    run.W = W;
    run.H = H;
    run.N = N;
    run.renderer = std::make_unique<GlRenderer>();
    GlRenderer& R = *run.renderer;
    if (!R.init(W, H)) {
        std::fprintf(stderr, "[RenderEngine] Renderer init failed\n");
        R.release();
        context.release();
        return result;
    }
    if (!R.createFramebuffer(W, H)) {
        std::fprintf(stderr, "[RenderEngine] FBO failed\n");
        R.release();
        context.release();
        return result;
    }

    // 4-5. Encoder and pipeline.
    HwEncoder encoder;
    EncodePipeline pipeline;
    bool pipelineOn = false;
    if (previewMode) {
        std::fprintf(stderr, "[RenderEngine] previewOnly — encoder SKIPPED\n");
    } else {
        if (!encoder.open(job.outputPath, W, H, job.fps, job.videoBitrate, job.hwAccel == 2,
                          job.videoEncoder)) {
            std::fprintf(stderr, "[RenderEngine] Encoder init failed\n");
            R.release();
            context.release();
            return result;
        }
    }
    std::vector<uint8_t> pixels(static_cast<size_t>(W) * H * 4);
    std::vector<uint8_t> rowScratch;
    if (!previewMode) {
        pipelineOn = pipeline.start(&encoder, W * H * 4, 4);
        std::fprintf(stderr, "[RenderEngine] Encode pipeline: %s (queueDepth=4)\n",
                     pipelineOn ? "ON (threaded)" : "OFF (inline fallback)");
    }

    // 6-7. Assets.
    const auto assetStart = Clock::now();
    bool crashed = false; // an exception ended the run (e.g. out of memory)
    try {
        run.loadAssets();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "[RenderEngine] Asset loading failed: %s\n", e.what());
        crashed = true;
    }
    const double assetMs = msBetween(assetStart, Clock::now());
    std::fprintf(stderr, "[RenderEngine] Assets loaded in %.0fms, starting render loop...\n", assetMs);

    double videoMs = 0, gfxMs = 0, textMs = 0, encodeMs = 0;
    auto loopStart = Clock::now();
    auto lastPassEnd = loopStart;
    bool encodeFailed = false;
    bool audioStarted = false;
    bool presentTried = false;
    const int32_t interval = job.previewInterval < 1 ? 15 : job.previewInterval;
    auto renderLoop = [&] {
        int32_t f = 0;
        while (true) {
            if (cancel.load())
                return true;
            // An export always ends after its frames (the live-studio flag only keeps a
            // preview running).
            if (!previewMode && f >= N)
                return false;
            const auto passStart = Clock::now();
            double t = 0;
            if (!previewMode) {
                t = static_cast<double>(f) / job.fps;
            } else if (!job.studioLive) {
                if (job.previewSeekSec >= 0) {
                    t = job.previewSeekSec;
                } else {
                    if (audioMixer)
                        t = audioMixer->positionSec() + job.previewStartSec;
                    else
                        t = msBetween(loopStart, Clock::now()) / 1000.0 + job.previewStartSec;
                    if (t >= job.durationSec)
                        return false;
                }
                f = static_cast<int32_t>(std::llround(job.fps * t));
            } else {
                const bool wanted = redraw.exchange(false);
                if (!wanted && drawnOnce) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(16));
                    continue;
                }
                {
                    std::lock_guard lock(previewMutex);
                    t = live.pending ? live.scrubSec : job.previewStartSec;
                }
                f = static_cast<int32_t>(std::llround(job.fps * t));
                drawnOnce = true;
            }
            if (previewMode) {
                previewTimeSec.store(t);
            } else if (f % 100 == 0) {
                long long pts = run.inputs.empty() ? -1 : run.inputs[0].lastPts;
                std::fprintf(stderr, "[RenderEngine] TWK-FRAME f=%d/%d t=%.2fs pts=%lldus videoStates=%zu\n",
                             f, N, t, pts, run.inputs.size());
                for (size_t i = 0; i < run.inputs.size(); ++i) {
                    VideoInputState& st = run.inputs[i];
                    if (st.blendSamples > 0) {
                        std::fprintf(stderr,
                                     "[RenderEngine] TWK-BLEND vi=%zu samples=%d alphaMin=%.2f alphaMax=%.2f alphaMean=%.2f curPts=%lldus nextPts=%lldus\n",
                                     i, st.blendSamples, st.blendMin, st.blendMax,
                                     st.blendSum / st.blendSamples, static_cast<long long>(st.curPts),
                                     static_cast<long long>(st.nextPts));
                        st.blendMin = 1;
                        st.blendMax = 0;
                        st.blendSum = 0;
                        st.blendSamples = 0;
                    }
                }
            }

            R.bindFramebuffer();
            R.setViewport(0, 0, W, H);
            run.clearPending = true; // cleared to opaque black by the composition
            run.compose(t, f, videoMs, gfxMs, textMs);
            const auto composed = Clock::now();

            if (previewMode) {
                if (picture && grab.exchange(false)) {
                    glFinish();
                    R.readPixels(pixels.data(), W, H);
                    flipRows(pixels.data(), W, H, rowScratch);
                    picture(pixels.data(), W, H);
                }
                bool presented = false;
                if (job.gpuPreviewPresent && gpuFrameCallback) {
                    if (!presentTried) {
                        presentTried = true;
                        run.present.init(W, H);
                    }
                    if (run.present.isReady()) {
                        R.bindDefaultFramebuffer();
                        if (void* handle = run.present.present(R, R.canvasTexture())) {
                            gpuFrameCallback(handle, W, H);
                            presented = true;
                        }
                    }
                }
                if (!presented) {
                    glFinish();
                    R.bindFramebuffer();
                    R.readPixels(pixels.data(), W, H);
                    if (f < 3)
                        std::fprintf(stderr, "[RenderEngine] previewOnly frame %d: readPixels %dx%d\n", f, W, H);
                    R.bindDefaultFramebuffer();
                    flipRows(pixels.data(), W, H, rowScratch);
                    if (picture)
                        picture(pixels.data(), W, H);
                }
                if (!audioStarted) {
                    audioStarted = true;
                    if (audioOutput) {
                        audioOutput->start();
                        loopStart = Clock::now();
                        std::fprintf(stderr, "[RenderEngine] Audio started on first frame (t=%.2f)\n", t);
                    }
                }
                const int n = gPreviewFrameCount.fetch_add(1);
                if (n % 30 == 0)
                    std::fprintf(stderr, "[RenderEngine] PREVIEW-FRAME f=%d frameMs=%.1f t=%.2f studioLive=%d\n",
                                 f, msBetween(passStart, Clock::now()), t, job.studioLive);
                if (!job.studioLive && job.fps > 0) {
                    const auto due = lastPassEnd + std::chrono::microseconds(1000000 / job.fps);
                    const auto now = Clock::now();
                    if (now < due)
                        std::this_thread::sleep_for(due - now);
                }
                lastPassEnd = Clock::now();
                encodeMs += msBetween(composed, Clock::now());
                if (progress && f % 3 == 0 && N > 0)
                    progress(static_cast<double>(f + 1) / N);
                if (job.previewSeekSec >= 0)
                    return false;
                ++f;
                continue;
            }

            // EXPORT: read the picture just composed and hand it to the encoder.
            R.readPixels(pixels.data(), W, H);
            R.bindDefaultFramebuffer();
            flipRows(pixels.data(), W, H, rowScratch);
            if (picture && f % interval == 0)
                picture(pixels.data(), W, H);
            bool ok;
            if (pipelineOn)
                ok = pipeline.submit(pixels.data(), f) && !pipeline.hasError();
            else
                ok = encoder.encodeFrame(pixels.data(), f);
            if (!ok) {
                std::fprintf(stderr, "[RenderEngine] Encode failed at frame %d\n", f);
                encodeFailed = true;
                return false;
            }
            encodeMs += msBetween(composed, Clock::now());
            if (progress && f % 3 == 0)
                progress(static_cast<double>(f + 1) / N);
            ++f;
        }
    };
    bool cancelled = false;
    if (!crashed) {
        try {
            cancelled = renderLoop();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "[RenderEngine] Render loop failed: %s\n", e.what());
            crashed = true;
        }
    }

    // End of the run.
    run.releaseAssets();
    if (cancelled || crashed) {
        std::fprintf(stderr, cancelled ? "[RenderEngine] Cancelled\n" : "[RenderEngine] Run failed\n");
        if (!previewMode) {
            pipeline.abort();
            encoder.close();
            removeUnfinishedOutput(job.outputPath, "[RenderEngine]");
        }
        R.release();
        run.renderer.reset();
        context.release();
        return result;
    }
    if (!previewMode) {
        bool drained = true;
        if (pipelineOn) {
            drained = pipeline.drain();
            std::fprintf(stderr, "[RenderEngine] Encode pipeline drained: %s\n", drained ? "OK" : "ERROR");
        }
        std::fprintf(stderr, "[RenderEngine] TWK-ENCODE finalize backend=FFmpeg(libav) totalFrames=%d\n", N);
        const bool finished = !encodeFailed && drained && encoder.finish();
        encoder.close();
        if (!finished) {
            // A cut-short file is not a finished export.
            std::fprintf(stderr, "[RenderEngine] Export failed: %s\n",
                         encoder.lastError().empty() ? "encode error" : encoder.lastError().c_str());
            R.release();
            run.renderer.reset();
            context.release();
            removeUnfinishedOutput(job.outputPath, "[RenderEngine]");
            return result;
        }
        std::fprintf(stderr, "[RenderEngine] TWK-ENCODE done output=%s\n", job.outputPath.c_str());
    }
    R.release();
    run.renderer.reset();
    context.release();
    const double totalMs = msBetween(runStart, Clock::now());

    const std::string encName = previewMode ? std::string() : encoder.encoderName;
    double encoderId = 0;
    if (encName.find("nvenc") != std::string::npos)
        encoderId = 1;
    else if (encName.find("qsv") != std::string::npos)
        encoderId = 2;
    else if (encName.find("amf") != std::string::npos)
        encoderId = 3;
    const int32_t frames = std::max(N, 1);
    result["videoDecodeMs"] = videoMs;
    result["gfxUploadMs"] = gfxMs;
    result["glDrawMs"] = textMs;
    result["encodeMs"] = encodeMs;
    result["totalMs"] = totalMs;
    result["totalFrames"] = N;
    result["msPerFrame"] = totalMs / frames;
    result["assetLoadMs"] = assetMs;
    result["canvasWidth"] = W;
    result["canvasHeight"] = H;
    result["fps"] = job.fps;
    result["durationSec"] = job.durationSec;
    result["videoInputCount"] = static_cast<double>(job.videoInputs.size());
    result["textInputCount"] = static_cast<double>(job.textInputs.size());
    result["stickerCount"] = static_cast<double>(job.stickerInputs.size());
    result["gfxFrameCount"] = job.gfxTotalFrames;
    result["renderLoopMs"] = totalMs - assetMs;
    result["encoderId"] = encoderId;
    result["encoderType"] = encoderId != 0 ? 1 : 0;

    const char* logoKind = !job.logoPath.empty() ? "static" : (!job.logoPngDir.empty() ? "animated" : "none");
    std::fprintf(stderr,
                 "\n╔══════════════════════════════════════════╗\n"
                 "║ RENDER TIMING REPORT                     ║\n"
                 "╠══════════════════════════════════════════╣\n"
                 "║ Canvas:    %dx%d                      \n"
                 "║ FPS:       %d                            \n"
                 "║ Duration:  %.2fs (%d frames)            \n"
                 "║ Encoder:   %s                           \n"
                 "╠══════════════════════════════════════════╣\n"
                 "║ ASSETS                                   \n"
                 "║  Video inputs: %zu                      \n"
                 "║  Text inputs:  %zu                      \n"
                 "║  GFX frames:   %d                       \n"
                 "║  Stickers:     %zu                      \n"
                 "║  Logo:         %s                       \n"
                 "║  Scroll:       %s                       \n"
                 "╠══════════════════════════════════════════╣\n"
                 "║ TIMING BREAKDOWN                         \n"
                 "║  Asset load:    %7.0f ms               \n"
                 "║  Video decode:  %7.0f ms               \n"
                 "║  GFX upload:    %7.0f ms               \n"
                 "║  GL draw:       %7.0f ms               \n"
                 "║  Encode:        %7.0f ms               \n"
                 "║  Render loop:   %7.0f ms               \n"
                 "║  ─────────────────────────               \n"
                 "║  TOTAL:         %7.0f ms               \n"
                 "║  Per frame:     %7.1f ms               \n"
                 "╚══════════════════════════════════════════╝\n\n",
                 W, H, job.fps, job.durationSec, N, encName.empty() ? "(none)" : encName.c_str(),
                 job.videoInputs.size(), job.textInputs.size(), job.gfxTotalFrames,
                 job.stickerInputs.size(), logoKind, job.scrollPngPath.empty() ? "no" : "yes", assetMs,
                 videoMs, gfxMs, textMs, encodeMs, totalMs - assetMs, totalMs, totalMs / frames);
    return result;
}

void RenderEngine::previewStep(const ExportStepParams& job, int32_t fps,
                               const PictureCallback& picture, const std::atomic<bool>& stop)
{
    ExportStepParams copy = job;
    copy.fps = fps;
    copy.previewInterval = 1;
    copy.previewOnly = true;
    drawnOnce = false;
    redraw.store(true);
    previewTimeSec.store(-1.0);
    std::fprintf(stderr, "[RenderEngine] previewStep: %dx%d @ %dfps, %zu audio sources\n",
                 copy.canvasWidth, copy.canvasHeight, fps, copy.audioSources.size());

    auto mixer = std::make_unique<AudioMixer>();
    mixer->sampleRate = 44100;
    bool sound = false;
    if (!copy.audioSources.empty()) {
        mixer->tracks = copy.audioSources;
        sound = mixer->prepare(copy.durationSec, 44100);
    }
    std::unique_ptr<AudioOutput> output;
    if (sound) {
        output = std::make_unique<PreviewAudioOutput>();
        AudioMixer* m = mixer.get();
        if (output->open(44100, 2, [m](float* block, int32_t frames) { return m->fill(block, frames); })) {
            std::fprintf(stderr, "[RenderEngine] Audio output opened\n");
        } else {
            std::fprintf(stderr, "[RenderEngine] Audio output failed to open\n");
            output.reset();
        }
    }
    audioMixer = output ? mixer.get() : nullptr;
    audioOutput = output.get();
    exportStep(copy, nullptr, stop, picture);
    audioMixer = nullptr;
    audioOutput = nullptr;
    if (output) {
        output->stop();
        output->close();
    }
    mixer->close();
}

} // namespace tarnwick
