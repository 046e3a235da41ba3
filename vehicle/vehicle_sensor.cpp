#include "vehicle/vehicle_sensor.h"

#include <type_traits>

#include "sensor/sensor_entry.h"
#include "text/json_writer.h"
#include "vehicle/Cfield_reader.h"
#include "vehicle/vehicle_fields.h"

namespace
{
// The mount every sensor has: its "mount" object.
bool read_mount(Cfield_reader& sensor, rangefinder_mount& out)
{
    const json_value* v = sensor.object("mount");
    if (!v)
        return false;
    Cfield_reader r = sensor.reader_of(*v, "sensors[].mount", sensor.shown_key("mount"));
    return r.only({"forward_mm", "right_mm", "up_mm", "yaw_deg", "pitch_deg"}) &&
           r.number("forward_mm", out.forward_mm) && r.number("right_mm", out.right_mm) &&
           r.number("up_mm", out.up_mm) && r.optional_number("yaw_deg", out.yaw_deg) &&
           r.optional_number("pitch_deg", out.pitch_deg);
}

bool read_rangefinder(Cfield_reader& sensor, const std::string&, vehicle_sensor_kind& out)
{
    rangefinder_sensor d;
    if (!sensor.only({"type", "name", "mount", "range_mm", "noise_sd_mm", "sees"}) ||
        !read_mount(sensor, d.mount))
        return false;
    Cfield_reader r = sensor.reader_of(sensor.value, "rangefinder", sensor.shown_name());
    if (!r.number("range_mm", d.range_mm) || !r.optional_number("noise_sd_mm", d.noise_sd_mm))
        return false;
    if (const json_value* sees = sensor.find("sees"))
    {
        if (sees->type != json_value::kind::array || sees->items.empty())
            return sensor.fail(*sees,
                               sensor.shown_key("sees") + " must be a list of \"walls\", \"arch\", \"cars\"");
        d.sees_walls = d.sees_arch = d.sees_cars = false;
        for (const json_value& item : sees->items)
        {
            bool* seen = nullptr;
            if (item.type == json_value::kind::string)
                seen = item.text == "walls"
                           ? &d.sees_walls
                           : (item.text == "arch" ? &d.sees_arch
                                                  : (item.text == "cars" ? &d.sees_cars : nullptr));
            if (!seen)
                return sensor.fail(
                    item, sensor.shown_key("sees") + ": " +
                              (item.type == json_value::kind::string ? "\"" + json_shown(item.text) + "\""
                                                                     : json_kind_name(item.type)) +
                              " is none of \"walls\", \"arch\", \"cars\"");
            if (*seen)
                return sensor.fail(item, sensor.shown_key("sees") + ": \"" + item.text + "\" is there twice");
            *seen = true;
        }
    }
    out = d;
    return true;
}

// The sensors of sensor/: its reader of a whole entry (sensor_entry.h),
// which names the entry as shown ("sensors[2]") and then by its name.
bool read_sensor_folder_entry(Cfield_reader& sensor, const std::string& shown, vehicle_sensor_kind& out)
{
    sensor_entry entry;
    if (!read_sensor_entry(sensor.value, shown, entry, sensor.error_line()))
        return false;
    out = std::visit([](const auto& d) -> vehicle_sensor_kind { return d; }, entry);
    return true;
}

// One reading function per sensor type, found by the entry's "type": a new
// type is a struct in vehicle_sensor_kind, a function here and a line in
// this table, in the variant's order. The function gets the entry's reader
// (named "sensors[i] (name)" in messages; sensor.value is the entry's JSON
// object, sensor.error_line() takes a fault for readers that write their
// own lines) and the entry's place before its name ("sensors[i]"), after
// "type" and "name" have been read and checked.
struct sensor_reader
{
    const char* type;
    bool (*read)(Cfield_reader& sensor, const std::string& shown, vehicle_sensor_kind& out);
};
const sensor_reader sensor_readers[] = {
    {"rangefinder", read_rangefinder},    {"scan", read_sensor_folder_entry},
    {"imu", read_sensor_folder_entry},    {"odometry", read_sensor_folder_entry},
    {"camera", read_sensor_folder_entry},
};
static_assert(sizeof sensor_readers / sizeof sensor_readers[0] == std::variant_size_v<vehicle_sensor_kind>,
              "a reading function per alternative of vehicle_sensor_kind");

std::string type_list()
{
    std::string list;
    for (const sensor_reader& r : sensor_readers)
        list += (list.empty() ? "\"" : ", \"") + std::string(r.type) + "\"";
    return list;
}

bool valid_sensor_name(const std::string& name)
{
    if (name.empty() || name.size() > vehicle_limits::max_sensor_name_chars)
        return false;
    for (const char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
              c == '-'))
            return false;
    return true;
}

