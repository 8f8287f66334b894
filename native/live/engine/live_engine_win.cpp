#include "live/engine/live_engine_win.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <system_error>

#include "core/gl/gl_context.h"
#include "core/gl/gl_functions.h"
#include "core/gl/gl_renderer.h"
#include "live/engine/compose_pacing.h"
#include "live/engine/live_cam_share_win.h"
#include "live/engine/live_source_factory.h"
#include "live/guests/live_guest_share_win.h"

namespace tarnwicklive {

namespace {

constexpr const char* kGraphicsFailed = "graphics could not start on this PC";

int64_t liveEngineSteadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

LiveEngineWin::LiveEngineWin() : factory_(LiveSourceFactory::standard()) {}

LiveEngineWin::~LiveEngineWin()
{
    if (guestShare) {
        std::lock_guard lock(guestShare->mutex);
        if (guestShare->call == &call_)
            guestShare->call = nullptr;
    }
    cameraQueue_.stop();
    audioQueue_.stop();
    assetQueue_.stop();
    StopLive();
}

void LiveEngineWin::setSourceFactory(std::shared_ptr<LiveSourceFactory> factory)
{
    factory_ = factory ? std::move(factory) : LiveSourceFactory::standard();
}

std::string LiveEngineWin::previewError() const
{
    std::lock_guard lock(outputLock);
    return errorText;
}

void LiveEngineWin::PostToRenderThread(std::function<void()> task)
{
    if (!task)
        return;
    std::lock_guard lock(renderTaskLock);
    renderTasks.push_back(std::move(task));
}

bool LiveEngineWin::StartPreview(const LivePreviewConfig& config)
{
    if (previewRunning.load())
        return true;
    if (composeThread.joinable())
        composeThread.join();
    canvas = config;
    {
        std::lock_guard lock(outputLock);
        errorText.clear();
    }
    deviceGeneration.fetch_add(1);
    composeStop.store(false);
    composeState.store(0);
    try {
        composeThread = std::thread([this] { ComposeLoop(); });
    } catch (const std::system_error& e) {
        std::fprintf(stderr, "[live-win] compose thread could not start: %s\n", e.what());
        std::lock_guard lock(outputLock);
        errorText = "preview could not start";
        return false;
    }
    for (int i = 0; i < 500 && composeState.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (composeState.load() != 1) {
        {
            std::lock_guard lock(outputLock);
            if (errorText.empty())
                errorText = "preview could not start";
        }
        composeStop.store(true);
        composeThread.join();
        return false;
    }
    {
        std::lock_guard lock(audioDeviceLock);
        desk_ = factory_->makeDesk();
        desk_->start();
    }
    previewRunning.store(true);
    return true;
}

bool LiveEngineWin::StopLive()
{
    stopPhase.store(1);
    {
        std::lock_guard lock(audioDeviceLock);
        if (desk_) {
            desk_->stop();
            desk_.reset();
        }
    }
    stopPhase.store(2);
    {
        std::lock_guard lock(cameraLock);
        if (cameraPool_) {
            cameraPool_->stopAll();
            cameraPool_.reset();
        }
    }
    stopPhase.store(3);
    composeStop.store(true);
    if (composeThread.joinable() && composeThread.get_id() != std::this_thread::get_id())
        composeThread.join();
    deviceGeneration.fetch_add(1);
    previewRunning.store(false);
    live.store(false);
    stopPhase.store(0);
    return true;
}

LiveEngineWin::LayerSlot& LiveEngineWin::slot(LayerPicture group)
{
    return group == LayerPicture::Logo ? logo_ : group == LayerPicture::Overlay ? overlay_ : background_;
}

const LiveEngineWin::LayerSlot& LiveEngineWin::slot(LayerPicture group) const
{
    return group == LayerPicture::Logo ? logo_ : group == LayerPicture::Overlay ? overlay_ : background_;
}

int32_t LiveEngineWin::requestLayerPicture(LayerPicture group)
{
    return slot(group).generation.fetch_add(1) + 1;
}

bool LiveEngineWin::handOverLayerPicture(LayerPicture group, int32_t generation, std::vector<uint8_t> pixels,
                                         int32_t width, int32_t height)
{
    LayerSlot& s = slot(group);
    std::lock_guard lock(layerPictureLock);
    if (s.generation.load() != generation)
        return false;
    if (group == LayerPicture::Background)
        appliedBackgroundGeneration.store(generation);
    const bool ok = width > 0 && height > 0 && pixels.size() >= size_t(width) * size_t(height) * 4;
    if (!ok)
        return false;
    s.pixels = std::move(pixels);
    s.width = width;
    s.height = height;
    s.fresh = true;
    return true;
}

void LiveEngineWin::loadLayerPicture(
    LayerPicture group, const std::string& path,
    std::function<bool(const std::string&, std::vector<uint8_t>&, int32_t&, int32_t&)> decode)
{
    const int32_t generation = requestLayerPicture(group);
    if (path.empty() && group != LayerPicture::Logo) {
        LayerSlot& s = slot(group);
        std::lock_guard lock(layerPictureLock);
        s.pixels.clear();
        s.width = s.height = 0;
        s.fresh = false;
        if (group == LayerPicture::Background)
            appliedBackgroundGeneration.store(generation);
        return;
    }
    assetQueue_.post([this, group, path, generation, decode = std::move(decode)] {
        std::vector<uint8_t> pixels;
        int32_t w = 0, h = 0;
        if (!decode || !decode(path, pixels, w, h))
            pixels.clear(), w = h = 0;
        handOverLayerPicture(group, generation, std::move(pixels), w, h);
    });
}

LiveEngineWin::LayerPictureCopy LiveEngineWin::layerPicture(LayerPicture group) const
{
    const LayerSlot& s = slot(group);
    std::lock_guard lock(layerPictureLock);
    return {s.pixels, s.width, s.height, s.fresh};
}

void LiveEngineWin::failGraphics()
{
    {
        std::lock_guard lock(outputLock);
        errorText = kGraphicsFailed;
    }
    if (preview && camShareProgram)
        camShareProgram->previewSharesGpu.store(false);
    renderer_.reset();
    if (context_)
        context_->release();
    context_.reset();
    composeState.store(2);
}

void LiveEngineWin::ComposeLoop()
{
    try {
        const int32_t width = std::max(canvas.width, 1);
        const int32_t height = std::max(canvas.height, 1);

        // Context: the preview engine shares the program engine's objects when it can.
        context_ = std::make_unique<tarnwick::GlContext>();
        bool shares = false;
        bool made = false;
        auto init = graphicsInit ? graphicsInit
                                 : GraphicsInit([](tarnwick::GlContext& c, const tarnwick::GlContext* other) {
                                       return other ? c.initShared(*other) : c.init();
                                   });
        if (preview && camShareProgram) {
            std::lock_guard lock(camShareProgram->shareLock);
            if (camShareProgram->programContext)
                shares = made = init(*context_, camShareProgram->programContext);
        }
        if (!made)
            made = init(*context_, nullptr);
        if (!made || !context_->makeCurrent()) {
            failGraphics();
            return;
        }
        if (preview && camShareProgram)
            camShareProgram->previewSharesGpu.store(shares);
        std::fprintf(stderr, "[LiveGpu] %s engine: %s\n", preview ? "preview" : "program",
                     preview ? (shares ? "shares the program's GPU pictures" : "own pictures (copied)") : "ready");

        renderer_ = std::make_unique<tarnwick::GlRenderer>();
        if (!renderer_->init(width, height) || !renderer_->createFramebuffer(width, height)) {
            failGraphics();
            return;
        }
        static const uint8_t white[4] = {0xFF, 0xFF, 0xFF, 0xFF};
        static const uint8_t black[4] = {0x00, 0x00, 0x00, 0xFF};
        uint32_t whiteTexture = renderer_->uploadTexture(0, white, 1, 1);
        uint32_t blackTexture = renderer_->uploadTexture(0, black, 1, 1);

        if (!preview && camShare) {
            std::lock_guard lock(camShare->shareLock);
            camShare->programContext = context_.get();
        }
        composeState.store(1);

        const size_t bytes = size_t(width) * size_t(height) * 4;
        std::vector<uint8_t> readback(bytes), delivery(bytes);
        std::fprintf(stderr, "[LiveGL] readback: %s\n", "blocking (no pixel buffers)");

        const int64_t periodUs = composeFramePeriodUs(canvas.fps);
        const int64_t startNs = liveEngineSteadyNs();
        int64_t frameIndex = 0;
        bool wasIdle = false;

        while (!composeStop.load()) {
            if (preview && idle.load()) {
                if (!wasIdle && camShareProgram)
                    camShareProgram->previewActive.store(false);
                wasIdle = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;
            }
            if (wasIdle || (preview && camShareProgram && !camShareProgram->previewActive.load())) {
                if (camShareProgram)
                    camShareProgram->previewActive.store(true);
                wasIdle = false;
            }

            std::vector<std::function<void()>> tasks;
            {
                std::lock_guard lock(renderTaskLock);
                tasks.swap(renderTasks);
            }
            for (auto& task : tasks) {
                try {
                    task();
                } catch (const std::exception& e) {
                    std::fprintf(stderr, "[live-win] render task failed: %s\n", e.what());
                } catch (...) {
                    std::fprintf(stderr, "[live-win] render task failed\n");
                }
            }
            tasks.clear();

            renderer_->bindFramebuffer();
            renderer_->clear(backgroundColor.load());

            renderer_->readPixels(readback.data(), width, height);
            const size_t row = size_t(width) * 4;
            for (int32_t y = 0; y < height; ++y)
                std::memcpy(delivery.data() + size_t(y) * row, readback.data() + size_t(height - 1 - y) * row, row);
            if (frameCallback)
                frameCallback(delivery.data(), width, height);
            framesDelivered.fetch_add(1);

            const ComposePace pace = paceAfterFrame(frameIndex, startNs, periodUs, liveEngineSteadyNs());
            slotsSkipped.fetch_add(pace.frameIndex - frameIndex - 1);
            frameIndex = pace.frameIndex;
            if (pace.wait)
                std::this_thread::sleep_until(std::chrono::steady_clock::time_point(std::chrono::nanoseconds(pace.wakeNs)));
        }

        if (!preview && camShare) {
            std::lock_guard lock(camShare->shareLock);
            camShare->programContext = nullptr;
        }
        if (preview && camShareProgram)
            camShareProgram->previewSharesGpu.store(false);
        if (whiteTexture)
            glDeleteTextures(1, &whiteTexture);
        if (blackTexture)
            glDeleteTextures(1, &blackTexture);
        renderer_->release();
        renderer_.reset();
        context_->release();
        context_.reset();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "[live-win] compose thread failed: %s\n", e.what());
        if (composeState.load() == 0)
            failGraphics();
    } catch (...) {
        std::fprintf(stderr, "[live-win] compose thread failed\n");
        if (composeState.load() == 0)
            failGraphics();
    }
}

} // namespace tarnwicklive
