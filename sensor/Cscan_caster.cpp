#include "sensor/Cscan_caster.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double degrees = pi / 180;
// How far fast_atan2 may be trusted, rad: it errs by less than 2e-5.
constexpr double angle_slack = 1e-4;
constexpr int chunk_beams = 64;

// atan2 by Hastings's polynomial for atan on [0, 1] (error below 1e-5 rad),
// folded into the other octants; a candidate test only.
double fast_atan2(double y, double x)
{
    const double ax = std::fabs(x), ay = std::fabs(y);
    const double big = ax > ay ? ax : ay, small = ax > ay ? ay : ax;
    if (big == 0)
        return 0;
    const double a = small / big, s = a * a;
    double r = a * (0.9998660 + s * (-0.3302995 + s * (0.1801410 + s * (-0.0851330 + s * 0.0208351))));
    if (ay > ax)
        r = 0.5 * pi - r;
    if (x < 0)
        r = pi - r;
    return y < 0 ? -r : r;
}

// cos and sin of a small turn, by their series where that is exact to the
// last bits, else by the library.
void turn_of(double phi, double& c, double& s)
{
    if (std::fabs(phi) < 0.1)
    {
        const double p2 = phi * phi;
        c = 1 - p2 / 2 * (1 - p2 / 12 * (1 - p2 / 30 * (1 - p2 / 56)));
        s = phi * (1 - p2 / 6 * (1 - p2 / 20 * (1 - p2 / 42 * (1 - p2 / 72))));
        return;
    }
    c = std::cos(phi);
    s = std::sin(phi);
}
}  // namespace

// The frame a group of beams is visited in: an origin and axes on the floor
// (world), and how far its beams' own origins and directions stray from it.
struct Cscan_caster::chunk
{
    int first = 0, end = 0;
    double ox = 0, oz = 0;
    double fx = 0, fz = 0, rx = 0, rz = 0;  // forward and right, world unit vectors
    double margin = 0;                      // rad: largest turn of a beam's direction from nominal
    double spread = 0;                      // mm: farthest beam origin from (ox, oz)
    bool own_beams = false;  // beam_forward ... hold the beams, else the nominal ones from (ox, oz)
};

Cscan_caster::Cscan_caster(const scan_description& d) : description(d)
{
    const int n = std::max(2, d.beams);
    const bool full = d.fov_deg >= 360;
    first_angle = -0.5 * d.fov_deg * degrees;
    step = d.fov_deg * degrees / (full ? n : n - 1);
    forward.resize(n);
    right.resize(n);
    for (int i = 0; i < n; ++i)
    {
        forward[i] = std::cos(beam_angle(i));
        right[i] = std::sin(beam_angle(i));
    }
    beam_forward.resize(n);
    beam_right.resize(n);
    offset_forward.resize(n);
    offset_right.resize(n);
    jitter.resize(n);
    best.resize(n);
}

int Cscan_caster::beam_ranges(double lo, double hi, const chunk& c, int (&out)[3][2]) const
{
    // The angles wrap at half a turn behind the sensor: the span is tried
    // shifted by a turn either way too.
    int count = 0;
    const int last = c.end - 1;
    const double inverse_step = 1 / step;
    for (int shift = -1; shift <= 1; ++shift)
    {
        const double from = (lo + shift * 2 * pi - first_angle) * inverse_step;
        const double to = (hi + shift * 2 * pi - first_angle) * inverse_step;
        if (to < c.first || from > last)
            continue;
        out[count][0] = from <= c.first ? c.first : static_cast<int>(std::ceil(from));
        out[count][1] = to >= last ? last : static_cast<int>(std::floor(to));
        ++count;
    }
    return count;
}

bool Cscan_caster::hidden(const Cscan_walls::cell& cell, const chunk& c) const
{
    const double dx = std::max({cell.min_x - c.ox, 0.0, c.ox - cell.max_x});
    const double dz = std::max({cell.min_z - c.oz, 0.0, c.oz - cell.max_z});
    // Seen from the beams' own origins, within the spread of the frame's.
    const double nearest = std::sqrt(dx * dx + dz * dz) - c.spread;
    if (nearest <= 0)
        return false;
    const double widen =
        angle_slack + c.margin + (c.spread > 0 ? std::asin(c.spread / (nearest + c.spread)) : 0);
    // The box's span of angles about the angle of its centre (less than half a
    // turn: the box does not hold the origin).
    const double cx = 0.5 * (cell.min_x + cell.max_x) - c.ox, cz = 0.5 * (cell.min_z + cell.max_z) - c.oz;
    const double middle = fast_atan2(cx * c.rx + cz * c.rz, cx * c.fx + cz * c.fz);
    double lo = 0, hi = 0;
    const double xs[2] = {cell.min_x - c.ox, cell.max_x - c.ox},
                 zs[2] = {cell.min_z - c.oz, cell.max_z - c.oz};
    for (double x : xs)
        for (double z : zs)
        {
            double a = fast_atan2(x * c.rx + z * c.rz, x * c.fx + z * c.fz) - middle;
            a -= a > pi ? 2 * pi : (a < -pi ? -2 * pi : 0);
            lo = std::min(lo, a);
            hi = std::max(hi, a);
        }
    int ranges[3][2];
    const int count = beam_ranges(middle + lo - widen, middle + hi + widen, c, ranges);
    // Hidden when every beam that could reach it has met a wall nearer.
    const double limit = 1 / nearest;
    for (int k = 0; k < count; ++k)
        for (int i = ranges[k][0]; i <= ranges[k][1]; ++i)
            if (best[i] < limit)
                return false;
    return true;
}

