#include "sensor/sensor_entry.h"

#include <charconv>
#include <cmath>
#include <initializer_list>

#include "sensor/camera_lens.h"
#include "sensor/sensor_fields.h"

namespace
{
namespace limits = sensor_limits;

std::string number_text(double value)
{
    char buffer[40];
    const bool whole = std::fabs(value) < 1e15 && value == std::floor(value);
    const std::to_chars_result r =
        whole ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 0)
              : std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, r.ptr);
}

std::string place_of(const json_value& v)
{
    return "line " + std::to_string(v.line) + ", column " + std::to_string(v.column) + ": ";
}

// Reads the keys of one object of an entry, each number's range and default
// from the table (sensor_fields.h) by the object's path there and the key.
class entry_reader
{
public:
    entry_reader(const json_value& value, std::string path, std::string shown, std::string& error)
        : value(value), path(std::move(path)), shown(std::move(shown)), error(error)
    {
    }

    bool is_object(const char* what)
    {
        if (value.type == json_value::kind::object)
            return true;
        return fail(value, shown + " must be " + what + ", not " + json_kind_name(value.type));
    }

    bool only(std::initializer_list<const char*> keys)
    {
        for (const auto& member : value.members)
        {
            bool known = false;
            for (const char* key : keys)
                known = known || member.first == key;
            if (!known)
            {
                std::string list;
                for (const char* key : keys)
                    list += (list.empty() ? "" : ", ") + std::string(key);
                return fail(member.second, shown + ": unknown key \"" + json_shown(member.first) +
                                               "\" (keys: " + list + ")");
            }
        }
        return true;
    }

    bool has(const char* key) const { return value.find(key) != nullptr; }

    bool need(const char* key)
    {
        if (has(key))
            return true;
        return fail(value, shown + ": the key \"" + std::string(key) + "\" is missing");
    }

    bool string(const char* key, std::string& out)
    {
        const json_value* v = value.find(key);
        if (!v)
            return need(key);
        if (v->type != json_value::kind::string)
            return fail(*v, shown_key(key) + " must be a string, not " + json_kind_name(v->type));
        out = v->text;
        return true;
    }

    const json_value* object(const char* key)
    {
        const json_value* v = value.find(key);
        if (!v)
        {
            need(key);
            return nullptr;
        }
        return v;
    }

    // A number of the table; missing: its default, or refused when required.
    bool number(const char* key, double& out, const char* why = nullptr)
    {
        const sensor_field& f = field(key);
        const json_value* v = value.find(key);
        if (!v)
        {
            if (f.required)
                return need(key);
            if (!std::isnan(f.fallback))
                out = f.fallback;
            return true;
        }
        return number_value(*v, shown_key(key), f, out, why);
    }

    bool whole(const char* key, int& out, const char* why = nullptr)
    {
        double d = out;
        if (!number(key, d, why))
            return false;
        const json_value* v = value.find(key);
        if (v && d != std::floor(d))
            return fail(*v, shown_key(key) + " " + v->text + " must be a whole number");
        out = static_cast<int>(d);
        return true;
    }

    bool triple(const char* key, double (&out)[3])
    {
        const sensor_field& f = field(key);
        const json_value* v = value.find(key);
        if (!v)
            return true;
        if (v->type != json_value::kind::array || v->items.size() != 3)
            return fail(*v, shown_key(key) + " must be a list of 3 numbers (forward, right, down)");
        for (int k = 0; k < 3; ++k)
            if (!number_value(v->items[k], shown_key(key) + "[" + std::to_string(k + 1) + "]", f, out[k],
                              nullptr))
                return false;
        return true;
    }

    bool fail(const json_value& at, const std::string& what)
    {
        error = place_of(at) + what;
        return false;
    }

    std::string shown_key(const char* key) const { return shown + "." + key; }

    const json_value& value;
    const std::string path;
    const std::string shown;

private:
    const sensor_field& field(const char* key) const { return sensor_field_of(path + "." + key); }

    bool number_value(const json_value& v, const std::string& name, const sensor_field& f, double& out,
                      const char* why)
    {
        if (v.type != json_value::kind::number)
            return fail(v, name + " must be a number, not " + json_kind_name(v.type));
        if (v.number < f.low || v.number > f.high || (f.low_open && v.number == f.low))
            return fail(v, name + " " + v.text + " is out of range (" + (f.low_open ? "above " : "") +
                               number_text(f.low) + " to " + number_text(f.high) +
                               (why ? std::string(": ") + why : "") + ")");
        out = v.number;
        return true;
    }

    std::string& error;
};

