#pragma once

#include <string>

namespace tarnwick {

// Removes an output file that a run did not finish (failed or cancelled), so nothing
// half-written is taken for a finished file. Only a plain file is removed: a device, a
// folder or a link given as the output path is left alone. `tag` starts the log line
// ("[RenderEngine]"). True when a file was removed.
bool removeUnfinishedOutput(const std::string& path, const char* tag);

} // namespace tarnwick
