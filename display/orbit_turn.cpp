#include "display/orbit_turn.h"

#include <cmath>

using namespace irr;

namespace
{
// v turned by angle (radians) about the unit axis, right-handed in the
// engine's arithmetic (Rodrigues' formula): about +Z, +X goes to +Y, as
// vector3df::rotateXYBy turns it.
core::vector3df turned_about(const core::vector3df& v, const core::vector3df& axis, f64 angle)
{
    const f64 c = std::cos(angle);
    const f64 s = std::sin(angle);
    const core::vector3d<f64> a(axis.X, axis.Y, axis.Z);
    const core::vector3d<f64> w(v.X, v.Y, v.Z);
    const core::vector3d<f64> r = w * c + a.crossProduct(w) * s + a * (a.dotProduct(w) * (1 - c));
    return core::vector3df(static_cast<f32>(r.X), static_cast<f32>(r.Y), static_cast<f32>(r.Z));
}
}  // namespace

orbit_pose turn_orbit(const orbit_pose& pose, f32 yaw_degrees, f32 pitch_degrees)
{
    // The engine's orbit places the camera at target + Q (distance, 0, 0)
    // with up Q (0, 1, 0), Q = (turn about Y by -rot_x) (turn about Z by
    // rot_y). Turning about Z by the pitch before Q is turning about
    // Q (0, 0, 1) after it: the normal of the plane of the offset and the up.
    core::vector3df offset = pose.position - pose.target;
    core::vector3df up = pose.up;
    core::vector3df axis = offset.crossProduct(up);
    if (axis.getLength() > 1e-6f * offset.getLength() * up.getLength())
    {
        axis.normalize();
        offset = turned_about(offset, axis, pitch_degrees * core::DEGTORAD64);
        up = turned_about(up, axis, pitch_degrees * core::DEGTORAD64);
    }
    offset.rotateXZBy(-yaw_degrees);
    up.rotateXZBy(-yaw_degrees);

    orbit_pose turned;
    turned.position = pose.target + offset;
    turned.target = pose.target;
    turned.up = up;
    return turned;
}
