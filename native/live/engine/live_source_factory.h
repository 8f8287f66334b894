#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "live/capture/device_list_entry.h"
#include "live/engine/live_records.h"
#include "live/sources/live_yuv_planes.h"

namespace tarnwicklive {

class LiveCamCapture;
class LiveGuestSourceWin;
class LiveMusicSourceWin;
class LiveDeckLinkSourceWin;
class LiveExtraMicWin;
class LiveNetworkSource;

// One picture of a source: RGBA (rows top-down), or 4:2:0 planes (Y with U and V, or Y
// with one interleaved UV plane when nv12) that `keep` holds alive while the picture is
// used; plus the turn the clip was recorded with. Planes carry the colour matrix (601, 709
// or 2020) and range of their clip. RGBA is either owned (`rgba`) or borrowed from the
// source (`rgbaView`, valid until the source's next picture), so a stream picture is not
// copied once more on its way to the texture.
struct LiveShownPart;
struct LiveShownRgba;

struct LiveSourcePicture {
    std::vector<uint8_t> rgba;
    int32_t width = 0;
    int32_t height = 0;
    bool yuv = false;
    bool nv12 = false;
    const uint8_t* planeY = nullptr;
    const uint8_t* planeU = nullptr; // the UV plane when nv12
    const uint8_t* planeV = nullptr;
    int32_t strideY = 0;
    int32_t strideUV = 0;
    std::shared_ptr<const void> keep;
    int32_t rotation = 0;
    // A stored pixel's width over its height: a window places the picture at
    // width * sampleAspect by height.
    double sampleAspect = 1.0;
    int32_t matrix = 709;
    bool fullRange = false;
    const uint8_t* rgbaView = nullptr;
    // Parts of a clip's picture converted at the sizes windows asked for (alive with `keep`).
    const std::vector<LiveShownRgba>* shown = nullptr;

    const uint8_t* rgbaData() const { return rgbaView ? rgbaView : rgba.data(); }
    // The planes of a 4:2:0 picture as the colour passes take them.
    LiveYuvPlanes planes() const
    {
        LiveYuvPlanes p;
        p.y = planeY;
        p.u = planeU;
        p.v = nv12 ? nullptr : planeV;
        p.width = width;
        p.height = height;
        p.nv12 = nv12;
        p.matrix = matrix;
        p.fullRange = fullRange;
        p.strideY = strideY;
        p.strideUV = strideUV;
        return p;
    }
    // Forgets what the last source lent or flagged (planes, borrowed pixels), keeping the
    // owned buffer's capacity: one record serves sources of several kinds in turn.
    void resetLent()
    {
        yuv = nv12 = false;
        planeY = planeU = planeV = nullptr;
        strideY = strideUV = 0;
        keep.reset();
        rotation = 0;
        sampleAspect = 1.0;
        matrix = 709;
        fullRange = false;
        rgbaView = nullptr;
        shown = nullptr;
    }
    // Planes need Y and the second plane, RGBA its pixels.
    bool present() const
    {
        if (yuv)
            return planeY && planeU && (nv12 || planeV) && width > 0 && height > 0;
        if (rgbaView)
            return width > 0 && height > 0;
        return width > 0 && height > 0 && rgba.size() >= size_t(width) * size_t(height) * 4;
    }
};

// A clip playlist of a window.
class LiveClipSource {
public:
    virtual ~LiveClipSource() = default;
    virtual bool open(const std::vector<std::string>& paths, bool loop) = 0;
    virtual void stop() = 0;
    // False when no new picture is due (the window keeps its last one).
    virtual bool currentPicture(LiveSourcePicture& out) = 0;
    virtual bool ended() const = 0;
    // Paused: the first picture shows and no sound plays.
    virtual void setPaused(bool) {}
    // To a fraction (0..1) of the current clip.
    virtual void seek(double) {}
    virtual void setLoop(bool) {}
    // The part and size the window shows its pictures at, for the decoder to convert them
    // to ahead of the compose thread.
    virtual void askShownPart(const LiveShownPart&) {}
    // The part and size the output engine would show the window's pictures at: the preview
    // engine's scene is the next one on air, and at a TAKE the output goes on with these very
    // playbacks, so their pictures are ready at its size too (else its compose thread
    // converts them itself for the first frames, and a fade loses its blends).
    virtual void askNextOutputPart(const LiveShownPart&) {}
    // Window status and the jump to a playlist entry; the frame clip's status and the text
    // items that follow it read the position, length and pause too.
    virtual void selectClip(int32_t) {}
    virtual int64_t positionMs() const { return 0; }
    virtual int64_t durationMs() const { return 0; }
    virtual int32_t clipIndex() const { return 0; }
    virtual int32_t clipCount() const { return 1; }
    virtual bool paused() const { return false; }
    // Whether the playlist should be bringing new pictures now (a video playing, not
    // paused, not ended); a frame in which such a clip brings none repeats its picture.
    virtual bool picturesDue() const { return false; }
    // Holds pictures and sound back by this many seconds, in line with slower cameras.
    virtual void setSoundDelay(double) {}