void Cscan_caster::visit(const Cscan_walls::segment& s, const chunk& c)
{
    const double ax = s.ax - c.ox, az = s.az - c.oz;
    const double ex = s.bx - s.ax, ez = s.bz - s.az;
    // Twice the area of the triangle origin-a-b, > 0 when the segment faces
    // the origin (Cscan_walls's orientation).
    const double p = ez * ax - ex * az;
    const double e2 = ex * ex + ez * ez;
    const double reach = description.range_mm + c.spread;
    double widen = angle_slack + c.margin;
    if (c.spread == 0)
    {
        // Seen from behind or edge-on, or its line beyond the range.
        if (p <= 0 || p * p > reach * reach * e2)
            return;
    }
    else
    {
        // Some beam origin within the spread may still see its front.
        const double e_length = std::sqrt(e2);
        if (p + c.spread * e_length <= 0 || p > reach * e_length)
            return;
        double t = e2 > 0 ? -(ax * ex + az * ez) / e2 : 0;
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        const double qx = ax + t * ex, qz = az + t * ez;
        const double distance = std::sqrt(qx * qx + qz * qz);
        widen += c.spread >= distance ? 2 * pi : std::asin(c.spread / distance);
    }
    // In the frame: forward and right parts.
    const double a_f = ax * c.fx + az * c.fz, a_r = ax * c.rx + az * c.rz;
    const double e_f = ex * c.fx + ez * c.fz, e_r = ex * c.rx + ez * c.rz;
    const double b_f = a_f + e_f, b_r = a_r + e_r;

    // The angles of the ends; the segment spans less than half a turn between
    // them, from lo up to hi.
    const double angle_a = fast_atan2(a_r, a_f), angle_b = fast_atan2(b_r, b_f);
    const bool a_first = a_f * b_r - a_r * b_f >= 0;
    double lo = a_first ? angle_a : angle_b, hi = a_first ? angle_b : angle_a;
    if (hi < lo)
        hi += 2 * pi;
    lo -= widen;
    hi += widen;
    int ranges[3][2];
    const int count = beam_ranges(lo, hi, c, ranges);
    for (int k = 0; k < count; ++k)
    {
        const int i0 = ranges[k][0], i1 = ranges[k][1];
        if (!c.own_beams)
        {
            const double inverse_p = 1 / p;
            for (int i = i0; i <= i1; ++i)
            {
                // den: the beam's and the segment's cross product; u * den:
                // where along the segment the beam's line meets it.
                const double den = right[i] * e_f - forward[i] * e_r;
                const double u = a_r * forward[i] - a_f * right[i];
                const double v = den * inverse_p;
                const bool hit = den > 0 && u >= 0 && u <= den && v > best[i];
                best[i] = hit ? v : best[i];
            }
        }
        else
        {
            for (int i = i0; i <= i1; ++i)
            {
                const double d_f = beam_forward[i], d_r = beam_right[i];
                const double o_f = offset_forward[i], o_r = offset_right[i];
                const double p_i = p + o_f * e_r - o_r * e_f;
                const double den = d_r * e_f - d_f * e_r;
                const double u = (a_r - o_r) * d_f - (a_f - o_f) * d_r;
                if (p_i > 0 && den > 0 && u >= 0 && u <= den)
                {
                    const double v = den / p_i;
                    if (v > best[i])
                        best[i] = v;
                }
            }
        }
    }
}

