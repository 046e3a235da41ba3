#include "sim/heading.h"

#include <cmath>

double direction_degrees(double heading_degrees)
{
    // fmod keeps the sign of its first argument: (-360, 360), then into
    // (-180, 180]. Exact for headings of whole or binary-fraction degrees.
    double d = std::fmod(heading_degrees + 180.0, 360.0);
    if (d > 180.0)
        d -= 360.0;
    else if (d <= -180.0)
        d += 360.0;
    return d;
}
