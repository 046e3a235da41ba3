#include "record/replay_file.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "files/input_file.h"
#include "record/replay_record.h"
#include "record/trace_line.h"

namespace
{
// Largest frame period a recorder writes, ms (the runner's --frame-ms).
const irr::u32 max_frame_ms = 1000;

// Beyond these no run of this car on any track goes (10 km, 100 m/s, a
// million turns): larger numbers are damage, not data.
struct range
{
    const char* name;
    double low, high;
};
enum field_index
{
    x_field,
    z_field,
    heading_field,
    speed_field,
    left_field,
    right_field,
    front_field,
    top_field,
    progress_field,
    lateral_field,
    steering_field,
    throttle_field,
    acceleration_field,
    yaw_rate_field,
    field_count
};
const range ranges[field_count] = {
    {"x_mm", -1e7, 1e7},
    {"z_mm", -1e7, 1e7},
    {"heading_deg", -4e8, 4e8},
    {"speed_mm_s", 0, 1e5},
    {"left_mm", -1e6, 1e6},
    {"right_mm", -1e6, 1e6},
    {"front_mm", -1e6, 1e6},
    {"top_mm", -1e6, 1e6},
    {"progress_mm", 0, 1e9},
    {"lateral_mm", -1e9, 1e9},
    {"steering", -1, 1},
    {"throttle", -1, 1},
    {"acceleration_mm_s2", -1e7, 1e7},
    {"yaw_rate_rad_s", -1e4, 1e4},
};

double value_of(const frame_record& f, int field)
{
    switch (field)
    {
    case x_field:
        return f.x;
    case z_field:
        return f.z;
    case heading_field:
        return f.heading_degrees;
    case speed_field:
        return f.speed;
    case left_field:
        return f.left;
    case right_field:
        return f.right;
    case front_field:
        return f.front;
    case top_field:
        return f.top;
    case progress_field:
        return f.progress_mm;
    case lateral_field:
        return f.lateral_mm;
    case steering_field:
        return f.steering_command;
    case throttle_field:
        return f.throttle_command;
    case acceleration_field:
        return f.acceleration;
    default:
        return f.yaw_rate;
    }
}

std::string shown(std::string_view text)
{
    std::string s(text.substr(0, 40));
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    return text.size() > 40 ? s + "..." : s;
}

std::string number_text(double value)
{
    char text[64];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// What every frame of either kind of file must hold: frame `index` at
// index * frame_ms, values in their ranges, a lap count that goes up by one
// at a passage or back to 0 when the race is reset (F2 in the window).
bool check_frame(const frame_record& f, std::size_t index, const recorded_run& run, std::string& error)
{
    const unsigned long long due = static_cast<unsigned long long>(run.frame_ms) * index;
    if (f.time_ms != due)
    {
        error = "time " + std::to_string(f.time_ms) + " ms does not follow on: frame " +
                std::to_string(index) + " of " + std::to_string(run.frame_ms) + " ms is at " +
                std::to_string(due) + " ms";
        return false;
    }
    for (int field = 0; field < field_count; ++field)
    {
        if (!run.has_commands && field >= steering_field)
            break;
        const double v = value_of(f, field);
        if (!(v >= ranges[field].low && v <= ranges[field].high))
        {
            error = std::string(ranges[field].name) + " " + number_text(v) + " is out of its range";
            return false;
        }
    }
    const irr::u32 before = run.frames.empty() ? 0 : run.frames.back().laps;
    if (f.laps != before && f.laps != before + 1 && f.laps != 0)
    {
        error = "the lap count goes from " + std::to_string(before) + " to " + std::to_string(f.laps);
        return false;
    }
    return true;
}

// --- the trace ----------------------------------------------------------------

std::vector<std::string_view> split(std::string_view line)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;)
    {
        const std::size_t comma = line.find(',', start);
        parts.push_back(line.substr(start, comma == std::string_view::npos ? line.npos : comma - start));
        if (comma == std::string_view::npos)
            return parts;
        start = comma + 1;
    }
}

