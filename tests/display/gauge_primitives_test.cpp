/*
 * Pins down the exact shapes, pixel positions, colours and order of the primitives that
 * command_gauge_primitives() and acceleration_gauge_primitives() return. Small builders make the
 * expected primitives, and the tests join them with the fixed frames and marks into one list per
 * input. as_vector() turns the returned array into a std::vector, so that the whole lists can be
 * compared with the operators defined here. The comparison goes element by element, so a primitive
 * that is missing, extra or out of order fails as well as a wrong coordinate.
 */
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "display/gauge_primitives.h"

using namespace irr;

// Compares kind and colour first, then just the fields which that kind uses, so values left in the
// other fields cannot make two primitives differ.
bool operator==(const gauge_primitive& a, const gauge_primitive& b)
{
    if (a.kind != b.kind || a.colour != b.colour)
        return false;
    switch (a.kind)
    {
    case gauge_primitive::rectangle_outline:
    case gauge_primitive::filled_rectangle:
        return a.rectangle == b.rectangle;
    case gauge_primitive::line:
        return a.start == b.start && a.end == b.end;
    case gauge_primitive::polygon:
        return a.start == b.start && a.radius == b.radius && a.vertex_count == b.vertex_count;
    }
    // Reached only by a kind that the switch does not list; such primitives are unequal even to
    // themselves.
    return false;
}

// GoogleTest prints the elements of both lists through this operator when a comparison fails.
std::ostream& operator<<(std::ostream& out, const gauge_primitive& p)
{
    // Indexed by the kind's numeric value, so the order here must follow the enumerators, and a
    // new kind needs a name here.
    const char* kinds[] = {"outline", "fill", "line", "polygon"};
    out << kinds[p.kind] << " ";
    if (p.kind == gauge_primitive::rectangle_outline || p.kind == gauge_primitive::filled_rectangle)
        out << "(" << p.rectangle.UpperLeftCorner.X << ", " << p.rectangle.UpperLeftCorner.Y << ")-("
            << p.rectangle.LowerRightCorner.X << ", " << p.rectangle.LowerRightCorner.Y << ")";
    else if (p.kind == gauge_primitive::line)
        out << "(" << p.start.X << ", " << p.start.Y << ")-(" << p.end.X << ", " << p.end.Y << ")";
    else
        out << "(" << p.start.X << ", " << p.start.Y << ") r " << p.radius << " n " << p.vertex_count;
    // The stream belongs to the caller, so the base goes back to decimal; otherwise the
    // coordinates of the next primitive would print in hexadecimal.
    return out << " 0x" << std::hex << p.colour.color << std::dec;
}

namespace
{
const video::SColor white(0xFFFFFFFF);
const video::SColor red(0xFFFF0000);
const video::SColor green(0xFF00FF00);
// 0x64 is 100, so this is an opaque (100, 100, 100).
const video::SColor grey(0xFF646464);

gauge_primitive rect(gauge_primitive::kind_type kind, s32 x1, s32 y1, s32 x2, s32 y2, video::SColor colour)
{
    // Zeroes the fields that this kind does not use, so they never hold indeterminate values.
    gauge_primitive p = {};
    p.kind = kind;
    p.rectangle = core::recti(x1, y1, x2, y2);
    p.colour = colour;
    return p;
}

gauge_primitive fill(s32 x1, s32 y1, s32 x2, s32 y2, video::SColor colour)
{
    return rect(gauge_primitive::filled_rectangle, x1, y1, x2, y2, colour);
}

gauge_primitive line(s32 x1, s32 y1, s32 x2, s32 y2, video::SColor colour)
{
    gauge_primitive p = {};
    p.kind = gauge_primitive::line;
    p.start = core::position2di(x1, y1);
    p.end = core::position2di(x2, y2);
    p.colour = colour;
    return p;
}

// The centre goes into start, the same field that holds a line's first point.
gauge_primitive circle(s32 x, s32 y, f32 radius, s32 vertices, video::SColor colour)
{
    gauge_primitive p = {};
    p.kind = gauge_primitive::polygon;
    p.start = core::position2di(x, y);
    p.radius = radius;
    p.vertex_count = vertices;
    p.colour = colour;
    return p;
}

// Copies the elements, so the vector stays valid after the temporary array passed in is gone.
std::vector<gauge_primitive> as_vector(const core::array<gauge_primitive>& primitives)
{
    return std::vector<gauge_primitive>(primitives.const_pointer(),
                                        primitives.const_pointer() + primitives.size());
}

// The frames and zero marks drawn whatever the commands.
const gauge_primitive throttle_frame = rect(gauge_primitive::rectangle_outline, 1520, 10, 1570, 110, white);
// Halfway down the frame: (10 + 110) / 2 = 60. The steering mark is likewise at (1600 + 1780) / 2
// = 1690.
const gauge_primitive throttle_zero = line(1520, 60, 1570, 60, white);
const gauge_primitive steering_frame = rect(gauge_primitive::rectangle_outline, 1600, 130, 1780, 150, white);
const gauge_primitive steering_zero = line(1690, 130, 1690, 150, white);

// Steering 0: an empty fill and the red needle on the centre mark.
const gauge_primitive steering_rest_fill = fill(1690, 131, 1690, 149, grey);
const gauge_primitive steering_rest_needle = line(1690, 130, 1690, 150, red);
}  // namespace

