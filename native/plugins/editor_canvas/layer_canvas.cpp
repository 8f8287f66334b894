/*
 * Composites image and video layers with OpenGL on a render thread of its own and hands each
 * finished RGBA frame to a callback. Other threads reach the layers only by posting tasks; the
 * loop runs the waiting tasks, advances the videos that are due, and composes a frame only when
 * something set dirty_. Layers, GL objects and the pixel buffer belong to the render thread and
 * need no lock. Shared state has three mutexes: one for the task queue and running_, one for the
 * start report, one for the video times. Call start before post, which refuses tasks while the
 * canvas is not running.
 */
#include "plugins/editor_canvas/layer_canvas.h"

#include <GL/gl.h>
#include <stb_image.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "core/gl/gl_context.h"
#include "core/gl/gl_renderer.h"
#include "core/image/row_flip.h"
#include "platform/gl_context.h"

namespace tarnwickeditorcanvas {

namespace {

using Clock = std::chrono::steady_clock;

double nowSeconds()
{
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

// Pictures a second of a video layer: the clip's own rate when it is sensible.
double paceOf(const tarnwick::VideoDecoder& decoder)
{
    // A rate of 1 or less, above 120 or not a number falls back to 30, which also keeps the
    // divisions by the rate well defined.
    const double fps = decoder.fps();
    return fps > 1.0 && fps <= 120.0 ? fps : 30.0;
}

struct Placement {
    int32_t x, y, w, h;
    bool clip; // "cover": drawn beyond the rectangle, clipped to it
};

// Where a source of srcW x srcH is drawn for the layer's rectangle and fit.
bool placementOf(const CanvasLayer& layer, int32_t srcW, int32_t srcH, Placement& out)
{
    if (srcW <= 0 || srcH <= 0)
        return false;
    const bool fit = layer.fit == "fit";
    const bool cover = layer.fit == "cover";
    if (!fit && !cover) {
        out = {layer.x, layer.y, layer.w, layer.h, false};
        return true;
    }
    // "fit" takes the smaller scale and "cover" the larger. A 200x100 source in a 100x100
    // rectangle has scales 0.5 and 1.0: "fit" draws 100x50 at y offset 25, "cover" draws 200x100
    // at x offset -50 and is clipped.
    const float sx = static_cast<float>(layer.w) / static_cast<float>(srcW);
    const float sy = static_cast<float>(layer.h) / static_cast<float>(srcH);
    const float s = fit ? std::min(sx, sy) : std::max(sx, sy);
    // At least one pixel, so that a very long, thin source does not vanish: 4000x1 scaled by 0.025
    // would otherwise be 0 high.
    const int32_t dw = std::max(1, static_cast<int32_t>(static_cast<float>(srcW) * s));
    const int32_t dh = std::max(1, static_cast<int32_t>(static_cast<float>(srcH) * s));
    out = {layer.x + (layer.w - dw) / 2, layer.y + (layer.h - dh) / 2, dw, dh, cover};
    return true;
}

} // namespace

LayerCanvas::LayerCanvas(int32_t width, int32_t height, FrameCallback onFrame)
    : width_(width), height_(height), onFrame_(std::move(onFrame))
{
}

LayerCanvas::~LayerCanvas()
{
    stop();
    tasks_.clear();
}

// Blocks until the render thread has reported its GL set-up, so the caller learns of a failure
// directly. An empty string means success, and also that the canvas was already running.
std::string LayerCanvas::start()
{
    {
        std::lock_guard lock(taskMutex_);
        if (running_ || thread_.joinable())
            return {};
        running_ = true;
    }
    thread_ = std::thread([this] { renderThread(); });
    std::unique_lock lock(startMutex_);
    startDone_.wait(lock, [this] { return startReported_; });
    const std::string failure = startFailure_;
    lock.unlock();
    // A failed render thread ends by itself. Joining it here means its clean-up is finished before
    // the caller sees the failure.
    if (!failure.empty() && thread_.joinable())
        thread_.join();
    return failure;
}

void LayerCanvas::stop()
{
    {
        std::lock_guard lock(taskMutex_);
        running_ = false;
    }
    // Wakes the loop out of its timed wait, so stopping does not have to sit out the rest of it.
    taskWake_.notify_all();
    // A thread cannot join itself, so a stop from within a task or the frame callback only clears
    // running_ and leaves the join to a later call.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

bool LayerCanvas::post(Task task)
{
    {
        std::lock_guard lock(taskMutex_);
        // Checked under the same lock that stop takes, so no task enters the queue after running_
        // has been cleared.
        if (!running_)
            return false;
        tasks_.push_back(std::move(task));
    }
    taskWake_.notify_one();
    return true;
}

// Can be called from another thread: it reads the noted copy of the time under its own mutex and
// does not touch the layers.
int64_t LayerCanvas::videoTimeMs(const std::string& id) const
{
    std::lock_guard lock(timeMutex_);
    const auto it = videoTimes_.find(id);
    return it == videoTimes_.end() ? -1 : it->second;
}

// ---- Render thread ------------------------------------------------------------------

std::string LayerCanvas::setUpGl()
{
    context_ = std::make_unique<tarnwick::GlContext>();
    if (!context_->init() || !context_->makeCurrent())
        return "gl_context_init_failed";
    renderer_ = std::make_unique<tarnwick::GlRenderer>();
    if (!renderer_->init(width_, height_) || !renderer_->createFramebuffer(width_, height_))
        return "gl_renderer_init_failed";
    return {};
}

void LayerCanvas::renderThread()
{
    // The context has to be created and made current on this thread, because a GL context is
    // current per thread and all later GL work happens here.
    const std::string failure = setUpGl();
    {
        std::lock_guard lock(startMutex_);
        startFailure_ = failure;
        startReported_ = true;
    }
    startDone_.notify_all();
    if (failure.empty()) {
        // Four bytes a pixel, widened to size_t before multiplying. dirty_ then makes the first
        // pass deliver a frame even without layers.
        pixels_.assign(static_cast<size_t>(width_) * height_ * 4, 0);
        dirty_ = true;
        renderLoop();
        // The layers' textures are deleted while the context is still current, ahead of the
        // renderer and the context below.
        releaseAllLayers();
    } else {
        std::fprintf(stderr, "[EditorCanvas] render thread set-up failed: %s\n", failure.c_str());
        std::lock_guard lock(taskMutex_);
        running_ = false;
        tasks_.clear();
    }
    if (renderer_)
        renderer_->release();
    platform::EglContext::doneCurrent();
    if (context_)
        context_->release();
}

void LayerCanvas::renderLoop()
{
    for (;;) {
        std::deque<Task> batch;
        {
            std::unique_lock lock(taskMutex_);
            // With a playing video the loop wakes at least every 15 ms to look for due pictures,
            // otherwise every 200 ms. A posted task or a stop ends the wait early.
            const auto deadline = Clock::now() + std::chrono::milliseconds(videoActive() ? 15 : 200);
            taskWake_.wait_until(lock, deadline, [this] { return !running_ || !tasks_.empty(); });
            if (!running_) {
                // Tasks still waiting at a stop are dropped without being run.
                tasks_.clear();
                return;
            }
            // Taking the whole queue at once lets the tasks run without the lock, so a slow load
            // does not hold up post, and a task may itself post.
            batch.swap(tasks_);
        }
        for (Task& task : batch)
            task();
        advanceVideoLayers();
        if (dirty_)
            composeFrame();
    }
}

bool LayerCanvas::videoActive() const
{
    return std::any_of(layers_.begin(), layers_.end(), [](const auto& entry) {
        const CanvasLayer& l = entry.second;
        return l.decoder && l.visible && !l.ended;
    });
}

void LayerCanvas::advanceVideoLayers()
{
    const double now = nowSeconds();
    for (auto& [id, layer] : layers_) {
        // Hidden videos are not decoded, so they pause and go on from the same picture when shown
        // again.
        if (!layer.decoder || !layer.visible || layer.ended || layer.nextDue > now)
            continue;
        bool restarted = false;
        const bool shown = showNextPicture(layer, restarted);
        const double rate = paceOf(*layer.decoder);
        if (shown) {
            // Time is counted in pictures shown, not read from the clip: at 25 pictures a second
            // each adds 0.04 s. A loop back to the start sets it to 0.
            layer.time = restarted ? 0.0 : layer.time + 1.0 / rate;
            noteVideoTime(id, layer.time);
        }
        // Counted from now, not from the missed due time, so a delay is not followed by a burst of
        // pictures. It is set after a failed decode too, which holds a failing looped clip to one
        // try per period.
        layer.nextDue = now + 1.0 / rate;
    }
}

bool LayerCanvas::showNextPicture(CanvasLayer& layer, bool& restarted)
{
    tarnwick::VideoDecoder& decoder = *layer.decoder;
    bool got = decoder.decodeFrameRgba(layer.pictureBuffer.data());
    // A failed decode is taken as the end of the clip: a looping layer rewinds and tries once
    // more. If that fails too, the last texture stays and ended remains false, so a later pass
    // tries again.
    if (!got && layer.loop) {
        decoder.seek(0.0);
        got = decoder.decodeFrameRgba(layer.pictureBuffer.data());
        restarted = got;
    }
    if (!got) {
        if (!layer.loop)
            layer.ended = true; // keeps its last picture
        return false;
    }
    // Passes the present texture in and stores the returned handle, which is 0 going in for a
    // layer's first picture.
    layer.videoTexture =
        renderer_->uploadTexture(layer.videoTexture, layer.pictureBuffer.data(), decoder.width(), decoder.height());
    dirty_ = true;
    return true;
}

void LayerCanvas::noteVideoTime(const std::string& id, double seconds)
{
    std::lock_guard lock(timeMutex_);
    // Cut to whole milliseconds: one picture at 30 a second, 0.0333 s, is noted as 33.
    videoTimes_[id] = static_cast<int64_t>(seconds * 1000.0);
}

void LayerCanvas::composeFrame()
{
    dirty_ = false;
    renderer_->bindFramebuffer();
    renderer_->clear(background_);
    // The pointers stay valid for the whole frame, since tasks change layers_ only between frames
    // on this same thread.
    std::vector<const CanvasLayer*> order;
    for (const auto& entry : layers_)
        order.push_back(&entry.second);
    // Stable: layers of equal z keep their id order.
    std::stable_sort(order.begin(), order.end(),
                     [](const CanvasLayer* a, const CanvasLayer* b) { return a->z < b->z; });
    for (const CanvasLayer* layer : order) {
        if (!layer->visible || layer->alpha <= 0.0f || layer->w <= 0 || layer->h <= 0)
            continue;
        // A video counts only once its first picture has been uploaded.
        if (layer->decoder && layer->videoTexture)
            drawVideoLayer(*layer);
        else if (layer->imageTexture)
            drawImageLayer(*layer);
    }
    renderer_->readPixels(pixels_.data(), width_, height_);
    renderer_->bindDefaultFramebuffer();
    // GL reads rows from the bottom up, while the callback gets them from the top down.
    tarnwick::flipRgbaRows(pixels_.data(), width_, height_);
    if (onFrame_)
        onFrame_(pixels_.data(), width_, height_);
}

void LayerCanvas::drawImageLayer(const CanvasLayer& layer)
{
    Placement p{};
    if (!placementOf(layer, layer.imageWidth, layer.imageHeight, p))
        return;
    // The clip is the layer's rectangle, not the larger area drawn. It must be switched off again
    // afterwards, or it would cut the layers that follow.
    if (p.clip)
        renderer_->setScissor(layer.x, layer.y, layer.w, layer.h);
    renderer_->drawTexture(layer.imageTexture, p.x, p.y, p.w, p.h, layer.alpha);
    if (p.clip)
        renderer_->disableScissor();
}

void LayerCanvas::drawVideoLayer(const CanvasLayer& layer)
{
    Placement p{};
    if (!placementOf(layer, layer.decoder->width(), layer.decoder->height(), p))
        return;
    if (p.clip)
        renderer_->setScissor(layer.x, layer.y, layer.w, layer.h);
    if (layer.keyMode == 0)
        renderer_->drawTexture(layer.videoTexture, p.x, p.y, p.w, p.h, layer.alpha);
    else
        renderer_->drawTextureKeyedMode(layer.videoTexture, p.x, p.y, p.w, p.h, layer.keyMode, layer.keyR,
                                        layer.keyG, layer.keyB, layer.threshold, layer.softness, layer.spill,
                                        layer.alpha, 0.0f, 0.0f, 1.0f, 1.0f);
    if (p.clip)
        renderer_->disableScissor();
}

// Deletes a GL texture, so it needs the context current. The placement, path and key settings
// stay, and the layer can take a new source straight afterwards.
void LayerCanvas::releaseVideo(CanvasLayer& layer)
{
    if (layer.decoder) {
        layer.decoder->close();
        layer.decoder.reset();
    }
    if (layer.videoTexture) {
        glDeleteTextures(1, &layer.videoTexture);
        layer.videoTexture = 0;
    }
    layer.pictureBuffer.clear();
    layer.pictureBuffer.shrink_to_fit();
    layer.ended = false;
}

void LayerCanvas::deleteImageTexture(CanvasLayer& layer)
{
    if (layer.imageTexture) {
        glDeleteTextures(1, &layer.imageTexture);
        layer.imageTexture = 0;
    }
    layer.imageWidth = layer.imageHeight = 0;
}

void LayerCanvas::releaseAllLayers()
{
    for (auto& [id, layer] : layers_) {
        releaseVideo(layer);
        deleteImageTexture(layer);
    }
    layers_.clear();
}

// ---- Tasks ------------------------------------------------------------------------

void LayerCanvas::setBackground(uint32_t argb)
{
    // Forces the background opaque: 0x80102030 becomes 0xFF102030.
    background_ = argb | 0xFF000000u;
    dirty_ = true;
}

namespace {
// Leaves path out on purpose of the callers: loadVideoLayer still has to compare the old path with
// the new one after this.
void applyPlacement(CanvasLayer& layer, const LayerPlacement& p)
{
    layer.z = p.z;
    layer.visible = p.visible;
    layer.alpha = p.alpha;
    layer.x = p.x;
    layer.y = p.y;
    layer.w = p.w;
    layer.h = p.h;
    layer.fit = p.fit;
}
} // namespace

void LayerCanvas::loadImageLayer(const LayerPlacement& placement)
{
    // Creates the layer when the id is new, otherwise reuses it. The video goes first because
    // composeFrame prefers a video picture over an image.
    CanvasLayer& layer = layers_[placement.id];
    releaseVideo(layer);
    applyPlacement(layer, placement);
    layer.path = placement.path;
    dirty_ = true;
    int w = 0, h = 0, channels = 0;
    // The last argument asks for four channels whatever the file holds, matching the RGBA upload.
    // The buffer belongs to the caller and is freed once uploaded.
    stbi_uc* pixels = stbi_load(placement.path.c_str(), &w, &h, &channels, 4);
    if (!pixels) {
        std::fprintf(stderr, "[EditorCanvas] layer '%s' image did not load: %s\n", placement.id.c_str(),
                     placement.path.c_str());
        return;
    }
    layer.imageTexture = renderer_->uploadTexture(layer.imageTexture, pixels, w, h);
    layer.imageWidth = w;
    layer.imageHeight = h;
    stbi_image_free(pixels);
}

void LayerCanvas::loadVideoLayer(const LayerPlacement& placement, const VideoLayerSettings& settings)
{
    CanvasLayer& layer = layers_[placement.id];
    deleteImageTexture(layer);
    applyPlacement(layer, placement);
    layer.keyMode = settings.keyMode;
    layer.keyR = settings.keyR;
    layer.keyG = settings.keyG;
    layer.keyB = settings.keyB;
    layer.threshold = settings.threshold;
    layer.softness = settings.softness;
    layer.spill = settings.spill;
    layer.loop = settings.loop;
    dirty_ = true;
    // Sending the same path again only changes placement and key settings; the decoder and its
    // position are kept. Anything else falls through to a fresh open.
    if (placement.path == layer.path && layer.decoder && layer.decoder->isOpen())
        return; // the same clip plays on
    layer.path = placement.path;
    releaseVideo(layer);
    // A new clip counts its time from its own start, as on a new layer.
    layer.time = 0.0;
    auto decoder = std::make_unique<tarnwick::VideoDecoder>();
    if (!decoder->open(placement.path)) {
        std::fprintf(stderr, "[EditorCanvas] layer '%s' video did NOT open: %s\n", placement.id.c_str(),
                     placement.path.c_str());
        return;
    }
    // The decoder writes a whole RGBA picture here, so the buffer must have its exact size before
    // the first decode: 1920x1080 takes 8294400 bytes.
    layer.pictureBuffer.assign(static_cast<size_t>(decoder->width()) * decoder->height() * 4, 0);
    layer.decoder = std::move(decoder);
    // Due at once: the loop advances videos right after its tasks, so the first picture is tried
    // in this same pass.
    layer.nextDue = 0.0;
}

// Changes only the given fields of an existing layer. An unknown id is ignored, not created, so an
// update arriving after a removal does not bring the layer back.
void LayerCanvas::updateLayer(const LayerUpdate& u)
{
    const auto it = layers_.find(u.id);
    if (it == layers_.end())
        return;
    CanvasLayer& layer = it->second;
    auto assignGiven = [](auto& field, const auto& given) {
        if (given)
            field = *given;
    };
    assignGiven(layer.x, u.x);
    assignGiven(layer.y, u.y);
    assignGiven(layer.w, u.w);
    assignGiven(layer.h, u.h);
    assignGiven(layer.z, u.z);
    assignGiven(layer.alpha, u.alpha);
    assignGiven(layer.visible, u.visible);
    assignGiven(layer.fit, u.fit);
    dirty_ = true;
}

void LayerCanvas::removeLayer(const std::string& id)
{
    const auto it = layers_.find(id);
    if (it == layers_.end())
        return;
    // The GL textures are plain handles that erasing the layer would not delete, so both are
    // released first.
    releaseVideo(it->second);
    deleteImageTexture(it->second);
    layers_.erase(it);
    dirty_ = true;
}

void LayerCanvas::clearLayers()
{
    releaseAllLayers();
    dirty_ = true;
}

} // namespace tarnwickeditorcanvas