void Cscan_caster::visit_chunk(const Cscan_walls& walls, const chunk& c,
                               const std::vector<Cscan_walls::segment>& extra)
{
    // The other cars first: near, few, and they hide the walls behind them.
    for (const Cscan_walls::segment& s : extra)
        visit(s, c);
    const double reach = description.range_mm + c.spread;
    const std::vector<Cscan_walls::segment>& segments = walls.segments();
    const Cscan_walls::grid& g = walls.cell_grid();
    auto visit_cell = [&](std::int32_t index, bool may_hide)
    {
        if (index < 0)
            return;
        const Cscan_walls::cell& cell = walls.cells()[index];
        const double dx = std::max({cell.min_x - c.ox, 0.0, c.ox - cell.max_x});
        const double dz = std::max({cell.min_z - c.oz, 0.0, c.oz - cell.max_z});
        if (dx * dx + dz * dz > reach * reach || (may_hide && hidden(cell, c)))
            return;
        for (std::uint32_t k = cell.first; k < cell.end; ++k)
            visit(segments[k], c);
    };
    if (g.columns == 0)
        return;
    // Rings of cells about the origin's cell, nearest first, so that a cell
    // whose every beam has already met a wall nearer than it is skipped whole.
    const double size = Cscan_walls::cell_size_mm;
    const long column = static_cast<long>(std::floor((c.ox - g.origin_x) / size));
    const long row = static_cast<long>(std::floor((c.oz - g.origin_z) / size));
    const long columns = g.columns, rows = g.rows;
    const long rings = std::max({column, columns - 1 - column, row, rows - 1 - row, 0L});
    for (long r = 0; r <= rings; ++r)
    {
        const bool may_hide = r >= 2;
        for (long j = row - r; j <= row + r; ++j)
        {
            if (j < 0 || j >= rows)
                continue;
            // The ring's whole first and last rows, the two ends of the others.
            const long step_i = (j == row - r || j == row + r) ? 1 : 2 * r;
            for (long i = column - r; i <= column + r; i += step_i > 0 ? step_i : 1)
                if (i >= 0 && i < columns)
                    visit_cell(g.at(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j)), may_hide);
        }
    }
}

void Cscan_caster::add_cars(const std::vector<lidar_obstacle>* cars, double height_mm)
{
    car_segments.clear();
    if (cars)
        for (const lidar_obstacle& box : *cars)
            append_box_segments(box, height_mm, car_segments);
}

void Cscan_caster::finish(float* ranges) const
{
    for (int i = 0; i < beams(); ++i)
    {
        const double r = best[i] > 0 ? 1 / best[i] : 0;
        ranges[i] = r <= description.range_mm ? static_cast<float>(r) : 0.f;
    }
}

void Cscan_caster::cast(const Cscan_walls& walls, const sensor_pose& pose,
                        const std::vector<lidar_obstacle>* cars, float* ranges)
{
    std::fill(best.begin(), best.end(), 0.0);
    const double h = pose.heading_deg * degrees;
    chunk c;
    c.end = beams();
    c.ox = pose.x_mm;
    c.oz = pose.z_mm;
    c.fx = -std::cos(h);
    c.fz = -std::sin(h);
    c.rx = -std::sin(h);
    c.rz = std::cos(h);
    add_cars(cars, walls.height_mm());
    visit_chunk(walls, c, car_segments);
    finish(ranges);
}