    // --- the clip's sound on the desk
    // Audio desk thread: fills 2 * frames floats of 48 kHz stereo with the clip's sound
    // (silence where it has none). The pulls move the clip's clock, muted or not.
    virtual void pullAudio(float* samples, int32_t frames);
};

// A web page of a window.
class LivePageSource {
public:
    virtual ~LivePageSource() = default;
    virtual bool start(const std::string& url, int32_t width, int32_t height, int32_t fps) = 0;
    virtual void stop() = 0;
    virtual bool currentPicture(LiveSourcePicture& out) = 0;
    // A parked page is paused: it keeps its page but renders and sounds nothing.
    virtual void setPaused(bool) {}
    virtual void setMuted(bool) {}
    // Raw: the page as it is, without the engine's page adjustments.
    virtual void setRaw(bool) {}
    virtual void resize(int32_t, int32_t) {}
    // Why the page did not start (empty when it did).
    virtual std::string errorText() const { return {}; }
    virtual void navigate(const std::string&) {}
    // The page's own window for working it by hand.
    virtual void setInteractive(bool) {}
    virtual bool interactiveOpen() const { return false; }
    virtual std::string title() const { return {}; }
    // The player page's state as "time|duration|paused|live|volume"; false without a player.
    virtual bool playerState(std::string&) const { return false; }
    // Timing the page reports: its picture age (-1 without a page), its sound waiting in
    // its buffer, its clock lead (kNoLead before the page reported a clock) and skew.
    static constexpr int32_t kNoLead = INT32_MIN;
    virtual int32_t pictureAgeMs() const { return -1; }
    // Whether the page itself has painted (the page host draws blank pictures while the
    // page loads); a scene switch waits for it.
    virtual bool pagePainted() const { return true; }
    virtual int64_t bufferedAudioMs() const { return 0; }
    virtual int32_t leadMs() const { return kNoLead; }
    virtual int32_t skewMs() const { return 0; }
    // Holds the page's pictures and sound back by this many ms (at least 0).
    virtual void setSoundDelayMs(int32_t) {}
    // --- the page's own player and reload, as the desk's page controls work them
    virtual void reload() {}
    virtual void playerPlay(bool) {}
    virtual void playerSeek(double) {}
    virtual void playerVolume(double) {}

    // --- the page's sound on the desk
    // Audio desk thread: fills 2 * frames floats of 48 kHz stereo (silence where none).
    virtual void pullAudio(float* samples, int32_t frames);
};

// A block of interleaved stereo float samples at 48 kHz.
using LiveDeskBlockHandler = std::function<void(const float* samples, int32_t frames)>;

// The microphone capture that feeds the desk.
class LiveMicPort {
public:
    virtual ~LiveMicPort() = default;
    // Opens the microphone with that id (-1: the system's choice); false when it did not open.
    virtual bool start(int32_t deviceId) = 0;
    virtual void stop() = 0;
    // While muted every captured block goes on as silence of the same length.
    virtual void setMuted(bool muted) = 0;
    // Samples arrived since the last start.
    virtual bool hasSamples() const = 0;

