#include "design/track_generator.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <vector>

#include "design/track_build.h"

namespace
{
const double pi = 3.14159265358979323846;

// Sebastiano Vigna's splitmix64: 64 bits a draw, the same on every machine.
class draws
{
public:
    explicit draws(std::uint64_t seed) : state(seed) {}

    std::uint64_t next()
    {
        state += 0x9E3779B97F4A7C15ull;
        std::uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1), 53 bits.
    double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    double between(double low, double high) { return low + (high - low) * unit(); }
    unsigned between(unsigned low, unsigned high)
    {
        return low + static_cast<unsigned>(next() % (static_cast<std::uint64_t>(high - low) + 1));
    }

private:
    std::uint64_t state;
};

const difficulty_bounds bounds_table[] = {
    // length mm, width mm, radius mm, corners, irregularity, aspect, start straight mm,
    // swerves, swerve degrees, extent mm
    {20000, 35000, 1400, 1800, 1500, 3000, 4, 7, 0.25, 1.8, 3000, 0, 0, 0, 14000},
    {25000, 45000, 1100, 1600, 1200, 2500, 5, 9, 0.40, 2.0, 2500, 1, 20, 35, 16000},
    {30000, 60000, 900, 1300, 900, 2000, 6, 12, 0.55, 2.2, 2500, 2, 25, 45, 20000},
};

struct vec
{
    double x, z;
};

// A factor as a message shows it: its shortest exact form.
std::string number_text(double value)
{
    char text[32];
    const std::to_chars_result r = std::to_chars(text, text + sizeof text, value);
    return std::string(text, r.ptr);
}

// vehicle_name: empty for a track of model-car's size.
track_description base_description(std::uint32_t seed, track_difficulty difficulty, double width_mm,
                                   const std::string& vehicle_name)
{
    track_description d;
    d.name = std::string("random-") + difficulty_name(difficulty) + "-" + std::to_string(seed);
    d.description =
        std::string("generated track: seed ") + std::to_string(seed) + ", " + difficulty_name(difficulty);
    if (!vehicle_name.empty())
    {
        d.name = (d.name + "-" + vehicle_name).substr(0, description_limits::max_name_chars);
        d.description += ", for " + vehicle_name;
    }
    d.width_mm = width_mm;
    // The first piece, the start straight, runs towards -x from the origin,
    // the simulator's start heading: the plan moves the track without
    // turning it.
    d.origin = {0, 0, 180, true};
    return d;
}

// The start, the arch and the start straight they stand on; the start's
// and the arch's distances times the sizing's length factor.
void place_start(track_description& d, double start_straight_mm, double length_factor)
{
    using namespace track_generator_limits;
    const double k = length_factor;
    d.has_start = true;
    d.start = {-start_in_mm * k, 0, 0, false};
    // The arch's box (500 mm deep, whatever the track's size) whole on the
    // straight.
    d.has_arch = true;
    d.arch = {-std::min(start_in_mm * k + arch_ahead_mm * k, start_straight_mm - 300), 0};
}

// One draw of a filleted polygon; false when it makes no loop of pieces
// (a corner folding back, arcs that overlap, a short start straight).
// length_factor: the sizing's, for the lengths that are not the bounds'.
bool drawn_track(draws& random, const difficulty_bounds& b, double length_factor, track_description& d)
{
    const unsigned corners = random.between(b.min_corners, b.max_corners);
    const double aspect = random.between(1.0, b.max_aspect);
    const bool turns_left = random.unit() < 0.5;
    const double length = random.between(b.min_length_mm, b.max_length_mm);
    d.width_mm = random.between(b.min_width_mm, b.max_width_mm);

    // The corners counter-clockwise round the centre (a left-turning loop),
    // reversed for a right-turning one.
    std::vector<vec> v(corners);
    for (unsigned k = 0; k < corners; ++k)
    {
        const double angle = 2 * pi * (k + random.between(-0.3, 0.3)) / corners;
        const double distance = 1 + b.irregularity * random.between(-1.0, 1.0);
        v[k] = {aspect * distance * std::cos(angle), distance * std::sin(angle)};
    }
    if (!turns_left)
        std::reverse(v.begin(), v.end());

    // Each corner's turn (radians, > 0 to the left) and arc.
    const std::size_t n = v.size();
    std::vector<double> turn(n), radius(n), tangent(n), edge(n);
    double perimeter = 0, shortened = 0;
    for (std::size_t k = 0; k < n; ++k)
    {
        const vec& previous = v[(k + n - 1) % n];
        const vec& next = v[(k + 1) % n];
        const vec in{v[k].x - previous.x, v[k].z - previous.z};
        const vec out{next.x - v[k].x, next.z - v[k].z};
        turn[k] = std::atan2(in.x * out.z - in.z * out.x, in.x * out.x + in.z * out.z);
        if (std::fabs(turn[k]) > 170 * pi / 180)
            return false;
        radius[k] = random.between(b.min_radius_mm, b.max_radius_mm);
        tangent[k] = radius[k] * std::tan(std::fabs(turn[k]) / 2);
        edge[k] = std::hypot(out.x, out.z);
        perimeter += edge[k];
        shortened += 2 * tangent[k] - radius[k] * std::fabs(turn[k]);
    }
    // The scale that gives the centre line its length: each edge loses its
    // corners' tangent lengths and gains their arcs.
    const double scale = (length + shortened) / perimeter;
    std::vector<double> straight(n);
    for (std::size_t k = 0; k < n; ++k)
    {
        straight[k] = scale * edge[k] - tangent[k] - tangent[(k + 1) % n];
        if (straight[k] < 0)
            return false;
    }
    const std::size_t first =
        static_cast<std::size_t>(std::max_element(straight.begin(), straight.end()) - straight.begin());
    if (straight[first] < b.min_start_straight_mm)
        return false;

    // Lane changes on other straights long enough for them: each S-bend of
    // radius r turning by a moves the line 2 r (1 - cos a) aside over
    // 2 r sin a, and the second S brings it back.
    std::vector<bool> swerve(n, false);
    std::vector<double> swerve_radius(n), swerve_turn(n), swerve_gap(n);
    const unsigned swerves = b.max_swerves ? random.between(0u, b.max_swerves) : 0;
    for (unsigned i = 0; i < swerves; ++i)
    {
        const std::size_t k = random.between(0u, static_cast<unsigned>(n - 1));
        const double r = random.between(b.min_radius_mm, b.max_radius_mm);
        const double a = random.between(b.min_swerve_deg, b.max_swerve_deg) * pi / 180;
        const double gap = random.between(0.0, 1000.0 * length_factor);
        const bool left = random.unit() < 0.5;
        if (k == first || swerve[k] || straight[k] < 4 * r * std::sin(a) + gap + 200 * length_factor)
            continue;
        swerve[k] = true;
        swerve_radius[k] = r;
        swerve_turn[k] = (left ? -1 : 1) * a * 180 / pi;
        swerve_gap[k] = gap;
    }

    // From the start straight round: its straight, the next corner's arc,
    // and so on, back to the start straight's own first corner.
    d.pieces.clear();
    const auto add_straight = [&d](double length)
    {
        if (length < 1)
            return;
        track_description::piece s;
        s.straight_mm = length;
        d.pieces.push_back(s);
    };
    const auto add_arc = [&d](double radius, double turn_deg)
    {
        track_description::piece arc;
        arc.radius_mm = radius;
        arc.turn_deg = turn_deg;
        d.pieces.push_back(arc);
    };
    for (std::size_t i = 0; i < n; ++i)
    {
        const std::size_t k = (first + i) % n;
        if (swerve[k])
        {
            const double r = swerve_radius[k], a = swerve_turn[k];
            const double along = 4 * r * std::sin(std::fabs(a) * pi / 180) + swerve_gap[k];
            const double before = (straight[k] - along) / 2;
            add_straight(before);
            add_arc(r, a);
            add_arc(r, -a);
            add_straight(swerve_gap[k]);
            add_arc(r, -a);
            add_arc(r, a);
            add_straight(straight[k] - along - before);
        }
        else
            add_straight(straight[k]);
        const std::size_t corner = (k + 1) % n;
        add_arc(radius[corner], -turn[corner] * 180 / pi);  // a left turn is < 0 in a description
    }
    place_start(d, straight[first], length_factor);
    return true;
}

// The oval of the difficulty's widest bends and corridor, as long as the
// middle of its range: sound whatever the seed.
track_description fallback_oval(std::uint32_t seed, track_difficulty difficulty, const difficulty_bounds& b,
                                double length_factor, const std::string& vehicle_name)
{
    track_description d = base_description(seed, difficulty, b.max_width_mm, vehicle_name);
    const double radius = b.max_radius_mm;
    const double straight = ((b.min_length_mm + b.max_length_mm) / 2 - 2 * pi * radius) / 2;
    for (int side = 0; side < 2; ++side)
    {
        track_description::piece s, arc;
        s.straight_mm = straight;
        arc.radius_mm = radius;
        arc.turn_deg = 180;
        d.pieces.push_back(s);
        d.pieces.push_back(arc);
    }
    place_start(d, straight, length_factor);
    return d;
}
// The centre line's length (lane changes lengthen it a little) and extent
// as the difficulty bounds them.
bool within_bounds(const Ctrack_design& design, const difficulty_bounds& b)
{
    if (design.length() < b.min_length_mm || design.length() > b.max_length_mm)
        return false;
    const double extent_mm = b.max_extent_mm;
    double min_x = design.samples().front().position.x, max_x = min_x;
    double min_z = design.samples().front().position.z, max_z = min_z;
    for (const Ctrack_design::sample& s : design.samples())
    {
        min_x = std::min(min_x, s.position.x);
        max_x = std::max(max_x, s.position.x);
        min_z = std::min(min_z, s.position.z);
        max_z = std::max(max_z, s.position.z);
    }
    return max_x - min_x <= extent_mm && max_z - min_z <= extent_mm;
}
}  // namespace

