/*
 * Connects a method channel to a live engine and shows the engine's pictures, and the guests', as
 * textures. Calls are filtered for the preview, then dispatched by name; the video-call offer goes
 * to a queue that replies later. Engine pictures pass through onEngineFrame() to the monitor
 * scaler, whose thread comes back in onMonitorPicture() to mark the texture, and copyPixelBuffer()
 * reads the result. textureId_ is the switch between these threads: a thread that reads -1 offers
 * or marks no preview picture. Guest textures bypass the scaler and read from their source
 * directly.
 */
#include "live/plugin/live_stream_plugin.h"

#include <cstdio>
#include <cstring>

#include "engine/method_channel.h"
#include "engine/method_result.h"
#include "frame_forge/frame_forge.h"
#include "live/engine/live_cam_share_win.h"
#include "live/guests/live_guest_share_win.h"
#include "live/guests/live_guest_source_win.h"
#include "live/guests/live_video_call.h"
#include "plugins/common/channel_args.h"
#include "plugins/common/channel_guard.h"
#include "live/plugin/live_channel_methods.h"

namespace tarnwicklive {

// What one guest's texture needs to stay valid: `buffer` points into `pixels`, and the callback
// inside `texture` shares both. `id` stays -1 when there is no registrar.
struct LiveStreamPlugin::GuestTexture {
    std::shared_ptr<LiveGuestSourceWin> source;
    std::shared_ptr<std::vector<uint8_t>> pixels;
    std::shared_ptr<engine::PixelBuffer> buffer;
    std::unique_ptr<engine::TextureVariant> texture;
    int64_t id = -1;
};

LiveStreamPlugin::LiveStreamPlugin(std::unique_ptr<engine::MethodChannel> channel,
                                   engine::TextureRegistrar* textureRegistrar, bool isPreview)
    : channel_(std::move(channel)), textureRegistrar_(textureRegistrar), isPreview_(isPreview)
{
    engine_.preview = isPreview;
    engine_.frameCallback = [this](const uint8_t* rgba, int32_t w, int32_t h) { onEngineFrame(rgba, w, h); };
    if (channel_)
        channel_->setMethodCallHandler(
            [this](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
                tarnwick::runGuardedCall("live-win", "INVALID", call.methodName(), std::move(result),
                                         [&](std::unique_ptr<engine::MethodResult> guarded) {
                                             handleMethodCall(call, std::move(guarded));
                                         });
            });
}

// The order matters: calls stop first, then the engine whose callback uses the textures, and only
// then are those given back. monitor_ is destroyed after this body, so its thread may still finish
// a picture; it then finds textureId_ at -1 and marks nothing.
LiveStreamPlugin::~LiveStreamPlugin()
{
    if (channel_)
        channel_->setMethodCallHandler(nullptr);
    engine_.StopLive();
    joinRepack();
    releaseGuestTextures();
    unregisterTexture();
}

LiveStreamPlugin::Registered LiveStreamPlugin::registerChannels(engine::PluginRegistrar* registrar)
{
    Registered registered;
    if (!registrar)
        return registered;
    auto camShare = std::make_shared<LiveCamShareWin>();
    auto guestShare = std::make_shared<LiveGuestShareWin>();

    auto program = std::make_unique<LiveStreamPlugin>(
        std::make_unique<engine::MethodChannel>(registrar->messenger(), tarnwick::kLiveStreamChannel),
        registrar->textureRegistrar(), false);
    program->engine_.camShare = camShare;
    program->engine_.guestShare = guestShare;
    {
        std::lock_guard lock(guestShare->mutex);
        // Points into the program's engine; moving the unique_ptr to the registrar below leaves
        // the object, and so this address, where it is.
        guestShare->call = &program->engine_.videoCall();
    }
    program->engine_.projectorWindows = registrar->windowService();
    program->engine_.projectorUi = registrar->taskRunner();
    registered.program = program.get();
    registrar->addPlugin(std::move(program));

    auto preview = std::make_unique<LiveStreamPlugin>(
        std::make_unique<engine::MethodChannel>(registrar->messenger(), tarnwick::kLiveStreamPreviewChannel),
        registrar->textureRegistrar(), true);
    preview->engine_.camShareProgram = camShare;
    preview->engine_.guestSharePreview = guestShare;
    registered.preview = preview.get();
    registrar->addPlugin(std::move(preview));
    return registered;
}

// Arguments that are not a map count as none. The program channel answers a name it does not
// know with null (the application may still call retired names); the preview channel serves
// only its own subset.
void LiveStreamPlugin::handleMethodCall(const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result)
{
    const std::string& name = call.methodName();
    if (isPreview_) {
        if (!isPreviewLiveMethod(name)) {
            result->notImplemented();
            return;
        }
        // The preview's windows never reach the monitor output.
        if (name == "setWindowMonitor") {
            result->success();
            return;
        }
    }
    // Handled before the dispatch because its reply comes later: this path needs to own the
    // result, while dispatchLiveMethod() only borrows it.
    if (name == "vcHandleOffer") {
        answerOfferOnCallQueue(call.argumentMap(), std::move(result));
        return;
    }
    if (dispatchLiveMethod(*this, name, call.argumentMap(), *result))
        return;
    // insert() reports true only for a new name, so a retired method called over and over is
    // logged once per plug-in.
    if (loggedMethods_.insert(name).second)
        std::fprintf(stderr, "[live-win] unknown method %s\n", name.c_str());
    result->success();
}

// The transport may take up to 6 s to answer: the offer runs on the call queue, which
// completes the reply, so the UI thread never waits for it.
void LiveStreamPlugin::answerOfferOnCallQueue(const engine::EncodableMap* args,
                                              std::unique_ptr<engine::MethodResult> result)
{
    std::fprintf(stderr, "[LiveVC] offer arrived\n");
    const std::string guest = args ? tarnwick::mapGetString(*args, "guest") : std::string();
    const std::string sdp = args ? tarnwick::mapGetString(*args, "sdp") : std::string();
    // Shared, because a lambda holding a unique_ptr could not be copied, as a std::function needs.
    std::shared_ptr<engine::MethodResult> reply(std::move(result));
    engine().videoCall().handleOfferOnQueue(guest, sdp, [reply](std::string answer) {
        if (answer.empty())
            reply->success();
        else
            reply->success(engine::EncodableValue(std::move(answer)));
    });
}

int64_t LiveStreamPlugin::textureId() const
{
    return textureId_.load();
}

int64_t LiveStreamPlugin::setPreviewSize(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return textureId_.load();
    {
        std::lock_guard lock(frameLock);
        if (previewTexture_ && textureId_.load() >= 0 && width == previewWidth && height == previewHeight)
            return textureId_.load();
    }
    unregisterTexture();
    {
        // Set before the new id is published: onEngineFrame() compares against these, so a picture
        // of the old size is then turned away.
        std::lock_guard lock(frameLock);
        previewWidth = width;
        previewHeight = height;
    }
    monitor_.clear();
    previewTexture_ = std::make_unique<engine::TextureVariant>(engine::PixelBufferTexture(
        [this](size_t w, size_t h) { return copyPixelBuffer(w, h); }));
    if (textureRegistrar_)
        textureId_.store(textureRegistrar_->registerTexture(previewTexture_.get()));
    return textureId_.load();
}

void LiveStreamPlugin::unregisterTexture()
{
    // The exchange takes the id once, so a second call unregisters nothing, and textureId_ already
    // reads -1 when the registrar is told to let the texture go.
    const int64_t id = textureId_.exchange(-1);
    if (id >= 0 && textureRegistrar_)
        textureRegistrar_->unregisterTexture(id);
    previewTexture_.reset();
}

const engine::PixelBuffer* LiveStreamPlugin::copyPixelBuffer(size_t width, size_t height)
{
    // The embedding copies the bytes before it calls the release, so a picture arriving
    // meanwhile waits for that one copy instead of tearing the shown picture.
    return monitor_.lockPicture(width, height);
}

void LiveStreamPlugin::onEngineFrame(const uint8_t* rgba, int32_t width, int32_t height)
{
    {
        // Guests come ahead of the checks below, so their textures are marked even when the
        // preview has none or the picture is of another size.
        std::lock_guard lock(guestLock);
        for (auto& [id, guest] : guestTextures)
            if (guest->source && guest->source->newPicture.load() && textureRegistrar_ && guest->id >= 0)
                textureRegistrar_->markTextureFrameAvailable(guest->id);
    }
    const int64_t id = textureId_.load();
    if (id < 0 || !textureRegistrar_)
        return;
    {
        std::lock_guard lock(frameLock);
        // Only a picture of the texture's own size: another size would shear or be cut.
        if (!rgba || width != previewWidth || height != previewHeight)
            return;
    }
    // Marked available once scaled for the monitor, behind the output's threads.
    monitor_.offer(rgba, width, height, engine_.deliveredPictureKeep());
}

// Runs on the scaler's thread, so it touches only the atomic id and the registrar, and none of the
// members under frameLock or guestLock.
void LiveStreamPlugin::onMonitorPicture()
{
    const int64_t id = textureId_.load();
    if (id >= 0 && textureRegistrar_)
        textureRegistrar_->markTextureFrameAvailable(id);
}

int64_t LiveStreamPlugin::registerGuestTexture(const std::string& guestId, std::shared_ptr<LiveGuestSourceWin> source)
{
    std::lock_guard lock(guestLock);
    auto it = guestTextures.find(guestId);
    // A guest already known keeps its texture and its first source; the source passed now is not
    // used. To change it, unregister the guest first.
    if (it != guestTextures.end())
        return it->second->id;
    auto guest = std::make_unique<GuestTexture>();
    guest->source = std::move(source);
    guest->pixels = std::make_shared<std::vector<uint8_t>>();
    guest->buffer = std::make_shared<engine::PixelBuffer>();
    // The callback captures shared pointers instead of the GuestTexture, so it needs neither the
    // map nor guestLock when a reader calls it.
    guest->texture = std::make_unique<engine::TextureVariant>(engine::PixelBufferTexture(
        [src = guest->source, px = guest->pixels, buf = guest->buffer](size_t, size_t) -> const engine::PixelBuffer* {
            int32_t w = 0, h = 0;
            // With no new picture the buffer still describes the last one, which is shown again;
            // before the first one the result is null.
            if (src && src->takePictureForTexture(*px, w, h) && w > 0) {
                buf->buffer = px->data();
                buf->width = size_t(w);
                buf->height = size_t(h);
            }
            return buf->buffer ? buf.get() : nullptr;
        }));
    if (textureRegistrar_)
        guest->id = textureRegistrar_->registerTexture(guest->texture.get());
    const int64_t id = guest->id;
    guestTextures.emplace(guestId, std::move(guest));
    return id;
}

void LiveStreamPlugin::unregisterGuestTexture(const std::string& guestId)
{
    // Moved out under the lock and kept to the end of the function: the registrar is called
    // without guestLock, and the texture object is destroyed only after that call.
    std::unique_ptr<GuestTexture> guest;
    {
        std::lock_guard lock(guestLock);
        auto it = guestTextures.find(guestId);
        if (it == guestTextures.end())
            return;
        guest = std::move(it->second);
        guestTextures.erase(it);
    }
    if (guest->id >= 0 && textureRegistrar_)
        textureRegistrar_->unregisterTexture(guest->id);
}

void LiveStreamPlugin::releaseGuestTextures()
{
    // The swap empties the map in one step, so onEngineFrame() finds no guest to mark while the
    // ids are given back one by one.
    std::map<std::string, std::unique_ptr<GuestTexture>> all;
    {
        std::lock_guard lock(guestLock);
        all.swap(guestTextures);
    }
    for (auto& [id, guest] : all)
        if (guest->id >= 0 && textureRegistrar_)
            textureRegistrar_->unregisterTexture(guest->id);
}

} // namespace tarnwicklive

// C linkage keeps the name unmangled for the host. The returned pointers can be dropped because
// the registrar owns both plug-ins; a null registrar registers nothing.
extern "C" void LiveStreamPluginRegisterWithRegistrar(engine::PluginRegistrar* registrar)
{
    tarnwicklive::LiveStreamPlugin::registerChannels(registrar);
}
