#pragma once

#include <string>
#include <vector>

#include "core/job/export_step_params.h"

namespace tarnwick {

// Every file a job reads: clips and stills of the video inputs and their studios,
// watermarks, text pages, stickers, graphics and logo clips, ticker strips, timestamps,
// bands and sounds. Empty paths are left out.
std::vector<std::string> jobInputPaths(const ExportStepParams& job);

// The first input of the job that is the same file as `outputPath` (by path or through
// links), or "" when none is. Writing the output there would destroy the input.
std::string inputAtOutputPath(const ExportStepParams& job, const std::string& outputPath);

} // namespace tarnwick
