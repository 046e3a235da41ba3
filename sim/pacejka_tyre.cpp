#include "sim/pacejka_tyre.h"

#include <cmath>

tyre_force pacejka_force(const pacejka_tyre& t, double slip_rad)
{
    const double ba = t.b_per_rad * slip_rad;
    double phi = ba;
    double dphi = t.b_per_rad;
    if (t.e != 0)
    {
        phi = ba - t.e * (ba - std::atan(ba));
        dphi = t.b_per_rad * (1 - t.e) + t.e * t.b_per_rad / (1 + ba * ba);
    }
    const double angle = t.c * std::atan(phi);
    tyre_force out;
    out.ratio = t.d * std::sin(angle);
    out.slope_per_rad = t.d * std::cos(angle) * t.c * dphi / (1 + phi * phi);
    return out;
}

double pacejka_cornering_stiffness(const pacejka_tyre& t)
{
    return t.b_per_rad * t.c * t.d;
}
