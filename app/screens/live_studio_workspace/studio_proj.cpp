/*
 * Turns studio points into screen points and back, from a camera basis worked out once in the
 * constructor. project() and ray() share the same half-angle tangent and aspect ratio, so one
 * undoes the other, and hitY() extends such a ray to a level plane. A moved camera or resized view
 * needs a new object.
 */
#include "app/screens/live_studio_workspace/studio_proj.h"

#include "app/utils/tolerant_clamp.h"

#include <cmath>
#include <numbers>

using namespace StudioVec;

StudioProj::StudioProj(const StudioVec3& eye, const StudioVec3& target, QSizeF size, double fov)
    : eye_(eye), size_(size)
{
    f_ = norm(sub(target, eye));
    // Looking almost straight up or down, the usual up reference would give no right.
    const StudioVec3 w = std::abs(f_[1]) > 0.999 ? StudioVec3{0.0, 0.0, 1.0} : StudioVec3{0.0, 1.0, 0.0};
    r_ = norm(cross(f_, w));
    u_ = cross(r_, f_);
    // Half the angle, in radians: a fov of 90 gives tan 45°, so th_ is 1.
    th_ = std::tan(tolerantClamp(fov, 5.0, 150.0) * std::numbers::pi / 360.0);
    aspect_ = size.width() / std::max(size.height(), 1.0);
}

std::optional<QPointF> StudioProj::project(const StudioVec3& p) const
{
    const StudioVec3 d = sub(p, eye_);
    const double depth = dot(d, f_);
    // The negated test also refuses a NaN depth.
    if (!(depth >= 0.05))
        return std::nullopt;
    const double x = (dot(d, r_) / (aspect_ * depth * th_) * 0.5 + 0.5) * size_.width();
    const double y = (0.5 - dot(d, u_) / (depth * th_) * 0.5) * size_.height();
    return QPointF(x, y);
}

StudioVec3 StudioProj::ray(QPointF screen) const
{
    const double nx = screen.x() / std::max(size_.width(), 1.0) * 2.0 - 1.0;
    const double ny = 1.0 - screen.y() / std::max(size_.height(), 1.0) * 2.0;
    return norm(add(add(f_, mul(r_, nx * th_ * aspect_)), mul(u_, ny * th_)));
}

std::optional<StudioVec3> StudioProj::hitY(QPointF screen, double y0) const
{
    const StudioVec3 v = ray(screen);
    if (std::abs(v[1]) < 1e-6)
        return std::nullopt;
    const double t = (y0 - eye_[1]) / v[1];
    if (t <= 0.0)
        return std::nullopt;
    return add(eye_, mul(v, t));
}

double StudioProj::unitsPerPx(double distance) const
{
    // Distance 10, th_ 1 and height 1000 give 0.02.
    return distance * 2.0 * th_ / std::max(size_.height(), 1.0);
}
