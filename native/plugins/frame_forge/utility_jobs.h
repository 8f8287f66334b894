#pragma once

#include "plugins/frame_forge/render_jobs.h"

namespace tarnwick {

// The library's job bodies: the render jobs plus clip conversion, picture extraction,
// the audio mix, the keyed still, PNG-to-QOI conversion, the hardware probe and the two
// self-tests. Each body answers once, catches its own errors and releases its decoders,
// GL contexts and encoders before it answers.
class UtilityJobs : public RenderJobs {
public:
    JobOutcome convertClip(const ExportStepParams& params, bool parallelEncode,
                           JobControl& control) override;
    void extractFrame(const ExtractFrameJob& job, engine::MethodResult& result) override;
    void extractFrames(const ExtractFramesJob& job, engine::MethodResult& result) override;
    void mixAudio(const MixAudioJob& job, engine::MethodResult& result) override;
    void processChromaFrame(const ChromaFrameJob& job, engine::MethodResult& result) override;
    void convertToQoi(const ConvertToQoiJob& job, engine::MethodResult& result) override;
    void detectHardware(engine::MethodResult& result) override;
    void testGl(engine::MethodResult& result) override;
    void testEncode(const TestEncodeJob& job, engine::MethodResult& result) override;
};

} // namespace tarnwick
