#include "app/Capp.h"

#include "display/gauge_primitives.h"

using namespace irr;

namespace
{
void draw_primitives(video::IVideoDriver* driver, const core::array<gauge_primitive>& primitives)
{
    for (u32 i = 0; i < primitives.size(); ++i)
    {
        const gauge_primitive& primitive = primitives[i];
        switch (primitive.kind)
        {
        case gauge_primitive::rectangle_outline:
            driver->draw2DRectangleOutline(primitive.rectangle, primitive.colour);
            break;
        case gauge_primitive::filled_rectangle:
            driver->draw2DRectangle(primitive.colour, primitive.rectangle, nullptr);
            break;
        case gauge_primitive::line:
            driver->draw2DLine(primitive.start, primitive.end, primitive.colour);
            break;
        case gauge_primitive::polygon:
            driver->draw2DPolygon(primitive.start, primitive.radius, primitive.colour,
                                  primitive.vertex_count);
            break;
        }
    }
}
}  // namespace

void Capp::draw_command_gauges(f32 steering, f32 throttle)
{
    draw_primitives(driver, command_gauge_primitives(steering, throttle));
}

void Capp::draw_acceleration_gauge(f32 longitudinal, f32 lateral)
{
    draw_primitives(driver, acceleration_gauge_primitives(longitudinal, lateral));
}
