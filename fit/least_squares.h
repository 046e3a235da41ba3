#ifndef REDEZE_FIT_LEAST_SQUARES_H
#define REDEZE_FIT_LEAST_SQUARES_H

#include <functional>
#include <vector>

// Nonlinear least squares by Levenberg-Marquardt: the parameters p that
// make the residuals r(p) small, sum r_i^2 least. The Jacobian is formed by
// forward differences (one evaluation per free parameter), the damped
// normal equations (J'J + lambda diag(J'J)) dp = -J'r solved by Cholesky.
// Deterministic: the same residuals give the same steps on every run.
using residual_function =
    std::function<void(const std::vector<double>& parameters, std::vector<double>& residuals)>;

struct least_squares_options
{
    int max_iterations = 30;
    double difference_step = 1e-4;     // forward-difference step of each parameter
    double relative_tolerance = 1e-6;  // an accepted step that gains less ends the search
    // Only these parameters move (all when empty).
    std::vector<bool> free;
};

struct least_squares_result
{
    double cost = 0;  // sum of squares at the end
    int iterations = 0;
    int evaluations = 0;
};

// Improves parameters in place from where they are.
least_squares_result least_squares(const residual_function& residuals, std::vector<double>& parameters,
                                   const least_squares_options& options);

#endif