    // --- where the captured sound goes
    // samples (frames x channels interleaved, lent for the call), frames, rate, channels;
    // called on the capture thread. Empty: the periods go nowhere.
    using SampleSink = std::function<void(const float*, int, int, int)>;
    virtual void setSampleSink(SampleSink) {}
};

// One of the three extra microphones.
class LiveExtraMicPort {
public:
    virtual ~LiveExtraMicPort() = default;
    virtual bool start() = 0;
    virtual void stop() = 0;
    virtual void setGain(double gain) = 0;
    virtual std::string errorText() const = 0;

    // --- what the desk reads
    // The capture whose buffer the desk thread drains (null: the slot stays silent).
    virtual std::shared_ptr<LiveExtraMicWin> deskCapture() { return nullptr; }
};

// The monitor (headphone) output: pulls its blocks from the desk on its own thread.
class LiveMonitorPort {
public:
    virtual ~LiveMonitorPort() = default;
    // Starts the output; a missing device does not fail it (the output keeps retrying).
    virtual bool start(std::function<void(float* samples, int32_t frames)> pull) = 0;
    virtual void stop() = 0;
    virtual bool running() const = 0;
};

// The engine's own camera capture.
class LiveOwnCameraPort {
public:
    virtual ~LiveOwnCameraPort() = default;
    virtual bool start(int32_t deviceIndex, int32_t width, int32_t height, int32_t fps,
                       std::function<void(const uint8_t* rgba, int32_t width, int32_t height)> onPicture) = 0;
    virtual void stop() = 0;
    virtual std::string errorText() const = 0;
    // Rows arrive bottom-up.
    virtual bool flipV() const = 0;
};

// The audio desk as the engine drives it: sources attach by id with a gain.
class LiveDeskPort {
public:
    virtual ~LiveDeskPort() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual void attach(int32_t id, const std::string& sourceKey) = 0;
    // A clip's sound, with whether it goes to the stream and to the monitor.
    virtual void attachSource(int32_t id, const std::string& sourceKey, bool stream, bool monitor)
    {
        (void)stream;
        (void)monitor;
        attach(id, sourceKey);
    }
    virtual void detach(int32_t id) = 0;
    virtual void setGain(int32_t id, double gain) = 0;
    // A background music file under its own id (gain already 0..1).
    virtual void attachMusic(int32_t id, const std::string& path, double gain, bool loop, bool monitor)
    {
        (void)gain;
        (void)loop;
        (void)monitor;
        attach(id, "music:" + path);
    }
    // Every id not in the list leaves the desk.
    virtual void keepOnly(const std::vector<int32_t>&) {}
    // Holds the whole desk's sound back to line up with the slowest pictures.
    virtual void setDelayMs(int32_t) {}
    // A scene's music source under its desk id (the source's own gain and loop apply).
    virtual void attachBackgroundAudio(int32_t id, const std::shared_ptr<LiveMusicSourceWin>& source,
                                       const std::string& path, double gain, bool loop, bool monitor)
    {
        (void)source;
        attachMusic(id, path, gain, loop, monitor);
    }
    // Whether a window's sound goes to the stream and to the monitor, at once.
    virtual void setWindowStream(int32_t, bool) {}
    virtual void setWindowMonitor(int32_t, bool) {}

