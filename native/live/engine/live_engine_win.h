#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "live/audio/live_task_queue.h"
#include "live/capture/live_deck_link_out.h"
#include "live/engine/live_age_alignment.h"
#include "live/engine/live_cam_share_win.h"
#include "live/engine/live_copied_cameras.h"
#include "live/engine/live_cpu_compositor.h"
#include "live/engine/window_placement.h"
#include "live/engine/corner_pin.h"
#include "live/engine/design_scale.h"
#include "live/engine/ad_band.h"
#include "live/engine/frame_slots.h"
#include "live/engine/layer_alpha_runs.h"
#include "live/engine/live_records.h"
#include "live/engine/live_sticker_spec.h"
#include "live/engine/live_source_factory.h"
#include "live/engine/live_fill_blur.h"
#include "live/engine/live_own_camera_feed.h"
#include "live/sources/live_yuv_renderer.h"
#include "live/guests/live_video_call.h"
#include "live/output/live_audio_encoder.h"
#include "live/output/live_multi_target.h"
#include "live/output/live_multistream.h"
#include "live/output/live_muxer.h"
#include "live/output/live_video_encoder.h"

namespace tarnwick {
class GlContext;
class GlRenderer;
} // namespace tarnwick

namespace engine {
class TaskRunner;
class WindowService;
} // namespace engine

namespace tarnwicklive {

struct LiveGuestShareWin;
class LiveSourceFactory;
class LiveDeskPort;
class LiveCameraPool;
class LiveProjectorPort;
class LiveCamCapture;
class LiveMusicSourceWin;

// The live production engine of one plug-in. Channel methods run on the platform thread
// and only store into mailboxes, atomics or posted tasks; the compose thread owns every GL
// object. The engine takes its own locks one at a time. Not copyable or movable: always
// embedded in its plug-in.
class LiveEngineWin {
public:
    using FrameCallback = std::function<void(const uint8_t* rgba, int32_t width, int32_t height)>;
    // Makes the compose thread's context: own, or sharing with `shareWith` when given.
    using GraphicsInit = std::function<bool(tarnwick::GlContext& context, const tarnwick::GlContext* shareWith)>;

    LiveEngineWin();
    ~LiveEngineWin();
    LiveEngineWin(const LiveEngineWin&) = delete;
    LiveEngineWin& operator=(const LiveEngineWin&) = delete;

    // --- set by the plug-in before any thread starts
    bool preview = false;
    FrameCallback frameCallback;
    // Inside frameCallback: what keeps the picture handed over unchanged while it is held,
    // so a reader on another thread takes it without a copy; null when the picture is only
    // valid during the call (copy it).
    const std::shared_ptr<const void>& deliveredPictureKeep() const { return deliveredKeep_; }
    std::shared_ptr<LiveCamShareWin> camShare;        // program engine: the writer
    std::shared_ptr<LiveCamShareWin> camShareProgram; // preview engine: link to the program
    std::shared_ptr<LiveGuestShareWin> guestShare;
    std::shared_ptr<LiveGuestShareWin> guestSharePreview;
    // Every source and device part comes from here (the standard factory by default).
    void setSourceFactory(std::shared_ptr<LiveSourceFactory> factory);
    std::shared_ptr<LiveSourceFactory> sourceFactory() const { return factory_; }
    GraphicsInit graphicsInit;

    // --- lifetime
    // Starts the compose thread for the canvas and waits (at most 500 x 10 ms) until it
    // runs or failed. True when it runs (also when it already ran).
    bool StartPreview(const LivePreviewConfig& config);
    // How many 10 ms polls StartPreview waits for the compose thread. Sanitised test
    // builds start GL many times slower than a real run and raise it.
    int startWaitPolls = 500;
    // Ends the preview: joins the compose thread and stops the devices. Idempotent.
    bool StopLive();
    void PostToRenderThread(std::function<void()> task);
    std::string previewError() const;

    // Pictures decoded off the compose thread (logo, overlay, background): the newest
    // request wins whichever decode finishes last.
    enum class LayerPicture { Logo, Overlay, Background };
    // Raises the group's generation and returns the value a decode must carry.
    int32_t requestLayerPicture(LayerPicture group);
    // Stores a decoded picture when `generation` is still the group's current one; a
    // failed decode (empty pixels) leaves the picture but still settles a background.
    bool handOverLayerPicture(LayerPicture group, int32_t generation, std::vector<uint8_t> pixels, int32_t width,
                              int32_t height);
    // Posts a decode through `decode` (path -> pixels) to the "asset" queue.
    void loadLayerPicture(LayerPicture group, const std::string& path,
                          std::function<bool(const std::string&, std::vector<uint8_t>&, int32_t&, int32_t&)> decode);
    struct LayerPictureCopy {
        std::vector<uint8_t> pixels;
        int32_t width = 0;
        int32_t height = 0;
        bool fresh = false;
    };
    LayerPictureCopy layerPicture(LayerPicture group) const;

    LiveVideoCall& videoCall() { return call_; }
    LiveTaskQueue& cameraQueue() { return cameraQueue_; }
    LiveTaskQueue& audioQueue() { return audioQueue_; }
    LiveTaskQueue& assetQueue() { return assetQueue_; }

    // --- settings held as atomics (read by the compose thread once per pass)
    std::atomic<bool> previewRunning{false};
    std::atomic<bool> live{false};
    std::atomic<bool> composeStop{false};
    std::atomic<int32_t> composeState{0};
    std::atomic<bool> starting{false};
    std::atomic<bool> stopping{false};
    std::atomic<bool> recordingOk{false};
    std::atomic<int32_t> stopPhase{0};
    std::atomic<bool> armed{false};
    std::atomic<int32_t> deviceGeneration{0};
    std::atomic<int32_t> cameraIndex{0};
    std::atomic<bool> cameraEnabled{true};
    std::atomic<double> cameraScale{1.0};
    std::atomic<double> cameraOffsetX{0.0};
    std::atomic<double> cameraOffsetY{0.0};
    std::atomic<bool> talkback{true};
    std::atomic<bool> micToGuests{true};
    std::atomic<int32_t> selectedMic{-1};
    std::atomic<int32_t> audioBitrateKbps{128};
    std::atomic<bool> multistreamOn{false};
    std::atomic<bool> recording{false};
    std::atomic<bool> layoutOnly{false};
    std::atomic<bool> frameShown{true};
    std::atomic<bool> logoActive{true};
    std::atomic<bool> mixerOpen{false};
    std::atomic<bool> idle{false};
    std::atomic<bool> fadeToBlack{false};
    std::atomic<int32_t> fadeDurationMs{600};
    std::atomic<bool> logoShown{true};
    std::atomic<bool> overlayShown{true};
    std::atomic<double> logoX{0.85};
    std::atomic<double> logoY{0.12};
    std::atomic<double> logoScale{0.15};
    std::atomic<double> overlayX{0.5};
    std::atomic<double> overlayY{0.5};
    std::atomic<double> overlayScale{0.4};
    std::atomic<double> brightness{0.0};
    std::atomic<uint32_t> backgroundColor{0xFF000000u};
    std::atomic<bool> nextCoverArmed{false};
    std::atomic<int32_t> nextCoverType{0};
    std::atomic<uint32_t> nextCoverColor{0xFFD32F2Fu};
    std::atomic<int32_t> nextCoverDurationMs{1500};
    std::atomic<bool> grabRequest{false};
    std::atomic<int32_t> appliedBackgroundGeneration{0};

    // Canvas configuration, written by StartPreview before the compose thread starts.
    LivePreviewConfig canvas;
    // The canvas over the design size of the running (or last) preview start.
    LiveDesignScale designScale() const { return {designScaleX_.load(), designScaleY_.load()}; }

    // Counters of what the compose thread delivered and skipped (whole run).
    std::atomic<int64_t> framesDelivered{0};
    std::atomic<int64_t> slotsSkipped{0};
    // Where frames are composed (chosen at each compose start): auto takes the CPU where
    // the renderer is a software one; cpu takes it on any renderer. Frames the CPU path
    // cannot draw are drawn by the GPU path.
    static constexpr int32_t kCompositorAuto = 0, kCompositorGpu = 1, kCompositorCpu = 2;
    std::atomic<int32_t> compositor{kCompositorAuto};
    // Frames the CPU composed (whole run), and of those the ones it drew whole, text items
    // and graphics included, leaving the GPU path idle.
    std::atomic<int64_t> cpuFramesComposed{0};
    std::atomic<int64_t> cpuFramesWhole{0};
    // Clip pictures the compose thread converted itself though their decoder had converted
    // them at other windows' sizes (a playback taken over whose pictures were made for the
    // other engine's boxes).
    std::atomic<int64_t> shownPartsMissed{0};
    // Frames the GPU path drew whole while the CPU composes (what the CPU could not draw).
    std::atomic<int64_t> gpuFramesComposed{0};
    // Output slots since going live that showed the picture before again: slots filled
    // while the compose thread fell behind, and pictures in which no playing clip moved
    // on. What a viewer sees as new pictures is the frames sent less these.
    std::atomic<int64_t> repeatedSlots{0};
    // False forces blocking readback (chosen at each compose start).
    std::atomic<bool> allowAsyncReadback{true};
    // Steady clock of the loop's pacing and timers, in ns (injectable).
    std::function<int64_t()> clockNs;

