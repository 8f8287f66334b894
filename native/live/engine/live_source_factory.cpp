#include "live/engine/live_source_factory.h"

#include <algorithm>
#include <mutex>

#include "live/capture/live_camera_list.h"
#include "live/engine/live_cef_page_source.h"
#include "live/engine/live_mix_desk_port.h"
#include "live/engine/live_own_camera.h"
#include "live/engine/live_standard_cameras.h"
#include "live/engine/live_standard_sources.h"
#include "live/engine/live_standard_devices.h"
#include "live/engine/live_studio3d_source.h"
#include "live/sources/live_clip_share.h"
#include "live/sources/live_music_source_win.h"

namespace tarnwicklive {

namespace {

// The projector is a window of the embedding's window service, which an engine gets from
// its plug-in registrar (LiveEngineWin::projectorWindows); an engine made without one has
// no screen to open it on.
class UnavailableLiveProjector final : public LiveProjectorPort {
public:
    bool isOpen() const override { return false; }
    void present(const uint8_t*, int32_t, int32_t) override {}
    void close() override {}
};

// Delivers no picture and leaves the caller's record untouched. pullAudio is not redefined here,
// so a mixer pulling from it gets the silence written by LiveNetworkSource.
class UnavailableLiveNetwork final : public LiveNetworkSource {
public:
    void start() override {}
    void stop() override {}
    bool currentPicture(LiveSourcePicture&) override { return false; }
};

// Reports itself closed from the start, so a caller that checks isClosed need not wait for a first
// texture.
class UnavailableLiveScreen final : public LiveScreenSource {
public:
    bool currentTexture(uint32_t&, int32_t&, int32_t&) override { return false; }
    bool isClosed() const override { return true; }
    void releaseGl() override {}
    void stopCapture() override {}
};

class StandardLiveSourceFactory final : public LiveSourceFactory {
public:
    std::shared_ptr<LiveClipSource> makeClipSource() override { return makeStandardClipSource(); }
    std::shared_ptr<LiveClipSource> makeClipSourceFor(const void* owner, bool onAir) override
    {
        return makeStandardClipSource(owner, onAir);
    }
    std::shared_ptr<LiveClipSource> takeShownClip(const void* owner, bool onAir, const std::vector<std::string>& paths,
                                                  bool loop) override
    {
        return takeStandardShownClip(owner, onAir, paths, loop);
    }
    bool clipShown(const void* owner, const std::vector<std::string>& paths, bool loop) override
    {
        // Asked by the program engine alone, for the scene it prepares.
        return LiveClipShare::process().shownByOthers(paths, loop, owner, true);
    }
    std::shared_ptr<LivePageSource> makePageSource() override { return std::make_shared<LiveCefPageSource>(); }
    std::unique_ptr<LiveDeskPort> makeDesk() override { return std::make_unique<LiveMixDeskPort>(); }
    std::unique_ptr<LiveCameraPool> makeCameraPool() override { return makeStandardCameraPool(); }
    std::unique_ptr<LiveProjectorPort> makeProjector() override { return std::make_unique<UnavailableLiveProjector>(); }
    std::shared_ptr<LiveNetworkSource> makeNetworkSource(const std::string& url) override
    {
        return makeStandardNetworkSource(url);
    }
    std::shared_ptr<LiveNetworkSource> makeNetworkSourceFor(const std::string& url, bool onAir) override
    {
        return makeStandardNetworkSource(url, onAir);
    }
    std::shared_ptr<LiveScreenSource> makeScreenSource(const LiveScreenSettings& settings) override
    {
        return makeStandardScreenSource(settings);
    }

