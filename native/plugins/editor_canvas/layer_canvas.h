#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "plugins/editor_canvas/canvas_layer.h"

namespace tarnwick {
class GlContext;
class GlRenderer;
}

namespace tarnwickeditorcanvas {

// Where and how a layer is drawn, as "setImageLayer" and "setVideoLayer" give it.
struct LayerPlacement {
    std::string id;
    std::string path;
    int32_t x = 0, y = 0, w = 0, h = 0, z = 0;
    std::string fit = "stretch";
    float alpha = 1.0f;
    bool visible = true;
};

struct VideoLayerSettings {
    int32_t keyMode = 0;
    float keyR = 0.0f, keyG = 1.0f, keyB = 0.0f;
    float threshold = 0.1f, softness = 0.1f, spill = 0.5f;
    bool loop = true;
};

// The fields "updateLayer" gives; absent ones stay as they are.
struct LayerUpdate {
    std::string id;
    std::optional<int32_t> x, y, w, h, z;
    std::optional<float> alpha;
    std::optional<bool> visible;
    std::optional<std::string> fit;
};

// The editor's layer canvas: one render thread owning a GL context and a renderer of
// the canvas size. It runs the tasks posted from the platform thread in order, plays the
// video layers at their own rates, composes the visible layers in z order (then id
// order) whenever something changed, and hands each composed picture (RGBA, rows top
// to bottom) to the frame callback on the render thread.
class LayerCanvas {
public:
    using FrameCallback = std::function<void(const uint8_t* rgba, int32_t width, int32_t height)>;
    using Task = std::function<void()>;

    LayerCanvas(int32_t width, int32_t height, FrameCallback onFrame);
    // Stops the thread first; tasks still queued are dropped unrun.
    ~LayerCanvas();
    LayerCanvas(const LayerCanvas&) = delete;
    LayerCanvas& operator=(const LayerCanvas&) = delete;

    // Starts the render thread and waits for its GL set-up: "" when running, else
    // "gl_context_init_failed" or "gl_renderer_init_failed" (the thread has ended).
    std::string start();
    // Ends the render thread after its current turn and waits for it.
    void stop();
    // Queues a task for the render thread; false (task dropped) when not running.
    bool post(Task task);
    // Milliseconds of the picture a video layer shows, -1 when it never showed one.
    int64_t videoTimeMs(const std::string& id) const;

    // Tasks: render thread only (post them).
    void setBackground(uint32_t argb);
    void loadImageLayer(const LayerPlacement& placement);
    void loadVideoLayer(const LayerPlacement& placement, const VideoLayerSettings& settings);
    void updateLayer(const LayerUpdate& update);
    void removeLayer(const std::string& id);
    void clearLayers();

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

private:
    void renderThread();
    std::string setUpGl();
    void renderLoop();
    bool videoActive() const;
    void advanceVideoLayers();
    // Next picture of a video layer into its texture; false when the clip gave none.
    bool showNextPicture(CanvasLayer& layer, bool& restarted);
    void composeFrame();
    void drawImageLayer(const CanvasLayer& layer);
    void drawVideoLayer(const CanvasLayer& layer);
    void releaseVideo(CanvasLayer& layer);
    void deleteImageTexture(CanvasLayer& layer);
    void releaseAllLayers();
    void noteVideoTime(const std::string& id, double seconds);

    const int32_t width_;
    const int32_t height_;
    FrameCallback onFrame_;
    std::unique_ptr<tarnwick::GlContext> context_;
    std::unique_ptr<tarnwick::GlRenderer> renderer_;

    // Render thread only.
    std::map<std::string, CanvasLayer> layers_;
    std::vector<uint8_t> pixels_;
    uint32_t background_ = 0xFF000000u;
    bool dirty_ = false;

    mutable std::mutex timeMutex_;
    std::map<std::string, int64_t> videoTimes_;

    std::mutex taskMutex_;
    std::condition_variable taskWake_;
    std::deque<Task> tasks_;
    bool running_ = false;

    std::mutex startMutex_;
    std::condition_variable startDone_;
    bool startReported_ = false;
    std::string startFailure_;

    std::thread thread_;
};

} // namespace tarnwickeditorcanvas
