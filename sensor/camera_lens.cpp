#include "sensor/camera_lens.h"

#include <cmath>

double lens_radius(double r, double k1, double k2)
{
    const double r2 = r * r;
    return r * (1 + k1 * r2 + k2 * r2 * r2);
}

double lens_inverse(double rd, double k1, double k2)
{
    double r = rd;
    for (int k = 0; k < 50; ++k)
    {
        const double r2 = r * r;
        const double slope = 1 + 3 * k1 * r2 + 5 * k2 * r2 * r2;
        const double step = (lens_radius(r, k1, k2) - rd) / slope;
        r -= step;
        if (std::fabs(step) < 1e-12)
            break;
    }
    return r;
}

bool lens_folds(const camera_description& d)
{
    if (d.distortion_k1 == 0 && d.distortion_k2 == 0)
        return false;
    // The corners' radius, in units of the focal length.
    const double corner = std::hypot(1.0, double(d.height) / d.width) *
                          std::tan(0.5 * d.fov_deg * 3.14159265358979323846 / 180);
    for (double r = 0; r < 100; r += 1e-3)
    {
        const double r2 = r * r;
        if (1 + 3 * d.distortion_k1 * r2 + 5 * d.distortion_k2 * r2 * r2 <= 0)
            return true;
        if (lens_radius(r, d.distortion_k1, d.distortion_k2) >= corner)
            return false;
    }
    return true;
}