    // --- preview start and device controls
    // Each mixed program block goes to `program`; `host` (may be empty) gets the host's
    // sound for the guests every block: the studio without the guests' own voices. Set
    // before start().
    virtual void setBlockHandlers(LiveDeskBlockHandler program, LiveDeskBlockHandler host)
    {
        (void)program;
        (void)host;
    }
    // The microphone the desk mixes (null: none); the desk reads it on its own thread.
    virtual void setMicCapture(LiveMicPort*) {}
    virtual void markMicStarted() {}
    // The microphone was started and gave no samples for more than 3000 ms.
    virtual bool micDead() const { return false; }
    // Slot 0..2; returns the capture the slot held before.
    virtual std::shared_ptr<LiveExtraMicPort> setExtraMicCapture(int32_t slot, std::shared_ptr<LiveExtraMicPort> mic)
    {
        (void)slot;
        (void)mic;
        return nullptr;
    }
    virtual void setExtraMicRouting(int32_t, bool, bool) {}
    // Fills a block of the monitor feed (silence when the desk has none).
    virtual void pullDeviceAudio(float* samples, int32_t frames)
    {
        for (int32_t i = 0; i < frames * 2; ++i)
            samples[i] = 0.0f;
    }
    // The level text, one line ("mic=...|micdead=...|...").
    virtual std::string diagnostics() const { return {}; }
    virtual void setCallsBus(bool, bool, bool, float) {}
    virtual void setPeerListen(const std::string&, bool) {}
    virtual void setPeerMuted(const std::string&, bool) {}
    virtual void setGuestGain(const std::string&, float) {}
    virtual void setMonitorOn(bool) {}
    virtual void setMicToMonitor(bool) {}
    virtual void setHostMicToGuests(bool) {}
    virtual void setKeepInStep(bool) {}
    virtual void setMicGain(double) {}
    // Holds one entry's sound back (ms, 0..1000).
    virtual void setWindowDelayMs(int32_t, int32_t) {}
    // The guests of the call, whose voices the desk mixes (and sends back to the others).
    virtual void setPeers(const std::vector<std::shared_ptr<LiveGuestSourceWin>>&) {}
    // Where every 20 ms block of the stream mix goes (the desk thread calls it); set before start.
    virtual void setStreamSink(std::function<void(const float* samples, int32_t frames)>) {}

