#ifndef REDEZE_SIM_PACEJKA_TYRE_H
#define REDEZE_SIM_PACEJKA_TYRE_H

// Pacejka's "magic formula" for the lateral force of one axle's tyres, as a
// fraction of the load on that axle:
//
//     F / Fz = D sin(C atan(B a - E (B a - atan(B a))))
//
// a is the slip angle in radians, > 0 when the wheel points to the right of
// the way its contact patch moves; the force then pushes to the right.
// D is the peak friction coefficient: the largest lateral force over the
// load, a plain number, so that one tyre reads the same on a 40 g car and on
// a 4 kg one. Papers that give D in newtons for their car give it at that
// car's static axle load: divide by it (m g l_other / wheelbase).
struct pacejka_tyre
{
    double b_per_rad = 0;  // stiffness factor, 1/rad
    double c = 0;          // shape factor, dimensionless
    double d = 0;          // peak factor: peak lateral force over the axle's load
    double e = 0;          // curvature factor, dimensionless
};

// The force ratio F / Fz at one slip angle and its slope dF/da / Fz (1/rad).
struct tyre_force
{
    double ratio = 0;
    double slope_per_rad = 0;
};

// The formula above at slip_rad, with its derivative for implicit
// integration. atan(B a) is skipped when E is 0.
tyre_force pacejka_force(const pacejka_tyre& tyre, double slip_rad);

// The small-slip stiffness B C D (1/rad): the slope at a = 0, what a linear
// tyre model calls the cornering stiffness over the load.
double pacejka_cornering_stiffness(const pacejka_tyre& tyre);

#endif