std::string mount_text(const rangefinder_mount& m)
{
    std::string out = "{\"forward_mm\": " + json_number_text(m.forward_mm) +
                      ", \"right_mm\": " + json_number_text(m.right_mm) +
                      ", \"up_mm\": " + json_number_text(m.up_mm);
    if (m.yaw_deg != 0)
        out += ", \"yaw_deg\": " + json_number_text(m.yaw_deg);
    if (m.pitch_deg != 0)
        out += ", \"pitch_deg\": " + json_number_text(m.pitch_deg);
    return out + "}";
}

// The keys after type and name, one per line with pad before each.
std::string kind_text(const rangefinder_sensor& d, const std::string& pad)
{
    std::string out = pad + "\"mount\": " + mount_text(d.mount) + ",\n";
    out += pad + "\"range_mm\": " + json_number_text(d.range_mm) + ",\n";
    out += pad + "\"noise_sd_mm\": " + json_number_text(d.noise_sd_mm) + ",\n";
    std::string sees;
    for (const auto& [flag, word] : {std::pair<bool, const char*>{d.sees_walls, "walls"},
                                     std::pair<bool, const char*>{d.sees_arch, "arch"},
                                     std::pair<bool, const char*>{d.sees_cars, "cars"}})
        if (flag)
            sees += (sees.empty() ? "\"" : ", \"") + std::string(word) + "\"";
    return out + pad + "\"sees\": [" + sees + "]\n";
}
}  // namespace

const char* vehicle_sensor_type(const vehicle_sensor_kind& kind)
{
    return sensor_readers[kind.index()].type;
}

bool read_vehicle_sensors(const json_value& list, std::vector<vehicle_sensor>& out, std::string& error)
{
    out.clear();
    Cfield_reader top(list, "", "", error);
    if (list.items.size() > vehicle_limits::max_sensors)
        return top.fail(list, "sensors holds " + std::to_string(list.items.size()) + " sensors; at most " +
                                  std::to_string(vehicle_limits::max_sensors));
    for (std::size_t i = 0; i < list.items.size(); ++i)
    {
        const json_value& entry = list.items[i];
        std::string shown = "sensors[" + std::to_string(i + 1) + "]";
        Cfield_reader r(entry, "sensors[]", shown, error);
        if (!r.is_object())
            return false;
        vehicle_sensor sensor;
        if (!r.string("name", sensor.name))
            return false;
        if (!valid_sensor_name(sensor.name))
            return r.fail(*entry.find("name"), r.shown_key("name") + " \"" + json_shown(sensor.name) +
                                                   "\" must be 1 to 32 of A-Z, a-z, 0-9, '_' and '-'");
        for (const vehicle_sensor& earlier : out)
            if (earlier.name == sensor.name)
                return r.fail(*entry.find("name"),
                              r.shown_key("name") + " \"" + sensor.name + "\": another sensor has that name");
        // From here on the sensor is named in messages as "sensors[4] (Top)".
        Cfield_reader named(entry, "sensors[]", shown + " (" + sensor.name + ")", error);
        std::string type;
        if (!named.string("type", type))
            return false;
        const sensor_reader* reader = nullptr;
        for (const sensor_reader& candidate : sensor_readers)
            if (type == candidate.type)
                reader = &candidate;
        if (!reader)
            return named.fail(*entry.find("type"), named.shown_key("type") + " \"" + json_shown(type) +
                                                       "\" is not a sensor type (types: " + type_list() +
                                                       ")");
        if (!reader->read(named, shown, sensor.kind))
            return false;
        out.push_back(std::move(sensor));
    }
    return true;
}

std::string vehicle_sensors_text(const std::vector<vehicle_sensor>& sensors, int indent)
{
    const std::string outer(static_cast<std::size_t>(indent), ' ');
    const std::string pad = outer + "    ";
    std::string out = "[";
    for (std::size_t i = 0; i < sensors.size(); ++i)
    {
        const vehicle_sensor& s = sensors[i];
        out += (i ? ",\n" : "\n") + outer + "  ";
        if (const rangefinder_sensor* r = std::get_if<rangefinder_sensor>(&s.kind))
        {
            out += "{\n" + pad + "\"type\": " + json_string_text(vehicle_sensor_type(s.kind)) + ",\n";
            out += pad + "\"name\": " + json_string_text(s.name) + ",\n";
            out += kind_text(*r, pad) + outer + "  }";
            continue;
        }
        // The sensors of sensor/ as their own reader reads them back.
        const sensor_entry entry = std::visit(
            [](const auto& d) -> sensor_entry
            {
                if constexpr (std::is_same_v<std::decay_t<decltype(d)>, rangefinder_sensor>)
                    return sensor_entry();
                else
                    return d;
            },
            s.kind);
        out += sensor_entry_text(entry, pad);
    }
    return out + (sensors.empty() ? "]" : "\n" + outer + "]");
}
