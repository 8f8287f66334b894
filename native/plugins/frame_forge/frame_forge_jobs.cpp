/*
 * Supplies the default bodies of the jobs, the helpers that build a JobOutcome, and the factory
 * for the bodies the library really uses. Job slot bodies return their refusal as an outcome,
 * while the detached ones answer the call's result directly. A derived class overrides the methods
 * it can do and inherits the refusal for the rest.
 */
#include "plugins/frame_forge/frame_forge_jobs.h"

#include "plugins/frame_forge/utility_jobs.h"

namespace tarnwick {

void answerNotImplementedYet(engine::MethodResult& result, const std::string& method)
{
    result.error(kNotImplementedYet, method + " is not implemented yet");
}

JobOutcome JobOutcome::success(std::map<std::string, double> values)
{
    JobOutcome o;
    o.ok = true;
    o.values = std::move(values);
    return o;
}

// A job that succeeds must therefore report at least one value, or its success is read as a
// failure. The reason is dropped when there are values.
JobOutcome JobOutcome::fromResultMap(std::map<std::string, double> values, std::string reason)
{
    return values.empty() ? failed(std::move(reason)) : success(std::move(values));
}

// Leaves errorCode empty, which makes runSlotJob answer with the failure code and message of the
// method that was called.
JobOutcome JobOutcome::failed(std::string reason)
{
    JobOutcome o;
    o.reason = std::move(reason);
    return o;
}

JobOutcome JobOutcome::error(std::string code, std::string message)
{
    JobOutcome o;
    o.errorCode = std::move(code);
    o.errorMessage = std::move(message);
    return o;
}

namespace {
JobOutcome notYet(const char* method)
{
    return JobOutcome::error(kNotImplementedYet, std::string(method) + " is not implemented yet");
}
} // namespace

JobOutcome FrameForgeJobs::exportStep(const ExportStepParams&, JobControl&)
{
    return notYet("exportStep");
}

JobOutcome FrameForgeJobs::testExport(const ExportStepParams&, JobControl&)
{
    return notYet("testExport");
}

JobOutcome FrameForgeJobs::convertClip(const ExportStepParams&, bool, JobControl&)
{
    return notYet("convertClip");
}

// While this is false the plug-in refuses "startPreview" before queueing anything, so the empty
// previewStep below is not reached from there.
bool FrameForgeJobs::previewAvailable() const
{
    return false;
}

void FrameForgeJobs::previewStep(const ExportStepParams&, int, PreviewControl&) {}

void FrameForgeJobs::extractFrame(const ExtractFrameJob&, engine::MethodResult& result)
{
    answerNotImplementedYet(result, "extractFrame");
}

void FrameForgeJobs::extractFrames(const ExtractFramesJob&, engine::MethodResult& result)
{
    answerNotImplementedYet(result, "extractFrames");
}

void FrameForgeJobs::mixAudio(const MixAudioJob&, engine::MethodResult& result)
{
    answerNotImplementedYet(result, "mixAudio");
}

void FrameForgeJobs::processChromaFrame(const ChromaFrameJob&, engine::MethodResult& result)
{
    answerNotImplementedYet(result, "processChromaFrame");
}

void FrameForgeJobs::convertToQoi(const ConvertToQoiJob&, engine::MethodResult& result)
{
    answerNotImplementedYet(result, "convertToQoi");
}

void FrameForgeJobs::detectHardware(engine::MethodResult& result)
{
    answerNotImplementedYet(result, "detectHardware");
}

void FrameForgeJobs::testGl(engine::MethodResult& result)
{
    answerNotImplementedYet(result, "testGL");
}

void FrameForgeJobs::testEncode(const TestEncodeJob&, engine::MethodResult& result)
{
    answerNotImplementedYet(result, "testEncode");
}

std::shared_ptr<FrameForgeJobs> makeFrameForgeJobs()
{
    return std::make_shared<UtilityJobs>();
}

} // namespace tarnwick
