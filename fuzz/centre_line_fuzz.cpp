// Arbitrary bytes as a "centre_line.txt" member: parsing must never crash,
// hang or read out of bounds, and its result must hold what the reader
// promises: a line with at least three points, a finite positive length
// and finite projections, or else one line of error.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "world/Ccentre_line.h"
#include "world/Cprogress_tracker.h"

namespace
{
void check_projection(const Ccentre_line& line, const Ccentre_line::projection& p)
{
    check(std::isfinite(p.offset) && std::isfinite(p.distance) && std::isfinite(p.half_width));
    check(p.progress >= 0 && p.progress < line.length());
    check(p.segment < line.points().size());
    check(p.distance >= 0 && std::fabs(std::fabs(p.offset) - p.distance) <= 1e-9 * (1 + p.distance));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Copied so that the sanitizer sees a read one past the input's end.
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const std::optional<Ccentre_line> line = Ccentre_line::parse(text, error);
    if (!line)
    {
        check(!error.empty() && error.find('\n') == std::string::npos);
        check(error.rfind("centre_line.txt", 0) == 0);
        return 0;
    }
    check(error.empty());
    const std::size_t n = line->points().size();
    check(n >= Ccentre_line::min_points && n <= Ccentre_line::max_points);
    check(std::isfinite(line->length()) && line->length() > 0);
    check(line->half_width() > 0 && !line->name().empty());

    // Projections of the points themselves, of points beside them and of the
    // origin; a tracker driven through them.
    const Ccentre_line::point& first = line->points()[0];
    Cprogress_tracker tracker(*line, first.x, first.z);
    for (std::size_t i = 0; i < n && i < 64; ++i)
    {
        const Ccentre_line::point& p = line->points()[i];
        check_projection(*line, line->project(p.x, p.z));
        check_projection(*line, line->project(p.x + 7, p.z - 3));
        check_projection(*line, line->project_near(p.x - 5, p.z + 11, tracker.where(), 500));
        const double added = tracker.update(p.x + 1, p.z - 1);
        check(std::isfinite(added) && std::isfinite(tracker.progress()));
    }
    check_projection(*line, line->project(0, 0));
    return 0;
}
