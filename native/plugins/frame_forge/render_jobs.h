#pragma once

#include "plugins/frame_forge/frame_forge_jobs.h"

namespace tarnwick {

// The job bodies that render through the render engine: "exportStep", "testExport" and
// the studio preview. Each run creates its own RenderEngine on the worker's thread.
class RenderJobs : public FrameForgeJobs {
public:
    JobOutcome exportStep(const ExportStepParams& params, JobControl& control) override;
    JobOutcome testExport(const ExportStepParams& params, JobControl& control) override;
    bool previewAvailable() const override { return true; }
    void previewStep(const ExportStepParams& params, int previewFps,
                     PreviewControl& control) override;
};

} // namespace tarnwick