// The bar's end lies 49 pixels per unit of throttle from y = 60, truncated towards zero: 0.5 gives
// 60 - 24.5 = 35.5, so 35, and 1.5 gives -13.5, so -13. The fill's paler channels are 200 - 200 *
// |throttle|, which is 100 at 0.5 and 0 at full throttle.
TEST(GaugePrimitives, ThrottleBarFillsAndMarksTheCommand)
{
    const struct
    {
        // Above 0.01 the bar is green and below it red, so the small positive 0.005 is still red.
        // At exactly 0.01 neither fill nor line is drawn.
        f32 throttle;
        std::vector<gauge_primitive> bar;  // between the zero mark and the steering frame
    } cases[] = {
        {1.f, {fill(1521, 11, 1569, 60, video::SColor(255, 0, 200, 0)), line(1521, 11, 1569, 11, green)}},
        {0.5f,
         {fill(1521, 35, 1569, 60, video::SColor(255, 100, 200, 100)), line(1521, 35, 1569, 35, green)}},
        {-1.f, {fill(1521, 60, 1569, 109, video::SColor(255, 200, 0, 0)), line(1521, 109, 1569, 109, red)}},
        {-0.5f, {fill(1521, 60, 1569, 84, video::SColor(255, 200, 100, 100)), line(1521, 84, 1569, 84, red)}},
        // At rest the empty fill leaves a red line on the zero mark.
        {0.f, {fill(1521, 60, 1569, 60, video::SColor(255, 200, 200, 200)), line(1521, 60, 1569, 60, red)}},
        // Just under the threshold: y = 59.755 truncates to 59, an upside-down fill.
        {0.005f,
         {fill(1521, 60, 1569, 59, video::SColor(255, 200, 199, 199)), line(1521, 59, 1569, 59, red)}},
        {0.01f, {}},
        // Unclamped autopilot output: c = -100 keeps its low 8 bits, 156.
        {1.5f,
         {fill(1521, -13, 1569, 60, video::SColor(255, 156, 200, 156)), line(1521, -13, 1569, -13, green)}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.throttle);
        std::vector<gauge_primitive> expected = {throttle_frame, throttle_zero};
        expected.insert(expected.end(), c.bar.begin(), c.bar.end());
        // Steering is passed as 0, so its resting bar ends every expected list, even when the
        // throttle bar is absent.
        expected.insert(expected.end(),
                        {steering_frame, steering_zero, steering_rest_fill, steering_rest_needle});
        EXPECT_EQ(expected, as_vector(command_gauge_primitives(0.f, c.throttle)));
    }
}

// The needle moves 89 pixels per unit from x = 1690, which keeps it one pixel inside the frame at
// full lock: 1690 + 89 = 1779 and 1690 - 89 = 1601. Truncation makes the halves uneven: 0.5 ends
// 44 pixels right of the centre, -0.5 ends 45 pixels left of it.
TEST(GaugePrimitives, SteeringBarFillsFromTheCentreToTheNeedle)
{
    const struct
    {
        f32 steering;
        std::vector<gauge_primitive> bar;  // after the steering frame and centre mark
    } cases[] = {
        {1.f, {fill(1690, 131, 1779, 149, grey), line(1779, 130, 1779, 150, red)}},
        {-1.f, {fill(1601, 131, 1690, 149, grey), line(1601, 130, 1601, 150, red)}},
        {0.5f, {fill(1690, 131, 1734, 149, grey), line(1734, 130, 1734, 150, red)}},   // 1734.5
        {-0.5f, {fill(1645, 131, 1690, 149, grey), line(1645, 130, 1645, 150, red)}},  // 1645.5
        {0.f, {steering_rest_fill, steering_rest_needle}},
        {0.01f, {}},
    };
    // Throttle exactly at the threshold keeps the throttle bar out of the way.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.steering);
        std::vector<gauge_primitive> expected = {throttle_frame, throttle_zero, steering_frame,
                                                 steering_zero};
        expected.insert(expected.end(), c.bar.begin(), c.bar.end());
        EXPECT_EQ(expected, as_vector(command_gauge_primitives(c.steering, 0.01f)));
    }
}

// One pixel stands for 200 units of acceleration, measured from the centre (1400, 100) and
// truncated: 6500 / 200 = 32.5 gives y = 67.5, so 67, and a lateral 10000 gives x = 1450. Screen y
// grows downwards, so speeding up lowers y and braking raises it.
TEST(GaugePrimitives, AccelerationDotMovesUpWhenSpeedingUpAndRightInRightTurns)
{
    const struct
    {
        f32 longitudinal;
        f32 lateral;
        s32 x;
        s32 y;
    } cases[] = {
        {0.f, 0.f, 1400, 100},         {6500.f, 0.f, 1400, 67},     // full throttle from rest, 67.5
        {-1500.f, 10000.f, 1450, 107},                              // braking in a right turn, 107.5
        {0.f, -10000.f, 1350, 100},    {-40000.f, 0.f, 1400, 300},  // not clamped to the diagram
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.longitudinal << ", " << c.lateral);
        // The cross and the three rings are the same for every input; only the red dot, last in
        // the list, depends on the case.
        const std::vector<gauge_primitive> expected = {
            line(1320, 100, 1480, 100, white),   line(1400, 20, 1400, 180, white),
            circle(1400, 100, 75.f, 100, white), circle(1400, 100, 50.f, 100, white),
            circle(1400, 100, 25.f, 100, white), circle(c.x, c.y, 5.f, 10, red),
        };
        EXPECT_EQ(expected, as_vector(acceleration_gauge_primitives(c.longitudinal, c.lateral)));
    }
}
