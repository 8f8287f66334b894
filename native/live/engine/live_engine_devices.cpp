// Device and audio controls: the own camera, the microphone and the extra microphones, the
// monitor output, the sound engine, gains and routing on the desk, the device lists and
// the AAC bitrate. Opening and closing devices runs on the "camera" and "audio" queues;
// a task finds the device generation changed when a preview start or stop came after it
// was posted, and then does nothing.
#include "live/engine/live_engine_win.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "live/capture/device_list_entry.h"
#include "live/guests/live_guest_source_win.h"

namespace tarnwicklive {

namespace {

// Polls of 10 ms each, so startMicLocked waits about one second at most for the first samples.
constexpr int kMicFirstSamplesPolls = 100;

// A tag shorter than the prefix compares unequal, so "wi" does not match "win:" and no length
// check is needed first.
bool deviceTagStarts(const std::string& tag, const char* prefix)
{
    return tag.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

} // namespace

// ---------------------------------------------------------------- own camera (cameraLock)

bool LiveEngineWin::openOwnCameraOn(int32_t index)
{
    // OpenOwnCamera takes no index, so the choice reaches it through cameraIndex and has to be
    // stored first.
    cameraIndex.store(index);
    return OpenOwnCamera();
}

void LiveEngineWin::SetCameraEnabled(bool on)
{
    // Stored even while no preview runs, so the choice is kept although no device is touched then.
    cameraEnabled.store(on);
    if (!previewRunning.load())
        return;
    const int32_t generation = deviceGeneration.load();
    cameraQueue_.post([this, on, generation] {
        std::lock_guard lock(cameraLock);
        // Checked only once cameraLock is held, because the preview may stop while this task waits
        // in the queue or for the lock.
        if (deviceGeneration.load() != generation)
            return;
        if (on)
            OpenOwnCamera();
        else
            StopOwnCamera();
    });
}

// True means only that the restart was queued; whether the camera opened again is not reported
// here.
bool LiveEngineWin::RestartCamera()
{
    if (!previewRunning.load() || !cameraEnabled.load())
        return false;
    const int32_t generation = deviceGeneration.load();
    cameraQueue_.post([this, generation] {
        std::lock_guard lock(cameraLock);
        if (deviceGeneration.load() != generation)
            return;
        StopOwnCamera();
        OpenOwnCamera();
    });
    return true;
}

// A negative index counts as 0 and the current index is a no-op. With the camera switched off only
// the index is stored, for the next opening; otherwise the queued task closes the old camera and
// opens the new one.
void LiveEngineWin::SetCameraDevice(int32_t index)
{
    if (!previewRunning.load())
        return;
    if (index < 0)
        index = 0;
    const int32_t old = cameraIndex.load();
    if (index == old)
        return;
    if (!cameraEnabled.load()) {
        cameraIndex.store(index);
        return;
    }
    const int32_t generation = deviceGeneration.load();
    cameraQueue_.post([this, index, old, generation] {
        std::lock_guard lock(cameraLock);
        if (deviceGeneration.load() != generation || preview)
            return;
        // The old camera is closed before the new one is tried, so a failed attempt has to open
        // the old index again.
        StopOwnCamera();
        cameraIndex.store(index);
        bool ok = openOwnCameraOn(index);
        if (!ok) {
            // Back to the camera that worked.
            cameraIndex.store(old);
            ok = openOwnCameraOn(old);
        }
        // False only when both the new and the old camera failed to open. The flip is read from
        // ownCamera_ only after a successful open.
        cameraRunning.store(ok);
        if (ok)
            cameraFlipV.store(ownCamera_->flipV());
    });
}

void LiveEngineWin::SwitchCamera(bool front)
{
    // Goes by position in the device list, 1 for front and 0 for back, not by where the camera
    // really faces.
    SetCameraDevice(front ? 1 : 0);
}

void LiveEngineWin::SetBrightness(double value)
{
    brightness.store(value);
}

// Starts a listing whose result takeDeviceList hands out later. The queued task keeps references
// to text and ready, so both must outlive it; the callers pass members of the engine, never
// locals.
void LiveEngineWin::gatherDeviceList(std::vector<DeviceListEntry> (LiveSourceFactory::*list)(), std::string& text,
                                     bool& ready)
{
    {
        // Clearing ready first keeps a poll from taking the previous list as the answer to this
        // request.
        std::lock_guard lock(deviceListLock);
        ready = false;
    }
    assetQueue_.post([this, list, &text, &ready] {
        // The devices are listed before deviceListLock is taken, so a slow listing does not hold
        // up a caller that polls for the result.
        const std::string listed = formatDeviceList(((*factory_).*list)());
        std::lock_guard lock(deviceListLock);
        text = listed;
        ready = true;
    });
}

// Hands each finished list out once: ready is cleared on success, so the next poll gives false
// until another listing is done. On false, out is left untouched.
bool LiveEngineWin::takeDeviceList(std::string& text, bool& ready, std::string& out)
{
    std::lock_guard lock(deviceListLock);
    if (!ready)
        return false;
    out = text;
    ready = false;
    return true;
}

void LiveEngineWin::AvailableCamerasAsync()
{
    gatherDeviceList(&LiveSourceFactory::listCameras, cameraListText, camerasReady);
}

bool LiveEngineWin::AvailableCamerasResult(std::string& out)
{
    return takeDeviceList(cameraListText, camerasReady, out);
}

// ---------------------------------------------------------------- microphones (audioDeviceLock)

void LiveEngineWin::startMicLocked()
{
    // The caller holds audioDeviceLock. micLock_ covers only the moment mic_ is filled, because
    // SetMicMuted reads mic_ without audioDeviceLock.
    if (!mic_) {
        auto made = factory_->makeMicCapture();
        if (!made)
            return;
        std::lock_guard lock(micLock_);
        mic_ = std::move(made);
    }
    // Picks up a mute that was set before the capture existed, and does so before the device
    // starts.
    mic_->setMuted(micMuted.load());
    // The same capture object is used for every device, so it is stopped before it starts on the
    // newly selected one.
    mic_->stop();
    if (!mic_->start(selectedMic.load())) {
        std::fprintf(stderr, "[LiveMic] microphone %d did not open\n", selectedMic.load());
        return;
    }
    // Reached only after a successful start. The desk gets a plain pointer while mic_ keeps the
    // ownership, so the capture must live as long as the desk uses it.
    desk_->setMicCapture(mic_.get());
    desk_->markMicStarted();
    // Returns as soon as samples arrive and goes on without them after the last poll.
    // audioDeviceLock stays held meanwhile, so others who need it wait too.
    for (int i = 0; i < kMicFirstSamplesPolls && !mic_->hasSamples(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void LiveEngineWin::stopAudioDevicesLocked()
{
    if (mic_)
        mic_->stop();
    for (int32_t slot = 0; slot < 3; ++slot) {
        // Passing nullptr takes the capture off the desk and gives back the one it held, so the
        // desk no longer has it when it is stopped.
        std::shared_ptr<LiveExtraMicPort> held = desk_ ? desk_->setExtraMicCapture(slot, nullptr) : nullptr;
        if (held)
            held->stop();
        // Catches a capture the desk did not hand back, as when there is no desk; the comparison
        // avoids stopping the same one twice.
        if (extraMics_[slot].mic && extraMics_[slot].mic != held)
            extraMics_[slot].mic->stop();
        extraMics_[slot] = {};
    }
    if (desk_)
        desk_->stop();
    if (monitorOutput_) {
        monitorOutput_->stop();
        monitorOutput_.reset();
    }
}

// Lists the microphones anew on each call. A negative id that is not in the list reads
// "Automatic"; any other id not found, such as an unplugged device, reads "Microphone".
std::string LiveEngineWin::CurrentMic()
{
    const int32_t selected = selectedMic.load();
    for (const DeviceListEntry& entry : factory_->listMicrophones())
        if (entry.id == selected)
            return entry.name;
    return selected < 0 ? "Automatic" : "Microphone";
}

void LiveEngineWin::SetMicSource(int32_t id)
{
    // The exchange stores the id and tells whether it changed in one step; choosing the same id
    // again does not reopen the device.
    if (selectedMic.exchange(id) == id)
        return;
    // While live the running microphone stays; the id counts from its next start.
    if (!previewRunning.load() || live.load())
        return;
    const int32_t generation = deviceGeneration.load();
    audioQueue_.post([this, generation] {
        std::lock_guard lock(audioDeviceLock);
        // live is checked again because the stream may have started after the task was queued.
        if (deviceGeneration.load() != generation || live.load())
            return;
        startMicLocked();
    });
}

void LiveEngineWin::SetMicMuted(bool on)
{
    // Stored before the lock is taken: if mic_ is still empty here, startMicLocked reads the new
    // value once it has made the capture.
    micMuted.store(on);
    std::lock_guard lock(micLock_);
    if (mic_)
        mic_->setMuted(on);
}

// Reopens the selected microphone even when the id has not changed, and also while live, so an id
// chosen during the stream takes effect here. True means queued, not opened.
bool LiveEngineWin::RetryMic()
{
    if (!previewRunning.load())
        return false;
    const int32_t generation = deviceGeneration.load();
    audioQueue_.post([this, generation] {
        std::lock_guard lock(audioDeviceLock);
        if (deviceGeneration.load() != generation)
            return;
        startMicLocked();
    });
    return true;
}

void LiveEngineWin::AvailableMicsAsync()
{
    gatherDeviceList(&LiveSourceFactory::listMicrophones, micListText, micsReady);
}

bool LiveEngineWin::AvailableMicsResult(std::string& out)
{
    return takeDeviceList(micListText, micsReady, out);
}

void LiveEngineWin::SetExtraMic(int32_t slot, int32_t device, bool stream, bool monitor, double gain)
{
    if (preview || slot < 0 || slot > 2)
        return;
    // Routing changes on the desk at once, ahead of the queued task, so a switch does not wait for
    // a device to open.
    if (LiveDeskPort* d = deskView_.load())
        d->setExtraMicRouting(slot, stream, monitor);
    if (!previewRunning.load())
        return;
    const int32_t generation = deviceGeneration.load();
    audioQueue_.post([this, slot, device, stream, monitor, gain, generation] {
        std::lock_guard lock(audioDeviceLock);
        if (deviceGeneration.load() != generation)
            return;
        extraMicTask(slot, device, stream, monitor, gain);
    });
}

void LiveEngineWin::extraMicTask(int32_t slot, int32_t device, bool stream, bool monitor, double gain)
{
    // A NaN gain would turn the whole mix to NaN; it leaves the capture's gain as it is.
    const bool gainGiven = std::isfinite(gain);
    // A gain of 3.5 becomes 2.0 and -1 becomes 0.0. A NaN gives 1.0, which is used only for a
    // newly opened capture.
    const double clamped = gainGiven ? std::clamp(gain, 0.0, 2.0) : 1.0;
    ExtraMicSlot& entry = extraMics_[slot];
    // Same device and already open, or -2 (no device) and already empty: only gain and routing
    // change, and the sound is not interrupted. A device that failed earlier has no mic here and
    // falls through to a new attempt.
    if (device == entry.device && (device == -2 || entry.mic)) {
        if (entry.mic && gainGiven)
            entry.mic->setGain(clamped);
        desk_->setExtraMicRouting(slot, stream, monitor);
        return;
    }
    const std::shared_ptr<LiveExtraMicPort> held = desk_->setExtraMicCapture(slot, nullptr);
    if (held)
        held->stop();
    if (entry.mic && entry.mic != held)
        entry.mic->stop();
    entry.mic.reset();
    entry.device = device;
    if (device == -2)
        return;
    std::shared_ptr<LiveExtraMicPort> mic = factory_->makeExtraMic(device);
    if (mic)
        mic->setGain(clamped);
    if (!mic || !mic->start()) {
        // The slot stays empty with the device noted, so the same request tries again.
        const std::string why = mic ? mic->errorText() : std::string("no microphone capture here");
        // Logged numbers start at 2, so slot 0 appears as extra mic 2 and slot 2 as extra mic 4.
        std::fprintf(stderr, "[LiveMic] extra mic %d (device %d) failed: %s\n", slot + 2, device, why.c_str());
        return;
    }
    entry.mic = mic;
    // The desk gets the capture only after it has started, so a device that failed is never
    // attached.
    desk_->setExtraMicCapture(slot, mic);
    desk_->setExtraMicRouting(slot, stream, monitor);
    std::fprintf(stderr, "[LiveMic] extra mic %d open (device %d)\n", slot + 2, device);
}

// Gives -2 for a slot outside 0 to 2. It takes audioDeviceLock and so may wait while a microphone
// is being opened.
int32_t LiveEngineWin::extraMicDevice(int32_t slot)
{
    if (slot < 0 || slot > 2)
        return -2;
    std::lock_guard lock(audioDeviceLock);
    return extraMics_[slot].device;
}

// ---------------------------------------------------------------- monitor and sound settings

void LiveEngineWin::SetMonitorAudio(bool on)
{
    if (preview)
        return;
    if (LiveDeskPort* d = deskView_.load())
        d->setMonitorOn(on);
    const int32_t generation = deviceGeneration.load();
    audioQueue_.post([this, on, generation] {
        std::lock_guard lock(audioDeviceLock);
        if (deviceGeneration.load() != generation)
            return;
        monitorTask(on);
    });
}

void LiveEngineWin::monitorTask(bool on)
{
    if (on) {
        if (!monitorOutput_)
            monitorOutput_ = factory_->makeMonitorOutput();
        // An output that already runs is left alone, so switching on twice does not restart it.
        if (monitorOutput_ && !monitorOutput_->running())
            monitorOutput_->start([this](float* samples, int32_t frames) {
                // The desk is looked up for every block instead of being captured, so the callback
                // copes with there being none.
                if (LiveDeskPort* d = deskView_.load())
                    d->pullDeviceAudio(samples, frames);
            });
        std::fprintf(stderr, "[LiveMon] monitor ON (mic monitor and each window's own monitor switch still decide "
                             "what is heard)\n");
        return;
    }
    if (monitorOutput_) {
        monitorOutput_->stop();
        // Dropping the output makes the next switch-on ask the factory for a new one.
        monitorOutput_.reset();
        std::fprintf(stderr, "[LiveMon] monitor OFF\n");
    }
}

bool LiveEngineWin::monitorRunning()
{
    std::lock_guard lock(audioDeviceLock);
    return monitorOutput_ && monitorOutput_->running();
}

void LiveEngineWin::SetMicMonitor(bool on)
{
    if (LiveDeskPort* d = deskView_.load())
        d->setMicToMonitor(on);
}

void LiveEngineWin::SetSoundEngine(const std::string& backend, int32_t monitorBufferMs, bool keepInStep,
                                   const std::string& guestCushion)
{
    factory_->setAudioBackend(backend);
    factory_->setMonitorBufferMs(monitorBufferMs);
    if (LiveDeskPort* d = deskView_.load())
        d->setKeepInStep(keepInStep);
    // Called on the class, not on an object, so the cushion is not tied to this engine.
    LiveGuestSourceWin::setGuestCushion(guestCushion);
    // Zero or less is logged as the device default, though the factory is given the number as it
    // came.
    const std::string buffer = monitorBufferMs <= 0 ? std::string("device default") : std::to_string(monitorBufferMs);
    std::fprintf(stderr, "[LiveMix] sound engine: %s, monitor buffer %s, keep in step %s, guest cushion %s\n",
                 backend.c_str(), buffer.c_str(), keepInStep ? "on" : "off", guestCushion.c_str());
}

// Tags are "mic", "guest:" plus a guest key, or "win:" plus a window id. Only the window gain is
// clamped here, to 0 to 2; the other two go to the desk as given.
void LiveEngineWin::SetSourceGain(const std::string& tag, double gain)
{
    // A NaN gain turns the mix to NaN and the AAC encoder then refuses every block.
    if (!std::isfinite(gain))
        return;
    LiveDeskPort* d = deskView_.load();
    if (!d)
        return;
    if (tag == "mic")
        d->setMicGain(gain);
    if (tag.size() >= 6 && deviceTagStarts(tag, "guest:"))
        d->setGuestGain(tag.substr(6), static_cast<float>(gain));
    if (tag.size() >= 4 && deviceTagStarts(tag, "win:")) {
        const std::string number = tag.substr(4);
        char* end = nullptr;
        // strtol sets errno on overflow but does not clear it, so an old ERANGE would otherwise
        // reject a good number.
        errno = 0;
        const long id = std::strtol(number.c_str(), &end, 10);
        // "win:12" gives 12 and negative ids pass too, while "win:abc" has no digits and is
        // ignored. Where long has 32 bits, ERANGE catches numbers that are too large; where it has
        // 64, the two limits do.
        const bool read = end != number.c_str() && errno != ERANGE && id >= std::numeric_limits<int32_t>::min() &&
                          id <= std::numeric_limits<int32_t>::max();
        if (read)
            d->setGain(static_cast<int32_t>(id), std::clamp(gain, 0.0, 2.0));
    }
}

void LiveEngineWin::SetCallsBus(bool present, bool stream, bool monitor, double gain)
{
    // A gain that is not finite drops the whole call, so the three switches keep their earlier
    // state as well.
    if (!std::isfinite(gain))
        return;
    if (LiveDeskPort* d = deskView_.load())
        d->setCallsBus(present, stream, monitor, static_cast<float>(gain));
}

void LiveEngineWin::SetPeerListen(const std::string& slot, bool on)
{
    if (LiveDeskPort* d = deskView_.load())
        d->setPeerListen(slot, on);
}

void LiveEngineWin::SetPeerMuted(const std::string& slot, bool muted)
{
    if (LiveDeskPort* d = deskView_.load())
        d->setPeerMuted(slot, muted);
}

void LiveEngineWin::SetTalkback(bool on)
{
    talkback.store(on);
    call_.setTalkback(on);
    // Guests hear the host only with both switches on: talkback on and micToGuests off gives
    // false. Each setter stores its own flag first and then combines both, so they may be called
    // in either order.
    if (LiveDeskPort* d = deskView_.load())
        d->setHostMicToGuests(talkback.load() && micToGuests.load());
}

void LiveEngineWin::SetMicToGuests(bool on)
{
    micToGuests.store(on);
    call_.setMicToGuests(on);
    if (LiveDeskPort* d = deskView_.load())
        d->setHostMicToGuests(talkback.load() && micToGuests.load());
}

std::string LiveEngineWin::SourceLevels()
{
    LiveDeskPort* d = deskView_.load();
    return d ? d->diagnostics() : std::string();
}

std::string LiveEngineWin::SoundDiagnostics()
{
    std::string text = "Sound engine: " + factory_->audioBackendChoice() + " (as chosen)\n";
    text += factory_->micOpenLine() + "\n";
    text += factory_->monitorOpenLine() + "\n";
    text += "\nMicrophones seen:\n";
    for (const DeviceListEntry& entry : factory_->listMicrophones()) {
        std::string name = entry.name;
        // Control characters become spaces so that a line break in a device name cannot split its
        // line. The cast matters: bytes of 0x80 and above, as in UTF-8 names, could be negative as
        // plain char and would be blanked too.
        for (char& c : name)
            if (static_cast<unsigned char>(c) < 0x20)
                c = ' ';
        text += "  " + std::to_string(entry.id) + ": " + name + "\n";
    }
    return text;
}

// Takes bits per second and stores whole kilobits, rounded down: 192000 gives 192 and 127999 gives
// 127. Zero or less falls back to 128.
void LiveEngineWin::SetAudioBitrate(int64_t bitsPerSecond)
{
    if (bitsPerSecond <= 0) {
        audioBitrateKbps.store(128);
        return;
    }
    const int64_t kbps = bitsPerSecond / 1000;
    // Capped before the cast, since a huge 64-bit value would not fit into int32_t.
    audioBitrateKbps.store(static_cast<int32_t>(std::min<int64_t>(kbps, std::numeric_limits<int32_t>::max())));
}

} // namespace tarnwicklive