bool whole_number(std::string_view text, irr::u32& value)
{
    if (text.empty() || text.size() > 10 || (text.size() > 1 && text[0] == '0'))
        return false;
    unsigned long long number = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + static_cast<unsigned>(c - '0');
    }
    if (number > 4294967295ull)
        return false;
    value = static_cast<irr::u32>(number);
    return true;
}

// A decimal as the trace writes it: an optional '-', digits, and an
// optional point with digits; nothing else (no blanks, exponent or "nan").
bool decimal(std::string_view text, double& value)
{
    std::size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
    const std::size_t digits = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        ++i;
    if (i == digits || i - digits > 12)
        return false;
    if (i < text.size())
    {
        if (text[i] != '.')
            return false;
        const std::size_t fraction = ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        if (i == fraction || i != text.size())
            return false;
    }
    const std::from_chars_result read = std::from_chars(text.data(), text.data() + text.size(), value);
    return read.ec == std::errc() && read.ptr == text.data() + text.size();
}

// One trace line into frame `index`; false with error (no line number).
bool read_trace_line(std::string_view line, std::size_t index, recorded_run& run, frame_record& f,
                     std::string& error)
{
    const std::vector<std::string_view> parts = split(line);
    if (parts.size() != 13)
    {
        error = std::to_string(parts.size()) + " fields, the header has 13";
        return false;
    }
    if (!whole_number(parts[0], f.time_ms))
    {
        error = "time_ms '" + shown(parts[0]) + "' is not a whole number of milliseconds";
        return false;
    }
    if (index == 1)
    {
        if (f.time_ms < 1 || f.time_ms > max_frame_ms)
        {
            error = "the first frame's time, " + std::to_string(f.time_ms) +
                    " ms, is not a frame period (1 to " + std::to_string(max_frame_ms) + " ms)";
            return false;
        }
        run.frame_ms = f.time_ms;
        run.has_centre_line = !(parts[9].empty() && parts[10].empty());
    }
    const bool progress_empty = parts[9].empty() && parts[10].empty();
    if (progress_empty == run.has_centre_line)
    {
        error = run.has_centre_line ? "progress_mm and lateral_mm are empty, the first frame has them"
                                    : "progress_mm and lateral_mm are given, the first frame has none";
        return false;
    }
    double values[10] = {};
    for (int field = 0; field < 10; ++field)
    {
        if (progress_empty && field >= progress_field)
            break;
        const std::string_view text = parts[1 + field];
        if (!decimal(text, values[field]))
        {
            error = std::string(ranges[field].name) + " '" + shown(text) + "' is not a decimal number";
            return false;
        }
    }
    if (!whole_number(parts[11], f.laps))
    {
        error = "lap '" + shown(parts[11]) + "' is not a whole number";
        return false;
    }
    if (parts[12] != "0" && parts[12] != "1")
    {
        error = "contact '" + shown(parts[12]) + "' is neither 0 nor 1";
        return false;
    }
    f.frames = static_cast<irr::u32>(index);
    f.contact = parts[12] == "1";
    f.x = static_cast<irr::f32>(values[x_field]);
    f.z = static_cast<irr::f32>(values[z_field]);
    f.heading_degrees = static_cast<irr::f32>(values[heading_field]);
    f.speed = static_cast<irr::f32>(values[speed_field]);
    f.left = static_cast<irr::f32>(values[left_field]);
    f.right = static_cast<irr::f32>(values[right_field]);
    f.front = static_cast<irr::f32>(values[front_field]);
    f.top = static_cast<irr::f32>(values[top_field]);
    f.progress_mm = values[progress_field];
    f.lateral_mm = values[lateral_field];
    return check_frame(f, index, run, error);
}

