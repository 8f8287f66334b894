/*
 * Answers the reel channel's calls, which play a reel into a texture or export it on a thread of
 * its own. Starting a reel reads the arguments into a ReelConfig, registers a ReelTexture and
 * hands the player a callback; each frame then goes through onFrame() into the texture, from where
 * the registrar's callback fetches it. The player has to be stopped before its texture is
 * released, because that callback holds a plain pointer. An export shares its state through
 * members that getExportStatus polls.
 */
#include "plugins/image_reel/image_reel_engine_plugin.h"

#include <cstdio>
#include <system_error>
#include <vector>

#include "frame_forge/frame_forge.h"
#include "plugins/common/channel_args.h"
#include "plugins/common/channel_guard.h"

namespace tarnwick {

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;

struct ImageReelEnginePlugin::ReelTexture {
    // Held while onFrame() fills pixels, while the registrar's callback copies them and while
    // releaseTexture() takes the id back.
    std::mutex lock;
    std::vector<uint8_t> pixels;    // written by the render thread
    std::vector<uint8_t> delivered; // the copy handed to the view
    int32_t width = 0, height = 0;
    engine::PixelBuffer descriptor;
    std::unique_ptr<engine::TextureVariant> variant;
    // Stays -1 until registered and is -1 again once released; onFrame() announces no frame for it
    // then.
    int64_t id = -1;
};

namespace {

PanZoomKey readKey(const EncodableMap& map)
{
    // Finite numbers only: a NaN centre or scale would reach the picture's pixel positions.
    return {finiteWithin(mapGetDouble(map, "timeSec", 0.0), 0.0, 86400.0, 0.0),
            finiteWithin(mapGetDouble(map, "centerX", 0.5), -10.0, 10.0, 0.5),
            finiteWithin(mapGetDouble(map, "centerY", 0.5), -10.0, 10.0, 0.5),
            finiteWithin(mapGetDouble(map, "scale", 1.0), 0.01, 100.0, 1.0)};
}

std::vector<PanZoomKey> readKeyList(const EncodableList& list)
{
    std::vector<PanZoomKey> keys;
    // Elements that are not maps are skipped, so the result can be shorter than the list that came
    // in.
    for (const EncodableValue& element : list)
        if (const auto* map = element.getIf<EncodableMap>())
            keys.push_back(readKey(*map));
    return keys;
}

// "keyframesPerImage": one entry per picture; an entry that is not a list has no keys.
std::vector<std::vector<PanZoomKey>> readKeyLists(const EncodableMap& args)
{
    std::vector<std::vector<PanZoomKey>> lists;
    const EncodableValue* value = findMapValue(args, "keyframesPerImage");
    const auto* list = value ? value->getIf<EncodableList>() : nullptr;
    if (!list)
        return lists;
    for (const EncodableValue& entry : *list) {
        // An entry of the wrong kind still takes its place as an empty list, so the keys at index
        // i stay with picture i.
        const auto* keys = entry.getIf<EncodableList>();
        lists.push_back(keys ? readKeyList(*keys) : std::vector<PanZoomKey>{});
    }
    return lists;
}

// "transitions": one code per element; only names count, anything else is a cut.
std::vector<int32_t> readTransitions(const EncodableMap& args)
{
    std::vector<int32_t> codes;
    const EncodableValue* value = findMapValue(args, "transitions");
    const auto* list = value ? value->getIf<EncodableList>() : nullptr;
    if (!list)
        return codes;
    for (const EncodableValue& element : *list) {
        const auto* name = element.getIf<std::string>();
        // The cut holds the place of an unusable element, so the codes after it keep their
        // positions.
        codes.push_back(name ? parseReelTransition(*name) : kReelCut);
    }
    return codes;
}

constexpr double kReelLongestPictureSec = 86400.0;

// The most pixels the player and the export draw: the pixels and the texture's copy are
// allocated at this size. A side the renderer cannot reach fails in the render thread.
const PictureSizeBounds kReelPictureBounds{1, 65536, int64_t(8192) * 8192};

bool hasReelKeys(const EncodableMap& args)
{
    // Only the presence of the keys is tested here, not their kind or the length of their lists.
    return findMapValue(args, "imagePaths") && findMapValue(args, "durationsSec");
}

// Pictures, durations, keys and transitions of "start" and "exportStart".
ReelConfig readReel(const EncodableMap& args, int32_t defaultWidth, int32_t defaultHeight)
{
    ReelConfig job;
    mapGetStringList(args, "imagePaths", job.imagePaths);
    mapGetDoubleList(args, "durationsSec", job.durations);
    // A day per picture at most: the frame count of an export is fps x the total.
    for (double& seconds : job.durations)
        seconds = finiteWithin(seconds, 0.0, kReelLongestPictureSec, 0.0);
    job.keyLists = readKeyLists(args);
    job.transitionCodes = readTransitions(args);
    job.transitionDuration = finiteWithin(mapGetDouble(args, "transitionDurSec", 0.5), 0.0, 60.0, 0.5);
    // The size goes out as given. Both callers pass it to pictureSizeRefusal() before anything is
    // allocated from it.
    job.width = mapGetInt(args, "outW", defaultWidth);
    job.height = mapGetInt(args, "outH", defaultHeight);
    return job;
}

EncodableValue makeMap(std::initializer_list<std::pair<const char*, EncodableValue>> entries)
{
    EncodableMap map;
    // Elements of an initializer list are const, so the values are copied into the map and not
    // moved.
    for (const auto& [key, value] : entries)
        map[EncodableValue(key)] = value;
    return EncodableValue(std::move(map));
}

} // namespace

ImageReelEnginePlugin::ImageReelEnginePlugin(engine::BinaryMessenger* messenger,
                                             engine::TextureRegistrar* textures)
    : channel_(std::make_unique<engine::MethodChannel>(messenger, kImageReelChannel)),
      textures_(textures)
{
    channel_->setMethodCallHandler(
        [this](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
            handleMethodCall(call, std::move(result));
        });
}

ImageReelEnginePlugin::~ImageReelEnginePlugin()
{
    // The handler captures this, so it is removed first and no call arrives during the teardown.
    // Then the player stops, before the texture it writes to is released. The export thread uses
    // members of this object, so it is asked to cancel and then waited for.
    channel_->setMethodCallHandler(nullptr);
    player_.stop();
    cancelRequested_ = true;
    if (exportWorker_.joinable())
        exportWorker_.join();
    releaseTexture();
}

void ImageReelEnginePlugin::handleMethodCall(const engine::MethodCall& call,
                                             std::unique_ptr<engine::MethodResult> result)
{
    // The handlers get the result as a plain reference and answer before they return. The outcome
    // of an export, which comes later, is therefore polled with getExportStatus.
    runGuardedCall("ImageReel", "ENGINE_FAILED", call.methodName(), std::move(result),
                   [&](std::unique_ptr<engine::MethodResult> guarded) { dispatch(call, *guarded); });
}

void ImageReelEnginePlugin::dispatch(const engine::MethodCall& call, engine::MethodResult& result)
{
    const std::string& method = call.methodName();
    if (method == "start")
        handleStart(call, result);
    else if (method == "pause") {
        player_.pause();
        result.success();
    } else if (method == "resume") {
        player_.resume();
        result.success();
    } else if (method == "setKeyframes")
        handleSetKeyframes(call, result);
    else if (method == "seek")
        handleSeek(call, result);
    else if (method == "stop")
        handleStop(result);
    else if (method == "queryState")
        handleQueryState(result);
    else if (method == "exportStart")
        handleExportStart(call, result);
    else if (method == "getExportStatus")
        handleExportStatus(result);
    else if (method == "cancelExport") {
        // This only raises the flag: the reply goes out while the export may still be running, and
        // "running" stays true until its thread is through.
        cancelRequested_ = true;
        result.success();
    } else
        result.notImplemented();
}

void ImageReelEnginePlugin::handleStart(const engine::MethodCall& call, engine::MethodResult& result)
{
    const EncodableMap* args = call.argumentMap();
    if (!args)
        return result.error("BAD_ARGS", "Expected map");
    if (!hasReelKeys(*args))
        return result.error("BAD_ARGS", "imagePaths and durationsSec required");
    ReelConfig reel = readReel(*args, 1280, 720);
    // Each picture needs its own duration, so unequal counts are refused along with an empty reel.
    if (reel.imagePaths.empty() || reel.imagePaths.size() != reel.durations.size())
        return result.error("BAD_ARGS", "imagePaths/durationsSec mismatch or empty");
    // A size the player refuses is refused here, while the running reel and its texture
    // are still untouched.
    if (reel.width < 1 || reel.height < 1)
        return result.error("ENGINE_FAILED", "Engine start failed");
    if (const std::string refusal = pictureSizeRefusal("The reel's picture", reel.width, reel.height,
                                                       kReelPictureBounds);
        !refusal.empty())
        return result.error("BAD_ARGS", refusal);

    // The old reel's callback writes through a plain pointer to its texture, so the player is
    // stopped before that texture is let go.
    player_.stop();
    releaseTexture();
    std::shared_ptr<ReelTexture> texture = registerTexture(reel.width, reel.height);
    // The callback keeps this plain pointer. texture_ holds the object alive for it until
    // releaseTexture(), which is called only after the player has stopped or failed to start.
    ReelTexture* target = texture.get();
    const bool started = player_.start(
        std::move(reel.imagePaths), std::move(reel.durations), reel.keyLists, reel.transitionCodes,
        reel.transitionDuration, reel.width, reel.height,
        [this, target](const uint8_t* rgba, int32_t w, int32_t h) { onFrame(*target, rgba, w, h); });
    // The texture was registered before the player was tried, so a failed start has to take it
    // back.
    if (!started) {
        releaseTexture();
        return result.error("ENGINE_FAILED", "Engine start failed");
    }
    // Without a registrar the textureId in this reply is -1.
    result.success(makeMap({{"textureId", EncodableValue(texture->id)},
                            {"totalDurationSec", EncodableValue(player_.totalDurationSec())}}));
}

void ImageReelEnginePlugin::handleSetKeyframes(const engine::MethodCall& call,
                                               engine::MethodResult& result)
{
    const EncodableMap* args = call.argumentMap();
    if (!args)
        return result.error("BAD_ARGS", "Expected map");
    const EncodableValue* value = findMapValue(*args, "keyframes");
    const auto* list = value ? value->getIf<EncodableList>() : nullptr;
    // A missing index goes on as -1 and a missing list as no keys; neither is refused here.
    player_.setKeyframes(mapGetInt(*args, "imageIdx", -1),
                         list ? readKeyList(*list) : std::vector<PanZoomKey>{});
    result.success();
}

void ImageReelEnginePlugin::handleSeek(const engine::MethodCall& call, engine::MethodResult& result)
{
    const EncodableMap* args = call.argumentMap();
    if (!args)
        return result.error("BAD_ARGS", "Expected map");
    player_.seek(finiteWithin(mapGetDouble(*args, "timeSec", 0.0), 0.0, 1e9, 0.0));
    result.success();
}

void ImageReelEnginePlugin::handleStop(engine::MethodResult& result)
{
    player_.stop();
    releaseTexture();
    result.success();
}

void ImageReelEnginePlugin::handleQueryState(engine::MethodResult& result)
{
    EncodableMap state;
    state[EncodableValue("currentTimeSec")] = EncodableValue(player_.currentTimeSec());
    state[EncodableValue("currentImageIndex")] = EncodableValue(player_.currentImageIndex());
    state[EncodableValue("isPlaying")] = EncodableValue(player_.isPlaying());
    state[EncodableValue("totalDurationSec")] = EncodableValue(player_.totalDurationSec());
    // The key is present only after a failure, so its absence has to be read as false.
    if (player_.renderFailed())
        state[EncodableValue("renderFailed")] = EncodableValue(true);
    result.success(EncodableValue(std::move(state)));
}

void ImageReelEnginePlugin::handleExportStart(const engine::MethodCall& call,
                                              engine::MethodResult& result)
{
    // Set once a request is accepted and cleared when its thread ends or cannot be created, so a
    // second request is turned away and the running job's state stays untouched.
    if (running_)
        return result.error("BUSY", "Another export already running");
    const EncodableMap* args = call.argumentMap();
    if (!args)
        return result.error("BAD_ARGS", "Expected map");
    if (!hasReelKeys(*args))
        return result.error("BAD_ARGS", "imagePaths + durationsSec required");
    ReelConfig job = readReel(*args, 1920, 1080);
    job.fps = mapGetInt(*args, "fps", 30);
    job.bitrate = mapGetInt(*args, "bitrate", 8000000);
    job.outputPath = mapGetString(*args, "outputPath", "");
    if (job.outputPath.empty())
        return result.error("BAD_ARGS", "outputPath required");
    if (const std::string refusal = pictureSizeRefusal("The reel's picture", job.width, job.height,
                                                       kReelPictureBounds);
        !refusal.empty())
        return result.error("BAD_ARGS", refusal);
    if (job.fps < 1 || job.fps > 120)
        return result.error("BAD_ARGS", "fps must be 1 to 120");
    // From 100 kbit/s, below which the encoder refuses, to what any upload can carry.
    job.bitrate = int32_t(finiteWithin(job.bitrate, 100000, 200000000, 8000000));

    // An earlier cancel leaves this flag raised, and the new export would see it from its first
    // look.
    cancelRequested_ = false;
    running_ = true;
    progress_ = 0.0;
    done_ = false;
    success_ = false;
    {
        std::lock_guard lock(errorLock_);
        errorText_.clear();
    }
    // An export that has ended leaves a thread object that is still joinable, and assigning a new
    // thread over one of those ends the program through std::terminate.
    if (exportWorker_.joinable())
        exportWorker_.join();
    try {
        // The lambda is mutable so that the job can be moved on out of it; in a const closure
        // std::move would end in a copy of all the lists.
        exportWorker_ = std::thread([this, job = std::move(job)]() mutable { exportThread(std::move(job)); });
    } catch (const std::system_error&) {
        running_ = false; // or every later export would be refused as busy
        return result.error("ENGINE_FAILED", "The export could not start");
    }
    result.success();
}

void ImageReelEnginePlugin::handleExportStatus(engine::MethodResult& result)
{
    std::string error;
    {
        std::lock_guard lock(errorLock_);
        error = errorText_;
    }
    result.success(makeMap({{"running", EncodableValue(running_.load())},
                            {"percent", EncodableValue(progress_.load())},
                            {"done", EncodableValue(done_.load())},
                            {"success", EncodableValue(success_.load())},
                            {"error", EncodableValue(error)}}));
}

void ImageReelEnginePlugin::exportThread(ReelConfig job)
{
    const bool ok = ReelExport(job, [this](double fraction) { progress_ = fraction; },
                               cancelRequested_);
    // A cancelled export leaves the text empty, so success false with no error tells a cancel from
    // a failure.
    if (!ok && !cancelRequested_) {
        std::lock_guard lock(errorLock_);
        errorText_ = "Render or encoder failure";
    }
    // Stored before done_, and the status reply reads them the other way round, so a caller that
    // sees done true also gets this export's success.
    success_ = ok;
    running_ = false;
    done_ = true;
}

std::shared_ptr<ImageReelEnginePlugin::ReelTexture> ImageReelEnginePlugin::registerTexture(int32_t width,
                                                                                        int32_t height)
{
    auto texture = std::make_shared<ReelTexture>();
    texture->width = width;
    texture->height = height;
    // Allocated once at full size, 3,686,400 bytes for 1280 x 720, and zeroed, so a view that asks
    // before the first frame gets transparent black. onFrame() accepts only frames of exactly this
    // size.
    texture->pixels.assign(size_t(width) * size_t(height) * 4, 0);
    // A plain pointer on purpose: the texture owns the variant, and the variant holds this
    // callback. A shared_ptr in it would close a circle that is never freed.
    ReelTexture* t = texture.get();
    texture->variant = std::make_unique<engine::TextureVariant>(engine::PixelBufferTexture(
        [t](size_t, size_t) -> const engine::PixelBuffer* {
            std::lock_guard lock(t->lock);
            if (t->pixels.empty())
                return nullptr;
            // The registrar reads the buffer after this callback has returned and the lock is
            // free, when onFrame() may already be overwriting pixels. The descriptor therefore
            // points to the copy.
            t->delivered = t->pixels;
            t->descriptor.buffer = t->delivered.data();
            t->descriptor.width = size_t(t->width);
            t->descriptor.height = size_t(t->height);
            return &t->descriptor;
        }));
    // With no registrar the id stays -1, which releaseTexture() takes as nothing to unregister.
    if (textures_)
        texture->id = textures_->registerTexture(texture->variant.get());
    texture_ = texture;
    return texture;
}

void ImageReelEnginePlugin::releaseTexture()
{
    // The move leaves texture_ empty, so a repeated call finds nothing and returns.
    std::shared_ptr<ReelTexture> old = std::move(texture_);
    if (!old || old->id < 0 || !textures_)
        return;
    int64_t id = -1;
    {
        std::lock_guard lock(old->lock);
        // Putting -1 in its place under the lock means that an onFrame() which takes the lock
        // later has no id left to announce.
        std::swap(id, old->id);
    }
    // The texture and its pixels stay alive until the registrar is done with them.
    textures_->unregisterTexture(id, [old] {});
}

void ImageReelEnginePlugin::onFrame(ReelTexture& texture, const uint8_t* rgba, int32_t width,
                                    int32_t height)
{
    int64_t id = -1;
    {
        std::lock_guard lock(texture.lock);
        // A frame of another size is dropped, since copying it would not fit the buffer allocated
        // at registration.
        if (width != texture.width || height != texture.height)
            return;
        const size_t bytes = size_t(width) * size_t(height) * 4;
        if (texture.pixels.size() != bytes)
            return;
        std::copy(rgba, rgba + bytes, texture.pixels.begin());
        id = texture.id;
    }
    // Announced after the lock is released: if the registrar fetched the frame from within this
    // call, its callback would want the same lock, and a std::mutex cannot be taken twice by one
    // thread.
    if (id >= 0 && textures_)
        textures_->markTextureFrameAvailable(id);
}

} // namespace tarnwick

// C linkage keeps the name unmangled, so the host can find the function by it. The registrar owns
// the plug-in from here on.
extern "C" void ImageReelEnginePluginRegisterWithRegistrar(engine::PluginRegistrar* registrar)
{
    registrar->addPlugin(std::make_unique<tarnwick::ImageReelEnginePlugin>(
        registrar->messenger(), registrar->textureRegistrar()));
}