bool valid_name(const std::string& name)
{
    if (name.empty() || name.size() > limits::max_name_chars)
        return false;
    for (const char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
              c == '-'))
            return false;
    return true;
}

// The keys every type has, then the type's own: (name, type, mount, rate,
// delay) read into basics; the entry shown with its name from here on.
bool read_basics(const json_value& entry, const std::string& shown, sensor_basics& out, std::string& named,
                 std::string& error)
{
    entry_reader r(entry, "sensors[]", shown, error);
    if (!r.is_object("an object with type and name"))
        return false;
    if (!r.string("name", out.name))
        return false;
    if (!valid_name(out.name))
        return r.fail(*entry.find("name"), r.shown_key("name") + " \"" + json_shown(out.name) +
                                               "\" must be 1 to 32 of A-Z, a-z, 0-9, '_' and '-'");
    named = shown + " (" + out.name + ")";
    entry_reader n(entry, "sensors[]", named, error);
    std::string type;
    if (!n.string("type", type))
        return false;
    const json_value* mount = n.object("mount");
    if (!mount)
        return false;
    entry_reader m(*mount, "sensors[].mount", n.shown_key("mount"), error);
    if (!m.is_object("an object {\"forward_mm\": ..., \"right_mm\": ..., \"up_mm\": ...}") ||
        !m.only({"forward_mm", "right_mm", "up_mm", "yaw_deg", "pitch_deg", "roll_deg"}) ||
        !m.number("forward_mm", out.mount.forward_mm) || !m.number("right_mm", out.mount.right_mm) ||
        !m.number("up_mm", out.mount.up_mm) || !m.number("yaw_deg", out.mount.yaw_deg) ||
        !m.number("pitch_deg", out.mount.pitch_deg) || !m.number("roll_deg", out.mount.roll_deg))
        return false;
    out.rate_hz = 0;
    return n.number("rate_hz", out.rate_hz) && n.number("delay_ms", out.delay_ms);
}

#define REDEZE_COMMON_KEYS "type", "name", "mount", "rate_hz", "delay_ms"

bool level_only(const json_value& entry, const std::string& named, const sensor_basics& b, bool pitch_too,
                const char* why, std::string& error)
{
    entry_reader m(*entry.find("mount"), "sensors[].mount", named + ".mount", error);
    if (pitch_too && b.mount.pitch_deg != 0)
        return m.fail(*entry.find("mount")->find("pitch_deg"), named + ".mount.pitch_deg must be 0: " + why);
    if (b.mount.roll_deg != 0)
        return m.fail(*entry.find("mount")->find("roll_deg"), named + ".mount.roll_deg must be 0: " + why);
    return true;
}
}  // namespace

bool read_scan(const json_value& entry, const std::string& shown, scan_description& out, std::string& error)
{
    out = scan_description();
    std::string named;
    if (!read_basics(entry, shown, out.basics, named, error))
        return false;
    entry_reader r(entry, "scan", named, error);
    return r.only({REDEZE_COMMON_KEYS, "beams", "fov_deg", "range_mm", "range_noise_sd_mm",
                   "angle_noise_sd_deg", "dropout", "sweep_ms"}) &&
           level_only(entry, named, out.basics, true,
                      "a scan fans its beams over the level plane at its height", error) &&
           r.whole("beams", out.beams,
                   "finer than any 2D lidar's beams, and a reading within 32 KB: its cost grows with them") &&
           r.number("fov_deg", out.fov_deg) && r.number("range_mm", out.range_mm) &&
           r.number("range_noise_sd_mm", out.range_noise_sd_mm) &&
           r.number("angle_noise_sd_deg", out.angle_noise_sd_deg) && r.number("dropout", out.dropout) &&
           r.number("sweep_ms", out.sweep_ms);
}

bool read_imu(const json_value& entry, const std::string& shown, imu_description& out, std::string& error)
{
    out = imu_description();
    std::string named;
    if (!read_basics(entry, shown, out.basics, named, error))
        return false;
    entry_reader r(entry, "imu", named, error);
    return r.only({REDEZE_COMMON_KEYS, "acceleration_noise_sd_mm_s2", "angular_rate_noise_sd_rad_s",
                   "acceleration_bias_mm_s2", "angular_rate_bias_rad_s", "acceleration_bias_walk_mm_s2",
                   "angular_rate_bias_walk_rad_s"}) &&
           r.number("acceleration_noise_sd_mm_s2", out.acceleration_noise_sd_mm_s2) &&
           r.number("angular_rate_noise_sd_rad_s", out.angular_rate_noise_sd_rad_s) &&
           r.triple("acceleration_bias_mm_s2", out.acceleration_bias_mm_s2) &&
           r.triple("angular_rate_bias_rad_s", out.angular_rate_bias_rad_s) &&
           r.number("acceleration_bias_walk_mm_s2", out.acceleration_bias_walk_mm_s2) &&
           r.number("angular_rate_bias_walk_rad_s", out.angular_rate_bias_walk_rad_s);
}