    // --- the sound devices over RtAudio and the settings they open with
    std::unique_ptr<LiveMicPort> makeMicCapture() override { return makeStandardMicCapture(); }
    std::shared_ptr<LiveExtraMicPort> makeExtraMic(int32_t device) override { return makeStandardExtraMic(device); }
    std::unique_ptr<LiveMonitorPort> makeMonitorOutput() override { return makeStandardMonitorOutput(); }
    std::vector<DeviceListEntry> listMicrophones() override { return listStandardMicrophones(); }
    // The order matters: the base class stores the name or its replacement, and audioBackendChoice
    // reads the stored value back, so the devices get "auto" for an unknown name and never the raw
    // text.
    void setAudioBackend(const std::string& name) override
    {
        LiveSourceFactory::setAudioBackend(name);
        setStandardAudioBackend(audioBackendChoice());
    }
    // Stored first and read back like the backend name: a request for 25 reaches the devices as
    // 20.
    void setMonitorBufferMs(int32_t ms) override
    {
        LiveSourceFactory::setMonitorBufferMs(ms);
        setStandardMonitorBufferMs(monitorBufferMs());
    }
    std::string micOpenLine() override { return standardMicOpenLine(); }
    std::string monitorOpenLine() override { return standardMonitorOpenLine(); }
};

} // namespace

// Owner and on-air flag are dropped, and the call goes to the virtual makeClipSource, so a factory
// that overrides just that one also serves this path.
std::shared_ptr<LiveClipSource> LiveSourceFactory::makeClipSourceFor(const void*, bool)
{
    return makeClipSource();
}

// Null means there was no shown clip to take over; it agrees with clipShown below, which answers
// false. A factory that overrides one should override the other to match.
std::shared_ptr<LiveClipSource> LiveSourceFactory::takeShownClip(const void*, bool, const std::vector<std::string>&,
                                                                 bool)
{
    return nullptr;
}

bool LiveSourceFactory::clipShown(const void*, const std::vector<std::string>&, bool)
{
    return false;
}

std::shared_ptr<LiveStudioSource> LiveSourceFactory::makeStudioSource()
{
    return std::make_shared<LiveStudio3dSource>();
}

std::shared_ptr<LiveMusicSourceWin> LiveSourceFactory::makeMusicSource(const std::string& id, const std::string& path,
                                                                       double gain, bool loop)
{
    return std::make_shared<LiveMusicSourceWin>(id, path, gain, loop);
}

namespace {

// These settings live at namespace level, not in a factory object, so a change made through one
// factory is seen by all others in the process. The lock covers both values, and the getters
// return copies so that no reference outlives it.
std::mutex liveSoundSettingsLock;
std::string liveSoundBackend = "auto";  // liveSoundSettingsLock
int32_t liveMonitorBufferMs = 20;       // liveSoundSettingsLock

} // namespace

// Null from this and the next two makers means the factory has no such device, so callers must
// test the result before using it.
std::unique_ptr<LiveMicPort> LiveSourceFactory::makeMicCapture()
{
    return nullptr;
}

std::shared_ptr<LiveExtraMicPort> LiveSourceFactory::makeExtraMic(int32_t)
{
    return nullptr;
}

std::unique_ptr<LiveMonitorPort> LiveSourceFactory::makeMonitorOutput()
{
    return nullptr;
}

// Made without a back end, so the camera uses the system's devices.
std::unique_ptr<LiveOwnCameraPort> LiveSourceFactory::makeOwnCamera()
{
    return std::make_unique<LiveOwnCamera>();
}

// A single entry with id -1 keeps the list from being empty when the factory cannot enumerate
// devices.
std::vector<DeviceListEntry> LiveSourceFactory::listMicrophones()
{
    return {{-1, "Automatic"}};
}

std::vector<DeviceListEntry> LiveSourceFactory::listCameras()
{
    return enumerateCameras();
}

void LiveSourceFactory::setAudioBackend(const std::string& name)
{
    // The comparison is exact and case-sensitive: "Pulse" is not known and is stored as "auto". A
    // bad name thus resets an earlier choice instead of keeping it.
    const bool known = name == "alsa" || name == "pulse" || name == "jack";
    std::lock_guard lock(liveSoundSettingsLock);
    liveSoundBackend = known ? name : "auto";
}

std::string LiveSourceFactory::audioBackendChoice()
{
    std::lock_guard lock(liveSoundSettingsLock);
    return liveSoundBackend;
}

void LiveSourceFactory::setMonitorBufferMs(int32_t ms)
{
    std::lock_guard lock(liveSoundSettingsLock);
    // Zero is an accepted value, not a sign of a missing one. Anything outside the four listed
    // values becomes 20, negatives included, without rounding to the nearest: 50 gives 20, not 60.
    liveMonitorBufferMs = (ms == 0 || ms == 20 || ms == 30 || ms == 60) ? ms : 20;
}

int32_t LiveSourceFactory::monitorBufferMs()
{
    std::lock_guard lock(liveSoundSettingsLock);
    return liveMonitorBufferMs;
}

std::shared_ptr<LiveNetworkSource> LiveSourceFactory::makeNetworkSource(const std::string&)
{
    return std::make_shared<UnavailableLiveNetwork>();
}

// Goes through the virtual makeNetworkSource, so an override of the plain maker is used here too,
// without the on-air flag.
std::shared_ptr<LiveNetworkSource> LiveSourceFactory::makeNetworkSourceFor(const std::string& url, bool)
{
    return makeNetworkSource(url);
}

std::shared_ptr<LiveScreenSource> LiveSourceFactory::makeScreenSource(const LiveScreenSettings&)
{
    return std::make_shared<UnavailableLiveScreen>();
}

// Two floats are written per frame, so 480 frames clear 960 values and the buffer must hold that
// many. A null buffer or a count of zero or less writes nothing.
void LiveNetworkSource::pullAudio(float* out, int32_t frames)
{
    if (out && frames > 0)
        std::fill_n(out, size_t(frames) * 2, 0.0f);
}

// Built on the first call, which C++ makes safe when several threads arrive together. Later calls
// share the same object, and the static pointer keeps it alive after callers let go of theirs.
std::shared_ptr<LiveSourceFactory> LiveSourceFactory::standard()
{
    static const auto factory = std::make_shared<StandardLiveSourceFactory>();
    return factory;
}

} // namespace tarnwicklive
