#include "fit/vehicle_log.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "files/input_file.h"
#include "text/json_writer.h"

namespace
{
// The text's lines without their ends ("\n" or "\r\n"); a last empty line
// (the file's final line end) is not one.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size())
    {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::size_t cut = end;
        if (cut > start && text[cut - 1] == '\r')
            --cut;
        lines.push_back(text.substr(start, cut - start));
        start = end + 1;
    }
    return lines;
}

// The fields between separators, without the blanks around them.
std::vector<std::string> fields_of(const std::string& line, char separator)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;)
    {
        const std::size_t end = line.find(separator, start);
        const std::string field =
            line.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::size_t first = field.find_first_not_of(" \t");
        fields.push_back(first == std::string::npos
                             ? std::string()
                             : field.substr(first, field.find_last_not_of(" \t") - first + 1));
        if (end == std::string::npos)
            return fields;
        start = end + 1;
    }
}

// At most 40 bytes of a field, control characters as '?'.
std::string shown(const std::string& field)
{
    std::string out;
    for (const char c : field.substr(0, 40))
        out += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
    return field.size() > 40 ? out + "..." : out;
}

bool number(const std::string& field, double& out)
{
    const char* end = field.data() + field.size();
    const std::from_chars_result r = std::from_chars(field.data(), end, out);
    return r.ec == std::errc() && r.ptr == end && std::isfinite(out);
}

std::string line_name(std::size_t index)
{
    return "line " + std::to_string(index + 1) + ": ";
}

bool within_bounds(const vehicle_log_row& row, std::size_t line, std::string& error)
{
    if (vehicle_log_row_in_range(row, error))
        return true;
    error = line_name(line) + error;
    return false;
}

// From the first row to the last at most max_duration_s: a replay's work
// grows with the time it covers, not only with the rows (a log of two rows
// a billion seconds apart would take days). offset: the lines before the
// first row.
bool short_enough(const vehicle_log& log, std::size_t offset, std::string& error)
{
    const double limit = vehicle_log_limits::max_duration_s;
    for (std::size_t i = 1; i < log.rows.size(); ++i)
        if (log.rows[i].time_s - log.rows.front().time_s > limit)
        {
            error = line_name(i + offset) + "the time " + json_number_text(log.rows[i].time_s) +
                    " s is more than " + json_number_text(limit) + " s after the first row's " +
                    json_number_text(log.rows.front().time_s) + " s, a log's longest";
            return false;
        }
    return true;
}

// cut_last: the text ends without a line end.
bool read_telemetry(const std::vector<std::string>& lines, bool cut_last, vehicle_log& out,
                    std::string& error)
{
    // Time, speed, lateral acceleration, throttle, steering of each line.
    struct line_values
    {
        double time_s, speed, lateral, throttle, steering;
    };
    std::vector<line_values> values;
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        const std::vector<std::string> f = fields_of(lines[i], ';');
        if (f.size() != 12 || !f[11].empty())
        {
            // A last line without its line end: a file cut mid-line (a run
            // stopped while writing, a full disk).
            error = line_name(i) + "a telemetry line has eleven fields, each ended by ';' (this one " +
                    (i + 1 == lines.size() && cut_last
                         ? "is cut short: the file ends after '" + shown(f.back()) + "')"
                         : "has " + std::to_string(f.size() - (f.back().empty() ? 1 : 0)) + ")");
            return false;
        }
        double v[11];
        for (int k = 0; k < 11; ++k)
            if (!number(f[static_cast<std::size_t>(k)], v[k]))
            {
                error = line_name(i) + "field " + std::to_string(k + 1) + " '" +
                        shown(f[static_cast<std::size_t>(k)]) + "' is not a number";
                return false;
            }
        values.push_back({v[1] / 1000, v[2], v[4], v[5], v[6]});
    }
    out.has_lateral_acceleration = true;
    for (std::size_t i = 0; i + 1 < values.size(); ++i)
    {
        vehicle_log_row row;
        row.time_s = values[i].time_s;
        row.speed_mps = values[i].speed;
        row.lateral_acceleration_mps2 = values[i].lateral;
        row.yaw_rate_rps = std::fabs(values[i].speed) >= 0.01 ? values[i].lateral / values[i].speed : 0;
        // The commands that act from this line's time on: the next line's.
        row.throttle = values[i + 1].throttle;
        row.steering = values[i + 1].steering;
        if (!within_bounds(row, i, error))
            return false;
        out.rows.push_back(row);
    }
    return true;
}