    // The last grabbed program picture (rows top-down); false when none.
    bool takeGrab(std::vector<uint8_t>& pixels, int32_t& width, int32_t& height);
    LiveProjectorPort* projector() { return projector_.get(); }

    // The body of the compose thread.
    void ComposeLoop();
    // Runs the tasks posted to the compose thread (compose thread).
    void RunRenderTasks();
    // Sleeps until the next frame's slot starts; tasks posted meanwhile run at once, so a
    // caller waiting for one is answered within the frame instead of after the next one.
    void SleepUntilFrame(int64_t wakeNs);

    // --- compose thread only (posted tasks may use them)
    tarnwick::GlRenderer* renderer() { return renderer_.get(); }
    std::vector<int32_t> sceneCameraIds;
    struct CameraTexture {
        uint32_t texture = 0;
        int32_t width = 0;
        int32_t height = 0;
        bool bottomUp = false;
    };
    std::map<int32_t, CameraTexture> cameraTextures;
    // Program side: copies a new camera picture for a preview that does not share GPU
    // pictures; publishes the camera textures for one that does.
    void ShareCameraPicture(int32_t cameraId, const std::vector<uint8_t>& pixels, int32_t width, int32_t height,
                            bool bottomUp);
    void PublishSharedPictures();
    // Preview side: takes the program's pictures once per frame; finds one by source key.
    void TakeSharedPictures();
    const LiveSharedPicture* FindSharedPicture(const std::string& key) const;
    bool sharesProgramGpu() const { return sharesGpu_; }

    // --- textures and small compose utilities (compose thread)
    // Puts RGBA pixels (rows top-down) into `texture`: in place when its size is
    // unchanged, else (re)created. Returns the name now holding them.
    uint32_t UploadPixels(uint32_t texture, const uint8_t* rgba, int32_t width, int32_t height);
    // A picture without pixels changes nothing.
    void UploadPicture(uint32_t* texture, const LiveSourcePicture& picture);
    // Sets *texture to 0. A name the preview engine may be drawing is deleted by
    // DeleteRetiredTextures at least one second later.
    void RetireTexture(uint32_t* texture);
    // Deletes retired names older than one second (all of them when `all`).
    void DeleteRetiredTextures(int64_t nowNs, bool all);
    size_t retiredTextureCount() const { return retired_.size(); }
    // Uploads that (re)created a texture, process-wide (in-place updates do not count).
    static int64_t textureDefinitions();
    // Scissor to a canvas box clipped to the canvas; a box outside it draws nothing.
    void ClipToBox(int32_t x, int32_t y, int32_t width, int32_t height);
    // Answers a pending frame-slot request (frameSlotRequest) with the frame's slots.
    void MeasureFrameSlots(int32_t canvasWidth, int32_t canvasHeight);
    std::vector<LiveFrameSlot> FrameSlots(int32_t& generation) const;
    std::atomic<int32_t> frameSlotRequest{0};
    // The frame overlay's picture (compose thread).
    uint32_t frameTexture = 0;
    int32_t frameWidth = 0;
    int32_t frameHeight = 0;

    // --- window composition (compose thread)
    // A window's new RGBA picture (rows top-down): into its texture, or kept on the CPU
    // (the texture follows when a GPU frame needs it) when the CPU composes. With `keep`,
    // holding the pixels alive, an opaque picture is drawn from where it lies, uncopied.
    void UploadWindowPixels(LiveComposedWindow& window, const uint8_t* rgba, int32_t width, int32_t height,
                            std::shared_ptr<const void> keep = {}, bool knownOpaque = false);
    // A clip window's new picture: RGBA or planes, the planes converted on the CPU when it
    // composes (through the GPU's colour pass otherwise).
    void TakeClipPicture(LiveComposedWindow& window, const LiveSourcePicture& picture);
    bool ConvertPlanesOnCpu(LiveComposedWindow& window, const LiveSourcePicture& picture);
    // The part of a window's picture this engine's canvas shows, at the size it shows it.
    LiveShownPart ShownPartOf(const LiveComposedWindow& window, int32_t pictureWidth, int32_t pictureHeight) const;
    LiveShownPart ShownPartOn(const LiveComposedWindow& window, int32_t pictureWidth, int32_t pictureHeight,
                              int32_t canvasWidth, int32_t canvasHeight) const;
    // The preview engine's window at the output's size (the design size it is drawn below),
    // none when the preview draws at that size itself.
    LiveShownPart NextOutputPartOf(const LiveComposedWindow& window, int32_t pictureWidth, int32_t pictureHeight) const;
    // The window's kept planes converted at that part and size, for the CPU to draw.
    bool ConvertShownPart(LiveComposedWindow& window);
    bool ConvertShownPixels(LiveComposedWindow& window, const LiveShownPart& part);
    // A window's texture marks that it has a picture. When the CPU draws a clip's planes,
    // its first texture is a one-pixel stand-in, left stale for the GPU path to fill before
    // it draws: converting a whole clip picture on a software renderer held the compose
    // thread for a tenth of a second per window of a new scene.
    void StandInTexture(LiveWindowPicture& pic);
    // Windows whose box or crop changed since their picture was converted get it again.
    void RefreshShownPictures();
    void ChooseCompositor();
    bool composesOnCpu() const { return cpuCompose_; }
    // Who draws this frame: the GPU path whole, the CPU under the GPU path's text items
    // and graphics, or the CPU whole (each exactly as the GPU path would).
    // Held: a scene switch is held, the frame is the held picture alone.
    enum class CpuFramePlan { Gpu, UnderLayers, Whole, Held };
    CpuFramePlan PlanCpuFrame(int32_t canvasWidth);
    // The plan, and for a GPU frame why the CPU cannot draw it.
    CpuFramePlan PlanCpuFrameFor(int32_t canvasWidth, const char*& gpuReason);
    void NoteFramePlan(CpuFramePlan plan);
    const char* gpuFrameReason_ = nullptr;
    const char* loggedGpuReason_ = nullptr;
    bool CpuBackgroundCurrent() const;
    bool CpuFrameLayerCurrent() const;
    // Keeps a layer picture just uploaded into `texture` on the CPU too (CPU composing).
    void KeepLayerPictureOnCpu(std::shared_ptr<LiveCpuPicture>& kept, uint32_t& keptTexture, uint32_t texture,
                               const uint8_t* rgba, int32_t width, int32_t height);
    // After a GPU frame drawn over the CPU's picture: lays what it drew over that picture.
    void LayGpuLayersOverCpu(int32_t canvasWidth, int32_t canvasHeight);
    bool cpuUnderLayers_ = false; // compose: DrawProgramFrame starts from the CPU's picture
    bool cpuLayers_ = false;      // compose: DrawProgramFrame draws its layers with the CPU
    // Every layer shown this frame has its picture kept on the CPU.
    bool CpuDrawsLayers() const;
    bool TextItemsKeptOnCpu() const;
    // Whether the CPU path draws the outgoing scene of a live fade: its windows and texts.
    bool CpuDrawsOutgoing();
    // The outgoing scene composed apart, laid over the frame at `level`.
    void DrawCpuOutgoing(int32_t canvasWidth, int32_t canvasHeight, float level);
    // The copy of a layer picture the CPU draws (reset when the GPU composes).
    void KeepCpuCopy(std::shared_ptr<LiveCpuPicture>& kept, const uint8_t* rgba, int32_t width, int32_t height);
    // One layer picture into the box at `alpha`, only inside `clip` when given: by the CPU
    // from `picture` while it draws the layers, else from the texture.
    void DrawLayerPicture(uint32_t texture, const LiveCpuPicture* picture, int32_t x, int32_t y, int32_t w, int32_t h,
                          float alpha, const LiveBox* clip = nullptr);
    // Why the CPU cannot draw this window as the GPU path would (null: it can).
    const char* CpuMissesWindow(const LiveComposedWindow& window) const;
    bool CpuDrawsReflection(const LiveComposedWindow& window) const;
    // The window a reflection lands on (null: none, or the window itself).
    const LiveComposedWindow* ReflectionTarget(const LiveComposedWindow& window) const;
    void DrawCpuReflection(const LiveComposedWindow& window, int32_t canvasWidth, int32_t canvasHeight);
    void DrawCpuFrame(int32_t canvasWidth, int32_t canvasHeight);
    void DrawCpuScene(int32_t canvasWidth, int32_t canvasHeight, uint32_t colour);
    void DrawCpuWindow(const LiveComposedWindow& window, int32_t canvasWidth, int32_t canvasHeight);
    void DrawCpuWindowPicture(const LiveComposedWindow& window, int32_t canvasWidth, int32_t canvasHeight);
    // Gives the textures the window pictures kept on the CPU only, before a GPU frame.
    void SyncCpuPicturesToGl();
    void SyncCpuPictureToGl(LiveComposedWindow& window);
    // A 3D studio window's picture, just rendered into its texture, kept on the CPU too
    // (finished there when the studio left it raw).
    void KeepStudioPictureOnCpu(LiveWindowPicture& picture, const LiveStudioSource::RawPicture& raw);
    const uint8_t* cpuPicture() const;
    // What keeps cpuPicture()'s pixels as they are while it is held (the next CPU frame is
    // drawn elsewhere meanwhile).
    std::shared_ptr<const void> cpuPictureKeep() const;
    void DrawWindowPicture(const LiveWindowSpec& window, const LiveWindowPicture& picture, int32_t canvasWidth,
                           int32_t canvasHeight);
    void DrawWindowBackground(const LiveWindowSpec& window, const LiveWindowPicture& picture, const LiveBox& box);
    // `covered`: the part of the box an opaque picture covers at alpha 1, where no fill shows.
    void DrawFitBlurFill(const LiveWindowSpec& window, uint32_t texture, int32_t width, int32_t height,
                         int32_t storedRotation, const LiveBox& box, int32_t canvasWidth, int32_t canvasHeight,
                         bool opaque, const LiveQuadDraw* covered);
    void DrawKeyedRotated(uint32_t texture, int32_t x, int32_t y, int32_t w, int32_t h, float angleDeg, float alpha,
                          float u, float v, float du, float dv, const LiveWindowSpec& window, bool keyOn);
    // Window layer, corner pin and reflections. DrawWindow draws a window directly, or
    // through the canvas-sized window layer when it is turned or pinned.
    void DrawWindow(const LiveComposedWindow& window, int32_t canvasWidth, int32_t canvasHeight);
    bool RenderWindowOffscreen(const LiveComposedWindow& window, int32_t width, int32_t height);
    void DrawCornerPin(uint32_t texture, const std::array<LivePinPoint, 4>& corners, const float uv[8],
                       int32_t canvasWidth, int32_t canvasHeight);
    bool EnsurePinProgram();
    bool EnsureReflectionProgram();
    // Target -1 is the frame layer.
    void DrawReflectionsOf(int32_t target, int32_t canvasWidth, int32_t canvasHeight);
    void DrawReflection(const LiveComposedWindow& window, int32_t canvasWidth, int32_t canvasHeight);
    // The window covers exactly its box at full alpha (a blurred fill under an opaque
    // picture, unturned): as a reflection's mask, its box serves in place of a drawn copy.
    bool WindowFillsBox(const LiveComposedWindow& window) const;
    // Sets the window picture's opacity from its pixels just uploaded (null: converted YUV,
    // opaque), reading them only where the drawing gains from it.
    void NoteWindowOpacity(LiveComposedWindow& window, const uint8_t* rgba);
    // Windows below the frame (each with its reflections), the frame layer with its
    // reflections, then the windows above the frame.
    void DrawSceneWindows(int32_t canvasWidth, int32_t canvasHeight);
    std::vector<LiveComposedWindow> sceneWindows; // compose: the applied scene's windows
    bool sceneApplied = false;                    // compose
    int64_t windowLayerPasses() const { return layerPasses_; }
    LiveMargins sceneMargins;                   // compose
    std::array<double, 32> srcAR{};             // compose: picture aspect per window id 0..31

