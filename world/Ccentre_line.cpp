#include "world/Ccentre_line.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace
{
const char* const magic = "redeze-centre-line";

// The file's lines one at a time, within the view: '\n' ends a line, one '\r'
// before it is dropped. A last line without '\n' still counts.
class line_reader
{
public:
    explicit line_reader(std::string_view text) : text(text) {}

    bool next(std::string_view& line)
    {
        if (pos >= text.size())
            return false;
        // find gives npos on a last line without '\n', and the min turns that into the text's
        // size. For "ab\ncd" the ends are 2 and 5, so pos becomes 3 and then 6, one past the size,
        // which is why the test above is >= and not ==.
        const std::size_t end = std::min(text.find('\n', pos), text.size());
        line = text.substr(pos, end - pos);
        pos = end + 1;
        ++number_;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        return true;
    }
    // Number of the line last handed out, counting from 1, blank and comment lines included; 0
    // before the first call.
    std::size_t number() const { return number_; }

private:
    std::string_view text;
    std::size_t pos = 0;
    std::size_t number_ = 0;
};

// Up to four fields of a line, split on spaces and tabs; count says how many
// there were, possibly more than four.
struct fields
{
    // Views into the text being parsed, so they hold no longer than that text does.
    std::string_view word[4];
    std::size_t count = 0;
};

fields split(std::string_view line)
{
    fields out;
    std::size_t i = 0;
    while (i < line.size())
    {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        if (i == line.size())
            break;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        // Words past the fourth are counted but not stored, so a caller's check on count still
        // refuses an overlong line.
        if (out.count < 4)
            out.word[out.count] = line.substr(start, i - start);
        ++out.count;
    }
    return out;
}

bool skipped(const fields& f)
{
    // The count is tested first because word[0] is empty on a blank line and has no first
    // character to read.
    return f.count == 0 || f.word[0][0] == '#';
}

// A field as it may appear in a one-line message: printable ASCII only, cut short.
std::string quoted(std::string_view word)
{
    std::string out = "\"";
    for (std::size_t i = 0; i < word.size() && i < 40; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(word[i]);
        out += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?';
    }
    if (word.size() > 40)
        out += "...";
    return out + "\"";
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// [+-]digits[.digits][(e|E)[+-]digits] or [+-].digits[...]: the decimal
// numbers strtod reads in the C locale, without its hexadecimal, infinity
// and NaN forms. false when the field is not one or its value is out of
// range of a double.
bool parse_number(std::string_view word, double& value)
{
    // The grammar is checked by hand before the conversion, so that forms from_chars would take,
    // such as "inf" and "nan", are refused here.
    std::size_t i = 0;
    const std::size_t n = word.size();
    if (i < n && (word[i] == '+' || word[i] == '-'))
        ++i;
    std::size_t digits = 0;
    while (i < n && is_digit(word[i]))
        ++i, ++digits;
    if (i < n && word[i] == '.')
    {
        ++i;
        while (i < n && is_digit(word[i]))
            ++i, ++digits;
    }
    // One digit on either side of the point is enough: "5." and ".5" pass, "." and "-" do not. An
    // empty word also leaves here, before word[0] is read below.
    if (digits == 0)
        return false;
    if (i < n && (word[i] == 'e' || word[i] == 'E'))
    {
        ++i;
        if (i < n && (word[i] == '+' || word[i] == '-'))
            ++i;
        std::size_t exponent_digits = 0;
        while (i < n && is_digit(word[i]))
            ++i, ++exponent_digits;
        if (exponent_digits == 0)
            return false;
    }
    if (i != n)
        return false;
    // from_chars takes no '+' and never looks at the locale.
    const char* first = word.data() + (word[0] == '+' ? 1 : 0);
    // Dropping the '+' cannot let "+-5" through, since the scan above takes one sign and then
    // needs a digit or a point.
    const std::from_chars_result r = std::from_chars(first, word.data() + n, value);
    return r.ec == std::errc() && r.ptr == word.data() + n && std::isfinite(value);
}

// Digits only, at most nine of them.
bool parse_count(std::string_view word, std::size_t& value)
{
    // Nine digits reach at most 999999999, which fits a 32-bit size_t, so the sum below cannot
    // overflow. Leading zeros are allowed: "003" is 3.
    if (word.empty() || word.size() > 9)
        return false;
    value = 0;
    for (char c : word)
    {
        if (!is_digit(c))
            return false;
        value = value * 10 + static_cast<std::size_t>(c - '0');
    }
    return true;
}

bool valid_name(std::string_view word)
{
    for (char c : word)
        if (!((c >= 'a' && c <= 'z') || is_digit(c) || c == '_' || c == '-'))
            return false;
    return !word.empty();
}
}  // namespace

std::optional<Ccentre_line> Ccentre_line::parse(std::string_view text, std::string& error)
{
    // Checked before any scanning, which bounds the work done on an oversized text.
    if (text.size() > max_bytes)
    {
        error = "centre_line.txt: " + std::to_string(text.size()) + " bytes, over the " +
                std::to_string(max_bytes) + "-byte limit";
        return std::nullopt;
    }
    line_reader lines(text);
    // Reads lines by reference, so the message carries the number of the line being handled at the
    // time of the call. It returns nullopt so that a case can end parsing with a single return.
    auto fail = [&](const std::string& what)
    {
        error = "centre_line.txt line " + std::to_string(lines.number()) + ": " + what;
        return std::nullopt;
    };

    // The states follow the file's order, and their values index the wanted table after the loop,
    // so a new state needs an entry there at the same position.
    enum
    {
        want_magic,
        want_name,
        want_half_width,
        want_count,
        want_point,
        want_end,
        done
    } state = want_magic;
    Ccentre_line line;
    std::size_t count = 0;
    std::string_view text_line;
    while (lines.next(text_line))
    {
        const fields f = split(text_line);
        if (skipped(f))
            continue;
        const std::string_view first = f.word[0];
        switch (state)
        {
        case want_magic:
        {
            std::size_t version = 0;
            if (first != magic || f.count != 2)
                return fail("expected \"redeze-centre-line 1\", found " + quoted(text_line));
            if (!parse_count(f.word[1], version))
                return fail("bad format version " + quoted(f.word[1]));
            if (version != 1)
                return fail("format version " + std::to_string(version) + " is not supported (only 1 is)");
            state = want_name;
            break;
        }
        case want_name:
            if (first != "name" || f.count != 2)
                return fail("expected \"name <name>\", found " + quoted(text_line));
            if (!valid_name(f.word[1]))
                return fail("name " + quoted(f.word[1]) + " is not made of a-z, 0-9, '_' and '-'");
            line.name_ = std::string(f.word[1]);
            state = want_half_width;
            break;
        case want_half_width:
            if (first != "half_width_mm" || f.count != 2)
                return fail("expected \"half_width_mm <number>\", found " + quoted(text_line));
            // The order of the tests matters: half_width_ is compared only once parse_number has
            // succeeded. The value then serves as the default and the upper limit for the points'
            // half widths.
            if (!parse_number(f.word[1], line.half_width_) || !(line.half_width_ > 0) ||
                line.half_width_ > max_coordinate)
                return fail("half_width_mm " + quoted(f.word[1]) + " is not a number in (0, 1e9]");
            state = want_count;
            break;
        case want_count:
            if (first != "points" || f.count != 2)
                return fail("expected \"points <count>\", found " + quoted(text_line));
            if (!parse_count(f.word[1], count) || count < min_points || count > max_points)
                return fail("point count " + quoted(f.word[1]) + " is not between 3 and 100000");
            // The count has passed its limits by now, so a file cannot ask for more than
            // max_points entries here.
            line.points_.reserve(count);
            state = want_point;
            break;
        case want_point:
        {
            // The 1-based number of the point this line should hold; with 2 points stored, k is 3.
            const std::size_t k = line.points_.size() + 1;
            // Tested before the field count, so that a file that stops early is told how many
            // points it gave, not that its line is malformed.
            if (first == "end")
                return fail("\"end\" after " + std::to_string(k - 1) + " of " + std::to_string(count) +
                            " points");
            if (f.count < 2 || f.count > 3)
                return fail("expected \"<x> <z> [<half_width>]\" for point " + std::to_string(k) +
                            ", found " + quoted(text_line));
            // Starts with the nominal half width, which stays when the line has two fields; a
            // third one overwrites it in the loop.
            point p{0, 0, line.half_width_};
            for (std::size_t i = 0; i < f.count; ++i)
            {
                double value = 0;
                if (!parse_number(f.word[i], value) || std::fabs(value) > max_coordinate)
                    return fail("bad number " + quoted(f.word[i]) + " in point " + std::to_string(k));
                (i == 0 ? p.x : i == 1 ? p.z : p.half_width) = value;
            }
            if (!(p.half_width > 0) || p.half_width > line.half_width_)
                return fail("half width " + quoted(f.word[2]) + " of point " + std::to_string(k) +
                            " is not in (0, half_width_mm]");
            // Compares parsed values and not text, so "1" and "1.0" count as the same. A repeated
            // point would make a segment without a direction.
            if (!line.points_.empty() && p.x == line.points_.back().x && p.z == line.points_.back().z)
                return fail("point " + std::to_string(k) + " repeats the point before it");
            // Applies to the last point alone: an earlier one may return to the first point's
            // place, but the closing segment must have a length.
            if (k == count && p.x == line.points_.front().x && p.z == line.points_.front().z)
                return fail("last point " + std::to_string(k) +
                            " repeats the first (the line closes itself)");
            line.points_.push_back(p);
            if (k == count)
                state = want_end;
            break;
        }
        case want_end:
            if (first != "end" || f.count != 1)
                return fail("expected \"end\" after " + std::to_string(count) + " points, found " +
                            quoted(text_line));
            state = done;
            break;
        case done:
            return fail("unexpected text after \"end\": " + quoted(text_line));
        }
    }
    // Reached when the text runs out. Any state but done indexes wanted, whose six entries match
    // the six states before it.
    if (state != done)
    {
        static const char* const wanted[] = {
            "\"redeze-centre-line 1\"", "\"name <name>\"", "\"half_width_mm <number>\"",
            "\"points <count>\"",       "the points",      "\"end\""};
        error = "centre_line.txt line " + std::to_string(lines.number() + 1) + ": the file ends before " +
                wanted[state];
        if (state == want_point)
            error += " (" + std::to_string(line.points_.size()) + " of " + std::to_string(count) + ")";
        return std::nullopt;
    }
    // Fills start_ and length_, which the projections read, so it must come before the line is
    // handed out.
    line.finish();
    return line;
}

void Ccentre_line::finish()
{
    start_.resize(points_.size());
    bounds_.resize(points_.size());
    double s = 0;
    size_ = 0;
    for (std::size_t i = 0; i < points_.size(); ++i)
    {
        start_[i] = s;
        const point& a = points_[i];
        const point& b = points_[(i + 1) % points_.size()];
        const double segment = std::hypot(b.x - a.x, b.z - a.z);
        s += segment;
        bounds_[i] = {(a.x + b.x) / 2, (a.z + b.z) / 2, segment / 2};
        size_ = std::max({size_, std::fabs(a.x), std::fabs(a.z)});
    }
    length_ = s;
    last_progress_ = std::nextafter(length_, 0.0);
}

Ccentre_line::foot Ccentre_line::foot_on(double x, double z, std::size_t i) const
{
    const point& a = points_[i];
    const point& b = points_[i + 1 == points_.size() ? 0 : i + 1];
    const double dx = b.x - a.x, dz = b.z - a.z;
    const double length2 = dx * dx + dz * dz;
    // For a segment from (0,0) to (10,0) and the point (4,3), t is 40 / 100 = 0.4 and the foot is
    // (4,0). The guard is needed even though neighbours differ, because the squares of tiny
    // differences can underflow to 0.
    double t = length2 > 0 ? ((x - a.x) * dx + (z - a.z) * dz) / length2 : 0;
    // A point beyond either end gets exactly 0 or 1, which finish_projection() takes as the sign
    // of a corner.
    t = std::clamp(t, 0.0, 1.0);
    return {t, a.x + t * dx, a.z + t * dz};
}

Ccentre_line::projection Ccentre_line::on_segment(double x, double z, std::size_t i) const
{
    return finish_projection(x, z, i, foot_on(x, z, i));
}

Ccentre_line::projection Ccentre_line::finish_projection(double x, double z, std::size_t i,
                                                         const foot& f) const
{
    const std::size_t n = points_.size();
    const point& a = points_[i];
    const point& b = points_[(i + 1) % n];
    const double dx = b.x - a.x, dz = b.z - a.z;
    const double t = f.t, px = f.x, pz = f.z;

    projection out;
    out.segment = i;
    out.progress = start_[i] + t * (((i + 1) % n == 0 ? length_ : start_[i + 1]) - start_[i]);
    if (out.progress >= length_)
        out.progress -= length_;
    out.progress = std::clamp(out.progress, 0.0, last_progress_);
    out.half_width = a.half_width + t * (b.half_width - a.half_width);
    out.distance = std::hypot(x - px, z - pz);

    // The driver's right of a direction (dx, dz) is (dz, -dx). At a corner
    // the nearest point is the corner itself and the side is taken from the
    // mean direction of the two segments meeting there.
    double rx = dz, rz = -dx;
    if (t == 0 || t == 1)
    {
        const std::size_t corner = t == 0 ? i : (i + 1) % n;
        const point& before = points_[(corner + n - 1) % n];
        const point& at = points_[corner];
        const point& after = points_[(corner + 1) % n];
        const double l0 = std::hypot(at.x - before.x, at.z - before.z);
        const double l1 = std::hypot(after.x - at.x, after.z - at.z);
        if (l0 > 0 && l1 > 0)
        {
            const double mx = (at.x - before.x) / l0 + (after.x - at.x) / l1;
            const double mz = (at.z - before.z) / l0 + (after.z - at.z) / l1;
            if (mx != 0 || mz != 0)
            {
                rx = mz;
                rz = -mx;
            }
        }
    }
    const double side = (x - px) * rx + (z - pz) * rz;
    out.offset = side < 0 ? -out.distance : out.distance;
    return out;
}

Ccentre_line::projection Ccentre_line::project(double x, double z) const
{
    projection best = on_segment(x, z, 0);
    for (std::size_t i = 1; i < points_.size(); ++i)
    {
        const projection p = on_segment(x, z, i);
        // The strict comparison keeps the earlier segment on a tie.
        if (p.distance < best.distance)
            best = p;
    }
    return best;
}

Ccentre_line::projection Ccentre_line::project_near(double x, double z, const projection& from,
                                                    double reach) const
{
    const std::size_t n = points_.size();
    const std::size_t segment = from.segment % n;
    // Gap along the line from progress a forwards to progress b, in [0, length).
    auto ahead = [this](double a, double b)
    {
        return b >= a ? b - a : b + length_ - a;
    };
    // The segments searched, in the order whose first strictly nearest one
    // wins: from.segment; forwards, those starting within reach after from;
    // backwards, those ending within reach before it (n - 1 others at most).
    // Counted first, then visited in one loop: visit is then written out
    // once, where the compiler can inline it.
    auto after = [n](std::size_t j)
    {
        return j + 1 == n ? 0 : j + 1;
    };
    auto before = [n](std::size_t j)
    {
        return j == 0 ? n - 1 : j - 1;
    };
    std::size_t forwards = 0, backwards = 0;
    {
        std::size_t visited = 1;
        for (std::size_t j = after(segment); visited < n; j = after(j), ++visited, ++forwards)
            if (!(ahead(from.progress, start_[j]) <= reach))
                break;
        for (std::size_t j = before(segment); visited < n; j = before(j), ++visited, ++backwards)
        {
            const double end = j + 1 == n ? 0 : start_[j + 1];
            if (!(ahead(end, from.progress) <= reach))
                break;
        }
    }
    auto for_each_segment = [&](auto&& visit)
    {
        std::size_t j = segment;
        for (std::size_t k = 0;; ++k)
        {
            visit(j);
            if (k == forwards + backwards)
                break;
            j = k < forwards ? after(j) : k == forwards ? before(segment) : before(j);
        }
    };
    auto square = [&](const foot& f)
    {
        return (x - f.x) * (x - f.x) + (z - f.z) * (z - f.z);
    };

    // The nearest is decided on std::hypot distances, as project() decides
    // it; hypot is dear, so first the least squared distance, then hypot
    // only where the squares are too close to tell apart (hypot is within an
    // ulp of the exact distance, the squares within a few ulps of theirs).
    // The feet are kept for the second look when the search is short, as
    // it is frame by frame.
    struct seen_foot
    {
        std::size_t segment;
        foot f;
        double square;
    };
    constexpr std::size_t kept_most = 48;
    seen_foot kept[kept_most];
    std::size_t kept_count = 0;
    bool all_kept = true;
    double least = std::numeric_limits<double>::infinity();
    // A segment whose middle lies farther than its half length plus beyond
    // from (x, z) has all its points farther than beyond: with beyond the
    // least distance so far (grown by 1e-9 of it, and by 1e-12 of the
    // coordinates' magnitudes for the rounding of the middles, the half
    // lengths and the feet, some 1e-15 of them), its squared distance is
    // surely no contender, and its foot is not worth working out.
    const double slack = 1e-12 * (size_ + std::fabs(x) + std::fabs(z));
    double beyond = std::numeric_limits<double>::infinity();
    for_each_segment(
        [&](std::size_t j)
        {
            const segment_bound& r = bounds_[j];
            const double dx = x - r.x, dz = z - r.z;
            const double most = r.half_length + beyond;
            const double apart = dx * dx + dz * dz;
            if (apart > most * most * (1 + 1e-12) && apart <= std::numeric_limits<double>::max())
                return;
            const foot f = foot_on(x, z, j);
            const double s = square(f);
            if (s < least)
            {
                least = s;
                beyond = std::sqrt(least) * (1 + 1e-9) + slack;
            }
            if (kept_count < kept_most)
                kept[kept_count++] = {j, f, s};
            else
                all_kept = false;
        });
    const double contenders = least + least * 1e-12;

    bool found = false;
    double nearest = 0;
    std::size_t best = segment;
    foot best_foot{};
    auto consider = [&](std::size_t j, const foot& f, double s)
    {
        if (!(s <= contenders))
            return;
        const double distance = std::hypot(x - f.x, z - f.z);
        if (!found || distance < nearest)
        {
            found = true;
            nearest = distance;
            best = j;
            best_foot = f;
        }
    };
    if (all_kept)
        for (std::size_t k = 0; k < kept_count; ++k)
            consider(kept[k].segment, kept[k].f, kept[k].square);
    else
        for_each_segment(
            [&](std::size_t j)
            {
                const foot f = foot_on(x, z, j);
                consider(j, f, square(f));
            });
    if (!found)  // only when the squares are not finite
        return on_segment(x, z, segment);
    return finish_projection(x, z, best, best_foot);
}
