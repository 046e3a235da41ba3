#include "car/car_placement.h"

#include <cmath>
#include <cstdint>
#include <cstring>

using namespace irr;

namespace
{
struct cos_sin
{
    f64 c, s;
};

// cos and sin of an angle in radians as matrix4::setRotationRadians takes
// them: its unqualified cos and sin of a float are the float functions,
// whose results it widens to double. A car's body keeps its roll (180
// degrees) and pitch (0) for good, and its parts their mounts: those
// angles' values are the same every frame, so the last few are kept
// rather than computed again (the same libm values either way).
cos_sin cos_sin_of(f32 radians)
{
    if (radians == 0.f && !std::signbit(radians))
        return {1.0, 0.0};  // cos(+0) and sin(+0), exactly
    static const f32 roll = 180.f * core::DEGTORAD;
    static const cos_sin roll_values{cos(roll), sin(roll)};
    std::uint32_t bits, roll_bits;
    std::memcpy(&bits, &radians, sizeof bits);
    std::memcpy(&roll_bits, &roll, sizeof roll_bits);
    if (bits == roll_bits)
        return roll_values;
    // Unqualified, as the engine's header calls them: the float overloads.
    return {cos(radians), sin(radians)};
}
}  // namespace

core::matrix4 relative_transformation(const core::vector3df& position, const core::vector3df& rotation)
{
    // ISceneNode::getRelativeTransformation (a scale of 1 multiplies
    // nothing): matrix4::setRotationDegrees, then setTranslation, in their
    // own arithmetic.
    const core::vector3df radians = rotation * core::DEGTORAD;
    const cos_sin x = cos_sin_of(radians.X), y = cos_sin_of(radians.Y), z = cos_sin_of(radians.Z);
    const f64 cr = x.c, sr = x.s, cp = y.c, sp = y.s, cy = z.c, sy = z.s;
    core::matrix4 m;
    f32* M = m.pointer();
    M[0] = static_cast<f32>(cp * cy);
    M[1] = static_cast<f32>(cp * sy);
    M[2] = static_cast<f32>(-sp);
    const f64 srsp = sr * sp;
    const f64 crsp = cr * sp;
    M[4] = static_cast<f32>(srsp * cy - cr * sy);
    M[5] = static_cast<f32>(srsp * sy + cr * cy);
    M[6] = static_cast<f32>(sr * cp);
    M[8] = static_cast<f32>(crsp * cy + sr * sy);
    M[9] = static_cast<f32>(crsp * sy - sr * cy);
    M[10] = static_cast<f32>(cr * cp);
    M[12] = position.X;
    M[13] = position.Y;
    M[14] = position.Z;
    return m;
}

namespace
{
// The scene manager is the root node: at the origin, unrotated.
const core::matrix4& root_transformation()
{
    static const core::matrix4 root =
        relative_transformation(core::vector3df(0.f, 0.f, 0.f), core::vector3df(0.f, 0.f, 0.f));
    return root;
}
}  // namespace

core::matrix4 body_transformation(const core::vector3df& position, const core::vector3df& rotation)
{
    // ISceneNode::updateAbsolutePosition: the parent's times the node's own.
    return root_transformation() * relative_transformation(position, rotation);
}

const core::matrix4& created_body_transformation()
{
    static const core::matrix4 body =
        body_transformation(core::vector3df(0.f, 0.f, 0.f), core::vector3df(0.f, 0.f, 0.f));
    return body;
}

const core::matrix4& created_part_transformation()
{
    static const core::matrix4 part =
        created_body_transformation() *
        relative_transformation(core::vector3df(0.f, 0.f, 0.f), core::vector3df(0.f, 0.f, 0.f));
    return part;
}

world_beam beam_of(const core::matrix4& rangefinder, f32 range_mm)
{
    world_beam beam;
    beam.start = rangefinder.getTranslation();
    rangefinder.transformVect(beam.end, core::vector3df(range_mm, 0.f, 0.f));
    return beam;
}

car_geometry geometry_of(const car_description& car)
{
    car_geometry g;
    for (const rangefinder_description& r : car.rangefinders)
        g.mounts.push_back(relative_transformation(r.position, r.rotation));
    return g;
}