    // --- picture loading
    // Decodes `path` on the "asset" queue; the record is ready when done (no pixels: failed).
    std::shared_ptr<LiveAsyncPixels> PostPictureLoad(const std::string& path);
    // Decodes a picture drawn stretched over the canvas (background, frame); on an engine
    // drawing below its design size, one larger than the canvas is reduced to the canvas
    // size once, by area averaging, instead of being sampled down every frame.
    using PictureDecoder = std::function<bool(const std::string&, std::vector<uint8_t>&, int32_t&, int32_t&)>;
    PictureDecoder CanvasPictureDecoder() const;
    // Runs `produce` on the "asset" queue; the record is ready once it ran, holding the
    // pixels when it gave a picture (a failure is one log line naming `what`).
    std::shared_ptr<LiveAsyncPixels> PostPixelsJob(const char* what,
                                                   std::function<bool(std::vector<uint8_t>&, int32_t&, int32_t&)> produce);
    // Any thread: the frame overlay file (empty: none) with its key, taken by the next frame.
    void SetFrame(const std::string& path, const LiveChromaKey& chroma);
    // Compose thread, every frame: applies a new frame request; finishes its load (a file
    // that is no picture becomes a looping frame clip on desk id -1000).
    void ApplyPendingFrame();
    // Compose thread, every frame: finished window, box-background and text-line loads,
    // then the frame overlay's.
    void CollectLoadedPictures();
    // Compose thread, every frame: the newest picture of each clip window, and the loaded
    // picture of an image window once.
    void PullWindowPictures();
    // After the window pictures are pulled: whether this frame shows a new picture. Some
    // source that should bring pictures (a playing clip, an open camera, a page that has
    // painted, a guest on show, a live network stream) brought one, or none should, as in a
    // scene of stills; a frozen camera, page or guest leaves the program repeating itself.
    bool ProgramPictureMoved() const { return sourcesDue_ == 0 || sourcesMoved_ > 0; }
    // Compose thread, once a frame per window source: whether it should have brought a
    // picture, and whether it did.
    void NoteSourcePicture(bool due, bool brought)
    {
        sourcesDue_ += due ? 1 : 0;
        sourcesMoved_ += brought ? 1 : 0;
    }
    int32_t sourcesDue_ = 0;   // compose thread, this frame
    int32_t sourcesMoved_ = 0; // compose thread, this frame
    // Hands the current frame overlay to the outgoing scene of a live fade when that scene
    // still shows it, so a new frame does not delete it.
    void KeepOutgoingFrame();
    std::vector<LiveTextItem> textItems; // compose
    bool frameReady() const { return frameReady_; }
    bool framePaused = false;
    std::shared_ptr<LiveClipSource> frameClip() const { return frameClip_; }
    // Compose thread, every frame: loads the advertisement pictures the settings name.
    void SyncAdPictures();
    // Compose thread: what the advertisement band shows now.
    LiveAdBandPick PickAdBand(int32_t canvasWidth);
    LiveAdSettings adSettings; // compose
    std::atomic<int32_t> adPreviewIndex{-1};
    std::atomic<int64_t> adPreviewEndMs{0};
    std::atomic<int64_t> liveStartNs{0};
    // The compose loop's slot grid: its start and period. The live clock starts on a slot
    // of it, so the first picture's stamp is 0 and each next one a whole period on.
    std::atomic<int64_t> slotGridStartNs_{0};
    std::atomic<int64_t> slotGridPeriodNs_{0};
    int64_t onSlotGrid(int64_t ns) const;
    // --- outgoing scene of a live fade and the running cover (compose thread)
    LiveOutgoingScene<LiveComposedWindow> outgoing;
    // The switch is held, and a fade cover runs since coverStartNs for coverDurationMs.
    bool holdOn = false;
    bool fadeCoverRunning = false;
    int64_t coverStartNs = 0;
    int32_t coverDurationMs = 1500;
    // How much the outgoing scene still shows: 1 while held, falling with the fade cover.
    float OutgoingSceneLevel() const;
    // Refreshes the outgoing clip windows' pictures and cross-fades the window sounds.
    void PullOutgoingPictures();
    void ReleaseOutgoingScene();
    // Lets go of clip sources that left the scene (stopping them when `stop`) without
    // waiting for them.
    void ReleaseClipSources(std::vector<std::shared_ptr<LiveClipSource>> clips, bool stop = false);
    // Exchanges the live scene state with the outgoing scene's (the second call undoes it).
    void SwapOutgoingScene();
    bool drawingOutgoing() const { return drawingOutgoing_; }
    uint32_t coverTexture = 0;
    std::array<uint32_t, 5> wipeTextures{};
    int32_t activeCoverType = 0;
    bool coverUploaded = false;
    std::shared_ptr<LiveClipSource> coverClip;
    std::atomic<int32_t> coverGeneration{0};
    void ResetCover();
    // The decoded cover picture (cover lock).
    bool storeCoverPicture(int32_t generation, std::vector<uint8_t> pixels, int32_t width, int32_t height);
    bool coverPictureReady() const;