std::string_view without_cr(std::string_view line)
{
    return !line.empty() && line.back() == '\r' ? line.substr(0, line.size() - 1) : line;
}

// Line `number` (from 1) of text, without its line feed and CR; false when
// the file has fewer whole lines.
bool whole_line(std::string_view text, std::size_t number, std::string_view& line)
{
    std::size_t start = 0;
    for (std::size_t k = 1;; ++k)
    {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            return false;
        if (k == number)
        {
            line = without_cr(text.substr(start, end - start));
            return true;
        }
        start = end + 1;
    }
}

// The line number of a trace's header: 1, or 2 after a facts line; 0 when
// the text starts as no trace does.
std::size_t trace_header_line(std::string_view text)
{
    const std::string header = trace_header();
    const std::string_view wanted(header.data(), header.size() - 1);
    std::string_view line;
    if (!whole_line(text, 1, line))
        return 0;
    if (line == wanted)
        return 1;
    std::string_view second;
    return line.substr(0, 2) == "# " && whole_line(text, 2, second) && second == wanted ? 2 : 0;
}

bool parse_trace(std::string_view text, recorded_run& read, std::string& error, std::string& warning)
{
    const std::size_t header_line = trace_header_line(text);
    if (header_line == 2)
    {
        std::string_view line;
        whole_line(text, 1, line);
        trace_facts facts;
        if (!read_trace_facts(line.substr(2), facts, read.knows_track, error))
        {
            error = "line 1: " + error;
            return false;
        }
        read.track = facts.walls;
        read.label = shown(facts.track);
        read.track_name = facts.track;
    }
    std::size_t start = 0;
    for (std::size_t k = 0; k < header_line; ++k)
        start = text.find('\n', start) + 1;
    std::size_t line_number = header_line;
    while (start < text.size())
    {
        ++line_number;
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
        {
            warning = "the file ends in the middle of line " + std::to_string(line_number) +
                      " (cut off while it was written?); its " + std::to_string(read.frames.size()) +
                      " whole frames are played";
            return true;
        }
        frame_record frame;
        if (!read_trace_line(without_cr(text.substr(start, end - start)), line_number - header_line, read,
                             frame, error))
        {
            error = "line " + std::to_string(line_number) + ": " + error;
            return false;
        }
        read.frames.push_back(frame);
        start = end + 1;
    }
    return true;
}

// --- the replay file --------------------------------------------------------

irr::u32 get32(std::string_view bytes, std::size_t at)
{
    const auto b = [&](std::size_t i)
    {
        return irr::u32(static_cast<unsigned char>(bytes[at + i]));
    };
    return b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;
}

