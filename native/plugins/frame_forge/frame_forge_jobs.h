#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/job/export_step_params.h"
#include "engine/encodable_value.h"
#include "engine/method_result.h"

namespace tarnwick {

// Error code answered by job bodies that this build does not provide yet.
inline constexpr const char* kNotImplementedYet = "NOT_IMPLEMENTED_YET";

// Answers kNotImplementedYet with a message naming the method.
void answerNotImplementedYet(engine::MethodResult& result, const std::string& method);

// Stores a fraction from 0 to 1 of the running job.
using ProgressCallback = std::function<void(double fraction)>;
// A drawn picture: RGBA, 4 bytes a pixel, rows top to bottom without gaps.
using PictureCallback = std::function<void(const uint8_t* rgba, int width, int height)>;
// A picture presented into a shared GPU texture.
using GpuFrameCallback = std::function<void(void* sharedHandle, int width, int height)>;

// What a job of the plug-in's job slot ("exportStep", "testExport", "convertClip")
// answers. A failure without a code gets the method's own failure reply
// ("EXPORT_FAILED" / "CONVERT_FAILED"); a failure with a code is answered as given.
struct JobOutcome {
    bool ok = false;
    std::map<std::string, double> values; // the success reply, as a map of text to double
    std::string errorCode;
    std::string errorMessage;
    // Why the job failed; sent as the failure reply's details so the app can log it.
    std::string reason;

    static JobOutcome success(std::map<std::string, double> values);
    // The engine's convention: an empty result map means failed or cancelled.
    static JobOutcome fromResultMap(std::map<std::string, double> values, std::string reason = {});
    static JobOutcome failed(std::string reason = {});
    static JobOutcome error(std::string code, std::string message);
};

// What the plug-in hands a job of the job slot. The cancel flag belongs to this job
// alone: "cancel" raises it (so does shut-down) and nothing lowers it again, so a job
// started right after a cancel never clears the cancel of the one before.
struct JobControl {
    std::atomic<bool>& cancel;
    ProgressCallback progress; // feeds "getProgress"
    PictureCallback picture;   // preview pictures of an export; empty when nobody shows them
};

// The live side of a running studio preview, used from the platform thread while the
// preview is published (see PreviewControl::publish).
class PreviewHandle {
public:
    virtual ~PreviewHandle() = default;
    // Time in seconds of the picture being drawn, -1 before the first one.
    virtual double previewTime() const = 0;
    virtual void requestGrab() = 0;
    // The live settings map of "updateStudioPreview".
    virtual void updateStudio(const engine::EncodableMap& liveKeys) = 0;
};

// What the plug-in hands the studio preview. The body publishes its handle once its
// engine exists and publishes null before the engine goes away; publishing takes the
// plug-in's engine mutex, so no platform-thread call uses a handle being destroyed.
struct PreviewControl {
    std::atomic<bool>& stop; // raised by "cancel", "stopPreview", a new "startPreview", shut-down
    PictureCallback picture;
    GpuFrameCallback gpuFrame;
    std::function<void(PreviewHandle*)> publish;
};

// Start records of the jobs that run on a thread of their own, read on the platform
// thread from the call's arguments.
struct ExtractFrameJob {
    std::string videoPath;
    double timeSec = 0.0;
    bool forceSoftware = false; // "forceSoftware" non-zero integer
};

struct ExtractFramesJob {
    std::string videoPath;
    std::vector<double> times;
    int32_t maxSide = 256;
};

struct MixAudioJob {
    std::string outputPath;
    double durationSec = 0.0;
    std::vector<AudioSourceSpec> sources;
};

struct ChromaFrameJob {
    std::string imagePath;
    float keyR = 0.0f; // "chromaColor" split, alpha ignored
    float keyG = 1.0f;
    float keyB = 0.0f;
    float threshold = 0.3f;
    float softness = 0.05f;
};

struct ConvertToQoiJob {
    std::string directory;
};

struct TestEncodeJob {
    std::string outputPath;
};

// The bodies of the frame_forge jobs. The plug-in owns the argument checks, the threads,
// the order of jobs, cancel and progress; a body only does the work. Bodies of the job
// slot run one at a time; the others may run at the same time on several threads.
// Every method of this base answers kNotImplementedYet; the library's bodies derive
// from it, and tests replace it with fakes.
class FrameForgeJobs {
public:
    virtual ~FrameForgeJobs() = default;

    // Job slot.
    virtual JobOutcome exportStep(const ExportStepParams& params, JobControl& control);
    virtual JobOutcome testExport(const ExportStepParams& params, JobControl& control);
    virtual JobOutcome convertClip(const ExportStepParams& params, bool parallelEncode,
                                   JobControl& control);

    // Preview slot. "startPreview" answers kNotImplementedYet while this is false.
    virtual bool previewAvailable() const;
    // Plays until control.stop is raised.
    virtual void previewStep(const ExportStepParams& params, int previewFps,
                             PreviewControl& control);

    // One thread per call; each answers its result exactly once.
    virtual void extractFrame(const ExtractFrameJob& job, engine::MethodResult& result);
    virtual void extractFrames(const ExtractFramesJob& job, engine::MethodResult& result);
    virtual void mixAudio(const MixAudioJob& job, engine::MethodResult& result);
    virtual void processChromaFrame(const ChromaFrameJob& job, engine::MethodResult& result);
    virtual void convertToQoi(const ConvertToQoiJob& job, engine::MethodResult& result);
    virtual void detectHardware(engine::MethodResult& result);
    virtual void testGl(engine::MethodResult& result);
    virtual void testEncode(const TestEncodeJob& job, engine::MethodResult& result);
};

// The job bodies of this library, used by FrameForgePluginRegisterWithRegistrar.
std::shared_ptr<FrameForgeJobs> makeFrameForgeJobs();

} // namespace tarnwick