    // --- 3D studio windows (compose thread)
    // What `window` offers a studio screen; false when nothing.
    bool StudioScreenPicture(const LiveComposedWindow& window, LiveStudioScreenPicture& out) const;
    void RenderStudioWindows(int32_t canvasWidth, int32_t canvasHeight);
    void RenderStudioWindow(LiveComposedWindow& window, LiveStudioSource& studio, int32_t width, int32_t height,
                            int64_t nowMs, const LiveStudioScreenMap& screens);
    // Program engine: hands its studio picture to a preview engine showing the same studio.
    void PublishStudioPicture(const LiveWindowPicture& picture);
    // Preview engine: the program's picture of the same studio in place of its own; false
    // when there is none to take.
    bool TakeProgramStudioPicture(LiveWindowPicture& picture, const LiveStudioSource& studio, int64_t nowMs,
                                  int64_t periodMs);
    // Any thread: the studio of a window id, null when none.
    std::shared_ptr<LiveStudioSource> studioOf(int32_t windowId) const;

    // The fill blur alone, for tests: blurs `texture` of `framebuffer` in place.
    bool BlurFill(uint32_t texture, uint32_t framebuffer, int32_t width, int32_t height);

    // Test view of one advertisement picture: texture, and whether it failed.
    bool adPictureState(const std::string& path, uint32_t& texture, bool& failed) const;

    // --- scene mailboxes, switching and hold
    // Any thread: stores the text for the compose thread; a newer text replaces one not taken yet.
    void SetScene(const std::string& json);
    void PrepareScene(const std::string& json);
    // Any thread: a caller about to send several changes holds the switch while it is open.
    void SceneTxn(bool open);
    std::atomic<bool> sceneTxnOpen{false};
    std::atomic<int64_t> sceneTxnMs{0};
    // Compose thread, every frame: one pending or prepared scene text, if any.
    void ApplyPendingScene();
    void ApplyPreparedScene();
    // Compose thread, after drawing while held: releases the hold once the new scene is ready
    // (or 700 ms passed); until then draws the frozen picture over the canvas.
    // Ends a held switch when its scene is ready; on a GPU frame it draws the held picture.
    void CheckSceneHold(int32_t canvasWidth, int32_t canvasHeight, bool onGpu);
    void DrawCpuHold(int32_t canvasWidth, int32_t canvasHeight);
    // The hold picture from the last program picture composed (compose thread).
    void TakeHoldPicture();
    bool SceneReady();
    bool BuildWipeTextures();
    // Any thread: arms the cover the next scene switch starts (cover lock for path and key).
    void ArmCover(int32_t type, uint32_t argb, int32_t durationMs, const std::string& path,
                  const LiveChromaKey& chroma, bool sound);
    // --- scene and window controls (caller's thread; window changes are posted)
    // Exact type names: "color", "colour", "wipe", "image" and "video" (with a path), "fade".
    void SetNextCover(const std::string& type, uint32_t argb, const std::string& path, int32_t durationMs,
                      const LiveChromaKey& chroma, bool sound);
    // The chroma key the next cover was last given.
    LiveChromaKey nextCoverKey() const;
    void SetFadeToBlack(bool on, int32_t ms);
    void SetIdle(bool on) { idle.store(on); }
    void SetLayoutOnly(bool on) { layoutOnly.store(on); }
    int32_t RequestFrameSlots();
    bool FrameSlots(int32_t generation, std::vector<LiveFrameSlot>& slots) const;
    // Wait (at most 30 x 10 ms) for a picture delivered after the call began.
    bool GrabPreview(std::vector<uint8_t>& pixels, int32_t& width, int32_t& height);
    uint32_t PickColor(double x, double y);
    void SetWindowPaused(int32_t win, bool paused);
    void SetWindowLoop(int32_t win, bool loop);
    void SeekWindow(int32_t win, double fraction);
    void UpdateWindowRotation(int32_t win, double degrees);
    void UpdateWindowCrop(int32_t win, double left, double top, double right, double bottom);
    void UpdateWindowTransform(int32_t win, double scale, double offX, double offY, double alpha, int32_t srcFit,
                               double stretchX, double stretchY);
    void UpdateWindowBg(int32_t win, double scale, double offX, double offY, int32_t fit, bool alwaysGiven,
                        bool always);
    void SetWindowReflection(int32_t win, const std::string& json);
    void SetWindowPin(int32_t win, const std::array<double, 8>& pin);
    void SetWindowBoxRotation(int32_t win, double degrees);
    void SetWindowFitBlur(int32_t win, bool on);
    void UpdateCamera(double scale, double offsetX, double offsetY);
    void UpdateSceneAudio(const std::string& id, double gain, bool loop);
    LiveSceneSpec currentScene; // compose
    int64_t holdStartNs = 0;    // compose
    uint32_t holdTexture = 0;   // compose
    std::shared_ptr<LiveCpuPicture> holdCpu_; // compose: the same picture for the CPU path
    int32_t holdWidth = 0, holdHeight = 0;
    // The last program picture read back (rows top-down), published by the compose loop.
    const uint8_t* lastProgramPicture = nullptr;
    std::shared_ptr<const void> lastProgramKeep_; // holds lastProgramPicture when it is the CPU's
    int32_t lastProgramWidth = 0, lastProgramHeight = 0;
    bool programReadOnce = false;
    // Clip sources carried by preset name across scenes, with the list each one plays.
    std::map<std::string, std::shared_ptr<LiveClipSource>> presetSources;
    std::map<std::string, std::vector<std::string>> presetClips;
    struct PreparedClip {
        std::vector<std::string> clips;
        std::shared_ptr<LiveClipSource> source;
    };
    std::vector<PreparedClip> preparedClips; // compose, at most 2
    // The clip sources of the outgoing scene's windows, with the clips each plays, off the
    // desk and out of the snapshot: what a scene change during the fade goes on with.
    std::vector<PreparedClip> TakeOutgoingClips();
    // Pages no window shows, paused and kept for a later scene (oldest first; at most 4
    // after a switch).
    struct ParkedPage {
        std::shared_ptr<LivePageSource> page;
        std::string url;
        bool raw = false;
    };
    std::vector<ParkedPage> parkedPages; // compose
    // Capture-card inputs no window uses that stay open (their settings do not deactivate).
    std::vector<std::shared_ptr<LiveDeckLinkSourceWin>> idleDeckLinks; // compose
    // Brings the desk in line with the live windows, the engine's own clips and the music.
    void SyncAudioDesk();
    void SyncSceneMusic(std::vector<int32_t>& ids);
    std::shared_ptr<LiveGuestSourceWin> FindGuestShare(const std::string& guestId);
    struct SceneMusic {
        int32_t deskId = 0;
        std::string id;
        std::string path;
        double gain = 1.0;
        bool loop = true;
        std::shared_ptr<LiveMusicSourceWin> source;
    };
    std::vector<SceneMusic> sceneMusic; // compose
    // Every frame: asks the camera pool for the cameras the live windows show (the own
    // camera, by its device index, is never asked), only when that list changed.
    void SyncCameraPool();
    std::vector<int32_t> camerasAsked; // compose
    // Desk thread: each mixed block of 48 kHz stereo float. The capture-card output always
    // gets it; the encoder (set while the output runs) only while live and armed.
    void OnDeskBlock(const float* samples, int32_t frames);
    std::function<void(const float* samples, int32_t frames)> encodeAudio;
    // Cleared when the output starts: the first encoded block lines sound up with the picture.
    std::atomic<bool> soundAligned{false};
    int32_t nextMusicDeskId = -1100;    // compose: counts down, never reused
    std::string activeCoverPath;             // compose: copies taken at cover start
    LiveChromaKey activeCoverChroma;
    bool activeCoverSound = false;
    // --- the sources' sound on the desk: the source a desk key and desk id stand for (scene
    // and outgoing windows, the engine's own clips, guests). Asked by the desk port inside
    // the attach calls, on the thread that makes them.
    LiveDeskPort::Sound FindDeskSound(const std::string& key, int32_t id);
    // Hands the finder to a desk just made (audioDeviceLock).
    void InstallDeskSoundFinder();
    // --- network stream and screen capture windows, camera opening, window delays
    // Scene switch: a matched window takes the old one's stream and capture; a window
    // still without one gets it (a stream starts, a capture starts when made); a window
    // leaving stops them (the capture releases its GL objects first).
    void TakeOverStreamSources(LiveComposedWindow& next, LiveComposedWindow& old);
    void OpenStreamSources(LiveComposedWindow& window);
    void ReleaseStreamSources(LiveComposedWindow& window);
    // Compose thread, every frame: the newest stream pictures, screen captures and
    // capture-card pictures; a closed capture, or a card input that is gone or without a
    // picture, hides its window (width 0) until it delivers again.
    void PullStreamPictures();
    // Compose thread, every frame: each guest window finds its guest by the window's guest
    // key and shows the guest's newest picture (the program engine takes it by swap, the
    // preview copies it). A guest that joined under the key goes on the desk (program
    // engine); a guest who left, or was replaced, leaves the window without a picture.
    void PullGuestPictures();
    std::vector<uint8_t> guestPixels_; // compose: the preview's copy of a guest picture
    // Program engine: the own camera shows while it runs, a pool camera while the pool
    // reports its device open.
    bool cameraOpen(int32_t cameraId) const;
    // Conversions of planes that (re)defined their target texture (this engine).
    int32_t yuvTargetDefinitions() const { return yuvRenderer_.targetDefinitions(); }
    // --- compose steps around the windows
    // Every frame: the call's guest sources go to the desk when the list changed.
    void SyncGuestPeers();
    // --- the own camera's pictures in the compose loop (program engine). The capture's
    // picture callback stores into the feed and its open and stop set `running`.
    LiveOwnCameraFeed ownCamera;
    // Every frame: a new own-camera picture goes into the camera texture under the camera
    // index (the key the exchange and the windows use), and to the exchange for a preview
    // that copies pictures.
    void PullOwnCameraPicture();

