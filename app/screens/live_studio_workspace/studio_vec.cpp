/*
 * Plain component-wise arithmetic on arrays of three doubles, each result returned by value; len
 * and norm build on dot.
 */
#include "app/screens/live_studio_workspace/studio_vec.h"

#include <cmath>

namespace StudioVec {

StudioVec3 add(const StudioVec3& a, const StudioVec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
StudioVec3 sub(const StudioVec3& a, const StudioVec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
StudioVec3 mul(const StudioVec3& a, double k) { return {a[0] * k, a[1] * k, a[2] * k}; }

StudioVec3 cross(const StudioVec3& a, const StudioVec3& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

double dot(const StudioVec3& a, const StudioVec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double len(const StudioVec3& a) { return std::sqrt(dot(a, a)); }

StudioVec3 norm(const StudioVec3& a)
{
    const double l = len(a);
    // The negated test also catches a NaN length, and it keeps the division below from blowing up
    // on a near-zero one.
    if (!(l >= 1e-9))
        return {0.0, 0.0, -1.0};
    return mul(a, 1.0 / l);
}

} // namespace StudioVec