bool parse_replay(std::string_view bytes, recorded_run& read, std::string& error, std::string& warning)
{
    read.has_commands = true;
    if (bytes.size() < replay_fixed_header_bytes)
    {
        error = "its header is cut short (" + std::to_string(bytes.size()) + " bytes)";
        return false;
    }
    const irr::u32 header_bytes = get32(bytes, 16);
    const irr::u32 record_bytes = get32(bytes, 20);
    read.frame_ms = get32(bytes, 24);
    read.seed = get32(bytes, 28);
    read.track = std::uint64_t(get32(bytes, 32)) | std::uint64_t(get32(bytes, 36)) << 32;
    const irr::u32 flags = get32(bytes, 40);
    const irr::u32 label_bytes = get32(bytes, 44);
    read.has_centre_line = (flags & 1u) != 0;
    if (record_bytes != replay_record_bytes || flags > 1u)
    {
        error = "a replay file of another version (records of " + std::to_string(record_bytes) +
                " bytes, flags " + std::to_string(flags) + ")";
        return false;
    }
    if (label_bytes > replay_max_label_bytes || header_bytes != replay_fixed_header_bytes + label_bytes ||
        bytes.size() < header_bytes)
    {
        error = "its header is damaged (a label of " + std::to_string(label_bytes) +
                " bytes, records from byte " + std::to_string(header_bytes) + ")";
        return false;
    }
    if (read.frame_ms < 1 || read.frame_ms > max_frame_ms)
    {
        error = "its frame period, " + std::to_string(read.frame_ms) + " ms, is not one (1 to " +
                std::to_string(max_frame_ms) + " ms)";
        return false;
    }
    read.label = shown(bytes.substr(replay_fixed_header_bytes, label_bytes));
    read.knows_track = true;
    // The archive it was recorded on, by its name: a track of the build's
    // or the user's ("sim.pk3" is the window's own archive, not a name).
    const std::string_view archive = bytes.substr(replay_fixed_header_bytes, label_bytes);
    if (archive != "sim.pk3" && archive.size() > 4 && archive.substr(archive.size() - 4) == ".pk3")
        read.track_name = std::string(archive.substr(0, archive.size() - 4));
    const std::size_t records = (bytes.size() - header_bytes) / replay_record_bytes;
    read.frames.reserve(records);
    for (std::size_t k = 0; k < records; ++k)
    {
        const unsigned char* in =
            reinterpret_cast<const unsigned char*>(bytes.data()) + header_bytes + k * replay_record_bytes;
        frame_record f;
        read_replay_record(in, f);
        f.frames = static_cast<irr::u32>(k + 1);
        const irr::u32 frame_flags = get32(bytes, header_bytes + k * replay_record_bytes + 56);
        const irr::u32 spare = get32(bytes, header_bytes + k * replay_record_bytes + 60);
        const bool line_fields_zero = f.progress_mm == 0 && f.lateral_mm == 0;
        if (frame_flags > 1u || spare != 0 || (!read.has_centre_line && !line_fields_zero))
        {
            error = "frame " + std::to_string(k + 1) + ": its record is damaged";
            return false;
        }
        if (!check_frame(f, k + 1, read, error))
        {
            error = "frame " + std::to_string(k + 1) + ": " + error;
            return false;
        }
        read.frames.push_back(f);
    }
    if ((bytes.size() - header_bytes) % replay_record_bytes != 0)
        warning = "the file ends in the middle of frame " + std::to_string(records + 1) +
                  " (cut off while it was written?); its " + std::to_string(records) +
                  " whole frames are played";
    return true;
}
}  // namespace

bool parse_recorded_run(std::string_view text, recorded_run& run, std::string& error, std::string& warning)
{
    recorded_run read;
    warning.clear();
    const std::string trace = trace_header();
    bool parsed;
    if (text.substr(0, replay_magic_bytes) == std::string_view(replay_magic, replay_magic_bytes))
        parsed = parse_replay(text, read, error, warning);
    else if (trace_header_line(text) != 0)
        parsed = parse_trace(text, read, error, warning);
    else
    {
        error =
            "neither a replay file (redeze-headless --record) nor a trace (--trace): it starts with neither "
            "\"redeze-replay 1\" nor the header " +
            trace.substr(0, trace.size() - 1) + " (after its \"# track=...\" line)";
        return false;
    }
    if (!parsed)
        return false;
    if (read.frames.empty())
    {
        error = "no frame: the file has its header and no whole frame after it";
        warning.clear();
        return false;
    }
    run = std::move(read);
    return true;
}

bool read_recorded_run(const std::string& path, recorded_run& run, std::string& error, std::string& warning)
{
    const std::string name = "replay '" + path + "': ";
    // Opened without waiting: a FIFO nobody writes is refused, not waited on.
    std::string bytes, detail;
    const input_fault fault = read_input_file(path, max_replay_bytes, bytes, detail);
    if (fault != input_fault::none)
    {
        error = name + input_fault_text(fault, detail, max_replay_bytes);
        return false;
    }
    if (!parse_recorded_run(bytes, run, error, warning))
    {
        error = name + error;
        return false;
    }
    if (!warning.empty())
        warning = name + warning;
    return true;
}