    // --- web pages ahead of a switch, pages shared with the preview engine (compose thread)
    // Pages a prepared scene opened or took from the parked list, with the picture the
    // program last published for the preview engine.
    struct PreparedPage {
        std::shared_ptr<LivePageSource> page;
        std::string url;
        bool raw = false;
        int32_t width = 0, height = 0; // the size the page renders at
        uint32_t texture = 0;
        int32_t textureWidth = 0, textureHeight = 0;
        bool openedHere = false; // the prepare step opened it (it is also parked)
    };
    std::vector<PreparedPage> preparedPages; // compose, at most 3
    // Closes the own window of every live page the next scene does not show at that address.
    void ClosePagesLeaving(const LiveSceneSpec& next);
    // Opens (or unpauses parked) pages of a prepared scene: at most 3, each address once.
    void PreparePages(const LiveSceneSpec& request);
    // A page the switch takes from the parked list brings its prepared picture along.
    void TakePreparedPicture(LiveComposedWindow& window);
    bool PagePrepared(const std::shared_ptr<LivePageSource>& page) const;
    // Preview engine in GPU mode: a page window waits for the program's page up to 4000 ms,
    // then opens its own. True when a page was started.
    bool WaitForProgramPages();
    // Program engine: the live and prepared pages by page key for the preview engine.
    void AddSharedPages(LiveSharedPictureMap& map);
    // Stops the parked and prepared pages (compose thread end).
    void ReleasePages();
    bool takesProgramPages() const { return preview && sharesGpu_; }
    // The window id of the page whose own window is open, -1 when none.
    std::atomic<int32_t> interactivePageWindow{-1};

    // --- own camera (program engine)
    // Camera queue or the stopping thread: opens the camera on its device index at the canvas
    // size; the error text says why when it does not open.
    bool OpenOwnCamera();
    void StopOwnCamera();
    // Capture thread: keeps a copy of the newest picture.
    void OnOwnCameraPicture(const uint8_t* rgba, int32_t width, int32_t height);
    // Before any scene: the open own camera fills the canvas (placed by UpdateCamera).
    void DrawOwnCameraAlone(int32_t canvasWidth, int32_t canvasHeight);
    std::atomic<bool> ownCameraOpen{false};
    std::atomic<bool> ownCameraBottomUp{false};
    std::atomic<int32_t> ownCameraAgeMs{-1};

    // --- window statuses and the controls that reach the desk at once
    // Compose thread, every frame after delivery.
    void PublishWindowStatus();
    // Any thread: the status of the first window with the id; false when none.
    bool WindowStatus(int32_t win, LiveWindowStatus& status) const;
    // Any thread: (window id, text) of page titles and of page players.
    std::vector<std::pair<int32_t, std::string>> BrowserTitles() const;
    std::vector<std::pair<int32_t, std::string>> BrowserMedia() const;
    void SetWindowClip(int32_t win, int32_t index);
    void SetWindowAudioEnabled(int32_t win, bool on);
    void SetWindowMonitor(int32_t win, bool on);
    // --- graphic layers: background, overlay, logo, frame layer, scroll bars, stamp,
    // advertisement preview and fade to black. Setters run on the caller's thread (atomics,
    // the layer-picture and stamp locks, posted tasks); drawing on the compose thread.
    void SetBackground(uint32_t argb, const std::string& path);
    void SetOverlay(const std::string& path);
    void UpdateOverlay(double cx, double cy, double scale);
    // Before the compose thread starts: a picture, or a looping keyed clip (desk id -1001);
    // a clip that does not open is loaded as a picture.
    void LoadLogo(const std::string& path, bool isClip, const LiveChromaKey& chroma);
    void UpdateLogo(double cx, double cy, double scale);
    void SetLogoActive(bool active);
    void SetFrameRect(double x, double y, double w, double h);
    void SetFrameGap(double left, double top, double right, double bottom);
    void SetFramePaused(bool paused);
    void SeekFrame(double fraction);
    // "position,duration,paused" of the frame clip; "0,0,0" without one.
    std::string FrameStatus() const;
    // Bar idx 0 or 1; the strip is rendered here, on the caller's thread.
    void SetScroll(const std::string& text, const LiveScrollStyle& style, uint32_t bandArgb, int32_t barHeight,
                   int32_t fromBottom, double speed, bool leftToRight, int32_t gapLeft, int32_t gapRight,
                   int32_t idx);
    void UpdateScroll(int32_t barHeight, int32_t fromBottom, double speed, int32_t gapLeft, int32_t gapRight,
                      int32_t idx);
    void SetScrollVisible(bool visible, int32_t idx);
    // Moves a bar's text to `offset` pixels along its way (a still bar stays there).
    void SetScrollOffset(double offset, int32_t idx);
    // Without a style (given false) the stamp is off.
    void SetStamp(const LiveStampStyle& style, bool given);
    void PreviewAd(int32_t index, int32_t durationMs);
    std::atomic<bool> stampShown{false};
    std::atomic<float> frameRectX{0.0f};
    std::atomic<float> frameRectY{0.0f};
    std::atomic<float> frameRectW{1.0f};
    std::atomic<float> frameRectH{1.0f};
    std::atomic<int64_t> frameClipPositionMs{0};
    std::atomic<int64_t> frameClipDurationMs{0};
    std::atomic<bool> frameClipPaused{false};
    // Compose thread: the layer pictures that arrived; the frame clip's picture and status.
    void UploadLayerPictures();
    void PullFrameClip();
    void DrawFrameLayer(int32_t canvasWidth, int32_t canvasHeight);
    // A frame picture of the canvas size is drawn only where it holds anything, its
    // opaque parts copied; false when it must be drawn whole.
    bool DrawFrameRuns(int32_t canvasWidth, int32_t canvasHeight);
    // Uploads a frame picture (rows top-down) and measures where it shows.
    void UploadFramePicture(const uint8_t* rgba, int32_t width, int32_t height);
    void DrawOverlay(int32_t canvasWidth, int32_t canvasHeight);
    void DrawScrollBars(int32_t canvasWidth, int32_t canvasHeight, double dtSeconds);
    void DrawStamp(int32_t canvasWidth, int32_t canvasHeight, int64_t wallMs);
    void DrawLogo(int32_t canvasWidth, int32_t canvasHeight);
    void DrawFadeToBlack(int32_t canvasWidth, int32_t canvasHeight, double dtSeconds);
    // The whole program picture into the canvas, back to front: background, advertisement
    // squeeze, outgoing scene, windows and frame, text items, live fade, overlay, scroll
    // bars, advertisement, stamp, stickers, cover, logo, fade to black.
    void DrawProgramFrame(int32_t canvasWidth, int32_t canvasHeight, double dtSeconds);
    void StartGpuCanvas(int32_t canvasWidth, int32_t canvasHeight);
    // Wall clock of the stamp (ms since 1970 UTC; injectable).
    std::function<int64_t()> wallClockMs;
    float fadeLevel = 0.0f;            // compose
    uint32_t backgroundTexture = 0;    // compose
    bool backgroundOpaque_ = false;    // compose: the background picture has full alpha everywhere
    uint32_t overlayTexture = 0;       // compose
    int32_t overlayWidth = 0, overlayHeight = 0;
    uint32_t logoTexture = 0;          // compose
    int32_t logoWidth = 0, logoHeight = 0;
    uint32_t stampTexture = 0;         // compose
    int32_t stampWidth = 0, stampHeight = 0, stampWidest = 0;
    std::string stampLastText;
    uint32_t blackTexture = 0;         // compose, made at start
    // The layer pictures above kept on the CPU (compose, CPU composing only).
    std::shared_ptr<LiveCpuPicture> overlayCpu_, logoCpu_, stampCpu_;
    double scrollOffset(int32_t idx) const { return idx == 0 || idx == 1 ? scrolls_[size_t(idx)].offset : 0.0; }
    // What the scroll bar of that index was last given (defaults for another index).
    struct ScrollSettings {
        int32_t barHeight = 60;
        int32_t fromBottom = 0;
        double speed = 120.0;
        bool leftToRight = false;
        int32_t gapLeft = 0;
        int32_t gapRight = 0;
    };
    ScrollSettings scrollSettings(int32_t idx) const;
    std::shared_ptr<LiveClipSource> logoClip() const { return logoClip_; }

