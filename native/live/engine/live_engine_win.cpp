/*
 * Runs an engine from start to stop: other threads configure it and post work, while one compose
 * thread owns the graphics context and draws, delivers and encodes the frames. StartPreview
 * launches that thread and waits until it reports success or failure; StopLive shuts down sound,
 * cameras, composing and outputs in that order, so that nothing feeds a part already gone. State
 * crosses threads through atomics, narrow locks and the render task queue. A program engine and a
 * preview engine can be linked by a camera share, through which the first publishes pictures that
 * the second draws.
 */
#include "live/engine/live_engine_win.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <system_error>

#include "core/gl/gl_context.h"
#include "core/gl/gl_functions.h"
#include "core/gl/gl_renderer.h"
#include "live/capture/live_cam_capture.h"
#include "live/engine/compose_pacing.h"
#include "live/engine/live_encoder_slots.h"
#include "live/output/live_encoder_thread.h"
#include "live/engine/picture_loader.h"
#include "live/engine/live_readback.h"
#include "live/engine/live_cam_share_win.h"
#include "live/engine/live_source_factory.h"
#include "live/guests/live_guest_share_win.h"
#include "platform/thread_name.h"

namespace tarnwicklive {

namespace {

// The engine whose compose loop runs on this thread.
thread_local const LiveEngineWin* composingEngine = nullptr;

constexpr const char* kGraphicsFailed = "graphics could not start on this PC";

// A monotonic clock: setting the PC's time must not move the frame slots or the stamps derived
// from them.
int64_t liveEngineSteadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

LiveEngineWin::LiveEngineWin() : factory_(LiveSourceFactory::standard())
{
    // deskView_ holds the bare pointer of desk_, so every place that replaces the desk stores it
    // again and installs the sound finder on the new one.
    desk_ = factory_->makeDesk();
    deskView_.store(desk_.get());
    InstallDeskSoundFinder();
    // The audioOn test is what ends sound encoding: StopLive clears the flag before it flushes the
    // audio encoder.
    encodeAudio = [this](const float* samples, int32_t frames) {
        if (audioOn.load())
            audioEncoder_.encode(samples, frames, [this](AVPacket* p) { return writeAudioPacket(p, true); });
    };
}

LiveEngineWin::~LiveEngineWin()
{
    // The share may outlive this engine. Its pointer is cleared under its own mutex, and only if
    // it still points here, so that another engine's call is left in place.
    if (guestShare) {
        std::lock_guard lock(guestShare->mutex);
        if (guestShare->call == &call_)
            guestShare->call = nullptr;
    }
    // The queues end first, because their tasks use this object. Then a stop already running is
    // waited for, before this one goes through the same steps.
    cameraQueue_.stop();
    audioQueue_.stop();
    assetQueue_.stop();
    releaseQueue_.stop();
    joinStopThread();
    StopLive();
}

// Null selects the standard factory. While a preview runs only the factory is exchanged and the
// desk and microphone in use stay; otherwise both are dropped and the desk is made anew at once.
void LiveEngineWin::setSourceFactory(std::shared_ptr<LiveSourceFactory> factory)
{
    factory_ = factory ? std::move(factory) : LiveSourceFactory::standard();
    if (previewRunning.load())
        return;
    std::lock_guard lock(audioDeviceLock);
    desk_ = factory_->makeDesk();
    deskView_.store(desk_.get());
    InstallDeskSoundFinder();
    {
        std::lock_guard micGuard(micLock_);
        mic_.reset();
    }
}

std::string LiveEngineWin::previewError() const
{
    std::lock_guard lock(outputLock);
    return errorText;
}

// Hands a task to the compose thread from any thread. Tasks run in the order they were posted, at
// the start of a frame or during the wait for the next one.
void LiveEngineWin::PostToRenderThread(std::function<void()> task)
{
    // Calling an empty function would throw when its turn came.
    if (!task)
        return;
    // A task that posts itself again from the compose thread runs once a frame, as a
    // frame's own step does; only the other threads' tasks wake the wait for the frame.
    const bool fromLoop = composingEngine == this;
    {
        std::lock_guard lock(renderTaskLock);
        renderTasks.push_back(std::move(task));
        // While this is set the whole queue is held for the next frame, including tasks other
        // threads add meanwhile. RunRenderTasks clears it.
        if (fromLoop)
            renderTasksHeldForFrame_ = true;
    }
    if (!fromLoop)
        renderTaskWake.notify_one();
}

// The queue is swapped out, so the tasks run without the lock and may post again; what they post
// lands in the fresh list and waits for the next run.
void LiveEngineWin::RunRenderTasks()
{
    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard lock(renderTaskLock);
        tasks.swap(renderTasks);
        renderTasksHeldForFrame_ = false;
    }
    for (auto& task : tasks) {
        // Each task has its own guard, so one that throws is logged and the rest still run.
        try {
            task();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "[live-win] render task failed: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "[live-win] render task failed\n");
        }
    }
}

// Waits for the next frame's start and uses the time to run tasks from other threads, so their
// effect need not wait a whole frame.
void LiveEngineWin::SleepUntilFrame(int64_t wakeNs)
{
    const int64_t wait = wakeNs - nowNs();
    if (wait <= 0)
        return;
    // The remaining time is measured with the engine's clock, which can be replaced, and then
    // turned into a steady-clock deadline for the condition variable.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::nanoseconds(wait);
    std::unique_lock lock(renderTaskLock);
    while (!composeStop.load()) {
        // An idle preview runs no tasks: they wait until it composes again.
        if (!renderTasks.empty() && !renderTasksHeldForFrame_ && !(preview && idle.load())) {
            // Unlocked while tasks run, since a task that posts again takes this same lock. The
            // deadline stays fixed, so running tasks does not lengthen the wait.
            lock.unlock();
            RunRenderTasks();
            lock.lock();
            continue;
        }
        if (renderTaskWake.wait_until(lock, deadline) == std::cv_status::timeout)
            return;
    }
}

// Threads are started through threadStarter when one is set. Either way the start can throw
// std::system_error, which StartPreview catches.
std::thread LiveEngineWin::startOutputThread(std::function<void()> body)
{
    if (threadStarter)
        return threadStarter(std::move(body));
    return std::thread(std::move(body));
}

// The stop thread itself passes through here by way of StopLive, and a thread that joins itself
// would fail.
void LiveEngineWin::joinStopThread()
{
    if (stopThread.joinable() && stopThread.get_id() != std::this_thread::get_id())
        stopThread.join();
}

// Starts composing and returns once the compose thread has its graphics ready. If a preview runs
// already the call returns true and the new configuration is ignored.
bool LiveEngineWin::StartPreview(const LivePreviewConfig& config)
{
    joinStopThread();
    if (previewRunning.load())
        return true;
    // A compose thread that ended by itself must still be joined: assigning a new thread over a
    // joinable one terminates the program.
    if (composeThread.joinable())
        composeThread.join();
    canvas = config;
    const LiveDesignScale scale =
        LiveDesignScale::between(config.width, config.height, config.designWidth, config.designHeight);
    designScaleX_.store(scale.x);
    designScaleY_.store(scale.y);
    statusWidth_.store(config.width);
    statusHeight_.store(config.height);
    {
        std::lock_guard lock(outputLock);
        errorText.clear();
    }
    sceneTxnOpen.store(false);
    idle.store(false);
    fadeToBlack.store(false);
    // The number marks this start. StopLive raises it too, so device work queued for an earlier
    // start can tell that it is out of date.
    const int32_t generation = deviceGeneration.fetch_add(1) + 1;
    for (ScrollBar& bar : scrolls_)
        bar.offset = 0.0;
    if (!config.logoPath.empty())
        LoadLogo(config.logoPath, config.logoIsClip, config.logoChroma);
    cameraIndex.store(config.frontCamera ? 1 : 0);
    // Reset before the thread starts, because the loop tests the stop flag and reports through the
    // state.
    composeStop.store(false);
    composeState.store(0);
    {
        // The pool must exist before the compose thread starts, as the loop asks it for pictures
        // from its first frame.
        std::lock_guard lock(cameraLock);
        cameraPool_ = factory_->makeCameraPool();
        if (cameraPool_)
            cameraPool_->setCaptureFormat(config.width, config.height, config.fps);
    }
    ensureProjector();
    try {
        composeThread = startOutputThread([this] { ComposeLoop(); });
    } catch (const std::system_error& e) {
        std::fprintf(stderr, "[live-win] compose thread could not start: %s\n", e.what());
        std::lock_guard lock(outputLock);
        errorText = "preview could not start";
        return false;
    }
    // Polls every 10 ms while the state is 0, up to startWaitPolls times: 300 polls would allow 3
    // seconds.
    for (int i = 0; i < startWaitPolls && composeState.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // State 2 (graphics failed) and state 0 (still not ready in time) both end here. The text is
    // filled in only if the compose thread left none.
    if (composeState.load() != 1) {
        {
            std::lock_guard lock(outputLock);
            if (errorText.empty())
                errorText = "preview could not start";
        }
        // A thread that is merely late finds the flag when it reaches its loop, leaves and can be
        // joined.
        composeStop.store(true);
        if (composeThread.joinable())
            composeThread.join();
        // A compose thread that never ran does not stop the logo clip itself.
        if (logoClip_) {
            logoClip_->stop();
            logoClip_.reset();
        }
        return false;
    }
    cameraRunning.store(false);
    {
        std::lock_guard lock(audioDeviceLock);
        startDeskLocked();
        if (logoClip_)
            desk_->attachSource(-1001, "logo:clip", false, false);
    }
    // Only the program engine opens the microphone, and on the audio queue, so the start does not
    // wait for the device. The number is compared under the lock: a stop or new start in the
    // meantime cancels the opening.
    if (!preview) {
        audioQueue_.post([this, generation] {
            std::lock_guard lock(audioDeviceLock);
            if (deviceGeneration.load() != generation)
                return;
            startMicLocked();
        });
    }
    // The program engine publishes its pictures only while this flag is set.
    if (preview && camShareProgram)
        camShareProgram->previewActive.store(true);
    previewRunning.store(true);
    return true;
}

// Makes a desk if there is none, connects it and starts it. The caller holds audioDeviceLock.
void LiveEngineWin::startDeskLocked()
{
    if (!desk_) {
        desk_ = factory_->makeDesk();
        deskView_.store(desk_.get());
        InstallDeskSoundFinder();
    }
    LiveDeskBlockHandler host;
    // Only the program engine sends sound into the call. With a preview engine beside it, the
    // guests would otherwise hear it twice.
    if (!preview)
        host = [this](const float* samples, int32_t frames) { call_.sendHostAudio(samples, frames); };
    desk_->setBlockHandlers([this](const float* samples, int32_t frames) { OnDeskBlock(samples, frames); },
                            std::move(host));
    desk_->start();
}

// One flag per thread: StopLive on the thread that carries out an asynchronous stop sees it set
// and does not wait for itself.
thread_local bool LiveEngineWin::runningAsyncStop_ = false;

// Ends preview, stream and recording in dependency order. The result concerns recordings only:
// true means an armed recording was closed properly and its file is larger than 4096 bytes.
// Stopping a plain preview or a stream returns false without anything having failed.
bool LiveEngineWin::StopLive()
{
    // A stop of the caller's own (a plug-in going away, the blocking channel call) while
    // the stop thread runs one would join the same threads from two threads at once: the
    // running stop ends first.
    if (!runningAsyncStop_)
        joinStopThread();
    if (startThread.joinable() && startThread.get_id() != std::this_thread::get_id()) {
        // A start waiting for a server that accepts and never answers must not hold up the
        // stop until the network timeout.
        const bool abortStart = starting.load();
        if (abortStart)
            muxer_.setAbort(true);
        startThread.join();
        // Lifted again once the start has ended, so the abort does not carry over to the muxer's
        // later work.
        if (abortStart)
            muxer_.setAbort(false);
    }
    starting.store(false);
    if (preview && camShareProgram) {
        camShareProgram->previewActive.store(false);
        camShareProgram->clearCopies();
    }
    // Both are read before the flags are cleared; the flush and the result further down still
    // depend on them.
    const bool armedRecording = recording.load() && armed.load();
    const bool hadAudio = audioOn.load();
    live.store(false);
    audioOn.store(false);
    // A microphone start still waiting in the audio queue sees the changed number and does
    // nothing.
    deviceGeneration.fetch_add(1);

    // The phase tells how far the stop has come: 1 sound devices, 2 cameras, 3 compose thread, 4
    // encoders and file, 0 finished.
    stopPhase.store(1);
    {
        std::lock_guard lock(audioDeviceLock);
        stopAudioDevicesLocked();
    }
    stopPhase.store(2);
    {
        // The cameras stop delivering here, but the pool object stays, since the compose loop is
        // still running and uses it.
        std::lock_guard lock(cameraLock);
        StopOwnCamera();
        if (cameraPool_)
            cameraPool_->stopAll();
    }
    stopPhase.store(3);
    composeStop.store(true);
    {
        // Under the lock: the loop cannot miss the wake between its check and its wait.
        std::lock_guard lock(renderTaskLock);
    }
    renderTaskWake.notify_all();
    if (composeThread.joinable() && composeThread.get_id() != std::this_thread::get_id())
        composeThread.join();
    {
        // Destroyed only after the join: pullCameras and agePass use the pool on the compose
        // thread without this lock.
        std::lock_guard lock(cameraLock);
        cameraPool_.reset();
    }

    stopPhase.store(4);
    // The encoders' last packets go out before the trailer.
    if (videoEncoder_.codecContext())
        videoEncoder_.flush([this](AVPacket* p) { return writeVideoPacket(p, false); });
    // Uses the value saved at the top, since audioOn is already false by now.
    if (hadAudio)
        audioEncoder_.flush([this](AVPacket* p) { return writeAudioPacket(p, false); });
    const bool closed = muxer_.close();
    closeOutputs();

    previewRunning.store(false);
    cameraRunning.store(false);
    {
        // Requests not yet applied are dropped, or the next preview would open with a scene or
        // frame meant for this one.
        std::lock_guard lock(sceneLock);
        pendingScene.clear();
        pendingSceneFresh = false;
        frameRequestPath_.clear();
        frameRequestFresh_ = false;
    }
    {
        // Tasks that did not get their turn are discarded without running.
        std::lock_guard lock(renderTaskLock);
        renderTasks.clear();
    }
    // The pages' windows went with the compose thread, and so did the switches not yet
    // carried out.
    interactiveAsked_.store(-1);
    interactivePageWindow.store(-1);
    // Done is set level with posted, so the switches that were dropped count as finished for
    // whoever compares the two.
    interactiveSwitchesDone_ = interactiveSwitchesPosted_.load();
    interactiveSwitchesPublished_.store(interactiveSwitchesDone_);

    bool result = false;
    if (armedRecording && closed && !recordPath.empty()) {
        // The error_code form reports a missing file without throwing, and an unreadable size
        // counts as a failed recording.
        std::error_code error;
        const auto size = std::filesystem::file_size(recordPath, error);
        result = !error && size > 4096;
    }
    recording.store(false);
    armed.store(false);
    recordPath.clear();
    diskError.store(false);
    streamLost.store(false);
    stopPhase.store(0);
    return result;
}

// Any group other than logo and overlay gets the background slot.
LiveEngineWin::LayerSlot& LiveEngineWin::slot(LayerPicture group)
{
    return group == LayerPicture::Logo ? logo_ : group == LayerPicture::Overlay ? overlay_ : background_;
}

const LiveEngineWin::LayerSlot& LiveEngineWin::slot(LayerPicture group) const
{
    return group == LayerPicture::Logo ? logo_ : group == LayerPicture::Overlay ? overlay_ : background_;
}

// Hands out a ticket that makes all earlier ones of the group stale. fetch_add returns the old
// value, hence the + 1: a counter at 4 gives ticket 5.
int32_t LiveEngineWin::requestLayerPicture(LayerPicture group)
{
    return slot(group).generation.fetch_add(1) + 1;
}

// Stores a decoded picture for the compose thread, if its ticket is still the newest. When ticket
// 6 was requested while 5 was loading, 5 is refused, whichever finishes first.
bool LiveEngineWin::handOverLayerPicture(LayerPicture group, int32_t generation, std::vector<uint8_t> pixels,
                                         int32_t width, int32_t height)
{
    LayerSlot& s = slot(group);
    std::lock_guard lock(layerPictureLock);
    if (s.generation.load() != generation)
        return false;
    // Recorded before the size check, so a background that failed to load counts as answered too.
    if (group == LayerPicture::Background)
        appliedBackgroundGeneration.store(generation);
    // Refuses a buffer too small for its stated size, which the upload would read past. The slot
    // then keeps the picture it had.
    const bool ok = width > 0 && height > 0 && pixels.size() >= size_t(width) * size_t(height) * 4;
    if (!ok)
        return false;
    s.pixels = std::move(pixels);
    s.width = width;
    s.height = height;
    s.fresh = true;
    return true;
}

// Loads a layer picture in the background: takes a ticket at once, decodes on the asset queue and
// hands the result over. Because the ticket is taken by the caller, the order of the calls decides
// which picture wins, not the speed of the decoding.
void LiveEngineWin::loadLayerPicture(
    LayerPicture group, const std::string& path,
    std::function<bool(const std::string&, std::vector<uint8_t>&, int32_t&, int32_t&)> decode)
{
    const int32_t generation = requestLayerPicture(group);
    // An empty path clears overlay or background immediately. The logo takes the normal way, and
    // its decoder sees the empty path.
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
        // A failed decode is handed over as an empty picture, which is refused but still marks a
        // background's ticket as answered.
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

// Undoes a failed graphics start on the compose thread. The renderer goes before the context its
// GL objects belong to.
void LiveEngineWin::failGraphics()
{
    {
        std::lock_guard lock(outputLock);
        errorText = kGraphicsFailed;
    }
    // The program engine would otherwise go on publishing textures for a preview that cannot draw
    // them.
    if (preview && camShareProgram)
        camShareProgram->previewSharesGpu.store(false);
    renderer_.reset();
    if (context_)
        context_->release();
    context_.reset();
    // Set last, as it ends the wait in StartPreview, which then looks at the error text.
    composeState.store(2);
}

int64_t LiveEngineWin::nowNs() const
{
    return clockNs ? clockNs() : liveEngineSteadyNs();
}

// Returns the last grabbed picture, or false if none was taken yet. The picture is not used up:
// later calls get the same one until deliver() makes another.
bool LiveEngineWin::takeGrab(std::vector<uint8_t>& pixels, int32_t& width, int32_t& height)
{
    std::lock_guard lock(grabLock);
    if (grabWidth <= 0)
        return false;
    pixels = grabPixels;
    width = grabWidth;
    height = grabHeight;
    return true;
}

void LiveEngineWin::ShareCameraPicture(int32_t cameraId, const std::vector<uint8_t>& pixels, int32_t width,
                                       int32_t height, bool bottomUp)
{
    if (!camShare || pixels.empty())
        return;
    camShare->shareCopy(cameraId, pixels.data(), pixels.size(), width, height, bottomUp, nowNs() / 1000000);
}

// Offers the program's textures to the preview engine for this frame, keyed as the preview looks
// them up, such as "cam:0". The map is published even when empty, so textures offered earlier do
// not stay on offer once sharing has stopped.
void LiveEngineWin::PublishSharedPictures()
{
    if (!camShare)
        return;
    LiveSharedPictureMap map;
    std::shared_ptr<void> fence;
    if (camShare->previewSharesGpu.load() && camShare->previewActive.load()) {
        for (const auto& [id, cam] : cameraTextures)
            if (cam.texture && cam.width > 0 && cameraOpen(id))
                map["cam:" + std::to_string(id)] = {cam.texture, cam.width, cam.height, cam.bottomUp};
        AddSharedPages(map);
        // The other context may only read what this one has finished writing.
        glFlush();
        // The fence travels with the map and is deleted with its last holder. If none could be
        // made the map goes out alone, and the reader does not wait.
        if (GLsync sync = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0))
            fence = std::shared_ptr<void>(static_cast<void*>(sync),
                                          [](void* f) { glDeleteSync(static_cast<GLsync>(f)); });
    }
    camShare->publishShared(std::move(map), std::move(fence));
}

// Brings the program's pictures into the preview engine: by texture name when the contexts share
// objects, otherwise as pixels uploaded into textures of its own.
void LiveEngineWin::TakeSharedPictures()
{
    if (!camShareProgram || !renderer_)
        return;
    if (sharesGpu_) {
        std::shared_ptr<void> fence;
        camShareProgram->snapshotShared(sharedCopy_, fence);
        // Makes the GPU wait for the program's writes, not this thread.
        if (fence)
            glWaitSync(static_cast<GLsync>(fence.get()), 0, GL_TIMEOUT_IGNORED);
        return;
    }
    std::vector<int32_t> ids = sceneCameraIds;
    ids.push_back(cameraIndex.load());
    const int64_t nowMs = nowNs() / 1000000;
    for (int32_t id : ids) {
        switch (copiedCameras_.take(*camShareProgram, id, nowMs)) {
        case LiveCopiedCameras::Result::NewPicture: {
            CameraTexture& cam = cameraTextures[id];
            cam.texture = renderer_->uploadTexture(cam.texture, copiedCameras_.transfer().data(),
                                                   copiedCameras_.width, copiedCameras_.height);
            cam.width = copiedCameras_.width;
            cam.height = copiedCameras_.height;
            cam.bottomUp = copiedCameras_.bottomUp;
            break;
        }
        case LiveCopiedCameras::Result::Hide:
            // A width of 0 hides the camera, as the readers test it, while the texture is kept for
            // its next picture.
            cameraTextures[id].width = 0;
            break;
        case LiveCopiedCameras::Result::Unchanged:
            break;
        }
    }
}

// The pointer leads into sharedCopy_, which TakeSharedPictures fills anew each frame, so it must
// not be kept beyond the frame. An entry without a texture or width counts as missing.
const LiveSharedPicture* LiveEngineWin::FindSharedPicture(const std::string& key) const
{
    auto it = sharedCopy_.find(key);
    if (it == sharedCopy_.end() || it->second.texture == 0 || it->second.width <= 0)
        return nullptr;
    return &it->second;
}

// The program engine takes the new pictures from its camera pool. A preview engine only brings its
// pool up to date here; its camera pictures come through TakeSharedPictures.
void LiveEngineWin::pullCameras()
{
    if (preview)
        SyncCameraPool();
    if (!cameraPool_ || preview)
        return;
    SyncCameraPool();
    LiveSourcePicture picture;
    // The cameras asked for: the scene's and those the preview engine shows.
    for (int32_t id : camerasAsked) {
        const bool brought = cameraPool_->takePicture(id, picture) && picture.width > 0 && picture.height > 0;
        // Only the scene's own cameras make the program's picture; the others feed the preview.
        if (std::find(sceneCameraIds.begin(), sceneCameraIds.end(), id) != sceneCameraIds.end())
            NoteSourcePicture(cameraPool_->isOpen(id), brought);
        // Without a new picture the texture stays as it is, and the last one remains on screen.
        if (!brought)
            continue;
        CameraTexture& cam = cameraTextures[id];
        cam.texture = renderer_->uploadTexture(cam.texture, picture.rgba.data(), picture.width, picture.height);
        cam.width = picture.width;
        cam.height = picture.height;
        cam.bottomUp = false;
        // The pixels are copied for the preview only while one is active.
        if (camShare && camShare->previewActive.load())
            ShareCameraPicture(id, picture.rgba, picture.width, picture.height, false);
    }
}

// Hands a finished picture to every consumer: callback, projector, output card, call and grab.
// `keep` owns the pixels of a CPU picture; it is null for one read back from the GPU, whose buffer
// is overwritten by a later frame.
void LiveEngineWin::deliver(const uint8_t* rgba, int32_t width, int32_t height, std::shared_ptr<const void> keep)
{
    // Within reach during the callback only; a receiver that wants the pixels for longer has to
    // take its own reference there.
    deliveredKeep_ = std::move(keep);
    if (frameCallback)
        frameCallback(rgba, width, height);
    deliveredKeep_.reset();
    // The projector shows the delivered picture: a window's surface cannot share objects
    // with the surfaceless compose context.
    if (!preview && projector_ && projector_->isOpen())
        projector_->present(rgba, width, height);
    deckLinkOut_.pushPicture(rgba, width, height);
    if (call_.wantsHostPicture())
        call_.sendHostPicture(rgba, width, height);
    // Clearing the request as it is read gives one grab per request. At 1920x1080 the copy is
    // 8,294,400 bytes.
    if (grabRequest.exchange(false)) {
        std::lock_guard lock(grabLock);
        grabPixels.assign(rgba, rgba + size_t(width) * size_t(height) * 4);
        grabWidth = width;
        grabHeight = height;
    }
    framesDelivered.fetch_add(1);
}

// Measures how old each window's picture is and delays the faster ones to match. ComposeLoop calls
// it about every two seconds.
void LiveEngineWin::agePass()
{
    // Camera pictures arrive later than clip and page pictures; the largest window age
    // becomes the delay that lines the sound and the faster windows up with them.
    std::string text;
    int32_t maxAge = 0;
    std::vector<int32_t> ages(sceneWindows.size(), 0);
    for (size_t i = 0; i < sceneWindows.size(); ++i) {
        const LiveComposedWindow& window = sceneWindows[i];
        const LiveWindowSpec& w = window.spec;
        if (w.kind == kLiveSourceCamera) {
            const int32_t id = w.camId < 0 ? cameraIndex.load() : w.camId;
            // -1 stands for unknown in all three figures, also when there is no pool.
            int32_t waitMs = cameraPool_ ? cameraPool_->pictureAgeMs(id) : -1;
            int32_t deviceMs = cameraPool_ ? cameraPool_->captureDelayMs(id) : -1;
            int64_t sinceMs = cameraPool_ ? cameraPool_->msSinceLastPicture(id) : -1;
            // The pool does not know the own camera: its own figures stand in.
            if (deviceMs < 0 && ownCamera.running.load()) {
                deviceMs = ownCamera.captureDelayMs.load();
                waitMs = ownCamera.pictureAgeMs.load();
                sinceMs = ownCamera.msSinceLastPicture(nowNs());
            }
            const LiveCameraAge age = liveCameraAge(waitMs, deviceMs);
            bool stalled = false;
            text += liveCameraAgeText(id, age.ageMs, age.label, sinceMs, stalled);
            // A camera that has stopped delivering is left out, or its growing age would delay all
            // the other windows and the sound.
            if (!stalled) {
                ages[i] = age.ageMs;
                maxAge = std::max(maxAge, age.ageMs);
            }
        } else if (w.kind == kLiveSourcePage && window.run.page) {
            const LivePageSource& page = *window.run.page;
            const int32_t age = std::max(page.pictureAgeMs(), 0);
            const long long sound = static_cast<long long>(page.bufferedAudioMs());
            const int32_t lead = page.leadMs();
            char part[128];
            if (lead == LivePageSource::kNoLead)
                std::snprintf(part, sizeof part, " page%d=%dms(sound=%lldms lead=none)", w.id, age, sound);
            else
                std::snprintf(part, sizeof part, " page%d=%dms(sound=%lldms lead=%+dms skew=%+dms)", w.id, age, sound,
                              lead, page.skewMs());
            text += part;
            ages[i] = age;
            maxAge = std::max(maxAge, age);
        }
    }
    const int32_t alignment = ageAlignment_.pass(maxAge);
    // Faster windows wait for the slowest: clips and pages hold their pictures and sound
    // back, the desk the window's entry. Guests keep their own timing.
    std::vector<std::pair<int32_t, int32_t>> deskDelays;
    for (size_t i = 0; i < sceneWindows.size(); ++i) {
        LiveComposedWindow& window = sceneWindows[i];
        // Each window waits for the difference to the common delay: with 120 ms alignment a page
        // 40 ms old waits 80 ms and a camera 120 ms old not at all. A window older than the
        // alignment gets 0.
        const int32_t delay =
            window.spec.kind == kLiveSourceGuest ? 0 : std::max(0, alignment - ages[i]);
        deskDelays.emplace_back(window.spec.id, delay);
        // Clips take the delay in seconds, pages in milliseconds: 80 ms is passed as 0.08 here.
        if (window.run.clip)
            window.run.clip->setSoundDelay(delay / 1000.0);
        if (window.run.page)
            window.run.page->setSoundDelayMs(delay);
    }
    {
        std::lock_guard lock(audioDeviceLock);
        if (desk_) {
            // A single window's sound is held back by at most 1000 ms.
            for (const auto& [id, delay] : deskDelays)
                desk_->setWindowDelayMs(id, std::min(delay, 1000));
            desk_->setDelayMs(alignment);
        }
    }
    if (!text.empty() || alignment > 0) {
        char tail[32];
        std::snprintf(tail, sizeof tail, " align=%dms", alignment);
        std::fprintf(stderr, "[LiveAge]%s%s\n", text.c_str(), tail);
    }
    if (live.load() && (!recording.load() || armed.load())) {
        // Compares the time since going live with the sound encoded so far. A positive figure
        // means the sound is behind: 10.000 s against 9.950 s prints +50ms.
        const double video = double(nowNs() - liveStartNs.load()) / 1e9;
        const double sound = double(audioEncoder_.encodedSamples()) / LiveAudioEncoder::kOutRate;
        std::fprintf(stderr, "[LiveSync] video=%.3fs sound=%.3fs diff=%+dms\n", video, sound,
                     static_cast<int>((video - sound) * 1000));
    }
}

// The compose thread's body: sets up graphics, reports through composeState, then draws one frame
// per slot until composeStop. GL objects are created, used and deleted on this thread, and the
// order of the steps within a frame matters.
void LiveEngineWin::ComposeLoop()
{
    platform::nameThisThread(preview ? "live-preview" : "live-compose");
    // Marks this thread as the engine's own for PostToRenderThread. The destructor clears the mark
    // on every way out, early returns and exceptions included.
    struct Composing {
        explicit Composing(const LiveEngineWin* engine) { composingEngine = engine; }
        ~Composing() { composingEngine = nullptr; }
    } composing(this);
    LiveReadback readback;
    // The desk starts with every preview and a stop cleared its peers: the guests go to it
    // afresh, or a recording or stream after the first would carry their pictures only.
    deskPeers_.clear();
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
            // Held while the shared context is made, so the pointer read from the share cannot be
            // exchanged halfway through.
            std::lock_guard lock(camShareProgram->shareLock);
            if (camShareProgram->programContext)
                shares = made = init(*context_, camShareProgram->programContext);
        }
        // If sharing is impossible or fails, a fresh context without sharing is tried; the preview
        // then works from copied pictures.
        if (!made) {
            context_ = std::make_unique<tarnwick::GlContext>();
            made = init(*context_, nullptr);
        }
        if (!made || !context_->makeCurrent()) {
            failGraphics();
            return;
        }
        sharesGpu_ = shares;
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
        blackTexture = renderer_->uploadTexture(0, black, 1, 1);

        // Offered only now, with context and renderer both ready, so a preview cannot share with a
        // half-built one.
        if (!preview && camShare)
            camShare->setProgramContext(context_.get());
        // Releases StartPreview. An exception after this point no longer counts as a failed start.
        composeState.store(1);

        std::vector<uint8_t> delivery(size_t(width) * size_t(height) * 4);
        ChooseCompositor();
        renderer_->bindFramebuffer();
        const bool async = readback.setup(width, height, allowAsyncReadback.load());
        std::fprintf(stderr, "[LiveGL] readback: %s\n", async ? "asynchronous" : "blocking (no pixel buffers)");

        const int64_t periodUs = composeFramePeriodUs(canvas.fps);
        LiveEncoderSlots encoderSlots(composeFillCap(canvas.fps));
        // Encoding beside composing: the next frame is drawn while this one is encoded.
        // Ends (its queue encoded) with this loop, before the stop flushes the encoder.
        LiveEncoderThread encoderThread(videoEncoder_, [this](AVPacket* p) { return writeVideoPacket(p, true); });
        const int64_t startNs = nowNs();
        // The slot grid starts here: slot n begins n periods after startNs, which keeps rounding
        // and late frames from adding up.
        slotGridStartNs_.store(startNs);
        slotGridPeriodNs_.store(periodUs * 1000);
        int64_t frameIndex = 0;
        int64_t lastAgePassNs = startNs;
        int64_t lastStatsNs = startNs;
        bool wasIdle = false;
        int64_t frameStartNs = startNs;

        while (!composeStop.load()) {
            // A resting preview still draws the frames that answer a frame-slot request:
            // the desk asks it for the places of the program scene's frame too.
            if (preview && idle.load() && frameSlotRequest.load() == 0) {
                // Told once on going to rest, so the program engine stops publishing for a preview
                // that does not draw.
                if (!wasIdle && camShareProgram)
                    camShareProgram->previewActive.store(false);
                wasIdle = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;
            }
            if (preview && camShareProgram && (wasIdle || !camShareProgram->previewActive.load()))
                camShareProgram->previewActive.store(true);
            wasIdle = false;
            const int64_t previousStartNs = frameStartNs;
            frameStartNs = nowNs();
            // Seconds between the starts of two drawn frames. After a rest it covers the whole
            // rest, as resting passes do not move frameStartNs.
            const double frameDelta = double(frameStartNs - previousStartNs) / 1e9;

            // Tasks come before the scene work, so what they change shows in this same frame.
            RunRenderTasks();

            // Scene work first: the cameras a new scene shows are asked for in its first frame.
            ApplyPendingScene();
            ApplyPendingFrame();
            ApplyPreparedScene();
            // The sources' new pictures of this frame are counted from here.
            sourcesDue_ = sourcesMoved_ = 0;
            PullOwnCameraPicture();
            if (camShare && !preview) {
                camShare->cameraIndex.store(cameraIndex.load());
                camShare->cameraEnabled.store(cameraEnabled.load());
            }
            pullCameras();
            if (preview)
                TakeSharedPictures();
            SyncGuestPeers();
            UploadLayerPictures();
            CollectLoadedPictures();
            WaitForProgramPages();
            PullWindowPictures();
            PullStreamPictures();
            PullFrameClip();
            PullOutgoingPictures();
            // The pictures just pulled are the ones the preview may draw this frame.
            if (!preview) {
                PublishSharedPictures();
                DeleteRetiredTextures(nowNs(), false);
                if (nowNs() - lastStatsNs >= 1000000000LL) {
                    lastStatsNs = nowNs();
                    call_.requestStats();
                }
            }
            if (nowNs() - lastAgePassNs >= 2000000000LL) {
                lastAgePassNs = nowNs();
                agePass();
            }
            // Studios are rendered after the window pictures were pulled, because their screens
            // show those pictures, and before the canvas that shows the studios is drawn.
            RenderStudioWindows(width, height);
            SyncAdPictures();

            // A live fade that ended lets its outgoing scene go, whichever path draws the frame.
            if (outgoing.active && !holdOn && !fadeCoverRunning)
                ReleaseOutgoingScene();
            // A held switch that is ready ends before the CPU draws: the CPU lays the held
            // picture over the whole frame, so a check after drawing would put one frozen
            // picture more on air than the GPU path, which leaves it out of the frame that
            // ends the hold (four repeated pictures at a cut at 30 fps instead of three).
            if (holdOn && !outgoing.active && holdCpu_)
                CheckSceneHold(width, height, false);
            // Decides who draws this frame: the GPU, the CPU alone, the CPU repeating a held
            // picture, or the CPU with GPU layers laid on top.
            const CpuFramePlan plan = PlanCpuFrame(width);
            // The picture delivered is the CPU's (with the GPU path's layers laid over it).
            const bool cpuFrame = plan != CpuFramePlan::Gpu;
            if (plan == CpuFramePlan::Held) {
                DrawCpuHold(width, height);
                cpuFramesWhole.fetch_add(1);
            } else if (plan == CpuFramePlan::Whole) {
                DrawCpuFrame(width, height);
                cpuLayers_ = true;
                DrawProgramFrame(width, height, frameDelta);
                cpuLayers_ = false;
                cpuFramesWhole.fetch_add(1);
                CheckSceneHold(width, height, false); // the hold of a live fade
            } else {
                cpuUnderLayers_ = plan == CpuFramePlan::UnderLayers;
                DrawProgramFrame(width, height, frameDelta);
                if (cpuUnderLayers_) {
                    // The rasteriser draws the layers on its threads while the CPU draws
                    // what lies under them.
                    glFlush();
                    DrawCpuFrame(width, height);
                    LayGpuLayersOverCpu(width, height);
                }
                cpuUnderLayers_ = false;
                CheckSceneHold(width, height, true);
            }

            // Stamps count from going live (or from arming a recording).
            const bool feeds = live.load() && (!recording.load() || armed.load());
            // The stamp is the slot's start relative to going live, in microseconds. With a period
            // of 40000 us, slot 100 and a live start 2 s after startNs it is 4,000,000 - 2,000,000
            // = 2,000,000. Taking it from the slot and not from the clock keeps the spacing even.
            const LiveReadback::Frame drawn{(periodUs * frameIndex * 1000 + startNs - liveStartNs.load()) / 1000,
                                            frameIndex, feeds};
            // An asynchronous readback can return an earlier frame than the one just drawn, or
            // none yet; `got` carries the stamp, slot and live flag of the frame that really came
            // back.
            LiveReadback::Frame got;
            bool have = false;
            const uint8_t* picture = delivery.data();
            // The CPU's picture is handed to the encoder and the monitor as it is, uncopied.
            std::shared_ptr<const void> pictureKeep;
            if (cpuFrame) {
                // A GPU frame still in the pixel buffers is older than this one: dropped.
                readback.discardPending();
                got = drawn;
                have = true;
                picture = cpuPicture();
                pictureKeep = cpuPictureKeep();
            } else {
                have = readback.readTopDown(drawn, got, delivery.data());
            }
            renderer_->bindDefaultFramebuffer();
            if (have) {
                deliver(picture, width, height, pictureKeep);
                // Kept for later use without copying: a CPU picture stays alive through
                // lastProgramKeep_, a GPU one lies in the delivery buffer, which lasts as long as
                // the loop.
                lastProgramPicture = picture;
                lastProgramKeep_ = pictureKeep;
                lastProgramWidth = width;
                lastProgramHeight = height;
                programReadOnce = true;
                // The encoders open when going live; until then no picture feeds a stream.
                const bool moved = ProgramPictureMoved();
                // Gives the encoder this picture for its slot and can fill slots left out with
                // repeats. The picture must have been drawn while live, and the engine must be
                // live still. The first function computes a slot's stamp by the same formula as
                // above.
                encoderSlots.deliver(
                    got.index, got.stampUs, got.feedsStream && live.load(),
                    [&](int64_t slot) { return (periodUs * slot * 1000 + startNs - liveStartNs.load()) / 1000; },
                    [&](int64_t stampUs) {
                        repeatedSlots.fetch_add(1);
                        return encoderThread.repeat(stampUs);
                    },
                    [&](int64_t stampUs) {
                        // A picture that did not change counts as repeated as well, though it is
                        // encoded anew.
                        repeatedSlots.fetch_add(moved ? 0 : 1);
                        return encoderThread.encode(picture, width, height, stampUs, pictureKeep);
                    });
            }
            PublishWindowStatus();

            const ComposePace pace = paceAfterFrame(frameIndex, startNs, periodUs, nowNs());
            // Going from slot 10 to 13 means that two slots, 11 and 12, were skipped; going to 11
            // adds nothing.
            slotsSkipped.fetch_add(pace.frameIndex - frameIndex - 1);
            frameIndex = pace.frameIndex;
            // A frame that is already late starts the next one without waiting.
            if (pace.wait)
                SleepUntilFrame(pace.wakeNs);
        }

        // The pointer may lead into the delivery buffer, which ends with this block.
        lastProgramPicture = nullptr;
        lastProgramKeep_.reset();
        readback.release();
        backgroundCpu_.reset();
        frameCpu_.reset();
        backgroundCpuTexture_ = frameCpuTexture_ = 0;
        // From here on everything that owns GL objects is released while the context is still
        // current; renderer and context go last.
        releaseTextureTargets();
        releaseLayerTextures();
        if (projector_)
            projector_->close();
        // Withdrawn before the context is released, so a preview starting now does not try to
        // share with it.
        if (!preview && camShare)
            camShare->setProgramContext(nullptr);
        if (preview && camShareProgram) {
            camShareProgram->previewSharesGpu.store(false);
            camShareProgram->previewActive.store(false);
        }
        sharesGpu_ = false;
        sharedCopy_.clear();
        for (auto& [id, cam] : cameraTextures)
            if (cam.texture)
                glDeleteTextures(1, &cam.texture);
        cameraTextures.clear();
        if (whiteTexture)
            glDeleteTextures(1, &whiteTexture);
        if (blackTexture)
            glDeleteTextures(1, &blackTexture);
        blackTexture = 0;
        renderer_->release();
        renderer_.reset();
        context_->release();
        context_.reset();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "[live-win] compose thread failed: %s\n", e.what());
        // Only a failure before the start was reported becomes a graphics error; a later one is
        // logged and ends the thread.
        if (composeState.load() == 0)
            failGraphics();
    } catch (...) {
        std::fprintf(stderr, "[live-win] compose thread failed\n");
        if (composeState.load() == 0)
            failGraphics();
    }
}

} // namespace tarnwicklive
