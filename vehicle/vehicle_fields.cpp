#include "vehicle/vehicle_fields.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "text/json_writer.h"

namespace
{
const double none = std::numeric_limits<double>::quiet_NaN();
const char* const all = "all";
const char* const built_in = "built-in";
const char* const moving = "kinematic, single-track";
const char* const single = "single-track";

// A group's object or list, then its keys.
vehicle_field group(const char* key, const char* kind, const char* models, bool required, const char* meaning)
{
    return {key, kind, "", 0, 0, false, models, required, none, meaning};
}
vehicle_field word(const char* key, const char* models, bool required, const char* meaning)
{
    return {key, "string", "", 0, 0, false, models, required, none, meaning};
}
vehicle_field flag(const char* key, const char* models, double fallback, const char* meaning)
{
    return {key, "boolean", "", 0, 0, false, models, false, fallback, meaning};
}
vehicle_field needed(const char* key, const char* unit, double low, double high, bool low_open,
                     const char* models, const char* meaning)
{
    return {key, "number", unit, low, high, low_open, models, true, none, meaning};
}
vehicle_field optional(const char* key, const char* unit, double low, double high, bool low_open,
                       const char* models, double fallback, const char* meaning)
{
    return {key, "number", unit, low, high, low_open, models, false, fallback, meaning};
}

std::vector<vehicle_field> make_fields()
{
    return {
        word("format", all, true, "\"redeze-vehicle 1\"; the file's first key"),
        word("name", all, true, "1 to 64 of a-z, 0-9, '_' and '-': how programs and lists name the vehicle"),
        word("description", all, false,
             "one line of at most 200 characters: what the car is, where its numbers come from"),

        group("body", "object", all, true,
              "the body as a box; body frame: from its centre, forward, right, up"),
        needed("body.length_mm", "mm", 10, 5000, false, all, "nose to tail"),
        needed("body.width_mm", "mm", 10, 3000, false, all, "side to side"),
        needed("body.height_mm", "mm", 5, 3000, false, all, "floor side to top"),
        optional(
            "body.centre_above_floor_mm", "mm", 0, 3000, false, all, none,
            "height of the body's centre above the floor; default half the height (the body on the floor)"),
        needed("wheelbase_mm", "mm", 10, 5000, false, all, "rear axle to front axle"),
        needed("track_mm", "mm", 5, 3000, false, all, "between the left and the right wheels' centres"),
        needed("rear_axle_forward_mm", "mm", -5000, 5000, false, all,
               "the rear axle's place ahead of the body's centre (negative: behind it)"),
        needed("wheel_radius_mm", "mm", 1, 1000, false, all, "the wheels' radius"),
        group("footprint", "object", all, false,
              "the car seen from above as wall contact and other cars judge it, about the body's centre; "
              "default the body's length and width"),
        needed("footprint.length_mm", "mm", 10, 10000, false, all, "nose to tail, wheels included"),
        needed("footprint.width_mm", "mm", 10, vehicle_limits::widest_track_mm, false, all,
               "side to side, wheels included: no wider than the widest track"),

        group("steering", "object", all, true, "the front wheels' servo"),
        needed("steering.max_angle_deg", "deg", 0, 80, true, all,
               "the wheels' largest angle either way (steering 1 or -1)"),
        optional("steering.centre_offset_deg", "deg", -20, 20, false, all, 0,
                 "the wheels' angle at steering 0, > 0 right: a servo trimmed off centre"),
        needed("steering.smoothing_per_frame", "", 0, 1, true, built_in,
               "the share of the way to the steering command the wheels go each frame (model-car: 0.33)"),
        optional("steering.servo_time_constant_s", "s", 0, 2, false, moving, 0,
                 "first-order lag of the wheel angle; 0: none"),
        optional("steering.servo_rate_deg_per_s", "deg/s", 0, 100000, false, moving, 0,
                 "the wheel angle's fastest change; 0: unlimited"),
        group("motor", "object", all, true, "the motor's response to the throttle"),
        needed("motor.smoothing_per_frame", "", 0, 1, true, built_in,
               "the share of the way to the throttle command the motor goes each frame (model-car: 0.33)"),
        optional("motor.time_constant_s", "s", 0, 5, false, moving, 0,
                 "first-order lag of the throttle; 0: none"),

        group("dynamics", "object", all, true, "how the car moves"),
        word("dynamics.model", all, true,
             "\"built-in\" (the simulator's own car's motion model, its constants included), \"kinematic\" "
             "(a kinematic single-track) or \"single-track\" (a dynamic single-track with Pacejka tyres)"),
        flag("dynamics.reverse", all, 0,
             "a negative throttle drives backwards from rest (never for built-in)"),
        optional("dynamics.command_delay_s", "s", 0, 1, false, all, 0,
                 "the commands act this long after they are given (rounded up to whole frames)"),
        // From a gram: the forces are divided by the mass, and a lighter car
        // (1e-100 kg) drives off at speeds no number holds.
        needed("dynamics.mass_kg", "kg", 0.001, 10000, false, moving, "the whole car's mass"),
        needed("dynamics.centre_of_mass_ahead_of_rear_axle_mm", "mm", 0, 5000, false, moving,
               "where the mass sits: 0 at the rear axle, the wheelbase at the front axle (single-track: "
               "between)"),
        needed("dynamics.yaw_inertia_kg_m2", "kg m^2", 0, 100000, true, single,
               "moment of inertia about the vertical axis"),
        group("dynamics.drivetrain", "object", moving, true,
              "the force along the car, F = (cm1 - cm2 v) throttle - cr0 - cr2 v^2 (v in m/s)"),
        needed("dynamics.drivetrain.cm1_n", "N", 0, 1e6, false, moving,
               "the motor's force at full throttle from rest"),
        needed("dynamics.drivetrain.cm2_n_s_per_m", "N s/m", 0, 1e6, false, moving,
               "the motor's force lost per m/s at full throttle"),
        needed("dynamics.drivetrain.cr0_n", "N", 0, 1e6, false, moving, "rolling resistance"),
        needed("dynamics.drivetrain.cr2_n_s2_per_m2", "N s^2/m^2", 0, 1e6, false, moving, "drag per (m/s)^2"),
        needed("dynamics.brake_n", "N", 0, 1e6, false, moving,
               "the brake's force at full brake (throttle -1 while rolling forwards; in proportion below)"),
        group("dynamics.front_tyre", "object", single, true,
              "Pacejka's magic formula of the front axle: F / Fz = d sin(c atan(b a - e (b a - atan(b a)))), "
              "a the slip angle in rad, Fz the axle's static load"),
        needed("dynamics.front_tyre.b_per_rad", "1/rad", 0, 100, true, single, "stiffness factor B"),
        needed("dynamics.front_tyre.c", "", 0, 3, true, single, "shape factor C"),
        needed("dynamics.front_tyre.d", "", 0, 5, true, single,
               "peak factor D: the peak lateral force over the load (a friction coefficient)"),
        optional("dynamics.front_tyre.e", "", -10, 1, false, single, 0, "curvature factor E"),
        group("dynamics.rear_tyre", "object", single, true, "the same for the rear axle"),
        needed("dynamics.rear_tyre.b_per_rad", "1/rad", 0, 100, true, single, "stiffness factor B"),
        needed("dynamics.rear_tyre.c", "", 0, 3, true, single, "shape factor C"),
        needed("dynamics.rear_tyre.d", "", 0, 5, true, single, "peak factor D"),
        optional("dynamics.rear_tyre.e", "", -10, 1, false, single, 0, "curvature factor E"),
        group("dynamics.blend", "object", single, true,
              "the hand-over to the kinematic model at low speed, where slip angles mean nothing"),
        needed("dynamics.blend.kinematic_below_mps", "m/s", 0, 20, true, single,
               "below it the car is kinematic"),
        needed("dynamics.blend.dynamic_above_mps", "m/s", 0, 50, true, single,
               "above it wholly dynamic (linear in between); more than kinematic_below_mps"),
        // From a millisecond, finer than a small car's motion needs:
        // each frame costs frame / sub_step steps, and a sub-step of 1e-9 s
        // made a frame of 16 ms take 16 million.
        needed("dynamics.sub_step_s", "s", 0.001, 0.1, false, moving,
               "the longest integration step: a frame is cut into "
               "as many equal steps as this needs"),

        group("sensors", "list", all, false,
              "at most 32 sensors, each an object with type and name; default none"),
        word("sensors[].type", all, true,
             "\"rangefinder\" (its keys below), or \"scan\", \"imu\", \"odometry\", \"camera\" (the sensors' "
             "own table)"),
        word("sensors[].name", all, true, "1 to 32 of A-Z, a-z, 0-9, '_' and '-', unique in the vehicle"),
        group("sensors[].mount", "object", all, true, "where the sensor sits and looks, body frame"),
        needed("sensors[].mount.forward_mm", "mm", -5000, 5000, false, all, "ahead of the body's centre"),
        needed("sensors[].mount.right_mm", "mm", -5000, 5000, false, all, "to the right of it"),
        needed("sensors[].mount.up_mm", "mm", -5000, 5000, false, all, "above it"),
        optional("sensors[].mount.yaw_deg", "deg", -180, 180, false, all, 0,
                 "turned from straight ahead, > 0 right"),
        optional("sensors[].mount.pitch_deg", "deg", -90, 90, false, all, 0, "tilted from level, > 0 up"),
        needed("rangefinder.range_mm", "mm", 0, 100000, true, all,
               "the beam's length: nothing farther is seen"),
        optional("rangefinder.noise_sd_mm", "mm", 0, 10000, false, all, 0,
                 "standard deviation of each echo's Gaussian noise"),
        group("rangefinder.sees", "list", all, false,
              "what the beam can hit, each of \"walls\", \"arch\", \"cars\" at most once; default "
              "[\"walls\", \"cars\"]"),
    };
}

}  // namespace