    // --- stickers and text items (compose thread, except the setters)
    // Parses on the caller's thread; the same scene key keeps the sticker clock.
    void SetStickers(const std::string& scene, const std::string& json);
    void ReloadTextItems(int32_t idx, const std::vector<std::string>& lines, const std::vector<std::string>& signatures,
                         const LiveTextStyle& style, int32_t stayMs, const std::string& anim, int32_t animMs,
                         int32_t inTimeMs);
    void UpdateText(int32_t idx, double x, double y);
    // Line pictures by signature: taken over from `previous` (the item's own pictures when
    // null), else rendered on the "asset" queue; and the fill strip when its settings changed.
    void BuildTextItemPictures(LiveTextItem& item, std::vector<LiveTextItem>* previous, int32_t index);
    void DrawTextItems(int32_t canvasWidth, int32_t canvasHeight, int64_t nowMs);
    void DrawStickers(int32_t canvasWidth, int32_t canvasHeight, int64_t nowMs);
    void DrawAnimatedItem(uint32_t texture, const LiveCpuPicture* picture, int32_t x, int32_t y, int32_t w, int32_t h,
                          const std::string& anim, float progress);
    std::vector<LiveStickerSpec> stickers; // compose
    std::string stickerSceneKey;           // compose
    int64_t stickerStartMs = 0;            // compose
    struct StickerPicture {
        uint32_t texture = 0;
        std::shared_ptr<LiveCpuPicture> cpu;
        int32_t width = 0;
        int32_t height = 0;
    };
    std::map<std::string, StickerPicture> stickerPictures; // compose
    std::map<std::string, bool> stickerRequested;          // compose
    // Loads the stickers' pictures (tests replace it; default: the engine's picture loader).
    std::function<bool(const std::string&, std::vector<uint8_t>&, int32_t&, int32_t&)> stickerLoader;

    // --- covers and the outgoing scene of a live fade (compose thread)
    void DrawCover(int32_t canvasWidth, int32_t canvasHeight);
    void DrawCoverBand(int32_t offset, int32_t x, int32_t width, float alpha, int32_t canvasWidth,
                       int32_t canvasHeight);
    void RenderOutgoingScene(int32_t canvasWidth, int32_t canvasHeight);
    uint32_t liveFadeTexture = 0; // compose
    int32_t liveFadeWidth = 0, liveFadeHeight = 0;
    bool coverPictureShown = false; // compose: the clip cover showed a picture
    bool coverLoadFailedLogged = false;
    // --- going live, stopping and the status report
    // Starts the start thread with its own copy of the arguments; the outcome is read from
    // the status. Ignored while a start runs or an asynchronous stop is under way.
    void GoLive(int32_t videoKbps, const std::string& url, const std::string& key, bool record,
                const std::string& recordPath);
    void GoLiveMulti(int32_t videoKbps, const std::vector<LiveMultiTarget>& targets);
    void GoLiveThread(int32_t videoKbps, const std::string& url, const std::string& key, bool record,
                      const std::string& recordPath);
    bool StartEncoding(int32_t videoKbps, const std::string& url, const std::string& key, bool record,
                       const std::string& recordPath);
    void ArmRecording();
    // Withdraws a start the caller stopped waiting for, without stopping the preview: a
    // connect in progress returns at once and the start ends without going live. False
    // when no start is pending (the output is already live, or nothing was started), so
    // a caller can tell a start that won the race from one it withdrew. Never waits.
    bool CancelGoLive();
    // The encoder of the last start (read once `starting` is false again).
    const LiveVideoEncoder& videoEncoder() const { return videoEncoder_; }
    // Runs StopLive on the stop thread; "stopping", "recordingOk" and "stopPhase" tell.
    void StopLiveAsync();
    // Tests shorten the wait for a writer that does not come back at the stop.
    void setOutputCloseDeadlineMs(int ms) { muxer_.setCloseDeadlineMs(ms); }
    // Tests shorten the producers' longest wait at a full output queue.
    void setOutputStallMsForTesting(int ms) { muxer_.setStallMsForTesting(ms); }
    int outputStallMs() const { return muxer_.stallMs(); }
    // Packets handed to the output but not yet written by its writer thread (sound too).
    size_t outputPacketsQueued() const { return muxer_.queuedPackets(); }
    size_t outputPicturesQueued() const { return muxer_.queuedPictures(); }
    // The status text (one JSON object) at the engine's clock, or at `nowNs`.
    std::string Status();
    std::string StatusAt(int64_t nowNs);
    // URL, "/" unless the URL is empty or ends with one, then the key (when not empty).
    static std::string StreamAddress(const std::string& url, const std::string& key);
    // "NVIDIA GPU", "Intel GPU", "AMD GPU" or "CPU" for the H.264 encoder that opened.
    static const char* EncoderLabel(const std::string& encoderName);
    // Starts the start and stop threads; tests install one that fails like a system
    // without threads left.
    std::function<std::thread(std::function<void()>)> threadStarter;
    std::atomic<bool> diskError{false};
    // A single stream whose destination refused a write: every later write is refused
    // too, so the output no longer runs (the status says so, with the muxer's reason).
    std::atomic<bool> streamLost{false};
    // Frames the output took; refused ones are not counted.
    std::atomic<int64_t> framesSent{0};
    std::atomic<bool> audioOn{false};

    // --- device and audio controls (platform thread; device work on the queues)
    void SetCameraEnabled(bool on);
    bool RestartCamera();
    void SetCameraDevice(int32_t index);
    void SwitchCamera(bool front);
    void SetBrightness(double value);
    void AvailableCamerasAsync();
    bool AvailableCamerasResult(std::string& out);
    std::string CurrentMic();
    void SetMicSource(int32_t id);
    void SetMicMuted(bool on);
    bool RetryMic();
    void AvailableMicsAsync();
    bool AvailableMicsResult(std::string& out);
    void SetExtraMic(int32_t slot, int32_t device, bool stream, bool monitor, double gain);
    void SetMonitorAudio(bool on);
    void SetMicMonitor(bool on);
    void SetSoundEngine(const std::string& backend, int32_t monitorBufferMs, bool keepInStep,
                        const std::string& guestCushion);
    void SetSourceGain(const std::string& tag, double gain);
    void SetCallsBus(bool present, bool stream, bool monitor, double gain);
    void SetPeerListen(const std::string& slot, bool on);
    void SetPeerMuted(const std::string& slot, bool muted);
    void SetTalkback(bool on);
    void SetMicToGuests(bool on);
    void SetMixerOpen(bool on) { mixerOpen.store(on); }
    std::string SourceLevels();
    std::string SoundDiagnostics();
    void SetAudioBitrate(int64_t bitsPerSecond);
    std::atomic<bool> cameraRunning{false};
    std::atomic<bool> cameraFlipV{false};
    std::atomic<bool> micMuted{false};
    // The device each extra microphone slot was last asked for (-2: none).
    int32_t extraMicDevice(int32_t slot);
    bool monitorRunning();
    // The desk the engine drives (null before the first preview); tests look at it.
    LiveDeskPort* desk() { return deskView_.load(); }

