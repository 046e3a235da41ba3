#include "camera/Ccamera_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "camera/camera_look.h"
#include "sensor/camera_lens.h"

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double degrees = pi / 180;

// The standard normal's quantile at p (Acklam's rational approximation,
// relative error below 1.2e-9).
double normal_quantile(double p)
{
    static const double a[] = {-3.969683028665376e+01, 2.209460984245205e+02,  -2.759285104469687e+02,
                               1.383577518672690e+02,  -3.066479806614716e+01, 2.506628277459239e+00};
    static const double b[] = {-5.447609879822406e+01, 1.615858368580409e+02, -1.556989798598866e+02,
                               6.680131188771972e+01, -1.328068155288572e+01};
    static const double c[] = {-7.784894002430293e-03, -3.223964580411365e-01, -2.400758277161838e+00,
                               -2.549732539343734e+00, 4.374664141464968e+00,  2.938163982698783e+00};
    static const double d[] = {7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00,
                               3.754408661907416e+00};
    const double low = 0.02425;
    if (p < low)
    {
        const double q = std::sqrt(-2 * std::log(p));
        return (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
               ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
    }
    if (p > 1 - low)
        return -normal_quantile(1 - p);
    const double q = p - 0.5, r = q * q;
    return (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
           (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1);
}

// A colour through the fog: weight of its own colour out of 256.
inline void put(std::uint8_t* p, const std::uint8_t* rgb, unsigned own)
{
    if (own >= 256)
    {
        p[0] = rgb[0];
        p[1] = rgb[1];
        p[2] = rgb[2];
        return;
    }
    const unsigned fog = 256 - own;
    for (int k = 0; k < 3; ++k)
        p[k] = static_cast<std::uint8_t>((rgb[k] * own + camera_look::sky[k] * fog + 128) >> 8);
}

// Weight of an object's own colour at depth z (mm), out of 256.
inline unsigned own_weight(double z)
{
    const double f = (camera_look::fog_end_mm - z) / (camera_look::fog_end_mm - camera_look::fog_start_mm);
    return f >= 1 ? 256u : (f <= 0 ? 0u : static_cast<unsigned>(f * 256 + 0.5));
}

// The first pixel whose centre lies at or after coordinate x (the pixels of
// a span [lo, hi) are pixel_at(lo) .. pixel_at(hi) - 1): ceil(x - 0.5), for
// x clamped to a range that fits an int.
inline int pixel_at(double x)
{
    const double y = (x < -1e9 ? -1e9 : (x > 1e9 ? 1e9 : x)) - 0.5;
    const int i = static_cast<int>(y);  // towards zero: the ceiling for y < 0
    return i + (i < y);
}

void fill_sky(std::uint8_t* p, int count)
{
    for (int i = 0; i < count; ++i, p += 3)
    {
        p[0] = camera_look::sky[0];
        p[1] = camera_look::sky[1];
        p[2] = camera_look::sky[2];
    }
}
}  // namespace

// Where the camera is and how it projects: the eye (world, mm), its forward,
// right and up (world unit vectors), the picture's size and focal length.
struct Ccamera_renderer::view
{
    int width, height;
    double focal, half_w, half_h;
    double eye[3];
    double f[3], r[3], u[3];
};

Ccamera_renderer::Ccamera_renderer(const camera_description& d)
    : description(d), width_(std::max(1, d.width)), height_(std::max(1, d.height))
{
    focal_ = 0.5 * width_ / std::tan(0.5 * d.fov_deg * degrees);
    depth.resize(std::size_t(width_) * height_);
    if (d.distortion_k1 != 0 || d.distortion_k2 != 0)
    {
        distorted = true;
        const double k1 = d.distortion_k1, k2 = d.distortion_k2;
        // Each output pixel's undistorted direction, and the focal length
        // that fits them all into a picture of the same size.
        std::vector<double> xs(depth.size()), ys(depth.size());
        double reach_x = 1e-9, reach_y = 1e-9;
        for (int j = 0; j < height_; ++j)
            for (int i = 0; i < width_; ++i)
            {
                const double xd = (i + 0.5 - 0.5 * width_) / focal_, yd = (j + 0.5 - 0.5 * height_) / focal_;
                const double rd = std::hypot(xd, yd);
                const double scale = rd > 0 ? lens_inverse(rd, k1, k2) / rd : 1;
                const std::size_t k = std::size_t(j) * width_ + i;
                xs[k] = xd * scale;
                ys[k] = yd * scale;
                reach_x = std::max(reach_x, std::fabs(xs[k]));
                reach_y = std::max(reach_y, std::fabs(ys[k]));
            }
        undistorted_focal = std::min(0.5 * width_ / reach_x, 0.5 * height_ / reach_y);
        source.resize(depth.size());
        for (std::size_t k = 0; k < source.size(); ++k)
        {
            const int i = std::clamp(static_cast<int>(std::floor(xs[k] * undistorted_focal + 0.5 * width_)),
                                     0, width_ - 1);
            const int j = std::clamp(static_cast<int>(std::floor(ys[k] * undistorted_focal + 0.5 * height_)),
                                     0, height_ - 1);
            source[k] = static_cast<std::uint32_t>(j * width_ + i);
        }
        undistorted.resize(picture_bytes());
    }
    if (d.noise_sd > 0)
    {
        noise.resize(65536);
        for (std::size_t i = 0; i < noise.size(); ++i)
        {
            const double q = d.noise_sd * normal_quantile((i + 0.5) / 65536.0);
            noise[i] = static_cast<std::int16_t>(std::clamp(std::lround(q), -255L, 255L));
        }
    }
}

void Ccamera_renderer::render(const Ccamera_scene& scene, const sensor_pose& eye, const camera_box* boxes,
                              std::size_t count, std::uint8_t* out)
{
    view v;
    v.width = width_;
    v.height = height_;
    v.focal = distorted ? undistorted_focal : focal_;
    v.half_w = 0.5 * width_;
    v.half_h = 0.5 * height_;
    v.eye[0] = eye.x_mm;
    v.eye[1] = eye.y_mm;
    v.eye[2] = eye.z_mm;
    const double h = eye.heading_deg * degrees, p = eye.pitch_deg * degrees;
    const double fx = -std::cos(h), fz = -std::sin(h);  // the heading's forward on the floor
    v.f[0] = std::cos(p) * fx;
    v.f[1] = std::sin(p);
    v.f[2] = std::cos(p) * fz;
    v.r[0] = -std::sin(h);
    v.r[1] = 0;
    v.r[2] = std::cos(h);
    v.u[0] = -std::sin(p) * fx;
    v.u[1] = std::cos(p);
    v.u[2] = -std::sin(p) * fz;
    if (!distorted)
    {
        draw(scene, v, boxes, count, out);
        return;
    }
    draw(scene, v, boxes, count, undistorted.data());
    for (std::size_t k = 0; k < source.size(); ++k)
        std::memcpy(out + 3 * k, undistorted.data() + 3 * std::size_t(source[k]), 3);
}

void Ccamera_renderer::sample(const Ccamera_scene& scene, const sensor_pose& eye, const camera_box* boxes,
                              std::size_t count, sensor_random& random, std::uint8_t* out)
{
    render(scene, eye, boxes, count, out);
    if (noise.empty())
        return;
    const std::size_t bytes = picture_bytes();
    for (std::size_t k = 0; k < bytes; k += 4)
    {
        std::uint64_t bits = next_bits(random);
        for (std::size_t b = k; b < k + 4 && b < bytes; ++b, bits >>= 16)
        {
            const int value = out[b] + noise[bits & 0xffff];
            out[b] = static_cast<std::uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
        }
    }
}

void Ccamera_renderer::draw(const Ccamera_scene& scene, const view& v, const camera_box* boxes,
                            std::size_t count, std::uint8_t* out)
{
    draw_floor(scene, v, out);
    std::fill(depth.begin(), depth.end(), static_cast<float>(1 / camera_look::far_mm));

    // The cells the view can reach: within the far plane's reach on the
    // floor and inside the wedge of the picture's corner rays seen from
    // above (all round when a corner ray looks behind).
    const double* e = v.eye;
    const double cos_p = std::sqrt(v.f[0] * v.f[0] + v.f[2] * v.f[2]), sin_p = v.f[1];
    double spread = 0;
    bool wedge = true;
    for (int sy = -1; sy <= 1; sy += 2)
    {
        const double yn = sy * v.half_h / v.focal, xn = v.half_w / v.focal;
        const double ahead =
            cos_p + yn * sin_p;  // the corner ray's forward part on the floor, down positive yn
        if (ahead <= 0)
            wedge = false;
        else
            spread = std::max(spread, std::atan2(xn, ahead));
    }
    wedge = wedge && spread < 0.5 * pi - 1e-3;
    const double hx = cos_p > 0 ? v.f[0] / cos_p : 0, hz = cos_p > 0 ? v.f[2] / cos_p : 0;
    // Inward normals of the wedge's two sides: a point at angle a to the
    // right of the forward is inside both when |a| <= spread.
    const double cs = std::cos(spread), sn = std::sin(spread);
    const double left[2] = {hx * sn + v.r[0] * cs, hz * sn + v.r[2] * cs};
    const double right[2] = {hx * sn - v.r[0] * cs, hz * sn - v.r[2] * cs};
    const double reach = camera_look::far_mm / std::max(0.1, cos_p) + 1000;

    if (stamp.size() != scene.polygons().size())
    {
        stamp.assign(scene.polygons().size(), 0);
        frame = 0;
    }
    if (++frame == 0)
    {
        std::fill(stamp.begin(), stamp.end(), 0);
        frame = 1;
    }
    // The view's four sides as planes through the eye, unit normals inwards:
    // a polygon whose sphere lies wholly outside one is not in the picture.
    const double tx = v.half_w / v.focal, ty = v.half_h / v.focal;
    double sides[4][3];
    for (int q = 0; q < 3; ++q)
    {
        sides[0][q] = v.r[q] + tx * v.f[q];
        sides[1][q] = -v.r[q] + tx * v.f[q];
        sides[2][q] = -v.u[q] + ty * v.f[q];
        sides[3][q] = v.u[q] + ty * v.f[q];
    }
    for (double* n : sides)
    {
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (int q = 0; q < 3; ++q)
            n[q] /= length;
    }
    auto in_view = [&](const Ccamera_scene::polygon& p)
    {
        const double dx = p.centre[0] - e[0], dy = p.centre[1] - e[1], dz = p.centre[2] - e[2];
        const double depth = dx * v.f[0] + dy * v.f[1] + dz * v.f[2];
        if (depth < camera_look::near_mm - p.radius || depth > camera_look::far_mm + p.radius)
            return false;
        for (const double* n : sides)
            if (n[0] * dx + n[1] * dy + n[2] * dz < -p.radius)
                return false;
        return true;
    };
    const std::vector<Ccamera_scene::polygon>& polygons = scene.polygons();
    const std::vector<std::uint32_t>& filed = scene.cell_polygons();
    for (const Ccamera_scene::cell& c : scene.cells())
    {
        const double dx = std::max({c.min_x - e[0], 0.0, e[0] - c.max_x});
        const double dz = std::max({c.min_z - e[2], 0.0, e[2] - c.max_z});
        if (dx * dx + dz * dz > reach * reach)
            continue;
        if (wedge)
        {
            bool inside_left = false, inside_right = false;
            for (double x : {double(c.min_x), double(c.max_x)})
                for (double z : {double(c.min_z), double(c.max_z)})
                {
                    inside_left = inside_left || left[0] * (x - e[0]) + left[1] * (z - e[2]) >= 0;
                    inside_right = inside_right || right[0] * (x - e[0]) + right[1] * (z - e[2]) >= 0;
                }
            if (!inside_left || !inside_right)
                continue;
        }
        for (std::uint32_t k = c.first; k < c.end; ++k)
        {
            const std::uint32_t i = filed[k];
            if (stamp[i] == frame)
                continue;
            stamp[i] = frame;
            const Ccamera_scene::polygon& p = polygons[i];
            if (p.normal[0] * e[0] + p.normal[1] * e[1] + p.normal[2] * e[2] > p.offset && in_view(p))
                draw_polygon(v, p.x, p.y, p.z, p.count, p.normal, p.offset, p.rgb, p.fogged, out);
        }
    }

    // The other cars' boxes, face by face.
    for (std::size_t b = 0; b < count; ++b)
    {
        const camera_box& box = boxes[b];
        for (int a = 0; a < 3; ++a)
            for (int s = -1; s <= 1; s += 2)
            {
                const int j = (a + 1) % 3, k = (a + 2) % 3;
                double centre[3], n[3];
                for (int q = 0; q < 3; ++q)
                {
                    n[q] = s * box.axis[a][q];
                    centre[q] = box.centre[q] + s * box.half[a] * box.axis[a][q];
                }
                const double sj[4] = {-1, 1, 1, -1}, sk[4] = {-1, -1, 1, 1};
                float x[4], y[4], z[4];
                for (int c = 0; c < 4; ++c)
                {
                    x[c] = static_cast<float>(centre[0] + sj[c] * box.half[j] * box.axis[j][0] +
                                              sk[c] * box.half[k] * box.axis[k][0]);
                    y[c] = static_cast<float>(centre[1] + sj[c] * box.half[j] * box.axis[j][1] +
                                              sk[c] * box.half[k] * box.axis[k][1]);
                    z[c] = static_cast<float>(centre[2] + sj[c] * box.half[j] * box.axis[j][2] +
                                              sk[c] * box.half[k] * box.axis[k][2]);
                }
                // The corners in order about the face's outward normal.
                const double cx = box.axis[j][1] * box.axis[k][2] - box.axis[j][2] * box.axis[k][1];
                const double cy = box.axis[j][2] * box.axis[k][0] - box.axis[j][0] * box.axis[k][2];
                const double cz = box.axis[j][0] * box.axis[k][1] - box.axis[j][1] * box.axis[k][0];
                if (cx * n[0] + cy * n[1] + cz * n[2] < 0)
                {
                    std::swap(x[1], x[3]);
                    std::swap(y[1], y[3]);
                    std::swap(z[1], z[3]);
                }
                const double offset = n[0] * centre[0] + n[1] * centre[1] + n[2] * centre[2];
                draw_polygon(v, x, y, z, 4, n, offset, box.rgb, false, out);
            }
    }
}

void Ccamera_renderer::draw_floor(const Ccamera_scene& scene, const view& v, std::uint8_t* out) const
{
    const int w = v.width;
    const double inverse_focal = 1 / v.focal;
    const int side = scene.floor_side();
    const double texel = camera_look::floor_tile_mm / std::max(1, side);  // mm of a level-0 texel
    const double floor_texels = 2 * camera_look::floor_half_mm / texel;
    const double* e = v.eye;
    // The floor point at the middle of row j and its depth; false above the
    // horizon.
    auto row_point = [&](double yn, double& t, double& x, double& z)
    {
        const double dy = v.f[1] - yn * v.u[1];
        if (!(dy < 0) || !(e[1] > 0))
            return false;
        t = -e[1] / dy;
        x = e[0] + t * (v.f[0] - yn * v.u[0]);
        z = e[2] + t * (v.f[2] - yn * v.u[2]);
        return true;
    };
    for (int j = 0; j < v.height; ++j)
    {
        std::uint8_t* row = out + std::size_t(j) * w * 3;
        const double yn = (j + 0.5 - v.half_h) * inverse_focal;
        double t, cx, cz;
        if (side == 0 || !row_point(yn, t, cx, cz) || t > camera_look::far_mm)
        {
            fill_sky(row, w);
            continue;
        }
        // Texel coordinates (level 0) at pixel 0's centre and per pixel.
        const double sx = t * v.r[0] * inverse_focal, sz = t * v.r[2] * inverse_focal;
        const double x0 = cx + (0.5 - v.half_w) * sx, z0 = cz + (0.5 - v.half_w) * sz;
        const double u0 = (x0 + camera_look::floor_half_mm) / texel, du = sx / texel;
        const double v0 = (camera_look::floor_half_mm - z0) / texel, dv = -sz / texel;
        // The level: the larger footprint of the row's step and the next
        // row's, rounded to the nearest level (0 for a magnified texture).
        double footprint = std::hypot(du, dv), t2, nx, nz;
        if (row_point(yn + inverse_focal, t2, nx, nz))
            footprint = std::max(footprint, std::hypot(nx - cx, nz - cz) / texel);
        else
            footprint = std::numeric_limits<double>::max();
        const double lambda = std::log2(footprint);
        const int level =
            lambda <= 0.5 ? 0 : std::min(scene.floor_levels() - 1, static_cast<int>(std::ceil(lambda - 0.5)));
        const unsigned own = own_weight(t);
        // The pixels on the floor: both coordinates within [0, floor_texels).
        double lo = 0, hi = w;
        for (const auto& [start, step] :
             {std::pair<double, double>{u0, du}, std::pair<double, double>{v0, dv}})
        {
            if (step == 0)
            {
                if (start < 0 || start >= floor_texels)
                    hi = lo;
                continue;
            }
            const double a = (0 - start) / step, b = (floor_texels - start) / step;
            lo = std::max(lo, std::min(a, b));
            hi = std::min(hi, std::max(a, b));
        }
        const int i0 = std::clamp(static_cast<int>(std::ceil(lo)), 0, w);
        const int i1 = std::clamp(static_cast<int>(std::ceil(hi)), i0, w);
        fill_sky(row, i0);
        fill_sky(row + 3 * std::size_t(i1), w - i1);
        // Fixed point, 16 bits of fraction; the coordinates stay below 2^15
        // texels, and in range over the span (clamped at its ends).
        const double scale = 65536;
        std::uint32_t uu =
            static_cast<std::uint32_t>(std::clamp((u0 + i0 * du) * scale, 0.0, floor_texels * scale - 1));
        std::uint32_t vv =
            static_cast<std::uint32_t>(std::clamp((v0 + i0 * dv) * scale, 0.0, floor_texels * scale - 1));
        const std::int32_t step_u = static_cast<std::int32_t>(std::lround(du * scale));
        const std::int32_t step_v = static_cast<std::int32_t>(std::lround(dv * scale));
        const int shift = 16 + level;
        const int level_side = side >> level;
        const std::uint32_t mask = static_cast<std::uint32_t>(level_side - 1);
        int log_side = 0;
        while ((1 << log_side) < level_side)
            ++log_side;
        const std::uint8_t* texels = scene.floor_level(level).data();
        std::uint8_t* p = row + 3 * std::size_t(i0);
        if (own >= 256)
            for (int i = i0; i < i1; ++i, p += 3)
            {
                const std::uint8_t* c =
                    texels + 3 * ((((vv >> shift) & mask) << log_side) + ((uu >> shift) & mask));
                p[0] = c[0];
                p[1] = c[1];
                p[2] = c[2];
                uu += static_cast<std::uint32_t>(step_u);
                vv += static_cast<std::uint32_t>(step_v);
            }
        else
            for (int i = i0; i < i1; ++i, p += 3)
            {
                put(p, texels + 3 * ((((vv >> shift) & mask) << log_side) + ((uu >> shift) & mask)), own);
                uu += static_cast<std::uint32_t>(step_u);
                vv += static_cast<std::uint32_t>(step_v);
            }
    }
}

void Ccamera_renderer::draw_polygon(const view& v, const float* x, const float* y, const float* z, int count,
                                    const double normal[3], double offset, const std::uint8_t rgb[3],
                                    bool fogged, std::uint8_t* out)
{
    const double* e = v.eye;
    // Seen from its front only, as the window culls back faces.
    const double side = normal[0] * e[0] + normal[1] * e[1] + normal[2] * e[2] - offset;
    if (!(side > 0))
        return;
    // Camera space: right, up, depth.
    double cx[Ccamera_scene::max_corners + 2], cy[Ccamera_scene::max_corners + 2],
        cz[Ccamera_scene::max_corners + 2];
    int ahead = 0, beyond = 0;
    for (int k = 0; k < count; ++k)
    {
        const double dx = x[k] - e[0], dy = y[k] - e[1], dz = z[k] - e[2];
        cx[k] = dx * v.r[0] + dz * v.r[2];
        cy[k] = dx * v.u[0] + dy * v.u[1] + dz * v.u[2];
        cz[k] = dx * v.f[0] + dy * v.f[1] + dz * v.f[2];
        ahead += cz[k] >= camera_look::near_mm;
        beyond += cz[k] > camera_look::far_mm;
    }
    if (ahead == 0 || beyond == count)
        return;
    int n = count;
    if (ahead < count)
    {
        // Clipped at the near plane (one plane: at most one corner more).
        double kx[Ccamera_scene::max_corners + 2], ky[Ccamera_scene::max_corners + 2],
            kz[Ccamera_scene::max_corners + 2];
        int m = 0;
        for (int k = 0; k < n; ++k)
        {
            const int l = (k + 1) % n;
            const bool in_k = cz[k] >= camera_look::near_mm, in_l = cz[l] >= camera_look::near_mm;
            if (in_k)
            {
                kx[m] = cx[k];
                ky[m] = cy[k];
                kz[m] = cz[k];
                ++m;
            }
            if (in_k != in_l)
            {
                const double s = (camera_look::near_mm - cz[k]) / (cz[l] - cz[k]);
                kx[m] = cx[k] + s * (cx[l] - cx[k]);
                ky[m] = cy[k] + s * (cy[l] - cy[k]);
                kz[m] = camera_look::near_mm;
                ++m;
            }
        }
        n = m;
        std::copy(kx, kx + n, cx);
        std::copy(ky, ky + n, cy);
        std::copy(kz, kz + n, cz);
    }
    // Onto the picture: x right, y down, pixel centres at half-integers.
    double px[Ccamera_scene::max_corners + 2], py[Ccamera_scene::max_corners + 2];
    double top = std::numeric_limits<double>::max(), bottom = -top, leftmost = top, rightmost = -top;
    for (int k = 0; k < n; ++k)
    {
        px[k] = v.half_w + v.focal * cx[k] / cz[k];
        py[k] = v.half_h - v.focal * cy[k] / cz[k];
        top = std::min(top, py[k]);
        bottom = std::max(bottom, py[k]);
        leftmost = std::min(leftmost, px[k]);
        rightmost = std::max(rightmost, px[k]);
    }
    if (rightmost < 0 || leftmost > v.width || bottom < 0 || top > v.height)
        return;
    const int j0 = std::max(0, pixel_at(top));
    const int j1 = std::min(v.height, pixel_at(bottom));
    if (j0 >= j1)
        return;
    // 1 / depth is affine on the picture: w = a px + b py + c, from the
    // polygon's plane in camera space (n . p = k, k < 0 seen from the front).
    const double nr = normal[0] * v.r[0] + normal[2] * v.r[2];
    const double nu = normal[0] * v.u[0] + normal[1] * v.u[1] + normal[2] * v.u[2];
    const double nf = normal[0] * v.f[0] + normal[1] * v.f[1] + normal[2] * v.f[2];
    const double k = -side;
    const double a = nr / (k * v.focal), b = -nu / (k * v.focal);
    const double c = (nf - nr * v.half_w / v.focal + nu * v.half_h / v.focal) / k;
    const float fog_limit = static_cast<float>(1 / camera_look::fog_start_mm);
    // Each edge that is not level: its rows, its x at a row's centre.
    struct edge
    {
        double top, bottom, x0, slope;  // x at row centre y: x0 + slope * y
    };
    edge edges[Ccamera_scene::max_corners + 2];
    int m = 0;
    for (int q = 0; q < n; ++q)
    {
        const int l = (q + 1) % n;
        if (py[q] == py[l])
            continue;
        const int lower = py[q] < py[l] ? q : l, upper = lower == q ? l : q;
        const double slope = (px[upper] - px[lower]) / (py[upper] - py[lower]);
        edges[m++] = {py[lower], py[upper], px[lower] - slope * py[lower], slope};
    }
    for (int j = j0; j < j1; ++j)
    {
        const double yc = j + 0.5;
        double lo = std::numeric_limits<double>::max(), hi = -lo;
        for (int q = 0; q < m; ++q)
            if (edges[q].top <= yc && yc < edges[q].bottom)
            {
                const double xe = edges[q].x0 + edges[q].slope * yc;
                lo = xe < lo ? xe : lo;
                hi = xe > hi ? xe : hi;
            }
        if (!(lo < hi))
            continue;
        const int i0 = std::max(0, pixel_at(lo));
        const int i1 = std::min(v.width, pixel_at(hi));
        float* d = depth.data() + std::size_t(j) * v.width;
        std::uint8_t* row = out + std::size_t(j) * v.width * 3;
        double wi = a * (i0 + 0.5) + b * yc + c;
        for (int i = i0; i < i1; ++i, wi += a)
        {
            const float w = static_cast<float>(wi);
            if (!(w > d[i]))
                continue;
            d[i] = w;
            put(row + 3 * i, rgb, fogged && w < fog_limit ? own_weight(1 / wi) : 256u);
        }
    }
}

std::vector<camera_box> car_boxes(const irr::core::matrix4& body, const std::uint8_t body_rgb[3],
                                  const std::uint8_t parts_rgb[3])
{
    using irr::core::matrix4;
    using irr::core::vector3df;
    struct part
    {
        vector3df position, rotation, half;
    };
    // Body frame (+X forward, +Y down, +Z right), mm and degrees. The wheels'
    // cylinders (radius 24) lie across the car; their boxes hold them.
    const part parts[] = {
        {{0, 0, 0}, {0, 0, 0}, {115, 18, 45}},
        {{-100, 0, -70}, {0, 0, 0}, {24, 24, 20}},
        {{-100, 0, 70}, {0, 0, 0}, {24, 24, 20}},
        {{100, 0, -70}, {0, 0, 0}, {24, 24, 12.5f}},
        {{100, 0, 70}, {0, 0, 0}, {24, 24, 12.5f}},
        {{160, -10, 50}, {0, 45, 0}, {10.5f, 17.5f, 9.25f}},
        {{160, -10, -50}, {0, -45, 0}, {10.5f, 17.5f, 9.25f}},
        {{160, -10, 0}, {0, 0, 0}, {10.5f, 17.5f, 9.25f}},
        {{-90, -36, 0}, {90, 0, -60}, {10.5f, 17.5f, 9.25f}},
    };
    std::vector<camera_box> out;
    for (const part& p : parts)
    {
        matrix4 local;
        local.setRotationDegrees(p.rotation);
        local.setTranslation(p.position);
        const matrix4 world = body * local;
        camera_box b;
        vector3df centre(0, 0, 0);
        world.transformVect(centre);
        b.centre[0] = centre.X;
        b.centre[1] = centre.Y;
        b.centre[2] = centre.Z;
        const vector3df units[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        const float halves[3] = {p.half.X, p.half.Y, p.half.Z};
        for (int a = 0; a < 3; ++a)
        {
            vector3df axis = units[a];
            world.rotateVect(axis);
            axis.normalize();
            b.axis[a][0] = axis.X;
            b.axis[a][1] = axis.Y;
            b.axis[a][2] = axis.Z;
            b.half[a] = halves[a];
        }
        for (int k = 0; k < 3; ++k)
            b.rgb[k] = out.empty() ? body_rgb[k] : parts_rgb[k];
        out.push_back(b);
    }
    return out;
}