    // --- the sources' sound
    // What a source key stands for on the desk (at most one member set; none: the key has
    // no sound here yet, its entry keeps routing and gain).
    struct Sound {
        std::shared_ptr<LiveClipSource> clip;
        std::shared_ptr<LivePageSource> page;
        std::shared_ptr<LiveNetworkSource> network;
        std::shared_ptr<LiveDeckLinkSourceWin> card;
        std::shared_ptr<LiveGuestSourceWin> guest;
    };
    // Asked with the key and the desk id of every attach, on the caller's thread.
    using SoundFinder = std::function<Sound(const std::string& key, int32_t id)>;
    virtual void setSoundFinder(SoundFinder) {}
};

// The cameras the scenes use, by camera id.
class LiveCameraPool {
public:
    virtual ~LiveCameraPool() = default;
    virtual void want(const std::vector<int32_t>& cameraIds) = 0;
    // The size and rate cameras opened from now on capture at (the engine's output).
    virtual void setCaptureFormat(int32_t, int32_t, int32_t) {}
    // False when the camera has no picture newer than the last one taken.
    virtual bool takePicture(int32_t cameraId, LiveSourcePicture& out) = 0;
    virtual void stopAll() = 0;
    // Timing figures in ms, -1 when unknown: how long the last picture taken had waited,
    // the device's capture delay, and the time since the camera's last picture.
    virtual int32_t pictureAgeMs(int32_t) const { return -1; }
    virtual int32_t captureDelayMs(int32_t) const { return -1; }
    virtual int64_t msSinceLastPicture(int32_t) const { return -1; }
    // Whether the camera's device is open; a camera asked for but not opened (busy,
    // unplugged, over the pool's limit) is drawn as an empty box.
    virtual bool isOpen(int32_t cameraId) const = 0;
};

// The projector window: it shows the delivered picture (RGBA, rows top-down).
class LiveProjectorPort {
public:
    virtual ~LiveProjectorPort() = default;
    virtual bool isOpen() const = 0;
    virtual void present(const uint8_t* rgba, int32_t width, int32_t height) = 0;
    virtual void close() = 0;
    // --- opening on a screen by its name ("" or unknown: the primary one), replacing an
    // open window; false when no window came up (no display, no window service).
    virtual bool open(const std::string&, bool) { return false; }
};

// What a window offers a screen of a 3D studio: its texture (rows top-down unless flipped)
// with the flips to apply and the window's key.
struct LiveStudioScreenPicture {
    uint32_t texture = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool flipV = false;
    bool flipH = false;
    LiveChromaKey chroma;
};
using LiveStudioScreenMap = std::map<std::string, LiveStudioScreenPicture>;

// The 3D studio of a studio window, rendered on the compose thread into targets of its own.
class LiveStudioSource {
public:
    virtual ~LiveStudioSource() = default;
    // Applied only when it differs from the last text.
    virtual void setConfig(const std::string& studioJson) = 0;
    // The studio's screens that show a window: (screen name, window id).
    virtual std::vector<std::pair<std::string, int32_t>> screenWindows() const = 0;
    // Renders one picture and returns its texture (rows top-down); 0 when none.
    virtual uint32_t render(int32_t width, int32_t height, int64_t timeMs, const LiveStudioScreenMap& screens) = 0;
    virtual int32_t outputWidth() const = 0;
    virtual int32_t outputHeight() const = 0;
    // Whether the last render drew a new picture (false: it gave the cached one again, so
    // a copy of it taken before still holds).
    virtual bool lastRenderDrew() const { return true; }
    // An engine composing on the CPU lets the studio leave its last pass to it: render()
    // then may give its picture unfinished (rawPicture().raw: rows bottom first, to be
    // finished by studioFinishOnCpu with the exposure factor and vignette given here).
    struct RawPicture {
        bool raw = false;
        float exposure = 1.0f;
        float vignette = 0.0f;
    };
    virtual void allowCpuFinish(bool) {}
    virtual RawPicture rawPicture() const { return {}; }
    // Two studios whose keys at a time are equal and not empty draw the same picture for
    // that time (at their own sizes); empty when the picture depends on more than it.
    virtual std::string restingKey(int64_t) const { return {}; }
    // Deletes the studio's GL objects (compose thread).
    virtual void releaseGl() = 0;
    // --- camera commands (compose thread) and the answers read on any thread (JSON; empty
    // when the studio has none)
    virtual void setShot(const std::string&, int32_t) {}
    virtual void startSequence(const std::string&) {}
    virtual void setView(const std::string&) {}
    virtual void playMotion(const std::string&, double, bool) {}
    virtual std::string pick(double, double) const { return {}; }
    virtual std::string statusJson() const { return {}; }
};

// A network stream of a window (RTSP, RTMP, HLS, HTTP ...). Its threads run from start
// to stop; stop does not wait for the network.
class LiveNetworkSource {
public:
    virtual ~LiveNetworkSource() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    // The newest picture (RGBA); false when there is none newer than the last one taken.
    virtual bool currentPicture(LiveSourcePicture& out) = 0;
    // Desk thread: fills 2 * frames floats of 48 kHz stereo.
    virtual void pullAudio(float* out, int32_t frames);
    virtual void reconnect() {}
    // "live", "reconnecting" or "connecting".
    virtual std::string stateName() const { return "connecting"; }
    virtual std::string statusText() const { return {}; }
    // --- how often the stream had to connect again since it started
    virtual int32_t reconnectCount() const { return 0; }
};

// A captured screen or window of a window: it puts each new capture straight into the
// window's texture. Compose thread, except isClosed.
class LiveScreenSource {
public:
    virtual ~LiveScreenSource() = default;
    // True when a new picture went into `texture` (created when 0); then width and height
    // hold its size.
    virtual bool currentTexture(uint32_t& texture, int32_t& width, int32_t& height) = 0;
    // The capture ended or failed: the window shows nothing.
    virtual bool isClosed() const = 0;
    virtual void releaseGl() = 0;
    virtual void stopCapture() = 0;
};

// Makes every source and device part of an engine. The default one gives the parts that
// are built on this system; tests install fakes.
class LiveSourceFactory {
public:
    virtual ~LiveSourceFactory() = default;
    virtual std::shared_ptr<LiveClipSource> makeClipSource() = 0;
    // A window's clip for an engine (`owner`): the standard one shares the decoding of one
    // playback between engines, its sound coming from the program engine's (`onAir`)
    // window; by default it is makeClipSource's.
    virtual std::shared_ptr<LiveClipSource> makeClipSourceFor(const void* owner, bool onAir);
    // A window's clip opened on the playback of these clips that another engine shows, or
    // null when there is none (by default there never is).
    virtual std::shared_ptr<LiveClipSource> takeShownClip(const void* owner, bool onAir,
                                                          const std::vector<std::string>& paths, bool loop);
    // Whether takeShownClip would find such a playback now (by default never).
    virtual bool clipShown(const void* owner, const std::vector<std::string>& paths, bool loop);
    virtual std::shared_ptr<LivePageSource> makePageSource() = 0;
    virtual std::unique_ptr<LiveDeskPort> makeDesk() = 0;
    virtual std::unique_ptr<LiveCameraPool> makeCameraPool() = 0;
    virtual std::unique_ptr<LiveProjectorPort> makeProjector() = 0;
    // The standard studio is the 3D studio renderer.
    virtual std::shared_ptr<LiveStudioSource> makeStudioSource();
    // A stream reading `url`, not started yet; a screen capture, started at once.
    virtual std::shared_ptr<LiveNetworkSource> makeNetworkSource(const std::string& url);
    // The stream of an engine's window (`onAir` for the program's); by default makeNetworkSource's.
    virtual std::shared_ptr<LiveNetworkSource> makeNetworkSourceFor(const std::string& url, bool onAir);
    virtual std::shared_ptr<LiveScreenSource> makeScreenSource(const LiveScreenSettings& settings);