    // --- window source controls (platform thread; posted to the compose thread unless
    // noted), the capture-card preview, the projector and the output retry
    void BrowserPlay(int32_t win, bool play);
    void BrowserSeek(int32_t win, double seconds);
    void BrowserVolume(int32_t win, double volume);
    void SetBrowserInteractive(int32_t win, bool on);
    // The window id of the page whose own window is open, -1 when none. Until the compose
    // thread has carried out and published the latest switch, the window that switch
    // asked for: a poll right after a switch never reads the state from before it.
    int32_t BrowserInteracting() const;
    void SetBrowserPaused(int32_t win, bool on);
    void SetBrowserMuted(int32_t win, bool on);
    void ReloadBrowser(int32_t win);
    // "state|reconnects|status" of the first network window with the id, asked of the
    // compose thread; empty when there is none or no answer came within the wait.
    std::string NetworkStatus(int32_t win);
    std::chrono::milliseconds networkStatusWait{200};
    void ReconnectNetwork(int32_t win);
    void StudioShot(int32_t win, const std::string& shot, int32_t ms);
    void StudioSequence(int32_t win, const std::string& sequence);
    void StudioView(int32_t win, const std::string& pose);
    void StudioMotion(int32_t win, const std::string& motion, double fromSeconds, bool play);
    // Any thread, at once: the studio's answer; empty when the window has no studio.
    std::string StudioPick(int32_t win, double x, double y);
    std::string StudioStatus(int32_t win);
    void RetryOutput(const std::string& id);
    // The capture-card input shown before it goes into a scene: the same device is
    // reconfigured, another one replaces it.
    void DeckLinkPreview(const LiveDeckLinkConfig& config);
    void DeckLinkPreviewStop();
    // The newest input picture fitted into 640 x 360 (never enlarged); false without one.
    bool DeckLinkPreviewFrame(std::vector<uint8_t>& pixels, int32_t& width, int32_t& height);
    tarnwicklive::DeckLinkPreviewStatus DeckLinkPreviewState() const;
    LiveDeckLinkOut& deckLinkOut() { return deckLinkOut_; }
    // The program projector on the named screen; the window service and UI runner it
    // opens windows with are set by the plug-in (none: the factory's projector).
    bool OpenProjector(const std::string& monitor, bool fullScreen);
    void CloseProjector();
    bool ProjectorOpen() const;
    // The engine's banner, the same in every state (the application checks it answers).
    static std::string Ping();
    engine::WindowService* projectorWindows = nullptr;
    engine::TaskRunner* projectorUi = nullptr;
    // The destinations of a multistream, for tests that drive its reconnect clock.
    LiveMultistream& multistreamForTesting() { return multistream_; }

private:
    struct LayerSlot {
        std::atomic<int32_t> generation{0};
        std::vector<uint8_t> pixels;
        int32_t width = 0;
        int32_t height = 0;
        bool fresh = false;
    };
    LayerSlot& slot(LayerPicture group);
    const LayerSlot& slot(LayerPicture group) const;
    void failGraphics();
    int64_t nowNs() const;
    void pullCameras();
    void deliver(const uint8_t* rgba, int32_t width, int32_t height, std::shared_ptr<const void> keep);
    std::shared_ptr<const void> deliveredKeep_; // compose thread, during deliver
    void agePass();
    void releaseTextureTargets();
    uint32_t windowWhite_ = 0; // compose
    // CPU composing (compose thread)
    bool cpuCompose_ = false;
    std::unique_ptr<LiveCpuCompositor> cpu_;
    std::unique_ptr<LiveCpuCompositor> cpuOutgoing_; // the outgoing scene of a live fade
    std::unique_ptr<LivePlaneScaler> planeScaler_; // compose: clip planes at their shown size
    LiveCpuPicture cpuWhite_, cpuBlack_;
    std::vector<uint8_t> cpuUpload_;
    std::shared_ptr<LiveCpuPicture> backgroundCpu_, frameCpu_;
    uint32_t backgroundCpuTexture_ = 0, frameCpuTexture_ = 0;
    // The CPU copy of the background handed to the outgoing scene of a live fade, kept with
    // the texture it copies, so the CPU draws that scene whole instead of the GPU path.
    std::shared_ptr<LiveCpuPicture> outgoingBackgroundCpu_;
    uint32_t outgoingBackgroundCpuTexture_ = 0;
    // Exchanges the live background with the one the outgoing scene kept (the second call
    // undoes it).
    void SwapOutgoingBackground();
    void noteCpuAspect(int32_t id, double aspect);
    // A canvas-sized offscreen picture; `dirty` is the canvas rectangle (x, y, w, h) that
    // may hold something (everything else is transparent), so a pass clears only that.
    struct OffscreenTarget {
        uint32_t texture = 0, framebuffer = 0;
        int32_t width = 0, height = 0;
        std::array<int32_t, 4> dirty{};
    };
    OffscreenTarget layer_, surface_;
    // Windows that reflections land on, drawn once per frame into a surface of their own
    // before the canvas: the canvas takes the window from there and the reflections their
    // mask (index into targetSurfaces_).
    std::vector<OffscreenTarget> targetSurfaces_;
    std::map<const LiveComposedWindow*, size_t> preparedSurfaces_;
    int32_t premultipliedPasses_ = 0;
    int64_t layerPasses_ = 0;
    bool beginOffscreenPass(OffscreenTarget& target, int32_t width, int32_t height,
                            const std::array<int32_t, 4>& extent, int32_t restoreFramebuffer);
    void endOffscreenPass();
    std::array<int32_t, 4> windowExtent(const LiveWindowSpec& window, int32_t width, int32_t height, bool turned) const;
    void drawPremultipliedQuad(uint32_t texture, const std::array<LivePinPoint, 4>& corners, const float uv[8],
                               int32_t width, int32_t height);
    void releaseOffscreenTarget(OffscreenTarget& target);
    struct PinProgram {
        uint32_t id = 0, vao = 0, vbo = 0;
        int32_t uCanvas = -1, uTex = -1, uMask = -1, uVp = -1, uStrength = -1, uFade = -1, uBlur = -1;
        bool failed = false;
    };
    PinProgram pinProgram_, reflProgram_, reflSharpProgram_;
    PinProgram& reflectionProgramFor(float blur); // the program without the blur loop for 0
    bool ensureProgram(PinProgram& program, const char* vertex, const char* fragment, int32_t texFloats);
    uint32_t fillTexture_ = 0, fillFramebuffer_ = 0;
    int32_t fillWidth_ = 0, fillHeight_ = 0;
    LiveFillBlur fillBlur_;

    struct RetiredTexture {
        uint32_t name = 0;
        int64_t retiredNs = 0;
    };
    std::vector<RetiredTexture> retired_; // compose
    uint32_t slotTexture_ = 0, slotFramebuffer_ = 0; // compose
    int32_t slotWidth_ = 0, slotHeight_ = 0;
    // frame overlay (compose, except the request under sceneLock)
    std::string frameRequestPath_;
    LiveChromaKey frameRequestChroma_;
    bool frameRequestFresh_ = false;
    std::string framePath_;
    LiveChromaKey frameChroma_;
    std::shared_ptr<LiveAsyncPixels> pendingFrame_;
    std::shared_ptr<LiveClipSource> frameClip_;
    bool frameReady_ = true;
    void releaseFrameClip();
    bool frameVisible() const { return drawingOutgoing_ ? outgoing.frameShown : frameShown.load(); }
    bool drawingOutgoing_ = false;
    LiveAlphaRuns frameAlpha_;           // compose: where the frame picture shows
    uint32_t frameAlphaTexture_ = 0;     // the frame texture frameAlpha_ measured
    LiveYuvRenderer yuvRenderer_; // compose
    std::vector<uint8_t> coverPixels_; // coverLock
    int32_t coverPictureWidth_ = 0, coverPictureHeight_ = 0;
    bool coverPictureReady_ = false;
    mutable std::mutex studioLock;
    std::map<int32_t, std::shared_ptr<LiveStudioSource>> studios_; // studioLock

    struct AdPicture {
        uint32_t texture = 0;
        int32_t width = 0;
        int32_t height = 0;
        std::vector<uint8_t> pixels;
        bool loading = false;
        bool failed = false;
    };
    mutable std::mutex adPictureLock;
    std::map<std::string, AdPicture> adPictures_; // adPictureLock
    std::atomic<int32_t> adGeneration_{0};

    mutable std::mutex frameSlotLock;
    std::vector<LiveFrameSlot> publishedSlots_; // frameSlotLock
    int32_t publishedSlotGeneration_ = 0;       // frameSlotLock
    int32_t slotRequestCounter_ = 0;            // frameSlotLock
    // Posts `change` for every live window with the id.
    void postWindowChange(int32_t win, std::function<void(LiveComposedWindow&)> change);
    // Posts `use` for the running source in `slot` of every live window with the id; a window
    // whose source has not opened (or has gone) lets the change pass.
    template <typename Source, typename Use>
    void postSourceChange(int32_t win, std::shared_ptr<Source> LiveWindowRuntime::*slot, Use use)
    {
        postWindowChange(win, [slot, use = std::move(use)](LiveComposedWindow& w) {
            if (const std::shared_ptr<Source>& source = w.run.*slot)
                use(*source);
        });
    }

    // The switches of the pages' own windows: the window the latest one asked for, and how
    // many were posted, carried out (compose thread) and published with the window status.
    std::atomic<int32_t> interactiveAsked_{-1};
    std::atomic<uint64_t> interactiveSwitchesPosted_{0};
    uint64_t interactiveSwitchesDone_ = 0; // compose thread
    std::atomic<uint64_t> interactiveSwitchesPublished_{0};

    std::shared_ptr<LiveSourceFactory> factory_;

    mutable std::mutex outputLock;
    std::string errorText; // outputLock
    // Set by CancelGoLive while a start is pending; the start thread reads it, under
    // outputLock, in the same step that would set `live`.
    bool startCancelled_ = false; // outputLock

    std::mutex cameraLock;
    std::mutex audioDeviceLock;
    std::unique_ptr<LiveDeskPort> desk_;          // audioDeviceLock
    std::unique_ptr<LiveCameraPool> cameraPool_;  // made before the compose thread, freed after it
    std::unique_ptr<LiveProjectorPort> projector_;

