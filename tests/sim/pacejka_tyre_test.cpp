#include "sim/pacejka_tyre.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
const pacejka_tyre tyres[] = {
    {3.93, 1.2, 1.0489, 0},  // the 1/10 racer's front
    {2.579, 1.2, 0.897, 0},  // a 1:43 car's front
    {10, 1.9, 1, 0.97},      // a road car's, curved
    {5.3852, 1.2691, 0.9, -0.5},
};

// The slope is the formula's derivative: against central differences
// along the slip, on both sides and past the peak.
TEST(PacejkaTyre, SlopeIsTheDerivativeOfTheRatio)
{
    for (const pacejka_tyre& t : tyres)
        for (const double slip : {-0.6, -0.2, -0.01, 0.0, 0.003, 0.05, 0.3, 1.2})
        {
            const double h = 1e-6;
            const double numeric =
                (pacejka_force(t, slip + h).ratio - pacejka_force(t, slip - h).ratio) / (2 * h);
            EXPECT_NEAR(pacejka_force(t, slip).slope_per_rad, numeric, 1e-6 * (1 + std::fabs(numeric)))
                << t.b_per_rad << " at " << slip;
        }
}

TEST(PacejkaTyre, OddStiffAtTheCentreAndPeakingAtD)
{
    for (const pacejka_tyre& t : tyres)
    {
        EXPECT_EQ(pacejka_force(t, 0).ratio, 0);
        EXPECT_DOUBLE_EQ(pacejka_force(t, 0.1).ratio, -pacejka_force(t, -0.1).ratio);
        EXPECT_DOUBLE_EQ(pacejka_force(t, 0).slope_per_rad, pacejka_cornering_stiffness(t));
        double peak = 0;
        for (double slip = 0; slip < 1.5; slip += 1e-4)
            peak = std::fmax(peak, pacejka_force(t, slip).ratio);
        EXPECT_LE(peak, t.d);
        EXPECT_GT(peak, t.d * (t.c > 1 ? 0.999 : 0.5)) << "a shape factor above 1 reaches its peak";
    }
}
}  // namespace
