#include "fit/least_squares.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Rosenbrock's valley as residuals: the classic test of a damped step.
TEST(LeastSquares, FindsTheBottomOfRosenbrocksValley)
{
    const residual_function valley = [](const std::vector<double>& p, std::vector<double>& r)
    {
        r = {10 * (p[1] - p[0] * p[0]), 1 - p[0]};
    };
    std::vector<double> p = {-1.2, 1};
    least_squares_options options;
    options.max_iterations = 200;
    options.difference_step = 1e-7;
    options.relative_tolerance = 0;
    const least_squares_result result = least_squares(valley, p, options);
    EXPECT_NEAR(p[0], 1, 1e-4);
    EXPECT_NEAR(p[1], 1, 1e-4);
    EXPECT_LT(result.cost, 1e-8);
}

// A curve fit with one parameter held: the free ones take the values that
// made the data, the held one keeps its own.
TEST(LeastSquares, MovesOnlyTheFreeParameters)
{
    std::vector<double> t, y;
    for (int k = 0; k < 50; ++k)
    {
        t.push_back(0.1 * k);
        y.push_back(3 * std::exp(-0.7 * t.back()) + 0.5);
    }
    const residual_function curve = [&](const std::vector<double>& p, std::vector<double>& r)
    {
        r.clear();
        for (std::size_t k = 0; k < t.size(); ++k)
            r.push_back(p[0] * std::exp(-p[1] * t[k]) + p[2] - y[k]);
    };
    std::vector<double> p = {1, 0.1, 0.5};
    least_squares_options options;
    options.free = {true, true, false};
    const least_squares_result result = least_squares(curve, p, options);
    EXPECT_NEAR(p[0], 3, 1e-5);
    EXPECT_NEAR(p[1], 0.7, 1e-5);
    EXPECT_EQ(p[2], 0.5);
    EXPECT_EQ(result.evaluations > 0, true);
}
}  // namespace