    // compose
    bool sharesGpu_ = false;
    LiveSharedPictureMap sharedCopy_;
    LiveCopiedCameras copiedCameras_;
    LiveAgeAlignment ageAlignment_;

    std::mutex grabLock;
    std::vector<uint8_t> grabPixels; // grabLock
    int32_t grabWidth = 0;
    int32_t grabHeight = 0;

    std::unique_ptr<tarnwick::GlContext> context_;   // compose
    std::unique_ptr<tarnwick::GlRenderer> renderer_; // compose
    std::thread composeThread;

    LiveDeckLinkOut deckLinkOut_;

    mutable std::mutex sceneLock;
    std::string pendingScene;
    bool pendingSceneFresh = false;
    // The look on air when the pending scene came (sceneLock). The app sets the new
    // scene's background and frame place right after the scene, often before a frame
    // applies it: the old scene of a live fade keeps what it showed.
    struct OnAirLook {
        uint32_t backgroundColor = 0;
        bool frameShown = true;
        float frameX = 0, frameY = 0, frameW = 0, frameH = 0;
    };
    OnAirLook pendingOnAir_;
    std::string preparedScene;
    bool preparedSceneFresh = false;

    std::mutex renderTaskLock;
    std::vector<std::function<void()>> renderTasks;
    // Wakes the compose loop's wait for the next frame: a task came or the loop stops.
    std::condition_variable renderTaskWake;
    // A task the compose thread posted waits for the next frame, and the tasks queued
    // with it too (renderTaskLock).
    bool renderTasksHeldForFrame_ = false;

    LiveVideoCall call_;

    mutable std::mutex coverLock;
    std::string nextCoverPath; // coverLock
    LiveChromaKey nextCoverChroma_; // coverLock
    bool nextCoverSound_ = false;   // coverLock
    bool frameEndedLogged_ = false; // compose

    mutable std::mutex layerPictureLock;
    LayerSlot logo_, overlay_, background_; // layerPictureLock (generation atomic)

    // own camera: the capture (camera device lock); its pictures go through `ownCamera`
    std::mutex cameraDeviceLock;
    std::unique_ptr<LiveOwnCameraPort> ownCamera_;
    std::vector<uint8_t> ownTaken_; // compose

    // window statuses (windowStatusLock)
    mutable std::mutex windowStatusLock;
    std::vector<std::pair<int32_t, LiveWindowStatus>> clipStatuses_;
    std::vector<std::pair<int32_t, std::string>> pageTitles_;
    std::vector<std::pair<int32_t, std::string>> pagePlayers_;
    // graphic layers (the strips, band colours and texts under layerPictureLock)
    struct ScrollBar {
        uint32_t textTexture = 0;          // compose
        uint32_t bandTexture = 0;          // compose
        std::shared_ptr<LiveCpuPicture> textCpu, bandCpu; // compose, CPU composing only
        int32_t textWidth = 0, textHeight = 0; // compose: size of the uploaded strip
        std::vector<uint8_t> stripPixels;  // layerPictureLock
        int32_t stripWidth = 0, stripHeight = 0;
        bool stripFresh = false;
        uint32_t bandColor = 0;
        bool bandColorFresh = false;
        std::string text;
        std::atomic<bool> shown{true};
        std::atomic<int32_t> barHeight{60};
        std::atomic<int32_t> fromBottom{0};
        std::atomic<int32_t> gapLeft{0};
        std::atomic<int32_t> gapRight{0};
        std::atomic<double> speed{120.0};
        std::atomic<bool> leftToRight{false};
        std::atomic<bool> resetOffset{false};
        double offset = 0.0; // compose
    };
    std::array<ScrollBar, 2> scrolls_;
    void StoreScrollGeometry(ScrollBar& bar, int32_t barHeight, int32_t fromBottom, double speed, int32_t gapLeft,
                             int32_t gapRight);
    std::atomic<double> designScaleX_{1.0}, designScaleY_{1.0};
    bool backgroundRemoval_ = false; // layerPictureLock
    std::shared_ptr<LiveClipSource> logoClip_; // written before the compose thread runs
    LiveChromaKey logoChroma_;
    mutable std::mutex stampLock;
    LiveStampStyle stampStyle_; // stampLock
    bool stampEnabled_ = false; // stampLock
    bool stampChanged_ = false; // stampLock
    // stickers: pictures decoded on the "asset" queue wait here for the compose thread
    struct ArrivedSticker {
        std::string path;
        std::vector<uint8_t> pixels;
        int32_t width = 0, height = 0;
    };
    std::mutex stickerLock;
    std::vector<ArrivedSticker> arrivedStickers_; // stickerLock
    void takeArrivedStickers();
    void releaseLayerTextures();
    // Stops and drops a layer's clip; the desk lets go of its sound under deskId first.
    void closeDeskClip(std::shared_ptr<LiveClipSource>& clip, int32_t deskId);
    int64_t wallNowMs() const;
    // --- outputs and the start and stop threads
    std::thread startOutputThread(std::function<void()> body);
    bool writeVideoPacket(AVPacket* packet, bool count);
    bool writeAudioPacket(AVPacket* packet, bool noteDiskError);
    // Preview start steps 10-12 and stop phase 1 (under audioDeviceLock).
    void startDeskLocked();
    // Stops the destinations and closes both encoders (the muxer is the caller's).
    void closeOutputs();
    bool cancelledStart() const;
    void stopAudioDevicesLocked();
    void joinStopThread();
    // True on the thread that runs an asynchronous stop, while it runs it.
    static thread_local bool runningAsyncStop_;
    LiveVideoEncoder videoEncoder_;
    LiveAudioEncoder audioEncoder_;
    LiveMuxer muxer_;
    LiveMultistream multistream_;
    std::thread startThread;
    std::thread stopThread;
    std::string startError;                    // outputLock
    std::string encoderLabel;                  // outputLock
    std::vector<LiveMultiTarget> destinations; // outputLock
    int64_t fpsFrames = 0;                     // outputLock
    int64_t fpsTime = 0;                       // outputLock
    int32_t fpsValue = 0;                      // outputLock
    int64_t fpsRepeated = 0;                   // outputLock
    // Clip pictures the process dropped as late before this output started.
    std::atomic<int64_t> lateDroppedAtLive_{0};
    std::string recordPath; // start thread; read by StopLive after joining it
    // The canvas size as the status reports it (StartPreview writes the configuration).
    std::atomic<int32_t> statusWidth_{1280}, statusHeight_{720};

    // --- devices (audioDeviceLock unless noted)
    void startMicLocked();
    void extraMicTask(int32_t slot, int32_t device, bool stream, bool monitor, double gain);
    void monitorTask(bool on);
    bool openOwnCameraOn(int32_t index);
    std::atomic<LiveDeskPort*> deskView_{nullptr};
    std::unique_ptr<LiveMicPort> mic_;
    mutable std::mutex micLock_; // mic_ pointer, for the immediate mute
    struct ExtraMicSlot {
        std::shared_ptr<LiveExtraMicPort> mic;
        int32_t device = -2;
    };
    std::array<ExtraMicSlot, 3> extraMics_;
    std::unique_ptr<LiveMonitorPort> monitorOutput_;
    std::mutex deviceListLock;
    std::string cameraListText, micListText; // deviceListLock
    bool camerasReady = false, micsReady = false;
    // A device scan can take seconds, so it runs on the asset queue; the channel takes its
    // text once it is there, and each text is taken once.
    void gatherDeviceList(std::vector<DeviceListEntry> (LiveSourceFactory::*list)(), std::string& text, bool& ready);
    bool takeDeviceList(std::string& text, bool& ready, std::string& out);
    LiveSourcePicture streamPicture_; // compose: the stream picture being uploaded
    std::vector<uint8_t> deckLinkPixels_; // compose: a capture-card picture being uploaded
    std::vector<uint8_t> ownCameraPixels_; // compose: the own camera's picture being uploaded
    // compose: the guests last handed to the desk since this preview started
    std::vector<std::shared_ptr<LiveGuestSourceWin>> deskPeers_;

    LiveTaskQueue cameraQueue_{"camera"};
    LiveTaskQueue audioQueue_{"audio"};
    LiveTaskQueue assetQueue_{"asset"};
    // Stops clip sources that left the scene (see ReleaseClipSources).
    LiveTaskQueue releaseQueue_{"clip-release"};

    // --- capture-card preview and the projector
    mutable std::mutex deckLinkPreviewLock;
    std::shared_ptr<LiveDeckLinkSourceWin> deckLinkPreviewSource; // deckLinkPreviewLock
    uint64_t deckLinkPreviewSeq = 0;                              // deckLinkPreviewLock
    // The plug-in's window projector when it gave a window service, else the factory's.
    void ensureProjector();
};

// The key of a page in the shared picture table: "page:", the address, "#1" raw or "#0".
std::string pageSourceKey(const std::string& url, bool raw);

} // namespace tarnwicklive