void Cscan_caster::sample(const Cscan_walls& walls, const timed_pose* poses, std::size_t pose_count,
                          double time_ms, double body_height_mm, const std::vector<lidar_obstacle>* cars,
                          sensor_random& random, float* ranges)
{
    const int n = beams();
    const sensor_mount& mount = description.basics.mount;
    if (description.sweep_ms <= 0 && description.angle_noise_sd_deg <= 0)
        cast(walls, mounted_pose(pose_at(poses, pose_count, time_ms), body_height_mm, mount), cars, ranges);
    else
    {
        // Each beam's own direction error, drawn in beam order.
        for (int i = 0; i < n; ++i)
            jitter[i] = description.angle_noise_sd_deg > 0
                            ? description.angle_noise_sd_deg * degrees * next_normal(random)
                            : 0.0;
        std::fill(best.begin(), best.end(), 0.0);
        add_cars(cars, walls.height_mm());
        // The sensor's pose at each of the car's; a beam's pose lies between
        // two of them, linear in time in x, z and heading.
        sensor_poses.resize(pose_count);
        for (std::size_t k = 0; k < pose_count; ++k)
            sensor_poses[k] = mounted_pose(poses[k].pose, body_height_mm, mount);
        auto sensor_at = [&](double t)
        {
            std::size_t k = 1;
            while (k < pose_count && poses[k].time_ms < t)
                ++k;
            if (pose_count == 0 || t <= poses[0].time_ms)
                return pose_count ? sensor_poses[0] : sensor_pose();
            if (k == pose_count)
                return sensor_poses[pose_count - 1];
            const sensor_pose &a = sensor_poses[k - 1], &b = sensor_poses[k];
            const double span = poses[k].time_ms - poses[k - 1].time_ms;
            const double w = span > 0 ? (t - poses[k - 1].time_ms) / span : 1;
            double turn = b.heading_deg - a.heading_deg;
            turn -= 360 * std::floor((turn + 180) / 360);
            sensor_pose out = a;
            out.x_mm = a.x_mm + w * (b.x_mm - a.x_mm);
            out.z_mm = a.z_mm + w * (b.z_mm - a.z_mm);
            out.heading_deg = a.heading_deg + w * turn;
            return out;
        };
        auto beam_time = [&](int i)
        {
            return time_ms - description.sweep_ms * (1 - double(i) / (n - 1));
        };
        // A sweep's beams in chunks, each with a frame near its own poses;
        // without one, all beams from the one pose.
        const int size = description.sweep_ms > 0 ? chunk_beams : n;
        for (int first = 0; first < n; first += size)
        {
            chunk c;
            c.first = first;
            c.end = std::min(n, first + size);
            c.own_beams = true;
            const sensor_pose middle = sensor_at(beam_time((c.first + c.end - 1) / 2));
            const double h = middle.heading_deg * degrees;
            c.ox = middle.x_mm;
            c.oz = middle.z_mm;
            c.fx = -std::cos(h);
            c.fz = -std::sin(h);
            c.rx = -std::sin(h);
            c.rz = std::cos(h);
            for (int i = c.first; i < c.end; ++i)
            {
                const sensor_pose own = description.sweep_ms > 0 ? sensor_at(beam_time(i)) : middle;
                const double ox = own.x_mm - c.ox, oz = own.z_mm - c.oz;
                offset_forward[i] = ox * c.fx + oz * c.fz;
                offset_right[i] = ox * c.rx + oz * c.rz;
                // A lower heading looks further right.
                const double phi = (middle.heading_deg - own.heading_deg) * degrees + jitter[i];
                double cp, sp;
                turn_of(phi, cp, sp);
                beam_forward[i] = forward[i] * cp - right[i] * sp;
                beam_right[i] = right[i] * cp + forward[i] * sp;
                c.margin = std::max(c.margin, std::fabs(phi));
                c.spread = std::max(c.spread, std::sqrt(ox * ox + oz * oz));
            }
            visit_chunk(walls, c, car_segments);
        }
        finish(ranges);
    }

    // Dropouts, then range noise, drawn in beam order.
    if (description.dropout <= 0 && description.range_noise_sd_mm <= 0)
        return;
    for (int i = 0; i < n; ++i)
    {
        if (description.dropout > 0 && next_uniform(random) < description.dropout)
        {
            ranges[i] = 0.f;
            continue;
        }
        if (description.range_noise_sd_mm > 0 && ranges[i] > 0)
        {
            const double noisy = ranges[i] + description.range_noise_sd_mm * next_normal(random);
            // At or below 0 it would read as no echo: the nearest echo a
            // sensor can give is just past its window.
            ranges[i] = noisy > 0 ? static_cast<float>(noisy) : 0.f;
        }
    }
}

void append_box_segments(const lidar_obstacle& box, double height_mm, std::vector<Cscan_walls::segment>& out)
{
    // The axis that stands upright, and the two that lie on the floor.
    int up = -1;
    for (int j = 0; j < 3; ++j)
        if (std::fabs(box.axis[j][1]) > 1 - 1e-6)
            up = j;
    if (up < 0 || std::fabs(height_mm - box.centre[1]) > box.half[up])
        return;
    const int u = (up + 1) % 3, w = (up + 2) % 3;
    const double ux = box.axis[u][0] * box.half[u], uz = box.axis[u][2] * box.half[u];
    const double wx = box.axis[w][0] * box.half[w], wz = box.axis[w][2] * box.half[w];
    const double cx = box.centre[0], cz = box.centre[2];
    // Side k's middle is the centre plus (+-u or +-w); its ends are the
    // middle plus and minus the other half axis.
    const double sides[4][4] = {{ux, uz, wx, wz}, {-ux, -uz, wx, wz}, {wx, wz, ux, uz}, {-wx, -wz, ux, uz}};
    for (const auto& side : sides)
    {
        const double mx = cx + side[0], mz = cz + side[1];
        Cscan_walls::segment s{mx - side[2], mz - side[3], mx + side[2], mz + side[3]};
        // Seen from outside: the centre must lie on the segment's back side.
        const double ex = s.bx - s.ax, ez = s.bz - s.az;
        if (ex * (cz - s.az) - ez * (cx - s.ax) > 0)
            s = {s.bx, s.bz, s.ax, s.az};
        out.push_back(s);
    }
}
