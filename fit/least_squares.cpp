#include "fit/least_squares.h"

#include <cmath>

namespace
{
double sum_of_squares(const std::vector<double>& r)
{
    double sum = 0;
    for (const double x : r)
        sum += x * x;
    return sum;
}

// Solves the symmetric positive definite a x = b (n x n, row major) by
// Cholesky; false when a is not positive definite.
bool cholesky_solve(std::vector<double> a, std::vector<double>& b, int n)
{
    for (int j = 0; j < n; ++j)
    {
        double d = a[j * n + j];
        for (int k = 0; k < j; ++k)
            d -= a[j * n + k] * a[j * n + k];
        if (!(d > 0))
            return false;
        d = std::sqrt(d);
        a[j * n + j] = d;
        for (int i = j + 1; i < n; ++i)
        {
            double s = a[i * n + j];
            for (int k = 0; k < j; ++k)
                s -= a[i * n + k] * a[j * n + k];
            a[i * n + j] = s / d;
        }
    }
    for (int i = 0; i < n; ++i)
    {
        double s = b[i];
        for (int k = 0; k < i; ++k)
            s -= a[i * n + k] * b[k];
        b[i] = s / a[i * n + i];
    }
    for (int i = n - 1; i >= 0; --i)
    {
        double s = b[i];
        for (int k = i + 1; k < n; ++k)
            s -= a[k * n + i] * b[k];
        b[i] = s / a[i * n + i];
    }
    return true;
}
}  // namespace

least_squares_result least_squares(const residual_function& residuals, std::vector<double>& p,
                                   const least_squares_options& options)
{
    least_squares_result out;
    std::vector<int> moving;
    for (std::size_t i = 0; i < p.size(); ++i)
        if (options.free.empty() || options.free[i])
            moving.push_back(static_cast<int>(i));
    const int n = static_cast<int>(moving.size());

    std::vector<double> r, trial_r;
    residuals(p, r);
    ++out.evaluations;
    double cost = sum_of_squares(r);
    double lambda = 1e-3;
    std::vector<double> jacobian;  // n columns of r.size() each
    for (; out.iterations < options.max_iterations && n > 0; ++out.iterations)
    {
        const std::size_t m = r.size();
        jacobian.assign(static_cast<std::size_t>(n) * m, 0);
        for (int c = 0; c < n; ++c)
        {
            std::vector<double> shifted = p;
            shifted[moving[c]] += options.difference_step;
            residuals(shifted, trial_r);
            ++out.evaluations;
            for (std::size_t i = 0; i < m; ++i)
                jacobian[c * m + i] = (trial_r[i] - r[i]) / options.difference_step;
        }
        std::vector<double> normal(static_cast<std::size_t>(n * n)), gradient(static_cast<std::size_t>(n));
        for (int a = 0; a < n; ++a)
        {
            for (int b = 0; b <= a; ++b)
            {
                double s = 0;
                for (std::size_t i = 0; i < m; ++i)
                    s += jacobian[a * m + i] * jacobian[b * m + i];
                normal[a * n + b] = normal[b * n + a] = s;
            }
            double g = 0;
            for (std::size_t i = 0; i < m; ++i)
                g += jacobian[a * m + i] * r[i];
            gradient[a] = g;
        }
        bool accepted = false;
        while (!accepted && lambda < 1e12)
        {
            std::vector<double> damped = normal;
            for (int a = 0; a < n; ++a)
                damped[a * n + a] += lambda * normal[a * n + a] + 1e-12;
            std::vector<double> step(gradient.size());
            for (int a = 0; a < n; ++a)
                step[a] = -gradient[a];
            if (!cholesky_solve(damped, step, n))
            {
                lambda *= 4;
                continue;
            }
            std::vector<double> trial = p;
            for (int a = 0; a < n; ++a)
                trial[moving[a]] += step[a];
            residuals(trial, trial_r);
            ++out.evaluations;
            const double trial_cost = sum_of_squares(trial_r);
            if (std::isfinite(trial_cost) && trial_cost < cost)
            {
                const double gain = (cost - trial_cost) / cost;
                p = trial;
                r.swap(trial_r);
                cost = trial_cost;
                lambda = std::fmax(lambda / 3, 1e-9);
                accepted = true;
                if (gain < options.relative_tolerance)
                {
                    out.cost = cost;
                    ++out.iterations;
                    return out;
                }
            }
            else
                lambda *= 4;
        }
        if (!accepted)
            break;
    }
    out.cost = cost;
    return out;
}