const std::vector<vehicle_field>& vehicle_fields()
{
    static const std::vector<vehicle_field> fields = make_fields();
    return fields;
}

const vehicle_field& vehicle_field_of(const std::string& key)
{
    for (const vehicle_field& f : vehicle_fields())
        if (key == f.key)
            return f;
    // A reader that asks for a key the table lacks is a programming error.
    std::fprintf(stderr, "vehicle_fields.cpp has no key %s\n", key.c_str());
    std::abort();
}

std::string vehicle_format_table()
{
    std::string out =
        "| Key | Type | Unit | Range | Models | Needed | Meaning |\n"
        "|---|---|---|---|---|---|---|\n";
    for (const vehicle_field& f : vehicle_fields())
    {
        std::string range;
        if (std::string(f.kind) == "number")
            range =
                (f.low_open ? "above " : "") + json_number_text(f.low) + " to " + json_number_text(f.high);
        std::string need = f.required ? "required" : "optional";
        if (!f.required && std::string(f.kind) == "number" && !std::isnan(f.fallback))
            need += ", default " + json_number_text(f.fallback);
        if (!f.required && std::string(f.kind) == "boolean")
            need += std::string(", default ") + (f.fallback != 0 ? "true" : "false");
        out += std::string("| `") + f.key + "` | " + f.kind + " | " + f.unit + " | " + range + " | " +
               f.models + " | " + need + " | " + f.meaning + " |\n";
    }
    return out;
}