const difficulty_bounds& bounds_of(track_difficulty difficulty)
{
    return bounds_table[static_cast<int>(difficulty)];
}

const char* difficulty_name(track_difficulty difficulty)
{
    switch (difficulty)
    {
    case track_difficulty::easy:
        return "easy";
    case track_difficulty::medium:
        return "medium";
    case track_difficulty::hard:
        return "hard";
    }
    return "easy";
}

bool difficulty_named(const std::string& name, track_difficulty& difficulty)
{
    for (const track_difficulty d :
         {track_difficulty::easy, track_difficulty::medium, track_difficulty::hard})
        if (name == difficulty_name(d))
        {
            difficulty = d;
            return true;
        }
    return false;
}

track_sizing sizing_for(const vehicle_size& vehicle)
{
    using track_generator_limits::min_factor;
    const vehicle_size& model = model_car_size;
    track_sizing s;
    s.width_factor = std::max({min_factor, vehicle.footprint_width_mm / model.footprint_width_mm,
                               vehicle.footprint_length_mm / 450});
    s.length_factor = std::max({s.width_factor, tightest_bend_mm(vehicle) / tightest_bend_mm(model),
                                vehicle.cornering_radius_mm / model.cornering_radius_mm});
    return s;
}

bool generator_fits(const vehicle_size& vehicle, std::string& why)
{
    using track_generator_limits::max_length_factor;
    const double factor = sizing_for(vehicle).length_factor;
    if (!(factor <= max_length_factor))
    {
        char text[64];
        const std::to_chars_result r =
            std::to_chars(text, text + sizeof text, factor, std::chars_format::fixed, 2);
        why = "its generated tracks would be " + std::string(text, r.ptr) +
              " times as large as model-car's, more than the " + number_text(max_length_factor) +
              " that fit the 60 x 60 m floor";
        return false;
    }
    for (const track_difficulty difficulty :
         {track_difficulty::easy, track_difficulty::medium, track_difficulty::hard})
    {
        built_track oval;
        std::string fault;
        if (!build_track(fallback_oval(0, difficulty, bounds_for(difficulty, vehicle), factor, "vehicle"),
                         vehicle, oval, fault))
        {
            why = std::string("no ") + difficulty_name(difficulty) + " track is sound for it: " + fault;
            return false;
        }
    }
    return true;
}