bool read_odometry(const json_value& entry, const std::string& shown, odometry_description& out,
                   std::string& error)
{
    out = odometry_description();
    std::string named;
    if (!read_basics(entry, shown, out.basics, named, error))
        return false;
    entry_reader r(entry, "odometry", named, error);
    return r.only({REDEZE_COMMON_KEYS, "wheel_radius_mm", "ticks_per_revolution", "track_mm", "slip_s"}) &&
           r.number("wheel_radius_mm", out.wheel_radius_mm) &&
           r.whole("ticks_per_revolution", out.ticks_per_revolution) && r.number("track_mm", out.track_mm) &&
           r.number("slip_s", out.slip_s);
}

bool read_camera(const json_value& entry, const std::string& shown, camera_description& out,
                 std::string& error)
{
    out = camera_description();
    std::string named;
    if (!read_basics(entry, shown, out.basics, named, error))
        return false;
    entry_reader r(entry, "camera", named, error);
    const char* why_side = "a picture of at most 4,194,304 pixels, 12 MB";
    if (!r.only({REDEZE_COMMON_KEYS, "width", "height", "fov_deg", "distortion_k1", "distortion_k2",
                 "noise_sd"}) ||
        !level_only(entry, named, out.basics, false, "a camera's rows follow the horizon", error) ||
        !r.whole("width", out.width, why_side) || !r.whole("height", out.height, why_side))
        return false;
    if (double(out.width) * out.height > limits::max_camera_pixels)
        return r.fail(*entry.find("height"), named + ": width x height " + std::to_string(out.width) + " x " +
                                                 std::to_string(out.height) +
                                                 " is over 4,194,304 pixels (12 MB a picture)");
    if (!r.number("fov_deg", out.fov_deg) || !r.number("distortion_k1", out.distortion_k1) ||
        !r.number("distortion_k2", out.distortion_k2) || !r.number("noise_sd", out.noise_sd))
        return false;
    if (lens_folds(out))
        return r.fail(
            entry.find("distortion_k1") ? *entry.find("distortion_k1") : *entry.find("distortion_k2"),
            named + ": distortion_k1 " + number_text(out.distortion_k1) + " and distortion_k2 " +
                number_text(out.distortion_k2) + " fold the picture over before its corners");
    return true;
}

bool read_sensor_entry(const json_value& entry, const std::string& shown, sensor_entry& out,
                       std::string& error)
{
    entry_reader r(entry, "sensors[]", shown, error);
    if (!r.is_object("an object with type and name"))
        return false;
    std::string type;
    if (!r.string("type", type))
        return false;
    if (type == "scan")
    {
        scan_description d;
        return read_scan(entry, shown, d, error) && (out = d, true);
    }
    if (type == "imu")
    {
        imu_description d;
        return read_imu(entry, shown, d, error) && (out = d, true);
    }
    if (type == "odometry")
    {
        odometry_description d;
        return read_odometry(entry, shown, d, error) && (out = d, true);
    }
    if (type == "camera")
    {
        camera_description d;
        return read_camera(entry, shown, d, error) && (out = d, true);
    }
    return r.fail(*entry.find("type"),
                  r.shown_key("type") + " \"" + json_shown(type) +
                      "\" is not a sensor type (types: \"scan\", \"imu\", \"odometry\", \"camera\")");
}

bool read_sensor_entries(const json_value& list, std::vector<sensor_entry>& out, std::string& error)
{
    out.clear();
    entry_reader r(list, "sensors[]", "sensors", error);
    if (list.type != json_value::kind::array)
        return r.fail(list, std::string("sensors must be a list, not ") + json_kind_name(list.type));
    if (list.items.size() > limits::max_sensors)
        return r.fail(list, "sensors holds " + std::to_string(list.items.size()) + " sensors; at most " +
                                std::to_string(limits::max_sensors));
    for (std::size_t i = 0; i < list.items.size(); ++i)
    {
        const std::string shown = "sensors[" + std::to_string(i + 1) + "]";
        sensor_entry entry;
        if (!read_sensor_entry(list.items[i], shown, entry, error))
            return false;
        for (const sensor_entry& earlier : out)
            if (basics_of(earlier).name == basics_of(entry).name)
                return r.fail(*list.items[i].find("name"), shown + ".name \"" + basics_of(entry).name +
                                                               "\": another sensor has that name");
        out.push_back(std::move(entry));
    }
    return true;
}