// commands: only time_s, steering and throttle are needed (and read).
bool read_csv(const std::vector<std::string>& lines, bool commands, vehicle_log& out, std::string& error)
{
    const std::vector<std::string> header = fields_of(lines[0], ',');
    const char* const names[] = {"time_s",    "steering",     "throttle",
                                 "speed_mps", "yaw_rate_rps", "lateral_acceleration_mps2",
                                 "x_m",       "y_m",          "heading_rad"};
    const int required = commands ? 3 : 5;
    int column[9];
    std::fill(std::begin(column), std::end(column), -1);
    const int known = commands ? 3 : 9;
    for (std::size_t c = 0; c < header.size(); ++c)
        for (int k = 0; k < known; ++k)
            if (header[c] == names[k])
            {
                if (column[k] >= 0)
                {
                    error = line_name(0) + "the column " + names[k] + " is there twice";
                    return false;
                }
                column[k] = static_cast<int>(c);
            }
    for (int k = 0; k < required; ++k)
        if (column[k] < 0)
        {
            error = line_name(0) + "the header has no column " + names[k] +
                    (commands ? " (commands need time_s, steering and throttle)"
                              : " (a log needs time_s, steering, throttle, speed_mps and yaw_rate_rps)");
            return false;
        }
    if ((column[6] < 0) != (column[7] < 0))
    {
        error = line_name(0) + "the header has " + (column[6] < 0 ? "y_m without x_m" : "x_m without y_m");
        return false;
    }
    out.has_lateral_acceleration = column[5] >= 0;
    out.has_position = column[6] >= 0;
    out.has_heading = column[8] >= 0;
    for (std::size_t i = 1; i < lines.size(); ++i)
    {
        const std::vector<std::string> f = fields_of(lines[i], ',');
        if (f.size() != header.size())
        {
            error = line_name(i) + std::to_string(f.size()) + " fields where the header has " +
                    std::to_string(header.size());
            return false;
        }
        double v[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
        for (int k = 0; k < 9; ++k)
            if (column[k] >= 0 && !number(f[static_cast<std::size_t>(column[k])], v[k]))
            {
                error = line_name(i) + names[k] + " '" + shown(f[static_cast<std::size_t>(column[k])]) +
                        "' is not a number";
                return false;
            }
        vehicle_log_row row;
        row.time_s = v[0];
        row.steering = v[1];
        row.throttle = v[2];
        row.speed_mps = v[3];
        row.yaw_rate_rps = v[4];
        row.lateral_acceleration_mps2 = v[5];
        row.x_m = v[6];
        row.y_m = v[7];
        row.heading_rad = v[8];
        if (!within_bounds(row, i, error))
            return false;
        out.rows.push_back(row);
    }
    return true;
}
// Each row's time after the previous one's; offset: the lines before the
// first row (the header).
bool time_grows(const vehicle_log& log, std::size_t offset, std::string& error)
{
    for (std::size_t i = 1; i < log.rows.size(); ++i)
        if (!(log.rows[i].time_s > log.rows[i - 1].time_s))
        {
            error = line_name(i + offset) + "the time " + json_number_text(log.rows[i].time_s) +
                    " s is not after the previous row's " + json_number_text(log.rows[i - 1].time_s) + " s";
            return false;
        }
    return true;
}

// A file whole, no larger than the logs' limit, opened without waiting (a
// FIFO is refused, not waited on); errors start with the path.
bool read_text_file(const std::string& path, std::string& text, std::string& error)
{
    std::string detail;
    const input_fault fault = read_input_file(path, vehicle_log_limits::max_file_bytes, text, detail);
    if (fault == input_fault::none)
        return true;
    error = path + ": " +
            (fault == input_fault::missing
                 ? std::string("no such file")
                 : (fault == input_fault::not_a_file
                        ? "not a file (" + detail + ")"
                        : input_fault_text(fault, detail, vehicle_log_limits::max_file_bytes)));
    return false;
}
}  // namespace

