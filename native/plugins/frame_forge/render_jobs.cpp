/*
 * Each job body builds a RenderEngine on its own stack, makes one call on it and lets it go on
 * return. The two exports turn the engine's value map and failure reason into a JobOutcome. The
 * preview also lends its engine out through an EngineHandle while the call runs.
 */
#include "plugins/frame_forge/render_jobs.h"

#include "core/render/render_engine.h"
#include "plugins/frame_forge/studio_update_parser.h"

namespace tarnwick {

namespace {

// The running preview as the plug-in's platform thread sees it.
class EngineHandle : public PreviewHandle {
public:
    explicit EngineHandle(RenderEngine& engine) : engine(engine) {}
    double previewTime() const override { return engine.previewTime(); }
    void requestGrab() override { engine.requestPreviewGrab(); }
    void updateStudio(const engine::EncodableMap& liveKeys) override
    {
        engine.updateStudioPreview(parseStudioPreviewUpdate(liveKeys));
    }

private:
    RenderEngine& engine;
};

} // namespace

JobOutcome RenderJobs::exportStep(const ExportStepParams& params, JobControl& control)
{
    RenderEngine engine;
    auto values = engine.exportStep(params, control.progress, control.cancel, control.picture);
    return JobOutcome::fromResultMap(std::move(values), engine.failureReason());
}

JobOutcome RenderJobs::testExport(const ExportStepParams& params, JobControl& control)
{
    RenderEngine engine;
    auto values = engine.exportStep(params, control.progress, control.cancel, nullptr);
    return JobOutcome::fromResultMap(std::move(values), engine.failureReason());
}

void RenderJobs::previewStep(const ExportStepParams& params, int previewFps, PreviewControl& control)
{
    RenderEngine engine;
    EngineHandle handle(engine);
    if (params.gpuPreviewPresent && control.gpuFrame)
        engine.gpuFrameCallback = control.gpuFrame;
    // Published before previewStep() is entered, so the handle can be used while this thread is
    // inside that call.
    if (control.publish)
        control.publish(&handle);
    engine.previewStep(params, previewFps, control.picture, control.stop);
    // Both the handle and the engine are locals, so the pointer has to be withdrawn before they
    // go.
    if (control.publish)
        control.publish(nullptr);
}

} // namespace tarnwick