    // A scene's background music, not started yet.
    virtual std::shared_ptr<LiveMusicSourceWin> makeMusicSource(const std::string& id, const std::string& path,
                                                                double gain, bool loop);
    // --- devices of the preview and the device controls (none by default)
    virtual std::unique_ptr<LiveMicPort> makeMicCapture();
    virtual std::shared_ptr<LiveExtraMicPort> makeExtraMic(int32_t device);
    virtual std::unique_ptr<LiveMonitorPort> makeMonitorOutput();
    // The program engine's own camera (the system's cameras by default).
    virtual std::unique_ptr<LiveOwnCameraPort> makeOwnCamera();
    // "Automatic" (id -1) first. Run on the caller's thread.
    virtual std::vector<DeviceListEntry> listMicrophones();
    virtual std::vector<DeviceListEntry> listCameras();
    // Process-wide sound settings: the back end the next device open uses ("auto",
    // "alsa", "pulse" or "jack"; any other word, the stored Windows words included, is
    // "auto") and the monitor buffer (0, 20, 30 or 60 ms; else 20).
    virtual void setAudioBackend(const std::string& name);
    virtual std::string audioBackendChoice();
    virtual void setMonitorBufferMs(int32_t ms);
    virtual int32_t monitorBufferMs();
    // The lines the microphone and the monitor output recorded at their last open.
    virtual std::string micOpenLine() { return {}; }
    virtual std::string monitorOpenLine() { return {}; }

    // The process-wide default: parts not available here open nothing and give no picture.
    static std::shared_ptr<LiveSourceFactory> standard();
};

} // namespace tarnwicklive
