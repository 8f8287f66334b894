#pragma once

#include <string>

namespace tarnwicklive {

// Reads a model without decoding its images and describes it as one JSON text: counts,
// bounds, objects, materials, the materials of each object, cameras and markers; or
// {"ok":false,"error":"..."} with the loader's reason. Never fails.
std::string inspectGlb(const std::string& path);

} // namespace tarnwicklive
