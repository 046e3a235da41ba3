#include "display/gauge_primitives.h"

#include <cmath>

#include "display/display_numbers.h"

using namespace irr;

namespace
{
const video::SColor white(0xFFFFFFFF);
const video::SColor red(0xFFFF0000);
const video::SColor green(0xFF00FF00);
const video::SColor grey(0xFF646464);

// Commands closer to zero than this draw no bar of their own.
const f32 command_threshold = 0.01f;

gauge_primitive make_rectangle(gauge_primitive::kind_type kind, s32 x1, s32 y1, s32 x2, s32 y2,
                               video::SColor colour)
{
    gauge_primitive primitive = {};
    primitive.kind = kind;
    primitive.rectangle = core::recti(x1, y1, x2, y2);
    primitive.colour = colour;
    return primitive;
}

gauge_primitive make_line(s32 x1, s32 y1, s32 x2, s32 y2, video::SColor colour)
{
    gauge_primitive primitive = {};
    primitive.kind = gauge_primitive::line;
    primitive.start = core::position2di(x1, y1);
    primitive.end = core::position2di(x2, y2);
    primitive.colour = colour;
    return primitive;
}

gauge_primitive make_polygon(s32 x, s32 y, f32 radius, s32 vertex_count, video::SColor colour)
{
    gauge_primitive primitive = {};
    primitive.kind = gauge_primitive::polygon;
    primitive.start = core::position2di(x, y);
    primitive.radius = radius;
    primitive.vertex_count = vertex_count;
    primitive.colour = colour;
    return primitive;
}
}  // namespace

core::array<gauge_primitive> command_gauge_primitives(f32 steering, f32 throttle)
{
    core::array<gauge_primitive> primitives(8);

    // Throttle bar: 49 pixels up or down from the zero mark at full command.
    primitives.push_back(make_rectangle(gauge_primitive::rectangle_outline, 1520, 10, 1570, 110, white));
    primitives.push_back(make_line(1520, 60, 1570, 60, white));
    const double t = throttle;
    const s32 y = truncate_to_s32(60.0 - 49.0 * t);
    // Fades from grey at a small command to the pure colour at full command.
    // Commands beyond [-1, 1] make c negative; the colour then takes its
    // low 8 bits, as SColor's constructor does.
    const u32 c = static_cast<u32>(truncate_to_s32(200.0 * (1.0 - std::fabs(t))));
    if (throttle > command_threshold)
    {
        primitives.push_back(make_rectangle(gauge_primitive::filled_rectangle, 1521, y, 1569, 60,
                                            video::SColor(255, c, 200, c)));
        primitives.push_back(make_line(1521, y, 1569, y, green));
    }
    else if (throttle < command_threshold)
    {
        primitives.push_back(make_rectangle(gauge_primitive::filled_rectangle, 1521, 60, 1569, y,
                                            video::SColor(255, 200, c, c)));
        primitives.push_back(make_line(1521, y, 1569, y, red));
    }

    // Steering bar: 89 pixels left or right of the centre at full command.
    primitives.push_back(make_rectangle(gauge_primitive::rectangle_outline, 1600, 130, 1780, 150, white));
    primitives.push_back(make_line(1690, 130, 1690, 150, white));
    const s32 x = truncate_to_s32(1690.f + 89.f * steering);
    if (steering > command_threshold)
    {
        primitives.push_back(make_rectangle(gauge_primitive::filled_rectangle, 1690, 131, x, 149, grey));
        primitives.push_back(make_line(x, 130, x, 150, red));
    }
    else if (steering < command_threshold)
    {
        primitives.push_back(make_rectangle(gauge_primitive::filled_rectangle, x, 131, 1690, 149, grey));
        primitives.push_back(make_line(x, 130, x, 150, red));
    }
    return primitives;
}

core::array<gauge_primitive> acceleration_gauge_primitives(f32 longitudinal, f32 lateral)
{
    core::array<gauge_primitive> primitives(6);
    primitives.push_back(make_line(1320, 100, 1480, 100, white));
    primitives.push_back(make_line(1400, 20, 1400, 180, white));
    primitives.push_back(make_polygon(1400, 100, 75.f, 100, white));
    primitives.push_back(make_polygon(1400, 100, 50.f, 100, white));
    primitives.push_back(make_polygon(1400, 100, 25.f, 100, white));

    const f32 pixels_per_mm_s2 = 0.005f;
    const s32 x = truncate_to_s32(lateral * pixels_per_mm_s2 + 1400.f);
    const s32 y = truncate_to_s32(100.f - longitudinal * pixels_per_mm_s2);
    primitives.push_back(make_polygon(x, y, 5.f, 10, red));
    return primitives;
}
