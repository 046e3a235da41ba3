#include "vehicle/vehicle_reader.h"

#include "files/input_file.h"
#include "text/json_reader.h"
#include "text/json_writer.h"
#include "vehicle/Cfield_reader.h"
#include "vehicle/vehicle_fields.h"

const char* const vehicle_file_format = "redeze-vehicle 1";

bool valid_vehicle_name(const std::string& name)
{
    if (name.empty() || name.size() > vehicle_limits::max_name_chars)
        return false;
    for (const char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
            return false;
    return true;
}

namespace
{
using model_kind = vehicle_dynamics::model_kind;

// Characters, not bytes, of UTF-8 text the JSON reader has checked.
std::size_t characters(const std::string& text)
{
    std::size_t n = 0;
    for (const char c : text)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

bool read_body(Cfield_reader& top, vehicle_body& out)
{
    const json_value* v = top.object("body");
    if (!v)
        return false;
    Cfield_reader r = top.reader_of(*v, "body", "");
    if (!r.only({"length_mm", "width_mm", "height_mm", "centre_above_floor_mm"}) ||
        !r.number("length_mm", out.length_mm) || !r.number("width_mm", out.width_mm) ||
        !r.number("height_mm", out.height_mm))
        return false;
    out.centre_above_floor_mm = out.height_mm / 2;
    return r.optional_number("centre_above_floor_mm", out.centre_above_floor_mm);
}

bool read_footprint(Cfield_reader& top, const vehicle_body& body, vehicle_footprint& out)
{
    out.given = top.has("footprint");
    out.length_mm = body.length_mm;
    out.width_mm = body.width_mm;
    if (!out.given)
        return true;
    const json_value* v = top.object("footprint");
    if (!v)
        return false;
    Cfield_reader r = top.reader_of(*v, "footprint", "");
    return r.only({"length_mm", "width_mm"}) && r.number("length_mm", out.length_mm) &&
           r.number("width_mm", out.width_mm);
}

bool read_model(Cfield_reader& dynamics, model_kind& out)
{
    std::string word;
    if (!dynamics.string("model", word))
        return false;
    for (const model_kind m : {model_kind::built_in, model_kind::kinematic, model_kind::single_track})
        if (word == model_name(m))
        {
            out = m;
            return true;
        }
    return dynamics.fail(*dynamics.find("model"),
                         "dynamics.model \"" + json_shown(word) +
                             "\" is none of \"built-in\", \"kinematic\", \"single-track\"");
}

bool read_steering(Cfield_reader& top, model_kind model, vehicle_steering& out)
{
    const json_value* v = top.object("steering");
    if (!v)
        return false;
    Cfield_reader r = top.reader_of(*v, "steering", "");
    const std::string name = model_name(model);
    if (!r.only({"max_angle_deg", "centre_offset_deg", "smoothing_per_frame", "servo_time_constant_s",
                 "servo_rate_deg_per_s"}) ||
        !r.number("max_angle_deg", out.max_angle_deg) ||
        !r.optional_number("centre_offset_deg", out.centre_offset_deg))
        return false;
    if (model == model_kind::built_in)
        return r.not_for("servo_time_constant_s", name) && r.not_for("servo_rate_deg_per_s", name) &&
               r.number("smoothing_per_frame", out.smoothing_per_frame);
    return r.not_for("smoothing_per_frame", name) &&
           r.optional_number("servo_time_constant_s", out.servo_time_constant_s) &&
           r.optional_number("servo_rate_deg_per_s", out.servo_rate_deg_per_s);
}

bool read_motor(Cfield_reader& top, model_kind model, vehicle_motor& out)
{
    const json_value* v = top.object("motor");
    if (!v)
        return false;
    Cfield_reader r = top.reader_of(*v, "motor", "");
    const std::string name = model_name(model);
    if (!r.only({"smoothing_per_frame", "time_constant_s"}))
        return false;
    if (model == model_kind::built_in)
        return r.not_for("time_constant_s", name) && r.number("smoothing_per_frame", out.smoothing_per_frame);
    return r.not_for("smoothing_per_frame", name) &&
           r.optional_number("time_constant_s", out.time_constant_s);
}

bool read_tyre(Cfield_reader& dynamics, const char* key, pacejka_tyre& out)
{
    const json_value* v = dynamics.object(key);
    if (!v)
        return false;
    Cfield_reader r = dynamics.reader_of(*v, std::string("dynamics.") + key, "");
    return r.only({"b_per_rad", "c", "d", "e"}) && r.number("b_per_rad", out.b_per_rad) &&
           r.number("c", out.c) && r.number("d", out.d) && r.optional_number("e", out.e);
}

bool read_dynamics(Cfield_reader& top, vehicle_dynamics& out)
{
    const json_value* v = top.object("dynamics");
    if (!v)
        return false;
    Cfield_reader r = top.reader_of(*v, "dynamics", "");
    if (!r.only({"model", "reverse", "command_delay_s", "mass_kg", "centre_of_mass_ahead_of_rear_axle_mm",
                 "yaw_inertia_kg_m2", "drivetrain", "brake_n", "front_tyre", "rear_tyre", "blend",
                 "sub_step_s"}) ||
        !read_model(r, out.model) || !r.optional_boolean("reverse", out.reverse) ||
        !r.optional_number("command_delay_s", out.command_delay_s))
        return false;
    const std::string name = model_name(out.model);
    if (out.model == model_kind::built_in)
    {
        if (out.reverse)
            return r.fail(*r.find("reverse"), "dynamics.reverse: the built-in model never reverses");
        for (const char* key : {"mass_kg", "centre_of_mass_ahead_of_rear_axle_mm", "drivetrain", "brake_n",
                                "sub_step_s", "yaw_inertia_kg_m2", "front_tyre", "rear_tyre", "blend"})
            if (!r.not_for(key, name))
                return false;
        return true;
    }
    if (!r.number("mass_kg", out.mass_kg) ||
        !r.number("centre_of_mass_ahead_of_rear_axle_mm", out.centre_of_mass_ahead_of_rear_axle_mm))
        return false;
    const json_value* drive = r.object("drivetrain");
    if (!drive)
        return false;
    Cfield_reader d = r.reader_of(*drive, "dynamics.drivetrain", "");
    if (!d.only({"cm1_n", "cm2_n_s_per_m", "cr0_n", "cr2_n_s2_per_m2"}) ||
        !d.number("cm1_n", out.drivetrain.cm1_n) ||
        !d.number("cm2_n_s_per_m", out.drivetrain.cm2_n_s_per_m) ||
        !d.number("cr0_n", out.drivetrain.cr0_n) ||
        !d.number("cr2_n_s2_per_m2", out.drivetrain.cr2_n_s2_per_m2) || !r.number("brake_n", out.brake_n) ||
        !r.number("sub_step_s", out.sub_step_s))
        return false;
    if (out.model == model_kind::kinematic)
    {
        for (const char* key : {"yaw_inertia_kg_m2", "front_tyre", "rear_tyre", "blend"})
            if (!r.not_for(key, name))
                return false;
        return true;
    }
    if (!r.number("yaw_inertia_kg_m2", out.yaw_inertia_kg_m2) ||
        !read_tyre(r, "front_tyre", out.front_tyre) || !read_tyre(r, "rear_tyre", out.rear_tyre))
        return false;
    const json_value* blend = r.object("blend");
    if (!blend)
        return false;
    Cfield_reader b = r.reader_of(*blend, "dynamics.blend", "");
    return b.only({"kinematic_below_mps", "dynamic_above_mps"}) &&
           b.number("kinematic_below_mps", out.blend.kinematic_below_mps) &&
           b.number("dynamic_above_mps", out.blend.dynamic_above_mps);
}

bool read_form(const json_value& root, vehicle_description& out, std::string& error)
{
    Cfield_reader r(root, "", "", error);
    if (!r.is_object())
        return false;
    if (root.members.empty() || root.members.front().first != "format")
        return r.fail(root.members.empty() ? root : root.members.front().second,
                      std::string("the first key must be \"format\": \"") + vehicle_file_format + "\"");
    if (!r.only({"format", "name", "description", "body", "wheelbase_mm", "track_mm", "rear_axle_forward_mm",
                 "wheel_radius_mm", "footprint", "steering", "motor", "dynamics", "sensors"}))
        return false;
    std::string format;
    if (!r.string("format", format))
        return false;
    if (format != vehicle_file_format)
        return r.fail(*root.find("format"),
                      "format \"" + json_shown(format) + "\" is not \"" + vehicle_file_format + "\"");
    if (!r.string("name", out.name))
        return false;
    if (!valid_vehicle_name(out.name))
        return r.fail(*root.find("name"),
                      "name \"" + json_shown(out.name) + "\" must be 1 to 64 of a-z, 0-9, '_' and '-'");
    if (r.has("description"))
    {
        if (!r.string("description", out.description))
            return false;
        const json_value& d = *root.find("description");
        if (characters(out.description) > vehicle_limits::max_description_chars)
            return r.fail(d, "description is longer than 200 characters");
        for (const char c : out.description)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                return r.fail(d, "description must be one line without control characters");
    }
    if (!read_body(r, out.body) || !r.number("wheelbase_mm", out.wheelbase_mm) ||
        !r.number("track_mm", out.track_mm) || !r.number("rear_axle_forward_mm", out.rear_axle_forward_mm) ||
        !r.number("wheel_radius_mm", out.wheel_radius_mm) || !read_footprint(r, out.body, out.footprint) ||
        !read_dynamics(r, out.dynamics) || !read_steering(r, out.dynamics.model, out.steering) ||
        !read_motor(r, out.dynamics.model, out.motor))
        return false;
    if (r.has("sensors"))
    {
        const json_value* list = r.list("sensors");
        if (!list || !read_vehicle_sensors(*list, out.sensors, error))
            return false;
    }
    return true;
}

std::string mm(double value)
{
    return json_number_text(value) + " mm";
}

// The checks across keys, each fault at the place of the key it names.
std::vector<std::string> cross_faults(const json_value& root, const vehicle_description& v)
{
    std::vector<std::string> faults;
    const auto at = [&root](std::initializer_list<const char*> path) -> const json_value&
    {
        const json_value* value = &root;
        for (const char* key : path)
        {
            const json_value* next = value->find(key);
            if (!next)
                break;
            value = next;
        }
        return *value;
    };
    const double half = v.footprint.length_mm / 2;
    const double rear = v.rear_axle_forward_mm, front = rear + v.wheelbase_mm;
    if (rear < -half || front > half)
        faults.push_back(Cfield_reader::place(at({"rear_axle_forward_mm"})) + "the axles (rear at " +
                         mm(rear) + ", front at " + mm(front) +
                         " from the body's centre) reach outside the footprint (" + mm(-half) + " to " +
                         mm(half) + ")");
    if (v.track_mm > v.footprint.width_mm)
        faults.push_back(Cfield_reader::place(at({"track_mm"})) + "track_mm " + json_number_text(v.track_mm) +
                         " is wider than the footprint (" + mm(v.footprint.width_mm) + ")");
    const vehicle_dynamics& d = v.dynamics;
    if (d.model != model_kind::built_in)
    {
        const double ahead = d.centre_of_mass_ahead_of_rear_axle_mm;
        const bool single = d.model == model_kind::single_track;
        if (ahead > v.wheelbase_mm || (single && (ahead <= 0 || ahead >= v.wheelbase_mm)))
            faults.push_back(Cfield_reader::place(at({"dynamics", "centre_of_mass_ahead_of_rear_axle_mm"})) +
                             "dynamics.centre_of_mass_ahead_of_rear_axle_mm " + json_number_text(ahead) +
                             " is not " +
                             (single ? "between the axles (above 0 and below the wheelbase, "
                                     : "on the wheelbase (0 to ") +
                             mm(v.wheelbase_mm) + ")");
    }
    if (d.model == model_kind::single_track && d.blend.dynamic_above_mps <= d.blend.kinematic_below_mps)
        faults.push_back(Cfield_reader::place(at({"dynamics", "blend", "dynamic_above_mps"})) +
                         "dynamics.blend.dynamic_above_mps " + json_number_text(d.blend.dynamic_above_mps) +
                         " must be more than kinematic_below_mps (" +
                         json_number_text(d.blend.kinematic_below_mps) + ")");
    return faults;
}
}  // namespace

bool read_vehicle_description(const std::string& text, vehicle_description& out,
                              std::vector<std::string>& faults)
{
    faults.clear();
    out = vehicle_description();
    std::string error;
    if (text.size() > vehicle_limits::max_file_bytes)
        error = "line 1, column 1: the file is larger than " +
                std::to_string(vehicle_limits::max_file_bytes >> 10) + " KiB, a vehicle file's limit";
    json_value root;
    if (error.empty() && read_json(text, root, error) && read_form(root, out, error))
        faults = cross_faults(root, out);
    else
        faults.push_back(error);
    return faults.empty();
}

bool read_vehicle_description(const std::string& text, vehicle_description& out, std::string& error)
{
    std::vector<std::string> faults;
    if (read_vehicle_description(text, out, faults))
        return true;
    error = faults.front();
    return false;
}

std::string vehicle_description_text(const vehicle_description& v)
{
    const auto number = [](double value)
    {
        return json_number_text(value);
    };
    const vehicle_dynamics& d = v.dynamics;
    const bool built_in = d.model == model_kind::built_in;
    std::string out = "{\n";
    out += "  \"format\": " + json_string_text(vehicle_file_format) + ",\n";
    out += "  \"name\": " + json_string_text(v.name) + ",\n";
    if (!v.description.empty())
        out += "  \"description\": " + json_string_text(v.description) + ",\n";
    out += "  \"body\": {\"length_mm\": " + number(v.body.length_mm) +
           ", \"width_mm\": " + number(v.body.width_mm) + ", \"height_mm\": " + number(v.body.height_mm) +
           ", \"centre_above_floor_mm\": " + number(v.body.centre_above_floor_mm) + "},\n";
    out += "  \"wheelbase_mm\": " + number(v.wheelbase_mm) + ",\n";
    out += "  \"track_mm\": " + number(v.track_mm) + ",\n";
    out += "  \"rear_axle_forward_mm\": " + number(v.rear_axle_forward_mm) + ",\n";
    out += "  \"wheel_radius_mm\": " + number(v.wheel_radius_mm) + ",\n";
    if (v.footprint.given)
        out += "  \"footprint\": {\"length_mm\": " + number(v.footprint.length_mm) +
               ", \"width_mm\": " + number(v.footprint.width_mm) + "},\n";
    out += "  \"steering\": {\"max_angle_deg\": " + number(v.steering.max_angle_deg) +
           ", \"centre_offset_deg\": " + number(v.steering.centre_offset_deg);
    if (built_in)
        out += ", \"smoothing_per_frame\": " + number(v.steering.smoothing_per_frame) + "},\n";
    else
        out += ", \"servo_time_constant_s\": " + number(v.steering.servo_time_constant_s) +
               ", \"servo_rate_deg_per_s\": " + number(v.steering.servo_rate_deg_per_s) + "},\n";
    out += built_in ? "  \"motor\": {\"smoothing_per_frame\": " + number(v.motor.smoothing_per_frame) + "},\n"
                    : "  \"motor\": {\"time_constant_s\": " + number(v.motor.time_constant_s) + "},\n";
    out += "  \"dynamics\": {\n";
    out += "    \"model\": " + json_string_text(model_name(d.model)) + ",\n";
    out += std::string("    \"reverse\": ") + (d.reverse ? "true" : "false") + ",\n";
    out += "    \"command_delay_s\": " + number(d.command_delay_s);
    if (!built_in)
    {
        out += ",\n    \"mass_kg\": " + number(d.mass_kg) + ",\n";
        out += "    \"centre_of_mass_ahead_of_rear_axle_mm\": " +
               number(d.centre_of_mass_ahead_of_rear_axle_mm) + ",\n";
        if (d.model == model_kind::single_track)
            out += "    \"yaw_inertia_kg_m2\": " + number(d.yaw_inertia_kg_m2) + ",\n";
        out += "    \"drivetrain\": {\"cm1_n\": " + number(d.drivetrain.cm1_n) +
               ", \"cm2_n_s_per_m\": " + number(d.drivetrain.cm2_n_s_per_m) +
               ", \"cr0_n\": " + number(d.drivetrain.cr0_n) +
               ", \"cr2_n_s2_per_m2\": " + number(d.drivetrain.cr2_n_s2_per_m2) + "},\n";
        out += "    \"brake_n\": " + number(d.brake_n) + ",\n";
        if (d.model == model_kind::single_track)
        {
            for (const auto& [key, t] :
                 {std::pair<const char*, const pacejka_tyre*>{"front_tyre", &d.front_tyre},
                  std::pair<const char*, const pacejka_tyre*>{"rear_tyre", &d.rear_tyre}})
                out += std::string("    \"") + key + "\": {\"b_per_rad\": " + number(t->b_per_rad) +
                       ", \"c\": " + number(t->c) + ", \"d\": " + number(t->d) + ", \"e\": " + number(t->e) +
                       "},\n";
            out += "    \"blend\": {\"kinematic_below_mps\": " + number(d.blend.kinematic_below_mps) +
                   ", \"dynamic_above_mps\": " + number(d.blend.dynamic_above_mps) + "},\n";
        }
        out += "    \"sub_step_s\": " + number(d.sub_step_s);
    }
    out += "\n  },\n";
    out += "  \"sensors\": " + vehicle_sensors_text(v.sensors, 2) + "\n}\n";
    return out;
}

bool read_vehicle_file(const std::string& path, vehicle_description& out, std::vector<std::string>& faults)
{
    faults.clear();
    std::string text, detail;
    // Opened without waiting: a FIFO is refused, not waited on.
    const input_fault fault = read_input_file(path, vehicle_limits::max_file_bytes, text, detail);
    if (fault != input_fault::none)
    {
        faults.push_back(path + ": " +
                         (fault == input_fault::missing
                              ? std::string("no such file")
                              : (fault == input_fault::not_a_file
                                     ? "not a file (" + detail + ")"
                                     : input_fault_text(fault, detail, vehicle_limits::max_file_bytes))));
        return false;
    }
    if (read_vehicle_description(text, out, faults))
        return true;
    for (std::string& line : faults)
        line = path + ": " + line;
    return false;
}