const char* sensor_entry_type(const sensor_entry& entry)
{
    static const char* const names[] = {"scan", "imu", "odometry", "camera"};
    return names[entry.index()];
}

const sensor_basics& basics_of(const sensor_entry& entry)
{
    return std::visit([](const auto& d) -> const sensor_basics& { return d.basics; }, entry);
}

namespace
{
// The keys after type and name with pad before each, ", \n"-joined.
std::string basics_text(const sensor_basics& b, const std::string& pad)
{
    const sensor_mount& m = b.mount;
    std::string out = pad + "\"mount\": {\"forward_mm\": " + number_text(m.forward_mm) +
                      ", \"right_mm\": " + number_text(m.right_mm) + ", \"up_mm\": " + number_text(m.up_mm);
    if (m.yaw_deg != 0)
        out += ", \"yaw_deg\": " + number_text(m.yaw_deg);
    if (m.pitch_deg != 0)
        out += ", \"pitch_deg\": " + number_text(m.pitch_deg);
    if (m.roll_deg != 0)
        out += ", \"roll_deg\": " + number_text(m.roll_deg);
    out += "}";
    if (b.rate_hz > 0)
        out += ",\n" + pad + "\"rate_hz\": " + number_text(b.rate_hz);
    out += ",\n" + pad + "\"delay_ms\": " + number_text(b.delay_ms);
    return out;
}

std::string key(const std::string& pad, const char* name, double value)
{
    return ",\n" + pad + "\"" + name + "\": " + number_text(value);
}

std::string triple(const std::string& pad, const char* name, const double (&v)[3])
{
    return ",\n" + pad + "\"" + name + "\": [" + number_text(v[0]) + ", " + number_text(v[1]) + ", " +
           number_text(v[2]) + "]";
}

std::string kind_text(const scan_description& d, const std::string& pad)
{
    return key(pad, "beams", d.beams) + key(pad, "fov_deg", d.fov_deg) + key(pad, "range_mm", d.range_mm) +
           key(pad, "range_noise_sd_mm", d.range_noise_sd_mm) +
           key(pad, "angle_noise_sd_deg", d.angle_noise_sd_deg) + key(pad, "dropout", d.dropout) +
           key(pad, "sweep_ms", d.sweep_ms);
}
std::string kind_text(const imu_description& d, const std::string& pad)
{
    return key(pad, "acceleration_noise_sd_mm_s2", d.acceleration_noise_sd_mm_s2) +
           key(pad, "angular_rate_noise_sd_rad_s", d.angular_rate_noise_sd_rad_s) +
           triple(pad, "acceleration_bias_mm_s2", d.acceleration_bias_mm_s2) +
           triple(pad, "angular_rate_bias_rad_s", d.angular_rate_bias_rad_s) +
           key(pad, "acceleration_bias_walk_mm_s2", d.acceleration_bias_walk_mm_s2) +
           key(pad, "angular_rate_bias_walk_rad_s", d.angular_rate_bias_walk_rad_s);
}
std::string kind_text(const odometry_description& d, const std::string& pad)
{
    return key(pad, "wheel_radius_mm", d.wheel_radius_mm) +
           key(pad, "ticks_per_revolution", d.ticks_per_revolution) + key(pad, "track_mm", d.track_mm) +
           key(pad, "slip_s", d.slip_s);
}
std::string kind_text(const camera_description& d, const std::string& pad)
{
    return key(pad, "width", d.width) + key(pad, "height", d.height) + key(pad, "fov_deg", d.fov_deg) +
           key(pad, "distortion_k1", d.distortion_k1) + key(pad, "distortion_k2", d.distortion_k2) +
           key(pad, "noise_sd", d.noise_sd);
}
}  // namespace

std::string sensor_entry_text(const sensor_entry& entry, const std::string& pad)
{
    const sensor_basics& b = basics_of(entry);
    std::string out = pad + "\"type\": \"" + sensor_entry_type(entry) + "\",\n" + pad + "\"name\": \"" +
                      b.name + "\",\n" + basics_text(b, pad);
    out += std::visit([&pad](const auto& d) { return kind_text(d, pad); }, entry);
    return "{\n" + out + "\n" + pad.substr(0, pad.size() >= 2 ? pad.size() - 2 : 0) + "}";
}