difficulty_bounds bounds_for(track_difficulty difficulty, const vehicle_size& vehicle)
{
    const track_sizing s = sizing_for(vehicle);
    difficulty_bounds b = bounds_of(difficulty);
    const double w = s.width_factor, k = s.length_factor;
    b.min_length_mm *= k;
    b.max_length_mm *= k;
    b.min_width_mm *= w;
    b.max_width_mm *= w;
    b.min_radius_mm *= k;
    b.max_radius_mm *= k;
    b.min_start_straight_mm *= k;
    b.max_extent_mm *= k;
    return b;
}

generated_track generate_track(std::uint32_t seed, track_difficulty difficulty)
{
    return generate_track(seed, difficulty, model_car_size, "");
}

generated_track generate_track(std::uint32_t seed, track_difficulty difficulty, const vehicle_size& vehicle,
                               const std::string& vehicle_name)
{
    const difficulty_bounds b = bounds_for(difficulty, vehicle);
    const double length_factor = sizing_for(vehicle).length_factor;
    const std::string named = same_size(vehicle, model_car_size) ? ""
                              : vehicle_name.empty()             ? "vehicle"
                                                                 : vehicle_name;
    generated_track out;
    std::string fault;
    for (unsigned attempt = 0; attempt < track_generator_limits::max_attempts; ++attempt)
    {
        // Each attempt's numbers from its own stream: the seed, the
        // difficulty and the attempt, spread by a first draw.
        draws random((static_cast<std::uint64_t>(seed) << 32) ^
                     (static_cast<std::uint64_t>(difficulty) << 24) ^ attempt);
        random.next();
        out.description = base_description(seed, difficulty, b.min_width_mm, named);
        if (drawn_track(random, b, length_factor, out.description) &&
            build_track(out.description, vehicle, out.track, fault,
                        [&b](const Ctrack_design& design) { return within_bounds(design, b); }))
        {
            out.attempts = attempt + 1;
            return out;
        }
    }
    out.description = fallback_oval(seed, difficulty, b, length_factor, named);
    out.attempts = 0;
    const bool sound = build_track(out.description, vehicle, out.track, fault);
    assert(sound && "the fallback oval is sound");
    (void)sound;
    return out;
}