// A row's values within what a small car's log can hold, so that nothing
// downstream meets an overflow.
bool vehicle_log_row_in_range(const vehicle_log_row& row, std::string& error)
{
    const struct
    {
        const char* name;
        double vehicle_log_row::*value;
        double bound;
    } bounds[] = {
        {"time_s", &vehicle_log_row::time_s, 1e9},
        {"steering", &vehicle_log_row::steering, 10},
        {"throttle", &vehicle_log_row::throttle, 10},
        {"speed_mps", &vehicle_log_row::speed_mps, 1000},
        {"yaw_rate_rps", &vehicle_log_row::yaw_rate_rps, 1000},
        {"lateral_acceleration_mps2", &vehicle_log_row::lateral_acceleration_mps2, 1e4},
        {"x_m", &vehicle_log_row::x_m, 1e7},
        {"y_m", &vehicle_log_row::y_m, 1e7},
        {"heading_rad", &vehicle_log_row::heading_rad, 1e4},
    };
    for (const auto& b : bounds)
        if (!(std::fabs(row.*b.value) <= b.bound))
        {
            error = std::string(b.name) + " " + json_number_text(row.*b.value) + " is out of range (-" +
                    json_number_text(b.bound) + " to " + json_number_text(b.bound) + ")";
            return false;
        }
    return true;
}

double vehicle_log::period_s() const
{
    if (rows.size() < 2)
        return 0;
    std::vector<double> steps;
    for (std::size_t i = 1; i < rows.size(); ++i)
        steps.push_back(rows[i].time_s - rows[i - 1].time_s);
    std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2),
                     steps.end());
    return steps[steps.size() / 2];
}

bool read_vehicle_log(const std::string& text, vehicle_log& out, std::string& error)
{
    namespace limits = vehicle_log_limits;
    out = vehicle_log();
    if (text.size() > limits::max_file_bytes)
    {
        error = "larger than " + std::to_string(limits::max_file_bytes >> 20) + " MiB, a log's limit";
        return false;
    }
    const std::vector<std::string> lines = lines_of(text);
    if (lines.empty())
    {
        error = "the log is empty";
        return false;
    }
    if (lines.size() > limits::max_rows + 1)
    {
        error = "the log has more than " + std::to_string(limits::max_rows) + " rows";
        return false;
    }
    const char first = lines[0].empty() ? ' ' : lines[0][0];
    out.telemetry = (first >= '0' && first <= '9') || first == '-';
    const bool cut_last = text.back() != '\n';
    if (!(out.telemetry ? read_telemetry(lines, cut_last, out, error) : read_csv(lines, false, out, error)) ||
        !time_grows(out, out.telemetry ? 0 : 1, error) || !short_enough(out, out.telemetry ? 0 : 1, error))
        return false;
    if (out.rows.size() < limits::min_rows ||
        out.rows.back().time_s - out.rows.front().time_s < limits::min_duration_s)
    {
        error = "the log has " + std::to_string(out.rows.size()) + " rows over " +
                json_number_text(out.rows.empty() ? 0 : out.rows.back().time_s - out.rows.front().time_s) +
                " s: a fit needs at least " + std::to_string(limits::min_rows) + " rows over " +
                json_number_text(limits::min_duration_s) + " s";
        return false;
    }
    double top = 0;
    for (const vehicle_log_row& row : out.rows)
        top = std::max(top, std::fabs(row.speed_mps));
    if (top < limits::min_top_speed_mps)
    {
        error = "the car never moves: its speed stays below " + json_number_text(limits::min_top_speed_mps) +
                " m/s";
        return false;
    }
    return true;
}

bool read_vehicle_log_file(const std::string& path, vehicle_log& out, std::string& error)
{
    std::string text;
    if (!read_text_file(path, text, error))
        return false;
    if (read_vehicle_log(text, out, error))
        return true;
    error = path + ": " + error;
    return false;
}

bool read_command_log(const std::string& text, vehicle_log& out, std::string& error)
{
    out = vehicle_log();
    if (text.size() > vehicle_log_limits::max_file_bytes)
    {
        error =
            "larger than " + std::to_string(vehicle_log_limits::max_file_bytes >> 20) + " MiB, a log's limit";
        return false;
    }
    const std::vector<std::string> lines = lines_of(text);
    if (lines.size() > vehicle_log_limits::max_rows + 1)
    {
        error = "the commands have more than " + std::to_string(vehicle_log_limits::max_rows) + " rows";
        return false;
    }
    if (lines.size() < 3)
    {
        error = "commands need a header and at least two rows";
        return false;
    }
    return read_csv(lines, true, out, error) && time_grows(out, 1, error) && short_enough(out, 1, error);
}

bool read_command_log_file(const std::string& path, vehicle_log& out, std::string& error)
{
    std::string text;
    if (!read_text_file(path, text, error))
        return false;
    if (read_command_log(text, out, error))
        return true;
    error = path + ": " + error;
    return false;
}
