#pragma once
// Studio-space vectors: right-handed, y up, in model units.

#include <array>

using StudioVec3 = std::array<double, 3>;

namespace StudioVec {

StudioVec3 add(const StudioVec3& a, const StudioVec3& b);
StudioVec3 sub(const StudioVec3& a, const StudioVec3& b);
StudioVec3 mul(const StudioVec3& a, double k);
StudioVec3 cross(const StudioVec3& a, const StudioVec3& b);
double dot(const StudioVec3& a, const StudioVec3& b);
double len(const StudioVec3& a);
// A unit vector; [0, 0, -1] for a vector too short to have a direction.
StudioVec3 norm(const StudioVec3& a);

} // namespace StudioVec
