#pragma once
// A perspective projection with a vertical field of view, made fresh from the shown
// camera whenever the overlay or the pointer needs one. The engine renders the studio;
// this only puts marks on its picture and turns pointer positions back into space.

#include "app/screens/live_studio_workspace/studio_vec.h"

#include <QPointF>
#include <QSizeF>

#include <optional>

class StudioProj {
public:
    StudioProj(const StudioVec3& eye, const StudioVec3& target, QSizeF size, double fov);

    // The screen point of a studio point, or nothing when it is not in front of the eye.
    std::optional<QPointF> project(const StudioVec3& p) const;
    // The unit direction from the eye through a screen point.
    StudioVec3 ray(QPointF screen) const;
    // Where the ray through a screen point meets the plane y = y0, if ahead of the eye.
    std::optional<StudioVec3> hitY(QPointF screen, double y0) const;
    // Studio units one screen pixel covers at a distance from the eye.
    double unitsPerPx(double distance) const;

    const StudioVec3& eye() const { return eye_; }
    const StudioVec3& forward() const { return f_; }
    const StudioVec3& right() const { return r_; }
    const StudioVec3& up() const { return u_; }
    double tanHalfFov() const { return th_; }
    double aspect() const { return aspect_; }

private:
    StudioVec3 eye_;
    QSizeF size_;
    StudioVec3 f_, r_, u_;
    double th_;
    double aspect_;
};
