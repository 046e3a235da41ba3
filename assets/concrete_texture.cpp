#include "assets/concrete_texture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{

// Integer hash of a lattice point; the salt separates the noise layers.
std::uint32_t hash_point(std::uint32_t x, std::uint32_t y, std::uint32_t salt)
{
    std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ salt * 0xcb1ab31fu;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

// Maps a hash to [-1, 1].
double signed_unit(std::uint32_t h)
{
    return static_cast<double>(h) / 4294967295.0 * 2.0 - 1.0;
}

// xorshift32: the sequence that places the patches.
std::uint32_t next_random(std::uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

double unit_random(std::uint32_t& state)
{
    return static_cast<double>(next_random(state)) / 4294967295.0;
}

double smooth(double t)
{
    return t * t * (3.0 - 2.0 * t);
}

// Value noise on a lattice of cells x cells over the picture, wrapped so that
// the last cell blends into the first. u and v are in cells.
double wrapped_value_noise(double u, double v, unsigned cells, std::uint32_t salt)
{
    const unsigned ix = static_cast<unsigned>(u);
    const unsigned iy = static_cast<unsigned>(v);
    const double fx = smooth(u - ix);
    const double fy = smooth(v - iy);
    const unsigned x0 = ix % cells;
    const unsigned y0 = iy % cells;
    const unsigned x1 = (ix + 1) % cells;
    const unsigned y1 = (iy + 1) % cells;
    const double top =
        signed_unit(hash_point(x0, y0, salt)) * (1.0 - fx) + signed_unit(hash_point(x1, y0, salt)) * fx;
    const double bottom =
        signed_unit(hash_point(x0, y1, salt)) * (1.0 - fx) + signed_unit(hash_point(x1, y1, salt)) * fx;
    return top * (1.0 - fy) + bottom * fy;
}

// Distance along one axis on a torus of the given period.
double wrapped_delta(double a, double b, double period)
{
    const double d = std::fabs(a - b);
    return std::min(d, period - d);
}

struct patch
{
    double x = 0;  // centre, pixels
    double y = 0;
    double radius = 0;     // pixels
    double amplitude = 0;  // grey levels at the centre, negative for darker
};

}  // namespace

std::vector<unsigned char> make_concrete_texture(unsigned side)
{
    const double scale = side / 512.0;

    // Cloudy base: octaves from 4 to 128 cells across, fading with detail.
    const unsigned octave_cells[] = {4, 8, 16, 32, 64, 128};
    const double octave_weight[] = {1.0, 0.6, 0.4, 0.25, 0.15, 0.1};
    const double cloud_levels = 14.0 / 2.5;  // the weights sum to 2.5

    std::uint32_t state = 0x2545f491u;
    std::vector<patch> patches(9);
    for (patch& p : patches)
    {
        p.x = unit_random(state) * side;
        p.y = unit_random(state) * side;
        p.radius = (40.0 + unit_random(state) * 90.0) * scale;
        const double strength = 5.0 + unit_random(state) * 8.0;
        p.amplitude = (next_random(state) & 1u) ? strength : -strength;
    }

    std::vector<unsigned char> rgb(static_cast<std::size_t>(side) * side * 3);
    for (unsigned y = 0; y < side; ++y)
        for (unsigned x = 0; x < side; ++x)
        {
            double level = 0.0;
            for (unsigned o = 0; o < 6; ++o)
            {
                const double cells_per_pixel = static_cast<double>(octave_cells[o]) / side;
                level += octave_weight[o] * wrapped_value_noise(x * cells_per_pixel, y * cells_per_pixel,
                                                                octave_cells[o], 100 + o);
            }
            level *= cloud_levels;

            // Soft patches: a (1 - d^2/r^2)^2 bump, smooth at its rim.
            for (const patch& p : patches)
            {
                const double dx = wrapped_delta(x, p.x, side);
                const double dy = wrapped_delta(y, p.y, side);
                const double q = (dx * dx + dy * dy) / (p.radius * p.radius);
                if (q < 1.0)
                    level += p.amplitude * (1.0 - q) * (1.0 - q);
            }

            // Grain, and about one pore in 700 pixels.
            const std::uint32_t h = hash_point(x, y, 7);
            level += 4.0 * signed_unit(h);
            if (hash_point(x, y, 8) % 700u == 0)
                level -= 18.0 + (h & 15u);

            // Warm grey: red a little above blue.
            const double base[3] = {162.0, 159.0, 154.0};
            unsigned char* pixel = rgb.data() + (static_cast<std::size_t>(y) * side + x) * 3;
            for (int c = 0; c < 3; ++c)
            {
                pixel[c] = static_cast<unsigned char>(std::clamp(base[c] + level, 0.0, 255.0) + 0.5);
            }
        }
    return rgb;
}
