/*
 * Turns method-channel calls from the editor into work on a single LayerCanvas whose finished
 * frames feed a pixel texture. A call passes through the guard into dispatch, which picks a
 * handler by name. Start, stop and the graphics probe block the calling thread until done; layer
 * methods copy their arguments into plain structs there and post a closure for the canvas's render
 * thread. Frames come back on that render thread through onCanvasFrame. The canvas must therefore
 * be stopped before the texture is registered anew or unregistered, because deliver must not
 * overlap either.
 */
#include "plugins/editor_canvas/editor_canvas_plugin.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <thread>

#include "core/gl/gl_context.h"
#include "frame_forge/frame_forge.h"
#include "plugins/common/channel_args.h"
#include "plugins/common/channel_guard.h"

namespace tarnwickeditorcanvas {

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;
using engine::MethodCall;
using engine::MethodResult;
using tarnwick::mapGetBool;
using tarnwick::mapGetDouble;
using tarnwick::mapGetInt;
using tarnwick::finiteWithin;
using tarnwick::mapGetString;

namespace {

// Layer positions and sizes far beyond any canvas side, so that sums of them never overflow.
constexpr int32_t kLayerCoordLimit = 1 << 20;

// Pulls a value into the limit rather than refusing it: 2000000 becomes 1048576 and -2000000
// becomes -1048576.
int32_t layerCoord(int32_t value)
{
    return std::clamp(value, -kLayerCoordLimit, kLayerCoordLimit);
}

float unitFraction(double value, double def)
{
    return static_cast<float>(finiteWithin(value, 0.0, 1.0, def));
}

// Absent keys take the defaults given here. With w and h left at 0 the layer exists, but
// composeFrame skips it until an update gives it a size. The z value goes unclamped because it is
// only compared, not added to anything.
LayerPlacement readPlacement(const EncodableMap& args)
{
    LayerPlacement p;
    p.id = mapGetString(args, "id");
    p.path = mapGetString(args, "path");
    p.x = layerCoord(mapGetInt(args, "x", 0));
    p.y = layerCoord(mapGetInt(args, "y", 0));
    p.w = layerCoord(mapGetInt(args, "w", 0));
    p.h = layerCoord(mapGetInt(args, "h", 0));
    p.z = mapGetInt(args, "z", 0);
    p.fit = mapGetString(args, "fit", "stretch");
    p.alpha = unitFraction(mapGetDouble(args, "alpha", 1.0), 1.0);
    p.visible = mapGetBool(args, "visible", true);
    return p;
}

VideoLayerSettings readVideoSettings(const EncodableMap& args)
{
    VideoLayerSettings s;
    s.keyMode = mapGetInt(args, "keyMode", 0);
    // The colour is packed as ARGB in a signed integer, so the opaque green default is negative
    // until it is cast back to unsigned for the shifts. 0xFF00FF00 gives red 0, green 255 / 255 =
    // 1 and blue 0; the top byte is ignored.
    const auto key = static_cast<uint32_t>(mapGetInt(args, "keyColor", static_cast<int32_t>(0xFF00FF00u)));
    s.keyR = static_cast<float>((key >> 16) & 0xFF) / 255.0f;
    s.keyG = static_cast<float>((key >> 8) & 0xFF) / 255.0f;
    s.keyB = static_cast<float>(key & 0xFF) / 255.0f;
    s.threshold = unitFraction(mapGetDouble(args, "threshold", 0.1), 0.1);
    s.softness = unitFraction(mapGetDouble(args, "softness", 0.1), 0.1);
    s.spill = unitFraction(mapGetDouble(args, "spill", 0.5), 0.5);
    s.loop = mapGetBool(args, "loop", true);
    return s;
}

// A field stays unset when its key is absent, so updateLayer can tell "not given" from a real 0 or
// false and leave the layer's value alone.
LayerUpdate readUpdate(const EncodableMap& args)
{
    LayerUpdate u;
    u.id = mapGetString(args, "id");
    // The first letter of the key decides whether the clamp applies, so another key starting with
    // z would go unclamped as well.
    auto tryInt = [&](const char* key, std::optional<int32_t>& field) {
        int32_t v = 0;
        if (tarnwick::mapTryGetInt(args, key, v))
            field = key[0] == 'z' ? v : layerCoord(v);
    };
    tryInt("x", u.x);
    tryInt("y", u.y);
    tryInt("w", u.w);
    tryInt("h", u.h);
    tryInt("z", u.z);
    double alpha = 0.0;
    if (tarnwick::mapTryGetDouble(args, "alpha", alpha))
        u.alpha = unitFraction(alpha, 1.0);
    bool visible = false;
    if (tarnwick::mapTryGetBool(args, "visible", visible))
        u.visible = visible;
    std::string fit;
    if (tarnwick::mapTryGetString(args, "fit", fit))
        u.fit = fit;
    return u;
}

EncodableValue probeReply(const GraphicsProbeResult& r)
{
    EncodableList adapters;
    for (const GraphicsAdapter& a : r.adapters) {
        EncodableMap entry;
        entry[EncodableValue("name")] = EncodableValue(a.name);
        entry[EncodableValue("vendor")] = EncodableValue(a.vendor);
        entry[EncodableValue("driver")] = EncodableValue(a.driver);
        adapters.push_back(EncodableValue(std::move(entry)));
    }
    EncodableMap reply;
    reply[EncodableValue("ok")] = EncodableValue(r.ok);
    reply[EncodableValue("reason")] = EncodableValue(r.reason);
    reply[EncodableValue("glVendor")] = EncodableValue(r.glVendor);
    reply[EncodableValue("glRenderer")] = EncodableValue(r.glRenderer);
    reply[EncodableValue("glVersion")] = EncodableValue(r.glVersion);
    reply[EncodableValue("adapters")] = EncodableValue(std::move(adapters));
    return EncodableValue(std::move(reply));
}

} // namespace

EditorCanvasPlugin::EditorCanvasPlugin(std::unique_ptr<engine::MethodChannel> channel,
                                       engine::TextureRegistrar* textures)
    : channel_(std::move(channel)), texture_(textures)
{
    // The handler captures this, which ties it to the plug-in's lifetime; the destructor has to
    // take it away again.
    channel_->setMethodCallHandler([this](const MethodCall& call, std::unique_ptr<MethodResult> result) {
        handleMethodCall(call, std::move(result));
    });
}

EditorCanvasPlugin::~EditorCanvasPlugin()
{
    // Goes first, so that no late call can start another canvas while the rest is being torn down.
    channel_->setMethodCallHandler(nullptr);
    stopCanvas();
    texture_.unregister();
}

void EditorCanvasPlugin::handleMethodCall(const MethodCall& call, std::unique_ptr<MethodResult> result)
{
    // The lambda owns the guarded reply only until dispatch returns. Handlers must answer before
    // they return and must not keep the reference for a posted task.
    tarnwick::runGuardedCall("EditorCanvas", "CANVAS_FAILED", call.methodName(), std::move(result),
                             [&](std::unique_ptr<MethodResult> guarded) { dispatch(call, *guarded); });
}

void EditorCanvasPlugin::dispatch(const MethodCall& call, MethodResult& result)
{
    const std::string& m = call.methodName();
    if (m == "start")
        handleStart(call, result);
    else if (m == "stop")
        handleStop(result);
    else if (m == "probeGraphics")
        handleProbeGraphics(result);
    else if (m == "videoTime")
        handleVideoTime(call, result);
    else if (m == "setBackground" || m == "setImageLayer" || m == "setVideoLayer" || m == "updateLayer"
             || m == "removeLayer" || m == "clearLayers")
        handleLayerMethod(call, result);
    else
        result.notImplemented();
}

// Asks the GL once per process and keeps the answer. A failed context leaves 0, and that is kept
// too, without another try. Joining the thread inside call_once makes the value visible to the
// callers that return from it.
int32_t EditorCanvasPlugin::maxCanvasSide()
{
    static std::once_flag once;
    static int32_t side = 0;
    std::call_once(once, [] {
        // A context of its own on a thread of its own, so no caller's context is disturbed.
        std::thread([] {
            tarnwick::GlContext context;
            if (!context.init())
                return;
            GLint renderbuffer = 0, texture = 0;
            glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
            glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
            // The lower limit counts: 16384 for renderbuffers and 8192 for textures give 8192.
            side = std::min(renderbuffer, texture);
            context.release();
        }).join();
    });
    return side;
}

void EditorCanvasPlugin::handleStart(const MethodCall& call, MethodResult& result)
{
    const EncodableMap* args = call.argumentMap();
    if (!args) {
        result.error("INVALID_ARGS", "params null");
        return;
    }
    const int32_t width = mapGetInt(*args, "width", 1280);
    const int32_t height = mapGetInt(*args, "height", 720);
    // The renderer's largest side, and at most 8192 x 8192 pixels in all: the canvas and the
    // texture each keep a copy of its pixels.
    const int32_t maxSide = maxCanvasSide() > 0 ? maxCanvasSide() : 16384;
    const tarnwick::PictureSizeBounds bounds{1, maxSide, int64_t(8192) * 8192};
    // Checked before anything is stopped, so a refused size leaves a running canvas and its
    // texture as they were.
    if (const std::string refusal = tarnwick::pictureSizeRefusal("The canvas", width, height, bounds);
        !refusal.empty()) {
        result.error("INVALID_ARGS", refusal);
        return;
    }
    // The old render thread must have ended before registerSized runs, since it may still be
    // delivering a frame into the texture.
    stopCanvas();
    const int64_t id = texture_.registerSized(width, height);
    auto canvas = std::make_unique<LayerCanvas>(
        width, height, [this](const uint8_t* rgba, int32_t w, int32_t h) { onCanvasFrame(rgba, w, h); });
    // Frames may arrive as soon as this returns, or even before, while canvas_ is still null. That
    // works because onCanvasFrame touches only texture_, which was registered above.
    const std::string failure = canvas->start();
    if (!failure.empty()) {
        // No canvas feeds the texture: it goes, or the view would keep an empty one.
        texture_.unregister();
        result.error("CANVAS_FAILED", failure);
        return;
    }
    canvas_ = std::move(canvas);
    std::fprintf(stderr, "[EditorCanvas] started %dx%d, texture %lld\n", width, height, static_cast<long long>(id));
    result.success(EncodableValue(static_cast<int64_t>(id)));
}

// Joins the render thread before destroying the canvas. Without a canvas it does nothing, so
// callers need not check first.
void EditorCanvasPlugin::stopCanvas()
{
    if (!canvas_)
        return;
    canvas_->stop();
    canvas_.reset();
}

// Also answers true when no canvas was running.
void EditorCanvasPlugin::handleStop(MethodResult& result)
{
    stopCanvas();
    texture_.unregister();
    result.success(EncodableValue(true));
}

// Runs on the canvas's render thread, inside composeFrame. The pixels belong to the canvas and are
// overwritten by its next frame, so they have to be copied out before this returns.
void EditorCanvasPlugin::onCanvasFrame(const uint8_t* rgba, int32_t width, int32_t height)
{
    texture_.deliver(rgba, width, height);
}

// The probe makes a context current and releases it again, which on the caller's thread would
// disturb whatever context is current there. The join is what allows the lambda to fill the local
// result by reference.
GraphicsProbeResult EditorCanvasPlugin::probeGraphics()
{
    GraphicsProbeResult result;
    std::thread([&result] {
        result.probeOpenGl();
        result.adapters = listGraphicsAdapters();
    }).join();
    return result;
}

void EditorCanvasPlugin::handleProbeGraphics(MethodResult& result)
{
    const GraphicsProbeResult r = probeGraphics();
    std::fprintf(stderr, "[EditorCanvas] graphics probe ok=%d reason=%s renderer=%s version=%s\n", r.ok ? 1 : 0,
                 r.reason.c_str(), r.glRenderer.c_str(), r.glVersion.c_str());
    result.success(probeReply(r));
}

// Answers on the calling thread without posting a task. The reply changes type: the boolean false
// without a canvas, otherwise an integer in milliseconds, which is -1 for an id with no time
// noted.
void EditorCanvasPlugin::handleVideoTime(const MethodCall& call, MethodResult& result)
{
    if (!canvas_) {
        result.success(EncodableValue(false));
        return;
    }
    const EncodableMap* args = call.argumentMap();
    const std::string id = args ? mapGetString(*args, "id") : std::string();
    result.success(EncodableValue(static_cast<int64_t>(canvas_->videoTimeMs(id))));
}

void EditorCanvasPlugin::handleLayerMethod(const MethodCall& call, MethodResult& result)
{
    const std::string& m = call.methodName();
    const EncodableMap* args = call.argumentMap();
    // These two can run without arguments: clearLayers takes none, and setBackground falls back to
    // opaque black.
    const bool needsMap = m != "setBackground" && m != "clearLayers";
    if (!canvas_ || (needsMap && !args)) {
        result.success(EncodableValue(false));
        return;
    }
    // A raw pointer is enough, because tasks run only on the canvas's own thread and stopCanvas
    // joins that thread before the canvas is destroyed.
    LayerCanvas* c = canvas_.get();
    LayerCanvas::Task task;
    if (m == "setBackground") {
        const auto color = static_cast<uint32_t>(args ? mapGetInt(*args, "color", static_cast<int32_t>(0xFF000000u))
                                                      : static_cast<int32_t>(0xFF000000u));
        task = [c, color] { c->setBackground(color); };
    } else if (m == "setImageLayer") {
        // The arguments are read now and stored in the closure by value, since args points into
        // the call and the task may run after the call is gone.
        task = [c, p = readPlacement(*args)] { c->loadImageLayer(p); };
    } else if (m == "setVideoLayer") {
        task = [c, p = readPlacement(*args), s = readVideoSettings(*args)] { c->loadVideoLayer(p, s); };
    } else if (m == "updateLayer") {
        task = [c, u = readUpdate(*args)] { c->updateLayer(u); };
    } else if (m == "removeLayer") {
        task = [c, id = mapGetString(*args, "id")] { c->removeLayer(id); };
    } else {
        task = [c] { c->clearLayers(); };
    }
    c->post(std::move(task));
    result.success(EncodableValue(true));
}

// The registrar takes ownership of the plug-in; a null registrar registers nothing.
void registerEditorCanvasPlugin(engine::PluginRegistrar* registrar)
{
    if (!registrar)
        return;
    auto channel = std::make_unique<engine::MethodChannel>(registrar->messenger(), tarnwick::kEditorCanvasChannel);
    registrar->addPlugin(std::make_unique<EditorCanvasPlugin>(std::move(channel), registrar->textureRegistrar()));
}

} // namespace tarnwickeditorcanvas

// C linkage keeps the symbol name unmangled, so it can be found by its plain name.
extern "C" void EditorCanvasPluginRegisterWithRegistrar(engine::PluginRegistrar* registrar)
{
    tarnwickeditorcanvas::registerEditorCanvasPlugin(registrar);
}
